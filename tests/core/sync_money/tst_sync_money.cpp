#include <QTemporaryDir>

#include "common/PaymentFiguresCheck.h"
#include "common/QuickCommits.h"
#include "common/SalaryBalance.h"
#include "common/Settle.h"
#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "core/sync/SyncProvider.h"
#include "core/sync/SyncReconciler.h"
#include "core/sync/SyncTables.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/data/DueRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/data/FinanceReportRepository.h"
#include "features/finance/data/StudentLedgerRepository.h"

using RecordConventions::kSchoolKey;
using Figures = QMap<QString, double>; // by invoice or student

namespace {

// Sita owes four bills (1,10,000 in all), Hari one of 27,500.
const QList<std::tuple<QString, QString, QString, QString, double>> kBills = {
    {QStringLiteral("inv-s1-1"), QStringLiteral("s1"), QStringLiteral("Tuition"), QStringLiteral("2024-01"), 30000},
    {QStringLiteral("inv-s1-2"), QStringLiteral("s1"), QStringLiteral("Transport"), QStringLiteral("2024-01"), 20000},
    {QStringLiteral("inv-s1-3"), QStringLiteral("s1"), QStringLiteral("Tuition"), QStringLiteral("2024-02"), 20000},
    {QStringLiteral("inv-s1-4"), QStringLiteral("s1"), QStringLiteral("Annual Fee"), QStringLiteral("2024-03"), 40000},
    {QStringLiteral("inv-s2-1"), QStringLiteral("s2"), QStringLiteral("Tuition"), QStringLiteral("2024-01"), 27500},
};
const QStringList kSitasBills = {QStringLiteral("inv-s1-1"), QStringLiteral("inv-s1-2"), QStringLiteral("inv-s1-3"),
                                 QStringLiteral("inv-s1-4")};

void makeBills(SqlConnection &c)
{
    const QString now = RecordConventions::nowTimestamp();
    c.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, section, updated_at) VALUES "
                          "('s1', ?, 'Sita', 'Rai', '5', 'A', ?), ('s2', ?, 'Hari', 'Thapa', '6', 'B', ?)"),
           {kSchoolKey, now, kSchoolKey, now});
    c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES ('c1', ?, 'Tuition', 0, ?)"),
           {kSchoolKey, now});
    for (const auto &[id, student, name, month, due] : kBills)
        c.exec(QStringLiteral("INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
                              "remaining_balance, status, updated_at) VALUES (?, ?, ?, 'c1', ?, ?, ?, ?, 'Unpaid', ?)"),
               {id, kSchoolKey, student, name, month, due, due, now});
}

void pay(SqlConnection &c, const QStringList &invoices, double cash)
{
    FeeRepository(c, kSchoolKey).processPartialPayment(invoices, QStringLiteral("Cash"), 0, 0, cash, 0, cash, QString());
}

// What must agree between offices: every figure and every row that moves
// money, with the stamps the settling gave them.
QList<QVariantMap> money(SqlConnection &c)
{
    QList<QVariantMap> all;
    all << c.query(QStringLiteral("SELECT id, remaining_balance, status, updated_at FROM fee_invoices ORDER BY id"));
    all << c.query(QStringLiteral("SELECT id, invoice_id, transaction_id, discount_amount, paid_amount, updated_at, is_deleted "
                                  "FROM fee_payment_allocations ORDER BY id"));
    // A wallet is one per student; which office's id it keeps is no money.
    all << c.query(QStringLiteral("SELECT student_id, balance, updated_at FROM student_credits ORDER BY student_id"));
    all << c.query(QStringLiteral("SELECT id, type, amount, remarks, is_deleted FROM student_credit_logs ORDER BY id"));
    return all;
}

// Every bill's rest and status and every wallet's balance, a line each, as
// an office stores them or as the cloud does.
QStringList figureLines(const QList<QVariantMap> &bills, const QList<QVariantMap> &wallets)
{
    QStringList out;
    for (const QVariantMap &b : bills)
        out << QStringLiteral("%1 %2 %3").arg(b.value(QStringLiteral("id")).toString(),
                                              QString::number(b.value(QStringLiteral("remaining_balance")).toDouble(), 'f', 2),
                                              b.value(QStringLiteral("status")).toString());
    for (const QVariantMap &w : wallets)
        out << QStringLiteral("wallet of %1 %2").arg(w.value(QStringLiteral("student_id")).toString(),
                                                     QString::number(w.value(QStringLiteral("balance")).toDouble(), 'f', 2));
    out.sort();
    return out;
}

