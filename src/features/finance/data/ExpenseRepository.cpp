/*
 * Stores the school's expenses and reads them back for the log, the voucher list and the payroll.
 * Two rules shape the totals: void rows add nothing, and Accrual and Adjustment rows are book
 * entries, not money that left. Both rules exist once for C++ values and once as SQL text, and the
 * two forms must agree. Voucher reads share searchCondition and log reads share kLogWhere with
 * logParams, so a list and its total select the same rows. For the payroll, SQL picks rows roughly
 * and StaffMonthPlacer then gives each its month.
 */
#include "features/finance/data/ExpenseRepository.h"

#include "core/database/RecordConventions.h"
#include "core/database/RowsById.h"
#include "features/finance/data/ReceiptListReads.h"
#include "features/finance/utils/PayrollMath.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/utils/DecimalSql.h"
#include "core/utils/InputRules.h"
#include "core/utils/NepaliDateTime.h"

#include <algorithm>
#include <limits>

#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {
// Never change it: machines seeded before and after would make two rows again.
const QUuid &defaultCategoryNamespace()
{
    static const QUuid space(u"6b0f4a52-93c1-4d8e-9a57-2f1d3c8e7b40"_s);
    return space;
}

// Twelve values are bound, in this order, by both addExpense and addPayrollExpense; the last two
// are the payroll period. The status is not named, so a new row gets the column's default.
const QString kInsertSql
    = u"INSERT INTO expenses (id, school_id, category_id, amount, payment_method, expense_date, paid_to, "
      "reference_no, remarks, updated_at, is_synced, is_deleted, period_from, period_to) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)"_s;

// What the clerk typed; the program's markers before the remarks are not theirs.
void checkTyped(const QString &paidTo, const QString &referenceNo, const QString &remarks)
{
    // Matches one marker at the very start, with the blank after it: "[STAFF_ID: 12] May" is
    // checked as "May". A marker further on counts as typed text.
    static const QRegularExpression marker(u"^\\[(FIXED_ASSET|STAFF_ID: [^\\]]*)\\] "_s);
    InputRules::checkText(u"Recipient Name"_s, paidTo);
    InputRules::checkText(u"Reference No"_s, referenceNo);
    QString typed = remarks;
    // The marker is cut from the copy only; the caller stores the remarks with it.
    InputRules::checkRemarks(u"Remarks"_s, typed.remove(marker));
}

// The LEFT JOIN keeps an expense whose category row is missing, with a NULL category name. The
// text ends in WHERE, so a condition must follow.
const QString kJoin = u" FROM expenses e LEFT JOIN expense_categories c ON e.category_id = c.id WHERE "_s;
const QString kVoucherSelect = u"SELECT e.*, c.name AS category_name"_s;
// Vouchers of one date in the order they were stored, so windows of the list
// neither repeat nor skip one.
const QString kVoucherOrder = u" ORDER BY e.expense_date DESC, e.rowid ASC"_s;

// The shared condition of the search and the summary, with its values.
QString searchCondition(const std::optional<QDateTime> &from, const QString &search,
                        const std::optional<QDateTime> &to, QVariantList &params)
{
    // Values are appended in the order of their question marks, so a caller adds its own after
    // this call, as window does with limit and offset.
    QString where = u"e.school_id = ? AND e.is_deleted = 0"_s;
    params << RecordConventions::kSchoolKey;
    if (!search.isEmpty()) {
        where += u" AND (c.name LIKE ? OR e.paid_to LIKE ? OR e.reference_no LIKE ?)"_s;
        const QString pattern = u'%' + search + u'%';
        params << pattern << pattern << pattern;
    }
    // The dates work only as a pair; with either one absent, rows of every day pass.
    if (from && to) {
        where += u" AND date(e.expense_date) BETWEEN date(?) AND date(?)"_s;
        params << from->toString(u"yyyy-MM-dd"_s) << to->toString(u"yyyy-MM-dd"_s);
    }
    return where;
}


