/*
 * Stores and reads exams, their categories and their schedule rows, and looks up the students,
 * classes and sections that go with them. Creating an exam lays down one undated marks row per
 * class link; saving a routine later gives those rows a day, time and position, while updating an
 * exam changes marks only and moves nothing. Rows are matched by class and subject through
 * MarksInput::lineKey, and whole rows go through ScheduleRowWriter. Removing sets is_deleted and
 * keeps the row, so a read that wants live rows has to filter on it. Writes touching several rows
 * share one transaction and one stamp.
 */
#include "features/exams/data/ExamRepository.h"

#include <QDateTime>
#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/database/StudentOrder.h"
#include "core/utils/InputRules.h"
#include "core/utils/NepaliDateTime.h"
#include "features/exams/data/ScheduleRowWriter.h"
#include "features/exams/utils/MarksInput.h"

using namespace Qt::StringLiterals;

namespace {
// A NULL cell comes out as the word "null", not as empty text: a student without a grade adds
// "null" to getUniqueGrades, while getUniqueSections keeps NULLs out in its SQL.
QStringList texts(const QList<QVariantMap> &rows, const QString &column)
{
    QStringList out;
    for (const QVariantMap &r : rows)
        out << (r.value(column).isNull() ? u"null"_s : r.value(column).toString());
    return out;
}

// An empty map stands for no row found, so callers can test the optional instead of looking for a
// missing column.
std::optional<QVariantMap> one(const QVariantMap &row)
{
    return row.isEmpty() ? std::nullopt : std::optional<QVariantMap>(row);
}
} // namespace

ExamRepository::ExamRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

// The year turns in mid April, not in January: 2024-04-01 gives SESSION-2080 and 2024-05-01 gives
// SESSION-2081.
QString ExamRepository::sessionFor(const QString &startDate)
{
    // This format also takes a plain date such as 2024-05-01 and reads it as the start of that
    // day; empty text gives an invalid value and is refused below.
    const QDateTime start = QDateTime::fromString(startDate, Qt::ISODateWithMs);
    if (!start.isValid())
        throw AppError(u"The exam's first day \"%1\" is not a date."_s.arg(startDate));
    return u"SESSION-"_s + QString::number(NepaliDateTime::fromGregorianDate(start.date()).year());
}

// type_name needs its alias because e.* already brings a name column. The inner join drops an exam
// whose category row does not exist, but a category marked removed still lends its name and
// weightage, as et.is_deleted is not tested.
QList<QVariantMap> ExamRepository::getExams(const QString &sessionId)
{
    QString sql = u"SELECT e.*, et.name AS type_name, et.weightage FROM exams e "
                  "JOIN exam_types et ON e.exam_type_id = et.id WHERE e.school_id = ? AND e.is_deleted = 0"_s;
    QVariantList params{m_schoolId};
    if (!sessionId.isEmpty()) {
        // The ? marks are filled by position, so a clause and its parameter have to be added
        // together and in the same order.
        sql += u" AND e.session_id = ?"_s;
        params << sessionId;
    }
    return m_db.query(sql + u" ORDER BY e.start_date DESC"_s, params);
}

// The LEFT JOIN keeps rows whose subject_id matches no subject, with a null subject_name; an inner
// join would lose them from the routine.
QList<QVariantMap> ExamRepository::getRoutineSlots(const QString &examId, const std::optional<QString> &gradeLevel)
{
    QString sql = u"SELECT sch.*, s.name AS subject_name FROM exam_schedules sch "
                  "LEFT JOIN subjects s ON sch.subject_id = s.id "
                  "WHERE sch.exam_id = ? AND sch.school_id = ? AND sch.is_deleted = 0"_s;
    QVariantList params{examId, m_schoolId};
    // Only nullopt means every class. Empty text is still a filter here, unlike in
    // getFilteredStudents, and matches rows whose grade_level is empty.
    if (gradeLevel) {
        sql += u" AND sch.grade_level = ?"_s;
        params << *gradeLevel;
    }
    return m_db.query(sql + u" ORDER BY sch.exam_date ASC, sch.start_time ASC"_s, params);
}

// There is no test of is_no_exam: a row is left out when its subject_id matches no subjects row. A
// subject marked removed still counts, so its papers stay listed.
QList<QVariantMap> ExamRepository::getScheduleForExam(const QString &examId)
{
    return m_db.query(u"SELECT sch.*, s.name AS subject_name, s.code AS subject_code FROM exam_schedules sch "
                      "JOIN subjects s ON sch.subject_id = s.id WHERE sch.exam_id = ? AND sch.is_deleted = 0 "
                      "ORDER BY sch.exam_date ASC, sch.start_time ASC"_s,
                      {examId});
}

