/*
 * Feeds an export's sink slice by slice, waiting for each database job before drawing its rows.
 */
#include "core/database/RowSlices.h"

#include "core/database/DatabaseHelper.h"
#include "core/utils/LongJobs.h"

PdfTableRows RowSlices::feed(DatabaseHelper &db, Read read, int slice)
{
    return [db = &db, read = std::move(read), slice](const PdfTableRowSink &sink) {
        QVariantList after;
        for (;;) {
            stopIfEnding();
            const QList<QStringList> rows =
                db->run([&read, slice, &after](SqlConnection &c) { return read(c, slice, after); }).result();
            for (const QStringList &row : rows)
                sink(row);
            // A short slice is the last: 1000 rows at 500 take a third, empty read.
            if (rows.size() < slice)
                return;
        }
    };
}
