#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class DatabaseHelper;

// The settings page's user list: every users row as a changeable map, the
// permission changes made in the access editor, and their save. Changes are
// refused for users the viewer may not manage, and the save asks who is
// signed in again rather than trusting the role the page was opened with.
// UI thread only.
class UserAccessController : public QObject {
    Q_OBJECT
public:
    using CurrentUser = std::function<QFuture<std::optional<QVariantMap>>()>;

    UserAccessController(DatabaseHelper &db, CurrentUser currentUser, QObject *parent = nullptr);

    // Replaces the list; a failure keeps the old list and goes to the console.
    // The future always finishes without an error.
    QFuture<void> loadUsers();

    const QList<QVariantMap> &users() const { return m_users; }
    std::optional<QVariantMap> user(const QString &id) const;

    // The role of the person using the page, lower-cased.
    void setViewerRole(const QString &role) { m_viewerRole = role.toLower(); }
    QString viewerRole() const { return m_viewerRole; }
    bool mayManage(const QString &targetRole) const;

    // One key of one user, in memory; the row becomes unsynced. Nothing
    // happens for an unknown id or a user the viewer may not manage.
    void togglePermission(const QString &userId, const QString &key, bool value);
    // A catalogue section's main key and every sub key, or all sections.
    void setSection(const QString &userId, int sectionIndex, bool value);
    void setAll(const QString &userId, bool value);
    // Puts back a user's stored permissions and is_synced as they were.
    void restore(const QString &userId, const QVariant &permissions, const QVariant &isSynced);

    // Writes, in one transaction, the unsynced rows that the signed-in user
    // may manage. Fails with the database's error.
    QFuture<void> saveUserPermissionsToDb();

signals:
    void changed();
    // A permission was changed in memory (not a load or a restore).
    void edited();

private:
    QVariantMap *find(const QString &userId);
    void setKeys(const QString &userId, const QStringList &keys, bool value);

    DatabaseHelper &m_db;
    CurrentUser m_currentUser;
    QList<QVariantMap> m_users;
    QString m_viewerRole = QStringLiteral("staff");
};
