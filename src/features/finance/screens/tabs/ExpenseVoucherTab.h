#pragma once

#include "features/finance/screens/tabs/VoucherListWidget.h"

// The receipt centre's EXPENSES tab: the school's expenses as vouchers,
// saved as A4 expense vouchers. UI thread only.
class ExpenseVoucherTab : public VoucherListWidget {
    Q_OBJECT
public:
    explicit ExpenseVoucherTab(DatabaseHelper &db, QWidget *parent = nullptr);

protected:
    QString cellText(const QVariantMap &row, int column) const override;
    Details details(const QVariantMap &row) const override;
    QColor amountColor() const override;
    void showDetails(const QVariantMap &row) override;
};
