/*
 * Lets the user choose a start and an end day in BS and hands them back as a Gregorian range.
 * PastDays refuses days after today and shows the year beside the month name; ExamDays accepts
 * later days and adds a year combo limited to a window of years. Clicks and arrows change the two
 * ends or the month in view and then call refresh, which updates labels, arrows, combo and grid
 * from those members. A range comes out only once both ends are set, and the Select button waits
 * for the same condition.
 */
#include "component/NepaliDateRangePicker.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/ExamNepaliDateRangePicker.h"
#include "core/theme/AppTheme.h"
#include "core/utils/NepaliDateFormat.h"

// Without a mode the picker works in PastDays; pick comes through here, so it too offers no day
// after today.
NepaliDateRangePicker::NepaliDateRangePicker(std::optional<NepaliDateTime> start, std::optional<NepaliDateTime> end,
                                             QWidget *parent)
    : NepaliDateRangePicker(Mode::PastDays, std::move(start), std::move(end), parent)
{
}

// Opens on the month of the start date, or on today's month when there is none; an end date given
// alone does not move the view. m_view reads m_start and m_today, so both must be declared before
// it in the class.
NepaliDateRangePicker::NepaliDateRangePicker(Mode mode, std::optional<NepaliDateTime> start,
                                             std::optional<NepaliDateTime> end, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_today(NepaliDateTime::now()), m_start(std::move(start)), m_end(std::move(end)),
      m_view((m_start ? CalendarMonth::of(*m_start) : CalendarMonth::of(m_today)).stepped(0).clamped())
{
    setObjectName(QStringLiteral("nepaliDateRangePicker"));
    setWindowTitle(QStringLiteral("Select Date Range"));
    setStyleSheet(CalendarColors::dialogStyleSheet());
    // The window has to be set before buildUi, which fills the year combo from it. Its upper end
    // is a fixed number of years past today's, cut off at the last year NepaliDateTime allows.
    if (m_mode == Mode::ExamDays) {
        m_firstWindowYear = ExamNepaliDateRangePicker::kFirstYear;
        m_lastWindowYear = static_cast<int>(
            std::min<qint64>(m_today.year() + ExamNepaliDateRangePicker::kYearsAhead, NepaliDateTime::kLastYear));
    }
    buildUi();
    refresh();
}

std::optional<GregorianDateRange> NepaliDateRangePicker::pick(QWidget *parent, std::optional<NepaliDateTime> start,
                                                              std::optional<NepaliDateTime> end)
{
    NepaliDateRangePicker dialog(std::move(start), std::move(end), parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.range();
}

// Nothing while either end is missing. The end is converted in the same way as the start and is
// not moved to the close of its day.
std::optional<GregorianDateRange> NepaliDateRangePicker::range() const
{
    if (!m_start || !m_end)
        return std::nullopt;
    return GregorianDateRange{m_start->toDateTime(), m_end->toDateTime()};
}

void NepaliDateRangePicker::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setStyleSheet(QStringLiteral("QFrame#header { background: %1; } QFrame#header QLabel { color: white; }")
                              .arg(AppTheme::primary().name()));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(24, 16, 24, 16);
    // Builds a caption with its value label below. The layout returned has no parent yet;
    // addLayout on the header takes it over.
    const auto column = [header](const QString &title, QLabel *value) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        QLabel *caption = calendarLabel(QString(), title, 12, false, header);
        caption->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 190);"));
        box->addWidget(caption);
        box->addWidget(value);
        return box;
    };
    m_startLabel = calendarLabel(QStringLiteral("startLabel"), QString(), 20, true, header);
    m_endLabel = calendarLabel(QStringLiteral("endLabel"), QString(), 20, true, header);
    headerLayout->addLayout(column(QStringLiteral("Start Date"), m_startLabel), 1);
    headerLayout->addWidget(calendarLabel(QString(), QStringLiteral("→"), 20, false, header), 0, Qt::AlignBottom);
    headerLayout->addSpacing(16);
    headerLayout->addLayout(column(QStringLiteral("End Date"), m_endLabel), 1);
    root->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 8);
    body->setSpacing(8);
    auto *bar = new QHBoxLayout;
    m_previous = calendarArrowButton(QStringLiteral("previousMonthButton"), QStringLiteral("‹"),
                             QStringLiteral("Previous month"), this);
    m_next = calendarArrowButton(QStringLiteral("nextMonthButton"), QStringLiteral("›"), QStringLiteral("Next month"), this);
    m_monthLabel = calendarLabel(QStringLiteral("monthLabel"), QString(), 16, true, this);
    bar->addWidget(m_previous);
    bar->addStretch(1);
    bar->addWidget(m_monthLabel);
    // The combo exists only in ExamDays. m_yearCombo must not be touched in PastDays, which is why
    // refresh uses it only in its other branch.
    if (m_mode == Mode::ExamDays) {
        m_yearCombo = new QComboBox(this);
        m_yearCombo->setObjectName(QStringLiteral("yearCombo"));
        for (int y = m_firstWindowYear; y <= m_lastWindowYear; ++y)
            m_yearCombo->addItem(QString::number(y), y);
        bar->addSpacing(8);
        bar->addWidget(m_yearCombo);
        // activated comes only from a choice by the user, not from setCurrentIndex, so refresh can
        // set the year without calling chooseYear again.
        connect(m_yearCombo, &QComboBox::activated, this,
                [this](int index) { chooseYear(m_yearCombo->itemData(index).toInt()); });
    }
    bar->addStretch(1);
    bar->addWidget(m_next);
    body->addLayout(bar);
    m_grid = new CalendarDayGrid(this);
    body->addWidget(m_grid, 0, Qt::AlignHCenter);

    m_select = addCalendarDialogButtons(this, body, QStringLiteral("Cancel"), QStringLiteral("selectButton"),
                                        QStringLiteral("Select"));
    root->addLayout(body);

    connect(m_previous, &QToolButton::clicked, this, [this] { stepMonth(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { stepMonth(1); });
    connect(m_grid, &CalendarDayGrid::dayClicked, this, &NepaliDateRangePicker::onDateClick);
}

// Gives day and month without the year; dashes stand for an end not chosen yet.
QString NepaliDateRangePicker::dateLabel(const std::optional<NepaliDateTime> &date)
{
    if (!date)
        return QStringLiteral("---");
    return date->format(QStringLiteral("dd MMMM"));
}

DayCellStyle NepaliDateRangePicker::styleOf(const NepaliDateTime &day) const
{
    DayCellStyle s;
    // Only PastDays has days that cannot be picked; in ExamDays the whole grid stays enabled.
    const bool future = m_mode == Mode::PastDays && day.isAfter(m_today);
    const bool isStart = m_start && m_start->isSameDay(day);
    const bool isEnd = m_end && m_end->isSameDay(day);
    // Leaves out both ends, which get the solid fill. A range from 5 to 9 has 5 and 9 solid and 6,
    // 7 and 8 tinted; with one end missing nothing is tinted.
    const bool between = m_start && m_end && day.isAfter(*m_start) && day.isBefore(*m_end);
    const bool today = m_today.isSameDay(day);
    s.enabled = !future;
    s.fill = (isStart || isEnd) ? DayCellStyle::Fill::Solid
                                : (between ? DayCellStyle::Fill::Tint : DayCellStyle::Fill::None);
    s.outlined = today && !isStart && !isEnd;
    s.outlineWidth = 1.5;
    // The order decides where cases overlap: a disabled day is muted even when it is an end, and
    // today is white rather than in the primary colour when it is an end.
    if (future)
        s.text = CalendarColors::muted();
    else if (isStart || isEnd)
        s.text = Qt::white;
    else if (today)
        s.text = CalendarColors::primary();
    else
        s.text = Qt::black;
    s.bold = isStart || isEnd || today;
    return s;
}

// Checks the month a step would lead to, not the one in view, so stepMonth does not rely on the
// arrows being disabled.
bool NepaliDateRangePicker::canStep(int delta) const
{
    const CalendarMonth target = m_view.stepped(delta);
    if (target < CalendarMonth::first() || target > CalendarMonth::last())
        return false;
    // A step back needs no test against today, so a view that opened on a later month can still
    // return. With today in 2082-03, a step from 2082-02 to 2082-03 is allowed and one on to
    // 2082-04 is not.
    if (m_mode == Mode::PastDays)
        return delta < 0 || target <= CalendarMonth::of(m_today);
    return target.year >= m_firstWindowYear && target.year <= m_lastWindowYear;
}

void NepaliDateRangePicker::refresh()
{
    m_startLabel->setText(dateLabel(m_start));
    m_endLabel->setText(dateLabel(m_end));
    const QString monthName = NepaliDateFormat::monthName(m_view.month);
    if (m_mode == Mode::PastDays) {
        m_monthLabel->setText(monthName + QLatin1Char(' ') + QString::number(m_view.year));
        m_previous->setEnabled(m_view > CalendarMonth::first());
        m_next->setEnabled(m_view != CalendarMonth::of(m_today) && m_view < CalendarMonth::last());
    } else {
        m_monthLabel->setText(monthName);
        // The window is counted in whole years, so the arrows stop at month 1 of its first year
        // and month 12 of its last, or sooner where the calendar itself ends.
        m_previous->setEnabled(!(m_view.year <= m_firstWindowYear && m_view.month == 1)
                               && m_view > CalendarMonth::first());
        m_next->setEnabled(!(m_view.year >= m_lastWindowYear && m_view.month == 12)
                           && m_view < CalendarMonth::last());
        // refresh also runs as the result of a choice in this combo, so its signals are held back
        // while the index is set from m_view.
        const QSignalBlocker blocker(m_yearCombo);
        const int index = m_yearCombo->findData(m_view.year);
        // A year outside the window (an initial start there) shows as a placeholder.
        m_yearCombo->setPlaceholderText(index < 0 ? QString::number(m_view.year) : QString());
        // findData gives -1 for a year not in the list; setting that clears the current item,
        // which lets the placeholder show.
        m_yearCombo->setCurrentIndex(index);
    }
    m_grid->showMonth(m_view, [this](const NepaliDateTime &day) { return styleOf(day); });
    // The same condition as in range(), so Select is enabled only when there is a range to return.
    m_select->setEnabled(m_start && m_end);
}

void NepaliDateRangePicker::stepMonth(int delta)
{
    if (!canStep(delta))
        return;
    m_view = m_view.stepped(delta);
    refresh();
}

void NepaliDateRangePicker::chooseYear(int year)
{
    // Keeps the month while the year changes, and clamps the result to the calendar's limits. The
    // chosen start and end stay as they are, so a range can reach across years.
    m_view = CalendarMonth{year, m_view.month}.clamped();
    refresh();
}

void NepaliDateRangePicker::onDateClick(int day)
{
    const NepaliDateTime date(m_view.year, m_view.month, day);
    // Repeats the rule from styleOf, so a day after today is turned away here as well.
    if (m_mode == Mode::PastDays && date.isAfter(m_today))
        return;
    // A click starts a new range when there is no start or the last range is complete; otherwise
    // it moves the start back or sets the end. Clicks on 10 and 15 give 10 to 15, then 12 begins
    // afresh with no end, 8 moves the start to 8, and 8 again gives a range of one day. An end set
    // by a click is therefore not before its start.
    if (!m_start || m_end) {
        m_start = date;
        m_end.reset();
    } else if (date.isBefore(*m_start)) {
        m_start = date;
    } else {
        m_end = date;
    }
    refresh();
}
