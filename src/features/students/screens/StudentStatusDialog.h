#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QDialog>
#include <QFuture>

#include "features/students/models/StudentModel.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// "Update Student Status": the new status, the exit date and the reason.
// It closes once the change is stored and stays open, showing the error,
// when the change fails. UI thread only.
class StudentStatusDialog : public QDialog {
    Q_OBJECT
public:
    // Stores the change; fails with the text to show.
    using OnUpdate = std::function<QFuture<void>(const QString &status, const QString &remarks,
                                                 const std::optional<QString> &exitDate)>;

    StudentStatusDialog(const StudentModel &student, OnUpdate onUpdate, QWidget *parent = nullptr);

    // Opens the dialog over the page and returns at once.
    static StudentStatusDialog *present(QWidget *parent, const StudentModel &student, OnUpdate onUpdate);

    static const QStringList &statuses();

private:
    void refresh();
    void pickExitDate();
    void confirm();

    OnUpdate m_onUpdate;
    QString m_selectedStatus;
    QDateTime m_exitDate;
    QComboBox *m_status = nullptr;
    QLabel *m_statusError = nullptr;
    QWidget *m_exitBlock = nullptr;
    QPushButton *m_exitField = nullptr;
    QPlainTextEdit *m_remarks = nullptr;
    QLabel *m_remarksError = nullptr;
    QLabel *m_failure = nullptr;
    QPushButton *m_confirm = nullptr;
};
