#pragma once

#include <QObject>

class QApplication;

// Tab and Shift+Tab leave every table, list and tree of the program for the
// next and previous control: a view takes the arrow keys to move inside it,
// never Tab, so a clerk walking a page with Tab is not held in its first
// table. A text box of several lines passes Tab on too (a remark has no
// use for a tab character). One filter on the application covers every
// view and box. UI thread only.
class KeyboardReach : public QObject {
    Q_OBJECT
public:
    // Installs the filter once on the application; later calls do nothing.
    static void install(QApplication &app);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
