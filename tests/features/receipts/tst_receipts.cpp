/*
 * Checks how the program lists, sums and prints fee payments, wallet movements and student
 * ledgers. A database test fills its own ReceiptFixture with students, bills, payments and
 * movements, then reads them through the repositories inside f.db.run and compares the answer with
 * worked figures or with a second, plainer query. The PDF tests hand rows to the export services
 * and search the words that PdfText extracts, so they skip when pdftotext is missing. Slots ending
 * in _data supply the rows that the slot of the same stem fetches with QFETCH. Results leave the
 * database lambdas as plain values and are compared outside them, because QCOMPARE and QVERIFY
 * return from the enclosing function without a value.
 */
#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <QTest>

#include "ReceiptFixture.h"
#include "common/MachineZone.h"
#include "common/NepalMidnight.h"
#include "common/PdfText.h"
#include "common/TestMain.h"
#include "core/database/PaymentFigures.h"
#include "core/database/TickedRows.h"
#include "core/sync/SyncReconciler.h"
#include "core/utils/AppError.h"
#include "core/utils/MoneyText.h"
#include "features/finance/data/DueRepository.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/data/FinanceReportRepository.h"
#include "features/finance/data/ReceiptListReads.h"
#include "features/finance/data/SettlingMoves.h"
#include "features/finance/data/StudentLedgerRepository.h"
#include "features/finance/utils/FeeBookPdfService.h"
#include "features/finance/utils/FeeDates.h"
#include "features/finance/utils/FeePdfExportService.h"
#include "features/finance/utils/WalletPdfExportService.h"

using namespace Qt::StringLiterals;

// Lets a QTest column and QFETCH carry a whole filter inside a QVariant. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(FeeReportFilter)

namespace {
using Opt = std::optional<QString>;

// Gives one text per row in the rows' order, so a comparison checks order and count together. A
// row without the key adds an empty text and is not dropped, which keeps the count honest.
QStringList idsOf(const QList<QVariantMap> &rows, const QString &key = u"id"_s)
{
    QStringList out;
    for (const QVariantMap &r : rows)
        out << r.value(key).toString();
    return out;
}

// Whitespace runs folded, so a test reads the PDF's words, not its columns.
QString flat(const QString &text) { return text.simplified(); }

// Builds a payment row as the receipt PDF reads it, without a database. The total is the sum of
// the four parts, so tx(1000, 249.5, 0, 250.5) carries a total_amount of 1500; the wallet's part
// goes under advance_amount. The items play no part in that sum.
QVariantMap tx(double cash, double bank, double wallet, double discount, const QVariantList &items = {})
{
    return {{u"id"_s, u"abcdef12-3456-7890"_s},
            {u"payment_date"_s, u"2024-07-20T10:00:00.000"_s},
            {u"student_name"_s, u"Asha Thapa"_s},
            {u"roll_no"_s, u"7"_s},
            {u"student_grade"_s, u"5"_s},
            {u"student_section"_s, u"A"_s},
            {u"total_amount"_s, cash + bank + wallet + discount},
            {u"discount_amount"_s, discount},
            {u"advance_amount"_s, wallet},
            {u"cash_amount"_s, cash},
            {u"bank_amount"_s, bank},
            {u"items"_s, items}};
}

// One billed line of a receipt. The month stays a "yyyy-MM" key here, as turning it into a Nepali
// month name is the PDF service's work and part of what is tested.
QVariantMap item(const QString &name, const QString &month, double due)
{
    return {{u"fee_name"_s, name},         {u"billing_month"_s, month}, {u"amount_due"_s, due},
            {u"student_grade"_s, u"5"_s}, {u"student_section"_s, u"A"_s}};
}

// Builds a wallet movement whose new balance follows from its type: DEPOSIT adds to the balance
// before, and any other type subtracts. A USAGE of 400 on 1000 gives 600.
QVariantMap move(const QString &type, double amount, double before, const QString &date, const QVariant &remarks = {})
{
    return {{u"type"_s, type},
            {u"amount"_s, amount},
            {u"previous_balance"_s, before},
            {u"new_balance"_s, type == u"DEPOSIT"_s ? before + amount : before - amount},
            {u"remarks"_s, remarks},
            {u"student_grade"_s, u"5"_s},
            {u"student_section"_s, u"A"_s},
            {u"updated_at"_s, date},
            {u"student_name"_s, u"Asha Thapa"_s},
            {u"roll_no"_s, u"7"_s}};
}

// The statement of movements given oldest first, from an empty wallet.
WalletStory::Statement statementOf(const QList<QVariantMap> &oldestFirst)
{
    // The opening is not set here, as the story begins with an empty wallet. Balances are added up
    // from the amounts and do not come from the rows' own previous_balance or new_balance, so the
    // caller's order decides them.
    WalletStory::Statement statement;
    Decimal balance;
    for (const QVariantMap &m : oldestFirst) {
        // The result is dereferenced unchecked, so each row must hold an amount that converts;
        // move() stores a double there.
        const Decimal amount = *Decimal::fromVariant(m.value(u"amount"_s));
        // The running balance is stored with each movement after that movement is applied: a
        // deposit of 1000 and a use of 400 give 1000, then 600, and 600 becomes the closing.
        balance += m.value(u"type"_s) == u"DEPOSIT"_s ? amount : -amount;
        statement.moves.append({m, balance});
    }
    statement.closing = balance;
    return statement;
}
} // namespace

// QtTest runs the private slots in the order they are declared and calls a slot once for each row
// of its _data slot. Nothing is kept in the object between slots: a test that needs records makes
// its own fixture, so tests can be added, removed or run alone without disturbing the others.
class ReceiptsTest : public QObject {
    Q_OBJECT
private slots:
    void transactionHistoryFilters_data();
    void transactionHistoryFilters();
    void historyPagesKeepOneOrder();
    void feeSummaryCountsByRecordedClass();
    void searchedSummaryReadsAsBefore_data();
    void searchedSummaryReadsAsBefore();
    void paymentsCountOnNepalsDay_data();
    void paymentsCountOnNepalsDay();
    void walletSummaryOpensBeforeTheRange();
    void creditLogsFilterByRecordedClass();
    void walletLinesMatchTheMovements_data();
    void walletLinesMatchTheMovements();
    void invoicesOfATransaction();
    void remainingDuesAndDistinctClasses();
    void directoryBalancesAndOrder();
    void directoryPagesReadAsBefore_data();
    void directoryPagesReadAsBefore();
    void feeBookClosesOnTheDirectoryBalance();
    void feeBookDatesABillByItsMonth();
    void feeBookAfterTheSettling_data();
    void feeBookAfterTheSettling();

    void billingMonthTexts_data();
    void billingMonthTexts();
    void receiptPdfAmounts();
    void receiptPdfWithoutSchoolOrItems();
    void receiptPdfRefusesAPaymentWithoutDate();
    void feeStatementTotalsAndPages();
    void statementWrittenPageByPage();
    void receiptsWrittenPageByPage();
    void walletStatement();
    void walletLinesAreTheirStatements_data();
    void walletLinesAreTheirStatements();
    void walletUsedFromTheFiguresIsTheRows();

private:
    // Two students; s1 was in class 5 when paying and is in class 6 now.
    void seedPayments(ReceiptFixture &f)
    {
        // The numbers passed to payment() are cash, bank, wallet and discount, followed by the
        // bill ids, the class recorded at payment and the deleted mark. The present class lives on
        // the student, and the tests below rely on the two differing for s1.
        f.student(u"s1"_s, u"Asha"_s, u"6"_s);
        f.student(u"s2"_s, u"Bikash"_s, u"5"_s, u"B"_s);
        f.payment(u"p1"_s, u"s1"_s, u"2024-07-20T10:00:00.000"_s, 1000, 0, 0, 0, {}, u"5"_s);
        // One minute before midnight, so that a range ending on 21 July must reach the day's last
        // minute. Of its 550, cash and bank make 500 and the wallet 50, which separates the sums
        // of money taken from the sums of bills settled.
        f.payment(u"p2"_s, u"s2"_s, u"2024-07-21T23:59:00.000"_s, 400, 100, 50, 0);
        f.payment(u"p3"_s, u"s2"_s, u"2024-08-01T08:00:00.000"_s, 300);
        // Same student, stamp and amount as p3 but marked deleted: a read that forgets the mark
        // shows a fourth payment and 300 too much.
        f.payment(u"gone"_s, u"s2"_s, u"2024-08-01T08:00:00.000"_s, 300, 0, 0, 0, {}, u"5"_s, true);
        // A deposit is money put into the wallet, not a fee paid. Its 5000 would stand out at once
        // if a history or a summary took it in.
        f.deposit(u"dep"_s, u"s1"_s, u"2024-07-22T10:00:00.000"_s, 5000);
    }
};

void ReceiptsTest::transactionHistoryFilters_data()
{
    // The dates travel as texts, so that an empty text can stand for a missing end of the range;
    // the test turns them into optional dates.
    QTest::addColumn<Opt>("grade");
    QTest::addColumn<QString>("search");
    QTest::addColumn<Opt>("section");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("ids");

    const Opt none;
    QTest::newRow("all, newest first, no deposit") << none << QString() << none << QString() << QString()
                                                   << QStringList{u"p3"_s, u"p2"_s, u"p1"_s};
    // The word "All" from a drop-down must act like an absent filter for class and for section,
    // and not be looked up as a class of that name.
    QTest::newRow("All is no filter") << Opt(u"All"_s) << QString() << Opt(u"All"_s) << QString() << QString()
                                      << QStringList{u"p3"_s, u"p2"_s, u"p1"_s};
    QTest::newRow("present class") << Opt(u"6"_s) << QString() << none << QString() << QString()
                                   << QStringList{u"p1"_s};
    // p1 was recorded in class 5, but its student now sits in class 6, and s2 is in class 5 but in
    // section B. The history goes by the student's present class, so 5 with A finds nothing.
    QTest::newRow("class paid in is not the list's") << Opt(u"5"_s) << QString() << Opt(u"A"_s) << QString()
                                                     << QString() << QStringList{};
    QTest::newRow("section") << none << QString() << Opt(u"B"_s) << QString() << QString()
                             << QStringList{u"p3"_s, u"p2"_s};
    QTest::newRow("lower case finds capitals") << none << u"bik"_s << none << QString() << QString()
                                               << QStringList{u"p3"_s, u"p2"_s};
    // The search text goes into a LIKE pattern unescaped, so a typed percent sign matches each
    // name instead of a literal percent.
    QTest::newRow("percent is a wildcard") << none << u"%"_s << none << QString() << QString()
                                           << QStringList{u"p3"_s, u"p2"_s, u"p1"_s};
    QTest::newRow("by id") << none << u"p1"_s << none << QString() << QString() << QStringList{u"p1"_s};
    QTest::newRow("deposit id finds nothing") << none << u"dep"_s << none << QString() << QString() << QStringList{};
    // The same day given as both ends covers that whole day: p2 at 23:59 is in, while p1 a day
    // earlier and p3 in August are out.
    QTest::newRow("one day, to its last minute") << none << QString() << none << u"2024-07-21"_s << u"2024-07-21"_s
                                                 << QStringList{u"p2"_s};
    // A range counts only when both ends are given. With the start alone p1, paid on 20 July,
    // still appears.
    QTest::newRow("one end only is no range") << none << QString() << none << u"2024-07-21"_s << QString()
                                              << QStringList{u"p3"_s, u"p2"_s, u"p1"_s};
}

// Reads one filter by several routes and expects the same ids in the same order from each: the
// repository's full list, the pages, the walk over chosen ids and the ticked rows. A change of
// sorting or filtering in one route alone fails here.
void ReceiptsTest::transactionHistoryFilters()
{
    QFETCH(Opt, grade);
    QFETCH(QString, search);
    QFETCH(Opt, section);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, ids);
    // The stamps are an office's clock in Nepal: 23:59 is still the day it names.
    const MachineZone nepal("Asia/Kathmandu");
    ReceiptFixture f;
    seedPayments(f);
    // An empty text becomes no date at all, not an invalid QDate, since the repository tells a
    // missing end from a given one by the optional.
    auto day = [](const QString &t) { return t.isEmpty() ? std::optional<QDate>() : QDate::fromString(t, Qt::ISODate); };
    const auto rows = f.db.run([&](SqlConnection &c) {
        return FeeRepository(c, RecordConventions::kSchoolKey).getTransactionHistory(day(from), grade, search, section, day(to));
    });
    QCOMPARE(idsOf(rows), ids);

    // The receipt centre reads the same list a page at a time, with its
    // count; the heading box's ids and the export's rows come in its order.
    const FeeReportFilter filter{day(from), grade, search, section, day(to)};
    const auto paged = f.db.run([&](SqlConnection &c) {
        const QString school = RecordConventions::kSchoolKey;
        QStringList out;
        // Pages of two rows, and the longest expected list has three, so pages 0 and 1 cover it
        // and page 2 lies past the end.
        for (int page = 0; page < 3; ++page) {
            const FeeHistoryReads::Page p = FeeHistoryReads::page(c, school, filter, 2, page);
            // A page past the end answers with the last page and that page's index. Adding its
            // rows only when the index is the one asked for keeps the last rows from being counted
            // twice: with three payments, asking for page 2 answers index 1.
            if (p.index == page)
                out += idsOf(p.rows);
            // The count must be that of the whole filtered list, not of the page. A wrong count is
            // carried out as a single text, which cannot equal the three texts expected below, so
            // the failure message shows the number found.
            if (p.total != int(ids.size()))
                return QStringList{u"count %1"_s.arg(p.total)};
        }
        // The ids are read first and the rows are then walked by those ids, the two steps of an
        // export; the visitor records the order in which the rows arrive.
        QStringList visited;
        FeeHistoryReads::forEach(c, school, FeeHistoryReads::ids(c, school, filter),
                                 [&visited](const QVariantMap &row) { visited << row.value(u"id"_s).toString(); });
        // Every row ticked with the heading box, kept in the list's order.
        const qint64 ticks = TickedRows::newKey();
        // idsQuery returns SQL with placeholders and puts their values into params, so the two
        // belong together and must reach addQuery as a pair.
        QVariantList params;
        TickedRows::addQuery(c, ticks, FeeHistoryReads::idsQuery(school, filter, params), params);
        const QStringList ticked = TickedRows::ids(c, ticks);
        // The ticks are stored under a key of their own, so they are cleared once read, or they
        // would stay in the database after the reader is done.
        TickedRows::clear(c, ticks);
        return QStringList{out.join(u","_s), visited.join(u","_s), ticked.join(u","_s)};
    });
    QCOMPARE(paged, (QStringList{ids.join(u","_s), ids.join(u","_s), ids.join(u","_s)}));
    // The comparison above has proved that rows and ids run in step, so an id's place in one is
    // its place in the other. p1 then shows that a row carries both classes: 6 as current_grade
    // and 5 as the student_grade recorded on the payment.
    if (!rows.isEmpty() && ids.contains(u"p1"_s)) {
        const QVariantMap p1 = rows.at(ids.indexOf(u"p1"_s));
        QCOMPARE(p1.value(u"student_name"_s).toString(), u"Asha Thapa"_s);
        QCOMPARE(p1.value(u"current_grade"_s).toString(), u"6"_s);
        QCOMPARE(p1.value(u"student_grade"_s).toString(), u"5"_s);
    }
}

