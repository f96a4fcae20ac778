/*
 * Lets the user choose a student's new status, give a reason and, for a status other than active,
 * an exit date, then passes them to the caller's update function. The choices live in
 * m_selectedStatus and m_exitDate, and refresh() brings the exit block in line after each change.
 * confirm() checks the input, starts the update and either accepts the dialog or shows the failure
 * for another try. The dialog does no storing itself.
 */
#include "features/students/screens/StudentStatusDialog.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/utils/Clock.h"
#include "component/TextLimits.h"
#include "core/utils/WhileAlive.h"
#include "features/students/screens/StudentDates.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

// The order matters: the combo box is filled from this list, and a chosen index is turned back
// into a status through it.
const QStringList &StudentStatusDialog::statuses()
{
    static const QStringList list = {u"active"_s, u"passed_out"_s, u"left"_s, u"terminated"_s, u"hold"_s};
    return list;
}

// Starts from the student's present status and the current time as exit date. The final refresh()
// is needed because the exit button has no text and its block no proper visibility before it.
StudentStatusDialog::StudentStatusDialog(const StudentModel &student, OnUpdate onUpdate, QWidget *parent)
    : QDialog(parent), m_onUpdate(std::move(onUpdate)), m_selectedStatus(student.status),
      m_exitDate(Clock::nowDateTime())
{
    setObjectName(u"studentStatusDialog"_s);
    setWindowTitle(u"Update Student Status"_s);
    setModal(true);
    setMinimumWidth(440);
    setStyleSheet(StudentScreenStyle::pageStyle() + u"QDialog { background: #ffffff; }"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(8);
    auto *title = new QLabel(u"Update Student Status"_s);
    title->setObjectName(u"pageTitle"_s);
    title->setStyleSheet(u"font-size: 18px;"_s);
    auto *name = new QLabel(student.firstName + u' ' + student.lastName);
    name->setProperty("muted", true);
    layout->addWidget(title);
    layout->addWidget(name);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"color: #e3e8ee;"_s);
    layout->addWidget(line);

    layout->addWidget(StudentScreenStyle::fieldLabel(u"Select New Status *"_s));
    m_status = new QComboBox;
    m_status->setObjectName(u"statusCombo"_s);
    m_status->setPlaceholderText(u"Choose Status"_s);
    m_status->addItems(statuses());
    // A status outside the list gives index -1, so the placeholder shows. m_selectedStatus keeps
    // the unknown value, and confirm() refuses it until the user picks a listed one.
    m_status->setCurrentIndex(static_cast<int>(statuses().indexOf(m_selectedStatus)));
    // activated fires only for a choice by the user, not for setCurrentIndex() above.
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        m_selectedStatus = statuses().value(index);
        refresh();
    });
    layout->addWidget(m_status);
    m_statusError = StudentScreenStyle::errorLabel(u"statusError"_s);
    layout->addWidget(m_statusError);

    m_exitBlock = new QWidget;
    auto *exitLayout = new QVBoxLayout(m_exitBlock);
    exitLayout->setContentsMargins(0, 4, 0, 0);
    exitLayout->addWidget(StudentScreenStyle::fieldLabel(u"Exit Date *"_s));
    m_exitField = new QPushButton;
    m_exitField->setObjectName(u"exitDateField"_s);
    m_exitField->setStyleSheet(u"text-align: left;"_s);
    m_exitField->setCursor(Qt::PointingHandCursor);
    connect(m_exitField, &QPushButton::clicked, this, &StudentStatusDialog::pickExitDate);
    exitLayout->addWidget(m_exitField);
    layout->addWidget(m_exitBlock);

    layout->addWidget(StudentScreenStyle::fieldLabel(u"Remarks / Reason *"_s));
    m_remarks = new QPlainTextEdit;
    m_remarks->setObjectName(u"remarksField"_s);
    TextLimits::limitLines(m_remarks, u"Remarks"_s);
    m_remarks->setPlaceholderText(u"Enter the reason for status change..."_s);
    // Three lines of text plus 22 pixels: with a line spacing of 16 the field is 70 high.
    m_remarks->setFixedHeight(m_remarks->fontMetrics().lineSpacing() * 3 + 22);
    layout->addWidget(m_remarks);
    m_remarksError = StudentScreenStyle::errorLabel(u"remarksError"_s);
    layout->addWidget(m_remarksError);
    m_failure = StudentScreenStyle::errorLabel(u"updateError"_s);
    layout->addWidget(m_failure);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_confirm = new QPushButton(u"Confirm Update"_s);
    m_confirm->setObjectName(u"confirmButton"_s);
    m_confirm->setDefault(true);
    m_confirm->setProperty("primary", true);
    connect(m_confirm, &QPushButton::clicked, this, &StudentStatusDialog::confirm);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    refresh();
}

// The dialog deletes itself once closed, so a caller that keeps the returned pointer must not use
// it after that; a QPointer would notice.
StudentStatusDialog *StudentStatusDialog::present(QWidget *parent, const StudentModel &student, OnUpdate onUpdate)
{
    auto *dialog = new StudentStatusDialog(student, std::move(onUpdate), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// Hiding the block for active leaves m_exitDate as it is, so a picked date returns when the user
// switches back. adjustSize() then fits the window to the rows that are left.
void StudentStatusDialog::refresh()
{
    m_exitBlock->setVisible(m_selectedStatus != u"active"_s);
    m_exitField->setText(StudentDates::formatDate(m_exitDate.date(), u"MMMM dd, yyyy (yyyy-MM-dd)"_s));
    adjustSize();
}

void StudentStatusDialog::pickExitDate()
{
    // No value means no date was picked, and the earlier one stays.
    if (const auto picked = StudentDates::pickDate(this, m_exitDate)) {
        m_exitDate = *picked;
        refresh();
    }
}

// Both fields are checked before returning, so the user sees both errors at once. Remarks of only
// spaces count as empty, and an old failure message is hidden before the new try.
void StudentStatusDialog::confirm()
{
    const bool statusOk = statuses().contains(m_selectedStatus);
    const QString remarks = m_remarks->toPlainText().trimmed();
    m_statusError->setText(u"Field required"_s);
    m_statusError->setVisible(!statusOk);
    m_remarksError->setText(u"Remarks are compulsory for tracking history"_s);
    m_remarksError->setVisible(remarks.isEmpty());
    m_failure->hide();
    if (!statusOk || remarks.isEmpty())
        return;
    // An active student is sent without an exit date, even if one was picked before. Otherwise the
    // text has milliseconds, as in 2025-03-09T14:05:30.250.
    const std::optional<QString> exit = m_selectedStatus == u"active"_s
        ? std::nullopt
        : std::optional<QString>(m_exitDate.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s));
    // Disabled before the call so a second click cannot start a second update. Only a failure
    // enables it again, as success closes the dialog.
    m_confirm->setEnabled(false);
    // Cancel still works while the update runs, so the dialog may be gone when the result arrives.
    // Both callbacks use this and therefore go through whileAlive; keep that for any callback
    // added here.
    onUi(m_onUpdate(m_selectedStatus, remarks, exit))
        .then(whileAlive(this, [this] { accept(); }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            m_failure->setText(QString::fromUtf8(e.what()));
            m_failure->show();
            m_confirm->setEnabled(true);
        }));
}
