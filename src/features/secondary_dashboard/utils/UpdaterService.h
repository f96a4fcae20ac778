#pragma once

#include <optional>

#include <QFuture>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// What the update check found: the version, patch address and changelog are
// set only when there is an update.
struct UpdateResult {
    bool hasUpdate = false;
    QString version;
    QString patchUrl;
    QString changelog;
};

// Fetches the version manifest and decides whether it offers a newer
// version. UI thread only (its network replies are served there).
class UpdaterService {
public:
    UpdaterService(QNetworkAccessManager *network, QUrl manifestUrl, QString ownVersion);

    // The manifest address from the settings ("updates/manifest_url"), or the default.
    static QUrl configuredManifestUrl();

    // Never fails: every error gives hasUpdate false and a console line.
    QFuture<UpdateResult> checkForUpdate();

    // -1, 0 or 1 for dotted numeric versions ("1.0.10" is above "1.0.9";
    // missing parts count as 0); none when either is not of that form.
    static std::optional<int> compareVersions(const QString &a, const QString &b);

    // The result for one manifest body; throws AppError for an unreadable one.
    static UpdateResult evaluate(const QByteArray &body, const QString &ownVersion);

private:
    QNetworkAccessManager *m_network;
    QUrl m_manifestUrl;
    QString m_ownVersion;
};