// Ten minutes past Nepal's midnight, on machines behind and ahead of Nepal:
// the receipt centre's day, the statement's period, the fee book and every
// shown date put each payment on its day in Nepal, whichever form its stamp has.
void ReceiptsTest::paymentsCountOnNepalsDay_data()
{
    // Nepal is 5 hours 45 minutes ahead of UTC, so 00:10 there is 18:25 of the day before in UTC.
    // On a Pago Pago machine it is 07:25 of the day before, and on one in Kiritimati 08:25 of the
    // same day. Reading a date in the machine's own zone would therefore go wrong on some of these
    // rows.
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles");
    QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo");
    QTest::newRow("Pago Pago, UTC-11") << QByteArray("Pacific/Pago_Pago");
    QTest::newRow("Kiritimati, UTC+14") << QByteArray("Pacific/Kiritimati");
}

// Records payments on both sides of one Nepali midnight and asks each reader for its day. The same
// totals are expected whichever zone the machine is in.
void ReceiptsTest::paymentsCountOnNepalsDay()
{
    QFETCH(QByteArray, zone);
    // The year and month are Bikram Sambat: the midnight is the one that opens 2083-02-01, and
    // first() is that day as a Gregorian QDate.
    const NepalMidnight midnight(zone, 2083, 2);
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    const QDate first = midnight.first();
    const QDate eve = first.addDays(-1);
    const QString firstBs = u"2083-02-01"_s;
    // The eve is the last day of the month before. Nepali months differ in length, so its number
    // is asked of the calendar and not written down.
    const QString eveBs = NepaliDateTime(2083, 1, NepaliDateTime::daysInMonth(2083, 1)).format(u"yyyy-MM-dd"_s);
    for (const NepalMidnight::Payment &p : midnight.payments()) {
        f.payment(p.id, u"s1"_s, p.stamp, p.amount);
        // The payment's id says on which side of midnight it lies: ids beginning with "after"
        // belong to the first of the month, the others to the eve.
        QCOMPARE(FeeDates::bsDate(p.stamp), p.id.startsWith(u"after"_s) ? firstBs : eveBs);
    }
    // The same day is passed as the first and the last argument, from and to, with class, search
    // and section left open between them.
    const auto day = [&](QDate d) {
        return f.db.run([d](SqlConnection &c) {
            return FeeRepository(c, RecordConventions::kSchoolKey).getFeeSummary(d, {}, {}, {}, d);
        });
    };
    // The day's payments add up to 740 and the eve's to 1300. One payment put on the wrong side
    // changes both sums.
    QCOMPARE(day(first).value(u"total"_s).toDouble(), 740.0);
    QCOMPARE(day(first).value(u"count"_s).toInt(), 2);
    QCOMPARE(day(eve).value(u"total"_s).toDouble(), 1300.0);

    // The end of the period is the first argument and the start the second. Money taken on the eve
    // lies before the start, so it has to appear as opening cash of 1300 and not as income.
    const QVariantMap statement = f.db.run([first](SqlConnection &c) {
        return FinanceReportRepository(c).getFinancialSummary(first.toString(u"yyyy-MM-dd 23:59:59"_s),
                                                              first.toString(u"yyyy-MM-dd 00:00:00"_s));
    });
    QCOMPARE(statement.value(u"fee_income"_s).toDouble(), 740.0);
    QCOMPARE(statement.value(u"opening_cash"_s).toDouble(), 1300.0);

    // The fee book shows Gregorian dates, oldest first, so the two payments of the eve come before
    // the two of the first.
    QStringList bookDays;
    for (const QVariantMap &row : f.db.run([](SqlConnection &c) {
             return StudentLedgerRepository(c, RecordConventions::kSchoolKey).getStudentFeeBook(u"s1"_s);
         }))
        bookDays << row.value(u"display_date"_s).toString();
    const QString a = eve.toString(u"yyyy-MM-dd"_s);
    const QString b = first.toString(u"yyyy-MM-dd"_s);
    QCOMPARE(bookDays, (QStringList{a, a, b, b}));
}

// Payments of one instant: pages neither repeat nor skip one, a page past
// the end shows the last, and the export reads chosen ids in their order.
void ReceiptsTest::historyPagesKeepOneOrder()
{
    // Five payments share one stamp and are written in no alphabetical order. No particular order
    // among them is demanded, only that the full list and the pages agree on one.
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    for (const QString &id : {u"m"_s, u"c"_s, u"x"_s, u"a"_s, u"q"_s})
        f.payment(id, u"s1"_s, u"2024-07-20T10:00:00.000"_s, 100);
    // A day later than the rest, so it must lead a list that runs newest first.
    f.payment(u"late"_s, u"s1"_s, u"2024-07-21T10:00:00.000"_s, 100);
    const auto result = f.db.run([](SqlConnection &c) {
        const QString school = RecordConventions::kSchoolKey;
        const QStringList whole = idsOf(FeeRepository(c, school).getTransactionHistory({}, {}, {}, {}, {}));
        QStringList paged;
        // Six payments in pages of two fill three pages exactly. If ties of time were broken
        // differently from read to read, an id would show up twice or be missing here.
        for (int page = 0; page < 3; ++page)
            paged += idsOf(FeeHistoryReads::page(c, school, {}, 2, page).rows);
        // Page 9 of four rows each does not exist. Six payments make pages 0 and 1, so the answer
        // is index 1 with the two rows left after the first four, which is what mid(4) takes
        // below.
        const FeeHistoryReads::Page past = FeeHistoryReads::page(c, school, {}, 4, 9);
        QStringList chosen;
        // The id "nope" belongs to no payment and is passed over without an error or an empty row.
        // The rest come in the order given, not by date: "late" stays second though it is the
        // newest.
        FeeHistoryReads::forEach(c, school, {u"q"_s, u"nope"_s, u"late"_s, u"m"_s},
                                 [&chosen](const QVariantMap &row) { chosen << row.value(u"id"_s).toString(); });
        return QList<QStringList>{whole, paged, {QString::number(past.index)}, idsOf(past.rows), chosen};
    });
    QCOMPARE(result.at(0).size(), 6);
    QCOMPARE(result.at(0).first(), u"late"_s);
    QCOMPARE(result.at(1), result.at(0));
    QCOMPARE(result.at(2), QStringList{u"1"_s});
    QCOMPARE(result.at(3), result.at(0).mid(4));
    QCOMPARE(result.at(4), (QStringList{u"q"_s, u"late"_s, u"m"_s}));
}

// Unlike the history list, which goes by the student's present class, the summary goes by the
// class stored on the payment. The two rules are tested on the same seed so that neither is
// changed to match the other by mistake.
void ReceiptsTest::feeSummaryCountsByRecordedClass()
{
    ReceiptFixture f;
    seedPayments(f);
    auto summary = [&](const Opt &grade) {
        return f.db.run([&](SqlConnection &c) {
            return FeeRepository(c, RecordConventions::kSchoolKey).getFeeSummary({}, grade, {}, {}, {});
        });
    };
    const QVariantMap all = summary({});
    QCOMPARE(all.value(u"count"_s).toInt(), 3); // the deposit and the deleted payment are not counted
    // Cash and bank only: 1000 + 500 + 300. The wallet's 50 is reported apart, and the subtotal
    // adds it back for 1850.
    QCOMPARE(all.value(u"total"_s).toDouble(), 1800.0);
    QCOMPARE(all.value(u"wallet_used"_s).toDouble(), 50.0);
    QCOMPARE(all.value(u"subtotal"_s).toDouble(), 1850.0);
    // s1 paid in class 5 and sits in class 6 now: the summary counts the class paid in.
    QCOMPARE(summary(u"5"_s).value(u"count"_s).toInt(), 3);
    // The history finds p1 under class 6; the summary must not, because no payment of the seed was
    // recorded in that class.
    QCOMPARE(summary(u"6"_s).value(u"count"_s).toInt(), 0);
    // A class without payments gives a sum of zero, not an error.
    QCOMPARE(summary(u"9"_s).value(u"total"_s).toDouble(), 0.0);
}

void ReceiptsTest::searchedSummaryReadsAsBefore_data()
{
    // A missing date is an invalid QDate here, turned into an empty optional when the filter is
    // built.
    QTest::addColumn<QString>("search");
    QTest::addColumn<Opt>("grade");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    const Opt none;
    QTest::newRow("a first name") << u"Asha"_s << none << QDate() << QDate();
    QTest::newRow("a last name, lower case") << u"gurung"_s << none << QDate() << QDate();
    // Matches the ids of month 1 alone: "y11-a" does not contain "y1-". The search thus reaches
    // payment ids as well as names.
    QTest::newRow("an id's part") << u"y1-"_s << none << QDate() << QDate();
    QTest::newRow("a name and an id alike") << u"sh"_s << none << QDate() << QDate();
    QTest::newRow("percent matches all") << u"%"_s << none << QDate() << QDate();
    // The class is the one on the payment, which changes every six months in the data below,
    // whatever class the student is in.
    QTest::newRow("the class paid in") << u"a"_s << Opt(u"5"_s) << QDate() << QDate();
    QTest::newRow("a year") << u"Bikash"_s << none << QDate(2023, 1, 1) << QDate(2023, 12, 31);
    // The monthly payments fall on the fifth, so this day has one at 10:00 and one ten minutes
    // past Nepal's midnight, while another stands at 23:30 of the evening before.
    QTest::newRow("a day's edges") << u"a"_s << Opt(u"All"_s) << QDate(2024, 3, 5) << QDate(2024, 3, 5);
    QTest::newRow("nobody") << u"zzz"_s << none << QDate() << QDate();
    // Ids of the program's own form: a text of their characters alone may be
    // a part of one, in either case and with wildcards.
    QTest::newRow("a part of a program's id") << u"abcd"_s << none << QDate() << QDate();
    // LIKE in SQLite ignores the case of ASCII letters, so capitals must find the same id. A
    // faster path that compares ids exactly would lose this row.
    QTest::newRow("in capitals") << u"ABCD"_s << none << QDate() << QDate();
    // The underscore stands for any one character: "4_00-8" matches "4000-8" in the middle of the
    // long id below.
    QTest::newRow("with a wildcard") << u"4_00-8"_s << none << QDate() << QDate();
}

