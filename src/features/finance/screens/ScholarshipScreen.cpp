#include "features/finance/screens/ScholarshipScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/TableSizing.h"
#include "component/DataExportComponent.h"
#include "component/DataListComponent.h"
#include "component/MessageBar.h"
#include "component/NepaliDatePicker.h"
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
    explicit TypeDelegate(QTableWidget *table) : QStyledItemDelegate(table), m_open(look(table)), m_shut(look(table))
    {
        m_shut->setEnabled(false);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QComboBox *look = index.flags().testFlag(Qt::ItemIsEditable) ? m_open : m_shut;
        QStyleOptionComboBox box;
        box.initFrom(look);
        box.rect = option.rect;
        box.currentText = index.data().toString();
        box.state.setFlag(QStyle::State_MouseOver, option.state.testFlag(QStyle::State_MouseOver));
        painter->save();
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
            auto *self = const_cast<TypeDelegate *>(this);
            emit self->commitData(type);
            emit self->closeEditor(type);
        });
        QTimer::singleShot(0, type, &QComboBox::showPopup);
        return type;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data().toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    static inline const QStringList kTypes{u"Percentage"_s, u"Amount"_s};

    static QComboBox *look(QWidget *parent)
    {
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

    m_list = new DataListComponent;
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
    connect(m_class, &QComboBox::activated, this, [this] { m_controller->setClassFilter(m_class->currentText()); });
    connect(m_section, &QComboBox::activated, this, [this] { m_controller->setSectionFilter(m_section->currentText()); });
    connect(m_category, &QComboBox::activated, this, [this] { m_controller->setFeeCategory(m_category->currentText()); });
    auto *load = new QPushButton(u"LOAD DATA"_s);
    load->setObjectName(u"loadDataButton"_s);
    load->setProperty("primary", true);
    load->setProperty("compact", true);
    connect(load, &QPushButton::clicked, m_controller, &ScholarshipController::load);
    m_list->addBarWidget(load);
    m_list->setExportSource(u"Scholarship_Report"_s, ScholarshipExportHelper::fullHeaders(),
                            [this](bool all) { return m_controller->exportRows(all); });
    m_list->exportBar()->setObjectName(u"scholarshipExportBar"_s);
    m_list->exportBar()->hide();

    m_list->emptyLabel()->setText(u"Select filters and click LOAD DATA"_s);

    m_table = m_list->table();
    m_table->setObjectName(u"scholarshipTable"_s);
    m_table->setColumnCount(ColumnCount);
    m_table->setHorizontalHeaderLabels({u"Active"_s, u"Roll"_s, u"Student Name"_s, u"Base Fee"_s, u"Type"_s,
                                        u"Value"_s, u"Effective Date"_s, u"Action"_s});
    // Slim rows, and room for eight of them: a short window shows a page of
    // the class, with the footer and the save a scroll below.
    m_table->verticalHeader()->setDefaultSectionSize(38);
    TableSizing::keepRowsInView(m_table, 8, 38);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setAlternatingRowColors(false);
    m_table->setItemDelegateForColumn(Type, new TypeDelegate(m_table));
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (QTableWidgetItem *type = m_table->item(row, col); col == Type && type && type->flags() & Qt::ItemIsEditable)
            m_table->editItem(type);
    });
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == Type && item->row() < m_pageIds.size()
            && item->text() != m_controller->entry(m_pageIds.at(item->row())).type) {
            storeRow(item->row());
            paintRow(item->row());
        }
    });
    // Only the name takes spare width; the other columns keep what they need,
    // and a narrow window scrolls the table rather than clipping its headers.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setMinimumSectionSize(48);
    TableSizing::stretchWithFloor(m_table, {Name}, 160);
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, u"Show:"_s);
    connect(m_list, &DataListComponent::rowsPerPageChanged, m_controller, &ScholarshipController::setRowsPerPage);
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
    // A load's rows come with its page; its end and its data only change the state around them.
    connect(m_controller, &ScholarshipController::dataChanged, this, &ScholarshipScreen::showState);
    connect(m_controller, &ScholarshipController::pageChanged, this, &ScholarshipScreen::showPage);
    connect(m_controller, &ScholarshipController::savingChanged, this,
            [this](bool saving) { m_saveButton->setEnabled(!saving && !m_controller->feeCategory().isEmpty()); });
    connect(m_controller, &ScholarshipController::saved, this, [this](const QString &t) { m_messages->showSuccess(t); });
    connect(m_controller, &ScholarshipController::warned, this, [this](const QString &t) { m_messages->showWarning(t); });
    connect(m_controller, &ScholarshipController::failed, this, [this](const QString &t) { m_messages->showError(t); });
    refreshGlobalButton();
    m_controller->initMetadata();
}

