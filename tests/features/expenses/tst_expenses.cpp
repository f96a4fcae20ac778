/*
 * Exercises expense categories, the expense form, the expense queries and log, and the rows
 * prepared for export. The database tests each build a fresh fixture, fill it by raw SQL or
 * through a controller, and read the tables back. Controller calls are asynchronous:
 * AssetFixture::finish or settle waits for one and yields its error text, which is empty on
 * success, so nothing may be read before that. Failing writes are produced with SQLite triggers
 * that raise ABORT, which shows whether a multi-row operation rolls back. The export and voucher
 * tests need no database.
 */
#include <QTest>

#include "../assets/AssetFixture.h"
#include "common/Settle.h"
#include "common/TestMain.h"
#include "component/MessageBoxes.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/ExpenseCategoryController.h"
#include "features/finance/controllers/ExpenseFormController.h"
#include "features/finance/controllers/ExpenseListController.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/utils/ExpenseCategoryExportHelper.h"
#include "features/finance/utils/ExpenseListExportHelper.h"

using namespace Qt::StringLiterals;

namespace {
// A school with categories and expenses written straight into the tables.
struct ExpenseFixture : AssetFixture {
    // The description is always the name plus " costs", so a test that searches descriptions has
    // to set its own text, as categoryRules does for c5. Passing 1 as deleted writes a category
    // that is already soft-deleted.
    void addCategory(const QString &id, const QString &name, int deleted = 0)
    {
        db.exec(u"INSERT INTO expense_categories (id, school_id, name, description, updated_at, is_deleted) "
                "VALUES (?, ?, ?, ?, ?, ?)"_s,
                {id, RecordConventions::kSchoolKey, name, name + u" costs"_s, stamp(), deleted});
    }
    // expenseDate and updatedAt are separate on purpose: searchExpenses and the staff totals go by
    // the first, the log filters by the second. A test of one of them can leave the other at a
    // fixed value.
    void addExpense(const QString &id, const QString &categoryId, double amount, const QString &expenseDate,
                    const QString &paidTo = u"Shop"_s, const QString &reference = u"R1"_s,
                    const QString &updatedAt = stamp(), const QString &status = u"Active"_s)
    {
        db.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
                "reference_no, status, updated_at) VALUES (?, ?, ?, ?, 'Cash', ?, ?, ?, ?, ?)"_s,
                {id, categoryId, RecordConventions::kSchoolKey, amount, expenseDate, paidTo, reference, status,
                 updatedAt});
    }
    QStringList categoryNames()
    {
        QStringList names;
        // Ordering by rowid gives insertion order, which lets a test check the sequence in which
        // the defaults were seeded.
        for (const QVariantMap &r : db.query(u"SELECT name FROM expense_categories WHERE is_deleted = 0 ORDER BY rowid"_s))
            names << r.value(u"name"_s).toString();
        return names;
    }
};

// Works for any row type whose value(column) result has toString(), so the same helper serves the
// lists from controllers and repositories. The rows keep their order, so comparisons also check
// sorting.
template<class Row>
QStringList namesOf(const QList<Row> &rows, const QString &column = u"name"_s)
{
    QStringList out;
    for (const Row &r : rows)
        out << r.value(column).toString();
    return out;
}
} // namespace

class ExpensesTest : public QObject {
    Q_OBJECT
private slots:
    void seedingOnceAllOrNothing();
    // Qt Test pairs a slot with the one of the same name ending in _data, and runs the test body
    // again for each row added there, each time with a new fixture.
    void seedingAddsEachDefaultTheSchoolNeverHad_data();
    void seedingAddsEachDefaultTheSchoolNeverHad();
    void categoryRules();
    void categoryExportRows();

    void searchAndSummary_data();
    void searchAndSummary();
    void staffTotals();
    void voucherNumbers();

    void fixedVehicleWritesThreeRows();
    void failedVehicleLeavesNothing();
    void assetCategoryRule_data();
    void assetCategoryRule();
    void lowValueAsks();
    void staffExpenses();
    void pickedDateStored();

    void logFilters();
    void logExport();
};

