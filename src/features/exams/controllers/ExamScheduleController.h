#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTime>
#include <QVariantMap>

#include "features/exams/models/RoutineMatrix.h"

class DatabaseHelper;

// The routine designer's state and every edit of it: classes by days of one
// exam, each cell holding its papers in order and at most one holiday.
// Edits change memory only; saveRoutine() stores the whole routine in one
// transaction. UI thread only.
class ExamScheduleController : public QObject {
    Q_OBJECT
public:
    struct Subject {
        QString id;
        QString name;
    };
    struct Link {
        QString subjectId;
        QString name;
        QString gradeLevel;
    };
    // Picks 0 .. bound-1; auto fill shuffles with it.
    using RandomSource = std::function<int(int bound)>;

    explicit ExamScheduleController(DatabaseHelper &db, QObject *parent = nullptr);

    void setRandomSource(RandomSource source) { m_random = std::move(source); }

    // Classes (1, 2, 3 when there is no student), subjects and class links.
    void loadInitialData();
    // Empties the grid and loads the exam's stored routine; a failure or a
    // missing exam leaves no exam selected and reports the error.
    void loadRoutineForExam(const QString &examId);
    // Stores the matrix as the exam's routine. Refuses, writing nothing, while
    // a class holds one subject on two days.
    void saveRoutine();

    // The menus of the app bar: the sessions of the live exams (highest
    // first) and the exams of the chosen session.
    void loadSessions();
    void chooseSession(const QString &sessionId);
    const QStringList &sessions() const { return m_sessions; }
    const QList<QVariantMap> &sessionExams() const { return m_sessionExams; }
    std::optional<QString> chosenSession() const { return m_session; }

    // Editing, in memory. A drop is refused (false) while the chosen exam's
    // routine has not landed or on a day the exam does not have, since the
    // landing routine would replace it.
    bool addSubjectToSlot(const QString &key, const ExamSlot &dragged, const QString &grade);
    bool addHolidayToSlot(const QString &key, const QString &grade);
    void removeSubjectFromSlot(const QString &key, const QString &subjectId);
    void toggleExclusion(const QString &subjectId);
    void setFilter(const QString &filter);
    // The session's new start time, given to every paper at that position.
    void pickTime(int sessionIndex, const QTime &time);
    void applyGlobalMarks(double full, double pass);
    // APPLY: the marks fields' marks to every slot in the filter. It and auto
    // fill read the fields one way; fields the marks rule refuses report
    // failed() and change nothing.
    void applyTypedMarks();
    // Spreads the unplaced papers over the days with the marks fields' marks.
    void autoGenerateRoutine();
    void setMarksTexts(const QString &full, const QString &pass);

    // Gives every non-holiday slot at the index the time.
    static void syncGlobalTime(RoutineMatrix &matrix, int sessionIndex, const QString &time);
    // "Class 5: Mathematics on 2 days" lines for each class holding a subject
    // on more than one day; empty when the routine can be saved.
    static QStringList duplicates(const RoutineMatrix &matrix);

    const QStringList &grades() const { return m_grades; }
    const QList<Subject> &subjects() const { return m_subjects; }
    const QList<Link> &links() const { return m_links; }
    const QSet<QString> &excluded() const { return m_excluded; }
    const QStringList &sessionTimes() const { return m_sessionTimes; }
    const QString &filter() const { return m_filter; }
    const RoutineMatrix &matrix() const { return m_matrix; }
    const QList<QDate> &days() const { return m_days; }
    std::optional<QString> selectedExamId() const { return m_examId; }
    // The grid holds the chosen exam's stored routine: saving, auto fill and
    // drops are on only then.
    bool isRoutineReady() const { return m_examId && m_loadedExamId == m_examId; }
    bool isLoadingRoutine() const { return m_examId && m_loadedExamId != m_examId; }
    QString fullMarksText() const { return m_fullText; }
    QString passMarksText() const { return m_passText; }
    bool isSaving() const { return m_saving; }

signals:
    void changed();
    void menusChanged();
    void saveStarted();
    void saveFinished(bool ok, const QString &message);
    // A load, menu read or auto fill that failed, as the page shows it.
    void failed(const QString &message);

private:
    struct StoredMarks {
        double full;
        double pass;
    };
    // The slot at its position in the cell: index and session time.
    QString timeFor(int index, const QString &fallback) const;
    void renumber(QList<ExamSlot> &cell) const;
    bool inFilter(const QString &key) const;
    // The marks fields as the marks rule reads them; none after failed().
    std::optional<StoredMarks> typedMarks(const QString &label);
    bool acceptsDrop(const QString &key);

    DatabaseHelper &m_db;
    RandomSource m_random;
    QStringList m_grades;
    QList<Subject> m_subjects;
    QList<Link> m_links;
    QSet<QString> m_excluded;
    QStringList m_sessionTimes{QStringLiteral("09:00 AM"), QStringLiteral("01:00 PM"), QStringLiteral("03:00 PM")};
    QString m_filter = QStringLiteral("All");
    QString m_fullText = QStringLiteral("100");
    QString m_passText = QStringLiteral("35");
    RoutineMatrix m_matrix;
    QList<QDate> m_days;
    // The exam's stored marks by class and subject, for papers placed anew.
    QHash<QString, StoredMarks> m_storedMarks;
    std::optional<QString> m_examId;
    // The exam whose routine is in the matrix.
    std::optional<QString> m_loadedExamId;
    std::optional<QString> m_session;
    QStringList m_sessions;
    QList<QVariantMap> m_sessionExams;
    bool m_saving = false;
    quint64 m_loadGeneration = 0;
    quint64 m_menuGeneration = 0;
};
