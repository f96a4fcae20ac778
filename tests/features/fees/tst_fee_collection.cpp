/*
 * Checks the fee counter in two layers: the Math functions that turn typed texts into amounts,
 * messages and labels, and the controller that searches students and settles invoices in a test
 * database. The arithmetic tests need no database and compare plain return values. The controller
 * tests first fill a FeeFixture, then construct the controller on its helper and call it. Its
 * answers arrive later, so they attach a QSignalSpy or a slot before the call and wait with the
 * QTRY macros before reading any result.
 */
#include <QSignalSpy>
#include <QTest>

#include "FeeFixture.h"
#include "common/TestMain.h"
#include "features/finance/controllers/FeeCollectionController.h"
#include "features/finance/utils/FeeCollectionMath.h"
#include "features/students/models/StudentModel.h"

using namespace Qt::StringLiterals;
namespace Math = FeeCollectionMath;

// Qt Test calls each private slot as a test. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row.
class FeeCollectionTest : public QObject {
    Q_OBJECT
private slots:
    void counterArithmetic_data();
    void counterArithmetic();
    void partialCashShowsWhatRemains();
    void monthTexts_data();
    void monthTexts();
    void chipsGroupByMonthInListOrder();
    void search_data();
    void search();
    void searchIsBounded();
    void walletTexts();
    void retickedInvoiceIsSettledLast();
};

// Each row holds what the operator typed, followed by the field texts and the refusal the page
// should show. An empty refusal means the payment may go through.
void FeeCollectionTest::counterArithmetic_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("discountTyped");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<double>("walletBalance"); // below 0: credit not used
    QTest::addColumn<QString>("walletTyped");
    QTest::addColumn<QString>("cashTyped"); // empty: as the page filled it
    QTest::addColumn<QString>("bankTyped");
    QTest::addColumn<QString>("amountShown");
    QTest::addColumn<QString>("percentShown");
    QTest::addColumn<QString>("walletShown");
    QTest::addColumn<QString>("cashShown");
    QTest::addColumn<QString>("refusal");

    const QString none;
    // 10 % of 2000 is 200, which leaves 1800 to pay. The computed amount gets two decimals, while
    // the percent stays as it was typed.
    QTest::newRow("10 % of 2000") << 2000.0 << u"10"_s << true << -1.0 << none << none << none << u"200.00"_s << u"10"_s
                                  << none << u"1800.00"_s << none;
    // The other direction: 250 / 2000 is 12.5 %, shown with one decimal, and the typed 250 is not
    // rewritten to 250.00.
    QTest::newRow("250 off 2000 is 12.5 %") << 2000.0 << u"250"_s << false << -1.0 << none << none << none << u"250"_s
                                           << u"12.5"_s << none << u"1750.00"_s << none;
    // With credit in use and no wallet amount typed, the whole balance is taken: 500 from the
    // wallet, and 1800 - 500 = 1300 left for cash.
    QTest::newRow("wallet 500, empty field") << 1800.0 << none << false << 500.0 << none << none << none << none << none
                                             << u"500.00"_s << u"1300.00"_s << none;
    // A typed wallet amount is cut to the balance, so 800 becomes 500.00 and cash is the same 1300
    // as in the row above.
    QTest::newRow("wallet 500, 800 typed") << 1800.0 << none << false << 500.0 << u"800"_s << none << none << none
                                           << none << u"500.00"_s << u"1300.00"_s << none;
    // The bill is the other ceiling: of 2500 in the wallet just 1800 is used, and a cash field of
    // 0.00 is still a valid payment.
    QTest::newRow("wallet 2500 covers the bill") << 1800.0 << none << false << 2500.0 << none << none << none << none
                                                 << none << u"1800.00"_s << u"0.00"_s << none;
    // Cash and bank are added before the check, so 1800 + 100 = 1900 is refused although neither
    // exceeds the bill alone. cashShown remains 1800.00 because it is the page's own proposal,
    // made before the typed cash is read.
    QTest::newRow("overpayment") << 1800.0 << none << false << -1.0 << none << u"1800"_s << u"100"_s << none << none
                                 << none << u"1800.00"_s
                                 << u"Overpayment: You are collecting 1900.00 for a 1800.00 bill."_s;
    QTest::newRow("0.01 surplus accepted") << 1800.0 << none << false << -1.0 << none << u"1800.01"_s << none << none
                                           << none << none << u"1800.00"_s << none;
    // A typed "0" replaces the proposed cash, so no money comes in. The discount of 500 is enough
    // for the payment to be accepted.
    QTest::newRow("discount alone") << 2000.0 << u"500"_s << false << -1.0 << none << u"0"_s << none << u"500"_s
                                    << u"25.0"_s << none << u"1500.00"_s << none;
    // A discount above the bill is cut to the bill. Here the amount field is rewritten, from 5000
    // to 2000.00, and nothing is left to pay.
    QTest::newRow("5000 off a 2000 bill") << 2000.0 << u"5000"_s << false << -1.0 << none << none << none
                                          << u"2000.00"_s << u"100.0"_s << none << u"0.00"_s << none;
    // The cash must be "0" here: an empty text would stand for the proposed 1800.00 and make this
    // a full payment.
    QTest::newRow("nothing entered") << 1800.0 << none << false << -1.0 << none << u"0"_s << none << none << none
                                     << none << u"1800.00"_s << u"Please enter a payment amount or a discount."_s;
    // A thousands separator is refused, not read as 1500. The expected text comes from the same
    // message function, so this row pins the field name and the quoted input, not the wording.
    QTest::newRow("cash 1,500") << 1800.0 << none << false << -1.0 << none << u"1,500"_s << none << none << none
                                << none << u"1800.00"_s << Math::notAnAmountMessage(u"CASH PAYMENT"_s, u"1,500"_s);
}

