#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "features/academic/data/PromotionSettingsRepository.h"
#include "features/academic/models/TabulationRow.h"

class DatabaseHelper;
class SqlConnection;

// The tabulation sheet of an exam and class: the selector lists, the lock
// state, the computed or stored sheet, and the lock. The sheet keeps the exam,
// class and section it was computed for, and the lock writes exactly those.
// Database work and the computation run on the worker; failures come out
// through failed(). UI thread only.
class TabulationController : public QObject {
    Q_OBJECT
public:
    explicit TabulationController(DatabaseHelper &db, QObject *parent = nullptr);

    // The exams, classes, sections and years of the selectors.
    void loadInitial();
    const QList<QVariantMap> &exams() const { return m_exams; }
    const QStringList &years() const { return m_years; }
    // The school's name for the sheet's printed heading.
    const QString &schoolName() const { return m_schoolName; }
    const QStringList &grades() const { return m_grades; }
    const QStringList &sections() const { return m_sections; }
    // The exams whose session is the year, newest first.
    QList<QVariantMap> examsOfYear(const QString &year) const;

    // What the next Generate computes; section "All" or empty for every section.
    void setSelection(const QString &examId, const QString &grade, const QString &section);
    QString selectedExamId() const { return m_examId; }
    QString selectedGrade() const { return m_grade; }
    QString selectedSection() const { return m_section; }

    // Refreshes the lock flag of the selected exam and class.
    QFuture<void> checkLockStatus();
    // Computes (or reads back, once locked) the sheet of the selection. A
    // second run while one is under way is refused: its future is finished.
    QFuture<void> fetchTabulationData();
    // Stores the sheet as the final results and freezes its marks, then
    // refreshes the lock flag. lockFinished() tells the outcome.
    QFuture<void> lockExam();

    bool isLocked() const { return m_locked; }
    bool isLoading() const { return m_loading; }
    bool isLocking() const { return m_locking; }
    // A sheet of every section that is not locked yet: the lock covers the
    // whole class, so a one-section sheet would leave the others unlocked for good.
    bool canLock() const;
    const TabulationSheet &sheet() const { return m_sheet; }
    // Why the last run made no sheet although it ran: the class has no
    // grading scale. Empty otherwise.
    const QString &refusal() const { return m_refusal; }
    // Changes whenever the sheet is replaced, so a page redoes its rows only then.
    quint64 sheetSerial() const { return m_sheetSerial; }
    const QList<GradingBand> &gradingBands() const { return m_bands; }
    const std::optional<PassRule> &passRule() const { return m_rule; }

    static bool isAllSections(const QString &section)
    {
        return section.isEmpty() || section == QLatin1String("All");
    }

    // The sheet of an exam and class as the worker computes it: the stored
    // results once locked, else the live computation. Runs on the database worker.
    struct Computed {
        bool locked = false;
        TabulationSheet sheet;
        QList<GradingBand> bands;
        std::optional<PassRule> rule;
        bool live = false;
        QString refusal; // no sheet: the class has no grading scale
    };
    static Computed compute(SqlConnection &connection, const QString &examId, const QString &grade,
                            const QString &section);
    // The lock's writes on the worker: marks snapshots in their own
    // transaction first, then the final results in one transaction. A class
    // without a grading scale is refused before either.
    static void writeLock(SqlConnection &connection, const TabulationSheet &sheet);

signals:
    void changed();
    void failed(const QString &message);
    void lockFinished(bool ok);

private:
    DatabaseHelper &m_db;
    QList<QVariantMap> m_exams;
    QStringList m_years;
    QString m_schoolName;
    QStringList m_grades;
    QStringList m_sections;

    QString m_examId;
    QString m_grade;
    QString m_section;

    bool m_locked = false;
    bool m_loading = false;
    bool m_locking = false;
    TabulationSheet m_sheet;
    QString m_refusal;
    quint64 m_sheetSerial = 0;
    QList<GradingBand> m_bands;
    std::optional<PassRule> m_rule;
};
