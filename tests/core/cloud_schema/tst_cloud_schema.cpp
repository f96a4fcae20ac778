// cloud/schema.sql, the file a school applies to its own cloud project,
// against a real PostgreSQL 15 started in a temporary folder, with a small
// stand-in for what the hosted service provides (roles, auth.uid(), storage).
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestMain.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SqlConnection.h"
#include "core/utils/NepalDay.h"

using namespace Qt::StringLiterals;

namespace {

const QString kBadr = QStringLiteral("Badr_qkldie_10");
const QString kEverest = QStringLiteral("Everest_x7k2_04");
const QString kBadrPrincipal = QStringLiteral("6f1c2a9e-3b7d-4e5a-9c21-8d4f0b7a1e63");
const QString kBadrTeacher = QStringLiteral("0b9e7f3a-1c2d-4e5f-8a9b-0c1d2e3f4a5b");
const QString kEverestPrincipal = QStringLiteral("5d4c3b2a-9f8e-4d7c-b6a5-e4f3d2c1b0a9");
const QString kBadrAdmin = QStringLiteral("a0a1a2a3-b4b5-4c6c-8d7d-e8e9f0f1f2f3");
const QString kBadrDeveloper = QStringLiteral("d0d1d2d3-e4e5-4f6f-8a7a-b8b9c0c1c2c3");
const QString kManage = QStringLiteral("Insufficient permissions to modify this user.");
const QString kAnon = QStringLiteral("anon");

QString sourceFile(const QString &path)
{
    return qEnvironmentVariable("KOLVANE_SOURCE_DIR") + QLatin1Char('/') + path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct PsqlResult {
    bool ok = false;
    QString out;
    QString err;
};

// A throwaway PostgreSQL server: its own folder, a free loopback port, a
// password for its one superuser; stopped and removed when it goes. initdb
// refuses to run as root, so under root the server runs as `postgres`.
class PostgresServer {
public:
    static QString bin(const QString &name) { return QStringLiteral("/usr/lib/postgresql/15/bin/") + name; }
    static bool installed()
    {
        return QFileInfo(bin(QStringLiteral("initdb"))).isExecutable() && QFileInfo(bin(QStringLiteral("pg_ctl"))).isExecutable()
               && QFileInfo(bin(QStringLiteral("psql"))).isExecutable();
    }

    ~PostgresServer() { stop(); }

    bool start()
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kolvane-pg-XXXXXX"));
        if (!m_dir->isValid())
            return fail(QStringLiteral("no temporary folder: ") + m_dir->errorString());
        m_password = QStringLiteral("pw-") + QString::number(QRandomGenerator::global()->generate64(), 36);
        QFile pw(m_dir->filePath(QStringLiteral("pw")));
        if (!pw.open(QIODevice::WriteOnly) || pw.write(m_password.toUtf8() + '\n') < 0)
            return fail(QStringLiteral("password file not written"));
        pw.close();
        if (::geteuid() == 0) {
            const passwd *account = ::getpwnam("postgres");
            if (!account)
                return fail(QStringLiteral("running as root and there is no postgres account"));
            m_runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"),
                                                       {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                        QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
            if (m_runuser.isEmpty())
                return fail(QStringLiteral("running as root and runuser is missing"));
            for (const QString &path : {m_dir->path(), pw.fileName()}) {
                if (::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) != 0)
                    return fail(QStringLiteral("cannot hand %1 to postgres").arg(path));
            }
        }
        if (!runAsServer({bin(QStringLiteral("initdb")), QStringLiteral("-D"), dataDir(), QStringLiteral("-U"),
                          QStringLiteral("kolvane"), QStringLiteral("--auth=scram-sha-256"),
                          QStringLiteral("--pwfile=") + pw.fileName(), QStringLiteral("-E"), QStringLiteral("UTF8"),
                          QStringLiteral("--no-locale"), QStringLiteral("-N")}))
            return false;
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return fail(QStringLiteral("no free port"));
        m_port = probe.serverPort();
        probe.close();
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                    .arg(m_port)
                                    .arg(m_dir->path());
        if (!runAsServer({bin(QStringLiteral("pg_ctl")), QStringLiteral("-D"), dataDir(), QStringLiteral("-l"),
                          m_dir->filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
                          QStringLiteral("60"), QStringLiteral("-o"), options, QStringLiteral("start")}))
            return false;
        m_running = true;
        return true;
    }

    void stop()
    {
        if (m_running) {
            runAsServer({bin(QStringLiteral("pg_ctl")), QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
            m_running = false;
        }
        m_dir.reset();
    }

    QString errorString() const { return m_error; }

    // Runs the script as the superuser, in one session, stopping at the first error.
    PsqlResult psql(const QString &script) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), m_password);
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("20"));
        process.setProcessEnvironment(env);
        process.start(bin(QStringLiteral("psql")),
                      {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
                       QStringLiteral("-U"), QStringLiteral("kolvane"), QStringLiteral("-d"), QStringLiteral("postgres"),
                       QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                       QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")});
        process.write(script.toUtf8());
        process.closeWriteChannel();
        PsqlResult result;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            result.err = QStringLiteral("psql did not finish");
            return result;
        }
        result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        result.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return result;
    }

    // The statements as the service runs a request: in a transaction, as the
    // role the request's key gives, with the request's claims; rolled back,
    // after `check` has read the outcome as the owner.
    PsqlResult request(const QString &user, const QString &statements, const QString &check = {}) const
    {
        QString script = QStringLiteral("begin;\n");
        if (user == kAnon) {
            script += QStringLiteral("set local role anon;\n");
        } else {
            script += QStringLiteral("set local role authenticated;\nset local request.jwt.claims = '{\"sub\": \"%1\", "
                                     "\"role\": \"authenticated\"}';\n")
                          .arg(user);
        }
        script += statements + QStringLiteral(";\nreset role;\n");
        if (!check.isEmpty())
            script += check + QStringLiteral(";\n");
        script += QStringLiteral("rollback;\n");
        return psql(script);
    }

private:
    QString dataDir() const { return m_dir->filePath(QStringLiteral("data")); }

    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    bool runAsServer(QStringList command)
    {
        QProcess process;
        QString program = command.takeFirst();
        if (!m_runuser.isEmpty()) {
            command.prepend(program);
            command = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + command;
            program = m_runuser;
        }
        // The server inherits nothing of ours: no terminal, output to files.
        const QString log = m_dir->filePath(QStringLiteral("commands.log"));
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(log, QIODevice::Append);
        process.setStandardErrorFile(log, QIODevice::Append);
        process.setWorkingDirectory(m_dir->path());
        process.start(program, command);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            process.kill();
            process.waitForFinished();
            return fail(QStringLiteral("%1 failed:\n%2\n%3")
                            .arg(program, QString::fromLocal8Bit(readAll(log)),
                                 QString::fromLocal8Bit(readAll(m_dir->filePath(QStringLiteral("server.log"))))));
        }
        return true;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_runuser;
    QString m_password;
    QString m_error;
    quint16 m_port = 0;
    bool m_running = false;
};

