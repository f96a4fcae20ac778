/*
 * Drives the fee collection page the way an operator does, with keys and clicks on the real
 * widgets, and compares the texts it shows with the rows it writes. Each test fills its own
 * fixture database, opens the page on that database's helper, waits for the window, picks a
 * student through the sidebar search and then acts. Searches, bill lists and payments are answered
 * later through the event loop, so the tests wait with the QTRY macros wherever a result depends
 * on such an answer. Widgets are reached by object name, which makes those names part of what is
 * tested.
 */
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include "FeeFixture.h"
#include "common/TestMain.h"
#include "component/ElidedLabel.h"
#include "component/MessageBar.h"
#include "component/SettleLayouts.h"
#include "core/utils/Decimal.h"
#include "core/utils/MoneyText.h"
#include "features/finance/controllers/AdvanceController.h"
#include "features/finance/controllers/FeeCollectionController.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/screens/AdvancePaymentScreen.h"
#include "features/finance/screens/FeeCollectionScreen.h"

using namespace Qt::StringLiterals;

namespace {

// Looks a widget up by type and object name at any depth below the page. A missing one aborts with
// its name, so callers can use the pointer without a null check. When several share a name, one of
// them is returned.
template<class T>
T *child(QWidget &page, const QString &name)
{
    T *found = page.findChild<T *>(name);
    if (!found)
        qFatal("no widget %s", qPrintable(name));
    return found;
}

// Replaces the field's content by key presses, which raise textEdited as real typing does;
// setText() raises only textChanged. An empty text presses no key and so leaves the old content in
// place.
void typeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Student "s1" of grade 5 with Tuition bills of 1000 (July) and 500 (August).
struct ScreenFixture : FeeFixture {
    ScreenFixture()
    {
        addStudent(u"s1"_s, u"5"_s, u"active"_s, QVariant(), u"7"_s);
        // A second student, so that the search has someone to leave out.
        addStudent(u"s2"_s, u"6"_s, u"active"_s, QVariant(), u"8"_s, u"B"_s, u"Rai"_s);
        addCategory(u"c"_s, u"Tuition"_s, u"Monthly"_s, 1000);
        int n = 0;
        for (const auto &[month, due] : {std::pair{u"2024-07"_s, 1000.0}, std::pair{u"2024-08"_s, 500.0}}) {
            // The bills become inv1 and inv2. due is bound twice, as the amount and as the
            // remaining balance, so both start wholly unpaid.
            db.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, "
                    "category_id, fee_name, billing_month, amount_due, remaining_balance, status, updated_at) "
                    "VALUES (?, ?, 's1', '5', 'A', 'c', 'Tuition', ?, ?, ?, 'Unpaid', ?)"_s,
                    {u"inv%1"_s.arg(++n), RecordConventions::kSchoolKey, month, due, due, stamp()});
        }
    }
};

// Finds s1 through the sidebar and waits for its bills.
void chooseFirstStudent(FeeCollectionScreen &page)
{
    auto *search = child<QLineEdit>(page, u"studentSearchField"_s);
    QTest::keyClicks(search, u"Name-s1"_s);
    auto *results = child<QListView>(page, u"searchResults"_s);
    // "Name-s1" matches one of the fixture's students. Waiting for the single row keeps the click
    // from landing on an earlier or unfinished list.
    QTRY_COMPARE(results->model()->rowCount(), 1);
    QTRY_VERIFY(results->isVisible());
    // Item views take mouse events on their viewport, and visualRect() is given in viewport
    // coordinates. The list has to be visible by now for the rectangle to be of use.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                      results->visualRect(results->model()->index(0, 0)).center());
    // Callers must give s1 exactly two open bills, otherwise this wait runs out.
    QTRY_COMPARE(child<QTableWidget>(page, u"itemizedTable"_s)->rowCount(), 2);
    QCOMPARE(search->text(), u"Name-s1 Thapa"_s);
}

} // namespace

// Each test builds its own fixture and page, so none relies on what an earlier one left behind.
class FeeCollectionScreenTest : public QObject {
    Q_OBJECT
private slots:
    void paymentThroughTheCounter();
    void depositThroughTheWalletTab();
    void payableRowsAddUpToTheTotal();
    void scholarshipLowersTheBillsRaisedAfterIt_data();
    void scholarshipLowersTheBillsRaisedAfterIt();
    void longNameNeverWidensTheTerminal_data();
    void longNameNeverWidensTheTerminal();
};

