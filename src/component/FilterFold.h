#pragma once

#include <QList>
#include <QToolButton>

class BarFlowLayout;
class QComboBox;

// A button that folds a panel of filters away, so a short window keeps its
// list's rows, and names in its caption how many of the folded boxes hold a
// value ("Filters (2)"): a filter set and folded is never forgotten. The page
// places the button and the panel where it wants them; the panel starts
// folded. A box counts while an entry after its first ("All ...") is chosen.
// UI thread only.
class FilterFold : public QToolButton {
    Q_OBJECT
public:
    // panel: a panel of the page's own to fold; without one the fold makes
    // its own, which addFilter() and addWidget() fill.
    explicit FilterFold(const QString &caption, QWidget *panel = nullptr, QWidget *parent = nullptr);

    QWidget *panel() const { return m_panel; }
    // A filter box in the panel, with an optional caption in front of it;
    // counted in the button's caption.
    QComboBox *addFilter(const QString &objectName, const QString &caption = {});
    // Any other widget in the panel, after the ones added before.
    void addWidget(QWidget *widget, int stretch = 0);
    // Counts a box placed elsewhere in the panel.
    void watch(QComboBox *box);

    bool isOpen() const { return isChecked(); }
    void setOpen(bool open) { setChecked(open); }
    int activeCount() const;

private:
    void updateCaption();

    QString m_caption;
    QWidget *m_panel = nullptr;
    BarFlowLayout *m_flow = nullptr;
    QList<QComboBox *> m_boxes;
};