// One constant text for every filter: an unset part binds NULL (or an empty
// search) and drops out. Stamps are compared as text to the millisecond, as
// the log reads them.
const QString kLogWhere
    = u"e.is_deleted = 0 AND e.school_id = ?1 "
      "AND (ifnull(?2, '') = '' OR instr(lower(ifnull(e.paid_to, '')), lower(?2)) > 0) "
      "AND (?3 IS NULL OR c.name = ?3) AND (?4 IS NULL OR e.status = ?4) "
      "AND (?5 IS NULL OR substr(e.updated_at, 1, 23) >= ?5) AND (?6 IS NULL OR substr(e.updated_at, 1, 23) <= ?6)"_s;

// The order is that of ?1 to ?6 in kLogWhere. Paging values are appended behind them as ?7 and up.
QVariantList logParams(const ExpenseRepository::LogFilter &filter)
{
    // The end is moved on by a day so the last day is covered whole: a range ending on the 10th
    // binds the midnight that opens the 11th.
    const auto stamp = [](const std::optional<QDate> &day, int addDays) {
        return day ? QVariant(day->addDays(addDays).toString(u"yyyy-MM-dd'T'00:00:00.000"_s)) : QVariant();
    };
    const auto unlessAll = [](const QString &value) { return value == u"All" ? QVariant() : QVariant(value); };
    return {RecordConventions::kSchoolKey, filter.search, unlessAll(filter.category), unlessAll(filter.status),
            stamp(filter.from, 0), stamp(filter.to, 1)};
}

// A NULL status reads as empty text and so is not void, which is also what notVoidSql answers.
bool isVoidStatus(const QVariant &status)
{
    return status.toString().compare(u"Void"_s, Qt::CaseInsensitive) == 0;
}

// Payroll ranges come as BS dates while expense dates are stored as Gregorian ones, so a range is
// converted before the two are compared.
QString gregorianDay(const QString &bs)
{
    return NepaliDateTime::parse(bs).toDateTime().date().toString(u"yyyy-MM-dd"_s);
}
} // namespace

// Takes the last eight characters: an id ending in "3c8e7b40" gives "EXP-3C8E7B40". A shorter id
// is used whole.
QString ExpenseRepository::voucherNumber(const QString &id)
{
    return u"EXP-"_s + id.right(8).toUpper();
}

bool ExpenseRepository::isVoid(const QVariantMap &row)
{
    return isVoidStatus(row.value(u"status"_s));
}

bool ExpenseRepository::isVoid(const SqlRow &row)
{
    return isVoidStatus(row.value(u"status"_s));
}

// Without IFNULL a row with no status would compare as unknown and drop out of the totals. The
// column name is pasted into the SQL, so it must come from the program and not from input.
QString ExpenseRepository::notVoidSql(const QString &statusColumn)
{
    return u"LOWER(IFNULL("_s + statusColumn + u", '')) != 'void'"_s;
}

// Accrual and Adjustment only record what is owed or withheld. The comparison is exact, letter
// case included, like the one in leftTheSchoolSql.
bool ExpenseRepository::leftTheSchool(const QVariant &paymentMethod)
{
    if (paymentMethod.isNull())
        return false;
    const QString method = paymentMethod.toString();
    return method != u"Accrual" && method != u"Adjustment";
}

QString ExpenseRepository::leftTheSchoolSql(const QString &methodColumn)
{
    // A NULL method makes NOT IN unknown, so the row is left out, as above.
    return methodColumn + u" NOT IN ('Accrual', 'Adjustment')"_s;
}

// Binds four values: from, to, from, to. The bare text comparison can use an index on the column;
// date() then decides. The margin is there because SQLite's date() turns a stamp with an offset
// into UTC: 02:00 on the 10th at +05:45 is 20:15 on the 9th. For a range of the 10th alone, the
// first part lets through texts from the 9th to the 11th.
QString ExpenseRepository::datedBetweenSql(const QString &column)
{
    return u"(%1 >= date(?, '-1 day') AND %1 < date(?, '+2 days') AND date(%1) BETWEEN date(?) AND date(?))"_s.arg(column);
}

