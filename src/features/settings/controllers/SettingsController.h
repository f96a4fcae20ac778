#pragma once

#include <optional>

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "features/settings/controllers/UserAccessController.h"

class DatabaseHelper;

// The settings page's working set: the school row and its edit copy, the
// document template and format choices, the school's overrides and the user
// list. Tabs change only the working set; one save writes it all and reads
// it back. UI thread only.
class SettingsController : public QObject {
    Q_OBJECT
public:
    SettingsController(DatabaseHelper &db, UserAccessController::CurrentUser currentUser, QObject *parent = nullptr);

    UserAccessController &userAccess() { return *m_users; }
    DatabaseHelper &database() const { return m_db; }

    // Finds the viewer's role, loads settings and users and points the media
    // store at the school's folder. The viewer role stays unset on failure.
    QFuture<void> initialise();
    QFuture<void> loadSettings();
    // Both transactions and the reload; fails with the first error.
    QFuture<void> saveAllToDatabase();
    // saveAllToDatabase, then the media store follows the saved folder
    // (the school's override first).
    QFuture<void> saveAndApply();

    void updateSchoolFieldLocally(const QString &key, const QString &value);
    void updateTemplateLocally(const QString &docType, const QString &templateId);
    void updateFormatLocally(const QString &docType, const QString &format);

    // Something was edited since the last load or save.
    bool hasUnsavedChanges() const { return m_dirty; }
    // A load or a save (with its reload) is running.
    bool isLoading() const { return m_loading || m_saving; }
    std::optional<QString> viewerRole() const { return m_viewerRole; }
    const std::optional<QVariantMap> &schoolRow() const { return m_school; }
    const QVariantMap &editCopy() const { return m_edit; }
    const QMap<QString, QString> &templates() const { return m_templates; }
    const QMap<QString, QString> &formats() const { return m_formats; }
    const QVariantMap &overrides() const { return m_overrides; }

signals:
    void changed();

private:
    void setLoading(bool loading);

    DatabaseHelper &m_db;
    UserAccessController::CurrentUser m_currentUser;
    UserAccessController *m_users;
    bool m_loading = false;
    bool m_saving = false;
    bool m_dirty = false;
    std::optional<QString> m_viewerRole;
    std::optional<QVariantMap> m_school;
    QVariantMap m_edit;
    QMap<QString, QString> m_templates;
    QMap<QString, QString> m_formats;
    QVariantMap m_overrides;
};
