/*
 * Follows report documents from database rows to finished PDFs. Rows go in through the fixture,
 * DocumentController turns them into maps, and the templates and export helpers turn those maps
 * into files whose text, page count and colours are read back. init() gives a test its own
 * database, output folder and widget and pins the clock, so file names and issue dates can be
 * compared exactly. An export takes its target from the name handed to FileDialogs beforehand, so
 * that call has to come first. Checks that read PDF text are skipped when the tool is not
 * installed.
 */
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

#include "DocumentsFixture.h"
#include "common/TestMain.h"
#include "component/FileDialogs.h"
#include "component/MessageBar.h"
#include "core/utils/Clock.h"
#include "core/utils/DesktopServices.h"
#include "features/reports/controllers/DocumentController.h"
#include "features/reports/screens/CertificateExportHelper.h"
#include "features/reports/screens/MarksheetExportHelper.h"
#include "features/reports/templates/MarksheetModern.h"
#include "features/reports/templates/TemplateManager.h"

using namespace Qt::StringLiterals;

namespace {
using Student = DocumentsFixture::Student;

// Keeps the row order, so comparing the result checks sorting as well as content. A row without
// the key gives an empty string.
QStringList names(const QList<QVariantMap> &rows, const QString &key)
{
    QStringList out;
    for (const QVariantMap &row : rows)
        out << row.value(key).toString();
    return out;
}

// Spins the event loop until the future finishes, so work queued to this thread can still run;
// blocking on the future directly would hold that work up. After 20 seconds it aborts the whole
// run, since there would be no result to return.
template<class T>
T wait(QFuture<T> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000))
        qFatal("future did not finish");
    // Chosen at compile time because a QFuture<void> has no result to return.
    if constexpr (!std::is_void_v<T>)
        return future.result();
    else
        future.waitForFinished();
}

// Turns line breaks and runs of spaces into single spaces, so a sentence wrapped across lines in
// the PDF still matches as one string.
QString compact(QString text) { return text.simplified(); }
// Without any spacing: pdftotext narrows some gaps between small figures.
QString tight(QString text) { return text.remove(u' ').remove(u'\n'); }
} // namespace

// Qt Test calls init() and cleanup() around each test function and around each row of a _data
// function, so data rows do not share a database.
class DocumentsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void displayFormats_data();
    void displayFormats();
    void configDefaultsAndSettings();
    void accentColour_data();
    void accentColour();
    void finalResultsQuery();
    void gradePointAverageRoundsOnce_data();
    void gradePointAverageRoundsOnce();
    void certificateQuery();
    void bulkMarksheets();
    void emptyRowsPrintFallbacks();
    void longTableContinuesWithHeader();
    void tableColours();
    void exportFailures();
    void certificates();
    void certificateFailures();

private:
    std::unique_ptr<DocumentsFixture> f;
    // Not released in cleanup(); the next init() replaces it, which deletes the previous folder.
    std::unique_ptr<QTemporaryDir> out;
    std::unique_ptr<QWidget> screen;
};

void DocumentsTest::init()
{
    f = std::make_unique<DocumentsFixture>();
    out = std::make_unique<QTemporaryDir>();
    screen = std::make_unique<QWidget>();
    screen->resize(800, 600);
    screen->show();
    // Successful and failed exports are told apart later by the number of recorded calls.
    DesktopServices::recordCalls(true);
    // Tests compare shownCount() with absolute numbers, so the count has to restart here.
    FileDialogs::resetRecord();
    // 2026-01-13 15:45 on this machine's clock.
    Clock::setOverride([] {
        // Built from local time, so the stamp in file names is 20260113_1545 in any time zone.
        // Milliseconds times 1000 gives the microseconds the time point is made from.
        const QDateTime at(QDate(2026, 1, 13), QTime(15, 45));
        return Clock::TimePoint(std::chrono::microseconds(at.toMSecsSinceEpoch() * 1000));
    });
}

void DocumentsTest::cleanup()
{
    // The override is global and would otherwise outlive this test. The widget is then destroyed
    // while the fixture still exists.
    Clock::setOverride({});
    screen.reset();
    f.reset();
}

// The first three columns are there for any format; the format only adds the marks pair, the grade
// pair or both. Matching is exact, so "Both" and an empty format add nothing.
void DocumentsTest::displayFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("columns");
    const QStringList fixed{u"Subject"_s, u"Type"_s, u"Cr."_s};
    QTest::newRow("both") << u"both"_s << fixed + QStringList{u"Full Marks"_s, u"Obtained"_s, u"GP"_s, u"Grade"_s};
    QTest::newRow("marks_only") << u"marks_only"_s << fixed + QStringList{u"Full Marks"_s, u"Obtained"_s};
    QTest::newRow("gpa_only") << u"gpa_only"_s << fixed + QStringList{u"GP"_s, u"Grade"_s};
    QTest::newRow("other case") << u"Both"_s << fixed;
    QTest::newRow("empty") << QString() << fixed;
}