void ExpensesTest::seedingOnceAllOrNothing()
{
    {
        ExpenseFixture f;
        ExpenseCategoryController controller(f.db.helper());
        QCOMPARE(AssetFixture::finish(controller.seedCategoriesOnce()), QString());
        const QStringList expected{u"Salaries"_s, u"Staff Advance"_s, u"Vehicles"_s, u"Utilities"_s, u"Stationery"_s,
                                   u"Maintenance"_s};
        QCOMPARE(f.categoryNames(), expected);
        QVERIFY(!controller.isLoading());
        QCOMPARE(controller.categories().size(), 6);
        // With all six soft-deleted, a second seeding must add nothing: the table still has 6 rows
        // and the controller lists none. A default the school removed therefore does not come
        // back.
        f.db.exec(u"UPDATE expense_categories SET is_deleted = 1"_s);
        QCOMPARE(AssetFixture::finish(controller.seedCategoriesOnce()), QString());
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM expense_categories"_s), 6);
        QVERIFY(controller.categories().isEmpty());
    }
    ExpenseFixture f;
    // Utilities is the fourth default, so three inserts have already succeeded when the trigger
    // aborts. The count of 0 afterwards shows that they were rolled back with it.
    f.db.exec(u"CREATE TRIGGER fail_fourth BEFORE INSERT ON expense_categories WHEN NEW.name = 'Utilities' "
              "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    ExpenseCategoryController first(f.db.helper());
    QVERIFY(AssetFixture::finish(first.seedCategoriesOnce()).contains(u"disk full"_s));
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM expense_categories"_s), 0);
    f.db.exec(u"DROP TRIGGER fail_fourth"_s);
    // With the trigger gone, seeding succeeds in full, so the failed attempt left nothing behind
    // that blocks a later one.
    ExpenseCategoryController second(f.db.helper());
    QCOMPARE(AssetFixture::finish(second.seedCategoriesOnce()), QString());
    QCOMPARE(f.categoryNames().size(), 6);
}

void ExpensesTest::seedingAddsEachDefaultTheSchoolNeverHad_data()
{
    // What the school's categories hold before the category page first opens.
    QTest::addColumn<QString>("before");
    // live holds the names the page should show, in name order; rows counts the whole table,
    // deleted categories included.
    QTest::addColumn<QStringList>("live");
    QTest::addColumn<int>("rows");
    // Sorted by name, as the controller lists them, unlike the insertion order checked in
    // seedingOnceAllOrNothing.
    const QStringList all{u"Maintenance"_s, u"Salaries"_s, u"Staff Advance"_s, u"Stationery"_s, u"Utilities"_s,
                          u"Vehicles"_s};
    QTest::newRow("nothing") << u"nothing"_s << all << 6;
    QTest::newRow("a salary paid first") << u"payroll"_s << all << 6;
    QTest::newRow("a pull brought only Salaries") << u"pulled"_s << all << 6;
    QTest::newRow("an older office's Salaries, its own id") << u"pulledOlder"_s << all << 6;
    QTest::newRow("the school's own Stationery") << u"own"_s << all << 6;
    QStringList withoutUtilities = all;
    // Five names stay visible but the table keeps 6 rows, because the deleted Utilities row
    // remains and must stop the default from being added again.
    withoutUtilities.removeAll(u"Utilities"_s);
    QTest::newRow("Utilities deleted") << u"deleted"_s << withoutUtilities << 6;
    QStringList renamed = withoutUtilities;
    // Index 1 is where Power sorts, between Maintenance and Salaries. Utilities is absent because
    // a renamed default counts as one the school already had.
    renamed.insert(1, u"Power"_s);
    QTest::newRow("Utilities renamed") << u"renamed"_s << renamed << 6;
}

void ExpensesTest::seedingAddsEachDefaultTheSchoolNeverHad()
{
    QFETCH(QString, before);
    QFETCH(QStringList, live);
    QFETCH(int, rows);
    ExpenseFixture f;
    ExpenseCategoryController controller(f.db.helper());
    // Here the category comes from paying a salary, not from the category page: the payment
    // creates Salaries by itself, and seeding must then add only the other five.
    if (before == u"payroll") {
        f.db.exec(u"INSERT INTO staff (id, school_id, first_name, last_name, staff_type, basic_salary, status, updated_at) "
                  "VALUES ('st1', ?, 'Ram', 'Thapa', 'Teaching', 30000, 'active', '2024-01-01')"_s,
                  {RecordConventions::kSchoolKey});
        StaffLedgerController payroll(f.db.helper());
        // init() has to finish before allStaff().first() is used, since first() needs a list that
        // is not empty.
        QCOMPARE(settle(payroll.init()), QString());
        QCOMPARE(settle(payroll.processPayment(0, u"2081-07-01"_s, payroll.allStaff().first(), u"2081-07-30"_s, 0, 30000)),
                 QString());
        QCOMPARE(f.categoryNames(), QStringList{u"Salaries"_s});
    } else if (before == u"pulled" || before == u"pulledOlder") {
        // As the pull writes another office's row: synced, with its own description.
        const QString id = before == u"pulled" ? ExpenseRepository::defaultCategoryId(u"Salaries"_s) : u"older-salaries"_s;
        f.db.exec(u"INSERT INTO expense_categories (id, school_id, name, description, updated_at, is_synced) "
                  "VALUES (?, ?, 'Salaries', 'System generated category for Salaries', ?, 1)"_s,
                  {id, RecordConventions::kSchoolKey, AssetFixture::stamp()});
    } else if (before == u"own") {
        // The id is the school's own, so only the name can tell the seeding that Stationery
        // already exists.
        f.addCategory(u"mine"_s, u"Stationery"_s);
    } else if (before == u"deleted" || before == u"renamed") {
        // Both cases start from a fully seeded school, and the default is then deleted or renamed
        // through the controller as a user would do it.
        QCOMPARE(AssetFixture::finish(controller.seedCategoriesOnce()), QString());
        const QString utilities = ExpenseRepository::defaultCategoryId(u"Utilities"_s);
        if (before == u"deleted")
            QCOMPARE(AssetFixture::finish(controller.deleteCategory(utilities)), QString());
        else
            QCOMPARE(AssetFixture::finish(controller.updateCategory(utilities, u"Power"_s, {})), QString());
    }
    // A snapshot of whole rows taken before the page opens. Comparing complete maps later also
    // catches a changed description, timestamp or sync flag, not just a changed name.
    const QList<QVariantMap> kept = f.db.query(u"SELECT * FROM expense_categories ORDER BY id"_s);

    // Every opening of the category page seeds; only the first that finds a name missing adds it.
    for (int opening = 0; opening < 2; ++opening) {
        // A new controller for each pass, so the second opening cannot rely on anything the first
        // one remembered and must decide from the table.
        ExpenseCategoryController page(f.db.helper());
        QCOMPARE(AssetFixture::finish(page.seedCategoriesOnce()), QString());
        QCOMPARE(namesOf(page.categories()), live);
    }
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM expense_categories"_s), rows);
    // What the school, the payroll or the cloud wrote stays as it was.
    for (const QVariantMap &row : kept)
        QCOMPARE(f.db.query(u"SELECT * FROM expense_categories WHERE id = ?"_s, {row.value(u"id"_s)}).first(), row);
    // No name twice, and every added default under the id each office gives it.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM (SELECT name FROM expense_categories GROUP BY name HAVING COUNT(*) > 1)"_s), 0);
    // Only defaults still carrying the seeding mark are compared. A Stationery with id "mine" or a
    // Salaries with id "older-salaries" must not carry it, or the id comparison would fail.
    for (const auto &[name, description] : ExpenseCategoryController::defaults())
        if (!f.db.query(u"SELECT 1 FROM expense_categories WHERE name = ? AND is_synced = ?"_s,
                        {name, RecordConventions::kSeededNotSynced}).isEmpty())
            QCOMPARE(f.db.scalar(u"SELECT id FROM expense_categories WHERE name = ?"_s, {name}).toString(),
                     ExpenseRepository::defaultCategoryId(name));
}

void ExpensesTest::categoryRules()
{
    ExpenseFixture f;
    f.addCategory(u"c1"_s, u"apples"_s);
    f.addCategory(u"c2"_s, u"Zebra"_s);
    f.addCategory(u"c3"_s, u"Vehicles"_s);
    // Differs from c3 only in its first letter. The system names are matched with case, so
    // Vehicles is protected while vehicles is an ordinary user category.
    f.addCategory(u"c4"_s, u"vehicles"_s);
    f.addCategory(u"c5"_s, u"Utilities"_s);
    f.db.exec(u"UPDATE expense_categories SET description = 'Electricity, Water, Internet' WHERE id = 'c5'"_s);
    ExpenseCategoryController controller(f.db.helper());
    QCOMPARE(AssetFixture::finish(controller.loadCategories()), QString());
    // Sorting is by character code, not alphabetically without case: every capital comes before
    // any small letter, so Zebra precedes apples.
    QCOMPARE(namesOf(controller.categories()),
             (QStringList{u"Utilities"_s, u"Vehicles"_s, u"Zebra"_s, u"apples"_s, u"vehicles"_s}));

    using Type = ExpenseCategoryController::TypeFilter;
    // "water" occurs only in the description of c5, and there with a capital, so the search covers
    // descriptions and ignores case.
    QCOMPARE(namesOf(ExpenseCategoryController::filter(controller.categories(), u"water"_s, Type::All)),
             QStringList{u"Utilities"_s});
    // The search text alone fits both c3 and c4; the type filter then separates them by exact
    // case.
    QCOMPARE(namesOf(ExpenseCategoryController::filter(controller.categories(), u"vehicles"_s, Type::System)),
             QStringList{u"Vehicles"_s});
    QCOMPARE(namesOf(ExpenseCategoryController::filter(controller.categories(), u"vehicles"_s, Type::User)),
             QStringList{u"vehicles"_s});

    QCOMPARE(AssetFixture::finish(controller.deleteCategory(u"c3"_s)),
             u"Action Denied: 'Vehicles' is a system-required category."_s);
    QCOMPARE(f.count(u"SELECT is_deleted FROM expense_categories WHERE id = 'c3'"_s), 0);
    QCOMPARE(AssetFixture::finish(controller.deleteCategory(u"c4"_s)), QString());
    // The list may be refreshed after the delete has already finished, so this polls while events
    // are processed instead of comparing at once.
    QTRY_COMPARE(controller.categories().size(), 4);
    // Adds two flags: 1 for deleted and 1 for is_synced being 0. The sum 2 means the row is
    // soft-deleted and also marked as not yet synced.
    QCOMPARE(f.count(u"SELECT is_deleted + (is_synced = 0) FROM expense_categories WHERE id = 'c4'"_s), 2);

    // A failing write reports its error and changes nothing.
    f.db.exec(u"CREATE TRIGGER no_insert BEFORE INSERT ON expense_categories BEGIN SELECT RAISE(ABORT, 'locked'); END"_s);
    QVERIFY(AssetFixture::finish(controller.addCategory(u"Books"_s, {})).contains(u"locked"_s));
    QCOMPARE(controller.categories().size(), 4);
}

void ExpensesTest::categoryExportRows()
{
    // Each row leaves a different field null, which must come out as "-". The third output column
    // is not in the input: it is derived from the name, System for Salaries and User for Books.
    const QList<QVariantMap> rows{
        {{u"name"_s, u"Salaries"_s}, {u"description"_s, QVariant()}, {u"updated_at"_s, u"2024-05-01T09:00:00.000"_s}},
        {{u"name"_s, u"Books"_s}, {u"description"_s, u"Library"_s}, {u"updated_at"_s, QVariant()}},
    };
    const QList<QStringList> expected{{u"Salaries"_s, u"-"_s, u"System"_s, u"2024-05-01"_s},
                                      {u"Books"_s, u"Library"_s, u"User"_s, u"-"_s}};
    QCOMPARE(ExpenseCategoryExportHelper::mapDataToRows(rows), expected);
}

void ExpensesTest::searchAndSummary_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<double>("total");
    // e1 01 May 10:00 ref "100% paid"; e2 31 May 23:59 payee "Ram"; e3 02 Jun; e4 deleted;
    // e5 01 Jul voided: listed, never summed.
    QTest::newRow("percent is a wildcard") << u"100%"_s << QString() << QString() << QStringList{u"e3"_s, u"e1"_s} << 300.0;
    // e1 lies before the given date and is still expected, so a start without an end filters
    // nothing. The total is 100 + 50 + 200 = 350, with the voided 9498.5 left out.
    QTest::newRow("only from: no date condition") << QString() << u"2024-05-31"_s << QString()
                                                  << QStringList{u"e5"_s, u"e3"_s, u"e2"_s, u"e1"_s} << 350.0;
    QTest::newRow("23:59 on the last day counts") << QString() << u"2024-05-01"_s << u"2024-05-31"_s
                                                  << QStringList{u"e2"_s, u"e1"_s} << 150.0;
    QTest::newRow("category name matches") << u"utilit"_s << QString() << QString() << QStringList{u"e1"_s} << 100.0;
    QTest::newRow("no match") << u"zzz"_s << QString() << QString() << QStringList{} << 0.0;
}

