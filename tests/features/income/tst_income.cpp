/*
 * Checks income storage, the ledger filter, the controller's save, and the text made for exports
 * and vouchers, without any window. Each database test builds its own IncomeFixture, plants rows,
 * and runs repository calls through the fixture's database or lets a controller work on its
 * helper. The seeded rows are shared by the search, summary and ledger cases, so a change to one
 * of them shifts the expected ids and totals in several tables. The voucher and export cases need
 * no database and compare plain return values.
 */
#include <QTest>

#include "IncomeFixture.h"
#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/OtherIncomeController.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/finance/utils/OtherIncomeExportHelper.h"
#include "features/finance/utils/VoucherText.h"

using namespace Qt::StringLiterals;

namespace {
// Turns a test-table cell into an optional bound: empty text gives no bound, "2025-04-14" gives
// that day at 09:00.
std::optional<QDateTime> day(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A time of day that plays no part: the range compares calendar days.
    return QDate::fromString(text, Qt::ISODate).startOfDay().addSecs(9 * 3600);
}

// Rows shared by the search cases: i1..i5 live, x1 deleted, x2 another school.
void seed(IncomeFixture &f)
{
    // The ids are out of date order on purpose of the checks: newest first is i5, i2, i1, i3, i4.
    // The live amounts add up to 100 + 250.5 + 40 + 7 + 12 = 409.5.
    f.addIncome(u"i1"_s, u"Canteen"_s, 100, u"2025-04-14T17:30:00.000"_s, u"Hari"_s, u"B-1"_s);
    f.addIncome(u"i2"_s, u"Donation"_s, 250.5, u"2025-04-15T00:00:00.000"_s, u"Scanlan Trust"_s, u"D-2"_s);
    // The payer is null and the reference holds "SCAN", so a search for "can" can reach this row
    // by its reference alone.
    f.addIncome(u"i3"_s, u"Rent"_s, 40, u"2025-04-10T08:00:00.000"_s, QVariant(), u"SCAN-77"_s, u"Bank"_s);
    // "canteen" stands only in the remarks, which shows whether a search wrongly reads that
    // column.
    f.addIncome(u"i4"_s, u"Bus Fee"_s, 7, u"2025-03-01T08:00:00.000"_s, u"Sita"_s, QVariant(), u"Cash"_s,
                u"the canteen lent it"_s);
    f.addIncome(u"i5"_s, u"Library"_s, 12, u"2025-04-20T12:00:00.000"_s, u"100% paid"_s, u"L5"_s);
    // Both x rows share i1's category and day, so a query that forgot the deleted flag or the
    // school would add 999 or 888 to the total.
    f.addIncome(u"x1"_s, u"Canteen"_s, 999, u"2025-04-14T09:00:00.000"_s, u"Gone"_s, u"G"_s, u"Cash"_s, QString(), 1);
    f.addIncome(u"x2"_s, u"Canteen"_s, 888, u"2025-04-14T09:00:00.000"_s, u"Other"_s, u"O"_s, u"Cash"_s, QString(), 0,
                u"another_school"_s);
}
} // namespace

class IncomeTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot once for each row its _data partner adds. The two are tied by name
    // alone, so rename them together.
    void searchAndSummaryAgree_data();
    void searchAndSummaryAgree();
    void emptyAndForeignRows();
    void insertStoresAsGiven();
    void voucherNumbers_data();
    void voucherNumbers();

    void controllerSaves();
    void failedSaveReachesCaller();
    void ledgerFilter_data();
    void ledgerFilter();
    void exportRows();
    void amountInWords_data();
    void amountInWords();
    void plainAmount_data();
    void plainAmount();
    void voucherDates_data();
    void voucherDates();
};

