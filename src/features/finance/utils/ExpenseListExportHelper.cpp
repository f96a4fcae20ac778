/*
 * Turns expense rows into text cells for an export, in the column order of the headings, with a
 * fallback for each null value.
 */
#include "features/finance/utils/ExpenseListExportHelper.h"

#include "core/utils/Clock.h"
#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace {
QString orText(const QVariant &value, const QString &fallback)
{
    return value.isNull() ? fallback : value.toString();
}
} // namespace

QStringList ExpenseListExportHelper::headers()
{
    return {u"Date"_s, u"Paid To"_s, u"Category"_s, u"Method"_s, u"Amount (NPR)"_s, u"Reference"_s, u"Remarks"_s};
}

// An ISO stamp ends its milliseconds at character 23, so 2024-03-05T10:20:30.123456 is parsed as
// 2024-03-05T10:20:30.123. Text that does not parse comes back invalid, which callers must test
// for.
QDateTime ExpenseListExportHelper::writtenAt(const SqlRow &row)
{
    // Stamps may carry microseconds; milliseconds are enough to compare days.
    return QDateTime::fromString(row.value(u"updated_at"_s).toString().left(23), Qt::ISODateWithMs);
}

QList<QStringList> ExpenseListExportHelper::mapExpensesToData(const QList<SqlRow> &rows)
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const SqlRow &row : rows) {
        const QDateTime written = writtenAt(row);
        const QVariant amount = row.value(u"amount"_s);
        // A stamp that is missing or does not parse puts today's date in the first cell; a null
        // amount counts as zero.
        out.append({(written.isValid() ? written : Clock::nowDateTime()).toString(u"yyyy-MM-dd"_s),
                    orText(row.value(u"paid_to"_s), u"N/A"_s), orText(row.value(u"category_name"_s), u"N/A"_s),
                    orText(row.value(u"payment_method"_s), u"N/A"_s),
                    MoneyText::shortest(amount.isNull() ? 0.0 : amount.toDouble()),
                    orText(row.value(u"reference_no"_s), u"-"_s), orText(row.value(u"remarks"_s), u"-"_s)});
    }
    return out;
}
