#pragma once

#include <QColor>
#include <QSet>
#include <QString>

class DataListComponent;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// Pieces the marksheet and certificate pages share. UI thread only.
namespace DocumentListParts {

// The page's title bar: a bold title and, on its right, the export action
// (hidden until rows are ticked).
QHBoxLayout *titleBar(const QString &title, QPushButton *action);
// The list's "Rows:" box, to show the page size the page holds.
QComboBox *rowsBox(DataListComponent *list);
// Shows `rows` in the box (0 as "All") without signalling a choice.
void showRows(DataListComponent *list, const QString &text);
// The tick cell of a row, ticked when its key is selected.
QTableWidgetItem *tickItem(const QString &key, bool ticked);
// The tick column's header: ticked when every row of the page is.
void setHeaderTick(QTableWidget *table, bool allTicked);
// Keys of the page's rows (held by their tick cells).
QSet<QString> pageKeys(QTableWidget *table);
// A status cell drawn as a tinted pill of `colour` text on `tint`, once
// drawBadges() is set on its column: painted, not a widget per row, so
// "All" costs the rows in view.
QTableWidgetItem *badgeItem(const QString &text, const QColor &colour, const QColor &tint);
void drawBadges(QTableWidget *table, int column);

} // namespace DocumentListParts
