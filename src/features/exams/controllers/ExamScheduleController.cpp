/*
 * Holds one exam's routine grid in memory and moves it between the database and the page. Picking
 * a session empties the grid and reads that session's exams; picking an exam reads its stored
 * rows, and only once they land do drops, auto fill and saving open, as each tests
 * isRoutineReady(). Edits of cells change m_matrix and announce changed(), and saveRoutine() turns
 * the cells back into rows. Two counters, m_menuGeneration and m_loadGeneration, make a late
 * answer to an older request drop out. m_storedMarks remembers marks by class and subject for
 * papers placed anew.
 */
#include "features/exams/controllers/ExamScheduleController.h"

#include <algorithm>

#include <QDebug>
#include <QRandomGenerator>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/utils/MarksInput.h"
#include "features/exams/utils/RoutineRules.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {
// Result of the set-up read, built inside the database call and handed over whole, so no member is
// touched until the callback runs.
struct Initial {
    QStringList grades;
    QList<QVariantMap> links;
};

// An empty exam means the id was not found; rows then stays empty because the slots are not read.
struct LoadedExam {
    std::optional<QVariantMap> exam;
    QList<QVariantMap> rows;
};

// exams stays empty while no session is chosen; sessions is filled either way.
struct Menus {
    QStringList sessions;
    QList<QVariantMap> exams;
};

// A missing id counts as an empty string and so as no holiday. The prefix is the one
// addHolidayToSlot() gives its ids.
bool startsWithHoliday(const std::optional<QString> &id) { return id.value_or(QString()).startsWith(u"HOLIDAY"_s); }

} // namespace

// The default source draws from Qt's global generator, whose bounded(n) gives 0 to n-1 as
// RandomSource asks; setRandomSource() can replace it to make auto fill repeatable.
ExamScheduleController::ExamScheduleController(DatabaseHelper &db, QObject *parent)
    : QObject(parent), m_db(db), m_random([](int bound) { return int(QRandomGenerator::global()->bounded(bound)); })
{
}

// Reads classes and links in one database call, then rebuilds the lists from them. m_links keeps
// every row, while m_subjects takes each subject id once, at its first row: a subject linked to
// classes 1 and 2 gives two links and one subject.
void ExamScheduleController::loadInitialData()
{
    await(
        m_db.run([](SqlConnection &c) {
            Initial out;
            out.grades = StudentRepository(c, RecordConventions::kSchoolKey).getDistinctClasses();
            out.links = ExamRepository(c, RecordConventions::kSchoolKey).getAllClassSubjects();
            return out;
        }),
        [this](const Initial &initial) {
            m_grades = initial.grades.isEmpty() ? QStringList{u"1"_s, u"2"_s, u"3"_s} : initial.grades;
            m_links.clear();
            m_subjects.clear();
            QSet<QString> seen;
            for (const QVariantMap &row : initial.links) {
                const Link link{row.value(u"subject_id"_s).toString(), row.value(u"name"_s).toString(),
                                row.value(u"grade_level"_s).toString()};
                m_links << link;
                if (!seen.contains(link.subjectId)) {
                    seen.insert(link.subjectId);
                    m_subjects << Subject{link.subjectId, link.name};
                }
            }
            emit changed();
        },
        [this](const std::exception_ptr &error) {
            // The designer stays usable with an empty sidebar.
            qWarning().noquote() << u"Routine designer set-up failed: "_s + errorText(error);
            emit failed(errorText(error));
        },
        this);
}

