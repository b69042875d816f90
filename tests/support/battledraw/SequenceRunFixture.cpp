/*
 * Assembles sequences into a motion pack by writing the pack's bytes and parsing them again, then
 * sets up objects that run it. AddPack comes first, since MakeSlot needs the pointer it returns.
 * Once a slot is made, Where tells how far its main reader stands from a sequence's start. A
 * sequence or pack that cannot be built throws, which ends the test's setup at that point.
 */
#include "tests/support/battledraw/SequenceRunFixture.h"

#include "core/base/Result.h"
#include "tests/support/gear/GearFileWriters.h"

#include <stdexcept>
#include <utility>

namespace Varnoth::Test
{

FGearMotionPack MakeSequenceMotionPack(const std::vector<FSequenceAssembler>& sequences,
                                       const std::vector<FBytes>& records)
{
    FGearMotionPackSpec spec;
    spec.Records = records.empty() ? std::vector<FBytes>{FBytes(24, 0)} : records;
    for (const FSequenceAssembler& code : sequences)
    {
        TResult<FBytes> bytes = code.Finish();
        if (!bytes)
            throw std::runtime_error(std::string("a test sequence does not assemble: ").append(bytes.ErrorText()));
        spec.Scripts.push_back(std::move(bytes).Value());
    }
    spec.Sounds = {FBytes{}, FBytes{}, FBytes{}};
    TResult<FGearMotionPack> pack = ParseGearMotionPack(WriteGearMotionPack(spec));
    if (!pack)
        throw std::runtime_error(std::string("a test motion pack does not parse: ").append(pack.ErrorText()));
    return std::move(pack).Value();
}

std::string ObjectsFault(std::string_view message)
{
    return std::string(BattleObjectsModuleName) + ": " + std::string(message);
}

FGearMotionPack* FSequenceRunFixture::AddPack(const std::vector<FSequenceAssembler>& sequences,
                                              const std::vector<FBytes>& records)
{
    return Objects.AddMotionRecord(MakeSequenceMotionPack(sequences, records));
}

FBattleObject& FSequenceRunFixture::MakeSlot(std::int32_t n, FGearMotionPack* motion, std::size_t bones)
{
    FBattleObject& object = Objects.Slots[static_cast<std::size_t>(n)].Make();
    object.Sequence.OwnNumber = static_cast<std::uint8_t>(n);
    object.ModelScale = 4096;
    // At least one bone is needed, because the root at index 0 is written below even when 0 bones
    // are asked for.
    object.Skeleton.resize(bones == 0 ? 1 : bones);
    for (std::size_t b = 0; b < object.Skeleton.size(); ++b)
    {
        FBone& bone = object.Skeleton[b];
        bone.World = FFixedTransform::Identity();
        bone.Index = static_cast<std::uint16_t>(b);
        bone.Parent = b == 0 ? std::int16_t{-1} : std::int16_t{0};
    }
    // The root's Index holds the bone count, replacing the 0 the loop gave it: three bones end up
    // with 3, 1, 2.
    object.Skeleton[0].Index = static_cast<std::uint16_t>(object.Skeleton.size());
    object.Motion = motion;
    return object;
}

FBattleObject& FSequenceRunFixture::Slot(std::int32_t n)
{
    return *Objects.Slots[static_cast<std::size_t>(n)];
}

std::int64_t FSequenceRunFixture::Where(std::int32_t n, std::int32_t s)
{
    const FSequenceReader& main = Slot(n).Sequence.Main;
    // An offset means something only within the slot's own pack, hence the pointer comparison. In
    // that pack, a reader at 44 in a sequence starting at 40 gives 4.
    if (main.Pack == nullptr || main.Pack != Slot(n).Motion)
        return -1;
    return std::int64_t{main.Position} - *main.Pack->ScriptOffset(s);
}

// The pack must not be null and must have a sequence s, as its offset is dereferenced directly.
FSequenceReader SequenceEntry(FGearMotionPack* pack, std::int32_t s)
{
    return {pack, *pack->ScriptOffset(s)};
}

} // namespace Varnoth::Test