void IncomeTest::searchAndSummaryAgree_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<double>("total");
    QTest::newRow("everything, newest first") << QString() << QString() << QString()
                                             << QStringList{u"i5"_s, u"i2"_s, u"i1"_s, u"i3"_s, u"i4"_s} << 409.5;
    // i2 matches through the payer "Scanlan Trust", i1 through its category and i3 through its
    // reference: 250.5 + 100 + 40 = 390.5.
    QTest::newRow("can: category, payer, reference, not remarks")
        << u"can"_s << QString() << QString() << QStringList{u"i2"_s, u"i1"_s, u"i3"_s} << 390.5;
    // The upper bound covers the whole day. i1 at 17:30 stays although day() passes 09:00, and i2
    // at 00:00 on the 15th falls outside.
    QTest::newRow("one day keeps 17:30, drops next midnight")
        << QString() << u"2025-04-14"_s << u"2025-04-14"_s << QStringList{u"i1"_s} << 100.0;
    // i3 matches the text but is dated 10 April, one day before the range, which leaves 250.5 +
    // 100 = 350.5.
    QTest::newRow("range and text together") << u"can"_s << u"2025-04-11"_s << u"2025-04-30"_s
                                             << QStringList{u"i2"_s, u"i1"_s} << 350.5;
    // This search applies its dates only when both ends are given, so i3 and i4 stay although they
    // are older. The ledger filter treats a lone From differently.
    QTest::newRow("only from: no date condition") << QString() << u"2025-04-14"_s << QString()
                                                  << QStringList{u"i5"_s, u"i2"_s, u"i1"_s, u"i3"_s, u"i4"_s} << 409.5;
    // The percent sign reaches LIKE as a wildcard. i5 matches by its payer "100% paid"; i1 does
    // not, because its amount of 100 is not searched.
    QTest::newRow("percent keeps its LIKE meaning") << u"100%"_s << QString() << QString()
                                                    << QStringList{u"i5"_s} << 12.0;
    QTest::newRow("quote is plain text") << u"' OR 1=1 --"_s << QString() << QString() << QStringList{} << 0.0;
    QTest::newRow("nothing matches") << u"zzz"_s << QString() << QString() << QStringList{} << 0.0;
}

void IncomeTest::searchAndSummaryAgree()
{
    QFETCH(QString, search);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, ids);
    QFETCH(double, total);
    IncomeFixture f;
    seed(f);
    // Both calls take the text between the two dates, not after them. The summary gets the same
    // arguments as the search, so its count must equal the number of rows listed.
    const auto rows =
        f.db.run([&](SqlConnection &c) { return OtherIncomeRepository(c).searchOtherIncome(day(from), search, day(to)); });
    QCOMPARE(idsOf(rows), ids);
    const QVariantMap summary =
        f.db.run([&](SqlConnection &c) { return OtherIncomeRepository(c).getIncomeSummary(day(from), search, day(to)); });
    QCOMPARE(summary.value(u"count"_s).toInt(), int(rows.size()));
    QCOMPARE(summary.value(u"total"_s).typeId(), QMetaType::Double);
    QCOMPARE(summary.value(u"total"_s).toDouble(), total);
}

void IncomeTest::emptyAndForeignRows()
{
    IncomeFixture f;
    QVERIFY(f.db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getAllOtherIncome(); }).isEmpty());
    QVERIFY(f.db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getDistinctCategories(); }).isEmpty());
    // With no rows to add up, the summary still has to give a count of 0 and a total of 0.
    const QVariantMap none =
        f.db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getIncomeSummary({}, {}, {}); });
    QCOMPARE(none.value(u"count"_s).toInt(), 0);
    QCOMPARE(none.value(u"total"_s).toDouble(), 0.0);

    seed(f);
    QCOMPARE(idsOf(f.db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getAllOtherIncome(); })),
             (QStringList{u"i5"_s, u"i2"_s, u"i1"_s, u"i3"_s, u"i4"_s}));
    // Sorted here, so the test does not depend on the order the repository returns.
    QStringList categories = f.db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getDistinctCategories(); });
    categories.sort();
    QCOMPARE(categories, (QStringList{u"Bus Fee"_s, u"Canteen"_s, u"Donation"_s, u"Library"_s, u"Rent"_s}));
}

