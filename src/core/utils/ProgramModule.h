#pragma once

#include <utility>

#include <QObject>
#include <QString>

// The program's own modules (kolvane_http, kolvane_print), built beside it and
// loaded at their first use, with Qt's version checks, from beside the program
// and Qt's library paths only. Loaded once and never unloaded: what a module
// makes lives to the end; a failed load is not tried again. Thread-safe.
namespace ProgramModule {

// The module's object, or nullptr with the reason in *error. Not kept.
QObject *instance(const QString &name, QString *error);

template <typename Interface>
Interface *load(const QString &name, QString *error)
{
    static const std::pair<Interface *, QString> loaded = [&name] {
        QString why;
        auto *module = qobject_cast<Interface *>(instance(name, &why));
        return std::pair<Interface *, QString>(module, why);
    }();
    if (!loaded.first && error)
        *error = loaded.second;
    return loaded.first;
}

} // namespace ProgramModule
