/*
 * Runs a scrolling list of vouchers whose texts, columns, reads and PDF writer come from a
 * subclass. setInputs() or a show queues read(), which counts the matches and loads the first
 * window; the model then asks for further windows as the view scrolls. Ticks are kept as ids apart
 * from the loaded rows, so they can cover rows not read yet, and exports work from ids as well.
 * Generation counters drop the answers of reads that a newer one has replaced. The delegate paints
 * the details and icons and turns clicks on them into widget actions.
 */
#include "features/finance/screens/tabs/VoucherListWidget.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/TableSizing.h"
#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/RowsById.h"
#include "core/theme/AppTheme.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/Clock.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/screens/FeePdfSaving.h"
#include "features/finance/screens/ReceiptUIHelper.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kActionWidth = 100;
// Rows read per window as the list scrolls: a few screens' worth.
constexpr int kWindow = 100;
constexpr int kRowHeight = 64;
// Rows slimmer than the roomy ones when the list would show fewer than
// kRowsShown of those.
constexpr int kSlimRowHeight = 40;
// layoutColumns() keeps the roomy height only if 8 x 64 = 512 px of viewport are there.
constexpr int kRowsShown = 8;
constexpr auto kPdfIcon = static_cast<IconFont::Icon>(0xf1c1);
constexpr auto kCopyIcon = static_cast<IconFont::Icon>(0xf0c5);
constexpr auto kPrintIcon = static_cast<IconFont::Icon>(0xf02f);
const QColor kBlue(0x1E, 0x88, 0xE5);
const QColor kRed(0xE5, 0x39, 0x35);
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kSelectedTint(0x21, 0x96, 0xF3, 13); // blue at 5 %

// A modal card the user cannot dismiss while a voucher is prepared.
// Where a details cell's lines sit.
QRect detailsArea(const QRect &cell)
{
    return VoucherListWidget::isSlim(cell) ? cell.adjusted(6, 3, -6, -3) : cell.adjusted(6, 4, -6, -4);
}

class BusyCard : public QDialog {
public:
    BusyCard(const QString &text, QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    {
        setObjectName(u"voucherBusyCard"_s);
        setModal(true);
        setStyleSheet(u"QDialog#voucherBusyCard { background: white; border: 1px solid #DDD; border-radius: 10px; }"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 20, 24, 20);
        auto *bar = new QProgressBar;
        // An empty range makes a bar that keeps moving without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        column->addWidget(bar);
        auto *label = new QLabel(text);
        label->setStyleSheet(u"font-weight: 700;"_s);
        column->addWidget(label);
    }
    // Escape and the window's close both go through reject(), so doing nothing here keeps the card
    // up. For the same reason close() does not take it down while it is visible; accept(), done(),
    // hide() or deletion does.
    void reject() override {}
};
} // namespace

// The table's view of the widget's state. It holds the rows read so far, while ticks, columns and
// cell texts are asked of the owner each time, so the owner has to call selectionChanged() after
// the ticks change.
class VoucherListModel : public QAbstractTableModel {
public:
    explicit VoucherListModel(VoucherListWidget *owner) : QAbstractTableModel(owner), m_owner(owner) {}

    QList<QVariantMap> rows;

