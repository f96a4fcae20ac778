/*
 * Drives the monthly billing page: it reads one page of invoices for a month and its filters, and
 * starts bill runs. Changing the month, a filter or the page size returns to the first page and
 * reads again, while the text search only narrows the rows already loaded. Each invoice read
 * copies the view into a worker job and takes a number, so that a late answer cannot replace a
 * newer one. A counter of running jobs, shared by invoice reads and bill runs, gives the loading
 * state.
 */
#include "features/finance/controllers/FeeBillingController.h"

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "core/utils/BillingMonth.h"
#include "core/utils/Clock.h"
#include "core/utils/NepaliDateFormat.h"
#include "features/finance/data/FeeRepository.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {

// What the worker hands back: `total` counts all matching invoices, not just `rows`, and
// `pageIndex` is the page actually read, which may be lower than the one asked for.
struct InvoicePage {
    QList<QVariantMap> rows;
    int total = 0;
    int pageIndex = 0;
};

struct Lists {
    QStringList grades;
    QStringList sections;
};

// One page of a month's invoices, the page index moved back when the list
// shrank under it. Runs on the database worker.
InvoicePage readInvoicePage(SqlConnection &c, const QString &key, const std::optional<QString> &grade,
                            const std::optional<QString> &section, const std::optional<QString> &feeType,
                            int rowsPerPage, int pageIndex)
{
    // An absent filter binds NULL and passes every row.
    static const QString from =
        u"FROM fee_invoices i JOIN students s ON s.id = i.student_id "
        "WHERE i.billing_month = ? AND i.school_id = ? AND i.is_deleted = 0 "
        "AND (? IS NULL OR i.student_grade = ? OR i.student_grade = ?) "
        "AND (? IS NULL OR i.student_section = ?) "
        "AND (? IS NULL OR i.fee_name = ?)"_s;
    const QVariant g = grade ? QVariant(*grade) : QVariant();
    // A grade matches in either the given or the normalised spelling, so invoices stored under
    // both forms are found.
    const QVariant gn = grade ? QVariant(FeeRepository::normalizedGrade(*grade)) : QVariant();
    const QVariant sec = section ? QVariant(*section) : QVariant();
    const QVariant fee = feeType ? QVariant(*feeType) : QVariant();
    // The order must follow the placeholders in `from`: month, school, grade three times, section
    // twice, fee type twice.
    const QVariantList params{key, RecordConventions::kSchoolKey, g, g, gn, sec, sec, fee, fee};

    InvoicePage page;
    // The count and the page share the same FROM and WHERE text, so the total always describes the
    // list being paged.
    page.total = c.scalar(u"SELECT COUNT(*) "_s + from, params).toInt();
    // With 15 rows a page, 30 invoices give (30 - 1) / 15 = 1 and 31 give 2, counting from zero.
    // An empty list uses page 0. rowsPerPage must be above zero, which setRowsPerPage ensures.
    const int lastPage = page.total == 0 ? 0 : (page.total - 1) / rowsPerPage;
    page.pageIndex = std::clamp(pageIndex, 0, lastPage);
    QVariantList pageParams = params;
    // LIMIT and OFFSET come last in the statement, so their values are appended: page 2 of 15 rows
    // skips 30.
    pageParams << rowsPerPage << page.pageIndex * rowsPerPage;
    // Roll numbers are sorted as numbers, since as text "10" would come before "9".
    page.rows = c.query(u"SELECT i.*, s.roll_no AS roll_no, s.first_name || ' ' || s.last_name AS student_name "_s + from
                            + u" ORDER BY i.student_grade, i.student_section, CAST(s.roll_no AS INTEGER) LIMIT ? OFFSET ?"_s,
                        pageParams);
    return page;
}

} // namespace

// The month in the initialiser list is only a placeholder; the body replaces it with the first day
// of the current Nepali month.
FeeBillingController::FeeBillingController(DatabaseHelper &db, QObject *parent)
    : QObject(parent), m_db(db), m_month(1, 1, 1)
{
    const NepaliDateTime today = NepaliDateTime::fromDateTime(Clock::nowDateTime());
    m_month = NepaliDateTime(today.year(), today.month(), 1);
}