void FeeCollectionScreenTest::paymentThroughTheCounter()
{
    ScreenFixture fx;
    FeeCollectionScreen page(fx.db.helper());
    page.resize(1280, 800);
    page.show();
    // Visibility checks and clicks need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    chooseFirstStudent(page);

    auto *finalize = child<QPushButton>(page, u"finalizeButton"_s);
    auto *cash = child<QLineEdit>(page, u"cashField"_s);
    auto *bar = child<MessageBar>(page, u"messageBar"_s);
    // Both bills are selected on loading, so the cash field proposes 1000 + 500.
    QCOMPARE(cash->text(), u"1500.00"_s);
    QCOMPARE(child<QLabel>(page, u"netPayableValue"_s)->text(), u"NPR 1500.00"_s);

    // An amount finer than a paisa is refused by name, and nothing is recorded.
    typeInto(cash, u"1499.995"_s);
    QTest::mouseClick(finalize, Qt::LeftButton);
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    QVERIFY2(bar->text().contains(u"CASH PAYMENT"_s), qPrintable(bar->text()));
    // The check happens before anything is written, so the table is still empty.
    QCOMPARE(fx.count(u"SELECT COUNT(*) FROM fee_transactions"_s), 0);

    // 100 off, 1200 in cash: the July bill is settled and August keeps 200.
    auto *discountSwitch = child<QCheckBox>(page, u"discountSwitch"_s);
    discountSwitch->click();
    typeInto(child<QLineEdit>(page, u"discountAmountField"_s), u"100"_s);
    // 100 / 1500 is 6.67 %, shown with one decimal. The new payable of 1400 also overwrites the
    // refused text in the cash field.
    QCOMPARE(child<QLineEdit>(page, u"discountPercentField"_s)->text(), u"6.7"_s);
    QCOMPARE(cash->text(), u"1400.00"_s);
    typeInto(cash, u"1200"_s);
    // 1200 against 1400 payable leaves 200 open, which brings up the warning but does not block
    // the payment.
    QTRY_VERIFY(child<QWidget>(page, u"partialWarning"_s)->isVisible());

    QTest::mouseClick(finalize, Qt::LeftButton);
    QTest::mouseClick(finalize, Qt::LeftButton); // a second press records nothing more
    QTRY_COMPARE(bar->text(), u"Payment Successfully Recorded!"_s);
    // The count is taken after the success message, when the first press has been answered.
    QCOMPARE(fx.count(u"SELECT COUNT(*) FROM fee_transactions"_s), 1);
    const QVariantMap t = fx.db.query(u"SELECT * FROM fee_transactions"_s).value(0);
    // The recorded total includes the discount: 1200 in cash + 100 off = 1300 settled.
    QCOMPARE(t.value(u"total_amount"_s).toDouble(), 1300.0);
    QCOMPARE(t.value(u"discount_amount"_s).toDouble(), 100.0);
    QCOMPARE(t.value(u"cash_amount"_s).toDouble(), 1200.0);
    QCOMPARE(t.value(u"payment_method"_s).toString(), u"Cash"_s);
    QCOMPARE(fx.db.scalar(u"SELECT status FROM fee_invoices WHERE id = 'inv1'"_s).toString(), u"Paid"_s);
    // 1300 less July's 1000 leaves 300 for August, and 500 - 300 = 200.
    QCOMPARE(fx.db.scalar(u"SELECT remaining_balance FROM fee_invoices WHERE id = 'inv2'"_s).toDouble(), 200.0);

    // Reset: nothing selected, the August bill still offered as Partial.
    QTRY_COMPARE(page.controller()->pendingInvoices().size(), 1);
    // After a payment the open bills are loaded but not ticked, unlike after choosing a student.
    // With nothing ticked there is nothing to finalize.
    QVERIFY(page.controller()->selectedIds().isEmpty());
    QVERIFY(!finalize->isEnabled());
    QVERIFY(!discountSwitch->isChecked());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // chips of the earlier list
    // child() returns one match, so the chips of the earlier list must be gone before this lookup.
    QCOMPARE(child<QLabel>(page, u"chipBalance"_s)->text(), u"Bal: Npr. 200.0"_s);
}

