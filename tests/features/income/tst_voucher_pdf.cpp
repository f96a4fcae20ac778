/*
 * Renders expense and income vouchers to PDF bytes from hand-built row maps, then reads the
 * documents back with poppler's command-line tools to check page counts, order, wording, placement
 * and fonts. No database is involved: the maps carry the keys that the PDF services look up.
 * PdfText::Bytes holds each generated document and gives both its text and a file path, which the
 * tests hand to pdftotext or pdffonts when plain text is not enough. Without pdftotext the whole
 * class is skipped.
 */
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "common/PdfText.h"
#include "common/TestMain.h"
#include "core/pdf/PdfCanvas.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/finance/utils/ExpensePdfService.h"
#include "features/finance/utils/OtherIncomePdfService.h"

using namespace Qt::StringLiterals;

namespace {
const QVariantMap kSchool{{u"name"_s, u"Green Valley School"_s}, {u"address"_s, u"Lalitpur"_s}, {u"phone"_s, u"01-5550000"_s}};

// Pads n to four digits so that the last eight characters of the id spell it out: n = 2 gives an
// id ending in 00000002, which the order check reads back from the voucher number. Remarks default
// to a null QVariant, as a NULL column would give.
QVariantMap expense(int n, const QVariant &remarks = QVariant())
{
    return {{u"id"_s, u"00000000-0000-4000-8000-00000000%1"_s.arg(n, 4, 10, QChar(u'0'))},
            {u"expense_date"_s, u"2024-04-13T00:00:00.000"_s},
            {u"paid_to"_s, u"Payee %1"_s.arg(n)},
            {u"reference_no"_s, u"REF-%1"_s.arg(n)},
            {u"payment_method"_s, u"Bank"_s},
            {u"amount"_s, 1000.0 + n},
            {u"remarks"_s, remarks},
            {u"category_name"_s, u"Stationery"_s}};
}

// receivedFrom is a QVariant so that a test can pass null and an empty string as different cases;
// the two print differently.
QVariantMap income(const QString &id, const QVariant &receivedFrom = u"Ram Thapa"_s)
{
    return {{u"id"_s, id},
            {u"income_date"_s, u"2024-04-13T00:00:00.000"_s},
            {u"category"_s, u"Canteen"_s},
            {u"amount"_s, 2500.0},
            {u"received_from"_s, receivedFrom},
            {u"payment_method"_s, u"Cash"_s},
            {u"reference_no"_s, QVariant()}};
}

// KOLVANE_KEEP_EXPORTS names a folder that keeps the documents for a look by eye.
void keep(const PdfText::Bytes &pdf, const QString &name)
{
    if (qEnvironmentVariableIsSet("KOLVANE_KEEP_EXPORTS")) {
        const QString target = qEnvironmentVariable("KOLVANE_KEEP_EXPORTS") + u'/' + name;
        // QFile::copy refuses to overwrite, so a document left from an earlier run has to go
        // first.
        QFile::remove(target);
        QFile::copy(pdf.path(), target);
    }
}

// Collapses the layout's runs of spaces so a line reads as words.
QString squeezed(const QString &text)
{
    // Works on a copy because replace() changes the string in place. Only spaces and tabs are
    // collapsed; line breaks stay, so text on separate lines does not merge.
    return QString(text).replace(QRegularExpression(u"[ \\t]+"_s), u" "_s);
}
} // namespace

class VoucherPdfTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void expenseVouchersNeverSplit();
    void expenseVoucherTexts();
    void incomeOnePagePerVoucher();
    void incomeTexts();
    void incomeTotalAtBottomMargin();
    void devanagariSchoolName();
};

void VoucherPdfTest::initTestCase()
{
    // A skip in initTestCase skips every test in the class, so none of them fails merely for want
    // of the tool.
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
}

void VoucherPdfTest::expenseVouchersNeverSplit()
{
    QList<QVariantMap> rows;
    // Only the second voucher has remarks, which makes the blocks unequal in height, so the page
    // break cannot be right just by assuming one fixed size.
    for (int n = 1; n <= 5; ++n)
        rows << expense(n, n == 2 ? QVariant(u"long remarks that take a line of their own"_s) : QVariant());
    const PdfText::Bytes pdf(ExpensePdfService::generateExpensePdfBytes(rows, kSchool));
    keep(pdf, u"expense-vouchers.pdf"_s);
    QCOMPARE(pdf.pages(), 2);
    QStringList order;
    for (int page = 1; page <= 2; ++page) {
        const QString text = pdf.text(page);
        // Each voucher on a page is whole: its title, number, table and signatures together.
        const int vouchers = int(text.count(u"EXPENSE VOUCHER"_s));
        // Guards the equal counts below, which would also hold on a page with no voucher at all.
        QVERIFY(vouchers > 0);
        QCOMPARE(int(text.count(u"Voucher No:"_s)), vouchers);
        QCOMPARE(int(text.count(u"Description / Category"_s)), vouchers);
        QCOMPARE(int(text.count(u"Principal / Authorized"_s)), vouchers);
        const QRegularExpression number(u"EXP-(\\w{8})"_s);
        // Numbers are gathered across both pages into one list, so the comparison after the loop
        // catches a voucher that is lost, repeated or out of order.
        for (auto it = number.globalMatch(text); it.hasNext();)
            order << it.next().captured(1);
    }
    QCOMPARE(order, (QStringList{u"00000001"_s, u"00000002"_s, u"00000003"_s, u"00000004"_s, u"00000005"_s}));
}

