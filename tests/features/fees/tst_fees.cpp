/*
 * Checks the fee rules below the screens: how money is written and parsed, how Bikram Sambat
 * months become billing keys, and which invoices and categories the fee repository writes. The
 * money and month tests are pure calls. The others build their own fixture database, run the
 * repository on its connection and then read the tables back with SQL. Expected bills are written
 * as short student and category pairs, which a helper turns into invoice ids.
 */
#include <QTest>

#include "FeeFixture.h"
#include "common/TestMain.h"
#include "core/utils/BillingMonth.h"
#include "core/utils/Clock.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/data/FeeRepository.h"
#include "features/students/models/StudentModel.h"

using namespace Qt::StringLiterals;

namespace {
// Goes through milliseconds since the epoch, so the time zone of the given date is already settled
// when the clock gets it.
Clock::TimePoint at(const QDateTime &t)
{
    return Clock::TimePoint(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

// "s5|mall" → the bill run's id for that student and category in `month`.
QStringList ids(const QStringList &pairs, const QString &month)
{
    QStringList out;
    for (const QString &p : pairs) {
        const QStringList parts = p.split(u'|');
        // "s5|mall" becomes "s5_mall_2024-07", while "s5|T" becomes "TRANS_s5_2024-07": a
        // transport bill is keyed by student and month alone.
        out << (parts.at(1) == u"T"_s ? u"TRANS_"_s + parts.at(0) + u'_' + month
                                      : parts.at(0) + u'_' + parts.at(1) + u'_' + month);
    }
    // The pairs are listed student by student, so sorting gives the comparison an order that does
    // not depend on how a row was typed.
    out.sort();
    return out;
}
} // namespace

// Slots ending in _data fill the table for the slot of the same name, which Qt Test then runs once
// for each row.
class FeesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, also after a failed one, so a fixed clock
    // cannot leak into the next test.
    void cleanup() { Clock::setOverride({}); }

    void moneyTexts_data();
    void moneyTexts();
    void typedAmounts_data();
    void typedAmounts();
    void billingKeys();
    void billingLabels_data();
    void billingLabels();

    void billRun_data();
    void billRun();
    void rerunAndFrequencies();
    void transportCategoryMadeOnceInsideTheRun();
    void failingInsertLeavesNothing();

    void admissionInvoice_data();
    void admissionInvoice();
    void admissionAndPenaltyTakeTheBsMonthKey();
    void categoryWrites();
};

// The MoneyText calls run while the table is being built, so the test itself only compares two
// finished texts.
void FeesTest::moneyTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("shortest whole") << MoneyText::shortest(1500) << u"1500.0"_s;
    QTest::newRow("shortest fraction") << MoneyText::shortest(2.675) << u"2.675"_s;
    // Rounding half to even would give 2 here; ties go away from zero instead, as the negative row
    // shows too.
    QTest::newRow("half up to none") << MoneyText::fixed(2.5, 0) << u"3"_s;
    QTest::newRow("half away from zero") << MoneyText::fixed(-2.5, 0) << u"-3"_s;
    // 0.125 is exact in binary and therefore a true tie, which half to even would turn into 0.12.
    QTest::newRow("0.125") << MoneyText::fixed(0.125, 2) << u"0.13"_s;
    // As a double 2.675 lies slightly below its decimal value, so rounding the stored bits would
    // give 2.67. The expected text follows the decimal digits a person would round.
    QTest::newRow("2.675 as a hand check") << MoneyText::fixed(2.675, 2) << u"2.68"_s;
    QTest::newRow("35.05 to one") << MoneyText::fixed(35.05, 1) << u"35.1"_s;
    // The round-up carries through both decimals into the whole part, which gains a digit.
    QTest::newRow("carry") << MoneyText::fixed(9.995, 2) << u"10.00"_s;
    QTest::newRow("padded") << MoneyText::fixed(250.5, 2) << u"250.50"_s;
    // The value rounds to zero, and the minus sign has to go with it rather than leave "-0.00".
    QTest::newRow("tiny negative is zero") << MoneyText::fixed(-0.001, 2) << u"0.00"_s;
    QTest::newRow("grouped decimals") << MoneyText::grouped(123456, 2) << u"1,23,456.00"_s;
    // Indian grouping keeps the last three digits together and splits the rest in pairs: 1234567
    // gives 12, 34 and 567.
    QTest::newRow("grouped whole") << MoneyText::grouped(1234567, 0) << u"12,34,567"_s;
    QTest::newRow("grouped small") << MoneyText::grouped(999, 0) << u"999"_s;
    QTest::newRow("grouped negative") << MoneyText::grouped(-1000.5, 2) << u"-1,000.50"_s;
    // Here the rounded number is checked, not a text. The double nearest 1.005 is slightly below
    // it, so simple scaling could end at 1.
    QTest::newRow("round value") << QString::number(MoneyText::round(1.005, 2)) << u"1.01"_s;
}