    void setRows(const QList<QVariantMap> &list)
    {
        beginResetModel();
        rows = list;
        endResetModel();
    }
    void appendRows(const QList<QVariantMap> &more)
    {
        // With nothing to add, the last row below would come before the first, which
        // beginInsertRows() does not allow. Normally the range is inclusive: 100 more rows after
        // 100 are rows 100 to 199.
        if (more.isEmpty())
            return;
        beginInsertRows({}, int(rows.size()), int(rows.size() + more.size()) - 1);
        rows += more;
        endInsertRows();
    }
    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid() && m_owner->canFetchMore(); }
    void fetchMore(const QModelIndex &parent) override
    {
        if (!parent.isValid())
            m_owner->fetchMore();
    }
    // Changes no data; it makes the view ask again for the ticks and tints of all loaded rows. The
    // range spans all columns because the tint covers the whole row.
    void selectionChanged()
    {
        if (!rows.isEmpty())
            emit dataChanged(index(0, 0), index(int(rows.size()) - 1, columnCount() - 1),
                             {Qt::CheckStateRole, Qt::BackgroundRole});
    }
    // Column 0 is the tick box, so m_columns entry i sits at column i + 1 and the last entry, the
    // amount, at m_columns.size(). With five entries the amount is column 5 and the actions are
    // column 6.
    int amountColumn() const { return int(m_owner->m_columns.size()); }
    int actionColumn() const { return amountColumn() + 1; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_owner->m_columns.size()) + 2;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::DisplayRole) {
            if (section == 0)
                return QString();
            if (section == actionColumn())
                return u"ACTION"_s;
            return m_owner->m_columns.value(section - 1).header;
        }
        if (role == Qt::TextAlignmentRole && section > 0 && section < actionColumn())
            return QVariant::fromValue(m_owner->m_columns.value(section - 1).align | Qt::AlignVCenter);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled;
        if (index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows.size())
            return {};
        const QVariantMap &row = rows.at(index.row());
        const int column = index.column();
        // Answered before the columns are told apart, so a ticked row is tinted from edge to edge.
        if (role == Qt::BackgroundRole)
            return m_owner->isSelected(row.value(u"id"_s).toString()) ? QVariant(kSelectedTint) : QVariant();
        if (column == 0)
            return role == Qt::CheckStateRole
                ? QVariant(m_owner->isSelected(row.value(u"id"_s).toString()) ? Qt::Checked : Qt::Unchecked)
                : QVariant();
        // A narrow column cuts the details short; the tip has them whole.
        if (column == VoucherListWidget::DetailsColumn && role == Qt::ToolTipRole) {
            const VoucherListWidget::Details d = m_owner->details(row);
            return QStringList{d.title, d.subtitle, d.number}.join(u'\n');
        }
        // These two columns are painted by the delegate, which reads the row itself.
        if (column == VoucherListWidget::DetailsColumn || column == actionColumn())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return m_owner->cellText(row, column);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(m_owner->m_columns.value(column - 1).align | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            return column == amountColumn() ? QVariant(m_owner->amountColor()) : QVariant();
        case Qt::FontRole:
            if (column == amountColumn()) {
                QFont bold = QApplication::font();
                bold.setBold(true);
                return bold;
            }
            return {};
        default:
            return {};
        }
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (index.column() != 0 || role != Qt::CheckStateRole || index.row() >= rows.size())
            return false;
        // No dataChanged here: setRowSelected() ends in selectionChanged(), which sends it for the
        // loaded rows.
        m_owner->setRowSelected(rows.at(index.row()), value.toInt() == Qt::Checked);
        return true;
    }

private:
    VoucherListWidget *m_owner;
};

