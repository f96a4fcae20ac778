/*
 * Shows the people of one selection and day with a row of status buttons each, and passes every
 * choice on to the controller. The constructor builds the widgets, wires them and then starts the
 * load; the screen keeps no attendance data of its own. User actions call the controller, whose
 * `changed` signal redraws the page through refresh, while `statusChanged` touches just one cell
 * and the counts. A successful save shows a message and then runs the callback given by the
 * opener.
 */
#include "features/attendance/screens/AttendanceMarkScreen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "component/FlowLayout.h"
#include "component/MessageBar.h"
#include "core/theme/IconFont.h"
#include "features/attendance/controllers/AttendanceMarkController.h"
#include "features/attendance/screens/AttendanceWidgets.h"
#include "features/attendance/utils/AttendanceRules.h"

using namespace Qt::StringLiterals;

namespace {

// `enabled` and `saving` are independent: `saving` changes only the text and icon, so the caller
// must pass `enabled` as false to block a second click.
void setSubmitState(QPushButton *submit, bool enabled, bool saving)
{
    submit->setEnabled(enabled);
    submit->setIcon(saving ? QIcon() : IconFont::icon(IconFont::Icon::CheckCircle, 14, Qt::white));
    submit->setText(saving ? u"SAVING…"_s : u"SUBMIT ATTENDANCE"_s);
}

// Returns an empty box; setChoices fills it, both at construction and on each refresh that brings
// choices.
QComboBox *selectionBox(const AttendanceKind::Selection &selection, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(selection.objectName);
    combo->setMinimumWidth(140);
    combo->setFixedHeight(AttendanceWidgets::kFieldHeight);
    return combo;
}

// The values shown as the selection's texts; keeps `current` selected.
void setChoices(QComboBox *combo, const AttendanceKind::Selection &selection, const QStringList &values,
                const QString &current)
{
    // Clearing and refilling changes the current index, which must not go out as a signal during a
    // refresh.
    const QSignalBlocker block(combo);
    combo->clear();
    // The shown text and the stored value differ: with a format of "Class %1" the value "5" reads
    // "Class 5", but the item data stays "5". The handlers send that data to the controller, never
    // the text.
    for (const QString &value : values)
        combo->addItem(value == AttendanceRules::kAll ? selection.markAll : selection.markFormat.arg(value), value);
    // Falls back to the first entry when `current` is not offered. Only the box changes then; the
    // controller is not told.
    const int at = combo->findData(current);
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

QPushButton *outlined(const AttendanceKind::Action &action, QWidget *parent)
{
    auto *button = new QPushButton(action.text, parent);
    button->setObjectName(action.objectName);
    button->setProperty("outlined", true);
    // Set before fitText runs, because fitText replaces the style sheet with this base plus a
    // minimum width. Both %1 markers take the same colour.
    button->setProperty("baseStyle", u"QPushButton { color: %1; border: 1px solid %1; font-weight: 700; }"_s.arg(
                                         action.color.name()));
    button->setFixedHeight(AttendanceWidgets::kFieldHeight);
    AttendanceWidgets::fitText(button, action.text);
    return button;
}

} // namespace

AttendanceMarkScreen::AttendanceMarkScreen(DatabaseHelper &db, const AttendanceKind &kind, const QString &first,
                                           const QString &second, const NepaliDateTime &day,
                                           std::function<void()> onDone, QWidget *parent)
    : QWidget(parent), m_onDone(std::move(onDone))
{
    // Created first, since the lambdas and connections below use it; as a child of the screen it
    // is deleted with it.
    m_controller = new AttendanceMarkController(db, kind, first, second, day, this);
    setObjectName(u"attendancePage"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(AttendanceWidgets::pageStyle());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // titleBar also sets m_submit, which the connection further down needs.
    outer->addWidget(titleBar(kind.markTitle));

    m_stack = new QStackedWidget(this);
    // The spinner is index 0 and the content index 1; refresh relies on this order.
    m_stack->addWidget(AttendanceWidgets::spinner(m_stack));
    auto *content = new QWidget(m_stack);
    m_stack->addWidget(content);
    outer->addWidget(m_stack, 1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 8);
    column->setSpacing(8);

    // Wraps its buttons and the counts under the fields when the window is
    // narrow; on a wide one they share the fields' line.
    auto *stripBox = new QWidget(content);
    auto *strip = new FlowLayout(stripBox, 10);
    m_first = selectionBox(kind.firstSelection, stripBox);
    m_second = selectionBox(kind.secondSelection, stripBox);
    // `activated` fires only when the user picks an entry, so filling the boxes from code does not
    // start another load.
    connect(m_first, &QComboBox::activated, this, [this] { m_controller->setFirst(m_first->currentData().toString()); });
    connect(m_second, &QComboBox::activated, this,
            [this] { m_controller->setSecond(m_second->currentData().toString()); });
    // The boxes show their choices before the first load brings them.
    setChoices(m_first, kind.firstSelection, {first}, first);
    setChoices(m_second, kind.secondSelection, {second}, second);
    // The day is asked for at each click, so the picker opens on the controller's present day. The
    // button has no text until the first refresh writes it.
    m_date = AttendanceWidgets::dateField(
        u"dateField"_s, stripBox, [this] { return m_controller->day(); },
        [this](const NepaliDateTime &d) { m_controller->setDay(d); });
    strip->addWidget(m_first);
    strip->addWidget(m_second);
    strip->addWidget(m_date);
    // Each button keeps its own copy of the action's value, as the lambda outlives the loop and
    // the constructor.
    for (const AttendanceKind::Action &action : kind.actions) {
        auto *button = outlined(action, stripBox);
        connect(button, &QPushButton::clicked, this, [this, value = action.value] { m_controller->bulkMark(value); });
        strip->addWidget(button);
    }

    // "Label: n" pairs between thin rules, named count_0, count_1, ...; as
    // tall as the fields, so that they line up beside them.
    auto *summaryBox = new QWidget(stripBox);
    summaryBox->setObjectName(u"summaryLine"_s);
    summaryBox->setFixedHeight(AttendanceWidgets::kFieldHeight);
    auto *summary = new QHBoxLayout(summaryBox);
    summary->setContentsMargins(4, 0, 0, 0);
    for (qsizetype i = 0; i < kind.counts.size(); ++i) {
        if (i > 0) {
            auto *rule = new QFrame(summaryBox);
            rule->setFrameShape(QFrame::VLine);
            rule->setStyleSheet(u"color: #e3e8ee;"_s);
            summary->addWidget(rule);
        }
        auto *label = new QLabel(kind.counts.at(i).label + u": "_s, summaryBox);
        label->setProperty("muted", true);
        auto *count = new QLabel(u"0"_s, summaryBox);
        count->setObjectName(u"count_"_s + QString::number(i));
        count->setStyleSheet(u"color: %1;"_s.arg(kind.counts.at(i).color.name()));
        summary->addWidget(label);
        summary->addWidget(count);
        // Position i here belongs to kind.counts[i]; showCounts depends on both lists having the
        // same order.
        m_counts << count;
    }
    strip->addWidget(summaryBox);
    column->addWidget(stripBox);

    auto *card = new QFrame(content);
    card->setObjectName(u"tableCard"_s);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(8, 4, 8, 0);
    m_model = new AttendanceTableModel(kind.markHeaders, this);
    QTableView *view = AttendanceWidgets::table(u"markTable"_s, m_model, card);
    // The status column is the last one, as the table model also assumes: five headers make it
    // column 4.
    const int statusColumn = int(kind.markHeaders.size()) - 1;
    QList<StatusButtonsDelegate::Button> buttons;
    for (const AttendanceKind::Status &s : kind.statuses)
        buttons << StatusButtonsDelegate::Button{s.label, s.value, s.color};
    // Given the view as parent so that the delegate can handle its focus and arrow keys.
    auto *statusButtons = new StatusButtonsDelegate(buttons, view);
    view->setItemDelegateForColumn(statusColumn, statusButtons);
    // The status column keeps the width of its four buttons; the name takes
    // what is left (a stretched last column would halve the buttons' room
    // and push "Holiday" out of a narrow window).
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(statusColumn, QHeaderView::Fixed);
    // The size hint ignores its arguments and depends only on the number of buttons: four give 12
    // + 4 * 84 = 348 px.
    view->setColumnWidth(statusColumn, statusButtons->sizeHint({}, {}).width());
    cardLayout->addWidget(view, 1);
    m_footer = new AttendanceWidgets::Footer(kind.markRowsCaption, card);
    cardLayout->addWidget(m_footer);
    column->addWidget(card, 1);

    m_messages = new MessageBar(this);
    outer->addWidget(m_messages);

    connect(m_submit, &QPushButton::clicked, m_controller, &AttendanceMarkController::submit);
    // The delegate knows only the row on the current page, which means someone else after paging,
    // so the row is turned into the person's id before the controller sees it.
    connect(statusButtons, &StatusButtonsDelegate::statusClicked, this, [this](int row, const QString &value) {
        m_controller->setStatus(m_model->index(row, 0).data(AttendanceTableModel::IdRole).toString(), value);
    });
    connect(m_footer, &AttendanceWidgets::Footer::rowsPerPageChosen, m_controller,
            &AttendanceMarkController::setRowsPerPage);
    connect(m_footer, &AttendanceWidgets::Footer::pageChosen, m_controller, &AttendanceMarkController::setPageIndex);
    connect(m_controller, &AttendanceMarkController::changed, this, &AttendanceMarkScreen::refresh);
    // One tap updates one cell and the counts instead of rebuilding all rows.
    connect(m_controller, &AttendanceMarkController::statusChanged, this, [this](const QString &id) {
        m_model->setStatusOf(id, m_controller->statuses().value(id));
        showCounts();
    });
    connect(m_controller, &AttendanceMarkController::loadFailed, this,
            [this](const QString &text) { m_messages->showError(text); });
    connect(m_controller, &AttendanceMarkController::saveFailed, this,
            [this](const QString &text) { m_messages->showError(text); });
    connect(m_controller, &AttendanceMarkController::submitted, this, [this] {
        m_messages->showSuccess(u"Attendance Submitted Successfully"_s);
        // The pause leaves the message readable. With the screen as context, the callback is
        // dropped if the screen is destroyed before the 400 ms are over.
        QTimer::singleShot(400, this, [this] {
            if (m_onDone)
                m_onDone();
        });
    });
    // Comes last so that the signals of the load, even one sent at once, find their handlers
    // connected.
    m_controller->load();
}

// Creates the submit button as a side effect and leaves it disabled until refresh reads canSubmit.
QWidget *AttendanceMarkScreen::titleBar(const QString &title)
{
    auto *bar = new QFrame(this);
    bar->setObjectName(u"titleBar"_s);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 6, 24, 6);
    auto *label = new QLabel(title, bar);
    label->setObjectName(u"markTitle"_s);
    layout->addWidget(label);
    layout->addStretch();
    m_submit = new QPushButton(u"SUBMIT ATTENDANCE"_s, bar);
    m_submit->setObjectName(u"submitButton"_s);
    m_submit->setProperty("primary", true);
    layout->addWidget(m_submit);
    setSubmitState(m_submit, false, false);
    return bar;
}

// Redraws everything from the controller, so it can run at any time and in any number. It changes
// only widgets and sends nothing back.
void AttendanceMarkScreen::refresh()
{
    const auto *c = m_controller;
    const AttendanceKind &kind = c->kind();
    setSubmitState(m_submit, c->canSubmit(), c->isSaving());
    m_stack->setCurrentIndex(c->isLoading() ? 0 : 1);
    // Until the choices have arrived, the boxes keep the single entries set by the constructor
    // rather than going blank.
    if (!c->firstChoices().isEmpty()) {
        setChoices(m_first, kind.firstSelection, c->firstChoices(), c->first());
        setChoices(m_second, kind.secondSelection, c->secondChoices(), c->second());
    }
    // Refits the button too, as a longer month name needs a larger minimum width.
    AttendanceWidgets::fitText(m_date, AttendanceWidgets::dayText(c->day()));
    showCounts();

    QList<AttendanceTableModel::Row> rows;
    // Only the current page's people become rows. Someone without an entry in the statuses gets an
    // empty string, so no button with a non-empty value is drawn as selected.
    for (const AttendancePerson &p : c->pageRows())
        rows << AttendanceTableModel::Row{p.id, p.markCells, c->statuses().value(p.id)};
    // When the ids and their order are unchanged the model repaints in place, so a refresh does
    // not lose the scroll position.
    m_model->setRows(rows);
    m_footer->update(c->rowsPerPage(), c->pageIndex(), c->pageCount());
}

void AttendanceMarkScreen::showCounts()
{
    const AttendanceKind &kind = m_controller->kind();
    for (qsizetype i = 0; i < m_counts.size(); ++i) {
        // An entry with an empty value shows the controller's total; any other shows the count of
        // that status.
        const QString &status = kind.counts.at(i).value;
        m_counts.at(i)->setText(
            QString::number(status.isEmpty() ? m_controller->total() : m_controller->count(status)));
    }
}
