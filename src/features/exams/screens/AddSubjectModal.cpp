/*
 * Shows the form for one subject and sends its values to the controller's saveSubject. The
 * constructor builds the widgets first and fills them from the given row last, so a new subject
 * and an edited one share the same form. m_id stays empty unless a row was given, and goes along
 * with the save. handleSave checks the name, blocks repeated saves through m_saving, and either
 * accepts the dialog or leaves it open with the error.
 */
#include "features/exams/screens/AddSubjectModal.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/utils/Await.h"
#include "core/utils/MoneyText.h"
#include "core/theme/IconFont.h"
#include "features/exams/controllers/SubjectListController.h"
#include "features/exams/utils/SubjectLibraryRules.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);

namespace {
const QStringList &categories()
{
    static const QStringList names{u"Theory"_s, u"Practical"_s, u"Lab"_s, u"Viva"_s, u"Project"_s};
    return names;
}
} // namespace

AddSubjectModal::AddSubjectModal(SubjectListController *controller, const std::optional<QVariantMap> &subject, QWidget *parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(u"addSubjectModal"_s);
    setWindowTitle(subject ? u"Edit Subject"_s : u"Add New Subject"_s);
    setModal(true);
    setFixedWidth(500);
    setStyleSheet(StudentScreenStyle::pageStyle());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(windowTitle());
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    head->addWidget(title, 1);
    auto *close = new QPushButton(IconFont::icon(kCloseIcon, 16, QColor(0x64, 0x74, 0x8b)), QString());
    close->setObjectName(u"closeSubjectModal"_s);
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    column->addLayout(head);

    m_name = new QLineEdit;
    m_name->setObjectName(u"subjectNameField"_s);
    TextLimits::limitLine(m_name, u"Subject Name"_s);
    m_name->setInputMethodHints(Qt::ImhPreferUppercase);
    m_nameError = StudentScreenStyle::requiredError(u"subjectNameError"_s);
    // Its line is kept while hidden: the fields below stay where they were.
    QSizePolicy keepLine = m_nameError->sizePolicy();
    keepLine.setRetainSizeWhenHidden(true);
    m_nameError->setSizePolicy(keepLine);
    column->addWidget(StudentScreenStyle::labelled(u"Subject Name*"_s, m_name, m_nameError));

    auto *line = new QHBoxLayout;
    m_code = new QLineEdit;
    m_code->setObjectName(u"subjectCodeField"_s);
    TextLimits::limitLine(m_code, u"Code"_s);
    m_code->setPlaceholderText(u"MATH101"_s);
    // textEdited reports typing only, not setText, so writing the cleaned text back does not call
    // this handler again.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString &typed) {
        const QString clean = SubjectLibraryRules::cleanCode(typed);
        if (clean != typed) {
            // setText moves the cursor to the end, so the old position is worked out first, less
            // the characters removed. If 5 typed characters become 4 with the cursor at 3, it
            // returns to 2. A change of case alone removes nothing and leaves the cursor in place.
            const int cursor = m_code->cursorPosition() - int(typed.size() - clean.size());
            m_code->setText(clean);
            m_code->setCursorPosition(std::max(0, cursor));
        }
    });
    line->addWidget(StudentScreenStyle::labelled(u"Code"_s, m_code), 1);
    m_category = new QComboBox;
    m_category->setObjectName(u"subjectCategoryCombo"_s);
    m_category->addItems(categories());
    line->addWidget(StudentScreenStyle::labelled(u"Type"_s, m_category), 1);
    column->addLayout(line);

    auto *creditHead = new QHBoxLayout;
    creditHead->addWidget(StudentScreenStyle::fieldLabel(u"Credit Hours"_s), 1);
    m_creditChip = new QLabel;
    m_creditChip->setObjectName(u"creditChip"_s);
    m_creditChip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_creditChip->setStyleSheet(u"QLabel { background: #e3f2fd; color: #1565c0; border-radius: 10px; padding: 2px 10px; font-weight: bold; }"_s);
    creditHead->addWidget(m_creditChip);
    column->addLayout(creditHead);
    // Half-hour steps from 1 to 10: 18 divisions.
    m_credits = new QSlider(Qt::Horizontal);
    m_credits->setObjectName(u"creditSlider"_s);
    m_credits->setRange(2, 20);
    // A page step is one half hour here; the slider's default of 10 would jump five hours.
    m_credits->setPageStep(1);
    m_credits->setTickPosition(QSlider::TicksBelow);
    m_credits->setTickInterval(1);
    connect(m_credits, &QSlider::valueChanged, this,
            [this] { m_creditChip->setText(MoneyText::shortest(creditHours()) + u" Units"_s); });
    column->addWidget(m_credits);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"subjectMessageBar"_s);
    column->addWidget(m_messages);
    // A message of two lines makes the dialog taller rather than squeezing the fields and the button.
    connect(m_messages, &MessageBar::messageShown, this, [this] { adjustSize(); }, Qt::QueuedConnection);
    m_save = new QPushButton(subject ? u"Update Subject"_s : u"Save to Library"_s);
    m_save->setObjectName(u"saveSubjectButton"_s);
    m_save->setProperty("primary", true);
    m_save->setDefault(true);
    m_save->setMinimumHeight(48);
    connect(m_save, &QPushButton::clicked, this, &AddSubjectModal::handleSave);
    column->addWidget(m_save);

    // The starting value for a new subject, and also for a stored row whose credit hours are null.
    double hours = 4.0;
    if (subject) {
        m_id = subject->value(u"id"_s).toString();
        m_name->setText(subject->value(u"name"_s).toString());
        m_code->setText(subject->value(u"code"_s).toString());
        const QVariant stored = subject->value(u"credit_hours"_s);
        if (!stored.isNull())
            hours = stored.toDouble();
        const QString category = subject->value(u"category"_s).toString();
        // A category outside the list gives index -1, which is raised to 0, so the box shows
        // Theory.
        m_category->setCurrentIndex(std::max(0, int(categories().indexOf(category.isEmpty() ? u"Theory"_s : category))));
    }
    // The slider counts half hours. Stored 3.5 becomes 7 and reads back as 3.5; 3.3 becomes 6.6,
    // rounds to 7 and also reads as 3.5. The range clamps the rest: 12 hours give 24, held at 20,
    // which is 10 hours.
    m_credits->setValue(qRound(hours * 2));
    // Needed beside the valueChanged handler: the slider already stands at its minimum of 2, so a
    // subject of 1 hour changes nothing, sends no signal and would leave the chip blank.
    m_creditChip->setText(MoneyText::shortest(creditHours()) + u" Units"_s);
}

