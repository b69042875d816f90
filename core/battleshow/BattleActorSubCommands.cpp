// The battle sprite byte-code's sub-commands 1 to 107 (commands 0xC3, 0xE8, 0xEC and 0xF9).

#include "core/battleshow/BattleSpriteActors.h"

namespace Varnoth
{

void FBattleSpriteActors::RunSubCommand(FSprite&, std::uint32_t, const FActorOperands&) {}

} // namespace Varnoth
