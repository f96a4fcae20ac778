/*
 * Keeps the list of unsold vehicles and carries each change of a vehicle over to the rows that
 * depend on it. The three writing methods hand a job to write, which runs it as one transaction
 * and turns the outcome into a bool and m_lastError. Changed rows get a new updated_at and
 * is_synced = 0. Of the writes, only updateVehicle reloads the list; after damage or a sale the
 * caller has to call fetchVehicles.
 */
#include "features/transport/controllers/TransportController.h"

#include <functional>

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"
#include "core/utils/WhileAlive.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/transport/controllers/TransportSql.h"

using namespace Qt::StringLiterals;

namespace {

// Only the named columns of the asset row are written, so what the fleet does
// not know about (quantity, location, vendor) stays as the registry left it.
// A missing row is no error.
void rewriteAsset(SqlConnection &c, const QString &assetId, QVariantMap changes)
{
    // Leaving before any SQL lets the damage and sale jobs call this without first asking whether
    // the vehicle has an asset.
    if (assetId.isEmpty())
        return;
    changes.insert(u"updated_at"_s, RecordConventions::nowTimestamp());
    changes.insert(u"is_synced"_s, 0);
    TransportSql::updateRow(c, u"assets"_s, changes, u"id = ?"_s, {assetId});
}

// The asset status that goes with a vehicle status: a vehicle off the road is
// a damaged asset, as the damage report books it.
QString assetStatusFor(const QString &vehicleStatus)
{
    return vehicleStatus == u"Active" ? u"Active"_s : u"Damaged"_s;
}

} // namespace

TransportController::TransportController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

QFuture<void> TransportController::fetchVehicles(const QString &search, const QString &type,
                                                 const std::optional<QString> &status)
{
    // Listeners hear changed twice per fetch: here with the old list still in place, and again
    // when the query has ended, whether it worked or not.
    emit changed();
    // The conditions and params must grow in the same order, as the placeholders are bound by
    // position. Search "bus", type "All" and status "Active" give five: the school key, "%bus%"
    // three times, then "Active".
    QString where = u"school_id = ? AND is_deleted = 0"_s;
    QVariantList params{RecordConventions::kSchoolKey};
    if (!search.isEmpty()) {
        where += u" AND (vehicle_name LIKE ? OR plate_number LIKE ? OR driver_name LIKE ?)"_s;
        const QString pattern = u'%' + search + u'%';
        params << pattern << pattern << pattern;
    }
    if (type != u"All") {
        where += u" AND vehicle_type = ?"_s;
        params << type;
    }
    if (status && *status != u"All") {
        where += u" AND status = ?"_s;
        params << *status;
    }
    const QString sql = u"SELECT * FROM transport_vehicles WHERE "_s + where + u" ORDER BY updated_at DESC"_s;
    return onUi(m_db.run([sql, params](SqlConnection &c) { return c.query(sql, params); }))
        .then(whileAlive(this,
              [this](const QList<QVariantMap> &rows) {
                  m_vehicles = rows;
                  emit changed();
              }))
        .onFailed(whileAlive(this, [this](const std::exception &error) {
            qWarning().noquote() << u"Error fetching vehicles: "_s + QString::fromUtf8(error.what());
            emit changed();
        }));
}

// An exception thrown by the job undoes the whole transaction and arrives in onFailed, so a job
// refuses its input simply by throwing. m_lastError is cleared on success alone; after a failure
// it keeps its text until a later write replaces or clears it.
template<class Job>
QFuture<bool> TransportController::write(Job job, const QString &consolePrefix)
{
    return onUi(m_db.transaction(std::move(job)))
        .then(whileAlive(this,
              [this] {
                  m_lastError.clear();
                  return true;
              }))
        .onFailed(whileAlive(this, [this, consolePrefix](const std::exception &error) {
            m_lastError = QString::fromUtf8(error.what());
            qWarning().noquote() << consolePrefix + m_lastError;
            return false;
        }));
}

