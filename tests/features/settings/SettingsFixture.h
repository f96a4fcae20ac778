#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>

#include "common/TestDatabase.h"
#include "features/settings/controllers/UserAccessController.h"

// Shared by the settings tests: a signed-in viewer of a chosen role, users
// rows, and a wait that keeps the event loop turning for the continuations.
namespace SettingsFixture {

inline UserAccessController::CurrentUser viewer(const QVariant &role)
{
    return [role] {
        if (!role.isValid())
            return QtFuture::makeReadyFuture(std::optional<QVariantMap>());
        return QtFuture::makeReadyFuture(
            std::optional<QVariantMap>(QVariantMap{{QStringLiteral("id"), QStringLiteral("viewer")},
                                                   {QStringLiteral("role"), role}}));
    };
}

// True when the future finished within the time; its error, if any, stays in it.
template<class T>
bool finish(QFuture<T> future, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.isFinished();
}

// The error text of a finished future, or empty when it succeeded.
template<class T>
QString failure(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (...) {
        return errorText(std::current_exception());
    }
    return {};
}

inline void addUser(TestDatabase &db, const QString &id, const QString &username, const QVariant &role,
                    const QVariant &permissions = QVariant(), int isSynced = 1, const QVariant &email = QVariant())
{
    db.exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, permissions, role, is_synced, updated_at) "
                           "VALUES (?, 'Badr_qkldie_10', ?, ?, ?, ?, ?, 'old')"),
            {id, email, username, permissions, role, isSynced});
}

} // namespace SettingsFixture
