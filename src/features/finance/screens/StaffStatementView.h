#pragma once

#include <optional>

#include <QWidget>

#include "core/utils/NepaliDateTime.h"
#include "features/staff/models/StaffModel.h"

class DataExportComponent;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QWidget;
class StaffLedgerController;

// The "Individual Ledger" tab: one member's salary account with a running
// balance (Cr while the school owes the member, Dr once it has paid more),
// its three totals and its export. Every row of the member is listed; the
// FROM and TO dates title the statement and name its export, since a cut at
// a date would restart the balance at 0 mid-account. UI thread only.
class StaffStatementView : public QWidget {
    Q_OBJECT
public:
    explicit StaffStatementView(StaffLedgerController *controller, QWidget *parent = nullptr);

private:
    void buildUi();
    void fillStaffChoice();
    void chooseTyped(const QString &typed);
    void pickDate(bool from);
    void reload();
    void redraw();

    StaffLedgerController *m_controller;
    std::optional<StaffModel> m_selected;
    NepaliDateTime m_from;
    NepaliDateTime m_to;

    QLabel *m_subtitle = nullptr;
    QWidget *m_figures = nullptr;
    QLabel *m_earnings = nullptr;
    QLabel *m_deducted = nullptr;
    QLabel *m_paid = nullptr;
    QLabel *m_net = nullptr;
    QComboBox *m_staff = nullptr;
    QPushButton *m_fromButton = nullptr;
    QPushButton *m_toButton = nullptr;
    DataExportComponent *m_export = nullptr;
    QStackedWidget *m_result = nullptr;
    QWidget *m_placeholder = nullptr;
    QWidget *m_empty = nullptr;
    QTableWidget *m_table = nullptr;
    QList<QString> m_listedIds;
};
