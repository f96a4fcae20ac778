/*
 * Checks the asset register from the text helpers up to the controller. The first tests take plain
 * values: money texts, typed numbers, category mapping and reading a row into a model. The later
 * ones fill a fresh AssetFixture, drive AssetController or AssetRepository, and then read the
 * tables to see what was really written. Controller calls return futures, so each one is passed
 * through AssetFixture::finish before its result is checked. Two tests use triggers to make a late
 * insert fail and prove that the earlier writes are undone with it.
 */
#include <QSignalSpy>
#include <QTest>

#include "AssetFixture.h"
#include "common/TestMain.h"
#include "core/utils/MoneyText.h"
#include "features/finance/controllers/AssetController.h"
#include "features/finance/data/AssetRepository.h"
#include "features/finance/utils/AssetExportHelper.h"

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the test before that suffix. Tests that need a database build their own
// fixture, so no rows pass from one to the next.
class AssetsTest : public QObject {
    Q_OBJECT
private slots:
    void moneyTexts_data();
    void moneyTexts();
    void typedNumbers();
    void expenseCategory_data();
    void expenseCategory();

    void readingRows();
    void wrongKindsFail_data();
    void wrongKindsFail();
    void copyWithNeverClears();
    void repositoryWrites();

    void loadAndActiveValue();
    void sellAndDamage();
    void revert();
    void failedSaleLeavesEverything();
    void registerVehicle();
    void merge_data();
    void merge();
    void exportRows();
};

// The text is formatted here, while the rows are being built, so the test itself only has to
// compare two strings.
void AssetsTest::moneyTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouped") << MoneyText::thousands(1234.5) << u"1,234.50"_s;
    QTest::newRow("millions by threes") << MoneyText::thousands(1234567.0) << u"1,234,567.00"_s;
    QTest::newRow("a digit before the point") << MoneyText::thousands(0.5) << u"0.50"_s;
    QTest::newRow("zero") << MoneyText::thousands(0.0) << u"0.00"_s;
    // Rounding to two places turns three whole digits into four, so the grouping has to be worked
    // out on the rounded number. Grouping first would lose the comma.
    QTest::newRow("rounds with carry") << MoneyText::thousands(999.995) << u"1,000.00"_s;
    // The sign is not counted as a digit, so the comma still falls after the 1.
    QTest::newRow("negative") << MoneyText::thousands(-1234.5) << u"-1,234.50"_s;
    // With no decimals the value is rounded, not cut: 12345.6 becomes 12,346, with no point.
    QTest::newRow("whole") << MoneyText::thousands(12345.6, 0) << u"12,346"_s;
    QTest::newRow("whole zero") << MoneyText::thousands(0.0, 0) << u"0"_s;
    // The shortest form has no grouping and does not pad to two decimals.
    QTest::newRow("shortest") << MoneyText::shortest(1250.5) << u"1250.5"_s;
}

void AssetsTest::moneyTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// The two readers differ on purpose-made cases: a whole number may have spaces around it but no
// comma, while an amount accepts a comma that groups thousands. Both return an empty optional for
// text they refuse, which keeps a refusal apart from a typed zero.
void AssetsTest::typedNumbers()
{
    QCOMPARE(AssetController::readWholeNumber(u" 12 "_s), std::optional<qint64>(12));
    QCOMPARE(AssetController::readWholeNumber(u"-2"_s), std::optional<qint64>(-2));
    for (const QString &bad : {u"2.5"_s, u"3x"_s, u""_s, u"1,000"_s})
        QVERIFY2(!AssetController::readWholeNumber(bad), qPrintable(bad));
    QCOMPARE(AssetController::readSignedAmount(u"-12.5"_s), std::optional<double>(-12.5));
    QCOMPARE(AssetController::readSignedAmount(u"1500"_s), std::optional<double>(1500.0));
    // The comma is accepted because exactly three digits follow it. In the refused list, "1,50"
    // has only two.
    QCOMPARE(AssetController::readSignedAmount(u"-1,500"_s), std::optional<double>(-1500.0));
    // The other refusals cover trailing letters, a doubled sign, a sign with no digits, and a
    // third decimal place as in 12.505.
    for (const QString &bad : {u"12x"_s, u"1,50"_s, u"--5"_s, u""_s, u"-"_s, u"12.505"_s})
        QVERIFY2(!AssetController::readSignedAmount(bad), qPrintable(bad));
}

