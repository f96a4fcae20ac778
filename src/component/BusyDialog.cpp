/*
 * Builds a small frameless modal window that holds nothing but an arc turned by a timer; the timer
 * belongs to the arc and the arc to the dialog, so both end with it.
 */
#include "component/BusyDialog.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A turning arc: the busy sign.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("importSpinner"));
        setFixedSize(48, 48);
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
        timer->start(80);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x26, 0x32, 0x38), 4, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise when positive, so
        // the negated start turns the 270-degree arc clockwise. At 30 degrees per 80 ms tick a
        // full turn takes 12 ticks, 960 ms.
        p.drawArc(QRectF(6, 6, 36, 36), -m_angle * 16, 270 * 16);
    }

private:
    int m_angle = 0;
};
} // namespace

BusyDialog::BusyDialog(QWidget *parent, const QString &objectName) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(objectName);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new Spinner(this), 0, Qt::AlignCenter);
}
