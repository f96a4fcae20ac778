/*
 * Checks that the payroll page, the staff statement, the exports, the expense log, the home
 * figures and the finance report agree on what a member earned, received and is still owed. The
 * usual path seeds rows through PayrollDb, loads the staff with init(), reads a range with
 * generateReport(), takes the sums from figures() and books money with processPayment(), after
 * which a further run must see it. settle() waits for a step and gives its error text, empty on
 * success. The pinned clock is shared state, set before each test and dropped after it.
 */
#include <QElapsedTimer>

#include "PayrollFixture.h"
#include "common/Settle.h"
#include "common/TestMain.h"
#include "core/database/SqlConnection.h"
#include "features/attendance/data/StaffAttendanceRepository.h"
#include "features/dashboard/data/HomeFiguresRepository.h"
#include "features/finance/controllers/ExpenseListController.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/data/FinanceReportRepository.h"
#include "core/utils/MoneyText.h"
#include "features/finance/utils/StaffIndLedgerExportHelper.h"
#include "features/finance/utils/StaffLedgerExportHelper.h"

using namespace Qt::StringLiterals;

namespace {
// Kartik 2081 has 30 days, Mangsir 2081 30 as well.
const NepaliDateTime kFrom(2081, 7, 1);
const NepaliDateTime kTo(2081, 7, 30);
const NepaliDateTime kMangsirEnd(2081, 8, 30);


// The result refers into the controller's staff list and is good for as long as that list stands;
// take a copy to keep the member across a reload.
const StaffModel &member(const StaffLedgerController &c, const QString &id)
{
    for (const StaffModel &s : c.allStaff()) {
        if (s.id == id)
            return s;
    }
    // qFatal() ends the program, so the line after it is there for the return type and is not
    // reached.
    qFatal("no staff %s", qPrintable(id));
    return c.allStaff().first();
}

// A payment made through the payroll: for month `forMonth` of 2081, on the BS
// day `on` (the page's figures for that month as the deduction).
struct Payment {
    int forMonth = 0;
    NepaliDateTime on{2081, 1, 1};
    double amount = 0.0;
};

// One report run of a month and what the page shows before paying; then the
// payment, if any.
struct PayStep {
    int handSet = -1;  // absences set by hand before the run; -1 for none
    QString proposal;  // the Paying field
    double netDue = 0; // to the paisa
    QString reason;    // why nothing can be paid; empty when something can
    double pay = 0;    // 0 pays nothing, -1 the proposal
};

// A payment through the payroll page for BS months `first` to `last` of 2081;
// an amount of -1 pays the net due.
struct RangePayment {
    int first = 0;
    int last = 0;
    double amount = -1;
};

// A row written straight into the books: a salary booked by hand (no
// range), an advance, or an earlier version's row for a range of months.
struct BookedRow {
    QString category;
    QString method;
    double amount = 0;
    QString day; // BS, the row's date
    QString periodFrom = {};
    QString periodTo = {};
};

// What BS months `first` to `last` of 2081 still owe after the payments, to
// the paisa: the payroll page's net due and its proposal, the
// income-and-expenditure statement's salary debt for those months and the
// staff statement's balance all read it.
struct Owed {
    int first = 0;
    int last = 0;
    double owed = 0;
};

// What one month of the two shows.
struct MonthView {
    QString proposal;
    double netDue = 0.0;
    bool paid = false;
    QString prevPaid;  // the export's "Prev Paid"
    double debt = 0.0; // the statement's "Net Salary Debt" for that month
};

// The length is looked up because BS months differ: in 2081 Poush ends on the 29th and Shrawan on
// the 32nd.
NepaliDateTime monthEnd(int month)
{
    return NepaliDateTime(2081, month, NepaliDateTime::daysInMonth(2081, month));
}

// Builds the bounds the finance report takes: a Gregorian date, one blank and the time, with no
// "T" between them.
QString gregorian(const NepaliDateTime &day, const char *time)
{
    return day.toGregorianDate().toString(u"yyyy-MM-dd "_s) + QString::fromLatin1(time);
}

// Ordered by rowid, which is the order of writing, so a test can check which row of a payment was
// booked first.
QList<QVariantMap> payrollRows(PayrollDb &db)
{
    return db.query(u"SELECT e.payment_method, e.amount, e.reference_no, e.remarks, e.paid_to, c.name AS category "
                    "FROM expenses e JOIN expense_categories c ON c.id = e.category_id ORDER BY e.rowid"_s);
}
} // namespace

// QFETCH and addColumn carry values in QVariant, which needs these types declared. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace, and before the
// first test that uses the types.
Q_DECLARE_METATYPE(Payment)
Q_DECLARE_METATYPE(PayStep)
Q_DECLARE_METATYPE(MonthView)
Q_DECLARE_METATYPE(RangePayment)
Q_DECLARE_METATYPE(Owed)
Q_DECLARE_METATYPE(BookedRow)

class PayrollTest : public QObject {
    Q_OBJECT
private slots:
    // The moment lies inside Kartik, the month many of the tests pay. Tests that move the clock
    // further need not put it back, since cleanup() drops it.
    void init() { setNepalNow(NepaliDateTime(2081, 7, 20, 10, 0)); }
    void cleanup() { Clock::setOverride({}); }
    void reportFigures_data();
    void reportFigures();
    void twoMonths_data();
    void twoMonths();
    void payrollMonths_data();
    void payrollMonths();
    void rangePayments_data();
    void rangePayments();
    void olderPartPaymentOwesTheRest();
    void amountAboveNetDueIsRefused();
    void reversedRangeShowsNobodyPaid();
    void presentCountsMatchSingleMember();
    void paymentBooksRowsAndSettles();
    void refusedAndFailedRunsChangeNothing();
    void staffListAndFilter();
    void voidRowPaysNothing();
    void totalsCountMoneyThatLeft();
    void statement();
    void exportRows();
};

// Each row describes one member's Kartik, and sometimes Mangsir, and the figures the page must
// give. In the run "present" is marked from day 1, and a day of the month without a mark counts as
// absent once the range holds some mark for the member.
void PayrollTest::reportFigures_data()
{
    QTest::addColumn<double>("basic");
    QTest::addColumn<int>("present");     // days of Kartik marked present
    QTest::addColumn<bool>("shiftRows");  // the same days marked again in a shift record
    QTest::addColumn<double>("advance");
    QTest::addColumn<QList<double>>("cash");  // payments booked in Kartik before payments carried their range
    QTest::addColumn<double>("lateSalary");   // such a "Salaries" row in Mangsir
    QTest::addColumn<bool>("twoMonths");
    QTest::addColumn<int>("absent");
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<double>("netDue");
    QTest::addColumn<bool>("paid");
    QTest::addColumn<QString>("reason");

    const QList<double> none;
    // 30,000 over 30 days is 1,000 a day. Two absences cut 2,000 and the advance takes 5,000,
    // which leaves 23,000.
    QTest::newRow("worked figures") << 30000.0 << 28 << false << 5000.0 << none << 0.0 << false << 2 << u"23000"_s
                                    << 23000.0 << false << QString();
    // The 23,000 of cash settles the month exactly, so it reads as paid. With 10,000 instead, as
    // in the next row, 13,000 is still due.
    QTest::newRow("after paying 23000 less 2000") << 30000.0 << 28 << false << 5000.0 << QList<double>{23000} << 0.0
                                                  << false << 2 << u"0"_s << 0.0 << true << QString();
    // Only the Cash of a payment counts: its Accrual and Adjustment rows are not money paid.
    QTest::newRow("partial payment") << 30000.0 << 28 << false << 5000.0 << QList<double>{10000} << 0.0 << false << 2
                                     << u"13000"_s << 13000.0 << false << QString();
    // The row has no range, so its date places it. It is dated 2 Mangsir and therefore takes
    // nothing off Kartik's 23,000.
    QTest::newRow("row without a range, dated after it") << 30000.0 << 28 << false << 5000.0 << none << 30000.0
                                                         << false << 2 << u"23000"_s << 23000.0 << false << QString();
    // Nothing paid is never "paid": the row says why it has nothing to pay.
    QTest::newRow("basic 0") << 0.0 << 30 << false << 0.0 << none << 0.0 << false << 0 << u"0"_s << 0.0 << false
                             << u"no basic salary"_s;
    // Ram's only mark in the range is the absence on the 29th.
    QTest::newRow("no day present") << 30000.0 << 0 << false << 0.0 << none << 0.0 << false << 30 << u"0"_s << 0.0
                                    << false << u"no day marked present"_s;
    // 5,000 earned less 5,000 advanced leaves nothing to pay, yet no salary was handed over, so
    // the month is not "paid" and gives its reason.
    QTest::newRow("advance covers the month") << 5000.0 << 30 << false << 5000.0 << none << 0.0 << false << 0 << u"0"_s
                                              << 0.0 << false << u"covered by advances"_s;
    // The 28 days stand in both the "All" and the "Teaching" records. Were they added up there
    // would be 56 days; the two absences show that they are not.
    QTest::newRow("All and shift record count a day once")
        << 30000.0 << 28 << true << 0.0 << none << 0.0 << false << 2 << u"28000"_s << 28000.0 << false << QString();
    QTest::newRow("two months: the proposal is what both owe")
        << 30000.0 << 30 << false << 0.0 << none << 0.0 << true << 0 << u"60000"_s << 60000.0 << false << QString();
    // 1,000 × 29 / 30 is 966.666…: the net due keeps the fraction while the proposed text is
    // rounded to 966.67.
    QTest::newRow("proposal to the paisa") << 1000.0 << 29 << false << 0.0 << none << 0.0 << false << 1 << u"966.67"_s
                                           << 1000.0 * 29 / 30 << false << QString();
    // 0.996 is below 1, though its paisa text reads 1.00.
    QTest::newRow("net due just under a rupee is paid") << 30000.0 << 30 << false << 0.0 << QList<double>{29999.004}
                                                        << 0.0 << false << 0 << u"1"_s << 0.996 << true << QString();
}

