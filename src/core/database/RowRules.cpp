#include "core/database/RowRules.h"

#include <QHash>

#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"
#include "core/utils/MarksRule.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepalDay.h"

using namespace Qt::StringLiterals;

namespace RowRules {
namespace {

QList<Column> texts(std::initializer_list<const char16_t *> names, Kind kind = Kind::Text)
{
    QList<Column> out;
    for (const char16_t *name : names)
        out.append({QString::fromUtf16(name), kind});
    return out;
}

// The columns each store checks before it writes (StudentRepository,
// StaffRepository, FeeRepository, …), with the rule it holds them to.
const QHash<QString, QList<Column>> &ruled()
{
    static const QHash<QString, QList<Column>> tables = [] {
        QHash<QString, QList<Column>> t;
        t[u"students"_s] = texts({u"first_name", u"last_name", u"gender", u"grade", u"section", u"roll_no", u"bus_stop",
                                  u"reg_no", u"symbol_no", u"batch", u"house", u"permanent_address", u"temporary_address",
                                  u"height", u"weight", u"blood_group", u"religion", u"ethnicity", u"nationality"})
                           + texts({u"remarks"}, Kind::Remarks);
        t[u"parents"_s] = texts({u"father_name", u"mother_name", u"guardian_name", u"phone", u"email"})
                          + texts({u"address"}, Kind::Lines);
        t[u"staff"_s] = texts({u"staff_no", u"staff_type", u"first_name", u"last_name", u"phone", u"gender", u"address",
                               u"email", u"caste", u"disability", u"nationality", u"citizenship_no", u"father_name",
                               u"mother_name", u"mother_tongue", u"blood_group", u"pan_number", u"shift", u"designation",
                               u"teaching_level", u"rank", u"major_subject", u"teaching_language", u"assigned_grade",
                               u"assigned_section"})
                        + texts({u"remarks"}, Kind::Remarks) + texts({u"basic_salary"}, Kind::Money);
        t[u"subjects"_s] = texts({u"name", u"code", u"category"});
        t[u"exam_types"_s] = texts({u"name"});
        t[u"exams"_s] = texts({u"name"});
        t[u"grading_systems"_s] = texts({u"grade_name"});
        t[u"result_promotion_settings"_s] = texts({u"pass_remark_default", u"fail_remark_default"}, Kind::Remarks);
        t[u"fee_categories"_s] = texts({u"name", u"frequency", u"applied_to_grade"}) + texts({u"amount"}, Kind::Money);
        t[u"fee_transactions"_s] = texts({u"bank_ref_no"})
                                   + texts({u"total_amount", u"discount_amount", u"advance_amount", u"paid_amount",
                                            u"cash_amount", u"bank_amount"},
                                           Kind::Money)
                                   + texts({u"payment_date"}, Kind::Stamp);
        t[u"expense_categories"_s] = texts({u"name"}) + texts({u"description"}, Kind::Remarks);
        t[u"expenses"_s] = texts({u"paid_to", u"reference_no"}) + texts({u"amount"}, Kind::Money);
        t[u"other_income"_s] = texts({u"category", u"received_from", u"reference_no"}) + texts({u"remarks"}, Kind::Remarks)
                               + texts({u"amount"}, Kind::Money);
        t[u"assets"_s] = texts({u"name", u"category", u"location", u"vendor", u"plate_number"})
                         + texts({u"purchase_price"}, Kind::SignedMoney) + texts({u"sale_price"}, Kind::Money);
        t[u"transport_vehicles"_s] = texts({u"vehicle_name", u"vehicle_type", u"plate_number", u"driver_name", u"driver_phone"});
        t[u"transport_stops"_s] = texts({u"stop_name", u"arrival_time"}) + texts({u"remarks"}, Kind::Lines)
                                  + texts({u"monthly_fee"}, Kind::Money);
        return t;
    }();
    return tables;
}

QString shown(const QVariant &value)
{
    return u"\""_s + value.toString().left(40) + u"\""_s;
}

std::optional<QString> columnProblem(const Column &rule, const QVariant &value)
{
    try {
        switch (rule.kind) {
        case Kind::Text:
            InputRules::checkText(rule.column, value.toString());
            break;
        case Kind::Lines:
            InputRules::checkText(rule.column, value.toString(), InputRules::Lines::Multi);
            break;
        case Kind::Remarks:
            InputRules::checkRemarks(rule.column, value.toString());
            break;
        case Kind::Money:
        case Kind::SignedMoney: {
            const InputRules::Sign sign = rule.kind == Kind::Money ? InputRules::Sign::NonNegative : InputRules::Sign::Signed;
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
                InputRules::checkMoney(rule.column, value.toDouble(), sign);
                break;
            }
            const std::optional<Decimal> amount = value.typeId() == QMetaType::QString
                                                      ? InputRules::parseNumber(value.toString(), InputRules::Sign::Signed)
                                                      : Decimal::fromVariant(value);
            if (!amount)
                return u"%1: %2 is not a number"_s.arg(rule.column, shown(value));
            InputRules::checkMoney(rule.column, *amount, sign);
            break;
        }
        case Kind::Stamp:
            if (!NepalDay::instantOf(value.toString()))
                return u"%1: %2 %3"_s.arg(rule.column, shown(value), QString::fromLatin1(Words::kNoStamp));
            break;
        }
    } catch (const AppError &e) {
        return e.message();
    }
    return std::nullopt;
}

std::optional<QString> marksProblem(const QString &table, const QVariantMap &row, const PaperFullMarks &paperFullMarks)
{
    const QString paper = QString::fromLatin1(Words::kPaper);
    if (table == u"exam_schedules") {
        // A holiday marker holds no paper.
        if (row.value(u"is_no_exam"_s).toInt() == 1)
            return std::nullopt;
        return MarksRule::storedProblem(row.value(u"full_marks"_s), row.value(u"pass_marks"_s), [&paper] { return paper; });
    }
    if (table != u"marks_entry")
        return std::nullopt;
    const QVariant obtained = row.value(u"marks_obtained"_s);
    // A blank or a grade letter is no number, and holds no figure to check.
    const std::optional<Decimal> mark = obtained.typeId() == QMetaType::QString ? MoneyText::parseDecimal(obtained.toString())
                                                                                 : Decimal::fromVariant(obtained);
    if (!mark)
        return std::nullopt;
    std::optional<Decimal> full = Decimal(100);
    if (paperFullMarks) {
        const QVariant stored = paperFullMarks(row.value(u"exam_id"_s), row.value(u"subject_id"_s), row.value(u"grade_level"_s));
        if (stored.isValid() && !stored.isNull())
            full = Decimal::fromVariant(stored);
    }
    if (!full)
        return std::nullopt; // the paper itself is refused where it is written
    return MarksRule::markProblem(u"marks_obtained"_s, *mark, *full);
}

} // namespace

const QList<Column> &columns(const QString &table)
{
    static const QList<Column> none;
    const auto it = ruled().constFind(table);
    return it == ruled().cend() ? none : it.value();
}

std::optional<QString> problem(const QString &table, const QVariantMap &row, const PaperFullMarks &paperFullMarks)
{
    const auto check = [&row](const Column &rule) -> std::optional<QString> {
        const auto it = row.constFind(rule.column);
        if (it == row.cend() || it->isNull())
            return std::nullopt;
        return columnProblem(rule, *it);
    };
    if (auto why = check({u"updated_at"_s, Kind::Stamp}))
        return why;
    for (const Column &rule : columns(table))
        if (auto why = check(rule))
            return why;
    return marksProblem(table, row, paperFullMarks);
}

} // namespace RowRules
