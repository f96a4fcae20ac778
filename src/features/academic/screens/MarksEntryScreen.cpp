/*
 * Lays out the marks entry page and keeps its widgets in step with the MarksEntryController, which
 * supplies the exams, subjects and sheet. Picks, load and save go to the controller; its changed
 * signal comes back through refreshFilters(), which rebuilds the dropdowns, and then
 * refreshState(), which works out texts, visibility and enabled states afresh. That order matters,
 * because refreshState() reads the year, exam and grade from the dropdowns. The grid works on a
 * MarksSheetModel made from the same controller, while import and export reach the controller
 * through callbacks.
 */
#include "features/academic/screens/MarksEntryScreen.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataExportComponent.h"
#include "component/FilterFold.h"
#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/sync/SyncController.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppRoot.h"
#include "core/utils/FileNames.h"
#include "features/academic/controllers/MarksEntryController.h"
#include "features/academic/models/MarksSheetModel.h"
#include "features/academic/screens/MarksDataImportComponent.h"
#include "features/academic/screens/MarksGridView.h"
#include "features/academic/utils/MarksEntryExportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {

// The office's standing with the cloud, the state the sidebar's tile shows.
QString syncSentence(SyncController::State state)
{
    // There is no default label, so a compiler with switch warnings on can point out a new State
    // that has no sentence here.
    switch (state) {
    case SyncController::State::Syncing:
        return u"Syncing with the cloud. Changes are saved on this computer."_s;
    case SyncController::State::NotSyncedYet:
        return u"This office has not synced with the cloud yet. Changes are saved on this computer and sync later."_s;
    case SyncController::State::Interrupted:
        return u"The last sync was interrupted. Changes are saved on this computer and sync later."_s;
    // Synced leaves the switch for the sentence below it, which also serves a value outside the
    // listed cases, so every path returns a text.
    case SyncController::State::Synced:
        break;
    }
    return u"Cloud synced. Changes are saved on this computer and sync with the next run."_s;
}

const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kSlate(0x47, 0x55, 0x69);
constexpr auto kRefreshIcon = static_cast<IconFont::Icon>(0xf021);
constexpr auto kSaveIcon = static_cast<IconFont::Icon>(0xf0c7);
constexpr auto kFolderIcon = static_cast<IconFont::Icon>(0xf07b);
constexpr auto kInfoIcon = static_cast<IconFont::Icon>(0xf05a);
constexpr auto kTableIcon = static_cast<IconFont::Icon>(0xf0ce);
constexpr auto kMinusIcon = static_cast<IconFont::Icon>(0xf068);
constexpr auto kPlusIcon = static_cast<IconFont::Icon>(0xf067);
constexpr auto kResetIcon = static_cast<IconFont::Icon>(0xf0e2);
// Positions in m_stack. They must match the order in which the constructor adds the three pages,
// because refreshState() switches pages by these numbers.
constexpr int kEmptyPage = 0;
constexpr int kSubjectsPage = 1;
constexpr int kGridPage = 2;

// The selectors find widgets by object name, by the class property that dropdown() sets and by the
// banner's locked property, so a renamed object silently loses its look. A banner without the
// locked property matches neither banner rule.
const QString kRules = uR"(
QFrame#filterRow { background: #F1F5F9; border: 1px solid #E2E8F0; border-radius: 6px; }
QFrame#titleBar { background: white; border: 1px solid #E2E8F0; border-radius: 6px; }
QLabel#pageTitle, QLabel#pageSubtitle { color: #2D6A4F; }
QLabel.dropdownLabel { font-size: 12pt; color: #475569; }
QFrame#banner[locked="false"] { background: #F1F5F9; border-radius: 6px; }
QFrame#banner[locked="true"] { background: #FFEBEE; border-radius: 6px; }
QFrame#infoBar { background: white; border: 1px solid #E2E8F0; border-radius: 6px; }
QPushButton#loadButton { background: #2D6A4F; color: white; border-radius: 6px; padding: 0 14px; font-weight: bold; }
QPushButton#loadButton:disabled { background: #BDBDBD; }
QPushButton#saveButton { background: #2D6A4F; color: white; border-radius: 20px; padding: 0 20px; font-weight: bold; }
QPushButton#saveButton:disabled { background: #9E9E9E; }
QLabel#emptyState, QLabel#subjectsState { color: #64748B; font-size: 13pt; }
)"_s;

