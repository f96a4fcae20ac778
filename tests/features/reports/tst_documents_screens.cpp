/*
 * Drives the mark sheet and certificate screens through their own widgets over a fixture database,
 * then checks the rows, footers, selections and exported PDFs. Qt calls init() before and
 * cleanup() after each test function. A test first seeds students and results through the fixture
 * and then opens a screen, because the screen reads them from that database. The free helpers find
 * widgets by object name or type and read or change them. Lists load some time after the action
 * that asks for them, so the tests wait on a signal count before they read the table.
 */
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "DocumentsFixture.h"
#include "common/TestMain.h"
#include "component/IconActionDelegate.h"
#include "component/DataListComponent.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "core/utils/DesktopServices.h"
#include "features/dashboard/screens/PageRouter.h"
#include "features/dashboard/utils/SidebarMenu.h"
#include "features/reports/controllers/DocumentController.h"
#include "features/reports/screens/CertificateGenerationScreen.h"
#include "features/reports/screens/MarksheetGenerationScreen.h"

using namespace Qt::StringLiterals;

namespace {
using Student = DocumentsFixture::Student;

// Searches the whole tree below parent and stops the program through qFatal when nothing matches,
// so callers use the result without a null check. A null name matches an object of type T whatever
// its name.
template<class T = QWidget>
T *child(QWidget *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

QString footer(QWidget *screen) { return child<QLabel>(screen, u"pageFooter"_s)->text(); }
// Matches by type alone and gives the first table in the screen's tree. Row numbers passed to the
// helpers count what the table holds at that moment, after filter and page: row 0 on the second
// page is the 16th entry at 15 per page.
QTableWidget *table(QWidget *screen) { return screen->findChild<QTableWidget *>(); }

QStringList column(QWidget *screen, int col)
{
    QStringList out;
    QTableWidget *t = table(screen);
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, col)->text();
    return out;
}

// Column 4 holds the status badge.
QStringList badges(QWidget *screen)
{
    QStringList out;
    QTableWidget *t = table(screen);
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, 4)->text();
    return out;
}

QStringList rowsChoices(QWidget *screen)
{
    QStringList out;
    auto *box = child<QComboBox>(screen, u"rowsPerPage"_s);
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Setting the check state makes the table emit itemChanged, so the tick reaches listeners without
// a mouse event.
void tick(QWidget *screen, int row) { table(screen)->item(row, 0)->setCheckState(Qt::Checked); }

// setCurrentIndex signals only when the index changes, so choosing the entry already shown starts
// nothing. A missing text fails the test here, but QVERIFY2 returns from this helper only and the
// caller carries on.
void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

// Polls for up to three seconds while events are processed, so a dialog that opens from later work
// is still found. Hidden dialogs are passed over, and with several visible ones the last found
// wins. The result is null after the timeout, which is why callers verify it.
template<class T>
T *openDialog(QWidget *screen)
{
    T *dialog = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (T *d : screen->findChildren<T *>())
                if (d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        },
        3000);
    return shown ? dialog : nullptr;
}
} // namespace

class DocumentsScreensTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void routesAndSidebar();
    void refreshNeedsAnExam();
    void statusesAndResultFilter();
    void ticksSurviveFiltersAndExport();
    void pagePastTheEndShowsFirstPage();
    void classWithoutScaleSaysWhereToSetIt();
    void certificateRowsChoices_data();
    void certificateRowsChoices();
    void certificateSelectionAndDialogs();

private:
    MarksheetGenerationScreen *openMarksheets();
    CertificateGenerationScreen *openCertificates(const QString &type);
    void results(int count, const QString &grade = u"10"_s);

    // Must outlive page, since the screens are built on its database helper.
    std::unique_ptr<DocumentsFixture> f;
    // Owns the open screen. The pointers returned by openMarksheets() and openCertificates() are
    // borrowed and end with cleanup() or with the next open call.
    std::unique_ptr<QWidget> page;
    // Target folder for exported PDFs. Replacing it in init() deletes the folder of the test
    // before.
    std::unique_ptr<QTemporaryDir> out;
};

// Gives every test function, and every data row, a new database and folder. The two calls on
// classes act on state that outlives a test, so it is set again here;
// certificateSelectionAndDialogs() later relies on a file dialog count that starts at 0.
void DocumentsScreensTest::init()
{
    f = std::make_unique<DocumentsFixture>();
    out = std::make_unique<QTemporaryDir>();
    DesktopServices::recordCalls(true);
    FileDialogs::resetRecord();
}

