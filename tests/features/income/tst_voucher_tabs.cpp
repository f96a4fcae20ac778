/*
 * Drives the income and expense voucher tabs as a user would, with real mouse clicks on a shown
 * widget over a fixture database, and checks selection, paging, export, copying and error
 * reporting. Reads and exports finish later, so tests wait on the tab's rows or on the signal
 * spies in Shown before they look at results. File dialogs and desktop calls are replaced by
 * recorders: a test sets the next file name before it triggers an export, then inspects what was
 * recorded. The last test only saves pictures, and only when asked.
 */
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "IncomeFixture.h"
#include "common/PdfText.h"
#include "common/TestMain.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "core/utils/DesktopServices.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/finance/controllers/OtherIncomeController.h"
#include "features/finance/screens/OtherIncomeDialog.h"
#include "features/finance/screens/OtherIncomeScreen.h"
#include "features/finance/screens/tabs/ExpenseVoucherTab.h"
#include "features/finance/screens/tabs/OtherIncomeTab.h"

using namespace Qt::StringLiterals;

namespace {
// Pads n to twelve digits to fill the id's last group, so incomeId(6) ends in 000000000006 and
// each n gives its own voucher number.
QString incomeId(int n) { return u"0b6f5c3e-1d2a-4c8b-9f7e-%1"_s.arg(n, 12, 10, QChar(u'0')); }

// Twelve incomes, newest first in the list as i = 11 .. 0.
void seedIncomes(IncomeFixture &f)
{
    // Income i is dated 1 + i April, so the list's row r shows income 11 - r: row 5 is income 6
    // and row 2 is income 9. The tests below rely on this mapping.
    for (int i = 0; i < 12; ++i)
        f.addIncome(incomeId(i), u"Canteen"_s, 100 + i, u"2024-04-%1T10:00:00.000"_s.arg(1 + i, 2, 10, QChar(u'0')));
}

void check(QTableView *view, int row)
{
    // Goes through the model's check state in column 0, so picking a row does not depend on where
    // its box is drawn.
    view->model()->setData(view->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
}

// Runs fn on the next modal dialog, once it is up.
void whenModal(QObject *context, const std::function<void(QWidget *)> &fn)
{
    // Polls because a modal dialog may run its own event loop and hold up the caller; a timer
    // still fires inside that loop. Call this before the action that opens the dialog.
    auto *poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [poll, fn] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            // Stopped before fn runs, since fn may itself spin the event loop, as the wait in
            // pictures() does, and a live timer would then call fn again on the same dialog.
            poll->stop();
            poll->deleteLater();
            fn(dialog);
        }
    });
    poll->start();
}

QRect cell(QTableView *view, int row, int column) { return view->visualRect(view->model()->index(row, column)); }
int actionColumn(QTableView *view) { return view->model()->columnCount() - 1; }

// The spies are attached in the initialiser list, before show() in the body, so a read that
// showing the tab sets off is counted too.
struct Shown {
    explicit Shown(VoucherListWidget &tab) : loaded(&tab, &VoucherListWidget::rowsLoaded), exported(&tab, &VoucherListWidget::exportFinished)
    {
        tab.resize(1100, 640);
        tab.show();
    }
    QSignalSpy loaded;
    QSignalSpy exported;
};
} // namespace

class VoucherTabsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Installed for each test and removed in cleanup(), because the tests compare the recorded
        // calls with exact lists or counts.
        DesktopServices::recordCalls();
        FileDialogs::resetRecord();
    }
    void cleanup() { DesktopServices::setHook({}); }

    void selectionExportsInPickedOrder();
    void headerBoxSelectsAllAndClears();
    void longListReadsAWindowAtATime();
    void rowIconExportsThatRowAlone();
    void cancelledSaveWritesNothing();
    void failedReadIsNotAnEmptyList();
    void expenseTabCopiesAndPrints();
    void shortTabGetsSlimRows_data();
    void shortTabGetsSlimRows();
    void pictures();
};

