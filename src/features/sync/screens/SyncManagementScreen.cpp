/*
 * Builds a two-panel page over the application's shared sync and backup controllers and redraws it
 * from their state. The change signals of both lead to refresh, which reads that state anew for
 * the arrows, progress, chip, notices, records to correct and cards of failed tables. Rows set
 * aside take another path: loadSetAside asks for them asynchronously when the page opens and when
 * a run ends, and showSetAside fills the list. The build methods must run before the first
 * refresh, because it uses the widgets they store in members.
 */
#include "features/sync/screens/SyncManagementScreen.h"

#include <algorithm>

#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include "core/backup/BackupController.h"
#include "core/sync/SyncController.h"
#include "core/sync/SyncLogger.h"
#include "core/sync/SyncTables.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppRoot.h"
#include "core/utils/DesktopServices.h"
#include "core/utils/WhileAlive.h"
#include "features/dashboard/screens/ShellStyle.h"
#include "features/dashboard/screens/SidebarSyncPrompter.h"
#include "features/sync/screens/ManualBackupButton.h"

namespace {

// Word wrap is on for each label made here. The text format stays Qt's default, which guesses from
// the text whether it is markup, so a caller that shows values from records must set PlainText, or
// escape them and set RichText as the failure cards do.
QLabel *label(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    return l;
}

using IconFont::Icon;
// Glyphs of the icon font that the named enum does not list.
constexpr auto kBolt = static_cast<Icon>(0xf0e7);
constexpr auto kBan = static_cast<Icon>(0xf05e);
constexpr auto kKey = static_cast<Icon>(0xf084);
constexpr auto kWrench = static_cast<Icon>(0xf0ad);
constexpr auto kArrowRight = static_cast<Icon>(0xf061);
constexpr auto kRefresh = static_cast<Icon>(0xf021);
constexpr auto kExchange = static_cast<Icon>(0xf0ec);
constexpr auto kWarning = static_cast<Icon>(0xf071);

// A glyph of the icon font inside rich text, in the colour of the text beside it.
QString glyph(Icon icon, const QColor &color)
{
    return IconFont::html(icon, 12, color);
}

// The colour is drawn into the pixmap, so a style sheet's text colour does not reach it. Another
// colour needs a new pixmap, as refresh makes for the done icon.
QLabel *glyphLabel(Icon icon, int size, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(IconFont::pixmap(icon, size, color));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// A transfer node: its icon over its name.
QWidget *node(Icon icon, const QString &name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(4);
    c->addWidget(glyphLabel(icon, 22, Qt::white, w));
    auto *text = new QLabel(name, w);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font-size: 12px;"));
    c->addWidget(text);
    return w;
}

// The longest line of a notice or a cloud's answer the page shows: longer
// than any sentence of the program's, which quotes a row's values cut.
constexpr qsizetype kNoticeChars = 600;

// A row's text as the page wraps it: a key or a value with no space in it
// would hold the page wider than the window, so a long run of letters may
// break (a zero-width space) every few characters, never inside one.
QString wrappable(const QString &text)
{
    // Up to sixteen graphemes in a row stay together. A value of 40 letters gets a break before
    // the 17th and the 33rd, which gives runs of 16, 16 and 8.
    constexpr int kRun = 16;
    QString out;
    // At most one break is added for 16 graphemes, and a grapheme is at least one code unit, so
    // this reserve covers the whole result.
    out.reserve(text.size() + text.size() / kRun);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    int run = 0;
    // toNextBoundary returns -1 past the last boundary, which ends the loop. An empty text gives
    // an empty result.
    for (qsizetype to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
        const QStringView piece = QStringView(text).sliced(from, to - from);
        // Whitespace sets the count back to 0, since a line can usually wrap there without help.
        run = piece.front().isSpace() ? 0 : run + 1;
        if (run > kRun) {
            out += QChar(0x200B);
            // The grapheme that overflowed the run opens the next one, so the count restarts at 1
            // and not at 0.
            run = 1;
        }
        out += piece;
        from = to;
    }
    return out;
}

// Style sheet notation for a colour with an opacity from 0 to 1: #52B788 at 0.1 becomes
// rgba(82,183,136,0.1). QColor::name(), used for the solid colours, gives no alpha.
QString rgba(const QColor &c, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// The built-in address applies only when the setting is not stored. buildGuide reads it once, so a
// changed setting shows when the page is next built.
QString supportContact()
{
    return QSettings().value(QStringLiteral("support/contact_email"), QStringLiteral("support@kolvane.app")).toString();
}

} // namespace

// The panels come first, then the timer, then the connections and the first refresh, since refresh
// touches both the stored widgets and the timer. The list of rows set aside is loaded explicitly,
// because refresh loads it only when it sees a run end.
SyncManagementScreen::SyncManagementScreen(QColor primary, QColor accent, QWidget *parent, FormOpeners openers)
    : QWidget(parent), m_primary(primary), m_accent(accent), m_openers(std::move(openers))
{
    setObjectName(QStringLiteral("syncManagementScreen"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The factors 4 and 6 split a page 1000 pixels wide into about 400 and 600, unless a minimum
    // width, such as the one refresh sets on the left panel, needs more.
    row->addWidget(buildLeftPanel(), 4);
    row->addWidget(buildRightPanel(), 6);

    m_arrowTimer = new QTimer(this);
    m_arrowTimer->setInterval(100); // 15 steps make the 1.5 s sweep
    connect(m_arrowTimer, &QTimer::timeout, this, &SyncManagementScreen::animateArrows);

    SyncController &sync = AppRoot::instance().syncController();
    BackupController &backup = AppRoot::instance().backupController();
    // Qt calls slots in the order they were connected. The backup button connected its own refresh
    // while the left panel was built, so its text is already the current one when this page's
    // refresh measures it.
    connect(&sync, &SyncController::changed, this, &SyncManagementScreen::refresh);
    connect(&backup, &BackupController::changed, this, &SyncManagementScreen::refresh);
    refresh();
    loadSetAside();
}

QString SyncManagementScreen::formatName(const QString &table)
{
    return SyncTables::formatName(table);
}

// The arrows, status text and sync button are made here without content. Their text, icons and
// enabled state are set in one place, refresh, which first runs before the constructor returns.
QWidget *SyncManagementScreen::buildLeftPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("consolePanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the background on the panel itself, while the QLabel rule reaches the
    // labels inside it. A label whose own sheet names a colour overrides the white.
    panel->setStyleSheet(QStringLiteral("#consolePanel { background: %1; } QLabel { color: white; }").arg(m_primary.name()));
    auto *column = new QVBoxLayout(panel);
    // The two panels stand side by side within a laptop's window at 150 %.
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(14);

    column->addWidget(label(QStringLiteral("Cloud Console"), QStringLiteral("font-size: 26px; font-weight: bold;"), panel));
    column->addWidget(label(QStringLiteral("V 2.0.4 • SECURE CONNECTION"),
                            QStringLiteral("color: rgba(255,255,255,0.6); font-size: 11px; letter-spacing: 2px;"), panel));
    column->addSpacing(20);

    auto *transfer = new QWidget(panel);
    transfer->setObjectName(QStringLiteral("transferPanel"));
    transfer->setAttribute(Qt::WA_StyledBackground, true);
    transfer->setStyleSheet(QStringLiteral("#transferPanel { background: rgba(255,255,255,0.08); border-radius: 16px; }"));
    auto *t = new QVBoxLayout(transfer);
    t->setContentsMargins(20, 20, 20, 20);
    auto *nodes = new QHBoxLayout;
    nodes->addWidget(node(Icon::Database, QStringLiteral("Local DB"), transfer));
    nodes->addStretch();
    // The arrows and the done icon share the place between the two nodes: refresh shows one and
    // hides the other, by whether a sync runs.
    m_arrows = label(QString(), QStringLiteral("font-size: 16px;"), transfer);
    m_arrows->setObjectName(QStringLiteral("movingArrows"));
    m_arrows->setTextFormat(Qt::RichText);
    m_doneIcon = glyphLabel(Icon::CheckCircle, 24, m_accent, transfer);
    m_doneIcon->setObjectName(QStringLiteral("syncedIcon"));
    nodes->addWidget(m_arrows);
    nodes->addWidget(m_doneIcon);
    nodes->addStretch();
    nodes->addWidget(node(Icon::Cloud, QStringLiteral("Secure Server"), transfer));
    t->addLayout(nodes);
    m_progress = new QProgressBar(transfer);
    m_progress->setObjectName(QStringLiteral("syncProgress"));
    // Progress is drawn in thousandths. refresh multiplies the controller's fraction by 1000, so
    // 0.425 is shown as 425.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(10);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,0.15); border: none; border-radius: 5px; }"
                                             "QProgressBar::chunk { background: %1; border-radius: 5px; }").arg(m_accent.name()));
    t->addWidget(m_progress);
    m_status = label(QString(), QStringLiteral("font-size: 11px; font-weight: bold; letter-spacing: 1px;"), transfer);
    m_status->setObjectName(QStringLiteral("syncStatusText"));
    t->addWidget(m_status);
    column->addWidget(transfer);

    // The pairs must all have one type, Icon with const char *, or the list cannot be deduced.
    // That is why kBolt is cast to Icon where it is defined.
    for (const auto &[icon, text] : {std::pair{kBolt, "Real-time Database Tunnel"}, std::pair{Icon::Lock, "End-to-End Encrypted"},
                                     std::pair{Icon::Shield, "Admin Protocol Active"}}) {
        // Alpha 204 of 255 is 0.8, the opacity the sheet below gives the words, so glyph and text
        // match.
        auto *feature = label(glyph(icon, QColor(255, 255, 255, 204)) + QStringLiteral("&nbsp;&nbsp;<span style=\"font-family: monospace;\">")
                                  + QString::fromUtf8(text) + QStringLiteral("</span>"),
                              QStringLiteral("font-size: 12px; color: rgba(255,255,255,0.8);"), panel);
        feature->setTextFormat(Qt::RichText);
        column->addWidget(feature);
    }
    column->addStretch();

    m_syncButton = new QPushButton(panel);
    m_syncButton->setObjectName(QStringLiteral("syncButton"));
    m_syncButton->setMinimumHeight(48);
    m_syncButton->setCursor(Qt::PointingHandCursor);
    // The handler changes no widget: the disabled state and the new caption come from refresh once
    // the controller reports the run. The prompter is passed as a shared pointer, so it outlives
    // this handler for as long as the controller holds a copy.
    connect(m_syncButton, &QPushButton::clicked, this, [this] {
        AppRoot::instance().syncController().syncAll(std::make_shared<SidebarSyncPrompter>(this));
    });
    // This button wires itself to the controllers. The page keeps the pointer to find the panel
    // and to measure the width the caption needs.
    m_backupButton = new ManualBackupButton(QColor(255, 255, 255, 180), panel);
    m_backupButton->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,0.1); color: rgba(255,255,255,0.7); "
                                                 "border: none; border-radius: 10px; font-weight: bold; }"));
    column->addWidget(m_syncButton);
    column->addWidget(m_backupButton);
    return panel;
}

