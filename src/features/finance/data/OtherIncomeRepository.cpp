/*
 * Stores other-income vouchers in the other_income table and reads them back as lists, pages,
 * counts and totals, leaving out rows marked deleted. The ledger reads build their WHERE text with
 * ledgerCondition, the voucher reads and the summary with searchCondition. Both builders append
 * their values to params in the order of the placeholders, so a caller must add paging values
 * afterwards. The connection is the only state kept between calls; a paging position belongs to
 * the caller.
 */
#include "features/finance/data/OtherIncomeRepository.h"

#include "core/database/RecordConventions.h"
#include "core/database/RowsById.h"
#include "features/finance/data/ReceiptListReads.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/utils/InputRules.h"

using namespace Qt::StringLiterals;

namespace {
// Incomes of one date in the order they were stored, so windows of the list
// neither repeat nor skip one.
const QString kVoucherOrder = u" ORDER BY income_date DESC, rowid ASC"_s;

// The condition shared by the search and the summary, so both always see the
// same rows; values are bound, never spliced.
QString searchCondition(const std::optional<QDateTime> &from, const QString &search,
                        const std::optional<QDateTime> &to, QVariantList &params)
{
    QString where = u"school_id = ? AND is_deleted = 0"_s;
    params << RecordConventions::kSchoolKey;
    if (!search.isEmpty()) {
        where += u" AND (category LIKE ? OR received_from LIKE ? OR reference_no LIKE ?)"_s;
        // LIKE finds the text anywhere in a column: "bus" becomes "%bus%", bound once for each of
        // the three columns.
        const QString pattern = u'%' + search + u'%';
        params << pattern << pattern << pattern;
    }
    // Both ends are needed; with only one set, no date test is made. ledgerCondition differs here,
    // as it accepts a single end.
    if (from && to) {
        where += u" AND date(income_date) BETWEEN date(?) AND date(?)"_s;
        // Only days are compared, so an income late on the last day still belongs to the range.
        params << from->toString(u"yyyy-MM-dd"_s) << to->toString(u"yyyy-MM-dd"_s);
    }
    return where;
}

// The ledger's condition with only the parts its filter sets, so a list
// shown whole pays for no test it does not make; a row's day is worked out
// once. Values are bound, never spliced.
QString ledgerCondition(const OtherIncomeRepository::LedgerFilter &filter, QVariantList &params)
{
    QString where = u" WHERE school_id = ? AND is_deleted = 0"_s;
    params << RecordConventions::kSchoolKey;
    // Only the exact text "All" switches this test off; any other value is compared with
    // payment_method as it stands.
    if (filter.method != u"All") {
        where += u" AND payment_method = ?"_s;
        params << filter.method;
    }
    if (!filter.search.isEmpty()) {
        where += u" AND (instr(lower(ifnull(category, '')), ?) > 0 OR instr(lower(ifnull(received_from, '')), ?) > 0 "
                 "OR instr(lower(ifnull(reference_no, '')), ?) > 0)"_s;
        // The SQL lowers the columns, so the needle is lowered to match. instr takes it literally:
        // a "%" typed here is an ordinary character, while in searchCondition it is a wildcard.
        const QString needle = filter.search.toLower();
        params << needle << needle << needle;
    }
    if (filter.from || filter.to) {
        where += u" AND date(substr(income_date, 1, 10)) BETWEEN ? AND ?"_s;
        // A missing end is filled with an extreme day: from 2024-05-01 alone gives BETWEEN
        // '2024-05-01' AND '9999-12-31'. The comparison is between texts, which works because
        // year-month-day text sorts by date.
        params << (filter.from ? filter.from->toString(u"yyyy-MM-dd"_s) : u"0000-01-01"_s)
               << (filter.to ? filter.to->toString(u"yyyy-MM-dd"_s) : u"9999-12-31"_s);
    }
    return where;
}

} // namespace

// Derived from the id and not stored: an id ending in "3f9a12bc" gives "INC-3F9A12BC". An id
// shorter than eight characters is used whole.
QString OtherIncomeRepository::voucherNumber(const QString &id)
{
    return u"INC-"_s + id.right(8).toUpper();
}

