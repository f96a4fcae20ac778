/*
 * Keeps a school's subjects and the links that assign them to classes. Inserts and updates that
 * take a free map pass it through a filter to the table's real columns, then add the bookkeeping
 * columns and build the SQL from what is left. Linking a subject to a class uses a fixed column
 * list instead. Removal marks the row and keeps it, and updates and removals set is_synced back to
 * 0 so that the change is seen as not yet synced.
 */
#include "features/exams/data/SubjectRepository.h"

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlUpsert.h"
#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"

using namespace Qt::StringLiterals;

namespace {

// Column names come from the caller's map: only those the table has are kept,
// and they are quoted after that check.
QVariantMap known(SqlConnection &db, const QString &table, const QVariantMap &row)
{
    QVariantMap filtered = SqlUpsert::filterToTable(db, table, row);
    // Callers run this before adding columns of their own; a stamp added earlier would make a map
    // with no usable column look filled.
    if (filtered.isEmpty())
        throw AppError(u"Nothing to store."_s);
    // The text rules cover subjects only; class_subjects rows get just the column filter.
    if (table == u"subjects")
        InputRules::checkColumns(filtered, {{u"name"_s, u"Subject Name"_s}, {u"code"_s, u"Code"_s},
                                            {u"category"_s, u"Type"_s}});
    return filtered;
}

// Names, marks and values are gathered in one loop, so they line up: a map with code and name
// gives two columns, two ? marks and two values in that same order. The table name goes in as it
// is and has to be a constant of this code.
void insertRow(SqlConnection &db, const QString &table, const QVariantMap &row)
{
    QStringList names, marks;
    QVariantList values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        names << SqlUpsert::quoted(it.key());
        marks << u"?"_s;
        values << it.value();
    }
    // The three texts are put in by one arg call, so a percent sign inside one of them is not
    // taken for a placeholder.
    db.exec(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, names.join(u", "_s), marks.join(u", "_s)), values);
}

// The map must not be empty, or the SET list would be too; both callers add updated_at first. An
// id of another school matches nothing and changes nothing.
void updateRow(SqlConnection &db, const QString &table, const QVariantMap &row, const QString &id, const QString &school)
{
    QStringList sets;
    QVariantList values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        sets << SqlUpsert::quoted(it.key()) + u" = ?"_s;
        values << it.value();
    }
    // id and school come last because their ? marks stand in the WHERE clause, after those of the
    // SET list.
    values << id << school;
    db.exec(u"UPDATE %1 SET %2 WHERE id = ? AND school_id = ?"_s.arg(table, sets.join(u", "_s)), values);
}

QVariant valueOr(const QVariantMap &row, const QString &key, const QVariant &fallback)
{
    const QVariant v = row.value(key);
    return v.isValid() && !v.isNull() ? v : fallback;
}

} // namespace

SubjectRepository::SubjectRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

QList<QVariantMap> SubjectRepository::getGlobalSubjects(const QString &search)
{
    if (search.isEmpty())
        return m_db.query(u"SELECT * FROM subjects WHERE school_id = ? AND is_deleted = 0 ORDER BY name ASC"_s, {m_schoolId});
    const QString pattern = u'%' + search + u'%';
    return m_db.query(u"SELECT * FROM subjects WHERE school_id = ? AND is_deleted = 0 AND (name LIKE ? OR code LIKE ?) "
                      "ORDER BY name ASC"_s,
                      {m_schoolId, pattern, pattern});
}

// The school, the live flag and the stamp are set after the filter, so they replace whatever the
// caller's map held for them. An id in the map is kept; a missing, null or empty one gets a new
// UUID.
void SubjectRepository::insertSubject(const QVariantMap &row)
{
    QVariantMap copy = known(m_db, u"subjects"_s, row);
    if (valueOr(copy, u"id"_s, {}).toString().isEmpty())
        copy[u"id"_s] = RecordConventions::newUuid();
    copy[u"school_id"_s] = m_schoolId;
    copy[u"is_deleted"_s] = 0;
    copy[u"updated_at"_s] = RecordConventions::nowTimestamp();
    insertRow(m_db, u"subjects"_s, copy);
}

