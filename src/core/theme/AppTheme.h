#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

// One text style of the theme: size in pixels, weight, colour and letter spacing.
struct TextStyle {
    int pixelSize;
    QFont::Weight weight;
    QColor color;
    qreal letterSpacing = 0.0;

    QFont font() const;
    // Declarations for a widget's own style sheet (size, weight, colour).
    QString css() const;
    // Sets font and text colour on a widget; works under the application style sheet.
    void applyTo(QWidget *widget) const;
};

// The program's light theme: colours, radii and text styles, and the palette
// and style sheet built from them. UI thread only.
//
// Widgets opt into the themed looks the style sheet offers by a dynamic
// property: themeRole "card" on a QFrame gives the white card; a flat
// QPushButton is a text button, any other QPushButton a raised button.
class AppTheme {
public:
    // Colour scheme.
    static QColor primary() { return QColor(0x2D, 0x6A, 0x4F); }
    static QColor onPrimary() { return Qt::white; }
    static QColor secondary() { return QColor(0x52, 0xB7, 0x88); }
    static QColor onSecondary() { return Qt::white; }
    static QColor surface() { return Qt::white; }
    static QColor onSurface() { return QColor(0, 0, 0, 222); } // black at 87 %
    static QColor background() { return QColor(0xF8, 0xFA, 0xF9); }
    static QColor onBackground() { return QColor(0, 0, 0, 222); }
    static QColor error() { return QColor(0xE6, 0x39, 0x46); }
    static QColor onError() { return Qt::white; }
    static QColor primaryContainer() { return QColor(0xD8, 0xF3, 0xDC); }
    static QColor icon() { return QColor(0, 0, 0, 222); }
    static QColor mutedText() { return QColor(0, 0, 0, 138); } // black at 54 %
    static QColor inputBorder() { return QColor(0xE0, 0xE0, 0xE0); } // grey 300
    static QColor cardBorder() { return QColor(0x2D, 0x6A, 0x4F, 26); } // primary at 10 %
    static QColor titleText() { return QColor(0x2D, 0x2D, 0x2D); }

    // Shapes.
    static constexpr int kCardRadius = 16;
    static constexpr int kCardMarginHorizontal = 16;
    static constexpr int kCardMarginVertical = 8;
    static constexpr int kButtonRadius = 12;
    static constexpr int kButtonMinWidth = 120;
    static constexpr int kButtonMinHeight = 48;
    static constexpr int kInputRadius = 12;
    static constexpr qreal kFocusedBorderWidth = 1.5;

    // Text styles.
    static TextStyle headlineMedium();
    static TextStyle titleLarge();
    static TextStyle bodyLarge();
    static TextStyle bodyMedium();

    // The theme itself: built on each call.
    struct Theme {
        QPalette palette;
        QFont font;
        QString styleSheet;
    };
    static Theme lightTheme();

    // Installs the light theme on the application, with the filters every
    // form, table and dialog shares (WheelGuard, CutTextTips, DialogFit).
    static void apply(QApplication &app);
    // Reads the system's font configuration and font list into the font
    // database now, on this thread, rather than at the first text laid out.
    // Start-up calls it while the keychain and the worker answer: filled on a
    // thread of its own beside the rest of start-up, it took half as much
    // CPU time again or more.
    static void fillFontDatabase();
    // The one look of every table header on screen, as a style sheet rule;
    // a page with its own style sheet repeats it so it keeps that look.
    static QString tableHeaderStyle();

    // The font at `factor` of its size, whether it was sized in points or in
    // pixels (the theme's fonts are in pixels, where pointSizeF() is -1).
    static QFont scaled(const QFont &font, qreal factor);

    // A colour as style-sheet text; rgba() where it is not opaque.
    static QString css(const QColor &color);
};
