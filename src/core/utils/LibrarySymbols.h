#pragma once

#include <QLibrary>

// For libraries loaded at run time: fills a function pointer from the
// library's symbol of that name; false when the library lacks it.
template <typename F>
bool resolveSymbol(QLibrary &lib, F &slot, const char *name)
{
    slot = reinterpret_cast<F>(lib.resolve(name));
    return slot != nullptr;
}
