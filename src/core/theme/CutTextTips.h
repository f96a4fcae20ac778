#pragma once

#include <QObject>
#include <QString>

class QAbstractItemView;
class QApplication;
class QHeaderView;
class QModelIndex;

// The whole text of a table cell or header section that is too narrow for
// it, on hover. One measure says whether a cell fits, for every table and
// the checks alike: the cell's own size hint (its delegate's, with the
// style's padding and the cell's font), not the text alone. A cut cell shows
// the view's ellipsis; a cell with a tooltip of its own keeps it. One filter
// on the application covers every table. UI thread only.
class CutTextTips : public QObject {
    Q_OBJECT
public:
    // Installs the filter once on the application; later calls do nothing.
    static void install(QApplication &app);

    // The cell's whole text when the cell is narrower than its size hint
    // (or, in a wrapping view, too low for its lines); null when it fits,
    // is empty, or shows a widget rather than its text.
    static QString wholeTextIfCut(const QAbstractItemView *view, const QModelIndex &index);
    // The same of a header section, by the header's own size hint.
    static QString wholeTextIfCut(const QHeaderView *header, int logical);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
