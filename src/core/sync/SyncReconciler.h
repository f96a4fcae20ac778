#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class SqlConnection;

// What keeps two offices' copies of one school in agreement after a pull:
// figures stored for speed are settled from the rows that make them up, and
// a registration number given out at two offices is made unique again.
// Runs on the database worker.
namespace SyncReconciler {

struct Renumbering {
    QString studentId;
    QString name;
    QString from;
    QString to;
};

// Every invoice with recorded payment shares gets the remaining balance and
// status those shares leave, and every wallet with movements the balance its
// deposits and uses add up to. Rows that change are stamped and left unsynced
// so the push sends them. Returns how many rows changed.
int settleBalances(SqlConnection &c);

// Where live students of one school share a registration number, all but one
// get the next free number. The one kept is the one already in the cloud
// (synced here) before one not yet sent; between equals the earlier saved.
QList<Renumbering> renumberDuplicateRegistrations(SqlConnection &c);

// The sentence the sync result shows for one renumbering.
QString describe(const Renumbering &r);

} // namespace SyncReconciler
