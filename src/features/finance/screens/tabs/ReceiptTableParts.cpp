/*
 * Gives the receipt tables their common styling and builds their small parts: text cells, the
 * centred note and a tick box laid over the first heading. A header view has no place for a child
 * widget in its layout, so the box is positioned by hand, and a helper object repeats that
 * whenever the header moves, resizes or shows.
 */
#include "features/finance/screens/tabs/ReceiptTableParts.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Keeps the heading's tick box over the first section as columns resize.
class HeaderBoxPlacer : public QObject {
public:
    // The box is the parent, so the placer is deleted with it and needs no other owner;
    // headerCheckBox() keeps no pointer to it.
    HeaderBoxPlacer(QHeaderView *header, QCheckBox *box) : QObject(box), m_header(header), m_box(box)
    {
        header->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this, [this] { place(); });
        connect(header, &QHeaderView::geometriesChanged, this, [this] { place(); });
        place();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            place();
        // False lets the header go on to handle the event itself.
        return false;
    }

private:
    void place()
    {
        // Centres the box in section 0: a section at 0 that is 60 wide and a box 20 wide give x =
        // 20. A negative x is held at 0.
        const QSize hint = m_box->sizeHint();
        const int x = m_header->sectionViewportPosition(0) + (m_header->sectionSize(0) - hint.width()) / 2;
        m_box->setGeometry(qMax(0, x), (m_header->height() - hint.height()) / 2, hint.width(), hint.height());
    }
    QHeaderView *m_header;
    QCheckBox *m_box;
};
} // namespace

namespace ReceiptTableParts {

void styleTable(QTableView *table)
{
    table->setShowGrid(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(44);
    table->setAlternatingRowColors(false);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setMinimumSectionSize(36);
    table->setStyleSheet(u"QTableView { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }"
                         "QTableView::item { border-bottom: 1px solid #F0F0F0; padding: 4px; }"_s);
}

QCheckBox *headerCheckBox(QTableView *table, const QString &objectName)
{
    auto *box = new QCheckBox(table->horizontalHeader());
    box->setObjectName(objectName);
    new HeaderBoxPlacer(table->horizontalHeader(), box);
    box->show();
    return box;
}

QTableWidgetItem *cell(const QString &text, Qt::Alignment align, const QColor &color, bool bold)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    // The default colour is invalid, which leaves the text colour to the table.
    if (color.isValid())
        item->setForeground(color);
    if (bold) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    return item;
}

QWidget *note(const QString &text, const QString &objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(u"color: #757575; font-size: 14px; padding: 32px;"_s);
    return label;
}

} // namespace ReceiptTableParts