// The page's road from typed texts to the payment it would record.
void FeeCollectionTest::counterArithmetic()
{
    QFETCH(double, total);
    QFETCH(QString, discountTyped);
    QFETCH(bool, percent);
    QFETCH(double, walletBalance);
    QFETCH(QString, walletTyped);
    QFETCH(QString, cashTyped);
    QFETCH(QString, bankTyped);

    // Without a typed discount this stays as constructed, with no texts to write back.
    Math::DiscountChange change;
    if (!discountTyped.isEmpty())
        change = percent ? Math::discountFromPercent(total, discountTyped) : Math::discountFromAmount(total, discountTyped);
    const bool useCredit = walletBalance >= 0;
    const Math::PaymentFields f = Math::recompute(total, change.discount, useCredit, walletBalance, walletTyped);

    QString refusal;
    // An empty column means the operator left the field alone, so the text proposed by recompute()
    // is read back through the same parser as typed input.
    const QString cashText = cashTyped.isEmpty() ? f.cashText : cashTyped;
    const QString bankText = bankTyped.isEmpty() ? f.bankText : bankTyped;
    const auto cash = Math::readTyped(cashText);
    const auto bank = Math::readTyped(bankText);
    // The order decides which message wins: unreadable cash, then unreadable bank, then the sum.
    // It also guarantees that both optionals hold a value before they are dereferenced.
    if (!cash)
        refusal = Math::notAnAmountMessage(u"CASH PAYMENT"_s, cashText);
    else if (!bank)
        refusal = Math::notAnAmountMessage(u"BANK AMOUNT"_s, bankText);
    else if (const auto message = Math::validatePayment(*cash + *bank + f.walletAmount,
                                                        Math::netPayable(total, change.discount), change.discount))
        refusal = *message;

    // The optional texts are set when a field has to be rewritten. Otherwise the field keeps what
    // was typed, and the one not typed into counts as empty.
    QTEST(change.amountText.value_or(percent ? QString() : discountTyped), "amountShown");
    QTEST(change.percentText.value_or(percent ? discountTyped : QString()), "percentShown");
    QTEST(f.walletText, "walletShown");
    QTEST(f.cashText, "cashShown");
    QTEST(refusal, "refusal");
    QCOMPARE(Math::paymentMethod(true), u"Split/Bank"_s);
    QCOMPARE(Math::paymentMethod(false), u"Cash"_s);
}

