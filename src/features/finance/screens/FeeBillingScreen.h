#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class DataListComponent;
class DatabaseHelper;
class EventFeePickerDialog;
class FeeBillingController;
class MessageBar;

// "Monthly Fee Generation" ("fee_billing"): pick a Bikram Sambat month, run
// the bill run for it (with the chosen event fees) and review the month's
// invoices page by page. UI thread only.
class FeeBillingScreen : public QWidget {
    Q_OBJECT
public:
    explicit FeeBillingScreen(QWidget *parent = nullptr);
    explicit FeeBillingScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    FeeBillingController *controller() const { return m_controller; }
    // The "Select Events" dialog while it is open (tests).
    EventFeePickerDialog *eventDialog() const;

private:
    void refresh();
    void fillTable();
    void processBills();
    void pickMonth();

    DatabaseHelper &m_db;
    FeeBillingController *m_controller = nullptr;
    QLabel *m_subtitle = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_monthButton = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_section = nullptr;
    QComboBox *m_feeType = nullptr;
    DataListComponent *m_list = nullptr;
    MessageBar *m_messages = nullptr;
    QPointer<EventFeePickerDialog> m_eventDialog;
};
