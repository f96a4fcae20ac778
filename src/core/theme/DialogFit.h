#pragma once

#include <QObject>
#include <QRect>

class QApplication;
class QDialog;

// Every dialog opens within the free area of the screen it opens on (the
// screen less its taskbar), as the main window does: a dialog larger than
// that area is made smaller and moved into it, and when its contents cannot
// shrink so far, its body scrolls above its row of buttons, which stays in
// view. One filter on the application covers every dialog. UI thread only.
class DialogFit : public QObject {
    Q_OBJECT
public:
    // Installs the filter once on the application; later calls do nothing.
    static void install(QApplication &app);

    // Fits the dialog to `area` now (the filter does so as it is shown).
    static void fit(QDialog *dialog, const QRect &area);
    // The free area of the screen the dialog opens on.
    static QRect freeArea(const QDialog *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