void FeeCollectionTest::partialCashShowsWhatRemains()
{
    // 2000 less 200 discount is 1800 payable. With 500 paid, 1300 remains and the payment is
    // partial.
    const Math::Breakdown b = Math::breakdown(2000, 200, 0, 500, 0);
    QCOMPARE(b.payable, 1800.0);
    QVERIFY(b.partial);
    QCOMPARE(b.remaining, 1300.0);
    // The card's payable has the wallet off; settled in full, no warning.
    const Math::Breakdown full = Math::breakdown(2000, 200, 500, 1300, 0);
    QCOMPARE(full.payable, 1300.0);
    QVERIFY(!full.partial);
}

void FeeCollectionTest::monthTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    // The key is a Gregorian year and month. July 2024 falls in the Nepali year 2024 + 57 = 2081.
    QTest::newRow("Shrawan") << u"2024-07"_s << u"Shrawan 2081"_s;
    QTest::newRow("Baishakh, next year") << u"2025-04"_s << u"Baishakh 2082"_s;
    // Before April the offset is 56: February 2025 still belongs to 2081, while April 2025 above
    // already opens 2082.
    QTest::newRow("February") << u"2025-02"_s << u"Phagun 2081"_s;
    QTest::newRow("none") << QString() << u"N/A"_s;
    QTest::newRow("no key") << u"Other"_s << u"Other"_s;
    // This has the shape of a key but no such month exists, so the text comes back unchanged
    // instead of being mapped to a wrong month.
    QTest::newRow("month 13") << u"2024-13"_s << u"2024-13"_s;
}

void FeeCollectionTest::monthTexts()
{
    QFETCH(QString, key);
    QTEST(Math::billingMonthText(key), "shown");
}

void FeeCollectionTest::chipsGroupByMonthInListOrder()
{
    // Rows 0 and 2 share a month with another between them, so grouping has to collect by key and
    // not just join neighbours. The null month must end up under "Other".
    const QList<QVariantMap> invoices{{{u"billing_month"_s, u"2024-07"_s}},
                                      {{u"billing_month"_s, u"2024-08"_s}},
                                      {{u"billing_month"_s, u"2024-07"_s}},
                                      {{u"billing_month"_s, QVariant()}}};
    const QList<Math::MonthGroup> groups = Math::groupByMonth(invoices);
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups.at(0).month, u"2024-07"_s);
    QCOMPARE(groups.at(0).rows, (QList<int>{0, 2}));
    QCOMPARE(groups.at(1).month, u"2024-08"_s);
    QCOMPARE(groups.at(2).month, u"Other"_s);
}

void FeeCollectionTest::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("found");
    // The lists are compared with their order, so these ids stand in the order in which search()
    // inserts the students.
    const QStringList everyone{u"ram"_s, u"sita"_s, u"hari"_s, u"pct"_s};
    // "Active" has to match both spellings stored by search(): "active" for ram and sita, "Active"
    // for pct.
    QTest::newRow("fresh screen: active only") << QString() << QString() << u"Active"_s
                                               << QStringList{u"ram"_s, u"sita"_s, u"pct"_s};
    QTest::newRow("Passed Out") << QString() << QString() << u"Passed Out"_s << QStringList{u"hari"_s};
    QTest::newRow("All statuses") << QString() << QString() << u"All"_s << everyone;
    QTest::newRow("three letters, any case") << u"THA"_s << QString() << u"All"_s << QStringList{u"ram"_s, u"hari"_s};
    // The query runs across the space between first and last name, so matching each column on its
    // own would find nothing.
    QTest::newRow("name and initial") << u"sita s"_s << QString() << u"All"_s << QStringList{u"sita"_s};
    QTest::newRow("roll number") << u"12"_s << QString() << u"All"_s << QStringList{u"sita"_s};
    QTest::newRow("grade") << QString() << u"5"_s << u"All"_s << QStringList{u"ram"_s};
    QTest::newRow("grade All") << QString() << u"All"_s << u"All"_s << everyone;
    // In SQL LIKE an unescaped % matches any text and would return all four students. Only pct,
    // whose first name is "100%", contains the character.
    QTest::newRow("a typed % is a percent sign") << u"%"_s << QString() << u"All"_s << QStringList{u"pct"_s};
}

