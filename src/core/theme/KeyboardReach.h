#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QApplication;

// Tab and Shift+Tab leave every table, list and tree of the program for the
// next and previous control: a view takes the arrow keys to move inside it,
// never Tab, so a clerk walking a page with Tab is not held in its first
// table. A text box of several lines passes Tab on too (a remark has no
// use for a tab character). The controls a view holds in its cells (a row's
// buttons, a paying field, a tick box) come straight after the view, row by
// row, before the control after it, however late the rows were filled in.
// One filter on the application covers every view and box. UI thread only.
class KeyboardReach : public QObject {
    Q_OBJECT
public:
    // Installs the filter once on the application; later calls do nothing.
    static void install(QApplication &app);

    // Puts the controls in `view`'s cells straight after it in the Tab
    // order, in the order of its rows and columns on screen.
    static void chainCells(QAbstractItemView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    void chainPending();

    // Views whose cells changed since the last turn of the event loop: a
    // table filled row by row is chained once, after its last row.
    QList<QPointer<QAbstractItemView>> m_pending;
};