// The mapping looks for pieces of the text and ignores case, so the order and width of its matches
// matter. These rows pin the results for whole categories that merely contain a shorter one.
void AssetsTest::expenseCategory_data()
{
    QTest::addColumn<QString>("expenseCategory");
    QTest::addColumn<QString>("assetCategory");
    QTest::newRow("vehicle") << u"Vehicle Purchase"_s << u"Vehicle"_s;
    QTest::newRow("computers") << u"Computers"_s << u"Electronics"_s;
    QTest::newRow("it") << u"IT Equipment"_s << u"Electronics"_s;
    // The letters "it" occur inside "Furniture", just as they do in "Utilities" below.
    QTest::newRow("furniture holds it") << u"Furniture"_s << u"Electronics"_s;
    QTest::newRow("utilities holds it") << u"Utilities"_s << u"Electronics"_s;
    // "Stationery" has the letters t and i, but never i followed by t, so it falls through to
    // General. The same is true of "Maintenance".
    QTest::newRow("stationery") << u"Stationery"_s << u"General"_s;
    QTest::newRow("maintenance") << u"Maintenance"_s << u"General"_s;
    // A null category is accepted and gets the fallback.
    QTest::newRow("unknown") << QString() << u"General"_s;
}

void AssetsTest::expenseCategory()
{
    QFETCH(QString, expenseCategory);
    QFETCH(QString, assetCategory);
    QCOMPARE(assetCategoryForExpense(expenseCategory), assetCategory);
}

void AssetsTest::readingRows()
{
    AssetFixture f;
    // NULL is written out for quantity and status so that the column defaults cannot fill them in.
    // The model has to supply the values itself.
    f.db.exec(u"INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, purchase_date, condition, "
              "status, sale_price) VALUES ('n', ?, 'Desk', 'Furniture', NULL, 1500, '2024-01-01', 'x', NULL, NULL)"_s,
              {RecordConventions::kSchoolKey});
    QVariantMap row = f.row(u"assets"_s, u"n"_s);
    row[u"condition"_s] = QVariant(); // as a row pulled from the cloud copy may come
    const AssetModel a = AssetModel::fromMap(row);
    // A missing quantity counts as one unit, and a missing condition or status gets its usual
    // value, so such a row still counts as one active asset.
    QCOMPARE(a.quantity, 1);
    QCOMPARE(a.condition, u"Good"_s);
    QCOMPARE(a.status, u"Active"_s);
    QCOMPARE(a.purchasePrice, 1500.0);
    // A whole amount keeps one decimal in the shortest form, which the sale remarks and the export
    // also show.
    QCOMPARE(MoneyText::shortest(a.purchasePrice), u"1500.0"_s);
    QVERIFY(!a.salePrice);
    QVERIFY(!a.plateNumber);
    // An integer 0 must read as a price of 0.0 and not as no price. Something given away for
    // nothing is a different case from something never sold.
    row[u"sale_price"_s] = qint64(0);
    QCOMPARE(AssetModel::fromMap(row).salePrice, std::optional<double>(0.0));

    // Both the names and their order are pinned, so adding or moving a model column means changing
    // this list as well.
    QCOMPARE(AssetModel::columns(),
             QStringList({u"id"_s, u"school_id"_s, u"name"_s, u"category"_s, u"quantity"_s, u"purchase_price"_s,
                          u"purchase_date"_s, u"plate_number"_s, u"location"_s, u"condition"_s, u"vendor"_s,
                          u"status"_s, u"expense_id"_s, u"sale_price"_s}));
    // Unset fields stay in the map as nulls, so the map has an entry for each of the 14 columns.
    QCOMPARE(a.toMap().size(), 14);
    QVERIFY(a.toMap().value(u"vendor"_s).isNull());
}

// Each row names one column and a value of the wrong type for it. Reading is strict: the text "3"
// is refused as a quantity even though it could be converted.
void AssetsTest::wrongKindsFail_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("number as name") << u"name"_s << QVariant(qint64(5));
    // A quantity of 2.5 has to fail, because cutting it to 2 would lose stock unnoticed.
    QTest::newRow("real quantity") << u"quantity"_s << QVariant(2.5);
    QTest::newRow("text quantity") << u"quantity"_s << QVariant(u"3"_s);
    QTest::newRow("text price") << u"purchase_price"_s << QVariant(u"1500"_s);
    QTest::newRow("number as plate") << u"plate_number"_s << QVariant(1234.0);
}