void VoucherPdfTest::expenseVoucherTexts()
{
    // The first row carries the marker, a large amount and a live status. The second has empty
    // remarks, no payee, no reference and a Void status, so one document covers both the filled
    // and the missing values.
    QVariantMap row = expense(7, u"[FIXED_ASSET] paid in full"_s);
    row[u"amount"_s] = 3250000.0;
    row[u"status"_s] = u"Active"_s;
    QVariantMap bare = expense(8, u""_s);
    bare[u"paid_to"_s] = QVariant();
    bare[u"reference_no"_s] = QVariant();
    bare[u"status"_s] = u"Void"_s;
    const PdfText::Bytes pdf(ExpensePdfService::generateExpensePdfBytes({row, bare}, {}));
    const QString text = squeezed(pdf.text());
    // Money as money, the remark without the internal marker, the voided voucher marked.
    QVERIFY(text.contains(u"Rs 3,250,000.00"_s));
    QVERIFY(!text.contains(u"FIXED_ASSET"_s));
    QCOMPARE(int(text.count(u"VOID"_s)), 1);
    // With a single VOID in the document, finding it after the first voucher's number shows that
    // the live voucher's heading did not get the mark.
    QVERIFY(text.indexOf(u"VOID"_s) > text.indexOf(ExpenseRepository::voucherNumber(row.value(u"id"_s).toString())));
    QVERIFY(text.contains(u"SCHOOL NAME"_s));
    // 13 April 2024 is the first day of 2081 in the Bikram Sambat calendar.
    QVERIFY(text.contains(u"Date (BS): 2081-01-01"_s));
    QVERIFY(text.contains(ExpenseRepository::voucherNumber(row.value(u"id"_s).toString())));
    // "Ph: " with nothing after it.
    QVERIFY(QRegularExpression(u"^Ph:\\s*$"_s, QRegularExpression::MultilineOption).match(pdf.text(0, false)).hasMatch());
    QVERIFY(text.contains(u"Paid To: N/A"_s));
    QVERIFY(text.contains(u"Ref No: N/A"_s));
    // Two vouchers but one label: the row whose remarks are empty leaves the line out.
    QCOMPARE(int(text.count(u"Remarks:"_s)), 1);
    QVERIFY(text.contains(u"paid in full"_s));
    QVERIFY(text.contains(u"BANK"_s));

    const PdfText::Bytes school(ExpensePdfService::generateExpensePdfBytes({row}, kSchool));
    QVERIFY(school.text().contains(u"GREEN VALLEY SCHOOL"_s));
    QVERIFY(school.text().contains(u"Ph: 01-5550000"_s));
}

void VoucherPdfTest::incomeOnePagePerVoucher()
{
    const QVariantMap a = income(u"0b6f5c3e-1d2a-4c8b-9f7e-5a1b2c3d4e5f"_s);
    const QVariantMap b = income(u"11111111-2222-4333-8444-aaaabbbbcccc"_s);
    const PdfText::Bytes one(OtherIncomePdfService::generateIncomeVoucher(a, kSchool));
    QCOMPARE(one.pages(), 1);
    // b is passed first although a's id sorts lower, so the page order must come from the list.
    // The number is built from the id's last eight characters in capitals: aaaabbbbcccc gives
    // INC-BBBBCCCC.
    const PdfText::Bytes two(OtherIncomePdfService::generateBulkIncomes({b, a}, kSchool));
    keep(two, u"income-vouchers.pdf"_s);
    QCOMPARE(two.pages(), 2);
    QVERIFY(two.text(1).contains(u"INC-BBBBCCCC"_s));
    QVERIFY(two.text(2).contains(u"INC-2C3D4E5F"_s));
    QVERIFY(!two.text(1).contains(u"INC-2C3D4E5F"_s));
}

