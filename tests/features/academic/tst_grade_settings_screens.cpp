/*
 * Operates the grade settings pages as a user would, by clicks, typing and drop-down choices, and
 * checks the visible text as well as the stored rows. Widgets are found by object name, often with
 * a class or link id at the end, so renaming one in a view breaks the lookups here. The pages load
 * and save asynchronously, which is why the tests poll for a row count, a text or a widget before
 * they go on. A class drop-down also holds an entry for all classes, so its expected count is one
 * more than the number of classes.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "GradeSettingsFixture.h"
#include "common/TestMain.h"
#include "component/MessageBar.h"
#include "features/academic/controllers/GradeSubjectController.h"
#include "features/academic/controllers/GradingSystemController.h"
#include "features/academic/controllers/PromotionSettingsController.h"
#include "features/academic/screens/BulkCopyDialog.h"
#include "features/academic/screens/GradeRangeDialog.h"
#include "features/academic/screens/GradeSettingsScreen.h"
#include "features/academic/screens/GradeSubjectConfigView.h"
#include "features/academic/screens/GradingScaleConfigView.h"
#include "features/academic/screens/PromotionConfigView.h"
#include "features/academic/screens/StudentPromotionScreen.h"

using namespace Qt::StringLiterals;

namespace {
// Searches the whole widget tree below the parent. A missing widget is named in the output before
// null is returned, so a failing test tells which lookup went wrong.
template<class T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qWarning() << "no child" << name;
    return w;
}

// Chooses an entry of a drop-down as the user does.
void choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    // Stops before the index is used: findText gives -1 for an unknown text, and setting that
    // would clear the selection.
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex. A view that
    // listens to activated would miss the choice without this line.
    emit combo->activated(index);
}

// A cell without an item, for instance one that holds a widget, reads as empty text.
QString cell(QTableWidget *table, int row, int column)
{
    return table->item(row, column) ? table->item(row, column)->text() : QString();
}
} // namespace

// Each test seeds its own database before it builds the view, so the first load of the page
// already finds the rows.
class GradeSettingsScreensTest : public QObject {
    Q_OBJECT
private slots:
    void tabsRebuildTheirPages();
    void gradesSaveChanges();
    void gradesFailedSaveShowsError();
    void gradesFilterAndPaging_data();
    void gradesFilterAndPaging();
    void scaleEntryThroughTheDialog();
    void scaleCopyThroughTheDialog();
    void passRuleCard();
};

void GradeSettingsScreensTest::tabsRebuildTheirPages()
{
    GradeSettingsFixture f;
    f.addSubject(u"eng"_s, u"English"_s);
    f.addLink(u"l1"_s, u"10"_s, u"eng"_s);
    GradeSettingsScreen screen(f.db.helper());
    screen.resize(1200, 800);
    screen.show();
    QCOMPARE(screen.tabs()->tabText(screen.tabs()->currentIndex()), u"GRADES"_s);
    QStringList names;
    for (int i = 0; i < screen.tabs()->count(); ++i)
        names << screen.tabs()->tabText(i);
    QCOMPARE(names, (QStringList{u"GRADES"_s, u"GRADING SCALE"_s, u"GRADE RULES"_s, u"PROMOTION"_s}));

    auto *view = qobject_cast<GradeSubjectConfigView *>(screen.currentPage());
    QVERIFY(view);
    auto *grade = child<QComboBox>(view, u"gradeFilter"_s);
    QTRY_COMPARE(grade->count(), 2);
    // The save button stays hidden until a class is chosen. isVisibleTo asks about the state
    // within the view, so the answer does not depend on the window being on screen.
    QVERIFY(!child<QPushButton>(view, u"saveChangesButton"_s)->isVisibleTo(view));
    choose(grade, u"10"_s);
    QComboBox *type = nullptr;
    // The row's drop-down exists only once the links are loaded. findChild is used directly
    // because child() would print a warning at each poll.
    QTRY_VERIFY((type = view->findChild<QComboBox *>(u"typeChoice_l1"_s)));
    choose(type, u"Extra"_s);
    QTRY_COMPARE(view->controller()->links().constFirst().value(u"subject_type"_s).toString(), u"Extra"_s);

    // Leaving the tab drops the unsaved change; coming back shows the stored value.
    screen.tabs()->setCurrentIndex(1);
    QVERIFY(qobject_cast<GradingScaleConfigView *>(screen.currentPage()));
    screen.tabs()->setCurrentIndex(2);
    QVERIFY(qobject_cast<PromotionConfigView *>(screen.currentPage()));
    screen.tabs()->setCurrentIndex(3);
    QVERIFY(qobject_cast<StudentPromotionScreen *>(screen.currentPage()));
    screen.tabs()->setCurrentIndex(0);
    // The page, its filter and the row's drop-down are looked up afresh, because pointers from
    // before the tab change may belong to a page that is gone.
    view = qobject_cast<GradeSubjectConfigView *>(screen.currentPage());
    QVERIFY(view);
    grade = child<QComboBox>(view, u"gradeFilter"_s);
    QTRY_COMPARE(grade->count(), 2);
    choose(grade, u"10"_s);
    QTRY_VERIFY((type = view->findChild<QComboBox *>(u"typeChoice_l1"_s)));
    QCOMPARE(type->currentText(), u"Main"_s);
    // Neither the edit nor the tab changes wrote anything: the link still counts as synced.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM class_subjects WHERE is_synced = 0"_s), 0);
}

void GradeSettingsScreensTest::gradesSaveChanges()
{
    GradeSettingsFixture f;
    f.addSubject(u"eng"_s, u"English"_s);
    // The subject is stored without a category so that the table has to fall back on a text for
    // it.
    f.addSubject(u"sci"_s, u"Science"_s, QVariant());
    f.addLink(u"l1"_s, u"1"_s, u"eng"_s, u"main"_s, u"marks"_s);
    f.addLink(u"l2"_s, u"2"_s, u"sci"_s, u"Optional"_s, u"Grade"_s);
    GradeSubjectConfigView view(f.db.helper());
    view.resize(1200, 700);
    view.show();
    auto *grade = child<QComboBox>(&view, u"gradeFilter"_s);
    QTRY_COMPARE(grade->count(), 3);
    choose(grade, u"All Grades"_s);
    auto *table = child<QTableWidget>(&view, u"gradeSubjectTable"_s);
    QTRY_COMPARE(table->rowCount(), 2);
    // The missing category is shown as Theory. This is for display only; the export in the
    // controller tests leaves the same cell empty.
    QCOMPARE(cell(table, 1, 2), u"Theory"_s);
    // The stored "main" selects the entry Main, since drop-downs ignore case.
    QCOMPARE(child<QComboBox>(&view, u"typeChoice_l1"_s)->currentText(), u"Main"_s);
    QCOMPARE(child<QLabel>(&view, u"pageFooter"_s)->text(), u"Showing 1 to 2 of 2 entries"_s);
    choose(child<QComboBox>(&view, u"evaluationChoice_l2"_s), u"Marks"_s);

    auto *save = child<QPushButton>(&view, u"saveChangesButton"_s);
    QTRY_VERIFY(save->isVisible() && save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    auto *bar = child<MessageBar>(&view, u"messageBar"_s);
    QTRY_COMPARE(bar->text(), u"Configuration Saved"_s);
    QCOMPARE(bar->kind(), MessageBar::Kind::Success);
    const QList<QVariantMap> rows = f.db.query(u"SELECT subject_type || '/' || evaluation_type AS v FROM class_subjects "
                                               "WHERE is_synced = 0 ORDER BY id"_s);
    // Both links are written although only l2 was edited, because saving covers the whole list.
    QCOMPARE(rows.size(), 2);
    // Showing Main in the drop-down did not change the stored "main". Only a choice made by the
    // user replaces a value.
    QCOMPARE(rows.at(0).value(u"v"_s).toString(), u"main/marks"_s);
    QCOMPARE(rows.at(1).value(u"v"_s).toString(), u"Optional/Marks"_s);

    // Removal takes a single click and asks for no confirmation; the row disappears after the list
    // has been loaded again.
    QTest::mouseClick(child<QToolButton>(&view, u"removeLink_l1"_s), Qt::LeftButton);
    QTRY_COMPARE(table->rowCount(), 1);
}

void GradeSettingsScreensTest::gradesFailedSaveShowsError()
{
    GradeSettingsFixture f;
    f.addSubject(u"eng"_s, u"English"_s);
    f.addLink(u"l1"_s, u"1"_s, u"eng"_s);
    // The condition "1" holds for any row, so no update of a link succeeds.
    f.failWrites(u"class_subjects"_s, u"UPDATE"_s, u"1"_s);
    GradeSubjectConfigView view(f.db.helper());
    view.show();
    auto *grade = child<QComboBox>(&view, u"gradeFilter"_s);
    QTRY_COMPARE(grade->count(), 2);
    choose(grade, u"1"_s);
    auto *save = child<QPushButton>(&view, u"saveChangesButton"_s);
    QTRY_VERIFY(save->isVisible() && save->isEnabled());
    // Nothing was edited before this click: the button is enabled as soon as links are shown.
    QTest::mouseClick(save, Qt::LeftButton);
    auto *bar = child<MessageBar>(&view, u"messageBar"_s);
    QTRY_COMPARE(bar->kind(), MessageBar::Kind::Error);
    QVERIFY(bar->text().contains(u"disk is full"_s));
    // The button must come back after a failure so that the user can try again.
    QVERIFY(save->isEnabled());
}

void GradeSettingsScreensTest::gradesFilterAndPaging_data()
{
    // pageTurns is the number of clicks on the next button. An empty text in rows, type,
    // evaluation or search leaves that control alone, and subjects lists the distinct names
    // expected in the table.
    QTest::addColumn<int>("pageTurns");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("evaluation");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QStringList>("subjects");
    QTest::addColumn<QString>("footer");
    // Classes 1..10 each link English (Main, Marks) and Art (Extra, Grade).
    const QStringList both{u"Art"_s, u"English"_s};
    QTest::newRow("first page") << 0 << QString() << QString() << QString() << QString() << 15 << both
                                << u"Showing 1 to 15 of 20 entries"_s;
    // The first page takes 15 of the 20 links, which leaves 5 for the second, numbered from 16.
    QTest::newRow("second page") << 1 << QString() << QString() << QString() << QString() << 5 << both
                                 << u"Showing 16 to 20 of 20 entries"_s;
    QTest::newRow("all rows") << 0 << u"All"_s << QString() << QString() << QString() << 20 << both
                              << u"Showing 1 to 20 of 20 entries"_s;
    QTest::newRow("type") << 0 << QString() << u"Extra"_s << QString() << QString() << 10 << QStringList{u"Art"_s}
                          << u"Showing 1 to 10 of 10 entries"_s;
    // "1" is in the classes 1 and 10.
    QTest::newRow("evaluation and class search") << 0 << QString() << QString() << u"Marks"_s << u"1"_s << 2
                                                 << QStringList{u"English"_s} << u"Showing 1 to 2 of 2 entries"_s;
    // The search starts while the second page is open. The footer has to begin at 1 again, which
    // shows that the page was reset.
    QTest::newRow("search from page 2") << 1 << QString() << QString() << QString() << u"art"_s << 10
                                        << QStringList{u"Art"_s} << u"Showing 1 to 10 of 10 entries"_s;
}

void GradeSettingsScreensTest::gradesFilterAndPaging()
{
    QFETCH(int, pageTurns);
    QFETCH(QString, rows);
    QFETCH(QString, type);
    QFETCH(QString, evaluation);
    QFETCH(QString, search);
    QFETCH(int, shown);
    QFETCH(QStringList, subjects);
    QFETCH(QString, footer);
    GradeSettingsFixture f;
    f.addSubject(u"eng"_s, u"English"_s);
    f.addSubject(u"art"_s, u"Art"_s);
    // Ten classes with two links each give the 20 entries that the footers count.
    for (int g = 1; g <= 10; ++g) {
        f.addLink(u"e%1"_s.arg(g), QString::number(g), u"eng"_s);
        f.addLink(u"a%1"_s.arg(g), QString::number(g), u"art"_s, u"Extra"_s, u"Grade"_s);
    }
    GradeSubjectConfigView view(f.db.helper());
    view.resize(1200, 800);
    view.show();
    auto *grade = child<QComboBox>(&view, u"gradeFilter"_s);
    QTRY_COMPARE(grade->count(), 11);
    choose(grade, u"All Grades"_s);
    auto *table = child<QTableWidget>(&view, u"gradeSubjectTable"_s);
    // The first page must be filled before any button is pressed; until then there is no second
    // page to turn to.
    QTRY_COMPARE(table->rowCount(), 15);
    for (int i = 0; i < pageTurns; ++i)
        QTest::mouseClick(child<QToolButton>(&view, u"nextPageButton"_s), Qt::LeftButton);
    // Setting the text is enough for this drop-down, whereas the filters go through choose(),
    // which sends activated as well.
    if (!rows.isEmpty())
        child<QComboBox>(&view, u"rowsPerPage"_s)->setCurrentText(rows);
    if (!type.isEmpty())
        choose(child<QComboBox>(&view, u"typeFilter"_s), type);
    if (!evaluation.isEmpty())
        choose(child<QComboBox>(&view, u"evaluationFilter"_s), evaluation);
    if (!search.isEmpty())
        QTest::keyClicks(child<QLineEdit>(&view, u"searchField"_s), search);
    QTRY_COMPARE(child<QLabel>(&view, u"pageFooter"_s)->text(), footer);
    QTRY_COMPARE(table->rowCount(), shown);
    QStringList names;
    for (int r = 0; r < table->rowCount(); ++r)
        names << cell(table, r, 1);
    // Ten Art rows shrink to one name, and sorting makes the result independent of the row order,
    // so it can be compared with Art, English.
    names.removeDuplicates();
    names.sort();
    QCOMPARE(names, subjects);
}

// Follows one range from a refused entry through the accepted one to its deletion, using the
// dialog and the table only.
void GradeSettingsScreensTest::scaleEntryThroughTheDialog()
{
    GradeSettingsFixture f;
    f.addClass(u"10"_s);
    f.addClass(u"9"_s);
    GradingScaleConfigView view(f.db.helper());
    view.resize(1200, 800);
    view.show();
    QTRY_COMPARE(child<QComboBox>(&view, u"classFilter"_s)->count(), 3);

    QTest::mouseClick(child<QPushButton>(&view, u"addRangeButton"_s), Qt::LeftButton);
    // The dialog is looked up right after the click, so it must be opened without blocking. A
    // nested exec() would keep the click from returning.
    auto *dialog = view.findChild<GradeRangeDialog *>();
    QVERIFY(dialog);
    // The first class in text order is preselected, and 10 sorts before 9.
    QCOMPARE(child<QComboBox>(dialog, u"rangeClass"_s)->currentText(), u"10"_s);
    auto *minimum = child<QLineEdit>(dialog, u"rangeMinimum"_s);
    QTest::keyClicks(child<QLineEdit>(dialog, u"rangeSymbol"_s), u" a + "_s);
    QTest::keyClicks(minimum, u"9x0"_s); // the letter never arrives
    QCOMPARE(minimum->text(), u"90"_s);
    QTest::keyClicks(child<QLineEdit>(dialog, u"rangeMaximum"_s), u"100"_s);
    auto *save = child<QPushButton>(dialog, u"saveRangeButton"_s);
    // The grade point is still empty, so this save has to be refused and the dialog has to stay
    // open with the typed values.
    QTest::mouseClick(save, Qt::LeftButton);
    auto *error = child<QLabel>(dialog, u"rangeError"_s);
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), u"All fields are required and must be valid."_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM grading_systems"_s), 0);

    // Only the missing field is added. That the save now succeeds shows the refusal kept the other
    // entries.
    QTest::keyClicks(child<QLineEdit>(dialog, u"rangeGradePoint"_s), u"4"_s);
    QTest::mouseClick(save, Qt::LeftButton);
    // Polled because a closed dialog may be deleted only later, when the event loop runs again.
    QTRY_VERIFY(!view.findChild<GradeRangeDialog *>());
    QTableWidget *table = nullptr;
    QTRY_VERIFY((table = view.findChild<QTableWidget *>(u"scaleTable_10"_s)));
    QCOMPARE(cell(table, 0, 0), u"A+"_s);
    QCOMPARE(cell(table, 0, 1), u"90.0% - 100.0%"_s);
    QCOMPARE(cell(table, 0, 2), u"4.00"_s);

    // Deleting asks nothing; the group goes back to its empty line.
    const QString id = f.db.scalar(u"SELECT id FROM grading_systems"_s).toString();
    // The id is generated on saving, so it is read from the table to build the button's name.
    QTest::mouseClick(child<QToolButton>(table, u"deleteRange_"_s + id), Qt::LeftButton);
    QTRY_VERIFY(!view.findChild<QTableWidget *>(u"scaleTable_10"_s));
    // Deleting only marks the row and leaves it unsynced, as with replaced ranges in a copy.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM grading_systems WHERE is_deleted = 1 AND is_synced = 0"_s), 1);
}

void GradeSettingsScreensTest::scaleCopyThroughTheDialog()
{
    GradeSettingsFixture f;
    for (const QString &g : {u"10"_s, u"8"_s, u"9"_s})
        f.addClass(g);
    f.addRange(u"a"_s, u"10"_s, u"A"_s, 80, 100, 4);
    f.addRange(u"b"_s, u"10"_s, u"B"_s, 60, 80, 3);
    GradingScaleConfigView view(f.db.helper());
    view.resize(1200, 900);
    view.show();
    QPushButton *copy = nullptr;
    QTRY_VERIFY((copy = view.findChild<QPushButton *>(u"bulkCopy_10"_s)));
    // Class 9 has no ranges and therefore nothing to copy, so it gets no button.
    QVERIFY(!view.findChild<QPushButton *>(u"bulkCopy_9"_s));
    QTest::mouseClick(copy, Qt::LeftButton);
    auto *dialog = view.findChild<BulkCopyDialog *>();
    QVERIFY(dialog);
    // The source class is not offered as a target, since copying replaces the target's ranges.
    QVERIFY(!dialog->findChild<QCheckBox *>(u"copyTarget_10"_s));
    auto *apply = child<QPushButton>(dialog, u"applyCopyButton"_s);
    // Applying is blocked as long as no target is ticked.
    QVERIFY(!apply->isEnabled());
    child<QCheckBox>(dialog, u"copyTarget_9"_s)->setChecked(true);
    child<QCheckBox>(dialog, u"copyTarget_8"_s)->setChecked(true);
    // 9 was ticked first and comes first, although 8 sorts before it.
    QCOMPARE(dialog->ticked(), (QStringList{u"9"_s, u"8"_s}));
    QTest::mouseClick(apply, Qt::LeftButton);
    QTRY_VERIFY(!view.findChild<BulkCopyDialog *>());
    // Class 8 had no table before, so its appearance shows that the page was loaded again after
    // the copy.
    QTRY_VERIFY(view.findChild<QTableWidget *>(u"scaleTable_8"_s));
    QCOMPARE(f.liveRanges(u"9"_s), (QStringList{u"A 80-100 4"_s, u"B 60-80 3"_s}));
}

// Follows a rule card from its defaults through a refused and an accepted save, then opens a
// second page to see what was stored.
void GradeSettingsScreensTest::passRuleCard()
{
    GradeSettingsFixture f;
    f.addClass(u"10"_s);
    PromotionConfigView view(f.db.helper());
    view.resize(1000, 800);
    view.show();
    QPushButton *header = nullptr;
    QTRY_VERIFY((header = view.findChild<QPushButton *>(u"ruleCardHeader_10"_s)));
    // No rule is stored yet, so the heading shows the default of 35 percent.
    QCOMPARE(child<QLabel>(&view, u"passingScore_10"_s)->text(), u"Passing Score: 35%"_s);
    auto *body = child<QWidget>(&view, u"ruleCardBody_10"_s);
    // Cards start folded; the click on the header below unfolds the body at once.
    QVERIFY(!body->isVisible());
    QTRY_VERIFY(header->isVisible());
    QTest::mouseClick(header, Qt::LeftButton);
    QVERIFY(body->isVisible());

    auto *minimum = child<QLineEdit>(&view, u"minPercentage_10"_s);
    minimum->setText(u"abc"_s);
    // The heading keeps the last score the rule can hold.
    QCOMPARE(child<QLabel>(&view, u"passingScore_10"_s)->text(), u"Passing Score: 35%"_s);
    auto *save = child<QPushButton>(&view, u"saveRule_10"_s);
    QCOMPARE(save->text(), u"Save 10 Settings"_s);
    QTest::mouseClick(save, Qt::LeftButton);
    auto *bar = child<MessageBar>(&view, u"messageBar"_s);
    // Compared without polling, because the form is checked during the click and the warning is
    // already there.
    QCOMPARE(bar->text(), u"\"Min %\" must be a number."_s);
    QCOMPARE(bar->kind(), MessageBar::Kind::Warning);

    minimum->setText(u"40"_s);
    // The heading follows a valid figure while it is typed, before anything is saved.
    QCOMPARE(child<QLabel>(&view, u"passingScore_10"_s)->text(), u"Passing Score: 40%"_s);
    child<QCheckBox>(&view, u"showSymbol_10"_s)->setChecked(false);
    QTest::mouseClick(save, Qt::LeftButton);
    // The save itself runs in the background, so this message has to be waited for.
    QTRY_COMPARE(bar->text(), u"Promotion logic for 10 saved!"_s);
    QCOMPARE(bar->kind(), MessageBar::Kind::Success);
    // 40 reads as 40.0 because the column holds a real number, and the cleared box is stored as 0.
    QCOMPARE(f.db.query(u"SELECT min_overall_percentage || '/' || show_symbol AS v FROM result_promotion_settings"_s),
             (QList<QVariantMap>{{{u"v"_s, u"40.0/0"_s}}}));

    // Opened again, the page shows the stored figure.
    PromotionConfigView again(f.db.helper());
    QLineEdit *reopened = nullptr;
    QTRY_VERIFY((reopened = again.findChild<QLineEdit *>(u"minPercentage_10"_s)));
    QCOMPARE(reopened->text(), u"40.0"_s);
}

KOLVANE_TEST_MAIN(GradeSettingsScreensTest)
#include "tst_grade_settings_screens.moc"
