#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class DatabaseHelper;

// The school's expense categories: the six defaults, each seeded once, the loaded
// live rows (maps of column to value, by name, capitals first) and the writes.
// A write's future fails with the text to show and changes nothing; a good
// write reloads. UI thread only.
class ExpenseCategoryController : public QObject {
    Q_OBJECT
public:
    explicit ExpenseCategoryController(DatabaseHelper &db, QObject *parent = nullptr);

    // Name and description of the defaults, in the order they are inserted.
    static const QList<std::pair<QString, QString>> &defaults();
    // System-required categories, by exact name.
    static bool isProtected(const QString &name);

    const QList<QVariantMap> &categories() const { return m_categories; }
    bool isLoading() const { return m_loading; }

    // Inserts each default the school has never had (by name or by its
    // default id, deleted rows included), all or none, then loads.
    QFuture<void> seedCategoriesOnce();
    // Never fails: a failed read keeps the previous list and reports loadFailed.
    QFuture<void> loadCategories();
    QFuture<void> addCategory(const QString &name, const QString &description);
    QFuture<void> updateCategory(const QString &id, const QString &name, const QString &description);
    // Fails with "Action Denied: ..." for a protected loaded row.
    QFuture<void> deleteCategory(const QString &id);

    enum class TypeFilter { All, System, User };
    // Loaded order kept; the search is lower-cased text in name or description.
    static QList<QVariantMap> filter(const QList<QVariantMap> &rows, const QString &search, TypeFilter type);

signals:
    void changed();
    void loadFailed(const QString &message);

private:
    template<class Job>
    QFuture<void> writeThenReload(Job job);

    DatabaseHelper &m_db;
    QList<QVariantMap> m_categories;
    bool m_loading = true;
    quint64 m_loadGeneration = 0;
};
