/*
 * Tests an export bar that turns table rows into clipboard text, CSV, XLSX and PDF, along with the
 * writers, the workbook reader and the print path around it. The bar tests click a button found by
 * its object name, answer the save dialog beforehand through FileDialogs::setNextFileName, and
 * wait with QTRY_* macros, because an export ends after the click has returned. Saved files are
 * compared byte for byte, read back by XlsxReader, or inspected with openpyxl and the poppler
 * tools; several tests skip when such a tool is not installed. The dialog record and the clock
 * override are shared by the whole process, so init() and cleanup() reset them around each test.
 */
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QProgressBar>
#include <QPromise>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/PdfText.h"
#include "common/TestMain.h"
#include "component/DataExportComponent.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "component/PdfPrintPreview.h"
#include "features/finance/screens/FeePdfSaving.h"
#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfTable.h"
#include "core/export/TableExportWriter.h"
#include "core/utils/AppError.h"
#include "core/utils/Clock.h"
#include "core/utils/DesktopServices.h"
#include "core/utils/XlsxReader.h"

using namespace Qt::StringLiterals;
using Rows = QList<QStringList>;

namespace {
// Four columns, matched by the four cells of each row below.
const QStringList kHeaders{u"ID"_s, u"Name"_s, u"Address"_s, u"Fee"_s};
// The same row as the first of kAll, so a test can tell the two lists apart by row count. The
// comma in the address needs quoting in CSV, and the Devanagari name needs UTF-8 in text files and
// a second font in PDFs.
const Rows kCurrent{{u"1"_s, u"राम बहादुर"_s, u"Kathmandu, Ward 4"_s, u"1500"_s}};
// The second row adds embedded double quotes and a fee of 20.50, whose last zero would be lost if
// it were stored as a number.
const Rows kAll{{u"1"_s, u"राम बहादुर"_s, u"Kathmandu, Ward 4"_s, u"1500"_s},
                {u"2"_s, u"Sita \"Maya\" Shah"_s, u"Pokhara"_s, u"20.50"_s}};

// Runs a tool to its end and returns what it wrote to standard output, whatever the outcome;
// standard error is not returned. Success is reported only through ran, so a caller that passes
// nothing cannot tell a failure from empty output.
QString runTool(const QString &program, const QStringList &args, bool *ran = nullptr)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished() also returns false when the program could not be started, so a missing
    // tool gives ran = false just as a timeout after 60 seconds, a crash or a non-zero exit code
    // does.
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ran)
        *ran = ok;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Debian's python3 carries python3-openpyxl; a python3 earlier on PATH may not.
QString python()
{
    return QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
}

// KOLVANE_KEEP_EXPORTS names a folder that keeps the files for a look by eye.
void keep(const QString &path, const QString &name)
{
    if (qEnvironmentVariableIsSet("KOLVANE_KEEP_EXPORTS")) {
        const QString target = qEnvironmentVariable("KOLVANE_KEEP_EXPORTS") + u'/' + name;
        // QFile::copy() refuses to overwrite, so a picture or document kept by an earlier run has
        // to go first.
        QFile::remove(target);
        QFile::copy(path, target);
    }
}

// Returns the path even when the file could not be opened; the test then fails where it reads the
// file. The QFile closes on return, so the bytes are flushed before another reader or process
// opens the path.
QString writeTemp(QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}
} // namespace

// Qt Test runs each private slot as a test, except init() and cleanup(), which it calls around
// every test and every data row, and the slots ending in _data, which supply the rows for the test
// of the same name.
class TestExportBar : public QObject {
    Q_OBJECT
private slots:
    // Tests compare shownCount() with fixed numbers such as 0, 1 and 3, so dialogs shown by an
    // earlier test must not be counted.
    void init() { FileDialogs::resetRecord(); }
    // Qt Test calls cleanup() after a failed test too, so the fixed clock set by
    // csvSavedThroughDialog cannot leak into the tests that follow.
    void cleanup() { Clock::setOverride({}); }
    void chipChoosesRows();
    void clipboardText();
    void csvSavedThroughDialog();
    void cancelWritesNothing();
    void failedWriteIsShown_data();
    void failedWriteIsShown();
    void buildsOffTheUiThreadEachPressItsOwn();
    void xlsxReadBackByOurReader();
    void xlsxReadBackByOpenpyxl();
    void xlsxReaderFirstSheetAndTypes();
    void xlsxReaderRejectsNonWorkbook();
    void xlsxReaderRefusesAPaddedSheet();
    void pdfHoldsDevanagariAndPageSize();
    void pdfRunsOverPages();
    void pdfFromReadRowsMatchesHeldRows();
    void fedListSavesItsPdfFromRowsReadOffTheUiThread();
    void documentsLeaveQtsSharedPoolFree_data();
    void documentsLeaveQtsSharedPoolFree();
    void tabulationPdf();
    void printerDrawsTheSameDocument();
    void cancelledPrintDialogPrintsNothing();
    void unwritablePrintFileNamesTheFile();
    void barScreenshot();
};

// The chip is a two-way switch: unchecked, it offers the first row list given to the bar, and
// checked, the second. Its text and activeData() must change together.
void TestExportBar::chipChoosesRows()
{
    DataExportComponent bar(u"Student_Report"_s, kHeaders, kCurrent, kAll);
    auto *chip = bar.findChild<QPushButton *>(u"exportScopeChip"_s);
    QCOMPARE(chip->text(), u"Search Results"_s);
    QCOMPARE(bar.activeData(), kCurrent);
    QTest::mouseClick(chip, Qt::LeftButton);
    QCOMPARE(chip->text(), u"All Loaded"_s);
    QVERIFY(chip->isChecked());
    QCOMPARE(bar.activeData(), kAll);
    // The first list is now empty and the second holds kCurrent, so activeData() can equal
    // kCurrent only if the chip is still on the second list.
    bar.setData(u"Student_Report"_s, kHeaders, {}, kCurrent); // page rebuild keeps the choice
    QCOMPARE(bar.activeData(), kCurrent);
    QTest::mouseClick(chip, Qt::LeftButton);
    QCOMPARE(bar.activeData(), Rows{});
    // The active list is empty at this point, and the four buttons must be enabled all the same.
    for (const char *name : {"exportCopyButton", "exportPdfButton", "exportExcelButton", "exportCsvButton"})
        QVERIFY(bar.findChild<QToolButton *>(QLatin1String(name))->isEnabled());
}

