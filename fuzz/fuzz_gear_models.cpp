// The gears' models over a model and motion pack from the input: the pair placed in up to three slots, then
// 256 frames of Advance with random blank counts (the shop's wrapping count among them), with scripts
// played on random slots and masks, attachments to random hosts and bones, timelines started from random
// records, slots freed and flags changed between frames, and the queues taken. Every run ends (script runs
// are bounded by the interpreter), every draw state links only its own occupied slot, every track handle
// names a track in use, and every fault is the module's.

#include "core/gear/GearModels.h"
#include "core/gear/SequenceReads.h"
#include "fuzz/FuzzReader.h"
#include "fuzz/GearFuzzing.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"

using namespace Varnoth;

namespace
{

namespace Operation
{
// Count is 8, so the remainder uses only the low three bits of the byte, and bit 7 stays free to
// choose the blank count in the same frame. Nothing has no case of its own: it falls to the
// default and the frame merely advances.
enum : std::uint32_t
{
    Play,
    Attach,
    Timeline,
    Free,
    Flags,
    StepOnly,
    Take,
    Nothing,
    Count,
};
}

// Compares the slots with what the module keeps beside them: draw states, loaded count, tracks and
// uploads. It changes nothing, so it can run after any call, even one that was refused or faulted.
void CheckModule(const FGearModels& models)
{
    std::int32_t occupied = 0;
    for (std::int32_t n = 0; n < GearModelSlotCount; ++n)
    {
        const FGearModelSlot* slot = models.Slot(n);
        const FGearSlotDrawState& state = models.DrawStates[static_cast<std::size_t>(n)];
        // An empty slot must have no links left, as they would point into a model that is gone.
        if (slot == nullptr)
        {
            FuzzCheck(state.PartsLink == nullptr && state.LitPartsLink == nullptr &&
                      state.ClothsLink == nullptr);
            continue;
        }
        ++occupied;
        // The motion pack carries its slot's number, which ties it to the place it was loaded
        // into.
        FuzzCheck(!slot->Skeleton.empty() && slot->Motion.OwnerSlot == n && models.IsOwnModel(&slot->Motion));
        // The links may be null on an occupied slot, but if set they lead to that slot's own data,
        // never to another's.
        FuzzCheck(state.PartsLink == nullptr || state.PartsLink == slot->Parts.get());
        FuzzCheck(state.ClothsLink == nullptr || state.ClothsLink == &slot->Cloths);
        for (const FBone& bone : slot->Skeleton)
            for (const std::int16_t handle : {bone.RotationTrack, bone.TranslationTrack, bone.ScaleTrack})
                FuzzCheck(handle == NoTrack ||
                          (models.Tracks.At(handle) != nullptr && models.Tracks.At(handle)->InUse == 1));
    }
    // The slots are counted afresh, so a place or a free that forgot LoadedCount shows up here.
    FuzzCheck(occupied == models.LoadedCount && occupied <= GearModelsLoadedLimit);
    for (const FGearTextureUpload& upload : models.Uploads)
        FuzzCheck(upload.Texels.size() == std::size_t{upload.Width} * upload.Height);
    if (models.HasFault())
        FuzzCheck(models.Fault()->starts_with("the gears' models: "));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const Test::FGearAnimationFuzzInput input = Test::SplitGearAnimationFuzzInput(FByteSpan(data, size));
    // This parse only tests the input; each placing below parses again, because PlaceModel is
    // given its packs by move.
    if (!ParseGearModelPack(input.ModelPack) || !ParseGearMotionPack(input.MotionPack))
        return 0;
    FFuzzReader in{input.Operations.data(), input.Operations.size()};

    const FArctangentTable table = Test::MakeTestArctangentTable();
    // The module keeps a pointer to the seed, so the seed is declared first and outlives it.
    std::uint32_t seed = in.Long();
    FGearModels models;
    models.RandomSeed = &seed;
    Test::PrepareTestGearModels(models, table, static_cast<std::int32_t>(in.Byte() % 96));
    models.Growable = static_cast<std::uint8_t>(in.Byte() & 1);
    Test::FRecordingGearOwner owner;

    const FModelPlacement placement{std::int16_t(in.Word() & 0x3FF), std::int16_t(in.Word() & 0x3FF),
                                    std::int16_t(in.Word() & 0x3FF), std::int16_t(in.Word() & 0x3FF)};
    // One to three placings; they may draw the same slot number twice.
    const std::uint32_t places = 1 + in.Byte() % 3;
    for (std::uint32_t p = 0; p < places; ++p)
    {
        TResult<FGearModelPack> modelPack = ParseGearModelPack(input.ModelPack);
        TResult<FGearMotionPack> motionPack = ParseGearMotionPack(input.MotionPack);
        // Numbers 0 to 10 here, while the frames below also try 11.
        const std::int32_t n = static_cast<std::int32_t>(in.Byte() % 11);
        const FShortVector root{std::int16_t(in.Word()), std::int16_t(in.Word()), std::int16_t(in.Word())};
        (void)models.PlaceModel(n, std::move(modelPack).Value(), std::move(motionPack).Value(), placement,
                                root);
        // The result of the placing is ignored: a refusal is allowed, but must leave the module
        // consistent.
        CheckModule(models);
    }

    // Always runs all 256 frames, even after a fault or at the end of the input, so a faulted
    // module has to bear every further call.
    for (int frame = 0; frame < 256; ++frame)
    {
        const std::uint32_t op = in.Byte();
        const std::int32_t slot = static_cast<std::int32_t>(in.Byte() % 12);
        switch (op % Operation::Count)
        {
        case Operation::Play:
            (void)models.PlayAnimation(slot, std::int16_t(in.Word()), std::int32_t(in.Byte() % 96));
            break;
        case Operation::Attach:
            // Only an occupied slot can ride. The host number, 0 to 11, may name an empty slot or
            // the rider itself.
            if (FGearModelSlot* rider = models.Slot(slot))
            {
                rider->AttachParent = std::uint8_t(in.Byte() % 12);
                // The mask leaves 0 or 2, never 1.
                rider->AttachKind = std::uint8_t(in.Byte() & 2);
                // For 20 bones this gives -1 to 20, so both ends lie just outside a skeleton of
                // the rider's size.
                rider->AttachBone = std::int16_t(std::int32_t(in.Byte() % (rider->Skeleton.size() + 2)) - 1);
                rider->AttachOffset = {std::int16_t(in.Word()), std::int16_t(in.Word()),
                                       std::int16_t(in.Word())};
            }
            break;
        case Operation::Timeline:
            // The record look-up and the timeline start are called directly, so the fault is
            // tested here first.
            if (FGearModelSlot* record = models.Slot(slot); record != nullptr && !models.HasFault())
            {
                bool repeat = false;
                const FModelRecord found = FindModelRecord(models, &record->Motion, record->DefaultRecord,
                                                           std::int32_t(in.Byte()), repeat);
                StartGearTimeline(models, *record, found, (in.Byte() & 1) != 0);
            }
            break;
        case Operation::Free:
            // Called for empty slots too, and for numbers that were never placed.
            models.FreeModel(slot);
            break;
        case Operation::Flags:
            if (FGearModelSlot* flagged = models.Slot(slot))
            {
                // Flags 0x05 set Animated and ScaledBones and clear FloorFree.
                const std::uint32_t flags = in.Byte();
                flagged->Animated = std::uint8_t(flags & 1);
                flagged->FloorFree = std::uint8_t((flags >> 1) & 1);
                flagged->ScaledBones = std::uint8_t((flags >> 2) & 1);
                flagged->FloorHeight = std::int16_t(in.Word());
                flagged->StartedWith = std::uint16_t(in.Word());
            }
            break;
        case Operation::StepOnly:
            (void)models.StepFrame();
            break;
        case Operation::Take:
            // The queues are taken only here and after the loop, so the work of several frames can
            // be waiting in them when CheckModule looks.
            owner.Take(models);
            break;
        default:
            break;
        }
        // Checked before and after Advance, so a failure shows which of the two broke the state.
        CheckModule(models);
        // Mostly short frames; now and then any count, the shop's wrapping one among them.
        const std::int32_t blanks = (op & 0x80) != 0 ? in.Signed() : std::int32_t(in.Byte() % 8);
        (void)models.Advance(blanks);
        CheckModule(models);
    }
    owner.Take(models);
    models.FreeAllModels();
    // With every slot empty, the loaded count must be back to 0 and all links null.
    CheckModule(models);
    return 0;
}