QStringList officeFigures(SqlConnection &c)
{
    return figureLines(c.query(QStringLiteral("SELECT id, remaining_balance, status FROM fee_invoices")),
                       c.query(QStringLiteral("SELECT student_id, balance FROM student_credits")));
}

QStringList cloudFigures(CloudClient *cloud)
{
    const auto bills = cloud->select(QStringLiteral("fee_invoices"), CloudQuery().columns(QStringLiteral("id,remaining_balance,status")));
    const auto wallets = cloud->select(QStringLiteral("student_credits"), CloudQuery().columns(QStringLiteral("id,student_id,balance")));
    if (!waitFor(bills) || !waitFor(wallets))
        return {QStringLiteral("the cloud did not answer")};
    return figureLines(bills.result(), wallets.result());
}

QMap<QString, double> rests(SqlConnection &c)
{
    QMap<QString, double> out;
    for (const QVariantMap &r : c.query(QStringLiteral("SELECT id, remaining_balance FROM fee_invoices")))
        out.insert(r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("remaining_balance")).toDouble());
    return out;
}

// What a student still owes, as every page that shows it reads it.
Figures owedAsShown(SqlConnection &c, const QString &student)
{
    StudentLedgerRepository ledger(c, kSchoolKey);
    const QList<QVariantMap> book = ledger.getStudentFeeBook(student);
    Figures shown{{QStringLiteral("counter"), FeeRepository(c, kSchoolKey).getStudentRemainingDues(student)},
                  {QStringLiteral("due report"), 0.0},
                  {QStringLiteral("fee book"), book.isEmpty() ? 0.0 : book.last().value(QStringLiteral("balance")).toDouble()},
                  {QStringLiteral("statement"), StudentLedgerRepository::totalsOf(book).balance().toDouble()}};
    for (const QVariantMap &r : DueRepository(c, kSchoolKey).getOutstandingDues({}, {}, {}, {}))
        if (r.value(QStringLiteral("student_id")).toString() == student)
            shown[QStringLiteral("due report")] = r.value(QStringLiteral("total_outstanding")).toDouble();
    for (const QVariantMap &r : ledger.getStudentDirectory({}, {}, {}))
        if (r.value(QStringLiteral("id")).toString() == student)
            shown[QStringLiteral("directory")] = r.value(QStringLiteral("current_balance")).toDouble();
    return shown;
}

// After both counters took their money for all her bills: Sita's 30,000
// beyond January's tuition pays February and 10,000 of the Annual Fee;
// Hari's 12,500 beyond his bill goes to his wallet.
const QMap<QString, double> kSettledRests = {{QStringLiteral("inv-s1-1"), 0}, {QStringLiteral("inv-s1-2"), 0},
                                             {QStringLiteral("inv-s1-3"), 0}, {QStringLiteral("inv-s1-4"), 30000},
                                             {QStringLiteral("inv-s2-1"), 0}};

// Bills that show money the office holds no rows for, wallets off their
// movements or below 0, payments shown without their effect on the bills
// and the wallet: each is a moment at which the office is not whole. A share
// or a wallet movement counts once its payment (or deposit) is here.
int unexplained(SqlConnection &c)
{
    return c.scalar(QStringLiteral(
               "SELECT COUNT(*) FROM fee_invoices i WHERE i.is_deleted = 0 AND (i.remaining_balance < 0 "
               "OR abs(i.amount_due - i.remaining_balance - ifnull((SELECT SUM(ifnull(a.discount_amount, 0) + ifnull(a.paid_amount, 0)) "
               "FROM fee_payment_allocations a WHERE a.invoice_id = i.id AND a.is_deleted = 0 AND (a.transaction_id IS NULL "
               "OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = a.transaction_id))), 0)) > 0.005 "
               "OR (i.status = 'Paid') <> (i.remaining_balance < 0.005))"))
               .toInt()
           + c.scalar(QStringLiteral(
                 "SELECT COUNT(*) FROM student_credits w WHERE w.balance < 0 OR abs(w.balance - ifnull((SELECT SUM(CASE l.type WHEN 'DEPOSIT' "
                 "THEN l.amount WHEN 'USAGE' THEN -l.amount ELSE 0 END) FROM student_credit_logs l "
                 "WHERE l.student_id = w.student_id AND l.is_deleted = 0 AND (l.transaction_id IS NULL "
                 "OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = l.transaction_id))), 0)) > 0.005"))
                 .toInt()
           + c.scalar(QStringLiteral(
                 "SELECT COUNT(*) FROM fee_transactions t WHERE t.is_deleted = 0 AND (abs(t.total_amount - ifnull((SELECT "
                 "SUM(ifnull(a.discount_amount, 0) + ifnull(a.paid_amount, 0)) FROM fee_payment_allocations a "
                 "WHERE a.transaction_id = t.id AND a.is_deleted = 0), 0)) > 0.005 OR (t.advance_amount > 0 AND NOT EXISTS "
                 "(SELECT 1 FROM student_credit_logs l WHERE l.transaction_id = t.id AND l.type = 'USAGE')) "
                 "OR (t.total_amount = 0 AND t.paid_amount > 0 AND NOT EXISTS "
                 "(SELECT 1 FROM student_credit_logs l WHERE l.transaction_id = t.id AND l.type = 'DEPOSIT')))"))
                 .toInt();
}

} // namespace

