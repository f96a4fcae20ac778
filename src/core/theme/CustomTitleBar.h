#pragma once

#include <QAbstractButton>
#include <QPoint>
#include <QWidget>

class QVariantAnimation;

// One of the three window buttons of the title bar; paints its own glyph and
// fades its hover background in and out. UI thread only.
class TitleBarButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Minimise, Maximise, Close };

    explicit TitleBarButton(Kind kind, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    // The background now showing (it follows the hover flag over 100 ms).
    QColor currentBackground() const { return m_background; }
    QColor hoverBackground() const;

    QSize sizeHint() const override { return {46, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovered(bool hovered);

    Kind m_kind;
    bool m_hovered = false;
    QColor m_background{Qt::transparent};
    QVariantAnimation *m_fade;
};

// The program's own title bar for its frameless window: title, a constant
// "LIVE" badge, drag to move, double-click to maximise or restore, and the
// three window buttons. UI thread only.
class CustomTitleBar : public QWidget {
    Q_OBJECT
public:
    explicit CustomTitleBar(QWidget *parent = nullptr);

    // Restores a maximised window, maximises any other.
    static void toggleMaximised(QWidget *window);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    bool m_manualDrag = false;
    QPoint m_pressGlobal;
    QPoint m_windowOrigin;
};
