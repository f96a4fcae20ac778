/*
 * Drives the staff payroll page and the staff statement tab with simulated clicks and keys, then
 * checks both what the screen shows and what it leaves in the expenses table. A test seeds its own
 * PayrollDb first, builds a StaffLedgerScreen on that database, waits for the staff to load where
 * it needs them, and then generates a report or opens a statement. Results arrive through the
 * event loop, so the QTRY macros poll for them, and a plain QCOMPARE follows once one value has
 * shown that the new state is in place. Widgets are found by object name, with the staff id as a
 * suffix for those in a payroll row, so renaming one in the screen breaks these tests. The pinned
 * clock and the automatic message box answer are shared by the whole process and must be reset
 * between tests.
 */
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "PayrollFixture.h"
#include "common/TestMain.h"
#include "component/DataExportComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "component/NepaliDatePicker.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/screens/StaffLedgerScreen.h"

using namespace Qt::StringLiterals;

namespace {
// Finds a descendant by type and object name and ends the whole test program if there is none, so
// callers can use the result without a null check. Use findChild directly where a widget may
// rightly be absent, as the paidMark checks do.
template<class T>
T *child(QWidget *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        qFatal("missing %s", qPrintable(name));
    return found;
}

// A field's text, or "" while the table has not drawn it yet.
QString fieldText(QWidget *parent, const QString &name)
{
    // A missing field gives an empty string instead of the abort in child(), so QTRY_COMPARE can
    // keep polling while a new run redraws the rows.
    const auto *field = parent->findChild<QLineEdit *>(name);
    return field ? field->text() : QString();
}

void tap(QWidget *w)
{
    // The point is in the widget's own coordinates, so the click lands in its middle whatever its
    // size or place on the screen.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Answers the next day dialog: `monthsAhead` months on from the one it
// opens on, then `day`, then OK.
void answerDatePicker(int monthsAhead, int day)
{
    // Call this before the tap that opens the dialog. The timer is already running by then and can
    // answer from inside the dialog's own event loop, when the test function itself may be unable
    // to go on.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, monthsAhead, day] {
        auto *dialog = qobject_cast<NepaliDatePicker *>(QApplication::activeModalWidget());
        // Until a date picker is the active modal window a tick does nothing, and the next one
        // tries again 10 ms later.
        if (!dialog)
            return;
        // The timer has no parent, so it frees itself here, and one call answers one dialog.
        timer->deleteLater();
        for (int i = 0; i < monthsAhead; ++i)
            tap(child<QToolButton>(dialog, u"nextMonthButton"_s));
        // Day buttons are named by their number, so `day` must exist in the month reached after
        // the clicks above.
        tap(child<QWidget>(dialog, u"day_%1"_s.arg(day)));
        tap(child<QPushButton>(dialog, u"okButton"_s));
    });
    timer->start();
}

// The combo box's choice as a user makes it.
void choose(QComboBox *box, int index)
{
    // QComboBox does not emit activated() when the index is set from code, so the signal is sent
    // by hand for handlers that listen for a user's choice.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Replaces the field's text through key events, so the field reacts as it does to typing. With an
// empty `text` only the Backspace is sent, which leaves the field empty; paymentFlow uses this for
// its "figure is required" case.
void typeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Reads one column of the rows now in the table, which with paging is the current page alone. Each
// row must have an item in that column, since item() returns null for a cell without one.
QStringList column(QTableWidget *table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, c)->text();
    return out;
}

// Counts the rows a salary payment writes. An advance seeded as plain Cash is not among them, so
// paymentFlow can expect 0 after a refusal although its database already holds an expense.
int payrollRows(PayrollDb &db)
{
    return db.scalar(u"SELECT COUNT(*) FROM expenses WHERE payment_method IN ('Accrual', 'Adjustment') "
                     "OR reference_no LIKE 'PAYROLL-%'"_s)
        .toInt();
}
} // namespace

