// The battle show's set-up and frame: the load and begin of a battle (its geometry, camera, fade, fog,
// first-frame steps and the battle objects' links), the frame step and end of frame over the maximal
// battle (draw order, snapshot lists, swapped snapshots), the draw order's sort, the load failures and
// the battle objects' fault.

#include "core/battleshow/BattleShow.h"
#include "tests/support/battledraw/BattleStageWriter.h"
#include "tests/support/battleshow/BattleShowFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FBattleShowDiscSpec;
using Test::FBattleShowFixture;

// Stage record fields the tests write.
constexpr std::size_t FogByteField = 862;
// Three consecutive bytes hold the colour, so the tests write 1112, 1113 and 1114.
constexpr std::size_t FogColourField = 1112;
// Six 16-bit values start here, the eye's x, y and z and then the target's, so the preset covers
// bytes 1148 to 1159.
constexpr std::size_t CameraPresetField = 1148;

std::size_t LayerKindField(std::size_t layer)
{
    // The kind is the 16-bit value at index 4 of a run starting 16 bytes into the layer, which
    // puts it 24 bytes after the layer's start. Layers lie LayerBytes apart.
    return FBattleStageRecord::FirstLayer + FBattleStageRecord::LayerBytes * layer + 16 + 2 * 4;
}

// Every layer of kind 0 and the fog byte clear, then layer `fogLayer` (when below 6) of kind 5 and the
// fog colour (17, 34, 51); camera preset 0 from (100, -200, 300) toward (-400, 500, -600).
void EditStage(Test::FStageRecordSpec& record, std::size_t fogLayer, std::uint8_t fogByte = 0)
{
    // Every layer's kind is written, not just the chosen one, so whatever the record held before
    // cannot turn the fog on. A fogLayer of 6 matches no index and leaves all of them at kind 0.
    for (std::size_t layer = 0; layer < FBattleStageRecord::LayerCount; ++layer)
        Test::WriteStageI16(record.FixedPart, LayerKindField(layer),
                            layer == fogLayer ? StageLayerFogMarker : std::int16_t{0});
    // The fog byte is a second way to turn the fog on, independent of the layer kinds, so it is
    // set explicitly in every case.
    record.FixedPart[FogByteField] = fogByte;
    // The colour is written even when the case has no fog. A test can then tell a colour that was
    // deliberately not taken from one that was missing in the record.
    record.FixedPart[FogColourField] = 17;
    record.FixedPart[FogColourField + 1] = 34;
    record.FixedPart[FogColourField + 2] = 51;
    const std::array<std::int16_t, 6> preset{100, -200, 300, -400, 500, -600};
    // The step of 2 is the size of one value in bytes: i = 3, the target's x of -400, lands at
    // 1148 + 6 = 1154.
    for (std::size_t i = 0; i < preset.size(); ++i)
        Test::WriteStageI16(record.FixedPart, CameraPresetField + 2 * i, preset[i]);
}

FBattleShowDiscSpec StageWithFogLayer(std::size_t fogLayer, std::uint8_t fogByte = 0)
{
    // The lambda captures by copy because it runs later, when the fixture builds its disc, after
    // this function's parameters are gone.
    return {.EditStage = [=](Test::FStageRecordSpec& record) { EditStage(record, fogLayer, fogByte); }};
}