void PayrollTest::reportFigures()
{
    QFETCH(double, basic);
    QFETCH(int, present);
    QFETCH(bool, shiftRows);
    QFETCH(double, advance);
    QFETCH(QList<double>, cash);
    QFETCH(double, lateSalary);
    QFETCH(bool, twoMonths);
    QFETCH(int, absent);
    QFETCH(QString, proposal);
    QFETCH(double, netDue);
    QFETCH(bool, paid);
    QFETCH(QString, reason);

    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, basic);
    db.addStaff(u"s2"_s, u"Sita"_s, u"Rai"_s, 20000);
    // With 28 days present, the 29th is marked absent below and the 30th has no live mark, which
    // gives the two absences expected. With 30 present, the 29th is present in one record and
    // absent in another, and present wins.
    db.markPresent(u"s1"_s, 2081, 7, present);
    if (shiftRows)
        db.markPresent(u"s1"_s, 2081, 7, present, u"Teaching"_s);
    if (twoMonths)
        db.markPresent(u"s1"_s, 2081, 8, 30);
    // Another member's absence and a deleted record never count.
    db.mark(u"2081-07-29"_s, {{u"s1"_s, u"Absent"_s}, {u"s2"_s, u"present"_s}}, u"Non-Teaching"_s);
    // Were this deleted record read, the 30th would count as present and a member with 28 days
    // would show one absence, not two.
    db.exec(u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, is_deleted) "
            "VALUES ('gone', ?, 'All', 'Day', '2081-07-30', '{\"s1\": \"present\"}', 1)"_s,
            {RecordConventions::kSchoolKey});
    // The payee is written with blanks around the name, and the advance must still be found as
    // Ram's.
    if (advance > 0)
        db.addExpense(u"Staff Advance"_s, u"  Ram Thapa "_s, u"Cash"_s, advance, u"2081-07-05"_s);
    // Books a payment as its three rows. For 10,000 they are an Accrual of 12,000, an Adjustment
    // of 2,000 and the Cash of 10,000, and the net due may fall by the last of them alone.
    for (double amount : cash) {
        db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Accrual"_s, amount + 2000, u"2081-07-25"_s);
        db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Adjustment"_s, 2000, u"2081-07-25"_s);
        db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Cash"_s, amount, u"2081-07-25"_s);
    }
    if (lateSalary > 0)
        db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Cash"_s, lateSalary, u"2081-08-02"_s);
    // Another payee's salary and one in other capitals are not Ram's.
    db.addExpense(u"Salaries"_s, u"ram thapa"_s, u"Cash"_s, 999, u"2081-07-25"_s);

    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    const NepaliDateTime to = twoMonths ? kMangsirEnd : kTo;
    QCOMPARE(settle(c.generateReport(kFrom, to)), QString());
    QVERIFY(c.isReportGenerated());
    QVERIFY(!c.isLoading());
    QCOMPARE(c.absentDays().value(u"s1"_s), absent);
    QCOMPARE(c.payInputs().value(u"s1"_s), proposal);
    const PayrollFigures f = c.figures(member(c, u"s1"_s), kFrom, to);
    // The margin is far below a paisa because the net due is not rounded; an expected 966.67 in
    // place of 966.666… would fail here.
    QVERIFY2(qAbs(f.netDue - netDue) < 1e-6, qPrintable(QString::number(f.netDue, 'f', 6)));
    QCOMPARE(f.paid, paid);
    QCOMPARE(f.reason, reason);
}

// The rows pay one or both of two adjoining months and then read each month by itself. They pin
// down that a payment belongs to the month it was made for, not the one it was made in, and that
// the daily rate follows the length of each month.
void PayrollTest::twoMonths_data()
{
    // 2081: Asar 31 days, Shrawan 32, Mangsir 30, Poush 29. Basic 26100 is
    // 870 a day in Mangsir and 900 in Poush; 29760 is 960 a day in Asar and
    // 930 in Shrawan.
    QTest::addColumn<int>("first"); // the first month; the second follows it
    QTest::addColumn<double>("basic");
    QTest::addColumn<int>("absentFirst");
    QTest::addColumn<int>("absentSecond");
    QTest::addColumn<double>("advanceSecond"); // given on day 5 of the second month
    QTest::addColumn<QList<Payment>>("payments");
    QTest::addColumn<MonthView>("firstView");
    QTest::addColumn<MonthView>("secondView");

    const NepaliDateTime mangsirEnd(2081, 8, 30);
    const NepaliDateTime poush2(2081, 9, 2);
    // Mangsir is settled on its last day, so Poush starts with its own 26,100 and nothing else, in
    // the net due as well as in the debt.
    QTest::newRow("paid in the month")
        << 8 << 26100.0 << 0 << 0 << 0.0 << QList<Payment>{{8, mangsirEnd, 26100}}
        << MonthView{u"0"_s, 0, true, u"26,100"_s, 0} << MonthView{u"26100"_s, 26100, false, u"0"_s, 26100};
    // The same payment made on 2 Poush gives the same figures: it still counts for Mangsir and
    // takes nothing off Poush.
    QTest::newRow("paid after the month")
        << 8 << 26100.0 << 0 << 0 << 0.0 << QList<Payment>{{8, poush2, 26100}}
        << MonthView{u"0"_s, 0, true, u"26,100"_s, 0} << MonthView{u"26100"_s, 26100, false, u"0"_s, 26100};
    // 10,000 and 6,000 leave 10,100 of Mangsir's 26,100. The net due of Poush is that month's own
    // 26,100, while the debt at its end also holds what Mangsir left: 26,100 + 10,100 = 36,200.
    QTest::newRow("paid partly in two instalments")
        << 8 << 26100.0 << 0 << 0 << 0.0 << QList<Payment>{{8, mangsirEnd, 10000}, {8, poush2, 6000}}
        << MonthView{u"10100"_s, 10100, false, u"16,000"_s, 10100}
        << MonthView{u"26100"_s, 26100, false, u"0"_s, 36200};
    // The advance is given on 5 Poush, so it lowers Poush to 21,100 and leaves Mangsir as it was.
    QTest::newRow("with an advance")
        << 8 << 26100.0 << 0 << 0 << 5000.0 << QList<Payment>{{8, mangsirEnd, 26100}}
        << MonthView{u"0"_s, 0, true, u"26,100"_s, 0} << MonthView{u"21100"_s, 21100, false, u"0"_s, 21100};
    // Two absences cost 2 × 870 = 1,740 in Mangsir but 2 × 900 = 1,800 in Poush, hence 24,360 and
    // 24,300 from the same salary.
    QTest::newRow("with absences, the first paid after it")
        << 8 << 26100.0 << 2 << 2 << 0.0 << QList<Payment>{{8, NepaliDateTime(2081, 9, 1), 24360}}
        << MonthView{u"0"_s, 0, true, u"24,360"_s, 0} << MonthView{u"24300"_s, 24300, false, u"0"_s, 24300};
    // A full month earns the whole salary however short it is: 29 days at 900 come to 26,100, with
    // no day missing against a month of 30.
    QTest::newRow("a 29-day month paid in full")
        << 8 << 26100.0 << 0 << 0 << 0.0
        << QList<Payment>{{8, mangsirEnd, 26100}, {9, NepaliDateTime(2081, 9, 29), 26100}}
        << MonthView{u"0"_s, 0, true, u"26,100"_s, 0} << MonthView{u"0"_s, 0, true, u"26,100"_s, 0};
    // The long month gives no more than the salary either: 32 days at 930 are 29,760.
    QTest::newRow("a 32-day month paid in full")
        << 3 << 29760.0 << 0 << 0 << 0.0
        << QList<Payment>{{3, NepaliDateTime(2081, 3, 31), 29760}, {4, NepaliDateTime(2081, 4, 32), 29760}}
        << MonthView{u"0"_s, 0, true, u"29,760"_s, 0} << MonthView{u"0"_s, 0, true, u"29,760"_s, 0};
    // Asar is paid on 1 Shrawan and leaves Shrawan untouched. Shrawan's two absences cost 2 × 930
    // = 1,860, so 27,900 is due.
    QTest::newRow("a 32-day month with absences, the first paid in it")
        << 3 << 29760.0 << 0 << 2 << 0.0 << QList<Payment>{{3, NepaliDateTime(2081, 4, 1), 29760}}
        << MonthView{u"0"_s, 0, true, u"29,760"_s, 0} << MonthView{u"27900"_s, 27900, false, u"0"_s, 27900};
}

