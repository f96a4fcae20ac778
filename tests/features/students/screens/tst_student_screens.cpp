/*
 * Drives the student list, profile dialog, status dialog and CSV import as a user would, through
 * widgets looked up by object name, and checks what they show and what reaches the database. A
 * fresh database is made before each test and dropped after it, so row counts and footers can be
 * stated exactly. Data about the user and photos comes through callbacks that return futures,
 * which lets a test answer at once, with nothing, with an error or late. Since loading is
 * asynchronous, checks that depend on it wait with QTRY macros or a signal spy before plain
 * comparisons follow.
 */
#include <memory>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QPromise>
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include "../StudentTestFixture.h"
#include "common/TestMain.h"
#include "component/DataImportComponent.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/utils/AppError.h"
#include "features/students/controllers/StudentListController.h"
#include "features/students/screens/StudentListScreen.h"
#include "features/students/screens/StudentProfileDialog.h"
#include "features/students/screens/StudentStatusDialog.h"

using namespace Qt::StringLiterals;

class StudentScreensTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    // QtTest calls this after the test function has returned, so screens held as locals are
    // already destroyed when the database they were given goes away.
    void cleanup() { m_db.reset(); }

    void searchFiltersAndPagingOf31Students();
    void rowsActOnAndPictureTheStudentTheyShowNow();
    void guardedActionsFollowPermissions_data();
    void guardedActionsFollowPermissions();
    void initialFilterFromTheRouter();
    void profilePlaceholders();
    void profileLeftStudentAndMissingDocument();
    void statusDialogChecksAndStaysOpenOnFailure();
    void importNamesSkippedRowsAndKeepsTheCleanText();

private:
    // Builds and shows a list screen for the given user map. An empty optional means that the
    // screen starts without that filter.
    std::unique_ptr<StudentListScreen> openList(const QVariantMap &user, const std::optional<QString> &search = {},
                                                const std::optional<QString> &grade = {});
    std::unique_ptr<StudentTestDatabase> m_db;
};

// Runs before each test and before each data row. Removing the stored photo preference matters
// because settings outlive the database: a toggle made in one test would otherwise hide the photo
// column in the next.
void StudentScreensTest::init()
{
    m_db = std::make_unique<StudentTestDatabase>();
    QSettings().remove(u"show_student_photos"_s);
}

std::unique_ptr<StudentListScreen> StudentScreensTest::openList(const QVariantMap &user,
                                                                const std::optional<QString> &search,
                                                                const std::optional<QString> &grade)
{
    // The user future is ready at once but the screen may still handle it later, so callers wait
    // for access().isLoaded() before they check buttons. The photo loader answers with empty
    // bytes, as for a photo that is not there.
    auto screen = std::make_unique<StudentListScreen>(
        m_db->db(), [] {}, [](const StudentModel &) {}, search, grade, std::nullopt,
        [user] { return QtFuture::makeReadyFuture(std::optional<QVariantMap>(user)); },
        [](const QString &) { return QtFuture::makeReadyFuture(QByteArray()); });
    screen->resize(1100, 760);
    // The screen must really be shown, because isVisible() is false for children of a hidden
    // window. It must also be the active window for the focus checks on the search box.
    screen->show();
    QApplication::setActiveWindow(screen.get());
    return screen;
}

