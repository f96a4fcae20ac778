/*
 * Checks the CSV codec in both directions: building export and registry text, and reading bytes
 * back as rows or as records keyed by header. The table-driven tests take their inputs and
 * expected results from the slot of the same name ending in `_data`, which Qt Test runs first. Bad
 * input has to end in an AppError whose full message is compared, so a change of wording breaks
 * these tests too. The tests share no state, and a single one touches the disk, inside its own
 * temporary folder.
 */
#include <QTemporaryDir>

#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "core/utils/CsvCodec.h"

using namespace Qt::StringLiterals;
using Rows = QList<QStringList>;

class TestCsvCodec : public QObject {
    Q_OBJECT
private slots:
    void exportTableBytes_data();
    void exportTableBytes();
    void registryText();
    void parse_data();
    void parse();
    void parseRejectsBadInput_data();
    void parseRejectsBadInput();
    void registryTextRoundTrips();
    void records();
    void readRecordsFile();
};

void TestCsvCodec::exportTableBytes_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QByteArray>("expected");

    const QStringList h{u"ID"_s, u"Name"_s, u"Amount"_s};
    // The header line ends in LF even when no row follows, while the last data row has none. The
    // LF therefore belongs to the header and the rows are joined by it.
    QTest::newRow("no rows") << h << Rows{} << QByteArray("ID,Name,Amount\n");
    QTest::newRow("quoted cells, LF, no final newline")
        << h << Rows{{u"1"_s, u"Ram"_s, u"1500"_s}, {u"2"_s, u"Sita"_s, u"20"_s}}
        << QByteArray("ID,Name,Amount\n\"1\",\"Ram\",\"1500\"\n\"2\",\"Sita\",\"20\"");
    QTest::newRow("comma and quote inside cells")
        << h << Rows{{u"3"_s, u"Kathmandu, Ward 4"_s, u"say \"hi\""_s}}
        << QByteArray("ID,Name,Amount\n\"3\",\"Kathmandu, Ward 4\",\"say \"\"hi\"\"\"");
    QTest::newRow("header with a line break or a comma is quoted")
        << QStringList{u"Roll"_s, u"Maths\n(100.0/35.0)"_s, u"Fee, Rs"_s} << Rows{{u"1"_s, u"46"_s, u"5"_s}}
        << QByteArray("Roll,\"Maths\n(100.0/35.0)\",\"Fee, Rs\"\n\"1\",\"46\",\"5\"");
    QTest::newRow("Devanagari as UTF-8 without BOM")
        << QStringList{u"नाम"_s} << Rows{{u"राम"_s}}
        << (u"नाम\n\"राम\""_s).toUtf8();
}

void TestCsvCodec::exportTableBytes()
{
    QFETCH(QStringList, headers);
    QFETCH(Rows, rows);
    QFETCH(QByteArray, expected);
    const QByteArray bytes = CsvCodec::exportTable(headers, rows);
    QCOMPARE(bytes, expected);
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
}

void TestCsvCodec::registryText()
{
    // Registry text quotes a cell just when it holds a comma, a quote or a line break, unlike the
    // export, which quotes each data cell. Rows are joined by CRLF, but the bare LF inside "x\ny"
    // must come out unchanged.
    const Rows rows{{u"First Name*"_s, u"Grade*"_s},
                    {u"Ram, Jr"_s, u"5"_s},
                    {u"a\"b"_s, u"x\ny"_s},
                    {u""_s, u"plain"_s}};
    QCOMPARE(CsvCodec::registryText(rows),
             u"First Name*,Grade*\r\n\"Ram, Jr\",5\r\n\"a\"\"b\",\"x\ny\"\r\n,plain"_s);
    QCOMPARE(CsvCodec::registryText({}), QString());
}

void TestCsvCodec::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("expected");

    const Rows two{{u"a"_s, u"b"_s}, {u"1"_s, u"2"_s}};
    QTest::newRow("CRLF") << QByteArray("a,b\r\n1,2") << two;
    QTest::newRow("LF") << QByteArray("a,b\n1,2\n") << two;
    QTest::newRow("CR") << QByteArray("a,b\r1,2\r") << two;
    QTest::newRow("final CRLF adds no row") << QByteArray("a,b\r\n1,2\r\n") << two;
    // The literal is split because a hex escape takes in as many hex digits as follow: written in
    // one piece, \xBF would swallow the "a".
    QTest::newRow("BOM dropped") << QByteArray("\xEF\xBB\xBF" "a,b\r\n1,2") << two;
    QTest::newRow("leading zeros stay text")
        << QByteArray("phone,roll\n0981234567,007") << Rows{{u"phone"_s, u"roll"_s}, {u"0981234567"_s, u"007"_s}};
    QTest::newRow("quoted comma, quote and line ends")
        << QByteArray("x,y\n\"a,b\",\"say \"\"hi\"\"\"\n\"line1\r\nline2\",\"cr\ronly\"")
        << Rows{{u"x"_s, u"y"_s}, {u"a,b"_s, u"say \"hi\""_s}, {u"line1\r\nline2"_s, u"cr\ronly"_s}};
    // A blank line is a row with one empty cell, so rows keep their position; the empty input
    // below gives no row.
    QTest::newRow("blank line between rows") << QByteArray("a\n\nb") << Rows{{u"a"_s}, {u""_s}, {u"b"_s}};
    QTest::newRow("empty cells kept") << QByteArray(",,\n") << Rows{{u""_s, u""_s, u""_s}};
    QTest::newRow("empty input") << QByteArray() << Rows{};
    QTest::newRow("Devanagari") << (u"नाम\nराम"_s).toUtf8() << Rows{{u"नाम"_s}, {u"राम"_s}};
}

