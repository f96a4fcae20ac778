#include "features/finance/data/WalletStory.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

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

// A movement's place in its wallet's story. The story goes day by day
// (Nepal's day of the movement's own stamp, which every office holds alike),
// so that a range of days is a window of it: what the wallet held at a day's
// end is the same whatever order its moves came in. A movement stamped with
// no day comes first, so every period counts it in its opening. Within a day
// one back from the cloud goes by its arrival there, those of one request
// (one office's) by that office's stamp and then id, all of which every
// office holds alike; one not back yet comes after them, as this office
// wrote it. A row rewritten here since has no arrival until it comes back.
// The settling gives back what a wallet did not hold with the stamp of the
// use it answers: it goes right after that use.
struct Place {
    qint64 day = 0; // Nepal's day as a Julian day; 0, before every day, when the stamp has none
    bool waiting = false; // not back from the cloud yet
    std::string arrival;
    std::string stamp;
    qint64 rowid = 0;
    std::string id;
    bool after = false; // a give-back, right after its use

    auto tied() const
    {
        // An arrived movement's rowid is no office's to share: it is left 0.
        return std::tie(day, waiting, arrival, stamp, rowid, id, after);
    }
    bool operator<(const Place &other) const { return tied() < other.tied(); }
};

std::string bytes(QUtf8StringView text)
{
    return std::string(utf8Bytes(text));
}

const std::string &unfundedPrefix()
{
    static const std::string prefix = SettlingIds::kUnfunded.toString().toStdString();
    return prefix;
}

bool isGiveBack(const std::string &id)
{
    return id.compare(0, unfundedPrefix().size(), unfundedPrefix()) == 0;
}

// The columns a place is read from, in this order, after those a read names
// first. The day is worked out here from the stamp, not by SQL for each row.
QString placeColumns(bool arrivals)
{
    return (arrivals ? u"r.arrived_at"_s : u"NULL"_s) + u", l.updated_at, l.rowid, l.id, l.type"_s;
}
constexpr int kPlaceColumns = 5;

struct Read {
    Place place;
    bool use = false; // a payment's use of the wallet, which a give-back may answer
    std::string stamp;
};

Read readPlace(const SqlStatement &st, int first)
{
    Read r;
    const QUtf8StringView stamp = st.utf8(first + 1);
    if (const std::optional<QDate> day = NepalDay::dayOf(stamp))
        r.place.day = day->toJulianDay();
    r.stamp = bytes(stamp);
    r.place.waiting = st.isNull(first);
    if (!r.place.waiting)
        r.place.arrival = bytes(st.utf8(first));
    else
        r.place.rowid = st.int64(first + 2);
    r.place.id = bytes(st.utf8(first + 3));
    r.use = utf8Bytes(st.utf8(first + 4)) == "USAGE" && !isGiveBack(r.place.id);
    if (!r.place.waiting)
        r.place.stamp = r.stamp;
    return r;
}

// Each give-back takes the place of the (latest) use of its stamp, just after it.
template<class Move>
void placeGiveBacks(std::vector<Move> &moves)
{
    for (size_t i = 0; i < moves.size(); ++i) {
        if (!isGiveBack(moves[i].place.id))
            continue;
        const Place *use = nullptr;
        for (size_t j = 0; j < moves.size(); ++j) {
            if (moves[j].use && moves[j].stamp == moves[i].stamp && (!use || *use < moves[j].place))
                use = &moves[j].place;
        }
        if (use) {
            Place placed = *use;
            placed.after = true;
            moves[i].place = std::move(placed);
        }
    }
}

QString arrivalJoin(bool arrivals)
{
    if (!arrivals)
        return {};
    return u" LEFT JOIN %1 r ON r.log_id = l.id AND l.is_synced IS NOT 0"_s.arg(SyncReconciler::kWalletArrivals.toString());
}

// The wallet's balance counts a deposit in and anything else out.
const QString kSigned = u"CASE WHEN l.type = 'DEPOSIT' THEN l.amount ELSE -l.amount END"_s;

