/*
 * Holds a stored row to the rules of its table and gives the first broken one as a text, or
 * nothing when it passes. problem() checks updated_at, then the table's columns in the order
 * ruled() lists them, then what spans several columns or rows: a grading band's bounds, or marks
 * against their paper. columnProblem() picks the check by kind and turns an AppError thrown by a
 * shared check into a returned text. markProblem() and dayProblem() also serve callers that hold a
 * single value. The only lasting state is in function-local statics, filled at first use and
 * constant from then on.
 */
#include "core/database/RowRules.h"

#include <cmath>

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"
#include "core/utils/MarksRule.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace RowRules {
namespace {

// Gives each name the same kind. The table below joins such lists with +, so the order they are
// written in is the order the columns are checked in.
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
    // Filled once, even when several threads come here first together. Order matters within a
    // table, as problem() stops at the first failure: a student with a bad dob_bs and an overlong
    // first_name is told of dob_bs alone.
    static const QHash<QString, QList<Column>> tables = [] {
        QHash<QString, QList<Column>> t;
        t[u"students"_s] = texts({u"dob_bs"}, Kind::Day)
                           + texts({u"first_name", u"last_name", u"gender", u"grade", u"section", u"roll_no", u"bus_stop",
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
        t[u"grading_systems"_s] = texts({u"grade_name"}) + texts({u"min_percentage", u"max_percentage", u"gpa_point"}, Kind::Figure);
        t[u"result_promotion_settings"_s] = texts({u"pass_remark_default", u"fail_remark_default"}, Kind::Remarks);
        t[u"fee_categories"_s] = texts({u"name", u"frequency", u"applied_to_grade"}) + texts({u"amount"}, Kind::Money);
        t[u"fee_transactions"_s] = texts({u"bank_ref_no"})
                                   + texts({u"total_amount", u"discount_amount", u"advance_amount", u"paid_amount",
                                            u"cash_amount", u"bank_amount"},
                                           Kind::Money)
                                   + texts({u"payment_date"}, Kind::Stamp);
        t[u"expense_categories"_s] = texts({u"name"}) + texts({u"description"}, Kind::Remarks);
        t[u"expenses"_s] = texts({u"paid_to", u"reference_no"}) + texts({u"amount"}, Kind::Payment);
        t[u"other_income"_s] = texts({u"category", u"received_from", u"reference_no"}) + texts({u"remarks"}, Kind::Remarks)
                               + texts({u"amount"}, Kind::Payment);
        t[u"scholarships"_s] = texts({u"discount_value", u"base_fee_at_time"}, Kind::Money);
        // A purchase price may be negative here, a sale price may not.
        t[u"assets"_s] = texts({u"name", u"category", u"location", u"vendor", u"plate_number"})
                         + texts({u"purchase_price"}, Kind::SignedMoney) + texts({u"sale_price"}, Kind::Money);
        t[u"transport_vehicles"_s] = texts({u"vehicle_name", u"vehicle_type", u"plate_number", u"driver_name", u"driver_phone"});
        t[u"transport_stops"_s] = texts({u"stop_name", u"arrival_time"}) + texts({u"remarks"}, Kind::Lines)
                                  + texts({u"monthly_fee"}, Kind::Money);
        return t;
    }();
    return tables;
}

// The value as a refusal quotes it: cut to 40 characters so that a long text cannot swamp the
// message, and in quotes so that a blank or a stray space can be seen.
QString shown(const QVariant &value)
{
    return u"\""_s + value.toString().left(40) + u"\""_s;
}

// The spaces PostgreSQL's numeric input and the cloud's mark rule trim: a
// wider trim would take "45" followed by U+0085 for 45 where they refuse it.
QString trimmedAscii(const QString &text)
{
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
    const auto space = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype first = 0, last = text.size();
    while (first < last && space(text.at(first)))
        ++first;
    // The test against first keeps a text of nothing but spaces from running past its start: both
    // ends meet and mid() gives an empty text.
    while (last > first && space(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

// A stored figure: a number, or a text in the plain form both databases
// read as one ("12.5", "-3"; no grouping, exponent or sign "+").
struct Number {
    double value = 0;
    std::optional<Decimal> exact; // none for NaN, infinity and magnitudes past 10^20
    QString sent; // a text's own digits, shown where no exact decimal holds them

    // The exact decimal comes first, then the digits as they were sent, and the double last, since
    // it may already have lost digits the text had.
    QString text() const { return exact ? exact->toPlainText() : !sent.isEmpty() ? sent : plain(value); }
    static QString plain(double v)
    {
        // The shortest form is the fewest digits that read back as the same double, and 'f' keeps
        // an exponent out: 0.1 shows as 0.1, not with a tail of binary error. Infinity and NaN
        // have no digits, so they take the default form.
        return std::isfinite(v) ? QString::number(v, 'f', QLocale::FloatingPointShortest) : QString::number(v);
    }
};

std::optional<Number> numberOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Number{value.toDouble(), Decimal::fromDouble(value.toDouble()), {}};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Number{value.toDouble(), Decimal(value.toLongLong()), {}};
    case QMetaType::QString: {
        // Anchored, since match() would otherwise be content with a figure anywhere in the text.
        // "5.", ".5" and "-3" pass; "+3", "1e5", "1,000", "." and the empty text do not.
        static const QRegularExpression plain(QRegularExpression::anchoredPattern(u"-?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)"_s));
        const QString text = trimmedAscii(value.toString());
        if (!plain.match(text).hasMatch())
            return std::nullopt;
        // A text of 400 digits fits the pattern but overflows the double to infinity, so callers
        // that need a finite figure still test for one.
        return Number{text.toDouble(), Decimal::fromText(text), text};
    }
    default:
        return std::nullopt;
    }
}

// Null means the value may stand in a text column. A number may: its toString() then goes through
// the text checks.
const char *notText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList:
        return Words::kNotTextArray;
    case QMetaType::QVariantMap:
        return Words::kNotTextObject;
    case QMetaType::Bool:
        return Words::kNotTextBoolean;
    default:
        return nullptr;
    }
}

// A refusal comes about in two ways, returned here with its wording or thrown by InputRules, and
// leaves in one: as a text.
std::optional<QString> columnProblem(const Column &rule, const QVariant &value)
{
    // A text column takes no JSON array, object or boolean, as the cloud's push refuses them.
    if (rule.kind == Kind::Text || rule.kind == Kind::Lines || rule.kind == Kind::Remarks || rule.kind == Kind::Day) {
        // Tested before any toString(), which turns a list or a map into an empty string that the
        // checks below could not tell from a blank.
        if (const char *why = notText(value))
            return u"%1: %2"_s.arg(rule.column, QString::fromLatin1(why));
    }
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
        case Kind::SignedMoney:
        case Kind::Payment: {
            // Payment shares Money's sign here; its refusal of 0 is a step of its own below.
            const InputRules::Sign sign = rule.kind == Kind::SignedMoney ? InputRules::Sign::Signed : InputRules::Sign::NonNegative;
            const std::optional<Number> number = numberOf(value);
            if (!number)
                return u"%1: %2 %3"_s.arg(rule.column, shown(value), QString::fromLatin1(Words::kNotANumber));
            // A text is read with its places counted, a double through its own digits.
            if (value.typeId() == QMetaType::QString)
                InputRules::money(rule.column, value.toString(), sign);
            else
                InputRules::checkMoney(rule.column, number->value, sign);
            // Comes after the money check, so a value that breaks both the range and the places is
            // refused for those. "0" and "0.00" both read as 0 here.
            if (rule.kind == Kind::Payment && number->value == 0)
                return u"%1: %2"_s.arg(rule.column, QString::fromLatin1(Words::kZeroPayment));
            break;
        }
        case Kind::Figure: {
            const std::optional<Number> number = numberOf(value);
            // NaN and infinity have to go here: neither is below 0, so the next test would let
            // them through.
            if (!number || !std::isfinite(number->value))
                return u"%1: %2 %3"_s.arg(rule.column, shown(value), QString::fromLatin1(Words::kNotANumber));
            if (number->value < 0)
                return u"%1: %2 %3"_s.arg(rule.column, number->text(), QString::fromLatin1(Words::kBelowZero));
            break;
        }
        case Kind::Stamp:
            if (!NepalDay::instantOf(value.toString()))
                return u"%1: %2 %3"_s.arg(rule.column, shown(value), QString::fromLatin1(Words::kNoStamp));
            break;
        case Kind::Day:
            return dayProblem(rule.column, value);
        }
    } catch (const AppError &e) {
        // Only AppError becomes a refusal; another exception goes on to the caller.
        return e.message();
    }
    return std::nullopt;
}

