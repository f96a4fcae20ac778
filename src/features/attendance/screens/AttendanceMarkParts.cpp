/*
 * Builds the parts of an attendance marking page and hands them back as plain structs of pointers,
 * so the caller places them and keeps what it needs. markFrame lays out the title bar over a
 * stack, whose first page is the spinner; markTable makes the card with model, button column and
 * pager. Summary labels and their numbers are tied only by position: showCounts must get its
 * values in the order of the items given to summaryLine. Nothing here stores state; widgets belong
 * to the Qt parents passed in.
 */
#include "features/attendance/screens/AttendanceMarkParts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "core/theme/IconFont.h"
#include "features/attendance/screens/AttendanceWidgets.h"
#include "component/FlowLayout.h"

using namespace Qt::StringLiterals;

namespace AttendanceMarkParts {

// Writes the submit button through the pointer that titleBar fills, so `submit` must not be null.
// The new stack shows its first page, the spinner, until the caller switches to index 1.
MarkFrame markFrame(QWidget *page, const QString &title, QPushButton **submit)
{
    page->setObjectName(u"attendancePage"_s);
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(AttendanceWidgets::pageStyle());
    MarkFrame f;
    f.outer = new QVBoxLayout(page);
    f.outer->setContentsMargins(0, 0, 0, 0);
    f.outer->setSpacing(0);
    f.outer->addWidget(titleBar(title, submit, page));

    f.stack = new QStackedWidget(page);
    f.stack->addWidget(AttendanceWidgets::spinner(f.stack));
    f.content = new QWidget(f.stack);
    f.stack->addWidget(f.content);
    f.outer->addWidget(f.stack, 1);

    f.column = new QVBoxLayout(f.content);
    f.column->setContentsMargins(24, 16, 24, 16);
    f.column->setSpacing(12);
    // Wraps its buttons under the fields when the window is narrow.
    f.stripBox = new QWidget(f.content);
    // The box is only a child of the content so far; it takes its place in the column when the
    // caller adds it there.
    f.strip = new FlowLayout(f.stripBox, 10);
    return f;
}

QWidget *titleBar(const QString &title, QPushButton **submit, QWidget *parent)
{
    auto *bar = new QFrame(parent);
    bar->setObjectName(u"titleBar"_s);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 12, 24, 12);
    auto *label = new QLabel(title, bar);
    label->setObjectName(u"markTitle"_s);
    layout->addWidget(label);
    layout->addStretch();
    auto *button = new QPushButton(u"SUBMIT ATTENDANCE"_s, bar);
    button->setObjectName(u"submitButton"_s);
    button->setProperty("primary", true);
    layout->addWidget(button);
    *submit = button;
    // Starts disabled, so nothing can be submitted until the caller enables it.
    setSubmitState(button, false, false);
    return bar;
}

void setSubmitState(QPushButton *submit, bool enabled, bool saving)
{
    submit->setEnabled(enabled);
    submit->setIcon(saving ? QIcon() : IconFont::icon(IconFont::Icon::CheckCircle, 14, Qt::white));
    submit->setText(saving ? u"SAVING…"_s : u"SUBMIT ATTENDANCE"_s);
}

QPushButton *outlined(const QString &name, const QString &text, const QColor &color, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("outlined", true);
    // Has to be set before fitText, which rebuilds the button's whole style sheet from this
    // property and would otherwise drop the colour and border.
    button->setProperty("baseStyle",
                        u"QPushButton { color: %1; border: 1px solid %1; font-weight: 700; }"_s.arg(color.name()));
    button->setFixedHeight(AttendanceWidgets::kFieldHeight);
    AttendanceWidgets::fitText(button, text);
    return button;
}

QList<QLabel *> summaryLine(QHBoxLayout *row, const QList<std::pair<QString, QColor>> &items, QWidget *parent)
{
    QList<QLabel *> counts;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A rule goes before each pair but the first, so four items get three rules.
        if (i > 0) {
            auto *rule = new QFrame(parent);
            rule->setFrameShape(QFrame::VLine);
            rule->setStyleSheet(u"color: #e3e8ee;"_s);
            row->addWidget(rule);
        }
        auto *label = new QLabel(items.at(i).first + u": "_s, parent);
        label->setProperty("muted", true);
        auto *count = new QLabel(u"0"_s, parent);
        count->setObjectName(u"count_"_s + QString::number(i));
        count->setStyleSheet(u"color: %1;"_s.arg(items.at(i).second.name()));
        row->addWidget(label);
        row->addWidget(count);
        counts << count;
    }
    row->addStretch();
    return counts;
}

void showCounts(const QList<QLabel *> &counts, const QList<int> &values)
{
    // Stops at the shorter list: with four labels and three values the fourth label keeps its old
    // text.
    for (qsizetype i = 0; i < counts.size() && i < values.size(); ++i)
        counts.at(i)->setText(QString::number(values.at(i)));
}

MarkTable markTable(const QStringList &headers, const QList<StatusButtonsDelegate::Button> &statuses,
                    const QString &rowsLabel, QWidget *page, QWidget *parent)
{
    MarkTable t;
    t.card = new QFrame(parent);
    t.card->setObjectName(u"tableCard"_s);
    auto *cardLayout = new QVBoxLayout(t.card);
    cardLayout->setContentsMargins(8, 8, 8, 0);
    t.model = new AttendanceTableModel(headers, page);
    QTableView *view = AttendanceWidgets::table(u"markTable"_s, t.model, t.card);
    // The status buttons sit under the last header: five headers give column 4. Column 1 is
    // stretched below, so it must exist.
    const int statusColumn = int(headers.size()) - 1;
    // The view as parent matters: the delegate installs its keyboard handling on it.
    t.buttons = new StatusButtonsDelegate(statuses, view);
    view->setItemDelegateForColumn(statusColumn, t.buttons);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(statusColumn, QHeaderView::Fixed);
    // Four buttons ask for 12 + 4 * 84 = 348 px, so 350 holds four but not five.
    view->setColumnWidth(statusColumn, 350);
    cardLayout->addWidget(view, 1);
    t.footer = new AttendanceWidgets::Footer(rowsLabel, false, t.card);
    cardLayout->addWidget(t.footer);
    return t;
}

void setChoices(QComboBox *combo, const QStringList &values, const QStringList &texts, const QString &current)
{
    // Refilling moves the current index; blocked signals keep that from looking like a choice.
    const QSignalBlocker block(combo);
    combo->clear();
    for (qsizetype i = 0; i < values.size(); ++i)
        combo->addItem(texts.value(i), values.at(i));
    // A `current` that is not among the values selects the first entry, without telling anyone.
    const int at = combo->findData(current);
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

} // namespace AttendanceMarkParts
