/*
 * Uploads faulty files to the student, family, staff and marks pages and checks both the message
 * each page ends with and how many rows it kept. Each data row names a page and a kind of file;
 * the test writes that file to a temporary folder, opens the page through ImportPage, uploads the
 * file and compares. The three list pages are counted in the shared database, whose tables are
 * emptied before each data row, while the marks page works on a fixture of its own. Marks have to
 * be loaded into the sheet before a file can be uploaded to it.
 */
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/TestMain.h"
#include "component/DataImportComponent.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/export/TableExportWriter.h"
#include "core/utils/ZipArchive.h"
#include "features/academic/controllers/MarksEntryController.h"
#include "features/academic/marks/MarksFixture.h"
#include "features/academic/screens/MarksDataImportComponent.h"
#include "features/academic/screens/MarksEntryScreen.h"
#include "features/parents/screens/ParentListScreen.h"
#include "features/staff/screens/StaffListScreen.h"
#include "features/students/screens/StudentListScreen.h"

using namespace Qt::StringLiterals;

namespace {

// The one shared database. The student and staff screens are handed it, and the rows of all three
// list pages are counted in it.
DatabaseHelper &db()
{
    return DatabaseHelper::instance();
}

// The lambda holds copies of the statement and its values, because the work is handed to the
// helper and comes back as a future. Waiting here means the next statement finds this one
// finished.
void exec(const QString &sql, const QVariantList &params = {})
{
    db().run([sql, params](SqlConnection &c) { c.exec(sql, params); }).waitForFinished();
}

// A bound parameter cannot stand for a table name, so the name is joined into the statement.
// result() blocks until the count is there.
int count(const QString &table)
{
    // The table names are the test's own.
    return db().run([table](SqlConnection &c) { return c.scalar(u"SELECT count(*) FROM "_s + table).toInt(); }).result();
}

// A workbook of one sheet, built by hand so a cell can sit past the reader's last row.
QByteArray workbook(const QByteArray &sheetData)
{
    // The three parts are tied together by name: the sheet's r:id "rId1" is looked up in the
    // relationships, whose Target leads to worksheets/sheet1.xml. Changing one of them alone would
    // leave the sheet unreachable.
    const QList<std::pair<QString, QByteArray>> entries{
        {u"xl/workbook.xml"_s,
         R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Marks" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {u"xl/_rels/workbook.xml.rels"_s,
         R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {u"xl/worksheets/sheet1.xml"_s, "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    QList<ZipArchive::Entry> zipped;
    for (const auto &[name, data] : entries)
        zipped.append({name, data});
    return ZipArchive::pack(zipped);
}

// Each page's file with some refused rows among good ones.
QByteArray badRowsFile(const QString &page)
{
    if (page == u"students"_s) {
        return "First Name*,Grade*,Parent Phone*,DOB (YYYY-MM-DD),ECA Fee,Height (cm)\r\n"
               "Asha,1,9841000001,2012-03-04,\"1,500\",150\r\n"
               "Bina,1,9841000002,2100-13-40,,\r\n"
               "Chandra,1,9841000003,,abc,\r\n"
               + QByteArray(10 * 1024 * 1024, 'x') + ",1,9841000004,,,\r\n"
               "Dipa,1,9841000005,,,-3\r\n"
               "Esha,1,9841000006,,,\r\n";
    }
    if (page == u"families"_s) {
        return "Father Name*,Mother Name,Parent Phone*,Email,Address\r\n"
               "Hari,Sita,9841000001,,\"Ward 4\r\nKathmandu\"\r\n"
               + QByteArray("Ra\0m", 4) + ",,9841000002,,\r\n"
               "Shyam,,98410\x01,,\r\n"
               "Gopal,,9841000004,,Pokhara\r\n";
    }
    if (page == u"staff"_s) {
        return "First Name,Phone,DOB,Basic Salary\r\n"
               "Asha,9800000001,1990-01-01,\"30,000\"\r\n"
               "Bina,9800000002,,-28000\r\n"
               "Chandra,9800000003,,10000000000000000000000000\r\n"
               "Dipa,9800000004,,inf\r\n"
               "Esha,9800000005,2100-13-40,\r\n"
               "Gita,9800000006,,25000\r\n";
    }
    // Marks: Asha (roll 1) good; Bina's mark is no number; Chandra's is above English's 75.
    return TableExportWriter::xlsxBytes({u"Roll"_s, u"English"_s}, {{u"1"_s, u"61"_s}, {u"2"_s, u"abc"_s}, {u"3"_s, u"90"_s}});
}

// One of the import pages, open on the shared database (marks on its fixture).
struct ImportPage {
    std::unique_ptr<QWidget> screen;
    std::unique_ptr<MarksFixture> marks;
    // Not owned: it points at the object that screen holds, and is null on the three list pages.
    // upload() uses that to tell which way to import.
    MarksEntryScreen *marksScreen = nullptr;

    // Any name other than the three list pages opens the marks page.
    explicit ImportPage(const QString &page)
    {
        if (page == u"students"_s) {
            // The callbacks do nothing or return futures that are already finished, so the screen
            // has no outside answer to wait for.
            screen = std::make_unique<StudentListScreen>(
                db(), [] {}, [](const StudentModel &) {}, std::nullopt, std::nullopt, std::nullopt,
                [] { return QtFuture::makeReadyFuture(std::optional<QVariantMap>(QVariantMap{{u"role"_s, u"principal"_s}})); },
                [](const QString &) { return QtFuture::makeReadyFuture(QByteArray()); });
        } else if (page == u"families"_s) {
            screen = std::make_unique<ParentListScreen>([] {}, [](const ParentModel &) {},
                                                        [](const QString &, const QString &, const QString &) {});
        } else if (page == u"staff"_s) {
            screen = std::make_unique<StaffListScreen>(db(), [](std::optional<StaffModel>) {});
        } else {
            // The subject name and roll numbers match the headings and rows of the marks workbook,
            // and 75 is the full mark that Chandra's 90 goes over.
            marks = std::make_unique<MarksFixture>();
            marks->addSubject(u"eng"_s, u"English"_s, u"5"_s);
            marks->addRoutine(u"term"_s, u"eng"_s, u"5"_s, 75, 30);
            marks->addStudent(u"a"_s, u"Asha"_s, u"Rai"_s, u"5"_s, u"1"_s);
            marks->addStudent(u"b"_s, u"Bina"_s, u"Lama"_s, u"5"_s, u"2"_s);
            marks->addStudent(u"c"_s, u"Chandra"_s, u"KC"_s, u"5"_s, u"3"_s);
            auto owned = std::make_unique<MarksEntryScreen>(marks->db.helper());
            // Taken before the move, since screen knows the object only as a QWidget.
            marksScreen = owned.get();
            screen = std::move(owned);
        }
        screen->resize(1280, 800);
        screen->show();
    }

    // The marks sheet of exam "term", grade 5, loaded as a teacher does.
    bool loadMarks()
    {
        // Works only on the marks page, where marksScreen is set. Each step waits for what the
        // next one needs, and a wait that runs out or a missing filter entry returns false.
        MarksEntryController *controller = marksScreen->controller();
        if (!QTest::qWaitFor([controller] { return controller->exams().size() == 2 && !controller->isLoading(); }))
            return false;
        for (const auto &[name, text] : {std::pair{u"yearFilter"_s, u"SESSION-2081"_s},
                                         std::pair{u"examFilter"_s, u"Terminal"_s}, std::pair{u"gradeFilter"_s, u"5"_s}}) {
            auto *combo = screen->findChild<QComboBox *>(name);
            const int at = combo->findText(text);
            if (at < 0)
                return false;
            combo->setCurrentIndex(at);
            // setCurrentIndex does not send activated, which Qt keeps for a choice made by the
            // user, so it is sent by hand for code that listens to it.
            emit combo->activated(at);
        }
        if (!QTest::qWaitFor([controller] { return controller->subjects().size() == 1; }))
            return false;
        QTest::mouseClick(screen->findChild<QPushButton *>(u"loadButton"_s), Qt::LeftButton);
        // Three rows, one for each student added to the fixture.
        return QTest::qWaitFor([controller] { return !controller->isLoading() && controller->sheet().size() == 3; });
    }

    // Picks the file through the page's own button; the text its message bar ends with.
    QString upload(const QString &path)
    {
        // The cast gives both arms a common type; pointers to the two component classes would not
        // otherwise agree in one conditional expression.
        MessageBar *bar = MessageBar::forWidget(marksScreen ? static_cast<QWidget *>(marksScreen->findChild<MarksDataImportComponent *>())
                                                            : screen->findChild<DataImportComponent *>());
        if (!bar)
            return u"(no message bar)"_s;
        // Both the spy and the file name have to be in place before the import starts: a message
        // shown at once would be missed, and the name is meant for the next file dialog.
        QSignalSpy shown(bar, &MessageBar::messageShown);
        FileDialogs::setNextFileName(path);
        if (marksScreen) {
            // The marks page is done at its first message. The list pages wait for importFinished
            // instead, so a message shown along the way is not taken for the last one. A wait that
            // runs out returns a bracketed text, which then appears in the failure output.
            marksScreen->findChild<MarksDataImportComponent *>()->pickAndProcessFile();
            if (!QTest::qWaitFor([&shown] { return shown.count() > 0; }, 20000))
                return u"(no message)"_s;
            return bar->text();
        }
        auto *button = screen->findChild<DataImportComponent *>();
        QSignalSpy finished(button, &DataImportComponent::importFinished);
        button->pickFile();
        if (!QTest::qWaitFor([&finished] { return finished.count() > 0; }, 20000))
            return u"(no end)"_s;
        return bar->text();
    }

    // Rows the page holds from the file: stored records, or for marks the students given a mark.
    int stored(const QString &page) const
    {
        if (page == u"students"_s)
            return count(u"students"_s);
        if (page == u"families"_s)
            return count(u"parents"_s);
        if (page == u"staff"_s)
            return count(u"staff"_s);
        // A row counts when its value for the subject id "eng" is not empty, so a student whose
        // mark was refused adds nothing.
        int taken = 0;
        for (const MarksSheetRow &row : marksScreen->controller()->sheet())
            taken += row.marks.value(u"eng"_s).value.toString().isEmpty() ? 0 : 1;
        return taken;
    }
};

} // namespace

class ImportPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void everyPageNamesWhyAFileOrARowIsRefused_data();
    void everyPageNamesWhyAFileOrARowIsRefused();
};

void ImportPagesTest::initTestCase()
{
    db().setFirstOpenJobsEnabled(false);
    // OR IGNORE leaves a school row that is already there as it is, so setup also works on a
    // database that has one.
    exec(u"INSERT OR IGNORE INTO schools (id, name) VALUES (?, 'School')"_s, {RecordConventions::kSchoolKey});
}

void ImportPagesTest::init()
{
    // Qt Test runs init before each data row and not just once per function, so the stored counts
    // start from empty tables.
    FileDialogs::resetRecord();
    for (const QString &table : {u"students"_s, u"parents"_s, u"staff"_s})
        exec(u"DELETE FROM "_s + table);
}

void ImportPagesTest::everyPageNamesWhyAFileOrARowIsRefused_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("message"); // each piece appears in the page's last message
    QTest::addColumn<int>("stored");

    const QString failed = u"Import Failed: "_s;
    // The staff page puts a few more words in front of the same reasons, so it needs a prefix of
    // its own.
    const QString staffFailed = u"Import Failed: Failed to parse CSV: "_s;
    const QString tooLarge = u"The file is larger than 32 MB, more than an import reads. Split it into smaller files."_s;
    const QString tooManyCells = u"The file has more than 2,000,000 cells, more than an import reads."_s;
    const QString notUtf8 = u"The file is not UTF-8 text. Save it as \"CSV UTF-8\" and try again."_s;
    const QString unclosed = u"Line 3: a double quote opens a cell that is never closed."_s;
    // Four files refused as a whole on three pages make twelve rows, each with nothing stored.
    for (const QString &page : {u"students"_s, u"families"_s, u"staff"_s}) {
        const QString prefix = page == u"staff"_s ? staffFailed : failed;
        const char *name = page == u"students"_s ? "students" : page == u"families"_s ? "families" : "staff";
        QTest::addRow("%s: larger than 32 MB", name) << page << u"too large"_s << QStringList{prefix + tooLarge} << 0;
        QTest::addRow("%s: 3 million cells", name) << page << u"too many cells"_s << QStringList{prefix + tooManyCells} << 0;
        QTest::addRow("%s: Windows-1252", name) << page << u"windows-1252"_s << QStringList{prefix + notUtf8} << 0;
        QTest::addRow("%s: unclosed quote", name) << page << u"unclosed quote"_s << QStringList{prefix + unclosed} << 0;
    }
    const QString skipped = u"Import finished with rows skipped: "_s;
    // The message is checked in pieces that stop after each column name, which leaves the wording
    // of the reason open while the line and the column are fixed.
    QTest::newRow("students: some bad rows")
        << u"students"_s << u"bad rows"_s
        << QStringList{skipped + u"2 added, 0 updated, 4 skipped (line 3: DOB (YYYY-MM-DD): "_s, u"; line 4: ECA Fee: "_s,
                       u"; line 5: First Name: "_s, u"; line 6: Height (cm): "_s}
        << 2;
    // A row's line is its place among the file's rows, as a spreadsheet numbers
    // them: the quoted two-line address keeps Hari's row on line 2.
    QTest::newRow("families: some bad rows")
        << u"families"_s << u"bad rows"_s
        << QStringList{skipped + u"2 added, 0 updated, 2 skipped (line 3: Father Name: "_s, u"; line 4: Parent Phone: "_s}
        << 2;
    QTest::newRow("staff: some bad rows")
        << u"staff"_s << u"bad rows"_s
        << QStringList{skipped + u"2 added, 0 updated, 4 skipped (line 3: Basic Salary: "_s, u"; line 4: Basic Salary: "_s,
                       u"; line 5: Basic Salary: "_s, u"; line 6: DOB: "_s}
        << 2;
    const QString excelFailed = u"❌ Failed to process Excel: "_s;
    // The workbook has just two rows, but the second is numbered 200000, past the 100,000 that the
    // message names.
    QTest::newRow("marks: more rows than a sheet reads")
        << u"marks"_s << u"too large"_s
        << QStringList{excelFailed + u"The sheet is too large to read: more than 100,000 rows"_s} << 0;
    // The file is named import.xlsx but holds CSV text, so it has to be refused for its content
    // and not its name.
    QTest::newRow("marks: a CSV in place of a workbook")
        << u"marks"_s << u"windows-1252"_s
        << QStringList{excelFailed + u"The file is not a readable Excel workbook (.xlsx)"_s} << 0;
    QTest::newRow("marks: some bad rows")
        << u"marks"_s << u"bad rows"_s
        << QStringList{u"Synced 1 students; 2 rows not taken (line 3: English: \"abc\" is not a number; "
                       "line 4: English: 90 is more than the full marks 75)."_s}
        << 1;
}

void ImportPagesTest::everyPageNamesWhyAFileOrARowIsRefused()
{
    QFETCH(QString, page);
    QFETCH(QString, file);
    QFETCH(QStringList, message);
    QFETCH(int, stored);

    QTemporaryDir dir;
    const QString path = dir.filePath(page == u"marks"_s ? u"import.xlsx"_s : u"import.csv"_s);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const QByteArray header = page == u"students"_s ? "First Name*,Grade*,Parent Phone*\r\n"
        : page == u"families"_s                     ? "Father Name*,Parent Phone*\r\n"
                                                    : "First Name,Phone\r\n";
    if (file == u"too large"_s && page == u"marks"_s) {
        out.write(workbook(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Roll</t></is></c></row>)"
                           R"(<row r="200000"><c r="A200000"><v>1</v></c></row>)"));
    } else if (file == u"too large"_s) {
        // Sparse: the size alone must refuse it, before a byte is read.
        out.write(header);
        // Growing the file by resize brings it to 33 MB, just over the limit, without writing that
        // much data.
        QVERIFY(out.resize(33 * 1024 * 1024));
    } else if (file == u"too many cells"_s) {
        // 3,145,728 commas make over three million cells in about 3 MB, so the cell limit is what
        // refuses the file and not the 32 MB one.
        out.write(header + QByteArray(3 * 1024 * 1024, ','));
    } else if (file == u"windows-1252"_s) {
        // The byte E9 is é in Windows-1252. In UTF-8 it opens a three-byte sequence, and the comma
        // after it cannot continue one, so the text is invalid.
        out.write(header + "Ren\xe9,1,9841000001\r\n");
    } else if (file == u"unclosed quote"_s) {
        out.write(header + "Asha,1,9841000001\r\n\"Bina,1,9841000002\r\nChandra,1,9841000003\r\n");
    } else {
        out.write(badRowsFile(page));
    }
    // Closing writes out what is still buffered, so the import reads the whole file.
    out.close();

    ImportPage shown(page);
    if (page == u"marks"_s)
        QVERIFY(shown.loadMarks());
    const QString text = shown.upload(path);
    // Each piece has to appear somewhere in the text; their order is not checked. The failure
    // output is kept to 2000 characters.
    for (const QString &piece : message)
        QVERIFY2(text.contains(piece), qPrintable(text.left(2000)));
    QCOMPARE(shown.stored(page), stored);
}

KOLVANE_TEST_MAIN(ImportPagesTest)
#include "tst_import_pages.moc"
