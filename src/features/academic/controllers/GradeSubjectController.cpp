/*
 * Loads the links of one class, keeps the edited copy in m_links and derives from it m_filtered
 * and the current page. Data goes one way: a load or an edit changes m_links, applyFilter()
 * rebuilds m_filtered and pulls m_page into range, and changed() tells listeners to read again.
 * Loads are numbered through m_loadGeneration so that an overtaken answer is dropped. Edits reach
 * the database only through saveConfiguration(), so a reload before it discards them.
 */
#include "features/academic/controllers/GradeSubjectController.h"

#include <algorithm>

#include "core/database/DatabaseHelper.h"
#include "core/utils/WhileAlive.h"
#include "features/academic/data/GradeSubjectRepository.h"

using namespace Qt::StringLiterals;

namespace {
QString lowerText(const QVariantMap &row, const QString &column)
{
    const QVariant v = row.value(column);
    return v.isNull() ? QString() : v.toString().toLower();
}

// Returns the word from the list rather than the stored spelling, so "main" comes back as "Main".
// Null and text outside the list both give an empty string.
QString choice(const QVariant &stored, const QStringList &words)
{
    if (stored.isNull())
        return {};
    const QString text = stored.toString();
    for (const QString &w : words) {
        if (text.compare(w, Qt::CaseInsensitive) == 0)
            return w;
    }
    return {};
}
} // namespace

GradeSubjectController::GradeSubjectController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void GradeSubjectController::fail(const QString &message)
{
    m_busy = false;
    emit changed();
    emit failed(message);
}

// Leaves m_busy alone on success. A failure is handled in the chain, so the returned future still
// finishes normally and refreshData() goes on to the links even when the class list could not be
// read.
QFuture<void> GradeSubjectController::fetchDistinctGrades()
{
    return onUi(m_db.run([](SqlConnection &c) { return GradeSubjectRepository(c).fetchDistinctGrades(); }))
        .then(whileAlive(this, [this](const QStringList &grades) {
            m_classes = grades;
            emit changed();
        }))
        .onFailed(whileAlive(this, [this](const std::exception &e) { fail(QString::fromUtf8(e.what())); }));
}

void GradeSubjectController::fetchAssignedSubjects(const QString &grade)
{
    m_busy = true;
    // Only a change of class goes back to the first page; reloading the same class, as
    // removeSubject() does, keeps the page and lets applyFilter() shorten it.
    if (m_selected != grade)
        m_page = 0;
    m_selected = grade;
    const quint64 generation = ++m_loadGeneration;
    emit changed();
    onUi(m_db.run([grade](SqlConnection &c) { return GradeSubjectRepository(c).fetchAssignedSubjects(grade); }))
        .then(whileAlive(this,
              [this, generation](const QList<QVariantMap> &links) {
                  // With loads 4 and 5 both under way, the answer to 4 is ignored whichever comes
                  // first, so m_links belongs to m_selected and busy lasts until 5 is in.
                  if (generation != m_loadGeneration)
                      return;
                  m_links = links;
                  m_busy = false;
                  applyFilter();
                  emit changed();
              }))
        .onFailed(whileAlive(this, [this, generation](const std::exception &e) {
            // An overtaken load must not report its error or end the busy state of the newer one.
            if (generation == m_loadGeneration)
                fail(QString::fromUtf8(e.what()));
        }));
}

void GradeSubjectController::refreshData()
{
    onUi(fetchDistinctGrades()).then(whileAlive(this, [this] {
        if (m_selected)
            fetchAssignedSubjects(*m_selected);
    }));
}

void GradeSubjectController::updateSubjectSetting(const QString &linkId, const QString &column, const QString &value)
{
    for (QVariantMap &link : m_links) {
        if (link.value(u"id"_s).toString() == linkId) {
            link.insert(column, value);
            // The edited link may leave the list at once: with the type filter on "Main", setting
            // its type to "Optional" removes it from m_filtered while m_links keeps it for saving.
            applyFilter();
            emit changed();
            return;
        }
    }
}

QFuture<void> GradeSubjectController::saveConfiguration()
{
    // The links are copied into the task, so edits made after this call are not part of the save.
    // A failure travels in the returned future and does not pass through fail(), which leaves
    // reporting it to the caller.
    return m_db.transaction([links = m_links](SqlConnection &c) { GradeSubjectRepository(c).saveConfiguration(links); });
}

