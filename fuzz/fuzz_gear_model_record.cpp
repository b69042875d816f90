// A gear's model record read from a motion pack of the input (its bytes read as a pack, or, when they do
// not make one, as a script 0 at their start), then applied to a skeleton of the input's parents, any
// value included: a bone naming itself, a later bone or none. The record holds at most 64 commands' entries
// of 0/1 flags, and the skeleton ends as a plain recursion down the bones leaves it, its parents unchanged.

#include "core/gear/GearModelRecord.h"
#include "fuzz/GearFuzzing.h"
#include "tests/support/gear/GearRecordFixtures.h"

using namespace Varnoth;

namespace
{

// The console's walk, recursive: the skeleton is small enough here.
void ShowBelow(FSkeleton& skeleton, std::int32_t bone, std::uint8_t visible, bool below)
{
    if (bone < 0 || static_cast<std::size_t>(bone) >= skeleton.size())
        return;
    skeleton[static_cast<std::size_t>(bone)].Shown = visible;
    if (!below)
        return;
    for (std::size_t i = static_cast<std::size_t>(bone) + 1; i < skeleton.size(); ++i)
        if (skeleton[i].Parent == bone)
            ShowBelow(skeleton, static_cast<std::int32_t>(i), visible, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const Test::FGearModelRecordFuzzInput input = Test::SplitGearModelRecordFuzzInput(FByteSpan(data, size));
    TResult<FGearMotionPack> parsed = ParseGearMotionPack(input.Pack);
    FGearMotionPack pack;
    if (parsed)
        pack = std::move(*parsed);
    else
    {
        pack.Bytes = input.Pack;
        pack.ScriptTable = {0, 0};
    }

    const FGearModelRecord record = ReadGearModelRecord(pack);
    FuzzCheck(record.HiddenParts.size() + record.BoneModes.size() <= MaxGearOpeningCommands);
    FuzzCheck(record.EndsAt97 <= 1);
    for (const FGearHiddenPart& part : record.HiddenParts)
        FuzzCheck(part.Visible <= 1 && part.Below <= 1);
    for (const FGearBoneMode& mode : record.BoneModes)
        FuzzCheck(mode.Mode <= 255);

    FSkeleton skeleton = Test::MakeSkeletonOfParents(input.Parents);
    FSkeleton expected = skeleton;
    ApplyHiddenParts(record, skeleton);
    for (const FGearHiddenPart& part : record.HiddenParts)
        ShowBelow(expected, part.Bone, part.Visible, part.Below != 0);
    for (const FGearBoneMode& mode : record.BoneModes)
        if (mode.Bone >= 0 && static_cast<std::size_t>(mode.Bone) < expected.size())
            expected[static_cast<std::size_t>(mode.Bone)].DrawKind = static_cast<std::int16_t>(mode.Mode);
    FuzzCheck(skeleton == expected);
    return 0;
}
