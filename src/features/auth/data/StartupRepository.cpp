/*
 * Decides from the local database which screen comes first, and fills that database after a first
 * run. The two halves depend on each other: the choice is FirstRun while schools has no row, and
 * storeFirstRunData() writes that row, so the next choice is between Login and Dashboard.
 */
#include "features/auth/data/StartupRepository.h"

#include <QDebug>

#include "core/database/SqlConnection.h"
#include "core/database/SqlUpsert.h"
#include "core/utils/AppError.h"

namespace StartupRepository {

InitialScreenChoice chooseInitialScreen(SqlConnection &connection)
{
    InitialScreenChoice choice;
    const QVariantMap school = connection.queryOne(QStringLiteral("SELECT media_root_path FROM schools LIMIT 1"));
    if (school.isEmpty()) {
        choice.screen = InitialScreen::FirstRun;
        return choice;
    }
    // Set before the user is looked up, so that Login and Dashboard both carry the path; FirstRun
    // leaves it empty.
    choice.mediaRootPath = school.value(QStringLiteral("media_root_path")).toString();

    // NULL and an empty string both count as signed out. Which of several matching users comes
    // back does not matter: the e-mail is used for the log line alone.
    const QVariantMap user = connection.queryOne(
        QStringLiteral("SELECT email FROM users WHERE last_login IS NOT NULL AND last_login != '' LIMIT 1"));
    if (user.isEmpty()) {
        qInfo().noquote() << QStringLiteral("🚀 No active session found. Routing to Login.");
        choice.screen = InitialScreen::Login;
        return choice;
    }
    qInfo().noquote() << QStringLiteral("🚀 Active session found: ") + user.value(QStringLiteral("email")).toString()
                             + QStringLiteral(". Routing to Dashboard.");
    choice.screen = InitialScreen::Dashboard;
    return choice;
}

bool hasStaffTable(SqlConnection &connection)
{
    return !connection.queryOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='staff'"))
                .isEmpty();
}

void storeFirstRunData(SqlConnection &connection, const QVariantMap &school,
                       const QList<QVariantMap> &documentSettings)
{
    // The school and each setting are separate writes. Without a transaction, a failure after the
    // first would leave a school row behind, and chooseInitialScreen() would no longer offer the
    // first run.
    if (!connection.inTransaction())
        throw AppError(QStringLiteral("The school record must be stored inside one transaction."));

    QVariantMap schoolRow = SqlUpsert::filterToTable(connection, QStringLiteral("schools"), school);
    // Inserted after the filter, so it replaces any is_synced value that came with the downloaded
    // row.
    schoolRow.insert(QStringLiteral("is_synced"), 1);
    SqlUpsert::upsert(connection, QStringLiteral("schools"), schoolRow);

    for (const QVariantMap &settings : documentSettings) {
        QVariantMap row = SqlUpsert::filterToTable(connection, QStringLiteral("document_settings"), settings);
        row.insert(QStringLiteral("is_synced"), 1);
        SqlUpsert::upsert(connection, QStringLiteral("document_settings"), row,
                          {QStringLiteral("doc_type"), QStringLiteral("school_id")});
    }
}

} // namespace StartupRepository
