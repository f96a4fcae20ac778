/*
 * Draws the page where discounts are set per student, and passes the user's filters, edits and
 * page changes to ScholarshipController. The controller's signals come back to the show methods,
 * which set the list's state and reset the table model. The model keeps a snapshot of the current
 * page's students but reads each entry live, so an edit written to the controller is what the next
 * paint shows. Two delegates handle the Type and Value cells, and the flags the model reports
 * decide which cells of a row are open.
 */
#include "features/finance/screens/ScholarshipScreen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "component/TableSizing.h"
#include "component/DataExportComponent.h"
#include "component/DataListComponent.h"
#include "component/IconActionDelegate.h"
#include "component/MessageBar.h"
#include "component/RowWindowModel.h"
#include "component/NepaliDatePicker.h"
#include "component/TextLimits.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/ScholarshipController.h"
#include "features/finance/screens/CompactListStyle.h"
#include "features/finance/screens/ScholarshipHistoryDialog.h"
#include "features/finance/utils/ScholarshipExportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr auto kSaveIcon = static_cast<IconFont::Icon>(0xf0c7);
constexpr auto kHistoryIcon = static_cast<IconFont::Icon>(0xf1da);
// The order is the order of the table's columns and must match the header texts in headerData,
// which are looked up by number. ColumnCount must stay last, as its value is the number of columns
// before it.
enum Column { Active, Roll, Name, BaseFee, Type, Value, Date, Action, ColumnCount };

QString bsText(const QDateTime &date, const QString &pattern)
{
    return NepaliDateTime::fromDateTime(date).format(pattern);
}

QWidget *legendDot(const QString &color, const QString &text)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *dot = new QLabel;
    dot->setFixedSize(10, 10);
    // A radius of 5 is half the 10 px side, which turns the square label into a full circle.
    dot->setStyleSheet(u"background: %1; border-radius: 5px;"_s.arg(color));
    row->addWidget(dot);
    auto *label = new QLabel(text);
    label->setStyleSheet(u"font-size: 11px; color: #616161;"_s);
    row->addWidget(label);
    return box;
}

// The "Type" cells drawn as the page draws a combo box, with a real one only
// on the cell being edited: a styled combo box per row builds its popup as it
// is made, the most of a page's cost.
class TypeDelegate : public QStyledItemDelegate {
public:
    // The looks are hidden combo boxes in `table`, styled by the page as a
    // row's was: one open, one shut (its row unticked).
    explicit TypeDelegate(QWidget *table) : QStyledItemDelegate(table), m_open(look(table)), m_shut(look(table))
    {
        m_shut->setEnabled(false);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The model makes the Type cell editable only while its row is ticked, so this flag alone
        // picks between the open look and the shut one.
        QComboBox *look = index.flags().testFlag(Qt::ItemIsEditable) ? m_open : m_shut;
        QStyleOptionComboBox box;
        // Takes palette, font, state and rectangle from the hidden combo box, so it must come
        // first: the lines below then replace the rectangle, text and hover state with those of
        // the cell.
        box.initFrom(look);
        box.rect = option.rect;
        box.currentText = index.data().toString();
        box.state.setFlag(QStyle::State_MouseOver, option.state.testFlag(QStyle::State_MouseOver));
        painter->save();
        // The first call draws the frame and arrow, the second the text on top of them. Passing
        // the hidden box as the widget lets style sheet rules for combo boxes apply to the painted
        // cell.
        look->style()->drawComplexControl(QStyle::CC_ComboBox, &box, painter, look);
        look->style()->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, look);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return m_open->sizeHint(); }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *type = new QComboBox(parent);
        type->setObjectName(u"typeBox_%1"_s.arg(index.row()));
        type->addItems(kTypes);
        // A pick is the edit's end, as the combo box in the row was.
        connect(type, &QComboBox::activated, this, [this, type] {
            // This method is const but the delegate's signals are not, hence the cast. The commit
            // has to come before the close, because closing disposes of the editor that
            // setModelData reads from.
            auto *self = const_cast<TypeDelegate *>(this);
            emit self->commitData(type);
            emit self->closeEditor(type);
        });
        // The popup waits for the next turn of the event loop, when the view has placed the editor
        // over its cell and filled it. With the editor as context, the call is dropped if the
        // editor is gone by then.
        QTimer::singleShot(0, type, &QComboBox::showPopup);
        return type;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The box is not editable, so this selects the matching choice; a text that matches
        // neither leaves the first one selected.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data().toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // No role is given, so setData receives its default, Qt::EditRole, which is the role the
        // model accepts for this column.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    static inline const QStringList kTypes{u"Percentage"_s, u"Amount"_s};

    static QComboBox *look(QWidget *parent)
    {
        // Being a child of the table, the box picks up the page's style sheet even though it stays
        // hidden, and the table deletes it.
        auto *box = new QComboBox(parent);
        box->addItems(kTypes);
        box->setMinimumWidth(120);
        box->hide();
        return box;
    }

    QComboBox *m_open;
    QComboBox *m_shut;
};
} // namespace

