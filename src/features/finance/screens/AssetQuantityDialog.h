#pragma once

#include <QDialog>

#include "features/finance/models/AssetModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class MessageBar;

// "Mark as Sold" / "Mark as Damaged" for all or part of an asset row. Checks
// what was typed and stays open on a bad quantity or price; the page does the
// write once confirmed() has been emitted. UI thread only.
class AssetQuantityDialog : public QDialog {
    Q_OBJECT
public:
    struct Values {
        qint64 units = 0;
        QString buyer;
        double unitPrice = 0.0;
        QString paymentMode;
        QString reference;
    };

    AssetQuantityDialog(const AssetModel &asset, const QString &targetStatus, QWidget *parent = nullptr);

    const AssetModel &asset() const { return m_asset; }
    QString targetStatus() const { return m_status; }

signals:
    void confirmed(const AssetQuantityDialog::Values &values);

private:
    void updateTotal();
    void confirm();

    AssetModel m_asset;
    QString m_status;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_buyer = nullptr;
    QLineEdit *m_price = nullptr;
    QComboBox *m_paymentMode = nullptr;
    QLineEdit *m_reference = nullptr;
    QLabel *m_total = nullptr;
    MessageBar *m_messages = nullptr;
};
