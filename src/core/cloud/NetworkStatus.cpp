/*
 * Tells whether the machine is online and signals changes. An override wins over the platform's
 * report, and without a reachability backend the answer is online.
 */
#include "core/cloud/NetworkStatus.h"

#include "core/cloud/HttpModule.h"

NetworkStatus &NetworkStatus::instance()
{
    static NetworkStatus *status = new NetworkStatus();
    return *status;
}

NetworkStatus::NetworkStatus()
{
    // Without the network module nothing could be sent anyway; the cloud call says why.
    m_module = HttpModule::load();
    m_hasBackend = m_module && m_module->watchReachability(this, [this] { reachabilityChanged(); });
    // Taken after m_hasBackend is set, since isOnline() reads it; later changes are compared with
    // this value.
    m_lastOnline = isOnline();
}

bool NetworkStatus::isOnline() const
{
    if (m_override)
        return *m_override;
    if (!m_hasBackend)
        return true;
    return !m_module->reportsDisconnected();
}

void NetworkStatus::setOverride(std::optional<bool> online)
{
    m_override = online;
    reachabilityChanged();
}

void NetworkStatus::reachabilityChanged()
{
    const bool online = isOnline();
    // Repeated reports of the same state emit nothing.
    if (online == m_lastOnline)
        return;
    m_lastOnline = online;
    emit onlineChanged(online);
}
