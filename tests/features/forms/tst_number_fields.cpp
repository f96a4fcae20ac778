// What a clerk types into a field that takes a number is what is stored, or
// it is refused with a message naming the field, and nothing is written.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "features/exams/controllers/ExamListController.h"
#include "features/finance/controllers/OtherIncomeController.h"
#include "features/finance/screens/AddExpenseScreen.h"
#include "features/finance/screens/OtherIncomeDialog.h"
#include "features/students/controllers/StudentRegistrationController.h"

using namespace Qt::StringLiterals;

namespace {

// Finds a descendant widget by type and object name. findChild gives null for an unknown name and
// the helpers below use the result at once, so a missing widget ends the test program through
// qFatal instead.
template<class T>
T *child(QWidget &parent, const QString &name)
{
    T *found = parent.findChild<T *>(name);
    if (!found)
        qFatal("missing %s", qPrintable(name));
    return found;
}

// The refusal the form shows for the typed text, and how many rows it left
// in the table the form writes to.
struct Outcome {
    QString message;
    // Starts at -1, which no COUNT(*) can give, so a helper that gives up early cannot pass for a
    // refusal with 0 rows.
    int rows = -1;
};

// Fills in the category as well, so that the amount is the one field in question, then clicks Save
// as a clerk would and reads the amount's own error label.
Outcome otherIncomeAmount(const QString &typed)
{
    TestDatabase db;
    OtherIncomeController controller(db.helper());
    OtherIncomeDialog dialog(controller);
    dialog.show();
    child<QLineEdit>(dialog, u"categoryField"_s)->setText(u"Canteen"_s);
    child<QLineEdit>(dialog, u"amountField"_s)->setText(typed);
    QTest::mouseClick(child<QPushButton>(dialog, u"saveTransactionButton"_s), Qt::LeftButton);
    // Runs the event loop for 50 ms, so that work queued by the click gets time to run before the
    // label and the table are read.
    QTest::qWait(50);
    return {child<QLabel>(dialog, u"amountError"_s)->text(), db.scalar(u"SELECT COUNT(*) FROM other_income"_s).toInt()};
}

Outcome expenseAmount(const QString &typed)
{
    TestDatabase db;
    db.exec(u"INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES ('st', ?, 'Stationery', "
            "'2024-01-01T00:00:00.000')"_s,
            {RecordConventions::kSchoolKey});
    AddExpenseScreen screen(db.helper(), [] {}, {});
    screen.show();
    // The form seeds the default categories beside the school's own.
    auto *category = child<QComboBox>(screen, u"categoryField"_s);
    // The category list fills while events run. findText gives -1 until the name is there; after 5
    // seconds the helper returns its own message with -1 rows, which fails the test.
    if (!QTest::qWaitFor([&] { return category->findText(u"Stationery"_s) >= 0; }, 5000))
        return {u"the categories never loaded"_s, -1};
    category->setCurrentIndex(category->findText(u"Stationery"_s));
    child<QLineEdit>(screen, u"amountField"_s)->setText(typed);
    child<QLineEdit>(screen, u"recipientField"_s)->setText(u"Shop"_s);
    child<QLineEdit>(screen, u"referenceField"_s)->setText(u"B-1"_s);
    child<QPlainTextEdit>(screen, u"remarksField"_s)->setPlainText(u"pens"_s);
    QTest::mouseClick(child<QPushButton>(screen, u"saveExpenseButton"_s), Qt::LeftButton);
    QTest::qWait(50);
    return {child<QLabel>(screen, u"amountError"_s)->text(), db.scalar(u"SELECT COUNT(*) FROM expenses"_s).toInt()};
}

// Goes to the controller without a screen. A refusal arrives as an exception held in the future,
// not in a label.
Outcome examWeightage(const QString &typed)
{
    TestDatabase db;
    ExamListController controller(db.helper());
    QString message;
    QFuture<void> saved = controller.saveExamType(u"Board"_s, typed);
    if (!QTest::qWaitFor([&] { return saved.isFinished(); }, 5000))
        return {u"the save never finished"_s, -1};
    try {
        // The future has finished by now, so this call does not block; it rethrows the exception
        // the save stored, if there is one.
        saved.waitForFinished();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    return {message, db.scalar(u"SELECT COUNT(*) FROM exam_types WHERE name = 'Board'"_s).toInt()};
}

// The error comes through the first callback, which writes to a local by reference. Waiting for
// the future in the same statement keeps that local alive while the save runs.
Outcome ecaFee(const QString &typed)
{
    TestDatabase db;
    StudentRegistrationController controller(db.helper());
    controller.setText(u"first_name"_s, u"Sita"_s);
    controller.setText(u"eca_fee"_s, typed);
    QString message;
    controller.saveStudent([&](const QString &error) { message = error; }, [] {}, std::nullopt).waitForFinished();
    return {message, db.scalar(u"SELECT COUNT(*) FROM students"_s).toInt()};
}

} // namespace

class NumberFieldsTest : public QObject {
    Q_OBJECT
private slots:
    void badNumbersAreRefused_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("income: text") << u"income"_s << u"abc"_s << u"Amount: \"abc\" is not a number"_s;
        QTest::newRow("income: negative") << u"income"_s << u"-5"_s << u"Amount: -5 is below 0"_s;
        QTest::newRow("income: empty") << u"income"_s << QString() << u"Required"_s;
        QTest::newRow("expense: text") << u"expense"_s << u"abc"_s << u"Amount: \"abc\" is not a number"_s;
        QTest::newRow("expense: exponent") << u"expense"_s << u"1e3"_s << u"Amount: \"1e3\" is not a number"_s;
        QTest::newRow("expense: empty") << u"expense"_s << QString() << u"Required"_s;
        const QString weightage = u"Weightage must be a number, for example 20."_s;
        QTest::newRow("weightage: text") << u"weightage"_s << u"abc"_s << weightage;
        QTest::newRow("weightage: with %") << u"weightage"_s << u"20%"_s << weightage;
        QTest::newRow("ECA fee: text") << u"eca"_s << u"abc"_s << u"ECA Fee: \"abc\" is not a number"_s;
        // Two capital letters O follow the 5, which look like 500 on screen.
        QTest::newRow("ECA fee: letter O") << u"eca"_s << u"5OO"_s << u"ECA Fee: \"5OO\" is not a number"_s;
    }
    void badNumbersAreRefused()
    {
        QFETCH(QString, form);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // A form name that is none of the first three goes to ecaFee, so a new form in the table
        // needs its own branch here.
        const Outcome out = form == u"income"_s    ? otherIncomeAmount(typed)
                            : form == u"expense"_s ? expenseAmount(typed)
                            : form == u"weightage"_s ? examWeightage(typed)
                                                     : ecaFee(typed);
        // Looks for the expected text inside the message, so wording around it is allowed. An
        // empty message fails, as no row expects an empty text.
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        QCOMPARE(out.rows, 0);
    }

    // The same forms take a plain number.
    void plainNumbersAreTaken()
    {
        // Each call opens its own database, so the count is 1 both times and does not add up to 2.
        QCOMPARE(examWeightage(u"20"_s).rows, 1);
        QCOMPARE(examWeightage(QString()).rows, 1); // nothing typed: the usual weight
    }
};

KOLVANE_TEST_MAIN(NumberFieldsTest)
#include "tst_number_fields.moc"
