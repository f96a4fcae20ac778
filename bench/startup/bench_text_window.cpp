// The cold start's yardsticks: each first screen (the main window, the
// sign-in screen, the first-run screen) as the best plain Qt program would
// show it, with no database and no style sheets. The main window is drawn as
// the program's first paint of it shows: the title bar with its "LIVE" pill,
// the sidebar (the school's name with its shadow over the faded school icon,
// the menu search, the sections a principal sees with their chevrons and the
// current entry marked, the menu's scroll bar, the sync status with its dot,
// the user tile with its avatar), the breadcrumb header, and the home page
// while its figures are on their way (its caption and an empty name, stat
// cards with their rings, shadowed section cards, the chart's grid and
// legend, the task list and quick actions). The texts are the same in the
// same fonts and sizes, and the icons are drawn from the program's icon font
// file. It does what any program must to show that screen (the system's font
// configuration read, each font set up once, the icon font loaded, the
// widgets laid out and painted) and nothing else.
#include <iterator>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QGraphicsDropShadowEffect>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Namespace-scope colours are built before main runs. That works because QColor is a plain value,
// whereas fonts and pixmaps need the QApplication first.
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kBlue700(0x19, 0x76, 0xD2);

// The icon font from its file's bytes, one size made from another.
QRawFont iconFont(int pixelSize)
{
    // The file is read and parsed once, on the first call, which comes from the title bar's icon
    // after main has built the QApplication. Later calls copy this 16-pixel font and resize the
    // copy. QRawFont shares its data until it is changed, so `first` keeps its own size.
    static const QRawFont first = [] {
        QFile file(QStringLiteral(KOLVANE_ICON_FONT));
        // A file that can't be opened gives an empty byte array and so an invalid font. Nothing is
        // reported; paintIcon then gets no glyph indexes and draws nothing.
        return QRawFont(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), 16, QFont::PreferNoHinting);
    }();
    QRawFont sized = first;
    sized.setPixelSize(pixelSize);
    return sized;
}

// Centres the glyph by its ink, not by its advance or line height, so icons with uneven side
// bearings still sit in the middle of `box`. The painter's pen is left set to `colour`, so a
// caller that draws text afterwards must set its own pen.
void paintIcon(QPainter &p, const QRectF &box, char16_t code, int pixelSize, const QColor &colour)
{
    const QRawFont font = iconFont(pixelSize);
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(code)));
    // An invalid font yields an empty list, and first() below needs at least one element.
    if (glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    const QRectF ink = font.boundingRect(glyphs.first());
    // The position is the glyph's origin on the baseline, while `ink` is measured from that
    // origin, with negative y above it. For a box centred on (34, 32) and ink centred on (11, -8),
    // the origin goes to (23, 40), which puts the ink's centre back on (34, 32).
    run.setPositions({QPointF(box.center().x() - ink.center().x(), box.center().y() - ink.center().y())});
    p.setPen(colour);
    p.drawGlyphRun(QPointF(), run);
}

// Draws a glyph into a square pixmap for the widgets that take a QIcon or a picture instead of
// painting for themselves. The square's side equals the font's pixel size, so ink reaching beyond
// it would be cut off.
QIcon icon(char16_t code, int pixelSize, const QColor &colour)
{
    QPixmap pixmap(pixelSize, pixelSize);
    // A new pixmap's contents are undefined, so it has to be cleared before an antialiased glyph
    // is blended onto it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintIcon(p, QRectF(0, 0, pixelSize, pixelSize), code, pixelSize, colour);
    return QIcon(pixmap);
}