// Two schools, a principal each, a teacher at Badr, a parent each and a file each.
const char *kTwoSchools = R"(
insert into public.schools (id, name, updated_at) values
  ('Badr_qkldie_10', 'Badr Academy', '2024-04-14T09:00:00+05:45'),
  ('Everest_x7k2_04', 'Everest School', '2024-04-14T09:00:00+05:45');
insert into public.profiles (id, school_id, full_name, role, permissions, is_active) values
  ('6f1c2a9e-3b7d-4e5a-9c21-8d4f0b7a1e63', 'Badr_qkldie_10', 'Sita Sharma', 'principal', '{}', true),
  ('0b9e7f3a-1c2d-4e5f-8a9b-0c1d2e3f4a5b', 'Badr_qkldie_10', 'Hari Thapa', 'teacher', '{"aca_exams": true}', true),
  ('a0a1a2a3-b4b5-4c6c-8d7d-e8e9f0f1f2f3', 'Badr_qkldie_10', 'Gita Karki', 'Admin', '{}', true),
  ('d0d1d2d3-e4e5-4f6f-8a7a-b8b9c0c1c2c3', 'Badr_qkldie_10', 'Dev Rai', 'developer', '{}', true),
  ('5d4c3b2a-9f8e-4d7c-b6a5-e4f3d2c1b0a9', 'Everest_x7k2_04', 'Maya Gurung', 'Principal', '{}', true);
insert into public.parents (id, school_id, father_name) values
  ('p-badr', 'Badr_qkldie_10', 'Ram Sharma'), ('p-everest', 'Everest_x7k2_04', 'Bir Gurung');
insert into storage.objects (bucket_id, name) values
  ('student-media', 'Badr_qkldie_10/profiles/a.dat'), ('student-media', 'Everest_x7k2_04/profiles/a.dat');
)";

// A row as the push sends it: insert, or update of the columns sent where the key exists.
QString upsertParent(const QString &id, const QString &school, const QString &name)
{
    return QStringLiteral("insert into public.parents (id, school_id, father_name) values ('%1', '%2', '%3') "
                          "on conflict (id) do update set school_id = excluded.school_id, father_name = excluded.father_name")
        .arg(id, school, name);
}

QString upsertProfile(const QString &id, const QString &school, const QString &role, bool active,
                      const QString &permissions = QStringLiteral("{}"))
{
    return QStringLiteral("insert into public.profiles (id, school_id, full_name, role, permissions, is_active) "
                          "values ('%1', '%2', 'Name', '%3', '%4', %5) on conflict (id) do update set "
                          "school_id = excluded.school_id, role = excluded.role, permissions = excluded.permissions, "
                          "is_active = excluded.is_active")
        .arg(id, school, role, permissions, active ? QStringLiteral("true") : QStringLiteral("false"));
}

// Batches as the push sends several tables in one request.
QString pushRows(const QString &batches)
{
    return QStringLiteral("select public.push_rows('%1'::jsonb)").arg(batches);
}