// Takes a new generation, so when two reads overlap only the latest fills the menus, and a failure
// of the older one is not reported either. The chosen session is copied first, so the read does
// not depend on a later chooseSession().
void ExamScheduleController::loadSessions()
{
    const quint64 generation = ++m_menuGeneration;
    const std::optional<QString> session = m_session;
    await(
        m_db.run([session](SqlConnection &c) {
            ExamRepository repository(c, RecordConventions::kSchoolKey);
            Menus out;
            QSet<QString> seen;
            for (const QVariantMap &exam : repository.getExams()) {
                const QString id = exam.value(u"session_id"_s).toString();
                if (!seen.contains(id)) {
                    seen.insert(id);
                    out.sessions << id;
                }
            }
            // The ids are compared as text, so "2025" comes before "2024".
            std::sort(out.sessions.begin(), out.sessions.end(), std::greater<QString>());
            if (session)
                out.exams = repository.getExams(*session);
            return out;
        }),
        [this, generation](const Menus &menus) {
            if (generation != m_menuGeneration)
                return;
            m_sessions = menus.sessions;
            m_sessionExams = menus.exams;
            emit menusChanged();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_menuGeneration)
                return;
            emit failed(errorText(error));
        },
        this);
}

// Clears what belongs to the former session before asking for the new one. Raising
// m_loadGeneration matters as much as emptying the grid: a routine still being read would
// otherwise land after the switch and fill the grid with an exam no longer chosen.
void ExamScheduleController::chooseSession(const QString &sessionId)
{
    m_session = sessionId;
    m_examId.reset();
    m_loadedExamId.reset();
    m_matrix = RoutineMatrix();
    m_storedMarks.clear();
    ++m_loadGeneration;
    m_sessionExams.clear();
    emit changed();
    loadSessions();
}

// Runs in two steps: the grid is emptied and the exam selected at once, then the stored rows are
// put in when they arrive. In between, m_examId is set and m_loadedExamId is empty, the state
// isLoadingRoutine() reports and in which drops and saves are refused. Loading the exam already
// shown goes the same way, so its unsaved edits are lost.
void ExamScheduleController::loadRoutineForExam(const QString &examId)
{
    m_matrix = RoutineMatrix();
    m_storedMarks.clear();
    m_examId = examId;
    m_loadedExamId.reset();
    // The grid shows the new exam's days at once when the menu knows them,
    // so nothing can be dropped on a day of the previous exam.
    m_days.clear();
    for (const QVariantMap &exam : std::as_const(m_sessionExams))
        if (exam.value(u"id"_s).toString() == examId)
            m_days = RoutineRules::examDays(exam.value(u"start_date"_s).toString(), exam.value(u"end_date"_s).toString());
    // A later load or a session change raises the counter again, and this load's answer, good or
    // bad, is then ignored.
    const quint64 generation = ++m_loadGeneration;
    emit changed();
    await(
        m_db.run([examId](SqlConnection &c) {
            ExamRepository repository(c, RecordConventions::kSchoolKey);
            LoadedExam out;
            out.exam = repository.getExamById(examId);
            if (out.exam)
                out.rows = repository.getRoutineSlots(examId);
            return out;
        }),
        [this, generation, examId](const LoadedExam &loaded) {
            if (generation != m_loadGeneration)
                return;
            // Everything is built in locals and the members are set together at the end, so an
            // exception midway leaves the grid empty instead of half filled.
            try {
                if (!loaded.exam)
                    throw AppError(u"The exam was not found; it may have been deleted."_s);
                const QList<QDate> days = RoutineRules::examDays(loaded.exam->value(u"start_date"_s).toString(),
                                                                 loaded.exam->value(u"end_date"_s).toString());
                QList<QVariantMap> rows = loaded.rows;
                // Order within a cell comes from session_index, since the rows are appended one by
                // one below. The sort is stable, so rows with equal indexes keep the order they
                // were read in.
                std::stable_sort(rows.begin(), rows.end(), [](const QVariantMap &a, const QVariantMap &b) {
                    return a.value(u"session_index"_s).toInt() < b.value(u"session_index"_s).toInt();
                });
                RoutineMatrix matrix;
                QHash<QString, StoredMarks> marks;
                for (const QVariantMap &row : rows) {
                    // Marks are taken before the date is looked at, so an undated row still
                    // supplies them for a later drop. Both marks must be present, and a no-exam
                    // row is left out. If two rows share a class and subject, the later one in the
                    // sorted order wins.
                    if (row.value(u"is_no_exam"_s).toInt() != 1 && !row.value(u"full_marks"_s).isNull()
                        && !row.value(u"pass_marks"_s).isNull())
                        marks.insert(MarksInput::lineKey(row),
                                     {row.value(u"full_marks"_s).toDouble(), row.value(u"pass_marks"_s).toDouble()});
                    const QVariant rawDate = row.value(u"exam_date"_s);
                    // Only the part before the first blank counts: "2025-03-10 00:00:00" becomes
                    // "2025-03-10", the form the cell keys are built from.
                    const QString date = rawDate.toString().section(u' ', 0, 0);
                    if (rawDate.isNull() || date.isEmpty() || date == u"null"_s)
                        continue; // an undated marks row
                    const QString grade =
                        row.value(u"grade_level"_s).isNull() ? u"Unknown"_s : row.value(u"grade_level"_s).toString();
                    // The cleaned class and date overwrite what the row held, so the slot agrees
                    // with the key of its cell. The manual flag makes auto fill leave stored
                    // papers in place.
                    ExamSlot slot = ExamSlot::fromMap(row);
                    slot.gradeLevel = grade;
                    slot.examDate = date;
                    slot.isManual = true;
                    matrix.cell(RoutineRules::cellKey(grade, date)) << slot;
                }
                m_days = days;
                m_matrix = matrix;
                m_storedMarks = marks;
                // From here isRoutineReady() is true, so this is set only once the matrix, days
                // and marks are in.
                m_loadedExamId = examId;
                qInfo().noquote() << u"Routine loaded: %1 cells, %2 papers."_s.arg(matrix.keys().size()).arg(matrix.slotCount());
                emit changed();
            } catch (const std::exception &e) {
                const QString text = QString::fromUtf8(e.what());
                qWarning().noquote() << u"Routine load failed: "_s + text;
                // Deselecting the exam ends the loading state; left set, isLoadingRoutine() would
                // stay true with nothing on its way.
                m_examId.reset();
                emit changed();
                emit failed(text);
            }
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_loadGeneration)
                return;
            qWarning().noquote() << u"Routine load failed: "_s + errorText(error);
            m_examId.reset();
            emit changed();
            emit failed(errorText(error));
        },
        this);
}

