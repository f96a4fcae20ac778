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
// empty" for a workbook without sheets. Each part is streamed, never held
// whole, and refused past its inflated size (the sheet 100 MB, the shared
// strings 64 MB, the others 4 MB), as is a text beyond 32,767 characters,
// more than 1,000,000 shared strings or 32 million characters in all; so a
// read stays within a few hundred megabytes whatever the file. Any thread;
// slow for big files, so never on the UI thread.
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
