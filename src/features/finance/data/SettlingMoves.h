#pragma once

#include <QHash>
#include <QString>

#include "core/utils/Decimal.h"

class SqlConnection;
struct FeeReportFilter;

// The settling's own rows among fee_payment_allocations: what two counters
// took beyond a bill, put on the student's other bills or taken to the
// wallet, and what a wallet paid without holding it, owed again on the bill.
// They belong to no payment and count on their own day; a negative
// paid_amount is money that left the bills. Every figure that counts money
// applied to a student's bills reads them through this. Any thread.
namespace SettlingMoves {

// An SQL condition true for a move, over the allocation columns qualified
// by `alias` ("a" for "a.id"; empty for the bare names).
QString condition(const QString &alias = QString());

// A move of a wallet that did not hold the money (owed again on the bill);
// every other move is a surplus placed.
bool isOwedAgain(const QString &allocationId);

// What the wallets paid among the payments a filter selects: each payment's
// wallet part, as its counter took it, less what the settling owed again on
// the bills because the wallet did not hold it (a move counts on its own day
// and under its bill's class). Every figure of wallet money spent over a
// period reads it here. Runs on the given connection (the database worker).
Decimal walletUsed(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter);
// The second part of walletUsed alone: what the settling owed again under
// the filter (a read that sums the payments' wallet parts in its own pass).
Decimal owedAgain(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter);
// The same, student by student (the wallet tab's lines, whose total is its card).
QHash<QString, Decimal> walletUsedByStudent(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter);

} // namespace SettlingMoves