// Counts the papers by class and subject over all cells and reports those met more than once. The
// class comes from the cell key, the same source saveRoutine() uses for its rows. Holidays and
// slots without a subject are passed over, as they may repeat. The order list keeps the lines as
// first met, which a QHash does not.
QStringList ExamScheduleController::duplicates(const RoutineMatrix &matrix)
{
    QHash<QString, int> days;   // line key → cells holding it
    QHash<QString, QString> label;
    QStringList order;
    for (const QString &key : matrix.keys()) {
        const QString grade = RoutineRules::gradeOfKey(key);
        for (const ExamSlot &slot : matrix.value(key)) {
            if (slot.isHoliday || !slot.subjectId || startsWithHoliday(slot.subjectId))
                continue;
            const QString line = MarksInput::lineKey(grade, *slot.subjectId);
            if (!days.contains(line)) {
                order << line;
                label.insert(line, u"Class %1: %2"_s.arg(grade, slot.subjectName));
            }
            ++days[line];
        }
    }
    QStringList out;
    for (const QString &line : order)
        if (days.value(line) > 1)
            out << u"%1 on %2 days"_s.arg(label.value(line)).arg(days.value(line));
    return out;
}

// Checks first, then flattens the grid into rows and stores them. A call without an exam or during
// a running save returns silently; the other refusals are told through saveFinished(false).
// saveStarted() comes only after the checks, so a listener can get saveFinished() without it.
void ExamScheduleController::saveRoutine()
{
    if (!m_examId || m_saving)
        return;
    // An empty or foreign grid saved now would replace the stored routine.
    if (!isRoutineReady()) {
        emit saveFinished(false, u"Not saved: the routine of this exam is still loading."_s);
        return;
    }
    const QStringList twice = duplicates(m_matrix);
    if (!twice.isEmpty()) {
        emit saveFinished(false, u"Not saved: a class has the same subject on two days. "_s + twice.join(u"; "_s) + u'.');
        return;
    }
    QList<QVariantMap> rows;
    for (const QString &key : m_matrix.keys()) {
        const QString grade = RoutineRules::gradeOfKey(key);
        const QString day = RoutineRules::dayOfKey(key);
        if (grade.isEmpty())
            continue;
        const QList<ExamSlot> cell = m_matrix.value(key);
        // The position in the cell becomes session_index, whatever the slot's own sessionIndex
        // says, so the indexes run 0, 1, 2 without gaps and the next load restores the same order.
        // A slot with an id keeps it; one without gets a new one.
        for (qsizetype i = 0; i < cell.size(); ++i) {
            const ExamSlot &slot = cell.at(i);
            rows << QVariantMap{{u"id"_s, slot.id.value_or(RecordConventions::newUuid())},
                                {u"subject_id"_s, slot.subjectId ? QVariant(*slot.subjectId) : QVariant()},
                                {u"subject_name"_s, slot.subjectName},
                                {u"grade_level"_s, grade},
                                {u"exam_date"_s, day},
                                {u"start_time"_s, slot.startTime ? QVariant(*slot.startTime) : QVariant()},
                                {u"session_index"_s, int(i)},
                                {u"full_marks"_s, slot.fullMarks},
                                {u"pass_marks"_s, slot.passMarks},
                                {u"is_no_exam"_s, slot.isHoliday ? 1 : 0}};
        }
    }
    // Set before the signals, so a listener that calls saveRoutine() in answer to them is turned
    // away by the guard above. Both callbacks must clear it, or no later save would run.
    m_saving = true;
    emit saveStarted();
    emit changed();
    const QString examId = *m_examId;
    await(
        m_db.transaction([examId, rows](SqlConnection &c) {
            ExamRepository(c, RecordConventions::kSchoolKey).saveFullRoutine(examId, rows);
        }),
        [this, rows] {
            m_saving = false;
            // The marks just written become the stored marks, so a paper taken out and dropped
            // again gets them without a reload. No-exam rows are skipped, as they are when
            // loading.
            for (const QVariantMap &row : rows)
                if (row.value(u"is_no_exam"_s).toInt() != 1)
                    m_storedMarks.insert(MarksInput::lineKey(row),
                                         {row.value(u"full_marks"_s).toDouble(), row.value(u"pass_marks"_s).toDouble()});
            emit changed();
            emit saveFinished(true, u"✅ Routine saved successfully!"_s);
        },
        [this](const std::exception_ptr &error) {
            m_saving = false;
            qWarning().noquote() << u"Routine save failed: "_s + errorText(error);
            emit changed();
            emit saveFinished(false, u"Routine not saved: "_s + errorText(error));
        },
        this);
}