class TestSyncMoney : public QObject {
    Q_OBJECT
private:
    SignedInStandin m_cloud;

private slots:
    // A fresh cloud for each case: the cases use the same ids.
    void init()
    {
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
        startSyncClock();
    }
    void cleanup() { Clock::setOverride({}); }

    // Two machines holding the same payments settle them alone, at other
    // times, into the same rows; a payment withdrawn later takes its moves back.
    void settlingIsTheSameEverywhere()
    {
        QTemporaryDir dir;
        std::vector<std::unique_ptr<DatabaseHelper>> dbs;
        for (int i = 0; i < 2; ++i) {
            dbs.push_back(std::make_unique<DatabaseHelper>(dir.filePath(QStringLiteral("office%1.db").arg(i))));
            dbs.back()->setFirstOpenJobsEnabled(false);
            commitWithoutWaitingForDisk(*dbs.back());
            dbs.back()->run([](SqlConnection &c) {
                c.exec(QStringLiteral("INSERT INTO schools (id, name) VALUES (?, 'Badr Academy')"), {kSchoolKey});
                makeBills(c);
                // The two counters' payments, as each wrote them, with the same ids on both machines.
                const QList<QVariantList> shares = {
                    {QStringLiteral("a1"), QStringLiteral("inv-s1-1"), 30000, QStringLiteral("2024-01-10T10:00:00.000")},
                    {QStringLiteral("a2"), QStringLiteral("inv-s1-2"), 20000, QStringLiteral("2024-01-10T10:00:00.000")},
                    {QStringLiteral("b1"), QStringLiteral("inv-s1-1"), 30000, QStringLiteral("2024-01-11T09:00:00.000")},
                    {QStringLiteral("a3"), QStringLiteral("inv-s2-1"), 20000, QStringLiteral("2024-01-10T11:00:00.000")},
                    {QStringLiteral("b2"), QStringLiteral("inv-s2-1"), 20000, QStringLiteral("2024-01-11T09:30:00.000")}};
                for (const QVariantList &share : shares)
                    c.exec(QStringLiteral("INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, "
                                          "paid_amount, updated_at) SELECT ?, school_id, NULL, id, student_id, ?, ? FROM fee_invoices WHERE id = ?"),
                           {share[0], share[2], share[3], share[1]});
            }).waitForFinished();
        }
        QList<QList<QVariantMap>> settled;
        QStringList notices;
        for (int i = 0; i < 2; ++i) {
            g_syncNowUs += qint64(3600) * 1000000 * (i + 1);
            const auto [done, rows, figures] = dbs[i]->run([](SqlConnection &c) {
                const SyncReconciler::Settlement s = SyncReconciler::settleBalances(c);
                return std::make_tuple(s, money(c), rests(c));
            }).result();
            // Shares that name no payment name no other bill: Sita's 30,000
            // beyond January's tuition goes to her wallet, February and the
            // Annual Fee stay owed.
            QCOMPARE(figures, (QMap<QString, double>{{QStringLiteral("inv-s1-1"), 0}, {QStringLiteral("inv-s1-2"), 0},
                                                     {QStringLiteral("inv-s1-3"), 20000}, {QStringLiteral("inv-s1-4"), 40000},
                                                     {QStringLiteral("inv-s2-1"), 0}}));
            settled << rows;
            notices = done.notices;
            // A second settling finds nothing left to do.
            QCOMPARE(dbs[i]->run([](SqlConnection &c) { return SyncReconciler::settleBalances(c).changed; }).result(), 0);
        }
        QCOMPARE(settled[0], settled[1]);
        QCOMPARE(notices.size(), 2);
        QVERIFY2(notices.join(u' ').contains(QStringLiteral("Sita Rai")) && notices.join(u' ').contains(QStringLiteral("Hari Thapa")),
                 qPrintable(notices.join(u'\n')));
        QCOMPARE(dbs[0]->run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT balance FROM student_credits WHERE student_id = 's2'")); })
                     .result().toDouble(), 12500.0);
        QVERIFY(dbs[0]->run([](SqlConnection &c) {
                        return c.scalar(QStringLiteral("SELECT remarks FROM student_credit_logs WHERE student_id = 's2' AND type = 'DEPOSIT'"));
                    }).result().toString().contains(QStringLiteral("inv-s2-1")));

        // The second counter's payment on Sita's January tuition is withdrawn:
        // what it paid beyond the bill goes back, nothing is left below 0.
        const auto [after, wallet] = dbs[0]->run([](SqlConnection &c) {
            c.exec(QStringLiteral("UPDATE fee_payment_allocations SET is_deleted = 1 WHERE id IN ('b1', 'b2')"));
            SyncReconciler::settleBalances(c);
            return std::make_pair(rests(c), c.scalar(QStringLiteral("SELECT balance FROM student_credits WHERE student_id = 's2'")).toDouble());
        }).result();
        const QMap<QString, double> unsettled = {{QStringLiteral("inv-s1-1"), 0}, {QStringLiteral("inv-s1-2"), 0},
                                                 {QStringLiteral("inv-s1-3"), 20000}, {QStringLiteral("inv-s1-4"), 40000},
                                                 {QStringLiteral("inv-s2-1"), 7500}};
        QCOMPARE(after, unsettled);
        QCOMPARE(wallet, 0.0);
    }

