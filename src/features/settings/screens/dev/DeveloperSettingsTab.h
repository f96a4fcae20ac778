#pragma once

#include <QWidget>

class BackupInspectorCard;
class DatabaseHelper;
class MediaRepairCard;
class PathConfigurationCard;
class SettingsController;

// The "DEVELOPER" tab: media root and logo, snapshots, media repair, the
// database inspector and the restore. UI thread only.
class DeveloperSettingsTab : public QWidget {
    Q_OBJECT
public:
    DeveloperSettingsTab(SettingsController &controller, DatabaseHelper &db, QWidget *parent = nullptr);

    PathConfigurationCard *pathCard() const { return m_path; }
    BackupInspectorCard *backupCard() const { return m_backups; }
    MediaRepairCard *repairCard() const { return m_repair; }

private:
    PathConfigurationCard *m_path = nullptr;
    BackupInspectorCard *m_backups = nullptr;
    MediaRepairCard *m_repair = nullptr;
};
