#include "features/staff/controllers/StaffListController.h"

#include "core/database/DatabaseHelper.h"
#include "core/utils/AppRoot.h"
#include "features/auth/data/AuthService.h"
#include "features/staff/data/StaffRepository.h"

bool StaffListController::Filters::isDefault() const
{
    const QString all = QStringLiteral("All");
    return search.isEmpty() && status == all && type == all && shift == all && role == all;
}

StaffListController::StaffListController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void StaffListController::loadPermissions()
{
    AuthService(AppRoot::instance().cloudClient(), m_db)
        .getCurrentUser()
        .then(this, [this](const std::optional<QVariantMap> &user) {
            m_access = RegistryAccess::fromUserRow(user);
            emit changed();
        })
        .onFailed(this, [this] {
            m_access = RegistryAccess::fromUserRow(std::nullopt);
            emit changed();
        });
}

void StaffListController::reload()
{
    m_loading = true;
    emit changed();
    m_db.run([](SqlConnection &c) { return StaffRepository(c).getAllStaff(); })
        .then(this, [this](const QList<StaffModel> &staff) { finishLoad(staff, QString()); })
        .onFailed(this, [this](const AppError &e) { finishLoad({}, e.message()); })
        .onFailed(this, [this] { finishLoad({}, QStringLiteral("Could not read the staff list.")); });
}

void StaffListController::finishLoad(const QList<StaffModel> &staff, const QString &error)
{
    m_all = staff;
    m_loadError = error;
    m_loading = false;
    ++m_filterGeneration;
    clampPage();
    emit changed();
}

bool StaffListController::matches(const StaffModel &s, const Filters &f)
{
    const QString all = QStringLiteral("All");
    if (!f.search.isEmpty()) {
        const QString needle = f.search.toLower();
        const bool hit = s.firstName.toLower().contains(needle) || s.lastName.toLower().contains(needle)
            || s.designation.toLower().contains(needle) || s.phone.contains(f.search);
        if (!hit)
            return false;
    }
    if (f.type != all && f.type != s.staffType)
        return false;
    if (f.shift != all && f.shift != s.shift)
        return false;
    if (f.status != all) {
        const QString status = s.status.isEmpty() ? QStringLiteral("active") : s.status.toLower();
        if (f.status != status)
            return false;
    }
    if (f.role != all) {
        const bool hit = (f.role == QLatin1String("Admin") && s.isAdmin)
            || (f.role == QLatin1String("Accountant") && s.isAccountant) || (f.role == QLatin1String("HOD") && s.isHod);
        if (!hit)
            return false;
    }
    return true;
}

QList<StaffModel> StaffListController::filtered() const
{
    QList<StaffModel> out;
    for (const StaffModel &s : m_all) {
        if (matches(s, m_filters))
            out.append(s);
    }
    return out;
}

QList<StaffModel> StaffListController::pageRows() const
{
    return filtered().mid(qsizetype(m_pageIndex) * m_rowsPerPage, m_rowsPerPage);
}

void StaffListController::setFilters(const Filters &filters)
{
    m_filters = filters;
    m_pageIndex = 0;
    ++m_filterGeneration;
    emit changed();
}

void StaffListController::clearFilters()
{
    setFilters(Filters{});
}

void StaffListController::setRowsPerPage(int rows)
{
    m_rowsPerPage = rows;
    m_pageIndex = 0;
    emit changed();
}

int StaffListController::pageCount() const
{
    const qsizetype total = filtered().size();
    return total == 0 ? 1 : int((total + m_rowsPerPage - 1) / m_rowsPerPage);
}

int StaffListController::firstRow() const
{
    return filtered().isEmpty() ? 0 : m_pageIndex * m_rowsPerPage + 1;
}

int StaffListController::lastRow() const
{
    return int(std::min<qsizetype>(filtered().size(), qsizetype(m_pageIndex + 1) * m_rowsPerPage));
}

void StaffListController::nextPage()
{
    if (m_pageIndex < pageCount() - 1) {
        ++m_pageIndex;
        emit changed();
    }
}

void StaffListController::previousPage()
{
    if (m_pageIndex > 0) {
        --m_pageIndex;
        emit changed();
    }
}

bool StaffListController::hasPermission(const QString &key) const
{
    return m_access.isLoaded() && m_access.has(key);
}

void StaffListController::clampPage()
{
    // A delete or import can shrink the list under the current page.
    m_pageIndex = std::clamp(m_pageIndex, 0, pageCount() - 1);
}