namespace {
// Paints the three-line details and the two action icons, and turns clicks
// on their hot spots into the widget's actions.
class VoucherRowDelegate : public QStyledItemDelegate {
public:
    VoucherRowDelegate(VoucherListWidget *owner, VoucherListModel *model, QObject *parent)
        : QStyledItemDelegate(parent), m_owner(owner), m_model(model)
    {
    }
    // Both functions have to be set before the first paint, as calling an empty std::function
    // throws.
    std::function<QStringList(const QVariantMap &)> detailLines;
    std::function<QColor(const QVariantMap &)> numberColor;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style sheet's item rule leaves the model's background unpainted.
        const QVariant tint = index.data(Qt::BackgroundRole);
        if (tint.canConvert<QColor>())
            painter->fillRect(option.rect, tint.value<QColor>());
        const int column = index.column();
        const bool details = column == VoucherListWidget::DetailsColumn;
        const bool action = column == m_model->actionColumn();
        if (!details && !action) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style draws the cell without text first, so the style sheet's bottom border is
        // there, and the icons or lines go on top of it.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QVariantMap &row = m_model->rows.at(index.row());
        painter->save();
        if (action) {
            // The hot spot is 24 px square; taking 3 px off each side leaves the 18 px the icon is
            // made for.
            painter->drawPixmap(VoucherListWidget::viewIconRect(option.rect).adjusted(3, 3, -3, -3),
                                IconFont::pixmap(IconFont::Icon::Eye, 18, kBlue));
            painter->drawPixmap(VoucherListWidget::pdfIconRect(option.rect).adjusted(3, 3, -3, -3),
                                IconFont::pixmap(kPdfIcon, 18, kRed));
        } else {
            const QStringList lines = detailLines(row);
            // A slim row puts the title and the subtitle side by side, so two
            // lines say what the roomy row's three do.
            const bool slim = VoucherListWidget::isSlim(option.rect);
            const QRect inner = detailsArea(option.rect);
            // A 64 px row leaves 56 px inside, so three lines of 18; a 40 px row leaves 34, so two
            // lines of 17. numberRect() divides the cell the same way, and the two must agree or
            // the number's click area drifts off its text.
            const int lineHeight = inner.height() / (slim ? 2 : 3);
            QFont font = option.font;
            font.setBold(true);
            painter->setFont(font);
            painter->setPen(option.palette.color(QPalette::Text));
            const QString title = painter->fontMetrics().elidedText(lines.value(0), Qt::ElideRight, inner.width());
            painter->drawText(QRect(inner.left(), inner.top(), inner.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              title);
            QRect subtitle(inner.left(), inner.top() + lineHeight, inner.width(), lineHeight);
            if (slim) {
                // Measured while the painter still has the bold font the title was drawn in; the 8
                // px are the gap before the subtitle. A title that fills the line leaves the
                // subtitle a width of 0.
                const int used = painter->fontMetrics().horizontalAdvance(title) + 8;
                subtitle = QRect(inner.left() + used, inner.top(), qMax(0, inner.width() - used), lineHeight);
            }
            font.setBold(false);
            painter->setFont(font);
            painter->setPen(kGrey);
            painter->drawText(subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(lines.value(1), Qt::ElideRight, subtitle.width()));
            const QRect number = VoucherListWidget::numberRect(option.rect);
            const QColor colour = numberColor(row);
            font = AppTheme::scaled(font, 0.85);
            painter->setFont(font);
            painter->setPen(colour);
            const int iconSize = number.height() - 4;
            painter->drawText(number.adjusted(0, 0, -iconSize - 4, 0), Qt::AlignLeft | Qt::AlignVCenter, lines.value(2));
            const int textWidth = painter->fontMetrics().horizontalAdvance(lines.value(2));
            painter->drawPixmap(QRect(number.left() + qMin(textWidth + 4, number.width() - iconSize),
                                      number.top() + 2, iconSize, iconSize),
                                IconFont::pixmap(kCopyIcon, iconSize, colour));
        }
        painter->restore();
    }

    // Handles left button releases on the painted hot spots and passes the rest to the base class,
    // which is what toggles the tick box through the model's setData(). Position and cell
    // rectangle are both in viewport coordinates, so they compare directly.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonRelease || index.row() >= m_model->rows.size())
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        // A copy, since the queued action runs later and a reload may have replaced the model's
        // rows by then, or may do so while the details dialog is open.
        const QVariantMap row = m_model->rows.at(index.row());
        const QPoint at = mouse->position().toPoint();
        QPointer<VoucherListWidget> owner(m_owner);
        // Dialogs open after the click is done with, not inside the view's handler.
        auto later = [owner](auto fn) {
            QMetaObject::invokeMethod(
                owner.data(), [owner, fn] { if (owner) fn(owner.data()); }, Qt::QueuedConnection);
        };
        // Copying opens no dialog, so it can run at once inside the handler.
        if (index.column() == VoucherListWidget::DetailsColumn && VoucherListWidget::numberRect(option.rect).contains(at)) {
            m_owner->copyId(row);
            return true;
        }
        if (index.column() == m_model->actionColumn()) {
            if (VoucherListWidget::viewIconRect(option.rect).contains(at)) {
                later([row](VoucherListWidget *w) { w->openDetails(row); });
                return true;
            }
            if (VoucherListWidget::pdfIconRect(option.rect).contains(at)) {
                later([id = row.value(u"id"_s).toString()](VoucherListWidget *w) { w->exportIds({id}); });
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    VoucherListWidget *m_owner;
    VoucherListModel *m_model;
};
} // namespace

// The header hides with its table while QWidget's destructor runs, and says
// its geometry changed to a widget that is no longer this one.
VoucherListWidget::~VoucherListWidget()
{
    // Cuts both connections to placeSelectAll().
    m_view->horizontalHeader()->disconnect(this);
}

VoucherListWidget::VoucherListWidget(DatabaseHelper &db, const Texts &texts, const QList<ColumnDef> &columns,
                                     Reads reads, PdfWriter pdf, QWidget *parent)
    : QWidget(parent), m_db(db), m_texts(texts), m_columns(columns), m_reads(reads), m_pdf(pdf)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Page 0 is the progress bar, 1 the centred text, 2 the list. read() and applyRows() switch by
    // these numbers, so the pages have to be added in this order.
    m_stack = new QStackedWidget;
    column->addWidget(m_stack);