void VoucherTabsTest::selectionExportsInPickedOrder()
{
    IncomeFixture f;
    seedIncomes(f);
    QTemporaryDir out;
    OtherIncomeTab tab(f.db.helper());
    Shown shown(tab);
    QTRY_COMPARE(tab.rows().size(), 12);
    // Row 5 is ticked before row 2, against the list's order. The document must follow the
    // ticking: income 6 on page one and income 9 on page two.
    check(tab.view(), 5); // income 6
    check(tab.view(), 2); // income 9
    QCOMPARE(tab.exportButton()->text(), u"Export PDF (2)"_s);
    QVERIFY(tab.exportButton()->isVisible());

    const QString path = out.filePath(u"vouchers.pdf"_s);
    FileDialogs::setNextFileName(path);
    QTest::mouseClick(tab.exportButton(), Qt::LeftButton);
    QTRY_COMPARE(shown.exported.count(), 1);
    QVERIFY(FileDialogs::lastSuggestedName().startsWith(u"Income_Voucher_"_s));
    // A successful export hands the saved file to the desktop exactly once.
    QCOMPARE(DesktopServices::recordedCalls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(PdfText::filePages(path), 2);
    QVERIFY(PdfText::fileText(path, 1).contains(OtherIncomeRepository::voucherNumber(incomeId(6))));
    QVERIFY(PdfText::fileText(path, 2).contains(OtherIncomeRepository::voucherNumber(incomeId(9))));

    // The selection outlives a filter that no longer lists it.
    tab.setInputs(u"zzz"_s, std::nullopt, std::nullopt);
    QTRY_COMPARE(tab.centreLabel()->text(), u"No records found"_s);
    QTRY_VERIFY(tab.centreLabel()->isVisible());
    QCOMPARE(tab.selection().size(), 2);
    // The range takes in both end days: 3 to 6 April are incomes 2 to 5, hence four rows. Neither
    // picked income is among them, yet the button still counts two.
    tab.setInputs(QString(), QDate(2024, 4, 3), QDate(2024, 4, 6));
    QTRY_COMPARE(tab.rows().size(), 4);
    QCOMPARE(tab.exportButton()->text(), u"Export PDF (2)"_s);
}

void VoucherTabsTest::headerBoxSelectsAllAndClears()
{
    IncomeFixture f;
    seedIncomes(f);
    OtherIncomeTab tab(f.db.helper());
    Shown shown(tab);
    QTRY_COMPARE(tab.rows().size(), 12);
    QVERIFY(tab.selectAllBox()->isVisible());
    QTest::mouseClick(tab.selectAllBox(), Qt::LeftButton);
    // Selecting all is waited for, while clearing further down must take effect at once.
    QTRY_COMPARE(tab.selection().size(), 12);
    QCOMPARE(tab.exportButton()->text(), u"Export PDF (12)"_s);
    QCOMPARE(tab.view()->model()->index(7, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::mouseClick(tab.selectAllBox(), Qt::LeftButton);
    QVERIFY(tab.selection().isEmpty());
    QVERIFY(!tab.exportButton()->isVisible());
}

// A long list holds the rows scrolled through: the first window, then the
// next as the list reaches its end, in the search's order; the heading box
// still takes every row, and the tab's first showing with its inputs is one read.
void VoucherTabsTest::longListReadsAWindowAtATime()
{
    IncomeFixture f;
    // Months run from 01 to 09 and days from 01 to 14, so dates repeat: incomes 0 and 14 both fall
    // on 1 January. Rows with equal dates must therefore keep the same order when they are read in
    // separate windows.
    for (int i = 0; i < 230; ++i)
        f.addIncome(incomeId(i), u"Canteen"_s, 100 + i,
                    u"2024-%1-%2T10:00:00.000"_s.arg(1 + i / 28 % 12, 2, 10, QChar(u'0')).arg(1 + i % 14, 2, 10, QChar(u'0')));
    QStringList whole;
    // The repository's own result for an unfiltered search is the reference order for both the
    // scrolled list and the selection.
    for (const QVariantMap &row : f.db.run([](SqlConnection &c) {
             return OtherIncomeRepository(c).searchOtherIncome(std::nullopt, QString(), std::nullopt);
         }))
        whole << row.value(u"id"_s).toString();
    OtherIncomeTab tab(f.db.helper());
    Shown shown(tab);
    tab.setInputs(QString(), std::nullopt, std::nullopt);
    QTRY_COMPARE(shown.loaded.count(), 1);
    // The wait above returns as soon as the count reaches one, so a needless second read would go
    // unseen. This pause gives it time to show up before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(shown.loaded.count(), 1);
    QCOMPARE(tab.total(), 230);
    // The total is already known while only part of the rows is held, which shows that the list
    // did not simply read everything.
    QVERIFY(tab.rows().size() < 230);
    // Each scroll to the end should bring in another window. The limit of 20 rounds lets a stalled
    // list fail the check below instead of looping for ever.
    for (int i = 0; i < 20 && tab.rows().size() < 230; ++i) {
        tab.view()->scrollToBottom();
        QTest::qWait(20);
    }
    QTRY_COMPARE(tab.rows().size(), 230);
    QStringList listed;
    for (const QVariantMap &row : tab.rows())
        listed << row.value(u"id"_s).toString();
    QCOMPARE(listed, whole);

    QTest::mouseClick(tab.selectAllBox(), Qt::LeftButton);
    // Compares the ids in order, not just their number, so an export of everything would follow
    // the list.
    QTRY_COMPARE(tab.selection(), whole);
    QVERIFY(tab.selectAllBox()->isChecked());
}

void VoucherTabsTest::rowIconExportsThatRowAlone()
{
    IncomeFixture f;
    seedIncomes(f);
    QTemporaryDir out;
    OtherIncomeTab tab(f.db.helper());
    Shown shown(tab);
    QTRY_COMPARE(tab.rows().size(), 12);
    check(tab.view(), 0);
    check(tab.view(), 1);
    const QString path = out.filePath(u"one.pdf"_s);
    FileDialogs::setNextFileName(path);
    // Row 3 is income 8, while the ticked rows are 0 and 1. The click must export income 8 alone
    // and leave those two ticked.
    const QRect icon = VoucherListWidget::pdfIconRect(cell(tab.view(), 3, actionColumn(tab.view())));
    QTest::mouseClick(tab.view()->viewport(), Qt::LeftButton, {}, icon.center());
    QTRY_COMPARE(shown.exported.count(), 1);
    QCOMPARE(PdfText::filePages(path), 1);
    QVERIFY(PdfText::fileText(path).contains(OtherIncomeRepository::voucherNumber(incomeId(8))));
    QCOMPARE(tab.selection().size(), 2);
}

void VoucherTabsTest::cancelledSaveWritesNothing()
{
    IncomeFixture f;
    seedIncomes(f);
    OtherIncomeTab tab(f.db.helper());
    Shown shown(tab);
    QTRY_COMPARE(tab.rows().size(), 12);
    check(tab.view(), 4);
    // A null file name stands for a dialog the user cancelled.
    FileDialogs::setNextFileName(QString());
    QTest::mouseClick(tab.exportButton(), Qt::LeftButton);
    // exportFinished is emitted after a cancel as well, which gives the test something to wait for
    // before it checks that nothing else happened.
    QTRY_COMPARE(shown.exported.count(), 1);
    QCOMPARE(FileDialogs::shownCount(), 1);
    QVERIFY(DesktopServices::recordedCalls().isEmpty());
    QVERIFY(MessageBar::forWidget(&tab)->text().isEmpty());
    QCOMPARE(tab.selection().size(), 1);
}

void VoucherTabsTest::failedReadIsNotAnEmptyList()
{
    IncomeFixture f;
    seedIncomes(f);
    OtherIncomeTab tab(f.db.helper());
    Shown shown(tab);
    QTRY_COMPARE(tab.rows().size(), 12);
    // Renaming the table after the first load makes the next read fail, and the error text names
    // the table that cannot be found.
    f.db.exec(u"ALTER TABLE other_income RENAME TO other_income_old"_s);
    tab.setInputs(u"can"_s, std::nullopt, std::nullopt);
    QTRY_VERIFY(tab.centreLabel()->text().contains(u"other_income"_s));
    QVERIFY(tab.centreLabel()->isVisible());
    MessageBar *bar = MessageBar::forWidget(&tab);
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    // The same error shows in the middle of the tab and in the message bar, so it cannot be
    // mistaken for the "No records found" text of a search without matches.
    QCOMPARE(bar->text(), tab.centreLabel()->text());
}

void VoucherTabsTest::expenseTabCopiesAndPrints()
{
    IncomeFixture f;
    // The expense refers to a category, so the category row goes in first.
    f.db.exec(u"INSERT INTO expense_categories (id, school_id, name) VALUES ('c1', ?, 'Stationery')"_s,
              {RecordConventions::kSchoolKey});
    const QString id = u"0f1e2d3c-aaaa-4bbb-8ccc-12347d4e9f3c"_s;
    f.db.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
              "reference_no, remarks) VALUES (?, 'c1', ?, 2500, 'Bank', '2024-04-13T00:00:00.000', 'Shop', NULL, '')"_s,
              {id, RecordConventions::kSchoolKey});
    QTemporaryDir out;
    ExpenseVoucherTab tab(f.db.helper());
    Shown shown(tab);
    QTRY_COMPARE(tab.rows().size(), 1);
    // 13 April 2024 is shown as its Bikram Sambat date, the NULL reference as a dash and the
    // amount with one decimal; the detail dialog writes the same amount with two.
    QCOMPARE(tab.view()->model()->index(0, 1).data().toString(), u"2081-01-01"_s);
    QCOMPARE(tab.view()->model()->index(0, 3).data().toString(), u"-"_s);
    QCOMPARE(tab.view()->model()->index(0, 5).data().toString(), u"2500.0"_s);

    const QRect number = VoucherListWidget::numberRect(cell(tab.view(), 0, VoucherListWidget::DetailsColumn));
    // Clicks six pixels inside the left edge, halfway down, which hits the number even if its text
    // is shorter than the rectangle. What gets copied is the full id, not the short voucher
    // number.
    QTest::mouseClick(tab.view()->viewport(), Qt::LeftButton, {}, number.topLeft() + QPoint(6, number.height() / 2));
    QCOMPARE(QApplication::clipboard()->text(), id);
    QCOMPARE(MessageBar::forWidget(&tab)->text(), u"ID Copied!"_s);

    // The detail dialog lists remarks even when empty; PRINT saves this voucher.
    QStringList labels;
    // The callback must be waiting before the click opens the dialog. It fills labels by
    // reference, so the labels are checked only after the export it starts has finished.
    whenModal(this, [&](QWidget *dialog) {
        for (QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        dialog->findChild<QPushButton *>(u"printVoucherButton"_s)->click();
    });
    const QString path = out.filePath(u"expense.pdf"_s);
    FileDialogs::setNextFileName(path);
    QTest::mouseClick(tab.view()->viewport(), Qt::LeftButton, {},
                      VoucherListWidget::viewIconRect(cell(tab.view(), 0, actionColumn(tab.view()))).center());
    QTRY_COMPARE(shown.exported.count(), 1);
    QVERIFY(labels.contains(u"EXPENSE VOUCHER"_s));
    QVERIFY(labels.contains(u"Remarks"_s));
    QVERIFY(labels.contains(u"Npr. 2500.00"_s));
    QVERIFY(FileDialogs::lastSuggestedName().startsWith(u"Expense_"_s));
    QVERIFY(PdfText::fileText(path).contains(ExpenseRepository::voucherNumber(id)));

    // A file that cannot be written is reported, not passed off as saved.
    FileDialogs::setNextFileName(out.filePath(u"missing/dir/x.pdf"_s));
    tab.exportRows(tab.rows());
    // The signal also follows a failed export, so the count reaches two. The desktop record stays
    // at one, from the PRINT above: a file that was not written is not opened.
    QTRY_COMPARE(shown.exported.count(), 2);
    QVERIFY(MessageBar::forWidget(&tab)->text().startsWith(u"Export Error: "_s));
    QCOMPARE(DesktopServices::recordedCalls().size(), 1);
}

void VoucherTabsTest::shortTabGetsSlimRows_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("slim");
    QTest::newRow("room for eight roomy rows") << 640 << false;
    QTest::newRow("short window") << 380 << true;
}

// A short tab trades the three-line rows for slim ones to show more of
// them; the voucher number still copies where it is drawn, and the title
// beside it is no hot spot.
void VoucherTabsTest::shortTabGetsSlimRows()
{
    QFETCH(int, height);
    QFETCH(bool, slim);
    IncomeFixture f;
    seedIncomes(f);
    OtherIncomeTab tab(f.db.helper());
    Shown shown(tab);
    // Shown has already sized the tab to 1100 by 640, so the height under test is applied after
    // it.
    tab.resize(1100, height);
    QTRY_COMPARE(tab.rows().size(), 12);
    // Waited for, because the row height settles only once the tab has been laid out at its new
    // size.
    QTRY_COMPARE(VoucherListWidget::isSlim(cell(tab.view(), 0, VoucherListWidget::DetailsColumn)), slim);
    // Integer division counts whole rows only, so a row cut off at the bottom does not help to
    // reach eight.
    if (slim)
        QVERIFY(tab.view()->viewport()->height() / tab.view()->rowHeight(0) >= 8);

    // Emptied first, so that text left by an earlier copy cannot be taken for the result of a
    // click on the title.
    QApplication::clipboard()->clear();
    const QRect details = cell(tab.view(), 1, VoucherListWidget::DetailsColumn);
    // This point near the cell's top left corner falls on the title, so the clipboard must stay
    // empty. The second click, on the number in the same cell, copies the id of row 1, which is
    // income 10.
    QTest::mouseClick(tab.view()->viewport(), Qt::LeftButton, {}, details.topLeft() + QPoint(10, 8));
    QCOMPARE(QApplication::clipboard()->text(), QString());
    const QRect number = VoucherListWidget::numberRect(details);
    QVERIFY(details.contains(number));
    QTest::mouseClick(tab.view()->viewport(), Qt::LeftButton, {}, number.topLeft() + QPoint(6, number.height() / 2));
    QCOMPARE(QApplication::clipboard()->text(), incomeId(10));
}

// Pictures of the tabs, their dialog and the ledger for a look by eye.
void VoucherTabsTest::pictures()
{
    if (!qEnvironmentVariableIsSet("KOLVANE_KEEP_EXPORTS"))
        QSKIP("set KOLVANE_KEEP_EXPORTS to a folder to keep pictures of the voucher tabs and the ledger");
    const QString folder = qEnvironmentVariable("KOLVANE_KEEP_EXPORTS");
    IncomeFixture f;
    seedIncomes(f);
    f.db.exec(u"INSERT INTO expense_categories (id, school_id, name) VALUES ('c1', ?, 'Stationery')"_s,
              {RecordConventions::kSchoolKey});
    // Six expenses dated 10 to 15 April, with amounts from 1500 to 2752.5, so the pictures show
    // whole and fractional sums.
    for (int i = 0; i < 6; ++i)
        f.db.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
                  "reference_no, remarks) VALUES (?, 'c1', ?, ?, 'Bank', ?, 'Bhatbhateni Stationers', 'BILL-1', 'chalk')"_s,
                  {u"0f1e2d3c-aaaa-4bbb-8ccc-1234567890%1"_s.arg(i, 2, 10, QChar(u'0')), RecordConventions::kSchoolKey,
                   1500 + i * 250.5, u"2024-04-%1T10:00:00.000"_s.arg(10 + i)});
    // The width goes into each file name, so the two sizes do not overwrite each other.
    for (const QSize size : {QSize(1100, 640), QSize(760, 480)}) {
        OtherIncomeTab income(f.db.helper());
        Shown shownIncome(income);
        income.resize(size);
        QTRY_COMPARE(income.rows().size(), 12);
        check(income.view(), 1);
        check(income.view(), 3);
        QTest::qWait(50);
        income.grab().save(folder + u"/income-tab-%1.png"_s.arg(size.width()));
        ExpenseVoucherTab expense(f.db.helper());
        Shown shownExpense(expense);
        expense.resize(size);
        QTRY_COMPARE(expense.rows().size(), 6);
        QTest::qWait(50);
        expense.grab().save(folder + u"/expense-tab-%1.png"_s.arg(size.width()));
        // The dialog's picture has one fixed name, so it is taken in one pass only.
        if (size.width() == 1100) {
            whenModal(this, [&](QWidget *dialog) {
                QTest::qWait(50);
                dialog->grab().save(folder + u"/expense-dialog.png"_s);
                dialog->findChild<QPushButton *>(u"closeVoucherButton"_s)->click();
            });
            expense.openDetails(expense.rows().first());
        }
    }
    for (const QSize size : {QSize(1280, 800), QSize(900, 600)}) {
        OtherIncomeScreen ledger(f.db.helper());
        ledger.resize(size);
        ledger.show();
        // The seeded dates, 1 to 12 April 2024, are the twelve days before 2081-01-01. The range
        // reaches back to the start of the month before that, so all twelve incomes match.
        ledger.setFromDate(NepaliDateTime(2080, 12, 1));
        ledger.setToDate(NepaliDateTime(2081, 1, 10));
        QTest::mouseClick(ledger.findChild<QPushButton *>(u"viewDataButton"_s), Qt::LeftButton);
        QTRY_COMPARE(ledger.matchCount(), 12);
        QTest::qWait(50);
        ledger.grab().save(folder + u"/ledger-%1.png"_s.arg(size.width()));
    }
    // Declared before the dialog that uses it, so it is destroyed after the dialog.
    OtherIncomeController controller(f.db.helper());
    OtherIncomeDialog dialog(controller);
    dialog.show();
    QTest::qWait(50);
    dialog.grab().save(folder + u"/income-dialog.png"_s);
}

KOLVANE_TEST_MAIN(VoucherTabsTest)
#include "tst_voucher_tabs.moc"
