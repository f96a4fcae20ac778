/*
 * Tests the two repositories that move money: FeeRepository, which spreads a payment over
 * invoices, and AdvanceRepository, which fills a student's wallet. Each test starts from a
 * PaymentFixture, calls a repository on the database's connection through db.run(), and reads the
 * tables back with plain SQL. A payment takes its invoices in the order of the ids given and
 * leaves one transaction, plus a wallet log if credit was used. For refusals, a text snapshot of
 * the tables is taken before the call and must be identical after it.
 */
#include <QTest>

#include "FeeFixture.h"
#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "core/utils/Decimal.h"
#include "core/utils/NepalDay.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/FeeRepository.h"

using namespace Qt::StringLiterals;

namespace {

const QString kKey = RecordConventions::kSchoolKey;

// The arguments of one payment, with defaults so that a test spells out just what it needs. The
// amounts run wallet, bank, cash, discount; all are doubles, so the compiler does not notice a
// swapped pair.
struct Payment {
    Payment(QStringList ids, double wallet, double bank, double cash, double discount = 0,
            QString method = u"Cash"_s, QString reference = {})
        : ids(std::move(ids)), wallet(wallet), bank(bank), cash(cash), discount(discount), method(std::move(method)),
          reference(std::move(reference))
    {
    }
    QStringList ids;
    double wallet, bank, cash, discount;
    QString method;
    QString reference;
};

// A school with student "s1" (grade 5, section A), categories "c" and two
// invoices A (1000) and B (500) raised in insertion order.
struct PaymentFixture : FeeFixture {
    PaymentFixture()
    {
        addStudent(u"s1"_s, u"5"_s, u"active"_s, QVariant(), u"7"_s);
        addCategory(u"c"_s, u"Tuition"_s, u"Monthly"_s, 1000);
        addInvoice(u"A"_s, 1000);
        addInvoice(u"B"_s, 500);
    }

    // A negative rest means that the whole due is still open. Bills start with is_synced = 1, so a
    // test can see whether a payment touched them.
    void addInvoice(const QString &id, double due, double rest = -1, const QString &status = u"Unpaid"_s)
    {
        db.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, "
                "fee_name, billing_month, amount_due, remaining_balance, status, updated_at, is_synced) "
                "VALUES (?, ?, 's1', '5', 'A', 'c', 'Tuition', '2024-07', ?, ?, ?, ?, 1)"_s,
                {id, kKey, due, rest < 0 ? due : rest, status, stamp()});
    }

    // Inserts the wallet row under a fixed id, so it is meant to be called once per fixture.
    void setWallet(double balance)
    {
        db.exec(u"INSERT INTO student_credits (id, school_id, student_id, balance, updated_at) VALUES "
                "('w1', ?, 's1', ?, ?)"_s,
                {kKey, balance, stamp()});
    }

    // Returns the transaction id, or nullopt when there was nothing to settle. The total handed
    // over is the money alone, cash + bank + wallet; the discount travels separately. An AppError
    // thrown inside reaches the caller.
    std::optional<QString> pay(const Payment &p)
    {
        return db.run([p](SqlConnection &c) {
            FeeRepository repo(c, kKey);
            return repo.processPartialPayment(p.ids, p.method, p.wallet, p.bank, p.cash, p.discount,
                                              p.cash + p.bank + p.wallet, p.reference);
        });
    }

    // If the id is unknown this gives an empty map, whose values read as 0 or empty text.
    QVariantMap invoice(const QString &id)
    {
        return db.query(u"SELECT * FROM fee_invoices WHERE id = ?"_s, {id}).value(0);
    }

    // Everything a payment may touch, to prove a refused one changed nothing.
    QString snapshot()
    {
        QStringList out;
        for (const QString &table : {u"fee_invoices"_s, u"fee_transactions"_s, u"student_credits"_s,
                                     u"student_credit_logs"_s}) {
            // Sorting by id and the key order of QVariantMap make the text the same for the same
            // data, so two snapshots can be compared as strings.
            for (const QVariantMap &row : db.query(u"SELECT * FROM "_s + table + u" ORDER BY id"_s)) {
                QStringList cells;
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    cells << it.key() + u'=' + it.value().toString();
                out << table + u": "_s + cells.join(u' ');
            }
        }
        return out.join(u'\n');
    }

