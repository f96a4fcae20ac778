/*
 * Runs a two-step wizard that creates an exam or edits a given one. Step one collects category,
 * name and dates; its button loads the class subjects and builds a new marks editor for step two,
 * whose button saves everything through the controller. The handlers change a few state members
 * (step, busy flag, loading flag, dates, rows) and then call refresh(), which derives titles,
 * visible page and button state from them. Loading and saving finish in callbacks, and the busy
 * flag blocks the step button and the back arrow until then.
 */
#include "features/exams/screens/ExamRegistrationScreen.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/ExamNepaliDateRangePicker.h"
#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateTime.h"
#include "features/exams/controllers/ExamRegistrationController.h"
#include "features/exams/screens/AddCategoryModal.h"
#include "features/exams/screens/MarksConfigView.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

constexpr auto kArrowLeftIcon = static_cast<IconFont::Icon>(0xf060);

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);

// Both texts are inserted as rich text without escaping, so a < or & in them would be read as
// markup. The two-argument arg() fills both places in one pass, so a %2 inside the title would
// stay as it is.
QLabel *sectionTitle(const QString &title, const QString &line)
{
    auto *label = new QLabel(u"<b style='font-size:16px'>%1</b><br><span style='color:#6b7280'>%2</span>"_s.arg(title, line));
    label->setTextFormat(Qt::RichText);
    return label;
}

// The radius of 15 is half the fixed size of 30, which makes the label a circle. refresh() sets
// the same two styles again on the second dot, so a change here must be made there as well.
QLabel *dot(const QString &text, bool filled)
{
    auto *label = new QLabel(text);
    label->setFixedSize(30, 30);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(filled ? u"QLabel { background: #2D6A4F; color: white; border-radius: 15px; font-weight: bold; }"_s
                                : u"QLabel { background: #e5e7eb; color: #6b7280; border-radius: 15px; font-weight: bold; }"_s);
    return label;
}
} // namespace

