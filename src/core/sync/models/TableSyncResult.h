#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A record of this office the cloud's rules refuse (a value an earlier
// version stored): it waits unsent until mended in its form, and the rest
// goes on.
struct RecordToCorrect {
    QString table; // the local name
    QString key;   // its key column's value
    QString text;  // the record, the field by its form's name, and what to mend
    bool operator==(const RecordToCorrect &) const = default;
};

// What one pull or push of one table did: rows written, failures and one
// error text per failure. A plain value, safe on any thread.
struct TableSyncResult {
    int successCount = 0;
    int failureCount = 0;
    QStringList errors;
    // The cloud could not be reached or did not answer in time.
    bool cloudUnreachable = false;
    // What the user should know that is no failure (a row set aside).
    QStringList notices = {};
    QList<RecordToCorrect> toCorrect = {};

    void fail(const QString &error)
    {
        ++failureCount;
        errors.append(error);
    }

    TableSyncResult operator+(const TableSyncResult &other) const
    {
        return {successCount + other.successCount, failureCount + other.failureCount, errors + other.errors,
                cloudUnreachable || other.cloudUnreachable, notices + other.notices, toCorrect + other.toCorrect};
    }
    bool operator==(const TableSyncResult &) const = default;
};

// Table name to result, kept in the order tables were first stored.
class TableResults {
public:
    void insert(const QString &table, const TableSyncResult &result)
    {
        if (!m_values.contains(table))
            m_order.append(table);
        m_values.insert(table, result);
    }
    void clear()
    {
        m_order.clear();
        m_values.clear();
    }
    bool isEmpty() const { return m_order.isEmpty(); }
    TableSyncResult value(const QString &table) const { return m_values.value(table); }
    const QStringList &tables() const { return m_order; }

private:
    QStringList m_order;
    QHash<QString, TableSyncResult> m_values;
};
