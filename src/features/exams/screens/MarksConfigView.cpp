/*
 * Edits full and pass marks, held as text in the hashes m_full and m_pass under a key made of
 * class and subject. m_keys lists the keys that have a line, and the three must be kept in step.
 * The table is a picture of them: rebuild draws it from the rows, the filter and the search, while
 * cell edits, the dialog and the global button write to the hashes. m_filling is on while rebuild
 * fills the table, so that its own changes are not taken for edits.
 */
#include "features/exams/screens/MarksConfigView.h"

#include <algorithm>

#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/theme/IconFont.h"
#include "core/utils/MoneyText.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
// Set on the two marks cells of a line. Headings and subject cells lack it, which is how
// onItemChanged tells them apart.
constexpr int kKeyRole = Qt::UserRole + 1;

// A null value gives an empty text, and whatever converts to a number, numeric text included, is
// formatted by MoneyText. Other text passes through unchanged.
QString storedText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? MoneyText::shortest(d) : v.toString();
}
} // namespace

namespace {
// Marks are typed as numbers, with up to two decimals (32.5 is a pass mark).
void numbersOnly(QLineEdit *field)
{
    // Accepts an empty field, 100 or 32.5, and refuses the fifth digit of 12345 or the third
    // decimal of 32.555. The pattern is built once and shared, while each field owns its
    // validator.
    static const QRegularExpression number(u"[0-9]{0,4}(\\.[0-9]{0,2})?"_s);
    field->setValidator(new QRegularExpressionValidator(number, field));
}
} // namespace

// Both fields must be non-null. They join this view's layout and so become its children, which
// ties their lifetime to the view.
MarksConfigView::MarksConfigView(QLineEdit *globalFull, QLineEdit *globalPass, QWidget *parent)
    : QWidget(parent), m_globalFull(globalFull), m_globalPass(globalPass)
{
    numbersOnly(m_globalFull);
    numbersOnly(m_globalPass);
    setObjectName(u"marksConfigView"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(u"Global:"_s));
    m_globalFull->setPlaceholderText(u"FM"_s);
    m_globalFull->setMaximumWidth(80);
    m_globalPass->setPlaceholderText(u"PM"_s);
    m_globalPass->setMaximumWidth(80);
    bar->addWidget(m_globalFull);
    bar->addWidget(m_globalPass);
    m_globalFull->show();
    m_globalPass->show();
    auto *apply = new QToolButton;
    apply->setObjectName(u"applyGlobalButton"_s);
    apply->setToolTip(u"Apply to visible"_s);
    apply->setIcon(IconFont::icon(IconFont::Icon::CheckCircle, 18, QColor(0x2e, 0x7d, 0x32)));
    connect(apply, &QToolButton::clicked, this, &MarksConfigView::applyToVisible);
    bar->addWidget(apply);
    bar->addSpacing(12);
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(u"marksSearchField"_s);
    m_searchField->setPlaceholderText(u"Search subject..."_s);
    connect(m_searchField, &QLineEdit::textChanged, this, &MarksConfigView::setSearch);
    bar->addWidget(m_searchField, 1);
    m_classFilter = new QComboBox;
    m_classFilter->setObjectName(u"marksClassFilter"_s);
    m_classFilter->setMinimumWidth(120);
    connect(m_classFilter, &QComboBox::activated, this,
            [this](int index) { setClassFilter(m_classFilter->itemData(index).toString()); });
    bar->addWidget(m_classFilter);
    column->addLayout(bar);

    // rebuild picks the pages by index: 0 is the busy bar, 1 the no-match label, 2 the table. The
    // addWidget calls must keep this order.
    m_stack = new QStackedWidget;
    auto *spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    auto *loadingBox = new QWidget;
    (new QVBoxLayout(loadingBox))->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(loadingBox);
    auto *empty = new QLabel(u"No subjects match your search."_s);
    empty->setObjectName(u"noMarksLines"_s);
    empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(empty);
    m_table = new QTableWidget(0, 4);
    m_table->setObjectName(u"marksTable"_s);
    m_table->setHorizontalHeaderLabels({u"SUBJECT"_s, u"FULL MARKS"_s, u"PASS MARKS"_s, QString()});
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // Lets a click open a cell for typing; the item flags set in rebuild limit this to the marks
    // columns.
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_table->setAlternatingRowColors(true);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::Fixed);
    header->resizeSection(3, 48);
    header->setStretchLastSection(false);
    connect(m_table, &QTableWidget::itemChanged, this, &MarksConfigView::onItemChanged);
    m_stack->addWidget(m_table);
    column->addWidget(m_stack, 1);
    rebuild();
}

