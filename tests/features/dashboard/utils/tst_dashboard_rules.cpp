/*
 * Checks the rules that decide what a dashboard user sees: how stored permissions become a map,
 * which menu sections and pages that map and the role open, and how navigation, breadcrumbs and
 * activity times behave. Most tests are plain function calls on small values, with a fake host
 * taking the main window's place for navigation. The menu tests feed stored text through the
 * permission parser first, so they cover both steps together. The last test fills a database and
 * compares the repository's figures with a direct SQL query and with totals worked out by hand.
 */
#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "features/dashboard/data/HomeFiguresRepository.h"
#include "features/dashboard/screens/PageRouter.h"
#include "features/dashboard/utils/PermissionUtils.h"
#include "features/dashboard/utils/SidebarMenu.h"
#include "core/database/SqlConnection.h"
#include "core/utils/NepaliDateTime.h"

#include <QLabel>

using PermissionUtils::parsePermissions;

namespace {
// Builds a variant map from a braced list, so expected values fit on one line. Keys are read as
// Latin-1, and if a key is repeated the later value replaces the earlier one.
QVariantMap map(std::initializer_list<std::pair<const char *, QVariant>> items)
{
    QVariantMap out;
    for (const auto &[k, v] : items)
        out.insert(QString::fromLatin1(k), v);
    return out;
}

// Flattens the visible sections to their titles in menu order, so a comparison checks order as
// well as content.
QStringList sectionTitles(const SidebarMenu::Visible &menu)
{
    QStringList out;
    for (const auto &s : menu.sections)
        out << s.section->title;
    return out;
}

// Lists the labels of the entries left visible, section after section. The section they came from
// is lost, so tests that care about it also compare sectionTitles().
QStringList entryLabels(const SidebarMenu::Visible &menu)
{
    QStringList out;
    for (const auto &s : menu.sections)
        for (const auto &e : s.entries)
            out << e.label;
    return out;
}

// A stand-in for the main window: records what the pages ask of it.
class FakeHost : public PageHost {
public:
    const ShellState &state() const override { return m_state; }
    const ShellSession &session() const override { return m_session; }
    // Applies the change to the stored state before returning, so a test can read m_state straight
    // after a navigation call. The counter goes up once per call, however many fields the change
    // touches.
    void changeState(const std::function<void(ShellState &)> &change) override
    {
        change(m_state);
        ++changes;
    }
    // State and session are public so that a test can prepare them directly, without adding to the
    // change count.
    ShellState m_state;
    ShellSession m_session;
    int changes = 0;
};
} // namespace

// Qt Test runs the private slots as test functions, and a slot named with the suffix _data
// supplies the rows for the slot of the same name. A new test has to be declared here to run. The
// column names and types given to addColumn must match the QFETCH lines in the partner slot, or
// the test aborts at run time.
class DashboardRulesTest : public QObject {
    Q_OBJECT

private slots:
    void parsePermissions_data();
    void parsePermissions();
    void parseKeepsAMapAsGiven();
    void canSee_data();
    void canSee();
    void menuForUser_data();
    void menuForUser();
    void menuSearch();
    void activeEntries_data();
    void activeEntries();
    void routerKnowsEveryPageId();
    void routerRefusesPagesTheUserMayNotSee();
    void routerBreadcrumbs();
    void navigationHandsStateOn();
    void sessionFallbacks();
    void activityTimes_data();
    void activityTimes();
    void homeReadsOnlyItsDays();
};