    // The lambda copies the error pointer, not the string. That works because run() hands back the
    // result, so the caller's string is still alive when it is written.
    bool deposit(const QString &student, double amount, const QString &method, const QString &ref,
                 QString *error = nullptr)
    {
        return db.run([=](SqlConnection &c) {
            AdvanceRepository repo(c, kKey);
            return repo.depositAdvance(student, amount, method, ref, u"5"_s, u"A"_s, error);
        });
    }
};

} // namespace

// Three outcomes without a payment are told apart: nullopt if no invoice was found, AppError if
// the amounts are refused, and false with a message for a deposit.
class FeePaymentsTest : public QObject {
    Q_OBJECT
private slots:
    void discountThenMoneyInOrder();
    void nothingToSettleWritesNothing_data();
    void nothingToSettleWritesNothing();
    void missingMiddleIdAndSpentPools();
    void paisaNoiseCountsAsPaid();
    void halfPaisaRests_data();
    void halfPaisaRests();
    void walletDrainedToUnderAPaisa();
    void refusedPaymentsWriteNothing_data();
    void refusedPaymentsWriteNothing();
    void walletUseLogsOneUsage();
    void depositsFillTheWallet();
    void refusedDeposits_data();
    void refusedDeposits();
    void schoolInfo();
};

void FeePaymentsTest::discountThenMoneyInOrder()
{
    PaymentFixture fx;
    // 200 off and 1000 in cash settle 1200 together: A takes its 1000, and the other 200 lower B
    // from 500 to 300. The reference is given with spaces around it and is expected back trimmed.
    const auto id = fx.pay({{u"A"_s, u"B"_s}, 0, 0, 1000, 200, u"Split/Bank"_s, u" TX-9 "_s});
    QVERIFY(id);

    const QVariantMap a = fx.invoice(u"A"_s);
    const QVariantMap b = fx.invoice(u"B"_s);
    QCOMPARE(a.value(u"status"_s).toString(), u"Paid"_s);
    QCOMPARE(a.value(u"remaining_balance"_s).toDouble(), 0.0);
    QCOMPARE(b.value(u"status"_s).toString(), u"Partial"_s);
    QCOMPARE(b.value(u"remaining_balance"_s).toDouble(), 300.0);
    QCOMPARE(b.value(u"is_synced"_s).toInt(), 0); // pushed again by the next sync

    const QList<QVariantMap> rows = fx.db.query(u"SELECT * FROM fee_transactions"_s);
    QCOMPARE(rows.size(), 1);
    const QVariantMap t = rows.first();
    QCOMPARE(t.value(u"id"_s).toString(), *id);
    QCOMPARE(t.value(u"student_id"_s).toString(), u"s1"_s);
    QCOMPARE(t.value(u"student_grade"_s).toString(), u"5"_s);
    // total_amount counts the discount, paid_amount does not: 1200 against 1000.
    QCOMPARE(t.value(u"total_amount"_s).toDouble(), 1200.0);
    QCOMPARE(t.value(u"discount_amount"_s).toDouble(), 200.0);
    QCOMPARE(t.value(u"paid_amount"_s).toDouble(), 1000.0);
    QCOMPARE(t.value(u"invoice_ids"_s).toString(), u"A,B"_s);
    QCOMPARE(t.value(u"payment_method"_s).toString(), u"Split/Bank"_s);
    QCOMPARE(t.value(u"bank_ref_no"_s).toString(), u"TX-9"_s);
    // One instant for the whole payment; its own date carries Nepal's offset.
    const QString paidAt = t.value(u"payment_date"_s).toString();
    QVERIFY2(paidAt.endsWith(u"+05:45"_s), qPrintable(paidAt));
    // The two columns write the time in different forms, so they are compared as instants. The
    // invoices' updated_at must match the transaction's exactly.
    QCOMPARE(NepalDay::instantOf(paidAt), NepalDay::instantOf(t.value(u"updated_at"_s).toString()));
    QCOMPARE(a.value(u"updated_at"_s), t.value(u"updated_at"_s));
    QCOMPARE(b.value(u"updated_at"_s), t.value(u"updated_at"_s));
}

void FeePaymentsTest::nothingToSettleWritesNothing_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("empty list") << QStringList();
    // A exists and could be paid, yet a missing first id stops the whole payment. A missing id
    // further along is merely skipped, as missingMiddleIdAndSpentPools() shows.
    QTest::newRow("first id missing") << QStringList{u"nope"_s, u"A"_s};
}

