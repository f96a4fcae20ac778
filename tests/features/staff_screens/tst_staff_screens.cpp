/*
 * Drives the staff list, the status dialog, the profile modal and the registration form as real
 * widgets, finding their parts by object name and checking both what they show and what ends up in
 * the database. A test seeds rows through the helpers, opens a screen on the same TestDatabase,
 * acts on it, and then reads the stored rows back. Loading and saving finish later, through the
 * event loop, so results are awaited with QTRY checks, while short fixed waits are used where
 * nothing is expected to happen. The database, the recorded message boxes and the last "open the
 * form" request are shared through the fixture and renewed before each test.
 */
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "features/staff/controllers/StaffListController.h"
#include "features/staff/data/StaffRepository.h"
#include "features/staff/screens/StaffListScreen.h"
#include "features/staff/screens/StaffProfileModal.h"
#include "features/staff/screens/StaffRegistrationScreen.h"
#include "features/staff/screens/StaffStatusDialog.h"
#include "features/students/screens/StudentDates.h"

using namespace Qt::StringLiterals;

namespace {
// Builds a teacher whose fields all follow from i: person(7) is staff-07, number 2007, Name07,
// phone 9841000007, written at 10:00:07. The two-digit padding makes text order agree with number
// order, so a higher i is a later write and comes earlier in the list. Keep i below 60 so the
// seconds stay a real time. Status is left at the model's default.
StaffModel person(int i)
{
    StaffModel s;
    s.id = u"staff-%1"_s.arg(i, 2, 10, QChar(u'0'));
    s.staffNo = QString::number(2000 + i);
    s.firstName = u"Name%1"_s.arg(i, 2, 10, QChar(u'0'));
    s.lastName = u"Shrestha"_s;
    s.phone = u"98410000%1"_s.arg(i, 2, 10, QChar(u'0'));
    s.staffType = u"Teaching"_s;
    s.shift = u"Day"_s;
    s.designation = u"Teacher"_s;
    s.updatedAt = u"2026-01-01T10:00:%1"_s.arg(i, 2, 10, QChar(u'0'));
    return s;
}

// Saves a picture of the widget for a person to look at, for example /tmp/staffui_list.png. The
// result of save() is ignored, so a folder that cannot be written does not fail a test.
void grab(QWidget *w, const QString &name)
{
    w->grab().save(u"/tmp/staffui_"_s + name + u".png"_s);
}
} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one, and
// again for each row of a data-driven test. A slot ending in _data only supplies rows to the slot
// of the same name. Because a data row also gets a fresh database, the fixed ids used below do not
// collide between rows.
class StaffScreensTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pagingOf31Staff();
    void filtersAndSearchKeepFocus();
    void permissionsGuardRowActions_data();
    void permissionsGuardRowActions();
    void deleteAsksAndReloads();
    void importWithNothingStoredIsAFailure();
    void statusDialogDateRules();
    void statusDialogStaysOpenOnFailure();
    void profileViews();
    void formStartsWithNextNumber();
    void formRefusesATakenNumber();
    void formDoubleClickSavesOnce();
    void formEditKeepsStatusAndReadsSalary();
    void formEditKeepsPhotoWhenTheStoreFails();

private:
    void addStaff(const StaffModel &s);
    void signIn(const QString &role, const QVariant &permissions = {});
    std::unique_ptr<StaffListScreen> openList();
    StaffModel stored(const QString &id);

    // Rebuilt in init() and dropped in cleanup(). Screens receive its helper, so they have to be
    // gone before it is; as locals of a test function they are destroyed before cleanup() runs.
    std::unique_ptr<TestDatabase> m_db;
    // What the list screen last asked to open: a record for an edit, empty for a new registration.
    std::optional<StaffModel> m_opened;
    // Tells "asked to open an empty form" from "never asked", since m_opened is empty in both
    // cases.
    bool m_openedCalled = false;
};

void StaffScreensTest::init()
{
    m_db = std::make_unique<TestDatabase>();
    // QSettings outlives a single test and pagingOf31Staff() turns the photos off. Without this
    // removal a later test would start without the PHOTO column, and the fixed column numbers 2
    // and 7 would point at the wrong cells.
    QSettings().remove(u"show_staff_photos"_s);
    MessageBoxes::resetRecord();
    m_opened.reset();
    m_openedCalled = false;
}

void StaffScreensTest::cleanup()
{
    // The answer setting belongs to MessageBoxes rather than to this object, so it has to be taken
    // back here or it would carry over into the next test.
    MessageBoxes::setAutoAnswer(std::nullopt);
    m_db.reset();
}

// Stores a record through the repository, then overwrites its time stamp with the one in the
// model. The second statement finds the row by s.id, so the model must carry its own id. It is an
// UPDATE on staff, so call this before creating a trigger that blocks updates.
void StaffScreensTest::addStaff(const StaffModel &s)
{
    m_db->run([s](SqlConnection &c) { StaffRepository(c).registerStaff(s); });
    // Writing order decides the list order; make it explicit.
    m_db->exec(u"UPDATE staff SET updated_at = ? WHERE id = ?"_s, {s.updatedAt, s.id});
}

// Signing in here means adding a users row with a last_login; a test that skips this runs with
// nobody signed in. Permissions are written exactly as given, and the default empty QVariant
// stores NULL.
void StaffScreensTest::signIn(const QString &role, const QVariant &permissions)
{
    m_db->exec(u"INSERT INTO users (id, school_id, username, role, permissions, last_login) VALUES (?, ?, ?, ?, ?, ?)"_s,
               {u"u1"_s, RecordConventions::kSchoolKey, u"office"_s, role, permissions, u"2026-12-14T10:00:00"_s});
}

