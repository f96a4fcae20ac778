#pragma once

// Runs each part of a bench, at each size, in a process of its own. In one
// process a part's figures depended on the parts before it: after the write
// parts, the C side's records landed on heap pages the allocator still held
// (no page faults), while the program's full list, one block of over 100 MB,
// always takes new pages from the system; the C side's time then swung 3x
// with what had run before. Header-only.

#include <cstdio>

#include <QCoreApplication>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "BenchTable.h"

// With no part named on the command line, runs `<program> <part> <size>` for
// every part and size in turn, its output in place of theirs, and returns
// true: the caller has nothing left to do. Otherwise returns false.
inline bool runPartsApart(int argc, const QStringList &parts, const QList<int> &sizes)
{
    if (argc > 1)
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kBenchPartVariable), QStringLiteral("1"));
    for (const QString &part : parts) {
        for (int size : sizes) {
            std::fflush(stdout);
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), {part, QString::number(size)});
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                std::printf("  (%s at %d rows failed: %s)\n", qPrintable(part), size, qPrintable(child.errorString()));
        }
    }
    return true;
}