// Starts from the application font, so main must set that font before any widget is built. The
// size is in pixels and doesn't follow the screen's logical DPI, unlike that of pointSized.
QFont sized(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// The size in points is turned into pixels by the screen's logical DPI: 18 points are 24 pixels at
// 96 DPI (18 * 96 / 72) and more on a denser setting. Changing a text from this helper to sized
// therefore changes its size on some screens.
QFont pointSized(int points, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPointSize(points);
    f.setWeight(weight);
    return f;
}

// The colour goes into the WindowText role, which QLabel draws its text with. The new label
// belongs to `parent`, and adding it to a layout moves it to the widget which that layout is
// installed on.
QLabel *label(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// A filled, rounded box behind its children.
class Panel : public QWidget {
public:
    Panel(QColor colour, int radius, QWidget *parent) : QWidget(parent), m_colour(colour), m_radius(radius) {}

protected:
    // Qt paints a parent before its children, so the box ends up behind them. The pen is off
    // because an outline would add an edge in another colour. A radius of 0 gives a plain
    // rectangle, which the bars, dividers and separators rely on.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawRoundedRect(rect(), m_radius, m_radius);
    }

private:
    QColor m_colour;
    int m_radius;
};

// The home page's background, with each card's soft shadow painted below it
// in a few widening translucent rounds.
class ShadowedArea : public QWidget {
public:
    using QWidget::QWidget;
    // Filled by sectionCard and read at each paint. The list doesn't own the cards; they are
    // descendants of this widget, which mapTo below requires. A card deleted before the page would
    // have to be taken out of the list first.
    QList<QWidget *> cards;

protected:
    // The shadows are painted here and not by the cards because a widget can't draw outside its
    // own rectangle. The cards are painted afterwards and cover the middle of each shadow, leaving
    // just the soft rim in sight.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xF8, 0xFA, 0xF9));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(15, 23, 42, 5));
        for (QWidget *card : cards) {
            // Mapping the point (0, 4) instead of (0, 0) moves the whole shadow 4 pixels down, so
            // more of it shows below the card than above.
            const QRect box(card->mapTo(this, QPoint(0, 4)), card->size());
            // The rounds reach 12, 9, 6 and 3 pixels beyond the box, with radii of 28, 25, 22 and
            // 19 that follow the card's own 16. Each adds about 2% of dark (alpha 5 of 255), so
            // the four overlap to nearly 8% next to the card and fade to 2% at the rim.
            for (int step = 4; step >= 1; --step)
                p.drawRoundedRect(box.adjusted(-3 * step, -3 * step, 3 * step, 3 * step), 16 + 3 * step, 16 + 3 * step);
        }
    }
};

// The chart's box before its figures: the grid alone.
class ChartGrid : public QWidget {
public:
    // The widget has neither a layout nor a size hint, so without a fixed height its layout could
    // squeeze it to nothing.
    explicit ChartGrid(QWidget *parent) : QWidget(parent) { setFixedHeight(250); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(158, 158, 158, 25), 1));
        for (int i = 0; i <= 5; ++i) {
            // Counts up from the bottom edge. At a height of 250 the six lines lie at 250, 200,
            // 150, 100, 50 and 0. Dividing by 5.0 keeps the fraction when the height isn't a
            // multiple of five.
            const double y = height() - i * height() / 5.0;
            p.drawLine(QPointF(0, y), QPointF(width(), y));
        }
    }
};

// A round dot, as a legend's or the sync status's.
class Dot : public Panel {
public:
    // A radius of half the side turns the square panel into a circle. The division is in whole
    // numbers, so even sizes suit it, such as the 6, 8 and 10 used here.
    Dot(QColor colour, int size, QWidget *parent) : Panel(colour, size / 2, parent) { setFixedSize(size, size); }
};

// A gradient card that paints its icon, value and caption itself, with no child widgets or layout.
// The vertical positions are fixed numbers that fit the card's height of 132: the icon takes 18 to
// 46, the value 54 to 88 and the caption 92 to 114.
class StatCard : public QWidget {
public:
    StatCard(QString caption, QColor from, QColor to, char16_t glyph, QWidget *parent)
        : QWidget(parent), m_caption(std::move(caption)), m_from(from), m_to(to), m_glyph(glyph)
    {
        // With no layout there is no size hint, so the Fixed vertical policy settles on this
        // minimum and the card is 132 pixels high. Across, the Expanding policy lets the cards in
        // a row share its width.
        setMinimumHeight(132);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, m_from);
        g.setColorAt(1, m_to);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), 18, 18);
        p.setBrush(QColor(255, 255, 255, 22));
        // The circle runs over the top and right edges, and the widget's bounds cut it. On a card
        // 220 wide its centre is at x 200 and it spans 144 to 256, of which the part up to 220
        // shows.
        p.drawEllipse(QPointF(width() - 20, 12), 56, 56);
        paintIcon(p, QRectF(20, 18, 28, 28), m_glyph, 22, Qt::white);
        p.setPen(Qt::white);
        p.setFont(pointSized(18, QFont::Bold));
        // The ellipsis stands where the figure goes, so the value's line is laid out and painted
        // although there is no number yet.
        p.drawText(QRectF(20, 54, width() - 40, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("…"));
        p.setFont(sized(13));
        p.setPen(QColor(255, 255, 255, 179));
        p.drawText(QRectF(20, 92, width() - 40, 22), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
    }

private:
    QString m_caption;
    QColor m_from, m_to;
    char16_t m_glyph;
};

