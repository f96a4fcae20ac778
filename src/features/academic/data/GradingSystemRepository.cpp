/*
 * Keeps the percentage ranges that turn marks into grades, one row per class and symbol, and tells
 * which classes cannot be graded for want of them. Removing a range only marks its row deleted, so
 * insertRange() and bulkCopy() write with an upsert that revives the row of a known symbol. The
 * check for a missing scale comes in two forms: classesWithoutScale() reports the classes, and
 * requireScale() throws for code about to write results.
 */
#include "features/academic/data/GradingSystemRepository.h"

#include "core/database/RecordConventions.h"
#include "core/database/RowRules.h"
#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"

using namespace Qt::StringLiterals;

QList<QVariantMap> GradingSystemRepository::fetchGradingScales(const QString &grade)
{
    if (grade == u"All"_s) {
        return m_db.query(u"SELECT * FROM grading_systems WHERE is_deleted = 0 "
                          "ORDER BY target_grade ASC, min_percentage DESC"_s);
    }
    return m_db.query(u"SELECT * FROM grading_systems WHERE is_deleted = 0 AND target_grade = ? "
                      "ORDER BY target_grade ASC, min_percentage DESC"_s,
                      {grade});
}

// Asks up to two questions per class: has it a live range, and if not, has it a subject graded by
// marks? For "9", "10", "9", with a scale only for "10" and marks in "9", the answer is just "9".
QStringList GradingSystemRepository::classesWithoutScale(const QStringList &grades)
{
    QStringList without;
    SqlStatement hasScale = m_db.prepare(
        u"SELECT 1 FROM grading_systems WHERE target_grade = ? AND is_deleted = 0 LIMIT 1"_s);
    // A class whose subjects are all graded by letter has no percentage to
    // grade; its results need no scale.
    SqlStatement gradesByMarks = m_db.prepare(
        u"SELECT 1 FROM class_subjects cs JOIN subjects s ON s.id = cs.subject_id "
        "WHERE cs.grade_level = ? AND cs.school_id = ? AND cs.is_deleted = 0 "
        "AND cs.evaluation_type IS NOT 'Grade' LIMIT 1"_s);
    for (const QString &grade : grades) {
        // A class given twice is named once in the message.
        if (without.contains(grade))
            continue;
        // Reset at the top of each round rather than after the step, because the continue below
        // leaves the statement standing on a row, and SQLite refuses new values until it is reset.
        hasScale.reset();
        hasScale.bind(1, grade);
        if (hasScale.step())
            continue;
        // IS NOT also counts a link whose evaluation type is null as graded by marks; with <> the
        // comparison would give null and the link would be missed. The inner join leaves out links
        // whose subject row is gone.
        gradesByMarks.reset();
        gradesByMarks.bind(1, grade);
        gradesByMarks.bind(2, RecordConventions::kSchoolKey);
        if (gradesByMarks.step())
            without << grade;
    }
    return without;
}

void GradingSystemRepository::requireScale(const QString &grade)
{
    // Throwing stops writeLock() before its first write, where compute() asks the same question
    // and hands the message back as a refusal.
    if (!classesWithoutScale({grade}).isEmpty())
        throw AppError(noScaleMessage({grade}));
}

QString GradingSystemRepository::noScaleMessage(const QStringList &grades)
{
    if (grades.size() == 1)
        return u"Class %1 has no grading scale, so its results cannot be generated or locked. "
               "Set it in Grade Settings, on the GRADING SCALE tab."_s.arg(grades.first());
    // For "9" and "10" this reads "Classes 9, 10 have no grading scale".
    return u"Classes %1 have no grading scale, so their results cannot be generated or locked. "
           "Set them in Grade Settings, on the GRADING SCALE tab."_s.arg(grades.join(u", "_s));
}

QStringList GradingSystemRepository::liveSymbols(const QString &grade)
{
    QStringList symbols;
    // No order is asked for, so callers must not rely on one.
    SqlStatement st = m_db.prepare(u"SELECT grade_name FROM grading_systems WHERE target_grade = ? AND is_deleted = 0"_s);
    st.bind(1, grade);
    while (st.step())
        symbols << st.text(0);
    return symbols;
}

