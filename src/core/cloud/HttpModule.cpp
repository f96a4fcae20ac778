#include "core/cloud/HttpModule.h"

#include <QPluginLoader>

namespace {

struct LoadedModule {
    HttpModule *module = nullptr;
    QString error;
};

LoadedModule loadModule()
{
    // Never unloaded: transports and connections made by it live to the end.
    auto *loader = new QPluginLoader(QStringLiteral("kolvane_http"));
    LoadedModule loaded;
    loaded.module = qobject_cast<HttpModule *>(loader->instance());
    if (!loaded.module)
        loaded.error = loader->errorString();
    return loaded;
}

} // namespace

HttpModule *HttpModule::load(QString *error)
{
    static const LoadedModule loaded = loadModule();
    if (!loaded.module && error)
        *error = loaded.error;
    return loaded.module;
}
