// The gear shop's owner of the gears' models: its begin with the shop's light and the kept tables, its
// step alternating between no step and three, and the loader of the shown gear with its refusals.

#include "core/gear/GearShop.h"
#include "tests/support/gear/GearModelsFixtures.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Holds a shop that has already begun with no growable tracks and step mode 0, so tests may load
// and step at once. Tests that need other settings call Begin again.
class GearShopTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The table and the seed are set on the module that exists before Begin. Begin replaces
        // that module and carries both pointers over, so setting them once is enough for later
        // calls too.
        Shop.Models->ArctangentTable = &Table;
        Shop.Models->RandomSeed = &Seed;
        ASSERT_EQ(Shop.Begin(0, 0), std::nullopt);
    }

    // Returns a value, so it cannot use a fatal assertion. A failed build is recorded as a test
    // failure and an empty model is handed back, which avoids reading a result that is not there.
    FGearModel Files(std::uint32_t seed)
    {
        TResult<FGearModel> files = Support::MakeTestGearFiles(seed);
        EXPECT_TRUE(files) << files.ErrorText();
        return files ? std::move(files).Value() : FGearModel{};
    }

    // The table and the seed are declared before the shop, so they are destroyed after it and the
    // module's pointers to them stay valid for its whole life.
    FArctangentTable Table = Support::MakeTestArctangentTable();
    std::uint32_t Seed = 12345;
    FGearShopModels Shop;
};

TEST_F(GearShopTest, BeginMakesANewModuleUnderTheShopsLight)
{
    // Kept for its address alone: after Begin it must not be read through, as the shop has let go
    // of that module.
    const FGearModels* before = Shop.Models.get();
    ASSERT_EQ(Shop.Begin(1, 0), std::nullopt);
    EXPECT_NE(Shop.Models.get(), before);
    const FGearModels& models = *Shop.Models;
    EXPECT_EQ(models.ArctangentTable, &Table);
    EXPECT_EQ(models.RandomSeed, &Seed);
    EXPECT_EQ(Shop.Growable, 1);
    EXPECT_EQ(models.Growable, 1);
    EXPECT_EQ(models.Tracks.Count(), 64);
    EXPECT_TRUE(models.Tracks.Growable());
    EXPECT_TRUE(models.Light.Given);
    // Just the first column of the colour matrix is set, to the same value in its three rows. The
    // light matrix and the transform are compared with those of a fresh state, so Begin has to
    // leave them at their defaults.
    FGeometryState light{};
    for (int row = 0; row < 3; ++row)
        light.ColourMatrix.At(row, 0) = 1536;
    light.BackColour = {960, 960, 960};
    EXPECT_EQ(models.Light.Block.ColourMatrix, light.ColourMatrix);
    EXPECT_EQ(models.Light.Block.LightMatrix, light.LightMatrix);
    EXPECT_EQ(models.Light.Block.Transform, light.Transform);
    EXPECT_EQ(models.Light.Block.BackColour, light.BackColour);
    EXPECT_STREQ(models.ModuleName(), "the gears' models");
}

TEST_F(GearShopTest, StepAlternatesNoStepAndThreeUnlessItsModeIsSet)
{
    // 56 to the pulse phase a step.
    const std::int16_t phases[] = {0, 168, 168, 336, 336, 504};
    // With mode 0 the first call runs no module step and the second runs three, adding 3 * 56 =
    // 168 to the phase; then the pair repeats.
    for (const std::int16_t phase : phases)
    {
        EXPECT_EQ(Shop.Step(), std::nullopt);
        EXPECT_EQ(Shop.Models->PulsePhase, phase);
    }
    // A second argument of 1 sets the mode: calls now alternate between no step and one, adding 56
    // every other time. Begin also restarts the phase at 0 and the alternation at the call without
    // a step.
    ASSERT_EQ(Shop.Begin(0, 1), std::nullopt);
    const std::int16_t everyOther[] = {0, 56, 56, 112};
    for (const std::int16_t phase : everyOther)
    {
        EXPECT_EQ(Shop.Step(), std::nullopt);
        EXPECT_EQ(Shop.Models->PulsePhase, phase);
    }
}