void TestExportBar::clipboardText()
{
    // Without rows the text still ends with the line break after the headers. With rows, as in the
    // comparison further down, the line breaks only separate lines and none follows the last row.
    QCOMPARE(TableExportWriter::clipboardText(kHeaders, {}), u"ID\tName\tAddress\tFee\n"_s);
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    // The bar is handed no pointer to the MessageBar. Both are children of the same page, and that
    // is all that links them here.
    auto *bar = new DataExportComponent(u"Staff_List"_s, {u"A"_s, u"B"_s}, {{u"1"_s, u"x"_s}, {u"2"_s, u"y"_s}}, {}, &page);
    auto *messages = new MessageBar(&page);
    layout->addWidget(bar);
    layout->addWidget(messages);
    QTest::mouseClick(bar->findChild<QToolButton *>(u"exportCopyButton"_s), Qt::LeftButton);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"A\tB\n1\tx\n2\ty"_s);
    QCOMPARE(messages->text(), u"Data copied to clipboard"_s);
}

void TestExportBar::csvSavedThroughDialog()
{
    QTemporaryDir dir;
    // The suggested file name contains the time in milliseconds, so the clock is pinned to make it
    // predictable: Student_Report, an underscore, 1765432109876 and the extension.
    Clock::setOverride([] { return Clock::TimePoint(std::chrono::milliseconds(1765432109876)); });
    DataExportComponent bar(u"Student_Report"_s, kHeaders, kCurrent, kAll);
    QSignalSpy saved(&bar, &DataExportComponent::exportSaved);
    const QString target = dir.filePath(u"out.csv"_s);
    // The answer must be in place before the click, since the dialog takes it when the rows are
    // ready.
    FileDialogs::setNextFileName(target);
    QTest::mouseClick(bar.findChild<QToolButton *>(u"exportCsvButton"_s), Qt::LeftButton);
    QTRY_COMPARE(saved.count(), 1);
    QCOMPARE(FileDialogs::lastSuggestedName(), u"Student_Report_1765432109876.csv"_s);
    QCOMPARE(FileDialogs::lastFilter(), u"CSV (*.csv)"_s);
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // This pins the exact bytes: headers stand bare, each cell is quoted, no line break follows
    // the last row and no byte order mark comes first. The quotes keep "Kathmandu, Ward 4" one
    // field despite its comma.
    QCOMPARE(f.readAll(), (u"ID,Name,Address,Fee\n\"1\",\"राम बहादुर\",\"Kathmandu, Ward 4\",\"1500\""_s).toUtf8());
}

void TestExportBar::cancelWritesNothing()
{
    QTemporaryDir dir;
    QWidget page;
    auto *bar = new DataExportComponent(u"R"_s, kHeaders, kCurrent, kAll, &page);
    auto *messages = new MessageBar(&page);
    QSignalSpy saved(bar, &DataExportComponent::exportSaved);
    QSignalSpy failed(bar, &DataExportComponent::exportFailed);
    // A null file name plays the part of a user who closes the dialog without choosing a file.
    FileDialogs::setNextFileName(QString());
    QTest::mouseClick(bar->findChild<QToolButton *>(u"exportExcelButton"_s), Qt::LeftButton);
    QTRY_COMPARE(FileDialogs::shownCount(), 1);
    QCOMPARE(FileDialogs::lastFilter(), u"XLSX (*.xlsx)"_s);
    // Something that must not happen cannot be waited for, so the event loop gets 50 ms in which a
    // late signal or message could still turn up.
    QTest::qWait(50);
    QCOMPARE(saved.count() + failed.count(), 0);
    QVERIFY(!messages->isShowing());
    QVERIFY(QDir(dir.path()).isEmpty());
}

// A file the bar cannot write is named with the system's own reason, not a
// bare exception type lost on the way back from the pool thread.
void TestExportBar::failedWriteIsShown_data()
{
    // The two rows fail for different reasons: the first path lies in folders that do not exist,
    // the second is itself a folder, so neither can be opened as a file.
    QTest::addColumn<QString>("target"); // inside a fresh folder
    QTest::newRow("no such folder") << u"no/such/folder/out.csv"_s;
    QTest::newRow("a folder by that name") << u"taken.csv"_s;
}

void TestExportBar::failedWriteIsShown()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    // Created for both data rows, though only the second one aims at it.
    QVERIFY(QDir(dir.path()).mkdir(u"taken.csv"_s));
    QWidget page;
    auto *bar = new DataExportComponent(u"R"_s, kHeaders, kCurrent, kAll, &page);
    auto *messages = new MessageBar(&page);
    QSignalSpy failed(bar, &DataExportComponent::exportFailed);
    const QString path = dir.filePath(target);
    FileDialogs::setNextFileName(path);
    // Has to be announced before the click that causes it. Qt Test also fails the test if the
    // announced warning never comes, so this line checks the logging as well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Export Error: "_s));
    QTest::mouseClick(bar->findChild<QToolButton *>(u"exportCsvButton"_s), Qt::LeftButton);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(messages->kind(), MessageBar::Kind::Error);
    const QString lead = u"Export Error: Could not save "_s + path + u": "_s;
    QVERIFY2(messages->text().startsWith(lead), qPrintable(messages->text()));
    // What follows the path must be a real explanation: blank text fails, and so does a bare type
    // name such as "std::exception".
    const QString reason = messages->text().mid(lead.size());
    QVERIFY2(!reason.trimmed().isEmpty() && !reason.contains(u"exception"_s), qPrintable(reason));
}

