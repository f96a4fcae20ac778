/*
 * Lets the user choose one BS day from a month grid, with a year list that can take the grid's
 * place. The state is the selected day, the month in view and whether the year list is open;
 * clicks change that state and then call refresh, which brings the widgets into line with it. The
 * bounds enter twice: styleOf greys out days that cannot be picked, and onDateClick refuses them
 * again. pick wraps the whole exchange, from opening the dialog to handing back the day.
 */
#include "component/NepaliDatePicker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/AppTheme.h"
#include "core/utils/NepaliDateFormat.h"
#include "core/theme/IconFont.h"

constexpr auto kCaretUpIcon = static_cast<IconFont::Icon>(0xf0d8);
constexpr auto kCaretDownIcon = static_cast<IconFont::Icon>(0xf0d7);

namespace {

// Lowest year offered in the year list; the month arrows go by firstMonth() instead.
constexpr int kFirstListedYear = 2000;

} // namespace

// The initialisers lean on the order in which the members are declared: m_last falls back to
// m_today, and m_view is taken from m_selected or, without one, from m_today. Moving m_view or
// m_last above those in the class would read them before they are set. buildUi must come before
// refresh, which writes to the widgets it creates.
NepaliDatePicker::NepaliDatePicker(std::optional<NepaliDateTime> initial, QWidget *parent,
                                   std::optional<NepaliDateTime> first, std::optional<NepaliDateTime> last)
    : QDialog(parent), m_today(NepaliDateTime::now()), m_first(std::move(first)), m_last(last.value_or(m_today)),
      m_selected(std::move(initial)),
      m_view((m_selected ? CalendarMonth::of(*m_selected) : CalendarMonth::of(m_today)).stepped(0).clamped())
{
    setObjectName(QStringLiteral("nepaliDatePicker"));
    setWindowTitle(QStringLiteral("Select Date"));
    setStyleSheet(CalendarColors::dialogStyleSheet());
    buildUi();
    refresh();
}

std::optional<NepaliDateTime> NepaliDatePicker::pick(QWidget *parent, std::optional<NepaliDateTime> initial,
                                                     std::optional<NepaliDateTime> first,
                                                     std::optional<NepaliDateTime> last)
{
    NepaliDatePicker dialog(std::move(initial), parent, std::move(first), std::move(last));
    // Closing the dialog or cancelling gives nothing, even when a day had been clicked, because
    // the selection is read only after an accepted exec.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedDate();
}

