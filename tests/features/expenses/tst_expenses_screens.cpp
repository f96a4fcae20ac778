/*
 * Drives the expense screens through their own widgets, with simulated clicks and keys, and checks
 * what comes back in labels, tables and SQL rows. Each test builds its own TestDatabase, puts in
 * the rows it needs and hands the database helper to a screen. Screens fill themselves while the
 * event loop runs, so a test waits with a QTRY macro for a known row or category count before it
 * acts on the contents. Callbacks given to a screen just bump counters, which shows when a save or
 * a request got through. The export feed test alone uses no widgets: it compares two ways of
 * reading the same log.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QStandardItemModel>
#include <QTest>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "../assets/AssetFixture.h"
#include "common/TestMain.h"
#include "component/DataExportComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/theme/WheelGuard.h"
#include "features/finance/controllers/ExpenseCategoryController.h"
#include "features/finance/controllers/ExpenseFormController.h"
#include "features/finance/controllers/ExpenseListController.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/screens/AddExpenseScreen.h"
#include "features/finance/screens/ExpenditureAssetsScreen.h"
#include "features/finance/screens/ExpenseCategoryScreen.h"
#include "features/finance/screens/ExpenseListScreen.h"
#include "features/finance/utils/ExpenseListExportHelper.h"

using namespace Qt::StringLiterals;

namespace {
// Looks through the whole widget tree below parent by object name and type. A miss ends the test
// program through qFatal, so callers use the result without a null check; renaming a widget in a
// screen therefore stops the run with the missing name.
template<class T>
T *child(QWidget *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        qFatal("missing %s", qPrintable(name));
    return found;
}

// Writes the row straight into the table, past the screens and controllers, so a test knows the id
// and can look for it later. Call it before the screen is built: the screen then finds the name
// taken and adds just the defaults still lacking.
void addCategory(TestDatabase &db, const QString &id, const QString &name)
{
    db.exec(u"INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES (?, ?, ?, '2024-01-01T00:00:00.000')"_s,
            {id, RecordConventions::kSchoolKey, name});
}
} // namespace

// Qt Test runs the private slots as tests in the order declared here, so a new test must be
// declared in that section. The name cleanup is special to Qt Test: it is called after each test
// and is not a test itself.
class ExpenseScreensTest : public QObject {
    Q_OBJECT
private slots:
    // The automatic answer is not tied to one screen, so it is dropped even after a failed test
    // and cannot answer a message box in the next one.
    void cleanup() { MessageBoxes::setAutoAnswer(std::nullopt); }
    void categoryTab();
    void failedCategoryWriteKeepsDialog();
    void entryOnNewSchool();
    void entryRefusesBadAmount();
    void entryRecordsVehicle();
    void wheelPassesOverUnfocusedChoice();
    void logPagingAndTotals();
    void exportFeedReadsEverySliceInOrder();
    void workspaceTabs();
};

// Starts from a database with no categories added, so the six rows are the defaults. They split
// into three protected and three user rows, and the search is then laid over the User filter,
// narrowing 6 to 3 to 1.
void ExpenseScreensTest::categoryTab()
{
    TestDatabase db;
    ExpenseCategoryScreen screen(db.helper());
    screen.resize(1000, 700);
    screen.show();
    auto *table = child<QTableWidget>(&screen, u"categoryTable"_s);
    // The rows arrive after show() returns, hence the wait. The later filter checks compare at
    // once, which requires filtering to be done before the setter or key click returns.
    QTRY_COMPARE(table->rowCount(), 6);
    QCOMPARE(child<QLabel>(&screen, u"pageFooter"_s)->text(),
             u"Showing 1 to 6 of 6 entries"_s);
    // Protected rows offer neither edit nor delete.
    int disabled = 0;
    for (auto *button : table->findChildren<QToolButton *>(u"deleteCategoryButton"_s))
        disabled += button->isEnabled() ? 0 : 1;
    QCOMPARE(disabled, 3);
    child<QComboBox>(&screen, u"categoryTypeFilter"_s)->setCurrentText(u"User"_s);
    QCOMPARE(table->rowCount(), 3);
    // The name Utilities does not contain the typed word, so this passes only if the search covers
    // more of a category than its name.
    QTest::keyClicks(child<QLineEdit>(&screen, u"searchField"_s), u"WATER"_s);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), u"Utilities"_s);
    QCOMPARE(child<QLabel>(&screen, u"pageFooter"_s)->text(), u"Showing 1 to 1 of 1 entries"_s);
}

// A write refused by the database must leave the dialog open with its text, so that a second click
// on save succeeds without typing again.
void ExpenseScreensTest::failedCategoryWriteKeepsDialog()
{
    TestDatabase db;
    ExpenseCategoryScreen screen(db.helper());
    screen.show();
    // The defaults must be in before the trigger is made, since it aborts every insert into this
    // table and would stop them too.
    QTRY_COMPARE(screen.controller()->categories().size(), 6);
    db.exec(u"CREATE TRIGGER no_insert BEFORE INSERT ON expense_categories BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    QTest::mouseClick(child<QPushButton>(&screen, u"addCategoryButton"_s), Qt::LeftButton);
    // The dialog can be reached right after the click, so it must be opened without blocking; a
    // modal exec() would hold the test at the click.
    auto *dialog = child<QDialog>(&screen, u"categoryDialog"_s);
    // The blanks around the name are deliberate: the last check looks for exactly 'Books', so they
    // have to be trimmed before the row is stored.
    QTest::keyClicks(child<QLineEdit>(dialog, u"categoryNameField"_s), u" Books "_s);
    QTest::mouseClick(child<QPushButton>(dialog, u"saveCategoryButton"_s), Qt::LeftButton);
    auto *bar = screen.findChild<MessageBar *>();
    QTRY_VERIFY(bar->text().contains(u"disk is full"_s));
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    QVERIFY(dialog->isVisible());
    db.exec(u"DROP TRIGGER no_insert"_s);
    QTest::mouseClick(child<QPushButton>(dialog, u"saveCategoryButton"_s), Qt::LeftButton);
    QTRY_COMPARE(screen.controller()->categories().size(), 7);
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM expense_categories WHERE name = 'Books'"_s).toInt(), 1);
}

// The mouse wheel turned over a choice while the clerk types elsewhere
// changes nothing and takes no focus, as the application delivers it.
void ExpenseScreensTest::wheelPassesOverUnfocusedChoice()
{
    WheelGuard::install(*qApp);
    TestDatabase db;
    // Two of the six default names are taken here, and the count below is still six: four defaults
    // join these two rows.
    addCategory(db, u"st"_s, u"Stationery"_s);
    addCategory(db, u"ut"_s, u"Utilities"_s);
    AddExpenseScreen screen(db.helper(), [] {}, {});
    screen.resize(1000, 700);
    screen.show();
    // Keyboard focus is granted only in an active window, so the window must be on screen before
    // the amount field can hold focus for the check at the end.
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto *category = child<QComboBox>(&screen, u"categoryField"_s);
    QTRY_COMPARE(category->count(), 6);
    auto *amount = child<QLineEdit>(&screen, u"amountField"_s);
    screen.activateWindow();
    amount->setFocus();
    QTRY_VERIFY(amount->hasFocus());
    const int before = category->currentIndex();
    const QPoint centre = category->rect().center();
    // One notch of a common wheel is 120. The count is odd on purpose: a choice that followed
    // down, up, down would end a row away from its start, while an even pair could bring it back
    // and hide the change.
    for (const int step : {-120, 120, -120}) {
        QWheelEvent wheel(centre, category->mapToGlobal(centre), QPoint(), QPoint(0, step), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::sendEvent(category, &wheel);
    }
    QCOMPARE(category->currentIndex(), before);
    QVERIFY(amount->hasFocus());
}

// Record Expense opened first on a new school offers the six defaults, so a
// salary advance needs no visit to Category Setup; with no category to
// choose, the save names the category field.
void ExpenseScreensTest::entryOnNewSchool()
{
    {
        // Each block has its own database and screen, so the rows of the first cannot reach the
        // second.
        TestDatabase db;
        db.exec(u"INSERT INTO staff (id, school_id, first_name, last_name, basic_salary, updated_at) "
                "VALUES ('s1', ?, 'Ram', 'Thapa', 30000, '2024-01-01')"_s,
                {RecordConventions::kSchoolKey});
        int saved = 0;
        AddExpenseScreen screen(db.helper(), [&] { ++saved; }, {});
        screen.show();
        auto *category = child<QComboBox>(&screen, u"categoryField"_s);
        QTRY_COMPARE(category->count(), 6);
        QStringList names;
        for (int i = 0; i < category->count(); ++i)
            names << category->itemText(i);
        QCOMPARE(names, (QStringList{u"Maintenance"_s, u"Salaries"_s, u"Staff Advance"_s, u"Stationery"_s,
                                     u"Utilities"_s, u"Vehicles"_s}));
        const int advance = category->findText(u"Staff Advance"_s);
        category->setCurrentIndex(advance);
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user. The test emits it by hand to stand for the clerk's pick.
        emit category->activated(advance);
        auto *search = child<QLineEdit>(&screen, u"staffSearchField"_s);
        auto *offers = qobject_cast<QStandardItemModel *>(search->completer()->model());
        QVERIFY(offers);
        // Staff are offered through the completer's model, filled some time after the category is
        // picked. Taking index 0 before the one staff row is there would hand on an invalid index.
        QTRY_COMPARE(offers->rowCount(), 1);
        emit search->completer()->activated(offers->index(0, 0));
        QTest::keyClicks(child<QLineEdit>(&screen, u"amountField"_s), u"5000"_s);
        QTest::keyClicks(child<QLineEdit>(&screen, u"referenceField"_s), u"ADV-1"_s);
        QTest::keyClicks(child<QPlainTextEdit>(&screen, u"remarksField"_s), u"festival"_s);
        QTest::mouseClick(child<QPushButton>(&screen, u"saveExpenseButton"_s), Qt::LeftButton);
        QTRY_COMPARE(saved, 1);
        // One string checks three things: the category joined by id, the payee built from the
        // staff row's first and last name, and the amount, which SQLite writes as 5000.0 because
        // it is held as a real number.
        QCOMPARE(db.scalar(u"SELECT c.name || ' ' || e.paid_to || ' ' || e.amount FROM expenses e "
                           "JOIN expense_categories c ON c.id = e.category_id"_s)
                     .toString(),
                 u"Staff Advance Ram Thapa 5000.0"_s);
    }
    {
        // Nothing can be seeded: the list stays empty and the save says which field is missing.
        TestDatabase db;
        // The trigger goes in before the screen exists, so the defaults fail from the first
        // attempt.
        db.exec(u"CREATE TRIGGER no_insert BEFORE INSERT ON expense_categories BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
        AddExpenseScreen screen(db.helper(), [] {}, {});
        screen.show();
        QTest::keyClicks(child<QLineEdit>(&screen, u"amountField"_s), u"100"_s);
        QTest::keyClicks(child<QLineEdit>(&screen, u"recipientField"_s), u"Shop"_s);
        QTest::keyClicks(child<QLineEdit>(&screen, u"referenceField"_s), u"B-1"_s);
        QTest::keyClicks(child<QPlainTextEdit>(&screen, u"remarksField"_s), u"pens"_s);
        // The list is empty from the start, so waiting for a count of 0 would pass at once. The
        // fixed pause gives the failed filling time to run before the count is checked.
        QTest::qWait(50);
        QCOMPARE(child<QComboBox>(&screen, u"categoryField"_s)->count(), 0);
        QTest::mouseClick(child<QPushButton>(&screen, u"saveExpenseButton"_s), Qt::LeftButton);
        QCOMPARE(child<QLabel>(&screen, u"categoryError"_s)->text(), u"Choose an Expense Category"_s);
        QVERIFY(child<QLabel>(&screen, u"categoryError"_s)->isVisible());
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM expenses"_s).toInt(), 0);
    }
}

// An amount with three decimals is refused, not rounded, and the form reports every fault it finds
// in one save. No category is picked by hand, and remarks are left empty for the first click.
void ExpenseScreensTest::entryRefusesBadAmount()
{
    TestDatabase db;
    addCategory(db, u"st"_s, u"Stationery"_s);
    int saved = 0;
    AddExpenseScreen screen(db.helper(), [&] { ++saved; }, {});
    screen.show();
    QTRY_COMPARE(child<QComboBox>(&screen, u"categoryField"_s)->count(), 6);
    QTest::keyClicks(child<QLineEdit>(&screen, u"amountField"_s), u"1000.005"_s);
    QTest::keyClicks(child<QLineEdit>(&screen, u"recipientField"_s), u"Shop"_s);
    QTest::keyClicks(child<QLineEdit>(&screen, u"referenceField"_s), u"B-1"_s);
    QTest::mouseClick(child<QPushButton>(&screen, u"saveExpenseButton"_s), Qt::LeftButton);
    // Both faults at once.
    QCOMPARE(child<QLabel>(&screen, u"remarksError"_s)->text(), u"Required"_s);
    QCOMPARE(child<QLabel>(&screen, u"amountError"_s)->text(), u"Amount: 1000.005 has more than two decimals"_s);
    QTest::keyClicks(child<QPlainTextEdit>(&screen, u"remarksField"_s), u"pens"_s);
    QTest::mouseClick(child<QPushButton>(&screen, u"saveExpenseButton"_s), Qt::LeftButton);
    // The second save checks the form afresh: the remarks fault is gone once text is there, while
    // the amount fault stays and still blocks the write.
    QCOMPARE(child<QLabel>(&screen, u"amountError"_s)->text(), u"Amount: 1000.005 has more than two decimals"_s);
    QVERIFY(child<QLabel>(&screen, u"remarksError"_s)->isHidden());
    // Gives a wrongly started write time to land, so that the zero counts below mean something.
    QTest::qWait(50);
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM expenses"_s).toInt(), 0);
    QCOMPARE(saved, 0);
    QVERIFY(!child<QPushButton>(&screen, u"historyButton"_s)->isEnabled());
}

// Follows a fixed asset purchase from the form to two tables: the expense gets a marker before its
// remarks, and the recipient's name becomes the name of a transport vehicle. On the way it checks
// that the category decides which payee field shows, staff search for an advance and free text for
// a vehicle.
void ExpenseScreensTest::entryRecordsVehicle()
{
    TestDatabase db;
    addCategory(db, u"veh"_s, u"Vehicles"_s);
    addCategory(db, u"adv"_s, u"Staff Advance"_s);
    int saved = 0;
    AddExpenseScreen screen(db.helper(), [&] { ++saved; }, {});
    screen.show();
    auto *category = child<QComboBox>(&screen, u"categoryField"_s);
    QTRY_COMPARE(category->count(), 6);
    const int advance = category->findText(u"Staff Advance"_s);
    category->setCurrentIndex(advance);
    emit category->activated(advance);
    QVERIFY(child<QLineEdit>(&screen, u"staffSearchField"_s)->isVisible());
    // The school's own rows stand for their names; no default is added beside them.
    QCOMPARE(category->currentData().toString(), u"adv"_s);
    // The item data of each choice is the category id, so finding 'veh' proves that the row added
    // above is offered and not a default of the same name.
    const int vehicles = category->findText(u"Vehicles"_s);
    QCOMPARE(category->itemData(vehicles).toString(), u"veh"_s);
    category->setCurrentIndex(vehicles);
    emit category->activated(vehicles);
    QVERIFY(child<QLineEdit>(&screen, u"recipientField"_s)->isVisible());
    QTest::keyClicks(child<QLineEdit>(&screen, u"amountField"_s), u"2500000"_s);
    QTest::keyClicks(child<QLineEdit>(&screen, u"recipientField"_s), u"Blue Bus"_s);
    QTest::keyClicks(child<QLineEdit>(&screen, u"referenceField"_s), u"INV-1"_s);
    QTest::keyClicks(child<QPlainTextEdit>(&screen, u"remarksField"_s), u"new bus"_s);
    child<QCheckBox>(&screen, u"fixedAssetSwitch"_s)->setChecked(true);
    QTest::mouseClick(child<QPushButton>(&screen, u"saveExpenseButton"_s), Qt::LeftButton);
    QTRY_COMPARE(saved, 1);
    QCOMPARE(db.scalar(u"SELECT remarks FROM expenses"_s).toString(), u"[FIXED_ASSET] new bus"_s);
    QCOMPARE(db.scalar(u"SELECT vehicle_name FROM transport_vehicles"_s).toString(), u"Blue Bus"_s);
}

// Fifty rows with known amounts, payees and write times let every page, total and order be worked
// out by hand: one row of 1234.5 and 49 of 1 make 1,283.50.
void ExpenseScreensTest::logPagingAndTotals()
{
    TestDatabase db;
    addCategory(db, u"u"_s, u"Utilities"_s);
    for (int i = 0; i < 50; ++i) {
        // The write time carries the row number as a minute padded to two digits, so row 7 gets
        // 10:07 and text order equals time order. Rows 0 to 11 are paid to Ram, the other 38 to
        // Hari.
        db.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
                "updated_at) VALUES (?, 'u', ?, ?, 'Cash', '2024-05-01T00:00:00.000', ?, ?)"_s,
                {u"e%1"_s.arg(i), RecordConventions::kSchoolKey, i == 0 ? 1234.5 : 1.0,
                 i < 12 ? u"Ram %1"_s.arg(i) : u"Hari %1"_s.arg(i), u"2024-05-01T10:%1:00.000"_s.arg(i, 2, 10, QChar(u'0'))});
    }
    // A voided expense without a payee, written last: listed first, in no total.
    db.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, expense_date, status, updated_at) "
            "VALUES ('void', 'u', ?, 99, '2024-05-01T00:00:00.000', 'Void', '2024-05-01T11:00:00.000')"_s,
            {RecordConventions::kSchoolKey});
    ExpenseListScreen screen(db.helper());
    screen.resize(1100, 800);
    screen.show();
    auto *table = child<QTableWidget>(&screen, u"expenseTable"_s);
    QCOMPARE(child<QLabel>(&screen, u"emptyLabel"_s)->text(), u"Set filters and click Load Data"_s);
    // Nothing is counted or summed before the data is loaded.
    QTest::qWait(100);
    QCOMPARE(child<QLabel>(&screen, u"totalLabel"_s)->text(), u"NPR 0.00"_s);
    QCOMPARE(child<QLabel>(&screen, u"pageFooter"_s)->text(), u"Showing 0 to 0 of 0 entries"_s);
    QTest::mouseClick(child<QPushButton>(&screen, u"loadButton"_s), Qt::LeftButton);
    // A page holds 15 rows. The void row is the newest of all, yet the first row below is Hari 49,
    // so the view before any status is picked leaves it out and counts 50.
    QTRY_COMPARE(table->rowCount(), 15);
    QTRY_COMPARE(child<QLabel>(&screen, u"totalLabel"_s)->text(), u"NPR 1,283.50"_s);
    const auto cells = [table](int row) {
        QStringList out;
        for (int column = 0; column < 5; ++column)
            out << table->item(row, column)->text();
        return out;
    };
    // The stored date 2024-05-01 is shown in the Bikram Sambat calendar, as 2081-01-19.
    QCOMPARE(cells(0), (QStringList{u"2081-01-19"_s, u"Hari 49"_s, u"Utilities"_s, u"Rs 1.00"_s, u"Active"_s}));
    QTest::mouseClick(child<QToolButton>(&screen, u"nextPageButton"_s), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(&screen, u"nextPageButton"_s), Qt::LeftButton);
    QTRY_COMPARE(child<QLabel>(&screen, u"pageNumber"_s)->text(), u"3"_s);
    QCOMPARE(child<QLabel>(&screen, u"pageFooter"_s)->text(), u"Showing 31 to 45 of 50 entries"_s);
    // Page 3 starts at the 31st row, newest first: 49 less 30 is 19.
    QCOMPARE(cells(0).at(1), u"Hari 19"_s);
    // Typed while page 3 is open: twelve matches fit on one page, so the log has to go back to
    // page 1 or it would show nothing. The total follows the search too, 1234.5 plus 11 rows of 1.
    QTest::keyClicks(child<QLineEdit>(&screen, u"searchField"_s), u"ram"_s);
    QTRY_COMPARE(table->rowCount(), 12);
    QCOMPARE(child<QLabel>(&screen, u"pageNumber"_s)->text(), u"1"_s);
    QCOMPARE(child<QLabel>(&screen, u"pageFooter"_s)->text(), u"Showing 1 to 12 of 12 entries"_s);
    // Most recently written first: the 1234.5 row (written first) is last.
    QCOMPARE(table->item(11, 3)->text(), u"Rs 1,234.50"_s);
    QCOMPARE(child<QLabel>(&screen, u"totalLabel"_s)->text(), u"NPR 1,245.50"_s);
    // The export reads the whole match (every page) or every live expense.
    auto *exportBar = child<DataExportComponent>(&screen, u"exportBar"_s);
    exportBar->setShowAll(false);
    const QList<QStringList> matched = exportBar->activeData();
    QCOMPARE(matched.size(), 12);
    QCOMPARE(matched.first().at(1), u"Ram 11"_s);
    // Export rows carry the plain number, not the "Rs 1,234.50" of the table.
    QCOMPARE(matched.last().at(4), u"1234.5"_s);
    exportBar->setShowAll(true);
    // All 51 rows include the void one, and the search still typed in the field has no effect on
    // them.
    QCOMPARE(exportBar->activeData().size(), 51);
    exportBar->setShowAll(false);
    // The search must go first, since the void row has no payee and "ram" would keep it out. Its
    // 99 is listed but never summed, so the total falls to zero.
    child<QLineEdit>(&screen, u"searchField"_s)->clear();
    child<QComboBox>(&screen, u"expenseStatusFilter"_s)->setCurrentText(u"Void"_s);
    QTRY_COMPARE(table->rowCount(), 1);
    QCOMPARE(cells(0), (QStringList{u"2081-01-19"_s, u"-"_s, u"Utilities"_s, u"Rs 99.00"_s, u"VOID"_s}));
    QCOMPARE(child<QLabel>(&screen, u"totalLabel"_s)->text(), u"NPR 0.00"_s);
}

// A log longer than a slice: the rows handed on as read are the log's rows,
// each once, in the log's order, for the whole log and for a filter. Seven
// rows share each time (one group across a slice's end) and the last 301
// were never written a time (read after the others, across a slice's end).
void ExpenseScreensTest::exportFeedReadsEverySliceInOrder()
{
    TestDatabase db;
    addCategory(db, u"u"_s, u"Utilities"_s);
    // The recursive query makes i from 0 to 1200, which is 1201 rows. Whole-number division groups
    // the times by seven: rows 0 to 6 get 10:00:00 and row 899, in group 128, gets 10:02:08. From
    // 900 on the CASE has no branch that fits and yields NULL.
    db.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
            "updated_at) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
            "SELECT 'e' || i, 'u', ?, i + 1, 'Cash', '2024-05-01T00:00:00.000', "
            "CASE WHEN i % 2 = 0 THEN 'Ram ' ELSE 'Hari ' END || i, "
            "CASE WHEN i < 900 THEN printf('2024-05-01T10:%02d:%02d.000', i / 7 / 60, i / 7 % 60) END FROM n"_s,
            {RecordConventions::kSchoolKey});
    ExpenseListController::Filter ram = ExpenseListController::Filter::everything();
    ram.search = u"ram"_s;
    // The first case passes the search together with all, and still expects 1201 rows: all
    // overrides the filter. In the second, the even numbers from 0 to 1200 are Ram's, 601 rows.
    for (const auto &[filter, all, expected] : {std::tuple{ram, true, 1201}, std::tuple{ram, false, 601}}) {
        QList<QStringList> fed;
        // exportFeed returns a function that takes a row receiver. It has to call the receiver for
        // every row before it returns, as fed is read straight after.
        ExpenseListController::exportFeed(db.helper(), filter, all)([&fed](const QStringList &row) { fed << row; });
        // The same log read in one go, as the measure for the sliced read. The bindings are named
        // afresh in the capture because before C++20 a lambda could not capture them directly.
        const QList<QStringList> whole = db.run([&, all = all, filter = filter](SqlConnection &c) {
            return ExpenseListExportHelper::mapExpensesToData(
                ExpenseRepository(c).getLogRows(all ? ExpenseListController::Filter::everything() : filter, 0, -1));
        });
        // Checked against a fixed number first, as two reads that both lost the same rows would
        // still be equal.
        QCOMPARE(fed.size(), expected);
        QCOMPARE(fed, whole);
    }
}

// The workspace does not record an expense itself; its button calls back to the owner, counted in
// asked. The button belongs to the first tab and has to disappear on the category tab and return
// afterwards.
void ExpenseScreensTest::workspaceTabs()
{
    TestDatabase db;
    int asked = 0;
    ExpenditureAssetsScreen screen(db.helper(), [&] { ++asked; });
    screen.resize(1200, 800);
    screen.show();
    auto *record = child<QPushButton>(&screen, u"recordExpenseButton"_s);
    QVERIFY(record->isVisible());
    QTest::mouseClick(record, Qt::LeftButton);
    QCOMPARE(asked, 1);
    auto *tabs = screen.findChild<QTabBar *>(u"workspaceTabs"_s);
    tabs->setCurrentIndex(2);
    QVERIFY(!record->isVisible());
    QVERIFY(child<QWidget>(&screen, u"expenseCategoryScreen"_s)->isVisible());
    tabs->setCurrentIndex(0);
    QVERIFY(record->isVisible());
}

// Supplies the program's entry point for the test class. The .moc include after it is needed
// because a class with Q_OBJECT is defined in a .cpp file, and its generated code must see that
// definition.
KOLVANE_TEST_MAIN(ExpenseScreensTest)
#include "tst_expenses_screens.moc"
