// The texts every page outside the registry hands to its store: short texts
// up to 200 characters, remarks and descriptions up to 2,000 over several
// lines, no control characters (line breaks only in remarks). Each field is
// written the way its page writes it; a refused text names the field and
// leaves nothing stored.
#include <functional>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "component/MessageBar.h"
#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"
#include "features/academic/data/GradingSystemRepository.h"
#include "features/academic/data/PromotionSettingsRepository.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/data/SubjectRepository.h"
#include "features/finance/controllers/ExpenseCategoryController.h"
#include "features/finance/controllers/ExpenseFormController.h"
#include "features/finance/controllers/OtherIncomeController.h"
#include "features/finance/data/AssetRepository.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/screens/OtherIncomeDialog.h"
#include "features/settings/data/SettingsRepository.h"
#include "features/transport/controllers/StopController.h"
#include "features/transport/controllers/TransportController.h"
#include "features/transport/screens/VehicleDialogs.h"

using namespace Qt::StringLiterals;

namespace {

// Decides the limit and the line break rule in the data table: Short stops at 200 characters and
// refuses a line break, Remarks stops at 2,000 and takes one.
enum class Kind { Short, Remarks };

// One stored text: how its page writes a value (the error's text, empty when
// stored) and how many rows then hold something the write put there.
struct Field {
    // Must be unique in the list: it names the data rows and is the key by which the test finds
    // the entry again.
    QString name;
    Kind kind;
    // The name a refusal has to begin with, as in "Vendor: holds a control character".
    QString label;
    // Gets a new database for each data row, so it has to seed whatever rows the write depends on.
    std::function<QString(TestDatabase &, const QString &)> write;
    // Has to give 0 after a refusal and 1 after a stored value. Where write seeds a row in the
    // same table, the query needs a condition that leaves the seeded row out.
    QString storedSql;
};

// Turns a thrown AppError into its text and a normal return into an empty string. Other exceptions
// pass through, so they are not mistaken for a refusal of the value.
QString failure(const std::function<void()> &write)
{
    try {
        write();
    } catch (const AppError &e) {
        return e.message();
    }
    return {};
}

// The same for a write that runs as a future: it waits with events running, then lets
// waitForFinished() rethrow a stored exception inside the overload above. A write that takes
// longer than 10 seconds yields a text of its own, which matches no expected message.
template<class T>
QString failure(QFuture<T> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        return u"the write never finished"_s;
    return failure([&] { future.waitForFinished(); });
}

// Puts the school key in place of %1, so the statement must contain that marker.
void seed(TestDatabase &db, const QString &sql)
{
    db.exec(sql.arg(RecordConventions::kSchoolKey));
}

// The category row comes first because the expense refers to it by the id 'st'. The amount is
// fixed at 100, leaving the three texts as what varies.
QString expense(TestDatabase &db, const QString &payee, const QString &reference, const QString &remarks)
{
    seed(db, u"INSERT INTO expense_categories (id, school_id, name) VALUES ('st', '%1', 'Stationery')"_s);
    return failure([&] {
        db.run([=](SqlConnection &c) { ExpenseRepository(c).addExpense(u"st"_s, payee, u"Cash"_s, reference, remarks, 100); });
    });
}

QString income(TestDatabase &db, const QString &category, const QString &from, const QString &reference,
               const QString &remarks)
{
    // The controller is a local, so the future has to be waited for before this function returns;
    // failure() does that while the controller still exists.
    OtherIncomeController controller(db.helper());
    return failure(controller.saveIncome(category, QDateTime::currentDateTime(), u"Cash"_s, from, reference, 100, remarks));
}

// Name, location and vendor come from the caller, and the rest is the same for each asset, so a
// differing outcome comes from one of those three texts.
QString asset(TestDatabase &db, const QString &name, const QString &location, const QString &vendor)
{
    AssetModel model;
    model.schoolId = RecordConventions::kSchoolKey;
    model.name = name;
    model.category = u"Furniture"_s;
    model.purchasePrice = 1500;
    model.purchaseDate = u"2024-04-20T00:00:00.000"_s;
    model.location = location;
    model.vendor = vendor;
    return failure([&] { db.run([model](SqlConnection &c) { AssetRepository(c).addAsset(model); }); });
}

// This controller reports a refusal as a false result and keeps the text in lastError(). Passing
// the future to failure() would lose it, since that looks at exceptions and not at the result.
QString stop(TestDatabase &db, const QString &name, const QString &remarks)
{
    // The stop below names this vehicle by its id, v1.
    seed(db, u"INSERT INTO transport_vehicles (id, school_id, vehicle_name) VALUES ('v1', '%1', 'Bus 1')"_s);
    StopController controller(RecordConventions::kSchoolKey, db.helper());
    QFuture<bool> saved = controller.addOrUpdateStop(
        {{u"vehicle_id"_s, u"v1"_s}, {u"stop_name"_s, name}, {u"monthly_fee"_s, 500}, {u"remarks"_s, remarks}});
    if (!QTest::qWaitFor([&] { return saved.isFinished(); }, 10000))
        return u"the write never finished"_s;
    // Read once the future has finished: result() would otherwise block, and lastError() could be
    // asked too early.
    return saved.result() ? QString() : controller.lastError();
}

// The fleet editor changes one column of a stored vehicle.
QString vehicle(TestDatabase &db, const QString &column, const QString &value)
{
    // The update needs an existing row. It sets the name and leaves plate, driver and phone out,
    // which is why the queries for those columns look for a value that is not null, and the one
    // for the name for something other than 'Bus 1'.
    seed(db, u"INSERT INTO transport_vehicles (id, school_id, vehicle_name) VALUES ('v1', '%1', 'Bus 1')"_s);
    TransportController controller(db.helper());
    QFuture<bool> saved = controller.updateVehicle(u"v1"_s, {{column, value}});
    if (!QTest::qWaitFor([&] { return saved.isFinished(); }, 10000))
        return u"the write never finished"_s;
    return saved.result() ? QString() : controller.lastError();
}

// Built once and returned by reference. The data function walks this list and the test looks its
// entry up in it, so a field added here gets all its rows without further code. The lookup also
// relies on both of its calls giving the same list, because it takes the begin and the end from
// separate calls.
const QList<Field> &fields()
{
    static const QList<Field> list{
        {u"expense payee"_s, Kind::Short, u"Recipient Name"_s,
         [](TestDatabase &db, const QString &v) { return expense(db, v, u"B-1"_s, {}); },
         u"SELECT COUNT(*) FROM expenses"_s},
        {u"expense reference"_s, Kind::Short, u"Reference No"_s,
         [](TestDatabase &db, const QString &v) { return expense(db, u"Shop"_s, v, {}); },
         u"SELECT COUNT(*) FROM expenses"_s},
        {u"expense remarks"_s, Kind::Remarks, u"Remarks"_s,
         [](TestDatabase &db, const QString &v) { return expense(db, u"Shop"_s, u"B-1"_s, v); },
         u"SELECT COUNT(*) FROM expenses"_s},
        // The page marks a fixed asset's remarks; the mark is not the clerk's to count.
        {u"expense remarks of a fixed asset"_s, Kind::Remarks, u"Remarks"_s,
         [](TestDatabase &db, const QString &v) {
             // The category keeps the id 'st' that is selected below, under the name Furniture.
             seed(db, u"INSERT INTO expense_categories (id, school_id, name) VALUES ('st', '%1', 'Furniture')"_s);
             ExpenseFormController controller(db.helper());
             // Loading is run to its end before a category is selected. A loading failure is
             // returned as the outcome, so it shows up as a wrong message and not as a missing
             // row.
             const QString loading = failure(controller.loadFormData());
             if (!loading.isEmpty())
                 return loading;
             controller.selectCategory(u"st"_s);
             // With a value of exactly 2,000 characters this has to be stored, so the page's mark
             // must not count towards the limit.
             return failure(controller.saveExpense(true, u"Desk"_s, u"B-1"_s, v, 5000));
         },
         u"SELECT COUNT(*) FROM expenses"_s},
        {u"income category"_s, Kind::Short, u"Category"_s,
         [](TestDatabase &db, const QString &v) { return income(db, v, u"Sita"_s, {}, {}); },
         u"SELECT COUNT(*) FROM other_income"_s},
        {u"income received from"_s, Kind::Short, u"Received From"_s,
         [](TestDatabase &db, const QString &v) { return income(db, u"Canteen"_s, v, {}, {}); },
         u"SELECT COUNT(*) FROM other_income"_s},
        {u"income reference"_s, Kind::Short, u"Reference No"_s,
         [](TestDatabase &db, const QString &v) { return income(db, u"Canteen"_s, u"Sita"_s, v, {}); },
         u"SELECT COUNT(*) FROM other_income"_s},
        {u"income remarks"_s, Kind::Remarks, u"Remarks"_s,
         [](TestDatabase &db, const QString &v) { return income(db, u"Canteen"_s, u"Sita"_s, {}, v); },
         u"SELECT COUNT(*) FROM other_income"_s},
        {u"fee category name"_s, Kind::Short, u"Fee Name"_s,
         [](TestDatabase &db, const QString &v) {
             // Three layers: failure() catches, db.run() supplies the connection, and the
             // repository does the write. The value is copied into the inner lambda, so that one
             // does not depend on the caller's reference.
             return failure([&] {
                 db.run([v](SqlConnection &c) {
                     FeeRepository(c, RecordConventions::kSchoolKey)
                         .insertFeeCategory({{u"name"_s, v}, {u"amount"_s, 1500}, {u"frequency"_s, u"Monthly"_s}});
                 });
             });
         },
         u"SELECT COUNT(*) FROM fee_categories"_s},
        {u"penalty reason"_s, Kind::Short, u"Penalty Reason"_s,
         [](TestDatabase &db, const QString &v) {
             // The invoice names the student by the id s1. The penalty category is seeded too,
             // although its id f1 is not handed to the call.
             seed(db, u"INSERT INTO students (id, school_id, first_name) VALUES ('s1', '%1', 'Sita')"_s);
             seed(db, u"INSERT INTO fee_categories (id, school_id, name, amount) VALUES ('f1', '%1', 'Fine/Penalty', 0)"_s);
             return failure([&] {
                 db.run([v](SqlConnection &c) {
                     FeeRepository(c, RecordConventions::kSchoolKey).createManualInvoice(v, u"5"_s, u"s1"_s, u"A"_s, 50);
                 });
             });
         },
         u"SELECT COUNT(*) FROM fee_invoices"_s},
        {u"asset name"_s, Kind::Short, u"Asset Name"_s,
         [](TestDatabase &db, const QString &v) { return asset(db, v, {}, {}); }, u"SELECT COUNT(*) FROM assets"_s},
        {u"asset location"_s, Kind::Short, u"Location"_s,
         [](TestDatabase &db, const QString &v) { return asset(db, u"Desk"_s, v, {}); },
         u"SELECT COUNT(*) FROM assets"_s},
        {u"asset vendor"_s, Kind::Short, u"Vendor"_s,
         [](TestDatabase &db, const QString &v) { return asset(db, u"Desk"_s, {}, v); },
         u"SELECT COUNT(*) FROM assets"_s},
        {u"subject name"_s, Kind::Short, u"Subject Name"_s,
         [](TestDatabase &db, const QString &v) {
             // The code is a fixed plain text, so the name is the one value that can be refused.
             return failure([&] {
                 db.run([v](SqlConnection &c) {
                     SubjectRepository(c, RecordConventions::kSchoolKey).insertSubject({{u"name"_s, v}, {u"code"_s, u"ENG"_s}});
                 });
             });
         },
         u"SELECT COUNT(*) FROM subjects"_s},
        {u"exam category"_s, Kind::Short, u"Category Name"_s,
         [](TestDatabase &db, const QString &v) {
             // Written through the repository with a number as weight, so no typed weight has to
             // be read on the way.
             return failure([&] {
                 db.run([v](SqlConnection &c) { ExamRepository(c, RecordConventions::kSchoolKey).createExamType(v, 1.0); });
             });
         },
         u"SELECT COUNT(*) FROM exam_types"_s},
        {u"exam name"_s, Kind::Short, u"Exam Name"_s,
         [](TestDatabase &db, const QString &v) {
             // The exam refers to its type by the id t1, passed as the last argument.
             seed(db, u"INSERT INTO exam_types (id, school_id, name) VALUES ('t1', '%1', 'Terminal')"_s);
             return failure([&] {
                 db.run([v](SqlConnection &c) {
                     ExamRepository(c, RecordConventions::kSchoolKey)
                         .createExamInstance({}, {}, u"2024-05-10T00:00:00.000"_s, v, u"2024-05-01T00:00:00.000"_s, 100,
                                             35, u"t1"_s);
                 });
             });
         },
         u"SELECT COUNT(*) FROM exams"_s},
        {u"stop name"_s, Kind::Short, u"Stop Name"_s,
         [](TestDatabase &db, const QString &v) { return stop(db, v, {}); }, u"SELECT COUNT(*) FROM transport_stops"_s},
        {u"stop remarks"_s, Kind::Remarks, u"Remarks"_s,
         [](TestDatabase &db, const QString &v) { return stop(db, u"Chabahil"_s, v); },
         u"SELECT COUNT(*) FROM transport_stops"_s},
        {u"vehicle name"_s, Kind::Short, u"Vehicle Name"_s,
         [](TestDatabase &db, const QString &v) { return vehicle(db, u"vehicle_name"_s, v); },
         u"SELECT COUNT(*) FROM transport_vehicles WHERE vehicle_name != 'Bus 1'"_s},
        {u"vehicle plate"_s, Kind::Short, u"Plate Number"_s,
         [](TestDatabase &db, const QString &v) { return vehicle(db, u"plate_number"_s, v); },
         u"SELECT COUNT(*) FROM transport_vehicles WHERE plate_number IS NOT NULL"_s},
        {u"vehicle driver"_s, Kind::Short, u"Driver Name"_s,
         [](TestDatabase &db, const QString &v) { return vehicle(db, u"driver_name"_s, v); },
         u"SELECT COUNT(*) FROM transport_vehicles WHERE driver_name IS NOT NULL"_s},
        {u"vehicle driver phone"_s, Kind::Short, u"Driver Phone"_s,
         [](TestDatabase &db, const QString &v) { return vehicle(db, u"driver_phone"_s, v); },
         u"SELECT COUNT(*) FROM transport_vehicles WHERE driver_phone IS NOT NULL"_s},
        {u"media root"_s, Kind::Short, u"Media Storage Root"_s,
         [](TestDatabase &db, const QString &v) {
             // The path is one value in a map of school settings and not a record of its own, so
             // the query looks for a school whose path is filled in instead of counting rows.
             SettingsRepository::SaveRequest request;
             request.schoolId = RecordConventions::kSchoolKey;
             request.schoolValues = {{u"media_root_path"_s, v}};
             request.timestamp = RecordConventions::nowTimestamp();
             return failure([&] { db.run([request](SqlConnection &c) { SettingsRepository::saveSettings(c, request); }); });
         },
         u"SELECT COUNT(*) FROM schools WHERE media_root_path IS NOT NULL"_s},
        // Stored texts past the list that had no rule either.
        {u"expense category name"_s, Kind::Short, u"Category Name"_s,
         [](TestDatabase &db, const QString &v) {
             // The query has no condition, so it relies on a new database holding no expense
             // categories: 1 row after a stored name, 0 after a refusal.
             ExpenseCategoryController controller(db.helper());
             return failure(controller.addCategory(v, {}));
         },
         u"SELECT COUNT(*) FROM expense_categories"_s},
        {u"expense category description"_s, Kind::Remarks, u"Description"_s,
         [](TestDatabase &db, const QString &v) {
             // The name is fixed at a plain text here, so a refusal has to come from the
             // description.
             ExpenseCategoryController controller(db.helper());
             return failure(controller.addCategory(u"Repairs"_s, v));
         },
         u"SELECT COUNT(*) FROM expense_categories"_s},
        {u"grade symbol"_s, Kind::Short, u"Grade Symbol"_s,
         [](TestDatabase &db, const QString &v) {
             // The grade, the range from 90 to 100 and the point 4.0 stay the same for each value;
             // the symbol alone varies.
             return failure([&] {
                 db.run([v](SqlConnection &c) { GradingSystemRepository(c).insertRange({v, u"5"_s, 90, 100, 4.0}); });
             });
         },
         u"SELECT COUNT(*) FROM grading_systems"_s},
        {u"pass remark"_s, Kind::Remarks, u"Pass Remark"_s,
         [](TestDatabase &db, const QString &v) {
             // Sets the grade and the remark and leaves the other members of the rule at their
             // defaults.
             PassRule rule;
             rule.grade = u"5"_s;
             rule.passRemark = v;
             return failure([&] { db.run([rule](SqlConnection &c) { PromotionSettingsRepository(c).save(rule); }); });
         },
         u"SELECT COUNT(*) FROM result_promotion_settings"_s},
        {u"vehicle sale buyer"_s, Kind::Short, u"Received From"_s,
         [](TestDatabase &db, const QString &v) {
             // The sale needs a vehicle to sell, but the buyer's name ends up in the income record
             // of the sale. That is why the label is the one of the income form and the query
             // counts other_income.
             seed(db, u"INSERT INTO transport_vehicles (id, school_id, vehicle_name) VALUES ('v1', '%1', 'Bus 1')"_s);
             TransportController controller(db.helper());
             QFuture<bool> sold = controller.sellVehicle({}, u"Cash"_s, u"R-1"_s, {}, v, 90000, u"v1"_s);
             if (!QTest::qWaitFor([&] { return sold.isFinished(); }, 10000))
                 return u"the write never finished"_s;
             // As with the other calls that give a bool, a refusal is a false result and its text
             // is taken from the controller.
             return sold.result() ? QString() : controller.lastError();
         },
         u"SELECT COUNT(*) FROM other_income"_s},
    };
    return list;
}

} // namespace

