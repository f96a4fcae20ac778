#pragma once

#include <functional>

#include <QFrame>

#include "core/backup/BackupKeys.h"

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