void FeesTest::moneyTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void FeesTest::typedAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << u"1500"_s << true << 1500.0;
    QTest::newRow("decimals, spaces") << u" 1500.50 "_s << true << 1500.5;
    QTest::newRow("zero") << u"0"_s << true << 0.0;
    // In the refused rows the value column is only a filler that the test does not read.
    QTest::newRow("empty") << u""_s << false << 0.0;
    QTest::newRow("letters") << u"abc"_s << false << 0.0;
    // The comma is refused, not dropped, so grouped text has to be dealt with before it gets to
    // this parser.
    QTest::newRow("grouping comma") << u"1,500"_s << false << 0.0;
    QTest::newRow("negative") << u"-5"_s << false << 0.0;
    // A general number parser would read this as 1000; only plain digits with at most one point
    // pass.
    QTest::newRow("exponent") << u"1e3"_s << false << 0.0;
    QTest::newRow("two points") << u"1.2.3"_s << false << 0.0;
    QTest::newRow("lone point") << u"."_s << false << 0.0;
}

void FeesTest::typedAmounts()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    const auto amount = MoneyText::parse(typed);
    QCOMPARE(amount.has_value(), accepted);
    // A refused text gives an empty optional, which must not be dereferenced.
    if (accepted)
        QCOMPARE(*amount, value);
}

void FeesTest::billingKeys()
{
    // Ashadh 2081 begins 2024-06-15; Shrawan 2081 in July.
    QCOMPARE(NepaliDateTime(2081, 3, 1).toGregorianDate(), QDate(2024, 6, 15));
    // A BS month takes the key of the Gregorian month it begins in. Ashadh starts on 15 June and
    // runs into July, yet its last days must still give 2024-06.
    for (int month : {3, 4}) {
        const QString expected = month == 3 ? u"2024-06"_s : u"2024-07"_s;
        for (int day = 1; day <= NepaliDateTime::daysInMonth(2081, month); ++day)
            QCOMPARE(BillingMonth::keyOf(NepaliDateTime(2081, month, day)), expected);
    }
    // The pair holds the keys of the first and last month of the BS year: Baishakh 2081 starts in
    // April 2024 and Chaitra in March 2025.
    QCOMPARE(BillingMonth::yearKeys(2081), std::make_pair(u"2024-04"_s, u"2025-03"_s));
}

void FeesTest::billingLabels_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("July") << u"2024-07"_s << u"Shrawan 2081"_s;
    QTest::newRow("June") << u"2024-06"_s << u"Ashadh 2081"_s;
    QTest::newRow("April") << u"2025-04"_s << u"Baishakh 2082"_s;
    // The BS year turns in April, so January to March belong to the year before: 2024-01 is in
    // 2080, while 2024-07 is in 2081.
    QTest::newRow("January") << u"2024-01"_s << u"Magh 2080"_s;
    QTest::newRow("December") << u"2024-12"_s << u"Poush 2081"_s;
    QTest::newRow("March") << u"2025-03"_s << u"Chaitra 2081"_s;
    QTest::newRow("no month 13") << u"2024-13"_s << QString();
    // Only a bare year and month is a key; a longer text is refused and not cut down to its first
    // part.
    QTest::newRow("a full date") << u"2024-07-05"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void FeesTest::billingLabels()
{
    QFETCH(QString, key);
    QFETCH(QString, label);
    // An unreadable key gives no label, which is turned into an empty text here to match the
    // table.
    QCOMPARE(BillingMonth::label(key).value_or(QString()), label);
    // Every key a BS month makes reads back as that month.
    if (!label.isEmpty())
        QCOMPARE(BillingMonth::keyOf(*BillingMonth::monthOf(key)), key);
}

