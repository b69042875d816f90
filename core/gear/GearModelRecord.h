#pragma once

// A gear's model record: the opening commands of its script 0, which set the model up before anything
// plays (which parts are hidden, which bones draw in a special mode). The field's gear drawing reads them
// once when it loads a gear and applies them to the gear's skeleton when it builds the performer and
// when it poses the gear.
//
// The opening commands, from script 0's position in the motion pack, each led by its code byte:
//   10, 12, 16, 72, 74  2 bytes, stepped over
//   35                  4 bytes: a hidden part; byte 1 the flags (bit 0 visible, bit 7 the bones below
//                       too), bytes 2-3 the bone (little-endian, signed)
//   93                  4 bytes: a bone mode; byte 1 the mode, bytes 2-3 the bone
//   100                 4 bytes, stepped over
//   anything else       ends them (97 is the end the game's scripts use)

#include "core/gear/GearMotionPack.h"
#include "core/gear/Skeleton.h"

#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FGearHiddenPart
{
    std::int16_t Bone = 0;
    std::uint8_t Visible = 0; // 0 or 1
    std::uint8_t Below = 0;   // 1: every bone below the bone too

    friend bool operator==(const FGearHiddenPart&, const FGearHiddenPart&) = default;
};

struct FGearBoneMode
{
    std::int16_t Bone = 0;
    std::uint16_t Mode = 0; // 0-255 as read

    friend bool operator==(const FGearBoneMode&, const FGearBoneMode&) = default;
};

struct FGearModelRecord
{
    std::vector<FGearHiddenPart> HiddenParts;
    std::vector<FGearBoneMode> BoneModes;
    std::uint8_t EndsAt97 = 0; // 1 when the opening commands stopped at command 97

    friend bool operator==(const FGearModelRecord&, const FGearModelRecord&) = default;
};

// The most opening commands read; a script that has more is cut there, as the console's loop is.
inline constexpr int MaxGearOpeningCommands = 64;

// Script 0's opening commands. A pack without script 0 gives an empty record; the run stops without
// 97 when fewer than two bytes remain before a command, when a command is cut short by the pack's end,
// and after 64 commands.
FGearModelRecord ReadGearModelRecord(const FGearMotionPack& pack);

// Each hidden part in order, then each bone mode in order (the mode into the bone's draw kind); an
// entry naming a bone outside the skeleton changes nothing.
void ApplyHiddenParts(const FGearModelRecord& record, FSkeleton& skeleton);

// The bone's shown flag, and with `below` that of every bone under it; nothing for a bone outside the
// skeleton. Only bones placed after their parent are reached.
void SetBoneVisibleBelow(FSkeleton& skeleton, std::int32_t bone, std::uint8_t visible, bool below);

} // namespace Varnoth
