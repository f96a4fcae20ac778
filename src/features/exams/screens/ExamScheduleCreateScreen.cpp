/*
 * Builds the page where a session and an exam are picked, and shows one of three bodies according
 * to the controller's state. A choice in either menu goes to the controller and changes no widget
 * here; the controller's signals then bring the page up to date through redraw and redrawMenus,
 * which read its state afresh. Its save signals open and close the progress dialog in the same
 * way. The signals are connected before the first load, so that nothing emitted during it is
 * missed.
 */
#include "features/exams/screens/ExamScheduleCreateScreen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/theme/IconFont.h"
#include "features/exams/controllers/ExamScheduleController.h"
#include "features/exams/screens/ExamRoutineView.h"
#include "features/exams/screens/SavedRoutinesDashboard.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kBackIcon = static_cast<IconFont::Icon>(0xf060);
} // namespace

// The database reference is kept for the dashboards that redraw builds later, so the database must
// outlive this screen.
ExamScheduleCreateScreen::ExamScheduleCreateScreen(DatabaseHelper &db, Navigate navigate, std::optional<QString> examId,
                                                   QWidget *parent)
    : QWidget(parent), m_db(db), m_navigate(std::move(navigate))
{
    StudentScreenStyle::stylePage(this, u"examScheduleCreateScreen"_s, u" QPushButton { min-height: 0px; min-width: 0px; }"_s);
    m_controller = new ExamScheduleController(db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QFrame;
    bar->setObjectName(u"routineAppBar"_s);
    bar->setFixedHeight(65);
    bar->setStyleSheet(u"QFrame#routineAppBar { background: white; border-bottom: 1px solid #e5e7eb; }"_s);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 6, 16, 6);
    auto *back = new QToolButton;
    back->setObjectName(u"routineBackButton"_s);
    back->setAutoRaise(true);
    back->setIcon(IconFont::icon(kBackIcon, 16, QColor(0x33, 0x41, 0x55)));
    // The target is tested first because an empty std::function throws when called.
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_navigate)
            m_navigate(u"exam_list"_s);
    });
    barRow->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new QLabel(u"Schedule Designer"_s);
    title->setStyleSheet(u"font-size: 17px; font-weight: bold; color: #1f2937;"_s);
    titles->addWidget(title);
    m_subtitle = new QLabel;
    m_subtitle->setObjectName(u"routineSubtitle"_s);
    m_subtitle->setStyleSheet(u"color: #64748b; font-size: 11px;"_s);
    titles->addWidget(m_subtitle);
    barRow->addLayout(titles);
    barRow->addStretch();
    m_sessionCombo = new QComboBox;
    m_sessionCombo->setObjectName(u"routineSessionCombo"_s);
    m_sessionCombo->setPlaceholderText(u"Session"_s);
    m_sessionCombo->setMinimumWidth(160);
    // activated comes from a user's pick and not from setCurrentIndex, so refilling the menus in
    // redrawMenus does not send a choice back to the controller.
    connect(m_sessionCombo, &QComboBox::activated, this, [this](int index) {
        m_controller->chooseSession(m_sessionCombo->itemText(index));
    });
    barRow->addWidget(m_sessionCombo);
    m_examCombo = new QComboBox;
    m_examCombo->setObjectName(u"routineExamCombo"_s);
    m_examCombo->setMinimumWidth(200);
    connect(m_examCombo, &QComboBox::activated, this, [this](int index) {
        const QString id = m_examCombo->itemData(index).toString();
        if (!id.isEmpty())
            m_controller->loadRoutineForExam(id);
    });
    barRow->addWidget(m_examCombo);
    column->addWidget(bar);

    m_body = new QStackedWidget;
    m_empty = new QWidget;
    m_empty->setObjectName(u"routineEmptyState"_s);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::pixmap(IconFont::Icon::Calendar, 64, QColor(0xcb, 0xd5, 0xe1)));
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    auto *ready = new QLabel(u"Ready to design?"_s);
    ready->setAlignment(Qt::AlignCenter);
    ready->setStyleSheet(u"font-size: 18px; font-weight: bold; color: #334155;"_s);
    emptyColumn->addWidget(ready);
    auto *hint = new QLabel(u"Select a session from the top menu\nto view saved routines or start designing."_s);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(u"color: #64748b;"_s);
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch();
    m_body->addWidget(m_empty);
    m_view = new ExamRoutineView(*m_controller);
    m_body->addWidget(m_view);
    column->addWidget(m_body, 1);
    m_messages = new MessageBar(this);
    column->addWidget(m_messages);

    connect(m_view, &ExamRoutineView::saveRequested, m_controller, &ExamScheduleController::saveRoutine);
    connect(m_controller, &ExamScheduleController::changed, this, &ExamScheduleCreateScreen::redraw);
    connect(m_controller, &ExamScheduleController::menusChanged, this, &ExamScheduleCreateScreen::redrawMenus);
    connect(m_controller, &ExamScheduleController::failed, m_messages, [this](const QString &text) { m_messages->showError(text); });
    connect(m_controller, &ExamScheduleController::saveStarted, this, &ExamScheduleCreateScreen::onSaveStarted);
    connect(m_controller, &ExamScheduleController::saveFinished, this, &ExamScheduleCreateScreen::onSaveFinished);

    m_controller->loadInitialData();
    m_controller->loadSessions();
    // Runs from the event loop, after this constructor has returned. The controller is the timer's
    // context, so the call is dropped if the controller is destroyed first, and the id is captured
    // by value because examId is gone by then.
    if (examId && !examId->isEmpty())
        QTimer::singleShot(0, m_controller, [c = m_controller, id = *examId] { c->loadRoutineForExam(id); });
    redraw();
    redrawMenus();
}

