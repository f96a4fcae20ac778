/*
 * Builds the main window's content and swaps its pages. Loading runs as a chain: the user, then
 * the school, then finishLoading, which a failure of either step reaches directly; the main view
 * is built in both cases. From then on, a change to the shell state or newly synced rows lead to
 * buildPage, which replaces the whole page instead of updating it. The sidebar and page slot are
 * created in buildMain, so code that touches them must run after loading.
 */
#include "features/dashboard/screens/DashboardScreen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QPainter>
#include <QVBoxLayout>

#include <limits>

#include "component/MessageBar.h"
#include "component/SettleLayouts.h"
#include "core/database/DatabaseHelper.h"
#include "core/sync/SyncController.h"
#include "core/theme/CustomTitleBar.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppRoot.h"
#include "core/utils/Await.h"
#include "features/auth/data/AuthService.h"
#include "features/dashboard/screens/AppSidebar.h"
#include "features/dashboard/screens/BusySpinner.h"
#include "features/dashboard/screens/HomePage.h"
#include "features/dashboard/screens/ShellStyle.h"
#include "features/dashboard/utils/PermissionUtils.h"

void DashboardScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ShellStyle::scaffold());
}

DashboardScreen::DashboardScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));

    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    // The title bar stays even while loading, so the window can always be moved or closed.
    m_body->addWidget(new CustomTitleBar(this));

    m_loadingView = new QWidget(this);
    m_loadingView->setObjectName(QStringLiteral("loadingView"));
    auto *centre = new QVBoxLayout(m_loadingView);
    centre->addStretch(1);
    centre->addWidget(new BusySpinner(40, ShellStyle::primary(), 4, m_loadingView), 0, Qt::AlignCenter);
    centre->addStretch(1);
    m_body->addWidget(m_loadingView, 1);

    // The main view is built from the callbacks of this load. Rows that arrive before it is
    // finished are ignored by refreshAfterSync, and the first page is built afterwards anyway.
    loadUserAndPermissions();
    connect(&AppRoot::instance().syncController(), &SyncController::rowsArrived, this, &DashboardScreen::refreshAfterSync);
}

// Rebuilds the current page so that it reads the new rows, unless there is no page yet or a field
// in it holds unsaved input. A skipped refresh is not queued: the page stays as it is until a
// later sync or navigation builds it again.
void DashboardScreen::refreshAfterSync()
{
    if (isLoading() || !m_page)
        return;
    // What the clerk is typing outweighs fresher rows: such a page stays.
    for (const QLineEdit *field : m_page->findChildren<QLineEdit *>()) {
        // QLineEdit clears this flag in setText, so a field filled by code does not hold back the
        // refresh; only an edit by the user does.
        if (field->isModified())
            return;
    }
    for (const QPlainTextEdit *field : m_page->findChildren<QPlainTextEdit *>()) {
        if (field->document()->isModified())
            return;
    }
    for (const QTextEdit *field : m_page->findChildren<QTextEdit *>()) {
        // A read-only QTextEdit takes no typing, so its document flag says nothing about input
        // that could be lost.
        if (!field->isReadOnly() && field->document()->isModified())
            return;
    }
    buildPage();
}

// Starts the loading chain. The school is asked for only after the user has arrived; if the user
// fails to load, the school query is skipped and the main view opens with the error.
void DashboardScreen::loadUserAndPermissions()
{
    AuthService auth(AppRoot::instance().cloudClient(), DatabaseHelper::instance());
    await(
        auth.getCurrentUser(),
        [this](const std::optional<QVariantMap> &user) {
            // The optional may be empty without counting as an error; finishLoading then parses
            // permissions from an invalid QVariant.
            m_session.user = user;
            loadSchool();
        },
        [this](std::exception_ptr error) { finishLoading(errorText(error)); }, this);
}

