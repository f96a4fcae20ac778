#pragma once

#include <QList>
#include <QPointer>
#include <QToolButton>

class BarFlowLayout;
class QComboBox;

// The "Filters" button of a list page: it folds the page's filter fields
// away so a short window keeps its list's rows, and its caption counts the
// filters set ("Filters (2)") so a filter set and folded is never forgotten.
// The fields fold at every height, or only while the page's slot is low
// (foldBelow), or when the owner says (setFolding); while they do not fold
// the button hides. UI thread only.
class FilterFold : public QToolButton {
    Q_OBJECT
public:
    // panel: a panel of the page's own to fold; without one the fold makes
    // its own, which addFilter() and addWidget() fill.
    explicit FilterFold(const QString &caption = QStringLiteral("Filters"), QWidget *panel = nullptr,
                        QWidget *parent = nullptr);

    QWidget *panel() const { return m_panel; }
    // A filter box in the panel, with an optional caption in front of it;
    // counted while an entry after its first ("All ...") is chosen.
    QComboBox *addFilter(const QString &objectName, const QString &caption = {});
    // The box with its caption in front of it, as one piece; the box alone without one.
    static QWidget *captioned(QComboBox *box, const QString &caption, int spacing);
    // Any other widget in the panel, after the ones added before.
    void addWidget(QWidget *widget, int stretch = 0);
    // Counts a box placed elsewhere.
    void watch(QComboBox *box);
    // Another widget of the page's that folds with the panel.
    void addFolded(QWidget *widget);
    // Filters set that no watched box shows (chips, a box read elsewhere).
    void setActiveCount(qsizetype count);
    int activeCount() const;
    // For a page that sets its boxes without a signal.
    void recount() { updateCaption(); }

    // Whether the fields fold now; the owner that knows the room decides.
    void setFolding(bool folding);
    // The fields fold while the page's slot is lower than this.
    void foldBelow(int height, QWidget *page);
    bool isCompact() const { return m_compact; }

    bool isOpen() const { return isChecked(); }
    void setOpen(bool open) { setChecked(open); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    void updateCaption();
    void watchSlotOf(QWidget *page);

    QString m_caption;
    QWidget *m_panel = nullptr;
    BarFlowLayout *m_flow = nullptr;
    QList<QComboBox *> m_boxes;
    qsizetype m_extra = 0;
    QList<QPointer<QWidget>> m_folded;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_slot;
    int m_foldBelow = 0; // 0: folded unless the owner says otherwise
    bool m_compact = true;
};