// The screen goes first because it was given the fixture's database helper. Qt runs this after a
// failed test too.
void DocumentsScreensTest::cleanup()
{
    page.reset();
    f.reset();
}

// Returns once the exam filter has entries, because a test that chose an exam earlier would not
// find it. No exam is chosen yet, so no results are listed.
MarksheetGenerationScreen *DocumentsScreensTest::openMarksheets()
{
    auto *screen = new MarksheetGenerationScreen(f->db.helper());
    page.reset(screen);
    screen->resize(1100, 760);
    screen->show();
    // QTRY_VERIFY contains a bare return, which a function returning a pointer cannot hold, so it
    // sits in a void lambda. On a timeout the test is marked failed, yet the screen is still
    // returned.
    [&] { QTRY_VERIFY(child<QComboBox>(screen, u"examFilter"_s)->count() > 0); }();
    return screen;
}

// Unlike the mark sheet screen, this one loads its list without a choice by the user, so the wait
// is for the first load to be counted. The type selects the certificate: "character_cert" gives
// the title "Character Certificate Management".
CertificateGenerationScreen *DocumentsScreensTest::openCertificates(const QString &type)
{
    auto *screen = new CertificateGenerationScreen(f->db.helper(), type);
    page.reset(screen);
    screen->resize(1100, 760);
    screen->show();
    [&] { QTRY_COMPARE(screen->listLoads(), 1); }();
    return screen;
}

// Seeds students s1 to s<count> in one grade, section A, each with a result. Odd numbers pass and
// even ones fail: for i = 4 the student is "Student No4", roll 4, "Fail". Names and rolls share
// the number, which the search tests build on.
void DocumentsScreensTest::results(int count, const QString &grade)
{
    for (int i = 1; i <= count; ++i) {
        const QString id = u"s%1"_s.arg(i);
        f->student({id, u"Student"_s, u"No%1"_s.arg(i), grade, u"A"_s, QString::number(i)});
        f->result(id, grade, i % 2 ? u"Pass"_s : u"Fail"_s);
    }
}

// Checks that a principal can reach the three document pages and that both menu entries with the
// key "mark_sheets" lead to the same page. The comparison includes menu order, so moving an entry
// can fail it.
void DocumentsScreensTest::routesAndSidebar()
{
    ShellSession principal;
    principal.user = QVariantMap{{u"role"_s, u"principal"_s}};
    for (const char *id : {"gen_marksheet", "gen_tc", "gen_character"})
        QVERIFY2(PageRouter::resolve(PageRouter::routes(), QString::fromLatin1(id), principal), id);
    QStringList targets;
    for (const SidebarMenu::Section &section : SidebarMenu::sections())
        for (const SidebarMenu::Entry &entry : section.entries)
            if (entry.key == u"mark_sheets")
                targets << entry.label + u'>' + entry.pageId;
    QCOMPARE(targets, (QStringList{u"Mark Sheets>gen_marksheet"_s, u"Print Marksheets>gen_marksheet"_s}));
}

// Without an exam the refresh press must answer with a message instead of a load. The message is
// checked straight after the click, with no wait, so it has to be set while the click is handled.
void DocumentsScreensTest::refreshNeedsAnExam()
{
    results(2);
    MarksheetGenerationScreen *screen = openMarksheets();
    QCOMPARE(child<QToolButton>(screen, u"refreshButton"_s)->toolTip(), u"Load the results"_s);
    QTest::mouseClick(child<QToolButton>(screen, u"refreshButton"_s), Qt::LeftButton);
    QCOMPARE(child<MessageBar>(screen, QString())->text(), u"Please select an Exam"_s);
    QCOMPARE(child<DataListComponent>(screen, u"dataList"_s)->state(), DataListComponent::State::Empty);
    QCOMPARE(child<DataListComponent>(screen, u"dataList"_s)->emptyLabel()->text(), u"No records found."_s);
}