    auto *busy = new QWidget;
    auto *busyColumn = new QVBoxLayout(busy);
    auto *bar = new QProgressBar;
    bar->setObjectName(u"voucherProgress"_s);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 6);
    busyColumn->addStretch();
    busyColumn->addWidget(bar, 0, Qt::AlignCenter);
    busyColumn->addStretch();
    m_stack->addWidget(busy);

    m_centre = new QLabel;
    m_centre->setObjectName(u"voucherCentreText"_s);
    m_centre->setAlignment(Qt::AlignCenter);
    m_centre->setWordWrap(true);
    m_centre->setProperty("muted", true);
    m_stack->addWidget(m_centre);

    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    auto *controls = new QHBoxLayout;
    auto *caption = new QLabel(texts.caption);
    caption->setObjectName(u"voucherCaption"_s);
    caption->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    controls->addWidget(caption);
    controls->addStretch();
    m_export = new QPushButton(IconFont::icon(kPdfIcon, 14, kRed), QString());
    m_export->setObjectName(u"exportSelectedButton"_s);
    m_export->setStyleSheet(u"QPushButton { color: #E53935; border: 1px solid #E53935; border-radius: 6px; "
                            "padding: 5px 12px; background: transparent; }"_s);
    m_export->hide();
    controls->addWidget(m_export);
    listColumn->addLayout(controls);

    m_model = new VoucherListModel(this);
    m_view = new QTableView;
    m_view->setObjectName(u"voucherTable"_s);
    m_view->setModel(m_model);
    // The view's own selection is off; a ticked row is one whose id is in m_selectedIds.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->setMouseTracking(true);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setStyleSheet(u"QTableView { border: none; } QTableView::item { border-bottom: 1px solid #EEEEEE; }"_s);
    // setItemDelegate() takes no ownership, so the view is made the delegate's parent.
    auto *delegate = new VoucherRowDelegate(this, m_model, m_view);
    // details() is virtual and the subclass is not built yet at this point. The lambdas only call
    // it when a cell is painted, by which time the override is in place.
    delegate->detailLines = [this](const QVariantMap &row) {
        const Details d = details(row);
        return QStringList{d.title, d.subtitle, d.number};
    };
    delegate->numberColor = [this](const QVariantMap &row) { return details(row).numberColor; };
    m_view->setItemDelegate(delegate);
    listColumn->addWidget(m_view, 1);
    m_stack->addWidget(list);

    // The header's check box sits over the select column's section.
    m_selectAll = new QCheckBox(m_view->horizontalHeader());
    m_selectAll->setObjectName(u"selectAllBox"_s);
    // clicked comes from the user alone, not from setChecked(), so selectionChanged() can set the
    // box without starting a select-all.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool checked) { setAllSelected(checked); });
    // The column widths depend on the viewport's size, so its resize events are watched in
    // eventFilter().
    m_view->viewport()->installEventFilter(this);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, &VoucherListWidget::placeSelectAll);
    connect(m_view->horizontalHeader(), &QHeaderView::geometriesChanged, this, &VoucherListWidget::placeSelectAll);
    connect(m_export, &QPushButton::clicked, this, [this] { exportIds(m_selection); });
    m_centre->setText(m_texts.emptyText);
    m_stack->setCurrentIndex(1);
}

const QList<QVariantMap> &VoucherListWidget::rows() const { return m_model->rows; }

