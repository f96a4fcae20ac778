/*
 * Loads the rows and the per-fee summary of the due report and keeps the filters, the selected row
 * and the grade and section lists that go with them. A filter change stores the new value, emits
 * filtersChanged and calls fetchData, which hands copies of the filters to a database job and
 * publishes the answer through signals. A generation counter shared by these loads decides which
 * answer may be published. The notice and school header reads work apart from that state: they
 * return closures that carry the database pointer, so the database must outlive them.
 */
#include "features/finance/controllers/DueReportController.h"

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/RowsById.h"
#include "core/utils/WhileAlive.h"
#include "features/finance/data/DueRepository.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {
// Both results of one load travel together, so rows and summary are replaced in the same step and
// come from the same job.
struct DueData {
    QList<QVariantMap> rows;
    QList<std::pair<QString, double>> summary;
};

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

DueReportController::DueReportController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void DueReportController::loadInitialData()
{
    onUi(m_db.run([](SqlConnection &c) {
            auto lists = StudentRepository(c, RecordConventions::kSchoolKey).getDistinctClassesAndSections();
            return std::make_pair(std::move(lists.grades), std::move(lists.sections));
        }))
        .then(whileAlive(this,
              [this](const std::pair<QStringList, QStringList> &lists) {
                  m_grades = lists.first;
                  m_sections = lists.second;
                  emit listsChanged();
                  fetchData();
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            // The drop-downs keep their "All" entries; the next filter change loads.
            emit failed(errorText(e));
        }));
}

// Loads may overlap, since a filter can change while an earlier job still runs. With loads 4 and 5
// under way, m_generation is 5, so the answer to 4 is dropped, loading stays true, and the answer
// to 5 clears it.
void DueReportController::fetchData()
{
    const quint64 generation = ++m_generation;
    m_loading = true;
    emit loadingChanged(true);
    // The job works on these local copies, so it reads no member while the setters may be changing
    // them.
    const auto grade = m_grade;
    const auto section = m_section;
    const auto status = m_status;
    const QString search = m_search;
    onUi(m_db.run([=](SqlConnection &c) {
            DueRepository repo(c, RecordConventions::kSchoolKey);
            DueData data;
            data.rows = repo.getOutstandingDues(grade, search, section, status);
            // The summary takes no filter arguments, so grade, section, status and search do not
            // narrow it.
            data.summary = repo.getDueByCategorySummary();
            return data;
        }))
        .then(whileAlive(this,
              [this, generation](const DueData &data) {
                  // An answer to an older filter never replaces a newer one.
                  if (generation != m_generation)
                      return;
                  m_rows = data.rows;
                  m_summary = data.summary;
                  m_loading = false;
                  emit loadingChanged(false);
                  emit dataChanged();
              }))
        .onFailed(whileAlive(this, [this, generation](const std::exception &e) {
            // A stale failure is dropped as well; otherwise it would end the loading state while
            // the newer load is still running. A current failure leaves the previous rows and
            // summary in place.
            if (generation != m_generation)
                return;
            m_loading = false;
            emit loadingChanged(false);
            emit failed(errorText(e));
        }));
}

void DueReportController::setGrade(const std::optional<QString> &grade)
{
    m_grade = grade;
    emit filtersChanged();
    fetchData();
}

void DueReportController::setSection(const std::optional<QString> &section)
{
    m_section = section;
    emit filtersChanged();
    fetchData();
}

void DueReportController::setStatus(const std::optional<QString> &status)
{
    m_status = status;
    emit filtersChanged();
    fetchData();
}

void DueReportController::setSearch(const QString &text)
{
    // An unchanged text costs no reload, unlike the other setters, which reload even for the value
    // already held.
    if (text == m_search)
        return;
    m_search = text;
    emit filtersChanged();
    fetchData();
}

// Resets the members directly rather than through the setters, so four cleared filters cause one
// signal and one load.
void DueReportController::clearFilters()
{
    m_grade.reset();
    m_section.reset();
    m_status.reset();
    m_search.clear();
    emit filtersChanged();
    fetchData();
}

void DueReportController::narrowToStudent(const QVariantMap &row)
{
    const QVariant roll = row.value(u"roll_no"_s);
    // A roll of " 12 " gives the search "12"; a null or blank roll falls through to the first
    // name.
    const QString rollText = roll.isNull() ? QString() : roll.toString().trimmed();
    m_search = rollText.isEmpty() ? row.value(u"first_name"_s).toString() : rollText;
    m_grade.reset();
    m_section.reset();
    emit filtersChanged();
    fetchData();
}

void DueReportController::select(const QVariantMap &row)
{
    m_selected = row;
    emit selectionChanged();
}

// Errors travel in the returned future; the failed signal is not emitted for this read.
QFuture<QList<QVariantMap>> DueReportController::fetchBreakdown(const QString &studentId)
{
    return m_db.run([studentId](SqlConnection &c) {
        return DueRepository(c, RecordConventions::kSchoolKey).getStudentDueBreakdown(studentId);
    });
}


// Splits the rows into an ordered id list, which fixes the order of the notices, and a lookup by
// id, from which each slice rebuilds its records.
PdfRowFeed DueReportController::noticeRecords(const QList<QVariantMap> &students) const
{
    QStringList ids;
    QHash<QString, QVariantMap> byId;
    for (const QVariantMap &student : students) {
        const QString id = student.value(u"student_id"_s).toString();
        ids << id;
        byId.insert(id, student);
    }
    return [db = &m_db, ids, byId](const PdfRowSink &sink) {
        // byId is captured by reference here because it lives in the enclosing closure, which must
        // stay alive until visitInJobs returns.
        const RowsById::SliceRead read = [&byId](SqlConnection &c, const QStringList &slice) {
            DueRepository repo(c, RecordConventions::kSchoolKey);
            QList<QVariantMap> records;
            for (const QString &id : slice) {
                QVariantMap record = byId.value(id);
                QVariantList items;
                for (const QVariantMap &bill : repo.getStudentDueBreakdown(id))
                    items.append(bill);
                record.insert(u"due_items"_s, items);
                records.append(record);
            }
            return records;
        };
        RowsById::visitInJobs(*db, ids, read, sink);
    };
}

std::function<QVariantMap()> DueReportController::schoolInfoRead() const
{
    return [db = &m_db] {
        // result() waits for the job and rethrows its exception, so a failed read surfaces in the
        // thread that calls the closure.
        return db->run([](SqlConnection &c) { return DueRepository(c, RecordConventions::kSchoolKey).getSchoolInfo(); })
            .result();
    };
}
