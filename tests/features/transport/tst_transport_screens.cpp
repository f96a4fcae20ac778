/*
 * Drives the fleet and stop screens and their dialogs the way a user would: tests find widgets by
 * object name, type or click, and then check both the visible text and the database rows. The
 * screens load their data asynchronously, so checks that depend on a load or a save use the QTRY
 * macros, while plain comparisons cover what changes at once. The fleet screen also gets a loader
 * for the signed-in user, and the first tests use it to control role, permissions and the moment
 * they arrive. The object names are a contract: renaming one in a screen breaks the lookups here.
 */
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "TransportFixture.h"
#include "common/TestMain.h"
#include "component/DataListComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "features/finance/controllers/AssetController.h"
#include "features/transport/screens/StopDialogs.h"
#include "features/transport/screens/StopManagementScreen.h"
#include "features/transport/screens/VehicleDialogs.h"
#include "features/transport/screens/VehicleListScreen.h"

using namespace Qt::StringLiterals;

namespace {
using User = std::optional<QVariantMap>;

// Makes a loader whose answer is ready at once; nullopt means that nobody is signed in. The user
// is captured by value because the loader can be called after the argument has gone.
VehicleListScreen::UserLoader userIs(const User &user)
{
    return [user] { return QtFuture::makeReadyFuture(user); };
}

// The action buttons sit in a cell widget in the last column. A missing table, cell or button
// gives null, so a test can poll this function until the row exists. Tests look the button up
// again each time instead of keeping the pointer, since a reload may replace the cell.
QToolButton *rowButton(QWidget *screen, const QString &table, int row, const QString &name)
{
    auto *t = screen->findChild<QTableWidget *>(table);
    QWidget *cell = t ? t->cellWidget(row, t->columnCount() - 1) : nullptr;
    return cell ? cell->findChild<QToolButton *>(name) : nullptr;
}

// The label is used without a null check, so this is meant for screens that have a pageFooter.
QString footer(QWidget *screen)
{
    return screen->findChild<QLabel *>(u"pageFooter"_s)->text();
}

// Polls for up to three seconds until a dialog of type T exists below the screen and is visible.
// The condition also stores the pointer it finds. A timeout gives null, so callers verify the
// result before using it.
template<class T>
T *openDialog(QWidget *screen)
{
    T *dialog = nullptr;
    const bool shown = QTest::qWaitFor([&] { return (dialog = screen->findChild<T *>()) && dialog->isVisible(); }, 3000);
    return shown ? dialog : nullptr;
}
} // namespace

class TransportScreensTest : public QObject {
    Q_OBJECT
private slots:
    void fleetGatesActions_data();
    void fleetGatesActions();
    void fleetRefusesBeforeUserIsRead();
    void fleetFooter();
    void fleetSaleForm();
    void fleetSaleFailureShowsError();
    void fleetDamageReport();
    void registeredVehicleReachesTheFleet();
    void vehicleProfile();
    void editVehicleSavesTextsAsTyped();
    void stopEditorOnSoldVehicle();
    void stopFeeTextAndName();
    void stopSuggestions();
    void stopsFooterAndFilter();
};

// Role and permissions are QVariant columns so that a case can pass a null or raw text, just as a
// user row might hold them.
void TransportScreensTest::fleetGatesActions_data()
{
    QTest::addColumn<QVariant>("role");
    QTest::addColumn<QVariant>("permissions");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("sell");
    QTest::addColumn<bool>("damage");
    // The role alone is enough, without any permissions, and the capital P does not matter: other
    // tests pass "principal" in lower case.
    QTest::newRow("Principal passes") << QVariant(u"Principal"_s) << QVariant() << true << true << true;
    // The text is a JSON string whose content is itself a JSON object, so it has to be decoded
    // twice before the three flags can be read.
    QTest::newRow("doubly encoded map grants")
        << QVariant(u"staff"_s)
        << QVariant(u"\"{\\\"trans_edit_vehicle\\\": true, \\\"trans_sell_vehicle\\\": true, \\\"trans_damage_vehicle\\\": true}\""_s)
        << true << true << true;
    // Only a real JSON true grants a right. The string "true" and the number 1 are both refused,
    // so edit is allowed here while sell and damage are not.
    QTest::newRow("text true and number 1 do not grant")
        << QVariant(u"accountant"_s)
        << QVariant(u"{\"trans_edit_vehicle\": true, \"trans_sell_vehicle\": \"true\", \"trans_damage_vehicle\": 1}"_s)
        << true << false << false;
    // Permissions that cannot be parsed count as no permissions, so an error in the data closes
    // access instead of opening it.
    QTest::newRow("broken JSON grants nothing") << QVariant(u"staff"_s) << QVariant(u"{nope"_s) << false << false << false;
}