void ExpensesTest::searchAndSummary()
{
    QFETCH(QString, search);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, ids);
    QFETCH(double, total);
    ExpenseFixture f;
    f.addCategory(u"u"_s, u"Utilities"_s);
    f.addCategory(u"s"_s, u"Stationery"_s);
    f.addExpense(u"e1"_s, u"u"_s, 100, u"2024-05-01T10:00:00.000"_s, u"NEA"_s, u"100% paid"_s);
    f.addExpense(u"e2"_s, u"s"_s, 50, u"2024-05-31T23:59:00.000"_s, u"Ram"_s, u"B2"_s);
    f.addExpense(u"e3"_s, u"s"_s, 200, u"2024-06-02T08:00:00.000"_s, u"Shop 1000"_s, u"B3"_s);
    f.addExpense(u"e4"_s, u"s"_s, 999, u"2024-05-02T08:00:00.000"_s, u"Gone"_s, u"100"_s);
    f.db.exec(u"UPDATE expenses SET is_deleted = 1 WHERE id = 'e4'"_s);
    f.addExpense(u"e5"_s, u"s"_s, 9498.5, u"2024-07-01T08:00:00.000"_s, u"Voided"_s, u"V"_s, ExpenseFixture::stamp(), u"Void"_s);
    // An empty string becomes no date at all. Other dates are set to 01:00, not midnight, so the
    // 31 May case passes only if the query widens both ends to whole days: e2 at 23:59 is later
    // than the value passed in.
    auto date = [](const QString &t) {
        return t.isEmpty() ? std::optional<QDateTime>() : std::optional<QDateTime>(QDate::fromString(t, Qt::ISODate).startOfDay().addSecs(3600));
    };
    const auto rows = f.db.run([&](SqlConnection &c) { return ExpenseRepository(c).searchExpenses(date(from), search, date(to)); });
    QCOMPARE(namesOf(rows, u"id"_s), ids);
    const QVariantMap summary = f.db.run([&](SqlConnection &c) { return ExpenseRepository(c).getExpenseSummary(date(from), search, date(to)); });
    // The count includes voided expenses although the total does not: with only a start date it is
    // 4, e5 among them.
    QCOMPARE(summary.value(u"count"_s).toInt(), int(ids.size()));
    QCOMPARE(summary.value(u"total"_s).toDouble(), total);
    // SQL's SUM over no rows is NULL, so the "no match" case in particular checks that the caller
    // still receives a double 0.0.
    QCOMPARE(summary.value(u"total"_s).typeId(), QMetaType::Double);
}

