/*
 * Declares the expense form, whose entry state is split between its input widgets and the
 * controller it owns. The constructor builds the widgets and starts the load; after that the
 * private methods run from signals on the UI thread.
 */
#pragma once

#include <functional>

#include <QWidget>

class DatabaseHelper;
class ExpenseFormController;
class MessageBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

// The expense entry: category, amount, payee (a staff member for salaries and
// advances), BS date, method, reference, remarks and the fixed-asset switch.
// UI thread only.
class AddExpenseScreen : public QWidget {
    Q_OBJECT
public:
    // Uses the application's shared database; the other constructor takes the database to use.
    // Either callback may be empty.
    AddExpenseScreen(std::function<void()> onSaved, std::function<void()> onBack, QWidget *parent = nullptr);
    AddExpenseScreen(DatabaseHelper &db, std::function<void()> onSaved, std::function<void()> onBack,
                     QWidget *parent = nullptr);

    // Owned by the screen as its child, so the pointer must not outlive it.
    ExpenseFormController *controller() const { return m_controller; }

private:
    void fillCategories();
    void categoryChosen();
    void refreshStaffOffers(const QString &text);
    void pickDate();
    void showDate();
    void submitForm();

    // Run after a successful save only.
    std::function<void()> m_onSaved;
    std::function<void()> m_onBack;
    ExpenseFormController *m_controller = nullptr;
    QComboBox *m_category = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_categoryError = nullptr;
    QLabel *m_amountError = nullptr;
    // Page 0 holds m_recipient, page 1 m_staffSearch.
    QStackedWidget *m_payee = nullptr;
    QLineEdit *m_recipient = nullptr;
    QLabel *m_recipientError = nullptr;
    QLineEdit *m_staffSearch = nullptr;
    QLabel *m_staffError = nullptr;
    // Only the staff matching the typed text, each row with its index in the controller's list.
    QStandardItemModel *m_staffOffers = nullptr;
    QPushButton *m_date = nullptr;
    QComboBox *m_method = nullptr;
    QLineEdit *m_reference = nullptr;
    QLabel *m_referenceError = nullptr;
    QCheckBox *m_fixedAsset = nullptr;
    QPlainTextEdit *m_remarks = nullptr;
    QLabel *m_remarksError = nullptr;
    QPushButton *m_save = nullptr;
    MessageBar *m_bar = nullptr;
};
