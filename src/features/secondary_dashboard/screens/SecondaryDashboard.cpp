/*
 * Builds a scrolling page with a grid of tiles above a console panel of log lines. The constructor
 * lays out the widgets with placeholder texts first; then fillTiles and readLogTail do the slower
 * reading, and their answers are written into the tiles and the panel as they arrive. TileGrid
 * positions the tiles itself, with a column count that columnsForWidth derives from the window's
 * width. A click on the update tile calls the function held in g_updateStarter, and a click on
 * another tile goes to announce, which shows a short notice over the window.
 */
#include "features/secondary_dashboard/screens/SecondaryDashboard.h"

#include <algorithm>

#include <QAbstractButton>
#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/media/StudentMediaService.h"
#include "core/sync/SyncController.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppLogger.h"
#include "core/utils/AppRoot.h"
#include "core/utils/Await.h"
#include "core/utils/Clock.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateTime.h"
#include "features/secondary_dashboard/screens/update/UpdateHandler.h"

namespace {

using IconFont::Icon;

// Wraps UpdateHandler in a free function whose address g_updateStarter can hold as its default.
void startUpdateFlowDefault(QWidget *context)
{
    UpdateHandler::startUpdateFlow(context);
}
// Shared by all dashboards and read at the moment of a click, so a starter set after a page was
// built still takes effect on it. It is called without a null check; setUpdateStarter keeps it
// from becoming null.
SecondaryDashboard::UpdateStarter g_updateStarter = &startUpdateFlowDefault;

// The texts point at string literals, so copies of this struct stay valid without owning them.
// They are UTF-8 and need QString::fromUtf8, as some hold "…".
struct TileInfo {
    const char *title;
    const char *subtitle;
    QColor color;
    Icon icon;
};

// Tiles about things this program does not look after say so plainly
// rather than show a made-up state; the others start with "…" and are
// filled from the program's own data.
const QString kNotConnected = QStringLiteral("Not connected");
// The order here is the order in the grid. A title is also a key: the constructor recognises the
// update tile by it, finds the tiles for fillTiles by it and builds object names from it, so a
// changed title has to be changed there as well.
const TileInfo kTiles[] = {
    {"System Updates", "Check for Patches", QColor(0x21, 0x96, 0xF3), Icon::Download},
    {"CCTV Feeds", "Not connected", QColor(0xFF, 0x52, 0x52), Icon::Camera},
    {"Student Stats", "…", QColor(0x00, 0x96, 0x88), Icon::BarChart},
    {"Transport", "GPS not connected", QColor(0x3F, 0x51, 0xB5), Icon::Bus},
    {"Storage", "…", QColor(0xFF, 0x98, 0x00), Icon::Storage},
    {"Latency", "Not connected", QColor(0x4C, 0xAF, 0x50), Icon::Signal},
    {"Security", "Not connected", QColor(0x9C, 0x27, 0xB0), Icon::Lock},
    {"Cloud Sync", "…", QColor(0x00, 0xBC, 0xD4), Icon::Cloud},
};

// One console row, already split into its parts. The colour is for the tag alone; fillConsole
// draws time and message in fixed shades.
struct ConsoleLine {
    QString time;
    QString tag;
    QString message;
    QColor color;
};

// The newest lines of the program's own debug log, newest last. Reads only
// the end of the file; runs off the UI thread.
QList<ConsoleLine> readLogTail(const QString &path, int count)
{
    QList<ConsoleLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // Bounds the work however large the log grows. A file of 20,000 bytes is read from byte 3,616
    // on, as 20,000 - 16,384 = 3,616.
    constexpr qint64 kTail = 16 * 1024;
    if (file.size() > kTail)
        file.seek(file.size() - kTail);
    // The read may begin inside a multi-byte character. The damage stays in the first piece, which
    // is dropped below.
    QStringList raw = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (file.size() > kTail && !raw.isEmpty())
        raw.removeFirst(); // cut in the middle
    static const QRegularExpression kLine(QStringLiteral("^\\[\\d{4}-\\d{2}-\\d{2} (\\d{2}:\\d{2}:\\d{2})\\] (.*)$"));
    // A tag needs at least three characters before the colon. "DB_ERROR: locked" splits into
    // "DB_ERROR" and "locked", while "DB: locked" keeps the tag "LOG" and its whole text.
    static const QRegularExpression kTag(QStringLiteral("^([A-Z][A-Z_]{2,}):\\s*(.*)$"));
    // Counts back over raw lines, before matching: if two of the last six have no time stamp, four
    // rows come back. The max covers a log with fewer lines than count.
    for (qsizetype i = std::max<qsizetype>(0, raw.size() - count); i < raw.size(); ++i) {
        const QRegularExpressionMatch m = kLine.match(raw[i].trimmed());
        if (!m.hasMatch())
            continue;
        ConsoleLine line{m.captured(1), QStringLiteral("LOG"), m.captured(2), QColor(0x44, 0x8A, 0xFF)};
        if (const QRegularExpressionMatch t = kTag.match(line.message); t.hasMatch()) {
            line.tag = t.captured(1);
            line.message = t.captured(2);
        }
        // The colour follows the tag, not the message. Failure words are tested first, so they win
        // over "SUCCESS" in the same tag.
        const QString upper = line.tag;
        if (upper.contains(QLatin1String("ERROR")) || upper.contains(QLatin1String("FATAL"))
            || upper.contains(QLatin1String("EXCEPTION")) || upper.contains(QLatin1String("FAIL")))
            line.color = QColor(0xFF, 0xAB, 0x40);
        else if (upper.contains(QLatin1String("SUCCESS")))
            line.color = QColor(0x69, 0xF0, 0xAE);
        lines.append(line);
    }
    return lines;
}

QString freeSpaceText(const QString &folder)
{
    const QStorageInfo info(folder);
    // Has to come before the arithmetic, because bytesAvailable gives -1 for a volume that is not
    // valid.
    if (folder.isEmpty() || !info.isValid() || !info.isReady())
        return QStringLiteral("Folder unavailable");
    // Units are powers of 1024: 1,536 GB is shown as 1.5 in TB, while 1,023 GB stays in GB.
    const double gb = double(info.bytesAvailable()) / (1024.0 * 1024.0 * 1024.0);
    if (gb >= 1024)
        return MoneyText::fixed(gb / 1024.0, 1) + QStringLiteral("TB Left");
    return MoneyText::fixed(gb, 1) + QStringLiteral("GB Left");
}

// A white card with a tinted icon box, the title and the subtitle; the whole
// card is the button.
class ProTile : public QAbstractButton {
public:
    ProTile(const TileInfo &info, QWidget *parent)
        : QAbstractButton(parent), m_info(info), m_subtitle(QString::fromUtf8(info.subtitle))
    {
        setCursor(Qt::PointingHandCursor);
        setText(QString::fromUtf8(info.title));
        // Asks for a repaint when the pointer enters or leaves; without it the hover fill in
        // paintEvent would not follow the pointer.
        setAttribute(Qt::WA_Hover);
        setAccessibleDescription(m_subtitle);
    }

