/*
 * Draws the character certificate as one page built from two ends. The heading and the sentence
 * flow down from the top of the frame on a running y, while the date and the signature column are
 * measured up from its bottom edge. The shared helpers draw at the positions they are given and
 * return the height used, so the canvas's own cursor is moved just once, at the end.
 */
#include "features/reports/templates/CcFormalTemplate.h"

#include <QPainter>

#include "core/pdf/PdfCanvas.h"
#include "features/reports/templates/DocumentText.h"

using namespace Qt::StringLiterals;
using DocumentText::printed;

// The inner lookup serves as the fallback of the outer one, so `character` counts only when
// `selected_conduct` is missing or null.
QString CcFormalTemplate::conduct(const QVariantMap &student)
{
    return printed(student, u"selected_conduct"_s, printed(student, u"character"_s, u"EXCELLENT"_s));
}

void CcFormalTemplate::buildWidget(PdfCanvas &canvas, const QColor &primary, const QVariantMap &school,
                                   const QVariantMap &student)
{
    constexpr qreal frameWidth = 4;
    constexpr qreal pad = 35;
    // With a frame of 4 and a pad of 35 the text area starts 39 points inside the content area on
    // each side.
    const QRectF inner = DocumentText::framedPage(canvas, primary, frameWidth, pad);
    QPainter &painter = canvas.painter();
    const qreal left = inner.left();
    const qreal width = inner.width();
    qreal y = inner.top();
    // Without a logo this adds 0, so the school's name moves up by the logo's 60 points.
    y += DocumentText::centredLogo(canvas, school, inner.center().x(), y, 60);
    y += 10;
    y += DocumentText::centredLine(canvas, printed(school, u"name"_s).toUpper(), 24, true, primary, left, width, y);
    y += 20;
    y += DocumentText::centredLine(canvas, u"CHARACTER CERTIFICATE"_s, 20, true, Qt::black, left, width, y);
    y += 40;
    const QString character = conduct(student);
    const DocumentText::Pronouns words = DocumentText::pronounsOf(student);
    // The pieces are joined without separators, so each one but the last ends with its own space.
    // A conduct of "EXCELLENT" gives "has maintained an EXCELLENT character during the session."
    const QList<DocumentText::Piece> sentence{
        {u"Certified that "_s, 14},
        {words.title + u' ' + printed(student, u"name"_s) + u' ', 16, true},
        {u"has maintained "_s + DocumentText::article(character) + u' ', 14},
        {character + u' ', 14, true, primary},
        {u"character during the session."_s, 14},
    };
    // The rectangle's height stays 0 because the paragraph reads just its corner and width. The
    // returned height is not needed, as the foot row is placed from the bottom.
    DocumentText::paragraph(canvas, sentence, QRectF(left, y, width, 0), Qt::AlignHCenter, 6);

    // The foot row sits at the bottom of the frame.
    const QFont dateFont = canvas.font(12);
    const QFont signFont = canvas.font(12, true);
    // 40 points of room to sign, 1 for the line, then the label's height.
    const qreal columnHeight = 40 + 1 + canvas.lineHeight(signFont);
    const qreal top = inner.bottom() - columnHeight;
    canvas.drawText(QRectF(left, top, width / 2, columnHeight), u"Date: "_s + printed(student, u"date_of_issue"_s),
                    dateFont, Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
    // The column grows with a label wider than 150, and the line, fixed at 150, is then centred in
    // it.
    const qreal columnWidth = qMax<qreal>(150, canvas.textWidth(u"Headmaster"_s, signFont));
    const qreal columnLeft = inner.right() - columnWidth;
    const qreal lineLeft = columnLeft + (columnWidth - 150) / 2;
    painter.save();
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
    // A pen 1 point wide centred on 40.5 covers 40 to 41, just where the label begins.
    painter.drawLine(QPointF(lineLeft, top + 40.5), QPointF(lineLeft + 150, top + 40.5));
    painter.restore();
    canvas.drawText(QRectF(columnLeft, top + 41, columnWidth, canvas.lineHeight(signFont)), u"Headmaster"_s, signFont,
                    Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    // Moves the cursor to the bottom of the content area, so that the page counts as full.
    canvas.advance(canvas.contentRect().bottom() - canvas.y());
}
