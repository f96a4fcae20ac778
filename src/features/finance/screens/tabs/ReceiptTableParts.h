#pragma once

#include <QColor>
#include <QString>

class QCheckBox;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// Pieces the receipt centre's tables share. UI thread only.
namespace ReceiptTableParts {

// A table with the centre's look: no grid, no editing, rows selected whole.
void styleTable(QTableView *table);
// A tick box drawn over the first column's heading; it follows the column.
QCheckBox *headerCheckBox(QTableView *table, const QString &objectName);
QTableWidgetItem *cell(const QString &text, Qt::Alignment align = Qt::AlignLeft, const QColor &color = {},
                       bool bold = false);
// A centred note in place of a table ("No transactions found.").
QWidget *note(const QString &text, const QString &objectName);

} // namespace ReceiptTableParts
