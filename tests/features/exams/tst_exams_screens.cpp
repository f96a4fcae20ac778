/*
 * Exercises the subject library, the subject assignments of classes, the exam list with its
 * categories and marks dialog, and the wizard that creates and edits exams. Each test seeds a
 * database through ExamFixture, works the real widgets and compares both the screen and the stored
 * rows. Saves and loads run on a worker, so their outcome is awaited with the QTRY macros. Two
 * tests let an SQLite trigger fail a save, to prove that a dialog keeps its input and can try
 * again. Confirmation boxes are answered ahead of time through MessageBoxes, whose record is reset
 * before each test.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "ExamFixture.h"
#include "common/TestMain.h"
#include "component/DataExportComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "features/exams/controllers/ClassSubjectSetupController.h"
#include "features/exams/controllers/ExamListController.h"
#include "features/exams/controllers/SubjectListController.h"
#include "features/exams/screens/AddCategoryModal.h"
#include "features/exams/screens/AddSubjectModal.h"
#include "features/exams/screens/ClassSubjectSetupScreen.h"
#include "features/exams/screens/ExamListScreen.h"
#include "features/exams/screens/ExamMarksDialog.h"
#include "features/exams/screens/ExamRegistrationScreen.h"
#include "features/exams/screens/MarksConfigView.h"
#include "features/exams/screens/SubjectListScreen.h"

using namespace Qt::StringLiterals;

namespace {
// The role under which the cells of the marks table carry their key, grade, hyphen and subject id,
// such as 10-sci. It must equal the role the table writes with, or lineItem() finds nothing.
constexpr int kKeyRole = Qt::UserRole + 1;

// The texts of one column from top to bottom. A cell without an item gives an empty string, so the
// list has one entry for each row.
QStringList column(QTableWidget *table, int col)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << (table->item(r, col) ? table->item(r, col)->text() : QString());
    return out;
}

// Finds a cell of the marks table by its key instead of its row, so tests do not depend on the
// order of the lines. Column 1 holds the full marks and column 2 the pass marks; nullptr means
// that there is no such line.
QTableWidgetItem *lineItem(QWidget *host, const QString &key, int col)
{
    auto *table = host->findChild<QTableWidget *>(u"marksTable"_s);
    for (int r = 0; r < table->rowCount(); ++r) {
        QTableWidgetItem *item = table->item(r, col);
        if (item && item->data(kKeyRole).toString() == key)
            return item;
    }
    return nullptr;
}

// Many rows or cards have a button of the same object name, so a property tells them apart, for
// example subjectName. A built-in property such as toolTip works as well, but where several
// buttons share its value the first one found is returned.
template<class T>
T *button(QWidget *page, const QString &objectName, const char *property, const QString &value)
{
    // Buttons of replaced rows stay children until their deferred deletion runs; a click on one of
    // them would act on a row no longer shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (T *b : page->findChildren<T *>(objectName)) {
        if (b->property(property).toString() == value)
            return b;
    }
    return nullptr;
}

template<class T>
T *topLevel(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == objectName && w->isVisible())
            return qobject_cast<T *>(w);
    }
    return nullptr;
}

// Names the category cards on the page in the order in which they are found, which lets the tests
// check the order too. Cards waiting for deletion are cleared first.
QStringList cardNames(QWidget *page)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList out;
    for (QWidget *card : page->findChildren<QWidget *>(u"categoryCard"_s))
        out << card->property("categoryName").toString();
    return out;
}
} // namespace

// QTest calls init() before and cleanup() after each test function, and does so for each data row
// as well.
class ExamsScreensTest : public QObject {
    Q_OBJECT
private slots:
    void init() { MessageBoxes::resetRecord(); }
    void cleanup()
    {
        // Takes back a standing answer, so that one test cannot answer the boxes of the next.
        MessageBoxes::setAutoAnswer(std::nullopt);
        // A test that fails half way may leave a dialog open; it is closed here so that the next
        // test starts without it.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(w))
                w->close();
        }
    }

    void subjectDialogFiltersCodeAndRequiresName();
    void libraryPagesSearchesAndDeletes();
    void libraryFilterAndPaging_data();
    void libraryFilterAndPaging();
    void assignmentsLinkCopyAndExport();
    void overrideFailureKeepsDialogOpen();

    void examListFiltersAndCategories();
    void categorySaveFailureKeepsDialogOpen();
    void marksDialogRefusesAndKeepsDays_data();
    void marksDialogRefusesAndKeepsDays();
    void applyToVisibleTouchesOnlyFilteredLines();
    void wizardCreatesThenEditsKeepingMarks();
};

// Takes the subject dialog through typing, a refused save without a name, a save and an edit of
// the same row.
void ExamsScreensTest::subjectDialogFiltersCodeAndRequiresName()
{
    ExamFixture f;
    SubjectListController controller(f.db.helper());
    // Without a row the dialog adds a subject; with one, as further down, it edits that subject.
    AddSubjectModal dialog(&controller, std::nullopt);
    dialog.show();
    auto *code = dialog.findChild<QLineEdit *>(u"subjectCodeField"_s);
    // The blank and the exclamation mark are dropped and the letters raised: "ma th-1!" becomes
    // "MATH-1".
    QTest::keyClicks(code, u"ma th-1!"_s);
    QCOMPARE(code->text(), u"MATH-1"_s);
    // The slider counts in halves, so 9 stands for 4.5 units.
    dialog.findChild<QSlider *>(u"creditSlider"_s)->setValue(9);
    QCOMPARE(dialog.findChild<QLabel *>(u"creditChip"_s)->text(), u"4.5 Units"_s);
    dialog.findChild<QPushButton *>(u"saveSubjectButton"_s)->click();
    QVERIFY(dialog.findChild<QLabel *>(u"subjectNameError"_s)->isVisibleTo(&dialog));
    // A message of two lines squeezes neither the fields nor the button.
    dialog.findChild<MessageBar *>(u"subjectMessageBar"_s)
        ->showError(u"Error saving subject: a subject with this code is already in the library, please choose another code"_s);
    auto *save = dialog.findChild<QPushButton *>(u"saveSubjectButton"_s);
    auto *name = dialog.findChild<QLineEdit *>(u"subjectNameField"_s);
    auto *required = dialog.findChild<QLabel *>(u"subjectNameError"_s);
    // Gives a widget's place in the dialog's coordinates. The widgets may sit in different
    // containers, where their own geometry could not be compared.
    const auto inDialog = [&dialog](QWidget *w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
    // The layout settles only once events have run, hence the wait. The button must keep its
    // minimum height and lie inside the dialog, the name field must keep its natural height, and
    // the error must stay below that field.
    QTRY_VERIFY(save->height() >= save->minimumHeight() && inDialog(save).bottom() < dialog.height()
                && name->height() >= name->sizeHint().height() && inDialog(required).top() > inDialog(name).bottom());
    // The save without a name wrote nothing, so the single row read below comes from the second
    // click.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM subjects"_s), 0);
    QTest::keyClicks(dialog.findChild<QLineEdit *>(u"subjectNameField"_s), u"  Mathematics "_s);
    dialog.findChild<QComboBox *>(u"subjectCategoryCombo"_s)->setCurrentText(u"Lab"_s);
    dialog.findChild<QPushButton *>(u"saveSubjectButton"_s)->click();
    // The result turns to Accepted once the save has succeeded, so after this wait the row can be
    // read.
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    const QVariantMap row = f.db.query(u"SELECT * FROM subjects"_s).first();
    QCOMPARE(row.value(u"name"_s).toString(), u"Mathematics"_s);
    QCOMPARE(row.value(u"code"_s).toString(), u"MATH-1"_s);
    QCOMPARE(row.value(u"category"_s).toString(), u"Lab"_s);
    QCOMPARE(row.value(u"credit_hours"_s).toDouble(), 4.5);
    QCOMPARE(row.value(u"is_synced"_s).toInt(), 0);

    // Editing keeps the id.
    AddSubjectModal edit(&controller, row);
    edit.show();
    // The way back of the conversion: the stored 4.5 sets the slider to 9.
    QCOMPARE(edit.findChild<QSlider *>(u"creditSlider"_s)->value(), 9);
    edit.findChild<QLineEdit *>(u"subjectNameField"_s)->setText(u"Maths"_s);
    edit.findChild<QPushButton *>(u"saveSubjectButton"_s)->click();
    QTRY_COMPARE(edit.result(), int(QDialog::Accepted));
    // Looked up by the old id: had the edit made a new subject, this would still read Mathematics.
    QCOMPARE(f.db.scalar(u"SELECT name FROM subjects WHERE id = ?"_s, {row.value(u"id"_s)}).toString(), u"Maths"_s);
}

// Checks the list, search and deletion of the subject library. The total of 7 is made up of the
// two seeded subjects, Algebra and four extras.
void ExamsScreensTest::libraryPagesSearchesAndDeletes()
{
    ExamFixture f;
    f.seed();
    f.addSubject(u"mat2"_s, u"Algebra"_s, u"MAT-2"_s);
    for (int i = 0; i < 4; ++i)
        f.addSubject(u"x%1"_s.arg(i), u"Extra %1"_s.arg(i));
    SubjectListScreen page(f.db.helper());
    page.resize(1100, 700);
    page.show();
    auto *table = page.findChild<QTableWidget *>(u"subjectTable"_s);
    QTRY_COMPARE(table->rowCount(), 7);
    auto *sizes = page.findChild<QComboBox *>(u"rowsPerPage"_s);
    QStringList choices;
    for (int i = 0; i < sizes->count(); ++i)
        choices << sizes->itemText(i);
    // The library's own length, here 7, is offered before the fixed sizes of 15, 30 and 50.
    QCOMPARE(choices, (QStringList{u"7"_s, u"15"_s, u"30"_s, u"50"_s}));
    QCOMPARE(page.findChild<QLabel *>(u"subjectTotalBadge"_s)->text(), u"7 Total"_s);
    // Mathematics matches by its name and Algebra by its code MAT-2, so the search reads both
    // columns.
    QTest::keyClicks(page.findChild<QLineEdit *>(u"subjectSearchField"_s), u"mat"_s);
    QTRY_COMPARE(column(table, 2), (QStringList{u"Algebra"_s, u"Mathematics"_s}));

    // The answer has to be there before the click, since the question comes up during it.
    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    button<QToolButton>(&page, u"deleteSubjectButton"_s, "subjectName", u"Mathematics"_s)->click();
    QCOMPARE(MessageBoxes::lastTitle(), u"Delete Mathematics?"_s);
    QTRY_COMPARE(column(table, 2), QStringList{u"Algebra"_s});
    // Deleting a subject leaves the links that classes have to it; the assignments page shows such
    // a link as unknown.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM class_subjects WHERE subject_id = 'math' AND is_deleted = 0"_s), 2);
}

// Each row gives the steps to take and the view expected after them. In the last row the search
// "1" fits 01 and 10 to 19, which makes 11 rows, from Subject 01 to Subject 19.
void ExamsScreensTest::libraryFilterAndPaging_data()
{
    QTest::addColumn<int>("pageTurns");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("firstAndLast");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<bool>("hasNext");
    // Twenty subjects "Subject 01".."Subject 20" coded C01..C20, listed by name.
    QTest::newRow("first page of 15") << 0 << QString() << QString() << QStringList{u"Subject 01"_s, u"Subject 15"_s}
                                      << u"Showing 1 to 15 of 20 entries"_s << true;
    // One turn skips 15 rows, and the remaining 5 of 20 are numbered 16 to 20.
    QTest::newRow("last page") << 1 << QString() << QString() << QStringList{u"Subject 16"_s, u"Subject 20"_s}
                               << u"Showing 16 to 20 of 20 entries"_s << false;
    QTest::newRow("the library's length as a choice") << 0 << u"20"_s << QString()
                                                      << QStringList{u"Subject 01"_s, u"Subject 20"_s}
                                                      << u"Showing 1 to 20 of 20 entries"_s << false;
    // Typed in lower case, c2 fits C20 alone: C02 and C12 do not have the 2 right after the C.
    QTest::newRow("by code") << 0 << QString() << u"c2"_s << QStringList{u"Subject 20"_s, u"Subject 20"_s}
                             << u"Showing 1 to 1 of 1 entries"_s << false;
    // A search from the second page shows its 11 rows from the first.
    QTest::newRow("search from page 2") << 1 << QString() << u"1"_s << QStringList{u"Subject 01"_s, u"Subject 19"_s}
                                        << u"Showing 1 to 11 of 11 entries"_s << false;
}

// The steps run in a fixed order, first the page turns, then the page size, then the search. The
// row that searches from page 2 depends on this, as it checks that a search goes back to the first
// page.
void ExamsScreensTest::libraryFilterAndPaging()
{
    QFETCH(int, pageTurns);
    QFETCH(QString, rows);
    QFETCH(QString, search);
    QFETCH(QStringList, firstAndLast);
    QFETCH(QString, footer);
    QFETCH(bool, hasNext);
    ExamFixture f;
    // Numbers are padded to two digits so that the order by name is also the order by number;
    // without the zero, Subject 10 would come before Subject 2.
    for (int i = 1; i <= 20; ++i)
        f.addSubject(u"s%1"_s.arg(i), u"Subject %1"_s.arg(i, 2, 10, QChar(u'0')), u"C%1"_s.arg(i, 2, 10, QChar(u'0')));
    SubjectListScreen page(f.db.helper());
    page.resize(1100, 700);
    page.show();
    auto *table = page.findChild<QTableWidget *>(u"subjectTable"_s);
    // Fifteen rows are shown at first, although the library's length of 20 is on offer as well.
    // The wait also makes sure that the list is in before any button is clicked.
    QTRY_COMPARE(table->rowCount(), 15);
    auto *next = page.findChild<QToolButton *>(u"nextPageButton"_s);
    for (int i = 0; i < pageTurns; ++i)
        QTest::mouseClick(next, Qt::LeftButton);
    if (!rows.isEmpty())
        page.findChild<QComboBox *>(u"rowsPerPage"_s)->setCurrentText(rows);
    if (!search.isEmpty())
        QTest::keyClicks(page.findChild<QLineEdit *>(u"subjectSearchField"_s), search);
    auto *pageFooter = page.findChild<QLabel *>(u"pageFooter"_s);
    // The footer is awaited because it tells when the new view is complete. Its second word, 16 in
    // "Showing 16 to 20 of 20 entries", is then compared with the first serial number in the
    // table.
    QTRY_COMPARE(pageFooter->text(), footer);
    const QStringList names = column(table, 2);
    QCOMPARE((QStringList{names.constFirst(), names.constLast()}), firstAndLast);
    // The serial number counts on from the page before.
    QCOMPARE(table->item(0, 0)->text(), footer.section(u' ', 1, 1));
    QCOMPARE(next->isEnabled(), hasNext);
}

// Covers the links between classes and subjects: linking a pair again, copying one class to all
// others, showing a link whose subject is gone, and exporting with and without the search.
void ExamsScreensTest::assignmentsLinkCopyAndExport()
{
    ExamFixture f;
    f.seed();
    // Gives the page a third class that has a student but no subjects, so the copy has somewhere
    // to add both links.
    f.addStudent(u"st7"_s, u"7"_s);
    // Class 5 already has Mathematics as Optional with 6 credits; copying 10 keeps that.
    f.db.exec(u"UPDATE class_subjects SET subject_type = 'Extra', credit_hours = 6 WHERE id = 'l5m'"_s);
    // Science of class 10 gets a different evaluation type from Mathematics, so the copies can
    // show that this value is taken along.
    f.db.exec(u"UPDATE class_subjects SET evaluation_type = 'Grade' WHERE id = 'l10s'"_s);
    ClassSubjectSetupScreen tab(f.db.helper());
    tab.resize(900, 700);
    tab.show();
    ClassSubjectSetupController *c = tab.controller();
    QTRY_VERIFY(!c->isLoading());
    // Classes are ordered as text here, which puts 10 before 5, and class 7 is listed although it
    // has no links yet.
    QCOMPARE(c->classes(), (QStringList{u"10"_s, u"5"_s, u"7"_s}));

    // Linking a pair the class has writes nothing.
    c->linkSubjectsToClass(u"10"_s, {u"math"_s});
    // isBusy() covers the write and isLoading() the reading of the list, so they are awaited one
    // after the other, here and after the copies below.
    QTRY_VERIFY(!c->isBusy());
    QTRY_VERIFY(!c->isLoading());
    // Still the three seeded links: Mathematics and Science for class 10 and Mathematics for class
    // 5.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM class_subjects"_s), 3);

    // Set before confirmCopy() is called below, which asks for the user's consent.
    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    button<QToolButton>(&tab, u"copySetupButton"_s, "toolTip", u"Copy to all classes"_s);
    {
        // The worker held, so the copy is still on its way when looked at.
        QSemaphore held;
        // The permit is given at the end of the block, and also when the check on isBusy() fails
        // and returns, so the worker does not stay held.
        const auto letGo = qScopeGuard([&held] { held.release(); });
        f.db.helper().run([&held](SqlConnection &) { held.acquire(); });
        tab.confirmCopy(u"10"_s);
        QVERIFY(c->isBusy());
    }
    QTRY_VERIFY(!c->isBusy());
    QTRY_VERIFY(!c->isLoading());
    QTRY_COMPARE(tab.findChild<MessageBar *>(u"assignmentsMessageBar"_s)->text(), u"Successfully copied setup to all classes!"_s);
    QStringList links;
    for (const QVariantMap &l : f.db.query(u"SELECT * FROM class_subjects ORDER BY grade_level, subject_id"_s))
        links << u"%1/%2/%3/%4/%5"_s.arg(l.value(u"grade_level"_s).toString(), l.value(u"subject_id"_s).toString(),
                                         l.value(u"subject_type"_s).toString(), l.value(u"evaluation_type"_s).toString(),
                                         l.value(u"credit_hours"_s).toString());
    // Class 5 keeps its own Mathematics, Extra with 6 credits, and gains just Science; class 7
    // gains both. The three links become 3 + 1 + 2 = 6, and the source class is unchanged.
    QCOMPARE(links, (QStringList{u"10/math/Main/Marks/4"_s, u"10/sci/Optional/Grade/3.5"_s, u"5/math/Extra/Marks/6"_s,
                                 u"5/sci/Optional/Grade/3.5"_s, u"7/math/Main/Marks/4"_s, u"7/sci/Optional/Grade/3.5"_s}));

    // A link of a removed subject shows as "Unknown (?)"; a class without links as "No subjects".
    f.addStudent(u"st9"_s, u"9"_s);
    // Only the subject is marked as deleted; the links to it stay, and these are what the page has
    // to cope with.
    f.db.exec(u"UPDATE subjects SET is_deleted = 1 WHERE id = 'sci'"_s);
    // The rows were changed behind the controller's back, so it has to be told to read them again.
    c->loadInitialData();
    QTRY_VERIFY(!c->isLoading());
    // Each row holds the class, the number of links and the subjects. The link to the removed
    // subject still counts, so class 10 has 2.
    const QList<QStringList> rows = c->exportRows();
    QCOMPARE(rows.at(0), (QStringList{u"10"_s, u"2"_s, u"Mathematics (MATH-1), Unknown (?)"_s}));
    QCOMPARE(rows.last(), (QStringList{u"9"_s, u"0"_s, u"No subjects"_s}));
    // The search's export holds the classes shown, the other choice every class.
    tab.findChild<QLineEdit *>(u"classSearchField"_s)->setText(u"1"_s);
    auto *exportBar = tab.findChild<DataExportComponent *>(u"classSubjectExportBar"_s);
    exportBar->setShowAll(false);
    QCOMPARE(exportBar->activeData().size(), 1);
    QCOMPARE(exportBar->activeData().first().first(), u"10"_s);
    exportBar->setShowAll(true);
    // The search for "1" is still in place, but all four classes come out: 10, 5, 7 and 9.
    QCOMPARE(exportBar->activeData().size(), 4);

    // A copy from a class without links says nothing.
    tab.findChild<MessageBar *>(u"assignmentsMessageBar"_s)->showInfo(u"-"_s);
    // Class 9 has nothing to copy. The dash put into the bar before would be replaced by any
    // message, so finding it again proves that there was none.
    c->copySetupToAllClasses(u"9"_s);
    QTRY_VERIFY(!c->isBusy());
    QTRY_VERIFY(!c->isLoading());
    QCOMPARE(tab.findChild<MessageBar *>(u"assignmentsMessageBar"_s)->text(), u"-"_s);
}

// Makes the save of an override fail in the database and checks that the dialog stays open with
// its input, and that a second try succeeds.
void ExamsScreensTest::overrideFailureKeepsDialogOpen()
{
    ExamFixture f;
    f.seed();
    // An unusual value, so that the dialog can be seen to start from the link's own credits; in
    // halves, 7.5 puts the slider at 15.
    f.db.exec(u"UPDATE class_subjects SET credit_hours = 7.5 WHERE id = 'l10s'"_s);
    ClassSubjectSetupScreen tab(f.db.helper());
    tab.show();
    QTRY_VERIFY(!tab.controller()->isLoading());
    // From here on SQLite aborts every update of a link with this text, while reading goes on
    // working. It is set up after the page has loaded, and only the save runs into it.
    f.db.exec(u"CREATE TRIGGER locked BEFORE UPDATE ON class_subjects BEGIN SELECT RAISE(ABORT, 'links are locked'); END"_s);
    button<QToolButton>(&tab, u"overrideButton"_s, "subjectName", u"Science"_s)->click();
    QDialog *dialog = tab.openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QSlider *>(u"overrideCreditSlider"_s)->value(), 15);
    QCOMPARE(dialog->findChild<QLabel *>(u"overrideCreditValue"_s)->text(), u"7.5"_s);
    QCOMPARE(dialog->findChild<QComboBox *>(u"overrideTypeCombo"_s)->currentText(), u"Optional"_s);
    dialog->findChild<QComboBox *>(u"overrideTypeCombo"_s)->setCurrentText(u"Extra"_s);
    dialog->findChild<QPushButton *>(u"saveOverrideButton"_s)->click();
    auto *bar = dialog->findChild<MessageBar *>(u"overrideMessageBar"_s);
    QTRY_VERIFY(bar->text().contains(u"links are locked"_s));
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    QVERIFY(dialog->isVisible());
    // The new choice must survive the failure, because the second try below saves it without
    // choosing again.
    QCOMPARE(dialog->findChild<QComboBox *>(u"overrideTypeCombo"_s)->currentText(), u"Extra"_s);
    // A controller left busy after an error could keep the second try from running.
    QVERIFY(!tab.controller()->isBusy());

    f.db.exec(u"DROP TRIGGER locked"_s);
    dialog->findChild<QPushButton *>(u"saveOverrideButton"_s)->click();
    // A closed dialog may be gone or merely hidden, and either will do.
    QTRY_VERIFY(!tab.openDialog() || !tab.openDialog()->isVisible());
    QCOMPARE(f.db.scalar(u"SELECT subject_type FROM class_subjects WHERE id = 'l10s'"_s).toString(), u"Extra"_s);
}

// Checks the exam list by status, search, routine button and deletion. There are two categories
// with one exam each, so every filter leaves a result that is easy to tell.
void ExamsScreensTest::examListFiltersAndCategories()
{
    ExamFixture f;
    f.seed();
    f.addCategory(u"unit"_s, u"Unit Test"_s);
    // The last argument is the status: the exam with 1 is the one that the Published filter keeps
    // below.
    f.addExam(u"e1"_s, u"term"_s, u"First Terminal"_s, u"2024-07-01T00:00:00.000"_s, 1);
    f.addExam(u"e2"_s, u"unit"_s, u"Unit One"_s, QVariant(), 0);
    QString routineFor;
    // The page reaches other pages through these callbacks. Just the last one is used here; it
    // notes the exam whose routine was asked for.
    ExamListScreen page(f.db.helper(), [] {}, [](const QVariantMap &) {}, [&](const QString &id) { routineFor = id; });
    page.resize(1100, 700);
    page.show();
    ExamListController *c = page.controller();
    QTRY_VERIFY(!c->isLoading());
    QCOMPARE(cardNames(&page), (QStringList{u"Terminal"_s, u"Unit Test"_s}));
    // Each category card has its own table, in the order of the cards, so index 1 is that of Unit
    // Test.
    const auto tables = page.findChildren<QTableWidget *>(u"examTable"_s);
    QCOMPARE(tables.size(), 2);
    // No start date reads "N/A".
    QCOMPARE(tables.at(1)->item(0, 1)->text(), u"N/A — N/A"_s);

    page.findChild<QPushButton *>(u"statusChipPublished"_s)->click();
    QCOMPARE(c->getFilteredExams().size(), 1);
    QCOMPARE(c->getFilteredExams().first().value(u"id"_s).toString(), u"e1"_s);
    // Without a search every category stays, the empty one says so.
    QCOMPARE(cardNames(&page), (QStringList{u"Terminal"_s, u"Unit Test"_s}));
    page.findChild<QPushButton *>(u"statusChipAll"_s)->click();
    QTest::keyClicks(page.findChild<QLineEdit *>(u"examSearchField"_s), u"unit"_s);
    QCOMPARE(cardNames(&page), QStringList{u"Unit Test"_s});

    button<QToolButton>(&page, u"routineButton"_s, "examName", u"Unit One"_s)->click();
    QCOMPARE(routineFor, u"e2"_s);

    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    button<QToolButton>(&page, u"deleteExamButton"_s, "examName", u"Unit One"_s)->click();
    QCOMPARE(MessageBoxes::lastText(), u"This will permanently delete 'Unit One' and all routine data associated with it."_s);
    // The search for "unit" is still typed in. With a search, a category shows only while it has
    // an exam that fits, so the Unit Test card goes along with its last exam, though its own name
    // would match.
    QTRY_VERIFY(cardNames(&page).isEmpty());
    // The row stays in the table and is only marked as deleted.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exams WHERE id = 'e2' AND is_deleted = 1"_s), 1);
}

// Takes the category dialog through a blank name, a save that fails, the same save again and a
// rename.
void ExamsScreensTest::categorySaveFailureKeepsDialogOpen()
{
    ExamFixture f;
    f.seed();
    ExamListScreen page(f.db.helper(), [] {}, [](const QVariantMap &) {}, [](const QString &) {});
    page.show();
    QTRY_VERIFY(!page.controller()->isLoading());
    // Lets every insert of a category fail with this text; the list has been loaded before and is
    // not affected.
    f.db.exec(u"CREATE TRIGGER full BEFORE INSERT ON exam_types BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"_s);
    page.findChild<QPushButton *>(u"manageCategoriesButton"_s)->click();
    auto *dialog = page.findChild<AddCategoryModal *>();
    QVERIFY(dialog);
    // Blanks only: nothing happens.
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"categoryNameField"_s), u"   "_s);
    dialog->findChild<QPushButton *>(u"saveCategoryButton"_s)->click();
    QVERIFY(!dialog->isSaving());
    // The blanks typed before are still in the field, so the name has blanks on both sides; it is
    // found below as plain Weekly, which shows that it is trimmed.
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"categoryNameField"_s), u"Weekly "_s);
    auto *weight = dialog->findChild<QLineEdit *>(u"categoryWeightageField"_s);
    weight->setText(u"20"_s);
    dialog->findChild<QPushButton *>(u"saveCategoryButton"_s)->click();
    auto *bar = dialog->findChild<MessageBar *>(u"categoryMessageBar"_s);
    QTRY_VERIFY(bar->text().contains(u"the disk is full"_s));
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isSaving());
    // The input is still there, so the second save needs nothing typed again.
    QCOMPARE(weight->text(), u"20"_s);

    f.db.exec(u"DROP TRIGGER full"_s);
    // The dialog may be deleted once it closes. QPointer then turns to null, whereas the plain
    // pointer would be left dangling in the wait below.
    QPointer<AddCategoryModal> guard(dialog);
    dialog->findChild<QPushButton *>(u"saveCategoryButton"_s)->click();
    QTRY_VERIFY(!guard || !guard->isVisible());
    QTRY_COMPARE(cardNames(&page), (QStringList{u"Terminal"_s, u"Weekly"_s}));
    QCOMPARE(f.db.scalar(u"SELECT weightage FROM exam_types WHERE name = 'Weekly'"_s).toDouble(), 20.0);

    // Renaming shows the name, weightage "1.0", and keeps the id and weightage.
    button<QToolButton>(&page, u"renameCategoryButton"_s, "toolTip", u"Rename Category"_s)->click();
    // Both cards have a button with this tool tip; the first one found belongs to Terminal.
    // button() has already run the pending deletions, so a closed dialog waiting for its own is
    // not found here.
    auto *rename = page.findChild<AddCategoryModal *>();
    QCOMPARE(rename->findChild<QLineEdit *>(u"categoryNameField"_s)->text(), u"Terminal"_s);
    QCOMPARE(rename->findChild<QLineEdit *>(u"categoryWeightageField"_s)->text(), u"1.0"_s);
    rename->findChild<QLineEdit *>(u"categoryNameField"_s)->setText(u"Terminal Exam"_s);
    rename->findChild<QPushButton *>(u"saveCategoryButton"_s)->click();
    QTRY_COMPARE(cardNames(&page), (QStringList{u"Terminal Exam"_s, u"Weekly"_s}));
    // Compared with the stored 10 and not with the 1.0 in the field: a rename must not write that
    // figure.
    QCOMPARE(f.db.scalar(u"SELECT weightage FROM exam_types WHERE id = 'term'"_s).toDouble(), 10.0);
}

// A message stands for a refusal, without the common beginning that the dialog puts before it. An
// empty one means that the marks are saved.
void ExamsScreensTest::marksDialogRefusesAndKeepsDays_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("message");
    // Pass marks of 0 would fit full marks of 0, so only the rule that full marks are above 0 can
    // refuse this row.
    QTest::newRow("full zero") << u"0"_s << u"0"_s << u"Class 10, Science: full marks must be above 0."_s;
    QTest::newRow("pass above full") << u"100"_s << u"120"_s
                                     << u"Class 10, Science: pass marks must be between 0 and the full marks (100.0)."_s;
    // An emptied field is an error and is not taken as 0 or as the earlier value.
    QTest::newRow("emptied") << u""_s << u"35"_s << u"Class 10, Science: full marks must be a number, for example 100."_s;
    QTest::newRow("saved") << u"75"_s << u"30"_s << QString();
}

// Changes the marks of one paper in an exam that already has a routine. A refusal must write
// nothing, and a save must leave days, times, other papers and the holiday as they were.
void ExamsScreensTest::marksDialogRefusesAndKeepsDays()
{
    QFETCH(QString, full);
    QFETCH(QString, pass);
    QFETCH(QString, message);
    ExamFixture f;
    f.seed();
    f.addExam(u"e1"_s, u"term"_s, u"First Terminal"_s, u"2024-07-01T00:00:00.000"_s);
    // Two papers and a holiday. The placeholder ?1 stands in all three rows, so the school key is
    // bound just once.
    f.db.exec(u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, exam_date, start_time, "
              "full_marks, pass_marks, is_no_exam) VALUES "
              "('r1', ?1, 'e1', 'math', '10', '2024-07-01', '09:00 AM', 80, 32, 0), "
              "('r2', ?1, 'e1', 'sci', '10', '2024-07-02', '09:00 AM', 100, 35, 0), "
              "('r3', ?1, 'e1', 'HOLIDAY_0a1b2c3d', '10', '2024-07-03', 'N/A', 0, 0, 1)"_s,
              {RecordConventions::kSchoolKey});
    ExamListScreen page(f.db.helper(), [] {}, [](const QVariantMap &) {}, [](const QString &) {});
    page.show();
    QTRY_VERIFY(!page.controller()->isLoading());
    button<QToolButton>(&page, u"marksButton"_s, "examName", u"First Terminal"_s)->click();
    QTRY_VERIFY(page.marksDialog());
    ExamMarksDialog *dialog = page.marksDialog();
    // Stored marks start the lines; the holiday marker gets none.
    QCOMPARE(lineItem(dialog, u"10-math"_s, 1)->text(), u"80.0"_s);
    QCOMPARE(lineItem(dialog, u"10-math"_s, 2)->text(), u"32.0"_s);
    // The holiday has no marks to edit, and a line with its 0 full marks would break the rule that
    // they are above 0.
    QVERIFY(!lineItem(dialog, u"10-HOLIDAY_0a1b2c3d"_s, 1));
    lineItem(dialog, u"10-sci"_s, 1)->setText(full);
    lineItem(dialog, u"10-sci"_s, 2)->setText(pass);
    dialog->findChild<QPushButton *>(u"saveMarksButton"_s)->click();
    if (!message.isEmpty()) {
        auto *bar = dialog->findChild<MessageBar *>(u"marksMessageBar"_s);
        QTRY_COMPARE(bar->text(), u"Failed to update marks: "_s + message);
        QVERIFY(dialog->isVisible());
        // Rows are inserted without updated_at, so one that has it and is_synced = 0 would have
        // been written by the dialog. Mathematics with its valid marks must not be written either
        // when Science is refused.
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE is_synced = 0 AND updated_at IS NOT NULL"_s), 0);
        return;
    }
    QTRY_VERIFY(!page.marksDialog());
    QTRY_COMPARE(page.findChild<MessageBar *>(u"messageBar"_s)->text(), u"Marks updated successfully!"_s);
    QStringList rows;
    for (const QVariantMap &r : f.db.query(u"SELECT * FROM exam_schedules ORDER BY id"_s))
        rows << u"%1 %2 %3 %4/%5"_s.arg(r.value(u"id"_s).toString(), r.value(u"exam_date"_s).toString(),
                                        r.value(u"start_time"_s).toString(), r.value(u"full_marks"_s).toString(),
                                        r.value(u"pass_marks"_s).toString());
    // Only r2 has new marks, 75/30 instead of 100/35, and it keeps its day and time. The holiday
    // r3 stays at 0/0.
    QCOMPARE(rows, (QStringList{u"r1 2024-07-01 09:00 AM 80/32"_s, u"r2 2024-07-02 09:00 AM 75/30"_s,
                                u"r3 2024-07-03 N/A 0/0"_s}));
}

// Tests the marks editor by itself, without a database: the values above the table reach a line
// only on request, and then only if the line passes both filters.
void ExamsScreensTest::applyToVisibleTouchesOnlyFilteredLines()
{
    // The editor takes the host's fields into its bar, and with them their ownership.
    auto *full = new QLineEdit(u"100"_s);
    auto *pass = new QLineEdit(u"35"_s);
    MarksConfigView view(full, pass);
    // Three lines with the keys 10-m, 10-s and 5-m. Each begins with the values in the two fields
    // at this moment, 100 and 35.
    view.setRows({{{u"grade_level"_s, u"10"_s}, {u"subject_id"_s, u"m"_s}, {u"subject_name"_s, u"Mathematics"_s}},
                  {{u"grade_level"_s, u"10"_s}, {u"subject_id"_s, u"s"_s}, {u"subject_name"_s, u"Science"_s}},
                  {{u"grade_level"_s, u"5"_s}, {u"subject_id"_s, u"m"_s}, {u"subject_name"_s, u"Mathematics"_s}}},
                 false);
    full->setText(u"75"_s);
    // New global values change no line already made.
    QCOMPARE(view.getFullMarksData().value(u"10-m"_s), u"100"_s);
    view.setClassFilter(u"10"_s);
    view.setSearch(u"MAT"_s);
    view.applyToVisible();
    // Each unchanged line stands for one filter: 10-s is in the right class but does not match the
    // search, while 5-m matches it but is in another class. Only 10-m passes both and takes 75.
    QCOMPARE(view.getFullMarksData(),
             (QMap<QString, QString>{{u"10-m"_s, u"75"_s}, {u"10-s"_s, u"100"_s}, {u"5-m"_s, u"100"_s}}));

    // The global fields take numbers only.
    pass->clear();
    // Sent key by key, as a user would type: the letters a and x are refused one at a time and the
    // rest still gets in.
    QTest::keyClicks(pass, u"3a2.5x"_s);
    QCOMPARE(pass->text(), u"32.5"_s);
}

// Creates an exam with the wizard, with one refusal at each step, and then opens the stored exam
// in a second wizard to change its name and dates without losing the marks.
void ExamsScreensTest::wizardCreatesThenEditsKeepingMarks()
{
    ExamFixture f;
    f.seed();
    int saved = 0;
    {
        // Without an exam the wizard creates one. The first callback counts the finished saves,
        // which is what the test waits on; the block ends this wizard before the next one is
        // built.
        ExamRegistrationScreen wizard(f.db.helper(), std::nullopt, [&] { ++saved; }, [] {});
        wizard.resize(1100, 800);
        wizard.show();
        auto *step = wizard.findChild<QPushButton *>(u"wizardStepButton"_s);
        step->click();
        QCOMPARE(wizard.findChild<MessageBar *>(u"messageBar"_s)->text(), u"Please fill all fields to continue."_s);
        auto *combo = wizard.findChild<QComboBox *>(u"examCategoryCombo"_s);
        // The categories come from the worker, so the choice has to wait until the single seeded
        // one is there.
        QTRY_COMPARE(combo->count(), 1);
        QCOMPARE(combo->itemText(0), u"Terminal (10.0%)"_s);
        combo->setCurrentIndex(0);
        // Setting the index does not send activated(), the signal for a choice by the user, so it
        // is sent by hand.
        emit combo->activated(0);
        QTest::keyClicks(wizard.findChild<QLineEdit *>(u"examNameField"_s), u"First Terminal"_s);
        wizard.setDateRange(QDateTime(QDate(2025, 5, 1), QTime(0, 0)), QDateTime(QDate(2025, 5, 10), QTime(0, 0)));
        step->click();
        QTRY_COMPARE(wizard.step(), 2);
        // The doubled ampersand is Qt's way to show a single one on a button; one alone would mark
        // a shortcut key.
        QCOMPARE(step->text(), u"Finalize && Create Exam"_s);
        // A new exam starts with 100 as plain text; marks read back from the table carry a
        // decimal, as in 75.0 further down.
        QCOMPARE(lineItem(&wizard, u"10-sci"_s, 1)->text(), u"100"_s);
        lineItem(&wizard, u"10-sci"_s, 2)->setText(u"abc"_s);
        step->click();
        QTRY_COMPARE(wizard.findChild<MessageBar *>(u"messageBar"_s)->text(),
                     u"Class 10, Science: pass marks must be a number, for example 35."_s);
        // Marks are checked before anything is written, so a bad line leaves no exam without
        // papers behind.
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM exams"_s), 0);
        QCOMPARE(wizard.step(), 2);
        lineItem(&wizard, u"10-sci"_s, 1)->setText(u"75"_s);
        lineItem(&wizard, u"10-sci"_s, 2)->setText(u"30"_s);
        step->click();
        QTRY_COMPARE(saved, 1);
    }
    const QVariantMap exam = f.db.query(u"SELECT * FROM exams"_s).first();
    // 1 May 2025 lies in the Bikram Sambat year 2082, which began in the middle of April 2025.
    QCOMPARE(exam.value(u"session_id"_s).toString(), u"SESSION-2082"_s);
    // The marks are kept with the papers in exam_schedules, so the wizard has to write rows there
    // as well. Science is linked to class 10 alone, so one row answers this query.
    QCOMPARE(f.db.scalar(u"SELECT full_marks || '/' || pass_marks FROM exam_schedules WHERE subject_id = 'sci'"_s).toString(),
             u"75.0/30.0"_s);

    // Editing: name and dates change, the stored 75 / 30 start the line and stay.
    ExamRegistrationScreen edit(f.db.helper(), exam, [&] { ++saved; }, [] {});
    edit.show();
    auto *name = edit.findChild<QLineEdit *>(u"examNameField"_s);
    QCOMPARE(name->text(), u"First Terminal"_s);
    name->setText(u"First Terminal 2082"_s);
    edit.setDateRange(QDateTime(QDate(2025, 6, 1), QTime(0, 0)), QDateTime(QDate(2025, 6, 5), QTime(0, 0)));
    auto *step = edit.findChild<QPushButton *>(u"wizardStepButton"_s);
    step->click();
    QTRY_COMPARE(edit.step(), 2);
    QCOMPARE(step->text(), u"Update Exam Details"_s);
    // Had the wizard filled the lines with its defaults again, this would read 100 and the save
    // below would overwrite the stored marks.
    QCOMPARE(lineItem(&edit, u"10-sci"_s, 1)->text(), u"75.0"_s);
    QCOMPARE(lineItem(&edit, u"10-math"_s, 1)->text(), u"100.0"_s);
    step->click();
    QTRY_COMPARE(saved, 2);
    QCOMPARE(f.db.scalar(u"SELECT name FROM exams"_s).toString(), u"First Terminal 2082"_s);
    // The line was not touched in the second wizard, so the marks must come through the change of
    // dates as they were.
    QCOMPARE(f.db.scalar(u"SELECT full_marks || '/' || pass_marks FROM exam_schedules WHERE subject_id = 'sci'"_s).toString(),
             u"75.0/30.0"_s);
}

// As the test class is declared in this .cpp, moc's code for it is included below; without it the
// meta-object would be missing at link time.
KOLVANE_TEST_MAIN(ExamsScreensTest)
#include "tst_exams_screens.moc"