void DocumentsTest::displayFormats()
{
    QFETCH(QString, format);
    QFETCH(QStringList, columns);
    QCOMPARE(MarksheetModern::columns(format), columns);
    // The mark holds a single value, yet the row must be as wide as the header, or cells would
    // shift under the wrong titles.
    const QList<QStringList> rows = MarksheetModern::tableRows(format, {QVariantMap{{u"marks_obtained"_s, 78.5}}});
    QCOMPARE(rows.first().size(), columns.size());
}

void DocumentsTest::configDefaultsAndSettings()
{
    // Three sources of colour are told apart: the controller's own default before loading, the
    // schema default after it, and further down the controller's default again once the column is
    // NULL.
    DocumentController controller(f->db.helper());
    QCOMPARE(controller.reportColor(), u"#1B4332"_s);
    wait(controller.loadDocumentConfig());
    // The school row's colour column is the schema's default until it is set.
    QCOMPARE(controller.reportColor(), u"#2D6A4F"_s);
    QVERIFY(controller.displayFormats().isEmpty());
    QCOMPARE(controller.schoolData().value(u"name"_s).toString(), u"Test School"_s);

    f->db.exec(u"UPDATE schools SET report_color = NULL"_s);
    // ?1 is a numbered parameter, so one bound key serves both rows. The marksheet row has no
    // display format and must come back as "both"; the other row keeps its own value.
    f->db.exec(u"INSERT INTO document_settings (doc_type, school_id, template_id, display_format) VALUES "
               "('marksheet', ?1, 'classic', NULL), ('transfer_cert', ?1, 'template_formal', 'gpa_only')"_s,
               {DocumentsFixture::key()});
    f->db.exec(u"INSERT INTO feature_overrides (school_id, feature_key, feature_value) VALUES (?, 'marksheet_custom_id', 'x')"_s,
               {DocumentsFixture::key()});
    // A second controller starts from its defaults, so nothing loaded by the first can make these
    // checks pass.
    DocumentController again(f->db.helper());
    wait(again.loadDocumentConfig());
    QCOMPARE(again.reportColor(), u"#1B4332"_s);
    QCOMPARE(again.displayFormats().value(u"marksheet"_s), u"both"_s);
    QCOMPARE(again.displayFormats().value(u"transfer_cert"_s), u"gpa_only"_s);
    QCOMPARE(again.activeTemplates().value(u"marksheet"_s), u"classic"_s);
    QCOMPARE(again.featureOverrides().value(u"marksheet_custom_id"_s), u"x"_s);
    QVERIFY(!again.isLoading());
}

void DocumentsTest::accentColour_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<uint>("argb");
    QTest::newRow("school colour") << u"#2D6A4F"_s << 0xFF2D6A4Fu;
    QTest::newRow("default") << u"#1B4332"_s << 0xFF1B4332u;
    // Text that is no colour falls back to the default instead of giving an invalid colour.
    QTest::newRow("not a colour") << u"zz"_s << 0xFF1B4332u;
    // QColor itself would read #FFF as white; here the short form falls back too.
    QTest::newRow("short") << u"#FFF"_s << 0xFF1B4332u;
}

void DocumentsTest::accentColour()
{
    QFETCH(QString, stored);
    QFETCH(uint, argb);
    QCOMPARE(DocumentController::accentColorOf(stored).rgba(), argb);
}