void TransportScreensTest::fleetGatesActions()
{
    QFETCH(QVariant, role);
    QFETCH(QVariant, permissions);
    QFETCH(bool, edit);
    QFETCH(bool, sell);
    QFETCH(bool, damage);
    TransportFixture f;
    f.addVehicle(u"v1"_s, u"Bus 1"_s);
    VehicleListScreen screen(f.db.helper(), userIs(QVariantMap{{u"role"_s, role}, {u"permissions"_s, permissions}}));
    // The vehicles and the user are read independently. This wait covers the row, and the next one
    // covers the permissions being applied to its buttons.
    QTRY_VERIFY(rowButton(&screen, u"vehicleTable"_s, 0, u"editButton"_s));
    QTRY_COMPARE(rowButton(&screen, u"vehicleTable"_s, 0, u"editButton"_s)->isEnabled(), edit);
    QCOMPARE(rowButton(&screen, u"vehicleTable"_s, 0, u"sellButton"_s)->isEnabled(), sell);
    QCOMPARE(rowButton(&screen, u"vehicleTable"_s, 0, u"damageButton"_s)->isEnabled(), damage);
    QCOMPARE(rowButton(&screen, u"vehicleTable"_s, 0, u"sellButton"_s)->toolTip(),
             sell ? u"Sell / Dispose"_s : u"Access Denied"_s);
    if (!sell) {
        // Calls the opening method directly, past the disabled button. The method has to check the
        // permission itself, show the message and create no dialog.
        screen.openSellVehicleModal(f.row(u"transport_vehicles"_s, u"v1"_s));
        QCOMPARE(screen.findChild<MessageBar *>()->text(),
                 u"Access Denied: You do not have permission to sell vehicles."_s);
        QVERIFY(!screen.findChild<SellVehicleModal *>());
    }
}

// Covers the time between the list being shown and the user being known. The test holds the user
// back, checks that the actions are disabled, then delivers a developer and expects the same
// screen to enable them.
void TransportScreensTest::fleetRefusesBeforeUserIsRead()
{
    TransportFixture f;
    f.addVehicle(u"v1"_s, u"Bus 1"_s);
    // QPromise cannot be copied, so a shared pointer lets the loader hold it while the test keeps
    // its own handle to finish it later.
    auto promise = std::make_shared<QPromise<User>>();
    promise->start();
    VehicleListScreen screen(f.db.helper(), [promise] { return promise->future(); });
    QTRY_VERIFY(rowButton(&screen, u"vehicleTable"_s, 0, u"viewButton"_s));
    // Viewing needs no permission and is available from the start.
    QVERIFY(rowButton(&screen, u"vehicleTable"_s, 0, u"viewButton"_s)->isEnabled());
    for (const QString &name : {u"editButton"_s, u"sellButton"_s, u"damageButton"_s})
        QVERIFY(!rowButton(&screen, u"vehicleTable"_s, 0, name)->isEnabled());
    promise->addResult(User(QVariantMap{{u"role"_s, u"developer"_s}}));
    promise->finish();
    QTRY_VERIFY(rowButton(&screen, u"vehicleTable"_s, 0, u"damageButton"_s)->isEnabled());
}