// The two icon rectangles sit either side of the cell's centre, this one from 28 to 4 px left of
// it and the PDF one from 4 to 28 px right, which leaves 8 px between them. Painting and click
// testing both use them, so a change here moves the picture and its hot spot together.
QRect VoucherListWidget::viewIconRect(const QRect &cell)
{
    return QRect(cell.center().x() - 28, cell.center().y() - 12, 24, 24);
}

QRect VoucherListWidget::pdfIconRect(const QRect &cell)
{
    return QRect(cell.center().x() + 4, cell.center().y() - 12, 24, 24);
}

// The limit is midway between the two heights, (64 + 40) / 2 = 52, so a cell a few pixels off its
// nominal height is still told apart rightly.
bool VoucherListWidget::isSlim(const QRect &cell) { return cell.height() < (kRowHeight + kSlimRowHeight) / 2; }

// Where the voucher number is drawn and where a click copies the id. In a 64 px cell it starts at
// 4 + 2 x 18 = 40 px from the top, in a 40 px cell at 3 + 17 = 20. It is at most 150 px wide, so
// clicks on the rest of a wide line do not copy.
QRect VoucherListWidget::numberRect(const QRect &cell)
{
    // The last line of the cell.
    const QRect inner = detailsArea(cell);
    const int lines = isSlim(cell) ? 2 : 3;
    const int lineHeight = inner.height() / lines;
    return QRect(inner.left(), inner.top() + (lines - 1) * lineHeight, qMin(inner.width(), 150), lineHeight);
}

// Stores the filters for later reads and leaves the ticks as they are. A missing date stays empty;
// the end date is passed on as the start of its day, not its last moment.
void VoucherListWidget::setInputs(const QString &search, const std::optional<QDate> &start,
                                  const std::optional<QDate> &end)
{
    m_search = search;
    m_from = start ? std::optional<QDateTime>(start->startOfDay()) : std::nullopt;
    m_to = end ? std::optional<QDateTime>(end->startOfDay()) : std::nullopt;
    // A hidden tab reads when it is shown.
    if (isVisible())
        reload();
}

// Each show reads again, so a tab that was hidden picks up the filters set meanwhile.
void VoucherListWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reload();
}

// Queues one read() however often it is called before the event loop gets to it. The filters are
// taken when read() runs, so inputs set after the first call are still included.
void VoucherListWidget::reload()
{
    // Shown and handed new inputs in one go (the centre's LOAD DATA) is one read.
    if (m_readQueued)
        return;
    m_readQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_readQueued = false;
            read();
        },
        Qt::QueuedConnection);
}

// Starts the list over from its first window. Raising the generation makes older answers void: if
// read 5 starts while read 4 is running, the answer to 4 no longer matches and is dropped, even if
// it arrives last.
void VoucherListWidget::read()
{
    const quint64 generation = ++m_generation;
    // A fetchMore() still running belongs to the old generation and returns without clearing this
    // flag, which would otherwise block further windows for good.
    m_fetching = false;
    m_stack->setCurrentIndex(0);
    struct Window {
        QList<QVariantMap> rows;
        int total = 0;
    };
    // The job gets copies of the filters and reads, so the members can change while it runs. Count
    // and first window are taken in the same job.
    await(
        m_db.run([reads = m_reads, from = m_from, search = m_search, to = m_to](SqlConnection &c) {
            Window w;
            w.total = reads.count(c, from, search, to);
            w.rows = reads.window(c, from, search, to, kWindow, 0);
            return w;
        }),
        [this, generation](const Window &w) {
            if (generation != m_generation)
                return;
            applyRows(w.rows, w.total);
            emit rowsLoaded();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_generation)
                return;
            // Has to come before the error text is set, because applyRows() puts the empty text on
            // the centre label. With no rows it also switches to that label's page.
            applyRows({}, 0);
            // Not the empty text: a failed read must not look like an empty ledger.
            const QString text = errorText(error);
            m_centre->setText(text);
            MessageBar::forWidget(this)->showError(text);
            emit rowsLoaded();
        },
        this);
}

// One window at a time: a second request during a fetch would use the same offset and add the same
// rows twice.
bool VoucherListWidget::canFetchMore() const { return !m_fetching && m_model->rows.size() < m_total; }

