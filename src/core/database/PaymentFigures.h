#pragma once

#include <optional>

#include <QDate>
#include <QHash>
#include <QString>

#include "core/utils/Decimal.h"

class SqlConnection;

// Running figures of the fee payments, the office's own: the cash, bank
// and wallet parts and the amounts paid on each day of the stamps' text,
// with what those payments put on bills (appliedSql), and each student's
// payments under the class recorded on them (count, paid, total, wallet
// part). Triggers on fee_transactions and on the payments' shares keep them
// with every write the file takes (the counter, a pull, a settling, a hand
// edit), so a read over the whole history costs its days or its students,
// not its payments.
// They are never synced; a file without them, or with triggers not exactly
// these, has them rebuilt from the rows when it opens (a file whose layout
// refuses them opens without them, and every reader answers none). Money is
// held in ten-thousandths of a rupee; an amount with more places (or no
// number) marks its figure inexact, and the readers then answer none so the
// caller sums the rows as before.
// Runs on the database worker.
namespace PaymentFigures {

// At every opening, inside its transaction: makes the tables and triggers
// when missing or not these, and then fills the tables from the rows.
void ensure(SqlConnection &db);
// What a payment (the columns of `alias`) put on bills, in rupees: what its
// live shares applied when it has any share (a withdrawn one too), else what
// it tendered. The one rule of fee income, the figures' and the rows'.
QString appliedSql(const QString &alias);

// Fills the tables afresh from the rows.
void rebuild(SqlConnection &db);

struct Money {
    Decimal cash;
    Decimal bank;
    Decimal wallet;  // the wallet parts
    Decimal applied; // what they put on bills (takenOn only)
};
// The live payments whose stamp's text sorts before `before` (any SQL text
// value), summed; none when one of them is inexact.
std::optional<Money> takenBefore(SqlConnection &db, const QString &schoolId, const QString &before);
// The live payments on Nepal's days `first` to `last`, summed: the days
// inside from the figures, the days at the ends from their rows. None when
// a figure there is inexact, or for fewer than three days (every row of
// those lies at an end).
std::optional<Money> takenOn(SqlConnection &db, const QString &schoolId, QDate first, QDate last);
// The amounts paid by the same payments (the home page's takings), read
// likewise; none as takenOn.
std::optional<Decimal> paidOn(SqlConnection &db, const QString &schoolId, QDate first, QDate last);

struct Receipts {
    qint64 payments = 0;
    Decimal paid;
    Decimal total;
};
// The live payments of a total above 0 whose student is on file, under the
// class and section recorded on each (none filters nothing).
std::optional<Receipts> receipts(SqlConnection &db, const QString &schoolId, const std::optional<QString> &grade,
                                 const std::optional<QString> &section);
// The wallet parts of the live payments under the recorded class and section.
std::optional<Decimal> walletPaid(SqlConnection &db, const QString &schoolId, const std::optional<QString> &grade,
                                  const std::optional<QString> &section);
// The same, student by student (the students with no wallet part are left
// out); none when one of that class's figures is inexact.
std::optional<QHash<QString, Decimal>> walletPaidByStudent(SqlConnection &db, const QString &schoolId,
                                                           const std::optional<QString> &grade,
                                                           const std::optional<QString> &section);
// How many live payments of a total above 0 the students now in the class
// and section made (none filters nothing).
std::optional<qint64> paymentsOfPresentClass(SqlConnection &db, const QString &schoolId,
                                             const std::optional<QString> &grade, const std::optional<QString> &section);

} // namespace PaymentFigures
