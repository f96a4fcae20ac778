/*
 * Shows a year band above twelve month tiles; a click on an enabled tile stores the first day of
 * that month and accepts the dialog. The arrows change m_tempYear through stepYear, and refresh
 * then sets the label, arrows and tiles from it. Whether a month can be chosen is decided in
 * isSelectable alone, against the day fixed at construction.
 */
#include "component/NepaliMonthPicker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/CalendarDayGrid.h"
#include "core/utils/NepaliDateFormat.h"

MonthTile::MonthTile(int month, QWidget *parent) : QAbstractButton(parent), m_month(month)
{
    setObjectName(QStringLiteral("month_%1").arg(month));
    setText(NepaliDateFormat::monthName(month));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves, which the tint in paintEvent
    // depends on.
    setAttribute(Qt::WA_Hover);
}

QSize MonthTile::sizeHint() const
{
    return {104, 48};
}

void MonthTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the one-pixel outline lies on whole pixels inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor grey(0xBD, 0xBD, 0xBD);
    if (!isEnabled()) {
        p.setBrush(QColor(0xEE, 0xEE, 0xEE));
        p.setPen(QPen(grey, 1));
    } else {
        p.setBrush(underMouse() ? CalendarColors::tint() : QColor(Qt::transparent));
        p.setPen(QPen(grey, 1));
    }
    p.drawRoundedRect(box, 10, 10);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(isEnabled() ? CalendarColors::dark() : CalendarColors::muted());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// The year of the given date is kept even when it lies after today's; the tiles and the forward
// arrow are then disabled.
NepaliMonthPicker::NepaliMonthPicker(const NepaliDateTime &current, QWidget *parent)
    : QDialog(parent), m_today(NepaliDateTime::now()), m_tempYear(static_cast<int>(current.year()))
{
    setObjectName(QStringLiteral("nepaliMonthPicker"));
    setWindowTitle(QStringLiteral("Select Month"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 20);
    root->setSpacing(14);
    root->setSizeConstraint(QLayout::SetFixedSize);

    auto *band = new QHBoxLayout;
    m_back = calendarArrowButton(QStringLiteral("previousYearButton"), QStringLiteral("‹"), QStringLiteral("Previous year"),
                         this);
    m_forward = calendarArrowButton(QStringLiteral("nextYearButton"), QStringLiteral("›"), QStringLiteral("Next year"), this);
    m_yearLabel = calendarLabel(QStringLiteral("yearLabel"), QString(), 18, true, this);
    m_yearLabel->setAlignment(Qt::AlignCenter);
    band->addWidget(m_back);
    band->addWidget(m_yearLabel, 1);
    band->addWidget(m_forward);
    root->addLayout(band);

    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    for (int month = 1; month <= 12; ++month) {
        auto *tile = new MonthTile(month, this);
        // Three tiles to a row: month 5 lands in row 4 / 3 = 1, column 4 % 3 = 1.
        grid->addWidget(tile, (month - 1) / 3, (month - 1) % 3);
        connect(tile, &QAbstractButton::clicked, this, [this, month] {
            if (!isSelectable(month))
                return;
            // Set before accept, because pick reads it as soon as exec returns.
            m_selected = NepaliDateTime(m_tempYear, month, 1);
            accept();
        });
        m_tiles.append(tile);
    }
    root->addLayout(grid);

    connect(m_back, &QToolButton::clicked, this, [this] { stepYear(-1); });
    connect(m_forward, &QToolButton::clicked, this, [this] { stepYear(1); });
    refresh();
}

std::optional<NepaliDateTime> NepaliMonthPicker::pick(QWidget *parent, const NepaliDateTime &current)
{
    NepaliMonthPicker dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedMonth();
}

bool NepaliMonthPicker::isSelectable(int month) const
{
    // With today in month 5 of 2081, month 6 of 2081 is future, while month 12 of 2080 is not.
    const bool future = m_tempYear > m_today.year() || (m_tempYear == m_today.year() && month > m_today.month());
    // The first day of the month must be one the calendar can convert.
    return !future && CalendarMonth::containsDay(m_tempYear, month, 1);
}

void NepaliMonthPicker::refresh()
{
    m_yearLabel->setText(QStringLiteral("Year %1").arg(m_tempYear));
    m_back->setEnabled(m_tempYear > NepaliDateTime::kFirstYear);
    m_forward->setEnabled(m_tempYear < m_today.year());
    for (MonthTile *tile : std::as_const(m_tiles))
        tile->setEnabled(isSelectable(tile->month()));
}

void NepaliMonthPicker::stepYear(int delta)
{
    const int year = m_tempYear + delta;
    // The upper limit binds only steps forward, so a dialog opened on a later year can still be
    // stepped back.
    if (year < NepaliDateTime::kFirstYear || (delta > 0 && year > m_today.year()))
        return;
    m_tempYear = year;
    refresh();
}
