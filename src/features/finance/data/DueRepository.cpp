/*
 * Reads what students still owe from the live bills with a balance above 0, in three views: summed
 * per student, summed per fee name, and bill by bill for one student. Each query is tied to the
 * school id given at construction, and nothing is written. The school's header row is read here
 * too, with placeholder texts to fall back on.
 */
#include "features/finance/data/DueRepository.h"

#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

DueRepository::DueRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

QList<QVariantMap> DueRepository::getOutstandingDues(const std::optional<QString> &grade, const QString &search,
                                                     const std::optional<QString> &section,
                                                     const std::optional<QString> &status)
{
    // An absent filter binds NULL and passes every row.
    static const QString sql =
        u"SELECT s.id AS student_id, s.first_name, s.last_name, s.roll_no, s.grade AS current_grade, "
        "s.section AS current_section, s.status, SUM(i.remaining_balance) AS total_outstanding, "
        "COUNT(i.id) AS pending_invoices_count "
        "FROM students s JOIN fee_invoices i ON i.student_id = s.id "
        "WHERE s.school_id = ? AND s.is_deleted = 0 AND i.school_id = ? AND i.is_deleted = 0 "
        "AND i.remaining_balance > 0 "
        "AND (? IS NULL OR s.grade = ?) AND (? IS NULL OR s.section = ?) AND (? IS NULL OR s.status = ?) "
        "AND (? IS NULL OR s.first_name LIKE ? OR s.last_name LIKE ? OR s.roll_no LIKE ?) "
        "GROUP BY s.id ORDER BY total_outstanding DESC"_s;

    // An empty choice is treated like an absent one; bound as "" it would match only students with
    // an empty grade.
    const QVariant g = grade && !grade->isEmpty() ? QVariant(*grade) : QVariant();
    const QVariant sec = section && !section->isEmpty() ? QVariant(*section) : QVariant();
    QVariant st;
    // The page's words are capitalised and are lowered before the comparison, so "Hold" is looked
    // up as "hold".
    if (status && *status != u"All"_s) {
        const QString lowered = status->toLower();
        // No registry status is "dropped": the choice means the students who left.
        st = lowered == u"dropped"_s ? u"left"_s : lowered;
    }
    const QVariant like = search.isEmpty() ? QVariant() : QVariant(u"%"_s + search + u"%"_s);
    // The order follows the question marks: each choice is bound twice, once for its NULL test and
    // once for the comparison, and the search pattern four times, for its NULL test and three
    // columns.
    return m_db.query(sql, {m_schoolId, m_schoolId, g, g, sec, sec, st, st, like, like, like, like});
}

QList<std::pair<QString, double>> DueRepository::getDueByCategorySummary()
{
    // Students are not joined, so the bills of a deleted student count here, though
    // getOutstandingDues leaves that student out.
    static const QString sql =
        u"SELECT fee_name, SUM(remaining_balance) AS total FROM fee_invoices "
        "WHERE school_id = ? AND is_deleted = 0 AND remaining_balance > 0 GROUP BY fee_name"_s;
    QList<std::pair<QString, double>> out;
    for (const QVariantMap &row : m_db.query(sql, {m_schoolId}))
        out.append({row.value(u"fee_name"_s).toString(), row.value(u"total"_s).toDouble()});
    return out;
}

QList<QVariantMap> DueRepository::getStudentDueBreakdown(const QString &studentId)
{
    static const QString sql =
        u"SELECT * FROM fee_invoices WHERE student_id = ? AND school_id = ? AND is_deleted = 0 "
        "AND remaining_balance > 0 ORDER BY billing_month ASC"_s;
    return m_db.query(sql, {studentId, m_schoolId});
}

QVariantMap DueRepository::getSchoolInfo()
{
    const QVariantMap row = m_db.queryOne(u"SELECT * FROM schools WHERE id = ? LIMIT 1"_s, {m_schoolId});
    if (!row.isEmpty())
        return row;
    // The keys are those of the columns a notice header needs, so a caller can read name, address
    // and phone without asking whether the row was found.
    return {{u"name"_s, u"School Name"_s}, {u"address"_s, u"Location"_s}, {u"phone"_s, u"Contact No."_s}};
}
