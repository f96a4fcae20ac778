#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariantMap>

class SqlConnection;

// The SQL of the settings page: the school row, its document choices and
// overrides, and the users' permission maps. Runs on the database worker;
// throws AppError with the text the page shows.
namespace SettingsRepository {

// The columns of `schools` the settings save writes, in order.
const QStringList &editableSchoolColumns();
// "marksheet", "transfer_cert", "character_cert".
const QStringList &documentTypes();

struct Loaded {
    std::optional<QVariantMap> school; // none when `schools` is empty
    QVariantMap overrides; // feature_value may be NULL
    QMap<QString, QString> templates;
    QMap<QString, QString> formats; // NULL read as "both"
};

// Reads the first school row; the overrides are those of that school, or of
// `heldSchoolId` when there is no row (the page keeps what it held).
Loaded load(SqlConnection &connection, const QVariant &heldSchoolId);

struct DocumentRow {
    QString docType;
    QString templateId;
    QString displayFormat;
};

struct SaveRequest {
    QString schoolId; // the loaded row's; no school row means no write at all
    QList<QPair<QString, QVariant>> schoolValues;
    QList<DocumentRow> documents;
    QString timestamp;
};

// One transaction: the school row's update and each document row stored
// (replacing the row with the same doc_type and school), all unsynced.
void saveSettings(SqlConnection &connection, const SaveRequest &request);

QList<QVariantMap> loadUsers(SqlConnection &connection);

struct PermissionUpdate {
    QString id;
    QVariant permissions;
};
// One transaction: each user's permissions, unsynced, stamped.
void saveUserPermissions(SqlConnection &connection, const QList<PermissionUpdate> &updates, const QString &timestamp);

} // namespace SettingsRepository
