// The sprite passes of a field frame: the ids of the sprite instances as the actors are drawn (a further
// instance of the same actor in a row one more, up to 6; the shadow 7) and what an instance carries, the
// scene check once a frame, the scenery posed by its actors (morphed vertices only of the model's count,
// draw kinds, tints, hidden parts, texture scrolls, positions, the far limit and the never-culled switch),
// the sprites' shift into a turned view without turning and in wrapping sums, the sky band's choice, the
// shadows' records on flat and sloped floors, their scale in gear mode and the actors that cast none, and
// the sprite children's first fault and the models' life of one map entry.

#include "core/field/ActorModelSystem.h"
#include "core/field/FieldSession.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/fielddraw/SceneryDrawing.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/SpriteFile.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fielddraw/DrawnField.h"
#include "tests/support/fielddraw/SceneryFixtures.h"
#include "tests/support/graphics/MdlWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The tests' plain view (StraightView): a model point (x, y, 0) of a part at the origin lands on pixel
// (160 + x, 112 + y).
constexpr std::int32_t EyeDistance = Support::StraightViewDistance;
using Support::StraightView;

// One 16 x 32 part standing on the sprite's origin.
FSpritePart StandingPart()
{
    FSpritePart part;
    part.X = -8;
    part.Y = -32;
    part.Width = 16;
    part.Height = 32;
    part.Texpage = 0x0004;
    part.Clut = 481 << 6;
    part.Colour = 0x2C808080;
    return part;
}

FSpriteDrawRecord RecordAt(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t mode = 0)
{
    FSpriteDrawRecord record;
    record.Transform = FFixedTransform::Identity();
    record.Transform.Translation = {x, y, z};
    record.DepthKey = 60;
    record.Mode = mode;
    return record;
}

std::vector<std::uint32_t> IdsOf(const FFieldFrameBuffer& frame)
{
    std::vector<std::uint32_t> ids;
    for (const FSpriteInstance& instance : frame.SpriteInstances)
        ids.push_back(instance.InstanceId);
    return ids;
}

// ---------------------------------------------------------------------------------------------------------
// Sprite instances

