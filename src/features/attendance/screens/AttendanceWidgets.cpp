/*
 * Holds the table model, cell delegates and small widgets that attendance pages are built from.
 * The model keeps each person's id and status beside the visible cells and serves them through
 * IdRole and StatusRole, so delegates can draw a badge or buttons without reading text. A click or
 * key on a status button only emits statusClicked; the new status shows once the owner writes it
 * back with setRows or setStatusOf. Footer works the same way: it emits the wish and changes its
 * page when update is called. The last column is the status column throughout the model.
 */
#include "features/attendance/screens/AttendanceWidgets.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "component/NepaliDatePicker.h"
#include "component/TableSizing.h"
#include "core/theme/AppTheme.h"
#include "core/theme/IconFont.h"
#include "features/attendance/utils/AttendanceRules.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

constexpr auto kCheckIcon = static_cast<IconFont::Icon>(0xf00c);

namespace {
const QColor kGreyText(0x6b, 0x77, 0x85);
const QColor kGreyBorder(0xcf, 0xd6, 0xde);
} // namespace

// The headers fix the column count for the model's life, and the last one is the status column:
// with five headers that is column 4.
AttendanceTableModel::AttendanceTableModel(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers))
{
}

void AttendanceTableModel::setRows(QList<Row> rows)
{
    // The same people again (a status tapped): repaint in place, so the view
    // keeps its scroll position.
    const bool samePeople = rows.size() == m_rows.size() && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
        [](const Row &a, const Row &b) { return a.id == b.id; });
    // Two empty lists also compare equal, but they have no last row to name in dataChanged, so
    // they go through the reset below.
    if (samePeople && !rows.isEmpty()) {
        // m_rowOf stays correct without a rebuild, because each id is still at the same position.
        m_rows = std::move(rows);
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    // Rebuilt inside the reset, so that setStatusOf never finds an id at a row of the old list. If
    // an id came twice, the later row would be the one found.
    m_rowOf.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rowOf.insert(m_rows.at(i).id, static_cast<int>(i));
    endResetModel();
}

void AttendanceTableModel::setStatusOf(const QString &id, const QString &status)
{
    const auto at = m_rowOf.constFind(id);
    // An id that is not among the rows held, such as a person on another page, is ignored.
    if (at == m_rowOf.cend())
        return;
    m_rows[*at].status = status;
    // Only the status cell is announced as changed; the rest of the row does not depend on the
    // status.
    const QModelIndex cell = index(*at, columnCount() - 1);
    emit dataChanged(cell, cell);
}

int AttendanceTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so Qt's convention asks for 0 under a valid parent.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AttendanceTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant AttendanceTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const bool statusColumn = index.column() == columnCount() - 1;
    switch (role) {
    case Qt::DisplayRole:
        // The status cell gives no text, since a delegate paints it from StatusRole. A row with
        // fewer cells than headers shows blanks, as value() returns an empty string past the end.
        return statusColumn ? QVariant() : QVariant(row.cells.value(index.column()));
    case StatusRole:
        // This role and IdRole answer the same for each column, so callers can ask column 0 for a
        // row's id.
        return row.status;
    case IdRole:
        return row.id;
    case Qt::BackgroundRole:
        // Row 0 is white, row 1 tinted, and so on. The delegates fill their cells with this colour
        // too, so the stripes run across the whole row.
        return index.row() % 2 ? QColor(0xf8, 0xfa, 0xf9) : QColor(Qt::white);
    case Qt::FontRole:
        if (index.column() == 0) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant AttendanceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return {};
}

namespace {

// The cell's own background, or the view's (alternating rows) when the row
// brings none.
void paintCellBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid()) {
        painter->fillRect(option.rect, background.value<QColor>());
        return;
    }
    // Without a colour of its own the cell is left to the style. The copy loses its text and icon
    // first, or the style would draw them under what the delegate paints afterwards.
    QStyleOptionViewItem plain = option;
    plain.text.clear();
    plain.icon = QIcon();
    plain.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *view = option.widget;
    (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &plain, painter, view);
}

} // namespace

void StatusBadgeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintCellBackground(painter, option, index);
    const QString status = index.data(AttendanceTableModel::StatusRole).toString();
    // An empty status means nobody has marked the person yet and gets the badge for "Not Marked".
    const AttendanceRules::Badge b = AttendanceRules::badge(status.isEmpty() ? u"Not Marked"_s : status, m_withLate);
    QFont f = option.font;
    f.setPixelSize(10);
    f.setWeight(QFont::Black);
    // Measured with the same small, heavy font that draws the text, otherwise the pill would not
    // fit it.
    const QFontMetrics fm(f);
    // The pill is the text's width plus 20 and 22 px high, centred on the row. In a 36 px row
    // starting at 0 the centre is 17, so it covers 6 to 27.
    const QRect pill(option.rect.left() + 6, option.rect.center().y() - 11, fm.horizontalAdvance(b.text) + 20, 22);
    // The view uses one painter for many cells, so font, pen and brush are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor tint = b.color;
    tint.setAlphaF(0.1f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawRoundedRect(pill, 6, 6);
    painter->setFont(f);
    painter->setPen(b.color);
    painter->drawText(pill, Qt::AlignCenter, b.text);
    painter->restore();
}

void NameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintCellBackground(painter, option, index);
    const QString name = index.data(Qt::DisplayRole).toString();
    // The 28 px circle starts 6 px in and ends at 34; the name follows at 42, which leaves a gap
    // of 8.
    const QRect circle(option.rect.left() + 6, option.rect.center().y() - 14, 28, 28);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x2D, 0x6A, 0x4F, 26));
    painter->drawEllipse(circle);
    QFont f = option.font;
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(QColor(0x2D, 0x6A, 0x4F));
    // An empty first name leaves the circle empty.
    painter->drawText(circle, Qt::AlignCenter, name.startsWith(u' ') ? QString() : name.left(1).toUpper());
    // Back to the normal font after the bold initial, so that the name matches the metrics used to
    // shorten it: 46 px are its margins, 42 left and 4 right, so a 200 px cell leaves 154.
    painter->setFont(option.font);
    painter->setPen(QColor(0x1f, 0x29, 0x33));
    painter->drawText(option.rect.adjusted(42, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(name, Qt::ElideRight, option.rect.width() - 46));
    painter->restore();
}

StatusButtonsDelegate::StatusButtonsDelegate(QList<Button> buttons, QObject *parent)
    : QStyledItemDelegate(parent), m_buttons(std::move(buttons))
{
    // Keyboard use needs the view as parent. With another parent no filter is installed, and only
    // the mouse reaches the buttons.
    if (auto *view = qobject_cast<QAbstractItemView *>(parent)) {
        if (view->focusPolicy() == Qt::NoFocus)
            view->setFocusPolicy(Qt::StrongFocus);
        view->installEventFilter(this);
    }
}

bool StatusButtonsDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The cast relies on the filter sitting on the view alone. Qt would send an item editor's
    // events here as well, so the column must stay without editors; table() switches the edit
    // triggers off.
    auto *view = static_cast<QAbstractItemView *>(watched);
    // Whatever the view was made with, the keyboard reaches the buttons.
    if (event->type() == QEvent::Polish && view->focusPolicy() == Qt::NoFocus)
        view->setFocusPolicy(Qt::StrongFocus);
    const QAbstractItemModel *model = view->model();
    if (!model || model->rowCount() == 0 || m_buttons.isEmpty())
        return false;
    // The delegate is not told its column, so it looks for the one that uses it in row 0.
    int column = -1;
    for (int c = 0; c < model->columnCount() && column < 0; ++c)
        if (view->itemDelegateForIndex(model->index(0, c)) == this)
            column = c;
    if (column < 0)
        return false;
    const QModelIndex current = view->currentIndex();
    // The buttons are what a clerk marks with: the focus lands on them.
    if (event->type() == QEvent::FocusIn) {
        // Keeps the row and moves only the column. With no current cell the row is -1, which
        // becomes 0. Returning false lets the view still do its own focus handling.
        if (current.column() != column)
            view->setCurrentIndex(model->index(std::max(current.row(), 0), column));
        return false;
    }
    // In the other columns the keys keep their usual meaning for the view.
    if (event->type() != QEvent::KeyPress || current.column() != column)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const int last = int(m_buttons.size()) - 1;
    // One chosen button serves all rows: after choosing the second button, moving down with the
    // arrow keys keeps the second one chosen, so a run of people can be marked alike.
    m_chosen = std::clamp(m_chosen, 0, last);
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Stops at both ends instead of wrapping: with four buttons, Right on index 3 stays at 3.
        // The key counts as handled even then, so the focus does not slip into another column.
        m_chosen = std::clamp(m_chosen + (key->key() == Qt::Key_Right ? 1 : -1), 0, last);
        view->update(current);
        return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit statusClicked(current.row(), m_buttons.at(m_chosen).value);
        return true;
    default:
        return false;
    }
}

