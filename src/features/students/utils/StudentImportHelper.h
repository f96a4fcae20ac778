#pragma once

#include <optional>

#include <QFuture>
#include <QStringList>

#include "core/utils/CsvCodec.h"
#include "core/utils/ImportResult.h"

class DatabaseHelper;
class SqlConnection;

// The student import: template, parsing and the import run itself. A run
// links each row to a family by its exact phone (creating the family when
// none has it), recognises students already registered and adds the others
// with their admission bill. The helpers for reading cells are shared by the
// other registry imports.
class StudentImportHelper {
public:
    using Result = ImportResult;

    static const QStringList &templateHeaders();
    // The template: one row of column names, registry CSV text.
    static QString generateTemplate();

    // Reads a CSV file into rows keyed by column name; every cell stays text.
    // Throws AppError on a read failure or bytes that are not UTF-8.
    static QList<CsvRecord> parseUnifiedCsv(const QString &path);

    // The run, on the database worker, in one transaction: each row is kept or
    // dropped whole. A row without first name, grade or phone, with a cell
    // the forms would refuse (a long or broken text, a figure that is not one,
    // a fee out of bounds, a birth date that is no day or after today), or
    // whose write fails is skipped and reported in the result. A file without the student columns throws AppError.
    // The students a run stored, by id in the order written: a page that
    // holds the school's rows reads back only these.
    struct Changed {
        QStringList added;
        QStringList updated;
    };
    static Result processImport(SqlConnection &connection, const QList<CsvRecord> &rows,
                                Changed *changed = nullptr);
    // The same from the UI thread.
    static QFuture<Result> processImport(DatabaseHelper &db, const QList<CsvRecord> &rows);

    // The cell of a column; none when the row has no such cell (a missing
    // column or a short row), which is not the same as an empty cell.
    static std::optional<QString> cell(const CsvRecord &row, const QString &column);
    static QString cellOr(const CsvRecord &row, const QString &column, const QString &fallback = {});
};
