/*
 * Moves money into a student's wallet and reads the wallet back. A deposit writes three tables in
 * one transaction: the payment, the wallet's new balance and the log of the movement, with the log
 * pointing at the payment by its transaction id. The balance is read from the wallet row alone,
 * while the list of movements is delegated to a FeeRepository on the same connection and school. A
 * failed deposit comes back as false with a text; the reads leave errors to the caller.
 */
#include "features/finance/data/AdvanceRepository.h"

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"
#include "core/utils/Decimal.h"
#include "core/utils/InputRules.h"
#include "core/utils/NepalDay.h"

using namespace Qt::StringLiterals;

// m_fees takes the member m_schoolId, since the parameter has been moved from by then. This relies
// on the header declaring m_schoolId before m_fees, as members are built in that order.
AdvanceRepository::AdvanceRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId)), m_fees(connection, m_schoolId)
{
}

bool AdvanceRepository::depositAdvance(const QString &studentId, double amount, const QString &paymentMethod,
                                       const QString &reference, const QString &grade, const QString &section,
                                       QString *error)
{
    // Fixed before the transaction: the payment row, the wallet and the log
    // of one deposit carry the same stamp.
    const Clock::TimePoint at = Clock::now();
    const QString now = RecordConventions::timestamp(at);
    // The payment's own date carries Nepal's offset, so its day is Nepal's on any machine.
    const QString paidAt = NepalDay::stamp(at);
    const QString transactionId = RecordConventions::newUuid();
    const QString logId = RecordConventions::newUuid();
    try {
        InputRules::checkText(u"Reference"_s, reference);
        InputRules::checkPayment(u"Deposit Amount"_s, amount);
        SqlTransaction tx(m_db);
        // Asked before the first write, so an unknown student throws into the catch below with the
        // transaction not committed.
        if (!m_db.scalar(u"SELECT 1 FROM students WHERE id = ? LIMIT 1"_s, {studentId}).isValid())
            throw AppError(u"This student no longer exists; nothing was deposited."_s);

        // A deleted wallet counts as empty, as the balance shown to the cashier does.
        double previous = 0.0;
        {
            SqlStatement wallet =
                m_db.prepare(u"SELECT balance, is_deleted FROM student_credits WHERE student_id = ? LIMIT 1"_s);
            wallet.bindAll({studentId});
            // No row, a deleted row and a NULL balance all leave 0, so 500 put into a deleted
            // wallet that held 200 gives 500.
            if (wallet.step() && wallet.int64(1) == 0 && !wallet.isNull(0))
                previous = wallet.real(0);
        }
        // Added as decimals, so the log's previous + amount is its new balance.
        const auto exactPrevious = Decimal::fromDouble(previous);
        const auto exactAmount = Decimal::fromDouble(amount);
        if (!exactPrevious || !exactAmount)
            throw AppError(u"The deposit amount or the wallet balance is too large."_s);
        // As plain doubles, 0.1 raised by 0.2 would be stored as 0.30000000000000004.
        const double balance = (*exactPrevious + *exactAmount).toDouble();

        // Only paid_amount and the column of the method carry the money: 500 by "Bank" stores paid
        // 500, cash 0 and bank 500. Any method other than the two leaves both columns at 0.
        m_db.exec(u"INSERT INTO fee_transactions (id, school_id, student_id, student_grade, student_section, "
                  "total_amount, discount_amount, advance_amount, paid_amount, cash_amount, bank_amount, bank_ref_no, "
                  "payment_method, payment_date, updated_at, is_synced, is_deleted) "
                  "VALUES (?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, 0, 0)"_s,
                  {transactionId, m_schoolId, studentId, grade, section, amount,
                   paymentMethod == u"Cash"_s ? amount : 0.0, paymentMethod == u"Bank"_s ? amount : 0.0, reference,
                   paymentMethod, paidAt, now});
        // The balance is written as a finished sum, not as an increment, so it has to be read in
        // this same transaction. An existing wallet keeps its own id, and a deleted one becomes
        // live again.
        m_db.exec(u"INSERT INTO student_credits (id, school_id, student_id, balance, updated_at, is_synced, is_deleted) "
                  "VALUES (?, ?, ?, ?, ?, 0, 0) ON CONFLICT(student_id) DO UPDATE SET balance = excluded.balance, "
                  "updated_at = excluded.updated_at, is_synced = 0, is_deleted = 0"_s,
                  {RecordConventions::newUuid(), m_schoolId, studentId, balance, now});
        m_db.exec(u"INSERT INTO student_credit_logs (id, school_id, student_id, student_grade, student_section, "
                  "transaction_id, type, amount, previous_balance, new_balance, remarks, updated_at, is_synced, "
                  "is_deleted) VALUES (?, ?, ?, ?, ?, ?, 'DEPOSIT', ?, ?, ?, ?, ?, 0, 0)"_s,
                  {logId, m_schoolId, studentId, grade, section, transactionId, amount, previous, balance,
                   u"Advance Deposit via "_s + paymentMethod + u' ' + reference, now});
        tx.commit();
        return true;
    } catch (...) {
        // catch (...) has no exception object to ask, so the text is taken from the current
        // exception, whatever its type.
        const QString text = errorText(std::current_exception());
        qWarning().noquote() << u"Advance Deposit Error: "_s + text;
        if (error)
            *error = text;
        return false;
    }
}

double AdvanceRepository::getStudentBalance(const QString &studentId)
{
    // An invalid value means no live wallet and a null one a wallet without a balance; both read
    // as 0.
    const QVariant balance = m_db.scalar(
        u"SELECT balance FROM student_credits WHERE student_id = ? AND is_deleted = 0 LIMIT 1"_s, {studentId});
    return balance.isValid() && !balance.isNull() ? balance.toDouble() : 0.0;
}

QList<QVariantMap> AdvanceRepository::getStudentCreditLogs(const QString &studentId)
{
    return m_fees.getCreditLogs(studentId);
}

std::optional<QVariantMap> AdvanceRepository::getSchoolInfo()
{
    QVariantMap row = m_db.queryOne(u"SELECT * FROM schools WHERE id = ? LIMIT 1"_s, {m_schoolId});
    if (row.isEmpty())
        return std::nullopt;
    return row;
}