void DocumentsScreensTest::statusesAndResultFilter()
{
    // One student for each kind of stored status: two spellings of pass, a fail, a null and an
    // unknown word. The roll comes from the id's letter: 'a' is 97, less 96 gives 1, and 'e' gives
    // 5, which fixes the row order.
    for (const auto &[id, status] : QList<std::pair<QString, QVariant>>{
             {u"a"_s, u"Pass"_s}, {u"b"_s, u"pass"_s}, {u"c"_s, u"Fail"_s}, {u"d"_s, QVariant()}, {u"e"_s, u"Held"_s}}) {
        f->student({id, u"Name"_s, id.toUpper(), u"10"_s, u"A"_s, QString::number(id.at(0).unicode() - 96)});
        f->result(id, u"10"_s, status);
    }
    MarksheetGenerationScreen *screen = openMarksheets();
    // The spy is made before the exam is chosen, so the signal of that first load cannot be
    // missed. Each later filter change is then awaited as the next count.
    QSignalSpy shown(screen, &MarksheetGenerationScreen::rowsShown);
    // Choosing the exam loads its list; no refresh press is needed.
    choose(child<QComboBox>(screen, u"examFilter"_s), u"First Terminal"_s);
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(badges(screen), (QStringList{u"Passed"_s, u"Passed"_s, u"Failed"_s, u"Failed"_s, u"Failed"_s}));
    // No marks are seeded in this test, so column 5 reads 0.00 in all five rows.
    QCOMPARE(column(screen, 5), QStringList(5, u"0.00"_s));

    choose(child<QComboBox>(screen, u"resultFilter"_s), u"Passed"_s);
    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(column(screen, 2), (QStringList{u"Name A"_s, u"Name B"_s}));
    choose(child<QComboBox>(screen, u"resultFilter"_s), u"Failed"_s);
    QTRY_COMPARE(shown.size(), 3);
    // "Failed" keeps "Fail" and no status; another status counts as failed in the badge only.
    QCOMPARE(column(screen, 2), (QStringList{u"Name C"_s, u"Name D"_s}));
}

// Ticks belong to students and not to table rows: they must outlast a search that hides some of
// them, and the export must cover the hidden ones too.
void DocumentsScreensTest::ticksSurviveFiltersAndExport()
{
    results(6);
    MarksheetGenerationScreen *screen = openMarksheets();
    QSignalSpy shown(screen, &MarksheetGenerationScreen::rowsShown);
    // Choosing the exam loads the list; a refresh pressed at once would race that load.
    choose(child<QComboBox>(screen, u"examFilter"_s), u"First Terminal"_s);
    QTRY_COMPARE(shown.size(), 1);
    auto *exportButton = child<QPushButton>(screen, u"exportSelectedButton"_s);
    QVERIFY(exportButton->isHidden());
    // Rows 0, 3 and 5 are students No1, No4 and No6, as the list follows the roll numbers.
    tick(screen, 0);
    tick(screen, 3);
    tick(screen, 5);
    QCOMPARE(exportButton->text(), u"Export PDF (3)"_s);
    QVERIFY(exportButton->isVisible());

    QTest::keyClicks(child<QLineEdit>(screen, u"searchField"_s), u"no4"_s);
    // The search takes effect after a delay, hence the wait. "no4" finds "No4" whatever the case,
    // and the one row left comes back ticked while the button still counts 3.
    QTRY_COMPARE(table(screen)->rowCount(), 1);
    QCOMPARE(table(screen)->item(0, 0)->checkState(), Qt::Checked);
    QCOMPARE(exportButton->text(), u"Export PDF (3)"_s);

    const QString target = out->filePath(u"three.pdf"_s);
    // Supplies the file name that the save dialog would otherwise ask for, so it must be set
    // before the click.
    FileDialogs::setNextFileName(target);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    QTRY_VERIFY(!screen->isExporting());
    QTRY_VERIFY(QFile::exists(target));
    // An export keeps the selection here, whereas a bulk export of certificates clears it.
    QCOMPARE(screen->selectedStudentIds().size(), 3);
    // QSKIP leaves the function, so the page checks and the refresh check below run only where the
    // tool is installed.
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    // One page per ticked student in list order, so page 2 belongs to No4.
    QCOMPARE(PdfText::filePages(target), 3);
    QVERIFY(PdfText::fileText(target, 2).contains(u"Student No4"_s));

    // A new refresh clears the ticks.
    QTest::mouseClick(child<QToolButton>(screen, u"refreshButton"_s), Qt::LeftButton);
    QTRY_VERIFY(screen->selectedStudentIds().isEmpty());
}