// A white card with its title in 18-point bold, its shadow drawn by the page
// below it; its content goes in its column.
QVBoxLayout *sectionCard(const QString &title, ShadowedArea *page, QBoxLayout *into, int stretch = 0)
{
    auto *card = new Panel(Qt::white, 16, page);
    // Registering the card is what gives it a shadow, since ShadowedArea draws one just for the
    // cards in its list.
    page->cards.append(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(16);
    column->addWidget(label(title, pointSized(18, QFont::Bold), QColor(0x1E, 0x29, 0x3B), card));
    // `into` may be a layout that isn't attached to the page yet. The card already has the page as
    // its parent, so it stays in the right widget whenever the layout is added later.
    into->addWidget(card, stretch);
    return column;
}

// A null QIcon is fine for a button with text alone, and an empty text for one with an icon alone;
// both forms are used below.
QPushButton *flatButton(const QString &text, const QIcon &glyph, const QFont &font, QWidget *parent)
{
    auto *button = new QPushButton(glyph, text, parent);
    button->setFlat(true);
    button->setFont(font);
    return button;
}

QWidget *divider(QColor colour, QWidget *parent)
{
    auto *line = new Panel(colour, 0, parent);
    line->setFixedHeight(1);
    return line;
}

QWidget *titleBar(QWidget *parent)
{
    // darker(135) divides the colour's brightness by 1.35 and keeps its hue, so the green's value
    // of 106 drops to about 78.
    auto *bar = new Panel(kPrimary.darker(135), 0, parent);
    bar->setFixedHeight(40);
    auto *row = new QHBoxLayout(bar);
    // The right margin is 0 so that the last window button touches the window's edge. The buttons
    // are as high as the bar, 40 pixels.
    row->setContentsMargins(12, 0, 0, 0);
    auto *mark = new QLabel(bar);
    mark->setPixmap(icon(0xf19d, 18, Qt::white).pixmap(18, 18));
    row->addWidget(mark);
    row->addWidget(label(QStringLiteral("Kolvane - Nepal"), pointSized(13, QFont::DemiBold), Qt::white, bar));
    // The connection's pill: a dot and "LIVE" on a lighter round.
    auto *pill = new Panel(QColor(255, 255, 255, 38), 9, bar);
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(7, 2, 8, 2);
    pillRow->setSpacing(5);
    pillRow->addWidget(new Dot(QColor(0x69, 0xF0, 0xAE), 6, pill));
    pillRow->addWidget(label(QStringLiteral("LIVE"), sized(10, QFont::Bold), Qt::white, pill));
    row->addWidget(pill);
    row->addStretch(1);
    for (const char *glyph : {"\u2013", "\u25a1", "\u2715"}) {
        // Each glyph is three bytes in UTF-8, so it has to be decoded with fromUtf8. The
        // fromLatin1 used for the plain ASCII texts further down would make three wrong characters
        // of it.
        auto *button = flatButton(QString::fromUtf8(glyph), QIcon(), QApplication::font(), bar);
        button->setFixedSize(46, 40);
        row->addWidget(button);
    }
    return bar;
}

// The school's name, with its shadow, over the faded school icon.
class SchoolHeader : public QWidget {
public:
    explicit SchoolHeader(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(170);
        QFont f = pointSized(14, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        auto *name = label(QStringLiteral("BADR ACADEMY"), f, Qt::white, this);
        name->setAlignment(Qt::AlignCenter);
        auto *shadow = new QGraphicsDropShadowEffect(name);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 110));
        // The label takes ownership of the effect. Qt then renders the label off screen and blurs
        // a copy of it for the shadow, so this one text costs more to paint than the other labels.
        name->setGraphicsEffect(shadow);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 0, 16, 0);
        column->addWidget(name, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The opacity belongs to this painter alone. The name is a child widget with its own
        // painting, so it stays fully opaque over the faded icon.
        p.setOpacity(0.35);
        // At the fixed height of 170 the box runs from 20 to 150. Its middle, 85, is also where
        // the layout centres the name, so the two stay aligned if the height changes.
        paintIcon(p, QRectF(0, (height() - 130) / 2.0, width(), 130), 0xf19d, 96, Qt::white);
    }
};

