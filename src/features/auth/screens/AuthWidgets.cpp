/*
 * Builds and paints the shared parts of the sign-in screens. A screen calls fillScreen(), adds its
 * widgets to the card's column and then calls fitLabels(), since word-wrapped labels in the scroll
 * area need their height set by hand. Texts that change later are fitted again by whoever sets
 * them, as AuthMessageBox does through the same fitHeight(). The message box and the busy button
 * each keep their own state and show it by hiding or swapping child widgets.
 */
#include "features/auth/screens/AuthWidgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "component/BandFill.h"
#include "component/SoftShadow.h"
#include "core/theme/AppTheme.h"
#include "core/theme/CustomTitleBar.h"
#include "features/dashboard/screens/BusySpinner.h"

AuthBackdrop::AuthBackdrop(int cardWidth, QWidget *parent) : QWidget(parent)
{
    // Every pixel is painted, so nothing needs filling beneath it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Each widget is made inside its parent: one moved in after it is made
    // has its style worked out again.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Let the gradient show through the scroll area.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll->viewport());
    auto *centre = new QVBoxLayout(content);
    centre->setContentsMargins(24, 32, 24, 32);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turned it on

    m_card = new QFrame(content);
    m_card->setObjectName(QStringLiteral("authCard"));
    m_card->setFixedWidth(cardWidth);
    // Always as tall as its content, whichever rows are shown.
    m_card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The 80 is the left and right margin of 40 set on the card's layout below, so the two must
    // change together: a card of 480 leaves a column of 400.
    m_contentWidth = cardWidth - 80;
    m_card->setStyleSheet(QStringLiteral("QFrame#authCard { background: #FFFFFF; border-radius: 24px; }"));

    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(40, 40, 40, 40);
    m_cardLayout->setSpacing(0);

    // Equal stretches above and below keep the card in the middle. In a low window they shrink to
    // nothing and the scroll area takes over.
    centre->addStretch(1);
    centre->addWidget(m_card, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    SoftShadow::attach(m_card, {.radius = 24, .blur = 48, .offset = {0, 16}, .colour = QColor(0, 0, 0, 70)});
}

// The screen must not have a layout yet, because this one is installed on it. Only the backdrop
// has a stretch factor, so the title bar keeps its own height while the window grows.
AuthBackdrop *AuthBackdrop::fillScreen(QWidget *screen, int cardWidth)
{
    auto *page = new QVBoxLayout(screen);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new CustomTitleBar(screen));
    auto *backdrop = new AuthBackdrop(cardWidth, screen);
    page->addWidget(backdrop, 1);
    return backdrop;
}

void AuthBackdrop::fitLabels()
{
    // A hidden label is fitted when it is given a text to show (no font is
    // set up for it before then).
    for (QLabel *label : m_card->findChildren<QLabel *>()) {
        // The search also reaches labels nested deeper in the card. The message box's text is left
        // out because it is narrower than the column and is fitted by setMessage(). isHidden()
        // asks whether the label itself was hidden, so this works before the window is shown.
        if (label->wordWrap() && !label->isHidden() && label->objectName() != QStringLiteral("messageText"))
            AuthWidgets::fitHeight(label, m_contentWidth);
    }
}

void AuthBackdrop::paintEvent(QPaintEvent *event)
{
    // The first stop is the primary colour at 80 % over the page colour, mixed
    // here: one opaque pass instead of the page colour and a blend over it.
    const QColor page = AppTheme::background();
    const QColor primary = AppTheme::primary();
    // Mixes one colour channel: 100 over 250 gives 0.8 * 100 + 0.2 * 250 = 130.
    const auto mix = [](int over, int under) { return qRound(0.8 * over + 0.2 * under); };
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.0, QColor(mix(primary.red(), page.red()), mix(primary.green(), page.green()), mix(primary.blue(), page.blue())));
    gradient.setColorAt(0.5, primary);
    gradient.setColorAt(1.0, AuthWidgets::slate());
    QPainter p(this);
    // Only the exposed part is painted, but the gradient runs over the whole widget, so a partial
    // repaint matches the pixels around it.
    BandFill::fillRect(p, event->rect(), gradient);
}

