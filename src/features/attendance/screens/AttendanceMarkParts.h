#pragma once

#include <functional>

#include <QColor>
#include <QList>
#include <QString>
#include <QTimer>

#include "component/MessageBar.h"
#include "features/attendance/screens/AttendanceWidgets.h"

class FlowLayout;
class QComboBox;
class QFrame;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The frame both marking pages share. UI thread only.
namespace AttendanceMarkParts {

// The page's frame: the title bar with the submit button over a stack of
// the spinner (index 0) and the content (index 1), whose column starts with
// the strip of fields and buttons.
struct MarkFrame {
    QVBoxLayout *outer = nullptr;
    QStackedWidget *stack = nullptr;
    QWidget *content = nullptr;
    QVBoxLayout *column = nullptr;
    QWidget *stripBox = nullptr;
    FlowLayout *strip = nullptr;
};
MarkFrame markFrame(QWidget *page, const QString &title, QPushButton **submit);

// The white title bar with the page's title and its submit button.
QWidget *titleBar(const QString &title, QPushButton **submit, QWidget *parent);
// Shows the submit button busy (disabled, no icon) while saving.
void setSubmitState(QPushButton *submit, bool enabled, bool saving);
// An outlined action button in its colour.
QPushButton *outlined(const QString &name, const QString &text, const QColor &color, QWidget *parent);
// "Label: n" pairs between thin rules; returns the count labels in order,
// named count_0, count_1, ...
QList<QLabel *> summaryLine(QHBoxLayout *row, const QList<std::pair<QString, QColor>> &items, QWidget *parent);
// Shows values in the labels summaryLine returned, in the same order.
void showCounts(const QList<QLabel *> &counts, const QList<int> &values);
// Fills a combo with values shown as texts; keeps `current` selected.
void setChoices(QComboBox *combo, const QStringList &values, const QStringList &texts, const QString &current);


// The card with the marking table, the status buttons in its last column,
// and its pager.
struct MarkTable {
    QFrame *card = nullptr;
    AttendanceTableModel *model = nullptr;
    StatusButtonsDelegate *buttons = nullptr;
    AttendanceWidgets::Footer *footer = nullptr;
};
MarkTable markTable(const QStringList &headers, const QList<StatusButtonsDelegate::Button> &statuses,
                    const QString &rowsLabel, QWidget *page, QWidget *parent);

// Wires a marking page to its controller: the status buttons and the pager
// drive it; its changes refresh the page; failures and the success show in
// the message bar, and the page is done 400 ms after a successful save.
template<class Controller>
void connectPage(QWidget *page, Controller *controller, const MarkTable &table, MessageBar *messages,
                 std::function<void()> refresh, std::function<void()> showCounts, std::function<void()> onDone)
{
    QObject::connect(table.buttons, &StatusButtonsDelegate::statusClicked, page,
                     [controller, model = table.model](int row, const QString &value) {
                         controller->setStatus(model->index(row, 0).data(AttendanceTableModel::IdRole).toString(), value);
                     });
    QObject::connect(table.footer, &AttendanceWidgets::Footer::rowsPerPageChosen, controller,
                     &Controller::setRowsPerPage);
    QObject::connect(table.footer, &AttendanceWidgets::Footer::pageChosen, controller, &Controller::setPageIndex);
    QObject::connect(controller, &Controller::changed, page, refresh);
    QObject::connect(controller, &Controller::statusChanged, page,
                     [controller, model = table.model, showCounts](const QString &id) {
                         model->setStatusOf(id, controller->statuses().value(id));
                         showCounts();
                     });
    QObject::connect(controller, &Controller::loadFailed, page, [messages](const QString &text) { messages->showError(text); });
    QObject::connect(controller, &Controller::saveFailed, page, [messages](const QString &text) { messages->showError(text); });
    QObject::connect(controller, &Controller::submitted, page, [page, messages, onDone = std::move(onDone)] {
        messages->showSuccess(QStringLiteral("Attendance Submitted Successfully"));
        QTimer::singleShot(400, page, [onDone] {
            if (onDone)
                onDone();
        });
    });
}

} // namespace AttendanceMarkParts