void PayrollTest::twoMonths()
{
    QFETCH(int, first);
    QFETCH(double, basic);
    QFETCH(int, absentFirst);
    QFETCH(int, absentSecond);
    QFETCH(double, advanceSecond);
    QFETCH(QList<Payment>, payments);
    QFETCH(MonthView, firstView);
    QFETCH(MonthView, secondView);

    const int second = first + 1;
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, basic);
    // Absences are made by leaving the last days of the month without a mark, not by marking them
    // absent.
    db.markPresent(u"s1"_s, 2081, first, NepaliDateTime::daysInMonth(2081, first) - absentFirst);
    db.markPresent(u"s1"_s, 2081, second, NepaliDateTime::daysInMonth(2081, second) - absentSecond);
    if (advanceSecond > 0)
        db.addExpense(u"Staff Advance"_s, u"Ram Thapa"_s, u"Cash"_s, advanceSecond,
                      NepaliDateTime(2081, second, 5).format(u"yyyy-MM-dd"_s));

    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    const StaffModel ram = member(c, u"s1"_s);
    for (const Payment &p : payments) {
        // processPayment() is given no date of its own, so the clock is moved to the day on which
        // the money is to be booked.
        setNepalNow(NepaliDateTime(p.on.year(), p.on.month(), p.on.day(), 10, 0));
        const NepaliDateTime from(2081, p.forMonth, 1);
        const NepaliDateTime to = monthEnd(p.forMonth);
        // The report is run again before each payment, so the figures for a second instalment
        // already count the first.
        QCOMPARE(settle(c.generateReport(from, to)), QString());
        const PayrollFigures f = c.figures(ram, from, to);
        QCOMPARE(settle(c.processPayment(f.absences, from.format(u"yyyy-MM-dd"_s), ram, to.format(u"yyyy-MM-dd"_s),
                                         f.absenceCut, p.amount)),
                 QString());
    }

    // Both months are read after all payments are in, so money booked for one month that leaked
    // into the other would show up here.
    for (const auto &[month, view] : {std::pair(first, firstView), std::pair(second, secondView)}) {
        const QByteArray where = "month " + QByteArray::number(month);
        const NepaliDateTime from(2081, month, 1);
        const NepaliDateTime to = monthEnd(month);
        QCOMPARE(settle(c.generateReport(from, to)), QString());
        const PayrollFigures f = c.figures(ram, from, to);
        QVERIFY2(c.payInputs().value(u"s1"_s) == view.proposal, where);
        QVERIFY2(qAbs(f.netDue - view.netDue) < 1e-6, where + " net due " + QByteArray::number(f.netDue));
        QVERIFY2(f.paid == view.paid, where);
        QVERIFY2(StaffLedgerExportHelper::prepareExportData(c, from, to).first().at(7) == view.prevPaid, where);
        // The report takes the end of the period before its start. Its debt is everything owed by
        // that end, earlier months included, which is why it can exceed the month's net due.
        const double debt = db.run([&](SqlConnection &conn) {
                                  return FinanceReportRepository(conn).getFinancialSummary(gregorian(to, "23:59:59"),
                                                                                           gregorian(from, "00:00:00"));
                              })
                                .value(u"salary_payable"_s)
                                .toDouble();
        QVERIFY2(qAbs(debt - view.debt) < 1e-6, where + " debt " + QByteArray::number(debt));
    }
}

// Each row walks one month through a series of report runs, with or without a payment after each,
// and lists the exact rows the books must hold at the end. The Accrual has to equal the Adjustment
// and the Cash together, to the paisa.
void PayrollTest::payrollMonths_data()
{
    // Poush 2081 has 29 days: one absence of 1,00,000 cuts 3448.2758…
    QTest::addColumn<double>("basic");
    QTest::addColumn<int>("month"); // of 2081
    QTest::addColumn<int>("present");
    QTest::addColumn<QList<PayStep>>("steps");
    QTest::addColumn<QStringList>("rows"); // every row written, in order

    // Without marks the page cannot tell how many days were worked, so it offers nothing and says
    // why. One absence set by hand settles that: 30,000 less one day of 1,000 makes 29,000
    // payable.
    QTest::newRow("no attendance marked, absences set by hand")
        << 30000.0 << 7 << 0
        << QList<PayStep>{{-1, u"0"_s, 0, u"no attendance marked"_s, 0}, {1, u"29000"_s, 29000, QString(), -1}}
        << QStringList{u"Accrual 30000.0"_s, u"Adjustment 1000.0"_s, u"Cash 29000.0"_s};
    // 100,000 / 29 is 3,448.2758…, booked as 3,448.28. The cash is the rest, 96,551.72, so both
    // add up to the salary again.
    QTest::newRow("a cut that is not a whole rupee")
        << 100000.0 << 9 << 28 << QList<PayStep>{{-1, u"96551.72"_s, 96551.72, QString(), -1}}
        << QStringList{u"Accrual 100000.0"_s, u"Adjustment 3448.28"_s, u"Cash 96551.72"_s};
    // The first accrues the month whole and withholds its cut, so what is
    // left is owed on the staff statement; the rest accrues nothing again.
    QTest::newRow("a part payment, then the rest")
        << 100000.0 << 9 << 28
        << QList<PayStep>{{-1, u"96551.72"_s, 96551.72, QString(), 50000},
                          {-1, u"46551.72"_s, 46551.72, QString(), -1}}
        << QStringList{u"Accrual 100000.0"_s, u"Adjustment 3448.28"_s, u"Cash 50000.0"_s, u"Cash 46551.72"_s};
}

void PayrollTest::payrollMonths()
{
    QFETCH(double, basic);
    QFETCH(int, month);
    QFETCH(int, present);
    QFETCH(QList<PayStep>, steps);
    QFETCH(QStringList, rows);

    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, basic);
    db.markPresent(u"s1"_s, 2081, month, present);
    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    const StaffModel ram = member(c, u"s1"_s);
    const NepaliDateTime from(2081, month, 1);
    const NepaliDateTime to = monthEnd(month);
    const QString fromText = from.format(u"yyyy-MM-dd"_s);
    const QString toText = to.format(u"yyyy-MM-dd"_s);
    // Lists the booked rows as "method amount" in the order they were written; used for the final
    // check and to see that a refused payment added none.
    auto written = [&] {
        QStringList out;
        for (const QVariantMap &row : db.query(u"SELECT payment_method, amount FROM expenses ORDER BY rowid"_s))
            out << row.value(u"payment_method"_s).toString() + u' '
                    + MoneyText::shortest(row.value(u"amount"_s).toDouble());
        return out;
    };

    for (const PayStep &step : steps) {
        // The count is set before the run because the run is what turns it into a proposal.
        if (step.handSet >= 0)
            c.updateException(u"s1"_s, step.handSet);
        QCOMPARE(settle(c.generateReport(from, to)), QString());
        const PayrollFigures f = c.figures(ram, from, to);
        QCOMPARE(c.payInputs().value(u"s1"_s), step.proposal);
        // payable is the amount in whole paisa that a payment may reach, while netDue can hold
        // fractions of one, so payable is compared here.
        QCOMPARE(f.payable, step.netDue);
        QVERIFY(!f.paid);
        QCOMPARE(f.reason, step.reason);
        if (step.pay == 0)
            continue;
        // A paisa more than the net due is refused, and writes nothing.
        const QStringList before = written();
        // The refusal is tried with the same arguments as the real payment, so the extra paisa is
        // the sole reason for it.
        QVERIFY(!settle(c.processPayment(f.absences, fromText, ram, toText, f.absenceCut, f.payable + 0.01)).isEmpty());
        QCOMPARE(written(), before);
        // The proposal is paid by reading its text back, as it stands in the Paying field, and
        // that has to settle the month without a remainder.
        const double amount = step.pay < 0 ? MoneyText::parse(step.proposal).value() : step.pay;
        QCOMPARE(settle(c.processPayment(f.absences, fromText, ram, toText, f.absenceCut, amount)), QString());
    }
    QCOMPARE(written(), rows);

    QCOMPARE(settle(c.generateReport(from, to)), QString());
    const PayrollFigures after = c.figures(ram, from, to);
    // The steps end with the month fully paid. It then reads as paid with nothing payable, and it
    // needs no reason, unlike a month that never had anything to pay.
    QVERIFY(after.paid);
    QCOMPARE(after.payable, 0.0);
    QCOMPARE(after.reason, QString());
    // Accrual = Cash + Adjustment to the paisa, and a whole month earns the salary, no more.
    QCOMPARE(settle(c.fetchStaffStatement(ram, NepaliDateTime(2081, 1, 1), NepaliDateTime(2081, 12, 30))), QString());
    // Credits are what was earned, debits what was withheld or paid. For the part payment the
    // debits are 3,448.28 + 50,000 + 46,551.72 = 100,000, the same as the credits.
    double earned = 0.0;
    double settled = 0.0;
    for (const StaffStatementRow &row : c.statementRows()) {
        earned += row.cr;
        settled += row.dr;
    }
    // Adding doubles can leave a tiny remainder, so the sums are rounded to the paisa before they
    // are compared.
    QCOMPARE(MoneyText::round(earned, 2), basic);
    QCOMPARE(MoneyText::round(settled, 2), basic);
}

