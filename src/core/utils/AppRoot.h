#pragma once

#include <memory>

class CloudClient;
class CurrentUserSource;
class SyncController;
class BackupController;

// The root of the screen tree: what start-up sets up once and every screen
// can reach. The two controllers are created when first asked for and live
// for the rest of the run. UI thread only.
class AppRoot {
public:
    static AppRoot &instance();

    // Set by start-up before any screen exists; null only in tests without a cloud.
    void setCloudClient(CloudClient *client) { m_cloud = client; }
    CloudClient *cloudClient() const { return m_cloud; }

    // Set by start-up with the sign-in feature's source; without one (tests
    // that replace the controllers' providers) nobody is signed in.
    void setCurrentUserSource(std::shared_ptr<CurrentUserSource> source) { m_user = std::move(source); }
    CurrentUserSource *currentUserSource() const { return m_user.get(); }

    SyncController &syncController();
    BackupController &backupController();

    // Tests: drop the controllers so the next lookup makes new ones.
    void reset();

private:
    AppRoot();
    ~AppRoot();

    CloudClient *m_cloud = nullptr;
    std::shared_ptr<CurrentUserSource> m_user;
    std::unique_ptr<SyncController> m_sync;
    std::unique_ptr<BackupController> m_backup;
};
