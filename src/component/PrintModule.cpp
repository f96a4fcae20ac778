#include "component/PrintModule.h"

#include <QPluginLoader>

PrintModule *PrintModule::load(QString *error)
{
    // Loaded once and never unloaded; a failed load is not tried again.
    static QPluginLoader *loader = new QPluginLoader(QStringLiteral("kolvane_print"));
    static PrintModule *module = qobject_cast<PrintModule *>(loader->instance());
    if (!module && error)
        *error = loader->errorString();
    return module;
}