// What remains for the text after both side margins (14 each), the icon (20) and the spacing (10):
// a box of 400 leaves 400 - 28 - 20 - 10 = 342. These numbers repeat the layout values set below
// and must follow them, or the text is measured for the wrong width.
AuthMessageBox::AuthMessageBox(int width, QWidget *parent) : QFrame(parent), m_textWidth(width - 14 * 2 - 20 - 10)
{
    setFixedWidth(width);
    setObjectName(QStringLiteral("messageBox"));
    setStyleSheet(QStringLiteral(
        "QFrame#messageBox { background: #FEF2F2; border: 1px solid #FECACA; border-radius: 12px; }"
        "QFrame#messageBox QLabel { background: transparent; border: none; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);

    auto *icon = new QLabel(this);
    icon->setPixmap(IconFont::pixmap(IconFont::Icon::ErrorCircle, 18, QColor(0xDC, 0x26, 0x26)));
    icon->setFixedSize(20, 20);
    row->addWidget(icon, 0, Qt::AlignTop);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("messageText"));
    m_text->setWordWrap(true);
    // Messages can contain error text from elsewhere, so markup in them is shown as typed and not
    // interpreted.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setStyleSheet(QStringLiteral("color: #B91C1C; font-size: 14px;"));
    row->addWidget(m_text, 1);
    setVisible(false);
}

// The gap is a widget because plain layout spacing cannot be hidden and would leave a hole while
// there is no message. Call it once per box: m_gap remembers a single gap.
void AuthMessageBox::addTo(QVBoxLayout *column, int gapBelow)
{
    column->addWidget(this);
    m_gap = new QWidget(column->parentWidget());
    m_gap->setFixedHeight(gapBelow);
    m_gap->setVisible(false);
    column->addWidget(m_gap);
}

void AuthMessageBox::setMessage(const QString &message)
{
    m_text->setText(message);
    // Needed after each new text: the height was fixed for the previous one, and a longer message
    // would be cut off.
    AuthWidgets::fitHeight(m_text, m_textWidth);
    setVisible(!message.isEmpty());
    // A box that was never given to addTo() has no gap.
    if (m_gap)
        m_gap->setVisible(!message.isEmpty());
}

QString AuthMessageBox::message() const
{
    // Tests the box's own hidden flag and not isVisible(), so a message counts even while the
    // window around it is not on screen.
    return isHidden() ? QString() : m_text->text();
}

BusyButton::BusyButton(const QString &label, QWidget *parent) : QPushButton(label, parent), m_label(label)
{
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { background: #1E293B; color: #FFFFFF; border-radius: 12px;"
                                 " font-size: 16px; font-weight: 600; }"
                                 "QPushButton:hover { background: #334155; }"
                                 "QPushButton:pressed { background: #0F172A; }"
                                 "QPushButton:disabled { background: #1E293B; color: #FFFFFF; }"));
    m_spinner = new BusySpinner(22, Qt::white, 2.5, this);
    m_spinner->hide();
}

// The text is emptied to make room for the ring, which is why the label is kept in m_label to be
// put back. Disabling stops clicks, and the disabled style repeats the normal colours so the
// button does not turn grey. Repeated calls with the same value change nothing.
void BusyButton::setBusy(bool busy)
{
    m_busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : m_label);
    m_spinner->setVisible(busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // The ring is in no layout, so it is centred by hand each time the button changes size.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

namespace AuthWidgets {

QLineEdit *textField(IconFont::Icon icon, const QString &hint, bool isPassword, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(52);
    field->setStyleSheet(QStringLiteral("QLineEdit { font-size: 15px; padding-left: 6px; }"
                                        "QLineEdit:focus { padding-left: 5px; }"));
    field->addAction(IconFont::icon(icon, 16, QColor(0x64, 0x74, 0x8B)), QLineEdit::LeadingPosition);
    if (isPassword) {
        field->setEchoMode(QLineEdit::Password);
        auto *toggle = field->addAction(IconFont::icon(IconFont::Icon::Eye, 16, QColor(0x64, 0x74, 0x8B)),
                                        QLineEdit::TrailingPosition);
        toggle->setObjectName(QStringLiteral("passwordVisibilityToggle"));
        toggle->setToolTip(QStringLiteral("Show password"));
        QObject::connect(toggle, &QAction::triggered, field, [field, toggle] {
            // Read before the mode changes, so it describes the state being left. With hidden true
            // the text becomes readable, and the icon and tooltip switch to the crossed eye and
            // "Hide password".
            const bool hidden = field->echoMode() == QLineEdit::Password;
            // Open eye while the text is hidden, crossed eye while it shows.
            field->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
            toggle->setIcon(IconFont::icon(hidden ? IconFont::Icon::EyeSlash : IconFont::Icon::Eye, 16,
                                           QColor(0x64, 0x74, 0x8B)));
            toggle->setToolTip(hidden ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
        });
    }
    return field;
}

// A password made only of blanks comes back empty, so a caller that checks for an empty one treats
// it as not filled in.
QString password(const QLineEdit *field)
{
    return field->text().trimmed();
}

QLabel *badge(IconFont::Icon icon, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("badge"));
    label->setFixedSize(80, 80);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(IconFont::pixmap(icon, 38, AppTheme::primary()));
    // The radius is half of the fixed size of 80, which makes the square a circle.
    label->setStyleSheet(QStringLiteral("QLabel#badge { background: %1; border-radius: 40px; }")
                             .arg(AppTheme::css(AppTheme::primaryContainer())));
    return label;
}

// Font and colour go through QFont and the palette, not a style sheet; WindowText is the role a
// QLabel draws its text with. The label wraps, so it still needs fitHeight(), either directly or
// through fitLabels().
QLabel *label(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

void fitHeight(QLabel *label, int width)
{
    label->setFixedWidth(width);
    // At least one line high, even when the text asks for less. Both sizes are overwritten on each
    // call, so a label can be fitted again for another text or width.
    label->setFixedHeight(qMax(label->heightForWidth(width), label->fontMetrics().height()));
    // Its size is fixed now: without height-for-width the layouts stop asking
    // for it on every pass, each ask laying the text out again. A new text
    // gives the flag back (QLabel sets it) until the label is fitted again.
    QSizePolicy policy = label->sizePolicy();
    policy.setHeightForWidth(false);
    label->setSizePolicy(policy);
}

} // namespace AuthWidgets