// The index must not be negative. With the initial session times, 0 to 2 give a time and 3 gives
// the fallback.
QString ExamScheduleController::timeFor(int index, const QString &fallback) const
{
    return index < m_sessionTimes.size() ? m_sessionTimes.at(index) : fallback;
}

// Has to be asked before a cell is taken for editing. A refusal reports failed() and still emits
// changed(), so a page that redraws on it shows the grid as it stands.
bool ExamScheduleController::acceptsDrop(const QString &key)
{
    if (isRoutineReady() && m_days.contains(RoutineRules::dayOf(RoutineRules::dayOfKey(key))))
        return true;
    emit failed(isLoadingRoutine() ? u"The routine is still loading; drop the subject again once it shows."_s
                                   : u"That day is not part of the chosen exam."_s);
    emit changed();
    return false;
}

// Appends a copy of the dragged paper to the cell, after turning holidays over to
// addHolidayToSlot(). True means the drop was accepted, not that a paper was added: a subject
// already in the cell is left alone and still gives true. The same subject on another day is let
// through here and stopped by duplicates() when saving.
bool ExamScheduleController::addSubjectToSlot(const QString &key, const ExamSlot &dragged, const QString &grade)
{
    if (startsWithHoliday(dragged.subjectId))
        return addHolidayToSlot(key, grade);
    if (!acceptsDrop(key))
        return false;
    QList<ExamSlot> &cell = m_matrix.cell(key);
    const QString subjectId = dragged.subjectId.value_or(QString());
    if (std::any_of(cell.begin(), cell.end(), [&](const ExamSlot &s) { return s.subjectId == dragged.subjectId; })) {
        emit changed();
        return true;
    }
    const int index = int(cell.size());
    double full = dragged.fullMarks, pass = dragged.passMarks;
    // Marks the exam already has for this class and subject win over those the dragged paper
    // carries. If 80 and 32 are stored and the drag brings 100 and 35, the slot gets 80 and 32.
    if (const auto it = m_storedMarks.constFind(MarksInput::lineKey(grade, subjectId)); it != m_storedMarks.cend()) {
        full = it->full;
        pass = it->pass;
    }
    ExamSlot slot = dragged;
    // A fresh id for each drop, since the same paper may be dropped on several cells and each slot
    // is saved as a row under its own id.
    slot.id = RecordConventions::newUuid();
    slot.gradeLevel = grade;
    slot.examDate = RoutineRules::dayOfKey(key);
    slot.startTime = timeFor(index, u"TBD"_s);
    slot.sessionIndex = index;
    slot.fullMarks = full;
    slot.passMarks = pass;
    slot.isManual = true;
    cell << slot;
    emit changed();
    return true;
}