void AssetsTest::wrongKindsFail()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QVariantMap row{{u"id"_s, u"a"_s}, {u"name"_s, u"Desk"_s}, {u"quantity"_s, qint64(2)}};
    // The row is read once while it is still good. That proves the later exception comes from the
    // one replaced column and not from the columns this short map leaves out.
    QVERIFY(AssetModel::fromMap(row).quantity == 2);
    row[column] = value;
    QVERIFY_THROWS_EXCEPTION(AppError, AssetModel::fromMap(row));
}

// An unset field in Changes means "keep", so copyWith can replace a value but cannot set one back
// to null. Code that must clear a plate or a sale price has to assign the field directly.
void AssetsTest::copyWithNeverClears()
{
    AssetModel a;
    a.id = u"a"_s;
    a.plateNumber = u"Ba 2 Pa 1234"_s;
    a.location = u"Garage"_s;
    a.salePrice = 10.0;
    AssetModel::Changes changes;
    changes.name = u"Bus"_s;
    changes.quantity = 3;
    const AssetModel b = a.copyWith(changes);
    QCOMPARE(b.name, u"Bus"_s);
    QCOMPARE(b.quantity, 3);
    QCOMPARE(b.plateNumber, a.plateNumber);
    QCOMPARE(b.location, a.location);
    QCOMPARE(b.salePrice, a.salePrice);
    // With no changes the copy equals its source in full.
    QCOMPARE(a.copyWith({}), a);
}

// Reads a row into the model and writes it straight back, then checks that nothing was lost on the
// way. The row has a plate and a sale price of 0.0, so a zero that turned into a null would show.
void AssetsTest::repositoryWrites()
{
    AssetFixture f;
    f.addAsset(u"a1"_s, u"Office Chair"_s, u"Furniture"_s, 10, 1500.0, u"Sold"_s, 0.0, u"P-1"_s);
    const QVariantMap before = f.row(u"assets"_s, u"a1"_s);
    const int changed = f.db.run([](SqlConnection &c) {
        AssetRepository repository(c);
        const AssetModel read = AssetModel::fromMap(c.queryOne(u"SELECT * FROM assets WHERE id = 'a1'"_s));
        return repository.updateAsset(read);
    });
    QCOMPARE(changed, 1);
    QVariantMap after = f.row(u"assets"_s, u"a1"_s);
    // The fixture's stamp is a fixed time in 2024, so an update that sets the current time must
    // differ from it.
    QVERIFY(after.value(u"updated_at"_s).toString() != before.value(u"updated_at"_s).toString());
    // An update has to mark the row as unsynced, or the change would not be picked up for the
    // cloud.
    QCOMPARE(after.value(u"is_synced"_s).toInt(), 0);
    // These two columns are meant to change. They are taken out of both maps so that the rest of
    // the row can be compared as a whole.
    for (const QString &k : {u"updated_at"_s, u"is_synced"_s}) {
        after.remove(k);
    }
    QVariantMap expected = before;
    expected.remove(u"updated_at"_s);
    expected.remove(u"is_synced"_s);
    QCOMPARE(after, expected);

    // A given id is kept; the same id twice is refused.
    AssetModel fresh;
    fresh.id = u"given"_s;
    fresh.schoolId = RecordConventions::kSchoolKey;
    fresh.name = u"Projector"_s;
    fresh.category = u"Electronics"_s;
    fresh.purchaseDate = AssetFixture::stamp();
    f.db.run([fresh](SqlConnection &c) { AssetRepository(c).addAsset(fresh); });
    QCOMPARE(f.row(u"assets"_s, u"given"_s).value(u"name"_s).toString(), u"Projector"_s);
    QVERIFY_THROWS_EXCEPTION(AppError, f.db.run([fresh](SqlConnection &c) { AssetRepository(c).addAsset(fresh); }));
    // Without a school key the row breaks NOT NULL.
    fresh.id.reset();
    fresh.schoolId.reset();
    QVERIFY_THROWS_EXCEPTION(AppError, f.db.run([fresh](SqlConnection &c) { AssetRepository(c).addAsset(fresh); }));
}

