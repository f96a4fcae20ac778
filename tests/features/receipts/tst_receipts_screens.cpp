/*
 * Drives the receipt centre screen and its fee, fee book and wallet tabs the way a clerk would,
 * then checks the cells, labels, footers, dialogs and PDF files that result. Most tests fill their
 * own ReceiptFixture database, build a screen or tab on its helper and find the widgets by object
 * name. Lists and exports finish later than the click that starts them, so a QSignalSpy has to be
 * in place before the action and arrived() is called after it. File dialogs and the system opener
 * are replaced by static recorders shared by the tests, which is why they are set again before
 * each one.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "ReceiptFixture.h"
#include "common/ListedRows.h"
#include "common/PdfText.h"
#include "common/TestMain.h"
#include "component/FileDialogs.h"
#include "component/IconActionDelegate.h"
#include "component/RowWindowModel.h"
#include "component/MessageBar.h"
#include "core/utils/DesktopServices.h"
#include "features/finance/screens/ReceiptCenterScreen.h"
#include "features/finance/screens/ReceiptUIHelper.h"
#include "features/finance/screens/tabs/FeeBookTab.h"
#include "features/finance/screens/tabs/FeesReceiptTab.h"
#include "features/finance/screens/tabs/WalletHistoryTab.h"

using namespace Qt::StringLiterals;

namespace {
// Searches the whole tree below the parent, and a widget of another class with the same name does
// not match. Callers mostly use the result at once, so the warning names the child that was looked
// for before a null pointer stops the run.
template<class T>
T *child(QObject *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qWarning() << "no child" << name;
    return w;
}

// A job that is done before its continuation is attached continues at once,
// so the signal may come before the wait starts. Consumes what came.
bool arrived(QSignalSpy &spy)
{
    const bool ok = !spy.isEmpty() || spy.wait();
    // Without this the old signal would satisfy the next call on the same spy, and the test would
    // read the list before its new rows are in. Several signals waiting together count as one
    // arrival.
    spy.clear();
    return ok;
}

QString cellText(QTableView *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

// Presses icon `action` of `count` in a row's action cell.
void clickAction(QTableView *table, int row, int column, int action, int count)
{
    // visualRect() answers in viewport coordinates, so the click must go to the viewport and not
    // to the table itself, whose origin differs by the headers.
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, IconActionDelegate::iconRect(cell, action, count).center());
}

// Ticks through the model, as the check box in column 0 would, without needing the row to be in
// view. Where the tab reports a selection by signal, the caller waits for it afterwards.
void setTick(QAbstractItemModel *model, int row, bool on)
{
    model->setData(model->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Looks through the top-level windows, since a dialog opened from a tab is a window of its own.
// Hidden ones are passed over, so a closed dialog with the same name is not taken for a new one.
// Returns null while none is open, which lets callers poll it with QTRY_VERIFY.
QDialog *openDialog(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<QDialog *>(w);
    return nullptr;
}
} // namespace

// Qt Test runs the private slots as tests and pairs helpers_data() with helpers() by name. The
// tests keep no members, so what passes between them is limited to the static recorders that
// init() and cleanup() handle.
class ReceiptScreensTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test calls init() before each test and each data row, so a file name queued or
        // recorded by an earlier test cannot leak into this one.
        FileDialogs::resetRecord();
        // The argument is the answer the opener gives: true makes an export report its file as
        // opened, false makes it report the file as saved but not opened.
        DesktopServices::recordCalls(true);
    }
    // Runs after a failed test too, so the recorder does not stay installed behind an early
    // return.
    void cleanup() { DesktopServices::setHook({}); }

    void helpers_data();
    void helpers();
    void receiptRows();
    void centreShowsTabsOnSearchAndCardsOnLoad();
    void centreCategoryAndRange();
    void feesTabPagingSelectionAndCells();
    void receiptDialogAndExport();
    void feeBookPassbookAndStatements();
    void feeBookPaging();
    void feesAllListsThePagedRows();
    void walletGroupsAndSavedButNotOpened();
};

// The functions under test are called here, while the table is built; helpers() then compares two
// finished strings. A new case needs no more than another row.
void ReceiptScreensTest::helpers_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // Digits are grouped the South Asian way, the last three and then in pairs, so 1234567 becomes
    // 12,34,567 and not 1,234,567.
    QTest::newRow("card lakh grouping") << ReceiptCenterScreen::cardMoney(1234567) << u"Npr. 12,34,567"_s;
    QTest::newRow("card zero") << ReceiptCenterScreen::cardMoney(0) << u"Npr. 0"_s;
    // Cards show whole rupees: 999.5 rounds up to 1000, and the grouping is applied to the rounded
    // figure.
    QTest::newRow("card rounds") << ReceiptCenterScreen::cardMoney(999.5) << u"Npr. 1,000"_s;
    QTest::newRow("search and category") << ReceiptCenterScreen::combinedSearch(u"abc"_s, u"Rent"_s) << u"abc Rent"_s;
    QTest::newRow("category alone") << ReceiptCenterScreen::combinedSearch({}, u"Rent"_s) << u"Rent"_s;
    // With no category the search text passes through untouched, its leading blank included; with
    // one, the two are joined by a single blank.
    QTest::newRow("no category") << ReceiptCenterScreen::combinedSearch(u" abc"_s, std::nullopt) << u" abc"_s;
    QTest::newRow("Shrawan in Devanagari") << FeeBookTab::formatNepaliMonth(u"Shrawan"_s) << u"साउन"_s;
    QTest::newRow("Baisakh spelling") << FeeBookTab::formatNepaliMonth(u"Baisakh"_s) << u"वैशाख"_s;
    QTest::newRow("no month") << FeeBookTab::formatNepaliMonth(u"-"_s) << u"-"_s;
    QTest::newRow("unknown month") << FeeBookTab::formatNepaliMonth(u"Annual"_s) << u"Annual"_s;
    // The name takes the first five characters of the first id, so "abcdef" gives "abcde" and the
    // second id plays no part. With no ids the word "batch" stands there instead.
    QTest::newRow("receipt file") << FeesReceiptTab::receiptFileName({u"abcdef"_s, u"zz"_s}, 42) << u"Receipt_abcde_42.pdf"_s;
    QTest::newRow("batch file") << FeesReceiptTab::receiptFileName({}, 42) << u"Receipt_batch_42.pdf"_s;
    // Blanks and the slash both turn into underscores; a slash left in the name would be read as a
    // folder separator.
    QTest::newRow("statement stem") << WalletHistoryTab::statementStem({{u"student_name"_s, u"Ram Bahadur K/C"_s}})
                                    << u"Statement_Ram_Bahadur_K_C"_s;
    QTest::newRow("no date") << FeesReceiptTab::toBS({}) << u"-"_s;
    // Text that cannot be read as a date comes back as it was, while a missing date becomes a
    // dash.
    QTest::newRow("unreadable date") << FeesReceiptTab::toBS(u"soon"_s) << u"soon"_s;
}

void ReceiptScreensTest::helpers()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void ReceiptScreensTest::receiptRows()
{
    // The builders hand back a widget without a parent, so the test has to own it.
    std::unique_ptr<QWidget> total(ReceiptUIHelper::buildTotalSection(1500));
    const auto values = total->findChildren<QLabel *>(u"receiptItemValue"_s);
    QCOMPARE(values.size(), 1);
    // The total is formatted with two decimals and no digit grouping, unlike the cards of the
    // centre screen.
    QCOMPARE(values.first()->text(), u"Npr. 1500.00"_s);
    QVERIFY(values.first()->font().bold());
    std::unique_ptr<QWidget> row(ReceiptUIHelper::buildItemRow(u"Paid To"_s, u"1234.5"_s));
    QCOMPARE(row->findChild<QLabel *>(u"receiptItemLabel"_s)->text(), u"Paid To"_s);
    QVERIFY(!row->findChild<QLabel *>(u"receiptItemValue"_s)->font().bold());
}

// Walks the centre through its two pages: index 0 of the stack is the placeholder, index 1 the
// tabs. Search text or loaded data brings up the tabs, and the summary cards need a tab that has
// them.
void ReceiptScreensTest::centreShowsTabsOnSearchAndCardsOnLoad()
{
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    // The first two amounts add up to the received card, 1234000 + 567 = 1234567, and the third,
    // 100, is the credit shown on the wallet card.
    f.payment(u"p1"_s, u"s1"_s, u"2024-07-20T10:00:00.000"_s, 1234000, 567, 100);
    // Declared before the screen because the callback holds it by reference, so it outlives the
    // screen.
    bool wentBack = false;
    ReceiptCenterScreen screen(f.db.helper(), [&] { wentBack = true; });
    screen.resize(1200, 800);
    screen.show();
    // The placeholder is a page of the stack, and a stacked widget is the parent of its pages, so
    // the stack can be reached without a name of its own.
    auto *stack = qobject_cast<QStackedWidget *>(child<QWidget>(&screen, u"receiptPlaceholder"_s)->parentWidget());
    QVERIFY(stack);
    QCOMPARE(stack->currentIndex(), 0);
    QVERIFY(!child<QWidget>(&screen, u"summaryCards"_s)->isVisible());

    // Typing shows the tab at once, with zero cards until LOAD DATA.
    QTest::keyClicks(child<QLineEdit>(&screen, u"receiptSearch"_s), u"Asha"_s);
    // Checked without waiting, since the page changes within the key press; the rows come from the
    // database later and are polled for below.
    QCOMPARE(stack->currentIndex(), 1);
    auto *fees = qobject_cast<FeesReceiptTab *>(screen.tabView(ReceiptCenterScreen::Fees));
    QVERIFY(fees);
    QTRY_COMPARE(fees->model()->rowCount(), 1);
    QVERIFY(child<QWidget>(&screen, u"summaryCards"_s)->isVisible());
    QCOMPARE(child<QWidget>(&screen, u"receivedCard"_s)->findChild<QLabel *>(u"cardValue"_s)->text(), u"Npr. 0"_s);
    // Not loaded: clearing the search puts the placeholder back.
    child<QLineEdit>(&screen, u"receiptSearch"_s)->clear();
    QCOMPARE(stack->currentIndex(), 0);
    QVERIFY(!child<QWidget>(&screen, u"summaryCards"_s)->isVisible());

    QSignalSpy summary(&screen, &ReceiptCenterScreen::summaryShown);
    QTest::mouseClick(child<QPushButton>(&screen, u"loadDataButton"_s), Qt::LeftButton);
    QVERIFY(arrived(summary));
    QCOMPARE(child<QWidget>(&screen, u"receivedCard"_s)->findChild<QLabel *>(u"cardValue"_s)->text(), u"Npr. 12,34,567"_s);
    QCOMPARE(child<QWidget>(&screen, u"itemsCard"_s)->findChild<QLabel *>(u"cardValue"_s)->text(), u"1"_s);
    QCOMPARE(child<QWidget>(&screen, u"walletUsedCard"_s)->findChild<QLabel *>(u"cardValue"_s)->text(), u"Npr. 100"_s);

    // Loaded and the search cleared: the tabs stay. A tab change clears loaded,
    // so the placeholder returns; LOAD DATA on the fee book shows no cards.
    child<QLineEdit>(&screen, u"receiptSearch"_s)->clear();
    QCOMPARE(stack->currentIndex(), 1);
    child<QTabBar>(&screen, u"receiptTabs"_s)->setCurrentIndex(ReceiptCenterScreen::FeeBook);
    QCOMPARE(stack->currentIndex(), 0);
    QVERIFY(!screen.isLoaded());
    QTest::mouseClick(child<QPushButton>(&screen, u"loadDataButton"_s), Qt::LeftButton);
    // The summary signal comes for the fee book as well, although no cards are shown, so it can
    // serve as the end of loading on either tab.
    QVERIFY(arrived(summary));
    QCOMPARE(stack->currentIndex(), 1);
    QVERIFY(!child<QWidget>(&screen, u"summaryCards"_s)->isVisible());
    QVERIFY(qobject_cast<FeeBookTab *>(screen.tabView(ReceiptCenterScreen::FeeBook)));

    QTest::mouseClick(child<QToolButton>(&screen, u"backButton"_s), Qt::LeftButton);
    QVERIFY(wentBack);
}

void ReceiptScreensTest::centreCategoryAndRange()
{
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s, u"5"_s);
    f.student(u"s2"_s, u"Bina"_s, u"6"_s);
    // Both rows hold "abc" and "Rent", but just i2 has "abc Rent" as running text, in
    // received_from. That separates a search for one joined text, giving 300, from a search that
    // filters by category, which would give 500.
    f.db.exec(u"INSERT INTO other_income (id, school_id, category, amount, income_date, received_from) VALUES "
              "('i1', ?, 'Rent', 500, '2024-07-20T00:00:00.000', 'abc'), "
              "('i2', ?, 'Canteen', 300, '2024-07-21T00:00:00.000', 'abc Rent hall')"_s,
              {RecordConventions::kSchoolKey, RecordConventions::kSchoolKey});
    ReceiptCenterScreen screen(f.db.helper());
    screen.show();
    QSignalSpy lists(&screen, &ReceiptCenterScreen::dropdownsShown);
    auto *classes = child<QComboBox>(&screen, u"classFilter"_s);
    // Three entries: "All Class" and the classes 5 and 6 of the two students.
    QTRY_COMPARE(classes->count(), 3);
    // Drops the signal of the first fill, so that the wait after the tab change below is for the
    // lists of the new tab.
    lists.clear();
    QCOMPARE(classes->itemText(0), u"All Class"_s);
    QCOMPARE(classes->currentIndex(), -1); // the hint "Class"
    QVERIFY(!child<QComboBox>(&screen, u"categoryFilter"_s)->isVisible());

    // A range picked on one tab stays for the others; the class does not.
    ReceiptCenterScreen::setNextDateRange(GregorianDateRange{QDate(2024, 7, 1).startOfDay(), QDate(2024, 7, 31).startOfDay()});
    QTest::mouseClick(child<QPushButton>(&screen, u"dateRangeButton"_s), Qt::LeftButton);
    QCOMPARE(child<QPushButton>(&screen, u"dateRangeButton"_s)->text(), u"Date Applied"_s);
    classes->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by a user, so
    // the test emits it. The category below needs the same.
    emit classes->activated(2);
    child<QTabBar>(&screen, u"receiptTabs"_s)->setCurrentIndex(ReceiptCenterScreen::Income);
    QVERIFY(arrived(lists));
    QCOMPARE(child<QPushButton>(&screen, u"dateRangeButton"_s)->text(), u"Date Applied"_s);
    auto *category = child<QComboBox>(&screen, u"categoryFilter"_s);
    QVERIFY(category->isVisible());
    QCOMPARE(category->count(), 3);

    // "abc" with the category Rent searches for "abc Rent" as one text.
    QTest::keyClicks(child<QLineEdit>(&screen, u"receiptSearch"_s), u"abc"_s);
    const int rent = category->findText(u"Rent"_s);
    category->setCurrentIndex(rent);
    emit category->activated(rent);
    QSignalSpy summary(&screen, &ReceiptCenterScreen::summaryShown);
    QTest::mouseClick(child<QPushButton>(&screen, u"loadDataButton"_s), Qt::LeftButton);
    QVERIFY(arrived(summary));
    QCOMPARE(child<QWidget>(&screen, u"itemsCard"_s)->findChild<QLabel *>(u"cardValue"_s)->text(), u"1"_s);
    QCOMPARE(child<QWidget>(&screen, u"totalVolumeCard"_s)->findChild<QLabel *>(u"cardValue"_s)->text(), u"Npr. 300"_s);
}

void ReceiptScreensTest::feesTabPagingSelectionAndCells()
{
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s, u"5"_s);
    f.student(u"s2"_s, u"Bina"_s, u"6"_s);
    // Payment 0 is the odd one: another student and class, the latest date and an amount of 2.5.
    // For the others i % 28 + 1 keeps the day valid in July, and the minute i keeps the stamps
    // apart when a day comes round again, as for payments 1 and 29, both on the 2nd.
    for (int i = 0; i < 31; ++i)
        f.payment(u"p%1"_s.arg(i, 2, 10, QLatin1Char('0')), i == 0 ? u"s2"_s : u"s1"_s,
                  i == 0 ? u"2024-08-15T10:00:00.000"_s
                         : u"2024-07-%1T10:%2:00.000"_s.arg(i % 28 + 1, 2, 10, QLatin1Char('0')).arg(i, 2, 10, QLatin1Char('0')),
                  i == 0 ? 2.5 : 100);
    FeesReceiptTab tab(f.db.helper());
    tab.resize(1100, 700);
    tab.show();
    QSignalSpy shown(&tab, &FeesReceiptTab::rowsShown);
    tab.setInputs({}, {}, {}, {}, {});
    QVERIFY(arrived(shown));
    auto *next = child<QToolButton>(&tab, u"nextPageButton"_s);
    // Each page is read from the database as it is asked for.
    QCOMPARE(tab.model()->rowCount(), 15);
    QCOMPARE(tab.total(), 31);
    QTest::mouseClick(next, Qt::LeftButton);
    QVERIFY(arrived(shown));
    // Newest first, page 1 holds p00 of August and then p27 down to p14, fifteen rows in all, so
    // page 2 opens with p13.
    QCOMPARE(tab.model()->rowAt(0)->value(u"id"_s).toString(), u"p13"_s);
    QTest::mouseClick(next, Qt::LeftButton);
    QVERIFY(arrived(shown));
    // 31 rows at fifteen a page leave one row on the third page.
    QCOMPARE(child<QLabel>(&tab, u"pageFooter"_s)->text(), u"Showing 31 to 31 of 31"_s);
    QCOMPARE(child<QLabel>(&tab, u"pageNumber"_s)->text(), u"Page 3 of 3"_s);
    QVERIFY(!next->isEnabled());
    auto *table = child<QTableView>(&tab, u"receiptTable"_s);
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(cellText(table, 0, 5), u"100"_s);
    QCOMPARE(cellText(table, 0, 6), u"0"_s); // no credit, no minus

    // The heading tick on page 3 takes every page; the export button counts them.
    QSignalSpy selected(&tab, &FeesReceiptTab::selectionShown);
    child<QCheckBox>(&tab, u"selectAllBox"_s)->click();
    QVERIFY(arrived(selected));
    QCOMPARE(tab.selectedCount(), 31);
    QCOMPARE(child<QToolButton>(&tab, u"exportSelectedButton"_s)->text(), u"Export PDF (31)"_s);

    // A narrower filter leaves one row: the page falls back to the last one,
    // and the selection outlives the filter.
    tab.setInputs({}, u"6"_s, {}, {}, {});
    QVERIFY(arrived(shown));
    QCOMPARE(child<QLabel>(&tab, u"pageNumber"_s)->text(), u"Page 1 of 1"_s);
    QCOMPARE(cellText(table, 0, 5), u"3"_s); // 2.5 rounds half away from zero
    QCOMPARE(cellText(table, 0, 4), u"6-A"_s);
    QCOMPARE(tab.selectedCount(), 31);
    // The heading box is cleared by the new filter although the one row shown is still among the
    // 31 selected, so the box cannot be used to tell what an export would take.
    QVERIFY(!child<QCheckBox>(&tab, u"selectAllBox"_s)->isChecked());

    tab.setInputs(u"nobody"_s, {}, {}, {}, {});
    QVERIFY(arrived(shown));
    QVERIFY(child<QLabel>(&tab, u"emptyLabel"_s)->isVisible());
}

void ReceiptScreensTest::receiptDialogAndExport()
{
    // QSKIP leaves the whole test, the dialog checks included, not just the steps that read a PDF.
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    f.invoice(u"a"_s, u"s1"_s, 1500, 0, u"2024-07"_s, u"2024-07-20T10:00:00.000"_s, u"Paid"_s);
    f.invoice(u"b"_s, u"s1"_s, 800, 500, u"2024-08"_s, u"2024-07-20T10:00:00.000"_s, u"Partial"_s);
    // The subtotal is what was settled in all, 1500 + 0 + 200 of credit + 100 of discount = 1800.
    // Taking off discount and credit again gives the 1500 printed as net paid. It covers bills a
    // and b, whose open amounts, 0 and 500, make the outstanding 500.
    f.payment(u"p1"_s, u"s1"_s, u"2024-07-20T10:00:00.000"_s, 1500, 0, 200, 100, u"a,b"_s);
    // One day older than p1, so it is listed below it: p1 is row 0 and p2 row 1 in the clicks that
    // follow.
    f.payment(u"p2"_s, u"s1"_s, u"2024-07-19T10:00:00.000"_s, 100);
    FeesReceiptTab tab(f.db.helper());
    tab.resize(1100, 700);
    tab.show();
    QSignalSpy shown(&tab, &FeesReceiptTab::rowsShown);
    tab.setInputs({}, {}, {}, {}, {});
    QVERIFY(arrived(shown));

    auto *table = child<QTableView>(&tab, u"receiptTable"_s);
    // Of the two icons in column 8, icon 0 opens the detail dialog and icon 1, used further down,
    // exports the receipt directly.
    clickAction(table, 0, 8, 0, 2);
    QTRY_VERIFY(openDialog(u"receiptDetailDialog"_s));
    QDialog *dialog = openDialog(u"receiptDetailDialog"_s);
    QCOMPARE(child<QLabel>(dialog, u"subtotalValue"_s)->text(), u"1800.0"_s);
    QCOMPARE(child<QLabel>(dialog, u"discountValue"_s)->text(), u"-100.0"_s);
    QCOMPARE(child<QLabel>(dialog, u"creditValue"_s)->text(), u"-200.0"_s);
    QCOMPARE(child<QLabel>(dialog, u"outstandingLabel"_s)->text(), u"Outstanding: NPR 500.0"_s);

    // PRINT saves the full voucher and opens it; the dialog stays.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"r.pdf"_s);
    FileDialogs::setNextFileName(path);
    QSignalSpy exported(&tab, &FeesReceiptTab::exportFinished);
    QTest::mouseClick(child<QPushButton>(dialog, u"printReceiptButton"_s), Qt::LeftButton);
    QVERIFY(arrived(exported));
    QVERIFY(FileDialogs::lastSuggestedName().startsWith(u"Receipt_p1_"_s));
    // The count runs on through the test, so the same 1 after the failed exports below means that
    // nothing further was opened.
    QCOMPARE(DesktopServices::recordedCalls().size(), 1);
    // simplified() folds line breaks and runs of blanks into single blanks, so a phrase can be
    // found however the PDF lays out its columns.
    const QString text = PdfText::fileText(path).simplified();
    QVERIFY2(text.contains(u"NET CASH/BANK PAID NPR 1500.00"_s), qPrintable(text));
    QVERIFY(text.contains(u"Shrawan 2081"_s));
    QVERIFY(text.contains(u"TEST SCHOOL"_s));
    dialog->close();

    // Cancelling the save dialog writes nothing and opens nothing, and the
    // working file the receipts were drawn into goes; so does a save that
    // cannot be written, which leaves no file.
    // Tests running beside this one draw working files too: count in a
    // temporary folder of this test's own.
    QTemporaryDir ownTemp;
    // qgetenv() gives an empty result both for a variable that is unset and for one set to
    // nothing, so which of the two it was is kept separately.
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", ownTemp.path().toUtf8());
    // A failing QVERIFY returns at once, and the guard restores the variable on that path too. It
    // is declared after ownTemp and therefore runs before that folder is removed, so the variable
    // does not go on naming a folder that is gone.
    const auto restoreTemp = qScopeGuard([&] { hadTemp ? qputenv("TMPDIR", oldTemp) : qunsetenv("TMPDIR"); });
    const auto workingFiles = [] { return QDir(QDir::tempPath()).entryList({u"kolvane-*.pdf"_s}).size(); };
    const qsizetype working = workingFiles();
    FileDialogs::setNextFileName({});
    clickAction(table, 1, 8, 1, 2);
    // The signal comes for an export that wrote nothing as well, so the wait ends in the same way
    // as after a success.
    QVERIFY(arrived(exported));
    QCOMPARE(DesktopServices::recordedCalls().size(), 1);
    // Polled, because the working file may be removed shortly after the signal.
    QTRY_COMPARE(workingFiles(), working);
    // The folder "missing" is never created, so the file cannot be opened for writing.
    const QString unwritable = dir.filePath(u"missing/r.pdf"_s);
    FileDialogs::setNextFileName(unwritable);
    clickAction(table, 1, 8, 1, 2);
    QVERIFY(arrived(exported));
    QVERIFY(!QFile::exists(unwritable));
    QCOMPARE(DesktopServices::recordedCalls().size(), 1);
    QTRY_COMPARE(workingFiles(), working);

    // The heading box and "Standard Receipts": one file, the receipts in the
    // list's order, each read with its bill lines as it is drawn.
    QSignalSpy selected(&tab, &FeesReceiptTab::selectionShown);
    child<QCheckBox>(&tab, u"selectAllBox"_s)->click();
    QVERIFY(arrived(selected));
    QCOMPARE(tab.selectedCount(), 2);
    const QString bulk = dir.filePath(u"bulk.pdf"_s);
    FileDialogs::setNextFileName(bulk);
    // Triggering the action directly avoids opening the menu, whose own event loop could hold up
    // the test.
    child<QMenu>(&tab, u"exportMenu"_s)->actions().first()->trigger();
    QVERIFY(arrived(exported));
    const QString both = PdfText::fileText(bulk).simplified();
    // indexOf() gives -1 for text that is absent. The first check catches a missing P1, and a
    // missing P2 fails the comparison, so passing proves both presence and order.
    QVERIFY2(both.indexOf(u"ID: P1"_s) >= 0 && both.indexOf(u"ID: P1"_s) < both.indexOf(u"ID: P2"_s), qPrintable(both));
    QVERIFY(both.contains(u"Shrawan 2081"_s));
    // The suggested name follows the first receipt in the file, p1 here and p2 once the order is
    // turned round below.
    QCOMPARE(FileDialogs::lastSuggestedName().left(11), u"Receipt_p1_"_s);

    // Ticked by hand, the receipts come in the order ticked.
    child<QCheckBox>(&tab, u"selectAllBox"_s)->click();
    QVERIFY(arrived(selected));
    // The lower row is ticked first, so the order of ticking differs from the order of the list
    // and the two cannot be confused in the file.
    setTick(table->model(), 1, true);
    QVERIFY(arrived(selected));
    setTick(table->model(), 0, true);
    QVERIFY(arrived(selected));
    FileDialogs::setNextFileName(bulk);
    child<QMenu>(&tab, u"exportMenu"_s)->actions().first()->trigger();
    QVERIFY(arrived(exported));
    const QString picked = PdfText::fileText(bulk).simplified();
    QVERIFY2(picked.indexOf(u"ID: P2"_s) >= 0 && picked.indexOf(u"ID: P2"_s) < picked.indexOf(u"ID: P1"_s),
             qPrintable(picked));
    QCOMPARE(FileDialogs::lastSuggestedName().left(11), u"Receipt_p2_"_s);

    // A dues read that fails says so instead of showing a false nought.
    f.db.exec(u"UPDATE fee_transactions SET invoice_ids = '' WHERE id = 'p2'"_s);
    // With the table renamed, a query on fee_invoices fails while the payment itself can still be
    // read, so the dialog opens and lacks just its dues.
    f.db.exec(u"ALTER TABLE fee_invoices RENAME TO fee_invoices_gone"_s);
    clickAction(table, 1, 8, 0, 2);
    QTRY_VERIFY(openDialog(u"receiptDetailDialog"_s));
    QCOMPARE(child<QLabel>(openDialog(u"receiptDetailDialog"_s), u"outstandingLabel"_s)->text(),
             u"Outstanding: unavailable"_s);
    openDialog(u"receiptDetailDialog"_s)->close();
}

void ReceiptScreensTest::feeBookPassbookAndStatements()
{
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    f.student(u"s2"_s, u"Bina"_s);
    // The bill of 1000 is met in full by p1: 600 paid, 300 of credit and 100 of discount. Bina has
    // paid 250 with no bill, so her balance is negative, meaning paid ahead, and is drawn in its
    // own colour.
    f.invoice(u"a"_s, u"s1"_s, 1000, 0, u"2024-07"_s, u"2024-09-05T10:00:00.000"_s, u"Paid"_s);
    f.payment(u"p1"_s, u"s1"_s, u"2024-09-05T10:00:00.000"_s, 600, 0, 300, 100);
    f.payment(u"p2"_s, u"s2"_s, u"2024-09-05T10:00:00.000"_s, 250);
    FeeBookTab tab(f.db.helper());
    tab.resize(1000, 700);
    tab.show();
    QSignalSpy shown(&tab, &FeeBookTab::directoryShown);
    tab.setInputs({}, {}, {});
    QVERIFY(arrived(shown));
    auto *table = child<QTableView>(&tab, u"directoryTable"_s);
    QCOMPARE(table->model()->rowCount(), 2);
    QCOMPARE(cellText(table, 0, 4), u"Rs. 0.0"_s);
    QCOMPARE(cellText(table, 1, 4), u"Rs. -250.0"_s);
    QCOMPARE(table->model()->index(1, 4).data(Qt::ForegroundRole).value<QColor>(), QColor(0x2E, 0x7D, 0x32));

    QSignalSpy passbook(&tab, &FeeBookTab::passbookShown);
    clickAction(table, 0, 5, 0, 1);
    QVERIFY(arrived(passbook));
    QDialog *dialog = openDialog(u"passbookDialog"_s);
    QVERIFY(dialog);
    auto *book = child<QTableWidget>(dialog, u"passbookTable"_s);
    // One row for the bill and one for each part of the payment that is not zero: paid, credit and
    // discount.
    QCOMPARE(book->rowCount(), 4);
    // The bill is placed by its month, 2024-07, which falls in the fourth Nepali month, and not by
    // its stamp of 5 September.
    QCOMPARE(book->item(0, 0)->text(), u"2081-04-01"_s);
    QCOMPARE(book->item(0, 1)->text(), u"साउन"_s);
    QCOMPARE(book->item(1, 1)->text(), u"-"_s);
    QCOMPARE(book->item(3, 3)->text(), u"Discount / Scholarship"_s);
    // The running balance ends at 1000 - 600 - 300 - 100 = 0.
    QCOMPARE(book->item(3, 6)->text(), u"0.0"_s);
    // Total dues is the sum billed, not what is still owed; the balance beside it shows that.
    QCOMPARE(child<QLabel>(dialog, u"totalDues"_s)->text(), u"Rs. 1000"_s);
    QCOMPARE(child<QLabel>(dialog, u"passbookBalance"_s)->text(), u"Rs. 0.0"_s);

    QTemporaryDir dir;
    FileDialogs::setNextFileName(dir.filePath(u"one.pdf"_s));
    QSignalSpy exported(&tab, &FeeBookTab::exportFinished);
    QTest::mouseClick(child<QPushButton>(dialog, u"generatePdfButton"_s), Qt::LeftButton);
    QVERIFY(arrived(exported));
    QCOMPARE(FileDialogs::lastSuggestedName(), u"Asha_Thapa_Statement.pdf"_s);
    // The dash stands in the empty charge column, followed by the discount of 100 and the balance
    // left after it.
    QVERIFY(PdfText::fileText(dir.filePath(u"one.pdf"_s)).simplified().contains(u"Discount / Scholarship - 100 0.00"_s));
    dialog->close();

    // Ticking both and exporting gives one file, a student a page.
    QSignalSpy ticked(&tab, &FeeBookTab::selectionShown);
    child<QCheckBox>(&tab, u"selectAllBox"_s)->click();
    QVERIFY(arrived(ticked));
    QCOMPARE(child<QLabel>(&tab, u"selectedCount"_s)->text(), u"2 selected"_s);
    FileDialogs::setNextFileName(dir.filePath(u"bulk.pdf"_s));
    QTest::mouseClick(child<QPushButton>(&tab, u"exportSelectedButton"_s), Qt::LeftButton);
    QVERIFY(arrived(exported));
    QVERIFY(FileDialogs::lastSuggestedName().startsWith(u"Bulk_Fee_Statement_"_s));
    QCOMPARE(PdfText::filePages(dir.filePath(u"bulk.pdf"_s)), 2);

    // New filters reload the directory and drop the ticks.
    tab.setInputs(u"Bina"_s, {}, {});
    QVERIFY(arrived(shown));
    QCOMPARE(table->model()->rowCount(), 1);
    // Unlike the fees tab, where the selection outlives a filter, the fee book forgets its ticks,
    // so an export after filtering starts from nothing.
    QCOMPARE(tab.selectedCount(), 0);
}

void ReceiptScreensTest::feeBookPaging()
{
    ReceiptFixture f;
    // Ids and names are padded to two digits so that sorting them as text gives the same order as
    // counting.
    for (int i = 0; i < 31; ++i)
        f.student(u"s%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"Name%1"_s.arg(i, 2, 10, QLatin1Char('0')));
    FeeBookTab tab(f.db.helper());
    tab.resize(1000, 700);
    tab.show();
    QSignalSpy shown(&tab, &FeeBookTab::directoryShown);
    QSignalSpy ticked(&tab, &FeeBookTab::selectionShown);
    tab.setInputs({}, {}, {});
    QVERIFY(arrived(shown));
    auto *table = child<QTableView>(&tab, u"directoryTable"_s);
    auto *range = child<QLabel>(&tab, u"pageFooter"_s);
    auto *prev = child<QToolButton>(&tab, u"prevPageButton"_s);
    auto *next = child<QToolButton>(&tab, u"nextPageButton"_s);
    auto *all = child<QCheckBox>(&tab, u"selectAllBox"_s);
    QCOMPARE(range->text(), u"1-15 of 31"_s);
    QVERIFY(!prev->isEnabled());
    // Turns one page and checks the footer. A failed check inside a lambda leaves the lambda
    // alone, so the test is marked as failed but runs on.
    const auto turn = [&](QToolButton *arrow, const QString &footer) {
        QTest::mouseClick(arrow, Qt::LeftButton);
        QVERIFY(arrived(shown));
        QCOMPARE(range->text(), footer);
    };

    // The heading box ticks the page in view and shows its state; the
    // other pages' ticks stay.
    setTick(table->model(), 0, true);
    QVERIFY(arrived(ticked));
    QVERIFY(!all->isChecked());
    turn(next, u"16-30 of 31"_s);
    turn(next, u"31-31 of 31"_s);
    QVERIFY(!next->isEnabled());
    QVERIFY(!all->isChecked());
    // Page 3 holds a single row, s30, so the box adds one tick to the one already set on page 1.
    // It adds fifteen on page 2, making 17, and on page 1 the fourteen still missing, making 31.
    all->click();
    QVERIFY(arrived(ticked));
    QVERIFY(all->isChecked());
    QCOMPARE(tab.selectedCount(), 2);
    turn(prev, u"16-30 of 31"_s);
    QVERIFY(!all->isChecked());
    all->click();
    QVERIFY(arrived(ticked));
    QCOMPARE(tab.selectedCount(), 17);
    turn(prev, u"1-15 of 31"_s);
    QVERIFY(!all->isChecked()); // one row of fifteen
    all->click();
    QVERIFY(arrived(ticked));
    QCOMPARE(tab.selectedCount(), 31);
    // The box is on, so this click takes away the fifteen ticks of page 1 and leaves the 16 of the
    // other pages, the row ticked by hand at the start going with them.
    all->click();
    QVERIFY(arrived(ticked));
    QCOMPARE(tab.selectedCount(), 16);
    QCOMPARE(table->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    turn(next, u"16-30 of 31"_s);
    QVERIFY(all->isChecked());
    QCOMPARE(child<QLabel>(&tab, u"selectedCount"_s)->text(), u"16 selected"_s);

    // EXPORT SELECTED prints the students ticked, in the order ticked.
    if (PdfText::available()) {
        QTemporaryDir dir;
        FileDialogs::setNextFileName(dir.filePath(u"bulk.pdf"_s));
        QSignalSpy exported(&tab, &FeeBookTab::exportFinished);
        QTest::mouseClick(child<QPushButton>(&tab, u"exportSelectedButton"_s), Qt::LeftButton);
        QVERIFY(arrived(exported));
        QCOMPARE(PdfText::filePages(dir.filePath(u"bulk.pdf"_s)), 16);
        const QString text = PdfText::fileText(dir.filePath(u"bulk.pdf"_s));
        // The first and last students of page 1, whose ticks were taken back. The statements print
        // names in capitals, hence the spelling.
        QVERIFY(!text.contains(u"NAME00"_s) && !text.contains(u"NAME14"_s));
        // s30 was ticked on page 3 before s15 on page 2, so it comes first although the list has
        // it last.
        QVERIFY2(text.indexOf(u"NAME30"_s) >= 0 && text.indexOf(u"NAME30"_s) < text.indexOf(u"NAME15"_s),
                 qPrintable(text.left(400)));
    }

    // "All": every row, in the pages' order; the heading box speaks for all.
    QStringList paged;
    turn(prev, u"1-15 of 31"_s);
    for (int page = 0; page < 3; ++page) {
        for (int r = 0; r < table->model()->rowCount(); ++r)
            paged << tab.model()->rowAt(r)->value(u"id"_s).toString();
        // The last page has no next one, so three pages need two turns.
        if (page < 2) {
            QTest::mouseClick(next, Qt::LeftButton);
            QVERIFY(arrived(shown));
        }
    }
    auto *size = child<QComboBox>(&tab, u"rowsPerPage"_s);
    // Changing the index is enough to reload the list here; the activated() signal is not needed
    // as it is for the filters of the centre.
    size->setCurrentIndex(size->findText(u"All"_s));
    QVERIFY(arrived(shown));
    QCOMPARE(listedIds(tab.model()), paged);
    QVERIFY(!range->isVisible());
    QVERIFY(!next->isVisible());
    QVERIFY(size->isVisible()); // "Show records:" and its choice stay
    // 16 of the 31 rows carry ticks brought over from the pages, which is not all of them, so the
    // first click completes the set and the second empties it.
    QVERIFY(!all->isChecked());
    all->click();
    QVERIFY(arrived(ticked));
    QCOMPARE(tab.selectedCount(), 31);
    QVERIFY(all->isChecked());
    all->click();
    QVERIFY(arrived(ticked));
    QCOMPARE(tab.selectedCount(), 0);
}

void ReceiptScreensTest::feesAllListsThePagedRows()
{
    // More payments than a window holds, two of them at one instant.
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s, u"5"_s);
    f.student(u"s2"_s, u"Bina"_s, u"6"_s);
    constexpr int kPayments = 260;
    // i / 2 gives two neighbours one stamp, so p000 and p001 both fall on 1 January. The order of
    // such a pair has to come out the same in pages and under "All", or the lists compared below
    // would differ. The amount 100 + i tells the rows apart.
    for (int i = 0; i < kPayments; ++i)
        f.payment(u"p%1"_s.arg(i, 3, 10, QLatin1Char('0')), i % 3 ? u"s1"_s : u"s2"_s,
                  QDate(2024, 1, 1).addDays(i / 2).toString(Qt::ISODate) + u"T10:00:00.000"_s, 100 + i);
    FeesReceiptTab tab(f.db.helper());
    tab.resize(1100, 700);
    tab.show();
    QSignalSpy shown(&tab, &FeesReceiptTab::rowsShown);
    QSignalSpy ticked(&tab, &FeesReceiptTab::selectionShown);
    tab.setInputs({}, {}, {}, {}, {});
    QVERIFY(arrived(shown));
    auto *size = child<QComboBox>(&tab, u"rowsPerPage"_s);
    size->setCurrentIndex(size->findText(u"Show 50"_s));
    QVERIFY(arrived(shown));
    QStringList paged;
    // Ends on the last page, where the arrow is disabled: 260 rows at 50 a page make five full
    // pages and one of ten.
    for (;;) {
        for (int r = 0; r < tab.model()->rowCount(); ++r)
            paged << tab.model()->rowAt(r)->value(u"id"_s).toString();
        auto *next = child<QToolButton>(&tab, u"nextPageButton"_s);
        if (!next->isEnabled())
            break;
        QTest::mouseClick(next, Qt::LeftButton);
        QVERIFY(arrived(shown));
    }
    QCOMPARE(paged.size(), kPayments);

    size->setCurrentIndex(size->findText(u"All"_s));
    QVERIFY(arrived(shown));
    // The rows choice stays, so the clerk can go back to pages; the paging goes.
    QVERIFY(size->isVisible());
    QVERIFY(!child<QToolButton>(&tab, u"nextPageButton"_s)->isVisible());
    QVERIFY(!child<QLabel>(&tab, u"pageFooter"_s)->isVisible());
    // The model reports the full count at once, although a row's values may be read later, when it
    // comes into view.
    QCOMPARE(tab.model()->rowCount(), kPayments);
    QCOMPARE(listedIds(tab.model()), paged);
    auto *table = child<QTableView>(&tab, u"receiptTable"_s);
    table->scrollToBottom();
    // Polled, because the bottom rows are read after the scroll. The last row is p000 with its
    // amount of 100, below p001, which shares its stamp and has 101.
    QTRY_COMPARE(cellText(table, kPayments - 1, 5), u"100"_s);

    // The heading box under "All" ticks every row, read or not; a row
    // unticked after it leaves the box clear.
    auto *all = child<QCheckBox>(&tab, u"selectAllBox"_s);
    all->click();
    QVERIFY(arrived(ticked));
    QCOMPARE(tab.selectedCount(), kPayments);
    QCOMPARE(child<QToolButton>(&tab, u"exportSelectedButton"_s)->text(), u"Export PDF (260)"_s);
    QCOMPARE(table->model()->index(kPayments - 1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Takes one row out of a selection of everything: the count drops to 259, this row reads as
    // unticked and row 0 keeps its tick.
    setTick(table->model(), kPayments - 1, false);
    QVERIFY(arrived(ticked));
    QCOMPARE(tab.selectedCount(), kPayments - 1);
    QVERIFY(!all->isChecked());
    QCOMPARE(table->model()->index(kPayments - 1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(table->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(child<QToolButton>(&tab, u"exportSelectedButton"_s)->isVisible());

    // And back from "All" to pages, from the same footer.
    size->setCurrentIndex(size->findText(u"Show 15"_s));
    QVERIFY(arrived(shown));
    QCOMPARE(tab.model()->rowCount(), 15);
    QVERIFY(child<QToolButton>(&tab, u"nextPageButton"_s)->isVisible());
    QCOMPARE(child<QLabel>(&tab, u"pageFooter"_s)->text().isEmpty(), false);
}

void ReceiptScreensTest::walletGroupsAndSavedButNotOpened()
{
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    f.student(u"s2"_s, u"Bina"_s);
    // Written before Asha's movements, so the order of the groups cannot come from the order of
    // insertion.
    f.movement(u"m3"_s, u"s2"_s, u"DEPOSIT"_s, 500, 0, u"2024-07-10T10:00:00.000"_s);
    f.movement(u"m1"_s, u"s1"_s, u"DEPOSIT"_s, 1000, 0, u"2024-07-01T10:00:00.000"_s, u"Advance Deposit via Cash "_s);
    f.payment(u"p2"_s, u"s1"_s, u"2024-07-20T10:00:00.000"_s, 0, 0, 400);
    // Names payment p2, which records the same 400 of credit. The two are one use of the wallet,
    // so the group shows 400 used and not 800. Starting from 1000, it leaves 600.
    f.movement(u"m2"_s, u"s1"_s, u"USAGE"_s, 400, 1000, u"2024-07-20T10:00:00.000"_s, u"Used credit for fees"_s, u"5"_s,
               u"p2"_s);
    WalletHistoryTab tab(f.db.helper());
    tab.resize(1000, 600);
    tab.show();
    QSignalSpy shown(&tab, &WalletHistoryTab::groupsShown);
    tab.setInputs({}, {}, {}, {}, {});
    QVERIFY(arrived(shown));
    auto *table = child<QTableView>(&tab, u"walletTable"_s);
    const auto text = [table](int row, int column) { return table->model()->index(row, column).data().toString(); };
    QCOMPARE(table->model()->rowCount(), 2);
    // Asha's latest movement is of 20 July and Bina's of 10 July, so Asha leads although her first
    // one is older.
    QCOMPARE(text(0, 1), u"ASHA THAPA"_s); // newest movement first
    QCOMPARE(text(0, 4), u"0"_s);
    QCOMPARE(text(0, 5), u"400"_s);
    QCOMPARE(text(0, 6), u"600"_s);
    QCOMPARE(text(1, 6), u"500"_s);

    // Ticking each line by hand ticks the heading; unticking one clears it.
    auto tick = [&](int row) {
        const QModelIndex box = table->model()->index(row, 0);
        const bool on = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        table->model()->setData(box, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    tick(0);
    tick(1);
    QVERIFY(child<QCheckBox>(&tab, u"selectAllBox"_s)->isChecked());
    // "&&" is how a button shows one "&"; a single one would mark a shortcut.
    QCOMPARE(child<QPushButton>(&tab, u"exportSelectedButton"_s)->text(), u"Save && Open Selected (2)"_s);
    tick(1);
    QVERIFY(!child<QCheckBox>(&tab, u"selectAllBox"_s)->isChecked());

    // A movement written after the lines were read is in neither the
    // statement nor the export of the lines shown.
    f.movement(u"m4"_s, u"s1"_s, u"USAGE"_s, 100, 600, u"2024-07-25T10:00:00.000"_s);
    QSignalSpy statement(&tab, &WalletHistoryTab::statementShown);
    // Column 7 is clicked at its centre, with no icon position to work out as in the other tabs.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 7)).center());
    QVERIFY(arrived(statement));
    QDialog *dialog = openDialog(u"walletStatementDialog"_s);
    QVERIFY(dialog);
    auto *lines = child<QTableWidget>(dialog, u"statementTable"_s);
    QCOMPARE(lines->item(0, 1)->text(), u"OPENING BALANCE"_s);
    QCOMPARE(lines->item(1, 3)->text(), u"1000"_s);
    QCOMPARE(lines->item(1, 5)->text(), u"1000.00"_s);
    QCOMPARE(lines->item(2, 4)->text(), u"400"_s);
    QCOMPARE(lines->item(2, 5)->text(), u"600.00"_s);
    // The opening line, the deposit and the use of 400 make three; the movement m4 of 25 July
    // would have been a fourth and brought the balance to 500.
    QCOMPARE(lines->rowCount(), 3);

    // Saved but refused by the system's opener: reported as saved, not opened.
    DesktopServices::recordCalls(false);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"w.pdf"_s);
    FileDialogs::setNextFileName(path);
    QSignalSpy exported(&tab, &WalletHistoryTab::exportFinished);
    QTest::mouseClick(child<QPushButton>(dialog, u"saveStatementButton"_s), Qt::LeftButton);
    QVERIFY(arrived(exported));
    QVERIFY(QFile::exists(path));
    QVERIFY(FileDialogs::lastSuggestedName().startsWith(u"Statement_Asha_Thapa_"_s));
    MessageBar *bar = MessageBar::forWidget(&tab);
    QCOMPARE(bar->kind(), MessageBar::Kind::Warning);
    // The warning names the path, so the clerk can find the file that did not open.
    QVERIFY(bar->text().contains(path));
    QVERIFY(!bar->text().contains(u"opened successfully"_s));

    DesktopServices::recordCalls(true);
    FileDialogs::setNextFileName(dir.filePath(u"bulk.pdf"_s));
    // Row 1 was unticked above, so this report is made with one wallet selected, and its name
    // still takes the bulk form.
    QTest::mouseClick(child<QPushButton>(&tab, u"exportSelectedButton"_s), Qt::LeftButton);
    QVERIFY(arrived(exported));
    // Read through the pointer fetched earlier: the tab shows its new message in the same bar,
    // replacing the warning.
    QCOMPARE(bar->text(), u"File saved and opened successfully!"_s);
    QVERIFY(FileDialogs::lastSuggestedName().startsWith(u"Wallet_Bulk_Report_"_s));
}

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
KOLVANE_TEST_MAIN(ReceiptScreensTest)
#include "tst_receipts_screens.moc"
