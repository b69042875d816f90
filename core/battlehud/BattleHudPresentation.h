#pragma once

// The creator of the Battle program host's presentation: the HUD built over the game's HUD data with the
// host's HUD links and start record, the battle event program's portraits and the console context's
// notice list, then the show's side with that HUD. Without HUD data the show plays without a HUD.

#include "core/battle/BattlePresentation.h"

namespace Varnoth
{

FBattlePresentationCreator MakeBattlePresentationCreator();

} // namespace Varnoth
