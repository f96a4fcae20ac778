/*
 * Drives the income and expenditure screen against a temporary database and reads the outcome from
 * its widgets, found by object name. The tests build a StatementFixture first and the screen on
 * its helper second, so the screen is destroyed before the database it reads. Loads run
 * asynchronously, which is why a test waits for the controller to stop loading before it compares
 * an amount. Two seeded months are followed from the page into the export rows, one of them into
 * the PDF as well; the remaining tests cover an empty database, month ends in the Nepali calendar
 * and a load that fails.
 */
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "StatementFixture.h"
#include "common/PdfText.h"
#include "common/TestMain.h"
#include "component/DataExportComponent.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "features/finance/controllers/FinanceReportController.h"
#include "features/finance/screens/IncomeExpenditureScreen.h"
#include "features/finance/screens/OtherIncomeScreen.h"

using namespace Qt::StringLiterals;

namespace {
// A missing label gives "(none)" rather than a null dereference, so a changed key fails the
// comparison with a readable value.
QString amount(QWidget &screen, const QString &key)
{
    auto *label = screen.findChild<QLabel *>(u"amount_"_s + key);
    return label ? label->text() : u"(none)"_s;
}

// Waits out a load still running, then asks for 1 to 31 August 2024 and waits again. The explicit
// range comes after the picked month so that it is the one in force. A timeout returns from this
// helper alone; the caller goes on to its own comparisons.
void showAugust(IncomeExpenditureScreen &screen)
{
    QTRY_VERIFY(!screen.controller()->isLoading());
    screen.pickStartMonth(NepaliDateTime::fromGregorianDate(QDate(2024, 8, 1)));
    screen.controller()->updateRange(QDateTime(QDate(2024, 8, 1), QTime()), QDateTime(QDate(2024, 8, 31), QTime(12, 0)));
    QTRY_VERIFY(!screen.controller()->isLoading());
}
} // namespace

class FinanceReportScreenTest : public QObject {
    Q_OBJECT
private slots:
    void showsPanesTabsAndExport();
    void emptyBreakdownSaysSo();
    void twelfthMonthEndsTheDayBeforeTheNewYear();
    void failedLoadShowsErrorAndKeepsFigures();
    void twoCountersMonthShowsEachRupeeOnce();
};

void FinanceReportScreenTest::showsPanesTabsAndExport()
{
    StatementFixture f;
    f.seedAugust();
    IncomeExpenditureScreen screen(f.db.helper());
    screen.resize(1280, 900);
    screen.show();
    auto *tabs = screen.findChild<QTabWidget *>(u"financeTabs"_s);
    QVERIFY(tabs);
    QCOMPARE(tabs->tabText(0), u"Financial Statement"_s);
    QCOMPARE(tabs->tabText(1), u"Other Income"_s);
    // The other-income screen is there once its tab is chosen.
    QVERIFY(!screen.findChild<OtherIncomeScreen *>());
    tabs->setCurrentIndex(1);
    QVERIFY(tabs->widget(1)->findChild<OtherIncomeScreen *>());
    tabs->setCurrentIndex(0);

    showAugust(screen);
    // Index 1 is the stack page that shows a loaded month's figures.
    QCOMPARE(screen.findChild<QStackedWidget *>(u"statementStack"_s)->currentIndex(), 1);
    QCOMPARE(amount(screen, u"fee_income"_s), u"Npr 5,000.00"_s);
    // More cash went out than came in, and the minus sign stands after the currency prefix.
    QCOMPARE(amount(screen, u"net_cash"_s), u"Npr -22,500.00"_s);
    QCOMPARE(amount(screen, u"salary_payable"_s), u"Npr 10,000.00"_s);
    QCOMPARE(amount(screen, u"total_outstanding"_s), u"Npr 2,000.00"_s);

    // Shares are rounded one by one to a single decimal: 23000 / 40100 is 57.36 %, shown as 57.4%.
    // The lists are compared in order, so the order of the breakdown rows counts too.
    QStringList shares;
    for (auto *label : screen.findChildren<QLabel *>(u"breakdownShare"_s))
        shares << label->text();
    // 10000, 23000, 5000 and 2100 of 40100.
    QCOMPARE(shares, (QStringList{u"24.9%"_s, u"57.4%"_s, u"12.5%"_s, u"5.2%"_s}));
    QCOMPARE(screen.findChildren<QProgressBar *>(u"breakdownBar"_s).size(), 4);

    DataExportComponent *bar = screen.exportBar();
    QCOMPARE(bar->title(), u"Financial_Statement_2024-08"_s);
    const QList<QStringList> rows = bar->activeData();
    QCOMPARE(rows.size(), 24);
    // Export cells hold the bare number, -22500.00 where the page shows Npr -22,500.00.
    QCOMPARE(rows.at(6), (QStringList{QString(), u"Closing Cash in Hand"_s, u"-22500.00"_s}));
}