// Checks class order, name building and the credit-weighted average. The students go in out of
// order, so insertion order cannot pass for sorting.
void DocumentsTest::finalResultsQuery()
{
    // Rolls 10 and 2 in one class show that rolls sort as numbers; as text, "10" would come before
    // "2".
    f->student({u"s10"_s, u"Ten"_s, u"Roll"_s, u"10"_s, u"A"_s, u"10"_s});
    f->student({u"s10b"_s, u"Two"_s, u"Roll"_s, u"10"_s, u"A"_s, u"2"_s});
    // LKG has to come before 2, and 2 before 10, which plain text order would not give.
    f->student({u"s2"_s, u"Grade"_s, u"Two"_s, u"2"_s});
    f->student({u"lkg"_s, u"Nursery"_s, QVariant(), u"LKG"_s});
    const QList<std::pair<QString, QString>> locked{
        {u"s10"_s, u"10"_s}, {u"s10b"_s, u"10"_s}, {u"s2"_s, u"2"_s}, {u"lkg"_s, u"LKG"_s}};
    for (const auto &[id, grade] : locked)
        f->result(id, grade, u"Pass"_s);
    f->mark(u"s10"_s, u"math"_s, u"Maths"_s, 4.0, 4.0);
    f->mark(u"s10"_s, u"sci"_s, u"Science"_s, 3.6, 3.0);
    f->mark(u"s10"_s, u"eca"_s, u"ECA"_s, QVariant(), 2.0); // no grade point: left out

    DocumentController controller(f->db.helper());
    const QList<QVariantMap> all = wait(controller.fetchFinalResults(DocumentsFixture::kExam, u"All"_s));
    // An empty class filter means the same as "All".
    QCOMPARE(wait(controller.fetchFinalResults(DocumentsFixture::kExam, QString())), all);
    QCOMPARE(names(all, u"student_id"_s), (QStringList{u"lkg"_s, u"s2"_s, u"s10b"_s, u"s10"_s}));
    // A missing last name leaves the first name, not an empty name.
    QCOMPARE(all.first().value(u"student_name"_s).toString(), u"Nursery"_s);
    QCOMPARE(all.last().value(u"student_name"_s).toString(), u"Ten Roll"_s);
    QCOMPARE(all.last().value(u"section_name"_s).toString(), u"A"_s);
    // (4.0 × 4 + 3.6 × 3) / 7 = 26.8 / 7 = 3.828…, shown as 3.83. Counting the two ECA credits in
    // the divisor would give 2.98.
    QCOMPARE(all.last().value(u"gpa"_s).toString(), u"3.83"_s);
    // A student without marks gets "0.00", not an empty text.
    QCOMPARE(all.first().value(u"gpa"_s).toString(), u"0.00"_s);

    const QList<QVariantMap> ten = wait(controller.fetchFinalResults(DocumentsFixture::kExam, u"10"_s));
    QCOMPARE(names(ten, u"student_id"_s), (QStringList{u"s10b"_s, u"s10"_s}));
    QVERIFY(wait(controller.fetchFinalResults(u"other"_s, QString())).isEmpty());
}

using Credits = QList<std::pair<double, double>>; // grade point, credit

// Averages that fall exactly on half a hundredth must round up, although their doubles can lie
// just below the half.
void DocumentsTest::gradePointAverageRoundsOnce_data()
{
    QTest::addColumn<Credits>("pointsAndCredits");
    QTest::addColumn<QString>("gpa");
    // 39.6 / 16: summed in doubles it is 2.4749999999999996.
    QTest::newRow("2.475") << Credits{{2.4, 5}, {2.4, 5}, {2.4, 3}, {2.8, 3}} << u"2.48"_s;
    // 9.9 + 2.4 = 12.3 over 4 credits is exactly 3.075.
    QTest::newRow("3.075") << Credits{{3.3, 3}, {2.4, 1}} << u"3.08"_s;
    // 5.1 + 2.6 = 7.7 over 4 credits is exactly 1.925.
    QTest::newRow("1.925") << Credits{{1.7, 3}, {2.6, 1}} << u"1.93"_s;
    // 5.4 + 1.0 = 6.4 over 2 credits; cutting credits to whole numbers would change the result.
    QTest::newRow("half credits") << Credits{{3.6, 1.5}, {2.0, 0.5}} << u"3.20"_s;
    // A credit sum of zero must not be divided by.
    QTest::newRow("no credits") << Credits{{3.6, 0}} << u"0.00"_s;
}

void DocumentsTest::gradePointAverageRoundsOnce()
{
    QFETCH(Credits, pointsAndCredits);
    f->student({u"s"_s, u"Gpa"_s, u"Case"_s, u"10"_s, u"A"_s, u"1"_s});
    f->result(u"s"_s, u"10"_s, u"Pass"_s);
    int n = 0;
    for (const auto &[point, credit] : pointsAndCredits) {
        // The subject needs a new id per mark, because mark() builds the row id from student and
        // subject.
        const QString id = u"sub%1"_s.arg(++n);
        f->mark(u"s"_s, id, id, point, credit);
    }
    DocumentController controller(f->db.helper());
    const QList<QVariantMap> rows = wait(controller.fetchFinalResults(DocumentsFixture::kExam, u"10"_s));
    QCOMPARE(rows.size(), 1);
    // QTEST compares with the "gpa" column of the current data row.
    QTEST(rows.first().value(u"gpa"_s).toString(), "gpa");
}

