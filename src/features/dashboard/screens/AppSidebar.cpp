/*
 * Builds the fixed-width column at the side of the main window, with the school header, menu
 * search, collapsible menu, sync state and signed-in user. The constructor sets one style sheet,
 * then makes the parts from top to bottom; the sheet finds them by object name and dynamic
 * property. The menu rests on two shared collections, the sections by title and the list of entry
 * buttons, which search and page marking walk through. Changes in the sync controller are copied
 * into a plain view and drawn from there. Page changes and a finished logout are passed outward,
 * by callback and by signal.
 */
#include "features/dashboard/screens/AppSidebar.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "core/database/DatabaseHelper.h"
#include "core/media/StudentMediaService.h"
#include "core/sync/SyncController.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppRoot.h"
#include "core/utils/Await.h"
#include "core/utils/WhileAlive.h"
#include "component/AfterFirstPaint.h"
#include "features/auth/data/AuthService.h"
#include "features/dashboard/screens/BusySpinner.h"
#include "features/dashboard/screens/ShellStyle.h"
#include "features/dashboard/screens/SidebarSyncPrompter.h"

namespace {

using IconFont::Icon;

constexpr int kWidth = 260;
// Thirty minutes in milliseconds, the pause between two staleness checks rather than between two
// syncs.
constexpr int kAutoSyncMs = 30 * 60 * 1000;

// The table is built on the first call and kept. A section whose icon name is not listed gets a
// plain circle, so a new section still shows without a change here.
Icon sectionIcon(const QString &name)
{
    static const QHash<QString, Icon> icons = {
        {QStringLiteral("registry"), Icon::Users},      {QStringLiteral("exams"), Icon::Exams},
        {QStringLiteral("attendance"), Icon::Attendance}, {QStringLiteral("academics"), Icon::Book},
        {QStringLiteral("transport"), Icon::Bus},       {QStringLiteral("finance"), Icon::Money},
        {QStringLiteral("documents"), Icon::Documents}, {QStringLiteral("sync"), Icon::Database},
    };
    return icons.value(name, Icon::Circle);
}

// The line gets its colour from the sidebar's sheet through its object name; with another name the
// rule would no longer reach it.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("sidebarDivider"));
    line->setFixedHeight(1);
    return line;
}

// Qt works out a sheet's property selectors when a widget is polished, so changing a property
// alone does not change its look. Unpolishing and polishing again applies the rules for the new
// value.
void repolish(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

// The school's name over its logo, faded.
class FadedHeader : public QWidget {
public:
    // The name is a child label, so Qt paints it after the header's own paintEvent and it stands
    // on top of the logo. Long names wrap between the side margins.
    FadedHeader(const QString &name, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("sidebarHeader"));
        setFixedHeight(170);
        auto *label = new QLabel(name, this);
        label->setObjectName(QStringLiteral("schoolName"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QFont f = ShellStyle::breadcrumbFont(label->font(), true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        label->setFont(f);
        auto *shadow = new QGraphicsDropShadowEffect(label);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 110));
        label->setGraphicsEffect(shadow);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 0, 16, 0);
        // As tall as its lines, centred: the shadow's blur covers the text,
        // not the whole header.
        layout->addWidget(label, 0, Qt::AlignVCenter);
    }

    // The decoded logo, or a null image for the school icon.
    void setLogo(const QImage &logo)
    {
        // The picture is only stored here; scaling happens while painting, so it follows the
        // header's size.
        m_logo = logo;
        setProperty("hasLogo", !logo.isNull());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Set before either branch, so the logo and the icon that replaces it are equally faint.
        p.setOpacity(0.35);
        // A band 130 pixels high in the middle of the header: at 170 pixels it starts 20 from the
        // top.
        const QRectF box(0, (height() - 130) / 2.0, width(), 130);
        if (!m_logo.isNull()) {
            // Fitted into the band without distortion, then enlarged by a tenth so it slightly
            // overruns it. In a band 260 wide, a square logo becomes 130 by 130 and then 143 by
            // 143, with its left edge at 130 - 71.5 = 58.5.
            QSizeF fitted = QSizeF(m_logo.size()).scaled(box.size(), Qt::KeepAspectRatio) * 1.1;
            const QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                                fitted.width(), fitted.height());
            p.drawImage(target, m_logo);
        } else {
            IconFont::paint(p, box, Icon::School, 96, Qt::white);
        }
    }

private:
    // Null until a logo has been decoded, and a null image makes the header paint the school icon.
    QImage m_logo;
};

