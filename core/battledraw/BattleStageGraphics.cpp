#include "core/battledraw/BattleStageGraphics.h"

namespace Varnoth
{
} // namespace Varnoth
