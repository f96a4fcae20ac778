/*
 * Drives the exchange of an office's tables with the cloud and keeps the run's state for the page:
 * progress, error, per-table results and notices. A manual run goes through the throttle, the role
 * check and the session or password before it reaches internalSync; an automatic one checks
 * network, session, role and the age of the data instead. internalSync does the slow work on a
 * long-job thread, waits there for database jobs, and posts every change of the controller's
 * members back to the UI thread. Those members are therefore read and written on the UI thread
 * alone, and m_isSyncing is what keeps two runs from overlapping. Balances are settled after the
 * table loop, because they depend on the payments the pulls brought.
 */
#include "core/sync/SyncController.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include "core/media/StudentMediaService.h"
#include "core/cloud/CloudClient.h"
#include "core/cloud/NetworkStatus.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/SqlUpsert.h"
#include "core/sync/CloudSyncRemote.h"
#include "core/sync/SyncLogger.h"
#include "core/sync/SyncPrompter.h"
#include "core/sync/SyncProvider.h"
#include "core/sync/SyncReconciler.h"
#include "core/sync/SyncRemote.h"
#include "core/sync/SyncTables.h"
#include "core/utils/AccessRules.h"
#include "core/utils/AppError.h"
#include "core/utils/AppRoot.h"
#include "core/utils/CurrentUserSource.h"
#include "core/utils/LongJobs.h"
#include "core/utils/WhileAlive.h"

namespace {

QDateTime parseUtc(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A text without a zone is parsed as local time. setTimeSpec relabels it without shifting the
    // clock: "2024-03-05T10:00:00" stays 10:00 and becomes UTC, where an office five hours ahead
    // would otherwise get 05:00 UTC and every age would be five hours off. A text with an explicit
    // offset is not local time and is left alone.
    if (t.isValid() && t.timeSpec() == Qt::LocalTime && !text.endsWith(QLatin1Char('Z')))
        t.setTimeSpec(Qt::UTC); // the bookkeeping is always UTC
    return t;
}

// Runs fn on the UI thread later, if the controller still exists then.
template<class F>
void onUiThread(const QPointer<SyncController> &self, F fn)
{
    // Queued on the application object rather than on the controller, so the worker never uses a
    // controller that may be going away; the pointer is tested only when the call runs. Calls
    // posted from one thread run in the order they were posted, which the results of a run depend
    // on.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, fn] {
        if (self)
            fn(self.data());
    }, Qt::QueuedConnection);
}

// The run's error when tables failed without stopping it; none when every
// table went through.
std::optional<QString> failedTablesText(const TableResults &results)
{
    // Counts tables, not rows: one table with three failures and another with one give "2 table(s)
    // failed", followed by both names.
    QStringList failed;
    for (const QString &table : results.tables()) {
        if (results.value(table).failureCount > 0)
            failed << SyncTables::formatName(table);
    }
    if (failed.isEmpty())
        return std::nullopt;
    return QStringLiteral("Sync Interrupted: %1 table(s) failed (%2)").arg(failed.size()).arg(failed.join(QStringLiteral(", ")));
}

// Whether any row of a table that goes up is still waiting to go.
bool hasUnsyncedRows(SqlConnection &c)
{
    for (const QString &table : SyncTables::order()) {
        // A table without the is_synced column has to be skipped before the query below, which
        // would fail on it.
        if (!SyncTables::isPushed(table) || !c.tableColumns(table).contains(QStringLiteral("is_synced")))
            continue;
        // LIMIT 1 is enough, since one waiting row settles the question; a valid value means a row
        // was found, whatever it holds.
        if (c.scalar(QStringLiteral("SELECT 1 FROM ") + SqlUpsert::quoted(table) + QStringLiteral(" WHERE is_synced = 0 LIMIT 1")).isValid())
            return true;
    }
    return false;
}

