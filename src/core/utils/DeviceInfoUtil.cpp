/*
 * Answers with the version compiled in through KOLVANE_VERSION, or a fixed one when that is
 * undefined or empty.
 */
#include "core/utils/DeviceInfoUtil.h"

QString DeviceInfoUtil::getAppVersion()
{
#ifdef KOLVANE_VERSION
    const QString version = QStringLiteral(KOLVANE_VERSION);
    if (!version.isEmpty())
        return version;
#endif
    return QStringLiteral("1.0.0");
}
