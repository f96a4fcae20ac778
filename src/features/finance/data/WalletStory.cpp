#include "features/finance/data/WalletStory.h"

#include <QHash>

#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/sync/SettlingIds.h"
#include "core/sync/SyncReconciler.h"
#include "core/utils/NepalDay.h"
#include "features/finance/data/SettlingMoves.h"

using namespace Qt::StringLiterals;

namespace {

Decimal exact(const QVariant &v) { return Decimal::fromVariant(v).value_or(Decimal()); }

// A movement's place as sortable text. One back from the cloud goes by its
// arrival there, those of one request (one office's) by that office's stamp
// and then id, all of which every office holds alike; one not back yet
// comes after them, as this office wrote it. A row rewritten here since has
// no arrival until it comes back.
QString ownKey(const QString &log, const QString &arrival, bool arrivals)
{
    const QString local = u"'2' || printf('%020d', "_s + log + u".rowid)"_s;
    if (!arrivals)
        return local + u" || ' ' || %1.id"_s.arg(log);
    return u"CASE WHEN %2.arrived_at IS NULL THEN %3 ELSE '1' || %2.arrived_at || ' ' || IFNULL(%1.updated_at, '') END "
           "|| ' ' || %1.id"_s.arg(log, arrival, local);
}

QString arrivalJoin(const QString &log, const QString &arrival, bool arrivals)
{
    if (!arrivals)
        return {};
    return u" LEFT JOIN %1 %3 ON %3.log_id = %2.id AND %2.is_synced IS NOT 0"_s.arg(
        SyncReconciler::kWalletArrivals.toString(), log, arrival);
}

// The story goes day by day (Nepal's day of each movement's own stamp, which
// every office holds alike), so that a range of days is a window of it: what
// the wallet held at a day's end is the same whatever order its moves came
// in. Within a day the cloud's order holds. A movement stamped with no day
// comes first, so every period counts it in its opening. The settling gives
// back what a wallet did not hold with the stamp of the use it answers: it
// goes right after that use, on its day.
QString storyKey(bool arrivals)
{
    const QString unfunded = SettlingIds::kUnfunded.toString();
    return u"IFNULL("_s + NepalDay::sql(u"l.updated_at"_s) + u", '') || ' ' || CASE WHEN substr(l.id, 1, %1) = '%2' THEN IFNULL((SELECT max(%3) || '~' FROM student_credit_logs u%4 "
           "WHERE u.student_id = l.student_id AND u.updated_at = l.updated_at AND u.type = 'USAGE' AND u.is_deleted = 0 "
           "AND substr(u.id, 1, %1) <> '%2'), %5) ELSE %5 END"_s.arg(QString::number(unfunded.size()), unfunded,
                                                                    ownKey(u"u"_s, u"ru"_s, arrivals),
                                                                    arrivalJoin(u"u"_s, u"ru"_s, arrivals),
                                                                    ownKey(u"l"_s, u"r"_s, arrivals));
}

// The wallet's balance counts a deposit in and anything else out.
const QString kSigned = u"CASE WHEN l.type = 'DEPOSIT' THEN l.amount ELSE -l.amount END"_s;

// The live movements of the school, of students that exist and of payments held.
QString movesFrom(bool arrivals, std::optional<qint64> asOf, QVariantList &params, const QString &schoolId)
{
    params << schoolId;
    QString sql = u" FROM student_credit_logs l JOIN students s ON s.id = l.student_id"_s
        + arrivalJoin(u"l"_s, u"r"_s, arrivals)
        + u" WHERE l.is_deleted = 0 AND l.school_id = ? AND (l.transaction_id IS NULL "
          "OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = l.transaction_id))"_s;
    if (asOf) {
        sql += u" AND l.rowid <= ?"_s;
        params << *asOf;
    }
    return sql;
}

QString selected(const FeeReportFilter &filter, QVariantList &params)
{
    return u"(1"_s + filter.conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s, u"l.updated_at"_s, params)
        + u")"_s;
}

bool haveArrivals(SqlConnection &c)
{
    return !c.tableColumns(SyncReconciler::kWalletArrivals.toString()).isEmpty();
}

} // namespace

