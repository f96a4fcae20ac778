// A core file that reaches up into a feature: the include rule must refuse it.
#include "core/sync/Leaky.h"

#include <QString>

#include "core/utils/AppRoot.h"
  #  include "../../features/auth/data/AuthService.h"