void FeePaymentsTest::nothingToSettleWritesNothing()
{
    QFETCH(QStringList, ids);
    PaymentFixture fx;
    const QString before = fx.snapshot();
    // This case is reported by the return value, not by an exception.
    QCOMPARE(fx.pay({ids, 0, 0, 500}), std::nullopt);
    QCOMPARE(fx.snapshot(), before);
}

void FeePaymentsTest::missingMiddleIdAndSpentPools()
{
    PaymentFixture fx;
    fx.addInvoice(u"C"_s, 300);
    // 1500 is used up by A (1000) and B (500), so nothing reaches C.
    QVERIFY(fx.pay({{u"A"_s, u"gone"_s, u"B"_s, u"C"_s}, 0, 0, 1500}));
    QCOMPARE(fx.invoice(u"B"_s).value(u"status"_s).toString(), u"Paid"_s);
    const QVariantMap c = fx.invoice(u"C"_s);
    QCOMPARE(c.value(u"status"_s).toString(), u"Unpaid"_s);
    // An invoice that receives nothing is not written at all: it keeps its old timestamp and its
    // synced mark.
    QCOMPARE(c.value(u"updated_at"_s).toString(), fx.stamp());
    QCOMPARE(c.value(u"is_synced"_s).toInt(), 1);
    // The ids are recorded as they were passed, including the one that matched no invoice.
    QCOMPARE(fx.db.scalar(u"SELECT invoice_ids FROM fee_transactions"_s).toString(), u"A,gone,B,C"_s);
}

void FeePaymentsTest::paisaNoiseCountsAsPaid()
{
    PaymentFixture fx;
    fx.addInvoice(u"P1"_s, 102.50);
    fx.addInvoice(u"P2"_s, 481.30);
    // 102.50 + 481.30 = 583.80 exactly in decimals, but subtracting such values as doubles can
    // leave a tiny rest. That must not keep a bill open.
    QVERIFY(fx.pay({{u"P1"_s, u"P2"_s}, 0, 0, 583.80}));
    for (const QString &id : {u"P1"_s, u"P2"_s}) {
        QCOMPARE(fx.invoice(id).value(u"status"_s).toString(), u"Paid"_s);
        QCOMPARE(fx.invoice(id).value(u"remaining_balance"_s).toDouble(), 0.0);
    }
}

void FeePaymentsTest::halfPaisaRests_data()
{
    QTest::addColumn<double>("due");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("cash");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("rest");
    // In doubles the first leaves 0.00499999… and the second 0.00500000…1.
    QTest::newRow("1000.005 less 1000") << 1000.005 << 0.0 << 1000.0 << u"Partial"_s << 0.005;
    QTest::newRow("8.005 less 8") << 8.005 << 0.0 << 8.0 << u"Partial"_s << 0.005;
    // The half paisa is reached in two steps here, 64.005 - 4 - 60 = 0.005, so the discount must
    // not round it away.
    QTest::newRow("through the discount") << 64.005 << 4.0 << 60.0 << u"Partial"_s << 0.005;
    // The other side of the limit: 0.0049 is under 0.005, so the bill is closed and the rest is
    // stored as 0.
    QTest::newRow("below half a paisa is settled") << 100.0049 << 0.0 << 100.0 << u"Paid"_s << 0.0;
}

void FeePaymentsTest::halfPaisaRests()
{
    QFETCH(double, due);
    QFETCH(double, discount);
    QFETCH(double, cash);
    PaymentFixture fx;
    fx.addInvoice(u"H"_s, due);
    QVERIFY(fx.pay({{u"H"_s}, 0, 0, cash, discount}));
    const QVariantMap bill = fx.invoice(u"H"_s);
    QTEST(bill.value(u"status"_s).toString(), "status");
    QTEST(bill.value(u"remaining_balance"_s).toDouble(), "rest");
}

