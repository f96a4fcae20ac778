// Every money field reads a typed amount alike, through the road its page
// takes to the store: grouped figures are taken, more than two decimals and
// texts that are no figure ("nan", "inf") or carry a sign ("-0") are refused
// with the reason, a payment of 0 is no payment, and what is stored is what was typed.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "common/Settle.h"
#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/utils/AppError.h"
#include "core/utils/ImportRow.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "features/finance/controllers/FeeSetupController.h"
#include "features/finance/controllers/OtherIncomeController.h"
#include "features/finance/controllers/PenaltyController.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/screens/AddExpenseScreen.h"
#include "features/finance/screens/AdvancePaymentScreen.h"
#include "features/finance/screens/OtherIncomeDialog.h"
#include "features/finance/screens/StaffLedgerScreen.h"
#include "features/finance/utils/FeeCollectionMath.h"
#include "features/payroll/PayrollFixture.h"
#include "features/students/controllers/StudentRegistrationController.h"
#include "features/transport/controllers/StopController.h"
#include "features/transport/screens/StopDialogs.h"
#include "features/transport/screens/VehicleDialogs.h"

using namespace Qt::StringLiterals;

namespace {

// Finds a widget by type and object name at any depth below parent. A missing one ends the whole
// run with its name, so callers use the result without a null check and a renamed field shows up
// at once.
template<class T>
T *child(QWidget &parent, const QString &name)
{
    T *found = parent.findChild<T *>(name);
    if (!found)
        qFatal("missing %s", qPrintable(name));
    return found;
}

// Types as a clerk would, key by key, after clearing what the field held. The payroll's Paying
// field is filled this way; the other forms set the whole text at once with setText.
void typeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// KOLVANE_SHOTS=<folder>: a picture of the form with its refusal, to look at.
void shoot(QWidget &widget, const QString &name, const QString &typed)
{
    const QString shots = qEnvironmentVariable("KOLVANE_SHOTS");
    // One text out of the table is enough for a picture per form; without this check every row
    // would overwrite the same file.
    if (shots.isEmpty() || typed != u"5000.005")
        return;
    // Gives the form time to lay out and paint the refusal before it is grabbed.
    QTest::qWait(100);
    widget.grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
}

// The refusal shown for the typed text, and the amount stored ("" when none).
struct Outcome {
    QString message;
    QString stored;
};

// The first value the query yields as text in its shortest form, such as "30000.0" or "1500.5". No
// row and a NULL both give an empty string, which is what the table expects after a refusal.
QString storedAmount(TestDatabase &db, const QString &sql)
{
    const QVariant v = db.scalar(sql);
    return v.isValid() && !v.isNull() ? MoneyText::shortest(v.toDouble()) : QString();
}

// Grade 5 and section A are the same values that the penalty and the wallet deposit pass along
// with this student's id.
void addStudent(TestDatabase &db)
{
    db.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, updated_at) "
            "VALUES ('st1', ?, 'Sita', 'Rai', '5', 'A', '2024-01-01')"_s,
            {RecordConventions::kSchoolKey});
}

Outcome feeSetup(TestDatabase &db, const QString &typed)
{
    FeeSetupController c(db.helper());
    const QString message = settle(c.saveFee(u"Sports"_s, u"Yearly"_s, u"All"_s, typed));
    return {message, storedAmount(db, u"SELECT amount FROM fee_categories WHERE name = 'Sports'"_s)};
}

// The counter checks the typed cash as the page does, then the store takes the payment.
Outcome feeCounter(TestDatabase &db, const QString &typed)
{
    // The bill of 200000 is above the largest amount the table expects to be taken, 100000, so no
    // accepted text is turned away for paying more than is due.
    addStudent(db);
    db.exec(u"INSERT INTO fee_categories (id, school_id, name, amount) VALUES ('c', ?, 'Tuition', 200000)"_s,
            {RecordConventions::kSchoolKey});
    db.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
            "remaining_balance, status, updated_at) VALUES ('inv', ?, 'st1', 'c', 'Tuition', '2024-07', 200000, "
            "200000, 'Unpaid', '2024-01-01')"_s,
            {RecordConventions::kSchoolKey});
    namespace Math = FeeCollectionMath;
    // The text passes three gates in turn: it must read as an amount, the amount must be valid
    // against the 200000 due, and the store must take it. The first gate that refuses supplies the
    // message, and nothing is written before the third.
    const std::optional<double> cash = Math::readTyped(typed);
    if (!cash)
        return {Math::notAnAmountMessage(u"CASH PAYMENT"_s, typed), {}};
    if (const auto refused = Math::validatePayment(*cash, 200000, 0))
        return {*refused, {}};
    // cash holds a value by here, as both early returns are behind it, and the job carries its own
    // copy to the worker.
    const QString message = settle(db.helper().run([cash](SqlConnection &c) {
        FeeRepository(c, RecordConventions::kSchoolKey)
            .processPartialPayment({u"inv"_s}, u"Cash"_s, 0, 0, *cash, 0, *cash, {});
    }));
    return {message, storedAmount(db, u"SELECT paid_amount FROM fee_transactions"_s)};
}

