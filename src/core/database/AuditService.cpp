#include "core/database/AuditService.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

void AuditService::log(SqlConnection &connection, const QString &action, const QString &recordId,
                       const QString &tableName, const QVariantMap &details)
{
    try {
        // The current user is read here rather than through the sign-in service,
        // whose calls are queued on this same worker and cannot be awaited from it.
        const QVariantMap user = connection.queryOne(QStringLiteral(
            "SELECT id, username, role FROM users WHERE last_login IS NOT NULL AND last_login != '' "
            "ORDER BY last_login DESC LIMIT 1"));
        const QVariant userName = user.value(QStringLiteral("username"));
        const QVariant userRole = user.value(QStringLiteral("role"));
        const QVariant detailsText = details.isEmpty()
            ? QVariant()
            : QVariant(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(details)).toJson(QJsonDocument::Compact)));
        connection.exec(QStringLiteral("INSERT INTO audit_logs (id, school_id, user_id, user_name, user_role, table_name, "
                                       "record_id, action, details, timestamp, is_synced) VALUES (?,?,?,?,?,?,?,?,?,?,0)"),
                        {RecordConventions::newUuid(), RecordConventions::kSchoolKey, user.value(QStringLiteral("id")),
                         userName.isNull() ? QVariant(QStringLiteral("System")) : userName,
                         userRole.isNull() ? QVariant(QStringLiteral("staff")) : userRole, tableName, recordId, action,
                         detailsText, RecordConventions::nowTimestamp()});
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Audit Log Error: ") + QString::fromUtf8(e.what());
    }
}

QFuture<void> AuditService::log(const QString &action, const QString &recordId, const QString &tableName,
                                const QVariantMap &details, DatabaseHelper *helper)
{
    DatabaseHelper &db = helper ? *helper : DatabaseHelper::instance();
    return db.run([action, recordId, tableName, details](SqlConnection &connection) {
                 log(connection, action, recordId, tableName, details);
             })
        .onFailed([](const std::exception &e) {
            // Only the opening can fail here; the row itself never throws.
            qWarning().noquote() << QStringLiteral("Audit Log Error: ") + QString::fromUtf8(e.what());
        });
}
