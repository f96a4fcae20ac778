// Every amount that reaches a money column is a finite figure from 0 to
// 99,99,99,999.99 (an asset's price may go as far below 0): the controllers
// and repositories that store it refuse anything else, whichever page or
// import called them, and store nothing of a refused write.
#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "common/Settle.h"
#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "features/finance/controllers/FeeSetupController.h"
#include "features/finance/controllers/OtherIncomeController.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/AssetRepository.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/staff/data/StaffRepository.h"

using namespace Qt::StringLiterals;

namespace {

// The upper bound, 99,99,99,999.99 in the grouping the messages use; one paisa more makes
// 1000000000.00, the first figure refused.
const double kMax = 999999999.99;


// A repository write on the worker; its error text, or "".
template<class Job>
QString write(TestDatabase &db, Job job)
{
    return settle(db.helper().run(std::move(job)));
}

// The text a clerk would type for the value.
QString typed(double value)
{
    // NaN and infinity have no digits to print, so they are spelled out. Other values are printed
    // without an exponent and with no more decimals than they need: 5000.005 stays "5000.005", and
    // 1e10 becomes "10000000000".
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return u"inf"_s;
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// What one attempt left behind: the error text, empty when the write was accepted, and the number
// of rows found afterwards in the table that the path writes to.
struct Outcome {
    QString message;
    int rows = 0;
};

// Sends the value down the road that path names and reports the outcome. The database is made anew
// for each call, so the rows counted come from this one attempt. A name that matches no branch
// ends in the fee payment at the bottom, so a new path needs its own branch or it would quietly
// test that one.
Outcome store(const QString &path, double value)
{
    TestDatabase db;
    db.exec(u"INSERT INTO students (id, school_id, first_name, last_name, gender, dob_bs, updated_at) "
            "VALUES ('st1', ?, 'Sita', 'Rai', 'Female', '2070-01-01', '2024-01-01')"_s,
            {RecordConventions::kSchoolKey});
    const auto count = [&db](const char *sql) { return db.scalar(QString::fromLatin1(sql)).toInt(); };
    if (path == u"fee setup") {
        FeeSetupController c(db.helper());
        const QString message = settle(c.saveFee(u"Sports"_s, u"Yearly"_s, u"All"_s, typed(value)));
        // Counted by name, so other categories in the table cannot hide a refused write or pass
        // for a stored one.
        return {message, count("SELECT COUNT(*) FROM fee_categories WHERE name = 'Sports'")};
    }
    if (path == u"other income") {
        OtherIncomeController c(db.helper());
        const QString message = settle(c.saveIncome(u"Canteen"_s, QDateTime::currentDateTime(), u"Cash"_s, u"Shop"_s,
                                                    {}, value, {}));
        return {message, count("SELECT COUNT(*) FROM other_income")};
    }
    // Both payroll paths share one call and differ in where the value goes. As a payment it is the
    // last argument with a deduction of 0; as a deduction it stands before a payment of 1000. The
    // other figure and the salary of 30000 are within the bound, so a refusal for the bound can
    // come only from the value under test.
    if (path == u"payroll payment" || path == u"payroll deduction") {
        StaffModel ram;
        ram.id = u"s1"_s;
        ram.firstName = u"Ram"_s;
        ram.lastName = u"Thapa"_s;
        ram.basicSalary = 30000;
        StaffLedgerController c(db.helper());
        const bool payment = path == u"payroll payment";
        const QString message = settle(c.processPayment(0, u"2081-07-01"_s, ram, u"2081-07-30"_s,
                                                        payment ? 0.0 : value, payment ? value : 1000.0));
        return {message, count("SELECT COUNT(*) FROM expenses")};
    }
    if (path == u"staff salary") {
        StaffModel s;
        s.id = u"s1"_s;
        s.firstName = u"Ram"_s;
        s.staffNo = u"2001"_s;
        s.basicSalary = value;
        // The job takes the model by value because it runs on the database's worker and not on
        // this stack frame.
        const QString message = write(db, [s](SqlConnection &c) { StaffRepository(c).registerStaff(s); });
        return {message, count("SELECT COUNT(*) FROM staff")};
    }
    if (path == u"expense") {
        // The expense refers to category 'st', so the category is put in before the write.
        db.exec(u"INSERT INTO expense_categories (id, school_id, name) VALUES ('st', ?, 'Stationery')"_s,
                {RecordConventions::kSchoolKey});
        const QString message = write(db, [value](SqlConnection &c) {
            ExpenseRepository(c).addExpense(u"st"_s, u"Shop"_s, u"Cash"_s, u"B-1"_s, {}, value);
        });
        return {message, count("SELECT COUNT(*) FROM expenses")};
    }
    if (path == u"asset price") {
        AssetModel asset;
        asset.schoolId = RecordConventions::kSchoolKey;
        asset.name = u"Bench"_s;
        asset.category = u"Furniture"_s;
        asset.purchaseDate = u"2024-05-01"_s;
        asset.purchasePrice = value;
        const QString message = write(db, [asset](SqlConnection &c) { AssetRepository(c).addAsset(asset); });
        return {message, count("SELECT COUNT(*) FROM assets")};
    }
    if (path == u"penalty") {
        db.exec(u"INSERT INTO fee_categories (id, school_id, name, amount) VALUES ('pen', ?, 'Fine/Penalty', 0)"_s,
                {RecordConventions::kSchoolKey});
        const QString message = write(db, [value](SqlConnection &c) {
            FeeRepository(c, RecordConventions::kSchoolKey).createManualInvoice(u"Late"_s, u"5"_s, u"st1"_s, u"A"_s, value);
        });
        return {message, count("SELECT COUNT(*) FROM fee_invoices")};
    }
    // The value is a fixed discount over a base fee of 1500. The table expects even the largest
    // figure to be stored, so the bound on money is what is tested here, not the size of the fee.
    if (path == u"scholarship") {
        const QVariantMap record{{u"id"_s, u"sc1"_s}, {u"student_id"_s, u"st1"_s}, {u"name"_s, u"Tuition"_s},
                                 {u"discount_type"_s, u"Fixed"_s}, {u"discount_value"_s, value},
                                 {u"effective_date"_s, u"2024-05-01"_s}, {u"is_active"_s, 1},
                                 {u"base_fee_at_time"_s, 1500}};
        const QString message = write(db, [record](SqlConnection &c) {
            FeeRepository(c, RecordConventions::kSchoolKey).saveBulkScholarships({record});
        });
        return {message, count("SELECT COUNT(*) FROM scholarships")};
    }
    if (path == u"wallet deposit") {
        QString message;
        // The deposit reports failure by its result and puts the reason in message, so the text is
        // dropped when the result is true and the caller can treat any text as a refusal.
        const bool ok = db.run([value, &message](SqlConnection &c) {
            return AdvanceRepository(c, RecordConventions::kSchoolKey).depositAdvance(u"st1"_s, value, u"Cash"_s, {}, u"5"_s, u"A"_s, &message);
        });
        if (ok)
            message.clear();
        return {message, count("SELECT COUNT(*) FROM fee_transactions")};
    }
    // A payment's parts are refused before any bill is read.
    const QString message = write(db, [value](SqlConnection &c) {
        // The bill does not exist, so an amount within the bound still cannot be paid. The test
        // therefore checks for this path only that the error is not the one about the bound.
        FeeRepository(c, RecordConventions::kSchoolKey)
            .processPartialPayment({u"no-such-bill"_s}, u"Cash"_s, 0, 0, value, 0, value);
    });
    return {message, count("SELECT COUNT(*) FROM fee_transactions")};
}

} // namespace

class MoneyBoundsTest : public QObject {
    Q_OBJECT
private slots:
    void amountsOutsideTheBoundAreNotStored_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("refused");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Eleven paths with nine values each, and two more rows for the asset price's lower end,
        // make 101 cases. The path is also the key that store() branches on, so the two lists must
        // be kept alike.
        for (const QString &path : {u"fee setup"_s, u"other income"_s, u"payroll payment"_s, u"payroll deduction"_s,
                                    u"staff salary"_s, u"expense"_s, u"asset price"_s, u"penalty"_s,
                                    u"scholarship"_s, u"wallet deposit"_s, u"fee payment"_s}) {
            const QByteArray name = path.toUtf8();
            // Only an asset's price may stand below 0.
            QTest::newRow(name + ": -1") << path << -1.0 << (path != u"asset price");
            QTest::newRow(name + ": 10^25") << path << 1e25 << true;
            QTest::newRow(name + ": inf") << path << inf << true;
            // NaN compares false with any number, so a check written only as "below 0 or above the
            // largest" would let it through; this row guards against that.
            QTest::newRow(name + ": NaN") << path << nan << true;
            QTest::newRow(name + ": largest") << path << kMax << false;
            QTest::newRow(name + ": a paisa more") << path << 1000000000.0 << true;
            // Finer than a paisa is refused, not rounded, whoever calls the store; the
            // payroll's deduction is worked out, not typed, and is held to the paisa instead.
            const bool worked = path == u"payroll deduction";
            QTest::newRow(name + ": 5000.005") << path << 5000.005 << !worked;
            QTest::newRow(name + ": 0.001") << path << 0.001 << !worked;
            // A payment of 0 pays nothing; a price or a fee of 0 is a figure like any other.
            const bool payment = path.startsWith(u"payroll payment") || path == u"other income" || path == u"expense"
                                 || path == u"penalty" || path == u"wallet deposit" || path == u"fee payment";
            QTest::newRow(name + ": 0") << path << 0.0 << payment;
        }
        // The lower end mirrors the upper one: -999999999.99 is taken and -1000000000.00, one
        // paisa further, is not.
        QTest::newRow("asset price: a paisa below the lowest") << u"asset price"_s << -1000000000.0 << true;
        QTest::newRow("asset price: lowest") << u"asset price"_s << -kMax << false;
    }