// The rows pin two things: which stored forms are accepted, and how a granted child key also
// grants its section key. Unreadable input or input that is not an object gives an empty map, so
// it grants nothing.
void DashboardRulesTest::parsePermissions_data()
{
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<QVariantMap>("expected");
    QTest::newRow("none") << QVariant() << QVariantMap();
    QTest::newRow("empty text") << QVariant(QString()) << QVariantMap();
    QTest::newRow("object text") << QVariant(QStringLiteral(R"({"settings":true,"gen_tc":false})"))
                                 << map({{"settings", true}, {"gen_tc", false}});
    // The stored text is a JSON string that itself holds an object. The first decoding gives
    // {"reg_staff":true} as text, the second gives the object, and reg_staff then adds registry.
    QTest::newRow("doubly encoded") << QVariant(QStringLiteral(R"("{\"reg_staff\":true}")"))
                                    << map({{"reg_staff", true}, {"registry", true}});
    // Two decodings of this text still leave a string, {"reg_staff":true}, and a third would be
    // needed to reach the object. The parser stops before that and returns an empty map.
    QTest::newRow("third level") << QVariant(QStringLiteral(R"("\"{\\\"reg_staff\\\":true}\"")")) << QVariantMap();
    QTest::newRow("list") << QVariant(QStringLiteral("[1,2]")) << QVariantMap();
    QTest::newRow("number") << QVariant(QStringLiteral("5")) << QVariantMap();
    QTest::newRow("not JSON") << QVariant(QStringLiteral("{settings:")) << QVariantMap();
    // Put inside one pair of brackets, this text would read [1],[2], which is two arrays and not
    // one value. It has to end as an empty map like the other unusable texts.
    QTest::newRow("two values") << QVariant(QStringLiteral("1],[2")) << QVariantMap();
    QTest::newRow("fee_setup adds finance") << QVariant(QStringLiteral(R"({"fee_setup":true})"))
                                            << map({{"fee_setup", true}, {"finance", true}});
    // One child key can belong to more than one section: mark_sheets switches on both academics
    // and reports.
    QTest::newRow("mark_sheets adds two sections")
        << QVariant(QStringLiteral(R"({"mark_sheets":true})"))
        << map({{"mark_sheets", true}, {"academics", true}, {"reports", true}});
    // Only a boolean true adds the section key. The 1 stays in the map as a number, and no section
    // is added for it; the next row shows the same for the text "true".
    QTest::newRow("child 1 is not true") << QVariant(QStringLiteral(R"({"reg_admission":1})")) << map({{"reg_admission", 1.0}});
    QTest::newRow("child text true is not true") << QVariant(QStringLiteral(R"({"sync_status":"true"})"))
                                                 << map({{"sync_status", QStringLiteral("true")}});
    // A granted child overrides its section's own stored value: transport is stored as false but
    // comes out true because trans_stops is true. The row after it does the same with a section
    // stored as 1.
    QTest::newRow("parent false, child true") << QVariant(QStringLiteral(R"({"transport":false,"trans_stops":true})"))
                                              << map({{"transport", true}, {"trans_stops", true}});
    QTest::newRow("parent 1, child true") << QVariant(QStringLiteral(R"({"sync":1,"data_backup":true})"))
                                          << map({{"sync", true}, {"data_backup", true}});
    // The rule works in one direction only: a child set to false leaves its section's true
    // untouched.
    QTest::newRow("parent never switched off") << QVariant(QStringLiteral(R"({"exams":true,"exam_setup":false})"))
                                               << map({{"exams", true}, {"exam_setup", false}});
}

// The call is qualified because, inside this class, the plain name parsePermissions means the test
// slot and not the function under test. The same holds for canSee() below.
void DashboardRulesTest::parsePermissions()
{
    QFETCH(QVariant, raw);
    QFETCH(QVariantMap, expected);
    QCOMPARE(PermissionUtils::parsePermissions(raw), expected);
}

// Covers input that is already a map and needs no JSON decoding. The section keys are still added,
// so due_report brings finance with it.
void DashboardRulesTest::parseKeepsAMapAsGiven()
{
    const QVariantMap given = map({{"due_report", true}});
    QCOMPARE(PermissionUtils::parsePermissions(given), map({{"due_report", true}, {"finance", true}}));
}

// The roles principal and developer pass without any stored key, and the match is case-sensitive,
// so "Principal" is treated like other roles. Those need a boolean true under the key: a 1 or the
// text "true" is refused.
void DashboardRulesTest::canSee_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("principal, nothing granted") << QStringLiteral("principal") << QVariant() << true;
    QTest::newRow("developer, nothing granted") << QStringLiteral("developer") << QVariant() << true;
    QTest::newRow("Principal with a capital") << QStringLiteral("Principal") << QVariant() << false;
    QTest::newRow("admin, nothing granted") << QStringLiteral("admin") << QVariant() << false;
    QTest::newRow("staff, true") << QStringLiteral("staff") << QVariant(true) << true;
    QTest::newRow("staff, false") << QStringLiteral("staff") << QVariant(false) << false;
    QTest::newRow("staff, 1") << QStringLiteral("staff") << QVariant(1) << false;
    QTest::newRow("staff, text true") << QStringLiteral("staff") << QVariant(QStringLiteral("true")) << false;
}

void DashboardRulesTest::canSee()
{
    QFETCH(QString, role);
    QFETCH(QVariant, value);
    QFETCH(bool, expected);
    QVariantMap permissions;
    // An invalid variant in a row stands for a key that is absent from the map, which differs from
    // a key stored with an empty value.
    if (value.isValid())
        permissions.insert(QStringLiteral("fin_fees"), value);
    QCOMPARE(PermissionUtils::canSee(role, permissions, QStringLiteral("fin_fees")), expected);
}

// An empty entries list in a row means the labels are not compared, not that none are expected.
// The rows that expect no sections are already covered by the section comparison.
void DashboardRulesTest::menuForUser_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("settings");

    const QStringList allSections{QStringLiteral("Registry"),   QStringLiteral("Examination"), QStringLiteral("Attendance"),
                                  QStringLiteral("Academics"),  QStringLiteral("Transport"),   QStringLiteral("Finance"),
                                  QStringLiteral("Documents"), QStringLiteral("Data Management")};
    QTest::newRow("principal sees all") << QStringLiteral("principal") << QString() << allSections << QStringList() << true;
    QTest::newRow("developer sees all") << QStringLiteral("developer") << QString() << allSections << QStringList() << true;
    QTest::newRow("Principal sees only Dashboard") << QStringLiteral("Principal") << QString() << QStringList() << QStringList()
                                                   << false;
    QTest::newRow("admin without keys") << QStringLiteral("admin") << QStringLiteral("{}") << QStringList() << QStringList()
                                        << false;
    QTest::newRow("fee_setup only") << QStringLiteral("accountant") << QStringLiteral(R"({"fee_setup":true})")
                                    << QStringList{QStringLiteral("Finance")} << QStringList{QStringLiteral("Fee Categories")}
                                    << false;
    // Two entries share the key fin_fees, so granting it shows both of them. Fee Categories stays
    // hidden because it hangs on fee_setup.
    QTest::newRow("fin_fees only: collection and penalties")
        << QStringLiteral("accountant") << QStringLiteral(R"({"fin_fees":true})") << QStringList{QStringLiteral("Finance")}
        << QStringList{QStringLiteral("Fee Collection"), QStringLiteral("Add Penalty/Fine")} << false;
    // A section appears only when at least one of its entries is visible. Holding registry alone
    // opens none of them, so the section is left out.
    QTest::newRow("section key without entries") << QStringLiteral("staff") << QStringLiteral(R"({"registry":true})")
                                                 << QStringList() << QStringList() << false;
    // One key can show entries in two sections: mark_sheets opens Mark Sheets under Academics and
    // Print Marksheets under Documents.
    QTest::newRow("mark_sheets only") << QStringLiteral("teacher") << QStringLiteral(R"({"mark_sheets":true})")
                                      << QStringList{QStringLiteral("Academics"), QStringLiteral("Documents")}
                                      << QStringList{QStringLiteral("Mark Sheets"), QStringLiteral("Print Marksheets")} << false;
    QTest::newRow("settings key") << QStringLiteral("staff") << QStringLiteral(R"({"settings":true})") << QStringList()
                                  << QStringList() << true;
}

// Runs the stored text through the parser and then the menu with no search text, so a row can fail
// because of either step. Dashboard must be visible for every role, even one with no permissions.
void DashboardRulesTest::menuForUser()
{
    QFETCH(QString, role);
    QFETCH(QString, stored);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, entries);
    QFETCH(bool, settings);
    const auto menu = SidebarMenu::visibleMenu(role, PermissionUtils::parsePermissions(stored), QString());
    QVERIFY(menu.dashboard);
    QCOMPARE(sectionTitles(menu), sections);
    QCOMPARE(menu.settings, settings);
    if (!entries.isEmpty())
        QCOMPARE(entryLabels(menu), entries);
    // The full menu is checked by its number of entries and not by a list of labels. Adding or
    // removing a sidebar entry means changing this number.
    if (role == QLatin1String("principal"))
        QCOMPARE(entryLabels(menu).size(), 30);
}

