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

// Each payment's wallet part, with its student.
QString paymentParts(const QString &schoolId, const FeeReportFilter &filter, QVariantList &params)
{
    params << schoolId;
    return u"SELECT t.student_id AS student_id, t.advance_amount AS used FROM fee_transactions t "
           "WHERE t.school_id = ? AND t.is_deleted = 0 AND t.advance_amount <> 0"_s
           + filter.paymentConditions(u"t.student_grade"_s, u"t.student_section"_s, params);
}

// Each give-back of the settling, with its student.
QString giveBacks(const QString &schoolId, const FeeReportFilter &filter, QVariantList &params)
{
    params << schoolId << qlonglong(kUnfunded.size()) << kUnfunded.toString();
    return u"SELECT m.student_id AS student_id, m.paid_amount AS used FROM fee_payment_allocations m "
           "LEFT JOIN fee_invoices i ON i.id = m.invoice_id LEFT JOIN students s ON s.id = m.student_id "
           "WHERE m.school_id = ? AND m.is_deleted = 0 AND m.transaction_id IS NULL AND substr(m.id, 1, ?) = ?"_s
           + filter.conditions(u"m.id"_s, u"i.student_grade"_s, u"i.student_section"_s, u"m.updated_at"_s, params);
}

// What a wallet paid out of the parts' rows, summed exactly.
Decimal usedOf(SqlConnection &db, const QString &parts, const QVariantList &params)
{
    return Decimal::fromVariant(db.scalar(u"SELECT decimal_sum(used) FROM ("_s + parts + u")"_s, params)).value_or(Decimal());
}

} // namespace

Decimal SettlingMoves::walletUsed(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter)
{
    // The payments' wallet parts over the whole history, or a range of days,
    // come from the running figures, unless an amount there is one they do
    // not hold exactly.
    std::optional<Decimal> paid;
    if (filter.coversEveryDay()) {
        paid = PaymentFigures::walletPaid(db, schoolId, filter.chosenGrade(), filter.chosenSection());
    } else if (filter.hasRange() && filter.search.isEmpty() && !filter.chosenGrade() && !filter.chosenSection()) {
        // A range of every class: the figures' days inside it.
        if (const auto taken = PaymentFigures::takenOn(db, schoolId, *filter.from, *filter.to))
            paid = taken->wallet;
    }
    if (!paid) {
        QVariantList params;
        paid = usedOf(db, paymentParts(schoolId, filter, params), params);
    }
    return *paid + owedAgain(db, schoolId, filter);
}

Decimal SettlingMoves::owedAgain(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter)
{
    QVariantList params;
    return usedOf(db, giveBacks(schoolId, filter, params), params);
}

QHash<QString, Decimal> SettlingMoves::walletUsedByStudent(SqlConnection &db, const QString &schoolId,
                                                          const FeeReportFilter &filter)
{
    // The payments' parts over the whole history from the running figures,
    // as walletUsed reads them; the give-backs are few, read from their rows.
    std::optional<QHash<QString, Decimal>> paid;
    if (filter.coversEveryDay())
        paid = PaymentFigures::walletPaidByStudent(db, schoolId, filter.chosenGrade(), filter.chosenSection());
    QHash<QString, Decimal> used = paid.value_or(QHash<QString, Decimal>());
    QVariantList params;
    // One after the other: each adds its values to params in its own order.
    QString parts = paid ? QString() : paymentParts(schoolId, filter, params) + u" UNION ALL "_s;
    parts += giveBacks(schoolId, filter, params);
    SqlStatement st = db.prepare(u"SELECT student_id, decimal_sum(used) FROM ("_s + parts + u") GROUP BY student_id"_s);
    st.bindAll(params);
    while (st.step())
        used[st.text(0)] += Decimal::fromVariant(st.value(1)).value_or(Decimal());
    return used;
}
