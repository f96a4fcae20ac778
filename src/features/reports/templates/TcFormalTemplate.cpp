/*
 * Lays out a one-page certificate on a PdfCanvas from two property maps, one for the school and
 * one for the student. Drawing runs from the top down with a running y: each heading helper
 * returns the height it used, and that is added before the next call. The foot is placed from the
 * bottom of the frame instead, so its position does not depend on how long the paragraph is. The
 * wording helpers conduct and reason feed that paragraph.
 */
#include "features/reports/templates/TcFormalTemplate.h"

#include <QPainter>

#include "core/pdf/PdfCanvas.h"
#include "features/reports/templates/DocumentText.h"

using namespace Qt::StringLiterals;
using DocumentText::printed;

QString TcFormalTemplate::conduct(const QVariantMap &student)
{
    // The inner lookup supplies the fallback of the outer one, so the order of preference reads
    // from the outside in.
    return printed(student, u"selected_conduct"_s, printed(student, u"conduct"_s, u"GOOD"_s));
}

QString TcFormalTemplate::reason(const QVariantMap &student)
{
    return printed(student, u"selected_reason"_s, printed(student, u"reason_for_leaving"_s, u"N/A"_s));
}

void TcFormalTemplate::buildWidget(PdfCanvas &canvas, const QColor &primary, const QVariantMap &school,
                                   const QVariantMap &student)
{
    constexpr qreal frameWidth = 2;
    constexpr qreal pad = 30;
    // Frame and padding are already taken off this rectangle; every position below is measured
    // from it, not from the page.
    const QRectF inner = DocumentText::framedPage(canvas, primary, frameWidth, pad);
    QPainter &painter = canvas.painter();
    const qreal left = inner.left();
    const qreal width = inner.width();
    qreal y = inner.top();
    y += DocumentText::centredLogo(canvas, school, inner.center().x(), y, 70);
    y += 10;
    y += DocumentText::centredLine(canvas, printed(school, u"name"_s).toUpper(), 22, true, primary, left, width, y);
    y += DocumentText::centredLine(canvas, printed(school, u"address"_s), 12, false, Qt::black, left, width, y);
    y += DocumentText::centredLine(canvas, u"Contact: "_s + printed(school, u"phone"_s), 10, false, Qt::black, left,
                                   width, y);
    y += 10;
    y += DocumentText::centredLine(canvas, u"TRANSFER CERTIFICATE"_s, 18, true, Qt::black, left, width, y, true);
    y += 40;

    const DocumentText::Pronouns words = DocumentText::pronounsOf(student);
    // The pieces are joined as they stand, so the spaces and full stops between them have to be
    // part of the texts. U+2028 is a line separator: two in a row leave an empty line while the
    // text stays one paragraph.
    const QList<DocumentText::Piece> text{
        {u"This is to certify that "_s, 13},
        {printed(student, u"name"_s) + u' ', 13, true},
        {words.childOf + u' ', 13},
        {printed(student, u"father_name"_s) + u' ', 13, true},
        {u"was a student of this institution in "_s, 13},
        {u"Grade "_s + printed(student, u"grade"_s) + u' ', 13, true},
        {u"under Roll No. "_s, 13},
        {printed(student, u"roll_no"_s) + u". "_s, 13, true},
        {u"\u2028\u2028"_s + words.subject + u" left this school on "_s, 13},
        {printed(student, u"date_of_leaving"_s) + u' ', 13, true},
        {u"due to "_s, 13},
        {reason(student) + u". "_s, 13, true},
        {u"\u2028\u2028During "_s + words.possessive + u" stay, "_s + words.possessive + u" conduct was found to be "_s, 13},
        {conduct(student) + u'.', 13, true},
    };
    DocumentText::paragraph(canvas, text, QRectF(left, y, width, 0), Qt::AlignJustify, 5);

    const QFont dateFont = canvas.font(12);
    const QFont signFont = canvas.font(12, true);
    // One unit for the rule, a gap of 5 and one line of text; this is why the words below start at
    // top + 6.
    const qreal columnHeight = 1 + 5 + canvas.lineHeight(signFont);
    const qreal top = inner.bottom() - columnHeight;
    canvas.drawText(QRectF(left, top, width / 2, columnHeight), u"Date: "_s + printed(student, u"date_of_issue"_s),
                    dateFont, Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
    // The column widens if the words need more than 120, and the rule is then centred in it. Words
    // 140 wide give a rule set in by (140 - 120) / 2 = 10.
    const qreal columnWidth = qMax<qreal>(120, canvas.textWidth(u"Principal Seal"_s, signFont));
    const qreal columnLeft = inner.right() - columnWidth;
    const qreal lineLeft = columnLeft + (columnWidth - 120) / 2;
    painter.save();
    // Flat caps keep the rule at exactly 120, and the offset of 0.5 makes its thickness fill the
    // unit from top to top + 1.
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(lineLeft, top + 0.5), QPointF(lineLeft + 120, top + 0.5));
    painter.restore();
    canvas.drawText(QRectF(columnLeft, top + 6, columnWidth, canvas.lineHeight(signFont)), u"Principal Seal"_s, signFont,
                    Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    // The foot was drawn at fixed places, so the cursor is moved to the page's end by hand.
    canvas.advance(canvas.contentRect().bottom() - canvas.y());
}
