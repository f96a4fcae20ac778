// The real program, signed in on an office of a few thousand students, its
// window closed while the expense log's PDF is drawn into its working file, a
// sync waits on a cloud that does not answer and a backup runs. Started by
// tst_program_end, which checks how the process ends.
//
//   closed_mid_work <cloud url> <anon key> <email> <password> <user id> <rows>
//
// Before closing it writes one line, "closing: sync=1 backup=1 document=1",
// saying which jobs were running; it exits with 3 when a step fails.

#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUuid>

#include "Program.h"
#include "component/DataExportComponent.h"
#include "core/backup/BackupController.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/SyncController.h"
#include "core/utils/AppRoot.h"
#include "core/utils/UiFuture.h"
#include "core/utils/WhileAlive.h"
#include "features/auth/screens/KolvaneApp.h"
#include "features/dashboard/screens/DashboardScreen.h"

using namespace Qt::StringLiterals;

namespace {

struct Args {
    QString url, anonKey, email, password, userId;
    int rows = 0; // students, and as many expenses
};

void say(const QString &line)
{
    fprintf(stdout, "%s\n", qPrintable(line));
    fflush(stdout);
}

void fail(const QString &why)
{
    say(u"failed: "_s + why);
    QCoreApplication::exit(3);
}

// The school, the cloud's principal signed in here before, its students and expenses.
void seedOffice(DatabaseHelper &db, const Args &args)
{
    db.transaction([&args](SqlConnection &c) {
          const QString now = RecordConventions::nowTimestamp();
          c.exec(u"INSERT INTO schools (id, name, updated_at, is_synced) VALUES (?, 'Badr Academy', ?, 1)"_s,
                 {RecordConventions::kSchoolKey, now});
          c.exec(u"INSERT INTO users (id, school_id, email, username, password_hash, role, last_login, updated_at, "
                 "is_synced) VALUES (?, ?, ?, 'Principal', '$2b$x', 'principal', ?, ?, 1)"_s,
                 {args.userId, RecordConventions::kSchoolKey, args.email, now, now});
          c.exec(u"INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES ('cat-1', ?, 'Maintenance', ?)"_s,
                 {RecordConventions::kSchoolKey, now});
          const QString today = QDate::currentDate().toString(Qt::ISODate);
          for (int i = 0; i < args.rows; ++i) {
              c.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
                     "status, updated_at) VALUES (?, 'cat-1', ?, '1250.50', 'Cash', ?, ?, 'Active', ?)"_s,
                     {QUuid::createUuid().toString(QUuid::WithoutBraces), RecordConventions::kSchoolKey, today,
                      u"Supplier %1"_s.arg(i + 1), now});
          }
          const QStringList grades{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s};
          for (int i = 0; i < args.rows; ++i) {
              c.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, batch, "
                     "status, updated_at) VALUES (?, ?, ?, ?, ?, 'A', ?, '2081', 'active', ?)"_s,
                     {QUuid::createUuid().toString(QUuid::WithoutBraces), RecordConventions::kSchoolKey,
                      u"Student%1"_s.arg(i + 1), u"Shrestha"_s, grades.at(i % grades.size()), QString::number(i / 10 + 1),
                      now});
          }
      }).waitForFinished();
}

// Drives the window as a clerk would, each step once the one before is
// known to have taken hold. Checked on the window's thread.
class Driver : public QObject {
public:
    Driver(KolvaneApp &window, CloudClient &cloud, Args args)
        : QObject(&window), m_window(window), m_cloud(cloud), m_args(std::move(args))
    {
        connect(&m_tick, &QTimer::timeout, this, [this] { check(); });
        // The worker is let go as the program starts its end, whatever the step.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { openWorker(); });
        m_tick.start(20);
        when([this] { return dashboard() && !dashboard()->isLoading(); }, [this] { signIn(); });
    }
    ~Driver() override { openWorker(); }

private:
    DashboardScreen *dashboard() const { return qobject_cast<DashboardScreen *>(m_window.currentScreen()); }

    void when(std::function<bool()> ready, std::function<void()> then)
    {
        m_ready = std::move(ready);
        m_then = std::move(then);
    }
    void check()
    {
        if (!m_ready || !m_ready())
            return;
        m_ready = nullptr;
        auto then = std::move(m_then);
        then();
    }

    void signIn()
    {
        say(u"step: signIn"_s);
        onUi(m_cloud.signInWithPassword(m_args.email, m_args.password))
            .then(whileAlive(this, [this](const CloudSession &) { startSync(); }))
            .onFailed(whileAlive(this, [](const std::exception &e) { fail(QString::fromUtf8(e.what())); }));
    }

