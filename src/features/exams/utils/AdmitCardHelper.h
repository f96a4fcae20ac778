#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/database/SqlRow.h"
#include "core/pdf/PdfCanvas.h"

// What one admit card document is made of, as the designer gathers it.
struct AdmitCardInput {
    QString classLabel = QStringLiteral("All Classes");
    std::optional<QString> endDate;
    QString examName;
    bool includePhoto = true;
    QString layout = QStringLiteral("2x2"); // "1x1", "2x2" or "3x1"
    QColor colour = QColor(0xFF4338CA);
    QList<QVariantMap> schedule; // getScheduleForExam rows; empty when not printed
    std::optional<QString> logoPath;
    QString schoolName;
    QString sessionText;
    bool watermark = true;
    std::optional<QString> startDate;
    QList<SqlRow> students; // students rows, in printing order
};

struct AdmitCard {
    QSizeF size;
    QString name;
    QString roll;
    QString classLabel;
    std::optional<QImage> photo; // none: no photo box
    QList<QStringList> schedule; // subject, date, time
};

// The cards with their pictures decoded, ready to draw to a file, a preview
// or a printer: the three draw the same pages.
struct AdmitCardDocument {
    QList<AdmitCard> cards;
    QImage logo; // null: no logo, no watermark
    QColor colour;
    QString schoolName;
    QString examName;
    QString sessionText;
    QString datesText;
    bool watermark = true;
};

// Admit cards, several to an A4 page. Any thread after the application
// object exists; the pictures are read and decoded before anything is drawn.
namespace AdmitCardHelper {

// Reads a stored picture's bytes (the media store's decryptImage).
using ImageReader = std::function<std::optional<QByteArray>(const QString &name)>;

struct Placement {
    int page = 0;
    QRectF rect; // in page points
};

// "yyyy-MM-dd" in Bikram Sambat, or "N/A" for none, empty or unreadable text.
QString formatToNepali(const std::optional<QString> &isoText);
// The card's size for its layout and the number of its schedule rows.
QSizeF cardSize(const QString &layout, qsizetype scheduleRows);
QString datesText(const std::optional<QString> &start, const std::optional<QString> &end,
                  const QList<QVariantMap> &schedule);
// "Grade 7 A" for "All Classes", else the label as given.
QString cardClassLabel(const QString &classLabel, const SqlRow &student);
// "#" and six hex digits as an opaque colour; anything else the default #4338CA.
QColor accentColor(const QVariant &reportColor);

// Reads the logo, the default photo and each student's photo. Throws AppError
// for a picture whose bytes do not decode.
AdmitCardDocument prepare(const AdmitCardInput &input, const ImageReader &reader = {});
// Cards flowed left to right and onto new pages inside 25 pt margins; a card
// taller than the page is cut to it.
QList<Placement> layoutCards(const QList<QSizeF> &sizes);
PdfPageSetup pageSetup();
PdfDrawing drawing(std::shared_ptr<const AdmitCardDocument> document);
int pageCount(const AdmitCardDocument &document);
// The cards of one page only, for a preview that draws pages as they show.
PdfDrawing pageDrawing(std::shared_ptr<const AdmitCardDocument> document, int page);
QByteArray buildAdmitCardPdf(const AdmitCardInput &input, const ImageReader &reader = {});

} // namespace AdmitCardHelper
