/*
 * Builds the main window, the home page and their parts over real databases and compares what a
 * user would see and reach. The window tests write users and a school into the shared
 * DatabaseHelper through seed, open a DashboardScreen and wait for its loading to end before they
 * read widgets. The tests of the home figures use a database of their own, and several fix the
 * time, since what counts as today depends on Nepal's date. The shared database, the sync
 * controller and the media folder outlive a test, so what one test leaves there is met by the
 * tests after it. Pictures are saved along the way when a folder for them is given.
 */
#include <ctime>

#include <QAbstractButton>
#include <QAction>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "common/TestDatabase.h"
#include "common/NepalEvening.h"
#include "common/NepalMidnight.h"
#include "common/TestMain.h"
#include "core/utils/Clock.h"
#include "core/utils/NepaliDateTime.h"
#include "component/MessageBar.h"
#include "core/theme/AppTheme.h"
#include "core/database/DatabaseHelper.h"
#include "core/media/StudentMediaService.h"
#include "core/sync/SyncController.h"
#include "core/sync/FakeRemote.h"
#include "core/utils/AppRoot.h"
#include "core/database/RecordConventions.h"
#include "core/theme/CustomTitleBar.h"
#include "features/auth/screens/KolvaneApp.h"
#include "features/dashboard/data/HomeFiguresRepository.h"
#include "features/dashboard/screens/AppSidebar.h"
#include "features/dashboard/screens/DashboardCharts.h"
#include "features/dashboard/screens/DashboardScreen.h"
#include "features/dashboard/screens/HomePage.h"
#include "features/dashboard/screens/PageRouter.h"
#include "features/dashboard/screens/SidebarSyncPrompter.h"
#include "features/dashboard/screens/SyncPasswordDialog.h"
#include "features/dashboard/utils/SidebarMenu.h"
#include "features/secondary_dashboard/screens/SecondaryDashboard.h"
#include "features/students/controllers/StudentListController.h"
#include "features/students/screens/StudentListScreen.h"

using namespace Qt::StringLiterals;

namespace {

// Replaces the users but keeps the school row, then waits for the job to finish, so a window built
// on the next line reads the new state. It has to be called before the window, which loads its
// user when it opens.
void seed(const QString &role, const QString &permissions, const QString &name = QStringLiteral("Hari Prasad Koirala"))
{
    DatabaseHelper::instance()
        .run([=](SqlConnection &c) {
            c.exec(QStringLiteral("DELETE FROM users"));
            // An existing school row is kept and only its name and update time are rewritten
            // below. Other columns, such as the logo path, keep what an earlier test put there, so
            // a test that sets them must clear them.
            c.exec(QStringLiteral("INSERT OR IGNORE INTO schools (id, name) VALUES (?, '')"), {RecordConventions::kSchoolKey});
            c.exec(QStringLiteral("UPDATE schools SET name = ?, updated_at = ? WHERE id = ?"),
                   {QStringLiteral("Shree Janapriya Secondary School"), RecordConventions::nowTimestamp(),
                    RecordConventions::kSchoolKey});
            const QString sql = QStringLiteral(
                "INSERT INTO users (id, school_id, email, username, role, permissions, last_login, updated_at)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            c.exec(sql, {QStringLiteral("u-1"), RecordConventions::kSchoolKey, QStringLiteral("principal@school.np"), name, role,
                         permissions, QStringLiteral("2026-12-14T09:00:00.000"), RecordConventions::nowTimestamp()});
            // A second user who also has a last login, one day older than the first. The window is
            // expected to take the user with the later one, u-1.
            c.exec(sql, {QStringLiteral("u-2"), RecordConventions::kSchoolKey, QStringLiteral("office@school.np"),
                         QStringLiteral("Office"), QStringLiteral("staff"), QStringLiteral("{}"),
                         QStringLiteral("2026-12-13T09:00:00.000"), RecordConventions::nowTimestamp()});
        })
        .waitForFinished();
}

// Lists the titles the sidebar shows, by object name. isHidden asks whether the section itself was
// hidden, so the answer is the same while the window has not been shown yet.
QStringList shownSections(AppSidebar *sidebar)
{
    QStringList out;
    for (QWidget *w : sidebar->findChildren<QWidget *>()) {
        // "menuSection_" is 12 characters long, so mid(12) leaves the title: "menuSection_Finance"
        // gives "Finance".
        if (w->objectName().startsWith(QLatin1String("menuSection_")) && !w->isHidden())
            out << w->objectName().mid(12);
    }
    out.sort();
    return out;
}

// Sorted like the sections, so tests compare what is shown and not the order in which the widgets
// were made. An entry shown twice stays in the list twice and is noticed.
QStringList shownEntries(AppSidebar *sidebar)
{
    QStringList out;
    for (QPushButton *b : sidebar->findChildren<QPushButton *>()) {
        if (b->property("menuEntry").toBool() && !b->isHidden())
            out << b->property("label").toString();
    }
    out.sort();
    return out;
}

// The sidebar's entry for a page, its section opened first as a clerk would.
QPushButton *menuEntry(DashboardScreen &screen, const QString &pageId)
{
    // Looks for the section holding the page. The Dashboard entry lies in no section, so "home"
    // gives an empty title and nothing is opened for it.
    const QString section = [&pageId] {
        for (const SidebarMenu::Section &s : SidebarMenu::sections())
            for (const SidebarMenu::Entry &entry : s.entries)
                if (entry.pageId == pageId)
                    return QString(s.title);
        return QString();
    }();
    if (!section.isEmpty())
        screen.sidebar()->setSectionOpen(section, true);
    // Null when there is no entry for the page. A section may build its entries when first opened,
    // so the search comes after the opening.
    return screen.findChild<QPushButton *>(QStringLiteral("menuEntry_") + pageId);
}

// The window at its usual size, shown, once its first load is done.
bool shownAndLoaded(DashboardScreen &screen)
{
    // Returns false when loading has not ended within qWaitFor's default time, so callers wrap it
    // in QVERIFY.
    screen.resize(1280, 800);
    screen.show();
    return QTest::qWaitFor([&screen] { return !screen.isLoading(); });
}

// The folder for pictures comes from the environment. Empty, as in an ordinary run, it turns shoot
// into a no-op.
QString shotDir()
{
    return qEnvironmentVariable("KOLVANE_SHOTS");
}

// Saves a picture of the widget for a person to look at; nothing is compared with it, and a failed
// save does not fail the test.
void shoot(QWidget *w, const QString &name)
{
    if (shotDir().isEmpty())
        return;
    QDir().mkpath(shotDir());
    // Lets pending layouts and repaints finish before the grab. This wait is skipped with the rest
    // when no pictures are wanted.
    QTest::qWait(100);
    w->grab().save(QDir(shotDir()).filePath(name + QStringLiteral(".png")));
}

} // namespace

// Qt Test runs these slots in the order they are declared. As the shared database and sync
// controller carry over from one to the next, a new test should seed its own user and put back
// what it changes.
class DashboardScreenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::apply(*qApp); }
    void principalGetsTheWholeWindow();
    void routesAndBreadcrumbs();
    void everySidebarEntryOpensAPage_data();
    void everySidebarEntryOpensAPage();
    void quickActionsFollowPermissions();
    void capitalPrincipalSeesOnlyDashboard();
    void sidebarSearchAndAccordion();
    void closedSectionOpensWithTheSearchAndPage();
    void schoolLogo();
    void syncTileStates();
    void syncPasswordPrompt();
    void automaticSyncNeedsTheSyncRight();
    void failedLoadShowsTheError();
    void logoutWorksWithoutTheCloud();
    void homePageReadsTheSchool();
    void homeTodayIsNepals();
    void homeReadsAfterItsFirstPaint();
    void loadedWindowIsLaidOutAtOnce();
    void homeCountsNepalsDayInEveryZone_data();
    void homeCountsNepalsDayInEveryZone();
    void homeChartEndsOnNepalsDays();
    void homeTakingsFromTheFiguresAreTheRows();
    void extendedDashboard();
    void titleBarControlsTheWindow();
    void charts();
    void pagesNeverGrowTheWindow();
    void syncWithNewRowsRefreshesThePage();
    void opensWithinTheFreeArea_data();
    void opensWithinTheFreeArea();
    void smallScreenReachesEveryButton_data();
    void smallScreenReachesEveryButton();
};

// Rows a sync brought show on the open page, unless the clerk is typing there.
void DashboardScreenTest::syncWithNewRowsRefreshesThePage()
{
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    DashboardScreen screen;
    QVERIFY(shownAndLoaded(screen));
    screen.goTo(QStringLiteral("student_list"));
    // The pointer turns null when the page is deleted. That tells a rebuilt page from the old one
    // updated in place, which comparing page ids could not.
    QPointer<QWidget> before = screen.currentPage();
    // The signal is sent by hand: no sync runs, and only the window's answer to it is tested.
    emit AppRoot::instance().syncController().rowsArrived();
    QTRY_VERIFY(before.isNull());
    QVERIFY(screen.currentPage());
    QCOMPARE(screen.currentPageId(), QStringLiteral("student_list"));

    screen.goTo(QStringLiteral("student_reg"));
    QPointer<QWidget> form = screen.currentPage();
    auto *first = form->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
    QVERIFY(first);
    // One field with typed text is enough to count as work in progress, which a rebuild of the
    // page would throw away.
    QTest::keyClicks(first, QStringLiteral("Sita"));
    emit AppRoot::instance().syncController().rowsArrived();
    // Time for a rebuild to happen if one had been started; without it the next comparison could
    // pass too early.
    QTest::qWait(50);
    QCOMPARE(screen.currentPage(), form.data());
    QCOMPARE(first->text(), QStringLiteral("Sita"));
}