// The search runs in SQL on the worker: another school's and deleted
// students never come back, and the results keep the order of admission.
void FeeCollectionTest::search()
{
    QFETCH(QString, query);
    QFETCH(QString, grade);
    QFETCH(QString, status);
    FeeFixture fx;
    const auto add = [&fx](const QString &id, const QString &first, const QString &last, const QString &grade,
                           const QString &roll, const QString &status, const QString &school, int deleted = 0) {
        if (school != RecordConventions::kSchoolKey)
            fx.db.exec(u"INSERT OR IGNORE INTO schools (id, name) VALUES (?, 'Other')"_s, {school});
        fx.db.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, roll_no, status, is_deleted) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                   {id, school, first, last, grade, roll, status, deleted});
    };
    const QString key = RecordConventions::kSchoolKey;
    add(u"ram"_s, u"Ram"_s, u"Thapa"_s, u"5"_s, u"3"_s, u"active"_s, key);
    add(u"sita"_s, u"Sita"_s, u"Sharma"_s, u"6"_s, u"12"_s, u"active"_s, key);
    add(u"hari"_s, u"Hari"_s, u"Thakuri"_s, u"7"_s, u"4"_s, u"passed_out"_s, key);
    add(u"pct"_s, u"100%"_s, u"Gurung"_s, u"8"_s, u"9"_s, u"Active"_s, key);
    // This student and the next copy ram's name, grade, roll number and status. If the filter on
    // deletion or on school were lost, they would turn up beside ram in the results.
    add(u"gone"_s, u"Ram"_s, u"Thapa"_s, u"5"_s, u"3"_s, u"active"_s, key, 1);
    add(u"other"_s, u"Ram"_s, u"Thapa"_s, u"5"_s, u"3"_s, u"active"_s, u"another-school"_s);
    FeeCollectionController controller(fx.db.helper());
    QSignalSpy changed(&controller, &FeeCollectionController::changed);
    // An empty grade column is passed as nullopt, whereas "All" is passed as text, so the two ways
    // of asking for no grade filter are both covered.
    controller.searchStudents(query, grade.isEmpty() ? std::nullopt : std::optional(grade), std::nullopt, status);
    QTRY_COMPARE(changed.size(), 1);
    QStringList found;
    for (const StudentModel &s : controller.searchResults())
        found << s.id;
    QTEST(found, "found");
}

// An empty search over a large school lists the first students only, so a
// keystroke never reads the whole school.
void FeeCollectionTest::searchIsBounded()
{
    FeeFixture fx;
    // Five more than the limit, so that a missing cut shows in the result size.
    const int count = FeeCollectionController::kSearchLimit + 5;
    // Padding to four digits makes the ids sort as text in the order they are inserted, so s0000
    // comes first either way.
    for (int i = 0; i < count; ++i)
        fx.addStudent(u"s%1"_s.arg(i, 4, 10, QLatin1Char('0')), u"5"_s, u"active"_s, QVariant());
    FeeCollectionController controller(fx.db.helper());
    QSignalSpy changed(&controller, &FeeCollectionController::changed);
    controller.searchStudents(QString(), std::nullopt, std::nullopt);
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(controller.searchResults().size(), FeeCollectionController::kSearchLimit);
    QCOMPARE(controller.searchResults().first().id, u"s0000"_s);
    // This student exists only while the loop inserts more than 203, so kSearchLimit must not fall
    // below 199. With a limit of 203 or less the student also lies beyond the cut, which shows
    // that the filter is applied before the limit.
    controller.searchStudents(u"name-s0203"_s, std::nullopt, std::nullopt);
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(controller.searchResults().size(), 1);
}

