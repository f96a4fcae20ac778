#pragma once

#include <QString>

// Facts about this program and machine. Safe on any thread.
class DeviceInfoUtil {
public:
    // The program's version, the one the update check compares ("1.0.0" when unknown).
    static QString getAppVersion();
};
