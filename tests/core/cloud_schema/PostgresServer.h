/*
 * Starts a private PostgreSQL server, runs SQL scripts on it through the psql program, and lets
 * the sync use it as its cloud. start() must succeed before psql() or request() can work, since it
 * picks the port and password both use. request() wraps statements in a transaction under a
 * signed-in user's role and hands the script to psql(). PostgresRemote turns pages and pushes into
 * such requests, commits them, and throws the server's error text when one fails. It keeps a
 * reference to the server, so the server must outlive it.
 */
#pragma once

// A throwaway PostgreSQL 15 for the cloud project's file, and the sync's
// remote over it: rows as the service takes and serves them. Header-only.
#include <pwd.h>
#include <unistd.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include "core/sync/SyncRemote.h"
#include "core/utils/AppError.h"

namespace {

const QString kAnon = QStringLiteral("anon");

QString sourceFile(const QString &path)
{
    return qEnvironmentVariable("KOLVANE_SOURCE_DIR") + QLatin1Char('/') + path;
}

// A file that cannot be opened reads as empty, so a caller that needs its content must check for
// that.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// err can hold text while ok is true: psql writes notices and warnings to the same stream as
// errors.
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

    // Makes the folder and password, settles who runs the server, then runs initdb and pg_ctl.
    // Each failure leaves its reason in errorString(), and what was made so far goes with stop()
    // or the destructor. m_runuser must be set before the first runAsServer(), which reads it.
    bool start()
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kolvane-pg-XXXXXX"));
        if (!m_dir->isValid())
            return fail(QStringLiteral("no temporary folder: ") + m_dir->errorString());
        m_password = QStringLiteral("pw-") + QString::number(QRandomGenerator::global()->generate64(), 36);
        QFile pw(m_dir->filePath(QStringLiteral("pw")));
        if (!pw.open(QIODevice::WriteOnly) || pw.write(m_password.toUtf8() + '\n') < 0)
            return fail(QStringLiteral("password file not written"));
        // Closing flushes the password to disk before initdb reads it.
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
            // The temporary folder opens for its owner alone, so both it and the password file
            // must change hands before anything runs as postgres.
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
        // Port 0 lets the system choose a free port. The probe closes before pg_ctl starts,
        // because two listeners cannot share the port.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return fail(QStringLiteral("no free port"));
        m_port = probe.serverPort();
        probe.close();
        // The socket goes into the temporary folder too, so no system folder has to be writable.
        // Data that is thrown away needs no fsync.
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                    .arg(m_port)
                                    .arg(m_dir->path());
        // With -w the command returns once the server takes connections. It gives up after 60
        // seconds, well inside the 120 that runAsServer() waits.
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
            // Immediate mode skips the orderly shutdown, which costs nothing as the data folder is
            // deleted next. The server has to be down before that.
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
        // With -q, -A and -t the output is bare values: "select 1, 2" prints 1|2, one row a line.
        // -X keeps a developer's own psqlrc from changing that.
        process.start(bin(QStringLiteral("psql")),
                      {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
                       QStringLiteral("-U"), QStringLiteral("kolvane"), QStringLiteral("-d"), QStringLiteral("postgres"),
                       QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                       QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")});
        process.write(script.toUtf8());
        // psql reads the script from its input and ends at its close; without this it would wait
        // for more.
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
    // after `check` has read the outcome as the owner. Written rows go as
    // push_rows writes them (its row security and triggers), unless `door`
    // is Door::Request: then as the request alone sends them, the table
    // endpoint's straight write among them.
    enum class Door { PushRows, Request };
    // `statements` comes without a final semicolon and may hold several statements parted by them.
    // What they print comes before the answer of `check` in `out`, trimmed as one text. `check`
    // runs after "reset role" but in the same transaction, so it sees the uncommitted rows and the
    // same now().
    PsqlResult request(const QString &user, const QString &statements, const QString &check = {}, bool commit = false,
                       Door door = Door::PushRows) const
    {
        QString script = QStringLiteral("begin;\nset local timezone = 'UTC';\n");
        if (user == kAnon) {
            script += QStringLiteral("set local role anon;\n");
        } else {
            script += QStringLiteral("set local role authenticated;\nset local request.jwt.claims = '{\"sub\": \"%1\", "
                                     "\"role\": \"authenticated\"}';\n")
                          .arg(user);
        }
        if (door == Door::PushRows)
            script += QStringLiteral("set local kolvane.door = 'push_rows';\n");
        script += statements + QStringLiteral(";\nreset role;\n");
        if (!check.isEmpty())
            script += check + QStringLiteral(";\n");
        script += commit ? QStringLiteral("commit;\n") : QStringLiteral("rollback;\n");
        return psql(script);
    }

private:
    QString dataDir() const { return m_dir->filePath(QStringLiteral("data")); }

    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    // The first item is the program. Under root the call becomes "runuser -u postgres -- program
    // arguments", so callers write the command one way.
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
        // Both logs go into the message: initdb and pg_ctl write to the first, the server itself
        // to the second, which reads as empty while it does not exist.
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

// The sync's cloud over the server, as the service answers for the signed-in
// user: a select is the rows as JSON (json_agg, as the service serves them),
// a push is push_rows. Each call is one committed request.
class PostgresRemote : public SyncRemote {
public:
    PostgresRemote(const PostgresServer &server, QString user) : m_server(server), m_user(std::move(user)) {}

    std::optional<QString> sessionUserId() override { return m_user; }

    RemotePage selectPage(const QString &table, const QList<RemoteFilter> &filters, const QStringList &orderBy,
                          const QVariantList &after) override
    {
        // One row more than a page is asked for. 1001 rows back mean there is more, and the last
        // is dropped; 1000 or fewer mean the end.
        constexpr int kPage = 1000;
        // A condition that always holds keeps the "where" valid when there are no filters and no
        // cursor.
        QStringList where{QStringLiteral("true")};
        for (const RemoteFilter &f : filters)
            where << QStringLiteral("%1 %2 %3").arg(identifier(f.column), f.greaterThan ? QStringLiteral(">") : QStringLiteral("="),
                                                   literal(f.value));
        QStringList order;
        QStringList values;
        // Builds the cursor as a row comparison, such as ("arrived_at", "id") > ('...', 'p-9'),
        // which compares the first column and then the next on a tie. `after` must be empty or as
        // long as orderBy, and orderBy must name at least one column.
        for (qsizetype i = 0; i < orderBy.size(); ++i) {
            order << identifier(orderBy.at(i));
            if (i < after.size())
                values << literal(after.at(i));
        }
        if (!values.isEmpty())
            where << QStringLiteral("(%1) > (%2)").arg(order.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
        const auto result = m_server.request(
            m_user, QStringLiteral("select json_build_object('now', now(), 'rows', coalesce(json_agg(t), '[]'::json)) from "
                                   "(select * from public.%1 where %2 order by %3 limit %4) t")
                        .arg(identifier(table), where.join(QStringLiteral(" and ")), order.join(QStringLiteral(", ")))
                        .arg(kPage + 1),
            {}, true);
        if (!result.ok)
            throw AppError(result.err);
        // json_agg gives NULL for no rows, which the query turns into an empty array, so an empty
        // page still carries its server time.
        const QJsonObject answer = QJsonDocument::fromJson(result.out.toUtf8()).object();
        RemotePage page;
        for (const QJsonValue &row : answer.value(QStringLiteral("rows")).toArray())
            page.rows << row.toObject().toVariantMap();
        page.more = page.rows.size() > kPage;
        if (page.more)
            page.rows.removeLast();
        page.serverTime = QDateTime::fromString(answer.value(QStringLiteral("now")).toString(), Qt::ISODateWithMs);
        return page;
    }

    void upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict, bool onlyNew) override
    {
        push({CloudBatch{table, rows, onConflict, onlyNew}});
    }

    // The body as the client sends it to /rpc/push_rows.
    void push(const QList<CloudBatch> &batches) override
    {
        QJsonArray list;
        for (const CloudBatch &batch : batches)
            list.append(batch.toJson());
        const QString body = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
        // Leaves the door setting out, so push_rows has to get its rows past the table's guard by
        // itself, as it does for a real client.
        const auto result = m_server.request(m_user, QStringLiteral("select public.push_rows(%1::jsonb)").arg(literal(body)), {}, true,
                                             PostgresServer::Door::Request);
        if (!result.ok)
            throw AppError(result.err);
    }

    // Files are taken and dropped; the tests that use this remote look at rows.
    void upload(const QString &, const QByteArray &) override {}

private:
    static QString identifier(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }
    // Doubles the quotes, so O'Brien becomes 'O''Brien'. A null becomes the bare word null, which
    // in a "column = null" filter matches no row.
    static QString literal(const QVariant &value)
    {
        if (value.isNull() || !value.isValid())
            return QStringLiteral("null");
        return QStringLiteral("'") + value.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }

    const PostgresServer &m_server;
    QString m_user;
};

} // namespace
