/*
 * Builds the card of a list page: search field and chips on top, a stack with the table in the
 * middle, the pager below. The pieces are returned as plain pointers for the page to fill and
 * switch; Qt parents own them.
 */
#include "features/attendance/screens/AttendanceListParts.h"

#include <QFrame>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "features/attendance/screens/AttendanceWidgets.h"

using namespace Qt::StringLiterals;

namespace AttendanceListParts {

// The headers must give at least seven columns, since delegates and widths are set for columns 1
// and 6.
ListCard listCard(const QString &searchHint, bool withLate, const QString &emptyText, const QStringList &headers,
                  std::function<void(const QString &)> onSearch, std::function<void(const QString &)> onChip,
                  QWidget *page, QWidget *parent)
{
    ListCard c;
    c.card = new QFrame(parent);
    c.card->setObjectName(u"tableCard"_s);
    auto *cardLayout = new QVBoxLayout(c.card);
    cardLayout->setContentsMargins(16, 12, 16, 0);
    cardLayout->addWidget(
        AttendanceWidgets::searchAndChips(&c.search, searchHint, withLate, std::move(onSearch), std::move(onChip), c.card));
    auto *divider = new QFrame(c.card);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: #e3e8ee;"_s);
    cardLayout->addWidget(divider);
    c.tableStack = new QStackedWidget(c.card);
    c.tableStack->setObjectName(u"tableArea"_s);
    // The order of adding fixes the stack's indexes, and the first widget added is the one shown
    // at the start.
    c.tableStack->addWidget(AttendanceWidgets::spinner(c.tableStack));
    c.tableStack->addWidget(AttendanceWidgets::emptyState(emptyText, c.tableStack));
    // Owned by the page rather than the card. It must exist before the header is set up, because
    // the sections come from the model.
    c.model = new AttendanceTableModel(headers, page);
    c.view = AttendanceWidgets::table(u"attendanceTable"_s, c.model, c.tableStack);
    // The view doesn't take ownership of a delegate, so the view is also made its parent.
    c.view->setItemDelegateForColumn(1, new NameDelegate(c.view));
    c.view->setItemDelegateForColumn(6, new StatusBadgeDelegate(withLate, c.view));
    c.view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    c.view->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Fixed);
    c.view->setColumnWidth(6, 130);
    c.tableStack->addWidget(c.view);
    cardLayout->addWidget(c.tableStack, 1);
    c.footer = new AttendanceWidgets::Footer(u"Rows per page: "_s, true, c.card);
    cardLayout->addWidget(c.footer);
    return c;
}

} // namespace AttendanceListParts
