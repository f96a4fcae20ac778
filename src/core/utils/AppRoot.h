#pragma once

#include <memory>

class CloudClient;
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

    SyncController &syncController();
    BackupController &backupController();

    // Tests: drop the controllers so the next lookup makes new ones.
    void reset();

private:
    AppRoot();
    ~AppRoot();

    CloudClient *m_cloud = nullptr;
    std::unique_ptr<SyncController> m_sync;
    std::unique_ptr<BackupController> m_backup;
};
