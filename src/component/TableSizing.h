#pragma once

#include <QList>

class QHeaderView;
class QString;
class QTableView;

// Column widths and heights every table of the program shares. UI thread only.
namespace TableSizing {

// The columns a clerk reads (a name, a particular) share the table's spare
// width, but never below `floor` nor below what their header text needs.
// On a narrow window the money and action columns (keepsInView) keep their
// widths and stay in view: the other text columns give way first, down to
// their header text, then the reading columns below their floor, their long
// texts elided (the whole text shows on hover, see CutTextTips). A column
// of dates or figures keeps the width its cells ask for. Only a table that
// is still too wide then scrolls sideways.
void stretchWithFloor(QTableView *table, const QList<int> &columns, int floor = 160);

// Whether a column, by its header text, holds money or the row's actions:
// what a clerk acts on, which a list keeps in view at the smallest window.
bool keepsInView(const QString &headerText);

// A date, a time or a figure (an amount with its currency word too): a
// text a column never cuts, since a cut digit reads as another.
bool isFigure(const QString &text);

// Columns a page's clerk acts on that no header word marks (a row's
// target and result): kept in view as the money and action columns are.
// Call before stretchWithFloor.
void keepInView(QTableView *table, const QList<int> &columns);
// Whether the table keeps the column in view, by its header or keepInView.
bool isKept(const QTableView *table, int column);

// The other columns at least as wide as their header text.
void fitHeaders(QHeaderView *header);

// At least `rows` rows of `rowHeight` in view, with the header and a
// sideways scroll bar: on a short window the page scrolls to show them
// rather than squeeze the table to a sliver.
void keepRowsInView(QTableView *table, int rows, int rowHeight);

// Holds the table's column sizes while a page's rows are set: a column sized
// to its contents measures every row again at each cell set, so a page of
// rows cost as many measurings as it has cells. The columns are sized once,
// to the rows set, when the hold ends.
class RowFill {
public:
    explicit RowFill(QTableView *table);
    ~RowFill();
    RowFill(const RowFill &) = delete;
    RowFill &operator=(const RowFill &) = delete;

private:
    QHeaderView *m_header;
    QList<int> m_modes; // each section's QHeaderView::ResizeMode
};

// A page given less height than this is on a short window: its filters
// fold and its headings slim down so a page of rows stays in view.
constexpr int kRoomyHeight = 700;

} // namespace TableSizing
