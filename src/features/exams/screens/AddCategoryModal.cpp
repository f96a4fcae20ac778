/*
 * Builds a small form and passes its trimmed texts to the save action given at construction,
 * without knowing where they are stored. trySave checks the name, locks the buttons through
 * setSaving and waits for the returned future. Success accepts the dialog, while failure unlocks
 * it and shows the error, so the user can try again with the same input.
 */
#include "features/exams/screens/AddCategoryModal.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

AddCategoryModal::AddCategoryModal(const QString &title, const std::optional<QString> &name, SaveAction save, QWidget *parent)
    : QDialog(parent), m_save(std::move(save))
{
    setObjectName(u"addCategoryModal"_s);
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(420);
    setStyleSheet(StudentScreenStyle::pageStyle());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(10);

    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::pixmap(IconFont::Icon::Book, 22, QColor(0x2D, 0x6A, 0x4F)));
    heading->addWidget(icon);
    auto *titleLabel = new QLabel(title);
    titleLabel->setStyleSheet(u"font-size: 22px; font-weight: bold;"_s);
    heading->addWidget(titleLabel, 1);
    column->addLayout(heading);

    m_name = new QLineEdit(name.value_or(QString()));
    m_name->setObjectName(u"categoryNameField"_s);
    TextLimits::limitLine(m_name, u"Category Name"_s);
    m_name->setPlaceholderText(u"e.g. Terminal, Unit Test"_s);
    column->addWidget(StudentScreenStyle::labelled(u"Category Name"_s, m_name));
    // Always "1.0", also when renaming: the rename stores the name only.
    m_weightage = new QLineEdit(u"1.0"_s);
    m_weightage->setObjectName(u"categoryWeightageField"_s);
    m_weightage->setPlaceholderText(u"e.g. 20"_s);
    // This is a hint for on-screen keyboards and checks nothing: the save action receives whatever
    // text was typed here.
    m_weightage->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(StudentScreenStyle::labelled(u"Weightage (%)"_s, m_weightage));

    m_messages = new MessageBar;
    m_messages->setObjectName(u"categoryMessageBar"_s);
    column->addWidget(m_messages);

    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(u"Cancel"_s);
    m_cancel->setObjectName(u"cancelCategoryButton"_s);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_saveButton = new QPushButton(u"Save Category"_s);
    m_saveButton->setObjectName(u"saveCategoryButton"_s);
    m_saveButton->setProperty("primary", true);
    // As the default button it also answers Enter pressed in either field, so both ways of saving
    // run trySave.
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, &AddCategoryModal::trySave);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_saveButton, 1);
    column->addLayout(buttons);
    m_name->setFocus();
}

void AddCategoryModal::setSaving(bool saving)
{
    m_saving = saving;
    m_cancel->setEnabled(!saving);
    m_saveButton->setEnabled(!saving);
    m_saveButton->setText(saving ? u"Saving…"_s : u"Save Category"_s);
}

// The button is disabled during a save, but this method is public, so the m_saving test is what
// stops a second save from another caller. A name of spaces trims to empty and returns without a
// message.
void AddCategoryModal::trySave()
{
    const QString name = m_name->text().trimmed();
    if (m_saving || name.isEmpty())
        return;
    // Set before the action starts, so no second click can get in while its future is pending. On
    // success the flag stays set, as the dialog is closing; only the failure branch clears it.
    setSaving(true);
    await(
        m_save(name, m_weightage->text().trimmed()), [this] { accept(); },
        [this](const std::exception_ptr &error) {
            setSaving(false);
            m_messages->showError(errorText(error));
        },
        this);
}
