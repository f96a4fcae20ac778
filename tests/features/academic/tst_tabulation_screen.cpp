/*
 * Drives the tabulation screen as a user would, over a database that the fixture fills anew in
 * each test. seed() writes the exams, subjects, scale, students and marks; Page shows the screen,
 * and its generate() picks year, exam, class and section in that order, clicks Generate and waits
 * for the load to end. The tests then read widgets by object name, checking the selectors, paging,
 * search, export, colours, zoom and the locking of results, and count rows in the database where a
 * lock should or should not have written.
 */
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "TabulationFixture.h"
#include "common/PdfText.h"
#include "common/TestMain.h"
#include "core/utils/MoneyText.h"
#include "component/FileDialogs.h"
#include "component/FilterFold.h"
#include "component/DataExportComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "features/academic/screens/TabulationSheetScreen.h"
#include "features/dashboard/screens/HomePage.h"
#include "features/dashboard/screens/PageRouter.h"

using namespace Qt::StringLiterals;

namespace {
// Finds a widget by type and object name. A renamed widget gives null here, and the warning puts
// the missing name in the log before the caller uses the pointer.
template<class T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qWarning() << "no child" << name;
    return w;
}

// setCurrentIndex does not send activated, which Qt keeps for a pick by the user, so it is emitted
// by hand for slots that listen to it. The index is checked first, as findText gives -1 for a text
// that is not in the box.
void choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Class 5 of exam "First Terminal" (session 2083) with n students in
// sections A and B; Maths out of 100/35, Drawing graded.
void seed(TabulationFixture &f, int n)
{
    // Two exams in two sessions let a test see that the exam box follows the year.
    f.addExam(u"exam-1"_s, u"First Terminal"_s, u"SESSION-2083"_s);
    f.addExam(u"exam-0"_s, u"Final 2082"_s, u"SESSION-2082"_s);
    f.addSubject(u"exam-1"_s, u"5"_s, u"mth"_s, u"Maths"_s);
    f.addSubject(u"exam-1"_s, u"5"_s, u"drw"_s, u"Drawing"_s, u"Main"_s, u"Grade"_s);
    // The lowest band starts at 40, so a mark below that has no symbol. This is what gives roll 3
    // its N/A.
    f.addRange(u"5"_s, u"A"_s, 80, 100, 3.6);
    f.addRange(u"5"_s, u"B+"_s, 60, 79.99, 3.2);
    f.addRange(u"5"_s, u"C"_s, 40, 59.99, 2.0);
    for (int i = 1; i <= n; ++i) {
        // Pads the number to two digits, so the ids run st-01, st-02 and so on.
        const QString id = u"st-%1"_s.arg(i, 2, 10, QChar(u'0'));
        // Odd numbers go to section A and even ones to B. Student 7 alone is called Ramesh, which
        // gives the search test a single match.
        f.addStudent(id, i == 7 ? u"Ramesh"_s : u"Student"_s, QString::number(i), u"5"_s, i % 2 ? u"A"_s : u"B"_s,
                     QString::number(i));
        // Marks run from 40 to 90 in steps of ten: student 1 gets 50, 2 gets 60, 4 gets 80 and 6
        // gets 40. Student 3 has 34.5, just under the pass mark of 35 although it rounds to it.
        f.addMark(u"exam-1"_s, u"5"_s, id, u"mth"_s, i == 3 ? 34.5 : 40.0 + 10 * (i % 6));
        f.addMark(u"exam-1"_s, u"5"_s, id, u"drw"_s, u"B"_s);
    }
}

// Holds the screen under test. The fixture owns the database helper given to it, so the fixture
// must be declared before the Page and outlive it.
struct Page {
    TabulationSheetScreen screen;
    explicit Page(TabulationFixture &f) : screen(f.db.helper())
    {
        // The screen has to be shown, because isVisible() on a child is false while its window is
        // hidden, and mouse clicks need widgets with a size.
        screen.resize(1400, 900);
        screen.show();
    }
    template<class T>
    T *get(const QString &name) { return child<T>(&screen, name); }
    QString footer() { return get<QLabel>(u"pageFooter"_s)->text(); }
    QTableView *table() { return get<QTableView>(u"tabulationTable"_s); }

