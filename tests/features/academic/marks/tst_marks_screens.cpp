/*
 * Drives the marks entry page through its real widgets on a seeded database, then checks both what
 * the page shows and what the marks_entry rows hold. SheetFixture fills the database and Page
 * builds the screen on it, with helpers that choose the filters, type into cells and press the
 * buttons. Loading and saving finish later than the click, so those helpers wait on the controller
 * before a test reads anything. The import mapping and export row tests call their helpers
 * directly on hand-built sheets, without a screen.
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "MarksFixture.h"
#include "common/TestMain.h"
#include "component/DataExportComponent.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "core/export/TableExportWriter.h"
#include "core/utils/Decimal.h"
#include "core/utils/MoneyText.h"
#include "core/utils/XlsxReader.h"
#include "features/academic/controllers/MarksEntryController.h"
#include "features/academic/models/MarksSheetModel.h"
#include "features/academic/screens/MarksDataImportComponent.h"
#include "features/academic/screens/MarksEntryScreen.h"
#include "features/academic/screens/MarksGridView.h"
#include "features/academic/utils/MarkValue.h"
#include "features/academic/utils/MarksEntryExportHelper.h"
#include "features/academic/utils/MarksEntryImportHelper.h"

using namespace Qt::StringLiterals;

namespace {

// Grade 5 of exam "term": English (75/30 in the routine), Science (a routine
// row for grade 6 only), Mathematics, Nepali and Art (graded). Asha (roll 1),
// Bina (roll 2, English 40 and Science 20 stored) and Chandra (roll 3).
struct SheetFixture : MarksFixture {
    // The roll numbers fix the row order the tests rely on: row 0 is Asha, row 1 Bina and row 2
    // Chandra. Changing a roll or adding a student or subject shifts those rows, the column order
    // and the counts that load() waits for.
    SheetFixture()
    {
        addSubject(u"eng"_s, u"English"_s, u"5"_s);
        addSubject(u"sci"_s, u"Science"_s, u"5"_s);
        addSubject(u"mat"_s, u"Mathematics"_s, u"5"_s);
        addSubject(u"nep"_s, u"Nepali"_s, u"5"_s);
        addSubject(u"art"_s, u"Art"_s, u"5"_s, u"Grade"_s);
        addRoutine(u"term"_s, u"eng"_s, u"5"_s, 75, 30);
        // Same exam and subject as a grade 5 cell but another grade: a lookup that forgot the
        // grade would return 50/20 here instead of the defaults.
        addRoutine(u"term"_s, u"sci"_s, u"6"_s, 50, 20);
        addStudent(u"a"_s, u"Asha"_s, u"Rai"_s, u"5"_s, u"1"_s);
        addStudent(u"b"_s, u"Bina"_s, u"Lama"_s, u"5"_s, u"2"_s);
        addStudent(u"c"_s, u"Chandra"_s, u"KC"_s, u"5"_s, u"3"_s);
        // The ids are spelled out so that a test can tell an updated row, which keeps "b-eng",
        // from a newly inserted one.
        addMark(u"b-eng"_s, u"b"_s, u"eng"_s, u"term"_s, u"5"_s, 40.0);
        addMark(u"b-sci"_s, u"b"_s, u"sci"_s, u"term"_s, u"5"_s, 20.0);
    }
    // The fixed ORDER BY makes two snapshots comparable with QCOMPARE. Tests take one before a
    // save that must be refused and one after it, to show that no row was added, changed or
    // dropped.
    QList<QVariantMap> marks()
    {
        return db.query(u"SELECT id, student_id, subject_id, marks_obtained, is_absent FROM marks_entry "
                        "ORDER BY student_id, subject_id"_s);
    }
};

// Chooses an item as a user would. A text that is not in the combo fails the test, but QVERIFY2
// returns from this function only, so the caller still runs on.
void pick(QComboBox *combo, const QString &text)
{
    const int at = combo->findText(text);
    QVERIFY2(at >= 0, qPrintable(text));
    combo->setCurrentIndex(at);
    // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the user, so
    // it is sent by hand for slots that listen to it.
    emit combo->activated(at);
}

// One screen with shortcuts to its parts. The screen works on the fixture's database helper, so
// the fixture has to be declared before the page and outlive it. The raw pointers are fetched from
// the screen and are not deleted here.
struct Page {
    std::unique_ptr<MarksEntryScreen> screen;
    MarksEntryController *controller = nullptr;
    MarksGridView *grid = nullptr;
    MarksSheetModel *model = nullptr;

    explicit Page(SheetFixture &f)
        : screen(std::make_unique<MarksEntryScreen>(f.db.helper()))
    {
        controller = screen->controller();
        grid = screen->grid();
        model = screen->sheetModel();
        // isVisible() is true only inside a shown window, so the visibility checks depend on the
        // show() that follows.
        screen->resize(1280, 800);
        screen->show();
    }
    // Looks a widget up by its object name and gives null when there is none of that name and
    // type. Tests use the result at once, so the object names set by the screen are part of what
    // they depend on.
    template<class T>
    T *find(const QString &name) const
    {
        return screen->findChild<T *>(name);
    }
    QString message() const { return find<MessageBar>(u"messageBar"_s)->text(); }
    // Year, exam and grade chosen, then "Load Marks" pressed with the subject.
    bool load(const QString &subject = {})
    {
        // The filters can be chosen from only after the exams have arrived; the fixture supplies
        // two. A timeout returns false, so that the caller's QVERIFY reports the failure at its
        // own place.
        if (!QTest::qWaitFor([this] { return controller->exams().size() == 2 && !controller->isLoading(); }))
            return false;
        pick(find<QComboBox>(u"yearFilter"_s), u"SESSION-2081"_s);
        pick(find<QComboBox>(u"examFilter"_s), u"Terminal"_s);
        pick(find<QComboBox>(u"gradeFilter"_s), u"5"_s);
        // Choosing the grade brings in its subjects, and the subject combo has nothing to pick
        // before that. Five is the number of grade 5 subjects in the fixture.
        if (!QTest::qWaitFor([this] { return controller->subjects().size() == 5; }))
            return false;
        // Without a subject the filter stays as it is and the sheet shows all subjects.
        if (!subject.isEmpty())
            pick(find<QComboBox>(u"subjectFilter"_s), subject);
        QTest::mouseClick(find<QPushButton>(u"loadButton"_s), Qt::LeftButton);
        // An empty sheet counts as not loaded, so a first load that fails or finds no student runs
        // into the timeout and returns false.
        return QTest::qWaitFor([this] { return !controller->isLoading() && !controller->sheet().isEmpty(); });
    }
    // The row is counted among the rows the model shows, so under a search row 0 is the first
    // match and not the first student of the sheet.
    QModelIndex cell(int row, const QString &subjectId) const { return model->index(row, model->columnOf(subjectId)); }
    // Opens the marks field of a cell, as a click does.
    QWidget *open(const QModelIndex &at) const
    {
        // Making the cell current may already open its field, depending on the grid's edit
        // triggers, so edit() is called only when no widget sits there yet. The result is null for
        // a cell that cannot be edited.
        grid->setCurrentIndex(at);
        if (!grid->indexWidget(at))
            grid->edit(at);
        return grid->indexWidget(at);
    }
    // Null when the cell opens something other than a line edit, as a graded subject does with its
    // combo box.
    QLineEdit *open(int row, const QString &subjectId) const
    {
        return qobject_cast<QLineEdit *>(open(cell(row, subjectId)));
    }
    // Replaces the content of a cell key by key. No Enter or Tab follows, and tests read the sheet
    // straight afterwards, so they rely on every key reaching the model at once.
    void type(int row, const QString &subjectId, const QString &text) const
    {
        QLineEdit *field = open(row, subjectId);
        QVERIFY(field);
        // With everything selected the first key replaces the old mark; otherwise 50 typed over a
        // stored 40.0 would be joined to it.
        field->selectAll();
        // Sending an empty text would press no key at all, so Backspace deletes the selection
        // instead.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    QString shown(int row, const QString &subjectId) const { return cell(row, subjectId).data().toString(); }
    QString total(int row) const { return model->index(row, model->totalColumn()).data().toString(); }
    // True means only that the controller has finished, not that the marks were stored: a refused
    // save returns true as well. Tests read the message or the database for the outcome.
    bool save()
    {
        QTest::mouseClick(find<QPushButton>(u"saveButton"_s), Qt::LeftButton);
        return QTest::qWaitFor([this] { return !controller->isLoading(); });
    }
};

// Turns the marks of a row into one comparable text, such as "eng=40.0#e1" for a value with a row
// id and "eng=45" for one without. A row without marks gives an empty string. The expected texts
// list subjects in the order the container iterates them.
QString describe(const MarksSheetRow &row)
{
    QStringList parts;
    for (auto it = row.marks.cbegin(); it != row.marks.cend(); ++it)
        parts << it.key() + u'=' + MarkValue::text(it->value) + (it->entryId.isEmpty() ? QString() : u'#' + it->entryId);
    return parts.join(u' ');
}

} // namespace

// Qt Test runs each private slot as a test, except init() and the slots ending in _data, which
// supply the rows for the test of the same name. Tests that use the database build their own
// fixture, so they do not depend on running in this order.
class MarksScreensTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. The clipboard is shared by the whole application,
    // so a text left by a paste test would otherwise reach the next one.
    void init() { QApplication::clipboard()->clear(); }

    void loadNeedsExamAndClass();
    void limitsAndLabels();
    void lockedExamIsViewOnly_data();
    void lockedExamIsViewOnly();
    void lockArrivingBeforeSaveRefusesIt();
    void failedSaveKeepsEdits();
    void failedLoadTurnsSaveOff();
    void saveRecordsPerMode();
    void typingAndPastingRespectFullMarks();
    void keysAfterARefusedOneBuildOnWhatIsShown_data();
    void keysAfterARefusedOneBuildOnWhatIsShown();
    void textsThatAreNotMarksAreRefusedAtSave();
    void emptiedCellSavesAsNoMark();
    void editUnderSearchLandsOnShownStudent();
    void absenceEmptiesCellsAndSurvivesReload();
    void keysMoveBetweenMarksFields();
    void zoomStaysWithinBounds();
    void importButtonMergesWorkbook();
    void mapExcelToData_data();
    void mapExcelToData();
    void exportRowsAndRoundTrip();
};

void MarksScreensTest::loadNeedsExamAndClass()
{
    SheetFixture f;
    Page page(f);
    // The disabled button proves something only after the exams are there; before that it could be
    // off merely because the page is still loading.
    QTRY_COMPARE(page.controller->exams().size(), 2);
    QVERIFY(!page.find<QPushButton>(u"loadButton"_s)->isEnabled());
    // The button is disabled and cannot be clicked, so the controller is called directly to reach
    // its own check for a missing exam and class.
    page.controller->load(std::nullopt, std::nullopt);
    QCOMPARE(page.message(), u"Please select Exam and Class first"_s);
    QVERIFY(page.find<QLabel>(u"emptyState"_s)->isVisible());
    QVERIFY(!page.find<QPushButton>(u"saveButton"_s)->isVisible());
}

void MarksScreensTest::limitsAndLabels()
{
    SheetFixture f;
    Page page(f);
    // Watches the model's signals and structure from here on, and reports any inconsistency during
    // the load as a failure of this test.
    QAbstractItemModelTester tester(page.model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(page.load());
    QCOMPARE(page.controller->limits(u"eng"_s).full, 75.0);
    QCOMPARE(page.controller->limits(u"eng"_s).pass, 30.0);
    // Grade 6's Science row never gives grade 5 its limits.
    QCOMPARE(page.controller->limits(u"sci"_s).full, 100.0);
    QCOMPARE(page.controller->limits(u"sci"_s).pass, 35.0);
    const auto header = [&page](const QString &id) {
        return page.model->headerData(page.model->columnOf(id), Qt::Horizontal).toString();
    };
    // The heading is the subject name in capitals, then full and pass marks with one decimal on a
    // second line. A graded subject has no limits to show and reads GRADE.
    QCOMPARE(header(u"eng"_s), u"ENGLISH\n(75.0/30.0)"_s);
    QCOMPARE(header(u"sci"_s), u"SCIENCE\n(100.0/33.0)"_s);
    QCOMPARE(header(u"art"_s), u"ART\n(GRADE)"_s);
    // A stored 40 shows as 40.0; Science's 20 is under the pass marks and red.
    QCOMPARE(page.shown(1, u"eng"_s), u"40.0"_s);
    QCOMPARE(page.cell(1, u"sci"_s).data(Qt::ForegroundRole).value<QColor>(), QColor(0xC6, 0x28, 0x28));
    QCOMPARE(page.cell(1, u"eng"_s).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    QCOMPARE(page.shown(1, u"art"_s), u"-"_s);
    // 40 + 20 = 60.0: the subjects without a stored mark, shown as "-" for Art, add nothing.
    QCOMPARE(page.total(1), u"60.0"_s);
    QVERIFY(page.find<QPushButton>(u"saveButton"_s)->isEnabled());
    QCOMPARE(page.find<QPushButton>(u"saveButton"_s)->text(), u"Save Marks"_s);
    QVERIFY(page.find<QLabel>(u"breadcrumb"_s)->text().contains(u"All Subjects"_s));
    auto *exportBar = page.find<DataExportComponent>(u"exportBar"_s);
    QCOMPARE(exportBar->title(), u"Marks_5_Terminal"_s);
    // One row for each student, although only Bina has marks: the export covers the whole sheet.
    QCOMPARE(exportBar->activeData().size(), 3);
}

void MarksScreensTest::lockedExamIsViewOnly_data()
{
    QTest::addColumn<bool>("byResult");
    QTest::newRow("a final result row") << true;
    QTest::newRow("the exam locked through the sync") << false;
}

// Either source is enough to lock an exam: a result row for it, or the is_locked flag on the exam
// itself. The page has to look the same in both cases.
void MarksScreensTest::lockedExamIsViewOnly()
{
    QFETCH(bool, byResult);
    SheetFixture f;
    if (byResult)
        f.addResult(u"term"_s, u"b"_s, u"5"_s);
    else
        f.db.exec(u"UPDATE exams SET is_locked = 1 WHERE id = 'term'"_s);
    // The lock is in the database before the page exists, so it has to be picked up by the load. A
    // lock that comes after loading is covered by lockArrivingBeforeSaveRefusesIt().
    Page page(f);
    QVERIFY(page.load());
    QVERIFY(page.controller->isLocked());
    QCOMPARE(page.message(), u"🔒 This exam is locked. View only mode."_s);
    // Only the mark holder is listed.
    QCOMPARE(page.controller->sheet().size(), 1);
    QVERIFY(!(page.model->flags(page.cell(0, u"eng"_s)) & Qt::ItemIsEditable));
    // The status column has its own editor for absence, so it has to be closed separately from the
    // marks cells.
    QVERIFY(!(page.model->flags(page.model->index(0, MarksSheetModel::Status)) & Qt::ItemIsEditable));
    auto *save = page.find<QPushButton>(u"saveButton"_s);
    QCOMPARE(save->text(), u"Exam Locked"_s);
    QVERIFY(!save->isEnabled());
    QVERIFY(page.find<QLabel>(u"bannerText"_s)->text().contains(u"locked by the administrator"_s));
    // The lock is the icon font's, beside the text; the emoji draws as a speck.
    QVERIFY(!page.find<QLabel>(u"bannerText"_s)->text().contains(u"🔒"_s));
    QVERIFY(!page.find<QLabel>(u"bannerIcon"_s)->pixmap().isNull());
}

// The page was loaded while the exam was open, so the state it holds still allows saving. The
// refusal must therefore come from looking at the lock again when saving, after which the page
// switches to locked as well.
void MarksScreensTest::lockArrivingBeforeSaveRefusesIt()
{
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load());
    page.type(0, u"eng"_s, u"50"_s);
    f.addResult(u"term"_s, u"b"_s, u"5"_s); // the sync brings the lock meanwhile
    // The typed 50 lives only in the sheet until it is saved, so this snapshot holds just the
    // stored rows.
    const QList<QVariantMap> before = f.marks();
    QVERIFY(page.save());
    QVERIFY2(page.message().startsWith(u"Save failed: "_s), qPrintable(page.message()));
    QCOMPARE(f.marks(), before);
    QVERIFY(page.controller->isLocked());
    QVERIFY(!page.find<QPushButton>(u"saveButton"_s)->isEnabled());
}

void MarksScreensTest::failedSaveKeepsEdits()
{
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load());
    // Makes every insert into marks_entry abort with this text. Asha has no stored English row, so
    // saving her 50 needs an insert and runs into the trigger.
    f.db.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON marks_entry BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    page.type(0, u"eng"_s, u"50"_s);
    const QList<QVariantMap> before = f.marks();
    QVERIFY(page.save());
    QCOMPARE(page.message(), u"Save failed: Database error: disk is full"_s);
    QCOMPARE(f.marks(), before);
    // Still "50" as typed and not "50.0", the form a stored mark is shown in: the sheet was left
    // alone, and the button stays on so that the user can try again.
    QCOMPARE(page.shown(0, u"eng"_s), u"50"_s);
    QVERIFY(page.find<QPushButton>(u"saveButton"_s)->isEnabled());
}

void MarksScreensTest::failedLoadTurnsSaveOff()
{
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load());
    // Checked first, so that the disabled button at the end is known to come from the failed load.
    QVERIFY(page.find<QPushButton>(u"saveButton"_s)->isEnabled());
    // Takes away a table that loading needs, so the second load fails inside the database while
    // the sheet of the first was on the page.
    f.db.exec(u"ALTER TABLE exam_schedules RENAME TO exam_schedules_gone"_s);
    QTest::mouseClick(page.find<QPushButton>(u"loadButton"_s), Qt::LeftButton);
    QTRY_VERIFY(!page.controller->isLoading());
    QVERIFY2(page.message().startsWith(u"Could not load the marks: "_s), qPrintable(page.message()));
    QVERIFY(!page.controller->canSave());
    QVERIFY(!page.find<QPushButton>(u"saveButton"_s)->isEnabled());
}

// With all subjects shown, only cells that hold something become records. With one subject chosen,
// each student gets a record, blank or not. Code that counts or stores records has to expect both.
void MarksScreensTest::saveRecordsPerMode()
{
    SheetFixture f;
    Page all(f);
    QVERIFY(all.load());
    QString error;
    const QList<MarksSaveRecord> records = all.controller->saveRecords(&error);
    QVERIFY(error.isEmpty());
    QCOMPARE(records.size(), 2); // Bina's two cells, none for the others
    QCOMPARE(records[0].marksId, u"b-eng"_s);
    QCOMPARE(records[0].examId, u"term"_s);
    QCOMPARE(records[0].gradeLevel, u"5"_s);
    // The batch is the bare year, although the filter item picked in load() reads SESSION-2081.
    QCOMPARE(records[0].batch, std::optional<QString>(u"2081"_s));

    Page one(f);
    QVERIFY(one.load(u"English"_s));
    // Two columns follow the fixed ones: the chosen subject and the total.
    QCOMPARE(one.model->columnCount(), MarksSheetModel::FirstSubject + 2);
    const QList<MarksSaveRecord> single = one.controller->saveRecords(&error);
    QCOMPARE(single.size(), 3); // one per student
    // Asha has no stored row, so her record carries no id and an empty text as its mark, while
    // Bina's keeps the id of the row to update.
    QVERIFY(single[0].marksId.isEmpty());
    QCOMPARE(single[0].marksObtained, QVariant(u""_s));
    QCOMPARE(single[1].marksId, u"b-eng"_s);
    QCOMPARE(single[1].subjectId, u"eng"_s);
}

// A refused key leaves the field as it was, and the next key is added to that. For 80.5 with full
// marks 75: "8" is taken, "80" is refused, then "8." and "8.5" are taken, so 8.5 is kept.
void MarksScreensTest::keysAfterARefusedOneBuildOnWhatIsShown_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // English has full marks 75; Asha's cell is empty, Bina's holds a saved 40.
    QTest::newRow("empty, 80.5") << 0 << u"80.5"_s << u"8.5"_s;
    // 1 and 10 are taken, the second zero would make 100 and is refused, then ".001" is added to
    // the 10.
    QTest::newRow("empty, 100.001") << 0 << u"100.001"_s << u"10.001"_s;
    // 79 is over 75 and refused; the 5 then makes 75, which is allowed because the limit itself is
    // a valid mark.
    QTest::newRow("empty, 7 then 9 refused, 5") << 0 << u"795"_s << u"75"_s;
    QTest::newRow("over a saved 40, 80.5") << 1 << u"80.5"_s << u"8.5"_s;
}

// Typed key by key, as a clerk types: after every key the field shows what
// the sheet holds, and the save stores that.
void MarksScreensTest::keysAfterARefusedOneBuildOnWhatIsShown()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load(u"English"_s));
    QLineEdit *field = page.open(row, u"eng"_s);
    QVERIFY(field);
    field->selectAll();
    for (const QChar key : typed) {
        QTest::keyClicks(field, QString(key));
        // Compared after each key and not just at the end, since a field and a sheet that drift
        // apart for one key could agree again later while the clerk had already seen a wrong
        // number.
        QCOMPARE(field->text(), page.controller->sheet()[row].marks[u"eng"_s].value.toString());
    }
    QCOMPARE(page.message(), u"Max allowed: 75.0"_s);
    QCOMPARE(field->text(), kept);
    QVERIFY(page.save());
    const QVariant stored = f.db.scalar(u"SELECT marks_obtained FROM marks_entry WHERE student_id = ? "
                                        "AND subject_id = 'eng'"_s,
                                        {row == 0 ? u"a"_s : u"b"_s});
    // Both sides go through Decimal and the same shortest text, so a stored 75.0 and a typed "75"
    // count as equal.
    QCOMPARE(MoneyText::shortest(*Decimal::fromVariant(stored)), MoneyText::shortest(*Decimal::fromText(kept)));
}

void MarksScreensTest::typingAndPastingRespectFullMarks()
{
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load());
    // Pasted whole: above the limit nothing changes.
    QApplication::clipboard()->setText(u"76"_s);
    QLineEdit *field = page.open(1, u"eng"_s);
    QVERIFY(field);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(page.message(), u"Max allowed: 75.0"_s);
    // The sheet must still hold the number that was loaded. Edits are kept as texts, so even a
    // rewrite to "40.0" would show up as a difference here.
    QCOMPARE(page.controller->sheet()[1].marks[u"eng"_s].value, QVariant(40.0));
    QCOMPARE(field->text(), u"40.0"_s);
    // Typed: the key that goes over is refused and the cell keeps what it
    // held just before that key, in the field and in the sheet alike.
    page.type(0, u"eng"_s, u"76"_s);
    QCOMPARE(page.message(), u"Max allowed: 75.0"_s);
    QCOMPARE(page.shown(0, u"eng"_s), u"7"_s);
    QCOMPARE(qobject_cast<QLineEdit *>(page.grid->indexWidget(page.cell(0, u"eng"_s)))->text(), u"7"_s);
    // 75 is exactly the full marks and has to pass; 74.5 shows that decimals below it do too. Each
    // round replaces what the one before typed.
    for (const QString &ok : {u"75"_s, u"74.5"_s}) {
        page.type(0, u"eng"_s, ok);
        QCOMPARE(page.shown(0, u"eng"_s), ok);
    }
    // Blanks around a pasted number go.
    QApplication::clipboard()->setText(u" 45 "_s);
    field = page.open(2, u"eng"_s);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), u"45"_s);
    QCOMPARE(page.shown(2, u"eng"_s), u"45"_s);
    // Totals add with one decimal: 20.25 + 25.
    page.type(0, u"eng"_s, u"20.25"_s);
    page.type(0, u"sci"_s, u"25"_s);
    // The sum is 45.25 and the half is rounded up, giving 45.3 and not 45.2.
    QCOMPARE(page.total(0), u"45.3"_s);
    QVERIFY(page.save());
    QCOMPARE(page.message(), u"✅ Marks saved successfully"_s);
    QCOMPARE(f.db.scalar(u"SELECT marks_obtained FROM marks_entry WHERE student_id = 'c' AND subject_id = 'eng'"_s),
             QVariant(45.0));
    // It read "45" before the save; now the cell shows the stored number in its one-decimal form.
    QCOMPARE(page.shown(2, u"eng"_s), u"45.0"_s);
}

void MarksScreensTest::textsThatAreNotMarksAreRefusedAtSave()
{
    // The first text has no digit at all. The second is a 4 followed by the letter O, which would
    // slip through as 4 if only the leading digits were read.
    for (const QString &typed : {u"ab"_s, u"4O"_s}) {
        SheetFixture f;
        Page page(f);
        QVERIFY(page.load());
        // A good mark for another student goes in first, so the unchanged rows below show that one
        // bad text holds back the whole save and not just its own cell.
        page.type(2, u"mat"_s, u"33"_s);
        page.type(0, u"eng"_s, typed);
        QCOMPARE(page.total(0), u"0.0"_s); // counts nothing meanwhile
        const QList<QVariantMap> before = f.marks();
        QVERIFY(page.save());
        QCOMPARE(page.message(),
                 u"Save failed: \"%1\" is not a mark (Asha Rai, English). Nothing was saved."_s.arg(typed));
        QCOMPARE(f.marks(), before);
    }
    // A grade subject takes its letter as text; the total ignores it.
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load());
    page.open(0, u"art"_s);
    // A graded cell opens a combo box, so the QLineEdit version of open() would give null here and
    // the widget is fetched from the grid instead.
    auto *letters = qobject_cast<QComboBox *>(page.grid->indexWidget(page.cell(0, u"art"_s)));
    QVERIFY(letters);
    QCOMPARE(letters->count(), 6);
    letters->setCurrentIndex(2);
    emit letters->activated(2);
    QCOMPARE(page.shown(0, u"art"_s), u"B"_s);
    QCOMPARE(page.total(0), u"0.0"_s);
    QVERIFY(page.save());
    // No subject is needed in the query: with all subjects shown only filled cells are saved, so
    // the letter is Asha's only row.
    QCOMPARE(f.db.scalar(u"SELECT marks_obtained FROM marks_entry WHERE student_id = 'a'"_s), QVariant(u"B"_s));
}

// Emptying a stored mark does not delete its row. The row keeps its id and holds a text instead of
// a number or NULL, and the total falls from 60.0 to Science's 20.0.
void MarksScreensTest::emptiedCellSavesAsNoMark()
{
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load());
    page.type(1, u"eng"_s, QString());
    QCOMPARE(page.shown(1, u"eng"_s), QString());
    QVERIFY(page.save());
    const QVariantMap row = f.db.query(u"SELECT id, marks_obtained, typeof(marks_obtained) AS t FROM marks_entry "
                                       "WHERE student_id = 'b' AND subject_id = 'eng'"_s)
                                .value(0);
    QCOMPARE(row.value(u"id"_s).toString(), u"b-eng"_s);
    QCOMPARE(row.value(u"t"_s).toString(), u"text"_s);
    QCOMPARE(page.total(1), u"20.0"_s);
}

void MarksScreensTest::editUnderSearchLandsOnShownStudent()
{
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load());
    // Typed in capitals to show that the search ignores case.
    QTest::keyClicks(page.find<QLineEdit>(u"searchField"_s), u"CHAN"_s);
    QCOMPARE(page.model->rowCount(), 1);
    QCOMPARE(page.model->index(0, MarksSheetModel::Name).data().toString(), u"Chandra KC"_s);
    page.type(0, u"eng"_s, u"33"_s);
    // Row 0 of the filtered model is index 2 of the sheet. An edit that used the shown row as the
    // sheet index would have given Asha the mark.
    QCOMPARE(page.controller->sheet()[2].marks[u"eng"_s].value, QVariant(u"33"_s));
    QVERIFY(!page.controller->sheet()[0].marks.contains(u"eng"_s));
    // Saving and exporting take the whole sheet, not the search.
    QCOMPARE(page.controller->saveRecords(nullptr).size(), 3);
}

void MarksScreensTest::absenceEmptiesCellsAndSurvivesReload()
{
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load());
    const QModelIndex status = page.model->index(1, MarksSheetModel::Status);
    page.open(status);
    auto *choice = qobject_cast<QComboBox *>(page.grid->indexWidget(status));
    QVERIFY(choice);
    // No activated() is sent here, unlike in pick(), so the change of index alone has to mark the
    // student absent.
    choice->setCurrentIndex(1);
    QCOMPARE(page.total(1), u"ABS"_s);
    // All five subjects are emptied and closed, including the three Bina never had a mark in; a
    // cell may show a dash instead of nothing.
    for (const QString &s : {u"eng"_s, u"sci"_s, u"mat"_s, u"nep"_s, u"art"_s}) {
        QVERIFY2(page.shown(1, s).isEmpty() || page.shown(1, s) == u"-"_s, qPrintable(s));
        QVERIFY(!(page.model->flags(page.cell(1, s)) & Qt::ItemIsEditable));
    }
    QVERIFY(page.save());
    const MarksSheetRow &bina = page.controller->sheet()[1];
    QCOMPARE(bina.isAbsent, 1);
    // Two rows were stored and five come back: absence is saved for every subject. The two old ids
    // are kept, so those rows were updated and not doubled, which the count of 5 in the table
    // confirms.
    QCOMPARE(bina.marks.size(), 5);
    QCOMPARE(bina.marks[u"eng"_s].entryId, u"b-eng"_s);
    QCOMPARE(bina.marks[u"sci"_s].entryId, u"b-sci"_s);
    QCOMPARE(page.total(1), u"ABS"_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM marks_entry WHERE student_id = 'b' AND is_absent = 1"_s), 5);
}

void MarksScreensTest::keysMoveBetweenMarksFields()
{
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load());
    // Subjects by name: Art (graded), English, Mathematics, Nepali, Science.
    QLineEdit *field = page.open(0, u"eng"_s);
    QTest::keyClick(field, Qt::Key_Right);
    QCOMPARE(page.grid->currentIndex(), page.cell(0, u"mat"_s));
    // Each move opens a field in the new cell, so the next key goes to the widget at the current
    // index and not to the field that was left.
    QTest::keyClick(page.grid->indexWidget(page.grid->currentIndex()), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(page.grid->currentIndex(), page.cell(0, u"nep"_s));
    // Down keeps the subject and goes to the next student.
    QTest::keyClick(page.grid->indexWidget(page.grid->currentIndex()), Qt::Key_Down);
    QCOMPARE(page.grid->currentIndex(), page.cell(1, u"nep"_s));
    // The last subject, the last row and a graded neighbour end the move.
    field = page.open(2, u"sci"_s);
    QTest::keyClick(field, Qt::Key_Right);
    QCOMPARE(page.grid->currentIndex(), page.cell(2, u"sci"_s));
    // The same field can be used again because the refused move did not leave the cell.
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(page.grid->currentIndex(), page.cell(2, u"sci"_s));
    field = page.open(0, u"eng"_s);
    QTest::keyClick(field, Qt::Key_Left);
    QCOMPARE(page.grid->currentIndex(), page.cell(0, u"eng"_s));
    // The arrows never move the cursor inside the field.
    field->setText(u"12"_s);
    // The cursor stands between the two digits, so a Left key that reached the line edit would
    // move it to 0. The graded neighbour also stops the move between cells, so nothing may change.
    field->setCursorPosition(1);
    QTest::keyClick(field, Qt::Key_Left);
    QCOMPARE(field->cursorPosition(), 1);
}

void MarksScreensTest::zoomStaysWithinBounds()
{
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load());
    auto *label = page.find<QLabel>(u"zoomLabel"_s);
    // The number of clicks only has to be enough to reach the bound; clicks beyond it must leave
    // the zoom where it is. The same holds for zooming in below.
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(page.find<QToolButton>(u"zoomOut"_s), Qt::LeftButton);
    QCOMPARE(label->text(), u"50%"_s);
    // Row height follows the zoom: 34 pixels at 100%, so 17 at 50%.
    QCOMPARE(page.grid->rowHeight(0), 17);
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(page.find<QToolButton>(u"zoomIn"_s), Qt::LeftButton);
    QCOMPARE(label->text(), u"200%"_s);
    QTest::mouseClick(page.find<QToolButton>(u"zoomReset"_s), Qt::LeftButton);
    QCOMPARE(label->text(), u"100%"_s);
    QCOMPARE(page.grid->rowHeight(0), 34);
}

void MarksScreensTest::importButtonMergesWorkbook()
{
    SheetFixture f;
    Page page(f);
    QVERIFY(page.load());
    QTemporaryDir dir;
    const QString good = dir.filePath(u"marks.xlsx"_s);
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TableExportWriter::xlsxBytes({u"Roll"_s, u"English"_s},
                                            {{u"1"_s, u"61"_s}, {u"3"_s, u"90"_s}, {u"9"_s, u"10"_s}}));
    // Closed before the import starts, so that all bytes are on disk when the page reads the file.
    file.close();
    auto *button = page.find<MarksDataImportComponent>(u"marksImportButton"_s);
    QCOMPARE(button->toolTip(), u"Import/Sync from Excel"_s);
    // Supplies the answer of the file dialog beforehand; a real dialog would wait for a user.
    FileDialogs::setNextFileName(good);
    button->pickAndProcessFile();
    QTRY_COMPARE(page.message(),
                 u"Synced 1 students; 1 rows not taken (line 3: English: 90 is more than the full marks 75)."_s);
    QCOMPARE(page.shown(0, u"eng"_s), u"61"_s);
    QCOMPARE(page.shown(2, u"eng"_s), QString());

    const QString broken = dir.filePath(u"broken.xlsx"_s);
    QFile junk(broken);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a workbook");
    junk.close();
    FileDialogs::setNextFileName(broken);
    button->pickAndProcessFile();
    QTRY_VERIFY2(page.message().startsWith(u"❌ Failed to process Excel: "_s), qPrintable(page.message()));
    // A workbook that cannot be read changes nothing: the mark from the import before it is still
    // there.
    QCOMPARE(page.shown(0, u"eng"_s), u"61"_s);
}

// Each row gives a workbook, with the heading first, the number of students taken, both students'
// marks as describe() writes them, and the text about refused lines. An empty refused text means
// that rows without a match were passed over silently.
void MarksScreensTest::mapExcelToData_data()
{
    QTest::addColumn<QList<QVariantList>>("workbook");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("asha");
    QTest::addColumn<QString>("bina");
    QTest::addColumn<QString>("refused");
    const QString binaBefore = u"eng=40.0#e1"_s;
    QTest::newRow("roll and name, case and blanks ignored")
        << QList<QVariantList>{{u"Roll No"_s, u"Student Name"_s, u"English"_s, u"Science"_s},
                               {5.0, u"  ASHA rai "_s, 45.0, 67.5}}
        << 1 << u"eng=45 sci=67.5"_s << binaBefore << QString();
    // A name column, when present, has to match the full name: "Asha" is not "Asha Rai", even
    // though roll 5 fits. The row is skipped without being reported.
    QTest::newRow("name must agree") << QList<QVariantList>{{u"Roll"_s, u"Name"_s, u"English"_s}, {5.0, u"Asha"_s, 45.0}}
                                     << 0 << QString() << binaBefore << QString();
    // The mark is replaced but the entry id e1 stays with the cell, so a later save can update the
    // stored row.
    QTest::newRow("roll only keeps the row id")
        << QList<QVariantList>{{u"roll"_s, u"english"_s}, {u" 7 "_s, 55.0}} << 1 << QString() << u"eng=55#e1"_s << QString();
    // The name is only an extra check. Without a roll column no student is matched, even by the
    // full name.
    QTest::newRow("no roll heading") << QList<QVariantList>{{u"Student"_s, u"English"_s}, {u"Asha Rai"_s, 45.0}} << 0
                                     << QString() << binaBefore << QString();
    QTest::newRow("English Theory is not English")
        << QList<QVariantList>{{u"Roll"_s, u"English Theory"_s, u"  ENGLISH  "_s}, {5.0, 30.0, 31.0}} << 1
        << u"eng=31"_s << binaBefore << QString();
    // A refused mark refuses its whole row; the other rows are taken.
    QTest::newRow("AB refuses the row, B+ of that row not taken")
        << QList<QVariantList>{{u"Roll"_s, u"English"_s, u"Art"_s}, {5.0, u"AB"_s, u"B+"_s}} << 0 << QString()
        << binaBefore << u"line 2: English: \"AB\" is not a number"_s;
    // The graded counterpart of the row above: letters are refused in a marks subject and taken in
    // a graded one.
    QTest::newRow("B+ taken for a grade")
        << QList<QVariantList>{{u"Roll"_s, u"Art"_s}, {5.0, u"B+"_s}} << 1 << u"art=B+"_s << binaBefore << QString();
    // Roll 7 appears twice. Its first row is refused for the -1 in Science, and the good 50 beside
    // it goes too; the second row is taken whole, so the count is 1.
    QTest::newRow("above full marks refuses the row, the next row is taken")
        << QList<QVariantList>{{u"Roll"_s, u"English"_s, u"Science"_s}, {5.0, 120.0, 100.0}, {7.0, 50.0, -1.0},
                               {7.0, 50.0, 60.0}}
        << 1 << QString() << u"eng=50#e1 sci=60"_s
        << u"line 2: English: 120 is more than the full marks 100; line 3: Science: \"-1\" is not a number"_s;
    // Columns are found by heading, so Roll may come second. A row too short to hold a roll and an
    // empty one are passed over without a message.
    QTest::newRow("short and empty rows") << QList<QVariantList>{{u"English"_s, u"Roll"_s}, {45.0}, {}, {45.0, 5.0}}
                                          << 1 << u"eng=45"_s << binaBefore << QString();
    QTest::newRow("no rows at all") << QList<QVariantList>{} << 0 << QString() << binaBefore << QString();
}

void MarksScreensTest::mapExcelToData()
{
    QFETCH(QList<QVariantList>, workbook);
    QFETCH(int, count);
    QFETCH(QString, asha);
    QFETCH(QString, bina);
    QFETCH(QString, refused);
    MarksSheet sheet(2);
    sheet[0].studentName = u"Asha Rai"_s;
    sheet[0].rollNo = u"5"_s;
    sheet[1].studentName = u"Bina Lama"_s;
    sheet[1].rollNo = u"7"_s;
    // Bina starts with a stored mark, so the cases can show both that an unmatched row leaves it
    // alone and that a match keeps its id.
    sheet[1].marks.insert(u"eng"_s, MarksCell{40.0, u"e1"_s});
    QList<SheetSubject> subjects(3);
    subjects[0] = {u"eng"_s, u"English"_s, {}, u"Marks"_s, u"Main"_s, {}, 100.0, 35.0};
    subjects[1] = {u"sci"_s, u"Science"_s, {}, u"Marks"_s, u"Main"_s, {}, {}, {}};
    subjects[2] = {u"art"_s, u"Art"_s, {}, u"Grade"_s, u"Main"_s, {}, {}, {}};
    // Limits are passed by subject id. Art has no entry because its letters have no full marks.
    const auto result =
        MarksEntryImportHelper::mapExcelToData(sheet, workbook, subjects, {{u"eng"_s, 100.0}, {u"sci"_s, 100.0}});
    QCOMPARE(result.count, count);
    QCOMPARE(describe(result.updatedList[0]), asha);
    QCOMPARE(describe(result.updatedList[1]), bina);
    QCOMPARE(result.refused.skippedLines(), refused);
    QVERIFY(sheet[0].marks.isEmpty()); // the page's sheet is only a source
}

void MarksScreensTest::exportRowsAndRoundTrip()
{
    MarksSheet sheet(3);
    sheet[0].rollNo = u"1"_s;
    sheet[0].studentName = u"Asha Rai"_s;
    sheet[0].sectionName = u"A"_s;
    sheet[0].marks.insert(u"eng"_s, MarksCell{45.0, u"x"_s});
    // A cell that exists but is blank, in contrast to Asha's Art, which has no cell at all. The
    // two are exported differently.
    sheet[0].marks.insert(u"sci"_s, MarksCell{u""_s, {}});
    sheet[1].rollNo = u"2"_s;
    sheet[1].studentName = u"Bina Lama"_s;
    sheet[1].isAbsent = 1;
    sheet[2].studentName = u"Chandra"_s;
    sheet[2].marks.insert(u"eng"_s, MarksCell{u"20.25"_s, {}});
    sheet[2].marks.insert(u"art"_s, MarksCell{u"A"_s, {}});
    QList<SheetSubject> subjects(3);
    subjects[0] = {u"eng"_s, u"English"_s, {}, u"Marks"_s, u"Main"_s, {}, {}, {}};
    subjects[1] = {u"sci"_s, u"Science"_s, {}, u"Marks"_s, u"Main"_s, {}, {}, {}};
    // Has no name, so the export has to supply a heading of its own, "Subject".
    subjects[2] = {u"art"_s, std::nullopt, {}, u"Grade"_s, u"Main"_s, {}, {}, {}};

    const auto all = MarksEntryExportHelper::prepareExportData(u"5"_s, u"All"_s, std::nullopt, sheet, subjects);
    QCOMPARE(all.headers, (QStringList{u"Roll"_s, u"Student Name"_s, u"Class"_s, u"Section"_s, u"English"_s,
                                       u"Science"_s, u"Subject"_s, u"Total"_s}));
    // The blank Science cell stays empty, while Art without a cell is written as "0".
    QCOMPARE(all.rows[0], (QStringList{u"1"_s, u"Asha Rai"_s, u"5"_s, u"A"_s, u"45.0"_s, u""_s, u"0"_s, u"45.0"_s}));
    QCOMPARE(all.rows[1].last(), u"ABS"_s);
    // Chandra has no roll and no section: the roll becomes "-" and the section falls back to the
    // chosen filter, "All". Her mark stays 20.25 as typed, while the total is rounded to 20.3.
    QCOMPARE(all.rows[2], (QStringList{u"-"_s, u"Chandra"_s, u"5"_s, u"All"_s, u"20.25"_s, u"0"_s, u"A"_s, u"20.3"_s}));
    // With one subject chosen the other columns are left out and the total covers that subject
    // alone. A missing grade is written as "-".
    const auto one = MarksEntryExportHelper::prepareExportData(std::nullopt, u"B"_s, u"eng"_s, sheet, subjects);
    QCOMPARE(one.headers, (QStringList{u"Roll"_s, u"Student Name"_s, u"Class"_s, u"Section"_s, u"English"_s, u"Total"_s}));
    QCOMPARE(one.rows[2], (QStringList{u"-"_s, u"Chandra"_s, u"-"_s, u"B"_s, u"20.25"_s, u"20.3"_s}));

    // The exported workbook reads back as it was written, and imports again.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"export.xlsx"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TableExportWriter::xlsxBytes(all.headers, all.rows));
    file.close();
    const XlsxReader::Sheet back = XlsxReader::readFirstSheet(path);
    // Row 0 holds the headings, so row 1 is Asha and row 2 is Bina. These three cells check that
    // "0", an empty cell and a text in the total column survive being written and read.
    QCOMPARE(MarksEntryImportHelper::cellText(back.rows[1].value(6)), u"0"_s);
    QCOMPARE(MarksEntryImportHelper::cellText(back.rows[1].value(5)), QString());
    QCOMPARE(MarksEntryImportHelper::cellText(back.rows[2].value(7)), u"ABS"_s);
    // Only the marks are cleared; the rolls and names stay because the import matches students by
    // them.
    MarksSheet blank = sheet;
    for (MarksSheetRow &r : blank)
        r.marks.clear();
    const auto imported = MarksEntryImportHelper::mapExcelToData(blank, back.rows, subjects);
    QCOMPARE(imported.count, 2); // Chandra has no roll to match by
    // Only English comes back. The empty Science cell brings no mark, and the "0" under "Subject"
    // is not taken for the nameless Art. There is no "#" part because the old id went with the
    // cleared cell.
    QCOMPARE(describe(imported.updatedList[0]), u"eng=45.0"_s);
}

// The test class is defined in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included here, after the class.
KOLVANE_TEST_MAIN(MarksScreensTest)
#include "tst_marks_screens.moc"