// The cards with a search read the payments through their students; the
// figures are those of a walk over every payment with its student.
void ReceiptsTest::searchedSummaryReadsAsBefore()
{
    QFETCH(QString, search);
    QFETCH(Opt, grade);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    ReceiptFixture f;
    // A payment whose student this office does not hold, as a pull may leave one.
    f.db.exec(u"PRAGMA foreign_keys = OFF"_s);
    // Last names are searched too, so s2 gets one of its own, Gurung; the other two keep the
    // fixture's default.
    f.student(u"s1"_s, u"Asha"_s, u"6"_s);
    f.student(u"s2"_s, u"Bikash"_s, u"5"_s, u"B"_s, u"2"_s, u"Gurung"_s);
    f.student(u"s3"_s, u"Shanti"_s, u"5"_s);
    // Shares a first name with s1 but belongs to another school. Payments of this school are
    // recorded for it below, and the plain query puts no condition on the student's school, so
    // those payments count.
    f.db.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status, "
              "updated_at) VALUES ('s4', 'Other_school', 'Asha', 'Rai', '5', 'A', '1', 'active', "
              "'2024-07-01T10:00:00.000')"_s);
    // The bill that the settling's rows below point to. Their class is read from the bill, not
    // from a payment, since they have none.
    f.invoice(u"bill"_s, u"s1"_s, 500, 0, u"2024-03"_s);
    // Three years of months, with the cases spread by remainders so that they meet in many
    // combinations. Month 0 gives s1 a payment of 100.1 cash, 20 bank, 30.3 wallet and 10 discount
    // in class 5; month 1 gives s2 101.1 cash and 20 bank with neither wallet nor discount.
    for (int m = 0; m < 36; ++m) {
        const QDate day = QDate(2022, 1, 5).addMonths(m);
        const QString id = u"y%1-"_s.arg(m);
        // Six months in class 5, then six in class 6, so a class filter cuts through each
        // student's payments.
        const QString grade = m % 12 < 6 ? u"5"_s : u"6"_s;
        f.payment(id + u'a', u"s%1"_s.arg(1 + m % 3), day.toString(u"yyyy-MM-ddT10:00:00.000"_s), 100.1 + m, 20,
                  m % 4 ? 0 : 30.3, m % 5 ? 0 : 10, {}, grade);
        // Stamped with Nepal's offset, where the others have a plain local time, and given to the
        // next student in turn. One in seven is deleted.
        f.payment(id + u'b', u"s%1"_s.arg(1 + (m + 1) % 3), day.toString(u"yyyy-MM-ddT00:10:00.000+05:45"_s), 200.2,
                  0, 15.15, 0, {}, grade, m % 7 == 0);
        f.payment(id + u"c"_s, u"s4"_s, day.toString(u"yyyy-MM-ddT11:00:00.000"_s), 50.5, 0, 5, 0, {}, grade);
        // Paid by a student who has no row. The plain query's inner JOIN leaves it out of the
        // count and the totals, while the LEFT JOIN of the wallet part can still keep it, so the
        // fast read must treat the two differently as well.
        f.payment(id + u"d"_s, u"nobody"_s, day.addDays(-1).toString(u"yyyy-MM-ddT23:30:00.000"_s), 70.7, 0, 7, 0,
                  {}, grade);
        f.deposit(id + u"e"_s, u"s1"_s, day.toString(u"yyyy-MM-ddT12:00:00.000"_s), 400);
        // Twice a year an UNFUNDED row without a payment adds 12.5 to what the wallet paid. The
        // school is written out in the SQL and has to equal kSchoolKey: with another text both
        // sides would miss the row and the test would prove nothing about it.
        if (m % 6 == 0)
            f.db.exec(u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, "
                      "paid_amount, updated_at) VALUES (?, 'Badr_qkldie_10', NULL, 'bill', 's1', 12.5, ?)"_s,
                      {u"UNFUNDED-%1"_s.arg(m), day.toString(u"yyyy-MM-ddT13:00:00.000"_s)});
    }
    // An id of 36 characters with dashes, the form the last three data rows search in.
    f.payment(u"0a1b2c3d-0000-4000-8000-00000000abcd"_s, u"s2"_s, u"2024-03-06T10:00:00.000"_s, 123.4);
    f.payment(u"other-school"_s, u"s1"_s, u"2024-03-05T10:00:00.000"_s, 999);
    // Moved to another school after it is written. Its student is one of ours and its date lies in
    // the one-day row, so only the school condition keeps its 999 out.
    f.db.exec(u"UPDATE fee_transactions SET school_id = 'Other_school' WHERE id = 'other-school'"_s);

    // The fields are from, class, search, section and to, in that order, as in the repository's
    // arguments.
    const FeeReportFilter filter{from.isValid() ? std::optional(from) : std::nullopt, grade, search, {},
                                 to.isValid() ? std::optional(to) : std::nullopt};
    // Both answers are read in one run over the same records. The first comes from the repository,
    // the second from plain joins over all payments, which stand as the measure.
    const auto [now, before] = f.db.run([&](SqlConnection &c) {
        const QVariantMap summary = FeeRepository(c, RecordConventions::kSchoolKey)
                                        .getFeeSummary(filter.from, filter.grade, filter.search, {}, filter.to);
        const auto read = [&c](const QString &sql, QVariantList params) { return c.queryOne(sql, params); };
        // The school must be in params before conditions() is called, because that call appends
        // the values of its own placeholders and SQLite binds them by position.
        QVariantList params{RecordConventions::kSchoolKey};
        // TOTAL gives 0.0 where SUM would give NULL, so a search that finds nothing still yields
        // figures. The condition total_amount > 0 keeps wallet deposits out.
        QString sql = u"SELECT COUNT(*) AS count, TOTAL(t.paid_amount) AS total, TOTAL(t.total_amount) AS subtotal "
                      "FROM fee_transactions t JOIN students s ON s.id = t.student_id WHERE t.is_deleted = 0 "
                      "AND t.school_id = ? AND t.total_amount > 0"_s
            + filter.conditions(u"t.id"_s, u"t.student_grade"_s, u"t.student_section"_s, u"t.payment_date"_s, params);
        QVariantMap old = read(sql, params);
        params = {RecordConventions::kSchoolKey};
        // What the wallet paid has two sources: the wallet part of payments and the UNFUNDED rows
        // of the settling. They are joined with UNION ALL because a plain UNION would fold equal
        // amounts into one, and the 12.5 occurs more than once.
        sql = u"SELECT TOTAL(used) AS used FROM (SELECT t.advance_amount AS used FROM fee_transactions t "
              "LEFT JOIN students s ON s.id = t.student_id WHERE t.school_id = ? AND t.is_deleted = 0 "
              "AND t.advance_amount <> 0"_s
            + filter.conditions(u"t.id"_s, u"t.student_grade"_s, u"t.student_section"_s, u"t.payment_date"_s, params);
        // The second half's school goes in only now, after the first half's conditions have added
        // their values. Moved earlier, it would shift each later placeholder by one.
        params << RecordConventions::kSchoolKey;
        sql += u" UNION ALL SELECT m.paid_amount FROM fee_payment_allocations m LEFT JOIN fee_invoices i "
               "ON i.id = m.invoice_id LEFT JOIN students s ON s.id = m.student_id WHERE m.school_id = ? "
               "AND m.is_deleted = 0 AND m.transaction_id IS NULL AND m.id LIKE 'UNFUNDED-%'"_s
            + filter.conditions(u"m.id"_s, u"i.student_grade"_s, u"i.student_section"_s, u"m.updated_at"_s, params)
            + u")"_s;
        old[u"wallet_used"_s] = read(sql, params).value(u"used"_s);
        return std::pair{summary, old};
    });
    // Guards against a test that passes because both sides are empty: each search but "zzz" must
    // find at least one payment.
    QVERIFY(before.value(u"count"_s).toInt() > 0 || search == u"zzz"_s);
    QCOMPARE(now.value(u"count"_s).toInt(), before.value(u"count"_s).toInt());
    // Adding 1.0 to both sides is needed because qFuzzyCompare does not work against zero. The
    // tolerance is there because the two reads may add the same doubles in a different order.
    for (const QString &key : {u"total"_s, u"subtotal"_s, u"wallet_used"_s})
        QVERIFY2(qFuzzyCompare(1.0 + now.value(key).toDouble(), 1.0 + before.value(key).toDouble()),
                 qPrintable(u"%1: %2 against %3"_s.arg(key, now.value(key).toString(), before.value(key).toString())));
}

// A range opens on what the wallet held just before it. Movements up to 30 June come to 500 + 300
// - 200 = 600, and July's 100 in and 50 out leave 650.
void ReceiptsTest::walletSummaryOpensBeforeTheRange()
{
    const MachineZone nepal("Asia/Kathmandu");
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    f.movement(u"m1"_s, u"s1"_s, u"DEPOSIT"_s, 500, 0, u"2024-06-01T10:00:00.000"_s);
    f.movement(u"m2"_s, u"s1"_s, u"DEPOSIT"_s, 300, 500, u"2024-06-05T10:00:00.000"_s);
    // Each USAGE below has a payment with the same wallet part, because what was used is counted
    // from payments and settling rows, as the cards count it, while the balances come from the
    // movements.
    f.payment(u"p3"_s, u"s1"_s, u"2024-06-30T23:00:00.000"_s, 0, 0, 200);
    f.movement(u"m3"_s, u"s1"_s, u"USAGE"_s, 200, 800, u"2024-06-30T23:00:00.000"_s, {}, u"5"_s, u"p3"_s);
    // Stamped exactly at midnight on the range's first day, so it belongs to the range. Counted as
    // earlier, it would make the opening 700 and July's deposits 0.
    f.movement(u"m4"_s, u"s1"_s, u"DEPOSIT"_s, 100, 600, u"2024-07-01T00:00:00.000"_s);
    f.payment(u"p5"_s, u"s1"_s, u"2024-07-10T10:00:00.000"_s, 0, 0, 50);
    f.movement(u"m5"_s, u"s1"_s, u"USAGE"_s, 50, 700, u"2024-07-10T10:00:00.000"_s, {}, u"5"_s, u"p5"_s);
    const QVariantMap s = f.db.run([&](SqlConnection &c) {
        return AdvanceRepository(c, RecordConventions::kSchoolKey)
            .getWalletSummary(QDate(2024, 7, 1), {}, {}, {}, QDate(2024, 7, 31));
    });
    QCOMPARE(s.value(u"opening_balance"_s).toDouble(), 600.0);
    QCOMPARE(s.value(u"current_balance"_s).toDouble(), 650.0);
    // "total" is the money put in during the range, here m4 alone. The count of 2 takes in
    // deposits and uses alike, m4 and m5.
    QCOMPARE(s.value(u"total"_s).toDouble(), 100.0);
    QCOMPARE(s.value(u"used_amount"_s).toDouble(), 50.0);
    QCOMPARE(s.value(u"count"_s).toInt(), 2);

    // Without dates nothing lies before the range, so the opening is 0 and the closing stays at
    // 650.
    const QVariantMap whole = f.db.run([&](SqlConnection &c) {
        return AdvanceRepository(c, RecordConventions::kSchoolKey).getWalletSummary({}, {}, {}, {}, {});
    });
    QCOMPARE(whole.value(u"opening_balance"_s).toDouble(), 0.0);
    QCOMPARE(whole.value(u"current_balance"_s).toDouble(), 650.0);
    QCOMPARE(whole.value(u"count"_s).toInt(), 5);
}

// The log goes by the class written on the movement. Under class 5 the old deposit still shows,
// although the student is in class 6 today.
void ReceiptsTest::creditLogsFilterByRecordedClass()
{
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s, u"6"_s);
    f.movement(u"old"_s, u"s1"_s, u"DEPOSIT"_s, 500, 0, u"2024-06-01T10:00:00.000"_s, {}, u"5"_s);
    f.movement(u"new"_s, u"s1"_s, u"USAGE"_s, 100, 500, u"2024-07-01T10:00:00.000"_s, {}, u"6"_s);
    // A movement whose student row is gone (a peer's row that arrived alone).
    f.db.exec(u"PRAGMA foreign_keys = OFF"_s);
    // The newest movement by date, so it would head the list if the read did not require a student
    // row.
    f.movement(u"orphan"_s, u"nobody"_s, u"DEPOSIT"_s, 1, 0, u"2024-07-02T10:00:00.000"_s);
    // Turning the checks back on does not test rows already written, so the orphan stays in place.
    f.db.exec(u"PRAGMA foreign_keys = ON"_s);
    auto logs = [&](const Opt &grade) {
        return idsOf(f.db.run([&](SqlConnection &c) {
            return AdvanceRepository(c, RecordConventions::kSchoolKey).getAllCreditLogs({}, grade, {}, {}, {});
        }));
    };
    QCOMPARE(logs({}), (QStringList{u"new"_s, u"old"_s}));
    QCOMPARE(logs(u"5"_s), QStringList{u"old"_s});
}

void ReceiptsTest::walletLinesMatchTheMovements_data()
{
    // Each expected text is student id, name, class, opening, used and closing, joined by bars.
    // The order of the list matters as well.
    QTest::addColumn<FeeReportFilter>("filter");
    QTest::addColumn<QStringList>("expected");
    // Asha puts in 500 and uses 100.1 and 0.2, which leaves 399.70. The odd amounts would show a
    // sum kept in careless floating point.
    const QString asha = u"s1|Asha Thapa|6|0.00|100.30|399.70"_s;
    // Bikash puts in 300 and uses 50 and 25. His newest movement is of 20 July and Asha's of 5
    // July, so he stands first.
    const QString bikash = u"s2|Bikash Thapa|5|0.00|75.00|225.00"_s;
    QTest::newRow("everything") << FeeReportFilter{} << QStringList{bikash, asha};
    // Asha's uses were paid in class 6: class 5 sees her deposit only.
    QTest::newRow("class 5") << FeeReportFilter{{}, u"5"_s, {}, {}, {}}
                             << QStringList{bikash, u"s1|Asha Thapa|5|0.00|0.00|500.00"_s};
    QTest::newRow("a name") << FeeReportFilter{{}, {}, u"Bik"_s, {}, {}} << QStringList{bikash};
    // July opens on what Asha's wallet held before its first July movement.
    QTest::newRow("July") << FeeReportFilter{QDate(2024, 7, 1), {}, {}, {}, QDate(2024, 7, 31)}
                          << QStringList{bikash, u"s1|Asha Thapa|6|500.00|100.30|399.70"_s};
}

