#pragma once

#include <functional>

#include <QDialog>
#include <QFuture>

#include "features/students/models/StudentModel.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

// The read-only dossier of one student: the profile view and the birth
// certificate view. UI thread only.
class StudentProfileDialog : public QDialog {
    Q_OBJECT
public:
    // Reads a stored picture by name; empty bytes when the store has none.
    using PictureLoader = std::function<QFuture<QByteArray>(const QString &name)>;

    StudentProfileDialog(const StudentModel &student, PictureLoader loader, QWidget *parent = nullptr);

    // Opens the dossier over the page and returns at once.
    static StudentProfileDialog *present(QWidget *parent, const StudentModel &student, PictureLoader loader);

    bool showsDocument() const { return m_showDocument; }
    void setShowDocument(bool show);

private:
    QWidget *buildProfileView();
    QWidget *buildDocumentView();
    void refreshTopBar();

    StudentModel m_student;
    PictureLoader m_loader;
    bool m_showDocument = false;
    QStackedWidget *m_views = nullptr;
    QWidget *m_documentView = nullptr;
    QPushButton *m_profileCrumb = nullptr;
    QLabel *m_chevron = nullptr;
    QLabel *m_documentCrumb = nullptr;
    QPushButton *m_chip = nullptr;
};
