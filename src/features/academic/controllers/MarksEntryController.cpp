/*
 * Runs the marks sheet from choosing an exam and class to saving the typed cells. Choosing either
 * one discards the sheet and reloads the subjects; load() then reads the lock, the students' marks
 * and the routine together. Edits change m_sheet in memory only, and saveAllMarks() turns it into
 * records, writes them in one transaction and loads the sheet again. Separate counters for
 * subjects and sheet drop answers to an earlier choice. m_loaded, m_locked and m_loading together
 * decide through canSave() whether a save may start.
 */
#include "features/academic/controllers/MarksEntryController.h"

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/AppError.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"
#include "features/academic/data/ExamLock.h"
#include "features/academic/data/MarksRepository.h"
#include "features/academic/utils/MarkValue.h"
#include "features/exams/data/ExamRepository.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {

// Carries the three lists from one database call to the UI side, where they are stored together.
struct Filters {
    QList<QVariantMap> exams;
    QStringList classes;
    QStringList sections;
};

// The lock state, marks and routine of one load travel together, so the page does not mix the lock
// of one class with the marks of another.
struct LoadedSheet {
    bool locked = false;
    MarksSheet sheet;
    QList<QVariantMap> routine;
};

// The save found the class locked meanwhile (a sync brought the lock).
class ExamLockedError : public AppError {
public:
    using AppError::AppError;
};

QString errorOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

