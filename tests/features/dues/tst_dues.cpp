/*
 * Tests outstanding student dues from the SQL query up to the screen: seeded bills are read back
 * through the repository, turned into notice PDFs and export rows, and shown by the table view and
 * the whole report page. A test that needs data builds its school first and the controller or page
 * on top, so the database outlives what reads from it. Widget tests then wait with the QTRY macros
 * until rows, labels or messages arrive before they check the rest. Clock and desktop hooks are
 * static state and are reset after each test. Checks on drawn PDF text need poppler-utils.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTemporaryDir>

#include "common/PdfText.h"
#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "core/database/SqlConnection.h"
#include "core/utils/Clock.h"
#include "core/utils/DesktopServices.h"
#include "features/finance/controllers/DueReportController.h"
#include "features/finance/data/DueRepository.h"
#include "features/finance/screens/DueReportScreen.h"
#include "component/DataExportComponent.h"
#include "features/finance/screens/DueTableView.h"
#include "features/finance/utils/DueExportHelper.h"
#include "features/finance/utils/DueTableExportHelper.h"

using namespace Qt::StringLiterals;

namespace {

// A few students and their bills; amounts are remaining balances.
struct DueSchool {
    TestDatabase db;
    // Numbers the bills inv1, inv2 and so on, so that each one gets its own primary key.
    int invoiceNo = 0;

    // The category goes in first because each bill refers to 'cat', whatever fee name it carries.
    // A "Transport" bill therefore still hangs on the category named Tuition.
    DueSchool()
    {
        db.exec(u"INSERT INTO fee_categories (id, school_id, name, frequency, amount) VALUES ('cat', ?, 'Tuition', "
                "'Monthly', 100)"_s,
                {RecordConventions::kSchoolKey});
    }

    // The roll number is a QVariant so that a test can store a number or a text. The last name is
    // fixed, which is why the tests look for "Thapa" behind each first name.
    void student(const QString &id, const QString &first, const QVariant &roll, const QString &grade = u"5"_s,
                 const QString &status = u"active"_s, const QString &section = u"A"_s)
    {
        db.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status, "
                "updated_at) VALUES (?, ?, ?, 'Thapa', ?, ?, ?, ?, '2024-07-01T10:00:00.000')"_s,
                {id, RecordConventions::kSchoolKey, first, grade, section, roll, status});
    }
    // The status follows from the remaining balance: above zero is Unpaid, zero is Paid. The
    // amount due is at least 100, so a remaining 0 stands for a bill of 100 paid in full and 300
    // for one still wholly open. The bill's own grade is fixed at '5', even for a student now in
    // another grade.
    void bill(const QString &student, double remaining, const QString &month = u"2024-07"_s,
              const QString &fee = u"Tuition"_s, bool deleted = false)
    {
        db.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, "
                "student_grade, amount_due, remaining_balance, status, is_deleted, updated_at) "
                "VALUES (?, ?, ?, 'cat', ?, ?, '5', ?, ?, ?, ?, '2024-07-01T10:00:00.000')"_s,
                {u"inv%1"_s.arg(++invoiceNo), RecordConventions::kSchoolKey, student, fee, month,
                 std::max(remaining, 100.0), remaining, remaining > 0 ? u"Unpaid"_s : u"Paid"_s, deleted ? 1 : 0});
    }
    // Section comes before status, and both are optional strings, so swapping them would still
    // compile. An empty optional leaves that filter off.
    QList<QVariantMap> dues(const std::optional<QString> &grade, const QString &search,
                            const std::optional<QString> &section, const std::optional<QString> &status)
    {
        return db.run([=](SqlConnection &c) {
            return DueRepository(c, RecordConventions::kSchoolKey).getOutstandingDues(grade, search, section, status);
        });
    }
    // Keeps the order of the query, so comparing the ids checks the sorting as well as the
    // filtering.
    QStringList dueIds(const std::optional<QString> &grade, const QString &search,
                       const std::optional<QString> &section, const std::optional<QString> &status)
    {
        QStringList ids;
        for (const QVariantMap &row : dues(grade, search, section, status))
            ids << row.value(u"student_id"_s).toString();
        return ids;
    }
};

// Goes through milliseconds since the epoch, so a test can name a local time and expect the same
// digits in a file name, whatever the time zone of the machine.
Clock::TimePoint at(const QDateTime &local)
{
    return Clock::TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

// A due record made by hand, for notices drawn without a database. The total is passed separately
// and not summed from the items, so a record may have a total and no bills.
QVariantMap record(const QString &first, double total, const QVariantList &items)
{
    return {{u"first_name"_s, first},     {u"last_name"_s, u"Thapa"_s}, {u"roll_no"_s, 7},
            {u"current_grade"_s, u"5"_s}, {u"current_section"_s, u"A"_s}, {u"total_outstanding"_s, total},
            {u"due_items"_s, items}};
}

QVariantMap dueItem(double amount, const QString &month = u"2024-07"_s)
{
    return {{u"fee_name"_s, u"Tuition"_s}, {u"student_grade"_s, u"5"_s}, {u"billing_month"_s, month},
            {u"remaining_balance"_s, amount}};
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot whose name ends in _data supplies
// the rows for the one it is named after.
class DuesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one, so a
    // fixed clock or recorded desktop calls cannot leak into the next test.
    void cleanup()
    {
        Clock::setOverride({});
        DesktopServices::setHook({});
    }

    void outstandingDuesPerStudent();
    void filters_data();
    void filters();
    void breakdownAndSchoolHeader();
    void monthLabels_data();
    void monthLabels();
    void amounts();
    void dueNoticePdf();
    void longVoucherRunsOverPages();
    void noticesReadAsDrawnKeepOrderAndBills();
    void tableTicksAndExports();
    void tablePagesAndSearchesEveryPage();
    void ledgerAndGoToPrint();
    void debtorListFollowsLoadsAndChoice();
    void failedLoadKeepsRowsAndSays();
    void filterCombosReachTheController();
    void categoryTotalsAtEveryHeight();
};

// Of Asha's four bills two count: 300 + 200 = 500. The paid one and the deleted 900 are left out;
// with the 900 she would have 1400 and come ahead of Bikash's 800.
void DuesTest::outstandingDuesPerStudent()
{
    DueSchool s;
    s.student(u"a"_s, u"Asha"_s, 1);
    s.student(u"b"_s, u"Bikash"_s, 2);
    s.bill(u"a"_s, 300);
    s.bill(u"a"_s, 200, u"2024-08"_s);
    s.bill(u"a"_s, 0);                                      // paid
    s.bill(u"a"_s, 900, u"2024-09"_s, u"Tuition"_s, true); // deleted
    s.bill(u"b"_s, 800, u"2024-07"_s, u"Transport"_s);

    const QList<QVariantMap> rows = s.dues(std::nullopt, {}, std::nullopt, std::nullopt);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value(u"student_id"_s).toString(), u"b"_s); // highest first
    QCOMPARE(rows[1].value(u"total_outstanding"_s).toDouble(), 500.0);
    QCOMPARE(rows[1].value(u"pending_invoices_count"_s).toInt(), 2);

    // The category summary goes by the fee name on the bill: all these bills share one category
    // id, yet Transport and Tuition come out apart. The same paid and deleted bills are left out
    // here.
    const auto summary = s.db.run(
        [](SqlConnection &c) { return DueRepository(c, RecordConventions::kSchoolKey).getDueByCategorySummary(); });
    QCOMPARE(summary.size(), 2);
    QCOMPARE(summary[0], std::make_pair(u"Transport"_s, 800.0));
    QCOMPARE(summary[1], std::make_pair(u"Tuition"_s, 500.0));
}

// A null QVariant means that the filter is not set. The expected ids run from the highest due to
// the lowest: h owes 300, l 200 and a 100.
void DuesTest::filters_data()
{
    QTest::addColumn<QVariant>("grade");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("everyone") << QVariant() << QString() << QVariant() << QStringList{u"h"_s, u"l"_s, u"a"_s};
    // The filter takes the words shown to the user, not the stored ones: "Hold" has to find
    // 'hold', and "Dropped" in the next row has to find 'left'.
    QTest::newRow("Hold finds hold") << QVariant() << QString() << QVariant(u"Hold"_s) << QStringList{u"h"_s};
    QTest::newRow("Dropped finds left") << QVariant() << QString() << QVariant(u"Dropped"_s) << QStringList{u"l"_s};
    QTest::newRow("All status") << QVariant() << QString() << QVariant(u"All"_s) << QStringList{u"h"_s, u"l"_s, u"a"_s};
    // Matches inside the roll number: "12" is found in Asha's 112, and not in 3 or 4.
    QTest::newRow("roll substring") << QVariant() << u"12"_s << QVariant() << QStringList{u"a"_s};
    QTest::newRow("name") << QVariant() << u"hari"_s << QVariant() << QStringList{u"h"_s};
    // Laxmi's bill says grade 5 while she is in grade 6, so this row shows that the filter reads
    // the student's present grade.
    QTest::newRow("grade") << QVariant(u"6"_s) << QString() << QVariant() << QStringList{u"l"_s};
    // Unlike the status, the grade has no special word for everyone: "All" is compared as a grade
    // name. A caller that wants all grades must pass no value.
    QTest::newRow("grade All matches no one") << QVariant(u"All"_s) << QString() << QVariant() << QStringList{};
}

void DuesTest::filters()
{
    QFETCH(QVariant, grade);
    QFETCH(QString, search);
    QFETCH(QVariant, status);
    QFETCH(QStringList, ids);
    DueSchool s;
    s.student(u"a"_s, u"Asha"_s, u"112"_s);
    s.student(u"h"_s, u"Hari"_s, 3, u"5"_s, u"hold"_s);
    s.student(u"l"_s, u"Laxmi"_s, 4, u"6"_s, u"left"_s);
    s.bill(u"a"_s, 100);
    s.bill(u"h"_s, 300);
    s.bill(u"l"_s, 200);
    // Turns the null variants of the data table into empty optionals; an empty string would be a
    // filter value of its own.
    const auto opt = [](const QVariant &v) { return v.isNull() ? std::nullopt : std::optional<QString>(v.toString()); };
    QCOMPARE(s.dueIds(opt(grade), search, std::nullopt, opt(status)), ids);
}

// The bills go in with September before July, and the breakdown must return July first. June is
// paid and must not appear, which leaves two.
void DuesTest::breakdownAndSchoolHeader()
{
    DueSchool s;
    s.student(u"a"_s, u"Asha"_s, 1);
    s.bill(u"a"_s, 100, u"2024-09"_s);
    s.bill(u"a"_s, 100, u"2024-07"_s);
    s.bill(u"a"_s, 0, u"2024-06"_s);
    const auto bills = s.db.run(
        [](SqlConnection &c) { return DueRepository(c, RecordConventions::kSchoolKey).getStudentDueBreakdown(u"a"_s); });
    // This database is built with false, and the header then falls back to placeholder texts
    // rather than empty ones.
    TestDatabase noSchool(false);
    const auto school =
        noSchool.run([](SqlConnection &c) { return DueRepository(c, RecordConventions::kSchoolKey).getSchoolInfo(); });
    QCOMPARE(bills.size(), 2);
    QCOMPARE(bills[0].value(u"billing_month"_s).toString(), u"2024-07"_s);
    QCOMPARE(school.value(u"name"_s).toString(), u"School Name"_s);
    QCOMPARE(school.value(u"address"_s).toString(), u"Location"_s);
    QCOMPARE(school.value(u"phone"_s).toString(), u"Contact No."_s);
}

// The Nepali year begins with Baisakh, which is matched to April. So April and July 2024 give 2024
// + 57 = 2081, while March 2025 still belongs to the year before and gives 2025 + 56 = 2081.
void DuesTest::monthLabels_data()
{
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("shrawan") << QVariant(u"2024-07"_s) << u"Shrawan 2081"_s;
    QTest::newRow("baisakh") << QVariant(u"2024-04"_s) << u"Baisakh 2081"_s;
    QTest::newRow("chaitra") << QVariant(u"2025-03"_s) << u"Chaitra 2081"_s;
    QTest::newRow("single digit month") << QVariant(u"2024-7"_s) << u"Shrawan 2081"_s;
    // A key that cannot be read as year and month comes back unchanged, so the notice still shows
    // what was stored. This holds for a month out of range, trailing letters and a missing dash.
    QTest::newRow("month 13") << QVariant(u"2024-13"_s) << u"2024-13"_s;
    QTest::newRow("not a number") << QVariant(u"2024-7x"_s) << u"2024-7x"_s;
    QTest::newRow("no dash") << QVariant(u"202407"_s) << u"202407"_s;
    QTest::newRow("none") << QVariant() << u"N/A"_s;
}

void DuesTest::monthLabels()
{
    QFETCH(QVariant, key);
    QFETCH(QString, label);
    QCOMPARE(DueExportHelper::formatBillingMonth(key), label);
}

// The row has no last name and no section: the name must come out without a trailing space and the
// section as "-". Amounts are grouped in the Indian way, by three digits and then by twos, so
// 123456 reads 1,23,456.00.
void DuesTest::amounts()
{
    const QVariantMap row{{u"roll_no"_s, 7},
                          {u"first_name"_s, u"Asha"_s},
                          {u"current_grade"_s, u"5"_s},
                          {u"total_outstanding"_s, 123456.0}};
    QCOMPARE(DueTableExportHelper::mapStudentToRow(row),
             (QStringList{u"7"_s, u"Asha"_s, u"5"_s, u"-"_s, u"1,23,456.00"_s}));
}

void DuesTest::dueNoticePdf()
{
    if (!PdfText::available())
        QSKIP("poppler-utils is not installed");
    // Three short vouchers that must fit on one page. Asha's second bill has the impossible month
    // 13, which must be printed as it stands, and Chandra has a total but no bills.
    const QList<QVariantMap> students{
        record(u"Asha"_s, 1750.5, {dueItem(1500), dueItem(250.5, u"2024-13"_s)}),
        record(u"Bikash"_s, 123456, {dueItem(123456)}),
        record(u"Chandra"_s, 10, {}),
    };
    const PdfText::Bytes pdf(DueExportHelper::generateDueReportBytes({}, {}, students, u"2081-08-29"_s));
    const QString text = pdf.text();
    QCOMPARE(pdf.pages(), 1);
    QCOMPARE(text.count(u"DUE NOTICE"_s), 3);
    QCOMPARE(text.count(u"Date: 2081-08-29"_s), 3);
    // Names are drawn in capitals, so the search must be too. Rising positions in the text show
    // that the vouchers keep the order of the list.
    QVERIFY(text.indexOf(u"ASHA THAPA"_s) < text.indexOf(u"BIKASH THAPA"_s));
    QVERIFY(text.indexOf(u"BIKASH THAPA"_s) < text.indexOf(u"CHANDRA THAPA"_s));
    QCOMPARE(text.count(u"SCHOOL NAME"_s), 3);
    // No school details are passed, so the line under the placeholder name begins with the bare
    // "|" separator.
    QVERIFY2(text.contains(QRegularExpression(u"SCHOOL NAME[^\\n]*\\n\\s*\\|"_s)), qPrintable(text));
    for (const QString &expected : {u"1,500.00"_s, u"250.50"_s, u"Shrawan 2081"_s, u"2024-13"_s,
                                    u"Npr. 1,750.50"_s, u"Npr. 1,23,456.00"_s, u"Accountant / Principal"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    // The student without bills: head row, then straight to the total.
    const QString chandra = text.mid(text.indexOf(u"CHANDRA THAPA"_s));
    // Allows nothing but the rest of the head row between "Particulars" and the total line, so an
    // empty bill row would fail here.
    QVERIFY(QRegularExpression(u"Particulars[^\\n]*\\n\\s*TOTAL OUTSTANDING"_s).match(chandra).hasMatch());
}

void DuesTest::longVoucherRunsOverPages()
{
    if (!PdfText::available())
        QSKIP("poppler-utils is not installed");
    // The bills run from 100 to 179. They add up to 11160, while the record below says 8000: the
    // notice prints the record's total and does not sum the bills.
    QVariantList items;
    for (int i = 0; i < 80; ++i)
        items << dueItem(100 + i);
    const QList<QVariantMap> students{record(u"Asha"_s, 10, {dueItem(10)}), record(u"Bikash"_s, 8000, items)};
    const PdfText::Bytes pdf(DueExportHelper::generateDueReportBytes({}, {{u"name"_s, u"Shree School"_s}}, students,
                                                                     u"2081-08-29"_s));
    // Asha's short voucher fills page 1 alone, and Bikash's takes pages 2 and 3.
    QCOMPARE(pdf.pages(), 3);
    // The tall voucher starts on a page of its own and its bills run on.
    QVERIFY(!pdf.text(1).contains(u"BIKASH"_s));
    QVERIFY(pdf.text(2).contains(u"BIKASH THAPA"_s));
    // The table head is repeated on the continued page. The last bill, 179.00, and the total must
    // both be there, which shows that the end of the list was not cut off.
    QVERIFY(pdf.text(3).contains(u"Particulars"_s));
    QVERIFY(pdf.text(3).contains(u"179.00"_s));
    QVERIFY(pdf.text(3).contains(u"Npr. 8,000.00"_s));
}

// More students than one read takes: each notice comes in the report's
// order with its own bills, and the PDF drawn as they are read has one
// voucher for each, in that order, over as many pages as it needs.
void DuesTest::noticesReadAsDrawnKeepOrderAndBills()
{
    DueSchool s;
    const int n = 450;
    for (int i = 0; i < n; ++i) {
        const QString id = u"s%1"_s.arg(i);
        s.student(id, u"P%1"_s.arg(i), i);
        // Student i gets i % 3 + 1 bills, so a bill given to the wrong student changes a count or
        // a sum. Student 5, for example, has 51, 52 and 53, together 156, in the months 01 to 03.
        for (int k = 0; k <= i % 3; ++k)
            s.bill(id, 10 * i + k + 1, u"2024-0%1"_s.arg(k + 1));
    }
    // Totals end in 1, 3 or 6 for one, two or three bills and differ within each group, so there
    // are no ties and the order by due is fixed.
    const QList<QVariantMap> rows = s.dues(std::nullopt, {}, std::nullopt, std::nullopt);
    QCOMPARE(rows.size(), n);
    DueReportController controller(s.db.helper());
    // The feed is a function that hands its records one by one to a callback. It is run twice in
    // this test, here and again for the PDF, so it must be able to start over.
    const PdfRowFeed feed = controller.noticeRecords(rows);

    QStringList order;
    feed([&](const QVariantMap &record) {
        const QString id = record.value(u"student_id"_s).toString();
        order << id;
        const QVariantList items = record.value(u"due_items"_s).toList();
        // The number behind the "s" of the id is the loop index above, which gives the expected
        // bill count.
        const int i = id.mid(1).toInt();
        // A failing QCOMPARE returns from this lambda only. The feed goes on with the next record,
        // but the test is still marked as failed.
        QCOMPARE(items.size(), i % 3 + 1);
        double sum = 0;
        for (const QVariant &item : items)
            sum += item.toMap().value(u"remaining_balance"_s).toDouble();
        QCOMPARE(sum, record.value(u"total_outstanding"_s).toDouble());
    });
    QStringList expected;
    for (const QVariantMap &row : rows)
        expected << row.value(u"student_id"_s).toString();
    // The controller may read the bills in portions, but the notices must come in the order of the
    // rows it was given.
    QCOMPARE(order, expected);

    // Stands after the checks on the feed, so those run even where the PDF text cannot be read.
    if (!PdfText::available())
        QSKIP("poppler-utils is not installed");
    const PdfText::Bytes pdf(PdfRenderer::bytesOf(
        [&](QIODevice &out) { DueExportHelper::writeDueReport(out, {}, {}, feed, u"2081-08-29"_s); }));
    PdfText::keep(pdf.path(), u"due-notices.pdf"_s);
    const QString text = pdf.text();
    QCOMPARE(text.count(u"DUE NOTICE"_s), n);
    QVERIFY(pdf.pages() > 50);
    // Each search starts at the previous hit, so a name that is missing or drawn too early gives
    // -1 and fails the one check below. The " THAPA" behind the name keeps P1 from matching P11.
    qsizetype at = 0;
    for (const QVariantMap &row : rows) {
        const QString name = row.value(u"first_name"_s).toString().toUpper() + u" THAPA"_s;
        const qsizetype found = text.indexOf(name, at);
        QVERIFY2(found >= at, qPrintable(name));
        at = found;
    }
}

void DuesTest::tableTicksAndExports()
{
    DueSchool s;
    for (int i = 1; i <= 7; ++i) {
        // The third student's first name holds a "/" for the file name check further down. It also
        // keeps this student out of the search for "Student".
        s.student(u"s%1"_s.arg(i), i == 3 ? u"a/b"_s : u"Student%1"_s.arg(i), i);
        s.bill(u"s%1"_s.arg(i), 100 * i);
    }
    DueReportController controller(s.db.helper());
    DueTableView view(controller);
    view.show();
    controller.loadInitialData();
    auto *table = view.findChild<QTableView *>(u"dueTable"_s);
    // The rows arrive some time after loadInitialData returns, so the count has to be waited for.
    QTRY_COMPARE(table->model()->rowCount(), 7);
    auto *exportSelected = view.findChild<QPushButton *>(u"exportSelectedButton"_s);
    QVERIFY(!exportSelected->isVisible());

    // A report search that finds one student arrives ticked; one finding two does not.
    controller.setSearch(u"Student5"_s);
    QTRY_COMPARE(table->model()->rowCount(), 1);
    QCOMPARE(view.selection(), QStringList{u"s5"_s});
    QCOMPARE(exportSelected->text(), u"Export (1)"_s);
    controller.setSearch(u"Student"_s);
    // Six of the seven match, as "a/b" does not. The tick from the search before must be gone too.
    QTRY_COMPARE(table->model()->rowCount(), 6);
    QVERIFY(view.selection().isEmpty());
    QVERIFY(!view.findChildren<QLabel *>(u"filterChip"_s).isEmpty());
    view.findChild<QPushButton *>(u"clearFiltersButton"_s)->click();
    QTRY_COMPARE(table->model()->rowCount(), 7);
    QVERIFY(view.findChild<QLabel *>(u"showingAllLabel"_s));

    auto *all = view.findChild<QCheckBox *>(u"selectAllBox"_s);
    all->click();
    QCOMPARE(exportSelected->text(), u"Export (7)"_s);
    // Row 0 is the highest due, student 7 with 700. Unticking it leaves six chosen and must also
    // clear the heading tick.
    table->model()->setData(table->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    QVERIFY(!all->isChecked());
    QCOMPARE(exportSelected->text(), u"Export (6)"_s);

    // The view's own search hides rows but a bulk export still takes them.
    view.findChild<QLineEdit *>(u"dueTableSearch"_s)->setText(u"student2"_s);
    QTRY_COMPARE(table->model()->rowCount(), 1);
    QTemporaryDir dir;
    // Fixes the time that goes into the suggested file names: 2 March 2025, 14:05:09 becomes
    // 20250302_140509.
    Clock::setOverride([] { return at(QDateTime(QDate(2025, 3, 2), QTime(14, 5, 9))); });
    DesktopServices::recordCalls();
    // Supplies the answer of the next save dialog, so no real dialog has to be operated.
    FileDialogs::setNextFileName(dir.filePath(u"bulk.pdf"_s));
    exportSelected->click();
    // The recorded desktop call marks the end of the export, so the file is read only after this
    // wait.
    QTRY_COMPARE(DesktopServices::recordedCalls().size(), 1);
    QCOMPARE(FileDialogs::lastSuggestedName(), u"Bulk_Dues_20250302_140509.pdf"_s);
    if (PdfText::available()) {
        const QString text = PdfText::fileText(dir.filePath(u"bulk.pdf"_s));
        // Six notices although a single row is showing: the export goes by the ticks, not by the
        // visible rows.
        QCOMPARE(text.count(u"DUE NOTICE"_s), 6);
        // Highest due first, not the order of ticking.
        QVERIFY(text.indexOf(u"STUDENT6"_s) < text.indexOf(u"STUDENT2"_s));
    }

    // One student's notice; a "/" in the first name suggests no folder; cancelled writes nothing.
    view.findChild<QLineEdit *>(u"dueTableSearch"_s)->setText(u"a/b"_s);
    QTRY_COMPARE(table->model()->index(0, 2).data().toString(), u"a/b Thapa"_s);
    // An empty file name is what a cancelled save dialog returns.
    FileDialogs::setNextFileName(QString());
    const QModelIndex actions = table->model()->index(0, 7);
    // visualRect gives viewport coordinates, so the click must go to the viewport and not to the
    // table. The point 10 pixels from the right edge is meant to hit an action inside the cell, so
    // moving the actions would break this step.
    const QRect cell = table->visualRect(actions);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 10, cell.center().y()));
    QTRY_COMPARE(FileDialogs::lastSuggestedName(), u"Due_a_b_20250302_140509.pdf"_s);
    // Still the one call and the one file of the bulk export: cancelling added neither. The six
    // ticks below are untouched as well.
    QCOMPARE(DesktopServices::recordedCalls().size(), 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    QCOMPARE(view.selection().size(), 6);
}

// Sixty debtors over two pages: the view's own search looks through every
// page, starts again from the first, and the heading tick takes all pages.
void DuesTest::tablePagesAndSearchesEveryPage()
{
    DueSchool s;
    for (int i = 1; i <= 60; ++i) {
        s.student(u"s%1"_s.arg(i), u"Student%1"_s.arg(i), i);
        s.bill(u"s%1"_s.arg(i), 100 * i);
    }
    DueReportController controller(s.db.helper());
    DueTableView view(controller);
    view.show();
    controller.loadInitialData();
    auto *table = view.findChild<QTableView *>(u"dueTable"_s);
    auto *footer = view.findChild<QLabel *>(u"pageFooter"_s);
    auto *next = view.findChild<QToolButton *>(u"nextPageButton"_s);
    // A page holds 50 rows, so 60 debtors leave 10 for the second page, where the next button must
    // go grey.
    QTRY_COMPARE(table->model()->rowCount(), 50);
    QCOMPARE(footer->text(), u"Showing 1 to 50 of 60 entries"_s);
    next->click();
    QCOMPARE(table->model()->rowCount(), 10);
    QCOMPARE(table->model()->index(9, 2).data().toString(), u"Student1 Thapa"_s); // lowest due last
    QVERIFY(!next->isEnabled());

    struct Case {
        QString search;
        int rows;
        QString firstName;
    };
    // "student3" is Student3 (on the second page unsearched) and Student30 to 39.
    const QList<Case> cases{{u"student3"_s, 11, u"Student39 Thapa"_s},
                            {u"student60"_s, 1, u"Student60 Thapa"_s},
                            {u"nobody"_s, 0, QString()}};
    auto *search = view.findChild<QLineEdit *>(u"dueTableSearch"_s);
    // The first search starts while the second page is showing, and its result must begin at entry
    // 1. The case without hits has to stay last, because the empty label is checked right after
    // the loop.
    for (const Case &c : cases) {
        search->setText(c.search);
        // Both places of %2 take the same number, as the results fit on one page. Eleven hits read
        // "Showing 1 to 11 of 11 entries", and no hits read "Showing 0 to 0 of 0 entries".
        QTRY_COMPARE(footer->text(), u"Showing %1 to %2 of %2 entries"_s.arg(c.rows ? 1 : 0).arg(c.rows));
        QCOMPARE(table->model()->rowCount(), c.rows);
        if (c.rows)
            QCOMPARE(table->model()->index(0, 2).data().toString(), c.firstName);
    }
    QVERIFY(view.findChild<QLabel *>(u"emptyLabel"_s)->isVisible());

    // The export bar's rows: the search's, then every debtor, in report order.
    auto *bar = view.findChild<DataExportComponent *>(u"dueExportBar"_s);
    search->setText(u"student3"_s);
    QTRY_COMPARE(footer->text(), u"Showing 1 to 11 of 11 entries"_s);
    QList<QStringList> expected; // Student39 down to Student30, then Student3
    // The controller still holds all 60 rows, since the view's own search does not narrow them.
    // Filtering them here by first name gives the expected rows in report order.
    for (const QVariantMap &row : controller.rows())
        if (row.value(u"first_name"_s).toString().startsWith(u"Student3"_s))
            expected << DueTableExportHelper::mapStudentToRow(row);
    QCOMPARE(expected.size(), 11);
    QCOMPARE(bar->activeData(), expected);
    bar->setShowAll(true);
    QCOMPARE(bar->activeData(), DueTableExportHelper::mapAllToRows(controller.rows()));
    bar->setShowAll(false);

    search->clear();
    QTRY_COMPARE(footer->text(), u"Showing 1 to 50 of 60 entries"_s);
    // One click on the heading ticks 60 students although the page shows 50.
    view.findChild<QCheckBox *>(u"selectAllBox"_s)->click();
    QCOMPARE(view.selection().size(), 60);
    QCOMPARE(view.findChild<QPushButton *>(u"exportSelectedButton"_s)->text(), u"Export (60)"_s);
}

void DuesTest::ledgerAndGoToPrint()
{
    DueSchool s;
    s.student(u"a"_s, u"Asha"_s, 1);
    s.student(u"b"_s, u"Bikash"_s, 2);
    s.bill(u"a"_s, 1500, u"2024-07"_s);
    s.bill(u"a"_s, 250.5, u"2024-08"_s);
    s.bill(u"b"_s, 100);
    DueReportScreen page(s.db.helper());
    page.show();
    DueReportController *c = page.controller();
    QTRY_COMPARE(c->rows().size(), 2);
    // The first row is Asha, who owes 1750.50 against Bikash's 100.
    c->select(c->rows().first());
    // Cells are named by row and column, both from 0. Once the amount in the second row exists,
    // both bills have been loaded.
    QTRY_VERIFY(page.findChild<QLabel *>(u"ledgerCell_1_3"_s));
    QCOMPARE(page.findChild<QLabel *>(u"ledgerCell_0_0"_s)->text(), u"Shrawan 2081"_s);
    QCOMPARE(page.findChild<QLabel *>(u"ledgerCell_0_3"_s)->text(), u"1,500.00"_s);
    QCOMPARE(page.findChild<QLabel *>(u"ledgerCell_1_3"_s)->text(), u"250.50"_s);
    QCOMPARE(page.findChild<QLabel *>(u"ledgerTotal"_s)->text(), u"TOTAL OUTSTANDING:  Npr. 1,750.50"_s);

    // The button opens the second tab and puts the roll number into the search field. Roll 1 finds
    // Asha alone, and a single hit arrives ticked, so her notice is ready to print.
    page.findChild<QPushButton *>(u"goToPrintButton"_s)->click();
    QCOMPARE(page.findChild<QTabWidget *>(u"dueTabs"_s)->currentIndex(), 1);
    QCOMPARE(page.findChild<QLineEdit *>(u"dueSearchField"_s)->text(), u"1"_s);
    auto *view = page.findChild<DueTableView *>();
    QTRY_COMPARE(view->selection(), QStringList{u"a"_s});
}

// The debtor list is a view on the loaded rows: a placeholder while loading,
// one row per debtor, a note when none match, and the chosen debtor stays
// marked across a reload.
void DuesTest::debtorListFollowsLoadsAndChoice()
{
    DueSchool s;
    s.student(u"a"_s, u"Asha"_s, 1);
    s.student(u"b"_s, u"Bikash"_s, 2);
    s.bill(u"a"_s, 1500);
    s.bill(u"b"_s, 100);
    DueReportScreen page(s.db.helper());
    page.show();
    DueReportController *c = page.controller();
    auto *list = page.findChild<QListView *>(u"debtorList"_s);
    QVERIFY(list);
    // Checks the model's consistency at each change it signals. It is attached before the loads
    // are waited for, so it also watches the step from placeholder to rows.
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTRY_COMPARE(c->rows().size(), 2);
    QTRY_COMPARE(list->model()->rowCount(), 2);
    QStringList names;
    for (int r = 0; r < 2; ++r)
        names << list->model()->index(r, 0).data().toString();
    QVERIFY(names.contains(u"Asha Thapa"_s));

    // match returns an empty list when nothing fits, and value(0) then gives an invalid index
    // instead of reading past the end.
    const QModelIndex bikash = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, u"Bikash"_s, 1,
                                                    Qt::MatchStartsWith).value(0);
    QVERIFY(bikash.isValid());
    // Sends the signal without a mouse click. A real click would move the current row by itself;
    // here the list has to mark the choice on its own.
    emit list->clicked(bikash);
    QTRY_VERIFY(c->selected().has_value());
    QCOMPARE(c->selected()->value(u"student_id"_s).toString(), u"b"_s);
    QCOMPARE(list->currentIndex().row(), bikash.row());

    c->setSearch(u"Bik"_s);
    QTRY_COMPARE(list->model()->rowCount(), 1);
    // The search leaves Bikash as the one row, so the mark must have moved to row 0.
    QTRY_COMPARE(list->currentIndex().row(), 0);

    c->setSearch(u"nobody"_s);
    QTRY_VERIFY(c->rows().isEmpty());
    QTRY_COMPARE(list->model()->index(0, 0).data().toString(), u"No students found"_s);
    // The note takes up a row of the model but has no flags, so it cannot be picked as if it were
    // a debtor.
    QCOMPARE(list->model()->flags(list->model()->index(0, 0)), Qt::NoItemFlags);
}

void DuesTest::failedLoadKeepsRowsAndSays()
{
    DueSchool s;
    s.student(u"a"_s, u"Asha"_s, 1);
    s.bill(u"a"_s, 100);
    DueReportScreen page(s.db.helper());
    page.show();
    DueReportController *c = page.controller();
    QTRY_COMPARE(c->rows().size(), 1);
    // With the table renamed, the next load fails in SQL, and the error text names the missing
    // table.
    s.db.exec(u"ALTER TABLE fee_invoices RENAME TO fee_invoices_gone"_s);
    c->setSearch(u"As"_s);
    auto *bar = page.findChild<MessageBar *>();
    // The message is waited for first: the row count is 1 before and after the failure, so waiting
    // on that would pass at once. Loading must end too, or the page would stay busy.
    QTRY_VERIFY(bar->text().contains(u"fee_invoices"_s));
    QTRY_VERIFY(!c->loading());
    QCOMPARE(c->rows().size(), 1);
    QCOMPARE(page.findChild<QTableView *>(u"dueTable"_s)->model()->rowCount(), 1);
}

// The page's combos narrow the list; the first entry of each lets go again.
void DuesTest::filterCombosReachTheController()
{
    DueSchool s;
    s.student(u"a"_s, u"Asha"_s, 1);
    s.student(u"h"_s, u"Hari"_s, 2, u"6"_s, u"hold"_s);
    s.bill(u"a"_s, 100);
    s.bill(u"h"_s, 300);
    DueReportScreen page(s.db.helper());
    page.show();
    DueReportController *c = page.controller();
    QTRY_COMPARE(c->rows().size(), 2);
    auto *status = page.findChild<QComboBox *>(u"statusFilter"_s);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test sends
    // the signal itself.
    emit status->activated(status->findText(u"Hold"_s));
    QTRY_COMPARE(c->rows().size(), 1);
    QCOMPARE(c->rows().first().value(u"student_id"_s).toString(), u"h"_s);
    emit status->activated(0);
    QTRY_COMPARE(c->rows().size(), 2);
    auto *grade = page.findChild<QComboBox *>(u"gradeFilter"_s);
    // The grades arrive with a load, hence the wait. The index must be above 0 because the first
    // entry is the one that lifts the filter.
    QTRY_VERIFY(grade->findText(u"5"_s) > 0);
    emit grade->activated(grade->findText(u"5"_s));
    QTRY_COMPARE(c->rows().size(), 1);
    QCOMPARE(c->rows().first().value(u"student_id"_s).toString(), u"a"_s);
}

// Every category total stays in view whatever the height: caption over amount
// on a tall window, one slim line each on a short one (where a page of
// debtors needs the room), and when too many for the width they wrap to
// further lines rather than widen the page or cut a card.
void DuesTest::categoryTotalsAtEveryHeight()
{
    DueSchool s;
    s.student(u"a"_s, u"Asha"_s, 1);
    s.bill(u"a"_s, 1500, u"2024-07"_s, u"Tuition"_s);
    s.bill(u"a"_s, 300, u"2024-07"_s, u"Transport"_s);
    s.bill(u"a"_s, 200, u"2024-08"_s, u"Exam"_s);
    DueReportScreen page(s.db.helper());
    page.resize(1000, 900);
    page.show();
    auto *strip = page.findChild<QWidget *>(u"dueSummaryCards"_s);
    QVERIFY(strip);
    QTRY_COMPARE(strip->findChildren<QLabel *>(u"summaryAmount"_s).size(), 3);

    // Each card's caption and amount, and whether all of it lies in the strip's view.
    const auto check = [&](bool slim) {
        QStringList shown;
        // Caption and amount are siblings in one card, so the caption is reached through the
        // amount's parent.
        for (const QLabel *amount : strip->findChildren<QLabel *>(u"summaryAmount"_s)) {
            const auto *caption = amount->parentWidget()->findChild<QLabel *>(u"summaryCaption"_s);
            QVERIFY(amount->isVisible() && caption->isVisible());
            shown << caption->text() + u' ' + amount->text();
            if (slim) {
                // Slim means side by side: the amount starts right of the caption, and their
                // middles are at most one pixel apart.
                QVERIFY(amount->x() > caption->geometry().right());
                QVERIFY(qAbs(amount->geometry().center().y() - caption->geometry().center().y()) <= 1);
            } else {
                QVERIFY(amount->y() > caption->geometry().bottom());
            }
            const QWidget *frame = amount->parentWidget();
            QVERIFY(strip->rect().contains(frame->geometry()));
        }
        // Sorted so that the order of the cards does not matter. The cards show captions in
        // capitals and whole amounts without decimals.
        shown.sort();
        QCOMPARE(shown, (QStringList{u"EXAM Npr. 200"_s, u"TRANSPORT Npr. 300"_s, u"TUITION Npr. 1,500"_s}));
        QVERIFY(slim ? strip->height() <= 36 : strip->height() > 36);
    };
    // Each height comes twice, so the change is tested from tall to short and back again.
    for (const int height : {900, 600, 900, 600}) {
        page.resize(1000, height);
        // Waits until the strip has the form wanted for this height: at 600 it must be at most 36
        // pixels high, at 900 it must not.
        QTRY_COMPARE(strip->isVisible() && strip->height() <= 36, height < 700);
        QCoreApplication::processEvents();
        check(height < 700);
        // A failed check inside the lambda leaves only the lambda, so the test has to stop here by
        // itself.
        if (QTest::currentTestFailed())
            return;
    }

    // Too many categories for a narrow, short window.
    for (int i = 0; i < 12; ++i)
        s.bill(u"a"_s, 100 + i, u"2024-09"_s, u"Other Fee %1"_s.arg(i));
    page.controller()->setSearch(u"As"_s);
    // The three fees from above and the twelve new ones make 15 cards.
    QTRY_COMPARE(strip->findChildren<QLabel *>(u"summaryAmount"_s).size(), 15);
    // A last card that starts below the top of the strip shows that the cards have wrapped.
    QTRY_VERIFY(strip->findChildren<QLabel *>(u"summaryAmount"_s).last()->parentWidget()->y() > 0);
    QCoreApplication::processEvents();
    for (const QLabel *amount : strip->findChildren<QLabel *>(u"summaryAmount"_s)) {
        const QWidget *card = amount->parentWidget();
        QVERIFY2(strip->rect().contains(card->geometry()), qPrintable(amount->text()));
        // Measured in page coordinates, because a strip grown too wide would still contain its own
        // cards.
        QVERIFY(strip->mapTo(&page, card->geometry().topRight()).x() < page.width());
    }
}

KOLVANE_TEST_MAIN(DuesTest)
#include "tst_dues.moc"
