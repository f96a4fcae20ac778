/*
 * Builds the fee collection page's left panel and repaints it from a State snapshot handed to
 * redraw(). User actions leave as signals, and the page answers by calling redraw() again with new
 * values. The body is a stack whose page order is fixed by the constructor: results at 0, the
 * search prompt at 1, the chosen student's fees at 2; redraw() and eventFilter() rely on those
 * numbers. Results go through a list model that a delegate paints directly, while invoice chips
 * are real widgets made afresh on each redraw of the fees page.
 */
#include "features/finance/screens/FeeSidebar.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "component/ClickableFrame.h"
#include "component/FlowLayout.h"
#include "core/theme/AppTheme.h"
#include "core/theme/IconFont.h"
#include "core/utils/MoneyText.h"
#include "features/finance/utils/FeeCollectionMath.h"

using namespace Qt::StringLiterals;

namespace {

const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kDarkOrange(0xe6, 0x51, 0x00);
const QColor kGrey(0x9a, 0xa5, 0xb1);

// Returns text colour first, chip background second. The comparison is case-sensitive, so the
// caller passes the status in lower case; a status not listed here gets the neutral grey pair at
// the end.
std::pair<QColor, QColor> statusColours(const QString &status)
{
    if (status == u"active"_s)
        return {kGreen, QColor(0xe8, 0xf5, 0xe9)};
    if (status == u"hold"_s)
        return {QColor(0xef, 0x6c, 0x00), QColor(0xff, 0xf3, 0xe0)};
    if (status == u"left"_s)
        return {QColor(0xd3, 0x2f, 0x2f), QColor(0xfd, 0xec, 0xea)};
    if (status == u"passed_out"_s)
        return {QColor(0x19, 0x76, 0xd2), QColor(0xe3, 0xf2, 0xfd)};
    if (status == u"terminated"_s)
        return {QColor(0x8e, 0x1b, 0x1b), QColor(0xf8, 0xe0, 0xe0)};
    return {QColor(0x61, 0x61, 0x61), QColor(0xee, 0xee, 0xee)};
}

// An absent value and an empty string both read as N/A, so a roll number stored as "" does not
// leave a gap after "Roll: ".
QString orNa(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? *text : u"N/A"_s;
}

} // namespace

// The results as a model the list view paints row by row: a school lists
// thousands of students when the query is empty.
class StudentResultsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A null list counts as an empty one. The sharing test compares the data block and not the
    // students, so it costs the same for ten rows or thousands. It works because m_students holds
    // a share of the caller's list: if the caller then changes its own list, that list detaches
    // and the next call sees a different block.
    void setStudents(const QList<StudentModel> *students)
    {
        // Every redraw hands the list over; only a new search resets the view
        // (and its scroll position).
        if (students && m_students.isSharedWith(*students))
            return;
        // The swap must sit between the begin and end calls, because views drop their current
        // index and row layout on a reset and ask for the row count again afterwards.
        beginResetModel();
        m_students = students ? *students : QList<StudentModel>();
        endResetModel();
    }
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_students.size()); }
    // Serves just the full name as display text; the delegate does not use it and reads the whole
    // student through student(). The view's own type-to-find matches against this text.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const StudentModel &s = m_students.at(index.row());
        return QString(s.firstName + u' ' + s.lastName);
    }
    // The row must be in range. The reference points into m_students and holds until the next
    // setStudents() that replaces the list.
    const StudentModel &student(int row) const { return m_students.at(row); }

private:
    QList<StudentModel> m_students;
};

