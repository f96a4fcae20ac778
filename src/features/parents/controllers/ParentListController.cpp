/*
 * Keeps the family list with its search, page and rights, and tells its views through one changed
 * signal. A load reads and filters the rows on the database worker, then asks for the current
 * user, and only then puts both on show in finishLoad. A search typed later goes through refilter,
 * which computes positions away from the UI thread. m_search is what was asked for and
 * m_shownSearch what the rows reflect; comparing the two tells whether another filter run is due.
 */
#include "features/parents/controllers/ParentListController.h"

#include "core/database/DatabaseHelper.h"
#include "core/utils/AppRoot.h"
#include "core/utils/WhileAlive.h"
#include "features/auth/data/AuthService.h"
#include "features/parents/data/ParentRepository.h"

ParentListController::ParentListController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db)
{
    m_list.releaseTo(db);
}

// Public so that longer work outside a load, such as an import, can show the list as busy. Whoever
// sets it must clear it or start a load.
void ParentListController::setLoading(bool loading)
{
    m_loading = loading;
    emit changed();
}

void ParentListController::load()
{
    setLoading(true);
    // The search and the probe are copied into the job, because the members may change on the UI
    // thread while the worker runs.
    onUi(m_db.run([search = m_search, probe = m_probe](SqlConnection &c) {
            Loaded load{ParentRepository(c).getAllParents(), search, {}};
            load.positions = keep(load.rows, search, nullptr, probe);
            return load;
        }))
        .then(whileAlive(this, [this](const Loaded &load) {
            m_loadError.clear();
            // The rows are shown together with the user's rights, never before them.
            onUi(AuthService(AppRoot::instance().cloudClient(), m_db)
                .getCurrentUser())
                .then(whileAlive(this, [this, load](const std::optional<QVariantMap> &user) {
                    finishLoad(load, user);
                }))
                .onFailed(whileAlive(this, [this, load] { finishLoad(load, std::nullopt); }));
        }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            // The rows of the last good load stay in place; only the error and the loading flag
            // change.
            m_loadError = QString::fromUtf8(e.what());
            m_loading = false;
            emit changed();
        }));
}

// The last step of a load, with or without a user. Rows and positions are set together because the
// positions index into exactly these rows.
void ParentListController::finishLoad(const Loaded &load, const std::optional<QVariantMap> &user)
{
    // The page index survives a reload, clamped to the pages there are.
    m_list.setRows(load.rows, load.positions);
    m_shownSearch = load.search;
    m_access = RegistryAccess::fromUserRow(user);
    m_loading = false;
    emit changed();
    // Typed while the load ran.
    if (m_search != m_shownSearch)
        refilter();
}

// An empty search is contained in any text, so it matches every family.
bool ParentListController::matches(const ParentModel &p, const QString &search)
{
    return p.fatherName.contains(search, Qt::CaseInsensitive) || p.phone.contains(search);
}

QList<qsizetype> ParentListController::keep(const QList<ParentModel> &rows, const QString &search,
                                           const QList<qsizetype> *among,
                                           const std::function<void(const QString &)> &probe)
{
    if (probe)
        probe(search);
    const auto passes = [&search](const ParentModel &p) { return matches(p, search); };
    using Rows = IndexedRows<ParentModel>;
    return among ? Rows::matching(rows, *among, passes) : Rows::matching(rows, passes);
}

// The text is stored at once, while the rows follow when the filter run ends.
QFuture<void> ParentListController::setSearchText(const QString &text)
{
    m_search = text;
    return refilter();
}

QFuture<void> ParentListController::refilter()
{
    // Copied so the run and its completion use the same text, even if m_search changes in between.
    const QString search = m_search;
    // A search that only grew keeps a subset of what is shown: only those
    // are tested again (the name ignores case, the phone does not, and a
    // text holding the earlier one is found only where that one is).
    return m_list.filterElsewhere(
        this, search.contains(m_shownSearch),
        [search, probe = m_probe](const QList<ParentModel> &rows, const QList<qsizetype> *among) {
            return keep(rows, search, among, probe);
        },
        [this, search] {
            // Set only with the result, so the next run compares itself with the search the
            // positions came from. From "98" to "984" narrows; from "98" to "97" tests all rows
            // again.
            m_shownSearch = search;
            emit changed();
        });
}

void ParentListController::setRowsPerPage(int rows)
{
    m_list.setRowsPerPage(rows);
    emit changed();
}

void ParentListController::nextPage()
{
    // At the last page nothing moves and no signal goes out.
    if (canGoNext()) {
        m_list.setPage(m_list.page() + 1);
        emit changed();
    }
}

void ParentListController::previousPage()
{
    if (canGoPrevious()) {
        m_list.setPage(m_list.page() - 1);
        emit changed();
    }
}

bool ParentListController::canDelete() const
{
    return m_access.has(QStringLiteral("can_delete_all"));
}