TEST(BattleShowFrameTest, BeginSetsGeometryCameraAndLinks)
{
    // Layer 6 means no fog layer, and the fog byte defaults to 0, so the fog checks below expect
    // the untouched state.
    FBattleShowFixture fixture(1, StageWithFogLayer(6));
    // The rules keep the slots last framed; the begin frames them again.
    fixture.Rules.Rules().SetFocusMask(0x0123);
    fixture.Prepare();
    const FBattleShow& show = *fixture.Show;
    ASSERT_TRUE(show.Begun);
    EXPECT_EQ(show.State.Camera.Mask, 0x0123);
    EXPECT_EQ(show.State.FaultCode, 0);

    const FGeometryState& geometry = show.State.Geometry;
    // The screen offsets are 16.16 fixed point, so the projection's centre is the screen point
    // (160, 164).
    EXPECT_EQ(geometry.ScreenOffsetX, 160 * 65536);
    EXPECT_EQ(geometry.ScreenOffsetY, 164 * 65536);
    EXPECT_EQ(geometry.ProjectionDistance, 512);
    // The two factors put triangles and quads on one depth scale: 3 x 341 = 1,023 and 4 x 256 =
    // 1,024, each about a quarter of 4,096.
    EXPECT_EQ(geometry.AverageZFactor3, 341);
    EXPECT_EQ(geometry.AverageZFactor4, 256);

    // Camera preset 0 as eye and target and their goals; the framing of a set whose slots are all absent
    // keeps the goals.
    const FBattleCamera& camera = show.State.Camera;
    EXPECT_EQ(camera.Pitch, 192);
    // Eye and eye goal are equal, as are target and target goal, so the camera starts at rest on
    // the preset instead of easing toward it.
    EXPECT_EQ(camera.Eye, (FShortVector{100, -200, 300}));
    EXPECT_EQ(camera.EyeGoal, (FShortVector{100, -200, 300}));
    EXPECT_EQ(camera.Target, (FShortVector{-400, 500, -600}));
    EXPECT_EQ(camera.TargetGoal, (FShortVector{-400, 500, -600}));
    EXPECT_EQ(camera.EaseFactor, 512);
    EXPECT_EQ(camera.Mode, BattleCameraMode::Framing);

    // No kind-5 layer and the fog byte clear: no fog.
    EXPECT_EQ(show.State.SpriteActors.FogFlag, 0);
    // The record does hold the colour (17, 34, 51). Black here shows that the begin takes the
    // colour over only together with the fog flag.
    EXPECT_EQ(show.State.SpriteActors.FogColour, (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ(show.State.SpriteActors.FrameParity, 1);
    EXPECT_EQ(show.State.ScreenEffectCounter, ScreenEffectIdle);

    // These checks compare addresses, not values: the objects must work on the show's and the
    // rules' own state, since a change made to a copy would not reach the other side.
    const FBattleObjects& objects = show.State.Objects;
    // The cast yields the address of the show's host interface, which need not equal the address
    // of the show object itself.
    EXPECT_EQ(objects.Host, static_cast<const IBattleObjectsHost*>(&show));
    EXPECT_EQ(objects.Rules, &fixture.Rules.Rules());
    EXPECT_EQ(objects.Floor, &show.State.Floor);
    EXPECT_EQ(objects.Camera, &show.State.Camera);
    EXPECT_EQ(objects.Geometry, &show.State.Geometry);
    EXPECT_EQ(objects.FixSwitches, &show.State.FixSwitches);
    EXPECT_EQ(objects.Tasks, &show.State.SpriteEngine);
    // The link points at the value inside the optional, so it is valid only while StageGraphics
    // keeps that same value.
    EXPECT_EQ(objects.Stage, &*show.StageGraphics);
    // The objects and, further down, the sprite engine point at the same seed of the rules, so
    // both continue one random sequence.
    EXPECT_EQ(objects.RandomSeed, &fixture.Rules.Seed);
    EXPECT_EQ(objects.ArctangentTable, &fixture.Arctangents);
    EXPECT_EQ(objects.ObjectTables, &fixture.GearFiles->ObjectTables());
    // This has to be an assertion that ends the test, because the loop below dereferences the
    // pointer.
    ASSERT_NE(objects.GearPlaces, nullptr);
    for (std::size_t p = 0; p < 3; ++p)
    {
        // Each gear place is a pair, image x then image y, taken from the placement with the same
        // index in the object tables.
        const FModelPlacement& place = fixture.GearFiles->ObjectTables().GearPlacements[p];
        EXPECT_EQ((*objects.GearPlaces)[p][0], place.ImageX) << p;
        EXPECT_EQ((*objects.GearPlaces)[p][1], place.ImageY) << p;
    }
    EXPECT_TRUE(objects.IsInUse(StageObjectSlot));
    EXPECT_EQ(show.State.SpriteEngine.Seed, &fixture.Rules.Seed);
    EXPECT_FALSE(show.State.Floor.Triangles().empty());

    // The published snapshot as constructed; the swap bank unloaded.
    EXPECT_EQ(show.State.Published.FrameNumber, 0u);
    EXPECT_EQ(show.State.Published.SceneFlag, 1);
    EXPECT_EQ(show.State.Published.Backdrop, FBattleBackdropBlock{});
    EXPECT_FALSE(show.State.Published.HasObjectLists);
    const std::vector<std::string> sounds = fixture.Sound.SlotsCalled();
    // The call is looked for anywhere in the recorded list, so its position among the other sound
    // calls is not fixed by this test.
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "UnloadSwapBank"), sounds.end());
}