TEST(SpritePassesTest, AnActorsFurtherInstancesInARowCountOnUpToSix)
{
    FFieldDrawing drawing(FFieldDrawingTables{}, nullptr, nullptr);
    FSprite sprite;
    Support::GiveSpritePart(sprite, StandingPart());
    struct FCase
    {
        const char* Name;
        std::vector<std::int32_t> Actors; // drawn in this order
        std::vector<std::uint32_t> Ids;
    } const cases[] = {
        {"once", {3}, {24}},
        {"twice in a row", {3, 3}, {24, 25}},
        {"actor 0 three times", {0, 0, 0}, {0, 1, 2}},
        // The seventh and every later one keep 6: 7 is the shadow's and 8 the next actor's.
        {"nine times", {3, 3, 3, 3, 3, 3, 3, 3, 3}, {24, 25, 26, 27, 28, 29, 30, 30, 30}},
        {"another actor between", {3, 5, 3, 3}, {24, 40, 24, 25}},
        {"the next actor after the cap", {3, 3, 3, 3, 3, 3, 3, 3, 4}, {24, 25, 26, 27, 28, 29, 30, 30, 32}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto frame = std::make_unique<FFieldFrameBuffer>();
        drawing.CurrentFrame = frame.get();
        for (const std::int32_t actor : c.Actors)
            drawing.DrawActorSprite(actor, sprite, RecordAt(0, 0, 1000));
        drawing.CurrentFrame = nullptr;
        EXPECT_EQ(IdsOf(*frame), c.Ids);
        // One part per draw, each naming its own instance.
        ASSERT_EQ(frame->SpriteParts.size(), c.Actors.size());
        for (std::size_t k = 0; k < frame->SpriteParts.size(); ++k)
            EXPECT_EQ(frame->SpriteParts[k].Instance, k);
        // Outside the frame step nothing is drawn.
        drawing.DrawActorSprite(3, sprite, RecordAt(0, 0, 1000));
        EXPECT_EQ(frame->SpriteInstances.size(), c.Actors.size());
    }
}

TEST(SpritePassesTest, AnInstanceCarriesTheRecordsPlaceTheSpritesWholePositionAndTheMode)
{
    FFieldDrawing drawing(FFieldDrawingTables{}, nullptr, nullptr);
    FSprite sprite;
    Support::GiveSpritePart(sprite, StandingPart());
    // 16.16 positions: -4.5 lies in the whole unit below it.
    sprite.X = (-5 << 16) + 0x8000;
    sprite.Y = 7 << 16;
    sprite.Z = (300 << 16) + 0xFFFF;
    auto frame = std::make_unique<FFieldFrameBuffer>();
    drawing.CurrentFrame = frame.get();
    drawing.DrawActorSprite(2, sprite, RecordAt(-12, 34, 1500));
    drawing.DrawActorSprite(2, sprite, RecordAt(-12, 34, 1500, 1));
    drawing.DrawActorSprite(2, sprite, RecordAt(-12, 34, 1500, 2));
    drawing.CurrentFrame = nullptr;

    ASSERT_EQ(frame->SpriteInstances.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
    {
        const FSpriteInstance& instance = frame->SpriteInstances[k];
        EXPECT_EQ(instance.InstanceId, 16 + k);
        EXPECT_EQ(instance.CameraPosition, (std::array<float, 3>{-12.0f, 34.0f, 1500.0f}));
        EXPECT_EQ(instance.FieldPosition, (std::array<std::int32_t, 3>{-5, 7, 300}));
        EXPECT_EQ(instance.Shadow, 0);
        EXPECT_EQ(instance.RecordByte, k);
    }
    // The whole part at the record's depth key, and the two extra draws cut at the record's value (0,
    // the sprite's origin): the part lies above it, so the first keeps all of it and the second none.
    ASSERT_EQ(frame->SpriteParts.size(), 3u);
    EXPECT_EQ(frame->SpriteParts[0].Quad.Order, 60);
    EXPECT_EQ(frame->SpriteParts[0].Quad.Transform.Translation, (FLongVector{-12, 34, 1500}));
    EXPECT_EQ(frame->SpriteParts[1].Quad.V1 - frame->SpriteParts[1].Quad.V0, 32);
    EXPECT_EQ(frame->SpriteParts[2].Quad.V1 - frame->SpriteParts[2].Quad.V0, 0);
    EXPECT_EQ(frame->SpriteParts[2].Instance, 2);
}

TEST(SpritePassesTest, TheSmallestMapsActorDrawnTwiceHasTwoInstancesAndItsShadowAndOneSceneCheck)
{
    auto field = Support::RunningDrawnField();
    FSprite* sprite = field->Session().ActorModels->SpriteOf(0);
    ASSERT_NE(sprite, nullptr);
    Support::GiveSpritePart(*sprite, StandingPart());
    // The raised draw and the second draw, and no shadow-stopping flags.
    FFieldActorScript& script = field->State().ActorScripts[0];
    script.SetDrawFlags(0x60);
    field->Drawing->CutsceneDetector = FCutsceneDetector{};

    ASSERT_EQ(field->Draw(), std::nullopt);
    const FFieldFrameBuffer& frame = *field->Frame;
    EXPECT_EQ(IdsOf(frame), (std::vector<std::uint32_t>{0, 1, 7}));
    ASSERT_EQ(frame.SpriteInstances.size(), 3u);
    EXPECT_EQ(frame.SpriteInstances[0].RecordByte, 1);
    EXPECT_EQ(frame.SpriteInstances[1].RecordByte, 2);
    EXPECT_EQ(frame.SpriteInstances[2].Shadow, 1);
    ASSERT_FALSE(frame.SpriteParts.empty());
    EXPECT_EQ(frame.SpriteParts.back().Instance, 2);
    // The scene check ran once for the frame's two sprites.
    EXPECT_EQ(field->Drawing->SpriteChecksDone, 1);
    EXPECT_EQ(field->Drawing->CutsceneDetector.FreeFrames, 1);
}

// ---------------------------------------------------------------------------------------------------------
// The scenery pass

FMdlPart ReadPart(const Support::FMdlPartSpec& spec)
{
    TResult<FMdlPart> part = ReadMdlPart(Support::WriteMdlPart(spec));
    if (!part)
        throw std::runtime_error("the test's model part does not read: " + std::string(part.ErrorText()));
    return std::move(part).Value();
}

// A field state of `actors` actors, each standing at the origin unturned, and a drawing whose scenery
// has one 40 x 40 flat quad around the origin per actor, part i posed by actor i.
struct FPosedScenery
{
    explicit FPosedScenery(std::uint32_t actors = 1) : Field({}, actors)
    {
        for (FFieldActor& actor : Field.State->Actors)
            actor.Matrix = FFixedTransform::Identity().Matrix;
        FSceneryModel model;
        for (std::uint32_t i = 0; i < actors; ++i)
        {
            FSceneryPart part;
            part.ActorIndex = static_cast<std::uint16_t>(i);
            part.Extent = 40;
            const TResult<std::size_t> added = Support::AppendSceneryPart(
                model, ReadPart(Support::FlatQuadPart(-20, -20, 20, 20, 0, {100, 150, 200})), part);
            if (!added)
                throw std::runtime_error(added.Error().What());
        }
        Drawing.Scenery = std::move(model);
    }

    void Draw(const FFieldView& view = StraightView(), std::uint8_t culling = FieldCulling::Original)
    {
        DrawSceneryPass(Drawing, *Field.State, culling, view, *Frame);
    }
    FFieldState& State() { return *Field.State; }
    FSceneryPart& Part(std::size_t i) { return Drawing.Scenery->Parts[i]; }
    const FSceneryFrame& Output() const { return Frame->SceneryOutput; }

    Support::FFieldStateFixture Field;
    FFieldDrawing Drawing{FFieldDrawingTables{}, nullptr, nullptr};
    std::unique_ptr<FFieldFrameBuffer> Frame = std::make_unique<FFieldFrameBuffer>();
};

std::vector<std::int16_t> ScreenXs(const FSceneryFrame& output)
{
    std::vector<std::int16_t> xs;
    for (const FProjectedVertex& v : output.Vertices)
        xs.push_back(v.ScreenX);
    return xs;
}

TEST(SpritePassesTest, MorphedVerticesAreDrawnOnlyWhenTheyAreAsManyAsTheModelsVertices)
{
    // The model's corners at x -20 and 20; the morphs' at -30 and 30.
    const auto morph = [](std::size_t count)
    {
        std::vector<FShortVector> vertices;
        for (std::size_t k = 0; k < count; ++k)
            vertices.push_back({static_cast<std::int16_t>(k % 2 == 0 ? -30 : 30),
                                static_cast<std::int16_t>(k < 2 ? -30 : 30), 0});
        return vertices;
    };
    struct FCase
    {
        const char* Name;
        std::size_t Count;
        bool Morphed;
    } const cases[] = {
        {"none", 0, false},
        {"one fewer", 3, false},
        {"one more", 5, false},
        {"the model's four", 4, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPosedScenery scenery;
        scenery.State().Actors[0].MorphVertices = morph(c.Count);
        scenery.Draw();
        const std::vector<std::int16_t> expected = c.Morphed ? std::vector<std::int16_t>{130, 190, 130, 190}
                                                             : std::vector<std::int16_t>{140, 180, 140, 180};
        EXPECT_EQ(ScreenXs(scenery.Output()), expected);
        if (c.Morphed)
        {
            EXPECT_EQ(scenery.Output().Morphs, (std::vector<FSceneryMorph>{{0, 4, 0}}));
            EXPECT_EQ(scenery.Output().MorphVertices, morph(4));
        }
        else
        {
            EXPECT_TRUE(scenery.Output().Morphs.empty());
            EXPECT_TRUE(scenery.Output().MorphVertices.empty());
        }
        // The part points at no vertices after the drawing.
        EXPECT_TRUE(scenery.Part(0).ModelVertexPositions.empty());
    }
}

TEST(SpritePassesTest, APartTakesItsKindsAndVisibilityFromItsActorEveryFrame)
{
    struct FCase
    {
        std::uint16_t Flags;
        std::uint16_t DrawKind;
        std::uint8_t Hidden;
        std::uint8_t PartKind;
        std::uint8_t FlatColour;
    } const cases[] = {
        {0x00, 0, 0, 0, 0}, {0x00, 1, 0, 1, 0}, {0x00, 2, 0, 2, 0}, {0x00, 3, 0, 0, 0},
        {0x00, 4, 0, 0, 1}, {0x00, 5, 0, 2, 1}, {0x00, 6, 0, 0, 0}, {0x20, 0, 1, 0, 0},
        {0x40, 0, 1, 0, 0}, {0x60, 1, 1, 1, 0}, {0x9F, 0, 0, 0, 0},
    };
    FPosedScenery scenery;
    // Built drawn kind 2 and hidden: the actor's values replace them.
    scenery.Part(0).DrawKind = 2;
    scenery.Part(0).Hidden = 1;
    for (const FCase& c : cases)
    {
        SCOPED_TRACE("flags " + std::to_string(c.Flags) + ", draw kind " + std::to_string(c.DrawKind));
        scenery.State().Actors[0].Flags = c.Flags;
        scenery.State().Actors[0].DrawKind = c.DrawKind;
        scenery.Draw();
        EXPECT_EQ(scenery.Part(0).Hidden, c.Hidden);
        EXPECT_EQ(scenery.Part(0).DrawKind, c.PartKind);
        EXPECT_EQ(scenery.Part(0).FlatColour, c.FlatColour);
        EXPECT_EQ(scenery.Output().PartViews[0].Culled, c.Hidden);
    }
}

TEST(SpritePassesTest, TheFarLimitIsTheScreensMovedByTheViewWithinSixteenBits)
{
    struct FCase
    {
        std::uint16_t Word12;
        std::int32_t DepthShift;
        std::uint16_t FarLimit;
    } const cases[] = {
        {1824, 0, 1824},
        {1824, 100, 1924},
        {100, -100, 0},
        {100, -101, 0},
        {65000, 535, 65535},
        {65000, 536, 65535},
        {0, std::numeric_limits<std::int32_t>::max(), 65535},
        {65535, std::numeric_limits<std::int32_t>::min(), 0},
    };
    FPosedScenery scenery;
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.Word12) + " moved by " + std::to_string(c.DepthShift));
        scenery.State().Screen.Word12 = c.Word12;
        FFieldView view = StraightView();
        view.DepthShift = c.DepthShift;
        scenery.Draw(view);
        EXPECT_EQ(scenery.Drawing.Scenery->Screen.Word12, c.FarLimit);
    }
}

