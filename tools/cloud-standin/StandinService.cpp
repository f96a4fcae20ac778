/*
 * Answers HTTP requests as a hosted Supabase project would, out of one SQLite file: sign-in, table
 * reads and writes, and stored objects. open() has to run before handle(), because it makes or
 * upgrades the schema and fills m_tables and m_secret, which the request code relies on. handle()
 * checks the public key and picks a service; a signed token then becomes a Caller, whose school
 * limits the rows and objects within reach. Row writes from a request or from the seed go through
 * upsertRows(), inside a transaction its caller opens and commits. The cloud's tables are derived
 * from the program's own schema, built in a scratch in-memory database. Refusals inside the row
 * code travel as thrown RestFailure values until handleRest() or applySeed() turns them into an
 * answer or an AppError.
 */
#include "StandinService.h"

#include "CloudSchema.h"

#include <crypt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUuid>

#include "core/database/DatabaseHelper.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/RowRules.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlUpsert.h"
#include "core/sync/SyncTables.h"
#include "core/utils/AppError.h"

using SqlUpsert::quoted;

namespace {

// Columns the cloud keeps as booleans where the program keeps 0/1.
const QSet<QString> kBooleanColumns = {QStringLiteral("is_active"), QStringLiteral("is_default"),
                                       QStringLiteral("has_onboarded"), QStringLiteral("is_published")};

// A refusal with the service's status, code and message.
struct RestFailure {
    int status;
    // Either a PostgreSQL SQLSTATE such as 23505 or a PGRST code of the REST layer. handle()
    // catches AppError alone, so code that throws a RestFailure has to run under handleRest() or
    // applySeed(), which catch this type.
    QString code;
    QString message;
};

// A QJsonDocument holds an object or an array at its top, so a bare value is wrapped in an array
// and the two brackets are cut off again: true becomes [true] and then true, and a string keeps
// its quotes and escapes.
QByteArray compact(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

HttpResponse json(int status, const QJsonValue &body, QList<std::pair<QByteArray, QByteArray>> headers = {})
{
    return {status, std::move(headers), compact(body)};
}

// The error shape of the table service. details and hint are sent as null instead of being left
// out, so a client finds all four keys.
HttpResponse restError(int status, const QString &code, const QString &message)
{
    return json(status, QJsonObject{{QStringLiteral("code"), code},
                                    {QStringLiteral("details"), QJsonValue::Null},
                                    {QStringLiteral("hint"), QJsonValue::Null},
                                    {QStringLiteral("message"), message}});
}

// The sign-in service puts the numeric status in code and the textual code in error_code, so the
// two error builders cannot stand in for each other although both have a code key.
HttpResponse authError(int status, const QString &code, const QString &message)
{
    return json(status, QJsonObject{{QStringLiteral("code"), status},
                                    {QStringLiteral("error_code"), code},
                                    {QStringLiteral("msg"), message}});
}

// The storage service sends its status as text in the body, 404 as "404", next to the numeric
// status of the response itself.
HttpResponse storageError(int status, const QString &error, const QString &message)
{
    return json(status, QJsonObject{{QStringLiteral("statusCode"), QString::number(status)},
                                    {QStringLiteral("error"), error},
                                    {QStringLiteral("message"), message}});
}

// Accepts ASCII letters, digits and underscores with no digit in front: school_id passes, 2nd and
// an empty name do not. Names that pass are still looked up among the table's columns before they
// reach SQL text.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Gives milliseconds and a trailing Z, as in 2024-05-01T10:00:00.123Z. This is the form of the
// account, session and object tables. The timestamp columns of cloud tables use the form of
// normalizeTimestamp() instead, and the two must not be mixed in one column, since text order
// would no longer be time order.
QString nowUtcText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// JWT parts are base64url without padding, so the signature comparison in authenticate() depends
// on both options. Refresh tokens use the same alphabet: 24 random bytes give 32 characters.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The generator fills whole 32-bit words, so count must be a multiple of 4, as the 16, 24 and 32
// used here are. With 18, count / 4 is 4 words and the last two bytes would stay uninitialized.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
}

// Makes a bcrypt string with a new 16-byte salt at cost 10, which is 2^10 = 1024 rounds. The
// setting string carries the prefix, cost and salt, and the result repeats them in front of the
// hash, so bcryptMatches() needs nothing but the stored text.
QString bcryptHash(const QString &password)
{
    const QByteArray salt = randomBytes(16);
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2b$", 10, salt.constData(), salt.size(), setting, sizeof setting))
        throw AppError(QStringLiteral("bcrypt salt could not be made"));
    // crypt_r() wants its work area zeroed before first use, and the hash it returns points into
    // that area. The result is therefore copied into a QString before data goes out of scope. A
    // failure may come back as a string starting with an asterisk instead of a null pointer, so
    // both are tested.
    crypt_data data{};
    const char *hash = crypt_r(password.toUtf8().constData(), setting, &data);
    if (!hash || hash[0] == '*')
        throw AppError(QStringLiteral("bcrypt hashing failed"));
    return QString::fromLatin1(hash);
}

bool bcryptMatches(const QString &password, const QString &stored)
{
    // The stored hash doubles as the setting: its prefix, cost and salt steer the computation, so
    // the same password gives the same string again. A stored text that is no valid hash makes
    // crypt_r() fail, which counts as no match and raises no error.
    crypt_data data{};
    const QByteArray storedBytes = stored.toLatin1();
    const char *hash = crypt_r(password.toUtf8().constData(), storedBytes.constData(), &data);
    if (!hash || hash[0] == '*')
        return false;
    const QByteArray computed(hash);
    if (computed.size() != storedBytes.size())
        return false;
    // The differences of all bytes are collected before the answer is given, so the time taken
    // does not tell how many leading characters agreed.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < computed.size(); ++i)
        diff |= static_cast<unsigned char>(computed[i] ^ storedBytes[i]);
    return diff == 0;
}

// A timestamptz as stored here: UTC, fixed width, so text order is time order.
// Input without a zone is UTC, as the service's session time zone is.
std::optional<QString> normalizeTimestamp(const QString &text)
{
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction and 8 the zone. The time is
    // optional: an empty group converts to 0, so a bare date means midnight, and 10:30 means
    // 10:30:00.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits, not the calendar, so 2024-02-30 and 25:00 get this far and are
    // refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    const QString zone = m.captured(8);
    if (!zone.isEmpty() && zone.compare(QLatin1String("z"), Qt::CaseInsensitive) != 0) {
        // With the colon gone, both zone spellings read alike: +05:45 and +0545 give 5 * 3600 + 45
        // * 60 = 20700 seconds, and +05 leaves the minutes empty and so 0. The offset is
        // subtracted below, which turns 10:00:00+05:45 into 04:15:00 UTC.
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        offset = digits.mid(1, 2).toInt() * 3600 + digits.mid(3, 2).toInt() * 60;
        if (digits.startsWith(QLatin1Char('-')))
            offset = -offset;
    }
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offset);
    // The fraction is padded on the right and then cut, never rounded: .5 becomes 500000 and
    // .123456789 becomes 123456. The fixed six digits are what make text comparison in SQL agree
    // with time order.
    const QString micros = (m.captured(7) + QStringLiteral("000000")).left(6);
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') + micros;
}

const QString kArrivedAt = QStringLiteral("arrived_at");

// The timestamptz columns of every cloud table.
bool isTimestampColumn(const QString &column)
{
    return column == QLatin1String("updated_at") || column == kArrivedAt;
}

// The service's output form of a timestamptz: "2024-05-01T10:00:00.123+00:00".
QString serviceTimestamp(const QString &stored)
{
    QString out = stored;
    // Drops the zeros at the end of the fraction: 10:00:00.120000 ends as 10:00:00.12, and
    // 10:00:00.000000 loses its fraction and then the point. The loop relies on the stored form
    // having a point, which stops it before the zeros of the seconds.
    while (out.endsWith(QLatin1Char('0')))
        out.chop(1);
    if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out + QStringLiteral("+00:00");
}

} // namespace

StandinService::StandinService(Options options) : m_options(std::move(options)) {}

StandinService::~StandinService() = default;

void StandinService::open()
{
    // Has to be asked before the connection below is opened, because SQLite creates the file. An
    // empty file counts as new too, so a placeholder made beforehand still gets its schema and its
    // seed.
    const bool fresh = !QFile::exists(m_options.dataFile) || QFile(m_options.dataFile).size() == 0;
    m_db = std::make_unique<SqlConnection>(m_options.dataFile);
    m_db->execScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"));
    if (fresh) {
        SqlTransaction tx(*m_db);
        createSchema();
        tx.commit();
    } else {
        upgradeSchema();
    }
    m_db->execScript(QStringLiteral("PRAGMA foreign_keys=ON;"));
    // Must follow the schema steps, since it reads the tables as they now stand, and come before
    // applySeed(), which checks its tables and columns against m_tables.
    loadTables();
    // The secret lives in the data file as hex, so tokens signed before a restart still verify
    // after it. Making a new data file gives a new secret and ends the tokens of the old one.
    m_secret = QByteArray::fromHex(
        m_db->scalar(QStringLiteral("SELECT value FROM _standin_meta WHERE key = 'jwt_secret'")).toString().toLatin1());
    // The seed is applied to a new file alone. A file that already holds data keeps its rows and
    // accounts as clients have left them, whatever the seed file says by then.
    if (fresh && !m_options.seedFile.isEmpty())
        applySeed();
}

void StandinService::createSchema()
{
    // The leading underscore has a function: loadTables() skips such names, so accounts, sessions,
    // objects and the secret never enter m_tables and cannot be named through the table endpoints.
    // A new internal table needs the underscore as well.
    m_db->execScript(QStringLiteral(R"(
        CREATE TABLE _standin_meta (key TEXT PRIMARY KEY, value TEXT);
        CREATE TABLE _auth_users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, encrypted_password TEXT NOT NULL,
                                  created_at TEXT NOT NULL, updated_at TEXT NOT NULL, last_sign_in_at TEXT);
        CREATE TABLE _auth_sessions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, created_at TEXT NOT NULL);
        CREATE TABLE _auth_refresh_tokens (token TEXT PRIMARY KEY, session_id TEXT NOT NULL,
                                           revoked INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);
        CREATE TABLE _storage_objects (bucket TEXT NOT NULL, name TEXT NOT NULL, id TEXT NOT NULL,
                                       content_type TEXT, cache_control TEXT, data BLOB NOT NULL,
                                       created_at TEXT NOT NULL, updated_at TEXT NOT NULL,
                                       PRIMARY KEY (bucket, name));
    )"));
    m_db->exec(QStringLiteral("INSERT INTO _standin_meta (key, value) VALUES ('jwt_secret', ?)"),
               {QString::fromLatin1(randomBytes(32).toHex())});

    // The program's schema is built once in memory and used as the pattern. The order of
    // tableNames() also becomes the order of creation, on which applySeed() depends when it
    // inserts rows that point to others.
    SqlConnection scratch(QStringLiteral(":memory:"));
    DatabaseSchema::create(scratch);
    for (const QString &table : DatabaseSchema::tableNames())
        createCloudTable(scratch, table);
}

namespace {

// A rule's columns as its index holds them: a NULL as a value no column
// holds (a blob never equals a text or a number), so that NULLs meet.
QString nullEqualTarget(const CloudSchema::UniqueRule &rule)
{
    // For columns school_id and exam_id of which the second may be NULL, this gives "school_id",
    // ifnull("exam_id", x''). SQLite matches an ON CONFLICT target with an index by its
    // expressions, so the index in addNullEqualRules() and the target in upsertRows() must both
    // come from here.
    QStringList parts;
    for (const QString &column : rule.columns)
        parts << (rule.nullable.contains(column) ? QStringLiteral("ifnull(%1, x'')").arg(SqlUpsert::quoted(column))
                                                 : SqlUpsert::quoted(column));
    return parts.join(QStringLiteral(", "));
}

} // namespace

