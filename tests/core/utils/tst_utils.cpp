/*
 * Exercises the shared helpers: the rotating log, file name cleaning, money and decimal text, the
 * rules for typed input, continuations tied to a page's lifetime, and row lists that hand replaced
 * rows back. The log tests depend on a folder override set before each test and cleared after it.
 * The money tests run one value through several formatters and parsers, so that these must agree
 * with each other. The continuation tests play the UI thread themselves: queued steps run when the
 * test processes events, and several checks rely on that order.
 */
#include <atomic>
#include <limits>
#include <thread>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent>

#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "core/utils/AppLogger.h"
#include "core/utils/Await.h"
#include "core/utils/Decimal.h"
#include "core/utils/DeviceInfoUtil.h"
#include "core/utils/FileNames.h"
#include "core/utils/IndexedRows.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"

using namespace Qt::StringLiterals;

class UtilsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstLineCreatesFolderAndFile();
    void rotatesOnlyAboveOneMebibyte_data();
    void rotatesOnlyAboveOneMebibyte();
    void concurrentWritersKeepLinesWhole();
    void appVersionComesFromTheBuild();
    void fileNamePartsStayInTheirFolder_data();
    void fileNamePartsStayInTheirFolder();
    void moneyTextsRoundTrip_data();
    void moneyTextsRoundTrip();
    void groupedAndFixedTextsAgree_data();
    void groupedAndFixedTextsAgree();
    void decimalArithmeticIsExact();
    void decimalPlainText_data();
    void decimalPlainText();
    void typedFigures_data();
    void typedFigures();
    void moneyOutsideTheBoundIsRefused_data();
    void moneyOutsideTheBoundIsRefused();
    void typedTexts_data();
    void typedTexts();
    void continuationsOutliveTheirPage();
    void continuationAttachedAsTheJobFinishesRunsOnce_data();
    void continuationAttachedAsTheJobFinishesRunsOnce();
    void replacedRowsGoBackToTheirReader();

private:
    QString currentFile() const { return m_folder + QStringLiteral("/debug_logs.txt"); }
    QString rotatedFile() const { return m_folder + QStringLiteral("/debug_logs_OLD.txt"); }
    // A file that can't be opened reads as empty, so a missing file and an empty one look alike to
    // the caller.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // QVERIFY and QCOMPARE contain a bare return, so this helper has to be void. The QFile closes
    // at the end of the scope, which puts the bytes on disk before the logger looks at the size.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

// Runs before each test and each data row. Assigning the new QTemporaryDir deletes the previous
// one with its files, so no row sees the log of another. The log folder lies two levels below it
// and isn't created here.
void UtilsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->filePath(QStringLiteral("docs/kolvane_logs"));
    AppLogger::setFolderOverride(m_folder);
}

void UtilsTest::cleanup()
{
    AppLogger::setFolderOverride({});
}

// Neither "docs" nor "kolvane_logs" exists yet, so the first call has to create both levels. A
// message with a line break gets one time stamp, at its start, and one final newline.
void UtilsTest::firstLineCreatesFolderAndFile()
{
    QVERIFY(!QFileInfo::exists(m_folder));
    AppLogger::log(QStringLiteral("LOGIN_ATTEMPT: email=a@b.np\nsecond line"));
    const QString text = QString::fromUtf8(read(currentFile()));
    static const QRegularExpression line(
        QStringLiteral(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] LOGIN_ATTEMPT: email=a@b.np\nsecond line\n$)"));
    QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
}

void UtilsTest::rotatesOnlyAboveOneMebibyte_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("rotates");
    QTest::newRow("exactly 1 MiB stays") << qint64(1'048'576) << false;
    QTest::newRow("one byte more rotates") << qint64(1'048'577) << true;
}

