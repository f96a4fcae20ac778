#pragma once

#include <optional>

#include <QFuture>
#include <QString>
#include <QUrl>

class QObject;

// What the update check found: the version, patch address and changelog are
// set only when there is an update; error only when the check failed.
struct UpdateResult {
    bool hasUpdate = false;
    QString version;
    QString patchUrl;
    QString changelog;
    QString error;
};

// Fetches the version manifest and decides whether it offers a newer
// version. UI thread only (its network replies are served there).
class UpdaterService {
public:
    // The check's network work lives under `owner` and stops with it.
    UpdaterService(QObject *owner, QUrl manifestUrl, QString ownVersion);

    // The manifest address from the settings ("updates/manifest_url"), or the default.
    static QUrl configuredManifestUrl();

    // Never fails: every error gives hasUpdate false, the reason in error and
    // a console line. The manifest address must be https; plain http is
    // allowed only on this machine's loopback (the local stand-in).
    QFuture<UpdateResult> checkForUpdate();

    // Why this manifest address is refused, or an empty text when it may be fetched.
    static QString refusedManifestUrl(const QUrl &url);

    // The result for one manifest body; throws AppError for an unreadable one.
    static UpdateResult evaluate(const QByteArray &body, const QString &ownVersion);

private:
    QObject *m_owner;
    QUrl m_manifestUrl;
    QString m_ownVersion;
};