Outcome penalty(TestDatabase &db, const QString &typed)
{
    addStudent(db);
    db.exec(u"INSERT INTO fee_categories (id, school_id, name, amount) VALUES ('pen', ?, 'Fine/Penalty', 0)"_s,
            {RecordConventions::kSchoolKey});
    PenaltyController c(db.helper());
    StudentModel sita;
    sita.id = u"st1"_s;
    sita.grade = u"5"_s;
    sita.section = u"A"_s;
    // The penalty is raised against the selected student, so the selection comes before
    // applyPenalty.
    c.select(sita);
    // Both spies are in place before the call, so a signal sent at once is not missed. Waiting for
    // either one ends the wait on success and on failure alike.
    QSignalSpy failed(&c, &PenaltyController::failed);
    QSignalSpy applied(&c, &PenaltyController::applied);
    c.applyPenalty(u"Late Fee"_s, typed);
    if (!QTest::qWaitFor([&] { return failed.size() + applied.size() > 0; }, 5000))
        return {u"the penalty never finished"_s, {}};
    // The first argument of failed is the text shown to the clerk; when the signal was not sent
    // the message stays empty.
    return {failed.isEmpty() ? QString() : failed.first().first().toString(),
            storedAmount(db, u"SELECT amount_due FROM fee_invoices"_s)};
}

Outcome expense(TestDatabase &db, const QString &typed)
{
    db.exec(u"INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES ('st', ?, 'Stationery', "
            "'2024-01-01T00:00:00.000')"_s,
            {RecordConventions::kSchoolKey});
    AddExpenseScreen screen(db.helper(), [] {}, {});
    screen.show();
    // The form seeds the default categories beside the school's own.
    auto *category = child<QComboBox>(screen, u"categoryField"_s);
    // The categories arrive after the form is shown. Choosing before then would find no entry, and
    // the save could be refused for the category instead of the amount.
    if (!QTest::qWaitFor([&] { return category->findText(u"Stationery"_s) >= 0; }, 5000))
        return {u"the categories never loaded"_s, {}};
    category->setCurrentIndex(category->findText(u"Stationery"_s));
    // The recipient, reference and remarks are filled in below with ordinary texts, so that the
    // amount is the one field in question.
    child<QLineEdit>(screen, u"amountField"_s)->setText(typed);
    child<QLineEdit>(screen, u"recipientField"_s)->setText(u"Shop"_s);
    child<QLineEdit>(screen, u"referenceField"_s)->setText(u"B-1"_s);
    child<QPlainTextEdit>(screen, u"remarksField"_s)->setPlainText(u"pens"_s);
    // The wait after the click ends as soon as a row appears. A refused amount adds none and takes
    // the full 300 ms, so running out of time is not an error here.
    QTest::mouseClick(child<QPushButton>(screen, u"saveExpenseButton"_s), Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return db.scalar(u"SELECT COUNT(*) FROM expenses"_s).toInt() > 0; }, 300);
    shoot(screen, u"expense"_s, typed);
    // The label is read whether or not a row was stored, so an error left standing beside a saved
    // expense fails the test.
    return {child<QLabel>(screen, u"amountError"_s)->text(), storedAmount(db, u"SELECT amount FROM expenses"_s)};
}