// Only students who are passed out, left or on hold are offered. Active, deleted and status-less
// ones are inserted to show that they stay out.
void DocumentsTest::certificateQuery()
{
    f->parent(u"p1"_s, u"Hari Bahadur"_s);
    f->student({u"a"_s, u"Active"_s, u"One"_s, u"9"_s, u"A"_s, u"1"_s, u"active"_s});
    f->student({u"p"_s, u"Ramesh"_s, u"Sharma"_s, u"10"_s, u"A"_s, u"12"_s, u"passed_out"_s, u"p1"_s});
    f->student({u"l"_s, u"Sita"_s, u"Thapa"_s, u"9"_s, u"B"_s, u"3"_s, u"left"_s});
    f->student({u"h"_s, u"Gita"_s, QVariant(), u"9"_s, u"A"_s, u"112"_s, u"hold"_s});
    f->student({u"n"_s, u"Null"_s, u"Status"_s, u"9"_s, u"A"_s, u"4"_s, QVariant()});
    f->student({u"d"_s, u"Deleted"_s, u"Left"_s, u"9"_s, u"A"_s, u"5"_s, u"left"_s});
    f->db.exec(u"UPDATE students SET is_deleted = 1 WHERE id = 'd'"_s);

    DocumentController controller(f->db.helper());
    // The fetch leaves its rows in the controller rather than returning them, so the lambda waits
    // first and then reads the list; a later call replaces it.
    const auto ids = [&](const QString &search, const QString &status = u"All"_s, const QString &grade = u"All"_s) {
        wait(controller.fetchStudentsForCertificates(u"All"_s, grade, search, u"All"_s, status));
        return names(controller.certificateStudents(), u"id"_s);
    };
    // Grades in text order: "10" before "9".
    QCOMPARE(ids(QString()), (QStringList{u"p"_s, u"h"_s, u"l"_s}));
    QCOMPARE(ids(QString(), u"left"_s), QStringList{u"l"_s});
    QCOMPARE(ids(QString(), u"All"_s, u"10"_s), QStringList{u"p"_s});
    QCOMPARE(ids(u"RAM"_s), QStringList{u"p"_s});      // first name, any case
    QCOMPARE(ids(u"hap"_s), QStringList{u"l"_s});      // middle of a last name
    QCOMPARE(ids(u"bahadur"_s), QStringList{u"p"_s});  // father's name
    // Roll numbers match on a part as well: "12" finds roll 12 and roll 112.
    QCOMPARE(ids(u"12"_s), (QStringList{u"p"_s, u"h"_s}));
    QCOMPARE(ids(u" sita"_s), QStringList());          // matched as typed
    // The quote and semicolons count as search text; the fetch below still finds the students.
    QCOMPARE(ids(u"'; DROP TABLE students; --"_s), QStringList());

    // Empty filters act like "All", so the rows come back in the order checked first.
    wait(controller.fetchStudentsForCertificates({}, {}, {}, {}, {}));
    const QList<QVariantMap> rows = controller.certificateStudents();
    QCOMPARE(rows.at(1).value(u"name"_s).toString(), u"Gita"_s);
    // A student without a parent row stays in the list, with a null father's name.
    QVERIFY(rows.at(1).value(u"father_name"_s).isNull());
    QCOMPARE(rows.at(0).value(u"father_name"_s).toString(), u"Hari Bahadur"_s);
}

