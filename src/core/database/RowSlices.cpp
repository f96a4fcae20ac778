#include "core/database/RowSlices.h"

#include "core/database/DatabaseHelper.h"

PdfTableRows RowSlices::feed(DatabaseHelper &db, Read read, int slice)
{
    return [db = &db, read = std::move(read), slice](const PdfTableRowSink &sink) {
        for (int offset = 0;; offset += slice) {
            const QList<QStringList> rows =
                db->run([&read, slice, offset](SqlConnection &c) { return read(c, slice, offset); }).result();
            for (const QStringList &row : rows)
                sink(row);
            if (rows.size() < slice)
                return;
        }
    };
}