// Opens the list and waits for its first read. The callback stands where the application would
// open the registration form and only records the request in m_opened and m_openedCalled.
std::unique_ptr<StaffListScreen> StaffScreensTest::openList()
{
    auto screen = std::make_unique<StaffListScreen>(m_db->helper(), [this](std::optional<StaffModel> s) {
        m_openedCalled = true;
        m_opened = std::move(s);
    });
    screen->resize(1280, 800);
    screen->show();
    // hasFocus() is true only inside the active window, so the focus check in
    // filtersAndSearchKeepFocus() depends on this.
    QApplication::setActiveWindow(screen.get());
    // A timeout is not reported here; the caller's own QTRY check on the rows then fails instead.
    // Permissions may still be on their way when this returns, so tests of the row buttons wait
    // for those separately.
    [[maybe_unused]] const bool loaded = QTest::qWaitFor([&screen] { return !screen->controller()->isLoading(); });
    return screen;
}

// Reads a record afresh from the database, so a check sees what was saved and not what a widget
// holds. The result is dereferenced without a test, so the id must belong to a row that findById()
// returns.
StaffModel StaffScreensTest::stored(const QString &id)
{
    return *m_db->run([id](SqlConnection &c) { return StaffRepository(c).findById(id); });
}

void StaffScreensTest::pagingOf31Staff()
{
    // With 15 rows to a page, 31 records make pages of 15, 15 and 1, which covers a first, a
    // middle and a nearly empty last page.
    for (int i = 1; i <= 31; ++i)
        addStaff(person(i));
    signIn(u"principal"_s);
    auto screen = openList();
    auto *table = screen->findChild<QTableWidget *>(u"staffTable"_s);
    auto *showing = screen->findChild<QLabel *>(u"showingLabel"_s);
    auto *page = screen->findChild<QLabel *>(u"pageLabel"_s);
    auto *next = screen->findChild<QToolButton *>(u"nextPageButton"_s);
    auto *prev = screen->findChild<QToolButton *>(u"prevPageButton"_s);
    QTRY_COMPARE(table->rowCount(), 15);
    QCOMPARE(showing->text(), u"Showing 1 to 15 of 31"_s);
    QCOMPARE(page->text(), u"Page 1 of 3"_s);
    QVERIFY(!prev->isEnabled());
    // Most recently written first.
    QCOMPARE(table->item(0, 2)->text(), u"Name31 Shrestha"_s);
    grab(screen.get(), u"list"_s);

    next->click();
    // The page is read again after a click, so the label has to be awaited before the next click;
    // otherwise the two clicks could overlap.
    QTRY_COMPARE(page->text(), u"Page 2 of 3"_s);
    next->click();
    QTRY_COMPARE(page->text(), u"Page 3 of 3"_s);
    QTRY_COMPARE(table->rowCount(), 1);
    QCOMPARE(showing->text(), u"Showing 31 to 31 of 31"_s);
    QVERIFY(!next->isEnabled());
    QVERIFY(prev->isEnabled());

    // Hiding photos drops the column and is remembered.
    const auto headers = [table] {
        QStringList out;
        for (int c = 0; c < table->columnCount(); ++c)
            out << table->horizontalHeaderItem(c)->text();
        return out;
    };
    QVERIFY(headers().contains(u"PHOTO"_s));
    screen->findChild<QToolButton *>(u"photoToggle"_s)->click();
    QTRY_VERIFY(!headers().contains(u"PHOTO"_s));
    QCOMPARE(headers(), (QStringList{u"ID"_s, u"NAME"_s, u"CATEGORY"_s, u"SHIFT"_s, u"DESIGNATION"_s, u"CONTACT"_s,
                                     u"ROLES"_s, u"ACTIONS"_s}));
    QCOMPARE(QSettings().value(u"show_staff_photos"_s).toBool(), false);
    QCOMPARE(screen->findChild<QToolButton *>(u"photoToggle"_s)->text(), u"SHOW PHOTOS"_s);
    // The page index survives a re-read.
    QCOMPARE(page->text(), u"Page 3 of 3"_s);

    // A changed rows-per-page choice goes back to the first page.
    screen->findChild<QComboBox *>(u"rowsPerPage"_s)->setCurrentText(u"50"_s);
    QTRY_COMPARE(page->text(), u"Page 1 of 1"_s);
    QTRY_COMPARE(table->rowCount(), 31);
}