// From top to bottom: the chip and log button, notices, records to correct, rows set aside, then
// the guide or the failed tables. The three middle sections start hidden and take no height until
// they have something to show. The last has the column's only stretch and so gets the height left
// over.
QWidget *SyncManagementScreen::buildRightPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("syncRightPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("#syncRightPanel { background: #F8FAF9; }"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(20);

    auto *top = new QHBoxLayout;
    m_chip = new QLabel(panel);
    m_chip->setObjectName(QStringLiteral("statusChip"));
    auto *logs = new QPushButton(QStringLiteral(">_"), panel);
    logs->setObjectName(QStringLiteral("openLogsButton"));
    logs->setToolTip(QStringLiteral("Open the sync log"));
    // Its own sheet: the theme's button sizes would widen it into a bar.
    logs->setStyleSheet(QStringLiteral("QPushButton { min-width: 36px; max-width: 36px; min-height: 36px; max-height: 36px;"
                                       " padding: 0; border: 1px solid #CBD5E1; border-radius: 8px; background: white;"
                                       " color: #2D6A4F; font-family: monospace; font-weight: bold; }"
                                       " QPushButton:hover { background: #E8F3EE; }"));
    logs->setFixedSize(36, 36);
    logs->setCursor(Qt::PointingHandCursor);
    connect(logs, &QPushButton::clicked, this, &SyncManagementScreen::openLogs);
    top->addWidget(m_chip);
    top->addStretch();
    top->addWidget(logs);
    column->addLayout(top);

    m_notices = new QLabel(panel);
    m_notices->setObjectName(QStringLiteral("syncNotices"));
    m_notices->setWordWrap(true);
    m_notices->setStyleSheet(QStringLiteral("background: #FFF8E1; border: 1px solid #FFE082; border-radius: 10px; padding: 12px; "
                                            "color: #5D4037; font-size: 12px;"));
    // Plain text: a notice quotes the cloud's values, whatever they hold.
    m_notices->setTextFormat(Qt::PlainText);
    m_notices->hide();
    column->addWidget(m_notices);

    // Records of this office the cloud's rules refuse: they wait unsent
    // until corrected in their forms; the rest went.
    m_toCorrect = new QWidget(panel);
    m_toCorrect->setObjectName(QStringLiteral("recordsToCorrect"));
    // The layout installs itself on the widget through its parent argument, so no variable is
    // kept; showToCorrect finds it again with layout().
    new QVBoxLayout(m_toCorrect);
    m_toCorrect->layout()->setContentsMargins(0, 0, 0, 0);
    m_toCorrect->layout()->setSpacing(6);
    m_toCorrect->hide();
    column->addWidget(m_toCorrect);

    // What waits aside, for as long as it waits: a bounded view of the list,
    // read on the database worker, whatever its length.
    m_setAside = new QWidget(panel);
    m_setAside->setObjectName(QStringLiteral("setAsideView"));
    auto *a = new QVBoxLayout(m_setAside);
    a->setContentsMargins(0, 0, 0, 0);
    a->setSpacing(6);
    m_setAsideHeading = label(QString(), QStringLiteral("color: #8D6E00; font-size: 14px; font-weight: bold;"), m_setAside);
    m_setAsideHeading->setObjectName(QStringLiteral("setAsideHeading"));
    m_setAsideHeading->setTextFormat(Qt::PlainText);
    a->addWidget(m_setAsideHeading);
    // One entry a record, its table and record over why it waits, wrapped:
    // the panel is narrow on a small window.
    auto *scroll = new QScrollArea(m_setAside);
    scroll->setObjectName(QStringLiteral("setAsideScroll"));
    scroll->setWidgetResizable(true);
    // Nothing scrolls sideways here, so a long value must be able to wrap. showSetAside therefore
    // passes each entry through wrappable.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(130);
    scroll->setMaximumHeight(200);
    scroll->setStyleSheet(QStringLiteral("#setAsideScroll { background: white; border: 1px solid #FFE082; border-radius: 8px; } "
                                         "#setAsideList { background: white; }"));
    m_setAsideList = new QWidget(scroll);
    m_setAsideList->setObjectName(QStringLiteral("setAsideList"));
    auto *entries = new QVBoxLayout(m_setAsideList);
    entries->setContentsMargins(8, 6, 8, 6);
    entries->setSpacing(6);
    // This stretch must stay the last item. It holds the entries at the top, and showSetAside
    // counts on it when it clears the layout down to one item and inserts new entries above.
    entries->addStretch();
    scroll->setWidget(m_setAsideList);
    a->addWidget(scroll);
    m_setAsideMore = label(QString(), QStringLiteral("color: #777; font-size: 11px;"), m_setAside);
    m_setAsideMore->setObjectName(QStringLiteral("setAsideMore"));
    m_setAsideMore->setTextFormat(Qt::PlainText);
    a->addWidget(m_setAsideMore);
    m_setAside->hide();
    column->addWidget(m_setAside);

    m_views = new QStackedWidget(panel);
    m_failures = new QWidget(m_views);
    m_failures->setObjectName(QStringLiteral("failedTablesView"));
    auto *f = new QVBoxLayout(m_failures);
    f->setContentsMargins(0, 0, 0, 0);
    m_failureHeading = label(QStringLiteral("System Alert: Connection Failures"),
                             QStringLiteral("color: #E63946; font-size: 18px; font-weight: bold;"), m_failures);
    m_failureHeading->setObjectName(QStringLiteral("failedTablesHeading"));
    f->addWidget(m_failureHeading);
    // Many failed tables scroll inside the page instead of growing the window.
    auto *failureScroll = new QScrollArea(m_failures);
    failureScroll->setObjectName(QStringLiteral("failedTablesScroll"));
    failureScroll->setWidgetResizable(true);
    failureScroll->setFrameShape(QFrame::NoFrame);
    failureScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    failureScroll->setStyleSheet(QStringLiteral("#failedTablesScroll, #failedTablesCards { background: transparent; }"));
    // A viewport fills itself with the palette's colour by default, which would cover the panel's
    // own background.
    failureScroll->viewport()->setAutoFillBackground(false);
    auto *cards = new QWidget(failureScroll);
    cards->setObjectName(QStringLiteral("failedTablesCards"));
    auto *cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    // The grid is nested in the cards' column and has no widget of its own. Its parentWidget() is
    // the widget that column is installed on, and refresh uses it as the parent of new cards.
    m_failureGrid = new QGridLayout;
    m_failureGrid->setSpacing(16);
    cardColumn->addLayout(m_failureGrid);
    cardColumn->addStretch();
    failureScroll->setWidget(cards);
    f->addWidget(failureScroll, 1);
    // The guide has to be added first, because refresh returns to it as widget(0).
    m_views->addWidget(buildGuide());
    m_views->addWidget(m_failures);
    column->addWidget(m_views, 1);
    return panel;
}

