#pragma once

#include <optional>

#include <QWidget>

#include "features/finance/models/AssetModel.h"

class QComboBox;
class QGraphicsOpacityEffect;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class AssetController;
class DatabaseHelper;
class MessageBar;

// "Register Asset" / "Edit Asset Details": a full page laid over the main
// window. Nothing below the category can be used until one is chosen; a
// vehicle has no quantity and needs a plate. Emits closed(true) after a save
// and closed(false) on the back arrow; a refused input or a failed save keeps
// the page and what was typed. UI thread only.
class AssetFormScreen : public QWidget {
    Q_OBJECT
public:
    AssetFormScreen(DatabaseHelper &db, std::optional<AssetModel> asset, QWidget *parent = nullptr);

signals:
    void closed(bool saved);

private:
    void categoryChosen();
    void save();
    bool vehicleChosen() const;

    std::optional<AssetModel> m_asset;
    AssetController *m_controller = nullptr;
    QComboBox *m_category = nullptr;
    QWidget *m_details = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_price = nullptr;
    QWidget *m_qtyBox = nullptr;
    QLineEdit *m_qty = nullptr;
    QComboBox *m_condition = nullptr;
    QLineEdit *m_location = nullptr;
    QWidget *m_plateBox = nullptr;
    QLineEdit *m_plate = nullptr;
    QLabel *m_nameError = nullptr;
    QLabel *m_priceError = nullptr;
    QLabel *m_qtyError = nullptr;
    QLabel *m_plateError = nullptr;
    QToolButton *m_saveIcon = nullptr;
    QPushButton *m_saveButton = nullptr;
    MessageBar *m_messages = nullptr;
    bool m_saving = false;
};