// Builds both pages once, then copies the values of a given exam into the fields, and calls
// refresh() last because it reads nearly all the widgets and state set up before it. The marks
// editor is not made here but on each move to step two.
ExamRegistrationScreen::ExamRegistrationScreen(DatabaseHelper &db, std::optional<QVariantMap> exam,
                                               std::function<void()> onSaved, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_db(db), m_onSaved(std::move(onSaved)), m_onBack(std::move(onBack))
{
    StudentScreenStyle::stylePage(this, u"examRegistrationScreen"_s);
    m_controller = new ExamRegistrationController(db, exam, this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 16, 24, 12);
    auto *appBar = new QHBoxLayout;
    auto *back = new QToolButton;
    back->setObjectName(u"wizardBackButton"_s);
    back->setIcon(IconFont::icon(kArrowLeftIcon, 18, QColor(0x1b, 0x43, 0x32)));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, &ExamRegistrationScreen::backArrow);
    appBar->addWidget(back);
    m_title = new QLabel;
    m_title->setObjectName(u"wizardTitle"_s);
    m_title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    appBar->addWidget(m_title, 1);
    page->addLayout(appBar);

    auto *card = new QFrame;
    card->setObjectName(u"wizardCard"_s);
    card->setStyleSheet(u"QFrame#wizardCard { background: white; border: 1px solid #e5e7eb; border-radius: 12px; }"_s);
    card->setMaximumWidth(1200);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(28, 20, 28, 20);
    column->setSpacing(14);
    auto *indicator = new QHBoxLayout;
    indicator->addStretch();
    // Not kept in a member, because the first dot stays filled in both steps.
    indicator->addWidget(dot(u"1"_s, true));
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedWidth(80);
    indicator->addWidget(line);
    m_stepTwoDot = dot(u"2"_s, false);
    indicator->addWidget(m_stepTwoDot);
    indicator->addStretch();
    column->addLayout(indicator);

    m_steps = new QStackedWidget;
    auto *stepOne = new QWidget;
    auto *one = new QVBoxLayout(stepOne);
    one->setContentsMargins(0, 0, 0, 0);
    one->setSpacing(10);
    one->addWidget(sectionTitle(u"Configuration"_s, u"Select the type of exam and its weightage."_s));
    auto *typeRow = new QHBoxLayout;
    m_type = new QComboBox;
    m_type->setObjectName(u"examCategoryCombo"_s);
    m_type->setPlaceholderText(u"Select Category"_s);
    // activated fires only when the user picks an entry, not when code changes the index. So
    // m_typeId holds the real choice, and refreshTypes() can rebuild the list without altering it.
    connect(m_type, &QComboBox::activated, this, [this](int index) { m_typeId = m_type->itemData(index).toString(); });
    typeRow->addWidget(m_type, 1);
    auto *add = new QToolButton;
    add->setObjectName(u"addCategoryButton"_s);
    add->setText(u"+"_s);
    add->setToolTip(u"New Exam Category"_s);
    connect(add, &QToolButton::clicked, this, &ExamRegistrationScreen::addCategory);
    typeRow->addWidget(add);
    auto *typeBox = new QWidget;
    typeRow->setContentsMargins(0, 0, 0, 0);
    typeBox->setLayout(typeRow);
    one->addWidget(StudentScreenStyle::labelled(u"Exam Category"_s, typeBox));
    one->addSpacing(8);
    one->addWidget(sectionTitle(u"Schedule"_s, u"Set the instance name and dates."_s));
    m_name = new QLineEdit;
    m_name->setObjectName(u"examNameField"_s);
    TextLimits::limitLine(m_name, u"Exam Name"_s);
    m_name->setPlaceholderText(u"e.g. 1st Terminal 2026"_s);
    one->addWidget(StudentScreenStyle::labelled(u"Instance Name"_s, m_name));
    m_dates = new QPushButton;
    m_dates->setObjectName(u"examDatesTile"_s);
    m_dates->setIcon(IconFont::icon(IconFont::Icon::Calendar, 14, kPrimary));
    connect(m_dates, &QPushButton::clicked, this, &ExamRegistrationScreen::pickDates);
    one->addWidget(StudentScreenStyle::labelled(u"Duration"_s, m_dates));
    one->addStretch();
    m_steps->addWidget(stepOne);

    auto *stepTwo = new QWidget;
    m_stepTwoLayout = new QVBoxLayout(stepTwo);
    m_stepTwoLayout->setContentsMargins(0, 0, 0, 0);
    // Children of the screen rather than of an editor, so that what is typed here outlives each
    // editor. Hidden because a child that is in no layout would otherwise be drawn in the screen's
    // top left corner.
    m_globalFull = new QLineEdit(u"100"_s, this);
    m_globalFull->hide();
    m_globalFull->setObjectName(u"globalFullField"_s);
    m_globalPass = new QLineEdit(u"35"_s, this);
    m_globalPass->hide();
    m_globalPass->setObjectName(u"globalPassField"_s);
    auto *warning = new QLabel(u"<b>No Subjects Linked</b><br>Kolvane automatically shows marks if subjects are linked to "
                               "classes. Please link subjects to your classes first, otherwise you cannot create this exam."_s);
    warning->setObjectName(u"noSubjectsWarning"_s);
    warning->setWordWrap(true);
    warning->setStyleSheet(u"QLabel { background: #fdecea; color: #b71c1c; border: 1px solid #f5c2c0; border-radius: 8px; padding: 12px; }"_s);
    m_noSubjects = warning;
    m_stepTwoLayout->addWidget(m_noSubjects);
    m_steps->addWidget(stepTwo);
    column->addWidget(m_steps, 1);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    m_stepButton = new QPushButton;
    m_stepButton->setObjectName(u"wizardStepButton"_s);
    m_stepButton->setProperty("primary", true);
    m_stepButton->setMinimumHeight(56);
    connect(m_stepButton, &QPushButton::clicked, this, &ExamRegistrationScreen::pressStepButton);
    column->addWidget(m_stepButton);

    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(card, 1);
    centre->addStretch();
    page->addLayout(centre, 1);
    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    page->addWidget(m_messages);

    if (exam) {
        m_name->setText(exam->value(u"name"_s).toString());
        m_typeId = exam->value(u"exam_type_id"_s).toString();
        const QVariant start = exam->value(u"start_date"_s);
        const QVariant end = exam->value(u"end_date"_s);
        // The dates are taken only as a pair. If one is missing, both stay unset, the tile asks
        // for dates and step one cannot be left until a range is picked.
        if (!start.isNull() && !end.isNull()) {
            m_start = QDateTime::fromString(start.toString(), Qt::ISODateWithMs);
            m_end = QDateTime::fromString(end.toString(), Qt::ISODateWithMs);
        }
    }
    // Connected before the load starts, so that a change signalled during the load already reaches
    // refreshTypes().
    connect(m_controller, &ExamRegistrationController::changed, this, &ExamRegistrationScreen::refreshTypes);
    m_controller->loadExamTypes();
    refresh();
}

