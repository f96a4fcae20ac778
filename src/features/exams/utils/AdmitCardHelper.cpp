/*
 * Turns students, an exam schedule and optional pictures into pages of admit cards. prepare() does
 * the reading, decoding and text formatting once and yields a document of sized cards;
 * layoutCards() then flows those sizes onto pages. pageCount(), pageDrawing() and drawing() go
 * through the same placements, so preview and file agree on which card is where. drawCard() paints
 * a card in blocks from the top, with heights from blockHeights(), which prepare() also uses to
 * size the card. A change to how a block is drawn therefore needs the same change in its height.
 */
#include "features/exams/utils/AdmitCardHelper.h"

#include <algorithm>
#include <tuple>

#include <QDebug>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include "core/media/StudentMediaService.h"
#include "core/utils/AppError.h"
#include "core/utils/NepaliDateTime.h"
#include "features/exams/utils/RoutineRules.h"

using namespace Qt::StringLiterals;

// Resources of a static library are registered by hand.
static void initExamResources()
{
    // A static local is initialised once, even when several threads arrive together, so the
    // registration runs a single time. The function stays outside the namespace because
    // Q_INIT_RESOURCE does not work inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(exams);
        return true;
    }();
    Q_UNUSED(done);
}

namespace AdmitCardHelper {

namespace {
// A4 in points of 1/72 inch: 210 mm / 25.4 * 72 is about 595.28, and 297 mm gives about 841.89.
constexpr qreal kPageWidth = 595.275590551181;
constexpr qreal kPageHeight = 841.8897637795275;
constexpr qreal kMargin = 25;
constexpr qreal kGap = 12;
// 595.28 less two margins of 25 leaves 545.28; two half cards with the gap of 12 between them are
// 266.64 each.
constexpr qreal kFullWidth = kPageWidth - 2 * kMargin;
constexpr qreal kHalfWidth = (kFullWidth - kGap) / 2;
// Line height as a share of the type size: the card sizes are counted in
// tight lines, so that a 2x2 card holds eight papers and its signatures.
constexpr qreal kLine = 1.15;

const QColor kSubtitle(0x61, 0x61, 0x61);
const QColor kLabel(0x75, 0x75, 0x75);
const QColor kFrame(0xE0, 0xE0, 0xE0);
const QColor kGrid(0xEE, 0xEE, 0xEE);
const QString kSubtitleText = u"Examination Admit Card"_s;

// A template because schedule rows are QVariantMap and students are SqlRow. A missing or null
// value becomes empty text.
template<class Row>
QString text(const Row &row, const QString &key)
{
    const QVariant v = row.value(key);
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// Throws instead of returning a null image, which the document would take for no logo. The second
// argument names the picture in the message.
QImage decode(const QByteArray &bytes, const QString &what)
{
    QImage image;
    if (!image.loadFromData(bytes))
        throw AppError(u"The picture of %1 cannot be read."_s.arg(what));
    return image;
}

qreal line(qreal size) { return size * kLine; }

// One line of text in its box, cut with an ellipsis when too long.
void put(PdfCanvas &canvas, const QRectF &box, const QString &value, qreal size, bool bold, const QColor &color,
         Qt::Alignment align)
{
    QPainter &p = canvas.painter();
    const QFont font = canvas.font(size, bold);
    p.setFont(font);
    p.setPen(color);
    // The type is sized for the device, so its metrics are in page points.
    const QFontMetricsF metrics(font, p.device());
    const QString shown = metrics.elidedText(value, Qt::ElideRight, box.width());
    p.drawText(box, int(align) | Qt::TextSingleLine, shown);
}

// Heights in points, in the order the blocks stand on the card.
struct Blocks {
    qreal header, band, details, table, signatures;
};

// Adds up the same paddings and type sizes that drawCard() uses. The two must match, or text runs
// out of its block or a block is dropped for lack of room.
Blocks blockHeights(const AdmitCard &card, bool logo)
{
    Blocks b{};
    // Padding of 6 above and below the taller of the logo and the two text lines: 37 with a logo,
    // 9.2 + 5.75 + 12 = 26.95 without.
    b.header = 6 + std::max(logo ? 25.0 : 0.0, line(8) + line(5)) + 6;
    b.band = 2 + line(7) + 2;
    // The name line takes 11.2 and the other three 10.625 each, 43.075 together. A photo raises
    // that to 55, so the block is 67 high with one and 55.075 without.
    const qreal fields = (1 + line(8) + 1) + 3 * (1 + line(7.5) + 1);
    b.details = 6 + std::max(fields, card.photo ? 55.0 : 0.0) + 6;
    // One heading line plus one per paper, 12.9 each: eight papers take 9 * 12.9 = 116.1. Without
    // papers there is no heading either.
    b.table = card.schedule.isEmpty() ? 0 : (card.schedule.size() + 1) * (line(6) + 6);
    b.signatures = 4 + 0.5 + 2 + line(5) + 8;
    return b;
}

void drawCard(PdfCanvas &canvas, const AdmitCardDocument &doc, const AdmitCard &card, const QRectF &r)
{
    QPainter &p = canvas.painter();
    p.save();
    QPainterPath outline;
    outline.addRoundedRect(r, 4, 4);
    // Clips to the rounded outline, so the coloured band and the pictures cannot paint over the
    // corners.
    p.setClipPath(outline);
    p.fillPath(outline, Qt::white);

    if (doc.watermark && !doc.logo.isNull()) {
        // The watermark is centred in the area that leaves out 60 points at the top and 40 at the
        // bottom.
        const QRectF area(r.left(), r.top() + 60, r.width(), r.height() - 100);
        // Aims at a width of 100 with the height in proportion: a 200 x 100 logo becomes 100 x 50.
        // The qMax guards the division against a zero width.
        const QSizeF size = QSizeF(doc.logo.size()).scaled(100, 100 * doc.logo.height() / qMax(1, doc.logo.width()),
                                                           Qt::KeepAspectRatio);
        p.save();
        p.setOpacity(0.1);
        p.drawImage(QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size), doc.logo);
        p.restore();
    }

    const Blocks b = blockHeights(card, !doc.logo.isNull());
    const qreal bottom = r.bottom();
    qreal y = r.top();
    // A block that would reach below the card is left out with all after it.
    bool room = true;
    // Only tests for room; the caller moves y on. The 0.01 absorbs rounding, since prepare() may
    // have made the card exactly as high as its blocks. Once room is false it stays false.
    auto take = [&](qreal h) { return room = room && y + h <= bottom + 0.01; };

    if (take(b.header)) {
        qreal x = r.left() + 6;
        const qreal inner = b.header - 12;
        if (!doc.logo.isNull()) {
            const QSizeF s = QSizeF(doc.logo.size()).scaled(25, 25, Qt::KeepAspectRatio);
            p.drawImage(QRectF(x + (25 - s.width()) / 2, y + 6 + (inner - s.height()) / 2, s.width(), s.height()), doc.logo);
            x += 25 + 6;
        }
        // Centres the two text lines against the logo: with an inner height of 25 they start (25 -
        // 14.95) / 2, about 5, further down.
        const qreal textTop = y + 6 + (inner - line(8) - line(5)) / 2;
        put(canvas, QRectF(x, textTop, r.right() - 6 - x, line(8)), doc.schoolName.toUpper(), 8, true, doc.colour,
            Qt::AlignLeft | Qt::AlignVCenter);
        put(canvas, QRectF(x, textTop + line(8), r.right() - 6 - x, line(5)), kSubtitleText, 5, false, kSubtitle,
            Qt::AlignLeft | Qt::AlignVCenter);
        y += b.header;
    }
    if (take(b.band)) {
        p.fillRect(QRectF(r.left(), y, r.width(), b.band), doc.colour);
        const QRectF inner(r.left() + 8, y + 2, r.width() - 16, line(7));
        const QFont small = canvas.font(7);
        // The session gets the width it needs, at most half the band, and the exam name is cut to
        // what is left after a gap of 4. The extra point keeps rounding from cutting a text that
        // just fits.
        const qreal sessionWidth =
            std::min(inner.width() / 2, QFontMetricsF(small, p.device()).horizontalAdvance(doc.sessionText) + 1);
        put(canvas, QRectF(inner.left(), inner.top(), inner.width() - sessionWidth - 4, inner.height()),
            doc.examName.toUpper(), 7, true, Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
        put(canvas, QRectF(inner.right() - sessionWidth, inner.top(), sessionWidth, inner.height()), doc.sessionText, 7,
            false, Qt::white, Qt::AlignRight | Qt::AlignVCenter);
        y += b.band;
    }
    if (take(b.details)) {
        const qreal photoSpace = card.photo ? 45 + 4 : 0;
        const qreal left = r.left() + 6;
        const qreal width = r.width() - 12 - photoSpace;
        qreal fy = y + 6;
        // One line of size 8 and three of 7.5, as blockHeights() counts them. A further field has
        // to be added there too.
        const QList<std::tuple<QString, QString, qreal>> fields{{u"NAME"_s, card.name, 8},
                                                                {u"ROLL NO"_s, card.roll, 7.5},
                                                                {u"CLASS"_s, card.classLabel, 7.5},
                                                                {u"DATES"_s, doc.datesText, 7.5}};
        for (const auto &[label, value, size] : fields) {
            const qreal h = line(size);
            const QRectF row(left, fy + 1, width, h);
            put(canvas, QRectF(row.left(), row.top(), 40, h), label, 5.5, true, kLabel, Qt::AlignLeft | Qt::AlignVCenter);
            put(canvas, QRectF(row.left() + 40, row.top(), 4, h), u":"_s, 6, false, Qt::black, Qt::AlignLeft | Qt::AlignVCenter);
            put(canvas, QRectF(row.left() + 48, row.top(), width - 48, h), value.toUpper(), size, true, Qt::black,
                Qt::AlignLeft | Qt::AlignVCenter);
            fy += h + 2;
        }
        if (card.photo) {
            const QRectF box(r.right() - 6 - 45, y + 6, 45, 55);
            const QImage &photo = *card.photo;
            // Scales the photo to cover the box, not to fit in it: a square one becomes 55 x 55 in
            // the 45 x 55 box and loses 5 points on either side.
            const QSizeF cover = QSizeF(photo.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            p.save();
            // Intersecting keeps the card's rounded clip in force; replacing it would let the
            // photo paint outside the card.
            p.setClipRect(box, Qt::IntersectClip);
            p.drawImage(QRectF(box.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), photo);
            p.restore();
            p.setPen(QPen(kFrame, 0.5));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
        }
        y += b.details;
    }
    // Without papers take() is not called and y stays put, so the signatures are tested right
    // below the details.
    if (b.table > 0 && take(b.table)) {
        const qreal left = r.left() + 6;
        const qreal width = r.width() - 12;
        // Shares of 3, 2 and 2 sevenths, which add up to the full width.
        const qreal widths[3] = {width * 3 / 7, width * 2 / 7, width * 2 / 7};
        const qreal rowH = line(6) + 6;
        p.fillRect(QRectF(left, y, width, rowH), doc.colour);
        const QStringList titles{u"Subject"_s, u"Date"_s, u"Time"_s};
        qreal x = left;
        for (int c = 0; c < 3; ++c) {
            put(canvas, QRectF(x + 5, y + 3, widths[c] - 10, line(6)), titles.at(c), 6, true, Qt::white, Qt::AlignCenter);
            x += widths[c];
        }
        for (qsizetype i = 0; i < card.schedule.size(); ++i) {
            // The + 1 skips the heading line.
            const qreal top = y + rowH * (i + 1);
            x = left;
            for (int c = 0; c < 3; ++c) {
                put(canvas, QRectF(x + 5, top + 3, widths[c] - 10, line(6)), card.schedule.at(i).value(c), 6, false,
                    Qt::black, Qt::AlignLeft | Qt::AlignTop);
                x += widths[c];
            }
        }
        // Drawn after the fill so that the grid shows on the heading too: n papers make n + 1
        // lines of text, hence n + 2 horizontal rules, and three columns need four vertical ones.
        p.setPen(QPen(kGrid, 0.5));
        for (qsizetype i = 0; i <= card.schedule.size() + 1; ++i)
            p.drawLine(QPointF(left, y + rowH * i), QPointF(left + width, y + rowH * i));
        x = left;
        for (int c = 0; c <= 3; ++c) {
            p.drawLine(QPointF(x, y), QPointF(x, y + b.table));
            if (c < 3)
                x += widths[c];
        }
        y += b.table;
    }
    // Signatures at the bottom, below the flexible space.
    if (take(b.signatures)) {
        // Placed from the card's bottom edge, not from y. The take() above has checked that the
        // space left holds the block, so it cannot overlap the table.
        const qreal top = bottom - b.signatures + 4;
        for (const auto &[caption, atLeft] : {std::pair{u"Class Teacher"_s, true}, std::pair{u"Principal"_s, false}}) {
            // The caption box is 70 wide and starts 10 before the 50 point rule, so the caption is
            // centred under it.
            const qreal x = atLeft ? r.left() + 10 : r.right() - 10 - 50;
            p.setPen(QPen(Qt::black, 0.5));
            p.drawLine(QPointF(x, top + 0.25), QPointF(x + 50, top + 0.25));
            put(canvas, QRectF(x - 10, top + 0.5 + 2, 70, line(5)), caption, 5, false, kLabel, Qt::AlignCenter);
        }
    }
    // Ends the clip before the border is drawn; otherwise the outer half of its line would be cut
    // away.
    p.restore();
    p.setPen(QPen(doc.colour, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 4, 4);
}
} // namespace

QString formatToNepali(const std::optional<QString> &isoText)
{
    if (!isoText || isoText->trimmed().isEmpty())
        return u"N/A"_s;
    const QDate day = RoutineRules::dayOf(*isoText);
    if (!day.isValid())
        return u"N/A"_s;
    // A day that the conversion rejects with an exception also prints as N/A, so one date does not
    // stop the whole document.
    try {
        return NepaliDateTime::fromGregorianDate(day).format(u"yyyy-MM-dd"_s);
    } catch (const std::exception &) {
        return u"N/A"_s;
    }
}

QSizeF cardSize(const QString &layout, qsizetype n)
{
    // Starting sizes that prepare() may still raise. Five papers give 150 + 22 + 65 = 237: "1x1"
    // makes that 257, "3x1" stays at 180 whatever the count, and every other layout text takes the
    // half-width card, here at its minimum of 240.
    const qreal h = n == 0 ? 150 : 150 + 22 + 13 * qreal(n);
    if (layout == u"1x1"_s)
        return {kFullWidth, h + 20};
    if (layout == u"3x1"_s)
        return {kFullWidth, 180};
    return {kHalfWidth, n == 0 ? 160 : std::max<qreal>(h, 240)};
}

QString datesText(const std::optional<QString> &start, const std::optional<QString> &end,
                  const QList<QVariantMap> &schedule)
{
    // Both ends are needed; with only one set, the range comes from the schedule instead.
    if (start && end)
        return formatToNepali(start) + u" to "_s + formatToNepali(end);
    if (schedule.isEmpty())
        return u"N/A"_s;
    QStringList days;
    for (const QVariantMap &row : schedule)
        days << text(row, u"exam_date"_s);
    // Sorts the dates as text, which is date order as long as they are written year first with
    // leading zeros.
    std::sort(days.begin(), days.end());
    return formatToNepali(days.first()) + u" to "_s + formatToNepali(days.last());
}

QString cardClassLabel(const QString &classLabel, const SqlRow &student)
{
    if (classLabel != u"All Classes"_s)
        return classLabel;
    return u"Grade "_s + text(student, u"grade"_s) + u' ' + text(student, u"section"_s);
}

QColor accentColor(const QVariant &reportColor)
{
    static const QRegularExpression form(u"^#[0-9A-Fa-f]{6}$"_s);
    const QString value = reportColor.isNull() ? u"#4338CA"_s : reportColor.toString().trimmed();
    if (!form.match(value).hasMatch())
        return QColor(0xFF4338CA);
    // Drops the "#", reads the rest as hexadecimal and sets the alpha byte: "#4338CA" becomes
    // 0xFF4338CA.
    return QColor(QRgb(0xFF000000u | value.mid(1).toUInt(nullptr, 16)));
}

AdmitCardDocument prepare(const AdmitCardInput &input, const ImageReader &given)
{
    qInfo().noquote() << u"Admit cards: building %1 cards."_s.arg(input.students.size());
    // A caller may pass its own reader; an empty function falls back to the media service.
    const ImageReader reader = given ? given : ImageReader(&StudentMediaService::decryptImageNow);
    AdmitCardDocument doc;
    doc.colour = input.colour;
    doc.schoolName = input.schoolName;
    doc.examName = input.examName;
    doc.sessionText = input.sessionText;
    doc.watermark = input.watermark;
    doc.datesText = datesText(input.startDate, input.endDate, input.schedule);
    // No path, or a reader that returns nothing, leaves the logo null, and the cards then have
    // neither logo nor watermark.
    if (input.logoPath && !input.logoPath->isEmpty())
        if (const auto bytes = reader(*input.logoPath))
            doc.logo = decode(*bytes, u"the school logo"_s);

    // Loaded once and shared by the students without a photo of their own. If it cannot be loaded,
    // a warning is logged and those cards get no photo box.
    std::optional<QImage> fallback;
    if (input.includePhoto) {
        initExamResources();
        QFile file(u":/exams/default_profile.png"_s);
        QImage image;
        if (file.open(QIODevice::ReadOnly) && image.loadFromData(file.readAll()))
            fallback = image;
        else
            qWarning().noquote() << u"Could not load the default student photo: "_s + file.errorString();
    }

    // Grouped by grade once, so each student needs one lookup. Papers keep the order of the input,
    // and a grade without any gets an empty list and thus no table.
    QHash<QString, QList<QStringList>> byClass;
    for (const QVariantMap &row : input.schedule)
        byClass[text(row, u"grade_level"_s)]
            << QStringList{text(row, u"subject_name"_s), formatToNepali(row.value(u"exam_date"_s).isNull()
                                                                            ? std::nullopt
                                                                            : std::optional(text(row, u"exam_date"_s))),
                           text(row, u"start_time"_s)};

    doc.cards.reserve(input.students.size());
    for (const SqlRow &student : input.students) {
        AdmitCard card;
        card.schedule = byClass.value(text(student, u"grade"_s));
        card.size = cardSize(input.layout, card.schedule.size());
        card.name = text(student, u"first_name"_s) + u' ' + text(student, u"last_name"_s);
        card.roll = student.value(u"roll_no"_s).isNull() ? u"-"_s : text(student, u"roll_no"_s);
        card.classLabel = cardClassLabel(input.classLabel, student);
        if (input.includePhoto) {
            const QString path = text(student, u"photo_path"_s);
            const std::optional<QByteArray> bytes = path.isEmpty() ? std::nullopt : reader(path);
            // No path or no bytes falls back to the default photo, but bytes that do not decode
            // throw and end the whole document.
            card.photo = bytes ? std::optional(decode(*bytes, u"the photo of "_s + card.name.trimmed())) : fallback;
        }
        // A card grows to hold its whole schedule and the signatures: a card
        // without them cannot be handed out (a strip of five papers did).
        const Blocks b = blockHeights(card, !doc.logo.isNull());
        // A "3x1" card with logo, photo and five papers needs 37 + 12.05 + 67 + 77.4 + 20.25 =
        // 213.7, so its 180 is raised to that.
        card.size.setHeight(std::max(card.size.height(), b.header + b.band + b.details + b.table + b.signatures));
        doc.cards << card;
    }
    return doc;
}

QList<Placement> layoutCards(const QList<QSizeF> &sizes)
{
    const qreal right = kPageWidth - kMargin;
    const qreal bottom = kPageHeight - kMargin;
    QList<Placement> out;
    int page = 0;
    qreal x = kMargin, y = kMargin, lineHeight = 0;
    for (const QSizeF &given : sizes) {
        // Limits a card to the 791.89 points between the margins, so it fits on a fresh page.
        const QSizeF size(given.width(), std::min(given.height(), bottom - kMargin));
        // Starts a new line when the card would pass the right margin. Two half cards end exactly
        // on it, at 25 + 266.64 + 12 + 266.64 = 570.28, hence the 0.01. A card at the line start
        // is not moved, as a new line would be no wider.
        if (x > kMargin && x + size.width() > right + 0.01) {
            x = kMargin;
            y += lineHeight + kGap;
            lineHeight = 0;
        }
        // Half cards 276 high start at 25 and 313; a third line at 601 would end at 877, past
        // 816.89, so it opens a new page. This can also happen in mid-line, when a card is taller
        // than the one to its left.
        if (y > kMargin && y + size.height() > bottom + 0.01) {
            ++page;
            x = kMargin;
            y = kMargin;
            lineHeight = 0;
        }
        out << Placement{page, QRectF(QPointF(x, y), size)};
        x += size.width() + kGap;
        lineHeight = std::max(lineHeight, size.height());
    }
    return out;
}

PdfPageSetup pageSetup()
{
    PdfPageSetup setup;
    // Shares kMargin with layoutCards(), so one edit moves both.
    setup.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    return setup;
}

namespace {
// Worked out afresh from the card sizes on each call. Placement i belongs to card i, which the
// drawing functions rely on.
QList<Placement> placements(const AdmitCardDocument &document)
{
    QList<QSizeF> sizes;
    for (const AdmitCard &card : document.cards)
        sizes << card.size;
    return layoutCards(sizes);
}
} // namespace

int pageCount(const AdmitCardDocument &document)
{
    const QList<Placement> places = placements(document);
    // Pages count from 0 and never decrease along the list, so the last placement is on the last
    // page.
    return places.isEmpty() ? 0 : places.last().page + 1;
}

PdfDrawing pageDrawing(std::shared_ptr<const AdmitCardDocument> document, int page)
{
    // Holds the shared pointer by value, so the document lives until the drawing has run. A page
    // number without cards draws nothing.
    return [document, page](PdfCanvas &canvas) {
        const QList<Placement> places = placements(*document);
        for (qsizetype i = 0; i < places.size(); ++i)
            if (places.at(i).page == page)
                drawCard(canvas, *document, document->cards.at(i), places.at(i).rect);
    };
}

PdfDrawing drawing(std::shared_ptr<const AdmitCardDocument> document)
{
    return [document](PdfCanvas &canvas) {
        const QList<Placement> places = placements(*document);
        int page = 0;
        for (qsizetype i = 0; i < places.size(); ++i) {
            // A page is added only when a card needs it, so no blank page follows the last card.
            while (page < places.at(i).page) {
                canvas.newPage();
                ++page;
            }
            drawCard(canvas, *document, document->cards.at(i), places.at(i).rect);
        }
    };
}

QByteArray buildAdmitCardPdf(const AdmitCardInput &input, const ImageReader &reader)
{
    // Everything is read and decoded before rendering starts, so a picture that fails throws here
    // and no PDF is begun.
    auto document = std::make_shared<const AdmitCardDocument>(prepare(input, reader));
    return PdfRenderer::toPdf(pageSetup(), drawing(document), input.examName);
}

} // namespace AdmitCardHelper
