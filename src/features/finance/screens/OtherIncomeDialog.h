#pragma once

#include <QDialog>

#include "core/utils/NepaliDateTime.h"

class MessageBar;
class OtherIncomeController;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Record New Revenue": one income typed by hand. A failed save keeps the
// dialog open with its entries and shows the error; a successful one
// accepts it. UI thread only.
class OtherIncomeDialog : public QDialog {
    Q_OBJECT
public:
    explicit OtherIncomeDialog(OtherIncomeController &controller, QWidget *parent = nullptr);

    // The date box's pick, for the calendar and for tests.
    void setTransactionDate(const NepaliDateTime &date);
    NepaliDateTime transactionDate() const { return m_date; }

private:
    void save();

    OtherIncomeController &m_controller;
    NepaliDateTime m_date;
    QPushButton *m_dateButton = nullptr;
    QLineEdit *m_category = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_categoryError = nullptr;
    QLabel *m_amountError = nullptr;
    QLineEdit *m_receivedFrom = nullptr;
    QPushButton *m_cash = nullptr;
    QPushButton *m_bank = nullptr;
    QLineEdit *m_reference = nullptr;
    QPlainTextEdit *m_remarks = nullptr;
    QPushButton *m_save = nullptr;
    MessageBar *m_bar = nullptr;
};