// The file is made on a pool thread from rows a database source reads on
// its own thread; the page's event loop runs meanwhile, a second click while
// one is made starts nothing, and a failing source is reported as before.
void TestExportBar::buildsOffTheUiThreadEachPressItsOwn()
{
    QTemporaryDir dir;
    QWidget page;
    auto *bar = new DataExportComponent(u"R"_s, {}, {}, {}, &page);
    new MessageBar(&page);
    QThread *uiThread = QThread::currentThread();
    std::atomic<bool> sourceOffUi = false;
    // One promise per click. The test completes them one by one and so decides when each export
    // gets its rows.
    QPromise<Rows> first;
    QPromise<Rows> second;
    int asked = 0;
    // Each call is one export asking for its rows. While the chip is off, the first call gets the
    // future of first and the next that of second; with all set, the rows come from a pool thread,
    // which notes whether it differs from the UI thread.
    bar->setAsyncRowSource(u"Dues"_s, kHeaders, [&](bool all) {
        ++asked;
        if (all)
            return QtConcurrent::run([&sourceOffUi, uiThread] {
                sourceOffUi = QThread::currentThread() != uiThread;
                return kAll;
            });
        return (asked == 1 ? first : second).future();
    });
    QSignalSpy saved(bar, &DataExportComponent::exportSaved);
    QSignalSpy failed(bar, &DataExportComponent::exportFailed);
    auto *csv = bar->findChild<QToolButton *>(u"exportCsvButton"_s);
    QTest::mouseClick(csv, Qt::LeftButton);
    // The first export is now waiting for rows that have not been supplied, so the bar is busy,
    // yet the button stays enabled for another click.
    QVERIFY(bar->isBusy());
    QVERIFY(csv->isEnabled());
    QTest::mouseClick(csv, Qt::LeftButton);
    QTest::qWait(20);
    // Both clicks reached the source, so each press runs an export of its own. No dialog has
    // appeared yet because it is shown only after the rows have arrived.
    QCOMPARE(asked, 2);
    QCOMPARE(FileDialogs::shownCount(), 0);
    // Named just before first is completed, so the dialog of the first export takes a.csv; b.csv
    // is named only after that export has been saved. Setting both names up front would lose this
    // pairing.
    FileDialogs::setNextFileName(dir.filePath(u"a.csv"_s));
    first.start();
    first.addResult(kCurrent);
    first.finish();
    QTRY_COMPARE(saved.count(), 1);
    // One export is done but the other still waits for second, so the busy state has to cover all
    // open exports and not just the latest one.
    QVERIFY(bar->isBusy());
    FileDialogs::setNextFileName(dir.filePath(u"b.csv"_s));
    second.start();
    second.addResult(kAll);
    second.finish();
    QTRY_COMPARE(saved.count(), 2);
    QVERIFY(!bar->isBusy());
    QFile a(dir.filePath(u"a.csv"_s));
    QVERIFY(a.open(QIODevice::ReadOnly));
    // The first click received kCurrent and the second kAll. Comparing both files shows that
    // overlapping exports do not mix their rows.
    QCOMPARE(a.readAll(), TableExportWriter::csvBytes(kHeaders, kCurrent));
    QFile b(dir.filePath(u"b.csv"_s));
    QVERIFY(b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), TableExportWriter::csvBytes(kHeaders, kAll));

    // From here the source is called with all = true, so the third request takes the pool-thread
    // branch and neither promise is used again.
    bar->setShowAll(true);
    FileDialogs::setNextFileName(dir.filePath(u"b.xlsx"_s));
    QTest::mouseClick(bar->findChild<QToolButton *>(u"exportExcelButton"_s), Qt::LeftButton);
    QTRY_COMPARE(saved.count(), 3);
    QVERIFY(sourceOffUi);
    // One more than the data rows because the header is a row of the sheet as well: 2 + 1 = 3.
    QCOMPARE(XlsxReader::readFirstSheet(dir.filePath(u"b.xlsx"_s)).rows.size(), int(kAll.size()) + 1);

    // This source hands back a future that has already failed. finish() must come before the
    // promise goes out of scope, since destroying an unfinished QPromise cancels its future; the
    // exception itself lives on in the state shared with the future.
    bar->setAsyncRowSource(u"Dues"_s, kHeaders, [](bool) {
        QPromise<Rows> failing;
        failing.start();
        failing.setException(std::make_exception_ptr(AppError(u"The list could not be read."_s)));
        failing.finish();
        return failing.future();
    });
    QTest::ignoreMessage(QtWarningMsg, "Export Error: The list could not be read.");
    QTest::mouseClick(csv, Qt::LeftButton);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), u"The list could not be read."_s);
    QVERIFY(!bar->isBusy());
    // The dialogs were for a.csv, b.csv and b.xlsx. The failed source added none: without rows the
    // user is not asked for a file name.
    QCOMPARE(FileDialogs::shownCount(), 3);
}

void TestExportBar::xlsxReadBackByOurReader()
{
    QTemporaryDir dir;
    const QString path = writeTemp(dir, u"t.xlsx"_s, TableExportWriter::xlsxBytes(kHeaders, kAll));
    const XlsxReader::Sheet sheet = XlsxReader::readFirstSheet(path);
    QCOMPARE(sheet.name, u"Sheet1"_s);
    // The header row plus the two rows of kAll.
    QCOMPARE(sheet.rows.size(), 3);
    QCOMPARE(sheet.rows[0], (QVariantList{u"ID"_s, u"Name"_s, u"Address"_s, u"Fee"_s}));
    QCOMPARE(sheet.rows[1].at(1), QVariant(u"राम बहादुर"_s));
    QCOMPARE(sheet.rows[1].at(3).typeId(), QMetaType::QString); // 1500 stays text
    QCOMPARE(sheet.rows[2].at(1), QVariant(u"Sita \"Maya\" Shah"_s));

    // A list without rows must still give a workbook that can be read, holding the header row
    // alone.
    const QString empty = writeTemp(dir, u"e.xlsx"_s, TableExportWriter::xlsxBytes(kHeaders, {}));
    QCOMPARE(XlsxReader::readFirstSheet(empty).rows.size(), 1);

    // The boxed workbook, with rows in its header and plain looks.
    using Look = TableExportWriter::XlsxRowLook;
    // The callback picks a look for each data row from its first cell: ID 1 is drawn like a header
    // and ID 2 plain. The look may change only the formatting, so the values read back have to
    // match kAll.
    const QString boxed = writeTemp(dir, u"b.xlsx"_s, TableExportWriter::boxedXlsxBytes(kHeaders, kAll, [](const QStringList &row) {
        return row.at(0) == u"1"_s ? Look::Header : row.at(0) == u"2"_s ? Look::Plain : Look::Boxed;
    }));
    const XlsxReader::Sheet boxedSheet = XlsxReader::readFirstSheet(boxed);
    QCOMPARE(boxedSheet.rows.size(), int(kAll.size()) + 1);
    for (qsizetype r = 0; r < kAll.size(); ++r) {
        QVariantList expected;
        for (const QString &cell : kAll.at(r))
            expected << cell;
        // Row 0 of the sheet holds the headers, so data row r is found at r + 1.
        QCOMPARE(boxedSheet.rows.at(r + 1), expected);
    }
}

