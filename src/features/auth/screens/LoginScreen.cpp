/*
 * Builds the sign-in card and runs one sign-in at a time. The button and the Enter key lead to
 * handleLogin, which checks the fields, marks the button busy and hands the credentials to
 * AuthService. The answer comes back as a string: null means signed in and is passed on through
 * signedIn(), while anything else frees the button and goes into the message box. The button's
 * busy state is the screen's only record of a sign-in under way.
 */
#include "features/auth/screens/LoginScreen.h"

#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/AppTheme.h"
#include "core/utils/AppRoot.h"
#include "core/utils/WhileAlive.h"
#include "features/auth/data/AuthService.h"
#include "features/auth/screens/AuthWidgets.h"

// Widgets appear on the card in the order they are added here. The member pointers have no initial
// values in the class, so message() and isBusy() rely on this body having set them.
LoginScreen::LoginScreen(DatabaseHelper &db, const QString &initialMessage, QWidget *parent)
    : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("loginScreen"));
    auto *backdrop = AuthBackdrop::fillScreen(this, 450);
    QVBoxLayout *card = backdrop->cardLayout();
    // Every widget is made inside the card: one moved in after it is made has
    // its style worked out again.
    QWidget *host = card->parentWidget();

    card->addWidget(AuthWidgets::badge(IconFont::Icon::School, host), 0, Qt::AlignHCenter);
    card->addSpacing(20);

    auto *title = AuthWidgets::label(QStringLiteral("Kolvane"), AppTheme::headlineMedium().pixelSize, QFont::Black,
                                     AuthWidgets::slate(), host);
    // font() returns a const reference, so the spacing is set on a copy that is then handed back.
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, AppTheme::headlineMedium().letterSpacing);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignHCenter);
    card->addWidget(title);
    card->addSpacing(4);
    // Regular, as the fields are: one font less to set up before the first paint.
    auto *subtitle = AuthWidgets::label(QStringLiteral("School Management System"), 15, QFont::Normal,
                                        AuthWidgets::greyText(), host);
    subtitle->setAlignment(Qt::AlignHCenter);
    card->addWidget(subtitle);
    card->addSpacing(32);

    card->addWidget(AuthWidgets::label(QStringLiteral("Sign In"), 22, QFont::Bold, AuthWidgets::slate(), host));
    card->addSpacing(6);
    card->addWidget(AuthWidgets::label(QStringLiteral("Enter your credentials to access your dashboard"), 14,
                                       QFont::Normal, AuthWidgets::greyText(), host));
    card->addSpacing(24);

    m_messageBox = new AuthMessageBox(backdrop->contentWidth(), host);
    m_messageBox->addTo(card, 16);

    m_email = AuthWidgets::textField(IconFont::Icon::Envelope, QStringLiteral("Email Address"), false, host);
    m_email->setObjectName(QStringLiteral("emailField"));
    card->addWidget(m_email);
    card->addSpacing(16);

    m_password = AuthWidgets::textField(IconFont::Icon::Lock, QStringLiteral("Password"), true, host);
    m_password->setObjectName(QStringLiteral("passwordField"));
    card->addWidget(m_password);
    card->addSpacing(8);

    auto *forgot = new QPushButton(QStringLiteral("Forgot Password?"), host);
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot->setFlat(true);
    forgot->setCursor(Qt::PointingHandCursor);
    // Shown and pressable; there is no reset flow to open yet.
    card->addWidget(forgot, 0, Qt::AlignRight);
    card->addSpacing(20);

    m_loginButton = new BusyButton(QStringLiteral("Login to Dashboard"), host);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    connect(m_loginButton, &QPushButton::clicked, this, &LoginScreen::handleLogin);
    // Enter signs in from the password, and from the e-mail once a password is typed.
    connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::handleLogin);
    // With no password yet, Enter moves on to that field instead of raising the empty-fields
    // message that handleLogin would show.
    connect(m_email, &QLineEdit::returnPressed, this, [this] {
        if (m_password->text().isEmpty())
            m_password->setFocus();
        else
            handleLogin();
    });
    card->addWidget(m_loginButton);

    m_messageBox->setMessage(initialMessage);
    backdrop->fitLabels();
}

QString LoginScreen::message() const
{
    return m_messageBox->message();
}

bool LoginScreen::isBusy() const
{
    return m_loginButton->isBusy();
}

void LoginScreen::handleLogin()
{
    // Enter in a field does not pass through the button, so a busy button alone would not stop a
    // second sign-in.
    if (isBusy())
        return;
    if (m_email->text().isEmpty() || m_password->text().isEmpty()) {
        m_messageBox->setMessage(QStringLiteral("Please fill in all fields"));
        return;
    }
    m_loginButton->setBusy(true);
    m_messageBox->setMessage(QString());

    AuthService auth(AppRoot::instance().cloudClient(), m_db);
    onUi(auth.login(m_email->text().trimmed(), AuthWidgets::password(m_password)))
        .then(whileAlive(this, [this](const QString &result) {
        // The test is for null, not empty: an empty but non-null string counts as a failure and
        // frees the button.
        if (result.isNull()) {
            // Stays busy until the application replaces this screen.
            emit signedIn();
            // KolvaneApp answers signedIn() by swapping screens, which schedules this one for
            // deletion, so nothing here is touched afterwards.
            return;
        }
        m_loginButton->setBusy(false);
        m_messageBox->setMessage(result);
    }));
}
