/*
 * Builds the staff attendance list page and redraws it from its controller. The filters, date
 * field, search box, chips and footer hand each choice to the controller and keep no state of
 * their own. The controller's changed signal runs refresh(), which reads the values back and
 * rewrites the subtitle, filters, table and footer. The controller is therefore created before the
 * widgets whose callbacks use it, and loading starts only once its signals are connected.
 */
#include "features/attendance/screens/StaffAttendanceListScreen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/theme/IconFont.h"
#include "features/attendance/controllers/StaffAttendanceListController.h"
#include "features/attendance/screens/AttendanceListParts.h"
#include "features/attendance/screens/AttendanceWidgets.h"

using namespace Qt::StringLiterals;

namespace {

// Zero-based positions in the header list passed to listCard(): STAFF NO is 0, STAFF NAME 1, TYPE
// 2 and SHIFT 3. Reordering the headers means changing these and the cell order in refresh()
// together.
constexpr int kTypeColumn = 2;
constexpr int kShiftColumn = 3;

// Only an empty text is replaced; one made of spaces is shown as it stands.
QString orDash(const QString &v, const QString &dash = u"-"_s)
{
    return v.isEmpty() ? dash : v;
}

// The item texts double as the filter values: the activated handlers send currentText() to the
// controller and refresh() looks the controller's value up by text. Translating or decorating them
// here would break both directions.
QComboBox *choiceCombo(const QString &name, const QStringList &choices, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(choices);
    combo->setFixedWidth(160);
    return combo;
}

} // namespace

