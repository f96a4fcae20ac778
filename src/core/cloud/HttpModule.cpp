/*
 * Loads the HTTP module by name through the shared ProgramModule loader.
 */
#include "core/cloud/HttpModule.h"

#include "core/utils/ProgramModule.h"

HttpModule *HttpModule::load(QString *error)
{
    return ProgramModule::load<HttpModule>(QStringLiteral("kolvane_http"), error);
}
