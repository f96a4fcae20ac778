#pragma once

#include <QObject>

class QApplication;

// Keeps the mouse wheel from changing a combo box, spin box or date field
// that the user is only scrolling past: such a field takes the wheel only
// while it has the keyboard focus, otherwise the wheel scrolls the form
// around it. One filter on the application covers every form. UI thread only.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Installs the guard once on the application; later calls do nothing.
    static void install(QApplication &app);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
