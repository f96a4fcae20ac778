#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRawFont>
#include <QRectF>
#include <QString>

class QPainter;

// Icons drawn from a glyph font, so they take any colour and size without
// image files. The program carries its font (Font Awesome 4.7, under the SIL
// OFL; see resources/gui/icons) and draws only from it, whatever icon fonts
// the machine has; an icon it lacks draws nothing and warns. UI thread only.
namespace IconFont {

enum class Icon : char16_t {
    School = 0xf19d,
    University = 0xf19c,
    Search = 0xf002,
    Dashboard = 0xf0e4,
    Users = 0xf0c0,
    User = 0xf007,
    Exams = 0xf044,
    Attendance = 0xf274,
    Book = 0xf02d,
    Bus = 0xf207,
    Money = 0xf0d6,
    Documents = 0xf15c,
    Database = 0xf1c0,
    Settings = 0xf013,
    Shield = 0xf132,
    Power = 0xf011,
    Bell = 0xf0f3,
    CheckCircle = 0xf05d,
    Insights = 0xf201,
    ChevronRight = 0xf054,
    ChevronDown = 0xf078,
    Download = 0xf019,
    Camera = 0xf03d,
    BarChart = 0xf080,
    Storage = 0xf0a0,
    Signal = 0xf012,
    Lock = 0xf023,
    Cloud = 0xf0c2,
    Graduate = 0xf19d,
    UserCheck = 0xf046,
    Trophy = 0xf091,
    Bullhorn = 0xf0a1,
    IdCard = 0xf2c2,
    Calendar = 0xf073,
    Certificate = 0xf0a3,
    Pencil = 0xf040,
    Receipt = 0xf0f6,
    Circle = 0xf111,
    Envelope = 0xf0e0,
    Eye = 0xf06e,
    EyeSlash = 0xf070,
    ErrorCircle = 0xf06a,
    Trash = 0xf1f8,
};

// The carried font file, and the font made from it at a size.
QString resourcePath();
QRawFont carriedFont(int pixelSize);
// Whether the carried font draws the codepoint: one it lacks, or maps to an
// empty glyph, would be a blank box.
bool draws(char32_t codepoint);
// The icon centred in box as a line of text would be.
void paint(QPainter &painter, const QRectF &box, Icon icon, int pixelSize, const QColor &color);
QPixmap pixmap(Icon icon, int pixelSize, const QColor &color);
QIcon icon(Icon icon, int pixelSize, const QColor &color);
// The icon as an image inside rich text.
QString html(Icon icon, int pixelSize, const QColor &color);

} // namespace IconFont