// Rows without a class fall under N/A, which forms a group and a key like any other class.
QString MarksConfigView::classOf(const QVariantMap &row)
{
    QVariant grade = row.value(u"grade_level"_s);
    if (grade.isNull())
        grade = row.value(u"grade"_s);
    return grade.isNull() ? u"N/A"_s : grade.toString();
}

// Class 9 with subject_id 12 gives "9-12", so one subject taught in two classes has two lines. The
// getters hand out their maps under these same keys.
QString MarksConfigView::keyOf(const QVariantMap &row)
{
    QVariant subject = row.value(u"subject_id"_s);
    if (subject.isNull())
        subject = row.value(u"id"_s);
    return classOf(row) + u'-' + subject.toString();
}

void MarksConfigView::setRows(const QList<QVariantMap> &rows, bool loading)
{
    m_rows = rows;
    m_loading = loading;
    for (const QVariantMap &row : rows) {
        const QString key = keyOf(row);
        // Also gives two rows with the same key a single line, made from the first of them.
        if (m_full.contains(key))
            continue;
        QString full = storedText(row.value(u"full_marks"_s));
        QString pass = storedText(row.value(u"pass_marks"_s));
        // With a global full mark of 100, a stored 80 stays as it is, while a null or "0.0"
        // becomes 100. The global text is read at this moment; changing it later leaves the line
        // alone until applyToVisible.
        if (full.isEmpty() || full == u"0.0"_s)
            full = m_globalFull->text();
        if (pass.isEmpty() || pass == u"0.0"_s)
            pass = m_globalPass->text();
        m_keys << key;
        m_full.insert(key, full);
        m_pass.insert(key, pass);
    }
    QStringList classes;
    for (const QVariantMap &row : rows) {
        const QString c = row.value(u"grade_level"_s).toString();
        if (!classes.contains(c))
            classes << c;
    }
    std::sort(classes.begin(), classes.end());
    m_classFilter->clear();
    m_classFilter->addItem(u"All"_s, u"All"_s);
    for (const QString &c : classes)
        m_classFilter->addItem(u"Class "_s + c, c);
    m_classFilter->setCurrentIndex(std::max(0, m_classFilter->findData(m_class)));
    rebuild();
}

// Covers the lines in m_keys whether or not the filter shows them, including lines whose row was
// absent from the latest setRows.
QMap<QString, QString> MarksConfigView::getFullMarksData() const
{
    QMap<QString, QString> out;
    for (const QString &k : m_keys)
        out.insert(k, m_full.value(k));
    if (out.isEmpty())
        qInfo().noquote() << u"VIEW_EXPORT: WARNING! Map is empty."_s;
    else
        qInfo().noquote() << u"VIEW_EXPORT: Sending %1 items. Sample: %2"_s.arg(out.size()).arg(m_keys.first());
    return out;
}

QMap<QString, QString> MarksConfigView::getPassMarksData() const
{
    QMap<QString, QString> out;
    for (const QString &k : m_keys)
        out.insert(k, m_pass.value(k));
    return out;
}

void MarksConfigView::setSearch(const QString &text)
{
    m_search = text;
    rebuild();
}

void MarksConfigView::setClassFilter(const QString &gradeLevel)
{
    m_class = gradeLevel;
    rebuild();
}

// The class must match exactly, while the search ignores case and looks anywhere in the subject
// name. An empty search matches all names.
bool MarksConfigView::shown(const QVariantMap &row) const
{
    if (m_class != u"All"_s && classOf(row) != m_class)
        return false;
    return row.value(u"subject_name"_s).toString().toLower().contains(m_search.toLower());
}

// Overwrites marks typed by hand on those lines, and an empty global field empties them too.
// Hidden lines keep their texts.
void MarksConfigView::applyToVisible()
{
    for (const QVariantMap &row : m_rows) {
        const QString key = keyOf(row);
        if (shown(row) && m_full.contains(key)) {
            m_full[key] = m_globalFull->text();
            m_pass[key] = m_globalPass->text();
        }
    }
    rebuild();
    MessageBar::forWidget(this)->showSuccess(u"Global marks applied to filtered subjects."_s, 1000);
}

void MarksConfigView::setLine(const QString &key, const QString &full, const QString &pass)
{
    // Must be tested before the writes below: once m_full holds the key, it would not be added to
    // m_keys and the getters would leave the line out.
    if (!m_full.contains(key))
        m_keys << key;
    m_full[key] = full;
    m_pass[key] = pass;
    rebuild();
}

// Stores the cell's text without calling rebuild, which would delete the very item that is
// reporting the change.
void MarksConfigView::onItemChanged(QTableWidgetItem *item)
{
    if (m_filling)
        return;
    const QString key = item->data(kKeyRole).toString();
    if (key.isEmpty())
        return;
    // Both hashes get an entry first, so an edit in one column leaves the global text in the
    // other.
    if (!m_full.contains(key)) {
        m_keys << key;
        m_full.insert(key, m_globalFull->text());
        m_pass.insert(key, m_globalPass->text());
    }
    (item->column() == 1 ? m_full : m_pass)[key] = item->text();
}

