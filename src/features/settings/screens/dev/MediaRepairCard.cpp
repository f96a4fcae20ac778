/*
 * Runs one media repair at a time from a single button and reports how it ended. A click locks the
 * button and hands the database, the root and the fetch function to MediaRepair::run. The outcome
 * comes back through one of two callbacks, and either one unlocks the button, shows a message and
 * emits repairFinished.
 */
#include "features/settings/screens/dev/MediaRepairCard.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/cloud/CloudClient.h"
#include "core/utils/AppError.h"
#include "core/utils/AppRoot.h"
#include "core/utils/Await.h"
#include "features/dashboard/screens/BusySpinner.h"
#include "features/settings/screens/dev/DevCard.h"

namespace {

MediaRepair::Fetch cloudFetch()
{
    // The client is looked up at each fetch, not when the function is made, so the card can be
    // built before a cloud client exists. A missing client throws instead of returning empty
    // bytes, which could pass for a file.
    return [](const QString &key) -> QByteArray {
        CloudClient *cloud = AppRoot::instance().cloudClient();
        if (!cloud)
            throw AppError(QStringLiteral("No cloud connection"));
        // Called off the UI thread; the client starts the request on its own thread.
        return cloud->download(key).result();
    };
}

} // namespace

MediaRepairCard::MediaRepairCard(DatabaseHelper &db, const QString &mediaRoot, MediaRepair::Fetch fetch,
                                 QWidget *parent)
    : QFrame(parent), m_db(db), m_root(mediaRoot), m_fetch(fetch ? std::move(fetch) : cloudFetch())
{
    setObjectName(QStringLiteral("mediaRepairCard"));
    setStyleSheet(QStringLiteral("#mediaRepairCard { background: white; border: 1px solid #E2E8F0; "
                                 "border-radius: 12px; }"));
    setFixedWidth(450);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    DevCard::heading(layout, 0xf0ed, QColor(0x0E, 0xA5, 0xE9), QStringLiteral("Media Integrity Tool"));
    layout->addWidget(
        DevCard::note(QStringLiteral("Scans your database and downloads any missing files from Supabase.")));
    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("repairButton"));
    m_button->setMinimumHeight(42);
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: #0369A1; color: white; border-radius: 6px; "
                                           "font-weight: bold; } QPushButton:disabled { background: #7DD3FC; }"));
    // The button paints its own text; this layout only places the icon over its left end.
    auto *inside = new QHBoxLayout(m_button);
    inside->setContentsMargins(14, 0, 14, 0);
    m_iconStack = new QStackedWidget;
    m_iconStack->setFixedSize(18, 18);
    // The stack lies on top of the button, so a click on the icon must pass through it to count as
    // a click on the button.
    m_iconStack->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The order of these two pages matters: setRepairing picks the icon as index 0 and the spinner
    // as index 1.
    m_iconStack->addWidget(DevCard::icon(0xf0ed, 16, Qt::white));
    m_iconStack->addWidget(new BusySpinner(16, Qt::white, 2.0));
    inside->addWidget(m_iconStack);
    inside->addStretch(1);
    layout->addWidget(m_button);
    // The button was made without text, so this call also gives it its first label.
    setRepairing(false);
    connect(m_button, &QPushButton::clicked, this, &MediaRepairCard::handleMediaRepair);
}

void MediaRepairCard::setRepairing(bool repairing)
{
    m_repairing = repairing;
    m_button->setEnabled(!repairing);
    // A doubled ampersand shows as one; a single one would be taken as a shortcut mark.
    m_button->setText(repairing ? QStringLiteral("REPAIRING...")
                                : QStringLiteral("REPAIR && DOWNLOAD MISSING MEDIA"));
    m_iconStack->setCurrentIndex(repairing ? 1 : 0);
}

void MediaRepairCard::handleMediaRepair()
{
    if (m_repairing)
        return;
    setRepairing(true);
    qInfo().noquote() << QStringLiteral("🛠️ Media Repair: Starting integrity scan...");
    await(
        MediaRepair::run(m_db, m_root, m_fetch),
        [this](const MediaRepair::Result &result) {
            // Unlocked before the signal goes out, so a slot of repairFinished already sees
            // isRepairing() as false.
            setRepairing(false);
            const QString message = MediaRepair::summary(result);
            // A run can complete although some files failed: one failure is enough for the
            // warning. The error callback below is for a run that threw.
            if (result.failed > 0)
                MessageBar::forWidget(this)->showWarning(message, 8000);
            else
                MessageBar::forWidget(this)->showSuccess(message, 8000);
            emit repairFinished(message);
        },
        [this](std::exception_ptr error) {
            setRepairing(false);
            qWarning().noquote() << QStringLiteral("Repair Error: ") + errorText(error);
            const QString message = QStringLiteral("Repair failed: ") + errorText(error);
            MessageBar::forWidget(this)->showError(message, 8000);
            emit repairFinished(message);
        },
        this);
}
