/*
 * Turns computed rows and the subject list into the strings of the tabulation sheet. Headers and
 * rows are built separately: five fixed columns, one per subject, then five closing ones. They
 * line up only when getHeaders and mapRow get the same subjects in the same order. Nothing is kept
 * between calls.
 */
#include "features/academic/utils/TabulationExportHelper.h"

#include "core/utils/MoneyText.h"
#include "features/academic/utils/ResultComputation.h"

using namespace Qt::StringLiterals;

namespace TabulationExportHelper {

namespace {
QString marksText(const QVariant &value, const QString &fallback)
{
    const std::optional<double> n = ResultComputation::readNumber(value);
    // A text that reads as a number is shown trimmed but otherwise as typed, so "40" stays "40",
    // while a stored 40.0 goes on to number(). An empty or unreadable value gives the fallback.
    if (!n || value.typeId() == QMetaType::QString)
        return n ? value.toString().trimmed() : fallback;
    return number(*n);
}
} // namespace

QString number(double value)
{
    return MoneyText::shortest(value);
}

QString subjectHeader(const TabulationSubject &subject)
{
    const QString name = subject.name.isEmpty() ? u"Subject"_s : subject.name;
    if (subject.isGradeEvaluated())
        return name + u"\n(GR)"_s;
    return name + u"\n("_s + marksText(subject.fullMarks, u"100"_s) + u'/' + marksText(subject.passMarks, u"35"_s)
        + u')';
}

QString cellText(const TabulationRow &row, const QString &subjectId)
{
    const auto cell = row.marks.constFind(subjectId);
    if (cell == row.marks.cend())
        return u"-"_s;
    if (cell->kind == TabulationCell::Kind::Stored) {
        const QVariant &value = cell->value;
        // Numeric columns, whole ones included, take the sheet's number form, so a stored 45
        // prints as "45.0". Anything else is shown as its own text.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong
            || value.typeId() == QMetaType::Int)
            return number(value.toDouble());
        return value.toString();
    }
    return cell->display;
}

bool cellFailed(const TabulationRow &row, const TabulationSubject &subject)
{
    const auto cell = row.marks.constFind(subject.id);
    if (cell == row.marks.cend() || subject.isGradeEvaluated())
        return false;
    switch (cell->kind) {
    case TabulationCell::Kind::Marks:
        return cell->failed;
    case TabulationCell::Kind::Stored:
        // A stored value that is no number counts 0 and unreadable pass marks count 35, so a text
        // such as "absent" gives 0 < 35 and fails.
        return ResultComputation::readNumber(cell->value).value_or(0)
            < ResultComputation::readNumber(subject.passMarks).value_or(35);
    case TabulationCell::Kind::Letter:
        return false;
    }
    return false;
}

QStringList getHeaders(const QList<TabulationSubject> &subjects)
{
    QStringList headers{u"Roll"_s, u"Name"_s, u"Batch"_s, u"Grade"_s, u"Sec"_s};
    for (const TabulationSubject &subject : subjects)
        headers << subjectHeader(subject);
    headers << u"Total"_s << u"%"_s << u"Sym"_s << u"Result"_s << u"Rank"_s;
    return headers;
}

QStringList mapRow(const TabulationRow &row, const QList<TabulationSubject> &subjects)
{
    QStringList cells{row.roll, row.name, row.batch, row.grade, row.section};
    for (const TabulationSubject &subject : subjects)
        cells << cellText(row, subject.id);
    // These five must keep the order of the closing headers in getHeaders.
    cells << number(row.total) << row.percentage + u'%' << row.gradeSymbol << row.result << row.rankText();
    return cells;
}

QList<QStringList> mapData(const QList<TabulationRow> &rows, const QList<TabulationSubject> &subjects)
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const TabulationRow &row : rows)
        out << mapRow(row, subjects);
    return out;
}

} // namespace TabulationExportHelper
