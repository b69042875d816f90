// Runs gear scripts of a motion pack from the input: one to four slots installed with copies of it (the
// skeleton of the input's model pack when that reads, else three bones), then starts, runs with random
// event bits and frames, frees and the module's values set at random. Every run ends within its bounds
// (no run left in progress, no more steps than a run may take), every handle a bone keeps names a track in
// use, and a run's copy requests stay within its steps.

#include "core/gear/GearModels.h"
#include "core/gear/GearScriptTable.h"
#include "fuzz/FuzzReader.h"
#include "fuzz/GearFuzzing.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/GearSlotInstaller.h"

using namespace Varnoth;

namespace
{

namespace Operation
{
enum : std::uint32_t
{
    Start,
    Run,
    Free,
    Values,
    Count,
};
}

void CheckSlots(const FGearModels& gears)
{
    FuzzCheck(gears.ScriptDepth == 0 && gears.ScriptSteps <= GearScriptStepLimit);
    FuzzCheck(gears.CopyRequests.size() <= static_cast<std::size_t>(GearScriptStepLimit));
    for (std::int32_t n = 0; n < GearModelSlotCount; ++n)
        if (const FGearModelSlot* slot = gears.Slot(n))
        {
            for (const FBone& bone : slot->Skeleton)
                for (const std::int16_t handle : {bone.RotationTrack, bone.TranslationTrack, bone.ScaleTrack})
                    FuzzCheck(handle == NoTrack ||
                              (gears.Tracks.At(handle) != nullptr && gears.Tracks.At(handle)->InUse == 1));
        }
}

// Event bits as the frame step gives them, and now and then any 32 bits.
std::int32_t EventBits(FFuzzReader& in)
{
    const std::uint32_t choice = in.Byte();
    if (choice < 16)
        return in.Signed();
    if (choice < 32)
        return -1;
    return static_cast<std::int32_t>(in.Word() & 0x707);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const Test::FGearAnimationFuzzInput input = Test::SplitGearAnimationFuzzInput(FByteSpan(data, size));
    TResult<FGearMotionPack> motion = ParseGearMotionPack(input.MotionPack);
    if (!motion)
        return 0;
    Test::FGearSlotSpec spec;
    if (TResult<FGearModelPack> model = ParseGearModelPack(input.ModelPack))
    {
        spec.Skeleton = model->Skeleton;
        spec.ModelScale = model->Header.ModelScale;
        spec.DefaultRecord = model->Header.DefaultRecord;
        spec.HalfWidth = model->Header.HalfWidth;
        spec.HalfDepth = model->Header.HalfDepth;
        spec.Flags = model->Header.Flags;
    }
    FFuzzReader in{input.Operations.data(), input.Operations.size()};

    Test::FGearScriptFixture f;
    FGearModels& gears = f.Gears;
    f.Seed = in.Long();
    if ((in.Byte() & 1) != 0)
        gears.RandomSeed = nullptr;
    const std::uint32_t slots = 1 + in.Byte() % 4;
    for (std::uint32_t n = 0; n < slots; ++n)
        FuzzCheck(Test::InstallGearSlot(gears, static_cast<std::int32_t>(n), *motion, spec) != nullptr);

    for (int op = 0; op < 48 && !in.Empty() && !gears.HasFault(); ++op)
    {
        switch (in.Byte() % Operation::Count)
        {
        case Operation::Start:
        {
            const std::int32_t slot = static_cast<std::int32_t>(in.Byte() % 12);
            const std::int32_t owner = static_cast<std::int32_t>(in.Byte() % 12);
            gears.StartScript(slot, owner, static_cast<std::int32_t>(in.Byte() % 90));
            break;
        }
        case Operation::Run:
        {
            const std::int32_t slot = static_cast<std::int32_t>(in.Byte() % 12);
            const std::int32_t bits = EventBits(in);
            gears.RunScript(slot, bits, static_cast<std::int32_t>(in.Byte() % 8) - 2);
            break;
        }
        case Operation::Free:
            gears.FreeModel(static_cast<std::int32_t>(in.Byte() % 10));
            break;
        case Operation::Values:
            gears.SlotMask = static_cast<std::int16_t>(in.Word());
            gears.CurrentSlot = static_cast<std::uint16_t>(in.Byte() % 12);
            gears.DirectPoses = static_cast<std::uint8_t>(in.Byte() & 1);
            break;
        }
        CheckSlots(gears);
        gears.CopyRequests.clear();
    }
    return 0;
}
