#pragma once

#include <QList>
#include <QString>

#include "features/academic/models/MarksSheet.h"
#include "features/academic/models/TabulationRow.h"

class SqlConnection;

// What the tabulation takes from the marks records, turned into the
// computation's plain inputs. Runs on the database worker.
namespace TabulationMarksSource {

// The class's subjects with the exam's full and pass marks.
QList<TabulationSubject> subjects(SqlConnection &connection, const QString &examId, const QString &grade);
// Every student with at least one live mark of the exam and class (of one
// section when given), by roll number, then first name.
QList<TabulationStudent> students(SqlConnection &connection, const QString &examId, const QString &grade,
                                  const QString &section);

TabulationSubject fromSheetSubject(const SheetSubject &subject);
TabulationStudent fromSheetRow(const MarksSheetRow &row);

} // namespace TabulationMarksSource
