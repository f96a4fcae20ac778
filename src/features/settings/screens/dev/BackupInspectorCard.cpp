/*
 * Lists the backup snapshots found for a media root, one line each with an INSPECT button, and
 * opens a decoded snapshot in a view of its own. reload() clears and refills the lines; the
 * constructor calls it, and so does setMediaRoot() after storing a new root. The list is not
 * watched, so a backup written later appears only after another reload. A click passes the line's
 * path and module to inspect(), which decodes the file at that moment and reports a failure in the
 * message bar.
 */
#include "features/settings/screens/dev/BackupInspectorCard.h"

#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppError.h"
#include "core/utils/DesktopServices.h"
#include "features/settings/screens/dev/DevCard.h"
#include "features/settings/screens/dev/SnapshotView.h"
#include "features/settings/utils/dev/BackupSnapshots.h"

namespace {

// Compared in lower case, so "Students" and "students" get the same icon; a module with another
// name falls through to the last one.
QLabel *moduleIcon(const QString &module)
{
    const QString name = module.toLower();
    if (name == QStringLiteral("students"))
        return DevCard::icon(0xf002, 18, QColor(0x25, 0x63, 0xEB));
    if (name == QStringLiteral("parents"))
        return DevCard::icon(0xf0c0, 18, QColor(0x16, 0xA3, 0x4A));
    if (name == QStringLiteral("staff"))
        return DevCard::icon(0xf2c1, 18, QColor(0xEA, 0x58, 0x0C));
    return DevCard::icon(0xf15b, 18, QColor(0x60, 0x7D, 0x8B));
}

} // namespace

BackupInspectorCard::BackupInspectorCard(const QString &mediaRoot, QWidget *parent) : QFrame(parent), m_root(mediaRoot)
{
    setObjectName(QStringLiteral("backupInspectorCard"));
    setStyleSheet(QStringLiteral("#backupInspectorCard { background: white; border: 1px solid #E2E8F0; "
                                 "border-radius: 12px; }"));
    // The size is fixed, so a long list scrolls inside the card instead of making it taller.
    setFixedSize(450, 380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    QHBoxLayout *head = DevCard::heading(layout, 0xf1da, QColor(0x7C, 0x3A, 0xED), QStringLiteral("Backup Snapshots"));
    auto *folder = new QPushButton(IconFont::icon(static_cast<IconFont::Icon>(0xf07c), 16, QColor(0x47, 0x55, 0x69)),
                                   QString());
    folder->setObjectName(QStringLiteral("openBackupFolderButton"));
    folder->setToolTip(QStringLiteral("Open Folder"));
    folder->setFlat(true);
    head->addWidget(folder);
    layout->addWidget(DevCard::rule());
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("snapshotLines"));
    holder->setStyleSheet(QStringLiteral("#snapshotLines { background: white; }"));
    m_lines = new QVBoxLayout(holder);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(6);
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);

    // m_root is read at the click and not when connecting, so the button follows a later
    // setMediaRoot(). A folder that does not open is only logged; the user sees no message.
    connect(folder, &QPushButton::clicked, this, [this] {
        if (!DesktopServices::openFile(BackupSnapshots::backupsFolder(m_root)))
            qWarning().noquote() << QStringLiteral("Could not open folder");
    });
    reload();
}

void BackupInspectorCard::setMediaRoot(const QString &mediaRoot)
{
    m_root = mediaRoot;
    reload();
}

void BackupInspectorCard::reload()
{
    // takeAt() hands over the item, and the widget does not go with it, so both are deleted. The
    // stretch at the end has no widget, and deleting the null pointer does nothing.
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<BackupSnapshots::Entry> entries = BackupSnapshots::list(m_root);
    // No early return: with an empty list the loop below does not run, but the stretch is still
    // added and keeps this text at the top.
    if (entries.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("No backups found"));
        none->setObjectName(QStringLiteral("noBackups"));
        none->setStyleSheet(QStringLiteral("color: #94A3B8;"));
        m_lines->addWidget(none);
    }
    for (const BackupSnapshots::Entry &entry : entries) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("snapshotLine"));
        // The lines share one object name, so the path is what tells them apart from outside.
        line->setProperty("path", entry.path);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(moduleIcon(entry.module));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = new QLabel(entry.fileName);
        name->setStyleSheet(QStringLiteral("font-family: monospace; font-size: 12px;"));
        texts->addWidget(name);
        texts->addWidget(DevCard::note(BackupSnapshots::describe(entry)));
        row->addLayout(texts, 1);
        auto *inspectButton = new QPushButton(QStringLiteral("INSPECT"));
        inspectButton->setObjectName(QStringLiteral("inspectButton"));
        row->addWidget(inspectButton);
        // Copied for the lambda, because entries lasts only until reload() returns.
        const QString path = entry.path;
        const QString module = entry.module;
        connect(inspectButton, &QPushButton::clicked, this, [this, path, module] { inspect(path, module); });
        m_lines->addWidget(line);
    }
    // Takes up the spare height so the lines stay packed at the top. The next reload() removes it
    // with them, so stretches do not pile up.
    m_lines->addStretch(1);
}

void BackupInspectorCard::inspect(const QString &path, const QString &module)
{
    BackupSnapshots::Snapshot snapshot;
    // Whatever type decode() throws ends here as a message, and the return keeps a view from
    // opening on an unfilled snapshot.
    try {
        snapshot = BackupSnapshots::decode(path);
    } catch (...) {
        MessageBar::forWidget(this)->showError(QStringLiteral("Inspector Error: ") + errorText(std::current_exception()));
        return;
    }
    // The parent is the top-level window and not the card, and the view deletes itself when
    // closed. Each click therefore decodes the file again and makes a new view.
    auto *view = new SnapshotView(QFileInfo(path).fileName(), module, snapshot, window());
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->showMaximized();
}
