#pragma once

#include <QWidget>

// Shown when the first screen cannot be chosen because the database cannot
// be read: the error and a way to try again. Never leads to the first run,
// whose storage step would overwrite an existing school. UI thread only.
class StartupErrorScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartupErrorScreen(const QString &error, QWidget *parent = nullptr);

signals:
    void retryRequested();
};
