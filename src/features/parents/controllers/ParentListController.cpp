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
            m_all = rows;
            m_loadError.clear();
            AuthService(AppRoot::instance().cloudClient(), m_db)
                .getCurrentUser()
                .then(this, [this](const std::optional<QVariantMap> &user) { finishLoad(user); })
                .onFailed(this, [this] { finishLoad(std::nullopt); });
        })
        .onFailed(this, [this](const std::exception &e) {
            m_loadError = QString::fromUtf8(e.what());
            m_loading = false;
            emit changed();
        });
}

void ParentListController::finishLoad(const std::optional<QVariantMap> &user)
{
    m_access = RegistryAccess::fromUserRow(user);
    applyFilter();
    m_loading = false;
    emit changed();
}

bool ParentListController::matches(const ParentModel &p, const QString &search)
{
    return p.fatherName.toLower().contains(search.toLower()) || p.phone.contains(search);
}

void ParentListController::applyFilter()
{
    m_filtered.clear();
    for (const ParentModel &p : m_all) {
        if (matches(p, m_search))
            m_filtered.append(p);
    }
    const int lastPage = m_filtered.isEmpty() ? 0 : int((m_filtered.size() - 1) / m_rowsPerPage);
    m_page = std::clamp(m_page, 0, lastPage);
    ++m_filterGeneration;
}

QList<ParentModel> ParentListController::pageRows() const
{
    return m_filtered.mid(qsizetype(m_page) * m_rowsPerPage, m_rowsPerPage);
}

void ParentListController::setSearchText(const QString &text)
{
    m_search = text;
    m_page = 0;
    applyFilter();
    emit changed();
}

void ParentListController::setRowsPerPage(int rows)
{
    m_rowsPerPage = rows;
    m_page = 0;
    emit changed();
}

bool ParentListController::canGoNext() const
{
    return qsizetype(m_page + 1) * m_rowsPerPage < m_filtered.size();
}

void ParentListController::nextPage()
{
    if (canGoNext()) {
        ++m_page;
        emit changed();
    }
}

void ParentListController::previousPage()
{
    if (canGoPrevious()) {
        --m_page;
        emit changed();
    }
}

int ParentListController::firstRow() const
{
    return m_filtered.isEmpty() ? 0 : m_page * m_rowsPerPage + 1;
}

int ParentListController::lastRow() const
{
    return int(std::min<qsizetype>(qsizetype(m_page) * m_rowsPerPage + m_rowsPerPage, m_filtered.size()));
}

bool ParentListController::canDelete() const
{
    return m_access.has(QStringLiteral("can_delete_all"));
}