QList<WalletStory::Line> WalletStory::lines(SqlConnection &c, const QString &schoolId, const FeeReportFilter &filter,
                                            std::optional<qint64> asOf, bool withUsed)
{
    const bool arrivals = haveArrivals(c);
    const QString unfunded = SettlingIds::kUnfunded.toString();
    QVariantList params;
    const QString sel = selected(filter, params);
    QString from = movesFrom(arrivals, asOf, params, schoolId);
    // A narrower filter reads the stories of its students only.
    QVariantList narrowing{schoolId};
    const QString conditions = filter.conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s,
                                                 u"l.updated_at"_s, narrowing);
    if (!conditions.isEmpty()) {
        from += u" AND l.student_id IN (SELECT l.student_id FROM student_credit_logs l JOIN students s ON s.id = l.student_id "
                "WHERE l.is_deleted = 0 AND l.school_id = ?"_s + conditions + u")"_s;
        params << narrowing;
    }
    // Sums over the movements, each student's opening summed only up to its
    // first selected movement: no movement travels to this thread.
    SqlStatement st = c.prepare(
        u"WITH m AS MATERIALIZED (SELECT l.student_id AS sid, "_s + kSigned + u" AS amt, "
        "CASE WHEN l.type = 'DEPOSIT' AND substr(l.id, 1, %1) <> '%2' THEN l.amount END AS dep, "_s.arg(
            QString::number(unfunded.size()), unfunded)
        + storyKey(arrivals) + u" AS k, "_s + sel + u" AS sel, l.student_grade AS g, l.student_section AS sc"_s + from
        + u"), p AS MATERIALIZED (SELECT sid, min(k) AS k0, count(*) AS n, total(amt) AS moved, total(dep) AS dep "
          "FROM m WHERE sel GROUP BY sid), "
          "t AS (SELECT sid, max(k) AS k1, g, sc FROM m WHERE sel GROUP BY sid), "
          "o AS (SELECT m.sid, total(m.amt) AS opening FROM m JOIN p ON p.sid = m.sid WHERE m.k < p.k0 GROUP BY m.sid) "
          "SELECT p.sid, IFNULL(o.opening, 0), p.moved, p.n, p.dep, t.g, t.sc, s.first_name || ' ' || s.last_name, s.roll_no "
          "FROM p JOIN t ON t.sid = p.sid JOIN students s ON s.id = p.sid LEFT JOIN o ON o.sid = p.sid "
          "ORDER BY t.k1 DESC, p.sid"_s);
    st.bindAll(params);
    QList<Line> out;
    while (st.step()) {
        Line line;
        line.studentId = st.text(0);
        line.opening = exact(st.value(1));
        line.closing = line.opening + exact(st.value(2));
        line.moves = st.int64(3);
        line.deposited = exact(st.value(4));
        line.newest = {{u"student_id"_s, line.studentId},
                       {u"student_grade"_s, st.value(5)},
                       {u"student_section"_s, st.value(6)},
                       {u"student_name"_s, st.value(7)},
                       {u"roll_no"_s, st.value(8)}};
        out.append(line);
    }
    if (withUsed && !out.isEmpty()) {
        const QHash<QString, Decimal> used = SettlingMoves::walletUsedByStudent(c, schoolId, filter);
        for (Line &line : out)
            line.used = used.value(line.studentId);
    }
    return out;
}

Decimal WalletStory::heldWithoutMoves(SqlConnection &c, const QString &schoolId, const FeeReportFilter &filter)
{
    if (!filter.hasRange())
        return {};
    QVariantList params;
    const QString sel = selected(filter, params);
    const QString first = filter.from->toString(u"yyyy-MM-dd"_s);
    params << first;
    QString from = movesFrom(false, std::nullopt, params, schoolId);
    QVariantList reach{schoolId};
    const QString conditions = filter.conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s,
                                                 u"l.updated_at"_s, reach, false);
    if (!conditions.isEmpty()) {
        from += u" AND l.student_id IN (SELECT l.student_id FROM student_credit_logs l JOIN students s ON s.id = l.student_id "
                "WHERE l.is_deleted = 0 AND l.school_id = ?"_s + conditions + u")"_s;
        params << reach;
    }
    // A stamp with no day opens every period, as it does in the story.
    const QString day = NepalDay::sql(u"l.updated_at"_s);
    return exact(c.scalar(u"SELECT decimal_sum(held) FROM (SELECT max("_s + sel + u") AS moved, decimal_sum(CASE WHEN "_s
                              + day + u" IS NULL OR "_s + day + u" < ? THEN "_s + kSigned + u" END) AS held"_s + from
                              + u" GROUP BY l.student_id) WHERE NOT moved"_s,
                          params));
}

WalletStory::Statement WalletStory::statement(SqlConnection &c, const QString &schoolId, const QString &studentId,
                                              const FeeReportFilter &filter, std::optional<qint64> asOf)
{
    const bool arrivals = haveArrivals(c);
    QVariantList params;
    const QString sel = selected(filter, params);
    QString sql = u"SELECT l.*, s.first_name || ' ' || s.last_name AS student_name, s.roll_no, "_s + sel
        + u" AS story_selected, "_s + kSigned + u" AS story_amount, "_s + storyKey(arrivals) + u" AS story_key"_s
        + movesFrom(arrivals, asOf, params, schoolId) + u" AND l.student_id = ? ORDER BY story_key"_s;
    params << studentId;
    Statement out;
    out.studentId = studentId;
    Decimal balance;
    bool started = false;
    for (QVariantMap &row : c.query(sql, params)) {
        const bool shown = row.take(u"story_selected"_s).toLongLong() != 0;
        const Decimal amount = exact(row.take(u"story_amount"_s));
        row.remove(u"story_key"_s);
        if (!shown) {
            // Before the first line it is what the wallet held; after it, a
            // movement the filter leaves out is not on the statement.
            if (!started)
                balance += amount;
            continue;
        }
        if (!started) {
            out.opening = balance;
            started = true;
        }
        balance += amount;
        out.moves.append({row, balance});
    }
    out.closing = started ? balance : Decimal();
    return out;
}