// Rows of earlier tables that went up with an operation at a later table's
// turn count for their own table.
void addOtherTables(const QPointer<SyncController> &self, const QHash<QString, TableSyncResult> &others)
{
    // Nothing is posted for an empty set, since addTableResults would signal a change that did not
    // happen.
    if (others.isEmpty())
        return;
    onUiThread(self, [others](SyncController *c) { c->addTableResults(others); });
}

void reportRenumbering(const QPointer<SyncController> &self, const QList<SyncReconciler::Renumbering> &done)
{
    // Called on the worker: the lines are logged there at once, while the notices reach the
    // controller through the UI queue.
    if (done.isEmpty())
        return;
    QStringList lines;
    for (const SyncReconciler::Renumbering &r : done) {
        lines << SyncReconciler::describe(r);
        qInfo().noquote() << lines.last();
    }
    onUiThread(self, [lines](SyncController *c) { c->addNotices(lines); });
}

// Whose money the settling moved, in the run's notices.
void reportSettlement(const QPointer<SyncController> &self, const SyncReconciler::Settlement &settled)
{
    if (settled.notices.isEmpty())
        return;
    for (const QString &line : settled.notices)
        qInfo().noquote() << line;
    onUiThread(self, [lines = settled.notices](SyncController *c) { c->addNotices(lines); });
}

} // namespace

SyncController::SyncController(QObject *parent) : QObject(parent)
{
    // Media files and backups live under the media store's root.
    m_mediaRoot = [] { return StudentMediaService::baseDataFolder(); };
    // The source is looked up at each call, so one registered after this constructor is still
    // found. With none, the answer is "no user", and AccessRules decides on that as on any other.
    m_currentUser = [this] {
        if (CurrentUserSource *source = AppRoot::instance().currentUserSource())
            return source->currentUser(db());
        return QtFuture::makeReadyFuture(std::optional<QVariantMap>());
    };
    // Without a source the answer is false, which runManual shows as a failed authentication.
    m_reauth = [this](const QString &password) {
        if (CurrentUserSource *source = AppRoot::instance().currentUserSource())
            return source->reauthenticate(db(), password);
        return QtFuture::makeReadyFuture(false);
    };
    m_isOnline = [] { return NetworkStatus::instance().isOnline(); };
    // Unlike the user source, the client is looked up once, here. While m_remote is null,
    // hasSession answers false and a pull gives "Auth Error". It is shared so that a worker still
    // running keeps the remote alive after the controller is gone.
    if (CloudClient *cloud = AppRoot::instance().cloudClient())
        m_remote = std::make_shared<CloudSyncRemote>(cloud);
}

SyncController::~SyncController() = default;

const QStringList &SyncController::tables() const
{
    return SyncTables::order();
}

QString SyncController::tableDisplayName(const QString &table) const
{
    return SyncTables::displayName(table);
}

QFuture<SetAsideRows::Listing> SyncController::setAsideRows(int limit)
{
    return db().run([limit](SqlConnection &c) { return SetAsideRows::list(c, limit); });
}

DatabaseHelper &SyncController::db()
{
    // Bound to the shared instance at first use, unless a database was already set.
    if (!m_db)
        m_db = &DatabaseHelper::instance();
    return *m_db;
}

bool SyncController::hasSession()
{
    if (!m_remote)
        return false;
    // A session that cannot be read counts as none, as does an empty user id. A manual run then
    // asks for the password, and an automatic one is skipped.
    try {
        const auto id = m_remote->sessionUserId();
        return id && !id->isEmpty();
    } catch (const std::exception &) {
        return false;
    }
}