void TestCsvCodec::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, expected);
    QCOMPARE(CsvCodec::parse(bytes), expected);
}

void TestCsvCodec::parseRejectsBadInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("maxCells");
    const QString notUtf8 = u"The file is not UTF-8 text. Save it as \"CSV UTF-8\" and try again."_s;
    // The last column is the cell limit given to parse. Rows with 0 expect a message about their
    // own fault, not about the number of cells.
    QTest::newRow("not UTF-8") << QByteArray("name\n\xff\xfe Ram") << notUtf8 << qint64(0);
    QTest::newRow("Windows-1252 e acute") << QByteArray("name\r\nRam\r\nRen\xe9\r\n") << notUtf8 << qint64(0);
    // The line is the one the quote opens on, counting line breaks inside
    // earlier quoted cells and every kind of line end.
    QTest::newRow("unclosed quote")
        << QByteArray("a,b\n\"open,1")
        << u"Line 2: a double quote opens a cell that is never closed. Check the quotes on that line."_s << qint64(0);
    QTest::newRow("unclosed quote after a quoted line break")
        << QByteArray("a,b\r\n\"two\r\nlines\",1\r2,3\n4,\"x\n5,6")
        << u"Line 5: a double quote opens a cell that is never closed. Check the quotes on that line."_s << qint64(0);
    QTest::newRow("too many cells") << QByteArray("a,b,c\n1,2,3\n")
                                    << u"The file has more than 5 cells, more than an import reads. Split it into smaller files."_s
                                    << qint64(5);
}

void TestCsvCodec::parseRejectsBadInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(qint64, maxCells);
    try {
        CsvCodec::parse(bytes, maxCells);
        // QFAIL leaves the test when nothing was thrown, so input that is wrongly accepted can't
        // pass unnoticed.
        QFAIL("refused input was read");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestCsvCodec::registryTextRoundTrips()
{
    // The last cell is empty, so the text ends right after a comma. The parser has to add that
    // cell, or the row comes back one short.
    const Rows rows{{u"Name"_s, u"Note"_s}, {u"Ram, \"Jr\""_s, u"two\r\nlines"_s}, {u"सीता"_s, u""_s}};
    QCOMPARE(CsvCodec::parse(CsvCodec::registryText(rows).toUtf8()), rows);
}

void TestCsvCodec::records()
{
    // Covers a BOM before a padded header, a row shorter than the header, one longer, and one made
    // of empty cells.
    const QByteArray bytes("\xEF\xBB\xBF First Name* , Grade*,Section\r\nRam,5\r\nSita,6,B,extra\r\n,,\r\n");
    const QList<CsvRecord> recs = CsvCodec::parseRecords(bytes);
    QCOMPARE(recs.size(), 3);
    QCOMPARE(recs[0], (CsvRecord{{u"First Name*"_s, u"Ram"_s}, {u"Grade*"_s, u"5"_s}}));
    QVERIFY(!recs[0].contains(u"Section"_s)); // shorter row: no cell, not an empty one
    QCOMPARE(recs[1].value(u"Section"_s), u"B"_s);
    // Four cells meet three headers: the surplus "extra" has no key and is dropped.
    QCOMPARE(recs[1].size(), 3);
    // The cell exists and is empty, so the fallback "none" must not be returned.
    QCOMPARE(recs[2].value(u"Section"_s, u"none"_s), QString());
    QVERIFY(CsvCodec::parseRecords("only,a,header\r\n").isEmpty());
    QVERIFY(CsvCodec::parseRecords({}).isEmpty());
}

void TestCsvCodec::readRecordsFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"in.csv"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("a,b\n1,2\n");
    // Closing flushes the buffered bytes; the codec opens the file by its path and would otherwise
    // find it empty.
    f.close();
    QCOMPARE(CsvCodec::readRecordsFile(path).value(0).value(u"b"_s), u"2"_s);
    QVERIFY_THROWS_EXCEPTION(AppError, CsvCodec::readRecordsFile(dir.filePath(u"missing.csv"_s)));
}

KOLVANE_TEST_MAIN(TestCsvCodec)
#include "tst_csv_codec.moc"