void ExpensesTest::staffTotals()
{
    ExpenseFixture f;
    f.addCategory(u"adv"_s, u"Staff Advance"_s);
    // A deleted category with the same name: expenses filed under it still belong to the staff
    // member's total.
    f.addCategory(u"old"_s, u"Staff Advance"_s, 1);
    f.addExpense(u"a1"_s, u"adv"_s, 1000, u"2024-04-20T00:00:00.000"_s, u"  Sita Rai "_s);
    f.addExpense(u"a2"_s, u"old"_s, 500, u"2024-04-21T00:00:00.000"_s, u"Sita Rai"_s);
    f.addExpense(u"a3"_s, u"adv"_s, 70, u"2024-04-22T00:00:00.000"_s, u"SITA RAI"_s);
    f.addExpense(u"a4"_s, u"adv"_s, 90, u"2024-06-22T00:00:00.000"_s, u"Sita Rai"_s);
    // BS 2081-01-01 .. 2081-01-31 is 13 April .. 13 May 2024.
    const double total = f.db.run([](SqlConnection &c) {
        return ExpenseRepository(c).getTotalStaffExpense(u"Staff Advance"_s, u"2081-01-01"_s, u" Sita Rai"_s, u"2081-01-31"_s);
    });
    QCOMPARE(total, 1500.0);
    QCOMPARE(f.db.run([](SqlConnection &c) {
                 return ExpenseRepository(c).getTotalStaffExpense(u"Salaries"_s, u"2081-01-01"_s, u"Sita Rai"_s, u"2081-01-31"_s);
             }),
             0.0);
    // No category or period is given here, so a4 appears as well; a3 is still excluded by its
    // capitals.
    QCOMPARE(namesOf(f.db.run([](SqlConnection &c) { return ExpenseRepository(c).getStaffTransactions(u"Sita Rai"_s); }),
                     u"id"_s),
             (QStringList{u"a1"_s, u"a2"_s, u"a4"_s}));
    // Slashes instead of hyphens must raise an error and not quietly give a total of 0. The
    // exception reaches the caller through run(), and QFAIL is hit only if none was thrown.
    try {
        f.db.run([](SqlConnection &c) {
            return ExpenseRepository(c).getTotalStaffExpense(u"Salaries"_s, u"2081/01/01"_s, u"Sita Rai"_s, u"2081-01-31"_s);
        });
        QFAIL("a bad date was accepted");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), u"Invalid NepaliDateTime format"_s);
    }
}

