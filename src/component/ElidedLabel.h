#pragma once

#include <QLabel>

// A one-line label that gives way to its neighbours rather than widen its
// page: narrower than its text, it shows the text cut with an ellipsis and
// the whole text on hover, as a list's cut cells do. Plain text only. UI
// thread only.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // Whether the label shows less than its whole text.
    bool isCut() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
