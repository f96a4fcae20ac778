/*
 * Turns stored values into printable text and draws the styled text, logos and frames the document
 * pages are built from. The drawing helpers take explicit positions and leave the canvas's cursor
 * alone; those that return a height leave it to the caller to add to its own y. Values go through
 * one lookup that settles missing, null and real numbers, so pages differ just in the fallback
 * they pass.
 */
#include "features/reports/templates/DocumentText.h"

#include <QPainter>
#include <QTextLayout>

#include "core/pdf/PdfCanvas.h"
#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace DocumentText {

QString printed(const QVariantMap &map, const QString &key, const QString &fallback)
{
    const QVariant value = map.value(key);
    // A missing key yields an invalid variant and a database NULL a null one. An empty stored text
    // is neither, so it is printed as empty and the fallback is not used.
    if (!value.isValid() || value.isNull())
        return fallback;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return MoneyText::shortest(value.toDouble());
    return value.toString();
}

// Bytes that cannot be decoded also give a null image, so callers need to test just isNull().
QImage logoOf(const QVariantMap &school)
{
    const QVariant logo = school.value(u"logo_image"_s);
    if (logo.typeId() == QMetaType::QImage)
        return logo.value<QImage>();
    if (logo.typeId() == QMetaType::QByteArray)
        return QImage::fromData(logo.toByteArray());
    return {};
}

void drawFitted(PdfCanvas &canvas, const QImage &image, const QRectF &box)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return;
    // The smaller ratio keeps the whole image inside the box in its own proportions. An image of
    // 200 x 100 in a 60 x 60 box gets 0.3, becomes 60 x 30 and sits 15 below the top. Small images
    // are enlarged by the same rule.
    const qreal scale = qMin(box.width() / image.width(), box.height() / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    canvas.painter().drawImage(target, image);
}

// Joins the pieces into one text with a format range for each, so that lines can break inside or
// between pieces. Of `area` just the corner and the width are read. With `draw` false the same
// layout runs for its height alone.
qreal paragraph(PdfCanvas &canvas, const QList<Piece> &pieces, const QRectF &area, Qt::Alignment align,
                qreal lineSpacing, bool draw)
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const Piece &piece : pieces) {
        QTextLayout::FormatRange range;
        // The start is the length of the text so far, so it must be read before the piece is
        // appended.
        range.start = int(text.size());
        range.length = int(piece.text.size());
        range.format.setFont(canvas.font(piece.points, piece.bold));
        range.format.setForeground(piece.color);
        formats << range;
        text += piece.text;
    }
    // The painter's device is passed so that the fonts are measured at the resolution they are
    // drawn at.
    QTextLayout layout(text, canvas.font(pieces.isEmpty() ? 12 : pieces.first().points), canvas.painter().device());
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(formats);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width comes first: it decides where the line breaks, and so its height and where the
        // next one starts.
        line.setLineWidth(area.width());
        // Spacing goes between lines and not above the first: two lines of 20 with a spacing of 6
        // make 46.
        if (height > 0)
            height += lineSpacing;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    if (draw)
        layout.draw(&canvas.painter(), area.topLeft());
    return height;
}

qreal centredLine(PdfCanvas &canvas, const QString &text, qreal points, bool bold, const QColor &color, qreal left,
                  qreal width, qreal top, bool underline)
{
    QFont font = canvas.font(points, bold);
    font.setUnderline(underline);
    // Measured with the font and width used for drawing, so the returned height matches what is on
    // the page.
    const qreal height = canvas.textHeight(text, font, width);
    canvas.drawText(QRectF(left, top, width, height), text, font, color, Qt::AlignHCenter | Qt::AlignTop);
    return height;
}

QRectF framedPage(PdfCanvas &canvas, const QColor &color, qreal frameWidth, qreal pad)
{
    QPainter &painter = canvas.painter();
    const QRectF page = canvas.contentRect();
    painter.save();
    painter.setPen(QPen(color, frameWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so the rectangle is inset by half the frame's width: a 4 point
    // pen centred 2 points in covers 0 to 4 and stays inside the content area.
    painter.drawRect(page.adjusted(frameWidth / 2, frameWidth / 2, -frameWidth / 2, -frameWidth / 2));
    painter.restore();
    return page.adjusted(frameWidth + pad, frameWidth + pad, -frameWidth - pad, -frameWidth - pad);
}

qreal centredLogo(PdfCanvas &canvas, const QVariantMap &school, qreal centreX, qreal top, qreal size)
{
    const QImage logo = logoOf(school);
    if (logo.isNull())
        return 0;
    drawFitted(canvas, logo, QRectF(centreX - size / 2, top, size, size));
    // The full square counts as used even when a wide logo fills less of its height, which keeps
    // the text below at a constant place.
    return size;
}

QString article(const QString &word)
{
    // Trimmed first so that a leading space does not decide; the empty test must come before
    // front(), which needs a character.
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("a");
    return QStringLiteral("aeiou").contains(trimmed.front().toLower()) ? QStringLiteral("an") : QStringLiteral("a");
}

Pronouns pronounsOf(const QVariantMap &student)
{
    // Case and outer spaces are ignored, so " MALE " matches. A missing value, or one other than
    // these two words, gets the double forms.
    const QString gender = student.value(QStringLiteral("gender")).toString().trimmed().toLower();
    if (gender == QLatin1String("male"))
        return {QStringLiteral("Mr."), QStringLiteral("son of"), QStringLiteral("He"), QStringLiteral("his")};
    if (gender == QLatin1String("female"))
        return {QStringLiteral("Ms."), QStringLiteral("daughter of"), QStringLiteral("She"), QStringLiteral("her")};
    return {QStringLiteral("Mr./Ms."), QStringLiteral("son/daughter of"), QStringLiteral("He/She"),
            QStringLiteral("his/her")};
}

} // namespace DocumentText