// A menu entry: its icon and text, a chevron on a section, and the current
// one on a lighter round.
class MenuEntry : public QWidget {
public:
    MenuEntry(QString text, char16_t glyph, bool section, bool current, QWidget *parent)
        : QWidget(parent), m_text(std::move(text)), m_glyph(glyph), m_section(section), m_current(current)
    {
        setFixedHeight(38);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_current) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 31));
            p.drawRoundedRect(rect(), 8, 8);
        }
        // Sections and the current entry are full white, the rest about 70% white (179 of 255). In
        // the menu built below, "Settings" is the one entry that gets the dimmer colour.
        const QColor text = m_section || m_current ? QColor(Qt::white) : QColor(255, 255, 255, 179);
        paintIcon(p, QRectF(12, 11, 16, 16), m_glyph, 15, text);
        p.setPen(text);
        p.setFont(sized(14, m_current ? QFont::Bold : QFont::Medium));
        // The text starts at 32, past the icon's box that ends at 28, and stops 32 pixels before
        // the right edge. That leaves room for the chevron, whose box starts 28 pixels from that
        // edge. Entries without a chevron keep the same room, so their texts have the same width.
        p.drawText(QRect(32, 0, width() - 64, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        if (m_section)
            paintIcon(p, QRectF(width() - 28, 12, 14, 14), 0xf105, 14, QColor(255, 255, 255, 179));
    }

private:
    QString m_text;
    char16_t m_glyph;
    bool m_section, m_current;
};

// A round with a glyph in its middle: the user's avatar.
class Avatar : public QWidget {
public:
    explicit Avatar(QWidget *parent) : QWidget(parent) { setFixedSize(38, 38); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x60, 0x7D, 0x8B));
        p.drawEllipse(rect());
        paintIcon(p, QRectF(rect()), 0xf007, 16, Qt::white);
    }
};

// Builds a column of fixed width whose pieces touch: school header, search, menu, sync status and
// user tile. Only the menu has a stretch, so it takes the height left over while the others keep
// their places at the top and bottom.
QWidget *sidebar(QWidget *parent)
{
    auto *side = new Panel(kPrimary, 0, parent);
    side->setFixedWidth(260);
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SchoolHeader(side));

    auto *searchBox = new Panel(QColor(255, 255, 255, 26), 10, side);
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 0, 8, 0);
    auto *search = new QLineEdit(searchBox);
    // The rounded panel behind the field is its visible box. Both the missing frame and the
    // transparent Base colour below are needed, or the field would paint its own box over the
    // panel.
    search->setFrame(false);
    search->setFixedHeight(36);
    search->setPlaceholderText(QStringLiteral("Search menu..."));
    search->setFont(sized(13));
    QPalette clear = search->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    clear.setColor(QPalette::Text, Qt::white);
    clear.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 150));
    search->setPalette(clear);
    search->addAction(icon(0xf002, 14, QColor(255, 255, 255, 150)), QLineEdit::LeadingPosition);
    searchRow->addWidget(search);
    auto *searchRoom = new QHBoxLayout;
    // The side margins are on this wrapping row, so the search box is 260 - 2 * 14 = 232 pixels
    // wide while the divider under it still spans the full sidebar.
    searchRoom->setContentsMargins(14, 0, 14, 12);
    searchRoom->addWidget(searchBox);
    column->addLayout(searchRoom);
    column->addWidget(divider(QColor(255, 255, 255, 31), side));

    // The menu scrolls in its own area: the principal's sections overflow it.
    auto *menuArea = new QScrollArea(side);
    menuArea->setFrameShape(QFrame::NoFrame);
    // Makes the menu follow the viewport's width, and its height too when the viewport is taller.
    // Below the menu's minimum height the area scrolls: ten entries of 38, nine gaps of 2 and
    // margins of 16 come to 414 pixels.
    menuArea->setWidgetResizable(true);
    menuArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    menuArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette see = menuArea->palette();
    see.setColor(QPalette::Window, kPrimary);
    menuArea->setPalette(see);
    auto *menu = new QWidget;
    // A scroll area makes its widget fill its own background, with the widget's Window colour. The
    // menu therefore needs the green as well as the area around it, or it would show the default
    // window colour.
    menu->setPalette(see);
    auto *entries = new QVBoxLayout(menu);
    entries->setContentsMargins(10, 8, 10, 8);
    entries->setSpacing(2);
    entries->addWidget(new MenuEntry(QStringLiteral("Dashboard"), 0xf0e4, false, true, menu));
    const struct {
        const char *title;
        char16_t glyph;
    } sections[] = {{"Registry", 0xf0c0},  {"Examination", 0xf044}, {"Attendance", 0xf274}, {"Academics", 0xf02d},
                    {"Transport", 0xf207}, {"Finance", 0xf0d6},     {"Documents", 0xf15c},  {"Data Management", 0xf1c0}};
    for (const auto &section : sections)
        entries->addWidget(new MenuEntry(QString::fromLatin1(section.title), section.glyph, true, false, menu));
    entries->addWidget(new MenuEntry(QStringLiteral("Settings"), 0xf013, false, false, menu));
    // Takes up the spare height when the viewport is taller than the menu, so the entries stay
    // packed at the top.
    entries->addStretch(1);
    // The layout has to be installed on `menu` before this call for the scroll area to size it
    // properly. The area takes ownership, which is why `menu` was made without a parent.
    menuArea->setWidget(menu);
    column->addWidget(menuArea, 1);

    column->addWidget(divider(QColor(255, 255, 255, 31), side));
    auto *sync = new QVBoxLayout;
    sync->setContentsMargins(18, 10, 18, 10);
    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    status->addWidget(new Dot(QColor(0xB0, 0xBE, 0xC5), 8, side));
    status->addWidget(label(QStringLiteral("Not Synced Yet"), sized(11, QFont::Bold), QColor(0xB0, 0xBE, 0xC5), side), 1);
    sync->addLayout(status);
    auto *last = new QHBoxLayout;
    last->addWidget(label(QStringLiteral("Last: Never"), sized(11), QColor(255, 255, 255, 153), side), 1);
    // A button's text is drawn in the ButtonText role, not the WindowText that label() sets, so
    // this colour needs a palette of its own.
    QPalette mint = side->palette();
    mint.setColor(QPalette::ButtonText, QColor(0xB7, 0xE4, 0xC7));
    auto *syncNow = flatButton(QStringLiteral("SYNC NOW"), QIcon(), sized(11, QFont::Bold), side);
    syncNow->setPalette(mint);
    last->addWidget(syncNow);
    sync->addLayout(last);
    column->addLayout(sync);

    auto *tile = new Panel(QColor(0, 0, 0, 31), 0, side);
    auto *user = new QHBoxLayout(tile);
    user->setContentsMargins(14, 12, 14, 12);
    user->setSpacing(10);
    user->addWidget(new Avatar(tile));
    auto *who = new QVBoxLayout;
    who->setSpacing(0);
    who->addWidget(label(QStringLiteral("Principal"), sized(14, QFont::Bold), Qt::white, tile));
    QFont role = sized(11);
    role.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    who->addWidget(label(QStringLiteral("PRINCIPAL"), role, QColor(255, 255, 255, 138), tile));
    user->addLayout(who, 1);
    auto *separator = new Panel(QColor(255, 255, 255, 38), 0, tile);
    separator->setFixedSize(1, 24);
    user->addWidget(separator);
    user->addWidget(flatButton(QString(), icon(0xf011, 16, QColor(0xFF, 0x6B, 0x6B)), QApplication::font(), tile));
    column->addWidget(tile);
    return side;
}