// Exports three students into one PDF and checks the save dialog, the message and then the text
// page by page. s1 has complete data, s2 has a mark without snapshots and no attendance, and s3
// mainly proves the page order.
void DocumentsTest::bulkMarksheets()
{
    f->db.exec(u"UPDATE schools SET address = 'Kathmandu', phone = '01-4478123'"_s);
    f->student({u"s1"_s, u"Aarav"_s, u"Shrestha"_s, u"10"_s, u"A"_s, u"1"_s});
    f->student({u"s2"_s, u"सीता"_s, u"श्रेष्ठ"_s, u"10"_s, u"A"_s, u"2"_s});
    f->student({u"s3"_s, u"Bikash"_s, u"Rai"_s, u"10"_s, u"A"_s, u"3"_s});
    f->result(u"s1"_s, u"10"_s, u"Pass"_s, 78.5);
    // No percentage is stored here, and the sheet prints it as 0%.
    f->result(u"s2"_s, u"10"_s, u"Fail"_s);
    f->result(u"s3"_s, u"10"_s, u"Pass"_s, 60.0);
    f->mark(u"s1"_s, u"math"_s, u"Mathematics"_s, 4.0, 4.0, u"A+"_s);
    f->mark(u"s1"_s, u"sci"_s, u"Science"_s, 3.6, 3.0, u"A"_s);
    // The mark below has no snapshot name, so the sheet must look the subject up by id. The 5.0
    // credits would show on the page if the credit were looked up too.
    f->subject(u"lib"_s, u"Library Nepali"_s, 5.0);
    f->mark(u"s2"_s, u"lib"_s, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant());

    // s1: 20 working days from the year's start to the exam's end, 18 of them
    // present or late; holidays, other students and days outside do not count.
    const QDate first(2024, 4, 13);
    // Days 0 to 15 are present, 16 and 17 late, 18 and 19 absent: 16 + 2 = 18 of 20. Steps of five
    // days end on 2024-07-17, before the exam's last day, and miss the two June dates used below.
    for (int d = 0; d < 20; ++d) {
        const QString status = d < 16 ? u"Present"_s : d < 18 ? u"late"_s : u"Absent"_s;
        f->day(first.addDays(d * 5).toString(Qt::ISODate), u"{\"s1\":\"%1\",\"s3\":\"Present\"}"_s.arg(status));
    }
    f->day(u"2024-04-12"_s, u"{\"s1\":\"Present\"}"_s);  // last day of the year before
    f->day(u"2024-07-29"_s, u"{\"s1\":\"Present\"}"_s);  // after the exam
    f->day(u"2024-06-01"_s, u"{\"s1\":\"HOLIDAY\"}"_s);
    // Unreadable attendance must be passed over without spoiling the other days.
    f->day(u"2024-06-03"_s, u"not json"_s);

    DocumentController controller(f->db.helper());
    const QList<QVariantMap> rows = wait(controller.fetchFinalResults(DocumentsFixture::kExam, QString()));
    // Given without a suffix; the export has to add ".pdf" itself.
    const QString target = out->filePath(u"bulk"_s);
    FileDialogs::setNextFileName(target);
    wait(MarksheetExportHelper::generateBulk(QColor(0xFF1B4332), screen.get(), u"both"_s, rows, u"modern"_s,
                                             f->db.helper()));
    QCOMPARE(FileDialogs::lastSuggestedName(), u"Bulk_Marksheets_20260113_1545.pdf"_s);
    // The message shows the suggested name, although the file was saved as bulk.pdf.
    QCOMPARE(MessageBar::forWidget(screen.get())->text(), u"Exported: Bulk_Marksheets_20260113_1545.pdf"_s);
    QCOMPARE(DesktopServices::recordedCalls().size(), 1);
    const QString path = target + u".pdf"_s;
    QVERIFY(QFile::exists(path));
    // Placed after the checks that need no PDF tool, so those run on any machine.
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    QCOMPARE(PdfText::filePages(path), 3);
    PdfText::keep(path, u"marksheets.pdf"_s);
    const QString one = compact(PdfText::fileText(path, 1));
    const QString two = compact(PdfText::fileText(path, 2));
    const QString three = compact(PdfText::fileText(path, 3));
    // One page per student, in the order of the rows passed in. The Devanagari name also has to
    // survive as readable text.
    QVERIFY2(one.contains(u"Aarav Shrestha"_s) && two.contains(u"सीता"_s) && three.contains(u"Bikash Rai"_s),
             qPrintable(one + u" | "_s + two));
    QVERIFY(one.contains(u"TEST SCHOOL"_s) && one.contains(u"Phone: 01-4478123"_s));
    // The sheet names its exam and the class; no logo prints no placeholder.
    QVERIFY2(one.contains(u"PROGRESS REPORT First Terminal"_s), qPrintable(one));
    // Text extraction may list the headings before the values or mix them, so either reading is
    // accepted.
    QVERIFY(one.contains(u"Grade / Class Section Academic Year 10"_s) || tight(one).contains(u"10A"_s));
    QVERIFY(!one.contains(u"LOGO"_s));
    QVERIFY(one.contains(u"3.83"_s));
    // The stored percentage is followed directly by the attendance, which tight() leaves without a
    // gap.
    QVERIFY2(tight(one).contains(u"78.5%18/20"_s), qPrintable(one));
    QVERIFY(one.contains(u"78.5%"_s));
    QVERIFY(one.contains(u"Mathematics"_s) && one.contains(u"100.0"_s) && one.contains(u"80.0"_s));
    // The issue date is the pinned 2026-01-13 in the BS calendar.
    QVERIFY(one.contains(u"Date of Issue: 2082-09-29"_s));
    // A row without snapshots prints the library name and the fallbacks; a
    // bulk export keeps the stored (missing) credit.
    QVERIFY2(two.contains(u"Library Nepali T 0 100 0 0.00 F"_s), qPrintable(two));
    // Nobody marked s2's attendance: the sheet says so rather than "0 / 0".
    QVERIFY2(tight(two).contains(u"0%Nonemarked"_s), qPrintable(two));
}

// Calls the template directly with empty school, result and marks, so whatever is printed comes
// from its fallbacks.
void DocumentsTest::emptyRowsPrintFallbacks()
{
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    const QByteArray pdf = TemplateManager::getMarksheet(u"both"_s, {}, {}, {}, u"custom-7"_s);
    const QString text = compact(PdfText::Bytes(pdf).text());
    QVERIFY(!text.contains(u"LOGO"_s));
    // Both sides lose their spaces, so narrowed gaps cannot fail the match. The year 2080 is a
    // fallback, not today's: the pinned clock falls in 2082.
    for (const QString &expected : {u"SCHOOL NAME"_s, u"PROGRESS REPORT"_s, u"N/A"_s, u"2080"_s,
                                    u"0.00"_s, u"0%"_s, u"None marked"_s, u"Remarks: Good luck."_s, u"Class Teacher"_s,
                                    u"Exam Controller"_s, u"Principal"_s})
        QVERIFY2(tight(text).contains(tight(expected)), qPrintable(expected + u" in "_s + text));
    // A template id changes nothing.
    QCOMPARE(PdfText::Bytes(TemplateManager::getMarksheet(u"both"_s, {}, {}, {}, u"modern"_s)).text(),
             PdfText::Bytes(pdf).text());
}