// The page's rows as the view draws them: the controller's current page (or
// every shown student under "All"), each row's entry read as it is drawn and
// written back as it is edited. Nothing here grows with the class but what
// the view asks for.
class ScholarshipTableModel : public QAbstractTableModel {
public:
    explicit ScholarshipTableModel(ScholarshipController &controller, QObject *parent)
        : QAbstractTableModel(parent), m_controller(controller)
    {
    }

    // The page as the controller has it now: its lists are shared, not
    // copied, and kept until the next reset, so a load or search that
    // changes them meanwhile never moves a row under the view.
    void reset()
    {
        // The snapshot must change only between the begin and end calls, so that the view drops
        // its old indexes, and any open cell editor, before it asks for rows again.
        beginResetModel();
        m_students = m_controller.loadedStudents();
        m_shown = m_controller.shownRows();
        // The controller counts rows from 1 and the model from 0. A page that starts at row 16
        // gives m_first 15.
        m_first = m_controller.firstRow() - 1;
        m_rows = m_controller.pageSize();
        m_baseFee = m_controller.baseFeeText();
        endResetModel();
    }
    // Goes from page row to student in two steps: m_shown holds positions in m_students, and
    // m_first is where the page begins in m_shown. With m_first 15, page row 2 reads m_shown at 17
    // and then the student at the position found there. The row must be below m_rows, since at()
    // does not accept an index out of range.
    const StudentModel &studentAt(int row) const { return m_students.at(m_shown.at(m_first + row)); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList heads{u"Active"_s, u"Roll"_s,  u"Student Name"_s,   u"Base Fee"_s,
                                       u"Type"_s,   u"Value"_s, u"Effective Date"_s, u"Action"_s};
        return orientation == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(heads.value(section)) : QVariant();
    }

