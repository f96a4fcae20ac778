#pragma once

#include <QDialog>

#include "features/staff/models/StaffModel.h"

class QFrame;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The read-only dossier of one staff member: the profile view and, when a
// document is stored, the document view. UI thread only.
class StaffProfileModal : public QDialog {
    Q_OBJECT
public:
    explicit StaffProfileModal(const StaffModel &staff, QWidget *parent = nullptr);

    // Opens the dossier over the page and returns at once.
    static StaffProfileModal *present(QWidget *parent, const StaffModel &staff);

    bool showsDocument() const { return m_showDocument; }
    void setShowDocument(bool show);

protected:
    // A click on the backdrop, outside the dossier, closes it.
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildProfile();
    QWidget *buildDocument();
    void redraw();

    StaffModel m_staff;
    bool m_showDocument = false;
    QToolButton *m_dossierLink = nullptr;
    QLabel *m_crumbArrow = nullptr;
    QLabel *m_crumbDocs = nullptr;
    QToolButton *m_switch = nullptr;
    QStackedWidget *m_views = nullptr;
    QFrame *m_frame = nullptr;
};
