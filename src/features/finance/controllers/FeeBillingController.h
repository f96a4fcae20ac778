#pragma once

#include <optional>

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "core/utils/NepaliDateTime.h"

class DatabaseHelper;

// The monthly billing page's data: the chosen Bikram Sambat month, the grade,
// section and fee-type filters, one page of the month's invoices read in SQL
// (a month can hold tens of thousands), and the bill run. UI thread only.
class FeeBillingController : public QObject {
    Q_OBJECT
public:
    explicit FeeBillingController(DatabaseHelper &db, QObject *parent = nullptr);

    // The month and filters at their start values, then the lists and the invoices.
    void initialise();

    void fetchGradesAndSections();
    void fetchFeeCategories();
    // Reads the current page of the month's invoices under the filters.
    void fetchInvoices();
    // Bills the chosen month for the grade filter with these event fees, then
    // reloads; a failure leaves nothing written and shows its text.
    void generateBills(const QStringList &eventFeeIds);

    const NepaliDateTime &selectedMonth() const { return m_month; }
    void setSelectedMonth(const NepaliDateTime &anyDay); // first page, reload
    QString monthKey() const;
    QString monthDisplay() const;

    std::optional<QString> gradeFilter() const { return m_grade; }
    std::optional<QString> sectionFilter() const { return m_section; }
    std::optional<QString> feeTypeFilter() const { return m_feeType; }
    // None or "All" for no filter; each goes back to the first page and reloads.
    void setGradeFilter(const std::optional<QString> &grade);
    void setSectionFilter(const std::optional<QString> &section);
    void setFeeTypeFilter(const std::optional<QString> &feeType);

    QString search() const { return m_search; }
    void setSearch(const QString &text);

    int rowsPerPage() const { return m_rowsPerPage; }
    void setRowsPerPage(int rows);
    int pageIndex() const { return m_pageIndex; }
    void nextPage();
    void previousPage();
    int totalRows() const { return m_total; }
    int firstRow() const;
    int lastRow() const;
    bool hasNextPage() const { return lastRow() < m_total; }

    // The rows of the current page, and those of them the search keeps.
    const QList<QVariantMap> &pageRows() const { return m_rows; }
    QList<QVariantMap> visibleRows() const;

    const QStringList &grades() const { return m_grades; }
    const QStringList &sections() const { return m_sections; }
    const QStringList &feeTypeNames() const { return m_feeTypeNames; }
    // The categories of frequency "Event-Based", in category order.
    QList<QVariantMap> eventFees() const;

    bool isLoading() const { return m_loadingJobs > 0; }

signals:
    void changed();
    // The outcome of a bill run, for the page's message bar.
    void billRunFinished(bool ok, const QString &message);
    void loadFailed(const QString &message);

private:
    static std::optional<QString> filterValue(const std::optional<QString> &value);
    void startLoading();
    void stopLoading();

    DatabaseHelper &m_db;
    NepaliDateTime m_month;
    std::optional<QString> m_grade;
    std::optional<QString> m_section;
    std::optional<QString> m_feeType;
    QString m_search;
    int m_rowsPerPage = 15;
    int m_pageIndex = 0;
    int m_total = 0;
    QList<QVariantMap> m_rows;
    QStringList m_grades;
    QStringList m_sections;
    QList<QVariantMap> m_categories;
    QStringList m_feeTypeNames;
    int m_loadingJobs = 0;
    quint64 m_fetchGeneration = 0;
};
