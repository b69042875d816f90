// The gears' models: placing up to eight gears and the ninth refused, the build's refusals with their
// uploads left queued, the step rule and the pulse, the pool, playing on slots, attachment to a host's
// bone, the slot operands, bone matrices, extents, freeing and a performer drawn in a slot's place.

#include "core/gear/GearModels.h"
#include "core/graphics/FixedAngle.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The first pair is the image place and the second the CLUT place. The upload checks add texture
// 0's offsets to (320, 256) and texture 1's to (0, 480).
constexpr FModelPlacement Placed{320, 256, 0, 480};

// Table is declared ahead of Models, so it is built first and destroyed last. Tests that need an
// unused FGearModels make a local one and, where they place or advance gears, prepare it with this
// same Table.
class GearModelsTest : public ::testing::Test
{
  protected:
    void SetUp() override { Support::PrepareTestGearModels(Models, Table); }

    // Places the test gear of `seed` in slot n at the placement, expecting no fault.
    void Place(std::int32_t n, std::uint32_t seed = 1, FShortVector root = {})
    {
        // A failed ASSERT in here leaves Place alone; the test that called it goes on with its
        // next line.
        TResult<FGearModel> files = Support::MakeTestGearFiles(seed);
        ASSERT_TRUE(files) << files.ErrorText();
        EXPECT_EQ(
            Models.PlaceModel(n, std::move(files->ModelPack), std::move(files->MotionPack), Placed, root),
            std::nullopt);
        ASSERT_NE(Models.Slot(n), nullptr);
    }

    // Returns PlaceModel's own answer, so a test can compare a refusal's text or expect nullopt. A
    // function that returns a value cannot use ASSERT, so an unreadable fixture comes back as a
    // text that matches neither. The root is placed at the origin.
    std::optional<std::string> PlaceSpec(std::int32_t n, const Support::FGearModelPackSpec& model,
                                         const Support::FGearMotionPackSpec& motion)
    {
        TResult<FGearModel> files = Support::MakeTestGearFiles(model, motion);
        EXPECT_TRUE(files) << files.ErrorText();
        if (!files)
            return "unreadable fixture";
        return Models.PlaceModel(n, std::move(files->ModelPack), std::move(files->MotionPack), Placed, {});
    }

    FArctangentTable Table = Support::MakeTestArctangentTable();
    FGearModels Models;
};

TEST_F(GearModelsTest, PlacingBuildsTheSlotFromItsPacks)
{
    Place(4, 3, {100, -200, 300});
    const FGearModelSlot& slot = *Models.Slot(4);
    const Support::FGearModelPackSpec spec = Support::MakeTestPlacedGearSpec(3);
    EXPECT_EQ(slot.SlotNumber, 4);
    EXPECT_EQ(slot.Motion.OwnerSlot, 4);
    EXPECT_TRUE(Models.IsOwnModel(&slot.Motion));
    // The skeleton has one bone more than the spec lists: bone 0 is the root, and it takes the
    // translation given at placement.
    EXPECT_EQ(slot.Skeleton.size(), spec.Skeleton.size() + 1);
    EXPECT_EQ(slot.Skeleton[0].Translation, (FLongVector{100, -200, 300}));
    EXPECT_EQ(slot.HalfWidth, spec.Header.HalfWidth);
    EXPECT_EQ(slot.HalfDepth, spec.Header.HalfDepth);
    EXPECT_EQ(slot.DefaultRecord, spec.Header.DefaultRecord);
    EXPECT_EQ(slot.TrailCount, 2);
    EXPECT_EQ(slot.TextureAnimationCount, 1);
    EXPECT_EQ(slot.Placement, Placed);
    EXPECT_EQ(slot.CurrentKey, 0xFFFF);
    EXPECT_EQ(slot.Cloths.size(), 1u);
    ASSERT_NE(slot.Parts, nullptr);
    EXPECT_EQ(slot.Parts->size(), 3u);
    EXPECT_EQ(slot.LitParts.size(), 3u);
    ASSERT_NE(slot.TextureIdentities, nullptr);
    EXPECT_FALSE(slot.TextureIdentities->empty());
    EXPECT_EQ(Models.LoadedCount, 1);
    EXPECT_EQ(Models.ChangeCounter, 1);
    // One part entry per lit part, bone and part set.
    const FGearSlotDrawState& state = Models.DrawStates[4];
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(state.Parts.size(), slot.LitParts.size());
    for (std::size_t i = 0; i < state.Parts.size(); ++i)
    {
        EXPECT_EQ(state.Parts[i].Bone, slot.LitParts[i].Bone);
        EXPECT_EQ(state.Parts[i].Part, slot.LitParts[i].Part);
    }
    // The two images went to the placement's image and CLUT places plus their offsets.
    const Support::FGearModelPackSpec& packSpec = spec;
    ASSERT_EQ(Models.Uploads.size(), 2u);
    EXPECT_EQ(Models.Uploads[0].X, 320 + packSpec.Textures[0].OffsetX);
    EXPECT_EQ(Models.Uploads[0].Y, 256 + packSpec.Textures[0].OffsetY);
    EXPECT_EQ(Models.Uploads[1].X, 0 + packSpec.Textures[1].OffsetX);
    EXPECT_EQ(Models.Uploads[1].Y, 480 + packSpec.Textures[1].OffsetY);
    EXPECT_EQ(Models.Uploads[0].Texels, Support::GearTextureTexels(packSpec.Textures[0]));
}

