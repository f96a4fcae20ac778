/*
 * Offers the column titles and the builder of one matching row, which share no state; the caller
 * loops over the students and supplies amounts already formatted.
 */
#pragma once

#include <QDateTime>
#include <QStringList>

#include "features/students/models/StudentModel.h"

// The scholarship page's export rows. Any thread.
namespace ScholarshipExportHelper {

QStringList fullHeaders();
QStringList mapStudentToRow(const StudentModel &student, const QString &feeType, const QString &baseAmount,
                            const QString &discountType, const QString &discountValue, const QDateTime &effectiveDate,
                            bool active);

} // namespace ScholarshipExportHelper
