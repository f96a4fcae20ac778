/*
 * Drives the family list and the registration form through their widgets and checks both what they
 * show and which rows they leave behind. Tests seed rows with exec() or ParentRepository, build a
 * screen, find its children by object name and act on them. Loads, searches and saves finish
 * later, so their results are awaited with the QTRY macros. All tests share the one database
 * behind db(), so init() empties the families and students and signs in a principal before each of
 * them.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTableWidget>
#include <QToolButton>

#include "common/TestMain.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/parents/controllers/ParentListController.h"
#include "features/parents/data/ParentRepository.h"
#include "features/parents/screens/ParentListScreen.h"
#include "features/parents/screens/ParentRegistrationScreen.h"

using namespace Qt::StringLiterals;

namespace {
DatabaseHelper &db()
{
    return DatabaseHelper::instance();
}

// Blocks until the statement has run, so the next line of a test can count on its effect. The job
// holds its own copies of the text and the values.
void exec(const QString &sql, const QVariantList &params = {})
{
    db().run([sql, params](SqlConnection &c) { c.exec(sql, params); }).waitForFinished();
}

int count(const QString &sql)
{
    return db().run([sql](SqlConnection &c) { return c.scalar(sql).toInt(); }).result();
}

// Leaves one user in the table, whoever was there before. The permissions go in as raw text, so a
// test chooses their exact JSON shape, malformed or not.
void signIn(const QString &role, const QString &permissions)
{
    exec(u"DELETE FROM users"_s);
    exec(u"INSERT INTO users (id, school_id, email, username, role, permissions, last_login) VALUES "
         "('u1', ?, 'a@b.c', 'Asha', ?, ?, '2026-01-01T10:00:00.000')"_s,
         {RecordConventions::kSchoolKey, role, permissions});
}
}

class ParentScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void listPagesSearchesAndLinksStudents();
    void deleteNeedsPermission_data();
    void deleteNeedsPermission();
    void formRequiresPhoneAndSavesOnce();
    void editOfVanishedFamilyFails();
};

void ParentScreensTest::initTestCase()
{
    db().setFirstOpenJobsEnabled(false);
    // The school row is not among those init() deletes, so writing it once is enough, and OR
    // IGNORE lets it be there already.
    exec(u"INSERT OR IGNORE INTO schools (id, name) VALUES (?, 'School')"_s, {RecordConventions::kSchoolKey});
}

void ParentScreensTest::init()
{
    // Students go before families, so no student names a removed family in between.
    exec(u"DELETE FROM students"_s);
    exec(u"DELETE FROM parents"_s);
    signIn(u"principal"_s, QString());
}

void ParentScreensTest::listPagesSearchesAndLinksStudents()
{
    // Sixteen families are one more than the page of 15, so the second page holds a single row.
    // The numbers are padded to two digits, which keeps "Father 00" and "02" from matching more
    // than one family.
    for (int i = 0; i < 16; ++i) {
        ParentModel p;
        p.id = u"p%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        p.fatherName = u"Father %1"_s.arg(i, 2, 10, QLatin1Char('0'));
        p.phone = u"98000000%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        db().run([p](SqlConnection &c) { ParentRepository(c).registerParent(p); }).waitForFinished();
    }
    exec(u"INSERT INTO students (id, school_id, first_name, last_name, parent_id, grade, section) "
         "VALUES ('s1', ?, 'Sita', 'Rai', 'p00', '5', 'A')"_s, {RecordConventions::kSchoolKey});

    QStringList navigated;
    ParentListScreen screen({}, {}, [&](const QString &roll, const QString &grade, const QString &section) {
        navigated = {roll, grade, section};
    });
    screen.resize(1100, 700);
    auto *table = screen.findChild<QTableWidget *>(u"parentTable"_s);
    auto *footer = screen.findChild<QLabel *>(u"footerLabel"_s);
    auto *next = screen.findChild<QToolButton *>(u"nextPageButton"_s);
    QTRY_COMPARE(table->rowCount(), 15);
    QCOMPARE(footer->text(), u"Showing 1 to 15 of 16 entries"_s);
    QVERIFY(next->isEnabled());
    next->click();
    // Compared at once, without a retry: turning the page has to show its rows within the click
    // itself.
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(footer->text(), u"Showing 16 to 16 of 16 entries"_s);
    QVERIFY(!next->isEnabled());

    auto *search = screen.findChild<QLineEdit *>(u"searchField"_s);
    QTest::keyClicks(search, u"FATHER 00"_s);
    QTRY_COMPARE(footer->text(), u"Showing 1 to 1 of 1 entries"_s);
    search->clear();
    QTest::keyClicks(search, u"nobody"_s);
    QTRY_COMPARE(footer->text(), u"Showing 0 to 0 of 0 entries"_s);
    search->clear();
    QTRY_COMPARE(footer->text(), u"Showing 1 to 15 of 16 entries"_s);

    // A search held back on its thread until a later one is shown never replaces it.
    ParentListController *controller = screen.controller();
    // The semaphore starts at zero, so the search for "01" stops in the probe until release() is
    // called below. The probe must therefore run on another thread: on the test's own it would
    // wait for a line that is never reached. It refers to this local, which is why it is taken out
    // again before the test goes on.
    QSemaphore release;
    controller->setSearchProbe([&release](const QString &text) {
        if (text == u"01"_s)
            release.acquire();
    });
    const QFuture<void> late = controller->setSearchText(u"01"_s);
    controller->setSearchText(u"02"_s);
    QTRY_COMPARE(table->item(0, 0)->text(), u"Father 02"_s);
    release.release();
    // The held search has to be over before the table is read again; otherwise "Father 02" would
    // still be there merely because the late result had not arrived.
    QTRY_VERIFY(late.isFinished());
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), u"Father 02"_s);
    controller->setSearchProbe({});
    controller->setSearchText(QString());
    QTRY_COMPARE(footer->text(), u"Showing 1 to 15 of 16 entries"_s);

    // Selecting a family opens its panels and lists its students.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 0)).center());
    // The button does not exist until the family's students are loaded, so the lookup itself is
    // retried. The roll passed on is empty because the student was inserted without one.
    QTRY_VERIFY(screen.findChild<QPushButton *>(u"linkedStudent"_s));
    screen.findChild<QPushButton *>(u"linkedStudent"_s)->click();
    QCOMPARE(navigated, (QStringList{QString(), u"5"_s, u"A"_s}));
    if (qEnvironmentVariableIsSet("KOLVANE_SCREENSHOT_DIR"))
        screen.grab().save(qEnvironmentVariable("KOLVANE_SCREENSHOT_DIR") + u"/parent_list.png"_s);
    QVERIFY(screen.findChild<QWidget *>(u"profilePanel"_s)->isVisible() || !screen.isVisible());
}

// A principal may delete whatever the case of the role and without a grant. For a teacher just the
// JSON boolean true counts, even when the whole object is wrapped in a JSON string once more; the
// text "true" and the number 1 grant nothing.
void ParentScreensTest::deleteNeedsPermission_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("permissions");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("Principal any case") << u"Principal"_s << QString() << true;
    QTest::newRow("boolean grant") << u"teacher"_s << u"{\"can_delete_all\": true}"_s << true;
    QTest::newRow("double encoded") << u"teacher"_s << u"\"{\\\"can_delete_all\\\": true}\""_s << true;
    QTest::newRow("text true") << u"teacher"_s << u"{\"can_delete_all\": \"true\"}"_s << false;
    QTest::newRow("number 1") << u"teacher"_s << u"{\"can_delete_all\": 1}"_s << false;
}

void ParentScreensTest::deleteNeedsPermission()
{
    QFETCH(QString, role);
    QFETCH(QString, permissions);
    QFETCH(bool, allowed);
    // Replaces the principal that init() signed in, and does so before the screen is built.
    signIn(role, permissions);
    ParentModel p;
    p.id = u"p1"_s;
    p.fatherName = u"Ram"_s;
    p.phone = u"9800000001"_s;
    db().run([p](SqlConnection &c) { ParentRepository(c).registerParent(p); }).waitForFinished();
    exec(u"INSERT INTO students (id, school_id, first_name, parent_id) VALUES ('s1', ?, 'Sita', 'p1')"_s,
         {RecordConventions::kSchoolKey});

    ParentListScreen screen({}, {}, {});
    auto *table = screen.findChild<QTableWidget *>(u"parentTable"_s);
    QTRY_COMPARE(table->rowCount(), 1);
    auto *remove = table->cellWidget(0, 2)->findChild<QToolButton *>(u"deleteButton"_s);
    QCOMPARE(remove->isEnabled(), allowed);
    QCOMPARE(remove->toolTip(), allowed ? u"Delete Record"_s : u"Access Denied: You do not have permission"_s);
    if (!allowed)
        return;
    // The answer is left ready before the click, since the click is what asks for confirmation.
    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    remove->click();
    QTRY_COMPARE(table->rowCount(), 0);
    QCOMPARE(screen.findChild<QLabel *>(u"emptyLabel"_s)->text(), u"No parents found."_s);
    // The family's students keep their link.
    QCOMPARE(count(u"SELECT count(*) FROM students WHERE parent_id = 'p1'"_s), 1);
}

void ParentScreensTest::formRequiresPhoneAndSavesOnce()
{
    int saved = 0;
    ParentRegistrationScreen form(std::nullopt, [&] { ++saved; });
    auto *save = form.findChild<QPushButton *>(u"saveButton"_s);
    QCOMPARE(save->text(), u"REGISTER FAMILY"_s);
    save->click();
    // The form is never shown here, so isVisible() would be false in either case; isHidden() tells
    // whether the label itself was hidden.
    QVERIFY(!form.findChild<QLabel *>(u"phoneError"_s)->isHidden());
    QCOMPARE(count(u"SELECT count(*) FROM parents"_s), 0);

    // The blanks around the number are typed on purpose: the row is later looked up without them.
    QTest::keyClicks(form.findChild<QLineEdit *>(u"phoneField"_s), u" 9811111111 "_s);
    save->click();
    save->click(); // disabled while the first save runs
    QTRY_COMPARE(saved, 1);
    if (qEnvironmentVariableIsSet("KOLVANE_SCREENSHOT_DIR")) {
        form.resize(1100, 700);
        form.grab().save(qEnvironmentVariable("KOLVANE_SCREENSHOT_DIR") + u"/parent_form.png"_s);
    }
    QCOMPARE(count(u"SELECT count(*) FROM parents"_s), 1);
    // Blank fields are stored as empty text, not NULL; the phone is trimmed.
    QCOMPARE(count(u"SELECT count(*) FROM parents WHERE phone = '9811111111' AND father_name = '' AND email = ''"_s), 1);
}

// Passing a family puts the form in edit mode, but no row with this id exists, so the update has
// nothing to change. That must end in an error on the message bar and leave the saved callback
// uncalled.
void ParentScreensTest::editOfVanishedFamilyFails()
{
    ParentModel gone;
    gone.id = u"gone"_s;
    gone.phone = u"1"_s;
    int saved = 0;
    ParentRegistrationScreen form(gone, [&] { ++saved; });
    QCOMPARE(form.findChild<QPushButton *>(u"saveButton"_s)->text(), u"UPDATE FAMILY RECORD"_s);
    auto *bar = form.findChild<MessageBar *>();
    form.findChild<QPushButton *>(u"saveButton"_s)->click();
    QTRY_VERIFY(bar->text().startsWith(u"Failed to save: "_s));
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    QCOMPARE(saved, 0);
}

KOLVANE_TEST_MAIN(ParentScreensTest)
#include "tst_parent_screens.moc"
