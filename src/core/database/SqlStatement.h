#pragma once

#include <optional>
#include <string_view>

#include <QByteArray>
#include <QString>
#include <QUtf8StringView>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "core/utils/Decimal.h"

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement; finalised by its destructor, or, when it was lent
// from its connection's cache, reset and handed back. Runs on the database worker.
class SqlStatement {
public:
    SqlStatement(sqlite3 *db, const QString &sql);
    // A cached statement: on destruction it is reset, its bindings cleared and
    // *lent set to false, and the connection keeps it.
    SqlStatement(sqlite3 *db, sqlite3_stmt *cached, bool *lent);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&other) noexcept;

    // Positions start at 1, as in SQLite. An invalid QVariant and a null
    // QString bind NULL; an empty QString binds ''.
    void bind(int position, const QVariant &value);
    void bindAll(const QVariantList &values);

    // True while a row is available; throws AppError on failure.
    bool step();
    // Runs to the end, discarding rows.
    void exec();
    // Ready for another set of bindings (bulk writes prepare once).
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    bool isText(int column) const;
    QVariant value(int column) const;
    QString text(int column) const;
    // The column's text where SQLite holds it: valid until the next step or reset.
    QUtf8StringView utf8(int column) const;
    // A cell's kind and, for a stored text, its bytes where SQLite holds them
    // (valid until the next step or reset), in one look at the column: a read
    // of many cells pays for the lookup once instead of for a type and a text.
    struct Cell {
        enum Kind { Null, Text, Other } kind = Null;
        QUtf8StringView text;
    };
    Cell cell(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    // The stored figure as Decimal::fromVariant(value(column)) reads it, with
    // no QVariant or QString between for a number: a settling adds up every
    // share this way.
    std::optional<Decimal> decimal(int column) const;
    QVariantMap row() const;

private:
    void release();

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool *m_lent = nullptr;
};

// A text's UTF-8 bytes in place (a column's from utf8(), valid as long as it
// is), for comparisons and keys without a copy.
inline std::string_view utf8Bytes(QUtf8StringView text)
{
    return {text.data(), size_t(text.size())};
}