TEST(SpritePassesTest, TheScreensFogMarginsAndScrollModeReachTheSceneryWithTheNeverCulledSwitch)
{
    FPosedScenery scenery(2);
    FFieldScreen& screen = scenery.State().Screen;
    screen.ClearColour = {1, 2, 3};
    screen.CullMarginX = -7;
    screen.CullMarginY = 9;
    screen.FogOn = 1;
    screen.FogColours = {10, 20, 30, 40, 50, 60};
    screen.FogNear = 1200;
    screen.FogFar = 3400;
    // Part 1 stands far off screen: culled unless the scroll mode's bit 7 says no part is.
    scenery.State().Actors[1].Position = {5000, 0, 0};
    for (const std::uint8_t mode : {std::uint8_t{0x7F}, std::uint8_t{0x80}})
    {
        SCOPED_TRACE(mode);
        screen.SceneryScrollMode = mode;
        scenery.Draw();
        const FFieldScreen& own = scenery.Drawing.Scenery->Screen;
        EXPECT_EQ(own.ClearColour, screen.ClearColour);
        EXPECT_EQ(own.CullMarginX, -7);
        EXPECT_EQ(own.CullMarginY, 9);
        EXPECT_EQ(own.FogOn, 1);
        EXPECT_EQ(own.FogColours, screen.FogColours);
        EXPECT_EQ(own.FogNear, 1200);
        EXPECT_EQ(own.FogFar, 3400);
        EXPECT_EQ(own.SceneryScrollMode, mode);
        EXPECT_EQ(scenery.Part(1).NeverCulled, mode >> 7);
        EXPECT_EQ(scenery.Output().PartViews[1].Culled, mode == 0x80 ? 0 : 1);
    }
}

