/*
 * Lists a class's live students with an exam verdict each, and moves a chosen set of them to a new
 * grade, section and batch. The verdict is filled in two passes over one list: a locked class
 * first takes its stored final results, then students still without one are computed from their
 * marks with the class's subjects, grading bands and pass rule. A student reached by neither pass
 * keeps no result, which is not the same as a fail. The write runs in one transaction and flags
 * each moved student as unsynced.
 */
#include "features/academic/data/PromotionRepository.h"

#include <QDebug>
#include <QHash>

#include "core/database/DatabaseHelper.h"
#include "core/database/SqlConnection.h"
#include "core/database/StudentOrder.h"
#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"
#include "features/academic/data/ExamLock.h"
#include "features/academic/data/GradingSystemRepository.h"
#include "features/academic/data/PromotionSettingsRepository.h"
#include "features/academic/data/TabulationMarksSource.h"
#include "features/academic/utils/PromotionRules.h"
#include "features/academic/utils/ResultComputation.h"
#include "features/exams/data/ExamRepository.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {

// Accepts "Pass" and "Passed" in any letter case and with outer spaces, so " passed " counts.
// Everything else, an empty text included, turns into a fail in the locked pass below.
bool isPass(const QString &stored)
{
    const QString t = stored.trimmed();
    return t.compare(u"Pass"_s, Qt::CaseInsensitive) == 0 || t.compare(u"Passed"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

PromotionRepository::PromotionRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

PromotionChoices PromotionRepository::loadChoices()
{
    PromotionChoices choices;
    StudentRepository students(m_db, m_schoolId);
    choices.sourceGrades = students.getUniqueGrades();
    choices.exams = ExamRepository(m_db, m_schoolId).getExams();
    SqlStatement st = m_db.prepare(
        u"SELECT DISTINCT batch FROM students WHERE is_deleted = 0 AND batch IS NOT NULL AND school_id = ?"_s);
    st.bind(1, m_schoolId);
    while (st.step())
        choices.batches << st.text(0);
    const QVariantMap settings = students.getSchoolSettings();
    choices.schoolGrades = settings.value(u"grades"_s).toStringList();
    choices.schoolSections = settings.value(u"sections"_s).toStringList();
    // When the students yield no grades, the school's configured ones are offered instead, so the
    // source list is empty only if both are.
    if (choices.sourceGrades.isEmpty())
        choices.sourceGrades = choices.schoolGrades;
    return choices;
}

// Reads the students first and returns them without verdicts when no exam is given or nobody
// matches. Later steps only write into entries of that list, so the roll order of the query
// survives.
QList<PromotionCandidate> PromotionRepository::getStudentsWithStatus(const QString &grade, const QString &examId,
                                                                      const std::optional<QString> &batch)
{
    SqlStatement st = m_db.prepare(
        u"SELECT id, CASE WHEN last_name IS NULL OR trim(last_name) = '' THEN first_name "
        "ELSE first_name || ' ' || last_name END, roll_no, COALESCE(status, 'active'), grade, section, batch "
        "FROM students WHERE grade = ? AND school_id = ? AND is_deleted = 0 AND (? = 0 OR batch = ?) ORDER BY "_s
        + StudentOrder::byRoll());
    st.bind(1, grade);
    st.bind(2, m_schoolId);
    // A flag of 0 switches the batch test off, so one statement serves both cases. Students whose
    // batch is NULL appear only then, because NULL never equals a parameter in SQL.
    st.bind(3, batch ? 1 : 0);
    st.bind(4, batch.value_or(QString()));
    QList<PromotionCandidate> out;
    while (st.step()) {
        PromotionCandidate c;
        c.id = st.text(0);
        c.name = st.text(1);
        c.roll = st.text(2);
        c.status = st.text(3);
        c.grade = st.text(4);
        c.section = st.text(5);
        c.batch = st.text(6);
        out.append(std::move(c));
    }
    if (examId.isEmpty() || out.isEmpty())
        return out;

    // Both passes find a candidate by id through these positions, which stay right only while the
    // list is neither reordered nor resized.
    QHash<QString, qsizetype> indexOf;
    for (qsizetype i = 0; i < out.size(); ++i)
        indexOf.insert(out.at(i).id, i);

    // A locked class keeps the result it was locked with, whatever has
    // changed in its marks or rule since.
    if (ExamLock::isLocked(m_db, examId, grade)) {
        SqlStatement stored = m_db.prepare(
            u"SELECT student_id, result_status, total_obtained, total_possible, "
            "COALESCE(main_fails_count, 0) + COALESCE(opt_fails_count, 0) "
            "FROM exam_results_final WHERE exam_id = ? AND grade_level = ? AND is_deleted = 0 ORDER BY rowid"_s);
        stored.bind(1, examId);
        stored.bind(2, grade);
        while (stored.step()) {
            const auto found = indexOf.constFind(stored.text(0));
            // A stored result can belong to someone outside the list, such as a student since
            // moved to another grade or left out by the batch filter.
            if (found == indexOf.cend())
                continue;
            // Rows arrive in rowid order, so if a student has several stored results for this exam
            // and grade, the last one read overwrites the others.
            PromotionCandidate &c = out[*found];
            c.examResult = isPass(stored.text(1)) ? u"Pass"_s : u"Fail"_s;
            c.totalObtained = stored.real(2);
            c.totalFull = stored.real(3);
            // Main and optional fails added in the query; a missing count adds 0, so 2 main fails
            // with no optional count give 2.
            c.failedCount = int(stored.int64(4));
        }
    }

    // Everyone without a stored result gets the tabulation's verdict.
    bool needsComputation = false;
    // One student without a stored result is enough to start the computation, even in a locked
    // class. If everyone has one, the subjects, scale, rule and marks are not read at all.
    for (const PromotionCandidate &c : out)
        needsComputation = needsComputation || !c.examResult;
    if (!needsComputation)
        return out;

    const QList<TabulationSubject> subjects = TabulationMarksSource::subjects(m_db, examId, grade);
    const QList<GradingBand> bands =
        ResultComputation::bandsFromRows(GradingSystemRepository(m_db).fetchGradingScales(grade));
    // Stays empty when the class has no live rule, and is handed to the sheet rules that way.
    std::optional<PassRule> rule;
    if (const std::optional<QVariantMap> row = PromotionSettingsRepository(m_db).fetch(grade))
        rule = ResultComputation::passRuleFromRow(*row);

    // The tabulation lists those with a live marks row for the exam and class;
    // of two rows for one subject the later one counts, as on its sheet.
    QList<TabulationStudent> marked;
    // The two lists translate positions both ways: if the student at position 4 of the list is the
    // first with a mark, markedAt[4] becomes 0 and candidateOf[0] becomes 4. A -1 means no mark
    // has been met yet.
    QList<qsizetype> candidateOf;
    QList<qsizetype> markedAt(out.size(), -1);
    SqlStatement st2 = m_db.prepare(
        u"SELECT student_id, subject_id, marks_obtained FROM marks_entry "
        "WHERE exam_id = ? AND grade_level = ? AND school_id = ? AND is_deleted = 0 ORDER BY rowid"_s);
    st2.bind(1, examId);
    st2.bind(2, grade);
    st2.bind(3, m_schoolId);
    while (st2.step()) {
        const auto found = indexOf.constFind(st2.text(0));
        // Skipping those who already have a result keeps the computation from overwriting a locked
        // verdict.
        if (found == indexOf.cend() || out.at(*found).examResult)
            continue;
        // The reference stays valid while students are added, because markedAt has its full size
        // from the start and only the other two lists grow.
        qsizetype &at = markedAt[*found];
        if (at < 0) {
            at = marked.size();
            const PromotionCandidate &c = out.at(*found);
            TabulationStudent student;
            student.id = c.id;
            student.roll = c.roll;
            student.batch = c.batch;
            student.section = c.section;
            marked.append(std::move(student));
            candidateOf.append(*found);
        }
        // The entry id only matters to a sheet that is edited or locked.
        marked[at].marks.insert(st2.text(1), TabulationMark{st2.value(2), QString()});
    }
    const ResultComputation::SheetRules rules(grade, subjects, bands, rule);
    // Only students with a marks row get here, so the others keep no result instead of a computed
    // fail.
    for (qsizetype i = 0; i < marked.size(); ++i) {
        PromotionCandidate &c = out[candidateOf.at(i)];
        const TabulationRow verdict = rules.verdict(marked.at(i));
        c.examResult = verdict.result;
        c.totalObtained = verdict.total;
        c.totalFull = verdict.possibleTotal;
        c.failedCount = verdict.mainFails + verdict.optionalFails;
    }
    return out;
}

// Runs one prepared update per entry, all with the same timestamp. Any exception leaves the block
// before the commit, so the updates already made in this round do not stay either.
void PromotionRepository::promoteStudents(const QList<PromotionEntry> &entries)
{
    try {
        SqlTransaction tx(m_db);
        SqlStatement st = m_db.prepare(
            u"UPDATE students SET grade = ?, section = ?, batch = ?, status = ?, updated_at = ?, is_synced = 0 "
            "WHERE id = ? AND school_id = ?"_s);
        const QString now = RecordConventions::nowTimestamp();
        for (const PromotionEntry &e : entries) {
            // The order of the tests matters: a status that must be kept wins over the target, and
            // only then does an empty target become "active". A student on hold stays on hold even
            // if the round asks for "active".
            const QString status = PromotionRules::keepsStatus(e.currentStatus) ? e.currentStatus
                : e.targetStatus.isEmpty()                                     ? u"active"_s
                                                                                : e.targetStatus;
            st.bind(1, e.targetGrade);
            st.bind(2, e.targetSection);
            InputRules::checkText(u"Batch"_s, e.targetBatch);
            st.bind(3, e.targetBatch);
            st.bind(4, status);
            st.bind(5, now);
            st.bind(6, e.id);
            st.bind(7, m_schoolId);
            st.exec();
            // The statement has to be reset before the next entry can bind its values; the change
            // count checked next still belongs to this update.
            st.reset();
            // A student removed on another machine since the list was loaded:
            // better no promotion than half of one.
            if (m_db.changes() != 1)
                throw AppError(u"A student of this list is no longer in the records. Nothing was promoted; "
                               "load the students again."_s);
        }
        tx.commit();
    } catch (const AppError &error) {
        // Logged here and passed on, so the caller still learns that the round failed.
        qWarning().noquote() << u"❌ Promotion DB Error: "_s + error.message();
        throw;
    }
}