    // The tick is read from the controller on each call, so ticking a row opens its Type, Value
    // and Date cells with no state kept here. Date is enabled but not editable, because it is set
    // through a picker and has no cell editor.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const bool on = m_controller.entry(studentAt(index.row()).id).ticked;
        switch (index.column()) {
        case Active:
            // A checkable cell needs no editable flag: the standard delegate toggles it on a
            // click, even with the view's edit triggers off.
            return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
        case Type:
        case Value:
            return on ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
        case Date:
            return on ? Qt::ItemIsEnabled : Qt::NoItemFlags;
        default:
            return Qt::ItemIsEnabled;
        }
    }

    // Works by elimination: the tick column answers first and leaves, then colours, font and edit
    // text are handled by role, and whatever passes the DisplayRole check is plain text chosen by
    // column. A new role has to be handled before that check.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const StudentModel &student = studentAt(index.row());
        const ScholarshipController::Entry entry = m_controller.entry(student.id);
        const int column = index.column();
        if (column == Active)
            return role == Qt::CheckStateRole ? QVariant(entry.ticked ? Qt::Checked : Qt::Unchecked) : QVariant();
        // The student's own columns show whether the row counts.
        const bool own = column == Roll || column == Name || column == BaseFee;
        if (role == Qt::BackgroundRole && own)
            return entry.ticked ? QColor(0xE8, 0xF5, 0xE9) : QColor(0xF5, 0xF5, 0xF5);
        if (role == Qt::ForegroundRole && own)
            return entry.ticked ? QColor(Qt::black) : QColor(0x9E, 0x9E, 0x9E);
        // An unticked row's value and date are shut, as its type is.
        if (role == Qt::ForegroundRole && (column == Value || column == Date) && !entry.ticked)
            return QColor(0x9E, 0x9E, 0x9E);
        if (role == Qt::FontRole)
            return RowWindowModel::boldFont(column == Name);
        // Editors get the bare text while the cell shows it with its unit: a Percentage entry of
        // 10 is edited as "10" and displayed as "10 %".
        if (role == Qt::EditRole && (column == Type || column == Value))
            return column == Type ? entry.type : entry.value;
        if (role != Qt::DisplayRole)
            return {};
        switch (column) {
        case Roll:
            return orText(student.rollNo, u"-"_s);
        case Name:
            return student.firstName + u' ' + student.lastName;
        case BaseFee:
            // One text for the whole page, read once per reset, as the fee belongs to the category
            // and not to the student.
            return m_baseFee;
        case Type:
            return entry.type;
        case Value:
            // A blank value shows blank: a "%" alone reads as a figure typed.
            return entry.type == u"Percentage"_s && !entry.value.isEmpty() ? entry.value + u" %"_s : entry.value;
        case Date:
            return entry.date.isValid() ? bsText(entry.date, u"dd/MM/yy"_s) : u"-"_s;
        default:
            return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        const int column = index.column();
        const bool tick = column == Active && role == Qt::CheckStateRole;
        // Accepts two kinds of write: a check state for the tick column, and edit text for Type or
        // Value. Dates do not pass through here; pickDate writes them to the controller itself.
        if (!index.isValid() || !(tick || ((column == Type || column == Value) && role == Qt::EditRole)))
            return false;
        const QString id = studentAt(index.row()).id;
        // The entry is copied, changed in one field and stored whole, so the other fields keep
        // their values. Unticking a row therefore leaves its type, value and date in place.
        ScholarshipController::Entry entry = m_controller.entry(id);
        if (tick)
            entry.ticked = value.toInt() == Qt::Checked;
        else if (column == Type)
            entry.type = value.toString();
        else
            entry.value = value.toString();
        m_controller.setEntry(id, entry);
        // The whole row is announced, not just the edited cell: a tick changes the colours and
        // flags of its neighbours, and a new type changes how the value is shown.
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
        return true;
    }

private:
    ScholarshipController &m_controller;
    // The students, their order and the page bounds are the snapshot taken by reset; entries are
    // not part of it and come from m_controller at each call.
    QList<StudentModel> m_students;
    QList<int> m_shown;
    int m_first = 0;
    int m_rows = 0;
    QString m_baseFee;
};

namespace {
// A typed value edited in its cell, named for its row.
class ValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The standard delegate picks an editor to suit the EditRole value, a line edit for text,
        // and also fills it and writes it back. Only its creation needs changing here.
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setObjectName(u"valueField_%1"_s.arg(index.row()));
        // A paste longer than any figure is cut with a word, as every field's is.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            TextLimits::limitLine(line, u"Scholarship Value"_s);
        return editor;
    }
};
} // namespace

ScholarshipScreen::ScholarshipScreen(QWidget *parent) : ScholarshipScreen(DatabaseHelper::instance(), parent) {}