void FeeCollectionTest::walletTexts()
{
    // The number is built from the first five characters of the student id, in capitals.
    QCOMPARE(Math::walletId(u"3f2a9c1e-aaaa"_s), u"STU-3F2A9"_s);
    // A usage is titled with the last twelve characters of its transaction id, in capitals. A
    // deposit shows its remarks as stored, trailing space included, or a fixed title if it has
    // none.
    QCOMPARE(Math::creditLogTitle({{u"type"_s, u"USAGE"_s},
                                   {u"transaction_id"_s, u"5d1c2b3a-1111-4222-8333-9abcdef01234"_s}}),
             u"Fee Payment #9ABCDEF01234"_s);
    QCOMPARE(Math::creditLogTitle({{u"type"_s, u"DEPOSIT"_s}, {u"remarks"_s, u"Advance Deposit via Cash "_s}}),
             u"Advance Deposit via Cash "_s);
    QCOMPARE(Math::creditLogTitle({{u"type"_s, u"DEPOSIT"_s}}), u"Wallet Deposit"_s);
    // 16 July 2024 is the first day of Shrawan 2081.
    QCOMPARE(Math::creditLogDate({{u"updated_at"_s, u"2024-07-16T10:20:30.123456"_s}}), u"Shrawan 01, 2081"_s);
}

// Ticked again, an invoice goes to the end of the allocation order, while
// the table keeps the list's order.
void FeeCollectionTest::retickedInvoiceIsSettledLast()
{
    FeeFixture fx;
    fx.addStudent(u"s1"_s, u"5"_s, u"active"_s, QVariant());
    fx.addCategory(u"c"_s, u"Tuition"_s, u"Monthly"_s, 1000);
    // Both bills share month, amount and timestamp, so nothing but the tick order can explain why
    // one is settled before the other.
    for (const QString &id : {u"A"_s, u"B"_s}) {
        fx.db.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, "
                   "amount_due, remaining_balance, status, updated_at) VALUES (?, ?, 's1', 'c', 'Tuition', '2024-07', "
                   "1000, 1000, 'Unpaid', ?)"_s,
                   {id, RecordConventions::kSchoolKey, fx.stamp()});
    }
    FeeCollectionController controller(fx.db.helper());
    StudentModel student;
    student.id = u"s1"_s;
    controller.loadStudentFees(student);
    QTRY_COMPARE(controller.selectedIds(), (QStringList{u"A"_s, u"B"_s}));
    QCOMPARE(controller.total(), 2000.0);
    controller.setInvoiceSelected(u"A"_s, false);
    QCOMPARE(controller.total(), 1000.0);
    controller.setInvoiceSelected(u"A"_s, true);
    QCOMPARE(controller.selectedIds(), (QStringList{u"B"_s, u"A"_s}));

    bool finished = false;
    // A failing QVERIFY2 leaves just this lambda. finished then stays false, and the wait below
    // ends the test.
    connect(&controller, &FeeCollectionController::paymentFinished, this, [&](bool ok, const QString &message) {
        QVERIFY2(ok, qPrintable(message));
        finished = true;
    });
    // 1000 covers exactly one of the two bills, so the one marked Paid reveals which came first in
    // the allocation.
    controller.collectPayment(u"Cash"_s, 0, 0, 1000, 0, QString());
    QTRY_VERIFY(finished);
    QCOMPARE(fx.db.scalar(u"SELECT status FROM fee_invoices WHERE id = 'B'"_s).toString(), u"Paid"_s);
    QCOMPARE(fx.db.scalar(u"SELECT status FROM fee_invoices WHERE id = 'A'"_s).toString(), u"Unpaid"_s);
    QCOMPARE(fx.db.scalar(u"SELECT invoice_ids FROM fee_transactions"_s).toString(), u"B,A"_s);
    QCOMPARE(controller.pendingInvoices().size(), 1); // reloaded: only A is still open
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it. Without that the meta-object is undefined and linking fails.
KOLVANE_TEST_MAIN(FeeCollectionTest)
#include "tst_fee_collection.moc"