void FeePaymentsTest::walletDrainedToUnderAPaisa()
{
    PaymentFixture fx;
    // Taking 100 leaves 0.004, which must stay in the wallet and not be rounded to 0.
    fx.setWallet(100.004);
    QVERIFY(fx.pay({{u"A"_s}, 100, 0, 900}));
    QCOMPARE(fx.invoice(u"A"_s).value(u"status"_s).toString(), u"Paid"_s);
    QCOMPARE(fx.db.scalar(u"SELECT balance FROM student_credits"_s).toDouble(), 0.004);
    // The log adds up to the paisa and beyond: previous − amount = new.
    const QVariantMap log = fx.db.query(u"SELECT * FROM student_credit_logs"_s).value(0);
    // Turns the stored doubles into Decimal, so the subtraction below is checked exactly and not
    // within a tolerance.
    const auto exact = [&log](const QString &key) { return *Decimal::fromDouble(log.value(key).toDouble()); };
    QCOMPARE(exact(u"previous_balance"_s) - exact(u"amount"_s), exact(u"new_balance"_s));
    QCOMPARE(exact(u"new_balance"_s), *Decimal::fromText(u"0.004"));

    // What is left is finer than a paisa: no payment takes it, and a try writes nothing.
    fx.addInvoice(u"T"_s, 0.05);
    QVERIFY_THROWS_EXCEPTION(AppError, fx.pay({{u"T"_s}, 0.004, 0, 0}));
    QCOMPARE(fx.db.scalar(u"SELECT balance FROM student_credits"_s).toDouble(), 0.004);
    QCOMPARE(fx.invoice(u"T"_s).value(u"status"_s).toString(), u"Unpaid"_s);
}

void FeePaymentsTest::refusedPaymentsWriteNothing_data()
{
    QTest::addColumn<double>("wallet");
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("discount");
    // 300 + 700 is well within the 1500 owed, so the short wallet is the one reason to refuse.
    QTest::newRow("wallet 300 on a balance of 200") << 300.0 << 700.0 << 0.0;
    QTest::newRow("negative cash") << 0.0 << -5.0 << 0.0;
    QTest::newRow("negative discount") << 0.0 << 100.0 << -5.0;
    // The two bills come to 1500. A surplus of 0.02 is refused, while walletUseLogsOneUsage()
    // shows that 0.01 still passes.
    QTest::newRow("money left over 0.02") << 0.0 << 1500.02 << 0.0;
    // The same limit holds for a discount with no money at all.
    QTest::newRow("discount left over 0.02") << 0.0 << 0.0 << 1500.02;
}

void FeePaymentsTest::refusedPaymentsWriteNothing()
{
    QFETCH(double, wallet);
    QFETCH(double, cash);
    QFETCH(double, discount);
    PaymentFixture fx;
    // Every row gets a wallet, so the snapshot also shows that the balance was not drawn on before
    // the refusal.
    fx.setWallet(200);
    const QString before = fx.snapshot();
    QVERIFY_THROWS_EXCEPTION(AppError, fx.pay({{u"A"_s, u"B"_s}, wallet, 0, cash, discount}));
    QCOMPARE(fx.snapshot(), before);
}

void FeePaymentsTest::walletUseLogsOneUsage()
{
    PaymentFixture fx;
    fx.setWallet(500);
    // 300 + 700.01 is 1000.01 for a bill of 1000. The wallet still gives exactly 300, so the
    // surplus does not come back as credit.
    const auto id = fx.pay({{u"A"_s}, 300, 0, 700.01});
    QVERIFY(id); // a 0.01 surplus is accepted
    QCOMPARE(fx.db.scalar(u"SELECT balance FROM student_credits"_s).toDouble(), 200.0);
    const QList<QVariantMap> logs = fx.db.query(u"SELECT * FROM student_credit_logs"_s);
    QCOMPARE(logs.size(), 1);
    const QVariantMap log = logs.first();
    QCOMPARE(log.value(u"type"_s).toString(), u"USAGE"_s);
    QCOMPARE(log.value(u"transaction_id"_s).toString(), *id);
    QCOMPARE(log.value(u"amount"_s).toDouble(), 300.0);
    QCOMPARE(log.value(u"previous_balance"_s).toDouble(), 500.0);
    QCOMPARE(log.value(u"new_balance"_s).toDouble(), 200.0);
    QCOMPARE(log.value(u"remarks"_s).toString(), u"Used credit for fees"_s);
    // The part paid from the wallet is kept on the transaction as well, in advance_amount.
    QCOMPARE(fx.db.scalar(u"SELECT advance_amount FROM fee_transactions"_s).toDouble(), 300.0);
}

