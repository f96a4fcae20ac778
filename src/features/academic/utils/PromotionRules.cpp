/*
 * Works out where each student of a class goes in a promotion round. The numbers inside grade and
 * batch texts supply the next class and year, and buildRows() combines them with the exam outcome
 * into a proposal per student. The result texts it writes steer the later steps:
 * defaultSelection() and selectable() compare them literally, so their wording must change in all
 * of these places at once.
 */
#include "features/academic/utils/PromotionRules.h"

#include <limits>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace PromotionRules {

std::optional<qint64> gradeNumber(const QString &grade)
{
    QString digits;
    for (const QChar c : grade) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    bool ok = false;
    // Text without digits fails this conversion. The largest qint64 is refused as well, so that
    // nextGrade() can add one without overflow.
    const qint64 n = digits.toLongLong(&ok);
    // Too many digits to be a class is no class number either.
    return ok && n < std::numeric_limits<qint64>::max() ? std::optional<qint64>(n) : std::nullopt;
}

QString nextGrade(const QString &grade)
{
    const std::optional<qint64> n = gradeNumber(grade);
    if (!n)
        return grade;
    QString next = grade;
    next.replace(QString::number(*n), QString::number(*n + 1));
    return next;
}

QSet<QString> lastGrades(const QStringList &schoolGrades, const QStringList &sourceGrades)
{
    std::optional<qint64> top;
    // The first pass finds the greatest number across both lists, the second collects every grade
    // carrying it: "10", "12-Science" and "12-Arts" give the last two.
    for (const QStringList *list : {&schoolGrades, &sourceGrades}) {
        for (const QString &grade : *list) {
            const std::optional<qint64> n = gradeNumber(grade);
            if (n && (!top || *n > *top))
                top = n;
        }
    }
    QSet<QString> last;
    if (!top)
        return last;
    for (const QStringList *list : {&schoolGrades, &sourceGrades}) {
        for (const QString &grade : *list) {
            // A grade without digits yields none, which never equals the number in top.
            if (gradeNumber(grade) == top)
                last.insert(grade);
        }
    }
    return last;
}

std::optional<QString> nextBatch(const QString &batch)
{
    static const QRegularExpression fourDigits(u"[0-9]{4}"_s);
    const QRegularExpressionMatch match = fourDigits.match(batch);
    if (!match.hasMatch())
        return std::nullopt;
    // Four digits always fit an int, so the conversion cannot overflow.
    return QString::number(match.captured().toInt() + 1);
}

QString defaultTargetBatch(qint64 bsYear) { return QString::number(bsYear + 1); }

bool keepsStatus(const QString &status)
{
    return status == u"left"_s || status == u"terminated"_s || status == u"hold"_s;
}

QList<PromotionRow> buildRows(const QList<PromotionCandidate> &candidates, Mode mode, const QString &sourceGrade,
                              bool lastGrade, const QString &targetBatch)
{
    // Taken from the class being promoted, not from each candidate's own grade.
    const QString next = nextGrade(sourceGrade);
    QList<PromotionRow> rows;
    rows.reserve(candidates.size());
    for (const PromotionCandidate &c : candidates) {
        PromotionRow row;
        row.id = c.id;
        row.studentName = c.name;
        row.rollNo = c.roll;
        row.status = c.status;
        row.currentGrade = c.grade;
        row.currentSection = c.section;
        row.currentBatch = c.batch;
        row.targetSection = c.section;
        row.targetBatch = targetBatch;
        row.targetStatus = u"active"_s;
        // This mode ignores exam data: everyone moves up, or passes out of the last class.
        if (mode == Mode::Management) {
            row.result = lastGrade ? u"Pass Out"_s : u"-"_s;
        } else {
            row.totalObtained = c.totalObtained;
            row.totalFull = c.totalFull;
            row.failedCount = c.failedCount;
            // No exam result gives "No Data"; any result other than exactly "Pass" counts as a
            // fail.
            row.result = !c.examResult ? u"No Data"_s
                : *c.examResult == u"Pass"_s ? (lastGrade ? u"Pass Out"_s : u"Pass"_s)
                                             : u"Fail"_s;
        }
        // From "Class 9", "Pass" or "-" leads to "Class 10", while "Fail" and "No Data" stay in
        // "Class 9". Passing out also keeps the grade but changes the status.
        if (row.result == u"Pass Out"_s) {
            row.targetGrade = sourceGrade;
            row.targetStatus = u"passed_out"_s;
        } else if (row.result == u"Pass"_s || row.result == u"-"_s) {
            row.targetGrade = next;
        } else {
            row.targetGrade = sourceGrade;
        }
        rows.append(std::move(row));
    }
    return rows;
}

QSet<QString> defaultSelection(const QList<PromotionRow> &rows)
{
    QSet<QString> ids;
    for (const PromotionRow &row : rows) {
        const bool moves = row.result == u"Pass"_s || row.result == u"Pass Out"_s || row.result == u"-"_s;
        // Students with a kept status are listed but start unticked.
        if (moves && !row.archived() && !keepsStatus(row.status))
            ids.insert(row.id);
    }
    return ids;
}

bool selectable(const PromotionRow &row, Mode mode)
{
    if (row.archived())
        return false;
    // keepsStatus() is not asked here, so a student on hold can still be ticked by hand.
    return mode == Mode::Management || (row.result != u"Fail"_s && row.result != u"No Data"_s);
}

} // namespace PromotionRules