// Looking for the marker without its outer blanks also finds it where no blank follows; the last
// trim removes the blank it leaves behind.
QString ExpenseRepository::shownRemarks(const QVariant &remarks)
{
    QString text = remarks.toString();
    text.remove(kFixedAssetMarker.trimmed());
    return text.trimmed();
}

// The id depends only on the fixed namespace, the school key and the name, so machines that seed
// the same default on their own arrive at the same row.
QString ExpenseRepository::defaultCategoryId(const QString &name)
{
    return RecordConventions::nameBasedId(defaultCategoryNamespace(), RecordConventions::kSchoolKey, name);
}

// The names are keys as well as labels. Each one yields its row's id, and the payroll queries look
// for "Salaries" and "Staff Advance" literally, so a changed name gives a new id and cuts those
// queries off.
const QList<std::pair<QString, QString>> &ExpenseRepository::defaultCategories()
{
    static const QList<std::pair<QString, QString>> list{
        {u"Salaries"_s, u"Staff and Teacher monthly payments"_s},
        {u"Staff Advance"_s, u"Pre-payments or loans given to employees"_s},
        {u"Vehicles"_s, u"Fuel, maintenance, and registration for school vehicles"_s},
        {u"Utilities"_s, u"Electricity, Water, Internet"_s},
        {u"Stationery"_s, u"Chalk, Pens, Paper, Registers"_s},
        {u"Maintenance"_s, u"Repairs, Cleaning, Painting"_s},
    };
    return list;
}

ExpenseRepository::ExpenseRepository(SqlConnection &connection) : m_db(connection) {}

// Can be run again: a default whose id or name is already stored is skipped. Rows marked deleted
// count as stored, so a default that the school removed does not come back.
void ExpenseRepository::seedDefaultCategories()
{
    // The defaults are the machine's rows: the school's stored ones win over
    // them, and a default pulled from another office before this one seeds is
    // kept as it is.
    static const QString sql = u"INSERT INTO expense_categories (id, school_id, name, description, updated_at, "
                               "is_synced, is_deleted) SELECT ?1, ?2, ?3, ?4, ?5, ?6, 0 WHERE NOT EXISTS (SELECT 1 "
                               "FROM expense_categories WHERE id = ?1 OR (school_id = ?2 AND name = ?3))"_s;
    for (const auto &[name, description] : defaultCategories())
        m_db.exec(sql, {defaultCategoryId(name), RecordConventions::kSchoolKey, name, description,
                        RecordConventions::nowTimestamp(), RecordConventions::kSeededNotSynced});
}

void ExpenseRepository::addExpense(const QString &categoryId, const QString &paidTo, const QString &paymentMethod,
                                   const QString &referenceNo, const QString &remarks, double amount,
                                   const std::optional<QString> &id, const std::optional<QDateTime> &customDate)
{
    checkTyped(paidTo, referenceNo, remarks);
    InputRules::checkPayment(u"Amount"_s, amount);
    const QString now = RecordConventions::nowTimestamp();
    // The custom date is passed on as an instant and written by the same function as the other
    // stamps, so the two kinds of expense date share one format.
    const QString expenseDate = customDate
        ? RecordConventions::timestamp(Clock::TimePoint(std::chrono::milliseconds(customDate->toMSecsSinceEpoch())))
        : now;
    // The period stays NULL, which never meets the period test of getStaffMonthMoney, so that
    // query can pick such a row by its expense date only.
    m_db.exec(kInsertSql, {id.value_or(RecordConventions::newUuid()), RecordConventions::kSchoolKey, categoryId,
                           amount, paymentMethod, expenseDate, paidTo, referenceNo, remarks, now, QVariant(),
                           QVariant()});
}

