#pragma once

#include <mutex>

#include <QLibrary>
#include <QString>

#include "core/utils/AppError.h"

// For libraries loaded at run time: fills a function pointer from the
// library's symbol of that name; false when the library lacks it.
template <typename F>
bool resolveSymbol(QLibrary &lib, F &slot, const char *name)
{
    slot = reinterpret_cast<F>(lib.resolve(name));
    return slot != nullptr;
}

// A table of a library's functions, filled once, on first use, from the
// library load() opens; resolve() fills the table's slots. Every call after a
// failure throws its text, which what (the library's name for the user) begins.
template <typename Table, typename Load, typename Resolve>
const Table &loadedLibrary(const QString &what, Load load, Resolve resolve)
{
    static Table table;
    static QString failure;
    static std::once_flag once;
    std::call_once(once, [&] {
        static QLibrary lib;
        if (!load(lib))
            failure = what + QStringLiteral(" could not be loaded: ") + lib.errorString();
        else if (!resolve(lib, table))
            failure = what + QStringLiteral(" is missing functions: ") + lib.errorString();
    });
    if (!failure.isEmpty())
        throw AppError(failure);
    return table;
}
