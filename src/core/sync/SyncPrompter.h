#pragma once

#include <optional>

#include <QFuture>
#include <QString>

// What a manual sync asks of the screen that started it: the password when
// the cloud session is gone, and a short message bar. Implemented by the
// screens; UI thread only.
class SyncPrompter {
public:
    virtual ~SyncPrompter() = default;
    // The typed password, or none when the user cancelled.
    virtual QFuture<std::optional<QString>> askPassword() = 0;
    virtual void showMessage(const QString &text, int milliseconds) = 0;
};