void StaffScreensTest::filtersAndSearchKeepFocus()
{
    // The three records differ in shift, type, status and role so that each filter case below has
    // its own expected set. This one carries the HOD role, the only Morning shift and the only
    // designation containing "Science".
    StaffModel morning = person(1);
    morning.shift = u"Morning"_s;
    morning.designation = u"Head of Science"_s;
    morning.isHod = true;
    addStaff(morning);
    StaffModel manager = person(2);
    manager.isManager = true;
    // Written with a capital on purpose: the filter value "active" must find this row as well as
    // person(1), whose status is the default one.
    manager.status = u"Active"_s;
    manager.staffType = u"Non-Teaching"_s;
    manager.designation = u"Office Manager"_s;
    addStaff(manager);
    StaffModel resigned = person(3);
    resigned.status = u"resigned"_s;
    resigned.isAdmin = true;
    addStaff(resigned);
    auto screen = openList();
    auto *table = screen->findChild<QTableWidget *>(u"staffTable"_s);
    auto *search = screen->findChild<QLineEdit *>(u"searchField"_s);
    auto *clear = screen->findChild<QToolButton *>(u"clearFiltersButton"_s);
    auto *area = screen->findChild<QStackedWidget *>(u"tableArea"_s);
    QTRY_COMPARE(table->rowCount(), 3);
    QVERIFY(clear->isHidden());

    // Reduces the name cells to their first word, so "Name02 Shrestha" becomes "Name02", and keeps
    // the row order. Comparing with a list therefore checks the sorting too.
    const auto names = [table] {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, 2)->text().section(u' ', 0, 0);
        return out;
    };

    search->setFocus();
    // Typed key by key, as a user would, so the list may be read again while the field is in use.
    // The capitals also show that "Head of Science" is matched without regard to case.
    QTest::keyClicks(search, u"SCIENCE"_s);
    QTRY_COMPARE(names(), QStringList{u"Name01"_s});
    QVERIFY(search->hasFocus());
    QVERIFY(!clear->isHidden());
    clear->click();
    QTRY_COMPARE(table->rowCount(), 3);
    QCOMPARE(search->text(), QString());
    QVERIFY(clear->isHidden());

    // The phone is matched as typed: a leading space finds nothing.
    search->setText(u" 9841"_s);
    // With no match, the stacked area switches from the table to a label, so the current page is
    // checked here and not the row count.
    QTRY_COMPARE(area->currentWidget()->objectName(), u"emptyLabel"_s);
    QCOMPARE(qobject_cast<QLabel *>(area->currentWidget())->text(), u"No records match your filters"_s);
    clear->click();

    // One filter choice: the object name of the combo box, the entry to pick and the first names
    // expected, latest written first. An empty list means that the "no records" label must appear.
    struct Case {
        const char *combo;
        QString value;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"statusFilter", u"active"_s, {u"Name02"_s, u"Name01"_s}},
        {"statusFilter", u"resigned"_s, {u"Name03"_s}},
        {"shiftFilter", u"Morning"_s, {u"Name01"_s}},
        {"typeFilter", u"Non-Teaching"_s, {u"Name02"_s}},
        {"roleFilter", u"Admin"_s, {u"Name03"_s}},
        {"roleFilter", u"HOD"_s, {u"Name01"_s}},
        {"roleFilter", u"Accountant"_s, {}},
    };
    // The filters are cleared after each case and the full three rows awaited, so choices never
    // add up and a case cannot pass on rows left from the one before.
    for (const Case &c : cases) {
        auto *combo = screen->findChild<QComboBox *>(QString::fromLatin1(c.combo));
        combo->setCurrentText(c.value);
        if (c.expected.isEmpty())
            QTRY_COMPARE(area->currentWidget()->objectName(), u"emptyLabel"_s);
        else
            QTRY_COMPARE(names(), c.expected);
        // The combo marks itself through a dynamic property while it narrows the list. The combo's
        // name is passed along so that a failure says which case it was.
        QVERIFY2(combo->property("active").toBool(), c.combo);
        clear->click();
        QTRY_COMPARE(table->rowCount(), 3);
    }

    // The manager's only role has no tag.
    const int rolesColumn = 7;
    const int managerRow = int(names().indexOf(u"Name02"_s));
    auto *roles = table->cellWidget(managerRow, rolesColumn);
    // Exactly one label, the dash, so the cell is neither empty nor showing a tag next to it.
    QCOMPARE(roles->findChildren<QLabel *>().size(), 1);
    QCOMPARE(roles->findChildren<QLabel *>().constFirst()->text(), u"-"_s);
}

// "status" and "remove" say whether the status button and the delete button should be enabled for
// that user.
void StaffScreensTest::permissionsGuardRowActions_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QVariant>("permissions");
    QTest::addColumn<bool>("status");
    QTest::addColumn<bool>("remove");
    // The role alone gives both rights, with no permission map stored and whatever the case of its
    // letters.
    QTest::newRow("principal any case") << u"PrinciPal"_s << QVariant() << true << true;
    // The stored text is a JSON string whose content is itself JSON, so it must be decoded twice
    // before can_delete_all is found. That key allows deleting but does not open the status
    // button.
    QTest::newRow("double-encoded map") << u"staff"_s << QVariant(u"\"{\\\"can_delete_all\\\": true}\""_s) << false
                                        << true;
    // The value is the JSON string "true", not the boolean, and only the boolean grants the right.
    QTest::newRow("text true does not pass") << u"staff"_s << QVariant(u"{\"can_update_status\": \"true\"}"_s)
                                             << false << false;
    // An empty role makes the test skip signIn(), so the users table gets no row from it.
    QTest::newRow("nobody signed in") << QString() << QVariant() << false << false;
}

void StaffScreensTest::permissionsGuardRowActions()
{
    QFETCH(QString, role);
    QFETCH(QVariant, permissions);
    QFETCH(bool, status);
    QFETCH(bool, remove);
    addStaff(person(1));
    if (!role.isEmpty())
        signIn(role, permissions);
    auto screen = openList();
    auto *table = screen->findChild<QTableWidget *>(u"staffTable"_s);
    QTRY_COMPARE(table->rowCount(), 1);
    // Permissions arrive after the first read; the row is drawn again then.
    QTRY_VERIFY(screen->controller()->permissionsKnown());
    QTRY_VERIFY(table->cellWidget(0, table->columnCount() - 1));
    // Fetched only after the permissions are known, because redrawing the row replaces its cell
    // widget and a pointer taken earlier could belong to the old one. The actions are in the last
    // column, so counting from the end works with or without photos.
    auto *actions = table->cellWidget(0, table->columnCount() - 1);
    auto *statusButton = actions->findChild<QToolButton *>(u"statusButton"_s);
    auto *deleteButton = actions->findChild<QToolButton *>(u"deleteButton"_s);
    QCOMPARE(statusButton->isEnabled(), status);
    QCOMPARE(statusButton->toolTip(), status ? u"Update Status"_s : u"No Permission"_s);
    QCOMPARE(deleteButton->isEnabled(), remove);
    QCOMPARE(deleteButton->toolTip(), remove ? u"Delete Staff"_s : u"No Permission"_s);
    QVERIFY(actions->findChild<QToolButton *>(u"viewButton"_s)->isEnabled());
    auto *edit = actions->findChild<QToolButton *>(u"editButton"_s);
    // The click calls the callback from openList() directly, so m_opened can be read at once
    // without waiting.
    edit->click();
    QVERIFY(m_openedCalled);
    QCOMPARE(m_opened->id, u"staff-01"_s);
    screen->findChild<QPushButton *>(u"registerButton"_s)->click();
    // Registering must pass an empty optional. The edit above left a record in m_opened, so this
    // also shows that the callback was called a second time.
    QVERIFY(!m_opened.has_value());
}