void ExpensesTest::voucherNumbers()
{
    // The number is the last eight characters of the id in capitals, here 7d4e9f3c. The second id
    // has only seven characters and is used whole, without padding.
    QCOMPARE(ExpenseRepository::voucherNumber(u"0f1e2d3c-aaaa-bbbb-cccc-12347d4e9f3c"_s), u"EXP-7D4E9F3C"_s);
    QCOMPARE(ExpenseRepository::voucherNumber(u"ab12cd3"_s), u"EXP-AB12CD3"_s);
}

void ExpensesTest::fixedVehicleWritesThreeRows()
{
    ExpenseFixture f;
    f.addCategory(u"veh"_s, u"Vehicles"_s);
    ExpenseFormController form(f.db.helper());
    QCOMPARE(AssetFixture::finish(form.loadFormData()), QString());
    // The defaults were seeded beside it; the first by name is chosen at first.
    QCOMPARE(form.selectedCategoryName(), u"Maintenance"_s);
    form.selectCategory(u"veh"_s);
    form.setPaymentMethod(u"Bank"_s);
    // The future is kept because success is reported twice: finish() gives the error text, and
    // result() tells whether anything was saved.
    auto saved = form.saveExpense(true, u"Tata Bus"_s, u"INV-9"_s, u"new bus"_s, 2500000);
    QCOMPARE(AssetFixture::finish(saved), QString());
    QVERIFY(saved.result());

    const auto expenses = f.db.query(u"SELECT * FROM expenses"_s);
    QCOMPARE(expenses.size(), 1);
    const QVariantMap e = expenses.first();
    // The fixed-asset choice is recorded as a prefix in the remarks, ahead of the user's own text.
    QCOMPARE(e.value(u"remarks"_s).toString(), u"[FIXED_ASSET] new bus"_s);
    QCOMPARE(e.value(u"payment_method"_s).toString(), u"Bank"_s);
    QCOMPARE(e.value(u"paid_to"_s).toString(), u"Tata Bus"_s);
    const auto assets = f.db.query(u"SELECT * FROM assets"_s);
    QCOMPARE(assets.size(), 1);
    QCOMPARE(assets.first().value(u"category"_s).toString(), u"Vehicle"_s);
    // The three rows form a chain: the asset points to the expense, and further down the vehicle
    // points to the asset.
    QCOMPARE(assets.first().value(u"expense_id"_s), e.value(u"id"_s));
    // The asset's vendor is filled from the reference number, while the payee "Tata Bus" becomes
    // the vehicle's name.
    QCOMPARE(assets.first().value(u"vendor"_s).toString(), u"INV-9"_s);
    QCOMPARE(assets.first().value(u"location"_s).toString(), u"Unassigned"_s);
    QCOMPARE(assets.first().value(u"condition"_s).toString(), u"New"_s);
    const auto vehicles = f.db.query(u"SELECT * FROM transport_vehicles"_s);
    QCOMPARE(vehicles.size(), 1);
    QCOMPARE(vehicles.first().value(u"vehicle_name"_s).toString(), u"Tata Bus"_s);
    QCOMPARE(vehicles.first().value(u"vehicle_type"_s).toString(), u"Bus"_s);
    QCOMPARE(vehicles.first().value(u"asset_id"_s), assets.first().value(u"id"_s));
}