void TransportScreensTest::fleetFooter()
{
    TransportFixture f;
    {
        // This screen lives in its own block and is gone before the first vehicle is added, so it
        // sees nothing but the empty table.
        VehicleListScreen empty(f.db.helper(), userIs(std::nullopt));
        QTRY_COMPARE(empty.findChild<DataListComponent *>()->state(), DataListComponent::State::Empty);
        QCOMPARE(footer(&empty), u"Showing 0 to 0 of 0 entries"_s);
        QCOMPARE(empty.findChild<QLabel *>(u"emptyLabel"_s)->text(), u"No vehicles found matching filters."_s);
    }
    // Sixteen vehicles are one more than a page of 15, which leaves a single row for page two.
    // Only the last is a Van, so the type filter has exactly one match.
    for (int i = 1; i <= 16; ++i)
        f.addVehicle(u"v%1"_s.arg(i), u"Bus %1"_s.arg(i), {}, i == 16 ? u"Van"_s : u"Bus"_s);
    VehicleListScreen screen(f.db.helper(), userIs(std::nullopt));
    QTRY_COMPARE(footer(&screen), u"Showing 1 to 15 of 16 entries"_s);
    auto *next = screen.findChild<QToolButton *>(u"nextPageButton"_s);
    QTest::mouseClick(next, Qt::LeftButton);
    // Turning a page works on rows already loaded, so the footer is compared at once. The filter
    // change below reloads and has to be waited for.
    QCOMPARE(footer(&screen), u"Showing 16 to 16 of 16 entries"_s);
    QVERIFY(!next->isEnabled());
    // A filter change reloads and returns to the first page.
    screen.findChild<QComboBox *>(u"typeFilter"_s)->setCurrentText(u"Van"_s);
    QTRY_COMPARE(footer(&screen), u"Showing 1 to 1 of 1 entries"_s);
    // The screen is never shown, so isVisible would be false here; isVisibleTo asks whether the
    // button would appear if the screen did.
    QVERIFY(screen.findChild<QToolButton *>(u"clearFilters"_s)->isVisibleTo(&screen));
    QTest::mouseClick(screen.findChild<QToolButton *>(u"clearFilters"_s), Qt::LeftButton);
    QTRY_COMPARE(footer(&screen), u"Showing 1 to 15 of 16 entries"_s);
    screen.findChild<QComboBox *>(u"rowsPerPage"_s)->setCurrentText(u"All"_s);
    QCOMPARE(footer(&screen), u"Showing 1 to 16 of 16 entries"_s);
    QVERIFY(!next->isEnabled());
    // An empty text is exported as it is, while a missing value becomes "-". A missing status is
    // the exception and is exported as Active.
    QCOMPARE(VehicleListScreen::exportRow({{u"vehicle_name"_s, u"Bus"_s}, {u"plate_number"_s, u""_s}}),
             (QStringList{u"Bus"_s, u""_s, u"-"_s, u"-"_s, u"-"_s, u"Active"_s, u"-"_s}));
}

// Walks through a sale from the row button to the booked income. Bad prices must keep the dialog
// open and write nothing; a valid one must close the sale in the message bar, the list and both
// tables.
void TransportScreensTest::fleetSaleForm()
{
    TransportFixture f;
    f.addAsset(u"a1"_s, u"Bus 1"_s);
    f.addVehicle(u"v1"_s, u"Bus 1"_s, u"a1"_s);
    VehicleListScreen screen(f.db.helper(), userIs(QVariantMap{{u"role"_s, u"principal"_s}}));
    screen.show();
    // The button is null until the row is there and disabled until the user is known, so the
    // condition tests both in that order.
    QTRY_VERIFY(rowButton(&screen, u"vehicleTable"_s, 0, u"sellButton"_s)
                && rowButton(&screen, u"vehicleTable"_s, 0, u"sellButton"_s)->isEnabled());
    QTest::mouseClick(rowButton(&screen, u"vehicleTable"_s, 0, u"sellButton"_s), Qt::LeftButton);
    auto *dialog = openDialog<SellVehicleModal>(&screen);
    QVERIFY(dialog);
    QVERIFY(dialog->findChild<QLineEdit *>(u"quantityField"_s)->isReadOnly());
    auto *price = dialog->findChild<QLineEdit *>(u"priceField"_s);
    auto *error = dialog->findChild<QLabel *>(u"priceError"_s);
    auto *confirm = dialog->findChild<QPushButton *>(u"confirmSaleButton"_s);
    QCOMPARE(dialog->findChild<QLabel *>(u"totalLabel"_s)->text(), u"Rs 0.00"_s);
    // Three ways to be wrong: no price, text that is not a number, and three decimals where two
    // are the limit. The messages quote the input as typed, so 1500.005 is not rounded before it
    // is reported.
    for (const auto &[typed, message] : {std::pair{u""_s, u"Req"_s}, std::pair{u"abc"_s, u"Sale Price: \"abc\" is not a number"_s},
                                         std::pair{u"1500.005"_s, u"Sale Price: 1500.005 has more than two decimals"_s}}) {
        price->setText(typed);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QCOMPARE(error->text(), message);
        QVERIFY(dialog->isVisible());
    }
    // Checked after the three refused attempts, to show that none of them reached the ledger.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM other_income"_s), 0);
    price->setText(u"1500"_s);
    // The total follows the text field without a click: 1500 becomes "Rs 1,500.00", with a
    // thousands separator and two decimals.
    QCOMPARE(dialog->findChild<QLabel *>(u"totalLabel"_s)->text(), u"Rs 1,500.00"_s);
    dialog->findChild<QLineEdit *>(u"referenceField"_s)->setText(u"REC-1"_s);
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_COMPARE(screen.findChild<MessageBar *>()->text(), u"Bus 1 marked as sold."_s);
    // The sold vehicle leaves the list through a reload, which is waited for separately from the
    // message.
    QTRY_COMPARE(footer(&screen), u"Showing 0 to 0 of 0 entries"_s);
    QCOMPARE(f.row(u"assets"_s, u"a1"_s).value(u"sale_price"_s).toDouble(), 1500.0);
    QCOMPARE(f.db.scalar(u"SELECT amount FROM other_income"_s).toDouble(), 1500.0);
}