// The program's own schema, as the cloud keeps it (the same rules make cloud/schema.sql).
using CloudSchema::cloudColumn;
using CloudSchema::cloudName;
using CloudSchema::keptInCloud;

void StandinService::createCloudTable(SqlConnection &scratch, const QString &table)
{
    // Tables the cloud does not hold are passed over without an error, so callers may hand in each
    // local name.
    if (!CloudSchema::isCloudTable(table))
        return;
    if (table == QLatin1String("users")) {
        // The users table becomes profiles. It is put together column by column, because some
        // columns stay out and others change their names; the remaining tables are made from the
        // text of their own CREATE statement further down.
        QStringList parts;
        QStringList keys;
        const auto columns = scratch.query(QStringLiteral("SELECT * FROM pragma_table_info('users') ORDER BY cid"));
        for (const QVariantMap &column : columns) {
            const QString local = column.value(QStringLiteral("name")).toString();
            if (!keptInCloud(table, local))
                continue;
            const QString name = cloudColumn(table, local);
            QString part = quoted(name) + QLatin1Char(' ') + column.value(QStringLiteral("type")).toString();
            if (column.value(QStringLiteral("notnull")).toInt())
                part += QStringLiteral(" NOT NULL");
            if (column.value(QStringLiteral("dflt_value")).isValid())
                part += QStringLiteral(" DEFAULT ") + column.value(QStringLiteral("dflt_value")).toString();
            if (column.value(QStringLiteral("pk")).toInt())
                keys << quoted(name);
            parts << part;
        }
        // The key is written as a table constraint after the columns, so that a key of several
        // columns can be expressed. SQLite needs such constraints to follow the last column, and
        // the foreign keys join the list behind it for the same reason.
        if (!keys.isEmpty())
            parts << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
        const auto foreign = scratch.query(QStringLiteral("SELECT * FROM pragma_foreign_key_list('users')"));
        for (const QVariantMap &fk : foreign) {
            parts << QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)")
                         .arg(quoted(fk.value(QStringLiteral("from")).toString()),
                              quoted(fk.value(QStringLiteral("table")).toString()),
                              quoted(fk.value(QStringLiteral("to")).toString()));
        }
        m_db->execScript(QStringLiteral("CREATE TABLE profiles (%1)").arg(parts.join(QStringLiteral(", "))));
        addArrivalColumn(QStringLiteral("profiles"));
        return;
    }
    // The table is made from the very text SQLite recorded for the local one, so types, defaults
    // and checks carry over unchanged. The table name carries over too, which means cloudName()
    // has to return these names as they are, for addNullEqualRules() looks the table up through
    // it.
    const QString sql =
        scratch.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
            .toString();
    // The hosted database has no replace-on-conflict rule: a clash of a
    // unique key is refused (409), never a silent delete of the other row.
    QString cloudSql = QString(sql).remove(QStringLiteral(" ON CONFLICT REPLACE"));
    // A rule the cloud holds within each school is made below, as an index.
    for (const CloudSchema::UniqueRule &rule : CloudSchema::uniqueRules(scratch, table)) {
        // Equal lists mean that the cloud holds the rule just as the program does, and the clause
        // in the CREATE text may stay.
        if (rule.columns == rule.local)
            continue;
        QStringList columns;
        for (const QString &column : rule.local)
            columns << QRegularExpression::escape(column);
        // Takes the program-wide clause out of the text. For a local rule on name that the cloud
        // holds on school_id and name, the clause , UNIQUE (name) goes, whatever its spacing. If
        // it stayed, two schools could not use the same name.
        cloudSql.remove(QRegularExpression(QStringLiteral(",\\s*UNIQUE\\s*\\(\\s*%1\\s*\\)").arg(columns.join(QStringLiteral("\\s*,\\s*")))));
        // A rule on one column may also be written inside the column's definition: code TEXT NOT
        // NULL UNIQUE turns into code TEXT NOT NULL. The match may cross neither a comma nor a
        // line break, so it cannot reach the UNIQUE of a following column.
        if (rule.local.size() == 1)
            cloudSql.replace(QRegularExpression(QStringLiteral("(\\b%1\\b[^,\\n]*?)\\s+UNIQUE\\b").arg(columns.first())), QStringLiteral("\\1"));
    }
    m_db->execScript(cloudSql);
    if (m_db->tableColumns(table).contains(QStringLiteral("is_synced")))
        m_db->execScript(QStringLiteral("ALTER TABLE %1 DROP COLUMN is_synced").arg(quoted(table)));
    // The arrival column must exist before the rules below are added, because their clean-up of
    // duplicates orders rows by it.
    addArrivalColumn(table);
    addNullEqualRules(scratch, table);
}

void StandinService::addNullEqualRules(SqlConnection &scratch, const QString &localTable)
{
    const QString name = cloudName(localTable);
    for (const CloudSchema::UniqueRule &rule : CloudSchema::uniqueRules(scratch, localTable)) {
        // A rule with no nullable column and the same columns as the local one is already enforced
        // by the table's own UNIQUE clause. What remains needs an index: either NULLs have to
        // count as equal, or the rule holds within one school.
        if (rule.nullable.isEmpty() && rule.columns == rule.local)
            continue;
        const QString target = nullEqualTarget(rule);
        const QString index = quoted(QStringLiteral("uqn_") + name + QLatin1Char('_') + rule.columns.join(QLatin1Char('_')));
        // An index found by name means that the rule is in place, so a later start neither
        // searches for duplicates again nor fails on the creation. The quotes are removed because
        // sqlite_master stores the bare name.
        if (!m_db->scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                          {QString(index).remove(QLatin1Char('"'))}).isNull())
            continue;
        // Where the table has a merge rule, that rule chooses which duplicate survives. Otherwise
        // the ordering below starts directly with the arrival.
        const bool ruled = SyncTables::canMerge(localTable, m_db->tableColumns(name));
        // A unique index cannot be built over duplicates, so all but the first row of each group
        // are deleted. Without a merge rule, rows that arrived at 10:00, 10:05 and 10:05 are
        // numbered 3, 2 and 1 when the last has the highest rowid, and that last one is kept.
        m_db->exec(QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT rowid FROM (SELECT rowid, row_number() OVER "
                                  "(PARTITION BY %2 ORDER BY %3arrived_at DESC, rowid DESC) AS n FROM %1) WHERE n > 1)")
                       .arg(quoted(name), target, ruled ? SyncTables::keptFirst(localTable) + QStringLiteral(", ") : QString()));
        m_db->execScript(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)").arg(index, quoted(name), target));
    }
}

void StandinService::addArrivalColumn(const QString &table)
{
    // Set by the service on every insert and update, from its own clock;
    // what a client sends for it is ignored.
    m_db->execScript(QStringLiteral("ALTER TABLE %1 ADD COLUMN arrived_at TEXT").arg(quoted(table)));
    // Pages ordered by (arrival, key) come straight off this index, unsorted.
    QStringList keys;
    // The pk value is the column's place in the key, counted from 1, and 0 outside it. Ordering by
    // it puts the index columns in key order, which can differ from the order in which the table
    // declares them.
    for (const QVariantMap &column :
         m_db->query(QStringLiteral("SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"), {table}))
        keys << quoted(column.value(QStringLiteral("name")).toString());
    m_db->execScript(QStringLiteral("CREATE INDEX %1 ON %2 (arrived_at%3)")
                         .arg(quoted(QStringLiteral("idx_") + table + QStringLiteral("_arrived_at")), quoted(table),
                              keys.isEmpty() ? QString() : QStringLiteral(", ") + keys.join(QStringLiteral(", "))));
}

QString StandinService::arrivalStamp()
{
    // Strictly increasing, so that two writes never share a stamp here.
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    // If the last stamp was 1000 and the clock still reads 1000, the next is 1001; if the clock is
    // then set back to 900, it is 1002. Clients that ask for rows after a stamp they have seen
    // would otherwise pass over a row written at that same stamp or before it.
    m_lastArrivalUs = std::max(now, m_lastArrivalUs + 1);
    // The seconds come from the date and the six digits from the microsecond count:
    // 1714557600000042 gives 2024-05-01T10:00:00. and then 000042. Without the zero padding the
    // text would no longer sort by time, nor match the form that normalizeTimestamp() gives to
    // filter values.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(m_lastArrivalUs / 1000, Qt::UTC);
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + QStringLiteral("%1").arg(m_lastArrivalUs % 1000000, 6, 10, QLatin1Char('0'));
}

void StandinService::upgradeSchema()
{
    // A data file kept across builds (scripts/run.sh) catches up with tables
    // and columns the program's schema gained since it was made.
    SqlConnection scratch(QStringLiteral(":memory:"));
    DatabaseSchema::create(scratch);
    SqlTransaction tx(*m_db);
    for (const QString &table : DatabaseSchema::tableNames()) {
        if (!CloudSchema::isCloudTable(table))
            continue;
        const QStringList existing = m_db->tableColumns(cloudName(table));
        // A table without columns is one the data file does not have yet. It is made whole, with
        // its arrival column and indexes, so the column comparison below is not needed for it.
        if (existing.isEmpty()) {
            createCloudTable(scratch, table);
            continue;
        }
        const auto columns = scratch.query(QStringLiteral("SELECT * FROM pragma_table_info(?) ORDER BY cid"), {table});
        for (const QVariantMap &column : columns) {
            const QString local = column.value(QStringLiteral("name")).toString();
            const QString name = cloudColumn(table, local);
            // Names are compared in their cloud form. A column the cloud leaves out on purpose
            // must be skipped here, or each start would bring it back.
            if (!keptInCloud(table, local) || existing.contains(name))
                continue;
            // The new column gets its type and default but no NOT NULL: SQLite refuses to add such
            // a column without a non-null default. Rows already in the table read the default, or
            // NULL where there is none.
            QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                              .arg(quoted(cloudName(table)), quoted(name), column.value(QStringLiteral("type")).toString());
            if (column.value(QStringLiteral("dflt_value")).isValid())
                sql += QStringLiteral(" DEFAULT ") + column.value(QStringLiteral("dflt_value")).toString();
            m_db->execScript(sql);
            std::printf("cloud-standin: added column %s.%s\n", qPrintable(cloudName(table)), qPrintable(name));
        }
        // A unique rule the program gained later (a fresh file has it in its table).
        for (const QVariantMap &index : scratch.query(QStringLiteral("SELECT name FROM pragma_index_list(?) "
                                                                     "WHERE \"unique\" = 1 AND origin = 'u'"), {table})) {
            QStringList columns;
            for (const QVariantMap &c : scratch.query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"),
                                                      {index.value(QStringLiteral("name"))}))
                columns << quoted(cloudColumn(table, c.value(QStringLiteral("name")).toString()));
            // Rows already stored may break the new rule, and then SQLite refuses the index. The
            // failure is reported on the console and the upgrade goes on: the failed statement
            // does not end the surrounding transaction, and the service starts without that rule.
            try {
                m_db->execScript(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                     .arg(quoted(QStringLiteral("uq_") + cloudName(table) + QLatin1Char('_')
                                                 + QString(columns.join(QLatin1Char('_'))).remove(QLatin1Char('"'))),
                                          quoted(cloudName(table)), columns.join(QStringLiteral(", "))));
            } catch (const std::exception &e) {
                std::printf("cloud-standin: unique rule of %s not added: %s\n", qPrintable(cloudName(table)), e.what());
            }
        }
        if (!existing.contains(kArrivedAt)) {
            // Rows kept from before count as arrived now, so every office pulls them once more.
            addArrivalColumn(cloudName(table));
            m_db->exec(QStringLiteral("UPDATE %1 SET arrived_at = ?").arg(quoted(cloudName(table))), {arrivalStamp()});
        }
        // Runs after the arrival column is certain to exist and be filled, since the choice among
        // duplicates reads it. On a file that already has these indexes it changes nothing.
        addNullEqualRules(scratch, table);
    }
    tx.commit();
}