StaffAttendanceListScreen::StaffAttendanceListScreen(DatabaseHelper &db, MarkCallback onMark, QWidget *parent)
    : QWidget(parent), m_onMark(std::move(onMark))
{
    setObjectName(u"attendancePage"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(AttendanceWidgets::pageStyle());
    // Starts on the current day. Being a child of the screen, the controller is deleted with it.
    m_controller = new StaffAttendanceListController(db, NepaliDateTime::now(), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(u"Staff Attendance Management"_s, this);
    title->setObjectName(u"pageTitle"_s);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(u"headerLine"_s);
    m_subtitle->setProperty("muted", true);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    auto *mark = new QPushButton(IconFont::icon(IconFont::Icon::Calendar, 14, Qt::white), u"MARK STAFF ATTENDANCE"_s,
                                 this);
    mark->setObjectName(u"markAttendanceButton"_s);
    mark->setProperty("primary", true);
    // Type, shift and day are read at the click, so the callback gets the filters as they are
    // then. The check matters because calling an empty std::function throws.
    connect(mark, &QPushButton::clicked, this, [this] {
        if (m_onMark)
            m_onMark(m_controller->staffType(), m_controller->shift(), m_controller->day());
    });
    AttendanceWidgets::fitText(mark, mark->text());
    header->addWidget(mark);
    column->addLayout(header);

    auto *filters = new QFrame(this);
    filters->setObjectName(u"filterCard"_s);
    auto *filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(16, 12, 16, 12);
    m_type = choiceCombo(u"typeFilter"_s, StaffAttendanceListController::typeChoices(), filters);
    m_shift = choiceCombo(u"shiftFilter"_s, StaffAttendanceListController::shiftChoices(), filters);
    // activated fires only for a choice made by the user, not for setCurrentIndex(), so refresh()
    // can reset the combos without calling back into the controller.
    connect(m_type, &QComboBox::activated, this, [this] { m_controller->setStaffType(m_type->currentText()); });
    connect(m_shift, &QComboBox::activated, this, [this] { m_controller->setShift(m_shift->currentText()); });
    m_date = AttendanceWidgets::dateField(
        u"dateField"_s, filters, [this] { return m_controller->day(); },
        [this](const NepaliDateTime &d) { m_controller->setDay(d); });
    filterRow->addWidget(AttendanceWidgets::labelled(u"Staff Type"_s, m_type), 0, Qt::AlignTop);
    filterRow->addWidget(AttendanceWidgets::labelled(u"Shift"_s, m_shift), 0, Qt::AlignTop);
    filterRow->addWidget(AttendanceWidgets::labelled(u"Date"_s, m_date), 0, Qt::AlignTop);
    filterRow->addStretch();
    column->addWidget(filters);

    // Seven headers are given, while refresh() supplies six cells per row; the last column,
    // STATUS, is fed from the row's status field instead.
    const auto table = AttendanceListParts::listCard(
        u"Search by name or staff number..."_s, false, u"No staff found matching your filters."_s,
        {u"STAFF NO"_s, u"STAFF NAME"_s, u"TYPE"_s, u"SHIFT"_s, u"DESIGNATION"_s, u"CONTACT"_s, u"STATUS"_s},
        [this](const QString &t) { m_controller->setSearch(t); }, [this](const QString &k) { m_controller->toggleChip(k); },
        this, this);
    m_search = table.search;
    m_tableStack = table.tableStack;
    m_model = table.model;
    m_view = table.view;
    m_footer = table.footer;
    connect(m_footer, &AttendanceWidgets::Footer::rowsPerPageChosen, m_controller, &StaffAttendanceListController::setRowsPerPage);
    connect(m_footer, &AttendanceWidgets::Footer::pageChosen, m_controller, &StaffAttendanceListController::setPageIndex);
    column->addWidget(table.card, 1);

    m_messages = new MessageBar(this);
    column->addWidget(m_messages);

    // Connected before load(), so that a signal emitted during the load itself still reaches the
    // page.
    connect(m_controller, &StaffAttendanceListController::changed, this, &StaffAttendanceListScreen::refresh);
    connect(m_controller, &StaffAttendanceListController::loadFailed, this,
            [this](const QString &text) { m_messages->showError(text); });
    m_controller->load();
}

void StaffAttendanceListScreen::refresh()
{
    const auto *c = m_controller;
    m_subtitle->setText(
        u"Type: %1  •  Shift: %2  •  Updated: %3"_s.arg(c->staffType(), c->shift(), c->updatedLabel()));
    // findText() returns -1 for a value missing from the choices; max() turns that into 0, so the
    // first choice is shown instead of a blank combo. The controller's own value stays unchanged.
    m_type->setCurrentIndex(std::max(0, m_type->findText(c->staffType())));
    m_shift->setCurrentIndex(std::max(0, m_shift->findText(c->shift())));
    AttendanceWidgets::fitText(m_date, AttendanceWidgets::dayText(c->day()) + u"   ▾"_s);
    // The columns are hidden rather than removed, so the model keeps the same column numbers and
    // each row the same cells in either case.
    m_view->setColumnHidden(kTypeColumn, !c->showsTypeAndShift());
    m_view->setColumnHidden(kShiftColumn, !c->showsTypeAndShift());

    const QList<StaffModel> rows = c->visibleRows();
    QList<AttendanceTableModel::Row> cells;
    // The cells must follow the header order. The id travels with the row so that its status can
    // be found by person; someone with no recorded status gets an empty one.
    for (const StaffModel &s : rows)
        cells << AttendanceTableModel::Row{s.id,
                                           {orDash(s.staffNo), s.firstName + u' ' + s.lastName, orDash(s.staffType),
                                            orDash(s.shift), orDash(s.designation, u"N/A"_s),
                                            orDash(s.phone, u"No Contact"_s)},
                                           c->statuses().value(s.id)};
    m_model->setRows(cells);
    // Loading is tested first, so a list that is still empty while loading shows page 0 and not
    // the "No staff found" page 1. With loading finished and three rows, the result is page 2.
    m_tableStack->setCurrentIndex(c->isLoading() ? 0 : (rows.isEmpty() ? 1 : 2));
    m_footer->update(c->rowsPerPage(), c->pageIndex(), c->pageCount(), c->firstShown(), c->lastShown(),
                     static_cast<int>(c->staff().size()));
}
