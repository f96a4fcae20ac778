#pragma once

#include <QColor>

#include "core/theme/AppTheme.h"

// Colours of the main window's own chrome (sidebar, breadcrumb, home page).
// The shared palette lives in the application theme; these are the shades
// that only the shell uses.
namespace ShellStyle {
inline QColor primary() { return AppTheme::primary(); }
inline QColor accent() { return AppTheme::secondary(); }
inline QColor scaffold() { return AppTheme::background(); }
inline QColor slate900() { return QColor(0x0F, 0x17, 0x2A); }
inline QColor slate800() { return QColor(0x1E, 0x29, 0x3B); }
inline QColor slate700() { return QColor(0x33, 0x41, 0x55); }
inline QColor slate500() { return QColor(0x64, 0x74, 0x8B); }
inline QColor slate100() { return QColor(0xF1, 0xF5, 0xF9); }
inline QColor grey400() { return QColor(0xBD, 0xBD, 0xBD); }
inline QColor blue() { return QColor(0x21, 0x96, 0xF3); }
inline QColor blue700() { return QColor(0x19, 0x76, 0xD2); }
inline QColor indigo() { return QColor(0x3F, 0x51, 0xB5); }
inline QColor cyan() { return QColor(0x00, 0xBC, 0xD4); }
inline QColor teal() { return QColor(0x00, 0x96, 0x88); }
inline QColor purple() { return QColor(0x9C, 0x27, 0xB0); }
inline QColor red() { return QColor(0xF4, 0x43, 0x36); }
inline QColor red300() { return QColor(0xE5, 0x73, 0x73); }
inline QColor orange() { return QColor(0xFF, 0x98, 0x00); }
inline QColor amber() { return QColor(0xFF, 0xC1, 0x07); }
inline QColor green() { return QColor(0x4C, 0xAF, 0x50); }
inline QColor error() { return AppTheme::error(); }
} // namespace ShellStyle