// A grading band's bounds: the minimum below the maximum.
std::optional<QString> bandProblem(const QVariantMap &row)
{
    // A bound the row lacks leaves nothing to compare. One that is no number was already refused,
    // as problem() runs the column checks first.
    const auto min = numberOf(row.value(u"min_percentage"_s));
    const auto max = numberOf(row.value(u"max_percentage"_s));
    if (!min || !max)
        return std::nullopt;
    // Past an exact decimal's reach (1e21), the figures are still compared.
    if (min->exact && max->exact ? *min->exact < *max->exact : min->value < max->value)
        return std::nullopt;
    // Equal bounds end up here too: 80 to 90 is a band, 80 to 80 is refused.
    return u"max_percentage: %1 %2 min_percentage %3"_s.arg(max->text(), QString::fromLatin1(Words::kNotAbove), min->text());
}

// Holds marks within their paper's full marks from both sides: an exam_schedules row is compared
// with the highest mark already given, a marks_entry row with the full marks already stored.
// Whichever is written second is therefore checked against the first. Other tables pass.
std::optional<QString> marksProblem(const QString &table, const QVariantMap &row, const Lookups &lookups)
{
    const QString paper = QString::fromLatin1(Words::kPaper);
    // Calling an empty std::function throws, so a lookup that was not given yields an invalid
    // QVariant, the same as a paper that has no value.
    const auto paperOf = [&row](const PaperFullMarks &lookup) {
        return lookup ? lookup(row.value(u"exam_id"_s), row.value(u"subject_id"_s), row.value(u"grade_level"_s)) : QVariant();
    };
    if (table == u"exam_schedules") {
        // A paper's marks are figures or none as the cloud's numeric columns
        // take them ("1,000" is none); a holiday marker holds no paper, yet
        // not "Infinity" either. A paper's infinite marks are worded below.
        const bool holiday = row.value(u"is_no_exam"_s).toInt() == 1;
        // Takes "inf", "Infinity" or "-INF", and "nan" without a sign, with ASCII spaces around
        // them.
        static const QRegularExpression infinite(QRegularExpression::anchoredPattern(u"[ \\t\\n\\x0b\\f\\r]*([+-]?inf(inity)?|nan)[ \\t\\n\\x0b\\f\\r]*"_s),
                                                 QRegularExpression::CaseInsensitiveOption);
        for (const QString &column : {u"full_marks"_s, u"pass_marks"_s}) {
            const QVariant value = row.value(column);
            if (!value.isValid() || value.isNull())
                continue;
            const auto number = numberOf(value);
            // numberOf() reads neither "1,000" nor "Infinity". The first is refused on any row;
            // the second is refused on a holiday but left to storedProblem() on a paper. On a
            // holiday a missing number always counts as unread, so the next line finds one to look
            // at.
            const bool unread = !number && (holiday || value.typeId() != QMetaType::QString || !infinite.match(value.toString()).hasMatch());
            if (unread || (holiday && !std::isfinite(number->value)))
                return u"%1: %2 %3"_s.arg(column, shown(value), QString::fromLatin1(Words::kNotANumber));
        }
        // A holiday's figures are not compared with each other or with given marks.
        if (holiday)
            return std::nullopt;
        if (auto why = MarksRule::storedProblem(row.value(u"full_marks"_s), row.value(u"pass_marks"_s), [&paper] { return paper; }))
            return why;
        // Marks already given stay within the paper's full marks.
        const QVariant fullValue = row.value(u"full_marks"_s);
        // A paper without full marks counts as 100, so a highest mark of 105 is compared with 100.
        // The value is the row's own, as that is what is about to be stored.
        const auto full = fullValue.isNull() || !fullValue.isValid() ? std::optional<Decimal>(Decimal(100)) : Decimal::fromVariant(fullValue);
        if (!full)
            return std::nullopt;
        // The lookup is made last, so a holiday or a row already refused costs none.
        return MarksRule::givenProblem(paper, *full, Decimal::fromVariant(paperOf(lookups.paperHighestMark)));
    }
    if (table != u"marks_entry")
        return std::nullopt;
    const QVariant obtained = row.value(u"marks_obtained"_s);
    if (!obtained.isValid() || obtained.isNull())
        return std::nullopt;
    // 100 stays the bound unless paperOf() gives a stored value: a mark of 60 passes without one
    // and is refused when the paper's full marks are 50.
    std::optional<Decimal> full = Decimal(100);
    const QVariant stored = paperOf(lookups.paperFullMarks);
    if (stored.isValid() && !stored.isNull())
        full = Decimal::fromVariant(stored); // none: the paper itself is refused where it is written
    return markProblem(obtained, full);
}

} // namespace

