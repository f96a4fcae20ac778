#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class DatabaseHelper;

// The fee setup page's data: the live categories (reseeded when none is
// left), the grades to apply a fee to, the search and grade filter, and the
// category writes. Writes return a future that fails with the text to show.
// UI thread only.
class FeeSetupController : public QObject {
    Q_OBJECT
public:
    explicit FeeSetupController(DatabaseHelper &db, QObject *parent = nullptr);

    static const QStringList &frequencies();
    // No delete action, and the frequency is fixed when editing.
    static bool isProtected(const QString &name);
    // No edit action either.
    static bool isLocked(const QString &name);

    // Reads the categories; with none left, reseeds the protected names first.
    void refreshFees();
    void fetchGrades();

    // amountText is what the user typed; an empty or non-numeric amount is
    // refused before anything is written.
    QFuture<void> saveFee(const QString &name, const QString &frequency, const QString &grade, const QString &amountText);
    QFuture<void> updateFee(const QString &id, const QString &frequency, const QString &grade, const QString &amountText);
    QFuture<void> deleteFee(const QString &id);

    bool isLoading() const { return m_loading; }
    const QList<QVariantMap> &categories() const { return m_categories; }
    const QStringList &grades() const { return m_grades; }

    QString search() const { return m_search; }
    void setSearch(const QString &text);
    QString gradeFilter() const { return m_gradeFilter; }
    void setGradeFilter(const QString &grade);
    // The categories the table shows under the search and the grade filter.
    QList<QVariantMap> visibleCategories() const;

    // The amount as typed, or an AppError with the message for the user.
    static double readAmount(const QString &text);

signals:
    void changed();
    void loadFailed(const QString &message);

private:
    DatabaseHelper &m_db;
    QList<QVariantMap> m_categories;
    QStringList m_grades;
    bool m_loading = true;
    QString m_search;
    QString m_gradeFilter = QStringLiteral("All");
    quint64 m_loadGeneration = 0;
};