// Reads the next window from where the loaded rows end. With 250 matches the offsets are 100 and
// 200 after the first window; the last brings 50 rows, and the list is complete. The generation is
// taken but not raised, since a further window belongs to the current read.
void VoucherListWidget::fetchMore()
{
    if (!canFetchMore())
        return;
    m_fetching = true;
    const quint64 generation = m_generation;
    const int offset = int(m_model->rows.size());
    await(
        m_db.run([reads = m_reads, from = m_from, search = m_search, to = m_to, offset](SqlConnection &c) {
            return reads.window(c, from, search, to, kWindow, offset);
        }),
        [this, generation](const QList<QVariantMap> &rows) {
            if (generation != m_generation)
                return;
            m_fetching = false;
            m_model->appendRows(rows);
            // Rows gone since the count end the list here.
            if (rows.size() < kWindow)
                m_total = int(m_model->rows.size());
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_generation)
                return;
            m_fetching = false;
            // Taking the loaded rows as the total stops the view from asking again, and failing
            // again, at every scroll. The next read() counts afresh.
            m_total = int(m_model->rows.size());
            MessageBar::forWidget(this)->showError(errorText(error));
        },
        this);
}

// Puts a finished read on screen. The total has to be set before selectionChanged(), which
// compares the ticks with it, and the rows before layoutColumns(), which measures their cells.
void VoucherListWidget::applyRows(const QList<QVariantMap> &rows, int total)
{
    m_total = total;
    m_model->setRows(rows);
    m_centre->setText(m_texts.emptyText);
    m_stack->setCurrentIndex(rows.isEmpty() ? 1 : 2);
    selectionChanged();
    layoutColumns();
}

// Keeps two records of the ticks that must hold the same ids: the list has them in the order they
// were ticked and is what the export gets, the set answers isSelected() quickly. Ticking a ticked
// row or unticking an unticked one changes neither.
void VoucherListWidget::setRowSelected(const QVariantMap &row, bool selected)
{
    const QString id = row.value(u"id"_s).toString();
    if (selected && !m_selectedIds.contains(id)) {
        m_selection.append(id);
        m_selectedIds.insert(id);
    } else if (!selected && m_selectedIds.remove(id)) {
        m_selection.removeAll(id);
    }
    selectionChanged();
}

// Ticking takes the ids of all rows the filters match, not just the loaded ones, so it needs a
// database read; unticking is done at once. Both raise a generation of their own: if the user
// unticks while the ids are being read, the late answer is dropped instead of ticking everything
// again.
void VoucherListWidget::setAllSelected(bool selected)
{
    const quint64 generation = ++m_selectGeneration;
    if (!selected) {
        m_selection.clear();
        m_selectedIds.clear();
        selectionChanged();
        emit selectionApplied();
        return;
    }
    await(
        m_db.run([reads = m_reads, from = m_from, search = m_search, to = m_to](SqlConnection &c) {
            return reads.ids(c, from, search, to);
        }),
        [this, generation](const QStringList &ids) {
            if (generation != m_selectGeneration)
                return;
            m_selection = ids;
            m_selectedIds = QSet<QString>(ids.cbegin(), ids.cend());
            selectionChanged();
            emit selectionApplied();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_selectGeneration)
                return;
            // The click has already checked the box, so this sets it back to what the unchanged
            // ticks say.
            selectionChanged();
            MessageBar::forWidget(this)->showError(errorText(error));
        },
        this);
}

// Brings the export button, the heading's box and the rows in line with m_selection; call it after
// each change to the ticks or the total.
void VoucherListWidget::selectionChanged()
{
    const qsizetype n = m_selection.size();
    m_export->setText(u"Export PDF (%1)"_s.arg(n));
    m_export->setVisible(n > 0);
    {
        const QSignalBlocker block(m_selectAll);
        // Goes by number alone: checked when as many ids are ticked as the filters match. Without
        // the first test an empty list would show it checked, as 0 equals 0.
        m_selectAll->setChecked(m_total > 0 && n == m_total);
    }
    m_model->selectionChanged();
}