Outcome otherIncome(TestDatabase &db, const QString &typed)
{
    // The dialog works through this controller, which is declared first so that it outlives the
    // dialog.
    OtherIncomeController controller(db.helper());
    OtherIncomeDialog dialog(controller);
    dialog.show();
    child<QLineEdit>(dialog, u"categoryField"_s)->setText(u"Canteen"_s);
    child<QLineEdit>(dialog, u"amountField"_s)->setText(typed);
    QTest::mouseClick(child<QPushButton>(dialog, u"saveTransactionButton"_s), Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return db.scalar(u"SELECT COUNT(*) FROM other_income"_s).toInt() > 0; }, 300);
    shoot(dialog, u"other_income"_s, typed);
    return {child<QLabel>(dialog, u"amountError"_s)->text(), storedAmount(db, u"SELECT amount FROM other_income"_s)};
}

// The payroll's Paying field: the Cash row carries what was typed; the
// Accrual row books the month's earnings whatever is paid.
Outcome payroll(const QString &typed)
{
    // The clock stands on the last day that is marked present, so the month's report has 30 days
    // of attendance. With a salary of 200000 the largest accepted payment, 100000, stays within
    // what was earned.
    setNepalNow(NepaliDateTime(2081, 7, 30, 10, 0));
    PayrollDb db;
    db.addStaff(u"s1"_s, u"Ram"_s, u"Thapa"_s, 200000);
    db.markPresent(u"s1"_s, 2081, 7, 30);
    StaffLedgerScreen screen(db.helper());
    screen.resize(1280, 800);
    screen.show();
    // The page builds its parts as data comes in: first the generate button, then, after the
    // click, a pay button for the staff member. Each must be waited for before it can be clicked.
    if (!QTest::qWaitFor([&] { return screen.findChild<QPushButton *>(u"generateButton"_s); }, 5000))
        return {u"the page never loaded"_s, {}};
    QTest::qWait(100);
    QTest::mouseClick(child<QPushButton>(screen, u"generateButton"_s), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return screen.findChild<QPushButton *>(u"payButton_s1"_s); }, 5000))
        return {u"the report never came"_s, {}};
    auto *bar = screen.findChild<MessageBar *>();
    // A known text is put in the bar first. Any other text after the click is then the answer to
    // this payment and not something left over from loading the page.
    bar->showInfo(u"-"_s);
    // Set before the click, since a question box would otherwise wait for an answer that nobody
    // gives.
    MessageBoxes::setAutoAnswer(QMessageBox::Yes);
    typeInto(child<QLineEdit>(screen, u"payingField_s1"_s), typed);
    QTest::mouseClick(child<QPushButton>(screen, u"payButton_s1"_s), Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return bar->text() != u"-" || screen.findChild<QLabel *>(u"paidMark_s1"_s); }, 5000);
    // Without the filter on Cash the accrual's amount could be read in place of the payment.
    const QString cash = storedAmount(db, u"SELECT amount FROM expenses WHERE payment_method = 'Cash'"_s);
    shoot(screen, u"payroll"_s, typed);
    // A bar that still shows the mark means that no refusal was given, so it is reported as an
    // empty message.
    return {bar->text() == u"-" ? QString() : bar->text(), cash};
}

// The road has two halves: the screen reads the text and sends a signal with the amount, and the
// repository stores that amount. The test joins them by hand, so a refusal may come from either
// half.
Outcome walletDeposit(TestDatabase &db, const QString &typed)
{
    addStudent(db);
    AdvancePaymentScreen screen;
    QSignalSpy requested(&screen, &AdvancePaymentScreen::depositRequested);
    child<QLineEdit>(screen, u"depositAmountField"_s)->setText(typed);
    QTest::mouseClick(child<QPushButton>(screen, u"depositButton"_s), Qt::LeftButton);
    // No signal after the click means the screen itself refused, and its message bar holds the
    // reason.
    if (requested.isEmpty())
        return {child<MessageBar>(screen, u"walletMessageBar"_s)->text(), {}};
    const double amount = requested.first().first().toDouble();
    QString message;
    // Unlike a refusal by the screen, one by the store comes back through message, which must stay
    // empty when the deposit is accepted.
    db.run([amount, &message](SqlConnection &c) {
        return AdvanceRepository(c, RecordConventions::kSchoolKey)
            .depositAdvance(u"st1"_s, amount, u"Cash"_s, {}, u"5"_s, u"A"_s, &message);
    });
    return {message, storedAmount(db, u"SELECT balance FROM student_credits"_s)};
}