// Each line: name and class of the newest movement, what the wallet held
// before the first selected one, what the wallet paid as the FEES tab counts
// it, and the balance its movements leave; the student with the newest
// movement first.
void ReceiptsTest::walletLinesMatchTheMovements()
{
    QFETCH(FeeReportFilter, filter);
    QFETCH(QStringList, expected);
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s, u"6"_s);
    f.student(u"s2"_s, u"Bikash"_s, u"5"_s);
    // The figure "used" comes from these payments, not from the USAGE movements, so each pair must
    // agree in amount, class and date for the lines below to add up.
    f.payment(u"pa2"_s, u"s1"_s, u"2024-07-01T10:00:00.000"_s, 0, 0, 100.1, 0, {}, u"6"_s);
    f.payment(u"pa3"_s, u"s1"_s, u"2024-07-05T10:00:00.000"_s, 0, 0, 0.2, 0, {}, u"6"_s);
    f.payment(u"pb2"_s, u"s2"_s, u"2024-07-20T10:00:00.000"_s, 0, 0, 50);
    f.payment(u"pb3"_s, u"s2"_s, u"2024-07-20T10:00:00.000"_s, 0, 0, 25);
    f.movement(u"a1"_s, u"s1"_s, u"DEPOSIT"_s, 500, 0, u"2024-06-01T10:00:00.000"_s, {}, u"5"_s);
    f.movement(u"a2"_s, u"s1"_s, u"USAGE"_s, 100.1, 500, u"2024-07-01T10:00:00.000"_s, {}, u"6"_s, u"pa2"_s);
    f.movement(u"a3"_s, u"s1"_s, u"USAGE"_s, 0.2, 399.9, u"2024-07-05T10:00:00.000"_s, {}, u"6"_s, u"pa3"_s);
    f.movement(u"b1"_s, u"s2"_s, u"DEPOSIT"_s, 300, 0, u"2024-07-02T10:00:00.000"_s);
    // Written in one millisecond: the later row is the newer.
    f.movement(u"b2"_s, u"s2"_s, u"USAGE"_s, 50, 300, u"2024-07-20T10:00:00.000"_s, {}, u"5"_s, u"pb2"_s);
    // Shares its stamp with b2, so time alone cannot order the two. It starts from 250, which is
    // what b2 left.
    f.movement(u"b3"_s, u"s2"_s, u"USAGE"_s, 25, 250, u"2024-07-20T10:00:00.000"_s, {}, u"5"_s, u"pb3"_s);
    // The newest movements are of a student whose row is gone: no line.
    f.db.exec(u"PRAGMA foreign_keys = OFF"_s);
    f.movement(u"orphan"_s, u"nobody"_s, u"DEPOSIT"_s, 1, 0, u"2024-07-25T10:00:00.000"_s, {}, u"6"_s);
    f.db.exec(u"PRAGMA foreign_keys = ON"_s);
    const auto lines = f.db.run([&](SqlConnection &c) {
        return AdvanceRepository(c, RecordConventions::kSchoolKey).getWalletLines(filter);
    });
    QStringList got;
    // Amounts are set to two decimals before comparing, so the test is exact to the paisa and
    // indifferent to how the sums are held.
    for (const AdvanceRepository::WalletLine &line : lines)
        got << QStringList{line.studentId, line.newest.value(u"student_name"_s).toString(),
                           line.newest.value(u"student_grade"_s).toString(), MoneyText::fixed(line.opening, 2),
                           MoneyText::fixed(line.used, 2), MoneyText::fixed(line.closing, 2)}
                   .join(u'|');
    QCOMPARE(got, expected);
}

// The fourth argument of invoice() is what is still owed and the third what was billed. The rows
// asked for must carry the billed amount, so b shows 500 and not its open 200.
void ReceiptsTest::invoicesOfATransaction()
{
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    f.invoice(u"a"_s, u"s1"_s, 1000, 0, u"2024-07"_s);
    f.invoice(u"b"_s, u"s1"_s, 500, 200, u"2024-08"_s);
    f.invoice(u"c"_s, u"s1"_s, 700, 700, u"2024-09"_s);
    const auto [rows, compiled] = f.db.run([](SqlConnection &c) {
        FeeRepository repo(c, RecordConventions::kSchoolKey);
        // The ids come as one comma-separated text. Spaces around an id are trimmed and empty
        // parts skipped, so this asks for a and b alone; c must not appear.
        auto rows = repo.getInvoicesForTransaction(u"a, b,,"_s);
        // The connection counts the statements it prepares. Comparing the count before and after
        // shows whether the empty lists were answered without a query.
        const qint64 before = c.preparedCount();
        const bool empty = repo.getInvoicesForTransaction({}).isEmpty() && repo.getInvoicesForTransaction(u" , "_s).isEmpty();
        // The second value is true when both empty lists gave no rows and no statement was
        // prepared.
        return std::make_pair(rows, empty && c.preparedCount() == before);
    });
    QStringList amounts;
    for (const QVariantMap &r : rows)
        amounts << r.value(u"amount_due"_s).toString();
    // No order of bills is promised, so the amounts are sorted before comparing. They sort as
    // text, which puts "1000" before "500".
    amounts.sort();
    QCOMPARE(amounts, (QStringList{u"1000"_s, u"500"_s}));
    // Fixes the shape of a row at seven columns, so a column added to or dropped from the query is
    // noticed here.
    QCOMPARE(rows.first().keys().size(), 7);
    QVERIFY2(compiled, "an empty id list must not reach the database");
}

void ReceiptsTest::remainingDuesAndDistinctClasses()
{
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s, u"10"_s, u"B"_s);
    // A student without a section, and next one without a class. Such empty values must not become
    // entries in the lists of classes and sections.
    f.student(u"s2"_s, u"Bina"_s, u"5"_s, QVariant());
    f.student(u"s3"_s, u"Chandra"_s, QVariant(), u"A"_s);
    f.invoice(u"a"_s, u"s1"_s, 1000, 300, u"2024-07"_s, u"2024-07-20T10:00:00.000"_s, u"Partial"_s);
    f.invoice(u"b"_s, u"s1"_s, 500, 200, u"2024-08"_s);
    f.invoice(u"c"_s, u"s1"_s, 700, 0, u"2024-09"_s, u"2024-07-20T10:00:00.000"_s, u"Paid"_s);
    f.invoice(u"d"_s, u"s2"_s, 900, 900, u"2024-09"_s);
    const auto [dues, none, grades, sections] = f.db.run([](SqlConnection &c) {
        FeeRepository repo(c, RecordConventions::kSchoolKey);
        return std::make_tuple(repo.getStudentRemainingDues(u"s1"_s), repo.getStudentRemainingDues(u"s3"_s),
                               repo.getDistinctGrades(), repo.getDistinctSections());
    });
    // The open parts of s1's bills, 300 + 200 + 0. The 900 owed by s2 must not leak in, and s3,
    // who has no bill, owes 0.0 and not an error.
    QCOMPARE(dues, 500.0);
    QCOMPARE(none, 0.0);
    // Classes are texts and sort as such: "10" comes before "5".
    QCOMPARE(grades, (QStringList{u"10"_s, u"5"_s}));
    QCOMPARE(sections, (QStringList{u"A"_s, u"B"_s}));
}

// A balance is bills less what payments settled in money, wallet and discount. For s1 that is 1000
// - 900 - 100 = 0, and a negative balance means the student has paid ahead.
void ReceiptsTest::directoryBalancesAndOrder()
{
    ReceiptFixture f;
    f.student(u"s1"_s, u"bina"_s);
    f.student(u"s2"_s, u"Asha"_s, u"6"_s);
    f.student(u"s3"_s, u"Chandra"_s);
    f.invoice(u"a"_s, u"s1"_s, 1000, 0, u"2024-07"_s);
    f.payment(u"p1"_s, u"s1"_s, u"2024-07-20T10:00:00.000"_s, 900, 0, 0, 100);
    f.deposit(u"dep"_s, u"s1"_s, u"2024-07-21T10:00:00.000"_s, 5000);
    f.invoice(u"b"_s, u"s3"_s, 800, 800, u"2024-07"_s);
    f.payment(u"p2"_s, u"s2"_s, u"2024-07-20T10:00:00.000"_s, 250); // paid ahead of any bill
    auto dir = [&](const Opt &grade, const QString &search) {
        return f.db.run([&](SqlConnection &c) {
            return StudentLedgerRepository(c, RecordConventions::kSchoolKey).getStudentDirectory(grade, search, {});
        });
    };
    const auto rows = dir(u"All"_s, {});
    QCOMPARE(idsOf(rows), (QStringList{u"s2"_s, u"s3"_s, u"s1"_s})); // capitals before small letters
    QCOMPARE(rows.at(0).value(u"current_balance"_s).toDouble(), -250.0);
    QCOMPARE(rows.at(1).value(u"current_balance"_s).toDouble(), 800.0);
    QCOMPARE(rows.at(2).value(u"current_balance"_s).toDouble(), 0.0); // the deposit settles nothing
    QCOMPARE(idsOf(dir(u"6"_s, {})), QStringList{u"s2"_s});
    // The search box finds a student by id as well as by name.
    QCOMPARE(idsOf(dir({}, u"s3"_s)), QStringList{u"s3"_s});
}

void ReceiptsTest::directoryPagesReadAsBefore_data()
{
    QTest::addColumn<Opt>("grade");
    QTest::addColumn<QString>("search");
    QTest::addColumn<Opt>("section");
    QTest::addColumn<int>("rowsPerPage");
    const Opt none;
    QTest::newRow("everyone, pages of 3") << none << QString() << none << 3;
    QTest::newRow("everyone, pages of 15") << none << QString() << none << 15;
    // Zero rows per page asks for the whole list as one page.
    QTest::newRow("everyone, All") << none << QString() << none << 0;
    QTest::newRow("one class, pages of 2") << Opt(u"5"_s) << QString() << Opt(u"All"_s) << 2;
    QTest::newRow("a section") << none << QString() << Opt(u"B"_s) << 2;
    // Four students match, in capitals and small letters, so pages of one row test the order of
    // equal names across page borders.
    QTest::newRow("a name, lower case") << Opt(u"All"_s) << u"asha"_s << none << 1;
    QTest::newRow("an id") << none << u"s1"_s << none << 4;
    QTest::newRow("nobody") << none << u"zzz"_s << none << 5;
}

// Ten years of bills, payments and the settling's moves: a page reads its
// students' sums alone, and the pages put together are the directory as the
// grouped sums over every table give it, in its order, to the paisa.
void ReceiptsTest::directoryPagesReadAsBefore()
{
    QFETCH(Opt, grade);
    QFETCH(QString, search);
    QFETCH(Opt, section);
    QFETCH(int, rowsPerPage);
    ReceiptFixture f;
    f.db.exec(u"PRAGMA foreign_keys = OFF"_s);
    // Three students are called Asha and one asha. Equal names need a second key to keep their
    // order, and capital and small letters must stay apart.
    const QStringList names{u"Asha"_s, u"asha"_s, u"Bina"_s, u"Asha"_s, u"Chandra"_s, u"Dipak"_s, u"Asha"_s};
    for (int i = 0; i < names.size(); ++i)
        f.student(u"s%1"_s.arg(i + 1), names.at(i), i % 3 ? u"5"_s : u"6"_s, i % 2 ? u"B"_s : u"A"_s);
    // s6 gets bills and payments below but is deleted, and s9 belongs to another school, so
    // neither may appear or be counted. Six students remain, among them s7, who has no bills at
    // all and must still be listed with a balance of 0.
    f.db.exec(u"UPDATE students SET is_deleted = 1 WHERE id = 's6'"_s);
    f.db.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, status) "
              "VALUES ('s9', 'Other_school', 'Asha', 'Rai', '5', 'A', 'active')"_s);
    // The sum m + i decides each case by its remainders, so bills, payments, deposits and moves
    // fall differently for each student and month.
    for (int m = 0; m < 120; ++m) {
        const QString month = QDate(2015, 1, 1).addMonths(m).toString(u"yyyy-MM"_s);
        const QString stamp = month + u"-10T10:00:00.000"_s;
        for (int i = 1; i <= 6; ++i) {
            if ((m + i) % 9 == 0)
                continue; // a month without a bill
            const QString id = u"%1-s%2"_s.arg(month).arg(i);
            // The bill's id is made of month and student, and the rows that follow build their own
            // ids from it, so none collide.
            f.invoice(id, u"s%1"_s.arg(i), 1000.25 + i, (m + i) % 4 ? 0 : 300.5, month, stamp);
            // Four bills in five have a payment, and one sum in seventeen marks it deleted. A
            // payment settles 600.1 + 100 + 50.05, plus 150 from the wallet when m + i divides by
            // three.
            if ((m + i) % 5)
                f.payment(u"p"_s + id, u"s%1"_s.arg(i), stamp, 600.1, 100, (m + i) % 3 ? 0 : 150, 50.05, id, u"5"_s,
                          (m + i) % 17 == 0);
            if ((m + i) % 11 == 0)
                f.deposit(u"d"_s + id, u"s%1"_s.arg(i), stamp, 700);
            // Writes a settling row: an allocation without a transaction. It hides the helper
            // move() of the top of the file within this loop.
            const auto move = [&](const QString &moveId, double paid) {
                f.db.exec(u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, "
                          "paid_amount, updated_at) VALUES (?, 'Badr_qkldie_10', NULL, ?, ?, ?, ?)"_s,
                          {moveId, id, u"s%1"_s.arg(i), paid, stamp});
            };
            // A negative amount raises the balance, as it takes money off the bills. For s1 in
            // month 12 the sum is 13: a bill of 1001.25, a payment settling 750.15 and this -120.4
            // leave 371.50 for the month.
            if ((m + i) % 13 == 0)
                move(u"SURPLUS-"_s + id, -120.4);
            if ((m + i) % 19 == 0)
                move(u"UNFUNDED-"_s + id, 80.3);
        }
    }

    const auto [pages, before] = f.db.run([&](SqlConnection &c) {
        StudentLedgerRepository ledger(c, RecordConventions::kSchoolKey);
        QList<QVariantMap> paged;
        int total = -1;
        // Twelve requests are more than the largest case needs. Requests past the end answer with
        // another index and are left out, so the surplus ones add nothing.
        for (int page = 0; page < 12; ++page) {
            const auto p = ledger.getDirectoryPage(grade, search, section, rowsPerPage, page);
            if (p.page.index == page)
                paged += p.rows;
            total = int(p.page.total);
        }
        // The directory as it was read before, with the students' rowid
        // breaking ties of name.
        QVariantList params{RecordConventions::kSchoolKey, RecordConventions::kSchoolKey,
                            RecordConventions::kSchoolKey, RecordConventions::kSchoolKey};
        // The first three placeholders limit the three grouped sums to the school, the fourth the
        // students. The sums are formed before the join, since joining the raw rows would multiply
        // bills by payments. LEFT JOIN with IFNULL keeps a student without bills, payments or
        // moves at 0.
        QString sql = u"SELECT s.id, s.first_name, s.last_name, s.grade, s.section, s.roll_no, "
                      "IFNULL(inv.due, 0) - IFNULL(pay.settled, 0) - IFNULL(mv.moved, 0) AS current_balance "
                      "FROM students s LEFT JOIN (SELECT student_id, SUM(amount_due) AS due FROM fee_invoices "
                      "WHERE is_deleted = 0 AND school_id = ? GROUP BY student_id) inv ON inv.student_id = s.id "
                      "LEFT JOIN (SELECT student_id, SUM(IFNULL(paid_amount, 0) + IFNULL(advance_amount, 0) + "
                      "IFNULL(discount_amount, 0)) AS settled FROM fee_transactions WHERE is_deleted = 0 "
                      "AND school_id = ? AND total_amount > 0 GROUP BY student_id) pay ON pay.student_id = s.id "
                      "LEFT JOIN (SELECT student_id, SUM(IFNULL(paid_amount, 0)) AS moved FROM fee_payment_allocations "
                      "WHERE is_deleted = 0 AND school_id = ? AND transaction_id IS NULL AND (id LIKE 'SURPLUS-%' "
                      "OR id LIKE 'UNFUNDED-%') GROUP BY student_id) mv ON mv.student_id = s.id "
                      "WHERE s.is_deleted = 0 AND s.school_id = ?"_s;
        // The filters are added after the fixed part, and their values after the four school keys,
        // so text and params must grow in the same order.
        if (grade && *grade != u"All"_s) {
            sql += u" AND s.grade = ?"_s;
            params << *grade;
        }
        if (section && *section != u"All"_s) {
            sql += u" AND s.section = ?"_s;
            params << *section;
        }
        if (!search.isEmpty()) {
            sql += u" AND (s.first_name LIKE ? OR s.last_name LIKE ? OR s.id LIKE ?)"_s;
            params << u"%"_s + search + u"%"_s << u"%"_s + search + u"%"_s << u"%"_s + search + u"%"_s;
        }
        // BINARY collation puts capitals before small letters, and the rowid decides between equal
        // names, which makes the order complete and comparable with the pages.
        QList<QVariantMap> old = c.query(sql + u" ORDER BY s.first_name COLLATE BINARY, s.rowid"_s, params);
        // QCOMPARE cannot be used in here, so a wrong total empties the reference and the
        // comparison of ids outside fails on it.
        if (total != old.size())
            old.clear();
        return std::pair{paged, old};
    });
    QCOMPARE(idsOf(pages), idsOf(before));
    // Keeps the test from passing on two empty lists; only the search for nobody may find none.
    QVERIFY(!before.isEmpty() || search == u"zzz"_s);
    for (int i = 0; i < pages.size(); ++i) {
        const QVariantMap &a = pages.at(i);
        const QVariantMap &b = before.at(i);
        for (const QString &key : {u"first_name"_s, u"last_name"_s, u"grade"_s, u"section"_s, u"roll_no"_s})
            QCOMPARE(a.value(key), b.value(key));
        // Balances are compared as text with two decimals, because sums of many doubles may differ
        // beyond the paisa when added in another order.
        QCOMPARE(MoneyText::fixed(a.value(u"current_balance"_s).toDouble(), 2),
                 MoneyText::fixed(b.value(u"current_balance"_s).toDouble(), 2));
    }
}