QWidget *homePage(QWidget *parent)
{
    auto *page = new ShadowedArea(parent);
    auto *column = new QVBoxLayout(page);
    // These margins also leave room for the card shadows, which reach 12 pixels sideways and 16
    // downwards; anything beyond the page's edge would be cut off.
    column->setContentsMargins(32, 28, 32, 32);
    column->setSpacing(24);
    // The school's name is read after the first paint: its line is there, empty.
    auto *heading = new QVBoxLayout;
    heading->setSpacing(4);
    QFont caption = sized(11, QFont::Bold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    heading->addWidget(label(QStringLiteral("PRINCIPAL DASHBOARD"), caption, kBlue700, page));
    heading->addWidget(label(QString(), sized(32, QFont::Black), QColor(0x0F, 0x17, 0x2A), page));
    column->addLayout(heading);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(20);
    stats->addWidget(new StatCard(QStringLiteral("Daily Collection"), QColor(0x5C, 0x6B, 0xC0), QColor(0x3F, 0x51, 0xB5), 0xf0d6, page));
    stats->addWidget(new StatCard(QStringLiteral("Active Students"), QColor(0x42, 0xA5, 0xF5), QColor(0x1E, 0x88, 0xE5), 0xf19d, page));
    stats->addWidget(new StatCard(QStringLiteral("Staff On-Duty"), QColor(0x26, 0xA6, 0x9A), QColor(0x00, 0x89, 0x7B), 0xf0c0, page));
    stats->addWidget(new StatCard(QStringLiteral("Avg. Academic Score"), QColor(0xAB, 0x47, 0xBC), QColor(0x8E, 0x24, 0xAA), 0xf091, page));
    column->addLayout(stats);

    const QFont small = sized(13);
    const QColor muted(0x47, 0x55, 0x69);
    auto *main = new QHBoxLayout;
    main->setSpacing(20);
    auto *left = new QVBoxLayout;
    left->setSpacing(20);
    QVBoxLayout *chart = sectionCard(QStringLiteral("Collections vs Expenses"), page, left);
    chart->addWidget(new ChartGrid(page));
    auto *chartLegend = new QHBoxLayout;
    // Adds one dot and text to a row or a column, since `into` can be either. The widgets start as
    // children of the page. Once their line is part of a card's layout, Qt moves them into that
    // card, so they are painted on top of it.
    const auto legend = [&](QBoxLayout *into, QColor colour, const char *text) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new Dot(colour, 10, page));
        line->addWidget(label(QString::fromLatin1(text), small, muted, page));
        into->addLayout(line);
    };
    legend(chartLegend, kBlue700, "Fee collections");
    legend(chartLegend, QColor(0xE5, 0x73, 0x73), "Expenses");
    chartLegend->addStretch(1);
    chart->addLayout(chartLegend);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(20);
    QVBoxLayout *pie = sectionCard(QStringLiteral("Student Distribution"), page, pair, 1);
    // Keeps 150 pixels free between the title and the legend, so the card has the height of one
    // with a chart in it.
    pie->addSpacing(150);
    legend(pie, QColor(0x21, 0x96, 0xF3), "Primary (1-5)");
    legend(pie, QColor(0x3F, 0x51, 0xB5), "Secondary (6+)");
    legend(pie, QColor(0x00, 0xBC, 0xD4), "Pre-primary");
    QVBoxLayout *tasks = sectionCard(QStringLiteral("Pending Actions"), page, pair, 1);
    const struct {
        const char *task;
        const char *priority;
        QColor colour;
    } taskRows[] = {{"Approve Payroll", "High", QColor(0xF4, 0x43, 0x36)},
                    {"Sign Grade Sheets", "Medium", QColor(0xFF, 0x98, 0x00)},
                    {"Parent Meeting", "Low", QColor(0x21, 0x96, 0xF3)}};
    for (const auto &t : taskRows) {
        auto *row = new QHBoxLayout;
        auto *tick = new QLabel(page);
        tick->setPixmap(icon(0xf05d, 18, QColor(0xBD, 0xBD, 0xBD)).pixmap(18, 18));
        row->addWidget(tick);
        row->addWidget(label(QString::fromLatin1(t.task), sized(14), QColor(0x1E, 0x29, 0x3B), page), 1);
        row->addWidget(label(QString::fromLatin1(t.priority), sized(11, QFont::Bold), t.colour, page));
        tasks->addLayout(row);
    }
    left->addLayout(pair);
    // The stretches 3 and 1 divide the width left after the gap, as far as minimum widths allow:
    // 936 pixels would become 702 and 234.
    main->addLayout(left, 3);
    auto *right = new QVBoxLayout;
    sectionCard(QStringLiteral("Live Activity"), page, right);
    // Without this the card would be stretched to the height of the left column; now it keeps the
    // height of its title and margins.
    right->addStretch(1);
    main->addLayout(right, 1);
    column->addLayout(main);

    QVBoxLayout *actions = sectionCard(QStringLiteral("Administrative Controls"), page, column);
    // Two lines of buttons, as the program's flow lays them out on this window.
    QHBoxLayout *flow = nullptr;
    const struct {
        const char *text;
        char16_t glyph;
    } quick[] = {{"Fee Portal", 0xf0d6},       {"Marks Entry", 0xf040},           {"Exam Routine", 0xf073},
                 {"Staff Attendance", 0xf046}, {"Monthly Billing", 0xf0f6},       {"Transfer Certificates", 0xf0a3},
                 {"Admit Cards", 0xf2c2},      {"Notice Board", 0xf0a1},          {"School Settings", 0xf013}};
    for (int i = 0; i < int(std::size(quick)); ++i) {
        // Starts a new line at every fifth button, so the nine buttons fall into lines of five (0
        // to 4) and four (5 to 8). The first pass, at 0, also sets `flow` before it is used.
        if (i % 5 == 0) {
            flow = new QHBoxLayout;
            flow->setSpacing(12);
            actions->addLayout(flow);
        }
        flow->addWidget(
            flatButton(QString::fromLatin1(quick[i].text), icon(quick[i].glyph, 16, kBlue700), sized(14, QFont::Bold), page));
    }
    column->addStretch(1);
    return page;
}

