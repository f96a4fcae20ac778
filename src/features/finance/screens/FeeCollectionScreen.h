#pragma once

#include <optional>

#include <QStringList>
#include <QWidget>

#include "features/students/models/StudentModel.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class AdvanceController;
class AdvancePaymentScreen;
class DatabaseHelper;
class FeeCollectionController;
class FeeSidebar;
class MessageBar;
class PaymentBreakdownCard;

// "FINANCE TERMINAL" ("fee_collection"): the cashier finds a student, picks
// pending invoices, may grant a discount, use wallet credit and split the
// money between cash and bank, and records one payment; the second tab is the
// student's wallet. UI thread only.
class FeeCollectionScreen : public QWidget {
    Q_OBJECT
public:
    explicit FeeCollectionScreen(QWidget *parent = nullptr);
    explicit FeeCollectionScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    FeeCollectionController *controller() const { return m_collect; }
    AdvanceController *advanceController() const { return m_advance; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // On a narrow page (a laptop at 150 %) the sidebar takes less, and the
    // wallet balance stands under the student's name, so the figures and
    // the bills' PAYABLE stay whole and in view.
    void fitWidth();
    QWidget *buildHeader();
    QWidget *buildStudentView();
    QWidget *buildCollectPage();
    QWidget *buildAdjustments();
    QWidget *buildSaveBar();

    void loadFilters();
    void search(const std::optional<QString> &status = std::nullopt);
    void chooseStudent(const StudentModel &student);
    void updatePaymentFields();
    void handleDiscountChange(const QString &text, bool fromPercent);
    void processSave();
    void resetState();
    void redraw();
    void redrawAmounts();
    void redrawStudentCard();
    void redrawTable();
    void redrawSidebar();
    std::optional<QString> typedAmountError() const;

    DatabaseHelper &m_db;
    FeeCollectionController *m_collect = nullptr;
    AdvanceController *m_advance = nullptr;

    std::optional<QString> m_grade;
    std::optional<QString> m_section;
    QStringList m_grades;
    QStringList m_sections;
    bool m_resultsVisible = false;
    double m_cash = 0.0;
    double m_bank = 0.0;
    double m_discount = 0.0;
    double m_walletAmount = 0.0;
    QString m_walletText;
    bool m_useCredit = false;
    bool m_includeBank = false;
    bool m_discountOn = false;

    QComboBox *m_gradeCombo = nullptr;
    QComboBox *m_sectionCombo = nullptr;
    FeeSidebar *m_sidebar = nullptr;
    QStackedWidget *m_main = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_details = nullptr;
    QLabel *m_statusChip = nullptr;
    QLabel *m_cardBalance = nullptr;
    QWidget *m_balanceBox = nullptr;
    QLabel *m_balanceCaption = nullptr;
    QHBoxLayout *m_cardRow = nullptr;
    QVBoxLayout *m_cardTexts = nullptr;
    QVBoxLayout *m_studentColumn = nullptr;
    QWidget *m_collectScroll = nullptr;
    bool m_narrow = false;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_tabPages = nullptr;
    QTableWidget *m_table = nullptr;
    PaymentBreakdownCard *m_breakdown = nullptr;
    QCheckBox *m_discountSwitch = nullptr;
    QWidget *m_discountRow = nullptr;
    QLineEdit *m_discountAmount = nullptr;
    QLineEdit *m_discountPercent = nullptr;
    QLineEdit *m_cashField = nullptr;
    QCheckBox *m_includeBankBox = nullptr;
    QWidget *m_bankRow = nullptr;
    QLineEdit *m_bankField = nullptr;
    QLineEdit *m_bankReference = nullptr;
    AdvancePaymentScreen *m_wallet = nullptr;
    QWidget *m_saveBar = nullptr;
    QLabel *m_netPayable = nullptr;
    QPushButton *m_finalize = nullptr;
    MessageBar *m_messages = nullptr;
};