void TestExportBar::xlsxReadBackByOpenpyxl()
{
    bool haveOpenpyxl = false;
    // A trial import decides whether to skip. It fails in the same way when python is missing and
    // when only the module is.
    runTool(python(), {u"-c"_s, u"import openpyxl"_s}, &haveOpenpyxl);
    if (!haveOpenpyxl)
        QSKIP("python3-openpyxl is not installed");
    QTemporaryDir dir;
    const QString path = writeTemp(dir, u"t.xlsx"_s, TableExportWriter::xlsxBytes(kHeaders, kAll));
    // Prints as JSON what a second, independent reader sees in the file. openpyxl counts rows from
    // 1, so ws[1] is the header row and ws[2] the first data row; the bold flags of both are
    // joined into one list.
    const QString script = uR"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
out = {"sheets": wb.sheetnames,
       "rows": [[c.value for c in r] for r in ws.iter_rows()],
       "types": [c.data_type for c in ws[2]],
       "bold": [c.font.b for c in ws[1]] + [c.font.b for c in ws[2]],
       "align": [(c.alignment.horizontal, c.alignment.vertical) for c in ws[2]]}
print(json.dumps(out, ensure_ascii=False))
)"_s;
    bool ok = false;
    const QString out = runTool(python(), {u"-c"_s, script, path}, &ok);
    QVERIFY2(ok, qPrintable(out));
    const QJsonObject json = QJsonDocument::fromJson(out.toUtf8()).object();
    QCOMPARE(json[u"sheets"_s].toArray(), QJsonArray{u"Sheet1"_s});
    QCOMPARE(json[u"rows"_s].toArray().size(), 3);
    QCOMPARE(json[u"rows"_s].toArray()[1].toArray()[1].toString(), u"राम बहादुर"_s);
    QCOMPARE(json[u"rows"_s].toArray()[1].toArray()[3].toString(), u"1500"_s);
    // Index 3 is the fee of the first data row. openpyxl reports "s" for a string cell, so 1500
    // was stored as text and not as a number.
    QCOMPARE(json[u"types"_s].toArray()[3].toString(), u"s"_s);
    // Four bold header cells, followed by four data cells that are not bold.
    QCOMPARE(json[u"bold"_s].toArray(), (QJsonArray{true, true, true, true, false, false, false, false}));
    QCOMPARE(json[u"align"_s].toArray()[0].toArray(), (QJsonArray{u"center"_s, u"center"_s}));
}

void TestExportBar::xlsxReaderFirstSheetAndTypes()
{
    bool haveOpenpyxl = false;
    runTool(python(), {u"-c"_s, u"import openpyxl"_s}, &haveOpenpyxl);
    if (!haveOpenpyxl)
        QSKIP("python3-openpyxl is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"marks.xlsx"_s);
    // Three sheets, the first not named Sheet1; numbers, booleans, a gap and an
    // inline string written by hand into the XML afterwards.
    const QString script = uR"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Marks"
ws.append(["Roll", "Name", "Maths", "Passed"])
ws.append([1, "Hari", 78.5, True])
ws["A4"] = 3
ws["C4"] = "ab"
wb.create_sheet("Second")["A1"] = "not me"
wb.create_sheet("Third")
wb.save(sys.argv[1])
)"_s;
    bool ok = false;
    runTool(python(), {u"-c"_s, script, path}, &ok);
    QVERIFY(ok);
    const XlsxReader::Sheet sheet = XlsxReader::readFirstSheet(path);
    QCOMPARE(sheet.name, u"Marks"_s);
    QCOMPARE(sheet.rows.size(), 4);
    // Numbers come back as doubles, so the integer 1 is expected as 1.0, while the boolean keeps
    // its own type.
    QCOMPARE(sheet.rows[1], (QVariantList{1.0, u"Hari"_s, 78.5, true}));
    // Nothing was put into sheet row 3. It has to come back as an empty list, because dropping it
    // would move row 4 up and break the link between list index and row number.
    QCOMPARE(sheet.rows[2], QVariantList{});
    // Row 4 has cells in A and C only. It ends at its own last cell, so its size is 3 although the
    // rows above have 4, and the gap at B is filled with an invalid QVariant.
    QCOMPARE(sheet.rows[3].size(), 3);
    QVERIFY(!sheet.rows[3][1].isValid());
    QCOMPARE(sheet.rows[3][2], QVariant(u"ab"_s));
}

