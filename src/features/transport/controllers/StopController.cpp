/*
 * Reads stops joined to their vehicles into m_stops and writes single stops back. Each database
 * job works on copies captured by its lambda, and the continuations wrapped in onUi and whileAlive
 * are where the members change. Errors thrown in a job end in onFailed, which logs them and, for a
 * save, fills m_lastError. A save neither reloads the list nor emits changed, so a caller that
 * wants to show the result calls fetchStops afterwards.
 */
#include "features/transport/controllers/StopController.h"

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/InputRules.h"
#include "core/utils/WhileAlive.h"
#include "features/transport/controllers/TransportSql.h"

using namespace Qt::StringLiterals;

StopController::StopController(QString schoolId, DatabaseHelper &db, QList<QVariantMap> stops, QObject *parent)
    : QObject(parent), m_schoolId(std::move(schoolId)), m_db(db), m_stops(std::move(stops))
{
}

QFuture<void> StopController::fetchStops(const QString &vehicleId)
{
    emit changed();
    const bool oneVehicle = !vehicleId.isEmpty() && vehicleId != u"All"_s;
    const QString schoolId = m_schoolId;
    return onUi(m_db
        .run([schoolId, vehicleId, oneVehicle](SqlConnection &c) {
            // The join does not look at the vehicle's own is_deleted, so the stops of a sold
            // vehicle stay listed, with the remark that sellVehicle wrote.
            QString sql = u"SELECT s.*, v.vehicle_name FROM transport_stops s "
                          "JOIN transport_vehicles v ON s.vehicle_id = v.id "
                          "WHERE s.school_id = ? AND s.is_deleted = 0"_s;
            QVariantList params{schoolId};
            if (oneVehicle) {
                sql += u" AND s.vehicle_id = ?"_s;
                params << vehicleId;
            }
            sql += u" ORDER BY v.vehicle_name ASC, s.stop_name ASC"_s;
            return c.query(sql, params);
        }))
        .then(whileAlive(this, [this](const QList<QVariantMap> &rows) {
            m_stops = rows;
            emit changed();
        }))
        .onFailed(whileAlive(this, [this](const std::exception &error) {
            qWarning().noquote() << u"Error fetching stops: "_s + QString::fromUtf8(error.what());
            emit changed();
        }));
}

QFuture<bool> StopController::addOrUpdateStop(QVariantMap values, const std::optional<QString> &stopId)
{
    values.insert(u"school_id"_s, m_schoolId);
    values.insert(u"updated_at"_s, RecordConventions::nowTimestamp());
    values.insert(u"is_synced"_s, 0);
    values.insert(u"is_deleted"_s, 0);
    // Just an added stop gets a new id; an update finds its row by stopId in the WHERE clause.
    if (!stopId)
        values.insert(u"id"_s, RecordConventions::newUuid());
    // The fee is checked inside the job so that an exception from InputRules takes the same way to
    // onFailed as a database error. The lambda is mutable because it replaces a typed fee in its
    // own copy of values.
    return onUi(m_db
        .run([values, stopId](SqlConnection &c) mutable {
            // A typed text is read as every money field reads it, never taken as 0.
            if (const QVariant fee = values.value(u"monthly_fee"_s); fee.typeId() == QMetaType::QString)
                values.insert(u"monthly_fee"_s, InputRules::money(u"Monthly Fee"_s, fee.toString()).toDouble());
            else if (fee.isValid() && !fee.isNull())
                InputRules::checkMoney(u"Monthly Fee"_s, fee.toDouble());
            if (stopId)
                TransportSql::updateRow(c, u"transport_stops"_s, values, u"id = ?"_s, {*stopId});
            else
                TransportSql::insertRow(c, u"transport_stops"_s, values);
        }))
        .then(whileAlive(this,
              [this] {
                  m_lastError.clear();
                  return true;
              }))
        .onFailed(whileAlive(this, [this](const std::exception &error) {
            m_lastError = QString::fromUtf8(error.what());
            qWarning().noquote() << u"Error saving stop: "_s + m_lastError;
            return false;
        }));
}