// One payment becomes up to three lines of the book, for money, wallet and discount, each with its
// own running balance: 1000, then 400, 100 and 0. The last must equal the directory's balance,
// which is worked out separately.
void ReceiptsTest::feeBookClosesOnTheDirectoryBalance()
{
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    f.invoice(u"a"_s, u"s1"_s, 1000, 0, u"2024-07"_s);
    f.payment(u"p1"_s, u"s1"_s, u"2024-07-20T10:00:00.000"_s, 600, 0, 300, 100);
    const auto [book, directory] = f.db.run([](SqlConnection &c) {
        StudentLedgerRepository repo(c, RecordConventions::kSchoolKey);
        return std::make_pair(repo.getStudentFeeBook(u"s1"_s), repo.getStudentDirectory({}, {}, {}));
    });
    QCOMPARE(idsOf(book, u"type"_s), (QStringList{u"DUE"_s, u"PAYMENT"_s, u"CREDIT_USED"_s, u"DISCOUNT"_s}));
    QList<double> balances;
    for (const QVariantMap &r : book)
        balances << r.value(u"balance"_s).toDouble();
    QCOMPARE(balances, (QList<double>{1000, 400, 100, 0}));
    QCOMPARE(book.last().value(u"description"_s).toString(), u"Discount / Scholarship"_s);
    QCOMPARE(book.at(1).value(u"description"_s).toString(), u"Fee Receipt: Cash"_s);
    QCOMPARE(book.at(1).value(u"display_date"_s).toString(), u"2024-07-20"_s);
    QCOMPARE(directory.first().value(u"current_balance"_s).toDouble(), balances.last());
}

void ReceiptsTest::feeBookDatesABillByItsMonth()
{
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    // Raised for Shrawan, paid (and so rewritten) in September.
    f.invoice(u"a"_s, u"s1"_s, 1000, 0, u"2024-07"_s, u"2024-09-05T10:00:00.000"_s, u"Paid"_s);
    f.invoice(u"odd"_s, u"s1"_s, 10, 10, u"Annual"_s, u"2024-08-09T10:00:00.000"_s);
    f.payment(u"p1"_s, u"s1"_s, u"2024-09-05T10:00:00.000"_s, 1000);
    const auto book = f.db.run([](SqlConnection &c) {
        return StudentLedgerRepository(c, RecordConventions::kSchoolKey).getStudentFeeBook(u"s1"_s);
    });
    QCOMPARE(book.size(), 3);
    // The key 2024-07 stands for Shrawan, whose first day in that year is 16 July, so the bill
    // takes that date and not the September stamp of its last write. Dated by the stamp, it would
    // no longer head the book.
    QCOMPARE(book.at(0).value(u"display_date"_s).toString(), u"2024-07-16"_s);
    QCOMPARE(book.at(0).value(u"month"_s).toString(), u"Shrawan"_s);
    // A key that names no month keeps its text and falls back to its write's month.
    QCOMPARE(book.at(1).value(u"display_date"_s).toString(), u"2024-08-01"_s);
    QCOMPARE(book.at(1).value(u"month"_s).toString(), u"Annual"_s);
    QCOMPARE(book.at(2).value(u"type"_s).toString(), u"PAYMENT"_s);
}

// After the settling of two counters the book, its totals, the directory,
// the due report, the counter and the statement read the one figure the
// bills leave open, and each rupee is paid once.
// - overpaid: 10,000 and 5,000 taken on 12,500 of bills; 2,500 goes to the
//   wallet, which later pays 2,000 of a Late Fee at the counter. The
//   wallet held the surplus as any deposit: the use stands, 500 is left.
// - wallet spent twice: a wallet of 5,000 spent whole on Tuition and 2,500
//   of it on the Annual Fee, which owes the 2,500 again.
void ReceiptsTest::feeBookAfterTheSettling_data()
{
    // The switch picks the story; the other columns hold the types of the book's lines, the
    // balance after each line, and two pieces of text to be found in the printed book.
    QTest::addColumn<bool>("walletSpentTwice");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QList<double>>("balances");
    QTest::addColumn<QString>("totals");
    QTest::addColumn<QString>("moveLine");
    // The bills come to 14500. The credits are 10000 + 5000 + 2000 less the 2500 moved to the
    // wallet, again 14500. The move is shown as a negative credit, which is why its line reads "-
    // -2500": no debit, a credit of -2500, then the balance.
    QTest::newRow("overpaid")
        << false
        << QStringList{u"DUE"_s, u"DUE"_s, u"PAYMENT"_s, u"PAYMENT"_s, u"TO_WALLET"_s, u"DUE"_s, u"CREDIT_USED"_s}
        << QList<double>{10000, 12500, 2500, -2500, 0, 2000, 0} << u"Rs. 14500 Rs. 14500 Rs. 0"_s
        << u"2024-07-21 Paid beyond the bills, moved to the wallet - -2500 0.00"_s;
    // Bills of 22000 are met by 5000 cash, 5000 wallet, 2500 cash and 2500 wallet, which brings
    // the balance to 7000. Taking back the 2500 the wallet did not hold makes it 9500, and the
    // credits printed are 12500.
    QTest::newRow("wallet spent twice")
        << true
        << QStringList{u"DUE"_s, u"DUE"_s, u"PAYMENT"_s, u"CREDIT_USED"_s, u"PAYMENT"_s, u"CREDIT_USED"_s,
                       u"OWED_AGAIN"_s}
        << QList<double>{10000, 22000, 17000, 12000, 9500, 7000, 9500} << u"Rs. 22000 Rs. 12500 Rs. 9500"_s
        << u"2024-07-21 Not in the wallet when spent, owed again - -2500 9500.00"_s;
}

void ReceiptsTest::feeBookAfterTheSettling()
{
    QFETCH(bool, walletSpentTwice);
    QFETCH(QStringList, types);
    QFETCH(QList<double>, balances);
    QFETCH(QString, totals);
    QFETCH(QString, moveLine);
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    const QString first = u"2024-07-20T10:00:00.000"_s;
    const QString second = u"2024-07-21T10:00:00.000"_s;
    if (!walletSpentTwice) {
        f.invoice(u"tuition"_s, u"s1"_s, 10000, 0, u"2024-07"_s, first, u"Paid"_s);
        // The bill neither counter reached: both payments name it, but their shares go to tuition.
        // The 5000 too much on tuition is split by the settling into 2500 here and 2500 for the
        // wallet.
        f.invoice(u"bus"_s, u"s1"_s, 2500, 2500, u"2024-07"_s, first, u"Unpaid"_s, u"Bus"_s);
        // Each counter put its money on the first bill it found open.
        f.payment(u"p1"_s, u"s1"_s, first, 10000, 0, 0, 0, u"tuition,bus"_s);
        // A share records how much of a payment went to which bill. The settling needs it to see
        // that tuition was paid 15000 on a bill of 10000.
        f.share(u"p1a"_s, u"p1"_s, u"tuition"_s, u"s1"_s, 10000, first);
        f.payment(u"p2"_s, u"s1"_s, second, 5000, 0, 0, 0, u"tuition,bus"_s);
        f.share(u"p2a"_s, u"p2"_s, u"tuition"_s, u"s1"_s, 5000, second);
        // Settled once before the Late Fee, so that the surplus is already in the wallet when p3
        // spends 2000 of it.
        f.db.run([](SqlConnection &c) { SyncReconciler::settleBalances(c); });
        const QString later = u"2024-08-20T10:00:00.000"_s;
        f.invoice(u"late"_s, u"s1"_s, 2000, 0, u"2024-08"_s, later, u"Paid"_s, u"Late Fee"_s);
        f.payment(u"p3"_s, u"s1"_s, later, 0, 0, 2000, 0, u"late"_s);
        f.share(u"p3a"_s, u"p3"_s, u"late"_s, u"s1"_s, 2000, later);
        // States 2500 as the balance before, the surplus moved in by the first settling; 500 is
        // left after it.
        f.movement(u"use3"_s, u"s1"_s, u"USAGE"_s, 2000, 2500, later, u"Used credit for fees"_s, u"5"_s, u"p3"_s);
    } else {
        f.invoice(u"tuition"_s, u"s1"_s, 10000, 0, u"2024-07"_s, first, u"Paid"_s);
        // 12000 billed with 7000 open, because p2 covers 5000 of it, half in cash and half from
        // the wallet.
        f.invoice(u"annual"_s, u"s1"_s, 12000, 7000, u"2024-07"_s, second, u"Partial"_s, u"Annual Fee"_s);
        f.deposit(u"d1"_s, u"s1"_s, u"2024-07-01T10:00:00.000"_s, 5000);
        // A deposit takes two records, the payment row d1 and the wallet movement that points to
        // it.
        f.movement(u"dep1"_s, u"s1"_s, u"DEPOSIT"_s, 5000, 0, u"2024-07-01T10:00:00.000"_s, {}, u"5"_s, u"d1"_s);
        // Neither counter knew of the other's use of the wallet.
        f.payment(u"p1"_s, u"s1"_s, first, 5000, 0, 5000, 0, u"tuition"_s);
        f.share(u"p1a"_s, u"p1"_s, u"tuition"_s, u"s1"_s, 10000, first);
        f.movement(u"use1"_s, u"s1"_s, u"USAGE"_s, 5000, 5000, first, {}, u"5"_s, u"p1"_s);
        f.payment(u"p2"_s, u"s1"_s, second, 2500, 0, 2500, 0, u"annual"_s);
        f.share(u"p2a"_s, u"p2"_s, u"annual"_s, u"s1"_s, 5000, second);
        // Claims 5000 before the use, though use1 had already emptied the wallet. The movements
        // together come to 5000 - 5000 - 2500 = -2500, and that shortfall is what becomes owed
        // again.
        f.movement(u"use2"_s, u"s1"_s, u"USAGE"_s, 2500, 5000, second, {}, u"5"_s, u"p2"_s);
    }
    // For the overpaid story this is a second settling and must leave right figures as they are;
    // for the other story it is the first.
    f.db.run([](SqlConnection &c) { SyncReconciler::settleBalances(c); });

    // Five independent reads of the same debt, taken together: the book, the directory, the due
    // report, the counter's figure and the stored wallet balance. A student who owes nothing may
    // be absent from the report, which counts as 0.
    const auto [book, directory, dues, counter, wallet] = f.db.run([](SqlConnection &c) {
        StudentLedgerRepository ledger(c, RecordConventions::kSchoolKey);
        const auto report = DueRepository(c, RecordConventions::kSchoolKey).getOutstandingDues({}, {}, {}, {});
        return std::make_tuple(ledger.getStudentFeeBook(u"s1"_s), ledger.getStudentDirectory({}, {}, {}),
                               report.isEmpty() ? 0.0 : report.first().value(u"total_outstanding"_s).toDouble(),
                               FeeRepository(c, RecordConventions::kSchoolKey).getStudentRemainingDues(u"s1"_s),
                               c.scalar(u"SELECT balance FROM student_credits WHERE student_id = 's1'"_s).toDouble());
    });
    QCOMPARE(idsOf(book, u"type"_s), types);
    QList<double> running;
    for (const QVariantMap &r : book)
        running << r.value(u"balance"_s).toDouble();
    QCOMPARE(running, balances);
    // The totals are worked out from the book's own lines, so this ties the printed sums to the
    // last running balance.
    const auto sums = StudentLedgerRepository::totalsOf(book);
    QCOMPARE(sums.balance().toDouble(), balances.last());
    QCOMPARE(directory.first().value(u"current_balance"_s).toDouble(), balances.last());
    QCOMPARE(dues, balances.last());
    QCOMPARE(counter, balances.last());
    QCOMPARE(wallet, walletSpentTwice ? 0.0 : 500.0);

    // The skip comes after the figures are compared, so those are checked even where pdftotext is
    // missing and only the printed text goes untested.
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    // A ready book is passed, so the loader for other students' books stays empty.
    const QString text = flat(PdfText::Bytes(FeeBookPdfService::generateFeeBookBytes(book, std::nullopt, directory, {})).text());
    QVERIFY2(text.contains(totals), qPrintable(text));
    QVERIFY2(text.contains(moveLine), qPrintable(text));
}

