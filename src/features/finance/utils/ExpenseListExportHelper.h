#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include "core/database/SqlRow.h"

// Export rows of the expense log. Safe on any thread.
namespace ExpenseListExportHelper {
QStringList headers();
// Seven cells per expense; the amount stays a plain number ("1234.5").
QList<QStringList> mapExpensesToData(const QList<SqlRow> &rows);
// The row's `updated_at` as a local date-time (invalid when absent).
QDateTime writtenAt(const SqlRow &row);
} // namespace ExpenseListExportHelper
