#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "features/reports/templates/TemplateManager.h"

class SqlConnection;

// What the document exports read before they draw, and the drawing itself:
// the reads run on the database worker, the rendering on any thread but the
// UI's. No widgets here.
namespace DocumentSources {

struct Marksheets {
    QVariantMap school;
    QList<TemplateManager::MarksheetInput> students;
};

// Today's BS date as "yyyy-MM-dd".
QString todayText();
// The BS day of a stored ISO date or date-time, calendar to calendar, as
// "yyyy-MM-dd"; empty when it is not a date.
QString bsDayText(const QVariant &stored);

// A record text made safe for a proposed file name, its spaces as "_".
QString fileNamePart(const QString &text);

// The school row and each result's marks rows and attendance, each read
// under the result's own exam; the results gain `present_days`,
// `working_days` and `date_of_issue`. Throws AppError(`missingSchool`) when
// there is no school row. Runs on the database worker.
Marksheets readMarksheets(SqlConnection &c, const QList<QVariantMap> &results, bool libraryCredit,
                          const QString &missingSchool);

// The school's logo, read from the media store into `logo_image`; the row
// is left as it is when there is none. Any thread.
QVariantMap withLogo(QVariantMap school);

// The school row, or AppError(`missingSchool`). Runs on the database worker.
QVariantMap readSchool(SqlConnection &c, const QString &missingSchool);

// A certificate record with its dates of issue and of leaving filled in.
QVariantMap withCertificateDates(QVariantMap student);

} // namespace DocumentSources