void NepaliDatePicker::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setStyleSheet(QStringLiteral("QFrame#header { background: %1; }"
                                         "QFrame#header QLabel, QFrame#header QToolButton { color: white; border: none; }")
                              .arg(AppTheme::primary().name()));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(24, 16, 24, 18);
    headerLayout->setSpacing(6);
    m_yearButton = new QToolButton(header);
    m_yearButton->setObjectName(QStringLiteral("yearButton"));
    m_yearButton->setAutoRaise(true);
    // The caret after the year, as a menu's would be.
    m_yearButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Qt puts the icon before the text in reading direction, so right-to-left is what moves the
    // caret behind the year.
    m_yearButton->setLayoutDirection(Qt::RightToLeft);
    m_yearButton->setCursor(Qt::PointingHandCursor);
    m_yearButton->setToolTip(QStringLiteral("Choose a year"));
    QFont yearFont = m_yearButton->font();
    yearFont.setPixelSize(15);
    yearFont.setWeight(QFont::Medium);
    m_yearButton->setFont(yearFont);
    m_headline = calendarLabel(QStringLiteral("headlineLabel"), QString(), 28, true, header);
    headerLayout->addWidget(m_yearButton, 0, Qt::AlignLeft);
    headerLayout->addWidget(m_headline);
    root->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 8);
    body->setSpacing(8);
    m_pages = new QStackedWidget(this);

    auto *monthPage = new QWidget(m_pages);
    auto *monthLayout = new QVBoxLayout(monthPage);
    monthLayout->setContentsMargins(0, 0, 0, 0);
    monthLayout->setSpacing(8);
    auto *bar = new QHBoxLayout;
    m_previous = calendarArrowButton(QStringLiteral("previousMonthButton"), QStringLiteral("‹"),
                             QStringLiteral("Previous month"), monthPage);
    m_next = calendarArrowButton(QStringLiteral("nextMonthButton"), QStringLiteral("›"), QStringLiteral("Next month"),
                         monthPage);
    m_monthLabel = calendarLabel(QStringLiteral("monthLabel"), QString(), 16, true, monthPage);
    m_monthLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_previous);
    bar->addWidget(m_monthLabel, 1);
    bar->addWidget(m_next);
    monthLayout->addLayout(bar);
    m_grid = new CalendarDayGrid(monthPage);
    monthLayout->addWidget(m_grid, 0, Qt::AlignHCenter);
    // The month page has to be added first: refresh takes index 0 for the month and 1 for the year
    // list, and the end of buildUi measures page 0 for the list's height.
    m_pages->addWidget(monthPage);

    m_yearList = new QListWidget(m_pages);
    m_yearList->setObjectName(QStringLiteral("yearList"));
    m_yearList->setFrameShape(QFrame::NoFrame);
    m_yearList->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"
                                             "QListWidget::item { padding: 8px; }"
                                             "QListWidget::item:hover { background: %1; }")
                                  .arg(AppTheme::css(CalendarColors::tint())));
    // The list runs from the later of kFirstListedYear and the year of m_first up to the year of
    // m_last. With m_first in 2079 and m_last in 2082 it holds four years; with m_first in 1990 it
    // starts at 2000.
    const qint64 firstYear = m_first ? std::max<qint64>(kFirstListedYear, m_first->year()) : kFirstListedYear;
    for (qint64 y = firstYear; y <= m_last.year(); ++y) {
        auto *item = new QListWidgetItem(QString::number(y), m_yearList);
        item->setTextAlignment(Qt::AlignCenter);
        item->setData(Qt::UserRole, static_cast<int>(y));
    }
    m_pages->addWidget(m_yearList);
    body->addWidget(m_pages);

    m_ok = addCalendarDialogButtons(this, body, QStringLiteral("CANCEL"), QStringLiteral("okButton"),
                                    QStringLiteral("OK"));
    root->addLayout(body);

    connect(m_yearButton, &QToolButton::clicked, this, [this] { setYearListOpen(!m_yearListOpen); });
    connect(m_previous, &QToolButton::clicked, this, [this] { stepMonth(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { stepMonth(1); });
    connect(m_grid, &CalendarDayGrid::dayClicked, this, &NepaliDatePicker::onDateClick);
    connect(m_yearList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseYear(item->data(Qt::UserRole).toInt()); });

    // The year list takes the grid's place and size.
    m_yearList->setFixedHeight(m_pages->widget(0)->sizeHint().height());
}

// The one test for whether a day may be chosen. styleOf and onDateClick both use it, so what looks
// disabled and what a click refuses stay the same.
bool NepaliDatePicker::pickable(const NepaliDateTime &day) const
{
    return !day.isAfter(m_last) && !(m_first && day.isBefore(*m_first));
}

// Earliest month the view may be moved to: the month of m_first, but not before the calendar's own
// first month. The previous arrow, stepMonth and chooseYear all rely on it.
CalendarMonth NepaliDatePicker::firstMonth() const
{
    return m_first ? std::max(CalendarMonth::first(), CalendarMonth::of(*m_first)) : CalendarMonth::first();
}