void GradeSubjectController::removeSubject(const QString &linkId)
{
    onUi(m_db.run([linkId](SqlConnection &c) { GradeSubjectRepository(c).removeSubject(linkId); }))
        .then(whileAlive(this,
              [this] {
                  // Reloads only once the removal has succeeded, and replaces m_links, so unsaved
                  // type and evaluation edits go with it.
                  if (m_selected)
                      fetchAssignedSubjects(*m_selected);
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) { fail(QString::fromUtf8(e.what())); }));
}

// The search must occur in the subject name or the class, ignoring case; an empty search fits
// every link. The type and evaluation filters must hold as well and compare the stored text
// exactly, so a link without a type fails any type filter that is set.
bool GradeSubjectController::matches(const QVariantMap &link, const QString &search, const QString &type,
                                     const QString &evaluation)
{
    const QString needle = search.toLower();
    if (!lowerText(link, u"subject_name"_s).contains(needle) && !lowerText(link, u"grade_level"_s).contains(needle))
        return false;
    if (!type.isEmpty() && link.value(u"subject_type"_s).toString() != type)
        return false;
    if (!evaluation.isEmpty() && link.value(u"evaluation_type"_s).toString() != evaluation)
        return false;
    return true;
}

QString GradeSubjectController::typeChoice(const QVariant &stored)
{
    return choice(stored, {u"Main"_s, u"Optional"_s, u"Extra"_s});
}

QString GradeSubjectController::evaluationChoice(const QVariant &stored)
{
    return choice(stored, {u"Marks"_s, u"Grade"_s});
}

// Must run after each change to m_links, a filter or the page size. It emits nothing; the callers
// emit changed() once the state is complete. With 15 rows a page, 31 links allow page indexes up
// to 30 / 15 = 2, and 30 links up to 29 / 15 = 1, so a removal on the last page steps back one.
void GradeSubjectController::applyFilter()
{
    m_filtered.clear();
    for (const QVariantMap &link : std::as_const(m_links)) {
        if (matches(link, m_search, m_typeFilter, m_evaluationFilter))
            m_filtered.append(link);
    }
    // A reload that shortened the list never leaves an empty page behind.
    if (m_rowsPerPage == kAllRows || m_filtered.isEmpty())
        m_page = 0;
    else
        m_page = std::min(m_page, int((m_filtered.size() - 1) / m_rowsPerPage));
}

void GradeSubjectController::setSearchText(const QString &text)
{
    m_search = text;
    m_page = 0;
    applyFilter();
    emit changed();
}

void GradeSubjectController::setTypeFilter(const QString &type)
{
    m_typeFilter = type;
    m_page = 0;
    applyFilter();
    emit changed();
}

void GradeSubjectController::setEvaluationFilter(const QString &evaluation)
{
    m_evaluationFilter = evaluation;
    m_page = 0;
    applyFilter();
    emit changed();
}

void GradeSubjectController::setRowsPerPage(int rows)
{
    // Must be positive or kAllRows, because applyFilter() divides by it.
    m_rowsPerPage = rows;
    m_page = 0;
    applyFilter();
    emit changed();
}

void GradeSubjectController::nextPage()
{
    if (canGoNext()) {
        ++m_page;
        emit changed();
    }
}

void GradeSubjectController::previousPage()
{
    if (canGoPrevious()) {
        --m_page;
        emit changed();
    }
}

int GradeSubjectController::firstShown() const
{
    if (m_filtered.isEmpty())
        return 0;
    return m_rowsPerPage == kAllRows ? 1 : m_page * m_rowsPerPage + 1;
}

int GradeSubjectController::lastShown() const
{
    const int n = int(m_filtered.size());
    if (m_rowsPerPage == kAllRows)
        return n;
    // The last page may be short: page index 2 of 31 links gives min(45, 31) = 31. canGoNext()
    // compares this with the list size, so it also decides whether a further page exists.
    return std::min(m_page * m_rowsPerPage + m_rowsPerPage, n);
}

QList<QVariantMap> GradeSubjectController::pageLinks() const
{
    if (m_rowsPerPage == kAllRows)
        return m_filtered;
    // The product is computed as qsizetype, and mid() cuts a short last page at the end of the
    // list.
    return m_filtered.mid(qsizetype(m_page) * m_rowsPerPage, m_rowsPerPage);
}
