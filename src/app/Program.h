#pragma once

#include <functional>

#include "core/cloud/CloudClient.h"

class DatabaseHelper;
class KolvaneApp;

// What a test program adds to a run of the real program; the program itself
// passes none. Each is called on the UI thread.
struct StartHooks {
    // The cloud to use instead of the packaged configuration's; the session
    // then stays in memory, never in the machine's keychain.
    std::function<void(CloudClient::Options &options)> cloud;
    // Before the window is made, the database open and empty of screens.
    std::function<void(DatabaseHelper &db)> prepare;
    // Once the window has begun choosing its first screen, just before the event loop runs.
    std::function<void(KolvaneApp &window, CloudClient &cloud)> started;
};

// The program from its start to its end: the exit code for main().
int runProgram(int argc, char *argv[], const StartHooks &hooks = {});