// Chooses the row height and shares the viewport's width among the columns. The actions get a
// fixed 100 px and the rest goes by weight. Runs when new rows are applied and when the viewport
// is resized.
void VoucherListWidget::layoutColumns()
{
    const int rowHeight = m_view->viewport()->height() >= kRowsShown * kRowHeight ? kRowHeight : kSlimRowHeight;
    if (m_view->verticalHeader()->defaultSectionSize() != rowHeight)
        m_view->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Starts at 1 for the tick column. With weights 2, 6, 2, 2, 2 the total is 15, so a 1000 px
    // viewport has 900 to share: 60 for the ticks, 120 for weight 2 and 360 for weight 6, which
    // with the 100 for the actions fills it.
    int total = 1;
    for (const ColumnDef &c : std::as_const(m_columns))
        total += c.weight;
    const int room = qMax(0, m_view->viewport()->width() - kActionWidth);
    QHeaderView *header = m_view->horizontalHeader();
    header->resizeSection(0, room / total);
    // A date or an amount is never cut (a cut digit reads as another): its
    // column is at least as wide as its cells, and the text columns give up
    // the difference by their weights.
    QList<int> widths;
    int owed = 0;
    int textWeights = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        const int weighted = room * m_columns.at(i).weight / total;
        // The first row's text decides whether the whole column counts as a figure; with no rows
        // loaded, none does.
        const bool figure = m_model->rowCount() > 0 && TableSizing::isFigure(m_model->index(0, i + 1).data().toString());
        int cells = 0;
        // At most the first 30 rows are measured, so the cost does not grow as more windows are
        // loaded.
        for (int row = 0; figure && row < std::min(m_model->rowCount(), 30); ++row)
            cells = std::max(cells, m_view->sizeHintForIndex(m_model->index(row, i + 1)).width());
        const int width = std::max(weighted, cells);
        owed += width - weighted;
        textWeights += figure ? 0 : m_columns.at(i).weight;
        // A negative width marks a figure column, whose width the next loop takes as it is; text
        // columns still have their share of the debt to pay.
        widths << (figure ? -width : weighted);
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        // Say a date column of weight 2 needs 150 px where its weight gives 120, so 30 are owed,
        // and the text columns weigh 6, 2 and 2. They give up 18, 6 and 6 px, ending at 342, 114
        // and 114. No text column goes below 40 px.
        const int width = widths.at(i) < 0 ? -widths.at(i)
            : std::max(widths.at(i) - (textWeights > 0 ? owed * m_columns.at(i).weight / textWeights : 0), 40);
        header->resizeSection(i + 1, width);
    }
    header->resizeSection(int(m_columns.size()) + 1, kActionWidth);
    placeSelectAll();
}

// The box is a plain child of the header, which does not move it along with its sections, so this
// runs again whenever a section or the header's geometry changes.
void VoucherListWidget::placeSelectAll()
{
    const QHeaderView *header = m_view->horizontalHeader();
    const QSize hint = m_selectAll->sizeHint();
    // Lined up with the rows' boxes, which sit at the cell's left.
    m_selectAll->setGeometry(header->sectionViewportPosition(0) + 4, (header->height() - hint.height()) / 2,
                             hint.width(), hint.height());
}

bool VoucherListWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        layoutColumns();
    return QWidget::eventFilter(watched, event);
}

// Copies the row's full id, not the voucher number that is drawn in the cell.
void VoucherListWidget::copyId(const QVariantMap &row)
{
    QApplication::clipboard()->setText(row.value(u"id"_s).toString());
    MessageBar::forWidget(this)->showInfo(u"ID Copied!"_s, 1000);
}

void VoucherListWidget::exportRows(const QList<QVariantMap> &rows)
{
    QStringList ids;
    for (const QVariantMap &row : rows)
        ids << row.value(u"id"_s).toString();
    exportIds(ids);
}

