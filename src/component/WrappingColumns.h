#pragma once

#include <QWidget>

class QBoxLayout;

// Columns side by side that stack one above the other when the page is
// narrower than they ask for side by side, so a two-column page fits the
// smallest window without scrolling sideways. UI thread only.
class WrappingColumns : public QWidget {
public:
    explicit WrappingColumns(QWidget *parent = nullptr);

    // The columns' own layout: add columns (widgets or layouts) to it.
    QBoxLayout *columns() const { return m_row; }

    // As narrow as the widest column: narrower than both, they stack.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QBoxLayout *m_row = nullptr;
    int m_sideBySide = 0;
};
