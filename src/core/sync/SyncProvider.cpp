#include "core/sync/SyncProvider.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include "core/cloud/CloudError.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/PushOperations.h"
#include "core/database/RecordConventions.h"
#include "core/database/RowRules.h"
#include "core/database/SqlUpsert.h"
#include "core/sync/SetAsideRows.h"
#include "core/sync/PushRefusal.h"
#include "core/sync/SyncReconciler.h"
#include "core/sync/SyncRemote.h"
#include "core/sync/SyncTables.h"
#include "core/utils/AppError.h"
#include "core/utils/Clock.h"

namespace {

const QString kEpoch = QStringLiteral("1970-01-01T00:00:00Z");
// Set by the cloud on every write, from its own clock; never stored here.
const QString kArrival = QStringLiteral("arrived_at");
// The cursor stays this far behind the newest arrival pulled, so that a
// write the cloud stamped earlier but committed later still comes.
constexpr qint64 kCursorMarginSecs = 5 * 60;

// A cloud that could not be reached or did not answer in time: waiting on
// it row by row would only wait out the timeout again and again.
bool isUnreachable(const std::exception &e)
{
    const auto *cloud = dynamic_cast<const CloudError *>(&e);
    return cloud && cloud->kind() == CloudError::Kind::NoConnection;
}

QDateTime parseStamp(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (t.isValid() && t.timeSpec() == Qt::LocalTime)
        t.setTimeSpec(Qt::UTC); // the bookkeeping is always UTC
    return t;
}

QString keyText(const QVariantMap &row, const QString &column)
{
    const QVariant v = row.value(column);
    return v.isNull() ? QStringLiteral("unknown") : v.toString();
}

// Cloud values as this machine stores them: booleans as 1/0, objects and arrays as JSON text.
QVariant localValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QVariantMap:
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantList:
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(value.toList())).toJson(QJsonDocument::Compact));
    case QMetaType::QJsonObject:
        return QString::fromUtf8(QJsonDocument(value.toJsonObject()).toJson(QJsonDocument::Compact));
    case QMetaType::QJsonArray:
        return QString::fromUtf8(QJsonDocument(value.toJsonArray()).toJson(QJsonDocument::Compact));
    default:
        return value;
    }
}

