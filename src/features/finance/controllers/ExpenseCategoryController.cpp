/*
 * Keeps the list of expense categories in step with the database: it seeds the defaults, loads the
 * rows, and adds, renames and soft-deletes them. Add, update and delete pass a job to
 * writeThenReload, which starts loadCategories after a success and passes a failure on through the
 * future. Loads carry a generation number, so an older answer cannot replace the list of a newer
 * one. Update and delete take an id but act on the name behind it, which keeps rows sharing a name
 * alike.
 */
#include "features/finance/controllers/ExpenseCategoryController.h"

#include <memory>

#include <QDebug>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "core/utils/InputRules.h"
#include "features/finance/data/ExpenseRepository.h"

using namespace Qt::StringLiterals;

namespace {
// Binds five values in column order: id, school, name, description, timestamp. New rows start with
// is_synced and is_deleted at 0.
const QString kInsertSql = u"INSERT INTO expense_categories (id, school_id, name, description, updated_at, is_synced, "
                           "is_deleted) VALUES (?, ?, ?, ?, ?, 0, 0)"_s;
// The list shows one row per name, so a change reaches every live row of the
// name (two offices may hold it under two ids).
const QString kSameName = u"school_id = ? AND is_deleted = 0 AND name = ?"_s;

QString nameOf(SqlConnection &c, const QString &id)
{
    return c.scalar(u"SELECT name FROM expense_categories WHERE id = ? AND school_id = ?"_s,
                    {id, RecordConventions::kSchoolKey})
        .toString();
}

// Runs inside the write job ahead of the SQL, so a refused text reaches the caller through the
// same future as a database error.
void checkTexts(const QString &name, const QString &description)
{
    InputRules::checkText(u"Category Name"_s, name);
    InputRules::checkRemarks(u"Description"_s, description);
}
} // namespace

ExpenseCategoryController::ExpenseCategoryController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

const QList<std::pair<QString, QString>> &ExpenseCategoryController::defaults()
{
    return ExpenseRepository::defaultCategories();
}

bool ExpenseCategoryController::isProtected(const QString &name)
{
    // The comparison is exact and case-sensitive: "Salaries" is protected, "salaries" is not.
    return name == u"Salaries" || name == u"Staff Advance" || name == u"Vehicles";
}

QFuture<void> ExpenseCategoryController::seedCategoriesOnce()
{
    // QPromise can be moved but not copied, so the success and failure callbacks share one through
    // a shared_ptr.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // All or none, so a failure midway is reported once and nothing half-seeded shows.
    await(
        m_db.transaction([](SqlConnection &c) { ExpenseRepository(c).seedDefaultCategories(); }),
        [this, promise] { await(loadCategories(), [promise] { promise->finish(); }, [promise](const std::exception_ptr &) { promise->finish(); }, this); },
        [this, promise](const std::exception_ptr &error) {
            const QString message = errorText(error);
            qWarning().noquote() << u"Error seeding expense categories: "_s + message;
            emit loadFailed(message);
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

QFuture<void> ExpenseCategoryController::loadCategories()
{
    const quint64 generation = ++m_loadGeneration;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([](SqlConnection &c) { return ExpenseRepository(c).getCategoryRows(); }),
        [this, promise, generation](const QList<QVariantMap> &rows) {
            // A superseded answer leaves the list alone, yet its promise is finished below, so
            // whoever waits on that older load is released.
            if (generation == m_loadGeneration) {
                m_categories = rows;
                m_loading = false;
                emit changed();
            }
            promise->finish();
        },
        [this, promise](const std::exception_ptr &error) {
            const QString message = errorText(error);
            qWarning().noquote() << u"Error loading expense categories: "_s + message;
            emit loadFailed(message);
            promise->finish();
        },
        this);
    return promise->future();
}

// The job runs outside an explicit transaction, which suits the callers here, as each issues a
// single write statement. An exception thrown in the job skips the reload and becomes the future's
// error.
template<class Job>
QFuture<void> ExpenseCategoryController::writeThenReload(Job job)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run(std::move(job)),
        [this, promise] {
            // The reload is started but not awaited, so the returned future can finish while
            // categories() still holds the old list; changed() announces the new one.
            loadCategories();
            promise->finish();
        },
        [promise](const std::exception_ptr &error) {
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

QFuture<void> ExpenseCategoryController::addCategory(const QString &name, const QString &description)
{
    return writeThenReload([name, description](SqlConnection &c) {
        checkTexts(name, description);
        c.exec(kInsertSql, {RecordConventions::newUuid(), RecordConventions::kSchoolKey, name, description,
                            RecordConventions::nowTimestamp()});
    });
}

QFuture<void> ExpenseCategoryController::updateCategory(const QString &id, const QString &name,
                                                        const QString &description)
{
    // nameOf is evaluated while the bindings are built, before the UPDATE runs, so it yields the
    // old name. If "Fuel" is live under two ids, renaming either one to "Diesel" renames both.
    return writeThenReload([id, name, description](SqlConnection &c) {
        checkTexts(name, description);
        c.exec(u"UPDATE expense_categories SET name = ?, description = ?, updated_at = ?, is_synced = 0 WHERE "_s
                   + kSameName,
               {name, description, RecordConventions::nowTimestamp(), RecordConventions::kSchoolKey, nameOf(c, id)});
    });
}

QFuture<void> ExpenseCategoryController::deleteCategory(const QString &id)
{
    // Protection is judged on the loaded list, before any database work starts.
    for (const QVariantMap &row : std::as_const(m_categories)) {
        const QString name = row.value(u"name"_s).toString();
        if (row.value(u"id"_s).toString() == id && isProtected(name)) {
            QPromise<void> refused;
            refused.start();
            refused.setException(std::make_exception_ptr(
                AppError(u"Action Denied: '%1' is a system-required category."_s.arg(name))));
            // The future outlives this local promise, and finishing it first matters: destroying
            // an unfinished QPromise cancels its future.
            refused.finish();
            return refused.future();
        }
    }
    return writeThenReload([id](SqlConnection &c) {
        // The rows stay in the table with is_deleted set, and is_synced returns to 0 as it does
        // for an edit.
        c.exec(u"UPDATE expense_categories SET is_deleted = 1, is_synced = 0, updated_at = ? WHERE "_s + kSameName,
               {RecordConventions::nowTimestamp(), RecordConventions::kSchoolKey, nameOf(c, id)});
    });
}

// A row must pass both the text test and the type test. An empty search matches every row, since
// contains() is true for an empty needle. Searching "sal" with TypeFilter::User finds "Salaries"
// by text but then drops it as a system category.
QList<QVariantMap> ExpenseCategoryController::filter(const QList<QVariantMap> &rows, const QString &search,
                                                     TypeFilter type)
{
    const QString needle = search.toLower();
    QList<QVariantMap> out;
    for (const QVariantMap &row : rows) {
        const QString name = row.value(u"name"_s).toString();
        if (!name.toLower().contains(needle) && !row.value(u"description"_s).toString().toLower().contains(needle))
            continue;
        const bool system = isProtected(name);
        if ((type == TypeFilter::System && !system) || (type == TypeFilter::User && system))
            continue;
        out.append(row);
    }
    return out;
}