TEST(SpritePassesTest, ThePartsPositionsAndTextureScrollsComeFromTheirActors)
{
    FPosedScenery scenery(3);
    FFieldState& state = scenery.State();
    state.Actors[0].Position = {10, 20, 30};
    // Actor 1 rides actor 2: its part takes the carrier's transform, and the list keeps the rider's place.
    state.Actors[1].Position = {-40, 0, 50};
    state.Actors[1].Attached = 1;
    state.Actors[1].AttachTransform = FFixedTransform::Identity();
    state.Actors[1].AttachTransform.Translation = {500, 0, 600};
    state.Actors[2].Position = {500, 0, 600};
    state.Screen.UvScrolls = {{0, 3, 0}, {1, 0, 0}, {2, 0, -4}};
    scenery.Draw();
    EXPECT_EQ(scenery.Output().PartPositions,
              (std::vector<FLongVector>{{10, 20, 30}, {-40, 0, 50}, {500, 0, 600}}));
    EXPECT_EQ(scenery.Part(1).Attached, 1);
    EXPECT_EQ(scenery.Output().TextureScrolls, (std::vector<FSceneryTextureScroll>{{0, 3, 0}, {2, 0, -4}}));

    // The next frame's lists start again.
    state.Screen.UvScrolls.clear();
    scenery.Draw();
    EXPECT_TRUE(scenery.Output().TextureScrolls.empty());
    EXPECT_EQ(scenery.Output().PartPositions.size(), 3u);
}

// ---------------------------------------------------------------------------------------------------------
// The shift into a turned view

// A frame of one sprite instance at field position (100, 0, 0), seen by the camera's view 0 (no turn,
// 1,000 ahead) at camera-space (100, 0, 1000), with one part there at depth 62.
std::unique_ptr<FFieldFrameBuffer> OneSpriteFrame(const FFixedTransform& camera)
{
    auto frame = std::make_unique<FFieldFrameBuffer>();
    FSpriteInstance instance;
    instance.FieldPosition = {100, 0, 0};
    const FLongVector seen{100 + camera.Translation.X, camera.Translation.Y, camera.Translation.Z};
    instance.CameraPosition = {static_cast<float>(seen.X), static_cast<float>(seen.Y),
                               static_cast<float>(seen.Z)};
    frame->SpriteInstances.push_back(instance);
    FFieldSpritePart part;
    part.Quad.Transform = FFixedTransform::Identity();
    part.Quad.Transform.Translation = seen;
    part.Quad.Order = 62;
    frame->SpriteParts.push_back(part);
    return frame;
}

