#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class SqlConnection;

// What keeps two offices' copies of one school in agreement after a pull:
// figures stored for speed are settled from the rows that make them up, and
// a registration number given out at two offices is made unique again.
// Runs on the database worker.
namespace SyncReconciler {

// When each pulled wallet movement reached the cloud: log_id, arrived_at as
// UTC text of fixed width. Made by the first pull of movements.
inline constexpr QStringView kWalletArrivals = u"sync_wallet_arrivals";

struct Renumbering {
    QString studentId;
    QString name;
    QString from;
    QString to;
};

struct Settlement {
    int changed = 0;     // rows written
    QStringList notices; // one sentence per student whose money moved
};

// Every invoice with recorded payment shares gets the remaining balance and
// status those shares leave, and every wallet with movements the balance its
// deposits and uses add up to. What a wallet paid beyond what it held is
// owed again on the bills it paid; what two counters took beyond a bill pays
// the other open bills those payments named, oldest month first, and the
// rest goes to the wallet as a deposit that later bills never change. These rows' ids and figures follow from the payments alone, so
// offices settling apart write the same rows, stamps included (each takes
// the newest stamp of the rows it follows from). Rows that change, and the
// figures a pull's settling wrote meanwhile, are left unsynced so the push
// sends them. With moneyPulled (this run
// pulled every payment and wallet movement the cloud had), pulled figures
// held back for want of their rows stand as pulled when still without any.
Settlement settleBalances(SqlConnection &c, bool moneyPulled = false);

// Inside the transaction that wrote a page of pulled rows of a money table:
// the students concerned are settled from the rows held, so the office never
// shows money without the rows that moved it, nor money placed nowhere, and
// the whole settling is noted as owed until settleBalances runs, which also
// tells whose money these moved.
void settlePulled(SqlConnection &c, const QString &table, const QList<QVariantMap> &rows);

// The owed settling, when a run or the program stopped before it; none
// when none was owed.
std::optional<Settlement> settleOwed(SqlConnection &c);

// Where live students of one school share a registration number, all but one
// get the next free number. The one kept is the one already in the cloud
// (synced here) before one not yet sent; between equals the earlier saved.
QList<Renumbering> renumberDuplicateRegistrations(SqlConnection &c);

// The sentence the sync result shows for one renumbering.
QString describe(const Renumbering &r);

} // namespace SyncReconciler