// Rebuilds the category list from the controller and selects the entry for m_typeId again. The id
// travels as item data, which is what the activated handler reads back.
void ExamRegistrationScreen::refreshTypes()
{
    const QSignalBlocker blocker(m_type);
    m_type->clear();
    for (const QVariantMap &t : m_controller->examTypes()) {
        m_type->addItem(t.value(u"name"_s).toString() + u" ("_s + MoneyText::shortest(t.value(u"weightage"_s).toDouble()) + u"%)"_s,
                        t.value(u"id"_s).toString());
    }
    // An id that is not in the list gives index -1, which shows the placeholder and leaves
    // m_typeId as it was. Without this call the box would show the first entry added, whatever
    // m_typeId says.
    m_type->setCurrentIndex(m_type->findData(m_typeId));
}

// Brings the widgets in line with the state members and changes none of them. Call it after each
// change to the step, the busy or loading flag, the rows or the dates, or the screen shows the old
// state.
void ExamRegistrationScreen::refresh()
{
    const bool editing = m_controller->isEditing();
    m_title->setText(m_step == 1 ? (editing ? u"Edit Exam Details"_s : u"Create New Exam"_s) : u"Configure Marks"_s);
    m_stepTwoDot->setStyleSheet(m_step == 2
                                    ? u"QLabel { background: #2D6A4F; color: white; border-radius: 15px; font-weight: bold; }"_s
                                    : u"QLabel { background: #e5e7eb; color: #6b7280; border-radius: 15px; font-weight: bold; }"_s);
    // Steps count from 1 and pages from 0, so step 2 shows page 1.
    m_steps->setCurrentIndex(m_step - 1);
    // The dates are held as Gregorian values and converted to Bikram Sambat only for display. The
    // year is printed once, after the end date.
    if (m_start && m_end) {
        m_dates->setText(NepaliDateTime::fromGregorianDate(m_start->date()).format(u"dd MMM"_s) + u" - "_s +
                         NepaliDateTime::fromGregorianDate(m_end->date()).format(u"dd MMM, yyyy"_s));
        m_dates->setStyleSheet(u"text-align: left; color: black;"_s);
    } else {
        m_dates->setText(u"Select Exam Dates (BS)"_s);
        m_dates->setStyleSheet(u"text-align: left; color: #9ca3af;"_s);
    }
    // The loading flag starts out true and is cleared when a load ends, so an empty list counts as
    // "no subjects" only once a load has really returned nothing.
    const bool noRows = m_step == 2 && !m_loadingSubjects && m_rows.isEmpty();
    m_noSubjects->setVisible(noRows);
    // The busy case comes first, so it wins in both steps: it covers the subject load of step one
    // as well as the save of step two.
    if (m_saving) {
        m_stepButton->setText(u"Please wait…"_s);
        m_stepButton->setEnabled(false);
    } else if (m_step == 1) {
        m_stepButton->setText(u"Next: Configure Marks"_s);
        m_stepButton->setEnabled(true);
    } else if (noRows) {
        m_stepButton->setText(u"Cannot Finalize (No Subjects)"_s);
        m_stepButton->setEnabled(false);
    } else {
        // The doubled && shows as a single &, since one alone would mark a keyboard shortcut in a
        // button text.
        m_stepButton->setText(editing ? u"Update Exam Details"_s : u"Finalize && Create Exam"_s);
        m_stepButton->setEnabled(true);
    }
}

void ExamRegistrationScreen::setDateRange(const QDateTime &start, const QDateTime &end)
{
    m_start = start;
    m_end = end;
    refresh();
}

void ExamRegistrationScreen::pickDates()
{
    // Both stay empty when no range is set yet; otherwise the picker is handed the current range.
    std::optional<NepaliDateTime> start, end;
    if (m_start && m_end) {
        start = NepaliDateTime::fromGregorianDate(m_start->date());
        end = NepaliDateTime::fromGregorianDate(m_end->date());
    }
    // Without a result from the picker, the earlier dates stay as they are.
    if (const auto range = ExamNepaliDateRangePicker::pick(this, start, end))
        setDateRange(range->start, range->end);
}

