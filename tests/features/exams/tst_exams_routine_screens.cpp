/*
 * Drives the exam routine editor, the archive of saved routines and the admit card page through
 * their widgets, against a database that RoutineFixture provides. Each test seeds its rows, builds
 * one page, finds child widgets by object name, and then checks what the page shows as well as
 * what is stored. Pages load and save on a worker, so results that come from it are awaited with
 * the QTRY macros, while plain QCOMPARE and QVERIFY check what must hold as soon as a click
 * returns. The helpers at the top stand in for drags and combo choices, which need more than a
 * simple call. Steps within a test build on each other, so their order matters.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QTemporaryDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "RoutineFixture.h"
#include "common/TestMain.h"
#include "component/FileDialogs.h"
#include "component/LazyPagePreview.h"
#include "component/MessageBar.h"
#include "features/exams/screens/AdmitCardGenerationScreen.h"
#include "features/exams/screens/ExamRoutineView.h"
#include "features/exams/screens/ExamScheduleCreateScreen.h"
#include "features/exams/screens/SavedRoutinesDashboard.h"
#include "features/exams/utils/AdmitCardHelper.h"

using namespace Qt::StringLiterals;

namespace {
// Finds the grid cell of one class on one day; the key is the grade, an underscore and the ISO
// date, such as 10_2024-05-01. A day outside the grid gives nullptr, which the loading test uses
// to prove that old days are gone.
QWidget *cell(QWidget *page, const QString &key)
{
    // Widgets waiting on deleteLater() are still children of the page and would be found too, so
    // pending deletions run first. A plain processEvents() does not promise that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : page->findChildren<QWidget *>(u"routineCell"_s))
        if (w->property("cellKey").toString() == key)
            return w;
    return nullptr;
}

// Offers a subject to a cell as if dragged there and tells whether the cell accepted it. The
// payload is the subject id, a newline and the name in UTF-8, so an id with a newline in it would
// be split in the wrong place.
bool offerDrop(QWidget *target, const QString &subjectId, const QString &name)
{
    QMimeData mime;
    mime.setData(QString::fromLatin1(ExamRoutineView::kSlotMime), (subjectId + u'\n' + name).toUtf8());
    // The event only points at the mime data, so both stay on the stack until delivery is over.
    // QWidget::event() is protected; the call goes through QObject, where it is public, and being
    // virtual still reaches the cell's own handler.
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The application delivers drops only to the target of a real drag;
    // hand it to the cell as the drag would.
    static_cast<QObject *>(target)->event(&event);
    // Work the drop has queued, such as a redraw of the grid, gets its turn before the caller
    // looks at the page again.
    QCoreApplication::processEvents();
    return event.isAccepted();
}

// For drops that must succeed. A failed QVERIFY returns from this helper only: the test is marked
// as failed, but the calling test runs on.
void drop(QWidget *page, const QString &key, const QString &subjectId, const QString &name)
{
    QWidget *target = cell(page, key);
    QVERIFY2(target, qPrintable(key));
    QVERIFY(offerDrop(target, subjectId, name));
}

// Turns each stored row into one line of column=value pairs, so that two snapshots can be compared
// whole. QVariantMap keeps its keys sorted and the query sorts by id, which makes the text the
// same for the same data; NULL is spelled out so that it differs from an empty string.
QStringList storedRoutine(RoutineFixture &f)
{
    QStringList out;
    for (const QVariantMap &row : f.db.query(u"SELECT * FROM exam_schedules ORDER BY id"_s)) {
        QStringList fields;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            fields << it.key() + u'=' + (it->isNull() ? u"NULL"_s : it->toString());
        out << fields.join(u'|');
    }
    return out;
}

// Every paper or holiday in the grid is one tile. Pending deletions run first, or tiles already
// replaced would be counted along with the new ones.
QList<QWidget *> tiles(QWidget *page)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return page->findChildren<QWidget *>(u"slotTile"_s);
}

// A tile without the property counts as not duplicate, because an invalid QVariant converts to
// false.
int duplicates(QWidget *page)
{
    int n = 0;
    for (QWidget *t : tiles(page))
        n += t->property("duplicate").toBool() ? 1 : 0;
    return n;
}

// Picks an entry as a user would. setCurrentIndex() does not emit activated(), which Qt keeps for
// choices made by the user, so the signal is sent by hand for pages that listen to it. A missing
// text stops here, as index -1 would clear the selection instead.
void choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
} // namespace

// Every slot builds its own fixture and page, so rows do not carry over from one test to the next.
// The slot ending in _data feeds the slot of the same name, which runs once for each row.
class ExamsRoutineScreensTest : public QObject {
    Q_OBJECT
private slots:
    void designRoutineByHand();
    void marksFieldsReadOneWay_data();
    void marksFieldsReadOneWay();
    void nothingLostWhileTheRoutineLoads();
    void sessionShowsTheArchive();
    void admitCards();
};

// Follows one routine from the first drop to the way back: four drops with a clash, a refused
// save, the repair, a new session time, a save, an auto fill and the zoom limits. The counts in
// later steps depend on what the earlier ones left in the grid.
void ExamsRoutineScreensTest::designRoutineByHand()
{
    RoutineFixture f;
    f.seedRoutine();
    // Declared before the page, so the list and the fixture both outlive the page that refers to
    // them.
    QStringList asked;
    ExamScheduleCreateScreen page(f.db.helper(), [&](const QString &id) { asked << id; }, f.examId);
    page.resize(1280, 800);
    page.show();
    QTRY_VERIFY(cell(&page, u"10_2024-05-01"_s));
    QCOMPARE(page.findChild<QLabel *>(u"routineSubtitle"_s)->text(), u"Active Workspace"_s);
    QStringList rows;
    for (QLabel *l : page.findChildren<QLabel *>(u"routineGradeCell"_s))
        rows << l->text();
    // Grades are ordered as numbers; sorted as text, 10 would come before 5.
    QCOMPARE(rows, (QStringList{u"5"_s, u"10"_s}));
    // 1 May 2024 is a Wednesday and the 19th of Baisakh in the Bikram Sambat calendar, in which
    // the headers are written.
    QCOMPARE(page.findChildren<QLabel *>(u"routineDayHeader"_s).first()->text(), u"WEDNESDAY, 19 BAISAKH"_s);

    drop(&page, u"10_2024-05-01"_s, u"math"_s, u"Mathematics"_s);
    drop(&page, u"10_2024-05-02"_s, u"math"_s, u"Mathematics"_s);
    drop(&page, u"5_2024-05-02"_s, u"math"_s, u"Mathematics"_s);
    // HOLIDAY takes the place of a subject id and makes this a day without an exam; it is counted
    // below by is_no_exam.
    drop(&page, u"5_2024-05-03"_s, u"HOLIDAY"_s, u"Public Holiday"_s);
    QTRY_COMPARE(tiles(&page).size(), 4);
    QCOMPARE(duplicates(&page), 2); // class 10 twice; class 5 once is not a duplicate

    QTest::mouseClick(page.findChild<QPushButton *>(u"saveRoutineButton"_s), Qt::LeftButton);
    auto *bar = page.findChild<MessageBar *>();
    QTRY_VERIFY(bar->text().contains(u"Class 10: Mathematics"_s));
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    // One clash refuses the whole save: the paper of class 5 and the holiday are not stored
    // either.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules"_s), 0);

    // The warning icon removes that paper; the other loses its mark.
    QToolButton *warn = nullptr;
    // The loop runs to the end, so the last marked tile is the one removed. Either of the two
    // would do, since removing one leaves class 10 with a single Mathematics paper.
    for (QWidget *t : tiles(&page))
        if (t->property("duplicate").toBool())
            warn = t->findChild<QToolButton *>(u"removeSlotButton"_s);
    QTest::mouseClick(warn, Qt::LeftButton);
    QTRY_COMPARE(tiles(&page).size(), 3);
    QCOMPARE(duplicates(&page), 0);

    // Answers the time picker in advance; it has to be set before the chip is clicked.
    ExamRoutineView::setNextPickedTime(QTime(8, 15));
    QTest::mouseClick(page.findChild<QPushButton *>(u"sessionChip0"_s), Qt::LeftButton);
    QTRY_COMPARE(page.findChild<QPushButton *>(u"sessionChip0"_s)->text(), u"S1: 08:15 AM"_s);

    QTest::mouseClick(page.findChild<QPushButton *>(u"saveRoutineButton"_s), Qt::LeftButton);
    QTRY_COMPARE(bar->text(), u"✅ Routine saved successfully!"_s);
    // Both Mathematics papers were placed before the session time changed, yet both are stored
    // with the new one: a change to the chip reaches papers already in the grid.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE start_time = '08:15 AM'"_s), 2);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE is_no_exam = 1"_s), 1);

    // Auto fill places what the hand left (Science for class 10) and drops
    // the holiday placed since the load, as it drops its own earlier papers.
    QTest::mouseClick(page.findChild<QPushButton *>(u"autoFillButton"_s), Qt::LeftButton);
    // The number of tiles cannot tell when the fill is done, because it is 3 before and after: the
    // holiday goes and Science comes, 3 - 1 + 1. The wait therefore looks for a class 10 day that
    // holds two papers.
    QTRY_VERIFY(page.controller().matrix().value(u"10_2024-05-01"_s).size() == 2
                || page.controller().matrix().value(u"10_2024-05-02"_s).size() == 2);
    QCOMPARE(tiles(&page).size(), 3);
    QStringList class10;
    for (const QString &day : {u"10_2024-05-01"_s, u"10_2024-05-02"_s})
        for (const ExamSlot &s : page.controller().matrix().value(day))
            class10 << s.subjectName;
    // Sorted because the order of the papers within a day is not what this checks.
    class10.sort();
    QCOMPARE(class10, (QStringList{u"Mathematics"_s, u"Science"_s}));

    auto *view = page.findChild<ExamRoutineView *>();
    for (int i = 0; i < 11; ++i)
        QTest::mouseClick(page.findChild<QToolButton *>(u"zoomInButton"_s), Qt::LeftButton);
    QCOMPARE(page.findChild<QLabel *>(u"zoomLabel"_s)->text(), u"200%"_s);
    // Sixteen steps of 0.1 add up to 1.6, which would take 200% down to 40%; the label stopping at
    // 50% shows the lower limit.
    for (int i = 0; i < 16; ++i)
        view->zoomBy(-0.1);
    QCOMPARE(page.findChild<QLabel *>(u"zoomLabel"_s)->text(), u"50%"_s);
    // The grid has to follow the label, so the cell is measured too. It is looked up anew, since a
    // pointer from before the zoom might belong to a replaced cell.
    QCOMPARE(cell(&page, u"10_2024-05-01"_s)->width(), 100);

    QTest::mouseClick(page.findChild<QToolButton *>(u"routineBackButton"_s), Qt::LeftButton);
    QCOMPARE(asked, QStringList{u"exam_list"_s});
}

// APPLY and AUTO FILL read the marks fields one way, by the rule every
// marks save meets: refused alike (an empty field too), nothing moves and the
// save stores what was there; taken alike, both place the typed marks.
void ExamsRoutineScreensTest::marksFieldsReadOneWay_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("reason"); // after the button's name; empty when taken
    QTest::newRow("empty full") << QString() << u"35"_s << u": full marks must be a number, for example 100."_s;
    QTest::newRow("empty pass") << u"100"_s << QString() << u": pass marks must be a number, for example 35."_s;
    // The thousands separator makes the text no number; it is refused rather than read as 50 or
    // 50000.
    QTest::newRow("grouped digits") << u"50,000"_s << u"35"_s << u": full marks must be a number, for example 100."_s;
    // Both fields hold Devanagari digits, for 100 and 35, but the message names the full marks:
    // that field is judged first.
    QTest::newRow("Devanagari digits") << u"१००"_s << u"३५"_s << u": full marks must be a number, for example 100."_s;
    // 400 nines are far beyond the largest double, about 1.8 x 10^308, so this checks that digits
    // alone are not enough to count as a number.
    QTest::newRow("long paste") << QString(400, u'9') << u"35"_s << u": full marks must be a number, for example 100."_s;
    QTest::newRow("pass above full") << u"50"_s << u"60"_s
                                     << u": pass marks must be between 0 and the full marks (50.0)."_s;
    // The pass marks of 35 are above the full marks as well, but the rule on full marks comes
    // first and gives the message.
    QTest::newRow("full 0") << u"0"_s << u"35"_s << u": full marks must be above 0."_s;
    // This reason starts with a comma because it is joined straight to the button's name: "Apply
    // marks, full marks: 5000.005 has more than two decimals".
    QTest::newRow("three decimals") << u"5000.005"_s << u"35"_s << u", full marks: 5000.005 has more than two decimals"_s;
    // The blanks around 50.5 are ignored and one decimal is allowed. An empty reason sends the
    // test down its second path.
    QTest::newRow("taken") << u" 50.5 "_s << u"20"_s << QString();
}

// Places one paper with the default 100/35, types the marks of the data row and presses both
// buttons. Refused rows must leave the paper and the later save untouched; the accepted row must
// show up in all papers, in the grid and in the table.
void ExamsRoutineScreensTest::marksFieldsReadOneWay()
{
    QFETCH(QString, full);
    QFETCH(QString, pass);
    QFETCH(QString, reason);
    RoutineFixture f;
    f.seedRoutine();
    ExamScheduleCreateScreen page(f.db.helper(), [](const QString &) {}, f.examId);
    page.resize(1280, 800);
    page.show();
    QTRY_VERIFY(cell(&page, u"10_2024-05-01"_s));
    drop(&page, u"10_2024-05-01"_s, u"math"_s, u"Mathematics"_s);
    QTRY_COMPARE(tiles(&page).size(), 1);
    auto *bar = page.findChild<MessageBar *>();

    // Typed or pasted alike: Devanagari digits come from the keyboard's layout.
    page.findChild<QLineEdit *>(u"routineFullMarks"_s)->setText(full);
    page.findChild<QLineEdit *>(u"routinePassMarks"_s)->setText(pass);
    // Reads the marks from the controller's matrix instead of the tiles, one "full/pass" text for
    // each paper, such as 100/35 or 50.5/20.
    const auto placed = [&page] {
        QStringList marks;
        const RoutineMatrix &matrix = page.controller().matrix();
        for (const QString &key : matrix.keys())
            for (const ExamSlot &s : matrix.value(key))
                marks << u"%1/%2"_s.arg(s.fullMarks).arg(s.passMarks);
        return marks;
    };
    QTest::mouseClick(page.findChild<QToolButton *>(u"applyMarksButton"_s), Qt::LeftButton);
    if (!reason.isEmpty()) {
        QTRY_COMPARE(bar->text(), u"Apply marks"_s + reason);
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QCOMPARE(placed(), QStringList{u"100/35"_s});
        QTest::mouseClick(page.findChild<QPushButton *>(u"autoFillButton"_s), Qt::LeftButton);
        // The two messages differ in their first words, so this wait cannot be met by the message
        // that Apply left behind.
        QTRY_COMPARE(bar->text(), u"Auto fill"_s + reason);
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QCOMPARE(tiles(&page).size(), 1);
        // The refused text is still in the fields, so this also shows that a save takes the marks
        // of the papers and not those of the fields.
        QTest::mouseClick(page.findChild<QPushButton *>(u"saveRoutineButton"_s), Qt::LeftButton);
        QTRY_COMPARE(bar->text(), u"✅ Routine saved successfully!"_s);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE full_marks = 100 AND pass_marks = 35"_s), 1);
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules"_s), 1);
        return;
    }
    // Checked without waiting: Apply changes the papers before the click returns.
    QCOMPARE(placed(), QStringList{u"50.5/20"_s});
    QTest::mouseClick(page.findChild<QPushButton *>(u"autoFillButton"_s), Qt::LeftButton);
    QTRY_VERIFY(tiles(&page).size() > 1);
    QTest::mouseClick(page.findChild<QPushButton *>(u"saveRoutineButton"_s), Qt::LeftButton);
    QTRY_COMPARE(bar->text(), u"✅ Routine saved successfully!"_s);
    // Counts the rows that differ. An empty table would pass this as well, which is why the total
    // is checked next.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE full_marks <> 50.5 OR pass_marks <> 20"_s), 0);
    QVERIFY(f.count(u"SELECT COUNT(*) FROM exam_schedules"_s) > 1);
}

// Holds the worker twice, at the first load and at a switch of exams, and tries to save or place
// papers in between. Neither the stored rows of the exam being loaded nor those of the other exam
// may be lost or mixed up.
void ExamsRoutineScreensTest::nothingLostWhileTheRoutineLoads()
{
    RoutineFixture f;
    f.seedRoutine();
    f.addRangeExam(u"exam2"_s, u"2024-06-01T00:00:00.000"_s, u"2024-06-03T00:00:00.000"_s);
    const QString insert = u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, exam_date, start_time, "
                           "session_index, full_marks, pass_marks, is_no_exam) VALUES (?, ?, ?, ?, '10', ?, '09:00 AM', 0, ?, ?, ?)"_s;
    f.db.exec(insert, {u"r1"_s, RecordConventions::kSchoolKey, u"exam1"_s, u"math"_s, u"2024-05-01"_s, 75, 30, 0});
    f.db.exec(insert, {u"r2"_s, RecordConventions::kSchoolKey, u"exam1"_s, u"sci"_s, u"2024-05-02"_s, 50, 20, 0});
    // A holiday is a row too: its subject id starts with HOLIDAY_, its marks are 0 and is_no_exam
    // is 1. It makes the third tile of exam1.
    f.db.exec(insert, {u"r3"_s, RecordConventions::kSchoolKey, u"exam1"_s, u"HOLIDAY_ab12cd34"_s, u"2024-05-03"_s, 0, 0, 1});
    f.db.exec(insert, {u"r4"_s, RecordConventions::kSchoolKey, u"exam2"_s, u"math"_s, u"2024-06-01"_s, 100, 40, 0});
    const QStringList before = storedRoutine(f);

    // The worker is held, so the routine surely has not landed yet.
    auto gate = std::make_unique<QSemaphore>();
    // Queues a job that waits on the semaphore, which starts at 0, so whatever the page asks for
    // afterwards waits behind it. Each hold() needs one release().
    auto hold = [&] { f.db.helper().run([g = gate.get()](SqlConnection &) { g->acquire(); }); };
    // A failed check returns early; the guard then still hands out permits, more than the two
    // holds can use, so that the worker is not left waiting.
    auto release = qScopeGuard([&] { gate->release(10); });
    hold();
    ExamScheduleCreateScreen page(f.db.helper(), {}, f.examId);
    page.resize(1280, 800);
    page.show();
    QTRY_VERIFY(page.controller().isLoadingRoutine());
    auto *save = page.findChild<QPushButton *>(u"saveRoutineButton"_s);
    QVERIFY(!save->isEnabled());
    QVERIFY(!page.findChild<QPushButton *>(u"autoFillButton"_s)->isEnabled());
    QVERIFY(page.findChild<QLabel *>(u"routineLoading"_s)->isVisible());
    // The button is disabled, so the controller is called directly: it must refuse by itself and
    // not rely on the button. The message is there at once, without the worker.
    page.controller().saveRoutine();
    auto *bar = page.findChild<MessageBar *>();
    QCOMPARE(bar->text(), u"Not saved: the routine of this exam is still loading."_s);
    gate->release();
    QTRY_COMPARE(tiles(&page).size(), 3);
    QVERIFY(save->isEnabled());
    // The snapshot is compared column by column, so a refused save that rewrote the same papers
    // under other ids would show up as well.
    QCOMPARE(storedRoutine(f), before);

    // Switching exams: the grid shows the new exam's days at once and takes
    // no drop until its routine is in; a late drop on an old day is refused.
    auto *sessions = page.findChild<QComboBox *>(u"routineSessionCombo"_s);
    QTRY_COMPARE(sessions->count(), 1);
    choose(sessions, u"SESSION-2081"_s);
    auto *exams = page.findChild<QComboBox *>(u"routineExamCombo"_s);
    QTRY_VERIFY(exams->isEnabled());
    choose(exams, u"Exam exam1"_s);
    QTRY_COMPARE(tiles(&page).size(), 3);
    hold();
    choose(exams, u"Exam exam2"_s);
    // No waiting here: the days must change within the choice itself, while the worker is still
    // held.
    QVERIFY(!cell(&page, u"10_2024-05-01"_s));
    QVERIFY(cell(&page, u"10_2024-06-02"_s));
    // Saves a picture of the loading state when the variable names a folder; it has no effect on
    // the result.
    if (qEnvironmentVariableIsSet("KOLVANE_KEEP_EXPORTS"))
        page.grab().save(qEnvironmentVariable("KOLVANE_KEEP_EXPORTS") + u"/routine-loading.png"_s);
    QVERIFY(!offerDrop(cell(&page, u"10_2024-06-02"_s), u"sci"_s, u"Science"_s));
    // A slot made by hand goes past the cells and reaches the controller, the way a drop begun
    // before the switch could.
    ExamSlot science;
    science.subjectId = u"sci"_s;
    science.subjectName = u"Science"_s;
    QVERIFY(!page.controller().addSubjectToSlot(u"10_2024-05-01"_s, science, u"10"_s));
    QVERIFY(!page.controller().addHolidayToSlot(u"10_2024-06-02"_s, u"10"_s));
    gate->release();
    QTRY_COMPARE(tiles(&page).size(), 1);
    // The same call as before the load. The routine is in now, so the refusal comes from the day
    // alone, which is not one of exam2's.
    QVERIFY(!page.controller().addSubjectToSlot(u"10_2024-05-01"_s, science, u"10"_s));
    // The very drop that was refused during the load is now accepted, so that refusal had to do
    // with the load and not with the cell or the subject.
    drop(&page, u"10_2024-06-02"_s, u"sci"_s, u"Science"_s);
    QTRY_COMPARE(tiles(&page).size(), 2);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(bar->text(), u"✅ Routine saved successfully!"_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE exam_id = 'exam2' AND exam_date = '2024-06-02'"_s), 1);
    // Saving exam2 leaves the three rows of exam1 in place.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE exam_id = 'exam1' AND is_deleted = 0"_s), 3);
}

// Opens the page without an exam and goes from the empty state to the session's archive, its
// search and exports, and on to the grid of a chosen exam.
void ExamsRoutineScreensTest::sessionShowsTheArchive()
{
    RoutineFixture f;
    f.seedRoutine();
    f.addRangeExam(u"exam2"_s, u"2024-06-01T00:00:00.000"_s, u"2024-06-03T00:00:00.000"_s);
    f.db.exec(u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, exam_date, start_time, "
              "full_marks, pass_marks) VALUES ('r1', ?, 'exam2', 'math', '10', '2024-06-01', '09:00 AM', 75, 30)"_s,
              {RecordConventions::kSchoolKey});
    ExamScheduleCreateScreen page(f.db.helper(), {});
    page.resize(1280, 800);
    page.show();
    QTRY_VERIFY(page.findChild<QWidget *>(u"routineEmptyState"_s)->isVisible());
    auto *sessions = page.findChild<QComboBox *>(u"routineSessionCombo"_s);
    auto *exams = page.findChild<QComboBox *>(u"routineExamCombo"_s);
    // One entry for two exams, as both belong to the same session.
    QTRY_COMPARE(sessions->count(), 1);
    QVERIFY(!exams->isEnabled());
    QCOMPARE(exams->placeholderText(), u"Select Session First"_s);
    choose(sessions, u"SESSION-2081"_s);
    QTRY_VERIFY(page.findChild<SavedRoutinesDashboard *>());
    auto *archive = page.findChild<SavedRoutinesDashboard *>();
    QTRY_COMPARE(page.findChildren<QWidget *>(u"routineArchiveCard"_s).size(), 2);
    QCOMPARE(page.findChildren<QWidget *>(u"routineArchiveEmpty"_s).size(), 1); // exam1 has no dated row
    QCOMPARE(page.findChildren<QWidget *>(u"masterRoutineTile"_s).size(), 1);
    QTRY_VERIFY(exams->isEnabled());

    QSignalSpy loaded(archive, &SavedRoutinesDashboard::loaded);
    // The search is typed in capitals and still finds "Exam exam2", so case does not matter. The
    // spy is set up before, so that the reload cannot be missed.
    page.findChild<QLineEdit *>(u"routineArchiveSearch"_s)->setText(u"EXAM2"_s);
    QTRY_VERIFY(loaded.count() >= 1);
    QTRY_COMPARE(page.findChildren<QWidget *>(u"routineArchiveCard"_s).size(), 1);

    // The master routine's bar copies and writes its file.
    auto *master = page.findChild<QWidget *>(u"masterRoutineTileExport"_s);
    QTest::mouseClick(master->findChild<QToolButton *>(u"routineCopyButton"_s), Qt::LeftButton);
    // Cells are parted by tabs and rows by newlines, but a paper's cell has newlines of its own,
    // for the time and the marks. The exam lasts three days; just the one with a paper, Saturday 1
    // June 2024, gets a column.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             u"Class\t19 Jestha (Sat)\nClass 10\tMathematics\n09:00 AM\n(75/30)"_s);
    QTemporaryDir dir;
    // Answers the save dialog in advance. The name is given without an ending, and the file
    // written is master.pdf.
    FileDialogs::setNextFileName(dir.filePath(u"master"_s));
    QTest::mouseClick(master->findChild<QToolButton *>(u"routinePdfButton"_s), Qt::LeftButton);
    // Just the beginning is compared; the rest of the suggested name is left open here.
    QVERIFY(FileDialogs::lastSuggestedName().startsWith(u"Exam exam2_Master_"_s));
    QVERIFY(QFile::exists(dir.filePath(u"master.pdf"_s)));
    QCOMPARE(MessageBar::forWidget(master)->text(), u"Successfully saved to: master.pdf"_s);

    choose(exams, u"Exam exam2"_s);
    QTRY_VERIFY(cell(&page, u"10_2024-06-01"_s));
    QTRY_COMPARE(tiles(&page).size(), 1);
}

// Takes the admit card page from a click without an exam, through a full set of cards, to a search
// without a match, which has to clear the earlier result.
void ExamsRoutineScreensTest::admitCards()
{
    RoutineFixture f;
    f.seedRoutine();
    f.db.exec(u"UPDATE schools SET report_color = '#2D6A4F' WHERE id = ?"_s, {RecordConventions::kSchoolKey});
    f.db.exec(u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, exam_date, start_time) "
              "VALUES ('r1', ?, 'exam1', 'math', '10', '2024-05-01', '09:00 AM')"_s,
              {RecordConventions::kSchoolKey});
    AdmitCardGenerationScreen page(f.db.helper());
    page.resize(1280, 800);
    page.show();
    QTRY_COMPARE(page.schoolName(), u"Test School"_s);
    // The value is laid out as alpha, red, green, blue: the stored #2D6A4F with an opaque FF in
    // front.
    QCOMPARE(page.colour().rgba(), 0xFF2D6A4Fu);
    QTRY_COMPARE(page.studentCount(), 2);
    auto *bar = page.findChild<MessageBar *>();
    QTest::mouseClick(page.findChild<QPushButton *>(u"generateAdmitCardsButton"_s), Qt::LeftButton);
    QCOMPARE(bar->text(), u"Please select an Exam Event."_s);

    auto *sessions = page.findChild<QComboBox *>(u"admitSessionCombo"_s);
    QTRY_COMPARE(sessions->count(), 1);
    // This page lists the session with the word Session in front, unlike the routine page, and the
    // text must match the entry exactly.
    choose(sessions, u"Session SESSION-2081"_s);
    auto *exams = page.findChild<QComboBox *>(u"admitExamCombo"_s);
    QTRY_COMPARE(exams->count(), 1);
    choose(exams, u"Exam exam1"_s);
    QTRY_COMPARE(page.scheduleCount(), 1);
    QCOMPARE(page.findChild<QLabel *>(u"scheduleItemsValue"_s)->text(), u"1"_s);
    page.findChild<QCheckBox *>(u"printScheduleSwitch"_s)->setChecked(false);
    QCOMPARE(page.findChild<QLabel *>(u"scheduleItemsValue"_s)->text(), u"Hidden"_s);
    // Switched on again, or the cards below might come without their papers.
    page.findChild<QCheckBox *>(u"printScheduleSwitch"_s)->setChecked(true);

    QSignalSpy generated(&page, &AdmitCardGenerationScreen::generated);
    QTest::mouseClick(page.findChild<QPushButton *>(u"generateAdmitCardsButton"_s), Qt::LeftButton);
    QTRY_COMPARE(generated.count(), 1);
    QVERIFY(generated.at(0).at(0).toBool());
    QCOMPARE(page.document()->cards.size(), 2);
    // Each card from its stored student: a missing roll shows "-", and only
    // class 10 has a paper.
    QMap<QString, qsizetype> papersByClass;
    // The order of the cards is left open, so they are collected by class. That works because each
    // class has one student; a second one would overwrite the first.
    for (const AdmitCard &card : page.document()->cards) {
        QCOMPARE(card.name, u"N S"_s);
        QCOMPARE(card.roll, u"-"_s);
        papersByClass.insert(card.classLabel, card.schedule.size());
    }
    QCOMPARE(papersByClass, (QMap<QString, qsizetype>{{u"Grade 10 A"_s, 1}, {u"Grade 5 A"_s, 0}}));
    // The same calendar as in the grid's headers, here as year-month-day: 2081-01-19 is 19
    // Baisakh, 1 May 2024.
    QCOMPARE(page.document()->datesText, u"2081-01-19 to 2081-01-23"_s);
    QTRY_VERIFY(page.findChild<QWidget *>(u"admitCardPreview"_s)->isVisible());
    // The preview draws the page in view, not the document up front.
    auto *preview = page.findChild<LazyPagePreview *>(u"admitCardPreview"_s);
    // If a widget of another class bears this name, findChild() gives nullptr and the message
    // names the class that was found.
    QVERIFY2(preview, page.findChild<QWidget *>(u"admitCardPreview"_s)->metaObject()->className());
    // Both cards share one page.
    QCOMPARE(preview->pageCount(), 1);
    QTRY_COMPARE(preview->drawnPages(), 1);
    if (qEnvironmentVariableIsSet("KOLVANE_KEEP_EXPORTS"))
        page.grab().save(qEnvironmentVariable("KOLVANE_KEEP_EXPORTS") + u"/admit-preview.png"_s);
    QVERIFY(page.findChild<QPushButton *>(u"printAllButton"_s)->isVisible());

    page.findChild<QLineEdit *>(u"admitSearchField"_s)->setText(u"nobody"_s);
    QTest::mouseClick(page.findChild<QPushButton *>(u"generateAdmitCardsButton"_s), Qt::LeftButton);
    // The signal comes for a failed run too, so it can be waited for in either case.
    QTRY_COMPARE(generated.count(), 2);
    QCOMPARE(bar->text(), u"Error: No student records found for this selection."_s);
    // The earlier cards must not stay behind, or they could still be printed for a search they do
    // not belong to.
    QVERIFY(!page.document());
    QVERIFY(page.findChild<QWidget *>(u"admitEmptyState"_s)->isVisible());
}

// The class with Q_OBJECT is declared in a .cpp, so the code moc writes for it is included below;
// without that include its meta-object would be missing at link time.
KOLVANE_TEST_MAIN(ExamsRoutineScreensTest)
#include "tst_exams_routine_screens.moc"
