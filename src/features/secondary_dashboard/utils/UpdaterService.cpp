/*
 * Fetches a JSON version manifest over HTTP and turns it into an UpdateResult. checkForUpdate()
 * first judges the address, then loads the network module, then sends one GET whose body goes to
 * evaluate(). evaluate() reports a bad manifest by throwing AppError, which the reply handler
 * turns into a result with an error text, as it does for network and HTTP failures. Callers
 * therefore read one kind of result and need no exception handling for these cases.
 */
#include "features/secondary_dashboard/utils/UpdaterService.h"

#include <memory>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QRegularExpression>
#include <QSettings>

#include "core/cloud/HttpModule.h"
#include "core/utils/AppError.h"

// The owner is kept as a plain pointer and must still exist when checkForUpdate() is called,
// because the transport is created under it.
UpdaterService::UpdaterService(QObject *owner, QUrl manifestUrl, QString ownVersion)
    : m_owner(owner), m_manifestUrl(std::move(manifestUrl)), m_ownVersion(std::move(ownVersion))
{
}

QUrl UpdaterService::configuredManifestUrl()
{
    // A missing and an empty setting both fall back to the default. The address is not judged
    // here; refusedManifestUrl() does that before the request.
    const QString configured = QSettings().value(QStringLiteral("updates/manifest_url")).toString();
    return QUrl(configured.isEmpty() ? QStringLiteral("https://updates.kolvane.app/manifest.json") : configured);
}

UpdateResult UpdaterService::evaluate(const QByteArray &body, const QString &ownVersion)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // Well-formed JSON is not enough: an array such as [1] parses without error and is refused
    // too.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw AppError(QStringLiteral("the manifest is not a JSON object"));
    const QJsonObject manifest = doc.object();
    // Without this check a number such as 1.5 would read as an empty text, differ from the own
    // version and count as an update.
    if (!manifest.value(QStringLiteral("latest_version")).isString())
        throw AppError(QStringLiteral("the manifest's latest_version is not a text"));
    // Versions are compared as text, so 1.2 and 1.2.0 count as different. When they are equal,
    // patch_url is not looked at and may be absent.
    const QString latest = manifest.value(QStringLiteral("latest_version")).toString();
    // Any other version is offered, an older one too: the manifest is how a
    // school is moved back from a bad release.
    if (latest == ownVersion)
        return {};

    // The updater downloads what this names, so only an https address is handed on.
    const QUrl patch(manifest.value(QStringLiteral("patch_url")).toString());
    // A missing patch_url gives an empty QUrl, which is not valid, so an update without a patch
    // address ends as an error instead of an offer.
    if (!patch.isValid() || patch.scheme() != QStringLiteral("https") || patch.host().isEmpty())
        throw AppError(QStringLiteral("the manifest's patch_url is not an https address"));

    const QJsonValue log = manifest.value(QStringLiteral("changelog"));
    QString changelog;
    if (log.isString()) {
        changelog = log.toString();
    } else if (log.isArray()) {
        QStringList lines;
        // QJsonDocument takes only an array or object, so an item that is not a text is wrapped in
        // an array and the outer brackets are cut off again: 3 becomes [3], then 3.
        for (const QJsonValue &item : log.toArray())
            lines << (item.isString() ? item.toString() : QString::fromUtf8(QJsonDocument(QJsonArray{item}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
        changelog = lines.join(QLatin1Char('\n'));
    } else if (log.isObject()) {
        changelog = QString::fromUtf8(QJsonDocument(log.toObject()).toJson(QJsonDocument::Compact));
    } else if (!log.isNull() && !log.isUndefined()) {
        // Numbers and booleans end up here. A missing or null changelog stays empty and does not
        // stop the offer.
        changelog = log.toVariant().toString();
    }
    // The values follow the field order of UpdateResult; swapping two of its text fields would
    // still compile but mix them up here.
    return {true, latest, patch.toString(), changelog, {}};
}

QString UpdaterService::refusedManifestUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("the manifest address \"%1\" is not a valid address").arg(url.toString());
    if (url.scheme() == QLatin1String("https"))
        return {};
    const HttpModule *module = HttpModule::load();
    // The module is needed only to recognise a loopback host, so https is accepted before it is
    // loaded. If it cannot be loaded, plain http is refused.
    const bool loopback = module && module->isLoopbackHost(url.host());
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

    QString why;
    HttpModule *module = HttpModule::load(&why);
    if (!module)
        return QtFuture::makeReadyFuture(failed(QStringLiteral("the network module could not be loaded (%1)").arg(why)));

    // QPromise can be moved but not copied, so it is shared to let the reply handler hold it after
    // this method has returned.
    auto promise = std::make_shared<QPromise<UpdateResult>>();
    promise->start();
    QFuture<UpdateResult> future = promise->future();

    HttpExchange exchange;
    exchange.method = "GET";
    exchange.url = m_manifestUrl;
    exchange.idleTimeoutMs = 15000;
    HttpTransport *transport = module->createTransport(m_owner);
    // The handler captures a copy of the version and not this object, so the service may be
    // destroyed while the request is running.
    const QString own = m_ownVersion;
    transport->send(exchange, [transport, promise, own, failed](const HttpAnswer &answer) {
        // The transport is still running this handler, so its deletion is left to the event loop.
        transport->deleteLater();
        UpdateResult result;
        if (answer.outcome != HttpAnswer::Outcome::Answered) {
            result = failed(QStringLiteral("the update server could not be reached (%1)").arg(answer.errorText));
        } else if (answer.status != 200) {
            result = failed(QStringLiteral("the update server answered HTTP %1").arg(answer.status));
        } else {
            // AppError has to be caught here, or the promise below would not be completed and the
            // caller would get no result.
            try {
                result = evaluate(answer.body, own);
            } catch (const AppError &e) {
                result = failed(e.message());
            }
        }
        promise->addResult(result);
        promise->finish();
    });
    return future;
}