void StaffScreensTest::deleteAsksAndReloads()
{
    addStaff(person(1));
    addStaff(person(2));
    signIn(u"developer"_s);
    auto screen = openList();
    auto *table = screen->findChild<QTableWidget *>(u"staffTable"_s);
    QTRY_COMPARE(table->rowCount(), 2);
    // The delete button starts to work only when the permissions have arrived, which can be after
    // the rows are shown. A click before that would do nothing.
    QTRY_VERIFY(table->cellWidget(0, table->columnCount() - 1)->findChild<QToolButton *>(u"deleteButton"_s)->isEnabled());

    // The answer must be set before the click, because the question is asked and answered while
    // click() is still running.
    MessageBoxes::setNextAnswer(QMessageBox::Cancel);
    table->cellWidget(0, table->columnCount() - 1)->findChild<QToolButton *>(u"deleteButton"_s)->click();
    QCOMPARE(MessageBoxes::lastTitle(), u"Confirm Delete"_s);
    // Row 0 is Name02, the later written of the two, so the question names the row whose button
    // was pressed.
    QCOMPARE(MessageBoxes::lastText(), u"Are you sure you want to delete Name02?"_s);
    // There is no event to wait for when nothing should happen, so a delete started by mistake
    // gets a short time to show itself.
    QTest::qWait(50);
    QCOMPARE(table->rowCount(), 2);

    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    // The button is looked up again for each click, since the cell widgets may have been rebuilt
    // in between.
    table->cellWidget(0, table->columnCount() - 1)->findChild<QToolButton *>(u"deleteButton"_s)->click();
    QTRY_COMPARE(table->rowCount(), 1);
    // Deleting only marks the row: it leaves the list but stays in the table with is_deleted set
    // to 1.
    QCOMPARE(m_db->scalar(u"SELECT is_deleted FROM staff WHERE id = 'staff-02'"_s).toInt(), 1);

    // A failing delete shows its error.
    m_db->exec(u"CREATE TRIGGER no_delete BEFORE UPDATE ON staff BEGIN SELECT RAISE(ABORT, 'disk is locked'); END"_s);
    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    table->cellWidget(0, table->columnCount() - 1)->findChild<QToolButton *>(u"deleteButton"_s)->click();
    auto *bar = screen->findChild<MessageBar *>(u"messageBar"_s);
    QTRY_VERIFY(bar->text().contains(u"disk is locked"_s));
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
}

void StaffScreensTest::importWithNothingStoredIsAFailure()
{
    auto screen = openList();
    auto *bar = screen->findChild<MessageBar *>(u"messageBar"_s);
    // A row without a phone and a name is skipped by the import.
    CsvRecord empty;
    auto future = screen->importRows({empty});
    // The event loop is kept running until the import is done. After that, waitForFinished() no
    // longer waits and serves only to throw the error that the future holds.
    QTRY_VERIFY(future.isFinished());
    QVERIFY_THROWS_EXCEPTION(AppError, future.waitForFinished());
    QVERIFY(bar->text().startsWith(u"Error during import: "_s));

    CsvRecord row;
    row.insert(u"First Name"_s, u"Sita"_s);
    row.insert(u"Phone"_s, u"9800000001"_s);
    auto ok = screen->importRows({row});
    QTRY_VERIFY(ok.isFinished());
    // Throws if the import failed, so the good case is proved by passing this line.
    ok.waitForFinished();
    QCOMPARE(bar->text(), u"Imported 1 new, updated 0 staff."_s);
    // The list reads itself again after an import, without any action by the user.
    QTRY_COMPARE(screen->findChild<QTableWidget *>(u"staffTable"_s)->rowCount(), 1);
}

void StaffScreensTest::statusDialogDateRules()
{
    StaffModel teacher = person(1);
    addStaff(teacher);
    StaffStatusDialog dialog(stored(teacher.id), m_db->helper());
    dialog.show();
    auto *combo = dialog.findChild<QComboBox *>(u"statusCombo"_s);
    auto *date = dialog.findChild<QLineEdit *>(u"effectiveDateField"_s);
    auto *dateError = dialog.findChild<QLabel *>(u"dateError"_s);
    auto *remarks = dialog.findChild<QPlainTextEdit *>(u"remarksField"_s);
    auto *remarksError = dialog.findChild<QLabel *>(u"remarksError"_s);
    auto *save = dialog.findChild<QPushButton *>(u"saveButton"_s);
    QCOMPARE(combo->currentText(), u"ACTIVE"_s);
    QVERIFY(!date->isVisible());

    // Resigned without a date or reason: both messages, nothing saved.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    QVERIFY(date->isVisible());
    QCOMPARE(date->placeholderText(), u"When did they leave?"_s);
    save->click();
    QCOMPARE(dateError->text(), u"Date is required"_s);
    QVERIFY(dateError->isVisible());
    QCOMPARE(remarksError->text(), u"Reason is required"_s);
    QVERIFY(remarksError->isVisible());
    // Leaves time for a save that should not have started, before the stored status is compared.
    QTest::qWait(50);
    QCOMPARE(stored(teacher.id).status, u"active"_s);

    // Picking a date; switching to on_leave and back keeps it.
    StaffStatusDialog::setNextPick(QDate(2026, 3, 15));
    QTest::mouseClick(date, Qt::LeftButton);
    QCOMPARE(date->text(), u"2026-03-15"_s);
    combo->setCurrentIndex(3);
    emit combo->activated(3);
    QVERIFY(!date->isVisible());
    // The choice is now retired, not resigned as at first. The date survives the change between
    // the two as well as the detour over on_leave, and it is the retired status that gets saved.
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    QCOMPARE(date->text(), u"2026-03-15"_s);
    // A cancelled pick changes nothing.
    StaffStatusDialog::setNextPick(std::nullopt);
    QTest::mouseClick(date, Qt::LeftButton);
    QCOMPARE(date->text(), u"2026-03-15"_s);
    remarks->setPlainText(u"  "_s); // spaces pass, kept as typed
    grab(&dialog, u"status"_s);
    save->click();
    // The dialog closes only after the write has succeeded, so once it is hidden the row can be
    // read.
    QTRY_VERIFY(!dialog.isVisible());
    StaffModel after = stored(teacher.id);
    QCOMPARE(after.status, u"retired"_s);
    QCOMPARE(after.resignedAt, u"2026-03-15"_s);
    QCOMPARE(after.remarks, u"  "_s);

    // Back to active: no date field, the stored date is cleared.
    StaffStatusDialog back(after, m_db->helper());
    back.show();
    QCOMPARE(back.findChild<QLineEdit *>(u"effectiveDateField"_s)->text(), u"2026-03-15"_s);
    QCOMPARE(back.findChild<QPlainTextEdit *>(u"remarksField"_s)->toPlainText(), u"  "_s);
    auto *backCombo = back.findChild<QComboBox *>(u"statusCombo"_s);
    backCombo->setCurrentIndex(0);
    emit backCombo->activated(0);
    back.findChild<QPlainTextEdit *>(u"remarksField"_s)->setPlainText(u"Rejoined"_s);
    back.findChild<QPushButton *>(u"saveButton"_s)->click();
    QTRY_VERIFY(!back.isVisible());
    after = stored(teacher.id);
    QCOMPARE(after.status, u"active"_s);
    // Null and not an empty text: the date is removed from the record, not overwritten with a
    // blank.
    QVERIFY(after.resignedAt.isNull());
    QCOMPARE(after.remarks, u"Rejoined"_s);
    // One log entry for each of the two successful saves; the refused attempt at the start left
    // none.
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM audit_logs WHERE action = 'STATUS_CHANGE'"_s).toInt(), 2);
}

