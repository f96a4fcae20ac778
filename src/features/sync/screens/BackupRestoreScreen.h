#pragma once

#include <QWidget>

class DatabaseHelper;

// The "Backup & Restore" page (page "data_backup"): the school's manual
// backup, and for those who may replace the database, the restore card of
// the developer tools. UI thread only.
class BackupRestoreScreen : public QWidget {
    Q_OBJECT
public:
    BackupRestoreScreen(DatabaseHelper &db, bool mayRestore, QWidget *parent = nullptr);
};