QString parentBatch(const QString &id, const QString &school, const QString &name, bool onlyNew = false)
{
    return QStringLiteral(R"({"table": "parents", "rows": [{"id": "%1", "school_id": "%2", "father_name": "%3"}], )"
                          R"("on_conflict": ["id"], "only_new": %4})")
        .arg(id, school, name, onlyNew ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

class TestCloudSchema : public QObject {
    Q_OBJECT
private:
    PostgresServer m_server;
    bool m_up = false;

    void requireServer()
    {
        if (!m_up)
            QSKIP("PostgreSQL 15 is not installed (scripts/setup.sh installs it)");
    }

private slots:
    void initTestCase()
    {
        if (!PostgresServer::installed())
            return;
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        const auto service = m_server.psql(QString::fromUtf8(readAll(sourceFile(QStringLiteral("tests/data/cloud/service_standin.sql")))));
        QVERIFY2(service.ok, qPrintable(service.err));
        const QString schema = QString::fromUtf8(readAll(sourceFile(QStringLiteral("cloud/schema.sql"))));
        QVERIFY(!schema.isEmpty());
        for (int pass = 1; pass <= 2; ++pass) {
            const auto applied = m_server.psql(schema);
            QVERIFY2(applied.ok, qPrintable(QStringLiteral("pass %1: %2").arg(pass).arg(applied.err)));
            QVERIFY2(!applied.err.contains(QStringLiteral("WARNING")), qPrintable(applied.err));
        }
        const auto seeded = m_server.psql(QString::fromUtf8(kTwoSchools));
        QVERIFY2(seeded.ok, qPrintable(seeded.err));
        m_up = true;
    }
    void cleanupTestCase() { m_server.stop(); }

    // The committed file is what the program's schema makes today: a table
    // added to the program without regenerating it fails here.
    void committedFileIsCurrent()
    {
        QProcess print;
        print.start(qEnvironmentVariable("KOLVANE_BINARY_DIR") + QStringLiteral("/tools/cloud-standin/cloud-standin"),
                    {QStringLiteral("--print-schema")});
        QVERIFY(print.waitForFinished(30000));
        QCOMPARE(print.exitCode(), 0);
        const QByteArray made = print.readAllStandardOutput();
        QVERIFY2(made == readAll(sourceFile(QStringLiteral("cloud/schema.sql"))),
                 "cloud/schema.sql is out of date: cloud-standin --print-schema > cloud/schema.sql");
    }

    // Every cloud table has the program's columns plus the arrival stamp, row
    // security on, a policy for reading, adding and changing, and the stamp trigger.
    void everyTableIsHeld()
    {
        requireServer();
        SqlConnection scratch(QStringLiteral(":memory:"));
        DatabaseSchema::create(scratch);
        QStringList expectedTables;
        for (const QString &table : DatabaseSchema::tableNames()) {
            if (table == QLatin1String("sync_info") || table == QLatin1String("sync_operations"))
                continue;
            const QString cloud = table == QLatin1String("users") ? QStringLiteral("profiles") : table;
            expectedTables << cloud;
            QStringList expected;
            for (const QString &column : scratch.tableColumns(table)) {
                if (column == QLatin1String("is_synced"))
                    continue;
                if (table == QLatin1String("users")) {
                    if (column == QLatin1String("email") || column == QLatin1String("password_hash") || column == QLatin1String("last_login"))
                        continue;
                    expected << (column == QLatin1String("username") ? QStringLiteral("full_name") : column);
                } else {
                    expected << column;
                }
            }
            expected << QStringLiteral("arrived_at");
            expected.sort();
            const auto columns = m_server.psql(
                QStringLiteral("select column_name from information_schema.columns where table_schema = 'public' "
                               "and table_name = '%1' order by column_name")
                    .arg(cloud));
            QVERIFY2(columns.ok, qPrintable(columns.err));
            QCOMPARE(columns.out.split(QLatin1Char('\n')), expected);

            const auto held = m_server.psql(
                QStringLiteral("select c.relrowsecurity, "
                               "(select string_agg(cmd, ',' order by cmd) from pg_policies where schemaname = 'public' and tablename = '%1'), "
                               "(select count(*) from pg_trigger t where t.tgrelid = c.oid and t.tgname = 'stamp_arrival') "
                               "from pg_class c where c.oid = 'public.%1'::regclass")
                    .arg(cloud));
            QVERIFY2(held.ok, qPrintable(held.err));
            QCOMPARE(held.out, QStringLiteral("t|INSERT,SELECT,UPDATE|1"));
        }
        expectedTables.sort();
        const auto tables = m_server.psql(QStringLiteral(
            "select string_agg(tablename, ',' order by tablename) from pg_tables where schemaname = 'public'"));
        QCOMPARE(tables.out, expectedTables.join(QLatin1Char(',')));
    }

    void reads_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        const QString parents = QStringLiteral("select string_agg(id, ',' order by id) from public.parents");
        const QString objects = QStringLiteral("select string_agg(name, ',' order by name) from storage.objects");
        QTest::newRow("Badr teacher, parents") << kBadrTeacher << parents << QStringLiteral("p-badr");
        QTest::newRow("Everest principal, parents") << kEverestPrincipal << parents << QStringLiteral("p-everest");
        QTest::newRow("Everest asks for Badr's by name")
            << kEverestPrincipal << parents + QStringLiteral(" where school_id = 'Badr_qkldie_10'") << QString();
        QTest::newRow("Everest principal, schools")
            << kEverestPrincipal << QStringLiteral("select string_agg(id, ',') from public.schools") << kEverest;
        QTest::newRow("Badr teacher, profiles")
            << kBadrTeacher << QStringLiteral("select count(*) from public.profiles") << QStringLiteral("4");
        QTest::newRow("Badr teacher, files") << kBadrTeacher << objects << QStringLiteral("Badr_qkldie_10/profiles/a.dat");
        QTest::newRow("Everest principal, files")
            << kEverestPrincipal << objects << QStringLiteral("Everest_x7k2_04/profiles/a.dat");
        QTest::newRow("deactivated teacher, own profile only")
            << kBadrTeacher
            << QStringLiteral("reset role;\nset local request.jwt.claims = '{}';\n"
                              "update public.profiles set is_active = false where id = '%1';\n"
                              "set local request.jwt.claims = '{\"sub\": \"%1\"}';\nset local role authenticated;\n"
                              "select string_agg(full_name, ',') from public.profiles;\n"
                              "select count(*) from public.parents").arg(kBadrTeacher)
            << QStringLiteral("Hari Thapa\n0");
        QTest::newRow("unknown user, parents")
            << QStringLiteral("11111111-2222-3333-4444-555555555555") << parents << QString();
    }
    void reads()
    {
        requireServer();
        QFETCH(QString, user);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        const auto result = m_server.request(user, query);
        QVERIFY2(result.ok, qPrintable(result.err));
        QCOMPARE(result.out, expected);
    }

    // Each write as the given user: refused with the service's words, or
    // done, with the owner's view of the outcome.
    void writes_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal"); // empty: allowed
        QTest::addColumn<QString>("check");   // read as the owner after an allowed write
        QTest::addColumn<QString>("expected");
        const QString rls = QStringLiteral("new row violates row-level security policy for table \"%1\"");
        const QString usingRls = QStringLiteral("new row violates row-level security policy (USING expression) for table \"%1\"");
        const QString own = QStringLiteral("A user may not change their own role, school or active flag");
        const QString teacher = QStringLiteral("select role || ',' || school_id || ',' || is_active from public.profiles where id = '%1'")
                                    .arg(kBadrTeacher);
        const QString badrParent = QStringLiteral("select school_id || ',' || father_name from public.parents where id = 'p-badr'");

        QTest::newRow("new row in the other school")
            << kEverestPrincipal << upsertParent(QStringLiteral("p-new"), kBadr, QStringLiteral("X")) << rls.arg(QStringLiteral("parents"))
            << QString() << QString();
        QTest::newRow("other school's row taken over")
            << kEverestPrincipal << upsertParent(QStringLiteral("p-badr"), kEverest, QStringLiteral("X"))
            << usingRls.arg(QStringLiteral("parents")) << QString() << QString();
        QTest::newRow("other school's row overwritten")
            << kEverestPrincipal << upsertParent(QStringLiteral("p-badr"), kBadr, QStringLiteral("X"))
            << rls.arg(QStringLiteral("parents")) << QString() << QString();
        QTest::newRow("other school's row updated in place")
            << kEverestPrincipal << QStringLiteral("update public.parents set father_name = 'X' where id = 'p-badr'") << QString()
            << badrParent << QStringLiteral("Badr_qkldie_10,Ram Sharma");
        QTest::newRow("own school's row") << kBadrTeacher << upsertParent(QStringLiteral("p-badr"), kBadr, QStringLiteral("Ram Prasad Sharma"))
                                          << QString() << badrParent << QStringLiteral("Badr_qkldie_10,Ram Prasad Sharma");
        QTest::newRow("public key reads") << kAnon << QStringLiteral("select * from public.parents")
                                          << QStringLiteral("permission denied for table parents") << QString() << QString();
        QTest::newRow("public key writes") << kAnon << upsertParent(QStringLiteral("p-anon"), kBadr, QStringLiteral("X"))
                                           << QStringLiteral("permission denied for table parents") << QString() << QString();

        QTest::newRow("teacher makes self principal, as the push sends it")
            << kBadrTeacher << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("principal"), true) << rls.arg(QStringLiteral("profiles"))
            << QString() << QString();
        QTest::newRow("teacher makes self principal in place")
            << kBadrTeacher << QStringLiteral("update public.profiles set role = 'principal' where id = '%1'").arg(kBadrTeacher) << own
            << QString() << QString();
        QTest::newRow("teacher moves to the other school")
            << kBadrTeacher << QStringLiteral("update public.profiles set school_id = 'Everest_x7k2_04' where id = '%1'").arg(kBadrTeacher)
            << own << QString() << QString();
        QTest::newRow("teacher grants self permissions")
            << kBadrTeacher
            << QStringLiteral("update public.profiles set permissions = '{\"fin_fees\": true}' where id = '%1'").arg(kBadrTeacher)
            << kManage << QString() << QString();
        QTest::newRow("teacher renames self")
            << kBadrTeacher << QStringLiteral("update public.profiles set full_name = 'Hari B. Thapa' where id = '%1'").arg(kBadrTeacher)
            << QString() << QStringLiteral("select full_name from public.profiles where id = '%1'").arg(kBadrTeacher)
            << QStringLiteral("Hari B. Thapa");
        QTest::newRow("principal deactivates own school's teacher")
            << kBadrPrincipal << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("teacher"), false) << QString() << teacher
            << QStringLiteral("teacher,Badr_qkldie_10,false");
        QTest::newRow("principal deactivates self")
            << kBadrPrincipal << upsertProfile(kBadrPrincipal, kBadr, QStringLiteral("principal"), false) << own << QString()
            << QString();
        QTest::newRow("other school's principal deactivates the teacher")
            << kEverestPrincipal << upsertProfile(kBadrTeacher, kEverest, QStringLiteral("teacher"), false)
            << usingRls.arg(QStringLiteral("profiles")) << QString() << QString();
        QTest::newRow("other school's principal, teacher's row as stored")
            << kEverestPrincipal << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("teacher"), false)
            << rls.arg(QStringLiteral("profiles")) << QString() << QString();
        QTest::newRow("other school's principal, in place")
            << kEverestPrincipal << QStringLiteral("update public.profiles set is_active = false where id = '%1'").arg(kBadrTeacher)
            << QString() << teacher << QStringLiteral("teacher,Badr_qkldie_10,true");

        // Who manages whom inside the school.
        const QString principal = QStringLiteral("select role || ',' || is_active from public.profiles where id = '%1'").arg(kBadrPrincipal);
        const QString newId = QStringLiteral("99999999-8888-4777-8666-555555555555");
        QTest::newRow("admin deactivates the principal")
            << kBadrAdmin << upsertProfile(kBadrPrincipal, kBadr, QStringLiteral("principal"), false) << kManage << QString() << QString();
        QTest::newRow("admin demotes the principal in place")
            << kBadrAdmin << QStringLiteral("update public.profiles set role = 'teacher' where id = '%1'").arg(kBadrPrincipal) << kManage
            << QString() << QString();
        QTest::newRow("admin adds a principal")
            << kBadrAdmin << upsertProfile(newId, kBadr, QStringLiteral("principal"), true) << kManage << QString() << QString();
        QTest::newRow("admin adds an admin")
            << kBadrAdmin << upsertProfile(newId, kBadr, QStringLiteral("admin"), true) << kManage << QString() << QString();
        QTest::newRow("admin promotes the teacher to admin")
            << kBadrAdmin << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("admin"), true) << kManage << QString() << QString();
        QTest::newRow("admin grants itself permissions")
            << kBadrAdmin
            << QStringLiteral("update public.profiles set permissions = '{\"fin_fees\": true}' where id = '%1'").arg(kBadrAdmin) << kManage
            << QString() << QString();
        QTest::newRow("admin deactivates the teacher")
            << kBadrAdmin << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("teacher"), false) << QString() << teacher
            << QStringLiteral("teacher,Badr_qkldie_10,false");
        QTest::newRow("admin adds an accountant")
            << kBadrAdmin << upsertProfile(newId, kBadr, QStringLiteral("accountant"), true) << QString()
            << QStringLiteral("select role from public.profiles where id = '%1'").arg(newId) << QStringLiteral("accountant");
        QTest::newRow("developer deactivates the teacher")
            << kBadrDeveloper << upsertProfile(kBadrTeacher, kBadr, QStringLiteral("teacher"), false) << kManage << QString() << QString();
        QTest::newRow("developer adds a teacher")
            << kBadrDeveloper << upsertProfile(newId, kBadr, QStringLiteral("teacher"), true) << kManage << QString() << QString();
        QTest::newRow("principal adds an admin")
            << kBadrPrincipal << upsertProfile(newId, kBadr, QStringLiteral("admin"), true) << QString()
            << QStringLiteral("select role from public.profiles where id = '%1'").arg(newId) << QStringLiteral("admin");
        QTest::newRow("principal grants itself permissions")
            << kBadrPrincipal << upsertProfile(kBadrPrincipal, kBadr, QStringLiteral("principal"), true, QStringLiteral(R"({"fin_fees": true})"))
            << QString() << principal << QStringLiteral("principal,true");
        QTest::newRow("admin sends the principal's profile unchanged")
            << kBadrAdmin << upsertProfile(kBadrPrincipal, kBadr, QStringLiteral("principal"), true) << QString() << principal
            << QStringLiteral("principal,true");

        // Several tables in one request: the same rules, all or nothing.
        const QString category = QStringLiteral(R"({"table": "expense_categories", "rows": [{"id": "ec-push", "school_id": "%1", )"
                                                R"("name": "Fuel", "is_deleted": 0}], "on_conflict": ["id"]})");
        QTest::newRow("push: own school's rows of two tables, one arrival")
            << kBadrTeacher << pushRows(QStringLiteral("[%1, %2]").arg(parentBatch(QStringLiteral("p-push"), kBadr, QStringLiteral("Shyam")),
                                                                        category.arg(kBadr)))
            << QString()
            << QStringLiteral("select count(*) || ',' || count(distinct arrived_at) || ',' || bool_and(arrived_at = now()) from "
                              "(select arrived_at from public.parents where id = 'p-push' union all "
                              "select arrived_at from public.expense_categories where id = 'ec-push') s")
            << QStringLiteral("2,1,true");
        QTest::newRow("push: a stored row updated by its key")
            << kBadrTeacher << pushRows(QStringLiteral("[%1]").arg(parentBatch(QStringLiteral("p-badr"), kBadr, QStringLiteral("Ram P. Sharma"))))
            << QString() << badrParent << QStringLiteral("Badr_qkldie_10,Ram P. Sharma");
        QTest::newRow("push: only new leaves the stored row")
            << kBadrTeacher << pushRows(QStringLiteral("[%1]").arg(parentBatch(QStringLiteral("p-badr"), kBadr, QStringLiteral("X"), true)))
            << QString() << badrParent << QStringLiteral("Badr_qkldie_10,Ram Sharma");
        // A student registered through the form has no batch: the same mark sent
        // by two offices under two ids, and sent again, stays one row.
        const QString mark = QStringLiteral(R"({"table": "marks_entry", "rows": [{"id": "%1", "school_id": "%2", "student_id": "s-n", )"
                                            R"("subject_id": "sub-n", "exam_id": "ex-n", "grade_level": "7", "batch": null, )"
                                            R"("marks_obtained": %3}], "on_conflict": ["student_id", "subject_id", "exam_id", )"
                                            R"("grade_level", "batch"]})");
        QTest::newRow("push: a mark without a batch is one row")
            << kBadrTeacher
            << QStringLiteral("insert into public.exam_types (id, school_id, name) values ('et-n', '%1', 'Terminal');\n"
                              "insert into public.exams (id, school_id, exam_type_id, session_id) values ('ex-n', '%1', 'et-n', '2081');\n"
                              "%2;\n%3;\n%4")
                   .arg(kBadr, pushRows(QLatin1Char('[') + mark.arg(QStringLiteral("m-1"), kBadr, QStringLiteral("45")) + QLatin1Char(']')),
                        pushRows(QLatin1Char('[') + mark.arg(QStringLiteral("m-2"), kBadr, QStringLiteral("46")) + QLatin1Char(']')),
                        pushRows(QLatin1Char('[') + mark.arg(QStringLiteral("m-2"), kBadr, QStringLiteral("52")) + QLatin1Char(']')))
            << QString()
            << QStringLiteral("select count(*) || ',' || string_agg(id || ':' || marks_obtained, ',') from public.marks_entry "
                              "where student_id = 's-n'")
            << QStringLiteral("1,m-2:52");
        // Two versions of one record: the one that arrives last stays, whatever
        // its stamp, save that a locked mark stays against one without the
        // lock; a record whose key columns change moves, alone or onto another's key.
        const QString setup = QStringLiteral("insert into public.exam_types (id, school_id, name) values ('et-k', '%1', 'Terminal');\n"
                                             "insert into public.exams (id, school_id, exam_type_id, session_id) values ('ex-k', '%1', 'et-k', '2081');\n"
                                             "%2;\n%3").arg(kBadr);
        const QString keyed = QStringLiteral(R"({"table": "marks_entry", "rows": [{"id": "%1", "school_id": "Badr_qkldie_10", )"
                                             R"("student_id": "s-k", "subject_id": "sub-k", "exam_id": "ex-k", "grade_level": "7", )"
                                             R"("batch": %2, "marks_obtained": %3, "snapshot_subject_type": %4, "is_deleted": 0, )"
                                             R"("updated_at": "%5"}], "on_conflict": ["student_id", "subject_id", "exam_id", )"
                                             R"("grade_level", "batch"]})");
        const auto markPush = [&](const QString &id, const QString &batch, int marks, bool locked, const QString &at) {
            return pushRows(QLatin1Char('[') + keyed.arg(id, batch, QString::number(marks),
                                                         locked ? QStringLiteral("\"Main\"") : QStringLiteral("null"), at) + QLatin1Char(']'));
        };
        const QString marksOf = QStringLiteral("select string_agg(id || ':' || coalesce(batch, '-') || ':' || marks_obtained || ':' "
                                               "|| coalesce(snapshot_subject_type, '-') || ':' || is_deleted, "
                                               "',' order by id) from public.marks_entry where student_id = 's-k'");
        const QString early = QStringLiteral("2024-07-01T10:00:00+05:45");
        const QString late = QStringLiteral("2024-07-02T10:00:00+05:45");
        QTest::newRow("push: an edit stamped earlier but arriving later stays")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 46, false, late),
                                         markPush(QStringLiteral("m-b"), QStringLiteral("\"2081\""), 50, false, early))
            << QString() << marksOf << QStringLiteral("m-b:2081:50:-:0");
        QTest::newRow("push: a locked mark arriving later replaces the locked one, whatever its stamp")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 46, true, late),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 50, true, early))
            << QString() << marksOf << QStringLiteral("m-a:2081:50:Main:0");
        QTest::newRow("push: a mark without the lock leaves the locked one")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 46, true, early),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 50, false, late))
            << QString() << marksOf << QStringLiteral("m-a:2081:46:Main:0");
        QTest::newRow("push: a later locked mark replaces the unlocked one")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 50, false, early),
                                         markPush(QStringLiteral("m-b"), QStringLiteral("\"2081\""), 46, true, late))
            << QString() << marksOf << QStringLiteral("m-b:2081:46:Main:0");
        QTest::newRow("push: a mark's batch corrected")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("null"), 46, false, early),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 47, false, late))
            << QString() << marksOf << QStringLiteral("m-a:2081:47:-:0");
        QTest::newRow("push: a mark's batch corrected onto another record")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("null"), 46, false, early) + QStringLiteral(";\n")
                                             + markPush(QStringLiteral("m-b"), QStringLiteral("\"2081\""), 50, false, early),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 47, false, late))
            << QString() << marksOf << QStringLiteral("m-a:-:46:-:1,m-b:2081:47:-:0");
        QTest::newRow("push: a batch correction stamped earlier moves the record")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("null"), 46, false, late),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 47, false, early))
            << QString() << marksOf << QStringLiteral("m-a:2081:47:-:0");
        QTest::newRow("push: a batch correction without the lock leaves the locked record")
            << kBadrTeacher << setup.arg(markPush(QStringLiteral("m-a"), QStringLiteral("null"), 46, true, early),
                                         markPush(QStringLiteral("m-a"), QStringLiteral("\"2081\""), 47, false, late))
            << QString() << marksOf << QStringLiteral("m-a:-:46:Main:0");
        QTest::newRow("push: a batch into the other school")
            << kEverestPrincipal << pushRows(QStringLiteral("[%1]").arg(parentBatch(QStringLiteral("p-new"), kBadr, QStringLiteral("X"))))
            << rls.arg(QStringLiteral("parents")) << QString() << QString();
        QTest::newRow("push: a refused batch takes the earlier ones with it")
            << kEverestPrincipal
            << QStringLiteral("do $$ begin perform public.push_rows('[%1, %2]'::jsonb); exception when others then null; end $$")
                   .arg(parentBatch(QStringLiteral("p-first"), kEverest, QStringLiteral("Y")),
                        parentBatch(QStringLiteral("p-badr"), kEverest, QStringLiteral("X")))
            << QString() << QStringLiteral("select count(*) from public.parents where id = 'p-first'") << QStringLiteral("0");
        QTest::newRow("push: admin deactivates the principal")
            << kBadrAdmin
            << pushRows(QStringLiteral(R"([{"table": "profiles", "rows": [{"id": "%1", "school_id": "%2", "role": "principal", )"
                                       R"("is_active": false}], "on_conflict": ["id"]}])")
                            .arg(kBadrPrincipal, kBadr))
            << kManage << QString() << QString();
        QTest::newRow("push: a table the cloud does not serve")
            << kBadrTeacher << pushRows(QStringLiteral(R"([{"table": "sync_info", "rows": [{"table_name": "x"}], "on_conflict": ["table_name"]}])"))
            << QStringLiteral("relation \"public.sync_info\" does not exist") << QString() << QString();
        QTest::newRow("push: a column the cloud lacks")
            << kBadrTeacher
            << pushRows(QStringLiteral(R"([{"table": "parents", "rows": [{"id": "p-x", "school_id": "%1", "nickname": "x"}], "on_conflict": ["id"]}])")
                            .arg(kBadr))
            << QStringLiteral("column \"nickname\" of relation \"parents\" does not exist") << QString() << QString();
        QTest::newRow("push: public key") << kAnon << pushRows(QStringLiteral("[]"))
                                          << QStringLiteral("permission denied for function push_rows") << QString() << QString();

        // What the program's stores refuse, the cloud refuses, with the rule.
        const QString refused = QStringLiteral("row of \"%1\" refused: %2");
        const QString student = QStringLiteral("insert into public.students (id, school_id, first_name) values ('s-r', '%1', %2)")
                                    .arg(kBadr);
        const QString payment = student.arg(QStringLiteral("'Mina'"))
                                + QStringLiteral(";\ninsert into public.fee_transactions (id, school_id, student_id, total_amount, "
                                                 "payment_date, updated_at) values ('t-r', '%1', 's-r', %2, %3, %4)")
                                      .arg(kBadr);
        const QString paid = QStringLiteral("'2024-07-01T10:00:00.000+05:45'");
        const QString paper = QStringLiteral("insert into public.exam_types (id, school_id, name) values ('et-r', '%1', 'Terminal');\n"
                                             "insert into public.exams (id, school_id, exam_type_id, session_id) values "
                                             "('ex-r', '%1', 'et-r', '2081');\n"
                                             "insert into public.exam_schedules (id, school_id, exam_id, subject_id, grade_level, "
                                             "is_no_exam, full_marks, pass_marks) values ('es-r', '%1', 'ex-r', 'sub-r', '5', %2, %3, %4)")
                                  .arg(kBadr);
        const QString paperMark = paper.arg(QStringLiteral("0"), QStringLiteral("80"), QStringLiteral("32"))
                             + QStringLiteral(";\ninsert into public.marks_entry (id, school_id, student_id, subject_id, exam_id, "
                                              "grade_level, marks_obtained) values ('mk-r', '%1', 's-r', 'sub-r', 'ex-r', '5', %2)")
                                   .arg(kBadr);
        const QString students = QStringLiteral("students");
        const QString payments = QStringLiteral("fee_transactions");
        QTest::newRow("rules: a name past its limit")
            << kBadrTeacher << student.arg(QStringLiteral("repeat('a', 201)"))
            << refused.arg(students, QStringLiteral("first_name: longer than 200 characters")) << QString() << QString();
        QTest::newRow("rules: a control character in a name")
            << kBadrTeacher << student.arg(QStringLiteral("'Sita' || chr(1)"))
            << refused.arg(students, QStringLiteral("first_name: holds a control character")) << QString() << QString();
        QTest::newRow("rules: a name of 200 Devanagari letters")
            << kBadrTeacher << student.arg(QStringLiteral("repeat('क', 200)")) << QString()
            << QStringLiteral("select char_length(first_name) from public.students where id = 's-r'") << QStringLiteral("200");
        QTest::newRow("rules: remarks on several lines")
            << kBadrTeacher << student.arg(QStringLiteral("'Mina'")) + QStringLiteral(";\nupdate public.students set remarks = "
                                                                                       "E'Line one\\nLine two' where id = 's-r'")
            << QString() << QStringLiteral("select count(*) from public.students where remarks like 'Line one%'") << QStringLiteral("1");
        QTest::newRow("rules: money finer than a paisa")
            << kBadrTeacher << payment.arg(QStringLiteral("12.345"), paid, QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("total_amount: 12.345 has more than two decimals")) << QString() << QString();
        QTest::newRow("rules: money past the reader's range")
            << kBadrTeacher << payment.arg(QStringLiteral("1e10"), paid, QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("total_amount: 10000000000 is more than 99,99,99,999.99")) << QString() << QString();
        QTest::newRow("rules: negative money")
            << kBadrTeacher << payment.arg(QStringLiteral("-5"), paid, QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("total_amount: -5 is below 0")) << QString() << QString();
        QTest::newRow("rules: a payment on 31 February")
            << kBadrTeacher << payment.arg(QStringLiteral("100"), QStringLiteral("'2026-02-31T10:00:00+05:45'"), QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("payment_date: \"2026-02-31T10:00:00+05:45\" is not a stamp")) << QString()
            << QString();
        QTest::newRow("rules: a payment stamped +15:00")
            << kBadrTeacher << payment.arg(QStringLiteral("100"), QStringLiteral("'2024-07-01T10:00:00+15:00'"), QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("payment_date: \"2024-07-01T10:00:00+15:00\" is not a stamp")) << QString()
            << QString();
        QTest::newRow("rules: a payment stamp with a blank")
            << kBadrTeacher << payment.arg(QStringLiteral("100"), QStringLiteral("' 2024-07-01T10:00:00+05:45'"), QStringLiteral("null"))
            << refused.arg(payments, QStringLiteral("payment_date: \" 2024-07-01T10:00:00+05:45\" is not a stamp")) << QString()
            << QString();
        QTest::newRow("rules: an edit stamped at infinity")
            << kBadrTeacher << payment.arg(QStringLiteral("100"), paid, QStringLiteral("'infinity'"))
            << refused.arg(payments, QStringLiteral("updated_at: \"infinity\" is not a stamp")) << QString() << QString();
        QTest::newRow("rules: a payment as the program writes it")
            << kBadrTeacher << payment.arg(QStringLiteral("1234.50"), paid, QStringLiteral("'2024-07-01T10:00:00.123+05:45'")) << QString()
            << QStringLiteral("select total_amount || ' ' || payment_date from public.fee_transactions where id = 't-r'")
            << QStringLiteral("1234.5 2024-07-01T10:00:00.000+05:45");
        QTest::newRow("rules: pass above full marks")
            << kBadrTeacher << paper.arg(QStringLiteral("0"), QStringLiteral("50"), QStringLiteral("60"))
            << refused.arg(QStringLiteral("exam_schedules"), QStringLiteral("Paper: pass marks must be between 0 and the full marks (50.0)."))
            << QString() << QString();
        QTest::newRow("rules: full marks of 0")
            << kBadrTeacher << paper.arg(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"))
            << refused.arg(QStringLiteral("exam_schedules"), QStringLiteral("Paper: full marks must be above 0.")) << QString() << QString();
        QTest::newRow("rules: a holiday holds no paper")
            << kBadrTeacher << paper.arg(QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("60")) << QString()
            << QStringLiteral("select count(*) from public.exam_schedules where id = 'es-r'") << QStringLiteral("1");
        QTest::newRow("rules: a mark above its paper's full marks")
            << kBadrTeacher << student.arg(QStringLiteral("'Mina'")) + QStringLiteral(";\n") + paperMark.arg(QStringLiteral("1e9"))
            << refused.arg(QStringLiteral("marks_entry"), QStringLiteral("marks_obtained: 1000000000 is more than the full marks 80"))
            << QString() << QString();
        QTest::newRow("rules: a mark within its paper")
            << kBadrTeacher << student.arg(QStringLiteral("'Mina'")) + QStringLiteral(";\n") + paperMark.arg(QStringLiteral("80")) << QString()
            << QStringLiteral("select marks_obtained from public.marks_entry where id = 'mk-r'") << QStringLiteral("80");
        QTest::newRow("rules: a push of several tables stops at the refused row")
            << kBadrTeacher
            << pushRows(QStringLiteral(R"([%1, {"table": "students", "rows": [{"id": "s-p", "school_id": "%2", "first_name": "A\u0007"}], )"
                                       R"("on_conflict": ["id"]}])")
                            .arg(parentBatch(QStringLiteral("p-rules"), kBadr, QStringLiteral("Ram")), kBadr))
            << refused.arg(students, QStringLiteral("first_name: holds a control character")) << QString() << QString();

        const QString object = QStringLiteral("insert into storage.objects (bucket_id, name) values ('student-media', '%1')");
        QTest::newRow("file into the other school's folder")
            << kEverestPrincipal << object.arg(QStringLiteral("Badr_qkldie_10/profiles/b.dat")) << rls.arg(QStringLiteral("objects"))
            << QString() << QString();
        QTest::newRow("file outside any folder")
            << kEverestPrincipal << object.arg(QStringLiteral("b.dat")) << rls.arg(QStringLiteral("objects")) << QString() << QString();
        QTest::newRow("file into its own folder")
            << kEverestPrincipal << object.arg(QStringLiteral("Everest_x7k2_04/profiles/b.dat")) << QString()
            << QStringLiteral("select count(*) from storage.objects where name like 'Everest_x7k2_04/%'") << QStringLiteral("2");
    }
    void writes()
    {
        requireServer();
        QFETCH(QString, user);
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        const auto result = m_server.request(user, statement, check);
        if (!refusal.isEmpty()) {
            QVERIFY2(!result.ok, "the write went through");
            QVERIFY2(result.err.contains(QStringLiteral("ERROR:  ") + refusal), qPrintable(result.err));
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.err));
        QCOMPARE(result.out, expected);
    }

    // The cloud's stamp check is the program's stamp reader: each text is a
    // stamp to both or to neither.
    void stampRuleIsTheProgramsRule()
    {
        requireServer();
        const QStringList texts = {
            u"2024-07-01"_s, u"2024-07-01T10:00"_s, u"2024-07-01T10:00:00"_s, u"2024-07-01T10:00:00.123"_s,
            u"2024-07-01 10:00:00"_s, u"2024-07-01T10:00:00Z"_s, u"2024-07-01T10:00:00.000+05:45"_s,
            u"2024-07-01T10:00:00.123456-03:30"_s, u"2024-07-01T10:00:00+14:00"_s, u"2024-07-01T10:00:00+14:01"_s,
            u"2024-07-01T10:00:00+15:00"_s, u"2024-07-01T10:00:00+05:60"_s, u"2026-02-31"_s, u"2024-02-29T10:00:00"_s,
            u"2023-02-29"_s, u" 2024-07-01"_s, u"2024-07-01 "_s, u"2024-07-01T24:00:00"_s, u"2024-07-01T10:60"_s,
            u"2024-07-01T10:00:60"_s, u"2024-7-1"_s, u"abc"_s, QString(), u"2024-07-01T10"_s, u"2024-07-01T10:00:00."_s,
            u"2024-07-01T10:00:00z"_s, u"2024-07-01T10:00:00+0545"_s, u"2024-07-01Z"_s};
        QStringList literals;
        QStringList expected;
        for (const QString &text : texts) {
            literals << u"(case when kolvane_private.is_stamp('%1') then 't' else 'f' end)"_s.arg(text);
            expected << (NepalDay::instantOf(text) ? u"t"_s : u"f"_s);
        }
        const auto result = m_server.psql(u"select "_s + literals.join(u" || ',' || "_s));
        QVERIFY2(result.ok, qPrintable(result.err));
        QCOMPARE(result.out.split(u','), expected);
    }

    // The arrival stamp is the cloud's clock (the request's time), whatever
    // the writer sends, on insert and on update.
    void arrivalIsStampedByTheCloud()
    {
        requireServer();
        const auto result = m_server.request(
            kBadrTeacher,
            QStringLiteral("insert into public.parents (id, school_id, arrived_at) values ('p-late', 'Badr_qkldie_10', '2000-01-01');\n"
                           "create temp table stamps as select arrived_at from public.parents where id = 'p-late';\n"
                           "update public.parents set arrived_at = '2000-01-01', father_name = 'Late' where id = 'p-late';\n"
                           "insert into stamps select arrived_at from public.parents where id = 'p-late'"),
            QStringLiteral("select string_agg((arrived_at = now())::text, ',') from stamps"));
        QVERIFY2(result.ok, qPrintable(result.err));
        QCOMPARE(result.out, QStringLiteral("true,true"));
    }

    // A project made by the previous version, holding rows an older program
    // let in (a class's symbol twice) and lacking a column, is brought up to
    // date by running the file again: every column, the unique rule, the
    // manage rule, and the rows kept.
    void previousVersionProjectIsBroughtUpToDate()
    {
        requireServer();
        PostgresServer old;
        QVERIFY2(old.start(), qPrintable(old.errorString()));
        for (const QString &file : {QStringLiteral("tests/data/cloud/service_standin.sql"), QStringLiteral("tests/data/cloud/schema-previous.sql")}) {
            const auto applied = old.psql(QString::fromUtf8(readAll(sourceFile(file))));
            QVERIFY2(applied.ok, qPrintable(file + QLatin1Char('\n') + applied.err));
        }
        const auto filled = old.psql(QString::fromUtf8(kTwoSchools) + QStringLiteral(R"(
alter table public.fee_categories drop column applied_to_grade;
alter table public.parents drop column is_deleted;
insert into public.fee_categories (id, school_id, name, amount) values ('fc1', 'Badr_qkldie_10', 'Tuition', 1500);
insert into public.grading_systems (id, school_id, target_grade, grade_name, min_percentage, max_percentage, gpa_point) values
  ('g-a', 'Badr_qkldie_10', '5', 'A+', 90, 100, 4.0);
insert into public.grading_systems (id, school_id, target_grade, grade_name, min_percentage, max_percentage, gpa_point) values
  ('g-b', 'Badr_qkldie_10', '5', 'A+', 91, 100, 4.0);
insert into public.exam_types (id, school_id, name) values ('et-o', 'Badr_qkldie_10', 'Terminal');
insert into public.exams (id, school_id, exam_type_id, session_id) values ('ex-o', 'Badr_qkldie_10', 'et-o', '2081');
insert into public.marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, marks_obtained, updated_at) values
  ('mk-a', 'Badr_qkldie_10', 's-o', 'sub-o', 'ex-o', '7', 45, '2024-07-02T10:00:00+05:45');
insert into public.marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, marks_obtained, updated_at) values
  ('mk-b', 'Badr_qkldie_10', 's-o', 'sub-o', 'ex-o', '7', 46, '2024-07-01T10:00:00+05:45');
insert into public.students (id, school_id, first_name) values ('s-long', 'Badr_qkldie_10', repeat('a', 300));
insert into public.fee_transactions (id, school_id, student_id, total_amount, payment_date) values
  ('t-old', 'Badr_qkldie_10', 's-long', 12.345, '2026-02-31');
)"));
        QVERIFY2(filled.ok, qPrintable(filled.err));

        // Rows an older file let in past the stores' rules stay; the file runs, twice.
        for (int pass = 1; pass <= 2; ++pass) {
            const auto updated = old.psql(QString::fromUtf8(readAll(sourceFile(QStringLiteral("cloud/schema.sql")))));
            QVERIFY2(updated.ok, qPrintable(QStringLiteral("pass %1: %2").arg(pass).arg(updated.err)));
        }
        const auto stayed = old.psql(QStringLiteral("select char_length(first_name) from public.students where id = 's-long';\n"
                                                    "select total_amount || ' ' || payment_date from public.fee_transactions"));
        QVERIFY2(stayed.ok, qPrintable(stayed.err));
        QCOMPARE(stayed.out, QStringLiteral("300\n12.345 2026-02-31"));
        // The rules bind what is written from now on: a value of such a row
        // changes while the broken one stays, a new broken one is refused.
        const auto touched = old.request(kBadrTeacher, QStringLiteral("update public.students set last_name = 'Rai' where id = 's-long'"),
                                         QStringLiteral("select last_name from public.students where id = 's-long'"));
        QVERIFY2(touched.ok, qPrintable(touched.err));
        QCOMPARE(touched.out, QStringLiteral("Rai"));
        const auto broken = old.request(kBadrTeacher, QStringLiteral("update public.fee_transactions set payment_date = '2026-02-30' "
                                                                     "where id = 't-old'"));
        QVERIFY(!broken.ok);
        QVERIFY2(broken.err.contains(QStringLiteral("row of \"fee_transactions\" refused: payment_date: \"2026-02-30\" is not a stamp")),
                 qPrintable(broken.err));

        SqlConnection scratch(QStringLiteral(":memory:"));
        DatabaseSchema::create(scratch);
        for (const QString &table : DatabaseSchema::tableNames()) {
            if (table == QLatin1String("sync_info") || table == QLatin1String("sync_operations") || table == QLatin1String("users"))
                continue;
            const auto have = old.psql(QStringLiteral("select count(*) from information_schema.columns where table_schema = 'public' "
                                                      "and table_name = '%1'").arg(table));
            QVERIFY2(have.ok, qPrintable(have.err));
            QCOMPARE(have.out.toInt(), scratch.tableColumns(table).size()); // less is_synced, plus arrived_at
        }
        const auto kept = old.psql(QStringLiteral(
            "select name || ',' || amount || ',' || coalesce(applied_to_grade, 'none') from public.fee_categories;\n"
            "select string_agg(id, ',') from public.grading_systems;\n"
            "select string_agg(id || ':' || is_deleted, ',' order by id) from public.parents;\n"
            "select count(*) from pg_indexes where tablename = 'parents' and indexdef like '%arrived_at, id)'"));
        QVERIFY2(kept.ok, qPrintable(kept.err));
        QCOMPARE(kept.out, QStringLiteral("Tuition,1500,none\ng-b\np-badr:0,p-everest:0\n1"));
        // A mark an older file let in twice (its batch empty) is one, the
        // later to arrive though its stamp is the earlier, and stays one; no
        // table but the marks keeps the older file's merge trigger.
        const auto mark = old.psql(QStringLiteral(
            "select string_agg(id, ',') from public.marks_entry;\n"
            "select count(*) from pg_constraint where conrelid = 'public.marks_entry'::regclass and contype = 'u';\n"
            "select string_agg(distinct event_object_table, ',') from information_schema.triggers where trigger_name = 'keep_merged'"));
        QVERIFY2(mark.ok, qPrintable(mark.err));
        QCOMPARE(mark.out, QStringLiteral("mk-b\n1\nmarks_entry"));
        const auto markTwice = old.request(kBadrTeacher, QStringLiteral("insert into public.marks_entry (id, school_id, student_id, "
                                                                        "subject_id, exam_id, grade_level) values "
                                                                        "('mk-c', 'Badr_qkldie_10', 's-o', 'sub-o', 'ex-o', '7')"));
        QVERIFY(!markTwice.ok);
        QVERIFY2(markTwice.err.contains(QStringLiteral("duplicate key value")), qPrintable(markTwice.err));

        const auto twice = old.request(kBadrTeacher, QStringLiteral("insert into public.grading_systems (id, school_id, target_grade, "
                                                                    "grade_name, min_percentage, max_percentage, gpa_point) values "
                                                                    "('g-c', 'Badr_qkldie_10', '5', 'A+', 90, 100, 4.0)"));
        QVERIFY(!twice.ok);
        QVERIFY2(twice.err.contains(QStringLiteral("duplicate key value")), qPrintable(twice.err));
        const auto manage = old.request(kBadrAdmin, upsertProfile(QStringLiteral("99999999-8888-4777-8666-555555555555"), kBadr,
                                                                  QStringLiteral("principal"), true));
        QVERIFY(!manage.ok);
        QVERIFY2(manage.err.contains(kManage), qPrintable(manage.err));
    }

    // A table made later without grants of its own is closed to everyone but the owner.
    void newTableIsClosed()
    {
        requireServer();
        const auto result = m_server.psql(
            QStringLiteral("begin;\ncreate table public.later (id text primary key, school_id text);\n"
                           "insert into public.later values ('x', 'Badr_qkldie_10');\n"
                           "set local role authenticated;\nset local request.jwt.claims = '{\"sub\": \"%1\"}';\n"
                           "select * from public.later;\nrollback;\n")
                .arg(kBadrTeacher));
        QVERIFY(!result.ok);
        QVERIFY2(result.err.contains(QStringLiteral("permission denied for table later")), qPrintable(result.err));
    }

    // The pull's page after a row, as the program asks for it (the arrival
    // stamp held equal and the key bounded, then later stamps), is an index
    // range even when 400,000 rows of the school share one stamp:
    // the page reads its own rows, not the stamp's rows before it (timings
    // are printed, not checked).
    void pullPageIsAnIndexRange()
    {
        requireServer();
        const auto filled = m_server.psql(QStringLiteral(
            "insert into public.parents (id, school_id, father_name) "
            "select 'bulk-' || lpad(g::text, 6, '0'), 'Badr_qkldie_10', 'Father ' || g from generate_series(1, 400000) g;\n"
            "analyze public.parents;\n"
            "select arrived_at from public.parents where id = 'bulk-200000'"));
        QVERIFY2(filled.ok, qPrintable(filled.err));
        auto cleanup = qScopeGuard([this] { m_server.psql(QStringLiteral("delete from public.parents where id like 'bulk-%'")); });
        const QString stamp = filled.out;
        // What the service runs for school_id=eq, arrived_at=gt (the cursor),
        // arrived_at=eq, id=gt, order=arrived_at.asc,id.asc, limit=1000, as the user.
        const QString page = QStringLiteral(
            "explain (analyze, buffers) select * from public.parents where school_id = 'Badr_qkldie_10' "
            "and arrived_at > '1970-01-01T00:00:00Z' and arrived_at = '%1' and id > 'bulk-200000' "
            "order by arrived_at, id limit 1000").arg(stamp);
        const auto plan = m_server.request(kBadrTeacher, page);
        QVERIFY2(plan.ok, qPrintable(plan.err));
        qInfo().noquote() << plan.out.split(QLatin1Char('\n')).filter(QStringLiteral("Execution Time")).join(QString());
        // Either of the table's indexes may serve it; neither may read past the page.
        QVERIFY2(plan.out.contains(QStringLiteral("Index Scan using")), qPrintable(plan.out));
        QVERIFY2(!plan.out.contains(QStringLiteral("Sort")), qPrintable(plan.out));
        static const QRegularExpression indexCond(QStringLiteral("Index Cond: .*\\(id > "));
        QVERIFY2(indexCond.match(plan.out).hasMatch(), qPrintable(plan.out));
        static const QRegularExpression removed(QStringLiteral("Rows Removed by Filter: (\\d+)"));
        for (auto it = removed.globalMatch(plan.out); it.hasNext();)
            QVERIFY2(it.next().captured(1).toInt() < 1000, qPrintable(plan.out));
    }
};

KOLVANE_TEST_MAIN(TestCloudSchema)
#include "tst_cloud_schema.moc"