// Qt Test calls init() before each test slot and cleanup() after it, even when the slot failed, so
// a test starts at the same pinned moment with no answer left over from the one before.
class PayrollScreensTest : public QObject {
    Q_OBJECT
private slots:
    // The last day of Kartik 2081 (30 days): the current month is not a projection.
    void init() { setNepalNow(NepaliDateTime(2081, 7, 30, 10, 0)); }
    void cleanup()
    {
        Clock::setOverride({});
        // Without this, the Yes set by one test would go on confirming message boxes in the next.
        MessageBoxes::setAutoAnswer(std::nullopt);
    }
    void monthsBannerAndRefusedRange();
    void pagingAndFilters();
    void absenceChangeReruns();
    void paymentFlow();
    void unmarkedMonthIsPaidThroughHandSetAbsences();
    void twoMonthsProposeWhatTheyOwe();
    void statementTab();
    void statementChooserTakesTypedNames();
};

// Checks the month range: the prompt before the first run, the banner once the range goes past the
// current month, and the refusal of a range that ends before it starts.
void PayrollScreensTest::monthsBannerAndRefusedRange()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    db.markPresent(u"s1"_s, 2081, 7, 30);
    StaffLedgerScreen screen(db.helper());
    screen.resize(1280, 800);
    screen.show();
    auto *area = child<QStackedWidget>(&screen, u"tableArea"_s);
    auto *exportBar = child<DataExportComponent>(&screen, u"payrollExport"_s);
    QCOMPARE(area->currentWidget()->objectName(), u"generatePrompt"_s);
    QVERIFY(!exportBar->isVisible());
    // With no choice made, the range starts at the month of the pinned clock.
    QCOMPARE(child<QPushButton>(&screen, u"fromMonthButton"_s)->text(), u"From: Kartik 2081"_s);

    tap(child<QPushButton>(&screen, u"generateButton"_s));
    auto *table = child<QTableWidget>(&screen, u"payrollTable"_s);
    QTRY_VERIFY(table->isVisible());
    // All 30 days of Kartik are marked present, so the full basic salary of 30,000 is due.
    QCOMPARE(column(table, 5), QStringList{u"30,000"_s});
    QVERIFY(!child<QWidget>(&screen, u"projectionBanner"_s)->isVisible());
    QVERIFY(exportBar->isVisible());
    QCOMPARE(exportBar->title(), u"Staff_Payroll_Kartik_2081"_s);

    // A month after today's can be picked; the table is redrawn at once over
    // the longer range from the last run's figures.
    answerDatePicker(1, 5);
    tap(child<QPushButton>(&screen, u"toMonthButton"_s));
    QTRY_COMPARE(child<QPushButton>(&screen, u"toMonthButton"_s)->text(), u"To: Mangsir 2081"_s);
    QVERIFY(child<QWidget>(&screen, u"projectionBanner"_s)->isVisible());
    // Mangsir has no attendance marked, yet it adds a full 30,000 to Kartik's 30,000 while it is
    // still ahead of the current month.
    QCOMPARE(column(table, 5), QStringList{u"60,000"_s});

    // Two months on from Kartik is Poush, one month after the chosen end, Mangsir.
    answerDatePicker(2, 1);
    tap(child<QPushButton>(&screen, u"fromMonthButton"_s));
    QTRY_COMPARE(child<QPushButton>(&screen, u"fromMonthButton"_s)->text(), u"From: Poush 2081"_s);
    tap(child<QPushButton>(&screen, u"generateButton"_s));
    auto *bar = screen.findChild<MessageBar *>();
    QTRY_COMPARE(bar->text(), u"The end month is before the start month."_s);
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    // The refused run leaves the pay figure from the earlier Kartik run as it was and does not
    // leave the controller loading.
    QCOMPARE(screen.controller()->payInputs().value(u"s1"_s), u"30000"_s);
    QVERIFY(!screen.controller()->isLoading());
}