void TransportScreensTest::fleetSaleFailureShowsError()
{
    TransportFixture f;
    f.addAsset(u"a1"_s, u"Bus 1"_s);
    f.addVehicle(u"v1"_s, u"Bus 1"_s, u"a1"_s);
    // Makes the database refuse the income row, so the sale fails after the form itself has been
    // accepted.
    f.db.exec(u"CREATE TRIGGER boom BEFORE INSERT ON other_income BEGIN SELECT RAISE(ABORT, 'ledger locked'); END"_s);
    VehicleListScreen screen(f.db.helper(), userIs(QVariantMap{{u"role"_s, u"principal"_s}}));
    screen.show();
    QTRY_COMPARE(footer(&screen), u"Showing 1 to 1 of 1 entries"_s);
    screen.openSellVehicleModal(f.row(u"transport_vehicles"_s, u"v1"_s));
    auto *dialog = openDialog<SellVehicleModal>(&screen);
    QVERIFY(dialog);
    dialog->findChild<QLineEdit *>(u"priceField"_s)->setText(u"900"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"confirmSaleButton"_s), Qt::LeftButton);
    auto *bar = screen.findChild<MessageBar *>();
    // The database's own text must reach the user, and the vehicle must still be live afterwards.
    QTRY_VERIFY(bar->text().contains(u"ledger locked"_s));
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    QCOMPARE(f.row(u"transport_vehicles"_s, u"v1"_s).value(u"is_deleted"_s).toInt(), 0);
}

void TransportScreensTest::fleetDamageReport()
{
    TransportFixture f;
    f.addAsset(u"a1"_s, u"Bus 1"_s);
    f.addVehicle(u"v1"_s, u"Bus 1"_s, u"a1"_s);
    f.addStop(u"s1"_s, u"v1"_s, u"Thamel"_s, 1200);
    // The permissions arrive here as a map, not as JSON text; the screen has to accept both forms.
    VehicleListScreen screen(f.db.helper(),
                             userIs(QVariantMap{{u"role"_s, u"staff"_s},
                                                {u"permissions"_s, QVariantMap{{u"trans_damage_vehicle"_s, true}}}}));
    QTRY_VERIFY(rowButton(&screen, u"vehicleTable"_s, 0, u"damageButton"_s)
                && rowButton(&screen, u"vehicleTable"_s, 0, u"damageButton"_s)->isEnabled());
    // The answer must be set before the click, because the question is asked and answered while
    // the click is being handled. The title can therefore be read right after it.
    MessageBoxes::setNextAnswer(QMessageBox::Cancel);
    QTest::mouseClick(rowButton(&screen, u"vehicleTable"_s, 0, u"damageButton"_s), Qt::LeftButton);
    QCOMPARE(MessageBoxes::lastTitle(), u"Mark Out of Service?"_s);
    // Cancel must change nothing, so the stop still costs 1200. After Yes the same fee is 0.
    QCOMPARE(f.row(u"transport_stops"_s, u"s1"_s).value(u"monthly_fee"_s).toDouble(), 1200.0);
    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(rowButton(&screen, u"vehicleTable"_s, 0, u"damageButton"_s), Qt::LeftButton);
    QTRY_COMPARE(screen.findChild<MessageBar *>()->text(), u"Bus 1 is now out of service"_s);
    // The status chip in the row shows the new state after the reload, not just the message.
    QTRY_COMPARE(screen.findChild<QLabel *>(u"statusChip"_s)->text(), u"Out of Service"_s);
    QCOMPARE(f.row(u"transport_stops"_s, u"s1"_s).value(u"monthly_fee"_s).toDouble(), 0.0);
}

