/*
 * Loads the keychain module by name through the shared ProgramModule loader.
 */
#include "core/cloud/KeychainModule.h"

#include "core/utils/ProgramModule.h"

KeychainModule *KeychainModule::load(QString *error)
{
    return ProgramModule::load<KeychainModule>(QStringLiteral("kolvane_keychain"), error);
}
