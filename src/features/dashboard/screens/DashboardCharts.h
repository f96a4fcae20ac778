#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

struct RevenuePoint {
    RevenuePoint(QString month, double amount, std::optional<double> expenses = std::nullopt)
        : month(std::move(month)), amount(amount), expenses(expenses)
    {
    }
    QString month;
    double amount = 0;
    // The month's expenses; none draws the projection at 70 % of the amount.
    std::optional<double> expenses;
};

// The revenue curve (a smooth line through the months' amounts) and the
// expenses (dashed). 0 lies on the bottom edge and scaleTop on the top.
class BiGraphPainter {
public:
    explicit BiGraphPainter(QList<RevenuePoint> points, double scaleTop = kScaleTop)
        : m_points(std::move(points)), m_scaleTop(scaleTop > 0 ? scaleTop : kScaleTop)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const;

    static constexpr double kScaleTop = 1'500'000.0;
    QPainterPath revenuePath(const QSizeF &size) const;
    // 4-px dashes every 8 px from the start; the last dash keeps its length.
    static QList<QLineF> dashes(const QPointF &from, const QPointF &to);

private:
    double yFor(double amount, double h) const { return h - amount / m_scaleTop * h; }

    QList<RevenuePoint> m_points;
    double m_scaleTop;
};

struct PieData {
    double value = 0;
    QColor color;
};

// Slices clockwise from 12 o'clock, then a white disc of 65 % of the radius.
class PieChartPainter {
public:
    explicit PieChartPainter(QList<PieData> slices) : m_slices(std::move(slices)) {}
    void paint(QPainter &painter, const QSizeF &size) const;

private:
    QList<PieData> m_slices;
};

// A widget that paints itself with a chart painter.
class ChartView : public QWidget {
public:
    using Painter = std::function<void(QPainter &, const QSizeF &)>;
    ChartView(Painter painter, QSize hint, QWidget *parent = nullptr);
    QSize sizeHint() const override { return m_hint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Painter m_painter;
    QSize m_hint;
};

namespace DashboardCharts {
// As wide as its parent, 250 px high.
QWidget *buildBiGraph(const QList<RevenuePoint> &points, double scaleTop = BiGraphPainter::kScaleTop);
// Slices blue, indigo, cyan in that order; 200 x 200 preferred.
QWidget *buildStudentPie(double blue = 40, double indigo = 35, double cyan = 25);
} // namespace DashboardCharts