// The cloud's usual time form, "2024-06-01T04:15:00.123+00:00" (up to three
// fraction digits, "Z" or an offset), as local wall time "yyyy-MM-ddTHH:mm:ss.zzz",
// written digit by digit: a pull converts one per row. None for any other
// form, which the general path below reads.
std::optional<QString> localStampFast(QStringView text)
{
    const auto digits = [&text](qsizetype at, int count, int &out) {
        out = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = text[at + i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    const qsizetype n = text.size();
    int year, month, day, hour, minute, second;
    if (n < 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':'
        || !digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) || !digits(11, 2, hour)
        || !digits(14, 2, minute) || !digits(17, 2, second))
        return std::nullopt;
    qsizetype at = 19;
    int msec = 0;
    if (text[at] == u'.') {
        int places = 0;
        while (at + 1 + places < n && places < 4 && text[at + 1 + places].isDigit())
            ++places;
        if (places < 1 || places > 3 || !digits(at + 1, places, msec))
            return std::nullopt;
        for (int i = places; i < 3; ++i)
            msec *= 10;
        at += 1 + places;
    }
    int offsetSecs = 0;
    if (at == n - 1 && text[at] == u'Z') {
    } else if (at == n - 6 && (text[at] == u'+' || text[at] == u'-') && text[at + 3] == u':') {
        int offsetHours, offsetMinutes;
        if (!digits(at + 1, 2, offsetHours) || !digits(at + 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSecs = (offsetHours * 60 + offsetMinutes) * 60 * (text[at] == u'-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Years at the ends of four digits take the general path, so the local
    // year written below always has four.
    if (year <= 1000 || year >= 9999)
        return std::nullopt;
    const qint64 instant = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - qint64(offsetSecs) * 1000;
    return RecordConventions::timestamp(Clock::TimePoint(std::chrono::milliseconds(instant)));
}

// The service answers updated_at in UTC with an offset; the push sent the
// local text with this machine's offset, so the local wall time written in
// the local form gives back exactly the text that was pushed.
QVariant localStamp(const QVariant &value)
{
    if (value.isNull())
        return value;
    const QString text = value.toString();
    if (!(text.endsWith(QLatin1Char('Z')) || text.contains(QLatin1Char('+')) || text.lastIndexOf(QLatin1Char('-')) > 9))
        return value;
    if (std::optional<QString> fast = localStampFast(text))
        return *fast;
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return value;
    const QDateTime utc = t.toLocalTime();
    QString out = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Microseconds survive when the text carries them.
    static const QRegularExpression kFraction(QStringLiteral("\\.(\\d{4,6})"));
    const auto m = kFraction.match(text);
    if (m.hasMatch()) {
        const QString micros = (m.captured(1) + QStringLiteral("000000")).left(6);
        if (!micros.endsWith(QStringLiteral("000")))
            out = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + micros;
    }
    return out;
}

// A local updated_at text with this machine's UTC offset, so that the
// cloud's time column holds the true instant. Text already zoned is kept.
QVariant zonedStamp(const QVariant &value)
{
    const QString text = value.toString();
    if (value.isNull() || text.endsWith(QLatin1Char('Z')) || text.contains(QLatin1Char('+'))
        || text.lastIndexOf(QLatin1Char('-')) > 9)
        return value;
    // Zones change their offset on the hour: one look-up per hour of stamps
    // (a push sends thousands from a few hours).
    thread_local QHash<QString, QString> suffixByHour;
    const QString hour = text.left(13);
    auto known = suffixByHour.constFind(hour);
    if (known == suffixByHour.cend()) {
        const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!t.isValid())
            return value;
        const int offset = t.offsetFromUtc();
        const int minutes = std::abs(offset) / 60;
        if (suffixByHour.size() > 4096)
            suffixByHour.clear();
        known = suffixByHour.insert(hour, (offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                                              + QStringLiteral("%1:%2")
                                                    .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                                    .arg(minutes % 60, 2, 10, QLatin1Char('0')));
    }
    // Only text the look-up would have read as a time is zoned.
    if (text.size() < 19 || text.at(10) != QLatin1Char('T'))
        return value;
    return text + known.value();
}

QString whereKey(const QStringList &keys)
{
    QStringList parts;
    for (const QString &k : keys)
        parts << SqlUpsert::quoted(k) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

// A natural key matches a NULL as equal, as the cloud's unique rule does: a
// mark of a student without a batch is one record, not a new one each time.
QString whereSame(const QStringList &keys)
{
    QStringList parts;
    for (const QString &k : keys)
        parts << SqlUpsert::quoted(k) + QStringLiteral(" IS ?");
    return parts.join(QStringLiteral(" AND "));
}

QVariantList keyValues(const QVariantMap &row, const QStringList &keys)
{
    QVariantList values;
    for (const QString &k : keys)
        values << row.value(k);
    return values;
}

struct PullOutcome {
    int written = 0;
    bool unchanged = false; // a row came again as this machine already holds it, or waits aside
    QStringList errors;
    QStringList notices;
};

// The statements of one page's writes, each prepared once, and the row being
// written: the cloud row's columns in its order (the arrival time left out,
// a profile's full_name written as username), then the columns the pull adds.
// The rows of a page share their columns, so what follows from the names is
// worked out once while they stay the same.
class PageWriter {
public:
    PageWriter(SqlConnection &c, const QString &table)
        : m_c(c), m_table(table), m_isUsers(table == QStringLiteral("users")), m_keys(SyncTables::keyColumns(table)),
          m_natural(SyncTables::naturalKey(table)), m_known(c.tableColumns(table)),
          m_lookup(c.prepare(QStringLiteral("SELECT is_synced FROM ") + SqlUpsert::quoted(table) + QStringLiteral(" WHERE ")
                             + whereKey(m_keys) + QStringLiteral(" LIMIT 1"))),
          m_savepoint(c.prepare(QStringLiteral("SAVEPOINT pull_row"))),
          m_release(c.prepare(QStringLiteral("RELEASE pull_row"))),
          m_rollback(c.prepare(QStringLiteral("ROLLBACK TO pull_row")))
    {
        if (m_known.isEmpty())
            throw AppError(QStringLiteral("Unknown table \"%1\".").arg(table));
        if (!m_natural.isEmpty()) {
            m_sameRecord.emplace(c.prepare(QStringLiteral("SELECT id, is_synced FROM ") + SqlUpsert::quoted(table)
                                           + QStringLiteral(" WHERE ") + whereSame(m_natural)
                                           + QStringLiteral(" AND id <> ? LIMIT 1")));
        }
        // What only makes sense on this machine: its media folder and report
        // colour, the sign-in hash and the login time never come from the cloud.
        if (table == QStringLiteral("schools"))
            m_localOnly = {QStringLiteral("media_root_path"), QStringLiteral("report_color")};
        else if (m_isUsers)
            m_localOnly = {QStringLiteral("email"), QStringLiteral("password_hash"), QStringLiteral("last_login")};
    }


    void savepoint() { run(m_savepoint); }
    void release()
    {
        m_lookup.reset();
        run(m_release);
    }
    void rollback()
    {
        m_lookup.reset();
        run(m_rollback);
        run(m_release);
    }

    // The cloud row's values, as they came, in the writer's columns.
    void take(const QVariantMap &cloudRow)
    {
        bool sameShape = cloudRow.size() == m_cloudNames.size();
        qsizetype i = 0;
        for (auto it = cloudRow.keyBegin(); sameShape && it != cloudRow.keyEnd(); ++it, ++i)
            sameShape = *it == m_cloudNames[i];
        if (!sameShape)
            reshape(cloudRow);
        m_names.resize(m_base);
        m_values.resize(m_base);
        m_fullName = QVariant();
        i = 0;
        for (auto it = cloudRow.cbegin(); it != cloudRow.cend(); ++it, ++i) {
            const int at = m_target[i];
            if (at >= 0)
                m_values[at] = it.value();
            else if (at == kFullName)
                m_fullName = it.value();
        }
    }

    // Whether a local row has the row's key; its is_synced stays readable until the next statement.
    bool findLocal()
    {
        m_lookup.reset();
        for (qsizetype k = 0; k < m_keyAt.size(); ++k)
            m_lookup.bind(int(k) + 1, m_keyAt[k] >= 0 ? m_values[m_keyAt[k]] : QVariant());
        return m_lookup.step();
    }

    // Whether another local row holds the row's natural key under another id.
    bool sameRecordElsewhere()
    {
        if (!m_sameRecord)
            return false;
        bindSameRecord();
        const bool found = m_sameRecord->step();
        m_sameRecord->reset();
        return found;
    }

    // A local row with the cloud row's natural key but another id is the
    // same record made on two machines. It takes the cloud's id (with the
    // audit rows that name it), so that the upsert meets it and merges by
    // the one rule. When the cloud's id is here too, at another key, the
    // record has moved onto this key: a synced copy of it gives way. False
    // when the cloud row must be left alone (both rows here have unpushed
    // changes).
    bool meetByNaturalKey(bool idExists)
    {
        if (!m_sameRecord)
            return true;
        const bool idSynced = idExists && !m_lookup.isNull(0) && m_lookup.value(0).toInt() != 0;
        m_lookup.reset();
        const QString id = m_idAt >= 0 ? m_values[m_idAt].toString() : QString();
        bindSameRecord();
        const bool found = m_sameRecord->step();
        const QString otherId = found ? m_sameRecord->value(0).toString() : QString();
        const bool otherSynced = found && m_sameRecord->value(1).toInt() != 0;
        m_sameRecord->reset();
        if (!found)
            return true;
        const QString table = SqlUpsert::quoted(m_table);
        if (idExists && !otherSynced) {
            if (!idSynced)
                return false;
            m_c.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id = ?"), {id});
            idExists = false;
        }
        if (idExists)
            m_c.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id = ?"), {otherId});
        else
            m_c.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET id = ? WHERE id = ?"), {id, otherId});
        // The audit trail names records by id; it follows the record, and goes up again.
        m_c.exec(QStringLiteral("UPDATE audit_logs SET record_id = ?, is_synced = 0 WHERE table_name = ? AND record_id = ?"),
                 {id, m_table, otherId});
        return true;
    }

    // The cloud's values as this machine stores them.
    void toLocalForm()
    {
        for (qsizetype i = 0; i < m_base; ++i)
            m_values[i] = ::localValue(m_values[i]);
        if (m_stampAt >= 0)
            m_values[m_stampAt] = localStamp(m_values[m_stampAt]);
        if (m_isUsers) {
            const QVariant name = ::localValue(m_fullName);
            set(QStringLiteral("username"), name.isNull() ? QStringLiteral("No Name") : name.toString());
        }
    }

    // Sets a column of the row, adding it after the cloud's when it has none.
    void set(const QString &column, const QVariant &value)
    {
        const qsizetype at = m_names.indexOf(column);
        if (at >= 0) {
            m_values[at] = value;
        } else {
            m_names << column;
            m_values << value;
        }
    }

    // Insert, or update by key in place (never delete and insert, which
    // would cascade to the rows that point at this one), in one statement:
    // a stored row with unpushed changes keeps them (the push that follows
    // sends them), one that already holds every value is left unwritten; a
    // value set once (a bill's raising stamp) stays against the cloud's.
    // Being one statement, a refusal leaves nothing of the row behind.
    // False when nothing was written.
    bool upsert()
    {
        m_lookup.reset();
        bool sameStatement = m_upsert && m_upsertShape == m_shape && m_upsertAdded.size() == m_names.size() - m_base;
        for (qsizetype i = 0; sameStatement && i < m_upsertAdded.size(); ++i)
            sameStatement = m_upsertAdded[i] == m_names[m_base + i];
        if (!sameStatement) {
            const QString shape = m_names.join(QLatin1Char(','));
            auto it = m_upserts.find(shape);
            if (it == m_upserts.end())
                it = m_upserts.emplace(shape, m_c.prepare(upsertSql())).first;
            m_upsert = &it->second;
            m_upsertShape = m_shape;
            m_upsertAdded = m_names.mid(m_base);
        }
        m_upsert->reset();
        m_upsert->bindAll(m_values);
        m_upsert->exec();
        m_upsert->reset();
        return m_c.changes() > 0;
    }

    // Whether the stored row of the key has unpushed changes (and so was kept).
    bool localUnsynced()
    {
        const bool unsynced = findLocal() && !m_lookup.isNull(0) && m_lookup.value(0).toInt() == 0;
        m_lookup.reset();
        return unsynced;
    }

private:
    static constexpr int kDropped = -1;
    static constexpr int kFullName = -2;

    void bindSameRecord()
    {
        m_sameRecord->reset();
        for (qsizetype k = 0; k < m_naturalAt.size(); ++k)
            m_sameRecord->bind(int(k) + 1, m_naturalAt[k] >= 0 ? m_values[m_naturalAt[k]] : QVariant());
        m_sameRecord->bind(int(m_naturalAt.size()) + 1, m_idAt >= 0 ? m_values[m_idAt] : QVariant());
    }

    static void run(SqlStatement &statement)
    {
        statement.reset();
        statement.exec();
        statement.reset();
    }

    void reshape(const QVariantMap &cloudRow)
    {
        ++m_shape;
        m_cloudNames = cloudRow.keys();
        m_target.clear();
        m_names.clear();
        for (const QString &column : std::as_const(m_cloudNames)) {
            if (column == kArrival) {
                m_target << kDropped;
            } else if (m_isUsers && column == QStringLiteral("full_name")) {
                m_target << kFullName;
            } else {
                m_target << int(m_names.size());
                m_names << column;
            }
        }
        m_base = m_names.size();
        m_keyAt.clear();
        for (const QString &k : std::as_const(m_keys))
            m_keyAt << int(m_names.indexOf(k));
        m_naturalAt.clear();
        for (const QString &k : std::as_const(m_natural))
            m_naturalAt << int(m_names.indexOf(k));
        m_idAt = int(m_names.indexOf(QStringLiteral("id")));
        m_stampAt = int(m_names.indexOf(QStringLiteral("updated_at")));
    }

    QString upsertSql() const
    {
        QStringList names;
        QStringList updates;
        QStringList differs;
        const QString stored = SqlUpsert::quoted(m_table) + QLatin1Char('.');
        const QStringList keptOnceSet = SyncTables::keptOnceSet(m_table);
        for (const QString &column : m_names) {
            if (!m_known.contains(column))
                throw AppError(QStringLiteral("Unknown column \"%1\" in \"%2\".").arg(column, m_table));
            const QString name = SqlUpsert::quoted(column);
            names << name;
            if (m_keys.contains(column) || m_localOnly.contains(column))
                continue;
            if (keptOnceSet.contains(column)) {
                updates << name + QStringLiteral(" = coalesce(") + stored + name + QStringLiteral(", excluded.") + name + u')';
                differs << u'(' + stored + name + QStringLiteral(" IS NULL AND excluded.") + name + QStringLiteral(" IS NOT NULL)");
                continue;
            }
            updates << name + QStringLiteral(" = excluded.") + name;
            differs << stored + name + QStringLiteral(" IS NOT excluded.") + name;
        }
        QStringList keys;
        for (const QString &key : m_keys) {
            if (!m_names.contains(key))
                throw AppError(QStringLiteral("The key column \"%1\" of \"%2\" is missing from the row.").arg(key, m_table));
            keys << SqlUpsert::quoted(key);
        }
        QString sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3) ON CONFLICT(%4) DO ")
                          .arg(SqlUpsert::quoted(m_table), names.join(u','),
                               QStringList(names.size(), QStringLiteral("?")).join(u','), keys.join(u','));
        if (updates.isEmpty())
            return sql + QStringLiteral("NOTHING");
        // A stored row with unpushed changes yields only to a version the
        // merge rule keeps against it (a locked mark); the push sends it
        // otherwise. A synced row takes the cloud's, which holds the rule
        // itself (a lock lifted there by hand reaches every office).
        QString yields = stored + QStringLiteral("is_synced IS NOT 0");
        if (SyncTables::canMerge(m_table, m_known))
            yields = QLatin1Char('(') + yields + QStringLiteral(" OR ")
                     + SyncTables::keepsStored(m_table, QStringLiteral("excluded"), SqlUpsert::quoted(m_table)) + QLatin1Char(')');
        return sql + QStringLiteral("UPDATE SET ") + updates.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + yields
               + QStringLiteral(" AND (") + differs.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }

    SqlConnection &m_c;
    QString m_table;
    bool m_isUsers;
    QStringList m_keys;
    QStringList m_natural;
    QStringList m_known;
    SqlStatement m_lookup;
    SqlStatement m_savepoint;
    SqlStatement m_release;
    SqlStatement m_rollback;
    std::optional<SqlStatement> m_sameRecord;
    QStringList m_localOnly;

    // The current shape: the cloud row's names and where each value goes.
    int m_shape = 0;
    QStringList m_cloudNames;
    QList<int> m_target;
    qsizetype m_base = 0; // the columns that came from the cloud row
    QList<int> m_keyAt;
    QList<int> m_naturalAt;
    int m_idAt = -1;
    int m_stampAt = -1;

    // The row being written.
    QStringList m_names;
    QVariantList m_values;
    QVariant m_fullName;

    std::map<QString, SqlStatement> m_upserts;
    SqlStatement *m_upsert = nullptr;
    int m_upsertShape = 0;
    QStringList m_upsertAdded; // the columns the pull added to the statement's rows
};

void ensureHeldTable(SqlConnection &c)
{
    c.execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_held_rows (table_name TEXT NOT NULL, row_id TEXT NOT NULL, "
                                "arrived_at TEXT NOT NULL, row TEXT NOT NULL, held_seq INTEGER, PRIMARY KEY (table_name, row_id))"));
    // Files that held rows by this machine's clock (held_at) lack it; their
    // rows wait for the next complete pull of the shares.
    if (!c.tableColumns(QStringLiteral("sync_held_rows")).contains(QStringLiteral("held_seq")))
        c.execScript(QStringLiteral("ALTER TABLE sync_held_rows ADD COLUMN held_seq INTEGER"));
}

QVariantMap rowFromJson(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

const QString kPayments = QStringLiteral("fee_transactions");
const QString kShares = QStringLiteral("fee_payment_allocations");
const QString kWalletLogs = QStringLiteral("student_credit_logs");

// A fee payment's rows (the payment, its shares of the bills, its use of the
// wallet, the figures) go up in one request with one arrival time, but come
// down table by table, and a pull can stop between them. A payment shown
// must have its effect on its bills and wallet, so every pulled payment
// waits here (its shares and wallet movement count only beside it) until a
// pull of the shares that began after it was held has ended complete, and
// the wallet movements' pull has gone past its arrival; it is then written
// in the transaction of the page that frees it. Which pull came after which
// is this machine's count of pulls, never its clock, which can be set back
// or run ahead between two syncs.
void keepPayments(SqlConnection &c, const QList<QVariantMap> &rows)
{
    ensureHeldTable(c);
    // The payments' own pull, counted when it began.
    const QVariant heldSeq = c.scalar(QStringLiteral("SELECT MAX(pull_seq) FROM sync_info WHERE table_name = ?"), {kPayments});
    SqlStatement keep = c.prepare(QStringLiteral("INSERT OR REPLACE INTO sync_held_rows (table_name, row_id, arrived_at, row, held_seq) "
                                                 "VALUES (?, ?, ?, ?, ?)"));
    for (const QVariantMap &row : rows) {
        keep.reset();
        keep.bindAll({kPayments, row.value(QStringLiteral("id")).toString(), row.value(kArrival).toString(),
                      QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(row)).toJson(QJsonDocument::Compact)), heldSeq});
        keep.exec();
    }
}

// The payments a page of wallet movements frees: those that arrived before
// the page's last arrival (all, when no page follows), held before the
// shares' last complete pull began.
QList<QVariantMap> freePayments(SqlConnection &c, const QString &pageEnd)
{
    QList<QVariantMap> freed;
    if (c.tableColumns(QStringLiteral("sync_held_rows")).isEmpty())
        return freed;
    ensureHeldTable(c);
    const QVariant sharesPulled = c.scalar(QStringLiteral("SELECT MAX(pulled_seq) FROM sync_info WHERE table_name = ?"), {kShares});
    if (sharesPulled.isNull() || !sharesPulled.isValid())
        return freed;
    const QDateTime end = pageEnd.isEmpty() ? QDateTime() : parseStamp(pageEnd);
    QStringList done;
    {
        SqlStatement waiting = c.prepare(QStringLiteral("SELECT row_id, arrived_at, row FROM sync_held_rows WHERE table_name = ? "
                                                        "AND ifnull(held_seq, 0) < ? ORDER BY arrived_at, rowid"));
        waiting.bindAll({kPayments, sharesPulled});
        while (waiting.step()) {
            if (end.isValid() && !(parseStamp(waiting.text(1)) < end))
                continue;
            freed << rowFromJson(waiting.text(2));
            done << waiting.text(0);
        }
        waiting.reset();
    }
    SqlStatement forget = c.prepare(QStringLiteral("DELETE FROM sync_held_rows WHERE table_name = ? AND row_id = ?"));
    for (const QString &rowId : std::as_const(done)) {
        forget.reset();
        forget.bindAll({kPayments, rowId});
        forget.exec();
    }
    return freed;
}

PullOutcome writePulledRows(SqlConnection &c, const QString &table, QList<QVariantMap> rows,
                            const std::optional<QString> &pageEnd);

// A payment pushed from here reached the cloud after every version held
// for it, so a held one is no longer the cloud's and must not be written
// over this office's own when freed.
void forgetHeldPayments(SqlConnection &c, const QList<QVariantMap> &pushed)
{
    if (c.tableColumns(QStringLiteral("sync_held_rows")).isEmpty())
        return;
    SqlStatement forget = c.prepare(QStringLiteral("DELETE FROM sync_held_rows WHERE table_name = ? AND row_id = ?"));
    for (const QVariantMap &row : pushed) {
        forget.reset();
        forget.bindAll({kPayments, row.value(QStringLiteral("id")).toString()});
        forget.exec();
    }
}

// A page of payments waits whole (rows is emptied); a page of wallet
// movements first writes the payments it frees, in the page's transaction.
PullOutcome holdPayments(SqlConnection &c, const QString &table, QList<QVariantMap> &rows, const QString &pageEnd)
{
    PullOutcome out;
    if (table == kPayments && !rows.isEmpty()) {
        keepPayments(c, rows);
        rows.clear();
        out.unchanged = true; // taken, if not yet written
    } else if (table == kWalletLogs) {
        const QList<QVariantMap> freed = freePayments(c, pageEnd);
        if (!freed.isEmpty())
            out = writePulledRows(c, kPayments, freed, std::nullopt);
    }
    return out;
}

// A salary payment's rows (earned, withheld, handed over) go up in one
// request and share its arrival time, and a page can end among them. The
// payroll must never read part of a payment, so salary rows at a page's last
// arrival wait here until a later page passes that time or the pull ends; a
// failed page leaves them waiting for the next run.
QList<QVariantMap> holdSplitPayments(SqlConnection &c, const QString &table, const QList<QVariantMap> &rows,
                                     const QString &pageEnd)
{
    if (table != QStringLiteral("expenses"))
        return rows;
    const QString held = QStringLiteral("sync_held_rows");
    const QString id = QStringLiteral("id");
    const QDateTime end = pageEnd.isEmpty() ? QDateTime() : parseStamp(pageEnd);
    QList<QVariantMap> now;
    QList<QVariantMap> hold;
    QSet<QString> ids;
    for (const QVariantMap &row : rows) {
        ids.insert(row.value(id).toString());
        const bool salary = !row.value(QStringLiteral("period_from")).toString().isEmpty();
        (end.isValid() && salary && parseStamp(row.value(kArrival).toString()) == end ? hold : now) << row;
    }
    if (hold.isEmpty() && c.tableColumns(held).isEmpty())
        return now;
    ensureHeldTable(c);
    QList<QVariantMap> released;
    QStringList done;
    {
        SqlStatement waiting = c.prepare(QStringLiteral("SELECT row_id, arrived_at, row FROM sync_held_rows WHERE table_name = ? "
                                                        "ORDER BY arrived_at, rowid"));
        waiting.bindAll({table});
        while (waiting.step()) {
            const QString rowId = waiting.text(0);
            if (ids.contains(rowId)) {
                done << rowId; // this page brings it again, as it is now
            } else if (!end.isValid() || parseStamp(waiting.text(1)) < end) {
                released << rowFromJson(waiting.text(2));
                done << rowId;
            }
        }
        waiting.reset();
    }
    SqlStatement forget = c.prepare(QStringLiteral("DELETE FROM sync_held_rows WHERE table_name = ? AND row_id = ?"));
    for (const QString &rowId : std::as_const(done)) {
        forget.reset();
        forget.bindAll({table, rowId});
        forget.exec();
    }
    SqlStatement keep = c.prepare(QStringLiteral("INSERT OR REPLACE INTO sync_held_rows (table_name, row_id, arrived_at, row) "
                                                 "VALUES (?, ?, ?, ?)"));
    for (const QVariantMap &row : std::as_const(hold)) {
        keep.reset();
        keep.bindAll({table, row.value(id).toString(), row.value(kArrival).toString(),
                      QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(row)).toJson(QJsonDocument::Compact))});
        keep.exec();
    }
    return released + now;
}

// A row from the cloud meets the rules a form meets. One the program's stores
// would refuse (let into a project made with an older file, or written there
// by another client) is never stored as if a form had checked it: it is kept
// aside with the rule it breaks, the user is told, and the rows behind it go
// on. A later version of the record that keeps the rules takes its place. A
// row whose parent is not here (set aside too) waits for it, and is stored
// once the parent is (see releaseWaiting).
class RefusedRows {
public:
    RefusedRows(SqlConnection &c, const QString &table)
        : m_c(c), m_table(table), m_keyColumn(SyncTables::keyColumn(table)),
          m_waiting(SetAsideRows::exists(c)
                    && c.scalar(QStringLiteral("SELECT 1 FROM sync_set_aside WHERE table_name = ? LIMIT 1"), {table}).isValid()),
          m_parents(c, table), m_store(c)
    {
    }

    // True when the row breaks a rule, or names a parent no key of the
    // schema guards that is not here, and was set aside, its notice added.
    bool setAside(const QVariantMap &cloudRow, QStringList &notices)
    {
        const std::optional<QString> why = RowRules::problem(
            m_table, cloudRow,
            RowRules::Lookups{[this](const QVariant &exam, const QVariant &subject, const QVariant &grade) {
                                  return paperLookup(m_paper, RowRules::kPaperFullMarksSql, exam, subject, grade);
                              },
                              [this](const QVariant &exam, const QVariant &subject, const QVariant &grade) {
                                  return paperLookup(m_highest, RowRules::kPaperHighestMarkSql, exam, subject, grade);
                              }});
        if (why) {
            // A mark above its paper's full marks is tried again when the paper changes.
            std::optional<SetAsideRows::Parent> paper;
            if (m_table == QStringLiteral("marks_entry") && why->contains(QLatin1String(RowRules::Words::kAboveFull)))
                paper = SetAsideRows::paperOf(cloudRow);
            keep(cloudRow, *why, paper, notices);
            return true;
        }
        return waitForParent(cloudRow, false, notices);
    }

    // After the schema refused the row: true when a parent it names is not
    // here, and the row now waits for it.
    bool waitForParent(const QVariantMap &cloudRow, bool withSchemaKeys, QStringList &notices)
    {
        const std::optional<SetAsideRows::Parent> parent = m_parents.missing(cloudRow, withSchemaKeys);
        if (!parent)
            return false;
        keep(cloudRow, m_store.waitsText(*parent), parent, notices);
        return true;
    }

    // The row is here now, or kept for a local change: it waits no more.
    void settled(const QVariantMap &cloudRow)
    {
        if (m_waiting)
            m_store.forget(m_table, keyText(cloudRow, m_keyColumn));
    }

private:
    void keep(const QVariantMap &cloudRow, const QString &why, const std::optional<SetAsideRows::Parent> &waitsFor,
              QStringList &notices)
    {
        const QString key = keyText(cloudRow, m_keyColumn);
        m_store.keep(m_table, key, why, cloudRow, waitsFor);
        m_waiting = true;
        // The page and the log quote the record as the list does, whatever its key holds.
        notices << QStringLiteral("%1: the cloud's record %2 was set aside, not stored: %3")
                       .arg(SyncTables::formatName(m_table), SetAsideRows::shown(key),
                            SetAsideRows::shown(why, SetAsideRows::kShownRule));
    }

    QVariant paperLookup(std::optional<SqlStatement> &statement, const char *sql, const QVariant &exam, const QVariant &subject,
                         const QVariant &grade)
    {
        if (!statement)
            statement.emplace(m_c.prepare(QString::fromLatin1(sql)));
        statement->reset();
        statement->bindAll({exam, subject, grade});
        const QVariant value = statement->step() ? statement->value(0) : QVariant();
        statement->reset();
        return value;
    }

    SqlConnection &m_c;
    QString m_table;
    QString m_keyColumn;
    bool m_waiting;
    SetAsideRows::Parents m_parents;
    SetAsideRows::Store m_store;
    std::optional<SqlStatement> m_paper;
    std::optional<SqlStatement> m_highest;
};

// One page of cloud rows into the table in one transaction. A row is one
// statement, so one the table refuses leaves the others written; a row that
// meets the same record under another id here is merged inside a savepoint.
// A page of a pull gives the arrival its last row has, or none when no page
// follows (see holdSplitPayments and holdPayments).
PullOutcome writePulledRows(SqlConnection &c, const QString &table, QList<QVariantMap> rows,
                            const std::optional<QString> &pageEnd = std::nullopt)
{
    const QString keyColumn = SyncTables::keyColumn(table);

    PullOutcome out;
    PushOperations::Pause quiet(c); // the cloud's rows are no local operation
    SqlTransaction tx(c);
    if (pageEnd) {
        rows = holdSplitPayments(c, table, rows, *pageEnd);
        out = holdPayments(c, table, rows, *pageEnd);
    }
    if (rows.isEmpty()) {
        tx.commit();
        return out;
    }
    PageWriter writer(c, table);
    RefusedRows refused(c, table);
    // One row in one statement (or a savepoint's few, to merge it with the
    // same record made here under another id).
    const auto store = [&writer, &out](const QVariantMap &cloudRow) {
        writer.take(cloudRow);
        writer.toLocalForm();
        writer.set(QStringLiteral("is_synced"), 1);
        bool written = false;
        bool kept = false; // left alone for a local change not yet pushed
        if (!writer.sameRecordElsewhere()) {
            written = writer.upsert();
        } else {
            writer.savepoint();
            try {
                kept = !writer.meetByNaturalKey(writer.findLocal());
                written = !kept && writer.upsert();
                writer.release();
            } catch (...) {
                writer.rollback();
                throw;
            }
        }
        if (written) {
            ++out.written;
        } else if (!kept && !out.unchanged && out.written == 0) {
            // Pulled again inside the margin, as it is here, or kept for a
            // local change: told apart only while it decides whether the
            // pull counts as complete, so the usual row costs one statement.
            out.unchanged = !writer.localUnsynced();
        }
    };
    for (const QVariantMap &cloudRow : rows) {
        try {
            if (refused.setAside(cloudRow, out.notices)) {
                out.unchanged = true; // taken, if not stored
                continue;
            }
            try {
                store(cloudRow);
            } catch (const std::exception &) {
                // The schema's keys are looked up only once it refused the
                // row, so the usual row costs nothing more.
                if (!refused.waitForParent(cloudRow, true, out.notices))
                    throw;
                out.unchanged = true;
                continue;
            }
            refused.settled(cloudRow);
        } catch (const std::exception &e) {
            out.errors << QStringLiteral("Key ") + keyText(cloudRow, keyColumn) + QStringLiteral(": ")
                              + QString::fromUtf8(e.what());
        }
    }
    SyncReconciler::settlePulled(c, table, rows);
    tx.commit();
    return out;
}

// The rows waiting on rows of this table that are here now (stored by this
// pull, an earlier one or a form, or changed since they were set aside) go
// in again, parents first, and so in turn do the rows waiting on those;
// whatever the time between. What still breaks a rule waits on.
PullOutcome releaseWaiting(SqlConnection &c, const QString &parentTable)
{
    PullOutcome out;
    const QHash<QString, QList<QVariantMap>> ready = SetAsideRows::ready(c, parentTable);
    for (const QString &table : SyncTables::order()) {
        const auto rows = ready.constFind(table);
        if (rows == ready.cend())
            continue;
        const PullOutcome stored = writePulledRows(c, table, rows.value());
        const PullOutcome further = stored.written > 0 ? releaseWaiting(c, table) : PullOutcome();
        out.written += stored.written + further.written;
        out.notices << stored.notices << further.notices;
        out.errors << stored.errors << further.errors;
    }
    return out;
}

// Only a row still as it was pushed is marked; one edited meanwhile goes up next run.
int markSynced(SqlConnection &c, const QString &table, const QStringList &keys, const QList<QVariantMap> &rows, int pending)
{
    PushOperations::Pause quiet(c);
    SqlTransaction tx(c);
    const bool stamped = c.tableColumns(table).contains(QStringLiteral("updated_at"));
    SqlStatement mark = c.prepare(QStringLiteral("UPDATE ") + SqlUpsert::quoted(table) + QStringLiteral(" SET is_synced = 1 WHERE ")
                                  + whereKey(keys) + QStringLiteral(" AND is_synced = ?")
                                  + (stamped ? QStringLiteral(" AND updated_at IS ?") : QString()));
    int count = 0;
    for (const QVariantMap &row : rows) {
        QVariantList values = keyValues(row, keys);
        values << pending;
        if (stamped)
            values << row.value(QStringLiteral("updated_at"));
        mark.bindAll(values);
        mark.exec();
        count += c.changes();
        mark.reset();
    }
    tx.commit();
    return count;
}

// Files made before the pull kept a cursor, or counted its pulls, lack
// their columns: pull_seq numbers the table's last pull begun, pulled_seq
// its last complete one, in one count over every table of this machine.
void ensureCursorColumns(SqlConnection &c)
{
    const QStringList columns = c.tableColumns(QStringLiteral("sync_info"));
    if (!columns.contains(QStringLiteral("pull_cursor")))
        c.execScript(QStringLiteral("ALTER TABLE sync_info ADD COLUMN pull_cursor TEXT"));
    if (!columns.contains(QStringLiteral("pull_seq")))
        c.execScript(QStringLiteral("ALTER TABLE sync_info ADD COLUMN pull_seq INTEGER"));
    if (!columns.contains(QStringLiteral("pulled_seq")))
        c.execScript(QStringLiteral("ALTER TABLE sync_info ADD COLUMN pulled_seq INTEGER"));
}

// The next number of this machine's count of pulls, noted as the table's
// pull begun: it only grows, whatever the clock does (past every row held
// too, should the bookkeeping have been emptied).
qint64 beginPull(SqlConnection &c, const QString &schoolKey, const QString &table)
{
    qint64 seq = c.scalar(QStringLiteral("SELECT ifnull(MAX(pull_seq), 0) + 1 FROM sync_info")).toLongLong();
    if (!c.tableColumns(QStringLiteral("sync_held_rows")).isEmpty()) {
        ensureHeldTable(c);
        seq = std::max(seq, c.scalar(QStringLiteral("SELECT ifnull(MAX(held_seq), 0) + 1 FROM sync_held_rows")).toLongLong());
    }
    c.exec(QStringLiteral("INSERT INTO sync_info (school_id, table_name, pull_seq) VALUES (?, ?, ?) "
                          "ON CONFLICT (school_id, table_name) DO UPDATE SET pull_seq = excluded.pull_seq"),
           {schoolKey, table, seq});
    return seq;
}

// A local row in the cloud's form.
QVariantMap cloudForm(const QString &table, QVariantMap row)
{
    row.remove(QStringLiteral("is_synced"));
    if (row.contains(QStringLiteral("updated_at")))
        row[QStringLiteral("updated_at")] = zonedStamp(row.value(QStringLiteral("updated_at")));
    for (const QString &column : SyncTables::booleanColumns()) {
        if (row.contains(column))
            row[column] = !row.value(column).isNull() && row.value(column).toInt() == 1;
    }
    if (table == QStringLiteral("users")) {
        row.remove(QStringLiteral("email"));
        row.remove(QStringLiteral("password_hash"));
        row.remove(QStringLiteral("last_login"));
        row[QStringLiteral("full_name")] = row.take(QStringLiteral("username"));
        // A JSON column in the cloud: the map itself, not its text as a string.
        const auto permissions = row.find(QStringLiteral("permissions"));
        if (permissions != row.end() && permissions->typeId() == QMetaType::QString) {
            const QJsonDocument map = QJsonDocument::fromJson(permissions->toString().toUtf8());
            if (map.isObject())
                *permissions = map.object().toVariantMap();
        }
    } else if (table == QStringLiteral("schools")) {
        row.remove(QStringLiteral("school_id"));
        row.remove(QStringLiteral("media_root_path"));
        row.remove(QStringLiteral("report_color"));
    }
    for (const SyncTables::MediaColumn &m : SyncTables::mediaColumns(table)) {
        const QVariant v = row.value(m.column);
        if (!v.isNull() && !v.toString().isEmpty())
            row[m.column] = SyncTables::baseName(v.toString());
    }
    return row;
}

void notePushed(SqlConnection &c, const QString &owner, const QString &table, const QString &now)
{
    c.exec(QStringLiteral("INSERT INTO sync_info (school_id, table_name, last_pushed_at) VALUES (?, ?, ?) "
                          "ON CONFLICT (school_id, table_name) DO UPDATE SET last_pushed_at = excluded.last_pushed_at"),
           {owner, table, now});
}

// rowid -> the newest operation that names it, from a table's notes.
QHash<qint64, qint64> newestOperations(SqlConnection &c, const QString &table)
{
    QHash<qint64, qint64> out;
    SqlStatement notes = c.prepare(QStringLiteral("SELECT op, row_ids FROM sync_operations WHERE table_name = ?"));
    notes.bindAll({table});
    while (notes.step()) {
        const qint64 op = notes.int64(0);
        const QByteArray ids = notes.text(1).toLatin1();
        for (const QByteArray &id : ids.split(',')) {
            qint64 &newest = out[id.toLongLong()];
            newest = std::max(newest, op);
        }
    }
    notes.reset();
    return out;
}

// The operations that go up at this table's turn, oldest first, after the
// rows no operation names. An operation goes at the turn of the last of its
// tables, so its rows in the earlier tables wait for it; rows an operation
// wrote that a later one changed again go with the later one.
QList<SyncProvider::PushGroup> planPush(SqlConnection &c, const QString &table)
{
    const QStringList &order = SyncTables::order();
    const auto turnOf = [&order](const QString &t) { return SyncTables::isPushed(t) ? int(order.indexOf(t)) : -1; };
    const int turn = turnOf(table);
    // A file of another layout has no notes: every row goes alone.
    const bool noted = !c.tableColumns(QStringLiteral("sync_operations")).isEmpty();

    QHash<qint64, int> lastTurn;
    QHash<qint64, QStringList> tablesOf;
    {
        SqlStatement notes = c.prepare(noted ? QStringLiteral("SELECT op, table_name FROM sync_operations")
                                             : QStringLiteral("SELECT 0, '' WHERE 0"));
        while (notes.step()) {
            const qint64 op = notes.int64(0);
            const QString t = notes.text(1);
            lastTurn[op] = std::max(lastTurn.value(op, -1), turnOf(t));
            tablesOf[op] << t;
        }
        notes.reset();
    }
    QHash<QString, QHash<qint64, qint64>> newest;
    const auto newestIn = [&](const QString &t) -> const QHash<qint64, qint64> & {
        auto it = newest.find(t);
        if (it == newest.end())
            it = newest.insert(t, noted ? newestOperations(c, t) : QHash<qint64, qint64>());
        return it.value();
    };

    QList<SyncProvider::PushGroup> alone;
    std::map<qint64, SyncProvider::PushGroup> byOp;
    {
        const QHash<qint64, qint64> &mine = newestIn(table);
        SqlStatement pending = c.prepare(QStringLiteral("SELECT rowid FROM ") + SqlUpsert::quoted(table)
                                         + QStringLiteral(" WHERE is_synced = 0 ORDER BY rowid"));
        while (pending.step()) {
            const qint64 rowid = pending.int64(0);
            const qint64 op = mine.value(rowid, 0);
            if (op == 0) {
                alone.append(SyncProvider::PushGroup{0, {{table, rowid}}});
                continue;
            }
            if (lastTurn.value(op, turn) > turn)
                continue; // waits for the rest of its operation
            SyncProvider::PushGroup &group = byOp[op];
            group.op = op;
            group.rows.append({table, rowid});
        }
        pending.reset();
    }

    // The unsent rows of a table that an operation is the newest to name.
    const auto pendingOf = [&](qint64 op, const QString &t, SyncProvider::PushGroup &group) {
        const QHash<qint64, qint64> &owners = newestIn(t);
        const QString ids = c.scalar(QStringLiteral("SELECT row_ids FROM sync_operations WHERE op = ? AND table_name = ?"),
                                     {op, t}).toString();
        SqlStatement pending = c.prepare(QStringLiteral("SELECT 1 FROM ") + SqlUpsert::quoted(t)
                                         + QStringLiteral(" WHERE rowid = ? AND is_synced = 0"));
        for (const QString &id : ids.split(QLatin1Char(','))) {
            const qint64 rowid = id.toLongLong();
            if (owners.value(rowid) != op)
                continue;
            pending.reset();
            pending.bindAll({rowid});
            if (pending.step()) {
                group.op = op;
                group.rows.append({t, rowid});
            }
        }
        pending.reset();
    };

    // The rows the operations due now left in the earlier tables.
    for (auto it = lastTurn.cbegin(); it != lastTurn.cend(); ++it) {
        if (it.value() != turn)
            continue;
        const qint64 op = it.key();
        for (const QString &t : tablesOf.value(op)) {
            if (t == table || turnOf(t) < 0)
                continue;
            SyncProvider::PushGroup group;
            pendingOf(op, t, group);
            if (!group.rows.isEmpty()) {
                SyncProvider::PushGroup &into = byOp[op];
                into.op = op;
                into.rows << group.rows;
            }
        }
        // Nothing of it waits any more (sent, or every row changed again since).
        if (!byOp.count(op))
            c.exec(QStringLiteral("DELETE FROM sync_operations WHERE op = ?"), {op});
    }

    QList<SyncProvider::PushGroup> groups = std::move(alone);
    for (auto &entry : byOp)
        groups.append(std::move(entry.second));

    // The cloud refuses a row whose parent it does not hold yet. A parent can
    // wait for a later turn than its child (its operation also wrote a later
    // table, or it was changed again since), so an unsent parent's operation
    // goes first, in this turn, with what it stands on in turn.
    struct ForeignKey {
        QString parent;
        SqlStatement *unsentParent = nullptr; // the child's rowid -> the unsent parent's rowid
    };
    std::map<QString, SqlStatement> statements;
    QHash<QString, bool> unsentIn;
    QHash<QString, QList<ForeignKey>> keysOf;
    // By value: placing a parent adds tables to the cache while a child's list is walked.
    const auto foreignKeys = [&](const QString &t) -> QList<ForeignKey> {
        auto found = keysOf.constFind(t);
        if (found != keysOf.cend())
            return found.value();
        std::map<int, std::pair<QString, QStringList>> byId; // parent, join terms
        for (const QVariantMap &fk : c.query(QStringLiteral("SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?) "
                                                            "ORDER BY id, seq"),
                                             {t})) {
            auto &[parent, terms] = byId[fk.value(QStringLiteral("id")).toInt()];
            parent = fk.value(QStringLiteral("table")).toString();
            const QVariant to = fk.value(QStringLiteral("to"));
            terms << QStringLiteral("p.%1 = c.%2").arg(SqlUpsert::quoted(to.isNull() ? QStringLiteral("id") : to.toString()),
                                                     SqlUpsert::quoted(fk.value(QStringLiteral("from")).toString()));
        }
        QList<ForeignKey> keys;
        for (const auto &[id, fk] : byId) {
            const QString &parent = fk.first;
            if (turnOf(parent) < 0)
                continue;
            auto unsent = unsentIn.find(parent);
            if (unsent == unsentIn.end())
                unsent = unsentIn.insert(parent, c.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + SqlUpsert::quoted(parent)
                                                              + QStringLiteral(" WHERE is_synced = 0)")).toBool());
            if (!unsent.value())
                continue; // nothing of it waits: no look-up per row
            const QString name = t + QLatin1Char('/') + QString::number(id);
            auto statement = statements.emplace(
                name, c.prepare(QStringLiteral("SELECT p.rowid FROM %1 c JOIN %2 p ON %3 WHERE c.rowid = ? AND p.is_synced = 0 LIMIT 1")
                                    .arg(SqlUpsert::quoted(t), SqlUpsert::quoted(parent), fk.second.join(QStringLiteral(" AND ")))));
            keys << ForeignKey{parent, &statement.first->second};
        }
        keysOf.insert(t, keys);
        return keys;
    };
    const auto groupKey = [](qint64 op, const QString &t, qint64 rowid) {
        return op != 0 ? QStringLiteral("op %1").arg(op) : QStringLiteral("%1 %2").arg(t).arg(rowid);
    };
    QHash<QString, qsizetype> dueAt; // the groups of this turn, by key
    for (qsizetype i = 0; i < groups.size(); ++i)
        dueAt.insert(groupKey(groups[i].op, groups[i].rows.first().first, groups[i].rows.first().second), i);
    QSet<QString> placed;
    QList<SyncProvider::PushGroup> ordered;
    std::function<void(const SyncProvider::PushGroup &)> place = [&](const SyncProvider::PushGroup &group) {
        for (const auto &[t, rowid] : group.rows) {
            for (const ForeignKey &fk : foreignKeys(t)) {
                fk.unsentParent->reset();
                fk.unsentParent->bindAll({rowid});
                const bool unsent = fk.unsentParent->step();
                const qint64 parentRow = unsent ? fk.unsentParent->int64(0) : 0;
                fk.unsentParent->reset();
                if (!unsent)
                    continue;
                const qint64 op = newestIn(fk.parent).value(parentRow, 0);
                const QString key = groupKey(op, fk.parent, parentRow);
                if (placed.contains(key))
                    continue;
                placed.insert(key);
                SyncProvider::PushGroup parentGroup;
                if (const auto due = dueAt.constFind(key); due != dueAt.cend()) {
                    parentGroup = groups[due.value()];
                } else if (op == 0) {
                    parentGroup.rows.append({fk.parent, parentRow});
                } else {
                    for (const QString &other : tablesOf.value(op)) {
                        if (turnOf(other) >= 0)
                            pendingOf(op, other, parentGroup);
                    }
                }
                place(parentGroup);
            }
        }
        ordered << group;
    };
    for (const SyncProvider::PushGroup &group : groups) {
        const QString key = groupKey(group.op, group.rows.first().first, group.rows.first().second);
        if (placed.contains(key))
            continue;
        placed.insert(key);
        place(group);
    }
    return ordered;
}

