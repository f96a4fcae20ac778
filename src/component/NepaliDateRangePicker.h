#pragma once

#include <optional>

#include <QDateTime>
#include <QDialog>

#include "component/CalendarDayGrid.h"
#include "core/utils/NepaliDateTime.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

// A picked span as local Gregorian date-times (midnight for days picked in the grid).
struct GregorianDateRange {
    QDateTime start;
    QDateTime end;
};

// Modal dialog for a span of past or present BS days. The first tap sets the
// start, the next the end (or a new start before the old one). Today is fixed
// when the dialog opens. UI thread only.
class NepaliDateRangePicker : public QDialog {
    Q_OBJECT
public:
    explicit NepaliDateRangePicker(std::optional<NepaliDateTime> start = std::nullopt,
                                   std::optional<NepaliDateTime> end = std::nullopt, QWidget *parent = nullptr);

    // Opens the dialog and waits; nothing when cancelled.
    static std::optional<GregorianDateRange> pick(QWidget *parent, std::optional<NepaliDateTime> start = std::nullopt,
                                                  std::optional<NepaliDateTime> end = std::nullopt);

    std::optional<NepaliDateTime> start() const { return m_start; }
    std::optional<NepaliDateTime> end() const { return m_end; }
    // The answer "Select" gives: both ends converted, or nothing while one is unset.
    std::optional<GregorianDateRange> range() const;
    CalendarMonth shownMonth() const { return m_view; }
    const NepaliDateTime &today() const { return m_today; }

protected:
    enum class Mode { PastDays, ExamDays };
    NepaliDateRangePicker(Mode mode, std::optional<NepaliDateTime> start, std::optional<NepaliDateTime> end,
                          QWidget *parent);

private:
    void buildUi();
    void refresh();
    void stepMonth(int delta);
    bool canStep(int delta) const;
    void chooseYear(int year);
    void onDateClick(int day);
    DayCellStyle styleOf(const NepaliDateTime &day) const;
    static QString dateLabel(const std::optional<NepaliDateTime> &date);

    Mode m_mode;
    NepaliDateTime m_today;
    std::optional<NepaliDateTime> m_start;
    std::optional<NepaliDateTime> m_end;
    CalendarMonth m_view;
    int m_firstWindowYear = 0;
    int m_lastWindowYear = 0;

    QLabel *m_startLabel = nullptr;
    QLabel *m_endLabel = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_monthLabel = nullptr;
    QComboBox *m_yearCombo = nullptr;
    CalendarDayGrid *m_grid = nullptr;
    QPushButton *m_select = nullptr;
};
