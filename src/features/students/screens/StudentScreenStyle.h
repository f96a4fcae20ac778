#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

#include "core/theme/IconFont.h"

class BarFlowLayout;
class QFrame;
class QLayout;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class QLabel;
class QVBoxLayout;
class QWidget;

// The look shared by the student pages and dialogs. UI thread only.
namespace StudentScreenStyle {

QString pageStyle();
// Only the drop-down rules of the page style, for a page that keeps the
// program's buttons but whose combo boxes must look like every other page's.
QString comboStyle();
// Names a page and gives it the shared style on the light page background, then any rules of its own.
void stylePage(QWidget *page, const QString &objectName, const QString &extraRules = {});
// The page's title over its subtitle.
QVBoxLayout *pageHeading(const QString &title, const QString &subtitle);
// The same on one line, the subtitle beside the title and wrapping before it
// would push the page wider; the caller adds the row's actions after it.
// A bar with `heading` (a widget or a layout) first: the buttons added to it
// move under the heading rather than cut their captions or widen the page.
// The bar is the layout's parent widget.
BarFlowLayout *headingBar(QWidget *heading);
BarFlowLayout *headingBar(QLayout *heading);
QHBoxLayout *pageHeadingLine(const QString &title, const QString &subtitle);
// A round placeholder with the person's initial (or a person glyph).
QPixmap personAvatar(int size, const QString &name = {});
QPixmap roundPicture(const QImage &image, int size);
// A white rounded card with an upper-case title.
QFrame *card(const QString &title, QWidget **body);
QLabel *badge(const QString &text, const QString &foreground, const QString &background);
// A field with its caption above it and, when given, its error line below.
QWidget *labelled(const QString &label, QWidget *input, QLabel *error = nullptr);
// The same with a caption styled by the caller.
QWidget *labelled(QLabel *caption, QWidget *input, QLabel *error = nullptr);
// A bold caption over a dialog's field.
QLabel *fieldLabel(const QString &text);
// A hidden red line under a field, shown when its check fails.
QLabel *errorLabel(const QString &objectName);
// A hidden "Required" under a form field, shown when the field is left empty.
QLabel *requiredError(const QString &objectName);
// A heading's primary action as tall as the buttons beside it, not the
// theme's full height, so the heading row stays slim on a short window.
void fitToRow(QPushButton *button);
// A button of a search bar or tool row, as tall as the fields beside it;
// the rule alone for the buttons a page's style sheet selects.
void slimButton(QPushButton *button);
QString slimButtonRule(const QString &selector);
// A flat icon button for the actions of a table row.
QToolButton *iconButton(const QString &objectName, IconFont::Icon icon, const QColor &color, const QString &tooltip);
// An action button the user may lack the right for: greyed out, disabled and
// saying why when not allowed.
QToolButton *permittedButton(const QString &objectName, IconFont::Icon icon, const QColor &color,
                             const QString &tooltip, bool allowed, const QString &deniedTooltip);
// A table cell holding a row's action buttons side by side; a negative
// spacing keeps the style's own.
QWidget *actionCell(const QList<QToolButton *> &buttons, int spacing = -1, bool packLeft = false);

} // namespace StudentScreenStyle
