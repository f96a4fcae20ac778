#pragma once

#include <optional>

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include "core/database/RowsById.h"
#include "core/pdf/PdfCanvas.h"
#include "features/finance/screens/FeePdfSaving.h"

class DatabaseHelper;
class QCheckBox;
class QIODevice;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class SqlConnection;
class VoucherListModel;

// The voucher list the receipt centre's expense and income tabs share: the
// host's search and date range select the rows, the user selects vouchers
// (kept by id, in the order picked, across reads and filter changes), opens
// one in a detail dialog, copies its full id and saves one or many as a PDF.
// Rows are read afresh when the tab is shown, when the host hands new inputs
// and after an export (requests of one moment make one read), a window at a
// time as the list scrolls: the tab holds the rows scrolled through, the
// ticked ids and the count. A subclass says what to read, how a row reads
// and how the PDF is drawn. UI thread only.
class VoucherListWidget : public QWidget {
    Q_OBJECT
public:
    enum Column { SelectColumn = 0, DateColumn = 1, DetailsColumn = 2 };

    // The reads, run on the database worker: a window of the search's rows
    // (limit -1: all), their number, all their ids in order, and the rows of
    // chosen ids in the order given.
    struct Reads {
        QList<QVariantMap> (*window)(SqlConnection &connection, const std::optional<QDateTime> &from,
                                     const QString &search, const std::optional<QDateTime> &to, int limit, int offset);
        int (*count)(SqlConnection &connection, const std::optional<QDateTime> &from, const QString &search,
                     const std::optional<QDateTime> &to);
        QStringList (*ids)(SqlConnection &connection, const std::optional<QDateTime> &from, const QString &search,
                           const std::optional<QDateTime> &to);
        QList<QVariantMap> (*byIds)(SqlConnection &connection, const QStringList &ids);
    };

    // The document written to `out` as its rows are fed, off the UI thread;
    // throws AppError.
    using PdfWriter = void (*)(QIODevice &out, const PdfRowFeed &rows, const QVariantMap &school);

    // How an export writes its vouchers: on a pool thread, from slices of
    // rows each read in a database job of its own. Any thread.
    static FeePdfSaving::Build vouchersBuild(DatabaseHelper &db, const QStringList &ids, const RowsById::SliceRead &byIds,
                                             PdfWriter pdf);

    void setInputs(const QString &search, const std::optional<QDate> &start, const std::optional<QDate> &end);
    // Reads the rows for the current inputs.
    void reload();

    // The rows read so far (the list's first window, and more as it scrolls)
    // and how many the filters match.
    const QList<QVariantMap> &rows() const;
    int total() const { return m_total; }
    // Ticked vouchers by id, in the order ticked.
    const QStringList &selection() const { return m_selection; }
    bool isSelected(const QString &id) const { return m_selectedIds.contains(id); }
    void setRowSelected(const QVariantMap &row, bool selected);
    // Every listed row (its ids read on the worker), or nothing.
    void setAllSelected(bool selected);

    // Saves the vouchers as one PDF through the save dialog, then opens it;
    // their rows are read when the PDF is made.
    void exportRows(const QList<QVariantMap> &rows);
    void exportIds(const QStringList &ids);
    // Copies a row's full id and says so for one second.
    void copyId(const QVariantMap &row);
    void openDetails(const QVariantMap &row) { showDetails(row); }

    QTableView *view() const { return m_view; }
    QCheckBox *selectAllBox() const { return m_selectAll; }
    QPushButton *exportButton() const { return m_export; }
    QLabel *centreLabel() const { return m_centre; }

    // Where the delegates' hot spots sit in a cell, for clicks and for tests.
    // A short window gets slim rows, whose title and subtitle share the
    // first line.
    static bool isSlim(const QRect &cell);
    static QRect viewIconRect(const QRect &cell);
    static QRect pdfIconRect(const QRect &cell);
    static QRect numberRect(const QRect &cell);

signals:
    // A read ended (rows shown, nothing found or failed).
    void rowsLoaded();
    // The heading box's "every row" has been applied.
    void selectionApplied();
    // An export flow ended, written, cancelled or failed.
    void exportFinished();

protected:
    struct Texts {
        QString caption;      // "Expense Records"
        QString emptyText;    // "No expense records found."
        QString progressText; // shown on the busy card
        QString saveTitle;    // the save dialog's title
        QString filePrefix;   // "Expense_"
    };
    struct ColumnDef {
        QString header;
        int weight = 1;
        Qt::Alignment align = Qt::AlignLeft;
    };
    struct Details {
        QString title;
        QString subtitle;
        QString number;
        QColor numberColor;
    };

    // columns: the data columns after the select column; the 100-point
    // "ACTION" column is added after them.
    VoucherListWidget(DatabaseHelper &db, const Texts &texts, const QList<ColumnDef> &columns, Reads reads,
                      PdfWriter pdf, QWidget *parent);
    ~VoucherListWidget() override;

    DatabaseHelper &db() const { return m_db; }
    // Text of a plain column (not the select, details or action column).
    virtual QString cellText(const QVariantMap &row, int column) const = 0;
    virtual Details details(const QVariantMap &row) const = 0;
    // The amount column's colour; the last data column is the amount.
    virtual QColor amountColor() const = 0;
    virtual void showDetails(const QVariantMap &row) = 0;

    // The rounded detail dialog: a bold title with a copy icon, the item
    // rows, a divider and the total box, CLOSE and PRINT. True when PRINT
    // was pressed.
    bool voucherDialog(const QString &title, const QString &id, const QList<std::pair<QString, QString>> &items,
                       double amount);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class VoucherListModel;
    void read();
    void fetchMore();
    bool canFetchMore() const;
    void applyRows(const QList<QVariantMap> &rows, int total);
    void selectionChanged();
    void layoutColumns();
    void placeSelectAll();

    DatabaseHelper &m_db;
    Texts m_texts;
    QList<ColumnDef> m_columns;
    Reads m_reads;
    PdfWriter m_pdf;
    QString m_search;
    std::optional<QDateTime> m_from;
    std::optional<QDateTime> m_to;
    QStringList m_selection;
    QSet<QString> m_selectedIds;
    int m_total = 0;
    quint64 m_generation = 0;
    quint64 m_selectGeneration = 0;
    bool m_readQueued = false;
    bool m_fetching = false;

    VoucherListModel *m_model = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_centre = nullptr;
    QTableView *m_view = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QPushButton *m_export = nullptr;
};