// A vehicle registered in the asset registry is listed in the fleet, and its
// sale there marks the registry's row sold.
void TransportScreensTest::registeredVehicleReachesTheFleet()
{
    TransportFixture f;
    AssetController assets(f.db.helper());
    AssetModel bus;
    bus.name = u"Bus 07"_s;
    bus.category = u"Vehicles"_s;
    bus.purchasePrice = 3200000.0;
    bus.purchaseDate = u"2024-02-01T00:00:00.000"_s;
    bus.plateNumber = u"BA 4 KHA 77"_s;
    auto added = assets.addAsset(bus);
    // The registration has to be finished before the screen is built, or its first load could miss
    // the vehicle.
    QTRY_VERIFY(added.isFinished());
    VehicleListScreen screen(f.db.helper(), userIs(QVariantMap{{u"role"_s, u"principal"_s}}));
    QTRY_COMPARE(footer(&screen), u"Showing 1 to 1 of 1 entries"_s);
    auto *table = screen.findChild<QTableWidget *>(u"vehicleTable"_s);
    QCOMPARE(table->item(0, 0)->text(), u"Bus 07"_s);
    QCOMPARE(table->item(0, 1)->text(), u"BA 4 KHA 77"_s);
    // The fleet row was created by addAsset, so its id is not known here. It is the only row in
    // the table, and its asset_id leads back to the registry entry checked at the end.
    const QVariantMap vehicle = f.db.query(u"SELECT * FROM transport_vehicles"_s).value(0);
    screen.openSellVehicleModal(vehicle);
    auto *dialog = openDialog<SellVehicleModal>(&screen);
    QVERIFY(dialog);
    dialog->findChild<QLineEdit *>(u"priceField"_s)->setText(u"1200000"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"confirmSaleButton"_s), Qt::LeftButton);
    QTRY_COMPARE(footer(&screen), u"Showing 0 to 0 of 0 entries"_s);
    const QVariantMap asset = f.row(u"assets"_s, vehicle.value(u"asset_id"_s).toString());
    QCOMPARE(asset.value(u"status"_s).toString(), u"Sold"_s);
    QCOMPARE(asset.value(u"sale_price"_s).toDouble(), 1200000.0);
    // Selling must not lose the plate that was entered at registration.
    QCOMPARE(asset.value(u"plate_number"_s).toString(), u"BA 4 KHA 77"_s);
}