void PayrollScreensTest::pagingAndFilters()
{
    PayrollDb db;
    // Ids are padded to two digits, s00 to s19. The first 12 staff are Teaching and the other 8
    // Non-Teaching, so the type filter has a count of its own to show.
    for (int i = 0; i < 20; ++i)
        db.addStaff(u"s%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"Staff%1"_s.arg(i), u"Member"_s, 10000,
                    i < 12 ? u"Teaching"_s : u"Non-Teaching"_s);
    // Only s00 gets attendance, which gives the export one row that ends in "Pending" to set
    // against one that gives a reason.
    db.markPresent(u"s00"_s, 2081, 7, 30);
    StaffLedgerScreen screen(db.helper());
    screen.resize(1280, 800);
    screen.show();
    QTRY_COMPARE(screen.controller()->allStaff().size(), 20);
    tap(child<QPushButton>(&screen, u"generateButton"_s));
    auto *table = child<QTableWidget>(&screen, u"payrollTable"_s);
    auto *footer = child<QLabel>(&screen, u"pageFooter"_s);
    // A page holds 15 rows, so 20 staff make a full page and a second one of 5.
    QTRY_COMPARE(footer->text(), u"Showing 1 to 15 of 20 entries"_s);
    QCOMPARE(table->rowCount(), 15);
    tap(child<QToolButton>(&screen, u"nextPageButton"_s));
    QCOMPARE(footer->text(), u"Showing 16 to 20 of 20 entries"_s);
    // The serial number runs on across pages and does not restart at 1.
    QCOMPARE(table->item(0, 0)->text(), u"16"_s);
    QVERIFY(!child<QToolButton>(&screen, u"nextPageButton"_s)->isEnabled());
    QCOMPARE(child<QLabel>(&screen, u"pageNumber"_s)->text(), u"2"_s);

    // The type filter returns to page 1; the export ignores it and the paging.
    choose(child<QComboBox>(&screen, u"staffTypeFilter"_s), 2);
    QCOMPARE(footer->text(), u"Showing 1 to 8 of 8 entries"_s);
    auto *exportBar = child<DataExportComponent>(&screen, u"payrollExport"_s);
    QCOMPARE(exportBar->activeData().size(), 20);
    // The space at the end matters: "staff1 " matches "Staff1 Member" but not "Staff10 Member".
    // The lower case shows that the search ignores case.
    QTest::keyClicks(child<QLineEdit>(&screen, u"searchField"_s), u"staff0 "_s);
    // Staff0 is Teaching, so the Non-Teaching filter and the search together leave the table
    // empty, while the export follows the search alone and still has one row.
    QCOMPARE(footer->text(), u"Showing 0 to 0 of 0 entries"_s);
    const QList<QStringList> rows = exportBar->activeData();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().at(1), u"Staff0 Member"_s);
    QCOMPARE(rows.first().last(), u"Pending"_s);
    // The field still holds the last search, so it has to be replaced and not typed onto.
    typeInto(child<QLineEdit>(&screen, u"searchField"_s), u"staff1 "_s);
    // Staff1 has no attendance: nothing paid, and the row says why.
    QCOMPARE(exportBar->activeData().first().last(), u"no attendance marked"_s);
}