namespace {

// Paints a student straight from the model's record, so the model needs no extra roles for class,
// roll number or status.
class StudentResultDelegate : public QStyledItemDelegate {
public:
    StudentResultDelegate(StudentResultsModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    // The height is the same for every row, which is what allows the view to use uniform item
    // sizes; a height that depended on the student would break that setting.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {200, 58}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const StudentModel &s = m_model->student(index.row());
        // The view hands the same painter to one row after another, so pen, brush, font and render
        // hint are put back by the restore() at the end.
        p->save();
        const QRect r = option.rect;
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, QColor(0xf1, 0xf5, 0xf4));
        p->setPen(QColor(0xe3, 0xe8, 0xee));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        // Where Down and Up have got to: Return takes this student.
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(QColor(0x21, 0x96, 0xf3), 2));
            p->drawRect(r.adjusted(1, 1, -1, -1));
        }

        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(QColor(0x1f, 0x29, 0x33));
        // Leaves 30 pixels on the right for the arrow. In a row 300 wide and 58 high the text area
        // is 300 - 12 - 30 = 258 wide and 58 - 16 = 42 high; the name sits at its top and the
        // class line at its bottom.
        const QRect text = r.adjusted(12, 8, -30, -8);
        p->drawText(text, Qt::AlignLeft | Qt::AlignTop,
                    QFontMetrics(bold).elidedText(s.firstName + u' ' + s.lastName, Qt::ElideRight, text.width()));

        const QFont small = AppTheme::scaled(option.font, 0.9);
        p->setFont(small);
        p->setPen(QColor(0x6b, 0x77, 0x85));
        const QString line = u"Class: "_s + s.grade.value_or(QString()) + u'-' + s.section.value_or(QString())
                             + u" | Roll: "_s + orNa(s.rollNo);
        const QFontMetrics fm(small);
        // Keeps at least 90 pixels free for the status chip. With a text area of 258 the class
        // line gets at most 168 and is elided beyond that; a shorter line keeps its own width, so
        // the chip follows right behind it.
        const int lineWidth = std::min(fm.horizontalAdvance(line), text.width() - 90);
        p->drawText(QRect(text.left(), text.bottom() - fm.height(), lineWidth, fm.height()), Qt::AlignLeft,
                    fm.elidedText(line, Qt::ElideRight, lineWidth));

        // Status as stored, underscores kept: the office knows these words.
        const QString status = s.status.isEmpty() ? u"ACTIVE"_s : s.status.toUpper();
        // An empty status is shown and coloured as active. Lower case is for the colour lookup,
        // while the chip itself shows upper case.
        const auto [fg, bg] = statusColours(s.status.isEmpty() ? u"active"_s : s.status.toLower());
        QFont chipFont = small;
        chipFont.setBold(true);
        const QFontMetrics cm(chipFont);
        // Starts 8 pixels after the class line. The 12 extra pixels give the centred word 6 on
        // either side.
        const QRect chip(text.left() + lineWidth + 8, text.bottom() - cm.height() - 1,
                         cm.horizontalAdvance(status) + 12, cm.height() + 2);
        // Switched on only now, for the rounded corners; the row's separator and focus frame above
        // are straight lines drawn without it.
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(bg);
        p->drawRoundedRect(chip, 4, 4);
        p->setPen(fg);
        p->setFont(chipFont);
        p->drawText(chip, Qt::AlignCenter, status);

        p->setPen(kGrey);
        p->setFont(option.font);
        p->drawText(r.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter, u"›"_s);
        p->restore();
    }

private:
    // Not owned. The sidebar is the model's parent and the list view is the delegate's.
    StudentResultsModel *m_model;
};