void SubjectRepository::updateSubject(const QString &id, const QVariantMap &row)
{
    QVariantMap copy = known(m_db, u"subjects"_s, row);
    // The row is chosen by the id parameter; an id left in the map would be written over the
    // stored one and break the links that point to it.
    copy.remove(u"id"_s);
    copy[u"updated_at"_s] = RecordConventions::nowTimestamp();
    copy[u"is_synced"_s] = 0;
    updateRow(m_db, u"subjects"_s, copy, id, m_schoolId);
}

// The class links are not touched. getAllClassSubjects hides them because it also asks for a live
// subject, while getAllClassSubjectLinks still returns them.
void SubjectRepository::deleteSubject(const QString &id)
{
    m_db.exec(u"UPDATE subjects SET is_deleted = 1, updated_at = ?, is_synced = 0 WHERE id = ? AND school_id = ?"_s,
              {RecordConventions::nowTimestamp(), id, m_schoolId});
}

QList<QVariantMap> SubjectRepository::getAllClassSubjectLinks()
{
    return m_db.query(u"SELECT * FROM class_subjects WHERE school_id = ? AND is_deleted = 0"_s, {m_schoolId});
}

// id and updated_at have no fallback, so the caller has to supply them. A plain row with just
// class and subject besides these becomes Main, Marks and 4 credit hours.
void SubjectRepository::linkSubjectToClass(const QVariantMap &row)
{
    static const QString sql =
        u"INSERT INTO class_subjects (id, school_id, grade_level, subject_id, subject_type, evaluation_type, "
        "credit_hours, updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"_s;
    m_db.exec(sql, {row.value(u"id"_s), m_schoolId, row.value(u"grade_level"_s), row.value(u"subject_id"_s),
                    valueOr(row, u"subject_type"_s, u"Main"_s), valueOr(row, u"evaluation_type"_s, u"Marks"_s),
                    valueOr(row, u"credit_hours"_s, 4.0), row.value(u"updated_at"_s), valueOr(row, u"is_synced"_s, 0)});
}

// assignment_id is the link's own id, the one updateClassSubjectOverride expects, not the
// subject's.
QList<QVariantMap> SubjectRepository::getAllClassSubjects()
{
    return m_db.query(
        u"SELECT cs.id AS assignment_id, cs.grade_level, cs.subject_id, s.name AS subject_name, s.code AS subject_code, "
        "cs.subject_type, cs.evaluation_type FROM class_subjects cs JOIN subjects s ON cs.subject_id = s.id "
        "WHERE cs.school_id = ? AND cs.is_deleted = 0 AND s.is_deleted = 0 ORDER BY cs.grade_level ASC, s.name ASC"_s,
        {m_schoolId});
}

// Finds the link by class and subject, not by id, so every link of that pair in the school is
// marked, including one removed before, which gets a new stamp.
void SubjectRepository::deleteClassSubjectLink(const QString &gradeLevel, const QString &subjectId)
{
    m_db.exec(u"UPDATE class_subjects SET is_deleted = 1, updated_at = ?, is_synced = 0 "
              "WHERE grade_level = ? AND subject_id = ? AND school_id = ?"_s,
              {RecordConventions::nowTimestamp(), gradeLevel, subjectId, m_schoolId});
}

// Only the columns named in the map change, plus the stamp and sync flag; the subject's own row
// stays as it is for other classes.
void SubjectRepository::updateClassSubjectOverride(const QString &linkId, const QVariantMap &changes)
{
    QVariantMap copy = known(m_db, u"class_subjects"_s, changes);
    copy.remove(u"id"_s);
    copy[u"updated_at"_s] = RecordConventions::nowTimestamp();
    copy[u"is_synced"_s] = 0;
    updateRow(m_db, u"class_subjects"_s, copy, linkId, m_schoolId);
}