QFuture<bool> TransportController::updateVehicle(const QString &vehicleId, QVariantMap values)
{
    values.insert(u"updated_at"_s, RecordConventions::nowTimestamp());
    values.insert(u"is_synced"_s, 0);
    return onUi(write(
               [vehicleId, values](SqlConnection &c) {
                   TransportSql::updateRow(c, u"transport_vehicles"_s, values, u"id = ? AND school_id = ?"_s,
                                           {vehicleId, RecordConventions::kSchoolKey});
                   // Without a status among the values, say when just driver_phone changes, the
                   // job ends here and the asset is not touched.
                   if (!values.contains(u"status"_s))
                       return;
                   // The asset follows the vehicle, so a repaired vehicle counts in the books again.
                   const QVariantMap asset = c.queryOne(
                       u"SELECT a.id, a.status FROM transport_vehicles v JOIN assets a ON a.id = v.asset_id "
                       "WHERE v.id = ? AND v.school_id = ?"_s,
                       {vehicleId, RecordConventions::kSchoolKey});
                   const QString current = asset.value(u"status"_s).toString();
                   // For example, an asset that is "Damaged" while the vehicle is saved as
                   // "Active" gives wanted "Active" and is rewritten. With "Out of Service" wanted
                   // is "Damaged", equal to current, and nothing is written.
                   const QString wanted = assetStatusFor(values.value(u"status"_s).toString());
                   // A sold or voided asset is settled; the fleet editor does not reopen it.
                   if (asset.isEmpty() || current == wanted || (current != u"Active" && current != u"Damaged"))
                       return;
                   // Condition is set only on the way to "Damaged"; a return to "Active" leaves it
                   // as it stands.
                   QVariantMap changes{{u"status"_s, wanted}};
                   if (wanted == u"Damaged")
                       changes.insert(u"condition"_s, u"Poor"_s);
                   rewriteAsset(c, asset.value(u"id"_s).toString(), changes);
               },
               u"Error updating vehicle: "_s))
        .then(whileAlive(this, [this](bool saved) {
            // The reload uses the default arguments, so the list comes back unfiltered. It is not
            // waited for: the returned future can finish before m_vehicles is renewed.
            if (saved)
                fetchVehicles();
            return saved;
        }));
}

QFuture<bool> TransportController::markVehicleAsDamaged(const QString &assetId, const QString &vehicleId)
{
    return write(
        [assetId, vehicleId](SqlConnection &c) {
            const QString now = RecordConventions::nowTimestamp();
            c.exec(u"UPDATE transport_vehicles SET status = 'Out of Service', updated_at = ?, is_synced = 0 "
                   "WHERE id = ?"_s,
                   {now, vehicleId});
            // The old fees and remarks are overwritten, not kept aside. Setting the vehicle back
            // to "Active" through updateVehicle does not bring them back; they have to be entered
            // again for each stop.
            c.exec(u"UPDATE transport_stops SET monthly_fee = 0, remarks = ?, updated_at = ?, is_synced = 0 "
                   "WHERE vehicle_id = ?"_s,
                   {u"Vehicle Out of Service (Out of Service). Fee reset to 0."_s, now, vehicleId});
            rewriteAsset(c, assetId, {{u"status"_s, u"Damaged"_s}, {u"condition"_s, u"Poor"_s}});
        },
        u"Error marking vehicle as damaged: "_s);
}

QFuture<bool> TransportController::sellVehicle(const QString &assetId, const QString &paymentMethod,
                                               const QString &referenceNo, const QString &remarks,
                                               const QString &buyer, double price, const QString &vehicleId)
{
    return write(
        [=](SqlConnection &c) {
            // The statements below use c.exec directly, without the text checks of TransportSql,
            // so the price and texts are checked here, before the first write.
            InputRules::checkMoney(u"Sale Price"_s, price);
            OtherIncomeRepository::checkTexts(QString(), buyer, referenceNo, remarks);
            const QString now = RecordConventions::nowTimestamp();
            // The vehicle row is only marked as deleted: fetchVehicles stops listing it, while its
            // stops can still be joined to its name.
            c.exec(u"UPDATE transport_vehicles SET is_deleted = 1, updated_at = ?, is_synced = 0 WHERE id = ?"_s,
                   {now, vehicleId});
            c.exec(u"UPDATE transport_stops SET monthly_fee = 0, remarks = ?, updated_at = ?, is_synced = 0 "
                   "WHERE vehicle_id = ?"_s,
                   {u"Vehicle Sold ("_s + referenceNo + u"). Fee reset to 0."_s, now, vehicleId});
            // "Sold" is also what keeps a later updateVehicle from changing this asset's status,
            // since that method rewrites only "Active" and "Damaged" ones.
            rewriteAsset(c, assetId, {{u"status"_s, u"Sold"_s}, {u"sale_price"_s, price}});
            // The income carries the same price as the asset's sale_price and the same moment as
            // the vehicle's updated_at. An empty assetId is stored as NULL, so the income points
            // to no asset instead of to an empty id.
            c.exec(u"INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, "
                   "payment_method, reference_no, remarks, asset_id, updated_at, is_synced, is_deleted) "
                   "VALUES (?, ?, 'Asset Sale (Vehicle)', ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"_s,
                   {RecordConventions::newUuid(), RecordConventions::kSchoolKey, price, now, buyer, paymentMethod,
                    referenceNo, remarks, assetId.isEmpty() ? QVariant() : QVariant(assetId), now});
        },
        u"Error selling vehicle: "_s);
}
