#pragma once

#include <QFrame>

// A card or chip that does one thing when clicked, and the same from the
// keyboard: it takes the focus by Tab, shows a ring while it has it, and
// Space, Return or Enter press it. UI thread only.
class ClickableFrame : public QFrame {
    Q_OBJECT
public:
    explicit ClickableFrame(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