// Adds a no-exam entry unless the cell has one, which is told by the name "Holiday". Papers
// already in the cell stay, and the holiday takes the position after them.
bool ExamScheduleController::addHolidayToSlot(const QString &key, const QString &grade)
{
    if (!acceptsDrop(key))
        return false;
    QList<ExamSlot> &cell = m_matrix.cell(key);
    if (std::any_of(cell.begin(), cell.end(), [](const ExamSlot &s) { return s.subjectName == u"Holiday"_s; })) {
        emit changed();
        return true;
    }
    ExamSlot holiday;
    const int index = int(cell.size());
    holiday.id = RecordConventions::newUuid();
    // The random tail tells one holiday from another, so removeSubjectFromSlot() can find it by
    // id; the prefix is what startsWithHoliday() looks for.
    holiday.subjectId = u"HOLIDAY_"_s + RecordConventions::newUuid().left(8);
    holiday.subjectName = u"Holiday"_s;
    holiday.gradeLevel = grade;
    holiday.examDate = RoutineRules::dayOfKey(key);
    holiday.startTime = timeFor(index, u"N/A"_s);
    holiday.sessionIndex = index;
    holiday.isHoliday = true;
    holiday.fullMarks = 0;
    holiday.passMarks = 0;
    holiday.isManual = false;
    cell << holiday;
    emit changed();
    return true;
}

// Makes index and start time follow the position in the cell again after a removal, for holidays
// too. With the initial times, taking out the first of two papers moves the other from index 1 to
// 0 and from 01:00 PM to 09:00 AM.
void ExamScheduleController::renumber(QList<ExamSlot> &cell) const
{
    for (qsizetype i = 0; i < cell.size(); ++i) {
        cell[i].startTime = timeFor(int(i), u"TBD"_s);
        cell[i].sessionIndex = int(i);
    }
}

// Matches on the subject id, a missing id counting as an empty one. changed() is emitted even when
// nothing was removed.
void ExamScheduleController::removeSubjectFromSlot(const QString &key, const QString &subjectId)
{
    if (m_matrix.contains(key)) {
        QList<ExamSlot> &cell = m_matrix.cell(key);
        cell.removeIf([&](const ExamSlot &s) { return s.subjectId.value_or(QString()) == subjectId; });
        renumber(cell);
    }
    emit changed();
}