void ScholarshipScreen::showMetadata()
{
    const auto refill = [](QComboBox *box, const QStringList &items, const QString &current) {
        box->clear();
        box->addItems(items);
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
    if (!m_controller->isLoading())
        m_list->setState(loaded ? DataListComponent::State::Rows : DataListComponent::State::Empty);
    m_bottomBar->setVisible(m_controller->shownCount() > 0);
    m_saveButton->setEnabled(!m_controller->isSaving() && !m_controller->feeCategory().isEmpty());
    const int total = m_controller->shownCount();
    m_list->setPaging(total == 0 ? 0 : m_controller->firstRow(), m_controller->lastRow(), total,
                      m_controller->pageIndex(), 0, m_controller->pageIndex() >= 1, m_controller->hasNextPage());
}

void ScholarshipScreen::showPage()
{
    showState();
    const QList<StudentModel> students = m_controller->pageStudents();
    const QString baseFee = m_controller->baseFeeText();
    m_pageIds.clear();
    m_table->setRowCount(0);
    m_table->setRowCount(static_cast<int>(students.size()));
    for (int r = 0; r < students.size(); ++r) {
        const StudentModel student = students.at(r);
        m_pageIds.append(student.id);
        const ScholarshipController::Entry entry = m_controller->entry(student.id);
        const auto item = [](const QString &text) { return new QTableWidgetItem(text); };
        m_table->setItem(r, Roll, item(orText(student.rollNo, u"-"_s)));
        auto *name = item(student.firstName + u' ' + student.lastName);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        m_table->setItem(r, Name, name);
        m_table->setItem(r, BaseFee, item(baseFee));
        m_table->setItem(r, Type, item(entry.type));

        auto *tick = new QCheckBox;
        tick->setObjectName(u"activeTick_%1"_s.arg(r));
        tick->setChecked(entry.ticked);
        auto *tickCell = new QWidget;
        auto *tickLayout = new QHBoxLayout(tickCell);
        tickLayout->setContentsMargins(8, 0, 8, 0);
        tickLayout->addWidget(tick, 0, Qt::AlignCenter);
        m_table->setCellWidget(r, Active, tickCell);

        auto *value = new QLineEdit(entry.value);
        value->setMinimumWidth(90);
        // Room for a fee's figure, and no more: the action column stays in view beside it.
        value->setMaximumWidth(100);
        value->setObjectName(u"valueField_%1"_s.arg(r));
        value->addAction(new QAction(u"%"_s, value), QLineEdit::TrailingPosition);
        m_table->setCellWidget(r, Value, value);

        auto *date = new QPushButton(bsText(entry.date, u"dd/MM/yy"_s));
        date->setObjectName(u"dateButton_%1"_s.arg(r));
        date->setFlat(true);
        m_table->setCellWidget(r, Date, date);

        auto *history = StudentScreenStyle::iconButton(u"historyButton_%1"_s.arg(r), kHistoryIcon, kPrimary, u"History"_s);
        m_table->setCellWidget(r, Action, StudentScreenStyle::actionCell({history}));
        connect(history, &QToolButton::clicked, this, [this, r] { openHistory(r); });

        paintRow(r);
        connect(tick, &QCheckBox::toggled, this, [this, r] {
            storeRow(r);
            paintRow(r);
        });
        connect(value, &QLineEdit::textChanged, this, [this, r] { storeRow(r); });
        const QString id = student.id;
        connect(date, &QPushButton::clicked, this, [this, id, date] {
            ScholarshipController::Entry e = m_controller->entry(id);
            if (const auto picked = NepaliDatePicker::pick(this, NepaliDateTime::fromDateTime(e.date))) {
                e.date = picked->toDateTime();
                m_controller->setEntry(id, e);
                date->setText(bsText(e.date, u"dd/MM/yy"_s));
            }
        });
    }
}

void ScholarshipScreen::storeRow(int r)
{
    const QString &id = m_pageIds.at(r);
    ScholarshipController::Entry e = m_controller->entry(id);
    e.ticked = m_table->cellWidget(r, Active)->findChild<QCheckBox *>()->isChecked();
    e.type = m_table->item(r, Type)->text();
    e.value = static_cast<QLineEdit *>(m_table->cellWidget(r, Value))->text();
    m_controller->setEntry(id, e);
}

void ScholarshipScreen::paintRow(int r)
{
    const bool on = m_table->cellWidget(r, Active)->findChild<QCheckBox *>()->isChecked();
    auto *value = static_cast<QLineEdit *>(m_table->cellWidget(r, Value));
    QTableWidgetItem *type = m_table->item(r, Type);
    const Qt::ItemFlags typeFlags = on ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
    if (type->flags() != typeFlags)
        type->setFlags(typeFlags);
    value->setEnabled(on);
    m_table->cellWidget(r, Date)->setEnabled(on);
    value->actions().constFirst()->setVisible(type->text() == u"Percentage"_s);
    const QColor background = on ? QColor(0xE8, 0xF5, 0xE9) : QColor(0xF5, 0xF5, 0xF5);
    const QColor text = on ? Qt::black : QColor(0x9E, 0x9E, 0x9E);
    for (int c : {Roll, Name, BaseFee}) {
        QTableWidgetItem *cell = m_table->item(r, c);
        cell->setBackground(background);
        cell->setForeground(text);
    }
}

void ScholarshipScreen::pickGlobalDate()
{
    if (const auto picked = NepaliDatePicker::pick(this, NepaliDateTime::fromDateTime(m_controller->globalDate()))) {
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
    const QList<StudentModel> students = m_controller->pageStudents();
    if (pageRow < 0 || pageRow >= students.size())
        return;
    ScholarshipHistoryDialog dialog(students.at(pageRow), m_controller->feeCategory(), *m_controller, this);
    dialog.exec();
}