FFixedTransform CameraView()
{
    FFixedTransform camera = FFixedTransform::Identity();
    camera.Translation = {0, 0, 1000};
    return camera;
}

TEST(SpritePassesTest, TheConsolesViewLeavesTheSpritesWhereTheyAre)
{
    FFieldDrawing drawing(FFieldDrawingTables{}, nullptr, nullptr);
    auto frame = OneSpriteFrame(CameraView());
    const std::vector<FSpriteInstance> instances = frame->SpriteInstances;
    const FSpriteQuad quad = frame->SpriteParts[0].Quad;
    // A view that differs from the camera's but is marked as the console's is not shifted into.
    FFieldView view = StraightView();
    view.DerivedViews[0].Translation = {300, 0, 2000};
    view.ConsoleView = true;
    ShiftSpritesIntoView(drawing, CameraView(), view, *frame);
    EXPECT_EQ(frame->SpriteInstances, instances);
    EXPECT_EQ(frame->SpriteParts[0].Quad.Transform, quad.Transform);
    EXPECT_EQ(frame->SpriteParts[0].Quad.Order, quad.Order);
}

TEST(SpritePassesTest, ATurnedViewMovesTheSpritesWithoutTurningThem)
{
    FFieldDrawing drawing(FFieldDrawingTables{}, nullptr, nullptr);
    auto frame = OneSpriteFrame(CameraView());
    frame->SpriteParts[0].Quad.Transform.Matrix = {4096, 0, 0, 0, 2048, 0, 0, 0, 4096}; // the sprite's own
    // A quarter turn about y (x' = z, z' = -x) from 1,000 ahead: the sprite's field position (100, 0, 0)
    // lies at (0, 0, 900) in it.
    FFieldView view = StraightView();
    view.DerivedViews[0].Matrix = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};
    view.ConsoleView = false;
    ShiftSpritesIntoView(drawing, CameraView(), view, *frame);

    EXPECT_EQ(frame->SpriteInstances[0].CameraPosition, (std::array<float, 3>{0.0f, 0.0f, 900.0f}));
    const FSpriteQuad& quad = frame->SpriteParts[0].Quad;
    EXPECT_EQ(quad.Transform.Translation, (FLongVector{0, 0, 900}));
    EXPECT_EQ(quad.Transform.Matrix, (std::array<std::int16_t, 9>{4096, 0, 0, 0, 2048, 0, 0, 0, 4096}));
    // Depth sixteenths: 900 >> 4 = 56 against 1000 >> 4 = 62.
    EXPECT_EQ(quad.Order, 62 - 6);
    EXPECT_EQ(drawing.ViewShifts, (std::vector<std::array<std::int32_t, 4>>{{-100, 0, -100, -6}}));
}

TEST(SpritePassesTest, TheViewShiftsSumsWrapAtThirtyTwoBits)
{
    FFieldDrawing drawing(FFieldDrawingTables{}, nullptr, nullptr);
    // The frame's view stands at the far end of 32 bits, the camera's just below 0: the shift x is
    // 2^31, which wraps to -2^31, and the depth shift's sum wraps the same way.
    FFixedTransform camera = FFixedTransform::Identity();
    camera.Translation = {-1, 0, -1};
    auto frame = OneSpriteFrame(camera);
    FFieldView view = StraightView();
    view.DerivedViews[0].Translation = {std::numeric_limits<std::int32_t>::max(), 0,
                                        std::numeric_limits<std::int32_t>::max()};
    view.ConsoleView = false;
    ShiftSpritesIntoView(drawing, camera, view, *frame);
    const std::int32_t least = std::numeric_limits<std::int32_t>::min();
    ASSERT_EQ(drawing.ViewShifts.size(), 1u);
    EXPECT_EQ(drawing.ViewShifts[0][0], least);
    // (2^31 - 1) >> 4 against (0 - 1) >> 4 = -1.
    EXPECT_EQ(drawing.ViewShifts[0][3], (std::numeric_limits<std::int32_t>::max() >> 4) + 1);
    const FLongVector& t = frame->SpriteParts[0].Quad.Transform.Translation;
    EXPECT_EQ(t.X, static_cast<std::int32_t>(static_cast<std::uint32_t>(99) + 0x80000000u));
}

// ---------------------------------------------------------------------------------------------------------
// The sky band