// Starts three independent reads that may finish in any order, so no handler relies on another's
// result.
void FeeBillingController::initialise()
{
    fetchGradesAndSections();
    fetchFeeCategories();
    fetchInvoices();
}

QString FeeBillingController::monthKey() const
{
    return BillingMonth::keyOf(m_month);
}

QString FeeBillingController::monthDisplay() const
{
    return NepaliDateFormat(u"MMMM yyyy"_s).format(m_month);
}

// Counts jobs instead of setting a flag because they overlap: with two running, the first to
// finish leaves 1 and the page still shows as loading. Each call needs one matching stopLoading.
void FeeBillingController::startLoading()
{
    ++m_loadingJobs;
    emit changed();
}

void FeeBillingController::stopLoading()
{
    m_loadingJobs = std::max(0, m_loadingJobs - 1);
    emit changed();
}

// Runs outside the loading counter. A failure is only logged and the earlier lists stay.
void FeeBillingController::fetchGradesAndSections()
{
    await(
        m_db.run([](SqlConnection &c) {
            auto lists = StudentRepository(c, RecordConventions::kSchoolKey).getDistinctClassesAndSections();
            return Lists{std::move(lists.grades), std::move(lists.sections)};
        }),
        [this](const Lists &lists) {
            m_grades = lists.grades;
            m_sections = lists.sections;
            emit changed();
        },
        [](const std::exception_ptr &error) {
            qWarning().noquote() << u"Error fetching grades/sections: "_s + errorText(error);
        },
        this);
}

void FeeBillingController::fetchFeeCategories()
{
    await(
        m_db.run([](SqlConnection &c) { return FeeRepository(c, RecordConventions::kSchoolKey).getAllFeeCategories(); }),
        [this](const QList<QVariantMap> &categories) {
            m_categories = categories;
            // The names are rebuilt from the same answer as the categories, so the two lists stay
            // in step.
            m_feeTypeNames.clear();
            for (const QVariantMap &c : categories)
                m_feeTypeNames << c.value(u"name"_s).toString();
            emit changed();
        },
        [](const std::exception_ptr &error) {
            qWarning().noquote() << u"Error fetching categories: "_s + errorText(error);
        },
        this);
}

void FeeBillingController::fetchInvoices()
{
    const quint64 generation = ++m_fetchGeneration;
    startLoading();
    await(
        m_db.run([key = monthKey(), grade = m_grade, section = m_section, feeType = m_feeType, rows = m_rowsPerPage,
                  page = m_pageIndex](SqlConnection &c) {
            return readInvoicePage(c, key, grade, section, feeType, rows, page);
        }),
        [this, generation](const InvoicePage &page) {
            // A later request supersedes this answer.
            if (generation == m_fetchGeneration) {
                m_rows = page.rows;
                m_total = page.total;
                // Takes over the page the worker settled on, so firstRow, lastRow and the paging
                // buttons agree with the rows shown.
                m_pageIndex = page.pageIndex;
            }
            // Outside the check above on purpose: an outdated answer also ends a job that was
            // counted, and skipping it would leave the page loading for good.
            stopLoading();
        },
        [this](const std::exception_ptr &error) {
            const QString text = errorText(error);
            qWarning().noquote() << u"❌ Database Error: "_s + text;
            emit loadFailed(text);
            stopLoading();
        },
        this);
}