void DocumentsScreensTest::pagePastTheEndShowsFirstPage()
{
    results(20);
    MarksheetGenerationScreen *screen = openMarksheets();
    QSignalSpy shown(screen, &MarksheetGenerationScreen::rowsShown);
    // Choosing the exam loads the list; a refresh pressed at once would race that load.
    choose(child<QComboBox>(screen, u"examFilter"_s), u"First Terminal"_s);
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(footer(screen), u"Showing 1 to 15 of 20 entries"_s);
    QTest::mouseClick(child<QToolButton>(screen, u"nextPageButton"_s), Qt::LeftButton);
    // Turning a page works on rows already loaded: the footer is right at once, and rowsShown is
    // not expected, as the next count awaited is the one for the search.
    QCOMPARE(footer(screen), u"Showing 16 to 20 of 20 entries"_s);

    // Rolls and names 1 and 10 to 19 hold a "1"; "11" leaves one row, shown as the first page.
    QTest::keyClicks(child<QLineEdit>(screen, u"searchField"_s), u"1"_s);
    // The screen was on page 2 when the search cut the list to 11 rows. At 15 per page they fill a
    // single page, so the old page number no longer exists.
    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(footer(screen), u"Showing 1 to 11 of 11 entries"_s);
    QTest::keyClicks(child<QLineEdit>(screen, u"searchField"_s), u"1"_s);
    QTRY_COMPARE(shown.size(), 3);
    QCOMPARE(footer(screen), u"Showing 1 to 1 of 1 entries"_s);
    QCOMPARE(child<QLabel>(screen, u"pageNumber"_s)->text(), u"1"_s);
    QVERIFY(!child<QToolButton>(screen, u"prevPageButton"_s)->isEnabled());

    child<QLineEdit>(screen, u"searchField"_s)->clear();
    // Clearing the field brings back all 20 rows through one more load. The rows-per-page choice
    // after it is again checked without a wait.
    QTRY_COMPARE(shown.size(), 4);
    choose(child<QComboBox>(screen, u"rowsPerPage"_s), u"All"_s);
    QCOMPARE(footer(screen), u"Showing 1 to 20 of 20 entries"_s);
    QCOMPARE(child<QComboBox>(screen, u"rowsPerPage"_s)->currentText(), u"All"_s);
    QVERIFY(!child<QToolButton>(screen, u"nextPageButton"_s)->isEnabled());
}

// Class 10 is graded and locked; class 9 has marks but no grading scale, so
// its results can never be locked and the page says where to set one.
void DocumentsScreensTest::classWithoutScaleSaysWhereToSetIt()
{
    results(2);
    // Only class 10 gets a grading scale, one grade covering 0 to 100 percent.
    f->db.exec(u"INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, max_percentage, "
               "gpa_point) VALUES ('g10', ?, '10', 'A', 0, 100, 4)"_s,
               {DocumentsFixture::key()});
    f->mark(u"s1"_s, u"eng"_s, u"English"_s, 3.6, 4.0);
    f->student({u"n1"_s, u"Nina"_s, u"Rai"_s, u"9"_s, u"A"_s, u"1"_s});
    // Class 9 grades English by marks, so its results need a scale.
    f->subject(u"eng"_s, u"English"_s, 4.0);
    f->db.exec(u"INSERT INTO class_subjects (id, school_id, grade_level, subject_id, evaluation_type) "
               "VALUES ('link-9-eng', ?, '9', 'eng', 'Marks')"_s,
               {DocumentsFixture::key()});
    f->db.exec(u"INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, marks_obtained) "
               "VALUES ('n1-eng', ?, 'n1', 'eng', ?, '9', 50)"_s,
               {DocumentsFixture::key(), DocumentsFixture::kExam});
    MarksheetGenerationScreen *screen = openMarksheets();
    QSignalSpy shown(screen, &MarksheetGenerationScreen::rowsShown);
    auto *notice = child<QLabel>(screen, u"gradingScaleNotice"_s);
    QVERIFY(!notice->isVisible());
    choose(child<QComboBox>(screen, u"examFilter"_s), u"First Terminal"_s);
    QTRY_COMPARE(shown.size(), 1);
    const QString reason = u"Class 9 has no grading scale, so its results cannot be generated or locked. "
                           "Set it in Grade Settings, on the GRADING SCALE tab."_s;
    // The notice may appear after rowsShown, so it gets its own wait.
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->text(), reason);
    // The two rows are the class 10 students with stored results. Nina has marks but no result, so
    // she adds no row and shows up only through the notice.
    QCOMPARE(column(screen, 2).size(), 2);

    choose(child<QComboBox>(screen, u"gradeFilter"_s), u"10"_s);
    QTRY_COMPARE(shown.size(), 2);
    // The notice follows the grade filter: it goes for class 10, which has a scale, and returns
    // for class 9 below.
    QVERIFY(!notice->isVisible());
    choose(child<QComboBox>(screen, u"gradeFilter"_s), u"9"_s);
    QTRY_COMPARE(shown.size(), 3);
    QVERIFY(notice->isVisible());
    QCOMPARE(screen->scaleNotice(), reason);

    // Once the class has a scale, the next load says nothing more.
    f->db.exec(u"INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, max_percentage, "
               "gpa_point) VALUES ('g9', ?, '9', 'B', 0, 100, 3)"_s,
               {DocumentsFixture::key()});
    // The scale was written straight to the database, which the screen does not notice by itself,
    // so a refresh is needed.
    QTest::mouseClick(child<QToolButton>(screen, u"refreshButton"_s), Qt::LeftButton);
    QTRY_COMPARE(shown.size(), 4);
    QTRY_VERIFY(!notice->isVisible());
}