TEST(SpritePassesTest, TheBandIsTheScreensOnlyWhileItIsOnAndNotFadedForAReturn)
{
    Support::FFieldStateFixture field;
    field.WithArctangentTable();
    FFieldState& state = *field.State;
    FFieldView view = StraightView();
    view.Eye = {0, -100, -1000};
    view.Target = {0, 0, 0};
    struct FCase
    {
        const char* Name;
        std::uint8_t On;
        std::uint8_t Faded;
        bool Table;
        bool Active;
    } const cases[] = {
        {"on", 1, 0, true, true},
        {"off", 0, 0, true, false},
        {"faded for a return", 1, 1, true, false},
        {"without the arctangent table", 1, 0, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        state.Screen.BackdropCurrent.On = c.On;
        state.Screen.BackdropCurrent.TurnFactor = 1;
        state.Screen.BackdropCurrent.ColourA = {9, 8, 7};
        state.Screen.Backdrop.Faded = c.Faded;
        state.ArctanTable = c.Table ? &field.Arctangent : nullptr;
        FBackdropBand band;
        band.Scroll = 77;
        MakeSpriteDrawContext(band, state, view);
        EXPECT_EQ(band.Active, c.Active ? 1 : 0);
        if (c.Active)
        {
            EXPECT_EQ(band.Settings, state.Screen.BackdropCurrent);
        }
        else
        {
            EXPECT_EQ(band, FBackdropBand{});
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Shadows

// The smallest map's running field with its actor's shadow drawn alone under the straight view. Reset
// puts the actor, a sprite actor without flags, at (64, 0, 32) on a flat floor at y -10, scales 1.0, and
// the field out of gear mode.
struct FShadowScene
{
    FShadowScene() : Field(Support::RunningDrawnField()) { Reset(); }
    void Reset()
    {
        FFieldState& state = Field->State();
        state.GearMode = 0;
        state.Actors[0].Flags = 0x40;
        state.Actors[0].Position = {64, 0, 32};
        Sprite().Floor = -10;
        FFieldActorScript& script = Script();
        script.SetControlFlags(0);
        script.SetStatusFlags(0);
        script.SetFloorAttribute(0);
        for (std::int32_t k = 0; k < 3; ++k)
            script.SetScale(k, 4096);
        SetNormal(0, 4096, 0); // the walking layer's normal of a flat floor
    }
    FSprite& Sprite() { return *Field->Session().ActorModels->SpriteOf(0); }
    FFieldActorScript& Script() { return Field->State().ActorScripts[0]; }
    void SetNormal(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        Script().SetFloorNormal(0, x);
        Script().SetFloorNormal(1, y);
        Script().SetFloorNormal(2, z);
    }
    const FFieldFrameBuffer& Draw()
    {
        Field->Frame->SpriteInstances.clear();
        Field->Frame->SpriteParts.clear();
        DrawSpriteShadows(*Field->Drawing, Field->Session(), StraightView(), *Field->Frame);
        return *Field->Frame;
    }

    std::unique_ptr<Support::FDrawnFieldSession> Field;
};

std::array<std::int16_t, 3> Row(const FFixedTransform& m, int row)
{
    return {m.At(row, 0), m.At(row, 1), m.At(row, 2)};
}

TEST(SpritePassesTest, AShadowOnAFlatFloorLiesAcrossItWithTheShadowsTextureWords)
{
    FShadowScene scene;
    const FFieldFrameBuffer& frame = scene.Draw();
    ASSERT_EQ(frame.SpriteInstances.size(), 1u);
    ASSERT_EQ(frame.SpriteParts.size(), 1u);
    const FSpriteInstance& instance = frame.SpriteInstances[0];
    EXPECT_EQ(instance.InstanceId, 7u);
    EXPECT_EQ(instance.Shadow, 1);
    EXPECT_EQ(instance.RecordByte, 0);
    EXPECT_EQ(instance.FieldPosition, (std::array<std::int32_t, 3>{64, -10, 32}));
    EXPECT_EQ(instance.CameraPosition, (std::array<float, 3>{64.0f, -10.0f, 1032.0f}));

    const FFieldSpritePart& part = frame.SpriteParts[0];
    EXPECT_EQ(part.Instance, 0);
    const FSpriteQuad& quad = part.Quad;
    // Rows a = (0, 0, 1) x n, n = the floor's normal, b = a x n, each column scaled to three quarters.
    EXPECT_EQ(Row(quad.Transform, 0), (std::array<std::int16_t, 3>{-3072, 0, 0}));
    EXPECT_EQ(Row(quad.Transform, 1), (std::array<std::int16_t, 3>{0, 3072, 0}));
    EXPECT_EQ(Row(quad.Transform, 2), (std::array<std::int16_t, 3>{0, 0, -3072}));
    EXPECT_EQ(quad.Transform.Translation, (FLongVector{64, -10, 1032}));
    EXPECT_EQ(quad.Corners,
              (std::array<FShortVector, 4>{FShortVector{24, 0, 24}, FShortVector{-24, 0, 24},
                                           FShortVector{24, 0, -24}, FShortVector{-24, 0, -24}}));
    // The five texture and colour words: 0x100000, 0xF000E0, 0, 0x3CD0005A, 0x2E808080.
    EXPECT_EQ(quad.U0, 0);
    EXPECT_EQ(quad.U1, 0x10);
    EXPECT_EQ(quad.V0, 0xE0);
    EXPECT_EQ(quad.V1, 0xF0);
    EXPECT_EQ(quad.PartV0, 0);
    EXPECT_EQ(quad.PartV1, 0);
    EXPECT_EQ(quad.Texpage, 0x005A);
    EXPECT_EQ(quad.Clut, 0x3CD0);
    EXPECT_EQ(quad.Colour, 0x2E808080u);
    // The corners lie 18 units before and behind the centre's depth of 1,032: their average, in
    // sixteenths.
    EXPECT_EQ(quad.Order, 1032 / 16);
}

TEST(SpritePassesTest, AShadowOnASlopedFloorTakesTheSlopesRows)
{
    FShadowScene scene;
    // A floor sloping along x at 45 degrees.
    scene.SetNormal(-2896, -2896, 0);
    const FFieldFrameBuffer& frame = scene.Draw();
    ASSERT_EQ(frame.SpriteParts.size(), 1u);
    const FFixedTransform& m = frame.SpriteParts[0].Quad.Transform;
    // Unscaled the rows are a = (0, 0, 1) x n (along the slope), n and b = a x n (across it, here
    // straight along z): times 3/4.
    const std::array<std::int16_t, 3> a = Row(m, 0);
    const std::array<std::int16_t, 3> n = Row(m, 1);
    const std::array<std::int16_t, 3> b = Row(m, 2);
    EXPECT_EQ(n, (std::array<std::int16_t, 3>{-2896 * 3 / 4, -2896 * 3 / 4, 0}));
    // a lies in the x-y plane at right angles to n; a and b are of length 4,096 as far as the console's
    // normalisation table reaches (within a few units).
    EXPECT_NEAR(a[0], 2172, 8);
    EXPECT_NEAR(a[1], -2172, 8);
    EXPECT_EQ(a[2], 0);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0);
    EXPECT_NEAR(b[2], -3072, 8);
}

TEST(SpritePassesTest, AShadowsScaleIsAQuarterForTheGearModesSmallActors)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t GearMode;
        std::uint32_t Control;
        std::int16_t Scale;
        std::int16_t Diagonal;
    } const cases[] = {
        {"on foot", 0, 0, 4096, 3072},
        {"0x400 on foot", 0, 0x400, 4096, 3072},
        {"in gear mode", 1, 0, 4096, 3072},
        {"0x400 in gear mode", 1, 0x400, 4096, 768},
        {"twice the size", 0, 0, 8192, 6144},
        {"the largest scale", 0, 0, 32767, 24575},
        {"a negative scale", 1, 0x400, -4096, -768},
    };
    FShadowScene scene;
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        scene.Reset();
        scene.Field->State().GearMode = c.GearMode;
        scene.Script().SetControlFlags(c.Control);
        for (std::int32_t k = 0; k < 3; ++k)
            scene.Script().SetScale(k, c.Scale);
        const FFieldFrameBuffer& frame = scene.Draw();
        ASSERT_EQ(frame.SpriteParts.size(), 1u);
        // The floor's normal (0, 4096, 0) scaled by the y scale.
        EXPECT_EQ(frame.SpriteParts[0].Quad.Transform.At(1, 1), c.Diagonal);
    }
}