// The content is fixed when the page is built, the heading colour and the contact included.
// refresh only decides whether the guide or the failures are in front.
QWidget *SyncManagementScreen::buildGuide()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("guideView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *guide = new QWidget(scroll);
    auto *g = new QVBoxLayout(guide);
    const QString heading = QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(m_primary.name());
    // Each call appends its tile to the guide at once, so the order of the calls is the order on
    // the page.
    auto tile = [&](Icon icon, const QString &title, const QString &text) {
        auto *w = new QWidget(guide);
        auto *r = new QHBoxLayout(w);
        r->addWidget(glyphLabel(icon, 20, m_primary, w), 0, Qt::AlignTop);
        auto *c = new QVBoxLayout;
        c->addWidget(label(title, QStringLiteral("font-weight: bold; color: #1B1B1B;"), w));
        c->addWidget(label(text, QStringLiteral("color: #555;"), w));
        r->addLayout(c, 1);
        g->addWidget(w);
    };
    g->addWidget(label(QStringLiteral("System Protocol & Data Integrity"), heading, guide));
    tile(Icon::University, QStringLiteral("Hybrid Architecture"),
         QStringLiteral("Kolvane utilizes an offline-first deployment. Cloud synchronization serves as a secondary redundant layer to ensure total data persistence and catastrophic recovery."));
    tile(kKey, QStringLiteral("Privileged Access Only"),
         QStringLiteral("Synchronization protocols are restricted to the Principal account. Administrative access is only granted via explicit authorization within the System Management settings."));
    tile(Icon::Lock, QStringLiteral("End-to-End Encryption (E2EE)"),
         QStringLiteral("All data packets are encrypted locally before transmission. Data remains inaccessible to unauthorized parties during both transit and storage phases."));
    auto *line = new QFrame(guide);
    line->setFrameShape(QFrame::HLine);
    g->addWidget(line);
    g->addWidget(label(QStringLiteral("Contingency Measures"), heading, guide));
    tile(Icon::Signal, QStringLiteral("Connectivity Disruptions"),
         QStringLiteral("In the event of network instability, your local database remains the 'Source of Truth.' The system will attempt a re-sync once a stable handshake is established."));
    tile(kWrench, QStringLiteral("Manual Intervention"),
         QStringLiteral("Should persistent sync issues occur, utilize the 'Manual Backup' feature. Forward the generated encrypted archive to ")
             + supportContact() + QStringLiteral(" for professional restoration."));
    g->addWidget(label(QStringLiteral("• System logs are strictly local and used only for terminal debugging."), QStringLiteral("color: #777; font-size: 11px;"), guide));
    g->addWidget(label(QStringLiteral("• Ensure high-speed uplinks for large database transfers to prevent timeout errors."), QStringLiteral("color: #777; font-size: 11px;"), guide));
    g->addStretch();
    scroll->setWidget(guide);
    return scroll;
}