// The search matches part of an entry's label without regard to case, and a section stays only if
// one of its entries matches. Dashboard and Settings are filtered too: neither contains "fee", so
// both disappear even for a principal.
void DashboardRulesTest::menuSearch()
{
    const QString principal = QStringLiteral("principal");
    auto fee = SidebarMenu::visibleMenu(principal, {}, QStringLiteral("fee"));
    QVERIFY(!fee.dashboard);
    QVERIFY(!fee.settings);
    QCOMPARE(sectionTitles(fee), QStringList{QStringLiteral("Finance")});
    // The extra parentheses around the list are needed because the preprocessor would otherwise
    // split the macro's arguments at the comma inside the braces.
    QCOMPARE(entryLabels(fee), (QStringList{QStringLiteral("Fee Collection"), QStringLiteral("Fee Categories")}));

    auto staff = SidebarMenu::visibleMenu(principal, {}, QStringLiteral("STAFF"));
    QCOMPARE(entryLabels(staff),
             (QStringList{QStringLiteral("Staff Members"), QStringLiteral("Staff Attendance"), QStringLiteral("Staff Ledger")}));

    // Section titles are not searched.
    QCOMPARE(sectionTitles(SidebarMenu::visibleMenu(principal, {}, QStringLiteral("Registry"))), QStringList());
}