DayCellStyle NepaliDatePicker::styleOf(const NepaliDateTime &day) const
{
    DayCellStyle s;
    // Despite its name this also covers days before m_first.
    const bool future = !pickable(day);
    const bool selected = m_selected && m_selected->isSameDay(day);
    const bool today = m_today.isSameDay(day);
    s.enabled = !future;
    s.fill = selected ? DayCellStyle::Fill::Solid : DayCellStyle::Fill::None;
    s.outlined = today && !selected;
    // Muted text wins over white, so an initial date outside the bounds keeps its solid fill but
    // has the text of a disabled day. Today loses its outline when selected, since the fill
    // already marks it, but stays bold.
    s.text = future ? CalendarColors::muted() : (selected ? QColor(Qt::white) : CalendarColors::dark());
    s.bold = selected || today;
    return s;
}

// Rebuilds what is shown from the members alone, so it can be called after any change and as often
// as needed. A method that changes the selection, the view or the year list's state has to end
// with it.
void NepaliDatePicker::refresh()
{
    m_yearButton->setText(QStringLiteral("%1 BS").arg(m_view.year));
    m_yearButton->setIcon(IconFont::icon(m_yearListOpen ? kCaretUpIcon : kCaretDownIcon, 12,
                                         Qt::white));
    QString headline = QStringLiteral("Select Date");
    if (m_selected) {
        // If the pattern with weekday and month name makes format throw an AppError, the header
        // falls back to the date in digits instead of letting the exception out of a click
        // handler.
        try {
            headline = m_selected->format(QStringLiteral("EEE, MMM dd"));
        } catch (const AppError &) {
            headline = m_selected->format(QStringLiteral("yyyy-MM-dd"));
        }
    }
    m_headline->setText(headline);
    m_pages->setCurrentIndex(m_yearListOpen ? 1 : 0);
    m_monthLabel->setText(NepaliDateFormat::monthName(m_view.month));
    m_previous->setEnabled(m_view > firstMonth());
    m_next->setEnabled(m_view != CalendarMonth::of(m_last) && m_view < CalendarMonth::last());
    m_grid->showMonth(m_view, [this](const NepaliDateTime &day) { return styleOf(day); });
    // Keeps OK out of reach until there is a day to return.
    m_ok->setEnabled(m_selected.has_value());

    // Each item is styled again on every refresh, because the year last marked has to lose its
    // larger bold font when the view moves to another year. Scrolling is left for when the list is
    // open.
    for (int i = 0; i < m_yearList->count(); ++i) {
        QListWidgetItem *item = m_yearList->item(i);
        const bool shown = item->data(Qt::UserRole).toInt() == m_view.year;
        QFont f = m_yearList->font();
        f.setPixelSize(shown ? 22 : 15);
        f.setBold(shown);
        item->setFont(f);
        item->setForeground(shown ? CalendarColors::primary() : CalendarColors::dark());
        if (shown && m_yearListOpen)
            m_yearList->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    }
}

void NepaliDatePicker::stepMonth(int delta)
{
    // The target month is checked before m_view changes, so a refused step leaves the dialog as it
    // was.
    const CalendarMonth next = m_view.stepped(delta);
    if (next < firstMonth() || next > CalendarMonth::last())
        return;
    m_view = next;
    refresh();
}

void NepaliDatePicker::setYearListOpen(bool open)
{
    m_yearListOpen = open;
    refresh();
}

void NepaliDatePicker::chooseYear(int year)
{
    // The month is kept across years, then raised to firstMonth() if needed: with m_first in
    // 2080-05 and 2082-02 in view, choosing 2080 gives 2080-05 rather than 2080-02. The selected
    // day does not change.
    m_view = std::max(CalendarMonth{year, m_view.month}.clamped(), firstMonth());
    m_yearListOpen = false;
    refresh();
}

void NepaliDatePicker::onDateClick(int day)
{
    // The grid reports only the day number, so the full date is put together from the month in
    // view. A click selects and does not close the dialog; a later click replaces the day.
    const NepaliDateTime date(m_view.year, m_view.month, day);
    if (!pickable(date))
        return;
    m_selected = date;
    refresh();
}
