/*
 * Builds a page where a class's exam results are generated, searched, zoomed, paged, exported and
 * locked. Picker choices go to the controller through handleLoad(), and the controller's changed
 * signal leads back to refresh(), which takes in a sheet once per serial number. From there rows
 * flow through m_rows, which filters and pages them, into the table model by way of applySearch()
 * and showPage(). The exporter is given its rows in applySearch() too, so it follows the search
 * but not the page. Widgets must all exist before the controller's signals are connected, because
 * refresh() touches nearly every one of them.
 */
#include "features/academic/screens/TabulationSheetScreen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/TableSizing.h"
#include "component/BarFlowLayout.h"
#include "component/DataExportComponent.h"
#include "component/FilterFold.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "features/academic/controllers/TabulationController.h"
#include "features/academic/screens/TabulationTableModel.h"
#include "features/academic/utils/TabulationExportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QString kTitle = u"Tabulation_Sheet"_s;
const QString kGenerateHint = u"Select criteria and click 'Generate'"_s;
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr auto kUnlockIcon = static_cast<IconFont::Icon>(0xf09c);
constexpr auto kTableIcon = static_cast<IconFont::Icon>(0xf0ce);
constexpr auto kMinusIcon = static_cast<IconFont::Icon>(0xf068);
constexpr auto kPlusIcon = static_cast<IconFont::Icon>(0xf067);
// A page size larger than a sheet can reach, so "All" goes through the same paging code as 15, 30
// or 50 and leaves a single page. It still fits a 32-bit int.
constexpr int kAllRows = 1 << 30;
// A row at 100 %: a name on one line with air, and a page of them on a short window.
constexpr int kRowHeight = 42;

// The result column as a small coloured pill.
class ResultBadgeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A cell gets a pill only if the model gives it a badge background; the rest fall through to
    // the normal painting. That lets one delegate serve the whole table without knowing which
    // column holds the result.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant ground = index.data(TabulationTableModel::BadgeBackgroundRole);
        if (!ground.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        const QFont font = index.data(Qt::FontRole).value<QFont>();
        const QFontMetrics metrics(font);
        // Two pixels are kept free on each side so the pill doesn't touch the grid lines, and the
        // limits below keep it inside the cell at low zoom.
        const QRect box = option.rect.adjusted(2, 2, -2, -2);
        // The width is the text plus one font height for the two round ends plus 8. Text 40 wide
        // in a font 16 high gives 40 + 16 + 8 = 64, and the height below becomes 16 + 6 = 22.
        const int w = std::min(box.width(), metrics.horizontalAdvance(text) + 2 * metrics.height() / 2 + 8);
        const int h = std::min(box.height(), metrics.height() + 6);
        const QRect pill(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
        // The painter is shared with the cells drawn after this one, so its pen, brush, font and
        // antialiasing have to be put back by the restore below.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ground.value<QColor>());
        // A radius of half the height turns the short sides into full half circles.
        painter->drawRoundedRect(pill, h / 2.0, h / 2.0);
        painter->setFont(font);
        painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
        painter->drawText(pill, Qt::AlignCenter, text);
        painter->restore();
    }
};

QWidget *captioned(const QString &caption, QWidget *input)
{
    return StudentScreenStyle::labelled(caption, input);
}
} // namespace

TabulationSheetScreen::TabulationSheetScreen(QWidget *parent) : TabulationSheetScreen(DatabaseHelper::instance(), parent)
{
}