// A page can light up more than one entry: student_attendance marks both Students and Student
// Attendance. Form pages light the entry of the list they belong to, as parent_reg does for
// Parents, and home lights none.
void DashboardRulesTest::activeEntries_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("active");
    QTest::newRow("student attendance") << QStringLiteral("student_attendance")
                                        << QStringList{QStringLiteral("Students"), QStringLiteral("Student Attendance")};
    QTest::newRow("staff ledger") << QStringLiteral("staff_ledger")
                                  << QStringList{QStringLiteral("Staff Members"), QStringLiteral("Staff Ledger")};
    QTest::newRow("routine designer") << QStringLiteral("exam_schedule_create") << QStringList{QStringLiteral("Exam Routine")};
    QTest::newRow("parent form") << QStringLiteral("parent_reg") << QStringList{QStringLiteral("Parents")};
    QTest::newRow("home") << QStringLiteral("home") << QStringList();
}

// Walks every section's entries in sidebar order, whatever the user's permissions, so the expected
// labels must be listed in that order too.
void DashboardRulesTest::activeEntries()
{
    QFETCH(QString, page);
    QFETCH(QStringList, active);
    QStringList found;
    for (const auto &section : SidebarMenu::sections())
        for (const auto &entry : section.entries)
            if (SidebarMenu::isActive(entry, page))
                found << entry.label;
    QCOMPARE(found, active);
}

void DashboardRulesTest::routerKnowsEveryPageId()
{
    // The list is compared in order, so a new route must be added here at the same position it has
    // in the router. Each literal but the last ends in a space; without it, the ids on either side
    // of the join would merge into one.
    const QStringList ids = QStringLiteral(
        "student_list student_reg parent_list parent_reg staff_list staff_reg student_attendance mark_attendance "
        "staff_attendance mark_staff_attendance exam_setup generate_admit_cards exam_schedule exam_schedule_create "
        "subject_list marks_entry tabulation_sheet grade_settings fee_setup fee_collection fee_billing fee_penalty "
        "scholarship_management expenditure_mgmt add_expense staff_ledger receipt_center finance_report due_report "
        "transport_fleet transport_stops school_settings gen_marksheet gen_tc gen_character sync data_backup secondary_home")
                                .split(QLatin1Char(' '));
    QStringList routed;
    for (const Route &r : PageRouter::routes()) {
        routed << r.pageId;
        QVERIFY2(!r.breadcrumb.isEmpty(), qPrintable(r.pageId));
    }
    QCOMPARE(routed, ids);

    // Every sidebar entry's page is guarded by that entry's key.
    for (const auto &section : SidebarMenu::sections())
        for (const auto &entry : section.entries)
            for (const Route &r : PageRouter::routes())
                if (r.pageId == entry.pageId)
                    QCOMPARE(r.permissionKey, entry.key);
}

