/*
 * Shows a short coloured message, either in a bar the page placed or in one floating over the
 * bottom of the window. The show calls all end in showMessage, which sets text and colour, shows
 * the bar and then either starts a single-shot timer or offers the close button; both lead to
 * dismiss. forWidget finds the nearest bar or makes a floating one, which is placed by hand when a
 * message comes and when its window is resized. A bar inside a scroll area is scrolled into view
 * instead.
 */
#include "component/MessageBar.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace {
QString colourOf(MessageBar::Kind kind)
{
    switch (kind) {
    case MessageBar::Kind::Success: return QStringLiteral("#2E7D32");
    case MessageBar::Kind::Warning: return QStringLiteral("#EF6C00");
    case MessageBar::Kind::Error: return QStringLiteral("#C62828");
    case MessageBar::Kind::Info: break;
    }
    return QStringLiteral("#334155");
}

// The bar's colour already says how it went; a leading ✅ or ❌ that the
// embedded fonts lack would show as an empty box.
QString withoutLeadingPictograph(const QString &text)
{
    // Steps over pictographs at the start, and over spaces only once a pictograph has been
    // dropped: "✅ Saved" gives "Saved", while "  Saved" keeps its spaces. Text made of pictographs
    // alone gives an empty string.
    qsizetype at = 0;
    bool dropped = false;
    while (at < text.size()) {
        char32_t c = text.at(at).unicode();
        if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
        const qsizetype width = QChar::requiresSurrogates(c) ? 2 : 1;
        // U+FE0F, the emoji variation selector, is a mark and not a symbol by category, so it is
        // tested for by itself; otherwise the loop would stop at it and leave it in the text.
        if (QChar::category(c) == QChar::Symbol_Other || c == 0xFE0F) {
            dropped = true;
            at += width;
        } else if (dropped && QChar::isSpace(c)) {
            at += width;
        } else {
            break;
        }
    }
    return dropped ? text.mid(at) : text;
}

} // namespace

MessageBar::MessageBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("messageBar"));
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("messageBarText"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("messageBarClose"));
    // A letter every text font has: the bar's white text colour, no icon image.
    m_close->setText(QStringLiteral("\u00D7"));
    m_close->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 16px; font-weight: 700; border: none; }"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close message"));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->hide();
    connect(m_close, &QToolButton::clicked, this, &MessageBar::dismiss);
    layout->addWidget(m_close, 0, Qt::AlignTop);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &MessageBar::dismiss);
    installEventFilter(this);
    hide();
}

void MessageBar::showError(const QString &text, int ms) { showMessage(Kind::Error, text, ms); }
void MessageBar::showSuccess(const QString &text, int ms) { showMessage(Kind::Success, text, ms); }
void MessageBar::showWarning(const QString &text, int ms) { showMessage(Kind::Warning, text, ms); }
void MessageBar::showInfo(const QString &text, int ms) { showMessage(Kind::Info, text, ms); }

void MessageBar::showMessage(Kind kind, const QString &text, int ms)
{
    m_kind = kind;
    m_text = text;
    m_label->setText(withoutLeadingPictograph(text));
    // By type, not by name: pages rename their bar for tests and lookups.
    setStyleSheet(QStringLiteral("MessageBar { background: %1; border-radius: 6px; }"
                                 "QLabel#messageBarText { color: white; font-weight: 600; }")
                      .arg(colourOf(kind)));
    if (m_floating)
        placeFloating();
    show();
    raise();
    // Once laid out, a bar below the fold of a scrolled page comes into view.
    if (!m_floating)
        QTimer::singleShot(0, this, &MessageBar::bringIntoView);
    // kUntilClosed is told apart before the clamp below, which raises any other time under 1 to 1
    // ms. The timer is stopped because an earlier message may still be counting down, and its
    // timeout would hide this one.
    const bool untilClosed = ms == kUntilClosed;
    m_close->setVisible(untilClosed);
    if (untilClosed)
        m_timer->stop();
    else
        m_timer->start(qMax(ms, 1));
    emit messageShown(kind, text);
}

// Walks up through the enclosing scroll areas, innermost first, so nested ones are each adjusted.
// It runs from the event loop after showMessage, by which time the bar may have been dismissed
// again.
void MessageBar::bringIntoView()
{
    if (isHidden())
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        // Up or down only: the page keeps its horizontal place.
        const int top = mapTo(area->widget(), QPoint(0, 0)).y();
        const int bottom = top + height();
        QScrollBar *bar = area->verticalScrollBar();
        const int shown = area->viewport()->height();
        // With the bar at 900 to 940 in the page and 600 pixels shown from 0, the value becomes
        // 340, which just uncovers the bar's lower edge.
        if (bottom > bar->value() + shown)
            bar->setValue(bottom - shown);
        else if (top < bar->value())
            bar->setValue(top);
    }
}

void MessageBar::dismiss()
{
    m_timer->stop();
    hide();
}

// Goes by the bar's own hidden state, so it stays true while the page around it is out of sight.
bool MessageBar::isShowing() const { return !isHidden(); }

MessageBar *MessageBar::forWidget(QWidget *from)
{
    if (!from)
        return nullptr;
    // At each level the widget itself is tried, then its direct children. The climb ends at the
    // window, so a dialog does not pick up the bar of the window behind it.
    for (QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *own = qobject_cast<MessageBar *>(w))
            return own;
        if (auto *bar = w->findChild<MessageBar *>(QString(), Qt::FindDirectChildrenOnly))
            return bar;
        if (w->isWindow())
            break;
    }
    QWidget *window = from->window();
    // The bar becomes a direct child of the window, so the next call finds it in the loop above
    // instead of making another. The event filter lets it follow the window's size.
    auto *bar = new MessageBar(window);
    bar->m_floating = true;
    window->installEventFilter(bar);
    return bar;
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    // In a dialog the bar keeps its place while hidden, so that the fields
    // around it do not move under the pointer when a message comes or goes.
    // Polished once its window is built, before the window first shows.
    if (watched == this && event->type() == QEvent::Polish && !m_floating && qobject_cast<QDialog *>(window())) {
        QSizePolicy policy = sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
        // Holds the height of one line in the weight the style sheet uses, so that the place kept
        // fits a message even while the label is empty.
        QFont bold = m_label->font();
        bold.setWeight(QFont::DemiBold);
        m_label->setMinimumHeight(QFontMetrics(bold).height());
    }
    if (m_floating && watched == parentWidget() && event->type() == QEvent::Resize && isShowing())
        placeFloating();
    return QWidget::eventFilter(watched, event);
}

void MessageBar::placeFloating()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const int margin = 16;
    const int width = qMax(200, host->width() - 2 * margin);
    // heightForWidth allows for wrapped text, and sizeHint covers the case where it gives -1. In a
    // host of 800 by 600, a bar 40 high goes to x 16, y 544 with a width of 768.
    const int height = qMax(sizeHint().height(), heightForWidth(width));
    setGeometry(margin, host->height() - height - margin, width, height);
}
