#pragma once

// Gear slots installed straight into the gears' module for tests and fuzz targets, as a placed model holds
// them before its first script starts: a skeleton, a motion pack (from the motion pack writer or given),
// the header's values and the loaded count, with the matrices composed once. No textures, parts, cloths
// or lit parts.

#include "core/gear/GearModels.h"
#include "core/graphics/FixedAngle.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/SequenceAssembler.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

struct FGearSlotSpec
{
    // Table entries (part, parent): bone 0 is the root, bone i entry i - 1.
    std::vector<std::uint32_t> Skeleton = {GearSkeletonEntry(0, GearNoParent), GearSkeletonEntry(1, 0)};
    // Three empty sound sections when it has none, and an animation bank of one empty record (a bank holds
    // at least one).
    FGearMotionPackSpec Motion = {};
    std::int16_t ModelScale = 4096;
    std::uint8_t DefaultRecord = 0;
    std::int16_t HalfWidth = 0;
    std::int16_t HalfDepth = 0;
    std::int16_t Flags = 0;
};

// Slot n of the module; null when n is past 9, the slot is occupied or the motion pack does not read.
FGearModelSlot* InstallGearSlot(FGearModels& module, std::int32_t n, const FGearSlotSpec& spec);
FGearModelSlot* InstallGearSlot(FGearModels& module, std::int32_t n, FGearMotionPack motion,
                                const FGearSlotSpec& spec = {});

// A gears' module for script runs: a pool of 64 tracks, the test arctangent table and a random seed of its
// own; slots installed from assembled scripts.
struct FGearScriptFixture
{
    FGearScriptFixture();
    FGearScriptFixture(const FGearScriptFixture&) = delete;
    FGearScriptFixture& operator=(const FGearScriptFixture&) = delete;

    // Slot n with these scripts (0, 1, ...) and animation records; null as InstallGearSlot, or when a script
    // does not assemble.
    FGearModelSlot* Install(std::int32_t n, const std::vector<FSequenceAssembler>& scripts,
                            std::vector<FBytes> records = {}, FGearSlotSpec spec = {});
    // Where slot n's script stands: its main reader's position from the start of script `script` of the
    // pack it reads; -1 when the slot is empty or runs nothing (or the pack is gone).
    std::int64_t Where(std::int32_t n, std::int32_t script = 0) const;

    FArctangentTable Arctangent;
    std::uint32_t Seed = 0x2545F491;
    FGearModels Gears;
};

} // namespace Varnoth::Test