void StaffScreensTest::statusDialogStaysOpenOnFailure()
{
    StaffModel teacher = person(1);
    addStaff(teacher);
    // Must come after addStaff(), which itself updates the row and would be stopped by the
    // trigger. Reading still works, so stored() can be used afterwards.
    m_db->exec(u"CREATE TRIGGER no_update BEFORE UPDATE ON staff BEGIN SELECT RAISE(ABORT, 'database is busy'); END"_s);
    StaffStatusDialog dialog(stored(teacher.id), m_db->helper());
    bool saved = false;
    connect(&dialog, &StaffStatusDialog::statusSaved, this, [&saved] { saved = true; });
    dialog.show();
    auto *combo = dialog.findChild<QComboBox *>(u"statusCombo"_s);
    // On leave needs no date, so with the remark filled in the form is complete and the save gets
    // as far as the database.
    combo->setCurrentIndex(3);
    emit combo->activated(3);
    dialog.findChild<QPlainTextEdit *>(u"remarksField"_s)->setPlainText(u"Maternity leave"_s);
    dialog.findChild<QPushButton *>(u"saveButton"_s)->click();
    auto *failure = dialog.findChild<QLabel *>(u"updateError"_s);
    QTRY_VERIFY(failure->isVisible());
    QVERIFY(failure->text().contains(u"database is busy"_s));
    QVERIFY(dialog.isVisible());
    QVERIFY(!saved);
    // The button is usable again, so the user can retry without opening the dialog anew.
    QVERIFY(dialog.findChild<QPushButton *>(u"saveButton"_s)->isEnabled());
    QCOMPARE(stored(teacher.id).status, u"active"_s);
}

void StaffScreensTest::profileViews()
{
    // The fields are chosen to disagree: a Non-Teaching person marked as class teacher, an empty
    // joining date and a birth date that is no date. The modal is given only this model, so
    // nothing needs to be stored first.
    StaffModel s = person(1);
    s.status = u"on_leave"_s;
    s.basicSalary = 25000;
    s.staffType = u"Non-Teaching"_s;
    s.isClassTeacher = true;
    s.isAdmin = true;
    s.isManager = true;
    s.joinedAt = u""_s;
    s.dob = u"not a date"_s;
    s.remarks = u"On maternity leave"_s;
    {
        StaffProfileModal modal(s);
        modal.resize(900, 760);
        modal.show();
        // Without a document path there is nothing to switch to, so the switch is not created at
        // all.
        QVERIFY(!modal.findChild<QToolButton *>(u"viewSwitch"_s));
        // Finds a value by its caption, as in "value_Status". "<missing>" means that the row does
        // not exist, while "N/A" means that it exists and has no content; the checks below rely on
        // that difference.
        const auto value = [&modal](const QString &label) {
            auto *l = modal.findChild<QLabel *>(u"value_"_s + label);
            return l ? l->text() : u"<missing>"_s;
        };
        QCOMPARE(value(u"Status"_s), u"ON_LEAVE"_s);
        QCOMPARE(value(u"Basic Salary"_s), u"Rs. 25000.00"_s);
        QCOMPARE(value(u"Joined Date"_s), u"N/A"_s);
        // A text that cannot be read as a date is shown as it is, so the stored content stays
        // visible.
        QCOMPARE(value(u"Date of Birth"_s), u"not a date"_s);
        QCOMPARE(value(u"Nationality"_s), u"Nepali"_s);
        // Level and Class Teacher are left out for Non-Teaching staff, even though isClassTeacher
        // is set.
        QCOMPARE(value(u"Level"_s), u"<missing>"_s);
        QCOMPARE(value(u"Class Teacher"_s), u"<missing>"_s);
        QCOMPARE(modal.findChild<QLabel *>(u"categoryChip"_s)->text(), u"NON-TEACHING"_s);
        QStringList badges;
        for (auto *b : modal.findChild<QWidget *>(u"roleBadges"_s)->findChildren<QLabel *>(u"roleBadge"_s))
            badges << b->text();
        // The manager role does have a badge here, unlike in the list, where a manager without
        // other roles shows only a dash.
        QCOMPARE(badges, (QStringList{u"ADMIN"_s, u"MANAGER"_s}));
        QCOMPARE(modal.findChild<QLabel *>(u"remarksText"_s)->text(), u"On maternity leave"_s);
        QTest::qWait(450);
        grab(&modal, u"profile"_s);
    }

    // A teacher with a missing document file: chip, then "No Document Found".
    StaffModel t = person(2);
    t.staffType = u"Teaching"_s;
    t.isClassTeacher = true;
    t.assignedGrade = u"5"_s;
    t.assignedSection = u"A"_s;
    t.docPath = u"missing_staff_docs.dat"_s;
    t.photoPath = u"missing_staff_photos.dat"_s;
    StaffProfileModal modal(t);
    modal.resize(900, 760);
    modal.show();
    QCOMPARE(modal.findChild<QLabel *>(u"value_Class Teacher"_s)->text(), u"5 - A"_s);
    QCOMPARE(modal.findChild<QLabel *>(u"value_Level"_s)->text(), u"N/A"_s);
    // The missing photo ends on the person symbol, not a lasting spinner.
    QTRY_COMPARE(modal.findChild<QStackedWidget *>(u"photoBox"_s)->currentWidget()->objectName(), u"photoPlaceholder"_s);
    auto *chip = modal.findChild<QToolButton *>(u"viewSwitch"_s);
    QCOMPARE(chip->text(), u"View Documents"_s);
    chip->click();
    QVERIFY(modal.showsDocument());
    QCOMPARE(chip->text(), u"View Profile"_s);
    // The label may not exist until the load has failed, so the pointer is tested before
    // isVisible() is called on it.
    QTRY_VERIFY(modal.findChild<QWidget *>(u"documentMissing"_s) && modal.findChild<QWidget *>(u"documentMissing"_s)->isVisible());
    QTest::qWait(450);
    grab(&modal, u"document"_s);
    modal.findChild<QToolButton *>(u"dossierLink"_s)->click();
    QVERIFY(!modal.showsDocument());
}

