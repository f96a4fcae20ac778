#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>
#include <QVariantMap>

class SqlConnection;
class SqlStatement;

// The cloud's rows an office keeps aside (`sync_set_aside`): one that breaks
// a rule the forms hold, and one whose parent this office does not hold
// (set aside too, or not here), which waits for it and names it. A row
// waiting on a parent is tried again once that parent is stored or changed;
// the list is what the Cloud Sync page shows. Runs on the database worker.
namespace SetAsideRows {

// Creates the list, or brings an older one up to date.
void ensure(SqlConnection &c);
// Whether the list exists on this file (nothing was ever set aside when not).
bool exists(SqlConnection &c);

// A row another row stands on: its table and the values of the columns
// that name it there.
struct Parent {
    QString table;
    QStringList columns;
    QVariantList values;
};

// The parents a table's rows name and the office must hold before it stores
// them, each looked up with a statement prepared once.
class Parents {
public:
    Parents(SqlConnection &c, const QString &table);
    ~Parents();
    Parents(const Parents &) = delete;
    Parents &operator=(const Parents &) = delete;

    // The first parent the row names that is not stored here. The schema's
    // own keys are looked up only with `withSchemaKeys` (a write they refused);
    // the parents no key guards (a mark's student) always.
    std::optional<Parent> missing(const QVariantMap &row, bool withSchemaKeys);

private:
    struct Reference;
    std::optional<Parent> check(Reference &ref, const QVariantMap &row);

    SqlConnection &m_c;
    std::vector<std::unique_ptr<Reference>> m_refs;
    bool m_asideOnes = false; // rows of the table the other parents are looked for in are set aside
};

// The paper a mark is checked against.
Parent paperOf(const QVariantMap &mark);

// Writes to the list, each statement prepared once (a pull may set aside
// thousands of rows).
class Store {
public:
    explicit Store(SqlConnection &c);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Keeps the row aside with its rule; with a parent, it waits for that
    // one as the office holds it now.
    void keep(const QString &table, const QString &rowId, const QString &rule, const QVariantMap &row,
              const std::optional<Parent> &waitsFor);
    // Takes a row off the list (stored, or a version that came since).
    void forget(const QString &table, const QString &rowId);
    // What a row waits for, in the list's own words ("waits for …").
    QString waitsText(const Parent &parent);

private:
    void make();
    SqlStatement &seenOf(const Parent &parent);

    struct Statements;
    SqlConnection &m_c;
    std::unique_ptr<Statements> m_s; // made at the first write
};

// The rows waiting on rows of this table that are now stored here and
// changed since they were set aside, by their own table.
QHash<QString, QList<QVariantMap>> ready(SqlConnection &c, const QString &parentTable);

// How many waiting rows the Cloud Sync page lists (the oldest), and what a
// notice says of the rest.
constexpr int kListed = 50;

// The longest part of a record (a name, a key, a value) a line shows, and
// the longest reason: a value past every limit is what some rows were set
// aside for.
constexpr qsizetype kShownChars = 60;
constexpr qsizetype kShownRule = 200;

// A text of the cloud's as a clerk reads it on the page and in the log:
// white space as one space, a control character as its escape ("\x07"),
// cut with an ellipsis past `limit` characters. Reads no further into the
// text than the limit needs, whatever its length.
QString shown(QStringView text, qsizetype limit = kShownChars);

// One waiting row as the page lists it.
struct Entry {
    QString table;  // its display name
    QString record; // as a clerk knows it, each part cut (shown)
    QString rule;   // cut too
};
struct Listing {
    qint64 total = 0;
    QList<Entry> entries; // the first ones, at most the limit asked for
};
// How many rows wait, and the first `limit` of them, oldest first: the read
// grows with the limit, never with the list.
Listing list(SqlConnection &c, int limit);

// A row as a clerk knows it: a name, a month, an amount, before its key.
QString describe(const QString &table, const QVariantMap &row);

} // namespace SetAsideRows