// resolve() returns a pointer to an entry of the table it was given, or null when the page may not
// be shown. Comparing with &table[0] therefore proves that the right route was found, not just
// some route. The table is const, so indexing it does not detach the list and move its entries.
void DashboardRulesTest::routerRefusesPagesTheUserMayNotSee()
{
    const QList<Route> table{
        Route{QStringLiteral("fee_collection"), {QStringLiteral("Finance"), QStringLiteral("Collect Fees")}, QStringLiteral("fin_fees"),
              {}, [](PageHost &) -> QWidget * { return new QLabel; }},
        Route{QStringLiteral("fee_billing"), {QStringLiteral("Finance")}, QStringLiteral("fee_billing"), {}, {}},
    };
    ShellSession clerk;
    clerk.user = map({{"role", QStringLiteral("clerk")}});
    QCOMPARE(PageRouter::resolve(table, QStringLiteral("fee_collection"), clerk), nullptr);
    // A stored 1 does not open the page; the following lines show that a boolean true under the
    // same key does.
    clerk.permissions = map({{"fin_fees", 1}});
    QCOMPARE(PageRouter::resolve(table, QStringLiteral("fee_collection"), clerk), nullptr);
    clerk.permissions = map({{"fin_fees", true}});
    QCOMPARE(PageRouter::resolve(table, QStringLiteral("fee_collection"), clerk), &table[0]);

    ShellSession capital;
    capital.user = map({{"role", QStringLiteral("Principal")}});
    QCOMPARE(PageRouter::resolve(table, QStringLiteral("fee_collection"), capital), nullptr);
    ShellSession principal;
    principal.user = map({{"role", QStringLiteral("principal")}});
    QCOMPARE(PageRouter::resolve(table, QStringLiteral("fee_collection"), principal), &table[0]);
    // A page not built yet, an unknown id and "home" all show the home page.
    QCOMPARE(PageRouter::resolve(table, QStringLiteral("fee_billing"), principal), nullptr);
    // "mark_sheets" is a permission key and not a page id in this table, so it counts as unknown
    // even for a principal.
    QCOMPARE(PageRouter::resolve(table, QStringLiteral("mark_sheets"), principal), nullptr);
    QCOMPARE(PageRouter::resolve(table, QStringLiteral("home"), principal), nullptr);
    // The extended dashboard is open to every signed-in user.
    QVERIFY(PageRouter::resolve(QStringLiteral("secondary_home"), clerk));
}

void DashboardRulesTest::routerBreadcrumbs()
{
    // Returns the address of an entry in the list from routes(), so that list has to outlive the
    // loop. The cast on the last return is needed because a lambda's return statements must all
    // deduce the same type, and a bare nullptr has a type of its own.
    const auto find = [](const char *id) {
        for (const Route &r : PageRouter::routes())
            if (r.pageId == QLatin1String(id))
                return &r;
        return static_cast<const Route *>(nullptr);
    };
    ShellState state;
    QCOMPARE(PageRouter::breadcrumb(nullptr, state), QStringList{QStringLiteral("Home")});
    QCOMPARE(PageRouter::breadcrumb(find("student_reg"), state),
             (QStringList{QStringLiteral("Home"), QStringLiteral("Registry"), QStringLiteral("Students"),
                          QStringLiteral("New Registration")}));
    QCOMPARE(PageRouter::breadcrumb(find("staff_reg"), state).last(), QStringLiteral("Registration"));
    // A record waiting to be edited changes only the last step of the trail on its own form. With
    // a student and a staff member set, the student form ends in "Edit Student", while the parent
    // form still ends in "New Registration".
    state.studentToEdit = QStringLiteral("a student");
    state.staffToEdit = 1;
    QCOMPARE(PageRouter::breadcrumb(find("student_reg"), state).last(), QStringLiteral("Edit Student"));
    QCOMPARE(PageRouter::breadcrumb(find("staff_reg"), state).last(), QStringLiteral("Edit Staff"));
    QCOMPARE(PageRouter::breadcrumb(find("parent_reg"), state).last(), QStringLiteral("New Registration"));
    QCOMPARE(PageRouter::breadcrumb(find("secondary_home"), state),
             (QStringList{QStringLiteral("Home"), QStringLiteral("System"), QStringLiteral("Extended Dashboard")}));
    QCOMPARE(PageRouter::breadcrumb(find("add_expense"), state),
             (QStringList{QStringLiteral("Home"), QStringLiteral("Finance"), QStringLiteral("Expenditure & Assets"),
                          QStringLiteral("New Record")}));
}

