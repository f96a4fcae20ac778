#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The snapshots written before imports, for the developer to look at: every
// ".bak" under <media root>/backups at any depth, and one decoded. Reads
// files only. Safe on any thread.
namespace BackupSnapshots {

struct Entry {
    QString path;
    QString module; // name of the parent folder
    QString fileName;
    qint64 size = 0;
    QDateTime modified;
};

struct Snapshot {
    QString csvText;
    QList<QStringList> rows; // first row: the header; cells stay text
};

QString backupsFolder(const QString &mediaRoot);

// Newest first; empty when the folder is missing or cannot be read.
QList<Entry> list(const QString &mediaRoot);

// Base64, then UTF-8, then CSV. Throws AppError saying which step failed.
Snapshot decode(const QString &path);

// "<MODULE> • <size in KB, one decimal> KB"
QString describe(const Entry &entry);

} // namespace BackupSnapshots
