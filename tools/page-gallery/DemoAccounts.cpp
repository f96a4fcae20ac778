// A month of the school's other income, for the income tab and the ledger.
#include "DemoSchool.h"

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

namespace DemoSchool {

// Inserts eighteen other_income rows, each built from the loop counter alone, so every run gives
// the same ids, dates and amounts. The dates run from 2026-11-02 to 2026-11-19 and the amounts
// from 1200 to 13529.25. Six categories and five payers cycle at different lengths, so no pairing
// of the two comes twice in eighteen rows.
void seedOtherIncome(SqlConnection &c)
{
    static const char *categories[] = {"Canteen", "Donation", "Bus Fee", "Uniform", "Library", "Other Income"};
    static const char *payers[] = {"Canteen Contractor", "Parents' Association", "Himalayan Tours", "Sita Uniforms",
                                   "Book Fair"};
    for (int n = 0; n < 18; ++n) {
        // For n = 8 this gives 2026-11-10T10:30: the day is 2 + 8 and the hour 9 + 8 % 7.
        const QString day = u"2026-11-%1T%2:30:00.000"_s.arg(2 + n, 2, 10, QLatin1Char('0')).arg(9 + n % 7, 2, 10, QLatin1Char('0'));
        c.exec(u"INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, payment_method, "
               "reference_no, remarks, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
               {u"demo-income-%1-0000-4000-8000-0000000000%2"_s.arg(n, 2, 10, QLatin1Char('0')).arg(n, 2, 10, QLatin1Char('0')),
                RecordConventions::kSchoolKey, QString::fromUtf8(categories[n % 6]), 1200.0 + n * 725.25, day,
                QString::fromUtf8(payers[n % 5]), n % 4 == 0 ? u"Bank"_s : u"Cash"_s, u"RCPT-%1"_s.arg(7300 + n),
                u"Monthly takings"_s, day});
    }
}

} // namespace DemoSchool
