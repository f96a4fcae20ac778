/*
 * Takes one exam and class from selection to final results. The jobs on the database worker are
 * handed copies of the values they need and return plain ones; continuations on the UI thread put
 * those into the members and emit changed(). setSelection() decides what the next
 * fetchTabulationData() reads, while lockExam() works from the sheet that run left behind, so a
 * fetch has to come first. m_loading and m_locking keep a fetch and a lock from overlapping; each
 * is set before its job is queued and cleared on success and on failure.
 */
#include "features/academic/controllers/TabulationController.h"

#include <algorithm>

#include <QSet>
#include <QtDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/WhileAlive.h"
#include "features/academic/data/ExamLock.h"
#include "features/academic/data/GradingSystemRepository.h"
#include "features/academic/data/MarksRepository.h"
#include "features/academic/data/TabulationMarksSource.h"
#include "features/academic/data/TabulationRepository.h"
#include "features/academic/utils/ResultComputation.h"
#include "features/exams/data/ExamRepository.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {
// Carries everything loadInitial() reads back to the UI thread as one value, so the selector
// members are filled together and never touched from the worker.
struct Initial {
    QList<QVariantMap> exams;
    QStringList grades;
    QStringList sections;
    QString schoolName;
};
} // namespace

TabulationController::TabulationController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void TabulationController::loadInitial()
{
    onUi(m_db.run([](SqlConnection &c) {
            Initial out;
            ExamRepository exams(c, RecordConventions::kSchoolKey);
            out.exams = exams.getExams();
            // With no school record the name is just empty; the exams and classes still load.
            out.schoolName = exams.getSchoolInfo().value_or(QVariantMap()).value(u"name"_s).toString();
            auto lists = StudentRepository(c, RecordConventions::kSchoolKey).getDistinctClassesAndSections();
            out.grades = std::move(lists.grades);
            out.sections = std::move(lists.sections);
            return out;
        }))
        .then(whileAlive(this,
              [this](const Initial &initial) {
                  m_exams = initial.exams;
                  m_grades = initial.grades;
                  m_sections = initial.sections;
                  m_schoolName = initial.schoolName;
                  // The set drops repeats, as many exams share a session. Exams without a session
                  // add no year, so examsOfYear() does not reach them.
                  QSet<QString> years;
                  for (const QVariantMap &exam : std::as_const(m_exams)) {
                      const QVariant session = exam.value(u"session_id"_s);
                      if (!session.isNull() && !session.toString().isEmpty())
                          years.insert(session.toString());
                  }
                  m_years = QStringList(years.cbegin(), years.cend());
                  // A set has no order, so the years are sorted here, newest first. The comparison
                  // is by text: "2023", "2025", "2024" become "2025", "2024", "2023".
                  std::sort(m_years.begin(), m_years.end(), std::greater<QString>());
                  emit changed();
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            // The lists of an earlier load stay as they were; only the message goes out.
            emit failed(u"Could not load the exams and classes: "_s + QString::fromUtf8(e.what()));
        }));
}

QList<QVariantMap> TabulationController::examsOfYear(const QString &year) const
{
    QList<QVariantMap> out;
    // An exam without a session reads as empty text, so an empty year would otherwise match all of
    // those.
    if (year.isEmpty())
        return out;
    for (const QVariantMap &exam : m_exams) {
        if (exam.value(u"session_id"_s).toString() == year)
            out << exam;
    }
    return out;
}

void TabulationController::setSelection(const QString &examId, const QString &grade, const QString &section)
{
    // Only the selection changes. The sheet and the lock flag still describe the earlier one until
    // fetchTabulationData() or checkLockStatus() has run.
    m_examId = examId;
    m_grade = grade;
    // Empty and "All" mean the same, and one spelling is kept.
    m_section = isAllSections(section) ? u"All"_s : section;
}

QFuture<void> TabulationController::checkLockStatus()
{
    if (m_examId.isEmpty() || m_grade.isEmpty())
        return QtFuture::makeReadyFuture();
    // The job gets copies, because the selection may change on the UI thread while it runs. The
    // same copies show afterwards whether the answer is still wanted.
    const QString exam = m_examId;
    const QString grade = m_grade;
    return onUi(m_db
        .run([exam, grade](SqlConnection &c) { return ExamLock::isLocked(c, exam, grade); }))
        .then(whileAlive(this,
              [this, exam, grade](bool locked) {
                  // Drops a late answer: if class 9 was asked for and the user has since moved to
                  // class 10, the flag of class 9 must not appear under class 10.
                  if (exam == m_examId && grade == m_grade) {
                      m_locked = locked;
                      emit changed();
                  }
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            emit failed(u"Could not read the lock state: "_s + QString::fromUtf8(e.what()));
        }));
}