// The live movements of the school, of students that exist and of payments
// held. Without `students` the student's existence is the caller's to check.
QString movesFrom(bool arrivals, std::optional<qint64> asOf, QVariantList &params, const QString &schoolId,
                  bool students = true)
{
    params << schoolId;
    QString sql = u" FROM student_credit_logs l"_s + (students ? u" JOIN students s ON s.id = l.student_id"_s : QString())
        + arrivalJoin(arrivals)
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
    QVariantList params;
    const QString sel = selected(filter, params);
    // The student's row is looked up once a student, not joined to each move,
    // unless a search reads the names.
    QString from = movesFrom(arrivals, asOf, params, schoolId, !filter.search.isEmpty());
    // A narrower filter reads the stories of its students only.
    QVariantList narrowing{schoolId};
    const QString conditions = filter.conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s,
                                                 u"l.updated_at"_s, narrowing);
    if (!conditions.isEmpty()) {
        from += u" AND l.student_id IN (SELECT l.student_id FROM student_credit_logs l JOIN students s ON s.id = l.student_id "
                "WHERE l.is_deleted = 0 AND l.school_id = ?"_s + conditions + u")"_s;
        params << narrowing;
    }
    // Each student's movements together, placed and summed here: one read,
    // no text built per movement. The student's own row is read once a line,
    // not once a movement.
    SqlStatement st = c.prepare(u"SELECT l.student_id, "_s + kSigned + u", "_s + sel
                                + u", l.student_grade, l.student_section, "_s + placeColumns(arrivals) + from
                                + u" ORDER BY l.student_id"_s);
    st.bindAll(params);
    constexpr int kPlace = 5;
    SqlStatement named = c.prepare(u"SELECT first_name, last_name, roll_no FROM students WHERE id = ?"_s);

    struct Move {
        Place place;
        bool use = false;
        std::string stamp;
        bool selected = false;
        bool deposit = false; // money brought in, not a give-back
        Decimal amount;
        std::string grade, section;
    };
    struct Found {
        Line line;
        Place newest;
    };
    std::vector<Found> found;
    std::vector<Move> moves;
    QString studentId;
    std::string studentBytes;
    const auto close = [&] {
        if (moves.empty())
            return;
        placeGiveBacks(moves);
        std::sort(moves.begin(), moves.end(), [](const Move &a, const Move &b) { return a.place < b.place; });
        Found f;
        bool started = false;
        const Move *newest = nullptr;
        for (const Move &m : moves) {
            if (!m.selected) {
                if (!started)
                    f.line.opening += m.amount;
                continue;
            }
            started = true;
            ++f.line.moves;
            f.line.closing += m.amount;
            if (m.deposit)
                f.line.deposited += m.amount;
            newest = &m;
        }
        if (newest) {
            named.bindAll({studentId});
            if (!named.step()) {
                // No such student: none of the moves count.
                named.reset();
                moves.clear();
                return;
            }
            const QVariant first = named.value(0), last = named.value(1);
            QVariantMap student{
                {u"student_id"_s, studentId},
                {u"student_name"_s, first.isNull() || last.isNull() ? QVariant() : QVariant(first.toString() + u' ' + last.toString())},
                {u"roll_no"_s, named.value(2)}};
            named.reset();
            f.line.studentId = studentId;
            f.line.closing += f.line.opening;
            f.newest = newest->place;
            student[u"student_grade"_s] = QString::fromStdString(newest->grade);
            student[u"student_section"_s] = QString::fromStdString(newest->section);
            f.line.newest = student;
            found.push_back(std::move(f));
        }
        moves.clear();
    };
    while (st.step()) {
        if (moves.empty() || utf8Bytes(st.utf8(0)) != studentBytes) {
            close();
            studentBytes = bytes(st.utf8(0));
            studentId = st.text(0);
        }
        Read r = readPlace(st, kPlace);
        const bool deposit = utf8Bytes(st.utf8(kPlace + 4)) == "DEPOSIT" && !isGiveBack(r.place.id);
        moves.push_back({std::move(r.place), r.use, std::move(r.stamp), st.int64(2) != 0, deposit,
                         st.decimal(1).value_or(Decimal()), bytes(st.utf8(3)), bytes(st.utf8(4))});
    }
    close();
    // The newest first.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        if (b.newest < a.newest)
            return true;
        if (a.newest < b.newest)
            return false;
        return a.line.studentId < b.line.studentId;
    });
    QList<Line> out;
    out.reserve(qsizetype(found.size()));
    for (Found &f : found)
        out.append(std::move(f.line));
    if (withUsed && !out.isEmpty()) {
        const QHash<QString, Decimal> used = SettlingMoves::walletUsedByStudent(c, schoolId, filter);
        for (Line &line : out)
            line.used = used.value(line.studentId);
    }
    return out;
}

