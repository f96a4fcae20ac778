#pragma once

#include <QVariant>
#include <QVariantMap>

#include "core/utils/AccessRules.h"

// The main window's view of the current user's permissions: the stored map
// with its section keys, and the shell's visibility rule that the sidebar,
// the home page and the page router share. The rules themselves live in
// AccessRules. Pure; any thread.
namespace PermissionUtils {

// The stored map (see AccessRules::decodePermissions) with section keys
// added; a decode failure writes a console line and gives an empty map.
QVariantMap parsePermissions(const QVariant &raw);

// "principal" and "developer" (exactly so written) see everything; anyone
// else needs the boolean true under the key.
using AccessRules::canSee;

} // namespace PermissionUtils
