/*
 * Adds an exact summing aggregate to an SQLite connection. SQLite calls step for each row of a
 * group and finish once at its end, with the running total kept between calls in memory that
 * SQLite owns and frees. valueOf turns a cell into a Decimal by its storage class, and sum builds
 * the matching SQL text.
 */
#include "core/utils/DecimalSql.h"

#include <cstring>
#include <type_traits>

#include <sqlite3.h>

#include "core/utils/Decimal.h"

using namespace Qt::StringLiterals;

namespace DecimalSql {

namespace {

// Copying with memcpy is defined only for such a type; a Decimal that stopped being one must fail
// the build.
static_assert(std::is_trivially_copyable_v<Decimal>);

// SQLite hands a zeroed block, aligned for 8 bytes only: the running total
// is copied in and out rather than kept there as an object.
struct Total {
    unsigned char sum[sizeof(Decimal)];
    // Starts false in the zeroed block and tells a total of 0 from no values at all.
    bool any;
};

std::optional<Decimal> valueOf(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return Decimal(qint64(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return Decimal::fromDouble(sqlite3_value_double(value));
    case SQLITE_TEXT:
        return Decimal::fromText(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                                   sqlite3_value_bytes(value)));
    case SQLITE_BLOB:
        return Decimal::fromText(QString::fromUtf8(static_cast<const char *>(sqlite3_value_blob(value)),
                                                   sqlite3_value_bytes(value)));
    default:
        return std::nullopt;
    }
}

void step(sqlite3_context *context, int, sqlite3_value **argv)
{
    // Returning before the flag is set keeps a group of nothing but NULLs at NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    auto *total = static_cast<Total *>(sqlite3_aggregate_context(context, int(sizeof(Total))));
    if (!total) {
        sqlite3_result_error_nomem(context);
        return;
    }
    Decimal sum;
    if (total->any)
        std::memcpy(&sum, total->sum, sizeof sum);
    // An exception must not unwind through SQLite's C code, so it becomes an error of the SQL
    // statement.
    try {
        sum += valueOf(argv[0]).value_or(Decimal());
    } catch (const std::exception &e) {
        sqlite3_result_error(context, e.what(), -1);
        return;
    }
    std::memcpy(total->sum, &sum, sizeof sum);
    // Set for a value that is no number too, so a group of only those gives "0", not NULL.
    total->any = true;
}

void finish(sqlite3_context *context)
{
    // Size 0 fetches the block without making one, so a group that never reached the allocation
    // gives null here.
    const auto *total = static_cast<const Total *>(sqlite3_aggregate_context(context, 0));
    if (!total || !total->any) {
        sqlite3_result_null(context);
        return;
    }
    Decimal sum;
    std::memcpy(&sum, total->sum, sizeof sum);
    const QByteArray text = sum.toPlainText().toLatin1();
    // SQLITE_TRANSIENT has SQLite copy the text, which is destroyed on return.
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerSql(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "decimal_sum", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC, nullptr,
                               nullptr, step, finish, nullptr);
}

QString sum(const QString &expression)
{
    return u"decimal_sum(%1)"_s.arg(expression);
}

} // namespace DecimalSql