// Works from the controllers' current state and not from what a signal says, so it can run at any
// time after construction and as often as needed. The lists of records and failures are emptied
// and rebuilt on each call. Between calls it relies on the running timer and on m_wasSyncing,
// which lets it notice the end of a run.
void SyncManagementScreen::refresh()
{
    SyncController &sync = AppRoot::instance().syncController();
    const bool syncing = sync.isSyncing();
    const bool backingUp = AppRoot::instance().backupController().isBackingUp();

    m_arrows->setVisible(syncing);
    m_doneIcon->setVisible(!syncing);
    // Change signals can come many times in one run, so only the first call starts the timer and
    // sets the sweep back to its beginning. Drawing at once replaces the last frame of an earlier
    // run without a wait of 100 ms.
    if (syncing && !m_arrowTimer->isActive()) {
        m_arrowStep = 0;
        m_arrowTimer->start();
        animateArrows();
    } else if (!syncing) {
        m_arrowTimer->stop();
    }
    // The same state the sidebar's tile shows: a run that stopped or left
    // tables failed is no synchronised database, and neither is one that
    // never synced.
    const SyncController::State state = sync.state();
    const bool interrupted = state == SyncController::State::Interrupted;
    const bool neverSynced = state == SyncController::State::NotSyncedYet;
    // While syncing, the bar follows the run's fraction. At rest it is empty only for a database
    // that never synced.
    m_progress->setValue(syncing ? static_cast<int>(sync.progress() * 1000) : neverSynced ? 0 : 1000);
    if (syncing)
        m_status->setText(QStringLiteral("SYNCING: ") + formatName(sync.currentTable()).toUpper());
    else if (interrupted)
        m_status->setText(QStringLiteral("SYNC INTERRUPTED"));
    else
        m_status->setText(neverSynced ? QStringLiteral("NOT SYNCED YET") : QStringLiteral("DATABASE SYNCHRONIZED"));
    // Both flags come from one state value, so at most one of them is true and the order of these
    // tests does not matter.
    m_doneIcon->setPixmap(interrupted  ? IconFont::pixmap(kWarning, 24, ShellStyle::orange())
                          : neverSynced ? IconFont::pixmap(Icon::Cloud, 24, QColor(0x90, 0xA4, 0xAE))
                                        : IconFont::pixmap(Icon::CheckCircle, 24, m_accent));

    const QString green = m_accent.name();
    m_syncButton->setEnabled(!syncing);
    m_syncButton->setText(syncing ? QStringLiteral("PROCESSING...") : QStringLiteral("INITIALIZE CLOUD SYNC"));
    m_syncButton->setIcon(IconFont::icon(syncing ? kRefresh : kExchange, 16, Qt::white));
    // The sheet fixes the background, so the button would not look disabled by itself. The accent
    // at half opacity marks a running sync, the solid accent an idle one.
    m_syncButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; font-weight: bold; }")
                                    .arg(syncing ? rgba(m_accent, 0.5) : green));
    // The panel shares the row by stretch; on the smallest window it still
    // keeps the width its two buttons' texts need.
    if (QWidget *panel = m_backupButton->parentWidget()) {
        const QMargins margins = panel->layout() ? panel->layout()->contentsMargins() : QMargins();
        // The wider button plus the side margins: hints of 230 and 250 with 20 on each side give
        // 290. This comes after the captions are set, because the running and the idle caption
        // differ in width.
        panel->setMinimumWidth(std::max(m_syncButton->sizeHint().width(), m_backupButton->sizeHint().width()) +
                               margins.left() + margins.right());
    }

    // QColor takes such a number as opaque and ignores its top byte, so the values with and
    // without a leading FF behave alike. The tests below rank the states: a running sync first,
    // then a backup, then an interrupted run, and the colour set here if none holds.
    QColor chipColour(0xFF52B788);
    QString chipText = QStringLiteral("SYSTEM READY");
    if (syncing) {
        chipColour = QColor(0x1E88E5);
        chipText = QStringLiteral("SYNC IN PROGRESS");
    } else if (backingUp) {
        chipColour = QColor(0x1E88E5);
        chipText = QStringLiteral("SECURING DATA...");
    } else if (interrupted) {
        // Green would tell the clerk all is well while tables failed.
        chipColour = ShellStyle::orange();
        chipText = QStringLiteral("SYNC INTERRUPTED");
    }
    m_chip->setText(chipText);
    m_chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 12px; padding: 6px 14px; font-weight: bold; font-size: 11px;")
                              .arg(chipColour.name(), rgba(chipColour, 0.1)));

    // What the last run changed that the office should hear of; the sync
    // log has every line.
    constexpr qsizetype kShownNotices = 12;
    const QStringList &notices = sync.notices();
    // Each line as the log has it; one no sentence of the program's makes
    // as long is cut, so no row's value can stall or widen the page.
    QStringList lines;
    // The cut comes before wrappable, so the added breaks do not count towards the limit. With 15
    // notices, 12 are listed and the closing line tells of 3 more.
    for (const QString &notice : notices.mid(0, kShownNotices))
        lines << wrappable(SetAsideRows::shown(notice, kNoticeChars));
    QString told = lines.join(QLatin1Char('\n'));
    if (notices.size() > kShownNotices)
        told += QStringLiteral("\n… and %1 more (see the sync log)").arg(notices.size() - kShownNotices);
    m_notices->setText(told);
    // The notices tell of a finished run, so they stay out of sight while another is under way.
    m_notices->setVisible(!syncing && !notices.isEmpty());
    // Only the step from running to idle reloads the list. Without this test each change signal
    // would start another database read, and m_wasSyncing must be updated after it, or the step
    // would go unseen.
    if (m_wasSyncing && !syncing)
        loadSetAside();
    m_wasSyncing = syncing;

    QList<RecordToCorrect> toCorrect;
    // During a run the list stays empty, so showToCorrect clears and hides its section until the
    // run is over.
    if (!syncing) {
        for (const QString &table : sync.tableResults().tables())
            toCorrect << sync.tableResults().value(table).toCorrect;
    }
    showToCorrect(toCorrect);

    // The failed tables of the last run, while no run is going on.
    while (QLayoutItem *item = m_failureGrid->takeAt(0)) {
        // takeAt only detaches the item from the grid. The card would remain a visible child of
        // the scrolled widget, so both it and the item are deleted.
        delete item->widget();
        delete item;
    }
    int shown = 0;
    bool refused = false; // a failure that is no lost connection: the cloud said no
    if (!syncing) {
        const TableResults &results = sync.tableResults();
        for (const QString &table : results.tables()) {
            const TableSyncResult result = results.value(table);
            if (result.failureCount <= 0)
                continue;
            // One table that failed although the cloud was reachable is enough to change the
            // heading from connection failures to sync failures.
            refused = refused || !result.cloudUnreachable;
            // What the cloud answered, so the office knows what to mend; the log has every line.
            constexpr int kReasons = 2;
            QStringList reasons;
            // Escaping comes last. A cut or a break made after it could fall inside an escaped
            // character and show as broken text.
            for (const QString &error : result.errors.mid(0, kReasons))
                reasons << wrappable(SetAsideRows::shown(error, kNoticeChars)).toHtmlEscaped();
            // Five errors give two reasons and a line that tells of 3 more.
            if (result.errors.size() > kReasons)
                reasons << QStringLiteral("… and %1 more (see the sync log)").arg(result.errors.size() - kReasons);
            // The card is rich text, so the table's name and the reasons are escaped before they
            // go in. If a table counts failures but lists no error, the card shows its name alone.
            auto *card = label(glyph(kBan, QColor(0xE6, 0x39, 0x46)) + QStringLiteral("&nbsp;&nbsp;")
                                   + formatName(table).toHtmlEscaped()
                                   + (reasons.isEmpty() ? QString()
                                                        : QStringLiteral("<div style=\"font-weight: normal; color: #7A1C24; font-size: 11px;\">%1</div>")
                                                              .arg(reasons.join(QStringLiteral("<br>")))),
                               QStringLiteral("background: white; border: 1px solid #F5C2C7; border-radius: 10px; padding: 14px; "
                                              "font-weight: bold; color: #1B1B1B;"),
                               m_failureGrid->parentWidget());
            card->setObjectName(QStringLiteral("failedTable_") + table);
            card->setTextFormat(Qt::RichText);
            // Two cards to a row: the third, with shown at 2, goes to row 1, column 0. shown
            // counts cards and not tables, so a table without failures leaves no gap.
            m_failureGrid->addWidget(card, shown / 2, shown % 2);
            ++shown;
        }
    }
    m_failureHeading->setText(refused ? QStringLiteral("System Alert: Sync Failures") : QStringLiteral("System Alert: Connection Failures"));
    // shown stays 0 during a run, so the guide replaces the old failures until the run is over.
    m_views->setCurrentWidget(shown > 0 ? m_failures : m_views->widget(0));
}