// One pending invoice, tapped to take it into or out of the payment.
class InvoiceChip : public ClickableFrame {
public:
    // The selected look is fixed when the chip is made. A change of selection therefore needs a
    // new chip, which redrawChips() supplies.
    InvoiceChip(const QVariantMap &row, bool selected, QWidget *parent = nullptr) : ClickableFrame(parent)
    {
        const QString id = row.value(u"id"_s).toString();
        // The id in the name lets redrawChips() find the successor of a chip that had the focus.
        setObjectName(u"invoiceChip_"_s + id);
        setProperty("selected", selected);
        setFixedWidth(130);
        // The rule names this one object because QLabel is a QFrame too: a plain QFrame rule would
        // draw the border around the labels inside as well.
        setStyleSheet(selected ? u"QFrame#%1 { background: #e8f5e9; border: 1px solid #2e7d32; border-radius: 6px; }"_s.arg(objectName())
                               : u"QFrame#%1 { background: #ffffff; border: 1px solid #cfd6de; border-radius: 6px; }"_s.arg(objectName()));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 6, 8, 6);
        column->setSpacing(3);
        auto *top = new QHBoxLayout;
        top->setSpacing(4);
        const QString grade = row.value(u"student_grade"_s).toString() + u'-' + row.value(u"student_section"_s).toString();
        auto *tag = new QLabel(grade);
        tag->setStyleSheet(u"font-size: 9px; color: #52606d; background: #f1f5f4; border: none; border-radius: 3px; padding: 0 3px;"_s);
        auto *name = new QLabel;
        name->setStyleSheet(u"font-size: 11px; font-weight: 600; border: none; background: transparent;"_s);
        // The width left for the fee name: the chip's 130 less 16 for the side margins, 4 for the
        // spacing and the tag's own width. A tag 40 wide leaves 70; one 90 wide would leave 20,
        // and the name is then elided to 30 instead.
        const int room = 130 - 16 - 4 - tag->sizeHint().width();
        const QString fee = row.value(u"fee_name"_s).toString();
        name->setText(name->fontMetrics().elidedText(fee, Qt::ElideRight, std::max(room, 30)));
        // The full name stays readable here when the label is elided.
        name->setToolTip(fee);
        top->addWidget(name, 1);
        top->addWidget(tag);
        column->addLayout(top);
        auto *rule = new QFrame;
        rule->setFixedHeight(1);
        rule->setStyleSheet(u"background: #e3e8ee; border: none;"_s);
        column->addWidget(rule);
        auto *amount = new QLabel(u"Bal: Npr. "_s + MoneyText::shortest(FeeCollectionMath::payable(row)));
        amount->setObjectName(u"chipBalance"_s);
        const bool partial = row.value(u"status"_s).toString() == u"Partial"_s;
        // A part-paid invoice keeps its orange whether selected or not; selection then shows only
        // in the frame. The partial entry carries its bold weight along with the colour, since the
        // text is appended to the style rule as it is.
        const QString colour = partial ? u"#e65100; font-weight: 700"_s : selected ? u"#2e7d32"_s : u"#1f2933"_s;
        amount->setStyleSheet(u"font-size: 11px; border: none; background: transparent; color: "_s + colour + u';');
        column->addWidget(amount);
    }

};

} // namespace