void ExamRegistrationScreen::addCategory()
{
    // Made on the heap because open() returns at once and the dialog outlives this method;
    // WA_DeleteOnClose then frees it. The modal gets the controller call as a function, so it
    // needs no knowledge of the controller.
    auto *dialog = new AddCategoryModal(
        u"New Exam Category"_s, std::nullopt,
        [this](const QString &name, const QString &weightage) { return m_controller->createQuickCategory(name, weightage); },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ExamRegistrationScreen::pressStepButton()
{
    if (m_saving)
        return;
    if (m_step == 1)
        goToStep2();
    else
        save();
}

// Checks step one, loads the subject rows and moves on only once they have arrived. On failure the
// wizard stays on step one with the entries intact, and the button works again.
void ExamRegistrationScreen::goToStep2()
{
    if (m_typeId.isEmpty() || m_name->text().isEmpty() || !m_start || !m_end) {
        m_messages->showWarning(u"Please fill all fields to continue."_s);
        return;
    }
    // Nothing is written here: the flag means busy in general. It stops a second press from
    // starting another load and keeps the back arrow from leaving while this one runs.
    m_saving = true;
    m_loadingSubjects = true;
    refresh();
    await(
        m_controller->loadClassSubjects(),
        [this](const QList<QVariantMap> &rows) {
            m_rows = rows;
            m_loadingSubjects = false;
            m_saving = false;
            // A fresh editor each visit: lines start again from stored or global values.
            // The global fields live on across editors; keep them out of the old one's deletion.
            for (QLineEdit *field : {m_globalFull, m_globalPass}) {
                field->setParent(this);
                field->hide();
            }
            // Null on the first visit, where delete does nothing. Later visits drop the old editor
            // here, which also takes it out of the layout before the new one is added.
            delete m_marks;
            m_marks = new MarksConfigView(m_globalFull, m_globalPass);
            m_stepTwoLayout->addWidget(m_marks, 1);
            m_marks->setRows(m_rows, false);
            // Set only after the editor holds its rows, so step two never appears with the lines
            // of an earlier visit.
            m_step = 2;
            refresh();
        },
        [this](const std::exception_ptr &error) {
            qWarning().noquote() << u"MarksController Error: "_s + errorText(error);
            m_loadingSubjects = false;
            m_saving = false;
            m_messages->showError(u"The class subjects could not be read: "_s + errorText(error));
            refresh();
        },
        this);
}

// Goes from step two to step one, or leaves the wizard from step one. Category, name, dates and
// global marks are kept on the way back, while the editor's lines are built anew by the next
// goToStep2().
void ExamRegistrationScreen::backArrow()
{
    if (m_saving)
        return;
    if (m_step == 1) {
        m_onBack();
        return;
    }
    m_step = 1;
    refresh();
}

// Sends rows, marks and the step one values to the controller. Both dates are dereferenced without
// a check: step two is reached only through goToStep2(), which demands them, and nothing unsets
// them later.
void ExamRegistrationScreen::save()
{
    const QMap<QString, QString> full = m_marks ? m_marks->getFullMarksData() : QMap<QString, QString>();
    const QMap<QString, QString> pass = m_marks ? m_marks->getPassMarksData() : QMap<QString, QString>();
    m_saving = true;
    refresh();
    await(
        m_controller->saveExamInstance(m_rows, full, pass, m_globalFull->text(), m_globalPass->text(), m_typeId,
                                       m_name->text(), *m_start, *m_end),
        [this](bool saved) {
            m_saving = false;
            // The state is settled before m_onSaved() runs, and nothing of this screen is used
            // after that callback. A result of false leaves the wizard on step two with the marks
            // still in the editor.
            refresh();
            if (saved)
                m_onSaved();
            else
                m_messages->showError(u"Error: Failed to save exam instance."_s);
        },
        [this](const std::exception_ptr &error) {
            m_saving = false;
            refresh();
            // An exception carries its own text and is shown as a warning, whereas a plain false
            // result has no reason to give and gets the fixed error message.
            m_messages->showWarning(errorText(error));
        },
        this);
}
