#pragma once

#include <QByteArray>
#include <QString>

// The cloud address and public key, and the backup key pair, read from the
// `.env` text packaged into the program as a Qt resource at build time.
// Safe on any thread.
struct CloudConfig {
    QString url;       // SUPABASE_URL
    QString anonKey;   // SUPABASE_ANON_KEY
    QString backupKey; // BACKUP_KEY
    QString backupIv;  // BACKUP_IV

    // Where the build packages the file.
    static QString resourcePath() { return QStringLiteral(":/config/.env"); }

    // Reads the packaged file. A missing, unreadable or empty resource throws
    // AppError naming the problem; a key that is absent reads as empty text.
    static CloudConfig load(const QString &path = resourcePath());

    // KEY=VALUE lines; blank lines and lines starting with '#' are skipped,
    // an optional leading "export " and surrounding quotes are removed.
    static CloudConfig parse(const QByteArray &text);
};