// The rows pay ranges of months in various ways and state what chosen ranges still owe afterwards.
// The rule behind them is that a payment fills the oldest unpaid month of its range first, and
// that a surplus in one month never lowers another.
void PayrollTest::rangePayments_data()
{
    // 2081: Baishakh 31 days, Jestha 32, Asar 31, Shrawan 32, Bhadra 31,
    // Ashwin 30, Kartik 30. Each month is earned whole at its own daily rate.
    QTest::addColumn<double>("basic");
    QTest::addColumn<int>("start");            // the first month with attendance
    QTest::addColumn<QList<int>>("absences");  // of each month from `start`; -1: nothing marked
    QTest::addColumn<QList<BookedRow>>("booked");
    QTest::addColumn<QList<RangePayment>>("payments");
    QTest::addColumn<QList<Owed>>("owed");

    const QList<BookedRow> none;
    QTest::newRow("one payment for two months")
        << 30000.0 << 3 << QList<int>{0, 0} << none << QList<RangePayment>{{3, 4, 60000}}
        << QList<Owed>{{3, 3, 0}, {4, 4, 0}, {3, 4, 0}};
    QTest::newRow("two one-month payments")
        << 30000.0 << 3 << QList<int>{0, 0} << none << QList<RangePayment>{{3, 3, 30000}, {4, 4, 30000}}
        << QList<Owed>{{3, 4, 0}};
    // 40,000 covers Asar's 30,000 first and puts the other 10,000 into Shrawan, which still owes
    // 20,000.
    QTest::newRow("a part payment for two months")
        << 30000.0 << 3 << QList<int>{0, 0} << none << QList<RangePayment>{{3, 4, 40000}}
        << QList<Owed>{{3, 3, 0}, {4, 4, 20000}, {3, 4, 20000}};
    // The payment names Asar alone, so Shrawan owes its full 30,000 and the two together 50,000.
    QTest::newRow("a part payment for one month")
        << 30000.0 << 3 << QList<int>{0, 0} << none << QList<RangePayment>{{3, 3, 10000}}
        << QList<Owed>{{3, 3, 20000}, {4, 4, 30000}, {3, 4, 50000}};
    // The second payment covers a range whose first month is already settled, so the net due it
    // pays is Shrawan's 30,000 and not 60,000.
    QTest::newRow("one month paid, then both")
        << 30000.0 << 3 << QList<int>{0, 0} << none << QList<RangePayment>{{3, 3, 30000}, {3, 4, -1}}
        << QList<Owed>{{3, 4, 0}};
    // Two days of 30,000 / 31 are cut in Asar alone.
    QTest::newRow("absences in the first month, both paid at once")
        << 30000.0 << 3 << QList<int>{2, 0} << none << QList<RangePayment>{{3, 4, -1}} << QList<Owed>{{3, 4, 0}};
    // Two days of Asar cost 60,000 / 31 = 1,935.48, so Asar takes 28,064.52. The other 21,935.48
    // goes to Shrawan and leaves 8,064.52.
    QTest::newRow("absences in the first month, part paid")
        << 30000.0 << 3 << QList<int>{2, 0} << none << QList<RangePayment>{{3, 4, 50000}}
        << QList<Owed>{{3, 3, 0}, {4, 4, 8064.52}, {3, 4, 8064.52}};

    // What a range proposes is what it owes, month by month, however long.
    QTest::newRow("two whole months, nothing paid")
        << 30000.0 << 3 << QList<int>{0, 0} << none << QList<RangePayment>{} << QList<Owed>{{3, 4, 60000}};
    QTest::newRow("three whole months, nothing paid")
        << 30000.0 << 3 << QList<int>{0, 0, 0} << none << QList<RangePayment>{} << QList<Owed>{{3, 5, 90000}};
    // Jestha has no mark, so it earns nothing and owes nothing; its days are not counted as
    // absences against the months around it.
    QTest::newRow("a month left unmarked between two")
        << 30000.0 << 1 << QList<int>{0, -1, 0} << none << QList<RangePayment>{}
        << QList<Owed>{{1, 3, 60000}, {2, 2, 0}};
    // 31,000 is 1,000 a day in Bhadra and 1,033.33 in Ashwin.
    QTest::newRow("absences in the second month")
        << 31000.0 << 5 << QList<int>{0, 3} << none << QList<RangePayment>{} << QList<Owed>{{5, 6, 58900}};
    // Three days of Ashwin cost 31,000 × 3 / 30 = 3,100. Of the 27,900 left 10,000 is paid, so
    // 17,900 is owed, and the settled Bhadra adds nothing to the range.
    QTest::newRow("absences in the second month, the first paid, the second in part")
        << 31000.0 << 5 << QList<int>{0, 3} << none << QList<RangePayment>{{5, 5, 31000}, {6, 6, 10000}}
        << QList<Owed>{{5, 6, 17900}, {6, 6, 17900}};
    // The one absence falls in Shrawan and costs a 32nd of the salary, 937.50. Paying the proposal
    // must settle the middle month as well as the range.
    QTest::newRow("the proposal paid for three months")
        << 30000.0 << 3 << QList<int>{0, 1, 0} << none << QList<RangePayment>{{3, 5, -1}}
        << QList<Owed>{{3, 5, 0}, {4, 4, 0}};

    // What one month was paid beyond its due is not carried to the next.
    QTest::newRow("a salary booked by hand above a month's")
        << 30000.0 << 5 << QList<int>{0, 0} << QList<BookedRow>{{u"Salaries"_s, u"Bank"_s, 35000, u"2081-05-20"_s}}
        << QList<RangePayment>{} << QList<Owed>{{5, 5, 0}, {6, 6, 30000}, {5, 6, 30000}};
    // 35,000 is advanced against Bhadra's 30,000. The 5,000 beyond it does not lower Ashwin, so
    // both months together still owe 30,000.
    QTest::newRow("an advance above a month's salary")
        << 30000.0 << 5 << QList<int>{0, 0}
        << QList<BookedRow>{{u"Staff Advance"_s, u"Cash"_s, 35000, u"2081-05-20"_s}}
        << QList<RangePayment>{} << QList<Owed>{{5, 5, 0}, {6, 6, 30000}, {5, 6, 30000}};
    // With that advance the range has 30,000 to pay, all of it Ashwin's, and paying it settles
    // both months.
    QTest::newRow("an advance above a month's salary, the next month paid")
        << 30000.0 << 5 << QList<int>{0, 0}
        << QList<BookedRow>{{u"Staff Advance"_s, u"Cash"_s, 35000, u"2081-05-20"_s}}
        << QList<RangePayment>{{5, 6, -1}} << QList<Owed>{{5, 6, 0}};

    // An earlier version's one row for Bhadra and Ashwin counts in Ashwin, the
    // month its range ends, as the debt counts it; read up to Bhadra's end,
    // in Bhadra, as the debt at that day counts it.
    const QList<BookedRow> older{
        {u"Salaries"_s, u"Accrual"_s, 15000, u"2081-06-30"_s, u"2081-05-01"_s, u"2081-06-30"_s},
        {u"Salaries"_s, u"Cash"_s, 15000, u"2081-06-30"_s, u"2081-05-01"_s, u"2081-06-30"_s}};
    // The three months earn 90,000, less the row's 15,000. Up to Ashwin 60,000 less 15,000 is
    // owed, and read up to Bhadra's end the same row counts there, leaving 15,000.
    QTest::newRow("an older two-month row")
        << 30000.0 << 5 << QList<int>{0, 0, 0} << older << QList<RangePayment>{}
        << QList<Owed>{{5, 7, 75000}, {5, 6, 45000}, {5, 5, 15000}};
    // Bhadra takes 30,000 of the payment and Ashwin the 15,000 it lacks, since the older row
    // already covers its other half. The remaining 15,000 goes to Kartik, which owes as much
    // again.
    QTest::newRow("an older two-month row, then three months paid")
        << 30000.0 << 5 << QList<int>{0, 0, 0} << older << QList<RangePayment>{{5, 7, 60000}}
        << QList<Owed>{{5, 7, 15000}, {5, 5, 0}, {6, 6, 0}, {7, 7, 15000}};
    QTest::newRow("an older two-month row, then the rest")
        << 30000.0 << 5 << QList<int>{0, 0, 0} << older << QList<RangePayment>{{5, 7, -1}}
        << QList<Owed>{{5, 7, 0}};

    // The staff statement shows months never paid as owed.
    QTest::newRow("the first month paid, three never")
        << 30000.0 << 3 << QList<int>{0, 0, 0, 0} << none << QList<RangePayment>{{3, 3, 30000}}
        << QList<Owed>{{3, 6, 90000}, {4, 6, 90000}};
}