void IncomeTest::insertStoresAsGiven()
{
    IncomeFixture f;
    const QDateTime date(QDate(2024, 4, 27), QTime(0, 0));
    f.db.run([&](SqlConnection &c) {
        // The payer and remarks are null strings while the reference is empty but not null; all
        // three must be stored alike.
        OtherIncomeRepository(c).addOtherIncome(u"Canteen"_s, date, u"Bank"_s, QString(), u""_s, 1500.25, QString());
    });
    const QVariantMap row = f.db.query(u"SELECT * FROM other_income"_s).value(0);
    // A UUID with hyphens and no braces is 36 characters long.
    QCOMPARE(row.value(u"id"_s).toString().size(), 36);
    QCOMPARE(row.value(u"school_id"_s).toString(), RecordConventions::kSchoolKey);
    QCOMPARE(row.value(u"income_date"_s).toString(), u"2024-04-27T00:00:00.000"_s);
    QCOMPARE(row.value(u"amount"_s).toDouble(), 1500.25);
    QCOMPARE(row.value(u"payment_method"_s).toString(), u"Bank"_s);
    for (const char *empty : {"received_from", "reference_no", "remarks"}) {
        // A null value also reads as an empty string, so the comparison below cannot tell NULL
        // from empty text; this check does.
        QVERIFY2(!row.value(QLatin1StringView(empty)).isNull(), empty);
        QCOMPARE(row.value(QLatin1StringView(empty)).toString(), QString());
    }
    QVERIFY(row.value(u"asset_id"_s).isNull());
    QCOMPARE(row.value(u"is_synced"_s).toInt(), 0);
    QCOMPARE(row.value(u"is_deleted"_s).toInt(), 0);

    // The database's own refusal reaches the caller.
    QVERIFY_THROWS_EXCEPTION(AppError, f.db.run([&](SqlConnection &c) {
        // A null payer and null remarks went through in the insert above, so the null category is
        // what sets this one apart.
        OtherIncomeRepository(c).addOtherIncome(QString(), date, u"Cash"_s, {}, {}, 1, {});
    }));
}

void IncomeTest::voucherNumbers_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("number");
    // The number is INC- and the last eight characters of the id in capitals: ...5a1b2c3d4e5f
    // gives 2C3D4E5F. An id shorter than eight, such as ab12cd, is used in full.
    QTest::newRow("uuid") << u"0b6f5c3e-1d2a-4c8b-9f7e-5a1b2c3d4e5f"_s << u"INC-2C3D4E5F"_s;
    QTest::newRow("short id taken whole") << u"ab12cd"_s << u"INC-AB12CD"_s;
}

void IncomeTest::voucherNumbers()
{
    QFETCH(QString, id);
    QFETCH(QString, number);
    QCOMPARE(OtherIncomeRepository::voucherNumber(id), number);
}

void IncomeTest::controllerSaves()
{
    IncomeFixture f;
    OtherIncomeController controller(f.db.helper());
    // The table is empty, so these six suggestions do not come from stored rows. Their order is
    // part of the check.
    QCOMPARE(controller.allCategorySuggestions(), (QStringList{u"Canteen"_s, u"Donation"_s, u"Bus Fee"_s, u"Uniform"_s,
                                                                u"Library"_s, u"Other Income"_s}));
    QList<bool> loading;
    // Must be connected before the save starts, or the first notice would be missed. The list
    // later has to be exactly true then false, so an extra changed signal fails the test as well.
    connect(&controller, &OtherIncomeController::changed, this, [&] { loading << controller.isLoading(); });
    auto saved = controller.saveIncome(u"Donation"_s, QDateTime(QDate(2025, 1, 2), QTime(0, 0)), u"Bank"_s, u"Trust"_s,
                                       u"CHQ-1"_s, 5000, u"annual"_s);
    QVERIFY(IncomeFixture::finish(saved));
    // Qt also marks a future as canceled when it ends in an exception, so this rules out a save
    // that finished by failing.
    QVERIFY(!saved.isCanceled());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM other_income WHERE reference_no = 'CHQ-1'"_s), 1);
    QVERIFY(!controller.isLoading());
    QCOMPARE(loading, (QList<bool>{true, false}));
}

void IncomeTest::failedSaveReachesCaller()
{
    IncomeFixture f;
    // Has to come before the trigger, which would refuse this insert too. The final count of 1 is
    // this row.
    f.addIncome(u"i1"_s, u"Canteen"_s, 100, u"2025-04-14T17:30:00.000"_s);
    OtherIncomeController controller(f.db.helper());
    // The trigger makes SQLite abort each insert into the table, which gives a real database
    // failure without touching the controller.
    f.db.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON other_income BEGIN SELECT RAISE(ABORT, 'ledger locked'); END"_s);
    auto saved = controller.saveIncome(u"Rent"_s, QDateTime(QDate(2025, 1, 2), QTime(0, 0)), u"Cash"_s, {}, {}, 10, {});
    QVERIFY(IncomeFixture::finish(saved));
    // finish() asks only whether the future is done and does not throw. waitForFinished is what
    // rethrows the stored exception.
    QVERIFY_THROWS_EXCEPTION(AppError, saved.waitForFinished());
    QVERIFY(!controller.isLoading());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM other_income"_s), 1);
}

