/*
 * Builds a modal password form in one column: heading, explanation, field and buttons. The form
 * only collects text and reports accepted or rejected; checking the password is left to whoever
 * opened it. That caller waits for the finished signal and then reads the field through
 * password().
 */
#include "features/dashboard/screens/SyncPasswordDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/AppTheme.h"
#include "core/theme/IconFont.h"
#include "features/auth/screens/AuthWidgets.h"

using namespace Qt::StringLiterals;

SyncPasswordDialog::SyncPasswordDialog(QWidget *parent) : QDialog(parent)
{
    // The style sheet below selects the dialog by this name, which keeps the white background from
    // cascading to child widgets; change both together.
    setObjectName(u"syncPasswordDialog"_s);
    setWindowTitle(u"Cloud Authorization"_s);
    setModal(true);
    setMaximumWidth(450);
    setStyleSheet(u"QDialog#syncPasswordDialog { background: #FFFFFF; border-radius: 16px; }"_s);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);

    auto *head = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setObjectName(u"securityIcon"_s);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconFont::pixmap(IconFont::Icon::Shield, 22, QColor(0x19, 0x76, 0xD2)));
    icon->setStyleSheet(u"background: #E3F2FD; border-radius: 10px;"_s);
    head->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(u"Cloud Authorization"_s);
    title->setObjectName(u"dialogTitle"_s);
    title->setStyleSheet(u"font-size: 18px; font-weight: 700; color: #1E293B;"_s);
    auto *subtitle = new QLabel(u"Action required to proceed"_s);
    subtitle->setObjectName(u"dialogSubtitle"_s);
    subtitle->setStyleSheet(u"font-size: 12px; color: #64748B;"_s);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    head->addLayout(titles, 1);
    column->addLayout(head);

    auto *text = new QLabel(u"You are currently in an offline session. To securely synchronize your data with the "
                            "cloud servers, please verify your identity."_s);
    text->setObjectName(u"dialogText"_s);
    // Without wrapping, the sentence would need one long line; the 450 pixel maximum less two 24
    // pixel margins leaves at most 402 for it.
    text->setWordWrap(true);
    text->setStyleSheet(u"color: #475569;"_s);
    column->addWidget(text);

    auto *label = new QLabel(u"Password"_s);
    label->setStyleSheet(u"font-weight: 600;"_s);
    column->addWidget(label);
    m_password = AuthWidgets::textField(IconFont::Icon::Lock, u"Enter your login password"_s, true);
    m_password->setObjectName(u"passwordField"_s);
    m_password->setMinimumHeight(42);
    label->setBuddy(m_password);
    column->addWidget(m_password);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancelButton"_s);
    // Auto-default is off on both buttons because QDialog also handles Enter after the line edit
    // does, and would click a default button. Cancel comes first, so it could otherwise take that
    // role and compete with returnPressed.
    cancel->setAutoDefault(false);
    cancel->setStyleSheet(u"QPushButton { background: white; color: #475569; border: 1px solid #CBD5E1;"
                          " border-radius: 8px; padding: 8px 18px; font-weight: 600; }"
                          "QPushButton:hover { background: #F1F5F9; }"_s);
    auto *verify = new QPushButton(u"Verify && Sync"_s); // "&&": a lone "&" marks a shortcut
    verify->setObjectName(u"verifyButton"_s);
    verify->setAutoDefault(false);
    verify->setStyleSheet(u"QPushButton { background: %1; color: white; border-radius: 8px; padding: 8px 18px;"
                          " font-weight: 600; }"_s.arg(AppTheme::primary().name()));
    buttons->addWidget(cancel);
    buttons->addWidget(verify);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(verify, &QPushButton::clicked, this, &QDialog::accept);
    // Enter takes the same path as the verify button, so finished carries Accepted either way;
    // Cancel and Escape carry Rejected.
    connect(m_password, &QLineEdit::returnPressed, this, &QDialog::accept);
    m_password->setFocus();
}

// Reads the live field, not a stored copy, so call it while the dialog still exists, for example
// from a finished handler.
QString SyncPasswordDialog::password() const
{
    return AuthWidgets::password(m_password);
}
