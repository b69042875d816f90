/*
 * Puts ready-made slots into a gears module so that scripts can run on them. Assembled scripts
 * become a motion pack spec, which is written to bytes, parsed back and moved into a new slot. The
 * module is changed only after every check has passed, so a null result leaves it as it was.
 */
#include "tests/support/gear/GearSlotInstaller.h"

#include "tests/support/graphics/ArctangentFixture.h"

namespace Varnoth::Test
{

FGearModelSlot* InstallGearSlot(FGearModels& module, std::int32_t n, const FGearSlotSpec& spec)
{
    FGearMotionPackSpec motion = spec.Motion;
    if (motion.Sounds.empty())
        motion.Sounds.assign(3, FBytes{});
    if (motion.Records.empty())
        motion.Records.push_back(WriteGearRecord({}));
    TResult<FGearMotionPack> pack = ParseGearMotionPack(WriteGearMotionPack(motion));
    if (!pack)
        return nullptr;
    return InstallGearSlot(module, n, std::move(*pack), spec);
}

FGearModelSlot* InstallGearSlot(FGearModels& module, std::int32_t n, FGearMotionPack motion,
                                const FGearSlotSpec& spec)
{
    // Only an empty slot is filled, because LoadedCount goes up by one below without a look at
    // what was there.
    if (n < 0 || n >= GearModelSlotCount || module.Slot(n) != nullptr)
        return nullptr;
    auto slot = std::make_unique<FGearModelSlot>();
    BuildSkeleton(spec.Skeleton, slot->Skeleton);
    slot->ModelScale = spec.ModelScale;
    slot->Motion = std::move(motion);
    // Set after the move, which replaces the whole pack and its owner with it.
    slot->Motion.OwnerSlot = n;
    slot->SlotNumber = n;
    slot->DefaultRecord = spec.DefaultRecord;
    slot->HalfWidth = spec.HalfWidth;
    slot->HalfDepth = spec.HalfDepth;
    slot->Flags = spec.Flags;
    // Needs the skeleton and the scale set above.
    ComposeSkeletonMatrices(slot->Skeleton, slot->ModelScale);
    module.Slots[static_cast<std::size_t>(n)] = std::move(slot);
    ++module.LoadedCount;
    ++module.ChangeCounter;
    return module.Slot(n);
}

FGearScriptFixture::FGearScriptFixture() : Arctangent(MakeTestArctangentTable())
{
    Gears.Tracks.Reset(64, false);
    // The module keeps the addresses of this fixture's own table and seed, so the fixture must
    // outlive any use of the module.
    Gears.ArctangentTable = &Arctangent;
    Gears.RandomSeed = &Seed;
}

FGearModelSlot* FGearScriptFixture::Install(std::int32_t n, const std::vector<FSequenceAssembler>& scripts,
                                            std::vector<FBytes> records, FGearSlotSpec spec)
{
    // Scripts and records passed in replace those in the spec; a script's number is its place in
    // the vector.
    spec.Motion.Scripts.clear();
    for (const FSequenceAssembler& script : scripts)
    {
        TResult<FBytes> code = script.Finish();
        if (!code)
            return nullptr;
        spec.Motion.Scripts.push_back(std::move(*code));
    }
    spec.Motion.Records = std::move(records);
    return InstallGearSlot(Gears, n, spec);
}

std::int64_t FGearScriptFixture::Where(std::int32_t n, std::int32_t script) const
{
    const FGearModelSlot* slot = Gears.Slot(n);
    // Ownership is checked before the pack is read, since the reader may still point to a pack
    // that is gone.
    if (slot == nullptr || !Gears.IsOwnModel(slot->Main.Pack))
        return -1;
    const std::optional<std::uint32_t> start = slot->Main.Pack->ScriptOffset(script);
    return start ? std::int64_t{slot->Main.Position} - std::int64_t{*start} : -1;
}

} // namespace Varnoth::Test