// A fixed list that does not consult the table; getDistinctCategories returns the categories found
// in stored rows.
QStringList OtherIncomeRepository::defaultCategories()
{
    return {u"Canteen"_s, u"Donation"_s, u"Bus Fee"_s, u"Uniform"_s, u"Library"_s, u"Other Income"_s};
}

// No result is examined here, so only an exception from one of these checks keeps addOtherIncome
// from reaching its INSERT.
void OtherIncomeRepository::checkTexts(const QString &category, const QString &receivedFrom,
                                       const QString &referenceNo, const QString &remarks)
{
    InputRules::checkText(u"Category"_s, category);
    InputRules::checkText(u"Received From"_s, receivedFrom);
    InputRules::checkText(u"Reference No"_s, referenceNo);
    InputRules::checkRemarks(u"Remarks"_s, remarks);
}

OtherIncomeRepository::OtherIncomeRepository(SqlConnection &connection) : m_db(connection) {}

// Incomes with the same income_date come in no fixed order, because this query lacks the rowid
// tie-break of kVoucherOrder.
QList<QVariantMap> OtherIncomeRepository::getAllOtherIncome()
{
    return m_db.query(
                    u"SELECT * FROM other_income WHERE school_id = ? AND is_deleted = 0 ORDER BY income_date DESC"_s,
                    {RecordConventions::kSchoolKey});
}

void OtherIncomeRepository::addOtherIncome(const QString &category, const QDateTime &date,
                                           const QString &paymentMethod, const QString &receivedFrom,
                                           const QString &referenceNo, double amount, const QString &remarks)
{
    // Amount and texts are checked before anything is written.
    InputRules::checkPayment(u"Amount"_s, amount);
    checkTexts(category, receivedFrom, referenceNo, remarks);
    // An empty QString binds '' only when it is not null; callers' texts may be null.
    auto text = [](const QString &s) { return s.isNull() ? u""_s : s; };
    // Going through epoch milliseconds keeps the instant, whatever time zone the given date
    // carries.
    const QString incomeDate =
        RecordConventions::timestamp(Clock::TimePoint(std::chrono::milliseconds(date.toMSecsSinceEpoch())));
    // Values are bound by position in column order, which differs from the parameter order:
    // receivedFrom comes before paymentMethod. A new row starts unsynced and not deleted through
    // the two literal zeros.
    m_db.exec(u"INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, "
              "payment_method, reference_no, remarks, updated_at, is_synced, is_deleted) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"_s,
              {RecordConventions::newUuid(), RecordConventions::kSchoolKey, category, amount, incomeDate,
               text(receivedFrom), text(paymentMethod), text(referenceNo), text(remarks),
               RecordConventions::nowTimestamp()});
}

// Uses the same condition as getLedgerRows, so the count fits its pages for an equal filter.
int OtherIncomeRepository::countLedger(const LedgerFilter &filter)
{
    QVariantList params;
    const QString where = ledgerCondition(filter, params);
    return m_db.scalar(u"SELECT COUNT(*) FROM other_income"_s + where, params).toInt();
}

QList<QVariantMap> OtherIncomeRepository::getLedgerRows(const LedgerFilter &filter, int limit, int offset)
{
    QVariantList params;
    const QString where = ledgerCondition(filter, params);
    // These must follow the filter's values, as LIMIT and OFFSET are the last placeholders. Limit
    // 50 with offset 100 reads the 101st to 150th row.
    params << limit << offset;
    return m_db.query(u"SELECT * FROM other_income"_s + where + kVoucherOrder + u" LIMIT ? OFFSET ?"_s, params);
}