// Sorts a mark into blank, grade or figure before any comparison. The bounds apply to figures
// alone.
std::optional<QString> markProblem(const QVariant &mark, const std::optional<Decimal> &full)
{
    const QString field = u"marks_obtained"_s;
    if (const char *why = notText(mark))
        return u"%1: %2"_s.arg(field, QString::fromLatin1(why));
    if (mark.typeId() == QMetaType::QString) {
        const QString text = trimmedAscii(mark.toString());
        // A blank cell, or a subject evaluated by grade: a text that cannot
        // be taken for a figure ("1e9", "1,000" and "4O" are refused).
        if (text.isEmpty())
            return std::nullopt;
        // The first character decides: "A+" is a grade and is checked as plain text, while "4O"
        // and a lone "-" must read as numbers below and are refused there.
        if (!QStringView(u"0123456789.+-").contains(text.front()))
            return columnProblem({field, Kind::Text}, mark);
    }
    const std::optional<Number> number = numberOf(mark);
    if (!number || !std::isfinite(number->value))
        return u"%1: %2 %3"_s.arg(field, shown(mark), QString::fromLatin1(Words::kNotAMark));
    if (number->value < 0)
        return u"%1: %2 %3"_s.arg(field, number->text(), QString::fromLatin1(Words::kBelowZero));
    // With the full marks unknown, only the lower bound is held.
    if (!full)
        return std::nullopt;
    // The figure is finite and not negative by now, so a missing exact decimal means it is past
    // 10^20. It is refused as above the full marks without a comparison: 1e21, for one.
    if (!number->exact)
        return u"%1: %2 %3 %4"_s.arg(field, number->text(), QString::fromLatin1(Words::kAboveFull), full->toPlainText());
    return MarksRule::markProblem(field, *number->exact, *full);
}

