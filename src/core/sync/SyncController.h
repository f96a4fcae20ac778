#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/sync/SetAsideRows.h"
#include "core/sync/models/TableSyncResult.h"
#include "core/utils/Clock.h"

class DatabaseHelper;
class SyncPrompter;
class SyncRemote;

// The long-lived coordinator of the two-way table sync; one per run,
// created by AppRoot when first asked for. A run pulls, then pushes, every
// table in order on a thread of its own; the state below changes only on the
// UI thread, and `changed` follows every change. UI thread only.
class SyncController : public QObject {
    Q_OBJECT
public:
    explicit SyncController(QObject *parent = nullptr);
    ~SyncController() override;

    bool isSyncing() const { return m_isSyncing; }
    double progress() const { return m_progress; }
    QString currentTable() const { return m_currentTable; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString lastSyncTime() const { return m_lastSyncTime; }
    // A pull has been recorded on this database (read by updateLastSyncTime).
    bool hasSynced() const { return m_hasSynced; }
    // Where the office stands with the cloud; every page words the same state.
    enum class State { Syncing, NotSyncedYet, Synced, Interrupted };
    State state() const;
    const TableResults &tableResults() const { return m_tableResults; }
    // Adds to each table's result of this run (rows that went up with an
    // operation at another table's turn).
    void addTableResults(const QHash<QString, TableSyncResult> &results);
    // What the last run changed that the school should know of (a student
    // given a new registration number), one sentence each.
    const QStringList &notices() const { return m_notices; }
    void addNotices(const QStringList &lines);
    std::optional<Clock::TimePoint> lastManualSync() const { return m_lastManualSync; }
    const QStringList &tables() const;
    QString tableDisplayName(const QString &table) const;

    // The manual sync of the sidebar and the sync screen; the prompter asks
    // for the password and shows the message bar (null: no screen, no prompt).
    QFuture<void> syncAll(std::shared_ptr<SyncPrompter> prompter);
    // The sidebar's timer: a full sync when the oldest pull is an hour old.
    QFuture<void> autoSyncIfStale();
    // The last-sync text from the newest pull time.
    QFuture<void> updateLastSyncTime();
    QFuture<TableSyncResult> pullTableChanges(const QString &table);
    // How many of the cloud's rows wait aside, and the first `limit` of them,
    // read on the database worker.
    QFuture<SetAsideRows::Listing> setAsideRows(int limit);
    // At start-up: the settling a stopped run or program still owed on the
    // program's database. Whose money it moved joins the notices and the
    // sync log, as a run's would.
    QFuture<void> settleOwed(DatabaseHelper &database);

    // Where its collaborators come from; the defaults use AppRoot's cloud client,
    // DatabaseHelper::instance() and AppRoot's current-user source. Tests replace them.
    void setRemote(std::shared_ptr<SyncRemote> remote) { m_remote = std::move(remote); }
    void setDatabase(DatabaseHelper *db) { m_db = db; }
    void setMediaRootProvider(std::function<QString()> provider) { m_mediaRoot = std::move(provider); }
    void setCurrentUserProvider(std::function<QFuture<std::optional<QVariantMap>>()> p) { m_currentUser = std::move(p); }
    void setReauthenticator(std::function<QFuture<bool>(const QString &)> r) { m_reauth = std::move(r); }
    void setOnlineCheck(std::function<bool()> check) { m_isOnline = std::move(check); }

    static QString accessDeniedText() { return QStringLiteral("Access Denied: Required privileges not met."); }
    static QString throttledText() { return QStringLiteral("Data is already up to date."); }

signals:
    void changed();
    // A finished run wrote rows from the cloud: what pages show may be old.
    void rowsArrived();

private:
    QFuture<void> runManual(std::shared_ptr<SyncPrompter> prompter);
    QFuture<void> internalSync(bool keepResults);
    bool hasSession();
    DatabaseHelper &db();

    bool m_isSyncing = false;
    double m_progress = 0;
    QString m_currentTable;
    std::optional<QString> m_errorMessage;
    QString m_lastSyncTime = QStringLiteral("Never");
    bool m_hasSynced = false;
    TableResults m_tableResults;
    QStringList m_notices;
    bool m_broughtRows = false;
    std::optional<Clock::TimePoint> m_lastManualSync;

    std::shared_ptr<SyncRemote> m_remote;
    DatabaseHelper *m_db = nullptr;
    std::function<QString()> m_mediaRoot;
    std::function<QFuture<std::optional<QVariantMap>>()> m_currentUser;
    std::function<QFuture<bool>(const QString &)> m_reauth;
    std::function<bool()> m_isOnline;
};
