#pragma once

#include <functional>

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include "core/utils/NepaliDateTime.h"

class QGridLayout;

// A shown BS month and the stepping rules every picker shares, bounded by the
// months the calendar table covers (BS 1969 Poush to BS 2250 Chaitra).
struct CalendarMonth {
    int year;
    int month;

    CalendarMonth stepped(int delta) const;
    bool operator==(const CalendarMonth &) const = default;
    auto operator<=>(const CalendarMonth &) const = default;

    static CalendarMonth of(const NepaliDateTime &d)
    {
        return {static_cast<int>(d.year()), static_cast<int>(d.month())};
    }
    static CalendarMonth first() { return {NepaliDateTime::kFirstYear, NepaliDateTime::kFirstMonthOfFirstYear}; }
    static CalendarMonth last() { return {NepaliDateTime::kLastYear, 12}; }
    // The nearest month the table can draw.
    CalendarMonth clamped() const;
    // Whether the day is one the table can convert.
    static bool containsDay(int year, int month, int day);
};

// How one day cell is drawn.
struct DayCellStyle {
    enum class Fill { None, Solid, Tint };
    bool enabled = true;
    Fill fill = Fill::None;
    bool outlined = false;
    qreal outlineWidth = 1.0;
    QColor text;
    bool bold = false;
};

// One round day cell of a picker's grid.
class CalendarDayButton : public QAbstractButton {
    Q_OBJECT
public:
    CalendarDayButton(int day, const DayCellStyle &style, QWidget *parent);
    int day() const { return m_day; }
    const DayCellStyle &cellStyle() const { return m_style; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_day;
    DayCellStyle m_style;
};

// The day grid of one month: seven columns, Sunday first, one button per day
// named "day_<n>". UI thread only.
class CalendarDayGrid : public QWidget {
    Q_OBJECT
public:
    using Styler = std::function<DayCellStyle(const NepaliDateTime &day)>;

    explicit CalendarDayGrid(QWidget *parent = nullptr);

    void showMonth(CalendarMonth month, const Styler &styler);
    CalendarDayButton *dayButton(int day) const;

    static constexpr int kCellSize = 40;

signals:
    void dayClicked(int day);

private:
    QGridLayout *m_layout = nullptr;
    QList<CalendarDayButton *> m_buttons;
};

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QToolButton;

// The pickers' month and year arrows.
QToolButton *calendarArrowButton(const QString &name, const QString &glyph, const QString &tip, QWidget *parent);
// A picker's label in its own type size.
QLabel *calendarLabel(const QString &name, const QString &text, int pixelSize, bool bold, QWidget *parent);
// Adds a picker's closing row to `layout`: a flat cancel button that rejects
// the dialog and a flat default button that accepts it, which is returned.
QPushButton *addCalendarDialogButtons(QDialog *dialog, QBoxLayout *layout, const QString &cancelText,
                                      const QString &acceptName, const QString &acceptText);

// Colours the pickers share.
namespace CalendarColors {
QColor primary();
QColor tint(); // primary at 10 %
QColor dark();
QColor muted();
// Style sheet for a picker dialog: a disabled text button must read as disabled.
QString dialogStyleSheet();
} // namespace CalendarColors