// Removes the old lines before it looks at the new list, so an empty list leaves nothing stale
// behind. Each refresh calls it, so the widgets here live only until the next change signal; keep
// no pointers to them.
void SyncManagementScreen::showToCorrect(const QList<RecordToCorrect> &records)
{
    QLayout *entries = m_toCorrect->layout();
    while (QLayoutItem *item = entries->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_toCorrect->setVisible(!records.isEmpty());
    if (records.isEmpty())
        return;
    // The heading is an item of the same layout and is rebuilt with the lines. Its number counts
    // all the records, not only those listed below it.
    entries->addWidget(label(QStringLiteral("%1 record(s) to correct: they wait here, unsent, until corrected in their forms")
                                 .arg(records.size()),
                             QStringLiteral("color: #8D6E00; font-size: 14px; font-weight: bold;"), m_toCorrect));
    // A screenful; the sync log names every one.
    for (const RecordToCorrect &record : records.mid(0, SetAsideRows::kListed)) {
        auto *line = new QWidget(m_toCorrect);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto *text = label(wrappable(SetAsideRows::shown(record.text, kNoticeChars)),
                           QStringLiteral("color: #3E2723; font-size: 12px;"), line);
        text->setObjectName(QStringLiteral("recordToCorrect"));
        // Plain text: it quotes the record's values as they are.
        text->setTextFormat(Qt::PlainText);
        row->addWidget(text, 1);
        // The button appears only when the map given to the constructor has an opener for the
        // record's table. Other records show their text alone.
        if (const auto opener = m_openers.constFind(record.table); opener != m_openers.cend()) {
            auto *open = new QPushButton(QStringLiteral("Open Form"), line);
            open->setObjectName(QStringLiteral("openRecordForm"));
            open->setCursor(Qt::PointingHandCursor);
            // The opener and the key are copied into the handler, because the list of records is a
            // local of refresh and is gone by the time of a click.
            connect(open, &QPushButton::clicked, this, [open = *opener, key = record.key] { open(key); });
            row->addWidget(open);
        }
        entries->addWidget(line);
    }
    if (records.size() > SetAsideRows::kListed)
        entries->addWidget(label(QStringLiteral("… and %1 more (see the sync log)").arg(records.size() - SetAsideRows::kListed),
                                 QStringLiteral("color: #777; font-size: 11px;"), m_toCorrect));
}

// Starts the read and returns, so the page keeps its old entries until the answer comes. A failed
// read is only logged: the section stays as it was, and hidden if nothing had been shown yet. The
// page may be closed before the answer, which is why both handlers are wrapped in whileAlive.
void SyncManagementScreen::loadSetAside()
{
    // A screenful: the list is read this far and no further, however long.
    onUi(AppRoot::instance().syncController().setAsideRows(SetAsideRows::kListed))
        .then(whileAlive(this, [this](const SetAsideRows::Listing &listing) { showSetAside(listing); }))
        .onFailed(whileAlive(this, [](const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Could not read the rows set aside: ") + QString::fromUtf8(e.what());
        }));
}

// The total counts what waits, while the entries are only those that were read, so the visibility
// and the heading go by the total. If 120 wait and 50 were read, the heading says 120 and the last
// line reads "Showing the first 50 of 120."
void SyncManagementScreen::showSetAside(const SetAsideRows::Listing &listing)
{
    m_setAside->setVisible(listing.total > 0);
    m_setAsideHeading->setText(QStringLiteral("%1 record(s) from the cloud wait, set aside until they or what they need "
                                              "are mended in the cloud")
                                   .arg(listing.total));
    QLayout *entries = m_setAsideList->layout();
    // Stops at one item to spare the stretch that buildRightPanel put at the end.
    while (entries->count() > 1) {
        QLayoutItem *item = entries->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const SetAsideRows::Entry &entry : listing.entries) {
        auto *line = label(wrappable(entry.table + QStringLiteral(": ") + entry.record + QLatin1Char('\n') + entry.rule),
                           QStringLiteral("color: #3E2723; font-size: 12px; border-bottom: 1px solid #F3F3F3; padding-bottom: 4px;"),
                           m_setAsideList);
        line->setObjectName(QStringLiteral("setAsideEntry"));
        // Plain text: the cloud's values are shown as they came, markup and all.
        line->setTextFormat(Qt::PlainText);
        // QLayout has no insertWidget, hence the cast, which holds because buildRightPanel gives
        // this list a QVBoxLayout. The rising index keeps the listing's order and leaves the
        // stretch last.
        static_cast<QVBoxLayout *>(entries)->insertWidget(at++, line);
    }
    m_setAsideMore->setText(listing.total > listing.entries.size()
                                ? QStringLiteral("Showing the first %1 of %2.")
                                      .arg(listing.entries.size())
                                      .arg(listing.total)
                                : QString());
    m_setAsideMore->setVisible(listing.total > listing.entries.size());
}

// Draws one frame for each timer tick, 15 to a sweep, with each arrow 0.15 of the sweep behind the
// one before it. At step 3, t is 0.2 and the alphas are 51, 13, 0, 0 and 0. At step 14, the last,
// they fall from 238 for the first arrow to 85 for the fifth.
void SyncManagementScreen::animateArrows()
{
    // Five arrows fading in one after the other over 1.5 s.
    const double t = (m_arrowStep % 15) / 15.0;
    // The step keeps growing during a run and the remainder above wraps it. refresh sets it back
    // to 0 when the next run starts.
    ++m_arrowStep;
    // The steps repeat, so each shade is drawn once and kept.
    static QHash<int, QString> shades;
    QString html;
    for (int i = 0; i < 5; ++i) {
        const int alpha = qRound(std::clamp(t - 0.15 * i, 0.0, 1.0) * 255);
        // Alpha alone is enough as a key because the glyph, its size and the white are fixed here;
        // if one of them starts to vary, it must join the key. Fifteen steps of five arrows keep
        // the cache to at most 75 entries.
        auto shade = shades.find(alpha);
        if (shade == shades.end())
            shade = shades.insert(alpha, IconFont::html(kArrowRight, 16, QColor(255, 255, 255, alpha)));
        html += *shade;
    }
    m_arrows->setText(html);
}

// Without a log file on disk a click does nothing and shows no message.
void SyncManagementScreen::openLogs()
{
    const QString path = SyncLogger::logFilePath();
    if (QFile::exists(path))
        DesktopServices::openFile(path);
}