void StaffScreensTest::formStartsWithNextNumber()
{
    StaffRegistrationScreen form(m_db->helper(), std::nullopt, [] {});
    form.resize(1200, 900);
    form.show();
    // With no staff stored, the first suggested number is 2001. It comes from the database after
    // the form is shown and therefore has to be awaited.
    QTRY_COMPARE(form.findChild<QLineEdit *>(u"staffNoField"_s)->text(), u"2001"_s);
    QCOMPARE(form.findChild<QComboBox *>(u"staffTypeCombo"_s)->currentText(), u"Teaching"_s);
    QCOMPARE(form.findChild<QComboBox *>(u"shiftCombo"_s)->currentText(), u"Day"_s);
    // -1 means that nothing is chosen: gender has no default, unlike staff type and shift.
    QCOMPARE(form.findChild<QComboBox *>(u"genderCombo"_s)->currentIndex(), -1);
    QCOMPARE(form.findChild<QLineEdit *>(u"salaryField"_s)->text(), u"0"_s);
    QCOMPARE(form.findChild<QPushButton *>(u"dobField"_s)->text(), u"Select Date"_s);
    QCOMPARE(form.findChild<QPushButton *>(u"joiningDateField"_s)->text(), u"Select Date"_s);
    QVERIFY(form.findChild<QWidget *>(u"teachingSection"_s)->isVisible());
    QVERIFY(!form.findChild<QComboBox *>(u"assignedGradeCombo"_s)->isVisible());

    // Required fields; Non-Teaching hides the teaching section but keeps it.
    form.findChild<QLineEdit *>(u"designationField"_s)->setText(u"Clerk"_s);
    auto *type = form.findChild<QComboBox *>(u"staffTypeCombo"_s);
    type->setCurrentIndex(1);
    emit type->activated(1);
    QVERIFY(!form.findChild<QWidget *>(u"teachingSection"_s)->isVisible());
    form.findChild<QLineEdit *>(u"salaryField"_s)->clear();
    form.findChild<QPushButton *>(u"saveButton"_s)->click();
    QVERIFY(form.findChild<QLabel *>(u"firstNameError"_s)->isVisible());
    QVERIFY(form.findChild<QLabel *>(u"phoneError"_s)->isVisible());
    QCOMPARE(form.findChild<QLabel *>(u"salaryError"_s)->text(), u"Required"_s);
    QVERIFY(form.findChild<QLabel *>(u"salaryError"_s)->isVisible());
    QVERIFY(!form.findChild<QLabel *>(u"staffNoError"_s)->isVisible());
    QVERIFY(!form.isSaving());

    // A date picked in the Bikram Sambat picker is stored as its Gregorian day.
    StudentDates::setNextPick(QDate(2024, 4, 13).startOfDay());
    form.findChild<QPushButton *>(u"joiningDateField"_s)->click();
    QCOMPARE(form.findChild<QPushButton *>(u"joiningDateField"_s)->text(), u"2081-01-01"_s);
    // The spaces around the name are there to be trimmed; the stored name is "Ram".
    form.findChild<QLineEdit *>(u"firstNameField"_s)->setText(u" Ram "_s);
    form.findChild<QLineEdit *>(u"phoneField"_s)->setText(u"9841000001"_s);
    form.findChild<QPushButton *>(u"adminChip"_s)->click();
    grab(&form, u"form"_s);
    // Created before the refused attempts, so a signal sent by one of them would be counted too,
    // and the later check for exactly one would fail.
    QSignalSpy done(&form, &StaffRegistrationScreen::saveFinished);
    // A salary the form cannot read is refused, never stored as 0; a grouped
    // figure is read as the number it shows.
    auto *bar = form.findChild<MessageBar *>(u"messageBar"_s);
    // An unfinished exponent, a space between digits, a negative amount and a long grouped figure.
    // The message is already there when click() returns, so these are turned down before a save
    // begins and need no waiting.
    for (const QString &bad : {u"1e"_s, u"30 000"_s, u"-500"_s, u"1,00,00,00,000"_s}) {
        form.findChild<QLineEdit *>(u"salaryField"_s)->setText(bad);
        form.findChild<QPushButton *>(u"saveButton"_s)->click();
        QVERIFY2(bar->text().startsWith(u"Basic Salary: "_s), qPrintable(bar->text()));
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QVERIFY(!form.isSaving());
    }
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM staff"_s).toInt(), 0);
    form.findChild<QLineEdit *>(u"salaryField"_s)->setText(u"30,000"_s);
    form.findChild<QPushButton *>(u"saveButton"_s)->click();
    QTRY_COMPARE(done.size(), 1);
    // The first argument of saveFinished tells whether the record was stored.
    QCOMPARE(done.at(0).at(0).toBool(), true);
    const auto rows = m_db->query(u"SELECT * FROM staff"_s);
    QCOMPARE(rows.size(), 1);
    const StaffModel saved = StaffModel::fromMap(rows.at(0));
    QCOMPARE(saved.staffNo, u"2001"_s);
    QCOMPARE(saved.firstName, u"Ram"_s);
    QCOMPARE(saved.staffType, u"Non-Teaching"_s);
    QCOMPARE(saved.designation, u"Clerk"_s);
    QCOMPARE(saved.joinedAt, u"2024-04-13"_s);
    // The birth date was never picked, so it is stored as null and not as the button's "Select
    // Date" text.
    QVERIFY(saved.dob.isNull());
    QCOMPARE(saved.basicSalary, 30000.0);
    QCOMPARE(saved.status, u"active"_s);
    QCOMPARE(saved.nationality, u"Nepali"_s);
    QVERIFY(saved.isAdmin);
    QVERIFY(saved.assignedGrade.isNull());
    QCOMPARE(bar->text(), u"Staff record saved successfully!"_s);
}