// An open exam wins over a chosen session, and the empty page is left for when neither is set.
void ExamScheduleCreateScreen::redraw()
{
    const bool open = m_controller->selectedExamId().has_value();
    m_subtitle->setText(open ? u"Active Workspace"_s : u"Waiting for selection..."_s);
    if (open) {
        m_body->setCurrentWidget(m_view);
    } else if (const auto session = m_controller->chosenSession()) {
        // A dashboard is tied to the session it was built with, so another session needs a new
        // one. For the same session the widget is kept, along with its search text.
        if (!m_dashboard || m_dashboardSession != *session) {
            // Deleting the widget also takes it out of the stack, and deleting the initial null
            // does nothing. The new one must be in the stack before setCurrentWidget can select
            // it.
            delete m_dashboard;
            m_dashboard = new SavedRoutinesDashboard(m_db, *session);
            m_dashboardSession = *session;
            m_body->addWidget(m_dashboard);
        }
        m_body->setCurrentWidget(m_dashboard);
    } else {
        m_body->setCurrentWidget(m_empty);
    }
    redrawMenus();
}

void ExamScheduleCreateScreen::redrawMenus()
{
    // The blockers keep both combos silent until the function returns, so no listener sees the
    // passing states while the lists are cleared and refilled.
    const QSignalBlocker blockSessions(m_sessionCombo);
    const QSignalBlocker blockExams(m_examCombo);
    m_sessionCombo->clear();
    m_sessionCombo->addItems(m_controller->sessions());
    const auto session = m_controller->chosenSession();
    // Index -1 leaves the combo without a selection, so its placeholder shows. findText gives the
    // same -1 when the chosen session is not in the list.
    m_sessionCombo->setCurrentIndex(session ? m_sessionCombo->findText(*session) : -1);

    m_examCombo->clear();
    if (!session) {
        m_examCombo->setPlaceholderText(u"Select Session First"_s);
        m_examCombo->setEnabled(false);
    } else if (m_controller->sessionExams().isEmpty()) {
        m_examCombo->setPlaceholderText(u"No Exams Found"_s);
        m_examCombo->setEnabled(false);
    } else {
        m_examCombo->setPlaceholderText(u"Choose Exam"_s);
        m_examCombo->setEnabled(true);
        // The id is stored as item data beside the visible name; the pick handler reads it back,
        // and findData below uses it to restore the selection.
        for (const QVariantMap &exam : m_controller->sessionExams())
            m_examCombo->addItem(exam.value(u"name"_s).toString(), exam.value(u"id"_s));
    }
    const auto exam = m_controller->selectedExamId();
    m_examCombo->setCurrentIndex(exam ? m_examCombo->findData(*exam) : -1);
}

// m_progress has room for one dialog, so a save must finish before the next one starts.
void ExamScheduleCreateScreen::onSaveStarted()
{
    // A minimum and maximum of 0 give a busy bar without a percentage.
    m_progress = new QProgressDialog(u"Saving the routine..."_s, QString(), 0, 0, this);
    m_progress->setObjectName(u"routineSaveProgress"_s);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setCancelButton(nullptr);
    m_progress->setMinimumDuration(0);
    m_progress->show();
}

void ExamScheduleCreateScreen::onSaveFinished(bool ok, const QString &message)
{
    // A finish without an open dialog is accepted. The reset to null keeps a later finish from
    // touching a dialog that deleteLater has already handed to the event loop.
    if (m_progress) {
        m_progress->close();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    if (ok)
        m_messages->showSuccess(message);
    else
        m_messages->showError(message, 8000);
}
