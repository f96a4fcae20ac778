#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QVariantMap>

#include "core/utils/Decimal.h"
#include "features/finance/data/FeeReportFilter.h"

class SqlConnection;

// A wallet's story, read one way for the wallet tab's lines and cards, the
// statement on screen and its PDF: the movements in the order they happened
// to the wallet, the same on every office whatever the machines' clocks.
// The story goes by Nepal's day of each movement's stamp, so a range of days
// is a window of it: a period's closing is the next one's opening, and the
// period that ends today closes at the wallet's balance. Within a day the
// order is the cloud's: movements by their arrival there (those of one
// request by the writer's stamp, then id), then those not yet back from the
// cloud as this office wrote them; the settling's "not in the wallet when
// spent" move right after the use it answers. The opening of a filter is
// what the wallet held before its first movement in that order; each line's
// balance is the one before it and its amount; with no filter the closing
// is the wallet's balance. Movements of a payment this office does not hold
// yet are left out, as the wallet's balance leaves them. Runs on the given
// connection (the database worker).
namespace WalletStory {

// One student's figures for a filter: name, roll and class of the newest
// movement it selects, what the wallet held before the first, what the
// wallets paid (SettlingMoves, as the FEES tab reads it), what it held after
// the last; how many movements it selects and what they put in.
struct Line {
    QString studentId;
    QVariantMap newest; // student_name, roll_no, student_grade, student_section
    Decimal opening;
    Decimal used;
    Decimal closing;
    qint64 moves = 0;
    Decimal deposited; // money brought in: deposits and surpluses, not the settling's give-backs
};

// One movement on a statement, with the balance it left.
struct Move {
    QVariantMap row; // the student_credit_logs columns, student_name and roll_no
    Decimal balance;
};

struct Statement {
    QString studentId;
    Decimal opening;
    QList<Move> moves; // oldest first
    Decimal closing;
};

// Every student with a movement the filter selects, the newest first. Only
// movements up to `asOf` (a rowid of student_credit_logs; none: all) count.
// Without `withUsed` each line's used is left 0 (a total reads it once).
QList<Line> lines(SqlConnection &c, const QString &schoolId, const FeeReportFilter &filter,
                  std::optional<qint64> asOf = std::nullopt, bool withUsed = true);

// The wallet tab's cards for a filter: how many movements it selects and
// what they brought in, and what the wallets it reaches (its class and
// search) held at the start and the end of its range, those without a
// movement in it included (the whole history: from empty to now), so they
// add up with the lines.
struct Totals {
    qint64 moves = 0;
    Decimal opening;
    Decimal closing;
    Decimal deposited;
};
Totals totals(SqlConnection &c, const QString &schoolId, const FeeReportFilter &filter);

// One student's statement for the filter; no movements when it selects none.
Statement statement(SqlConnection &c, const QString &schoolId, const QString &studentId,
                    const FeeReportFilter &filter, std::optional<qint64> asOf = std::nullopt);

} // namespace WalletStory