ScholarshipScreen::ScholarshipScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    StudentScreenStyle::stylePage(this, u"scholarshipScreen"_s, CompactListStyle::rules());
    m_controller = new ScholarshipController(m_db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->addLayout(
        StudentScreenStyle::pageHeading(u"Scholarship Management"_s, u"Manage discounts and scholarships by fee category"_s),
        1);
    m_globalButton = new QPushButton(IconFont::icon(IconFont::Icon::Calendar, 14, kPrimary), QString());
    m_globalButton->setObjectName(u"globalDateButton"_s);
    m_globalButton->setProperty("compact", true);
    connect(m_globalButton, &QPushButton::clicked, this, &ScholarshipScreen::pickGlobalDate);
    header->addWidget(m_globalButton, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The model keeps a reference to the controller, so the controller has to be created before it
    // and the list, which takes the model, after it.
    m_model = new ScholarshipTableModel(*m_controller, this);
    m_list = new DataListComponent(m_model);
    m_search = m_list->searchField();
    m_search->setObjectName(u"scholarshipSearch"_s);
    m_search->setPlaceholderText(u"Name or Roll..."_s);
    m_search->setMinimumWidth(160);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, m_controller, &ScholarshipController::setSearch);
    auto *searchCaption = new QLabel(u"Search"_s);
    searchCaption->setProperty("muted", true);
    m_list->addBarWidget(searchCaption, true);
    m_class = m_list->addFilter(u"classFilter"_s, u"Class"_s);
    m_section = m_list->addFilter(u"sectionFilter"_s, u"Section"_s);
    m_category = m_list->addFilter(u"feeCategoryFilter"_s, u"Fee Category"_s);
    m_class->setMinimumWidth(120);
    m_section->setMinimumWidth(120);
    m_category->setMinimumWidth(140);
    // The activated signal comes only from a user's pick, not from changes made in code. That lets
    // showMetadata refill the three boxes without sending filter changes back to the controller.
    connect(m_class, &QComboBox::activated, this, [this] { m_controller->setClassFilter(m_class->currentText()); });
    connect(m_section, &QComboBox::activated, this, [this] { m_controller->setSectionFilter(m_section->currentText()); });
    connect(m_category, &QComboBox::activated, this, [this] { m_controller->setFeeCategory(m_category->currentText()); });
    auto *load = new QPushButton(u"LOAD DATA"_s);
    load->setObjectName(u"loadDataButton"_s);
    load->setProperty("primary", true);
    load->setProperty("compact", true);
    connect(load, &QPushButton::clicked, m_controller, &ScholarshipController::load);
    m_list->addBarWidget(load);
    m_list->setAsyncExportSource(u"Scholarship_Report"_s, ScholarshipExportHelper::fullHeaders(),
                                 [this](bool all) { return m_controller->exportRowsAsync(all); });
    m_list->exportBar()->setObjectName(u"scholarshipExportBar"_s);
    m_list->exportBar()->hide();

    m_list->emptyLabel()->setText(u"Select filters and click LOAD DATA"_s);

    m_table = m_list->view();
    m_table->setObjectName(u"scholarshipTable"_s);
    // Slim rows, and room for eight of them: a short window shows a page of
    // the class, with the footer and the save a scroll below.
    m_table->verticalHeader()->setDefaultSectionSize(38);
    // The 38 must stay equal to the default section size above: eight rows of that height come to
    // 304 px.
    TableSizing::keepRowsInView(m_table, 8, 38);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setAlternatingRowColors(false);
    // Editing starts only from the clicked handler below, which calls edit() itself, so a single
    // click is enough and the view opens no editor on its own.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not take ownership of column delegates, so each one gets the table as its
    // parent to be deleted with it.
    m_table->setItemDelegateForColumn(Type, new TypeDelegate(m_table));
    m_table->setItemDelegateForColumn(Value, new ValueDelegate(m_table));
    auto *history = new IconActionDelegate({{kHistoryIcon, kPrimary, u"History"_s}}, m_table);
    m_table->setItemDelegateForColumn(Action, history);
    connect(history, &IconActionDelegate::triggered, this, [this](int, const QModelIndex &index) { openHistory(index.row()); });
    // A ticked row's type and value are edited in their cells, its date picked from its own.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // In an unticked row the Type, Value and Date cells have no flags, so a click there ends
        // here. Date has to be tested before the editable flag, which it never carries.
        if (!(index.flags() & Qt::ItemIsEnabled))
            return;
        if (index.column() == Date)
            pickDate(index.row());
        else if (index.flags() & Qt::ItemIsEditable)
            m_table->edit(index);
    });
    // Only the name takes spare width; the other columns keep what they need,
    // and a narrow window scrolls the table rather than clipping its headers.
    // Sized once from the header and a typical row, not from every row:
    // "All" can be the whole school.
    auto *heads = m_table->horizontalHeader();
    heads->setMinimumSectionSize(48);
    for (const auto &[column, width] : {std::pair{Active, 64}, std::pair{Roll, 64}, std::pair{BaseFee, 90},
                                        std::pair{Type, 130}, std::pair{Value, 110}, std::pair{Date, 110},
                                        std::pair{Action, 72}})
        heads->resizeSection(column, width);
    TableSizing::fitHeaders(heads);
    // The type is edited in its cell: a cut "Percentage" reads as another choice.
    TableSizing::keepInView(m_table, {Type});
    TableSizing::stretchWithFloor(m_table, {Name}, 160);
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, u"Show:"_s);
    connect(m_list, &DataListComponent::rowsPerPageChanged, m_controller, &ScholarshipController::setRowsPerPage);
    // Only the page index is changed here; the rows are redrawn by showPage, which is connected to
    // the controller's pageChanged signal.
    connect(m_list, &DataListComponent::previousPageRequested, this,
            [this] { m_controller->setPageIndex(m_controller->pageIndex() - 1); });
    connect(m_list, &DataListComponent::nextPageRequested, this,
            [this] { m_controller->setPageIndex(m_controller->pageIndex() + 1); });
    m_list->setPagerVisible(false);
    m_list->setState(DataListComponent::State::Empty);
    column->addWidget(m_list, 1);

    m_bottomBar = new QWidget;
    auto *bottom = new QHBoxLayout(m_bottomBar);
    bottom->setContentsMargins(0, 0, 0, 0);
    // The legend of the row colours sits beside the save, under the rows it
    // explains, so the table starts higher on a short window.
    bottom->addWidget(legendDot(u"#43A047"_s, u"Active Scholarship"_s));
    bottom->addSpacing(16);
    bottom->addWidget(legendDot(u"#BDBDBD"_s, u"Inactive / Historical"_s));
    bottom->addStretch();
    m_saveButton = new QPushButton(IconFont::icon(kSaveIcon, 14, Qt::white), u"SAVE ALL RECORDS"_s);
    m_saveButton->setObjectName(u"saveAllButton"_s);
    m_saveButton->setProperty("primary", true);
    m_saveButton->setProperty("compact", true);
    connect(m_saveButton, &QPushButton::clicked, m_controller, &ScholarshipController::save);
    bottom->addWidget(m_saveButton);
    m_bottomBar->hide();
    column->addWidget(m_bottomBar);
    m_messages = new MessageBar;
    column->addWidget(m_messages);

    connect(m_controller, &ScholarshipController::metadataChanged, this, &ScholarshipScreen::showMetadata);
    connect(m_controller, &ScholarshipController::loadingChanged, this, &ScholarshipScreen::showLoading);
    // A load's rows are drawn at once: the rows held before it belong to the last load.
    connect(m_controller, &ScholarshipController::dataChanged, this, &ScholarshipScreen::showPage);
    connect(m_controller, &ScholarshipController::pageChanged, this, &ScholarshipScreen::showPage);
    // Save is off while a save runs, which stops a second click from starting another, and it
    // stays off as long as no fee category is chosen.
    connect(m_controller, &ScholarshipController::savingChanged, this,
            [this](bool saving) { m_saveButton->setEnabled(!saving && !m_controller->feeCategory().isEmpty()); });
    connect(m_controller, &ScholarshipController::saved, this, [this](const QString &t) { m_messages->showSuccess(t); });
    connect(m_controller, &ScholarshipController::warned, this, [this](const QString &t) { m_messages->showWarning(t); });
    connect(m_controller, &ScholarshipController::failed, this, [this](const QString &t) { m_messages->showError(t); });
    // The button was made with an empty text, and this fills in the controller's global date.
    refreshGlobalButton();
    // Comes last, when the controller's signals have their slots, so nothing emitted during the
    // call is missed.
    m_controller->initMetadata();
}