// Each filter given narrows the list further; nullopt and empty text both leave that filter out.
// Grade 8 with the search "ram" and no section binds 8, %ram%, %ram%, %ram% in that order.
QList<SqlRow> ExamRepository::getFilteredStudents(const std::optional<QString> &grade, const QString &search,
                                                       const std::optional<QString> &section)
{
    QString sql = u"SELECT * FROM students WHERE is_deleted = 0 AND status = 'active'"_s;
    QVariantList params;
    if (grade && !grade->isEmpty()) {
        sql += u" AND grade = ?"_s;
        params << *grade;
    }
    if (section && !section->isEmpty()) {
        sql += u" AND section = ?"_s;
        params << *section;
    }
    if (!search.isEmpty()) {
        // The brackets matter: AND binds tighter than OR, so without them a match on last name or
        // roll number would bring in students of other classes, and removed ones too.
        sql += u" AND (first_name LIKE ? OR last_name LIKE ? OR roll_no LIKE ?)"_s;
        const QString pattern = u'%' + search + u'%';
        params << pattern << pattern << pattern;
    }
    return m_db.queryRows(sql + u" ORDER BY "_s + StudentOrder::byRoll(), params);
}

QStringList ExamRepository::getUniqueSections(const std::optional<QString> &grade)
{
    if (!grade)
        return {};
    return texts(m_db.query(u"SELECT DISTINCT section FROM students WHERE grade = ? AND is_deleted = 0 AND section IS NOT NULL"_s,
                            {*grade}),
                 u"section"_s);
}

QStringList ExamRepository::getUniqueGrades()
{
    return texts(m_db.query(u"SELECT DISTINCT grade FROM students WHERE is_deleted = 0 ORDER BY grade ASC"_s), u"grade"_s);
}

// Session ids sort as text, which puts the latest first as long as the years have the same number
// of digits: SESSION-2081 comes before SESSION-2080.
QStringList ExamRepository::getUniqueSessions()
{
    return texts(m_db.query(u"SELECT DISTINCT session_id FROM exams WHERE is_deleted = 0 ORDER BY session_id DESC"_s),
                 u"session_id"_s);
}

QList<QVariantMap> ExamRepository::getExamTypes()
{
    return m_db.query(u"SELECT * FROM exam_types WHERE school_id = ? AND is_deleted = 0 ORDER BY name ASC"_s, {m_schoolId});
}

void ExamRepository::createExamType(const QString &name, double weightage)
{
    InputRules::checkText(u"Category Name"_s, name);
    m_db.exec(u"INSERT INTO exam_types (id, school_id, name, weightage, updated_at, is_deleted, is_synced) "
              "VALUES (?, ?, ?, ?, ?, 0, 0)"_s,
              {RecordConventions::newUuid(), m_schoolId, name, weightage, RecordConventions::nowTimestamp()});
}

// Exams refer to the category by id, so the new name shows in getExams at once without touching
// any exam row. An id unknown to this school changes nothing.
void ExamRepository::renameExamType(const QString &id, const QString &name)
{
    InputRules::checkText(u"Category Name"_s, name);
    m_db.exec(u"UPDATE exam_types SET name = ?, updated_at = ?, is_synced = 0 WHERE id = ? AND school_id = ?"_s,
              {name, RecordConventions::nowTimestamp(), id, m_schoolId});
}

void ExamRepository::deleteExam(const QString &examId)
{
    const QString stamp = RecordConventions::nowTimestamp();
    // Both updates stand or fall together; otherwise a failure between them could leave a live
    // exam whose schedule rows are all removed.
    SqlTransaction tx(m_db);
    m_db.exec(u"UPDATE exam_schedules SET is_deleted = 1, updated_at = ?, is_synced = 0 WHERE exam_id = ? AND school_id = ?"_s,
              {stamp, examId, m_schoolId});
    m_db.exec(u"UPDATE exams SET is_deleted = 1, updated_at = ?, is_synced = 0 WHERE id = ? AND school_id = ?"_s,
              {stamp, examId, m_schoolId});
    tx.commit();
}