    void amountsOutsideTheBoundAreNotStored()
    {
        QFETCH(QString, path);
        QFETCH(double, value);
        QFETCH(bool, refused);
        const Outcome out = store(path, value);
        // A refusal needs both an error text and an empty table; a write that reports an error but
        // leaves its row behind fails here.
        if (refused) {
            QVERIFY2(!out.message.isEmpty(), "stored");
            QCOMPARE(out.rows, 0);
            return;
        }
        // The largest figure passes the bound; a payment of it still meets the
        // payroll's own net-due rule and the payment its missing bill.
        QVERIFY2(!out.message.contains(u"99,99,99,999.99"_s), qPrintable(out.message));
        // For these paths the rules named above may still refuse the amount, so neither an empty
        // message nor a stored row can be asked of them.
        if (path.startsWith(u"payroll") || path == u"fee payment")
            return;
        QVERIFY2(out.message.isEmpty(), qPrintable(out.message));
        // Exactly one row: a write that was accepted must not be stored twice either.
        QCOMPARE(out.rows, 1);
    }

    // The refusal names the field a clerk filled in.
    void refusalNamesTheField()
    {
        // The whole text is compared, field name and figure included. The offending figure is
        // printed without grouping, while the limit is printed grouped.
        QCOMPARE(store(u"payroll deduction"_s, -5000).message, u"Deduction: -5000 is below 0"_s);
        QCOMPARE(store(u"payroll payment"_s, -5000).message, u"Paying: -5000 is below 0"_s);
        QCOMPARE(store(u"staff salary"_s, -28000).message, u"Basic Salary: -28000 is below 0"_s);
        QCOMPARE(store(u"other income"_s, 1e10).message, u"Amount: 10000000000 is more than 99,99,99,999.99"_s);
        QCOMPARE(store(u"fee setup"_s, 1e10).message, u"Amount: 10000000000 is more than 99,99,99,999.99"_s);
        // Not a number is said so, not taken for a figure below 0.
        QCOMPARE(store(u"fee payment"_s, std::numeric_limits<double>::quiet_NaN()).message,
                 u"Cash: \"nan\" is not a number"_s);
        QCOMPARE(store(u"fee payment"_s, 5000.005).message,
                 u"Cash: 5000.005 has more than two decimals"_s);
        QCOMPARE(store(u"penalty"_s, 0).message, u"Penalty Amount: an amount of 0 is not a payment"_s);
    }

    // A salary stored before amounts had a bound is not paid out.
    void oversizedStoredSalaryIsNotPaid()
    {
        TestDatabase db;
        StaffModel ram;
        ram.id = u"s1"_s;
        ram.firstName = u"Ram"_s;
        ram.basicSalary = 1e18;
        StaffLedgerController c(db.helper());
        // Salary and payment are both too large here, and the message names the payment, so the
        // payment is checked before the salary.
        QCOMPARE(settle(c.processPayment(0, u"2081-07-01"_s, ram, u"2081-07-30"_s, 0, 1e18)),
                 u"Paying: 1000000000000000000 is more than 99,99,99,999.99"_s);
        // With a payment of 5000 the first check passes and the salary itself is refused, though
        // the sum to be paid is an ordinary one.
        QCOMPARE(settle(c.processPayment(0, u"2081-07-01"_s, ram, u"2081-07-30"_s, 0, 5000)),
                 u"Basic Salary: 1000000000000000000 is more than 99,99,99,999.99"_s);
        // Counted after both attempts, so neither may have left an expense behind.
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM expenses"_s).toInt(), 0);
    }
};

KOLVANE_TEST_MAIN(MoneyBoundsTest)
#include "tst_money_bounds.moc"
