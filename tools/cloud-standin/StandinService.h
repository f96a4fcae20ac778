#pragma once

#include <functional>
#include <memory>
#include <variant>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "HttpServer.h"

class SqlConnection;

// The stand-in for the hosted cloud service: the auth, table and storage
// endpoints the program uses, with the service's paths, headers, status codes
// and JSON shapes, over its own SQLite file. Single-threaded.
class StandinService {
public:
    struct Options {
        QString dataFile;
        QString seedFile;     // applied when the data file is new
        QString manifestFile; // served at /updates/manifest.json
        QString anonKey;
        int maxRows = 1000;
        int tokenLifetime = 3600; // seconds
        QString bucket = QStringLiteral("student-media");
    };

    explicit StandinService(Options options);
    ~StandinService();

    // Opens (and on first use creates and seeds) the data file; throws AppError.
    void open();
    HttpResponse handle(const HttpRequest &request);
    void setFaultSink(std::function<void(HttpServer::Fault, int, const QString &, int)> sink) { m_faultSink = std::move(sink); }

private:
    struct Table {
        QStringList columns;
        QStringList primaryKey;
        // The conflict target of each unique rule with a column that may be
        // NULL ("a,b" -> its index's expressions), where a NULL meets a NULL.
        QHash<QString, QString> nullEqualTargets;
        // The local table it holds, for the merge rule; empty when the
        // table lacks what the rule reads.
        QString ruledAs;
        // The columns of its unique rule besides the key: one record however
        // often it is sent, and a record whose key columns change moves.
        QStringList naturalKey;
        // A unique rule as the program names it ("student_id") -> as the
        // cloud holds it, within the school ("school_id,student_id").
        QHash<QString, QStringList> inSchool;
        // The local table it copies, whose stores' rules it holds; empty for none.
        QString local;
        // Each column's type in the cloud project (numeric, bigint, text, ...).
        QHash<QString, QString> types;
    };
    struct Caller {
        QString userId;
        QString email;
        QString sessionId;
        // From the caller's active profile; empty school: no profile, or deactivated.
        QString school;
        QString role; // lower case
    };

    void createSchema();
    void createCloudTable(SqlConnection &scratch, const QString &table);
    void addArrivalColumn(const QString &table);
    // The cloud's unique rules in which a NULL matches a NULL, as expression
    // indexes; rows kept twice from before become one (the one the merge rule keeps).
    void addNullEqualRules(SqlConnection &scratch, const QString &localTable);
    QString arrivalStamp();
    void upgradeSchema();
    void applySeed();
    void loadTables();

    HttpResponse handleAuth(const HttpRequest &request);
    HttpResponse handleRest(const HttpRequest &request);
    HttpResponse handleStorage(const HttpRequest &request);
    HttpResponse handleAdmin(const HttpRequest &request);

    HttpResponse signInWithPassword(const HttpRequest &request);
    HttpResponse refreshToken(const HttpRequest &request);
    HttpResponse issueSession(const QString &userId, const QString &sessionId);
    QJsonObject userJson(const QString &userId);

    // Checks the bearer: a live user token gives the caller; otherwise the answer to send.
    std::variant<Caller, HttpResponse> authenticate(const HttpRequest &request, bool storage, const QString &table);
    QByteArray signToken(const QJsonObject &claims) const;

    HttpResponse select(const QString &table, const HttpRequest &request, const Caller &caller);
    HttpResponse upsert(const QString &table, const HttpRequest &request, const Caller &caller);
    // The rows of several tables in one transaction (/rest/v1/rpc/push_rows).
    HttpResponse pushRows(const HttpRequest &request, const Caller &caller);
    // The columns named by on_conflict, each checked; empty: the primary key.
    QStringList conflictColumns(const QString &table, const QStringList &named);
    // A null caller (the seed) passes the school boundary. A given arrival
    // stamp is used for every row (one request, one stamp).
    void upsertRows(const QString &table, const QJsonArray &rows, const QStringList &conflictColumns,
                    bool mergeDuplicates, const Caller *caller = nullptr, bool ignoreDuplicates = false,
                    const QString &arrival = {});
    // The row-level security of one proposed row, as the service applies it.
    // Throws the cloud's refusal of a row the program's stores would refuse.
    void checkRowRules(const QString &table, const QJsonObject &row);
    void checkRowAccess(const QString &table, const QJsonObject &row, const QStringList &conflictColumns,
                        bool mergeDuplicates, const Caller &caller);
    bool isManager(const Caller &caller) const;
    // A stored row of the sent id at another natural key: the record moved.
    // The move is made (or the stored row stands, when the merge rule keeps
    // it), and true says the row is done with.
    bool moveRecord(const QString &table, const QJsonObject &row, const QStringList &columns, const QString &arrival,
                    const Caller &caller);

    Options m_options;
    std::unique_ptr<SqlConnection> m_db;
    QByteArray m_secret;
    QHash<QString, Table> m_tables; // the tables the REST endpoint serves
    std::function<void(HttpServer::Fault, int, const QString &, int)> m_faultSink;
    qint64 m_lastArrivalUs = 0;
};
