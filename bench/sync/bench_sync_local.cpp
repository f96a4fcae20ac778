// The local half of a pull: a school's rows as the cloud client hands them
// over (decoded JSON, the cloud's UTC times, true/false), written into an
// office database by the sync's own path, beside plain C on the SQLite API
// doing the same work with the same rows. Per row both turn the cloud's time
// into this machine's local text and run one upsert in place that keeps an
// unpushed local change and leaves a row already as the cloud has it
// unwritten; a table with a natural key first looks for the same record
// under another id (NULLs meeting), and only such a row takes a savepoint to
// be merged. Per page one transaction and the pull cursor. The cloud is pages
// held in memory, so neither side waits on a network. The settling after a
// pull (invoices and wallets from their records, registration numbers made
// unique) is a row of its own.
//
// Usage: bench_sync_local [students] [rounds] [program|raw|settle]
// (default 500 students, 5 rounds; "program" or "raw" runs only that side's
// pulls, for a profiler; "settle" only the settling's row; "setaside" only
// the Cloud Sync page's list of rows set aside, at 5,000 and 50,000 rows)
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "common/BenchMemory.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/SetAsideRows.h"
#include "core/sync/SyncProvider.h"
#include "core/sync/SyncReconciler.h"
#include "core/sync/SyncRemote.h"
#include "core/sync/SyncTables.h"
#include "core/utils/AppError.h"
#include "sync/SchoolSeed.h"

using RecordConventions::kSchoolKey;

namespace {

// makeEmptyOffice stores this user with the school, and the replayed cloud reports it as the
// signed-in one. rawPull finds the school through that row.
const QString kUser = QStringLiteral("u-bench-principal");
// Local wall time without a zone, in the three-digit form that rawLocalTime writes.
const QString kStamp = QStringLiteral("2081-02-18T10:00:00.000");
constexpr int kPageRows = 1000; // the cloud's row cap per page
// Taken off an arrival time before it is kept as the cursor, so the next pull asks again for the
// last five minutes. Rows that come twice cost little, since the upsert skips a row that is
// already as the cloud has it.
constexpr qint64 kCursorMarginSecs = 5 * 60;

// The cloud as pages already fetched: each select answers the next page of
// its table; a select from the start begins again.
class ReplayRemote : public SyncRemote {
public:
    // Filled once by fillCloud under the cloud's table names, then read by both sides.
    QHash<QString, QList<QList<QVariantMap>>> pages; // by cloud table
    // One second past the last arrival; every page answered carries it.
    QDateTime serverTime;

    // Never empty, which is why rawPull may dereference the result without a test.
    std::optional<QString> sessionUserId() override { return kUser; }
    // Filters and order are not applied; only whether `after` is empty matters. A pull with a late
    // cursor therefore still gets every row, and that is what the rows for pulling again measure.
    RemotePage selectPage(const QString &table, const QList<RemoteFilter> &, const QStringList &,
                          const QVariantList &after) override
    {
        // A table asked for the first time starts at 0. The reference writes back into m_next, so
        // the position lasts between calls.
        int &next = m_next[table];
        // Both sides share this object, and each begins a table with an empty `after`. Without the
        // rewind the second pull of a table would find its pages used up.
        if (after.isEmpty())
            next = 0;
        const QList<QList<QVariantMap>> &list = pages[table];
        RemotePage page;
        page.serverTime = serverTime;
        // Past the last page, or for a table without rows, the answer is an empty page that still
        // carries the server time.
        if (next < list.size()) {
            page.rows = list[next];
            // With two pages the first answer says more (1 < 2) and the second does not (2 < 2),
            // so the caller needs no extra empty request to stop.
            page.more = next + 1 < list.size();
            ++next;
        }
        return page;
    }
    void upsert(const QString &, const QList<QVariantMap> &, const QStringList &, bool) override
    {
        // Throws instead of quietly accepting, so a write made during a pull does not count as
        // done.
        throw AppError(QStringLiteral("The replayed cloud takes no writes."));
    }
    void push(const QList<CloudBatch> &) override
    {
        throw AppError(QStringLiteral("The replayed cloud takes no writes."));
    }
    void upload(const QString &, const QByteArray &) override
    {
        throw AppError(QStringLiteral("The replayed cloud takes no files."));
    }

private:
    // The index of the next page by cloud table. Two pulls of one table must not interleave, as
    // they would take pages from each other.
    QHash<QString, int> m_next;
};

// The cloud's output form of a local time text: UTC, trailing zeros dropped, "+00:00".
QString serviceTime(const QDateTime &t)
{
    // With the bench's zone, 09:00:07.100 local becomes "03:15:07.1+00:00", and 09:00:07.000
    // becomes "03:15:07+00:00".
    QString out = t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The text has a fraction, so the loop stops at the point at the latest and cannot eat the
    // zeros of the seconds: "10:00:00.000" ends as "10:00:00." and then loses its point.
    while (out.endsWith(QLatin1Char('0')))
        out.chop(1);
    if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out + QStringLiteral("+00:00");
}

// A stored row as the cloud holds and returns it.
QVariantMap cloudRow(const QString &table, QVariantMap row, const QDateTime &arrival)
{
    // The flag is this machine's own; the upsert binds it as an extra value after the cloud's
    // columns.
    row.remove(QStringLiteral("is_synced"));
    const QVariant stamp = row.value(QStringLiteral("updated_at"));
    // The stored text has no zone, so Qt reads it as local time, and the zone that main sets
    // decides the shift to UTC. A NULL stamp stays NULL.
    if (!stamp.isNull())
        row[QStringLiteral("updated_at")] = serviceTime(QDateTime::fromString(stamp.toString(), Qt::ISODateWithMs));
    // Stored 1 becomes true and any other value false, NULL included, so a NULL flag comes back
    // from the cloud as 0.
    for (const QString &column : SyncTables::booleanColumns()) {
        if (row.contains(column))
            row[column] = !row.value(column).isNull() && row.value(column).toInt() == 1;
    }
    if (table == QStringLiteral("users")) {
        row.remove(QStringLiteral("email"));
        row.remove(QStringLiteral("password_hash"));
        row.remove(QStringLiteral("last_login"));
        // take removes the local name and hands over its value, so the row carries the name once,
        // as full_name. The pull maps it back to username.
        row[QStringLiteral("full_name")] = row.take(QStringLiteral("username"));
    } else if (table == QStringLiteral("schools")) {
        row.remove(QStringLiteral("school_id"));
        row.remove(QStringLiteral("media_root_path"));
        row.remove(QStringLiteral("report_color"));
    }
    // Added to every row. The pull orders and pages by it but does not store it, which is why
    // RawTable leaves it out of its columns.
    row[QStringLiteral("arrived_at")] = serviceTime(arrival);
    return row;
}

// Through JSON text and back, as the client decodes a page.
QList<QVariantMap> throughJson(const QList<QVariantMap> &rows)
{
    QJsonArray array;
    for (const QVariantMap &row : rows)
        array.append(QJsonObject::fromVariantMap(row));
    // Going through text gives both sides the types a decoded page has, instead of the variants
    // SQLite returned.
    const QJsonArray back = QJsonDocument::fromJson(QJsonDocument(array).toJson(QJsonDocument::Compact)).array();
    QList<QVariantMap> out;
    out.reserve(back.size());
    for (const QJsonValue &v : back) {
        const QJsonObject o = v.toObject();
        QVariantMap row;
        // A JSON null must become an invalid QVariant. Its own toVariant gives a variant of the
        // nullptr type, which rawValue would send to its default branch and bind as text instead
        // of NULL.
        for (auto it = o.begin(); it != o.end(); ++it)
            row.insert(it.key(), it.value().isNull() ? QVariant() : it.value().toVariant());
        out << row;
    }
    return out;
}

// Every pulled table of the seeded office, as cloud pages.
qint64 fillCloud(DatabaseHelper &source, ReplayRemote &remote)
{
    qint64 total = 0;
    // One clock runs through all the tables, so arrivals never go back from one row or table to
    // the next.
    QDateTime arrival = QDateTime(QDate(2024, 7, 1), QTime(0, 0), Qt::UTC);
    for (const QString &table : SyncTables::order()) {
        if (!SyncTables::isPulled(table))
            continue;
        // Insertion order puts neighbours of one salary payment side by side, which the comparison
        // with the row before relies on.
        const QList<QVariantMap> stored = source.run([table](SqlConnection &c) {
                                                    return c.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
                                                }).result();
        QList<QList<QVariantMap>> &pages = remote.pages[SyncTables::cloudTable(table)];
        // 2,500 rows make pages of 1000, 1000 and 500. A table without rows gets an entry with no
        // pages.
        for (qsizetype start = 0; start < stored.size(); start += kPageRows) {
            QList<QVariantMap> page;
            // Indexes run over the whole table and not the page, so the first row of a page is
            // still compared with the last one of the page before.
            for (qsizetype i = start; i < std::min(stored.size(), start + kPageRows); ++i) {
                // A salary payment's rows go up in one request, with one arrival.
                const bool samePayment = i > 0 && !stored[i].value(QStringLiteral("period_from")).isNull()
                    && stored[i].value(QStringLiteral("expense_date")) == stored[i - 1].value(QStringLiteral("expense_date"))
                    && stored[i].value(QStringLiteral("paid_to")) == stored[i - 1].value(QStringLiteral("paid_to"));
                // A row outside a salary payment, or in a table without these columns, has a null
                // period_from and so arrives one millisecond after its neighbour. Three rows of
                // one payment share a single arrival, which makes the key columns needed to order
                // them.
                if (!samePayment)
                    arrival = arrival.addMSecs(1);
                page << cloudRow(table, stored[i], arrival);
            }
            pages << throughJson(page);
        }
        total += stored.size();
    }
    // Later than every arrival, so the cursor taken from it at a table's end is ahead of the one
    // taken from that table's last page.
    remote.serverTime = arrival.addSecs(1);
    return total;
}

// The office before its first pull: the school and the signed-in principal.
void makeEmptyOffice(const QString &path)
{
    // The helper is gone when this returns, so main copies a file that nothing here holds open.
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.run([](SqlConnection &c) {
          // Both rows are stored as already synced. With is_synced 0 the pull would treat them as
          // unpushed local changes and keep the cloud's own school and user out.
          c.exec(QStringLiteral("INSERT INTO schools (id, name, updated_at, is_synced) VALUES (?, 'Badr Academy', ?, 1)"),
                 {kSchoolKey, kStamp});
          c.exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, password_hash, role, updated_at, is_synced) "
                                "VALUES (?, ?, 'principal@badr.edu.np', 'Principal', '$2b$x', 'principal', ?, 1)"),
                 {kUser, kSchoolKey, kStamp});
      }).waitForFinished();
}

