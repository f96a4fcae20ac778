#include "features/reports/screens/DocumentListParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "component/DataListComponent.h"
#include "core/theme/IconFont.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kBoxIcon = static_cast<IconFont::Icon>(0xf096);
constexpr auto kTickedBoxIcon = static_cast<IconFont::Icon>(0xf046);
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

QSet<QString> pageKeys(QTableWidget *table)
{
    QSet<QString> keys;
    for (int r = 0; r < table->rowCount(); ++r)
        if (const QTableWidgetItem *item = table->item(r, 0))
            keys.insert(item->data(Qt::UserRole).toString());
    return keys;
}

} // namespace DocumentListParts