// The line is created first, so that the fields have texts to start from. exec blocks until the
// dialog closes, and the rebuild after it brings the typed texts into the table.
void MarksConfigView::editLine(const QString &key, const QString &name)
{
    if (!m_full.contains(key))
        setLine(key, m_globalFull->text(), m_globalPass->text());
    QDialog dialog(this);
    dialog.setObjectName(u"editMarksDialog"_s);
    dialog.setWindowTitle(name.isEmpty() ? u"Edit Marks"_s : name);
    auto *column = new QVBoxLayout(&dialog);
    auto *fields = new QHBoxLayout;
    auto *full = new QLineEdit(m_full.value(key));
    full->setObjectName(u"lineFullField"_s);
    auto *pass = new QLineEdit(m_pass.value(key));
    pass->setObjectName(u"linePassField"_s);
    numbersOnly(full);
    numbersOnly(pass);
    // Every keystroke is the line's value at once, whichever button closes.
    connect(full, &QLineEdit::textEdited, this, [this, key](const QString &t) { m_full[key] = t; });
    connect(pass, &QLineEdit::textEdited, this, [this, key](const QString &t) { m_pass[key] = t; });
    fields->addWidget(StudentScreenStyle::labelled(u"Full Marks"_s, full));
    fields->addWidget(StudentScreenStyle::labelled(u"Pass Marks"_s, pass));
    column->addLayout(fields);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    buttons->addButton(u"Save"_s, QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog.exec();
    rebuild();
}

void MarksConfigView::rebuild()
{
    if (m_loading) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // Groups in the order their classes first occur.
    QStringList order;
    // A QHash keeps no insertion order, hence the separate list.
    QHash<QString, QList<QVariantMap>> groups;
    for (const QVariantMap &row : m_rows) {
        if (!shown(row))
            continue;
        const QString c = classOf(row);
        if (!groups.contains(c))
            order << c;
        groups[c] << row;
    }
    if (order.isEmpty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    // Set after the early returns above and cleared once the table is full, so it cannot stay on
    // and make onItemChanged drop real edits.
    m_filling = true;
    // Old spans must go first: a row that was a heading last time may now hold a subject, and a
    // leftover span would cover its marks cells.
    m_table->clearSpans();
    m_table->setRowCount(0);
    // One heading row for each class plus its subjects: two classes with 3 and 2 subjects make (1
    // + 3) + (1 + 2) = 7 rows.
    int count = 0;
    for (const QString &c : order)
        count += 1 + int(groups.value(c).size());
    m_table->setRowCount(count);
    int r = 0;
    for (const QString &c : order) {
        m_table->setSpan(r, 0, 1, 4);
        auto *heading = new QTableWidgetItem(u"CLASS "_s + c);
        heading->setFlags(Qt::ItemIsEnabled);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->setBackground(QColor(0xe8, 0xf3, 0xee));
        m_table->setItem(r++, 0, heading);
        for (const QVariantMap &row : groups.value(c)) {
            const QString key = keyOf(row);
            const QString name = row.value(u"subject_name"_s).toString();
            const QString code = row.value(u"subject_code"_s).toString();
            auto *subject = new QTableWidgetItem((name.isEmpty() ? u"Unknown"_s : name) +
                                                 (code.isEmpty() ? QString() : u"  ["_s + code + u']'));
            subject->setFlags(Qt::ItemIsEnabled);
            m_table->setItem(r, 0, subject);
            for (int col : {1, 2}) {
                const QHash<QString, QString> &texts = col == 1 ? m_full : m_pass;
                // A key with no line shows the global text without creating one; the first edit
                // does that.
                auto *item = new QTableWidgetItem(texts.contains(key) ? texts.value(key)
                                                                      : (col == 1 ? m_globalFull : m_globalPass)->text());
                item->setData(kKeyRole, key);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
                m_table->setItem(r, col, item);
            }
            auto *edit = new QToolButton;
            edit->setObjectName(u"editLineButton"_s);
            edit->setProperty("lineKey", key);
            edit->setIcon(IconFont::icon(IconFont::Icon::Pencil, 14, QColor(0x2D, 0x6A, 0x4F)));
            edit->setAutoRaise(true);
            connect(edit, &QToolButton::clicked, this, [this, key, name] { editLine(key, name); });
            m_table->setCellWidget(r, 3, edit);
            ++r;
        }
    }
    m_filling = false;
    m_stack->setCurrentIndex(2);
}
