#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class DataExportComponent;
class DataListComponent;
class DueReportController;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class DueTableModel;

// The due report's bulk table: every student who owes under the report's
// filters, ticks, the export bar, and the due notices as PDF for the ticked
// students or for one. UI thread only.
class DueTableView : public QWidget {
    Q_OBJECT
public:
    explicit DueTableView(DueReportController &controller, QWidget *parent = nullptr);

    // Ids ticked, in the order they were ticked.
    QStringList selection() const { return m_selection; }

signals:
    void viewDetailsRequested(const QVariantMap &row);

private:
    void rebuildFilterBar();
    void reload();
    void runFilter(const QString &query);
    void setShownRows(const QList<int> &shown);
    void showPage();
    void showState();
    void toggle(const QString &studentId, bool ticked);
    void selectionChanged();
    void exportNotices(bool bulk, const QVariantMap &single = {});

    DueReportController &m_controller;
    QList<QVariantMap> m_allRows;
    QList<int> m_shown;
    QStringList m_selection;
    quint64 m_filterGeneration = 0;
    int m_rowsPerPage = 50;
    int m_page = 0;

    QWidget *m_filterBar = nullptr;
    QHBoxLayout *m_filterLayout = nullptr;
    QLineEdit *m_search = nullptr;
    DataExportComponent *m_exportBar = nullptr;
    QPushButton *m_exportSelected = nullptr;
    DataListComponent *m_list = nullptr;
    QTableView *m_table = nullptr;
    DueTableModel *m_model = nullptr;
    QCheckBox *m_headerBox = nullptr;
    bool m_exporting = false;
};
