#include "features/parents/controllers/ParentListController.h"

#include "core/database/DatabaseHelper.h"
#include "core/utils/AppRoot.h"
#include "features/auth/data/AuthService.h"
#include "features/parents/data/ParentRepository.h"

ParentListController::ParentListController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void ParentListController::setLoading(bool loading)
{
    m_loading = loading;
    emit changed();
}

void ParentListController::load()
{
    setLoading(true);
    m_db.run([](SqlConnection &c) { return ParentRepository(c).getAllParents(); })
        .then(this, [this](const QList<ParentModel> &rows) {
            m_loadError.clear();
            // The rows are shown together with the user's rights, never before them.
            AuthService(AppRoot::instance().cloudClient(), m_db)
                .getCurrentUser()
                .then(this, [this, rows](const std::optional<QVariantMap> &user) { finishLoad(rows, user); })
                .onFailed(this, [this, rows] { finishLoad(rows, std::nullopt); });
        })
        .onFailed(this, [this](const std::exception &e) {
            m_loadError = QString::fromUtf8(e.what());
            m_loading = false;
            emit changed();
        });
}

void ParentListController::finishLoad(const QList<ParentModel> &rows, const std::optional<QVariantMap> &user)
{
    m_list.setRows(rows);
    m_access = RegistryAccess::fromUserRow(user);
    applyFilter();
    m_loading = false;
    emit changed();
}

bool ParentListController::matches(const ParentModel &p, const QString &search)
{
    return p.fatherName.contains(search, Qt::CaseInsensitive) || p.phone.contains(search);
}

void ParentListController::applyFilter(bool narrowing)
{
    const QList<ParentModel> &rows = m_list.rows();
    m_list.filter([&](qsizetype p) { return matches(rows.at(p), m_search); }, narrowing);
}

void ParentListController::setSearchText(const QString &text)
{
    // A search that only grew keeps a subset of what matched: only those are tested again.
    const bool narrowing = !m_search.isEmpty() && text.contains(m_search);
    m_search = text;
    applyFilter(narrowing);
    m_list.setPage(0);
    emit changed();
}

void ParentListController::setRowsPerPage(int rows)
{
    m_list.setRowsPerPage(rows);
    emit changed();
}

void ParentListController::nextPage()
{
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
