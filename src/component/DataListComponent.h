#pragma once

#include <optional>

#include <QList>
#include <QStringList>
#include <QWidget>

#include "component/DataExportComponent.h"

class BarFlowLayout;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QToolButton;

// The body of a list page: a search box and filter boxes, the export bar, a
// table that shows one page of rows (or a busy sign, or an empty note), and
// a paging footer. It holds no rows: the page's controller filters and pages
// on row positions and hands this the page to show, so nothing here grows
// with the list. Filter boxes are filled by the page once per load; export
// rows come from a source called only when an export is asked for.
// UI thread only.
class DataListComponent : public QWidget {
    Q_OBJECT
public:
    explicit DataListComponent(QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    // A filter box after the search (and after the ones added before),
    // with an optional caption in front of it.
    QComboBox *addFilter(const QString &objectName, const QString &caption = {});
    // Another widget in the search bar, after the filters (a toggle, a clear button).
    void addBarWidget(QWidget *widget);
    // Replaces a filter box's options: an "All ..." entry with no value, then
    // the options; the current value is selected, or "All" when no option has it.
    static void fillFilter(QComboBox *box, const QString &allLabel, const QStringList &options,
                           const std::optional<QString> &value);

    DataExportComponent *exportBar() const { return m_export; }
    void setExportSource(const QString &title, const QStringList &headers, DataExportComponent::RowSource source);

    QTableWidget *table() const { return m_table; }
    // A panel beside the table (a profile of the selected row).
    void addSidePanel(QWidget *panel, int stretch);
    QLabel *emptyLabel() const { return m_empty; }
    enum class State { Loading, Empty, Rows };
    void setState(State state);
    State state() const { return m_state; }

    // Shows the "Rows:" choice in the footer; rowsPerPageChanged follows it.
    // A choice of 0 reads "All".
    void setRowsPerPageChoices(const QList<int> &choices, const QString &caption);
    // %1 first row, %2 last row, %3 total; %1 page, %2 page count.
    void setFooterFormats(const QString &showing, const QString &page);
    void setPaging(int firstRow, int lastRow, qsizetype total, int page, int pageCount, bool hasPrevious,
                   bool hasNext);
    QLabel *footerLabel() const { return m_footer; }
    QLabel *pageLabel() const { return m_pageLabel; }

signals:
    void previousPageRequested();
    void nextPageRequested();
    void rowsPerPageChanged(int rows);

private:
    QLineEdit *m_search = nullptr;
    BarFlowLayout *m_bar = nullptr;
    int m_barInsert = 1;
    DataExportComponent *m_export = nullptr;
    QHBoxLayout *m_body = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_empty = nullptr;
    State m_state = State::Loading;
    QHBoxLayout *m_footerRow = nullptr;
    QLabel *m_footer = nullptr;
    QLabel *m_rowsCaption = nullptr;
    QComboBox *m_rows = nullptr;
    QToolButton *m_prev = nullptr;
    QLabel *m_pageLabel = nullptr;
    QToolButton *m_next = nullptr;
    QString m_showingFormat;
    QString m_pageFormat;
};
