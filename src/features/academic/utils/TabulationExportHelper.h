#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "features/academic/models/TabulationRow.h"

// The texts of the tabulation sheet, shared by its table and its export bar,
// so that the page, the copy, the PDF, the workbook and the CSV agree.
// Pure functions; safe on any thread.
namespace TabulationExportHelper {

// "Maths\n(100.0/35.0)", "Maths\n(100/35)" without a schedule row, "Drawing\n(GR)".
QString subjectHeader(const TabulationSubject &subject);
// What a subject's cell shows: the rounded marks of a computed cell, the
// stored value otherwise, "-" when the row has no cell.
QString cellText(const TabulationRow &row, const QString &subjectId);
// Whether the cell shows a failed subject (marks below the pass marks).
bool cellFailed(const TabulationRow &row, const TabulationSubject &subject);
// A number as the sheet prints it: shortest form, at least one decimal.
QString number(double value);

QStringList getHeaders(const QList<TabulationSubject> &subjects);
QList<QStringList> mapData(const QList<TabulationRow> &rows, const QList<TabulationSubject> &subjects);
QStringList mapRow(const TabulationRow &row, const QList<TabulationSubject> &subjects);

} // namespace TabulationExportHelper