void ExpenseRepository::addPayrollExpense(const QString &categoryId, const QString &paidTo,
                                          const QString &paymentMethod, const QString &referenceNo,
                                          const QString &remarks, double amount, const QString &periodFromBs,
                                          const QString &periodToBs)
{
    // An amount not above 0 is refused here, so the caller has to leave out rows of nothing
    // instead of passing them.
    InputRules::checkPayment(u"Amount"_s, amount);
    const QString now = RecordConventions::nowTimestamp();
    // The stamp says when the row was booked and the period which month it is for: a salary paid a
    // month late has a late expense date but still carries the period it was earned in.
    m_db.exec(kInsertSql, {RecordConventions::newUuid(), RecordConventions::kSchoolKey, categoryId, amount,
                           paymentMethod, now, paidTo, referenceNo, remarks, now, periodFromBs, periodToBs});
}

// "All" reaches the query as NULL, which switches the status test off, so void rows are listed as
// well.
ExpenseRepository::LogFilter ExpenseRepository::LogFilter::everything()
{
    LogFilter all;
    all.status = u"All"_s;
    return all;
}

// The count covers all selected rows, while the total leaves out void and book rows: 100 in cash,
// a void 40 and an accrual of 60 give a count of 3 and a total of 100.
ExpenseRepository::LogSummary ExpenseRepository::getLogSummary(const LogFilter &filter)
{
    // Each counted amount is added exactly, inside SQLite.
    SqlStatement statement = m_db.prepare(u"SELECT COUNT(*), "_s
                                          + DecimalSql::sum(u"CASE WHEN "_s + notVoidSql(u"e.status"_s) + u" AND "_s
                                                            + leftTheSchoolSql(u"e.payment_method"_s)
                                                            + u" THEN e.amount END"_s)
                                          + kJoin + kLogWhere);
    statement.bindAll(logParams(filter));
    LogSummary summary;
    if (statement.step()) {
        summary.count = statement.int64(0);
        summary.total = statement.decimal(1).value_or(Decimal());
    }
    return summary;
}

QList<SqlRow> ExpenseRepository::getLogRows(const LogFilter &filter, int offset, int limit)
{
    QVariantList params = logParams(filter);
    // The order matters: these become ?7 and ?8. A negative offset is read as the first page.
    params << limit << std::max(offset, 0);
    // rowid settles rows written in the same millisecond, so pages never overlap.
    return m_db.queryRows(u"SELECT e.*, c.name AS category_name"_s + kJoin + kLogWhere
                              + u" ORDER BY e.updated_at DESC, e.rowid DESC LIMIT ?7 OFFSET ?8"_s,
                          params);
}

// Pages by position instead of by offset, so rows written meanwhile at the top do not shift the
// next page. `after` is both input and output: empty for the first page, then the stamp and rowid
// of the last row returned. The caller passes it back untouched, with the same filter.
QList<SqlRow> ExpenseRepository::getLogRowsAfter(const LogFilter &filter, int limit, QVariantList &after)
{
    // Rows never written a time come last in the log's order; they are read
    // on their own, so the written ones are a range of the stamps' index.
    static const QString select = u"SELECT e.*, c.name AS category_name, e.rowid AS log_rowid"_s + kJoin + kLogWhere;
    static const QString order = u" ORDER BY e.updated_at DESC, e.rowid DESC LIMIT ?7"_s;
    // The first comparison bounds the index range and the bracket settles equal stamps: after
    // rowid 7 of a stamp come the rows of that stamp with rowid below 7, then older stamps.
    static const QString written = select + u" AND e.updated_at <= ?8 AND (e.updated_at < ?8 OR e.rowid < ?9)"_s + order;
    static const QString unwritten = select + u" AND e.updated_at IS NULL AND e.rowid < ?9"_s + order;
    QVariantList params = logParams(filter);
    params << limit;
    QList<SqlRow> rows;
    if (after.isEmpty()) {
        // One query is enough for the first page, because SQLite puts NULL stamps last in
        // descending order.
        rows = m_db.queryRows(select + order, params);
    } else if (!after.at(0).isNull()) {
        rows = m_db.queryRows(written, params + after);
        // The written rows ran out within this page, so the rest is filled from the unstamped
        // ones: with a limit of 50 and 30 rows found, 20 more are asked for.
        if (rows.size() < limit) {
            // Index 6 is ?7, the limit.
            params[6] = limit - rows.size();
            // The unstamped query does not use ?8, but a value must hold its place so that the
            // rowid lands on ?9. The largest rowid starts that part from its top.
            rows += m_db.queryRows(unwritten, params + QVariantList{QVariant(), std::numeric_limits<qint64>::max()});
        }
    } else {
        // A null stamp in `after` means the last page already ended among the unstamped rows, so
        // only their rowid matters.
        rows = m_db.queryRows(unwritten, params + after);
    }
    // An empty page leaves `after` as it was, so the position is not lost at the end of the log.
    if (!rows.isEmpty())
        after = {rows.last().value(u"updated_at"_s), rows.last().value(u"log_rowid"_s)};
    return rows;
}

