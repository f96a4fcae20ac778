#include "features/finance/data/SettlingMoves.h"

#include "core/database/PaymentFigures.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/sync/SettlingIds.h"
#include "features/finance/data/FeeReportFilter.h"

using namespace Qt::StringLiterals;

using SettlingIds::kSurplus;
using SettlingIds::kUnfunded;

QString SettlingMoves::condition(const QString &alias)
{
    const QString p = alias.isEmpty() ? QString() : alias + u'.';
    return u"%1transaction_id IS NULL AND (substr(%1id, 1, %2) = '%3' OR substr(%1id, 1, %4) = '%5')"_s.arg(
        p, QString::number(kSurplus.size()), kSurplus.toString(), QString::number(kUnfunded.size()), kUnfunded.toString());
}

bool SettlingMoves::isOwedAgain(const QString &allocationId)
{
    return allocationId.startsWith(kUnfunded);
}

namespace {

// Each payment's wallet part and each give-back of the settling, with its student.
QString walletParts(const QString &schoolId, const FeeReportFilter &filter, QVariantList &params)
{
    params << schoolId;
    QString sql = u"SELECT t.student_id AS student_id, t.advance_amount AS used FROM fee_transactions t "
                  "WHERE t.school_id = ? AND t.is_deleted = 0 AND t.advance_amount <> 0"_s;
    sql += filter.paymentConditions(u"t.student_grade"_s, u"t.student_section"_s, params);
    params << schoolId << qlonglong(kUnfunded.size()) << kUnfunded.toString();
    sql += u" UNION ALL SELECT m.student_id, m.paid_amount FROM fee_payment_allocations m LEFT JOIN fee_invoices i ON i.id = m.invoice_id "
           "LEFT JOIN students s ON s.id = m.student_id WHERE m.school_id = ? AND m.is_deleted = 0 "
           "AND m.transaction_id IS NULL AND substr(m.id, 1, ?) = ?"_s
           + filter.conditions(u"m.id"_s, u"i.student_grade"_s, u"i.student_section"_s, u"m.updated_at"_s, params);
    return sql;
}

} // namespace

Decimal SettlingMoves::walletUsed(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter)
{
    // The payments' wallet parts over the whole history come from the running
    // figures, unless an amount there is one they do not hold exactly.
    std::optional<Decimal> paid;
    if (filter.coversEveryDay())
        paid = PaymentFigures::walletPaid(db, schoolId, filter.chosenGrade(), filter.chosenSection());
    if (!paid) {
        QVariantList params{schoolId};
        const QString sql = u"SELECT decimal_sum(t.advance_amount) FROM fee_transactions t "
                            "WHERE t.school_id = ? AND t.is_deleted = 0 AND t.advance_amount <> 0"_s
            + filter.paymentConditions(u"t.student_grade"_s, u"t.student_section"_s, params);
        paid = Decimal::fromVariant(db.scalar(sql, params)).value_or(Decimal());
    }
    QVariantList params{schoolId, qlonglong(kUnfunded.size()), kUnfunded.toString()};
    const QString owedAgain =
        u"SELECT decimal_sum(m.paid_amount) FROM fee_payment_allocations m LEFT JOIN fee_invoices i ON i.id = m.invoice_id "
        "LEFT JOIN students s ON s.id = m.student_id WHERE m.school_id = ? AND m.is_deleted = 0 "
        "AND m.transaction_id IS NULL AND substr(m.id, 1, ?) = ?"_s
        + filter.conditions(u"m.id"_s, u"i.student_grade"_s, u"i.student_section"_s, u"m.updated_at"_s, params);
    return *paid + Decimal::fromVariant(db.scalar(owedAgain, params)).value_or(Decimal());
}

QHash<QString, Decimal> SettlingMoves::walletUsedByStudent(SqlConnection &db, const QString &schoolId,
                                                          const FeeReportFilter &filter)
{
    QVariantList params;
    SqlStatement st = db.prepare(u"SELECT student_id, decimal_sum(used) FROM ("_s + walletParts(schoolId, filter, params)
                                 + u") GROUP BY student_id"_s);
    st.bindAll(params);
    QHash<QString, Decimal> used;
    while (st.step())
        used.insert(st.text(0), Decimal::fromVariant(st.value(1)).value_or(Decimal()));
    return used;
}