void StandinService::loadTables()
{
    m_tables.clear();
    // An underscore is a wildcard in LIKE, so it is escaped in the first pattern to mean the
    // character itself. The second pattern leaves out SQLite's own tables.
    const auto names = m_db->query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE '\\_%' ESCAPE '\\' "
        "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    for (const QVariantMap &row : names) {
        const QString name = row.value(QStringLiteral("name")).toString();
        Table table;
        QList<std::pair<int, QString>> keys;
        for (const QVariantMap &column :
             m_db->query(QStringLiteral("SELECT name, pk FROM pragma_table_info(?) ORDER BY cid"), {name})) {
            table.columns << column.value(QStringLiteral("name")).toString();
            if (const int pk = column.value(QStringLiteral("pk")).toInt())
                keys.append({pk, table.columns.last()});
        }
        // The pairs sort by the column's place in the key. A table declared as a, b with PRIMARY
        // KEY (b, a) yields (2, a) and (1, b), and the primary key becomes b, a. Code that joins
        // these names into a lookup text depends on that order.
        std::sort(keys.begin(), keys.end());
        for (const auto &key : keys)
            table.primaryKey << key.second;
        m_tables.insert(name, table);
    }
    SqlConnection scratch(QStringLiteral(":memory:"));
    DatabaseSchema::create(scratch);
    for (const QString &local : DatabaseSchema::tableNames()) {
        // Ties each cloud table back to the local one it was made from. A table with no
        // counterpart keeps an empty local name, which makes checkRowRules() pass its rows without
        // a check.
        auto table = m_tables.find(cloudName(local));
        if (table == m_tables.end() || !CloudSchema::isCloudTable(local))
            continue;
        table->local = local;
        for (const QVariantMap &column : scratch.query(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {local})) {
            const QString name = cloudColumn(local, column.value(QStringLiteral("name")).toString());
            // The types are kept under the cloud's column names, because rows arrive with those.
            // typedValue() picks its conversion by them, and a column without an entry is taken as
            // sent.
            table->types.insert(name, CloudSchema::cloudType(table.key(), name, column.value(QStringLiteral("type")).toString()));
        }
        for (const CloudSchema::UniqueRule &rule : CloudSchema::uniqueRules(scratch, local)) {
            // Filed under the comma-joined cloud columns, so upsertRows() can swap a plain column
            // list for the index's expressions. checkRowAccess() uses the same entry to learn
            // whether NULLs can clash in this key.
            if (!rule.nullable.isEmpty() || rule.columns != rule.local)
                table->nullEqualTargets.insert(rule.columns.join(QLatin1Char(',')), nullEqualTarget(rule));
            // Translates the key as the program names it into the key the cloud enforces, for
            // example name into school_id and name. conflictColumns() does the lookup, and the
            // order of the names counts.
            if (rule.columns != rule.local)
                table->inSchool.insert(rule.local.join(QLatin1Char(',')), rule.columns);
            // The first unique rule serves as the record's natural key. moveRecord() watches it to
            // notice a record that was sent with its old id but under another key.
            if (table->naturalKey.isEmpty())
                table->naturalKey = rule.columns;
        }
        // Left empty, this means that no merge rule applies and the version sent last replaces the
        // stored one, both in upsertRows() and in moveRecord().
        if (SyncTables::canMerge(local, table->columns))
            table->ruledAs = local;
    }
}

void StandinService::applySeed()
{
    QFile file(m_options.seedFile);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Seed file %1 cannot be read: %2").arg(m_options.seedFile, file.errorString()));
    QJsonParseError parseError;
    const QJsonObject seed = QJsonDocument::fromJson(file.readAll(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError)
        throw AppError(QStringLiteral("Seed file %1 is not JSON: %2").arg(m_options.seedFile, parseError.errorString()));

    SqlTransaction tx(*m_db);
    // The address is trimmed and lower-cased exactly as signInWithPassword() does with what the
    // user types. The lookup compares the texts as they are, so an account stored in another form
    // could not sign in.
    for (const QJsonValue &value : seed.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject account = value.toObject();
        const QString now = nowUtcText();
        m_db->exec(QStringLiteral("INSERT INTO _auth_users (id, email, encrypted_password, created_at, updated_at) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {account.value(QStringLiteral("id")).toString(),
                    account.value(QStringLiteral("email")).toString().trimmed().toLower(),
                    bcryptHash(account.value(QStringLiteral("password")).toString()), now, now});
    }
    // Tables in schema order, so that rows others point to come first.
    const QJsonObject tables = seed.value(QStringLiteral("tables")).toObject();
    const auto order = m_db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
    for (const QVariantMap &row : order) {
        const QString name = row.value(QStringLiteral("name")).toString();
        if (!tables.contains(name))
            continue;
        // Reached for a table that exists in the file but is not served, such as _auth_users.
        // Seeding it through this path is refused, since upsertRows() knows its columns only from
        // m_tables.
        if (!m_tables.contains(name))
            throw AppError(QStringLiteral("Seed names an unknown table: %1").arg(name));
        try {
            // No caller is passed, so school access, merge rules and moved keys are left aside,
            // while types and row rules still apply. A row whose primary key occurs twice in the
            // seed ends up with the values of the later one.
            upsertRows(name, tables.value(name).toArray(), m_tables.value(name).primaryKey, true);
        } catch (const RestFailure &failure) {
            throw AppError(QStringLiteral("Seed rows of %1 refused: %2").arg(name, failure.message));
        }
    }
    // The loop above walks the tables of the database and so never meets a seed name that is not
    // among them. This second pass finds such names, and because it comes before the commit, a
    // misspelt table stops the whole seed.
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        if (!m_tables.contains(it.key()))
            throw AppError(QStringLiteral("Seed names an unknown table: %1").arg(it.key()));
    }
    tx.commit();
}

HttpResponse StandinService::handle(const HttpRequest &request)
{
    const QStringList &s = request.pathSegments;
    // The control endpoint and the update manifest are answered before the key check, so they work
    // without an apikey. value(0) yields an empty string for the root path, where indexing would
    // not be allowed.
    if (s.value(0) == QLatin1String("_standin"))
        return handleAdmin(request);
    if (s.size() == 2 && s[0] == QLatin1String("updates") && s[1] == QLatin1String("manifest.json")) {
        QFile file(m_options.manifestFile);
        if (m_options.manifestFile.isEmpty() || !file.open(QIODevice::ReadOnly))
            return json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("Not found")}});
        return {200, {{"Content-Type", "application/json"}}, file.readAll()};
    }

    // The gateway in front of every service wants the public key.
    QByteArray apikey = request.header("apikey");
    // The header is preferred; the query parameter is read when the header is absent or empty.
    // select() later skips a parameter of that name, so it is not taken for a column filter.
    if (apikey.isEmpty())
        apikey = request.queryValue(QStringLiteral("apikey")).toUtf8();
    if (apikey.isEmpty()) {
        return json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("No API key found in request")},
                                     {QStringLiteral("hint"),
                                      QStringLiteral("No `apikey` request header or url param was found.")}});
    }
    if (apikey != m_options.anonKey.toUtf8()) {
        return json(401, QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid API key")},
                                     {QStringLiteral("hint"),
                                      QStringLiteral("Double check your Supabase `anon` or `service_role` API key.")}});
    }

    try {
        // The segment counts are part of the route: a table is rest/v1/name, a function
        // rest/v1/rpc/name, and an object needs at least a bucket behind storage/v1/object. Any
        // other length falls through to the 404 at the end.
        if (s.size() >= 3 && s[0] == QLatin1String("auth") && s[1] == QLatin1String("v1"))
            return handleAuth(request);
        if ((s.size() == 3 || (s.size() == 4 && s[2] == QLatin1String("rpc"))) && s[0] == QLatin1String("rest")
            && s[1] == QLatin1String("v1"))
            return handleRest(request);
        if (s.size() >= 4 && s[0] == QLatin1String("storage") && s[1] == QLatin1String("v1")
            && s[2] == QLatin1String("object"))
            return handleStorage(request);
    } catch (const AppError &error) {
        // Database errors that reach this point become a 500. Errors from writing rows usually do
        // not, because upsertRows() translates them into refusals with their own codes.
        qWarning().noquote() << QStringLiteral("cloud-standin: ") + error.message();
        return restError(500, QStringLiteral("XX000"), error.message());
    }
    return json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("no Route matched with those values")}});
}

HttpResponse StandinService::handleAdmin(const HttpRequest &request)
{
    const QString action = request.pathSegments.value(1);
    if (action == QLatin1String("health"))
        return json(200, QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
    if (action == QLatin1String("faults") && request.method == "POST") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QString mode = body.value(QStringLiteral("mode")).toString();
        const int count = body.value(QStringLiteral("count")).toInt(1);
        // The mode is checked before anything is switched, so an unknown or absent one answers 400
        // and leaves the present fault setting alone. The mode none is valid and passes
        // Fault::None on. Without further fields the order covers one request, starting with the
        // next.
        HttpServer::Fault fault = HttpServer::Fault::None;
        if (mode == QLatin1String("error"))
            fault = HttpServer::Fault::Error;
        else if (mode == QLatin1String("hang"))
            fault = HttpServer::Fault::Hang;
        else if (mode == QLatin1String("drop"))
            fault = HttpServer::Fault::Drop;
        else if (mode != QLatin1String("none"))
            return json(400, QJsonObject{{QStringLiteral("message"), QStringLiteral("mode is error, hang, drop or none")}});
        const QString path = body.value(QStringLiteral("path")).toString();
        const int after = body.value(QStringLiteral("after")).toInt(0);
        // The service does not misbehave itself; it hands the order to whoever set the sink. With
        // no sink set the request is still answered with 200.
        if (m_faultSink)
            m_faultSink(fault, count, path, after);
        return json(200, QJsonObject{{QStringLiteral("mode"), mode}, {QStringLiteral("count"), count}, {QStringLiteral("path"), path}});
    }
    return json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("Not found")}});
}

// ---- auth ----

QByteArray StandinService::signToken(const QJsonObject &claims) const
{
    // Builds header.payload.signature, where the HMAC-SHA256 covers the first two parts in their
    // encoded form, dot included. authenticate() recomputes it over the text it receives, so the
    // JSON never has to be written out again in the same key order.
    const QByteArray head = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray body = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray signature =
        QMessageAuthenticationCode::hash(head + '.' + body, m_secret, QCryptographicHash::Sha256);
    return head + '.' + body + '.' + base64Url(signature);
}

QJsonObject StandinService::userJson(const QString &userId)
{
    const QVariantMap user = m_db->queryOne(QStringLiteral("SELECT * FROM _auth_users WHERE id = ?"), {userId});
    // Accounts have no confirmation step, so the creation time also serves as the time of
    // confirmation. For an id without an account the query gives an empty map, and the fields read
    // from it come out as empty strings.
    const QString created = user.value(QStringLiteral("created_at")).toString();
    return QJsonObject{
        {QStringLiteral("id"), userId},
        {QStringLiteral("aud"), QStringLiteral("authenticated")},
        {QStringLiteral("role"), QStringLiteral("authenticated")},
        {QStringLiteral("email"), user.value(QStringLiteral("email")).toString()},
        {QStringLiteral("email_confirmed_at"), created},
        {QStringLiteral("phone"), QString()},
        {QStringLiteral("confirmed_at"), created},
        {QStringLiteral("last_sign_in_at"), user.value(QStringLiteral("last_sign_in_at")).toString()},
        {QStringLiteral("app_metadata"),
         QJsonObject{{QStringLiteral("provider"), QStringLiteral("email")},
                     {QStringLiteral("providers"), QJsonArray{QStringLiteral("email")}}}},
        {QStringLiteral("user_metadata"), QJsonObject{}},
        {QStringLiteral("identities"), QJsonArray{}},
        {QStringLiteral("created_at"), created},
        {QStringLiteral("updated_at"), user.value(QStringLiteral("updated_at")).toString()},
        {QStringLiteral("is_anonymous"), false},
    };
}