// Covers which rows are listed, in what order, and which of them count towards the value. Each row
// has a different status or date to test one rule.
void AssetsTest::loadAndActiveValue()
{
    AssetFixture f;
    f.addAsset(u"old"_s, u"Desk"_s, u"Furniture"_s, 4, 1000.0, u"Active"_s, {}, {}, u"2023-01-01T00:00:00.000"_s);
    f.addAsset(u"new"_s, u"Laptop"_s, u"Electronics"_s, 2, 50000.5, u"Active"_s, {}, {}, u"2024-05-01T00:00:00.000"_s);
    f.addAsset(u"sold"_s, u"Chair"_s, u"Furniture"_s, 3, 900.0, u"Sold"_s, 800.0);
    f.addAsset(u"void"_s, u"Fan"_s, u"Electronics"_s, 1, 300.0, u"Void"_s);
    f.addAsset(u"gone"_s, u"Bench"_s, u"Furniture"_s, 1, 300.0, u"Lost"_s);
    f.db.exec(u"INSERT INTO assets (id, school_id, name, category, purchase_price, purchase_date, condition, is_deleted) "
              "VALUES ('del', ?, 'X', 'Furniture', 1, '2025', 'Good', 1)"_s,
              {RecordConventions::kSchoolKey});
    AssetController controller(f.db.helper());
    QCOMPARE(AssetFixture::finish(controller.fetchAssets()), QString());
    QStringList ids;
    for (const AssetModel &a : controller.assetList())
        ids << *a.id;
    // The newest purchase comes first. Sold and void rows are listed, but the row with status Lost
    // and the deleted one are left out.
    QCOMPARE(ids, QStringList({u"new"_s, u"sold"_s, u"void"_s, u"old"_s}));
    // Only active rows count, each as quantity times price: 4000 + 100001 = 104001.
    QCOMPARE(controller.totalActiveValue(), 4 * 1000.0 + 2 * 50000.5);
    QVERIFY(!controller.isLoading());

    // A row that cannot be read keeps the last good list and says why.
    f.db.exec(u"UPDATE assets SET quantity = 'many' WHERE id = 'old'"_s);
    // The failure arrives as a signal while the future itself finishes without an error, so a
    // caller that looks only at the future would miss it. SQLite keeps the text "many" in the
    // quantity column because it cannot be turned into a number.
    QSignalSpy failed(&controller, &AssetController::loadFailed);
    QCOMPARE(AssetFixture::finish(controller.fetchAssets()), QString());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(controller.assetList().size(), 4);
}