// Inserts the exam, then one marks row for each live class link, all under the id made here. If
// the maps hold "50" as full marks for a line and nothing as pass marks, with defaults 100 and 35,
// that line is stored with 50 and 35.
bool ExamRepository::createExamInstance(const MarksTexts &fullMarks, const MarksTexts &passMarks, const QString &endDate,
                                        const QString &name, const QString &startDate, double defaultFull,
                                        double defaultPass, const QString &examTypeId)
{
    // Checked outside the try block, so a refused name reaches the caller as an exception and is
    // not turned into false.
    InputRules::checkText(u"Exam Name"_s, name);
    const QString examId = RecordConventions::newUuid();
    try {
        // Declared inside the try block, so leaving it by an exception ends the transaction before
        // either handler runs.
        SqlTransaction tx(m_db);
        const QString stamp = RecordConventions::nowTimestamp();
        m_db.exec(u"INSERT INTO exams (id, school_id, exam_type_id, session_id, name, start_date, end_date, status, "
                  "updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, 0, 0)"_s,
                  {examId, m_schoolId, examTypeId, sessionFor(startDate), name, startDate, endDate, stamp});
        // Links of subjects removed from the library count too.
        const QList<QVariantMap> links =
            m_db.query(u"SELECT grade_level, subject_id FROM class_subjects WHERE school_id = ? AND is_deleted = 0"_s,
                       {m_schoolId});
        ScheduleRowWriter writer(m_db, m_schoolId, examId);
        for (const QVariantMap &link : links) {
            // The key comes from the link's own grade_level and subject_id and has to match the
            // keys the marks maps were filled with; a line that does not match silently takes the
            // defaults.
            const QString key = MarksInput::lineKey(link);
            writer.writeMarks(link.value(u"subject_id"_s), link.value(u"grade_level"_s),
                              MarksInput::valueOr(fullMarks, key, defaultFull), MarksInput::valueOr(passMarks, key, defaultPass),
                              stamp);
        }
        tx.commit();
        return true;
    } catch (const ScheduleRowWriter::MarksRefused &) {
        // This handler has to stand before the general one: handlers are tried in order, and the
        // general one would answer false and hide the reason from the caller.
        throw; // the clerk reads why; the transaction stored nothing
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Initialization Error: "_s + QString::fromUtf8(e.what());
        return false;
    }
}

// Updates the exam row, then walks its live schedule rows and rewrites marks by row id. Day, time
// and position are not in the statement, so a routine already planned survives an edit of the
// marks.
bool ExamRepository::updateExamInstance(const MarksTexts &fullMarks, const MarksTexts &passMarks, const QString &endDate,
                                        const QString &examId, const QString &name, double defaultFull,
                                        double defaultPass, const QString &startDate, const QString &examTypeId)
{
    InputRules::checkText(u"Exam Name"_s, name);
    try {
        SqlTransaction tx(m_db);
        const QString stamp = RecordConventions::nowTimestamp();
        m_db.exec(u"UPDATE exams SET exam_type_id = ?, name = ?, start_date = ?, end_date = ?, updated_at = ?, "
                  "is_synced = 0 WHERE id = ? AND school_id = ?"_s,
                  {examTypeId, name, startDate, endDate, stamp, examId, m_schoolId});
        const QList<QVariantMap> rows = m_db.query(
            u"SELECT id, grade_level, subject_id FROM exam_schedules WHERE exam_id = ? AND school_id = ? AND is_deleted = 0"_s,
            {examId, m_schoolId});
        SqlStatement update = m_db.prepare(
            u"UPDATE exam_schedules SET full_marks = ?, pass_marks = ?, updated_at = ?, is_synced = 0 WHERE id = ? AND school_id = ?"_s);
        for (const QVariantMap &row : rows) {
            const QString key = MarksInput::lineKey(row);
            // Rows the editor did not hold (holiday markers, later links) stay as stored.
            if (!fullMarks.contains(key) && !passMarks.contains(key))
                continue;
            // A key held by only one map still changes both marks: with "50" typed as full marks,
            // no pass entry and a default pass of 20, the row becomes 50 and 20, whatever pass
            // marks it had before.
            const double full = MarksInput::valueOr(fullMarks, key, defaultFull);
            const double pass = MarksInput::valueOr(passMarks, key, defaultPass);
            // This path updates by id and does not use the writer's upsert, so it has to call the
            // check itself. A refusal at the third row also undoes the first two and the change to
            // the exam.
            ScheduleRowWriter::checkMarks(m_db, examId, row.value(u"subject_id"_s), row.value(u"grade_level"_s), full, pass);
            // The statement is reused for each row and has to be reset before new values can be
            // bound.
            update.reset();
            update.bindAll({full, pass, stamp, row.value(u"id"_s), m_schoolId});
            update.exec();
        }
        tx.commit();
        return true;
    } catch (const ScheduleRowWriter::MarksRefused &) {
        throw; // the clerk reads why; the transaction stored nothing
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Update Error: "_s + QString::fromUtf8(e.what());
        return false;
    }
}