// ---------------------------------------------------------------- plain C

sqlite3_stmt *rawPrepare(sqlite3 *db, const QString &sql)
{
    // constData picks the overload for plain C strings; passing the QString on would call this
    // function again. The temporary bytes live until the call returns, which is as long as
    // preparing needs them.
    return rawPrepare(db, sql.toUtf8().constData());
}

// Runs a statement whose rows are not wanted and leaves it ready to be bound again. An error ends
// the process, so callers need no failure path and no half-done run is timed.
void rawStep(sqlite3 *db, sqlite3_stmt *s)
{
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "plain C: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    // The reset keeps the bindings but ends the run; SQLite refuses new bindings on a statement
    // that was stepped and not reset.
    sqlite3_reset(s);
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The cloud's time text as local wall time, "yyyy-MM-ddTHH:mm:ss.zzz" (six
// digits where the text carries microseconds below the millisecond); false
// when the text carries no zone or does not parse.
bool rawLocalTime(const QString &text, char out[32])
{
    char in[40];
    // Leaves room for the closing zero. The longest form expected, with six fraction digits and an
    // offset, is 32 characters.
    const qsizetype n = std::min<qsizetype>(text.size(), 39);
    for (qsizetype i = 0; i < n; ++i)
        in[i] = char(text.at(i).unicode());
    in[n] = 0;
    int y, mo, d, h, mi, s, used = 0;
    // %n stores how many characters were read and does not count towards the result, so 6 means
    // all six numbers were found. `used` then points at the fraction or the zone.
    if (std::sscanf(in, "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6)
        return false;
    const char *p = in + used;
    long micros = 0;
    int digits = 0;
    // The digits are read as a whole number and then scaled to millionths: ".5" gives 5, and five
    // multiplications make it 500000. Digits past the sixth are counted but do not change the
    // value.
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') {
            if (digits < 6)
                micros = micros * 10 + (*p - '0');
            ++digits;
            ++p;
        }
        for (int k = digits; k < 6; ++k)
            micros *= 10;
    }
    int offset = 0;
    // UTC itself needs no offset, so this branch is empty; it only keeps 'Z' from the refusal
    // below.
    if (*p == 'Z') {
    } else if (*p == '+' || *p == '-') {
        int oh = 0, om = 0;
        if (std::sscanf(p + 1, "%2d:%2d", &oh, &om) < 1)
            return false;
        // "+05:45" gives (5 * 60 + 45) * 60 = 20700 seconds. The offset is subtracted later, since
        // local time ahead of UTC means an earlier moment. Minutes may be missing: "+05" counts as
        // five hours.
        offset = (oh * 60 + om) * 60 * (*p == '-' ? -1 : 1);
    } else {
        // A time without a zone may already be local, so it is not shifted; rawWritePage then
        // binds the text as it came.
        return false;
    }
    std::tm utc{};
    utc.tm_year = y - 1900;
    utc.tm_mon = mo - 1;
    utc.tm_mday = d;
    utc.tm_hour = h;
    utc.tm_min = mi;
    utc.tm_sec = s;
    // timegm reads the fields as UTC whatever the process zone is, and localtime_r then applies
    // that zone. At +05:45, 18:30 UTC on 1 June becomes 00:15 on 2 June.
    const time_t t = timegm(&utc) - offset;
    std::tm local{};
    localtime_r(&t, &local);
    const size_t len = std::strftime(out, 32, "%Y-%m-%dT%H:%M:%S", &local);
    // ".123456" keeps six digits, while ".123000" is written as ".123" and ".5" as ".500". The
    // text must match the program's exactly, or an unchanged row would look changed and rows would
    // differ in the check.
    if (digits > 3 && micros % 1000 != 0)
        std::snprintf(out + len, 32 - len, ".%06ld", micros);
    else
        std::snprintf(out + len, 32 - len, ".%03ld", micros / 1000);
    return true;
}

// One incoming value as it is bound and compared.
struct Value {
    // Text16 borrows the row's QString and Text8 owns its bytes, so plain strings are bound
    // without being copied or converted.
    enum Kind { Null, Int, Real, Text16, Text8 } kind = Null;
    qint64 i = 0;
    double r = 0;
    // Points into the page's row, so it is good only while that row lives and is not changed.
    const QString *text = nullptr;
    QByteArray utf8;
};

// The variant must outlive the result, because a string is kept as a pointer into it.
Value rawValue(const QVariant &v)
{
    Value out;
    switch (v.typeId()) {
    // The invalid variant that throughJson makes of a JSON null; kind is already Null.
    case QMetaType::UnknownType:
        break;
    case QMetaType::Bool:
        out.kind = Value::Int;
        // The cloud's true and false go back to the 1 and 0 the office stores, so the upsert's
        // comparison sees equal values.
        out.i = v.toBool() ? 1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        out.kind = Value::Int;
        out.i = v.toLongLong();
        break;
    case QMetaType::Double:
        out.kind = Value::Real;
        out.r = v.toDouble();
        break;
    case QMetaType::QString:
        // Only a null QString becomes NULL; an empty one that is not null stays empty text.
        if (!static_cast<const QString *>(v.constData())->isNull()) {
            out.kind = Value::Text16;
            out.text = static_cast<const QString *>(v.constData());
        }
        break;
    // Nested objects and arrays are stored as compact JSON text in a text column.
    case QMetaType::QVariantMap:
        out.kind = Value::Text8;
        out.utf8 = QJsonDocument(QJsonObject::fromVariantMap(v.toMap())).toJson(QJsonDocument::Compact);
        break;
    case QMetaType::QVariantList:
        out.kind = Value::Text8;
        out.utf8 = QJsonDocument(QJsonArray::fromVariantList(v.toList())).toJson(QJsonDocument::Compact);
        break;
    default:
        out.kind = Value::Text8;
        out.utf8 = v.toString().toUtf8();
        break;
    }
    return out;
}

// Text is bound with SQLITE_STATIC: SQLite keeps the pointer and makes no copy. The Value, and for
// Text16 the row behind it, must stay unchanged until the statement has been stepped.
void rawBind(sqlite3_stmt *s, int at, const Value &v)
{
    switch (v.kind) {
    case Value::Null:
        sqlite3_bind_null(s, at);
        break;
    case Value::Int:
        sqlite3_bind_int64(s, at, v.i);
        break;
    case Value::Real:
        sqlite3_bind_double(s, at, v.r);
        break;
    case Value::Text16:
        // The length is in bytes, two for each UTF-16 unit.
        sqlite3_bind_text16(s, at, v.text->utf16(), int(v.text->size() * 2), SQLITE_STATIC);
        break;
    case Value::Text8:
        sqlite3_bind_text(s, at, v.utf8.constData(), int(v.utf8.size()), SQLITE_STATIC);
        break;
    }
}

// The statements of one table's pull, for one column set.
struct RawTable {
    sqlite3 *db = nullptr;
    QString table;
    // The conflict target of the upsert, and the order in which the lookup's parameters are bound.
    QStringList keys;
    // Empty for a table without a natural key. sameRecord then stays null, and rawWritePage skips
    // the search and the merge.
    QStringList natural;
    // A QVariantMap walks its keys sorted, so position i here is also position i in the values of
    // each row that fits.
    QStringList columns; // the cloud row's, in its order, arrived_at left out
    QList<int> keyAt;    // where each key column is among columns
    QList<int> naturalAt;
    int idAt = -1;
    // -1 when the table has no updated_at, and no time is converted then.
    int stampAt = -1;
    int nameAt = -1; // users: the cloud's full_name
    sqlite3_stmt *lookup = nullptr;
    sqlite3_stmt *sameRecord = nullptr;
    sqlite3_stmt *upsert = nullptr;
    sqlite3_stmt *rekey = nullptr;
    sqlite3_stmt *drop = nullptr;
    sqlite3_stmt *audit = nullptr;

    // The struct owns its statements and must not be copied, as a copy would finalize them a
    // second time. It has to go before the connection is closed.
    ~RawTable() { finalize(); }
    void finalize()
    {
        for (sqlite3_stmt *s : {lookup, sameRecord, upsert, rekey, drop, audit})
            sqlite3_finalize(s);
        // Cleared so that a later call, from shape or the destructor, finalizes nulls, which
        // SQLite ignores.
        lookup = sameRecord = upsert = rekey = drop = audit = nullptr;
    }

    // Says whether the prepared statements serve this row: the same column names in the same
    // order, with arrived_at besides. Checking is much cheaper than preparing, and it runs for
    // every row.
    bool fits(const QVariantMap &row) const
    {
        // The extra one is arrived_at. A new RawTable has no columns yet, so its first row fails
        // here and has shape prepare the statements.
        if (row.size() != columns.size() + 1)
            return false;
        qsizetype i = 0;
        for (auto it = row.keyBegin(); it != row.keyEnd(); ++it) {
            if (*it == QLatin1String("arrived_at"))
                continue;
            if (i >= columns.size() || *it != columns[i])
                return false;
            ++i;
        }
        return true;
    }

    // Builds the statements from the names in one row; rawWritePage calls it only when fits says
    // no. All positions are found in the list of local names, which has the same order as the
    // cloud's columns, so they index the row's values directly.
    void shape(const QVariantMap &row)
    {
        finalize();
        columns.clear();
        for (auto it = row.keyBegin(); it != row.keyEnd(); ++it) {
            if (*it != QLatin1String("arrived_at"))
                columns << *it;
        }
        QStringList stored; // the local names
        // Only the name changes and not its place, so a position in `stored` also holds for
        // `columns` and for the values.
        for (const QString &c : std::as_const(columns))
            stored << (table == QLatin1String("users") && c == QLatin1String("full_name") ? QStringLiteral("username") : c);
        idAt = int(columns.indexOf(QStringLiteral("id")));
        stampAt = int(columns.indexOf(QStringLiteral("updated_at")));
        nameAt = table == QLatin1String("users") ? int(columns.indexOf(QStringLiteral("full_name"))) : -1;
        keyAt.clear();
        naturalAt.clear();
        QStringList where;
        for (const QString &k : std::as_const(keys)) {
            keyAt << int(stored.indexOf(k));
            where << quoted(k) + QStringLiteral(" = ?");
        }
        const QString at = quoted(table) + QLatin1Char('.');
        QStringList names, updates, differs;
        for (const QString &c : std::as_const(stored)) {
            names << quoted(c);
            // Key columns are left out of the update and the comparison, since a conflict on the
            // key means they are equal already.
            if (!keys.contains(c)) {
                updates << quoted(c) + QStringLiteral(" = excluded.") + quoted(c);
                // IS NOT treats two NULLs as equal and a NULL as different from a value. With <> a
                // change from NULL to a name would give NULL and be missed.
                differs << at + quoted(c) + QStringLiteral(" IS NOT excluded.") + quoted(c);
            }
        }
        // A row with equal values but a NULL flag is still written once, so that its flag becomes
        // 1.
        differs << at + QStringLiteral("is_synced IS NOT excluded.is_synced");
        lookup = rawPrepare(db, QStringLiteral("SELECT is_synced FROM ") + quoted(table)
                                    + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 1"));
        QStringList keyNames;
        for (const QString &k : std::as_const(keys))
            keyNames << quoted(k);
        // For the columns id and name the values are "?,?,?", the last for is_synced. The WHERE on
        // the update does two jobs: a row with is_synced 0 is an unpushed change and is kept, and
        // a row with no difference is not written. In both cases SQLite reports no changed rows.
        upsert = rawPrepare(db, QStringLiteral("INSERT INTO %1(%2, is_synced) VALUES(%3?) ON CONFLICT(%4) DO UPDATE SET %5, "
                                               "is_synced = excluded.is_synced WHERE %6is_synced IS NOT 0 AND (%7)")
                                    .arg(quoted(table), names.join(u','), QStringLiteral("?,").repeated(names.size()),
                                         keyNames.join(u','), updates.join(u','), at, differs.join(QStringLiteral(" OR "))));
        if (!natural.isEmpty()) {
            QStringList nk;
            for (const QString &k : std::as_const(natural)) {
                naturalAt << int(stored.indexOf(k));
                // IS instead of =, so that two records whose natural key holds a NULL in the same
                // column still meet.
                nk << quoted(k) + QStringLiteral(" IS ?");
            }
            // The incoming id is excluded, so a hit is a different row with the same natural key.
            // A table with a natural key therefore needs an id column.
            sameRecord = rawPrepare(db, QStringLiteral("SELECT id, is_synced FROM ") + quoted(table) + QStringLiteral(" WHERE ")
                                            + nk.join(QStringLiteral(" AND ")) + QStringLiteral(" AND id <> ? LIMIT 1"));
            rekey = rawPrepare(db, QStringLiteral("UPDATE ") + quoted(table) + QStringLiteral(" SET id = ? WHERE id = ?"));
            drop = rawPrepare(db, QStringLiteral("DELETE FROM ") + quoted(table) + QStringLiteral(" WHERE id = ?"));
            // Log entries follow the record to its new id and are marked unpushed, because the
            // changed reference has to go up as well.
            audit = rawPrepare(db, QStringLiteral("UPDATE audit_logs SET record_id = ?, is_synced = 0 WHERE table_name = ? AND record_id = ?"));
        }
    }
};

struct RawOutcome {
    // Rows inserted or changed, added up over all pages and tables of a pull. main requires 0 when
    // the same pages are pulled again.
    int written = 0;
    bool unchanged = false; // a row came again as stored
};

// The per-row savepoint statements, prepared once a pull.
struct RawSavepoint {
    // Must stay the first member: the two statements below are prepared in order of declaration
    // and use it. Callers give only this one, as in RawSavepoint{db}.
    sqlite3 *db;
    sqlite3_stmt *begin = rawPrepare(db, QStringLiteral("SAVEPOINT pull_row"));
    sqlite3_stmt *release = rawPrepare(db, QStringLiteral("RELEASE pull_row"));
    ~RawSavepoint()
    {
        sqlite3_finalize(begin);
        sqlite3_finalize(release);
    }
};

// Writes one page in one transaction: it turns each row into values, adjusts time and name, merges
// a record held under another id, and upserts. Since rawStep exits on an error, a page that fails
// is never committed.
void rawWritePage(RawTable &t, RawSavepoint &sp, const QList<QVariantMap> &rows, RawOutcome &out)
{
    sqlite3 *db = t.db;
    rawExec(db, "BEGIN");
    std::vector<Value> values;
    for (const QVariantMap &row : rows) {
        // Statements are rebuilt only when a row's columns differ from the last shape, normally
        // once for a table.
        if (!t.fits(row))
            t.shape(row);
        values.clear();
        // The same walk and the same omission as in shape, so values[i] belongs to columns[i].
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (it.key() != QLatin1String("arrived_at"))
                values.push_back(rawValue(it.value()));
        }
        const auto bindKeys = [&](sqlite3_stmt *s) {
            for (int k = 0; k < t.keyAt.size(); ++k)
                rawBind(s, k + 1, values[size_t(t.keyAt[k])]);
        };
        // Done before any statement is bound, so the upsert compares local text with local text. A
        // NULL stamp is left alone.
        if (t.stampAt >= 0 && values[size_t(t.stampAt)].kind == Value::Text16) {
            char local[32];
            if (rawLocalTime(*values[size_t(t.stampAt)].text, local)) {
                values[size_t(t.stampAt)].kind = Value::Text8;
                // Copied into the value, because `local` ends with this block while the bytes are
                // read when the upsert runs.
                values[size_t(t.stampAt)].utf8 = QByteArray(local);
            }
        }
        if (t.nameAt >= 0 && values[size_t(t.nameAt)].kind == Value::Null) {
            values[size_t(t.nameAt)].kind = Value::Text8;
            values[size_t(t.nameAt)].utf8 = "No Name";
        }
        // Set when an unpushed local row wins over the cloud's row, which is then not written at
        // all.
        bool kept = false;
        bool merging = false;
        if (t.sameRecord) {
            for (int k = 0; k < t.naturalAt.size(); ++k)
                rawBind(t.sameRecord, k + 1, values[size_t(t.naturalAt[k])]);
            rawBind(t.sameRecord, int(t.naturalAt.size()) + 1, values[size_t(t.idAt)]);
            if (sqlite3_step(t.sameRecord) == SQLITE_ROW) {
                // The same record under another id: merged inside a savepoint.
                merging = true;
                // Copied before the reset below, which makes SQLite's own pointer invalid.
                const QByteArray otherId(reinterpret_cast<const char *>(sqlite3_column_text(t.sameRecord, 0)));
                const bool otherSynced = sqlite3_column_int(t.sameRecord, 1) != 0;
                sqlite3_reset(t.sameRecord);
                rawStep(db, sp.begin);
                // Asks whether the incoming id is here as well, which decides between removing the
                // other row and giving it the new id.
                bindKeys(t.lookup);
                const bool exists = sqlite3_step(t.lookup) == SQLITE_ROW;
                sqlite3_reset(t.lookup);
                // Both ids are here and the one with the other id has an unpushed change: neither
                // is touched, so the local change is not lost.
                if (exists && !otherSynced) {
                    kept = true;
                } else {
                    // With both rows here and the other one synced, the other is deleted and the
                    // upsert updates the row that has the cloud's id.
                    if (exists) {
                        sqlite3_bind_text(t.drop, 1, otherId.constData(), -1, SQLITE_STATIC);
                        rawStep(db, t.drop);
                    } else {
                        // With only the other row here, it takes the cloud's id, and the upsert
                        // below then meets it on the key. If it was unpushed, the upsert's WHERE
                        // leaves its local values in place under the new id.
                        rawBind(t.rekey, 1, values[size_t(t.idAt)]);
                        sqlite3_bind_text(t.rekey, 2, otherId.constData(), -1, SQLITE_STATIC);
                        rawStep(db, t.rekey);
                    }
                    rawBind(t.audit, 1, values[size_t(t.idAt)]);
                    sqlite3_bind_text16(t.audit, 2, t.table.utf16(), int(t.table.size() * 2), SQLITE_STATIC);
                    sqlite3_bind_text(t.audit, 3, otherId.constData(), -1, SQLITE_STATIC);
                    rawStep(db, t.audit);
                }
            } else {
                // Needed on a miss too, or the next row could not bind the statement again.
                sqlite3_reset(t.sameRecord);
            }
        }
        bool written = false;
        if (!kept) {
            for (size_t i = 0; i < values.size(); ++i)
                rawBind(t.upsert, int(i) + 1, values[i]);
            // The parameter after the last column: a row taken from the cloud counts as synced.
            sqlite3_bind_int(t.upsert, int(values.size()) + 1, 1);
            rawStep(db, t.upsert);
            // 0 when the upsert's WHERE refused the update, whether for an unpushed change or for
            // a row already equal.
            written = sqlite3_changes(db) > 0;
        }
        // Released on the kept path as well; otherwise savepoints would pile up inside the page's
        // transaction.
        if (merging)
            rawStep(db, sp.release);
        if (written) {
            ++out.written;
        } else if (!kept && !out.unchanged && out.written == 0) {
            // An unwritten row was either equal or protected by its flag, and this lookup tells
            // which. It runs only until the pull has written a row or found an unchanged one, so
            // it does not cost a query for every row.
            bindKeys(t.lookup);
            // sqlite3_column_int gives 0 for NULL too, so the type is tested first; only a real 0
            // means an unpushed change.
            const bool unsynced = sqlite3_step(t.lookup) == SQLITE_ROW && sqlite3_column_type(t.lookup, 0) != SQLITE_NULL
                                  && sqlite3_column_int(t.lookup, 0) == 0;
            sqlite3_reset(t.lookup);
            out.unchanged = !unsynced;
        }
    }
    rawExec(db, "COMMIT");
}

// Seconds since the epoch of the cloud's UTC time text.
QByteArray rawCursor(const QString &arrived, qint64 backSecs)
{
    // Returns text, moved back by backSecs: "2024-07-01T00:00:00.05+00:00" with 300 seconds gives
    // "2024-06-30T23:55:00.050Z". The text must be in UTC with a full date and time, since its
    // offset is not read.
    const QByteArray in = arrived.toLatin1();
    int y, mo, d, h, mi, s;
    std::sscanf(in.constData(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s);
    std::tm utc{};
    utc.tm_year = y - 1900;
    utc.tm_mon = mo - 1;
    utc.tm_mday = d;
    utc.tm_hour = h;
    utc.tm_min = mi;
    utc.tm_sec = s;
    const time_t t = timegm(&utc) - backSecs;
    std::tm back{};
    gmtime_r(&t, &back);
    char out[40];
    const size_t len = std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", &back);
    char millis[4] = "000";
    const int dot = int(in.indexOf('.'));
    // Up to three digits after the point are copied over the zeros, so ".05" becomes "050" and
    // ".1234" becomes "123".
    for (int i = 0; dot > 0 && i < 3 && dot + 1 + i < in.size() && in[dot + 1 + i] >= '0' && in[dot + 1 + i] <= '9'; ++i)
        millis[i] = in[dot + 1 + i];
    // A fixed width, with milliseconds written even when zero, lets advanceTo compare cursors as
    // plain text.
    std::snprintf(out + len, sizeof out - len, ".%sZ", millis);
    return QByteArray(out);
}

// Pulls every table in the sync's order: read its cursor, write page after page, move the cursor,
// note the pull as done. The order is the program's own, so both sides do the same steps. The
// connection stays open for the caller.
RawOutcome rawPull(sqlite3 *db, SyncRemote &remote)
{
    RawOutcome out;
    sqlite3_stmt *me = rawPrepare(db, QStringLiteral("SELECT school_id FROM users WHERE id = ? LIMIT 1"));
    const QString user = *remote.sessionUserId();
    sqlite3_bind_text16(me, 1, user.utf16(), int(user.size() * 2), SQLITE_STATIC);
    sqlite3_step(me);
    // Copied before the statement is finalized. The user's row has to exist, which makeEmptyOffice
    // sees to.
    const QByteArray school(reinterpret_cast<const char *>(sqlite3_column_text(me, 0)));
    sqlite3_finalize(me);
    // Files made before the pull kept a cursor lack its column.
    sqlite3_stmt *hasCursor = rawPrepare(db, QStringLiteral("SELECT 1 FROM pragma_table_info('sync_info') WHERE name = 'pull_cursor'"));
    const bool cursorKept = sqlite3_step(hasCursor) == SQLITE_ROW;
    sqlite3_finalize(hasCursor);
    // Has to happen before the two statements below are prepared, since both name the column.
    if (!cursorKept)
        rawExec(db, "ALTER TABLE sync_info ADD COLUMN pull_cursor TEXT");
    sqlite3_stmt *cursor = rawPrepare(db, QStringLiteral("SELECT pull_cursor FROM sync_info WHERE table_name = ? AND school_id = ?"));
    // This and the next statement share a row in sync_info but set different columns, so moving
    // the cursor keeps last_pulled_at and the other way round.
    sqlite3_stmt *advance = rawPrepare(db, QStringLiteral("INSERT INTO sync_info (school_id, table_name, pull_cursor) VALUES (?, ?, ?) "
                                                          "ON CONFLICT (school_id, table_name) DO UPDATE SET pull_cursor = excluded.pull_cursor"));
    sqlite3_stmt *done = rawPrepare(db, QStringLiteral("INSERT INTO sync_info (school_id, table_name, last_pulled_at) VALUES (?, ?, ?) "
                                                       "ON CONFLICT (school_id, table_name) DO UPDATE SET last_pulled_at = excluded.last_pulled_at"));
    RawSavepoint savepoint{db};
    // Taken once before the first table, so the time noted is the start of the pull and does not
    // cover changes made while it ran.
    const QByteArray startedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1();
    for (const QString &table : SyncTables::order()) {
        if (!SyncTables::isPulled(table))
            continue;
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(cursor, 1, name.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(cursor, 2, school.constData(), -1, SQLITE_STATIC);
        // A row that has only last_pulled_at gives a NULL here, which becomes an empty array and
        // then the epoch below.
        QByteArray from = sqlite3_step(cursor) == SQLITE_ROW
                              ? QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(cursor, 0)))
                              : QByteArray();
        if (from.isEmpty())
            from = "1970-01-01T00:00:00Z";
        // Only after the text has been copied into `from`.
        sqlite3_reset(cursor);
        const bool isUsers = table == QLatin1String("users");
        QStringList order = SyncTables::keyColumns(table);
        // Users are paged by their key alone and keep no arrival cursor. Elsewhere the key follows
        // arrived_at, so rows with one arrival still have a fixed order and a page can end between
        // them.
        if (!isUsers)
            order.prepend(QStringLiteral("arrived_at"));
        // Made anew for each table, so its statements are finalized before the next table begins.
        RawTable t;
        t.db = db;
        t.table = table;
        t.keys = SyncTables::keyColumns(table);
        t.natural = SyncTables::naturalKey(table);
        QVariantList after;
        QDateTime serverTime;
        // The cursor only moves forward (the texts share one fixed-width form).
        QByteArray stored = from;
        const auto advanceTo = [&](const QByteArray &next) {
            // When the same pages are pulled again, no new cursor is beyond the stored one, so no
            // statement runs here.
            if (next <= stored)
                return;
            stored = next;
            sqlite3_bind_text(advance, 1, school.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(advance, 2, name.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(advance, 3, next.constData(), -1, SQLITE_STATIC);
            rawStep(db, advance);
        };
        for (;;) {
            const RemotePage page = remote.selectPage(SyncTables::cloudTable(table),
                                                      {{QStringLiteral("school_id"), false, QString::fromUtf8(school)},
                                                       {QStringLiteral("arrived_at"), true, QString::fromLatin1(from)}},
                                                      order, after);
            // The first page's time is kept. A later page's time could lie past rows that arrived
            // while the pages were being read, and the cursor would then skip them.
            if (!serverTime.isValid())
                serverTime = page.serverTime;
            // Also guards the calls to last() below.
            if (page.rows.isEmpty())
                break;
            after.clear();
            // The last row's values in the order's columns mark where the next page starts.
            for (const QString &column : order)
                after << page.rows.last().value(column);
            rawWritePage(t, savepoint, page.rows, out);
            // Moved only after the page is committed. If the run stops in between, the cursor is
            // behind the rows, and they are merely pulled again.
            if (!isUsers)
                advanceTo(rawCursor(page.rows.last().value(QStringLiteral("arrived_at")).toString(), kCursorMarginSecs));
            if (!page.more)
                break;
        }
        // Brings even a table without rows up to the server's time less the margin, so its next
        // pull need not start from the epoch.
        if (!isUsers && serverTime.isValid())
            advanceTo(rawCursor(serverTime.toString(Qt::ISODateWithMs), kCursorMarginSecs));
        sqlite3_bind_text(done, 1, school.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(done, 2, name.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(done, 3, startedAt.constData(), -1, SQLITE_STATIC);
        rawStep(db, done);
    }
    sqlite3_finalize(cursor);
    sqlite3_finalize(advance);
    sqlite3_finalize(done);
    return out;
}

// Rows that differ between plain C's file and the program's in each table,
// both ways, each table with a difference named on stderr.
qint64 rowsDiffering(sqlite3 *raw, const QString &programFile, const QStringList &tables, const char *what)
{
    const QByteArray other = QFile::encodeName(programFile);
    // `raw` must not be inside a transaction, as SQLite attaches no file there.
    sqlite3_stmt *attach = rawPrepare(raw, QStringLiteral("ATTACH DATABASE ? AS program"));
    sqlite3_bind_text(attach, 1, other.constData(), -1, SQLITE_STATIC);
    rawStep(raw, attach);
    sqlite3_finalize(attach);
    qint64 differing = 0;
    for (const QString &table : tables) {
        // EXCEPT compares whole rows and treats NULLs as equal. A row with one changed column
        // appears in both directions and so counts as 2; a row missing on one side counts as 1.
        const QByteArray sql = QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM main.\"%1\" EXCEPT SELECT * FROM program.\"%1\") "
                                              "+ (SELECT COUNT(*) FROM (SELECT * FROM program.\"%1\" EXCEPT SELECT * FROM main.\"%1\"))")
                                   .arg(table).toUtf8();
        const int n = rawCount(raw, sql.constData());
        if (n > 0)
            std::fprintf(stderr, "%s: plain C and the program differ in %s: %d rows\n", what, qPrintable(table), n);
        differing += n;
    }
    // Frees the name, so the same connection could be compared again.
    rawExec(raw, "DETACH DATABASE program");
    return differing;
}

// The settling after a pull in plain C: the same reads, sums in fixed point
// (ten-thousandths of a rupee), the same writes where a figure differs. A
// share or a wallet movement counts once its payment is here, and the same scans
// find the students with moves to make (the seed's school has none: money
// taken beyond a bill, a wallet spent beyond what it held). Then what the pull
// left owed, as the program settles it with all the money pulled: a figure
// the pull's settling wrote goes up unless it is the cloud's own, a pulled
// figure still without its rows stands as pulled, and the owed rows are
// forgotten (the table emptied whole when it holds nothing else), and the
// rows written are noted for the push, as the program's transaction notes
// them. It runs with the program's page cache and temporary store, its best
// for this many writes; the bench checks that both sides leave the same rows.
int rawSettle(sqlite3 *db)
{
    // 1500.5 becomes 15005000, so sums and comparisons are exact on whole numbers. NULL reads as
    // 0. The limit of 50 used below is 0.005 rupee, half a paisa.
    const auto units = [](sqlite3_stmt *s, int column) { return std::llround(sqlite3_column_double(s, column) * 10000.0); };
    int changed = 0;
    // The rows written, for the push: one operation of the transaction.
    struct Written {
        // Rowids as the hook reports them, with repeats when a row is written more than once.
        std::vector<sqlite3_int64> invoices, wallets;
    } written;
    // The hook sees each row written from here on, so the statements below need not keep their own
    // list. It holds a pointer to `written` and is taken off before this function returns.
    sqlite3_update_hook(
        db,
        [](void *context, int op, const char *, const char *table, sqlite3_int64 rowid) {
            auto *w = static_cast<Written *>(context);
            if (op == SQLITE_DELETE)
                return;
            if (std::strcmp(table, "fee_invoices") == 0)
                w->invoices.push_back(rowid);
            else if (std::strcmp(table, "student_credits") == 0)
                w->wallets.push_back(rowid);
        },
        &written);
    rawExec(db, "BEGIN");
    // The inner join leaves out invoices without any allocation; their figures are dealt with
    // further down. The order by id puts all the rows of an invoice together, so one pass can add
    // them up. Column 6 says whether a share counts.
    sqlite3_stmt *invoices = rawPrepare(db, QStringLiteral(
        "SELECT i.id, i.amount_due, i.remaining_balance, i.status, a.discount_amount, a.paid_amount, "
        "a.is_deleted = 0 AND (a.transaction_id IS NULL OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = a.transaction_id)), "
        "substr(a.id, 1, 8) = 'SURPLUS-', a.updated_at "
        "FROM fee_invoices i JOIN fee_payment_allocations a ON a.invoice_id = i.id "
        "WHERE i.is_deleted = 0 AND i.amount_due IS NOT NULL ORDER BY i.id"));
    sqlite3_stmt *updateInvoice = rawPrepare(db, QStringLiteral(
        "UPDATE fee_invoices SET remaining_balance = ?, status = ?, updated_at = coalesce(?, updated_at), is_synced = 0 WHERE id = ?"));
    // A figure carries the newest stamp of the rows it adds up.
    struct Pending {
        std::string id;
        long long rest;
        const char *status;
        std::string stamp;
    };
    // Collected first and written after the scan is finalized, so the updates do not change a
    // table that is still being read.
    std::vector<Pending> changes;
    // The invoice being added up; empty until the first row.
    std::string open;
    long long due = 0, applied = 0, paid = 0, storedRest = 0;
    bool hasStoredRest = false, moved = false;
    int owners = 0;
    std::string storedStatus;
    std::string newest;
    // Ends one invoice. With 1500.5 due and 1000 applied, 500.5 is left and the status is
    // "Partial". With more applied than due, the rest is held at 0 and the status is "Paid".
    const auto close = [&] {
        // `owners` feeds only the message at the end: money taken at least half a paisa beyond the
        // bill, or a share already moved.
        if (paid - due >= 50 || moved)
            ++owners;
        long long rest = std::max(due - applied, 0LL);
        // Rounding left over from decimals below half a paisa counts as paid in full.
        if (rest < 50)
            rest = 0;
        // Paid is tested first, so a bill of 0 is "Paid" and not "Unpaid".
        const char *status = rest <= 0 ? "Paid" : rest >= due ? "Unpaid" : "Partial";
        // A stored NULL is always replaced, since it would otherwise read as 0 and could pass for
        // equal.
        if (!hasStoredRest || storedRest != rest || storedStatus != status)
            changes.push_back({open, rest, status, newest});
    };
    while (sqlite3_step(invoices) == SQLITE_ROW) {
        const char *id = reinterpret_cast<const char *>(sqlite3_column_text(invoices, 0));
        // A new id closes the invoice before it and starts the sums again.
        if (open != id) {
            if (!open.empty())
                close();
            open = id;
            due = units(invoices, 1);
            hasStoredRest = sqlite3_column_type(invoices, 2) != SQLITE_NULL;
            storedRest = units(invoices, 2);
            const auto *status = reinterpret_cast<const char *>(sqlite3_column_text(invoices, 3));
            storedStatus = status ? status : "";
            applied = paid = 0;
            moved = false;
            newest.clear();
        }
        // Read before the test below, so a deleted or waiting share still passes on its stamp: its
        // removal can be the newest change to the figure.
        if (const auto *stamp = reinterpret_cast<const char *>(sqlite3_column_text(invoices, 8)))
            newest = std::max(newest, std::string(stamp));
        if (sqlite3_column_int(invoices, 6) == 0)
            continue;
        const long long share = units(invoices, 4) + units(invoices, 5);
        applied += share;
        // Surplus rows count towards what is applied but not towards what was paid, which keeps
        // moves already made apart from the money itself.
        if (sqlite3_column_int(invoices, 7) != 0)
            moved = true;
        else
            paid += share;
    }
    // The last invoice has no following id to close it.
    if (!open.empty())
        close();
    sqlite3_finalize(invoices);
    for (const Pending &p : changes) {
        sqlite3_bind_double(updateInvoice, 1, double(p.rest) / 10000.0);
        sqlite3_bind_text(updateInvoice, 2, p.status, -1, SQLITE_STATIC);
        // NULL makes the statement's coalesce keep the stamp that is stored.
        if (p.stamp.empty())
            sqlite3_bind_null(updateInvoice, 3);
        else
            sqlite3_bind_text(updateInvoice, 3, p.stamp.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(updateInvoice, 4, p.id.c_str(), -1, SQLITE_STATIC);
        rawStep(db, updateInvoice);
        ++changed;
    }
    sqlite3_finalize(updateInvoice);

    // The left join keeps movements of a student who has no wallet row; w.id is NULL for them. The
    // CASE gives 2 for UNFUNDED-, 1 for SURPLUS- and 0 for ordinary movements.
    sqlite3_stmt *wallets = rawPrepare(db, QStringLiteral(
        "SELECT l.student_id, l.school_id, l.type, l.amount, w.id, w.balance, w.is_deleted, "
        "l.is_deleted = 0 AND (l.transaction_id IS NULL "
        "OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = l.transaction_id)), "
        "CASE WHEN substr(l.id, 1, 9) = 'UNFUNDED-' THEN 2 WHEN substr(l.id, 1, 8) = 'SURPLUS-' THEN 1 ELSE 0 END, l.updated_at "
        "FROM student_credit_logs l LEFT JOIN student_credits w ON w.student_id = l.student_id "
        "ORDER BY l.student_id"));
    struct Wallet {
        std::string student;
        long long balance = 0;
        bool exists = false;
        bool deleted = false;
        long long stored = 0;
        // The sum of the ordinary movements alone; below zero it means more was spent than held.
        long long own = 0;
        bool moved = false;
        std::string stamp;
    };
    std::vector<Wallet> walletChanges;
    Wallet wallet;
    // Called on the first row too, when no student is open yet, hence the tests for an empty id.
    const auto closeWallet = [&] {
        if (!wallet.student.empty() && (-wallet.own >= 50 || wallet.moved))
            ++owners;
        // A deleted wallet is left as it is, and so is one whose balance already agrees.
        if (!wallet.student.empty() && !(wallet.exists && (wallet.deleted || wallet.stored == wallet.balance)))
            walletChanges.push_back(wallet);
    };
    while (sqlite3_step(wallets) == SQLITE_ROW) {
        const char *student = reinterpret_cast<const char *>(sqlite3_column_text(wallets, 0));
        if (wallet.student != student) {
            closeWallet();
            wallet = Wallet{student, 0, sqlite3_column_type(wallets, 4) != SQLITE_NULL,
                            sqlite3_column_int(wallets, 6) != 0, units(wallets, 5), 0, false, {}};
        }
        if (const auto *stamp = reinterpret_cast<const char *>(sqlite3_column_text(wallets, 9)))
            wallet.stamp = std::max(wallet.stamp, std::string(stamp));
        if (sqlite3_column_int(wallets, 7) == 0)
            continue;
        const char *type = reinterpret_cast<const char *>(sqlite3_column_text(wallets, 2));
        long long amount = 0;
        // A deposit adds and a usage takes away; any other type counts as 0. A deposit of 500 and
        // a usage of 200 leave 3000000 units, or 300 rupees.
        if (std::strcmp(type, "DEPOSIT") == 0)
            amount = units(wallets, 3);
        else if (std::strcmp(type, "USAGE") == 0)
            amount = -units(wallets, 3);
        wallet.balance += amount;
        const int kind = sqlite3_column_int(wallets, 8);
        if (kind == 0)
            wallet.own += amount;
        else if (kind == 2)
            wallet.moved = true;
    }
    // Closes the last student, as there is no later row to do it.
    closeWallet();
    sqlite3_finalize(wallets);
    sqlite3_stmt *updateWallet = rawPrepare(db, QStringLiteral(
        "UPDATE student_credits SET balance = ?, updated_at = coalesce(?, updated_at), is_synced = 0 WHERE student_id = ?"));
    for (const Wallet &w : walletChanges) {
        // Every wallet of the seed has its row; a missing one would be inserted.
        sqlite3_bind_double(updateWallet, 1, double(w.balance) / 10000.0);
        if (w.stamp.empty())
            sqlite3_bind_null(updateWallet, 2);
        else
            sqlite3_bind_text(updateWallet, 2, w.stamp.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(updateWallet, 3, w.student.c_str(), -1, SQLITE_STATIC);
        rawStep(db, updateWallet);
        ++changed;
    }
    sqlite3_finalize(updateWallet);

    // What the pull left owed: the notices it kept, the figures it wrote
    // that are not the cloud's own, the pulled figures still without rows.
    std::vector<std::string> notices;
    sqlite3_stmt *told = rawPrepare(db, "SELECT row_id FROM sync_owed_figures WHERE table_name = '*notice' ORDER BY rowid");
    while (sqlite3_step(told) == SQLITE_ROW)
        notices.push_back(rawText(told, 0));
    sqlite3_finalize(told);
    // Each invoice the pull's settling wrote is marked for the push, except where the cloud's
    // noted figure has the same amount, status and stamp as now. IS lets NULLs match. It runs
    // after the updates above, so it compares the final figures.
    rawExec(db, "UPDATE fee_invoices SET is_synced = 0 WHERE is_synced IS NOT 0 AND id IN "
                "(SELECT row_id FROM sync_owed_figures WHERE table_name = '*invoice') AND NOT EXISTS "
                "(SELECT 1 FROM sync_owed_figures k WHERE k.table_name = '*cloud invoice' AND k.row_id = fee_invoices.id "
                "AND k.amount IS fee_invoices.remaining_balance AND k.status IS fee_invoices.status "
                "AND k.stamp IS fee_invoices.updated_at)");
    // The same for wallets, which are known by their student and have no status to compare.
    rawExec(db, "UPDATE student_credits SET is_synced = 0 WHERE is_synced IS NOT 0 AND student_id IN "
                "(SELECT row_id FROM sync_owed_figures WHERE table_name = '*wallet') AND NOT EXISTS "
                "(SELECT 1 FROM sync_owed_figures k WHERE k.table_name = '*cloud wallet' AND k.row_id = student_credits.student_id "
                "AND k.amount IS student_credits.balance AND k.stamp IS student_credits.updated_at)");
    // A bill whose shares have not come cannot be added up, so it takes the figure that was
    // pulled. The flag is not touched, so this alone sends nothing up.
    rawExec(db, "UPDATE fee_invoices SET remaining_balance = o.amount, status = o.status FROM sync_owed_figures o "
                "WHERE o.table_name = 'fee_invoices' AND o.row_id = fee_invoices.id "
                "AND NOT EXISTS (SELECT 1 FROM fee_payment_allocations a WHERE a.invoice_id = fee_invoices.id)");
    rawExec(db, "UPDATE student_credits SET balance = o.amount FROM sync_owed_figures o "
                "WHERE o.table_name = 'student_credits' AND o.row_id = student_credits.student_id "
                "AND NOT EXISTS (SELECT 1 FROM student_credit_logs l WHERE l.student_id = student_credits.student_id)");
    // Every kind the settling keeps is done with; another kind would stay.
    // The kinds held are found by the key, one look each.
    static const char *const kinds[] = {"*", "*cloud invoice", "*cloud wallet", "*invoice", "*notice", "*wallet",
                                        "fee_invoices", "student_credits"};
    bool onlyKnown = true;
    // min over an empty table still gives one row, holding NULL, and that is what ends the loop.
    sqlite3_stmt *first = rawPrepare(db, "SELECT min(table_name) FROM sync_owed_figures");
    sqlite3_stmt *next = rawPrepare(db, "SELECT min(table_name) FROM sync_owed_figures WHERE table_name > ?");
    // Jumps from one kind to the next larger one: with three kinds held it makes four looks,
    // however many rows each has.
    for (sqlite3_stmt *at = first; sqlite3_step(at) == SQLITE_ROW && sqlite3_column_type(at, 0) != SQLITE_NULL; at = next) {
        // A kind that is not text cannot be one of the known ones, so the table must not be
        // emptied whole.
        if (sqlite3_column_type(at, 0) != SQLITE_TEXT) {
            onlyKnown = false;
            break;
        }
        const std::string kind = rawText(at, 0);
        if (std::none_of(std::begin(kinds), std::end(kinds), [&](const char *k) { return kind == k; })) {
            onlyKnown = false;
            break;
        }
        sqlite3_reset(next);
        // Copied by SQLite, because `kind` ends with this turn of the loop while `next` is stepped
        // in the condition of the following one.
        sqlite3_bind_text(next, 1, kind.c_str(), int(kind.size()), SQLITE_TRANSIENT);
    }
    sqlite3_finalize(first);
    sqlite3_finalize(next);
    if (onlyKnown) {
        // A DELETE without a WHERE lets SQLite clear the table without visiting each row.
        rawExec(db, "DELETE FROM sync_owed_figures");
    } else {
        // Another kind is present, so the known ones are deleted one by one and it stays.
        sqlite3_stmt *forget = rawPrepare(db, "DELETE FROM sync_owed_figures WHERE table_name = ?");
        for (const char *k : kinds) {
            sqlite3_bind_text(forget, 1, k, -1, SQLITE_STATIC);
            rawStep(db, forget);
        }
        sqlite3_finalize(forget);
    }

    // Registration numbers held twice; the seed gives every student its own.
    sqlite3_stmt *shared = rawPrepare(db, QStringLiteral(
        "SELECT school_id, trim(reg_no) AS reg_no FROM students WHERE is_deleted = 0 AND trim(ifnull(reg_no, '')) <> '' "
        "GROUP BY school_id, trim(reg_no) HAVING COUNT(*) > 1"));
    // Stepped to the end so that the cost of the search is paid as it would be with duplicates to
    // find.
    while (sqlite3_step(shared) == SQLITE_ROW) {
    }
    sqlite3_finalize(shared);
    // Taken off before the notes for the push are written and before `written` goes away.
    sqlite3_update_hook(db, nullptr, nullptr);
    if (!written.invoices.empty() || !written.wallets.empty()) {
        // One above the highest number so far, 1 in an empty table. Both tables' notes share it,
        // since they belong to one transaction.
        const sqlite3_int64 op = rawCount(db, "SELECT IFNULL(MAX(op), 0) + 1 FROM sync_operations");
        sqlite3_stmt *record = rawPrepare(db, "INSERT INTO sync_operations (op, table_name, row_ids) VALUES (?, ?, ?)");
        for (auto [table, rows] : {std::pair{"fee_invoices", &written.invoices}, std::pair{"student_credits", &written.wallets}}) {
            if (rows->empty())
                continue;
            // An invoice can be written by the sums and again for its owed figure. Rowids 7, 3, 7
            // become the text "3,7".
            std::sort(rows->begin(), rows->end());
            rows->erase(std::unique(rows->begin(), rows->end()), rows->end());
            std::string text;
            for (const sqlite3_int64 row : *rows)
                text.append(text.empty() ? "" : ",").append(std::to_string(row));
            sqlite3_bind_int64(record, 1, op);
            sqlite3_bind_text(record, 2, table, -1, SQLITE_STATIC);
            sqlite3_bind_text(record, 3, text.c_str(), int(text.size()), SQLITE_STATIC);
            rawStep(db, record);
        }
        sqlite3_finalize(record);
    }
    // The figures, the forgotten rows and the notes for the push are committed together, so none
    // can be there without the others.
    rawExec(db, "COMMIT");
    if (owners > 0)
        std::fprintf(stderr, "plain C found %d students with moves to make; it makes none\n", owners);
    return changed;
}

// An office holding `waiting` of the cloud's rows aside, as the pull leaves
// them: half of them students that break a rule (a name past its limit),
// the other half their bills, each waiting for its student.
void seedSetAside(const QString &path, int waiting)
{
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.transaction([waiting](SqlConnection &c) {
          SetAsideRows::Store store(c);
          // One character over the 200 that the rule's text names.
          const QString longName(201, QLatin1Char('a'));
          // Each turn keeps two rows, so `waiting` should be even for the list's count to match
          // it.
          for (int i = 0; i < waiting / 2; ++i) {
              const QString student = QStringLiteral("stu-aside-%1").arg(i);
              const QVariantMap studentRow{{QStringLiteral("id"), student}, {QStringLiteral("school_id"), RecordConventions::kSchoolKey},
                                           {QStringLiteral("first_name"), longName}, {QStringLiteral("last_name"), QStringLiteral("Rai")},
                                           {QStringLiteral("grade"), QString::number(1 + i % 10)}, {QStringLiteral("section"), QStringLiteral("A")},
                                           {QStringLiteral("reg_no"), QString::number(20000 + i)}, {QStringLiteral("status"), QStringLiteral("active")},
                                           {QStringLiteral("updated_at"), kStamp}, {QStringLiteral("arrived_at"), QStringLiteral("2024-06-01T04:15:00.000000+00:00")}};
              // No parent is given: this row breaks a rule itself and waits for no other.
              store.keep(QStringLiteral("students"), student, QStringLiteral("first_name: longer than 200 characters"), studentRow, std::nullopt);
              const QVariantMap bill{{QStringLiteral("id"), QStringLiteral("inv-aside-%1").arg(i)}, {QStringLiteral("school_id"), RecordConventions::kSchoolKey},
                                     {QStringLiteral("student_id"), student}, {QStringLiteral("category_id"), QStringLiteral("cat")},
                                     {QStringLiteral("fee_name"), QStringLiteral("Tuition")}, {QStringLiteral("billing_month"), QStringLiteral("2081-02")},
                                     {QStringLiteral("amount_due"), 1500.5}, {QStringLiteral("remaining_balance"), 1500.5},
                                     {QStringLiteral("status"), QStringLiteral("Unpaid")}, {QStringLiteral("updated_at"), kStamp},
                                     {QStringLiteral("arrived_at"), QStringLiteral("2024-06-01T04:15:00.000000+00:00")}};
              // The table, key columns and key values of the row the bill waits for: the student
              // set aside just above.
              const SetAsideRows::Parent parent{QStringLiteral("students"), {QStringLiteral("id")}, {student}};
              store.keep(QStringLiteral("fee_invoices"), bill.value(QStringLiteral("id")).toString(), store.waitsText(parent), bill, parent);
          }
      }).waitForFinished();
}

// The Cloud Sync page's list of what waits: how many, and the first
// screenful as a clerk reads them (table, record with its student's name,
// rule), read on the database worker as the page reads it; beside plain C
// reading the same count and rows, the names taken out in SQL.
void setAsideList(const QTemporaryDir &dir, const QString &empty, int rounds)
{
    constexpr int kListed = 50;
    // Two sizes ten times apart, to show whether the time grows with the list.
    for (const int waiting : {5000, 50000}) {
        const QString path = dir.filePath(QStringLiteral("aside-%1.db").arg(waiting));
        QFile::copy(empty, path);
        seedSetAside(path, waiting);
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        sqlite3 *raw = openRawDatabase(path);
        sqlite3_stmt *count = rawPrepare(raw, "SELECT COUNT(*) FROM sync_set_aside");
        // The student's name for a bill comes from another row set aside, found by the student_id
        // in the bill's JSON. A student's own row has no student_id, so that column is NULL there.
        sqlite3_stmt *rows = rawPrepare(
            raw, "SELECT a.table_name, a.row_id, a.rule, json_extract(a.row, '$.first_name'), json_extract(a.row, '$.last_name'), "
                 "json_extract(a.row, '$.fee_name'), json_extract(a.row, '$.billing_month'), "
                 "(SELECT json_extract(s.row, '$.first_name') || ' ' || json_extract(s.row, '$.last_name') FROM sync_set_aside s "
                 "WHERE s.table_name = 'students' AND s.row_id = json_extract(a.row, '$.student_id')) "
                 "FROM sync_set_aside a ORDER BY a.rowid LIMIT ?");
        // `total` is set by both sides, so the check after the runs sees whichever ran last.
        qint64 total = 0;
        qsizetype listed = 0;
        std::vector<std::string> rawListed;
        const auto product = [&] {
            // result() waits for the database worker, so the hand-over between threads is part of
            // the time.
            const SetAsideRows::Listing listing = db.run([](SqlConnection &c) { return SetAsideRows::list(c, kListed); }).result();
            total = listing.total;
            listed = listing.entries.size();
        };
        const auto plain = [&] {
            // Resetting at the start lets the same prepared statement serve every round.
            sqlite3_reset(count);
            sqlite3_step(count);
            total = sqlite3_column_int64(count, 0);
            rawListed.clear();
            sqlite3_reset(rows);
            sqlite3_bind_int(rows, 1, kListed);
            while (sqlite3_step(rows) == SQLITE_ROW) {
                std::string line;
                for (int col = 0; col < 8; ++col)
                    line += rawText(rows, col) + '|';
                rawListed.push_back(std::move(line));
            }
        };
        const SideBySide r = alternate(rounds, product, plain, {}, {});
        // A mismatch is printed and does not stop the bench.
        if (total != waiting || listed != kListed || rawListed.size() != size_t(kListed))
            std::printf("  (listed %lld of %lld, plain C %zu)\n", static_cast<long long>(listed), static_cast<long long>(total),
                        rawListed.size());
        printRow(QStringLiteral("Cloud Sync page: rows set aside, count and first %1").arg(kListed), waiting, r, "flat with the list");
        // Measured by a further run of each side, apart from the timed ones.
        const double productMiB = peakAboveMiB(product);
        const double rawMiB = peakAboveMiB(plain);
        std::printf("%-58s %8d %11.1f %11.1f  MiB peak above the opened file\n", "  its memory", waiting, productMiB, rawMiB);
        std::fflush(stdout);
        // Both statements go first, since sqlite3_close refuses a connection that still has one.
        sqlite3_finalize(count);
        sqlite3_finalize(rows);
        sqlite3_close(raw);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // A school in Nepal: the cloud's UTC times become +05:45 local texts.
    qputenv("TZ", "Asia/Kathmandu");
    // Makes the C library take up the zone just set. It has to come before the first time
    // conversion, as the seed, the cloud's rows and both pulls depend on it.
    tzset();
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, and max turns that into 1.
    const int students = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    // Holds every database the bench makes and is removed with them at the end.
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    makeEmptyOffice(empty);
    ReplayRemote remote;
    qint64 cloudRows = 0;
    {
        const QString sourcePath = dir.filePath(QStringLiteral("source.db"));
        // Copied from the empty office, so the cloud's school and principal have the ids the
        // pulling office already holds.
        QFile::copy(empty, sourcePath);
        DatabaseHelper source(sourcePath);
        source.setFirstOpenJobsEnabled(false);
        source.transaction([students](SqlConnection &c) {
                  SchoolSeed::seed(c, students, kStamp, true);
                  // Rows saved over a working day, not all in one second.
                  for (const QString &table : SyncTables::order()) {
                      // Rowid 1234 gives 1234 * 7 = 8638 seconds and .234, so 11:23:58.234. The
                      // remainder keeps every stamp within eight hours of 09:00.
                      if (SyncTables::isPulled(table) && c.tableColumns(table).contains(QStringLiteral("updated_at")))
                          c.exec(QStringLiteral("UPDATE \"%1\" SET updated_at = strftime('%Y-%m-%dT%H:%M:%f', "
                                                "'2024-06-01 09:00:00', '+' || (rowid * 7 % 28800) || '.' || printf('%03d', rowid % 1000) || ' seconds') "
                                                "WHERE updated_at IS NOT NULL").arg(table));
                  }
              }).waitForFinished();
        cloudRows = fillCloud(source, remote);
    }

    // The office once everything has been pulled, for the second pull and the settling.
    const QString pulled = dir.filePath(QStringLiteral("pulled.db"));
    QFile::copy(empty, pulled);
    {
        DatabaseHelper db(pulled);
        db.setFirstOpenJobsEnabled(false);
        SyncProvider provider(remote, db);
        for (const QString &table : SyncTables::order()) {
            // Stops the bench on a failure, since the comparisons and later rounds start from this
            // file.
            if (SyncTables::isPulled(table) && provider.pullTableChanges(table).failureCount > 0) {
                std::fprintf(stderr, "the first pull of %s failed\n", qPrintable(table));
                return 1;
            }
        }
    }

    // The program's side of the current round; productOn replaces it, and productPull and the
    // settling use whatever it holds.
    std::unique_ptr<DatabaseHelper> db;
    sqlite3 *raw = nullptr;
    // Gives each round of either side a file of its own, so no round starts from what an earlier
    // one wrote.
    int copyNo = 0;
    QString productFile; // the file of the program's last run
    const auto productOn = [&](const QString &from) {
        // `from` is captured by value, because the parameter is gone when the setup runs later;
        // the rest are main's locals, which outlive it.
        return [&, from] {
            // Lets go of the file of the round before, then starts on a new copy.
            db.reset();
            const QString path = dir.filePath(QStringLiteral("p-%1.db").arg(++copyNo));
            productFile = path;
            QFile::copy(from, path);
            db = std::make_unique<DatabaseHelper>(path);
            db->setFirstOpenJobsEnabled(false);
            // Waited for in the setup, so the pull that follows finds the file already open.
            db->open().waitForFinished();
        };
    };
    // sameCache: plain C with the program's page cache and temp store, to
    // show the program's own cost apart from the cache's.
    const auto rawOn = [&](const QString &from, bool sameCache = false) {
        return [&, from, sameCache] {
            const QString path = dir.filePath(QStringLiteral("r-%1.db").arg(++copyNo));
            QFile::copy(from, path);
            reopenRawDatabase(raw, path);
            if (sameCache) {
                rawExec(raw, "PRAGMA temp_store = MEMORY");
                useProgramPageCache(raw);
            }
        };
    };
    const auto productPull = [&] {
        // A new provider for every run, so none carries over from one round to the next. Failures
        // are not looked at here; the first pull has checked for them.
        SyncProvider provider(remote, *db);
        for (const QString &table : SyncTables::order()) {
            if (SyncTables::isPulled(table))
                provider.pullTableChanges(table);
        }
    };
    const auto rawPullAll = [&] { rawPull(raw, remote); };

    // Both sides must leave the same rows: plain C pulls into an empty office
    // once and its tables are compared with the program's, and a second pull
    // over them must find every row unchanged.
    {
        rawOn(empty)();
        const RawOutcome first = rawPull(raw, remote);
        const RawOutcome again = rawPull(raw, remote);
        QStringList tables;
        for (const QString &table : SyncTables::order()) {
            if (SyncTables::isPulled(table))
                tables << table;
        }
        // Compares with the file the program pulled into earlier, and only in the pulled tables.
        const qint64 differing = rowsDiffering(raw, pulled, tables, "the pull");
        const int stamped = rawCount(raw, "SELECT COUNT(*) FROM students WHERE updated_at LIKE '2024-06-01T%'");
        if (stamped == 0) {
            std::fprintf(stderr, "the pulled students carry no local times\n");
            return 1;
        }
        std::printf("Checked: plain C wrote %d rows, %d when pulled again; %lld rows differ from the program's\n",
                    first.written, again.written, static_cast<long long>(differing));
        // Stops before any timing, as figures for two sides that do different work would mean
        // nothing.
        if (differing > 0 || again.written > 0)
            return 1;
    }

    if (argc > 3 && QByteArray(argv[3]) == "setaside") {
        printHeader("the Cloud Sync page's list of the cloud's rows set aside, read on the database worker, beside plain C");
        setAsideList(dir, empty, rounds);
        return 0;
    }
    if (argc > 3 && QByteArray(argv[3]) == "program") {
        for (int i = 0; i < rounds; ++i) {
            productOn(empty)();
            productPull();
            productOn(pulled)();
            productPull();
        }
        db.reset();
        return 0;
    }
    if (argc > 3 && QByteArray(argv[3]) == "raw") {
        for (int i = 0; i < rounds; ++i) {
            rawOn(empty)();
            rawPullAll();
            rawOn(pulled)();
            rawPullAll();
        }
        sqlite3_close(raw);
        return 0;
    }

    const QByteArray about =
        QStringLiteral("the local half of a pull (rows as the cloud client decodes them, written by the sync's path) and "
                       "the settling after it, beside plain C on the SQLite API; time zone +05:45; the program opens its "
                       "file with a %1 MiB page cache, plain C with SQLite's defaults")
            .arg(SqlPageCache::kKiB / 1024)
            .toUtf8();
    printHeader(about.constData());


    // The pulls are skipped for "settle", but the check above has run in every mode.
    if (!(argc > 3 && QByteArray(argv[3]) == "settle")) {
        printRow(QStringLiteral("pull into an empty office (every row new)"), int(cloudRows),
                 alternate(rounds, productPull, rawPullAll, productOn(empty), rawOn(empty)), "3x");
        printRow(QStringLiteral("pull again, every row as stored (unchanged skip)"), int(cloudRows),
                 alternate(rounds, productPull, rawPullAll, productOn(pulled), rawOn(pulled)), "3x");
        // The same pulls with plain C given the program's cache, so comparing with the rows above
        // shows how much of the gap is the cache.
        printRow(QStringLiteral("pull into an empty office, C with the program's cache"), int(cloudRows),
                 alternate(rounds, productPull, rawPullAll, productOn(empty), rawOn(empty, true)), "3x");
        printRow(QStringLiteral("pull again unchanged, C with the program's cache"), int(cloudRows),
                 alternate(rounds, productPull, rawPullAll, productOn(pulled), rawOn(pulled, true)), "3x");
    }
    printRow(QStringLiteral("settling after a pull, C with the program's cache"), int(cloudRows),
             alternate(rounds,
                       [&] {
                           // The balances come first and the registration numbers after, each
                           // waited for, in the order rawSettle follows.
                           db->run([](SqlConnection &c) { return SyncReconciler::settleBalances(c, true); }).waitForFinished();
                           db->run(&SyncReconciler::renumberDuplicateRegistrations).waitForFinished();
                       },
                       [&] { rawSettle(raw); }, productOn(pulled), rawOn(pulled, true)),
             "3x");
    // Closes the program's last file before plain C attaches it below.
    db.reset();
    // Both sides' last settling must leave the same rows, flags and owed rows included.
    {
        const QStringList tables{QStringLiteral("fee_invoices"),        QStringLiteral("student_credits"),
                                 QStringLiteral("fee_payment_allocations"), QStringLiteral("student_credit_logs"),
                                 QStringLiteral("students"),            QStringLiteral("sync_owed_figures"),
                                 QStringLiteral("sync_operations")};
        // `raw` is still open on plain C's last settled file and productFile names the program's,
        // so the settling has to stay the last timed row before this check.
        const qint64 differing = rowsDiffering(raw, productFile, tables, "the settling");
        std::printf("Checked: after the settling %lld rows differ between plain C and the program\n",
                    static_cast<long long>(differing));
        if (differing > 0)
            return 1;
    }
    if (raw)
        sqlite3_close(raw);
    setAsideList(dir, empty, rounds);
    return 0;
}