    // Keeps the drawn text and the one given to screen readers in step. Call it on the UI thread,
    // as it touches a widget.
    void setSubtitle(const QString &subtitle)
    {
        m_subtitle = subtitle;
        setAccessibleDescription(subtitle);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side puts the 1-pixel border on whole pixels and keeps it from
        // being clipped.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = Qt::white;
        if (isDown())
            fill = QColor(0xF1, 0xF5, 0xF9);
        else if (underMouse())
            fill = QColor(0xF8, 0xFA, 0xFC);
        p.setPen(QPen(QColor(0xE2, 0xE8, 0xF0), 1));
        p.setBrush(fill);
        p.drawRoundedRect(card, 16, 16);

        // Leaves at least 12 pixels above and below the box: a tile 60 high gets a box of 36, one
        // of 72 or more the full 48.
        const qreal box = qMin<qreal>(48, height() - 24);
        const QRectF iconBox(20, (height() - box) / 2, box, box);
        QColor tint = m_info.color;
        tint.setAlphaF(0.1);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(iconBox, 12, 12);
        IconFont::paint(p, iconBox, m_info.icon, qRound(box * 0.45), m_info.color);

        const qreal textLeft = iconBox.right() + 16;
        const QRectF textArea(textLeft, 0, width() - textLeft - 12, height());
        QFont titleFont = font();
        titleFont.setPixelSize(15);
        titleFont.setBold(true);
        QFont subFont = font();
        subFont.setPixelSize(12);
        const QFontMetricsF tm(titleFont);
        const QFontMetricsF sm(subFont);
        // Title, gap and subtitle are centred as one block, so the gap stays 4 at any tile height.
        const qreal blockHeight = tm.height() + 4 + sm.height();
        const qreal top = (height() - blockHeight) / 2;
        p.setFont(titleFont);
        p.setPen(QColor(0x1E, 0x29, 0x3B));
        p.drawText(QRectF(textArea.left(), top, textArea.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(text(), Qt::ElideRight, textArea.width()));
        p.setFont(subFont);
        p.setPen(QColor(0x64, 0x74, 0x8B));
        p.drawText(QRectF(textArea.left(), top + tm.height() + 4, textArea.width(), sm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(m_subtitle, Qt::ElideRight, textArea.width()));
    }

private:
    TileInfo m_info;
    QString m_subtitle;
};

// Lays the tiles out in rows; each tile 2.5 times as wide as high, 20 px
// apart; the column count follows the whole window's width.
class TileGrid : public QWidget {
public:
    explicit TileGrid(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Stores the tile for its place in the order; its parent keeps ownership. Nothing is
    // positioned until the next resize.
    void addTile(QWidget *tile) { m_tiles.append(tile); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Columns come from the window, the tile size from the width offered. In a window 1,300
        // wide an offered 1,000 gives 4 tiles per row, each (1000 - 60) / 4 = 235 wide and 94
        // high; eight tiles make 2 rows and a height of 2 * 94 + 20 = 208.
        const int columns = SecondaryDashboard::columnsForWidth(window()->width());
        const qreal tileH = tileWidth(width, columns) / 2.5;
        // Rounds up, so a part-filled last row counts as a whole one: 8 tiles in 3 columns give 10
        // / 3 = 3.
        const int rows = (int(m_tiles.size()) + columns - 1) / columns;
        return qRound(rows * tileH + (rows - 1) * kGap);
    }
    QSize sizeHint() const override { return {800, heightForWidth(800)}; }
    QSize minimumSizeHint() const override { return {200, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }

private:
    static constexpr int kGap = 20;
    static qreal tileWidth(int width, int columns) { return (width - kGap * (columns - 1)) / qreal(columns); }

    void relayout()
    {
        // Must work out columns and tile size as heightForWidth does, or the rows would not fit
        // the height the layout granted.
        const int columns = SecondaryDashboard::columnsForWidth(window()->width());
        const qreal tileW = tileWidth(width(), columns);
        const qreal tileH = tileW / 2.5;
        for (int i = 0; i < m_tiles.size(); ++i) {
            const int r = i / columns;
            const int c = i % columns;
            m_tiles[i]->setGeometry(qRound(c * (tileW + kGap)), qRound(r * (tileH + kGap)), qRound(tileW), qRound(tileH));
        }
        // The column count may have changed with the window: ask for a new height.
        updateGeometry();
    }

    QList<QWidget *> m_tiles;
};

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    QFont f = label->font();
    f.setPixelSize(12);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #64748B; background: transparent;"));
    return label;
}

// Shows the sync state at once and starts two slower reads, which may finish in either order. The
// buttons must be non-null ProTile objects, since the static_casts below check nothing.
void fillTiles(DatabaseHelper &db, QAbstractButton *students, QAbstractButton *storage,
                                   QAbstractButton *cloud)
{
    SyncController *sync = &AppRoot::instance().syncController();
    auto showSync = [cloud, sync] {
        static_cast<ProTile *>(cloud)->setSubtitle(sync->hasSynced() ? QStringLiteral("Last: ") + sync->lastSyncTime()
                                                                     : QStringLiteral("Not synced yet"));
    };
    // The signal tells of later changes, so the present state has to be shown by hand first.
    showSync();
    // With the tile as context the connection ends when the tile is destroyed, so the lambda never
    // uses a dead pointer.
    QObject::connect(sync, &SyncController::changed, cloud, showSync);

    const QString folder = StudentMediaService::baseDataFolder();
    // An unusable folder already comes back as a text. If the task itself throws, the tile keeps
    // its "…".
    await(
        QtConcurrent::run([folder] { return freeSpaceText(folder); }),
        [storage](const QString &text) { static_cast<ProTile *>(storage)->setSubtitle(text); },
        [](const std::exception_ptr &) {}, storage);

    // Turns today into its BS year, takes the first day of the first month, and converts that back
    // because the query is given a Gregorian date.
    const QDate yearStart = NepaliDateTime(NepaliDateTime::fromGregorianDate(NepaliDateTime::now().toGregorianDate()).year(), 1, 1)
                                .toGregorianDate();
    await(
        db.run([yearStart](SqlConnection &c) {
            // Values are bound in the order of the question marks: year start, then school. A
            // student without an admission date falls to ELSE 0 and counts as active but not as
            // new. With no matching student SUM gives NULL, which toInt turns into 0.
            const QVariantMap row = c.queryOne(
                QStringLiteral("SELECT COUNT(*) AS active, SUM(CASE WHEN date(admission_date) >= date(?) THEN 1 ELSE 0 "
                               "END) AS admitted FROM students WHERE school_id = ? AND is_deleted = 0 "
                               "AND LOWER(status) = 'active'"),
                {yearStart.toString(QStringLiteral("yyyy-MM-dd")), RecordConventions::kSchoolKey});
            // "new": admitted since the first of Baishakh of this BS year.
            return QStringLiteral("%1 active, %2 new")
                .arg(row.value(QStringLiteral("active")).toInt())
                .arg(row.value(QStringLiteral("admitted")).toInt());
        }),
        [students](const QString &text) { static_cast<ProTile *>(students)->setSubtitle(text); },
        [students](const std::exception_ptr &error) {
            qWarning().noquote() << QStringLiteral("Student stats failed: ") + errorText(error);
            static_cast<ProTile *>(students)->setSubtitle(QStringLiteral("Could not be read"));
        },
        students);
}

// Appends rows and clears nothing, so a second call on the same panel would add to the first.
void fillConsole(QWidget *console, QVBoxLayout *lines, const QList<ConsoleLine> &entries)
{
    QList<ConsoleLine> shown = entries;
    // The list is empty when the log could not be opened or none of its last lines matched; one
    // row with the present time keeps the panel from being blank.
    if (shown.isEmpty())
        shown.append({Clock::nowDateTime().toString(QStringLiteral("HH:mm:ss")), QStringLiteral("SYSTEM"),
                      QStringLiteral("No log lines written yet"), QColor(0x69, 0xF0, 0xAE)});
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    for (const ConsoleLine &entry : shown) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *time = new QLabel(entry.time, console);
        QFont small = mono;
        small.setPixelSize(12);
        time->setFont(small);
        time->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.38); background: transparent;"));
        auto *tag = new QLabel(QStringLiteral("[%1]").arg(entry.tag), console);
        QFont bold = small;
        bold.setBold(true);
        tag->setFont(bold);
        tag->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(entry.color.name()));
        auto *message = new QLabel(entry.message, console);
        message->setObjectName(QStringLiteral("consoleMessage"));
        message->setFont(mono);
        // Log text can contain angle brackets, which QLabel might otherwise take for markup and
        // not show.
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7); background: transparent;"));
        // Top alignment keeps time and tag beside the first line of a message that wraps.
        row->addWidget(time, 0, Qt::AlignTop);
        row->addWidget(tag, 0, Qt::AlignTop);
        row->addWidget(message, 1);
        lines->addLayout(row);
    }
}

} // namespace

