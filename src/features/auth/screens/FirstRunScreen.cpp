/*
 * Runs the first set-up of a computer: signs in to the cloud, downloads the school row and its
 * document settings, and stores them in the local database. The steps form a chain of asynchronous
 * calls, start(), fetchSchool() and store(), each started from the success callback of the one
 * before. Nothing is written until both downloads are in, so a failure before that leaves the
 * database as it was. Every failure ends in failWith(), which frees the button for another try;
 * success ends in completed().
 */
#include "features/auth/screens/FirstRunScreen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/cloud/CloudClient.h"
#include "core/cloud/CloudError.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/AppTheme.h"
#include "core/utils/AppRoot.h"
#include "core/utils/Await.h"
#include "features/auth/data/StartupRepository.h"
#include "features/auth/screens/AuthWidgets.h"

// Passes a future that has already finished, for callers with no stored session to wait for.
FirstRunScreen::FirstRunScreen(DatabaseHelper &db, QWidget *parent)
    : FirstRunScreen(db, QtFuture::makeReadyFuture(), parent)
{
}

// The future is kept as a member because each press of the button waits on it; once it has
// finished, a retry has nothing left to wait for.
FirstRunScreen::FirstRunScreen(DatabaseHelper &db, QFuture<void> cloudReady, QWidget *parent)
    : QWidget(parent), m_db(db), m_cloudReady(std::move(cloudReady))
{
    setObjectName(QStringLiteral("firstRunScreen"));
    auto *backdrop = AuthBackdrop::fillScreen(this, 480);
    QVBoxLayout *card = backdrop->cardLayout();
    // Every widget is made inside the card: one moved in after it is made has
    // its style worked out again.
    QWidget *host = card->parentWidget();

    card->addWidget(AuthWidgets::badge(IconFont::Icon::Cloud, host), 0, Qt::AlignHCenter);
    card->addSpacing(20);
    auto *title = AuthWidgets::label(QStringLiteral("Welcome to Kolvane"), AppTheme::headlineMedium().pixelSize,
                                     QFont::Black, AuthWidgets::slate(), host);
    title->setAlignment(Qt::AlignHCenter);
    card->addWidget(title);
    card->addSpacing(4);
    // Regular, as the fields are: one font less to set up before the first paint.
    auto *subtitle = AuthWidgets::label(QStringLiteral("Set up this computer for your school"), 15, QFont::Normal,
                                        AuthWidgets::greyText(), host);
    subtitle->setAlignment(Qt::AlignHCenter);
    card->addWidget(subtitle);
    card->addSpacing(28);

    card->addWidget(AuthWidgets::label(QStringLiteral("Connect School"), 22, QFont::Bold, AuthWidgets::slate(), host));
    card->addSpacing(6);
    card->addWidget(AuthWidgets::label(
        QStringLiteral("Sign in with your school's cloud account. Kolvane will download the school profile and "
                       "document settings and keep them on this computer."),
        14, QFont::Normal, AuthWidgets::greyText(), host));
    card->addSpacing(24);

    m_messageBox = new AuthMessageBox(backdrop->contentWidth(), host);
    m_messageBox->addTo(card, 16);

    m_email = AuthWidgets::textField(IconFont::Icon::Envelope, QStringLiteral("School Account Email"), false, host);
    m_email->setObjectName(QStringLiteral("emailField"));
    card->addWidget(m_email);
    card->addSpacing(16);
    m_password = AuthWidgets::textField(IconFont::Icon::Lock, QStringLiteral("Password"), true, host);
    m_password->setObjectName(QStringLiteral("passwordField"));
    card->addWidget(m_password);
    card->addSpacing(24);

    m_connectButton = new BusyButton(QStringLiteral("Connect and Download"), host);
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    connect(m_connectButton, &QPushButton::clicked, this, &FirstRunScreen::start);
    // Enter signs in from the password, and from the e-mail once a password is typed.
    connect(m_password, &QLineEdit::returnPressed, this, &FirstRunScreen::start);
    connect(m_email, &QLineEdit::returnPressed, this, [this] {
        if (m_password->text().isEmpty())
            m_password->setFocus();
        else
            start();
    });
    card->addWidget(m_connectButton);
    card->addSpacing(12);

    m_status = AuthWidgets::label(QString(), 13, QFont::Normal, AuthWidgets::greyText(), host);
    m_status->setObjectName(QStringLiteral("statusText"));
    m_status->setAlignment(Qt::AlignHCenter);
    // Starts empty and hidden, so fitLabels() passes over it; setStatus() fits it to each text,
    // using the width kept below.
    m_status->setVisible(false);
    m_statusWidth = backdrop->contentWidth();
    card->addWidget(m_status);
    // Has to come after the last label is on the card, since it fits those it finds at that
    // moment.
    backdrop->fitLabels();
}

QString FirstRunScreen::message() const
{
    return m_messageBox->message();
}

QString FirstRunScreen::status() const
{
    return m_status->isHidden() ? QString() : m_status->text();
}

// An empty text hides the line. The others are fitted before they are shown, so the label appears
// at its final height.
void FirstRunScreen::setStatus(const QString &status)
{
    m_status->setText(status);
    // Fitted to each text it shows: a long status wraps instead of being cut.
    if (!status.isEmpty())
        AuthWidgets::fitHeight(m_status, m_statusWidth);
    m_status->setVisible(!status.isEmpty());
}

// The button's flag is the only record of a running attempt, so there is no second one to keep in
// step.
bool FirstRunScreen::isBusy() const
{
    return m_connectButton->isBusy();
}

