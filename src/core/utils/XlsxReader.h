#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Reads the cell values of a workbook's first sheet. Cells come back as
// QString (shared, inline and formula strings), double (numbers) or bool;
// an empty cell is an invalid QVariant. Rows and columns keep their sheet
// positions: row 1 is rows[0], column A is index 0, gaps are filled.
// Throws AppError for a file that is not a readable workbook, for a sheet
// beyond 100,000 rows or 5,000,000 cells (gaps counted), and "Excel file is
// empty" for a workbook without sheets. Any thread.
class XlsxReader {
public:
    struct Sheet {
        QString name;
        QList<QVariantList> rows;
    };

    static Sheet readFirstSheet(const QString &path);
    // Turns "B12" into (row 11, column 1); false when it is not a cell reference.
    static bool parseCellReference(QStringView ref, int &row, int &column);
};