// Categories of the same name are merged and the most recently used name comes first. The
// category's own deleted mark is not asked, so a removed category stays on offer while live
// expenses still use it.
QStringList ExpenseRepository::getLogCategoryNames()
{
    QStringList names;
    for (const QVariantMap &row :
         // Each category's latest use found through its own index rather than
         // by grouping every expense the school ever wrote.
         m_db.query(u"SELECT c.name, MAX((SELECT MAX(e.updated_at) FROM expenses e WHERE e.category_id = c.id "
                    "AND e.is_deleted = 0 AND e.school_id = ?)) AS last_used FROM expense_categories c "
                    "WHERE c.name IS NOT NULL GROUP BY c.name HAVING last_used IS NOT NULL "
                    "ORDER BY last_used DESC, c.name"_s,
                    {RecordConventions::kSchoolKey}))
        names << row.value(u"name"_s).toString();
    return names;
}

QList<QVariantMap> ExpenseRepository::searchExpenses(const std::optional<QDateTime> &from, const QString &search,
                                                     const std::optional<QDateTime> &to)
{
    // SQLite takes a limit of -1 as no limit.
    return ExpenseVoucherReads::window(m_db, from, search, to, -1, 0);
}

QList<QVariantMap> ExpenseVoucherReads::window(SqlConnection &db, const std::optional<QDateTime> &from,
                                               const QString &search, const std::optional<QDateTime> &to, int limit,
                                               int offset)
{
    QVariantList params;
    const QString where = searchCondition(from, search, to, params);
    params << limit << offset;
    return db.query(kVoucherSelect + kJoin + where + kVoucherOrder + u" LIMIT ? OFFSET ?"_s, params);
}

int ExpenseVoucherReads::count(SqlConnection &db, const std::optional<QDateTime> &from, const QString &search,
                               const std::optional<QDateTime> &to)
{
    QVariantList params;
    // The condition is the one window uses, so this count is the length of the list that its pages
    // cut up.
    const QString where = searchCondition(from, search, to, params);
    return db.scalar(u"SELECT COUNT(*)"_s + kJoin + where, params).toInt();
}

QStringList ExpenseVoucherReads::ids(SqlConnection &db, const std::optional<QDateTime> &from, const QString &search,
                                     const std::optional<QDateTime> &to)
{
    QVariantList params;
    const QString where = searchCondition(from, search, to, params);
    // The order is that of window, so a position in this list is the same voucher's offset there.
    SqlStatement st = db.prepare(u"SELECT e.id"_s + kJoin + where + kVoucherOrder);
    st.bindAll(params);
    QStringList out;
    while (st.step())
        out << st.text(0);
    return out;
}

QList<QVariantMap> ExpenseVoucherReads::byIds(SqlConnection &db, const QStringList &ids)
{
    // The school and deleted tests are made again here, so a voucher deleted after its id was
    // listed is not returned.
    return RowsById::read(db, kVoucherSelect + kJoin + u"e.school_id = ? AND e.is_deleted = 0"_s,
                          {RecordConventions::kSchoolKey}, u"e.id"_s, ids);
}