void ExpensesTest::failedVehicleLeavesNothing()
{
    ExpenseFixture f;
    f.addCategory(u"veh"_s, u"Vehicles"_s);
    // Blocks only the vehicle insert, so the expense and the asset could be written on their own
    // if the three did not share one transaction.
    f.db.exec(u"CREATE TRIGGER no_fleet BEFORE INSERT ON transport_vehicles BEGIN SELECT RAISE(ABORT, 'fleet locked'); END"_s);
    ExpenseFormController form(f.db.helper());
    AssetFixture::finish(form.loadFormData());
    form.selectCategory(u"veh"_s);
    QVERIFY(AssetFixture::finish(form.saveExpense(true, u"Van"_s, u"R"_s, u"x"_s, 5000)).contains(u"fleet locked"_s));
    QCOMPARE(f.count(u"SELECT (SELECT COUNT(*) FROM expenses) + (SELECT COUNT(*) FROM assets)"_s), 0);
    f.db.exec(u"DROP TRIGGER no_fleet"_s);
    // The same form is used again without reselecting the category, so a failed save must leave
    // its state usable. One expense, one asset and one vehicle add up to 3.
    QCOMPARE(AssetFixture::finish(form.saveExpense(true, u"Van"_s, u"R"_s, u"x"_s, 5000)), QString());
    QCOMPARE(f.count(u"SELECT (SELECT COUNT(*) FROM expenses) + (SELECT COUNT(*) FROM assets) "
                     "+ (SELECT COUNT(*) FROM transport_vehicles)"_s),
             3);
}

void ExpensesTest::assetCategoryRule_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("asset");
    QTest::addColumn<int>("vehicles");
    QTest::newRow("vehicle purchase") << u"Vehicle Purchase"_s << u"Vehicle"_s << 1;
    // The rule looks for the letters "it" anywhere in the name, ignoring case: util-it-ies and
    // furn-it-ure contain them, so Electronics is expected. Stationery and Maintenance do not and
    // fall back to General.
    QTest::newRow("utilities holds it") << u"Utilities"_s << u"Electronics"_s << 0;
    QTest::newRow("furniture holds it") << u"Furniture"_s << u"Electronics"_s << 0;
    QTest::newRow("IT equipment") << u"IT Equipment"_s << u"Electronics"_s << 0;
    QTest::newRow("stationery") << u"Stationery"_s << u"General"_s << 0;
    QTest::newRow("maintenance") << u"Maintenance"_s << u"General"_s << 0;
}

void ExpensesTest::assetCategoryRule()
{
    QFETCH(QString, category);
    QFETCH(QString, asset);
    QFETCH(int, vehicles);
    ExpenseFixture f;
    f.addCategory(u"c"_s, category);
    ExpenseFormController form(f.db.helper());
    AssetFixture::finish(form.loadFormData());
    form.selectCategory(u"c"_s);
    // 1500 is above the amount at which the form asks for confirmation, so no answer has to be
    // supplied here.
    QCOMPARE(AssetFixture::finish(form.saveExpense(true, u"Thing"_s, u"R"_s, u""_s, 1500)), QString());
    QCOMPARE(f.db.scalar(u"SELECT category FROM assets"_s).toString(), asset);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM transport_vehicles"_s), vehicles);
}