void FeeCollectionScreenTest::depositThroughTheWalletTab()
{
    ScreenFixture fx;
    FeeCollectionScreen page(fx.db.helper());
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    chooseFirstStudent(page);

    child<QTabBar>(page, u"collectionTabs"_s)->setCurrentIndex(1);
    // The save bar belongs to collecting fees and must not show beside the deposit form.
    QVERIFY(!child<QWidget>(page, u"saveBar"_s)->isVisible());
    auto *amount = child<QLineEdit>(page, u"depositAmountField"_s);
    auto *deposit = child<QPushButton>(page, u"depositButton"_s);
    auto *bar = child<MessageBar>(page, u"walletMessageBar"_s);

    // setText() is used because one case is the empty text, which typeInto() cannot enter.
    for (const QString &wrong : {QString(), u"abc"_s, u"-5"_s, u"0"_s}) {
        amount->setText(wrong);
        QTest::mouseClick(deposit, Qt::LeftButton);
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QVERIFY2(bar->text().startsWith(u"Deposit Amount"_s), qPrintable(bar->text()));
        // A refused amount stays in the field for the operator to correct.
        QCOMPARE(amount->text(), wrong);
    }
    QCOMPARE(fx.count(u"SELECT COUNT(*) FROM fee_transactions"_s), 0);

    auto *method = child<QComboBox>(page, u"depositMethod"_s);
    method->setCurrentText(u"Bank"_s);
    typeInto(amount, u"1000"_s);
    typeInto(child<QLineEdit>(page, u"depositReferenceField"_s), u"TX-1"_s);
    QTest::mouseClick(deposit, Qt::LeftButton);
    QTest::mouseClick(deposit, Qt::LeftButton); // disabled until the answer
    QTRY_COMPARE(page.advanceController()->balance(), 1000.0);
    QTRY_COMPARE(amount->text(), QString());
    // A deposit settles no bill, so its total is 0 and the money stands in bank_amount alone. A
    // count of 1 also shows that the second click recorded nothing.
    QCOMPARE(fx.count(u"SELECT COUNT(*) FROM fee_transactions WHERE total_amount = 0 AND bank_amount = 1000"_s), 1);
    QTRY_COMPARE(child<QLabel>(page, u"creditLogTitle"_s)->text(), u"Advance Deposit via Bank TX-1"_s);
    auto *summary = child<QTableWidget>(page, u"walletSummaryTable"_s);
    // An id shorter than five characters is used whole.
    QCOMPARE(summary->item(0, 1)->text(), u"STU-S1"_s);
    // The summary is read again after the log; a slow build shows it later.
    QTRY_COMPARE(summary->item(0, 2)->text(), u"NPR 1000.00"_s);

    // Three more movements: three listed, the rest behind "View Full History".
    auto *viewAll = child<QPushButton>(page, u"viewFullHistoryButton"_s);
    QVERIFY(!viewAll->isVisible());
    // Each round waits for its log entry before the next press, since a press made while the
    // button is disabled would be lost. With the first deposit already listed, the rounds expect
    // 2, 3 and 4 entries.
    for (int n = 0; n < 3; ++n) {
        amount->setText(u"10"_s);
        QTest::mouseClick(deposit, Qt::LeftButton);
        QTRY_COMPARE(page.advanceController()->creditLogs().size(), 2 + n);
    }
    QTRY_VERIFY(viewAll->isVisible());
    // Four movements exist by now, but the panel stops at three; the history sheet below lists all
    // four.
    QCOMPARE(child<QWidget>(page, u"recentTransactions"_s)->findChildren<QFrame *>(u"creditLogRow"_s).size(), 3);
    viewAll->click();
    auto *wallet = child<AdvancePaymentScreen>(page, u"advancePaymentScreen"_s);
    QVERIFY(wallet->historySheet());
    QCOMPARE(wallet->historySheet()->findChildren<QFrame *>(u"creditLogRow"_s).size(), 4);
    wallet->historySheet()->close();
}

