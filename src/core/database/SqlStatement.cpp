/*
 * Runs one SQL statement: values are bound, step() moves from row to row, and the column readers
 * take cells from the current row. The SQLite handle is either the object's own, finalized at the
 * end, or borrowed from SqlConnection's cache and handed back reset. Parameters count from 1 and
 * columns from 0. A failed prepare, bind or step is thrown as an AppError with the connection's
 * latest error text.
 */
#include "core/database/SqlStatement.h"

#include <cstring>

#include <sqlite3.h>

#include <QStringEncoder>

#include "core/database/SqliteErrors.h"
#include "core/utils/AppError.h"

QString sqliteErrorText(sqlite3 *db)
{
    // Extended result codes carry the basic code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and
    // 517 & 0xff is 5, SQLITE_BUSY.
    if (db && (sqlite3_errcode(db) & 0xff) == SQLITE_BUSY)
        return QStringLiteral("the school's records stayed busy with other work for too long; nothing was changed, "
                              "try again in a moment");
    const QString text = QString::fromUtf8(sqlite3_errmsg(db));
    // A file or journal the system refused: its reason ("Permission denied", "No space left on device").
    const int code = db ? sqlite3_errcode(db) & 0xff : 0;
    const int cause = db ? sqlite3_system_errno(db) : 0;
    // The system's reason is added for file errors alone; after another kind of error the number
    // may be left from an earlier failure.
    if ((code == SQLITE_CANTOPEN || code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_READONLY) && cause != 0)
        return text + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(cause)) + QStringLiteral(")");
    return text;
}

namespace {
// Reads the connection's latest error, so call it before anything else uses the connection. Being
// noreturn, it lets step() end without a return value.
[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw AppError(what + QStringLiteral(": ") + sqliteErrorText(db));
}

// A text's UTF-8 goes straight into SQLite's copy: short texts through a
// buffer on the stack, long ones into memory SQLite takes over. A QByteArray
// between cost an allocation per bound text, the most common value bound.
int bindText(sqlite3_stmt *stmt, int position, QStringView text)
{
    constexpr qsizetype kOnStack = 256;
    // Most bound texts (ids, times, names in Latin letters) are ASCII, which
    // narrows unit by unit; the encoder's set-up per text costs more than that.
    if (text.size() <= kOnStack) {
        char buffer[kOnStack];
        const char16_t *units = text.utf16();
        qsizetype i = 0;
        // Stops at the first unit outside ASCII. "Ram" is copied whole as 3 bytes and bound below;
        // one accented letter sends the whole text to the encoder.
        for (; i < text.size() && units[i] < 0x80; ++i)
            buffer[i] = char(units[i]);
        if (i == text.size())
            return sqlite3_bind_text64(stmt, position, buffer, sqlite3_uint64(i), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // Room for the worst case, not the real length, so a text of fewer than 256 units may still
    // take the heap path. The bytes written are counted from the returned end.
    const qsizetype room = utf8.requiredSpace(text.size());
    if (room <= kOnStack) {
        char buffer[kOnStack];
        const char *end = utf8.appendToBuffer(buffer, text);
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns; the buffer is gone
        // right after.
        return sqlite3_bind_text64(stmt, position, buffer, sqlite3_uint64(end - buffer), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    // Allocated by SQLite's own allocator because sqlite3_free is what releases it.
    char *owned = static_cast<char *>(sqlite3_malloc64(sqlite3_uint64(room)));
    if (!owned)
        return SQLITE_NOMEM;
    const char *end = utf8.appendToBuffer(owned, text);
    // SQLite frees it when done, also when the bind fails.
    return sqlite3_bind_text64(stmt, position, owned, sqlite3_uint64(end - owned), sqlite3_free, SQLITE_UTF8);
}
} // namespace

SqlStatement::SqlStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    if (!db)
        throw AppError(QStringLiteral("The database is closed."));
    const QByteArray utf8 = sql.toUtf8();
    // No tail pointer is asked for, so text after the first statement is not run.
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK) {
        m_stmt = nullptr;
        fail(db, QStringLiteral("Database error"));
    }
}

// Borrows a cached handle. While the flag is true, SqlConnection::prepare lends it to nobody else
// and evictOne passes it over, so the flag must be cleared only when this object is done with the
// handle.
SqlStatement::SqlStatement(sqlite3 *db, sqlite3_stmt *cached, bool *lent) : m_db(db), m_stmt(cached), m_lent(lent)
{
    *m_lent = true;
}

SqlStatement::~SqlStatement()
{
    release();
}

// Leaves the object empty, so a second call does nothing.
void SqlStatement::release()
{
    if (!m_stmt)
        return;
    if (m_lent) {
        // Reset ends any read the statement still holds open.
        sqlite3_reset(m_stmt);
        // A reset keeps the bound values. Without this the next borrower would inherit any it does
        // not bind itself.
        sqlite3_clear_bindings(m_stmt);
        *m_lent = false;
    } else {
        sqlite3_finalize(m_stmt);
    }
    m_stmt = nullptr;
    m_lent = nullptr;
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_lent(other.m_lent)
{
    // The source is emptied so that its destructor neither finalizes the handle nor marks it free
    // while this object uses it.
    other.m_stmt = nullptr;
    other.m_lent = nullptr;
}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    if (this != &other) {
        // The handle held so far is given back first, else it would leak or stay lent for good.
        release();
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_lent = other.m_lent;
        other.m_stmt = nullptr;
        other.m_lent = nullptr;
    }
    return *this;
}

void SqlStatement::bind(int position, const QVariant &value)
{
    int rc = SQLITE_OK;
    // In Qt 6 a QVariant holding a null QString is not itself null, so the string case tests for
    // that again.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_stmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, position, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString: {
            // A null QString is SQL NULL; an empty one is ''.
            const QString &text = *static_cast<const QString *>(value.constData());
            rc = text.isNull() ? sqlite3_bind_null(m_stmt, position) : bindText(m_stmt, position, text);
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, position, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    // One check serves every type; a position the SQL does not have ends here too.
    if (rc != SQLITE_OK)
        fail(m_db, QStringLiteral("Database error"));
}

// The value at index 0 goes to position 1. With fewer values than placeholders the rest keep what
// they had, NULL on a fresh statement; with more, the first one too many throws.
void SqlStatement::bindAll(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

// Once this has returned false, do not call it again without reset(): SQLite would run the
// statement from the start.
bool SqlStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, QStringLiteral("Database error"));
}

// Steps to the end and drops any rows, since a statement that returns rows is finished only after
// its last one.
void SqlStatement::exec()
{
    while (step()) {
    }
}

void SqlStatement::reset()
{
    // The return code repeats the failure of the last step, which step() has already thrown, so it
    // is ignored.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqlStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqlStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

// Ask before reading the cell as another type: SQLite leaves the type undefined after a
// conversion.
bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

bool SqlStatement::isText(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_TEXT;
}

// Integers come out as qint64 whatever their size, and NULL as an invalid QVariant, which bind()
// writes back as NULL.
QVariant SqlStatement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant();
    }
}

