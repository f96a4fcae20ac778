#include "features/attendance/screens/StaffAttendanceMarkScreen.h"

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
#include "features/attendance/controllers/StaffAttendanceListController.h"
#include "features/attendance/controllers/StaffAttendanceMarkController.h"
#include "features/attendance/screens/AttendanceMarkParts.h"
#include "features/attendance/screens/AttendanceWidgets.h"
#include "features/dashboard/screens/FlowLayout.h"

using namespace Qt::StringLiterals;

namespace {

const QColor kGreen(0x2D, 0x6A, 0x4F);
const QColor kRed(0xE6, 0x39, 0x46);
const QColor kOrange(0xF4, 0xA2, 0x61);
const QColor kBlue(0x19, 0x76, 0xD2);
const QColor kBlueGrey(0x60, 0x7D, 0x8B);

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
    setObjectName(u"attendancePage"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(AttendanceWidgets::pageStyle());
    m_controller = new StaffAttendanceMarkController(db, staffType, shift, day, this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(AttendanceMarkParts::titleBar(u"Mark Staff Attendance"_s, &m_submit, this));
    connect(m_submit, &QPushButton::clicked, m_controller, &StaffAttendanceMarkController::submit);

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
    m_type = new QComboBox(content);
    m_type->setObjectName(u"typeFilter"_s);
    m_type->setMinimumWidth(170);
    m_shift = new QComboBox(content);
    m_shift->setObjectName(u"shiftFilter"_s);
    m_shift->setMinimumWidth(140);
    const QStringList &types = StaffAttendanceListController::typeChoices();
    const QStringList &shifts = StaffAttendanceListController::shiftChoices();
    AttendanceMarkParts::setChoices(m_type, types, labelled(u"Type"_s, types), staffType);
    AttendanceMarkParts::setChoices(m_shift, shifts, labelled(u"Shift"_s, shifts), shift);
    connect(m_type, &QComboBox::activated, this,
            [this] { m_controller->setStaffType(m_type->currentData().toString()); });
    connect(m_shift, &QComboBox::activated, this,
            [this] { m_controller->setShift(m_shift->currentData().toString()); });
    m_date = AttendanceWidgets::dateField(
        u"dateField"_s, content, [this] { return m_controller->day(); },
        [this](const NepaliDateTime &d) { m_controller->setDay(d); });
    strip->addWidget(m_type);
    strip->addWidget(m_shift);
    strip->addWidget(m_date);
    for (QWidget *field : std::initializer_list<QWidget *>{m_type, m_shift})
        field->setFixedHeight(AttendanceWidgets::kFieldHeight);
    auto *holiday = AttendanceMarkParts::outlined(u"markHolidayButton"_s, u"MARK HOLIDAY"_s, kBlue, content);
    auto *allPresent = AttendanceMarkParts::outlined(u"markAllPresentButton"_s, u"MARK ALL PRESENT"_s, kGreen, content);
    connect(allPresent, &QPushButton::clicked, this, [this] { m_controller->bulkMark(u"present"_s); });
    connect(holiday, &QPushButton::clicked, this, [this] { m_controller->bulkMark(u"holiday"_s); });
    strip->addWidget(holiday);
    strip->addWidget(allPresent);
    column->addWidget(stripBox);

    auto *summary = new QHBoxLayout;
    m_counts = AttendanceMarkParts::summaryLine(summary,
                                                {{u"Total"_s, kBlueGrey},
                                                 {u"Present"_s, kGreen},
                                                 {u"Absent"_s, kRed},
                                                 {u"Leave"_s, kOrange},
                                                 {u"Holiday"_s, kBlue}},
                                                content);
    for (qsizetype i = 0; i < m_counts.size(); ++i)
        m_counts.at(i)->setObjectName(u"count_"_s + QString::number(i));
    column->addLayout(summary);

    auto *card = new QFrame(content);
    card->setObjectName(u"tableCard"_s);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(8, 8, 8, 0);
    m_model = new AttendanceTableModel({u"ID"_s, u"STAFF NAME"_s, u"DESIGNATION"_s, u"STATUS"_s}, this);
    QTableView *view = AttendanceWidgets::table(u"markTable"_s, m_model, card);
    auto *buttons = new StatusButtonsDelegate({{u"Present"_s, u"present"_s, kGreen},
                                               {u"Absent"_s, u"absent"_s, kRed},
                                               {u"Leave"_s, u"leave"_s, kOrange},
                                               {u"Holiday"_s, u"holiday"_s, kBlue}},
                                              view);
    view->setItemDelegateForColumn(3, buttons);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
    view->setColumnWidth(3, 350);
    connect(buttons, &StatusButtonsDelegate::statusClicked, this, [this](int row, const QString &value) {
        m_controller->setStatus(m_model->index(row, 0).data(AttendanceTableModel::IdRole).toString(), value);
    });
    cardLayout->addWidget(view, 1);
    m_footer = new AttendanceWidgets::Footer(u"Rows: "_s, false, card);
    connect(m_footer, &AttendanceWidgets::Footer::rowsPerPageChosen, m_controller,
            &StaffAttendanceMarkController::setRowsPerPage);
    connect(m_footer, &AttendanceWidgets::Footer::pageChosen, m_controller,
            &StaffAttendanceMarkController::setPageIndex);
    cardLayout->addWidget(m_footer);
    column->addWidget(card, 1);

    m_messages = new MessageBar(this);
    outer->addWidget(m_messages);

    connect(m_controller, &StaffAttendanceMarkController::changed, this, &StaffAttendanceMarkScreen::refresh);
    connect(m_controller, &StaffAttendanceMarkController::statusChanged, this, [this](const QString &id) {
        m_model->setStatusOf(id, m_controller->statuses().value(id));
        showCounts();
    });
    connect(m_controller, &StaffAttendanceMarkController::loadFailed, this,
            [this](const QString &text) { m_messages->showError(text); });
    connect(m_controller, &StaffAttendanceMarkController::saveFailed, this,
            [this](const QString &text) { m_messages->showError(text); });
    connect(m_controller, &StaffAttendanceMarkController::submitted, this, [this] {
        m_messages->showSuccess(u"Attendance Submitted Successfully"_s);
        QTimer::singleShot(400, this, [this] {
            if (m_onDone)
                m_onDone();
        });
    });
    m_controller->load();
}

void StaffAttendanceMarkScreen::refresh()
{
    const auto *c = m_controller;
    AttendanceMarkParts::setSubmitState(m_submit, c->canSubmit(), c->isSaving());
    m_stack->setCurrentIndex(c->isLoading() ? 0 : 1);
    AttendanceWidgets::fitText(m_date, AttendanceWidgets::dayText(c->day()));
    showCounts();

    QList<AttendanceTableModel::Row> rows;
    for (const StaffModel &s : c->pageRows())
        rows << AttendanceTableModel::Row{s.id,
                                          {s.id.left(3), s.firstName + u' ' + s.lastName,
                                           s.designation.isEmpty() ? u"Staff"_s : s.designation},
                                          c->statuses().value(s.id)};
    m_model->setRows(rows);
    m_footer->update(c->rowsPerPage(), c->pageIndex(), c->pageCount(), 0, 0, 0);
}

void StaffAttendanceMarkScreen::showCounts()
{
    const auto counts = m_controller->counts();
    const QList<int> values{counts.total, counts.present, counts.absent, counts.leave, counts.holiday};
    for (qsizetype i = 0; i < m_counts.size(); ++i)
        m_counts.at(i)->setText(QString::number(values.at(i)));
}