class StoredTextsTest : public QObject {
    Q_OBJECT
private slots:
    void textsAreCheckedWhereStored_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // One string for all fields: QString shares its data between copies, so the many rows that
        // carry it do not each hold 10 MB.
        const QString tenMegabytes(10 * 1024 * 1024, u'x');
        for (const Field &f : fields()) {
            // Row names are built from these bytes, so a failing run shows both the field and the
            // case, such as "asset name: NUL".
            const QByteArray name = f.name.toUtf8();
            const bool remarks = f.kind == Kind::Remarks;
            const int max = remarks ? 2000 : 200;
            // The limit is written without digit grouping, so remarks expect "Remarks: longer than
            // 2000 characters".
            const QString tooLong = u"%1: longer than %2 characters"_s.arg(f.label).arg(max);
            const QString control = f.label + u": holds a control character"_s;
            // At the limit, in Devanagari; remarks over several lines.
            const QString full = remarks ? QString(max - 2, u'क') + u"\r\n"_s : QString(max, u'क');
            // Remarks are made of 1,998 letters plus the two characters of \r\n, which is 2,000 in
            // all. Each letter takes three bytes in UTF-8, so a limit that counted bytes would
            // refuse this row.
            QTest::newRow(name + ": at the limit") << f.name << full << QString();
            // 201 or 2,001 plain letters: together with the row above this pins the limit to the
            // exact character.
            QTest::newRow(name + ": one past the limit") << f.name << QString(max + 1, u'a') << tooLong;
            QTest::newRow(name + ": 10 MB") << f.name << tenMegabytes << tooLong;
            // The literal keeps its full length of nine characters, so the NUL sits in the middle
            // and the text goes on behind it.
            QTest::newRow(name + ": NUL") << f.name << u"Ram\0Shyam"_s << control;
            // The escape character followed by [2J is the terminal sequence that clears the
            // screen.
            QTest::newRow(name + ": escape") << f.name << u"Ram\x1b[2J"_s << control;
            // Remarks get no such row because a line break is allowed there; their row at the
            // limit already contains one.
            if (!remarks)
                QTest::newRow(name + ": line break") << f.name << u"Ram\nShyam"_s << control;
        }
    }

    void textsAreCheckedWhereStored()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        const auto it = std::find_if(fields().cbegin(), fields().cend(), [&](const Field &f) { return f.name == field; });
        // Stops the test before the iterator is used, should a row name a field the list does not
        // have.
        QVERIFY(it != fields().cend());
        TestDatabase db;
        // The write has to come before the count. Its result is compared exactly, and an empty
        // expected message stands for a value that must be stored.
        QCOMPARE(it->write(db, value), message);
        QCOMPARE(db.scalar(it->storedSql).toInt(), message.isEmpty() ? 1 : 0);
    }

    // A pasted control character reaches Save; the page names the field.
    void pageShowsTheRefusal_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("message");
        // The income dialog shows the refusal as it stands, while the vehicle editor puts its own
        // words in front of it.
        QTest::newRow("other income") << u"income"_s << u"Received From: holds a control character"_s;
        QTest::newRow("vehicle editor") << u"vehicle"_s
                                        << u"Failed to update vehicle: Driver Name: holds a control character"_s;
    }

    // Enters the value through the dialog's own fields and button, so it covers the way from the
    // line edit to the message bar, which the writes in the list above leave out.
    void pageShowsTheRefusal()
    {
        QFETCH(QString, page);
        QFETCH(QString, message);
        TestDatabase db;
        // Declared before the dialog, so it is destroyed after it: the income dialog is built on
        // this controller. The vehicle branch does not use it.
        OtherIncomeController controller(db.helper());
        std::unique_ptr<QDialog> dialog;
        QString stored;
        if (page == u"income") {
            dialog = std::make_unique<OtherIncomeDialog>(controller);
            // Category and amount are filled with plain values, so that the refusal is about the
            // payer's name.
            dialog->findChild<QLineEdit *>(u"categoryField"_s)->setText(u"Canteen"_s);
            dialog->findChild<QLineEdit *>(u"amountField"_s)->setText(u"100"_s);
            dialog->findChild<QLineEdit *>(u"receivedFromField"_s)->setText(u"Sita\x01"_s);
            // click() works on a dialog that has not been shown, so neither branch calls show().
            dialog->findChild<QPushButton *>(u"saveTransactionButton"_s)->click();
            stored = u"SELECT COUNT(*) FROM other_income"_s;
        } else {
            // The editor is opened on a stored row, which is read back from the table below. Its
            // driver is left out here, so a driver found afterwards could only come from the save.
            seed(db, u"INSERT INTO transport_vehicles (id, school_id, vehicle_name) VALUES ('v1', '%1', 'Bus 1')"_s);
            dialog = std::make_unique<EditVehicleModal>(
                db.helper(), db.query(u"SELECT * FROM transport_vehicles"_s).first(), [] {});
            // Character 127 is a control character too, although it lies above the usual block
            // from 0 to 31.
            dialog->findChild<QLineEdit *>(u"driverField"_s)->setText(u"Hari\x7f"_s);
            dialog->findChild<QPushButton *>(u"saveButton"_s)->click();
            stored = u"SELECT COUNT(*) FROM transport_vehicles WHERE driver_name IS NOT NULL"_s;
        }
        // Any line edit of the dialog will do here, as it serves to find the bar that belongs to
        // it.
        auto *bar = MessageBar::forWidget(dialog->findChild<QLineEdit *>());
        // Keeps checking while events run, because the refusal may reach the bar after the click
        // has returned. The rows are counted after that, when the save has been answered.
        QTRY_COMPARE(bar->text(), message);
        QCOMPARE(db.scalar(stored).toInt(), 0);
    }
};

KOLVANE_TEST_MAIN(StoredTextsTest)
#include "tst_stored_texts.moc"