void VoucherPdfTest::incomeTexts()
{
    // A null payer and an empty school map bring out the fallback texts. The fallbacks differ by
    // field: the payer becomes N/A while the reference number and the phone become a dash.
    const PdfText::Bytes missing(OtherIncomePdfService::generateIncomeVoucher(income(u"a1"_s, QVariant()), {}));
    const QString text = squeezed(missing.text());
    QVERIFY(text.contains(u"SCHOOL NAME"_s));
    QVERIFY(text.contains(u"Ph: -"_s));
    QVERIFY(text.contains(u"Received From: N/A"_s));
    QVERIFY(text.contains(u"Ref No: -"_s));
    QVERIFY(text.contains(u"2500.0"_s));
    QVERIFY(text.contains(u"Two Thousand Five Hundred Rupees Only"_s));
    QVERIFY(text.contains(u"TOTAL: Npr. 2500.0"_s));
    QVERIFY(text.contains(u"Date (BS): 2081-01-01"_s));

    const PdfText::Bytes empty(OtherIncomePdfService::generateIncomeVoucher(income(u"a2"_s, u""_s), kSchool));
    // An empty payer, unlike a null one, prints nothing, so the next label follows directly after
    // the colon.
    QVERIFY(QRegularExpression(u"Received From:\\s+Ref No:"_s).match(squeezed(empty.text())).hasMatch());
    const PdfText::Bytes named(OtherIncomePdfService::generateIncomeVoucher(income(u"a3"_s, u"Ram Thapa"_s), kSchool));
    QVERIFY(squeezed(named.text()).contains(u"Received From: RAM THAPA"_s));
}

void VoucherPdfTest::incomeTotalAtBottomMargin()
{
    const PdfText::Bytes pdf(OtherIncomePdfService::generateIncomeVoucher(income(u"a1"_s), kSchool));
    // Word boxes in points from the top of the 419.53-point page.
    const QString boxes = PdfText::run(u"pdftotext"_s, {u"-bbox"_s, pdf.path(), u"-"_s});
    // Captures the top and bottom edges of the word box for TOTAL:; only the second capture, the
    // bottom edge, is used.
    const QRegularExpression word(u"yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">TOTAL:"_s);
    const auto match = word.match(boxes);
    QVERIFY2(match.hasMatch(), qPrintable(boxes.left(400)));
    const double bottom = match.captured(2).toDouble();
    // The bottom edge must lie above 367.53 and at most at 387.53: no lower than the 32-point
    // margin allows, and within 20 points of it.
    QVERIFY2(bottom > 419.53 - 32 - 20 && bottom <= 419.53 - 32, qPrintable(match.captured(0)));
}

void VoucherPdfTest::devanagariSchoolName()
{
    // Without joined letters the text reads back exactly.
    const QString plain = u"नमुना आधारभूत पाठशाला"_s;
    const PdfText::Bytes plainPdf(OtherIncomePdfService::generateIncomeVoucher(income(u"a1"_s), {{u"name"_s, plain}}));
    QVERIFY2(plainPdf.text(0, false).contains(plain), qPrintable(plainPdf.text(0, false)));
    const PdfText::Bytes plainExpense(ExpensePdfService::generateExpensePdfBytes({expense(1)}, {{u"name"_s, plain}}));
    QVERIFY(plainExpense.text(0, false).contains(plain));

    // Joined letters are drawn as single glyphs that poppler cannot spell
    // back, so the name must read back as the same name drawn alone does.
    const QString name = u"श्री सरस्वती माध्यमिक विद्यालय"_s;
    const PdfText::Bytes incomePdf(OtherIncomePdfService::generateIncomeVoucher(income(u"a1"_s), {{u"name"_s, name}}));
    keep(incomePdf, u"income-devanagari.pdf"_s);
    PdfPageSetup setup;
    // Draws the name by itself, in bold, to learn how the tool spells its glyphs. That reading,
    // not the source string, is what the voucher's text must contain.
    const PdfText::Bytes alone(PdfRenderer::toPdf(setup, [&](PdfCanvas &canvas) {
        canvas.drawText(QRectF(40, 40, 400, 40), name, canvas.font(14, true), Qt::black, Qt::AlignLeft);
    }));
    const QString drawn = alone.text(0, false).trimmed();
    // An empty string is contained in any text, so without this check the next comparison could
    // pass with nothing drawn.
    QVERIFY(!drawn.isEmpty());
    QVERIFY2(incomePdf.text(0, false).contains(drawn), qPrintable(incomePdf.text(0, false)));
    const QString fonts = PdfText::run(u"pdffonts"_s, {incomePdf.path()});
    // The font list shows that the Devanagari face itself was used, which the text comparison
    // cannot tell: a substitute font could read back alike in both documents.
    QVERIFY2(fonts.contains(u"NotoSansDevanagari-Bold"_s), qPrintable(fonts));
}

KOLVANE_TEST_MAIN(VoucherPdfTest)
#include "tst_voucher_pdf.moc"