TabulationSheetScreen::TabulationSheetScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    // These rules select widgets by object name, so the names given with setObjectName() further
    // down must stay in step with them, or the widget loses its look.
    StudentScreenStyle::stylePage(this, u"tabulationSheetScreen"_s,
                                  u"QFrame#tabulationBar, QFrame#tabulationUtility { background: #ffffff; "
                                  "border: 1px solid #e3e8ee; border-radius: 10px; }"
                                  "QPushButton#lockButton { color: #c62828; border: 1px solid #c62828; "
                                  "border-radius: 6px; padding: 5px 12px; background: #ffffff; font-weight: 600; }"
                                  "QPushButton#lockButton:disabled { color: #b0b7bf; border-color: #d5dbe1; }"
                                  "QTableView#tabulationTable { background: #ffffff; border: 1px solid #e3e8ee; "
                                  "gridline-color: #e3e8ee; }"
                                  "QProgressBar#loadingBar { border: none; background: #e3e8ee; }"
                                  "QProgressBar#loadingBar::chunk { background: #2d6a4f; }"_s);
    // Being a child of the screen, the controller is deleted along with it.
    m_controller = new TabulationController(db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 6, 16, 8);
    column->setSpacing(6);
    QHBoxLayout *heading = StudentScreenStyle::pageHeadingLine(
        u"Marksheet Tabulation"_s, u"Consolidated performance with grading and promotion logic"_s);
    // The pickers fold away once a sheet shows, so a short window keeps a
    // page of its rows; the button in the title's line brings them back.
    m_selection = new FilterFold(u"Selection"_s, buildFilterBar());
    heading->addWidget(m_selection, 0, Qt::AlignVCenter);
    column->addLayout(heading);
    column->addWidget(m_selection->panel());
    // No sheet is there yet, so the pickers start open; refresh() closes them when one with rows
    // arrives.
    m_selection->setOpen(true);

    m_loading = new QProgressBar;
    m_loading->setObjectName(u"loadingBar"_s);
    // Equal minimum and maximum put a QProgressBar in its busy mode, a moving bar with no
    // percentage.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedHeight(3);
    m_loading->hide();
    column->addWidget(m_loading);

    m_stack = new QStackedWidget;
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::icon(kTableIcon, 56, kGrey).pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    m_hint = new QLabel(kGenerateHint);
    m_hint->setObjectName(u"emptyHint"_s);
    m_hint->setProperty("muted", true);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    emptyColumn->addWidget(m_hint);
    emptyColumn->addStretch();
    // The order of these two pages matters: refresh() picks them by index, 0 for the hint and 1
    // for the sheet.
    m_stack->addWidget(empty);
    m_stack->addWidget(buildSheet());
    column->addWidget(m_stack, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    // Connected before loadInitial(), so a change signalled during that call already reaches the
    // page.
    connect(m_controller, &TabulationController::changed, this, &TabulationSheetScreen::refresh);
    connect(m_controller, &TabulationController::failed, this,
            [this](const QString &message) { m_messages->showError(message, 8000); });
    connect(m_controller, &TabulationController::lockFinished, this, [this](bool ok) {
        if (ok)
            m_messages->showSuccess(u"Results locked for Class "_s + m_controller->sheet().grade + u'.');
    });
    m_controller->loadInitial();
    // Fills the page from the controller's present state, whether or not loadInitial() signalled a
    // change.
    refresh();
}

QWidget *TabulationSheetScreen::buildFilterBar()
{
    auto *bar = new QFrame;
    bar->setObjectName(u"tabulationBar"_s);
    auto *flow = new BarFlowLayout(bar);
    flow->setContentsMargins(14, 10, 14, 10);
    flow->setSpacing(12);
    // The placeholder shows only while the current index is -1, which is why the fill methods set
    // that index after adding items.
    const auto combo = [](const QString &name, const QString &placeholder) {
        auto *box = new QComboBox;
        box->setObjectName(name);
        box->setMinimumWidth(150);
        box->setPlaceholderText(placeholder);
        return box;
    };
    m_year = combo(u"yearBox"_s, u"Select year"_s);
    m_exam = combo(u"examBox"_s, u"Select exam"_s);
    m_exam->setMinimumWidth(200);
    m_grade = combo(u"gradeBox"_s, u"Select class"_s);
    m_section = combo(u"sectionBox"_s, u"All Sections"_s);
    flow->addWidget(captioned(u"Year"_s, m_year), 1);
    flow->addWidget(captioned(u"Exam"_s, m_exam), 2);
    flow->addWidget(captioned(u"Grade"_s, m_grade), 1);
    flow->addWidget(captioned(u"Section"_s, m_section), 1);
    m_generate = new QPushButton(u"Generate"_s);
    m_generate->setObjectName(u"generateButton"_s);
    m_generate->setProperty("primary", true);
    m_generate->setMinimumHeight(34);
    auto *generateBox = new QWidget;
    auto *generateColumn = new QVBoxLayout(generateBox);
    generateColumn->setContentsMargins(0, 0, 0, 0);
    generateColumn->addStretch();
    generateColumn->addWidget(m_generate, 0, Qt::AlignBottom);
    flow->addWidget(generateBox);

    // The activated signal comes from the user's choice alone, not from code setting the index, so
    // the exam list is rebuilt only when somebody picks a year.
    connect(m_year, &QComboBox::activated, this, [this] { fillExams(); });
    // Exam and grade are both required, so a change in either one rechecks the button. The section
    // has no such connection because leaving it unset means all sections.
    connect(m_exam, &QComboBox::currentIndexChanged, this, &TabulationSheetScreen::updateGenerate);
    connect(m_grade, &QComboBox::currentIndexChanged, this, &TabulationSheetScreen::updateGenerate);
    connect(m_generate, &QPushButton::clicked, this, &TabulationSheetScreen::handleLoad);
    return bar;
}