// The size is checked before the new line is added: at 1,048,576 bytes the line still goes into
// the full file, at 1,048,577 that file is moved first. The rotated file starts with known
// content, which shows whether it was replaced or left alone.
void UtilsTest::rotatesOnlyAboveOneMebibyte()
{
    QFETCH(qint64, size);
    QFETCH(bool, rotates);
    QVERIFY(QDir().mkpath(m_folder));
    const QByteArray old(size, 'x');
    write(currentFile(), old);
    write(rotatedFile(), QByteArrayLiteral("previous rotation"));

    AppLogger::log(QStringLiteral("next"));

    const QByteArray current = read(currentFile());
    QVERIFY(current.endsWith("] next\n"));
    if (rotates) {
        QCOMPARE(read(rotatedFile()), old);
        // The old content is all "x", so a leading bracket proves that the current file was
        // started afresh with the time stamp.
        QVERIFY(current.startsWith('['));
    } else {
        QCOMPARE(read(rotatedFile()), QByteArrayLiteral("previous rotation"));
        QVERIFY(current.startsWith(old));
    }
}

void UtilsTest::concurrentWritersKeepLinesWhole()
{
    // Large lines force several rotations while four threads write.
    const QString payload(20'000, u'y');
    QList<QFuture<void>> writers;
    for (int t = 0; t < 4; ++t) {
        // The writer's number is captured by value, because the loop variable changes while the
        // jobs run.
        writers << QtConcurrent::run([t, payload] {
            for (int i = 0; i < 60; ++i)
                AppLogger::log(QStringLiteral("w%1 ").arg(t) + payload);
        });
    }
    for (auto &w : writers)
        w.waitForFinished();
    // Each rotation replaces the older file, so just the last two are left and early lines may be
    // gone. The test therefore checks that the surviving lines are whole, not how many there are.
    const QByteArray all = read(rotatedFile()) + read(currentFile());
    const QList<QByteArray> lines = all.split('\n');
    QCOMPARE(lines.last(), QByteArray());
    // 22 is the time stamp in brackets plus a space, 3 is the writer's mark such as "w0 ", and the
    // rest is the payload at one byte per character. Two interleaved writes would give a line of
    // another length.
    for (qsizetype i = 0; i < lines.size() - 1; ++i)
        QCOMPARE(lines[i].size(), qsizetype(22 + 3 + 20'000));
    // A file at exactly the limit may still take one more line, hence the allowance of one line
    // and its newline.
    QVERIFY(QFileInfo(currentFile()).size() <= AppLogger::kRotateAbove + 22 + 3 + 20'000 + 1);
}

void UtilsTest::appVersionComesFromTheBuild()
{
    QCOMPARE(DeviceInfoUtil::getAppVersion(), QStringLiteral(KOLVANE_VERSION));
    QVERIFY(QRegularExpression(QStringLiteral(R"(^\d+\.\d+\.\d+$)")).match(DeviceInfoUtil::getAppVersion()).hasMatch());
}

void UtilsTest::fileNamePartsStayInTheirFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << QStringLiteral("Ram Bahadur") << QStringLiteral("Ram Bahadur");
    QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a_b");
    // Each refused character becomes one underscore, and the dots stay: without a slash they can't
    // climb out of the folder.
    QTest::newRow("climbs") << QStringLiteral("../../etc") << QStringLiteral(".._.._etc");
    QTest::newRow("windows") << QStringLiteral("C:\\x*?\"<>|") << QStringLiteral("C__x______");
    QTest::newRow("control") << QStringLiteral("a\tb\nc") << QStringLiteral("a_b_c");
    QTest::newRow("devanagari") << QStringLiteral("राम") << QStringLiteral("राम");
}

void UtilsTest::fileNamePartsStayInTheirFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(FileNames::safePart(name), safe);
}

void UtilsTest::moneyTextsRoundTrip_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shortest");
    QTest::addColumn<QString>("grouped");
    QTest::addColumn<QString>("thousands");
    QTest::newRow("zero") << 0.0 << u"0.0"_s << u"0.00"_s << u"0.00"_s;
    QTest::newRow("half a rupee") << 0.5 << u"0.5"_s << u"0.50"_s << u"0.50"_s;
    QTest::newRow("999.99") << 999.99 << u"999.99"_s << u"999.99"_s << u"999.99"_s;
    // The two grouped forms part from here on: `grouped` sets off the last three digits and then
    // pairs, `thousands` sets off threes throughout.
    QTest::newRow("one lakh") << 100000.0 << u"100000.0"_s << u"1,00,000.00"_s << u"100,000.00"_s;
    QTest::newRow("250000") << 250000.0 << u"250000.0"_s << u"2,50,000.00"_s << u"250,000.00"_s;
    QTest::newRow("ten lakh") << 1000000.0 << u"1000000.0"_s << u"10,00,000.00"_s << u"1,000,000.00"_s;
    QTest::newRow("99999999.99") << 99999999.99 << u"99999999.99"_s << u"9,99,99,999.99"_s << u"99,999,999.99"_s;
    QTest::newRow("99,99,99,999.99") << 999999999.99 << u"999999999.99"_s << u"99,99,99,999.99"_s
                                     << u"999,999,999.99"_s;
    QTest::newRow("negative") << -1500.75 << u"-1500.75"_s << u"-1,500.75"_s << u"-1,500.75"_s;
    QTest::newRow("negative below a rupee") << -0.5 << u"-0.5"_s << u"-0.50"_s << u"-0.50"_s;
}

void UtilsTest::moneyTextsRoundTrip()
{
    QFETCH(double, value);
    QFETCH(QString, shortest);
    QTEST(MoneyText::shortest(value), "shortest");
    QTEST(MoneyText::grouped(value, 2), "grouped");
    QTEST(MoneyText::thousands(value, 2), "thousands");
    // The program reads back what it writes: a form pre-filled with the
    // amount saves it unchanged.
    if (value >= 0)
        QCOMPARE(MoneyText::parse(shortest), std::optional<double>(value));
    const std::optional<Decimal> exact = Decimal::fromText(shortest);
    QVERIFY(exact);
    // The value goes from text to Decimal to double and back without loss, and both overloads of
    // each formatter must give the same text.
    QCOMPARE(exact->toDouble(), value);
    QCOMPARE(Decimal::fromDouble(value), exact);
    QCOMPARE(MoneyText::shortest(*exact), shortest);
    QTEST(MoneyText::grouped(*exact, 2), "grouped");
    QTEST(MoneyText::thousands(*exact, 2), "thousands");
}

void UtilsTest::groupedAndFixedTextsAgree_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("fixed");
    QTest::newRow("past paisa in a double") << 12345678901234.2 << u"12345678901234.20"_s;
    // The literal is 2^53 + 1, which a double can't hold; it is rounded to ...992 before the
    // formatter sees it, so that is the right text.
    QTest::newRow("past rupees in a double") << 9007199254740993.0 << u"9007199254740992.00"_s;
    QTest::newRow("negative") << -98765432109876.4 << u"-98765432109876.40"_s;
    // As a double 2.675 lies slightly below the half, and rounding the binary value would give
    // 2.67. The expected 2.68 requires rounding the shortest decimal text.
    QTest::newRow("a half") << 2.675 << u"2.68"_s;
}

