#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "core/utils/Decimal.h"

class SqlConnection;
class SqlStatement;

// What every set of the office's running figures shares: money held as whole
// ten-thousandths of a rupee with a count of the amounts that are not, the
// refusal of a REPLACE whose deletes fire no trigger, and the making of the
// tables, views and triggers at opening, filled afresh from the rows when
// they are missing or not these. The figures are local: never synced, never
// in the cloud's schema. Runs on the database worker.
namespace RunningFigures {

// 1 when the stored value `x` is no amount the figures hold exactly (more
// than four places, not a number, or too large), else 0; NULL counts 0.
QString oddSql(const QString &x);
// `x` in ten-thousandths as an integer, 0 for NULL or an odd amount.
QString unitsSql(const QString &x);

// A trigger refusing, on a connection whose REPLACE deletes fire no triggers
// (another program's on the file), an insert over a row it would replace:
// the figures would keep the row it replaces. `clash` is the condition on
// the table's rows that such an insert meets.
QString replaceRefusedSql(const QString &name, const QString &table, const QString &clash = QStringLiteral("id = NEW.id"));

// A trigger refusing any change of a row's id, from any connection: an
// UPDATE OR REPLACE onto another row's id deletes that row, and where the
// deletes fire no trigger the figures would keep it.
QString idKeptSql(const QString &name, const QString &table);

// For a table whose ids the sync may move (onto the cloud's id of the same
// record): refuses, on a connection whose REPLACE deletes fire no triggers,
// an update that meets another row by `clash` and would replace it.
QString updateReplaceRefusedSql(const QString &name, const QString &table, const QString &clash);

struct Object {
    QString name;
    QString sql; // CREATE TABLE, VIEW or TRIGGER
};

// At every opening, inside its transaction: when one of `objects` is
// missing or not as written here, all are made again and `rebuild` fills
// them. Nothing is done without every table of `sources`; a file whose
// layout refuses them opens without them, and only the console hears of it.
void ensure(SqlConnection &db, const QList<Object> &objects, const QStringList &sources,
            const std::function<void(SqlConnection &)> &rebuild, const QString &what);

// Whether every trigger of `objects` is on file (made at opening unless the
// file's layout refused them).
bool present(SqlConnection &db, const QList<Object> &objects);

// A column of summed ten-thousandths as rupees; NULL is 0.
Decimal fromUnits(const SqlStatement &st, int column);
// Whether the odd count in `column` is none.
bool exact(const SqlStatement &st, int column);

} // namespace RunningFigures
