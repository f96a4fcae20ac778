#pragma once

#include <optional>

#include <QDate>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include "core/database/SqlRow.h"

class DatabaseHelper;

// The expense log's rows (every live expense with its category name, most
// recently written first) and its filters. The log dates an expense by when
// it was written (`updated_at`), not by its expense date. UI thread only.
class ExpenseListController : public QObject {
    Q_OBJECT
public:
    explicit ExpenseListController(DatabaseHelper &db, QObject *parent = nullptr);

    const QList<SqlRow> &expenses() const { return m_expenses; }
    bool isLoading() const { return m_loading; }

    // Never fails: a failed read keeps the previous rows.
    QFuture<void> fetchExpenses();

    struct Filter {
        QString search;
        QString category = QStringLiteral("All");
        QString status = QStringLiteral("Active");
        std::optional<QDate> from;
        std::optional<QDate> to;
    };
    struct Filtered {
        QList<SqlRow> rows;
        double total = 0.0;
    };
    // Loaded order kept; the "to" day counts up to and including the next
    // midnight. The total is the money that left the school
    // (ExpenseRepository::leftTheSchool), leaving out "Void" rows.
    static Filtered filterExpenses(const QList<SqlRow> &rows, const Filter &filter);
    // The filter over the loaded rows, worked off the UI thread.
    QFuture<Filtered> applyFilter(const Filter &filter) const;
    // Category names of the loaded rows, in order of first appearance.
    static QStringList categoryNames(const QList<SqlRow> &rows);

signals:
    void changed();

private:
    DatabaseHelper &m_db;
    QList<SqlRow> m_expenses;
    bool m_loading = true;
    quint64 m_generation = 0;
};