void UtilsTest::groupedAndFixedTextsAgree()
{
    QFETCH(double, value);
    QTEST(MoneyText::fixed(value, 2), "fixed");
    // Commas must be the sole difference between the forms. If one of them rounded in its own way,
    // a value like 2.675 would show it.
    for (int decimals : {0, 2}) {
        QCOMPARE(MoneyText::grouped(value, decimals).remove(u','), MoneyText::fixed(value, decimals));
        QCOMPARE(MoneyText::thousands(value, decimals).remove(u','), MoneyText::fixed(value, decimals));
    }
}

void UtilsTest::decimalArithmeticIsExact()
{
    // The optional is dereferenced without a check, so pass this helper just texts that fromText
    // accepts.
    const auto d = [](const char *text) { return *Decimal::fromText(QString::fromLatin1(text)); };
    // In doubles these are 119.99999999999999 and 2.4749999999999996.
    QCOMPARE((d("45.3") + d("36.4") + d("38.3")).toPlainText(), u"120"_s);
    // 39.6 / 16 is exactly 2.475, a half at the third place, so it goes up to 2.48. Likewise -1 /
    // 8 is -0.125 and moves away from zero to -0.13.
    QCOMPARE(MoneyText::fixed(Decimal::quotient(d("39.6"), d("16"), 2), 2), u"2.48"_s);
    QCOMPARE(MoneyText::fixed(Decimal::quotient(d("2"), d("3"), 2), 2), u"0.67"_s);
    QCOMPARE(MoneyText::fixed(Decimal::quotient(d("-1"), d("8"), 2), 2), u"-0.13"_s);
    QCOMPARE((d("0.5") * d("3.6")).toPlainText(), u"1.8"_s);
    QCOMPARE(d("1000.1") - d("1000.095"), d("0.005"));
    // Half away from zero, once, on the decimal value.
    QCOMPARE(d("2.675").rounded(2), d("2.68"));
    QCOMPARE(d("-2.5").rounded(0), d("-3"));
    // Rounding in steps would turn this into 0.005 and then 0.01; a single rounding gives 0.
    QCOMPARE(d("0.004999999").rounded(2), d("0"));
    // 40 % of 299.7 is 119.88: on the line, not below it.
    QCOMPARE(Decimal::compareProducts(d("119.88"), Decimal(100), d("40"), d("299.7")), 0);
    // A stored double reads as its shortest text: 0.1 + 0.2 is 0.3 to nine places.
    QCOMPARE(Decimal::fromDouble(0.1 + 0.2), d("0.3"));

    // Plain decimal text takes no commas, unlike the typed figures of InputRules. The last entry
    // has 21 whole digits, one more than the largest figure in decimalPlainText_data.
    for (const QString &text : {u""_s, u"-"_s, u"."_s, u"1e3"_s, u"1,500"_s, u"1.2.3"_s, u"12a"_s,
                                u"100000000000000000000"_s})
        QVERIFY2(!Decimal::fromText(text), qPrintable(text));
    QVERIFY(!Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
    QVERIFY(!Decimal::fromDouble(1e20));
    QVERIFY(!MoneyText::parseDecimal(u"-5"_s)); // typed amounts carry no sign
    // Bad text gives an empty optional, but arithmetic has no such way out: the product, 10^32,
    // and the division by a default Decimal both throw.
    QVERIFY_THROWS_EXCEPTION(AppError, d("10000000000000000") * d("10000000000000000"));
    QVERIFY_THROWS_EXCEPTION(AppError, Decimal::quotient(d("1"), Decimal(), 2));
}

void UtilsTest::decimalPlainText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("plain");
    QTest::newRow("zero") << u"0.000"_s << u"0"_s;
    QTest::newRow("negative zero") << u"-0"_s << u"0"_s;
    QTest::newRow("whole") << u"100000"_s << u"100000"_s;
    QTest::newRow("inner zero kept") << u"12.050"_s << u"12.05"_s;
    QTest::newRow("ninth place") << u"0.000000001"_s << u"0.000000001"_s;
    QTest::newRow("negative fraction") << u"-0.5"_s << u"-0.5"_s;
    // This row and the next lie on either side of 2^64, where the whole part stops fitting an
    // unsigned 64-bit integer and printing is likeliest to lose digits.
    QTest::newRow("largest 64-bit whole") << u"18446744073709551615.25"_s << u"18446744073709551615.25"_s;
    QTest::newRow("past 64 bits") << u"-18446744073709551616"_s << u"-18446744073709551616"_s;
    QTest::newRow("largest figure") << u"99999999999999999999.999999999"_s << u"99999999999999999999.999999999"_s;
}

