#include "core/cloud/NetworkStatus.h"

#include <QNetworkInformation>

NetworkStatus &NetworkStatus::instance()
{
    static NetworkStatus *status = new NetworkStatus();
    return *status;
}

NetworkStatus::NetworkStatus()
{
    m_hasBackend = QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()
                   && QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability);
    if (m_hasBackend) {
        connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                &NetworkStatus::reachabilityChanged);
    }
    m_lastOnline = isOnline();
}

bool NetworkStatus::isOnline() const
{
    if (m_override)
        return *m_override;
    if (!m_hasBackend)
        return true;
    return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void NetworkStatus::setOverride(std::optional<bool> online)
{
    m_override = online;
    reachabilityChanged();
}

void NetworkStatus::reachabilityChanged()
{
    const bool online = isOnline();
    if (online == m_lastOnline)
        return;
    m_lastOnline = online;
    emit onlineChanged(online);
}
