#include "features/secondary_dashboard/utils/UpdaterService.h"

#include <memory>

#include <QDebug>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRegularExpression>
#include <QSettings>

#include "core/utils/AppError.h"

UpdaterService::UpdaterService(QNetworkAccessManager *network, QUrl manifestUrl, QString ownVersion)
    : m_network(network), m_manifestUrl(std::move(manifestUrl)), m_ownVersion(std::move(ownVersion))
{
}

QUrl UpdaterService::configuredManifestUrl()
{
    const QString configured = QSettings().value(QStringLiteral("updates/manifest_url")).toString();
    return QUrl(configured.isEmpty() ? QStringLiteral("https://updates.kolvane.app/manifest.json") : configured);
}

std::optional<int> UpdaterService::compareVersions(const QString &a, const QString &b)
{
    static const QRegularExpression kForm(QStringLiteral("^\\d+(\\.\\d+)*$"));
    if (!kForm.match(a).hasMatch() || !kForm.match(b).hasMatch())
        return std::nullopt;
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // Compare as digit strings so a long part cannot overflow.
        QString l = i < left.size() ? left[i] : QStringLiteral("0");
        QString r = i < right.size() ? right[i] : QStringLiteral("0");
        while (l.size() > 1 && l.startsWith(QLatin1Char('0')))
            l.remove(0, 1);
        while (r.size() > 1 && r.startsWith(QLatin1Char('0')))
            r.remove(0, 1);
        if (l.size() != r.size())
            return l.size() < r.size() ? -1 : 1;
        const int c = l.compare(r);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return 0;
}

UpdateResult UpdaterService::evaluate(const QByteArray &body, const QString &ownVersion)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw AppError(QStringLiteral("the manifest is not a JSON object"));
    const QJsonObject manifest = doc.object();
    if (!manifest.value(QStringLiteral("latest_version")).isString())
        throw AppError(QStringLiteral("the manifest's latest_version is not a text"));
    const QString latest = manifest.value(QStringLiteral("latest_version")).toString();
    const auto order = compareVersions(latest, ownVersion);
    if (!order)
        throw AppError(QStringLiteral("the manifest's version %1 cannot be compared with this version %2").arg(latest, ownVersion));
    if (*order <= 0)
        return {};

    // The updater downloads what this names, so only an https address is handed on.
    const QUrl patch(manifest.value(QStringLiteral("patch_url")).toString());
    if (!patch.isValid() || patch.scheme() != QStringLiteral("https") || patch.host().isEmpty())
        throw AppError(QStringLiteral("the manifest's patch_url is not an https address"));

    const QJsonValue log = manifest.value(QStringLiteral("changelog"));
    QString changelog;
    if (log.isString()) {
        changelog = log.toString();
    } else if (log.isArray()) {
        QStringList lines;
        for (const QJsonValue &item : log.toArray())
            lines << (item.isString() ? item.toString() : QString::fromUtf8(QJsonDocument(QJsonArray{item}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
        changelog = lines.join(QLatin1Char('\n'));
    } else if (log.isObject()) {
        changelog = QString::fromUtf8(QJsonDocument(log.toObject()).toJson(QJsonDocument::Compact));
    } else if (!log.isNull() && !log.isUndefined()) {
        changelog = log.toVariant().toString();
    }
    return {true, latest, patch.toString(), changelog, {}};
}

QString UpdaterService::refusedManifestUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("the manifest address \"%1\" is not a valid address").arg(url.toString());
    if (url.scheme() == QLatin1String("https"))
        return {};
    const bool loopback = url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback();
    if (url.scheme() == QLatin1String("http") && loopback)
        return {};
    return QStringLiteral("the manifest address %1 is not an https address").arg(url.toDisplayString());
}

QFuture<UpdateResult> UpdaterService::checkForUpdate()
{
    auto failed = [](const QString &why) {
        qWarning().noquote() << QStringLiteral("Update check error: ") + why;
        UpdateResult result;
        result.error = why;
        return result;
    };
    // A plain-http manifest could be swapped on the way, and it names what the updater downloads.
    if (const QString refused = refusedManifestUrl(m_manifestUrl); !refused.isEmpty())
        return QtFuture::makeReadyFuture(failed(refused));

    auto promise = std::make_shared<QPromise<UpdateResult>>();
    promise->start();
    QFuture<UpdateResult> future = promise->future();

    QNetworkRequest request(m_manifestUrl);
    request.setTransferTimeout(15000);
    QNetworkReply *reply = m_network->get(request);
    const QString own = m_ownVersion;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, own, failed] {
        reply->deleteLater();
        UpdateResult result;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0) {
            result = failed(QStringLiteral("the update server could not be reached (%1)").arg(reply->errorString()));
        } else if (status != 200) {
            result = failed(QStringLiteral("the update server answered HTTP %1").arg(status));
        } else {
            try {
                result = evaluate(reply->readAll(), own);
            } catch (const AppError &e) {
                result = failed(e.message());
            }
        }
        promise->addResult(result);
        promise->finish();
    });
    return future;
}
