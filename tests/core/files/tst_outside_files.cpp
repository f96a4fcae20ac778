// Files that come from anywhere (a teacher's workbook, a CSV, a backup on a
// pen drive) are refused with a message before they can take the machine's
// memory. Each read runs under an address-space limit a few hundred
// megabytes above what the test already uses, so a reader that inflates a
// crafted file whole fails here instead of passing slowly.

#include <sys/resource.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestMain.h"
#include "core/backup/BackupKeys.h"
#include "core/backup/BackupService.h"
#include "core/utils/AppError.h"
#include "core/utils/CsvCodec.h"
#include "core/utils/XlsxReader.h"
#include "core/utils/ZipArchive.h"

using namespace Qt::StringLiterals;

namespace {

using Entries = QList<std::pair<QString, QByteArray>>;

// The archive is a well-formed one. Cases that need a damaged archive patch its bytes afterwards
// with declare().
QByteArray zipBytes(const Entries &entries)
{
    QList<ZipArchive::Entry> zipped;
    for (const auto &[name, content] : entries)
        zipped.append({name, content});
    return ZipArchive::pack(zipped);
}

// Sets a four-byte field of an entry's central directory record: the size
// it declares (readers check it before they inflate) or its checksum.
constexpr int kDeclaredSize = 24;
constexpr int kChecksum = 16;
QByteArray declare(QByteArray zip, const QString &name, int field, quint32 value)
{
    // The signature that opens each central directory record. Local file headers begin with
    // different bytes, so they are passed over and keep their true values.
    const QByteArray header("PK\x01\x02", 4);
    for (qsizetype at = zip.indexOf(header); at >= 0; at = zip.indexOf(header, at + 4)) {
        // Zip fields are little-endian. Going through uchar keeps a byte above 0x7F from being
        // sign-extended into the upper bits. The name length sits 28 bytes into the record and the
        // name itself starts at 46, so the bytes 18 00 give 24, the length of
        // xl/worksheets/sheet1.xml.
        const auto u16 = [&zip](qsizetype i) { return quint16(uchar(zip[i])) | quint16(uchar(zip[i + 1])) << 8; };
        const int nameLength = u16(at + 28);
        if (zip.mid(at + 46, nameLength) != name.toUtf8())
            continue;
        // Low byte first: 0xF0000000 is written as 00 00 00 F0, and 0x12345678 as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            zip[at + field + i] = char((value >> (8 * i)) & 0xFF);
        // zip was taken by value, so the caller's archive stays intact and can be patched again
        // for another row.
        return zip;
    }
    // A mistyped entry name ends the run here, since an unpatched archive would test something
    // else than its row says.
    qFatal("entry not found");
}

// The compressed data stays as it was, so the declared size and the real one disagree afterwards.
QByteArray declareSize(const QByteArray &zip, const QString &name, quint32 size)
{
    return declare(zip, name, kDeclaredSize, size);
}

// Builds the few parts that lead to one sheet: the workbook names rId1, the relationships file
// maps rId1 to sheet1.xml, and the sheet holds the given rows. Both arguments are raw XML and go
// in unescaped.
QByteArray workbook(const QByteArray &sharedStrings, const QByteArray &sheet)
{
    Entries entries{
        {u"xl/workbook.xml"_s,
         R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Marks" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {u"xl/_rels/workbook.xml.rels"_s,
         R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {u"xl/worksheets/sheet1.xml"_s, "<worksheet><sheetData>" + sheet + "</sheetData></worksheet>"},
    };
    // Sheets with inline strings or plain numbers pass nothing here, and the archive then has no
    // shared strings part.
    if (!sharedStrings.isEmpty())
        entries.append({u"xl/sharedStrings.xml"_s, "<sst>" + sharedStrings + "</sst>"});
    return zipBytes(entries);
}

// Caps the address space for the life of the object.
class MemoryCap {
public:
    // The limit is what the process maps now plus the headroom. With VmSize at 600,000 kB and 400
    // MiB of headroom it is (600,000 + 409,600) * 1024 = 1,033,830,400 bytes. Test data built
    // earlier is part of the base and does not eat into the headroom.
    explicit MemoryCap(qint64 headroomMiB)
    {
        getrlimit(RLIMIT_AS, &m_old);
        QFile status(u"/proc/self/status"_s);
        qint64 usedKiB = 0;
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                // The line looks like "VmSize:   600000 kB": the label is seven characters long,
                // and the first word after the blanks is the number.
                if (line.startsWith("VmSize:"))
                    usedKiB = line.mid(7).trimmed().split(' ').value(0).toLongLong();
            }
        }
        rlimit capped = m_old;
        // Only the soft limit is lowered. The hard limit stays, which is what lets the destructor
        // raise the soft one again without privileges.
        capped.rlim_cur = static_cast<rlim_t>((usedKiB + headroomMiB * 1024) * 1024);
        setrlimit(RLIMIT_AS, &capped);
    }
    // Runs on a thrown refusal too, so the comparisons and the next row have their full memory
    // back.
    ~MemoryCap() { setrlimit(RLIMIT_AS, &m_old); }

private:
    rlimit m_old{};
};

