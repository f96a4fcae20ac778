#pragma once

#include <QFrame>
#include <QString>

#include "features/settings/utils/dev/MediaRepair.h"

class DatabaseHelper;
class QPushButton;
class QStackedWidget;

// Fetches from the cloud bucket the photos and documents that the records
// name but the media folder lacks. UI thread only.
class MediaRepairCard : public QFrame {
    Q_OBJECT
public:
    // Without a fetch the process-wide cloud client is used.
    MediaRepairCard(DatabaseHelper &db, const QString &mediaRoot, MediaRepair::Fetch fetch = {},
                    QWidget *parent = nullptr);

    void setMediaRoot(const QString &mediaRoot) { m_root = mediaRoot; }
    bool isRepairing() const { return m_repairing; }

signals:
    void repairFinished(const QString &message);

private:
    void handleMediaRepair();
    void setRepairing(bool repairing);

    DatabaseHelper &m_db;
    QString m_root;
    MediaRepair::Fetch m_fetch;
    bool m_repairing = false;
    QPushButton *m_button = nullptr;
    QStackedWidget *m_iconStack = nullptr;
};