QVariantMap ExpenseRepository::getExpenseSummary(const std::optional<QDateTime> &from, const QString &search,
                                                 const std::optional<QDateTime> &to)
{
    QVariantList params;
    const QString where = searchCondition(from, search, to, params);
    // Every matching row is counted; only money that left is added up, exactly.
    SqlStatement st = m_db.prepare(u"SELECT COUNT(e.id), "_s
                                   + DecimalSql::sum(u"CASE WHEN "_s + notVoidSql(u"e.status"_s) + u" AND "_s
                                                     + leftTheSchoolSql(u"e.payment_method"_s) + u" THEN e.amount END"_s)
                                   + kJoin + where);
    st.bindAll(params);
    const bool found = st.step();
    // A query of aggregates gives one row even when nothing matches; the count is then 0, and an
    // empty sum is turned into 0.
    return {{u"count"_s, found ? int(st.int64(0)) : 0},
            {u"total"_s, found ? st.decimal(1).value_or(Decimal()).toDouble() : 0.0}};
}

QList<QVariantMap> ExpenseRepository::getCategoryRows()
{
    // One row per name: of the live rows sharing a name, the one with the smallest id is kept, so
    // "a1" wins over "b2". The choice rests on the stored ids alone and does not change from call
    // to call. A category without a name equals nothing and is left out.
    return m_db.query(u"SELECT * FROM expense_categories c WHERE c.is_deleted = 0 AND c.school_id = ? "
                      "AND c.id = (SELECT MIN(d.id) FROM expense_categories d WHERE d.is_deleted = 0 "
                      "AND d.school_id = c.school_id AND d.name = c.name) ORDER BY c.name ASC"_s,
                      {RecordConventions::kSchoolKey});
}

QStringList ExpenseRepository::getExpenseCategories()
{
    QStringList names;
    for (const QVariantMap &row : m_db.query(u"SELECT DISTINCT name FROM expense_categories WHERE is_deleted = 0"_s))
        names << row.value(u"name"_s).toString();
    return names;
}

// The payee is matched by name, trimmed on both sides, because expenses hold no staff key. Both
// days of the range are included.
double ExpenseRepository::getTotalStaffExpense(const QString &categoryName, const QString &fromBs,
                                               const QString &staffName, const QString &toBs)
{
    const QString from = gregorianDay(fromBs);
    const QString to = gregorianDay(toBs);
    const QVariant total = m_db.scalar(
        u"SELECT SUM(amount) AS total"_s + kJoin
            + u"TRIM(e.paid_to) = ? AND c.name = ? AND e.school_id = ? "
              "AND date(e.expense_date) BETWEEN date(?) AND date(?) AND e.is_deleted = 0 AND "_s + notVoidSql(u"e.status"_s),
        {staffName.trimmed(), categoryName, RecordConventions::kSchoolKey, from, to});
    // SUM over no rows is NULL, which means nothing was spent.
    return total.isNull() ? 0.0 : total.toDouble();
}

// Void rows are returned too, so a caller that adds up amounts has to test each with isVoid.
QList<QVariantMap> ExpenseRepository::getStaffTransactions(const QString &staffName)
{
    return m_db.query(u"SELECT e.*, c.name AS category_name"_s + kJoin
                          + u"TRIM(e.paid_to) = ? AND e.school_id = ? AND e.is_deleted = 0 ORDER BY e.expense_date ASC"_s,
                      {staffName.trimmed(), RecordConventions::kSchoolKey});
}

// Payroll reads and writes.

void ExpenseRepository::StaffMonthMoney::add(bool salary, QAnyStringView paymentMethod, double amount)
{
    // An advance goes to one sum whatever its method; only salary rows are split. Accrual 30000,
    // Adjustment 1000 and Cash 29000 in one month give accrued 30000, withheld 1000 and paid
    // 29000.
    if (!salary)
        advances += amount;
    else if (paymentMethod == QAnyStringView(u"Accrual"))
        accrued += amount;
    else if (paymentMethod == QAnyStringView(u"Adjustment"))
        withheld += amount;
    else
        paid += amount;
}