const QStringList &MarksEntryController::gradeLetters()
{
    static const QStringList letters{u"A+"_s, u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
    return letters;
}

MarksEntryController::MarksEntryController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void MarksEntryController::setLoading(bool loading)
{
    m_loading = loading;
    emit changed();
}

QFuture<void> MarksEntryController::loadFilters()
{
    setLoading(true);
    return onUi(m_db
        .run([](SqlConnection &c) {
            auto lists = StudentRepository(c, RecordConventions::kSchoolKey).getDistinctClassesAndSections();
            return Filters{ExamRepository(c, RecordConventions::kSchoolKey).getExams(), std::move(lists.grades),
                           std::move(lists.sections)};
        }))
        .then(whileAlive(this,
              [this](const Filters &f) {
                  m_exams = f.exams;
                  m_classes = f.classes;
                  m_sections = f.sections;
                  setLoading(false);
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            // The lists read earlier stay in place after a failure; only the loading state ends.
            setLoading(false);
            emit message(Tone::Error, u"Could not read the exams and classes: "_s + errorOf(e), kMessageMs);
        }));
}

// Empty when no exam is chosen or the chosen id is not among the loaded exams.
QString MarksEntryController::selectedExamName() const
{
    for (const QVariantMap &exam : m_exams) {
        if (m_examId && exam.value(u"id"_s).toString() == *m_examId)
            return exam.value(u"name"_s).toString();
    }
    return {};
}

void MarksEntryController::selectExam(const std::optional<QString> &examId)
{
    m_examId = examId;
    loadSubjectsForFilter();
}

void MarksEntryController::selectGrade(const std::optional<QString> &grade)
{
    m_grade = grade;
    loadSubjectsForFilter();
}

void MarksEntryController::loadSubjectsForFilter()
{
    // Counted up before the early returns, so clearing the class or exam also cancels a subject
    // load still under way.
    const quint64 generation = ++m_subjectGeneration;
    if (!m_grade) {
        // A subject choice has no meaning without its class, so it goes together with the list.
        m_subjects.clear();
        m_subjectId.reset();
        emit changed();
        return;
    }
    if (!m_examId) {
        emit changed();
        return;
    }
    // The sheet belongs to the old choice: it goes now, not when the subjects arrive.
    ++m_sheetGeneration;
    m_subjectId.reset();
    m_sheet.clear();
    // Makes canSave() false until a sheet for the new choice has been loaded.
    m_loaded = false;
    emit sheetReset();
    emit changed();
    const QString examId = *m_examId;
    const QString grade = *m_grade;
    onUi(m_db.run([examId, grade](SqlConnection &c) { return MarksRepository(c).getSubjectsForMarksEntry(examId, grade); }))
        .then(whileAlive(this,
              [this, generation](QList<SheetSubject> subjects) {
                  if (generation != m_subjectGeneration)
                      return;
                  for (SheetSubject &s : subjects) {
                      // Subjects without a stored evaluation or type are treated as "Marks" and
                      // "Main" from here on, so later code finds both filled in.
                      s.evaluationType = s.evaluationType.value_or(u"Marks"_s);
                      s.subjectType = s.subjectType.value_or(u"Main"_s);
                  }
                  m_subjects = subjects;
                  emit changed();
              }))
        .onFailed(whileAlive(this, [this, generation](const std::exception &e) {
            if (generation != m_subjectGeneration)
                return;
            emit message(Tone::Error, u"Could not read the subjects: "_s + errorOf(e), kMessageMs);
        }));
}

// An empty subjectId stands for all subjects of the class. Exam and class come from the earlier
// selectExam() and selectGrade() calls.
QFuture<void> MarksEntryController::load(const std::optional<QString> &section, const std::optional<QString> &subjectId)
{
    m_section = section;
    m_subjectId = subjectId;
    return fetchMarksSheet();
}

QFuture<void> MarksEntryController::fetchMarksSheet()
{
    if (!m_examId || !m_grade) {
        // saveAllMarks() arrives here with the loading state still on. If the exam or class was
        // cleared during the save, no load follows to end it, so it must end here.
        if (m_loading)
            setLoading(false);
        emit message(Tone::Warning, u"Please select Exam and Class first"_s, kMessageMs);
        return QtFuture::makeReadyFuture();
    }
    // Taken after the check on purpose: a refused call leaves a load already running valid.
    const quint64 generation = ++m_sheetGeneration;
    setLoading(true);
    const QString examId = *m_examId;
    const QString grade = *m_grade;
    const std::optional<QString> section = m_section;
    const QString subjectId = m_subjectId.value_or(QString());
    return onUi(m_db
        .run([=](SqlConnection &c) {
            LoadedSheet out;
            // Read before the marks because getMarksEntryData() takes the lock state as an
            // argument.
            out.locked = ExamLock::isLocked(c, examId, grade);
            out.sheet = MarksRepository(c).getMarksEntryData(examId, grade, section, out.locked, subjectId);
            out.routine = ExamRepository(c, RecordConventions::kSchoolKey).getRoutineSlots(examId, grade);
            return out;
        }))
        .then(whileAlive(this,
              [this, generation](const LoadedSheet &loaded) {
                  // Dropped when a newer load has started or another exam or class was chosen,
                  // since the sheet would belong to the old selection.
                  if (generation != m_sheetGeneration)
                      return;
                  m_locked = loaded.locked;
                  m_sheet = loaded.sheet;
                  m_routine = loaded.routine;
                  // All parts are in place before sheetReset() goes out, so a listener that reads
                  // the sheet, its limits or the lock sees one and the same load.
                  m_loaded = true;
                  qDebug().noquote() << u"Marks sheet: %1 students, %2 routine rows"_s.arg(m_sheet.size()).arg(
                      m_routine.size());
                  emit sheetReset();
                  setLoading(false);
                  if (m_locked)
                      emit message(Tone::Warning, u"🔒 This exam is locked. View only mode."_s, kMessageMs);
              }))
        .onFailed(whileAlive(this, [this, generation](const std::exception &e) {
            // The newer load owns the loading state and the messages, so a stale failure does
            // nothing.
            if (generation != m_sheetGeneration)
                return;
            qWarning().noquote() << u"❌ Fetch Error: "_s + errorOf(e);
            // What is on screen no longer belongs to the selection: it must not be saved over it.
            m_loaded = false;
            setLoading(false);
            emit message(Tone::Error, u"Could not load the marks: "_s + errorOf(e), kMessageMs);
        }));
}

// An edit is not required: an unchanged sheet can be saved too. A sheet that is empty, locked,
// loading or left over from a failed load cannot.
bool MarksEntryController::canSave() const
{
    return m_loaded && !m_locked && !m_loading && !m_sheet.isEmpty() && m_examId.has_value();
}

// Falls back to all subjects when the chosen one is not in m_subjects, for instance while the
// subjects are still loading.
QList<SheetSubject> MarksEntryController::shownSubjects() const
{
    if (m_subjectId) {
        for (const SheetSubject &s : m_subjects) {
            if (s.id == *m_subjectId)
                return {s};
        }
    }
    return m_subjects;
}

// Takes the first routine row that fits the subject and class. Ids are compared trimmed, the class
// exactly. Without a class or a fitting row the defaults of Limits apply; a fitting row with
// unreadable marks gives 100 and 35 instead.
MarksEntryController::Limits MarksEntryController::limits(const QString &subjectId) const
{
    Limits out;
    if (!m_grade)
        return out;
    const QString wanted = subjectId.trimmed();
    for (const QVariantMap &r : m_routine) {
        if (r.value(u"subject_id"_s).toString().trimmed() == wanted && r.value(u"grade_level"_s).toString() == *m_grade) {
            out.full = MarkValue::number(r.value(u"full_marks"_s)).value_or(100.0);
            out.pass = MarkValue::number(r.value(u"pass_marks"_s)).value_or(35.0);
            break;
        }
    }
    return out;
}

QHash<QString, double> MarksEntryController::fullMarksBySubject() const
{
    // Covers each loaded subject, even when the sheet is narrowed to one.
    QHash<QString, double> out;
    for (const SheetSubject &s : m_subjects)
        out.insert(s.id, limits(s.id).full);
    return out;
}

// Creates an empty cell when the row has none for the subject, so editing it makes saveRecords()
// include it. The row must be in range, which the callers check first.
MarksCell &MarksEntryController::cell(int row, const QString &subjectId)
{
    return m_sheet[row].marks[subjectId];
}

// Returns false when the row does not exist or the mark is above the limit, and the cell keeps its
// former value. With full marks of 50, "50" is stored and "50.5" refused.
bool MarksEntryController::setMark(int row, const QString &subjectId, const QString &text)
{
    if (row < 0 || row >= m_sheet.size())
        return false;
    const Limits limit = limits(subjectId);
    // Text that is not a number passes here and is stored as typed; saveRecords() is where it gets
    // refused, so half-typed input does not disturb the user.
    const std::optional<double> typed = MarkValue::number(text);
    if (typed && *typed > limit.full) {
        emit message(Tone::Warning, u"Max allowed: "_s + MoneyText::shortest(limit.full), kLimitMessageMs);
        return false;
    }
    cell(row, subjectId).value = text;
    emit rowChanged(row);
    return true;
}

void MarksEntryController::setGradeLetter(int row, const QString &subjectId, const QString &letter)
{
    if (row < 0 || row >= m_sheet.size())
        return;
    cell(row, subjectId).value = letter;
    emit rowChanged(row);
}

void MarksEntryController::setAbsent(int row, bool absent)
{
    if (row < 0 || row >= m_sheet.size())
        return;
    MarksSheetRow &r = m_sheet[row];
    // Lifting the absence does not bring back the marks that setting it blanked.
    r.isAbsent = absent ? 1 : 0;
    if (absent) {
        // Blanks every loaded subject, not just the one shown, and adds blank cells where the row
        // had none. A save over all subjects then sends those blanks as well.
        for (const SheetSubject &s : m_subjects)
            r.marks[s.id].value = QString(u""_s);
    }
    emit rowChanged(row);
}

// Swaps the whole sheet without the limit check of setMark() and leaves the loaded and locked
// states untouched. Values are checked again only in saveRecords().
void MarksEntryController::replaceSheet(const MarksSheet &sheet)
{
    m_sheet = sheet;
    emit sheetReset();
    emit changed();
}

// Adds in Decimal, so fractions do not pick up binary rounding. Subjects judged by grade are left
// out, and missing or unreadable marks count as 0: 40.5, a blank and 30 give "70.5". Only the
// subjects passed in are counted.
QString MarksEntryController::totalText(const MarksSheetRow &row, const QList<SheetSubject> &subjects)
{
    if (row.isAbsent == 1)
        return u"ABS"_s;
    Decimal sum;
    for (const SheetSubject &s : subjects) {
        if (s.gradeEvaluated())
            continue;
        const auto found = row.marks.constFind(s.id);
        if (found != row.marks.cend())
            sum += MarkValue::exact(found->value).value_or(Decimal());
    }
    return MoneyText::fixed(sum, 1);
}

QString MarksEntryController::headerLabel(const SheetSubject &subject)
{
    const QString name = subject.name.value_or(QString());
    if (subject.gradeEvaluated())
        return name + u"\n(GRADE)"_s;
    // The header's own defaults (100 and 33), as the routine page shows them.
    const double full = MarkValue::number(subject.fullMarks).value_or(100.0);
    const double pass = MarkValue::number(subject.passMarks).value_or(33.0);
    return name + u"\n("_s + MoneyText::shortest(full) + u'/' + MoneyText::shortest(pass) + u')';
}

// All or nothing: the first unreadable mark sets the error text and yields an empty list. An empty
// list alone is no sign of failure, so callers must look at the error text.
QList<MarksSaveRecord> MarksEntryController::saveRecords(QString *error) const
{
    // Holds pointers into m_subjects, valid only while that list stays unchanged, which this const
    // method ensures.
    QHash<QString, const SheetSubject *> subjectById;
    for (const SheetSubject &s : m_subjects)
        subjectById.insert(s.id, &s);

    QList<MarksSaveRecord> records;
    // Builds one record from a row and a cell; a null cell gives a blank mark and leaves marksId
    // at its default. Returns false to stop the whole collection.
    auto add = [&](const MarksSheetRow &row, const QString &subjectId, const MarksCell *cell) -> bool {
        MarksSaveRecord r;
        r.studentId = row.studentId;
        r.subjectId = subjectId;
        r.examId = m_examId.value_or(QString());
        r.gradeLevel = m_grade.value_or(QString());
        r.section = row.sectionName;
        r.batch = row.batch;
        r.isAbsent = row.isAbsent;
        r.remarks = row.remarks;
        QVariant value = cell && cell->value.isValid() ? cell->value : QVariant(u""_s);
        if (cell)
            r.marksId = cell->entryId;
        const SheetSubject *subject = subjectById.value(subjectId);
        // Only text in a subject judged by marks is checked. Grade letters, values already held as
        // numbers and subjects not in m_subjects pass through as they are.
        if (value.typeId() == QMetaType::QString && subject && !subject->gradeEvaluated()) {
            const QString text = value.toString().trimmed();
            // A blank is "no mark"; anything else must be a number, or "4O"
            // typed for 40 would be stored and count as 0.
            if (!text.isEmpty() && !MarkValue::number(text)) {
                if (error)
                    *error = u"\"%1\" is not a mark (%2, %3). Nothing was saved."_s.arg(
                        value.toString(), row.studentName.value_or(row.studentId), subject->name.value_or(subjectId));
                return false;
            }
            // Stored trimmed, so " 42 " is saved as "42" and a cell of spaces as a blank.
            value = text;
        }
        r.marksObtained = value;
        records.append(r);
        return true;
    };

    for (const MarksSheetRow &row : m_sheet) {
        // With one subject chosen every student gets a record, cell or not. Otherwise only the
        // cells a row holds are saved, so a subject without a cell is left out for that student.
        if (m_subjectId) {
            const auto found = row.marks.constFind(*m_subjectId);
            if (!add(row, *m_subjectId, found == row.marks.cend() ? nullptr : &*found))
                return {};
        } else {
            for (auto it = row.marks.cbegin(); it != row.marks.cend(); ++it) {
                if (!add(row, it.key(), &it.value()))
                    return {};
            }
        }
    }
    return records;
}

// The order matters: the marks are checked before the loading state starts, so a refusal needs
// nothing undone. The records are copied into the transaction, and the edited sheet stays in
// memory until the reload replaces it.
QFuture<void> MarksEntryController::saveAllMarks()
{
    if (!canSave())
        return QtFuture::makeReadyFuture();
    QString invalid;
    const QList<MarksSaveRecord> records = saveRecords(&invalid);
    if (!invalid.isEmpty()) {
        emit message(Tone::Error, u"Save failed: "_s + invalid, kMessageMs);
        return QtFuture::makeReadyFuture();
    }
    setLoading(true);
    const QString examId = *m_examId;
    const QString grade = *m_grade;
    return onUi(m_db
        .transaction([=](SqlConnection &c) {
            // m_locked dates from the last load, so the lock is read again inside the transaction;
            // throwing here keeps saveBulkMarks() from running.
            if (ExamLock::isLocked(c, examId, grade))
                throw ExamLockedError(u"this exam is locked for class %1, so its marks can no longer be changed."_s.arg(grade));
            MarksRepository(c).saveBulkMarks(records);
        }))
        .then(whileAlive(this,
              [this] {
                  emit message(Tone::Success, u"✅ Marks saved successfully"_s, kMessageMs);
                  // Returning the load's future, unwrapped below, makes the caller's future finish
                  // only after the stored marks are back on the page. The loading state stays on
                  // until then.
                  return fetchMarksSheet();
              }))
        .unwrap()
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            qWarning().noquote() << u"❌ Save Error: "_s + errorOf(e);
            // Only a lock found during the save turns the sheet read-only. After other errors
            // m_loaded still holds, so the typed marks remain and the save can be tried again. Set
            // before setLoading(), whose changed() makes listeners ask canSave() anew.
            if (dynamic_cast<const ExamLockedError *>(&e))
                m_locked = true;
            setLoading(false);
            emit message(Tone::Error, u"Save failed: "_s + errorOf(e), kMessageMs);
        }));
}
