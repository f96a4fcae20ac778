#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QUrl>

// "Open with the default program" for files and web addresses,
// behind a seam so that tests record the call instead of starting a program.
// UI thread only.
class DesktopServices {
public:
    // Each returns whether the system (or the test hook) accepted the request.
    static bool openFile(const QString &path);
    static bool openUrl(const QUrl &url);

    // Tests: every request goes to this function instead of the system;
    // an empty function restores the system.
    static void setHook(std::function<bool(const QUrl &)> hook);
    // Tests: a hook that records each request and answers `result`.
    static void recordCalls(bool result = true);
    static QList<QUrl> recordedCalls();
};