void DashboardScreen::loadSchool()
{
    await(
        DatabaseHelper::instance().run(
            [](SqlConnection &c) { return c.queryOne(QStringLiteral("SELECT * FROM schools LIMIT 1")); }),
        [this](const QVariantMap &row) {
            // A database without a school gives an empty row, and schoolInfo then keeps its
            // initial value.
            if (!row.isEmpty())
                m_session.schoolInfo = row;
            finishLoading(QString());
        },
        [this](std::exception_ptr error) { finishLoading(errorText(error)); }, this);
}

// The common end of loading, with an empty string for success. Permissions must be parsed before
// buildMain, because the sidebar takes its own copy of the session and the first page is chosen
// from it. The message bar exists only after buildMain, so the error is shown last. The loaded
// signal is sent after a failure as well.
void DashboardScreen::finishLoading(const QString &error)
{
    m_session.permissions =
        PermissionUtils::parsePermissions(m_session.user ? m_session.user->value(QStringLiteral("permissions")) : QVariant());
    buildMain();
    if (!error.isEmpty()) {
        qInfo().noquote() << QStringLiteral("❌ Main window load error: ") + error;
        // It stays until the window closes: nothing on screen is current without it.
        m_messageBar->showError(error, std::numeric_limits<int>::max());
    }
    emit loaded();
}