// The returned future says only that the request is over, not that it succeeded; the outcome is in
// state() and the error text. It is already finished when a run is under way, so a second click
// neither queues nor waits for one.
QFuture<void> SyncController::syncAll(std::shared_ptr<SyncPrompter> prompter)
{
    if (m_isSyncing)
        return QtFuture::makeReadyFuture();
    if (m_lastManualSync) {
        // The cast drops fractions: 14.9 seconds become 14 and are throttled, while 15.0 starts a
        // run. After a clock set back by a minute the count is about -60, and the run starts too.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - *m_lastManualSync).count();
        // "Up to date" only when it is true: after a failed run, or with rows
        // still waiting to go up, a second click syncs again. A clock set
        // back since says nothing of how long ago that was.
        if (seconds >= 0 && seconds < 15 && !m_errorMessage) {
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            auto finish = [promise] { promise->finish(); };
            onUi(db().run(&hasUnsyncedRows))
                .then(whileAlive(this, [this, prompter, finish, seconds](bool waiting) {
                    // The answer comes later, and another run may have begun meanwhile, so
                    // m_isSyncing is tested again. Rows waiting during such a run fall through to
                    // the log line, but the prompter's message is withheld because it would not be
                    // true.
                    if (waiting && !m_isSyncing) {
                        onUi(runManual(prompter))
                            .then(whileAlive(this, finish))
                            .onFailed(whileAlive(this, finish));
                        return;
                    }
                    qInfo().noquote() << QStringLiteral("🛡️ Sync throttled: Only %1 seconds since last click.").arg(seconds);
                    if (prompter && !waiting)
                        prompter->showMessage(throttledText(), 1000);
                    finish();
                }))
                .onFailed(whileAlive(this, finish));
            return promise->future();
        }
    }
    return runManual(std::move(prompter));
}

// Checks the role first, then the session, and asks for a password only when there is no session.
// Each way out finishes the promise, a refusal included, so the caller's wait ends normally and
// the reason stands in m_errorMessage.
QFuture<void> SyncController::runManual(std::shared_ptr<SyncPrompter> prompter)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    auto finish = [promise] { promise->finish(); };
    // A run that does not start: the reason is the error shown.
    auto refuse = [this, finish](const QString &why) {
        // The error also lifts the throttle in syncAll, so a refused user can try again at once.
        m_errorMessage = why;
        emit changed();
        finish();
    };
    const QString cancelled = QStringLiteral("Sync cancelled: Authentication required.");

    auto start = [this, finish] {
        // Taken when the run starts, not when it ends: a run of 20 seconds leaves no throttle
        // window behind it. Automatic runs do not set it, so a click right after one is not
        // throttled by it.
        m_lastManualSync = Clock::now();
        onUi(internalSync(false))
            .then(whileAlive(this, [finish] { finish(); }))
            .onFailed(whileAlive(this, [finish] { finish(); }));
    };
    auto afterRole = [this, prompter, finish, refuse, cancelled, start] {
        m_isOnline(); // asked, as every run does; the cloud calls tell the truth
        if (hasSession()) {
            start();
            return;
        }
        if (!prompter) {
            refuse(cancelled);
            return;
        }
        onUi(prompter->askPassword())
            .then(whileAlive(this,
                [this, finish, refuse, cancelled, start](const std::optional<QString> &password) {
                // No value and an empty password are both treated as a cancelled prompt, and no
                // call is made to the cloud.
                if (!password || password->isEmpty()) {
                    refuse(cancelled);
                    return;
                }
                // Set before the run proper, so that a click or an automatic sync arriving during
                // authentication returns at once. Both endings below have to clear it.
                m_isSyncing = true;
                m_currentTable = QStringLiteral("Authenticating with Cloud...");
                emit changed();
                // Shared by a wrong password and a call that failed, so either way the busy state
                // is cleared and the promise finished.
                auto refused = [this, finish] {
                    m_errorMessage = QStringLiteral("Authentication failed. Please check your password.");
                    m_isSyncing = false;
                    m_currentTable.clear();
                    emit changed();
                    finish();
                };
                onUi(m_reauth(*password))
                    .then(whileAlive(this, [this, refused, start](bool ok) {
                        if (!ok) {
                            refused();
                            return;
                        }
                        m_isSyncing = false; // the run sets it again at once
                        start();
                    }))
                    .onFailed(whileAlive(this, [refused] { refused(); }));
            }))
            .onFailed(whileAlive(this, [finish] { finish(); }));
    };

    // The user is fetched anew for each request, so a change of role counts from the next click. A
    // lookup that fails is answered like a role without the right: access is denied.
    onUi(m_currentUser())
        .then(whileAlive(this, [refuse, afterRole](const std::optional<QVariantMap> &user) {
            if (!AccessRules::maySync(user)) {
                refuse(accessDeniedText());
                return;
            }
            afterRole();
        }))
        .onFailed(whileAlive(this, [refuse] { refuse(accessDeniedText()); }));
    return result;
}

