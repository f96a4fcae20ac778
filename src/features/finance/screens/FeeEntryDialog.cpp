/*
 * Builds a modal form from an optional stored record: without one the fields start blank or at
 * their defaults, with one they are prefilled and the name is read-only. The constructor does all
 * the filling; afterwards the getters read the widgets live, so a caller gets what the form holds
 * at the moment it asks. SAVE checks nothing itself, it clears the old error and emits
 * saveRequested. The receiver then reads the getters, brackets the write with setBusy, and either
 * closes the dialog or passes the reason to showError.
 */
#include "features/finance/screens/FeeEntryDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "component/TextLimits.h"
#include "features/finance/controllers/FeeSetupController.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
// Selects `value`, adding it first when the list lacks it (a grade no live
// student has any more), so an edit keeps what is stored.
void selectOrAdd(QComboBox *combo, const QString &value)
{
    // findText matches the whole text and its case by default, so a stored "monthly" would not
    // find "Monthly" and would be added as an entry of its own.
    int index = combo->findText(value);
    if (index < 0) {
        combo->addItem(value);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}
} // namespace

FeeEntryDialog::FeeEntryDialog(const std::optional<QVariantMap> &category, const QStringList &grades, QWidget *parent)
    : QDialog(parent), m_category(category)
{
    setObjectName(u"feeDialog"_s);
    setModal(true);
    // What cannot be changed looks it: a fixed name, a fixed frequency.
    setStyleSheet(StudentScreenStyle::pageStyle()
                  + u"QDialog#feeDialog { background: #ffffff; }"
                    "QLineEdit[readOnly=\"true\"], QComboBox:disabled { background: #f1f5f4; color: #7b8794; }"_s);
    setMinimumWidth(420);
    const QString storedName = category ? category->value(u"name"_s).toString() : QString();
    setWindowTitle(category ? u"Edit "_s + storedName : u"Add New Fee Type"_s);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    auto *title = new QLabel(windowTitle());
    title->setObjectName(u"pageTitle"_s);
    column->addWidget(title);

    m_name = new QLineEdit(storedName);
    m_name->setObjectName(u"feeNameField"_s);
    TextLimits::limitLine(m_name, u"Fee Name"_s);
    // An edit is identified by its id, and the page passes no name to the controller's update, so
    // a retyped name would be lost.
    m_name->setReadOnly(category.has_value());
    column->addWidget(StudentScreenStyle::labelled(u"Fee Particular Name"_s, m_name));

    m_amount = new QLineEdit(category ? MoneyText::shortest(category->value(u"amount"_s).toDouble()) : QString());
    m_amount->setObjectName(u"feeAmountField"_s);
    // The hint concerns on-screen keyboards; it does not stop other characters, so amountText()
    // may return any text.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->setPlaceholderText(u"0.00"_s);
    column->addWidget(StudentScreenStyle::labelled(u"Amount"_s, m_amount));

    m_frequency = new QComboBox;
    m_frequency->setObjectName(u"feeFrequencyCombo"_s);
    m_frequency->addItems(FeeSetupController::frequencies());
    const QString storedFrequency = category ? category->value(u"frequency"_s).toString() : QString();
    // A record without a frequency starts at "Monthly", which is also what the page's table shows
    // for it.
    selectOrAdd(m_frequency, storedFrequency.isEmpty() ? u"Monthly"_s : storedFrequency);
    if (category && FeeSetupController::isProtected(storedName)) {
        // A disabled combo still reports its current text, so saving a protected fee sends the
        // stored frequency back unchanged.
        m_frequency->setEnabled(false);
        m_frequency->setToolTip(u"The frequency of a system fee cannot be changed."_s);
    }
    column->addWidget(StudentScreenStyle::labelled(u"Frequency"_s, m_frequency));

    m_grade = new QComboBox;
    m_grade->setObjectName(u"feeGradeCombo"_s);
    m_grade->addItem(u"All"_s);
    m_grade->addItems(grades);
    const QString storedGrade = category ? category->value(u"applied_to_grade"_s).toString() : QString();
    // "All" stands for a fee without a grade, so an empty stored grade selects that entry instead
    // of adding a blank one.
    selectOrAdd(m_grade, storedGrade.isEmpty() ? u"All"_s : storedGrade);
    column->addWidget(StudentScreenStyle::labelled(u"Apply to Grade"_s, m_grade));

    m_error = new QLabel;
    m_error->setObjectName(u"feeDialogError"_s);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(u"color: #b42318;"_s);
    m_error->hide();
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"CANCEL"_s);
    cancel->setObjectName(u"feeCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = new QPushButton(u"SAVE"_s);
    m_save->setObjectName(u"feeSaveButton"_s);
    m_save->setProperty("primary", true);
    // Enter in a field then presses SAVE rather than CANCEL.
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_error->hide();
        emit saveRequested();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    (category ? m_amount : m_name)->setFocus();
}

// Empty for a new fee; isEditing() tells the two cases apart.
QString FeeEntryDialog::categoryId() const
{
    return m_category ? m_category->value(u"id"_s).toString() : QString();
}

QString FeeEntryDialog::name() const { return m_name->text(); }
QString FeeEntryDialog::amountText() const { return m_amount->text(); }
QString FeeEntryDialog::frequency() const { return m_frequency->currentText(); }
QString FeeEntryDialog::grade() const { return m_grade->currentText(); }

// Called after a refused or failed save. The text may concern something other than the amount, so
// the amount is tested again and the focus moves only when that field is at fault.
void FeeEntryDialog::showError(const QString &text)
{
    m_error->setText(text);
    m_error->show();
    // Back to the field at fault, so the clerk can retype at once.
    if (InputRules::moneyError(u"Amount"_s, m_amount->text())) {
        m_amount->setFocus();
        m_amount->selectAll();
    }
}

// Blocks a second SAVE while a write is running. The fields and CANCEL stay usable, so the dialog
// can be gone by the time the write ends.
void FeeEntryDialog::setBusy(bool busy)
{
    m_save->setEnabled(!busy);
}