void TestExportBar::xlsxReaderRejectsNonWorkbook()
{
    QTemporaryDir dir;
    const QString path = writeTemp(dir, u"fake.xlsx"_s, "Name,Phone\nRam,98\n");
    // Two failures before any workbook is found, plain text under an .xlsx name and a path with no
    // file, both have to arrive as AppError.
    QVERIFY_THROWS_EXCEPTION(AppError, XlsxReader::readFirstSheet(path));
    QVERIFY_THROWS_EXCEPTION(AppError, XlsxReader::readFirstSheet(dir.filePath(u"missing.xlsx"_s)));

    // This one is a proper zip archive with a workbook part that lists no sheets, so it gets past
    // the archive step and reaches the check for an empty workbook.
    const QString noSheets = dir.filePath(u"empty.xlsx"_s);
    bool ok = false;
    runTool(python(), {u"-c"_s, u"import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                 "    z.writestr('xl/workbook.xml', '<workbook><sheets/></workbook>')"_s, noSheets}, &ok);
    QVERIFY(ok);
    // Written as try and catch because the message is compared too, which the macro used above
    // does not do.
    try {
        XlsxReader::readFirstSheet(noSheets);
        QFAIL("no error");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), u"Excel file is empty"_s);
    }

    int r = 0, c = 0;
    // Row and column come back counted from zero: row 12 gives 11, and AB is 1 * 26 + 2 = 28,
    // which gives 27. A reference without column letters is refused.
    QVERIFY(XlsxReader::parseCellReference(u"AB12", r, c));
    QCOMPARE(r, 11);
    QCOMPARE(c, 27);
    QVERIFY(!XlsxReader::parseCellReference(u"12", r, c));
}

// A few kilobytes whose cells reach column XFD on every row: refused before
// the reader pads the rows out to gigabytes. The rows past the limit end in a
// cell the reader would reject as unreadable, so "too large" shows it stopped
// at the limit instead of reading on.
void TestExportBar::xlsxReaderRefusesAPaddedSheet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"padded.xlsx"_s);
    // XFD is column 16384, the last one a sheet can have. Two thousand rows with only A and XFD
    // filled would pad out to 2000 * 16384 = 32,768,000 cells. Row 2001 points at shared string 99
    // although the archive has no shared strings.
    const QString script = uR"(
import sys, zipfile
rows = ''.join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>x</t></is></c><c r="XFD%d"><v>1</v></c></row>' % (i, i, i)
               for i in range(1, 2001))
rows += '<row r="2001"><c r="A2001" t="s"><v>99</v></c></row>'
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('xl/workbook.xml', '<workbook><sheets><sheet name="S" sheetId="1" r:id="rId1" '
               'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
    z.writestr('xl/worksheets/sheet1.xml', '<worksheet><sheetData>' + rows + '</sheetData></worksheet>')
)"_s;
    bool ok = false;
    runTool(python(), {u"-c"_s, script, path}, &ok);
    QVERIFY(ok);
    // The repeated rows compress so well that the file stays under 65,536 bytes, so its size on
    // disk gives no hint of how large the rows would become.
    QVERIFY(QFileInfo(path).size() < 64 * 1024);
    try {
        XlsxReader::readFirstSheet(path);
        QFAIL("no error");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(u"too large"_s), qPrintable(e.message()));
    }
}

void TestExportBar::pdfHoldsDevanagariAndPageSize()
{
    QTemporaryDir dir;
    const QString path = writeTemp(dir, u"t.pdf"_s, TableExportWriter::tablePdf(u"Student_Report"_s, kHeaders, kAll));
    // Kept before the skip below, so the document can be looked at even where poppler is not
    // installed.
    keep(path, u"table.pdf"_s);
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("poppler-utils is not installed");
    bool ok = false;
    const QString text = runTool(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s}, &ok);
    QVERIFY(ok);
    QVERIFY2(text.contains(u"Student_Report"_s), qPrintable(text));
    QVERIFY2(text.contains(u"राम"_s), qPrintable(text));
    QVERIFY(text.contains(u"Kathmandu, Ward 4"_s));

    const QString info = runTool(u"pdfinfo"_s, {path}, &ok);
    // A4 landscape; Qt writes the page box in whole points.
    QVERIFY2(info.contains(QRegularExpression(u"Page size:\\s+(841\\.\\d+|842) x 595(\\.\\d+)? pts"_s)), qPrintable(info));
    // Latin and Devanagari text need different fonts, so both families must be listed for the one
    // document.
    const QString fonts = runTool(u"pdffonts"_s, {path}, &ok);
    QVERIFY2(fonts.contains(u"LiberationSans"_s) && fonts.contains(u"NotoSansDevanagari"_s), qPrintable(fonts));
    // pdffonts prints a title line and a ruled line first; mid(2) starts at the first font.
    for (const QString &line : fonts.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty())
            QVERIFY2(line.contains(u" yes "_s), qPrintable(line)); // embedded
    }
}

// Uses 120 short rows, more than two pages can hold, to check that the table continues across
// pages.
void TestExportBar::pdfRunsOverPages()
{
    Rows many;
    for (int i = 0; i < 120; ++i)
        many << QStringList{QString::number(i), u"Student %1"_s.arg(i), u"Ward %1"_s.arg(i), u"100"_s};
    QTemporaryDir dir;
    const QString path = writeTemp(dir, u"m.pdf"_s, TableExportWriter::tablePdf(u"Student_Report"_s, kHeaders, many));
    keep(path, u"many.pdf"_s);
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("poppler-utils is not installed");
    bool ok = false;
    const QString info = runTool(u"pdfinfo"_s, {path}, &ok);
    const int pages = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info).captured(1).toInt();
    QVERIFY2(pages >= 3, qPrintable(info));
    // The header row is repeated at the top of every page.
    const QString last = runTool(u"pdftotext"_s, {u"-f"_s, QString::number(pages), u"-l"_s, QString::number(pages), path, u"-"_s}, &ok);
    QVERIFY(last.contains(u"Address"_s));
    QVERIFY(last.contains(u"Student 119"_s));
}

