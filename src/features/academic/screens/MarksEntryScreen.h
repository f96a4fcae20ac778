/*
 * Declares the marks entry page as a widget that creates its own controller, sheet model and grid
 * and lends them out through plain pointers. Slots and helpers share the members below:
 * refreshFilters() fills the combos, refreshState() turns combos and controller state into what is
 * visible, and setZoom() keeps label and grid equal.
 */
#pragma once

#include <optional>

#include <QWidget>

class DatabaseHelper;
class DataExportComponent;
class FilterFold;
class MarksDataImportComponent;
class MarksEntryController;
class MarksGridView;
class MarksSheetModel;
class MessageBar;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

// "Marks Entry Terminal": the marks of one exam for the students of one
// class, all subjects at once or one subject, with absence, workbook import,
// export and save. UI thread only.
class MarksEntryScreen : public QWidget {
    Q_OBJECT
public:
    explicit MarksEntryScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    MarksEntryController *controller() const { return m_controller; }
    MarksGridView *grid() const { return m_grid; }
    MarksSheetModel *sheetModel() const { return m_model; }

private:
    // The caller must put *box into a layout; the combo is inside it.
    QComboBox *dropdown(const QString &label, const QString &objectName, int width, QWidget **box);
    void refreshFilters();
    void refreshState();
    void refreshExport();
    void setZoom(int percent);
    std::optional<QString> choice(QComboBox *combo) const;

    MarksEntryController *m_controller = nullptr;
    MarksSheetModel *m_model = nullptr;
    MarksGridView *m_grid = nullptr;

    QComboBox *m_year = nullptr;
    QComboBox *m_exam = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_section = nullptr;
    QComboBox *m_subject = nullptr;
    QWidget *m_yearBound = nullptr;
    FilterFold *m_selection = nullptr;
    // Whether the last refresh had a sheet, so the pickers fold only on a change.
    bool m_sheetShown = false;
    QLineEdit *m_search = nullptr;
    QPushButton *m_load = nullptr;
    QFrame *m_banner = nullptr;
    QLabel *m_bannerIcon = nullptr;
    QLabel *m_bannerText = nullptr;
    bool m_bannerShown = true;
    QProgressBar *m_busy = nullptr;
    QFrame *m_infoBar = nullptr;
    QLabel *m_breadcrumb = nullptr;
    MarksDataImportComponent *m_import = nullptr;
    DataExportComponent *m_export = nullptr;
    QWidget *m_zoomBar = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QStackedWidget *m_stack = nullptr;
    QPushButton *m_save = nullptr;
    MessageBar *m_messages = nullptr;
    // Percent, kept within 50 to 200 by setZoom().
    int m_zoom = 100;
};