// The orientation is that of the line itself: Vertical parts neighbours in a row, Horizontal parts
// what lies above from what lies below. The frame has no parent until a layout takes it.
QFrame *divider(Qt::Orientation orientation)
{
    auto *line = new QFrame;
    line->setFrameShape(orientation == Qt::Vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(u"color: #CBD5E1;"_s);
    return line;
}

QLabel *iconLabel(IconFont::Icon icon, const QColor &color, int size = 16)
{
    auto *label = new QLabel;
    label->setPixmap(IconFont::pixmap(icon, size, color));
    return label;
}

QToolButton *zoomButton(const QString &objectName, IconFont::Icon icon, const QString &tip)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(IconFont::icon(icon, 14, kSlate));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// Keeps the chosen value when the items are rebuilt; "Select" otherwise.
void fill(QComboBox *combo, const QList<std::pair<QString, QString>> &items)
{
    // Clearing and refilling would otherwise emit index changes for states that last only until
    // the end of this function.
    const QSignalBlocker block(combo);
    const QVariant current = combo->currentData();
    combo->clear();
    // "Select" carries no data, so its currentData() is an invalid QVariant. That is how choice()
    // tells "nothing picked" from a real value.
    combo->addItem(u"Select"_s);
    for (const auto &[label, value] : items)
        combo->addItem(label, value);
    // Looks the old value up by its data, not its position. With "2024" chosen and new items 2025
    // and 2024, it is found at index 2, behind "Select". A value that is gone gives -1, which
    // max() turns into 0, the "Select" row.
    const int at = current.isValid() ? combo->findData(current) : -1;
    combo->setCurrentIndex(std::max(at, 0));
}

// For lists whose text is its own key, such as sessions, classes and sections: label and value are
// the same string.
QList<std::pair<QString, QString>> plain(const QStringList &texts)
{
    QList<std::pair<QString, QString>> out;
    for (const QString &t : texts)
        out.append({t, t});
    return out;
}

} // namespace

