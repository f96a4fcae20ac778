#pragma once

#include <optional>

#include <QObject>

class HttpModule;

// Whether the machine has a network connection, from Qt's network information
// where the platform has a backend. Without a backend, or while the backend
// cannot tell, the machine counts as connected and the cloud call itself
// finds out. Only a reported disconnection counts as offline: a local-only
// network may still reach a cloud service on that network. UI thread only.
class NetworkStatus : public QObject {
    Q_OBJECT
public:
    static NetworkStatus &instance();

    bool isOnline() const;
    bool hasBackend() const { return m_hasBackend; }

    // Tests: force the answer; std::nullopt returns to the platform's.
    void setOverride(std::optional<bool> online);

signals:
    void onlineChanged(bool online);

private:
    NetworkStatus();
    void reachabilityChanged();

    HttpModule *m_module = nullptr;
    bool m_hasBackend = false;
    std::optional<bool> m_override;
    bool m_lastOnline = true;
};