// The rows of a request as stored now, by table in push order; a row gone
// or synced meanwhile is left out.
QList<SyncProvider::PushedTable> readPushRows(SqlConnection &c, const QList<SyncProvider::PushGroup> &groups)
{
    QHash<QString, QStringList> idsOf;
    for (const SyncProvider::PushGroup &group : groups) {
        for (const auto &row : group.rows)
            idsOf[row.first] << QString::number(row.second);
    }
    QList<SyncProvider::PushedTable> out;
    for (const QString &table : SyncTables::order()) {
        const auto ids = idsOf.constFind(table);
        if (ids == idsOf.cend())
            continue;
        SyncProvider::PushedTable t{table,
                                    c.query(QStringLiteral("SELECT * FROM ") + SqlUpsert::quoted(table)
                                                + QStringLiteral(" WHERE is_synced = 0 AND rowid IN (SELECT value FROM json_each(?))"),
                                            {QLatin1Char('[') + ids->join(QLatin1Char(',')) + QLatin1Char(']')}),
                                    {}};
        if (!t.rows.isEmpty())
            out << std::move(t);
    }
    return out;
}

} // namespace

SyncProvider::SyncProvider(SyncRemote &remote, DatabaseHelper &db) : m_remote(remote), m_db(db)
{
    m_mediaRoot = [] { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); };
}

