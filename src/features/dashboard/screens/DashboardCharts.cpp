/*
 * Draws the revenue curve and the student pie with QPainter. Each build function copies its data
 * into a painter and stores that painter in a ChartView, which calls it with its current size at
 * every paint event. No geometry is cached, so a resize needs nothing more than a repaint. The
 * curve and the dashed expenses share the same horizontal step and vertical scale, which keeps a
 * month's two values at the same x.
 */
#include "features/dashboard/screens/DashboardCharts.h"

#include <cmath>

#include <QPainter>

#include "features/dashboard/screens/ShellStyle.h"

namespace {
// n points span n - 1 gaps, so 5 points across 400 px stand 100 px apart, the last on the right
// edge.
double stepFor(qsizetype n, double w)
{
    // One point has no step; it is drawn at the left edge.
    return n > 1 ? w / double(n - 1) : 0.0;
}
} // namespace

// Joins neighbouring months with one cubic each. The control points lie at the heights of the
// segment's own ends, so the curve is level at each month and never rises above or falls below the
// two amounts it joins. No points give an empty path.
QPainterPath BiGraphPainter::revenuePath(const QSizeF &size) const
{
    QPainterPath path;
    if (m_points.isEmpty())
        return path;
    const double w = size.width();
    const double h = size.height();
    const double s = stepFor(m_points.size(), w);
    // With a scale top of 1,500,000 and a height of 250, an amount of 750,000 lands at y = 125. A
    // larger amount than the scale top gives a negative y, above the chart.
    path.moveTo(0, yFor(m_points.first().amount, h));
    for (qsizetype i = 1; i < m_points.size(); ++i) {
        const double x0 = double(i - 1) * s;
        const double x1 = double(i) * s;
        const double y0 = yFor(m_points[i - 1].amount, h);
        const double y1 = yFor(m_points[i].amount, h);
        // Both control points share the x halfway along: from (0, 200) to (100, 50) they are (50,
        // 200) and (50, 50).
        path.cubicTo(x0 + s / 2, y0, x1 - s / 2, y1, x1, y1);
    }
    return path;
}

QList<QLineF> BiGraphPainter::dashes(const QPointF &from, const QPointF &to)
{
    QList<QLineF> out;
    const QLineF segment(from, to);
    const double length = segment.length();
    // Equal end points have no direction, and the division below would be by zero.
    if (length <= 0)
        return out;
    const QPointF unit = (to - from) / length;
    // A 20 px segment gives dashes starting at 0, 8 and 16.
    for (double d = 0; d < length; d += 8)
        out.append(QLineF(from + unit * d, from + unit * (d + 4)));
    return out;
}

void BiGraphPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(158, 158, 158, 25), 1));
    // Six grid lines at fifths of the height: for 250 px at y = 250, 200, 150, 100, 50 and 0.
    for (int i = 0; i <= 5; ++i) {
        const double y = h - i * h / 5;
        painter.drawLine(QPointF(0, y), QPointF(w, y));
    }
    if (!m_points.isEmpty()) {
        QPen curve(ShellStyle::blue700(), 3);
        curve.setCapStyle(Qt::RoundCap);
        painter.setPen(curve);
        // Without this a brush already set on the painter would fill the area under the open
        // curve.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(revenuePath(size));

        painter.setPen(QPen(ShellStyle::red300(), 2));
        const double s = stepFor(m_points.size(), w);
        // Each pair of months is dashed by itself, so the pattern starts anew at every month's
        // point.
        for (qsizetype i = 0; i + 1 < m_points.size(); ++i) {
            const auto spent = [](const RevenuePoint &p) { return p.expenses.value_or(0.7 * p.amount); };
            const QPointF a(double(i) * s, yFor(spent(m_points[i]), h));
            const QPointF b(double(i + 1) * s, yFor(spent(m_points[i + 1]), h));
            for (const QLineF &dash : dashes(a, b))
                painter.drawLine(dash);
        }
    }
    painter.restore();
}

void PieChartPainter::paint(QPainter &painter, const QSizeF &size) const
{
    double total = 0;
    for (const PieData &slice : m_slices)
        total += slice.value;
    const QPointF centre(size.width() / 2, size.height() / 2);
    const double r = std::min(size.width(), size.height()) / 2;
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A total of zero draws no slices and avoids dividing by it; only the white disc remains.
    if (total > 0) {
        // Qt counts angles anticlockwise from 3 o'clock in 1/16 degree.
        double start = 90.0;
        for (const PieData &slice : m_slices) {
            // With 40 of 100 the sweep is 144 degrees: the first slice starts at 1440 sixteenths
            // and spans -2304, clockwise. The next starts at 90 - 144 = -54 degrees. Rounding
            // happens only when drawing, so it does not add up over the slices.
            const double sweep = slice.value / total * 360.0;
            painter.setBrush(slice.color);
            painter.drawPie(box, qRound(start * 16), -qRound(sweep * 16));
            start -= sweep;
        }
    }
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, 0.65 * r, 0.65 * r);
    painter.restore();
}

ChartView::ChartView(Painter painter, QSize hint, QWidget *parent) : QWidget(parent), m_painter(std::move(painter)), m_hint(hint)
{
}

// The callback must not be empty, since calling an empty std::function throws.
void ChartView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_painter(p, QSizeF(size()));
}

namespace DashboardCharts {

QWidget *buildBiGraph(const QList<RevenuePoint> &points, double scaleTop)
{
    BiGraphPainter painter(points, scaleTop);
    // The closure holds its own copy, because the local painter is gone once this function
    // returns.
    auto *view = new ChartView([painter](QPainter &p, const QSizeF &s) { painter.paint(p, s); }, QSize(400, 250));
    view->setObjectName(QStringLiteral("revenueChart"));
    view->setFixedHeight(250);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return view;
}

QWidget *buildStudentPie(double blue, double indigo, double cyan)
{
    PieChartPainter painter({{blue, ShellStyle::blue()}, {indigo, ShellStyle::indigo()}, {cyan, ShellStyle::cyan()}});
    auto *view = new ChartView([painter](QPainter &p, const QSizeF &s) { painter.paint(p, s); }, QSize(200, 200));
    view->setObjectName(QStringLiteral("studentPie"));
    return view;
}

} // namespace DashboardCharts
