#pragma once

#include <optional>

#include <QDialog>

#include "component/CalendarDayGrid.h"
#include "core/utils/NepaliDateTime.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

// Modal dialog for one BS day. Today is fixed when the dialog opens; days after
// `last` (today unless a caller gives one) cannot be picked, nor days before
// `first` when a caller gives one. UI thread only.
class NepaliDatePicker : public QDialog {
    Q_OBJECT
public:
    explicit NepaliDatePicker(std::optional<NepaliDateTime> initial = std::nullopt, QWidget *parent = nullptr,
                              std::optional<NepaliDateTime> first = std::nullopt,
                              std::optional<NepaliDateTime> last = std::nullopt);

    // Opens the dialog and waits; nothing when cancelled. A day picked in the
    // grid has a zero clock; an initial date confirmed unchanged comes back as given.
    static std::optional<NepaliDateTime> pick(QWidget *parent, std::optional<NepaliDateTime> initial = std::nullopt,
                                              std::optional<NepaliDateTime> first = std::nullopt,
                              std::optional<NepaliDateTime> last = std::nullopt);

    std::optional<NepaliDateTime> selectedDate() const { return m_selected; }
    CalendarMonth shownMonth() const { return m_view; }
    const NepaliDateTime &today() const { return m_today; }

private:
    void buildUi();
    void refresh();
    void stepMonth(int delta);
    void setYearListOpen(bool open);
    void chooseYear(int year);
    void onDateClick(int day);
    DayCellStyle styleOf(const NepaliDateTime &day) const;
    bool pickable(const NepaliDateTime &day) const;
    CalendarMonth firstMonth() const;

    NepaliDateTime m_today;
    std::optional<NepaliDateTime> m_first;
    NepaliDateTime m_last;
    std::optional<NepaliDateTime> m_selected;
    CalendarMonth m_view;
    bool m_yearListOpen = false;

    QToolButton *m_yearButton = nullptr;
    QLabel *m_headline = nullptr;
    QStackedWidget *m_pages = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_monthLabel = nullptr;
    CalendarDayGrid *m_grid = nullptr;
    QListWidget *m_yearList = nullptr;
    QPushButton *m_ok = nullptr;
};