// The stop's fee reaches the controller as the dialog's text would; the
// dialog shows the same refusal under its field.
Outcome stopFee(TestDatabase &db, const QString &typed)
{
    db.exec(u"INSERT INTO transport_vehicles (id, school_id, vehicle_name) VALUES ('v1', ?, 'Bus 1')"_s,
            {RecordConventions::kSchoolKey});
    // For a refused text the dialog is opened as well, and its label must match the rule's text
    // exactly. The controller is then called with the same text all the same, so both ways in are
    // checked; an accepted text goes to the controller alone.
    if (const std::optional<QString> refusal = InputRules::moneyError(u"Monthly Fee"_s, typed)) {
        EditStopModal dialog(db.helper(), std::nullopt, {{{u"id"_s, u"v1"_s}, {u"vehicle_name"_s, u"Bus 1"_s}}}, {},
                             [] {});
        dialog.show();
        child<QLineEdit>(dialog, u"feeField"_s)->setText(typed);
        child<QLineEdit>(dialog, u"stopNameField"_s)->setText(u"Chowk"_s);
        QTest::mouseClick(child<QPushButton>(dialog, u"saveButton"_s), Qt::LeftButton);
        shoot(dialog, u"stop_fee"_s, typed);
        if (const QString shown = child<QLabel>(dialog, u"feeError"_s)->text(); shown != *refusal)
            return {u"the dialog shows "_s + shown, {}};
    }
    StopController c(RecordConventions::kSchoolKey, db.helper());
    QFuture<bool> saved =
        c.addOrUpdateStop({{u"vehicle_id"_s, u"v1"_s}, {u"stop_name"_s, u"Chowk"_s}, {u"monthly_fee"_s, typed}});
    // The error is read after the future has finished, since the save runs beside this thread.
    if (!QTest::qWaitFor([&] { return saved.isFinished(); }, 5000))
        return {u"the save never finished"_s, {}};
    return {c.lastError(), storedAmount(db, u"SELECT monthly_fee FROM transport_stops"_s)};
}

// No database is involved: the amount that the dialog hands to its callback counts as the stored
// one. The callback fills price, so a price still unset after the click means the dialog refused,
// and the label under the field gives the reason.
Outcome vehicleSale(const QString &typed)
{
    std::optional<double> price;
    SellVehicleModal dialog({{u"vehicle_name"_s, u"Bus 1"_s}}, [&price](const SellVehicleModal::Sale &sale) {
        price = sale.price;
    });
    dialog.show();
    child<QLineEdit>(dialog, u"priceField"_s)->setText(typed);
    QTest::mouseClick(child<QPushButton>(dialog, u"confirmSaleButton"_s), Qt::LeftButton);
    shoot(dialog, u"vehicle_sale"_s, typed);
    return {price ? QString() : child<QLabel>(dialog, u"priceError"_s)->text(),
            price ? MoneyText::shortest(*price) : QString()};
}

Outcome ecaFee(TestDatabase &db, const QString &typed)
{
    db.exec(u"INSERT INTO parents (id, school_id, father_name, updated_at) VALUES ('p1', ?, 'Hari', '2024-01-01')"_s,
            {RecordConventions::kSchoolKey});
    StudentRegistrationController controller(db.helper());
    ParentModel parent;
    parent.id = u"p1"_s;
    // The student is linked to a parent that is already in the database, and beyond that only the
    // first name and the fee are filled in.
    controller.setLinkedParent(parent);
    controller.setText(u"first_name"_s, u"Sita"_s);
    controller.setText(u"eca_fee"_s, typed);
    QString message;
    bool done = false;
    // Both callbacks set done, so the wait ends either way; only the error callback writes a
    // message.
    controller.saveStudent([&](const QString &error) { message = error, done = true; }, [&] { done = true; },
                           std::nullopt);
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        return {u"the save never finished"_s, {}};
    // The column is read as text because an empty text here means that no fee was stored;
    // storedAmount would turn it into a figure of 0.
    const QString stored = db.scalar(u"SELECT eca_fee FROM students"_s).toString();
    return {message, stored.isEmpty() ? QString() : MoneyText::shortest(stored.toDouble())};
}

Outcome imported(const QString &typed)
{
    try {
        // A refused cell is thrown as an AppError whose message is the reason. An accepted one
        // comes back in the record as text that reads as a plain number, so "30,000" must give
        // "30000.0" after the conversion.
        const CsvRecord row = ImportRow::checked({{u"Basic Salary"_s, typed}},
                                                 {{u"Basic Salary"_s, ImportRow::Rule::Money}});
        return {{}, MoneyText::shortest(row.value(u"Basic Salary"_s).toDouble())};
    } catch (const AppError &e) {
        return {e.message(), {}};
    }
}

