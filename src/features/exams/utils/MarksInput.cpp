/*
 * Reads the marks and weightages typed for exam lines and finds the first line that cannot be
 * saved. A key built from class and subject ties a line to its texts, so both maps must be filled
 * with keys from lineKey. Texts turn into numbers through MoneyText, and the limits between full
 * and pass marks are left to MarksRule.
 */
#include "features/exams/utils/MarksInput.h"

#include "core/utils/MarksRule.h"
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
    // A missing key reads as an empty text, so it reaches the fallback by the same path as a text
    // that is not a number.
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
        // When only one of the two maps holds the line, the other mark counts as empty and is
        // refused below.
        const auto fm = MoneyText::parseDecimal(fullText == full.cend() ? QString() : *fullText);
        const auto pm = MoneyText::parseDecimal(passText == pass.cend() ? QString() : *passText);
        if (!fm)
            return line.label + u": full marks must be a number, for example 100."_s;
        if (!pm)
            return line.label + u": pass marks must be a number, for example 35."_s;
        // Runs last because it needs both numbers; the two checks above make the dereferences
        // valid.
        if (auto problem = MarksRule::limitsProblem(line.label, *fm, *pm))
            return problem;
    }
    return std::nullopt;
}

} // namespace MarksInput
