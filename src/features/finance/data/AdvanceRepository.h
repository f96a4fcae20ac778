#pragma once

#include <optional>

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "core/utils/Decimal.h"
#include "features/finance/data/FeeReportFilter.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/data/WalletStory.h"

class SqlConnection;

// The student wallet: advance deposits, the balance and its movements; also
// the school row that fee documents and vouchers put in their header.
// Runs on the database worker.
class AdvanceRepository {
public:
    AdvanceRepository(SqlConnection &connection, QString schoolId);

    // Puts `amount` into the student's wallet in one transaction: a
    // fee_transactions row with total_amount 0, the wallet raised (made at the
    // first deposit) and a "DEPOSIT" log. False, with nothing written, for an
    // amount not above 0, an unknown student or any database failure; the
    // reason goes to the console and, when asked for, to `error`.
    bool depositAdvance(const QString &studentId, double amount, const QString &paymentMethod,
                        const QString &reference, const QString &grade, const QString &section,
                        QString *error = nullptr);

    // The balance of the student's live wallet; 0 when there is none.
    double getStudentBalance(const QString &studentId);
    // Every movement of the student's wallet, newest first.
    QList<QVariantMap> getStudentCreditLogs(const QString &studentId);

    // The schools row of the school key, all columns; none when missing.
    std::optional<QVariantMap> getSchoolInfo();

private:
    SqlConnection &m_db;
    QString m_schoolId;
    FeeRepository m_fees;

    // ---- Receipt centre reads (WalletQueries.cpp) ----
public:
    // The wallet movements of the school, newest first, with student_name and
    // roll_no; class and section are those recorded on the movement. Filters
    // as FeeRepository's reports: (from, grade, search, section, to).
    QList<QVariantMap> getAllCreditLogs(const std::optional<QDate> &from, const std::optional<QString> &grade,
                                        const QString &search, const std::optional<QString> &section,
                                        const std::optional<QDate> &to);
    // The wallet tab's lines: one per student with a movement the filter
    // selects, the newest first (WalletStory). Only movements up to `asOf`
    // (a rowid of student_credit_logs, none: all) count; `latest`, when
    // asked, gets the rowid the read saw last, so a later statement of one
    // student sees what this saw.
    using WalletLine = WalletStory::Line;
    QList<WalletLine> getWalletLines(const FeeReportFilter &filter, std::optional<qint64> asOf = std::nullopt,
                                     qint64 *latest = nullptr);
    // One student's wallet statement for the filter, up to `asOf`.
    WalletStory::Statement getWalletStatement(const QString &studentId, const FeeReportFilter &filter,
                                              std::optional<qint64> asOf);
    // The wallet tab's cards: count (movements) and total (brought in) summed
    // from its lines; opening_balance and current_balance what the wallets
    // the filter reaches held at the range's start and end (its lines' and
    // those of wallets without a movement in it), so they add up with the
    // lines; used_amount is what the wallets paid, as the FEES tab counts it.
    QVariantMap getWalletSummary(const std::optional<QDate> &from, const std::optional<QString> &grade,
                                 const QString &search, const std::optional<QString> &section,
                                 const std::optional<QDate> &to);
};
