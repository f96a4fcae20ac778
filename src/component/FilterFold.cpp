#include "component/FilterFold.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "component/BarFlowLayout.h"

FilterFold::FilterFold(const QString &caption, QWidget *panel, QWidget *parent)
    : QToolButton(parent), m_caption(caption), m_panel(panel)
{
    setObjectName(QStringLiteral("filtersToggle"));
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setArrowType(Qt::RightArrow);
    if (!m_panel) {
        // A child until the page places it: a panel without a parent is a
        // window of its own while its filters go in.
        m_panel = new QWidget(this);
        m_panel->setObjectName(QStringLiteral("filterPanel"));
        m_flow = new BarFlowLayout(m_panel);
        m_flow->setContentsMargins(0, 0, 0, 0);
        m_flow->setSpacing(8);
    }
    m_panel->hide();
    connect(this, &QToolButton::toggled, this, [this](bool open) {
        setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_panel->setVisible(open);
    });
    updateCaption();
}

QComboBox *FilterFold::addFilter(const QString &objectName, const QString &caption)
{
    auto *box = new QComboBox;
    box->setObjectName(objectName);
    box->setMinimumWidth(110);
    if (caption.isEmpty()) {
        addWidget(box);
    } else {
        // Caption and box in one piece, so a wrapping panel never parts them.
        auto *pair = new QWidget;
        auto *pairLayout = new QHBoxLayout(pair);
        pairLayout->setContentsMargins(0, 0, 0, 0);
        pairLayout->setSpacing(m_flow->spacing());
        auto *label = new QLabel(caption);
        label->setProperty("muted", true);
        pairLayout->addWidget(label);
        pairLayout->addWidget(box);
        addWidget(pair);
    }
    watch(box);
    return box;
}

void FilterFold::addWidget(QWidget *widget, int stretch)
{
    Q_ASSERT(m_flow);
    m_flow->addWidget(widget, stretch);
}

void FilterFold::watch(QComboBox *box)
{
    m_boxes << box;
    connect(box, &QComboBox::currentIndexChanged, this, &FilterFold::updateCaption);
    // A box refilled with its signals blocked (and its choice put back) says
    // nothing; its model does, and the count is taken once the refill is done.
    QAbstractItemModel *model = box->model();
    connect(model, &QAbstractItemModel::modelReset, this, &FilterFold::updateCaption, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::rowsInserted, this, &FilterFold::updateCaption, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FilterFold::updateCaption, Qt::QueuedConnection);
    updateCaption();
}

int FilterFold::activeCount() const
{
    int active = 0;
    for (const QComboBox *box : m_boxes)
        active += box->currentIndex() > 0 ? 1 : 0;
    return active;
}

void FilterFold::updateCaption()
{
    const int active = activeCount();
    setText(active == 0 ? m_caption : QStringLiteral("%1 (%2)").arg(m_caption).arg(active));
}
