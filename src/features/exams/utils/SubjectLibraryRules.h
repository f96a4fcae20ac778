#pragma once

#include <QList>
#include <QString>

// Small rules of the library page. Safe on any thread.
namespace SubjectLibraryRules {

// What the code field keeps of a typed text: ASCII letters, digits and
// hyphens, letters in upper case ("ma th-1!" gives "MATH-1").
QString cleanCode(const QString &typed);

// 15, 30, 50, plus the row count when it is none of these, ascending.
QList<int> pageSizeChoices(int rowCount);
// The row count when shorter than the chosen size, else the chosen size.
int pageSize(int rowCount, int chosen);

} // namespace SubjectLibraryRules