// The calls build on each other, because the records set at the start must survive the first two
// navigations and be cleared by the third. Going to fee_setup through navigate() keeps them; going
// to staff_list clears all three, not only the staff record.
void DashboardRulesTest::navigationHandsStateOn()
{
    FakeHost host;
    host.m_state.studentToEdit = 1;
    host.m_state.parentToEdit = 2;
    host.m_state.staffToEdit = 3;

    // A page's "go to" keeps the records; the sidebar's navigate to a list forgets them.
    host.goTo(QStringLiteral("student_list"));
    QVERIFY(host.m_state.studentToEdit.has_value());
    host.navigate(QStringLiteral("fee_setup"));
    QVERIFY(host.m_state.parentToEdit.has_value());
    host.navigate(QStringLiteral("staff_list"));
    QVERIFY(!host.m_state.studentToEdit.has_value());
    QVERIFY(!host.m_state.parentToEdit.has_value());
    QVERIFY(!host.m_state.staffToEdit.has_value());

    host.navigateToStudentWithFilter(QStringLiteral("12"), QStringLiteral("5"), QStringLiteral("A"));
    QCOMPARE(host.m_state.currentPageId, QStringLiteral("student_list"));
    QVERIFY(host.m_state.studentFilter.has_value());
    QCOMPARE(host.m_state.studentFilter->rollNo, QStringLiteral("12"));
    QCOMPARE(host.m_state.studentFilter->section, QStringLiteral("A"));
    // Each navigation is one state change.
    QCOMPARE(host.changes, 4);
}

// A missing key and a key holding a null value give the same fallbacks: role "staff" and name
// "User". The fallback role is not one of those that see everything without stored permissions.
void DashboardRulesTest::sessionFallbacks()
{
    ShellSession none;
    QCOMPARE(none.role(), QStringLiteral("staff"));
    QCOMPARE(none.userName(), QStringLiteral("User"));
    ShellSession nulls;
    nulls.user = map({{"role", QVariant()}, {"username", QVariant()}});
    QCOMPARE(nulls.role(), QStringLiteral("staff"));
    QCOMPARE(nulls.userName(), QStringLiteral("User"));
    ShellSession set;
    set.user = map({{"role", QStringLiteral("admin")}, {"username", QStringLiteral("Gita")}});
    QCOMPARE(set.role(), QStringLiteral("admin"));
    QCOMPARE(set.userName(), QStringLiteral("Gita"));
}

// The expected texts depend on the fixed moment below, which activityTimes() repeats; the two must
// be changed together. Nepal is 5 hours 45 minutes ahead of UTC, so 05:00 UTC reads as 10:45.
void DashboardRulesTest::activityTimes_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<bool>("hasTimeOfDay");
    QTest::addColumn<QString>("text");
    // 10:45 on 1 Poush 2083 in Nepal.
    const QDateTime now(QDate(2026, 12, 16), QTime(5, 0), Qt::UTC);
    QTest::newRow("seconds ago") << now.addSecs(-30) << true << QStringLiteral("just now");
    QTest::newRow("minutes ago") << now.addSecs(-300) << true << QStringLiteral("5 mins ago");
    QTest::newRow("an hour ago") << now.addSecs(-3600) << true << QStringLiteral("1 hour ago");
    QTest::newRow("days ago") << now.addDays(-2) << true << QStringLiteral("2 days ago");
    // A time still to come says when it is, in Nepal, instead of "just now".
    QTest::newRow("later today") << now.addSecs(3600) << true << QStringLiteral("1 Poush 2083, 11:45");
    QTest::newRow("a few seconds ahead") << now.addSecs(20) << true << QStringLiteral("1 Poush 2083, 10:45");
    // 13 hours 20 minutes after 10:45 is 24:05, which is 00:05 on the next day in Nepal. In UTC it
    // is still 18:20 on 16 December, so the row fails if the date is taken in UTC.
    QTest::newRow("past Nepal's midnight") << now.addSecs(13 * 3600 + 20 * 60) << true
                                           << QStringLiteral("2 Poush 2083, 00:05");
    // Without a time of day the answer counts whole days. 16 December is 1 Poush and gives
    // "today", while 18 December gives 3 Poush with no clock time after it.
    QTest::newRow("day today") << QDate(2026, 12, 16).startOfDay() << false << QStringLiteral("today");
    QTest::newRow("day yesterday") << QDate(2026, 12, 15).startOfDay() << false << QStringLiteral("yesterday");
    QTest::newRow("day to come") << QDate(2026, 12, 18).startOfDay() << false << QStringLiteral("3 Poush 2083");
}

