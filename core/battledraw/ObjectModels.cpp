#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{
} // namespace Varnoth