void SecondaryDashboard::setUpdateStarter(UpdateStarter starter)
{
    // Null restores the default. The setting lasts for the whole process until the next call.
    g_updateStarter = starter ? starter : &startUpdateFlowDefault;
}

int SecondaryDashboard::columnsForWidth(int windowWidth)
{
    // The limits belong to the lower step: 1,200 gives 3 columns and 1,201 gives 4; 800 gives 2
    // and 801 gives 3.
    if (windowWidth > 1200)
        return 4;
    if (windowWidth > 800)
        return 3;
    return 2;
}

SecondaryDashboard::SecondaryDashboard(QWidget *parent) : SecondaryDashboard(DatabaseHelper::instance(), parent) {}

SecondaryDashboard::SecondaryDashboard(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("secondaryDashboard"));
    // A QWidget subclass needs this attribute to paint the background from its style sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#secondaryDashboard { background: #F1F5F9; }"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // Makes the content follow the viewport's width, from which the grid works out its height.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("secondaryContent"));
    content->setStyleSheet(QStringLiteral("#secondaryContent { background: #F1F5F9; }"));
    // The scroll area takes ownership, which is why the content was created without a parent.
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 28, 32, 32);
    column->setSpacing(0);

    auto *title = new QLabel(QStringLiteral("Control Center"), content);
    QFont titleFont = title->font();
    titleFont.setPixelSize(30);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: #1E293B;"));
    column->addWidget(title);
    column->addSpacing(6);
    auto *subtitle = new QLabel(QStringLiteral("Manage system-wide integrations and monitor hardware status."), content);
    subtitle->setStyleSheet(QStringLiteral("color: #64748B; font-size: 14px;"));
    column->addWidget(subtitle);
    column->addSpacing(32);

    column->addWidget(sectionLabel(QStringLiteral("Quick Management"), content));
    column->addSpacing(16);
    auto *grid = new TileGrid(content);
    grid->setObjectName(QStringLiteral("tileGrid"));
    QHash<QString, ProTile *> tiles;
    for (const TileInfo &info : kTiles) {
        auto *tile = new ProTile(info, grid);
        tiles.insert(QString::fromUtf8(info.title), tile);
        const QString title = QString::fromUtf8(info.title);
        tile->setObjectName(QStringLiteral("tile_") + title);
        // The handlers run long after this loop has ended, so the title is captured by value.
        if (title == QLatin1String("System Updates"))
            connect(tile, &QAbstractButton::clicked, this, [this] { g_updateStarter(this); });
        else
            connect(tile, &QAbstractButton::clicked, this, [this, title] { announce(title); });
        grid->addTile(tile);
    }
    column->addWidget(grid);
    column->addSpacing(36);

    column->addWidget(sectionLabel(QStringLiteral("Live Console Output"), content));
    column->addSpacing(16);
    auto *console = new QWidget(content);
    console->setObjectName(QStringLiteral("consolePanel"));
    console->setAttribute(Qt::WA_StyledBackground, true);
    console->setStyleSheet(QStringLiteral("#consolePanel { background: #0F172A; border-radius: 16px; }"));
    auto *lines = new QVBoxLayout(console);
    lines->setContentsMargins(24, 22, 24, 22);
    lines->setSpacing(12);
    column->addWidget(console);
    column->addStretch(1);

    // An unknown key would give null, which fillTiles does not check, so these strings must equal
    // titles in kTiles.
    fillTiles(db, tiles.value(QStringLiteral("Student Stats")), tiles.value(QStringLiteral("Storage")),
              tiles.value(QStringLiteral("Cloud Sync")));
    const QString logPath = AppLogger::folder() + QStringLiteral("/debug_logs.txt");
    // The file is read in the task, but the labels are made in the callback, because widgets
    // belong to the UI thread. The log is read once for each page built.
    await(
        QtConcurrent::run([logPath] { return readLogTail(logPath, 6); }),
        [console, lines](const QList<ConsoleLine> &entries) { fillConsole(console, lines, entries); },
        [](const std::exception_ptr &) {}, this);
}