// The logout question over a dimmed window; a click outside closes it.
class LogoutConfirmation : public QWidget {
public:
    // This is a child widget laid over the window, not a window of its own, and it deletes itself
    // when dismissed. Once LOGOUT is pressed the callback is in charge: it must either end the
    // busy state or delete the question, or the user stays behind it.
    LogoutConfirmation(QWidget *window, std::function<void(LogoutConfirmation *)> onLogout)
        : QWidget(window), m_onLogout(std::move(onLogout))
    {
        setObjectName(QStringLiteral("logoutDialog"));
        setGeometry(window->rect());
        // A QWidget subclass does not paint a style sheet background by itself; without this
        // attribute the window would not be dimmed.
        setAttribute(Qt::WA_StyledBackground, true);
        // The id selector keeps the dim colour on the overlay, since a bare declaration would pass
        // to the card and its labels as well.
        setStyleSheet(QStringLiteral("#logoutDialog { background: rgba(15,23,42,0.45); }"));

        auto *card = new QFrame(this);
        m_card = card;
        card->setObjectName(QStringLiteral("logoutCard"));
        card->setStyleSheet(QStringLiteral("#logoutCard { background: white; border-radius: 20px; }"));
        card->setFixedWidth(400);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(28, 26, 28, 22);
        column->setSpacing(12);
        auto *title = new QLabel(QStringLiteral("Confirm Exit"), card);
        title->setStyleSheet(QStringLiteral("color: #1E293B; font-size: 20px; font-weight: bold;"));
        auto *text = new QLabel(QStringLiteral("Are you sure you want to log out of Kolvane?"), card);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: #475569; font-size: 14px;"));
        column->addWidget(title);
        column->addWidget(text);
        column->addSpacing(12);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        m_cancel = new QPushButton(QStringLiteral("CANCEL"), card);
        m_cancel->setObjectName(QStringLiteral("logoutCancel"));
        m_cancel->setFlat(true);
        m_cancel->setCursor(Qt::PointingHandCursor);
        m_cancel->setMinimumSize(90, 40);
        m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: #475569; background: transparent; border: none;"
                                               " font-weight: bold; } QPushButton:hover { background: #F1F5F9;"
                                               " border-radius: 10px; } QPushButton:disabled { color: #CBD5E1; }"));
        m_logout = new QPushButton(QStringLiteral("LOGOUT"), card);
        m_logout->setObjectName(QStringLiteral("logoutConfirm"));
        m_logout->setCursor(Qt::PointingHandCursor);
        m_logout->setMinimumSize(100, 40);
        m_logout->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #E53935; border: none;"
                                               " border-radius: 10px; font-weight: bold; padding: 0 16px; }"
                                               " QPushButton:hover { background: #C62828; }"
                                               " QPushButton:disabled { background: #EF9A9A; }"));
        // A child of the button and in no layout, so setBusy places it by hand over the space left
        // by the cleared text.
        m_spinner = new BusySpinner(18, Qt::white, 2, m_logout);
        m_spinner->hide();
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_logout);
        column->addLayout(buttons);
        // The card needs its final size first, because centring subtracts its width and height.
        card->adjustSize();
        centreCard();
        // The overlay follows the window when it is resized or maximised.
        window->installEventFilter(this);

        // Deleted later, not at once, because the click is still being delivered by a button that
        // belongs to this widget.
        connect(m_cancel, &QPushButton::clicked, this, [this] { deleteLater(); });
        connect(m_logout, &QPushButton::clicked, this, [this] {
            // Both buttons are disabled before the callback runs, so a second click cannot start
            // another logout.
            setBusy(true);
            m_onLogout(this);
        });
    }

    // Called with true when the logout starts and with false when it fails, which brings back the
    // text and both buttons so the user can try again or cancel.
    void setBusy(bool busy)
    {
        m_busy = busy;
        m_cancel->setEnabled(!busy);
        m_logout->setEnabled(!busy);
        m_logout->setText(busy ? QString() : QStringLiteral("LOGOUT"));
        // Centred in the button by halving the space left over: an 18 pixel spinner in a 100 pixel
        // button starts at 41.
        m_spinner->move((m_logout->width() - m_spinner->width()) / 2, (m_logout->height() - m_spinner->height()) / 2);
        m_spinner->setVisible(busy);
    }

protected:
    // Watches the window this overlay covers. The event is passed on to the base class and not
    // consumed, so the window still handles its own resize.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Taking the new size leads to this widget's resizeEvent, which centres the card again.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

    // A press on an empty part of the card is passed up to this widget too, so the position is
    // checked against the card's rectangle; otherwise clicking beside its text would close the
    // question.
    void mousePressEvent(QMouseEvent *event) override
    {
        // While the logout runs the question stays, so its end is always seen.
        if (!m_busy && !m_card->geometry().contains(event->position().toPoint()))
            deleteLater();
    }
    void resizeEvent(QResizeEvent *) override { centreCard(); }

