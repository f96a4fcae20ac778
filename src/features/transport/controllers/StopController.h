#pragma once

#include <optional>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantMap>

class DatabaseHelper;

// The bus stops of the school with their vehicle's name. UI thread only.
class StopController : public QObject {
    Q_OBJECT
public:
    StopController(QString schoolId, DatabaseHelper &db, QList<QVariantMap> stops = {}, QObject *parent = nullptr);

    const QList<QVariantMap> &stops() const { return m_stops; }

    // Every vehicle's stops when vehicleId is empty or "All". Never fails: a
    // database error is written to the console and the old list stays.
    QFuture<void> fetchStops(const QString &vehicleId = {});

    // Adds a stop (no stopId) or rewrites the given columns of one; the
    // record stamps (school, updated_at, is_synced, is_deleted) are set
    // here. False on any error, its text in lastError().
    QFuture<bool> addOrUpdateStop(QVariantMap values, const std::optional<QString> &stopId = std::nullopt);
    QString lastError() const { return m_lastError; }

signals:
    void changed();

private:
    QString m_schoolId;
    DatabaseHelper &m_db;
    QList<QVariantMap> m_stops;
    QString m_lastError;
};
