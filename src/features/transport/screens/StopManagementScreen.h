#pragma once

#include <optional>

#include <QVariantMap>
#include <QWidget>

class DataListComponent;
class DatabaseHelper;
class QComboBox;
class StopController;
class TransportController;

// The bus stops with their vehicle, fee and arrival time, filtered by
// vehicle, 15 to a page; new, edit and view. UI thread only.
class StopManagementScreen : public QWidget {
    Q_OBJECT
public:
    explicit StopManagementScreen(QWidget *parent = nullptr);
    explicit StopManagementScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    void loadData();
    void openEditModal(const std::optional<QVariantMap> &stop);

private:
    void refresh();

    DatabaseHelper &m_db;
    TransportController *m_vehicles = nullptr;
    StopController *m_stops = nullptr;
    DataListComponent *m_list = nullptr;
    QComboBox *m_filter = nullptr;
    QList<QVariantMap> m_vehicleRows;
    QList<QVariantMap> m_stopRows;
    bool m_loading = true;
    int m_page = 0;
};
