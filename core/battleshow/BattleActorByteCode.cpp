// The battle sprite byte-code: the run loop and the commands the battle interpreter carries out itself.

#include "core/battleshow/BattleSpriteActors.h"

namespace Varnoth
{

void FBattleSpriteActors::RunSequence(FSprite&, std::int32_t mode)
{
    RunStatus = mode;
}

} // namespace Varnoth
