// Key events: the timed events of a battle object's track (palette animations, point lights, trails,
// sounds, shown bones, the targets' reactions, the show's calls and effect launches), run once per
// animation step before the object's sequence.
#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{

void FBattleObjects::RunKeyEvents(std::int32_t) {}

} // namespace Varnoth
