/*
 * Builds the page on which students are marked for a day, one by one or all at once, and submits
 * the result through a controller. The widgets pass each choice to the controller; its news comes
 * back through callbacks given to connectPage(), which either redraw the page with refresh() or
 * only the numbers with showCounts(). Loading starts at the end of the constructor, when those
 * callbacks are in place. The callback for leaving the page belongs to the owner and may be empty.
 */
#include "features/attendance/screens/StudentAttendanceMarkScreen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "features/attendance/controllers/StudentAttendanceMarkController.h"
#include "features/attendance/screens/AttendanceMarkParts.h"
#include "features/attendance/screens/AttendanceWidgets.h"
#include "component/FlowLayout.h"

using namespace Qt::StringLiterals;

namespace {

// kOrange here has the value that AttendanceRules calls kLateOrange, not the one of its kOrange,
// so the two sets cannot be swapped by name.
const QColor kGreen(0x2D, 0x6A, 0x4F);
const QColor kRed(0xE6, 0x39, 0x46);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kBlueGrey(0x60, 0x7D, 0x8B);

QString dash(const std::optional<QString> &v)
{
    return v && !v->isEmpty() ? *v : u"-"_s;
}

// Makes the labels for a list of values, one for each and in the same order, so that both lists
// can be passed to setChoices() side by side. With "Grade", the values All and 5 become "All
// Grade" and "Grade 5".
QStringList prefixed(const QStringList &values, const QString &word)
{
    QStringList out;
    for (const QString &v : values)
        out << (v == u"All"_s ? u"All "_s + word : word + u' ' + v);
    return out;
}

} // namespace

StudentAttendanceMarkScreen::StudentAttendanceMarkScreen(DatabaseHelper &db, const QString &grade,
                                                         const QString &section, const NepaliDateTime &day,
                                                         std::function<void()> onDone, QWidget *parent)
    : QWidget(parent), m_onDone(std::move(onDone))
{
    m_controller = new StudentAttendanceMarkController(db, grade, section, day, this);
    // Fills m_submit through the pointer, so the connection to the button has to come after this
    // call.
    const auto frame = AttendanceMarkParts::markFrame(this, u"Mark Attendance"_s, &m_submit);
    connect(m_submit, &QPushButton::clicked, m_controller, &StudentAttendanceMarkController::submit);
    m_stack = frame.stack;

    m_grade = new QComboBox(frame.content);
    m_grade->setObjectName(u"gradeFilter"_s);
    m_grade->setMinimumWidth(130);
    m_section = new QComboBox(frame.content);
    m_section->setObjectName(u"sectionFilter"_s);
    m_section->setMinimumWidth(130);
    // Uses the data of the entry, not its text: the text carries the added word ("Grade 5"), while
    // the controller expects the plain value ("5").
    connect(m_grade, &QComboBox::activated, this,
            [this] { m_controller->setGrade(m_grade->currentData().toString()); });
    connect(m_section, &QComboBox::activated, this,
            [this] { m_controller->setSection(m_section->currentData().toString()); });
    m_date = AttendanceWidgets::dateField(
        u"dateField"_s, frame.content, [this] { return m_controller->day(); },
        [this](const NepaliDateTime &d) { m_controller->setDay(d); });
    frame.strip->addWidget(m_grade);
    frame.strip->addWidget(m_section);
    frame.strip->addWidget(m_date);
    for (QWidget *field : std::initializer_list<QWidget *>{m_grade, m_section})
        field->setFixedHeight(AttendanceWidgets::kFieldHeight);
    auto *allPresent = AttendanceMarkParts::outlined(u"markAllPresentButton"_s, u"MARK ALL PRESENT"_s, kGreen, frame.content);
    auto *holiday = AttendanceMarkParts::outlined(u"markHolidayButton"_s, u"MARK HOLIDAY"_s, kOrange, frame.content);
    // The status texts are the same as those of the buttons in the table below, so a bulk mark and
    // a single mark give equal values.
    connect(allPresent, &QPushButton::clicked, this, [this] { m_controller->bulkMark(u"Present"_s); });
    connect(holiday, &QPushButton::clicked, this, [this] { m_controller->bulkMark(u"Holiday"_s); });
    frame.strip->addWidget(allPresent);
    frame.strip->addWidget(holiday);
    frame.column->addWidget(frame.stripBox);

    auto *summary = new QHBoxLayout;
    // showCounts() fills these labels by position, so their order must stay total, present,
    // absent, holiday.
    m_counts = AttendanceMarkParts::summaryLine(
        summary, {{u"Total Students"_s, kBlueGrey}, {u"Present"_s, kGreen}, {u"Absent"_s, kRed}, {u"Holiday"_s, kOrange}},
        frame.content);
    frame.column->addLayout(summary);

    const auto table = AttendanceMarkParts::markTable({u"ROLL"_s, u"STUDENT NAME"_s, u"CLASS"_s, u"SEC"_s, u"STATUS"_s},
                                                      {{u"Present"_s, u"Present"_s, kGreen},
                                                       {u"Absent"_s, u"Absent"_s, kRed},
                                                       {u"Late"_s, u"Late"_s, kOrange},
                                                       {u"Holiday"_s, u"Holiday"_s, kBlueGrey}},
                                                      u"Rows per page: "_s, this, frame.content);
    m_model = table.model;
    m_footer = table.footer;
    frame.column->addWidget(table.card, 1);

    m_messages = new MessageBar(this);
    frame.outer->addWidget(m_messages);

    // The second callback updates the numbers without rebuilding the rows, which is enough when
    // only a mark has changed.
    AttendanceMarkParts::connectPage(
        this, m_controller, table, m_messages, [this] { refresh(); }, [this] { showCounts(); },
        [this] {
            if (m_onDone)
                m_onDone();
        });
    // Comes last so that the callbacks are connected before the controller can report anything.
    m_controller->load();
}

// Redraws everything from the controller: submit button, filters, date, counts and the rows of the
// current page. Statuses are looked up by student id, so a student without a mark still gets a
// row.
void StudentAttendanceMarkScreen::refresh()
{
    const auto *c = m_controller;
    AttendanceMarkParts::setSubmitState(m_submit, c->canSubmit(), c->isSaving());
    m_stack->setCurrentIndex(c->isLoading() ? 0 : 1);
    AttendanceMarkParts::setChoices(m_grade, c->classChoices(), prefixed(c->classChoices(), u"Grade"_s), c->grade());
    AttendanceMarkParts::setChoices(m_section, c->sectionChoices(), prefixed(c->sectionChoices(), u"Section"_s),
                                    c->section());
    AttendanceWidgets::fitText(m_date, AttendanceWidgets::dayText(c->day()));
    showCounts();

    QList<AttendanceTableModel::Row> rows;
    for (const StudentModel &s : c->pageRows())
        rows << AttendanceTableModel::Row{s.id, {dash(s.rollNo), s.fullName(), dash(s.grade), dash(s.section)},
                                          c->statuses().value(s.id)};
    m_model->setRows(rows);
    // The three zeros take the places where the list page passes first row, last row and total;
    // this page has no such numbers to show.
    m_footer->update(c->rowsPerPage(), c->pageIndex(), c->pageCount(), 0, 0, 0);
}

// The values follow the order of the labels made in the constructor. "Late" can be marked but has
// no label of its own here, so present, absent and holiday need not add up to the total.
void StudentAttendanceMarkScreen::showCounts()
{
    const auto counts = m_controller->counts();
    AttendanceMarkParts::showCounts(m_counts, {counts.total, counts.present, counts.absent, counts.holiday});
}