// Seeds the months, books any rows by hand, makes the payments in order, and then reads every
// expected range in five places, which all have to give the same amount.
void PayrollTest::rangePayments()
{
    QFETCH(double, basic);
    QFETCH(int, start);
    QFETCH(QList<int>, absences);
    QFETCH(QList<BookedRow>, booked);
    QFETCH(QList<RangePayment>, payments);
    QFETCH(QList<Owed>, owed);

    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, basic);
    for (int i = 0; i < absences.size(); ++i) {
        // A count of -1 writes no mark at all, which is not the same as a month full of absences.
        if (absences.at(i) >= 0)
            db.markPresent(u"s1"_s, 2081, start + i, NepaliDateTime::daysInMonth(2081, start + i) - absences.at(i));
    }
    for (const BookedRow &row : booked) {
        db.addExpense(row.category, u"Ram Thapa"_s, row.method, row.amount, row.day);
        // addExpense() inserts a missing category before the expense, so the last row id is the
        // expense's own and the period lands on the right row.
        if (!row.periodFrom.isEmpty())
            db.exec(u"UPDATE expenses SET period_from = ?, period_to = ? WHERE rowid = last_insert_rowid()"_s,
                    {row.periodFrom, row.periodTo});
    }
    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    const StaffModel ram = member(c, u"s1"_s);
    for (const RangePayment &p : payments) {
        const NepaliDateTime from(2081, p.first, 1);
        const NepaliDateTime to = monthEnd(p.last);
        QCOMPARE(settle(c.generateReport(from, to)), QString());
        const PayrollFigures f = c.figures(ram, from, to);
        // The payment is booked with the absences and the cut the page has just worked out. A
        // negative amount stands for whatever is payable at that moment, after earlier payments.
        QCOMPARE(settle(c.processPayment(f.absences, from.format(u"yyyy-MM-dd"_s), ram, to.format(u"yyyy-MM-dd"_s),
                                         f.absenceCut, p.amount < 0 ? f.payable : p.amount)),
                 QString());
    }

    // One day is range enough, because the debt is what has built up by its end. The difference
    // between two such readings is what the months between them owe; a range from Baishakh has no
    // earlier month of 2081 to take off.
    const auto debtAt = [&](const NepaliDateTime &last) {
        return db.run([&](SqlConnection &conn) {
                     return FinanceReportRepository(conn).getFinancialSummary(gregorian(last, "23:59:59"),
                                                                              gregorian(last, "00:00:00"));
                 })
            .value(u"salary_payable"_s)
            .toDouble();
    };
    for (const Owed &range : owed) {
        const NepaliDateTime from(2081, range.first, 1);
        const NepaliDateTime to = monthEnd(range.last);
        QCOMPARE(settle(c.generateReport(from, to)), QString());
        const PayrollFigures f = c.figures(ram, from, to);
        // The statement's debt is what every month up to the end owes: less
        // what the months before the range owe, it is the range's.
        const double debt = debtAt(to) - (range.first > 1 ? debtAt(monthEnd(range.first - 1)) : 0.0);
        // The statement covers the same months as the report run, so its closing balance can be
        // held against the net due.
        QCOMPARE(settle(c.fetchStaffStatement(ram, from, to)), QString());
        const double statement = StaffLedgerController::statementTotals(c.statementRows()).net.toDouble();
        // An unreadable proposal becomes -1, which matches no expected amount, so it fails by name
        // like a wrong figure.
        const QList<std::pair<const char *, double>> places{
            {"net due", f.netDue},
            {"amount to pay", f.payable},
            {"proposal", MoneyText::parse(c.payInputs().value(u"s1"_s)).value_or(-1)},
            {"salary debt", debt},
            {"staff statement", statement},
        };
        // Half a paisa of slack is needed because the net due is not rounded: 8,064.516… has to
        // pass for 8,064.52.
        for (const auto &[place, read] : places)
            QVERIFY2(qAbs(read - range.owed) < 0.005,
                     qPrintable(u"months %1 to %2, %3: %4"_s.arg(range.first).arg(range.last)
                                    .arg(QLatin1StringView(place)).arg(read, 0, 'f', 4)));
    }
    // Every month's payment rows carry that month, so each month reads its own.
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM expenses WHERE reference_no IS NOT NULL "
                       "AND substr(period_from, 1, 7) != substr(period_to, 1, 7)"_s)
                 .toInt(),
             0);
}

// An earlier version accrued a part payment as what it paid and withheld:
// the statement owes the earnings it left out, as the page does, and paying
// the rest accrues only those.
void PayrollTest::olderPartPaymentOwesTheRest()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 100000);
    db.markPresent(u"s1"_s, 2081, 9, 28);
    const QString salaries = db.category(u"Salaries"_s);
    // The old Accrual is 50,000 + 3,448.28 = 53,448.28, so 46,551.72 of the month's 100,000 was
    // never booked as earned. The rows are dated in October, long before Poush begins, so it is
    // their period that places them.
    for (const auto &[method, amount] : {std::pair(u"Accrual"_s, 53448.28), std::pair(u"Adjustment"_s, 3448.28),
                                         std::pair(u"Cash"_s, 50000.0)})
        db.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
                "updated_at, period_from, period_to) VALUES (?, ?, ?, ?, ?, '2024-10-01T10:00:00.000', 'Ram Thapa', "
                "'2024-10-01T10:00:00.000', '2081-09-01', '2081-09-29')"_s,
                {RecordConventions::newUuid(), salaries, RecordConventions::kSchoolKey, amount, method});
    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    const auto balance = [&] {
        settle(c.fetchStaffStatement(member(c, u"s1"_s), NepaliDateTime(2081, 1, 1), NepaliDateTime(2081, 12, 30)));
        return StaffLedgerController::statementTotals(c.statementRows()).net.toPlainText();
    };
    // The three booked rows cancel each other out. What remains is the part of the earnings the
    // statement adds as not yet booked.
    QCOMPARE(balance(), u"46551.72"_s);

    const NepaliDateTime from(2081, 9, 1);
    const NepaliDateTime to = monthEnd(9);
    QCOMPARE(settle(c.generateReport(from, to)), QString());
    const PayrollFigures f = c.figures(member(c, u"s1"_s), from, to);
    QCOMPARE(f.payable, 46551.72);
    QCOMPARE(settle(c.processPayment(f.absences, u"2081-09-01"_s, member(c, u"s1"_s), u"2081-09-29"_s, f.absenceCut,
                                     f.payable)),
             QString());
    // The three seeded rows are the first in a new table, so later row ids belong to the new
    // payment. No second Adjustment appears, since the cut was withheld already, and the Accrual
    // brings the earnings up to the full 100,000.
    QCOMPARE(db.scalar(u"SELECT group_concat(payment_method || ' ' || amount, ', ') FROM (SELECT * FROM expenses "
                       "WHERE rowid > 3 ORDER BY rowid)"_s)
                 .toString(),
             u"Accrual 46551.72, Cash 46551.72"_s);
    QCOMPARE(balance(), u"0"_s);
    QCOMPARE(settle(c.generateReport(from, to)), QString());
    QVERIFY(c.figures(member(c, u"s1"_s), from, to).paid);
}

// No report is run in this test: processPayment() has to work out the net due from the books
// itself. It is 30,000 less the advance of 5,000, so 25,000 is the most it may accept.
void PayrollTest::amountAboveNetDueIsRefused()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    db.markPresent(u"s1"_s, 2081, 7, 30);
    db.addExpense(u"Staff Advance"_s, u"Ram Thapa"_s, u"Cash"_s, 5000, u"2081-07-05"_s);
    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    const StaffModel ram = member(c, u"s1"_s);
    const QString refusal = u"Rs 200,000 is more than the net due of Rs 25,000. Book anything beyond the net due as a "
                            "staff advance."_s;
    QCOMPARE(settle(c.processPayment(0, u"2081-07-01"_s, ram, u"2081-07-30"_s, 0, 200000)), refusal);
    QCOMPARE(settle(c.processPayment(0, u"2081-07-01"_s, ram, u"2081-07-30"_s, 0, 25000.01)),
             u"Rs 25,000.01 is more than the net due of Rs 25,000. Book anything beyond the net due as a "
             "staff advance."_s);
    // The advance is the one row so far and is Cash, so an Accrual or Adjustment left behind by a
    // refused payment would be counted here.
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM expenses WHERE payment_method != 'Cash'"_s).toInt(), 0);
    // The second of two payments sees the first, even before a new run.
    QCOMPARE(settle(c.processPayment(0, u"2081-07-01"_s, ram, u"2081-07-30"_s, 0, 20000)), QString());
    QCOMPARE(settle(c.processPayment(0, u"2081-07-01"_s, ram, u"2081-07-30"_s, 0, 20000)),
             u"Rs 20,000 is more than the net due of Rs 5,000. Book anything beyond the net due as a staff advance."_s);
    QCOMPARE(settle(c.processPayment(0, u"2081-07-01"_s, ram, u"2081-07-30"_s, 0, 5000)), QString());
    // The sum takes in the advance: 5,000 + 20,000 + 5,000 is the month's salary, and the refused
    // amounts are not in it.
    QCOMPARE(db.scalar(u"SELECT SUM(amount) FROM expenses WHERE payment_method = 'Cash'"_s).toDouble(), 30000.0);
}

