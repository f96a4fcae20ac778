/*
 * Draws one month as a fixed grid of round day buttons and supplies the month arithmetic, colours,
 * labels and closing buttons that go around it. showMonth drops the old buttons, finds the column
 * of day 1, asks the caller's styler how each convertible day looks and adds one button per day. A
 * click leaves the grid as dayClicked with the day number alone: the grid keeps no month, so the
 * receiver must know which one it last showed.
 */
#include "component/CalendarDayGrid.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "core/theme/AppTheme.h"

QColor CalendarColors::primary()
{
    return AppTheme::primary();
}

QColor CalendarColors::tint()
{
    QColor c = AppTheme::primary();
    c.setAlphaF(0.10F);
    return c;
}

QColor CalendarColors::dark()
{
    return AppTheme::onSurface();
}

QColor CalendarColors::muted()
{
    return QColor(0x9E, 0x9E, 0x9E);
}

QString CalendarColors::dialogStyleSheet()
{
    // Matches on the flat property that setFlat(true) sets in addCalendarDialogButtons, so
    // ordinary buttons in the dialog keep their look. An alpha of 97 out of 255 is about 38 %
    // black.
    return QStringLiteral("QPushButton[flat=\"true\"]:disabled { color: rgba(0, 0, 0, 97); background: transparent; }");
}

CalendarMonth CalendarMonth::stepped(int delta) const
{
    // Counts months from zero across years, so a step can cross a year end: year 2080, month 12,
    // plus 1 gives 24960 + 11 + 1 = 24972, which is year 2081, month 1. The result may lie outside
    // the table; clamped() brings it back.
    const int index = year * 12 + (month - 1) + delta;
    return {index / 12, index % 12 + 1};
}

CalendarMonth CalendarMonth::clamped() const
{
    // The defaulted comparison follows member order, year before month; swapping the two fields in
    // the struct would break these bounds.
    if (*this < first())
        return first();
    if (*this > last())
        return last();
    return *this;
}

bool CalendarMonth::containsDay(int year, int month, int day)
{
    const CalendarMonth m{year, month};
    // The bounds are tested before daysInMonth, so a year outside the table never reaches it.
    if (m < first() || m > last() || day < 1 || day > NepaliDateTime::daysInMonth(year, month))
        return false;
    // The first month is covered only from kFirstDayOfFirstMonth on: its 17th is refused, its 18th
    // accepted.
    return !(m == first() && day < NepaliDateTime::kFirstDayOfFirstMonth);
}

CalendarDayButton::CalendarDayButton(int day, const DayCellStyle &style, QWidget *parent)
    : QAbstractButton(parent), m_day(day), m_style(style)
{
    setObjectName(QStringLiteral("day_%1").arg(day));
    setText(QString::number(day));
    setEnabled(style.enabled);
    setCursor(style.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFixedSize(sizeHint());
}

QSize CalendarDayButton::sizeHint() const
{
    return {CalendarDayGrid::kCellSize, CalendarDayGrid::kCellSize};
}

void CalendarDayButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
    if (m_style.fill != DayCellStyle::Fill::None) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_style.fill == DayCellStyle::Fill::Solid ? CalendarColors::primary() : CalendarColors::tint());
        p.drawEllipse(circle);
    } else if (underMouse() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawEllipse(circle);
    }
    if (m_style.outlined) {
        p.setPen(QPen(CalendarColors::primary(), m_style.outlineWidth));
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the ellipse shrinks by half the pen width to keep the ring
        // inside the circle: a width of 2 insets by 1.
        const qreal inset = m_style.outlineWidth / 2;
        p.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(m_style.bold);
    p.setFont(f);
    p.setPen(m_style.text);
    p.drawText(rect(), Qt::AlignCenter, text());
}

CalendarDayGrid::CalendarDayGrid(QWidget *parent) : QWidget(parent), m_layout(new QGridLayout(this))
{
    setObjectName(QStringLiteral("dayGrid"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    for (int i = 0; i < 7; ++i)
        m_layout->setColumnMinimumWidth(i, kCellSize);
    for (int i = 0; i < 6; ++i)
        m_layout->setRowMinimumHeight(i, kCellSize);
    m_layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Six rows always, so the dialog keeps its size from month to month.
    setFixedSize(7 * kCellSize + 6 * 2, 6 * kCellSize + 5 * 2);
}

// The month must lie within the table, as clamped() gives it, because a date in it is built for
// the weekday before any day is checked.
void CalendarDayGrid::showMonth(CalendarMonth month, const Styler &styler)
{
    // A click on a day redraws the grid from inside that button's signal.
    for (CalendarDayButton *old : std::as_const(m_buttons)) {
        m_layout->removeWidget(old);
        old->hide();
        // The old button stays a child of the grid until the deferred delete runs; without a name
        // it can't be found in place of the new button for the same day.
        old->setObjectName(QString());
        old->deleteLater();
    }
    m_buttons.clear();

    const int days = NepaliDateTime::daysInMonth(month.year, month.month);
    // The table's first month starts on its 18th; count the weekday back from there.
    const int firstDrawable = month == CalendarMonth::first() ? NepaliDateTime::kFirstDayOfFirstMonth : 1;
    // Going back can pass zero, so 7 is added before the second remainder. Weekday 3 on the 18th
    // gives 3 - 1 - 17 = -15, then -1, then 6, so day 1 falls on weekday 7.
    const int firstWeekday =
        ((NepaliDateTime(month.year, month.month, firstDrawable).weekday() - 1 - (firstDrawable - 1)) % 7 + 7) % 7 + 1;

    for (int day = 1; day <= days; ++day) {
        // Cells count from 0 along the rows: with day 1 on weekday 7, day 1 is cell 6 at the end
        // of row 0 and day 2 is cell 7 at the start of row 1. Even then day 32 is cell 37, still
        // in the sixth row.
        const int cell = firstWeekday - 1 + day - 1;
        DayCellStyle style;
        if (CalendarMonth::containsDay(month.year, month.month, day)) {
            style = styler(NepaliDateTime(month.year, month.month, day));
        } else {
            // The styler is not asked about a day the table can't convert, as there is no date to
            // hand it.
            style.enabled = false;
            style.text = CalendarColors::muted();
        }
        auto *button = new CalendarDayButton(day, style, this);
        connect(button, &QAbstractButton::clicked, this, [this, day] { emit dayClicked(day); });
        m_layout->addWidget(button, cell / 7, cell % 7);
        m_buttons.append(button);
    }
}

// The pointer holds only until the next showMonth; a day the shown month lacks gives nullptr.
CalendarDayButton *CalendarDayGrid::dayButton(int day) const
{
    for (CalendarDayButton *b : m_buttons)
        if (b->day() == day)
            return b;
    return nullptr;
}

QToolButton *calendarArrowButton(const QString &name, const QString &glyph, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(36, 36);
    QFont f = b->font();
    f.setPixelSize(22);
    b->setFont(f);
    return b;
}

QLabel *calendarLabel(const QString &name, const QString &text, int pixelSize, bool bold, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

QPushButton *addCalendarDialogButtons(QDialog *dialog, QBoxLayout *layout, const QString &cancelText,
                                      const QString &acceptName, const QString &acceptText)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    auto *accept = new QPushButton(acceptText, dialog);
    accept->setObjectName(acceptName);
    accept->setFlat(true);
    accept->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(accept);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    return accept;
}