void UtilsTest::decimalPlainText()
{
    QFETCH(QString, typed);
    const std::optional<Decimal> value = Decimal::fromText(typed);
    QVERIFY(value);
    QTEST(value->toPlainText(), "plain");
}

// "" in `value` is a figure refused; the text otherwise is the value read.
void UtilsTest::typedFigures_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << u"30000"_s << false << u"30000"_s;
    QTest::newRow("spaces around") << u" 12.5 "_s << false << u"12.5"_s;
    QTest::newRow("thousands") << u"30,000"_s << false << u"30000"_s;
    // Commas may follow either system, by threes or by lakhs, but one figure has to keep to a
    // single system throughout.
    QTest::newRow("lakh") << u"1,00,000"_s << false << u"100000"_s;
    QTest::newRow("crore") << u"12,34,56,789.50"_s << false << u"123456789.5"_s;
    QTest::newRow("by threes") << u"100,000"_s << false << u"100000"_s;
    QTest::newRow("million") << u"1,234,567"_s << false << u"1234567"_s;
    QTest::newRow("grouped with paisa") << u"1,234.50"_s << false << u"1234.5"_s;
    QTest::newRow("point first") << u".5"_s << false << u"0.5"_s;
    QTest::newRow("signed") << u"-1,500"_s << true << u"-1500"_s;
    QTest::newRow("sign on an unsigned field") << u"-5"_s << false << QString();
    QTest::newRow("empty") << u""_s << false << QString();
    QTest::newRow("word") << u"abc"_s << false << QString();
    // Signed is set here so that the word itself is refused, not a missing permission for a sign.
    // The plus row does the same: a signed field takes a minus but no plus.
    QTest::newRow("inf") << u"inf"_s << true << QString();
    QTest::newRow("NaN") << u"NaN"_s << true << QString();
    QTest::newRow("exponent") << u"1e3"_s << false << QString();
    QTest::newRow("plus") << u"+5"_s << true << QString();
    QTest::newRow("comma every digit") << u"1,0,0"_s << false << QString();
    QTest::newRow("last group of two") << u"12,34"_s << false << QString();
    QTest::newRow("mixed groups") << u"1,000,00,000"_s << false << QString();
    QTest::newRow("first group of four") << u"1000,000"_s << false << QString();
    // By threes the group "45" is too short, and by lakhs the first group "123" is too long, so
    // neither reading fits.
    QTest::newRow("lakh after three") << u"123,45,678"_s << false << QString();
    QTest::newRow("leading comma") << u",500"_s << false << QString();
    QTest::newRow("comma in paisa") << u"1.000,5"_s << false << QString();
    QTest::newRow("space inside") << u"30 000"_s << false << QString();
    QTest::newRow("two points") << u"1.2.3"_s << false << QString();
    QTest::newRow("point alone") << u"."_s << false << QString();
}