// One stage set-up and the fog it must give. The flag follows from either a kind-5 layer or the
// fog byte; the colour comes from the record in both cases.
struct FFogCase
{
    std::size_t FogLayer; // 6: none
    std::uint8_t FogByte;
    std::uint8_t Flag;
    std::array<std::uint8_t, 3> Colour;
};

TEST(BattleShowFrameTest, FogFollowsAKindFiveLayer)
{
    // Layers 0 and 5 are the two ends of the layer range, which catches a search that stops one
    // short. The last row has no fog layer and relies on the fog byte alone.
    const FFogCase cases[] = {
        {6, 0, 0, {0, 0, 0}},
        {0, 0, 1, {17, 34, 51}},
        {5, 0, 1, {17, 34, 51}},
        {6, 1, 1, {17, 34, 51}},
    };
    for (const FFogCase& c : cases)
    {
        FBattleShowFixture fixture(1, StageWithFogLayer(c.FogLayer, c.FogByte));
        fixture.Prepare();
        ASSERT_TRUE(fixture.Show->Begun) << c.FogLayer;
        EXPECT_EQ(fixture.Show->State.SpriteActors.FogFlag, c.Flag) << c.FogLayer;
        EXPECT_EQ(fixture.Show->State.SpriteActors.FogColour, c.Colour) << c.FogLayer;
    }
}

// One line-up of enemies with the extra object steps its first frame must take, and whether the
// opening fade is to stay white.
struct FEnemyCase
{
    std::vector<std::array<std::uint8_t, 2>> Enemies; // cell and type byte of slots 3 on; the rest absent
    std::int32_t ExtraSteps;
    bool KeepWhite;
};

TEST(BattleShowFrameTest, FirstFrameStepsAndFadeOfTheBegin)
{
    const std::array<std::uint8_t, 2> present{3, 1};
    // Counts of 8, 6, 4 and 2 enemies give 3, 2, 1 and 0 extra steps, and a single enemy also
    // gives 0. In the last row four enemies count, which gives 1. Were the two cells of 17 counted
    // as well, there would be six and the result would be 2.
    const FEnemyCase cases[] = {
        {std::vector(8, present), 3, false},
        {std::vector(8, present), 3, true},
        {std::vector(6, present), 2, false},
        {std::vector(4, present), 1, false},
        {std::vector(2, present), 0, false},
        {std::vector(1, present), 0, true},
        // A cell of 16 counts, 17 not; a type byte of 0 never.
        {{{16, 1}, {16, 2}, {16, 3}, {16, 4}, {17, 5}, {17, 6}, {0, 0}, {0, 0}}, 1, false},
    };
    for (const FEnemyCase& c : cases)
    {
        FBattleShowFixture fixture;
        FBattleRulesState& rules = fixture.Rules.Rules();
        // All enemy slots are written before the begin counts them. Those past the end of the
        // case's list get cell 255 and type 0, either of which keeps them out of the count.
        for (std::size_t slot = FirstEnemySlot; slot < BattleSlotCount; ++slot)
        {
            const std::size_t k = slot - FirstEnemySlot;
            rules.Slots[slot].Cell = k < c.Enemies.size() ? c.Enemies[k][0] : std::uint8_t{255};
            rules.Slots[slot].Character = k < c.Enemies.size() ? c.Enemies[k][1] : std::uint8_t{0};
        }
        fixture.Prepare(c.KeepWhite);
        const FBattleShowState& state = fixture.Show->State;
        ASSERT_TRUE(fixture.Show->Begun);
        EXPECT_EQ(state.ExtraObjectSteps, c.ExtraSteps) << c.Enemies.size();
        EXPECT_EQ(state.ExtraTicks, 0);
        EXPECT_EQ(state.NextExtraTicks, 0);

        // White at once; then, unless kept, from white to black over 20 (40 half-steps).
        const FScreenFade& fade = state.ScreenFade.Fade;
        EXPECT_EQ(fade.Active, 1);
        EXPECT_EQ(fade.BlendMode, 2);
        if (c.KeepWhite)
        {
            // A total of 0 with current equal to target is a fade with nothing left to run, so the
            // screen holds white until another fade is started.
            EXPECT_EQ(fade.Target, (std::array<std::uint8_t, 3>{255, 255, 255}));
            EXPECT_EQ(fade.Current, (std::array<std::uint8_t, 3>{255, 255, 255}));
            EXPECT_EQ(fade.Total, 0);
        }
        else
        {
            EXPECT_EQ(fade.From, (std::array<std::uint8_t, 3>{255, 255, 255}));
            EXPECT_EQ(fade.Target, (std::array<std::uint8_t, 3>{}));
            EXPECT_EQ(fade.Total, 40);
        }
    }
}