// Checks that a changed absence count runs the report again for the whole list, which also puts
// back pay figures typed into other rows.
void PayrollScreensTest::absenceChangeReruns()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    db.addStaff(u"s2"_s, u"Sita"_s, u"Rai"_s, 20000);
    db.markPresent(u"s1"_s, 2081, 7, 28);
    db.markPresent(u"s2"_s, 2081, 7, 30);
    StaffLedgerScreen screen(db.helper());
    screen.resize(1280, 800);
    screen.show();
    QTRY_COMPARE(screen.controller()->allStaff().size(), 2);
    tap(child<QPushButton>(&screen, u"generateButton"_s));
    // Kartik has 30 days, so a day is worth 30,000 / 30 = 1,000; 28 days present leave 2 absent
    // and 28,000 to pay.
    QTRY_COMPARE(fieldText(&screen, u"payingField_s1"_s), u"28000"_s);
    // No absence, no cut: a bare 0, not "-0".
    QCOMPARE(child<QLabel>(&screen, u"absenceCut_s2"_s)->text(), u"0"_s);
    // The choices run from 0 to 30 absences, so an index is also the number of days.
    QCOMPARE(child<QComboBox>(&screen, u"absenceChooser_s1"_s)->count(), 31);
    // This figure is there to be lost: the run started by the other row's change must set it back
    // to 20000.
    typeInto(child<QLineEdit>(&screen, u"payingField_s2"_s), u"5"_s);
    QCOMPARE(screen.controller()->payInputs().value(u"s2"_s), u"5"_s);

    choose(child<QComboBox>(&screen, u"absenceChooser_s1"_s), 5);
    // Five absences cut 5 x 1,000 from 30,000. Waiting for this figure shows that the new run is
    // drawn, so the plain comparisons after it read fresh rows.
    QTRY_COMPARE(fieldText(&screen, u"payingField_s1"_s), u"25000"_s);
    QCOMPARE(child<QLineEdit>(&screen, u"payingField_s2"_s)->text(), u"20000"_s);
    QCOMPARE(child<QLabel>(&screen, u"absenceCut_s1"_s)->text(), u"-5,000"_s);
    QCOMPARE(child<QComboBox>(&screen, u"absenceChooser_s1"_s)->currentIndex(), 5);
}

// Takes one salary through refused figures, an overpayment, a failing insert and at last a payment
// that goes through, checking the stored rows at each stage.
void PayrollScreensTest::paymentFlow()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    db.markPresent(u"s1"_s, 2081, 7, 28);
    db.addExpense(u"Staff Advance"_s, u"Ram Thapa"_s, u"Cash"_s, 5000, u"2081-07-05"_s);
    StaffLedgerScreen screen(db.helper());
    screen.resize(1280, 800);
    screen.show();
    QTRY_COMPARE(screen.controller()->allStaff().size(), 1);
    tap(child<QPushButton>(&screen, u"generateButton"_s));
    // 28 of 30 days earn 28,000, and the advance of 5,000 taken in the same month brings that down
    // to 23,000.
    QTRY_COMPARE(fieldText(&screen, u"payingField_s1"_s), u"23000"_s);
    auto *bar = screen.findChild<MessageBar *>();
    MessageBoxes::setAutoAnswer(QMessageBox::Yes);
    // Clears the count of boxes shown, so the zeros checked below speak for this test alone.
    MessageBoxes::resetRecord();

    for (const auto &[typed, refusal] :
         {std::pair{u"abc"_s, u"Paying: \"abc\" is not a number"_s}, std::pair{u""_s, u"Paying: a figure is required"_s},
          std::pair{u"0"_s, u"Paying: an amount of 0 is not a payment"_s},
          std::pair{u"0.001"_s, u"Paying: 0.001 has more than two decimals"_s}}) {
        typeInto(child<QLineEdit>(&screen, u"payingField_s1"_s), typed);
        tap(child<QPushButton>(&screen, u"payButton_s1"_s));
        QTRY_COMPARE(bar->text(), refusal);
        // Overwrites the refusal, so the next round cannot pass on text left in the bar.
        bar->showInfo(u"-"_s);
    }
    QCOMPARE(MessageBoxes::shownCount(), 0);
    // All four refusals came before any write.
    QCOMPARE(payrollRows(db), 0);
    // More than is owed is refused before any confirmation.
    typeInto(child<QLineEdit>(&screen, u"payingField_s1"_s), u"30000"_s);
    tap(child<QPushButton>(&screen, u"payButton_s1"_s));
    QTRY_COMPARE(bar->text(), u"Rs 30,000 is more than the net due of Rs 23,000. Book anything beyond the net due as "
                              "a staff advance."_s);
    QCOMPARE(MessageBoxes::shownCount(), 0);
    QCOMPARE(payrollRows(db), 0);

    // A failing last insert leaves nothing behind: no Accrual, no category.
    db.exec(u"CREATE TRIGGER no_cash BEFORE INSERT ON expenses WHEN NEW.reference_no LIKE 'PAYROLL-%' "
            "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    typeInto(child<QLineEdit>(&screen, u"payingField_s1"_s), u"23000"_s);
    tap(child<QPushButton>(&screen, u"payButton_s1"_s));
    // The trigger's own text must reach the user, not just a general failure.
    QTRY_VERIFY(bar->text().contains(u"disk is full"_s));
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    QCOMPARE(MessageBoxes::lastTitle(), u"Clear Balance: Ram"_s);
    QCOMPARE(MessageBoxes::lastText(), u"Processing: Rs 23,000\nPeriod: Kartik - Kartik 2081"_s);
    // In SQLite, RAISE(ABORT) undoes only the statement that failed. The rows and the category
    // inserted before it are gone only because the whole payment is one transaction.
    QCOMPARE(payrollRows(db), 0);
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM expense_categories WHERE name = 'Salaries'"_s).toInt(), 0);

    db.exec(u"DROP TRIGGER no_cash"_s);
    // The figure is not typed again: the failed attempt left 23000 in the field, ready for a
    // second try.
    tap(child<QPushButton>(&screen, u"payButton_s1"_s));
    QTRY_VERIFY(screen.findChild<QLabel *>(u"paidMark_s1"_s));
    // A payment books three rows under Salaries. The advance sits under Staff Advance and is not
    // counted.
    QCOMPARE(db.query(u"SELECT amount FROM expenses WHERE category_id = (SELECT id FROM expense_categories "
                      "WHERE name = 'Salaries') ORDER BY rowid"_s)
                 .size(),
             3);
    // Once paid, the row is locked, so neither the absences nor the amount can be changed under a
    // booked payment.
    QVERIFY(!child<QComboBox>(&screen, u"absenceChooser_s1"_s)->isEnabled());
    QVERIFY(!child<QLineEdit>(&screen, u"payingField_s1"_s)->isEnabled());
}

