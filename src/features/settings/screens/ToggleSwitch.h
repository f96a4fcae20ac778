#pragma once

#include <QAbstractButton>
#include <QColor>

// An on/off switch drawn as a pill with a knob. UI thread only.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QColor onColor, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_on;
};
