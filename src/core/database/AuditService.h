#pragma once

#include <QFuture>
#include <QString>
#include <QVariantMap>

class DatabaseHelper;
class SqlConnection;

// The audit trail of registry changes: one audit_logs row per change, naming
// the signed-in user. Never passes an error to its caller; a lost row is
// reported on the console.
class AuditService {
public:
    // Whom the rows name: the user who signed in last, or "System" / "staff".
    struct User {
        QVariant id;
        QVariant name = QStringLiteral("System");
        QVariant role = QStringLiteral("staff");
    };

    // Runs on the database worker, inside the caller's job, so a registry write
    // and its audit row commit or roll back together.
    static void log(SqlConnection &connection, const QString &action, const QString &recordId,
                    const QString &tableName, const QVariantMap &details = {});
    // The same for a job that writes many rows: the user is read once, by
    // currentUser, and given to each row. Neither throws.
    static User currentUser(SqlConnection &connection);
    static void log(SqlConnection &connection, const User &user, const QString &action, const QString &recordId,
                    const QString &tableName, const QVariantMap &details = {});

    // Any thread: queues the row on the helper's worker (the process-wide
    // helper when none is given); callers need not wait for it.
    static QFuture<void> log(const QString &action, const QString &recordId, const QString &tableName,
                             const QVariantMap &details = {}, DatabaseHelper *helper = nullptr);
};
