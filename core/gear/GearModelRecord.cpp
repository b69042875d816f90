#include "core/gear/GearModelRecord.h"

#include "core/base/Bytes.h"

#include <optional>

namespace Varnoth
{
namespace
{

// The length of an opening command, or 0 for a code that ends them.
std::uint32_t OpeningCommandLength(std::uint8_t code) noexcept
{
    switch (code)
    {
    case 10:
    case 12:
    case 16:
    case 72:
    case 74:
        return 2;
    case 35:
    case 93:
    case 100:
        return 4;
    default:
        return 0;
    }
}

} // namespace

FGearModelRecord ReadGearModelRecord(const FGearMotionPack& pack)
{
    FGearModelRecord record;
    const std::optional<std::uint32_t> script = pack.ScriptOffset(0);
    if (!script)
        return record;
    const std::uint64_t size = pack.Bytes.size();
    std::uint64_t at = *script;
    for (int command = 0; command < MaxGearOpeningCommands; ++command)
    {
        const std::uint64_t remaining = at <= size ? size - at : 0;
        if (remaining < 2)
            return record;
        const std::uint8_t* bytes = pack.Bytes.data() + at;
        const std::uint8_t code = bytes[0];
        const std::uint32_t length = OpeningCommandLength(code);
        if (length == 0)
        {
            record.EndsAt97 = code == 97 ? 1 : 0;
            return record;
        }
        if (remaining < length)
            return record;
        if (code == 35)
            record.HiddenParts.push_back({LoadI16Le(bytes + 2), static_cast<std::uint8_t>(bytes[1] & 1),
                                          static_cast<std::uint8_t>(bytes[1] >> 7)});
        else if (code == 93)
            record.BoneModes.push_back({LoadI16Le(bytes + 2), bytes[1]});
        at += length;
    }
    return record;
}

void SetBoneVisibleBelow(FSkeleton& skeleton, std::int32_t bone, std::uint8_t visible, bool below)
{
    if (bone < 0 || static_cast<std::uint64_t>(bone) >= skeleton.size())
        return;
    const auto b = static_cast<std::size_t>(bone);
    if (!below)
    {
        skeleton[b].Shown = visible;
        return;
    }
    // The console recurses down the children here; a long chain of bones would overflow the stack.
    for (const std::uint32_t i : BoneSubtree(skeleton, b))
        skeleton[i].Shown = visible;
}

void ApplyHiddenParts(const FGearModelRecord& record, FSkeleton& skeleton)
{
    // The bone itself, then every later bone whose parent it is with everything under that one: the same
    // walk as setting the bone with the bones below.
    for (const FGearHiddenPart& part : record.HiddenParts)
        SetBoneVisibleBelow(skeleton, part.Bone, part.Visible, part.Below != 0);
    for (const FGearBoneMode& mode : record.BoneModes)
        if (mode.Bone >= 0 && static_cast<std::uint64_t>(mode.Bone) < skeleton.size())
            skeleton[static_cast<std::size_t>(mode.Bone)].DrawKind = static_cast<std::int16_t>(mode.Mode);
}

} // namespace Varnoth