// Rows read as the table draws: the columns are sized from every row before
// the first page (the widest name is the last row), and each page carries
// the same rows, in order, as the PDF of the rows held in memory.
void TestExportBar::pdfFromReadRowsMatchesHeldRows()
{
    const int n = 260;
    auto rowAt = [](int i) {
        // Only the last row has the long name, so column widths settled from the first rows alone
        // would not fit it.
        const QString name = i == n - 1 ? u"Bhagirathkumarsubedi-Chaudhary-Tharu Longname"_s : u"Student %1"_s.arg(i);
        return QStringList{QString::number(i), name, u"Ward %1"_s.arg(i % 9), u"%1.50"_s.arg(i)};
    };
    Rows held;
    for (int i = 0; i < n; ++i)
        held << rowAt(i);
    int visits = 0;
    // A feed that starts again from row 0 on each call. Its caller depends on this, since it asks
    // for the rows more than once and they have to be the same each time.
    const PdfTableRows read = [&](const PdfTableRowSink &sink) {
        ++visits;
        for (int i = 0; i < n; ++i)
            sink(rowAt(i));
    };
    const PdfText::Bytes streamed(PdfRenderer::bytesOf(
        [&](QIODevice &out) { TableExportWriter::writeTablePdf(out, u"Student_Report"_s, kHeaders, read); }));
    // Once to measure the columns and once to draw. A change that read the rows a third time, or
    // gathered them after a single read, would show up here.
    QCOMPARE(visits, 2);
    if (!PdfText::available())
        QSKIP("poppler-utils is not installed");
    const PdfText::Bytes inMemory(TableExportWriter::tablePdf(u"Student_Report"_s, kHeaders, held));
    const int pages = inMemory.pages();
    // Makes sure that the page-by-page comparison covers several page breaks.
    QVERIFY(pages >= 5);
    QCOMPARE(streamed.pages(), pages);
    for (int page = 1; page <= pages; ++page)
        QCOMPARE(streamed.text(page), inMemory.text(page));
    // Every row once, in order, the long name on one line.
    const QString all = streamed.text(0, false);
    qsizetype at = 0;
    // Stops before the last row, which has a different name. Each search begins where the previous
    // match was, so a row out of order gives -1 and fails. The line break in the pattern keeps
    // "Student 1" from matching inside "Student 10".
    for (int i = 0; i < n - 1; ++i) {
        const qsizetype found = all.indexOf(u"Student %1\n"_s.arg(i), at);
        QVERIFY2(found >= at, qPrintable(u"row %1"_s.arg(i)));
        at = found;
    }
    QVERIFY(streamed.text(pages).contains(u"Bhagirathkumarsubedi-Chaudhary-Tharu Longname"_s));
}

// A list fed a slice at a time: the PDF is read and drawn off the UI thread
// into a working file and saved whole where asked; the other exports gather
// the same rows; a feed that fails is reported and saves nothing.
void TestExportBar::fedListSavesItsPdfFromRowsReadOffTheUiThread()
{
    QTemporaryDir dir;
    QWidget page;
    auto *bar = new DataExportComponent(u"R"_s, {}, {}, {}, &page);
    new MessageBar(&page);
    QThread *uiThread = QThread::currentThread();
    // These are atomic because the feed touches them on another thread while the test reads or
    // sets them on this one.
    std::atomic<int> visits = 0;
    std::atomic<bool> onUi = false;
    std::atomic<bool> failing = false;
    // The outer function picks the list, and the feed it returns keeps its own copy of those rows,
    // as it runs after this call has ended. onUi is sticky: one visit on the UI thread is enough
    // to fail the check below.
    bar->setRowFeedSource(u"Student_Report"_s, kHeaders, [&](bool all) -> PdfTableRows {
        const Rows rows = all ? kAll : kCurrent;
        return [&, rows](const PdfTableRowSink &sink) {
            ++visits;
            onUi = onUi || QThread::currentThread() == uiThread;
            if (failing)
                throw AppError(u"disk gone"_s);
            for (const QStringList &row : rows)
                sink(row);
        };
    });
    bar->setShowAll(true);
    QSignalSpy saved(bar, &DataExportComponent::exportSaved);
    QSignalSpy failed(bar, &DataExportComponent::exportFailed);
    const QString pdfPath = dir.filePath(u"fed.pdf"_s);
    FileDialogs::setNextFileName(pdfPath);
    QTest::mouseClick(bar->findChild<QToolButton *>(u"exportPdfButton"_s), Qt::LeftButton);
    QTRY_COMPARE(saved.count(), 1);
    QCOMPARE(saved.first().first().toString(), pdfPath);
    // One PDF takes two visits, the same as in pdfFromReadRowsMatchesHeldRows.
    QCOMPARE(visits.load(), 2);
    QVERIFY(!onUi);
    QCOMPARE(FileDialogs::lastFilter(), u"PDF (*.pdf)"_s);
    // Only this comparison needs poppler; the checks before and after it run on any machine.
    if (PdfText::available()) {
        const PdfText::Bytes held(TableExportWriter::tablePdf(u"Student_Report"_s, kHeaders, kAll));
        QCOMPARE(PdfText::fileText(pdfPath), held.text());
    }

    FileDialogs::setNextFileName(dir.filePath(u"fed.csv"_s));
    QTest::mouseClick(bar->findChild<QToolButton *>(u"exportCsvButton"_s), Qt::LeftButton);
    QTRY_COMPARE(saved.count(), 2);
    QFile csv(dir.filePath(u"fed.csv"_s));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), TableExportWriter::csvBytes(kHeaders, kAll));

    // From now on the feed throws at the start of its first visit, before it has delivered a row.
    failing = true;
    FileDialogs::setNextFileName(dir.filePath(u"bad.pdf"_s));
    QTest::mouseClick(bar->findChild<QToolButton *>(u"exportPdfButton"_s), Qt::LeftButton);
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), u"disk gone"_s);
    // The target must not exist at all after a failure, not even as an empty or partial file.
    QVERIFY(!QFile::exists(dir.filePath(u"bad.pdf"_s)));
    // Waited for rather than checked at once, because the busy state may end a little after
    // exportFailed has been emitted.
    QTRY_VERIFY(!bar->isBusy());
}

// Every door a long document leaves by, the fee documents' road and the
// bar's fed and held builds, on a machine whose Qt pool has one thread: the
// window paints through that pool, so a document held mid-way must leave it free.
void TestExportBar::documentsLeaveQtsSharedPoolFree_data()
{
    QTest::addColumn<QString>("door");
    QTest::newRow("fee documents") << u"fee"_s;
    QTest::newRow("export bar, fed PDF") << u"pdf"_s;
    QTest::newRow("export bar, fed CSV") << u"csv"_s;
}