void DashboardScreenTest::principalGetsTheWholeWindow()
{
    // The lower-case role "principal" is given everything in the menu even with an empty set of
    // permissions.
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    DashboardScreen screen;
    QVERIFY(shownAndLoaded(screen));
    QCOMPARE(screen.breadcrumbTexts(), QStringList{QStringLiteral("Home")});
    QVERIFY(!screen.findChild<QPushButton *>(QStringLiteral("extendedViewButton"))->isHidden());
    QCOMPARE(screen.currentPage()->objectName(), QStringLiteral("homePage"));
    // The same eight sections are opened one by one at the end of this test.
    QCOMPARE(shownSections(screen.sidebar()).size(), 8);
    // The header shows the name in capitals; the row holds it in mixed case.
    QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("schoolName"))->text(), QStringLiteral("SHREE JANAPRIYA SECONDARY SCHOOL"));
    QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("userName"))->text(), QStringLiteral("Hari Prasad Koirala"));
    QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("userRole"))->text(), QStringLiteral("PRINCIPAL"));
    QVERIFY(!screen.messageBar()->isShowing());
    // Before the first sync the tile says so rather than "Cloud Synced".
    QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("syncStatus"))->text(), QStringLiteral("Not Synced Yet"));
    QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("lastSync"))->text(), QStringLiteral("Last: Never"));
    shoot(&screen, QStringLiteral("01-home"));
    // Scrolling down and back serves the second picture and is left out when none are taken.
    if (!shotDir().isEmpty()) {
        auto *scroll = screen.currentPage()->findChild<QScrollArea *>();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shoot(&screen, QStringLiteral("01-home-bottom"));
        scroll->verticalScrollBar()->setValue(0);
    }

    const QStringList sections{QStringLiteral("Registry"),  QStringLiteral("Examination"), QStringLiteral("Attendance"),
                               QStringLiteral("Academics"), QStringLiteral("Transport"),   QStringLiteral("Finance"),
                               QStringLiteral("Documents"), QStringLiteral("Data Management")};
    int n = 2;
    for (const QString &title : sections) {
        auto *box = screen.sidebar()->findChild<QWidget *>(QStringLiteral("menuSection_") + title);
        // Clicks the header as a user would, instead of calling setSectionOpen, so the click's
        // connection is tested too.
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("sectionHeader")), Qt::LeftButton);
        QVERIFY(screen.sidebar()->isSectionOpen(title));
        // The number is padded to two digits and starts at 2, so the pictures sort after the home
        // page's: "02-section-Registry" up to "09-section-Data Management".
        shoot(&screen, QStringLiteral("%1-section-%2").arg(n++, 2, 10, QLatin1Char('0')).arg(title));
    }
}

// Walks one window through several pages and compares the page id, the trail and the active mark
// after each move, so a mark or button left over from the page before is caught.
void DashboardScreenTest::routesAndBreadcrumbs()
{
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    DashboardScreen screen;
    QVERIFY(shownAndLoaded(screen));

    QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("extendedViewButton")), Qt::LeftButton);
    QCOMPARE(screen.currentPageId(), QStringLiteral("secondary_home"));
    QCOMPARE(screen.breadcrumbTexts(),
             (QStringList{QStringLiteral("Home"), QStringLiteral("System"), QStringLiteral("Extended Dashboard")}));
    QCOMPARE(screen.currentPage()->objectName(), QStringLiteral("secondaryDashboard"));
    // The button leads to the page that is now open, so it is hidden here.
    QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("extendedViewButton"))->isHidden());
    auto *current = screen.findChild<QLabel *>(QStringLiteral("breadcrumbCurrent"));
    QCOMPARE(current->text(), QStringLiteral("Extended Dashboard"));
    QVERIFY(current->font().bold());
    shoot(&screen, QStringLiteral("20-extended"));

    // An id without a page shows the home page under "Home" alone, without "Extended View".
    screen.navigate(QStringLiteral("mark_sheets"));
    QCOMPARE(screen.currentPage()->objectName(), QStringLiteral("homePage"));
    QCOMPARE(screen.breadcrumbTexts(), QStringList{QStringLiteral("Home")});
    QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("extendedViewButton"))->isHidden());

    // The sidebar's Dashboard entry goes home and is marked active.
    auto *dashboard = screen.findChild<QPushButton *>(QStringLiteral("menuEntry_home"));
    // The home page is on screen, but under the id "mark_sheets". The entry is not marked, so the
    // mark follows the id and not the page shown.
    QVERIFY(!dashboard->property("active").toBool());
    QTest::mouseClick(dashboard, Qt::LeftButton);
    QCOMPARE(screen.currentPageId(), QStringLiteral("home"));
    QVERIFY(dashboard->property("active").toBool());

    // A page that has landed opens under its trail; the form's last crumb follows the state.
    QTest::mouseClick(menuEntry(screen, QStringLiteral("student_list")), Qt::LeftButton);
    QCOMPARE(screen.breadcrumbTexts(), (QStringList{QStringLiteral("Home"), QStringLiteral("Registry"), QStringLiteral("Students")}));
    QVERIFY(screen.currentPage()->objectName() != QLatin1String("homePage"));
    shoot(&screen, QStringLiteral("24-students"));
    screen.goTo(QStringLiteral("student_reg"));
    // Only the last crumb is compared, as it is the one that depends on whether a new pupil is
    // registered or an existing one is edited.
    QCOMPARE(screen.breadcrumbTexts().last(), QStringLiteral("New Registration"));

    // Choosing an entry marks it and its namesakes active.
    QTest::mouseClick(menuEntry(screen, QStringLiteral("student_attendance")), Qt::LeftButton);
    QCOMPARE(screen.currentPageId(), QStringLiteral("student_attendance"));
    // The list is not the open page; its entry is marked along with the one that was clicked.
    QVERIFY(menuEntry(screen, QStringLiteral("student_list"))->property("active").toBool());
    QVERIFY(!dashboard->property("active").toBool());
}

// Every id a sidebar entry sets opens its own page; only the Dashboard entry
// leaves the home page in place.
void DashboardScreenTest::everySidebarEntryOpensAPage_data()
{
    QTest::addColumn<QString>("pageId");
    QTest::newRow("home") << QStringLiteral("home");
    // The same page id can stand behind more than one entry. Each id gets one row, so row names
    // stay unique and no page is opened twice.
    QStringList seen;
    for (const SidebarMenu::Section &section : SidebarMenu::sections())
        for (const SidebarMenu::Entry &entry : section.entries)
            if (!seen.contains(entry.pageId)) {
                seen << entry.pageId;
                QTest::newRow(qPrintable(entry.pageId)) << entry.pageId;
            }
    // Guards the table itself: if the menu came back empty, the home row alone would pass and the
    // test would have opened next to nothing.
    QVERIFY(seen.contains(QStringLiteral("data_backup")));
}

void DashboardScreenTest::everySidebarEntryOpensAPage()
{
    QFETCH(QString, pageId);
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    DashboardScreen screen;
    QVERIFY(shownAndLoaded(screen));
    // From another page for the Dashboard entry, from home for every other.
    if (pageId == QLatin1String("home"))
        menuEntry(screen, QStringLiteral("student_list"))->click();
    // Null here means that the menu lists a page for which the sidebar built no button.
    auto *entry = menuEntry(screen, pageId);
    QVERIFY(entry);
    entry->click();
    QCOMPARE(screen.currentPageId(), pageId);
    QVERIFY(entry->property("active").toBool());
    // An id the router does not know falls back to the home page. So for "fee_setup" home must be
    // false and the trail longer than one crumb, while for "home" it is the other way round.
    const bool home = screen.currentPage()->objectName() == QLatin1String("homePage");
    QCOMPARE(home, pageId == QLatin1String("home"));
    QCOMPARE(screen.breadcrumbTexts().size() > 1, !home);
}

void DashboardScreenTest::quickActionsFollowPermissions()
{
    // Reads the button texts in the order of the page's children. The list is not sorted, so the
    // comparison below also fixes the order of the actions.
    const auto actions = [](DashboardScreen &screen) {
        QStringList out;
        for (QPushButton *b : screen.currentPage()->findChildren<QPushButton *>())
            if (b->objectName().startsWith(QLatin1String("quickAction_")))
                out << b->text();
        return out;
    };

    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    {
        DashboardScreen screen;
        // The window is not shown in this test: loading its user and school does not wait for a
        // paint, unlike the home page's figures.
        QTRY_VERIFY(!screen.isLoading());
        // The principal gets the full set, against which the accountant's two below are to be
        // seen.
        QCOMPARE(actions(screen).size(), 9);
        QTest::mouseClick(screen.currentPage()->findChild<QPushButton *>(QStringLiteral("quickAction_Admit Cards")),
                          Qt::LeftButton);
        QCOMPARE(screen.currentPageId(), QStringLiteral("exam_setup"));
    }

    // The one permission brings the fee action. "Notice Board" is there as well, so it needs no
    // permission of its own.
    seed(QStringLiteral("accountant"), QStringLiteral(R"({"fin_fees":true})"));
    DashboardScreen screen;
    QTRY_VERIFY(!screen.isLoading());
    QCOMPARE(actions(screen), (QStringList{QStringLiteral("Fee Portal"), QStringLiteral("Notice Board")}));
    QTest::mouseClick(screen.currentPage()->findChild<QPushButton *>(QStringLiteral("quickAction_Notice Board")),
                      Qt::LeftButton);
    // This action leads to no page: the press must leave the window at home.
    QCOMPARE(screen.currentPageId(), QStringLiteral("home"));
    QTest::mouseClick(screen.currentPage()->findChild<QPushButton *>(QStringLiteral("quickAction_Fee Portal")), Qt::LeftButton);
    QCOMPARE(screen.currentPageId(), QStringLiteral("fee_collection"));
}

