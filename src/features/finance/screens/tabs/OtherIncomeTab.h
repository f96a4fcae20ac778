#pragma once

#include "features/finance/screens/tabs/VoucherListWidget.h"

// The receipt centre's INCOME tab: the school's other income as vouchers,
// saved as A5 income vouchers, one a page. UI thread only.
class OtherIncomeTab : public VoucherListWidget {
    Q_OBJECT
public:
    explicit OtherIncomeTab(DatabaseHelper &db, QWidget *parent = nullptr);

protected:
    QString cellText(const QVariantMap &row, int column) const override;
    Details details(const QVariantMap &row) const override;
    QColor amountColor() const override;
    void showDetails(const QVariantMap &row) override;
};
