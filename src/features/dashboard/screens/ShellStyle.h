#pragma once

#include <QColor>
#include <QFont>

#include "core/theme/AppTheme.h"

// Colours of the main window's own chrome (sidebar, breadcrumb, home page).
// The shared palette lives in the application theme; these are the shades
// that only the shell uses.
namespace ShellStyle {
inline QColor primary() { return AppTheme::primary(); }
inline QColor scaffold() { return AppTheme::background(); }
inline QColor grey400() { return QColor(0xBD, 0xBD, 0xBD); }
inline QColor blue() { return QColor(0x21, 0x96, 0xF3); }
inline QColor blue700() { return QColor(0x19, 0x76, 0xD2); }
inline QColor indigo() { return QColor(0x3F, 0x51, 0xB5); }
inline QColor cyan() { return QColor(0x00, 0xBC, 0xD4); }
inline QColor red() { return QColor(0xF4, 0x43, 0x36); }
inline QColor red300() { return QColor(0xE5, 0x73, 0x73); }
inline QColor orange() { return QColor(0xFF, 0x98, 0x00); }
inline QColor amber() { return QColor(0xFF, 0xC1, 0x07); }

// Type the first screen shares: every other size or weight on it is one more
// font for the start to load.
inline QFont breadcrumbFont(QFont f, bool bold)
{
    f.setPointSize(14);
    f.setBold(bold);
    return f;
}
inline QFont cardTitleFont(QFont f)
{
    f.setPointSize(18);
    f.setBold(true);
    return f;
}
} // namespace ShellStyle
