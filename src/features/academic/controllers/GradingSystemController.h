#pragma once

#include <optional>

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "features/academic/data/GradingSystemRepository.h"

class DatabaseHelper;

// The "GRADING SCALE" tab's data: the class list, the loaded ranges, the
// class filter, search and sort of the groups, range entry and the copy of a
// scale. Database failures end the busy state and come out through failed().
// UI thread only.
class GradingSystemController : public QObject {
    Q_OBJECT
public:
    struct Group {
        QString grade;
        QList<QVariantMap> ranges;
    };

    explicit GradingSystemController(DatabaseHelper &db, QObject *parent = nullptr);

    // The class list, then the ranges of the class filter.
    void load();
    void fetchGradingScales(const QString &grade);

    // The typed fields of the add dialog: the trimmed, upper-cased symbol
    // without spaces, and the numbers; or the refusal text.
    static std::optional<GradeRange> readEntry(const QString &symbolText, const QString &grade,
                                               const QString &minText, const QString &maxText,
                                               const QString &gradePointText, QString *refusal);
    // Checks and stores a typed range. The future holds the refusal text, or
    // an empty text when the range was stored or the write failed (then failed()
    // has the error); nothing is written on a refusal.
    QFuture<QString> enterRange(const QString &symbolText, const QString &grade, const QString &minText,
                                const QString &maxText, const QString &gradePointText);
    void deleteGradeRange(const QString &id, const QString &classFilter);
    // Replaces the ranges of every target with copies of the source's live
    // ranges in one transaction; nothing happens when the source has none.
    // Completes after the copy either way.
    QFuture<void> bulkCopyGradingScales(const QString &source, const QStringList &targets);

    const QStringList &classList() const { return m_classes; }
    const QList<QVariantMap> &ranges() const { return m_ranges; }
    bool isBusy() const { return m_busy; }

    QString classFilter() const { return m_classFilter; }
    void setClassFilter(const QString &grade); // reloads
    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    bool ascending() const { return m_ascending; }
    void toggleAscending();

    // The groups shown, in class-list order.
    QList<Group> groups() const;
    QList<QStringList> exportRows(bool allLoaded) const;
    static QStringList exportHeaders();

    // "90.0% - 100.0%" and "4.00".
    static QString rangeText(const QVariant &minimum, const QVariant &maximum);
    static QString gradePointText(const QVariant &gradePoint);

signals:
    void changed();
    void failed(const QString &message);

private:
    void fail(const QString &message);

    DatabaseHelper &m_db;
    QStringList m_classes;
    QList<QVariantMap> m_ranges;
    bool m_busy = false;
    quint64 m_loadGeneration = 0;
    QString m_classFilter = QStringLiteral("All");
    QString m_search;
    bool m_ascending = false;
};