MarksEntryScreen::MarksEntryScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    StudentScreenStyle::stylePage(this, u"marksEntryScreen"_s, kRules);
    // The controller comes first because the model is built on it, and both must exist before the
    // grid and the import callbacks further down use them.
    m_controller = new MarksEntryController(db, this);
    m_model = new MarksSheetModel(m_controller, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 6, 20, 10);
    column->setSpacing(5);

    // Title and filters. The pickers fold away once a sheet shows, so a
    // short window keeps a page of its rows; the button in the title's line
    // brings them back, and the info bar says what they hold.
    auto *titleBar = new QFrame;
    titleBar->setObjectName(u"titleBar"_s);
    auto *titleColumn = new QVBoxLayout(titleBar);
    titleColumn->setContentsMargins(14, 6, 14, 6);
    titleColumn->setSpacing(4);
    QHBoxLayout *heading =
        StudentScreenStyle::pageHeadingLine(u"Marks Entry Terminal"_s, u"You can manage the marks like this"_s);
    auto *selectionPanel = new QWidget;
    auto *selectionColumn = new QVBoxLayout(selectionPanel);
    selectionColumn->setContentsMargins(0, 0, 0, 0);
    selectionColumn->setSpacing(4);
    // The fold is given selectionPanel, so what goes into selectionColumn can fold away, while
    // what goes straight into titleColumn stays in view.
    m_selection = new FilterFold(u"Selection"_s, selectionPanel);
    m_selection->setObjectName(u"selectionToggle"_s);
    heading->addWidget(m_selection, 0, Qt::AlignVCenter);
    titleColumn->addLayout(heading);
    titleColumn->addWidget(selectionPanel);

    auto *filterRow = new QFrame;
    filterRow->setObjectName(u"filterRow"_s);
    auto *filters = new QHBoxLayout(filterRow);
    filters->setContentsMargins(10, 6, 10, 6);
    // dropdown() returns the combo and puts the widget holding caption and combo into box. The
    // variable is reused, so each box must be added to a layout before the next call overwrites
    // it.
    QWidget *box = nullptr;
    m_year = dropdown(u"Year"_s, u"yearFilter"_s, 140, &box);
    filters->addWidget(box);
    filters->addWidget(divider(Qt::Vertical));
    // Exam, grade and section sit in one widget so that refreshState() can disable and fade them
    // together while no year is chosen.
    m_yearBound = new QWidget;
    auto *bound = new QHBoxLayout(m_yearBound);
    bound->setContentsMargins(0, 0, 0, 0);
    m_exam = dropdown(u"Exam Type"_s, u"examFilter"_s, 160, &box);
    bound->addWidget(box);
    m_grade = dropdown(u"Grade"_s, u"gradeFilter"_s, 110, &box);
    bound->addWidget(box);
    m_section = dropdown(u"Section"_s, u"sectionFilter"_s, 90, &box);
    bound->addWidget(box);
    // refreshState() casts this widget's effect to QGraphicsOpacityEffect without a check, so the
    // effect must be set before the first refresh and must stay of this type. The widget owns it.
    m_yearBound->setGraphicsEffect(new QGraphicsOpacityEffect(m_yearBound));
    filters->addWidget(m_yearBound);
    filters->addStretch(1);
    selectionColumn->addWidget(filterRow);

    auto *picks = new QHBoxLayout;
    auto *second = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(u"searchField"_s);
    m_search->setPlaceholderText(u"Quick search student..."_s);
    m_search->setFixedSize(210, 40);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kSlate), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    second->addWidget(m_search);
    second->addStretch(1);
    // Zoom, in the search's row rather than a row of its own, so a short
    // window keeps the grid's rows in view.
    m_zoomBar = new QWidget;
    m_zoomBar->setObjectName(u"zoomBar"_s);
    auto *zoom = new QHBoxLayout(m_zoomBar);
    zoom->setContentsMargins(0, 0, 0, 0);
    auto *zoomOut = zoomButton(u"zoomOut"_s, kMinusIcon, u"Zoom out"_s);
    m_zoomLabel = new QLabel(u"100%"_s);
    m_zoomLabel->setObjectName(u"zoomLabel"_s);
    auto *zoomIn = zoomButton(u"zoomIn"_s, kPlusIcon, u"Zoom in"_s);
    auto *zoomReset = zoomButton(u"zoomReset"_s, kResetIcon, u"Reset zoom"_s);
    zoom->addWidget(zoomOut);
    zoom->addWidget(m_zoomLabel);
    zoom->addWidget(zoomIn);
    zoom->addWidget(divider(Qt::Vertical));
    zoom->addWidget(zoomReset);
    second->addWidget(m_zoomBar, 0, Qt::AlignBottom);
    m_subject = dropdown(u"Subject"_s, u"subjectFilter"_s, 160, &box);
    picks->addWidget(box);
    m_load = new QPushButton(u"Load Marks"_s);
    m_load->setObjectName(u"loadButton"_s);
    m_load->setIcon(IconFont::icon(kRefreshIcon, 14, Qt::white));
    m_load->setMinimumSize(130, 42);
    m_load->setCursor(Qt::PointingHandCursor);
    picks->addWidget(m_load, 0, Qt::AlignBottom);
    picks->addStretch(1);
    selectionColumn->addLayout(picks);
    // Added to the title's column and not to the selection panel, so search and zoom stay
    // reachable when the pickers are folded.
    titleColumn->addLayout(second);
    // Starts open to agree with m_sheetShown being false; refreshState() moves the fold only when
    // that flag changes.
    m_selection->setOpen(true);
    column->addWidget(titleBar);

    // Banner.
    m_banner = new QFrame;
    m_banner->setObjectName(u"banner"_s);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 6, 8, 6);
    m_bannerIcon = new QLabel;
    m_bannerIcon->setObjectName(u"bannerIcon"_s);
    m_bannerText = new QLabel;
    m_bannerText->setObjectName(u"bannerText"_s);
    m_bannerText->setWordWrap(true);
    auto *dismiss = new QPushButton(u"DISMISS"_s);
    dismiss->setObjectName(u"dismissBanner"_s);
    dismiss->setFlat(true);
    dismiss->setCursor(Qt::PointingHandCursor);
    bannerRow->addWidget(m_bannerIcon);
    bannerRow->addWidget(m_bannerText, 1);
    bannerRow->addWidget(dismiss);
    column->addWidget(m_banner);

    m_busy = new QProgressBar;
    m_busy->setObjectName(u"busyLine"_s);
    // A range from 0 to 0 makes Qt draw a moving busy bar instead of a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(2);
    column->addWidget(m_busy);

    // Info bar: where the sheet comes from, import and export.
    m_infoBar = new QFrame;
    m_infoBar->setObjectName(u"infoBar"_s);
    auto *info = new QHBoxLayout(m_infoBar);
    info->setContentsMargins(12, 4, 8, 4);
    info->addWidget(iconLabel(kFolderIcon, kSlate));
    m_breadcrumb = new QLabel;
    m_breadcrumb->setObjectName(u"breadcrumb"_s);
    m_breadcrumb->setTextFormat(Qt::RichText);
    m_breadcrumb->setWordWrap(true); // wraps rather than widening a narrow window
    info->addWidget(m_breadcrumb, 1);
    info->addWidget(divider(Qt::Vertical));
    auto *syncLabel = new QLabel(u"SYNC:"_s);
    syncLabel->setStyleSheet(u"font-weight: bold; color: #475569;"_s);
    info->addWidget(syncLabel);
    // The first callback gathers sheet, subjects and full marks from the controller at the time it
    // is called, so edits made since the page was built are included. The second hands an imported
    // sheet to the controller, which replaces the current one.
    m_import = new MarksDataImportComponent(
        [this] {
            return MarksDataImportComponent::Input{m_controller->sheet(), m_controller->subjects(),
                                                   m_controller->fullMarksBySubject()};
        },
        [this](const MarksSheet &sheet) { m_controller->replaceSheet(sheet); }, m_infoBar);
    info->addWidget(m_import);
    // Starts with no headers or rows; refreshExport() supplies them once there is a sheet, and the
    // bar around it is hidden until then.
    m_export = new DataExportComponent(u"Marks"_s, {}, {}, {});
    m_export->setObjectName(u"exportBar"_s);
    info->addWidget(m_export);
    column->addWidget(m_infoBar);

    column->addWidget(divider(Qt::Horizontal));

    // The grid, or what stands in for it.
    m_stack = new QStackedWidget;
    m_stack->setObjectName(u"gridStack"_s);
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(iconLabel(kTableIcon, QColor(0x94, 0xA3, 0xB8), 48), 0, Qt::AlignHCenter);
    auto *emptyText = new QLabel(u"Select filters and Load to start marks entry"_s);
    emptyText->setObjectName(u"emptyState"_s);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_stack->addWidget(empty);
    auto *waiting = new QLabel(u"Loading subjects..."_s);
    waiting->setObjectName(u"subjectsState"_s);
    waiting->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(waiting);
    m_grid = new MarksGridView(m_model);
    m_stack->addWidget(m_grid);
    column->addWidget(m_stack, 1);

    // Messages and the save button share the row under the grid: a button
    // floating over the grid would cover its last row.
    auto *bottom = new QHBoxLayout;
    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    bottom->addWidget(m_messages, 1);
    m_save = new QPushButton(u"Save Marks"_s);
    m_save->setObjectName(u"saveButton"_s);
    m_save->setMinimumSize(150, 40);
    m_save->setCursor(Qt::PointingHandCursor);
    bottom->addWidget(m_save, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(bottom);

    // Wiring.
    connect(m_year, &QComboBox::activated, this, [this] {
        fill(m_exam, {}); // the pending exam goes with the year
        refreshFilters();
        refreshState();
    });
    connect(m_exam, &QComboBox::activated, this, [this] { m_controller->selectExam(choice(m_exam)); });
    connect(m_grade, &QComboBox::activated, this, [this] {
        // Cleared before the grade changes, because fill() keeps a chosen id that is also in the
        // new list and would carry the old grade's subject over.
        m_subject->setCurrentIndex(0);
        m_controller->selectGrade(choice(m_grade));
    });
    // Section and subject may be left at "Select" and then go to the controller as nullopt; exam
    // and grade were already passed on when they were picked.
    connect(m_load, &QPushButton::clicked, this, [this] {
        const std::optional<QString> section = choice(m_section);
        m_controller->load(section, choice(m_subject));
    });
    connect(m_search, &QLineEdit::textChanged, m_model, &MarksSheetModel::setSearchText);
    // Nothing in this class sets the flag back to true, so a dismissed banner stays hidden as long
    // as this screen lives.
    connect(dismiss, &QPushButton::clicked, this, [this] {
        m_bannerShown = false;
        refreshState();
    });
    // The step may overshoot, since setZoom() clamps: at 200 this button's neighbour asks for 210
    // and gets 200.
    connect(zoomOut, &QToolButton::clicked, this, [this] { setZoom(m_zoom - 10); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { setZoom(m_zoom + 10); });
    connect(zoomReset, &QToolButton::clicked, this, [this] { setZoom(100); });
    connect(m_save, &QPushButton::clicked, m_controller, &MarksEntryController::saveAllMarks);
    // Filters first: refreshState() decides on the Load button and the faded pickers from what the
    // rebuilt dropdowns now hold.
    connect(m_controller, &MarksEntryController::changed, this, [this] {
        refreshFilters();
        refreshState();
    });
    connect(m_controller, &MarksEntryController::sheetReset, this, &MarksEntryScreen::refreshState);
    // The sync controller belongs to the application and not to this screen. With this as
    // receiver, Qt drops the connection when the screen is destroyed.
    connect(&AppRoot::instance().syncController(), &SyncController::changed, this, &MarksEntryScreen::refreshState);
    connect(m_controller, &MarksEntryController::message, this,
            [this](MarksEntryController::Tone tone, const QString &text, int ms) {
                // Indexed by the number of the tone, so the entries must stay in the order of
                // MarksEntryController::Tone, and a new tone needs an entry here.
                static const MessageBar::Kind kinds[] = {MessageBar::Kind::Info, MessageBar::Kind::Success,
                                                         MessageBar::Kind::Warning, MessageBar::Kind::Error};
                m_messages->showMessage(kinds[int(tone)], text, ms);
            });

    // Both refreshes run once by hand to bring up the empty page. The filters are requested last,
    // when the connections that receive the controller's signals are in place.
    refreshFilters();
    refreshState();
    m_controller->loadFilters();
}

// Makes a captioned combo. The return value is the combo to read from, while box receives the
// wrapper that the caller has to place in a layout.
QComboBox *MarksEntryScreen::dropdown(const QString &label, const QString &objectName, int width, QWidget **box)
{
    *box = new QWidget;
    auto *stack = new QVBoxLayout(*box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    auto *caption = new QLabel(label);
    // The style sheet's QLabel.dropdownLabel rule matches on this property, which is shared by the
    // captions, whereas an object name would single out one label.
    caption->setProperty("class", u"dropdownLabel"_s);
    auto *combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setFixedWidth(width);
    combo->addItem(u"Select"_s);
    stack->addWidget(caption);
    stack->addWidget(combo);
    return combo;
}

// Reads the value behind the current row and not its label. "Select" and an empty combo give
// nullopt; an entry whose value is an empty string still counts as a choice.
std::optional<QString> MarksEntryScreen::choice(QComboBox *combo) const
{
    const QVariant data = combo->currentData();
    if (!data.isValid())
        return std::nullopt;
    return data.toString();
}

// Rebuilds the dropdowns from the controller's lists, with fill() holding on to picks that are
// still on offer. The year has to be filled before the exams, because the exam list is filtered by
// the year that survives.
void MarksEntryScreen::refreshFilters()
{
    QStringList sessions;
    for (const QVariantMap &exam : m_controller->exams()) {
        const QString session = exam.value(u"session_id"_s).toString();
        if (!session.isEmpty() && !sessions.contains(session))
            sessions << session;
    }
    // Descending text order puts "2025" above "2024". It compares characters and not numbers, so
    // "9" would come before "10".
    std::sort(sessions.begin(), sessions.end(), std::greater<>());
    fill(m_year, plain(sessions));

    // By id: two exams of one name in a session stay two choices.
    QList<std::pair<QString, QString>> exams;
    // Without a year the list stays empty, and fill() then drops any chosen exam back to "Select".
    const std::optional<QString> year = choice(m_year);
    for (const QVariantMap &exam : m_controller->exams()) {
        if (year && exam.value(u"session_id"_s).toString() == *year)
            exams.append({exam.value(u"name"_s).toString(), exam.value(u"id"_s).toString()});
    }
    fill(m_exam, exams);
    fill(m_grade, plain(m_controller->classes()));
    fill(m_section, plain(m_controller->sections()));
    QList<std::pair<QString, QString>> subjects;
    // A subject without a name is listed under its id, so it can still be picked.
    for (const SheetSubject &s : m_controller->subjects())
        subjects.append({s.name.value_or(s.id), s.id});
    fill(m_subject, subjects);
}

// Derives the page's look from the controller, the dropdowns and the two flags m_bannerShown and
// m_sheetShown. It keeps no other history, so it can be called after any change and as often as
// needed.
void MarksEntryScreen::refreshState()
{
    const bool loading = m_controller->isLoading();
    const bool locked = m_controller->isLocked();
    const bool hasSheet = !m_controller->sheet().isEmpty();
    const bool year = choice(m_year).has_value();

    m_yearBound->setEnabled(year);
    static_cast<QGraphicsOpacityEffect *>(m_yearBound->graphicsEffect())->setOpacity(year ? 1.0 : 0.5);

    // Section and subject are left out of the test because a load may cover all of them. Year,
    // exam and grade are required, and a running load blocks a second one.
    m_load->setEnabled(!loading && year && choice(m_exam) && choice(m_grade));
    m_load->setText(loading ? u"Loading..."_s : u"Load Marks"_s);

    m_banner->setVisible(m_bannerShown);
    // On the first call the property is unset, and toBool() on it gives false, the same as
    // unlocked. The isValid() test makes sure it is written once anyway, or neither banner colour
    // would apply.
    if (m_banner->property("locked").toBool() != locked || !m_banner->property("locked").isValid()) {
        m_banner->setProperty("locked", locked);
        m_banner->style()->unpolish(m_banner); // the property picks the colours
        m_banner->style()->polish(m_banner);
    }
    m_bannerIcon->setPixmap(locked ? IconFont::pixmap(IconFont::Icon::Lock, 16, kRed)
                                   : IconFont::pixmap(kInfoIcon, 16, kSlate));
    m_bannerText->setText(locked ? u"This exam is locked by the administrator. Marks cannot be edited."_s
                                 : syncSentence(AppRoot::instance().syncController().state()));
    m_busy->setVisible(loading);

    m_infoBar->setVisible(hasSheet);
    // Acts only when a sheet appears or disappears. Setting the fold on each refresh would close
    // the pickers again right after the user had opened them over a loaded sheet.
    if (hasSheet != m_sheetShown) {
        m_sheetShown = hasSheet;
        m_selection->setOpen(!hasSheet);
    }
    m_zoomBar->setVisible(hasSheet);
    if (hasSheet) {
        const QString year = m_year->currentIndex() > 0 ? m_year->currentText() : u"Year"_s;
        const QString exam = m_controller->selectedExamName();
        const std::optional<QString> section = m_controller->selectedSection();
        QString subject = u"All Subjects"_s;
        // Starts from "All Subjects" for no chosen subject. With one chosen, the plain word
        // "Subject" stands until the loop finds its name, and remains if the id is not listed or
        // has no name.
        if (const std::optional<QString> id = m_controller->selectedSubjectId()) {
            subject = u"Subject"_s;
            for (const SheetSubject &s : m_controller->subjects()) {
                if (s.id == *id)
                    subject = s.name.value_or(subject);
            }
        }
        const QString chevron = u" &nbsp;›&nbsp; "_s;
        // The label shows rich text, so names typed by users are escaped: "Art & Craft" goes in as
        // "Art &amp; Craft" and a "<" cannot open a tag. Only the chevrons and the bold tag around
        // the subject are meant as markup.
        m_breadcrumb->setText(
            QStringList{year.toHtmlEscaped(), (exam.isEmpty() ? u"Exam"_s : exam).toHtmlEscaped(),
                        (u"Grade "_s + m_controller->selectedGrade().value_or(u"-"_s)).toHtmlEscaped(),
                        (u"Section "_s + (section ? *section : u"All"_s)).toHtmlEscaped(),
                        u"<b style=\"color:#2D6A4F\">"_s + subject.toHtmlEscaped() + u"</b>"_s}
                .join(chevron));
        refreshExport();
    }

    // Three cases in order: no sheet shows the prompt to load, a sheet whose model has no subjects
    // to show yet gives the waiting text, and otherwise the grid appears.
    if (!hasSheet)
        m_stack->setCurrentIndex(kEmptyPage);
    else if (m_model->shownSubjects().isEmpty())
        m_stack->setCurrentIndex(kSubjectsPage);
    else
        m_stack->setCurrentIndex(kGridPage);

    m_save->setVisible(hasSheet);
    // The controller alone decides whether saving is possible; the text and icon below only
    // reflect the locked and loading states.
    m_save->setEnabled(m_controller->canSave());
    if (locked) {
        m_save->setText(u"Exam Locked"_s);
        m_save->setIcon(IconFont::icon(IconFont::Icon::Lock, 14, Qt::white));
    } else {
        m_save->setText(loading ? u"Saving..."_s : u"Save Marks"_s);
        m_save->setIcon(IconFont::icon(kSaveIcon, 14, Qt::white));
    }
}

// Called while a sheet is shown. The title and headers are worked out now, but the rows only when
// the export asks for them.
void MarksEntryScreen::refreshExport()
{
    const std::optional<QString> grade = m_controller->selectedGrade();
    // Grade and exam name are typed by the school: kept inside the folder the dialog offers.
    const QString title = u"Marks_"_s + FileNames::safePart(grade.value_or(QString())) + u'_'
        + FileNames::safePart(m_controller->selectedExamName());
    // The section and the sheet are passed empty because just the headers are taken from this
    // result.
    const QStringList headers = MarksEntryExportHelper::prepareExportData(grade, {}, m_controller->selectedSubjectId(),
                                                                          {}, m_controller->subjects())
                                    .headers;
    // The callback captures the screen and asks the controller again on each call, so marks typed
    // after the last refresh are exported too. Its bool argument is not used, and a missing
    // section goes in as "All".
    m_export->setRowSource(title, headers, [this](bool) {
        const std::optional<QString> section = m_controller->selectedSection();
        return MarksEntryExportHelper::prepareExportData(m_controller->selectedGrade(),
                                                         section.value_or(u"All"_s),
                                                         m_controller->selectedSubjectId(), m_controller->sheet(),
                                                         m_controller->subjects())
            .rows;
    });
}

void MarksEntryScreen::setZoom(int percent)
{
    // The same limits as in MarksGridView::setZoom(). If they differed, the label could show a
    // percentage that the grid does not use.
    m_zoom = std::clamp(percent, 50, 200);
    m_zoomLabel->setText(QString::number(m_zoom) + u'%');
    m_grid->setZoom(m_zoom);
}