// The sign-in and first-run screens' backdrop: the gradient over the whole
// area and the card's soft shadow, in one pass.
class Backdrop : public QWidget {
public:
    // Tells Qt not to erase the background before painting. In return paintEvent must cover every
    // pixel with opaque colour, which the gradient fill does; a translucent stop or a partial fill
    // would leave stale pixels.
    explicit Backdrop(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    // Set by authScreen and not owned through this pointer. While it is null just the gradient is
    // painted.
    QWidget *card = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0.0, QColor(0x56, 0x88, 0x71));
        g.setColorAt(0.5, kPrimary);
        g.setColorAt(1.0, QColor(0x1E, 0x29, 0x3B));
        p.fillRect(rect(), g);
        if (!card)
            return;
        // The shadow: a few widening translucent rounds below the card.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // geometry() is in the parent's coordinates, so the card must be a direct child of the
        // backdrop. With another widget in between, the shadow would land in the wrong place.
        const QRect box = card->geometry().translated(0, 16);
        // The rounds go from 24 pixels beyond the box with a radius of 48 down to 4 with a radius
        // of 28. As the box is 16 lower than the card, the shadow reaches 40 pixels below it but
        // just 8 above. Each adds about 5% of black, and all six overlap to about 25% beside the
        // card.
        for (int step = 6; step >= 1; --step) {
            p.setBrush(QColor(0, 0, 0, 12));
            p.drawRoundedRect(box.adjusted(-4 * step, -4 * step, 4 * step, 4 * step), 24 + 4 * step, 24 + 4 * step);
        }
    }
};

