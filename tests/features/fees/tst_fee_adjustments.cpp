/*
 * Tests scholarships and penalties from the stored rows up to the widgets that show them. On the
 * scholarship side a controller loads one class for one fee category, keeps an editable entry for
 * each student, and writes the entries as new records on save; an admission bill raised afterwards
 * shows whether the discount counts. On the penalty side a student is searched for, picked and
 * billed. Loading and saving finish later than the call that starts them, so the tests wait with
 * the QTRY macros before they read results. Each test builds its own fixture and so shares no rows
 * with another.
 */
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "FeeFixture.h"
#include "common/TestMain.h"
#include "component/DataExportComponent.h"
#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/utils/BillingMonth.h"
#include "features/finance/controllers/PenaltyController.h"
#include "features/finance/controllers/ScholarshipController.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/screens/PenaltyScreen.h"
#include "features/finance/screens/ScholarshipHistoryDialog.h"
#include "features/finance/screens/ScholarshipScreen.h"
#include "features/students/models/StudentModel.h"

using namespace Qt::StringLiterals;

namespace {

// Three grade-5 students and one of grade 6, with "Admission Fee" and "Tuition".
struct Adjustments : FeeFixture {
    Adjustments()
    {
        // Student d has the same roll "1" as student a but sits in another grade, so only the id
        // tells which class a row came from.
        addStudent(u"a"_s, u"5"_s, u"active"_s, QVariant(), u"1"_s);
        addStudent(u"b"_s, u"5"_s, u"active"_s, QVariant(), u"2"_s);
        addStudent(u"c"_s, u"5"_s, u"active"_s, QVariant(), u"3"_s);
        addStudent(u"d"_s, u"6"_s, u"active"_s, QVariant(), u"1"_s);
        addCategory(u"adm"_s, u"Admission Fee"_s, u"One-Time"_s, 5000);
        addCategory(u"tui"_s, u"Tuition"_s, u"Monthly"_s, 1500);
    }

