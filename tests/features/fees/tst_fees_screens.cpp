/*
 * Drives the fee setup and billing pages as a user would, with real widgets on a fixture database.
 * Widgets are found by object name, clicked or typed into, and the results are read from the
 * table, the message bar, the controller and the database. Loads and writes finish later on the
 * event loop, so the tests wait with the QTRY macros before they look at what those produce. The
 * clock is fixed for each test because the billing page takes its month from it.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "FeeFixture.h"
#include "common/TestMain.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/utils/Clock.h"
#include "features/finance/controllers/FeeBillingController.h"
#include "features/finance/controllers/FeeSetupController.h"
#include "features/finance/screens/EventFeePickerDialog.h"
#include "features/finance/screens/FeeBillingScreen.h"
#include "features/finance/screens/FeeEntryDialog.h"
#include "features/finance/screens/FeeSetupScreen.h"

using namespace Qt::StringLiterals;

namespace {
// A cell without an item gives an empty text, so list positions still match table rows.
QStringList column(QTableWidget *table, int col)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << (table->item(r, col) ? table->item(r, col)->text() : QString());
    return out;
}

// The action buttons of the row showing `name`.
QStringList actionsOf(QWidget *page, const QString &name)
{
    // Cells of earlier fills go with the next deferred delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList out;
    // Buttons carry the fee's name as a property, which ties them to a row without knowing its
    // position.
    for (QToolButton *b : page->findChildren<QToolButton *>()) {
        if (b->property("feeName").toString() == name)
            out << b->objectName();
    }
    out.sort();
    return out;
}
} // namespace

class FeesScreensTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so answers and titles recorded by an
    // earlier message box are gone as well.
    void init()
    {
        // 20 July 2024: Shrawan 2081, whose key is 2024-07.
        Clock::setOverride([] {
            return Clock::TimePoint(std::chrono::milliseconds(QDateTime(QDate(2024, 7, 20), QTime(12, 0)).toMSecsSinceEpoch()));
        });
        MessageBoxes::resetRecord();
    }
    void cleanup() { Clock::setOverride({}); }

    void setupReseedsSearchesAndGuardsNames();
    void setupRefusesBadAmounts_data();
    void setupRefusesBadAmounts();
    void setupShowsFailedWrites();
    void lakhFeeSavesUnchanged();

    void billingRunsWithoutDialogAndFilters();
    void billingEventDialog();
    void billingPagesInRollOrder();
    void billingShowsFailedRun();
};

void FeesScreensTest::setupReseedsSearchesAndGuardsNames()
{
    FeeFixture f;
    f.addCategory(u"old"_s, u"Old Fee"_s, u"Monthly"_s, 10);
    // The rows stay in the table marked as deleted, so the page has to judge by live categories
    // and not by an empty table.
    f.db.exec(u"UPDATE fee_categories SET is_deleted = 1"_s);
    FeeSetupScreen page(f.db.helper());
    page.resize(1100, 700);
    page.show();
    auto *table = page.findChild<QTableWidget *>(u"feeTable"_s);
    // Every category deleted: the page recreates the three protected ones, once
    // even with a second load in flight.
    page.controller()->refreshFees();
    QTRY_COMPARE(table->rowCount(), 3);
    QTRY_VERIFY(!page.controller()->isLoading());
    // With two loads under way, seeding twice would show up here as six rows.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_categories WHERE is_deleted = 0"_s), 3);
    QCOMPARE(column(table, 0), (QStringList{u"Admission"_s, u"Exam Fees"_s, u"Fine/Penalty"_s}));
    QCOMPARE(column(table, 3), (QStringList{u"Npr. 0.0"_s, u"Npr. 0.0"_s, u"Npr. 0.0"_s}));

    f.addCategory(u"t"_s, u"Tuition"_s, u"Monthly"_s, 1500, u"5"_s);
    page.controller()->refreshFees();
    QTRY_COMPARE(table->rowCount(), 4);
    // Admission can be edited but not deleted, Fine/Penalty can be neither, and an ordinary fee
    // can be both.
    QCOMPARE(actionsOf(&page, u"Admission"_s), QStringList{u"editFeeButton"_s});
    QCOMPARE(actionsOf(&page, u"Fine/Penalty"_s), QStringList{u"lockedFeeSign"_s});
    QCOMPARE(actionsOf(&page, u"Tuition"_s), (QStringList{u"deleteFeeButton"_s, u"editFeeButton"_s}));

    QTest::keyClicks(page.findChild<QLineEdit *>(u"feeSearchField"_s), u"exam"_s);
    // Read without waiting: the search filters rows already loaded, and it ignores case.
    QCOMPARE(column(table, 0), QStringList{u"Exam Fees"_s});
    page.findChild<QLineEdit *>(u"feeSearchField"_s)->clear();
    page.controller()->setGradeFilter(u"5"_s);
    // The filter matches the fee's own grade only, so the three default fees drop out of the list.
    QCOMPARE(column(table, 0), QStringList{u"Tuition"_s});
    page.controller()->setGradeFilter(u"All"_s);

    // Editing a protected fee cannot change its frequency.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Several rows have a button with this object name, so the right one is picked by its fee
    // name.
    for (QToolButton *b : page.findChildren<QToolButton *>(u"editFeeButton"_s)) {
        if (b->property("feeName") == u"Admission"_s)
            b->click();
    }
    QVERIFY(page.openDialog());
    QVERIFY(!page.openDialog()->findChild<QComboBox *>(u"feeFrequencyCombo"_s)->isEnabled());
    QVERIFY(page.openDialog()->findChild<QLineEdit *>(u"feeNameField"_s)->isReadOnly());
    page.openDialog()->findChild<QLineEdit *>(u"feeAmountField"_s)->setText(u"5000"_s);
    page.openDialog()->findChild<QPushButton *>(u"feeSaveButton"_s)->click();
    // The dialog closes only after the write has finished, so the stored amount can be read
    // straight after this.
    QTRY_VERIFY(!page.openDialog());
    QCOMPARE(f.db.scalar(u"SELECT amount FROM fee_categories WHERE name = 'Admission'"_s).toDouble(), 5000.0);
}

void FeesScreensTest::setupRefusesBadAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("letters") << u"abc"_s << false;
    QTest::newRow("empty") << u""_s << false;
    // Commas are accepted only where grouping allows them; "1,50,0" must not quietly become 1500.
    QTest::newRow("broken grouping") << u"1,50,0"_s << false;
    // Two decimals are the finest step, so the amount is refused and not rounded.
    QTest::newRow("finer than a paisa") << u"1500.005"_s << false;
    QTest::newRow("zero") << u"0"_s << true;
}

void FeesScreensTest::setupRefusesBadAmounts()
{
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    FeeFixture f;
    // One live category keeps the page from creating its defaults, so the row counts below stay at
    // one or two.
    f.addCategory(u"t"_s, u"Tuition"_s, u"Monthly"_s, 1500);
    FeeSetupScreen page(f.db.helper());
    page.show();
    QTRY_VERIFY(!page.controller()->isLoading());
    page.findChild<QPushButton *>(u"createFeeButton"_s)->click();
    FeeEntryDialog *dialog = page.openDialog();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"feeNameField"_s), u"Sports"_s);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"feeAmountField"_s), typed);
    dialog->findChild<QComboBox *>(u"feeFrequencyCombo"_s)->setCurrentText(u"Yearly"_s);
    dialog->findChild<QPushButton *>(u"feeSaveButton"_s)->click();
    auto *bar = page.findChild<MessageBar *>(u"messageBar"_s);
    if (saved) {
        QTRY_VERIFY(!page.openDialog());
        QTRY_COMPARE(page.findChild<QTableWidget *>(u"feeTable"_s)->rowCount(), 2);
        QCOMPARE(f.db.scalar(u"SELECT amount FROM fee_categories WHERE name = 'Sports'"_s).toDouble(), 0.0);
        QCOMPARE(f.db.scalar(u"SELECT frequency FROM fee_categories WHERE name = 'Sports'"_s).toString(), u"Yearly"_s);
        return;
    }
    QTRY_COMPARE(bar->kind(), MessageBar::Kind::Error);
    // The first letter is left out so that both "Amount" and "amount" match.
    QVERIFY2(bar->text().contains(u"mount"_s), qPrintable(bar->text()));
    // After a refusal the dialog stays open with the typed texts, so the user can correct them
    // without starting again.
    QVERIFY(page.openDialog());
    QCOMPARE(dialog->findChild<QLineEdit *>(u"feeNameField"_s)->text(), u"Sports"_s);
    QCOMPARE(dialog->findChild<QLineEdit *>(u"feeAmountField"_s)->text(), typed);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_categories"_s), 1);
}

void FeesScreensTest::setupShowsFailedWrites()
{
    FeeFixture f;
    f.addCategory(u"t"_s, u"Tuition"_s, u"Monthly"_s, 1500);
    f.db.exec(u"CREATE TRIGGER no_deletes BEFORE UPDATE ON fee_categories WHEN NEW.is_deleted = 1 "
              "BEGIN SELECT RAISE(ABORT, 'categories are locked for the audit'); END"_s);
    // Made after the fixture's own category, which this trigger would otherwise block.
    f.db.exec(u"CREATE TRIGGER no_inserts BEFORE INSERT ON fee_categories "
              "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"_s);
    FeeSetupScreen page(f.db.helper());
    page.show();
    auto *table = page.findChild<QTableWidget *>(u"feeTable"_s);
    QTRY_COMPARE(table->rowCount(), 1);
    auto *bar = page.findChild<MessageBar *>(u"messageBar"_s);

    // The answer has to be set before the click, because the question is asked and answered while
    // the click is handled.
    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    page.findChild<QToolButton *>(u"deleteFeeButton"_s)->click();
    QCOMPARE(MessageBoxes::lastTitle(), u"Delete Fee Type?"_s);
    // Deleting is an update of is_deleted, which is why a trigger on updates can stop it. Its text
    // must reach the user.
    QTRY_VERIFY(bar->text().contains(u"categories are locked for the audit"_s));
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    // The row may leave the table only when the database has accepted the delete.
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_categories WHERE is_deleted = 0"_s), 1);

    page.findChild<QPushButton *>(u"createFeeButton"_s)->click();
    FeeEntryDialog *dialog = page.openDialog();
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"feeNameField"_s), u"Sports"_s);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"feeAmountField"_s), u"700"_s);
    dialog->findChild<QPushButton *>(u"feeSaveButton"_s)->click();
    QTRY_VERIFY(bar->text().contains(u"the disk is full"_s));
    QVERIFY(page.openDialog());
    QCOMPARE(dialog->findChild<QLineEdit *>(u"feeAmountField"_s)->text(), u"700"_s);
    // Save must be usable again after the failure, so the user can retry.
    QVERIFY(dialog->findChild<QPushButton *>(u"feeSaveButton"_s)->isEnabled());
}

// Opens a fee and saves it untouched: the text the dialog fills in must parse back to the same
// amount.
void FeesScreensTest::lakhFeeSavesUnchanged()
{
    FeeFixture f;
    f.addCategory(u"t"_s, u"Tuition"_s, u"Monthly"_s, 100000);
    FeeSetupScreen page(f.db.helper());
    page.show();
    auto *table = page.findChild<QTableWidget *>(u"feeTable"_s);
    QTRY_COMPARE(table->rowCount(), 1);
    QCOMPARE(column(table, 3), QStringList{u"Npr. 100000.0"_s});
    page.findChild<QToolButton *>(u"editFeeButton"_s)->click();
    FeeEntryDialog *dialog = page.openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLineEdit *>(u"feeAmountField"_s)->text(), u"100000.0"_s);
    dialog->findChild<QPushButton *>(u"feeSaveButton"_s)->click();
    QTRY_VERIFY(!page.openDialog());
    QCOMPARE(f.db.scalar(u"SELECT amount FROM fee_categories"_s).toDouble(), 100000.0);
}

void FeesScreensTest::billingRunsWithoutDialogAndFilters()
{
    FeeFixture f;
    f.seedSchool();
    // Without event fees there is nothing to choose, so the button starts the run at once.
    f.db.exec(u"DELETE FROM fee_categories WHERE frequency = 'Event-Based'"_s);
    FeeBillingScreen page(f.db.helper());
    page.resize(1280, 800);
    page.show();
    FeeBillingController *c = page.controller();
    QCOMPARE(c->monthKey(), u"2024-07"_s);
    QCOMPARE(c->monthDisplay(), u"Shrawan 2081"_s);
    QTRY_VERIFY(!c->isLoading());
    QTRY_COMPARE(c->feeTypeNames().size(), 7);
    QCOMPARE(page.findChild<QLabel *>(u"emptyLabel"_s)->isVisible(), true);

    page.findChild<QPushButton *>(u"processBillsButton"_s)->click();
    QVERIFY(!page.eventDialog());
    auto *bar = page.findChild<MessageBar *>(u"messageBar"_s);
    QTRY_COMPARE(bar->text(), u"All invoices processed!"_s);
    // The same twenty bills that the repository test expects for a run over all grades.
    QTRY_COMPARE(c->totalRows(), 20);
    QTRY_VERIFY(!c->isLoading());

    // A fee type lists only its own bills: transport bills carry the stop's name.
    auto *feeType = page.findChild<QComboBox *>(u"feeTypeFilter"_s);
    feeType->setCurrentIndex(feeType->findText(u"Tuition"_s));
    // Setting the index in code does not emit activated, which Qt sends only for a user's choice,
    // so it is emitted by hand.
    emit feeType->activated(feeType->currentIndex());
    QTRY_VERIFY(!c->isLoading());
    QCOMPARE(c->totalRows(), 4);
    c->setFeeTypeFilter(std::nullopt);
    QTRY_VERIFY(!c->isLoading());
    QCOMPARE(c->totalRows(), 20);
    c->setGradeFilter(u"Grade 5"_s);
    QTRY_VERIFY(!c->isLoading());
    // Six bills of s5 and five of h5.
    QCOMPARE(c->totalRows(), 11);
    // The section filter narrows the list, never the run.
    c->setSectionFilter(u"B"_s);
    QTRY_VERIFY(!c->isLoading());
    QCOMPARE(c->totalRows(), 0);
}

void FeesScreensTest::billingEventDialog()
{
    FeeFixture f;
    f.seedSchool();
    // Together with the event fee from the seed this makes two, enough to test choosing only one
    // of them.
    f.addCategory(u"e2"_s, u"Sports Day"_s, u"Event-Based"_s, 200);
    FeeBillingScreen page(f.db.helper());
    page.show();
    FeeBillingController *c = page.controller();
    QTRY_COMPARE(c->eventFees().size(), 2);
    QTRY_VERIFY(!c->isLoading());
    // This filter also limits the run: only s10 may be billed below.
    c->setGradeFilter(u"10"_s);
    QTRY_VERIFY(!c->isLoading());

    // Cancel runs nothing.
    page.findChild<QPushButton *>(u"processBillsButton"_s)->click();
    QVERIFY(page.eventDialog());
    page.eventDialog()->findChild<QPushButton *>(u"eventCancelButton"_s)->click();
    QTRY_VERIFY(!page.eventDialog());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_invoices"_s), 0);

    page.findChild<QPushButton *>(u"processBillsButton"_s)->click();
    EventFeePickerDialog *dialog = page.eventDialog();
    auto *all = dialog->findChild<QCheckBox *>(u"selectAllEvents"_s);
    // The checkbox names end in the category id, here e2 and e.
    auto *sports = dialog->findChild<QCheckBox *>(u"eventFee_e2"_s);
    auto *exam = dialog->findChild<QCheckBox *>(u"eventFee_e"_s);
    all->click();
    QVERIFY(sports->isChecked() && exam->isChecked());
    // "Select all" follows the single boxes in both directions: clearing one clears it, and
    // ticking the last one sets it again.
    exam->click();
    QVERIFY(!all->isChecked());
    exam->click();
    QVERIFY(all->isChecked());
    sports->click();
    QCOMPARE(dialog->selectedIds(), QStringList{u"e"_s});
    dialog->findChild<QPushButton *>(u"generateInvoicesButton"_s)->click();
    auto *bar = page.findChild<MessageBar *>(u"messageBar"_s);
    QTRY_COMPARE(bar->text(), u"Invoices for 10 processed!"_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_invoices WHERE category_id = 'e'"_s), 1);
    // The unticked event must not be billed, although it was ticked for a while before.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_invoices WHERE category_id = 'e2'"_s), 0);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_invoices WHERE student_id != 's10'"_s), 0);
}

void FeesScreensTest::billingPagesInRollOrder()
{
    FeeFixture f;
    // The only category, so each of the 31 students gets exactly one bill.
    f.addCategory(u"m"_s, u"Tuition"_s, u"Monthly"_s, 1500);
    // Rolls as text sort 1, 10, 11, ..., 2; the list orders them as numbers.
    for (int i = 31; i >= 1; --i)
        f.addStudent(u"st%1"_s.arg(i), u"4"_s, u"active"_s, QVariant(), QString::number(i), u"A"_s,
                     i == 7 ? QVariant() : QVariant(u"Rai"_s));
    FeeBillingScreen page(f.db.helper());
    page.show();
    FeeBillingController *c = page.controller();
    QTRY_VERIFY(!c->isLoading());
    c->generateBills({});
    QTRY_COMPARE(c->totalRows(), 31);
    QTRY_VERIFY(!c->isLoading());
    auto *table = page.findChild<QTableWidget *>(u"invoiceTable"_s);
    // The students were added from roll 31 down to 1, so neither insertion order nor text order
    // can produce this result.
    QCOMPARE(column(table, 0).mid(0, 4), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    // Index 6 is roll 7, the one student added without a surname.
    QCOMPARE(column(table, 1).at(6), u"N/A"_s);
    QCOMPARE(column(table, 2).at(0), u"4 - A"_s);
    QCOMPARE(column(table, 5).at(0), u"Npr. 1500.0"_s);
    // The search narrows only the page shown.
    QTest::keyClicks(page.findChild<QLineEdit *>(u"invoiceSearchField"_s), u"st20"_s);
    // Roll 20 is on the second page, so searching for it on the first finds nothing.
    QCOMPARE(table->rowCount(), 0);
    page.findChild<QLineEdit *>(u"invoiceSearchField"_s)->clear();

    auto *next = page.findChild<QToolButton *>(u"nextPageButton"_s);
    next->click();
    // The next page has to be loaded before the button is clicked again.
    QTRY_VERIFY(!c->isLoading());
    next->click();
    QTRY_VERIFY(!c->isLoading());
    // Page numbers start at 0. Two pages of 15 hold rolls 1 to 30, which leaves one row for the
    // third.
    QCOMPARE(c->pageIndex(), 2);
    QCOMPARE(page.findChild<QLabel *>(u"pageFooter"_s)->text(), u"Showing 31 to 31 of 31 entries"_s);
    QVERIFY(!next->isEnabled());
    QCOMPARE(column(table, 0), QStringList{u"31"_s});
}

void FeesScreensTest::billingShowsFailedRun()
{
    FeeFixture f;
    f.seedSchool();
    f.db.exec(u"CREATE TRIGGER third_bill_fails BEFORE INSERT ON fee_invoices "
              "WHEN (SELECT COUNT(*) FROM fee_invoices) >= 2 BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    // Removes the event fees so that the click below runs the bills without opening a dialog.
    f.db.exec(u"DELETE FROM fee_categories WHERE frequency = 'Event-Based'"_s);
    FeeBillingScreen page(f.db.helper());
    page.show();
    QTRY_VERIFY(!page.controller()->isLoading());
    page.findChild<QPushButton *>(u"processBillsButton"_s)->click();
    auto *bar = page.findChild<MessageBar *>(u"messageBar"_s);
    QTRY_VERIFY(bar->text().contains(u"disk is full"_s));
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    // The two bills stored before the failure have to be rolled back with the rest.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_invoices"_s), 0);
    // A failed run must also end the loading state, or the page would stay busy.
    QTRY_VERIFY(!page.controller()->isLoading());
    QCOMPARE(page.controller()->totalRows(), 0);
}

KOLVANE_TEST_MAIN(FeesScreensTest)
#include "tst_fees_screens.moc"