    // Pass false for sheet when no rows are expected; otherwise the wait at the end would time
    // out.
    void generate(const QString &section = u"All Sections"_s, bool sheet = true)
    {
        // The years arrive some time after the screen is shown, so the box may still be empty
        // here.
        QTRY_VERIFY(get<QComboBox>(u"yearBox"_s)->count() > 0);
        // The year comes first because changing it clears the exam and refills that box.
        choose(get<QComboBox>(u"yearBox"_s), u"SESSION-2083"_s);
        choose(get<QComboBox>(u"examBox"_s), u"First Terminal"_s);
        choose(get<QComboBox>(u"gradeBox"_s), u"Class 5"_s);
        choose(get<QComboBox>(u"sectionBox"_s), section);
        QVERIFY(get<QPushButton>(u"generateButton"_s)->isEnabled());
        QTest::mouseClick(get<QPushButton>(u"generateButton"_s), Qt::LeftButton);
        // Done when loading has ended and the rows are as expected: with sheet true, isEmpty()
        // must be false, and with sheet false it must be true.
        QTRY_VERIFY(!screen.controller()->isLoading() && screen.controller()->sheet().rows.isEmpty() != sheet);
    }
};
} // namespace

class TabulationScreenTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test, so a title or text recorded by one test cannot satisfy
    // a check in the next.
    void init() { MessageBoxes::resetRecord(); }
    void selectorsGateGenerate();
    void pickersFoldOnceASheetShows();
    void pagingSearchAndExport();
    void tableTextsAndColours();
    void zoomStaysInRange();
    void lockFromThePage();
    void failedLockShowsItsError();
    void homeScoreShowsTheLockedResults();
    void classWithoutScaleSaysWhereToSetIt();
};

void TabulationScreenTest::selectorsGateGenerate()
{
    TabulationFixture f;
    seed(f, 3);
    Page page(f);
    auto *year = page.get<QComboBox>(u"yearBox"_s);
    auto *exam = page.get<QComboBox>(u"examBox"_s);
    auto *generate = page.get<QPushButton>(u"generateButton"_s);
    // Waits for the load; the exam box then stays empty until a year is picked.
    QTRY_COMPARE(year->count(), 2);
    QCOMPARE(exam->count(), 0);
    QVERIFY(!generate->isEnabled());
    QCOMPARE(page.get<QComboBox>(u"sectionBox"_s)->itemText(0), u"All Sections"_s);
    QCOMPARE(page.get<QComboBox>(u"sectionBox"_s)->itemText(1), u"Section A"_s);
    choose(year, u"SESSION-2083"_s);
    // Of the two seeded exams, one belongs to this session.
    QCOMPARE(exam->count(), 1);
    choose(exam, u"First Terminal"_s);
    // Year and exam are not enough; the class is the pick still needed. The section box already
    // stands on All Sections.
    QVERIFY(!generate->isEnabled());
    choose(page.get<QComboBox>(u"gradeBox"_s), u"Class 5"_s);
    QVERIFY(generate->isEnabled());
    // Another year drops the exam pick.
    choose(year, u"SESSION-2082"_s);
    QCOMPARE(exam->currentIndex(), -1);
    // The new session has an exam of its own, but it is not picked for the user, so Generate goes
    // off again.
    QVERIFY(!generate->isEnabled());
    QCOMPARE(page.get<QLabel>(u"emptyHint"_s)->text(), u"Select criteria and click 'Generate'"_s);
}

