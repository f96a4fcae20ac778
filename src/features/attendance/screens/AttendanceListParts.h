#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class AttendanceTableModel;
class QFrame;
class QLineEdit;
class QStackedWidget;
class QTableView;
class QWidget;
namespace AttendanceWidgets {
class Footer;
}

// The table card both list pages share. UI thread only.
namespace AttendanceListParts {

// Search and chips over a stack of the spinner (0), the empty state (1) and
// the table (2), its name in column 1 and the status badge in column 6, and
// the pager with "Showing".
struct ListCard {
    QFrame *card = nullptr;
    QLineEdit *search = nullptr;
    QStackedWidget *tableStack = nullptr;
    AttendanceTableModel *model = nullptr;
    QTableView *view = nullptr;
    AttendanceWidgets::Footer *footer = nullptr;
};
ListCard listCard(const QString &searchHint, bool withLate, const QString &emptyText, const QStringList &headers,
                  std::function<void(const QString &)> onSearch, std::function<void(const QString &)> onChip,
                  QWidget *page, QWidget *parent);

} // namespace AttendanceListParts