// Roles are compared letter by letter. "Principal" with a capital is not "principal", so with
// empty permissions this user gets no section of the menu.
void DashboardScreenTest::capitalPrincipalSeesOnlyDashboard()
{
    seed(QStringLiteral("Principal"), QStringLiteral("{}"));
    DashboardScreen screen;
    QTRY_VERIFY(!screen.isLoading());
    QCOMPARE(shownSections(screen.sidebar()), QStringList());
    QCOMPARE(shownEntries(screen.sidebar()), QStringList{QStringLiteral("Dashboard")});
    // No sync right: no "SYNC NOW", though the status line shows.
    QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("syncNow"))->isHidden());
    QVERIFY(!screen.findChild<QLabel *>(QStringLiteral("syncStatus"))->isHidden());
    // Reaching a page through a callback does not get round the sidebar.
    screen.goTo(QStringLiteral("secondary_home"));
    QCOMPARE(screen.currentPage()->objectName(), QStringLiteral("secondaryDashboard"));

    // The role "admin" opens no menu sections by itself either, but it has an avatar of its own. A
    // second window is needed, since the first has already loaded its user.
    seed(QStringLiteral("admin"), QStringLiteral("{}"));
    DashboardScreen admin;
    QTRY_VERIFY(!admin.isLoading());
    QCOMPARE(shownEntries(admin.sidebar()), QStringList{QStringLiteral("Dashboard")});
    QVERIFY(admin.findChild<QLabel *>(QStringLiteral("avatarAdmin")));
}

// The tests here cover three states that must not disturb one another: the open section, the
// search text and the current page.
void DashboardScreenTest::sidebarSearchAndAccordion()
{
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    DashboardScreen screen;
    QVERIFY(shownAndLoaded(screen));
    AppSidebar *sidebar = screen.sidebar();

    sidebar->setSectionOpen(QStringLiteral("Registry"), true);
    // Opening Finance by its header must close Registry, opened just before: one section is open
    // at a time.
    QTest::mouseClick(sidebar->findChild<QWidget *>(QStringLiteral("menuSection_Finance"))
                          ->findChild<QPushButton *>(QStringLiteral("sectionHeader")),
                      Qt::LeftButton);
    QVERIFY(sidebar->isSectionOpen(QStringLiteral("Finance")));
    QVERIFY(!sidebar->isSectionOpen(QStringLiteral("Registry")));

    auto *search = sidebar->findChild<QLineEdit *>(QStringLiteral("menuSearch"));
    QCOMPARE(search->placeholderText(), QStringLiteral("Search menu..."));
    QTest::keyClicks(search, QStringLiteral("fee"));
    QCOMPARE(shownSections(sidebar), QStringList{QStringLiteral("Finance")});
    // The search hides the Dashboard entry too, which otherwise stands outside the sections.
    QCOMPARE(shownEntries(sidebar), (QStringList{QStringLiteral("Fee Categories"), QStringLiteral("Fee Collection")}));
    shoot(&screen, QStringLiteral("21-search-fee"));

    // The search survives navigation; the open section survives the search.
    screen.navigate(QStringLiteral("fee_setup"));
    QCOMPARE(search->text(), QStringLiteral("fee"));
    search->clear();
    QCOMPARE(shownSections(sidebar).size(), 8);
    // The search changed what was shown but not which section counts as open, so Finance is open
    // again once the text is cleared.
    QVERIFY(sidebar->isSectionOpen(QStringLiteral("Finance")));
    // Closing a section changes nothing else.
    sidebar->setSectionOpen(QStringLiteral("Finance"), false);
    // Closing the open section must not bring back the one that was open before it.
    QVERIFY(!sidebar->isSectionOpen(QStringLiteral("Registry")));
}

// A section opened for the first time shows what the search and the current
// page say, as one open from the start would.
void DashboardScreenTest::closedSectionOpensWithTheSearchAndPage()
{
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    DashboardScreen screen;
    QVERIFY(shownAndLoaded(screen));
    AppSidebar *sidebar = screen.sidebar();

    // The order matters: page and search are set while Finance is still closed, so the section has
    // to pick up both when it opens and cannot rely on having followed the changes.
    screen.navigate(QStringLiteral("fee_setup"));
    QTest::keyClicks(sidebar->findChild<QLineEdit *>(QStringLiteral("menuSearch")), QStringLiteral("fee"));
    sidebar->setSectionOpen(QStringLiteral("Finance"), true);
    QCOMPARE(shownEntries(sidebar), (QStringList{QStringLiteral("Fee Categories"), QStringLiteral("Fee Collection")}));
    QVERIFY(sidebar->findChild<QPushButton *>(QStringLiteral("menuEntry_fee_setup"))->property("active").toBool());
    QVERIFY(!sidebar->findChild<QPushButton *>(QStringLiteral("menuEntry_fee_collection"))->property("active").toBool());
    // Tab goes from the section's header to its first entry.
    QWidget *next = sidebar->findChild<QWidget *>(QStringLiteral("menuSection_Finance"))
                        ->findChild<QPushButton *>(QStringLiteral("sectionHeader"))
                        ->nextInFocusChain();
    // The focus chain also holds widgets that Tab passes over, such as labels and frames, so the
    // walk goes on to the next widget that takes focus by Tab.
    while (!(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    // Focus follows the menu's own order, in which Fee Collection stands first. The lists compared
    // above are sorted by name and so begin with Fee Categories.
    QCOMPARE(next, sidebar->findChild<QPushButton *>(QStringLiteral("menuEntry_fee_collection")));

    // Opened again after the search is cleared, it shows every entry once.
    sidebar->findChild<QLineEdit *>(QStringLiteral("menuSearch"))->clear();
    // Closed and opened once more, because building the entries again on a second opening would
    // show them twice.
    sidebar->setSectionOpen(QStringLiteral("Finance"), false);
    sidebar->setSectionOpen(QStringLiteral("Finance"), true);
    // The expected entries come from the menu's own rules for a principal without a search, so the
    // test need not change when an entry is added to Finance.
    const SidebarMenu::Visible all = SidebarMenu::visibleMenu(QStringLiteral("principal"), {}, QString());
    QStringList finance;
    for (const SidebarMenu::VisibleSection &section : all.sections)
        if (section.section->title == QLatin1String("Finance"))
            for (const SidebarMenu::Entry &entry : section.entries)
                finance << entry.label;
    // These two are shown outside the sections and have to be added by hand; then the list is
    // sorted to match shownEntries.
    finance << QStringLiteral("Dashboard") << QStringLiteral("Settings");
    finance.sort();
    QCOMPARE(shownEntries(sidebar), finance);
}

void DashboardScreenTest::schoolLogo()
{
    QTemporaryDir media;
    // The folder must be set before the picture is stored, as both the stored file and the later
    // reading of it go through this process-wide setting.
    StudentMediaService::setBaseFolder(media.path());
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString source = media.filePath(QStringLiteral("logo.png"));
    QVERIFY(picture.save(source));
    // The file is stored under the media folder, and what comes back is the path to write into the
    // school row. It is empty on failure, hence the check before it is used.
    const auto stored = StudentMediaService::processAndSaveImageNow(source, RecordConventions::kSchoolKey, QStringLiteral("school"));
    QVERIFY(stored);

    // Waits for the update, so a window opened next sees the new path. A null value clears the
    // logo.
    const auto setLogo = [](const QVariant &path) {
        DatabaseHelper::instance()
            .run([path](SqlConnection &c) { c.exec(QStringLiteral("UPDATE schools SET logo_path = ?"), {path}); })
            .waitForFinished();
    };
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    setLogo(*stored);
    {
        DashboardScreen screen;
        QTRY_VERIFY(!screen.isLoading());
        // Waited for separately from the loading: the picture may still be on its way when the
        // window counts as loaded.
        QTRY_VERIFY(screen.findChild<QWidget *>(QStringLiteral("sidebarHeader"))->property("hasLogo").toBool());
    }
    // A logo that cannot be read leaves the school icon.
    setLogo(QStringLiteral("gone_school.dat"));
    {
        DashboardScreen screen;
        QTRY_VERIFY(!screen.isLoading());
        // A picture that did arrive late would be noticed within this time; checking at once would
        // prove little.
        QTest::qWait(100);
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("sidebarHeader"))->property("hasLogo").toBool());
    }
    // seed keeps the school row, so the path would otherwise stay for the later tests while the
    // temporary folder it belongs to is gone.
    setLogo(QVariant());
}

// Hands made-up states straight to the sidebar, with no sync running, so that states that pass
// quickly in real use can be compared at rest.
void DashboardScreenTest::syncTileStates()
{
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    DashboardScreen screen;
    QTRY_VERIFY(!screen.isLoading());
    AppSidebar *sidebar = screen.sidebar();
    auto *status = sidebar->findChild<QLabel *>(QStringLiteral("syncStatus"));
    auto *spinner = sidebar->findChild<QWidget *>(QStringLiteral("syncSpinner"));
    auto *syncNow = sidebar->findChild<QPushButton *>(QStringLiteral("syncNow"));
    // Asks the palette for the role the label really draws with, so the check holds whichever role
    // the label uses for its text.
    const auto shownColour = [status] { return status->palette().color(status->foregroundRole()); };
    QCOMPARE(shownColour(), QColor(0xB0, 0xBE, 0xC5));

    SyncTileView view;
    view.syncing = true;
    view.step = QStringLiteral("students");
    view.stepLabel = QStringLiteral("Student Records");
    // With both set, the readable label is shown and the step's own name is not.
    sidebar->showSync(view);
    QCOMPARE(status->text(), QStringLiteral("Updating Student Records..."));
    QCOMPARE(shownColour(), QColor(0xFF, 0xC1, 0x07));
    QVERIFY(!spinner->isHidden());
    QVERIFY(syncNow->isHidden());
    view.stepLabel.clear();
    view.step = QStringLiteral("Authenticating with Cloud...");
    sidebar->showSync(view);
    // Without a label the step's text is used as it is. It ends in three dots already and the tile
    // adds three more, so six are expected.
    QCOMPARE(status->text(), QStringLiteral("Updating Authenticating with Cloud......"));
    view.step.clear();
    sidebar->showSync(view);
    // Syncing with neither a step nor a label, as at the very start of a run, has a text of its
    // own.
    QCOMPARE(status->text(), QStringLiteral("Checking for updates..."));

    // A fresh view clears the syncing flag, so spinner and button must return to their resting
    // state along with the new text.
    view = SyncTileView{};
    view.errorMessage = QStringLiteral("Access Denied: Required privileges not met.");
    view.lastSync = QStringLiteral("3:05 PM");
    sidebar->showSync(view);
    // The tile shows a short fixed text in place of the error message it was given.
    QCOMPARE(status->text(), QStringLiteral("Sync Interrupted"));
    QCOMPARE(shownColour(), QColor(0xFF, 0x98, 0x00));
    QCOMPARE(sidebar->findChild<QLabel *>(QStringLiteral("syncDot"))->palette().color(QPalette::Window), QColor(0xFF, 0x98, 0x00));
    QVERIFY(spinner->isHidden());
    QVERIFY(!syncNow->isHidden());
    QCOMPARE(sidebar->findChild<QLabel *>(QStringLiteral("lastSync"))->text(), QStringLiteral("Last: 3:05 PM"));
}