// The pickers fold away for the sheet and come back from the title's line,
// whose button still names the sheet shown.
void TabulationScreenTest::pickersFoldOnceASheetShows()
{
    TabulationFixture f;
    seed(f, 3);
    Page page(f);
    auto *fold = page.get<FilterFold>(u"filtersToggle"_s);
    auto *pickers = page.get<QFrame>(u"tabulationBar"_s);
    QVERIFY(pickers->isVisible());
    page.generate();
    QVERIFY(!pickers->isVisible());
    QCOMPARE(fold->toolTip(), u"Tabulation Sheet: First Terminal\nClass 5, All Sections"_s);
    // Opening the pickers again does not drop the sheet; generating once more folds them and moves
    // the tooltip on to the new section.
    QTest::mouseClick(fold, Qt::LeftButton);
    QVERIFY(pickers->isVisible());
    page.generate(u"Section A"_s);
    QVERIFY(!pickers->isVisible());
    QCOMPARE(fold->toolTip(), u"Tabulation Sheet: First Terminal\nClass 5, Section A"_s);
}

void TabulationScreenTest::pagingSearchAndExport()
{
    TabulationFixture f;
    // At 15 rows to a page, 31 students make two full pages and a last one with a single row,
    // which tests both ends of the paging buttons.
    seed(f, 31);
    Page page(f);
    page.generate();
    auto *next = page.get<QToolButton>(u"nextPageButton"_s);
    auto *prev = page.get<QToolButton>(u"prevPageButton"_s);
    QCOMPARE(page.footer(), u"Showing 1 to 15 of 31 entries"_s);
    QCOMPARE(page.table()->model()->rowCount(), 15);
    QVERIFY(!prev->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(page.footer(), u"Showing 16 to 30 of 31 entries"_s);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(page.footer(), u"Showing 31 to 31 of 31 entries"_s);
    QCOMPARE(page.get<QLabel>(u"pageNumber"_s)->text(), u"3"_s);
    QVERIFY(!next->isEnabled());
    QVERIFY(prev->isEnabled());

    choose(page.get<QComboBox>(u"rowsPerPage"_s), u"All"_s);
    QCOMPARE(page.footer(), u"Showing 1 to 31 of 31 entries"_s);
    QCOMPARE(page.table()->model()->rowCount(), 31);

    // Search by name or roll, over every page; the export bar's search rows follow.
    auto *search = page.get<QLineEdit>(u"searchField"_s);
    // Mixed case and part of a name must still match.
    QTest::keyClicks(search, u"rAmE"_s);
    QCOMPARE(page.footer(), u"Showing 1 to 1 of 1 entries"_s);
    auto *bar = page.get<TabulationExportComponent>(u"tabulationExport"_s);
    QCOMPARE(bar->title(), u"Tabulation_Sheet"_s);
    // The first five columns are fixed, so the subjects start at index 5. Drawing comes ahead of
    // Maths although it was seeded after it.
    QCOMPARE(bar->headers().at(5), u"Drawing\n(GR)"_s);
    QCOMPARE(bar->headers().at(6), u"Maths\n(100.0/35.0)"_s);
    QCOMPARE(bar->activeData().size(), 1);
    QCOMPARE(bar->activeData().first().mid(0, 2), (QStringList{u"7"_s, u"Ramesh 7"_s}));
    // Showing all goes past the search and gives every student. It is switched back below so that
    // the PDF holds the found row.
    bar->setShowAll(true);
    QCOMPARE(bar->activeData().size(), 31);
    bar->setShowAll(false);

    // The PDF names the school, the exam and the class, and keeps the
    // subject headers on two lines.
    QTemporaryDir dir;
    // The path must be set before the click, as the export takes it in place of asking the user.
    FileDialogs::setNextFileName(dir.filePath(u"sheet.pdf"_s));
    // The spy has to be connected before the click, or a quick save could be missed.
    QSignalSpy saved(bar, &DataExportComponent::exportSaved);
    QTest::mouseClick(bar->findChild<QToolButton *>(u"exportPdfButton"_s), Qt::LeftButton);
    QTRY_COMPARE(saved.count(), 1);
    // The text can be checked only where a PDF reader is available; elsewhere the test ends with
    // the saved signal.
    if (PdfText::available()) {
        PdfText::keep(dir.filePath(u"sheet.pdf"_s), u"tabulation-sheet.pdf"_s);
        const QString text = PdfText::fileText(dir.filePath(u"sheet.pdf"_s));
        for (const QString &part : {u"Test School"_s, u"First Terminal"_s, u"Class 5, All Sections"_s, u"Ramesh 7"_s})
            QVERIFY2(text.contains(part), qPrintable(part));
        QVERIFY(text.contains(u"(100.0/35.0)"_s));
        // No line of text may hold both the subject's name and its marks, which shows that the
        // header's line break reached the PDF.
        for (const QString &line : text.split(u'\n'))
            QVERIFY2(!(line.contains(u"Maths"_s) && line.contains(u"(100.0/35.0)"_s)), qPrintable(line));
    }

    search->setText(u"3"_s); // rolls 3, 13, 23, 30, 31
    QCOMPARE(page.footer(), u"Showing 1 to 5 of 5 entries"_s);
    search->setText(u"nobody"_s);
    // With no match the range reads 0 to 0, both paging buttons are off and the table stays on
    // show, with no switch to the empty hint.
    QCOMPARE(page.footer(), u"Showing 0 to 0 of 0 entries"_s);
    QVERIFY(!next->isEnabled());
    QVERIFY(!prev->isEnabled());
    QVERIFY(page.table()->isVisible());
}

void TabulationScreenTest::tableTextsAndColours()
{
    TabulationFixture f;
    seed(f, 4);
    Page page(f);
    page.generate();
    QAbstractItemModel *model = page.table()->model();
    // Looks columns up by header text, so these checks do not depend on where a column stands.
    const auto column = [model](const QString &header) {
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal).toString() == header)
                return c;
        }
        return -1;
    };
    QCOMPARE(model->columnCount(), 13);
    const int maths = column(u"Maths\n(100.0/35.0)"_s);
    const int drawing = column(u"Drawing\n(GR)"_s);
    const int symbol = column(u"SYMBOL"_s);
    const int result = column(u"RESULT"_s);
    const auto colour = [model](int row, int col) {
        return model->index(row, col).data(Qt::ForegroundRole).value<QBrush>().color();
    };
    // Sheet order: A (rolls 1, 3), then B (2, 4). Roll 3 has 34.5: shown 35, in red.
    QCOMPARE(model->index(1, 0).data().toString(), u"3"_s);
    QCOMPARE(model->index(1, maths).data().toString(), u"35"_s);
    QCOMPARE(colour(1, maths), QColor(0xC6, 0x28, 0x28));
    // A passing mark sets no colour at all, which leaves the table's own text colour in force. The
    // letter grade below is blue, whatever the letter.
    QVERIFY(!model->index(0, maths).data(Qt::ForegroundRole).isValid());
    QCOMPARE(colour(0, drawing), QColor(0x15, 0x65, 0xC0));
    // The table shows results in capitals.
    QCOMPARE(model->index(1, result).data().toString(), u"FAIL"_s);
    QCOMPARE(model->index(0, result).data().toString(), u"PASS"_s);
    QCOMPARE(model->index(1, column(u"RANK"_s)).data().toString(), u"N/A"_s);
    // Drawing is graded and adds nothing, so the percentage is that of Maths alone: 34.5 of 100.
    QCOMPARE(model->index(1, column(u"%"_s)).data().toString(), u"34.5%"_s);
    // Symbols by the first letter they contain: "C" orange, "B+" blue, "A"
    // green, and so "N/A" (below every band) green too.
    const QStringList symbols{u"C"_s, u"N/A"_s, u"B+"_s, u"A"_s};
    const QList<QColor> colours{QColor(0xEF, 0x6C, 0x00), QColor(0x2E, 0x7D, 0x32), QColor(0x15, 0x65, 0xC0),
                                QColor(0x2E, 0x7D, 0x32)};
    // The rows hold rolls 1, 3, 2 and 4 with 50, 34.5, 60 and 80 in Maths, which gives C, no band,
    // B+ and A.
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(model->index(r, symbol).data().toString(), symbols.at(r));
        QCOMPARE(colour(r, symbol), colours.at(r));
    }
}

