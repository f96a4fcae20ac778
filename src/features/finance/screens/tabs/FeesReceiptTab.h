#pragma once

#include <optional>

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include "features/finance/utils/FeePdfExportService.h"

class DataListComponent;
class DatabaseHelper;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

// The "FEES" tab of the receipt centre: the fee payments of the centre's
// filters, paged, with ticks, the on-screen receipt and the receipt PDFs.
// Writes nothing. UI thread only.
class FeesReceiptTab : public QWidget {
    Q_OBJECT
public:
    explicit FeesReceiptTab(DatabaseHelper &db, QWidget *parent = nullptr);

    // The centre's filters; every call runs the history query again.
    void setInputs(const QString &search, const std::optional<QString> &grade, const std::optional<QString> &section,
                   const std::optional<QDate> &start, const std::optional<QDate> &end);

    const QList<QVariantMap> &rows() const { return m_rows; }
    const QList<QVariantMap> &selection() const { return m_selection; }

    // A stored stamp as its Bikram Sambat "yyyy-MM-dd"; "-" for none.
    static QString toBS(const QVariant &stamp);
    // The suggested name of a receipt file.
    static QString receiptFileName(const QList<QVariantMap> &transactions, qint64 msecsSinceEpoch);

signals:
    // A query's rows are on screen (or its failure is).
    void rowsShown();
    // An export ended: saved or not, or failed.
    void exportFinished();

private:
    void reload();
    void render();
    void renderPage();
    bool isSelected(const QString &id) const;
    void toggle(const QVariantMap &row, bool on);
    void exportReceipts(const QList<QVariantMap> &transactions, ReceiptType type);
    void showReceiptDetail(const QVariantMap &row);

    DatabaseHelper &m_db;
    QString m_search;
    std::optional<QString> m_grade, m_section;
    std::optional<QDate> m_start, m_end;
    quint64 m_generation = 0;

    QList<QVariantMap> m_rows;
    QList<QVariantMap> m_selection;
    int m_rowsPerPage = 15;
    int m_page = 0;

    DataListComponent *m_list = nullptr;
    QToolButton *m_export = nullptr;
    QTableWidget *m_table = nullptr;
    QCheckBox *m_all = nullptr;
};
