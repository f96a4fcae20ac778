/*
 * Holds the staff list in memory and decides which rows and which page the views see. reload reads
 * the rows through the database and ends in finishLoad, while filter changes only run refilter
 * over the rows already held. Views learn of new state through changed(), which is emitted after
 * the fields are set, so a listener can read the getters at once.
 */
#include "features/staff/controllers/StaffListController.h"

#include "core/database/DatabaseHelper.h"
#include "core/utils/AppRoot.h"
#include "core/utils/WhileAlive.h"
#include "features/auth/data/AuthService.h"
#include "features/staff/data/StaffRepository.h"

// Lets refilter skip the per-row test. matches also lets every row through for these values, so
// both ways give the same list.
bool StaffListController::Filters::isDefault() const
{
    const QString all = QStringLiteral("All");
    return search.isEmpty() && status == all && type == all && shift == all && role == all;
}

StaffListController::StaffListController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db)
{
    m_list.releaseTo(db);
}

void StaffListController::loadPermissions()
{
    onUi(AuthService(AppRoot::instance().cloudClient(), m_db)
        .getCurrentUser())
        .then(whileAlive(this, [this](const std::optional<QVariantMap> &user) {
            m_access = RegistryAccess::fromUserRow(user);
            emit changed();
        }))
        .onFailed(whileAlive(this, [this] {
            // A failed read is treated like having no user, and the views are still told.
            m_access = RegistryAccess::fromUserRow(std::nullopt);
            emit changed();
        }));
}

void StaffListController::reload()
{
    // The rows of the last read stay in place until finishLoad replaces them.
    m_loading = true;
    emit changed();
    onUi(m_db.run([](SqlConnection &c) { return StaffRepository(c).getAllStaff(); }))
        .then(whileAlive(this, [this](const QList<StaffModel> &staff) { finishLoad(staff, QString()); }))
        .onFailed(whileAlive(this, [this](const AppError &e) { finishLoad({}, e.message()); }))
        .onFailed(whileAlive(this, [this] { finishLoad({}, QStringLiteral("Could not read the staff list.")); }));
}

void StaffListController::finishLoad(const QList<StaffModel> &staff, const QString &error)
{
    // The page index is kept (clamped): a re-read after an edit stays where the user was.
    m_list.setRows(staff);
    // Has to follow setRows, because the filter keeps positions and those of the old list do not
    // fit the new one.
    refilter();
    m_loadError = error;
    m_loading = false;
    emit changed();
}

// All set filters must hold together, while the search text needs a hit in only one of its four
// fields.
bool StaffListController::matches(const StaffModel &s, const Filters &f)
{
    const QString all = QStringLiteral("All");
    if (!f.search.isEmpty()) {
        // Case-insensitive compare rather than lowered copies: this runs per row per keystroke.
        const QString &needle = f.search;
        const bool hit = s.firstName.contains(needle, Qt::CaseInsensitive)
            || s.lastName.contains(needle, Qt::CaseInsensitive) || s.designation.contains(needle, Qt::CaseInsensitive)
            || s.phone.contains(needle);
        if (!hit)
            return false;
    }
    if (f.type != all && f.type != s.staffType)
        return false;
    if (f.shift != all && f.shift != s.shift)
        return false;
    if (f.status != all) {
        // A row without a status counts as active. Only the row's side is lowered, so the filter
        // value must be lower case: "active" finds "Active", but a filter of "Active" would find
        // nothing.
        const QString status = s.status.isEmpty() ? QStringLiteral("active") : s.status.toLower();
        if (f.status != status)
            return false;
    }
    if (f.role != all) {
        // Any role other than these three names matches no row.
        const bool hit = (f.role == QLatin1String("Admin") && s.isAdmin)
            || (f.role == QLatin1String("Accountant") && s.isAccountant) || (f.role == QLatin1String("HOD") && s.isHod);
        if (!hit)
            return false;
    }
    return true;
}

void StaffListController::refilter()
{
    const QList<StaffModel> &rows = m_list.rows();
    if (m_filters.isDefault())
        m_list.filter([](qsizetype) { return true; });
    else
        m_list.filter([&](qsizetype p) { return matches(rows.at(p), m_filters); });
}

void StaffListController::setFilters(const Filters &filters)
{
    m_filters = filters;
    refilter();
    // A new filter starts at the first page; finishLoad leaves this step out to keep the user's
    // place.
    m_list.setPage(0);
    emit changed();
}

void StaffListController::clearFilters()
{
    setFilters(Filters{});
}

void StaffListController::setRowsPerPage(int rows)
{
    m_list.setRowsPerPage(rows);
    emit changed();
}

void StaffListController::nextPage()
{
    // On the last page nothing changes and no signal is sent.
    if (m_list.hasNext()) {
        m_list.setPage(m_list.page() + 1);
        emit changed();
    }
}

void StaffListController::previousPage()
{
    if (m_list.hasPrevious()) {
        m_list.setPage(m_list.page() - 1);
        emit changed();
    }
}

bool StaffListController::hasPermission(const QString &key) const
{
    return m_access.isLoaded() && m_access.has(key);
}

