#pragma once

#include <optional>

#include <QList>
#include <QStringList>
#include <QWidget>

#include "component/DataExportComponent.h"
#include "component/FilterFold.h"
#include "core/utils/ListPage.h"

class BarFlowLayout;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QAbstractItemModel;
class QLineEdit;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QResizeEvent;
class QToolButton;
class QVBoxLayout;

// The body of a list page: a search box and filter boxes, the export bar, a
// table that shows one page of rows (or a busy sign, or an empty note), and
// a paging footer. It holds no rows: the page's controller filters and pages
// on row positions and hands this the page to show, so nothing here grows
// with the list. Filter boxes are filled by the page once per load; export
// rows come from a source called only when an export is asked for. Every
// paged table of the program pages through this footer, and its table header
// takes the theme's one header style.
// UI thread only.
class DataListComponent : public QWidget {
    Q_OBJECT
public:
    // The rows of one page (core/utils/ListPage.h).
    using Page = ListPage;
    static Page pageOf(qsizetype total, int rowsPerPage, int pageIndex);

    // A table of items the page fills one page at a time.
    explicit DataListComponent(QWidget *parent = nullptr);
    // A view over the page's model, for lists whose text is built only when
    // painted; the model holds only the page (or the rows) it is given.
    explicit DataListComponent(QAbstractItemModel *model, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    // The whole bar off (while a load runs, so no second one starts from it).
    void setBarVisible(bool visible);
    // A filter box after the search (and after the ones added before),
    // with an optional caption in front of it.
    QComboBox *addFilter(const QString &objectName, const QString &caption = {});
    // Opt-in for a list with several filters: where the list is too short
    // to show the filters and a page of rows, they fold behind a "Filters"
    // button in the bar, which counts the ones set ("Filters (2)"). A list
    // with room shows them in the bar as before. The fold shows and hides
    // the filters itself.
    void foldFilters();
    QToolButton *filtersToggle() const { return m_foldButton; }
    // Opt-in slimmer gaps between the bar, the table and the footer, for a
    // page that must show many rows on a short window.
    void setCompact(bool compact);
    // Another widget in the search bar, after the filters (a toggle, a clear
    // button), or before the search field when the page reads that way.
    void addBarWidget(QWidget *widget, bool beforeSearch = false);
    // Replaces a filter box's options: an "All ..." entry with no value, then
    // the options; the current value is selected, or "All" when no option has it.
    static void fillFilter(QComboBox *box, const QString &allLabel, const QStringList &options,
                           const std::optional<QString> &value);

    DataExportComponent *exportBar() const { return m_export; }
    void setExportSource(const QString &title, const QStringList &headers, DataExportComponent::RowSource source);
    // For rows read from the database: the source answers from the worker.
    void setAsyncExportSource(const QString &title, const QStringList &headers,
                              DataExportComponent::AsyncRowSource source);
    void setRowFeedSource(const QString &title, const QStringList &headers, DataExportComponent::RowFeedSource source);

    // The item table; null for a list built on a model.
    QTableWidget *table() const { return m_table; }
    // The table either way.
    QTableView *view() const { return m_view; }
    // A panel beside the table (a profile of the selected row).
    void addSidePanel(QWidget *panel, int stretch);
    // A line above the table and below the bar (a legend, a notice).
    void addAboveTable(QWidget *widget);
    QLabel *emptyLabel() const { return m_empty; }
    enum class State { Loading, Empty, Rows };
    void setState(State state);
    State state() const { return m_state; }

    // Shows the rows-per-page choice in the footer; rowsPerPageChanged
    // follows it. A choice of 0 reads "All"; others read choiceFormat with
    // %1 the number ("Show %1").
    void setRowsPerPageChoices(const QList<int> &choices, const QString &caption,
                               const QString &choiceFormat = QStringLiteral("%1"));
    // Shows a choice without signalling it (the page's own state).
    void setRowsPerPage(int rows);
    // Only where a page names its footer in other words: %1 first row, %2
    // last row, %3 total; %1 page, %2 page count (empty: no page number).
    // Every list starts with "Showing %1 to %2 of %3 entries" and the bare
    // page number.
    void setFooterFormats(const QString &showing, const QString &page);
    void setPaging(int firstRow, int lastRow, qsizetype total, int page, int pageCount, bool hasPrevious,
                   bool hasNext);
    void setPaging(const Page &page);
    // The footer off (a list showing all its rows where its page says so).
    void setPagerVisible(bool visible);
    // Only the rows-per-page choice left in the footer (a list that shows
    // every row under "All" and says so by showing no range).
    void setPageButtonsVisible(bool visible);
    QLabel *footerLabel() const { return m_footer; }
    QLabel *pageLabel() const { return m_pageLabel; }

signals:
    void previousPageRequested();
    void nextPageRequested();
    void rowsPerPageChanged(int rows);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build(QTableView *view);
    void updateFold();

    QLineEdit *m_search = nullptr;
    QWidget *m_barCard = nullptr;
    BarFlowLayout *m_bar = nullptr;
    int m_barInsert = 1;
    int m_leading = 0;
    QList<QWidget *> m_filterItems;
    QList<QComboBox *> m_filterBoxes;
    FilterFold *m_foldButton = nullptr;
    QVBoxLayout *m_column = nullptr;
    DataExportComponent *m_export = nullptr;
    QHBoxLayout *m_body = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableWidget *m_table = nullptr;
    QTableView *m_view = nullptr;
    QVBoxLayout *m_tableColumn = nullptr;
    QLabel *m_empty = nullptr;
    State m_state = State::Loading;
    QWidget *m_footerBar = nullptr;
    QLabel *m_footer = nullptr;
    QLabel *m_rowsCaption = nullptr;
    QComboBox *m_rows = nullptr;
    QToolButton *m_prev = nullptr;
    QLabel *m_pageLabel = nullptr;
    QToolButton *m_next = nullptr;
    QString m_showingFormat;
    QString m_pageFormat;
};