// Pages by position instead of offset. Pass an empty `after` for the first page, then hand the
// same list back with an unchanged filter; each non-empty page moves it to its last row.
QList<QVariantMap> OtherIncomeRepository::getLedgerRowsAfter(const LedgerFilter &filter, int limit,
                                                             QVariantList &after)
{
    QVariantList params;
    QString where = ledgerCondition(filter, params);
    if (!after.isEmpty()) {
        // Dates fall and, within one, rows are in the order stored.
        where += u" AND income_date <= ? AND (income_date < ? OR rowid > ?)"_s;
        // The date is bound twice, then the rowid. After a row dated D with rowid 17, the next
        // page takes rows dated D with a rowid above 17, then earlier dates.
        params << after.at(0) << after.at(0) << after.at(1);
    }
    params << limit;
    // SELECT * does not return the implicit rowid, so it is named here for the next position;
    // callers see the extra ledger_rowid key in each row.
    QList<QVariantMap> rows = m_db.query(u"SELECT *, rowid AS ledger_rowid FROM other_income"_s + where + kVoucherOrder
                                             + u" LIMIT ?"_s,
                                         params);
    // An empty page leaves `after` as it was.
    if (!rows.isEmpty())
        after = {rows.last().value(u"income_date"_s), rows.last().value(u"ledger_rowid"_s)};
    return rows;
}

QList<QVariantMap> OtherIncomeRepository::searchOtherIncome(const std::optional<QDateTime> &from,
                                                            const QString &search,
                                                            const std::optional<QDateTime> &to)
{
    // In SQLite a negative LIMIT means no limit, so this returns every match.
    return IncomeVoucherReads::window(m_db, from, search, to, -1, 0);
}

QList<QVariantMap> IncomeVoucherReads::window(SqlConnection &db, const std::optional<QDateTime> &from,
                                              const QString &search, const std::optional<QDateTime> &to, int limit,
                                              int offset)
{
    QVariantList params;
    const QString where = searchCondition(from, search, to, params);
    params << limit << offset;
    return db.query(u"SELECT * FROM other_income WHERE "_s + where + kVoucherOrder + u" LIMIT ? OFFSET ?"_s, params);
}

int IncomeVoucherReads::count(SqlConnection &db, const std::optional<QDateTime> &from, const QString &search,
                              const std::optional<QDateTime> &to)
{
    QVariantList params;
    const QString where = searchCondition(from, search, to, params);
    return db.scalar(u"SELECT COUNT(*) FROM other_income WHERE "_s + where, params).toInt();
}

// Uses the condition and order of window, so on unchanged data the id at index n belongs to the
// row at offset n.
QStringList IncomeVoucherReads::ids(SqlConnection &db, const std::optional<QDateTime> &from, const QString &search,
                                    const std::optional<QDateTime> &to)
{
    QVariantList params;
    const QString where = searchCondition(from, search, to, params);
    SqlStatement st = db.prepare(u"SELECT id FROM other_income WHERE "_s + where + kVoucherOrder);
    st.bindAll(params);
    QStringList out;
    while (st.step())
        out << st.text(0);
    return out;
}

QList<QVariantMap> IncomeVoucherReads::byIds(SqlConnection &db, const QStringList &ids)
{
    // The school and deleted tests stay in force, so an id whose row was marked deleted after ids
    // ran matches nothing.
    return RowsById::read(db, u"SELECT * FROM other_income WHERE school_id = ? AND is_deleted = 0"_s,
                          {RecordConventions::kSchoolKey}, u"id"_s, ids);
}

QVariantMap OtherIncomeRepository::getIncomeSummary(const std::optional<QDateTime> &from, const QString &search,
                                                    const std::optional<QDateTime> &to)
{
    QVariantList params;
    const QString where = searchCondition(from, search, to, params);
    const QVariantMap row =
        m_db.queryOne(u"SELECT COUNT(*) AS count, SUM(amount) AS total FROM other_income WHERE "_s + where, params);
    // SUM over no rows is NULL, so an empty selection reports count 0 and total 0.0.
    const QVariant total = row.value(u"total"_s);
    return {{u"count"_s, row.value(u"count"_s).toInt()}, {u"total"_s, total.isNull() ? 0.0 : total.toDouble()}};
}

// Each category appears once, in no fixed order; rows with a null category are left out.
QStringList OtherIncomeRepository::getDistinctCategories()
{
    QStringList categories;
    SqlStatement statement = m_db.prepare(u"SELECT DISTINCT category FROM other_income "
                                          "WHERE school_id = ? AND is_deleted = 0 AND category IS NOT NULL"_s);
    statement.bindAll({RecordConventions::kSchoolKey});
    while (statement.step())
        categories << statement.text(0);
    return categories;
}
