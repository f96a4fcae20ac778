#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QWidget>

// A soft shadow under a rounded card, painted with gradients by a widget that
// stays just behind the card and follows it. A QGraphicsDropShadowEffect
// renders the whole card off-screen and blurs it again whenever anything in it
// repaints (a caret's blink, a live feed); its first blur alone was a tenth of
// the program's cold start. UI thread only.
class SoftShadow : public QWidget {
public:
    struct Look {
        int radius = 0;   // the card's corner radius
        int blur = 0;     // width of the fade, centred on the card's edge
        QPoint offset;    // where the shadow falls
        QColor colour;    // its colour where it is full
    };

    // The shadow is a sibling of the card, owned by the card's parent.
    static SoftShadow *attach(QWidget *card, const Look &look);

    // What the shadow covers around a card: its rect grown by the fade and moved.
    static QRect extent(const QRect &card, const Look &look);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SoftShadow(QWidget *card, const Look &look);
    void follow();

    QPointer<QWidget> m_card;
    Look m_look;
};