// One fixture goes through a partial sale, a full sale at no price, a partial damage and a refused
// request. Each step builds on the rows left by the one before, so the counts and totals further
// down depend on this order.
void AssetsTest::sellAndDamage()
{
    AssetFixture f;
    f.addAsset(u"chairs"_s, u"Office Chair"_s, u"Furniture"_s, 10, 1500.0);
    f.addAsset(u"desks"_s, u"Desk"_s, u"Furniture"_s, 10, 2000.0);
    f.addAsset(u"fans"_s, u"Fan"_s, u"Electronics"_s, 5, 3000.0);
    AssetController controller(f.db.helper());
    QCOMPARE(AssetFixture::finish(controller.fetchAssets()), QString());
    // Looks the asset up in the controller's current list at each call. The quantities change from
    // step to step, and a model kept from an earlier step would carry an old one.
    const auto byId = [&](const QString &id) {
        for (const AssetModel &a : controller.assetList())
            if (a.id == id)
                return a;
        return AssetModel();
    };

    // 3 of 10 sold at 1500: a split row and an income pointing at it.
    QCOMPARE(AssetFixture::finish(controller.updateAssetStatusWithQuantity(byId(u"chairs"_s), u"Sold"_s, u"Bank"_s, 3,
                                                                         u"Ram"_s, 1500.0, u"REC-1"_s)),
             QString());
    // The original row keeps its id and the 7 units that remain. The 3 sold units move to a new
    // row.
    QCOMPARE(f.row(u"assets"_s, u"chairs"_s).value(u"quantity"_s).toInt(), 7);
    QCOMPARE(f.row(u"assets"_s, u"chairs"_s).value(u"status"_s).toString(), u"Active"_s);
    // The split has a generated id, so it is found by its name and by not being the original.
    const QVariantMap split = f.db.query(u"SELECT * FROM assets WHERE name = 'Office Chair' AND id != 'chairs'"_s).value(0);
    QCOMPARE(split.value(u"quantity"_s).toInt(), 3);
    QCOMPARE(split.value(u"status"_s).toString(), u"Sold"_s);
    // The split stores the price of one unit, while the income below stores the total.
    QCOMPARE(split.value(u"sale_price"_s), QVariant(1500.0));
    QCOMPARE(split.value(u"location"_s).toString(), u"Store"_s);
    QCOMPARE(split.value(u"is_synced"_s).toInt(), 0);
    const QVariantMap income = f.db.query(u"SELECT * FROM other_income"_s).value(0);
    // 3 units at 1500 make 4500.
    QCOMPARE(income.value(u"amount"_s), QVariant(4500.0));
    QCOMPARE(income.value(u"category"_s).toString(), u"Asset Sale"_s);
    QCOMPARE(income.value(u"remarks"_s).toString(), u"Sold 3 units of Office Chair for a total of Rs 4500.0"_s);
    // The income points at the split and not at the original row, so that undoing the sale can
    // find the income that belongs to it.
    QCOMPARE(income.value(u"asset_id"_s).toString(), split.value(u"id"_s).toString());
    QCOMPARE(income.value(u"payment_method"_s).toString(), u"Bank"_s);
    // Equal times show that the split and its income were stamped with the same moment.
    QCOMPARE(income.value(u"income_date"_s), split.value(u"updated_at"_s));
    // The listeners saw the reload before the answer came.
    QCOMPARE(controller.assetList().size(), 4);

    // All 10 at 0: the row itself is sold, no income.
    QCOMPARE(AssetFixture::finish(controller.updateAssetStatusWithQuantity(byId(u"desks"_s), u"Sold"_s, u"Cash"_s, 10,
                                                                         {}, 0.0, {})),
             QString());
    QCOMPARE(f.row(u"assets"_s, u"desks"_s).value(u"status"_s).toString(), u"Sold"_s);
    // The price is stored as 0.0 and not as null, so the row still records that it was sold, for
    // nothing.
    QCOMPARE(f.row(u"assets"_s, u"desks"_s).value(u"sale_price"_s), QVariant(0.0));
    // The count is still the one income from the chairs.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM other_income"_s), 1);

    // 2 of 5 damaged: a damaged split with no sale price.
    QCOMPARE(AssetFixture::finish(controller.updateAssetStatusWithQuantity(byId(u"fans"_s), u"Damaged"_s, u"Cash"_s, 2,
                                                                         {}, 0.0, {})),
             QString());
    QCOMPARE(f.row(u"assets"_s, u"fans"_s).value(u"quantity"_s).toInt(), 3);
    const QVariantMap damaged = f.db.query(u"SELECT * FROM assets WHERE name = 'Fan' AND id != 'fans'"_s).value(0);
    QCOMPARE(damaged.value(u"quantity"_s).toInt(), 2);
    QCOMPARE(damaged.value(u"status"_s).toString(), u"Damaged"_s);
    // Damage is not a sale, so the price stays null even though the call passes 0.0.
    QVERIFY(damaged.value(u"sale_price"_s).isNull());
    QCOMPARE(damaged.value(u"condition"_s).toString(), u"Good"_s);
    // The 7 chairs and 3 fans that are left make 10500 + 9000 = 19500. The sold desks and the
    // damaged fans no longer count.
    QCOMPARE(controller.totalActiveValue(), 7 * 1500.0 + 3 * 3000.0);

    // More units than the row holds is refused and writes nothing.
    QCOMPARE(AssetFixture::finish(controller.updateAssetStatusWithQuantity(byId(u"fans"_s), u"Damaged"_s, u"Cash"_s, 4,
                                                                         {}, 0.0, {})),
             u"Invalid quantity"_s);
    // The fans were down to 3 and 4 were asked for, so the row must still hold 3.
    QCOMPARE(f.row(u"assets"_s, u"fans"_s).value(u"quantity"_s).toInt(), 3);
}