void ReceiptsTest::billingMonthTexts_data()
{
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<QString>("text");
    // April opens the Nepali year, so 2024-04 gives 2024 + 57 = 2081. January still lies in the
    // year begun the April before, so 2025-01 gives 2025 + 56 = 2081.
    QTest::newRow("Baisakh") << QVariant(u"2024-04"_s) << u"Baisakh 2081"_s;
    QTest::newRow("Magh") << QVariant(u"2025-01"_s) << u"Magh 2081"_s;
    QTest::newRow("Shrawan") << QVariant(u"2024-07"_s) << u"Shrawan 2081"_s;
    // Only the year and month of the key count. As a calendar day 15 July would still fall before
    // the first of Shrawan, but the key names the month billed and is not converted day by day.
    QTest::newRow("a full date") << QVariant(u"2024-07-15"_s) << u"Shrawan 2081"_s;
    QTest::newRow("none") << QVariant() << u"N/A"_s;
    QTest::newRow("no dash") << QVariant(u"Annual"_s) << u"Annual"_s;
    // A key that looks like a month but is none is shown as it stands, not wrapped into the next
    // year or refused.
    QTest::newRow("month 13") << QVariant(u"2024-13"_s) << u"2024-13"_s;
    QTest::newRow("not numbers") << QVariant(u"ab-cd"_s) << u"ab-cd"_s;
}

void ReceiptsTest::billingMonthTexts()
{
    QFETCH(QVariant, key);
    QFETCH(QString, text);
    QCOMPARE(FeePdfExportService::formatBillingMonth(key), text);
}

void ReceiptsTest::receiptPdfAmounts()
{
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    const QVariantMap school{{u"name"_s, u"Shree School"_s}, {u"address"_s, u"Pokhara"_s}, {u"phone"_s, u"061-1"_s}};
    // These lines add up to 2250.25 on purpose, unlike the payment's 1200, so the test can tell a
    // total taken from the payment from one added up from the lines.
    const QVariantList items{item(u"Tuition"_s, u"2024-04"_s, 1500), item(u"Bus"_s, u"2025-01"_s, 750.25)};

    const QList<QVariantMap> walletOnly{tx(0, 0, 1200, 0, items)};
    const QString full = flat(PdfText::Bytes(FeePdfExportService::generateReceiptPdfBytes(walletOnly, school, ReceiptType::full)).text());
    // Money from the wallet was received earlier, at the deposit, so a payment made wholly from it
    // shows nothing paid by cash or bank.
    QVERIFY2(full.contains(u"NET CASH/BANK PAID NPR 0.00"_s), qPrintable(full));
    QVERIFY(full.contains(u"Wallet Balance Used - 1200.00"_s));
    QVERIFY(full.contains(u"SHREE SCHOOL"_s));
    // The receipt number is the first ten characters of the payment's id in capitals.
    QVERIFY(full.contains(u"ID: ABCDEF12-3"_s));
    QVERIFY(full.contains(u"Baisakh 2081"_s));
    QVERIFY(full.contains(u"Magh 2081"_s));
    QVERIFY(full.contains(u"750.25"_s));
    QVERIFY(full.contains(u"2081-04-05"_s)); // 2024-07-20 in Bikram Sambat
    const QString compact = flat(PdfText::Bytes(FeePdfExportService::generateReceiptPdfBytes(walletOnly, school, ReceiptType::compact)).text());
    // The whole run of words is matched, which proves that nothing stands between the heading, the
    // wallet line and the total. The compact form prints whole rupees.
    QVERIFY2(compact.contains(u"Particulars Amount Wallet Applied 1200 TOTAL BILL 1200"_s), qPrintable(compact));
    // Parts that are zero get no line in the compact receipt.
    for (const QString &absent : {u"Cash Paid"_s, u"Online/Bank"_s, u"Scholarship"_s})
        QVERIFY(!compact.contains(absent));
    QVERIFY(compact.contains(u"Ph: 061-1 | Pokhara"_s));

    // A payment with money, bank and discount but no wallet: 1000 + 249.5 is printed in full as
    // 1249.50, and the discount of 250.50 stands on a line of its own.
    const QList<QVariantMap> discounted{tx(1000, 249.5, 0, 250.5, items)};
    const QString fullDiscount = flat(PdfText::Bytes(FeePdfExportService::generateReceiptPdfBytes(discounted, school, ReceiptType::full)).text());
    QVERIFY2(fullDiscount.contains(u"Discount / Scholarship - 250.50"_s), qPrintable(fullDiscount));
    QVERIFY(fullDiscount.contains(u"NPR 1249.50"_s));
    const QString compactDiscount = flat(PdfText::Bytes(FeePdfExportService::generateReceiptPdfBytes(discounted, school, ReceiptType::compact)).text());
    // The compact form rounds 250.5 to 251, away from zero like the bank's 249.5 below, so the
    // rounded lines need not add up to the rounded total.
    QVERIFY2(compactDiscount.contains(u"Scholarship -251"_s), qPrintable(compactDiscount));
    QVERIFY(compactDiscount.contains(u"Online/Bank 250"_s)); // 249.5 rounds half away from zero
}

void ReceiptsTest::receiptPdfWithoutSchoolOrItems()
{
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    // Twelve receipts run over several pages, none cut in two.
    QList<QVariantMap> many;
    for (int i = 0; i < 12; ++i)
        many << tx(100, 0, 0, 0);
    // An empty school map is allowed: a placeholder name is printed on each receipt, so counting
    // it counts the receipts. The same number of signature lines shows that no receipt lost its
    // foot.
    PdfText::Bytes full(FeePdfExportService::generateReceiptPdfBytes(many, {}, ReceiptType::full));
    QVERIFY(full.pages() > 1);
    const QString text = flat(full.text());
    QCOMPARE(text.count(u"SCHOOL NAME"_s), 12);
    QCOMPARE(text.count(u"Authorized Sign"_s), 12);
    QVERIFY(text.contains(u"Contact: "_s));
    const QString compact = flat(PdfText::Bytes(FeePdfExportService::generateReceiptPdfBytes({tx(100, 0, 0, 0)}, {}, ReceiptType::compact)).text());
    QVERIFY(compact.contains(u"SCHOOL NAME"_s));
    // Without phone and address the separator still stands, and a payment without lines is
    // described as Educational Fees instead of leaving the place blank.
    QVERIFY(compact.contains(u"Ph: |"_s));
    QVERIFY(compact.contains(u"Items: Educational Fees"_s));
}

void ReceiptsTest::receiptPdfRefusesAPaymentWithoutDate()
{
    QVariantMap broken = tx(100, 0, 0, 0);
    // A receipt without a date of payment must not be issued with a made-up one, so the service
    // throws an AppError and returns no document.
    broken.remove(u"payment_date"_s);
    QVERIFY_THROWS_EXCEPTION(AppError, FeePdfExportService::generateReceiptPdfBytes({broken}, {}, ReceiptType::full));
    // An amount that is no number is refused in the same way, as printing it as zero would give a
    // false receipt.
    QVariantMap badLine = tx(100, 0, 0, 0, {QVariantMap{{u"fee_name"_s, u"X"_s}, {u"amount_due"_s, u"abc"_s}}});
    QVERIFY_THROWS_EXCEPTION(AppError, FeePdfExportService::generateReceiptPdfBytes({badLine}, {}, ReceiptType::full));
}

void ReceiptsTest::feeStatementTotalsAndPages()
{
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    f.student(u"s2"_s, u"Bina"_s);
    f.student(u"s3"_s, u"Chandra"_s);
    for (const QString &m : {u"2024-04"_s, u"2024-05"_s, u"2024-06"_s})
        f.invoice(u"a"_s + m, u"s1"_s, 1000, 0, m);
    // Pays half of s1's three bills of 1000, so the totals read 3000, 1500 and 1500. The book
    // closes on this payment, and the signature line follows its balance directly.
    f.payment(u"p1"_s, u"s1"_s, u"2024-07-20T10:00:00.000"_s, 1500);
    // s2's book is long enough to run over a second page.
    for (int i = 1; i <= 60; ++i)
        f.invoice(u"b%1"_s.arg(i), u"s2"_s, 10, 10, u"2024-%1"_s.arg((i % 12) + 1, 2, 10, QLatin1Char('0')));
    const auto [single, students] = f.db.run([](SqlConnection &c) {
        return std::make_pair(StudentLedgerRepository(c, RecordConventions::kSchoolKey).getStudentFeeBook(u"s1"_s),
                              StudentLedgerRepository(c, RecordConventions::kSchoolKey).getStudentDirectory({}, {}, {}));
    });

    // The single form: the book is passed ready, with its one student and no loader. The directory
    // runs by first name, so its first entry is Asha, whose book this is.
    PdfText::Bytes one(FeeBookPdfService::generateFeeBookBytes(single, std::nullopt, {students.first()}, {}));
    const QString text = flat(one.text());
    QVERIFY2(text.contains(u"TOTAL DUE TOTAL PAID BALANCE"_s), qPrintable(text));
    QVERIFY(text.contains(u"Rs. 3000 Rs. 1500 Rs. 1500"_s));
    QVERIFY(text.contains(u"Fee Receipt: Cash - 1500 1500.00 Parent Signature"_s));
    QVERIFY(text.contains(u"SCHOOL NAME"_s));
    QVERIFY(text.contains(u"Contact: -"_s));
    QVERIFY(text.contains(u"Page 1 of 1"_s));

    // The bulk form calls this once it needs a student's book, so the caller need not hold all
    // books from the start.
    const auto feeBookOf = [&f](const QString &id) {
        return f.db.run([id](SqlConnection &c) {
            return StudentLedgerRepository(c, RecordConventions::kSchoolKey).getStudentFeeBook(id);
        });
    };
    const QVariantMap school{{u"name"_s, u"Shree School"_s}};
    // No ready book, but the list of students and the loader. Each student starts on a new page:
    // one for Asha, two for Bina, one for Chandra.
    PdfText::Bytes bulk(FeeBookPdfService::generateFeeBookBytes(std::nullopt, school, students, feeBookOf));
    const int pages = bulk.pages();
    QCOMPARE(pages, 4);
    const QStringList starts{u"ASHA THAPA"_s, u"BINA THAPA"_s, u"BINA THAPA"_s, u"CHANDRA THAPA"_s};
    for (int p = 1; p <= pages; ++p) {
        // The footer with the total, the school's name and the column headings must be on
        // continuation pages too, so that a loose sheet can still be read.
        const QString page = flat(bulk.text(p));
        QVERIFY2(page.contains(u"Page %1 of 4"_s.arg(p)), qPrintable(page));
        QVERIFY(page.contains(u"SHREE SCHOOL"_s));
        QVERIFY(page.contains(u"Date Description Dr (+) Cr (-) Balance"_s));
    }
    QVERIFY(flat(bulk.text(1)).contains(starts.at(0)));
    QVERIFY(flat(bulk.text(2)).contains(u"BINA THAPA"_s));
    QVERIFY(!flat(bulk.text(3)).contains(u"STUDENT NAME"_s)); // the continuation of Bina's book
    QVERIFY(flat(bulk.text(4)).contains(u"CHANDRA THAPA"_s));
    // A student without bills or payments still gets a page, with zeros for totals.
    QVERIFY(flat(bulk.text(4)).contains(u"Rs. 0 Rs. 0 Rs. 0"_s));
}

