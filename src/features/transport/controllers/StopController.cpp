#include "features/transport/controllers/StopController.h"

#include <QDebug>

#include "core/database/DatabaseHelper.h"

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
    return m_db
        .run([schoolId, vehicleId, oneVehicle](SqlConnection &c) {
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
        })
        .then(this, [this](const QList<QVariantMap> &rows) {
            m_stops = rows;
            emit changed();
        })
        .onFailed(this, [this](const std::exception &error) {
            qWarning().noquote() << u"Error fetching stops: "_s + QString::fromUtf8(error.what());
            emit changed();
        });
}