private:
    // In a window 1000 pixels wide, the 400 pixel card starts at 300.
    void centreCard() { m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2); }

    // Receives this widget as its argument, so the code that runs the logout can reset or remove
    // the question when it ends.
    std::function<void(LogoutConfirmation *)> m_onLogout;
    QFrame *m_card = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_logout = nullptr;
    BusySpinner *m_spinner = nullptr;
    // True from the LOGOUT click until the callback reports a failure; while it is set, a press
    // outside the card does nothing.
    bool m_busy = false;
};

} // namespace

// The order of the steps below matters: the search field and the menu must both exist before
// applySearch runs, because it reads the field's text and uses the two top-level entries without
// checking them.
AppSidebar::AppSidebar(const ShellSession &session, const QString &currentPageId, Navigate onNavigate, QWidget *parent)
    : QWidget(parent), m_session(session), m_currentPageId(currentPageId), m_onNavigate(std::move(onNavigate))
{
    setObjectName(QStringLiteral("appSidebar"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground, true);
    // The selectors name the object names and the menuEntry, topEntry, active, syncState and admin
    // properties set by the build functions, so a rename on one side silently loses the style. The
    // five colours fill %1 to %5 in one pass, in the order given; a new one belongs at the end so
    // the others keep their numbers.
    setStyleSheet(QStringLiteral(
        "#appSidebar { background: %1; }"
        "QPushButton[menuEntry=\"true\"] { text-align: left; border: none; border-radius: 8px; color: rgba(255,255,255,0.7);"
        " background: transparent; font-size: 13px; font-weight: normal; min-height: 30px; max-height: 30px; padding-top: 0px; padding-bottom: 0px; }"
        "QPushButton[menuEntry=\"true\"]:hover { background: rgba(255,255,255,0.06); }"
        "QPushButton[menuEntry=\"true\"][active=\"true\"] { color: white; font-weight: bold; background: rgba(255,255,255,0.12); }"
        "QPushButton[menuEntry=\"true\"][topEntry=\"false\"] { padding-left: 46px; }"
        "QPushButton[topEntry=\"true\"] { font-size: 14px; min-height: 38px; max-height: 38px; padding-top: 0px; padding-bottom: 0px;"
        " padding-left: 12px; }"
        "QPushButton#sectionHeader { text-align: left; border: none; border-radius: 8px; color: white; background: transparent;"
        " font-size: 14px; font-weight: 500; min-height: 38px; max-height: 38px; padding-top: 0px; padding-bottom: 0px;"
        " padding-left: 12px; }"
        "QPushButton#sectionHeader:hover { background: rgba(255,255,255,0.06); }"
        // The sidebar's other parts, here rather than in sheets of their own:
        // each sheet of its own was parsed and polished apart at every start.
        "QFrame#sidebarDivider { background: rgba(255,255,255,0.12); border: none; }"
        "QLabel#schoolName { color: white; background: transparent; }"
        "QLineEdit#menuSearch { background: rgba(255,255,255,0.1); border: 1px solid rgba(255,255,255,0.12); border-radius: 10px;"
        " color: white; padding: 8px 8px; font-size: 13px; }"
        "QLineEdit#menuSearch:focus { border: 1px solid rgba(255,255,255,0.35); }"
        "#menu { background: transparent; }"
        "QLabel#syncStatus { font-size: 11px; font-weight: bold; }"
        "QLabel#syncDot { border-radius: 4px; }"
        "QLabel#syncDot[syncState=\"syncing\"] { background: %4; } QLabel#syncStatus[syncState=\"syncing\"] { color: %4; }"
        "QLabel#syncDot[syncState=\"interrupted\"] { background: %5; } QLabel#syncStatus[syncState=\"interrupted\"] { color: %5; }"
        "QLabel#syncDot[syncState=\"never\"] { background: #b0bec5; } QLabel#syncStatus[syncState=\"never\"] { color: #b0bec5; }"
        "QLabel#syncDot[syncState=\"synced\"] { background: #69f0ae; } QLabel#syncStatus[syncState=\"synced\"] { color: #69f0ae; }"
        "QLabel#lastSync { color: rgba(255,255,255,0.6); font-size: 11px; }"
        "QPushButton#syncNow { color: %2; background: transparent; border: none; font-size: 11px; font-weight: bold; }"
        "QPushButton#syncNow:hover { color: white; }"
        "#userTile { background: rgba(0,0,0,0.12); }"
        "QLabel#avatarUser { background: %3; border-radius: 19px; }"
        "QLabel#avatarAdmin { background: %4; border-radius: 19px; }"
        "QLabel#userName { color: white; font-weight: bold; font-size: 14px; }"
        "QLabel#userRole { color: rgba(255,255,255,0.54); font-size: 11px; letter-spacing: 1px; }"
        "QLabel#userRole[admin=\"true\"] { color: %4; }"
        "QFrame#userSeparator { background: rgba(255,255,255,0.15); }"
        // Bold, though it shows no text: its size hint measures some all the
        // same, in a font the first screen has already loaded.
        "QPushButton#logoutButton { background: transparent; border: none; border-radius: 17px; font-weight: bold; }"
        "QPushButton#logoutButton:hover { background: rgba(255,107,107,0.15); }")
                      .arg(ShellStyle::primary().name(), QColor(0xB7, 0xE4, 0xC7).name(), QColor(0x60, 0x7D, 0x8B).name(),
                           ShellStyle::amber().name(), ShellStyle::orange().name()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("menuSearch"));
    m_searchField->setPlaceholderText(QStringLiteral("Search menu..."));
    m_searchField->addAction(IconFont::icon(Icon::Search, 14, QColor(255, 255, 255, 150)), QLineEdit::LeadingPosition);
    m_searchField->setClearButtonEnabled(false);
    auto *searchBox = new QWidget(this);
    auto *searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(14, 4, 14, 12);
    searchLayout->addWidget(m_searchField);
    column->addWidget(searchBox);
    // Runs on each change of the text, so the menu narrows while the user types and no Enter is
    // needed.
    connect(m_searchField, &QLineEdit::textChanged, this, &AppSidebar::applySearch);

    column->addWidget(divider(this));
    // The menu alone has a stretch factor, so it takes the spare height and scrolls, while the
    // sync and user tiles stay at the bottom.
    column->addWidget(buildMenu(), 1);
    column->addWidget(divider(this));
    column->addWidget(buildSyncTile());
    column->addWidget(buildUserTile());

    // With the field still empty this shows the whole menu the role and permissions allow, and it
    // settles whether Dashboard and Settings appear.
    applySearch();
    applyActive();
    logDiagnostics();

    // Owned by the sidebar, so the checks end when it is destroyed, for instance after a logout
    // replaces the screen.
    auto *syncTimer = new QTimer(this);
    syncTimer->setInterval(kAutoSyncMs);
    connect(syncTimer, &QTimer::timeout, this, &AppSidebar::checkSync);
    syncTimer->start();

    SyncController &sync = AppRoot::instance().syncController();
    // The controller belongs to the application root, not to this widget. Naming the sidebar as
    // receiver makes Qt drop the connection when the sidebar is destroyed.
    connect(&sync, &SyncController::changed, this, &AppSidebar::refreshSyncFromController);
    // After the first paint: the last-sync text, then the staleness check,
    // which loads the network module to ask for the connection.
    refreshSyncFromController();
    afterFirstPaint(this, [this] {
        AppRoot::instance().syncController().updateLastSyncTime();
        checkSync();
    });
}

// A missing school record or a null name leaves the default title. A stored name is shown in
// capitals, which does not change the stored value.
QWidget *AppSidebar::buildHeader()
{
    QString name = QStringLiteral("KOLVANE DEMO");
    if (m_session.schoolInfo) {
        const QVariant value = m_session.schoolInfo->value(QStringLiteral("name"));
        if (value.isValid() && !value.isNull())
            name = value.toString().toUpper();
    }
    auto *header = new FadedHeader(name, this);
    const QString logoPath = m_session.schoolInfo ? m_session.schoolInfo->value(QStringLiteral("logo_path")).toString() : QString();
    if (!logoPath.isEmpty()) {
        // The school icon stands in while the logo loads and whenever it cannot be read.
        QPointer<FadedHeader> guard(header);
        // The logo arrives later, so the header goes back to the caller at once and is painted
        // with the icon in the meantime.
        await(
            StudentMediaService::decryptImage(logoPath),
            [guard](const std::optional<QByteArray> &bytes) {
                QImage logo;
                // The checks run from left to right: the header must still exist, there must be
                // bytes, and they must decode as an image. If one fails, the header is left as it
                // is.
                if (guard && bytes && logo.loadFromData(*bytes))
                    guard->setLogo(logo);
            },
            [](std::exception_ptr error) {
                // A logo that fails to load is only logged, since the header is complete without
                // it.
                qInfo().noquote() << QStringLiteral("School logo could not be read: ") + errorText(error);
            },
            this);
    }
    return header;
}

// Makes one menu button and adds it to m_entryButtons. Both applySearch and applyActive work from
// that list, so an entry made in another way would be neither filtered nor marked as current.
QPushButton *AppSidebar::makeEntry(const SidebarMenu::Entry &entry, bool topLevel, QWidget *parent)
{
    // "&" would otherwise mark a shortcut letter and vanish from the label.
    auto *button = new QPushButton(QString(entry.label).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    // Keeps the label as written, since the button's own text may hold doubled ampersands: "Fees &
    // Dues" is stored there as "Fees && Dues".
    button->setProperty("label", entry.label);
    button->setObjectName(QStringLiteral("menuEntry_") + entry.pageId);
    button->setFlat(true);
    button->setProperty("menuEntry", true);
    // Chooses between the sheet's two forms, the taller top entry with its icon and the indented
    // entry inside a section.
    button->setProperty("topEntry", topLevel);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(topLevel ? 40 : 32);
    if (topLevel) {
        // Home gets the dashboard icon and any other top-level entry the settings icon, so a third
        // top-level entry would need a case of its own.
        button->setIcon(IconFont::icon(entry.pageId == QLatin1String("home") ? Icon::Dashboard : Icon::Settings, 16, Qt::white));
        button->setIconSize(QSize(16, 16));
    }
    // Set before its first polish, so that marking the current page polishes no entry twice.
    button->setProperty("active", SidebarMenu::isActive(entry, m_currentPageId));
    // The id is copied for the click handler because `entry` may refer to a temporary, as it does
    // for Dashboard and Settings, which is gone by the time of a click.
    const QString pageId = entry.pageId;
    connect(button, &QPushButton::clicked, this, [this, pageId] { m_onNavigate(pageId); });
    m_entryButtons.append({button, entry});
    return button;
}

// Lays out Dashboard, then the sections, then Settings. Each section is a box with a header button
// and a container for its entries, which starts empty.
QWidget *AppSidebar::buildMenu()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("menuScroll"));
    // Keeps the menu as wide as the visible area, so with the horizontal bar switched off the
    // entries fit the sidebar's width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A sheet of its own: the scroll bars are made, and their style worked
    // out, before the area has its name for the sidebar's rules.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; } QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 1px; }"
        " QScrollBar::handle:vertical { background: rgba(255,255,255,0.22); border-radius: 2px; min-height: 30px; }"
        " QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
        " QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
    // Made inside the scroll area: put there once filled, every entry's style
    // was worked out a second time.
    auto *menu = new QWidget(scroll->viewport());
    menu->setObjectName(QStringLiteral("menu"));
    auto *column = new QVBoxLayout(menu);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);

    m_dashboardEntry = makeEntry({QStringLiteral("Dashboard"), QString(), QStringLiteral("home"), QStringLiteral("home"), false},
                                 true, menu);
    column->addWidget(m_dashboardEntry);

    // Every section and entry the user may see is built once, an entry when its
    // section first opens; the search only hides them.
    const SidebarMenu::Visible all = SidebarMenu::visibleMenu(m_session.role(), m_session.permissions, QString());
    for (const SidebarMenu::VisibleSection &visible : all.sections) {
        const SidebarMenu::Section &section = *visible.section;
        SectionWidgets w;
        w.box = new QWidget(menu);
        w.box->setObjectName(QStringLiteral("menuSection_") + section.title);
        auto *boxLayout = new QVBoxLayout(w.box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(1);
        w.header = new QPushButton(section.title, w.box);
        w.header->setObjectName(QStringLiteral("sectionHeader"));
        w.header->setFlat(true);
        w.header->setCursor(Qt::PointingHandCursor);
        w.header->setFixedHeight(40);
        w.header->setIcon(IconFont::icon(sectionIcon(section.icon), 16, Qt::white));
        w.header->setIconSize(QSize(16, 16));
        w.chevron = new QLabel(w.header);
        // The chevron lies on top of the header button; letting the mouse through makes a click on
        // it open the section like a click on the rest.
        w.chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        w.chevron->setFixedSize(16, 16);
        auto *headerRow = new QHBoxLayout(w.header);
        headerRow->setContentsMargins(0, 0, 10, 0);
        headerRow->addStretch(1);
        headerRow->addWidget(w.chevron);
        boxLayout->addWidget(w.header);
        w.entries = new QWidget(w.box);
        auto *entryLayout = new QVBoxLayout(w.entries);
        entryLayout->setContentsMargins(0, 0, 0, 4);
        entryLayout->setSpacing(1);
        // Only the entry data is stored now. setSectionOpen turns it into buttons the first time
        // the section opens, which keeps the start short.
        w.unbuilt = visible.entries;
        boxLayout->addWidget(w.entries);
        column->addWidget(w.box);
        // The click handler holds the title and looks the section up on each click, so it does not
        // depend on the local `w`, which ends with this pass of the loop.
        const QString title = section.title;
        connect(w.header, &QPushButton::clicked, this, [this, title] { setSectionOpen(title, !isSectionOpen(title)); });
        // The map keeps a copy of `w`, so its fields must be filled before this line. The call
        // below finds the section by title and would do nothing if it came first.
        m_sections.insert(title, w);
        // Closing a section that is already closed is not wasted: it hides the empty container and
        // draws the chevron for the first time.
        setSectionOpen(title, false);
    }

    m_settingsEntry = makeEntry(
        {QStringLiteral("Settings"), QString(), QStringLiteral("school_settings"), QStringLiteral("school_settings"), false}, true,
        menu);
    column->addWidget(m_settingsEntry);
    // The stretch at the end takes the spare height, so a short menu stays together at the top.
    column->addStretch(1);
    scroll->setWidget(menu);
    return scroll;
}

// A title that is not in the map counts as closed.
bool AppSidebar::isSectionOpen(const QString &title) const
{
    const auto it = m_sections.constFind(title);
    return it != m_sections.cend() && it->open;
}

// Opens or closes one section, and ignores an unknown title. Besides the container and the chevron
// it may build the entries, so it is the one place where a section's state should change.
void AppSidebar::setSectionOpen(const QString &title, bool open)
{
    auto it = m_sections.find(title);
    if (it == m_sections.end())
        return;
    if (open) {
        // Accordion: opening one section closes every other.
        for (auto other = m_sections.begin(); other != m_sections.end(); ++other) {
            if (other.key() != title && other->open)
                setSectionOpen(other.key(), false);
        }
    }
    it->open = open;
    // True only on the first opening of a section that has entries, because buildEntries empties
    // the list.
    if (open && !it->unbuilt.isEmpty()) {
        buildEntries(*it);
        // New buttons know nothing of the text already in the search field, so the filter runs
        // again to hide those that do not match.
        applySearch();
    }
    // This hides the entries, while the search hides the whole box. The two are independent, so an
    // open section that a search removed comes back still open.
    it->entries->setVisible(open);
    it->chevron->setPixmap(
        IconFont::pixmap(open ? Icon::ChevronDown : Icon::ChevronRight, 11, QColor(255, 255, 255, open ? 230 : 150)));
}

// The cast relies on buildMenu having given this container a QVBoxLayout; another kind of layout
// there must be changed here as well.
void AppSidebar::buildEntries(SectionWidgets &section)
{
    auto *layout = static_cast<QVBoxLayout *>(section.entries->layout());
    // Tab goes from the header through its entries, as if they had been made with it.
    QWidget *previous = section.header;
    for (const SidebarMenu::Entry &entry : std::as_const(section.unbuilt)) {
        QPushButton *button = makeEntry(entry, false, section.entries);
        layout->addWidget(button);
        // Each button is placed after the one before it, starting at the header. Buttons made late
        // would otherwise come at the end of the window's tab order.
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
    // Emptied so that the next opening does not make the same buttons again.
    section.unbuilt.clear();
}

// Asks for the menu that matches the role, the permissions and the typed text, then shows or hides
// existing widgets to fit. It opens no section, so a match inside a closed one shows as its header
// alone, and entries not built yet are filtered when they are made.
void AppSidebar::applySearch()
{
    const SidebarMenu::Visible shown = SidebarMenu::visibleMenu(m_session.role(), m_session.permissions, m_searchField->text());
    m_dashboardEntry->setVisible(shown.dashboard);
    m_settingsEntry->setVisible(shown.settings);
    QSet<QString> shownPages;
    QSet<QString> shownSections;
    for (const SidebarMenu::VisibleSection &section : shown.sections) {
        shownSections.insert(section.section->title);
        for (const SidebarMenu::Entry &entry : section.entries)
            shownPages.insert(entry.pageId);
    }
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
        it->box->setVisible(shownSections.contains(it.key()));
    for (const auto &[button, entry] : std::as_const(m_entryButtons)) {
        // Dashboard and Settings are in the same list but belong to no section; their visibility
        // was set above and must not be overwritten here.
        if (button != m_dashboardEntry && button != m_settingsEntry)
            button->setVisible(shownPages.contains(entry.pageId));
    }
}

// Only moves the mark. It does not call the navigation callback, so the shell can use it after
// changing the page without starting another change, and it does not open the section that holds
// the page.
void AppSidebar::setCurrentPageId(const QString &pageId)
{
    m_currentPageId = pageId;
    applyActive();
}

// Entries not built yet need no work here, since makeEntry reads m_currentPageId when it creates
// them.
void AppSidebar::applyActive()
{
    for (const auto &[button, entry] : std::as_const(m_entryButtons)) {
        const bool active = SidebarMenu::isActive(entry, m_currentPageId);
        // Restyling costs time, so buttons whose state stays the same are left alone; a page
        // change restyles those that lose or gain the mark.
        if (button->property("active").toBool() != active) {
            button->setProperty("active", active);
            repolish(button);
        }
    }
}

// The spinner and the dot share the place before the status text, and showSync shows one of them
// at a time. The SYNC NOW button starts a manual sync, with a prompter made for that run.
QWidget *AppSidebar::buildSyncTile()
{
    auto *tile = new QWidget(this);
    tile->setObjectName(QStringLiteral("syncTile"));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(18, 12, 18, 10);
    column->setSpacing(6);

    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    m_syncSpinner = new BusySpinner(12, ShellStyle::amber(), 2, tile);
    m_syncSpinner->setObjectName(QStringLiteral("syncSpinner"));
    m_syncDot = new QLabel(tile);
    m_syncDot->setObjectName(QStringLiteral("syncDot"));
    m_syncDot->setFixedSize(8, 8);
    m_syncStatus = new QLabel(tile);
    m_syncStatus->setObjectName(QStringLiteral("syncStatus"));
    status->addWidget(m_syncSpinner);
    status->addWidget(m_syncDot);
    status->addWidget(m_syncStatus, 1);
    column->addLayout(status);

    auto *second = new QHBoxLayout;
    m_lastSync = new QLabel(tile);
    m_lastSync->setObjectName(QStringLiteral("lastSync"));
    m_syncNow = new QPushButton(QStringLiteral("SYNC NOW"), tile);
    m_syncNow->setObjectName(QStringLiteral("syncNow"));
    m_syncNow->setFlat(true);
    m_syncNow->setCursor(Qt::PointingHandCursor);
    second->addWidget(m_lastSync, 1);
    second->addWidget(m_syncNow);
    column->addLayout(second);
    // The sidebar neither waits for the manual sync nor looks at its outcome.
    connect(m_syncNow, &QPushButton::clicked, this,
            [this] { AppRoot::instance().syncController().syncAll(std::make_shared<SidebarSyncPrompter>(this)); });
    // Draws the default view straight away, so the labels have a text and a state before the sheet
    // first styles them.
    showSync(SyncTileView{});
    return tile;
}

// Draws the tile from the view alone. The states are tested in a fixed order, running, failed,
// never synced, synced, so a first sync that failed reads "Sync Interrupted" and not "Not Synced
// Yet".
void AppSidebar::showSync(const SyncTileView &view)
{
    m_syncSpinner->setVisible(view.syncing);
    m_syncDot->setVisible(!view.syncing);
    const char *state = nullptr;
    QString text;
    if (view.syncing) {
        state = "syncing";
        // A running sync without a current table is still checking. With one, its display name is
        // used, or the raw table name when there is none.
        if (view.step.isEmpty())
            text = QStringLiteral("Checking for updates...");
        else
            text = QStringLiteral("Updating ") + (view.stepLabel.isEmpty() ? view.step : view.stepLabel) + QStringLiteral("...");
    } else if (view.errorMessage) {
        // Only the presence of an error counts here; its message is not shown in the tile.
        state = "interrupted";
        text = QStringLiteral("Sync Interrupted");
    } else if (!view.hasSynced) {
        state = "never";
        text = QStringLiteral("Not Synced Yet");
    } else {
        state = "synced";
        text = QStringLiteral("Cloud Synced");
    }
    // The colours are the sidebar's rules for each state.
    for (QLabel *label : {m_syncDot, m_syncStatus}) {
        // The controller may report many changes during one sync, so the labels are restyled only
        // when the state differs. A label without a state yet compares as empty and is always set.
        if (label->property("syncState").toByteArray() == state)
            continue;
        label->setProperty("syncState", QByteArray(state));
        // A label not polished yet will read the property at its first polish, so restyling it now
        // would be extra work.
        if (label->testAttribute(Qt::WA_WState_Polished))
            repolish(label);
    }
    m_syncStatus->setText(text);
    m_lastSync->setText(QStringLiteral("Last: ") + view.lastSync);
    // Hidden while a sync runs and for users whose permissions do not include sync.
    m_syncNow->setVisible(!view.syncing && m_session.canSee(QStringLiteral("sync")));
}

// Copies the controller's state into a view in one go, so showSync does not depend on the
// controller. It runs once in the constructor and again on each change signal.
void AppSidebar::refreshSyncFromController()
{
    const SyncController &sync = AppRoot::instance().syncController();
    SyncTileView view;
    view.syncing = sync.isSyncing();
    view.step = sync.currentTable();
    // The display name is looked up only when a table is being worked on; between tables the label
    // stays empty.
    view.stepLabel = view.step.isEmpty() ? QString() : sync.tableDisplayName(view.step);
    view.errorMessage = sync.errorMessage();
    view.lastSync = sync.lastSyncTime();
    view.hasSynced = sync.hasSynced();
    showSync(view);
}

// Reached from the timer and once after the first paint. For a user who may not see sync it does
// nothing, so the automatic check follows the same permission as the button.
void AppSidebar::checkSync()
{
    // The controller itself decides whether a sync is due.
    if (m_session.canSee(QStringLiteral("sync")))
        AppRoot::instance().syncController().autoSyncIfStale();
}

QWidget *AppSidebar::buildUserTile()
{
    auto *tile = new QWidget(this);
    tile->setObjectName(QStringLiteral("userTile"));
    tile->setAttribute(Qt::WA_StyledBackground, true);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(10);

    const QString role = m_session.role();
    // This one test chooses the avatar's colour and icon and the colour of the role text.
    const bool admin = role == QLatin1String("admin");
    auto *avatar = new QLabel(tile);
    // The name picks the sheet's rule for the round background, amber for an admin and grey for
    // others; the radius of 19 is half of the 38 pixel side, which makes it a circle.
    avatar->setObjectName(admin ? QStringLiteral("avatarAdmin") : QStringLiteral("avatarUser"));
    avatar->setFixedSize(38, 38);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(IconFont::pixmap(admin ? Icon::Shield : Icon::User, 16, Qt::white));
    row->addWidget(avatar);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    const QString userName = m_session.userName();
    auto *name = new QLabel(userName.isEmpty() ? QStringLiteral("Active User") : userName, tile);
    name->setObjectName(QStringLiteral("userName"));
    auto *roleLabel = new QLabel(role.toUpper(), tile);
    roleLabel->setObjectName(QStringLiteral("userRole"));
    // Set before the label is first polished, so the sheet's rule for admins applies without a
    // repolish.
    roleLabel->setProperty("admin", admin);
    texts->addWidget(name);
    texts->addWidget(roleLabel);
    row->addLayout(texts, 1);

    auto *separator = new QFrame(tile);
    separator->setObjectName(QStringLiteral("userSeparator"));
    separator->setFixedSize(1, 26);
    row->addWidget(separator);

    auto *logout = new QPushButton(tile);
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setFlat(true);
    logout->setToolTip(QStringLiteral("Logout"));
    logout->setCursor(Qt::PointingHandCursor);
    logout->setFixedSize(34, 34);
    logout->setIcon(IconFont::icon(Icon::Power, 16, QColor(0xFF, 0x6B, 0x6B)));
    logout->setIconSize(QSize(16, 16));
    connect(logout, &QPushButton::clicked, this, &AppSidebar::showLogoutConfirmation);
    row->addWidget(logout);
    return tile;
}

// Nothing is logged out until the user confirms. The callback below starts the logout and stays
// responsible for the question until it has ended.
void AppSidebar::showLogoutConfirmation()
{
    // The parent is the top-level window and not the sidebar, so the dimming covers the pages too
    // and the user cannot work on them meanwhile.
    auto *dialog = new LogoutConfirmation(window(), [this](LogoutConfirmation *confirmation) {
        // The question could be destroyed with its window while the logout is running, so the
        // later steps go through a guarded pointer and check it.
        QPointer<LogoutConfirmation> guard(confirmation);
        AuthService auth(AppRoot::instance().cloudClient(), DatabaseHelper::instance());
        onUi(auth.logout()).then(whileAlive(this, [this, guard](QFuture<void> done) {
            try {
                // The future has already finished here, so this does not block; it is called
                // because it throws again any error the logout ended with.
                done.waitForFinished();
            } catch (...) {
                qInfo().noquote() << QStringLiteral("❌ Logout error: ") + errorText(std::current_exception());
                if (guard)
                    guard->setBusy(false);
                return;
            }
            qInfo().noquote() << QStringLiteral("🧹 Database session cleared.");
            if (guard)
                guard->deleteLater();
            // Sent even when the question is already gone, because the logout itself has succeeded
            // and the rest of the application must hear of it.
            emit logoutCompleted();
        }));
    });
    dialog->show();
    // Placed above the window's other children, which could otherwise cover the overlay.
    dialog->raise();
}

// Writes to the log what the menu was built from, the user, the role and the permissions, to help
// explain why an entry is or is not visible. It changes nothing and runs once, from the
// constructor.
void AppSidebar::logDiagnostics() const
{
    // The compact form keeps the permissions on one log line, and noquote below prints the JSON
    // without escaping its quotes.
    const QString permissionsJson =
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(m_session.permissions)).toJson(QJsonDocument::Compact));
    const auto yesNo = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    qInfo().noquote() << QStringLiteral("================ SIDEBAR DEBUG ================");
    qInfo().noquote() << QStringLiteral("LOGGED IN USER: ") + m_session.userName().toUpper();
    qInfo().noquote() << QStringLiteral("USER ROLE: ") + m_session.role();
    qInfo().noquote() << QStringLiteral("PERMISSIONS JSON: ") + permissionsJson;
    // Asks the session's own canSee, the same check that guards the sync button, so the log shows
    // the resulting answer beside the raw permissions.
    qInfo().noquote() << QStringLiteral("CAN SEE REGISTRY?: ") + yesNo(m_session.canSee(QStringLiteral("registry")));
    qInfo().noquote() << QStringLiteral("CAN SEE ADMISSION?: ") + yesNo(m_session.canSee(QStringLiteral("reg_admission")));
    qInfo().noquote() << QStringLiteral("===============================================");
}
