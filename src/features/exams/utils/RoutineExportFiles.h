#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The files of the routine export bar. Builders throw AppError on failure.
// Any thread after the application object exists.
namespace RoutineExportFiles {

// A4 landscape: the title as a heading, the schedule table with blank rows
// as gaps and "Class" rows as repeated headers.
QByteArray pdfBytes(const QString &title, const QStringList &headers, const QList<QStringList> &rows);
// "Sheet1" with bordered cells; "Class" rows styled as the header, blank rows plain.
QByteArray xlsxBytes(const QStringList &headers, const QList<QStringList> &rows);
// title + "_" + local "yyyyMMdd_HHmm" + "." + extension; characters a file
// name cannot hold become "_".
QString suggestedFileName(const QString &title, const QString &extension);

} // namespace RoutineExportFiles