QLineEdit *authField(const QString &hint, char16_t glyph, bool password, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(52);
    field->setFont(sized(15));
    const QColor grey(0x64, 0x74, 0x8B);
    field->addAction(icon(glyph, 16, grey), QLineEdit::LeadingPosition);
    if (password) {
        field->setEchoMode(QLineEdit::Password);
        field->addAction(icon(0xf06e, 16, grey), QLineEdit::TrailingPosition);
    }
    return field;
}

// The sign-in screen, or with `firstRun` the first-run screen: the title bar
// over the backdrop, and in its middle the white card with the badge, the
// headings, the two fields and the button, in the program's texts and sizes.
void authScreen(QWidget &window, bool firstRun)
{
    // This installs the window's layout, and a widget can have just one, so the window must come
    // here without any.
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleBar(&window));
    auto *backdrop = new Backdrop(&window);
    column->addWidget(backdrop, 1);
    auto *centre = new QVBoxLayout(backdrop);
    centre->setContentsMargins(24, 32, 24, 32);
    auto *card = new Panel(Qt::white, 24, backdrop);
    // The backdrop learns here which widget to draw the shadow for; a card that is only added to
    // the layout gets none.
    backdrop->card = card;
    const int width = firstRun ? 480 : 450;
    card->setFixedWidth(width);
    // Equal stretches above and below centre the card, whose height comes from its content while
    // its width is fixed.
    centre->addStretch(1);
    centre->addWidget(card, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(40, 40, 40, 40);
    inside->setSpacing(0);

    auto *badge = new Panel(QColor(0xD8, 0xF3, 0xDC), 40, card);
    badge->setFixedSize(80, 80);
    auto *mark = new QLabel(badge);
    mark->setPixmap(icon(firstRun ? 0xf0c2 : 0xf19d, 38, kPrimary).pixmap(38, 38));
    // The badge has no layout, so the mark is placed by hand: (80 - 38) / 2 = 21 on both axes. A
    // change to either size needs a new offset here.
    mark->setGeometry(21, 21, 38, 38);
    inside->addWidget(badge, 0, Qt::AlignHCenter);
    inside->addSpacing(20);
    const QColor slate(0x1E, 0x29, 0x3B);
    const QColor grey(0x75, 0x75, 0x75);
    const auto centred = [&](QLabel *l) {
        l->setAlignment(Qt::AlignHCenter);
        return l;
    };
    inside->addWidget(centred(label(firstRun ? QStringLiteral("Welcome to Kolvane") : QStringLiteral("Kolvane"),
                                    sized(28, QFont::Black), slate, card)));
    inside->addSpacing(4);
    inside->addWidget(centred(label(firstRun ? QStringLiteral("Set up this computer for your school")
                                             : QStringLiteral("School Management System"),
                                    sized(15), grey, card)));
    inside->addSpacing(firstRun ? 28 : 32);
    inside->addWidget(label(firstRun ? QStringLiteral("Connect School") : QStringLiteral("Sign In"),
                            sized(22, QFont::Bold), slate, card));
    inside->addSpacing(6);
    auto *lead = label(firstRun ? QStringLiteral("Sign in with your school's cloud account. Kolvane will download the "
                                                 "school profile and document settings and keep them on this computer.")
                                : QStringLiteral("Enter your credentials to access your dashboard"),
                       sized(14), grey, card);
    // The text wraps inside the card's fixed width less its margins, 400 pixels on the first-run
    // screen and 370 on the sign-in screen. Without wrapping, the long first-run sentence would
    // ask for far more width than the card has.
    lead->setWordWrap(true);
    inside->addWidget(lead);
    inside->addSpacing(24);
    inside->addWidget(authField(firstRun ? QStringLiteral("School Account Email") : QStringLiteral("Email Address"),
                                0xf0e0, false, card));
    inside->addSpacing(16);
    inside->addWidget(authField(QStringLiteral("Password"), 0xf023, true, card));
    // The first-run screen has a plain gap before the button. The sign-in screen puts the password
    // link there, with gaps of its own around it.
    if (firstRun) {
        inside->addSpacing(24);
    } else {
        inside->addSpacing(8);
        inside->addWidget(flatButton(QStringLiteral("Forgot Password?"), QIcon(), sized(14), card), 0, Qt::AlignRight);
        inside->addSpacing(20);
    }
    auto *go = new QPushButton(firstRun ? QStringLiteral("Connect and Download") : QStringLiteral("Login to Dashboard"),
                               card);
    go->setMinimumHeight(52);
    go->setFont(sized(15, QFont::Bold));
    QPalette filled = go->palette();
    filled.setColor(QPalette::Button, kPrimary);
    filled.setColor(QPalette::ButtonText, Qt::white);
    go->setPalette(filled);
    inside->addWidget(go);
}

} // namespace