void ExpensesTest::lowValueAsks()
{
    ExpenseFixture f;
    f.addCategory(u"c"_s, u"Furniture"_s);
    ExpenseFormController form(f.db.helper());
    AssetFixture::finish(form.loadFormData());
    form.selectCategory(u"c"_s);
    QStringList asked;
    bool answer = false;
    // answer is captured by reference, so changing the variable later changes the reply without
    // installing a new callback.
    form.setLowValueConfirm([&](const QString &message) {
        asked << message;
        return answer;
    });
    // Declining is not an error: the error text is empty, result() is false and no expense is
    // written. Callers need result() to tell this apart from a completed save.
    auto declined = form.saveExpense(true, u"Desk"_s, u"R"_s, u""_s, 999.99);
    QCOMPARE(AssetFixture::finish(declined), QString());
    QVERIFY(!declined.result());
    QCOMPARE(asked, QStringList{u"This amount is quite low for a Fixed Asset."_s});
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM expenses"_s), 0);

    // 1000 is the first amount accepted without a question. The answer is still false at this
    // point, so had it been asked, the desk would not have been saved.
    QCOMPARE(AssetFixture::finish(form.saveExpense(true, u"Desk"_s, u"R"_s, u""_s, 1000)), QString());
    QCOMPARE(asked.size(), 1);
    answer = true;
    QCOMPARE(AssetFixture::finish(form.saveExpense(true, u"Chair"_s, u"R"_s, u""_s, 10)), QString());
    // The desk for 1000 and the confirmed chair for 10; the declined desk left no asset.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM assets"_s), 2);

    // An amount of 0 pays nothing: refused with its reason, nothing written.
    auto zero = form.saveExpense(false, u"Desk"_s, u"R"_s, u""_s, 0);
    QCOMPARE(AssetFixture::finish(zero), u"Amount: an amount of 0 is not a payment"_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM expenses"_s), 2);
}

void ExpensesTest::staffExpenses()
{
    ExpenseFixture f;
    f.addCategory(u"adv"_s, u"Staff Advance"_s);
    f.addCategory(u"sal"_s, u"Salary Advance"_s);
    ExpenseFormController form(f.db.helper());
    AssetFixture::finish(form.loadFormData());
    form.selectCategory(u"adv"_s);
    QVERIFY(form.isStaffRelated());
    StaffModel sita;
    sita.id = u"st-7"_s;
    sita.firstName = u"Sita"_s;
    // With no last name set, the result is just the first name, without a trailing space.
    QCOMPARE(ExpenseFormController::staffName(sita), u"Sita"_s);
    form.selectStaff(sita);
    // The amount is far above the low-value limit, so the refusal comes from the category alone,
    // and it holds although a staff member is selected.
    QCOMPARE(AssetFixture::finish(form.saveExpense(true, u"Sita"_s, u"R"_s, u"loan"_s, 50000)),
             u"❌ Salaries and Staff Advances cannot be registered as Fixed Assets."_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM expenses"_s), 0);
    QCOMPARE(AssetFixture::finish(form.saveExpense(false, u"Sita"_s, u"R"_s, u"loan"_s, 5000)), QString());
    // The staff id is kept inside the remarks, ahead of the user's text, so it survives even
    // though the payee is stored only as a name.
    QCOMPARE(f.db.scalar(u"SELECT remarks FROM expenses"_s).toString(), u"[STAFF_ID: st-7] loan"_s);

    form.selectCategory(u"sal"_s);
    QVERIFY(form.isStaffRelated());
    // Changing the category drops the chosen staff member, even when the new category is
    // staff-related too. Otherwise the next expense could be tagged with the wrong person.
    QVERIFY(!form.selectedStaff());
    StaffModel ram;
    ram.firstName = u"Ram"_s;
    ram.lastName = u"Thapa"_s;
    // "m th" spans the end of Ram and the start of Thapa, so the match runs over the joined full
    // name and ignores case. An empty text matches everyone.
    QCOMPARE(ExpenseFormController::matchStaff({sita, ram}, u"m th"_s).size(), 1);
    QCOMPARE(ExpenseFormController::matchStaff({sita, ram}, QString()).size(), 2);
}

void ExpensesTest::pickedDateStored()
{
    ExpenseFixture f;
    f.addCategory(u"c"_s, u"Stationery"_s);
    ExpenseFormController form(f.db.helper());
    AssetFixture::finish(form.loadFormData());
    form.selectCategory(u"c"_s);
    // 1 Baisakh 2081 is 13 April 2024, so the 15th is 14 days later, 27 April. The picked day is
    // stored as a Gregorian timestamp at midnight, not as the current time.
    form.setSelectedDate(NepaliDateTime(2081, 1, 15).toDateTime());
    QCOMPARE(AssetFixture::finish(form.saveExpense(false, u"Shop"_s, u"R"_s, u""_s, 10)), QString());
    QCOMPARE(f.db.scalar(u"SELECT expense_date FROM expenses"_s).toString(), u"2024-04-27T00:00:00.000"_s);
}

void ExpensesTest::logFilters()
{
    ExpenseFixture f;
    f.addCategory(u"u"_s, u"Utilities"_s);
    f.addCategory(u"s"_s, u"Stationery"_s);
    // All expense dates are 1 April while the filters below use May, so only updated_at can make
    // them match. e3 sits exactly on the following midnight and e4 one millisecond after it, to
    // fix where the "to" day ends.
    f.addExpense(u"e1"_s, u"u"_s, 100, u"2024-04-01"_s, u"Ram"_s, u"R1"_s, u"2024-05-01T08:00:00.000"_s);
    f.addExpense(u"e2"_s, u"s"_s, 40, u"2024-04-01"_s, u"Shyam"_s, u"R2"_s, u"2024-05-01T12:00:00.000"_s, u"Void"_s);
    f.addExpense(u"e3"_s, u"u"_s, 7, u"2024-04-01"_s, u"Hari"_s, u"R3"_s, u"2024-05-02T00:00:00.000"_s);
    f.addExpense(u"e4"_s, u"s"_s, 9, u"2024-04-01"_s, u"Gita"_s, u"R4"_s, u"2024-05-02T00:00:00.001"_s);
    // Two more rows of one millisecond: written later comes first, and no
    // page repeats or skips either.
    f.addExpense(u"e5"_s, u"s"_s, 0.1, u"2024-04-01"_s, u"Sita"_s, u"R5"_s, u"2024-05-03T09:00:00.000"_s);
    f.addExpense(u"e6"_s, u"s"_s, 0.2, u"2024-04-01"_s, u"Mina"_s, u"R6"_s, u"2024-05-03T09:00:00.000"_s);
    // Deleted between its two neighbours of the same millisecond, so it must not surface in the
    // list, the pages or the sums.
    f.db.exec(u"UPDATE expenses SET is_deleted = 1 WHERE id = 'e6'"_s);
    f.addExpense(u"e7"_s, u"s"_s, 0.2, u"2024-04-01"_s, u"Bina"_s, u"R7"_s, u"2024-05-03T09:00:00.000"_s);
    // Reads rows and summary with the same filter, so a mismatch between the two queries shows up.
    // A limit of -1 returns all rows, as SQLite treats a negative LIMIT.
    const auto read = [&f](const ExpenseListController::Filter &filter, int offset = 0, int limit = -1) {
        return f.db.run([&](SqlConnection &c) {
            ExpenseRepository expenses(c);
            return std::pair(namesOf(expenses.getLogRows(filter, offset, limit), u"paid_to"_s),
                             expenses.getLogSummary(filter));
        });
    };
    ExpenseListController::Filter filter;
    filter.from = QDate(2024, 5, 1);
    filter.to = QDate(2024, 5, 1);
    // The next midnight is still inside the "to" day.
    auto [names, summary] = read(filter);
    // The default status leaves out the voided e2, so 100 + 7 = 107; e4 is one millisecond too
    // late.
    QCOMPARE(names, (QStringList{u"Hari"_s, u"Ram"_s}));
    QCOMPARE(summary.count, 2);
    QCOMPARE(summary.total, Decimal(107));
    filter.status = u"All"_s;
    std::tie(names, summary) = read(filter);
    QCOMPARE(names, (QStringList{u"Hari"_s, u"Shyam"_s, u"Ram"_s}));
    QCOMPARE(summary.total, Decimal(107));
    // A voided expense is listed but counts in no total, even filtered for.
    filter.status = u"Void"_s;
    std::tie(names, summary) = read(filter);
    QCOMPARE(names, QStringList{u"Shyam"_s});
    QCOMPARE(summary.total, Decimal());
    ExpenseListController::Filter byName;
    // Lower and upper case are treated alike, so "RA" finds Ram; search and category must both
    // hold, and no dates are needed.
    byName.search = u"RA"_s;
    byName.category = u"Utilities"_s;
    QCOMPARE(read(byName).first, QStringList{u"Ram"_s});
    // Tenths add up exactly: 0.1 + 0.2 is 0.3.
    ExpenseListController::Filter third;
    // Unlike searchExpenses, the log does apply a start date without an end. Were it ignored, the
    // total would be 116.3, the sum of every active expense.
    third.from = QDate(2024, 5, 3);
    QCOMPARE(read(third).second.total, *Decimal::fromText(u"0.3"));
    const QStringList all{u"Bina"_s, u"Sita"_s, u"Gita"_s, u"Hari"_s, u"Ram"_s};
    QCOMPARE(read({}).first, all);
    // Pages of two, two and one joined together must equal the full list. Bina and Sita share a
    // timestamp, so the order needs a further key to stay the same from one query to the next.
    QCOMPARE(read({}, 0, 2).first + read({}, 2, 2).first + read({}, 4, 2).first, all);
    // everything() also takes in the voided e2, giving 6 against the 5 of the default filter; the
    // deleted e6 stays out.
    QCOMPARE(read(ExpenseListController::Filter::everything()).second.count, 6);
    const QStringList categories
        = f.db.run([](SqlConnection &c) { return ExpenseRepository(c).getLogCategoryNames(); });
    QCOMPARE(categories, (QStringList{u"Stationery"_s, u"Utilities"_s}));
}

void ExpensesTest::logExport()
{
    // The second row is null in most fields to pin the fallbacks: "N/A" for payee, category and
    // method, "0.0" for the amount and "-" for the remarks. The first row shows the timestamp cut
    // to its date and the remarks prefix left in place.
    const QList<SqlRow> rows{
        SqlRow(QVariantMap{{u"updated_at"_s, u"2024-05-01T08:00:00.000"_s}, {u"paid_to"_s, u"Ram"_s},
                           {u"category_name"_s, u"Utilities"_s}, {u"payment_method"_s, u"Cash"_s}, {u"amount"_s, 1234.5},
                           {u"reference_no"_s, QVariant()}, {u"remarks"_s, u"[FIXED_ASSET] x"_s}}),
        SqlRow(QVariantMap{{u"updated_at"_s, u"2024-05-02T08:00:00.000"_s}, {u"paid_to"_s, QVariant()},
                           {u"category_name"_s, QVariant()}, {u"payment_method"_s, QVariant()}, {u"amount"_s, QVariant()},
                           {u"reference_no"_s, u"B1"_s}, {u"remarks"_s, QVariant()}}),
    };
    const QList<QStringList> expected{
        {u"2024-05-01"_s, u"Ram"_s, u"Utilities"_s, u"Cash"_s, u"1234.5"_s, u"-"_s, u"[FIXED_ASSET] x"_s},
        {u"2024-05-02"_s, u"N/A"_s, u"N/A"_s, u"N/A"_s, u"0.0"_s, u"B1"_s, u"-"_s},
    };
    QCOMPARE(ExpenseListExportHelper::mapExpensesToData(rows), expected);
}

KOLVANE_TEST_MAIN(ExpensesTest)
#include "tst_expenses.moc"
