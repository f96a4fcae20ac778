/*
 * Draws three signature blocks side by side on an A4 page, extracts the text of the finished PDF
 * and checks that the captions come out unbroken and in order from left to right. Drawing happens
 * inside the callback given to PdfRenderer::toPdf, and the checks run on the bytes it returns.
 */
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/PdfText.h"
#include "common/TestMain.h"
#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfSignatureBlock.h"

using namespace Qt::Literals::StringLiterals;

class TestPdfParts : public QObject {
    Q_OBJECT
private slots:
    void signatureRowReadsLeftToRightUnderItsLines();
};

// Three blocks on one row, as the voucher and marksheet footers draw them:
// each caption sits on one line of text, in order, and the block's height
// leaves room for the caption below its rule.
void TestPdfParts::signatureRowReadsLeftToRightUnderItsLines()
{
    // The text is extracted with an outside tool, so a machine without it skips the test instead
    // of failing it.
    if (!PdfText::available())
        QSKIP("poppler-utils is not installed");
    // Captured by reference and set inside the drawing callback. If the callback did not run it
    // would stay 0 and the height check would fail.
    qreal blockHeight = 0;
    const QByteArray pdf = PdfRenderer::toPdf(PdfPageSetup{QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                           QMarginsF(40, 40, 40, 40)},
                                              [&](PdfCanvas &canvas) {
                                                  const QRectF area = canvas.contentRect();
                                                  const qreal top = area.top() + 200;
                                                  PdfSignatureBlock::draw(canvas, area.left() + 50, top,
                                                                          u"Receiver's Signature"_s);
                                                  PdfSignatureBlock::draw(canvas, area.center().x(), top,
                                                                          u"Accountant"_s);
                                                  blockHeight = PdfSignatureBlock::draw(
                                                      canvas, area.right() - 55, top, u"Principal / Authorized"_s, 110);
                                              });
    QVERIFY(blockHeight > 8);
    const PdfText::Bytes file(pdf);
    const QString text = file.text();
    // The gaps between captions may be any whitespace, but the spaces within a caption must match
    // exactly, so a caption wrapped onto a second line fails.
    QVERIFY2(text.contains(QRegularExpression(u"Receiver's Signature\\s+Accountant\\s+Principal / Authorized"_s)),
             qPrintable(text));
}

KOLVANE_TEST_MAIN(TestPdfParts)
#include "tst_pdf_parts.moc"