// The single source of the buttons' geometry, shared by painting, the focus ring and the mouse
// test. In a cell starting at x = 0, button 0 covers 6 to 83 and button 1 covers 90 to 167.
QRect StatusButtonsDelegate::buttonRect(const QRect &cell, int i) const
{
    constexpr int w = 78, h = 28, gap = 6;
    return QRect(cell.left() + 6 + i * (w + gap), cell.center().y() - h / 2, w, h);
}

QSize StatusButtonsDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // 84 is a button's 78 px plus its gap of 6 in buttonRect and must change with them. Four
    // buttons give 348; the last one ends 336 px in, which leaves 12 at the right.
    return QSize(12 + static_cast<int>(m_buttons.size()) * 84, 44);
}

void StatusButtonsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
    const QString status = index.data(AttendanceTableModel::StatusRole).toString();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_buttons.size(); ++i) {
        const Button &b = m_buttons.at(i);
        // Compared by value, not label, so a button's text can change without affecting the stored
        // statuses.
        const bool selected = b.value == status;
        const QRect r = buttonRect(option.rect, i);
        QColor fill = selected ? b.color : QColor(Qt::white);
        if (selected)
            fill.setAlphaF(0.15f);
        painter->setBrush(fill);
        painter->setPen(QPen(selected ? b.color : kGreyBorder, selected ? 2.0 : 1.0));
        // The half-pixel inset puts a 1 px border on whole pixels, where antialiasing does not
        // blur it.
        painter->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        QFont f = option.font;
        f.setPixelSize(12);
        f.setBold(selected);
        painter->setFont(f);
        painter->setPen(selected ? b.color : kGreyText);
        painter->drawText(r, Qt::AlignCenter, b.label);
    }
    // The ring shows which button Space or Enter would press, which need not be the selected
    // status. It reaches 2 px beyond the button, within the 6 px gap.
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2.0));
        painter->drawRoundedRect(QRectF(buttonRect(option.rect, std::clamp(m_chosen, 0, int(m_buttons.size()) - 1)))
                                     .adjusted(-2, -2, 2, 2),
                                 8, 8);
    }
    painter->restore();
}

bool StatusButtonsDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                        const QModelIndex &index)
{
    // Both the press and the release of a click arrive here; acting on one of them marks the
    // person once.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
    for (int i = 0; i < m_buttons.size(); ++i) {
        // A release in a gap hits nothing: x = 86 lies between button 0, ending at 83, and button
        // 1, starting at 90.
        if (buttonRect(option.rect, i).contains(at)) {
            emit statusClicked(index.row(), m_buttons.at(i).value);
            return true;
        }
    }
    return false;
}