// Takes the prompt through its three endings: typed and entered, cancelled, and confirmed with an
// empty field. askPassword returns a future at once, so the test itself can work the dialog.
void DashboardScreenTest::syncPasswordPrompt()
{
    QWidget window;
    window.show();
    SidebarSyncPrompter prompter(&window);
    // The dialog appears some time after askPassword has returned. This waits until it is a
    // visible child of the window and gives null if none was found in time, which the callers
    // check.
    const auto dialogShown = [&window] {
        SyncPasswordDialog *dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = window.findChild<SyncPasswordDialog *>()) && dialog->isVisible(); });
        return dialog;
    };

    // Enter in the field submits what was typed; the text is hidden until the eye is pressed.
    auto typed = prompter.askPassword();
    SyncPasswordDialog *dialog = dialogShown();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Cloud Authorization"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogSubtitle"))->text(),
             QStringLiteral("Action required to proceed"));
    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("dialogText"))->text().startsWith(
        QStringLiteral("You are currently in an offline session.")));
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("passwordField"));
    QCOMPARE(field->placeholderText(), QStringLiteral("Enter your login password"));
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    // The user can type at once without clicking the field; focus arrives with the window's
    // activation, hence the wait.
    QTRY_VERIFY(field->hasFocus());
    shoot(dialog, QStringLiteral("sync_password"));
    field->findChild<QAction *>(QStringLiteral("passwordVisibilityToggle"))->trigger();
    QCOMPARE(field->echoMode(), QLineEdit::Normal);
    // Blanks at either end are dropped, as the login drops them.
    QTest::keyClicks(field, QStringLiteral(" s3cret  "));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(typed.isFinished());
    // The future holds an optional: a value means the dialog was confirmed, whatever the text.
    QCOMPARE(typed.result(), std::optional<QString>(QStringLiteral("s3cret")));

    // "Cancel" gives nothing; "Verify & Sync" gives the field's text.
    auto cancelled = prompter.askPassword();
    dialog = dialogShown();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("passwordField")), QStringLiteral("x"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(cancelled.isFinished());
    QCOMPARE(cancelled.result(), std::nullopt);
    // The closed dialog must be deleted before the next prompt, or the search by type below could
    // find this one again.
    QTRY_VERIFY(!window.findChild<SyncPasswordDialog *>());

    auto verified = prompter.askPassword();
    dialog = dialogShown();
    QVERIFY(dialog);
    auto *verify = dialog->findChild<QPushButton *>(QStringLiteral("verifyButton"));
    // A single & in a button's text marks the shortcut letter, so a visible one is stored as &&.
    // It is turned back before the comparison.
    QCOMPARE(verify->text().replace(QStringLiteral("&&"), QStringLiteral("&")), QStringLiteral("Verify & Sync"));
    QTest::mouseClick(verify, Qt::LeftButton);
    QTRY_VERIFY(verified.isFinished());
    // An empty text is not the same as no answer: confirming an empty field gives a present but
    // empty value, while Cancel gives nullopt.
    QCOMPARE(verified.result(), std::optional<QString>(QString()));
}

void DashboardScreenTest::automaticSyncNeedsTheSyncRight()
{
    // The controller asks whether the network is up before anything else:
    // counting that question counts the sidebar's automatic checks.
    static int checks = 0;
    // Static, because the controller outlives this test and keeps the function. Answering
    // "offline" also ends the attempt there, so no sync starts.
    AppRoot::instance().syncController().setOnlineCheck([] {
        ++checks;
        return false;
    });
    // This user has a permission, but not the one for syncing, and the capital letter takes away
    // the principal's rights.
    seed(QStringLiteral("Principal"), QStringLiteral(R"({"settings":true})"));
    {
        DashboardScreen screen;
        QTRY_VERIFY(!screen.isLoading());
        // Leaves time for an automatic check to start by itself; then one is asked for directly,
        // and neither may reach the online question.
        QTest::qWait(50);
        screen.sidebar()->checkSync();
        QCOMPARE(checks, 0);
    }
    // The role alone would not do; the backup permission is what carries the right to sync.
    seed(QStringLiteral("teacher"), QStringLiteral(R"({"data_backup":true})"));
    {
        DashboardScreen screen;
        // The check waits for the window's first paint.
        screen.show();
        QTRY_VERIFY(!screen.isLoading());
        // Exactly one check for one opened window. The count was still 0 after the first user, so
        // this one belongs to the teacher's window.
        QTRY_COMPARE(checks, 1);
        QVERIFY(!screen.findChild<QPushButton *>(QStringLiteral("syncNow"))->isHidden());
    }
    // Replaces the counting function but keeps the controller offline, so windows opened by the
    // next tests start no real sync.
    AppRoot::instance().syncController().setOnlineCheck([] { return false; });
}

// Renaming a table makes the window's first read fail with a genuine database error while the file
// stays readable and the rows are kept.
void DashboardScreenTest::failedLoadShowsTheError()
{
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    DatabaseHelper::instance()
        .run([](SqlConnection &c) { c.execScript(QStringLiteral("ALTER TABLE schools RENAME TO schools_away")); })
        .waitForFinished();
    {
        DashboardScreen screen;
        QVERIFY(shownAndLoaded(screen));
        MessageBar *bar = screen.messageBar();
        QVERIFY(bar->isShowing());
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        // The message must carry the cause, here the name of the table that was not found, and not
        // just say that loading failed.
        QVERIFY2(bar->text().contains(QLatin1String("schools")), qPrintable(bar->text()));
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("loadingView")));
        // The window still works: the user can go on or log out.
        QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("logoutButton")));
        shoot(&screen, QStringLiteral("22-load-error"));
    }
    // Put back under its old name with its rows, since the following tests read the same database.
    // The window above is closed by then.
    DatabaseHelper::instance()
        .run([](SqlConnection &c) { c.execScript(QStringLiteral("ALTER TABLE schools_away RENAME TO schools")); })
        .waitForFinished();
}

// No cloud session exists here, so log-out has to finish with local work alone. Cancel is tried
// first and must leave the user signed in.
void DashboardScreenTest::logoutWorksWithoutTheCloud()
{
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    DashboardScreen screen;
    QVERIFY(shownAndLoaded(screen));
    QSignalSpy done(&screen, &DashboardScreen::logoutCompleted);

    QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
    QWidget *dialog = screen.findChild<QWidget *>(QStringLiteral("logoutDialog"));
    QVERIFY(dialog && dialog->isVisible());
    shoot(&screen, QStringLiteral("23-logout"));
    QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("logoutCancel")), Qt::LeftButton);
    // The first dialog has to be gone before the second press, or the search for the confirm
    // button could meet the old dialog.
    QTRY_VERIFY(!screen.findChild<QWidget *>(QStringLiteral("logoutDialog")));
    QCOMPARE(done.count(), 0);

    QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
    QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("logoutConfirm")), Qt::LeftButton);
    QTRY_COMPARE(done.count(), 1);
    // seed gave both users a last login, so 0 means that logging out cleared them both. If one
    // were left, the next start would take that user as signed in.
    const int signedIn = DatabaseHelper::instance()
                             .run([](SqlConnection &c) {
                                 return c.scalar(QStringLiteral("SELECT count(*) FROM users WHERE last_login IS NOT NULL"))
                                     .toInt();
                             })
                             .result();
    QCOMPARE(signedIn, 0);
}