void StaffScreensTest::formRefusesATakenNumber()
{
    StaffModel taken = person(5);
    addStaff(taken);
    StaffModel gone = person(6);
    addStaff(gone);
    // Leaves 2005 in use and 2006 on a deleted record. The suggestion is then 2006, one more than
    // the highest number still in use, because deleted records are not counted.
    m_db->run([](SqlConnection &c) { StaffRepository(c).deleteStaff(u"staff-06"_s); });
    int saves = 0;
    // The callback counts successful saves only; saveFinished is also sent when a save is refused.
    StaffRegistrationScreen form(m_db->helper(), std::nullopt, [&saves] { ++saves; });
    form.show();
    QTRY_COMPARE(form.findChild<QLineEdit *>(u"staffNoField"_s)->text(), u"2006"_s);
    // The spaces are ignored when numbers are compared, so this still clashes with 2005.
    form.findChild<QLineEdit *>(u"staffNoField"_s)->setText(u" 2005 "_s);
    form.findChild<QLineEdit *>(u"firstNameField"_s)->setText(u"Gita"_s);
    form.findChild<QLineEdit *>(u"phoneField"_s)->setText(u"9800000000"_s);
    QSignalSpy done(&form, &StaffRegistrationScreen::saveFinished);
    form.findChild<QPushButton *>(u"saveButton"_s)->click();
    QTRY_COMPARE(done.size(), 1);
    auto *bar = form.findChild<MessageBar *>(u"messageBar"_s);
    QCOMPARE(bar->text(), u"Staff ID already exists!"_s);
    QCOMPARE(bar->kind(), MessageBar::Kind::Warning);
    QCOMPARE(saves, 0);
    // The count includes the deleted record, so 2 means that nothing was added.
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM staff"_s).toInt(), 2);
    QVERIFY(form.findChild<QPushButton *>(u"saveButton"_s)->isVisible());

    // The number of a deleted record may be given again.
    form.findChild<QLineEdit *>(u"staffNoField"_s)->setText(u"2006"_s);
    form.findChild<QPushButton *>(u"saveButton"_s)->click();
    QTRY_COMPARE(done.size(), 2);
    QCOMPARE(saves, 1);
    // The deleted record and the new one now share the number.
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM staff WHERE staff_no = '2006'"_s).toInt(), 2);
}

void StaffScreensTest::formDoubleClickSavesOnce()
{
    StaffRegistrationScreen form(m_db->helper(), std::nullopt, [] {});
    form.show();
    // The number is waited for first, so the click below meets a complete form and really starts a
    // save.
    QTRY_COMPARE(form.findChild<QLineEdit *>(u"staffNoField"_s)->text(), u"2001"_s);
    form.findChild<QLineEdit *>(u"firstNameField"_s)->setText(u"Hari"_s);
    form.findChild<QLineEdit *>(u"phoneField"_s)->setText(u"9800000001"_s);
    auto *save = form.findChild<QPushButton *>(u"saveButton"_s);
    QSignalSpy done(&form, &StaffRegistrationScreen::saveFinished);
    QTest::mouseClick(save, Qt::LeftButton);
    // While saving the button gives way to the progress indicator.
    QVERIFY(form.isSaving());
    QVERIFY(!save->isVisible());
    QVERIFY(form.findChild<QProgressBar *>(u"savingIndicator"_s)->isVisible());
    QTest::mouseClick(save, Qt::LeftButton);
    // click() also works on a hidden button as long as it is enabled, so hiding the button would
    // not by itself prevent a second save.
    save->click();
    QTRY_COMPARE(done.size(), 1);
    // A second save would finish a little later, so some time passes before the count is compared
    // again.
    QTest::qWait(100);
    QCOMPARE(done.size(), 1);
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM staff"_s).toInt(), 1);
    QVERIFY(save->isVisible());
}

