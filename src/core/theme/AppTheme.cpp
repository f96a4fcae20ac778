/*
 * Builds the light theme as one value of palette, font and style sheet and puts it on the
 * application, together with the helpers that forms, tables and dialogs share. Colours reach the
 * style sheet as text through css(). A text style takes the application's font and changes only
 * size, weight and spacing, so it has the theme's family only once apply() has run. Nothing is
 * cached here: each call to lightTheme() builds the whole theme anew.
 */
#include "core/theme/AppTheme.h"

#include <algorithm>

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

#include "core/theme/CutTextTips.h"
#include "core/theme/DialogFit.h"
#include "core/theme/KeyboardReach.h"
#include "core/theme/WheelGuard.h"

void AppTheme::fillFontDatabase()
{
    // Called for its side effect alone: listing the families makes Qt fill its font database, and
    // the list itself is dropped.
    QFontDatabase::families();
}

QFont TextStyle::font() const
{
    // Starting from the application's font keeps the family and every trait the style does not
    // name.
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QString TextStyle::css() const
{
    // Qt 6 numbers its font weights as style sheets do, so DemiBold goes out as 600. Letter
    // spacing is not part of the text; only font() carries it.
    return QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
        .arg(pixelSize)
        .arg(static_cast<int>(weight))
        .arg(AppTheme::css(color));
}

void TextStyle::applyTo(QWidget *widget) const
{
    widget->setFont(font());
    // The application style sheet gives labels no colour, so the palette holds.
    QPalette p = widget->palette();
    // Both roles are set because widgets differ in the one they draw with: a label uses
    // WindowText, an entry field Text.
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

TextStyle AppTheme::headlineMedium()
{
    return {28, QFont::Bold, primary(), -0.5};
}

TextStyle AppTheme::titleLarge()
{
    return {20, QFont::DemiBold, titleText(), 0.0};
}

TextStyle AppTheme::bodyLarge()
{
    return {16, QFont::Normal, onSurface(), 0.0};
}

TextStyle AppTheme::bodyMedium()
{
    return {14, QFont::Normal, mutedText(), 0.0};
}

QString AppTheme::css(const QColor &color)
{
    // Opaque colours take the short form, so primary() gives #2D6A4F.
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb).toUpper();
    // Alpha is written on the 0 to 255 scale, not as a fraction: cardBorder() gives rgba(45, 106,
    // 79, 26).
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

AppTheme::Theme AppTheme::lightTheme()
{
    Theme theme;

    QPalette &p = theme.palette;
    p.setColor(QPalette::Window, background());
    p.setColor(QPalette::WindowText, onBackground());
    p.setColor(QPalette::Base, surface());
    p.setColor(QPalette::AlternateBase, QColor(0xF1, 0xF5, 0xF3));
    p.setColor(QPalette::Text, onSurface());
    p.setColor(QPalette::PlaceholderText, mutedText());
    p.setColor(QPalette::Button, surface());
    p.setColor(QPalette::ButtonText, primary());
    p.setColor(QPalette::Highlight, primary());
    p.setColor(QPalette::HighlightedText, onPrimary());
    p.setColor(QPalette::ToolTipBase, QColor(0x1E, 0x29, 0x3B));
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Link, primary());
    p.setColor(QPalette::BrightText, onError());
    // These must follow the calls above: setColor() without a group writes the role into all
    // groups and would overwrite the disabled colours. Alpha 97 of 255 is black at 38 %.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 0, 97));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 0, 97));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 0, 97));

    theme.font = QFont(QStringLiteral("Noto Sans"));
    theme.font.setPixelSize(bodyMedium().pixelSize);

    // The arg() calls below fill the lowest numbered marker still left, so their order must match
    // the numbering: %3 is the card radius, %4 the primary colour wherever it occurs, %10 the
    // input border. The table header rule is joined on after the last arg() and is not searched
    // for markers.
    const QString primaryCss = css(primary());
    // darker(115) divides the colour's brightness by 1.15, here from 106 to about 92; this is the
    // hover shade, and the next one is for a pressed button.
    const QString primaryDark = css(primary().darker(115));
    const QString primaryDarker = css(primary().darker(135));

    // Qt style sheets draw whole-pixel borders, so the 1.5-pixel focus border
    // is drawn as 2 pixels with one pixel less padding, and the text stays put.
    theme.styleSheet = QStringLiteral(R"(
QWidget#appBackground { background: %1; }

QFrame[themeRole="card"] {
    background: #FFFFFF;
    border: 1px solid %2;
    border-radius: %3px;
}

QPushButton {
    background: %4;
    color: #FFFFFF;
    border: none;
    border-radius: %5px;
    min-width: %6px;
    min-height: %7px;
    padding: 0 20px;
    font-weight: 600;
}
QPushButton:hover { background: %8; }
QPushButton:pressed { background: %9; }
QPushButton:disabled { background: rgba(0, 0, 0, 31); color: rgba(0, 0, 0, 97); }

QPushButton[flat="true"] {
    background: transparent;
    color: %4;
    min-width: 0;
    min-height: 0;
    padding: 4px 8px;
    border-radius: 8px;
}
QPushButton[flat="true"]:hover { background: rgba(45, 106, 79, 20); }
QPushButton[flat="true"]:pressed { background: rgba(45, 106, 79, 41); }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
    background: #FFFFFF;
    border: 1px solid %10;
    border-radius: %11px;
    padding: 9px 12px;
    selection-background-color: %4;
    selection-color: #FFFFFF;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus,
QDoubleSpinBox:focus, QComboBox:focus {
    border: 2px solid %4;
    padding: 8px 11px;
}
QLineEdit:disabled, QComboBox:disabled { background: #F5F5F5; color: rgba(0, 0, 0, 97); }

QToolTip { background: #1E293B; color: #FFFFFF; border: none; padding: 6px 8px; }
)")
                            .arg(css(background()), css(cardBorder()))
                            .arg(kCardRadius)
                            .arg(primaryCss)
                            .arg(kButtonRadius)
                            .arg(kButtonMinWidth)
                            .arg(kButtonMinHeight)
                            .arg(primaryDark, primaryDarker, css(inputBorder()))
                            .arg(kInputRadius)
        + tableHeaderStyle();
    return theme;
}

QString AppTheme::tableHeaderStyle()
{
    // The colours are written out here, so a change to the colour functions does not reach the
    // headers.
    return QStringLiteral("QHeaderView::section { background: #F1F5F4; color: #52606D; font-weight: 600; "
                          "border: none; border-bottom: 1px solid #E3E8EE; padding: 8px; }\n");
}

void AppTheme::apply(QApplication &app)
{
    const Theme theme = lightTheme();
    QApplication::setPalette(theme.palette);
    QApplication::setFont(theme.font);
    // The sheet covers widgets already made as well as later ones. Of the filters below,
    // CutTextTips and DialogFit act on different events, so their order to each other does not
    // matter.
    app.setStyleSheet(theme.styleSheet);
    WheelGuard::install(app);
    CutTextTips::install(app);
    DialogFit::install(app);
    KeyboardReach::install(app);
}

QFont AppTheme::scaled(const QFont &font, qreal factor)
{
    QFont out = font;
    // Rounded to whole pixels and held at 1 or more, since Qt refuses a pixel size of zero: 14 px
    // at 0.9 is 12.6 and becomes 13. A font sized in points reports -1 here and takes the other
    // branch.
    if (font.pixelSize() > 0)
        out.setPixelSize(std::max(1, qRound(font.pixelSize() * factor)));
    else if (font.pointSizeF() > 0)
        out.setPointSizeF(font.pointSizeF() * factor);
    return out;
}
