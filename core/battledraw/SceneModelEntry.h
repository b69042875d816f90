#pragma once

// The 3-D enemies of a battle scene: a model entry of the scene's graphics (its motion pack at its data
// offset, its model pack at its image set offset) becomes the battle objects of every enemy slot that
// shows it. Later model entries that share the entry's model (their image set offset names it) are
// folded into it first, so that all its slots share one model and its cached motion.

#include "core/battle/BattleSceneGraphics.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

class FBattleObjects;

// The combatant slots whose objects were made, in order, and whether an entry's data ran past the file.
struct FSceneModelResult
{
    std::array<std::uint8_t, 8> Slots{};
    std::int32_t Count = 0;
    std::uint8_t Error = 0;

    friend constexpr bool operator==(const FSceneModelResult&, const FSceneModelResult&) = default;
};

// Makes the objects of entry i for the enemy slots (3-10) whose sprite index byte is i, the models' images
// at (column, 256). `slotBytes` are the 11 combatant slots' sprite index bytes; slots of a shared entry
// are renumbered to i.
FSceneModelResult LoadSceneModelEntry(FBattleObjects& objects, const FBattleSceneGraphics& graphics,
                                      std::int32_t entry, std::int16_t column,
                                      std::array<std::uint8_t, 11>& slotBytes);

} // namespace Varnoth