// Replaces the loading view with the sidebar and the page area, then builds the first page. Meant
// to run once, at the end of loading.
void DashboardScreen::buildMain()
{
    delete m_loadingView;
    m_loadingView = nullptr;

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    // The sidebar does not change pages itself: it hands the chosen id back through this callback.
    m_sidebar = new AppSidebar(m_session, m_state.currentPageId, [this](const QString &id) { navigate(id); }, this);
    connect(m_sidebar, &AppSidebar::logoutCompleted, this, &DashboardScreen::logoutCompleted);
    row->addWidget(m_sidebar);

    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("pageArea"));
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(area);
    header->setObjectName(QStringLiteral("breadcrumbHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(QStringLiteral("#breadcrumbHeader { background: white; }"));
    header->setFixedHeight(56);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(28, 0, 24, 0);
    m_breadcrumbBar = new QWidget(header);
    m_breadcrumbBar->setObjectName(QStringLiteral("breadcrumb"));
    auto *trail = new QHBoxLayout(m_breadcrumbBar);
    trail->setContentsMargins(0, 0, 0, 0);
    trail->setSpacing(8);
    headerRow->addWidget(m_breadcrumbBar);
    headerRow->addStretch(1);
    m_extendedView = new QPushButton(QStringLiteral("Extended View"), header);
    m_extendedView->setObjectName(QStringLiteral("extendedViewButton"));
    m_extendedView->setFlat(true);
    m_extendedView->setCursor(Qt::PointingHandCursor);
    m_extendedView->setIcon(IconFont::icon(IconFont::Icon::Insights, 14, ShellStyle::primary()));
    m_extendedView->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: rgba(45,106,79,0.08); border: none;"
                                                 " border-radius: 8px; padding: 8px 14px; font-weight: bold; }"
                                                 " QPushButton:hover { background: rgba(45,106,79,0.16); }")
                                      .arg(ShellStyle::primary().name()));
    connect(m_extendedView, &QPushButton::clicked, this, [this] { goTo(QStringLiteral("secondary_home")); });
    headerRow->addWidget(m_extendedView);
    column->addWidget(header);

    auto *line = new QFrame(area);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E2E8F0; border: none;"));
    column->addWidget(line);

    // Pages live in a scroll area: a page wider or taller than the window
    // scrolls inside it and never grows the window past the screen.
    m_pageSlot = new QScrollArea(area);
    m_pageSlot->setObjectName(QStringLiteral("pageSlot"));
    m_pageSlot->setWidgetResizable(true);
    m_pageSlot->setFrameShape(QFrame::NoFrame);
    // The pages' scroll bars too. A sheet on the whole screen instead had
    // every widget of the window match one more sheet at every start.
    m_pageSlot->setStyleSheet(QStringLiteral(
        "#pageSlot, #pageSlot > QWidget#qt_scrollarea_viewport { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: #CBD5E1; border-radius: 3px; min-height: 40px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // Lets the background painted by this screen show through behind the page.
    m_pageSlot->viewport()->setAutoFillBackground(false);
    column->addWidget(m_pageSlot, 1);
    m_messageBar = new MessageBar(area);
    m_messageBar->setObjectName(QStringLiteral("messageBar"));
    column->addWidget(m_messageBar);
    row->addWidget(area, 1);
    m_body->addLayout(row, 1);

    // Needs the page slot, the breadcrumb bar and the Extended View button, so it comes after all
    // of them.
    buildPage();
    // Shown and laid out now, not from the loop: a paint that came first drew
    // the sidebar at its default size without the page, and the page only in
    // a second frame.
    m_sidebar->show();
    area->show();
    m_body->activate();
    settleLayouts();
}

// Applies a change to the shell state and shows the result. During loading only the state is
// changed, and buildMain later starts from it, so an early navigation is not lost. Afterwards the
// page is rebuilt even if the change left the page id as it was.
void DashboardScreen::changeState(const std::function<void(ShellState &)> &change)
{
    change(m_state);
    if (isLoading())
        return;
    buildPage();
    m_sidebar->setCurrentPageId(m_state.currentPageId);
}

void DashboardScreen::buildPage()
{
    const Route *route = PageRouter::resolve(m_state.currentPageId, m_session);
    QWidget *page = route ? route->build(*this) : nullptr;
    if (!page) {
        // Home stands in when no route matches or the route builds nothing. Clearing the route
        // makes the breadcrumb go without the one that failed.
        route = nullptr;
        // Made where it is shown, so its widgets' styles are worked out once.
        page = new HomePage(m_session, [this](const QString &id) { goTo(id); }, m_pageSlot->viewport());
    }

    // The old page may be the one whose callback brought us here: let it finish first.
    if (QWidget *old = m_pageSlot->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_page = page;
    m_pageSlot->setWidget(page);
    setBreadcrumb(PageRouter::breadcrumb(route, m_state));
    m_extendedView->setVisible(m_state.currentPageId == QLatin1String("home"));

    // The student filter reaches the list once: it is forgotten after this frame.
    if (m_state.currentPageId == QLatin1String("student_list") && m_state.studentFilter)
        QTimer::singleShot(0, this, [this] { m_state.studentFilter.reset(); });
}

// Rebuilds the trail from nothing: three names give three labels with two chevrons between them,
// and an empty trail leaves the bar empty.
void DashboardScreen::setBreadcrumb(const QStringList &trail)
{
    m_breadcrumb = trail;
    auto *layout = static_cast<QHBoxLayout *>(m_breadcrumbBar->layout());
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Deleting a layout item does not delete its widget, which belongs to the bar and would
        // otherwise stay visible there.
        delete item->widget();
        delete item;
    }
    const QColor grey = ShellStyle::grey400();
    for (qsizetype i = 0; i < trail.size(); ++i) {
        if (i > 0) {
            auto *chevron = new QLabel(m_breadcrumbBar);
            chevron->setPixmap(IconFont::pixmap(IconFont::Icon::ChevronRight, 10, grey));
            layout->addWidget(chevron);
        }
        // The last name is the current page and gets its own object name, font and colour.
        const bool last = i == trail.size() - 1;
        auto *text = new QLabel(trail[i], m_breadcrumbBar);
        text->setObjectName(last ? QStringLiteral("breadcrumbCurrent") : QStringLiteral("breadcrumbItem"));
        text->setFont(ShellStyle::breadcrumbFont(text->font(), last));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(last ? ShellStyle::primary().name() : grey.name()));
        layout->addWidget(text);
    }
}