void DashboardRulesTest::activityTimes()
{
    QFETCH(QDateTime, when);
    QFETCH(bool, hasTimeOfDay);
    QFETCH(QString, text);
    const QDateTime now(QDate(2026, 12, 16), QTime(5, 0), Qt::UTC);
    QCOMPARE(HomeFiguresRepository::relativeTime(when, hasTimeOfDay, now), text);
}


// The home page's money spent and leave feed read only the days shown, with
// the figures a plain pass over every row gives.
void DashboardRulesTest::homeReadsOnlyItsDays()
{
    TestDatabase db;
    const QString key = RecordConventions::kSchoolKey;
    db.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name) VALUES ('c', ?, 'Misc')"), {key});
    // Bai 2083 runs 2026-04-14 to 2026-05-14: rows on its edges, in stamps of
    // every form, and outside it (the days before and after, a voided row, the
    // payroll's bookkeeping, a deleted one, another school's).
    const QList<std::tuple<const char *, const char *, const char *, const char *, int>> expenses{
        {"e1", "2026-04-14", "Cash", "Active", 0},
        {"e2", "2026-04-14T00:10:00.000+05:45", "Bank", "Active", 0},
        {"e3", "2026-05-14T23:59:00.000", "Cash", "Active", 0},
        {"e4", "2026-05-15T02:00:00.000+05:45", "Cash", "Active", 0},
        {"e5", "2026-04-13T22:00:00.000-02:00", "Cash", "Active", 0},
        {"e6", "2026-04-13T23:59:59.000", "Cash", "Active", 0},
        {"e7", "2026-05-15", "Cash", "Active", 0},
        {"e8", "2026-04-20", "Cash", "Void", 0},
        {"e9", "2026-04-20", "Accrual", "Active", 0},
        {"e10", "2026-04-20", "Cash", "Active", 1},
        {"e11", "2026-04-20", nullptr, "Active", 0},
        {"e12", "2026-04-20", "Cash", nullptr, 0}};
    // Row number n gets the amount 100.1 times n, so e1 is 100.1 and e12 is 1201.2. This lets the
    // expected total be traced back to the rows that make it up.
    int n = 0;
    // A null pointer in the method or status column is bound as SQL NULL. The two cases end
    // differently: e12 counts, since NULL IS NOT 'Void' is true, but e11 does not, since NULL NOT
    // IN (...) is NULL and the row is dropped.
    for (const auto &[id, date, method, status, deleted] : expenses)
        db.exec(QStringLiteral("INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, "
                               "status, is_deleted) VALUES (?, 'c', ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(id), key, 100.1 * ++n, method ? QVariant(QString::fromLatin1(method)) : QVariant(),
                 QString::fromLatin1(date), status ? QVariant(QString::fromLatin1(status)) : QVariant(), deleted});
    const QDate first(2026, 4, 14), last(2026, 5, 14);
    const Decimal spent = db.run([&](SqlConnection &c) { return HomeFiguresRepository::moneySpent(c, first, last); });
    // NOT INDEXED keeps SQLite from using an index on the table, so this total comes from testing
    // the rows one by one. It gives a reference that does not depend on how moneySpent() narrows
    // its search.
    const QVariant plain = db.scalar(
        QStringLiteral("SELECT SUM(amount) FROM expenses NOT INDEXED WHERE school_id = ? AND is_deleted = 0 "
                       "AND status IS NOT 'Void' AND payment_method NOT IN ('Accrual', 'Adjustment') "
                       "AND date(expense_date) BETWEEN ? AND ?"),
        {key, first.toString(Qt::ISODate), last.toString(Qt::ISODate)});
    // The first comparison is with the plain query, the second with a fixed sum, so an error
    // shared by both queries would still show. The rows that count are e1, e3, e4, e5 and e12:
    // 100.1 times (1 + 3 + 4 + 5 + 12) is 2502.5.
    QCOMPARE(spent, Decimal::fromVariant(plain).value());
    // date() reads an offset as UTC: e2 falls the day before, e4 and e5 within.
    QCOMPARE(spent, Decimal::fromVariant(QStringLiteral("2502.5")).value());

    // Leaves on several days, two on one day, one deleted record, one of a
    // member no longer on file; the feed is the three latest by day and id.
    db.exec(QStringLiteral("INSERT INTO staff (id, school_id, first_name, last_name, designation) VALUES "
                           "('m1', ?, 'Hari', 'KC', 'Maths'), ('m2', ?, 'Gita', 'Lama', NULL), ('m3', ?, 'Ram', 'Thapa', 'Art')"),
            {key, key, key});
    // The leave marks differ in case ("leave" and "Leave"), and a6 holds text that is not JSON,
    // which must be passed over without failing the whole feed. a5 is a valid leave but the fourth
    // latest, so the limit of three cuts it off.
    const QList<std::tuple<const char *, const char *, const char *, int>> days{
        {"a1", "2083-01-05", R"({"m1":"leave","m2":"present"})", 0},
        {"a2", "2083-01-09", R"({"m3":"Leave","m2":"leave"})", 0},
        {"a3", "2083-01-12", R"({"m1":"present","gone":"leave"})", 0},
        {"a4", "2083-01-15", R"({"m1":"leave"})", 1},
        {"a5", "2083-01-03", R"({"m2":"leave"})", 0},
        {"a6", "2083-01-11", "not json", 0}};
    for (const auto &[id, date, data, deleted] : days)
        db.exec(QStringLiteral("INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, "
                               "is_deleted) VALUES (?, ?, ?, 'All', ?, ?, ?)"),
                {QString::fromLatin1(id), key, QString::fromLatin1(id), QString::fromLatin1(date),
                 QString::fromLatin1(data), deleted});
    // Noon on 1 May 2026 in Nepal is 18 Baisakh 2083, so every attendance day above lies in the
    // past.
    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::OffsetFromUTC, int(NepaliDateTime::kNepalOffsetSeconds));
    // Turns each activity into "name@day", with its Gregorian date converted back to the Nepali
    // calendar, so that it can be compared with the dates as stored. The since argument is a
    // Nepali date in the same form as the date column.
    const auto feed = [&](const QString &since) {
        QStringList out;
        for (const HomeFigures::Activity &a :
             db.run([&](SqlConnection &c) { return HomeFiguresRepository::staffLeaves(c, now, since, 3); }))
            out << a.subtitle + u'@' + NepaliDateTime::fromGregorianDate(a.when.date()).format(QStringLiteral("yyyy-MM-dd"));
        return out;
    };
    // The reference feed replaces invalid JSON with an empty object before json_each reads it,
    // since json_each raises an error on malformed text. The join drops the member "gone", who has
    // no staff row, and IFNULL leaves out the brackets when there is no designation, as for Gita
    // Lama.
    QStringList plainFeed;
    for (const QVariantMap &row :
         db.query(QStringLiteral("SELECT s.first_name || ' ' || s.last_name || IFNULL(' (' || s.designation || ')', '') "
                                 "|| '@' || a.date AS line FROM staff_attendance a NOT INDEXED, json_each(CASE WHEN "
                                 "json_valid(a.attendance_data) THEN a.attendance_data ELSE '{}' END) j "
                                 "JOIN staff s ON s.id = j.key WHERE a.school_id = ? AND a.is_deleted = 0 "
                                 "AND LOWER(j.value) = 'leave' ORDER BY a.date DESC, j.key LIMIT 3"),
                  {key}))
        plainFeed << row.value(QStringLiteral("line")).toString();
    QCOMPARE(feed(QString()), plainFeed);
    // Both leaves of 2083-01-09 come first, and the tie is settled by staff id, m2 before m3. With
    // the bound 2083-01-06 below, the leave of 2083-01-05 drops out and only two lines remain.
    QCOMPARE(feed(QString()), (QStringList{QStringLiteral("Gita Lama@2083-01-09"), QStringLiteral("Ram Thapa (Art)@2083-01-09"),
                                           QStringLiteral("Hari KC (Maths)@2083-01-05")}));
    // Days before the feed's bound are not read.
    QCOMPARE(feed(QStringLiteral("2083-01-06")),
             (QStringList{QStringLiteral("Gita Lama@2083-01-09"), QStringLiteral("Ram Thapa (Art)@2083-01-09")}));
}

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc file has to be included here,
// after the class definition and under this source file's base name. Without it the class's
// meta-object code would be missing at link time.
KOLVANE_TEST_MAIN(DashboardRulesTest)
#include "tst_dashboard_rules.moc"
