#include "core/database/RunningFigures.h"

#include <QDebug>
#include <QHash>
#include <QStringList>

#include "core/database/DatabaseHelper.h"
#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

namespace RunningFigures {

namespace {
// TABLE, VIEW or TRIGGER.
QString kindOf(const QString &sql)
{
    return sql.section(QLatin1Char(' '), 1, 1);
}

QStringList triggersOf(const QList<Object> &objects)
{
    QStringList out;
    for (const Object &o : objects) {
        if (kindOf(o.sql) == u"TRIGGER"_s)
            out << o.name;
    }
    return out;
}
} // namespace

// A number whose shortest decimal text has at most four places (as
// Decimal::fromDouble's first step reads it) and whose ten-thousandths fit a
// double's integers is held exactly; anything else is odd.
QString oddSql(const QString &x)
{
    return u"(CASE WHEN %1 IS NULL THEN 0 WHEN typeof(%1) NOT IN ('integer', 'real') OR abs(%1) >= 1e11 "
           "OR round(%1 * 10000) / 10000.0 <> %1 THEN 1 ELSE 0 END)"_s.arg(x);
}

// An odd amount counts 0 in its sum, so the sums stay whole numbers whatever
// comes and goes; the odd count says the figure is not to be trusted.
QString unitsSql(const QString &x)
{
    return u"(CASE WHEN %1 = 0 THEN CAST(round(IFNULL(%2, 0) * 10000) AS INTEGER) ELSE 0 END)"_s.arg(oddSql(x), x);
}

namespace {
// A trigger refusing `event` on a connection whose REPLACE deletes fire no
// triggers, when a row of the table meets `clash`.
QString refusedWithoutRecursiveTriggers(const QString &name, const QString &event, const QString &table,
                                        const QString &clash, const QString &why)
{
    return u"CREATE TRIGGER "_s + name + u" BEFORE "_s + event + u" ON "_s + table
        + u" WHEN (SELECT recursive_triggers FROM pragma_recursive_triggers) = 0 AND EXISTS (SELECT 1 FROM "_s + table
        + u" WHERE "_s + clash + u") BEGIN SELECT RAISE(ABORT, '"_s + why + u"'); END"_s;
}
} // namespace

QString replaceRefusedSql(const QString &name, const QString &table, const QString &clash)
{
    return refusedWithoutRecursiveTriggers(name, u"INSERT"_s, table, clash,
                                           u"A row of this id is on file: replacing it needs "
                                           "PRAGMA recursive_triggers = ON, or update it instead."_s);
}

QString idKeptSql(const QString &name, const QString &table)
{
    return u"CREATE TRIGGER "_s + name + u" BEFORE UPDATE OF id ON "_s + table
        + u" WHEN NEW.id IS NOT OLD.id BEGIN SELECT RAISE(ABORT, 'A row''s id never changes.'); END"_s;
}

QString updateReplaceRefusedSql(const QString &name, const QString &table, const QString &clash)
{
    return refusedWithoutRecursiveTriggers(name, u"UPDATE"_s, table, u"rowid <> NEW.rowid AND ("_s + clash + u")"_s,
                                           u"A row of this key is on file: replacing it needs "
                                           "PRAGMA recursive_triggers = ON."_s);
}

void ensure(SqlConnection &db, const QList<Object> &objects, const QStringList &sources,
            const std::function<void(SqlConnection &)> &rebuild, const QString &what)
{
    QStringList names = sources;
    for (const Object &o : objects)
        names << o.name;
    QHash<QString, QString> stored;
    for (const QVariantMap &row : db.query(u"SELECT name, sql FROM sqlite_master WHERE type IN ('table', 'view', 'trigger') "
                                           "AND name IN (SELECT value FROM json_each(?))"_s,
                                           {u"[\""_s + names.join(u"\", \""_s) + u"\"]"_s}))
        stored.insert(row.value(u"name"_s).toString(), row.value(u"sql"_s).toString());
    for (const QString &source : sources) {
        if (!stored.contains(source))
            return;
    }
    bool current = true;
    for (const Object &o : objects)
        current = current && stored.value(o.name) == o.sql;
    if (current)
        return;
    // Missing, or left by another build: made again, and filled from the
    // rows. A view goes with its triggers; an earlier build's triggers are
    // among these names.
    QString drop;
    for (auto o = objects.crbegin(); o != objects.crend(); ++o)
        drop += u"DROP "_s + kindOf(o->sql) + u" IF EXISTS "_s + o->name + u"; "_s;
    try {
        SqlTransaction made(db);
        db.execScript(drop);
        for (const Object &o : objects)
            db.execScript(o.sql);
        rebuild(db);
        made.commit();
    } catch (const std::exception &e) {
        qWarning().noquote() << what + u" not made: "_s + QString::fromUtf8(e.what());
    }
}

bool present(SqlConnection &db, const QList<Object> &objects)
{
    const QStringList triggers = triggersOf(objects);
    return db.scalar(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?))"_s,
                     {u"[\""_s + triggers.join(u"\", \""_s) + u"\"]"_s})
               .toInt()
        == triggers.size();
}

Decimal fromUnits(const SqlStatement &st, int column)
{
    return Decimal::quotient(Decimal(st.isNull(column) ? qint64(0) : st.int64(column)), Decimal(10000), 4);
}

bool exact(const SqlStatement &st, int column)
{
    return st.isNull(column) || st.int64(column) == 0;
}

} // namespace RunningFigures