void DocumentsTest::longTableContinuesWithHeader()
{
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    QList<QVariantMap> marks;
    // Forty rows are more than one page holds. They carry only a name and a grade point; the other
    // cells use fallbacks.
    for (int i = 1; i <= 40; ++i)
        marks << QVariantMap{{u"snapshot_subject_name"_s, u"Subject %1"_s.arg(i)}, {u"snapshot_gp"_s, 3.2}};
    const QVariantMap result{{u"student_name"_s, u"Long List"_s}};
    const QByteArray pdf = TemplateManager::getMarksheets(QColor(0xFF2D6A4F), u"both"_s, QVariantMap{{u"name"_s, u"S"_s}},
                                                          {{result, marks}, {result, {}}}, u"modern"_s);
    const PdfText::Bytes file(pdf);
    // Two pages for the long table and one for the second sheet, which has no marks.
    QCOMPARE(file.pages(), 3);
    const QString first = file.text(1), second = file.text(2), third = file.text(3);
    QVERIFY(first.contains(u"Full Marks"_s) && second.contains(u"Full Marks"_s));
    // The space after "Subject 1" keeps it from matching "Subject 10" to "Subject 19".
    QVERIFY(first.contains(u"Subject 1 "_s) && second.contains(u"Subject 40"_s) && !first.contains(u"Subject 40"_s));
    // The signatures come once, after the end of the table, not at the foot of the first page.
    QVERIFY(second.contains(u"Principal"_s) && !first.contains(u"Principal"_s));
    // The next student starts on a page of their own, with an empty table.
    QVERIFY(third.contains(u"Long List"_s) && third.contains(u"Full Marks"_s) && !third.contains(u"Subject 1"_s));
}

// A single export draws its table in a fixed green whatever the school's colour is, while a bulk
// export uses the colour it is given. Checking that the other colour is absent catches a mix of
// the two.
void DocumentsTest::tableColours()
{
    if (!PdfText::available())
        QSKIP("poppler is not installed");
    // Set before loadDocumentConfig(), because accentColor() returns what that call read.
    f->db.exec(u"UPDATE schools SET report_color = '#8B1A1A'"_s);
    f->student({u"s1"_s, u"Aarav"_s, u"Shrestha"_s});
    f->result(u"s1"_s, u"10"_s, u"Pass"_s);
    f->mark(u"s1"_s, u"math"_s, u"Mathematics"_s, 4.0, 4.0);
    DocumentController controller(f->db.helper());
    wait(controller.loadDocumentConfig());
    const QList<QVariantMap> rows = wait(controller.fetchFinalResults(DocumentsFixture::kExam, QString()));
    const QColor fixed(0x2D, 0x6A, 0x4F), school(0x8B, 0x1A, 0x1A);

    FileDialogs::setNextFileName(out->filePath(u"single.pdf"_s));
    wait(MarksheetExportHelper::generateSingle(screen.get(), u"both"_s, rows.first(), u"modern"_s, f->db.helper()));
    QCOMPARE(FileDialogs::lastSuggestedName(), u"Marksheet_Aarav_Shrestha_20260113_1545.pdf"_s);
    const QImage single = pdfPage(out->filePath(u"single.pdf"_s));
    // Tells a page that could not be rasterised apart from one with the wrong colours, since
    // pixelsOf() returns 0 for a null image.
    QVERIFY(!single.isNull());
    // More than 200 pixels at 40 dpi means filled areas, not a few stray edge pixels.
    QVERIFY(pixelsOf(single, fixed) > 200);
    QCOMPARE(pixelsOf(single, school), 0);

    FileDialogs::setNextFileName(out->filePath(u"bulk.pdf"_s));
    wait(MarksheetExportHelper::generateBulk(controller.accentColor(), screen.get(), u"both"_s, rows, u"modern"_s,
                                             f->db.helper()));
    const QImage bulk = pdfPage(out->filePath(u"bulk.pdf"_s));
    QVERIFY(pixelsOf(bulk, school) > 200);
    QCOMPARE(pixelsOf(bulk, fixed), 0);
}

