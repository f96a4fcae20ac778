#pragma once

#include <QObject>

// The long-lived backup controller; one per run, created by AppRoot when
// first asked for. UI thread only.
class BackupController : public QObject {
    Q_OBJECT
public:
    explicit BackupController(QObject *parent = nullptr);

signals:
    void changed();
};
