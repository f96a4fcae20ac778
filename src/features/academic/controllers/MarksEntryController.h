#pragma once

#include <optional>

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "features/academic/models/MarksSheet.h"

class DatabaseHelper;

// The marks entry page's data: the exam, class and section lists, the
// selection, whether the exam is locked for the class, the class's subjects
// with the exam's limits, and the marks sheet, edited in memory until saved.
// Loads and saves run on the database worker; every outcome the user should
// read comes out through message(). UI thread only.
class MarksEntryController : public QObject {
    Q_OBJECT
public:
    enum class Tone { Info, Success, Warning, Error };
    struct Limits {
        double full = 100.0;
        double pass = 35.0;
    };
    static constexpr int kMessageMs = 4000;
    static constexpr int kLimitMessageMs = 1000;
    static const QStringList &gradeLetters();

    explicit MarksEntryController(DatabaseHelper &db, QObject *parent = nullptr);

    // Exams (every session), classes and sections.
    QFuture<void> loadFilters();
    // Each change reloads the subject list of the class and empties the sheet.
    void selectExam(const std::optional<QString> &examId);
    void selectGrade(const std::optional<QString> &grade);
    // The page's pending section ("All" or none for every section) and subject
    // (none for all) become the selection; then the lock and the sheet load.
    QFuture<void> load(const std::optional<QString> &section, const std::optional<QString> &subjectId);
    // Checks the typed marks, then stores the whole sheet (or the selected
    // subject's column) in one transaction that first checks the lock again,
    // then reloads.
    QFuture<void> saveAllMarks();

    const QList<QVariantMap> &exams() const { return m_exams; }
    const QStringList &classes() const { return m_classes; }
    const QStringList &sections() const { return m_sections; }
    const QList<SheetSubject> &subjects() const { return m_subjects; }
    const MarksSheet &sheet() const { return m_sheet; }
    const QList<QVariantMap> &routineRows() const { return m_routine; }
    std::optional<QString> selectedExamId() const { return m_examId; }
    std::optional<QString> selectedGrade() const { return m_grade; }
    std::optional<QString> selectedSection() const { return m_section; }
    std::optional<QString> selectedSubjectId() const { return m_subjectId; }
    QString selectedExamName() const;
    bool isLocked() const { return m_locked; }
    bool isLoading() const { return m_loading; }
    // A sheet from a successful load, neither locked nor busy.
    bool canSave() const;

    // The subjects the grid shows: the selected one, or all when none is
    // selected or the selection is not in the list.
    QList<SheetSubject> shownSubjects() const;
    // The exam's full and pass marks for the subject in the selected class;
    // 100 and 35 where the routine has none.
    Limits limits(const QString &subjectId) const;
    QHash<QString, double> fullMarksBySubject() const;

    // Edits of one sheet row (by its index in the sheet). A marks text above
    // the full marks is refused with "Max allowed: " and the limit, and the
    // cell keeps its value.
    bool setMark(int row, const QString &subjectId, const QString &text);
    void setGradeLetter(int row, const QString &subjectId, const QString &letter);
    // Absent empties every subject's cell (keeping the row ids); Present keeps them.
    void setAbsent(int row, bool absent);
    // An import's result takes the sheet's place.
    void replaceSheet(const MarksSheet &sheet);

    // "ABS", or the sum of the marks subjects with one decimal.
    static QString totalText(const MarksSheetRow &row, const QList<SheetSubject> &subjects);
    // The column label: the name over "(GRADE)" or "(full/pass)".
    static QString headerLabel(const SheetSubject &subject);
    // The records a save stores, or none and the reason when a marks cell
    // holds a text that is not a number.
    QList<MarksSaveRecord> saveRecords(QString *error) const;

signals:
    // Lists, selection, flags or subjects changed.
    void changed();
    // The sheet was replaced as a whole (load, import, class change).
    void sheetReset();
    // One row's cells changed.
    void rowChanged(int row);
    void message(MarksEntryController::Tone tone, const QString &text, int ms);

private:
    void loadSubjectsForFilter();
    QFuture<void> fetchMarksSheet();
    void setLoading(bool loading);
    MarksCell &cell(int row, const QString &subjectId);

    DatabaseHelper &m_db;
    QList<QVariantMap> m_exams;
    QStringList m_classes;
    QStringList m_sections;
    QList<SheetSubject> m_subjects;
    QList<QVariantMap> m_routine;
    MarksSheet m_sheet;
    std::optional<QString> m_examId;
    std::optional<QString> m_grade;
    std::optional<QString> m_section;
    std::optional<QString> m_subjectId;
    bool m_locked = false;
    bool m_loading = false;
    bool m_loaded = false;
    quint64 m_subjectGeneration = 0;
    quint64 m_sheetGeneration = 0;
};