// Creates every widget once; afterwards redraw() changes only their contents and visibility, apart
// from the chips. The three addWidget calls on m_body must keep their order, because the page
// numbers are used elsewhere.
FeeSidebar::FeeSidebar(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"feeSidebar"_s);
    // No wider than its controls need: the bill beside it keeps PAYABLE in
    // view on the smallest window.
    setFixedWidth(kWidth);
    setStyleSheet(u"QFrame#feeSidebar { background: #ffffff; border: none; border-right: 1px solid #e3e8ee; }"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 10);
    column->setSpacing(10);

    m_search = new QLineEdit;
    m_search->setObjectName(u"studentSearchField"_s);
    m_search->setPlaceholderText(u"Search Student..."_s);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    // Lets eventFilter() see mouse presses and the Down key on the field.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &FeeSidebar::searchTextChanged);
    column->addWidget(m_search);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(6);
    filters->addWidget(new QLabel(u"Class:"_s));
    m_grade = new QComboBox;
    m_grade->setObjectName(u"sidebarClassFilter"_s);
    m_grade->setPlaceholderText(u"All"_s);
    // activated fires only on a user's choice, so when redraw() sets the index it does not come
    // back as a new filter request. The same holds for the status box.
    connect(m_grade, &QComboBox::activated, this, [this](int index) { emit gradeChosen(m_grade->itemText(index)); });
    filters->addWidget(m_grade);
    filters->addWidget(new QLabel(u"Status:"_s));
    m_status = new QComboBox;
    m_status->setObjectName(u"sidebarStatusFilter"_s);
    m_status->setPlaceholderText(u"Active"_s);
    m_status->addItems({u"All"_s, u"Active"_s, u"Hold"_s, u"Left"_s, u"Passed Out"_s});
    // No entry is chosen at first, so the placeholder "Active" shows; redraw() leaves it that way
    // while the status is Active.
    m_status->setCurrentIndex(-1);
    connect(m_status, &QComboBox::activated, this, [this](int index) { emit statusChosen(m_status->itemText(index)); });
    filters->addWidget(m_status, 1);
    // The boxes may be narrower than their longest entry: the sidebar
    // narrows beside the bill on a laptop at 150 %.
    // A class is a few characters; a status shows "Active" whole.
    for (const auto &[box, length] : {std::pair{m_grade, 3}, std::pair{m_status, 8}}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(length);
    }
    column->addLayout(filters);

    m_body = new QStackedWidget;
    // 0: results
    auto *resultsPage = new QStackedWidget;
    resultsPage->setObjectName(u"resultsPage"_s);
    // Must exist before the view and the delegate, which both take it.
    m_resultsModel = new StudentResultsModel(this);
    m_results = new QListView;
    m_results->setObjectName(u"searchResults"_s);
    m_results->setModel(m_resultsModel);
    m_results->setItemDelegate(new StudentResultDelegate(m_resultsModel, m_results));
    // The view may measure one row and reuse the size for the rest, which matters with thousands
    // of students.
    m_results->setUniformItemSizes(true);
    m_results->setMouseTracking(true);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Space is handled in eventFilter(), as the view does not report it as activation.
    m_results->installEventFilter(this);
    connect(m_results, &QListView::clicked, this,
            [this](const QModelIndex &index) { emit studentChosen(m_resultsModel->student(index.row())); });
    // Return and Enter, from the keyboard.
    connect(m_results, &QListView::activated, this,
            [this](const QModelIndex &index) { emit studentChosen(m_resultsModel->student(index.row())); });
    resultsPage->addWidget(m_results);
    m_notFound = new QLabel(u"Student not found"_s);
    m_notFound->setObjectName(u"studentNotFound"_s);
    m_notFound->setAlignment(Qt::AlignCenter);
    m_notFound->setProperty("muted", true);
    resultsPage->addWidget(m_notFound);
    m_body->addWidget(resultsPage);
    // 1: nobody chosen
    auto *nobody = new QLabel(u"Search for a student"_s);
    nobody->setObjectName(u"searchPrompt"_s);
    nobody->setAlignment(Qt::AlignCenter);
    nobody->setProperty("muted", true);
    m_body->addWidget(nobody);
    // 2: the student's fees
    m_body->addWidget(buildFeeContent());
    column->addWidget(m_body, 1);
}

// Only the width and side margins change; top and bottom repeat the constructor's values. The
// controls get 330 - 28 = 302 pixels normally and 264 - 16 = 248 when narrow.
void FeeSidebar::setNarrow(bool narrow)
{
    setFixedWidth(narrow ? kNarrowWidth : kWidth);
    const int side = narrow ? 8 : 14;
    layout()->setContentsMargins(side, 14, side, 10);
}