// A range that ends before it starts must not show a member as paid, neither on the page nor in
// the export, and must not take money.
void PayrollTest::reversedRangeShowsNobodyPaid()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    db.markPresent(u"s1"_s, 2081, 7, 30);
    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    QCOMPARE(settle(c.generateReport(kFrom, kTo)), QString());
    const StaffModel ram = member(c, u"s1"_s);
    QVERIFY(!c.figures(ram, kFrom, kTo).paid);
    QVERIFY(!c.figures(ram, kMangsirEnd, kFrom).paid);
    QCOMPARE(StaffLedgerExportHelper::prepareExportData(c, kMangsirEnd, kFrom).first().at(9), u"Pending"_s);
    // 100 is far below what Kartik owes, so it is the order of the months that stops the payment.
    QCOMPARE(settle(c.processPayment(0, u"2081-08-30"_s, ram, u"2081-07-01"_s, 0, 100)),
             u"The end month is before the start month."_s);
}

// Reads the same attendance through three queries, which have to agree for each member. The marks
// cover mixed case, leave, a holiday, a day that two records disagree on and a day outside the
// range.
void PayrollTest::presentCountsMatchSingleMember()
{
    PayrollDb db;
    db.mark(u"2081-07-01"_s, {{u"a"_s, u"present"_s}, {u"b"_s, u"ABSENT"_s}, {u"c"_s, u"leave"_s}});
    db.mark(u"2081-07-01"_s, {{u"a"_s, u"present"_s}, {u"b"_s, u"present"_s}}, u"Teaching"_s, u"Morning"_s);
    db.mark(u"2081-07-02"_s, {{u"a"_s, u"holiday"_s}, {u"b"_s, u"absent"_s}, {u"e"_s, u"absent"_s}});
    db.mark(u"2081-08-01"_s, {{u"a"_s, u"present"_s}});
    struct Counts {
        QHash<QString, int> single, grouped, marked;
    };
    // All three readings are taken in one database job and handed back by value, to be compared on
    // the test's side.
    const Counts counts = db.run([](SqlConnection &c) {
        StaffAttendanceRepository repo(c);
        Counts out;
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})
            out.single.insert(id, repo.getPresentCountInRange(id, u"2081-07-01"_s, u"2081-07-30"_s));
        out.grouped = repo.getPresentCountsInRange(u"2081-07-01"_s, u"2081-07-30"_s);
        out.marked = repo.getMarkedPresentCountsInRange(u"2081-07-01"_s, u"2081-07-30"_s);
        return out;
    });
    // Member a counts 1 Kartik once though two records hold it, and the holiday as a second day.
    // For b the "present" of the morning shift outweighs "ABSENT" in the other record. Leave
    // counts for c, and the Mangsir mark is out of range.
    QCOMPARE(counts.single,
             (QHash<QString, int>{{u"a"_s, 2}, {u"b"_s, 1}, {u"c"_s, 1}, {u"d"_s, 0}, {u"e"_s, 0}}));
    for (auto it = counts.single.cbegin(); it != counts.single.cend(); ++it) {
        // A grouped result may leave out members without a present day, so a missing key is read
        // as zero.
        QCOMPARE(counts.grouped.value(it.key(), 0), it.value());
        QCOMPARE(counts.marked.value(it.key(), 0), it.value());
    }
    // Marked absent only is still marked; never marked is not there at all.
    QVERIFY(counts.marked.contains(u"e"_s));
    QVERIFY(!counts.marked.contains(u"d"_s));
}

// Pays two members and checks the booked rows in full: which are written, in what order, with
// which texts, category and period. Ram has an advance and two absences, Sita a full month and no
// last name.
void PayrollTest::paymentBooksRowsAndSettles()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    db.addStaff(u"s2"_s, u"Sita"_s, QString(), 20000);
    db.markPresent(u"s1"_s, 2081, 7, 28);
    db.markPresent(u"s2"_s, 2081, 7, 30);
    db.addExpense(u"Staff Advance"_s, u"Ram Thapa"_s, u"Cash"_s, 5000, u"2081-07-05"_s);
    // The category is taken away so that the first payment has to create it and the second has to
    // find it again; the count of one further down checks both.
    db.exec(u"DELETE FROM expense_categories WHERE name = 'Salaries'"_s);

    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    QCOMPARE(settle(c.generateReport(kFrom, kTo)), QString());
    const StaffModel ram = member(c, u"s1"_s);
    const PayrollFigures before = c.figures(ram, kFrom, kTo);
    QCOMPARE(before.absenceCut, 2000.0);
    QCOMPARE(settle(c.processPayment(before.absences, u"2081-07-01"_s, ram, u"2081-07-30"_s, before.absenceCut, 23000)),
             QString());
    QCOMPARE(settle(c.processPayment(0, u"2081-07-01"_s, member(c, u"s2"_s), u"2081-07-30"_s, 0, 20000)), QString());

    const QList<QVariantMap> rows = payrollRows(db);
    // The advance comes first, then three rows for Ram and two for Sita. A full month has no cut,
    // so no Adjustment is written for her.
    QCOMPARE(rows.size(), 6);
    const QStringList methods{u"Cash"_s, u"Accrual"_s, u"Adjustment"_s, u"Cash"_s, u"Accrual"_s, u"Cash"_s};
    // The Accrual is the month's earnings, so with the advance the statement
    // ends at 0.00, as the net due does.
    const QList<double> amounts{5000, 30000, 2000, 23000, 20000, 20000};
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i][u"payment_method"_s].toString(), methods[i]);
        QCOMPARE(rows[i][u"amount"_s].toDouble(), amounts[i]);
    }
    QCOMPARE(rows[1][u"remarks"_s].toString(), u"Salary Generated (2081-07-01 to 2081-07-30)"_s);
    QCOMPARE(rows[2][u"remarks"_s].toString(), u"Deduction: 2 days absent"_s);
    QCOMPARE(rows[3][u"remarks"_s].toString(), u"Salary Payment (2081-07-01 to 2081-07-30)"_s);
    // Only the start of each reference is fixed; it tells the three kinds of row apart.
    QVERIFY(rows[1][u"reference_no"_s].toString().startsWith(u"GEN-"_s));
    QVERIFY(rows[2][u"reference_no"_s].toString().startsWith(u"DEDUCT-"_s));
    QVERIFY(rows[3][u"reference_no"_s].toString().startsWith(u"PAYROLL-"_s));
    QCOMPARE(rows[4][u"paid_to"_s].toString(), u"Sita"_s);
    // Starts at 1 because the first row is the advance, which has its own category.
    for (int i = 1; i < rows.size(); ++i)
        QCOMPARE(rows[i][u"category"_s].toString(), u"Salaries"_s);
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM expense_categories WHERE name = 'Salaries' AND school_id = ? "
                       "AND description = 'System generated category for Salaries' AND is_synced = 0"_s,
                       {RecordConventions::kSchoolKey})
                 .toInt(),
             1);
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM expenses WHERE is_synced = 0 AND status = 'Active'"_s).toInt(), 6);

    // Each row carries the range it pays, so every office counts it there.
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM expenses WHERE period_from = '2081-07-01' AND period_to = '2081-07-30'"_s)
                 .toInt(),
             5);
    QCOMPARE(settle(c.generateReport(kFrom, kTo)), QString());
    // The paid total is salary alone: the 5,000 advance lowers the net due but is not part of the
    // 23,000.
    QCOMPARE(c.paidTotals().value(u"s1"_s), 23000.0);
    QCOMPARE(c.payInputs().value(u"s1"_s), u"0"_s);
    QCOMPARE(c.figures(ram, kFrom, kTo).netDue, 0.0);
    QVERIFY(c.figures(member(c, u"s2"_s), kFrom, kTo).paid);
}

// Tries a run refused before it reads anything and one that fails while reading. The first must
// leave a new controller as it was, the second must leave the figures of the run before it.
void PayrollTest::refusedAndFailedRunsChangeNothing()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    db.markPresent(u"s1"_s, 2081, 7, 28);
    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    QCOMPARE(settle(c.generateReport(NepaliDateTime(2081, 8, 1), kTo)), u"The end month is before the start month."_s);
    QVERIFY(!c.isReportGenerated());
    QVERIFY(!c.isLoading());
    QVERIFY(c.payInputs().isEmpty());

    QCOMPARE(settle(c.generateReport(kFrom, kTo)), QString());
    // The new count has no effect until a run succeeds. Had the failing run applied it, the
    // proposal would read 30000 and not 28000.
    c.updateException(u"s1"_s, 0);
    // The text is valid JSON but a list, not an object of marks by member, so the whole run has to
    // stop.
    db.exec(u"UPDATE staff_attendance SET attendance_data = '[1]' WHERE date = '2081-07-03'"_s);
    QVERIFY(settle(c.generateReport(kFrom, kTo)).contains(u"not readable"_s));
    QVERIFY(!c.isLoading());
    // The last good run's figures stand; the hand-set count is kept for later runs.
    QCOMPARE(c.payInputs().value(u"s1"_s), u"28000"_s);
    QCOMPARE(c.absenceExceptions().value(u"s1"_s), 0);
}

