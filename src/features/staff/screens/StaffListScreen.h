#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QWidget>

#include "core/utils/CsvCodec.h"
#include "core/utils/ImportResult.h"
#include "features/staff/models/StaffModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class DataListComponent;
class DatabaseHelper;
class MessageBar;
class StaffListController;

// "Staff Directory" ("staff_list"): every live staff member with search,
// filters, paging, export, bulk import and the row actions. Typing or picking
// a filter re-reads the list; only the table area shows the reload, so the
// search box keeps its focus. UI thread only.
class StaffListScreen : public QWidget {
    Q_OBJECT
public:
    // onOpenForm: none for a new registration, else the record to edit.
    explicit StaffListScreen(std::function<void(std::optional<StaffModel>)> onOpenForm, QWidget *parent = nullptr);
    StaffListScreen(DatabaseHelper &db, std::function<void(std::optional<StaffModel>)> onOpenForm,
                    QWidget *parent = nullptr);

    StaffListController *controller() const { return m_controller; }
    // The import action handed to the import button (public for tests).
    QFuture<ImportResult> importRows(const QList<CsvRecord> &rows);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void reload();
    void refresh();
    void fillTable();
    void applyFilters();
    void togglePhotos();
    void confirmDelete(const StaffModel &staff);
    void openStatus(const StaffModel &staff);
    QWidget *photoCell(const StaffModel &staff);

    DatabaseHelper &m_db;
    std::function<void(std::optional<StaffModel>)> m_onOpenForm;
    StaffListController *m_controller = nullptr;
    bool m_showPhotos = true;

    QToolButton *m_photoToggle = nullptr;
    DataListComponent *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_status = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_shift = nullptr;
    QComboBox *m_role = nullptr;
    QToolButton *m_clear = nullptr;
    QTableWidget *m_table = nullptr;
    MessageBar *m_messages = nullptr;
};