// Covers a month with no attendance at all, which earns nothing until someone sets the absences by
// hand.
void PayrollScreensTest::unmarkedMonthIsPaidThroughHandSetAbsences()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    StaffLedgerScreen screen(db.helper());
    screen.resize(1280, 800);
    screen.show();
    QTRY_COMPARE(screen.controller()->allStaff().size(), 1);
    tap(child<QPushButton>(&screen, u"generateButton"_s));
    // Nothing earned yet, and the row says why; its absences stay open.
    QTRY_VERIFY(screen.findChild<QLabel *>(u"payrollReason_s1"_s));
    QCOMPARE(child<QLabel>(&screen, u"payrollReason_s1"_s)->text(), u"no attendance marked"_s);
    // Nothing due because nothing is marked must not look the same as nothing due because it was
    // paid.
    QVERIFY(!screen.findChild<QLabel *>(u"paidMark_s1"_s));
    QVERIFY(child<QComboBox>(&screen, u"absenceChooser_s1"_s)->isEnabled());
    QVERIFY(child<QLineEdit>(&screen, u"payingField_s1"_s)->isEnabled());

    // Setting 2 absences counts the other 28 days as worked: 28 x 1,000 = 28,000.
    choose(child<QComboBox>(&screen, u"absenceChooser_s1"_s), 2);
    QTRY_COMPARE(fieldText(&screen, u"payingField_s1"_s), u"28000"_s);
    MessageBoxes::setAutoAnswer(QMessageBox::Yes);
    tap(child<QPushButton>(&screen, u"payButton_s1"_s));
    QTRY_VERIFY(screen.findChild<QLabel *>(u"paidMark_s1"_s));
    QCOMPARE(db.scalar(u"SELECT SUM(amount) FROM expenses WHERE payment_method = 'Cash'"_s).toDouble(), 28000.0);
    QVERIFY(!child<QComboBox>(&screen, u"absenceChooser_s1"_s)->isEnabled());
}

