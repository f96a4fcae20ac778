// The receipt centre's reads of the wallet movements: AdvanceRepository
// members kept apart from the deposit's writes.
#include "features/finance/data/AdvanceRepository.h"

#include "core/database/SqlConnection.h"
#include "features/finance/data/FeeReportFilter.h"
#include "features/finance/data/SettlingMoves.h"

using namespace Qt::StringLiterals;

namespace {

// The inner join leaves out movements whose student row does not exist. The text ends inside its
// WHERE, so a filter's conditions can follow as further AND terms, and its one placeholder, the
// school id, is bound before theirs.
const QString kMovementsFrom = u" FROM student_credit_logs l JOIN students s ON s.id = l.student_id "
                               "WHERE l.is_deleted = 0 AND l.school_id = ?"_s;

// The plain list, newest stamp first; a wallet's own order is WalletStory's.
const QString kNewestFirst = u" ORDER BY l.updated_at DESC, l.rowid DESC"_s;
// In SQL, joining with a NULL gives NULL, so student_name is NULL when either name is.
const QString kMovementColumns = u"SELECT l.*, s.first_name || ' ' || s.last_name AS student_name, s.roll_no"_s;

} // namespace

QList<QVariantMap> AdvanceRepository::getAllCreditLogs(const std::optional<QDate> &from,
                                                   const std::optional<QString> &grade, const QString &search,
                                                   const std::optional<QString> &section,
                                                   const std::optional<QDate> &to)
{
    QVariantList params{m_schoolId};
    // conditions() returns the SQL and also appends its values to params. It therefore runs in its
    // own statement, after the school id is in the list and before the query reads it.
    const QString where = FeeReportFilter{from, grade, search, section, to}
                              .conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s,
                                          u"l.updated_at"_s, params);
    return m_db.query(kMovementColumns + kMovementsFrom + where + kNewestFirst, params);
}


QList<AdvanceRepository::WalletLine> AdvanceRepository::getWalletLines(const FeeReportFilter &filter,
                                                                       std::optional<qint64> asOf, qint64 *latest)
{
    // The highest rowid of the whole table, 0 when it is empty, is read before the lines. A caller
    // can hand it to getWalletStatement, so that a statement counts the same movements as the
    // list.
    if (latest) {
        *latest = m_db.scalar(u"SELECT IFNULL(MAX(rowid), 0) FROM student_credit_logs"_s).toLongLong();
        // A bound the caller gave is kept: with rowids up to 120 and asOf 100, latest becomes 120
        // but the lines stop at 100. With no asOf they stop at 120.
        if (!asOf)
            asOf = *latest;
    }
    return WalletStory::lines(m_db, m_schoolId, filter, asOf);
}

WalletStory::Statement AdvanceRepository::getWalletStatement(const QString &studentId, const FeeReportFilter &filter,
                                                             std::optional<qint64> asOf)
{
    return WalletStory::statement(m_db, m_schoolId, studentId, filter, asOf);
}

QVariantMap AdvanceRepository::getWalletSummary(const std::optional<QDate> &from, const std::optional<QString> &grade,
                                                const QString &search, const std::optional<QString> &section,
                                                const std::optional<QDate> &to)
{
    const FeeReportFilter filter{from, grade, search, section, to};
    const WalletStory::Totals totals = WalletStory::totals(m_db, m_schoolId, filter);
    // The sums are exact decimals, turned into doubles only here. "total" is the money brought in,
    // not the balance: opening 500, deposits 200 and 150 taken out give total 200 and
    // current_balance 550.
    return {{u"count"_s, totals.moves},
            {u"opening_balance"_s, totals.opening.toDouble()},
            {u"used_amount"_s, SettlingMoves::walletUsed(m_db, m_schoolId, filter).toDouble()},
            {u"current_balance"_s, totals.closing.toDouble()},
            {u"total"_s, totals.deposited.toDouble()}};
}
