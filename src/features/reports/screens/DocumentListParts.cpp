/*
 * Builds the small table and header parts that the list pages put together: title bar, tick cells,
 * header tick and status pills. Row state lives in the table items themselves: a tick cell carries
 * its row's key under Qt::UserRole, from where pageKeys() collects the keys of the page, and a
 * badge cell carries its two colours, which the delegate reads while painting. drawBadges() must
 * have been called for a column before its badge cells appear as pills; until then they are plain
 * coloured text.
 */
#include "features/reports/screens/DocumentListParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "component/DataListComponent.h"
#include "core/theme/IconFont.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kBoxIcon = static_cast<IconFont::Icon>(0xf096);
constexpr auto kTickedBoxIcon = static_cast<IconFont::Icon>(0xf046);
// One past the role that holds row keys, so tint and key cannot overwrite each other in an item.
constexpr int kTintRole = Qt::UserRole + 1;

// The pill the page's badge label was: bold 11 px text, 10 px padding, fully
// rounded, at the cell's left.
class BadgeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // The style draws the cell's background and selection from a copy without text; with the
        // text left in, it would show beneath the pill.
        plain.text.clear();
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        QFont font = option.font;
        font.setPixelSize(11);
        font.setBold(true);
        const QFontMetrics metrics(font);
        const int h = metrics.height() + 6;
        // The width is the text plus 10 px on both sides, capped so that 4 px stay free at the
        // cell's edges: a 40 px text in a 100 px cell gives min(92, 60) = 60, in a 50 px cell 42.
        const QRect pill(option.rect.left() + 4, option.rect.center().y() - h / 2 + 1,
                         std::min(option.rect.width() - 8, metrics.horizontalAdvance(text) + 20), h);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(index.data(kTintRole).value<QColor>());
        painter->drawRoundedRect(pill, h / 2.0, h / 2.0);
        painter->setFont(font);
        painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
        painter->drawText(pill, Qt::AlignCenter, text);
        painter->restore();
    }
};
} // namespace

namespace DocumentListParts {

QHBoxLayout *titleBar(const QString &title, QPushButton *action)
{
    auto *bar = new QHBoxLayout;
    auto *label = new QLabel(title);
    label->setObjectName(u"titleBarLabel"_s);
    label->setStyleSheet(u"font-size: 15px; font-weight: 700;"_s);
    bar->addWidget(label);
    bar->addStretch();
    bar->addWidget(action);
    action->hide();
    return bar;
}

QComboBox *rowsBox(DataListComponent *list) { return list->findChild<QComboBox *>(u"rowsPerPage"_s); }

void showRows(DataListComponent *list, const QString &text)
{
    QComboBox *box = rowsBox(list);
    if (!box)
        return;
    const QSignalBlocker block(box);
    // findText() gives -1 for a text not among the choices; the first entry is shown then.
    box->setCurrentIndex(std::max(0, box->findText(text)));
}

QTableWidgetItem *tickItem(const QString &key, bool ticked)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, key);
    return item;
}

void setHeaderTick(QTableWidget *table, bool allTicked)
{
    auto *header = table->horizontalHeaderItem(0);
    if (!header) {
        header = new QTableWidgetItem;
        table->setHorizontalHeaderItem(0, header);
    }
    // From the carried font: a text ballot box is an empty box on machines
    // whose fonts lack it.
    header->setText(QString());
    header->setIcon(IconFont::icon(allTicked ? kTickedBoxIcon : kBoxIcon, 14,
                                   QColor(0x2D, 0x6A, 0x4F)));
    header->setToolTip(allTicked ? u"Clear this page"_s : u"Tick every row of this page"_s);
}

QTableWidgetItem *badgeItem(const QString &text, const QColor &colour, const QColor &tint)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setForeground(colour);
    item->setData(kTintRole, tint);
    return item;
}

void drawBadges(QTableWidget *table, int column)
{
    // A view does not own its delegates; the table as parent deletes this one.
    table->setItemDelegateForColumn(column, new BadgeDelegate(table));
}

QSet<QString> pageKeys(QTableWidget *table)
{
    // An empty table gives an empty set, which QSet::contains() reports as contained in any other,
    // so a caller has to test for it.
    QSet<QString> keys;
    for (int r = 0; r < table->rowCount(); ++r)
        if (const QTableWidgetItem *item = table->item(r, 0))
            keys.insert(item->data(Qt::UserRole).toString());
    return keys;
}

} // namespace DocumentListParts
