#pragma once

#include <QFrame>

class QVBoxLayout;

// The read-only breakdown of the payment being taken: gross, discount, wallet,
// what is payable, a warning when the cash leaves part of it open, and the
// cash and bank parts. UI thread only.
class PaymentBreakdownCard : public QFrame {
    Q_OBJECT
public:
    explicit PaymentBreakdownCard(QWidget *parent = nullptr);

    void setValues(double gross, double discount, double wallet, double cash, double bank, bool includeBank);

private:
    QVBoxLayout *m_rows = nullptr;
};