// Builds body page 2 with empty contents. redraw() fills the wallet part and redrawChips() the
// layout inside the scroll area.
QWidget *FeeSidebar::buildFeeContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_walletBand = new QFrame;
    m_walletBand->setObjectName(u"walletBand"_s);
    auto *wallet = new QVBoxLayout(m_walletBand);
    wallet->setContentsMargins(10, 8, 10, 8);
    wallet->setSpacing(4);
    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(u"ADVANCE BALANCE"_s);
    caption->setStyleSheet(u"font-size: 11px; font-weight: 700; letter-spacing: 1px; background: transparent;"_s);
    top->addWidget(caption);
    top->addStretch();
    m_useCredit = new QCheckBox(u"Use Credit"_s);
    m_useCredit->setObjectName(u"useCreditBox"_s);
    // clicked, unlike toggled, stays silent when redraw() calls setChecked(), so a redraw cannot
    // start another one through this box.
    connect(m_useCredit, &QCheckBox::clicked, this, &FeeSidebar::useCreditToggled);
    top->addWidget(m_useCredit);
    wallet->addLayout(top);
    m_walletBalance = new QLabel;
    m_walletBalance->setObjectName(u"sidebarWalletBalance"_s);
    wallet->addWidget(m_walletBalance);
    m_applyRow = new QWidget;
    auto *apply = new QHBoxLayout(m_applyRow);
    apply->setContentsMargins(0, 0, 0, 0);
    apply->addWidget(new QLabel(u"Apply Amount:"_s));
    m_walletField = new QLineEdit;
    m_walletField->setObjectName(u"walletAmountField"_s);
    m_walletField->setAlignment(Qt::AlignRight);
    auto *prefix = new QLabel(u"NPR "_s);
    prefix->setStyleSheet(u"background: transparent;"_s);
    apply->addWidget(prefix);
    apply->addWidget(m_walletField, 1);
    // textEdited reports typing only; the setText() in redraw() does not trigger it.
    connect(m_walletField, &QLineEdit::textEdited, this, &FeeSidebar::walletAmountChanged);
    wallet->addWidget(m_applyRow);
    column->addWidget(m_walletBand);

    auto *band = new QLabel(u"SELECT PENDING FEES"_s);
    band->setStyleSheet(u"font-size: 11px; font-weight: 700; letter-spacing: 1px; color: #2d6a4f; "
                        "background: #f1f5f4; padding: 6px 8px; border-radius: 4px;"_s);
    column->addWidget(band);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"pendingFeesScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chips = new QWidget;
    m_chips->setObjectName(u"pendingFees"_s);
    // Limited to this widget by name, so the white background is not passed on to the chips
    // inside.
    m_chips->setStyleSheet(u"QWidget#pendingFees { background: #ffffff; }"_s);
    m_chipsLayout = new QVBoxLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_chipsLayout->setSpacing(6);
    scroll->setWidget(m_chips);
    column->addWidget(scroll, 1);
    return content;
}