// Sets a sold and a damaged row back to active. Both have an income pointing at them, which shows
// that the old status, and not the link alone, decides whether the income is removed.
void AssetsTest::revert()
{
    AssetFixture f;
    f.addAsset(u"sold"_s, u"Chair"_s, u"Furniture"_s, 3, 1000.0, u"Sold"_s, 700.0);
    f.addAsset(u"broken"_s, u"Fan"_s, u"Electronics"_s, 2, 500.0, u"Damaged"_s);
    // Income i1 belongs to the sold chairs and i2 to the broken fans. Both start as synced so that
    // any write to them can be seen.
    for (const char *id : {"i1", "i2"}) {
        f.db.exec(u"INSERT INTO other_income (id, school_id, category, amount, income_date, asset_id, is_synced) "
                  "VALUES (?, ?, 'Asset Sale', 2100, '2024', ?, 1)"_s,
                  {QString::fromLatin1(id), RecordConventions::kSchoolKey, QString::fromLatin1(id) == u"i1" ? u"sold"_s : u"broken"_s});
    }
    AssetController controller(f.db.helper());
    QCOMPARE(AssetFixture::finish(controller.fetchAssets()), QString());
    QCOMPARE(controller.totalActiveValue(), 0.0);
    // The loop runs over its own copy of the list, because each status change reloads the
    // controller's list while the loop is still going.
    const QList<AssetModel> rows = controller.assetList();
    for (const AssetModel &a : rows)
        QCOMPARE(AssetFixture::finish(controller.changeAssetStatus(a, u"Active"_s)), QString());

    QCOMPARE(f.row(u"assets"_s, u"sold"_s).value(u"status"_s).toString(), u"Active"_s);
    // A reverted sale ends with a price of 0.0, neither the old 700 nor a null.
    QCOMPARE(f.row(u"assets"_s, u"sold"_s).value(u"sale_price"_s), QVariant(0.0));
    // The income is marked as deleted rather than removed, and as unsynced, so the sync can pass
    // the deletion on to other offices.
    QCOMPARE(f.row(u"other_income"_s, u"i1"_s).value(u"is_deleted"_s).toInt(), 1);
    QCOMPARE(f.row(u"other_income"_s, u"i1"_s).value(u"is_synced"_s).toInt(), 0);
    // Reverting a damaged row leaves income alone, even one pointing at it.
    QCOMPARE(f.row(u"other_income"_s, u"i2"_s).value(u"is_deleted"_s).toInt(), 0);
    QCOMPARE(f.row(u"other_income"_s, u"i2"_s).value(u"is_synced"_s).toInt(), 1);
    // Both rows count again: 3000 + 1000 = 4000, where the total was 0 before.
    QCOMPARE(controller.totalActiveValue(), 3 * 1000.0 + 2 * 500.0);
}

void AssetsTest::failedSaleLeavesEverything()
{
    AssetFixture f;
    f.addAsset(u"chairs"_s, u"Office Chair"_s, u"Furniture"_s, 10, 1500.0);
    // The trigger aborts any insert into other_income, so the sale fails only at its income step,
    // when asset changes may already have been made.
    f.db.exec(u"CREATE TRIGGER no_income BEFORE INSERT ON other_income BEGIN SELECT RAISE(ABORT, 'income refused'); END"_s);
    AssetController controller(f.db.helper());
    QCOMPARE(AssetFixture::finish(controller.fetchAssets()), QString());
    // The same model can be used for both attempts, because a failed sale must leave the row just
    // as it was read.
    const AssetModel chairs = controller.assetList().value(0);
    // Selling 3 units takes the path that splits the row, and selling all 10 takes the path that
    // changes the row itself. Both have to be undone in full.
    for (qint64 units : {3, 10}) {
        QVERIFY(AssetFixture::finish(controller.updateAssetStatusWithQuantity(chairs, u"Sold"_s, u"Cash"_s, units, {},
                                                                            1500.0, {}))
                    .contains(u"income refused"_s));
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM assets"_s), 1);
        const QVariantMap row = f.row(u"assets"_s, u"chairs"_s);
        QCOMPARE(row.value(u"quantity"_s).toInt(), 10);
        QCOMPARE(row.value(u"status"_s).toString(), u"Active"_s);
        // The flag must still say synced. A row restored in its values but left unsynced would be
        // sent to the cloud for no reason.
        QCOMPARE(row.value(u"is_synced"_s).toInt(), 1);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM other_income"_s), 0);
    }
}