// Goes through cancelling, a failed save and a missing school in turn. The rows are fetched once
// at the start, so they are still at hand after the school is deleted.
void DocumentsTest::exportFailures()
{
    f->student({u"s1"_s, u"Aarav"_s, u"Shrestha"_s});
    f->result(u"s1"_s, u"10"_s, u"Pass"_s);
    DocumentController controller(f->db.helper());
    const QList<QVariantMap> rows = wait(controller.fetchFinalResults(DocumentsFixture::kExam, QString()));
    MessageBar *bar = MessageBar::forWidget(screen.get());

    // Cancelled: nothing written, nothing said.
    FileDialogs::setNextFileName(QString());
    wait(MarksheetExportHelper::generateSingle(screen.get(), u"both"_s, rows.first(), u"modern"_s, f->db.helper()));
    QCOMPARE(FileDialogs::shownCount(), 1);
    QVERIFY(QDir(out->path()).isEmpty());
    QVERIFY(bar->text().isEmpty());

    // A folder that is not there: the file and the reason are named.
    FileDialogs::setNextFileName(out->filePath(u"missing/sheet.pdf"_s));
    wait(MarksheetExportHelper::generateBulk(QColor(Qt::black), screen.get(), u"both"_s, rows, u"modern"_s,
                                             f->db.helper()));
    // Only the start is compared, because the reason after the path comes from the system.
    QVERIFY2(bar->text().startsWith(u"Export Error: Could not save "_s + out->filePath(u"missing/sheet.pdf: "_s)),
             qPrintable(bar->text()));
    QCOMPARE(bar->kind(), MessageBar::Kind::Error);
    // Neither the cancelled nor the failed export may open anything.
    QVERIFY(DesktopServices::recordedCalls().isEmpty());

    // Other rows refer to the school, so foreign keys are switched off to let the delete through.
    f->db.exec(u"PRAGMA foreign_keys = OFF"_s);
    f->db.exec(u"DELETE FROM schools"_s);
    wait(MarksheetExportHelper::generateSingle(screen.get(), u"both"_s, rows.first(), u"modern"_s, f->db.helper()));
    QCOMPARE(bar->text(), u"School info not found"_s);
    wait(MarksheetExportHelper::generateBulk(QColor(Qt::black), screen.get(), u"both"_s, rows, u"modern"_s,
                                             f->db.helper()));
    QCOMPARE(bar->text(), u"An error occurred during export"_s);
    // Still the two dialogs from the cancelled and the failed export: without a school, neither
    // export gets as far as asking for a file name.
    QCOMPARE(FileDialogs::shownCount(), 2);
}

// Exports one transfer certificate through the helper, renders a batch straight from the template,
// then exports character certificates in bulk. The three students differ in gender, parent and
// exit date, so that the wording can be compared.
void DocumentsTest::certificates()
{
    f->parent(u"p1"_s, u"Hari Bahadur"_s);
    f->student({u"t"_s, u"Ram/Shyam"_s, u"K.C."_s, u"10"_s, u"A"_s, u"7"_s, u"left"_s, u"p1"_s, u"2081"_s,
                u"2024-04-13T00:00:00.000"_s});
    f->student({u"u"_s, u"Sita"_s, u"Thapa"_s, u"9"_s, u"B"_s, u"3"_s, u"passed_out"_s});
    f->student({u"v"_s, u"Gita"_s, u"Rai"_s, u"8"_s, u"A"_s, u"2"_s, u"left"_s});
    f->db.exec(u"UPDATE students SET gender = 'Male' WHERE id = 't'"_s);
    f->db.exec(u"UPDATE students SET gender = 'Female' WHERE id = 'v'"_s);
    DocumentController controller(f->db.helper());
    wait(controller.fetchStudentsForCertificates({}, {}, {}, {}, {}));
    const QList<QVariantMap> records = controller.certificateStudents();
    // Grades sort as text, "10", "8", "9", which fixes the page numbers used below: t, v, u.
    QCOMPARE(names(records, u"id"_s), (QStringList{u"t"_s, u"v"_s, u"u"_s}));
    const QVariantMap tc = records.at(0);

    FileDialogs::setNextFileName(out->filePath(u"tc"_s));
    wait(CertificateExportHelper::generate(screen.get(), u"transfer_cert"_s, tc, u"Very Good"_s, u"Higher Studies"_s,
                                           u"template_formal"_s, f->db.helper()));
    // Slash and space become underscores in the file name while the dots stay. A single
    // certificate carries the date without the time.
    QCOMPARE(FileDialogs::lastSuggestedName(), u"transfer_cert_Ram_Shyam_K.C._20260113.pdf"_s);
    QVERIFY(QFile::exists(out->filePath(u"tc.pdf"_s)));
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    PdfText::keep(out->filePath(u"tc.pdf"_s), u"transfer.pdf"_s);
    const QString text = compact(PdfText::fileText(out->filePath(u"tc.pdf"_s)));
    // The name is printed with its slash; only the file name is altered. "son of" follows from the
    // stored gender.
    QVERIFY2(text.contains(u"This is to certify that Ram/Shyam K.C. son of Hari Bahadur"_s), qPrintable(text));
    QVERIFY(text.contains(u"Grade 10 under Roll No. 7."_s));
    // The exit date 2024-04-13 is printed as its BS date, 2081-01-01.
    QVERIFY(text.contains(u"He left this school on 2081-01-01 due to Higher Studies."_s));
    QVERIFY(text.contains(u"During his stay, his conduct was found to be Very Good."_s));
    QVERIFY(text.contains(u"Date: 2082-09-29"_s) && text.contains(u"TEST SCHOOL"_s));

    // Records without choices fall back per certificate; a character
    // certificate leaves the reason out.
    QList<QVariantMap> bare = records;
    const QByteArray tcs = TemplateManager::getCertificates(u"transfer_cert"_s, QVariantMap{{u"name"_s, u"S"_s}}, bare, u"x"_s);
    // Page 2 is Gita Rai, who has no conduct, reason or parent.
    const QString tcText = compact(PdfText::Bytes(tcs).text(2));
    QVERIFY2(tcText.contains(u"due to N/A."_s) && tcText.contains(u"found to be GOOD."_s), qPrintable(tcText));
    QVERIFY(tcText.contains(u"daughter of was a student"_s)); // no parent row
    QVERIFY(tcText.contains(u"She left this school"_s));
    QVERIFY(compact(PdfText::Bytes(tcs).text(3)).contains(u"son/daughter of"_s)); // no gender stored

    // A conduct that is present but null has to fall back like a missing one. Only the second
    // record then gets a real value.
    for (QVariantMap &r : bare)
        r.insert(u"selected_conduct"_s, QVariant());
    bare[1].insert(u"selected_conduct"_s, u"Good"_s);
    FileDialogs::setNextFileName(out->filePath(u"cc.pdf"_s));
    wait(CertificateExportHelper::generateBulk(screen.get(), u"character_cert"_s, bare, u"template_formal"_s,
                                               f->db.helper()));
    QCOMPARE(FileDialogs::lastSuggestedName(), u"Bulk_character_cert_20260113_1545.pdf"_s);
    const QString cc = out->filePath(u"cc.pdf"_s);
    PdfText::keep(cc, u"character.pdf"_s);
    QCOMPARE(PdfText::filePages(cc), 3);
    const QString p1 = compact(PdfText::fileText(cc, 1)), p2 = compact(PdfText::fileText(cc, 2));
    // The fallback here is EXCELLENT, where the transfer certificate uses GOOD. "Mr." and "Ms."
    // follow the stored gender.
    QVERIFY2(p1.contains(u"CHARACTER CERTIFICATE"_s) && p1.contains(u"Mr. Ram/Shyam K.C. has maintained an EXCELLENT"_s),
             qPrintable(p1));
    QVERIFY(p2.contains(u"Ms. Gita Rai has maintained a Good character during the session."_s));
    QVERIFY(compact(PdfText::fileText(cc, 3)).contains(u"Sita Thapa"_s));
    QVERIFY(!p1.contains(u"Higher"_s) && p1.contains(u"Headmaster"_s));
}