    // The sidebar's sync: its cloud calls hang at the stand-in.
    void startSync()
    {
        say(u"step: startSync"_s);
        SyncController &sync = AppRoot::instance().syncController();
        static_cast<void>(sync.syncAll(nullptr));
        when([&sync] { return sync.isSyncing(); }, [this] { openExpenseList(); });
    }

    void openExpenseList()
    {
        say(u"step: openExpenseList"_s);
        dashboard()->navigate(u"expenditure_mgmt"_s);
        when([this] { return dashboard()->currentPageId() == u"expenditure_mgmt"_s && button(u"loadButton"_s); },
             [this] {
                 // LOAD, as the clerk does before the log shows.
                 button(u"loadButton"_s)->click();
                 when(
                     [this] {
                         auto *table = dashboard()->currentPage()->findChild<QAbstractItemView *>(u"expenseTable"_s);
                         return table && table->model() && table->model()->rowCount() > 0;
                     },
                     [this] { holdWorker(); });
             });
    }

    QAbstractButton *button(const QString &name) const
    {
        QWidget *page = dashboard()->currentPage();
        return page ? page->findChild<QAbstractButton *>(name) : nullptr;
    }

    // The database worker held: the backup and the document's first rows
    // wait there, so neither can end before the window closes.
    void holdWorker()
    {
        say(u"step: holdWorker"_s);
        m_workerHeld = true;
        static_cast<void>(DatabaseHelper::instance().run([holding = m_holding, gate = m_gate](SqlConnection &) {
            holding->release();
            gate->acquire();
        }));
        when([this] { return m_holding->tryAcquire(); }, [this] { startBackup(); });
    }

    void startBackup()
    {
        say(u"step: startBackup"_s);
        BackupController &backup = AppRoot::instance().backupController();
        static_cast<void>(backup.runManualBackup());
        if (!backup.isBackingUp()) {
            fail(u"the backup did not start: "_s + backup.failureMessage());
            return;
        }
        startDocument();
    }

    // The expense log's PDF, drawn on a long job's thread into a working
    // file from rows read a slice at a time.
    void startDocument()
    {
        say(u"step: startDocument"_s);
        QWidget *page = dashboard()->currentPage();
        m_bar = page->findChild<DataExportComponent *>();
        auto *pdf = page->findChild<QToolButton *>(u"exportPdfButton"_s);
        if (!m_bar || !pdf) {
            fail(u"the expense list has no PDF button"_s);
            return;
        }
        pdf->click();
        // Its working folder is made as the drawing starts; the drawing then
        // waits for its first rows.
        when([] { return !QDir::temp().entryList({u"kolvane-work-*"_s}, QDir::Dirs).isEmpty(); },
             [this] { close(); });
    }

    void close()
    {
        const SyncController &sync = AppRoot::instance().syncController();
        say(u"closing: sync=%1 backup=%2 document=%3"_s.arg(int(sync.isSyncing()))
                .arg(int(AppRoot::instance().backupController().isBackingUp()))
                .arg(int(m_bar && m_bar->isBusy())));
        m_tick.stop();
        // As the title bar's close button does.
        m_window.close();
    }

    void openWorker()
    {
        if (m_workerHeld) {
            m_workerHeld = false;
            m_gate->release();
        }
    }

    KolvaneApp &m_window;
    CloudClient &m_cloud;
    QPointer<DataExportComponent> m_bar;
    Args m_args;
    QTimer m_tick;
    std::function<bool()> m_ready;
    std::function<void()> m_then;
    bool m_workerHeld = false;
    // Shared with the job on the worker, which may outlive the window.
    std::shared_ptr<QSemaphore> m_holding = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 7) {
        say(u"usage: closed_mid_work <cloud url> <anon key> <email> <password> <user id> <rows>"_s);
        return 2;
    }
    Args args{QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
              QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]), QString::fromLocal8Bit(argv[6]).toInt()};
    // Nothing of the machine's own Kolvane is touched.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::addLibraryPath(QStringLiteral(KOLVANE_MODULE_DIR));

    StartHooks hooks;
    hooks.cloud = [&args](CloudClient::Options &options) {
        options.url = args.url;
        options.anonKey = args.anonKey;
        // Far beyond the test: only the program's end ends a hanging call.
        options.timeoutMs = 600'000;
        options.autoRefresh = false;
    };
    hooks.prepare = [&args](DatabaseHelper &db) { seedOffice(db, args); };
    hooks.started = [&args](KolvaneApp &window, CloudClient &cloud) { new Driver(window, cloud, args); };
    return runProgram(argc, argv, hooks);
}