void FeesTest::billRun_data()
{
    QTest::addColumn<QVariant>("grade");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");
    // Active and held students of the grade; "All"/missing-grade categories
    // and those of the student's own grade; amount 0 and stops without a fee
    // (0, no value, deleted) bill nothing; a frequency-less category is monthly.
    const QStringList grade5{u"s5|mall"_s, u"s5|m5"_s, u"s5|y"_s, u"s5|o"_s, u"s5|nf"_s, u"s5|T"_s,
                             u"h5|mall"_s, u"h5|m5"_s, u"h5|y"_s, u"h5|o"_s, u"h5|nf"_s};
    // The "5" and "Grade 5" spellings have to select the same students, so both rows share one
    // expected list.
    QTest::newRow("grade 5") << QVariant(u"5"_s) << QStringList() << grade5;
    QTest::newRow("\"Grade 5\"") << QVariant(u"Grade 5"_s) << QStringList() << grade5;
    // The event fee "e" appears only in this row, because event fees are billed only when their id
    // is passed in.
    QTest::newRow("grade 10 with the event")
        << QVariant(u"10"_s) << QStringList{u"e"_s}
        << QStringList{u"s10|mall"_s, u"s10|m10"_s, u"s10|y"_s, u"s10|o"_s, u"s10|e"_s, u"s10|nf"_s};
    // Twenty bills: six for s5, who alone has a transport bill, five each for h5 and s10, and four
    // for sx, who gets no fee tied to a grade.
    const QStringList all{u"s5|mall"_s, u"s5|m5"_s, u"s5|y"_s, u"s5|o"_s, u"s5|nf"_s, u"s5|T"_s,
                          u"h5|mall"_s, u"h5|m5"_s, u"h5|y"_s, u"h5|o"_s, u"h5|nf"_s,
                          u"s10|mall"_s, u"s10|m10"_s, u"s10|y"_s, u"s10|o"_s, u"s10|nf"_s,
                          u"sx|mall"_s, u"sx|y"_s, u"sx|o"_s, u"sx|nf"_s};
    QTest::newRow("all grades, a grade's fee only to that grade") << QVariant() << QStringList() << all;
    QTest::newRow("\"All\"") << QVariant(u"All"_s) << QStringList() << all;
    // Fees meant for all grades bill nobody either when no student is in the chosen grade.
    QTest::newRow("no such grade") << QVariant(u"7"_s) << QStringList() << QStringList();
}

void FeesTest::billRun()
{
    QFETCH(QVariant, grade);
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);
    FeeFixture f;
    f.seedSchool();
    // An invalid variant becomes "no grade given", while "All" stays a text, so both ways of
    // asking for the whole school are exercised.
    const std::optional<QString> g = grade.isValid() ? std::optional<QString>(grade.toString()) : std::nullopt;
    const int tried = f.db.run([&](SqlConnection &c) {
        return FeeRepository(c, RecordConventions::kSchoolKey).generateInvoicesForGrade(u"2024-07"_s, g, events);
    });
    // Comparing the complete id lists catches a surplus bill as well as a lacking one.
    QCOMPARE(f.invoiceIds(), ids(expected, u"2024-07"_s));
    QCOMPARE(tried, expected.size());
    if (expected.isEmpty())
        return;
    // These two students cover the special cases: s5 has the transport bill and sx has the grade
    // and section placeholders.
    const auto rows = f.db.query(u"SELECT * FROM fee_invoices WHERE student_id IN ('sx', 's5')"_s);
    for (const QVariantMap &r : rows) {
        const bool transport = r.value(u"id"_s).toString().startsWith(u"TRANS_"_s);
        QCOMPARE(r.value(u"amount_due"_s).toDouble(), transport ? 500.0 : 1500.0);
        // Nothing has been paid yet, so the balance must start equal to the amount due.
        QCOMPARE(r.value(u"remaining_balance"_s).toDouble(), r.value(u"amount_due"_s).toDouble());
        QCOMPARE(r.value(u"status"_s).toString(), u"Unpaid"_s);
        QCOMPARE(r.value(u"billing_month"_s).toString(), u"2024-07"_s);
        QCOMPARE(r.value(u"is_synced"_s).toInt(), 0);
        if (transport)
            QCOMPARE(r.value(u"fee_name"_s).toString(), u"Transport Fee (Stop p500)"_s);
        if (r.value(u"student_id"_s) == u"sx"_s) {
            QCOMPARE(r.value(u"student_grade"_s).toString(), u"N/A"_s);
            QCOMPARE(r.value(u"student_section"_s).toString(), u"N/A"_s);
        }
    }
}

