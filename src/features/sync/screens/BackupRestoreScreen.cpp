/*
 * Lays out one scrolling page that holds a backup card and, when mayRestore is true, a restore
 * card in the same flow. The choice is made once, in the constructor, so a change of rights needs
 * a new page. The page does no backup work itself: the button inside the card drives the backup
 * controller, and the database reference is only passed on to the restore card.
 */
#include "features/sync/screens/BackupRestoreScreen.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "component/FlowLayout.h"
#include "features/settings/screens/dev/DatabaseRestoreCard.h"
#include "features/settings/screens/dev/DevCard.h"
#include "features/sync/screens/ManualBackupButton.h"

namespace {

QFrame *backupCard()
{
    QFrame *card = DevCard::frame(QStringLiteral("schoolBackupCard"), 450, 380);
    QVBoxLayout *layout = DevCard::layoutOf(card);
    DevCard::heading(layout, 0xf1c0, QColor(0x2D, 0x6A, 0x4F), QStringLiteral("School Backup"));
    layout->addWidget(DevCard::rule());
    // This stretch and the one after the note share the spare height equally, which centres the
    // icon, title and note between the rule and the button.
    layout->addStretch(1);
    layout->addWidget(DevCard::icon(0xf023, 36, QColor(0x94, 0xA3, 0xB8)), 0, Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("Encrypted Database Archive"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    layout->addWidget(title, 0, Qt::AlignCenter);
    QLabel *line = DevCard::note(QStringLiteral("Writes an encrypted copy of every school record to the media folder's "
                                                "backups. A second backup on the same day replaces the first."));
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    layout->addStretch(1);
    auto *button = new ManualBackupButton(Qt::white);
    // Set after the button's constructor has asked for 48, so this card's lower minimum wins.
    button->setMinimumHeight(42);
    button->setStyleSheet(QStringLiteral("QPushButton { background: #2D6A4F; color: white; border: none; "
                                         "border-radius: 6px; font-weight: bold; } "
                                         "QPushButton:disabled { background: #94A3B8; }"));
    layout->addWidget(button);
    return card;
}

} // namespace

BackupRestoreScreen::BackupRestoreScreen(DatabaseHelper &db, bool mayRestore, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("backupRestoreScreen"));
    QVBoxLayout *layout = DevCard::scrollingPage(this, QStringLiteral("backupRestorePage"));
    auto *title = new QLabel(QStringLiteral("Backup & Restore"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20px; color: #0F172A;"));
    layout->addWidget(title);

    auto *cards = new QWidget;
    auto *flow = new FlowLayout(cards, 20);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(backupCard());
    if (mayRestore)
        flow->addWidget(new DatabaseRestoreCard(db));
    layout->addWidget(cards);
    // The explanation goes into the page's column under the cards, so it is not laid out as a card
    // itself.
    if (!mayRestore) {
        QLabel *why = DevCard::note(QStringLiteral("Restoring a backup replaces every record of the school; "
                                                   "only a developer account can do it."));
        why->setObjectName(QStringLiteral("restoreNotOffered"));
        layout->addWidget(why);
    }
    layout->addStretch(1);
}
