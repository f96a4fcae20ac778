/*
 * Builds the page on which staff are marked for one type, shift and day, and keeps it in step with
 * its controller. The filters, bulk buttons and submit button call the controller; connectPage()
 * receives the callbacks that bring results back. Of these, refresh() rewrites the whole page
 * while showCounts() rewrites only the totals. The frame comes first because the later widgets are
 * placed in its parts, and load() comes last, once everything is connected.
 */
#include "features/attendance/screens/StaffAttendanceMarkScreen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "features/attendance/controllers/StaffAttendanceListController.h"
#include "features/attendance/controllers/StaffAttendanceMarkController.h"
#include "features/attendance/screens/AttendanceMarkParts.h"
#include "features/attendance/screens/AttendanceWidgets.h"
#include "component/FlowLayout.h"

using namespace Qt::StringLiterals;

namespace {

// Shared by the summary line, the status buttons and the bulk buttons, so a status keeps one
// colour across the page.
const QColor kGreen(0x2D, 0x6A, 0x4F);
const QColor kRed(0xE6, 0x39, 0x46);
const QColor kOrange(0xF4, 0xA2, 0x61);
const QColor kBlue(0x19, 0x76, 0xD2);
const QColor kBlueGrey(0x60, 0x7D, 0x8B);

// Returns one text per value in the same order, which lets the result be paired with the plain
// values by index. Label "Type" and value "A" give "Type: A".
QStringList labelled(const QString &label, const QStringList &values)
{
    QStringList out;
    for (const QString &v : values)
        out << label + u": "_s + v;
    return out;
}

} // namespace

StaffAttendanceMarkScreen::StaffAttendanceMarkScreen(DatabaseHelper &db, const QString &staffType,
                                                     const QString &shift, const NepaliDateTime &day,
                                                     std::function<void()> onDone, QWidget *parent)
    : QWidget(parent), m_onDone(std::move(onDone))
{
    m_controller = new StaffAttendanceMarkController(db, staffType, shift, day, this);
    // markFrame() also fills m_submit through the pointer passed to it, so the connection below
    // has to come after this call.
    const auto frame = AttendanceMarkParts::markFrame(this, u"Mark Staff Attendance"_s, &m_submit);
    connect(m_submit, &QPushButton::clicked, m_controller, &StaffAttendanceMarkController::submit);
    m_stack = frame.stack;

    m_type = new QComboBox(frame.content);
    m_type->setObjectName(u"typeFilter"_s);
    m_type->setMinimumWidth(170);
    m_shift = new QComboBox(frame.content);
    m_shift->setObjectName(u"shiftFilter"_s);
    m_shift->setMinimumWidth(140);
    const QStringList &types = StaffAttendanceListController::typeChoices();
    const QStringList &shifts = StaffAttendanceListController::shiftChoices();
    // Each combo gets the plain values and the prefixed texts as separate lists, and starts on the
    // choice the page was opened with.
    AttendanceMarkParts::setChoices(m_type, types, labelled(u"Type"_s, types), staffType);
    AttendanceMarkParts::setChoices(m_shift, shifts, labelled(u"Shift"_s, shifts), shift);
    // Reads the item's data, not its text: the visible text carries the "Type: " prefix, which
    // must not reach the controller as a staff type. The shift combo works the same way.
    connect(m_type, &QComboBox::activated, this,
            [this] { m_controller->setStaffType(m_type->currentData().toString()); });
    connect(m_shift, &QComboBox::activated, this,
            [this] { m_controller->setShift(m_shift->currentData().toString()); });
    m_date = AttendanceWidgets::dateField(
        u"dateField"_s, frame.content, [this] { return m_controller->day(); },
        [this](const NepaliDateTime &d) { m_controller->setDay(d); });
    frame.strip->addWidget(m_type);
    frame.strip->addWidget(m_shift);
    frame.strip->addWidget(m_date);
    for (QWidget *field : std::initializer_list<QWidget *>{m_type, m_shift})
        field->setFixedHeight(AttendanceWidgets::kFieldHeight);
    auto *holiday = AttendanceMarkParts::outlined(u"markHolidayButton"_s, u"MARK HOLIDAY"_s, kBlue, frame.content);
    auto *allPresent = AttendanceMarkParts::outlined(u"markAllPresentButton"_s, u"MARK ALL PRESENT"_s, kGreen, frame.content);
    // The status words must equal the button values given to markTable() below, because a row's
    // button is drawn selected only when its value matches the row's status exactly.
    connect(allPresent, &QPushButton::clicked, this, [this] { m_controller->bulkMark(u"present"_s); });
    connect(holiday, &QPushButton::clicked, this, [this] { m_controller->bulkMark(u"holiday"_s); });
    frame.strip->addWidget(holiday);
    frame.strip->addWidget(allPresent);
    frame.column->addWidget(frame.stripBox);

    // The order Total, Present, Absent, Leave, Holiday is fixed by showCounts(), which passes bare
    // numbers by position; a label added or moved here needs the same change there.
    auto *summary = new QHBoxLayout;
    m_counts = AttendanceMarkParts::summaryLine(summary,
                                                {{u"Total"_s, kBlueGrey},
                                                 {u"Present"_s, kGreen},
                                                 {u"Absent"_s, kRed},
                                                 {u"Leave"_s, kOrange},
                                                 {u"Holiday"_s, kBlue}},
                                                frame.content);
    frame.column->addLayout(summary);

    // In each button the first text is the label shown and the second the status value it stands
    // for. The STATUS column has no cell text in refresh(); it is drawn from the row's status.
    const auto table = AttendanceMarkParts::markTable({u"ID"_s, u"STAFF NAME"_s, u"DESIGNATION"_s, u"STATUS"_s},
                                                      {{u"Present"_s, u"present"_s, kGreen},
                                                       {u"Absent"_s, u"absent"_s, kRed},
                                                       {u"Leave"_s, u"leave"_s, kOrange},
                                                       {u"Holiday"_s, u"holiday"_s, kBlue}},
                                                      u"Rows: "_s, this, frame.content);
    m_model = table.model;
    m_footer = table.footer;
    frame.column->addWidget(table.card, 1);

    m_messages = new MessageBar(this);
    frame.outer->addWidget(m_messages);

    // Has to precede load(), or a signal emitted while loading would find nothing connected. The
    // last callback tests m_onDone first, since the page may be created with an empty one.
    AttendanceMarkParts::connectPage(
        this, m_controller, table, m_messages, [this] { refresh(); }, [this] { showCounts(); },
        [this] {
            if (m_onDone)
                m_onDone();
        });
    m_controller->load();
}

