// The gear performers' pose updates over the pose test gear (gear 0, 4 or 7, with an extra pose or none)
// in up to four slots of one model set, each slot with an entry of any motion kind, position, scale,
// height offset, facing, scroll offset, displacement, clock and drawn flags, run for up to 64 frames with
// frames passed or not; the built pose set may lose its walk's, pose kind's or extra track's keys and
// take any stride. Every step fault is the gear models' own; after every update a drawn entry's slot is
// visible with its float transform and its root turned about y alone, a hidden one's not visible and its
// entry not started, and the cross-fade counter stays within its six frames.
//
// Input layout: fuzz/GearPerformerPosesInput.h.

#include "core/base/ConsoleMath.h"
#include "fuzz/GearFuzzing.h"
#include "fuzz/GearPerformerPosesInput.h"
#include "tests/support/fielddraw/GearPoseFixtures.h"

#include <array>

using namespace Varnoth;

namespace
{

constexpr int MaxFrames = 64;
constexpr std::array<std::int16_t, 3> Gears{0, 4, 7};
constexpr FModelPlacement Placement{640, 0, 0, 480};

void Damage(FGearPoseSet& set, std::uint8_t damage, float stride)
{
    if ((damage & 1) != 0)
        set.Track2.Track.clear();
    if ((damage & 2) != 0)
        set.PoseKindTrack.Track.clear();
    if ((damage & 4) != 0)
        set.ExtraTrack.Track.clear();
    if ((damage & 8) != 0)
        set.Stride = stride;
}

void Operate(FFuzzReader& in, FGearPerformerEntry& e)
{
    switch (in.Byte() % GearPerformerPosesOperation::Count)
    {
    case GearPerformerPosesOperation::Kind:
        e.MotionKind = static_cast<std::uint8_t>(in.Byte());
        break;
    case GearPerformerPosesOperation::Move:
        for (std::int32_t& c : e.Position)
            c = Add32(c, in.Signed());
        break;
    case GearPerformerPosesOperation::Facing:
        e.Facing = static_cast<std::int16_t>(in.Word());
        break;
    case GearPerformerPosesOperation::Scroll:
        e.ScrollOffset = {in.Signed(), in.Signed()};
        break;
    case GearPerformerPosesOperation::Displacement:
        e.DisplacementGiven = static_cast<std::uint8_t>(in.Byte() & 1);
        e.Displacement = {ReadGearPerformerPosesFloat(in), ReadGearPerformerPosesFloat(in)};
        break;
    case GearPerformerPosesOperation::Scale:
        e.Scale = ReadGearPerformerPosesFloat(in);
        break;
    case GearPerformerPosesOperation::HeightOffset:
        e.HeightOffset = ReadGearPerformerPosesFloat(in);
        break;
    case GearPerformerPosesOperation::Drawn:
    {
        const std::uint32_t drawn = in.Byte();
        e.DrawnThisFrame = static_cast<std::uint8_t>(drawn & 1);
        e.DrawnLastFrame = static_cast<std::uint8_t>((drawn >> 1) & 1);
        break;
    }
    case GearPerformerPosesOperation::GroundHeight:
        e.GroundHeight = static_cast<std::int16_t>(in.Word());
        break;
    case GearPerformerPosesOperation::Durations:
        e.AverageDuration = in.Signed();
        e.SmallestDuration = in.Signed();
        break;
    case GearPerformerPosesOperation::Clock:
        e.Clock = in.Signed();
        e.CrossFade = static_cast<std::int8_t>(in.Byte());
        break;
    default:
        break;
    }
}

void CheckEntries(Test::FPoseGearPerformers& f, const std::vector<std::uint8_t>& fadeSet)
{
    for (std::size_t i = 0; i < f.Performers.Entries.size(); ++i)
    {
        const FGearPerformerEntry& e = f.Performers.Entries[i];
        const FGearModelSlot* slot = f.Models().Slot(e.Slot);
        FuzzCheck(slot != nullptr);
        if (e.DrawnThisFrame == 0)
        {
            FuzzCheck(slot->Visible == 0 && e.Started == 0);
            continue;
        }
        FuzzCheck(slot->Visible == 1 && e.Started == 1 && slot->HasFloatTransform == 1 &&
                  slot->FloorHeight == 0);
        const FShortVector& angles = slot->Skeleton[0].Angles;
        FuzzCheck(angles.X == 0 && angles.Z == 0 && angles.Y >= 0 && angles.Y < 4096);
        // A counter the input did not set stays within its six frames.
        if (fadeSet[i] == 0)
            FuzzCheck(e.CrossFade >= 0 && e.CrossFade <= 6);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    const FGearPerformerPosesInput input = ReadGearPerformerPosesInput(in);

    const std::int16_t gear = Gears[(input.Gear & 3) % Gears.size()];
    // The gear's files are written and read once; each run places and poses them afresh.
    static const FGearRecord record =
        Test::MakePoseGearRecord({}, Test::MakePoseGearModelSpec(), Test::MakePoseGearMotionSpec());
    Test::FPoseGearPerformers f(record, gear);
    FKnownGearSprite row;
    row.PartyGear = 1;
    row.ExtraPose = 5;
    FuzzCheck(f.Build((input.Gear & 4) != 0 ? &row : nullptr));
    Damage(*f.Set, input.Damage, input.Stride);

    for (std::size_t i = 0; i < input.Entries.size(); ++i)
    {
        const auto n = static_cast<std::int32_t>(i);
        if (i > 0)
        {
            FuzzCheck(!f.Models().PlaceModelPack(n, f.Record->Files.ModelPack, f.Record->Files.MotionPack,
                                                 Placement));
            f.Models().Slot(n)->StateWord |= 1;
            FGearPerformerEntry& added = f.Performers.AddEntry(n);
            added.ModelSet = 0;
            added.Slot = n;
            added.PoseSet = f.Set;
            added.NotReady = 0;
        }
        const FGearPerformerPosesEntry& given = input.Entries[i];
        FGearPerformerEntry& e = f.Performers.Entries[i];
        e.MotionKind = given.Kind;
        e.Position = {given.X, given.Y, given.Z};
        e.GroundHeight = given.GroundHeight;
        e.Facing = given.Facing;
        e.ScrollOffset = {given.ScrollX, given.ScrollZ};
        e.Scale = given.Scale;
        e.HeightOffset = given.HeightOffset;
        e.DrawnThisFrame = e.DrawnLastFrame = 1;
    }
    f.Models().ClearPendingUploads();

    std::vector<std::uint8_t> fadeSet(f.Performers.Entries.size(), 0);
    for (int frame = 0; frame < MaxFrames && !in.Empty(); ++frame)
    {
        const bool passed = (in.Byte() & 1) != 0;
        const std::uint32_t operations = in.Byte() % 4;
        for (std::uint32_t k = 0; k < operations; ++k)
        {
            const std::size_t i = in.Byte() % f.Performers.Entries.size();
            const std::int32_t fade = f.Performers.Entries[i].CrossFade;
            Operate(in, f.Performers.Entries[i]);
            if (f.Performers.Entries[i].CrossFade != fade)
                fadeSet[i] = 1;
        }
        const FOptionalError fault = f.Performers.UpdatePoses(passed);
        if (fault)
        {
            FuzzCheck(fault.ErrorText().starts_with("the gears' models: "));
            break;
        }
        CheckEntries(f, fadeSet);
    }
    return 0;
}
