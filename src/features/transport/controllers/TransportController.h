#pragma once

#include <optional>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantMap>

class DatabaseHelper;

// The school's live (unsold) vehicles and every write on them. Damage and
// sale rewrite the vehicle, all its stops and its asset row (and a sale books
// its income) in one transaction: all of it or nothing. A failed write gives
// false and leaves its text in lastError(). UI thread only.
class TransportController : public QObject {
    Q_OBJECT
public:
    explicit TransportController(DatabaseHelper &db, QObject *parent = nullptr);

    const QList<QVariantMap> &vehicles() const { return m_vehicles; }
    QString lastError() const { return m_lastError; }

    // search matches name, plate or driver (LIKE, ASCII case ignored); type
    // "All" and status none or "All" do not filter. Never fails: a database
    // error is written to the console and the old list stays.
    QFuture<void> fetchVehicles(const QString &search = {}, const QString &type = QStringLiteral("All"),
                                const std::optional<QString> &status = std::nullopt);

    // values: columns of transport_vehicles; an unknown key fails the update.
    // A new status carries to the vehicle's asset in the same transaction
    // ("Active" to Active, any other to Damaged); a sold asset stays sold.
    QFuture<bool> updateVehicle(const QString &vehicleId, QVariantMap values);
    // An empty assetId (a vehicle without an asset row) leaves assets alone.
    QFuture<bool> markVehicleAsDamaged(const QString &assetId, const QString &vehicleId);
    QFuture<bool> sellVehicle(const QString &assetId, const QString &paymentMethod, const QString &referenceNo,
                              const QString &remarks, const QString &buyer, double price, const QString &vehicleId);

signals:
    void changed();

private:
    template<class Job>
    QFuture<bool> write(Job job, const QString &consolePrefix);

    DatabaseHelper &m_db;
    QList<QVariantMap> m_vehicles;
    QString m_lastError;
};