// remove() reports whether the id was in the set, so one call both tests and takes out. Exclusion
// only keeps a subject out of later auto fills; papers already in the grid stay.
void ExamScheduleController::toggleExclusion(const QString &subjectId)
{
    if (!m_excluded.remove(subjectId))
        m_excluded.insert(subjectId);
    emit changed();
}

// Expects "All" or a class exactly as it stands in the cell keys. The filter limits both the
// applying of marks and auto fill.
void ExamScheduleController::setFilter(const QString &filter)
{
    m_filter = filter;
    emit changed();
}

// Keeps the texts unchecked and emits nothing; typedMarks() judges them when they are used, so a
// half-typed number is not reported while typing.
void ExamScheduleController::setMarksTexts(const QString &full, const QString &pass)
{
    m_fullText = full;
    m_passText = pass;
}

// Matches on the slot's own sessionIndex, not its place in the list, which is why renumber() must
// bring the two together after a removal.
void ExamScheduleController::syncGlobalTime(RoutineMatrix &matrix, int sessionIndex, const QString &time)
{
    for (const QString &key : matrix.keys())
        for (ExamSlot &slot : matrix.cell(key))
            if (slot.sessionIndex == sessionIndex && !slot.isHoliday)
                slot.startTime = time;
}

// A negative index or an invalid time changes nothing. The session list is updated along with the
// placed papers because timeFor() reads it for later drops.
void ExamScheduleController::pickTime(int sessionIndex, const QTime &time)
{
    if (sessionIndex < 0 || !time.isValid())
        return;
    const QString text = RoutineRules::timeText(time);
    if (sessionIndex < m_sessionTimes.size())
        m_sessionTimes[sessionIndex] = text;
    else
        m_sessionTimes << text;
    syncGlobalTime(m_matrix, sessionIndex, text);
    emit changed();
}

bool ExamScheduleController::inFilter(const QString &key) const
{
    return m_filter == u"All"_s || RoutineRules::gradeOfKey(key) == m_filter;
}

// Changes the slots in memory only. m_storedMarks keeps the old marks until a save, so a paper
// dropped before then still gets those.
void ExamScheduleController::applyGlobalMarks(double full, double pass)
{
    for (const QString &key : m_matrix.keys()) {
        if (!inFilter(key))
            continue;
        for (ExamSlot &slot : m_matrix.cell(key)) {
            slot.fullMarks = full;
            slot.passMarks = pass;
        }
    }
    emit changed();
}

// Presents the two fields as a single line under a made-up key, so the checks MarksInput has for
// rows can be used on them. The label goes in as that line's name. The fallbacks 100 and 35 equal
// the fields' initial texts.
std::optional<ExamScheduleController::StoredMarks> ExamScheduleController::typedMarks(const QString &label)
{
    // The fields meet the rule every marks save meets; marks no save would
    // take are refused here, before anything moves.
    const QString key = u"typed"_s;
    const QMap<QString, QString> fullTexts{{key, m_fullText}};
    const QMap<QString, QString> passTexts{{key, m_passText}};
    if (const auto problem = MarksInput::firstProblem({{key, label}}, fullTexts, passTexts)) {
        emit failed(*problem);
        return std::nullopt;
    }
    return StoredMarks{MarksInput::valueOr(fullTexts, key, 100), MarksInput::valueOr(passTexts, key, 35)};
}

void ExamScheduleController::applyTypedMarks()
{
    if (const std::optional<StoredMarks> marks = typedMarks(u"Apply marks"_s))
        applyGlobalMarks(marks->full, marks->pass);
}