// The choices 15, 30 and 50 stay fixed, and one more shows the whole list. A total of 40 or 31
// appears as a number in its sorted place, while 120, above 50, appears as "All" at the end.
void DocumentsScreensTest::certificateRowsChoices_data()
{
    QTest::addColumn<int>("students");
    QTest::addColumn<QStringList>("choices");
    QTest::newRow("40 by number") << 40 << QStringList{u"15"_s, u"30"_s, u"40"_s, u"50"_s};
    QTest::newRow("120 as All") << 120 << QStringList{u"15"_s, u"30"_s, u"50"_s, u"All"_s};
    QTest::newRow("31") << 31 << QStringList{u"15"_s, u"30"_s, u"31"_s, u"50"_s};
}

void DocumentsScreensTest::certificateRowsChoices()
{
    QFETCH(int, students);
    QFETCH(QStringList, choices);
    // Inserts all students in a single transaction instead of one call each through the fixture.
    // They have the status "left", which puts them on the transfer certificate list.
    f->db.run([students](SqlConnection &c) {
        SqlTransaction tx(c);
        for (int i = 1; i <= students; ++i)
            c.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status) "
                   "VALUES (?, ?, 'Left', ?, '9', 'A', ?, 'left')"_s,
                   {u"l%1"_s.arg(i), DocumentsFixture::key(), u"No%1"_s.arg(i), QString::number(i)});
        tx.commit();
    });
    CertificateGenerationScreen *screen = openCertificates(u"transfer_cert"_s);
    QCOMPARE(rowsChoices(screen), choices);
    QCOMPARE(child<QComboBox>(screen, u"rowsPerPage"_s)->currentText(), u"15"_s);
    // 31 entries at 15 per page make pages of 15, 15 and 1, so two steps forward reach the last
    // page with a single row.
    if (students == 31) {
        QTest::mouseClick(child<QToolButton>(screen, u"nextPageButton"_s), Qt::LeftButton);
        QTest::mouseClick(child<QToolButton>(screen, u"nextPageButton"_s), Qt::LeftButton);
        QCOMPARE(footer(screen), u"Showing 31 to 31 of 31 entries"_s);
        QVERIFY(!child<QToolButton>(screen, u"nextPageButton"_s)->isEnabled());
    }
    if (students == 120) {
        choose(child<QComboBox>(screen, u"rowsPerPage"_s), u"All"_s);
        QCOMPARE(table(screen)->rowCount(), 120);
        QCOMPARE(child<QComboBox>(screen, u"rowsPerPage"_s)->currentText(), u"All"_s);
    }
}

