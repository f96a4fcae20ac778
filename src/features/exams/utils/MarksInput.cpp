#include "features/exams/utils/MarksInput.h"

#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace MarksInput {

QString lineKey(const QVariant &gradeLevel, const QVariant &subjectId)
{
    return gradeLevel.toString() + u'-' + subjectId.toString();
}

QString lineKey(const QVariantMap &row)
{
    return lineKey(row.value(u"grade_level"_s), row.value(u"subject_id"_s));
}

double valueOr(const QMap<QString, QString> &texts, const QString &key, double fallback)
{
    return MoneyText::parse(texts.value(key)).value_or(fallback);
}

std::optional<double> weightage(const QString &text)
{
    if (text.trimmed().isEmpty())
        return 1.0;
    return MoneyText::parse(text);
}

QString weightageRefusal()
{
    return u"Weightage must be a number, for example 20."_s;
}

std::optional<QString> firstProblem(const QList<Line> &lines, const QMap<QString, QString> &full,
                                    const QMap<QString, QString> &pass)
{
    for (const Line &line : lines) {
        const auto fullText = full.constFind(line.key);
        const auto passText = pass.constFind(line.key);
        // A line the editor holds no field for keeps what is stored.
        if (fullText == full.cend() && passText == pass.cend())
            continue;
        const auto fm = MoneyText::parseDecimal(fullText == full.cend() ? QString() : *fullText);
        const auto pm = MoneyText::parseDecimal(passText == pass.cend() ? QString() : *passText);
        if (!fm)
            return line.label + u": full marks must be a number, for example 100."_s;
        if (!pm)
            return line.label + u": pass marks must be a number, for example 35."_s;
        if (auto problem = limitsProblem(line.label, *fm, *pm))
            return problem;
    }
    return std::nullopt;
}

std::optional<QString> limitsProblem(const QString &label, const Decimal &full, const Decimal &pass)
{
    if (auto problem = InputRules::moneyProblem(label + u", full marks"_s, full))
        return problem;
    if (auto problem = InputRules::moneyProblem(label + u", pass marks"_s, pass))
        return problem;
    if (full.sign() <= 0)
        return label + u": full marks must be above 0."_s;
    if (pass > full)
        return label + u": pass marks must be between 0 and the full marks (%1)."_s.arg(MoneyText::shortest(full));
    return std::nullopt;
}

std::optional<QString> storedProblem(const QVariant &full, const QVariant &pass, const std::function<QString()> &label)
{
    std::optional<Decimal> fm = Decimal(100);
    std::optional<Decimal> pm = Decimal(35);
    const auto read = [](const QVariant &value, std::optional<Decimal> &into) {
        if (!value.isValid() || value.isNull())
            return;
        into = value.typeId() == QMetaType::QString ? InputRules::parseNumber(value.toString(), InputRules::Sign::Signed)
                                                    : Decimal::fromVariant(value);
    };
    read(full, fm);
    read(pass, pm);
    const auto unreadable = [&label](const QString &field, const QVariant &value) {
        return u"%1, %2: \"%3\" is not a number"_s.arg(label(), field, value.toString().left(40));
    };
    if (!fm)
        return unreadable(u"full marks"_s, full);
    if (!pm)
        return unreadable(u"pass marks"_s, pass);
    // The rule is run once without a label: naming the line costs a lookup.
    if (limitsProblem(QString(), *fm, *pm))
        return limitsProblem(label(), *fm, *pm);
    return std::nullopt;
}

} // namespace MarksInput
