/*
 * Drives the four Nepali calendar dialogs the way a user does: it shows them, finds their buttons
 * and labels by object name, clicks, and reads back the selection and the drawing style of the day
 * cells. The clock is pinned before each test, because the limit on future days and the month a
 * picker opens on hang on today's date. The dialogs are shown without exec(), so a test goes on
 * while one is open and reads result() after the click that closes it. Clicks on disabled buttons
 * are deliberate: they must leave the shown month and the selection as they were.
 */
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

#include "common/TestMain.h"
#include "component/ExamNepaliDateRangePicker.h"
#include "component/NepaliDatePicker.h"
#include "component/NepaliDateRangePicker.h"
#include "component/NepaliMonthPicker.h"
#include "core/utils/Clock.h"

using namespace Qt::StringLiterals;

namespace {

// Pins "now" to a wall-clock moment in Nepal.
void setNepalNow(const NepaliDateTime &wallClock)
{
    // The wall clock is turned into an instant with Nepal's own offset, so the tests see the same
    // "today" whatever zone the machine is in. Seconds are dropped.
    const QDateTime instant(wallClock.toGregorianDate(),
                            QTime(static_cast<int>(wallClock.hour()), static_cast<int>(wallClock.minute())),
                            QTimeZone(static_cast<int>(NepaliDateTime::kNepalOffsetSeconds)));
    const qint64 micros = instant.toMSecsSinceEpoch() * 1000;
    // The number is captured by value, so time stands still for the whole test.
    Clock::setOverride([micros] { return Clock::TimePoint(std::chrono::microseconds(micros)); });
}

// Looks through all descendants, so a widget may move to another layout as long as it keeps its
// object name. A missing name, or one on another type, ends the program through qFatal, which is
// why callers use the pointer unchecked.
template <typename T>
T *child(QWidget *dialog, const QString &name)
{
    T *w = dialog->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// Day buttons are named by the day of the shown month, so after a month step the same number means
// another date. Look the button up again instead of keeping the pointer.
CalendarDayButton *day(QWidget *dialog, int n)
{
    return child<CalendarDayButton>(dialog, u"day_%1"_s.arg(n));
}

// Sends a real mouse click instead of calling click(), so a disabled widget ignores it as it would
// a user's.
void tap(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

QString text(QWidget *dialog, const QString &labelName)
{
    return child<QLabel>(dialog, labelName)->text();
}

// The text carries the clock as well as the date, as in "2083-08-03 00:00:00.000", so comparing it
// also checks whether a picker kept or cleared the time of day.
QString ymd(const std::optional<NepaliDateTime> &d)
{
    return d ? d->toString() : u"none"_s;
}

} // namespace

// Today is BS 2083-08-15 (Mangsir) 10:00 in Nepal throughout.
class CalendarPickersTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init() before and cleanup() after each test function. The override is global to
    // the program, so it is put back even when a test fails.
    void init() { setNepalNow(NepaliDateTime(2083, 8, 15, 10)); }
    void cleanup() { Clock::setOverride({}); }

    void datePickerOpensOnToday();
    void datePickerPicksPastDaysOnly();
    void datePickerWithLatestDay();
    void datePickerReturnsInitialUnchanged();
    void datePickerStepsMonths();
    void datePickerYearList();
    void datePickerFutureInitialMonth();
    void datePickerStopsAtFirstTableMonth();
    void datePickerStopsAtCallersFirstDay();

    void monthPickerLimits();
    void monthPickerReturnsFirstDay();
    void monthPickerStopsAtFirstTableYear();

    void rangePickerTaps();
    void rangePickerOneDayRange();
    void rangePickerBandAcrossMonths();
    void rangePickerReturnsLocalMidnights();
    void rangePickerRefusesFuture();
    void rangePickerStopsAtFirstTableMonth();

    void examPickerAllowsFutureDays();
    void examPickerWindow();
    void examPickerStartOutsideWindow();
};

// With no initial date nothing is selected: OK stays off, today is outlined but not filled, and
// the next arrow is off because today's month is the last one allowed.
void CalendarPickersTest::datePickerOpensOnToday()
{
    NepaliDatePicker p;
    p.show();
    QCOMPARE(text(&p, u"headlineLabel"_s), u"Select Date"_s);
    QVERIFY(child<QToolButton>(&p, u"yearButton"_s)->text().startsWith(u"2083 BS"_s));
    QCOMPARE(text(&p, u"monthLabel"_s), u"Mangsir"_s);
    QVERIFY(!child<QPushButton>(&p, u"okButton"_s)->isEnabled());
    QVERIFY(!child<QToolButton>(&p, u"nextMonthButton"_s)->isEnabled());
    QVERIFY(child<QToolButton>(&p, u"previousMonthButton"_s)->isEnabled());
    const DayCellStyle today = day(&p, 15)->cellStyle();
    QVERIFY(today.outlined && today.bold && today.enabled);
    QVERIFY(!day(&p, 16)->isEnabled());
    // Sunday first, no header: Mangsir 2083 begins on a Tuesday, third column.
    QCOMPARE(NepaliDateTime(2083, 8, 1).weekday(), 3);
    // A cell and its gap of 2 pixels, so x / pitch gives the column and y / pitch the row, both
    // from 0. Day 1 sits in column 2, day 5 in column 6, and day 6 wraps to column 0 of row 1.
    const int pitch = CalendarDayGrid::kCellSize + 2;
    QCOMPARE(day(&p, 1)->x() / pitch, 2);
    QCOMPARE(day(&p, 1)->y(), 0);
    QCOMPARE(day(&p, 5)->x() / pitch, 6);
    QCOMPARE(day(&p, 6)->x(), 0);
    QCOMPARE(day(&p, 6)->y() / pitch, 1);
}

// A tap selects and updates the headline but leaves the dialog open; OK is what accepts it. Day 20
// is after today's 15th, so its tap selects nothing.
void CalendarPickersTest::datePickerPicksPastDaysOnly()
{
    NepaliDatePicker p;
    p.show();
    tap(day(&p, 20));
    QVERIFY(!p.selectedDate());
    tap(day(&p, 3));
    QCOMPARE(ymd(p.selectedDate()), u"2083-08-03 00:00:00.000"_s);
    QVERIFY(p.isVisible());
    QCOMPARE(text(&p, u"headlineLabel"_s), NepaliDateTime(2083, 8, 3).format(u"EEE, MMM dd"_s));
    QCOMPARE(day(&p, 3)->cellStyle().fill, DayCellStyle::Fill::Solid);
    tap(day(&p, 15)); // today itself is not "after today"
    QCOMPARE(ymd(p.selectedDate()), u"2083-08-15 00:00:00.000"_s);
    tap(child<QPushButton>(&p, u"okButton"_s));
    QCOMPARE(p.result(), int(QDialog::Accepted));
}

// A latest day given by the caller replaces today as the limit, so day 20 and the next month open
// up.
void CalendarPickersTest::datePickerWithLatestDay()
{
    NepaliDatePicker p(std::nullopt, nullptr, NepaliDateTime(2070, 1, 1), NepaliDateTime(2090, 1, 1));
    p.show();
    tap(day(&p, 20));
    QCOMPARE(ymd(p.selectedDate()), u"2083-08-20 00:00:00.000"_s);
    QVERIFY(child<QToolButton>(&p, u"nextMonthButton"_s)->isEnabled());
    // The latest day itself can be picked: with 2090-01-01 as the limit, day 1 is enabled, day 2
    // is not, and there is no next month to go to.
    NepaliDatePicker last(NepaliDateTime(2090, 1, 1), nullptr, NepaliDateTime(2070, 1, 1), NepaliDateTime(2090, 1, 1));
    last.show();
    QVERIFY(day(&last, 1)->isEnabled());
    QVERIFY(!day(&last, 2)->isEnabled());
    QVERIFY(!child<QToolButton>(&last, u"nextMonthButton"_s)->isEnabled());
}

// An initial date counts as a selection, so OK works without a tap and hands back its 14:30. A
// tapped day comes back at midnight instead.
void CalendarPickersTest::datePickerReturnsInitialUnchanged()
{
    const NepaliDateTime initial(2081, 3, 10, 14, 30);
    NepaliDatePicker p(initial);
    p.show();
    QCOMPARE(p.shownMonth(), (CalendarMonth{2081, 3}));
    QCOMPARE(text(&p, u"headlineLabel"_s), initial.format(u"EEE, MMM dd"_s));
    QVERIFY(child<QPushButton>(&p, u"okButton"_s)->isEnabled());
    tap(child<QPushButton>(&p, u"okButton"_s));
    QCOMPARE(p.result(), int(QDialog::Accepted));
    QCOMPARE(ymd(p.selectedDate()), initial.toString());

    NepaliDatePicker cancelled(initial);
    cancelled.show();
    tap(child<QPushButton>(&cancelled, u"cancelButton"_s));
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

// Stepping back from month 1 must carry into the year before, 2081-01 to 2080-12. The selection is
// not tied to the shown month, so day 5 is filled again on return.
void CalendarPickersTest::datePickerStepsMonths()
{
    NepaliDatePicker p(NepaliDateTime(2081, 1, 5));
    p.show();
    auto *previous = child<QToolButton>(&p, u"previousMonthButton"_s);
    auto *next = child<QToolButton>(&p, u"nextMonthButton"_s);
    tap(previous);
    QCOMPARE(p.shownMonth(), (CalendarMonth{2080, 12}));
    QCOMPARE(text(&p, u"monthLabel"_s), u"Chaitra"_s);
    QVERIFY(child<QToolButton>(&p, u"yearButton"_s)->text().startsWith(u"2080 BS"_s));
    tap(next);
    QCOMPARE(p.shownMonth(), (CalendarMonth{2081, 1}));
    QCOMPARE(day(&p, 5)->cellStyle().fill, DayCellStyle::Fill::Solid);
}

void CalendarPickersTest::datePickerYearList()
{
    NepaliDatePicker p(NepaliDateTime(2082, 12, 1));
    p.show();
    tap(child<QToolButton>(&p, u"yearButton"_s));
    auto *list = child<QListWidget>(&p, u"yearList"_s);
    QVERIFY(list->isVisible());
    // The years run from 2000 to today's 2083, both included: 2083 - 2000 + 1 = 84 rows, with row
    // i holding year 2000 + i.
    QCOMPARE(list->count(), 84);
    QCOMPARE(list->item(0)->text(), u"2000"_s);
    QCOMPARE(list->item(83)->text(), u"2083"_s);
    QVERIFY(list->item(82)->font().bold()); // the shown year
    QListWidgetItem *item = list->item(83);
    // A row must be in view before its rectangle can be clicked. visualItemRect() is in viewport
    // coordinates, so the click goes to the viewport and not to the list.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QVERIFY(!list->isVisible());
    // Picking a year keeps the month, here 12, even though that lands past today's month 8. The
    // month is shown with all its days disabled.
    QCOMPARE(p.shownMonth(), (CalendarMonth{2083, 12}));
    for (int d = 1; d <= NepaliDateTime::daysInMonth(2083, 12); ++d)
        QVERIFY(!day(&p, d)->isEnabled());
    // The next arrow is off on today's month itself but stays on here, four months later.
    QVERIFY(child<QToolButton>(&p, u"nextMonthButton"_s)->isEnabled());
}

// A stored date after today must survive being opened and confirmed: its day is drawn filled
// though it can't be tapped, and OK returns it unchanged.
void CalendarPickersTest::datePickerFutureInitialMonth()
{
    NepaliDatePicker p(NepaliDateTime(2083, 10, 5));
    p.show();
    QCOMPARE(p.shownMonth(), (CalendarMonth{2083, 10}));
    QVERIFY(!day(&p, 5)->isEnabled());
    QCOMPARE(day(&p, 5)->cellStyle().fill, DayCellStyle::Fill::Solid);
    tap(child<QPushButton>(&p, u"okButton"_s));
    QCOMPARE(ymd(p.selectedDate()), u"2083-10-05 00:00:00.000"_s);
}

// The calendar can convert dates from 1969-09-18 on, which is 1913-01-01. Two steps back from
// month 11 reach month 9, the third is refused, and within that month day 17 is off while day 18
// works.
void CalendarPickersTest::datePickerStopsAtFirstTableMonth()
{
    NepaliDatePicker p(NepaliDateTime(1969, 11, 5));
    p.show();
    auto *previous = child<QToolButton>(&p, u"previousMonthButton"_s);
    tap(previous);
    tap(previous);
    QCOMPARE(p.shownMonth(), (CalendarMonth{1969, 9}));
    QVERIFY(!previous->isEnabled());
    tap(previous);
    QCOMPARE(p.shownMonth(), (CalendarMonth{1969, 9}));
    QVERIFY(!day(&p, 17)->isEnabled());
    tap(day(&p, 18));
    QCOMPARE(ymd(p.selectedDate()), u"1969-09-18 00:00:00.000"_s);
    QCOMPARE(p.selectedDate()->toGregorianDate(), QDate(1913, 1, 1));
}

// A caller's earliest day: nothing before it, in the grid, the arrows or the year list.
void CalendarPickersTest::datePickerStopsAtCallersFirstDay()
{
    NepaliDatePicker p(NepaliDateTime(2080, 2, 3), nullptr, NepaliDateTime(2080, 1, 10));
    p.show();
    auto *previous = child<QToolButton>(&p, u"previousMonthButton"_s);
    tap(previous);
    QCOMPARE(p.shownMonth(), (CalendarMonth{2080, 1}));
    QVERIFY(!previous->isEnabled());
    tap(previous);
    QCOMPARE(p.shownMonth(), (CalendarMonth{2080, 1}));
    tap(day(&p, 9));
    // Day 9 is a day before the limit, so the initial selection from month 2 is still there after
    // the tap. Day 10, the limit itself, can be picked.
    QCOMPARE(ymd(p.selectedDate()), u"2080-02-03 00:00:00.000"_s);
    tap(day(&p, 10));
    QCOMPARE(ymd(p.selectedDate()), u"2080-01-10 00:00:00.000"_s);
    // The list is filled without being opened, and its first row follows the caller's earliest day
    // instead of the usual 2000.
    auto *years = child<QListWidget>(&p, u"yearList"_s);
    QCOMPARE(years->item(0)->text(), u"2080"_s);
}

// In today's year the months end with today's month, 8; in the year before all twelve are open.
void CalendarPickersTest::monthPickerLimits()
{
    NepaliMonthPicker p(NepaliDateTime(2083, 1, 1));
    p.show();
    QCOMPARE(text(&p, u"yearLabel"_s), u"Year 2083"_s);
    QCOMPARE(child<QAbstractButton>(&p, u"month_1"_s)->text(), u"Baishakh"_s);
    for (int m = 1; m <= 12; ++m)
        QCOMPARE(child<QAbstractButton>(&p, u"month_%1"_s.arg(m))->isEnabled(), m <= 8);
    QVERIFY(!child<QToolButton>(&p, u"nextYearButton"_s)->isEnabled());
    tap(child<QAbstractButton>(&p, u"month_9"_s));
    QVERIFY(p.isVisible());
    // Unlike the date picker's initial date, the month passed in sets the shown year but is no
    // selection: selectedMonth() stays empty until an enabled month is tapped.
    QVERIFY(!p.selectedMonth());

    tap(child<QToolButton>(&p, u"previousYearButton"_s));
    QCOMPARE(p.shownYear(), 2082);
    for (int m = 1; m <= 12; ++m)
        QVERIFY(child<QAbstractButton>(&p, u"month_%1"_s.arg(m))->isEnabled());
    QVERIFY(child<QToolButton>(&p, u"nextYearButton"_s)->isEnabled());
}

// One tap on a month both selects and accepts; there is no OK step. The result is day 1 at
// midnight, so the initial day 20 and its 11:05 leave no trace.
void CalendarPickersTest::monthPickerReturnsFirstDay()
{
    NepaliMonthPicker p(NepaliDateTime(2081, 6, 20, 11, 5));
    p.show();
    tap(child<QAbstractButton>(&p, u"month_11"_s));
    QCOMPARE(p.result(), int(QDialog::Accepted));
    QCOMPARE(ymd(p.selectedMonth()), u"2081-11-01 00:00:00.000"_s);
}

// Month 9 of 1969 is refused here though the date picker shows it: a month stands for its first
// day, and conversion starts only on the 18th of that month. So months 10 to 12 remain.
void CalendarPickersTest::monthPickerStopsAtFirstTableYear()
{
    NepaliMonthPicker p(NepaliDateTime(1970, 1, 1));
    p.show();
    auto *back = child<QToolButton>(&p, u"previousYearButton"_s);
    tap(back);
    QCOMPARE(p.shownYear(), 1969);
    QVERIFY(!back->isEnabled());
    tap(back);
    QCOMPARE(p.shownYear(), 1969);
    // Only months whose first day the calendar can convert.
    for (int m = 1; m <= 12; ++m)
        QCOMPARE(child<QAbstractButton>(&p, u"month_%1"_s.arg(m))->isEnabled(), m >= 10);
}

// The first tap sets the start, a tap before it moves the start, and a later one sets the end.
// Tapping 5, 3, 10 thus gives 3 to 10, never a range that runs backwards.
void CalendarPickersTest::rangePickerTaps()
{
    NepaliDateRangePicker p;
    p.show();
    QCOMPARE(text(&p, u"startLabel"_s), u"---"_s);
    QCOMPARE(text(&p, u"endLabel"_s), u"---"_s);
    QCOMPARE(text(&p, u"monthLabel"_s), u"Mangsir 2083"_s);
    auto *select = child<QPushButton>(&p, u"selectButton"_s);
    QVERIFY(!select->isEnabled());

    tap(day(&p, 5));
    tap(day(&p, 3));
    QCOMPARE(ymd(p.start()), u"2083-08-03 00:00:00.000"_s);
    QVERIFY(!p.end());
    tap(day(&p, 10));
    QCOMPARE(ymd(p.end()), u"2083-08-10 00:00:00.000"_s);
    QCOMPARE(text(&p, u"startLabel"_s), u"03 Mangsir"_s);
    QCOMPARE(text(&p, u"endLabel"_s), u"10 Mangsir"_s);
    for (int d = 1; d <= 12; ++d) {
        // The two ends are solid and the days strictly between them, 4 to 9, are tinted; 1, 2, 11
        // and 12 stay plain.
        const auto expected = (d == 3 || d == 10)  ? DayCellStyle::Fill::Solid
                              : (d > 3 && d < 10) ? DayCellStyle::Fill::Tint
                                                   : DayCellStyle::Fill::None;
        QCOMPARE(day(&p, d)->cellStyle().fill, expected);
    }
    QVERIFY(select->isEnabled());
    // With both ends set, the next tap starts a new range even when it falls inside the old one.
    // The end is cleared, so Select goes off again.
    tap(day(&p, 7));
    QCOMPARE(ymd(p.start()), u"2083-08-07 00:00:00.000"_s);
    QVERIFY(!p.end());
    QVERIFY(!select->isEnabled());
}

// A second tap on the start day closes the range there instead of moving or clearing it, so start
// and end are the same midnight.
void CalendarPickersTest::rangePickerOneDayRange()
{
    NepaliDateRangePicker p;
    p.show();
    tap(day(&p, 4));
    tap(day(&p, 4));
    tap(child<QPushButton>(&p, u"selectButton"_s));
    QCOMPARE(p.result(), int(QDialog::Accepted));
    const auto range = p.range();
    QVERIFY(range);
    QCOMPARE(range->start, range->end);
    QCOMPARE(range->start.time(), QTime(0, 0));
}

// The band is worked out from full dates, not day numbers: 28 to 3 looks backwards by number, yet
// 29 to 31 are tinted in month 1 and days 1 and 2 in month 2.
void CalendarPickersTest::rangePickerBandAcrossMonths()
{
    NepaliDateRangePicker p(NepaliDateTime(2081, 1, 28), NepaliDateTime(2081, 2, 3));
    p.show();
    QCOMPARE(p.shownMonth(), (CalendarMonth{2081, 1}));
    QCOMPARE(day(&p, 27)->cellStyle().fill, DayCellStyle::Fill::None);
    QCOMPARE(day(&p, 28)->cellStyle().fill, DayCellStyle::Fill::Solid);
    for (int d = 29; d <= 31; ++d)
        QCOMPARE(day(&p, d)->cellStyle().fill, DayCellStyle::Fill::Tint);
    tap(child<QToolButton>(&p, u"nextMonthButton"_s));
    QCOMPARE(day(&p, 1)->cellStyle().fill, DayCellStyle::Fill::Tint);
    QCOMPARE(day(&p, 2)->cellStyle().fill, DayCellStyle::Fill::Tint);
    QCOMPARE(day(&p, 3)->cellStyle().fill, DayCellStyle::Fill::Solid);
    QCOMPARE(day(&p, 4)->cellStyle().fill, DayCellStyle::Fill::None);
}

// range() hands out Gregorian times in the machine's zone, not Nepal's. 2081-01-01 is 2024-04-13,
// so day 5 is four days on, 2024-04-17. The first tap replaces the complete initial range.
void CalendarPickersTest::rangePickerReturnsLocalMidnights()
{
    NepaliDateRangePicker p(NepaliDateTime(2081, 1, 10), NepaliDateTime(2081, 1, 12));
    p.show();
    tap(day(&p, 1));
    tap(day(&p, 5));
    tap(child<QPushButton>(&p, u"selectButton"_s));
    const auto range = p.range();
    QVERIFY(range);
    QCOMPARE(range->start, QDateTime(QDate(2024, 4, 13), QTime(0, 0)));
    QCOMPARE(range->end, QDateTime(QDate(2024, 4, 17), QTime(0, 0)));
    QCOMPARE(range->start.timeSpec(), Qt::LocalTime);

    // Initial values left alone keep their clock.
    NepaliDateRangePicker kept(NepaliDateTime(2081, 1, 1, 9, 30), NepaliDateTime(2081, 1, 2));
    // range() needs neither a tap nor an accepted dialog when both ends were passed in, and the
    // 9:30 comes through the conversion.
    QCOMPARE(kept.range()->start.time(), QTime(9, 30));
}

void CalendarPickersTest::rangePickerRefusesFuture()
{
    NepaliDateRangePicker p;
    p.show();
    QVERIFY(!child<QToolButton>(&p, u"nextMonthButton"_s)->isEnabled());
    QVERIFY(!day(&p, 16)->isEnabled());
    // A refused day is also greyed, so it can be told from an open one before it is tapped.
    QCOMPARE(day(&p, 16)->cellStyle().text, QColor(0x9E, 0x9E, 0x9E));
    tap(day(&p, 16));
    QVERIFY(!p.start());
    QCOMPARE(day(&p, 15)->cellStyle().outlined, true);

    // A start in a later month opens there, but stepping further is refused.
    NepaliDateRangePicker later(NepaliDateTime(2083, 10, 1));
    later.show();
    tap(child<QToolButton>(&later, u"nextMonthButton"_s));
    QCOMPARE(later.shownMonth(), (CalendarMonth{2083, 10}));
}

// The same first month as in the date picker: one step back from month 10 reaches 9, where day 1
// comes before the first convertible day and 18 is that day.
void CalendarPickersTest::rangePickerStopsAtFirstTableMonth()
{
    NepaliDateRangePicker p(NepaliDateTime(1969, 10, 5));
    p.show();
    auto *previous = child<QToolButton>(&p, u"previousMonthButton"_s);
    tap(previous);
    QCOMPARE(p.shownMonth(), (CalendarMonth{1969, 9}));
    QVERIFY(!previous->isEnabled());
    tap(previous);
    QCOMPARE(p.shownMonth(), (CalendarMonth{1969, 9}));
    QVERIFY(!day(&p, 1)->isEnabled());
    QVERIFY(day(&p, 18)->isEnabled());
}

// Exams are planned ahead, so today sets no limit here. The start picked in month 8 must outlive
// the step to month 9, where the second tap sets the end.
void CalendarPickersTest::examPickerAllowsFutureDays()
{
    ExamNepaliDateRangePicker p;
    p.show();
    QVERIFY(day(&p, 20)->isEnabled());
    tap(day(&p, 20));
    tap(child<QToolButton>(&p, u"nextMonthButton"_s));
    QCOMPARE(p.shownMonth(), (CalendarMonth{2083, 9}));
    tap(day(&p, 2));
    QCOMPARE(ymd(p.start()), u"2083-08-20 00:00:00.000"_s);
    QCOMPARE(ymd(p.end()), u"2083-09-02 00:00:00.000"_s);
    tap(child<QPushButton>(&p, u"selectButton"_s));
    QCOMPARE(p.result(), int(QDialog::Accepted));
    QCOMPARE(p.range()->end.date(), NepaliDateTime(2083, 9, 2).toGregorianDate());
}

// The year box holds 2070 to 2093, so 2093 - 2070 + 1 = 24 entries, and the arrows go off at the
// first and last month of that window.
void CalendarPickersTest::examPickerWindow()
{
    ExamNepaliDateRangePicker p(NepaliDateTime(2070, 1, 5));
    p.show();
    auto *combo = child<QComboBox>(&p, u"yearCombo"_s);
    QCOMPARE(combo->count(), 24);
    QCOMPARE(combo->itemText(0), u"2070"_s);
    QCOMPARE(combo->itemText(23), u"2093"_s);
    QCOMPARE(combo->currentText(), u"2070"_s);
    QCOMPARE(text(&p, u"monthLabel"_s), u"Baishakh"_s);
    QVERIFY(!child<QToolButton>(&p, u"previousMonthButton"_s)->isEnabled());

    combo->setCurrentIndex(23);
    // QComboBox sends activated() for a user's choice and not for setCurrentIndex(), so the test
    // sends it itself. The month stays at 1 when the year changes.
    emit combo->activated(23);
    QCOMPARE(p.shownMonth(), (CalendarMonth{2093, 1}));
    ExamNepaliDateRangePicker last(NepaliDateTime(2093, 12, 1));
    last.show();
    QVERIFY(!child<QToolButton>(&last, u"nextMonthButton"_s)->isEnabled());
    QVERIFY(child<QToolButton>(&last, u"previousMonthButton"_s)->isEnabled());
}

// A start before the window is still shown, but its year has no entry in the box, so the index is
// -1. Both arrows do nothing at 2069-05, because months 4 and 6 of that year lie outside too.
void CalendarPickersTest::examPickerStartOutsideWindow()
{
    ExamNepaliDateRangePicker p(NepaliDateTime(2069, 5, 10));
    p.show();
    QCOMPARE(p.shownMonth(), (CalendarMonth{2069, 5}));
    auto *combo = child<QComboBox>(&p, u"yearCombo"_s);
    QCOMPARE(combo->findText(u"2069"_s), -1);
    QCOMPARE(combo->currentIndex(), -1);
    tap(child<QToolButton>(&p, u"previousMonthButton"_s));
    tap(child<QToolButton>(&p, u"nextMonthButton"_s));
    QCOMPARE(p.shownMonth(), (CalendarMonth{2069, 5}));

    ExamNepaliDateRangePicker chaitra(NepaliDateTime(2069, 12, 1));
    chaitra.show();
    // From 2069-12 the next month is 2070-01, the first of the window, so this step is taken and
    // the box finds its year again.
    tap(child<QToolButton>(&chaitra, u"nextMonthButton"_s));
    QCOMPARE(chaitra.shownMonth(), (CalendarMonth{2070, 1}));
    QCOMPARE(child<QComboBox>(&chaitra, u"yearCombo"_s)->currentText(), u"2070"_s);
}

// Defines main(). The moc output is included below it because a Q_OBJECT class in a .cpp file
// needs its meta-object code in the same unit; QTest finds the test slots through it.
KOLVANE_TEST_MAIN(CalendarPickersTest)
#include "tst_calendar_pickers.moc"
