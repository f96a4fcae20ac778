/*
 * Builds the shared style sheet of the student screens and the headings, cards, badges, pictures,
 * fields and buttons that go with it. Sheet and widgets meet through object names and dynamic
 * properties: a label named pageTitle or a button with the primary property gets its look from
 * pageStyle() set on an ancestor, so a selector and the name it matches must change together. The
 * builders put nothing in a window; the caller adds the result to a layout, which also gives it
 * the Qt parent that deletes it.
 */
#include "features/students/screens/StudentScreenStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "core/theme/AppTheme.h"

using namespace Qt::StringLiterals;

// Resources of a static library are registered by hand.
static void initStudentResources()
{
    // The static's initializer runs once, so both style functions can call this each time they are
    // used. It stays outside the namespace because Q_INIT_RESOURCE does not work inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(students);
        return true;
    }();
    Q_UNUSED(done);
}

namespace StudentScreenStyle {

// The combo rules replace %1 before the table header rules are appended, so a percent sign in the
// latter is never taken for a placeholder. Keep any other %1 out of the raw text, as it would be
// replaced too.
QString pageStyle()
{
    initStudentResources();
    return uR"(
QWidget { font-size: 13px; color: #1f2933; }
QLabel#pageTitle { font-size: 22px; font-weight: 700; color: #1b4332; }
QLabel#pageSubtitle, QLabel[muted="true"] { color: #6b7785; }
QFrame#card { background: #ffffff; border: 1px solid #e3e8ee; border-radius: 10px; }
QLabel#cardTitle { font-size: 11px; font-weight: 700; letter-spacing: 1px; color: #2d6a4f; }
QWidget#studentListScreen, QWidget#studentRegistrationScreen, QWidget#registrationForm, QWidget#profileView { background: #f8faf9; }
%1QLineEdit, QComboBox, QPlainTextEdit { background: #ffffff; border: 1px solid #cfd6de; border-radius: 6px; padding: 6px 8px; min-height: 20px; }
QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus { border: 1px solid #2d6a4f; }
QPushButton { background: #ffffff; border: 1px solid #cfd6de; border-radius: 6px; padding: 7px 14px; }
QPushButton:hover { background: #f1f5f4; }
QPushButton[primary="true"] { background: #2d6a4f; color: #ffffff; border: none; font-weight: 600; }
QPushButton[primary="true"]:hover { background: #245a42; }
QPushButton[primary="true"]:disabled { background: #9db8ab; }
QPushButton[flat="true"] { border: none; color: #b42318; background: transparent; }
QPushButton:disabled { color: #9aa5b1; }
QTableView { background: #ffffff; border: 1px solid #e3e8ee; border-radius: 10px; alternate-background-color: #f8faf9; }
QToolButton#prevPageButton, QToolButton#nextPageButton { font-size: 18px; min-width: 30px; border: 1px solid #cfd6de; border-radius: 6px; background: #ffffff; }
QToolButton#prevPageButton:disabled, QToolButton#nextPageButton:disabled { color: #c3c9d1; }
QToolButton#photoToggle { border: 1px solid #cfd6de; border-radius: 6px; padding: 6px 10px; background: #ffffff; }
QToolButton#photoToggle:checked { background: #e8f3ee; color: #1b4332; }
)"_s.arg(comboStyle())
        + AppTheme::tableHeaderStyle();
}

// Registers the resources itself because a page may use these rules without pageStyle(), and the
// arrow's :/students path resolves only after that. The trailing line break keeps the next rule of
// pageStyle() on its own line.
QString comboStyle()
{
    initStudentResources();
    return uR"(QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 26px; border: none; }
QComboBox::down-arrow { image: url(:/students/chevron-down.png); width: 12px; height: 8px; }
)"_s;
}

// The name also becomes a style sheet selector, so it must be a plain identifier without spaces or
// dots. The extra rules come last because, between selectors of equal weight, the later rule wins.
void stylePage(QWidget *page, const QString &objectName, const QString &extraRules)
{
    page->setObjectName(objectName);
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the page colour would not show.
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(pageStyle() + u"QWidget#"_s + objectName + u" { background: #f8faf9; }"_s + extraRules);
}

QVBoxLayout *pageHeading(const QString &title, const QString &subtitle)
{
    auto *titles = new QVBoxLayout;
    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(u"pageTitle"_s);
    auto *subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setObjectName(u"pageSubtitle"_s);
    titles->addWidget(titleLabel);
    titles->addWidget(subtitleLabel);
    return titles;
}

// The flow is installed on a new bar widget, so the caller places flow->parentWidget() in the page
// and adds buttons to the returned layout.
BarFlowLayout *headingBar(QWidget *heading)
{
    auto *bar = new QWidget;
    auto *flow = new BarFlowLayout(bar);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(8);
    flow->addWidget(heading, 1);
    return flow;
}

// Wraps the layout in a widget and hands that to the other overload. The layout must not be
// installed on a widget yet, since setLayout() would then refuse it. Its margins are cleared so
// the heading starts at the bar's edge.
BarFlowLayout *headingBar(QLayout *heading)
{
    auto *box = new QWidget;
    heading->setContentsMargins(0, 0, 0, 0);
    box->setLayout(heading);
    return headingBar(box);
}

QHBoxLayout *pageHeadingLine(const QString &title, const QString &subtitle)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(14);
    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(u"pageTitle"_s);
    auto *subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setObjectName(u"pageSubtitle"_s);
    subtitleLabel->setWordWrap(true);
    line->addWidget(titleLabel, 0, Qt::AlignVCenter);
    // Stretch 1 against the title's 0 gives the subtitle the spare width, so it is the part that
    // wraps when the row gets narrow.
    line->addWidget(subtitleLabel, 1, Qt::AlignVCenter);
    return line;
}

// Paints a pale disc on a transparent square, then either the glyph or the initial over it. The
// glyph is laid out in fractions of the size: at 100 pixels the head spans 34 to 66 across and 18
// to 50 down.
QPixmap personAvatar(int size, const QString &name)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe8, 0xf3, 0xee));
    p.drawEllipse(0, 0, size, size);
    p.setBrush(QColor(0x74, 0xa5, 0x8e));
    if (name.isEmpty()) {
        // Head and shoulders.
        const double s = size;
        p.drawEllipse(QRectF(s * 0.34, s * 0.18, s * 0.32, s * 0.32));
        QPainterPath body;
        body.addEllipse(QRectF(s * 0.18, s * 0.56, s * 0.64, s * 0.5));
        QPainterPath circle;
        circle.addEllipse(0, 0, s, s);
        // The shoulder ellipse runs past the bottom edge, to 106 at size 100, so it is cut to the
        // disc to keep the outline round.
        p.drawPath(body.intersected(circle));
    } else {
        QFont f = p.font();
        f.setPixelSize(size / 2);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x2d, 0x6a, 0x4f));
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, name.left(1).toUpper());
    }
    return pm;
}

// Fills the circle without distorting the picture: it is scaled until it covers the square,
// centred, and clipped. A null image leaves the result fully transparent.
QPixmap roundPicture(const QImage &image, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(0, 0, size, size);
    p.setClipPath(clip);
    const QImage scaled = image.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The offset is zero or negative and crops both sides evenly. A 200 by 100 image at size 50
    // scales to 100 by 50 and is drawn at x = -25, y = 0.
    p.drawImage(QPoint((size - scaled.width()) / 2, (size - scaled.height()) / 2), scaled);
    return pm;
}

// Hands back two widgets: the frame to place in the page, and through body the empty inner widget,
// on which the caller installs its own layout. body is written without a check, so it must not be
// null. An empty title adds no label.
QFrame *card(const QString &title, QWidget **body)
{
    auto *frame = new QFrame;
    frame->setObjectName(u"card"_s);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 14, 18, 16);
    layout->setSpacing(10);
    if (!title.isEmpty()) {
        auto *label = new QLabel(title.toUpper());
        label->setObjectName(u"cardTitle"_s);
        layout->addWidget(label);
    }
    auto *inner = new QWidget;
    layout->addWidget(inner);
    *body = inner;
    return frame;
}

QLabel *badge(const QString &text, const QString &foreground, const QString &background)
{
    auto *label = new QLabel(text);
    // Both colours go in through one arg() call, which replaces the two placeholders in a single
    // pass. They are put into the sheet as given, so they must be valid style sheet colours.
    label->setStyleSheet(u"QLabel { color: %1; background: %2; border-radius: 10px; padding: 3px 10px; "
                         "font-size: 11px; font-weight: 700; }"_s.arg(foreground, background));
    return label;
}

// Makes a muted caption, coloured by the page style, and leaves the stacking to the other
// overload.
QWidget *labelled(const QString &label, QWidget *input, QLabel *error)
{
    auto *caption = new QLabel(label);
    caption->setProperty("muted", true);
    return labelled(caption, input, error);
}

// The box becomes the parent of caption, input and error, so they live and die with it. A hidden
// error label takes no room until it is shown.
QWidget *labelled(QLabel *caption, QWidget *input, QLabel *error)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(input);
    if (error)
        layout->addWidget(error);
    return box;
}

// Sets only the minimum height; padding, border and colours still come from the page's sheet,
// because a widget's own sheet overrides just the properties it names.
void fitToRow(QPushButton *button)
{
    button->setStyleSheet(u"QPushButton { min-height: 20px; }"_s);
}

QString slimButtonRule(const QString &selector)
{
    // Height and vertical padding equal those of the fields in pageStyle(): 20 + 6 + 6 = 32 pixels
    // before the border. A change to one needs the same change to the other.
    return selector + u" { min-width: 0px; min-height: 20px; padding: 6px 14px; font-weight: 600; }"_s;
}

void slimButton(QPushButton *button)
{
    button->setStyleSheet(slimButtonRule(u"QPushButton"_s));
}

QToolButton *iconButton(const QString &objectName, IconFont::Icon icon, const QColor &color, const QString &tooltip)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(IconFont::icon(icon, 16, color));
    button->setToolTip(tooltip);
    return button;
}

