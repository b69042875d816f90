#pragma once

// The gear shop's small owner of the gears' models: one gear in slot 1, turned a quarter and tilted a
// little, shown at the shop's texture place under a fixed light and stepped by the shop's odd vertical
// blank count, which the module's step rule turns into no step and three steps on alternate frames.

#include "core/base/Result.h"
#include "core/gear/GearModel.h"
#include "core/gear/GearModels.h"
#include "core/gear/GearShopTable.h"

#include <cstdint>
#include <memory>

namespace Varnoth
{

inline constexpr std::int32_t GearShopSlot = 1;
inline constexpr FModelPlacement GearShopPlacement{576, 0, 0, 449};
inline constexpr std::int32_t GearShopTracks = 64;
// The count the shop hands the module's step every frame unless its step mode is set.
inline constexpr std::uint32_t GearShopBlankCount = 0x801CB480;

class FGearShopModels
{
  public:
    FGearShopModels();

    // Stores the growable byte and the step mode, replaces the module with a new one that keeps the old
    // one's random seed and arctangent table, lights it with the shop's light and begins it with 64 tracks.
    FOptionalError Begin(std::uint8_t growable, std::uint8_t stepMode);
    FOptionalError Step();
    void FreeModels();

    std::unique_ptr<FGearModels> Models;
    std::uint8_t Growable = 0;
    std::uint8_t StepMode = 0;
};

// Shows the entry's gear from its loaded files in slot 1 and starts the entry's script on it. The files are
// the loader's: their motion pack moves into the slot, whose scripts go on reading it, and whatever the
// loader still holds is released on return, whatever happens.
FOptionalError LoadGearShopModel(FGearShopModels& shop, const FGearShopEntry& entry, FGearModel files);

} // namespace Varnoth
