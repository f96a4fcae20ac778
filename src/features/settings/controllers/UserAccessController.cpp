/*
 * Holds the users rows in memory for the access editor, applies permission edits to them and
 * writes the changed ones to the database. The edit calls that take a section or a single key only
 * build a key list; they meet in setKeys, which checks the viewer's role, rewrites the row's
 * permission text and sets is_synced to 0. That 0 is the only mark by which the save picks its
 * rows, so no separate list of changes is kept. Roles are checked twice: against m_viewerRole on
 * an edit, and against a freshly fetched user on the save.
 */
#include "features/settings/controllers/UserAccessController.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/AccessRules.h"
#include "core/utils/Await.h"
#include "features/settings/data/SettingsRepository.h"
#include "features/settings/utils/PermissionCatalogue.h"

namespace {

const QString kPermissions = QStringLiteral("permissions");
const QString kIsSynced = QStringLiteral("is_synced");
const QString kRole = QStringLiteral("role");

// A missing or NULL role counts as "staff", so the permission checks get a usable role for such
// rows too.
QString roleOf(const QVariantMap &row)
{
    const QVariant role = row.value(kRole);
    return role.isValid() && !role.isNull() ? role.toString() : QStringLiteral("staff");
}

bool isUnsynced(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() == 0.0;
    default:
        return false;
    }
}

} // namespace

UserAccessController::UserAccessController(DatabaseHelper &db, CurrentUser currentUser, QObject *parent)
    : QObject(parent), m_db(db), m_currentUser(std::move(currentUser))
{
}

QFuture<void> UserAccessController::loadUsers()
{
    // QPromise cannot be copied, so both callbacks share it through a pointer that keeps it alive
    // until one of them finishes it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([](SqlConnection &c) { return SettingsRepository::loadUsers(c); }),
        [this, promise](const QList<QVariantMap> &rows) {
            m_users = rows;
            qInfo().noquote() << QStringLiteral("UserAccessController: Loaded %1 users.").arg(rows.size());
            emit changed();
            promise->finish();
        },
        [promise](std::exception_ptr error) {
            qWarning().noquote() << QStringLiteral("UserAccessController ERROR: ") + errorText(error);
            promise->finish();
        },
        this);
    return promise->future();
}

std::optional<QVariantMap> UserAccessController::user(const QString &id) const
{
    // Ids are compared as text, so a numeric id column matches as well. The caller gets a copy,
    // and changing it leaves the list alone.
    for (const QVariantMap &row : m_users) {
        if (row.value(QStringLiteral("id")).toString() == id)
            return row;
    }
    return std::nullopt;
}

bool UserAccessController::mayManage(const QString &targetRole) const
{
    return PermissionCatalogue::canManage(m_viewerRole, targetRole);
}

// The pointer leads into m_users and is valid only until that list is replaced or resized, so use
// it at once and do not hold it across an await.
QVariantMap *UserAccessController::find(const QString &userId)
{
    for (QVariantMap &row : m_users) {
        if (row.value(QStringLiteral("id")).toString() == userId)
            return &row;
    }
    return nullptr;
}

void UserAccessController::setKeys(const QString &userId, const QStringList &keys, bool value)
{
    QVariantMap *row = find(userId);
    // The null test must come first, since roleOf reads through the pointer.
    if (!row || !mayManage(roleOf(*row)))
        return;
    QVariantMap permissions;
    try {
        permissions = AccessRules::decodePermissions(row->value(kPermissions));
    } catch (const std::exception &) {
        // Unreadable maps start again from nothing, as the editor showed them.
    }
    // Keys outside the list keep their values, and a refusal is stored as false rather than
    // removed. A map {"a":true} with key "b" set to false becomes {"a":true,"b":false}.
    for (const QString &key : keys)
        permissions.insert(key, value);
    row->insert(kPermissions, QString::fromUtf8(
                                  QJsonDocument(QJsonObject::fromVariantMap(permissions)).toJson(QJsonDocument::Compact)));
    // This has to be a number: isUnsynced ignores text, and the save would pass the row by.
    row->insert(kIsSynced, 0);
    emit changed();
    emit edited();
}

void UserAccessController::togglePermission(const QString &userId, const QString &key, bool value)
{
    setKeys(userId, {key}, value);
}

void UserAccessController::setSection(const QString &userId, int sectionIndex, bool value)
{
    const auto &sections = PermissionCatalogue::sections();
    // The index is checked here because QList::at requires one within range.
    if (sectionIndex < 0 || sectionIndex >= sections.size())
        return;
    QStringList keys{sections.at(sectionIndex).mainKey};
    for (const auto &entry : sections.at(sectionIndex).entries)
        keys << entry.key;
    // Passing the keys together means one rewrite of the row and one pair of signals for the whole
    // section.
    setKeys(userId, keys, value);
}

void UserAccessController::setAll(const QString &userId, bool value)
{
    QStringList keys;
    for (const auto &section : PermissionCatalogue::sections()) {
        keys << section.mainKey;
        for (const auto &entry : section.entries)
            keys << entry.key;
    }
    setKeys(userId, keys, value);
}

void UserAccessController::restore(const QString &userId, const QVariant &permissions, const QVariant &isSynced)
{
    QVariantMap *row = find(userId);
    if (!row)
        return;
    // Both values go back together. With the permissions alone restored, is_synced would stay 0
    // and the next save would still write the row.
    row->insert(kPermissions, permissions);
    row->insert(kIsSynced, isSynced);
    emit changed();
}

QFuture<void> UserAccessController::saveUserPermissionsToDb()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Copied into both awaits below, so a failed user lookup and a failed write end the same
    // promise with their error.
    auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    // Without a callback the save goes on with no viewer, and pageRole decides what role that
    // gives.
    auto currentUser = m_currentUser ? m_currentUser()
                                     : QtFuture::makeReadyFuture(std::optional<QVariantMap>());
    await(
        currentUser,
        [this, promise, fail](const std::optional<QVariantMap> &viewer) {
            const QString role = AccessRules::pageRole(viewer);
            // The rows are collected before the database call and captured by value, so the work
            // passed to run never touches m_users. An edit made while the write is under way is
            // not part of it.
            QList<SettingsRepository::PermissionUpdate> updates;
            for (const QVariantMap &row : m_users) {
                // canManage is called directly with the fetched role, because mayManage would use
                // the stored m_viewerRole.
                if (isUnsynced(row.value(kIsSynced)) && PermissionCatalogue::canManage(role, roleOf(row)))
                    updates.append({row.value(QStringLiteral("id")).toString(), row.value(kPermissions)});
            }
            const QString stamp = RecordConventions::nowTimestamp();
            await(
                m_db.run([updates, stamp](SqlConnection &c) {
                    SettingsRepository::saveUserPermissions(c, updates, stamp);
                }),
                [promise] {
                    qInfo().noquote() << QStringLiteral("UserAccessController: Permissions persisted to SQLite.");
                    promise->finish();
                },
                fail, this);
        },
        fail, this);
    return promise->future();
}
