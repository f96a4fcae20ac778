#pragma once

#include <QObject>

// The long-lived sync controller; one per run, created by AppRoot when first
// asked for. UI thread only.
class SyncController : public QObject {
    Q_OBJECT
public:
    explicit SyncController(QObject *parent = nullptr);

signals:
    void changed();
};