// Colour, tooltip and enabled state all follow the one flag. Qt shows tooltips on disabled buttons
// too, so the reason for the refusal can still be read.
QToolButton *permittedButton(const QString &objectName, IconFont::Icon icon, const QColor &color,
                             const QString &tooltip, bool allowed, const QString &deniedTooltip)
{
    auto *button = iconButton(objectName, icon, allowed ? color : QColor(0x9a, 0xa5, 0xb1),
                              allowed ? tooltip : deniedTooltip);
    button->setEnabled(allowed);
    return button;
}

QWidget *actionCell(const QList<QToolButton *> &buttons, int spacing, bool packLeft)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(spacing);
    for (QToolButton *button : buttons)
        layout->addWidget(button);
    // The stretch takes the spare width, which keeps the buttons together at the left edge.
    if (packLeft)
        layout->addStretch();
    return cell;
}

QLabel *fieldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(u"font-weight: 600; color: #334155;"_s);
    return label;
}

// Starts without text; the caller sets the message before showing it. Long messages wrap instead
// of widening the form.
QLabel *errorLabel(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setStyleSheet(u"color: #b42318; font-size: 12px;"_s);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// The text is fixed, so the form only has to switch the label's visibility.
QLabel *requiredError(const QString &objectName)
{
    auto *label = new QLabel(u"Required"_s);
    label->setObjectName(objectName);
    label->setStyleSheet(u"color: #E63946; font-size: 12px;"_s);
    label->hide();
    return label;
}

} // namespace StudentScreenStyle