void TestExportBar::documentsLeaveQtsSharedPoolFree()
{
    QFETCH(QString, door);
    QTemporaryDir dir;
    QWidget page;
    page.resize(640, 480);
    auto *bar = new DataExportComponent(u"R"_s, {}, {}, {}, &page);
    new MessageBar(&page);
    QThreadPool *shared = QThreadPool::globalInstance();
    // The global pool is shared by the whole process, so its size is remembered here and put back
    // by the scope guard.
    const int threads = shared->maxThreadCount();
    shared->setMaxThreadCount(1);
    // Holds the build's first visit; outlives the test if a held build is
    // let go after a failure.
    struct Hold {
        QSemaphore started, letGo;
        std::atomic<bool> held = false;
        void inBuild()
        {
            // exchange() returns the old value, so only the first visit stops here. A fed PDF
            // reads its rows twice, and without this the second visit would wait for a release
            // that may never come.
            if (held.exchange(true))
                return;
            started.release();
            letGo.acquire();
        }
    };
    const auto hold = std::make_shared<Hold>();
    DesktopServices::recordCalls(true);
    // Runs on every way out, including the early return of a failed check, so a held build is
    // always let go. After a normal run this adds a second release, which only raises the
    // semaphore's count.
    const auto restore = qScopeGuard([&] {
        hold->letGo.release();
        shared->setMaxThreadCount(threads);
        DesktopServices::setHook({});
    });
    QSignalSpy saved(bar, &DataExportComponent::exportSaved);
    bool feeEnded = false;
    const QString path = dir.filePath(u"doc."_s + (door == u"csv"_s ? u"csv"_s : u"pdf"_s));
    FileDialogs::setNextFileName(path);
    if (door == u"fee"_s) {
        // The fee documents' road uses no export bar: it gets a function that writes the document
        // and a callback for its end. The drawing is empty, because only the thread it runs on
        // matters here.
        FeePdfSaving::buildSaveAndOpen(
            &page, {u"Preparing..."_s, u"Save"_s, [] { return u"doc.pdf"_s; }, u"the document"_s},
            [hold](QIODevice &out, const FeePdfSaving::Progress &) {
                hold->inBuild();
                PdfRenderer::write(out, {}, [](PdfCanvas &) {});
            },
            [&feeEnded](const std::exception_ptr &) { feeEnded = true; });
    } else {
        bar->setRowFeedSource(u"R"_s, kHeaders, [hold](bool) -> PdfTableRows {
            return [hold](const PdfTableRowSink &sink) {
                hold->inBuild();
                for (const QStringList &row : kAll)
                    sink(row);
            };
        });
        const QString button = door == u"csv"_s ? u"exportCsvButton"_s : u"exportPdfButton"_s;
        QTest::mouseClick(bar->findChild<QToolButton *>(button), Qt::LeftButton);
    }
    // At 1, the build has entered inBuild() and is blocked there, so the checks below really run
    // with a document half made.
    QTRY_COMPARE(hold->started.available(), 1);
    // While the document is held, Qt's pool still runs other work and the
    // window still paints.
    const QFuture<void> probe = QtConcurrent::run([] {});
    QTRY_VERIFY(probe.isFinished());
    QVERIFY(!page.grab().isNull());
    if (auto *moving = page.findChild<QProgressBar *>(u"busyBar"_s)) {
        // The busy dialog's moving bar paints with Qt's pool held (by a sync,
        // say): a watch lets the pool go after a while, so a bar that waits
        // on it fails late rather than never.
        const auto pool = std::make_shared<QSemaphore>();
        // Now the test itself takes the pool's only thread, which makes any painting that relies
        // on the pool wait. The semaphore is shared, so it outlives this block if the job is still
        // waking up.
        const QFuture<void> holding = QtConcurrent::run([pool] { pool->acquire(); });
        std::atomic<bool> painted = false, letGoByWatch = false;
        // A plain std::thread, since the pool is full and the UI thread may be stuck in grab(). It
        // looks 100 times at intervals of 100 ms, so it steps in after about 10 seconds.
        std::thread watch([&] {
            for (int i = 0; i < 100 && !painted; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!painted) {
                letGoByWatch = true;
                pool->release();
            }
        });
        QVERIFY(!moving->grab().isNull());
        // Setting the flag lets the watch leave its loop at its next look. The join comes before
        // letGoByWatch is read, so the answer is final and the pool is released exactly once, here
        // or by the watch.
        painted = true;
        watch.join();
        if (!letGoByWatch)
            pool->release();
        QVERIFY(!letGoByWatch);
        if (qEnvironmentVariableIsSet("KOLVANE_KEEP_EXPORTS"))
            moving->window()->grab().save(qEnvironmentVariable("KOLVANE_KEEP_EXPORTS") + u"/busy-dialog.png"_s);
    } else {
        // The fee road must show its busy dialog while the document is held; only the bar's own
        // exports may go without one.
        QVERIFY(door != u"fee"_s);
    }
    hold->letGo.release();
    // The two roads report their end differently: the fee road through its callback, the bar
    // through exportSaved.
    if (door == u"fee"_s)
        QTRY_VERIFY(feeEnded);
    else
        QTRY_COMPARE(saved.count(), 1);
    QVERIFY(QFileInfo(path).size() > 0);
}