void IncomeTest::ledgerFilter_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("capitals match a category") << u"All"_s << u"DON"_s << QString() << QString() << QStringList{u"i2"_s};
    QTest::newRow("remarks do not count") << u"All"_s << u"lent"_s << QString() << QString() << QStringList{};
    QTest::newRow("method exact") << u"Bank"_s << QString() << QString() << QString() << QStringList{u"i3"_s};
    // i1 at 17:30 on the 14th and i2 at midnight on the 15th both count: whole days are compared,
    // not instants.
    QTest::newRow("days both included") << u"All"_s << QString() << u"2025-04-14"_s << u"2025-04-15"_s
                                        << QStringList{u"i2"_s, u"i1"_s};
    // i3 has no payer but must still match by its reference SCAN-77; a null in one column may not
    // drop the row.
    QTest::newRow("missing payer is empty text") << u"All"_s << u"scan"_s << QString() << QString()
                                                 << QStringList{u"i2"_s, u"i3"_s};
    // Here the percent sign is matched literally and finds i5 alone. In searchOtherIncome it is a
    // wildcard.
    QTest::newRow("a percent sign is a letter") << u"All"_s << u"%"_s << QString() << QString() << QStringList{u"i5"_s};
    // Unlike searchOtherIncome, a single bound cuts here. The odd row's date "soon" sorts after
    // digits as text, so a bare text comparison would let it in; the expected list leaves it out.
    QTest::newRow("from alone") << u"All"_s << QString() << u"2025-04-15"_s << QString()
                                << QStringList{u"i5"_s, u"i2"_s};
    QTest::newRow("unreadable day outside a range") << u"All"_s << QString() << QString() << u"2025-12-31"_s
                                                    << QStringList{u"i5"_s, u"i2"_s, u"i1"_s, u"i3"_s, u"i4"_s};
    // With no bound set, the odd row stays in the ledger. It passes the Cash filter through the
    // fixture's default method.
    QTest::newRow("unreadable day kept without one") << u"Cash"_s << u"Odd"_s << QString() << QString()
                                                     << QStringList{u"odd"_s};
}

void IncomeTest::ledgerFilter()
{
    QFETCH(QString, method);
    QFETCH(QString, search);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, ids);
    IncomeFixture f;
    seed(f);
    // Added here and not in seed(), because the search cases share seed() and would get one more
    // row and 5 more in their total.
    f.addIncome(u"odd"_s, u"Odd"_s, 5, u"soon"_s);
    OtherIncomeController::Filter filter;
    filter.method = method;
    filter.search = search;
    // An empty cell leaves the bound unset, which is how the filter tells "no limit" from a date.
    if (!from.isEmpty())
        filter.from = QDate::fromString(from, Qt::ISODate);
    if (!to.isEmpty())
        filter.to = QDate::fromString(to, Qt::ISODate);
    // The count and the rows come from separate calls, so they are compared with the same expected
    // list. A limit of -1 with offset 0 reads all matching rows.
    const auto [count, rows] = f.db.run([&filter](SqlConnection &c) {
        OtherIncomeRepository incomes(c);
        return std::pair{incomes.countLedger(filter), incomes.getLedgerRows(filter, -1, 0)};
    });
    QCOMPARE(idsOf(rows), ids);
    QCOMPARE(count, ids.size());
}

void IncomeTest::exportRows()
{
    // The second row lacks the payer, method, reference and remarks keys altogether, and its
    // amount is null.
    const QList<QVariantMap> rows{
        {{u"income_date"_s, u"2025-04-14T17:30:00.000"_s}, {u"category"_s, u"Canteen"_s}, {u"amount"_s, 2500.0},
         {u"received_from"_s, QVariant()}, {u"payment_method"_s, u"Cash"_s}, {u"reference_no"_s, u"B-1"_s},
         {u"remarks"_s, QVariant()}},
        {{u"income_date"_s, u"2025-04-15T00:00:00.000"_s}, {u"category"_s, u"Rent"_s}, {u"amount"_s, QVariant()}}};
    const QList<QStringList> out = OtherIncomeExportHelper::flattenOtherIncomeData(rows);
    // Fixes the column order: day, category, amount, payer, method, reference, remarks. The time
    // of day is cut off, and a null text becomes a dash.
    QCOMPARE(out.at(0), (QStringList{u"2025-04-14"_s, u"Canteen"_s, u"2500.0"_s, u"-"_s, u"Cash"_s, u"B-1"_s, u"-"_s}));
    // A missing amount becomes 0.0, not the dash used for missing text.
    QCOMPARE(out.at(1).at(2), u"0.0"_s);
    QCOMPARE(OtherIncomeExportHelper::getOtherIncomeHeaders().size(), 7);
    QCOMPARE(OtherIncomeExportHelper::titleStem(NepaliDateTime(2081, 1, 1)), u"Income_Report_20810101"_s);
}