// Kartik and Mangsir 2081, 30 days each, every day present.
void PayrollScreensTest::twoMonthsProposeWhatTheyOwe()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    db.markPresent(u"s1"_s, 2081, 7, 30);
    db.markPresent(u"s1"_s, 2081, 8, 30);
    StaffLedgerScreen screen(db.helper());
    screen.resize(1280, 800);
    screen.show();
    QTRY_COMPARE(screen.controller()->allStaff().size(), 1);
    answerDatePicker(1, 1);
    tap(child<QPushButton>(&screen, u"toMonthButton"_s));
    QTRY_COMPARE(child<QPushButton>(&screen, u"toMonthButton"_s)->text(), u"To: Mangsir 2081"_s);
    tap(child<QPushButton>(&screen, u"generateButton"_s));
    // Two full months at 30,000 each.
    QTRY_COMPARE(fieldText(&screen, u"payingField_s1"_s), u"60000"_s);
    // Absences may reach every day of the range: 31 are Kartik's 30 and one of Mangsir's.
    QCOMPARE(child<QComboBox>(&screen, u"absenceChooser_s1"_s)->count(), 61);
    // All of Kartik goes, 30,000, and one day of Mangsir, 30,000 / 30 = 1,000. That leaves 60,000
    // - 31,000 = 29,000.
    choose(child<QComboBox>(&screen, u"absenceChooser_s1"_s), 31);
    QTRY_COMPARE(fieldText(&screen, u"payingField_s1"_s), u"29000"_s);
    MessageBoxes::setAutoAnswer(QMessageBox::Yes);
    MessageBoxes::resetRecord();
    tap(child<QPushButton>(&screen, u"payButton_s1"_s));
    QTRY_VERIFY(screen.findChild<QLabel *>(u"paidMark_s1"_s));
    QCOMPARE(MessageBoxes::lastText(), u"Processing: Rs 29,000\nPeriod: Kartik - Mangsir 2081"_s);
    QCOMPARE(db.scalar(u"SELECT SUM(amount) FROM expenses WHERE payment_method = 'Cash'"_s).toDouble(), 29000.0);
}

// Checks the statement's rows, totals and export title for a member with entries in the period,
// then for one with none.
void PayrollScreensTest::statementTab()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000, u"Teaching"_s, u"2024-02-01"_s);
    // The slash in this name is there for the export title checked at the end.
    db.addStaff(u"s2"_s, u"Ha/ri"_s, u"Kc"_s, 20000, u"Teaching"_s, u"2024-01-01"_s);
    // Today is 2081-07-30: the tab opens on 07-01 to 07-30, leaving out the
    // advance before it and the row after it.
    db.addExpense(u"Staff Advance"_s, u"Ram Thapa"_s, u"Cash"_s, 5000, u"2081-06-10"_s);
    db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Accrual"_s, 25000, u"2081-07-08"_s);
    db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Adjustment"_s, 2000, u"2081-07-09"_s);
    db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Cash"_s, 23000, u"2081-07-10"_s);
    db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Cash"_s, 1000, u"2081-08-02"_s);
    StaffLedgerScreen screen(db.helper());
    screen.resize(1280, 800);
    screen.show();
    child<QTabBar>(&screen, u"ledgerTabs"_s)->setCurrentIndex(1);
    QVERIFY(child<QLabel>(&screen, u"noStaffPlaceholder"_s)->isVisible());
    auto *staff = child<QComboBox>(&screen, u"statementStaffChoice"_s);
    QTRY_COMPARE(staff->count(), 2);
    // Ram carries the later date and comes first, which an alphabetical list would not give.
    QCOMPARE(staff->itemText(0), u"Ram Thapa"_s);

    choose(staff, 0);
    auto *table = child<QTableWidget>(&screen, u"statementTable"_s);
    QTRY_VERIFY(table->isVisible());
    // The running balance after each row: 25,000 earned, less the 2,000 cut is 23,000, less 23,000
    // in cash is 0. The rows outside the period add neither a line nor an opening amount.
    QCOMPARE(column(table, 4), (QStringList{u"25,000.00 Cr"_s, u"23,000.00 Cr"_s, u"0.00 Cr"_s}));
    QCOMPARE(column(table, 0).first(), u"2081-07-08"_s);
    // 25,000 earned, the cut apart from the cash handed over.
    QCOMPARE(child<QLabel>(&screen, u"totalEarnings"_s)->text(), u"Rs 25,000.00"_s);
    QCOMPARE(child<QLabel>(&screen, u"totalDeducted"_s)->text(), u"Rs 2,000.00"_s);
    QCOMPARE(child<QLabel>(&screen, u"totalPaid"_s)->text(), u"Rs 23,000.00"_s);
    QCOMPARE(child<QLabel>(&screen, u"netBalance"_s)->text(), u"Rs 0.00 Cr"_s);
    QCOMPARE(child<QLabel>(&screen, u"statementSubtitle"_s)->text(), u"Statement for period: 2081-07-01 to 2081-07-30"_s);
    auto *exportBar = child<DataExportComponent>(&screen, u"statementExport"_s);
    QVERIFY(exportBar->isVisible());
    QCOMPARE(exportBar->title(), u"Ledger_Ram_2081_07"_s);

    // Changing to a member without entries must clear Ram's totals and hide the export, not leave
    // them standing.
    choose(staff, 1);
    QTRY_VERIFY(child<QLabel>(&screen, u"noTransactionsPlaceholder"_s)->isVisible());
    QCOMPARE(child<QLabel>(&screen, u"totalEarnings"_s)->text(), u"Rs 0.00"_s);
    QCOMPARE(child<QLabel>(&screen, u"netBalance"_s)->text(), u"Rs 0.00 Cr"_s);
    QVERIFY(!exportBar->isVisible());
    // A name never leads the export out of the folder the dialog offers.
    QCOMPARE(exportBar->title(), u"Ledger_Ha_ri_2081_07"_s);
}