QString SqlStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!data)
        return QString();
    // The size is asked after the text, because fetching the text may convert the cell and change
    // its length.
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

// The view points into SQLite's memory and holds only until the next step, reset or conversion of
// the cell; copy what must outlive that.
QUtf8StringView SqlStatement::utf8(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return data ? QUtf8StringView(data, sqlite3_column_bytes(m_stmt, column)) : QUtf8StringView();
}

SqlStatement::Cell SqlStatement::cell(int column) const
{
    // The column's value is unprotected: that differs from a protected one only
    // by the connection's mutex, which a connection opened without one lacks.
    if (sqlite3_db_mutex(m_db)) {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_TEXT:
            return {Cell::Text, utf8(column)};
        default:
            return {Cell::Other, {}};
        }
    }
    // One column lookup then serves the type, the text and its size, where the branch above makes
    // a column call for each.
    sqlite3_value *value = sqlite3_column_value(m_stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_TEXT: {
        // Text before bytes, as SQLite asks: the size is of that text.
        const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return {Cell::Text, data ? QUtf8StringView(data, sqlite3_value_bytes(value)) : QUtf8StringView()};
    }
    default:
        return {Cell::Other, {}};
    }
}

// NULL reads as 0; a caller that must tell them apart asks isNull() first.
qint64 SqlStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqlStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

// Chosen by how the cell is stored: an integer is taken whole, text is parsed from its characters
// without passing through a double, and NULL gives no value.
std::optional<Decimal> SqlStatement::decimal(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return Decimal(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return Decimal::fromDouble(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return Decimal::fromText(text(column));
    case SQLITE_BLOB:
        // A blob's bytes are read as UTF-8 text and parsed the same way.
        return Decimal::fromText(QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                                   sqlite3_column_bytes(m_stmt, column)));
    default:
        return std::nullopt;
    }
}

// Valid only after step() has returned true. Of two columns both named id, the map keeps the later
// one's value, as SqlConnection::query does.
QVariantMap SqlStatement::row() const
{
    QVariantMap map;
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        map.insert(columnName(i), value(i));
    return map;
}
