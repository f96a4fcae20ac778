#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class SqlConnection;

// What start-up reads and writes before anyone has signed in: the choice of
// the first screen and the first-run storage of the school record. Runs on
// the database worker.
namespace StartupRepository {

enum class InitialScreen { FirstRun, Login, Dashboard };

struct InitialScreenChoice {
    InitialScreen screen = InitialScreen::FirstRun;
    // schools.media_root_path of the school row; empty when unset.
    QString mediaRootPath;
};

// First run only while `schools` is really empty; otherwise the login screen
// unless some user still has a last-login time. Throws on a database error:
// the caller must not take an unreadable database for a new installation.
InitialScreenChoice chooseInitialScreen(SqlConnection &connection);

// Whether the file holds the staff table: start-up's console line.
bool hasStaffTable(SqlConnection &connection);

// Stores the school row and its document settings as taken from the cloud,
// each marked synced, replacing rows with the same keys in place. Columns
// this version does not know are dropped. The caller holds the transaction,
// so a failure stores nothing of either.
void storeFirstRunData(SqlConnection &connection, const QVariantMap &school,
                       const QList<QVariantMap> &documentSettings);

} // namespace StartupRepository