void UtilsTest::typedFigures()
{
    QFETCH(QString, typed);
    QFETCH(bool, isSigned);
    QFETCH(QString, value);
    const auto read = InputRules::parseNumber(typed, isSigned ? InputRules::Sign::Signed : InputRules::Sign::NonNegative);
    // A refused figure is mapped to an empty string, which no accepted figure prints as, so one
    // column can hold both outcomes.
    QCOMPARE(read ? read->toPlainText() : QString(), value);
}

// The message the clerk reads, or "" where the amount is stored.
void UtilsTest::moneyOutsideTheBoundIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QString>("message");
    QTest::newRow("largest") << u"99,99,99,999.99"_s << false << QString();
    QTest::newRow("zero") << u"0"_s << false << QString();
    QTest::newRow("lowest signed") << u"-999999999.99"_s << true << QString();
    QTest::newRow("a paisa more")
        << u"1000000000"_s << false << u"Basic Salary: 1000000000 is more than 99,99,99,999.99"_s;
    // 26 digits are more than Decimal reads, yet the clerk must be told that the figure is too
    // large, not that it is no number.
    QTest::newRow("ten to the 25")
        << u"10000000000000000000000000"_s << false
        << u"Basic Salary: 10000000000000000000000000 is more than 99,99,99,999.99"_s;
    // The message depends on the sign rule: an unsigned field names 0 as its lower bound, a signed
    // one the negative of the upper bound.
    QTest::newRow("minus one") << u"-1"_s << false << u"Basic Salary: -1 is below 0"_s;
    QTest::newRow("signed a paisa below")
        << u"-1,00,00,00,000"_s << true << u"Basic Salary: -1000000000 is below -99,99,99,999.99"_s;
    QTest::newRow("inf") << u"inf"_s << false << u"Basic Salary: \"inf\" is not a number"_s;
    QTest::newRow("NaN") << u"NaN"_s << true << u"Basic Salary: \"NaN\" is not a number"_s;
    QTest::newRow("word") << u"abc"_s << false << u"Basic Salary: \"abc\" is not a number"_s;
    QTest::newRow("empty") << u" "_s << false << u"Basic Salary: a figure is required"_s;
    // A paisa is the smallest amount: a third decimal is refused, not rounded.
    QTest::newRow("two decimals, grouped") << u"1,00,000.25"_s << false << QString();
    // Zeros past the second decimal add no value, so the count of decimals must leave them out.
    QTest::newRow("zeros past the paisa") << u"1500.500"_s << false << QString();
    QTest::newRow("a third decimal") << u"5000.005"_s << false << u"Basic Salary: 5000.005 has more than two decimals"_s;
    QTest::newRow("a tenth decimal")
        << u"0.0000000001"_s << false << u"Basic Salary: 0.0000000001 has more than two decimals"_s;
}

void UtilsTest::moneyOutsideTheBoundIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(bool, isSigned);
    QFETCH(QString, message);
    const InputRules::Sign sign = isSigned ? InputRules::Sign::Signed : InputRules::Sign::NonNegative;
    // Stays empty when nothing is thrown, which matches the empty message of the accepted rows.
    QString shown;
    try {
        InputRules::money(u"Basic Salary"_s, typed, sign);
    } catch (const AppError &e) {
        shown = e.message();
    }
    QCOMPARE(shown, message);

    // A stored double meets the same bound, and NaN and infinity too.
    const double asDouble = typed.trimmed() == u"NaN"_s ? std::numeric_limits<double>::quiet_NaN()
        : typed.trimmed() == u"inf"_s                   ? std::numeric_limits<double>::infinity()
                                                        : QString(typed).remove(u',').toDouble();
    // A word or a blank has no double that stands for it, so the second half doesn't apply.
    if (typed.trimmed() == u"abc"_s || typed.trimmed().isEmpty())
        return;
    bool refused = false;
    try {
        InputRules::checkMoney(u"Basic Salary"_s, asDouble, sign);
    } catch (const AppError &e) {
        refused = e.message().startsWith(u"Basic Salary: "_s);
    }
    // Just the verdict is compared, not the wording. Since the third-decimal rows expect refusal
    // as well, checkMoney has to find surplus decimals in a double.
    QCOMPARE(refused, !message.isEmpty());
}