// Usage: bench_text_window [main | sign-in | first-run]   (default main)
int main(int argc, char **argv)
{
    // Declared before the window, so it is destroyed after it; widgets mustn't outlive the
    // application object.
    QApplication app(argc, argv);
    QFont body(QStringLiteral("Noto Sans"));
    body.setPixelSize(14);
    // Has to come before any widget is built, because sized and pointSized copy the application
    // font at the moment they are called. If the family isn't installed, Qt substitutes another
    // one.
    QApplication::setFont(body);
    // Just "sign-in" and "first-run" are told apart below. Any other word, a misspelt one
    // included, shows the main window without an error.
    const QByteArray screen = argc > 1 ? QByteArray(argv[1]) : QByteArray("main");

    QWidget window;
    if (screen == "sign-in" || screen == "first-run") {
        window.setWindowFlag(Qt::FramelessWindowHint);
        authScreen(window, screen == "first-run");
        window.resize(1280, 800);
        window.show();
        // The event loop runs inside this branch, so the main window's widgets are never built for
        // these two screens and don't add to their start time.
        return QApplication::exec();
    }
    window.setWindowFlag(Qt::FramelessWindowHint);
    // Child widgets without a palette of their own inherit this colour. It is the same one
    // ShadowedArea fills its background with, so no seam shows around the page.
    QPalette background = window.palette();
    background.setColor(QPalette::Window, QColor(0xF8, 0xFA, 0xF9));
    window.setPalette(background);
    auto *bodyColumn = new QVBoxLayout(&window);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(titleBar(&window));
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(sidebar(&window));
    auto *area = new QVBoxLayout;
    area->setSpacing(0);
    auto *header = new Panel(Qt::white, 0, &window);
    header->setFixedHeight(56);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(28, 0, 24, 0);
    headerRow->addWidget(label(QStringLiteral("Home"), pointSized(14, QFont::Bold), kPrimary, header));
    headerRow->addStretch(1);
    auto *extended = new Panel(QColor(0xF1, 0xF5, 0xF9), 8, header);
    auto *extendedRow = new QHBoxLayout(extended);
    extendedRow->setContentsMargins(4, 0, 4, 0);
    extendedRow->addWidget(flatButton(QStringLiteral("Extended View"), icon(0xf201, 14, kPrimary), sized(14, QFont::Bold), extended));
    headerRow->addWidget(extended);
    area->addWidget(header);
    area->addWidget(divider(QColor(0xE2, 0xE8, 0xF0), &window));
    // The page scrolls below the header, as the program's does.
    auto *scroll = new QScrollArea(&window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The page is made without a parent because the scroll area takes ownership of it. homePage
    // has installed its layout by the time it returns, as setWidget needs.
    scroll->setWidget(homePage(nullptr));
    area->addWidget(scroll, 1);
    // The sidebar's width is fixed, so this stretch gives the rest of the row to the page: 1280 -
    // 260 = 1020 pixels at the size set below.
    row->addLayout(area, 1);
    bodyColumn->addLayout(row, 1);
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