// An asset in a vehicle category also gets a row in the transport fleet, and the two are written
// together or not at all.
void AssetsTest::registerVehicle()
{
    AssetFixture f;
    AssetController controller(f.db.helper());
    // The bus is given neither an id nor a school key, so both have to be filled in on the way to
    // the table.
    AssetModel bus;
    bus.name = u"Bus 01"_s;
    bus.category = u"Vehicles"_s;
    bus.purchasePrice = 3500000.0;
    bus.purchaseDate = AssetFixture::stamp();
    bus.plateNumber = u"Ba 2 Kha 1234"_s;
    QCOMPARE(AssetFixture::finish(controller.addAsset(bus)), QString());
    const QVariantMap asset = f.db.query(u"SELECT * FROM assets"_s).value(0);
    QCOMPARE(asset.value(u"school_id"_s).toString(), RecordConventions::kSchoolKey);
    const QVariantMap vehicle = f.db.query(u"SELECT * FROM transport_vehicles"_s).value(0);
    // The fleet row refers to its asset by the id that was generated during the same call.
    QCOMPARE(vehicle.value(u"asset_id"_s), asset.value(u"id"_s));
    QCOMPARE(vehicle.value(u"vehicle_name"_s).toString(), u"Bus 01"_s);
    QCOMPARE(vehicle.value(u"vehicle_type"_s).toString(), u"Bus"_s);
    QCOMPARE(vehicle.value(u"plate_number"_s).toString(), u"Ba 2 Kha 1234"_s);
    QCOMPARE(vehicle.value(u"status"_s).toString(), u"Active"_s);
    QVERIFY(vehicle.value(u"driver_name"_s).isNull());
    QCOMPARE(controller.assetList().size(), 1);

    // A non-vehicle gets no fleet row.
    AssetModel desk = bus;
    desk.name = u"Desk"_s;
    // The desk is a copy of the bus and still has its plate number, so it is the category that
    // decides about the fleet row and not the plate.
    desk.category = u"Furniture"_s;
    QCOMPARE(AssetFixture::finish(controller.addAsset(desk)), QString());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM transport_vehicles"_s), 1);

    // The fleet row failing takes the asset row with it.
    f.db.exec(u"CREATE TRIGGER no_bus BEFORE INSERT ON transport_vehicles BEGIN SELECT RAISE(ABORT, 'fleet refused'); END"_s);
    AssetModel van = bus;
    van.name = u"Van"_s;
    // The singular "Vehicle" is used here and "Vehicles" for the bus. The trigger firing shows
    // that both spellings lead to a fleet row.
    van.category = u"Vehicle"_s;
    QVERIFY(AssetFixture::finish(controller.addAsset(van)).contains(u"fleet refused"_s));
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM assets WHERE name = 'Van'"_s), 0);
    // Only the bus and the desk are left.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM assets"_s), 2);
}

void AssetsTest::merge_data()
{
    // Rows as "id|name|category|status|price|quantity|plate"; expected quantities of live rows by id.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("live");
    QTest::addColumn<bool>("writes");
    // Rows a and b differ only in letter case, so they merge into a with 2 + 3 = 5 units. Row c
    // has a price of 1500.5 and stays on its own.
    QTest::newRow("case folded, first met survives")
        << QStringList{u"a|Chair|Furniture|Active|1500|2"_s, u"b|chair|furniture|Active|1500|3"_s,
                       u"c|Chair|Furniture|Active|1500.5|4"_s}
        << QStringList{u"a=5"_s, u"c=4"_s} << true;
    // Name and category are joined with an underscore to form the key. "A_B" with "C" and "A" with
    // "B_C" both give A_B_C, so the two rows count as one and their quantities add up to 2.
    QTest::newRow("joined key") << QStringList{u"a|A_B|C|Active|10|1"_s, u"b|A|B_C|Active|10|1"_s}
                                << QStringList{u"a=2"_s} << true;
    QTest::newRow("damaged rows merge") << QStringList{u"a|Fan|Electronics|Damaged|300|1"_s, u"b|Fan|Electronics|Damaged|300|2"_s}
                                        << QStringList{u"a=3"_s} << true;
    // Two vehicles with the same name are still separate vehicles, so neither spelling of the
    // category is merged.
    QTest::newRow("vehicles stay apart") << QStringList{u"a|Bus|Vehicles|Active|100|1"_s, u"b|Bus|Vehicles|Active|100|1"_s,
                                                        u"c|Van|Vehicle|Active|100|1"_s, u"d|Van|Vehicle|Active|100|1"_s}
                                         << QStringList{u"a=1"_s, u"b=1"_s, u"c=1"_s, u"d=1"_s} << false;
    // Sold rows are kept apart because each one records a sale of its own.
    QTest::newRow("sold rows stay apart") << QStringList{u"a|Chair|Furniture|Sold|1500|1"_s, u"b|Chair|Furniture|Sold|1500|2"_s}
                                          << QStringList{u"a=1"_s, u"b=2"_s} << false;
    // The status is part of the match: the same chair, once active and once damaged, makes two
    // rows.
    QTest::newRow("no duplicate") << QStringList{u"a|Chair|Furniture|Active|1500|1"_s, u"b|Chair|Furniture|Damaged|1500|1"_s}
                                  << QStringList{u"a=1"_s, u"b=1"_s} << false;
}