TEST_F(GearShopTest, LoadingShowsTheGearTurnedInSlotOne)
{
    const FGearShopEntry entry{.Model = 7, .GroundHeight = -128, .ModelScale = 3000, .Script = 1};
    ASSERT_EQ(LoadGearShopModel(Shop, entry, Files(4)), std::nullopt);
    // This reference holds until the next Begin, which would put another module in its place.
    FGearModels& models = *Shop.Models;
    const FGearModelSlot* slot = models.Slot(GearShopSlot);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(models.LoadedCount, 1);
    EXPECT_EQ(slot->FloorHeight, -128);
    EXPECT_EQ(slot->ModelScale, 3000);
    // With 4096 to a full turn, -1024 is a quarter turn about Y and -32 a slight tilt about X.
    EXPECT_EQ(slot->Skeleton[0].Angles, (FShortVector{-32, -1024, 0}));
    EXPECT_EQ(slot->Placement, GearShopPlacement);
    EXPECT_EQ(models.CurrentSlot, 1);
    EXPECT_EQ(models.SlotMask, 0);
    // Built from the same seed as the loaded files, so its texture offsets are the ones the
    // uploads must show. The first upload adds them to 576, 0 and the second to 0, 449.
    const Support::FGearModelPackSpec spec = Support::MakeTestPlacedGearSpec(4);
    ASSERT_EQ(models.Uploads.size(), 2u);
    EXPECT_EQ(models.Uploads[0].X, 576 + spec.Textures[0].OffsetX);
    EXPECT_EQ(models.Uploads[0].Y, 0 + spec.Textures[0].OffsetY);
    EXPECT_EQ(models.Uploads[1].X, 0 + spec.Textures[1].OffsetX);
    EXPECT_EQ(models.Uploads[1].Y, 449 + spec.Textures[1].OffsetY);
    // Stepped, the gear stands at the entry's ground height.
    ASSERT_EQ(Shop.Step(), std::nullopt);
    // The second call is needed because the first one after Begin runs no module step.
    ASSERT_EQ(Shop.Step(), std::nullopt);
    EXPECT_EQ(models.Slot(GearShopSlot)->Skeleton[0].Translation.Y, -128);
    EXPECT_EQ(models.DrawStates[GearShopSlot].Drawn, 1);

    // Another gear takes the slot's place.
    ASSERT_EQ(
        LoadGearShopModel(Shop, {.Model = 8, .GroundHeight = 0, .ModelScale = 4096, .Script = 0}, Files(5)),
        std::nullopt);
    // The count stays at 1 because the earlier gear is released, not kept beside the new one.
    EXPECT_EQ(models.LoadedCount, 1);
    ASSERT_NE(models.Slot(GearShopSlot), nullptr);
    EXPECT_EQ(models.Slot(GearShopSlot)->ModelScale, 4096);

    // Frees the gear but not the module, which can still be asked about its slots afterwards.
    Shop.FreeModels();
    EXPECT_EQ(models.Slot(GearShopSlot), nullptr);
    EXPECT_EQ(models.LoadedCount, 0);
}

TEST_F(GearShopTest, LoadingRefusesAGearWithoutModelAndPassesOnTheModulesFault)
{
    // A default entry has no model and is turned away before the module is touched: the slot stays
    // empty and no fault is left behind, so a later gear could still load.
    EXPECT_EQ(LoadGearShopModel(Shop, FGearShopEntry{}, Files(1)).ErrorText(),
              "the gear shop shows a gear without a model");
    EXPECT_EQ(Shop.Models->Slot(GearShopSlot), nullptr);
    EXPECT_FALSE(Shop.Models->HasFault());

    Support::FGearMotionPackSpec motion = Support::MakeTestPlacedGearMotionSpec(2);
    // One sound block that is not empty is enough for the module to refuse the gear.
    motion.Sounds = {FBytes{}, FBytes{9}, FBytes{}};
    TResult<FGearModel> files = Support::MakeTestGearFiles(Support::MakeTestPlacedGearSpec(2), motion);
    ASSERT_TRUE(files);
    EXPECT_EQ(
        LoadGearShopModel(Shop, {.Model = 3, .GroundHeight = 0, .ModelScale = 4096, .Script = 0},
                          std::move(files).Value())
            .ErrorText(),
        "the gears' models: gear model in slot 1 brings sound effects, which the port's gears do not play");
    EXPECT_EQ(Shop.Models->Slot(GearShopSlot), nullptr);
    // The fault stays: the next gear does not load either, and says why.
    EXPECT_EQ(
        LoadGearShopModel(Shop, {.Model = 4, .GroundHeight = 0, .ModelScale = 4096, .Script = 0}, Files(3))
            .ErrorText(),
        "the gears' models: gear model in slot 1 brings sound effects, which the port's gears do not play");
    // This is the first call after Begin, the one that runs no module step, and it still reports
    // the kept fault.
    EXPECT_EQ(
        Shop.Step().ErrorText(),
        "the gears' models: gear model in slot 1 brings sound effects, which the port's gears do not play");
}

} // namespace
} // namespace Varnoth
