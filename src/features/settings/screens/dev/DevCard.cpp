/*
 * Supplies the shared building blocks of the developer cards: frames, headings, icons, notes,
 * dividers and a scrolling page. The functions keep no state; they hand back new widgets or
 * layouts, which the caller places and extends.
 */
#include "features/settings/screens/dev/DevCard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/IconFont.h"

namespace DevCard {

QFrame *frame(const QString &objectName, int width, int height)
{
    auto *card = new QFrame;
    card->setObjectName(objectName);
    // The style is tied to the object name, so the border does not spread to frames inside the
    // card. A width or height of 0 or less leaves that side free.
    card->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid #E2E8F0; border-radius: 12px; }")
                            .arg(objectName));
    if (width > 0)
        card->setFixedWidth(width);
    if (height > 0)
        card->setFixedHeight(height);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    return card;
}

QVBoxLayout *layoutOf(QFrame *card)
{
    // The cast is unchecked: pass a card from frame(), or one whose layout is a QVBoxLayout.
    return static_cast<QVBoxLayout *>(card->layout());
}

QLabel *icon(char16_t glyph, int size, const QColor &color)
{
    auto *label = new QLabel;
    label->setPixmap(IconFont::pixmap(static_cast<IconFont::Icon>(glyph), size, color));
    return label;
}

QHBoxLayout *heading(QVBoxLayout *layout, char16_t glyph, const QColor &color, const QString &title)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(icon(glyph, 20, color));
    auto *text = new QLabel(title);
    text->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px; color: #0F172A;"));
    // The title takes the spare width, so a widget the caller adds to the returned row, such as a
    // status label, ends up at the right edge.
    row->addWidget(text, 1);
    layout->addLayout(row);
    return row;
}

QLabel *note(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
    return label;
}

QFrame *rule()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
    return line;
}

// The owner must not have a layout yet. Content goes into the returned layout, which belongs to
// the inner page, not to the owner.
QVBoxLayout *scrollingPage(QWidget *owner, const QString &pageName)
{
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    page->setObjectName(pageName);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    scroll->setWidget(page);
    outer->addWidget(scroll);
    return layout;
}

} // namespace DevCard