void StaffScreensTest::formEditKeepsStatusAndReadsSalary()
{
    // Mixes fields that the form can edit with values it cannot show: a gender missing from its
    // list, a joining date that is no date, and the status, remarks and leaving date that belong
    // to the status dialog.
    StaffModel s = person(1);
    s.basicSalary = 15000;
    s.status = u"retired"_s;
    s.remarks = u"Age"_s;
    s.resignedAt = u"2026-01-05"_s;
    s.gender = u"Unknown"_s;
    s.dob = u"1990-05-14"_s;
    s.joinedAt = u"garbage"_s;
    s.address = u"Lalitpur"_s;
    s.isClassTeacher = true;
    s.assignedGrade = u"5"_s;
    s.assignedSection = u"B"_s;
    addStaff(s);
    StaffRegistrationScreen form(m_db->helper(), stored(s.id), [] {});
    form.show();
    // In an edit the fields are filled from the given record straight away, so no waiting is
    // needed. The salary is shown with a decimal part, and the form must be able to read that text
    // back when saving.
    QCOMPARE(form.findChild<QLineEdit *>(u"salaryField"_s)->text(), u"15000.0"_s);
    // "Unknown" is not among the choices, so none is selected. The stored value must still survive
    // the save, which is checked below.
    QCOMPARE(form.findChild<QComboBox *>(u"genderCombo"_s)->currentIndex(), -1);
    QCOMPARE(form.findChild<QPushButton *>(u"dobField"_s)->text(), u"2047-01-31"_s);
    QCOMPARE(form.findChild<QPushButton *>(u"joiningDateField"_s)->text(), u"Select Date"_s);
    QVERIFY(form.findChild<QComboBox *>(u"assignedGradeCombo"_s)->isVisible());
    form.findChild<QLineEdit *>(u"lastNameField"_s)->setText(u"Karki"_s);
    QSignalSpy done(&form, &StaffRegistrationScreen::saveFinished);
    form.findChild<QPushButton *>(u"saveButton"_s)->click();
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).toBool(), true);
    const StaffModel after = stored(s.id);
    QCOMPARE(after.lastName, u"Karki"_s);
    QCOMPARE(after.status, u"retired"_s);
    QCOMPARE(after.remarks, u"Age"_s);
    QCOMPARE(after.resignedAt, u"2026-01-05"_s);
    QCOMPARE(after.gender, u"Unknown"_s);
    QCOMPARE(after.address, u"Lalitpur"_s);
    QCOMPARE(after.basicSalary, 15000.0);
    QCOMPARE(after.assignedGrade, u"5"_s);
    QCOMPARE(after.dob, u"1990-05-14"_s);
    // The unreadable date appeared as not chosen, and saving replaces it with null. This differs
    // from the gender, which is kept.
    QVERIFY(after.joinedAt.isNull());
    // Still one row, so the edit changed the existing record and did not add another.
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM staff"_s).toInt(), 1);

    // An edit of a row that is gone is a failure, not a success.
    m_db->exec(u"DELETE FROM staff"_s);
    // A successful save empties the visible fields.
    QCOMPARE(form.findChild<QLineEdit *>(u"firstNameField"_s)->text(), QString());
    // The emptied fields are filled in again so that the save passes the form's own checks and the
    // failure comes from the missing record.
    form.findChild<QLineEdit *>(u"staffNoField"_s)->setText(u"2001"_s);
    form.findChild<QLineEdit *>(u"firstNameField"_s)->setText(u"Name01"_s);
    form.findChild<QLineEdit *>(u"phoneField"_s)->setText(u"9841000001"_s);
    form.findChild<QLineEdit *>(u"salaryField"_s)->setText(u"15000"_s);
    form.findChild<QPushButton *>(u"saveButton"_s)->click();
    QTRY_COMPARE(done.size(), 2);
    QCOMPARE(done.at(1).at(0).toBool(), false);
    QVERIFY(form.findChild<MessageBar *>(u"messageBar"_s)->text().startsWith(u"Error: "_s));
}

KOLVANE_TEST_MAIN(StaffScreensTest)
void StaffScreensTest::formEditKeepsPhotoWhenTheStoreFails()
{
    // Both paths are only text here; no such files are created, since the test compares the stored
    // names alone.
    StaffModel s = person(1);
    s.photoPath = u"old_photo.jpg"_s;
    s.docPath = u"old_doc.jpg"_s;
    addStaff(s);
    // A picked file that is no picture cannot be stored.
    QTemporaryDir dir;
    const QString notAPicture = dir.filePath(u"photo.jpg"_s);
    QFile file(notAPicture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    // Closed before the form uses it, so the buffered text is really on the disk. The name ends in
    // .jpg, which means that only the content can give the file away.
    file.close();

    StaffRegistrationScreen form(m_db->helper(), stored(s.id), [] {});
    form.show();
    // Answers the next file dialog with this path. It has to be set before the photo tile is
    // clicked, as the click opens that dialog.
    FileDialogs::setNextFileName(notAPicture);
    form.findChild<QToolButton *>(u"photoTile"_s)->click();
    form.findChild<QLineEdit *>(u"lastNameField"_s)->setText(u"Karki"_s);
    QSignalSpy done(&form, &StaffRegistrationScreen::saveFinished);
    form.findChild<QPushButton *>(u"saveButton"_s)->click();
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(done.at(0).at(0).toBool(), false);
    auto *bar = form.findChild<MessageBar *>(u"messageBar"_s);
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    QVERIFY2(bar->text().contains(u"The photo could not be stored"_s), qPrintable(bar->text()));
    const StaffModel after = stored(s.id);
    // The old names stay in place, so a failed replacement does not cost the record the photo or
    // the document it already had.
    QCOMPARE(after.photoPath, u"old_photo.jpg"_s);
    QCOMPARE(after.docPath, u"old_doc.jpg"_s);
    // The changed last name is not stored either: when the photo fails, the whole save is given up
    // and no part of the edit is written.
    QVERIFY(after.lastName != u"Karki"_s);
}

#include "tst_staff_screens.moc"
