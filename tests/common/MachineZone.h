#pragma once

// The machine's zone set to `zone` for a scope, for the program (Qt) and
// SQLite alike; the previous zone comes back when it goes out of scope.

#include <ctime>

#include <QByteArray>
#include <QtGlobal>

class MachineZone
{
public:
    explicit MachineZone(const QByteArray &zone) : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~MachineZone()
    {
        if (m_previous.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_previous);
        tzset();
    }
    MachineZone(const MachineZone &) = delete;
    MachineZone &operator=(const MachineZone &) = delete;

private:
    QByteArray m_previous;
};