// A failed or short write ends the run, because a truncated file could be refused for a reason the
// row does not mean to test.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("write");
    return path;
}

// Runs the read under the cap and turns its outcome into text. An AppError gives its message, and
// a read that succeeds gives a fixed phrase that matches none of the expected messages. Other
// exceptions, such as std::bad_alloc when the cap is hit, are not caught here and so do not pass
// for a refusal.
template <typename Read>
QString refusal(Read read)
{
    MemoryCap cap(400);
    try {
        read();
    } catch (const AppError &e) {
        return e.message();
    }
    return u"(read without refusal)"_s;
}

} // namespace

// Qt Test fills a table from each _data slot and then runs the slot of the same name once for each
// row. A row pairs the hostile input with a piece of the message that must refuse it.
class OutsideFilesTest : public QObject {
    Q_OBJECT
private slots:
    void workbooksAreRefusedBeforeTheyAreHeld_data();
    void workbooksAreRefusedBeforeTheyAreHeld();
    void csvImportsAreBounded_data();
    void csvImportsAreBounded();
    void backupEntriesAreCheckedBeforeReading_data();
    void backupEntriesAreCheckedBeforeReading();
};

void OutsideFilesTest::workbooksAreRefusedBeforeTheyAreHeld_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    // 40,000 characters exceed the 32,767 a spreadsheet cell may hold, while the 30,000 used for
    // cellText further down stay below it.
    const QByteArray longText(40000, 'x');
    const QString tooMuchText = u"more text than an import reads"_s;
    QTest::newRow("one shared string past a cell's limit")
        << workbook("<si><t>" + longText + "</t></si>", R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")
        << tooMuchText;
    QTest::newRow("one inline string past a cell's limit")
        << workbook({}, R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + longText + "</t></is></c></row>")
        << tooMuchText;
    // Many cells of 30,000 characters each: every one is legal, together they
    // are gigabytes once held.
    QByteArray rows;
    const QByteArray cellText(30000, 'y');
    // 1,200 cells of 30,000 characters make 36,000,000 characters. The sheet part itself stays
    // below 100 MB, so the total of text has to be what refuses it, not the part's size.
    for (int r = 1; r <= 1200; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>"
                + cellText + "</t></is></c></row>";
    QTest::newRow("inline strings past the total") << workbook({}, rows) << tooMuchText;
    // A few kilobytes that would inflate to gigabytes.
    const QByteArray small = workbook({}, R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
    // The sheet is really tiny and merely claims 0xF0000000 bytes, which is 3,840 MiB, so the
    // refusal has to come from the declared size.
    QTest::newRow("sheet declared past its limit")
        << declareSize(small, u"xl/worksheets/sheet1.xml"_s, 0xF0000000u) << u"unpacks to more than 100 MB"_s;
    // Here the declared size is true: 125,829,120 spaces after one valid row. Blanks compress to
    // very little, so the file on disk stays small.
    QByteArray padding(120 * 1024 * 1024, ' ');
    padding.prepend(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
    QTest::newRow("sheet inflating past its limit") << workbook({}, padding) << u"unpacks to more than 100 MB"_s;
    // Damaged on the way (a pen drive, a mail): the read stops with the part's name.
    QTest::newRow("sheet failing its checksum")
        << declare(small, u"xl/worksheets/sheet1.xml"_s, kChecksum, 0x12345678u)
        << u"cannot read xl/worksheets/sheet1.xml"_s;
}

void OutsideFilesTest::workbooksAreRefusedBeforeTheyAreHeld()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = writeFile(dir, u"marks.xlsx"_s, file);
    // The file is written before this call, so the cap covers the reading alone.
    const QString refused = refusal([&path] { XlsxReader::readFirstSheet(path); });
    // Part of the message is enough, and a failing row prints the whole text it got.
    QVERIFY2(refused.contains(message), qPrintable(refused));
}

void OutsideFilesTest::csvImportsAreBounded_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    // 3,145,728 commas on one line make 3,145,729 empty cells in about 3 MB, so the cell count is
    // passed well before the size limit.
    QTest::newRow("more cells than an import reads")
        << QByteArray("a,b\n") + QByteArray(3 * 1024 * 1024, ',') << u"more than 2,000,000 cells"_s;
    // The reverse case: 33 MiB in a single cell, past the size limit with hardly any cells.
    QTest::newRow("larger than an import reads")
        << QByteArray("a,b\n") + QByteArray(33 * 1024 * 1024, 'z') << u"larger than 32 MB"_s;
}

void OutsideFilesTest::csvImportsAreBounded()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = writeFile(dir, u"students.csv"_s, file);
    const QString refused = refusal([&path] { CsvCodec::readRecordsFile(path); });
    QVERIFY2(refused.contains(message), qPrintable(refused));
}

