#pragma once

#include <exception>
#include <functional>

#include <QFrame>

#include "core/backup/BackupKeys.h"
#include "core/backup/BackupService.h"

class DatabaseHelper;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// Replaces the whole local database with the one in a backup archive, after
// a confirmation; on success the only way on is closing the program.
// UI thread only.
class DatabaseRestoreCard : public QFrame {
    Q_OBJECT
public:
    using KeysSource = std::function<BackupKeys()>;
    using Exit = std::function<void()>;

    // Without a keys source the packaged pair is used; without an exit the
    // application quits with status 0.
    explicit DatabaseRestoreCard(DatabaseHelper &db, KeysSource keys = {}, Exit exit = {}, QWidget *parent = nullptr);

    bool isRestoring() const { return m_restoring; }
    QDialog *successDialog() const { return m_success; }

signals:
    void restoreFinished(bool ok);

private:
    void pickAndRestore();
    void executeRestore(const QString &file);
    // Asked when the archive holds another school; true only for an explicit yes.
    bool confirmOtherSchool(const BackupService::School &current, const BackupService::School &archived);
    void replaceDatabase(const QString &file, const BackupKeys &keys);
    void restoreFailed(std::exception_ptr error);
    void setRestoring(bool restoring);
    void showSuccess();

    DatabaseHelper &m_db;
    KeysSource m_keys;
    Exit m_exit;
    bool m_restoring = false;
    QPushButton *m_select = nullptr;
    QWidget *m_veil = nullptr;
    QDialog *m_success = nullptr;
};