void UtilsTest::typedTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<QString>("message");
    QTest::newRow("name") << u"Sita Sharma"_s << false << QString();
    QTest::newRow("Devanagari") << u"सीता शर्मा"_s << false << QString();
    QTest::newRow("200 characters") << QString(200, u'a') << false << QString();
    // Each of these characters takes two UTF-16 units, so the QString has a size of 400. It passes
    // because the limit counts characters, not units.
    QTest::newRow("200 beyond the basic plane") << QString::fromUcs4(std::u32string(200, U'\U0001F600').c_str(), 200)
                                               << false << QString();
    QTest::newRow("201 characters") << QString(201, u'a') << false << u"First Name: longer than 200 characters"_s;
    // The literal operator receives the length, so the NUL stays in the string instead of ending
    // it.
    QTest::newRow("NUL") << u"Sita\0"_s << false << u"First Name: holds a control character"_s;
    QTest::newRow("NUL where lines are allowed") << u"a\0b"_s << true << u"First Name: holds a control character"_s;
    QTest::newRow("escape") << u"a\x1b[2J"_s << false << u"First Name: holds a control character"_s;
    QTest::newRow("line break") << u"a\nb"_s << false << u"First Name: holds a control character"_s;
    QTest::newRow("tab") << u"a\tb"_s << false << u"First Name: holds a control character"_s;
    // Multi-line text admits CR, LF and tab; the NUL row above shows that other control characters
    // remain refused.
    QTest::newRow("lines where allowed") << u"Ward 4\r\nKathmandu\tNepal"_s << true << QString();
}

void UtilsTest::typedTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, multiLine);
    QFETCH(QString, message);
    QString shown;
    try {
        InputRules::checkText(u"First Name"_s, text, multiLine ? InputRules::Lines::Multi : InputRules::Lines::Single);
    } catch (const AppError &e) {
        shown = e.message();
    }
    QCOMPARE(shown, message);
}

// A page closed before its job finishes on another thread, or as it does:
// the answer is dropped (the page is never touched once freed). A live page
// gets its answer on the UI thread, and a step that must give a value fails
// once its page is gone.
void UtilsTest::continuationsOutliveTheirPage()
{
    int ran = 0;
    int awaited = 0;
    for (int i = 0; i < 200; ++i) {
        auto *page = new QObject;
        QPromise<int> job;
        job.start();
        QFuture<int> answer = job.future();
        // A future takes one continuation: the two ways take turns.
        if (i % 2 == 0)
            onUi(answer).then(whileAlive(page, [&ran](int) { ++ran; }));
        else
            await(answer, [&awaited](int) { ++awaited; }, [&awaited](std::exception_ptr) { ++awaited; }, page);
        const bool closedFirst = i % 4 < 2;
        if (closedFirst)
            delete page;
        std::atomic<bool> go = false;
        // The worker spins until the flag is set, so that in half of the rounds finishing the job
        // and deleting the page happen as close together as possible. The promise is moved in,
        // because it can't be copied.
        std::thread worker([&go, job = std::move(job)]() mutable {
            while (!go)
                std::this_thread::yield();
            job.addResult(1);
            job.finish();
        });
        go = true;
        if (!closedFirst)
            delete page;
        // Joining first means the job has finished and its step is queued before events are
        // processed. It also keeps `go`, which the thread holds by reference, alive long enough.
        worker.join();
        QCoreApplication::processEvents();
    }
    // Zero is right even where the job finished before the page was deleted: the step waits for
    // the UI thread, which deletes the page before it processes events. The error callback counts
    // too, so a dropped answer mustn't be reported as a failure.
    QCOMPARE(ran, 0);
    QCOMPARE(awaited, 0);

    // A chain built on a pool thread is attached whole before the UI thread
    // can finish it, and its steps run on the UI thread.
    QObject page;
    QThread *ranOn = nullptr;
    QFuture<int> answer = QtConcurrent::run([] { return 7; });
    // Waiting here blocks the UI thread until both steps are attached. They run later, when
    // QTRY_COMPARE processes events: 7 is doubled to 14 and then stored.
    QtConcurrent::run([answer, &page, &ranOn, &ran] {
        onUi(answer)
            .then(whileAlive(&page, [](int value) { return value * 2; }))
            .then(whileAlive(&page, [&ranOn, &ran](int value) {
                ranOn = QThread::currentThread();
                ran = value;
            }));
    }).waitForFinished();
    QTRY_COMPARE(ran, 14);
    QCOMPARE(ranOn, qApp->thread());
    // A step that must give a value fails once its page is gone, so the steps after it do nothing.
    auto *gone = new QObject;
    QPromise<int> step;
    step.start();
    QFuture<int> failed = onUi(step.future()).then(whileAlive(gone, [](int v) { return v + 1; }));
    // The page is deleted before the result exists, so the step is certain to find it gone.
    delete gone;
    step.addResult(1);
    step.finish();
    QTRY_VERIFY(failed.isFinished());
    QVERIFY_THROWS_EXCEPTION(AppError, failed.result());
}

