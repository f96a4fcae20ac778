#pragma once

#include <memory>

#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>

#include "features/settings/utils/dev/DatabaseInspector.h"

class DataListComponent;
class DatabaseHelper;
class MessageBar;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

// One page of an inspected table: the rows stay in the shared source, the
// model shows only the page, so a large table costs the UI thread nothing.
class InspectorPageModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setPage(std::shared_ptr<const DatabaseInspector::TableRows> source, qsizetype first, qsizetype count);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const DatabaseInspector::TableRows> m_source;
    qsizetype m_first = 0;
    qsizetype m_count = 0;
};

// The full-screen inspector: one table's live rows a page at a time, another
// table from the drop-down, and the table as a workbook under the media
// root's "exports" folder. UI thread only.
class DatabaseInspectorView : public QDialog {
    Q_OBJECT
public:
    DatabaseInspectorView(DatabaseHelper &db, const QString &table, const QStringList &tables,
                          QWidget *parent = nullptr);

    QString currentTable() const { return m_current; }
    int pageSize() const { return m_pageSize; }
    InspectorPageModel *model() const { return m_model; }
    MessageBar *messageBar() const { return m_bar; }
    QString lastExport() const { return m_lastExport; }

signals:
    void fetched();
    void exportFinished();

private:
    void fetch();
    void showPage();
    void exportWorkbook();

    DatabaseHelper &m_db;
    QStringList m_tables;
    QString m_current;
    std::shared_ptr<const DatabaseInspector::TableRows> m_source;
    int m_pageSize = 10;
    qsizetype m_page = 0;
    QString m_lastExport;

    QLabel *m_title = nullptr;
    QComboBox *m_tableChoice = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_liveHeader = nullptr;
    DataListComponent *m_list = nullptr;
    QTableView *m_table = nullptr;
    InspectorPageModel *m_model = nullptr;
    QPushButton *m_openExports = nullptr;
    MessageBar *m_bar = nullptr;
};
