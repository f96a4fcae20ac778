#pragma once

#include <QList>

class QHeaderView;
class QTableView;

// Column widths every table of the program shares. UI thread only.
namespace TableColumns {

// The columns a clerk reads (a name, a particular) share the table's spare
// width, but never below `floor` nor below what their header text needs: on
// a narrow window the table scrolls sideways inside the page rather than
// squeezing them while the number columns keep their widths.
void stretchWithFloor(QTableView *table, const QList<int> &columns, int floor = 160);

// The other columns at least as wide as their header text.
void fitHeaders(QHeaderView *header);

} // namespace TableColumns