// The dialog is built from a plain row without a database. The row mixes empty text and nulls to
// pin the fallbacks: an empty plate and a null driver show "-", while a null status shows Active.
void TransportScreensTest::vehicleProfile()
{
    QVariantMap row{{u"vehicle_name"_s, u"Bus 1"_s}, {u"plate_number"_s, QString()}, {u"vehicle_type"_s, u"Bus"_s},
                    {u"status"_s, QVariant()},      {u"driver_name"_s, QVariant()},  {u"driver_phone"_s, u"9841"_s}};
    VehicleViewModal dialog(row);
    dialog.show();
    QCOMPARE(dialog.findChild<QLabel *>(u"dialogTitle"_s)->text(), u"Vehicle Profile"_s);
    // Section headings and captions are looked up by their text, so all labels are collected
    // first. QVERIFY2 then prints the text that was not found.
    QStringList texts;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    for (const QString &expected : {u"TECHNICAL SPECIFICATIONS"_s, u"STATUS & OPERATIONAL"_s, u"DRIVER ASSIGNMENT"_s,
                                    u"Vehicle Name"_s, u"Status"_s, u"Contact Number"_s})
        QVERIFY2(texts.contains(expected), qPrintable(expected));
    QCOMPARE(dialog.findChild<QLabel *>(u"vehicle_nameValue"_s)->text(), u"Bus 1"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"plate_numberValue"_s)->text(), u"-"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"driver_nameValue"_s)->text(), u"-"_s);
    auto *badge = dialog.findChild<QLabel *>(u"statusBadge"_s);
    QCOMPARE(badge->text(), u"Active"_s);
    // The colour is read from the start of the style sheet, so the badge must put its text colour
    // first: green for Active and orange for Maintenance.
    QVERIFY(badge->styleSheet().startsWith(u"color: #4caf50"_s));
    row.insert(u"status"_s, u"Maintenance"_s);
    VehicleViewModal maintenance(row);
    QVERIFY(maintenance.findChild<QLabel *>(u"statusBadge"_s)->styleSheet().startsWith(u"color: #ff9800"_s));
    // Saves a picture of the dialog when the environment variable is set, using its value as the
    // target directory. A normal run writes no file.
    if (qEnvironmentVariableIsSet("KOLVANE_SHOTS"))
        dialog.grab().save(qEnvironmentVariable("KOLVANE_SHOTS") + u"/vehicle_profile.png"_s);
    auto *close = dialog.findChild<QPushButton *>(u"closeButton"_s);
    QCOMPARE(close->text(), u"Close Window"_s);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void TransportScreensTest::editVehicleSavesTextsAsTyped()
{
    TransportFixture f;
    // Inserted with SQL of its own because the case needs NULL in both type and status.
    f.db.exec(u"INSERT INTO transport_vehicles (id, school_id, vehicle_name, vehicle_type, plate_number, status) "
              "VALUES ('v1', ?, 'Bus 1', NULL, 'BA 1', NULL)"_s,
              {RecordConventions::kSchoolKey});
    // Declared before the dialog, since the callback holds a reference to it and locals are
    // destroyed in reverse order.
    bool reloaded = false;
    EditVehicleModal dialog(f.db.helper(), f.row(u"transport_vehicles"_s, u"v1"_s), [&] { reloaded = true; });
    dialog.show();
    // NULL type and status appear as Bus and Active, the boxes' fallback choices.
    QCOMPARE(dialog.findChild<QComboBox *>(u"typeBox"_s)->currentText(), u"Bus"_s);
    QCOMPARE(dialog.findChild<QComboBox *>(u"statusBox"_s)->currentText(), u"Active"_s);
    dialog.findChild<QLineEdit *>(u"plateField"_s)->clear();
    // The surrounding spaces must survive the save, since vehicle texts are stored as typed. The
    // stop editor treats a name of spaces differently.
    dialog.findChild<QLineEdit *>(u"driverField"_s)->setText(u" Hari "_s);
    auto *save = dialog.findChild<QPushButton *>(u"saveButton"_s);
    QTest::mouseClick(save, Qt::LeftButton);
    // While saving the button shows the ring instead of its label.
    QVERIFY(!save->isEnabled());
    QVERIFY(save->text().isEmpty());
    QVERIFY(dialog.findChild<QWidget *>(u"savingSpinner"_s)->isVisible());
    // The callback marks the end of the save, so the row is read only after it has run.
    QTRY_VERIFY(reloaded);
    const QVariantMap v = f.row(u"transport_vehicles"_s, u"v1"_s);
    QVERIFY(!v.value(u"plate_number"_s).isNull());
    QCOMPARE(v.value(u"plate_number"_s).toString(), QString());
    QCOMPARE(v.value(u"driver_name"_s).toString(), u" Hari "_s);
    // The user never touched the type box, yet its fallback is saved: the former NULL becomes Bus.
    QCOMPARE(v.value(u"vehicle_type"_s).toString(), u"Bus"_s);
}

