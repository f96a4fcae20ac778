#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Icons drawn from the FontAwesome 4 glyph font, so they take any colour and
// size without image files. The font is the 4.7 one Debian ships; an icon it
// lacks draws nothing and `pixmap` warns about it. UI thread only.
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

QString text(Icon icon);
QFont font(int pixelSize);
// Whether the icon font installed here draws the codepoint: a codepoint of a
// newer font version is missing or maps to an empty glyph (a blank box).
bool draws(char32_t codepoint);
QPixmap pixmap(Icon icon, int pixelSize, const QColor &color);
QIcon icon(Icon icon, int pixelSize, const QColor &color);

} // namespace IconFont