// Makes the function that writes the PDF. It keeps its own copy of the ids, so ticks may change
// while it runs, but only a pointer to the database, which has to outlive it. The school's details
// are read first because the writer needs them as an argument, with an empty map if there are
// none; the rows are then fed to the writer's sink slice by slice.
FeePdfSaving::Build VoucherListWidget::vouchersBuild(DatabaseHelper &db, const QStringList &ids,
                                                    const RowsById::SliceRead &byIds, PdfWriter pdf)
{
    return [db = &db, ids, byIds, pdf](QIODevice &out, const FeePdfSaving::Progress &) {
        // result() waits for the database job to end, so this must not run on the thread that
        // carries out those jobs.
        const QVariantMap school = db->run([](SqlConnection &c) {
                                         return AdvanceRepository(c, RecordConventions::kSchoolKey)
                                             .getSchoolInfo()
                                             .value_or(QVariantMap());
                                     }).result();
        pdf(out, [&](const PdfRowSink &sink) { RowsById::visitInJobs(*db, ids, byIds, sink); }, school);
    };
}

// The way out for the ticked rows, a row's PDF icon and the dialog's PRINT alike. An empty list
// does nothing.
void VoucherListWidget::exportIds(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    FeePdfSaving::buildSaveAndOpen(
        this,
        {m_texts.progressText, m_texts.saveTitle,
         [prefix = m_texts.filePrefix] {
             // The name is put together when it is asked for, from the prefix and the current time
             // in milliseconds, so exports made at different moments get different suggestions.
             return prefix + QString::number(Clock::nowDateTime().toMSecsSinceEpoch()) + u".pdf"_s;
         },
         u"the vouchers"_s,
         [text = m_texts.progressText](QWidget *parent) -> QDialog * {
             auto *card = new BusyCard(text, parent);
             card->open();
             return card;
         }},
        vouchersBuild(m_db, ids, m_reads.byIds, m_pdf),
        [this](const std::exception_ptr &) {
            // The error passed in is not looked at: the list is read again and exportFinished()
            // sent either way.
            reload();
            emit exportFinished();
        });
}

// Shows one voucher and blocks in a nested event loop until it is closed. Returns true for PRINT
// only; the caller does the exporting. CLOSE, Escape and the window's close button all reject and
// give false.
bool VoucherListWidget::voucherDialog(const QString &title, const QString &id,
                                      const QList<std::pair<QString, QString>> &items, double amount)
{
    QDialog dialog(this);
    dialog.setObjectName(u"voucherDetailDialog"_s);
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(420);
    dialog.setStyleSheet(u"QDialog#voucherDetailDialog { background: white; border-radius: 12px; }"_s);
    auto *column = new QVBoxLayout(&dialog);
    column->setContentsMargins(22, 18, 22, 16);
    auto *titleRow = new QHBoxLayout;
    auto *heading = new QLabel(title);
    heading->setObjectName(u"voucherDialogTitle"_s);
    heading->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    titleRow->addWidget(heading);
    auto *copy = new QToolButton;
    copy->setObjectName(u"copyFullIdButton"_s);
    copy->setAutoRaise(true);
    copy->setToolTip(u"Copy full ID"_s);
    copy->setIcon(IconFont::icon(kCopyIcon, 15, kGrey));
    // The dialog is the connection's context and the id is held by value, so nothing here refers
    // to the row.
    connect(copy, &QToolButton::clicked, &dialog, [&dialog, id] {
        QApplication::clipboard()->setText(id);
        MessageBar::forWidget(&dialog)->showInfo(u"Full ID Copied!"_s, 4000);
    });
    titleRow->addWidget(copy);
    titleRow->addStretch();
    column->addLayout(titleRow);
    for (const auto &[label, value] : items)
        column->addWidget(ReceiptUIHelper::buildItemRow(label, value));
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: #E0E0E0;"_s);
    column->addWidget(divider);
    column->addWidget(ReceiptUIHelper::buildTotalSection(amount));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(u"CLOSE"_s);
    close->setObjectName(u"closeVoucherButton"_s);
    buttons->addWidget(close);
    auto *print = new QPushButton(IconFont::icon(kPrintIcon, 14, Qt::white), u"PRINT"_s);
    print->setObjectName(u"printVoucherButton"_s);
    print->setStyleSheet(u"QPushButton { background: black; color: white; border-radius: 6px; padding: 6px 14px; }"_s);
    buttons->addWidget(print);
    column->addLayout(buttons);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(print, &QPushButton::clicked, &dialog, &QDialog::accept);
    return dialog.exec() == QDialog::Accepted;
}
