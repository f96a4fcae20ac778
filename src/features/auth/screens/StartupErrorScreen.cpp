/*
 * Lays out a card with a badge, a fixed explanation, the error text it was given and a retry
 * button. It reads nothing itself: pressing the button emits retryRequested(), and KolvaneApp then
 * starts a new choice of the first screen. A further failure builds a new instance with its own
 * error text.
 */
#include "features/auth/screens/StartupErrorScreen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/auth/screens/AuthWidgets.h"

StartupErrorScreen::StartupErrorScreen(const QString &error, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startupErrorScreen"));
    auto *backdrop = AuthBackdrop::fillScreen(this, 480);
    QVBoxLayout *card = backdrop->cardLayout();
    // Every widget is made inside the card: one moved in after it is made has
    // its style worked out again.
    QWidget *host = card->parentWidget();

    auto *icon = new QLabel(host);
    icon->setObjectName(QStringLiteral("errorBadge"));
    icon->setFixedSize(80, 80);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconFont::pixmap(IconFont::Icon::Database, 36, QColor(0xDC, 0x26, 0x26)));
    // The radius is half of the 80-pixel side, which turns the square label into a circle; the
    // selector limits the style to this object name.
    icon->setStyleSheet(QStringLiteral("QLabel#errorBadge { background: #FEE2E2; border-radius: 40px; }"));
    card->addWidget(icon, 0, Qt::AlignHCenter);
    card->addSpacing(20);

    auto *title = AuthWidgets::label(QStringLiteral("The school's records could not be opened"), 22, QFont::Bold,
                                     AuthWidgets::slate(), host);
    title->setAlignment(Qt::AlignHCenter);
    card->addWidget(title);
    card->addSpacing(10);
    auto *hint = AuthWidgets::label(
        QStringLiteral("Nothing has been changed. Another program may be using the database, or the disk may be "
                       "unavailable. Close other copies of Kolvane and try again."),
        14, QFont::Normal, AuthWidgets::greyText(), host);
    hint->setAlignment(Qt::AlignHCenter);
    card->addWidget(hint);
    card->addSpacing(20);

    auto *message = new AuthMessageBox(backdrop->contentWidth(), host);
    message->setMessage(error);
    card->addWidget(message);
    card->addSpacing(24);

    auto *retry = new BusyButton(QStringLiteral("Try Again"), host);
    retry->setObjectName(QStringLiteral("retryButton"));
    connect(retry, &QPushButton::clicked, this, [this, retry] {
        // The button is left busy because KolvaneApp puts its waiting page in place of this screen
        // during the emit. The old screen is deleted later, so this handler can still return
        // through it.
        retry->setBusy(true);
        emit retryRequested();
    });
    card->addWidget(retry);
    backdrop->fitLabels();
}