// Fills a small school in which each card has rows that count and rows that must not, then
// compares the cards with sums worked out by hand.
void DashboardScreenTest::homePageReadsTheSchool()
{
    TestDatabase db;
    // Mid-morning in Nepal and on most machines' clocks: one date for both.
    Clock::setOverride([] { return Clock::TimePoint(std::chrono::seconds(1781503200)); }); // 2026-06-15 06:00 UTC
    // The clock override holds for the whole process, so the guard takes it off again even when a
    // check returns early.
    const auto restore = qScopeGuard([] { Clock::setOverride({}); });
    const QDateTime now = Clock::nowDateTime();
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString key = RecordConventions::kSchoolKey;
    // Three active students (one each of primary, secondary, pre-primary) and one who left.
    for (const auto &[id, grade, status] : {std::tuple{"s1", "3", "active"}, std::tuple{"s2", "9", "active"},
                                            std::tuple{"s3", "LKG", "active"}, std::tuple{"s4", "3", "left"}})
        db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, status, admission_date) "
                               "VALUES (?, ?, ?, 'Rai', ?, ?, ?)"),
                {QString::fromLatin1(id), key, QStringLiteral("Sita"), QString::fromLatin1(grade),
                 QString::fromLatin1(status), today});
    // Today's payments count; yesterday's does not.
    db.exec(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, paid_amount, payment_date) VALUES "
                           "('t1', ?, 's1', 1500, ?), ('t2', ?, 's2', 250.5, ?), ('t3', ?, 's2', 900, ?)"),
            {key, now.addSecs(-600).toString(Qt::ISODateWithMs), key, today + QStringLiteral("T00:00:01.000"), key,
             now.addDays(-1).toString(Qt::ISODateWithMs)});
    // Two active staff, one present today, one on leave.
    db.exec(QStringLiteral("INSERT INTO staff (id, school_id, first_name, last_name, designation, status) VALUES "
                           "('m1', ?, 'Hari', 'KC', 'Maths', 'active'), ('m2', ?, 'Gita', 'Lama', 'Science', 'active'), "
                           "('m3', ?, 'Old', 'Staff', NULL, 'inactive')"),
            {key, key, key});
    // A day's attendance is one row with a JSON object from staff id to mark. Its date is in the
    // Nepali calendar, unlike the payment dates, so it is converted.
    db.exec(QStringLiteral("INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) "
                           "VALUES ('a1', ?, 'teaching', 'day', ?, '{\"m1\":\"present\",\"m2\":\"leave\"}')"),
            {key, NepaliDateTime::fromGregorianDate(now.date()).format(QStringLiteral("yyyy-MM-dd"))});
    // The latest exam a lock wrote results for averages 62.5 % (a lock writes
    // the rows, not the exam's flag); a later open exam has none, and a
    // deleted row does not count.
    db.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name) VALUES ('t', ?, 'Terminal')"), {key});
    // The three exams are told apart by their end dates. None has its lock flag set, so a reader
    // that went by the flag would find no exam.
    db.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, end_date, is_locked) VALUES "
                           "('e0', ?, 't', 's', 'Unit Test', '2081-01-01', 0), "
                           "('e1', ?, 't', 's', 'First Term', '2081-04-01', 0), ('e2', ?, 't', 's', 'Second Term', "
                           "'2081-08-01', 0)"),
            {key, key, key});
    // Two results count, 45.3 and 79.7. The 99 belongs to an earlier exam and the 10 is on a
    // deleted row; taking in either would change the average.
    db.exec(QStringLiteral("INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, section, "
                           "batch, percentage, is_deleted) VALUES ('r0', ?, 'e0', 's1', '3', 'A', '2081', 99, 0), "
                           "('r1', ?, 'e1', 's1', '3', 'A', '2081', 45.3, 0), "
                           "('r2', ?, 'e1', 's2', '9', 'A', '2081', 79.7, 0), ('r3', ?, 'e2', 's2', '9', 'A', '2081', 10, 1)"),
            {key, key, key, key});

    // An empty session and a navigation callback that does nothing are enough, as this test reads
    // figures and follows no link.
    HomePage page(db.helper(), ShellSession{}, [](const QString &) {});
    page.resize(1280, 900);
    page.show();
    // A card's figure is read from its accessible description, so the test does not depend on how
    // the card draws it.
    const auto card = [&page](const char *name) {
        return page.findChild<QWidget *>(QString::fromLatin1(name))->accessibleDescription();
    };
    // The first figure is waited for; the others are then read at once, so they are expected to
    // arrive together. The student who left is not in the 3.
    QTRY_COMPARE(card("statActiveStudents"), QStringLiteral("3"));
    // 1500 + 250.5 = 1750.50. Yesterday's 900 would have made it 2650.50.
    QCOMPARE(card("statDailyCollection"), QStringLiteral("NPR 1,750.50"));
    // One present out of two active staff. The one on leave counts in the total but not as on
    // duty, and the inactive one in neither.
    QCOMPARE(card("statStaffOnDuty"), QStringLiteral("1/2"));
    // (45.3 + 79.7) / 2 = 62.5.
    QCOMPARE(card("statAcademicScore"), QStringLiteral("62.5%"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("homeSchoolName"))->text(), QStringLiteral("Test School"));
    QStringList feed;
    for (const QLabel *title : page.findChildren<QLabel *>(QStringLiteral("activityTitle")))
        feed << title->text();
    // The activity list must mix its sources: a student's admission, a payment and a staff
    // member's leave each give an entry.
    QVERIFY(feed.contains(QStringLiteral("New Admission")));
    QVERIFY(feed.contains(QStringLiteral("Fee Paid")));
    QVERIFY(feed.contains(QStringLiteral("Staff Leave")));
    shoot(&page, QStringLiteral("home_seeded"));
}

// Sets the moment when Nepal has already reached the first day of a month while the machine still
// has the day before. The two dates lead to different figures in each check below.
void DashboardScreenTest::homeTodayIsNepals()
{
    const NepalEvening evening(2083, 2);
    const QDate first = evening.first();
    // Confirms the set-up itself: without this difference between the dates, the rest could pass
    // by chance.
    QCOMPARE(NepaliDateTime::now().toGregorianDate(), first);

    TestDatabase db;
    const QString key = RecordConventions::kSchoolKey;
    db.exec(QStringLiteral("INSERT INTO staff (id, school_id, first_name, last_name, status) VALUES "
                           "('m1', ?, 'Hari', 'KC', 'active'), ('m2', ?, 'Gita', 'Lama', 'active')"),
            {key, key});
    // Yesterday's record (the machine's today) has one present, Nepal's today both.
    db.exec(QStringLiteral("INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) VALUES "
                           "('a1', ?, 'teaching', 'day', ?, '{\"m1\":\"present\"}'), "
                           "('a2', ?, 'teaching', 'day', ?, '{\"m1\":\"present\",\"m2\":\"present\"}')"),
            {key, QStringLiteral("2083-01-%1").arg(NepaliDateTime::daysInMonth(2083, 1)), key,
             QStringLiteral("2083-02-01")});
    db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, status) "
                           "VALUES ('s1', ?, 'Sita', 'Rai', '3', 'active')"),
            {key});
    // The 700 is stamped on Nepal's new day and the 40 on the day before, so the card shows which
    // day was taken.
    db.exec(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, paid_amount, payment_date) VALUES "
                           "('t1', ?, 's1', 700, ?), ('t2', ?, 's1', 40, ?)"),
            {key, first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T01:30:00.000"), key,
             first.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T15:00:00.000")});

    HomePage page(db.helper(), ShellSession{}, [](const QString &) {});
    page.resize(1280, 900);
    page.show();
    const auto card = [&page](const char *name) {
        return page.findChild<QWidget *>(QString::fromLatin1(name))->accessibleDescription();
    };
    // The machine's date would find yesterday's record and give 1/2.
    QTRY_COMPARE(card("statStaffOnDuty"), QStringLiteral("2/2"));
    QCOMPARE(card("statDailyCollection"), QStringLiteral("NPR 700.00"));
    // The chart ends on Nepal's month.
    QString lastMonth;
    // The chart's month labels are known by their tool tip. Each match overwrites the one before,
    // so the last label made is kept, which is the chart's last month.
    for (const QLabel *label : page.findChildren<QLabel *>()) {
        if (label->toolTip().startsWith(QLatin1String("Collections NPR")))
            lastMonth = label->text();
    }
    QCOMPARE(lastMonth, NepaliDateTime(2083, 2, 1).format(QStringLiteral("MMM")));
}

// The main window's first paint does not wait for the figures: the page is
// painted with its cards waiting, and only then reads them.
void DashboardScreenTest::homeReadsAfterItsFirstPaint()
{
    TestDatabase db;
    db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, status) "
                           "VALUES ('s1', ?, 'Sita', 'Rai', '3', 'active')"),
            {RecordConventions::kSchoolKey});
    // Built but not shown: the page exists with its cards, and no paint has happened yet.
    HomePage page(db.helper(), ShellSession{}, [](const QString &) {});
    page.resize(1280, 900);
    const auto students = [&page] {
        return page.findChild<QWidget *>(QStringLiteral("statActiveStudents"))->accessibleDescription();
    };
    // Whatever the worker had queued has answered: nothing was asked.
    db.helper().run([](SqlConnection &) {}).waitForFinished();
    // Delivers answers already queued for this thread, so a figure read too early would be on the
    // card when it is compared.
    QCoreApplication::processEvents();
    QCOMPARE(students(), QStringLiteral("…"));
    // The first paint is what starts the reading; nothing else changes between the two
    // comparisons.
    page.show();
    QTRY_COMPARE(students(), QStringLiteral("1"));
}

// When it has loaded, the window's sidebar and page are shown at their
// places before any paint: a first frame with the sidebar at its default size
// and no page would start the work meant for after the first paint early.
void DashboardScreenTest::loadedWindowIsLaidOutAtOnce()
{
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    DashboardScreen screen;
    screen.resize(1280, 800);
    screen.show();
    // A widget's own geometry is relative to its parent. Mapping it to the window lets sidebar,
    // page and slot be compared with each other.
    const auto place = [&screen](const QWidget *w) { return QRect(w->mapTo(&screen, QPoint()), w->size()); };
    QRect sidebar;
    QRect page;
    QRect slot;
    bool pageShown = false;
    // Measured inside the signal, before control goes back to the event loop. A later layout pass
    // could put things right and hide a wrong first frame.
    connect(&screen, &DashboardScreen::loaded, &screen, [&] {
        sidebar = place(screen.sidebar());
        pageShown = screen.currentPage()->isVisible();
        page = place(screen.currentPage());
        // The viewport is the part of the scroll area that the page can use, without frame or
        // scroll bars.
        slot = place(screen.findChild<QScrollArea *>(QStringLiteral("pageSlot"))->viewport());
    });
    QTRY_VERIFY(!screen.isLoading());
    QVERIFY(pageShown);
    QCOMPARE(sidebar.left(), 0);
    // QRect::bottom is the last row inside the rectangle, so a window 800 high ends at row 799.
    // The sidebar fills the full height.
    QCOMPARE(sidebar.bottom(), screen.height() - 1);
    // right() is likewise the last column inside, so the slot begins one further, with no gap and
    // no overlap.
    QCOMPARE(slot.left(), sidebar.right() + 1);
    // A little room is left at the right edge: at a width of 1280 the slot must end beyond column
    // 1250.
    QVERIFY(slot.right() > screen.width() - 30);
    QVERIFY(slot.height() > screen.height() / 2);
    QCOMPARE(page.topLeft(), slot.topLeft());
    // The page may be wider than the slot, in which case it scrolls, but a narrower one would
    // leave a strip empty.
    QVERIFY(page.width() >= slot.width());
}