// Prepares the range in the forms that rows are compared with. The last day is parsed and
// formatted again so that its text has the padded form, and the days are also kept as bytes, so
// placing a row converts no text.
ExpenseRepository::StaffMonthPlacer::StaffMonthPlacer(const QString &fromBs, const QString &toBs)
    : m_lastBs(NepaliDateTime::parse(toBs).format(u"yyyy-MM-dd"_s).toUtf8()), m_fromDay(gregorianDay(fromBs)),
      m_toDay(gregorianDay(toBs)), m_fromDayBytes(m_fromDay.toUtf8()), m_toDayBytes(m_toDay.toUtf8())
{
    const NepaliDateTime first = NepaliDateTime::parse(fromBs);
    m_firstMonth = PayrollMath::monthKey(first);
    // The first month opens on its day 1 even when the range starts later. For a range from the
    // 15th, a salary row whose period ended on the 10th of that month is still picked by the
    // query.
    m_monthStart = NepaliDateTime(first.year(), first.month(), 1).format(u"yyyy-MM-dd"_s);
}

int ExpenseRepository::StaffMonthPlacer::month(bool salary, const QString &periodFrom, const QString &periodTo,
                                               const QString &expenseDate)
{
    // The byte arrays are named locals because the views passed on only point into them.
    const QByteArray from = periodFrom.toUtf8();
    const QByteArray to = periodTo.toUtf8();
    const QByteArray date = expenseDate.left(10).toUtf8();
    return month(salary, std::string_view(from.constData(), size_t(from.size())),
                 std::string_view(to.constData(), size_t(to.size())),
                 std::string_view(date.constData(), size_t(date.size())));
}

// Returns the key of the month a row counts in, or 0 for none. A salary row is placed by its
// period first; an advance, or a salary row whose period gives no month, is placed by its expense
// date, which must lie within the range.
int ExpenseRepository::StaffMonthPlacer::month(bool salary, std::string_view periodFrom, std::string_view periodTo,
                                               std::string_view expenseDate)
{
    const auto view = [](const QByteArray &bytes) { return std::string_view(bytes.constData(), size_t(bytes.size())); };
    int month = salary ? PayrollMath::salaryRowMonth(periodFrom, periodTo, view(m_lastBs)) : -1;
    if (month < 0) {
        // The day its stamp's text begins with, as the debt reads it.
        const std::string_view day = expenseDate.substr(0, 10);
        // Text in the form yyyy-MM-dd sorts as its dates do, so comparing the bytes is enough.
        // Both end days belong to the range.
        if (day < view(m_fromDayBytes) || day > view(m_toDayBytes))
            return 0;
        // This key borrows the row's bytes and serves only for the lookup, which spares an
        // allocation for each row.
        const QByteArray key = QByteArray::fromRawData(day.data(), qsizetype(day.size()));
        const auto known = m_monthOfDay.constFind(key);
        if (known != m_monthOfDay.cend()) {
            month = *known;
        } else {
            const QDate date = QDate::fromString(QString::fromLatin1(key), u"yyyy-MM-dd"_s);
            // 0 is remembered as well, so a day that cannot be converted is tried only once.
            month = 0;
            if (date.isValid()) {
                try {
                    month = PayrollMath::monthKey(NepaliDateTime::fromGregorianDate(date));
                } catch (const std::exception &) {
                    // A day the calendar does not reach counts in no month.
                }
            }
            // The stored key needs its own copy, as the bytes behind `day` belong to the caller
            // and may be gone by the next row.
            m_monthOfDay.insert(QByteArray(day.data(), qsizetype(day.size())), month);
        }
    }
    // A period may place a salary row in a month before the range; such a row counts in none here.
    return month < m_firstMonth ? 0 : month;
}