void FinanceReportScreenTest::emptyBreakdownSaysSo()
{
    StatementFixture f;
    IncomeExpenditureScreen screen(f.db.helper());
    QTRY_VERIFY(!screen.controller()->isLoading());
    auto *none = screen.findChild<QLabel *>(u"noExpensesLabel"_s);
    QVERIFY(none);
    QCOMPARE(none->text(), u"No expenses recorded."_s);
    QVERIFY(screen.findChildren<QProgressBar *>(u"breakdownBar"_s).isEmpty());
}

void FinanceReportScreenTest::twelfthMonthEndsTheDayBeforeTheNewYear()
{
    StatementFixture f;
    IncomeExpenditureScreen screen(f.db.helper());
    QTRY_VERIFY(!screen.controller()->isLoading());
    screen.pickEndMonth(NepaliDateTime(2081, 12, 1));
    // The expected end is found by stepping back one day from the next year's first day, so the
    // test carries no month length of its own. The range ends at noon of that day.
    const QDate newYear = NepaliDateTime(2082, 1, 1).toGregorianDate();
    QCOMPARE(screen.controller()->endDate(), QDateTime(newYear.addDays(-1), QTime(12, 0)));
    const NepaliDateTime last = NepaliDateTime::fromGregorianDate(newYear.addDays(-1));
    QCOMPARE(last.month(), 12);
    QCOMPARE(last.day(), NepaliDateTime::daysInMonth(2081, 12));

    screen.pickStartMonth(NepaliDateTime(2081, 4, 1));
    // The range is compared before the load has ended: picking a month changes it at once.
    QCOMPARE(screen.controller()->startDate(), NepaliDateTime(2081, 4, 1).toDateTime());
    QCOMPARE(screen.findChild<QPushButton *>(u"startMonthButton"_s)->text().contains(u"Shrawan 2081"_s), true);
    QTRY_VERIFY(!screen.controller()->isLoading());
}

void FinanceReportScreenTest::failedLoadShowsErrorAndKeepsFigures()
{
    StatementFixture f;
    f.seedAugust();
    IncomeExpenditureScreen screen(f.db.helper());
    showAugust(screen);
    QCOMPARE(amount(screen, u"other_income"_s), u"Npr 1,400.00"_s);

    // Without the table the next load fails, and the database's error text names it. That name is
    // what the message bar is searched for below.
    f.db.exec(u"DROP TABLE fee_invoices"_s);
    QTest::mouseClick(screen.findChild<QToolButton *>(u"refreshButton"_s), Qt::LeftButton);
    QTRY_VERIFY(!screen.controller()->isLoading());
    auto *bar = screen.findChild<MessageBar *>(u"messageBar"_s);
    QTRY_VERIFY(bar->text().contains(u"fee_invoices"_s));
    QCOMPARE(screen.findChild<QStackedWidget *>(u"statementStack"_s)->currentIndex(), 1);
    // The failed refresh leaves the amount of the earlier load in place, on the same stack page.
    QCOMPARE(amount(screen, u"other_income"_s), u"Npr 1,400.00"_s);
}

// The page, its export rows and its PDF read the 10,000 two counters took
// beyond a bill once, when the wallet it went to paid a bill.
void FinanceReportScreenTest::twoCountersMonthShowsEachRupeeOnce()
{
    StatementFixture f;
    f.seedTwoCounters();
    IncomeExpenditureScreen screen(f.db.helper());
    screen.resize(1280, 900);
    screen.show();
    showAugust(screen);
    QCOMPARE(amount(screen, u"fee_income"_s), u"Npr 40,000.00"_s);
    QCOMPARE(amount(screen, u"internal_wallet_transfer"_s), u"Npr 10,000.00"_s);
    QCOMPARE(amount(screen, u"cash_received"_s), u"Npr 40,000.00"_s);
    QCOMPARE(amount(screen, u"student_credits"_s), u"Npr 0.00"_s);

    DataExportComponent *bar = screen.exportBar();
    QCOMPARE(bar->activeData().at(0), (QStringList{u"OPERATING SUMMARY"_s, u"Fee Revenue"_s, u"40000.00"_s}));
    QTemporaryDir dir;
    // The file name has to be set before the click, as the export is saved under it and read back
    // from there.
    FileDialogs::setNextFileName(dir.filePath(u"statement.pdf"_s));
    // The spy is connected ahead of the click, or a quick export could emit its signal unseen.
    QSignalSpy saved(bar, &DataExportComponent::exportSaved);
    QTest::mouseClick(bar->findChild<QToolButton *>(u"exportPdfButton"_s), Qt::LeftButton);
    QTRY_COMPARE(saved.count(), 1);
    // Where PDF text cannot be read, the test ends with the saved signal and the export rows.
    if (PdfText::available()) {
        PdfText::keep(dir.filePath(u"statement.pdf"_s), u"financial-statement.pdf"_s);
        const QString text = PdfText::fileText(dir.filePath(u"statement.pdf"_s));
        static const QRegularExpression feeLine(u"Fee Revenue\\s+40000\\.00"_s);
        QVERIFY2(feeLine.match(text).hasMatch(), qPrintable(text));
    }
}

// The class with Q_OBJECT lives in a .cpp, so the moc output has to be included after it.
KOLVANE_TEST_MAIN(FinanceReportScreenTest)
#include "tst_finance_report_screen.moc"