// The month and grade are copied at the start, so changing the filters during the run alters
// neither what is billed nor the grade named in the message. With no grade filter the run covers
// all grades.
void FeeBillingController::generateBills(const QStringList &eventFeeIds)
{
    const QString key = monthKey();
    const std::optional<QString> grade = m_grade;
    qInfo().noquote() << u"🚀 Controller: Generating bills. Grade: "_s + grade.value_or(u"ALL"_s) + u", Month: "_s + key;
    startLoading();
    await(
        m_db.run([key, grade, eventFeeIds](SqlConnection &c) {
            return FeeRepository(c, RecordConventions::kSchoolKey).generateInvoicesForGrade(key, grade, eventFeeIds);
        }),
        [this, grade](int) {
            stopLoading();
            // The reload is only started here, so billRunFinished can arrive before the new rows
            // do.
            fetchInvoices();
            emit billRunFinished(true, grade ? u"Invoices for "_s + *grade + u" processed!"_s
                                             : u"All invoices processed!"_s);
        },
        [this](const std::exception_ptr &error) {
            const QString text = errorText(error);
            qWarning().noquote() << u"❌ Controller Error: "_s + text;
            stopLoading();
            fetchInvoices();
            emit billRunFinished(false, u"The bills could not be generated: "_s + text);
        },
        this);
}

// Any day of the month will do, as the day is always stored as 1. The page goes back to 0 because
// an index from another month has no meaning here.
void FeeBillingController::setSelectedMonth(const NepaliDateTime &anyDay)
{
    m_month = NepaliDateTime(anyDay.year(), anyDay.month(), 1);
    m_pageIndex = 0;
    fetchInvoices();
}

// Turns an absent, empty or "All" choice into no value, which the query binds as NULL.
std::optional<QString> FeeBillingController::filterValue(const std::optional<QString> &value)
{
    if (!value || value->isEmpty() || *value == u"All"_s)
        return std::nullopt;
    return value;
}

void FeeBillingController::setGradeFilter(const std::optional<QString> &grade)
{
    m_grade = filterValue(grade);
    m_pageIndex = 0;
    fetchInvoices();
}

void FeeBillingController::setSectionFilter(const std::optional<QString> &section)
{
    m_section = filterValue(section);
    m_pageIndex = 0;
    fetchInvoices();
}

void FeeBillingController::setFeeTypeFilter(const std::optional<QString> &feeType)
{
    m_feeType = filterValue(feeType);
    m_pageIndex = 0;
    fetchInvoices();
}

// Kept in lower case to match the lowered row text in visibleRows. Nothing is read again, and the
// totals and paging stay those of the unsearched list.
void FeeBillingController::setSearch(const QString &text)
{
    m_search = text.toLower();
    emit changed();
}

void FeeBillingController::setRowsPerPage(int rows)
{
    // Zero or a negative number falls back to 15, because the page calculation divides by this
    // value.
    m_rowsPerPage = rows > 0 ? rows : 15;
    m_pageIndex = 0;
    fetchInvoices();
}

void FeeBillingController::nextPage()
{
    if (!hasNextPage())
        return;
    ++m_pageIndex;
    fetchInvoices();
}

void FeeBillingController::previousPage()
{
    if (m_pageIndex == 0)
        return;
    --m_pageIndex;
    fetchInvoices();
}

// Counted from 1 for display: page index 1 with 15 rows starts at 16. An empty list gives 0.
int FeeBillingController::firstRow() const
{
    return m_total == 0 ? 0 : m_pageIndex * m_rowsPerPage + 1;
}

// The last page may be short: of 31 rows, page index 2 ends at min(31, 45) = 31. hasNextPage
// compares this with the total, so it is false there.
int FeeBillingController::lastRow() const
{
    return std::min(m_total, (m_pageIndex + 1) * m_rowsPerPage);
}

// Looks for the search text in the student name or the roll number, within the current page only.
QList<QVariantMap> FeeBillingController::visibleRows() const
{
    if (m_search.isEmpty())
        return m_rows;
    QList<QVariantMap> out;
    for (const QVariantMap &row : m_rows) {
        if (row.value(u"student_name"_s).toString().toLower().contains(m_search)
            || row.value(u"roll_no"_s).toString().toLower().contains(m_search))
            out.append(row);
    }
    return out;
}

QList<QVariantMap> FeeBillingController::eventFees() const
{
    QList<QVariantMap> out;
    for (const QVariantMap &c : m_categories) {
        if (c.value(u"frequency"_s).toString() == u"Event-Based"_s)
            out.append(c);
    }
    return out;
}