TEST(SpritePassesTest, ActorsOffTheirFloorsOrNotSpriteActorsCastNoShadow)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Kind;
        std::uint32_t Control;
        std::uint32_t Status;
        std::uint32_t Floor;
        bool Shadow;
    } const cases[] = {
        {"a sprite actor", 0x40, 0, 0, 0, true},  {"other kind bits", 0x1C0, 0x4000, 0x1, 0x1, true},
        {"a map model", 0x00, 0, 0, 0, false},    {"without a map model", 0x20, 0, 0, 0, false},
        {"both kind bits", 0x60, 0, 0, 0, false}, {"held with its animation", 0x40, 0x10000, 0, 0, false},
        {"off screen", 0x40, 0, 0x200, 0, false}, {"status 0x800", 0x40, 0, 0x800, 0, false},
        {"a gear", 0x40, 0, 0x2000, 0, false},    {"not turned", 0x40, 0, 0x100000, 0, false},
        {"floor 0x2", 0x40, 0, 0, 0x2, false},    {"floor 0x200000", 0x40, 0, 0, 0x200000, false},
    };
    FShadowScene scene;
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        scene.Reset();
        scene.Field->State().Actors[0].Flags = c.Kind;
        scene.Script().SetControlFlags(c.Control);
        scene.Script().SetStatusFlags(c.Status);
        scene.Script().SetFloorAttribute(c.Floor);
        EXPECT_EQ(scene.Draw().SpriteInstances.size(), c.Shadow ? 1u : 0u);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Sprite children