// The list runs from the most recently changed member down. It leaves out deleted staff but keeps
// a resigned one, who may still have salary owing.
void PayrollTest::staffListAndFilter()
{
    PayrollDb db;
    db.addStaff(u"old"_s, u"Hari"_s, u"Kc"_s, 1, u"Teaching"_s, u"2024-01-01"_s);
    db.addStaff(u"new"_s, u"Gita"_s, QString(), 1, u"Teaching"_s, u"2024-05-01"_s);
    db.addStaff(u"gone"_s, u"Deleted"_s, u"One"_s, 1);
    db.exec(u"UPDATE staff SET is_deleted = 1 WHERE id = 'gone'"_s);
    db.exec(u"UPDATE staff SET status = 'resigned' WHERE id = 'old'"_s);
    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    QCOMPARE(c.allStaff().size(), 2);
    QCOMPARE(c.allStaff().first().id, u"new"_s);
    // The filter ignores case and looks in the first and last name joined by a blank, so a text
    // may run across both: "HARI K" finds Hari Kc.
    c.filterStaff(u"HARI K"_s);
    QCOMPARE(c.filteredStaff().size(), 1);
    // The name is written with its blank even when the last name is missing.
    c.filterStaff(u"gita "_s);
    QCOMPARE(c.filteredStaff().size(), 1);
    // The typed blank is kept, not trimmed, and nothing follows "Kc" in the name, so there is no
    // match.
    c.filterStaff(u"kc "_s);
    QCOMPARE(c.filteredStaff().size(), 0);
    c.filterStaff(QString());
    QCOMPARE(c.filteredStaff().size(), 2);
}

// A voided payment moves no money and books no earnings: the month stays owed, can be paid once
// more, and the old rows are still listed.
void PayrollTest::voidRowPaysNothing()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    db.markPresent(u"s1"_s, 2081, 7, 30);
    // A payment voided on another office, as the cloud brings it.
    for (const auto &[method, remarks] : {std::pair(u"Accrual"_s, u"Salary Generated"_s),
                                          std::pair(u"Cash"_s, u"Salary Payment"_s)})
        db.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
                "remarks, status, updated_at, period_from, period_to) VALUES (?, ?, ?, 30000, ?, "
                "'2024-11-01T10:00:00.000', 'Ram Thapa', ?, 'Void', '2024-11-01T10:00:00.000', '2081-07-01', "
                "'2081-07-30')"_s,
                {RecordConventions::newUuid(), db.category(u"Salaries"_s), RecordConventions::kSchoolKey, method,
                 remarks});

    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    QCOMPARE(settle(c.generateReport(kFrom, kTo)), QString());
    const StaffModel ram = member(c, u"s1"_s);
    PayrollFigures f = c.figures(ram, kFrom, kTo);
    QCOMPARE(f.paidAmount, 0.0);
    QVERIFY(!f.paid);
    QCOMPARE(c.payInputs().value(u"s1"_s), u"30000"_s);
    // Reads the debt afresh at each call, so the same lambda shows it before and after the
    // payment.
    const auto owed = [&] {
        return db.run([](SqlConnection &conn) {
                     return FinanceReportRepository(conn).getFinancialSummary(gregorian(kTo, "23:59:59"),
                                                                              gregorian(kFrom, "00:00:00"));
                 })
            .value(u"salary_payable"_s)
            .toDouble();
    };
    QCOMPARE(owed(), 30000.0);
    // Listed and marked, moving nothing: the month reads as not yet booked.
    QCOMPARE(settle(c.fetchStaffStatement(ram, kFrom, kTo)), QString());
    // Both voided rows stay in the list with a mark before their text and nothing in either
    // column, so they cannot shift the running balance.
    int voided = 0;
    for (const StaffStatementRow &row : c.statementRows()) {
        if (row.desc.startsWith(u"VOID: "_s)) {
            ++voided;
            QCOMPARE(row.cr + row.dr, 0.0);
        }
    }
    QCOMPARE(voided, 2);
    // With the voided Accrual out of the sums, the whole 30,000 comes from the attendance as not
    // yet booked.
    QCOMPARE(StaffLedgerController::statementTotals(c.statementRows()).net.toDouble(), 30000.0);

    // The month is still owed whole and can be paid once.
    QCOMPARE(settle(c.processPayment(0, u"2081-07-01"_s, ram, u"2081-07-30"_s, 0, 30000)), QString());
    QCOMPARE(settle(c.generateReport(kFrom, kTo)), QString());
    f = c.figures(ram, kFrom, kTo);
    QCOMPARE(f.paidAmount, 30000.0);
    QVERIFY(f.paid);
    QCOMPARE(owed(), 0.0);
}

void PayrollTest::totalsCountMoneyThatLeft()
{
    // Kartik 2081: two salary payments (one with an absence cut) and two
    // ordinary expenses. Money that left: 28000 + 20000 + 1500 + 2500.50.
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    db.addStaff(u"s2"_s, u"Sita"_s, u"Rai"_s, 20000);
    db.markPresent(u"s1"_s, 2081, 7, 28);
    db.markPresent(u"s2"_s, 2081, 7, 30);
    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    QCOMPARE(settle(c.generateReport(kFrom, kTo)), QString());
    for (const QString &id : {u"s1"_s, u"s2"_s}) {
        const StaffModel &staff = member(c, id);
        const PayrollFigures f = c.figures(staff, kFrom, kTo);
        QCOMPARE(settle(c.processPayment(f.absences, u"2081-07-01"_s, staff, u"2081-07-30"_s, f.absenceCut, f.payable)),
                 QString());
    }
    const QString stationery = db.category(u"Stationery"_s);
    const QString utilities = db.category(u"Utilities"_s);
    db.run([&](SqlConnection &conn) {
        // No date is passed, yet the readings below expect these expenses in Kartik; the pinned
        // clock is what puts them there.
        ExpenseRepository(conn).addExpense(stationery, u"Shop"_s, u"Cash"_s, u"B1"_s, QString(), 1500);
        ExpenseRepository(conn).addExpense(utilities, u"NEA"_s, u"Bank"_s, u"B2"_s, QString(), 2500.5);
    });
    // The Accrual and Adjustment rows come to 52,000 as well. A reader that added them in would
    // report 104,000.50, so this one figure shows that a total leaves them out.
    const double spent = 52000.5;

    ExpenseListController log(db.helper());
    log.setView({}, 0, 0);
    QCOMPARE(settle(log.fetchExpenses()), QString());
    // Ram has three rows, Sita two, and there are two ordinary expenses. Listing and counting take
    // in all seven, while the total counts the four that moved money.
    QCOMPARE(log.pageRows().size(), 7); // the payroll's Accrual and Adjustment rows stay listed
    QCOMPARE(log.matchCount(), 7);
    QCOMPARE(log.matchTotal().toDouble(), spent);

    const QDateTime first = kFrom.toGregorianDate().startOfDay();
    const QDateTime last = kTo.toGregorianDate().startOfDay();
    const QVariantMap summary = db.run(
        [&](SqlConnection &conn) { return ExpenseRepository(conn).getExpenseSummary(first, QString(), last); });
    QCOMPARE(summary.value(u"count"_s).toInt(), 7);
    QCOMPARE(summary.value(u"total"_s).toDouble(), spent);

    // Read as of the pinned clock, so the last of the months is Kartik, the month in which all the
    // money was spent.
    const HomeFigures home = db.run([](SqlConnection &conn) { return HomeFiguresRepository::read(conn, Clock::nowDateTime()); });
    QCOMPARE(home.months.last().expenses, spent);

    const QVariantMap statement = db.run([](SqlConnection &conn) {
        return FinanceReportRepository(conn).getFinancialSummary(gregorian(kTo, "23:59:59"), gregorian(kFrom, "00:00:00"));
    });
    QCOMPARE(statement.value(u"total_expense"_s).toDouble(), spent);
}