// Follows a selection over two pages, through a cancelled single certificate and a bulk export, to
// a reload that clears it. The steps build on one another, so their order matters.
void DocumentsScreensTest::certificateSelectionAndDialogs()
{
    for (int i = 1; i <= 20; ++i)
        f->student({u"l%1"_s.arg(i), u"Left"_s, u"No%1"_s.arg(i), u"9"_s, u"A"_s, QString::number(i), u"left"_s});
    f->student({u"h"_s, u"Held"_s, u"Back"_s, u"9"_s, u"B"_s, u"1"_s, u"hold"_s});
    // An active student gets no place in this list: 20 who left and one on hold make the 21
    // entries in the footer.
    f->student({u"a"_s, u"Still"_s, u"Here"_s, u"9"_s, u"A"_s, u"30"_s, u"active"_s});
    CertificateGenerationScreen *screen = openCertificates(u"character_cert"_s);
    QCOMPARE(footer(screen), u"Showing 1 to 15 of 21 entries"_s);
    QCOMPARE(child<QLabel>(screen, u"titleBarLabel"_s)->text(), u"Character Certificate Management"_s);

    // Ticks on two pages, by box and by a tap on the row.
    tick(screen, 0);
    QTest::mouseClick(child<QToolButton>(screen, u"nextPageButton"_s), Qt::LeftButton);
    QTableWidget *t = table(screen);
    // Page 2 holds entries 16 to 21 in rows 0 to 5, so row 5 is entry 21. The signal is emitted
    // directly, in place of a mouse click on the cell.
    emit t->cellClicked(5, 2); // the "hold" student, last in the list
    QCOMPARE(screen->selectedIds(), (QSet<QString>{u"l1"_s, u"h"_s}));
    auto *exportButton = child<QPushButton>(screen, u"exportSelectedButton"_s);
    QCOMPARE(exportButton->text(), u"Export Selected (2)"_s);

    // One student: the character certificate asks only for the conduct.
    const QRect action = IconActionDelegate::iconRect(t->visualRect(t->model()->index(0, 6)), 0, 1);
    // The rectangle is worked out from the cell's visualRect, which is in viewport coordinates, so
    // the click has to go to the viewport and not to the table.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, action.center());
    // QPointer becomes null when the dialog is deleted, which lets the test wait for that after
    // cancelling. Otherwise the search for the bulk dialog could still meet the old one.
    QPointer<QDialog> details = openDialog<QDialog>(screen);
    QVERIFY(details);
    QCOMPARE(details->windowTitle(), u"Certificate Details"_s);
    QVERIFY(details->findChild<QComboBox *>(u"conductBox"_s));
    QVERIFY(!details->findChild<QComboBox *>(u"reasonBox"_s));
    QTest::mouseClick(details->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
    QTRY_VERIFY(!details);
    // Cancelling must end the job before a file name is asked for.
    QCOMPARE(FileDialogs::shownCount(), 0);

    QTest::mouseClick(exportButton, Qt::LeftButton);
    QDialog *bulk = openDialog<QDialog>(screen);
    QVERIFY(bulk);
    QCOMPARE(bulk->windowTitle(), u"Bulk Certificate Details"_s);
    QCOMPARE(bulk->findChild<QLabel *>(u"applyText"_s)->text(), u"Apply settings to 2 students:"_s);
    choose(bulk->findChild<QComboBox *>(u"conductBox"_s), u"Satisfactory"_s);
    const QString target = out->filePath(u"bulk.pdf"_s);
    FileDialogs::setNextFileName(target);
    QTest::mouseClick(bulk->findChild<QPushButton *>(u"generateButton"_s), Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(target));
    QTRY_VERIFY(screen->selectedIds().isEmpty());
    QVERIFY(!screen->isGenerating());
    if (PdfText::available()) {
        QCOMPARE(PdfText::filePages(target), 2);
        QVERIFY(PdfText::fileText(target, 1).contains(u"Left No1"_s));
        // Text taken from a PDF keeps its line breaks, so simplified() turns them into single
        // spaces before the sentence is looked for. The word "Satisfactory" shows that the conduct
        // chosen in the dialog reached the certificate.
        QVERIFY(PdfText::fileText(target, 2).simplified().contains(u"Held Back has maintained a Satisfactory"_s));
    }

    // A load with a new filter clears a selection.
    tick(screen, 0);
    QVERIFY(!screen->selectedIds().isEmpty());
    QSignalSpy loaded(screen, &CertificateGenerationScreen::listLoaded);
    choose(child<QComboBox>(screen, u"statusFilter"_s), u"left"_s);
    QTest::mouseClick(child<QToolButton>(screen, u"refreshButton"_s), Qt::LeftButton);
    QTRY_COMPARE(loaded.size(), 1);
    QVERIFY(screen->selectedIds().isEmpty());
    // The filter drops the student on hold, so 21 entries become 20.
    QCOMPARE(footer(screen), u"Showing 1 to 15 of 20 entries"_s);
}

// Must come after the class, as must the .moc include, which is needed because a Q_OBJECT class is
// defined in a source file.
KOLVANE_TEST_MAIN(DocumentsScreensTest)
#include "tst_documents_screens.moc"
