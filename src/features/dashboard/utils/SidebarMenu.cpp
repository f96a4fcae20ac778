/*
 * Holds the sidebar as one fixed table and works out from it what a given user sees. sections()
 * builds the table on first use, with two small builders that settle how an entry is recognised as
 * the current page. visibleMenu() walks the table in order, keeps the entries that pass both the
 * permission check and the search, and returns copies of them with a pointer to their section.
 * isActive() is a separate question, asked per entry with the current page id.
 */
#include "features/dashboard/utils/SidebarMenu.h"

#include "features/dashboard/utils/PermissionUtils.h"

namespace SidebarMenu {

namespace {
// The entry is active on the page it opens and on no other, so the page id serves as activeText
// too.
Entry equalsEntry(const char *label, const char *key, const char *pageId)
{
    const QString page = QString::fromLatin1(pageId);
    return {QString::fromUtf8(label), QString::fromLatin1(key), page, page, false};
}

// The page to open and the text that marks the entry active are given apart: Parents opens
// parent_list but is active on a page id that contains "parent".
Entry containsEntry(const char *label, const char *key, const char *pageId, const char *activeText)
{
    return {QString::fromUtf8(label), QString::fromLatin1(key), QString::fromLatin1(pageId), QString::fromLatin1(activeText),
            true};
}
} // namespace

const QList<Section> &sections()
{
    // Built once, on the first call, and const until the program ends, which the section pointers
    // in Visible rely on. Permission keys may repeat: fin_fees covers both Fee Collection and Add
    // Penalty/Fine, so the two get the same permission answer.
    static const QList<Section> table = {
        {QStringLiteral("Registry"), QStringLiteral("registry"),
         {containsEntry("Students", "reg_admission", "student_list", "student"),
          containsEntry("Parents", "reg_parents", "parent_list", "parent"),
          containsEntry("Staff Members", "reg_staff", "staff_list", "staff")}},
        {QStringLiteral("Examination"), QStringLiteral("exams"),
         {equalsEntry("Exam Setup", "exam_setup", "exam_setup"),
          containsEntry("Exam Routine", "exam_routine", "exam_schedule", "exam_schedule"),
          equalsEntry("Admit Cards", "admit_cards", "generate_admit_cards"),
          equalsEntry("Subject Library", "subject_list", "subject_list")}},
        {QStringLiteral("Attendance"), QStringLiteral("attendance"),
         {equalsEntry("Student Attendance", "student_attendance", "student_attendance"),
          equalsEntry("Staff Attendance", "staff_attendance", "staff_attendance")}},
        {QStringLiteral("Academics"), QStringLiteral("academics"),
         {equalsEntry("Marks Entry", "aca_exams", "marks_entry"),
          equalsEntry("Tabulation Sheet", "tabulation_sheet", "tabulation_sheet"),
          // The marksheet page: "mark_sheets" is only its permission key.
          equalsEntry("Mark Sheets", "mark_sheets", "gen_marksheet"),
          equalsEntry("Grade Settings", "grade_settings", "grade_settings")}},
        {QStringLiteral("Transport"), QStringLiteral("transport"),
         {equalsEntry("Vehicle Fleet", "trans_fleet", "transport_fleet"),
          equalsEntry("Stops & Routes", "trans_stops", "transport_stops")}},
        {QStringLiteral("Finance"), QStringLiteral("finance"),
         {equalsEntry("Fee Collection", "fin_fees", "fee_collection"),
          equalsEntry("Monthly Billing", "fee_billing", "fee_billing"),
          equalsEntry("Add Penalty/Fine", "fin_fees", "fee_penalty"),
          equalsEntry("Fee Categories", "fee_setup", "fee_setup"),
          equalsEntry("Expenditure & Assets", "expenditure", "expenditure_mgmt"),
          equalsEntry("Staff Ledger", "staff_ledger", "staff_ledger"),
          equalsEntry("Scholarships", "scholarship_management", "scholarship_management"),
          equalsEntry("Income & Expenditure", "fin_audit", "finance_report"),
          equalsEntry("Receipt Center", "receipt_center", "receipt_center"),
          equalsEntry("Due Report", "due_report", "due_report")}},
        {QStringLiteral("Documents"), QStringLiteral("documents"),
         {equalsEntry("Print Marksheets", "mark_sheets", "gen_marksheet"),
          equalsEntry("Transfer Certificate", "gen_tc", "gen_tc"),
          equalsEntry("Character Certificate", "gen_character", "gen_character")}},
        {QStringLiteral("Data Management"), QStringLiteral("sync"),
         {equalsEntry("Sync Status", "sync_status", "sync"),
          equalsEntry("Backup & Restore", "data_backup", "data_backup")}},
    };
    return table;
}

bool isActive(const Entry &entry, const QString &currentPageId)
{
    // Both comparisons are case-sensitive, unlike the search in matches().
    return entry.activeContains ? currentPageId.contains(entry.activeText) : currentPageId == entry.activeText;
}

bool matches(const QString &label, const QString &search)
{
    return label.toLower().contains(search.toLower());
}

Visible visibleMenu(const QString &role, const QVariantMap &permissions, const QString &search)
{
    using PermissionUtils::canSee;
    Visible result;
    // The dashboard depends on the search alone; no permission is asked for it.
    result.dashboard = matches(QStringLiteral("Dashboard"), search);
    // A section shows while one of its entries does.
    for (const Section &section : sections()) {
        // The address must be that of the table's own section, so the loop goes by reference; with
        // a copied loop variable the pointer would dangle.
        VisibleSection visible{&section, {}};
        for (const Entry &entry : section.entries) {
            // Entry labels are searched, not section titles. Typing "finance" matches no label and
            // hides the Finance section, while "fee" leaves it with Fee Collection and Fee
            // Categories, if permitted.
            if (canSee(role, permissions, entry.key) && matches(entry.label, search))
                visible.entries.append(entry);
        }
        if (!visible.entries.isEmpty())
            result.sections.append(visible);
    }
    result.settings = canSee(role, permissions, QStringLiteral("settings")) && matches(QStringLiteral("Settings"), search);
    return result;
}

} // namespace SidebarMenu