// The finishing thread held between its two halves (Qt marks the future
// finished, then runs the continuation stored on it) while the UI thread
// attaches its steps: each runs once, with the job's value or its error.
void UtilsTest::continuationAttachedAsTheJobFinishesRunsOnce_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("seen");
    QTest::newRow("value") << u"value"_s << u"ok 5"_s;
    QTest::newRow("error") << u"error"_s << u"failed: The row is locked."_s;
}

void UtilsTest::continuationAttachedAsTheJobFinishesRunsOnce()
{
    QFETCH(QString, outcome);
    QFETCH(QString, seen);
    struct HeldFinish : QFutureInterface<int> {
        // Calling the base class version marks the future finished without running the
        // continuation, which the int version would do as well. That opens the gap in which the
        // steps are attached.
        void markFinished() { QFutureInterfaceBase::reportFinished(); }
        void runStored() { runContinuation(); }
    };
    for (bool throughAwait : {true, false}) {
        HeldFinish job;
        job.reportStarted();
        if (outcome == u"value")
            job.reportResult(5);
        else
            job.reportException(std::make_exception_ptr(AppError(u"The row is locked."_s)));
        job.markFinished();

        QObject page;
        QStringList calls;
        // An exception_ptr can't be inspected directly; rethrowing it is the way to reach the
        // message.
        const auto failText = [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                return u"failed: "_s + QString::fromUtf8(e.what());
            }
        };
        if (throughAwait) {
            await(
                job.future(), [&calls](int v) { calls << u"ok %1"_s.arg(v); },
                [&calls, failText](std::exception_ptr e) { calls << failText(e); }, &page);
        } else {
            onUi(job.future())
                .then(whileAlive(&page, [&calls](int v) { calls << u"ok %1"_s.arg(v); }))
                .onFailed(whileAlive(&page, [&calls](const std::exception &e) {
                    calls << u"failed: "_s + QString::fromUtf8(e.what());
                }));
        }
        // The steps were attached to a future already marked finished, so they may have been
        // started then. Running the stored continuation now must not start them a second time.
        job.runStored();
        QTRY_COMPARE(calls.size(), 1);
        // QTRY_COMPARE stops as soon as one call has arrived. Delivering what is still queued lets
        // a duplicate show up before the final comparison.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(calls, QStringList{seen});
    }
}

void UtilsTest::replacedRowsGoBackToTheirReader()
{
    // Stands in for the source of the rows and records each list it is given back. It is declared
    // before the list that uses it, so it is destroyed after it.
    struct Reader {
        QList<QList<int>> released;
        QFuture<void> release(QList<int> rows)
        {
            released << rows;
            return QtFuture::makeReadyFuture();
        }
    } reader;
    IndexedRows<int> list(2);
    list.releaseTo(reader);
    list.setRows({1, 2, 3});
    // The predicate receives a position, not a row: this hides position 1, the value 2. The hidden
    // row must still be returned with its load.
    list.filter([](qsizetype p) { return p != 1; });
    list.setRows({4, 5});
    // The first load went back whole; the list shows the second.
    QCOMPARE(reader.released, (QList<QList<int>>{{}, {1, 2, 3}}));
    QCOMPARE(list.rows(), (QList<int>{4, 5}));
    // Both new rows match, so the earlier filter is not applied to the new load; it would have
    // hidden the 5 at position 1.
    QCOMPARE(list.matchCount(), 2);
}

KOLVANE_TEST_MAIN(UtilsTest)
#include "tst_utils.moc"
