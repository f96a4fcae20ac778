#pragma once

#include <optional>

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include "features/finance/screens/FeePdfSaving.h"
#include "features/finance/utils/FeePdfExportService.h"

class DataListComponent;
class DatabaseHelper;
class RowWindowModel;
class WindowedList;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

// The "FEES" tab of the receipt centre: the fee payments of the centre's
// filters, paged in SQL, or under "All" every payment read a window at a
// time as it comes into view (the tab holds what is in view; the ticks are
// kept on the connection), with ticks, the on-screen receipt and the receipt
// PDFs, whose rows are read as they are drawn. Writes nothing. UI thread only.
class FeesReceiptTab : public QWidget {
    Q_OBJECT
public:
    explicit FeesReceiptTab(DatabaseHelper &db, QWidget *parent = nullptr);

    // The centre's filters; every call runs the history query again.
    void setInputs(const QString &search, const std::optional<QString> &grade, const std::optional<QString> &section,
                   const std::optional<QDate> &start, const std::optional<QDate> &end);

    // The rows shown (a page, or every row as it is read), and how many the
    // filters match.
    RowWindowModel *model() const { return m_model; }
    int total() const { return m_total; }
    // How many transactions are ticked.
    int selectedCount() const;

    // A stored stamp as its Bikram Sambat "yyyy-MM-dd"; "-" for none.
    static QString toBS(const QVariant &stamp);
    // The suggested name of a receipt file.
    static QString receiptFileName(const QStringList &transactionIds, qint64 msecsSinceEpoch);
    // How an export writes its receipts: on a pool thread, from slices of
    // rows each read in a database job of its own, so the database stays
    // free for the rest of the program between them. Any thread.
    static FeePdfSaving::Build receiptsBuild(DatabaseHelper &db, const QStringList &transactionIds, ReceiptType type);

signals:
    // A query's rows are on screen (or its failure is).
    void rowsShown();
    // The heading box's "every row" has been applied.
    void selectionShown();
    // An export ended: saved or not, or failed.
    void exportFinished();

private:
    void reload();
    void render();
    void selectAll(bool on);
    // The given transactions, or none for the ticked ones.
    void exportReceipts(const std::optional<QStringList> &transactionIds, ReceiptType type);
    void showReceiptDetail(const QVariantMap &row);

    DatabaseHelper &m_db;
    QString m_search;
    std::optional<QString> m_grade, m_section;
    std::optional<QDate> m_start, m_end;
    quint64 m_generation = 0;

    int m_total = 0;
    int m_rowsPerPage = 15;
    int m_page = 0;

    RowWindowModel *m_model = nullptr;
    WindowedList *m_ticks = nullptr;
    DataListComponent *m_list = nullptr;
    QToolButton *m_export = nullptr;
    QTableView *m_table = nullptr;
    QCheckBox *m_all = nullptr;
};
