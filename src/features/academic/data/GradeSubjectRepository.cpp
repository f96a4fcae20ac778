/*
 * Reads, edits and retires the class_subjects rows that link subjects to classes.
 * fetchAssignedSubjects() returns each link with its own id, and saveConfiguration() and
 * removeSubject() find the row by that id, not by class and subject. Edited links get is_synced =
 * 0 and a new updated_at.
 */
#include "features/academic/data/GradeSubjectRepository.h"

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

QStringList GradeSubjectRepository::fetchDistinctGrades()
{
    QStringList grades;
    SqlStatement st = m_db.prepare(
        u"SELECT DISTINCT grade_level FROM class_subjects WHERE is_deleted = 0 ORDER BY grade_level ASC"_s);
    while (st.step())
        grades << st.text(0);
    return grades;
}

QList<QVariantMap> GradeSubjectRepository::fetchAssignedSubjects(const QString &grade)
{
    // Left join: a link whose subject row is gone is still listed, so it can be removed.
    static const QString base = u"SELECT cs.*, s.name AS subject_name, s.category AS base_category "
                                "FROM class_subjects cs LEFT JOIN subjects s ON s.id = cs.subject_id "
                                "WHERE cs.is_deleted = 0 AND cs.school_id = ?"_s;
    if (grade == u"All"_s)
        return m_db.query(base + u" ORDER BY cs.rowid"_s, {RecordConventions::kSchoolKey});
    return m_db.query(base + u" AND cs.grade_level = ? ORDER BY cs.rowid"_s, {RecordConventions::kSchoolKey, grade});
}

void GradeSubjectRepository::saveConfiguration(const QList<QVariantMap> &links)
{
    // Both columns are written for every link, so each map must carry the two values even when
    // only one was changed.
    SqlStatement st = m_db.prepare(u"UPDATE class_subjects SET subject_type = ?, evaluation_type = ?, "
                                   "updated_at = ?, is_synced = 0 WHERE id = ?"_s);
    const QString type = u"subject_type"_s;
    const QString evaluation = u"evaluation_type"_s;
    const QString id = u"id"_s;
    // One timestamp for the whole batch, so links saved together carry the same updated_at.
    const QString now = RecordConventions::nowTimestamp();
    for (const QVariantMap &link : links) {
        st.bind(1, link.value(type));
        st.bind(2, link.value(evaluation));
        st.bind(3, now);
        st.bind(4, link.value(id));
        st.exec();
        // The statement is prepared once; the reset readies it for the next link's values.
        st.reset();
    }
}

void GradeSubjectRepository::removeSubject(const QString &id)
{
    RecordConventions::softDelete(m_db, u"class_subjects"_s, id);
}