// The statement of several students written to a file as it is drawn: every
// line of every book, in the book's order and under its own student, the
// footers counting the whole file, and a full disk refused.
void ReceiptsTest::statementWrittenPageByPage()
{
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    f.student(u"s2"_s, u"Bina"_s);
    f.student(u"s3"_s, u"Chandra"_s);
    // Bina's book runs over three pages; Asha's is empty.
    for (int i = 1; i <= 110; ++i)
        f.invoice(u"b%1"_s.arg(i, 3, 10, QLatin1Char('0')), u"s2"_s, i, 0, u"2024-07"_s, u"2024-07-20T10:00:00.000"_s,
                  u"Unpaid"_s, u"Fee %1"_s.arg(i, 3, 10, QLatin1Char('0')));
    for (int i = 1; i <= 20; ++i)
        f.invoice(u"c%1"_s.arg(i), u"s3"_s, 100, 0, u"2024-08"_s);
    // Gives Chandra's book three credit lines, 1500, 250 and 50, after twenty bills, so the credit
    // column is tested as well.
    f.payment(u"p1"_s, u"s3"_s, u"2024-09-01T10:00:00.000"_s, 1500, 0, 250, 50);
    const QList<QVariantMap> students = f.db.run([](SqlConnection &c) {
        return StudentLedgerRepository(c, RecordConventions::kSchoolKey).getStudentDirectory({}, {}, {});
    });
    // Keeps the books as the service received them, so the printed lines are compared with exactly
    // those rows and not with a later read.
    QHash<QString, QList<QVariantMap>> books;
    const auto feeBookOf = [&](const QString &id) {
        books[id] = f.db.run([id](SqlConnection &c) {
            return StudentLedgerRepository(c, RecordConventions::kSchoolKey).getStudentFeeBook(id);
        });
        return books[id];
    };

    QTemporaryFile file;
    QVERIFY(file.open());
    QStringList heard;
    // Writes straight to the open file. The last argument is called with a text at each step,
    // which is how a caller can show progress.
    FeeBookPdfService::writeFeeBook(file, std::nullopt, QVariantMap{{u"name"_s, u"Shree School"_s}}, students, feeBookOf,
                                    [&heard](const QString &step) { heard << step; });
    file.close();
    PdfText::keep(file.fileName(), u"statement-page-by-page.pdf"_s);
    QCOMPARE(books.size(), 3); // each book read once, though drawn after the count
    const int pages = PdfText::filePages(file.fileName());
    // One page for Asha, at least three for Bina and one for Chandra.
    QVERIFY(pages >= 5);
    // Both marks are %1, and arg() replaces each occurrence of the lowest mark, so the last step
    // reads, for five pages, "Drawing page 5 of 5".
    QCOMPARE(heard.last(), u"Drawing page %1 of %1"_s.arg(pages));
    QString text;
    for (int p = 1; p <= pages; ++p) {
        const QString page = flat(PdfText::fileText(file.fileName(), p));
        QVERIFY2(page.contains(u"Page %1 of %2"_s.arg(p).arg(pages)), qPrintable(page));
        // The pages are joined into one text with a blank between them, so a line at the foot of
        // one page does not run into the head of the next.
        text += page + u' ';
    }
    // A cursor that only moves forward through the text. Searching from it proves order and
    // ownership: a line printed too early, or under the wrong student, is not found after it.
    qsizetype at = 0;
    for (const QVariantMap &st : students) {
        const QString id = st.value(u"id"_s).toString();
        const qsizetype before = at;
        at = text.indexOf(st.value(u"first_name"_s).toString().toUpper() + u" THAPA"_s, at);
        QVERIFY2(at >= 0, qPrintable(id));
        const auto totals = StudentLedgerRepository::totalsOf(books[id]);
        // The totals are searched from where the student's part began, not from the name, since
        // extracted text need not give the two in a fixed order.
        QVERIFY(text.indexOf(u"Rs. %1 Rs. %2 Rs. %3"_s.arg(MoneyText::fixed(totals.debit, 0),
                                                           MoneyText::fixed(totals.credit, 0),
                                                           MoneyText::fixed(totals.balance(), 0)),
                             before) >= before);
        for (const QVariantMap &r : books[id]) {
            const double debit = r.value(u"debit"_s).toDouble();
            const double credit = r.value(u"credit"_s).toDouble();
            // Rebuilds the line as printed: date, description, debit, credit and balance. A zero
            // shows as a dash. The credit is tested against zero and not for being positive,
            // because a settling move carries a negative credit that must be printed.
            const QString line = r.value(u"display_date"_s).toString() + u' ' + r.value(u"description"_s).toString() +
                                 u' ' + (debit > 0 ? MoneyText::fixed(debit, 0) : u"-"_s) + u' ' +
                                 (credit != 0 ? MoneyText::fixed(credit, 0) : u"-"_s) + u' ' +
                                 MoneyText::fixed(r.value(u"balance"_s).toDouble(), 2);
            const qsizetype next = text.indexOf(line, at);
            // The match must lie strictly beyond the cursor. The running balance tells apart bills
            // of the same amount, as Chandra's twenty bills of 100 read 100.00, 200.00 and so on.
            QVERIFY2(next > at, qPrintable(id + u": "_s + line));
            at = next;
        }
    }
    // One signature line for each student, not for each page.
    QCOMPARE(text.count(u"Parent Signature"_s), 3);

    // On Linux this device opens normally but fails each write as if the disk were full. Where it
    // cannot be opened for writing, the check is left out.
    QFile full(u"/dev/full"_s);
    if (full.open(QIODevice::WriteOnly))
        QVERIFY_THROWS_EXCEPTION(AppError, FeeBookPdfService::writeFeeBook(full, std::nullopt, std::nullopt, students,
                                                                           feeBookOf));
}

// Compact receipts of a long batch written as they are fed: each once, in
// the batch's order, none cut in two by a page.
void ReceiptsTest::receiptsWrittenPageByPage()
{
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    QStringList ids;
    // Seven digits after the "r" make the first eight characters different for each payment, and
    // the receipt prints only those eight as its number.
    for (int i = 0; i < 40; ++i)
        ids << u"r%1-x"_s.arg(i, 7, 10, QLatin1Char('0'));
    qsizetype fed = 0;
    // Hands the rows to the sink one at a time, so the service can draw a long batch without
    // having it in memory as a list. The amount grows by one with each row: receipt i bills 100 +
    // i.
    const auto feed = [&](const FeePdfExportService::Sink &sink) {
        for (const QString &id : ids) {
            QVariantMap row = tx(100 + fed, 0, 0, 0, {item(u"Tuition"_s, u"2024-04"_s, 100 + fed)});
            row[u"id"_s] = id;
            ++fed;
            sink(row);
        }
    };
    QTemporaryFile file;
    QVERIFY(file.open());
    qsizetype drawn = 0;
    // The callback reports how many receipts are drawn so far; its last value must be the whole
    // batch.
    FeePdfExportService::writeReceipts(file, feed, {}, ReceiptType::compact, [&drawn](qsizetype n) { drawn = n; });
    file.close();
    PdfText::keep(file.fileName(), u"compact-receipts-page-by-page.pdf"_s);
    QCOMPARE(drawn, 40);
    const int pages = PdfText::filePages(file.fileName());
    QVERIFY(pages > 1);
    QString text;
    for (int p = 1; p <= pages; ++p) {
        const QString page = flat(PdfText::fileText(file.fileName(), p));
        // Heading and signature are the top and bottom of a receipt. Equal counts on a page mean
        // that no receipt begins there and ends on the next.
        QCOMPARE(page.count(u"FEE RECEIPT"_s), page.count(u"Authorized Sign"_s));
        text += page + u' ';
    }
    qsizetype at = -1;
    for (int i = 0; i < ids.size(); ++i) {
        // The same eight characters in capitals that the receipt prints: "r0000007-x" becomes "No:
        // R0000007".
        const QString number = u"No: "_s + ids.at(i).left(8).toUpper();
        QCOMPARE(text.count(number), 1);
        const qsizetype next = text.indexOf(number);
        QVERIFY2(next > at, qPrintable(number));
        // Finds the receipt's own total after its number. The amounts run from 100 to 139, all of
        // three digits, so none is the beginning of another.
        QVERIFY(text.indexOf(u"TOTAL BILL %1"_s.arg(100 + i), next) > next);
        at = next;
    }
}

void ReceiptsTest::walletStatement()
{
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    // A deposit with a remark that ends in a blank, and a use without a remark. The printed
    // statement must show the remark without a gap that upsets the columns, and the words "Fee
    // Payment" for the use.
    const WalletStory::Statement moves = statementOf(
        {move(u"DEPOSIT"_s, 1000, 0, u"2024-07-01T10:00:00.000"_s, u"Advance Deposit via Cash "_s),
         move(u"USAGE"_s, 400, 1000, u"2024-07-20T10:00:00.000"_s)});
    PdfText::Bytes one(WalletPdfExportService::generateWalletReport({{u"name"_s, u"Shree School"_s}}, {moves}));
    QCOMPARE(one.pages(), 1);
    const QString text = flat(one.text());
    // The opening line comes before the movements with dashes for its empty columns. The balances
    // then follow the statement: 1000.00, 600.00 and the closing of 600.00.
    QVERIFY2(text.contains(u"- OPENING BALANCE - - - 0.00"_s), qPrintable(text));
    QVERIFY(text.contains(u"Advance Deposit via Cash 5-A 1000.00 - 1000.00"_s));
    QVERIFY(text.contains(u"Fee Payment 5-A - 400.00 600.00"_s));
    QVERIFY(text.contains(u"CLOSING BALANCE 600.00"_s));
    QVERIFY(text.contains(u"Address not set"_s));
    QVERIFY(text.contains(u"Student/Guardian Signature"_s));

    // Two students, two pages; a long statement goes on to a page of its own.
    QList<QVariantMap> many;
    // Forty-five deposits of 10, one a minute, closing on 450 and too long for one page.
    for (int i = 0; i < 45; ++i)
        many << move(u"DEPOSIT"_s, 10, i * 10, u"2024-07-01T10:%1:00.000"_s.arg(i, 2, 10, QLatin1Char('0')));
    PdfText::Bytes bulk(WalletPdfExportService::generateWalletReport({}, {moves, statementOf(many)}));
    // One page for the short statement and two for the long one, whose closing balance must be on
    // its last page.
    QCOMPARE(bulk.pages(), 3);
    QVERIFY(flat(bulk.text(3)).contains(u"CLOSING BALANCE 450.00"_s));
    // A statement without movements is refused rather than printed blank.
    QVERIFY_THROWS_EXCEPTION(AppError, WalletPdfExportService::generateWalletReport({}, {WalletStory::Statement{}}));
}

void ReceiptsTest::walletLinesAreTheirStatements_data()
{
    QTest::addColumn<FeeReportFilter>("filter");
    QTest::addColumn<QString>("cards"); // opening / closing / movements
    // Over the whole story s1 ends on 450, s2 on 0 and s3 on 400, which makes 850 after ten
    // movements. The deposit of 0 counts as a movement.
    QTest::newRow("whole") << FeeReportFilter{} << u"0.00 / 850.00 / 10"_s;
    // The day opens on 500 of s1 and 200 of s2. Its movements, 300 - 500 + 250 - 200 + 400, add
    // 250 and give 950.
    QTest::newRow("3 July") << FeeReportFilter{QDate(2024, 7, 3), {}, {}, {}, QDate(2024, 7, 3)} << u"700.00 / 950.00 / 5"_s;
    QTest::newRow("4 July") << FeeReportFilter{QDate(2024, 7, 4), {}, {}, {}, QDate(2024, 7, 4)} << u"950.00 / 850.00 / 2"_s;
    // A day without movements must open and close on the balance carried forward, not on zero.
    QTest::newRow("10 July, no movement") << FeeReportFilter{QDate(2024, 7, 10), {}, {}, {}, QDate(2024, 7, 10)}
                                          << u"850.00 / 850.00 / 0"_s;
    QTest::newRow("July") << FeeReportFilter{QDate(2024, 7, 1), {}, {}, {}, QDate(2024, 7, 31)} << u"0.00 / 850.00 / 10"_s;
    QTest::newRow("class 6, 3 July") << FeeReportFilter{QDate(2024, 7, 3), u"6"_s, {}, {}, QDate(2024, 7, 3)}
                                     << u"0.00 / 400.00 / 1"_s;
    // Asha's wallet alone: 550 at the start of the day, less 300, plus 200.
    QTest::newRow("a name, 4 July") << FeeReportFilter{QDate(2024, 7, 4), {}, u"Asha"_s, {}, QDate(2024, 7, 4)}
                                    << u"550.00 / 450.00 / 2"_s;
}