void ScholarshipScreen::showMetadata()
{
    const auto refill = [](QComboBox *box, const QStringList &items, const QString &current) {
        box->clear();
        box->addItems(items);
        // findText gives -1 when the current choice is not among the new items, and the first item
        // is then selected. For items A, B and C, a current choice of C selects index 2, and a
        // choice of D selects index 0.
        const int at = box->findText(current);
        box->setCurrentIndex(at < 0 ? 0 : at);
    };
    refill(m_class, m_controller->classes(), m_controller->classFilter());
    refill(m_section, m_controller->sections(), m_controller->sectionFilter());
    refill(m_category, m_controller->categoryNames(), m_controller->feeCategory());
    m_saveButton->setEnabled(!m_controller->feeCategory().isEmpty());
}

void ScholarshipScreen::showLoading(bool loading)
{
    // The bar goes away during a load and returns after it. When loading ends, showState decides
    // between rows and the empty text from what the controller holds.
    m_list->setBarVisible(!loading);
    if (loading)
        m_list->setState(DataListComponent::State::Loading);
    else
        showState();
}

void ScholarshipScreen::showState()
{
    const bool loaded = m_controller->isLoaded();
    m_list->exportBar()->setVisible(loaded);
    m_list->setPagerVisible(loaded);
    // A page or data signal can arrive while a load is running; without this test it would replace
    // the loading state too early.
    if (!m_controller->isLoading())
        m_list->setState(loaded ? DataListComponent::State::Rows : DataListComponent::State::Empty);
    // Follows the number of students shown rather than the loaded flag, so a loaded page with
    // nobody to show has no legend or save button.
    m_bottomBar->setVisible(m_controller->shownCount() > 0);
    m_saveButton->setEnabled(!m_controller->isSaving() && !m_controller->feeCategory().isEmpty());
    const int total = m_controller->shownCount();
    // With no students the range starts at 0, since firstRow() counts from 1. The last two
    // arguments say whether there is a page before and after: at page index 0 there is none
    // before.
    m_list->setPaging(total == 0 ? 0 : m_controller->firstRow(), m_controller->lastRow(), total,
                      m_controller->pageIndex(), 0, m_controller->pageIndex() >= 1, m_controller->hasNextPage());
}