void TabulationScreenTest::zoomStaysInRange()
{
    TabulationFixture f;
    seed(f, 2);
    Page page(f);
    page.generate();
    auto *in = page.get<QToolButton>(u"zoomInButton"_s);
    auto *out = page.get<QToolButton>(u"zoomOutButton"_s);
    auto *label = page.get<QLabel>(u"zoomLabel"_s);
    // Taken at 100 % before any click, as the measure for the doubled width below.
    const int nameWidth = page.table()->columnWidth(1);
    QCOMPARE(label->text(), u"100%"_s);
    // The clicks run on until the zoom stops at its upper limit of 200 %, and the loop below does
    // the same for 40 % at the other end.
    for (int i = 0; i < 12; ++i)
        QTest::mouseClick(in, Qt::LeftButton);
    QCOMPARE(label->text(), u"200%"_s);
    QCOMPARE(page.table()->columnWidth(1), 2 * nameWidth);
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(out, Qt::LeftButton);
    QCOMPARE(label->text(), u"40%"_s);
    QCOMPARE(page.screen.zoomPercent(), 40);
    // The smallest width is checked as a plain 80 pixels, not as a share of nameWidth.
    QCOMPARE(page.table()->columnWidth(1), 80);
}

void TabulationScreenTest::lockFromThePage()
{
    TabulationFixture f;
    seed(f, 4);
    Page page(f);
    // One section: the lock stays off and says why.
    page.generate(u"Section A"_s);
    auto *lock = page.get<QPushButton>(u"lockButton"_s);
    QVERIFY(lock->isVisible());
    QVERIFY(!lock->isEnabled());
    QCOMPARE(lock->toolTip(), u"Generate with All Sections to lock"_s);

    // A sheet of the whole class turns the lock on; sections are ranked separately but are locked
    // together.
    page.generate();
    QVERIFY(lock->isEnabled());
    // "Cancel" writes nothing.
    MessageBoxes::setNextAnswer(QMessageBox::Cancel);
    QTest::mouseClick(lock, Qt::LeftButton);
    QCOMPARE(MessageBoxes::lastTitle(), u"Finalize Result?"_s);
    QCOMPARE(MessageBoxes::lastText(), u"Once locked, marks entry will be disabled."_s);
    // A cancelled lock gives no signal to wait for, so this leaves time for a stray write to land
    // before the rows are counted.
    QTest::qWait(50);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_results_final"_s), 0);

    // The answer has to be set before each click, since the click is what opens the question.
    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(lock, Qt::LeftButton);
    // The write finishes later than the click; the badge is the sign that it is done and the rows
    // can be counted.
    QTRY_VERIFY(page.get<QLabel>(u"lockedBadge"_s)->isVisible());
    QVERIFY(!lock->isVisible());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_results_final"_s), 4);
    QCOMPARE(page.get<MessageBar>(u"messageBar"_s)->kind(), MessageBar::Kind::Success);

    // Generating again reads the stored sheet back, whatever section is picked.
    page.generate(u"Section B"_s);
    // Section B has two students, but the footer counts four, because the stored sheet covers the
    // whole class.
    QVERIFY(page.screen.controller()->sheet().stored);
    QCOMPARE(page.footer(), u"Showing 1 to 4 of 4 entries"_s);
    QVERIFY(page.get<QLabel>(u"lockedBadge"_s)->isVisible());
}