// Bills the same grade in several months to show what each frequency allows, including a repeated
// run for one month.
void FeesTest::rerunAndFrequencies()
{
    FeeFixture f;
    f.seedSchool();
    const auto run = [&](const QString &month, const QStringList &events = {}) {
        f.db.run([=](SqlConnection &c) {
            FeeRepository(c, RecordConventions::kSchoolKey).generateInvoicesForGrade(month, u"5"_s, events);
        });
    };
    // Deleted invoices are counted too, so a zero means that no row was ever written for that
    // month.
    const auto billed = [&](const QString &category, const QString &month) {
        return f.count(u"SELECT COUNT(*) FROM fee_invoices WHERE student_id = 's5' AND category_id = ? AND billing_month = ?"_s,
                       {category, month});
    };
    run(u"2024-07"_s);
    const int first = f.count(u"SELECT COUNT(*) FROM fee_invoices"_s);
    // The same month again must add nothing, which makes it harmless to press the button twice.
    run(u"2024-07"_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_invoices"_s), first);

    // Bhadra of the same year: monthly again, Yearly and One-Time not.
    f.db.exec(u"UPDATE fee_invoices SET is_deleted = 1 WHERE category_id = 'o'"_s);
    // The One-Time bill was just marked deleted, and even so it must not come back in a later
    // month.
    run(u"2024-08"_s);
    QCOMPARE(billed(u"mall"_s, u"2024-08"_s), 1);
    QCOMPARE(billed(u"y"_s, u"2024-08"_s), 0);
    QCOMPARE(billed(u"o"_s, u"2024-08"_s), 0);
    QCOMPARE(billed(u"e"_s, u"2024-08"_s), 0);
    // Baishakh of the next year bills the Yearly fee again; the event only when chosen.
    run(u"2025-04"_s, {u"e"_s});
    // The first run fell in BS 2081, whose keys end at 2025-03, so 2025-04 opens a new year for
    // the Yearly fee.
    QCOMPARE(billed(u"y"_s, u"2025-04"_s), 1);
    QCOMPARE(billed(u"e"_s, u"2025-04"_s), 1);
    QCOMPARE(billed(u"o"_s, u"2025-04"_s), 0);
}

void FeesTest::transportCategoryMadeOnceInsideTheRun()
{
    FeeFixture f;
    f.seedSchool();
    // A second rider on the same stop makes the run need the Transport category twice within one
    // month.
    f.addStudent(u"s5b"_s, u"5"_s, u"active"_s, u"p500"_s);
    // The first month has to create the category and the second has to find it again.
    for (const QString &month : {u"2024-07"_s, u"2024-08"_s}) {
        f.db.run([=](SqlConnection &c) {
            FeeRepository(c, RecordConventions::kSchoolKey).generateInvoicesForGrade(month, std::nullopt, {});
        });
    }
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_categories WHERE name = 'Transport'"_s), 1);
    const QVariantMap transport = f.db.query(u"SELECT * FROM fee_categories WHERE name = 'Transport'"_s).first();
    // The category itself costs nothing: the amount on a transport bill comes from the student's
    // stop.
    QCOMPARE(transport.value(u"amount"_s).toDouble(), 0.0);
    QCOMPARE(transport.value(u"frequency"_s).toString(), u"Monthly"_s);
    // The default's name-based id, so that two offices billing without one make one category,
    // and a row the machine made: the school's stored one wins over it.
    QCOMPARE(transport.value(u"id"_s).toString(), FeeRepository::defaultCategoryId(RecordConventions::kSchoolKey, u"Transport"_s));
    QCOMPARE(transport.value(u"is_synced"_s).toInt(), RecordConventions::kSeededNotSynced);
    // Two riders over two months give four bills, all pointing at the one category.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_invoices WHERE id LIKE 'TRANS_%' AND category_id = ?"_s,
                     {transport.value(u"id"_s)}),
             4);
}