TEST_F(GearModelsTest, ImagesThatKeepTheirPlacesUploadThere)
{
    Support::FGearModelPackSpec spec = Support::MakeTestPlacedGearSpec(5);
    // With this flag each image goes to its texture's own place plus its offset, and Placed has no
    // part in the upload.
    spec.Header.Flags = GearModelFlags::OwnTexturePlaces;
    ASSERT_EQ(PlaceSpec(0, spec, Support::MakeTestPlacedGearMotionSpec(5)), std::nullopt);
    ASSERT_EQ(Models.Uploads.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        const FModelTexture texture = Support::ExpectedGearTexture(spec.Textures[i]);
        // The sum is worked out as an int; the cast cuts it to 16 bits, so a place past 65535 is
        // compared in its wrapped form.
        EXPECT_EQ(Models.Uploads[i].X, static_cast<std::uint16_t>(texture.X + texture.OffsetX));
        EXPECT_EQ(Models.Uploads[i].Y, static_cast<std::uint16_t>(texture.Y + texture.OffsetY));
    }
    // The slot keeps the placement given all the same.
    EXPECT_EQ(Models.Slot(0)->Placement, Placed);

    Support::FRecordingGearOwner owner;
    // Take hands the queued uploads to the owner: both arrive there, and the two queues in Models
    // are left empty.
    owner.Take(Models);
    EXPECT_EQ(owner.Uploads.size(), 2u);
    EXPECT_TRUE(Models.Uploads.empty());
    EXPECT_TRUE(Models.CopyRequests.empty());
}

// Slot 8 is a valid slot number, so what runs out here is the part tables: slots 0 to 7 hold one
// each and leave none for a ninth model.
TEST_F(GearModelsTest, ANinthModelIsRefusedWithoutTheSlotPrefix)
{
    for (std::int32_t n = 0; n < 8; ++n)
        Place(n, static_cast<std::uint32_t>(n));
    // Counted before the attempt, to show that this refusal comes before any upload is queued,
    // unlike a failure later in the build.
    const std::size_t uploads = Models.Uploads.size();
    TResult<FGearModel> files = Support::MakeTestGearFiles(9);
    ASSERT_TRUE(files);
    EXPECT_EQ(Models.PlaceModel(8, std::move(files->ModelPack), std::move(files->MotionPack), Placed, {}),
              "the gears' models: a ninth model's parts, where the original has eight tables");
    EXPECT_EQ(Models.Slot(8), nullptr);
    EXPECT_EQ(Models.LoadedCount, 8);
    EXPECT_EQ(Models.Uploads.size(), uploads);
    // Faulted for good: nothing more is placed.
    Models.FreeModel(0);
    TResult<FGearModel> again = Support::MakeTestGearFiles(10);
    ASSERT_TRUE(again);
    // Slot 0 has just been freed and seven models remain, so room is not the reason for this
    // refusal: the earlier fault is. The check asks that some text comes back, not which one.
    EXPECT_TRUE(Models.PlaceModel(0, std::move(again->ModelPack), std::move(again->MotionPack), Placed, {}));
    EXPECT_EQ(Models.Slot(0), nullptr);
}

