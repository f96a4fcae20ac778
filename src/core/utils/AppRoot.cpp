/*
 * Holds the single shared root and builds each controller on its first request.
 */
#include "core/utils/AppRoot.h"

#include "core/backup/BackupController.h"
#include "core/sync/SyncController.h"
#include "core/utils/CurrentUserSource.h"

AppRoot::AppRoot() = default;
// Defined here, where both controller types are complete, because unique_ptr needs that to delete
// them.
AppRoot::~AppRoot() = default;

AppRoot &AppRoot::instance()
{
    static AppRoot root;
    return root;
}

SyncController &AppRoot::syncController()
{
    if (!m_sync)
        m_sync = std::make_unique<SyncController>();
    return *m_sync;
}

BackupController &AppRoot::backupController()
{
    if (!m_backup)
        m_backup = std::make_unique<BackupController>();
    return *m_backup;
}

void AppRoot::reset()
{
    // References handed out earlier dangle after this.
    m_sync.reset();
    m_backup.reset();
}