// Watches the search field and the results list. A mouse press is only reported and still reaches
// the field, so the cursor is placed as usual; the keys handled here are swallowed.
bool FeeSidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::MouseButtonPress)
        emit searchTapped();
    // Past this point the event is a key press, which is what makes the cast below valid.
    if (event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // From the search field, Down goes into the results (shown first if
    // they were not, as a click on the field shows them).
    if (watched == m_search && key == Qt::Key_Down) {
        // When another page is showing, Down only asks for the results; it takes a further Down to
        // move the focus into them.
        if (m_body->currentIndex() != 0) {
            emit searchTapped();
        } else if (m_resultsModel->rowCount() > 0) {
            m_results->setFocus(Qt::TabFocusReason);
            // Coming back to the list keeps the row reached earlier; the first row is taken only
            // when there is no current one.
            if (!m_results->currentIndex().isValid())
                m_results->setCurrentIndex(m_resultsModel->index(0, 0));
        }
        // Swallowed even when there are no results, so Down does nothing else in the search field.
        return true;
    }
    if (watched == m_results && key == Qt::Key_Space && m_results->currentIndex().isValid()) {
        emit studentChosen(m_resultsModel->student(m_results->currentIndex().row()));
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Brings every control in line with the state, and returns early for the page being shown: with
// results visible or no student, the wallet and chips keep their old contents unseen. When a
// student is shown, state.invoices must not be null, as redrawChips() dereferences it.
void FeeSidebar::redraw(const State &state)
{
    // The entries are rebuilt only when the grades differ from the last ones, so an ordinary
    // redraw leaves the box's list alone.
    if (m_gradeEntries != state.grades) {
        m_gradeEntries = state.grades;
        const QSignalBlocker blocker(m_grade);
        m_grade->clear();
        m_grade->addItem(u"All"_s);
        m_grade->addItems(state.grades);
    }
    {
        const QSignalBlocker blocker(m_grade);
        // No grade gives -1, which shows the placeholder "All"; a grade missing from the list
        // gives -1 from findText() and looks the same.
        m_grade->setCurrentIndex(state.grade ? m_grade->findText(*state.grade) : -1);
    }
    {
        const QSignalBlocker blocker(m_status);
        const int index = m_status->findText(state.status);
        // An untouched box (-1) already reads "Active" through its placeholder, so it is left
        // alone for that status. After Hold (index 2) a return to Active does select index 1.
        if (index != m_status->currentIndex() && !(m_status->currentIndex() == -1 && state.status == u"Active"_s))
            m_status->setCurrentIndex(index);
    }

    // Results take precedence over a chosen student, so searching again covers that student's
    // fees.
    if (state.resultsVisible) {
        m_body->setCurrentIndex(0);
        m_resultsModel->setStudents(state.results);
        auto *page = qobject_cast<QStackedWidget *>(m_body->widget(0));
        // Inside the results page, 0 is the list and 1 the "Student not found" label.
        page->setCurrentIndex(m_resultsModel->rowCount() == 0 ? 1 : 0);
        return;
    }
    if (!state.student) {
        m_body->setCurrentIndex(1);
        return;
    }
    m_body->setCurrentIndex(2);
    const bool positive = state.walletBalance > 0;
    m_walletBand->setStyleSheet(positive ? u"QFrame#walletBand { background: #fff3e0; border-radius: 6px; }"_s
                                         : u"QFrame#walletBand { background: #f8faf9; border-radius: 6px; }"_s);
    m_walletBalance->setText(u"NPR "_s + MoneyText::fixed(state.walletBalance, 2));
    m_walletBalance->setStyleSheet(u"font-size: 18px; font-weight: 700; background: transparent; color: %1;"_s.arg(
        positive ? u"#e65100"_s : u"#000000"_s));
    m_useCredit->setVisible(positive);
    m_useCredit->setChecked(state.useCredit);
    m_applyRow->setVisible(state.useCredit);
    // setText() moves the cursor to the end, so it is skipped when the text already matches;
    // otherwise a redraw during typing would disturb an edit in the middle.
    if (m_walletField->text() != state.walletText)
        m_walletField->setText(state.walletText);
    redrawChips(state);
}

// Throws all chips away and makes them again, one label and one wrapping row per month, in the
// order groupByMonth() gives.
void FeeSidebar::redrawChips(const State &state)
{
    // A chip taken from the keyboard keeps the focus as the chips are made again.
    const QWidget *focused = QApplication::focusWidget();
    const QString focusedChip = focused && m_chips->isAncestorOf(focused) ? focused->objectName() : QString();
    // takeAt() hands over the layout item but not its widget, so both are disposed of separately.
    // The widget goes by deleteLater() because this can run from inside a chip's own clicked
    // signal; deleting it at once would destroy the sender in mid-call.
    while (QLayoutItem *item = m_chipsLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QList<QVariantMap> &invoices = *state.invoices;
    for (const FeeCollectionMath::MonthGroup &group : FeeCollectionMath::groupByMonth(invoices)) {
        auto *label = new QLabel(FeeCollectionMath::billingMonthText(group.month));
        label->setObjectName(u"monthGroupLabel"_s);
        label->setStyleSheet(u"font-weight: 700; color: #52606d; margin-top: 4px;"_s);
        m_chipsLayout->addWidget(label);
        auto *holder = new QWidget;
        holder->setObjectName(u"monthGroup"_s);
        auto *flow = new FlowLayout(holder, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        // The group holds indexes into the invoices list, not copies of the rows.
        for (const int index : group.rows) {
            const QVariantMap &row = invoices.at(index);
            const QString id = row.value(u"id"_s).toString();
            const bool selected = state.selectedIds.contains(id);
            auto *chip = new InvoiceChip(row, selected);
            // Id and selection are captured by value, as the row belongs to a list that may be
            // gone by the time of the tap. The signal carries the opposite of the current
            // selection.
            connect(chip, &ClickableFrame::clicked, this, [this, id, selected] { emit invoiceTapped(id, !selected); });
            flow->addWidget(chip);
        }
        m_chipsLayout->addWidget(holder);
    }
    m_chipsLayout->addStretch();
    if (!focusedChip.isEmpty()) {
        // The old chip is still a child until the event loop deletes it, so for id 7 both
        // generations answer to invoiceChip_7. Skipping the old focused widget leaves the new one;
        // if the invoice is no longer listed, no chip takes the focus.
        const QList<QWidget *> chips = m_chips->findChildren<QWidget *>(focusedChip);
        for (QWidget *chip : chips)
            if (chip != focused)
                chip->setFocus(Qt::OtherFocusReason);
    }
}
