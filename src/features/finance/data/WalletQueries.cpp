// The receipt centre's reads of the wallet movements: AdvanceRepository
// members kept apart from the deposit's writes.
#include "features/finance/data/AdvanceRepository.h"

#include "core/database/SqlConnection.h"
#include "core/utils/NepalDay.h"
#include "features/finance/data/FeeReportFilter.h"

using namespace Qt::StringLiterals;

namespace {

const QString kMovementsFrom = u" FROM student_credit_logs l JOIN students s ON s.id = l.student_id "
                               "WHERE l.is_deleted = 0 AND l.school_id = ?"_s;

double realOf(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

} // namespace

QList<QVariantMap> AdvanceRepository::getAllCreditLogs(const std::optional<QDate> &from,
                                                   const std::optional<QString> &grade, const QString &search,
                                                   const std::optional<QString> &section,
                                                   const std::optional<QDate> &to)
{
    QVariantList params{m_schoolId};
    const QString where = FeeReportFilter{from, grade, search, section, to}
                              .conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s,
                                          u"l.updated_at"_s, params);
    return m_db.query(u"SELECT l.*, s.first_name || ' ' || s.last_name AS student_name, s.roll_no"_s + kMovementsFrom + where +
                          u" ORDER BY l.updated_at DESC"_s,
                      params);
}

QVariantMap AdvanceRepository::getWalletSummary(const std::optional<QDate> &from, const std::optional<QString> &grade,
                                            const QString &search, const std::optional<QString> &section,
                                            const std::optional<QDate> &to)
{
    const FeeReportFilter filter = FeeReportFilter{from, grade, search, section, to};
    double opening = 0.0;
    if (from) {
        QVariantList params{m_schoolId};
        QString where = filter.conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s, u"l.updated_at"_s,
                                          params, false);
        where += u" AND "_s + NepalDay::sql(u"l.updated_at"_s) + u" < ?"_s;
        params << from->toString(u"yyyy-MM-dd"_s);
        opening = realOf(m_db.scalar(
            u"SELECT SUM(CASE WHEN l.type = 'DEPOSIT' THEN l.amount ELSE -l.amount END)"_s + kMovementsFrom + where,
            params));
    }
    QVariantList params{m_schoolId};
    const QString where =
        filter.conditions(u"l.id"_s, u"l.student_grade"_s, u"l.student_section"_s, u"l.updated_at"_s, params);
    const QVariantMap row = m_db.queryOne(
        u"SELECT COUNT(*) AS count, SUM(CASE WHEN l.type = 'USAGE' THEN l.amount ELSE 0 END) AS used, "
        "SUM(CASE WHEN l.type = 'DEPOSIT' THEN l.amount ELSE 0 END) AS deposited"_s +
            kMovementsFrom + where,
        params);
    const double used = realOf(row.value(u"used"_s));
    const double deposited = realOf(row.value(u"deposited"_s));
    return {{u"count"_s, row.value(u"count"_s).toInt()},
            {u"opening_balance"_s, opening},
            {u"used_amount"_s, used},
            {u"current_balance"_s, opening + deposited - used},
            {u"total"_s, deposited}};
}
