/*
 * Shows the students of the chosen class and section with their status for one day, and keeps the
 * page in step with a controller that holds the state. Input flows one way: the combo boxes, date
 * field, search box, chips and footer call controller setters, the controller emits changed, and
 * refresh() rewrites the widgets from it. The constructor therefore builds the widgets first, then
 * calls refresh() and starts the controller. Marking is left to the callback given by the owner,
 * which receives the class, section and day selected at the moment of the click.
 */
#include "features/attendance/screens/StudentAttendanceListScreen.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/theme/IconFont.h"
#include "features/attendance/controllers/StudentAttendanceListController.h"
#include "features/attendance/screens/AttendanceListParts.h"
#include "features/attendance/screens/AttendanceWidgets.h"

using namespace Qt::StringLiterals;

namespace {

// Raw code points cast to the enum, so that IconFont::icon() takes them like its named icons.
constexpr auto kBoltIcon = static_cast<IconFont::Icon>(0xf0e7);
constexpr auto kDownloadIcon = static_cast<IconFont::Icon>(0xf019);
constexpr auto kUploadIcon = static_cast<IconFont::Icon>(0xf093);

// A missing text and an empty one both show as "-".
QString dash(const std::optional<QString> &v)
{
    return v && !v->isEmpty() ? *v : u"-"_s;
}

// Replaces the entries and selects the current text again. An empty list leaves "All" as the only
// entry. With All, 5 and 6 as choices, "6" selects index 2, while "9" is not found (-1) and falls
// back to index 0.
void setChoices(QComboBox *combo, const QStringList &choices, const QString &current)
{
    // Holds until the function returns, so neither the refill nor setCurrentIndex() sends signals
    // that look like a change of filter.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(choices.isEmpty() ? QStringList{u"All"_s} : choices);
    const int at = combo->findText(current);
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

} // namespace

// The controller is made before the widgets because their callbacks use it. refresh() must come
// after the last member it touches is set, as it checks none of them for null.
StudentAttendanceListScreen::StudentAttendanceListScreen(DatabaseHelper &db, MarkCallback onMark, QWidget *parent)
    : QWidget(parent), m_onMark(std::move(onMark))
{
    setObjectName(u"attendancePage"_s);
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(AttendanceWidgets::pageStyle());
    m_controller = new StudentAttendanceListController(db, NepaliDateTime::now(), this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pageStack = new QStackedWidget(this);
    // The order of adding matters: refresh() selects the spinner as index 0 and the content as
    // index 1.
    m_pageStack->addWidget(AttendanceWidgets::spinner(m_pageStack));
    auto *content = new QWidget(m_pageStack);
    m_pageStack->addWidget(content);
    outer->addWidget(m_pageStack);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(u"Attendance Management"_s, content);
    title->setObjectName(u"pageTitle"_s);
    m_subtitle = new QLabel(content);
    m_subtitle->setObjectName(u"headerLine"_s);
    m_subtitle->setProperty("muted", true);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    auto *bulk = new QPushButton(IconFont::icon(kBoltIcon, 14, QColor(0x52, 0x60, 0x6d)), u"BULK ACTIONS"_s, content);
    bulk->setObjectName(u"bulkActionsButton"_s);
    bulk->setProperty("outlined", true);
    connect(bulk, &QPushButton::clicked, this, &StudentAttendanceListScreen::openBulkDialog);
    AttendanceWidgets::fitText(bulk, bulk->text());
    header->addWidget(bulk);
    auto *mark = new QPushButton(IconFont::icon(IconFont::Icon::Calendar, 14, Qt::white), u"MARK ATTENDANCE"_s, content);
    mark->setObjectName(u"markAttendanceButton"_s);
    mark->setProperty("primary", true);
    // Reads the controller on each click instead of capturing values, so the marking page opens
    // with the filters as they are then. The callback may be empty, and the button then does
    // nothing.
    connect(mark, &QPushButton::clicked, this, [this] {
        if (m_onMark)
            m_onMark(m_controller->selectedClass(), m_controller->selectedSection(), m_controller->day());
    });
    AttendanceWidgets::fitText(mark, mark->text());
    header->addWidget(mark);
    column->addLayout(header);

    auto *filters = new QFrame(content);
    filters->setObjectName(u"filterCard"_s);
    auto *filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(16, 12, 16, 12);
    m_class = new QComboBox(filters);
    m_class->setObjectName(u"classFilter"_s);
    m_class->setFixedWidth(150);
    m_section = new QComboBox(filters);
    m_section->setObjectName(u"sectionFilter"_s);
    m_section->setFixedWidth(150);
    // activated comes only from a choice by the user, not from setCurrentIndex(), so refilling the
    // boxes in refresh() cannot lead back into these setters.
    connect(m_class, &QComboBox::activated, this, [this] { m_controller->setSelectedClass(m_class->currentText()); });
    connect(m_section, &QComboBox::activated, this,
            [this] { m_controller->setSelectedSection(m_section->currentText()); });
    // The field gets the day through a callback and hands a picked day to the controller. The
    // screen keeps no copy that could drift from it.
    m_date = AttendanceWidgets::dateField(
        u"dateField"_s, filters, [this] { return m_controller->day(); },
        [this](const NepaliDateTime &d) { m_controller->setDay(d); });
    filterRow->addWidget(AttendanceWidgets::labelled(u"Class"_s, m_class), 0, Qt::AlignTop);
    filterRow->addWidget(AttendanceWidgets::labelled(u"Section"_s, m_section), 0, Qt::AlignTop);
    filterRow->addWidget(AttendanceWidgets::labelled(u"Date"_s, m_date), 0, Qt::AlignTop);
    filterRow->addStretch();
    column->addWidget(filters);

    // Seven headings, but refresh() supplies six texts per row: STATUS is filled from the separate
    // status value. A new column needs its heading and its cell added at the same position.
    const auto table = AttendanceListParts::listCard(
        u"Search by name or roll number..."_s, true, u"No students found matching your filters."_s,
        {u"ROLL"_s, u"STUDENT NAME"_s, u"CLASS"_s, u"SEC"_s, u"GENDER"_s, u"PARENT CONTACT"_s, u"STATUS"_s},
        [this](const QString &t) { m_controller->setSearch(t); }, [this](const QString &k) { m_controller->toggleChip(k); },
        this, content);
    m_search = table.search;
    m_tableStack = table.tableStack;
    m_model = table.model;
    m_footer = table.footer;
    connect(m_footer, &AttendanceWidgets::Footer::rowsPerPageChosen, m_controller, &StudentAttendanceListController::setRowsPerPage);
    connect(m_footer, &AttendanceWidgets::Footer::pageChosen, m_controller, &StudentAttendanceListController::setPageIndex);
    column->addWidget(table.card, 1);

    m_messages = new MessageBar(content);
    column->addWidget(m_messages);

    connect(m_controller, &StudentAttendanceListController::changed, this, &StudentAttendanceListScreen::refresh);
    // With the message bar as context object, the connection ends when the bar is destroyed, so
    // the lambda cannot reach a dead widget.
    connect(m_controller, &StudentAttendanceListController::loadFailed, m_messages,
            [this](const QString &text) { m_messages->showError(text); });
    // Shows the controller's initial state before loading begins, so the page does not open with
    // empty boxes and no subtitle.
    refresh();
    m_controller->start();
}

// Rewrites the whole page from the controller, whatever it was that changed. It runs on each
// changed signal and must not call a controller setter, which could make it run again.
void StudentAttendanceListScreen::refresh()
{
    const auto *c = m_controller;
    // This spinner hides the whole page while the filters load; loading rows only switches the
    // table's own stack further down.
    m_pageStack->setCurrentIndex(c->isFilterLoading() ? 0 : 1);
    // One arg() call with three texts replaces the markers in a single pass, so a class name that
    // contains "%2" is not expanded again.
    m_subtitle->setText(u"Class: %1  •  Section: %2  •  Updated: %3"_s.arg(c->selectedClass(), c->selectedSection(),
                                                                          c->updatedLabel()));
    setChoices(m_class, c->classChoices(), c->selectedClass());
    setChoices(m_section, c->sectionChoices(), c->selectedSection());
    AttendanceWidgets::fitText(m_date, AttendanceWidgets::dayText(c->day()) + u"   ▾"_s);

    const QList<StudentModel> rows = c->visibleRows();
    QList<AttendanceTableModel::Row> cells;
    cells.reserve(rows.size());
    // A student without an entry in statuses() gets the default value from value(), so the row is
    // still listed.
    for (const StudentModel &s : rows)
        cells << AttendanceTableModel::Row{s.id,
                                           {dash(s.rollNo), s.fullName(), dash(s.grade), dash(s.section), s.gender,
                                            s.guardianPhone},
                                           c->statuses().value(s.id)};
    m_model->setRows(cells);
    // Loading is tested before emptiness, so the page for no matches does not appear while rows
    // are still on their way.
    m_tableStack->setCurrentIndex(c->isLoading() ? 0 : (rows.isEmpty() ? 1 : 2));
    // The last argument is the size of students(), not of the visible rows, which can be just one
    // page of them.
    m_footer->update(c->rowsPerPage(), c->pageIndex(), c->pageCount(), c->firstShown(), c->lastShown(),
                     static_cast<int>(c->students().size()));
}

// Builds a new dialog on each call. It deletes itself on closing, so no pointer to it may be kept
// after that.
void StudentAttendanceListScreen::openBulkDialog()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"bulkDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Bulk Attendance Action"_s);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(u"Bulk Attendance Action"_s, dialog);
    title->setObjectName(u"markTitle"_s);
    layout->addWidget(title);
    // Capturing by reference is fine here because the helper is called only inside this function;
    // the connection it makes captures nothing.
    const auto entry = [&](const QString &name, IconFont::Icon icon, const QColor &color, const QString &text,
                           const QString &subtitle) {
        auto *button = new QPushButton(IconFont::icon(icon, 18, color), text + u"\n"_s + subtitle, dialog);
        button->setObjectName(name);
        button->setStyleSheet(u"QPushButton { text-align: left; padding: 10px 14px; border: none; }"
                              "QPushButton:hover { background: #f1f5f4; }"_s);
        connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
        layout->addWidget(button);
    };
    entry(u"downloadListEntry"_s, kDownloadIcon, QColor(0x19, 0x76, 0xD2), u"Download Student List (CSV)"_s,
          u"Get Excel-ready list for manual marking"_s);
    auto *line = new QFrame(dialog);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    entry(u"uploadMarkedEntry"_s, kUploadIcon, QColor(0x2D, 0x6A, 0x4F), u"Upload Marked Attendance"_s,
          u"Select your filled CSV file"_s);
    // open() shows the dialog as window-modal and returns at once, so the load below starts while
    // the dialog is still up.
    dialog->open();
    m_controller->load();
}