void AssetsTest::merge()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, live);
    QFETCH(bool, writes);
    AssetFixture f;
    for (const QString &r : rows) {
        // The fields are in the order of the row text, which is not the order addAsset takes them.
        // For example "a|Chair|Furniture|Active|1500|2" passes the 2 as quantity before the 1500
        // as price.
        const QStringList p = r.split(u'|');
        f.addAsset(p[0], p[1], p[2], p[5].toLongLong(), p[4].toDouble(), p[3]);
    }
    AssetController controller(f.db.helper());
    // The merge is called without loading the list first, so it has to read the rows itself.
    QCOMPARE(AssetFixture::finish(controller.mergeDuplicateAssets()), QString());
    QStringList got;
    for (const QVariantMap &r : f.db.query(u"SELECT id, quantity FROM assets WHERE is_deleted = 0 ORDER BY id"_s))
        got << r.value(u"id"_s).toString() + u'=' + r.value(u"quantity"_s).toString();
    QCOMPARE(got, live);
    // The fixture writes its rows as synced, so an unsynced row means the merge has touched the
    // table. Where there is nothing to merge, no row may be written, or each attempt would cause
    // needless sync traffic.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM assets WHERE is_synced = 0"_s) > 0, writes);
    if (writes) // every survivor is rewritten, every absorbed row deleted for the sync
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM assets WHERE is_synced = 1"_s), 0);
    // The controller's list has been reloaded by the time the future ends and holds only the
    // surviving rows.
    QCOMPARE(controller.assetList().size(), live.size());
}

void AssetsTest::exportRows()
{
    AssetModel a;
    a.name = u"Desk"_s;
    a.category = u"Furniture"_s;
    a.quantity = 3;
    a.purchasePrice = 1500.0;
    a.purchaseDate = u"2024-01-05T10:00:00.000"_s;
    a.status = u"Sold"_s;
    a.salePrice = 900.0;
    // The second asset differs in having a date without a time, so both forms of the date go
    // through the same export.
    AssetModel b = a;
    b.purchaseDate = u"2024-01-05"_s;
    b.location = QStringLiteral("");
    // There are nine headings for the nine cells in each row below; a new column has to be added
    // to both.
    QCOMPARE(AssetExportHelper::headers().size(), 9);
    // The total is quantity times purchase price, 3 * 1500 = 4500, and the sale price of 900 plays
    // no part in it. The date is cut to the day, an unset location prints as N/A, and "Good" is
    // the model's own default condition.
    QCOMPARE(AssetExportHelper::mapAssetsToData({a, b}),
             QList<QStringList>({{u"Desk"_s, u"Furniture"_s, u"3"_s, u"1500.0"_s, u"4500.0"_s, u"Good"_s, u"Sold"_s,
                                  u"2024-01-05"_s, u"N/A"_s},
                                 {u"Desk"_s, u"Furniture"_s, u"3"_s, u"1500.0"_s, u"4500.0"_s, u"Good"_s, u"Sold"_s,
                                  u"2024-01-05"_s, u""_s}}));
}

KOLVANE_TEST_MAIN(AssetsTest)
#include "tst_assets.moc"