void OutsideFilesTest::backupEntriesAreCheckedBeforeReading_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("message");
    // A backup here is a zip inside a zip. The rows falsify the size in one layer at a time.
    const QByteArray inner = zipBytes({{u"data.bin"_s, QByteArray(64 * 1024, '\0')}});
    const QByteArray outer = zipBytes({{u"Bak_vault.kolvane"_s, inner}});
    QTest::newRow("outer entry declared past the limit")
        << declareSize(outer, u"Bak_vault.kolvane"_s, 0xF0000000u) << u"too large to restore"_s;
    // The inner archive is patched before it is packed, so the outer entry keeps a correct size
    // and checksum and the fault lies in the inner layer alone. The row after this one does the
    // same with 100 declared bytes against the 65,536 held.
    QTest::newRow("inner entry declared past the limit")
        << zipBytes({{u"Bak_vault.kolvane"_s, declareSize(inner, u"data.bin"_s, 0xF0000000u)}})
        << u"too large to restore"_s;
    // Declares a few bytes and holds more: damaged or crafted either way.
    QTest::newRow("inner entry holding more than it declares")
        << zipBytes({{u"Bak_vault.kolvane"_s, declareSize(inner, u"data.bin"_s, 100)}}) << u"data.bin"_s;
}

void OutsideFilesTest::backupEntriesAreCheckedBeforeReading()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, message);
    // Every row uses the same fixed keys, so the rows differ in the archive alone.
    const BackupKeys keys{QByteArray(32, 'k'), QByteArray(16, 'v')};
    // The archive is passed as bytes, so no file is written for this test.
    const QString refused = refusal([&] { BackupService::openArchive(archive, keys); });
    QVERIFY2(refused.contains(message), qPrintable(refused));
}

KOLVANE_TEST_MAIN(OutsideFilesTest)
#include "tst_outside_files.moc"