void TabulationScreenTest::failedLockShowsItsError()
{
    TabulationFixture f;
    seed(f, 2);
    // Makes each insert into the results table fail, so the lock gets as far as its write and then
    // reports the database's message.
    f.failWrites(u"exam_results_final"_s, u"INSERT"_s);
    Page page(f);
    page.generate();
    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(page.get<QPushButton>(u"lockButton"_s), Qt::LeftButton);
    auto *bar = page.get<MessageBar>(u"messageBar"_s);
    QTRY_COMPARE(bar->kind(), MessageBar::Kind::Error);
    QVERIFY(bar->text().contains(u"database or disk is full"_s));
    // After a failure the page must look unlocked, keep the button on for another try, and leave
    // no rows behind.
    QVERIFY(!page.get<QLabel>(u"lockedBadge"_s)->isVisible());
    QVERIFY(page.get<QPushButton>(u"lockButton"_s)->isEnabled());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_results_final"_s), 0);
}

void TabulationScreenTest::homeScoreShowsTheLockedResults()
{
    TabulationFixture f;
    seed(f, 4);
    QString shown;
    QString tip;
    // Builds a new home page on each call, so the card is read afresh from the database. The texts
    // are copied out because the page is gone when the lambda returns.
    const auto readCard = [&] {
        HomePage home(f.db.helper(), ShellSession{}, [](const QString &) {});
        home.show();
        auto *card = home.findChild<QWidget *>(u"statAcademicScore"_s);
        // The card shows an ellipsis while its figure loads, so reading it earlier would compare
        // that placeholder.
        QTRY_VERIFY(card->accessibleDescription() != u"…"_s);
        shown = card->accessibleDescription();
        tip = card->toolTip();
    };
    readCard();
    // With nothing locked there is no score, and the card shows a dash instead of 0 %.
    QCOMPARE(shown, u"-"_s);

    Page page(f);
    page.generate();
    MessageBoxes::setNextAnswer(QMessageBox::Yes);
    QTest::mouseClick(page.get<QPushButton>(u"lockButton"_s), Qt::LeftButton);
    QTRY_VERIFY(page.get<QLabel>(u"lockedBadge"_s)->isVisible());

    // The average of the percentages the sheet showed and the lock stored.
    double sum = 0;
    // Reads the rounded texts of the sheet: 50.0, 34.5, 60.0 and 80.0 add up to 224.5, which over
    // four students shows as 56.1%. The failed student counts too.
    for (const auto &row : page.screen.controller()->sheet().rows)
        sum += row.percentage.toDouble();
    readCard();
    QCOMPARE(shown, MoneyText::fixed(sum / 4, 1) + u'%');
    QCOMPARE(tip, u"Latest locked exam: First Terminal"_s);
}

