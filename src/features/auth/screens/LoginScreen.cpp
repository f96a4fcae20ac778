#include "features/auth/screens/LoginScreen.h"

#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/AppTheme.h"
#include "core/theme/CustomTitleBar.h"
#include "core/utils/AppRoot.h"
#include "features/auth/data/AuthService.h"
#include "features/auth/screens/AuthWidgets.h"

LoginScreen::LoginScreen(DatabaseHelper &db, const QString &initialMessage, QWidget *parent)
    : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("loginScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new CustomTitleBar(this));

    auto *backdrop = new AuthBackdrop(450);
    page->addWidget(backdrop, 1);
    QVBoxLayout *card = backdrop->cardLayout();

    card->addWidget(AuthWidgets::badge(IconFont::Icon::School), 0, Qt::AlignHCenter);
    card->addSpacing(20);

    auto *title = AuthWidgets::label(QStringLiteral("Kolvane"), AppTheme::headlineMedium().pixelSize, QFont::Black,
                                     AuthWidgets::slate());
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, AppTheme::headlineMedium().letterSpacing);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter);
    card->addWidget(title);
    card->addSpacing(4);
    auto *subtitle = AuthWidgets::label(QStringLiteral("School Management System"), 15, QFont::Medium,
                                        AuthWidgets::greyText());
    subtitle->setAlignment(Qt::AlignHCenter);
    card->addWidget(subtitle);
    card->addSpacing(32);

    card->addWidget(AuthWidgets::label(QStringLiteral("Sign In"), 22, QFont::Bold, AuthWidgets::slate()));
    card->addSpacing(6);
    card->addWidget(AuthWidgets::label(QStringLiteral("Enter your credentials to access your dashboard"), 14,
                                       QFont::Normal, AuthWidgets::greyText()));
    card->addSpacing(24);

    m_messageBox = new AuthMessageBox(backdrop->contentWidth());
    card->addWidget(m_messageBox);
    // The gap under the message box goes with it.
    m_messageGap = new QWidget;
    m_messageGap->setFixedHeight(16);
    m_messageGap->setVisible(false);
    card->addWidget(m_messageGap);

    m_email = AuthWidgets::textField(IconFont::Icon::Envelope, QStringLiteral("Email Address"), false);
    m_email->setObjectName(QStringLiteral("emailField"));
    card->addWidget(m_email);
    card->addSpacing(16);

    m_password = AuthWidgets::textField(IconFont::Icon::Lock, QStringLiteral("Password"), true);
    m_password->setObjectName(QStringLiteral("passwordField"));
    card->addWidget(m_password);
    card->addSpacing(8);

    auto *forgot = new QPushButton(QStringLiteral("Forgot Password?"));
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot->setFlat(true);
    forgot->setCursor(Qt::PointingHandCursor);
    // Shown and pressable; there is no reset flow to open yet.
    card->addWidget(forgot, 0, Qt::AlignRight);
    card->addSpacing(20);

    m_loginButton = new BusyButton(QStringLiteral("Login to Dashboard"));
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    connect(m_loginButton, &QPushButton::clicked, this, &LoginScreen::handleLogin);
    card->addWidget(m_loginButton);

    setMessage(initialMessage);
    backdrop->fitLabels();
}

QString LoginScreen::message() const
{
    return m_messageBox->message();
}

void LoginScreen::setMessage(const QString &message)
{
    m_messageBox->setMessage(message);
    m_messageGap->setVisible(!message.isEmpty());
}

void LoginScreen::handleLogin()
{
    if (m_busy)
        return;
    if (m_email->text().isEmpty() || m_password->text().isEmpty()) {
        setMessage(QStringLiteral("Please fill in all fields"));
        return;
    }
    m_busy = true;
    m_loginButton->setBusy(true);
    setMessage(QString());

    AuthService auth(AppRoot::instance().cloudClient(), m_db);
    auth.login(m_email->text().trimmed(), m_password->text().trimmed()).then(this, [this](const QString &result) {
        if (result.isNull()) {
            // Stays busy until the application replaces this screen.
            emit signedIn();
            return;
        }
        m_busy = false;
        m_loginButton->setBusy(false);
        setMessage(result);
    });
}
