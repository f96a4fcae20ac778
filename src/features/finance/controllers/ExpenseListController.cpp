/*
 * Reads the expense log one page at a time on the database worker and keeps only the newest
 * answer. Opening, reloading and paging all go through one read, which copies the current view,
 * numbers the request and publishes the result with a change signal. A separate static feed
 * supplies export rows and uses none of the controller's state.
 */
#include "features/finance/controllers/ExpenseListController.h"

#include <memory>

#include <QDebug>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RowSlices.h"
#include "core/utils/Await.h"
#include "core/utils/ListPage.h"
#include "features/finance/utils/ExpenseListExportHelper.h"

using namespace Qt::StringLiterals;

ExpenseListController::ExpenseListController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

QFuture<void> ExpenseListController::fetchExpenses()
{
    m_loading = true;
    // Stays set until a read that brought categories is accepted, so after a failure the next page
    // request tries them again.
    m_categoriesDue = true;
    emit changed();
    return read();
}

void ExpenseListController::setView(const Filter &filter, int rowsPerPage, int pageIndex)
{
    m_filter = filter;
    m_rowsPerPage = rowsPerPage;
    m_pageIndex = pageIndex;
}

QFuture<void> ExpenseListController::showPage(const Filter &filter, int rowsPerPage, int pageIndex)
{
    setView(filter, rowsPerPage, pageIndex);
    return read();
}

QFuture<void> ExpenseListController::read()
{
    // A page asked for while a fetch runs overtakes it, and brings its
    // categories along.
    const bool withCategories = m_categoriesDue;
    // Example: a fetch takes number 5 and a page request then takes 6. Answer 5 no longer matches
    // and is dropped, while 6 still finds the categories due and reads them too.
    const quint64 generation = ++m_generation;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([filter = m_filter, rowsPerPage = m_rowsPerPage, pageIndex = m_pageIndex,
                  withCategories](SqlConnection &c) {
            ExpenseRepository expenses(c);
            Page page;
            // The summary comes first because its count is needed to turn the requested page into
            // valid row bounds.
            page.summary = expenses.getLogSummary(filter);
            const ListPage at = ListPage::of(page.summary.count, rowsPerPage, pageIndex);
            page.index = at.index;
            page.rows = expenses.getLogRows(filter, at.start, at.end - at.start);
            if (withCategories)
                page.categories = expenses.getLogCategoryNames();
            return page;
        }),
        [this, promise, generation](const Page &page) {
            if (generation == m_generation) {
                m_page = page;
                if (page.categories) {
                    m_categories = *page.categories;
                    m_categoriesDue = false;
                }
                m_loading = false;
                emit changed();
            }
            // Finished even for an overtaken answer, otherwise whoever waits on that future would
            // never be released.
            promise->finish();
        },
        [this, promise, generation](const std::exception_ptr &error) {
            qWarning().noquote() << u"Error fetching expenses: "_s + errorText(error);
            // Only the newest request may end the loading state. The rows and categories already
            // held stay as they were.
            if (generation == m_generation) {
                m_loading = false;
                emit changed();
            }
            promise->finish();
        },
        this);
    return promise->future();
}

// The lambda holds its own copy of the filter, so the feed does not depend on the caller's.
// `after` is passed by reference through to the repository, so the reading position can move on
// from slice to slice.
PdfTableRows ExpenseListController::exportFeed(DatabaseHelper &db, const Filter &filter, bool all)
{
    return RowSlices::feed(db, [filter = all ? Filter::everything() : filter](SqlConnection &c, int limit,
                                                                               QVariantList &after) {
        return ExpenseListExportHelper::mapExpensesToData(ExpenseRepository(c).getLogRowsAfter(filter, limit, after));
    });
}