WalletStory::Totals WalletStory::totals(SqlConnection &c, const QString &schoolId, const FeeReportFilter &filter)
{
    Totals out;
    const QString unfunded = SettlingIds::kUnfunded.toString();
    const QString brought = u"l.type = 'DEPOSIT' AND substr(l.id, 1, %1) <> '%2'"_s.arg(QString::number(unfunded.size()), unfunded);
    const QString day = NepalDay::sql(u"l.updated_at"_s);
    if (filter.search.isEmpty() && !filter.chosenGrade() && !filter.chosenSection()) {
        // Every wallet: what they held at a day's end does not hang on the
        // order of the day's moves, so the figures are sums, in no order.
        QVariantList params;
        const QString sel = selected(filter, params);
        QString before = u"0"_s;
        if (filter.hasRange()) {
            // A stamp with no day opens every period, as it does in the story.
            before = u"("_s + day + u" IS NULL OR "_s + day + u" < ?)"_s;
            params << filter.from->toString(u"yyyy-MM-dd"_s);
        }
        const QString from = movesFrom(false, std::nullopt, params, schoolId);
        SqlStatement st = c.prepare(u"SELECT total(sel), decimal_sum(CASE WHEN before THEN amt END), "
                                    "decimal_sum(CASE WHEN before OR sel THEN amt END), decimal_sum(CASE WHEN sel AND brought "
                                    "THEN amt END) FROM (SELECT "_s + sel + u" AS sel, "_s + before + u" AS before, "_s + brought
                                    + u" AS brought, "_s + kSigned + u" AS amt"_s + from + u")"_s);
        st.bindAll(params);
        if (st.step()) {
            out.moves = st.int64(0);
            out.opening = st.decimal(1).value_or(Decimal());
            out.closing = st.decimal(2).value_or(Decimal());
            out.deposited = st.decimal(3).value_or(Decimal());
        }
        return out;
    }
    for (const Line &line : lines(c, schoolId, filter, std::nullopt, false)) {
        out.moves += line.moves;
        out.opening += line.opening;
        out.closing += line.closing;
        out.deposited += line.deposited;
    }
    if (!filter.hasRange())
        return out;
    // The wallets the filter reaches (its class, its search) without a
    // movement in its range held at its end what they held at its start.
    QVariantList params;
    const QString sel = selected(filter, params);
    params << filter.from->toString(u"yyyy-MM-dd"_s);
    QString from = movesFrom(false, std::nullopt, params, schoolId);
    QVariantList reach{schoolId};
    from += u" AND l.student_id IN (SELECT l.student_id FROM student_credit_logs l JOIN students s ON s.id = l.student_id "
            "WHERE l.is_deleted = 0 AND l.school_id = ?"_s
        + filter.conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s, u"l.updated_at"_s, reach, false) + u")"_s;
    params << reach;
    const Decimal idle = exact(c.scalar(u"SELECT decimal_sum(held) FROM (SELECT max("_s + sel + u") AS moved, decimal_sum(CASE WHEN "_s
                                            + day + u" IS NULL OR "_s + day + u" < ? THEN "_s + kSigned + u" END) AS held"_s + from
                                            + u" GROUP BY l.student_id) WHERE NOT moved"_s,
                                        params));
    out.opening += idle;
    out.closing += idle;
    return out;
}

WalletStory::Statement WalletStory::statement(SqlConnection &c, const QString &schoolId, const QString &studentId,
                                              const FeeReportFilter &filter, std::optional<qint64> asOf)
{
    const bool arrivals = haveArrivals(c);
    QVariantList params;
    const QString sel = selected(filter, params);
    SqlStatement st = c.prepare(u"SELECT "_s + placeColumns(arrivals) + u", "_s + sel + u", "_s + kSigned
                                + u", l.*, s.first_name || ' ' || s.last_name AS student_name, s.roll_no"_s
                                + movesFrom(arrivals, asOf, params, schoolId) + u" AND l.student_id = ?"_s);
    params << studentId;
    st.bindAll(params);
    constexpr int kSelected = kPlaceColumns, kAmount = kPlaceColumns + 1, kRow = kPlaceColumns + 2;
    struct Move {
        Place place;
        bool use = false;
        std::string stamp;
        bool selected = false;
        Decimal amount;
        QVariantMap row; // the student_credit_logs columns, student_name and roll_no
    };
    std::vector<Move> moves;
    while (st.step()) {
        Read r = readPlace(st, 0);
        QVariantMap row;
        for (int i = kRow; i < st.columnCount(); ++i)
            row.insert(st.columnName(i), st.value(i));
        moves.push_back({std::move(r.place), r.use, std::move(r.stamp), st.int64(kSelected) != 0,
                         st.decimal(kAmount).value_or(Decimal()), std::move(row)});
    }
    placeGiveBacks(moves);
    std::sort(moves.begin(), moves.end(), [](const Move &a, const Move &b) { return a.place < b.place; });
    Statement out;
    out.studentId = studentId;
    Decimal balance;
    bool started = false;
    for (Move &m : moves) {
        if (!m.selected) {
            // Before the first line it is what the wallet held; after it, a
            // movement the filter leaves out is not on the statement.
            if (!started)
                balance += m.amount;
            continue;
        }
        if (!started) {
            out.opening = balance;
            started = true;
        }
        balance += m.amount;
        out.moves.append({std::move(m.row), balance});
    }
    out.closing = started ? balance : Decimal();
    return out;
}