// Gives each payee's money by month key, read in one pass over the rows. An empty staff name asks
// for everyone. A payee or month without a counted row has no entry, so a caller must treat a
// missing one as zero.
QHash<QString, QHash<int, ExpenseRepository::StaffMonthMoney>>
ExpenseRepository::getStaffMonthMoney(const QString &fromBs, const QString &toBs, const QString &staffName)
{
    StaffMonthPlacer placer(fromBs, toBs);
    // A coarse pick through the SQL; the placer decides each row's month.
    SqlStatement statement = m_db.prepare(
        u"SELECT TRIM(e.paid_to), c.name, e.payment_method, e.amount, e.period_from, e.period_to, e.expense_date"_s
        + kJoin
        + u"c.name IN ('Salaries', 'Staff Advance') AND e.school_id = ? AND e.is_deleted = 0 "
          "AND e.paid_to IS NOT NULL AND (IFNULL(?, '') = '' OR TRIM(e.paid_to) = ?) AND "_s + notVoidSql(u"e.status"_s)
        + u" AND (e.period_to >= ? OR substr(e.expense_date, 1, 10) BETWEEN ? AND ?)"_s);
    const QString name = staffName.trimmed();
    // The name is bound twice, for the test for empty and for the comparison. The month start is a
    // BS date matched with period_to, while the two days are Gregorian and matched with
    // expense_date.
    statement.bindAll({RecordConventions::kSchoolKey, name, name, placer.monthStart(), placer.fromDay(), placer.toDay()});
    // Payees by their bytes, so a row costs no text of its own.
    QHash<QByteArray, QHash<int, StaffMonthMoney>> byPayee;
    while (statement.step()) {
        // The query admits two category names only, so whatever is not "Salaries" is a staff
        // advance.
        const bool salary = statement.utf8(1) == QUtf8StringView("Salaries");
        const int month = placer.month(salary, utf8Bytes(statement.utf8(4)), utf8Bytes(statement.utf8(5)),
                                       utf8Bytes(statement.utf8(6)));
        if (!month)
            continue;
        const QUtf8StringView payee = statement.utf8(0);
        auto found = byPayee.find(QByteArray::fromRawData(payee.data(), payee.size()));
        // The lookup key above points into the statement's current row, which the next step
        // replaces, so a new entry gets a copied key.
        if (found == byPayee.end())
            found = byPayee.insert(QByteArray(payee.data(), payee.size()), {});
        (*found)[month].add(salary, statement.utf8(2), statement.isNull(3) ? 0.0 : statement.real(3));
    }
    // Names become QString once per payee here instead of once per row in the loop.
    QHash<QString, QHash<int, StaffMonthMoney>> out;
    out.reserve(byPayee.size());
    for (auto it = byPayee.cbegin(); it != byPayee.cend(); ++it)
        out.insert(QString::fromUtf8(it.key()), it.value());
    return out;
}

// Looks by name first, so a "Salaries" category already stored is used whatever its id. Otherwise
// one is created and its id returned, ready for addPayrollExpense.
QString ExpenseRepository::getOrCreateSalariesCategoryId()
{
    const QVariant found = m_db.scalar(u"SELECT id FROM expense_categories WHERE name = 'Salaries' LIMIT 1"_s);
    if (found.isValid() && !found.isNull())
        return found.toString();
    // The default's own id is preferred, so that seedDefaultCategories later finds the row and
    // adds no second one. If a renamed category holds that id, the insert would fail on it, hence
    // the fresh one.
    QString id = defaultCategoryId(u"Salaries"_s);
    // The default row renamed to something else keeps its id.
    if (m_db.scalar(u"SELECT 1 FROM expense_categories WHERE id = ?"_s, {id}).isValid())
        id = RecordConventions::newUuid();
    m_db.exec(u"INSERT INTO expense_categories (id, school_id, name, description, updated_at, is_synced, is_deleted) "
              "VALUES (?, ?, 'Salaries', 'System generated category for Salaries', ?, 0, 0)"_s,
              {id, RecordConventions::kSchoolKey, RecordConventions::nowTimestamp()});
    return id;
}
