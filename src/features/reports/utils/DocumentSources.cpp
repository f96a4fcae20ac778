/*
 * Gathers what the marksheets and certificates print and shapes it into maps with the keys the
 * drawing code looks up. Database reads go through DocumentRepository on the connection passed in,
 * while withLogo and withCertificateDates take a map by value and return the extended copy. Dates
 * leave here as ready BS text.
 */
#include "features/reports/utils/DocumentSources.h"

#include <QHash>

#include "core/database/SqlConnection.h"
#include "core/media/StudentMediaService.h"
#include "core/utils/AppError.h"
#include "core/utils/Clock.h"
#include "core/utils/FileNames.h"
#include "core/utils/NepaliDateTime.h"
#include "features/reports/data/DocumentRepository.h"

using namespace Qt::StringLiterals;

namespace DocumentSources {

QString todayText()
{
    return NepaliDateTime::fromDateTime(Clock::nowDateTime()).format(u"yyyy-MM-dd"_s);
}

QString bsDayText(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    // Ten characters are the length of "yyyy-MM-dd", so a time part is cut off before parsing and
    // no time zone can shift the day.
    const QDate day = QDate::fromString(stored.toString().left(10), Qt::ISODate);
    if (!day.isValid())
        return {};
    // A valid Gregorian day can still be refused by the conversion with an AppError; that too
    // becomes an empty text, so one bad date does not stop a whole export.
    try {
        return NepaliDateTime::fromGregorianDate(day).format(u"yyyy-MM-dd"_s);
    } catch (const AppError &) {
        return {};
    }
}

QString fileNamePart(const QString &text)
{
    return FileNames::safePart(text).replace(u' ', u'_');
}

QVariantMap readSchool(SqlConnection &c, const QString &missingSchool)
{
    QVariantMap school = DocumentRepository(c).schoolRow();
    if (school.isEmpty())
        throw AppError(missingSchool);
    return school;
}

Marksheets readMarksheets(SqlConnection &c, const QList<QVariantMap> &results, bool libraryCredit,
                          const QString &missingSchool)
{
    DocumentRepository repo(c);
    Marksheets out;
    // Comes first so that a missing school row throws before any result is read.
    out.school = readSchool(c, missingSchool);
    // Taken once, so a batch that runs past midnight still carries one date of issue.
    const QString issued = todayText();
    // Attendance ranges by exam id: 30 results of the same exam ask for the range once.
    QHash<QString, std::pair<QDate, QDate>> ranges;
    out.students.reserve(results.size());
    for (const QVariantMap &row : results) {
        const QString examId = row.value(u"exam_id"_s).toString();
        const QString studentId = row.value(u"student_id"_s).toString();
        auto range = ranges.constFind(examId);
        if (range == ranges.constEnd())
            range = ranges.insert(examId, repo.attendanceRange(examId));
        const DocumentRepository::Attendance days = repo.attendance(studentId, range->first, range->second);
        // The row is copied into the input, so the inserts below leave the caller's results
        // unchanged and replace values already stored under those keys.
        TemplateManager::MarksheetInput input{row, repo.marksRows(examId, studentId, libraryCredit)};
        input.result.insert(u"present_days"_s, days.present);
        input.result.insert(u"working_days"_s, days.working);
        input.result.insert(u"date_of_issue"_s, issued);
        out.students.append(std::move(input));
    }
    return out;
}

QVariantMap withLogo(QVariantMap school)
{
    const QString logo = school.value(u"logo_path"_s).toString();
    if (logo.isEmpty())
        return school;
    // Without image bytes the key `logo_image` is not added, and the rest of the row is returned
    // as it came.
    if (const std::optional<QByteArray> bytes = StudentMediaService::decryptImageNow(logo))
        school.insert(u"logo_image"_s, *bytes);
    return school;
}

QVariantMap withCertificateDates(QVariantMap student)
{
    student.insert(u"date_of_issue"_s, todayText());
    // A missing or unreadable exit date gives an empty text here, not an error.
    student.insert(u"date_of_leaving"_s, bsDayText(student.value(u"exit_date"_s)));
    return student;
}

} // namespace DocumentSources
