/*
 * Shows one of three stacked pages, a spinner, a load error or the tabs with their save bar;
 * refresh() picks the page from the controller's state. The constructor builds the widgets,
 * connects the controller's changed signal to refresh() and queues initialise(), which awaits the
 * load. Tabs are built once the viewer's role is known, and again if it changes, since the
 * developer tab depends on it. The tabs share one controller; save() asks it to write the edits
 * and reports the outcome in the message bar, while cancel only runs the callback given to the
 * constructor.
 */
#include "features/settings/screens/SettingsScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppRoot.h"
#include "core/utils/Await.h"
#include "features/auth/data/AuthService.h"
#include "features/dashboard/screens/BusySpinner.h"
#include "features/settings/screens/GeneralSettingsTab.h"
#include "features/settings/screens/UserAccessTab.h"
#include "features/settings/screens/dev/DeveloperSettingsTab.h"

namespace {

const QColor kForest(0x1B, 0x43, 0x32);

// A wrapped line whose height follows its width through its minimum height
// rather than height-for-width: a height-for-width child makes the page ask
// the page slot for its full preferred height, which pushed the save bar
// below the fold of a short window.
class WrappedLine : public QLabel {
public:
    explicit WrappedLine(const QString &text) : QLabel(text) { setWordWrap(true); }
    // QLabel puts height-for-width back into its size policy on every
    // change of text or style, so the answer is given here.
    bool hasHeightForWidth() const override { return false; }

protected:
    // Turns the width into a height by hand: after a resize QLabel works out how tall the wrapped
    // text is at the new width, and that becomes the minimum height. A narrower label that breaks
    // into a second line raises its minimum, and a wider one lowers it again.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        const int height = heightForWidth(width());
        // An unchanged minimum is not set again, so the resize that a new minimum causes settles
        // instead of setting off another. The test for zero covers the -1 that heightForWidth()
        // gives when it has no answer.
        if (height > 0 && height != minimumHeight())
            setMinimumHeight(height);
    }
};

// The fallback source of the signed-in user. The service is built on each call, so the cloud
// client is looked up at that moment and not at construction. The lambda holds db by reference, so
// db must outlive whoever keeps the callable.
UserAccessController::CurrentUser localCurrentUser(DatabaseHelper &db)
{
    return [&db] { return AuthService(AppRoot::instance().cloudClient(), db).getCurrentUser(); };
}

QLabel *iconLabel(char16_t glyph, int size, const QColor &color)
{
    auto *label = new QLabel;
    label->setPixmap(IconFont::pixmap(static_cast<IconFont::Icon>(glyph), size, color));
    return label;
}

} // namespace

// An empty currentUser is replaced by localCurrentUser(). The database is held by reference from
// here on, also by the tabs built later, so it must outlive the screen.
SettingsScreen::SettingsScreen(DatabaseHelper &db, std::function<void()> onCancel,
                               UserAccessController::CurrentUser currentUser, QWidget *parent)
    : QWidget(parent),
      m_controller(new SettingsController(db, currentUser ? std::move(currentUser) : localCurrentUser(db), this)),
      m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("settingsScreen"));
    // A plain QWidget subclass paints a style sheet background only with this attribute; the save
    // bar sets it to get its white ground and top border.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#settingsScreen { background: #F8FAFC; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_stack = new QStackedWidget;
    outer->addWidget(m_stack, 1);
    // Sits below the stack and not inside a page, so a message stays visible whichever page is
    // showing, the load error included.
    m_messageBar = new MessageBar;
    outer->addWidget(m_messageBar);

    m_progress = new QWidget;
    auto *progressLayout = new QVBoxLayout(m_progress);
    progressLayout->addWidget(new BusySpinner(40, kForest, 4.0), 0, Qt::AlignCenter);
    m_stack->addWidget(m_progress);

    m_failed = new QWidget;
    auto *failedLayout = new QVBoxLayout(m_failed);
    failedLayout->addStretch(1);
    failedLayout->addWidget(iconLabel(0xf06a, 48, QColor(0xE6, 0x39, 0x46)), 0, Qt::AlignCenter);
    m_failedText = new QLabel;
    m_failedText->setObjectName(QStringLiteral("loadError"));
    m_failedText->setWordWrap(true);
    m_failedText->setAlignment(Qt::AlignCenter);
    failedLayout->addWidget(m_failedText);
    failedLayout->addStretch(1);
    m_stack->addWidget(m_failed);

    m_main = new QWidget;
    auto *mainLayout = new QVBoxLayout(m_main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    // The title and tabs scroll above the save bar, so a short window still
    // shows the bar and its button whole.
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    auto *bodyScroll = new QScrollArea;
    bodyScroll->setObjectName(QStringLiteral("settingsBody"));
    // Lets the body grow with the viewport; without it the tabs would keep their hinted size in a
    // large window.
    bodyScroll->setWidgetResizable(true);
    bodyScroll->setFrameShape(QFrame::NoFrame);
    bodyScroll->setWidget(body);
    mainLayout->addWidget(bodyScroll, 1);
    auto *title = new QLabel(QStringLiteral("SYSTEM SETTINGS"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; letter-spacing: 1px; padding: 14px; "
                                        "background: white; color: #1B4332;"));
    bodyLayout->addWidget(title);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 10px 28px; font-weight: bold; color: #64748B; background: white; border: none; }"
        "QTabBar::tab:selected { color: #1B4332; border-bottom: 3px solid #1B4332; }"));
    bodyLayout->addWidget(m_tabs, 1);

    auto *bottom = m_saveBar = new QWidget;
    bottom->setObjectName(QStringLiteral("saveBar"));
    bottom->setAttribute(Qt::WA_StyledBackground, true);
    bottom->setStyleSheet(QStringLiteral("#saveBar { background: white; border-top: 1px solid #E2E8F0; }"));
    auto *bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(24, 14, 24, 14);
    bar->setSpacing(14);
    bar->addWidget(iconLabel(0xf05a, 22, QColor(0xD9, 0x77, 0x06)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Both texts wrap, so on a narrow window the buttons keep their room.
    auto *unsaved = new WrappedLine(QStringLiteral("Unsaved Changes Detected"));
    unsaved->setStyleSheet(QStringLiteral("font-weight: bold; color: #0F172A;"));
    auto *line = new WrappedLine(QStringLiteral("Synchronize your local configuration with the database to apply changes system-wide."));
    line->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
    // Any height the bar has to spare goes above and below the pair.
    unsaved->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    texts->addWidget(unsaved);
    texts->addWidget(line);
    bar->addLayout(texts, 1);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setMinimumHeight(44);
    // Its own width: the theme's button floor would widen it past its text.
    cancel->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #CBD5E1; border-radius: 8px; padding: 0 22px; min-width: 0; "
                                         "background: white; color: #334155; font-weight: bold; }"));
    // The doubled ampersand is Qt's escape for a shortcut marker, so the button reads "SAVE & SYNC
    // CHANGES".
    auto *saveButton = new QPushButton(IconFont::icon(static_cast<IconFont::Icon>(0xf021), 16, Qt::white),
                                       QStringLiteral("SAVE && SYNC CHANGES"));
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setMinimumHeight(44);
    // At least 240 pixels, and never narrower than its text.
    saveButton->setStyleSheet(QStringLiteral("QPushButton { background: #1B4332; color: white; border-radius: 8px; "
                                             "font-weight: bold; min-width: 240px; padding: 0 12px; }"));
    bar->addWidget(cancel);
    bar->addWidget(saveButton);
    mainLayout->addWidget(bottom);
    m_stack->addWidget(m_main);

    // Nothing is reset here: throwing the edits away is left to the callback, and without one the
    // button does nothing.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    connect(saveButton, &QPushButton::clicked, this, &SettingsScreen::save);
    connect(m_controller, &SettingsController::changed, this, &SettingsScreen::refresh);

    // Picks a page before the load has started; as long as there is no viewer role, that is the
    // spinner.
    refresh();
    // Started from the event loop: a fast load must not finish inside the constructor.
    QMetaObject::invokeMethod(this, &SettingsScreen::initialise, Qt::QueuedConnection);
}