// Sign-in and refresh both end here. A refresh passes its old session id, so the successive
// refresh tokens of one sign-in share a session, and a logout can revoke them together.
HttpResponse StandinService::issueSession(const QString &userId, const QString &sessionId)
{
    const QString refresh = QString::fromLatin1(base64Url(randomBytes(24)));
    m_db->exec(QStringLiteral("INSERT INTO _auth_refresh_tokens (token, session_id, created_at) VALUES (?, ?, ?)"),
               {refresh, sessionId, nowUtcText()});
    const qint64 now = nowSeconds();
    // One reading of the clock feeds iat, exp and expires_at, so they cannot disagree. With a
    // lifetime of 3600, a token issued at 1000 carries exp 4600, and authenticate() refuses it
    // from second 4600 on.
    const qint64 expires = now + m_options.tokenLifetime;
    const QJsonObject user = userJson(userId);
    const QByteArray token = signToken(QJsonObject{
        {QStringLiteral("aud"), QStringLiteral("authenticated")},
        {QStringLiteral("exp"), expires},
        {QStringLiteral("iat"), now},
        {QStringLiteral("sub"), userId},
        {QStringLiteral("email"), user.value(QStringLiteral("email"))},
        {QStringLiteral("role"), QStringLiteral("authenticated")},
        {QStringLiteral("session_id"), sessionId},
    });
    return json(200, QJsonObject{
                         {QStringLiteral("access_token"), QString::fromLatin1(token)},
                         {QStringLiteral("token_type"), QStringLiteral("bearer")},
                         {QStringLiteral("expires_in"), m_options.tokenLifetime},
                         {QStringLiteral("expires_at"), expires},
                         {QStringLiteral("refresh_token"), refresh},
                         {QStringLiteral("user"), user},
                     });
}

HttpResponse StandinService::signInWithPassword(const HttpRequest &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString email = body.value(QStringLiteral("email")).toString().trimmed().toLower();
    const QString password = body.value(QStringLiteral("password")).toString();
    if (email.isEmpty())
        return authError(400, QStringLiteral("validation_failed"), QStringLiteral("missing email or phone"));
    const QVariantMap user = m_db->queryOne(QStringLiteral("SELECT * FROM _auth_users WHERE email = ?"), {email});
    // One answer for an unknown user and a wrong password, as the service gives.
    if (user.isEmpty() || !bcryptMatches(password, user.value(QStringLiteral("encrypted_password")).toString()))
        return authError(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"));
    const QString userId = user.value(QStringLiteral("id")).toString();
    // Each sign-in opens a session of its own. Someone signed in on two machines has two, and
    // logging out on one leaves the other's tokens working.
    const QString sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_db->exec(QStringLiteral("INSERT INTO _auth_sessions (id, user_id, created_at) VALUES (?, ?, ?)"),
               {sessionId, userId, nowUtcText()});
    // Done before the session is issued, because issueSession() reads the account again and its
    // answer should show this sign-in's time.
    m_db->exec(QStringLiteral("UPDATE _auth_users SET last_sign_in_at = ? WHERE id = ?"), {nowUtcText(), userId});
    return issueSession(userId, sessionId);
}

HttpResponse StandinService::refreshToken(const HttpRequest &request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString token = body.value(QStringLiteral("refresh_token")).toString();
    // The join makes the session part of the condition: logout deletes the session row, and from
    // then on its tokens are not found here, whatever their revoked mark says.
    const QVariantMap row = m_db->queryOne(
        QStringLiteral("SELECT r.session_id, r.revoked, s.user_id FROM _auth_refresh_tokens r "
                       "JOIN _auth_sessions s ON s.id = r.session_id WHERE r.token = ?"),
        {token});
    if (row.isEmpty() || row.value(QStringLiteral("revoked")).toInt()) {
        return authError(400, QStringLiteral("refresh_token_not_found"),
                         QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    }
    // Refresh tokens are single-use: the old one is spent by this answer.
    m_db->exec(QStringLiteral("UPDATE _auth_refresh_tokens SET revoked = 1 WHERE token = ?"), {token});
    // The session stays the same and only the tokens are replaced. The spent row remains in the
    // table as revoked, so sending it again meets the refusal above.
    return issueSession(row.value(QStringLiteral("user_id")).toString(), row.value(QStringLiteral("session_id")).toString());
}

HttpResponse StandinService::handleAuth(const HttpRequest &request)
{
    const QString endpoint = request.pathSegments.value(2);
    if (endpoint == QLatin1String("token") && request.method == "POST") {
        const QString grant = request.queryValue(QStringLiteral("grant_type"));
        if (grant == QLatin1String("password"))
            return signInWithPassword(request);
        if (grant == QLatin1String("refresh_token"))
            return refreshToken(request);
        return authError(400, QStringLiteral("validation_failed"), QStringLiteral("unsupported_grant_type"));
    }
    if ((endpoint == QLatin1String("logout") && request.method == "POST")
        || (endpoint == QLatin1String("user") && request.method == "GET")) {
        const auto caller = authenticate(request, false, QString());
        // The refusal from authenticate() has the body of the table service. It is dropped here
        // and replaced by the sign-in service's own error form.
        if (auto *refusal = std::get_if<HttpResponse>(&caller)) {
            return authError(refusal->status == 401 ? 401 : 403, QStringLiteral("bad_jwt"),
                             QStringLiteral("invalid JWT: unable to parse or verify signature, token is expired"));
        }
        const Caller &who = std::get<Caller>(caller);
        // The signature and expiry of an access token stay good after a logout, and authenticate()
        // does not look at sessions. This lookup is what turns such a token away from the user and
        // logout endpoints.
        if (m_db->queryOne(QStringLiteral("SELECT id FROM _auth_sessions WHERE id = ?"), {who.sessionId}).isEmpty())
            return authError(403, QStringLiteral("session_not_found"),
                             QStringLiteral("Session from session_id claim in JWT does not exist"));
        if (endpoint == QLatin1String("user"))
            return json(200, userJson(who.userId));
        m_db->exec(QStringLiteral("UPDATE _auth_refresh_tokens SET revoked = 1 WHERE session_id = ?"), {who.sessionId});
        m_db->exec(QStringLiteral("DELETE FROM _auth_sessions WHERE id = ?"), {who.sessionId});
        return {204, {}, {}};
    }
    return authError(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

std::variant<StandinService::Caller, HttpResponse>
StandinService::authenticate(const HttpRequest &request, bool storage, const QString &table)
{
    // Returns either the caller or a finished refusal, which the calling code sends on or rewords.
    // storage selects the error form of the storage service, and table is used for nothing but the
    // wording of a refusal.
    const QByteArray authorization = request.header("authorization");
    // The scheme is matched without regard to case, but the token is cut from the original header,
    // since base64url depends on case. The 7 is the length of the word bearer and its blank.
    const QByteArray bearer =
        authorization.toLower().startsWith("bearer ") ? authorization.mid(7).trimmed() : QByteArray();
    auto refuse = [&](const QString &message, const QString &code) -> HttpResponse {
        if (storage)
            return storageError(401, QStringLiteral("Unauthorized"), message);
        return restError(401, code, message);
    };
    // The public key alone grants nothing here: every table and the bucket
    // are for signed-in users.
    if (bearer.isEmpty() || bearer == m_options.anonKey.toUtf8()) {
        if (storage)
            return storageError(403, QStringLiteral("Unauthorized"),
                                QStringLiteral("new row violates row-level security policy"));
        return restError(401, QStringLiteral("42501"), QStringLiteral("permission denied for table %1").arg(table));
    }
    const QList<QByteArray> parts = bearer.split('.');
    if (parts.size() != 3)
        return refuse(QStringLiteral("JWT could not be decoded"), QStringLiteral("PGRST301"));
    // The signature is checked before the payload is decoded, so no claim is read from a token
    // that this service did not sign. m_secret must therefore be the same value signToken() used.
    const QByteArray expected =
        base64Url(QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], m_secret, QCryptographicHash::Sha256));
    if (expected != parts[2])
        return refuse(QStringLiteral("JWSError JWSInvalidSignature"), QStringLiteral("PGRST301"));
    const QJsonObject claims = QJsonDocument::fromJson(
                                   QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
    // The comparison includes the second of expiry. A token without an exp claim reads as 0 and
    // counts as expired.
    if (claims.value(QStringLiteral("exp")).toInteger() <= nowSeconds())
        return refuse(storage ? QStringLiteral("jwt expired") : QStringLiteral("JWT expired"),
                      QStringLiteral("PGRST301"));
    Caller who{claims.value(QStringLiteral("sub")).toString(), claims.value(QStringLiteral("email")).toString(),
               claims.value(QStringLiteral("session_id")).toString(), {}, {}};
    // School and role come from the profile on each request and not from the token, so a change to
    // either takes effect at once. A user who has no profile or is deactivated remains a caller,
    // but with an empty school, which matches no school's rows. A NULL in is_active counts as
    // active.
    const QVariantMap profile = m_db->queryOne(
        QStringLiteral("SELECT school_id, role FROM profiles WHERE id = ? AND coalesce(is_active, 1) <> 0"), {who.userId});
    who.school = profile.value(QStringLiteral("school_id")).toString();
    who.role = profile.value(QStringLiteral("role")).toString().toLower();
    return who;
}

// ---- tables ----

namespace {

// PostgreSQL keeps no half of a surrogate pair: a "\\ud800" escape alone, or
// bytes that are no UTF-8, refuse the request where a JSON reader would keep
// U+FFFD in their place.
std::optional<QString> unreadableText(const QByteArray &body)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(body);
    if (utf8.hasError())
        return QStringLiteral("invalid byte sequence for encoding \"UTF8\"");
    const auto unit = [&text](qsizetype at) -> std::optional<char16_t> {
        if (at + 6 > text.size() || text.at(at) != u'\\' || text.at(at + 1) != u'u')
            return std::nullopt;
        bool ok = false;
        const uint value = text.mid(at + 2, 4).toUInt(&ok, 16);
        return ok ? std::optional<char16_t>(char16_t(value)) : std::nullopt;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\\')
            continue;
        const std::optional<char16_t> first = unit(i);
        if (!first) {
            ++i; // an escape of one character, "\\\\" among them
            continue;
        }
        if (QChar::isLowSurrogate(*first))
            return QStringLiteral("invalid input syntax for type json: Unicode low surrogate must follow a high surrogate.");
        if (QChar::isHighSurrogate(*first)) {
            const std::optional<char16_t> second = unit(i + 6);
            if (!second || !QChar::isLowSurrogate(*second))
                return QStringLiteral("invalid input syntax for type json: Unicode low surrogate must follow a high surrogate.");
            i += 6;
        }
        i += 5;
    }
    return std::nullopt;
}

} // namespace

HttpResponse StandinService::handleRest(const HttpRequest &request)
{
    if (request.method == "POST") {
        // The text is checked before it is parsed, because afterwards a broken half would already
        // have been replaced and could not be noticed. It also comes before the token check, so an
        // unreadable body answers 400 whoever sends it.
        if (const std::optional<QString> why = unreadableText(request.body))
            return restError(400, QStringLiteral("22P02"), *why);
    }
    if (request.pathSegments.value(2) == QLatin1String("rpc")) {
        const QString function = request.pathSegments.value(3);
        // The caller is checked before the function name, so a request without a valid token gets
        // a 401 and does not learn which functions exist. The tables below keep the same order.
        const auto caller = authenticate(request, false, function);
        if (auto *refusal = std::get_if<HttpResponse>(&caller))
            return *refusal;
        if (function != QLatin1String("push_rows") || request.method != "POST") {
            return restError(404, QStringLiteral("PGRST202"),
                             QStringLiteral("Could not find the function public.%1 in the schema cache").arg(function));
        }
        try {
            return pushRows(request, std::get<Caller>(caller));
        } catch (const RestFailure &failure) {
            return restError(failure.status, failure.code, failure.message);
        }
    }
    const QString table = request.pathSegments.value(2);
    const auto caller = authenticate(request, false, table);
    if (auto *refusal = std::get_if<HttpResponse>(&caller))
        return *refusal;
    // The service's own tables are not in m_tables, so they get the same answer as a name that
    // does not exist. Past this point the table is known, and the code called from here may look
    // it up without testing again.
    if (!m_tables.contains(table)) {
        return restError(404, QStringLiteral("PGRST205"),
                         QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(table));
    }
    try {
        if (request.method == "GET")
            return select(table, request, std::get<Caller>(caller));
        if (request.method == "POST")
            return upsert(table, request, std::get<Caller>(caller));
    } catch (const RestFailure &failure) {
        return restError(failure.status, failure.code, failure.message);
    }
    return restError(405, QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method"));
}

namespace {

// A timestamptz value as stored; text that is not one is refused as the service refuses it.
QString storedTimestamp(const QString &text)
{
    const auto normalized = normalizeTimestamp(text);
    if (!normalized) {
        throw RestFailure{400, QStringLiteral("22007"),
                          QStringLiteral("invalid input syntax for type timestamp with time zone: \"%1\"").arg(text)};
    }
    return *normalized;
}

// A figure's text in the plain form ("12.5", "-3", spaces around), as its figure.
std::optional<double> plainFigure(const QString &text)
{
    // Whole text, and ASCII spaces alone as PostgreSQL trims them: "$" would
    // also end before a final line break, and PCRE's "\\v" takes U+0085.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[ \\t\\n\\x0b\\f\\r]*-?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)[ \\t\\n\\x0b\\f\\r]*")));
    // Takes .5, 12. and a blank-padded -3, and refuses 1e2, +5 and a lone point. Because the
    // pattern has settled the form, the conversion below needs no check of its own.
    if (!plain.match(text).hasMatch())
        return std::nullopt;
    return text.trimmed().toDouble();
}

// The figures of a checked row as the numeric columns store them.
void storedFigures(QJsonObject &row, const QHash<QString, QString> &types)
{
    // Must run after checkRowRules(), which judges a figure by the text as it was sent. Infinity
    // and NaN do not fit the plain form and stay text.
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (it.value().isString() && types.value(it.key()) == QLatin1String("numeric")) {
            if (const std::optional<double> figure = plainFigure(it.value().toString()))
                it.value() = *figure;
        }
    }
}

// A value as the project's column type reads it: what PostgreSQL refuses
// is refused with its words, a figure sent as text becomes the figure, a
// figure sent to a text column its text.
QJsonValue typedValue(const QString &table, const QString &column, const QString &type, const QJsonValue &value)
{
    // Builds the refusal but leaves throwing to the caller, so the throw statements stay visible
    // at the places that refuse. Texts are shown without quotes of their own, since the message
    // already adds them.
    const auto refuse = [&value](const QString &typeName) {
        const QString shown = value.isString() ? value.toString()
                              : value.isBool()  ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                              : value.isDouble() ? QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)
                                                 : QString::fromUtf8(compact(value));
        return RestFailure{400, QStringLiteral("22P02"), QStringLiteral("invalid input syntax for type %1: \"%2\"").arg(typeName, shown)};
    };
    // A null suits each type; whether the column may hold one is left to its NOT NULL constraint
    // at the insert.
    if (value.isNull() || value.isUndefined())
        return value;
    if (type == QLatin1String("numeric")) {
        if (value.isDouble())
            return value;
        // A figure sent as text in the one plain form every door reads (the
        // project's push refuses "1e2" and "+5" as the program does), or NaN
        // and infinity; kept as sent, so the rules read the text ("-0"), and
        // stored as its figure (storedFigures).
        static const QRegularExpression special(QRegularExpression::anchoredPattern(QStringLiteral("[ \\t\\n\\x0b\\f\\r]*([+-]?inf(inity)?|nan)[ \\t\\n\\x0b\\f\\r]*")),
                                                QRegularExpression::CaseInsensitiveOption);
        if (value.isString() && (plainFigure(value.toString()) || special.match(value.toString()).hasMatch()))
            return value;
        throw refuse(type);
    }
    if (type == QLatin1String("bigint")) {
        static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
        // A whole number written as 3.0 is accepted and 3.5 is refused. The bound lies just under
        // 2^63, about 9.22e18, which is as far as a 64-bit integer reaches.
        if (value.isDouble() && value.toDouble() == std::trunc(value.toDouble()) && std::abs(value.toDouble()) < 9.2e18)
            return value;
        if (value.isString() && whole.match(value.toString()).hasMatch())
            return double(value.toString().trimmed().toLongLong());
        throw refuse(type);
    }
    if (type == QLatin1String("text")) {
        if (value.isArray() || value.isObject())
            throw RestFailure{400, QStringLiteral("22P02"),
                              CloudSchema::notTextRefusal(table, column, value.isArray() ? QStringLiteral("array") : QStringLiteral("object"))};
        if (value.isBool())
            throw RestFailure{400, QStringLiteral("22P02"), CloudSchema::notTextRefusal(table, column, QStringLiteral("boolean"))};
        // The digits are written out without an exponent, so 1e21 becomes a 1 with 21 zeros, and
        // 12.5 stays 12.5 with no extra decimals.
        if (value.isDouble())
            return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    return value;
}

QVariant sqlValue(const QString &column, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    case QJsonValue::Bool:
        return qint64(value.toBool() ? 1 : 0);
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers are stored as integers, so 5.0 becomes 5 and later compares equal to a
        // stored 5 as text in differs(). The bound lies just under 2^53, about 9.007e15, up to
        // which a double holds each integer exactly.
        if (d == double(qint64(d)) && std::abs(d) < 9.0e15)
            return qint64(d);
        return d;
    }
    case QJsonValue::String:
        // Timestamps are brought to the stored form here, on the one path by which sent values
        // reach SQL. Text that is no timestamp throws the 22007 refusal, so callers of this
        // function must expect a RestFailure.
        if (isTimestampColumn(column))
            return storedTimestamp(value.toString());
        return value.toString();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QString::fromUtf8(compact(value));
    }
    return QVariant();
}

QJsonValue jsonValue(const QString &table, const QString &column, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    // The integer test keeps a value of another kind as it is instead of forcing it to true or
    // false. A NULL has already left above, so an unset flag stays null.
    if (kBooleanColumns.contains(column) && value.typeId() == QMetaType::LongLong)
        return value.toLongLong() != 0;
    if (isTimestampColumn(column) && value.typeId() == QMetaType::QString)
        return serviceTimestamp(value.toString());
    // The profile's permission map is a JSON column in the cloud.
    if (table == QLatin1String("profiles") && column == QLatin1String("permissions")
        && value.typeId() == QMetaType::QString) {
        // The stored text may be any JSON value, a bare null or string included, so it is parsed
        // inside an array. One element means that the text was one value; text such as 1,2 would
        // give two, and it is returned as plain text, as is text that does not parse.
        const QByteArray text = value.toString().toUtf8();
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
        if (doc.isArray() && doc.array().size() == 1)
            return doc.array().first();
        return value.toString();
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.toString();
    }
}

QVariant filterValue(const QString &column, const QString &text)
{
    // The filter has to take the stored form, because SQLite compares these columns as text:
    // 12:00+02:00 must be looked for as 10:00:00.000000. Other filters stay text, and SQLite
    // converts them itself when the column has a numeric affinity.
    if (isTimestampColumn(column))
        return storedTimestamp(text);
    if (kBooleanColumns.contains(column)) {
        if (text == QLatin1String("true"))
            return qint64(1);
        if (text == QLatin1String("false"))
            return qint64(0);
    }
    return text;
}

} // namespace