void SecondaryDashboard::announce(const QString &title)
{
    // Removes a notice that is still showing, so quick clicks do not stack several on the same
    // spot.
    if (m_snack)
        delete m_snack.data();
    // With the window as parent the notice stays in view at any scroll position and is not clipped
    // by the scroll area.
    QWidget *host = window();
    auto *snack = new QLabel(title + QStringLiteral(" feature coming soon!"), host);
    snack->setObjectName(QStringLiteral("snackBar"));
    snack->setAlignment(Qt::AlignCenter);
    snack->setWordWrap(true);
    snack->setStyleSheet(QStringLiteral(
        "background: #334155; color: white; border-radius: 10px; padding: 14px 16px; font-size: 14px;"));
    // The width is fixed first so that adjustSize can find the height of the wrapped text at 320
    // pixels.
    snack->setFixedWidth(320);
    snack->adjustSize();
    // Centred, 24 pixels above the bottom: in a window 1,000 wide the left edge is (1000 - 320) /
    // 2 = 340. This is computed once and does not follow a later resize.
    snack->move((host->width() - snack->width()) / 2, host->height() - snack->height() - 24);
    snack->show();
    snack->raise();
    m_snack = snack;
    // The notice is the timer's receiver, so if a newer one has replaced it within the 4 seconds,
    // the call is dropped.
    QTimer::singleShot(4000, snack, &QObject::deleteLater);
}
