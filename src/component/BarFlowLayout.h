#pragma once

#include <QLayout>
#include <QList>

// Lays items out left to right and starts a new row when the next item no
// longer fits, so a bar of controls stays inside a narrow page instead of
// widening it. Within a row, spare width goes to items by their stretch,
// which keeps a single wide row looking like a box layout.
class BarFlowLayout : public QLayout {
public:
    explicit BarFlowLayout(QWidget *parent = nullptr);
    ~BarFlowLayout() override;

    void addWidget(QWidget *widget, int stretch = 0);
    void insertWidget(int index, QWidget *widget, int stretch = 0);
    void addStretch(int stretch);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // The height at `width` were the hidden `widgets` of the bar shown too:
    // measured without showing them, since showing a widget lays out every
    // layout above it at once, and from a resize that asks for another.
    int heightForWidthShowing(int width, const QList<QWidget *> &widgets) const;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    struct Entry {
        QLayoutItem *item;
        int stretch;
    };
    void insertEntry(int index, QLayoutItem *item, int stretch);
    int arrange(const QRect &rect, bool apply, const QList<QWidget *> &alsoShown = {}) const;

    QList<Entry> m_entries;
    // Layouts above ask for the same width many times while they settle.
    mutable int m_hfwWidth = -1;
    mutable int m_hfwHeight = 0;
};