double AddSubjectModal::creditHours() const
{
    return m_credits->value() / 2.0;
}

// exec runs its own event loop, so the call returns only when the dialog closes. The controller
// must stay alive until then, as the dialog keeps just a pointer to it.
bool AddSubjectModal::show(SubjectListController *controller, QWidget *parent, const std::optional<QVariantMap> &subject)
{
    AddSubjectModal dialog(controller, subject, parent);
    return dialog.exec() == QDialog::Accepted;
}

void AddSubjectModal::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
}

void AddSubjectModal::handleSave()
{
    if (m_saving)
        return;
    // Trimming serves this test alone; the controller gets the name as typed, outer spaces
    // included.
    const bool valid = !m_name->text().trimmed().isEmpty();
    // Set on each attempt, so the error from an earlier try disappears once a name is there.
    m_nameError->setVisible(!valid);
    if (!valid)
        return;
    setSaving(true);
    await(
        m_controller->saveSubject(m_id, m_name->text(), m_code->text(), m_category->currentText(), creditHours()),
        [this] {
            setSaving(false);
            accept();
        },
        [this](const std::exception_ptr &error) {
            const QString text = errorText(error);
            qWarning().noquote() << u"Save error: "_s + text;
            m_messages->showError(u"Error: "_s + text);
            // Frees the button for another try; the fields have not been touched.
            setSaving(false);
        },
        this);
}
