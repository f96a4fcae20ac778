/*
 * Drives the income list screen and its entry dialog through real widgets, found by object name,
 * against a fixture database. The clock is pinned before each test, because the opening date
 * window runs from the first of the BS month to today. Tests plant rows or fill the dialog, click,
 * and then wait with QTRY checks, since results arrive through the event loop. The footer, the
 * listed ids, the export bar and the table itself are then compared with each other. The export
 * feed is the exception and is tested without a screen.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "IncomeFixture.h"
#include "common/ListedRows.h"
#include "common/TestMain.h"
#include "component/DataListComponent.h"
#include "component/IconActionDelegate.h"
#include "component/MessageBar.h"
#include "core/utils/Clock.h"
#include "features/finance/screens/OtherIncomeDialog.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/finance/screens/OtherIncomeScreen.h"
#include "features/finance/utils/OtherIncomeExportHelper.h"

using namespace Qt::StringLiterals;

namespace {
// 20 April 2024 is BS 2081-01-08; the ledger opens on 2081-01-01 (13 April) to today.
Clock::TimePoint fixedNow()
{
    // Noon leaves room on both sides, so a row later the same day can be told from one on a later
    // day.
    return Clock::TimePoint(std::chrono::seconds(QDateTime(QDate(2024, 4, 20), QTime(12, 0)).toSecsSinceEpoch()));
}

template<class T>
T *child(QWidget &w, const QString &name)
{
    T *found = w.findChild<T *>(name);
    // Prints the missing name before the null goes back, so a renamed widget can be traced from
    // the test log.
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

QString footer(OtherIncomeScreen &screen) { return child<QLabel>(screen, u"pageFooter"_s)->text(); }

// Leaves the payment method and the date as the dialog has them; a test that needs others sets
// them itself.
void fill(QWidget &dialog, const QString &category, const QString &amount)
{
    child<QLineEdit>(dialog, u"categoryField"_s)->setText(category);
    child<QLineEdit>(dialog, u"amountField"_s)->setText(amount);
    child<QLineEdit>(dialog, u"receivedFromField"_s)->setText(u"Sita Rai"_s);
    child<QLineEdit>(dialog, u"referenceField"_s)->setText(u"R-77"_s);
    child<QPlainTextEdit>(dialog, u"remarksField"_s)->setPlainText(u"term fee"_s);
}
} // namespace

class IncomeScreensTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each test function and each data row. The override must
    // be in place before a screen is built, as its opening dates depend on today.
    void init() { Clock::setOverride(&fixedNow); }
    void cleanup() { Clock::setOverride({}); }

    void opensWithPromptAndReadsNothing();
    void pagesAndMethodFilter();
    void allListsThePagedRows();
    void exportFeedIsTheWholeRead();
    void fromAndToCutRowsAndExport();
    void typedAmountMustBeANumber();
    void failedSaveKeepsTheDialog();
    void saveShowsTheNewRow_data();
    void saveShowsTheNewRow();
};

void IncomeScreensTest::opensWithPromptAndReadsNothing()
{
    IncomeFixture f;
    f.addIncome(u"i1"_s, u"Canteen"_s, 100, u"2024-04-14T10:00:00.000"_s);
    OtherIncomeScreen screen(f.db.helper());
    screen.show();
    // Gives an unwanted read time to finish. A QTRY check would pass at once on the still empty
    // table and prove nothing.
    QTest::qWait(50);
    // The planted row is dated 14 April, inside the opening window, so an empty table means that
    // nothing was read, not that nothing matched.
    QCOMPARE(screen.model()->rowCount(), 0);
    QCOMPARE(child<QLabel>(screen, u"emptyLabel"_s)->text(), u"Select filters and click sync to view records"_s);
    QCOMPARE(footer(screen), u"Showing 0 to 0 of 0 entries"_s);
}

void IncomeScreensTest::pagesAndMethodFilter()
{
    IncomeFixture f;
    // Days run from 13 to 19 April, all inside the opening window. Each eighth row is paid by
    // Bank: 0, 8, 16, 24 and 32, five in all.
    for (int i = 0; i < 40; ++i)
        f.addIncome(u"i%1"_s.arg(i, 2, 10, QChar(u'0')), u"Canteen"_s, 10 + i,
                    u"2024-04-%1T%2:00:00.000"_s.arg(13 + i % 7).arg(10 + i % 10, 2, 10, QChar(u'0')), u"Ram"_s,
                    u"R"_s, i % 8 == 0 ? u"Bank"_s : u"Cash"_s);
    OtherIncomeScreen screen(f.db.helper());
    screen.resize(1280, 800);
    screen.show();
    QTest::mouseClick(child<QPushButton>(screen, u"viewDataButton"_s), Qt::LeftButton);
    QTRY_COMPARE(footer(screen), u"Showing 1 to 15 of 40 entries"_s);
    auto *next = child<QToolButton>(screen, u"nextPageButton"_s);
    // Two clicks with no wait between them must still move two pages. At 15 rows a page, page 3
    // starts at row 31 and holds the last 10.
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QTRY_COMPARE(footer(screen), u"Showing 31 to 40 of 40 entries"_s);
    QCOMPARE(screen.model()->rowCount(), 10);
    QVERIFY(!next->isEnabled());
    QCOMPARE(child<QLabel>(screen, u"pageNumber"_s)->text(), u"3"_s);

    // Changing the method reloads without another click on the view button and goes back to page
    // 1, since five rows have no third page.
    child<QComboBox>(screen, u"methodFilter"_s)->setCurrentText(u"Bank"_s);
    QTRY_COMPARE(footer(screen), u"Showing 1 to 5 of 5 entries"_s);
    QCOMPARE(child<QLabel>(screen, u"pageNumber"_s)->text(), u"1"_s);

    child<QComboBox>(screen, u"methodFilter"_s)->setCurrentText(u"All"_s);
    child<QComboBox>(screen, u"rowsPerPage"_s)->setCurrentText(u"All"_s);
    QTRY_COMPARE(footer(screen), u"Showing 1 to 40 of 40 entries"_s);
    QCOMPARE(screen.model()->rowCount(), 40);
}

// More incomes than a window holds, many on one instant: "All" lists the
// rows the pages list, in their order, for the whole ledger and a filter.
void IncomeScreensTest::allListsThePagedRows()
{
    IncomeFixture f;
    // Makes 260 rows, i from 0 to 259, on just three instants, so about 87 rows share each one and
    // the pages depend on a steady order among equals. The ids count down as the rows are
    // inserted, so insertion order and id order differ. Each fourth row is Bank, 65 in all.
    f.db.exec(u"INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, "
              "payment_method, reference_no, updated_at) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 "
              "FROM n WHERE i < 259) SELECT printf('in%03d', 259 - i), ?, 'Canteen', i + 1, "
              "printf('2024-04-%02dT10:00:00.000', 13 + i % 3), 'Ram', "
              "CASE WHEN i % 4 = 0 THEN 'Bank' ELSE 'Cash' END, 'R', '2024-07-01T10:00:00.000' FROM n"_s,
              {RecordConventions::kSchoolKey});
    OtherIncomeScreen screen(f.db.helper());
    screen.resize(1280, 800);
    screen.show();
    auto *rows = child<QComboBox>(screen, u"rowsPerPage"_s);
    auto *next = child<QToolButton>(screen, u"nextPageButton"_s);
    QTest::mouseClick(child<QPushButton>(screen, u"viewDataButton"_s), Qt::LeftButton);
    for (const QString &method : {u"All"_s, u"Bank"_s}) {
        child<QComboBox>(screen, u"methodFilter"_s)->setCurrentText(method);
        // Also takes the second round back from "All", where the first round ended, to pages of
        // 50.
        rows->setCurrentText(u"50"_s);
        const int expected = method == u"All" ? 260 : 65;
        QTRY_COMPARE(screen.matchCount(), expected);
        QStringList paged;
        for (;;) {
            // The second word of the footer is the number of the first row shown. Waiting for it
            // to be one past the ids gathered so far, such as 51 after the first page, makes sure
            // the new page has arrived before its ids are read.
            QTRY_COMPARE(footer(screen).section(u' ', 1, 1).toInt(), paged.size() + 1);
            paged << listedIds(screen.model());
            // The next button goes dead on the last page, which ends the loop: page 6 for 260
            // rows, page 2 for 65.
            if (!next->isEnabled())
                break;
            QTest::mouseClick(next, Qt::LeftButton);
        }
        QCOMPARE(paged.size(), expected);
        // The right total could still hide one row listed twice and another skipped; the set of
        // distinct ids rules that out.
        QCOMPARE(QSet<QString>(paged.begin(), paged.end()).size(), expected);
        rows->setCurrentText(u"All"_s);
        QTRY_COMPARE(screen.model()->rowCount(), expected);
        QCOMPARE(footer(screen), u"Showing 1 to %1 of %1 entries"_s.arg(expected));
        // Compares order as well as content, so "All" must break ties between equal dates just as
        // the pages do.
        QCOMPARE(listedIds(screen.model()), paged);
    }
}

// A ledger longer than an export slice: the export bar's rows are the
// ledger's rows, each once, in its order, for the filter and for every row.
void IncomeScreensTest::exportFeedIsTheWholeRead()
{
    IncomeFixture f;
    // Makes 1201 rows, i from 0 to 1200, spread over 13 to 17 April, with Canteen on the even
    // ones.
    f.db.exec(u"INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, "
              "payment_method, reference_no, updated_at) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 "
              "FROM n WHERE i < 1200) SELECT 'in' || i, ?, CASE WHEN i % 2 = 0 THEN 'Canteen' ELSE 'Donation' END, "
              "i + 0.5, printf('2024-04-%02dT10:00:00.000', 13 + i % 5), 'Ram', 'R-' || i, 'Cash', "
              "'2024-07-01T10:00:00.000' FROM n"_s,
              {RecordConventions::kSchoolKey});
    OtherIncomeController::Filter canteen;
    // Written in capitals, while the stored category is "Canteen", so the feed has to ignore case
    // as the ledger does.
    canteen.search = u"CANTEEN"_s;
    canteen.from = QDate(2024, 4, 14);
    canteen.to = QDate(2024, 4, 16);
    // 14 to 16 April means i % 5 is 1, 2 or 3. Among even numbers that is three in each ten (2, 6,
    // 8), so 1200 rows give 360, and row 1200 falls on the 13th. With all set, the filter is
    // ignored and 1201 rows come out.
    for (const auto &[all, expected] : {std::pair{false, 360}, std::pair{true, 1201}}) {
        QList<QStringList> fed;
        // exportFeed returns a function that hands rows one by one to the sink it is given. The
        // rows are compared right after the call, so the feed has to be done when it returns.
        OtherIncomeController::exportFeed(f.db.helper(), canteen, all)([&fed](const QStringList &row) { fed << row; });
        // The same rows read in one go with no limit serve as the yardstick. all is a structured
        // binding, which a lambda could not capture by plain name before C++20, hence all = all.
        const QList<QStringList> whole = f.db.run([&canteen, all = all](SqlConnection &c) {
            return OtherIncomeExportHelper::flattenOtherIncomeData(
                OtherIncomeRepository(c).getLedgerRows(all ? OtherIncomeController::Filter() : canteen, -1, 0));
        });
        QCOMPARE(fed.size(), expected);
        QCOMPARE(fed, whole);
    }
}

void IncomeScreensTest::fromAndToCutRowsAndExport()
{
    IncomeFixture f;
    // The rows sit on the edges of the window: one minute before it opens, on its first midnight,
    // later today than the pinned noon, and five days ahead.
    f.addIncome(u"before"_s, u"Canteen"_s, 1, u"2024-04-12T23:59:00.000"_s);
    f.addIncome(u"first"_s, u"Canteen"_s, 2, u"2024-04-13T00:00:00.000"_s);
    f.addIncome(u"today"_s, u"Canteen"_s, 3, u"2024-04-20T18:00:00.000"_s);
    f.addIncome(u"ahead"_s, u"Canteen"_s, 4, u"2024-04-25T09:00:00.000"_s);
    OtherIncomeScreen screen(f.db.helper());
    screen.show();
    QTest::mouseClick(child<QPushButton>(screen, u"viewDataButton"_s), Qt::LeftButton);
    // The window takes whole days, so today's 18:00 row counts although the clock says noon. The
    // one from 12 April and the one from the 25th stay out.
    QTRY_COMPARE(screen.matchCount(), 2);
    QCOMPARE(listedIds(screen.model()), (QStringList{u"today"_s, u"first"_s}));
    auto *bar = child<DataExportComponent>(screen, u"exportBar"_s);
    // The title carries the From date in BS digits, not today's date.
    QCOMPARE(bar->title(), u"Income_Report_20810101"_s);
    // The export bar has to follow the rows on screen without being refreshed by hand.
    QCOMPARE(bar->activeData().size(), 2);
    QCOMPARE(bar->activeData().first().first(), u"2024-04-20"_s);

    // A To day after today counts.
    screen.setToDate(NepaliDateTime(2081, 1, 15));
    // BS 2081-01-15 is 27 April, so the row of the 25th comes in.
    QTRY_COMPARE(screen.matchCount(), 3);
    QCOMPARE(listedIds(screen.model()), (QStringList{u"ahead"_s, u"today"_s, u"first"_s}));
    QCOMPARE(bar->activeData().size(), 3);
    // BS 2080-12-30 is 12 April, the day before the old start, and brings in the 23:59 row. The
    // title must change with it.
    screen.setFromDate(NepaliDateTime(2080, 12, 30));
    QTRY_COMPARE(screen.matchCount(), 4);
    QCOMPARE(bar->title(), u"Income_Report_20801230"_s);
    bar->setShowAll(true);
    QCOMPARE(bar->activeData().size(), 4);
}

void IncomeScreensTest::typedAmountMustBeANumber()
{
    IncomeFixture f;
    OtherIncomeController controller(f.db.helper());
    OtherIncomeDialog dialog(controller);
    dialog.show();
    fill(dialog, u"Canteen"_s, u"1,5,00"_s);
    // Commas are not stripped to read 1500; the text is refused as typed.
    QTest::mouseClick(child<QPushButton>(dialog, u"saveTransactionButton"_s), Qt::LeftButton);
    // Leaves time for a save that should not have started, so the count of 0 below means
    // something.
    QTest::qWait(50);
    auto *error = child<QLabel>(dialog, u"amountError"_s);
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), u"Amount: \"1,5,00\" is not a number"_s);
    QVERIFY(dialog.isVisible());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM other_income"_s), 0);

    // Every empty field is named at once, and nothing is stored.
    fill(dialog, QString(), QString());
    QTest::mouseClick(child<QPushButton>(dialog, u"saveTransactionButton"_s), Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QLabel>(dialog, u"categoryError"_s)->text(), u"Required"_s);
    // A label can hold its text while hidden, so visibility is checked apart from the wording.
    QVERIFY(child<QLabel>(dialog, u"categoryError"_s)->isVisible());
    // The message for the empty field must replace the earlier "is not a number" in the same
    // label.
    QCOMPARE(error->text(), u"Required"_s);
    QVERIFY(error->isVisible());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM other_income"_s), 0);
}

void IncomeScreensTest::failedSaveKeepsTheDialog()
{
    IncomeFixture f;
    // Makes SQLite refuse the insert, so the dialog passes its own checks and fails only at the
    // database.
    f.db.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON other_income BEGIN SELECT RAISE(ABORT, 'ledger locked'); END"_s);
    OtherIncomeController controller(f.db.helper());
    OtherIncomeDialog dialog(controller);
    dialog.show();
    fill(dialog, u"Donation"_s, u"1500.50"_s);
    // Bank is not the method an untouched dialog saves, so a form that was reset after the failure
    // would show up in the chip check below.
    child<QPushButton>(dialog, u"bankChip"_s)->click();
    QTest::mouseClick(child<QPushButton>(dialog, u"saveTransactionButton"_s), Qt::LeftButton);
    auto *bar = dialog.findChild<MessageBar *>();
    // The save ends later through the event loop, so the bar is polled. Its text must carry the
    // trigger's own words.
    QTRY_VERIFY(bar->text().contains(u"ledger locked"_s));
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    QVERIFY(dialog.isVisible());
    // Rejected is also the result of a dialog that has not been closed yet; Accepted here would
    // mean it took the failed save for a success.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(child<QLineEdit>(dialog, u"categoryField"_s)->text(), u"Donation"_s);
    QCOMPARE(child<QLineEdit>(dialog, u"amountField"_s)->text(), u"1500.50"_s);
    QVERIFY(child<QPushButton>(dialog, u"bankChip"_s)->isChecked());
    // The button must be usable again, or the kept entries could not be sent a second time.
    QVERIFY(child<QPushButton>(dialog, u"saveTransactionButton"_s)->isEnabled());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM other_income"_s), 0);
}

void IncomeScreensTest::saveShowsTheNewRow_data()
{
    // Month 0 is a marker of this table for month 12 of the year before; the test turns it into a
    // date.
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("from");
    // BS 2081-01-05 is four days after 13 April, so 17 April is stored, and the From tile stays on
    // the first of the month.
    QTest::newRow("inside the window") << 1 << 5 << u"2024-04-17T00:00:00.000"_s << u"01 Bai"_s;
    // Before the From date: the window widens to the saved day.
    QTest::newRow("last month") << 0 << 20 << u"2024-04-02T00:00:00.000"_s << u"20 Cha"_s;
}

void IncomeScreensTest::saveShowsTheNewRow()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, stored);
    QFETCH(QString, from);
    // Row 0/20 becomes BS 2080-12-20, which is 2 April 2024, and row 1/5 becomes 2081-01-05.
    const NepaliDateTime date = month == 0 ? NepaliDateTime(2080, 12, day) : NepaliDateTime(2081, month, day);
    IncomeFixture f;
    OtherIncomeScreen screen(f.db.helper());
    screen.show();
    bool filled = false;
    // The click that opens the dialog does not return until the dialog closes. The steps inside it
    // must therefore be queued first and run from the dialog's own event loop.
    QTimer::singleShot(0, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        // A failed QVERIFY leaves just this lambda, not the test, which is why filled is checked
        // again outside.
        QVERIFY(dialog);
        qobject_cast<OtherIncomeDialog *>(dialog)->setTransactionDate(date);
        fill(*dialog, u"Bus Hire"_s, u"1500"_s);
        filled = true;
        QTest::mouseClick(child<QPushButton>(*dialog, u"saveTransactionButton"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(screen, u"newIncomeButton"_s), Qt::LeftButton);
    QVERIFY(filled);
    // The view button was not clicked here, so the save itself must load the list.
    QTRY_COMPARE(footer(screen), u"Showing 1 to 1 of 1 entries"_s);
    const QVariantMap row = f.db.query(u"SELECT * FROM other_income"_s).value(0);
    QCOMPARE(row.value(u"income_date"_s).toString(), stored);
    QCOMPARE(row.value(u"amount"_s).toDouble(), 1500.0);
    // fill() picks no method, so this is the dialog's default.
    QCOMPARE(row.value(u"payment_method"_s).toString(), u"Cash"_s);
    QCOMPARE(row.value(u"remarks"_s).toString(), u"term fee"_s);
    auto *table = child<QTableView>(screen, u"incomeTable"_s);
    // The table shows the BS date while the database keeps the Gregorian one.
    QCOMPARE(table->model()->index(0, 0).data().toString(), date.format(u"y-MM-dd"_s));
    QCOMPARE(child<QLabel>(screen, u"fromDateTileDay"_s)->text(), from);
    QCOMPARE(table->model()->index(0, 4).data().toString(), u"Rs 1,500.00"_s);

    // The row's drawn view action opens its details.
    QString opened;
    QTimer closer;
    // The details sheet blocks the click that opens it, so a timer has to note its name and close
    // it. It repeats because the sheet may not be up at the first tick.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget *sheet = QApplication::activeModalWidget()) {
            opened = sheet->objectName();
            sheet->close();
        }
    });
    // Must run before the click below, which would otherwise wait on the open sheet.
    closer.start(20);
    // The action is painted by a delegate and is no widget to look up, so its place is worked out
    // from the cell. visualRect gives viewport coordinates, so the click goes to the viewport and
    // not to the table.
    const QRect view = IconActionDelegate::iconRect(table->visualRect(table->model()->index(0, 5)), 0, 1);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, view.center());
    QTRY_COMPARE(opened, u"incomeDetailsSheet"_s);
}

KOLVANE_TEST_MAIN(IncomeScreensTest)
#include "tst_income_screens.moc"
