/*
 * Fetches the print module by name through the general module loader.
 */
#include "component/PrintModule.h"

#include "core/utils/ProgramModule.h"

PrintModule *PrintModule::load(QString *error)
{
    return ProgramModule::load<PrintModule>(QStringLiteral("kolvane_print"), error);
}
