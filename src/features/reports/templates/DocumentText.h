#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class PdfCanvas;

// Small drawing pieces the marksheet and certificate pages share. Thread of
// the canvas's painter.
namespace DocumentText {

// A stored value as a page prints it: a real in its shortest form with ".0"
// when whole, other values as their text; `fallback` when missing or null.
QString printed(const QVariantMap &map, const QString &key, const QString &fallback = {});

// The logo a school row carries under `logo_image` (encoded bytes or an
// image); a null image when it carries none.
QImage logoOf(const QVariantMap &school);
// The image scaled to fit the box, centred in it.
void drawFitted(PdfCanvas &canvas, const QImage &image, const QRectF &box);

// A certificate's page: a frame of `frameWidth` in `color` round the
// content area; returns the area inside it less `pad` on every side.
QRectF framedPage(PdfCanvas &canvas, const QColor &color, qreal frameWidth, qreal pad);
// The school's logo in a `size` square centred on `centreX` from `top`;
// returns the height used (0 without a logo).
qreal centredLogo(PdfCanvas &canvas, const QVariantMap &school, qreal centreX, qreal top, qreal size);

struct Piece {
    QString text;
    qreal points = 12;
    bool bold = false;
    QColor color = Qt::black;
};

// A paragraph of differently styled pieces, wrapped in `width` with
// `lineSpacing` points between lines. Returns its height; draws when `draw`.
qreal paragraph(PdfCanvas &canvas, const QList<Piece> &pieces, const QRectF &area, Qt::Alignment align,
                qreal lineSpacing, bool draw = true);

// One line of text of `points` points drawn centred in [left, left + width]
// at `top`; returns its height.
qreal centredLine(PdfCanvas &canvas, const QString &text, qreal points, bool bold, const QColor &color, qreal left,
                  qreal width, qreal top, bool underline = false);

// "a" or "an" for the word that follows ("an Excellent", "a Good").
QString article(const QString &word);

// The words a certificate uses for the student, from the stored gender
// ("Male", "Female"); both forms when it is not stored.
struct Pronouns {
    QString title;      // "Mr.", "Ms.", "Mr./Ms."
    QString childOf;    // "son of", "daughter of", "son/daughter of"
    QString subject;    // "He", "She", "He/She"
    QString possessive; // "his", "her", "his/her"
};
Pronouns pronounsOf(const QVariantMap &student);

} // namespace DocumentText