// A stop can outlive its vehicle. It stays listed, but its sold vehicle is not among the choices
// in the editor, so the user must pick a live one before saving.
void TransportScreensTest::stopEditorOnSoldVehicle()
{
    TransportFixture f;
    f.addVehicle(u"v1"_s, u"Bus 1"_s);
    f.addVehicle(u"sold"_s, u"Old Bus"_s, {}, u"Bus"_s, u"Active"_s, {}, {}, u"2024-07-01T10:00:00.000"_s, 1);
    f.addStop(u"s1"_s, u"sold"_s, u"Koteshwor"_s, 0, u"07:45 AM"_s);
    StopManagementScreen screen(f.db.helper());
    QTRY_COMPARE(footer(&screen), u"Showing 1 to 1 of 1 entries"_s);
    auto *table = screen.findChild<QTableWidget *>(u"stopTable"_s);
    QCOMPARE(table->item(0, 2)->text(), u"NPR 0.0"_s);
    QCOMPARE(screen.findChild<QComboBox *>(u"vehicleFilter"_s)->count(), 2);
    QTest::mouseClick(rowButton(&screen, u"stopTable"_s, 0, u"editButton"_s), Qt::LeftButton);
    auto *dialog = openDialog<EditStopModal>(&screen);
    QVERIFY(dialog);
    // The list shows the zero fee as "NPR 0.0", while the editor puts a bare "0" in the field.
    QCOMPARE(dialog->findChild<QLineEdit *>(u"feeField"_s)->text(), u"0"_s);
    // Index -1 means that nothing is selected. The editor must not fall back to the first vehicle,
    // because that would move the stop to Bus 1 unnoticed.
    QCOMPARE(dialog->findChild<QComboBox *>(u"vehicleBox"_s)->currentIndex(), -1);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveButton"_s), Qt::LeftButton);
    QVERIFY(dialog->findChild<QLabel *>(u"vehicleError"_s)->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>(u"vehicleError"_s)->text(), u"Required"_s);
    dialog->findChild<QComboBox *>(u"vehicleBox"_s)->setCurrentIndex(0);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveButton"_s), Qt::LeftButton);
    QTRY_COMPARE(f.row(u"transport_stops"_s, u"s1"_s).value(u"vehicle_id"_s).toString(), u"v1"_s);
    // The vehicle name sits in a label inside a cell widget, so it is read through cellWidget and
    // not through item.
    QTRY_COMPARE(table->cellWidget(0, 1)->findChild<QLabel *>()->text(), u"Bus 1"_s);
}

