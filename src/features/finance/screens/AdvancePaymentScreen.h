#pragma once

#include <optional>

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include "features/students/models/StudentModel.h"

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class MessageBar;

// The "WALLET HISTORY" tab of fee collection: the chosen student's wallet
// balance, new deposits in cash or by bank, and the wallet's movements.
// UI thread only.
class AdvancePaymentScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdvancePaymentScreen(QWidget *parent = nullptr);

    void redraw(const std::optional<StudentModel> &student, double balance, const QList<QVariantMap> &logs,
                bool depositing);
    // The outcome of a deposit asked for: the inputs empty on success, kept
    // (with the reason in red) on failure.
    void depositFinished(bool ok, const QString &message);
    // The full-history sheet while it is open (tests).
    QDialog *historySheet() const;

signals:
    void depositRequested(double amount, const QString &method, const QString &reference);

private:
    void handleDeposit();
    void showFullHistory();
    static QWidget *logRow(const QVariantMap &log);

    QTableWidget *m_summary = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_method = nullptr;
    QLineEdit *m_reference = nullptr;
    QPushButton *m_deposit = nullptr;
    QPushButton *m_viewAll = nullptr;
    QVBoxLayout *m_recent = nullptr;
    MessageBar *m_messages = nullptr;
    QList<QVariantMap> m_logs;
    QPointer<QDialog> m_sheet;
};