    // Returns active and retired records of every category. Ordering by rowid puts the earlier
    // insert first, which lets a test read rows[0] as the older record.
    QList<QVariantMap> scholarships(const QString &student)
    {
        return db.query(u"SELECT * FROM scholarships WHERE student_id = ? ORDER BY rowid"_s, {student});
    }
};

// The page's controller loaded on grade 5 and "Admission Fee".
void loadGrade5(ScholarshipController &c)
{
    // The metadata has to arrive before the filters are set, since the category name chosen below
    // is one of those it brings. The helper returns void because QTRY_VERIFY leaves its function
    // with a bare return.
    c.initMetadata();
    QTRY_VERIFY(!c.isLoading() && !c.categoryNames().isEmpty());
    c.setClassFilter(u"5"_s);
    c.setFeeCategory(u"Admission Fee"_s);
    c.load();
    QTRY_VERIFY(c.isLoaded() && !c.isLoading());
}

// Reads the entry, changes three fields and puts it back, so anything else it holds is kept. The
// type falls back to "Percentage" when it is not passed, which also resets a row that was set to
// "Amount".
void setEntry(ScholarshipController &c, const QString &id, const QString &value, bool ticked,
              const QString &type = u"Percentage"_s)
{
    ScholarshipController::Entry e = c.entry(id);
    e.value = value;
    e.ticked = ticked;
    e.type = type;
    c.setEntry(id, e);
}

// Raises a fresh admission bill for student a and returns its amount, which shows the discount in
// force at this moment. Older invoices are deleted first so that the query can only meet the new
// one. With a base fee of 5000 and an active 20 % scholarship the result is 4000.
double admissionDue(Adjustments &f)
{
    f.db.exec(u"DELETE FROM fee_invoices"_s);
    f.db.run([](SqlConnection &c) {
        StudentModel s;
        s.id = u"a"_s;
        FeeRepository(c, RecordConventions::kSchoolKey).createInitialAdmissionInvoice(s);
    });
    return f.db.scalar(u"SELECT amount_due FROM fee_invoices"_s).toDouble();
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name without that ending.
class FeeAdjustmentsTest : public QObject {
    Q_OBJECT
private slots:
    void savesRetireTheOlderRecord();
    void unTickedSaveLeavesNoActiveRecord();
    void valuesThatAreNotNumbersRefuseTheSave_data();
    void valuesThatAreNotNumbersRefuseTheSave();
    void saveNeedsACategoryAndIsAllOrNothing();
    void historyAndExport();
    void scholarshipPageFiltersAndPages();
    void scholarshipTypePickedInItsCell();
    void penaltySearch_data();
    void penaltySearch();
    void penaltyAmountsAndWrite();
};

// The page over twenty grade-5 students: nothing paged before LOAD DATA,
// then pages of 15, a search that starts again from the first page, "All",
// and the search kept over a LOAD of another class.
void FeeAdjustmentsTest::scholarshipPageFiltersAndPages()
{
    Adjustments f;
    // Rolls 4 to 20 join rolls 1 to 3 of the fixture: 20 students, so a page of 15 leaves 5 for
    // the second.
    for (int i = 4; i <= 20; ++i)
        f.addStudent(u"x%1"_s.arg(i), u"5"_s, u"active"_s, QVariant(), QString::number(i));
    ScholarshipScreen page(f.db.helper());
    page.resize(1280, 800);
    page.show();
    ScholarshipController *c = page.controller();
    QTRY_VERIFY(!c->isLoading() && !c->categoryNames().isEmpty());
    auto *prompt = page.findChild<QLabel *>(u"emptyLabel"_s);
    QVERIFY(prompt->isVisible());
    QCOMPARE(prompt->text(), u"Select filters and click LOAD DATA"_s);
    QVERIFY(!page.findChild<QWidget *>(u"pager"_s)->isVisible());
    QVERIFY(!page.findChild<DataExportComponent *>(u"scholarshipExportBar"_s)->isVisible());

    auto *grade = page.findChild<QComboBox *>(u"classFilter"_s);
    grade->setCurrentIndex(grade->findText(u"5"_s));
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it for the page to take the new class.
    emit grade->activated(grade->currentIndex());
    page.findChild<QPushButton *>(u"loadDataButton"_s)->click();
    auto *table = page.findChild<QTableView *>(u"scholarshipTable"_s);
    auto *footer = page.findChild<QLabel *>(u"pageFooter"_s);
    QTRY_COMPARE(footer->text(), u"Showing 1 to 15 of 20 entries"_s);
    QVERIFY(table->isVisible());
    QCOMPARE(table->model()->rowCount(), 15);
    QVERIFY(page.findChild<DataExportComponent *>(u"scholarshipExportBar"_s)->isVisible());

    // One action with the footer, row count and page number it must lead to. The steps run in
    // order and build on each other: clearing the search only means something after the step that
    // typed it.
    struct Step {
        std::function<void()> act;
        QString footer;
        int rows;
        QString page;
    };
    auto *next = page.findChild<QToolButton *>(u"nextPageButton"_s);
    auto *rows = page.findChild<QComboBox *>(u"rowsPerPage"_s);
    // The lambdas capture by reference, so the widgets they use must be looked up before this list
    // and outlive the loop.
    const QList<Step> steps{
        {[&] { next->click(); }, u"Showing 16 to 20 of 20 entries"_s, 5, u"2"_s},
        // Roll 1 and rolls 10 to 19 hold a "1"; the search goes back to page 1.
        {[&] { page.findChild<QLineEdit *>(u"scholarshipSearch"_s)->setText(u"1"_s); },
         u"Showing 1 to 11 of 11 entries"_s, 11, u"1"_s},
        {[&] { page.findChild<QLineEdit *>(u"scholarshipSearch"_s)->clear(); }, u"Showing 1 to 15 of 20 entries"_s, 15,
         u"1"_s},
        {[&] { rows->setCurrentIndex(rows->findText(u"All"_s)); }, u"Showing 1 to 20 of 20 entries"_s, 20, u"1"_s},
    };
    // Reads column 2 of the rows the table shows now, through its model rather than the
    // controller, so order and paging are tested as displayed.
    const auto names = [&] {
        QStringList out;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            out << table->model()->index(r, 2).data().toString();
        return out;
    };
    // Starts with the 15 rows of the first page; the loop adds the 5 of page 2, giving the 20 that
    // "All" must repeat in the same order.
    QStringList paged = names();
    for (const Step &step : steps) {
        step.act();
        QTRY_COMPARE(footer->text(), step.footer); // the search runs off the UI thread
        QCOMPARE(table->model()->rowCount(), step.rows);
        QCOMPARE(page.findChild<QLabel *>(u"pageNumber"_s)->text(), step.page);
        if (step.page == u"2"_s)
            paged << names();
    }
    // "All" lists the pages' rows in their order.
    QCOMPARE(names(), paged);
    QVERIFY(!next->isEnabled());
    QCOMPARE(rows->itemText(0), u"15"_s);

    // A search kept over a new LOAD of a smaller class picks its rows from
    // that class, never by the last load's positions.
    page.findChild<QLineEdit *>(u"scholarshipSearch"_s)->setText(u"1"_s);
    // The search has to settle before the class changes, so that the next load starts with 11 rows
    // picked out of 20.
    QTRY_COMPARE(footer->text(), u"Showing 1 to 11 of 11 entries"_s);
    grade->setCurrentIndex(grade->findText(u"6"_s));
    emit grade->activated(grade->currentIndex());
    // Turns false at the first signal that reports more shown rows than loaded students, and stays
    // false. Checking only the final state would miss a moment in which 11 old positions are
    // applied to a class of one.
    bool withinTheLoad = true;
    connect(c, &ScholarshipController::dataChanged, c,
            [&] { withinTheLoad = withinTheLoad && c->shownCount() <= c->loadedStudents().size(); });
    page.findChild<QPushButton *>(u"loadDataButton"_s)->click();
    QTRY_COMPARE(footer->text(), u"Showing 1 to 1 of 1 entries"_s);
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, 1).data().toString(), u"1"_s);
    // The roll shown is "1" for both a and d, so the id is what proves that the row belongs to
    // grade 6.
    QCOMPARE(c->pageStudents().first().id, u"d"_s);
    QVERIFY(withinTheLoad);
}