// The common end of a failed attempt. The typed e-mail and password stay in their fields for the
// next try. It may also be called before the button was made busy, as start() does for missing
// input.
void FirstRunScreen::failWith(const QString &message)
{
    m_connectButton->setBusy(false);
    setStatus(QString());
    m_messageBox->setMessage(message);
}

// Rethrows the error to sort it by type. No connection and a refused sign-in get their own advice,
// and whatFailed is not used for them. Any other cloud error or exception drops out of the try
// block to the last line, which joins whatFailed and the error's text; whatFailed must therefore
// end with its own colon and blank. The pointer must not be null, as rethrowing a null one is
// undefined.
void FirstRunScreen::failWith(std::exception_ptr error, const QString &whatFailed)
{
    try {
        std::rethrow_exception(error);
    } catch (const CloudError &e) {
        if (e.kind() == CloudError::Kind::NoConnection) {
            failWith(QStringLiteral("No connection to the cloud service. Check the internet connection and try "
                                    "again."));
            return;
        }
        if (e.kind() == CloudError::Kind::Auth) {
            failWith(QStringLiteral("Sign-in failed: %1. Check the e-mail and password and try again.")
                         .arg(e.message()));
            return;
        }
    } catch (...) {
    }
    failWith(whatFailed + errorText(error));
}

void FirstRunScreen::start()
{
    // Disabling the button is not enough: Enter in either field also leads here while an attempt
    // is running.
    if (isBusy())
        return;
    const QString email = m_email->text().trimmed();
    const QString password = AuthWidgets::password(m_password);
    if (email.isEmpty() || password.isEmpty()) {
        failWith(QStringLiteral("Please fill in all fields"));
        return;
    }
    CloudClient *cloud = AppRoot::instance().cloudClient();
    // Checked before anything turns busy. A client can exist without an address, and a sign-in
    // could not reach anything then.
    if (!cloud || cloud->options().url.trimmed().isEmpty()) {
        failWith(QStringLiteral("The cloud service address is missing from this copy of Kolvane, so the school "
                                "record cannot be downloaded. Ask your Kolvane provider for a configured copy, "
                                "then try again."));
        return;
    }

    // From here the button stays busy until failWith() frees it. Success does not free it, so no
    // second download can start while the receiver of completed() moves on.
    m_connectButton->setBusy(true);
    m_messageBox->setMessage(QString());
    setStatus(QStringLiteral("Signing in…"));
    // A sign-in before the stored session is read would be overwritten by it.
    const QPointer<CloudClient> client = cloud;
    // Holds copies of the e-mail and password, so editing the fields during the wait does not
    // change what is sent. The client is held by a guarded pointer and tested again, since it may
    // be destroyed before the future finishes.
    const auto signIn = [this, client, email, password] {
        if (!client) {
            failWith(QStringLiteral("The cloud service is not available. Please try again."));
            return;
        }
        await(
            client->signInWithPassword(email, password), [this](const CloudSession &) { fetchSchool(); },
            [this](std::exception_ptr e) { failWith(e, QStringLiteral("Sign-in failed: ")); }, this);
    };
    await(m_cloudReady, signIn, [this](std::exception_ptr e) { failWith(e, QStringLiteral("Sign-in failed: ")); }, this);
}

void FirstRunScreen::fetchSchool()
{
    QPointer<CloudClient> cloud = AppRoot::instance().cloudClient();
    if (!cloud) {
        failWith(QStringLiteral("The cloud service is not available. Please try again."));
        return;
    }
    setStatus(QStringLiteral("Downloading the school profile…"));
    const QString key = RecordConventions::kSchoolKey;
    await(
        cloud->selectOne(QStringLiteral("schools"), CloudQuery().eq(QStringLiteral("id"), key)),
        [this, cloud, key](const std::optional<QVariantMap> &school) {
            // The request itself succeeded but found no row, which is not an error to the cloud
            // client and so needs its own message.
            if (!school) {
                failWith(QStringLiteral("This school's record was not found on the cloud service. Check that "
                                        "the account belongs to the school, then try again."));
                return;
            }
            // The client may have been destroyed while the school row was downloading.
            if (!cloud) {
                failWith(QStringLiteral("The cloud service is not available. Please try again."));
                return;
            }
            setStatus(QStringLiteral("Downloading the document settings…"));
            // Copied because the settings arrive after this callback has returned, when the
            // reference to its argument can no longer be used.
            const QVariantMap schoolRow = *school;
            await(
                cloud->select(QStringLiteral("document_settings"),
                              CloudQuery().eq(QStringLiteral("school_id"), key).orderBy(QStringLiteral("doc_type"))),
                [this, schoolRow](const QList<QVariantMap> &settings) { store(schoolRow, settings); },
                [this](std::exception_ptr e) {
                    failWith(e, QStringLiteral("The document settings could not be downloaded: "));
                },
                this);
        },
        [this](std::exception_ptr e) { failWith(e, QStringLiteral("The school profile could not be downloaded: ")); },
        this);
}

// The lambda gets copies of both values because it runs on the database worker, and for the same
// reason it must not touch the widgets. transaction() provides the open transaction that
// storeFirstRunData() insists on, so the school and its settings are saved together or not at all.
// The status and the signal are left to the callback that follows.
void FirstRunScreen::store(const QVariantMap &school, const QList<QVariantMap> &documentSettings)
{
    setStatus(QStringLiteral("Saving the school record on this computer…"));
    await(
        m_db.transaction([school, documentSettings](SqlConnection &c) {
            StartupRepository::storeFirstRunData(c, school, documentSettings);
        }),
        [this] {
            setStatus(QString());
            emit completed();
        },
        [this](std::exception_ptr e) { failWith(e, QStringLiteral("The school record could not be saved: ")); },
        this);
}