TEST(BattleShowFrameTest, BeginAndThreeFramesOfTheMaximalBattle)
{
    FBattleShowFixture fixture;
    fixture.BeginMaximalBattle();
    FBattleShow& show = *fixture.Show;
    FBattleShowState& state = show.State;
    EXPECT_EQ(state.ExtraObjectSteps, 3); // eight enemies

    // The draw pass draws the battle's opening fade between the scene's boundary and the HUD.
    const std::vector<FShowDrawOrderEntry> order{
        {ShowDrawKind::Boundary, 0, 4095}, {ShowDrawKind::Fade, 0, 2}, {ShowDrawKind::Hud, 0, 1}};
    // Remembers where the first published draw order is stored, to prove two frames later that the
    // snapshots trade places instead of being copied.
    const FShowDrawOrderEntry* firstStorage = nullptr;
    // The HUD's sheet regions go with every frame's snapshot, for the picture builder.
    fixture.Hud.Regions = {FTextureRegion(0x1234, 0, 0, 7, 7), FTextureRegion(0x5678, 8, 0, 15, 23)};
    // Counting starts at 1 because the constructed snapshots carry number 0 and each step raises
    // the number before filling.
    for (std::uint32_t frame = 1; frame <= 3; ++frame)
    {
        // Drops the HUD calls of the frame before, so the comparison below sees exactly one toggle
        // and one list build per frame.
        fixture.Hud.Clear();
        show.StepFrame(0, 0, 0);
        // The parity alternates from frame to frame: 0, 1, 0 for frames 1, 2 and 3.
        EXPECT_EQ(state.FrameParity, frame % 2 == 1 ? 0 : 1) << frame;
        EXPECT_EQ(state.Filling.FrameNumber, frame);
        // The depths 4095, 2 and 1 already fall from far to near, so sorting leaves this order as
        // it is and the published list can be compared with the same vector.
        EXPECT_EQ(state.DrawOrder, order) << frame;
        EXPECT_EQ(fixture.Hud.SlotsCalled(), (std::vector<std::string>{"ToggleFlag", "BuildDrawList"}));
        // The end of frame is what publishes. Until this call the new frame is in Filling; after
        // it the frame is in Published, and Filling holds the older snapshot.
        ASSERT_TRUE(show.EndFrameSlot());
        EXPECT_EQ(state.FaultCode, 0) << state.Objects.Fault().value_or("");
        // The three extra steps belong to the first frame: they are used up by its end and do not
        // come back in frames 2 and 3.
        EXPECT_EQ(state.ExtraObjectSteps, 0);
        EXPECT_TRUE(state.Instances.empty());

        const FBattleRenderSnapshot& published = state.Published;
        EXPECT_EQ(published.FrameNumber, frame);
        EXPECT_EQ(published.DrawOrder, order);
        EXPECT_EQ(published.View, state.Camera.View);
        EXPECT_EQ(published.Eye, state.Camera.Eye);
        EXPECT_EQ(published.Target, state.Camera.Target);
        EXPECT_EQ(published.ScreenX, 160);
        EXPECT_EQ(published.ScreenY, 164);
        EXPECT_EQ(published.ProjectionDistance, 512);
        EXPECT_EQ(published.SceneFlag, 1);
        EXPECT_EQ(published.FogFlag, state.SpriteActors.FogFlag);
        // The snapshot refers to the show's own video memory instead of copying it, and carries
        // the write count that memory had reached.
        EXPECT_EQ(published.Vram, &state.Vram);
        EXPECT_EQ(published.VramWriteCount, state.Vram.WriteCount);
        EXPECT_EQ(published.Backdrop, FBattleBackdropBlock{});
        ASSERT_EQ(published.HudRegions.size(), 2u);
        EXPECT_EQ(published.HudRegions[1].Key, 0x5678u);
        // A region is given by its first and last rows, both included: 0 to 23 makes a height of
        // 24.
        EXPECT_EQ(published.HudRegions[1].Height, 24);
        ASSERT_TRUE(published.HasObjectLists);
        EXPECT_FALSE(published.ObjectLists.BoneRecords.empty());
        EXPECT_EQ(published.ObjectLists.Camera, state.Camera.View);
        // The object lists are handed over to the snapshot, not shared with it, so the objects
        // start the next frame with empty lists.
        EXPECT_TRUE(state.Objects.FrameLists.BoneRecords.empty());
        // The snapshot being filled next is the one published the frame before.
        EXPECT_EQ(state.Filling.FrameNumber, frame - 1);
        if (frame == 1)
            firstStorage = published.DrawOrder.data();
        if (frame == 3)
        {
            // Frames 1 and 3 use the same snapshot of the pair. Swapping keeps a vector's storage
            // and the list has three entries every time, so the address recurs; a copy into
            // Published at frame 2 or 3 would not show this exchange.
            EXPECT_EQ(published.DrawOrder.data(), firstStorage);
        }
    }
}

