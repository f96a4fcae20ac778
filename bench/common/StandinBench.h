#pragma once

// The main() of a benchmark that talks to the cloud stand-in: starts it on
// loopback, signs the seed's principal in and runs the registered benchmarks
// with that client. Header-only.

#include <cstdio>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "common/CloudStandin.h"
#include "core/cloud/CloudClient.h"

inline int runWithStandin(int argc, char **argv, int requestTimeoutMs, CloudClient *&client)
{
    if (qEnvironmentVariableIsEmpty("KOLVANE_SOURCE_DIR"))
        qputenv("KOLVANE_SOURCE_DIR", KOLVANE_DEFAULT_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("KOLVANE_BINARY_DIR"))
        qputenv("KOLVANE_BINARY_DIR", KOLVANE_DEFAULT_BINARY_DIR);
    QCoreApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(KOLVANE_MODULE_DIR));

    CloudStandin standin;
    if (!standin.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(standin.errorString()));
        return 1;
    }
    CloudClient cloud(standin.clientOptions(requestTimeoutMs), nullptr);
    auto signIn = cloud.signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword());
    if (!waitFor(signIn) || !cloud.currentSession()) {
        std::fprintf(stderr, "sign-in to the stand-in failed\n");
        return 1;
    }
    client = &cloud;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    client = nullptr;
    return 0;
}