namespace AttendanceWidgets {

// Appended after the student pages' sheet, so these rules win where both are equally specific. The
// selectors on outlined, chip and muted match dynamic properties, which should be set before a
// widget is first styled; a later change needs the style applied again.
QString pageStyle()
{
    return StudentScreenStyle::pageStyle() + uR"(
QWidget#attendancePage { background: #f8faf9; }
QLabel#pageTitle { font-size: 24px; font-weight: 800; color: #1b4332; }
QFrame#filterCard, QFrame#tableCard { background: #ffffff; border: 1px solid #e3e8ee; border-radius: 12px; }
QFrame#titleBar { background: #ffffff; border-bottom: 1px solid #e3e8ee; }
QLabel#markTitle { font-size: 18px; font-weight: 700; color: #1f2933; }
QTableView { background: #ffffff; border: none; gridline-color: transparent; }
QPushButton { min-height: 24px; min-width: 0px; }
QPushButton#dateField { text-align: left; padding: 0 12px; min-height: 34px; }
QPushButton[outlined="true"] { min-height: 34px; }
QPushButton[outlined="true"] { background: #ffffff; font-weight: 700; padding: 0 14px; }
QToolButton[chip="true"] { border-radius: 14px; padding: 4px 12px; font-weight: 600; }
QLabel#summaryCount { font-weight: 800; }
QLabel[muted="true"] { color: #6b7785; }
)"_s;
}

QTableView *table(const QString &objectName, QAbstractItemModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->verticalHeader()->hide();
    // Slim rows, so a short window still shows a page of people to mark.
    view->verticalHeader()->setDefaultSectionSize(36);
    TableSizing::keepRowsInView(view, 5, 36);
    view->horizontalHeader()->setStretchLastSection(true);
    // Sets the mode of all columns at once, so callers must give single columns another mode after
    // this function returns. A caller that wants a fixed last column also has to turn the
    // stretching above off.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setMinimumSectionSize(70);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setHighlightSections(false);
    // Rows cannot be selected, but the view still has a current cell, and the status buttons'
    // keyboard handling works on that.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setMouseTracking(true);
    return view;
}

// Call it again whenever the text changes, and set the icon and the "baseStyle" property
// beforehand. The sheet is built anew from that property each time, so repeated calls do not pile
// up rules.
void fitText(QPushButton *button, const QString &text)
{
    button->setText(text);
    QFont bold = button->font();
    // Measured in bold, as the outlined buttons are drawn that way. A text of 100 px needs 108 as
    // minimum width, or 132 with an icon.
    bold.setBold(true);
    const int icon = button->icon().isNull() ? 0 : 24;
    // The theme's style sheet sets button widths, so the minimum goes there too.
    button->setStyleSheet(button->property("baseStyle").toString()
                          + u"QPushButton { min-width: %1px; }"_s.arg(QFontMetrics(bold).horizontalAdvance(text) + icon + 8));
}

QString dayText(const NepaliDateTime &day)
{
    return day.format(u"dd MMMM, yyyy"_s);
}

// The caller has to write the button's text, here and after each pick, since only the callbacks
// know the day.
QPushButton *dateField(const QString &objectName, QWidget *parent, std::function<NepaliDateTime()> current,
                       std::function<void(const NepaliDateTime &)> onPicked)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setIcon(IconFont::icon(IconFont::Icon::Calendar, 14, QColor(0x2D, 0x6A, 0x4F)));
    button->setFixedHeight(kFieldHeight);
    QObject::connect(button, &QPushButton::clicked, button, [button, current, onPicked] {
        const auto picked = NepaliDatePicker::pick(button->window(), current(), NepaliDateTime(2080, 1, 1));
        // Nothing is called when the picker returns no day.
        if (picked)
            onPicked(*picked);
    });
    return button;
}

// Takes the field into a new box and returns the box, which has no parent yet; the caller must add
// it to a layout or otherwise own it.
QWidget *labelled(const QString &label, QWidget *field)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *caption = new QLabel(label);
    caption->setProperty("muted", true);
    layout->addWidget(caption);
    layout->addWidget(field);
    field->setFixedHeight(kFieldHeight);
    return box;
}

QWidget *spinner(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    auto *bar = new QProgressBar(box);
    bar->setObjectName(u"loadingIndicator"_s);
    // Equal minimum and maximum make Qt show a busy bar without a percentage.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    bar->setTextVisible(false);
    layout->addWidget(bar, 0, Qt::AlignCenter);
    return box;
}

QList<QToolButton *> chips(bool withLate, std::function<void(const QString &)> onChip, QWidget *parent)
{
    QList<QToolButton *> out;
    for (const AttendanceRules::Chip &chip : AttendanceRules::chips(withLate)) {
        auto *button = new QToolButton(parent);
        // Spaces become underscores in the object name, so a key "On Leave" gives "chip_On_Leave".
        button->setObjectName(u"chip_"_s + QString(chip.key).replace(u' ', u'_'));
        button->setProperty("chip", true);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Copies the chip, as it runs again on later toggles, long after the loop variable is
        // gone.
        const auto restyle = [button, chip] {
            const bool on = button->isChecked();
            button->setText(chip.label);
            button->setIcon(on ? IconFont::icon(kCheckIcon, 11, chip.color) : QIcon());
            QColor tint = chip.color;
            tint.setAlphaF(0.08f);
            QColor border = chip.color;
            border.setAlphaF(0.3f);
            // A checked chip is filled with its colour; an unchecked one has an 8% tint and a 30%
            // border. QColor::name() drops the alpha, so the translucent colours go through
            // AppTheme::css.
            button->setStyleSheet(on ? u"QToolButton { background: %1; color: white; border: 1px solid %1; }"_s.arg(
                                           chip.color.name())
                                     : u"QToolButton { background: %1; color: %2; border: 1px solid %3; }"_s.arg(
                                           AppTheme::css(tint), chip.color.name(), AppTheme::css(border)));
        };
        restyle();
        // `toggled` also fires when code changes the checked state, so an owner that syncs the
        // chips must block signals or expect onChip. The callback gets the key but not the new
        // state, and nothing here makes the chips exclusive.
        QObject::connect(button, &QToolButton::toggled, button, [restyle, onChip, key = chip.key] {
            restyle();
            onChip(key);
        });
        out << button;
    }
    return out;
}

Footer::Footer(const QString &rowsLabel, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 4);
    auto *caption = new QLabel(rowsLabel, this);
    caption->setProperty("muted", true);
    layout->addWidget(caption);
    m_rows = new QComboBox(this);
    m_rows->setObjectName(u"rowsPerPage"_s);
    // "All" carries -1, which rowsPerPageChosen passes on as it is; the receiver has to treat it
    // as no limit.
    for (const auto &[text, value] : {std::pair{u"15"_s, 15}, {u"30"_s, 30}, {u"50"_s, 50}, {u"All"_s, -1}})
        m_rows->addItem(text, value);
    connect(m_rows, &QComboBox::activated, this, [this](int i) { emit rowsPerPageChosen(m_rows->itemData(i).toInt()); });
    layout->addWidget(m_rows);
    layout->addStretch();
    m_prev = new QToolButton(this);
    m_prev->setObjectName(u"prevPageButton"_s);
    m_prev->setText(u"‹"_s);
    m_page = new QLabel(this);
    m_page->setObjectName(u"pageLabel"_s);
    m_next = new QToolButton(this);
    m_next->setObjectName(u"nextPageButton"_s);
    m_next->setText(u"›"_s);
    // Asks for a neighbouring page without moving m_pageIndex. The range is kept by update, which
    // disables the button at each end.
    connect(m_prev, &QToolButton::clicked, this, [this] { emit pageChosen(m_pageIndex - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { emit pageChosen(m_pageIndex + 1); });
    layout->addWidget(m_prev);
    layout->addWidget(m_page);
    layout->addWidget(m_next);
}

// Takes a zero-based index: 0 of 3 reads "Page 1 of 3" with only the next button enabled, and
// index 2 enables only the previous one.
void Footer::update(int rowsPerPage, int pageIndex, int pageCount)
{
    m_pageIndex = pageIndex;
    // A number of rows that is not on offer shows the first entry, 15. This does not emit
    // rowsPerPageChosen, because `activated` answers only to the user.
    m_rows->setCurrentIndex(std::max(0, m_rows->findData(rowsPerPage)));
    m_page->setText(u"Page %1 of %2"_s.arg(pageIndex + 1).arg(pageCount));
    m_prev->setEnabled(pageIndex >= 1);
    m_next->setEnabled(pageIndex < pageCount - 1);
}

} // namespace AttendanceWidgets
