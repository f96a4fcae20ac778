#pragma once

#include <chrono>
#include <memory>

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QLockFile;

// One running program per data folder. The first run holds a lock file in
// the folder for as long as it runs; a later start on the same folder asks
// it, through a file beside the lock that the first run watches, to show its
// window, and ends. A lock whose run has died is taken over. Qt Core alone:
// a start that never reaches the cloud loads no network library for it.
// UI thread only (the answer and the request come through its event loop).
class SingleRun : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,      // this run holds the folder
        HandedOver, // the running program was asked to show its window and answered
        AlreadyOpen // another run holds the folder and did not answer in time
    };

    explicit SingleRun(QString folder, QObject *parent = nullptr);
    ~SingleRun() override;

    // Takes the folder, or asks its holder to show its window and waits up to
    // `wait` for it to answer. A folder that cannot hold a lock file (it
    // cannot be made or written) counts as First: the opening of the
    // database then says what is wrong with it.
    Claim claim(std::chrono::milliseconds wait = std::chrono::seconds(10));

signals:
    // Held by this run: another start on the folder asked for the window.
    void showRequested();

private:
    void answerRequest();

    const QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QFileSystemWatcher *m_watcher = nullptr;
};