void StaffAttendanceMarkScreen::refresh()
{
    const auto *c = m_controller;
    AttendanceMarkParts::setSubmitState(m_submit, c->canSubmit(), c->isSaving());
    // Only two pages are used here: 0 while loading and 1 otherwise, so an empty staff list also
    // lands on page 1.
    m_stack->setCurrentIndex(c->isLoading() ? 0 : 1);
    AttendanceWidgets::fitText(m_date, AttendanceWidgets::dayText(c->day()));
    showCounts();

    // Only the current page's staff become rows. Three cells are given for four headers, with "-"
    // for a missing staff number and "Staff" for a missing designation; a person not yet marked
    // gets an empty status, which matches none of the buttons.
    QList<AttendanceTableModel::Row> rows;
    for (const StaffModel &s : c->pageRows())
        rows << AttendanceTableModel::Row{s.id,
                                          {s.staffNo.isEmpty() ? u"-"_s : s.staffNo, s.firstName + u' ' + s.lastName,
                                           s.designation.isEmpty() ? u"Staff"_s : s.designation},
                                          c->statuses().value(s.id)};
    m_model->setRows(rows);
    m_footer->update(c->rowsPerPage(), c->pageIndex(), c->pageCount(), 0, 0, 0);
}

// Updates the totals without rebuilding the table rows. The numbers go in the order in which the
// constructor created the labels.
void StaffAttendanceMarkScreen::showCounts()
{
    const auto counts = m_controller->counts();
    AttendanceMarkParts::showCounts(m_counts, {counts.total, counts.present, counts.absent, counts.leave, counts.holiday});
}