QWidget *TabulationSheetScreen::buildSheet()
{
    auto *sheet = new QWidget;
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *utility = new QFrame;
    utility->setObjectName(u"tabulationUtility"_s);
    auto *flow = new BarFlowLayout(utility);
    flow->setContentsMargins(14, 8, 14, 8);
    flow->setSpacing(10);
    m_lock = new QPushButton(IconFont::icon(kUnlockIcon, 14, kRed), u"Lock"_s);
    m_lock->setObjectName(u"lockButton"_s);
    connect(m_lock, &QPushButton::clicked, this, &TabulationSheetScreen::confirmLock);
    m_locked = StudentScreenStyle::badge(IconFont::html(IconFont::Icon::Lock, 11, Qt::white) + u"&nbsp;&nbsp;LOCKED"_s,
                                         u"#ffffff"_s, u"#2d6a4f"_s);
    m_locked->setObjectName(u"lockedBadge"_s);
    // The button and the badge share one place in the bar; refresh() shows exactly one of them,
    // depending on whether the sheet is locked.
    auto *lockBox = new QWidget;
    auto *lockRow = new QHBoxLayout(lockBox);
    lockRow->setContentsMargins(0, 0, 0, 0);
    lockRow->addWidget(m_lock);
    lockRow->addWidget(m_locked);
    flow->addWidget(lockBox);

    m_search = new QLineEdit;
    m_search->setObjectName(u"searchField"_s);
    m_search->setPlaceholderText(u"Search name or roll..."_s);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(160);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    // Filters at each edit, including a press of the clear button, and needs no new fetch because
    // the rows are held in m_rows.
    connect(m_search, &QLineEdit::textChanged, this, &TabulationSheetScreen::applySearch);
    flow->addWidget(m_search, 2);

    auto *zoomBox = new QWidget;
    auto *zoomRow = new QHBoxLayout(zoomBox);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    zoomRow->setSpacing(2);
    auto *zoomOut = StudentScreenStyle::iconButton(u"zoomOutButton"_s, kMinusIcon, QColor(0x45, 0x5A, 0x64), u"Zoom out"_s);
    auto *zoomIn = StudentScreenStyle::iconButton(u"zoomInButton"_s, kPlusIcon, QColor(0x45, 0x5A, 0x64), u"Zoom in"_s);
    m_zoomLabel = new QLabel;
    m_zoomLabel->setObjectName(u"zoomLabel"_s);
    m_zoomLabel->setMinimumWidth(44);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    // Steps may run past the ends here, since setZoom() limits the value: 40 - 10 stays at 40.
    connect(zoomOut, &QToolButton::clicked, this, [this] { setZoom(m_zoom - 10); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { setZoom(m_zoom + 10); });
    zoomRow->addWidget(zoomOut);
    zoomRow->addWidget(m_zoomLabel);
    zoomRow->addWidget(zoomIn);
    flow->addWidget(zoomBox);

    // Starts with no headers or rows; applySearch() supplies them for the sheet shown.
    m_export = new TabulationExportComponent(kTitle, {}, {}, {});
    m_export->setObjectName(u"tabulationExport"_s);
    flow->addWidget(m_export);
    column->addWidget(utility);

    m_model = new TabulationTableModel(this);
    m_table = new QTableView;
    m_table->setObjectName(u"tabulationTable"_s);
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(true);
    m_table->setTextElideMode(Qt::ElideRight);
    // Showing the bar at all times keeps the height left for rows the same whether or not the
    // zoomed columns fit the width.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Fixed stops the user from dragging columns but not code from sizing them, so the widths come
    // from showPage() and setZoom() alone.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A view doesn't take ownership of its delegate, so the table is made its parent to have it
    // deleted.
    m_table->setItemDelegate(new ResultBadgeDelegate(m_table));
    column->addWidget(m_table, 1);

    auto *footer = new QHBoxLayout;
    m_footer = new QLabel;
    m_footer->setObjectName(u"pageFooter"_s);
    m_footer->setProperty("muted", true);
    footer->addWidget(m_footer, 1);
    footer->addWidget(new QLabel(u"Rows:"_s));
    m_rowsPerPage = new QComboBox;
    m_rowsPerPage->setObjectName(u"rowsPerPage"_s);
    // Each entry carries its page size as item data, which the handler reads instead of the label;
    // "All" could not be parsed as a number.
    m_rowsPerPage->addItem(u"15"_s, 15);
    m_rowsPerPage->addItem(u"30"_s, 30);
    m_rowsPerPage->addItem(u"50"_s, 50);
    m_rowsPerPage->addItem(u"All"_s, kAllRows);
    // Connected after the items are added: the first item added becomes current and signals a
    // change, and showPage() would then run before the pager buttons and page label exist.
    connect(m_rowsPerPage, &QComboBox::currentIndexChanged, this, [this] {
        m_rows.setRowsPerPage(m_rowsPerPage->currentData().toInt());
        showPage();
    });
    footer->addWidget(m_rowsPerPage);
    m_prev = new QToolButton;
    m_prev->setObjectName(u"prevPageButton"_s);
    m_prev->setIcon(IconFont::icon(static_cast<IconFont::Icon>(0xf053), 12, QColor(0x45, 0x5A, 0x64)));
    m_prev->setToolTip(u"Previous page"_s);
    // The step isn't checked here; showPage() disables the button when there is no earlier page,
    // and does the same for the next button at the last one.
    connect(m_prev, &QToolButton::clicked, this, [this] {
        m_rows.setPage(m_rows.page() - 1);
        showPage();
    });
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName(u"pageNumber"_s);
    m_pageLabel->setStyleSheet(u"font-weight: 700; padding: 0 10px;"_s);
    m_next = new QToolButton;
    m_next->setObjectName(u"nextPageButton"_s);
    m_next->setIcon(IconFont::icon(IconFont::Icon::ChevronRight, 12, QColor(0x45, 0x5A, 0x64)));
    m_next->setToolTip(u"Next page"_s);
    connect(m_next, &QToolButton::clicked, this, [this] {
        m_rows.setPage(m_rows.page() + 1);
        showPage();
    });
    footer->addWidget(m_prev);
    footer->addWidget(m_pageLabel);
    footer->addWidget(m_next);
    column->addLayout(footer);

    // Must come last, as it uses the model, the table and the zoom label created above. It also
    // sets the first row height and header style.
    setZoom(100);
    return sheet;
}

// A picker is refilled only when its number of entries differs from the controller's list, so the
// many refreshes that change neither leave the user's choice alone. Signals are blocked during a
// refill because clearing and adding would report index changes halfway through; refresh() calls
// updateGenerate() straight afterwards to make up for it.
void TabulationSheetScreen::fillSelectors()
{
    if (m_year->count() != m_controller->years().size()) {
        const QSignalBlocker block(m_year);
        m_year->clear();
        m_year->addItems(m_controller->years());
        // Adding to an empty box selects its first entry, so the choice is taken back to let the
        // placeholder show.
        m_year->setCurrentIndex(-1);
    }
    if (m_grade->count() != m_controller->grades().size()) {
        const QSignalBlocker block(m_grade);
        m_grade->clear();
        // The label reads "Class 9" while the data stays "9", the form handleLoad() passes on.
        for (const QString &grade : m_controller->grades())
            m_grade->addItem(u"Class "_s + grade, grade);
        m_grade->setCurrentIndex(-1);
    }
    // One more than the controller's list for the "All Sections" entry: 3 sections make 4 entries.
    // An empty box never equals that, so the entry is added even when there are no sections.
    if (m_section->count() != m_controller->sections().size() + 1) {
        const QSignalBlocker block(m_section);
        m_section->clear();
        m_section->addItem(u"All Sections"_s, u"All"_s);
        for (const QString &section : m_controller->sections())
            m_section->addItem(u"Section "_s + section, section);
        m_section->setCurrentIndex(-1);
    }
}

// Replaces the exams with those of the chosen year and leaves none selected, so an exam from the
// previous year can't stay chosen.
void TabulationSheetScreen::fillExams()
{
    {
        const QSignalBlocker block(m_exam);
        m_exam->clear();
        for (const QVariantMap &exam : m_controller->examsOfYear(m_year->currentText()))
            m_exam->addItem(exam.value(u"name"_s).toString(), exam.value(u"id"_s));
        m_exam->setCurrentIndex(-1);
    }
    // The blocked signals would have done this; with no exam selected it disables Generate.
    updateGenerate();
}

// Generate needs an exam and a class, and stays off while the controller loads or locks. It
// depends on both pickers and controller state, so picker changes and refresh() both call it.
void TabulationSheetScreen::updateGenerate()
{
    m_generate->setEnabled(m_exam->currentIndex() >= 0 && m_grade->currentIndex() >= 0
                           && !m_controller->isLoading() && !m_controller->isLocking());
}

void TabulationSheetScreen::handleLoad()
{
    if (m_exam->currentIndex() < 0 || m_grade->currentIndex() < 0)
        return;
    // Reads the item data, not the visible labels. An untouched section picker counts as "All".
    m_controller->setSelection(m_exam->currentData().toString(), m_grade->currentData().toString(),
                               m_section->currentIndex() < 0 ? u"All"_s : m_section->currentData().toString());
    m_rows.setPage(0);
    // The outcome isn't read here; it comes back through the controller's signals, to refresh() or
    // the message bar.
    m_controller->fetchTabulationData();
}

// Runs on each change the controller signals, so the steps up to the serial check and after it
// must bear repeating. Work that would disturb the reader, such as going back to the first page or
// folding the pickers, is done only for a new sheet.
void TabulationSheetScreen::refresh()
{
    fillSelectors();
    updateGenerate();
    m_loading->setVisible(m_controller->isLoading());

    const TabulationSheet &sheet = m_controller->sheet();
    if (m_shownSheet != m_controller->sheetSerial()) {
        m_shownSheet = m_controller->sheetSerial();
        // The rows go in before applySearch(), which filters them by position and then shows the
        // page. Text already in the search box applies to the new sheet too.
        m_rows.setRows(sheet.rows);
        m_rows.setPage(0);
        applySearch(m_search->text());
        // A sheet to read folds the pickers; none leaves them open to pick again.
        m_selection->setOpen(sheet.rows.isEmpty());
        m_selection->setToolTip(sheet.rows.isEmpty() ? QString() : sheetLines().join(u'\n'));
        // A class without a grading scale gets no sheet; the page says why and where to set one.
        const QString refusal = m_controller->refusal();
        m_hint->setText(refusal.isEmpty() ? kGenerateHint : refusal);
        m_hint->setProperty("muted", refusal.isEmpty());
        // A widget's own style sheet outranks its parent's, so the refusal shows in orange; an
        // empty one gives the label back to the page's rules.
        m_hint->setStyleSheet(refusal.isEmpty() ? QString() : u"color: #e65100; font-weight: 600;"_s);
        if (!refusal.isEmpty())
            m_messages->showWarning(refusal, 8000);
    }
    // Decided by the whole sheet, not by the matches, so a search that finds nothing leaves the
    // table and its search field on screen.
    m_stack->setCurrentIndex(sheet.rows.isEmpty() ? 0 : 1);

    const bool locked = m_controller->isLocked();
    m_locked->setVisible(locked);
    m_lock->setVisible(!locked);
    m_lock->setEnabled(m_controller->canLock());
    // The tip appears only for a single section's sheet, to explain why the lock asks for a
    // different one.
    m_lock->setToolTip(TabulationController::isAllSections(sheet.section) ? QString()
                                                                           : u"Generate with All Sections to lock"_s);
}

// Keeps the rows whose name or roll contains the text, ignoring case, so "12" finds rolls "12" and
// "112"; empty text keeps them all. It then gives the exporter the same selection and redraws,
// which is why refresh() also uses it to bring in a new sheet.
void TabulationSheetScreen::applySearch(const QString &text)
{
    const QString needle = text.toLower();
    const QList<TabulationRow> &rows = m_rows.rows();
    m_rows.filter([&](qsizetype p) {
        const TabulationRow &row = rows.at(p);
        return needle.isEmpty() || row.name.toLower().contains(needle) || row.roll.toLower().contains(needle);
    });
    // The old page may lie past the end of the shorter result: from the third page of 45 rows at
    // 15 each, a search with 4 matches has only the first.
    m_rows.setPage(0);

    // Taken as values because the function below captures them and runs later, when an export is
    // asked for. Copying a QList is cheap, as its data is shared until one side changes.
    const QList<TabulationSubject> subjects = m_controller->sheet().subjects;
    const RowView<TabulationRow> matches = m_rows.matches();
    const QList<TabulationRow> all = m_rows.rows();
    m_export->setHeading(QStringList{m_controller->schoolName()} + sheetLines());
    m_export->setRowSource(kTitle, TabulationExportHelper::getHeaders(subjects),
                           [subjects, matches, all](bool everyRow) {
                               // The flag chooses between the whole sheet and the rows matching
                               // the search; the table's current page plays no part.
                               return TabulationExportHelper::mapData(everyRow ? all : matches.toList(), subjects);
                           });
    showPage();
}

// Describes the sheet itself, not the pickers, which may have moved on since it was generated. The
// exam's name is looked up by the sheet's exam id and stays blank if none matches. A section
// sheet's second line reads like "Class 9, Section A".
QStringList TabulationSheetScreen::sheetLines() const
{
    const TabulationSheet &sheet = m_controller->sheet();
    QString examName;
    for (const QVariantMap &exam : m_controller->exams())
        if (exam.value(u"id"_s).toString() == sheet.examId)
            examName = exam.value(u"name"_s).toString();
    return {u"Tabulation Sheet: "_s + examName,
            u"Class "_s + sheet.grade + u", "_s
                + (TabulationController::isAllSections(sheet.section) ? u"All Sections"_s
                                                                      : u"Section "_s + sheet.section)};
}

void TabulationSheetScreen::showPage()
{
    // The subjects go along with the rows because they decide the columns, and so the widths
    // applied next.
    m_model->setPage(m_controller->sheet().subjects, m_rows.pageRows());
    const QList<int> widths = m_model->baseWidths();
    for (int c = 0; c < widths.size(); ++c)
        m_table->setColumnWidth(c, int(widths.at(c) * m_zoom / 100.0));
    m_footer->setText(u"Showing %1 to %2 of %3 entries"_s.arg(m_rows.firstRow()).arg(m_rows.lastRow()).arg(
        m_rows.matchCount()));
    // Pages count from 0 in m_rows and from 1 on screen.
    m_pageLabel->setText(QString::number(m_rows.page() + 1));
    // Now that the header holds the subjects' two-line captions.
    TableSizing::keepRowsInView(m_table, 8, m_table->verticalHeader()->defaultSectionSize());
    m_prev->setEnabled(m_rows.hasPrevious());
    m_next->setEnabled(m_rows.hasNext());
}

// Applies one factor to the model, row height, header and column widths, which have to change
// together for the text to fit its cells. The page and the search stay as they are.
void TabulationSheetScreen::setZoom(int percent)
{
    m_zoom = std::clamp(percent, 40, 200);
    m_zoomLabel->setText(QString::number(m_zoom) + u'%');
    m_model->setZoom(m_zoom / 100.0);
    // The fraction is cut off: 42 at 130 % is 54.6 and gives 54.
    const int rowHeight = int(kRowHeight * m_zoom / 100.0);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    // A page of rows before the pager, on a short window too.
    TableSizing::keepRowsInView(m_table, 8, rowHeight);
    // The page's header rule would otherwise keep the header at full size.
    m_table->horizontalHeader()->setStyleSheet(
        u"QHeaderView::section { font-size: %1pt; font-weight: 600; padding: %2px 2px; }"_s
            .arg(std::max(4.0, 9.0 * m_zoom / 100.0), 0, 'f', 1)
            .arg(std::max(2, 6 * m_zoom / 100)));
    // The same scaling as in showPage(), repeated here because a zoom doesn't go through that
    // method.
    const QList<int> widths = m_model->baseWidths();
    for (int c = 0; c < widths.size(); ++c)
        m_table->setColumnWidth(c, int(widths.at(c) * m_zoom / 100.0));
}

void TabulationSheetScreen::confirmLock()
{
    // Asks the controller again, since the button's state dates from the last refresh().
    if (!m_controller->canLock())
        return;
    if (MessageBoxes::confirm(this, u"Finalize Result?"_s, u"Once locked, marks entry will be disabled."_s,
                              u"Lock Now"_s, u"Cancel"_s)
        != QMessageBox::Yes)
        return;
    // Reached only after a Yes. Success is reported through lockFinished, which shows the message.
    m_controller->lockExam();
}