std::optional<QString> dayProblem(const QString &field, const QVariant &value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    // The pattern holds the shape, QDate the calendar: "2024-02-30" has the shape but is no day.
    // The range is tested last, with both end days allowed.
    static const QRegularExpression form(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    const QDate day = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (form.match(text).hasMatch() && day.isValid() && day >= firstDay() && day <= lastDay())
        return std::nullopt;
    return u"%1: %2 %3"_s.arg(field, shown(value), QString::fromLatin1(Words::kNoDay));
}

// Exceptions are looked up as "table.column", so the same column name in another table still gets
// its plain words.
QString fieldName(const QString &table, const QString &column)
{
    static const QHash<QString, QString> named{{u"students.dob_bs"_s, u"Date of Birth"_s}, {u"students.eca_fee"_s, u"ECA Fee"_s}};
    if (const auto it = named.constFind(table + u'.' + column); it != named.cend())
        return *it;
    // Empty parts must be dropped, since word[0] needs a character: "bus__stop" would otherwise
    // give an empty word in the middle.
    QStringList words = column.split(u'_', Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(u' ');
}

QDate firstDay()
{
    return NepaliDateTime(NepaliDateTime::kFirstYear, NepaliDateTime::kFirstMonthOfFirstYear,
                          NepaliDateTime::kFirstDayOfFirstMonth)
        .toGregorianDate();
}

// The length of month 12 is asked for, as Bikram Sambat months vary in length from year to year.
QDate lastDay()
{
    return NepaliDateTime(NepaliDateTime::kLastYear, 12, NepaliDateTime::daysInMonth(NepaliDateTime::kLastYear, 12))
        .toGregorianDate();
}

// The reference points into a static list either way, so it stays valid after the call. A table
// without an entry gets the empty list.
const QList<Column> &columns(const QString &table)
{
    static const QList<Column> none;
    const auto it = ruled().constFind(table);
    return it == ruled().cend() ? none : it.value();
}

// The order of steps counts: the column checks come before bandProblem(), which relies on bounds
// that are numbers. exam_schedules and marks_entry have no entry in ruled(), so apart from
// updated_at their rules are all in marksProblem().
std::optional<QString> problem(const QString &table, const QVariantMap &row, const Lookups &lookups)
{
    const auto check = [&row](const Column &rule) -> std::optional<QString> {
        // A missing or NULL column passes before its kind is looked at, so no check can make a
        // column compulsory.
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
    if (table == u"grading_systems")
        return bandProblem(row);
    return marksProblem(table, row, lookups);
}

// For callers with no highest mark to offer: on an exam_schedules row, givenProblem() then gets
// what an invalid QVariant converts to.
std::optional<QString> problem(const QString &table, const QVariantMap &row, const PaperFullMarks &paperFullMarks)
{
    return problem(table, row, Lookups{paperFullMarks, {}});
}

} // namespace RowRules