// The tab's lines read every wallet in one pass; the statement reads one;
// the cards sum. With arrivals from the cloud, a give-back, moves not yet
// back and a day without moves, each line is its statement and the cards
// are what the wallets held at the range's start and end.
void ReceiptsTest::walletLinesAreTheirStatements()
{
    QFETCH(FeeReportFilter, filter);
    QFETCH(QString, cards);
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    f.student(u"s2"_s, u"Bikash"_s);
    f.student(u"s3"_s, u"Chandra"_s, u"6"_s);
    // The payments behind the uses a2, a4 and b2, with the same stamps and amounts.
    f.payment(u"pa"_s, u"s1"_s, u"2024-07-03T09:00:00.000+05:45"_s, 0, 0, 500);
    f.payment(u"pb"_s, u"s1"_s, u"2024-07-04T09:00:00.000+05:45"_s, 0, 0, 300);
    f.payment(u"pc"_s, u"s2"_s, u"2024-07-03T11:00:00.000+05:45"_s, 0, 0, 200);
    f.movement(u"a1"_s, u"s1"_s, u"DEPOSIT"_s, 500, 0, u"2024-07-02T10:00:00.000+05:45"_s);
    // Two counters spent it on the 3rd; the second, back from the cloud
    // later, was given back 250 with its stamp.
    f.movement(u"a2"_s, u"s1"_s, u"USAGE"_s, 500, 500, u"2024-07-03T09:00:00.000+05:45"_s, {}, u"5"_s, u"pa"_s);
    f.movement(u"a3"_s, u"s1"_s, u"DEPOSIT"_s, 300, 0, u"2024-07-03T08:00:00.000+05:45"_s);
    // Carries the same stamp as a2, the use it answers, so the stamp alone cannot say which of the
    // two comes first.
    f.movement(u"UNFUNDED-a2"_s, u"s1"_s, u"DEPOSIT"_s, 250, 0, u"2024-07-03T09:00:00.000+05:45"_s);
    f.movement(u"a4"_s, u"s1"_s, u"USAGE"_s, 300, 550, u"2024-07-04T09:00:00.000+05:45"_s, {}, u"5"_s, u"pb"_s);
    f.movement(u"a5"_s, u"s1"_s, u"DEPOSIT"_s, 200, 250, u"2024-07-04T12:00:00.000+05:45"_s);
    f.movement(u"b1"_s, u"s2"_s, u"DEPOSIT"_s, 200, 0, u"2024-07-01T10:00:00.000+05:45"_s);
    f.movement(u"b2"_s, u"s2"_s, u"USAGE"_s, 200, 200, u"2024-07-03T11:00:00.000+05:45"_s, {}, u"5"_s, u"pc"_s);
    f.movement(u"c1"_s, u"s3"_s, u"DEPOSIT"_s, 400, 0, u"2024-07-03T07:00:00.000+05:45"_s, {}, u"6"_s);
    // A movement of nothing: it changes no balance but still counts as one of the wallet's
    // movements.
    f.movement(u"c2"_s, u"s3"_s, u"DEPOSIT"_s, 0, 400, u"2024-07-05T07:00:00.000+05:45"_s, {}, u"6"_s);
    // The cloud's order: a3 before a2 on the 3rd though stamped after it; the rest not back yet.
    f.db.exec(u"CREATE TABLE sync_wallet_arrivals (log_id TEXT PRIMARY KEY, arrived_at TEXT NOT NULL) WITHOUT ROWID"_s);
    // Only these four are marked as synced and have a time of arrival. a4, a5 and the movements of
    // s2 and s3 have none, so the reads must order both kinds together.
    f.db.exec(u"UPDATE student_credit_logs SET is_synced = 1 WHERE id IN ('a1', 'a2', 'a3', 'UNFUNDED-a2')"_s);
    // The arrivals run a1, a3, a2 and then the give-back, each at a time of its own.
    f.db.exec(u"INSERT INTO sync_wallet_arrivals VALUES ('a1', '2024-07-02T05:00:00.000000'), "
              "('a3', '2024-07-03T06:00:00.000000'), ('a2', '2024-07-03T07:00:00.000000'), "
              "('UNFUNDED-a2', '2024-07-03T08:00:00.000000')"_s);

    // Lines, statements and cards are read in one run, so the three are compared over the same
    // records.
    const auto [lines, statements, totals] = f.db.run([&](SqlConnection &c) {
        AdvanceRepository wallets(c, RecordConventions::kSchoolKey);
        const QList<AdvanceRepository::WalletLine> lines = wallets.getWalletLines(filter);
        QList<WalletStory::Statement> statements;
        for (const AdvanceRepository::WalletLine &line : lines)
            statements << wallets.getWalletStatement(line.studentId, filter, std::nullopt);
        return std::tuple{lines, statements, WalletStory::totals(c, RecordConventions::kSchoolKey, filter)};
    });
    // Opening, closing and number of movements are compared for each student; the statement at
    // place i was read for the line at place i.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = u"%1: %2 / %3 / %4"_s.arg(lines[i].studentId, MoneyText::fixed(lines[i].opening, 2),
                                                      MoneyText::fixed(lines[i].closing, 2)).arg(lines[i].moves);
        const QString statement = u"%1: %2 / %3 / %4"_s.arg(statements[i].studentId, MoneyText::fixed(statements[i].opening, 2),
                                                           MoneyText::fixed(statements[i].closing, 2))
                                      .arg(statements[i].moves.size());
        QCOMPARE(line, statement);
    }
    QCOMPARE(u"%1 / %2 / %3"_s.arg(MoneyText::fixed(totals.opening, 2), MoneyText::fixed(totals.closing, 2)).arg(totals.moves), cards);
    // The give-back stands right after the use it answers, in the cloud's order of the day.
    if (!filter.chosenGrade() && filter.search.isEmpty() && filter.from == QDate(2024, 7, 3)) {
        QStringList order;
        for (const WalletStory::Statement &statement : statements)
            if (statement.studentId == u"s1"_s)
                for (const WalletStory::Move &move : statement.moves)
                    order << move.row.value(u"id"_s).toString() + u' ' + MoneyText::fixed(move.balance, 2);
        // From the 500 held at the day's start: 300 in makes 800, 500 out leaves 300, and the
        // give-back of 250 makes 550.
        QCOMPARE(order, (QStringList{u"a3 800.00"_s, u"a2 300.00"_s, u"UNFUNDED-a2 550.00"_s}));
    }
}

// The wallet tab's "used" over the whole history reads each student's
// running figures: after every kind of write a pull or a hand edit makes,
// for every class, it is what the rows give (the figures' triggers set
// aside), and an amount the figures cannot hold sends it to the rows.
void ReceiptsTest::walletUsedFromTheFiguresIsTheRows()
{
    ReceiptFixture f;
    f.student(u"s1"_s, u"Asha"_s);
    f.student(u"s2"_s, u"Bikash"_s, u"6"_s, u"B"_s);
    // Wallet parts of 200.25, 300, 75.5, 40 and -20 across the five payments, in three classes and
    // with p4 deleted. They cover the cases the running figures must add, skip and subtract.
    f.payment(u"p1"_s, u"s1"_s, u"2024-07-03T09:00:00.000+05:45"_s, 100, 0, 200.25);
    f.payment(u"p2"_s, u"s1"_s, u"2024-07-04T09:00:00.000+05:45"_s, 0, 0, 300, 0, {}, u"4"_s);
    f.payment(u"p3"_s, u"s2"_s, u"2024-07-05T09:00:00.000+05:45"_s, 50, 0, 75.5, 0, {}, u"6"_s);
    f.payment(u"p4"_s, u"s2"_s, u"2024-07-06T09:00:00.000+05:45"_s, 10, 0, 40, 0, {}, u"6"_s, true);
    f.payment(u"p5"_s, u"s2"_s, u"2024-07-07T09:00:00.000+05:45"_s, 0, 0, -20, 0, {}, u"6"_s);
    // A give-back of the settling: the wallet did not hold 25 of p1's part.
    f.invoice(u"b1"_s, u"s1"_s, 500, 0, u"2024-07"_s);
    f.db.exec(u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, paid_amount, "
              "updated_at) VALUES ('UNFUNDED-x', ?, NULL, 'b1', 's1', -25, '2024-07-03T09:00:00.000+05:45')"_s,
              {RecordConventions::kSchoolKey});

    // No filter, one class, one class with its section, and "All" with a section. The expected
    // lists of true and false below follow this order.
    const QList<FeeReportFilter> filters{{}, {{}, u"5"_s, {}, {}, {}}, {{}, u"6"_s, {}, u"B"_s, {}},
                                         {{}, u"All"_s, {}, u"A"_s, {}}};
    // The whole history, a class with section, a full month and a single day.
    const QList<FeeReportFilter> cards{{}, {{}, u"6"_s, {}, u"B"_s, {}},
                                       {QDate(2024, 7, 1), {}, {}, {}, QDate(2024, 7, 31)},
                                       {QDate(2024, 7, 3), {}, {}, {}, QDate(2024, 7, 3)}};
    // Students with zero are left out, so an entry of 0 equals no entry. The parts are sorted
    // because QHash has no fixed order.
    const auto text = [](const QHash<QString, Decimal> &used) {
        QStringList out;
        for (auto it = used.cbegin(); it != used.cend(); ++it)
            if (!it.value().isZero())
                out << it.key() + u' ' + it.value().toPlainText();
        out.sort();
        return out.join(u", "_s);
    };
    // `figures`: whether each filter's class is one the figures serve.
    const auto compare = [&](const char *when, const QList<bool> &figures, const QString &whole) {
        for (qsizetype i = 0; i < filters.size(); ++i) {
            const FeeReportFilter &filter = filters.at(i);
            const auto [kept, fresh, served] = f.db.run([&](SqlConnection &c) {
                const QString school = RecordConventions::kSchoolKey;
                // Both reads with the figures in place must come before the trigger is dropped;
                // after that they would answer from the rows and the comparison would say nothing.
                const auto kept = SettlingMoves::walletUsedByStudent(c, school, filter);
                const bool served = PaymentFigures::walletPaidByStudent(c, school, filter.chosenGrade(),
                                                                        filter.chosenSection()).has_value();
                // The rows alone: without its triggers the figures answer none.
                SqlTransaction aside(c);
                // Dropped inside a transaction that is never committed here. Later rounds again
                // expect the figures to serve, so the drop must not outlast this block.
                c.exec(u"DROP TRIGGER office_payment_figures_insert"_s);
                const auto fresh = SettlingMoves::walletUsedByStudent(c, school, filter);
                return std::tuple{kept, fresh, served};
            });
            const QString where = QString::fromLatin1(when) + u", class "_s + filter.grade.value_or(u"-"_s) + u' '
                + filter.section.value_or(u"-"_s);
            QVERIFY2(text(kept) == text(fresh), qPrintable(where + u": "_s + text(kept) + u" against the rows' "_s + text(fresh)));
            // Equal sums alone would also hold if the figures had quietly stopped serving; this
            // makes sure they are really in use where they should be.
            QVERIFY2(served == figures.at(i), qPrintable(where));
        }
        QCOMPARE(text(f.db.run([](SqlConnection &c) {
                     return SettlingMoves::walletUsedByStudent(c, RecordConventions::kSchoolKey, {});
                 })),
                 whole);
        // The receipt centre's card: the whole history and a month (both
        // from the figures where they hold it) and a day (its rows).
        for (const FeeReportFilter &filter : cards) {
            const auto [kept, card, fresh] = f.db.run([&](SqlConnection &c) {
                const QString school = RecordConventions::kSchoolKey;
                const Decimal kept = SettlingMoves::walletUsed(c, school, filter);
                // The same figure by way of the repository, as the receipt centre's card shows it,
                // so the card cannot drift from the sum beneath it.
                const double card = FeeRepository(c, school)
                                        .getFeeSummary(filter.from, filter.grade, filter.search, filter.section, filter.to)
                                        .value(u"wallet_used"_s)
                                        .toDouble();
                SqlTransaction aside(c);
                c.exec(u"DROP TRIGGER office_payment_figures_insert"_s);
                return std::tuple{kept, card, SettlingMoves::walletUsed(c, school, filter)};
            });
            const QString where = QString::fromLatin1(when) + u", card from "_s
                                  + filter.from.value_or(QDate()).toString(Qt::ISODate) + u": "_s;
            QVERIFY2(kept == fresh, qPrintable(where + kept.toPlainText() + u" against the rows' "_s + fresh.toPlainText()));
            QVERIFY2(card == fresh.toDouble(), qPrintable(where + QString::number(card) + u" shown against the rows' "_s
                                                          + fresh.toPlainText()));
        }
    };
    const QList<bool> all{true, true, true, true};
    // s1: 200.25 + 300 less the 25 given back is 475.25. s2: 75.5 - 20 is 55.5, with the deleted
    // 40 left out.
    compare("written", all, u"s1 475.25, s2 55.5"_s);
    // Four kinds of update in turn: p4 comes back with 40, p3 goes with its 75.5, p2 takes its 300
    // from s1 to s2 and into class 5, and p5 loses its -20.
    f.db.exec(u"UPDATE fee_transactions SET is_deleted = 0 WHERE id = 'p4'"_s);
    f.db.exec(u"UPDATE fee_transactions SET is_deleted = 1 WHERE id = 'p3'"_s);
    f.db.exec(u"UPDATE fee_transactions SET student_grade = '5', student_id = 's2' WHERE id = 'p2'"_s);
    f.db.exec(u"UPDATE fee_transactions SET advance_amount = NULL WHERE id = 'p5'"_s);
    // s1 keeps 200.25 - 25 = 175.25, and s2 has 300 + 40 = 340.
    compare("undeleted, deleted, moved, emptied", all, u"s1 175.25, s2 340"_s);
    // A pull replaces a row whole; a hand edit deletes one.
    f.db.exec(u"INSERT OR REPLACE INTO fee_transactions (id, school_id, student_id, student_grade, student_section, "
              "total_amount, advance_amount, paid_amount, payment_date, is_deleted) "
              "VALUES ('p1', ?, 's1', '5', 'A', 500, 60, 440, '2024-07-03T09:00:00.000+05:45', 0)"_s,
              {RecordConventions::kSchoolKey});
    f.db.exec(u"DELETE FROM fee_transactions WHERE id = 'p4'"_s);
    // SQLite runs delete triggers for a row that REPLACE removes only when recursive triggers are
    // on, so the old amount could stay behind. The right sum for s1 is 60 - 25 = 35; with the old
    // 200.25 still counted it would be 235.25.
    compare("replaced, removed", all, u"s1 35, s2 300"_s);
    // An amount finer than the figures can hold. The answer must still be exact, so the reads that
    // take in this payment go to the rows: no filter, class 5 and section A. Class 6 in section B
    // does not include it and is still served by the figures.
    f.db.exec(u"UPDATE fee_transactions SET advance_amount = 0.00001 WHERE id = 'p2'"_s);
    // Only the class of that payment goes to the rows.
    compare("inexact", {false, false, true, false}, u"s1 35, s2 0.00001"_s);
}

// The include below has to stay: the class with Q_OBJECT is declared in this .cpp, so the code moc
// makes for it is compiled only by being included here.
KOLVANE_TEST_MAIN(ReceiptsTest)
#include "tst_receipts.moc"