    // Two counters on two offices take money apart (the second offline);
    // after the syncs both offices show the same figures and wallets, none
    // below 0, and the office that settled says whose money moved.
    // - overpaid bills: both take a payment with every pending bill selected.
    // - wallet spent twice: Sita's wallet of 5,000 is spent whole on one bill
    //   at the offline counter, and 3,000 of it on another at the online one
    //   a minute later. The online counter's payment reaches the cloud first,
    //   so the offline one's bill owes the 3,000 again, though it was stamped
    //   earlier.
    // The wallet money spent reads the same on the statement, the receipt
    // centre and in the settled wallet movements: what the wallets held.
    void twoCountersThroughTheCloud_data()
    {
        QTest::addColumn<bool>("walletSpentTwice");
        QTest::addColumn<Figures>("settled");
        QTest::addColumn<Figures>("wallets");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<double>("walletPaid");
        QTest::newRow("overpaid bills") << false << kSettledRests
                                        << Figures{{QStringLiteral("s2"), 12500}}
                                        << QStringList{QStringLiteral("Sita Rai"), QStringLiteral("Hari Thapa")} << 0.0;
        QTest::newRow("wallet spent twice") << true
                                            << Figures{{QStringLiteral("inv-s1-1"), 3000}, {QStringLiteral("inv-s1-2"), 0},
                                                                     {QStringLiteral("inv-s1-3"), 20000}, {QStringLiteral("inv-s1-4"), 40000},
                                                                     {QStringLiteral("inv-s2-1"), 27500}}
                                            << Figures{{QStringLiteral("s1"), 0}}
                                            << QStringList{QStringLiteral("Sita Rai"), QStringLiteral("NPR 3,000.00"),
                                                           QStringLiteral("Tuition (2024-01)")}
                                            << 5000.0;
    }
    void twoCountersThroughTheCloud()
    {
        QFETCH(bool, walletSpentTwice);
        QFETCH(Figures, settled);
        QFETCH(Figures, wallets);
        QFETCH(QStringList, told);
        QFETCH(double, walletPaid);
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        a.write([](SqlConnection &c) { makeBills(c); });
        if (walletSpentTwice) {
            QVERIFY(a.db->run([](SqlConnection &c) {
                return AdvanceRepository(c, kSchoolKey).depositAdvance(QStringLiteral("s1"), 5000, QStringLiteral("Cash"), QString(),
                                                                       QStringLiteral("5"), QStringLiteral("A"));
            }).result());
        }
        a.run();
        b.run();
        QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM fee_invoices")).toInt(), kBills.size());

        if (walletSpentTwice) {
            b.db->run([](SqlConnection &c) {
                FeeRepository(c, kSchoolKey).processPartialPayment({QStringLiteral("inv-s1-1")}, QStringLiteral("Cash"), 5000, 0,
                                                                   25000, 0, 30000, QString());
            }).waitForFinished();
            g_syncNowUs += qint64(60) * 1000000;
            a.db->run([](SqlConnection &c) {
                FeeRepository(c, kSchoolKey).processPartialPayment({QStringLiteral("inv-s1-2")}, QStringLiteral("Cash"), 3000, 0,
                                                                   17000, 0, 20000, QString());
            }).waitForFinished();
        } else {
            a.db->run([](SqlConnection &c) {
                pay(c, kSitasBills, 50000);
                pay(c, {QStringLiteral("inv-s2-1")}, 20000);
            }).waitForFinished();
            b.db->run([](SqlConnection &c) {
                pay(c, kSitasBills, 30000);
                pay(c, {QStringLiteral("inv-s2-1")}, 20000);
            }).waitForFinished();
        }
        a.run();
        b.run();
        const QString notices = b.sync->notices().join(u'\n');
        for (const QString &part : told)
            QVERIFY2(notices.contains(part), qPrintable(notices));
        a.run();
        b.run();

        for (SyncOffice *office : {&a, &b}) {
            QCOMPARE(office->db->run(&rests).result(), settled);
            for (auto it = wallets.cbegin(); it != wallets.cend(); ++it)
                QCOMPARE(office->scalar(QStringLiteral("SELECT balance FROM student_credits WHERE student_id = ?"), QVariantList{it.key()}).toDouble(),
                         it.value());
            QCOMPARE(office->db->run(&unexplained).result(), 0);
            QCOMPARE(office->scalar(QStringLiteral("SELECT status FROM fee_invoices WHERE id = 'inv-s1-4'")).toString(),
                     walletSpentTwice ? QStringLiteral("Unpaid") : QStringLiteral("Partial"));
            // The fee book and the statement count the settling's moves: the
            // student owes what the bills leave open on every page.
            for (const QString &student : {QStringLiteral("s1"), QStringLiteral("s2")}) {
                double open = 0;
                for (const auto &bill : kBills)
                    if (std::get<1>(bill) == student)
                        open += settled.value(std::get<0>(bill));
                const Figures shown = office->db->run([student](SqlConnection &c) { return owedAsShown(c, student); }).result();
                QCOMPARE(shown, (Figures{{QStringLiteral("counter"), open}, {QStringLiteral("due report"), open},
                                         {QStringLiteral("fee book"), open}, {QStringLiteral("statement"), open},
                                         {QStringLiteral("directory"), open}}));
            }
            // The figures the settling wrote went up too.
            QCOMPARE(cloudFigures(m_cloud.client()), office->db->run(&officeFigures).result());
            // The office's running payment figures took every pulled payment.
            const auto [kept, fresh] = office->db->run([](SqlConnection &c) { return keptAndFreshPaymentFigures(c); }).result();
            QCOMPARE(kept, fresh);
            const Figures spent = office->db->run([](SqlConnection &c) {
                                                return Figures{
                                                    {QStringLiteral("settled movements"),
                                                     c.scalar(QStringLiteral("SELECT TOTAL(CASE WHEN type = 'USAGE' THEN amount "
                                                                             "WHEN substr(id, 1, 9) = 'UNFUNDED-' THEN -amount END) "
                                                                             "FROM student_credit_logs WHERE is_deleted = 0"))
                                                         .toDouble()},
                                                    {QStringLiteral("statement"),
                                                     FinanceReportRepository(c)
                                                         .getFinancialSummary(QStringLiteral("2030-12-31 23:59:59"),
                                                                              QStringLiteral("2020-01-01 00:00:00"))
                                                         .value(QStringLiteral("internal_wallet_transfer"))
                                                         .toDouble()},
                                                    {QStringLiteral("receipt centre"),
                                                     FeeRepository(c, kSchoolKey)
                                                         .getFeeSummary({}, {}, QString(), {}, {})
                                                         .value(QStringLiteral("wallet_used"))
                                                         .toDouble()}};
                                            }).result();
            QCOMPARE(spent, (Figures{{QStringLiteral("settled movements"), walletPaid}, {QStringLiteral("statement"), walletPaid},
                                     {QStringLiteral("receipt centre"), walletPaid}}));
        }
        QCOMPARE(a.db->run(&money).result(), b.db->run(&money).result());
    }