TEST(BattleShowFrameTest, PausedObjectsDrawNoSceneAndNoBoundary)
{
    FBattleShowFixture fixture;
    fixture.Prepare();
    FBattleShow& show = *fixture.Show;
    show.State.SpriteActors.ObjectsPaused = 1;
    show.StepFrame(0, 0, 0);
    EXPECT_EQ(show.State.DrawOrder,
              (std::vector<FShowDrawOrderEntry>{{ShowDrawKind::Fade, 0, 2}, {ShowDrawKind::Hud, 0, 1}}));
    // The cleared flag tells the reader of the snapshot that there is no scene, while the fade and
    // the HUD above are still drawn.
    EXPECT_EQ(show.State.Filling.SceneFlag, 0);
    EXPECT_TRUE(show.State.Objects.FrameLists.BoneRecords.empty());
}

// The frame's backdrops are the stage layers' drawing for the frame's camera; paused objects leave the
// defaults. The scene's instances are hooked to the frame being filled and live for one frame.
TEST(BattleShowFrameTest, BackdropsAndSceneInstancesFollowTheFrame)
{
    FBattleShowFixture fixture;
    fixture.Prepare();
    FBattleShow& show = *fixture.Show;
    FBattleShowState& state = show.State;
    // The scene keeps the address of the member Filling across frames. That works because the end
    // of frame exchanges the snapshots' contents and leaves the two members where they are.
    EXPECT_EQ(state.Scene.Frame, &state.Filling);
    EXPECT_EQ(state.Scene.DrawOrder, &state.DrawOrder);
    EXPECT_EQ(state.Scene.Geometry, &state.Geometry);
    EXPECT_EQ(state.Scene.CameraView, &state.Camera.View);

    state.Backdrops.BandPresent[0] = true;
    FBackdropSettings& band = state.Backdrops.Bands[0];
    band.On = 1;
    band.Width = 256;
    band.Height = 64;
    band.TurnFactor = 1;
    // Copied before the step, so the expected drawing starts from the same layer settings as the
    // frame, whatever the step does to them.
    FStageLayers layers = state.Backdrops;
    // Stands for an instance left over from an earlier frame, which the step has to drop before it
    // builds its own.
    state.Scene.Placements.push_back({});
    show.StepFrame(0, 0, 0);
    EXPECT_TRUE(state.Scene.Placements.empty());
    EXPECT_EQ(state.Scene.FrameCounter, state.FrameParity);

    FGeometryState geometry = state.Geometry;
    // The expected backdrop needs the view the frame was drawn with, so it is set on a local copy
    // and the show's geometry stays untouched.
    geometry.Transform = state.Filling.View;
    FStageLayerDrawing drawing;
    BuildStageLayerDrawing(layers, state.Filling.Eye, state.Filling.Target, geometry, *state.ArctangentTable,
                           drawing);
    EXPECT_EQ(state.Filling.Backdrop.Bands, drawing.Bands);
    // Guards the comparison above: two empty drawings would also be equal, so band 0 must differ
    // from a default one.
    EXPECT_NE(state.Filling.Backdrop.Bands[0], FBackdropBand{});
    EXPECT_TRUE(state.Filling.Backdrop.Quads.empty());

    // The step emptied the list, so another entry is needed to show that the end of frame clears
    // it by itself.
    state.Scene.Placements.push_back({});
    ASSERT_TRUE(show.EndFrameSlot());
    EXPECT_TRUE(state.Scene.Placements.empty());
    EXPECT_EQ(state.Published.Backdrop.Bands, drawing.Bands);

    state.SpriteActors.ObjectsPaused = 1;
    show.StepFrame(0, 0, 0);
    EXPECT_EQ(state.Filling.Backdrop, FBattleBackdropBlock{});
}

