/*
 * Loads a Qt plugin and returns its root object, or null with the loader's reason.
 */
#include "core/utils/ProgramModule.h"

#include <QPluginLoader>

QObject *ProgramModule::instance(const QString &name, QString *error)
{
    auto *loader = new QPluginLoader(name);
    QObject *object = loader->instance();
    if (!object && error)
        *error = loader->errorString();
    return object;
}
