/*
 * Renders a staff statement as text cells while carrying one balance through the rows, so they
 * must arrive in statement order and from its beginning.
 */
#include "features/finance/utils/StaffIndLedgerExportHelper.h"

#include <cmath>

#include <QDate>

#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/StaffLedgerController.h"

using namespace Qt::StringLiterals;

namespace StaffIndLedgerExportHelper {

QStringList headers()
{
    return {u"Date (BS)"_s, u"Description"_s, u"Debit (Paid)"_s, u"Credit (Earned)"_s, u"Balance"_s};
}

QString amount(double value)
{
    return MoneyText::thousands(value, 2);
}

QString balance(double value)
{
    // Judged on the paisa shown, so a sum a hair below 0 still reads "0.00 Cr".
    const double shown = MoneyText::round(value, 2);
    // The sign is carried by the suffix alone, so the figure is made absolute; this also clears
    // the minus of a negative zero.
    return amount(std::abs(shown)) + (shown >= 0 ? u" Cr"_s : u" Dr"_s);
}

QString displayDate(const QString &gregorian)
{
    if (gregorian.isEmpty())
        return gregorian;
    const QDate day = QDate::fromString(gregorian, u"yyyy-MM-dd"_s);
    if (!day.isValid())
        return gregorian;
    try {
        return NepaliDateTime::fromGregorianDate(day).format(u"y-MM-dd"_s);
    } catch (const AppError &) {
        // A valid day that the BS conversion rejects is shown as stored, so one odd date does not
        // stop the export.
        return gregorian;
    }
}

QList<QStringList> mapLedgerData(const QList<StaffStatementRow> &rows)
{
    QList<QStringList> out;
    out.reserve(rows.size());
    double running = 0.0;
    for (const StaffStatementRow &row : rows) {
        // Credits raise the balance and debits lower it: 1000 earned and then 1500 paid read
        // "1,000.00 Cr" and "500.00 Dr".
        running += row.cr - row.dr;
        out.append({displayDate(row.date), row.desc, row.dr > 0 ? amount(row.dr) : u"-"_s,
                    row.cr > 0 ? amount(row.cr) : u"-"_s, balance(running)});
    }
    return out;
}

} // namespace StaffIndLedgerExportHelper
