#include "features/academic/data/TabulationMarksSource.h"

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

namespace TabulationMarksSource {

QList<TabulationSubject> subjects(SqlConnection &c, const QString &examId, const QString &grade)
{
    QList<TabulationSubject> out;
    SqlStatement statement = c.prepare(
        u"SELECT s.id, s.name, s.code, cs.evaluation_type, cs.subject_type, cs.credit_hours, es.full_marks, "
        "es.pass_marks FROM subjects s JOIN class_subjects cs ON cs.subject_id = s.id "
        "LEFT JOIN exam_schedules es ON es.subject_id = s.id AND es.exam_id = ? AND es.grade_level = cs.grade_level "
        "WHERE cs.grade_level = ? AND cs.school_id = ? AND cs.is_deleted = 0 GROUP BY s.id"_s);
    statement.bindAll({examId, grade, RecordConventions::kSchoolKey});
    while (statement.step()) {
        TabulationSubject subject;
        subject.id = statement.text(0);
        subject.name = statement.text(1);
        subject.code = statement.text(2);
        subject.evaluationType = statement.text(3);
        subject.subjectType = statement.text(4);
        subject.creditHours = statement.value(5);
        subject.fullMarks = statement.value(6);
        subject.passMarks = statement.value(7);
        out << subject;
    }
    return out;
}

QList<TabulationStudent> students(SqlConnection &c, const QString &examId, const QString &grade,
                                  const QString &section)
{
    QList<TabulationStudent> out;
    QHash<QString, qsizetype> index;
    SqlStatement statement = c.prepare(
        u"SELECT st.id, st.first_name, st.last_name, st.roll_no, st.batch, st.section, m.id, m.marks_obtained, "
        "m.subject_id FROM marks_entry m JOIN students st ON st.id = m.student_id "
        "WHERE m.grade_level = ? AND m.exam_id = ? AND m.school_id = ? AND m.is_deleted = 0 "
        "AND (? IS NULL OR st.section = ?) "
        "ORDER BY CAST(st.roll_no AS INTEGER), st.first_name"_s);
    const QVariant sectionValue = section.isEmpty() ? QVariant() : QVariant(section);
    statement.bindAll({grade, examId, RecordConventions::kSchoolKey, sectionValue, sectionValue});
    while (statement.step()) {
        const QString id = statement.text(0);
        qsizetype at = index.value(id, -1);
        if (at < 0) {
            TabulationStudent student;
            student.id = id;
            student.firstName = statement.text(1);
            student.lastName = statement.text(2);
            student.roll = statement.text(3);
            student.batch = statement.text(4);
            student.section = statement.text(5);
            at = out.size();
            index.insert(id, at);
            out << student;
        }
        if (!statement.isNull(8))
            out[at].marks.insert(statement.text(8), TabulationMark{statement.value(7), statement.text(6)});
    }
    return out;
}

void updateSnapshots(SqlConnection &c, const QList<QVariantMap> &records)
{
    SqlTransaction transaction(c);
    SqlStatement statement = c.prepare(
        u"UPDATE marks_entry SET snapshot_subject_name = ?, snapshot_subject_type = ?, snapshot_fm = ?, "
        "snapshot_pm = ?, snapshot_gp = ?, snapshot_grade = ?, snapshot_credit = ?, updated_at = ?, is_synced = 0 "
        "WHERE id = ?"_s);
    const QString now = RecordConventions::nowTimestamp();
    for (const QVariantMap &r : records) {
        statement.bindAll({r.value(u"snapshot_subject_name"_s), r.value(u"snapshot_subject_type"_s),
                           r.value(u"snapshot_fm"_s), r.value(u"snapshot_pm"_s), r.value(u"snapshot_gp"_s),
                           r.value(u"snapshot_grade"_s), r.value(u"snapshot_credit"_s), now, r.value(u"id"_s)});
        statement.exec();
        statement.reset();
    }
    transaction.commit();
}

} // namespace TabulationMarksSource
