#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QWidget;
struct UpdateResult;

// The update flow of the "System Updates" tile: check, offer, and hand over
// to the updater program that lies beside this one. UI thread only.
class UpdateHandler {
public:
    // Runs the whole flow over the calling screen; returns at once.
    static void startUpdateFlow(QWidget *context);

    // The updater's full path: beside the running program, never looked up on PATH.
    static QString updaterPath();

    // Seams for tests: how a detached program is started and how the program ends.
    using Starter = std::function<bool(const QString &program, const QStringList &arguments)>;
    static void setProcessStarter(Starter starter);
    static void setExitHandler(std::function<void(int)> exitHandler);

    // Parts of the flow, reachable for tests.
    static void showNewVersionDialog(QWidget *context, const UpdateResult &result);
    static void executeDownload(QWidget *context, const QString &patchUrl);
    static void showToast(QWidget *context, const QString &text);
};