TEST_F(GearModelsTest, AFailedBuildLeavesTheSlotEmptyAndItsUploadsQueued)
{
    struct FCase
    {
        const char* Name;
        // Spoils one detail of a spec that could otherwise be placed, so that each case fails for
        // its own reason. The lambdas capture nothing and so convert to plain function pointers.
        void (*Break)(Support::FGearModelPackSpec&);
        const char* Text;
    };
    const FCase cases[] = {
        {"cloth", [](Support::FGearModelPackSpec& s) { s.Meshes[0].QuadCount = 1; },
         "the gears' models: gear model in slot 3 has a cloth whose making divides by zero or leaves "
         "triangles "
         "unmade"},
        {"environment map", [](Support::FGearModelPackSpec& s) { s.Model.Parts[1].Groups[0].Kind = 16; },
         "the gears' models: gear model in slot 3 has environment-mapped polygons, whose texels the field's "
         "gear "
         "drawing does not make: no gear the field loads has them"},
        {"relighting", [](Support::FGearModelPackSpec& s) { s.Model.Parts[2].LightData = 0; },
         "the gears' models: gear model in slot 3: bone 4's part 2: a polygon is relit from light data its "
         "part "
         "keeps no room for"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A fault stays with its FGearModels and refuses every later placement, so each case needs
        // its own.
        FGearModels models;
        Support::PrepareTestGearModels(models, Table);
        Support::FGearModelPackSpec spec = Support::MakeTestPlacedGearSpec(7);
        c.Break(spec);
        TResult<FGearModel> files =
            Support::MakeTestGearFiles(spec, Support::MakeTestPlacedGearMotionSpec(7));
        ASSERT_TRUE(files) << files.ErrorText();
        EXPECT_EQ(models.PlaceModel(3, std::move(files->ModelPack), std::move(files->MotionPack), Placed, {}),
                  std::string(c.Text));
        EXPECT_EQ(models.Slot(3), nullptr);
        EXPECT_EQ(models.LoadedCount, 0);
        EXPECT_EQ(models.ChangeCounter, 0);
        // Both images are queued before the build reaches the point where it fails, and the
        // refusal does not take them back. The loaded count, change counter and draw state stay as
        // they were.
        EXPECT_EQ(models.Uploads.size(), 2u);
        EXPECT_TRUE(models.DrawStates[3].Parts.empty());
    }
}

TEST_F(GearModelsTest, SoundEffectsAreRefusedBeforeTheBuild)
{
    Support::FGearMotionPackSpec motion = Support::MakeTestPlacedGearMotionSpec(2);
    // One sound with bytes in it, between two empty ones, is enough for the refusal. It comes
    // before the textures are queued, so here Uploads stays empty.
    motion.Sounds = {FBytes{}, FBytes{1, 2}, FBytes{}};
    EXPECT_EQ(
        PlaceSpec(6, Support::MakeTestPlacedGearSpec(2), motion),
        "the gears' models: gear model in slot 6 brings sound effects, which the port's gears do not play");
    EXPECT_EQ(Models.Slot(6), nullptr);
    EXPECT_TRUE(Models.Uploads.empty());
    EXPECT_EQ(Models.LoadedCount, 0);
}

TEST_F(GearModelsTest, PlacingOnAnOccupiedOrMissingSlotDoesNothing)
{
    Place(2);
    const FGearModelSlot* before = Models.Slot(2);
    // Slot 2 is taken, and -1 and 10 lie outside slots 0 to 9. All three calls return nullopt, so
    // they leave no fault and the placement in slot 5 below still works.
    for (const std::int32_t n : {2, -1, 10})
    {
        TResult<FGearModel> files = Support::MakeTestGearFiles(4);
        ASSERT_TRUE(files);
        EXPECT_EQ(Models.PlaceModel(n, std::move(files->ModelPack), std::move(files->MotionPack), Placed, {}),
                  std::nullopt);
    }
    // The same address shows that the slot was not rebuilt from the second gear's packs.
    EXPECT_EQ(Models.Slot(2), before);
    EXPECT_EQ(Models.LoadedCount, 1);
    // A model pack alone places at the origin.
    TResult<FGearModel> files = Support::MakeTestGearFiles(4);
    ASSERT_TRUE(files);
    EXPECT_EQ(Models.PlaceModelPack(5, std::move(files->ModelPack), std::move(files->MotionPack), Placed),
              std::nullopt);
    ASSERT_NE(Models.Slot(5), nullptr);
    EXPECT_EQ(Models.Slot(5)->Skeleton[0].Translation, FLongVector{});
}

// The step count shows in the pulse phase, 56 a step.
TEST_F(GearModelsTest, AdvanceTurnsBlanksIntoStepsByTheConsolesRule)
{
    // The expected values follow one rule: each call adds the blanks plus one to the accumulator,
    // and every two make a step, up to three steps a call. Blanks of 4 make 5: two steps, one
    // kept; a following 0 makes 2: one step, none kept. At three steps the remainder is dropped,
    // so both 6 and 7 end at 0. A count of -3 leaves -2 and takes no step.
    struct FCase
    {
        const char* Name;
        std::vector<std::int32_t> Blanks;
        std::vector<std::int32_t> Steps;
        std::int32_t Accumulator;
    };
    // The shop's count is negative as 32 bits. The first call leaves 0x801CB481, still negative,
    // so no step is taken. The second adds the same again, and the sum wraps to 0x00396902: large
    // and positive, so three steps are taken and the accumulator returns to 0. The pair of calls
    // then repeats.
    const FCase cases[] = {
        {"one blank more each frame", {1, 1, 1}, {1, 1, 1}, 0},
        {"frames of one blank", {0, 0, 0, 0}, {0, 1, 0, 1}, 0},
        {"ten blanks: three steps, the rest dropped", {10, 10}, {3, 3}, 0},
        {"five blanks: two steps, one kept", {4, 0}, {2, 1}, 0},
        {"six blanks", {5}, {3}, 0},
        {"seven blanks", {6}, {3}, 0},
        {"the shop's count: none, then three",
         {static_cast<std::int32_t>(0x801CB480), static_cast<std::int32_t>(0x801CB480),
          static_cast<std::int32_t>(0x801CB480), static_cast<std::int32_t>(0x801CB480)},
         {0, 3, 0, 3},
         0},
        {"a negative count", {-3}, {0}, -2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGearModels models;
        Support::PrepareTestGearModels(models, Table);
        for (std::size_t i = 0; i < c.Blanks.size(); ++i)
        {
            // The phase runs on from call to call, so the difference across one call gives that
            // call's steps.
            const std::int16_t before = models.PulsePhase;
            EXPECT_EQ(models.Advance(c.Blanks[i]), std::nullopt);
            EXPECT_EQ(models.PulsePhase - before, 56 * c.Steps[i]) << "call " << i;
        }
        EXPECT_EQ(models.BlankAccumulator, c.Accumulator);
    }
}

TEST_F(GearModelsTest, ThePulseRunsFromFourteenToFourAndItsPhaseWraps)
{
    struct FCase
    {
        std::int16_t PhaseBefore; // one step of 56 follows
        std::int16_t Phase;
        std::int16_t Pulse;
    };
    // The three exact pulses fit 9 plus 5 times the cosine of the phase, at 4096 units a turn: 14
    // at 0, 9 at 1024 and 4 at 2048. In the last case 32747 + 56 = 32803 does not fit 16 signed
    // bits and wraps to -32733.
    const FCase cases[] = {
        {-56, 0, 14},
        {2048 - 56, 2048, 4},
        {1024 - 56, 1024, 9},
        {32767 - 20, static_cast<std::int16_t>(32767 - 20 + 56 - 65536), 0},
    };
    for (const FCase& c : cases)
    {
        Models.PulsePhase = c.PhaseBefore;
        EXPECT_EQ(Models.StepFrame(), std::nullopt);
        EXPECT_EQ(Models.PulsePhase, c.Phase);
        // A Pulse of 0 in the table means no exact value is given; that case is held to the range
        // 4 to 14 below.
        if (c.Pulse != 0)
        {
            EXPECT_EQ(Models.Pulse, c.Pulse) << c.Phase;
        }
        EXPECT_GE(Models.Pulse, 4);
        EXPECT_LE(Models.Pulse, 14);
    }
    // A frame of no step still works the pulse out.
    Models.PulsePhase = 0;
    Models.BlankAccumulator = 0;
    // One blank brings the accumulator to 1, short of a step, so the phase stays at 0.
    EXPECT_EQ(Models.Advance(0), std::nullopt);
    EXPECT_EQ(Models.Pulse, 14);
}

TEST_F(GearModelsTest, BeginMakesThePoolOrRefusesIt)
{
    Place(1);
    Models.PulsePhase = 300;
    Models.BlankAccumulator = 1;
    // Begin also clears what was there: the placed model goes, and the phase and accumulator set
    // just above return to 0.
    EXPECT_EQ(Models.Begin(12, 1), std::nullopt);
    EXPECT_EQ(Models.Slot(1), nullptr);
    EXPECT_EQ(Models.LoadedCount, 0);
    EXPECT_EQ(Models.PulsePhase, 0);
    EXPECT_EQ(Models.BlankAccumulator, 0);
    EXPECT_EQ(Models.Growable, 1);
    EXPECT_EQ(Models.Tracks.Count(), 12);
    EXPECT_TRUE(Models.Tracks.Growable());
    EXPECT_EQ(Models.DrawStates[1].Drawn, 0);
    EXPECT_EQ(Models.DrawStates[1].PartsLink, nullptr);

    // The count is taken as 16 bits.
    EXPECT_EQ(Models.Begin(65536 + 7, 0), std::nullopt);
    EXPECT_EQ(Models.Tracks.Count(), 7);

    Place(1);
    // Sets Drawn to 1, so the reset after the refused Begin can be seen.
    ASSERT_EQ(Models.Advance(1), std::nullopt);
    EXPECT_EQ(Models.DrawStates[1].Drawn, 1);
    // The refusal comes after the clearing, so a Begin that fails still empties the slots and draw
    // states.
    EXPECT_EQ(Models.Begin(0, 0), "the gears' models: a pool of 0 channels leaves the module no pool");
    // The slot is gone and so are the draw state's links to it.
    EXPECT_EQ(Models.Slot(1), nullptr);
    EXPECT_EQ(Models.DrawStates[1].Drawn, 0);
    EXPECT_EQ(Models.DrawStates[1].ClothsLink, nullptr);

    FGearModels negative;
    // The text gives the count as signed, -3 and not 65533.
    EXPECT_EQ(negative.Begin(-3, 0), "the gears' models: a pool of -3 channels leaves the module no pool");
}

TEST_F(GearModelsTest, PlayAnimationRecordsTheSlotAndMask)
{
    // No model stands in slot 3, and the call still succeeds: slot and mask are recorded without
    // one.
    EXPECT_EQ(Models.PlayAnimation(3, 0x0C, 5), std::nullopt);
    EXPECT_EQ(Models.CurrentSlot, 3);
    EXPECT_EQ(Models.SlotMask, 0x0C);
    // Slot and mask are stored before the slot number is checked, so the refused 12 can be read
    // back. Once the fault stands, the next call stores nothing.
    EXPECT_EQ(Models.PlayAnimation(12, 0, 0),
              "the gears' models: an animation is played on slot 12, past the models' slots");
    EXPECT_EQ(Models.CurrentSlot, 12);
    EXPECT_EQ(Models.SlotMask, 0);
    // Faulted: nothing more is recorded.
    EXPECT_TRUE(Models.PlayAnimation(1, 0x02, 0));
    EXPECT_EQ(Models.CurrentSlot, 12);
}

// By these cases 247 gives twice the slot plus 9 and 248 twice the slot plus 8, so slot 3 gives 15
// and 14. Operands 249 and 253 give the slot itself, and 250 gives 10. Operand 254 gives the low
// byte of CurrentSlot, 0x105 becoming 5. Operand 255 gives the lowest set bit of SlotMask, 0x0C
// becoming 2, or 8 if the mask is empty. 7 and 200 stand for themselves.
TEST_F(GearModelsTest, ResolveSlotOperandFollowsTheConsolesTable)
{
    struct FCase
    {
        std::int32_t Slot;
        std::uint8_t Operand;
        std::int16_t Mask;
        std::uint16_t Current;
        std::int32_t Resolved;
        std::uint16_t Bit;
    };
    // Bit is 1 shifted left by the resolved number and cut to 16 bits. For 27 the bit falls off
    // the top and leaves 0. For 200 the shift counts modulo 32, so it is 8 and gives 0x0100.
    const FCase cases[] = {
        {3, 247, 0, 0, 15, 0x8000},     {3, 248, 0, 0, 14, 0x4000},   {9, 247, 0, 0, 27, 0},
        {3, 249, 0, 0, 3, 0x0008},      {4, 253, 0, 0, 4, 0x0010},    {3, 250, 0, 0, 10, 0x0400},
        {3, 254, 0, 0x105, 5, 0x0020},  {3, 255, 0x0C, 0, 2, 0x0004}, {3, 255, 0, 0, 8, 0x0100},
        {3, 255, 0x0100, 0, 8, 0x0100}, {3, 255, -1, 0, 0, 0x0001},   {3, 7, 0, 0, 7, 0x0080},
        {3, 200, 0, 0, 200, 0x0100},
    };
    for (const FCase& c : cases)
    {
        Models.SlotMask = c.Mask;
        Models.CurrentSlot = c.Current;
        // None of the cases expects this value, so a call that left the output unwritten would
        // show.
        std::uint16_t bit = 0xBEEF;
        EXPECT_EQ(Models.ResolveSlotOperand(c.Slot, c.Operand, bit), c.Resolved) << int(c.Operand);
        EXPECT_EQ(bit, c.Bit) << int(c.Operand);
    }
    EXPECT_FALSE(Models.HasFault());
    std::uint16_t bit = 0;
    // Operand 252 faults, yet still returns slot 0 and its bit, so the caller has defined values
    // to go on with.
    EXPECT_EQ(Models.ResolveSlotOperand(3, 252, bit), 0);
    EXPECT_EQ(bit, 1);
    EXPECT_EQ(Models.Fault(),
              "the gears' models: a gear's script names its model's parent, which only a clone has");
}

TEST_F(GearModelsTest, BoneMatricesAreTheRootsOrComposedWithIt)
{
    Place(0, 1, {50, 60, 70});
    FGearModelSlot& slot = *Models.Slot(0);
    slot.Skeleton[0].Angles = {0, 512, 0};
    slot.Skeleton[2].Angles = {256, 0, 0};
    // The angles are written straight into the skeleton, so the bone is marked as changed by hand
    // before the step.
    slot.Skeleton[2].RotationChanged = 1;
    slot.Skeleton[2].WorldChanged = 1;
    ASSERT_EQ(Models.StepFrame(), std::nullopt);
    EXPECT_EQ(Models.GetBoneMatrix(0, 0), slot.Skeleton[0].Local);
    // A bone's World is relative to the root, so the root's Local must be composed with it. For
    // bone 0 the root's Local is already the answer.
    EXPECT_EQ(Models.GetBoneMatrix(0, 2), ComposeTransforms(slot.Skeleton[0].Local, slot.Skeleton[2].World));
    // The index just past the last bone, a negative bone, an empty slot and a slot number past the
    // last all give nullopt and no fault.
    EXPECT_EQ(Models.GetBoneMatrix(0, static_cast<std::int32_t>(slot.Skeleton.size())), std::nullopt);
    EXPECT_EQ(Models.GetBoneMatrix(0, -1), std::nullopt);
    EXPECT_EQ(Models.GetBoneMatrix(1, 0), std::nullopt);
    EXPECT_EQ(Models.GetBoneMatrix(10, 0), std::nullopt);
}

TEST_F(GearModelsTest, ScaledExtentTakesTheAxisTheFlagsName)
{
    Place(0);
    FGearModelSlot& slot = *Models.Slot(0);
    slot.ModelScale = 8192;
    slot.Skeleton[0].Scale = {2048, 4096, 6144};
    slot.HalfWidth = 300;
    slot.HalfDepth = 200;
    slot.Flags = GearModelFlags::ExtentFromHalfWidth;
    // Scales are fixed point with 4096 as one. 8192 * 2048 >> 12 is 4096, and 4096 * 300 >> 12 is
    // 300. Without the flag, Z and the half depth are taken: 12288 * 200 >> 12 is 600. The three
    // axes differ, so using the wrong one would change the result.
    EXPECT_EQ(Models.ScaledExtent(0), ((8192 * 2048) >> 12) * 300 >> 12);
    slot.Flags = 0;
    EXPECT_EQ(Models.ScaledExtent(0), ((8192 * 6144) >> 12) * 200 >> 12);
    // Products past 31 bits wrap as the console's.
    slot.ModelScale = 32767;
    slot.Skeleton[0].Scale.Z = 32767;
    slot.HalfDepth = 32767;
    // The first product shifts down to 262128. Times 32767 that is 8589148176, which wraps to
    // -786416 in 32 bits, and the last shift gives -192. The expected value multiplies as unsigned
    // because signed overflow is undefined in C++.
    EXPECT_EQ(Models.ScaledExtent(0),
              static_cast<std::int32_t>(static_cast<std::uint32_t>((32767 * 32767) >> 12) * 32767u) >> 12);
    EXPECT_EQ(Models.ScaledExtent(1), 0);
    EXPECT_EQ(Models.ScaledExtent(11), 0);
}

TEST_F(GearModelsTest, FreeingReleasesEveryTrackAndResetsTheDrawState)
{
    Place(0);
    Place(1, 2);
    FGearModelSlot& slot = *Models.Slot(0);
    slot.Skeleton[1].RotationTrack = Models.AcquireTrack();
    // InUse is set by hand before the second AcquireTrack, so that the two bones hold different
    // tracks, 0 and 1.
    Models.Tracks.At(slot.Skeleton[1].RotationTrack)->InUse = 1;
    // A pinned track is released with its model like the other one.
    Models.Tracks.At(slot.Skeleton[1].RotationTrack)->OwnerKey = TrackOwnerKey::Pinned;
    slot.Skeleton[2].ScaleTrack = Models.AcquireTrack();
    Models.Tracks.At(slot.Skeleton[2].ScaleTrack)->InUse = 1;
    // The step marks the slot as drawn, which gives FreeModel a draw state to reset.
    ASSERT_EQ(Models.StepFrame(), std::nullopt);
    EXPECT_EQ(Models.DrawStates[0].Drawn, 1);
    const std::int32_t changes = Models.ChangeCounter;
    Models.FreeModel(0);
    EXPECT_EQ(Models.Slot(0), nullptr);
    EXPECT_EQ(Models.LoadedCount, 1);
    EXPECT_EQ(Models.ChangeCounter, changes + 1);
    EXPECT_EQ(Models.Tracks.At(0)->InUse, 0);
    EXPECT_EQ(Models.Tracks.At(1)->InUse, 0);
    EXPECT_EQ(Models.DrawStates[0].Drawn, 0);
    EXPECT_TRUE(Models.DrawStates[0].Parts.empty());
    EXPECT_EQ(Models.DrawStates[0].LitPartsLink, nullptr);
    // Freeing a slot that is already empty, or one past the last, changes nothing, so the counter
    // has risen by one in all.
    Models.FreeModel(0);
    Models.FreeModel(10);
    EXPECT_EQ(Models.ChangeCounter, changes + 1);

    Models.FreeAllModels();
    EXPECT_EQ(Models.Slot(1), nullptr);
    EXPECT_EQ(Models.LoadedCount, 0);
    // FreeAllModels empties the track pool as well as the slots.
    EXPECT_EQ(Models.Tracks.Size(), 0u);
}

TEST_F(GearModelsTest, AnAttachedGearFollowsItsHostsBoneAndLetsGoOfAnEmptiedHost)
{
    Place(0, 1, {1000, 0, 2000});
    Place(1, 2);
    FGearModelSlot& host = *Models.Slot(0);
    host.Skeleton[0].Angles = {0, 1024, 0};
    host.Skeleton[2].Translation = {0, -300, 0};
    host.Skeleton[2].WorldChanged = 1;
    FGearModelSlot& rider = *Models.Slot(1);
    rider.AttachParent = 0;
    rider.AttachBone = 2;
    rider.AttachOffset = {10, 20, 30};
    rider.FloorFree = 1;
    ASSERT_EQ(Models.Advance(1), std::nullopt);
    // The expected place is worked out apart from Models: the host's root composed with its bone
    // 2, then the offset turned and moved by the result.
    const FFixedTransform carrier = ComposeTransforms(host.Skeleton[0].Local, host.Skeleton[2].World);
    const FLongVector place = RotateTranslate(carrier, {10, 20, 30});
    EXPECT_EQ(rider.Skeleton[0].Translation, place);
    EXPECT_EQ(rider.Skeleton[0].Local.Translation, place);
    EXPECT_EQ(Models.DrawStates[1].RootLocal.Translation, place);
    // Its movement this frame: from the origin to the bone.
    EXPECT_EQ(rider.RootMovement, (FLongVector{-place.X, -place.Y, -place.Z}));

    // Following the rotation too: the root's matrices take the host bone's.
    rider.AttachKind = 2;
    ASSERT_EQ(Models.Advance(1), std::nullopt);
    const FFixedTransform h = MultiplyMatrix(host.Skeleton[0].World, host.Skeleton[2].World);
    // The rider's own root is unturned at scale 1, so the product is the host bone's matrix.
    EXPECT_EQ(rider.Skeleton[0].World.Matrix, h.Matrix);
    EXPECT_EQ(rider.Skeleton[0].Local.Matrix, h.Matrix);
    // The root's World takes the translation of the host root's World, not the place at the bone
    // that was checked above.
    EXPECT_EQ(rider.Skeleton[0].World.Translation, host.Skeleton[0].World.Translation);

    // A host that does not animate stops its rider too, unless the rider keeps its own flag.
    host.Animated = 0;
    ASSERT_EQ(Models.Advance(1), std::nullopt);
    EXPECT_EQ(rider.Animated, 0);
    host.Animated = 1;
    rider.Flags = GearModelFlags::KeepsAnimatedFlag;
    // The step before copied the host's 0 into the rider, so it is set to 1 again; otherwise there
    // would be nothing for the flag to keep.
    rider.Animated = 1;
    host.Animated = 0;
    ASSERT_EQ(Models.Advance(1), std::nullopt);
    EXPECT_EQ(rider.Animated, 1);

    Models.FreeModel(0);
    // Freeing the host does not touch the rider. The link is dropped on the next Advance, when the
    // parent slot is found empty.
    EXPECT_EQ(rider.AttachParent, 0);
    ASSERT_EQ(Models.Advance(1), std::nullopt);
    EXPECT_EQ(rider.AttachParent, GearSlotNotAttached);
}

TEST_F(GearModelsTest, ABoneTheHostLacksFaults)
{
    Place(0);
    Place(1, 2);
    FGearModelSlot& rider = *Models.Slot(1);
    rider.AttachParent = 0;
    // The first index past the host's bones. The text names bone 5, so the test host has five
    // bones, 0 to 4.
    rider.AttachBone = static_cast<std::int16_t>(Models.Slot(0)->Skeleton.size());
    EXPECT_EQ(Models.Advance(1),
              "the gears' models: a gear is attached to bone 5, which its host does not have");
    // Slots past 9 are let go.
    FGearModels other;
    // The fixture's Models is faulted by now, so the second half needs its own.
    Support::PrepareTestGearModels(other, Table);
    TResult<FGearModel> files = Support::MakeTestGearFiles(3);
    ASSERT_TRUE(files);
    ASSERT_EQ(other.PlaceModel(0, std::move(files->ModelPack), std::move(files->MotionPack), Placed, {}),
              std::nullopt);
    other.Slot(0)->AttachParent = 12;
    ASSERT_EQ(other.Advance(1), std::nullopt);
    EXPECT_EQ(other.Slot(0)->AttachParent, GearSlotNotAttached);
}

TEST_F(GearModelsTest, APerformerIsDrawnInTheSlotsPlace)
{
    Place(2);
    auto performer = std::make_shared<Support::FTestGearPerformer>();
    TResult<FGearModel> drawn = Support::MakeTestGearFiles(8, 2);
    ASSERT_TRUE(drawn);
    // The pack is copied, not moved, because its texture offsets are read again below.
    performer->TestPack = drawn->ModelPack;
    // Bone 40 lies past the skeleton on purpose; its entry must be kept in the list but not shown.
    for (const auto& [bone, part] : {std::pair<std::uint16_t, std::uint16_t>{1, 0}, {2, 1}, {40, 1}})
    {
        FModelLitPart lit;
        lit.Bone = bone;
        lit.Part = part;
        performer->TestParts.push_back(lit);
    }
    performer->TestRecords = std::make_shared<const std::vector<FTextureUse>>(1);
    performer->Shift = {5, 6, 7};
    // Drops the uploads that Place queued, so the two counted below come from the performer's
    // textures.
    Models.ClearPendingUploads();
    const std::int32_t changes = Models.ChangeCounter;

    // Refused in turn: no performer, an empty slot and a slot past the last. The change counter
    // rises by one over all four calls, so a refusal does not count as a change.
    EXPECT_FALSE(Models.QueueModelTextures(2, nullptr));
    EXPECT_FALSE(Models.QueueModelTextures(3, performer));
    EXPECT_FALSE(Models.QueueModelTextures(10, performer));
    EXPECT_TRUE(Models.QueueModelTextures(2, performer));
    EXPECT_EQ(Models.ChangeCounter, changes + 1);
    // Compares the pointers: the slot shares the performer's records and holds no copy.
    EXPECT_EQ(Models.Slot(2)->TextureIdentities, performer->TestRecords);
    ASSERT_EQ(Models.Uploads.size(), 2u);
    EXPECT_EQ(Models.Uploads[0].X,
              static_cast<std::uint16_t>(Placed.ImageX + drawn->ModelPack.Textures[0].OffsetX));

    ASSERT_EQ(Models.Advance(1), std::nullopt);
    const FGearSlotDrawState& state = Models.DrawStates[2];
    EXPECT_EQ(performer->FrameBuilds, 1);
    // The links point into the performer itself, so it must stay alive, and these members in
    // place, for as long as the draw state is read.
    EXPECT_EQ(state.PartsLink, &performer->TestPack.Parts);
    EXPECT_EQ(state.LitPartsLink, &performer->TestParts);
    ASSERT_EQ(state.Parts.size(), 3u);
    const FSkeleton& geometry = Models.Slot(2)->PerformerGeometry;
    EXPECT_EQ(state.Parts[1].World, geometry[2].World);
    // Parts[1] is bone 2. Its place is the slot's own bone moved by Shift, so X is greater by 5.
    EXPECT_EQ(state.Parts[1].World.Translation.X, Models.Slot(2)->Skeleton[2].World.Translation.X + 5);
    EXPECT_EQ(state.Parts[1].Shown, 1);
    // A bone past the performer's skeleton is not drawn.
    EXPECT_EQ(state.Parts[2].Shown, 0);
}

} // namespace
} // namespace Varnoth