constexpr std::uint32_t ChildOffset = 8; // the bytes before the model in the children's file

FSpriteFile ChildFile()
{
    FSpriteFile file;
    file.Bytes.assign(ChildOffset, 0xEE);
    const FBytes bytes = Support::WriteMdlPart(
        Support::TexturedQuadPart(-50, -50, 50, 50, 0, 0x01EA, 0x7801, {0, 0, 63, 0, 0, 47, 63, 47}));
    file.Bytes.insert(file.Bytes.end(), bytes.begin(), bytes.end());
    return file;
}

FSpriteChildRecord ChildAt(const FSpriteFile& file, std::uint32_t offset, std::int32_t value = 0)
{
    FSpriteChildRecord child;
    child.Picture = &file;
    child.PictureOffset = offset;
    child.Transform = FFixedTransform::Identity();
    child.Fog = 0x40000;
    child.Value = value;
    return child;
}

TEST(SpritePassesTest, AChildIsQueuedWithItsModelAndOnlyTheFirstFaultIsKept)
{
    auto field = Support::RunningDrawnField();
    FFieldDrawing& drawing = *field->Drawing;
    const FSpriteFile file = ChildFile();
    const auto past = static_cast<std::uint32_t>(file.Bytes.size());
    drawing.ChildModelsEntry = field->Session().EntryCount;
    drawing.CurrentSession = &field->Session();

    drawing.AddSpriteChild(ChildAt(file, ChildOffset, 5));
    drawing.AddSpriteChild(ChildAt(file, ChildOffset, 6));
    ASSERT_EQ(drawing.ChildModels.size(), 1u);
    ASSERT_EQ(drawing.ChildInstances.size(), 2u);
    EXPECT_EQ(drawing.ChildInstances[0].Model, drawing.ChildModels[0].get());
    EXPECT_EQ(drawing.ChildInstances[1].Model, drawing.ChildModels[0].get());
    EXPECT_EQ(drawing.ChildInstances[1].Fog, 0x40000u);
    EXPECT_EQ(drawing.ChildInstances[1].DrawWord, 6u);
    EXPECT_FALSE(drawing.Fault);

    // A model past the file's end fails; the second failure and a good child after it change nothing.
    drawing.AddSpriteChild(ChildAt(file, past));
    ASSERT_TRUE(drawing.Fault);
    const std::string first = drawing.Fault->What();
    EXPECT_EQ(first, "a sprite's model at " + std::to_string(past) + ": MDL part is shorter than its header");
    drawing.AddSpriteChild(ChildAt(file, past + 1));
    drawing.AddSpriteChild(ChildAt(file, ChildOffset));
    EXPECT_EQ(drawing.Fault->What(), first);
    EXPECT_EQ(drawing.ChildInstances.size(), 2u);

    // Without a session nothing is queued.
    drawing.Fault.reset();
    drawing.CurrentSession = nullptr;
    drawing.AddSpriteChild(ChildAt(file, ChildOffset));
    EXPECT_EQ(drawing.ChildInstances.size(), 2u);
}

TEST(SpritePassesTest, TheFirstChildAfterAMapEntryDropsTheOldMapsModelsAndTheirInstances)
{
    auto field = Support::RunningDrawnField();
    FFieldDrawing& drawing = *field->Drawing;
    const FSpriteFile file = ChildFile();
    drawing.CurrentSession = &field->Session();
    drawing.AddSpriteChild(ChildAt(file, ChildOffset));
    ASSERT_EQ(drawing.ChildModelsEntry, field->Session().EntryCount);
    ASSERT_EQ(drawing.ChildModels.size(), 1u);
    drawing.PreviousChildInstances = drawing.ChildInstances;

    // The session entered a map since: the old models go, with every instance that points at them.
    field->Session().EntryCount += 1;
    FSpriteFile other = ChildFile();
    other.Bytes.push_back(0);
    drawing.AddSpriteChild(ChildAt(other, ChildOffset, 9));
    EXPECT_EQ(drawing.ChildModelsEntry, field->Session().EntryCount);
    ASSERT_EQ(drawing.ChildModels.size(), 1u);
    EXPECT_EQ(drawing.ChildModels[0]->Key.File, &other);
    ASSERT_EQ(drawing.ChildInstances.size(), 1u);
    EXPECT_EQ(drawing.ChildInstances[0].DrawWord, 9u);
    EXPECT_TRUE(drawing.PreviousChildInstances.empty());

    // Within the same entry the list is kept.
    drawing.AddSpriteChild(ChildAt(other, ChildOffset));
    EXPECT_EQ(drawing.ChildModels.size(), 1u);
    EXPECT_EQ(drawing.ChildInstances.size(), 2u);
    drawing.CurrentSession = nullptr;
}

} // namespace
} // namespace Varnoth