TEST(BattleShowFrameTest, EqualDepthsComeOutLastAddedFirst)
{
    // Sorting needs nothing but the draw order in the state, so a show without links that was
    // never begun is enough.
    FBattleShow show(FBattleShowLinks{}, nullptr, nullptr);
    // Entries are kind, index and depth. Depth 10 is added with indices 0, 2, 4 and must come out
    // 4, 2, 0; depth 20 goes in as 1, 3 and comes out 3, 1. The far entry at 4095, added last,
    // moves to the front.
    show.State.DrawOrder = {{4, 0, 10}, {4, 1, 20}, {4, 2, 10},  {3, 0, 1},
                            {4, 3, 20}, {4, 4, 10}, {5, 0, 4095}};
    show.SortDrawOrder();
    EXPECT_EQ(show.State.Filling.DrawOrder,
              (std::vector<FShowDrawOrderEntry>{
                  {5, 0, 4095}, {4, 3, 20}, {4, 1, 20}, {4, 4, 10}, {4, 2, 10}, {4, 0, 10}, {3, 0, 1}}));
}

TEST(BattleShowFrameTest, AMissingStageOrSceneLeavesTheShowNotBegun)
{
    const FBattleShowDiscSpec cases[] = {{.Stage = false}, {.Scene = false}};
    for (const FBattleShowDiscSpec& disc : cases)
    {
        FBattleShowFixture fixture(1, disc);
        fixture.Prepare();
        // The printed value tells the cases apart: 0 is the missing stage, 1 the missing scene.
        EXPECT_FALSE(fixture.Show->Begun) << disc.Stage;
        EXPECT_EQ(fixture.Show->State.FaultCode, ShowFault::MissingFile) << disc.Stage;
        // Holds for a missing scene too: although the stage itself is on the disc, a failed load
        // leaves no stage graphics behind.
        EXPECT_FALSE(fixture.Show->StageGraphics.has_value());
        // The frame slots stay idle.
        EXPECT_TRUE(fixture.Show->EndFrameSlot());
        EXPECT_EQ(fixture.Show->State.FrameCounter, 0u);
    }
    // Without the rules' state the show cannot know what to load.
    FBattleShow show(FBattleShowLinks{}, nullptr, nullptr);
    show.Prepare(2, 0, 0);
    EXPECT_FALSE(show.Begun);
    EXPECT_EQ(show.State.FaultCode, ShowFault::MissingFile);
}

TEST(BattleShowFrameTest, AFaultOfTheObjectsStopsTheShow)
{
    // The three calls through which a fault of the objects must reach the show. Each is tried
    // alone, so none can rely on another having noticed the fault first.
    enum class EAfter
    {
        Step,
        EndFrame,
        Routines,
    };
    for (const EAfter after : {EAfter::Step, EAfter::EndFrame, EAfter::Routines})
    {
        // A new fixture per case keeps the fault code left by one call from satisfying the check
        // of the next.
        FBattleShowFixture fixture;
        fixture.Prepare();
        FBattleShow& show = *fixture.Show;
        ASSERT_EQ(show.State.FaultCode, 0);
        // The fault is raised on the objects directly, between frames, so the call below has to
        // find it there and turn it into the show's own fault code.
        show.State.Objects.Fail("the objects stop");
        switch (after)
        {
        case EAfter::Step:
            show.StepFrame(0, 0, 0);
            break;
        case EAfter::EndFrame:
            show.EndFrameSlot();
            break;
        case EAfter::Routines:
            show.RunRoutines();
            break;
        }
        EXPECT_EQ(show.State.FaultCode, ShowFault::Objects) << static_cast<int>(after);
    }
}

} // namespace
} // namespace Varnoth