void FeeCollectionScreenTest::payableRowsAddUpToTheTotal()
{
    ScreenFixture fx;
    // Two bills of 2500, each half paid: the rows show what is left on them.
    fx.db.exec(u"UPDATE fee_invoices SET amount_due = 2500, status = 'Partial', "
               "remaining_balance = CASE id WHEN 'inv1' THEN 1250 ELSE 1200.5 END"_s);
    FeeCollectionScreen page(fx.db.helper());
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    chooseFirstStudent(page);

    auto *table = child<QTableWidget>(page, u"itemizedTable"_s);
    // Payable is the last column, and the header check below guards that assumption.
    const int payable = table->columnCount() - 1;
    QCOMPARE(table->horizontalHeaderItem(payable)->text(), u"PAYABLE"_s);
    // Summed as Decimal, so the comparison with the page's total is free of binary rounding. Each
    // cell must parse as an amount, because the result is dereferenced directly.
    Decimal sum;
    QStringList shown;
    for (int r = 0; r < table->rowCount(); ++r) {
        shown << table->item(r, payable)->text();
        sum += *Decimal::fromText(shown.last());
    }
    QCOMPARE(shown, (QStringList{u"1250.00"_s, u"1200.50"_s}));
    // 1250.00 + 1200.50 = 2450.50. Rows showing the billed 2500 would add up to 5000 and fail
    // here.
    QCOMPARE(u"NPR "_s + MoneyText::fixed(sum, 2), child<QLabel>(page, u"netPayableValue"_s)->text());
    QCOMPARE(child<QLineEdit>(page, u"cashField"_s)->text(), u"2450.50"_s);
}

void FeeCollectionScreenTest::scholarshipLowersTheBillsRaisedAfterIt_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("scholar");
    QTest::addColumn<QString>("payable");
    // On a fee of 2000, 50 % takes off 1000 and leaves 1000.
    QTest::newRow("50 %") << u"Percentage"_s << 50.0 << u"1000.00"_s << u"1000.00"_s;
    // A fixed amount is taken off as it stands: 2000 - 750 = 1250. Here the two results differ, so
    // swapped columns would be noticed.
    QTest::newRow("an amount") << u"Amount"_s << 750.0 << u"750.00"_s << u"1250.00"_s;
}

// Tuition 2,000 a month: Shrawan billed before the scholarship is saved,
// Bhadra after. Bhadra's bill is lowered and records what was taken off;
// Shrawan's keeps its amount; the counter shows both as billed.
void FeeCollectionScreenTest::scholarshipLowersTheBillsRaisedAfterIt()
{
    QFETCH(QString, type);
    QFETCH(double, value);
    QFETCH(QString, scholar);
    QFETCH(QString, payable);
    // The plain FeeFixture is used because the bills have to come from the bill run; ScreenFixture
    // would add its own two.
    FeeFixture fx;
    fx.addStudent(u"s1"_s, u"5"_s, u"active"_s, QVariant(), u"7"_s);
    fx.addCategory(u"c"_s, u"Tuition"_s, u"Monthly"_s, 2000);
    const auto billRun = [&](const QString &month) {
        fx.db.run([=](SqlConnection &c) {
            FeeRepository(c, RecordConventions::kSchoolKey).generateInvoicesForGrade(month, std::nullopt, {});
        });
    };
    // The order of the three steps is the point of the test: bill July, save the scholarship
    // effective from 20 July, then bill August.
    billRun(u"2024-07"_s);
    fx.db.run([=](SqlConnection &c) {
        FeeRepository(c, RecordConventions::kSchoolKey)
            .saveBulkScholarships({{{u"id"_s, u"sch-1"_s}, {u"student_id"_s, u"s1"_s}, {u"name"_s, u"Tuition"_s},
                                    {u"discount_type"_s, type}, {u"discount_value"_s, value},
                                    {u"effective_date"_s, u"2024-07-20"_s}, {u"is_active"_s, 1},
                                    {u"base_fee_at_time"_s, 2000.0}}});
    });
    billRun(u"2024-08"_s);
    // Joins amount due, scholarship and remaining balance into one text with two decimals each, so
    // that one comparison covers all three.
    const auto bill = [&](const QString &month) {
        return fx.db.scalar(u"SELECT printf('%.2f / %.2f / %.2f', amount_due, scholarship_amount, remaining_balance) "
                            "FROM fee_invoices WHERE billing_month = ?"_s, {month}).toString();
    };
    QCOMPARE(bill(u"2024-07"_s), u"2000.00 / 0.00 / 2000.00"_s);
    // amount_due is stored with the scholarship already taken off, so it equals the remaining
    // balance: "1250.00 / 750.00 / 1250.00" for the fixed amount.
    QCOMPARE(bill(u"2024-08"_s), u"%1 / %2 / %1"_s.arg(payable, scholar));

    FeeCollectionScreen page(fx.db.helper());
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    chooseFirstStudent(page);
    auto *table = child<QTableWidget>(page, u"itemizedTable"_s);
    QStringList headers, rows;
    for (int c = 0; c < table->columnCount(); ++c)
        headers << table->horizontalHeaderItem(c)->text();
    QCOMPARE(headers.mid(4), (QStringList{u"BASE FEE"_s, u"SCHOLAR"_s, u"PAYABLE"_s}));
    for (int r = 0; r < table->rowCount(); ++r)
        rows << table->item(r, 4)->text() + u' ' + table->item(r, 5)->text() + u' ' + table->item(r, 6)->text();
    // The table gets back to the full fee by adding the two stored values, 1250 + 750 = 2000. A
    // scholarship is shown with a minus sign, and its absence as a plain 0.00.
    QCOMPARE(rows, (QStringList{u"2000.00 0.00 2000.00"_s, u"2000.00 -%1 %2"_s.arg(scholar, payable)}));
    // July's full 2000 plus August's lowered bill, 3250 in the fixed amount case.
    const Decimal total = *Decimal::fromText(payable) + Decimal(2000);
    QCOMPARE(child<QLabel>(page, u"netPayableValue"_s)->text(), u"NPR "_s + MoneyText::fixed(total, 2));
}