// The staff chooser lists every name on a click and takes a typed one.
void PayrollScreensTest::statementChooserTakesTypedNames()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000, u"Teaching"_s, u"2024-02-01"_s);
    db.addStaff(u"s2"_s, u"Hari"_s, u"Kc"_s, 20000, u"Teaching"_s, u"2024-01-01"_s);
    db.addExpense(u"Salaries"_s, u"Hari Kc"_s, u"Accrual"_s, 20000, u"2081-07-28"_s);
    StaffLedgerScreen screen(db.helper());
    screen.resize(1280, 800);
    screen.show();
    // The clicks, focus and popup below need a window that is really on the screen, so wait until
    // it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    child<QTabBar>(&screen, u"ledgerTabs"_s)->setCurrentIndex(1);
    auto *staff = child<QComboBox>(&screen, u"statementStaffChoice"_s);
    QTRY_COMPARE(staff->count(), 2);

    QTest::mouseClick(staff->lineEdit(), Qt::LeftButton);
    QTRY_VERIFY(staff->completer()->popup()->isVisible());
    // An empty field offers both names, not just those that match some text.
    QCOMPARE(staff->completer()->completionCount(), 2);
    // Closes the list so that the typing below starts from a plain field.
    staff->completer()->popup()->hide();

    staff->lineEdit()->setFocus();
    QTest::keyClicks(staff->lineEdit(), u"hari k"_s);
    // With the list hidden, Return acts on the typed text and not on an entry picked from the
    // popup.
    staff->completer()->popup()->hide();
    QTest::keyClick(staff->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(child<QTableWidget>(&screen, u"statementTable"_s)->isVisible());
    // The unfinished, lower-case "hari k" is resolved to the full name, and the total below is
    // Hari's own salary.
    QCOMPARE(staff->currentText(), u"Hari Kc"_s);
    QCOMPARE(child<QLabel>(&screen, u"totalEarnings"_s)->text(), u"Rs 20,000.00"_s);
}

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included after
// it or the program will not link.
KOLVANE_TEST_MAIN(PayrollScreensTest)
#include "tst_payroll_screens.moc"