// Ten minutes past Nepal's midnight on the first of Jestha, on machines
// behind Nepal (UTC, Los Angeles) and ahead of it (Tokyo): the card counts
// the payments of Nepal's new day, old stamps and new alike, and the chart
// puts each payment in Nepal's month.
void DashboardScreenTest::homeCountsNepalsDayInEveryZone_data()
{
    // The zone is the machine's, given by its standard name. The last two rows are far ends, where
    // the machine's date lies furthest from Nepal's.
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles");
    QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo");
    QTest::newRow("Pago Pago, UTC-11") << QByteArray("Pacific/Pago_Pago");
    QTest::newRow("Kiritimati, UTC+14") << QByteArray("Pacific/Kiritimati");
}

void DashboardScreenTest::homeCountsNepalsDayInEveryZone()
{
    QFETCH(QByteArray, zone);
    // Supplies payments whose stamps suit the zone under test, so the amounts stay the same in
    // each row while the texts differ.
    const NepalMidnight midnight(zone, 2083, 2);
    TestDatabase db;
    const QString key = RecordConventions::kSchoolKey;
    db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, status) "
                           "VALUES ('s1', ?, 'Sita', 'Rai', '3', 'active')"),
            {key});
    for (const NepalMidnight::Payment &p : midnight.payments())
        db.exec(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, total_amount, paid_amount, "
                               "cash_amount, payment_date) VALUES (?, ?, 's1', ?, ?, ?, ?)"),
                {p.id, key, p.amount, p.amount, p.amount, p.stamp});

    HomePage page(db.helper(), ShellSession{}, [](const QString &) {});
    page.resize(1280, 900);
    page.show();
    // The same sum in every zone is the point of the test; a card that used the machine's day
    // would differ from one zone to another.
    QTRY_COMPARE(page.findChild<QWidget *>(QStringLiteral("statDailyCollection"))->accessibleDescription(),
                 QStringLiteral("NPR 740.00"));
    QStringList months;
    for (const QLabel *label : page.findChildren<QLabel *>()) {
        // Joins the month's name to its tool tip and cuts the tip before ", expenses", so name and
        // collections are compared together and the expenses are left out.
        if (label->toolTip().startsWith(QLatin1String("Collections NPR")))
            months << label->text() + QLatin1Char(' ') + label->toolTip().section(QStringLiteral(", expenses"), 0, 0);
    }
    QCOMPARE(months.size(), 5);
    // mid(3) takes the last two of the five months, the one that has just ended and the one that
    // has just begun. Payments on either side of midnight must fall into the right one.
    QCOMPARE(months.mid(3), (QStringList{NepaliDateTime(2083, 1, 1).format(QStringLiteral("MMM"))
                                             + QStringLiteral(" Collections NPR 1,300.00"),
                                         NepaliDateTime(2083, 2, 1).format(QStringLiteral("MMM"))
                                             + QStringLiteral(" Collections NPR 740.00")}));
}

// The chart's read takes the stamps of a few days beside its months: a
// payment just before its first day or just after its last, in Nepal, stays
// out whatever day its text begins with.
void DashboardScreenTest::homeChartEndsOnNepalsDays()
{
    TestDatabase db;
    // The chart covers five Nepali months, 2082-10 to 2083-02. These are the Gregorian dates of
    // its first and last day.
    const QDate first = NepaliDateTime(2082, 10, 1).toGregorianDate();
    // The first of the last month plus its length less one: counting the full length would give
    // the first day of the next month.
    const QDate last = NepaliDateTime(2083, 2, 1).toGregorianDate().addDays(NepaliDateTime::daysInMonth(2083, 2) - 1);
    const auto day = [](QDate d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    // Nepal is 5:45 ahead of UTC, so 18:05Z is 23:50 on the same day and counts, while 18:25Z is
    // 00:10 on the next and does not. The amounts are powers of two, so a wrong total tells which
    // payments got in: 12 would be 4 + 8.
    const QList<std::pair<QString, int>> payments{
        {day(first) + QStringLiteral("T00:10:00.000+05:45"), 1},
        {day(first.addDays(-1)) + QStringLiteral("T23:50:00.000+05:45"), 2},
        {day(last) + QStringLiteral("T18:05:00.000Z"), 4},
        {day(last) + QStringLiteral("T18:25:00.000Z"), 8},
    };
    db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, status) "
                           "VALUES ('s1', ?, 'Sita', 'Rai', '3', 'active')"),
            {RecordConventions::kSchoolKey});
    int n = 0;
    for (const auto &[stamp, amount] : payments)
        db.exec(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, total_amount, paid_amount, "
                               "cash_amount, payment_date) VALUES (?, ?, 's1', ?, ?, ?, ?)"),
                {QStringLiteral("p%1").arg(++n), RecordConventions::kSchoolKey, amount, amount, amount, stamp});
    // Noon in the middle of the last month, with Nepal's offset given outright, so the machine's
    // zone plays no part.
    const QDateTime now(NepaliDateTime(2083, 2, 15).toGregorianDate(), QTime(12, 0), Qt::OffsetFromUTC,
                        int(NepaliDateTime::kNepalOffsetSeconds));
    // The repository is asked directly, with the time as an argument; neither a page nor the clock
    // override is needed.
    const HomeFigures f = db.run([now](SqlConnection &c) { return HomeFiguresRepository::read(c, now); });
    QCOMPARE(f.months.size(), 5);
    // Just the payment ten minutes after the first day began. A sum of 3 would mean that the one
    // from ten minutes before midnight was let in.
    QCOMPARE(f.months.first().collections, 1.0);
    QCOMPARE(f.months.last().collections, 4.0);
    // The payments kept out must not turn up in one of the inner months either.
    QCOMPARE(f.months.at(1).collections + f.months.at(2).collections + f.months.at(3).collections, 0.0);
}

// A month's takings come from the office's running figures for its inner
// days: they must be what the rows give, whatever each payment holds (a
// deposit by cheque is paid with no cash or bank), on every day of text
// round the edges, and after the rows change under the figures.
void DashboardScreenTest::homeTakingsFromTheFiguresAreTheRows()
{
    TestDatabase db;
    const QString key = RecordConventions::kSchoolKey;
    // The range runs from 14 April to 14 May 2026, both days included, which leaves whole inner
    // days as well as two edges.
    const QDate first(2026, 4, 14);
    const QDate last(2026, 5, 14);
    // Joins date and time as they stand, so the rows can hold the different spellings of a stamp,
    // and even an impossible hour.
    const auto at = [](QDate d, const char *time) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(time); };
    // One payment as it is written to the table. The amounts are variants so that a missing one
    // can be stored as NULL; school and deletion mark have the usual values unless a row says
    // otherwise.
    struct Row {
        QString stamp;
        QVariant paid, cash, bank, advance;
        QString school = RecordConventions::kSchoolKey;
        int deleted = 0;
    };
    // The rows get the ids p1, p2 and so on from their place in this list, and the updates further
    // down use those ids. A new row therefore belongs at the end.
    const QList<Row> rows{
        {at(first, "T00:10:00.000+05:45"), 100, 100, 0, 0},
        {at(first.addDays(-1), "T23:50:00.000+05:45"), 1, 1, 0, 0},  // the day before, in Nepal
        {at(first.addDays(-1), "T18:20:00.000Z"), 2, 2, 0, 0},       // Nepal's first day, text of the day before
        {at(first.addDays(10), "T10:00:00.000+05:45"), 250, 0, 0, 0}, // a deposit by cheque
        {at(first.addDays(11), "T10:00:00"), 300, 0, 200, 100},       // a wall time, part from the wallet
        {at(first.addDays(12), " 09:30:00"), 40.5, 40.5, 0, 0},
        {at(first.addDays(13), "T10:00:00.000+05:45"), 999, 999, 0, 0, QStringLiteral("other school")},
        {at(first.addDays(14), "T10:00:00.000+05:45"), 888, 888, 0, 0, RecordConventions::kSchoolKey, 1},
        {at(first.addDays(15), "T25:00:00"), 777, 777, 0, 0},         // no stamp: no day counts it
        {at(first.addDays(16), "T10:00:00.000+05:45"), QVariant(), 5, 0, 0},
        {at(last, "T18:20:00.000Z"), 8, 8, 0, 0},                     // Nepal's next day
        {at(last, "T18:10:00.000+05:45"), 16, 16, 0, 0},
    };
    db.exec(QStringLiteral("INSERT INTO schools (id, name) VALUES ('other school', 'Other')"));
    db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, status) "
                           "VALUES ('s1', ?, 'Sita', 'Rai', '3', 'active')"),
            {key});
    int n = 0;
    for (const Row &r : rows)
        db.exec(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, total_amount, paid_amount, "
                               "cash_amount, bank_amount, advance_amount, payment_date, is_deleted) "
                               "VALUES (?, ?, 's1', 1, ?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("p%1").arg(++n), r.school, r.paid, r.cash, r.bank, r.advance, r.stamp, r.deleted});

    // Compares two ways of reaching the same sum, the running figures and the rows added day by
    // day, over four ranges: the month, one day wider at both ends, inside it, and its first three
    // days.
    const auto compare = [&](const char *when, Decimal expected) {
        for (const auto &[from, to] : {std::pair{first, last}, std::pair{first.addDays(-1), last.addDays(1)},
                                       std::pair{first.addDays(5), first.addDays(20)}, std::pair{first, first.addDays(2)}}) {
            // Both sums are read in one database job, so no other job can change the rows between
            // them.
            const auto [figures, fresh] = db.run([from, to](SqlConnection &c) {
                Decimal sum;
                for (const Decimal &day : HomeFiguresRepository::dailyTakings(c, from, to))
                    sum += day;
                return std::pair{HomeFiguresRepository::takings(c, from, to), sum};
            });
            QVERIFY2(figures == fresh, qPrintable(QStringLiteral("%1, %2 to %3: %4 against the rows' %5")
                                                      .arg(QLatin1String(when), from.toString(Qt::ISODate), to.toString(Qt::ISODate),
                                                           figures.toPlainText(), fresh.toPlainText())));
        }
        // The two ways could agree on a wrong number, so the month is also compared with a sum
        // worked out by hand.
        const Decimal month = db.run([&](SqlConnection &c) { return HomeFiguresRepository::takings(c, first, last); });
        QCOMPARE(month.toPlainText(), expected.toPlainText());
    };
    // 100 + 2 + 250 + 300 + 40.5 + 16 = 708.5. The amount paid is what counts, so the cheque and
    // the part from the wallet are in it, while the row with no paid amount adds nothing despite
    // its 5 in cash.
    compare("written", *Decimal::fromText(u"708.5"));
    // Moved, changed and taken back under the figures, as a pull or an edit would.
    db.exec(QStringLiteral("UPDATE fee_transactions SET paid_amount = 260 WHERE id = 'p4'"));
    // Three days after the range's end: the amount must leave the old day as well as stay out of
    // this month.
    db.exec(QStringLiteral("UPDATE fee_transactions SET payment_date = ? WHERE id = 'p5'"), {at(last.addDays(3), "T10:00:00")});
    db.exec(QStringLiteral("UPDATE fee_transactions SET is_deleted = 0 WHERE id = 'p8'"));
    db.exec(QStringLiteral("DELETE FROM fee_transactions WHERE id = 'p6'"));
    // From 708.5: 10 more for p4, 300 less for p5, 888 more for p8, which is no longer deleted,
    // and 40.5 less for p6 gives 1266.
    compare("changed", *Decimal::fromText(u"1266"));
    // An amount the figures cannot hold exactly: the rows are summed instead.
    db.exec(QStringLiteral("UPDATE fee_transactions SET paid_amount = 0.00001 WHERE id = 'p4'"));
    // 1266 less p4's 260 is 1006, plus its new 0.00001. Losing the last digits to rounding would
    // give 1006 and fail.
    compare("inexact", *Decimal::fromText(u"1006.00001"));
}