// Works in three steps: the list is checked before the database is touched, stored rows missing
// from it are cleared, then the listed rows are upserted. An empty list therefore takes every
// paper off the routine and removes the holiday markers.
void ExamRepository::saveFullRoutine(const QString &examId, const QList<QVariantMap> &rows)
{
    // Only the keys are used later, to tell which stored rows are still wanted; the rows written
    // come from the list itself.
    QHash<QString, QVariantMap> wanted; // line key → row
    QStringList twice;
    for (const QVariantMap &row : rows) {
        const QString subject = row.value(u"subject_id"_s).toString();
        const QString grade = row.value(u"grade_level"_s).toString();
        if (subject.isEmpty() || grade.isEmpty())
            throw AppError(u"The routine has a paper without a subject or class; nothing was saved."_s);
        const QString key = MarksInput::lineKey(grade, subject);
        if (wanted.contains(key)) {
            const QString name = row.value(u"subject_name"_s).toString();
            // Doubles are gathered over the whole list, so one message names them all, for example
            // "Class 8: Maths"; the subject id stands in when the row carries no name.
            twice << u"Class %1: %2"_s.arg(grade, name.isEmpty() ? subject : name);
        }
        wanted.insert(key, row);
    }
    if (!twice.isEmpty())
        throw AppError(u"A subject is placed on two days; remove one before saving. "_s + twice.join(u", "_s));

    SqlTransaction tx(m_db);
    const QString stamp = RecordConventions::nowTimestamp();
    // Removed rows are read as well, hence is_deleted among the columns; the log line below counts
    // them too.
    const QList<QVariantMap> stored = m_db.query(
        u"SELECT id, subject_id, grade_level, exam_date, start_time, session_index, is_no_exam, is_deleted "
        "FROM exam_schedules WHERE exam_id = ? AND school_id = ?"_s,
        {examId, m_schoolId});
    // Marks are left out of this statement on purpose of keeping them: a paper taken off the
    // routine can be placed again with the marks it had.
    SqlStatement unplace = m_db.prepare(u"UPDATE exam_schedules SET exam_date = NULL, start_time = NULL, session_index = 0, "
                                        "updated_at = ?, is_synced = 0 WHERE id = ?"_s);
    SqlStatement dropHoliday =
        m_db.prepare(u"UPDATE exam_schedules SET is_deleted = 1, updated_at = ?, is_synced = 0 WHERE id = ?"_s);
    for (const QVariantMap &row : stored) {
        // Wanted rows are left to the upsert below, which also brings a removed row back to life.
        if (wanted.contains(MarksInput::lineKey(row)))
            continue;
        if (row.value(u"is_no_exam"_s).toInt() == 1) {
            // A marker already removed is skipped, so it does not get a fresh stamp and go through
            // the sync again.
            if (row.value(u"is_deleted"_s).toInt() == 1)
                continue;
            dropHoliday.reset();
            dropHoliday.bindAll({stamp, row.value(u"id"_s)});
            dropHoliday.exec();
        } else if (!row.value(u"exam_date"_s).isNull() || !row.value(u"start_time"_s).isNull()
                   || row.value(u"session_index"_s).toInt() != 0) {
            // Reached only when there is something to clear. A row without day and time at
            // position 0 is left unstamped, while one at position 2 is cleared even if it has no
            // day.
            unplace.reset();
            unplace.bindAll({stamp, row.value(u"id"_s)});
            unplace.exec();
        }
    }
    // The writer checks each row as it goes, so a refusal can come after rows were cleared or
    // written; leaving before the commit undoes those as well.
    ScheduleRowWriter writer(m_db, m_schoolId, examId);
    for (const QVariantMap &row : rows)
        writer.write(row, stamp);
    qInfo().noquote() << u"Routine saved: %1 stored rows, %2 placed."_s.arg(stored.size()).arg(rows.size());
    tx.commit();
}

// An exam marked removed is still returned, as is_deleted is not tested; callers that care have to
// look at the column.
std::optional<QVariantMap> ExamRepository::getExamById(const QString &examId)
{
    return one(m_db.queryOne(u"SELECT * FROM exams WHERE id = ? AND school_id = ? LIMIT 1"_s, {examId, m_schoolId}));
}

std::optional<QVariantMap> ExamRepository::getSchoolInfo()
{
    return one(m_db.queryOne(u"SELECT * FROM schools WHERE id = ? LIMIT 1"_s, {m_schoolId}));
}

// Both the link and its subject have to be live, unlike the links createExamInstance reads. The
// join makes id and subject_id the same value.
QList<QVariantMap> ExamRepository::getAllClassSubjects()
{
    return m_db.query(u"SELECT s.id, s.name, cs.subject_id, cs.grade_level FROM class_subjects cs "
                      "JOIN subjects s ON cs.subject_id = s.id WHERE cs.is_deleted = 0 AND s.is_deleted = 0"_s);
}
