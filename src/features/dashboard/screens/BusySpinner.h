#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A turning arc that says "working"; it turns only while shown. UI thread only.
class BusySpinner : public QWidget {
public:
    BusySpinner(int diameter, QColor color, qreal strokeWidth, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    qreal m_stroke;
    int m_angle = 0;
    QTimer *m_timer;
};
