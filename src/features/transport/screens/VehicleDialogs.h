#pragma once

#include <functional>

#include <QDialog>
#include <QVariantMap>

class BusySpinner;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class DatabaseHelper;
class TransportController;

// The fleet's three dialogs over one vehicle row. UI thread only.

// A read-only profile of the vehicle.
class VehicleViewModal : public QDialog {
    Q_OBJECT
public:
    explicit VehicleViewModal(const QVariantMap &row, QWidget *parent = nullptr);
};

// Edits name, plate, type, status and driver. The texts are saved as typed.
class EditVehicleModal : public QDialog {
    Q_OBJECT
public:
    EditVehicleModal(DatabaseHelper &db, const QVariantMap &row, std::function<void()> onSaved,
                     QWidget *parent = nullptr);

private:
    void handleSave();
    void setSaving(bool saving);

    QVariantMap m_row;
    std::function<void()> m_onSaved;
    TransportController *m_controller = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_plate = nullptr;
    QLineEdit *m_driver = nullptr;
    QLineEdit *m_phone = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_status = nullptr;
    QPushButton *m_save = nullptr;
    BusySpinner *m_saving = nullptr;
};

// Collects a sale and hands it on; the fleet page records it and closes this.
// The quantity is always one: a vehicle is one asset unit.
class SellVehicleModal : public QDialog {
    Q_OBJECT
public:
    struct Sale {
        double price = 0.0;
        QString remarks;
        QString soldTo;
        QString paymentMethod;
        QString referenceNo;
        int quantity = 1;
    };
    SellVehicleModal(const QVariantMap &row, std::function<void(const Sale &)> onConfirm, QWidget *parent = nullptr);

private:
    void updateTotal();
    void confirm();

    std::function<void(const Sale &)> m_onConfirm;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_buyer = nullptr;
    QLineEdit *m_reference = nullptr;
    QTextEdit *m_remarks = nullptr;
    QComboBox *m_mode = nullptr;
    QLabel *m_priceError = nullptr;
    QLabel *m_total = nullptr;
};
