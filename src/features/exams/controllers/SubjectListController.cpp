/*
 * Keeps a paged, searchable list of subjects read from the database and writes changes back. A
 * search reads the rows again, while paging only moves within the rows already held. Reloads are
 * numbered, so only the answer to the latest one is shown. deleteSubject() reloads the list
 * itself; saveSubject() only writes, so the list shows the change after the next refreshList().
 */
#include "features/exams/controllers/SubjectListController.h"

#include <QDebug>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "features/exams/data/SubjectRepository.h"
#include "features/exams/utils/SubjectLibraryRules.h"

using namespace Qt::StringLiterals;

SubjectListController::SubjectListController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void SubjectListController::onSearchChanged(const QString &text)
{
    m_search = text;
    // Another search starts on its first page.
    m_subjects.setPage(0);
    refreshList();
}

// A value below 1 is taken as 1. The choice is kept apart from the size in use, which
// fitPageSize() works out from it and the number of rows after each reload.
void SubjectListController::setRowsPerPage(int rows)
{
    m_chosenRows = std::max(1, rows);
    m_subjects.setPage(0);
    fitPageSize();
    emit changed();
}

QList<int> SubjectListController::rowsPerPageChoices() const
{
    return SubjectLibraryRules::pageSizeChoices(int(m_subjects.rows().size()));
}

void SubjectListController::setPage(int page)
{
    m_subjects.setPage(page);
    emit changed();
}

void SubjectListController::fitPageSize()
{
    // The page in view stays in view when a reload leaves the size as it was.
    const int page = m_subjects.page();
    const int size = SubjectLibraryRules::pageSize(int(m_subjects.rows().size()), m_chosenRows);
    if (size != m_subjects.rowsPerPage())
        m_subjects.setRowsPerPage(size);
    m_subjects.setPage(page);
}

// If the read for "ma" is still running when "mat" is asked for, the older answer no longer
// matches m_generation and is dropped, whichever arrives first.
void SubjectListController::refreshList()
{
    const quint64 generation = ++m_generation;
    const QString search = m_search;
    await(
        m_db.run([search](SqlConnection &c) {
            return SubjectRepository(c, RecordConventions::kSchoolKey).getGlobalSubjects(search);
        }),
        [this, generation](const QList<QVariantMap> &rows) {
            if (generation != m_generation)
                return;
            m_subjects.setRows(rows);
            m_answered = true;
            fitPageSize();
            emit changed();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_generation)
                return;
            qWarning().noquote() << u"Subject library load error: "_s + errorText(error);
            // A failed read shows an empty list rather than the rows of an earlier search; the
            // error text goes only to the log.
            m_subjects.setRows({});
            m_answered = true;
            fitPageSize();
            emit changed();
        },
        this);
}

// The returned future follows the deletion, not the reload, which is merely started before the
// future finishes. A failure is passed on through the future and starts no reload. The promise is
// shared because both callbacks need it and a QPromise cannot be copied.
QFuture<void> SubjectListController::deleteSubject(const QString &id)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([id](SqlConnection &c) { SubjectRepository(c, RecordConventions::kSchoolKey).deleteSubject(id); }),
        [this, promise] {
            refreshList();
            promise->finish();
        },
        [promise](const std::exception_ptr &error) {
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

QFuture<void> SubjectListController::saveSubject(const std::optional<QString> &id, const QString &name, const QString &code,
                                                 const QString &category, double creditHours)
{
    QVariantMap row{{u"school_id"_s, RecordConventions::kSchoolKey},
                    {u"name"_s, name.trimmed()},
                    {u"code"_s, SubjectLibraryRules::cleanCode(code.trimmed())},
                    {u"category"_s, category},
                    {u"credit_hours"_s, creditHours},
                    {u"updated_at"_s, RecordConventions::nowTimestamp()},
                    {u"is_synced"_s, 0}};
    return m_db.run([id, row](SqlConnection &c) mutable {
        SubjectRepository repository(c, RecordConventions::kSchoolKey);
        if (id) {
            repository.updateSubject(*id, row);
        } else {
            // Only a new subject is given an id and a deleted flag here; an update passes neither.
            // The lambda is mutable because it changes its own copy of the row.
            row[u"id"_s] = RecordConventions::newUuid();
            row[u"is_deleted"_s] = 0;
            repository.insertSubject(row);
        }
    });
}