// Success only emits the signal, so the move from the spinner to the tabs relies on the
// controller's changed signal reaching refresh(). A failure calls refresh() itself, after setting
// the flag and the text that the error page needs. Both ends emit initialised(), so a waiter is
// released either way.
void SettingsScreen::initialise()
{
    await(
        m_controller->initialise(), [this] { emit initialised(); },
        [this](std::exception_ptr error) {
            m_initFailed = true;
            m_failedText->setText(errorText(error));
            m_messageBar->showError(errorText(error));
            refresh();
            emit initialised();
        },
        this);
}

// The order of the tests matters. The error page needs both a failed load and no viewer role, so a
// load that fails after the role was read still shows the tabs, with the error in the message bar
// only. m_initFailed is not cleared again, which is why the role is tested beside it. Without a
// failure, a missing role means the spinner even when the controller is not loading.
void SettingsScreen::refresh()
{
    if (m_initFailed && !m_controller->viewerRole()) {
        m_stack->setCurrentWidget(m_failed);
        return;
    }
    if (m_controller->isLoading() || !m_controller->viewerRole()) {
        m_stack->setCurrentWidget(m_progress);
        return;
    }
    // The role is read only past both tests above, where it is known to exist. m_tabsRole starts
    // empty, so the first named role builds the tabs; later signals with the same role leave them,
    // and whatever the user has open in them, alone.
    if (m_tabsRole != *m_controller->viewerRole())
        buildTabs();
    // The bar claims unsaved changes, so it waits for the first edit.
    m_saveBar->setVisible(m_controller->hasUnsavedChanges());
    m_stack->setCurrentWidget(m_main);
}

void SettingsScreen::buildTabs()
{
    // Stored before any tab is made: a changed signal raised during the build then finds matching
    // roles in refresh() and does not start a second build.
    m_tabsRole = *m_controller->viewerRole();
    while (m_tabs->count() > 0) {
        // removeTab() takes the page out without deleting it, so it is deleted separately, and
        // only from the event loop, so that a tab whose own signal led here is not destroyed in
        // mid-call. The remaining tabs move down, which keeps index 0 right on each pass.
        QWidget *tab = m_tabs->widget(0);
        m_tabs->removeTab(0);
        tab->deleteLater();
    }
    m_tabs->addTab(new GeneralSettingsTab(*m_controller), QStringLiteral("GENERAL"));
    m_tabs->addTab(new UserAccessTab(*m_controller, m_tabsRole), QStringLiteral("ACCESS"));
    // An exact, case-sensitive match; with another role the page has two tabs.
    if (m_tabsRole == QLatin1String("developer")) {
        m_tabs->addTab(new DeveloperSettingsTab(*m_controller, m_controller->database()), QStringLiteral("DEVELOPER"));
    }
}

// The save bar is not hidden here: it follows hasUnsavedChanges() the next time the controller
// signals a change. Success and failure both emit saveFinished(), so a caller that needs the
// outcome cannot tell it from the signal alone.
void SettingsScreen::save()
{
    await(
        m_controller->saveAndApply(),
        [this] {
            m_messageBar->showSuccess(QStringLiteral("Settings synchronized successfully"));
            emit saveFinished();
        },
        [this](std::exception_ptr error) {
            m_messageBar->showError(errorText(error));
            emit saveFinished();
        },
        this);
}