// Works class by class: takes out the slots not marked manual, notes the subjects that remain,
// shuffles the other linked subjects and deals them over the days. The marks are checked before a
// cell is touched, so refused fields leave the grid as it was. With a filter set, other classes
// keep their papers.
void ExamScheduleController::autoGenerateRoutine()
{
    if (!isRoutineReady())
        return;
    const std::optional<StoredMarks> marks = typedMarks(u"Auto fill"_s);
    if (!marks)
        return;
    const QStringList grades = m_filter == u"All"_s ? m_grades : QStringList{m_filter};
    const double defaultFull = marks->full;
    const double defaultPass = marks->pass;
    const qsizetype dayCount = m_days.size();
    for (const QString &grade : grades) {
        // Subjects that remain anywhere in this class are collected before dealing starts, so none
        // of them is placed a second time on another day.
        QSet<QString> placed;
        for (const QString &key : m_matrix.keys()) {
            if (RoutineRules::gradeOfKey(key) != grade)
                continue;
            QList<ExamSlot> &cell = m_matrix.cell(key);
            cell.removeIf([](const ExamSlot &s) { return !s.isManual; });
            for (const ExamSlot &s : cell)
                if (s.subjectId)
                    placed.insert(*s.subjectId);
        }
        QList<Link> candidates;
        for (const Link &link : m_links)
            if (link.gradeLevel == grade && !m_excluded.contains(link.subjectId) && !placed.contains(link.subjectId))
                candidates << link;
        // Fisher-Yates shuffle from the end: with 4 candidates it draws among 4, 3 and then 2
        // positions, swapping each pick into the last open place. m_random must stay within 0 to
        // n-1, or the swap goes out of range.
        for (qsizetype n = candidates.size(); n >= 2; --n) {
            const int p = m_random(int(n));
            candidates.swapItemsAt(n - 1, p);
        }
        if (dayCount == 0)
            continue;
        qsizetype next = 0;
        const qsizetype total = candidates.size();
        for (qsizetype j = 0; j < dayCount; ++j) {
            const QString key = RoutineRules::cellKey(grade, m_days.at(j).toString(Qt::ISODate));
            QList<ExamSlot> &cell = m_matrix.cell(key);
            const qsizetype left = total - next;
            if (left < 1)
                break;
            // Divides the papers left by the days left, rounded up, so early days take the
            // surplus: 5 papers over 3 days give 2, 2 and 1. The divisor is at least 1 because j
            // stays below dayCount. Papers already in the cell do not lower its quota.
            const qsizetype quota = (left + (dayCount - j) - 1) / (dayCount - j);
            const bool holiday = std::any_of(cell.begin(), cell.end(), [](const ExamSlot &s) { return s.isHoliday; });
            for (qsizetype q = 0; q < quota && next < total; ++q) {
                // A holiday takes no papers and next stays where it was, so its share passes to
                // later days: 4 papers over 3 days with a holiday on the first give 0, 2 and 2.
                if (holiday)
                    continue;
                const Link &link = candidates.at(next++);
                const int index = int(cell.size());
                ExamSlot slot;
                slot.id = RecordConventions::newUuid();
                slot.subjectId = link.subjectId;
                slot.subjectName = link.name.isEmpty() ? u"Unknown"_s : link.name;
                slot.gradeLevel = grade;
                slot.examDate = m_days.at(j).toString(Qt::ISODate);
                slot.sessionIndex = index;
                slot.startTime = index == 0 ? u"09:00 AM"_s : index == 1 ? u"01:00 PM"_s : u"04:00 PM"_s;
                slot.fullMarks = defaultFull;
                slot.passMarks = defaultPass;
                // As with a drop, stored marks win; the typed ones serve papers the exam has no
                // marks for.
                if (const auto it = m_storedMarks.constFind(MarksInput::lineKey(grade, link.subjectId));
                    it != m_storedMarks.cend()) {
                    slot.fullMarks = it->full;
                    slot.passMarks = it->pass;
                }
                cell << slot;
            }
        }
    }
    emit changed();
}
