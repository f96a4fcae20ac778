#pragma once

#include <exception>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QString>

#include "core/utils/AppError.h"

// Runs the event loop until the future is done (ten seconds at most) and
// gives its error text, or "" when it succeeded.
inline QString settle(QFuture<void> future)
{
    QElapsedTimer timer;
    timer.start();
    while (!future.isFinished() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!future.isFinished())
        return QStringLiteral("timed out");
    try {
        future.waitForFinished();
    } catch (const std::exception &) {
        return errorText(std::current_exception());
    }
    return {};
}
