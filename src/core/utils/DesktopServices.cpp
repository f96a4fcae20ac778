/*
 * Sends each open request to a hook when one is set and to Qt otherwise; files go through openUrl
 * as well, so one hook sees both.
 */
#include "core/utils/DesktopServices.h"

#include <QDesktopServices>

namespace {
std::function<bool(const QUrl &)> g_hook;
QList<QUrl> g_recorded;
} // namespace

bool DesktopServices::openFile(const QString &path) { return openUrl(QUrl::fromLocalFile(path)); }

bool DesktopServices::openUrl(const QUrl &url)
{
    if (g_hook)
        return g_hook(url);
    return QDesktopServices::openUrl(url);
}

void DesktopServices::setHook(std::function<bool(const QUrl &)> hook) { g_hook = std::move(hook); }

void DesktopServices::recordCalls(bool result)
{
    // Each new recording starts empty; setHook leaves the earlier list in place.
    g_recorded.clear();
    g_hook = [result](const QUrl &url) {
        g_recorded.append(url);
        return result;
    };
}

QList<QUrl> DesktopServices::recordedCalls() { return g_recorded; }