void TestExportBar::tabulationPdf()
{
    // Five fixed columns and twelve subjects make 17, and the row below is built the same way, 5 +
    // 12 cells.
    QStringList headers{u"Roll"_s, u"Name"_s, u"Batch"_s, u"Grade"_s, u"Sec"_s};
    for (int i = 0; i < 12; ++i)
        headers << u"Subject %1"_s.arg(i + 1);
    const Rows rows{QStringList{u"1"_s, u"राम प्रसाद श्रेष्ठ with a rather long name"_s, u"2082"_s, u"10"_s, u"A"_s}
                    + QStringList(12, u"88"_s)};
    // Pins both sides of the step: the size is still 8 at 15 and drops to 6.5 at 16.
    QCOMPARE(TableExportWriter::tabulationFontSize(15), 8.0);
    QCOMPARE(TableExportWriter::tabulationFontSize(16), 6.5);
    QTemporaryDir dir;
    TabulationExportComponent bar(u"Anything"_s, headers, rows, rows);
    const QString path = dir.filePath(u"tab.pdf"_s);
    FileDialogs::setNextFileName(path);
    QSignalSpy saved(&bar, &DataExportComponent::exportSaved);
    QTest::mouseClick(bar.findChild<QToolButton *>(u"exportPdfButton"_s), Qt::LeftButton);
    QTRY_COMPARE(saved.count(), 1);
    // The name given to the bar goes into the suggested file name only. The checks on the text
    // below want the fixed heading "Tabulation Sheet" in the document and not that name.
    QVERIFY(FileDialogs::lastSuggestedName().startsWith(u"Anything_"_s));
    QVERIFY(FileDialogs::lastSuggestedName().endsWith(u".pdf"_s));
    keep(path, u"tabulation.pdf"_s);
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("poppler-utils is not installed");
    bool ok = false;
    const QString text = runTool(u"pdftotext"_s, {path, u"-"_s}, &ok);
    QVERIFY(text.contains(u"Tabulation Sheet"_s));
    QVERIFY(!text.contains(u"Anything"_s));
    QVERIFY(text.contains(u"राम"_s));
    QVERIFY(text.contains(u"with a rather long"_s));
}

void TestExportBar::cancelledPrintDialogPrintsNothing()
{
    bool drawn = false;
    const PdfDrawing drawing = [&drawn](PdfCanvas &) { drawn = true; };
    bool asked = false;
    // print() blocks in the dialog's own event loop, so the answer has to be scheduled beforehand;
    // the zero timer fires inside that loop. asked records that a modal dialog was really open, as
    // print() returning false would not prove it.
    QTimer::singleShot(0, this, [&asked] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        asked = dialog != nullptr;
        if (dialog)
            dialog->reject();
    });
    QVERIFY(!PdfPrintPreview::print(nullptr, PdfPageSetup(), drawing, u"Admit Cards"_s));
    QVERIFY(asked);
    // The drawing function must not have been called at all, so no pages are prepared before the
    // dialog is accepted.
    QVERIFY(!drawn);
}

void TestExportBar::unwritablePrintFileNamesTheFile()
{
    // Print to a file in a folder that is not there (as "Print All" to a
    // file name the program cannot write): the clerk reads which file.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"gone/Admit Cards.pdf"_s);
    bool drawn = false;
    const PdfDrawing drawing = [&drawn](PdfCanvas &) { drawn = true; };
    QString message;
    try {
        PdfPrintPreview::printToPdfFile(path, PdfPageSetup(), drawing);
    } catch (const AppError &e) {
        message = e.message();
    }
    // If nothing was thrown, message is still empty and this check fails, so no separate check for
    // the exception is needed.
    QVERIFY2(message.startsWith(u"The file %1 could not be written ("_s.arg(QDir::toNativeSeparators(path))),
             qPrintable(message));
    // The failure has to come before drawing starts, so no work is spent on a document that has
    // nowhere to go.
    QVERIFY(!drawn);
    QVERIFY(!QFileInfo::exists(path));
}

void TestExportBar::printerDrawsTheSameDocument()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("poppler-utils is not installed");
    QTemporaryDir dir;
    PdfPageSetup setup;
    setup.orientation = QPageLayout::Landscape;
    setup.margins = QMarginsF(20, 20, 20, 20);
    // The same setup and drawing function go to both the printer and the PDF writer, so a
    // difference in the words found can only come from the output path.
    const PdfDrawing drawing = [](PdfCanvas &canvas) {
        PdfTable::draw(canvas, {u"Name"_s, u"Fee"_s}, {{u"राम"_s, u"1500"_s}}, PdfTableStyle());
    };
    PdfPrintPreview::printToPdfFile(dir.filePath(u"printed.pdf"_s), setup, drawing);
    const QString path = writeTemp(dir, u"written.pdf"_s, PdfRenderer::toPdf(setup, drawing));
    bool ok = false;
    // With -bbox, pdftotext lists each word together with its coordinates, which plain text output
    // would not show.
    const QString written = runTool(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s}, &ok);
    const QString printed = runTool(u"pdftotext"_s, {u"-bbox"_s, dir.filePath(u"printed.pdf"_s), u"-"_s}, &ok);
    // The same words at the same places (to a tenth of a point) on both devices.
    const QRegularExpression word(u"<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)</word>"_s);
    // Turns each word into text@x,y with the corner in tenths of a point, so an xMin of 56.74
    // becomes 567. Rounding hides tiny differences between the two devices.
    auto words = [&](const QString &xml) {
        QStringList out;
        for (const auto &m : word.globalMatch(xml))
            out << u"%1@%2,%3"_s.arg(m.captured(3)).arg(qRound(m.captured(1).toDouble() * 10)).arg(qRound(m.captured(2).toDouble() * 10));
        return out;
    };
    // Two headers and two cells. Without this count, two empty lists would compare equal and the
    // test would pass with nothing drawn.
    QCOMPARE(words(printed).size(), 4);
    QCOMPARE(words(printed), words(written));
}

// Compares nothing: it saves one picture of the bar for each state of the chip, for a person to
// look at.
void TestExportBar::barScreenshot()
{
    if (!qEnvironmentVariableIsSet("KOLVANE_KEEP_EXPORTS"))
        QSKIP("set KOLVANE_KEEP_EXPORTS to a folder to keep a picture of the bar");
    DataExportComponent bar(u"Student_Report"_s, kHeaders, kCurrent, kAll);
    bar.show();
    bar.grab().save(qEnvironmentVariable("KOLVANE_KEEP_EXPORTS") + u"/bar.png"_s);
    bar.setShowAll(true);
    bar.grab().save(qEnvironmentVariable("KOLVANE_KEEP_EXPORTS") + u"/bar-all.png"_s);
}

// The class with Q_OBJECT is declared in this .cpp and not in a header, so its moc output has to
// be included here, after the declaration.
KOLVANE_TEST_MAIN(TestExportBar)
#include "tst_export_bar.moc"
