#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "core/utils/NepaliDateTime.h"
#include "features/staff/models/StaffModel.h"

class DataListComponent;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class StaffLedgerController;

// The "Monthly Processor" tab of the payroll page: a range of BS months, the
// payroll table with its absence choosers and payments, paging and the
// export. The figures come from the controller's last run; changing the
// months, the type or the search redraws them without a new run.
// UI thread only.
class PayrollProcessorView : public QWidget {
    Q_OBJECT
public:
    explicit PayrollProcessorView(StaffLedgerController *controller, QWidget *parent = nullptr);

    const NepaliDateTime &fromDate() const { return m_fromDate; }
    const NepaliDateTime &toDate() const { return m_toDate; }

private:
    void buildUi();
    void setMonths(const NepaliDateTime &start, const NepaliDateTime &end);
    void pickMonth(bool start);
    void runReport();
    void startPayment(const StaffModel &staff);
    void chooseAbsences(const QString &staffId, int days);
    QList<StaffModel> shownList() const;
    void redraw();
    void fillRow(int row, int position, const StaffModel &staff);

    StaffLedgerController *m_controller;
    NepaliDateTime m_startMonth;
    NepaliDateTime m_endMonth;
    NepaliDateTime m_fromDate;
    NepaliDateTime m_toDate;
    std::optional<QString> m_selectedType;
    int m_rowsPerPage = 15;
    int m_page = 0;

    DataListComponent *m_list = nullptr;
    QPushButton *m_fromButton = nullptr;
    QPushButton *m_toButton = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_search = nullptr;
    QFrame *m_banner = nullptr;
    QTableWidget *m_table = nullptr;
};
