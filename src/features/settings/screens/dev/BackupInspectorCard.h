#pragma once

#include <QFrame>
#include <QString>

class QVBoxLayout;

// Lists the pre-import snapshots under the media root's "backups" folder and
// opens one as a table with its raw CSV. Reads files only. UI thread only.
class BackupInspectorCard : public QFrame {
    Q_OBJECT
public:
    explicit BackupInspectorCard(const QString &mediaRoot, QWidget *parent = nullptr);

    // Lists the snapshots under another root at once.
    void setMediaRoot(const QString &mediaRoot);
    QString mediaRoot() const { return m_root; }
    // Opens one snapshot's view; on a file it cannot read, the message bar says why.
    void inspect(const QString &path, const QString &module);

private:
    void reload();

    QString m_root;
    QVBoxLayout *m_lines = nullptr;
};
