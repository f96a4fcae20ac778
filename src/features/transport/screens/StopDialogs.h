#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QVariantMap>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class DatabaseHelper;
class StopController;

// The stop editor, for a new stop (no row) or a listed one; suggests the
// names of known stops as the user types. UI thread only.
class EditStopModal : public QDialog {
    Q_OBJECT
public:
    EditStopModal(DatabaseHelper &db, const std::optional<QVariantMap> &stop, const QList<QVariantMap> &vehicles,
                  const QList<QVariantMap> &stops, std::function<void()> onSaved, QWidget *parent = nullptr);

    // The distinct names, in the given order, that contain `typed` (case aside).
    static QStringList suggestions(const QList<QVariantMap> &stops, const QString &typed);

private:
    void handleSave();

    std::optional<QVariantMap> m_stop;
    std::function<void()> m_onSaved;
    StopController *m_controller = nullptr;
    QComboBox *m_vehicle = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_fee = nullptr;
    QLineEdit *m_time = nullptr;
    QLabel *m_vehicleError = nullptr;
    QLabel *m_nameError = nullptr;
    QLabel *m_feeError = nullptr;
    QPushButton *m_save = nullptr;
};

// A stop's details, read-only.
class ViewStopModal : public QDialog {
    Q_OBJECT
public:
    explicit ViewStopModal(const QVariantMap &stop, QWidget *parent = nullptr);
};
