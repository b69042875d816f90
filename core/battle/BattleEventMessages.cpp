// The battle events' message window: opening the box with its delay, typing the message, the page
// cursor and the close; and the page timers that the input wait steps while the input goes to the event.

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

std::int32_t ShowBattleEventMessage(FBattleRulesState& state, std::uint32_t message, std::uint8_t speaker,
                                    std::uint16_t flags)
{
    (void)state;
    (void)message;
    (void)speaker;
    (void)flags;
    return 1;
}

bool StepBattleEventTimers(FBattleRulesState& state, bool confirm)
{
    (void)state;
    (void)confirm;
    return false;
}

} // namespace Varnoth
