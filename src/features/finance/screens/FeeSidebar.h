#pragma once

#include <optional>

#include <QFrame>
#include <QStringList>
#include <QVariantMap>

#include "features/students/models/StudentModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QVBoxLayout;
class StudentResultsModel;

// The fee collection page's left panel: the student search with its class
// and status filters, the results, and for the chosen student the wallet
// with its use inputs and the pending invoices as chips grouped by month.
// It keeps no state: the page gives it everything and redraws it.
// UI thread only.
class FeeSidebar : public QFrame {
    Q_OBJECT
public:
    // Its width beside the bill: no wider than its controls need.
    static constexpr int kWidth = 330;
    static constexpr int kNarrowWidth = 264;

    struct State {
        std::optional<StudentModel> student;
        bool resultsVisible = false;
        const QList<StudentModel> *results = nullptr;
        std::optional<QString> grade;
        QStringList grades;
        QString status;
        double walletBalance = 0.0;
        bool useCredit = false;
        QString walletText;
        const QList<QVariantMap> *invoices = nullptr;
        QStringList selectedIds;
    };

    explicit FeeSidebar(QWidget *parent = nullptr);

    void redraw(const State &state);
    // Narrower, with slimmer margins, beside the bill on a narrow page.
    void setNarrow(bool narrow);
    QLineEdit *searchField() const { return m_search; }
    QLineEdit *walletField() const { return m_walletField; }

signals:
    void searchTapped();
    void searchTextChanged(const QString &text);
    void studentChosen(const StudentModel &student);
    void gradeChosen(const QString &grade);
    void statusChosen(const QString &status);
    void useCreditToggled(bool on);
    void walletAmountChanged(const QString &text);
    void invoiceTapped(const QString &id, bool selectedNow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFeeContent();
    void redrawChips(const State &state);

    QLineEdit *m_search = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_status = nullptr;
    QStackedWidget *m_body = nullptr;
    QListView *m_results = nullptr;
    StudentResultsModel *m_resultsModel = nullptr;
    QLabel *m_notFound = nullptr;
    QFrame *m_walletBand = nullptr;
    QLabel *m_walletBalance = nullptr;
    QCheckBox *m_useCredit = nullptr;
    QWidget *m_applyRow = nullptr;
    QLineEdit *m_walletField = nullptr;
    QWidget *m_chips = nullptr;
    QVBoxLayout *m_chipsLayout = nullptr;
    QStringList m_gradeEntries;
};
