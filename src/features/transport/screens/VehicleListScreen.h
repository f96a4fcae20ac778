#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QVariantMap>
#include <QWidget>

#include "features/students/utils/RegistryAccess.h"

class DataListComponent;
class DatabaseHelper;
class MessageBar;
class QComboBox;
class QToolButton;
class TransportController;

// The vehicle fleet: search and filters, one page of vehicles with their
// status chips and actions, the export of every loaded vehicle. Edit, sell
// and damage need their permission keys. UI thread only.
class VehicleListScreen : public QWidget {
    Q_OBJECT
public:
    using UserLoader = std::function<QFuture<std::optional<QVariantMap>>()>;
    explicit VehicleListScreen(QWidget *parent = nullptr);
    // Tests hand in the database and the signed-in user.
    VehicleListScreen(DatabaseHelper &db, UserLoader loadUser, QWidget *parent = nullptr);

    static QStringList exportHeaders();
    static QStringList exportRow(const QVariantMap &vehicle);

    void loadData();
    void openSellVehicleModal(const QVariantMap &row);
    void openDamageModal(const QVariantMap &row);

private:
    bool hasPermission(const QString &key) const;
    void refresh();
    void fillTable(const QList<QVariantMap> &rows);

    DatabaseHelper &m_db;
    TransportController *m_controller = nullptr;
    DataListComponent *m_list = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_status = nullptr;
    QToolButton *m_clear = nullptr;
    MessageBar *m_messages = nullptr;
    RegistryAccess m_access;
    QList<QVariantMap> m_rows;
    bool m_loading = true;
    int m_rowsPerPage = 15;
    int m_page = 0;
};