// Static, so that it cannot touch members from the worker. There are three outcomes: stored rows
// of a locked class, a refusal without rows, or a live computation.
TabulationController::Computed TabulationController::compute(SqlConnection &c, const QString &examId,
                                                              const QString &grade, const QString &section)
{
    TabulationRepository results(c, RecordConventions::kSchoolKey);
    Computed out;
    out.locked = ExamLock::isLocked(c, examId, grade);
    out.sheet.examId = examId;
    out.sheet.grade = grade;
    out.sheet.section = isAllSections(section) ? u"All"_s : section;
    out.sheet.subjects = TabulationMarksSource::subjects(c, examId, grade);

    // A lock does not promise stored rows: an exam whose own is_locked flag is set counts as
    // locked even when this class has no results. The sheet is then computed live, but locked
    // stays true, so canLock() refuses it.
    if (out.locked) {
        QList<TabulationRow> stored = results.storedRows(examId, grade);
        if (!stored.isEmpty()) {
            // Stored results carry no order of their own; they read best in
            // the order the live sheet had.
            ResultComputation::sortRows(stored);
            out.sheet.stored = true;
            out.sheet.rows = stored;
            return out;
        }
    }

    // Tells fetchTabulationData() to replace the bands and the pass rule. It is set before the
    // scale check, so a refused class also clears those of the previous sheet instead of leaving
    // them beside an empty one.
    out.live = true;
    GradingSystemRepository scales(c);
    if (!scales.classesWithoutScale({grade}).isEmpty()) {
        // Returned rather than thrown: the run counts as finished, the sheet comes back without
        // rows and refusal() gives the reason, with no failed() signal.
        out.refusal = GradingSystemRepository::noScaleMessage({grade});
        return out;
    }
    const QList<QVariantMap> ranges = scales.fetchGradingScales(grade);
    out.bands = ResultComputation::bandsFromRows(ranges);
    // A class without promotion settings leaves the rule empty, and computeSheet() is handed that
    // empty value.
    if (const std::optional<QVariantMap> rule = PromotionSettingsRepository(c).fetch(grade))
        out.rule = ResultComputation::passRuleFromRow(*rule);
    QList<TabulationStudent> students =
        TabulationMarksSource::students(c, examId, grade, isAllSections(section) ? QString() : section);
    out.sheet.rows =
        ResultComputation::computeSheet(std::move(students), grade, out.sheet.subjects, out.bands, out.rule);
    return out;
}

QFuture<void> TabulationController::fetchTabulationData()
{
    // One run at a time: a late run finishing after a newer one would put one
    // exam's rows under another's selection, and the lock would store them.
    if (m_examId.isEmpty() || m_grade.isEmpty() || m_loading || m_locking)
        return QtFuture::makeReadyFuture();
    // Set before the job is queued, so a second call made meanwhile is turned away. Both
    // continuations must clear it, or fetching and locking would stay refused.
    m_loading = true;
    emit changed();
    const QString exam = m_examId;
    const QString grade = m_grade;
    const QString section = m_section;
    return onUi(m_db.run([exam, grade, section](SqlConnection &c) { return compute(c, exam, grade, section); }))
        .then(whileAlive(this,
              [this](const Computed &computed) {
                  m_locked = computed.locked;
                  m_sheet = computed.sheet;
                  m_refusal = computed.refusal;
                  ++m_sheetSerial;
                  // A stored sheet brings no bands or rule of its own, so those of the last live
                  // run are kept.
                  if (computed.live) {
                      m_bands = computed.bands;
                      m_rule = computed.rule;
                  }
                  m_loading = false;
                  emit changed();
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            const QString error = QString::fromUtf8(e.what());
            qWarning().noquote() << u"❌ Error in Tabulation: "_s + error;
            // An old sheet left standing would look like the answer to this run.
            m_sheet = TabulationSheet();
            m_refusal.clear();
            // Emptying the sheet replaces it too; without a new serial, a page that watches it
            // would keep the old rows.
            ++m_sheetSerial;
            m_loading = false;
            emit changed();
            emit failed(u"Could not generate the sheet: "_s + error);
        }));
}

bool TabulationController::canLock() const
{
    // Judged by the section the sheet was computed for, not by the selector: a sheet of "All" can
    // still be locked after the user picks section "A". A refused or failed run has no rows and so
    // cannot be locked.
    return !m_locked && !m_locking && !m_loading && !m_sheet.stored && !m_sheet.rows.isEmpty()
        && isAllSections(m_sheet.section);
}

void TabulationController::writeLock(SqlConnection &c, const TabulationSheet &sheet)
{
    // Refused before anything is frozen: the scale may have gone since the sheet was made.
    GradingSystemRepository(c).requireScale(sheet.grade);
    // The snapshots commit first, in their own transaction; should the
    // results then fail, the class stays open and the next lock rewrites them.
    const QList<MarksSnapshot> snapshots = TabulationRepository::snapshotRecords(sheet.rows, sheet.subjects);
    if (!snapshots.isEmpty())
        MarksRepository(c).updateMarksSnapshots(snapshots);
    // The results must appear together. One result row is enough for ExamLock::isLocked(), so a
    // partly written set would lock the class with students missing.
    SqlTransaction transaction(c);
    TabulationRepository(c, RecordConventions::kSchoolKey).saveFinalResults(sheet.examId, sheet.rows);
    transaction.commit();
}

QFuture<void> TabulationController::lockExam()
{
    if (!canLock())
        return QtFuture::makeReadyFuture();
    m_locking = true;
    emit changed();
    // The worker gets its own copy of the sheet on screen, so what is stored is what the user saw,
    // even if marks were edited after it was computed.
    const TabulationSheet sheet = m_sheet;
    return onUi(m_db
        .run([sheet](SqlConnection &c) {
            writeLock(c, sheet);
            // The flag is read back from the database by the same test as everywhere else, not
            // assumed from the writes having gone through.
            return ExamLock::isLocked(c, sheet.examId, sheet.grade);
        }))
        .then(whileAlive(this,
              [this](bool locked) {
                  m_locking = false;
                  m_locked = locked;
                  qInfo().noquote() << u"✅ All Subject GPs and Final Results snapshotted!"_s;
                  // State first, outcome second: whoever handles lockFinished() already finds
                  // isLocking() false and the new lock flag in place.
                  emit changed();
                  emit lockFinished(true);
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            // The sheet is kept, so the lock can be tried again without a new run.
            m_locking = false;
            emit changed();
            emit failed(u"Could not lock the results: "_s + QString::fromUtf8(e.what()));
            emit lockFinished(false);
        }));
}
