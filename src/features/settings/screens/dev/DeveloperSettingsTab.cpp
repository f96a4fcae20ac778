/*
 * Lays out the developer page as a wrapping flow of cards in a scroll area and keeps the cards
 * that depend on the media root in step. The root is worked out once, before the cards are made,
 * and handed to the path, backup and repair cards. After that, an edit in the path card reaches
 * the other two through one signal, with no save in between.
 */
#include "features/settings/screens/dev/DeveloperSettingsTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "component/FlowLayout.h"
#include "core/media/StudentMediaService.h"
#include "features/settings/controllers/SettingsController.h"
#include "features/settings/screens/dev/BackupInspectorCard.h"
#include "features/settings/screens/dev/DatabaseInspectorTile.h"
#include "features/settings/screens/dev/DatabaseRestoreCard.h"
#include "features/settings/screens/dev/DevCard.h"
#include "features/settings/screens/dev/MediaRepairCard.h"
#include "features/settings/screens/dev/PathConfigurationCard.h"

DeveloperSettingsTab::DeveloperSettingsTab(SettingsController &controller, DatabaseHelper &db, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("developerTab"));
    // An override that is not set reads as empty text here, so unset and empty both fall back to
    // the store's base folder.
    QString root = controller.overrides().value(QStringLiteral("media_root_path")).toString();
    if (root.isEmpty())
        root = StudentMediaService::baseDataFolder();

    QVBoxLayout *layout = DevCard::scrollingPage(this, QStringLiteral("developerPage"));
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(DevCard::icon(0xf120, 22, QColor(0x0F, 0x17, 0x2A)));
    auto *title = new QLabel(QStringLiteral("System Control Center"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20px; color: #0F172A;"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto *cards = new QWidget;
    auto *flow = new FlowLayout(cards, 20);
    flow->setContentsMargins(0, 0, 0, 0);
    m_path = new PathConfigurationCard(controller, root);
    m_backups = new BackupInspectorCard(root);
    m_repair = new MediaRepairCard(db, root);
    flow->addWidget(m_path);
    flow->addWidget(m_backups);
    flow->addWidget(m_repair);
    // These two work from the database alone; they take no root, so the tab keeps no pointer to
    // them and the layout's parent widget owns them.
    flow->addWidget(new DatabaseInspectorTile(db));
    flow->addWidget(new DatabaseRestoreCard(db));
    layout->addWidget(cards);
    layout->addStretch(1);

    // The two cards follow the typed root at once; a cleared field leaves them on the store's folder.
    connect(m_path, &PathConfigurationCard::mediaRootEdited, this, [this](const QString &text) {
        const QString folder = text.isEmpty() ? StudentMediaService::baseDataFolder() : text;
        m_backups->setMediaRoot(folder);
        m_repair->setMediaRoot(folder);
    });
}