namespace {

// The operators that can reach SQL, for plain filters and logic trees alike. A test for NULL is
// not among them; select() handles is.null on its own, outside logic trees.
const QHash<QString, QString> &filterOperators()
{
    static const QHash<QString, QString> operators = {
        {QStringLiteral("eq"), QStringLiteral("=")},  {QStringLiteral("neq"), QStringLiteral("<>")},
        {QStringLiteral("gt"), QStringLiteral(">")},  {QStringLiteral("gte"), QStringLiteral(">=")},
        {QStringLiteral("lt"), QStringLiteral("<")},  {QStringLiteral("lte"), QStringLiteral("<=")},
    };
    return operators;
}

// A logic tree as the service writes it: "(a.gt.1,and(a.eq.1,b.gt.\"x,y\"))".
// Values may be double-quoted (backslash escapes) to carry , . : ( ).
class LogicParser {
public:
    // The callback must throw for a column the table lacks, since the parser goes on to put the
    // name into SQL once the call returns.
    LogicParser(QString text, std::function<void(const QString &)> checkColumn)
        : m_text(std::move(text)), m_check(std::move(checkColumn)) {}

    // The SQL of the list joined by `joiner` ("OR", "AND"), its values appended to params.
    QString parseList(const QString &joiner, QVariantList &params)
    {
        // For OR, the text (a.gt.1,and(a.eq.1,b.gt.2)) becomes ("a" > ? OR ("a" = ? AND "b" > ?))
        // with the values 1, 1 and 2. Each group keeps its own parentheses, so the nesting
        // survives whatever SQL's own precedence would make of it.
        expect(QLatin1Char('('));
        QStringList parts;
        do {
            parts << parseItem(params);
        } while (take(QLatin1Char(',')));
        expect(QLatin1Char(')'));
        return QLatin1Char('(') + parts.join(QLatin1Char(' ') + joiner + QLatin1Char(' ')) + QLatin1Char(')');
    }
    // parseList() stops at the parenthesis that closes its list, so in (a.eq.1)x the x is left
    // unread. The caller has to ask here to refuse such a rest.
    bool atEnd() const { return m_pos >= m_text.size(); }

private:
    QString parseItem(QVariantList &params)
    {
        for (const char *word : {"and", "or"}) {
            const QString w = QString::fromLatin1(word);
            // The parenthesis belongs to the test, so a column whose name merely begins with or or
            // and is read as a column. The position is left on the parenthesis, which parseList()
            // expects to take itself.
            if (m_text.mid(m_pos, w.size() + 1) == w + QLatin1Char('(')) {
                m_pos += w.size();
                return parseList(w.toUpper(), params);
            }
        }
        const QString column = token(QLatin1Char('.'));
        expect(QLatin1Char('.'));
        const QString op = token(QLatin1Char('.'));
        expect(QLatin1Char('.'));
        if (!isIdentifier(column) || !filterOperators().contains(op))
            fail();
        m_check(column);
        // Placeholders and values are both added from left to right, which keeps them in step. The
        // value is bound and never becomes part of the SQL text, unlike the column name, which has
        // just been checked.
        params << filterValue(column, value());
        return quoted(column) + QLatin1Char(' ') + filterOperators().value(op) + QStringLiteral(" ?");
    }
    QString value()
    {
        // An unquoted value runs to the next comma or closing parenthesis, so points and colons
        // need no quoting. In a quoted one a backslash lets the next character through as it is:
        // "x,y" gives x,y and an escaped quote does not end the value.
        if (!take(QLatin1Char('"'))) {
            QString out;
            while (m_pos < m_text.size() && m_text[m_pos] != QLatin1Char(',') && m_text[m_pos] != QLatin1Char(')'))
                out += m_text[m_pos++];
            return out;
        }
        QString out;
        while (m_pos < m_text.size() && m_text[m_pos] != QLatin1Char('"')) {
            if (m_text[m_pos] == QLatin1Char('\\') && m_pos + 1 < m_text.size())
                ++m_pos;
            out += m_text[m_pos++];
        }
        expect(QLatin1Char('"'));
        return out;
    }
    QString token(QChar stop)
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != stop)
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }
    bool take(QChar c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expect(QChar c)
    {
        if (!take(c))
            fail();
    }
    [[noreturn]] void fail() const
    {
        throw RestFailure{400, QStringLiteral("PGRST100"),
                          QStringLiteral("\"failed to parse logic tree (%1)\" (line 1, column %2)").arg(m_text).arg(m_pos + 1)};
    }

    QString m_text;
    std::function<void(const QString &)> m_check;
    qsizetype m_pos = 0;
};

} // namespace

