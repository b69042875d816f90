#include "core/battledraw/BattleModelObject.h"

namespace Varnoth
{
} // namespace Varnoth