QString SyncProvider::utcStamp(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

TableSyncResult SyncProvider::pullTableChanges(const QString &table)
{
    TableSyncResult result;
    try {
        const std::optional<QString> userId = m_remote.sessionUserId();
        if (!userId || userId->isEmpty()) {
            result.fail(QStringLiteral("Auth Error"));
            return result;
        }
        const QVariantMap me = m_db.run([id = *userId](SqlConnection &c) {
                                       return c.queryOne(QStringLiteral("SELECT school_id, role FROM users WHERE id = ? LIMIT 1"), {id});
                                   }).result();
        if (me.isEmpty()) {
            result.fail(QStringLiteral("Local profile not found"));
            return result;
        }
        const QString schoolKey = me.value(QStringLiteral("school_id")).toString();
        const QString role = me.value(QStringLiteral("role")).toString().toLower();

        // The cursor is the cloud's own arrival time: an edit made here or
        // elsewhere, with whatever clock, comes once it has reached the cloud.
        const auto [storedCursor, seq] = m_db.run([table, schoolKey](SqlConnection &c) {
                                     ensureCursorColumns(c);
                                     const QString stored =
                                         c.scalar(QStringLiteral("SELECT pull_cursor FROM sync_info WHERE table_name = ? AND school_id = ?"),
                                                  {table, schoolKey}).toString();
                                     return std::pair{stored, beginPull(c, schoolKey, table)};
                                 }).result();
        const QString cursor = storedCursor.isEmpty() ? kEpoch : storedCursor;
        const QString startedAt = utcStamp(Clock::nowDateTime());

        const bool isUsers = table == QStringLiteral("users");
        QList<RemoteFilter> filters;
        QStringList order;
        if (isUsers) {
            // No time filter: the profiles in scope come every time.
            if (SyncTables::pullsSchoolProfiles(role))
                filters << RemoteFilter{QStringLiteral("school_id"), false, schoolKey};
            else
                filters << RemoteFilter{QStringLiteral("id"), false, *userId};
            order = SyncTables::keyColumns(table);
        } else {
            filters << RemoteFilter{table == QStringLiteral("schools") ? QStringLiteral("id") : QStringLiteral("school_id"), false, schoolKey}
                    << RemoteFilter{kArrival, true, cursor};
            order = QStringList{kArrival} + SyncTables::keyColumns(table);
        }
        const QString cloudTable = SyncTables::cloudTable(table);

        // A page at a time, each written before the next is asked for; the
        // cursor follows every clean page, so a run cut short resumes there.
        QVariantList after;
        // A few rows set aside are told by name; the Cloud Sync page lists
        // the oldest of them all.
        constexpr qsizetype kToldRows = 20;
        qsizetype untold = 0;
        const auto tell = [&result, &untold](const QStringList &lines) {
            const qsizetype room = std::max<qsizetype>(0, kToldRows - result.notices.size());
            result.notices << lines.mid(0, room);
            untold += std::max<qsizetype>(0, lines.size() - room);
        };
        int received = 0;
        bool unchanged = false;
        bool clean = true;
        bool ended = false; // the last page was written as the last
        QDateTime stored = parseStamp(cursor);
        QDateTime cloudStart; // the cloud's clock when this pull began
        const auto advance = [&](const QDateTime &next) {
            if (stored.isValid() && next <= stored)
                return;
            stored = next;
            m_db.run([schoolKey, table, value = utcStamp(next)](SqlConnection &c) {
                    c.exec(QStringLiteral("INSERT INTO sync_info (school_id, table_name, pull_cursor) VALUES (?, ?, ?) "
                                          "ON CONFLICT (school_id, table_name) DO UPDATE SET pull_cursor = excluded.pull_cursor"),
                           {schoolKey, table, value});
                }).waitForFinished();
        };
        for (;;) {
            const RemotePage page = m_remote.selectPage(cloudTable, filters, order, after);
            if (!cloudStart.isValid())
                cloudStart = page.serverTime;
            if (page.rows.isEmpty())
                break;
            received += page.rows.size();
            const QVariantMap &last = page.rows.last();
            after.clear();
            for (const QString &column : order)
                after << last.value(column);

            const QString end = page.more ? last.value(kArrival).toString() : QString();
            ended = !page.more;
            const PullOutcome out = m_db.run([table, rows = page.rows, end](SqlConnection &c) {
                                            return writePulledRows(c, table, rows, end);
                                        }).result();
            result.successCount += out.written;
            unchanged = unchanged || out.unchanged;
            tell(out.notices);
            for (const QString &e : out.errors)
                result.fail(e);
            // A failed row must come again, so the cursor stops before its page.
            clean = clean && out.errors.isEmpty();
            if (clean && !isUsers) {
                const QDateTime arrived = parseStamp(last.value(kArrival).toString());
                if (!arrived.isValid())
                    throw AppError(QStringLiteral("The cloud sent no arrival time for a row of ") + table);
                // Progress within this pull, so that a run cut short resumes here.
                advance(arrived.addSecs(-kCursorMarginSecs));
            }
            if (!page.more)
                break;
        }
        // The pull ended on an empty page: whatever waited for a later page is complete.
        if (!ended) {
            const PullOutcome out = m_db.run([table](SqlConnection &c) { return writePulledRows(c, table, {}, QString()); }).result();
            result.successCount += out.written;
            tell(out.notices);
            for (const QString &e : out.errors)
                result.fail(e);
        }
        // Rows that waited for this table's rows come with them.
        {
            const PullOutcome out = m_db.run([table](SqlConnection &c) {
                                            SqlTransaction tx(c);
                                            PullOutcome released = releaseWaiting(c, table);
                                            tx.commit();
                                            return released;
                                        }).result();
            result.successCount += out.written;
            tell(out.notices);
            for (const QString &e : out.errors)
                result.fail(e);
        }
        if (untold > 0)
            result.notices << QStringLiteral("%1: %2 more record(s) of the cloud's were set aside, not stored; the Cloud Sync page "
                                             "lists the first %3 records set aside")
                                  .arg(SyncTables::formatName(table))
                                  .arg(untold)
                                  .arg(SetAsideRows::kListed);
        // A whole clean pull saw everything that had arrived when it began:
        // the margin is taken behind that moment of the cloud's clock, so a
        // quiet table pulls nothing again.
        if (clean && !isUsers && cloudStart.isValid())
            advance(cloudStart.toUTC().addSecs(-kCursorMarginSecs));

        // The time of the last complete pull, for the staleness check and the
        // last-sync text; its number, for what waits on this table's rows.
        if (result.failureCount == 0 && (result.successCount > 0 || unchanged || received == 0)) {
            m_db.run([schoolKey, table, startedAt, seq = seq](SqlConnection &c) {
                    c.exec(QStringLiteral("INSERT INTO sync_info (school_id, table_name, last_pulled_at, pulled_seq) VALUES (?, ?, ?, ?) "
                                          "ON CONFLICT (school_id, table_name) DO UPDATE SET last_pulled_at = excluded.last_pulled_at, "
                                          "pulled_seq = excluded.pulled_seq"),
                           {schoolKey, table, startedAt, seq});
                }).waitForFinished();
        }
        qInfo().noquote() << QStringLiteral("Sync Completed: %1 (Pulled: %2)").arg(table).arg(result.successCount);
        return result;
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        qWarning().noquote() << QStringLiteral("Error in ") + table + QStringLiteral(": ") + text;
        // Rows written before the failure stay, and so does their count.
        TableSyncResult failed;
        failed.successCount = result.successCount;
        failed.fail(text);
        failed.cloudUnreachable = isUnreachable(e);
        return failed;
    }
}

QHash<QString, TableSyncResult> SyncProvider::takeOtherTables()
{
    return std::exchange(m_otherTables, {});
}

TableSyncResult SyncProvider::pushTableChanges(const QString &table)
{
    TableSyncResult result;
    const QString cloud = SyncTables::cloudTable(table);
    const QStringList natural = SyncTables::naturalKey(table);
    // The same record made on two machines is one cloud row.
    const QStringList conflictKeys = natural.isEmpty() ? SyncTables::keyColumns(table) : natural;
    const QStringList keys = SyncTables::keyColumns(table);
    const QString mediaRoot = m_mediaRoot();
    // The cloud is gone: this table stops here, its other rows go next run.
    auto unreachable = [&](const std::exception &e) {
        result.fail(QString::fromUtf8(e.what()));
        result.cloudUnreachable = true;
    };

    QVariant owner; // the seeds' school, for the bookkeeping

    // One job for the seeds and the plan of the turn: a seed is never
    // pending, so neither changes the other.
    auto [seeded, groups] = m_db.run([table](SqlConnection &c) {
                                    // One transaction over the plan's look-ups (one or two a row):
                                    // alone, each took and let go of the file's lock and looked for
                                    // a journal, a few system calls a row.
                                    SqlTransaction tx(c);
                                    QList<QVariantMap> seeds = c.query(QStringLiteral("SELECT * FROM ") + SqlUpsert::quoted(table)
                                                                           + QStringLiteral(" WHERE is_synced = ?"),
                                                                       {RecordConventions::kSeededNotSynced});
                                    QList<PushGroup> plan = planPush(c, table);
                                    tx.commit();
                                    return std::pair{std::move(seeds), std::move(plan)};
                                }).takeResult();
    // Rows this machine made by itself go up only where the cloud has no row
    // of their key; where it has one, that row is taken here instead. Seeds
    // are a handful, so one look-up each.
    if (!seeded.isEmpty()) {
        QList<QVariantMap> taken;
        QList<QVariantMap> fresh;
        try {
            for (const QVariantMap &row : seeded) {
                QList<RemoteFilter> filters;
                for (const QString &column : conflictKeys)
                    filters << RemoteFilter{column, false, row.value(column)};
                const RemotePage found = m_remote.selectPage(cloud, filters, SyncTables::keyColumns(table), {});
                if (found.rows.isEmpty())
                    fresh << row;
                else
                    taken << found.rows.first();
            }
            if (!taken.isEmpty()) {
                const PullOutcome out = m_db.run([table, taken](SqlConnection &c) { return writePulledRows(c, table, taken); }).result();
                result.successCount += out.written;
                result.notices << out.notices;
                for (const QString &e : out.errors)
                    result.fail(e);
            }
            if (!fresh.isEmpty()) {
                QList<QVariantMap> mapped;
                for (const QVariantMap &row : fresh)
                    mapped << cloudForm(table, row);
                // Through push_rows, the one door every value is ruled at.
                m_remote.push({CloudBatch{cloud, mapped, conflictKeys, true}});
                const QVariant first = fresh.first().value(QStringLiteral("school_id"));
                owner = !first.isNull() ? first.toString() : QStringLiteral("GLOBAL");
                result.successCount += m_db.run([table, keys, fresh](SqlConnection &c) {
                                              return markSynced(c, table, keys, fresh, RecordConventions::kSeededNotSynced);
                                          }).result();
            }
        } catch (const std::exception &e) {
            if (isUnreachable(e)) {
                unreachable(e);
                return result;
            }
            // Left as they are, they are tried again next run.
            result.fail(QStringLiteral("Table %1 (defaults): ").arg(table) + QString::fromUtf8(e.what()));
        }
    }

    // What one operation wrote goes up in one request, at the turn of the
    // last of its tables; requests are cut only between operations.
    QList<QList<PushGroup>> requests;
    int filled = 0;
    for (const PushGroup &group : groups) {
        if (requests.isEmpty() || filled + group.rows.size() > m_batch) {
            requests.append(QList<PushGroup>());
            filled = 0;
        }
        requests.last() << group;
        filled += int(group.rows.size());
    }
    std::map<QString, TableSyncResult> results; // references into it stay valid as it grows
    for (const QList<PushGroup> &request : requests) {
        sendRequest(request, table, results, mediaRoot);
        if (results[table].cloudUnreachable)
            break;
    }
    // This table's rows and failures are its result; the other tables' rows
    // that went with their operations are told apart for the screen.
    for (const auto &[name, outcome] : results) {
        if (name == table)
            result = result + outcome;
        else
            m_otherTables[name] = m_otherTables.value(name) + outcome;
    }

    // Seeds sent alone: their push is recorded here (requests record their own).
    if (owner.isValid()) {
        const QString now = utcStamp(Clock::nowDateTime());
        m_db.run([owner = owner.toString(), table, now](SqlConnection &c) { notePushed(c, owner, table, now); }).waitForFinished();
    }
    return result;
}

void SyncProvider::sendRequest(const QList<PushGroup> &groups, const QString &turn, std::map<QString, TableSyncResult> &results,
                               const QString &mediaRoot)
{
    // The rows as they are now, by table in push order. Each row is put in
    // the cloud's form in place; the few columns marking and the files need
    // are kept aside, so no row is copied whole.
    QList<PushedTable> tables = m_db.run([groups](SqlConnection &c) { return readPushRows(c, groups); }).takeResult();
    QList<CloudBatch> batches;
    for (PushedTable &t : tables) {
        CloudBatch batch;
        batch.table = SyncTables::cloudTable(t.table);
        const QStringList natural = SyncTables::naturalKey(t.table);
        // The same record made on two machines is one cloud row.
        batch.onConflict = natural.isEmpty() ? SyncTables::keyColumns(t.table) : natural;
        QStringList kept = SyncTables::keyColumns(t.table);
        kept << QStringLiteral("updated_at") << QStringLiteral("school_id") << QStringLiteral("id") << SyncTables::keyColumn(t.table);
        for (const SyncTables::MediaColumn &m : SyncTables::mediaColumns(t.table))
            kept << m.column;
        kept.removeDuplicates();
        batch.rows.reserve(t.rows.size());
        t.marks.reserve(t.rows.size());
        for (QVariantMap &row : t.rows) {
            QVariantMap mark;
            for (const QString &column : kept) {
                const auto it = row.constFind(column);
                if (it != row.cend())
                    mark.insert(column, it.value());
            }
            t.marks << std::move(mark);
            batch.rows << cloudForm(t.table, std::move(row));
        }
        t.rows.clear();
        batches << std::move(batch);
    }
    if (batches.isEmpty())
        return;

    // The cloud is gone: the turn stops here, the rest goes next run.
    TableSyncResult &atTurn = results[turn];
    try {
        m_remote.push(batches);
    } catch (const std::exception &e) {
        if (isUnreachable(e)) {
            atTurn.fail(QString::fromUtf8(e.what()));
            atTurn.cloudUnreachable = true;
            return;
        }
        if (groups.size() > 1) {
            // One operation at a time finds the one at fault and still sends the others.
            for (const PushGroup &group : groups) {
                sendRequest({group}, turn, results, mediaRoot);
                if (results[turn].cloudUnreachable)
                    return;
            }
            return;
        }
        // Nothing of the operation went: all of it waits for the next run.
        const PushedTable &first = tables.first();
        const QString keyColumn = SyncTables::keyColumn(first.table);
        qsizetype rows = 0;
        for (const PushedTable &t : tables)
            rows += t.marks.size();
        const QString others = rows > 1 ? QStringLiteral(" and %1 other row(s) of the same operation").arg(rows - 1) : QString();
        QList<PushRefusal::SentTable> sent;
        for (qsizetype i = 0; i < tables.size(); ++i)
            sent << PushRefusal::SentTable{tables.at(i).table, batches.at(i).rows};
        // A record the rules refuse (a value an earlier version let in) is no
        // failure of the sync: it is listed to be corrected in its form, and
        // waits unsent with its operation; the rest goes on.
        if (const std::optional<PushRefusal::Refused> mend = PushRefusal::explain(sent, QString::fromUtf8(e.what()))) {
            const QString waiting = rows > 1 ? QStringLiteral(" %1 other row(s) of the same operation wait with it.").arg(rows - 1) : QString();
            results[mend->table].toCorrect << RecordToCorrect{mend->table, mend->key, mend->text + waiting};
            qWarning().noquote() << mend->text + QStringLiteral(" Table %1 (%2: %3%4): ").arg(first.table, keyColumn, keyText(first.marks.first(), keyColumn), others)
                                        + QString::fromUtf8(e.what());
            return;
        }
        results[first.table].fail(QStringLiteral("Table %1 (%2: %3%4): ").arg(first.table, keyColumn, keyText(first.marks.first(), keyColumn), others)
                                  + QString::fromUtf8(e.what()));
        return;
    }

    QList<qint64> sentOps;
    for (const PushGroup &group : groups) {
        if (group.op != 0)
            sentOps << group.op;
    }
    QList<PushedTable> toMark;
    for (const PushedTable &t : tables) {
        PushedTable marked{t.table, {}, {}};
        const bool files = !SyncTables::mediaColumns(t.table).isEmpty();
        for (const QVariantMap &row : t.marks) {
            if (!files || uploadFiles(t.table, row, mediaRoot, results[t.table], atTurn))
                marked.marks << row;
            if (atTurn.cloudUnreachable)
                break;
        }
        toMark << std::move(marked);
        if (atTurn.cloudUnreachable)
            break;
    }
    // Only a row still as it was pushed is marked; one edited meanwhile goes up next run.
    const QString now = utcStamp(Clock::nowDateTime());
    const QHash<QString, int> marked = m_db.run([toMark, sentOps, now](SqlConnection &c) {
                                            SqlTransaction tx(c);
                                            QHash<QString, int> counts;
                                            for (const PushedTable &t : toMark) {
                                                if (t.marks.isEmpty())
                                                    continue;
                                                counts[t.table] += markSynced(c, t.table, SyncTables::keyColumns(t.table), t.marks, 0);
                                                if (t.table == kPayments)
                                                    forgetHeldPayments(c, t.marks);
                                                // The first row's school names the table's push time.
                                                const QVariant school = t.marks.first().value(QStringLiteral("school_id"));
                                                notePushed(c, school.isNull() ? QStringLiteral("GLOBAL") : school.toString(), t.table, now);
                                            }
                                            SqlStatement done = c.prepare(QStringLiteral("DELETE FROM sync_operations WHERE op = ?"));
                                            for (qint64 op : sentOps) {
                                                done.reset();
                                                done.bindAll({op});
                                                done.exec();
                                            }
                                            done.reset();
                                            tx.commit();
                                            return counts;
                                        }).result();
    for (auto it = marked.begin(); it != marked.end(); ++it)
        results[it.key()].successCount += it.value();
}

bool SyncProvider::uploadFiles(const QString &table, const QVariantMap &row, const QString &mediaRoot, TableSyncResult &result,
                               TableSyncResult &atTurn)
{
    const QString keyColumn = SyncTables::keyColumn(table);
    QVariant folderOwner = row.value(QStringLiteral("school_id"));
    if (folderOwner.isNull() || folderOwner.toString().isEmpty())
        folderOwner = row.value(QStringLiteral("id"));
    for (const SyncTables::MediaColumn &m : SyncTables::mediaColumns(table)) {
        const QString stored = row.value(m.column).toString();
        if (stored.isEmpty())
            continue;
        const QString name = SyncTables::baseName(stored);
        const QString local = QDir(mediaRoot).filePath(m.folder + QLatin1Char('/') + name);
        if (!QFile::exists(local))
            continue; // a record without its file on this machine goes up without it
        try {
            QFile file(local);
            if (!file.open(QIODevice::ReadOnly))
                throw AppError(file.errorString());
            m_remote.upload(folderOwner.toString() + QLatin1Char('/') + m.folder + QLatin1Char('/') + name, file.readAll());
            qInfo().noquote() << QStringLiteral("Bucket Sync Success: ") + name;
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Bucket Sync Error: ") + QString::fromUtf8(e.what());
            if (isUnreachable(e)) {
                atTurn.fail(QString::fromUtf8(e.what()));
                atTurn.cloudUnreachable = true;
                return false;
            }
            // Marked synced, the file would never be sent again.
            result.fail(QStringLiteral("Table %1 (%2: %3): ").arg(table, keyColumn, keyText(row, keyColumn))
                        + QStringLiteral("file ") + name + QStringLiteral(" not uploaded: ") + QString::fromUtf8(e.what()));
            return false;
        }
    }
    return true;
}