void StudentScreensTest::searchFiltersAndPagingOf31Students()
{
    const QString family = m_db->addFamily(u"Hari"_s, u"9841000000"_s);
    // Kid01 to Kid20 go to class 10 and Kid21 to Kid31 to class 2, so a class filter on 2 leaves
    // 11. The two-digit padding makes a search for "kid2" miss Kid02.
    for (int i = 1; i <= 31; ++i)
        m_db->addStudent({{u"first_name"_s, u"Kid%1"_s.arg(i, 2, 10, QChar(u'0'))}, {u"last_name"_s, u"Thapa"_s},
                          {u"grade"_s, i <= 20 ? u"10"_s : u"2"_s}, {u"section"_s, u"A"_s},
                          {u"roll_no"_s, QString::number(i)}, {u"parent_id"_s, family}});
    // The 32nd student has no class and is not active. It counts in the unfiltered total, drops
    // out under the "active" filter and adds no entry to the class filter.
    m_db->addStudent({{u"first_name"_s, u"Nograde"_s}, {u"status"_s, u"left"_s}});
    auto screen = openList({{u"role"_s, u"principal"_s}});
    auto *table = screen->findChild<QTableWidget *>(u"studentTable"_s);
    auto *footer = screen->findChild<QLabel *>(u"pageFooter"_s);
    auto *next = screen->findChild<QToolButton *>(u"nextPageButton"_s);
    auto *prev = screen->findChild<QToolButton *>(u"prevPageButton"_s);
    auto *search = screen->findChild<QLineEdit *>(u"searchField"_s);
    auto *grade = screen->findChild<QComboBox *>(u"gradeFilter"_s);
    auto *status = screen->findChild<QComboBox *>(u"statusFilter"_s);
    auto *clear = screen->findChild<QPushButton *>(u"clearFiltersButton"_s);
    QTRY_COMPARE(footer->text(), u"Showing 1 to 15 of 32 entries"_s);
    QCOMPARE(table->rowCount(), 15);
    // Class 10 comes before class 2 here and in the filter's entries.
    QCOMPARE(table->item(0, 3)->text(), u"10-A"_s);
    QCOMPARE(table->item(0, 5)->text(), u"9841000000"_s);
    QVERIFY(!prev->isEnabled());
    // Three entries: "All Class", "10" and "2".
    QCOMPARE(grade->count(), 3);
    QCOMPARE(grade->itemText(0), u"All Class"_s);
    QCOMPARE(grade->itemText(1), u"10"_s);
    QVERIFY(!clear->isVisible());

    // Status "active": 31 rows in pages of 15, 15 and 1.
    status->activated(status->findText(u"active"_s));
    QTRY_COMPARE(footer->text(), u"Showing 1 to 15 of 31 entries"_s);
    QVERIFY(clear->isVisible());
    // The filters' fold counts the ones set, though the page sets its boxes quietly.
    auto *fold = screen->findChild<QToolButton *>(u"filtersToggle"_s);
    QCOMPARE(fold->text(), u"Filters (1)"_s);
    // The footer is compared straight after the clicks, without waiting, so turning a page has to
    // work at once and not through a delayed reload. Two turns skip 30 rows and leave row 31 alone
    // on page 3.
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(footer->text(), u"Showing 31 to 31 of 31 entries"_s);
    QCOMPARE(table->rowCount(), 1);
    QVERIFY(!next->isEnabled());
    QVERIFY(prev->isEnabled());
    QCOMPARE(screen->findChild<QLabel *>(u"pageNumber"_s)->text(), u"3"_s);

    // A filter chosen on page 3 returns to page 1.
    grade->activated(grade->findText(u"2"_s));
    // Active students of class 2 are Kid21 to Kid31, which makes 11. Had the page stayed at 3, the
    // range would start past the end of the result.
    QTRY_COMPARE(footer->text(), u"Showing 1 to 11 of 11 entries"_s);
    QCOMPARE(fold->text(), u"Filters (2)"_s);

    // Typing filters at each key and the box keeps its focus.
    search->setFocus();
    QTRY_VERIFY(search->hasFocus());
    // The search ignores case and adds to the filters already set: Kid20 also contains "kid2" but
    // is in class 10, so 9 remain.
    QTest::keyClicks(search, u"kid2"_s);
    QTRY_COMPARE(footer->text(), u"Showing 1 to 9 of 9 entries"_s); // Kid21..Kid29
    QVERIFY(search->hasFocus());
    QTest::keyClicks(search, u"x"_s);
    // An empty result reads "0 to 0", not "1 to 0", and leaves no page to turn to in either
    // direction.
    QTRY_COMPARE(footer->text(), u"Showing 0 to 0 of 0 entries"_s);
    QVERIFY(!next->isEnabled() && !prev->isEnabled());

    // One click drops the search, class and status together. The total returns to 32, not 31,
    // which shows that the status filter went too.
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QTRY_COMPARE(footer->text(), u"Showing 1 to 15 of 32 entries"_s);
    QCOMPARE(grade->currentIndex(), 0);

    // The photo column follows the stored preference.
    QVERIFY(!table->isColumnHidden(0));
    QTest::mouseClick(screen->findChild<QToolButton *>(u"photoToggle"_s), Qt::LeftButton);
    QVERIFY(table->isColumnHidden(0));
    QCOMPARE(QSettings().value(u"show_student_photos"_s).toBool(), false);
}

