#include "features/attendance/screens/StudentAttendanceMarkScreen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "features/attendance/controllers/StudentAttendanceMarkController.h"
#include "features/attendance/screens/AttendanceMarkParts.h"
#include "features/attendance/screens/AttendanceWidgets.h"
#include "features/dashboard/screens/FlowLayout.h"

using namespace Qt::StringLiterals;

namespace {

const QColor kGreen(0x2D, 0x6A, 0x4F);
const QColor kRed(0xE6, 0x39, 0x46);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kBlueGrey(0x60, 0x7D, 0x8B);

QString dash(const std::optional<QString> &v)
{
    return v && !v->isEmpty() ? *v : u"-"_s;
}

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
    setObjectName(u"attendancePage"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(AttendanceWidgets::pageStyle());
    m_controller = new StudentAttendanceMarkController(db, grade, section, day, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(AttendanceMarkParts::titleBar(u"Mark Attendance"_s, &m_submit, this));
    connect(m_submit, &QPushButton::clicked, m_controller, &StudentAttendanceMarkController::submit);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(AttendanceWidgets::spinner(m_stack));
    auto *content = new QWidget(m_stack);
    m_stack->addWidget(content);
    outer->addWidget(m_stack, 1);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);
    // Wraps its buttons under the fields when the window is narrow.
    auto *stripBox = new QWidget(content);
    auto *strip = new FlowLayout(stripBox, 10);
    m_grade = new QComboBox(content);
    m_grade->setObjectName(u"gradeFilter"_s);
    m_grade->setMinimumWidth(130);
    m_section = new QComboBox(content);
    m_section->setObjectName(u"sectionFilter"_s);
    m_section->setMinimumWidth(130);
    connect(m_grade, &QComboBox::activated, this,
            [this] { m_controller->setGrade(m_grade->currentData().toString()); });
    connect(m_section, &QComboBox::activated, this,
            [this] { m_controller->setSection(m_section->currentData().toString()); });
    m_date = AttendanceWidgets::dateField(
        u"dateField"_s, content, [this] { return m_controller->day(); },
        [this](const NepaliDateTime &d) { m_controller->setDay(d); });
    strip->addWidget(m_grade);
    strip->addWidget(m_section);
    strip->addWidget(m_date);
    for (QWidget *field : std::initializer_list<QWidget *>{m_grade, m_section})
        field->setFixedHeight(AttendanceWidgets::kFieldHeight);
    auto *allPresent = AttendanceMarkParts::outlined(u"markAllPresentButton"_s, u"MARK ALL PRESENT"_s, kGreen, content);
    auto *holiday = AttendanceMarkParts::outlined(u"markHolidayButton"_s, u"MARK HOLIDAY"_s, kOrange, content);
    connect(allPresent, &QPushButton::clicked, this, [this] { m_controller->bulkMark(u"Present"_s); });
    connect(holiday, &QPushButton::clicked, this, [this] { m_controller->bulkMark(u"Holiday"_s); });
    strip->addWidget(allPresent);
    strip->addWidget(holiday);
    column->addWidget(stripBox);

    auto *summary = new QHBoxLayout;
    const QList<QLabel *> counts = AttendanceMarkParts::summaryLine(
        summary, {{u"Total Students"_s, kBlueGrey}, {u"Present"_s, kGreen}, {u"Absent"_s, kRed}, {u"Holiday"_s, kOrange}},
        content);
    m_total = counts.at(0);
    m_present = counts.at(1);
    m_absent = counts.at(2);
    m_holiday = counts.at(3);
    for (QLabel *l : counts)
        l->setObjectName(u"count_"_s + QString::number(counts.indexOf(l)));
    column->addLayout(summary);

    auto *card = new QFrame(content);
    card->setObjectName(u"tableCard"_s);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(8, 8, 8, 0);
    m_model = new AttendanceTableModel({u"ROLL"_s, u"STUDENT NAME"_s, u"CLASS"_s, u"SEC"_s, u"STATUS"_s}, this);
    QTableView *view = AttendanceWidgets::table(u"markTable"_s, m_model, card);
    auto *buttons = new StatusButtonsDelegate({{u"Present"_s, u"Present"_s, kGreen},
                                               {u"Absent"_s, u"Absent"_s, kRed},
                                               {u"Late"_s, u"Late"_s, kOrange},
                                               {u"Holiday"_s, u"Holiday"_s, kBlueGrey}},
                                              view);
    view->setItemDelegateForColumn(4, buttons);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Fixed);
    view->setColumnWidth(4, 350);
    connect(buttons, &StatusButtonsDelegate::statusClicked, this, [this](int row, const QString &value) {
        m_controller->setStatus(m_model->index(row, 0).data(AttendanceTableModel::IdRole).toString(), value);
    });
    cardLayout->addWidget(view, 1);
    m_footer = new AttendanceWidgets::Footer(u"Rows per page: "_s, false, card);
    connect(m_footer, &AttendanceWidgets::Footer::rowsPerPageChosen, m_controller,
            &StudentAttendanceMarkController::setRowsPerPage);
    connect(m_footer, &AttendanceWidgets::Footer::pageChosen, m_controller,
            &StudentAttendanceMarkController::setPageIndex);
    cardLayout->addWidget(m_footer);
    column->addWidget(card, 1);

    m_messages = new MessageBar(this);
    outer->addWidget(m_messages);

    connect(m_controller, &StudentAttendanceMarkController::changed, this, &StudentAttendanceMarkScreen::refresh);
    connect(m_controller, &StudentAttendanceMarkController::statusChanged, this, [this](const QString &id) {
        m_model->setStatusOf(id, m_controller->statuses().value(id));
        showCounts();
    });
    connect(m_controller, &StudentAttendanceMarkController::loadFailed, this,
            [this](const QString &text) { m_messages->showError(text); });
    connect(m_controller, &StudentAttendanceMarkController::saveFailed, this,
            [this](const QString &text) { m_messages->showError(text); });
    connect(m_controller, &StudentAttendanceMarkController::submitted, this, [this] {
        m_messages->showSuccess(u"Attendance Submitted Successfully"_s);
        QTimer::singleShot(400, this, [this] {
            if (m_onDone)
                m_onDone();
        });
    });
    m_controller->load();
}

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
    m_footer->update(c->rowsPerPage(), c->pageIndex(), c->pageCount(), 0, 0, 0);
}

void StudentAttendanceMarkScreen::showCounts()
{
    const auto counts = m_controller->counts();
    m_total->setText(QString::number(counts.total));
    m_present->setText(QString::number(counts.present));
    m_absent->setText(QString::number(counts.absent));
    m_holiday->setText(QString::number(counts.holiday));
}
