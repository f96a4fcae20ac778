#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class SqlConnection;

// One grade range of a class's scale as entered.
struct GradeRange {
    QString symbol;
    QString grade;
    double minimum = 0;
    double maximum = 0;
    double gradePoint = 0;
};

// Statements on `grading_systems`. Runs on the database worker; construct it
// inside a DatabaseHelper job.
class GradingSystemRepository {
public:
    explicit GradingSystemRepository(SqlConnection &connection) : m_db(connection) {}

    // Live ranges of one class, or of every class for "All", by class, then
    // highest minimum first.
    QList<QVariantMap> fetchGradingScales(const QString &grade);
    // The stored symbols of the class's live ranges.
    QStringList liveSymbols(const QString &grade);
    // Results are graded by the class's scale: without one every passing
    // mark would print F. The classes of `grades` that grade a subject by
    // marks and have no live range, in the order given.
    QStringList classesWithoutScale(const QStringList &grades);
    // Refuses, with noScaleMessage, results for such a class.
    void requireScale(const QString &grade);
    // What a page says of classes without a scale, and where to set one.
    static QString noScaleMessage(const QStringList &grades);

    // A new row under a new id; returns the id.
    QString insertRange(const GradeRange &range);
    void deleteRange(const QString &id);
    // Marks every row of each target deleted and copies the source's live
    // ranges to it. Returns how many ranges the source has; with none nothing
    // is written. The caller runs it inside one transaction.
    int bulkCopy(const QString &source, const QStringList &targets);

private:
    SqlConnection &m_db;
};