void TabulationScreenTest::classWithoutScaleSaysWhereToSetIt()
{
    TabulationFixture f;
    seed(f, 3);
    // Marks every scale as deleted, so the class still has its subjects and marks but no bands.
    f.db.exec(u"UPDATE grading_systems SET is_deleted = 1"_s);
    Page page(f);
    // False, because the sheet is refused here and generate() has to wait for an empty result.
    page.generate(u"All Sections"_s, false);
    const QString reason = u"Class 5 has no grading scale, so its results cannot be generated or locked. "
                           "Set it in Grade Settings, on the GRADING SCALE tab."_s;
    // The same sentence is expected in the middle of the page and in the message bar, and it names
    // the class that was picked.
    auto *hint = page.get<QLabel>(u"emptyHint"_s);
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), reason);
    auto *bar = page.get<MessageBar>(u"messageBar"_s);
    QCOMPARE(bar->kind(), MessageBar::Kind::Warning);
    QCOMPARE(bar->text(), reason);
    QVERIFY(!page.get<QPushButton>(u"lockButton"_s)->isVisible());

    // With a scale set the sheet shows, and a later empty pick reads as before.
    f.addRange(u"5"_s, u"P"_s, 0, 100, 1.0);
    // Generates again on the same page, to show that the refusal does not stick once a band
    // exists.
    page.generate();
    QVERIFY(page.get<QPushButton>(u"lockButton"_s)->isEnabled());
    QCOMPARE(hint->text(), u"Select criteria and click 'Generate'"_s);
}

// As the test class is defined in a .cpp, its .moc file is included last, once the class is
// complete.
KOLVANE_TEST_MAIN(TabulationScreenTest)
#include "tst_tabulation_screen.moc"
