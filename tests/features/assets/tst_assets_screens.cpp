/*
 * Drives the asset registry screen, its dialogs and its form through simulated clicks and
 * keystrokes, then checks both what the widgets show and what the database holds. A test fills a
 * fresh AssetFixture with rows, opens the screen on that database, waits for the controller to
 * finish reading, and clicks the load button before it looks at table rows. Writes and reloads may
 * finish after the click returns, so their results are polled with the QTRY macros, while checks
 * that nothing happened wait a short fixed time first. Failures of the database are produced with
 * SQL triggers that abort a chosen statement, which shows whether the whole operation is undone
 * and where the error appears.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "AssetFixture.h"
#include "common/TestMain.h"
#include "component/DataExportComponent.h"
#include "component/MessageBar.h"
#include "features/finance/screens/AssetFormScreen.h"
#include "features/finance/screens/AssetQuantityDialog.h"
#include "features/finance/screens/AssetRegistryScreen.h"

using namespace Qt::StringLiterals;

namespace {
// Searches the whole subtree below parent, not just direct children. Callers mostly use the result
// at once, so the warning is what names the object when a lookup finds nothing. Where absence is
// the expected outcome, the tests call findChild directly or go through action() to avoid a
// misleading warning.
template<class T>
T *child(QObject *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        qWarning().noquote() << "missing" << name;
    return found;
}

// The registry on its own window, loaded once the controller has read the rows.
struct Registry {
    // Held by reference, and the screen works on the fixture's database, so the fixture has to be
    // declared before the Registry in a test and thus be destroyed after it.
    AssetFixture &f;
    AssetRegistryScreen screen;

    explicit Registry(AssetFixture &fixture) : f(fixture), screen(fixture.db.helper())
    {
        // The screen has to be shown, because isVisible() on a child is true only when its
        // ancestors are visible too, and several tests check visibility.
        screen.resize(1200, 800);
        screen.show();
    }
    // Waits for the controller's own read, for at most ten seconds, and returns false on timeout.
    // It does not fill the table: screen.isLoaded() stays false until load() or a merge.
    bool waitLoaded() { return QTest::qWaitFor([&] { return !screen.controller()->isLoading(); }, 10000); }
    // Only clicks the button and does not wait for the rows. Follow it with a QTRY check on
    // something that the new load changes.
    void load()
    {
        QTest::mouseClick(child<QPushButton>(&screen, u"loadDataButton"_s), Qt::LeftButton);
    }
    QString footer() { return child<QLabel>(&screen, u"pageFooter"_s)->text(); }
    QTableWidget *table() { return child<QTableWidget>(&screen, u"assetTable"_s); }
    // Looks for an exact, case-sensitive match in column 0 and returns the first hit. Only rows of
    // the page on display are in the table, so -1 can also mean that the asset is on another page.
    // The item check covers cells that hold no item.
    int row(const QString &name)
    {
        for (int r = 0; r < table()->rowCount(); ++r)
            if (table()->item(r, 0) && table()->item(r, 0)->text() == name)
                return r;
        return -1;
    }
    // The buttons live in a container widget in column 7. A null result means either that the row
    // is not on display or that the row has no such button, so a test that expects a missing
    // button should first make sure the row itself is there.
    QToolButton *action(const QString &name, const QString &button)
    {
        const int r = row(name);
        return r < 0 ? nullptr : table()->cellWidget(r, 7)->findChild<QToolButton *>(button);
    }
    MessageBar *bar() { return child<MessageBar>(&screen, u"messageBar"_s); }
    // Polls for up to five seconds until a dialog of that name exists and is visible. The lambda
    // stores its find in d, which may be set to a hidden dialog when time runs out, hence the
    // explicit nullptr on failure. D may be a base class, as with QDialog for the revert dialog.
    template<class D>
    D *dialog(const QString &name)
    {
        D *d = nullptr;
        if (!QTest::qWaitFor([&] { return (d = screen.findChild<D *>(name)) && d->isVisible(); }, 5000))
            return nullptr;
        return d;
    }
};
} // namespace

// Qt Test runs each private slot as a test and calls a slot with the suffix _data first to supply
// the rows for the test of the same name. The tests share no members, so each one can run alone
// and in any order.
class AssetScreensTest : public QObject {
    Q_OBJECT
private slots:
    void filtersPagingAndCells();
    void filterAndPageShowTheirRows_data();
    void filterAndPageShowTheirRows();
    void quantityDialog_data();
    void quantityDialog();
    void saleDialogBooksIncome();
    void failedSaleShowsError();
    void revertDialog();
    void mergeMessages();
    void formVehicle();
    void formEdits();
    void formGoesWithTheTab();
};

void AssetScreensTest::filtersPagingAndCells()
{
    AssetFixture f;
    // The index becomes the seconds of the creation time, padded to two digits so that the text
    // also sorts correctly. Desk 34 is therefore the newest row and the bus and the chair, dated
    // years earlier, come last.
    for (int i = 0; i < 35; ++i)
        f.addAsset(u"d%1"_s.arg(i, 2, 10, QChar(u'0')), u"Desk %1"_s.arg(i), u"Furniture"_s, 1, 100.0, u"Active"_s, {}, {},
                   u"2024-01-01T00:00:%1.000"_s.arg(i, 2, 10, QChar(u'0')));
    f.addAsset(u"bus"_s, u"School Bus"_s, u"Vehicle"_s, 1, 3000000.0, u"Active"_s, {}, u"Ba 2 Pa 1234"_s, u"2020-01-01T00:00:00.000"_s);
    f.addAsset(u"sold"_s, u"Old Chair"_s, u"Furniture"_s, 2, 1500.0, u"Sold"_s, 0.0, {}, u"2019-01-01T00:00:00.000"_s);
    Registry r(f);
    QVERIFY(r.waitLoaded());
    // Nothing is summed before "LOAD DATA".
    QCOMPARE(child<QLabel>(&r.screen, u"valuationLabel"_s)->text(), u"Rs 0.00"_s);
    QVERIFY(!r.screen.isLoaded());

    // A choice waits for "LOAD DATA".
    child<QComboBox>(&r.screen, u"assetStatusFilter"_s)->setCurrentText(u"Sold"_s);
    // Lets the event loop run, so that a load wrongly started by the filter change would have a
    // chance to show up before the check.
    QTest::qWait(50);
    QVERIFY(!r.screen.isLoaded());
    r.load();
    QTRY_COMPARE(r.footer(), u"Showing 1 to 1 of 1 entries"_s);
    // The total covers active stock in the whole registry, not the filtered rows: 35 desks at 100
    // plus the bus at 3,000,000 make 3,003,500, although the table lists only the sold chair.
    QCOMPARE(child<QLabel>(&r.screen, u"valuationLabel"_s)->text(), u"Rs 3,003,500.00"_s);
    // A sold row that fetched nothing shows its purchase price as the sold price.
    QWidget *price = r.table()->cellWidget(0, 3);
    QCOMPARE(price->findChild<QLabel *>(u"unitPriceLabel"_s)->text(), u"Rs 1,500.00"_s);
    QVERIFY(price->findChild<QLabel *>(u"soldPriceCaption"_s));
    // Column 4 is quantity times price, here 2 x 1,500.
    QCOMPARE(r.table()->item(0, 4)->text(), u"Rs 3,000.00"_s);

    // The plate matches whatever the name; the vehicle row is locked.
    child<QComboBox>(&r.screen, u"assetStatusFilter"_s)->setCurrentText(u"All"_s);
    QTest::keyClicks(child<QLineEdit>(&r.screen, u"assetSearchField"_s), u"ba 2"_s);
    r.load();
    // Waits for the bus and not for the footer, because the previous load already left the footer
    // at "Showing 1 to 1 of 1 entries" and a check on it would pass before the new rows arrive.
    QTRY_VERIFY(r.row(u"School Bus"_s) >= 0);
    QCOMPARE(r.footer(), u"Showing 1 to 1 of 1 entries"_s);
    QVERIFY(r.action(u"School Bus"_s, u"vehicleLock"_s));
    QVERIFY(!r.action(u"School Bus"_s, u"editAssetButton"_s));
    // "Vehicles" does not list a row of category "Vehicle".
    child<QComboBox>(&r.screen, u"assetCategoryFilter"_s)->setCurrentText(u"Vehicles"_s);
    // The search text is still in place, so this load combines it with the category filter.
    r.load();
    QTRY_COMPARE(r.footer(), u"Showing 0 to 0 of 0 entries"_s);
    QVERIFY(child<QLabel>(&r.screen, u"noAssetsLabel"_s)->isVisible());

    // 37 rows, 15 a page; the export holds every filtered row.
    child<QComboBox>(&r.screen, u"assetCategoryFilter"_s)->setCurrentText(u"All"_s);
    child<QLineEdit>(&r.screen, u"assetSearchField"_s)->clear();
    r.load();
    QTRY_COMPARE(r.footer(), u"Showing 1 to 15 of 37 entries"_s);
    QCOMPARE(r.table()->item(0, 0)->text(), u"Desk 34"_s);
    auto *exportBar = child<DataExportComponent>(&r.screen, u"assetExport"_s);
    // The table shows 15 rows at this point, so a size of 37 proves that the export does not
    // follow the page.
    QCOMPARE(exportBar->activeData().size(), 37);
    QCOMPARE(exportBar->title(), u"Asset_Registry_Report"_s);
    auto *next = child<QToolButton>(&r.screen, u"nextPageButton"_s);
    QVERIFY(!child<QToolButton>(&r.screen, u"prevPageButton"_s)->isEnabled());
    // Two turns lead from page 1 to page 3, which holds the remaining 37 - 30 = 7 rows. Paging
    // works on rows already loaded, so the footer is compared without waiting.
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(r.footer(), u"Showing 31 to 37 of 37 entries"_s);
    QCOMPARE(child<QLabel>(&r.screen, u"pageNumber"_s)->text(), u"3"_s);
    QVERIFY(!next->isEnabled());
    // Changing the page size while on page 3 has to lead back to the first page, since 50 rows a
    // page leave only one page for 37 rows.
    child<QComboBox>(&r.screen, u"rowsPerPage"_s)->setCurrentText(u"50"_s);
    QCOMPARE(r.footer(), u"Showing 1 to 37 of 37 entries"_s);
}

void AssetScreensTest::filterAndPageShowTheirRows_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("search");
    // The number of clicks on the next-page button, made before the page size is changed.
    QTest::addColumn<int>("pageTurns");
    // The page size to choose; an empty text leaves the screen at its default of 15.
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("firstAndLast");
    QTest::addColumn<QString>("footer");
    // Newest first: Desk 20..Desk 01, Laptop 1..3 (Laptop 3 damaged), then the van.
    const QString all = u"All"_s;
    // Fifteen rows counted down from Desk 20 end at Desk 06. The next row of data picks up at Desk
    // 05 and holds the other nine: five desks, three laptops and the van.
    QTest::newRow("first page") << all << all << QString() << 0 << QString()
                                << QStringList{u"Desk 20"_s, u"Desk 06"_s} << u"Showing 1 to 15 of 24 entries"_s;
    QTest::newRow("last page") << all << all << QString() << 1 << QString() << QStringList{u"Desk 05"_s, u"Van"_s}
                               << u"Showing 16 to 24 of 24 entries"_s;
    QTest::newRow("30 a page") << all << all << QString() << 0 << u"30"_s << QStringList{u"Desk 20"_s, u"Van"_s}
                               << u"Showing 1 to 24 of 24 entries"_s;
    QTest::newRow("category") << u"Electronics"_s << all << QString() << 0 << QString()
                              << QStringList{u"Laptop 1"_s, u"Laptop 3"_s} << u"Showing 1 to 3 of 3 entries"_s;
    QTest::newRow("status") << all << u"Damaged"_s << QString() << 0 << QString()
                            << QStringList{u"Laptop 3"_s, u"Laptop 3"_s} << u"Showing 1 to 1 of 1 entries"_s;
    // The stored plate is "Ba 1 Kha 22", so this also checks that the search ignores case.
    QTest::newRow("plate") << all << all << u"KHA"_s << 0 << QString() << QStringList{u"Van"_s, u"Van"_s}
                           << u"Showing 1 to 1 of 1 entries"_s;
}

void AssetScreensTest::filterAndPageShowTheirRows()
{
    QFETCH(QString, category);
    QFETCH(QString, status);
    QFETCH(QString, search);
    QFETCH(int, pageTurns);
    QFETCH(QString, rows);
    QFETCH(QStringList, firstAndLast);
    QFETCH(QString, footer);
    AssetFixture f;
    for (int i = 1; i <= 20; ++i)
        f.addAsset(u"d%1"_s.arg(i), u"Desk %1"_s.arg(i, 2, 10, QChar(u'0')), u"Furniture"_s, 1, 100.0, u"Active"_s, {}, {},
                   u"2024-01-%1T00:00:00.000"_s.arg(i, 2, 10, QChar(u'0')));
    // The day is 4 - i, so Laptop 1 gets June 3 and Laptop 3 gets June 1. With the newest row
    // first, the laptops are listed in ascending order, opposite to the desks.
    for (int i = 1; i <= 3; ++i)
        f.addAsset(u"l%1"_s.arg(i), u"Laptop %1"_s.arg(i), u"Electronics"_s, 1, 900.0, i == 3 ? u"Damaged"_s : u"Active"_s,
                   {}, {}, u"2023-06-0%1T00:00:00.000"_s.arg(4 - i));
    f.addAsset(u"van"_s, u"Van"_s, u"Vehicles"_s, 1, 50000.0, u"Active"_s, {}, u"Ba 1 Kha 22"_s, u"2020-01-01T00:00:00.000"_s);
    Registry r(f);
    QVERIFY(r.waitLoaded());
    child<QComboBox>(&r.screen, u"assetCategoryFilter"_s)->setCurrentText(category);
    child<QComboBox>(&r.screen, u"assetStatusFilter"_s)->setCurrentText(status);
    QTest::keyClicks(child<QLineEdit>(&r.screen, u"assetSearchField"_s), search);
    r.load();
    QTRY_VERIFY(r.screen.isLoaded());
    for (int i = 0; i < pageTurns; ++i)
        QTest::mouseClick(child<QToolButton>(&r.screen, u"nextPageButton"_s), Qt::LeftButton);
    if (!rows.isEmpty())
        child<QComboBox>(&r.screen, u"rowsPerPage"_s)->setCurrentText(rows);
    // Polled before the cells are read, so that the table is known to have reached the expected
    // page.
    QTRY_COMPARE(r.footer(), footer);
    QTableWidget *table = r.table();
    // The last row is the last one of the current page, not of the whole result. The extra
    // parentheses are needed because the preprocessor would otherwise split the braced list at its
    // comma.
    QCOMPARE((QStringList{table->item(0, 0)->text(), table->item(table->rowCount() - 1, 0)->text()}), firstAndLast);
}

void AssetScreensTest::quantityDialog_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    // The message expected in the dialog; empty means that the dialog accepts the input and the
    // change is written.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("zero") << u"Sold"_s << u"0"_s << u""_s << u"Invalid quantity"_s;
    // The test stores three fans, so 4 is the first whole number above what is available.
    QTest::newRow("above available") << u"Damaged"_s << u"4"_s << u""_s << u"Invalid quantity"_s;
    QTest::newRow("fraction") << u"Sold"_s << u"2.5"_s << u""_s << u"Invalid quantity"_s;
    QTest::newRow("price past a paisa") << u"Sold"_s << u"2"_s << u"1500.005"_s
                                        << u"Sale Price: 1500.005 has more than two decimals"_s;
    // Taking all three units changes the status of the existing row, whereas taking two of three
    // in the next case splits it into two rows.
    QTest::newRow("whole row, no price") << u"Sold"_s << u"3"_s << u""_s << QString();
    QTest::newRow("part damaged") << u"Damaged"_s << u"2"_s << u""_s << QString();
}

void AssetScreensTest::quantityDialog()
{
    QFETCH(QString, status);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, refusal);
    AssetFixture f;
    f.addAsset(u"fans"_s, u"Fan"_s, u"Electronics"_s, 3, 2000.0);
    Registry r(f);
    QVERIFY(r.waitLoaded());
    r.load();
    QTRY_VERIFY(r.row(u"Fan"_s) >= 0);
    QTest::mouseClick(r.action(u"Fan"_s, status == u"Sold" ? u"sellAssetButton"_s : u"damageAssetButton"_s), Qt::LeftButton);
    auto *d = r.dialog<AssetQuantityDialog>(u"assetQuantityDialog"_s);
    QVERIFY(d);
    auto *qty = child<QLineEdit>(d, u"quantityField"_s);
    // Typing adds to what the field already holds, so it has to be emptied first.
    qty->clear();
    QTest::keyClicks(qty, quantity);
    if (status == u"Sold")
        QTest::keyClicks(child<QLineEdit>(d, u"salePriceField"_s), price);
    QTest::mouseClick(child<QPushButton>(d, u"confirmButton"_s), Qt::LeftButton);
    if (!refusal.isEmpty()) {
        QVERIFY(d->isVisible());
        QCOMPARE(child<MessageBar>(d, u"messageBar"_s)->text(), refusal);
        // Gives a wrongly started write time to reach the database. The count of zero below relies
        // on the fixture storing its rows with is_synced other than 0, so that a row changed by
        // the dialog would stand out.
        QTest::qWait(50);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM assets WHERE is_synced = 0"_s), 0);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM other_income"_s), 0);
        return;
    }
    QTRY_COMPARE(f.count(u"SELECT COUNT(*) FROM assets WHERE status = ?"_s, {status}), 1);
    // Only accepted inputs get this far, so the text is a whole number; "2.5" has already returned
    // above.
    const qint64 units = quantity.toLongLong();
    QTRY_COMPARE(f.count(u"SELECT quantity FROM assets WHERE status = ?"_s, {status}), units);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM assets"_s), units == 3 ? 1 : 2);
    // Neither accepted case has a sale price, and a sale without one books no income.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM other_income"_s), 0);
    // The screen reloads by itself after the write; no second click on the load button is made.
    QTRY_COMPARE(r.screen.filteredRows().size(), units == 3 ? 1 : 2);
}

void AssetScreensTest::saleDialogBooksIncome()
{
    AssetFixture f;
    f.addAsset(u"chairs"_s, u"Office Chair"_s, u"Furniture"_s, 10, 1500.0);
    Registry r(f);
    QVERIFY(r.waitLoaded());
    r.load();
    QTRY_VERIFY(r.row(u"Office Chair"_s) >= 0);
    QTest::mouseClick(r.action(u"Office Chair"_s, u"sellAssetButton"_s), Qt::LeftButton);
    auto *d = r.dialog<AssetQuantityDialog>(u"assetQuantityDialog"_s);
    QVERIFY(d);
    auto *qty = child<QLineEdit>(d, u"quantityField"_s);
    qty->clear();
    QTest::keyClicks(qty, u"3"_s);
    QTest::keyClicks(child<QLineEdit>(d, u"salePriceField"_s), u"1500"_s);
    QTest::keyClicks(child<QLineEdit>(d, u"buyerField"_s), u"  Hari  "_s);
    child<QComboBox>(d, u"paymentModeField"_s)->setCurrentText(u"Cheque"_s);
    // The label follows the typing, before anything is confirmed: 3 x 1,500 = 4,500.
    QCOMPARE(child<QLabel>(d, u"totalIncomeLabel"_s)->text(), u"Rs 4,500.00"_s);
    QTest::mouseClick(child<QPushButton>(d, u"confirmButton"_s), Qt::LeftButton);
    QTRY_COMPARE(f.count(u"SELECT COUNT(*) FROM other_income"_s), 1);
    const QVariantMap income = f.db.query(u"SELECT * FROM other_income"_s).value(0);
    // The buyer was typed with spaces around the name, and they are trimmed before storage.
    QCOMPARE(income.value(u"received_from"_s).toString(), u"Hari"_s);
    QCOMPARE(income.value(u"payment_method"_s).toString(), u"Cheque"_s);
    // The remark writes the total as plain "4500.0", without the thousands separator and two
    // decimals used in the dialog's label.
    QCOMPARE(income.value(u"remarks"_s).toString(), u"Sold 3 units of Office Chair for a total of Rs 4500.0"_s);
    // Selling 3 of 10 splits the row, so the sold units and the remaining stock are listed
    // separately.
    QTRY_COMPARE(r.screen.filteredRows().size(), 2);
}

void AssetScreensTest::failedSaleShowsError()
{
    AssetFixture f;
    f.addAsset(u"chairs"_s, u"Office Chair"_s, u"Furniture"_s, 10, 1500.0);
    // Makes the income entry fail while the change to the asset itself would succeed, which is the
    // case where a half-finished sale could be left behind.
    f.db.exec(u"CREATE TRIGGER no_income BEFORE INSERT ON other_income BEGIN SELECT RAISE(ABORT, 'income refused'); END"_s);
    Registry r(f);
    QVERIFY(r.waitLoaded());
    r.load();
    QTRY_VERIFY(r.row(u"Office Chair"_s) >= 0);
    QTest::mouseClick(r.action(u"Office Chair"_s, u"sellAssetButton"_s), Qt::LeftButton);
    auto *d = r.dialog<AssetQuantityDialog>(u"assetQuantityDialog"_s);
    QVERIFY(d);
    // The quantity is left as the dialog offers it. The sale gets as far as the income insert, so
    // the dialog must open with a quantity it accepts.
    QTest::keyClicks(child<QLineEdit>(d, u"salePriceField"_s), u"1500"_s);
    QTest::mouseClick(child<QPushButton>(d, u"confirmButton"_s), Qt::LeftButton);
    QTRY_VERIFY(r.bar()->text().contains(u"income refused"_s));
    QCOMPARE(r.bar()->kind(), MessageBar::Kind::Error);
    // The sale and its income are one unit: when the income is refused, the row keeps all 10
    // pieces and no split-off row remains.
    QCOMPARE(f.count(u"SELECT quantity FROM assets WHERE id = 'chairs'"_s), 10);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM assets"_s), 1);
    QCOMPARE(r.table()->item(r.row(u"Office Chair"_s), 2)->text(), u"10"_s);
}

void AssetScreensTest::revertDialog()
{
    AssetFixture f;
    f.addAsset(u"sold"_s, u"Chair"_s, u"Furniture"_s, 2, 1000.0, u"Sold"_s, 800.0);
    f.addAsset(u"broken"_s, u"Fan"_s, u"Electronics"_s, 1, 500.0, u"Damaged"_s);
    // Linked to the chair through asset_id, with 1600 for 2 units at 800. The link is what lets
    // the revert find the entry.
    f.db.exec(u"INSERT INTO other_income (id, school_id, category, amount, income_date, asset_id) "
              "VALUES ('i', ?, 'Asset Sale', 1600, '2024', 'sold')"_s,
              {RecordConventions::kSchoolKey});
    Registry r(f);
    QVERIFY(r.waitLoaded());
    r.load();
    QTRY_VERIFY(r.row(u"Chair"_s) >= 0);
    // The buttons depend on the status: a sold row cannot be sold again, while a damaged one can
    // still be sold but not marked damaged a second time.
    QVERIFY(!r.action(u"Chair"_s, u"sellAssetButton"_s));
    QVERIFY(r.action(u"Fan"_s, u"sellAssetButton"_s));
    QVERIFY(!r.action(u"Fan"_s, u"damageAssetButton"_s));

    // On a row that is not active, the edit button opens the revert dialog instead of the form.
    QTest::mouseClick(r.action(u"Chair"_s, u"editAssetButton"_s), Qt::LeftButton);
    auto *d = r.dialog<QDialog>(u"revertDialog"_s);
    QVERIFY(d);
    QVERIFY(!d->findChild<QPushButton *>(u"restoreActiveButton"_s));
    QTest::mouseClick(child<QPushButton>(d, u"returnDamagedButton"_s), Qt::LeftButton);
    QTRY_COMPARE(f.row(u"assets"_s, u"sold"_s).value(u"status"_s).toString(), u"Damaged"_s);
    // Undoing the sale also withdraws its income, by setting is_deleted; the row itself stays in
    // the table.
    QTRY_COMPARE(f.row(u"other_income"_s, u"i"_s).value(u"is_deleted"_s).toInt(), 1);

    QTRY_VERIFY(r.action(u"Fan"_s, u"editAssetButton"_s));
    QTest::mouseClick(r.action(u"Fan"_s, u"editAssetButton"_s), Qt::LeftButton);
    d = r.dialog<QDialog>(u"revertDialog"_s);
    QVERIFY(d);
    QCOMPARE(child<QLabel>(d, u"revertText"_s)->text(), u"Current Status: Damaged\nWhere should this item be moved?"_s);
    QTest::mouseClick(child<QPushButton>(d, u"restoreActiveButton"_s), Qt::LeftButton);
    QTRY_COMPARE(f.row(u"assets"_s, u"broken"_s).value(u"status"_s).toString(), u"Active"_s);
    // Only the fan is active again, 1 x 500. The chair has moved from sold to damaged and still
    // does not count.
    QTRY_COMPARE(child<QLabel>(&r.screen, u"valuationLabel"_s)->text(), u"Rs 500.00"_s);
}

void AssetScreensTest::mergeMessages()
{
    AssetFixture f;
    f.addAsset(u"a"_s, u"Chair"_s, u"Furniture"_s, 2, 1500.0);
    // Differs from the first row only in the case of its name and in quantity, yet counts as a
    // duplicate, giving 2 + 3 = 5 units.
    f.addAsset(u"b"_s, u"chair"_s, u"Furniture"_s, 3, 1500.0);
    Registry r(f);
    QVERIFY(r.waitLoaded());
    QTest::mouseClick(child<QToolButton>(&r.screen, u"mergeButton"_s), Qt::LeftButton);
    QTRY_COMPARE(r.bar()->text(), u"Inventory cleaned and duplicates merged!"_s);
    // A merge before the first "LOAD DATA" shows the table too.
    QTRY_VERIFY(r.screen.isLoaded());
    QCOMPARE(r.screen.filteredRows().size(), 1);
    QCOMPARE(r.screen.filteredRows().first().quantity, 5);

    // Written straight to the database while the screen holds one merged row. The merge has to
    // find it there, as it works on stored rows and not on those on display.
    f.addAsset(u"c"_s, u"Chair"_s, u"Furniture"_s, 1, 1500.0);
    // Merging retires a duplicate by setting is_deleted, so blocking that column makes the merge
    // fail partway.
    f.db.exec(u"CREATE TRIGGER no_merge BEFORE UPDATE OF is_deleted ON assets BEGIN SELECT RAISE(ABORT, 'merge refused'); END"_s);
    QTest::mouseClick(child<QToolButton>(&r.screen, u"mergeButton"_s), Qt::LeftButton);
    QTRY_VERIFY(r.bar()->text().contains(u"merge refused"_s));
    QCOMPARE(r.bar()->kind(), MessageBar::Kind::Error);
    // Without a rollback the kept row could already have taken over the extra unit and hold 5 + 1
    // = 6.
    QCOMPARE(f.count(u"SELECT quantity FROM assets WHERE id = 'a'"_s), 5);
}

void AssetScreensTest::formVehicle()
{
    AssetFixture f;
    Registry r(f);
    QVERIFY(r.waitLoaded());
    QTest::mouseClick(child<QPushButton>(&r.screen, u"registerAssetButton"_s), Qt::LeftButton);
    AssetFormScreen *form = r.screen.openForm();
    QVERIFY(form);
    QTRY_VERIFY(form->isVisible());
    QCOMPARE(child<QLabel>(form, u"formTitle"_s)->text(), u"Register Asset"_s);
    // Nothing can be used before a category is chosen.
    QVERIFY(!child<QToolButton>(form, u"saveIconButton"_s)->isEnabled());
    QVERIFY(!child<QPushButton>(form, u"saveButton"_s)->isEnabled());
    QVERIFY(!child<QLineEdit>(form, u"nameField"_s)->isEnabled());
    QCOMPARE(child<QLineEdit>(form, u"qtyField"_s)->text(), u"1"_s);
    QCOMPARE(child<QComboBox>(form, u"conditionField"_s)->currentText(), u"Good"_s);

    // The category decides which fields apply: a vehicle has a plate and no quantity field.
    child<QComboBox>(form, u"categoryField"_s)->setCurrentText(u"Vehicles"_s);
    QVERIFY(!child<QLineEdit>(form, u"qtyField"_s)->isVisible());
    QVERIFY(child<QLineEdit>(form, u"plateField"_s)->isVisible());
    QTest::keyClicks(child<QLineEdit>(form, u"nameField"_s), u"Bus 01"_s);
    // The field takes any text while typing; the price is only examined on saving.
    QTest::keyClicks(child<QLineEdit>(form, u"priceField"_s), u"12x"_s);
    QTest::mouseClick(child<QPushButton>(form, u"saveButton"_s), Qt::LeftButton);
    // The price is wrong as well, but the missing plate is what this first attempt checks. The
    // price error is checked once the plate is filled in.
    QCOMPARE(child<QLabel>(form, u"plateError"_s)->text(), u"Required"_s);
    QVERIFY(child<QLabel>(form, u"plateError"_s)->isVisible());
    QTest::keyClicks(child<QLineEdit>(form, u"plateField"_s), u"Ba 2 Kha 1234"_s);
    QTest::mouseClick(child<QPushButton>(form, u"saveButton"_s), Qt::LeftButton);
    QCOMPARE(child<QLabel>(form, u"priceError"_s)->text(), u"Price: \"12x\" is not a number"_s);
    QVERIFY(child<QLabel>(form, u"priceError"_s)->isVisible());
    QTest::qWait(50);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM assets"_s), 0);

    child<QLineEdit>(form, u"priceField"_s)->setText(u"3500000"_s);
    QTest::mouseClick(child<QPushButton>(form, u"saveButton"_s), Qt::LeftButton);
    // The form closes only after a successful save, so a null openForm() marks the point from
    // which the database can be read.
    QTRY_VERIFY(!r.screen.openForm());
    const QVariantMap asset = f.db.query(u"SELECT * FROM assets"_s).value(0);
    QCOMPARE(asset.value(u"quantity"_s).toInt(), 1);
    QCOMPARE(asset.value(u"location"_s), QVariant(u""_s));
    QCOMPARE(asset.value(u"status"_s).toString(), u"Active"_s);
    // Registering a vehicle writes two rows: the asset, and a fleet entry that points back to it
    // by asset_id and repeats the plate.
    const QVariantMap vehicle = f.db.query(u"SELECT * FROM transport_vehicles"_s).value(0);
    QCOMPARE(vehicle.value(u"asset_id"_s), asset.value(u"id"_s));
    QCOMPARE(vehicle.value(u"plate_number"_s).toString(), u"Ba 2 Kha 1234"_s);
    r.load();
    QTRY_COMPARE(child<QLabel>(&r.screen, u"valuationLabel"_s)->text(), u"Rs 3,500,000.00"_s);
}

void AssetScreensTest::formEdits()
{
    AssetFixture f;
    f.addAsset(u"desks"_s, u"Desk"_s, u"Furniture"_s, 10, 1500.0, u"Active"_s, {}, u"OLD-PLATE"_s);
    f.addAsset(u"chairs"_s, u"Chair"_s, u"Furniture"_s, 4, 800.0, u"Active"_s, {}, u"CH-1"_s);
    Registry r(f);
    QVERIFY(r.waitLoaded());
    r.load();
    QTRY_VERIFY(r.row(u"Desk"_s) >= 0);

    // A plain edit keeps the stored plate and reports a failed write in the page.
    QTest::mouseClick(r.action(u"Chair"_s, u"editAssetButton"_s), Qt::LeftButton);
    AssetFormScreen *form = r.screen.openForm();
    QVERIFY(form);
    QCOMPARE(child<QLabel>(form, u"formTitle"_s)->text(), u"Edit Asset Details"_s);
    QCOMPARE(child<QLineEdit>(form, u"priceField"_s)->text(), u"800.0"_s);
    child<QLineEdit>(form, u"qtyField"_s)->setText(u"1.5"_s);
    QTest::mouseClick(child<QPushButton>(form, u"saveButton"_s), Qt::LeftButton);
    QCOMPARE(child<QLabel>(form, u"qtyError"_s)->text(), u"Invalid quantity"_s);
    child<QLineEdit>(form, u"qtyField"_s)->setText(u"-2"_s); // kept as typed: the form does not check the sign
    // Refuses any update of assets, so the save fails in the database after the form's own checks
    // have passed.
    f.db.exec(u"CREATE TRIGGER no_edit BEFORE UPDATE ON assets BEGIN SELECT RAISE(ABORT, 'edit refused'); END"_s);
    QTest::mouseClick(child<QPushButton>(form, u"saveButton"_s), Qt::LeftButton);
    QTRY_VERIFY(child<MessageBar>(form, u"messageBar"_s)->text().contains(u"edit refused"_s));
    // The same form stays open with the typed value, so the user can try again without entering it
    // anew. The next save does just that once the trigger is gone.
    QCOMPARE(r.screen.openForm(), form);
    QCOMPARE(child<QLineEdit>(form, u"qtyField"_s)->text(), u"-2"_s);
    f.db.exec(u"DROP TRIGGER no_edit"_s);
    QTest::mouseClick(child<QPushButton>(form, u"saveButton"_s), Qt::LeftButton);
    QTRY_VERIFY(!r.screen.openForm());
    QCOMPARE(f.row(u"assets"_s, u"chairs"_s).value(u"quantity"_s).toInt(), -2);
    QCOMPARE(f.row(u"assets"_s, u"chairs"_s).value(u"plate_number"_s).toString(), u"CH-1"_s);

    // Editing a 10-unit row into "Vehicles": one unit, the plate typed, no fleet row.
    QTRY_VERIFY(r.action(u"Desk"_s, u"editAssetButton"_s));
    QTest::mouseClick(r.action(u"Desk"_s, u"editAssetButton"_s), Qt::LeftButton);
    form = r.screen.openForm();
    QVERIFY(form);
    QCOMPARE(child<QLineEdit>(form, u"plateField"_s)->text(), u"OLD-PLATE"_s);
    child<QComboBox>(form, u"categoryField"_s)->setCurrentText(u"Vehicles"_s);
    QTest::mouseClick(child<QToolButton>(form, u"saveIconButton"_s), Qt::LeftButton);
    QTRY_VERIFY(!r.screen.openForm());
    const QVariantMap desk = f.row(u"assets"_s, u"desks"_s);
    // The quantity drops from 10 to 1, as the form keeps a single unit for a vehicle.
    QCOMPARE(desk.value(u"quantity"_s).toInt(), 1);
    QCOMPARE(desk.value(u"category"_s).toString(), u"Vehicles"_s);
    QCOMPARE(desk.value(u"plate_number"_s).toString(), u"OLD-PLATE"_s);
    // Only registering a new vehicle adds a fleet entry, as in formVehicle(); changing the
    // category of an existing asset does not.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM transport_vehicles"_s), 0);
    // The table follows the save, and the row is now locked.
    QTRY_VERIFY(r.action(u"Desk"_s, u"vehicleLock"_s));
}

// The form covers the hosting window; leaving the tab must not leave it there.
void AssetScreensTest::formGoesWithTheTab()
{
    AssetFixture f;
    QWidget window;
    window.resize(1000, 700);
    // Here the screen is a child of a host window, unlike in the other tests where it is the
    // window itself. Deleting it by hand later is fine, since a QObject removes itself from its
    // parent when destroyed.
    auto *screen = new AssetRegistryScreen(f.db.helper(), &window);
    window.show();
    QTest::mouseClick(child<QPushButton>(screen, u"registerAssetButton"_s), Qt::LeftButton);
    // A QPointer turns null when its object is destroyed, which makes the last check possible
    // without touching a dead form.
    QPointer<AssetFormScreen> form = screen->openForm();
    QVERIFY(form);
    QCOMPARE(form->parentWidget(), &window);
    QCOMPARE(form->geometry(), window.rect());
    // The form has to follow the host's size, not just take it over when it opens.
    window.resize(1100, 720);
    QTRY_COMPARE(form->geometry(), window.rect());
    // The form belongs to the window, which lives on, so Qt's parent ownership would not remove it
    // here. The screen has to destroy it in its own destructor, at once and not through a later
    // event.
    delete screen;
    QVERIFY(form.isNull());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included here, after the class definition; without it the program does not link.
KOLVANE_TEST_MAIN(AssetScreensTest)
#include "tst_assets_screens.moc"