KOLVANE_TEST_MAIN(FeeCollectionScreenTest)
#include "tst_fee_collection_screen.moc"

void FeeCollectionScreenTest::longNameNeverWidensTheTerminal_data()
{
    QTest::addColumn<QString>("lastName");
    // With "Name-s9 " before them, 60 characters and 60 UTF-16 units.
    QTest::newRow("latin") << u"Bartholomew Montgomery-Wallace Ferrers Fitzalan-Howe"_s;
    QTest::newRow("devanagari") << u"\u0930\u093e\u092e\u091a\u0928\u094d\u0926\u094d\u0930 \u092a\u094d\u0930\u0938\u093e\u0926 "
                                   "\u0936\u094d\u0930\u0947\u0937\u094d\u0920 \u092d\u091f\u094d\u091f\u0930\u093e\u0908 "
                                   "\u0915\u094b\u0907\u0930\u093e\u0932\u093e \u0909\u092a\u093e\u0927\u094d\u092f\u093e\u092f "
                                   "\u091c\u0940"_s;
}

void FeeCollectionScreenTest::longNameNeverWidensTheTerminal()
{
    QFETCH(QString, lastName);
    const QString whole = u"Name-s9 "_s + lastName;
    // size() counts UTF-16 units. The check keeps both rows equally long if a name is edited: 8
    // for the prefix and 52 for the last name.
    QCOMPARE(whole.size(), 60);
    ScreenFixture fx;
    fx.addStudent(u"s9"_s, u"5"_s, u"active"_s, QVariant(), u"9"_s, u"A"_s, lastName);
    FeeCollectionScreen page(fx.db.helper());
    // The page's room in a window on a 1366 × 768 laptop at 150 %.
    page.resize(651, 445);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The search is repeated here because chooseFirstStudent() looks for s1 and waits for two
    // bills, while s9 has none.
    QTest::keyClicks(child<QLineEdit>(page, u"studentSearchField"_s), u"Name-s9"_s);
    auto *results = child<QListView>(page, u"searchResults"_s);
    QTRY_COMPARE(results->model()->rowCount(), 1);
    QTRY_VERIFY(results->isVisible());
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                      results->visualRect(results->model()->index(0, 0)).center());
    auto *name = child<ElidedLabel>(page, u"studentName"_s);
    // The label's text() is the whole name even when less of it is painted, so this waits for the
    // student and not for the layout.
    QTRY_COMPARE(name->text(), whole);
    // Widths are meaningful only once the layouts have reacted to the new name.
    settleLayouts();

    auto *terminal = child<QScrollArea>(page, u"terminalScroll"_s);
    // A maximum of 0 means there is nothing to scroll to sideways.
    QCOMPARE(terminal->horizontalScrollBar()->maximum(), 0);
    QVERIFY(terminal->widget()->width() <= terminal->viewport()->width());
    // Cut, with the whole name on hover.
    QVERIFY(name->isCut());
    // A label squeezed to no width at all would not push the page wider either, so some room must
    // remain for the name.
    QVERIFY(name->width() > 0);
}
