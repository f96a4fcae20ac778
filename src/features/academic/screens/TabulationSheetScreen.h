/*
 * Declares a page that turns an exam and class choice into a table of results. It owns the widgets
 * and the view state, meaning search, page and zoom, while the sheet and its lock belong to the
 * controller. A new sheet passes from refresh() through applySearch() to showPage(), and later
 * searches and page turns join that path partway.
 */
#pragma once

#include <QWidget>

#include "core/utils/IndexedRows.h"
#include "features/academic/models/TabulationRow.h"

class DatabaseHelper;
class FilterFold;
class MessageBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class TabulationController;
class TabulationExportComponent;
class TabulationTableModel;

// "Marksheet Tabulation": pick a year, exam, class and section, generate the
// sheet, search, zoom, page, export and lock it. UI thread only.
class TabulationSheetScreen : public QWidget {
    Q_OBJECT
public:
    explicit TabulationSheetScreen(QWidget *parent = nullptr);
    explicit TabulationSheetScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    // Owned by the screen, so callers must not delete it or keep it longer.
    TabulationController *controller() const { return m_controller; }
    // Zoom as a whole percentage, 40 to 200.
    int zoomPercent() const { return m_zoom; }

private:
    QWidget *buildFilterBar();
    QWidget *buildSheet();
    // The exam, then the class and section, of the sheet shown.
    QStringList sheetLines() const;
    void fillSelectors();
    void fillExams();
    void updateGenerate();
    void handleLoad();
    void refresh();
    void applySearch(const QString &text);
    void showPage();
    void setZoom(int percent);
    void confirmLock();

    TabulationController *m_controller = nullptr;
    QComboBox *m_year = nullptr;
    QComboBox *m_exam = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_section = nullptr;
    QPushButton *m_generate = nullptr;
    FilterFold *m_selection = nullptr;
    QProgressBar *m_loading = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_lock = nullptr;
    QLabel *m_locked = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_zoomLabel = nullptr;
    TabulationExportComponent *m_export = nullptr;
    QTableView *m_table = nullptr;
    TabulationTableModel *m_model = nullptr;
    QLabel *m_footer = nullptr;
    QComboBox *m_rowsPerPage = nullptr;
    QToolButton *m_prev = nullptr;
    QLabel *m_pageLabel = nullptr;
    QToolButton *m_next = nullptr;
    MessageBar *m_messages = nullptr;

    // The sheet's rows with the current search and page; held by value, hence the full includes
    // above.
    IndexedRows<TabulationRow> m_rows;
    // Serial of the sheet last taken in; refresh() compares it to tell a new sheet from a mere
    // state change.
    quint64 m_shownSheet = 0;
    int m_zoom = 100;
};
