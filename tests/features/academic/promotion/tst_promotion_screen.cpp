/*
 * Drives the promotion screen the way a user does, with real clicks and typed text, and checks
 * both what the widgets show and what is stored afterwards. Widgets are looked up by object name,
 * and those of a row carry the student's id, such as "select_d" or "targetBatch_d". Loading and
 * saving run asynchronously, so a test waits for the outcome before it reads the table or the
 * database. The tests cover a full year's round, a class larger than the view, short windows and a
 * write that fails.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>

#include "common/TestMain.h"
#include "component/MessageBar.h"
#include "features/academic/screens/StudentPromotionScreen.h"
#include "PromotionFixture.h"

using namespace Qt::StringLiterals;

namespace {
// Grade 9 (Dipak passes the exam, Elina fails it) and grade 10 (Asha, Bina,
// and Chiran who graduated a year ago), on a school of classes 1 to 10.
void seedTwoClasses(PromotionFixture &f)
{
    f.configure(u"[\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\"]"_s);
    f.addStudent(u"d"_s, u"Dipak"_s, u"Shah"_s, u"9"_s, 1);
    // Elina is in section B and the others in A, so a class loaded without choosing a section has
    // to bring both.
    f.addStudent(u"e"_s, u"Elina"_s, u"Shah"_s, u"9"_s, 2, u"B"_s);
    f.addStudent(u"a"_s, u"Asha"_s, u"Rai"_s, u"10"_s, 1);
    f.addStudent(u"b"_s, u"Bina"_s, u"Rai"_s, u"10"_s, 2);
    f.addStudent(u"c"_s, u"Chiran"_s, u"Rai"_s, u"10"_s, 3, u"A"_s, u"2080"_s);
    f.setStatus(u"c"_s, u"passed_out"_s);
    f.addSubject(u"eng"_s, u"English"_s, u"9"_s);
    f.addRoutine(u"term"_s, u"eng"_s, u"9"_s, 100, 35);
    // Against the pass mark of 35, Dipak's 70 passes and Elina's 20 fails.
    f.addMark(u"m-d"_s, u"d"_s, u"eng"_s, u"term"_s, u"9"_s, 70);
    f.addMark(u"m-e"_s, u"e"_s, u"eng"_s, u"term"_s, u"9"_s, 20);
}

// The screen works on the fixture's database, so a test declares the fixture first and it is
// destroyed after the page.
struct Page {
    StudentPromotionScreen screen;
    explicit Page(PromotionFixture &f) : screen(f.db.helper())
    {
        screen.resize(1200, 800);
        screen.show();
        // The grades are loaded after the screen is built, and a choice made before they arrive
        // would find an empty box.
        QTRY_VERIFY(combo("sourceGrade")->count() > 0);
    }
    template<class T = QWidget>
    T *find(const QString &name) const
    {
        // Null when no such widget exists, which the tests also use to show that a row has no
        // checkbox or editor.
        return screen.findChild<T *>(name);
    }
    QComboBox *combo(const char *name) const { return find<QComboBox>(QString::fromLatin1(name)); }
    void choose(const char *name, const QString &text) const
    {
        QComboBox *box = combo(name);
        // findText returns -1 for an unknown text. Passing that on to setCurrentIndex would
        // silently clear the box.
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
    }
    void load() const
    {
        QTest::mouseClick(find<QPushButton>(u"loadStudents"_s), Qt::LeftButton);
        // Also passes when the click starts no load, as with no class chosen, so callers check the
        // rows themselves.
        QTRY_VERIFY(!screen.controller()->isLoading());
    }
    int rows() const { return find<QTableWidget>(u"promotionTable"_s)->rowCount(); }
    QWidget *body() const { return find<QStackedWidget>(u"promotionBody"_s)->currentWidget(); }
    QString footer() const
    {
        // A hidden footer reads as an empty string, which lets a test tell an empty selection from
        // a count.
        return find(u"promotionFooter"_s)->isVisible() ? find<QLabel>(u"selectionCount"_s)->text() : QString();
    }
    void confirm() const { QTest::mouseClick(find<QPushButton>(u"confirmPromotion"_s), Qt::LeftButton); }
};
} // namespace

class TestPromotionScreen : public QObject {
    Q_OBJECT
private slots:
    // A year's round as the office does it: class 10 graduates, then
    // class 9 moves up into a batch typed once for all.
    void graduateThenPromote()
    {
        PromotionFixture f;
        seedTwoClasses(f);
        Page page(f);
        // The last class heads the list. It is listed but not yet chosen, as the load below shows.
        QCOMPARE(page.combo("sourceGrade")->itemText(0), u"Grade 10"_s);

        page.choose("promotionBasis", u"Management"_s);
        // isVisibleTo asks whether the widget would be seen once the screen is shown, so the
        // answer does not depend on the window itself.
        QVERIFY(!page.find(u"examChoice"_s)->isVisibleTo(&page.screen));
        page.load();
        QCOMPARE(page.rows(), 0); // no class chosen yet: nothing happens
        QCOMPARE(page.body(), page.find(u"emptyHint"_s)->parentWidget());

        page.choose("sourceGrade", u"Grade 10"_s);
        page.load();
        QCOMPARE(page.rows(), 3);
        // Asha and Bina start ticked. Chiran is listed as the third row but does not count.
        QCOMPARE(page.footer(), u"2 students ready for promotion"_s);
        QVERIFY(!page.find(u"select_c"_s)); // archived rows show a lock
        auto *toggle = page.find<QPushButton>(u"result_b"_s);
        QCOMPARE(toggle->text(), u"GRADUATING"_s);
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The button is looked up again by name, so the check does not rely on the old pointer if
        // the row is given new widgets.
        QTRY_COMPARE(page.find<QPushButton>(u"result_b"_s)->text(), u"REPEAT"_s);
        // A repeater is still part of the round, so the count does not drop.
        QCOMPARE(page.footer(), u"2 students ready for promotion"_s);

        page.confirm();
        QTRY_COMPARE(page.find<MessageBar>(u"messageBar"_s)->text(), u"Success: Batch Promoted"_s);
        // The class is loaded again after the round. It still has three rows, since graduates and
        // repeaters both stay in grade 10.
        QTRY_VERIFY(!page.screen.controller()->isLoading() && page.rows() == 3);
        QVERIFY(!page.find(u"select_a"_s)); // Asha comes back archived
        QVERIFY(page.find(u"select_b"_s));  // Bina repeats
        QCOMPARE(f.placement({u"a"_s, u"b"_s}), (QStringList{u"a:10:2082:passed_out"_s, u"b:10:2082:active"_s}));

        page.choose("sourceGrade", u"Grade 9"_s);
        page.load();
        QCOMPARE(page.footer(), u"2 students ready for promotion"_s);
        // Unticking one student lowers the count to 1, and unticking the second hides the footer.
        // Both are ticked again for the round below.
        QTest::mouseClick(page.find<QCheckBox>(u"select_e"_s), Qt::LeftButton);
        QCOMPARE(page.footer(), u"1 students ready for promotion"_s);
        QTest::mouseClick(page.find<QCheckBox>(u"select_d"_s), Qt::LeftButton);
        QCOMPARE(page.footer(), QString());
        QTest::mouseClick(page.find<QCheckBox>(u"select_d"_s), Qt::LeftButton);
        QTest::mouseClick(page.find<QCheckBox>(u"select_e"_s), Qt::LeftButton);

        // An empty field applies nothing; a typed year reaches every row.
        QTest::mouseClick(page.find<QPushButton>(u"applyTargetBatch"_s), Qt::LeftButton);
        QCOMPARE(page.find<QLineEdit>(u"targetBatch_d"_s)->text(), u"2082"_s);
        QTest::keyClicks(page.find<QLineEdit>(u"globalTargetBatch"_s), u"2090"_s);
        QTest::mouseClick(page.find<QPushButton>(u"applyTargetBatch"_s), Qt::LeftButton);
        QTRY_COMPARE(page.find<QLineEdit>(u"targetBatch_e"_s)->text(), u"2090"_s);
        // The batch for all leaves the target grade alone, which is still 10 for a student of
        // class 9.
        QCOMPARE(page.find<QComboBox>(u"targetGrade_e"_s)->currentText(), u"10"_s);

        page.confirm();
        QTRY_COMPARE(page.find<MessageBar>(u"messageBar"_s)->text(), u"Success: Batch Promoted"_s);
        // Both students are in class 10 now, so the reloaded class 9 has no rows.
        QTRY_VERIFY(!page.screen.controller()->isLoading() && page.rows() == 0);
        QCOMPARE(f.placement({u"d"_s, u"e"_s}), (QStringList{u"d:10:2090:active"_s, u"e:10:2090:active"_s}));
    }

    // A class of 80: the rows in view get their editors a few at a time,
    // the rows below get theirs when scrolled to, and an edit made at
    // either end is written with the round.
    void bigClassEveryRowReachable()
    {
        PromotionFixture f;
        f.configure(u"[\"8\",\"9\",\"10\"]"_s);
        // The number is padded to two digits, s00 to s79, so ids sort in the same order as the
        // roll numbers 1 to 80.
        for (int n = 0; n < 80; ++n)
            f.addStudent(u"s%1"_s.arg(n, 2, 10, QLatin1Char('0')), u"Student%1"_s.arg(n), u"Rai"_s, u"9"_s, n + 1);
        Page page(f);
        page.choose("promotionBasis", u"Management"_s);
        page.choose("sourceGrade", u"Grade 9"_s);
        page.load();
        QCOMPARE(page.rows(), 80);
        // The table has its 80 rows at once, but their editors follow in steps, so the row count
        // alone does not mean that they can be used.
        QTRY_VERIFY(!page.screen.isPlacingRows());
        auto *table = page.find<QTableWidget>(u"promotionTable"_s);
        // The row at the lowest visible pixel is the last one in view.
        const int lastInView = table->rowAt(table->viewport()->height() - 1);
        // The bounds make sure that the view holds more than a few rows and still ends well above
        // row 79, or the checks below would prove nothing.
        QVERIFY(lastInView > 5 && lastInView < 70);
        for (int r : {0, lastInView}) {
            // Table rows and controller rows share their index, which links a visible row to the
            // student whose editors are looked up.
            const QString id = page.screen.controller()->rows().at(r).id;
            QVERIFY2(page.find(u"select_"_s + id) && page.find(u"targetBatch_"_s + id), qPrintable(id));
        }
        QVERIFY(!page.find(u"targetBatch_s79"_s));

        QLineEdit *first = page.find<QLineEdit>(u"targetBatch_s00"_s);
        // Selecting the text first makes the typing replace the default 2082 instead of adding to
        // it.
        first->selectAll();
        QTest::keyClicks(first, u"2091"_s);
        table->scrollToBottom();
        QTRY_VERIFY(page.find<QLineEdit>(u"targetBatch_s79"_s));
        // Waits for the rest of the visible rows as well, since the checkbox of s78 is needed
        // next.
        QTRY_VERIFY(!page.screen.isPlacingRows());
        QLineEdit *last = page.find<QLineEdit>(u"targetBatch_s79"_s);
        QCOMPARE(last->text(), u"2082"_s);
        last->selectAll();
        QTest::keyClicks(last, u"2095"_s);
        QTest::mouseClick(page.find<QCheckBox>(u"select_s78"_s), Qt::LeftButton);
        // 80 students minus the unticked s78.
        QCOMPARE(page.footer(), u"79 students ready for promotion"_s);
        table->scrollToTop();
        // The typed batch is still there after the row was scrolled out of view and back.
        QCOMPARE(page.find<QLineEdit>(u"targetBatch_s00"_s)->text(), u"2091"_s);

        page.confirm();
        QTRY_COMPARE(page.find<MessageBar>(u"messageBar"_s)->text(), u"Success: Batch Promoted"_s);
        // One student of each kind: s00 and s79 with typed batches, s01 with the default, and s78,
        // who was unticked and stays in class 9.
        QCOMPARE(f.placement({u"s00"_s, u"s01"_s, u"s78"_s, u"s79"_s}),
                 (QStringList{u"s00:10:2091:active"_s, u"s01:10:2082:active"_s, u"s78:9:2081:active"_s,
                              u"s79:10:2095:active"_s}));
    }

    // On a short page (the smallest window, a 1366 × 768 laptop at 125 % and
    // at 150 %) a loaded class folds the criteria into their toggle and its
    // table takes the height: a page of rows, the target batch and the
    // result in view beside the names. The toggle brings the criteria back
    // for the next class.
    void shortPageGivesTheTableItsHeight_data()
    {
        // The page's slot below the tab bar, and the rows it shows at the least.
        QTest::addColumn<QSize>("slotSize");
        QTest::addColumn<int>("rows");
        QTest::newRow("1024 x 640") << QSize(740, 500) << 8;
        QTest::newRow("laptop at 125 %") << QSize(833, 474) << 8;
        QTest::newRow("laptop at 150 %") << QSize(651, 345) << 5;
    }
    void shortPageGivesTheTableItsHeight()
    {
        QFETCH(QSize, slotSize);
        QFETCH(int, rows);
        PromotionFixture f;
        f.configure(u"[\"8\",\"9\",\"10\"]"_s);
        for (int n = 0; n < 40; ++n)
            f.addStudent(u"s%1"_s.arg(n, 2, 10, QLatin1Char('0')), u"Student%1"_s.arg(n), u"Rai"_s, u"9"_s, n + 1);
        QWidget slot;
        auto *column = new QVBoxLayout(&slot);
        // Without margins the screen gets exactly the size of the slot, so the sizes in the table
        // are those of the page.
        column->setContentsMargins(0, 0, 0, 0);
        auto *screen = new StudentPromotionScreen(f.db.helper());
        // The layout makes the slot the parent of the screen, which is deleted with it, before the
        // fixture goes.
        column->addWidget(screen);
        slot.resize(slotSize);
        slot.show();
        const auto find = [screen](const QString &name) { return screen->findChild<QWidget *>(name); };
        auto *basis = screen->findChild<QComboBox *>(u"promotionBasis"_s);
        auto *grade = screen->findChild<QComboBox *>(u"sourceGrade"_s);
        QTRY_VERIFY(grade->count() > 0);
        // Visible before the load and hidden after it, which shows that it is the loaded class
        // that folds the criteria.
        QVERIFY(basis->isVisible());
        basis->setCurrentIndex(basis->findText(u"Management"_s));
        grade->setCurrentIndex(grade->findText(u"Grade 9"_s));
        QTest::mouseClick(screen->findChild<QPushButton *>(u"loadStudents"_s), Qt::LeftButton);
        QTRY_COMPARE(screen->findChild<QTableWidget *>(u"promotionTable"_s)->rowCount(), 40);
        QTRY_VERIFY(!screen->isPlacingRows());

        QVERIFY(!basis->isVisible());
        auto *table = screen->findChild<QTableWidget *>(u"promotionTable"_s);
        // Row indexes start at 0, so 8 rows in view means that the lowest pixel lies on row 7 or
        // below. The wait gives the layout time to settle after the fold, and the viewport height
        // is printed on failure.
        QTRY_VERIFY2(table->rowAt(table->viewport()->height() - 1) >= rows - 1,
                     qPrintable(QString::number(table->viewport()->height())));
        QVERIFY(!screen->findChild<QLabel *>(u"pageTitle"_s)->isVisible());
        // A scroll range of 0 means that the columns fit the width with no sideways scrolling.
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        QHeaderView *header = table->horizontalHeader();
        for (const int column : {8, 9}) // Target Batch, Result
            QVERIFY2(header->sectionPosition(column) + header->sectionSize(column) <= header->width(),
                     qPrintable(table->model()->headerData(column, Qt::Horizontal).toString()));

        QTest::mouseClick(find(u"criteriaToggle"_s), Qt::LeftButton);
        QVERIFY(basis->isVisible());
    }

    // Exam mode: a failing student cannot be ticked; a failed write shows its
    // error, and the rows and the selection stay.
    void examModeAndFailedWrite()
    {
        PromotionFixture f;
        seedTwoClasses(f);
        // Added after seeding, because the seeding itself updates a student's status and would be
        // rejected. With no WHEN condition the trigger fails each update.
        f.db.exec(u"CREATE TRIGGER injected_failure BEFORE UPDATE ON students "
                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_s);
        Page page(f);
        page.choose("sourceGrade", u"Grade 9"_s);
        page.load();
        QCOMPARE(page.rows(), 0); // no exam chosen yet
        page.choose("examChoice", u"Terminal"_s);
        page.choose("currentBatch", u"2081"_s);
        // Choosing the current batch fills in the year after it: 2081 gives 2082.
        QCOMPARE(page.find<QLineEdit>(u"globalTargetBatch"_s)->text(), u"2082"_s);
        page.load();
        QCOMPARE(page.rows(), 2);
        // In class 9 the result is a plain label, not the button that switches between graduating
        // and repeating in the last class.
        QCOMPARE(page.find<QLabel>(u"result_e"_s)->text(), u"REPEAT"_s);
        QVERIFY(!page.find<QCheckBox>(u"select_e"_s)->isEnabled());
        QVERIFY(page.find<QCheckBox>(u"select_d"_s)->isChecked());

        page.confirm();
        auto *bar = page.find<MessageBar>(u"messageBar"_s);
        QTRY_VERIFY(bar->text().contains(u"database or disk is full"_s));
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        // The button is enabled again once the failed round is over, and the rows and the
        // selection are read after that.
        QTRY_VERIFY(page.find<QPushButton>(u"confirmPromotion"_s)->isEnabled());
        QCOMPARE(page.rows(), 2);
        // Dipak is still ticked, so the round could be confirmed again without choosing anew.
        QCOMPARE(page.footer(), u"1 students ready for promotion"_s);
        QCOMPARE(f.placement({u"d"_s}), QStringList{u"d:9:2081:active"_s});
    }
};

KOLVANE_TEST_MAIN(TestPromotionScreen)
#include "tst_promotion_screen.moc"