namespace {

// Encodes a small single-colour picture. PNG is lossless, so the colour can be compared exactly,
// and with one colour throughout it does not matter how the picture is scaled before its centre is
// read.
QByteArray pngOf(const QColor &colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// A row's cells outlive the page they were made for: after a page turn the
// row's buttons act on the student it shows now, and a photo asked for the
// student it showed before never lands on it.
void StudentScreensTest::rowsActOnAndPictureTheStudentTheyShowNow()
{
    const QString family = m_db->addFamily(u"Hari"_s, u"9841000000"_s);
    for (int i = 1; i <= 20; ++i) {
        QVariantMap row{{u"first_name"_s, u"Kid%1"_s.arg(i, 2, 10, QChar(u'0'))},
                        {u"last_name"_s, u"Rai"_s},
                        {u"grade"_s, u"3"_s},
                        {u"roll_no"_s, QString::number(i)},
                        {u"parent_id"_s, family}};
        // With 15 rows to a page, students 1 and 16 are the first on pages 1 and 2. Both therefore
        // use table row 0, the cell where a late photo could land on the wrong student.
        if (i == 1 || i == 16)
            row.insert(u"photo_path"_s, u"photo%1.enc"_s.arg(i));
        m_db->addStudent(row);
    }
    // Photos come when the test says, in the order it says.
    std::vector<std::pair<QString, std::shared_ptr<QPromise<QByteArray>>>> asked;
    // The loader keeps a reference to the list of requests, so the list is declared first and
    // outlives the screen.
    StudentListScreen screen(
        m_db->db(), [] {}, [](const StudentModel &) {}, std::nullopt, std::nullopt, std::nullopt,
        [] { return QtFuture::makeReadyFuture(std::optional<QVariantMap>(QVariantMap{{u"role"_s, u"principal"_s}})); },
        [&asked](const QString &name) {
            auto promise = std::make_shared<QPromise<QByteArray>>();
            // A started promise reports isRunning() until it is finished, and that is how answer()
            // finds the requests still open. The shared pointer in the list keeps the promise
            // alive; destroying it unfinished would cancel the future.
            promise->start();
            asked.emplace_back(name, promise);
            return promise->future();
        });
    screen.resize(1100, 760);
    screen.show();
    auto *table = screen.findChild<QTableWidget *>(u"studentTable"_s);
    auto *footer = screen.findChild<QLabel *>(u"pageFooter"_s);
    QTRY_COMPARE(footer->text(), u"Showing 1 to 15 of 20 entries"_s);
    QTRY_VERIFY(screen.access().isLoaded());
    // Finishes the open requests for one photo name and leaves other names waiting. Requests
    // already finished are skipped, as they can take no further result.
    const auto answer = [&asked](const QString &name, const QColor &colour) {
        for (auto &[asked_name, promise] : asked) {
            if (asked_name == name && promise->future().isRunning()) {
                promise->addResult(pngOf(colour));
                promise->finish();
            }
        }
        // Lets pending events run before returning. The check after the late blue photo does not
        // wait, so a wrong repaint must have had its chance to happen by then.
        QCoreApplication::processEvents();
    };
    // Reads the middle pixel of the photo in the first row, away from edges that rounding or a
    // border might change.
    const auto centre = [table] {
        const QPixmap picture = qobject_cast<QLabel *>(table->cellWidget(0, 0))->pixmap();
        return picture.toImage().pixelColor(picture.width() / 2, picture.height() / 2);
    };
    // A QPointer turns null when its widget is deleted, so the comparison after the page turn
    // cannot match a new widget that happens to reuse the old address.
    const QPointer<QWidget> firstRowActions = table->cellWidget(0, 6);

    QTest::mouseClick(screen.findChild<QToolButton *>(u"nextPageButton"_s), Qt::LeftButton);
    QCOMPARE(footer->text(), u"Showing 16 to 20 of 20 entries"_s);
    QCOMPARE(table->rowCount(), 5);
    QCOMPARE(table->item(0, 2)->text(), u"Kid16 Rai"_s);
    // The row kept its widgets: a page turn only gives them new texts.
    QCOMPARE(table->cellWidget(0, 6), firstRowActions.data());
    answer(u"photo16.enc"_s, Qt::red);
    QTRY_COMPARE(centre(), QColor(Qt::red));
    answer(u"photo1.enc"_s, Qt::blue); // late, for the row's earlier student
    QCOMPARE(centre(), QColor(Qt::red));

    // The answer is set before the click because the confirmation is asked during it. Kid16 in the
    // question shows that the reused button no longer refers to Kid01.
    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(table->cellWidget(0, 6)->findChild<QToolButton *>(u"deleteAction"_s), Qt::LeftButton);
    QCOMPARE(MessageBoxes::lastText(), u"Remove Kid16?"_s);
    // After a delete from page 2 the list is back on page 1 with 19 students. The removed row
    // stays in the table and is only marked as deleted.
    QTRY_COMPARE(footer->text(), u"Showing 1 to 15 of 19 entries"_s);
    QCOMPARE(m_db->scalar(u"SELECT first_name FROM students WHERE is_deleted = 1"_s).toString(), u"Kid16"_s);
}

// Each row gives a user and what that user may do. The test body runs once per row, with a
// database of its own.
void StudentScreensTest::guardedActionsFollowPermissions_data()
{
    QTest::addColumn<QVariantMap>("user");
    QTest::addColumn<bool>("mayRegister");
    QTest::addColumn<bool>("mayStatus");
    QTest::addColumn<bool>("mayDelete");
    // The principal may do everything without a permissions entry, and the capital P shows that
    // the role is compared without regard to case.
    QTest::newRow("principal, any case") << QVariantMap{{u"role"_s, u"Principal"_s}} << true << true << true;
    QTest::newRow("staff without keys") << QVariantMap{{u"role"_s, u"staff"_s}} << false << false << false;
    // The stored value is a JSON string whose content is itself a JSON object, so it has to be
    // decoded twice. One key allows registering and the other deleting; with no status key, that
    // action stays closed.
    QTest::newRow("keys in twice-encoded JSON")
        << QVariantMap{{u"role"_s, u"teacher"_s},
                       {u"permissions"_s, u"\"{\\\"reg_admission\\\":true,\\\"can_delete_all\\\":true}\""_s}}
        << true << false << true;
    // Only a JSON boolean counts as a grant, so the text "true" does not open the status action.
    // The admin role gives no rights by itself either.
    QTest::newRow("text true grants nothing")
        << QVariantMap{{u"role"_s, u"admin"_s}, {u"permissions"_s, u"{\"can_update_status\":\"true\"}"_s}} << false
        << false << false;
}

void StudentScreensTest::guardedActionsFollowPermissions()
{
    QFETCH(QVariantMap, user);
    QFETCH(bool, mayRegister);
    QFETCH(bool, mayStatus);
    QFETCH(bool, mayDelete);
    m_db->addStudent({{u"first_name"_s, u"Asha"_s}});
    auto screen = openList(user);
    // Rows and permissions arrive separately, so both are awaited before any button is judged.
    QTRY_COMPARE(screen->findChild<QTableWidget *>(u"studentTable"_s)->rowCount(), 1);
    QTRY_VERIFY(screen->access().isLoaded());
    // The row's own buttons: replaced cell widgets are deleted later.
    auto action = [&](const QString &name) {
        return screen->findChild<QTableWidget *>(u"studentTable"_s)->cellWidget(0, 6)->findChild<QToolButton *>(name);
    };
    QCOMPARE(screen->findChild<QPushButton *>(u"registerButton"_s)->isEnabled(), mayRegister);
    // Editing a student hangs on the same permission as registering one.
    QCOMPARE(action(u"editAction"_s)->isEnabled(), mayRegister);
    auto *status = action(u"statusAction"_s);
    QCOMPARE(status->isEnabled(), mayStatus);
    QCOMPARE(status->toolTip(), mayStatus ? u"Change Status"_s : u"Access Denied: Missing Permission"_s);
    QCOMPARE(action(u"deleteAction"_s)->isEnabled(), mayDelete);
    // Viewing needs no permission, so it stays enabled even for staff without keys.
    QVERIFY(action(u"viewAction"_s)->isEnabled());
    if (mayDelete) {
        MessageBoxes::setNextAnswer(QMessageBox::Yes);
        QTest::mouseClick(action(u"deleteAction"_s), Qt::LeftButton);
        // The student leaves the list while its record stays, flagged as deleted.
        QTRY_COMPARE(screen->findChild<QTableWidget *>(u"studentTable"_s)->rowCount(), 0);
        QCOMPARE(MessageBoxes::lastText(), u"Remove Asha?"_s);
        QCOMPARE(m_db->scalar(u"SELECT is_deleted FROM students"_s).toInt(), 1);
    }
}

void StudentScreensTest::initialFilterFromTheRouter()
{
    m_db->addStudent({{u"first_name"_s, u"Asha"_s}, {u"grade"_s, u"1"_s}, {u"roll_no"_s, u"7"_s}});
    m_db->addStudent({{u"first_name"_s, u"Bina"_s}, {u"grade"_s, u"1"_s}, {u"roll_no"_s, u"8"_s}});
    // The search text "7" finds Asha by roll number, and both filters apply to the first load. The
    // search box must show the text, or the user could not see why the list is short.
    auto screen = openList({{u"role"_s, u"staff"_s}}, u"7"_s, u"1"_s);
    auto *footer = screen->findChild<QLabel *>(u"pageFooter"_s);
    QTRY_COMPARE(footer->text(), u"Showing 1 to 1 of 1 entries"_s);
    QCOMPARE(screen->findChild<QLineEdit *>(u"searchField"_s)->text(), u"7"_s);
    // No student is in class 12, so the combo box has no entry to select and stays on index 0. The
    // filter still applies, which is why the clear button must be visible: it is the way out of an
    // empty list.
    auto unknown = openList({{u"role"_s, u"staff"_s}}, std::nullopt, u"12"_s);
    auto *unknownFooter = unknown->findChild<QLabel *>(u"pageFooter"_s);
    QTRY_COMPARE(unknownFooter->text(), u"Showing 0 to 0 of 0 entries"_s);
    QTRY_VERIFY(!unknown->controller()->isLoading());
    QCOMPARE(unknown->findChild<QComboBox *>(u"gradeFilter"_s)->currentIndex(), 0);
    auto *clear = unknown->findChild<QPushButton *>(u"clearFiltersButton"_s);
    QVERIFY(clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    QTRY_COMPARE(unknownFooter->text(), u"Showing 1 to 2 of 2 entries"_s);
}

void StudentScreensTest::profilePlaceholders()
{
    // Mixes fields that are absent, stored empty and stored in an unexpected form, since the
    // dialog treats them differently: an absent religion reads N/A, while an empty blood group
    // stays empty.
    StudentModel s = StudentModel::fromMap({{u"id"_s, u"s1"_s}, {u"first_name"_s, u"Asha"_s},
                                            {u"last_name"_s, u"Rai"_s}, {u"status"_s, u"hold"_s},
                                            {u"admission_date"_s, u""_s}, {u"dob_bs"_s, u"12/05/2024"_s},
                                            {u"blood_group"_s, u""_s}, {u"photo_path"_s, u"missing.enc"_s}});
    int reads = 0;
    StudentProfileDialog dialog(s, [&](const QString &) {
        ++reads;
        return QtFuture::makeReadyFuture(QByteArray());
    });
    dialog.show();
    auto text = [&](const char *name) { return dialog.findChild<QLabel *>(QString::fromLatin1(name))->text(); };
    QCOMPARE(text("profileName"), u"Asha Rai"_s);
    QCOMPARE(text("statusBadge"), u"HOLD"_s);
    // A status other than the usual ones is shown in capitals and keeps the green tone; the test
    // for a student who left expects red.
    QCOMPARE(dialog.findChild<QLabel *>(u"statusBadge"_s)->property("tone").toString(), u"green"_s);
    QCOMPARE(text("genderBadge"), u"GENDER: OTHER"_s);
    QCOMPARE(text("batchBadge"), u"BATCH: N/A"_s);
    QCOMPARE(text("admissionDate"), u"N/A"_s);
    // The exit date and remarks divider are not created at all for this student, so they are
    // looked up for existence and not for visibility.
    QVERIFY(!dialog.findChild<QLabel *>(u"exitDate"_s));
    QVERIFY(!dialog.findChild<QFrame *>(u"remarksDivider"_s));
    QCOMPARE(text("gradeValue"), u"-"_s);
    QCOMPARE(text("sectionValue"), u"-"_s);
    QCOMPARE(text("rollValue"), u"N/A"_s);
    QCOMPARE(text("regValue"), u"N/A"_s);
    QCOMPARE(text("fatherValue"), u"N/A"_s);
    QCOMPARE(text("contactValue"), QString());
    QCOMPARE(text("emailValue"), u"N/A"_s);
    QCOMPARE(text("dobValue"), u"12/05/2024"_s); // not a date: shown as stored
    QCOMPARE(text("bloodValue"), QString());     // stored empty: shown empty
    QCOMPARE(text("religionValue"), u"N/A"_s);
    QCOMPARE(text("heightWeightValue"), u"- / -"_s);
    // A photo the store does not have ends on the placeholder, not a spinner.
    auto *photo = dialog.findChild<QStackedWidget *>(u"photoBox"_s);
    QTRY_COMPARE(photo->currentWidget()->objectName(), u"photoPlaceholder"_s);
    // One read means that an empty answer is final and the photo is not asked for again.
    QCOMPARE(reads, 1);
    // No document name: no chip, and the certificate view cannot be reached.
    QVERIFY(!dialog.findChild<QPushButton *>(u"documentChip"_s)->isVisible());
    dialog.setShowDocument(true);
    QVERIFY(!dialog.showsDocument());
}

void StudentScreensTest::profileLeftStudentAndMissingDocument()
{
    // The stored "Left" is capitalised, yet it must still bring the red tone and the exit date.
    StudentModel s = StudentModel::fromMap({{u"id"_s, u"s2"_s}, {u"first_name"_s, u"Bina"_s}, {u"status"_s, u"Left"_s},
                                            {u"admission_date"_s, u"2024-04-14T10:00:00.000"_s},
                                            {u"exit_date"_s, u"2025-01-01T09:00:00.000"_s},
                                            {u"remarks"_s, u"Moved to Pokhara"_s},
                                            {u"dob_doc_path"_s, u"doc.enc"_s}, {u"batch"_s, u"2081"_s}});
    StudentProfileDialog dialog(s, [](const QString &) { return QtFuture::makeReadyFuture(QByteArray()); });
    dialog.show();
    QCOMPARE(dialog.findChild<QLabel *>(u"statusBadge"_s)->text(), u"LEFT"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"statusBadge"_s)->property("tone").toString(), u"red"_s);
    QVERIFY(dialog.findChild<QLabel *>(u"exitDate"_s));
    // Only the ending is compared: the batch follows the admission date after a comma, however the
    // date itself is written.
    QVERIFY(dialog.findChild<QLabel *>(u"admissionDate"_s)->text().endsWith(u", 2081"_s));
    QCOMPARE(dialog.findChild<QLabel *>(u"remarksValue"_s)->text(), u"Moved to Pokhara"_s);
    auto *chip = dialog.findChild<QPushButton *>(u"documentChip"_s);
    QVERIFY(chip->isVisible());
    QCOMPARE(chip->text(), u"View Document"_s);
    // The chip switches between the two views, and its text names the view that a click leads to.
    // The loader returns no bytes, so the document view ends on the missing panel.
    QTest::mouseClick(chip, Qt::LeftButton);
    QVERIFY(dialog.showsDocument());
    QCOMPARE(chip->text(), u"View Profile"_s);
    QTRY_VERIFY(dialog.findChild<QWidget *>(u"documentMissingPanel"_s)->isVisible());
    QTest::mouseClick(dialog.findChild<QPushButton *>(u"profileCrumb"_s), Qt::LeftButton);
    QVERIFY(!dialog.showsDocument());
}

void StudentScreensTest::statusDialogChecksAndStaysOpenOnFailure()
{
    StudentModel s = StudentModel::fromMap({{u"id"_s, u"s3"_s}, {u"first_name"_s, u"Asha"_s}, {u"status"_s, u"Active"_s}});
    QStringList calls;
    bool fail = true;
    // Records each submission as status, remarks and exit date, joined by bars. Four characters
    // are enough for the year or for the word "null", which stands for no date. Both returns yield
    // a QFuture<void>, as the lambda's deduced return type requires.
    StudentStatusDialog dialog(s, [&](const QString &status, const QString &remarks, const std::optional<QString> &exit) {
        calls << status + u'|' + remarks + u'|' + exit.value_or(u"null"_s).left(4);
        if (fail)
            return QtFuture::makeExceptionalFuture(std::make_exception_ptr(AppError(u"disk is full"_s)));
        return QtFuture::makeReadyFuture();
    });
    dialog.show();
    auto *combo = dialog.findChild<QComboBox *>(u"statusCombo"_s);
    auto *confirm = dialog.findChild<QPushButton *>(u"confirmButton"_s);
    auto *remarks = dialog.findChild<QPlainTextEdit *>(u"remarksField"_s);
    // A stored status outside the list: nothing chosen, the exit date is asked for.
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(dialog.findChild<QPushButton *>(u"exitDateField"_s)->isVisible());
    // Remarks of spaces alone count as empty. Both errors show together, and the callback must not
    // run while a field is invalid.
    remarks->setPlainText(u"   "_s);
    QTest::mouseClick(confirm, Qt::LeftButton);
    QVERIFY(dialog.findChild<QLabel *>(u"statusError"_s)->isVisible());
    QCOMPARE(dialog.findChild<QLabel *>(u"statusError"_s)->text(), u"Field required"_s);
    QCOMPARE(dialog.findChild<QLabel *>(u"remarksError"_s)->text(), u"Remarks are compulsory for tracking history"_s);
    QVERIFY(calls.isEmpty());

    // An active student has no exit date: the field disappears and the callback receives an empty
    // optional, recorded as "null".
    combo->activated(combo->findText(u"active"_s));
    QVERIFY(!dialog.findChild<QPushButton *>(u"exitDateField"_s)->isVisible());
    remarks->setPlainText(u"  back after leave  "_s);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The failure arrives through the future. Its message is shown in the dialog, which stays open
    // so that the typed remarks are not lost.
    QTRY_VERIFY(dialog.findChild<QLabel *>(u"updateError"_s)->isVisible());
    QCOMPARE(dialog.findChild<QLabel *>(u"updateError"_s)->text(), u"disk is full"_s);
    QVERIFY(dialog.isVisible());
    QCOMPARE(calls, QStringList{u"active|back after leave|null"_s});

    // The second try uses the same dialog without retyping the remarks, so it also shows that a
    // failure leaves the confirm button usable. The exit date was not picked and defaults to
    // today, hence the current year.
    fail = false;
    combo->activated(combo->findText(u"left"_s));
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(calls.last(), u"left|back after leave|"_s + QString::number(QDate::currentDate().year()));
}

KOLVANE_TEST_MAIN(StudentScreensTest)
#include "tst_student_screens.moc"

void StudentScreensTest::importNamesSkippedRowsAndKeepsTheCleanText()
{
    auto screen = openList({{u"role"_s, u"principal"_s}});
    auto *button = screen->findChild<DataImportComponent *>(u"importButton"_s);
    auto *bar = screen->findChild<MessageBar *>();
    QVERIFY(button && bar);
    // Runs one import from start to end. The file is closed first so that its content is on disk
    // when read, and the spy is connected before the pick so that it can see the finish signal.
    // The same path is overwritten on each call.
    auto upload = [&](const QByteArray &csv) {
        const QString path = m_db->dir() + u"/students.csv"_s;
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(csv);
        file.close();
        QSignalSpy finished(button, &DataImportComponent::importFinished);
        FileDialogs::setNextFileName(path);
        button->pickFile();
        QVERIFY(finished.wait(10000));
    };

    // 50 rows: line 13 has no grade, line 40 a birth date in Bikram Sambat.
    QByteArray csv = "First Name*,Grade*,Parent Phone*,DOB (YYYY-MM-DD)\n";
    for (int i = 0; i < 50; ++i) {
        const int line = i + 2;
        const QByteArray grade = line == 13 ? "" : "1";
        // 2068-01-10 is a well-formed date, so its format alone does not give it away; it is
        // refused for lying after today.
        const QByteArray dob = line == 40 ? "2068-01-10" : "2012-03-04";
        // Adding 10 keeps the suffix at two digits, from 10 to 59, so the phone numbers all have
        // ten digits and differ from each other.
        csv += "Kid" + QByteArray::number(i) + "," + grade + ",98410000" + QByteArray::number(10 + i) + "," + dob
            + "\n";
    }
    upload(csv);
    // Two bad rows do not stop the other 48 from being stored, and the bar warns instead of
    // reporting plain success.
    QCOMPARE(m_db->count(u"students"_s), 48);
    QCOMPARE(bar->kind(), MessageBar::Kind::Warning);
    const QString text = bar->text();
    QVERIFY2(text.contains(u"48 added, 0 updated, 2 skipped"_s), qPrintable(text));
    QVERIFY2(text.contains(u"line 13: Grade* empty"_s), qPrintable(text));
    QVERIFY2(text.contains(u"line 40: DOB (YYYY-MM-DD): 2068-01-10 is after today"_s), qPrintable(text));

    // Every row landing keeps the plain success text.
    upload("First Name*,Grade*,Parent Phone*\nAsha,2,9841999999\n");
    QCOMPARE(bar->kind(), MessageBar::Kind::Success);
    QCOMPARE(bar->text(), u"Data imported successfully!"_s);

    // The staff file given to the student import stores nothing and says why.
    upload("Staff Type,First Name,Phone\nTeaching,Ram,9800000001\n");
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    QVERIFY2(bar->text().startsWith(u"Import Failed: "_s), qPrintable(bar->text()));
    QVERIFY2(bar->text().contains(u"not a student import file"_s), qPrintable(bar->text()));
    // 48 from the first file and 1 from the second; the staff file added nothing.
    QCOMPARE(m_db->count(u"students"_s), 49);
}