    // The cases of the faulty pull, one function for each kind of fault, so
    // that no function comes near the test runner's time limit.
    void faultyRequestLeavesTheOfficeWhole_data() { faultyPullLeavesTheOfficeWhole_data(Fault::Error); }
    void faultyRequestLeavesTheOfficeWhole() { faultyPullLeavesTheOfficeWhole(); }
    void lostConnectionLeavesTheOfficeWhole_data() { faultyPullLeavesTheOfficeWhole_data(Fault::Drop); }
    void lostConnectionLeavesTheOfficeWhole() { faultyPullLeavesTheOfficeWhole(); }
    void lostSecondPageLeavesTheOfficeWhole_data() { faultyPullLeavesTheOfficeWhole_data(Fault::SecondPage); }
    void lostSecondPageLeavesTheOfficeWhole() { faultyPullLeavesTheOfficeWhole(); }

private:
    // Two counters take money apart and it comes to a third office in pages
    // of three rows, with a request of the money path failing (a 500, a lost
    // connection), the connection lost once a money table is through, or
    // lost on a table's second page (between a payment and its shares, or
    // its wallet use). During the faulty sync and after it the office shows
    // no bill paid, no wallet changed and no payment without the rows that
    // did it, no money placed nowhere and no wallet below 0; the next sync
    // brings it level with the counters.
    // With clocks, the office synced once before the payments, and its clock
    // is moved between its syncs (minutes off at that sync, at the faulty one
    // and at the next, each by hand): run ahead and put right, or set back
    // beyond its last pull. What waits for the shares waits for them, whatever
    // the clock says.
    enum class Fault { Error, Drop, SecondPage };
    void faultyPullLeavesTheOfficeWhole_data(Fault kind)
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("after");
        QTest::addColumn<QList<int>>("clocks");
        // The network layer sends a dropped read again once. A drop at a
        // table is a drop after the table before it.
        for (const QString &table : SyncTables::settledTables()) {
            const QString path = QStringLiteral("/rest/v1/") + table;
            if (kind == Fault::Error)
                QTest::addRow("error %s", qPrintable(table)) << QStringLiteral("error") << path << 1 << 0 << QList<int>();
            if (kind == Fault::Drop)
                QTest::addRow("drop %s", qPrintable(table)) << QStringLiteral("drop") << path << 2 << 0 << QList<int>();
        }
        if (kind == Fault::SecondPage) {
            for (const QString &table : {QStringLiteral("fee_transactions"), QStringLiteral("fee_payment_allocations"),
                                         QStringLiteral("student_credit_logs")})
                QTest::addRow("drop on its second page %s", qPrintable(table))
                    << QStringLiteral("drop") << QStringLiteral("/rest/v1/") + table << 2 << 1 << QList<int>();
        }
        const QString shares = QStringLiteral("/rest/v1/fee_payment_allocations");
        if (kind == Fault::Drop) {
            QTest::newRow("drop after the money tables")
                << QStringLiteral("drop") << QStringLiteral("/rest/v1/staff_attendance") << 2 << 0 << QList<int>();
            QTest::newRow("drop at the shares, clock 12 h ahead then put right")
                << QStringLiteral("drop") << shares << 2 << 0 << QList<int>{12 * 60, 12 * 60, 0};
        }
        if (kind == Fault::Error)
            QTest::newRow("error at the shares, clock set back beyond the last pull")
                << QStringLiteral("error") << shares << 1 << 0 << QList<int>{0, -6 * 60, 0};
    }
    void faultyPullLeavesTheOfficeWhole()
    {
        QFETCH(QString, mode);
        QFETCH(QString, path);
        QFETCH(int, count);
        QFETCH(int, after);
        QFETCH(QList<int>, clocks);
        CloudStandin::Options small;
        small.maxRows = 3;
        SignedInStandin paged(small);
        QVERIFY2(paged.start(), qPrintable(paged.errorString()));
        SyncOffice a(paged.client());
        SyncOffice b(paged.client());
        SyncOffice office(paged.client());
        // SYNC NOW, an hour after the last sync, on the office's clock so many
        // minutes off (a clock behind the last pull keeps the timer's sync away).
        const auto syncByHand = [&office](int minutes) {
            OfficeClock clock(minutes);
            g_syncNowUs += qint64(61) * 60 * 1000000;
            QVERIFY2(waitFor(office.sync->syncAll(nullptr), 240000), "the sync did not finish");
        };
        a.write([](SqlConnection &c) { makeBills(c); });
        QVERIFY(a.db->run([](SqlConnection &c) {
            return AdvanceRepository(c, kSchoolKey).depositAdvance(QStringLiteral("s2"), 5000, QStringLiteral("Cash"), QString(),
                                                                   QStringLiteral("6"), QStringLiteral("B"));
        }).result());
        a.run();
        b.run();
        if (!clocks.isEmpty()) {
            OfficeClock clock(clocks[0]);
            office.run();
            QVERIFY2(!office.sync->errorMessage(), qPrintable(office.sync->errorMessage().value_or(QString())));
        }
        // Both counters overpay Sita's bills and Hari's, and both spend Hari's wallet.
        a.db->run([](SqlConnection &c) {
            pay(c, kSitasBills, 50000);
            FeeRepository(c, kSchoolKey).processPartialPayment({QStringLiteral("inv-s2-1")}, QStringLiteral("Cash"), 5000, 0,
                                                               10000, 0, 15000, QString());
        }).waitForFinished();
        b.db->run([](SqlConnection &c) {
            pay(c, kSitasBills, 30000);
            FeeRepository(c, kSchoolKey).processPartialPayment({QStringLiteral("inv-s2-1")}, QStringLiteral("Cash"), 3000, 0,
                                                               17000, 0, 20000, QString());
        }).waitForFinished();
        a.run();
        b.run();
        a.run();
        QVERIFY(!a.sync->errorMessage());
        QCOMPARE(a.db->run(&money).result(), b.db->run(&money).result());
        QCOMPARE(a.db->run(&unexplained).result(), 0);

        int worst = 0;
        QObject::connect(office.sync.get(), &SyncController::changed, office.sync.get(),
                         [&office, &worst] { worst = std::max(worst, office.db->run(&unexplained).result()); });
        QVERIFY(paged.standin().injectFaults(mode, count, path, after));
        if (clocks.isEmpty())
            office.run();
        else
            syncByHand(clocks[1]);
        QVERIFY(office.sync->errorMessage().has_value());
        QCOMPARE(office.db->run(&unexplained).result(), 0);
        QCOMPARE(worst, 0);
        if (clocks.isEmpty()) {
            office.run();
        } else {
            // Hours pass on the cloud's clock too (here, seconds did): the
            // payments held at the cut are past the margin the pull takes
            // again, and come no more.
            office.exec(QStringLiteral("UPDATE sync_info SET pull_cursor = ? WHERE table_name = 'fee_transactions'"),
                        {SyncProvider::utcStamp(QDateTime::currentDateTimeUtc())});
            syncByHand(clocks[2]);
        }
        QVERIFY2(!office.sync->errorMessage(), qPrintable(office.sync->errorMessage().value_or(QString())));
        QCOMPARE(worst, 0);
        QCOMPARE(office.db->run(&unexplained).result(), 0);
        QCOMPARE(office.db->run(&money).result(), a.db->run(&money).result());
        QCOMPARE(cloudFigures(paged.client()), office.db->run(&officeFigures).result());
    }