// Follows one member's statement over three months, line by line, then checks that its totals, the
// payroll page and the finance report give the same debt. Later parts read Kartik alone, add
// attendance to Mangsir, total rows made by hand and make a load fail.
void PayrollTest::statement()
{
    // Kartik: 2 days absent, booked by an earlier version as 25,000 earned
    // (what it paid and withheld), 2,000 withheld and 23,000 paid. Ashwin and
    // Mangsir hold no attendance: an advance in one, a bonus by bank in the
    // other are paid beyond those months' dues.
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000);
    db.markPresent(u"s1"_s, 2081, 7, 28);
    db.addExpense(u"Staff Advance"_s, u"Ram Thapa"_s, u"Cash"_s, 5000, u"2081-06-10"_s, u"Festival advance"_s);
    // The leading blank in the payee and the other member's Accrual below test the matching by
    // name: the first must be listed, the second must not.
    db.addExpense(u"Salaries"_s, u" Ram Thapa"_s, u"Accrual"_s, 25000, u"2081-07-28"_s);
    db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Adjustment"_s, 2000, u"2081-07-29"_s, u"Deduction: 2 days absent"_s);
    db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Cash"_s, 23000, u"2081-07-30"_s);
    db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Bank"_s, 1500, u"2081-08-01"_s, u"Bonus"_s);
    db.addExpense(u"Salaries"_s, u"Hari Kc"_s, u"Accrual"_s, 9999, u"2081-07-30"_s);

    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    const StaffModel ram = member(c, u"s1"_s);
    const NepaliDateTime from(2081, 6, 1);
    QCOMPARE(settle(c.fetchStaffStatement(ram, from, kMangsirEnd)), QString());
    QVERIFY(!c.isStatementLoading());
    // Kept apart because Kartik has to read the same inside the three months and by itself. That
    // works because Ashwin closes at 0.00. The first line supplies the 5,000 the older Accrual
    // left out of the 30,000 earned.
    const QList<QStringList> kartik{
        {u"2081-07-01"_s, u"Salary Earned (2081-07-01 to 2081-07-30), not yet booked"_s, u"-"_s, u"5,000.00"_s,
         u"5,000.00 Cr"_s},
        {u"2081-07-28"_s, u"Salaries"_s, u"-"_s, u"25,000.00"_s, u"30,000.00 Cr"_s},
        {u"2081-07-29"_s, u"Deduction: 2 days absent"_s, u"2,000.00"_s, u"-"_s, u"28,000.00 Cr"_s},
        {u"2081-07-30"_s, u"Salaries"_s, u"23,000.00"_s, u"-"_s, u"5,000.00 Cr"_s},
    };
    // Ashwin earned nothing, so the advance is taken back out at once by a line of its own, and
    // the balance returns to zero before Kartik starts.
    QList<QStringList> expected{
        {u"2081-06-10"_s, u"Festival advance"_s, u"5,000.00"_s, u"-"_s, u"5,000.00 Dr"_s},
        {u"2081-06-10"_s, u"Paid beyond the month's due (Ashwin 2081), not carried"_s, u"-"_s, u"5,000.00"_s,
         u"0.00 Cr"_s},
    };
    expected += kartik;
    // The bonus works the same way: the balance drops to 3,500 and the next line brings it back to
    // Kartik's 5,000.
    expected += QList<QStringList>{
        {u"2081-08-01"_s, u"Bonus"_s, u"1,500.00"_s, u"-"_s, u"3,500.00 Cr"_s},
        {u"2081-08-01"_s, u"Paid beyond the month's due (Mangsir 2081), not carried"_s, u"-"_s, u"1,500.00"_s,
         u"5,000.00 Cr"_s},
    };
    QCOMPARE(StaffIndLedgerExportHelper::mapLedgerData(c.statementRows()), expected);
    // The third line stands for earnings worked out from attendance, with no row in the books
    // behind it.
    QVERIFY(!c.statementRows().at(2).booked);
    // Total Paid is money handed over: the advance, the cash and the bonus, not the cut.
    StaffStatementTotals totals = StaffLedgerController::statementTotals(c.statementRows());
    // Earned is 5,000 + 25,000. Taking off 2,000 and 29,500 would give -1,500; the two "not
    // carried" lines add 6,500 and are part of the net alone, which makes 5,000.
    QCOMPARE(totals.earned.toPlainText(), u"30000"_s);
    QCOMPARE(totals.deducted.toPlainText(), u"2000"_s);
    QCOMPARE(totals.paid.toPlainText(), u"29500"_s);
    QCOMPARE(totals.net.toPlainText(), u"5000"_s);
    // The page and the statement's salary debt owe the same.
    QCOMPARE(settle(c.generateReport(from, kMangsirEnd)), QString());
    QCOMPARE(c.figures(ram, from, kMangsirEnd).netDue, 5000.0);
    const QVariantMap summary = db.run([&](SqlConnection &conn) {
        return FinanceReportRepository(conn).getFinancialSummary(gregorian(kMangsirEnd, "23:59:59"),
                                                                 gregorian(from, "00:00:00"));
    });
    QCOMPARE(summary.value(u"salary_payable"_s).toDouble(), 5000.0);

    // Kartik alone reads its own month.
    QCOMPARE(settle(c.fetchStaffStatement(ram, kFrom, kTo)), QString());
    QCOMPARE(StaffIndLedgerExportHelper::mapLedgerData(c.statementRows()), kartik);

    // A month never paid reads what the attendance earns and cuts.
    db.markPresent(u"s1"_s, 2081, 8, 29);
    // Mangsir now has 29 of its 30 days marked: 30,000 earned, one day of 1,000 cut and the bonus
    // taken off leave 27,500. The bonus is now within what the month owes, so the "not carried"
    // line is gone.
    QCOMPARE(settle(c.fetchStaffStatement(ram, NepaliDateTime(2081, 8, 1), kMangsirEnd)), QString());
    QCOMPARE(StaffIndLedgerExportHelper::mapLedgerData(c.statementRows()),
             (QList<QStringList>{
                 {u"2081-08-01"_s, u"Salary Earned (2081-08-01 to 2081-08-30), not yet booked"_s, u"-"_s,
                  u"30,000.00"_s, u"30,000.00 Cr"_s},
                 {u"2081-08-01"_s, u"Deduction: 1 days absent, not yet booked"_s, u"1,000.00"_s, u"-"_s,
                  u"29,000.00 Cr"_s},
                 {u"2081-08-01"_s, u"Bonus"_s, u"1,500.00"_s, u"-"_s, u"27,500.00 Cr"_s},
             }));
    totals = StaffLedgerController::statementTotals(c.statementRows());
    // A cut that is worked out but not yet booked counts in the totals like a booked one.
    QCOMPARE(totals.deducted.toPlainText(), u"1000"_s);
    QCOMPARE(totals.paid.toPlainText(), u"1500"_s);

    // A month of 1,00,000 with a cut of 3,448.28 and 96,551.72 paid: summed to the paisa, nothing is owed.
    totals = StaffLedgerController::statementTotals(
        {{u"2081-07-30"_s, u"Salaries"_s, 100000, 0, StaffStatementRow::Earned},
         {u"2081-07-30"_s, u"Deduction: 1 days absent"_s, 0, 3448.28, StaffStatementRow::Deducted},
         {u"2081-07-30"_s, u"Salaries"_s, 0, 96551.72, StaffStatementRow::Paid}});
    QCOMPARE(totals.earned.toPlainText(), u"100000"_s);
    QCOMPARE(totals.paid.toPlainText(), u"96551.72"_s);
    // Tested for exact zero, not for a small difference, so the sums have to be kept in decimal
    // and not in binary fractions.
    QVERIFY(totals.net.isZero());
    // In doubles this sum is a tiny amount above zero, and it must still read as a plain 0.00. A
    // date that cannot be read is shown as it stands.
    QCOMPARE(StaffIndLedgerExportHelper::balance(0.1 + 0.2 - 0.3), u"0.00 Cr"_s);
    QCOMPARE(StaffIndLedgerExportHelper::displayDate(u"soon"_s), u"soon"_s);

    // A failed load leaves no rows rather than the last member's.
    db.exec(u"ALTER TABLE expenses RENAME TO expenses_gone"_s);
    // The missing table makes the load fail, yet no error text is returned; the sign of it is the
    // emptied list. This comes last because nothing else could read the expenses afterwards.
    QCOMPARE(settle(c.fetchStaffStatement(ram, kFrom, kTo)), QString());
    QVERIFY(c.statementRows().isEmpty());
}

// Compares whole export rows for a member paid in part and one without attendance or a last name.
// The later change date puts Ram first.
void PayrollTest::exportRows()
{
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 30000, u"Teaching"_s, u"2024-02-01"_s);
    db.addStaff(u"s2"_s, u"Sita"_s, QString(), 12000, QString(), u"2024-01-01"_s);
    db.markPresent(u"s1"_s, 2081, 7, 28);
    db.addExpense(u"Salaries"_s, u"Ram Thapa"_s, u"Cash"_s, 1000, u"2081-07-25"_s);
    StaffLedgerController c(db.helper());
    QCOMPARE(settle(c.init()), QString());
    QCOMPARE(settle(c.generateReport(kFrom, kTo)), QString());
    // Ram's 30,000 less a cut of 2,000 and 1,000 already paid leaves 27,000. Sita has no marks, so
    // all 30 days are cut and her 12,000 with them; the last column then gives the reason in place
    // of a status. Her missing type reads N/A, and the blank after her first name stays.
    QCOMPARE(StaffLedgerExportHelper::prepareExportData(c, kFrom, kTo),
             (QList<QStringList>{{u"1"_s, u"Ram Thapa"_s, u"Teaching"_s, u"Kartik 2081"_s, u"Kartik 2081"_s,
                                  u"30,000"_s, u"2,000"_s, u"1,000"_s, u"27,000"_s, u"Pending"_s},
                                 {u"2"_s, u"Sita "_s, u"N/A"_s, u"Kartik 2081"_s, u"Kartik 2081"_s, u"12,000"_s,
                                  u"12,000"_s, u"0"_s, u"0"_s, u"no attendance marked"_s}}));
    // The export follows the list as it is filtered on the page, not the whole staff.
    c.filterStaff(u"sita"_s);
    QCOMPARE(StaffLedgerExportHelper::prepareExportData(c, kFrom, kTo).size(), 1);
}

KOLVANE_TEST_MAIN(PayrollTest)
#include "tst_payroll.moc"