// Leads from the name of a field to the function that drives it. The first three need no
// TestDatabase, as the payroll brings its own and the other two write to none, so they return
// before one is made. A name that is not listed falls through to the ECA fee.
Outcome enter(const QString &path, const QString &typed)
{
    if (path == u"payroll")
        return payroll(typed);
    if (path == u"vehicle sale")
        return vehicleSale(typed);
    if (path == u"import")
        return imported(typed);
    TestDatabase db;
    if (path == u"fee setup")
        return feeSetup(db, typed);
    if (path == u"fee counter")
        return feeCounter(db, typed);
    if (path == u"penalty")
        return penalty(db, typed);
    if (path == u"expense")
        return expense(db, typed);
    if (path == u"other income")
        return otherIncome(db, typed);
    if (path == u"wallet deposit")
        return walletDeposit(db, typed);
    if (path == u"stop fee")
        return stopFee(db, typed);
    return ecaFee(db, typed);
}

} // namespace

class MoneyFieldsTest : public QObject {
    Q_OBJECT
private slots:
    // Eleven fields with nine texts each, and a zero for the six that are payments, make 105
    // cases.
    void typedAmountsAreReadAlike_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // a part of the message, or "" when taken
        QTest::addColumn<QString>("stored");
        // These are parts of a message, as each field puts its own name or the typed text around
        // them.
        const QString finer = u"has more than two decimals"_s;
        const QString notANumber = u"is not a number"_s;
        for (const QString &path : {u"fee setup"_s, u"fee counter"_s, u"penalty"_s, u"expense"_s, u"other income"_s,
                                    u"payroll"_s, u"wallet deposit"_s, u"stop fee"_s, u"vehicle sale"_s,
                                    u"ECA fee"_s, u"import"_s}) {
            const QByteArray name = path.toUtf8();
            QTest::newRow(name + ": 5000.005") << path << u"5000.005"_s << finer << QString();
            QTest::newRow(name + ": 0.001") << path << u"0.001"_s << finer << QString();
            // Both ways of grouping are taken, by thousands and by lakhs. In "1,0,0" the commas
            // fit neither, so it is refused and not read as 100.
            QTest::newRow(name + ": 30,000") << path << u"30,000"_s << QString() << u"30000.0"_s;
            QTest::newRow(name + ": 1,00,000") << path << u"1,00,000"_s << QString() << u"100000.0"_s;
            // The stored figure is compared in its shortest form, hence 1500.5 for a typed
            // 1500.50.
            QTest::newRow(name + ": 1500.50") << path << u"1500.50"_s << QString() << u"1500.5"_s;
            QTest::newRow(name + ": nan") << path << u"nan"_s << notANumber << QString();
            QTest::newRow(name + ": inf") << path << u"inf"_s << notANumber << QString();
            QTest::newRow(name + ": 1,0,0") << path << u"1,0,0"_s << notANumber << QString();
            // No field here takes a sign, not even on a zero.
            QTest::newRow(name + ": -0") << path << u"-0"_s << u"-0 is below 0"_s << QString();
            const bool payment = path == u"fee counter" || path == u"penalty" || path == u"expense"
                                 || path == u"other income" || path == u"payroll" || path == u"wallet deposit";
            // Fields that set a price or a fee get no such row, since a zero there is not judged
            // as a payment.
            if (payment)
                QTest::newRow(name + ": 0.00") << path << u"0.00"_s << u"payment"_s << QString();
        }
    }

    void typedAmountsAreReadAlike()
    {
        QFETCH(QString, path);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        const Outcome out = enter(path, typed);
        // A refusal is matched by a part of its text, while an accepted amount must leave no
        // message at all.
        if (refusal.isEmpty())
            QVERIFY2(out.message.isEmpty(), qPrintable(out.message));
        else
            QVERIFY2(out.message.contains(refusal), qPrintable(out.message));
        // Compared in both cases: after a refusal stored is empty, so an amount that was refused
        // on screen but written anyway fails here.
        QCOMPARE(out.stored, stored);
    }
};

KOLVANE_TEST_MAIN(MoneyFieldsTest)
#include "tst_money_fields.moc"