// Entering a symbol the class already has, live or deleted, overwrites that row: an "A" from 90
// entered again from 85 leaves one "A" from 85.
QString GradingSystemRepository::insertRange(const GradeRange &range)
{
    InputRules::checkText(u"Grade Symbol"_s, range.symbol);
    // The band's own rule, as every door holds it.
    if (const auto why = RowRules::problem(u"grading_systems"_s, {{u"min_percentage"_s, range.minimum}, {u"max_percentage"_s, range.maximum},
                                                                   {u"gpa_point"_s, range.gradePoint}},
                                           RowRules::Lookups{}))
        throw AppError(*why);
    // A class's symbol is one row: a deleted one comes back under its own id.
    m_db.exec(u"INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, "
              "max_percentage, gpa_point, updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0) "
              "ON CONFLICT(school_id, target_grade, grade_name) DO UPDATE SET min_percentage = excluded.min_percentage, "
              "max_percentage = excluded.max_percentage, gpa_point = excluded.gpa_point, "
              "updated_at = excluded.updated_at, is_synced = 0, is_deleted = 0"_s,
              {RecordConventions::newUuid(), RecordConventions::kSchoolKey, range.grade, range.symbol, range.minimum,
               range.maximum, range.gradePoint, RecordConventions::nowTimestamp()});
    // Read back by key, because on a conflict the row keeps its old id and the new one made for
    // the insert is dropped.
    return m_db.scalar(u"SELECT id FROM grading_systems WHERE school_id = ? AND target_grade = ? AND grade_name = ?"_s,
                       {RecordConventions::kSchoolKey, range.grade, range.symbol}).toString();
}

void GradingSystemRepository::deleteRange(const QString &id)
{
    RecordConventions::softDelete(m_db, u"grading_systems"_s, id);
}

int GradingSystemRepository::bulkCopy(const QString &source, const QStringList &targets)
{
    // The source is read in full before anything is retired, so a target equal to the source gets
    // its own ranges back.
    const QList<QVariantMap> ranges = m_db.query(
        u"SELECT school_id, grade_name, min_percentage, max_percentage, gpa_point, is_deleted "
        "FROM grading_systems WHERE target_grade = ? AND is_deleted = 0"_s,
        {source});
    // Must come before the retiring below, or copying from a class without ranges would wipe the
    // scale of every target.
    if (ranges.isEmpty())
        return 0;
    const QString now = RecordConventions::nowTimestamp();
    SqlStatement retire = m_db.prepare(
        u"UPDATE grading_systems SET is_deleted = 1, is_synced = 0, updated_at = ? WHERE target_grade = ?"_s);
    // The copied symbols meet the target's own (retired just above) and keep their ids.
    SqlStatement insert = m_db.prepare(
        u"INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, max_percentage, "
        "gpa_point, updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?) "
        "ON CONFLICT(school_id, target_grade, grade_name) DO UPDATE SET min_percentage = excluded.min_percentage, "
        "max_percentage = excluded.max_percentage, gpa_point = excluded.gpa_point, updated_at = excluded.updated_at, "
        "is_synced = 0, is_deleted = excluded.is_deleted"_s);
    for (const QString &target : targets) {
        // Retire first, then copy; the other way round would delete the new ranges. With A and B
        // in the source and A and C in the target, A is updated and live again, B is new and C
        // stays deleted.
        retire.bindAll({now, target});
        retire.exec();
        retire.reset();
        for (const QVariantMap &r : ranges) {
            // The new id is used only where the target has no row for the symbol. The school comes
            // from the source row and is part of the key the conflict is matched on.
            insert.bindAll({RecordConventions::newUuid(), r.value(u"school_id"_s), target, r.value(u"grade_name"_s),
                            r.value(u"min_percentage"_s), r.value(u"max_percentage"_s), r.value(u"gpa_point"_s), now,
                            r.value(u"is_deleted"_s)});
            insert.exec();
            insert.reset();
        }
    }
    // Counts the source's ranges, not the rows written: 5 ranges copied to 3 classes return 5.
    return int(ranges.size());
}