void TransportScreensTest::stopFeeTextAndName()
{
    TransportFixture f;
    f.addVehicle(u"v1"_s, u"Bus 1"_s);
    const QList<QVariantMap> vehicles{f.row(u"transport_vehicles"_s, u"v1"_s)};
    // Outlives the dialog below, whose callback writes to it.
    bool saved = false;
    {
        EditStopModal dialog(f.db.helper(), std::nullopt, vehicles, {}, [&] { saved = true; });
        dialog.show();
        dialog.findChild<QComboBox *>(u"vehicleBox"_s)->setCurrentIndex(0);
        auto *name = dialog.findChild<QLineEdit *>(u"stopNameField"_s);
        auto *fee = dialog.findChild<QLineEdit *>(u"feeField"_s);
        auto *save = dialog.findChild<QPushButton *>(u"saveButton"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(dialog.findChild<QLabel *>(u"nameError"_s)->text(), u"Name is required"_s);
        QVERIFY(dialog.findChild<QLabel *>(u"nameError"_s)->isVisible());
        // Three spaces pass the required-name check but are stored as an empty name, as the query
        // further down shows. With the name accepted, the fee "abc" is what blocks this save.
        name->setText(u"   "_s);
        fee->setText(u"abc"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(dialog.findChild<QLabel *>(u"feeError"_s)->isVisible());
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM transport_stops"_s), 0);
        fee->setText(u"1500"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(saved);
    }
    // Adds the vehicle name to the stop's own columns, which is the shape of the rows the stop
    // list works with.
    const QVariantMap stop = f.db.query(u"SELECT s.*, 'Bus 1' AS vehicle_name FROM transport_stops s"_s).value(0);
    QCOMPARE(stop.value(u"stop_name"_s).toString(), QString());
    QCOMPARE(stop.value(u"monthly_fee"_s).toDouble(), 1500.0);
    QCOMPARE(stop.value(u"arrival_time"_s).toString(), QString());
    // Passing a stop instead of nullopt switches the dialog to editing, which changes the button's
    // caption. The fee typed as 1500 now comes back as "1500.0".
    EditStopModal again(f.db.helper(), stop, vehicles, {stop}, {});
    QCOMPARE(again.findChild<QLineEdit *>(u"feeField"_s)->text(), u"1500.0"_s);
    QCOMPARE(again.findChild<QPushButton *>(u"saveButton"_s)->text(), u"Update Stop"_s);
    ViewStopModal view(stop);
    QCOMPARE(view.findChild<QLabel *>(u"feeValue"_s)->text(), u"NPR 1500.0"_s);
    // A blank arrival time stays blank in the view, unlike the vehicle profile, where an empty
    // value becomes "-".
    QCOMPARE(view.findChild<QLabel *>(u"timeValue"_s)->text(), QString());
}

// Matching ignores case and looks anywhere in the name, and each name is offered once, in the
// order first met. "khel" finds Lagankhel twice and Jawalakhel once, which gives two suggestions;
// Balkhu does not contain it.
void TransportScreensTest::stopSuggestions()
{
    const auto stop = [](const QString &name) { return QVariantMap{{u"stop_name"_s, name}}; };
    const QList<QVariantMap> stops{stop(u"Lagankhel"_s), stop(u"Thamel"_s), stop(u"Lagankhel"_s),
                                   stop(u"Jawalakhel"_s), stop(u"Balkhu"_s)};
    QCOMPARE(EditStopModal::suggestions(stops, u"LAG"_s), (QStringList{u"Lagankhel"_s}));
    QCOMPARE(EditStopModal::suggestions(stops, u"khel"_s), (QStringList{u"Lagankhel"_s, u"Jawalakhel"_s}));
}

void TransportScreensTest::stopsFooterAndFilter()
{
    TransportFixture f;
    f.addVehicle(u"v1"_s, u"Bus 1"_s);
    f.addVehicle(u"v2"_s, u"Bus 2"_s);
    // The number is padded to two digits, so "Stop 02" sorts before "Stop 10" and the text order
    // equals the numeric order.
    for (int i = 1; i <= 16; ++i)
        f.addStop(u"s%1"_s.arg(i), u"v1"_s, u"Stop %1"_s.arg(i, 2, 10, QChar(u'0')), 100 * i);
    // The 17th stop belongs to the other vehicle, so page two holds two rows and filtering by v2
    // leaves exactly one.
    f.addStop(u"x"_s, u"v2"_s, u"Other"_s, 1250.5);
    StopManagementScreen screen(f.db.helper());
    QTRY_COMPARE(footer(&screen), u"Showing 1 to 15 of 17 entries"_s);
    QTest::mouseClick(screen.findChild<QToolButton *>(u"nextPageButton"_s), Qt::LeftButton);
    QCOMPARE(footer(&screen), u"Showing 16 to 17 of 17 entries"_s);
    auto *filter = screen.findChild<QComboBox *>(u"vehicleFilter"_s);
    // The filter entries carry the vehicle id as data, so the entry is found by id and not by its
    // label or position.
    filter->setCurrentIndex(filter->findData(u"v2"_s));
    QTRY_COMPARE(footer(&screen), u"Showing 1 to 1 of 1 entries"_s);
    QCOMPARE(screen.findChild<QTableWidget *>(u"stopTable"_s)->item(0, 2)->text(), u"NPR 1250.5"_s);
    // The reload must not reset the chosen filter.
    QCOMPARE(filter->currentData().toString(), u"v2"_s);

    // A second fixture supplies a database without stops, while the first one still holds its 17.
    TransportFixture none;
    StopManagementScreen empty(none.db.helper());
    // With no stops this screen stays in the Rows state, unlike the fleet screen, which switches
    // to Empty. The footer must still count from zero, and neither page button may be enabled.
    QTRY_COMPARE(empty.findChild<DataListComponent *>()->state(), DataListComponent::State::Rows);
    QCOMPARE(footer(&empty), u"Showing 0 to 0 of 0 entries"_s);
    QVERIFY(!empty.findChild<QToolButton *>(u"nextPageButton"_s)->isEnabled());
    QVERIFY(!empty.findChild<QToolButton *>(u"prevPageButton"_s)->isEnabled());
}

// As the class is declared in this source file, its moc output is included right after the main
// function's macro.
KOLVANE_TEST_MAIN(TransportScreensTest)
#include "tst_transport_screens.moc"
