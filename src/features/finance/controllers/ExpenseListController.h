#pragma once

#include "core/pdf/PdfTable.h"

#include <optional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include "core/database/SqlRow.h"
#include "core/utils/Decimal.h"
#include "features/finance/data/ExpenseRepository.h"

class DatabaseHelper;

// The expense log's shown page, its filter's count and total, and the
// category choices. It holds only the page: filtering, ordering, paging and
// the total happen in SQL on the worker, and the export reads its rows when
// asked. The log dates an expense by when it was written (`updated_at`), not
// by its expense date. UI thread only.
class ExpenseListController : public QObject {
    Q_OBJECT
public:
    using Filter = ExpenseRepository::LogFilter;

    explicit ExpenseListController(DatabaseHelper &db, QObject *parent = nullptr);

    bool isLoading() const { return m_loading; }
    // The shown page, most recently written first.
    const QList<SqlRow> &pageRows() const { return m_page.rows; }
    // Zero-based; a page past the end falls back to the last.
    int pageIndex() const { return m_page.index; }
    qsizetype matchCount() const { return m_page.summary.count; }
    Decimal matchTotal() const { return m_page.summary.total; }
    // Category names of the school's expenses, the most recently used first.
    const QStringList &categoryNames() const { return m_categories; }

    // The category choices and the page afresh (opening and "LOAD"). Never
    // fails: a failed read keeps the previous rows.
    QFuture<void> fetchExpenses();
    // The page the next read shows, without reading it.
    void setView(const Filter &filter, int rowsPerPage, int pageIndex);
    // The page of `filter`; a newer call overtakes one still running.
    QFuture<void> showPage(const Filter &filter, int rowsPerPage, int pageIndex);

    // Export rows, read when asked: the filter's every row or every live
    // expense, handed on as read, a slice per database job, so a long log is
    // never held whole. Run on a pool thread, which it blocks.
    static PdfTableRows exportFeed(DatabaseHelper &db, const Filter &filter, bool all);

signals:
    void changed();

private:
    struct Page {
        QList<SqlRow> rows;
        ExpenseRepository::LogSummary summary;
        int index = 0;
        std::optional<QStringList> categories;
    };
    QFuture<void> read();

    DatabaseHelper &m_db;
    Filter m_filter;
    int m_rowsPerPage = 15;
    int m_pageIndex = 0;
    Page m_page;
    QStringList m_categories;
    bool m_loading = true;
    bool m_categoriesDue = false;
    quint64 m_generation = 0;
};