// Proves that a bill run is all or nothing, including the category it creates on the way.
void FeesTest::failingInsertLeavesNothing()
{
    FeeFixture f;
    f.seedSchool();
    // The condition counts the rows already stored, so two bills go in and the third one aborts.
    f.db.exec(u"CREATE TRIGGER third_bill_fails BEFORE INSERT ON fee_invoices "
              "WHEN (SELECT COUNT(*) FROM fee_invoices) >= 2 BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    // Stays empty if the run does not throw, and the check below then fails.
    QString error;
    try {
        f.db.run([](SqlConnection &c) {
            FeeRepository(c, RecordConventions::kSchoolKey).generateInvoicesForGrade(u"2024-07"_s, std::nullopt, {});
        });
    } catch (const AppError &e) {
        error = e.message();
    }
    QVERIFY2(error.contains(u"disk is full"_s), qPrintable(error));
    // SQLite's ABORT undoes only the failing statement. The first two bills disappear only because
    // the whole run shares one transaction.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_invoices"_s), 0);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_categories WHERE name = 'Transport'"_s), 0);
}

void FeesTest::admissionInvoice_data()
{
    QTest::addColumn<bool>("hasCategory");
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("due");
    QTest::addColumn<double>("scholarship");
    QTest::newRow("no scholarship") << true << QString() << 0.0 << 5000.0 << 0.0;
    // 20 % of 5000 is 1000, which leaves 4000 due.
    QTest::newRow("20 %") << true << u"Percentage"_s << 20.0 << 4000.0 << 1000.0;
    // The discount is capped at the fee: 6000 off 5000 is stored as a scholarship of 5000 with 0
    // due, never a negative bill.
    QTest::newRow("amount above the fee") << true << u"Amount"_s << 6000.0 << 0.0 << 5000.0;
    QTest::newRow("negative percent is none") << true << u"Percentage"_s << -10.0 << 5000.0 << 0.0;
    QTest::newRow("no admission category") << false << QString() << 0.0 << 0.0 << 0.0;
}

void FeesTest::admissionInvoice()
{
    QFETCH(bool, hasCategory);
    QFETCH(QString, type);
    QFETCH(double, value);
    QFETCH(double, due);
    QFETCH(double, scholarship);
    FeeFixture f;
    f.addStudent(u"n1"_s, u"5"_s, u"active"_s, QVariant());
    if (hasCategory)
        f.addCategory(u"adm"_s, u"Admission Fee"_s, u"One-Time"_s, 5000);
    if (!type.isEmpty()) {
        // The scholarship carries the same name as the fee category it is meant to reduce.
        f.db.exec(u"INSERT INTO scholarships (id, school_id, student_id, name, discount_type, discount_value, is_active) "
                  "VALUES ('sc', ?, 'n1', 'Admission Fee', ?, ?, 1)"_s,
                  {RecordConventions::kSchoolKey, type, value});
    }
    f.db.run([](SqlConnection &c) {
        StudentModel s;
        // Only the id is set on the model, so the test relies on no other student detail being
        // filled in.
        s.id = u"n1"_s;
        FeeRepository(c, RecordConventions::kSchoolKey).createInitialAdmissionInvoice(s);
    });
    const auto rows = f.db.query(u"SELECT * FROM fee_invoices"_s);
    QCOMPARE(rows.size(), hasCategory ? 1 : 0);
    // A school without an admission category gets no invoice, and the call must not throw either.
    if (!hasCategory)
        return;
    // The id is built from student and category without a month, unlike the ids of a bill run.
    QCOMPARE(rows.first().value(u"id"_s).toString(), u"INV-n1-adm"_s);
    QCOMPARE(rows.first().value(u"amount_due"_s).toDouble(), due);
    QCOMPARE(rows.first().value(u"remaining_balance"_s).toDouble(), due);
    QCOMPARE(rows.first().value(u"scholarship_amount"_s).toDouble(), scholarship);
}

// Uses a day on which the Gregorian month and the key differ: taking the month from the date would
// give 2024-07 and fail.
void FeesTest::admissionAndPenaltyTakeTheBsMonthKey()
{
    // 5 July 2024 is Ashadh 21, 2081: the month that began on 15 June.
    Clock::setOverride([] { return at(QDateTime(QDate(2024, 7, 5), QTime(11, 0))); });
    FeeFixture f;
    f.addStudent(u"n1"_s, u"5"_s, u"active"_s, QVariant());
    f.addCategory(u"adm"_s, u"Admission"_s, u"One-Time"_s, 0);
    f.addCategory(u"fine"_s, u"Fine/Penalty"_s, u"Event-Based"_s, 0);
    f.db.run([](SqlConnection &c) {
        StudentModel s;
        s.id = u"n1"_s;
        FeeRepository fees(c, RecordConventions::kSchoolKey);
        fees.createInitialAdmissionInvoice(s);
        // No category is passed in; the check on category_id below shows that the penalty category
        // is looked up by the repository.
        fees.createManualInvoice(u"Late return of books"_s, u"5"_s, u"n1"_s, u"A"_s, 250);
    });
    // Sorting by name puts "Admission" before "Late return of books", which the fixed row
    // positions below depend on.
    const auto rows = f.db.query(u"SELECT * FROM fee_invoices ORDER BY fee_name"_s);
    QCOMPARE(rows.size(), 2);
    for (const QVariantMap &r : rows)
        QCOMPARE(r.value(u"billing_month"_s).toString(), u"2024-06"_s);
    // An admission of 0 still gives its "Unpaid" bill, which keeps runs from billing it.
    QCOMPARE(rows.at(0).value(u"fee_name"_s).toString(), u"Admission"_s);
    QCOMPARE(rows.at(0).value(u"amount_due"_s).toDouble(), 0.0);
    QCOMPARE(rows.at(1).value(u"category_id"_s).toString(), u"fine"_s);
    QCOMPARE(rows.at(1).value(u"amount_due"_s).toDouble(), 250.0);
    QCOMPARE(rows.at(1).value(u"student_section"_s).toString(), u"A"_s);
}

void FeesTest::categoryWrites()
{
    FeeFixture f;
    f.db.run([](SqlConnection &c) {
        FeeRepository fees(c, RecordConventions::kSchoolKey);
        // The class is given under the key applied_to_class but is stored in the applied_to_grade
        // column. The school id is left out and filled in by the repository.
        fees.insertFeeCategory({{u"id"_s, u"c1"_s}, {u"name"_s, u"Tuition"_s}, {u"amount"_s, 1500},
                                {u"applied_to_class"_s, u"5"_s}, {u"frequency"_s, u"Monthly"_s}});
        fees.updateFeeCategory(u"c1"_s, {{u"amount"_s, 1800.0}});
    });
    QVariantMap row = f.db.query(u"SELECT * FROM fee_categories"_s).first();
    QCOMPARE(row.value(u"applied_to_grade"_s).toString(), u"5"_s);
    QCOMPARE(row.value(u"school_id"_s).toString(), RecordConventions::kSchoolKey);
    QCOMPARE(row.value(u"amount"_s).toDouble(), 1800.0);
    QVERIFY(!row.value(u"updated_at"_s).isNull());

    // Unknown or forbidden columns and missing rows are refused, not guessed at.
    const auto refused = [&](const std::function<void(FeeRepository &)> &write) {
        // Only AppError counts as a refusal; another exception type would escape and fail the
        // test.
        try {
            f.db.run([write](SqlConnection &c) {
                FeeRepository fees(c, RecordConventions::kSchoolKey);
                write(fees);
            });
        } catch (const AppError &) {
            return true;
        }
        return false;
    };
    // Column names cannot be bound as SQL parameters, so a key that is not a known column must be
    // turned down before a statement is built from it.
    QVERIFY(refused([](FeeRepository &r) { r.insertFeeCategory({{u"id"_s, u"c2"_s}, {u"name; DROP"_s, u"x"_s}}); }));
    // A category may not be moved to another school through an update.
    QVERIFY(refused([](FeeRepository &r) { r.updateFeeCategory(u"c1"_s, {{u"school_id"_s, u"other"_s}}); }));
    QVERIFY(refused([](FeeRepository &r) { r.deleteFeeCategory(u"nope"_s); }));
    // Still one row: the refused insert left nothing behind and c1 survived.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_categories"_s), 1);
}

KOLVANE_TEST_MAIN(FeesTest)
#include "tst_fees.moc"
