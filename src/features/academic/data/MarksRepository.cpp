#include "features/academic/data/MarksRepository.h"

#include <algorithm>
#include <array>

#include <QDebug>
#include <QHash>

#include "core/database/DatabaseHelper.h"
#include "core/database/RowRules.h"
#include "core/database/SqlConnection.h"
#include "core/database/StudentOrder.h"
#include "core/utils/AppError.h"

using namespace Qt::StringLiterals;

namespace {

// The sheet's queries, each shape built once so that it is compiled once per
// connection. The open form reads the class's students and the class's marks
// apart and joins them here: each query then has one plan (the students
// through the class index, the marks through the exam-and-class index, in row
// order), where a join lets SQLite look a student's marks up through the
// class's index and walk the whole class's marks for every student.
const QString &studentsSql(bool bySection)
{
    static const std::array<QString, 2> texts = [] {
        const QString sql =
            u"SELECT s.id, CASE WHEN s.last_name IS NULL THEN s.first_name ELSE s.first_name || ' ' || s.last_name END, "
            "s.roll_no, s.batch, s.grade, s.section FROM students s "
            "WHERE s.school_id = ? AND s.is_deleted = 0 AND s.grade = ?"_s;
        const QString order = u" ORDER BY "_s + StudentOrder::byRoll(u"s."_s);
        return std::array<QString, 2>{sql + order, sql + u" AND s.section = ?"_s + order};
    }();
    return texts[bySection ? 1 : 0];
}

const QString &classMarksSql(bool bySubject)
{
    static const std::array<QString, 2> texts = [] {
        const QString sql = u"SELECT m.student_id, m.id, m.marks_obtained, m.is_absent, m.remarks, m.subject_id "
                            "FROM marks_entry m WHERE m.exam_id = ? AND m.grade_level = ? AND m.is_deleted = 0"_s;
        const QString order = u" ORDER BY m.rowid"_s;
        return std::array<QString, 2>{sql + order, sql + u" AND m.subject_id = ?"_s + order};
    }();
    return texts[bySubject ? 1 : 0];
}

// Locked: the marks lead (students may have left the class since), each
// joined to its student by key.
const QString &lockedSql(bool bySubject, bool bySection)
{
    static const std::array<QString, 4> texts = [] {
        std::array<QString, 4> out;
        for (int i = 0; i < 4; ++i) {
            QString sql =
                u"SELECT s.id, CASE WHEN s.last_name IS NULL THEN s.first_name ELSE s.first_name || ' ' || s.last_name END, "
                "s.roll_no, s.batch, m.grade_level, s.section, "
                "m.id, m.marks_obtained, m.is_absent, m.remarks, m.subject_id "
                "FROM marks_entry m JOIN students s ON s.id = m.student_id "
                "WHERE m.grade_level = ? AND m.exam_id = ? AND m.school_id = ? AND m.is_deleted = 0"_s;
            if (i & 2)
                sql += u" AND m.subject_id = ?"_s;
            if (i & 1)
                sql += u" AND s.section = ?"_s;
            out[static_cast<size_t>(i)] = sql + u" ORDER BY "_s + StudentOrder::byRoll(u"s."_s) + u", m.rowid"_s;
        }
        return out;
    }();
    return texts[static_cast<size_t>((bySubject ? 2 : 0) + (bySection ? 1 : 0))];
}

std::optional<QString> optionalText(const SqlStatement &st, int column)
{
    if (st.isNull(column))
        return std::nullopt;
    return st.text(column);
}

QVariant nullable(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

} // namespace

MarksRepository::MarksRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

MarksSheet MarksRepository::getMarksEntryData(const QString &examId, const QString &gradeLevel,
                                              const std::optional<QString> &section, bool isLocked,
                                              const QString &subjectId)
{
    const bool bySection = section && *section != u"All"_s;
    const bool bySubject = !subjectId.isEmpty();
    MarksSheet sheet;
    // A class has a few subjects and hundreds of marks of each: their ids
    // are made into texts once and shared.
    QList<std::pair<QByteArray, QString>> subjectIds;
    const auto subjectText = [&subjectIds](QByteArrayView subject) -> const QString & {
        auto known = std::find_if(subjectIds.cbegin(), subjectIds.cend(),
                                  [subject](const auto &seen) { return seen.first == subject; });
        if (known == subjectIds.cend()) {
            subjectIds.append({subject.toByteArray(), QString::fromUtf8(subject)});
            known = subjectIds.cend() - 1;
        }
        return known->second;
    };
    // A student's first mark (by row order) gives the row its absence and remarks.
    const auto addMark = [&subjectText](MarksSheetRow &row, const SqlStatement &st, int first) {
        if (row.marks.isEmpty()) {
            row.isAbsent = st.isNull(first + 2) ? 0 : int(st.int64(first + 2));
            row.remarks = optionalText(st, first + 3);
        }
        row.marks.insert(subjectText(st.utf8(first + 4)), MarksCell{st.value(first + 1), st.text(first)});
    };

    if (isLocked) {
        SqlStatement st = m_db.prepare(lockedSql(bySubject, bySection));
        int p = 1;
        st.bind(p++, gradeLevel);
        st.bind(p++, examId);
        st.bind(p++, m_schoolId);
        if (bySubject)
            st.bind(p++, subjectId);
        if (bySection)
            st.bind(p++, *section);
        // The order ends with the student's id, so a student's rows come together.
        QByteArray lastStudent;
        while (st.step()) {
            const QByteArrayView studentId = st.utf8(0);
            if (sheet.isEmpty() || lastStudent != studentId) {
                lastStudent = studentId.toByteArray();
                MarksSheetRow row;
                row.studentId = QString::fromUtf8(lastStudent);
                row.studentName = optionalText(st, 1);
                row.rollNo = optionalText(st, 2);
                row.batch = optionalText(st, 3);
                row.gradeLevel = optionalText(st, 4);
                row.sectionName = optionalText(st, 5);
                sheet.append(std::move(row));
            }
            addMark(sheet.last(), st, 6);
        }
        return sheet;
    }

    // Keyed by views into ids, which live as long as the map.
    QList<QByteArray> ids;
    QHash<QByteArrayView, qsizetype> position;
    {
        SqlStatement st = m_db.prepare(studentsSql(bySection));
        st.bind(1, m_schoolId);
        st.bind(2, gradeLevel);
        if (bySection)
            st.bind(3, *section);
        while (st.step()) {
            MarksSheetRow row;
            const QByteArrayView id = st.utf8(0);
            row.studentId = QString::fromUtf8(id);
            ids.append(id.toByteArray());
            row.studentName = optionalText(st, 1);
            row.rollNo = optionalText(st, 2);
            row.batch = optionalText(st, 3);
            row.gradeLevel = optionalText(st, 4);
            row.sectionName = optionalText(st, 5);
            sheet.append(std::move(row));
        }
        position.reserve(ids.size());
        for (qsizetype i = 0; i < ids.size(); ++i)
            position.insert(QByteArrayView(ids.at(i)), i);
    }
    if (sheet.isEmpty())
        return sheet;
    SqlStatement st = m_db.prepare(classMarksSql(bySubject));
    st.bind(1, examId);
    st.bind(2, gradeLevel);
    if (bySubject)
        st.bind(3, subjectId);
    // Marks of students no longer in the class (or not in the section) are not shown.
    while (st.step()) {
        const auto it = position.constFind(QByteArrayView(st.utf8(0)));
        if (it != position.constEnd())
            addMark(sheet[*it], st, 1);
    }
    return sheet;
}

void MarksRepository::saveBulkMarks(const QList<MarksSaveRecord> &records)
{
    SqlTransaction tx(m_db);
    SqlStatement st = m_db.prepare(
        // Met by its id or by its key, the stored row keeps its id; the rest is
        // written as a new mark is (a snapshot taken of the old mark goes).
        u"INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, section, "
        "batch, marks_obtained, is_absent, remarks, updated_at, is_synced, is_deleted) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0) "
        "ON CONFLICT(student_id, subject_id, exam_id, grade_level, batch) DO UPDATE SET "
        "section = excluded.section, marks_obtained = excluded.marks_obtained, "
        "is_absent = excluded.is_absent, remarks = excluded.remarks, "
        "updated_at = excluded.updated_at, snapshot_subject_name = NULL, snapshot_subject_type = NULL, "
        "snapshot_fm = NULL, snapshot_pm = NULL, snapshot_gp = NULL, snapshot_grade = NULL, snapshot_credit = NULL, "
        "is_synced = 0, is_deleted = 0 "
        "ON CONFLICT(id) DO UPDATE SET "
        "section = excluded.section, marks_obtained = excluded.marks_obtained, "
        "is_absent = excluded.is_absent, remarks = excluded.remarks, "
        "updated_at = excluded.updated_at, snapshot_subject_name = NULL, snapshot_subject_type = NULL, "
        "snapshot_fm = NULL, snapshot_pm = NULL, snapshot_gp = NULL, snapshot_grade = NULL, snapshot_credit = NULL, "
        "is_synced = 0, is_deleted = 0"_s);
    const QString now = RecordConventions::nowTimestamp();
    // A mark meets the rule every door holds it to, against its paper.
    SqlStatement paper = m_db.prepare(QString::fromLatin1(RowRules::kPaperFullMarksSql));
    for (const MarksSaveRecord &r : records) {
        paper.reset();
        paper.bindAll({r.examId, r.subjectId, r.gradeLevel});
        const QVariant full = paper.step() ? paper.value(0) : QVariant();
        if (const auto why = RowRules::markProblem(r.marksObtained, full.isNull() ? std::optional<Decimal>(Decimal(100))
                                                                                    : Decimal::fromVariant(full)))
            throw AppError(*why);
        st.bind(1, r.marksId.isEmpty() ? RecordConventions::newUuid() : r.marksId);
        st.bind(2, m_schoolId);
        st.bind(3, r.studentId);
        st.bind(4, r.subjectId);
        st.bind(5, r.examId);
        st.bind(6, r.gradeLevel);
        st.bind(7, nullable(r.section));
        st.bind(8, nullable(r.batch));
        st.bind(9, r.marksObtained);
        st.bind(10, r.isAbsent.value_or(0));
        st.bind(11, nullable(r.remarks));
        st.bind(12, now);
        st.exec();
        st.reset();
    }
    tx.commit();
}

QList<SheetSubject> MarksRepository::getSubjectsForMarksEntry(const QString &examId, const QString &gradeLevel)
{
    SqlStatement st = m_db.prepare(
        u"SELECT s.id, s.name, s.code, cs.evaluation_type, cs.subject_type, cs.credit_hours, es.full_marks, es.pass_marks "
        "FROM subjects s JOIN class_subjects cs ON cs.subject_id = s.id "
        "LEFT JOIN exam_schedules es ON es.subject_id = s.id AND es.exam_id = ? AND es.grade_level = cs.grade_level "
        "WHERE cs.grade_level = ? AND cs.school_id = ? AND cs.is_deleted = 0 "
        "GROUP BY s.id ORDER BY s.name, s.id"_s);
    st.bind(1, examId);
    st.bind(2, gradeLevel);
    st.bind(3, m_schoolId);
    QList<SheetSubject> subjects;
    while (st.step()) {
        SheetSubject s;
        s.id = st.text(0);
        s.name = optionalText(st, 1);
        s.code = optionalText(st, 2);
        s.evaluationType = optionalText(st, 3);
        s.subjectType = optionalText(st, 4);
        s.creditHours = st.value(5);
        s.fullMarks = st.value(6);
        s.passMarks = st.value(7);
        qDebug().noquote() << u"Marks entry subject %1: full %2, pass %3"_s.arg(
            s.name.value_or(s.id), s.fullMarks.isNull() ? u"-"_s : s.fullMarks.toString(),
            s.passMarks.isNull() ? u"-"_s : s.passMarks.toString());
        subjects.append(std::move(s));
    }
    if (subjects.isEmpty())
        qDebug().noquote() << u"Marks entry: no subjects linked to grade "_s + gradeLevel;
    return subjects;
}

void MarksRepository::updateMarksSnapshots(const QList<MarksSnapshot> &records)
{
    SqlTransaction tx(m_db);
    // Unsynced again: the frozen facts must reach the cloud, or a restored
    // installation prints the defaults instead of what was locked.
    SqlStatement st = m_db.prepare(
        u"UPDATE marks_entry SET snapshot_subject_name = ?, snapshot_subject_type = ?, snapshot_fm = ?, "
        "snapshot_pm = ?, snapshot_gp = ?, snapshot_grade = ?, snapshot_credit = ?, updated_at = ?, is_synced = 0 "
        "WHERE id = ?"_s);
    const QString now = RecordConventions::nowTimestamp();
    for (const MarksSnapshot &r : records) {
        st.bind(1, r.subjectName);
        st.bind(2, r.subjectType);
        st.bind(3, r.fullMarks);
        st.bind(4, r.passMarks);
        st.bind(5, r.gradePoint);
        st.bind(6, r.grade);
        st.bind(7, r.credit);
        st.bind(8, now);
        st.bind(9, r.id);
        st.exec();
        st.reset();
    }
    tx.commit();
}
