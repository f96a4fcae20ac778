#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "core/pdf/PdfCanvas.h"

class QIODevice;

// The due notice: one compact voucher per student with the open bills and
// the total still owed, under the school's header. Data in, PDF bytes out;
// touches neither the database nor the disk. Any thread (after the
// application object exists).
namespace DueExportHelper {

// The month a bill's "yyyy-MM" key stands for, "Shrawan 2081"; "N/A" for
// none; a text that is no such key comes back unchanged.
QString formatBillingMonth(const QVariant &key);

// `students`: the outstanding rows, each with "due_items" (its open bills),
// in print order. `logo`: image bytes or empty. `today`: the date printed on
// every voucher, as BS "yyyy-MM-dd". Throws AppError when the PDF cannot be made.
QByteArray generateDueReportBytes(const QByteArray &logo, const QVariantMap &school,
                                  const QList<QVariantMap> &students, const QString &today);
// The same PDF written to `out` page by page, each student's row taken from
// `students` as its voucher is drawn: the notices of every debtor in the
// memory of one page.
void writeDueReport(QIODevice &out, const QByteArray &logo, const QVariantMap &school, const PdfRowFeed &students,
                    const QString &today);

} // namespace DueExportHelper