void DashboardScreenTest::extendedDashboard()
{
    // The column count follows the width and can be asked without a page.
    QCOMPARE(SecondaryDashboard::columnsForWidth(1280), 4);
    QCOMPARE(SecondaryDashboard::columnsForWidth(1000), 3);
    QCOMPARE(SecondaryDashboard::columnsForWidth(800), 2);

    // Static, as the starter is held by the class and not by a page. Counting the calls takes the
    // place of starting a real update.
    static int updates = 0;
    SecondaryDashboard::setUpdateStarter([](QWidget *) { ++updates; });
    QWidget window;
    window.resize(1280, 800);
    // Owned by the window, which deletes it at the end of the test; it must not be deleted by
    // hand.
    auto *page = new SecondaryDashboard(&window);
    page->resize(1000, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *security = page->findChild<QAbstractButton *>(QStringLiteral("tile_Security"));
    QTest::mouseClick(security, Qt::LeftButton);
    QTest::mouseClick(security, Qt::LeftButton);
    // Lets the first snack bar's removal take place before the bars are counted.
    QCoreApplication::processEvents();
    // Two quick presses must leave one bar, the second replacing the first, and not a pile of
    // them.
    QCOMPARE(window.findChildren<QLabel *>(QStringLiteral("snackBar")).size(), 1);
    QCOMPARE(page->currentSnackBar()->text(), QStringLiteral("Security feature coming soon!"));
    QCOMPARE(page->currentSnackBar()->width(), 320);

    QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("tile_System Updates")), Qt::LeftButton);
    QCOMPARE(updates, 1);
    // This tile starts the update and shows no "coming soon" message, so the bar from before is
    // still the current one.
    QCOMPARE(page->currentSnackBar()->text(), QStringLiteral("Security feature coming soon!"));
    // Takes the counting function away again, since the setting outlives the page.
    SecondaryDashboard::setUpdateStarter(nullptr);
}

void DashboardScreenTest::titleBarControlsTheWindow()
{
    // Without a system frame the tested bar is the window's sole means of being moved, maximised
    // or closed.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new CustomTitleBar(&window);
    layout->addWidget(bar);
    layout->addStretch(1);
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(bar->height(), 40);

    // A spot away from the buttons, half-way down the 40-pixel bar, so the double-click meets the
    // bar itself.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(300, 20));
    // The window system may apply the new state later, so it is waited for; the same holds for the
    // changes below.
    QTRY_VERIFY(window.isMaximized());
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(300, 20));
    QTRY_VERIFY(!window.isMaximized());
    auto *maximise = bar->findChild<TitleBarButton *>(QStringLiteral("titleBarMaximise"));
    QTest::mouseClick(maximise, Qt::LeftButton);
    QTRY_VERIFY(window.isMaximized());
    QTest::mouseClick(maximise, Qt::LeftButton);
    QTRY_VERIFY(!window.isMaximized());

    auto *close = bar->findChild<TitleBarButton *>(QStringLiteral("titleBarClose"));
    auto *minimise = bar->findChild<TitleBarButton *>(QStringLiteral("titleBarMinimise"));
    QCOMPARE(close->hoverBackground().red(), 0xE8);
    // 204 is 80 % of 255, and the 26 below is about 10 %: a strong red for closing and a faint
    // white for the other buttons.
    QCOMPARE(close->hoverBackground().alpha(), 204);
    QCOMPARE(minimise->hoverBackground(), QColor(255, 255, 255, 26));
    // The events are sent by hand, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(close, &enter);
    QVERIFY(close->isHovered());
    // The button counts as hovered at once, but its colour fades in, so the final colour is waited
    // for.
    QTRY_COMPARE(close->currentBackground(), close->hoverBackground());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(close, &leave);
    QVERIFY(!close->isHovered());
    QTRY_COMPARE(close->currentBackground().alpha(), 0);

    // The window lives on the stack and is only hidden by being closed, so it can still be asked
    // afterwards.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

void DashboardScreenTest::charts()
{
    // Dashes of 4 px every 8 px; the last one keeps its full length.
    const QList<QLineF> dashes = BiGraphPainter::dashes(QPointF(0, 0), QPointF(10, 0));
    // On a line of 10 pixels the dashes start at 0 and 8. The second ends at 12, past the line's
    // end, as it is not cut short.
    QCOMPARE(dashes.size(), 2);
    QCOMPARE(dashes[0], QLineF(0, 0, 4, 0));
    QCOMPARE(dashes[1], QLineF(8, 0, 12, 0));

    // The curve passes through every point on the fixed scale.
    const QList<RevenuePoint> points{{QStringLiteral("Sep"), 800000},
                                     {QStringLiteral("Oct"), 950000},
                                     {QStringLiteral("Nov"), 700000},
                                     {QStringLiteral("Dec"), 1100000},
                                     {QStringLiteral("Jan"), 1250000}};
    const QPainterPath path = BiGraphPainter(points).revenuePath(QSizeF(400, 300));
    QCOMPARE(path.elementAt(0).x, 0.0);
    // The scale ends at 1,500,000 whatever the data. On a height of 300 the first value gives 300
    // - 160 = 140, counted from the top as painting does.
    QCOMPARE(path.elementAt(0).y, 300 - 800000 / 1500000.0 * 300);
    const auto end = path.elementAt(path.elementCount() - 1);
    QCOMPARE(end.x, 400.0);
    // The last value gives 300 - 250 = 50 and lies at the full width of 400.
    QCOMPARE(end.y, 300 - 1250000 / 1500000.0 * 300);
    // One element for the start and three for each of the four curve segments between five points,
    // 13 in all.
    QCOMPARE(path.elementCount(), 1 + 4 * 3);
    // One point draws no curve segment and no division by zero.
    QCOMPARE(BiGraphPainter({{QStringLiteral("Sep"), 1}}).revenuePath(QSizeF(100, 100)).elementCount(), 1);

    // The ring: 144, 126 and 90 degrees clockwise from 12 o'clock, white inside 65 %.
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter lives in a block of its own, so it has finished with the image before the
        // pixels are read.
        QPainter p(&image);
        PieChartPainter({{40, Qt::blue}, {35, Qt::red}, {25, Qt::green}}).paint(p, QSizeF(200, 200));
    }
    // Reads the colour 85 pixels from the centre, in the middle of the ring between 65 and 100.
    // Sine goes to x and minus cosine to y, so 0 degrees is the top and 90 the right, at (185,
    // 100).
    const auto at = [&](double degreesClockwise) {
        const double rad = qDegreesToRadians(degreesClockwise);
        return image.pixelColor(int(100 + 85 * std::sin(rad)), int(100 - 85 * std::cos(rad)));
    };
    // 40 % of the circle is 144 degrees and 35 % more reaches 270, so the samples lie a few
    // degrees to either side of the borders, clear of smoothed edges.
    QCOMPARE(at(10), QColor(Qt::blue));
    QCOMPARE(at(140), QColor(Qt::blue));
    QCOMPARE(at(150), QColor(Qt::red));
    QCOMPARE(at(265), QColor(Qt::red));
    QCOMPARE(at(275), QColor(Qt::green));
    QCOMPARE(at(355), QColor(Qt::green));
    QCOMPARE(image.pixelColor(100, 100), QColor(Qt::white));
    // 60 pixels from the centre is still inside the white middle, whose radius is 65.
    QCOMPARE(image.pixelColor(100, 100 - 60), QColor(Qt::white));
}