void FeePaymentsTest::depositsFillTheWallet()
{
    PaymentFixture fx;
    QVERIFY(fx.deposit(u"s1"_s, 1000, u"Bank"_s, u"TX-1"_s));
    // The second deposit must raise the balance of the existing wallet row and not add another:
    // 1000 + 250 = 1250 in one row.
    QVERIFY(fx.deposit(u"s1"_s, 250, u"Cash"_s, QString()));

    QCOMPARE(fx.count(u"SELECT COUNT(*) FROM student_credits"_s), 1);
    const double balance = fx.db.run([](SqlConnection &c) { return AdvanceRepository(c, kKey).getStudentBalance(u"s1"_s); });
    QCOMPARE(balance, 1250.0);

    // A deleted movement stays in the history; newest first.
    fx.db.exec(u"INSERT INTO student_credit_logs (id, school_id, student_id, type, amount, updated_at, is_deleted) "
               "VALUES ('old', ?, 's1', 'DEPOSIT', 5, '2020-01-01T00:00:00.000', 1)"_s,
               {kKey});
    const QList<QVariantMap> logs =
        fx.db.run([](SqlConnection &c) { return AdvanceRepository(c, kKey).getStudentCreditLogs(u"s1"_s); });
    // Two deposits plus the deleted entry, which sorts last because it is dated 2020.
    QCOMPARE(logs.size(), 3);
    QCOMPARE(logs.at(2).value(u"id"_s).toString(), u"old"_s);
    const QVariantMap cash = logs.at(0);
    const QVariantMap bank = logs.at(1);
    QCOMPARE(bank.value(u"remarks"_s).toString(), u"Advance Deposit via Bank TX-1"_s);
    // With no reference the remark ends in a space; the counter shows it that way too.
    QCOMPARE(cash.value(u"remarks"_s).toString(), u"Advance Deposit via Cash "_s);
    QCOMPARE(cash.value(u"previous_balance"_s).toDouble(), 1000.0);
    QCOMPARE(cash.value(u"new_balance"_s).toDouble(), 1250.0);

    // The log entry points to its transaction through transaction_id. No fee is settled, so
    // total_amount is 0 while paid_amount holds the 1000.
    const QVariantMap t = fx.db.query(u"SELECT * FROM fee_transactions WHERE id = ?"_s,
                                      {bank.value(u"transaction_id"_s)}).value(0);
    QCOMPARE(t.value(u"total_amount"_s).toDouble(), 0.0);
    QCOMPARE(t.value(u"paid_amount"_s).toDouble(), 1000.0);
    QCOMPARE(t.value(u"bank_amount"_s).toDouble(), 1000.0);
    QCOMPARE(t.value(u"cash_amount"_s).toDouble(), 0.0);
    QCOMPARE(t.value(u"bank_ref_no"_s).toString(), u"TX-1"_s);
    QCOMPARE(t.value(u"updated_at"_s), bank.value(u"updated_at"_s));
}

void FeePaymentsTest::refusedDeposits_data()
{
    QTest::addColumn<QString>("student");
    QTest::addColumn<double>("amount");
    // The amount is valid, so the refusal can come only from the student. The next two rows turn
    // this around.
    QTest::newRow("unknown student") << u"ghost"_s << 100.0;
    QTest::newRow("negative") << u"s1"_s << -5.0;
    QTest::newRow("zero") << u"s1"_s << 0.0;
}

void FeePaymentsTest::refusedDeposits()
{
    QFETCH(QString, student);
    QFETCH(double, amount);
    PaymentFixture fx;
    const QString before = fx.snapshot();
    QString error;
    // A refused deposit returns false and explains itself in the string; unlike a refused payment,
    // it does not throw.
    QVERIFY(!fx.deposit(student, amount, u"Cash"_s, QString(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(fx.snapshot(), before);
}

void FeePaymentsTest::schoolInfo()
{
    PaymentFixture fx;
    const auto info = fx.db.run([](SqlConnection &c) { return AdvanceRepository(c, kKey).getSchoolInfo(); });
    QVERIFY(info);
    QCOMPARE(info->value(u"name"_s).toString(), u"Test School"_s);
    // A database in which no school is found must give nullopt, not an empty map.
    TestDatabase empty(false);
    QCOMPARE(empty.run([](SqlConnection &c) { return AdvanceRepository(c, kKey).getSchoolInfo(); }), std::nullopt);
}

KOLVANE_TEST_MAIN(FeePaymentsTest)
#include "tst_fee_payments.moc"