private slots:
    // Salaries paid on the payroll page of one office come to another in
    // pages of two rows, and the second page fails: the other office shows
    // no payment in part meanwhile, and the next sync brings the same rows.
    void salaryPaymentsArriveWhole()
    {
        CloudStandin::Options small;
        small.maxRows = 2;
        SignedInStandin paged(small);
        QVERIFY2(paged.start(), qPrintable(paged.errorString()));
        SyncOffice source(paged.client());
        const QStringList names = {QStringLiteral("Ram"), QStringLiteral("Sita"), QStringLiteral("Gita")};
        for (int i = 0; i < names.size(); ++i)
            source.exec(QStringLiteral("INSERT INTO staff (id, school_id, first_name, last_name, staff_type, basic_salary, status, "
                                       "updated_at) VALUES (?, ?, ?, 'Thapa', 'Teaching', 30000, 'active', '2024-01-01')"),
                        {QStringLiteral("st%1").arg(i), kSchoolKey, names[i]});
        StaffLedgerController payroll(*source.db);
        QCOMPARE(settle(payroll.init()), QString());
        for (const StaffModel &member : payroll.allStaff()) {
            // One payment with an absence cut to the paisa (three rows), one without (two).
            const double cut = member.firstName == QStringLiteral("Sita") ? 0 : 1034.48;
            QCOMPARE(settle(payroll.processPayment(cut > 0 ? 1 : 0, QStringLiteral("2081-07-01"), member,
                                                   QStringLiteral("2081-07-30"), cut, 30000 - cut)),
                     QString());
        }
        source.run();
        QVERIFY(!source.sync->errorMessage());

        const auto split = &salaryPeriodsOutOfBalance;
        const auto rows = [](SqlConnection &c) {
            return c.query(QStringLiteral("SELECT id, category_id, amount, payment_method, expense_date, paid_to, reference_no, "
                                          "status, remarks, updated_at, is_deleted, period_from, period_to FROM expenses ORDER BY id"));
        };
        SyncOffice office(paged.client());
        QVERIFY(paged.standin().injectFaults(QStringLiteral("error"), 1, QStringLiteral("/rest/v1/expenses"), 1));
        office.run();
        QVERIFY(office.sync->errorMessage().has_value());
        QCOMPARE(office.db->run(split).result(), 0);
        QVERIFY(office.db->run(rows).result().size() < source.db->run(rows).result().size());
        office.run();
        QVERIFY2(!office.sync->errorMessage(), qPrintable(office.sync->errorMessage().value_or(QString())));
        QCOMPARE(office.db->run(split).result(), 0);
        QCOMPARE(office.db->run(rows).result(), source.db->run(rows).result());
    }

    // A pulled bill that says another office was paid, with none of that
    // payment's rows here yet, reads as owed. A settling owed from a stopped
    // run keeps it waiting; once a run has pulled all the money, it stands as
    // pulled and nothing is left owed.
    void heldFigureWaitsUntilTheMoneyIsPulled()
    {
        QTemporaryDir dir;
        DatabaseHelper db(dir.filePath(QStringLiteral("office.db")));
        db.setFirstOpenJobsEnabled(false);
        const auto figure = [&db] {
            return db.run([](SqlConnection &c) {
                const QVariantMap bill = c.queryOne(QStringLiteral("SELECT remaining_balance, status FROM fee_invoices WHERE id = 'inv-s2-1'"));
                return std::make_tuple(bill.value(QStringLiteral("remaining_balance")).toDouble(), bill.value(QStringLiteral("status")).toString(),
                                       c.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_owed_figures")).toInt());
            }).result();
        };
        db.run([](SqlConnection &c) {
            c.exec(QStringLiteral("INSERT INTO schools (id, name) VALUES (?, 'Badr Academy')"), {kSchoolKey});
            makeBills(c);
            c.exec(QStringLiteral("UPDATE fee_invoices SET remaining_balance = 7500, status = 'Partial', is_synced = 1 WHERE id = 'inv-s2-1'"));
            SyncReconciler::settlePulled(c, QStringLiteral("fee_invoices"),
                                         {QVariantMap{{QStringLiteral("id"), QStringLiteral("inv-s2-1")}, {QStringLiteral("student_id"), QStringLiteral("s2")}}});
        }).waitForFinished();
        QCOMPARE(std::get<0>(figure()), 27500.0);

        QVERIFY(db.run(&SyncReconciler::settleOwed).result().has_value());
        const auto [waiting, status, owed] = figure();
        QCOMPARE(waiting, 27500.0);
        QCOMPARE(status, QStringLiteral("Unpaid"));
        QVERIFY(owed > 0);
        QVERIFY(!db.run(&SyncReconciler::settleOwed).result().has_value());

        db.run([](SqlConnection &c) { return SyncReconciler::settleBalances(c, true); }).waitForFinished();
        QCOMPARE(figure(), std::make_tuple(7500.0, QStringLiteral("Partial"), 0));
    }

    // The program stops between a pull and the end of its sync: the pull
    // has already placed the surplus (nothing below 0, no money placed
    // nowhere), and the next start finishes the settling it still owed and
    // tells whose money moved.
    void killBetweenPullAndSettleSettlesAtNextStart()
    {
        SyncOffice a(m_cloud.client());
        auto b = std::make_unique<SyncOffice>(m_cloud.client());
        a.write([](SqlConnection &c) { makeBills(c); });
        a.run();
        b->run();
        a.db->run([](SqlConnection &c) { pay(c, kSitasBills, 50000); }).waitForFinished();
        b->db->run([](SqlConnection &c) { pay(c, kSitasBills, 30000); }).waitForFinished();
        a.run();
        for (const QString &table : SyncTables::settledTables()) {
            auto pulled = b->sync->pullTableChanges(table);
            QTRY_VERIFY_WITH_TIMEOUT(pulled.isFinished(), 60000);
            QCOMPARE(pulled.result().failureCount, 0);
        }
        // Hari paid nothing here.
        QMap<QString, double> settled = kSettledRests;
        settled[QStringLiteral("inv-s2-1")] = 27500;
        QCOMPARE(b->db->run(&unexplained).result(), 0);
        QCOMPARE(b->db->run(&rests).result(), settled);

        // The next start: the same file opened again.
        const QString file = b->dir.filePath(QStringLiteral("kolvane.db"));
        b->db.reset();
        DatabaseHelper reopened(file);
        reopened.setFirstOpenJobsEnabled(false);
        SyncController started;
        QVERIFY(done(started.settleOwed(reopened)));
        const QString told = started.notices().join(u'\n');
        QVERIFY2(told.contains(QStringLiteral("Sita Rai")), qPrintable(told));
        QCOMPARE(reopened.run(&rests).result(), settled);
        QCOMPARE(reopened.run(&unexplained).result(), 0);
        QVERIFY(!reopened.run(&SyncReconciler::settleOwed).result().has_value());
    }
};

KOLVANE_TEST_MAIN(TestSyncMoney)
#include "tst_sync_money.moc"