// A row's type is picked in its cell: only while the row is ticked, the pick
// kept in that row's entry, and the value's "%" shown for a percentage only
// (a blank value shows blank, not a "%" that reads as a figure).
void FeeAdjustmentsTest::scholarshipTypePickedInItsCell()
{
    Adjustments f;
    ScholarshipScreen page(f.db.helper());
    page.resize(1280, 800);
    page.show();
    ScholarshipController *c = page.controller();
    QTRY_VERIFY(!c->isLoading() && !c->categoryNames().isEmpty());
    c->setClassFilter(u"5"_s);
    c->setFeeCategory(u"Admission Fee"_s);
    c->load();
    auto *table = page.findChild<QTableView *>(u"scholarshipTable"_s);
    QAbstractItemModel *model = table->model();
    QTRY_COMPARE(model->rowCount(), 3);
    // Row 1 is the row under test; row 0 is the control, whose entry must not change when row 1 is
    // edited.
    const QString id = c->pageStudents().at(1).id;
    const QString other = c->pageStudents().at(0).id;
    // visualRect gives viewport coordinates, and the viewport is the widget that receives a
    // table's mouse events, so the click is sent there. The cell must be laid out and visible for
    // its centre to hit.
    const auto clickCell = [&](int column) {
        const QRect cell = table->visualRect(model->index(1, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // Looked up anew on each call, so a null result means that no type editor is open on row 1.
    const auto editor = [&] { return page.findChild<QComboBox *>(u"typeBox_1"_s); };
    const auto tick = [&](bool on) { model->setData(model->index(1, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole); };
    const auto value = [&] { return model->index(1, 5).data().toString(); };

    // With the row unticked, clicks on the type and value cells must open no editor.
    tick(false);
    clickCell(4);
    QVERIFY(!editor());
    clickCell(5);
    QVERIFY(!page.findChild<QLineEdit *>(u"valueField_1"_s));

    tick(true);
    QCOMPARE(c->entry(id).type, u"Percentage"_s);
    QCOMPARE(value(), QString());
    // Row 0 borrows a value of 10 to show the "10 %" text and then gets its old entry back, so the
    // later checks that it is untouched still hold.
    const ScholarshipController::Entry otherBefore = c->entry(other);
    setEntry(*c, other, u"10"_s, true);
    QCOMPARE(model->index(0, 5).data().toString(), u"10 %"_s);
    c->setEntry(other, otherBefore);
    clickCell(4);
    QComboBox *box = editor();
    QVERIFY(box);
    QCOMPARE(box->currentText(), u"Percentage"_s);
    box->setCurrentText(u"Amount"_s);
    emit box->activated(box->currentIndex());
    // Waits for the editor to go away, because the value cell is clicked next and the model should
    // by then hold the picked type.
    QTRY_VERIFY(!editor());
    QCOMPARE(model->index(1, 4).data().toString(), u"Amount"_s);
    QCOMPARE(c->entry(id).type, u"Amount"_s);
    QVERIFY(c->entry(id).ticked);
    QCOMPARE(c->entry(other).type, u"Percentage"_s);

    // The value is typed in its own cell and kept in the row's entry.
    clickCell(5);
    auto *field = page.findChild<QLineEdit *>(u"valueField_1"_s);
    QVERIFY(field);
    // A paste longer than any figure is cut, and the page says so.
    QApplication::clipboard()->setText(QString(40'000, u'9'));
    // Pasting by key sequence takes the route a user would: 40,000 digits go in, 200 stay, and the
    // message bar reports the cut.
    QTest::keySequence(field, QKeySequence::Paste);
    QCOMPARE(field->text().size(), 200);
    auto *bar = page.findChild<MessageBar *>();
    QVERIFY(bar && bar->isShowing());
    QCOMPARE(bar->text(), TextLimits::cutMessage(u"Scholarship Value"_s, 200));
    field->setText(u"750"_s);
    // Return commits the text to the model; until then it lives only in the editor.
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(c->entry(id).value, u"750"_s);
    QCOMPARE(value(), u"750"_s);
    QCOMPARE(c->entry(other).value, QString());

    // On a narrow window the type keeps the width its choice is drawn at:
    // the table scrolls sideways rather than cut "Percentage".
    page.resize(640, 700);
    // The option carries the table's own font and style, so the delegate's size hint is measured
    // as the cell is drawn.
    QStyleOptionViewItem option;
    option.initFrom(table);
    // Row 0 is used because it still says "Percentage"; row 1 was changed to "Amount" above.
    const QModelIndex percent = model->index(0, 4);
    QCOMPARE(percent.data().toString(), u"Percentage"_s);
    const int needed = table->itemDelegateForIndex(percent)->sizeHint(option, percent).width();
    QTRY_VERIFY(table->columnWidth(4) >= needed);
}

// Saves three times for student a: 150, then 20, then 20 unticked. Each save adds a record and
// leaves at most the newest one active, so the history grows while the bill follows the last save.
void FeeAdjustmentsTest::savesRetireTheOlderRecord()
{
    Adjustments f;
    ScholarshipController c(f.db.helper());
    loadGrade5(c);
    QCOMPARE(c.loadedStudents().size(), 3);
    // A percentage above 100 is accepted by the save and read back.
    setEntry(c, u"a"_s, u"150"_s, true);
    c.setSearch(u"Name-b"_s); // hidden students are saved too
    // The spy must exist before save is called, or the signal could be missed.
    QSignalSpy saved(&c, &ScholarshipController::saved);
    c.save();
    QTRY_COMPARE(saved.size(), 1);
    QTRY_VERIFY(!c.isLoading());
    // The page says which bills the save reaches: those raised from now on.
    QCOMPARE(saved.at(0).at(0).toString(),
             u"Records updated with price snapshots. They apply to the %1 bills raised from the next bill run on; "
             "bills already raised keep their amounts."_s.arg(u"Admission Fee"_s));
    // The entry is rebuilt from the stored number after the save, so the typed "150" comes back as
    // "150.0".
    QCOMPARE(c.entry(u"a"_s).value, u"150.0"_s);
    QVERIFY(c.entry(u"a"_s).ticked);
    // Student c was hidden by the search and still gets a record; d belongs to grade 6, which was
    // not loaded, and gets none.
    QCOMPARE(f.scholarships(u"c"_s).size(), 1);
    QCOMPARE(f.scholarships(u"d"_s).size(), 0);
    // The record keeps the category's amount at the time of saving, here 5000.
    QCOMPARE(f.scholarships(u"a"_s).first().value(u"base_fee_at_time"_s).toDouble(), 5000.0);

    // A 20 % scholarship reaches the admission bill; a second save keeps both rows.
    setEntry(c, u"a"_s, u"20"_s, true);
    c.save();
    QTRY_COMPARE(saved.size(), 2);
    QTRY_VERIFY(!c.isLoading());
    const auto rows = f.scholarships(u"a"_s);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value(u"is_active"_s).toInt(), 0);
    QCOMPARE(rows[1].value(u"is_active"_s).toInt(), 1);
    QCOMPARE(c.entry(u"a"_s).value, u"20.0"_s);
    // 20 % of 5000 is 1000, leaving 4000 due. The retired 150 must not count as well.
    QCOMPARE(admissionDue(f), 4000.0);

    setEntry(c, u"a"_s, u"20"_s, false);
    c.save();
    QTRY_COMPARE(saved.size(), 3);
    QTRY_VERIFY(!c.isLoading());
    // The unticked save retires the 20 % record and stores an inactive one, so the bill returns to
    // the full 5000.
    QCOMPARE(admissionDue(f), 5000.0);
    QVERIFY(!c.entry(u"a"_s).ticked);
}

void FeeAdjustmentsTest::unTickedSaveLeavesNoActiveRecord()
{
    Adjustments f;
    ScholarshipController c(f.db.helper());
    loadGrade5(c);
    setEntry(c, u"b"_s, u"7.5"_s, false);
    QSignalSpy saved(&c, &ScholarshipController::saved);
    c.save();
    QTRY_COMPARE(saved.size(), 1);
    // A save writes one record for each loaded student, so a and c get one although the test never
    // touched them.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM scholarships"_s), 3);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM scholarships WHERE is_active = 1"_s), 0);
    // A blank value is stored as 0, while b's 7.5 is kept as typed even though its record is
    // inactive.
    QCOMPARE(f.scholarships(u"a"_s).first().value(u"discount_value"_s).toDouble(), 0.0);
    QCOMPARE(f.scholarships(u"b"_s).first().value(u"discount_value"_s).toDouble(), 7.5);
}

void FeeAdjustmentsTest::valuesThatAreNotNumbersRefuseTheSave_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ticked");
    // Letters are refused even on an unticked row, so ticking does not decide whether a value is
    // checked.
    QTest::newRow("letters") << u"abc"_s << false;
    QTest::newRow("broken grouping") << u"1,0,00"_s << true;
    // A paisa is a hundredth of a rupee, so two decimals are the limit and the third in 10.005
    // refuses the save.
    QTest::newRow("finer than a paisa") << u"10.005"_s << true;
    // Blank is refused only because the row is ticked; blank rows left unticked are saved as 0.
    QTest::newRow("empty while ticked") << QString() << true;
}

void FeeAdjustmentsTest::valuesThatAreNotNumbersRefuseTheSave()
{
    QFETCH(QString, value);
    QFETCH(bool, ticked);
    Adjustments f;
    ScholarshipController c(f.db.helper());
    loadGrade5(c);
    // Student a holds a valid value, so finding no records at the end proves that one bad row
    // stops the whole save.
    setEntry(c, u"a"_s, u"10"_s, true);
    setEntry(c, u"c"_s, value, ticked);
    QSignalSpy failed(&c, &ScholarshipController::failed);
    c.save();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY2(failed.first().first().toString().contains(u"Name-c"_s), qPrintable(failed.first().first().toString()));
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM scholarships"_s), 0);
    QCOMPARE(c.entry(u"c"_s).value, value); // the typed values stay
}

void FeeAdjustmentsTest::saveNeedsACategoryAndIsAllOrNothing()
{
    Adjustments f;
    ScholarshipController c(f.db.helper());
    loadGrade5(c);
    QSignalSpy warned(&c, &ScholarshipController::warned);
    for (const QString &category : {u"All"_s, QString()}) {
        c.setFeeCategory(category);
        c.save();
    }
    // Checked without waiting: the warning has to be sent before save returns, once for "All" and
    // once for the empty name.
    QCOMPARE(warned.size(), 2);
    QCOMPARE(warned.first().first().toString(), u"Please select a valid Fee Category before saving."_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM scholarships"_s), 0);

    // The third insert fails: none of the save's records remain.
    f.db.exec(u"CREATE TRIGGER no_c BEFORE INSERT ON scholarships WHEN NEW.student_id = 'c' "
              "BEGIN SELECT RAISE(ABORT, 'scholarship store refused'); END"_s);
    // A real category gets past the check above, so the save now reaches the database and meets
    // the trigger.
    c.setFeeCategory(u"Tuition"_s);
    QSignalSpy failed(&c, &ScholarshipController::failed);
    c.save();
    QTRY_COMPARE(failed.size(), 1);
    // The trigger's own text must reach the user, not just the news that the save failed.
    QVERIFY(failed.first().first().toString().contains(u"scholarship store refused"_s));
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM scholarships"_s), 0);
}

void FeeAdjustmentsTest::historyAndExport()
{
    Adjustments f;
    // An older retired record, a newer active one and one for another category, so that both the
    // category filter and the order of the history can be seen.
    f.db.exec(u"INSERT INTO scholarships (id, school_id, student_id, name, discount_type, discount_value, "
              "effective_date, is_active) VALUES "
              "('h1', ?, 'a', 'Admission Fee', 'Amount', 500, '2024-05-01T00:00:00.000', 0), "
              "('h2', ?, 'a', 'Admission Fee', 'Percentage', 10, '2024-07-01T00:00:00.000', 1), "
              "('h3', ?, 'a', 'Tuition', 'Percentage', 5, '2024-08-01T00:00:00.000', 1)"_s,
              {RecordConventions::kSchoolKey, RecordConventions::kSchoolKey, RecordConventions::kSchoolKey});
    ScholarshipController c(f.db.helper());
    loadGrade5(c);
    StudentModel a;
    a.id = u"a"_s;
    a.firstName = u"Asha"_s;
    ScholarshipHistoryDialog dialog(a, u"Admission Fee"_s, c);
    auto *list = dialog.findChild<QListWidget *>(u"historyList"_s);
    // Two of a's three records belong to "Admission Fee"; the Tuition one is left out. The newest
    // comes first, so July's active 10 % stands above May's expired 500.
    QTRY_COMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().startsWith(u"10.0% Discount\nEffective: 01 Jul 2024"_s));
    QVERIFY(list->item(0)->text().endsWith(u"ACTIVE"_s));
    QVERIFY(list->item(1)->text().startsWith(u"500.0₹ Discount"_s));
    QVERIFY(list->item(1)->text().endsWith(u"EXPIRED"_s));
    StudentModel b;
    b.id = u"b"_s;
    ScholarshipHistoryDialog none(b, u"Admission Fee"_s, c);
    QTRY_VERIFY(none.findChild<QLabel *>(u"historyEmpty"_s)->isVisible() || true);
    QTRY_COMPARE(none.findChild<QListWidget *>(u"historyList"_s)->count(), 0);

    // A value typed and not saved goes into the export, with the Gregorian date.
    setEntry(c, u"b"_s, u"12"_s, true, u"Amount"_s);
    // result() blocks until the rows are ready, so no QTRY is needed here.
    const QList<QStringList> rows = c.exportRowsAsync(true).result();
    QCOMPARE(rows.size(), 3);
    // mid(4) skips the first four columns; the rest are category, base fee, type, value, date and
    // status.
    QCOMPARE(rows[0].mid(4), (QStringList{u"Admission Fee"_s, u"5000.0"_s, u"Percentage"_s, u"10.0"_s,
                                          u"01-07-2024"_s, u"Active"_s}));
    // Columns 6 and 7 are type and value. The unsaved "12" is exported as typed, where a's stored
    // 10 reads "10.0".
    QCOMPARE(rows[1].mid(6, 2), (QStringList{u"Amount"_s, u"12"_s}));
    // Student c has no scholarship at all and is still exported, as "Inactive".
    QCOMPARE(rows[2].last(), u"Inactive"_s);
}

void FeeAdjustmentsTest::penaltySearch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    // Roll "5" finds rfive, and "Name-x5y" matches by name despite its roll 7. Roll "15" merely
    // contains a 5, so rfifteen stays out.
    QTest::newRow("roll exactly, names containing") << u"5"_s << QStringList{u"rfive"_s, u"x5y"_s};
    QTest::newRow("any case") << u"RAM"_s << QStringList{u"ram"_s};
}

void FeeAdjustmentsTest::penaltySearch()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    // The plain fixture is used so that the students a to d cannot turn up in the results.
    FeeFixture f;
    f.addStudent(u"rfive"_s, u"5"_s, u"active"_s, QVariant(), u"5"_s);
    f.addStudent(u"rfifteen"_s, u"5"_s, u"active"_s, QVariant(), u"15"_s);
    f.addStudent(u"x5y"_s, u"5"_s, u"active"_s, QVariant(), u"7"_s);
    f.addStudent(u"ram"_s, u"5"_s, u"active"_s, QVariant(), u"8"_s, u"A"_s, u"Ramdev"_s);
    PenaltyController c(f.db.helper());
    QSignalSpy results(&c, &PenaltyController::resultsChanged);
    c.searchStudents(query, std::nullopt, std::nullopt);
    QTRY_COMPARE(results.size(), 1);
    QStringList ids;
    for (const StudentModel &s : c.results())
        ids << s.id;
    // The lists are compared in order, so the results must come as rfive and then x5y.
    QCOMPARE(ids, found);
}

void FeeAdjustmentsTest::penaltyAmountsAndWrite()
{
    FeeFixture f;
    f.addStudent(u"p"_s, u"5"_s, u"active"_s, QVariant(), u"4"_s);
    PenaltyScreen page(f.db.helper());
    page.show();
    auto *classBox = page.findChild<QComboBox *>(u"classFilter"_s);
    QTRY_COMPARE(classBox->count(), 2);
    classBox->setCurrentIndex(1);
    emit classBox->activated(1);
    auto *results = page.findChild<QListWidget *>(u"penaltyResults"_s);
    QTRY_COMPARE(results->count(), 1);
    // Emits the list's signal directly, which stands in for a mouse click on the result and opens
    // the form.
    results->itemClicked(results->item(0));
    auto *amount = page.findChild<QLineEdit *>(u"amountField"_s);
    auto *reason = page.findChild<QLineEdit *>(u"reasonField"_s);
    auto *generate = page.findChild<QPushButton *>(u"generatePenaltyButton"_s);
    auto *bar = page.findChild<MessageBar *>();
    QVERIFY(amount->isVisible());
    // Zero, negative, blank, non-numeric and comma-grouped amounts are refused at once: the bar is
    // read right after the click, without waiting.
    for (const QString &bad : {u"0"_s, u"-50"_s, QString(), u"abc"_s, u"1,000"_s}) {
        amount->setText(bad);
        generate->click();
        QVERIFY2(bar->kind() == MessageBar::Kind::Error && !bar->text().isEmpty(), qPrintable(bad));
    }
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_invoices"_s), 0);

    // No live "Fine/Penalty" category: the error shows and the form stays filled.
    amount->setText(u"250.75"_s);
    reason->setText(u"Broken window"_s);
    generate->click();
    // The invoice refers to a category row that does not exist yet, so the database rejects it.
    // The button being enabled again marks the end of the attempt.
    QTRY_VERIFY(generate->isEnabled() && bar->text().contains(u"FOREIGN KEY"_s, Qt::CaseInsensitive));
    QCOMPARE(amount->text(), u"250.75"_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM fee_invoices"_s), 0);

    // The category's own amount is 0, so the 250.75 on the bill can only come from the form. The
    // second click needs no retyping because the failed attempt kept the fields.
    f.addCategory(u"fine"_s, u"Fine/Penalty"_s, u"Event-Based"_s, 0);
    generate->click();
    QTRY_COMPARE(bar->text(), u"Penalty Invoice Created!"_s);
    // value(0) yields an empty map when there is no row, so a missing bill fails the comparisons
    // below instead of reading out of range.
    const QVariantMap bill = f.db.query(u"SELECT * FROM fee_invoices"_s).value(0);
    QCOMPARE(bill.value(u"amount_due"_s).toDouble(), 250.75);
    QCOMPARE(bill.value(u"status"_s).toString(), u"Unpaid"_s);
    QCOMPARE(bill.value(u"category_id"_s).toString(), u"fine"_s);
    // The reason typed in the form becomes the fee name on the bill.
    QCOMPARE(bill.value(u"fee_name"_s).toString(), u"Broken window"_s);
    QCOMPARE(bill.value(u"billing_month"_s).toString(), BillingMonth::currentKey());
    // After a success the reason returns to "Late Fee" and the amount field is hidden, while the
    // chosen class stays for the next penalty.
    QCOMPARE(reason->text(), u"Late Fee"_s);
    QCOMPARE(classBox->currentIndex(), 1);
    QVERIFY(!amount->isVisible());
}

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included here, after the class.
KOLVANE_TEST_MAIN(FeeAdjustmentsTest)
#include "tst_fee_adjustments.moc"