void IncomeTest::amountInWords_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    QTest::newRow("thousands") << 2500.0 << u"Two Thousand Five Hundred Rupees Only"_s;
    // Grouping is the South Asian one: 125050 is 1 lakh (100,000), 25 thousand and 50. The paise
    // follow as a fraction of 100.
    QTest::newRow("lakh and paise") << 125050.75 << u"One Lakh Twenty Five Thousand Fifty and 75/100 Rupees Only"_s;
    // 23456789 splits into 2 crore (20,000,000), 34 lakh, 56 thousand and 789.
    QTest::newRow("crore") << 23456789.0 << u"Two Crore Thirty Four Lakh Fifty Six Thousand Seven Hundred Eighty Nine Rupees Only"_s;
    // Crore is the largest unit, so its count may pass 99: 1,500,000,000 is 150 crore.
    QTest::newRow("hundreds of crores") << 1500000000.0 << u"One Hundred Fifty Crore Rupees Only"_s;
    QTest::newRow("teens") << 119.0 << u"One Hundred Nineteen Rupees Only"_s;
    // Zero is spelled out when there are no whole rupees, and 5 paise is padded to 05.
    QTest::newRow("paise only, two digits") << 0.05 << u"Zero and 05/100 Rupees Only"_s;
    // 10.005 has no exact binary form, so a change in how paise are rounded can turn the expected
    // 01 into none.
    QTest::newRow("paise round half up") << 10.005 << u"Ten and 01/100 Rupees Only"_s;
    QTest::newRow("zero") << 0.0 << u"Zero Rupees Only"_s;
}

void IncomeTest::amountInWords()
{
    QFETCH(double, amount);
    QFETCH(QString, words);
    QCOMPARE(VoucherText::amountInWords(amount), words);
}

void IncomeTest::plainAmount_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole keeps one decimal") << QVariant(1500.0) << u"1500.0"_s;
    QTest::newRow("paise as stored") << QVariant(13529.25) << u"13529.25"_s;
    // At most two decimals are shown, so the long value is cut to 2034.48.
    QTest::newRow("never rounded when stored") << QVariant(2034.4827586206898) << u"2034.48"_s;
    QTest::newRow("half a paisa up") << QVariant(10.005) << u"10.01"_s;
    // Rounding comes before the zeros are trimmed: 27465.999 becomes 27466.00 and is shown as
    // 27466.0.
    QTest::newRow("rounds to whole") << QVariant(27465.999) << u"27466.0"_s;
    // Qt's default number format would give 1.25e+08 here.
    QTest::newRow("no exponent") << QVariant(125000000.0) << u"125000000.0"_s;
}

void IncomeTest::plainAmount()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QCOMPARE(VoucherText::plainAmount(stored), shown);
}

void IncomeTest::voucherDates_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    // BS 2081-01-01 is 13 April 2024.
    QTest::newRow("midnight") << QVariant(u"2024-04-13T00:00:00.000"_s) << u"2081-01-01"_s;
    // One minute before midnight must not slip to the next day, as a time zone shift could cause.
    QTest::newRow("late evening stays on its day") << QVariant(u"2024-04-13T23:59:00.000"_s) << u"2081-01-01"_s;
    // Text that does not parse is handed back unchanged, while a null gives an empty string.
    QTest::newRow("not a date comes back as stored") << QVariant(u"yesterday"_s) << u"yesterday"_s;
    QTest::newRow("missing") << QVariant() << QString();
}

void IncomeTest::voucherDates()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QCOMPARE(VoucherText::bsDate(stored, u"yyyy-MM-dd"_s), shown);
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included below it.
KOLVANE_TEST_MAIN(IncomeTest)
#include "tst_income.moc"
