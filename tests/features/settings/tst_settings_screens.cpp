/*
 * Drives a SettingsScreen built on a TestDatabase and checks what its tabs, dialogs and buttons do
 * to the controller's working state and to the stored rows. Apart from the KolvaneApp case, each
 * test takes the same path: build the screen for a viewer role, wait for its initialised signal,
 * then find widgets by object name and click them or read their text. Edits stay in the controller
 * until the page's save button is used, so controller values and SQL results are checked
 * separately. Waiting for initialised comes first because the assertions read loaded data.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>

#include "SettingsFixture.h"
#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "component/MessageBar.h"
#include "features/auth/screens/KolvaneApp.h"
#include "features/dashboard/screens/DashboardScreen.h"
#include "features/settings/screens/GeneralSettingsDialogs.h"
#include "features/settings/screens/GeneralSettingsTab.h"
#include "features/settings/screens/PermissionModal.h"
#include "features/settings/screens/SettingsScreen.h"
#include "features/settings/screens/UserAccessTab.h"
#include "features/settings/utils/PermissionCatalogue.h"

using namespace SettingsFixture;

namespace {

// Titles come back in tab order, so comparing the list checks the order as well as which tabs
// exist.
QStringList tabTitles(SettingsScreen &screen)
{
    QStringList titles;
    for (int i = 0; i < screen.tabs()->count(); ++i)
        titles << screen.tabs()->tabText(i);
    return titles;
}

// Runs pending events before the search, so that widgets whose creation or change is still queued
// are in place. A miss returns null after a warning that gives the name; callers that dereference
// the result directly therefore depend on the exact object name, and the warning is the clue when
// one has been renamed.
template<class T>
T *child(QWidget *parent, const QString &name)
{
    QCoreApplication::processEvents();
    T *found = parent->findChild<T *>(name);
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

} // namespace

// Qt Test runs each private slot as a case. There are no shared fields: each case makes its own
// TestDatabase and its own screen or application, so a case can be run alone.
class SettingsScreensTest : public QObject {
    Q_OBJECT

private slots:
    void tabsFollowTheViewerRole();
    void cancelDropsEditsAndAsksForANewMainWindow();
    void applicationReplacesTheMainWindow();
    void saveReportsSuccessOrTheError();
    void brandingAndColourDialog();
    void documentChoices();
    void schoolTexts();
    void accessButtonsFollowTheManageRule();
    void editorSwitchesAndDiscard();
    void principalTargetShowsTheNotice();
};

// A developer sees the DEVELOPER tab on top of the two a principal gets. The mixed spelling of the
// role names, one capitalised and one not, goes through viewer() as it stands.
void SettingsScreensTest::tabsFollowTheViewerRole()
{
    TestDatabase db;
    for (const auto &[role, tabs] :
         {std::pair{QStringLiteral("Developer"), QStringList{QStringLiteral("GENERAL"), QStringLiteral("ACCESS"), QStringLiteral("DEVELOPER")}},
          std::pair{QStringLiteral("principal"), QStringList{QStringLiteral("GENERAL"), QStringLiteral("ACCESS")}}}) {
        SettingsScreen screen(db.helper(), {}, viewer(role));
        // The spy is attached after the constructor has returned, so the test also relies on
        // initialised being emitted later than that. A signal sent during construction would be
        // missed and the wait would time out.
        QSignalSpy ready(&screen, &SettingsScreen::initialised);
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(tabTitles(screen), tabs);
    }
}

// Makes one unsaved edit of each kind, a school field, a template choice and a user's permissions,
// then cancels and proves that none of them reached the database.
void SettingsScreensTest::cancelDropsEditsAndAsksForANewMainWindow()
{
    TestDatabase db;
    // These are marker values: a write that stamps the row would replace 'old' or clear is_synced,
    // even if the colour itself ended up unchanged.
    db.exec(QStringLiteral("UPDATE schools SET report_color = '#2D6A4F', updated_at = 'old', is_synced = 1"));
    addUser(db, QStringLiteral("u"), QStringLiteral("clerk"), QStringLiteral("staff"), QStringLiteral("{}"));
    int cancelled = 0;
    // The second constructor argument is the callback run on cancel; here it just counts, so a
    // double call would show as 2.
    SettingsScreen screen(db.helper(), [&] { ++cancelled; }, viewer(QStringLiteral("principal")));
    QSignalSpy ready(&screen, &SettingsScreen::initialised);
    QTRY_COMPARE(ready.count(), 1);
    screen.controller().updateSchoolFieldLocally(QStringLiteral("report_color"), QStringLiteral("#DB2777"));
    screen.controller().updateTemplateLocally(QStringLiteral("marksheet"), QStringLiteral("classic"));
    screen.controller().userAccess().setAll(QStringLiteral("u"), true);
    QTest::mouseClick(child<QAbstractButton>(&screen, QStringLiteral("cancelButton")), Qt::LeftButton);
    QCOMPARE(cancelled, 1);
    // The three columns are joined into one string, colour then 'old' then 1, so a single
    // comparison covers them all.
    QCOMPARE(db.scalar(QStringLiteral("SELECT report_color || updated_at || is_synced FROM schools")).toString(),
             QStringLiteral("#2D6A4Fold1"));
    // A template choice is stored as a row in document_settings, so an empty table means the
    // choice was dropped.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM document_settings")).toInt(), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT permissions || is_synced FROM users")).toString(), QStringLiteral("{}1"));
}

// Asking for a new main window must put a different DashboardScreen in place, opened on the home
// page.
void SettingsScreensTest::applicationReplacesTheMainWindow()
{
    TestDatabase db;
    KolvaneApp app(db.helper());
    app.showDashboard();
    auto *first = qobject_cast<DashboardScreen *>(app.currentScreen());
    QVERIFY(first);
    first->requestNewMainWindow();
    auto *second = qobject_cast<DashboardScreen *>(app.currentScreen());
    QVERIFY(second);
    // After the request, first is used just as an address to compare with. It must not be
    // dereferenced here, because the request may have ended its life.
    QVERIFY(second != first);
    QCOMPARE(second->currentPageId(), QStringLiteral("home"));
}

// Saves twice, once normally and once with the database refusing the update. saveFinished is
// expected in both cases, so the signal means the attempt has ended, and the message bar tells how
// it went.
void SettingsScreensTest::saveReportsSuccessOrTheError()
{
    TestDatabase db;
    SettingsScreen screen(db.helper(), {}, viewer(QStringLiteral("principal")));
    QSignalSpy ready(&screen, &SettingsScreen::initialised);
    QTRY_COMPARE(ready.count(), 1);
    // isVisible() is true for a child widget just when its ancestors are shown too, so the save
    // bar checks below would fail on a hidden screen.
    screen.show();
    // The bar that says "Unsaved Changes Detected" waits for an edit.
    auto *bar = child<QWidget>(&screen, QStringLiteral("saveBar"));
    QVERIFY(!bar->isVisible());
    screen.controller().updateSchoolFieldLocally(QStringLiteral("phone"), QStringLiteral("01-4400000"));
    // Checked without running events in between, so the bar has to react to the edit directly.
    QVERIFY(bar->isVisible());
    QSignalSpy saved(&screen, &SettingsScreen::saveFinished);
    auto *save = child<QAbstractButton>(&screen, QStringLiteral("saveButton"));
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(saved.count(), 1);
    QCOMPARE(screen.messageBar()->kind(), MessageBar::Kind::Success);
    QCOMPARE(screen.messageBar()->text(), QStringLiteral("Settings synchronized successfully"));
    // A successful save leaves nothing unsaved, so the bar goes away again.
    QVERIFY(!bar->isVisible());

    screen.controller().updateSchoolFieldLocally(QStringLiteral("phone"), QStringLiteral("01-4400001"));
    // From here on SQLite aborts an UPDATE on schools with this text. The second edit changes the
    // phone number again so that the save has something to write and runs into the trigger.
    db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON schools BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(saved.count(), 2);
    QCOMPARE(screen.messageBar()->kind(), MessageBar::Kind::Error);
    // The database's own text has to survive the trip to the message bar; contains() leaves room
    // for other words around it.
    QVERIFY(screen.messageBar()->text().contains(QLatin1String("disk full")));
    // A failed save must also end the loading state, or the page would stay busy after the error.
    QVERIFY(!screen.controller().isLoading());
    // The tabs must be showing after the failure whenever the screen itself is showing.
    QVERIFY(screen.tabs()->isVisible() || !screen.isVisible());
}

void SettingsScreensTest::brandingAndColourDialog()
{
    TestDatabase db;
    // The colour is stored in lower case on purpose: preset_0 must still be recognised as the
    // chosen one, so matching a preset ignores letter case.
    db.exec(QStringLiteral("UPDATE schools SET report_color = '#2d6a4f'"));
    SettingsScreen screen(db.helper(), {}, viewer(QStringLiteral("principal")));
    QSignalSpy ready(&screen, &SettingsScreen::initialised);
    QTRY_COMPARE(ready.count(), 1);
    auto *tab = child<GeneralSettingsTab>(&screen, QStringLiteral("generalTab"));
    QVERIFY(child<QAbstractButton>(tab, QStringLiteral("preset_0"))->isChecked());
    QVERIFY(!child<QAbstractButton>(tab, QStringLiteral("preset_1"))->isChecked());

    // A click on a preset writes its hex value to the edit copy and moves the check mark away from
    // preset_0.
    QTest::mouseClick(child<QAbstractButton>(tab, QStringLiteral("preset_6")), Qt::LeftButton);
    QCOMPARE(screen.controller().editCopy().value(QStringLiteral("report_color")).toString(), QStringLiteral("#7C3AED"));
    QVERIFY(!child<QAbstractButton>(tab, QStringLiteral("preset_0"))->isChecked());

    // Qt would read the name green as #008000. The dialog must open on #1B4332 instead, which
    // shows that a value not in hex form falls back to a fixed colour.
    screen.controller().updateSchoolFieldLocally(QStringLiteral("report_color"), QStringLiteral("green"));
    tab->openColorDialog();
    auto *dialog = child<ColorPickerDialog>(tab, QStringLiteral("colorDialog"));
    QCOMPARE(dialog->workingColor(), QRgb(0xFF1B4332));
    // QSlider clamps a value to its range, so a figure this large means the maximum, provided the
    // range ends at or below 1000.
    child<QSlider>(dialog, QStringLiteral("brightnessSlider"))->setValue(1000);
    QTest::mouseClick(child<QAbstractButton>(dialog, QStringLiteral("colorApply")), Qt::LeftButton);
    const QString written = screen.controller().editCopy().value(QStringLiteral("report_color")).toString();
    // The written form is fixed: a hash and six upper-case hex digits, with no alpha part.
    QVERIFY2(QRegularExpression(QStringLiteral("^#[0-9A-F]{6}$")).match(written).hasMatch(), qPrintable(written));
    // The HSV value equals the largest colour channel. In the starting #1B4332 that is 0x43, and
    // full brightness must raise it to 0xFF, or 255.
    QCOMPARE(QColor(written).value(), 255);
    // The new colour matches none of the eight presets, so no check mark may be left behind.
    for (int i = 0; i < 8; ++i)
        QVERIFY(!child<QAbstractButton>(tab, QStringLiteral("preset_%1").arg(i))->isChecked());
}

// With nothing chosen yet the labels show BOTH and MODERN. The case then picks a score format and
// a template and checks that each choice changes its own line.
void SettingsScreensTest::documentChoices()
{
    TestDatabase db;
    SettingsScreen screen(db.helper(), {}, viewer(QStringLiteral("principal")));
    QSignalSpy ready(&screen, &SettingsScreen::initialised);
    QTRY_COMPARE(ready.count(), 1);
    auto *tab = child<GeneralSettingsTab>(&screen, QStringLiteral("generalTab"));
    QCOMPARE(child<QLabel>(tab, QStringLiteral("scoreLine"))->text(), QStringLiteral("BOTH"));
    QCOMPARE(child<QLabel>(tab, QStringLiteral("templateLine_marksheet"))->text(), QStringLiteral("Active: MODERN"));

    tab->openFormatDialog();
    auto *formats = child<OptionDialog>(tab, QStringLiteral("formatDialog"));
    // No option is checked when the dialog opens, although the line reads BOTH: the label's
    // default is not presented as a choice someone made.
    for (const char *option : {"option_marks_only", "option_gpa_only", "option_both"})
        QVERIFY(!child<QAbstractButton>(formats, QString::fromLatin1(option))->isChecked());
    QTest::mouseClick(child<QAbstractButton>(formats, QStringLiteral("option_gpa_only")), Qt::LeftButton);
    QCOMPARE(child<QLabel>(tab, QStringLiteral("scoreLine"))->text(), QStringLiteral("GPA_ONLY"));
    // Choosing a score format must leave the marksheet template as it was.
    QCOMPARE(child<QLabel>(tab, QStringLiteral("templateLine_marksheet"))->text(), QStringLiteral("Active: MODERN"));

    // The key passed here decides which document the choice is for. The controller keeps it as
    // lower-case classic, while the label shows it in capitals.
    tab->openTemplateDialog(QStringLiteral("character_cert"));
    auto *templates = child<OptionDialog>(tab, QStringLiteral("templateDialog"));
    QTest::mouseClick(child<QAbstractButton>(templates, QStringLiteral("option_classic")), Qt::LeftButton);
    QCOMPARE(child<QLabel>(tab, QStringLiteral("templateLine_character_cert"))->text(), QStringLiteral("Active: CLASSIC"));
    QCOMPARE(screen.controller().templates().value(QStringLiteral("character_cert")), QStringLiteral("classic"));
}

void SettingsScreensTest::schoolTexts()
{
    TestDatabase db;
    // Covers several kinds of missing value at once: a blank, an empty string, NULL and an empty
    // JSON list. They do not all lead to the same text, as the checks below show.
    db.exec(QStringLiteral("UPDATE schools SET address = ' ', province = '', postal_code = NULL, email = NULL, "
                           "primary_contact_email = 'head@school.np', phone = NULL, available_sections = '[]', "
                           "available_grades = NULL, primary_contact_role = 'principal'"));
    SettingsScreen screen(db.helper(), {}, viewer(QStringLiteral("principal")));
    QSignalSpy ready(&screen, &SettingsScreen::initialised);
    QTRY_COMPARE(ready.count(), 1);
    auto *tab = child<GeneralSettingsTab>(&screen, QStringLiteral("generalTab"));
    // A blank, an empty and a NULL address part all count as absent, so the placeholder appears
    // instead of stray separators.
    QCOMPARE(child<QLabel>(tab, QStringLiteral("schoolAddress"))->text(), QStringLiteral("No address set"));
    QCOMPARE(child<QLabel>(tab, QStringLiteral("schoolName"))->text(), QStringLiteral("Test School"));
    QVERIFY(!child<QAbstractButton>(tab, QStringLiteral("editIdentity"))->isEnabled());
    tab->openDetails();
    auto *details = child<QDialog>(tab, QStringLiteral("schoolDetailsModal"));
    auto value = [&](const char *name) { return child<QLabel>(details, QStringLiteral("detail_") + QString::fromLatin1(name))->text(); };
    // With email NULL, the primary contact's address is shown in its place; phone has no such
    // substitute and reads Not Provided.
    QCOMPARE(value("email"), QStringLiteral("head@school.np"));
    QCOMPARE(value("phone"), QStringLiteral("Not Provided"));
    // An empty list is a value with no entries and gives an empty text, whereas NULL grades give
    // Not Provided.
    QCOMPARE(value("sections"), QString());
    QCOMPARE(value("grades"), QStringLiteral("Not Provided"));
    QCOMPARE(value("contact_role"), QStringLiteral("PRINCIPAL"));
}

// An admin viewer may manage staff, but gets a view-only button for a principal and for another
// admin.
void SettingsScreensTest::accessButtonsFollowTheManageRule()
{
    TestDatabase db;
    addUser(db, QStringLiteral("p"), QStringLiteral("head"), QStringLiteral("Principal"), {}, 1, QStringLiteral("head@school.np"));
    addUser(db, QStringLiteral("a"), QStringLiteral("office"), QStringLiteral("admin"));
    addUser(db, QStringLiteral("s"), QStringLiteral("clerk"), QStringLiteral("staff"));
    SettingsScreen screen(db.helper(), {}, viewer(QStringLiteral("admin")));
    QSignalSpy ready(&screen, &SettingsScreen::initialised);
    QTRY_COMPARE(ready.count(), 1);
    auto *tab = child<UserAccessTab>(&screen, QStringLiteral("accessTab"));
    QVERIFY(child<QAbstractButton>(tab, QStringLiteral("viewOnly_p")));
    QVERIFY(child<QAbstractButton>(tab, QStringLiteral("viewOnly_a")));
    QVERIFY(child<QAbstractButton>(tab, QStringLiteral("manage_s")));

    QTest::mouseClick(child<QAbstractButton>(tab, QStringLiteral("viewOnly_p")), Qt::LeftButton);
    QCOMPARE(MessageBar::forWidget(tab)->text(), QStringLiteral("Insufficient permissions to modify this user."));
    // Calling openEditor directly goes past the button, so this shows that the rule is applied
    // inside the tab as well.
    tab->openEditor(QStringLiteral("p"));
    // Uses findChild itself because absence is expected here; child() would log a misleading
    // warning.
    QVERIFY(!tab->findChild<PermissionModal *>());

    auto *table = child<QTableWidget>(tab, QStringLiteral("userTable"));
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("N/A"));
    child<QLineEdit>(tab, QStringLiteral("searchField"))->setText(QStringLiteral("HEAD@"));
    QCOMPARE(table->rowCount(), 1);
    // N/A is display text for a missing email and not data, so searching for it finds nobody.
    child<QLineEdit>(tab, QStringLiteral("searchField"))->setText(QStringLiteral("n/a"));
    // The screen is not shown in this case, so isVisible() would be false; isVisibleTo(tab) asks
    // whether the label would appear if the tab did.
    QVERIFY(child<QLabel>(tab, QStringLiteral("noUsers"))->isVisibleTo(tab));
}

// Walks one user through switching, revoking, discarding and finally saving permissions, reading
// the controller after each step and the database after each page save.
void SettingsScreensTest::editorSwitchesAndDiscard()
{
    TestDatabase db;
    addUser(db, QStringLiteral("s"), QStringLiteral("clerk"), QStringLiteral("staff"), QStringLiteral("{\"exam_setup\":true}"));
    SettingsScreen screen(db.helper(), {}, viewer(QStringLiteral("principal")));
    QSignalSpy ready(&screen, &SettingsScreen::initialised);
    QTRY_COMPARE(ready.count(), 1);
    auto *tab = child<UserAccessTab>(&screen, QStringLiteral("accessTab"));
    QTest::mouseClick(child<QAbstractButton>(tab, QStringLiteral("manage_s")), Qt::LeftButton);
    auto *editor = child<PermissionModal>(tab, QStringLiteral("permissionModal"));
    QVERIFY(editor);
    // Looks the user up again on each call, so it reports the controller's present state and not a
    // copy taken before a click.
    auto can = [&](const char *key) {
        return UserModel::fromMap(*screen.controller().userAccess().user(QStringLiteral("s")))
            .permissions.can(QString::fromLatin1(key));
    };

    // EXAMINATION: a sub key granted does not switch the section on.
    editor->selectSection(1);
    QVERIFY(!child<QAbstractButton>(editor, QStringLiteral("sectionSwitch"))->isChecked());
    // Turning the section switch on grants the section key exams and sub keys such as subject_list
    // together.
    QTest::mouseClick(child<QAbstractButton>(editor, QStringLiteral("sectionSwitch")), Qt::LeftButton);
    QVERIFY(can("exams") && can("subject_list"));

    // mark_sheets appears in two sections. Granting it in section 3 must show as checked in
    // section 6, since both switches stand for the same key.
    editor->selectSection(3);
    QTest::mouseClick(child<QAbstractButton>(editor, QStringLiteral("switch_mark_sheets")), Qt::LeftButton);
    editor->selectSection(6);
    QVERIFY(child<QAbstractButton>(editor, QStringLiteral("switch_mark_sheets"))->isChecked());

    // Revoking clears the seeded exam_setup too, which makes the restore after the discard
    // visible.
    QTest::mouseClick(child<QAbstractButton>(editor, QStringLiteral("revokeAll")), Qt::LeftButton);
    QVERIFY(!can("exams") && !can("mark_sheets") && !can("settings") && !can("exam_setup"));

    QTest::mouseClick(child<QAbstractButton>(editor, QStringLiteral("discardButton")), Qt::LeftButton);
    QVERIFY(can("exam_setup"));
    QVERIFY(!can("exams"));
    // Discarding restores the sync flag along with the permissions, so the user does not count as
    // changed.
    QCOMPARE(screen.controller().userAccess().user(QStringLiteral("s"))->value(QStringLiteral("is_synced")).toInt(), 1);

    QSignalSpy saved(&screen, &SettingsScreen::saveFinished);
    QTest::mouseClick(child<QAbstractButton>(&screen, QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_COMPARE(saved.count(), 1);
    // A page save after a discard must leave the user's row alone: updated_at is still 'old' and
    // the JSON is the seeded text.
    QCOMPARE(db.scalar(QStringLiteral("SELECT updated_at || permissions FROM users")).toString(),
             QStringLiteral("old{\"exam_setup\":true}"));

    // "Save Changes" keeps them, and the page's save stores them.
    QTest::mouseClick(child<QAbstractButton>(tab, QStringLiteral("manage_s")), Qt::LeftButton);
    // The editor is looked up again because the earlier pointer belongs to the opening that was
    // discarded.
    editor = child<PermissionModal>(tab, QStringLiteral("permissionModal"));
    QTest::mouseClick(child<QAbstractButton>(editor, QStringLiteral("enableAll")), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(editor, QStringLiteral("saveChangesButton")), Qt::LeftButton);
    QTest::mouseClick(child<QAbstractButton>(&screen, QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_COMPARE(saved.count(), 2);
    QVERIFY(UserPermissions::fromRaw(db.scalar(QStringLiteral("SELECT permissions FROM users"))).can(QStringLiteral("settings")));
}

// A principal can open the editor for a principal, written here in capitals, but gets a notice in
// place of the switches and the grant and revoke buttons.
void SettingsScreensTest::principalTargetShowsTheNotice()
{
    TestDatabase db;
    addUser(db, QStringLiteral("p"), QStringLiteral("head"), QStringLiteral("PRINCIPAL"));
    SettingsScreen screen(db.helper(), {}, viewer(QStringLiteral("principal")));
    QSignalSpy ready(&screen, &SettingsScreen::initialised);
    QTRY_COMPARE(ready.count(), 1);
    auto *tab = child<UserAccessTab>(&screen, QStringLiteral("accessTab"));
    tab->openEditor(QStringLiteral("p"));
    auto *editor = child<PermissionModal>(tab, QStringLiteral("permissionModal"));
    QVERIFY(child<QWidget>(editor, QStringLiteral("principalNotice")));
    QVERIFY(!editor->findChild<QAbstractButton *>(QStringLiteral("sectionSwitch")));
    QVERIFY(!editor->findChild<QAbstractButton *>(QStringLiteral("enableAll")));
    QVERIFY(!editor->findChild<QAbstractButton *>(QStringLiteral("revokeAll")));
}

// The Q_OBJECT class is declared in this source file, so its moc output has to be included here,
// after the class.
KOLVANE_TEST_MAIN(SettingsScreensTest)
#include "tst_settings_screens.moc"