// Works silently: a skip or a failure before the run goes to the log and leaves m_errorMessage
// alone, so the page does not show an interruption nobody asked for. Unlike the manual path, it
// stops when the network is reported offline and never asks for a password.
QFuture<void> SyncController::autoSyncIfStale()
{
    if (m_isSyncing || !m_isOnline())
        return QtFuture::makeReadyFuture();
    if (!hasSession()) {
        qInfo().noquote() << QStringLiteral("Auto-sync skipped: No active cloud session.");
        return QtFuture::makeReadyFuture();
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    auto finish = [promise] { promise->finish(); };
    auto fail = [finish](const QString &why) {
        qWarning().noquote() << QStringLiteral("Auto-sync background error: ") + why;
        finish();
    };

    onUi(m_currentUser())
        .then(whileAlive(this, [this, finish, fail](const std::optional<QVariantMap> &user) {
            // The same rule as the manual sync: only these roles send the school's data.
            if (!AccessRules::maySync(user)) {
                qInfo().noquote() << QStringLiteral("Auto-sync skipped: ") + accessDeniedText();
                finish();
                return;
            }
            onUi(db().run([](SqlConnection &c) {
                    // MIN lets the table pulled longest ago decide: with pulls 10 and 70 minutes
                    // old the data counts as 70 minutes old and a run starts. With no pull time
                    // recorded the result is NULL, which reads as empty text and starts a run as
                    // well.
                    return c.scalar(QStringLiteral("SELECT MIN(last_pulled_at) as oldest_sync FROM sync_info")).toString();
                }))
                .then(whileAlive(this, [this, finish, fail](const QString &oldest) {
                    // A manual run may have started while the user and the pull time were being
                    // read.
                    if (m_isSyncing) {
                        finish();
                        return;
                    }
                    if (!oldest.isEmpty()) {
                        const QDateTime t = parseUtc(oldest);
                        if (!t.isValid()) {
                            fail(QStringLiteral("unreadable pull time ") + oldest);
                            return;
                        }
                        // Whole minutes, cut toward zero: 59 minutes 59 seconds give 59 and count
                        // as fresh, 60 minutes start a run. A pull time 30 seconds ahead gives 0
                        // and is still fresh; one five minutes ahead gives -5 and is not.
                        const qint64 minutes = (Clock::nowDateTime().toMSecsSinceEpoch() - t.toMSecsSinceEpoch()) / 60000;
                        // A pull "in the future" is a clock set back since: its age is unknown.
                        if (minutes >= 0 && minutes < 60) {
                            qInfo().noquote() << QStringLiteral("Auto-sync skipped: Data is fresh (%1 mins old).").arg(minutes);
                            finish();
                            return;
                        }
                    }
                    qInfo().noquote() << QStringLiteral("🚀 Starting Auto-Sync (Data is stale)...");
                    onUi(internalSync(true))
                        .then(whileAlive(this, [finish] { finish(); }))
                        .onFailed(whileAlive(this, [finish] { finish(); }));
                }))
                .onFailed(whileAlive(this, [fail](const std::exception &e) {
                    // The handler for std::exception has to come before the one without an
                    // argument, which takes whatever is left; the other way round the error's text
                    // would be lost.
                    fail(QString::fromUtf8(e.what()));
                }))
                .onFailed(whileAlive(this, [fail] { fail(QStringLiteral("unknown error")); }));
        }))
        .onFailed(whileAlive(this, [fail](const std::exception &e) { fail(QString::fromUtf8(e.what())); }))
        .onFailed(whileAlive(this, [fail] { fail(QStringLiteral("unknown error")); }));
    return result;
}

SyncController::State SyncController::state() const
{
    // The order matters: a run in progress hides an older error, and an error hides the fact that
    // earlier runs went through.
    if (m_isSyncing)
        return State::Syncing;
    if (m_errorMessage)
        return State::Interrupted;
    return m_hasSynced ? State::Synced : State::NotSyncedYet;
}

QFuture<void> SyncController::updateLastSyncTime()
{
    return onUi(db()
        .run([](SqlConnection &c) {
            // MAX here, where autoSyncIfStale takes MIN: the page shows the latest pull of any
            // table, while staleness is judged by the oldest.
            return c.scalar(QStringLiteral("SELECT MAX(last_pulled_at) as last_time FROM sync_info")).toString();
        }))
        .then(whileAlive(this, [this](const QString &latest) {
            if (latest.isEmpty())
                return;
            const QDateTime t = parseUtc(latest);
            // The throw ends in the returned future, so the caller has to handle it; the time
            // shown before stays as it was.
            if (!t.isValid())
                throw AppError(QStringLiteral("Unreadable pull time: ") + latest);
            // Shown in the office's local time and in the C locale, so 14:05 reads "2:05 PM"
            // whatever the system language.
            m_lastSyncTime = QLocale::c().toString(t.toLocalTime(), QStringLiteral("h:mm AP"));
            m_hasSynced = true;
            emit changed();
        }));
}

// Pulls one table outside a full run. The result goes to the caller only: it is not added to
// m_tableResults, m_isSyncing is not set and nothing is settled afterwards. The worker gets copies
// and pointers taken here, so it never touches the controller itself.
QFuture<TableSyncResult> SyncController::pullTableChanges(const QString &table)
{
    std::shared_ptr<SyncRemote> remote = m_remote;
    DatabaseHelper *database = &db();
    auto mediaRoot = m_mediaRoot;
    return QtConcurrent::run(longJobThreads(), [remote, database, mediaRoot, table]() -> TableSyncResult {
        if (!remote) {
            TableSyncResult refused;
            refused.fail(QStringLiteral("Auth Error"));
            return refused;
        }
        SyncProvider provider(*remote, *database);
        provider.setMediaRootProvider(mediaRoot);
        return provider.pullTableChanges(table);
    });
}

// Does outside a run what internalSync does first: finishes a settling left owed. Its notices are
// logged with an empty set of table results, since no table was exchanged.
QFuture<void> SyncController::settleOwed(DatabaseHelper &database)
{
    return onUi(database
        .run(&SyncReconciler::settleOwed))
        .then(whileAlive(this, [this](const std::optional<SyncReconciler::Settlement> &settled) {
            if (!settled || settled->notices.isEmpty())
                return;
            for (const QString &line : settled->notices)
                qInfo().noquote() << line;
            addNotices(settled->notices);
            SyncLogger::logSyncResult(TableResults(), std::nullopt, settled->notices);
        }));
}

// Runs the whole exchange; callers make sure no other run is active. The worker finishes any owed
// settling, then takes the tables in the order of SyncTables, pulling before pushing each, then
// settles balances and sends the settled tables once more. It returns the error that stopped it,
// or nothing, and the continuation at the end turns that into the controller's state. Failures of
// single tables do not stop the loop.
QFuture<void> SyncController::internalSync(bool keepResults)
{
    m_isSyncing = true;
    m_errorMessage.reset();
    m_progress = 0;
    // An automatic run leaves the earlier results in place and replaces them table by table, so a
    // table it does not reach keeps showing its last result.
    if (!keepResults)
        m_tableResults.clear();
    m_notices.clear();
    m_broughtRows = false;
    emit changed();

    std::shared_ptr<SyncRemote> remote = m_remote;
    DatabaseHelper *database = &db();
    // Read here, on the UI thread, so the worker uses one fixed folder for the whole run.
    const QString mediaRoot = m_mediaRoot();
    const QPointer<SyncController> self(this);

    QFuture<std::optional<QString>> work = QtConcurrent::run(longJobThreads(), [remote, database, mediaRoot, self]() -> std::optional<QString> {
        const QStringList &tables = SyncTables::order();
        const auto n = static_cast<double>(tables.size());
        std::unique_ptr<SyncProvider> provider;
        if (remote) {
            provider = std::make_unique<SyncProvider>(*remote, *database);
            provider->setMediaRootProvider([mediaRoot] { return mediaRoot; });
        }
        // A settling a stopped run or program still owed comes first.
        try {
            // result() blocks this worker until the database job is done and rethrows its
            // exception. A failure here ends the run before any table is touched.
            if (const auto owed = database->run(&SyncReconciler::settleOwed).result())
                reportSettlement(self, *owed);
        } catch (const std::exception &e) {
            return QStringLiteral("Sync Error: ") + QString::fromUtf8(e.what());
        }
        // Whether this run brought every payment and wallet movement the cloud had.
        bool moneyPulled = true;
        std::optional<QString> stopped;
        for (qsizetype i = 0; i < tables.size() && !stopped; ++i) {
            // The rest is left for the next run, as after a cut connection.
            if (longJobsEnding()) {
                stopped = QStringLiteral("Sync Error: The program is closing.");
                break;
            }
            const QString table = tables[i];
            // Counted when a table starts, not when it is done: with 20 tables the first shows
            // 0.05, and the last already shows 1.0 while it is still being exchanged.
            const double progress = static_cast<double>(i + 1) / n;
            onUiThread(self, [table, progress](SyncController *c) {
                c->m_currentTable = table;
                c->m_progress = progress;
                emit c->changed();
            });
            try {
                TableSyncResult pull;
                TableSyncResult push;
                // Without a remote the loop still goes on, so the refusal is recorded for each
                // table; stopped stays empty.
                if (!provider) {
                    pull.fail(QStringLiteral("Auth Error"));
                } else {
                    if (SyncTables::isPulled(table))
                        pull = provider->pullTableChanges(table);
                    if (!pull.notices.isEmpty())
                        onUiThread(self, [lines = pull.notices](SyncController *c) { c->addNotices(lines); });
                    // One failed row is enough: the settling is then told that the money on hand
                    // may be incomplete.
                    if (SyncTables::settledTables().contains(table) && pull.failureCount > 0)
                        moneyPulled = false;
                    // Before the push, so a number taken meanwhile never goes up twice.
                    if (table == QStringLiteral("students") && !pull.cloudUnreachable)
                        reportRenumbering(self, database->run(&SyncReconciler::renumberDuplicateRegistrations).result());
                    // Skipped when the pull could not reach the cloud, since the push would only
                    // wait for the same connection.
                    if (SyncTables::isPushed(table) && !pull.cloudUnreachable) {
                        push = provider->pushTableChanges(table);
                        addOtherTables(self, provider->takeOtherTables());
                    }
                }
                // Profiles come on every run whatever changed; they are no news.
                if (pull.successCount > 0 && table != QStringLiteral("users"))
                    onUiThread(self, [](SyncController *c) { c->m_broughtRows = true; });
                const TableSyncResult sum = pull + push;
                // This insert replaces the table's entry. The rows of other tables posted just
                // above belong to earlier tables, whose own inserts are already in the queue, so
                // they are added to those entries and not overwritten.
                onUiThread(self, [table, sum](SyncController *c) { c->m_tableResults.insert(table, sum); });
                // Every other table would wait out the same timeout; they are left for the next run.
                if (sum.cloudUnreachable)
                    stopped = QStringLiteral("Sync Error: ") + sum.errors.last();
            } catch (const std::exception &e) {
                // The exception skips the insert above, so this table's result is not recorded for
                // the run; setting stopped ends the loop.
                stopped = QStringLiteral("Sync Error: ") + QString::fromUtf8(e.what());
            } catch (...) {
                stopped = QStringLiteral("Sync Error: unknown error");
            }
        }
        // Balances stored for speed follow the payments of every office. The
        // settling a pull made owed runs however the run ended, so an office
        // cut off after the money tables has no money placed nowhere; only a
        // whole run sends what it changed (the tables it lives in were
        // pushed before the last payments came), a stopped one next time.
        try {
            std::optional<SyncReconciler::Settlement> settled;
            // Tables with failed rows do not set stopped, so such a run still settles in full,
            // with moneyPulled telling whether the payments are complete. A stopped run, or one
            // without a remote, only finishes what was owed.
            if (provider && !stopped)
                settled = database->run([moneyPulled](SqlConnection &c) { return SyncReconciler::settleBalances(c, moneyPulled); }).result();
            else
                settled = database->run(&SyncReconciler::settleOwed).result();
            if (settled)
                reportSettlement(self, *settled);
            if (provider && !stopped) {
                for (const QString &table : SyncTables::settledTables()) {
                    const TableSyncResult push = provider->pushTableChanges(table);
                    onUiThread(self, [table, push](SyncController *c) {
                        // Added to the entry, not put in its place, because the loop has already
                        // stored this table's first pull and push.
                        c->m_tableResults.insert(table, c->m_tableResults.value(table) + push);
                    });
                    addOtherTables(self, provider->takeOtherTables());
                    // The settled tables not yet sent are left for the next run. An unreachable
                    // result must carry at least one error, since last() may not be called on an
                    // empty list.
                    if (push.cloudUnreachable)
                        return QStringLiteral("Sync Error: ") + push.errors.last();
                }
            }
        } catch (const std::exception &e) {
            // An error that stopped the loop came first and is the one reported; the settling's
            // own error shows only when there was none.
            return stopped ? stopped : QStringLiteral("Sync Error: ") + QString::fromUtf8(e.what());
        }
        return stopped;
    });

    return onUi(work).then(whileAlive(this, [this](const std::optional<QString> &error) {
        // The log's critical line is for an error that stopped the run; a run
        // with failed tables is still interrupted for the tile and the page.
        const std::optional<QString> stopped = error;
        // Reads m_tableResults, so it relies on the updates the worker posted before it returned
        // having been applied by now.
        m_errorMessage = error ? error : failedTablesText(m_tableResults);
        // Cleared before changed() is emitted, so that whoever listens already sees the final
        // state.
        m_isSyncing = false;
        m_currentTable.clear();
        // Reads the time in its own job and signals again when it has it. A failure is only logged
        // and does not turn a finished sync into an interrupted one.
        onUi(updateLastSyncTime()).onFailed(whileAlive(this, [](const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Could not read the last sync time: ") + QString::fromUtf8(e.what());
        }));
        emit changed();
        SyncLogger::logSyncResult(m_tableResults, stopped, m_notices);
        if (m_broughtRows)
            emit rowsArrived();
    }));
}

void SyncController::addTableResults(const QHash<QString, TableSyncResult> &results)
{
    // value() gives an empty result for a table without an entry yet, so the sum also works for
    // the first one.
    for (auto it = results.begin(); it != results.end(); ++it)
        m_tableResults.insert(it.key(), m_tableResults.value(it.key()) + it.value());
    emit changed();
}

void SyncController::addNotices(const QStringList &lines)
{
    // Notices pile up until internalSync clears them at the start of the next run.
    m_notices << lines;
    emit changed();
}