// The same three failures for certificates: a cancelled dialog, a folder that does not exist and a
// missing school.
void DocumentsTest::certificateFailures()
{
    f->student({u"t"_s, u"Ram"_s, u"KC"_s, u"10"_s, u"A"_s, u"7"_s, u"left"_s});
    // Built by hand with just an id and a name, so no fetch is needed first.
    const QVariantMap record{{u"id"_s, u"t"_s}, {u"name"_s, u"Ram KC"_s}};
    MessageBar *bar = MessageBar::forWidget(screen.get());

    FileDialogs::setNextFileName(QString());
    wait(CertificateExportHelper::generate(screen.get(), u"transfer_cert"_s, record, u"Good"_s, u"Higher Studies"_s,
                                           u"template_formal"_s, f->db.helper()));
    // Nothing may be left in the output folder, not even an empty file.
    QVERIFY(QDir(out->path()).isEmpty());
    QVERIFY(bar->text().isEmpty());

    FileDialogs::setNextFileName(out->filePath(u"missing/cert.pdf"_s));
    wait(CertificateExportHelper::generate(screen.get(), u"character_cert"_s, record, u"Good"_s, u"Higher Studies"_s,
                                           u"template_formal"_s, f->db.helper()));
    QVERIFY2(bar->text().startsWith(u"Export Error: Could not save "_s + out->filePath(u"missing/cert.pdf: "_s)),
             qPrintable(bar->text()));

    f->db.exec(u"PRAGMA foreign_keys = OFF"_s);
    f->db.exec(u"DELETE FROM schools"_s);
    // Dismissed so that the text compared below belongs to the bulk export and not to the failed
    // save above.
    bar->dismiss();
    wait(CertificateExportHelper::generateBulk(screen.get(), u"character_cert"_s, {record}, u"template_formal"_s,
                                               f->db.helper()));
    QCOMPARE(bar->text(), u"Failed to generate bulk certificates"_s);
    // The bulk export gives up before showing a dialog, so the count stays at two.
    QCOMPARE(FileDialogs::shownCount(), 2);
}

// The test class is defined in a .cpp file, so its moc output has to be included after it for the
// slots to be found and linked.
KOLVANE_TEST_MAIN(DocumentsTest)
#include "tst_documents.moc"