// A wide list and a long failure list scroll inside the page: the window
// keeps its size, so the sync button, log-out and message bar stay on screen.
void DashboardScreenTest::pagesNeverGrowTheWindow()
{
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    DatabaseHelper::instance()
        .run([](SqlConnection &c) {
            // Removes rows left by an earlier run in the same database, as their fixed ids would
            // make the inserts fail.
            c.exec(QStringLiteral("DELETE FROM students WHERE id LIKE 'wide-%'"));
            for (int i = 0; i < 50; ++i)
                c.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, "
                                      "updated_at) VALUES (?, ?, ?, ?, '10', 'A', ?, ?)"),
                       {QStringLiteral("wide-%1").arg(i), RecordConventions::kSchoolKey,
                        QStringLiteral("Kid%1 Bahadur Shrestha Thapa Magar").arg(i), QStringLiteral("Rai Limbu Gurung Tamang"),
                        QString::number(i), RecordConventions::nowTimestamp()});
        })
        .waitForFinished();
    // A run in which every table fails.
    auto remote = std::make_shared<FakeRemote>();
    // A failure on every call makes the list of failed tables as long as it can be.
    remote->failEvery = 1;
    SyncController &sync = AppRoot::instance().syncController();
    sync.setRemote(remote);
    sync.setOnlineCheck([] { return true; });
    // The sync asks for the user before it starts; an admin made up here passes that check without
    // a user in the database.
    sync.setCurrentUserProvider([] {
        return QtFuture::makeReadyFuture(std::optional<QVariantMap>(QVariantMap{{QStringLiteral("role"), QStringLiteral("admin")}}));
    });
    sync.syncAll(nullptr);
    // Not syncing is also true before a run has begun, so results are asked for as well. The run
    // has many tables to fail on, hence the long time limit.
    QTRY_VERIFY_WITH_TIMEOUT(!sync.isSyncing() && !sync.tableResults().isEmpty(), 60000);

    // The smallest size the application allows and a common laptop's free area. A page that asks
    // for more room than this would push the window larger.
    for (const QSize &window : {QSize(KolvaneApp::kMinWidth, KolvaneApp::kMinHeight), QSize(1366, 728)}) {
        DashboardScreen screen;
        screen.resize(window);
        screen.show();
        QTRY_VERIFY(!screen.isLoading());
        for (const QString &page : {QStringLiteral("student_list"), QStringLiteral("sync")}) {
            screen.navigate(page);
            QTRY_COMPARE(screen.currentPageId(), page);
            // The page's own work ends first (the list's load; on the sync
            // page, any run it started and the failed tables it shows), then
            // the layouts settle.
            if (auto *list = qobject_cast<StudentListScreen *>(screen.currentPage()))
                QTRY_VERIFY(!list->controller()->isLoading());
            // The failure list has to be on screen before measuring, as it is the content most
            // likely to stretch this page.
            if (page == QStringLiteral("sync")) {
                QTRY_VERIFY(!sync.isSyncing());
                auto *failures = screen.findChild<QWidget *>(QStringLiteral("failedTablesView"));
                QTRY_VERIFY(failures && failures->isVisible());
            }
            // Carries out layout requests still queued, so the sizes below are the settled ones.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(screen.size(), window);
            // The size alone may not tell, since a window can keep its size for the moment; the
            // smallest size its contents ask for must fit too.
            QVERIFY2(screen.minimumSizeHint().width() <= window.width() && screen.minimumSizeHint().height() <= window.height(),
                     qPrintable(page));
            shoot(&screen, QStringLiteral("window-%1-%2").arg(page).arg(window.width()));
        }
        // The run the window's opening may start (the sidebar's check) ends
        // before the window goes, showing the same failures.
        QTRY_VERIFY(!sync.isSyncing());
        auto *failures = screen.findChild<QWidget *>(QStringLiteral("failedTablesView"));
        QTRY_VERIFY(failures && failures->isVisible());
    }
    sync.setRemote(nullptr);
}

void DashboardScreenTest::opensWithinTheFreeArea_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("window");
    // The window wants 1280 x 800 and is centred in the free area: (1920 - 1280) / 2 = 320 and
    // (1040 - 800) / 2 = 120.
    QTest::newRow("desk") << QRect(0, 0, 1920, 1040) << QRect(320, 120, 1280, 800);
    // Wide enough but not high enough: (1366 - 1280) / 2 = 43 from the left, and the height is cut
    // from 800 to 728.
    QTest::newRow("1366x768 less a taskbar") << QRect(0, 0, 1366, 728) << QRect(43, 0, 1280, 728);
    // A 1366 x 768 display at 150 % offers 911 x 512. Both sides are too small, so the window
    // takes the whole area.
    QTest::newRow("150 %") << QRect(0, 0, 911, 512) << QRect(0, 0, 911, 512);
    QTest::newRow("150 % less a taskbar") << QRect(0, 0, 911, 480) << QRect(0, 0, 911, 480);
    QTest::newRow("125 %") << QRect(0, 0, 1093, 614) << QRect(0, 0, 1093, 614);
    // The area does not start at 0 here, and the window must begin below the taskbar, not under
    // it.
    QTest::newRow("1024x600, taskbar on top") << QRect(0, 40, 1024, 560) << QRect(0, 40, 1024, 560);
    // A second display can have a negative origin; the place must be worked out from the area's
    // corner, not from the desktop's.
    QTest::newRow("second display, odd size") << QRect(1920, -200, 1023, 599) << QRect(1920, -200, 1023, 599);
}

// However small the display, the window opens inside its free area, so the
// title bar (to move, shrink or close it) is never above or beside it.
void DashboardScreenTest::opensWithinTheFreeArea()
{
    QFETCH(QRect, area);
    QFETCH(QRect, window);
    // The geometry is a plain calculation on a rectangle, so no display of these sizes is needed.
    QCOMPARE(KolvaneApp::openingGeometry(area), window);
}

void DashboardScreenTest::smallScreenReachesEveryButton_data()
{
    QTest::addColumn<QString>("screenName");
    for (const char *name : {"laptop150", "laptop125", "netbook"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// On a display smaller than the smallest window (the offscreen displays of
// tests/data/screens), the window opens inside it and every button of the
// login screen and of the main window's pages is on screen or scrolls into
// view: no part of the window is out of reach.
void DashboardScreenTest::smallScreenReachesEveryButton()
{
    // The names are those of the displays in the offscreen configuration. On another platform none
    // of them is found and the row is skipped.
    QFETCH(QString, screenName);
    QScreen *screen = nullptr;
    for (QScreen *s : QGuiApplication::screens())
        screen = s->name() == screenName ? s : screen;
    if (!screen)
        QSKIP("the offscreen platform was not given the test displays");
    seed(QStringLiteral("principal"), QStringLiteral("{}"));
    // With several displays present, the pointer is put on the one under test before the window
    // opens, so that the window comes up there.
    QCursor::setPos(screen->geometry().center());
    KolvaneApp window(DatabaseHelper::instance());
    window.showWhenReady();
    window.showLogin();
    const QRect area = screen->availableGeometry();

    // Out of reach: cut by a parent that does not scroll, or outside the window.
    const auto unreachable = [&window] {
        QStringList out;
        for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
            // Buttons that are hidden on purpose need not be reachable, and those that are windows
            // of their own are not laid out in this one.
            if (!button->isVisibleTo(&window) || button->isWindow())
                continue;
            // The button's rectangle, in its parent's coordinates. The walk up the parents checks
            // that it fits in each and then moves it into the next one's coordinates.
            QRect r = button->geometry();
            const QWidget *at = button->parentWidget();
            for (; at && at != &window; at = at->parentWidget()) {
                if (const auto *scroll = qobject_cast<const QAbstractScrollArea *>(at->parentWidget());
                    scroll && scroll->viewport() == at) {
                    // What lies in a scroll area's viewport can be scrolled into view, wherever it
                    // is now. From here on the scroll area itself has to be reachable, so its
                    // rectangle takes the button's place.
                    r = scroll->geometry();
                    // Steps past the viewport to the scroll area; the loop then goes on with that
                    // widget's parent, in whose coordinates the new rectangle is given.
                    at = scroll;
                    continue;
                }
                // One pixel over the edge is allowed for rounding. Leaving the loop here keeps at
                // short of the window, which marks the button as cut off.
                if (!at->rect().adjusted(-1, -1, 1, 1).contains(r))
                    break;
                // For example, a rectangle at (10, 5) in a widget placed at (100, 40) becomes
                // (110, 45) in that widget's parent.
                r.translate(at->pos());
            }
            // Counts as out of reach if the walk ended early, or if it got to the window and the
            // rectangle lies outside it.
            if (at != &window || !window.rect().adjusted(-1, -1, 1, 1).contains(r))
                out << (button->objectName().isEmpty() ? button->text() : button->objectName());
        }
        return out;
    };
    // The checks in here return from the lambda alone, so each caller asks currentTestFailed and
    // leaves the test itself.
    const auto inside = [&] {
        QTest::qWait(300); // the page fills and the layouts settle
        QVERIFY2(area.contains(window.geometry()),
                 qPrintable(u"%1 at %2,%3 %4x%5"_s.arg(screenName).arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())));
        // The title bar must sit at the very top of the free area, where it can be seen and
        // gripped.
        QCOMPARE(window.findChild<CustomTitleBar *>()->mapToGlobal(QPoint(0, 0)).y(), area.top());
    };
    inside();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(unreachable(), QStringList());

    // Goes to the main window in the same application window, so the size found good for the login
    // must also hold for larger content.
    window.showDashboard();
    auto *dashboard = qobject_cast<DashboardScreen *>(window.currentScreen());
    QVERIFY(dashboard);
    QTRY_VERIFY(!dashboard->isLoading());
    for (const QString &page : {u"home"_s, u"fee_collection"_s, u"student_list"_s, u"student_reg"_s}) {
        dashboard->navigate(page);
        QTRY_COMPARE(dashboard->currentPageId(), page);
        inside();
        if (QTest::currentTestFailed())
            return;
        // Names the page and its buttons on failure, as the object names alone may not tell where
        // they are.
        QVERIFY2(unreachable().isEmpty(), qPrintable(page + u": "_s + unreachable().join(u", "_s)));
        shoot(&window, u"small-%1-%2"_s.arg(screenName, page));
    }
}

namespace {
// The offscreen displays of a 1366 x 768 laptop at 150 % and 125 % and of a
// 1024 x 600 netbook, beside a desk display that stays the first.
void giveTheTestDisplays()
{
    // The setting is read when the application object is made, so this has to run before that. A
    // platform chosen with other options is left as it is, and the tests that need the displays
    // then skip.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen"_s && qEnvironmentVariableIsSet("KOLVANE_SOURCE_DIR"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + qgetenv("KOLVANE_SOURCE_DIR") + "/tests/data/screens/laptops.json");
}
} // namespace

KOLVANE_TEST_MAIN_AFTER(DashboardScreenTest, giveTheTestDisplays();)
#include "tst_dashboard_screen.moc"
