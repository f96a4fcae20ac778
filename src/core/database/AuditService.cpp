#include "core/database/AuditService.h"

#include <memory>

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

AuditService::User AuditService::currentUser(SqlConnection &connection)
{
    User user;
    try {
        // Read here rather than through the sign-in service, whose calls are
        // queued on this same worker and cannot be awaited from it.
        const QVariantMap row = connection.queryOne(QStringLiteral(
            "SELECT id, username, role FROM users WHERE last_login IS NOT NULL AND last_login != '' "
            "ORDER BY last_login DESC LIMIT 1"));
        user.id = row.value(QStringLiteral("id"));
        const QVariant name = row.value(QStringLiteral("username"));
        const QVariant role = row.value(QStringLiteral("role"));
        if (!name.isNull())
            user.name = name;
        if (!role.isNull())
            user.role = role;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Audit Log Error: ") + QString::fromUtf8(e.what());
    }
    return user;
}

void AuditService::log(SqlConnection &connection, const QString &action, const QString &recordId,
                       const QString &tableName, const QVariantMap &details)
{
    log(connection, currentUser(connection), action, recordId, tableName, details);
}

void AuditService::log(SqlConnection &connection, const User &user, const QString &action, const QString &recordId,
                       const QString &tableName, const QVariantMap &details)
{
    try {
        const QVariant detailsText = details.isEmpty()
            ? QVariant()
            : QVariant(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(details)).toJson(QJsonDocument::Compact)));
        connection.exec(QStringLiteral("INSERT INTO audit_logs (id, school_id, user_id, user_name, user_role, table_name, "
                                       "record_id, action, details, timestamp, is_synced) VALUES (?,?,?,?,?,?,?,?,?,?,0)"),
                        {RecordConventions::newUuid(), RecordConventions::kSchoolKey, user.id, user.name, user.role,
                         tableName, recordId, action, detailsText, RecordConventions::nowTimestamp()});
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Audit Log Error: ") + QString::fromUtf8(e.what());
    }
}

QFuture<void> AuditService::log(const QString &action, const QString &recordId, const QString &tableName,
                                const QVariantMap &details, DatabaseHelper *helper)
{
    DatabaseHelper &db = helper ? *helper : DatabaseHelper::instance();
    QFuture<void> row = db.run([action, recordId, tableName, details](SqlConnection &connection) {
        log(connection, action, recordId, tableName, details);
    });
    // The worker runs jobs in turn, so the row's job has ended when the one
    // handed over next lets go of it; the opening's failure is reported
    // there, on the worker, and never reaches the caller. A step attached to
    // the row's future instead could run twice, the worker finishing it
    // meanwhile.
    struct Reported {
        explicit Reported(QFuture<void> f) : row(std::move(f)) {}
        Reported(const Reported &) = delete;
        Reported &operator=(const Reported &) = delete;
        QFuture<void> row;
        ~Reported()
        {
            try {
                row.waitForFinished();
            } catch (const std::exception &e) {
                // Only the opening can fail here; the row itself never throws.
                qWarning().noquote() << QStringLiteral("Audit Log Error: ") + QString::fromUtf8(e.what());
            } catch (...) {
            }
        }
    };
    return db.release(std::make_shared<Reported>(std::move(row)));
}
