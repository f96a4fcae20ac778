#pragma once

#include <QList>
#include <QPointer>
#include <QToolButton>

// The "Filters" button of a list page: on a short window it folds the page's
// filter fields away, so the list keeps room for its rows, and its caption
// counts the filters set ("Filters (2)") so a folded one is not forgotten.
// On a tall enough window the fields show and the button hides.
// UI thread only.
class FilterFold : public QToolButton {
    Q_OBJECT
public:
    explicit FilterFold(QWidget *parent = nullptr);

    void addFolded(QWidget *widget);
    // Whether the fields fold now (the default); the owner that knows the
    // room decides, or leaves it to foldBelow.
    void setFolding(bool folding);
    // The fields fold while the page's slot is lower than this.
    void foldBelow(int height, QWidget *page);
    void setActiveCount(qsizetype count);
    bool isCompact() const { return m_compact; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    void watchSlotOf(QWidget *page);

    QList<QPointer<QWidget>> m_folded;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_slot;
    int m_foldBelow = 0; // 0: the owner decides
    bool m_compact = true;
};
