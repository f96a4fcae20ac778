/*
 * Holds the fixed table of permission sections and three separate rules about users: who may
 * manage whom, how the list is ordered and whom a search keeps. The table is built on first use
 * and then shared read-only; the rules do not consult it and work only on their arguments.
 */
#include "features/settings/utils/PermissionCatalogue.h"

#include <algorithm>

namespace PermissionCatalogue {

namespace {

// Titles and labels are read as UTF-8 but keys as Latin-1, so a key must stay within Latin-1. The
// entries keep the order they are written in.
Section section(const char *title, char16_t icon, const char *mainKey,
                std::initializer_list<std::pair<const char *, const char *>> entries)
{
    Section s{QString::fromUtf8(title), icon, QString::fromLatin1(mainKey), {}};
    for (const auto &[label, key] : entries)
        s.entries.append({QString::fromUtf8(label), QString::fromLatin1(key)});
    return s;
}

} // namespace

const QList<Section> &sections()
{
    // A function-local static is initialised once, even with several threads calling, and the
    // returned reference stays valid until the program exits. A label can be reworded freely, but
    // a changed key no longer matches a map written under the old one.
    static const QList<Section> table = {
        section("REGISTRY", 0xf07c, "registry",
                {{"Students", "reg_admission"}, {"Staff Members", "reg_staff"}, {"Parents", "reg_parents"},
                 {"Can Delete Records", "can_delete_all"}, {"Can Update Status", "can_update_status"},
                 {"View Staff Salaries", "view_salary"}}),
        section("EXAMINATION", 0xf0ea, "exams",
                {{"Exam Setup", "exam_setup"}, {"Exam Routine", "exam_routine"}, {"Admit Cards", "admit_cards"},
                 {"Subject Library", "subject_list"}}),
        section("ATTENDANCE", 0xf274, "attendance",
                {{"Student Attendance", "student_attendance"}, {"Staff Attendance", "staff_attendance"}}),
        section("ACADEMICS", 0xf19d, "academics",
                {{"Marks Entry", "aca_exams"}, {"Tabulation Sheet", "tabulation_sheet"}, {"Mark Sheets", "mark_sheets"},
                 {"Grade Settings", "grade_settings"}}),
        section("TRANSPORT", 0xf207, "transport",
                {{"Vehicle Fleet View", "trans_fleet"}, {"Stops & Routes View", "trans_stops"},
                 {"Edit Vehicle Details", "trans_edit_vehicle"}, {"Can Sell Vehicle", "trans_sell_vehicle"},
                 {"Mark as Damaged", "trans_damage_vehicle"}}),
        section("FINANCE", 0xf09d, "finance",
                {{"Fee Collection", "fin_fees"}, {"Monthly Billing", "fee_billing"}, {"Fee Categories", "fee_setup"},
                 {"Expenditure & Assets", "expenditure"}, {"Staff Ledger", "staff_ledger"},
                 {"Scholarships", "scholarship_management"}, {"Income & Expenditure", "fin_audit"},
                 {"Receipt Center", "receipt_center"}, {"Due Report", "due_report"}}),
        section("DOCUMENTS", 0xf15c, "reports",
                {{"Print Marksheets", "mark_sheets"}, {"Transfer Certificate", "gen_tc"},
                 {"Character Certificate", "gen_character"}}),
        section("DATA MANAGEMENT", 0xf0c2, "sync", {{"Sync Status", "sync_status"}, {"Backup & Restore", "data_backup"}}),
        section("SYSTEM SETTINGS", 0xf013, "settings_module", {{"School Settings", "settings"}}),
    };
    return table;
}

// The target's role matters only when the viewer is an admin. An admin therefore cannot manage
// their own map, while a principal can manage another principal's. An empty or unknown viewer role
// gives false.
bool canManage(const QString &viewerRole, const QString &targetRole)
{
    const QString viewer = viewerRole.toLower();
    const QString target = targetRole.toLower();
    if (viewer == QLatin1String("principal"))
        return true;
    if (viewer == QLatin1String("admin"))
        return target != QLatin1String("principal") && target != QLatin1String("admin");
    return false;
}

void sortForAccessList(QList<UserModel> &users)
{
    // The sort must be stable: users for whom isAdmin() holds compare as equal, and only stability
    // keeps their stored order.
    std::stable_sort(users.begin(), users.end(), [](const UserModel &a, const UserModel &b) {
        // When just one of the two is an admin, this is true exactly when that one is a, which
        // puts admins first.
        if (a.isAdmin() != b.isAdmin())
            return a.isAdmin();
        if (a.isAdmin())
            return false;
        // With bob as the only admin, amy, Zed and bob come out as bob, Zed, amy, since "Z" sorts
        // before "a".
        return a.username.compare(b.username, Qt::CaseSensitive) < 0;
    });
}

// Empty text keeps everyone. A user without an e-mail counts as having an empty one, which cannot
// contain the search, so only the username decides.
bool matchesSearch(const UserModel &user, const QString &search)
{
    if (search.isEmpty())
        return true;
    return user.username.contains(search, Qt::CaseInsensitive)
        || user.email.value_or(QString()).contains(search, Qt::CaseInsensitive);
}

} // namespace PermissionCatalogue
