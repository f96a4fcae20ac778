#pragma once

#include <QString>

#include "features/students/screens/StudentScreenStyle.h"

// Style rules of the finance lists that must show a page of rows on a short
// window: buttons marked "compact" as tall as the fields beside them, and
// slim drop-downs and fields inside table rows. For a page's own style sheet.
namespace CompactListStyle {

inline QString rules()
{
    return StudentScreenStyle::slimButtonRule(QStringLiteral("QPushButton[compact=\"true\"]"))
           + QStringLiteral("QTableView QComboBox, QTableView QLineEdit { padding: 2px 6px; min-height: 20px; }");
}

} // namespace CompactListStyle
