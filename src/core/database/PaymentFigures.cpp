// Chains of + build each trigger text in one allocation, not a copy per piece.
#define QT_USE_QSTRINGBUILDER

#include "core/database/PaymentFigures.h"

#include "core/database/DatabaseHelper.h"
#include "core/database/RunningFigures.h"
#include "core/database/SqlConnection.h"
#include "core/utils/NepalDay.h"
#include "core/utils/PlainStamps.h"

using namespace Qt::StringLiterals;

namespace PaymentFigures {

namespace {

const auto odd = RunningFigures::oddSql;
const auto units = RunningFigures::unitsSql;

// What the payment whose columns `p` names ("NEW.", "p.") put on bills, in
// units of the figures or as a count of odd amounts: its live shares when
// it has any share, else what it tendered. As the table stood before a
// write: `without` leaves out the share of that rowid (none when null),
// `with` (a row prefix) adds that share (none when its columns are null).
QString appliedOf(const QString &p, bool oddCount, const QString &without = {}, const QString &with = {})
{
    const auto f = [oddCount](const QString &x) -> QString { return oddCount ? odd(x) : units(x); };
    const QString mine = u"a.transaction_id = %1id AND a.school_id = %1school_id"_s.arg(p)
        + (without.isEmpty() ? QString() : u" AND a.rowid IS NOT "_s + without);
    const QString added = with.isEmpty() ? u"0"_s
                                         : u"IFNULL(%1transaction_id = %2id AND %1school_id = %2school_id, 0)"_s.arg(with, p);
    const QString addedPart = with.isEmpty()
        ? u"0"_s
        : u"(CASE WHEN "_s + added + u" AND "_s + with + u"is_deleted = 0 THEN "_s + f(with + u"paid_amount"_s) + u" ELSE 0 END)"_s;
    const QString tendered = oddCount ? u"("_s + odd(p + u"total_amount"_s) + u" + "_s + odd(p + u"discount_amount"_s) + u")"_s
                                      : u"("_s + units(p + u"total_amount"_s) + u" - "_s + units(p + u"discount_amount"_s) + u")"_s;
    return u"(CASE WHEN EXISTS (SELECT 1 FROM fee_payment_allocations a WHERE "_s + mine + u") OR "_s + added
        + u" THEN IFNULL((SELECT SUM(CASE WHEN a.is_deleted = 0 THEN "_s + f(u"a.paid_amount"_s)
        + u" ELSE 0 END) FROM fee_payment_allocations a WHERE "_s + mine + u"), 0) + "_s + addedPart + u" ELSE "_s
        + tendered + u" END)"_s;
}

// A payment's shares of the figures, for the row named by `r` ("NEW.",
// "OLD." or "" for the table's own rows): the keys it counts under and what
// it adds to each sum.
struct Shares {
    QStringList dayKeys;     // school_id, day
    QStringList dayValues;   // cash, bank, wallet, applied, paid, odd
    QString dayWhere;
    QStringList classKeys;   // school_id, student_id, grade, section
    QStringList classValues; // payments, paid, total, wallet, odd
    QString classWhere;
};

Shares sharesOf(const QString &r)
{
    const auto c = [&r](const char *column) -> QString { return r + QLatin1String(column); };
    const QString counted = c("total_amount") + u" > 0"_s;
    const QString wallet = c("advance_amount") + u" <> 0"_s;
    const auto when = [](const QString &condition, const QString &value) -> QString {
        return u"(CASE WHEN "_s + condition + u" THEN "_s + value + u" ELSE 0 END)"_s;
    };
    Shares out;
    // Text is compared by its first ten characters as the whole text would
    // be against a day; any other value stays as it is.
    out.dayKeys = {c("school_id"), u"(CASE WHEN typeof(%1) = 'text' THEN substr(%1, 1, 10) ELSE %1 END)"_s.arg(c("payment_date"))};
    out.dayValues = {units(c("cash_amount")), units(c("bank_amount")), units(c("advance_amount")), appliedOf(r, false),
                     units(c("paid_amount")),
                     u"("_s + odd(c("cash_amount")) + u" + "_s + odd(c("bank_amount")) + u" + "_s
                         + odd(c("advance_amount")) + u" + "_s + odd(c("paid_amount")) + u" + "_s + appliedOf(r, true)
                         + u")"_s};
    out.dayWhere = c("is_deleted") + u" = 0 AND "_s + c("payment_date") + u" IS NOT NULL"_s;
    // A missing class is kept as a blob, which no class chosen on a page equals.
    out.classKeys = {c("school_id"), c("student_id"), u"IFNULL(%1, x'00')"_s.arg(c("student_grade")),
                     u"IFNULL(%1, x'00')"_s.arg(c("student_section"))};
    out.classValues = {when(counted, u"1"_s), when(counted, units(c("paid_amount"))),
                       when(counted, units(c("total_amount"))), when(wallet, units(c("advance_amount"))),
                       u"("_s + when(counted, odd(c("paid_amount")) + u" + "_s + odd(c("total_amount"))) + u" + "_s
                           + when(wallet, odd(c("advance_amount"))) + u")"_s};
    out.classWhere = c("is_deleted") + u" = 0 AND ("_s + counted + u" OR "_s + wallet + u") AND "_s
        + c("student_id") + u" IS NOT NULL"_s;
    return out;
}

QStringList times(const QStringList &values, const QString &sign)
{
    QStringList out;
    for (const QString &v : values)
        out << sign + u" * "_s + v;
    return out;
}

QStringList summed(const QStringList &values)
{
    QStringList out;
    for (const QString &v : values)
        out << u"SUM("_s + v + u")"_s;
    return out;
}

const QString kDayColumns = u"school_id, day, cash, bank, wallet, applied, paid, odd"_s;
const QString kClassColumns = u"school_id, student_id, grade, section, payments, paid, total, wallet, odd"_s;

const QString kDaysTable = u"CREATE TABLE office_payment_days (school_id NOT NULL, day NOT NULL, "
                           "cash INTEGER NOT NULL, bank INTEGER NOT NULL, wallet INTEGER NOT NULL, "
                           "applied INTEGER NOT NULL, paid INTEGER NOT NULL, odd INTEGER NOT NULL, "
                           "PRIMARY KEY (school_id, day)) WITHOUT ROWID"_s;
const QString kClassesTable = u"CREATE TABLE office_payment_classes (school_id NOT NULL, student_id TEXT NOT NULL, "
                              "grade NOT NULL, section NOT NULL, payments INTEGER NOT NULL, paid INTEGER NOT NULL, "
                              "total INTEGER NOT NULL, wallet INTEGER NOT NULL, odd INTEGER NOT NULL, "
                              "PRIMARY KEY (school_id, student_id, grade, section)) WITHOUT ROWID"_s;

QString addTo(const QString &r, const QString &sign)
{
    const Shares s = sharesOf(r);
    return u"INSERT INTO office_payment_days ("_s + kDayColumns + u") SELECT "_s
        + (s.dayKeys + times(s.dayValues, sign)).join(u", "_s) + u" WHERE "_s + s.dayWhere
        + u" ON CONFLICT (school_id, day) DO UPDATE SET cash = cash + excluded.cash, bank = bank + excluded.bank, "
          "wallet = wallet + excluded.wallet, applied = applied + excluded.applied, paid = paid + excluded.paid, "
          "odd = odd + excluded.odd; INSERT INTO office_payment_classes ("_s
        + kClassColumns + u") SELECT "_s + (s.classKeys + times(s.classValues, sign)).join(u", "_s) + u" WHERE "_s
        + s.classWhere
        + u" ON CONFLICT (school_id, student_id, grade, section) DO UPDATE SET payments = payments + "
          "excluded.payments, paid = paid + excluded.paid, total = total + excluded.total, "
          "wallet = wallet + excluded.wallet, odd = odd + excluded.odd;"_s;
}

// A share written: what its payments (those of `affected`) put on bills now,
// less what they did before the write, on their days.
QString shareMoved(const QString &affected, const QString &without, const QString &with)
{
    const Shares s = sharesOf(u"p."_s);
    return u"INSERT INTO office_payment_days ("_s + kDayColumns + u") SELECT "_s + s.dayKeys.join(u", "_s)
        + u", 0, 0, 0, "_s + appliedOf(u"p."_s, false) + u" - "_s + appliedOf(u"p."_s, false, without, with) + u", 0, "_s
        + appliedOf(u"p."_s, true) + u" - "_s + appliedOf(u"p."_s, true, without, with)
        + u" FROM fee_transactions p WHERE p.id IN ("_s + affected + u") AND "_s + s.dayWhere
        + u" ON CONFLICT (school_id, day) DO UPDATE SET applied = applied + excluded.applied, odd = odd + excluded.odd;"_s;
}

using RunningFigures::Object;

// The columns of a payment that its figures read.
const QStringList kPaymentColumns{u"id"_s, u"school_id"_s, u"student_id"_s, u"student_grade"_s, u"student_section"_s,
                                  u"total_amount"_s, u"discount_amount"_s, u"advance_amount"_s, u"paid_amount"_s,
                                  u"cash_amount"_s, u"bank_amount"_s, u"payment_date"_s, u"is_deleted"_s};

// The figures' rules are written once, in the triggers of two views that
// store nothing; the tables' triggers hand them their rows. Each text is
// parsed at every opening, and the rules four times over cost the worker
// milliseconds of every start. A view converts no value handed to it, so
// the rules see each value as the row holds it.
QString nulls(const QStringList &columns)
{
    QStringList out;
    for (const QString &c : columns)
        out << u"NULL AS "_s + c;
    return out.join(u", "_s);
}

QString moved(const QString &r, const QString &sign)
{
    QStringList values{sign};
    for (const QString &c : kPaymentColumns)
        values << r + c;
    return u"INSERT INTO office_payment_moves VALUES ("_s + values.join(u", "_s) + u");"_s;
}

// A share written, as office_payment_share_moves takes it: the payments it
// was and is on, the rowid left out of the table as it stands, and the row
// (a prefix, or none) whose share is added back.
const QStringList kShareMoveColumns{u"first"_s, u"second"_s, u"without"_s, u"transaction_id"_s,
                                    u"school_id"_s, u"paid_amount"_s, u"is_deleted"_s};

QString shareWritten(const QString &first, const QString &second, const QString &without, const QString &with)
{
    QStringList values{first, second, without};
    for (const QString &c : kShareMoveColumns.mid(3))
        values << (with.isEmpty() ? u"NULL"_s : with + c);
    return u"INSERT INTO office_payment_share_moves VALUES ("_s + values.join(u", "_s) + u"); END"_s;
}

const QList<Object> &objects()
{
    static const QList<Object> list{
        {u"office_payment_days"_s, kDaysTable},
        {u"office_payment_classes"_s, kClassesTable},
        // A payment counted (sign 1) or taken back (-1).
        {u"office_payment_moves"_s,
         u"CREATE VIEW office_payment_moves AS SELECT "_s + nulls(QStringList{u"sign"_s} + kPaymentColumns)},
        {u"office_payment_moved"_s,
         u"CREATE TRIGGER office_payment_moved INSTEAD OF INSERT ON office_payment_moves BEGIN "_s
             + addTo(u"NEW."_s, u"NEW.sign"_s) + u" END"_s},
        // A share written: the payments `first` and `second` (either may be
        // null); before the write, without the share of rowid `without` and
        // with the share the other columns hold.
        {u"office_payment_share_moves"_s,
         u"CREATE VIEW office_payment_share_moves AS SELECT "_s + nulls(kShareMoveColumns)},
        {u"office_payment_share_moved"_s,
         u"CREATE TRIGGER office_payment_share_moved INSTEAD OF INSERT ON office_payment_share_moves BEGIN "_s
             + shareMoved(u"NEW.first, NEW.second"_s, u"NEW.without"_s, u"NEW."_s) + u" END"_s},
        {u"office_payment_figures_insert"_s,
         u"CREATE TRIGGER office_payment_figures_insert AFTER INSERT ON fee_transactions BEGIN "_s
             + moved(u"NEW."_s, u"1"_s) + u" END"_s},
        {u"office_payment_figures_delete"_s,
         u"CREATE TRIGGER office_payment_figures_delete AFTER DELETE ON fee_transactions BEGIN "_s
             + moved(u"OLD."_s, u"-1"_s) + u" END"_s},
        {u"office_payment_figures_update"_s,
         u"CREATE TRIGGER office_payment_figures_update AFTER UPDATE OF "_s + kPaymentColumns.join(u", "_s)
             + u" ON fee_transactions BEGIN "_s + moved(u"OLD."_s, u"-1"_s) + u" "_s + moved(u"NEW."_s, u"1"_s)
             + u" END"_s},
        {u"office_payment_shares_insert"_s,
         u"CREATE TRIGGER office_payment_shares_insert AFTER INSERT ON fee_payment_allocations BEGIN "_s
             + shareWritten(u"NEW.transaction_id"_s, u"NULL"_s, u"NEW.rowid"_s, QString())},
        {u"office_payment_shares_delete"_s,
         u"CREATE TRIGGER office_payment_shares_delete AFTER DELETE ON fee_payment_allocations BEGIN "_s
             + shareWritten(u"OLD.transaction_id"_s, u"NULL"_s, u"NULL"_s, u"OLD."_s)},
        {u"office_payment_figures_replace"_s,
         RunningFigures::replaceRefusedSql(u"office_payment_figures_replace"_s, u"fee_transactions"_s)},
        {u"office_payment_shares_replace"_s, RunningFigures::replaceRefusedSql(u"office_payment_shares_replace"_s, u"fee_payment_allocations"_s)},
        {u"office_payment_figures_id"_s, RunningFigures::idKeptSql(u"office_payment_figures_id"_s, u"fee_transactions"_s)},
        {u"office_payment_shares_id"_s,
         RunningFigures::idKeptSql(u"office_payment_shares_id"_s, u"fee_payment_allocations"_s)},
        {u"office_payment_shares_update"_s,
         u"CREATE TRIGGER office_payment_shares_update AFTER UPDATE OF transaction_id, school_id, paid_amount, "
         "is_deleted ON fee_payment_allocations BEGIN "_s
             + shareWritten(u"OLD.transaction_id"_s, u"NEW.transaction_id"_s, u"NEW.rowid"_s, u"OLD."_s)},
    };
    return list;
}

} // namespace

void ensure(SqlConnection &db)
{
    RunningFigures::ensure(db, objects(), {u"fee_transactions"_s, u"fee_payment_allocations"_s}, rebuild,
                           u"Payment figures"_s);
}

QString appliedSql(const QString &alias)
{
    return u"IFNULL((SELECT SUM(CASE WHEN a.is_deleted = 0 THEN IFNULL(a.paid_amount, 0) ELSE 0 END) "
           "FROM fee_payment_allocations a WHERE a.transaction_id = %1.id AND a.school_id = %1.school_id), "
           "IFNULL(%1.total_amount, 0) - IFNULL(%1.discount_amount, 0))"_s.arg(alias);
}

void rebuild(SqlConnection &db)
{
    const Shares s = sharesOf(u"t."_s);
    db.execScript(u"DELETE FROM office_payment_days; DELETE FROM office_payment_classes; "
                  "INSERT INTO office_payment_days ("_s + kDayColumns + u") SELECT "_s
                  + (s.dayKeys + summed(s.dayValues)).join(u", "_s) + u" FROM fee_transactions t WHERE "_s + s.dayWhere
                  + u" GROUP BY 1, 2; INSERT INTO office_payment_classes ("_s + kClassColumns + u") SELECT "_s
                  + (s.classKeys + summed(s.classValues)).join(u", "_s) + u" FROM fee_transactions t WHERE "_s
                  + s.classWhere + u" GROUP BY 1, 2, 3, 4"_s);
}

namespace {
using RunningFigures::exact;
using RunningFigures::fromUnits;

// The class figures (aliased f, the student s) of the class and section
// chosen, read from `alias`'s columns: f (recorded) or s (present); `tail`
// follows the conditions. Not stepped yet.
SqlStatement classQuery(SqlConnection &db, const QString &select, const QString &alias, const QString &schoolId,
                        const std::optional<QString> &grade, const std::optional<QString> &section,
                        const QString &tail = {})
{
    QVariantList params{schoolId};
    QString sql = select + u" WHERE f.school_id = ?"_s;
    for (const auto &[column, value] : {std::pair{u"grade"_s, grade}, std::pair{u"section"_s, section}}) {
        if (value) {
            sql += u" AND %1.%2 = ?"_s.arg(alias, column);
            params << *value;
        }
    }
    SqlStatement st = db.prepare(sql + tail);
    st.bindAll(params);
    return st;
}

// Their one row.
SqlStatement classFigures(SqlConnection &db, const QString &select, const QString &alias, const QString &schoolId,
                          const std::optional<QString> &grade, const std::optional<QString> &section)
{
    SqlStatement st = classQuery(db, select, alias, schoolId, grade, section);
    st.step();
    return st;
}

// Made at opening unless the file's layout refused them.
bool present(SqlConnection &db)
{
    return RunningFigures::present(db, objects());
}
} // namespace

std::optional<Money> takenBefore(SqlConnection &db, const QString &schoolId, const QString &before)
{
    if (!present(db))
        return std::nullopt;
    SqlStatement st = db.prepare(u"SELECT SUM(cash), SUM(bank), SUM(wallet), SUM(odd) FROM office_payment_days "
                                 "WHERE school_id = ? AND day < ?"_s);
    st.bindAll({schoolId, before});
    if (!st.step() || !exact(st, 3))
        return std::nullopt;
    return Money{fromUnits(st, 0), fromUnits(st, 1), fromUnits(st, 2), Decimal()};
}

namespace {
// The payments of Nepal's days ?2 to ?3 that the days' figures leave to
// the rows, each of `values` (columns of fee_transactions t, qualified)
// summed. A stamp's text begins at most a day from its day in Nepal: the
// days whose text lies wholly inside hold only the period's payments, less
// the texts there that are no stamp; the two days of text at each end count
// by their day in Nepal. The texts of no stamp are found through the index
// of the few of no plain form alone (a value it does not hold, read there,
// would have SQLite walk every payment of the period by the index that
// carries it), each then read by its rowid.
QString edgesSql(const QStringList &values)
{
    static const QString day = NepalDay::sql(u"payment_date"_s);
    QStringList named, summed, negated;
    for (qsizetype i = 0; i < values.size(); ++i) {
        named << values.at(i) + u" AS v"_s + QString::number(i);
        summed << u"decimal_sum(v"_s + QString::number(i) + u")"_s;
        negated << u"-"_s + values.at(i);
    }
    const QString live = u"SELECT "_s + named.join(u", "_s)
        + u" FROM fee_transactions t WHERE school_id = ?1 AND is_deleted = 0 AND "_s;
    return u"SELECT "_s + summed.join(u", "_s) + u" FROM ("_s + live
        + u"payment_date >= date(?2, '-1 day') AND payment_date < date(?2, '+1 day') AND "_s + day
        + u" BETWEEN ?2 AND ?3 UNION ALL "_s + live + u"payment_date >= ?3 AND payment_date < date(?3, '+2 days') AND "_s
        + day + u" BETWEEN ?2 AND ?3 UNION ALL SELECT "_s + negated.join(u", "_s)
        + u" FROM fee_transactions o JOIN fee_transactions t ON t.rowid = o.rowid WHERE o.school_id = ?1 "
          "AND o.is_deleted = 0 AND o.payment_date >= date(?2, '+1 day') AND o.payment_date < ?3 AND NOT "_s
        + PlainStamps::sql(u"o.payment_date"_s) + u" AND "_s + NepalDay::sql(u"o.payment_date"_s) + u" IS NULL)"_s;
}

// The days' figures strictly inside Nepal's days `first` to `last` (read
// from `figures`, the odd count last) and the rows at their ends (`edges`),
// or none when the figures do not serve.
std::optional<std::pair<SqlStatement, SqlStatement>> dayParts(SqlConnection &db, const QString &schoolId, QDate first,
                                                              QDate last, const QString &figures, const QString &edges)
{
    if (first.daysTo(last) < 2 || !present(db))
        return std::nullopt;
    const QVariantList bounds{schoolId, first.toString(u"yyyy-MM-dd"_s), last.toString(u"yyyy-MM-dd"_s)};
    SqlStatement days = db.prepare(u"SELECT "_s + figures
                                   + u" FROM office_payment_days WHERE school_id = ?1 AND day >= date(?2, '+1 day') AND day < ?3"_s);
    days.bindAll(bounds);
    if (!days.step() || !exact(days, days.columnCount() - 1))
        return std::nullopt;
    SqlStatement rows = db.prepare(edges);
    rows.bindAll(bounds);
    rows.step();
    return std::pair{std::move(days), std::move(rows)};
}

Decimal rowSum(const SqlStatement &rows, int column)
{
    return Decimal::fromVariant(rows.value(column)).value_or(Decimal());
}
} // namespace

std::optional<Money> takenOn(SqlConnection &db, const QString &schoolId, QDate first, QDate last)
{
    static const QString edges = edgesSql({u"t.cash_amount"_s, u"t.bank_amount"_s, u"t.advance_amount"_s, appliedSql(u"t"_s)});
    const auto parts = dayParts(db, schoolId, first, last, u"SUM(cash), SUM(bank), SUM(wallet), SUM(applied), SUM(odd)"_s, edges);
    if (!parts)
        return std::nullopt;
    const auto &[days, rows] = *parts;
    return Money{fromUnits(days, 0) + rowSum(rows, 0), fromUnits(days, 1) + rowSum(rows, 1),
                 fromUnits(days, 2) + rowSum(rows, 2), fromUnits(days, 3) + rowSum(rows, 3)};
}

std::optional<Decimal> paidOn(SqlConnection &db, const QString &schoolId, QDate first, QDate last)
{
    // Only the amounts paid: the rows at the ends come from the stamps' index alone.
    static const QString edges = edgesSql({u"t.paid_amount"_s});
    const auto parts = dayParts(db, schoolId, first, last, u"SUM(paid), SUM(odd)"_s, edges);
    if (!parts)
        return std::nullopt;
    return fromUnits(parts->first, 0) + rowSum(parts->second, 0);
}

std::optional<Receipts> receipts(SqlConnection &db, const QString &schoolId, const std::optional<QString> &grade,
                                 const std::optional<QString> &section)
{
    if (!present(db))
        return std::nullopt;
    const SqlStatement st = classFigures(db, u"SELECT SUM(f.payments), SUM(f.paid), SUM(f.total), SUM(f.odd) "
                                             "FROM office_payment_classes f JOIN students s ON s.id = f.student_id"_s,
                                         u"f"_s, schoolId, grade, section);
    if (!exact(st, 3))
        return std::nullopt;
    return Receipts{st.isNull(0) ? 0 : st.int64(0), fromUnits(st, 1), fromUnits(st, 2)};
}

std::optional<Decimal> walletPaid(SqlConnection &db, const QString &schoolId, const std::optional<QString> &grade,
                                  const std::optional<QString> &section)
{
    if (!present(db))
        return std::nullopt;
    const SqlStatement st = classFigures(db, u"SELECT SUM(f.wallet), SUM(f.odd) FROM office_payment_classes f"_s, u"f"_s,
                                         schoolId, grade, section);
    if (!exact(st, 1))
        return std::nullopt;
    return fromUnits(st, 0);
}

std::optional<QHash<QString, Decimal>> walletPaidByStudent(SqlConnection &db, const QString &schoolId,
                                                           const std::optional<QString> &grade,
                                                           const std::optional<QString> &section)
{
    if (!present(db))
        return std::nullopt;
    SqlStatement st = classQuery(db, u"SELECT f.student_id, SUM(f.wallet), SUM(f.odd) FROM office_payment_classes f"_s,
                                 u"f"_s, schoolId, grade, section, u" GROUP BY f.student_id"_s);
    QHash<QString, Decimal> paid;
    while (st.step()) {
        if (!exact(st, 2))
            return std::nullopt;
        if (st.int64(1) != 0)
            paid.insert(st.text(0), fromUnits(st, 1));
    }
    return paid;
}

std::optional<qint64> paymentsOfPresentClass(SqlConnection &db, const QString &schoolId,
                                             const std::optional<QString> &grade, const std::optional<QString> &section)
{
    if (!present(db))
        return std::nullopt;
    const SqlStatement st = classFigures(db, u"SELECT SUM(f.payments) FROM office_payment_classes f "
                                             "JOIN students s ON s.id = f.student_id"_s,
                                         u"s"_s, schoolId, grade, section);
    return st.isNull(0) ? 0 : st.int64(0);
}

} // namespace PaymentFigures