HttpResponse StandinService::select(const QString &table, const HttpRequest &request, const Caller &caller)
{
    const Table &info = m_tables[table];
    // Runs before a client's column name is quoted into SQL, for selected columns, ordering and
    // filters, and is also handed to the logic parser.
    auto checkColumn = [&](const QString &column) {
        if (!info.columns.contains(column))
            throw RestFailure{400, QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(table, column)};
    };

    QString columns = QStringLiteral("*");
    QStringList where;
    QVariantList params;
    QStringList order;
    qint64 limit = -1;
    qint64 offset = 0;
    const QHash<QString, QString> &operators = filterOperators();
    // The keys with a meaning of their own are handled first; a key that is none of them is read
    // as a column filter. Conditions and bound values must be added together and in the same
    // order, since the placeholders carry no names.
    for (const auto &[key, value] : request.query) {
        if (key == QLatin1String("select")) {
            if (value.trimmed() != QLatin1String("*")) {
                QStringList list;
                for (const QString &column : value.split(QLatin1Char(','))) {
                    checkColumn(column.trimmed());
                    list << quoted(column.trimmed());
                }
                columns = list.join(QStringLiteral(", "));
            }
        } else if (key == QLatin1String("order")) {
            for (const QString &term : value.split(QLatin1Char(','))) {
                const QStringList bits = term.split(QLatin1Char('.'));
                checkColumn(bits.value(0));
                QString sql = quoted(bits.value(0));
                // Modifiers are added in the order sent, so created.desc.nullslast gives DESC
                // NULLS LAST. An unknown one is refused, which keeps arbitrary text out of the
                // ORDER BY.
                for (const QString &modifier : bits.mid(1)) {
                    if (modifier == QLatin1String("desc"))
                        sql += QStringLiteral(" DESC");
                    else if (modifier == QLatin1String("asc"))
                        sql += QStringLiteral(" ASC");
                    else if (modifier == QLatin1String("nullsfirst"))
                        sql += QStringLiteral(" NULLS FIRST");
                    else if (modifier == QLatin1String("nullslast"))
                        sql += QStringLiteral(" NULLS LAST");
                    else
                        throw RestFailure{400, QStringLiteral("PGRST100"),
                                          QStringLiteral("\"failed to parse order (%1)\"").arg(term)};
                }
                order << sql;
            }
        } else if (key == QLatin1String("limit")) {
            limit = value.toLongLong();
        } else if (key == QLatin1String("offset")) {
            offset = value.toLongLong();
        } else if (key == QLatin1String("apikey") || key == QLatin1String("columns") || key == QLatin1String("on_conflict")) {
            continue;
        } else if (key == QLatin1String("or") || key == QLatin1String("and")) {
            LogicParser parser(value, checkColumn);
            where << parser.parseList(key.toUpper(), params);
            if (!parser.atEnd())
                throw RestFailure{400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse logic tree (%1)\"").arg(value)};
        } else {
            if (!isIdentifier(key))
                throw RestFailure{400, QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse filter (%1)\"").arg(key)};
            checkColumn(key);
            // Only the first point separates operator and value, so eq.1.5 compares with 1.5.
            // Without a point the operator lookup is given the whole text, and the filter is
            // refused below.
            const qsizetype dot = value.indexOf(QLatin1Char('.'));
            const QString op = value.left(dot);
            if (op == QLatin1String("is") && value.mid(dot + 1) == QLatin1String("null")) {
                where << quoted(key) + QStringLiteral(" IS NULL");
                continue;
            }
            if (dot < 0 || !operators.contains(op)) {
                throw RestFailure{400, QStringLiteral("PGRST100"),
                                  QStringLiteral("\"failed to parse filter (%1)\" (line 1, column 1)").arg(value)};
            }
            where << quoted(key) + QLatin1Char(' ') + operators.value(op) + QStringLiteral(" ?");
            params << filterValue(key, value.mid(dot + 1));
        }
    }
    // Rows of other schools are not there for this caller; a table with no
    // school column is closed.
    const QString school = CloudSchema::schoolColumn(table, info.columns);
    // The constant 0 makes the condition false for each row, so the answer is an empty list and
    // not an error.
    if (school.isEmpty()) {
        where << QStringLiteral("0");
    } else if (table == QLatin1String("profiles")) {
        // A deactivated user still reads their own profile.
        where << QStringLiteral("(%1 = ? OR id = ?)").arg(quoted(school));
        // A caller without a school binds NULL here. In SQL nothing equals NULL, so not even rows
        // that have no school match, and what remains visible is the caller's own profile.
        params << (caller.school.isEmpty() ? QVariant() : QVariant(caller.school)) << caller.userId;
    } else {
        where << quoted(school) + QStringLiteral(" = ?");
        params << (caller.school.isEmpty() ? QVariant() : QVariant(caller.school));
    }
    // A Range header ("0-999", "items=0-999") is the other way to ask for a page.
    const QByteArray range = request.header("range");
    if (!range.isEmpty()) {
        static const QRegularExpression pattern(QStringLiteral(R"(^(?:items=)?(\d+)-(\d*)$)"));
        const auto m = pattern.match(QString::fromLatin1(range).trimmed());
        if (m.hasMatch()) {
            // The range counts both ends: 0-999 is offset 0 and limit 999 - 0 + 1 = 1000. An open
            // range such as 1000- sets the offset alone. A range that fits the pattern takes the
            // place of the offset parameter, and one that does not is ignored.
            offset = m.captured(1).toLongLong();
            if (!m.captured(2).isEmpty())
                limit = m.captured(2).toLongLong() - offset + 1;
        }
    }
    // The service's row cap: it answers at most this many rows, whatever was asked.
    if (limit < 0 || limit > m_options.maxRows)
        limit = m_options.maxRows;

    const QString whereSql = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Stays -1 when the client did not ask for a count. The count uses the same conditions and
    // values as the page, which is why the limit and offset are added to a copy of the list
    // afterwards.
    qint64 total = -1;
    if (request.header("prefer").contains("count=exact"))
        total = m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(quoted(table), whereSql), params).toLongLong();
    // With 10 matching rows an offset of 10 or more is refused. An offset of 0 is let through even
    // when nothing matches, so the first page of an empty table is a normal empty answer.
    if (total >= 0 && offset > 0 && offset >= total) {
        return restError(416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"));
    }

    const QString sql = QStringLiteral("SELECT %1 FROM %2%3%4 LIMIT ? OFFSET ?")
                            .arg(columns, quoted(table), whereSql,
                                 order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    QVariantList allParams = params;
    allParams << limit << offset;
    SqlStatement statement = m_db->prepare(sql);
    statement.bindAll(allParams);
    QJsonArray rows;
    while (statement.step()) {
        QJsonObject row;
        for (int i = 0; i < statement.columnCount(); ++i) {
            const QString column = statement.columnName(i);
            row.insert(column, jsonValue(table, column, statement.value(i)));
        }
        rows.append(row);
    }
    const QByteArray totalText = total >= 0 ? QByteArray::number(total) : QByteArray("*");
    const QByteArray contentRange = rows.isEmpty()
                                        ? "*/" + totalText
                                        : QByteArray::number(offset) + '-' + QByteArray::number(offset + rows.size() - 1)
                                              + '/' + totalText;
    const bool partial = total >= 0 && (offset > 0 || offset + rows.size() < total);
    return json(partial ? 206 : 200, rows, {{"Content-Range", contentRange}});
}

// The caller must hold a transaction: rows are written one by one, and a refusal at the third
// leaves the first two written until the transaction is dropped. A null caller means the seed,
// which skips access checks and merge rules.
void StandinService::upsertRows(const QString &table, const QJsonArray &rows, const QStringList &conflictColumns,
                                bool mergeDuplicates, const Caller *caller, bool ignoreDuplicates,
                                const QString &requestArrival)
{
    if (rows.isEmpty())
        return;
    const Table &info = m_tables[table];
    // One statement is prepared from the first row's keys and used for the others, so they must
    // send the same keys. QJsonObject keeps its keys sorted, so their order in the JSON text makes
    // no difference.
    const QStringList sentColumns = rows.first().toObject().keys();
    for (const QString &column : sentColumns) {
        if (!info.columns.contains(column)) {
            throw RestFailure{400, QStringLiteral("PGRST204"),
                              QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(column, table)};
        }
    }
    QStringList columns = sentColumns;
    columns.removeAll(kArrivedAt);
    QStringList quotedColumns;
    QStringList updates;
    // Requests merge by the rule the cloud's triggers hold: where the stored
    // version stays, it is only stamped as arrived again, so that the office
    // whose version lost takes it on its next pull.
    const QString keep = caller && !info.ruledAs.isEmpty()
                             ? SyncTables::keepsStored(info.ruledAs, quoted(table), QStringLiteral("excluded"))
                             : QString();
    // A value set once stays against every later version, as the cloud's trigger holds it.
    const QStringList keptOnceSet = caller ? SyncTables::keptOnceSet(info.local) : QStringList();
    for (const QString &column : columns) {
        quotedColumns << quoted(column);
        // Columns of the conflict key are not updated, since the conflict itself means they
        // already agree.
        if (conflictColumns.contains(column))
            continue;
        if (keptOnceSet.contains(column))
            updates << QStringLiteral("%1 = coalesce(%2.%1, excluded.%1)").arg(quoted(column), quoted(table));
        else if (keep.isEmpty())
            updates << QStringLiteral("%1 = excluded.%1").arg(quoted(column));
        else
            updates << QStringLiteral("%1 = CASE WHEN %2 THEN %3.%1 ELSE excluded.%1 END").arg(quoted(column), keep, quoted(table));
    }
    const bool stamped = info.columns.contains(kArrivedAt);
    if (stamped) {
        // A row sent again as the cloud holds it keeps its arrival, so the
        // offices' order of it does not move when an office sends it twice.
        QStringList same;
        // IS is used because it treats two NULLs as equal, where = would give NULL and make an
        // unchanged row look changed. For a value that is set once, the comparison is with what
        // would be stored, so sending another value for it does not count as a change.
        for (const QString &column : columns) {
            same << (keptOnceSet.contains(column) ? QStringLiteral("%1.%2 IS coalesce(%1.%2, excluded.%2)")
                                                  : QStringLiteral("%1.%2 IS excluded.%2"))
                        .arg(quoted(table), quoted(column));
        }
        quotedColumns << quoted(kArrivedAt);
        // SQLite evaluates the expressions of a SET list against the row as it was before the
        // update. This comparison therefore sees the old values, although the other columns stand
        // earlier in the list.
        updates << QStringLiteral("%1 = CASE WHEN %2 THEN %3.%1 ELSE excluded.%1 END")
                       .arg(quoted(kArrivedAt), same.join(QStringLiteral(" AND ")), quoted(table));
    }
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(table), quotedColumns.join(QStringLiteral(", ")),
                           QStringList(quotedColumns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    // A unique rule where NULLs meet is named by its index's expressions.
    QString target = info.nullEqualTargets.value(conflictColumns.join(QLatin1Char(',')));
    if (target.isEmpty()) {
        QStringList names;
        for (const QString &column : conflictColumns)
            names << quoted(column);
        target = names.join(QStringLiteral(", "));
    }
    // With neither flag no conflict clause is added, and a duplicate key fails and is answered
    // with 409. If both are set, merging wins.
    if (ignoreDuplicates && !mergeDuplicates) {
        sql += QStringLiteral(" ON CONFLICT (%1) DO NOTHING").arg(target);
    } else if (mergeDuplicates) {
        sql += QStringLiteral(" ON CONFLICT (%1) ").arg(target);
        // With nothing but key columns sent and no arrival column there is nothing to set, and an
        // empty SET list would not be valid SQL.
        sql += updates.isEmpty() ? QStringLiteral("DO NOTHING")
                                 : QStringLiteral("DO UPDATE SET ") + updates.join(QStringLiteral(", "));
    }
    try {
        SqlStatement statement = m_db->prepare(sql);
        // One stamp for the request, as the service's clock gives one per transaction.
        const QString arrival = !stamped ? QString() : requestArrival.isEmpty() ? arrivalStamp() : requestArrival;
        for (const QJsonValue &value : rows) {
            QJsonObject row = value.toObject();
            if (!value.isObject() || row.keys() != sentColumns)
                throw RestFailure{400, QStringLiteral("PGRST102"), QStringLiteral("All object keys must match")};
            // Conversion comes first, so the access check, the row rules and the insert all judge
            // the same values. The order below matters too: the access check runs before a row
            // rule can answer with details, and the figures are converted after the rules have
            // read them.
            for (auto it = row.begin(); it != row.end(); ++it)
                it.value() = typedValue(table, it.key(), info.types.value(it.key()), it.value());
            if (caller)
                checkRowAccess(table, row, conflictColumns, mergeDuplicates, *caller);
            checkRowRules(table, row);
            storedFigures(row, info.types);
            // The insert resolves a clash on one key alone. A row whose id is stored under another
            // natural key would clash on the other, so moveRecord() is asked first; when it
            // returns true, it has written the row and the insert is skipped.
            if (caller && !info.naturalKey.isEmpty() && info.primaryKey == QStringList{QStringLiteral("id")}
                && moveRecord(table, row, columns, arrival, *caller))
                continue;
            QVariantList params;
            for (const QString &column : columns)
                params << sqlValue(column, row.value(column));
            if (stamped)
                params << arrival;
            statement.reset();
            statement.bindAll(params);
            statement.exec();
        }
    } catch (const AppError &error) {
        // SQLite reports the kind of failure in its message, which is mapped here to the SQLSTATE
        // that PostgreSQL would give. A RestFailure thrown inside the block is not an AppError and
        // passes by this handler with its own code.
        const QString message = error.message();
        if (message.contains(QLatin1String("UNIQUE constraint failed")))
            throw RestFailure{409, QStringLiteral("23505"),
                              QStringLiteral("duplicate key value violates unique constraint \"%1_pkey\"").arg(table)};
        if (message.contains(QLatin1String("FOREIGN KEY constraint failed")))
            throw RestFailure{409, QStringLiteral("23503"),
                              QStringLiteral("insert or update on table \"%1\" violates foreign key constraint").arg(table)};
        if (message.contains(QLatin1String("NOT NULL constraint failed")))
            throw RestFailure{400, QStringLiteral("23502"),
                              QStringLiteral("null value violates not-null constraint (%1)").arg(message)};
        if (message.contains(QLatin1String("ON CONFLICT clause does not match")))
            throw RestFailure{400, QStringLiteral("42P10"),
                              QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT columns")};
        throw RestFailure{400, QStringLiteral("XX000"), message};
    }
}

namespace {
bool differs(const QString &column, const QJsonValue &sent, const QVariant &stored);
} // namespace

// What the program's stores refuse, the cloud refuses too, with the reason,
// as the project's trigger answers a failed check.
void StandinService::checkRowRules(const QString &table, const QJsonObject &row)
{
    // The rules are written for the program's table names, so they are asked with the local name,
    // while the messages to the client use the cloud's.
    const QString &local = m_tables[table].local;
    if (local.isEmpty())
        return;
    // Gives the rules a way to read other tables. The queries run on the same connection, so they
    // also see rows written earlier in the transaction, and a batch can send a paper before the
    // marks that depend on it.
    const auto lookup = [this](const char *sql) {
        return [this, sql](const QVariant &exam, const QVariant &subject, const QVariant &grade) {
            return m_db->scalar(QString::fromLatin1(sql), {exam, subject, grade});
        };
    };
    const RowRules::Lookups lookups{lookup(RowRules::kPaperFullMarksSql), lookup(RowRules::kPaperHighestMarkSql)};
    QVariantMap checked = row.toVariantMap();
    // A value stored before the rule stays until it changes, also when an
    // office sends its row again whole with another field edited.
    QVariantMap stored;
    const QStringList &key = m_tables[table].primaryKey;
    // The stored row can only be found when the whole primary key was sent. An empty key is
    // excluded first, because all_of() is true for an empty list and the query would have no
    // condition.
    if (!key.isEmpty() && std::all_of(key.cbegin(), key.cend(), [&row](const QString &c) { return row.contains(c); })) {
        QStringList where;
        QVariantList values;
        for (const QString &column : key) {
            where << quoted(column) + QStringLiteral(" IS ?");
            values << sqlValue(column, row.value(column));
        }
        stored = m_db->queryOne(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(quoted(table), where.join(QStringLiteral(" AND "))), values);
    }
    // The columns a refusal reads together: all unchanged, it is the stored row's.
    const auto together = [](const QString &column) -> QStringList {
        static const QStringList paper = {QStringLiteral("full_marks"), QStringLiteral("pass_marks"), QStringLiteral("is_no_exam"),
                                          QStringLiteral("exam_id"), QStringLiteral("subject_id"), QStringLiteral("grade_level")};
        if (column == QLatin1String(RowRules::Words::kPaper) || paper.contains(column))
            return paper;
        if (column == QLatin1String("min_percentage") || column == QLatin1String("max_percentage"))
            return {QStringLiteral("min_percentage"), QStringLiteral("max_percentage")};
        if (column == QLatin1String("marks_obtained"))
            return {column, QStringLiteral("exam_id"), QStringLiteral("subject_id"), QStringLiteral("grade_level")};
        return {column};
    };
    // The refusal starts with a column name, which ends at the first colon or comma. If that
    // column's group is unchanged from the stored row, the group is taken out of the copy and the
    // rules are asked again, so a second, newly made problem still comes to light.
    while (const std::optional<QString> why = RowRules::problem(local, checked, lookups)) {
        const QStringList columns = together(why->section(QLatin1Char(':'), 0, 0).section(QLatin1Char(','), 0, 0));
        const bool unchanged = !stored.isEmpty() && std::all_of(columns.cbegin(), columns.cend(), [&](const QString &c) {
            // A column that was not sent counts as unchanged. The comparison uses the row as sent
            // and not the copy, from which columns may already have been taken out.
            return !checked.contains(c) || (stored.contains(c) && !differs(c, row.value(c), stored.value(c)));
        });
        // The second test guarantees an end: each further turn removes at least one column, and
        // when the group has none left to remove, the problem is refused even if nothing changed.
        if (!unchanged || std::none_of(columns.cbegin(), columns.cend(), [&checked](const QString &c) { return checked.contains(c); }))
            throw RestFailure{400, QStringLiteral("23514"), CloudSchema::rowRefusal(table, *why)};
        for (const QString &c : columns)
            checked.remove(c);
    }
}

namespace {

// The longer wording is PostgreSQL's for a stored row that the caller may not update; the shorter
// one is for a proposed row that fails the insert policy.
RestFailure rowSecurityRefusal(const QString &table, bool usingExpression)
{
    return RestFailure{403, QStringLiteral("42501"),
                       QStringLiteral("new row violates row-level security policy%1 for table \"%2\"")
                           .arg(usingExpression ? QStringLiteral(" (USING expression)") : QString(), table)};
}

// Whether a sent value differs from the stored one, as the column's type compares them.
bool differs(const QString &column, const QJsonValue &sent, const QVariant &stored)
{
    // The sent value first takes the form in which it would be stored, so true meets a stored 1,
    // and a timestamp with a zone meets its UTC form. A NULL is equal to nothing but another NULL.
    const QVariant proposed = sqlValue(column, sent);
    if (proposed.isNull() || stored.isNull())
        return proposed.isNull() != stored.isNull();
    if (column == QLatin1String("permissions")) {
        // Permission maps are compared as parsed JSON, so another key order or spacing is no
        // change. The array around the text lets a bare value parse as well.
        auto parsed = [](const QVariant &v) {
            return QJsonDocument::fromJson(QByteArray("[") + v.toString().toUtf8() + "]").array().first();
        };
        return parsed(proposed) != parsed(stored);
    }
    return proposed.toString() != stored.toString();
}

} // namespace

bool StandinService::isManager(const Caller &caller) const
{
    return !caller.school.isEmpty() && CloudSchema::managerRoles().contains(caller.role);
}

void StandinService::checkRowAccess(const QString &table, const QJsonObject &row, const QStringList &conflictColumns,
                                    bool mergeDuplicates, const Caller &caller)
{
    const Table &info = m_tables[table];
    const QString school = CloudSchema::schoolColumn(table, info.columns);
    if (school.isEmpty())
        throw RestFailure{403, QStringLiteral("42501"), QStringLiteral("permission denied for table %1").arg(table)};
    const bool profiles = table == QLatin1String("profiles");

    // Every proposed row must pass the insert policy, even one that will update.
    const QString proposedSchool = row.value(school).toVariant().toString();
    // A row that leaves out its school reads as an empty one and is refused, as is a caller who
    // has none. For profiles a manager's role is needed on top, even when the row is the caller's
    // own.
    if (caller.school.isEmpty() || proposedSchool != caller.school || (profiles && !isManager(caller)))
        throw rowSecurityRefusal(table, false);
    QStringList where;
    QVariantList params;
    // In an ordinary unique key a NULL clashes with nothing, so a NULL or absent key column means
    // a plain insert with no stored row to check. Where the index treats NULLs as equal, the
    // lookup has to go on, and IS finds the row that holds the same NULL.
    const bool nullsMeet = info.nullEqualTargets.contains(conflictColumns.join(QLatin1Char(',')));
    for (const QString &column : conflictColumns) {
        if (!nullsMeet && (!row.contains(column) || row.value(column).isNull()))
            return; // no key, no conflict
        where << quoted(column) + QStringLiteral(" IS ?");
        params << sqlValue(column, row.value(column));
    }
    // The search is deliberately not limited to the caller's school. A key held by another
    // school's row has to be found here, so that the write is refused below and does not overwrite
    // that row.
    const QVariantMap existing = m_db->queryOne(
        QStringLiteral("SELECT * FROM %1 WHERE %2").arg(quoted(table), where.join(QStringLiteral(" AND "))), params);
    const auto manageRefusal = [] {
        return RestFailure{403, QStringLiteral("42501"), QString::fromUtf8(CloudSchema::kManageRefusal)};
    };
    // Nothing is stored under this key, so the row would be new. A new profile may carry only a
    // role that the caller is allowed to manage.
    if (existing.isEmpty()) {
        if (profiles && !CloudSchema::mayManage(caller.role, row.value(QStringLiteral("role")).toString()))
            throw manageRefusal();
        return;
    }
    if (!mergeDuplicates)
        return; // a duplicate key fails as such when written, or is left alone
    const bool own = existing.value(QStringLiteral("id")).toString() == caller.userId;
    if (existing.value(school).toString() != caller.school || (profiles && !own && !isManager(caller)))
        throw rowSecurityRefusal(table, true);
    if (!profiles)
        return;
    if (own) {
        // Applies to managers as well: nobody changes their own role, school or active flag.
        // Sending the fields with their stored values is allowed, since an office sends its rows
        // whole.
        for (const char *column : {"role", "school_id", "is_active"}) {
            const QString name = QString::fromLatin1(column);
            if (row.contains(name) && differs(name, row.value(name), existing.value(name)))
                throw RestFailure{403, QStringLiteral("42501"), QString::fromUtf8(CloudSchema::kOwnProfileRefusal)};
        }
    }
    bool managed = false;
    for (const char *column : {"role", "is_active", "permissions"}) {
        const QString name = QString::fromLatin1(column);
        managed = managed || (row.contains(name) && differs(name, row.value(name), existing.value(name)));
    }
    const QString newRole = row.contains(QStringLiteral("role")) ? row.value(QStringLiteral("role")).toString()
                                                                 : existing.value(QStringLiteral("role")).toString();
    // Both the role held now and the one proposed must be within the caller's reach. Testing the
    // old one alone would allow raising someone above that reach, and testing the new one alone
    // would allow demoting someone who stands above it. Without a change to these three fields
    // neither test applies.
    if (managed && !(CloudSchema::mayManage(caller.role, existing.value(QStringLiteral("role")).toString())
                     && CloudSchema::mayManage(caller.role, newRole)))
        throw manageRefusal();
}

// Handles a record sent with its known id but a new natural key. Say row 7 is stored at key A and
// sent with key B: if B is free, row 7 moves there; if row 9 holds B, row 7 is marked deleted and
// row 9 stands for both. False means that nothing was written and the normal insert should go on.
bool StandinService::moveRecord(const QString &table, const QJsonObject &row, const QStringList &columns,
                                const QString &arrival, const Caller &caller)
{
    const Table &info = m_tables[table];
    const QString name = quoted(table);
    const QString school = quoted(CloudSchema::schoolColumn(table, info.columns));
    const QVariant id = sqlValue(QStringLiteral("id"), row.value(QStringLiteral("id")));
    // Only the caller's school is seen, as row security shows it.
    const QVariantMap stored = m_db->queryOne(
        QStringLiteral("SELECT * FROM %1 WHERE id = ? AND %2 IS ?").arg(name, school), {id, caller.school});
    if (stored.isEmpty())
        return false;
    bool moved = false;
    QStringList atKey;
    QVariantList key;
    for (const QString &column : info.naturalKey) {
        moved = moved || differs(column, row.value(column), stored.value(column));
        atKey << quoted(column) + QStringLiteral(" IS ?");
        key << sqlValue(column, row.value(column));
    }
    if (!moved)
        return false;

    // Whether the stored row of that id stays against the sent one.
    const auto stays = [&](const QVariant &storedId) {
        if (info.ruledAs.isEmpty())
            return false;
        // The sent values become a one-row subquery named p with the table's column names, so the
        // rule that compares the stored row with excluded in upsertRows() can be used here too.
        // The id is bound last because its placeholder comes last in the text.
        QStringList proposed;
        QVariantList params;
        for (const QString &column : SyncTables::mergeColumns(info.ruledAs)) {
            proposed << QStringLiteral("? AS ") + quoted(column);
            params << sqlValue(column, row.value(column));
        }
        params << storedId;
        return m_db->scalar(QStringLiteral("SELECT %1 FROM %2, (SELECT %3) p WHERE %2.id = ?")
                                .arg(SyncTables::keepsStored(info.ruledAs, name, QStringLiteral("p")), name,
                                     proposed.join(QStringLiteral(", "))),
                            params).toBool();
    };
    const auto touch = [&](const QVariant &storedId) {
        // Changes the arrival alone. The content stays, but the new stamp lets the office whose
        // version lost pull the stored one again.
        m_db->exec(QStringLiteral("UPDATE %1 SET arrived_at = ? WHERE id = ?").arg(name), {arrival, storedId});
    };
    QStringList sets;
    QVariantList values;
    for (const QString &column : columns) {
        // The id is left out because write() may also be aimed at the other record at the new key,
        // which has to keep its own id.
        if (column == QLatin1String("id"))
            continue;
        sets << quoted(column) + QStringLiteral(" = ?");
        values << sqlValue(column, row.value(column));
    }
    sets << QStringLiteral("arrived_at = ?");
    values << arrival;
    const auto write = [&](const QVariant &storedId) {
        // Works on a copy of the values, so the id added for the condition does not pile up when
        // the function is used again.
        m_db->exec(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(name, sets.join(QStringLiteral(", "))),
                   QVariantList(values) << storedId);
    };

    if (stays(id)) {
        touch(id);
        return true;
    }
    // Looks for a second record at the new key, within the caller's school and with the moved
    // record itself excluded. IS is used for the key columns so that a key containing NULL is
    // found as well.
    const QVariant other = m_db->scalar(QStringLiteral("SELECT id FROM %1 WHERE %2 AND id <> ? AND %3 IS ?")
                                            .arg(name, atKey.join(QStringLiteral(" AND ")), school),
                                        QVariantList(key) << id << caller.school);
    if (other.isNull()) {
        write(id);
        return true;
    }
    // Another record holds the new key: the two are one now. The moved one
    // is deleted where it was, as of the move, and the merge rule decides
    // what the one at the key holds.
    const QVariant edited = sqlValue(QStringLiteral("updated_at"), row.value(QStringLiteral("updated_at")));
    // The deletion is dated with the later of the two times: stored 10:00 and sent 09:00 stays
    // 10:00. SQLite's max() gives NULL if either side is NULL; coalesce() then takes the sent
    // time, or the stored one when none was sent.
    m_db->exec(QStringLiteral("UPDATE %1 SET is_deleted = 1, updated_at = coalesce(max(updated_at, ?), ?, updated_at), "
                              "arrived_at = ? WHERE id = ?").arg(name),
               {edited, edited, arrival, id});
    if (stays(other))
        touch(other);
    else
        write(other);
    return true;
}

HttpResponse StandinService::upsert(const QString &table, const HttpRequest &request, const Caller &caller)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !(doc.isArray() || doc.isObject()))
        throw RestFailure{400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json")};
    // A single object is treated as a list of one, so both forms take the same path from here on.
    const QJsonArray rows = doc.isArray() ? doc.array() : QJsonArray{doc.object()};

    const QString onConflict = request.queryValue(QStringLiteral("on_conflict"));
    const QStringList conflict =
        conflictColumns(table, onConflict.isEmpty() ? QStringList() : onConflict.split(QLatin1Char(',')));
    const QByteArray prefer = request.header("prefer");
    // The client chooses through the Prefer header what a duplicate key does: update the stored
    // row, leave it alone or, without either word, fail the request with 409.
    const bool merge = prefer.contains("resolution=merge-duplicates");
    const bool ignore = prefer.contains("resolution=ignore-duplicates");

    // The commit comes after the last row, so a refusal on the way leaves the function with
    // nothing committed. The answer carries no rows, only the status.
    SqlTransaction tx(*m_db);
    upsertRows(table, rows, conflict, merge, &caller, ignore);
    tx.commit();
    return {201, {}, {}};
}

// Turns the key named by the client into the one the cloud enforces: if name is unique within a
// school here, a client that says name gets school_id and name. The names are looked up joined by
// commas, so their order has to match the rule's. With no names given, the primary key is used.
QStringList StandinService::conflictColumns(const QString &table, const QStringList &named)
{
    if (named.isEmpty())
        return m_tables[table].primaryKey;
    QStringList conflict;
    for (const QString &column : named) {
        if (!m_tables[table].columns.contains(column.trimmed()))
            throw RestFailure{400, QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(table, column)};
        conflict << column.trimmed();
    }
    // The key an office names holds within its school.
    return m_tables[table].inSchool.value(conflict.join(QLatin1Char(',')), conflict);
}

HttpResponse StandinService::pushRows(const HttpRequest &request, const Caller &caller)
{
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    const QJsonValue batches = doc.object().value(QStringLiteral("batches"));
    if (!doc.isObject() || !batches.isArray())
        throw RestFailure{400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json")};
    SqlTransaction tx(*m_db);
    // The service's clock is read once per transaction.
    const QString arrival = arrivalStamp();
    // Batches are written in the order sent, under one transaction and one arrival stamp. A
    // refusal in a later table therefore keeps the earlier ones from being committed too, and the
    // sender can repeat the whole push.
    for (const QJsonValue &value : batches.toArray()) {
        const QJsonObject batch = value.toObject();
        const QString table = batch.value(QStringLiteral("table")).toString();
        if (!m_tables.contains(table))
            throw RestFailure{404, QStringLiteral("42P01"), QStringLiteral("relation \"public.%1\" does not exist").arg(table)};
        QStringList named;
        for (const QJsonValue &column : batch.value(QStringLiteral("on_conflict")).toArray())
            named << column.toString();
        // only_new leaves stored rows as they are when the key already exists; otherwise they are
        // merged. The two flags passed on are opposites, so a push never fails on a duplicate of
        // the key it named.
        const bool onlyNew = batch.value(QStringLiteral("only_new")).toBool();
        upsertRows(table, batch.value(QStringLiteral("rows")).toArray(), conflictColumns(table, named), !onlyNew, &caller,
                   onlyNew, arrival);
    }
    tx.commit();
    return {204, {}, {}};
}

// ---- storage ----

HttpResponse StandinService::handleStorage(const HttpRequest &request)
{
    QStringList rest = request.pathSegments.mid(3);
    // Both words are optional in the path and are dropped, so object/authenticated/B/S/a.png and
    // object/B/S/a.png name the same object: bucket B, name S/a.png. The word public changes
    // nothing about the sign-in that is required below.
    if (!rest.isEmpty() && (rest.first() == QLatin1String("authenticated") || rest.first() == QLatin1String("public")))
        rest.removeFirst();
    const QString bucket = rest.value(0);
    const QString name = rest.mid(1).join(QLatin1Char('/'));
    const auto caller = authenticate(request, true, QString());
    if (auto *refusal = std::get_if<HttpResponse>(&caller))
        return *refusal;
    if (bucket != m_options.bucket)
        return storageError(404, QStringLiteral("Bucket not found"), QStringLiteral("Bucket not found"));
    if (name.isEmpty())
        return storageError(400, QStringLiteral("invalid_key"), QStringLiteral("Invalid key"));
    // Each school's objects live under its own folder; another school's are not there for this caller.
    const Caller &who = std::get<Caller>(caller);
    // The list holds the bucket, the school's folder and at least one more part. The size test
    // therefore refuses a path that names the folder itself, and an empty school never matches.
    const bool ownFolder = !who.school.isEmpty() && rest.size() > 2 && rest.at(1) == who.school;
    if (!ownFolder) {
        // Reading answers as if the object did not exist, while writing is refused openly, which
        // matches how row security shows itself in the two cases.
        if (request.method == "GET")
            return storageError(404, QStringLiteral("not_found"), QStringLiteral("Object not found"));
        return storageError(403, QStringLiteral("Unauthorized"), QStringLiteral("new row violates row-level security policy"));
    }

    if (request.method == "GET") {
        const QVariantMap object = m_db->queryOne(
            QStringLiteral("SELECT data, content_type, cache_control FROM _storage_objects WHERE bucket = ? AND name = ?"),
            {bucket, name});
        if (object.isEmpty())
            return storageError(404, QStringLiteral("not_found"), QStringLiteral("Object not found"));
        return {200,
                {{"Content-Type", object.value(QStringLiteral("content_type")).toString().toUtf8()},
                 {"Cache-Control", object.value(QStringLiteral("cache_control")).toString().toUtf8()}},
                object.value(QStringLiteral("data")).toByteArray()};
    }
    if (request.method == "POST" || request.method == "PUT") {
        const bool exists = !m_db->queryOne(QStringLiteral("SELECT name FROM _storage_objects WHERE bucket = ? AND name = ?"),
                                            {bucket, name})
                                 .isEmpty();
        // POST creates an object and replaces one only when x-upsert is true. PUT replaces and
        // does not create, so it answers 404 for a name that is not stored yet.
        const bool replace = request.method == "PUT" || request.header("x-upsert") == "true";
        if (exists && !replace)
            return storageError(409, QStringLiteral("Duplicate"), QStringLiteral("The resource already exists"));
        if (!exists && request.method == "PUT")
            return storageError(404, QStringLiteral("not_found"), QStringLiteral("Object not found"));
        QByteArray cacheControl = request.header("cache-control");
        if (cacheControl.isEmpty())
            cacheControl = "max-age=3600";
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString now = nowUtcText();
        // One statement serves both cases, since the checks above have settled which is allowed.
        // On a replacement the stored id and created_at stay, because the update list does not
        // name them, and updated_at takes the new time.
        m_db->exec(QStringLiteral("INSERT INTO _storage_objects (bucket, name, id, content_type, cache_control, data, "
                                  "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                                  "ON CONFLICT (bucket, name) DO UPDATE SET content_type = excluded.content_type, "
                                  "cache_control = excluded.cache_control, data = excluded.data, "
                                  "updated_at = excluded.updated_at"),
                   {bucket, name, id, QString::fromUtf8(request.header("content-type")), QString::fromUtf8(cacheControl),
                    request.body, now, now});
        return json(200, QJsonObject{{QStringLiteral("Key"), bucket + QLatin1Char('/') + name},
                                     {QStringLiteral("Id"), id}});
    }
    return storageError(405, QStringLiteral("method_not_allowed"), QStringLiteral("Method not allowed"));
}