void ScholarshipScreen::showPage()
{
    showState();
    m_model->reset();
}

void ScholarshipScreen::pickDate(int pageRow)
{
    // The id is read before the picker opens, so the date goes to this student even if the page is
    // reset in the meantime. Cancelling returns an empty result and writes nothing.
    const QString id = m_model->studentAt(pageRow).id;
    ScholarshipController::Entry e = m_controller->entry(id);
    if (const auto picked = NepaliDatePicker::pick(this, NepaliDateTime::fromDateTime(e.date))) {
        e.date = picked->toDateTime();
        m_controller->setEntry(id, e);
        const QModelIndex date = m_model->index(pageRow, Date);
        // The entry went straight to the controller, past the model's setData, so the view has to
        // be told here to repaint the cell.
        emit m_model->dataChanged(date, date);
    }
}

void ScholarshipScreen::pickGlobalDate()
{
    if (const auto picked = NepaliDatePicker::pick(this, NepaliDateTime::fromDateTime(m_controller->globalDate()))) {
        // Only the button is updated here; any change to the rows has to come through the
        // controller's own signals.
        m_controller->setGlobalDate(picked->toDateTime());
        refreshGlobalButton();
    }
}

void ScholarshipScreen::refreshGlobalButton()
{
    m_globalButton->setText(u"Global: "_s + bsText(m_controller->globalDate(), u"dd/MM/yyyy"_s));
}

void ScholarshipScreen::openHistory(int pageRow)
{
    if (pageRow < 0 || pageRow >= m_model->rowCount())
        return;
    // The dialog reads the student only in its constructor, so a model reset while it is open
    // leaves no stale reference behind. exec() returns once it is closed, and the dialog is then
    // destroyed with this scope.
    ScholarshipHistoryDialog dialog(m_model->studentAt(pageRow), m_controller->feeCategory(), *m_controller, this);
    dialog.exec();
}
