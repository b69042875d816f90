// The special sprites' draw records of the show: lines, dots and squares with their sprite records and
// draw-order entries, the trails' ribbons along their spline (segments, edges, texture words, depths and the
// flag bytes of each group of eight segments), sprites drawn as the model of their part animation with the
// stage's light, the sprite objects drawn as strips and waved rows under their key, and one picture of
// lines, dots, squares and a ribbon.

#include "core/battleshow/BattleShow.h"
#include "core/graphics/SpriteQuads.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/battledraw/BattleFramePainter.h"
#include "tests/support/battledraw/BattleModelObjectWriter.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint32_t TransformChanged = 1u << 28;
constexpr std::size_t AmbientColourField = 1140;

// Spline weights of rows 0 and 4 that make the ribbon straight lines between its control points: row 0
// sample s is P0 + (P2 - P0) s / 8, row 4 sample s (over P1-P4) is P2 + (P4 - P2) s / 8. The weights sum to
// 4 x 4,096, which the quarter after the sum takes back.
std::vector<std::int16_t> LinearWeights()
{
    std::vector<std::int16_t> weights(5 * 8 * 4, 0);
    for (int s = 0; s < 8; ++s)
    {
        const auto near = static_cast<std::int16_t>(2048 * (8 - s));
        const auto far = static_cast<std::int16_t>(2048 * s);
        weights[static_cast<std::size_t>(4 * s + 0)] = near;
        weights[static_cast<std::size_t>(4 * s + 2)] = far;
        weights[static_cast<std::size_t>(4 * (32 + s) + 1)] = near;
        weights[static_cast<std::size_t>(4 * (32 + s) + 3)] = far;
    }
    return weights;
}

// A show whose camera stands 1,000 behind the origin, projecting 1:1 about the screen point (160, 120),
// with the test arctangent table, the weights above and its scene hooked to its frame lists.
struct FDrawRig
{
    FArctangentTable Table = Support::MakeTestArctangentTable();
    std::vector<std::int16_t> Weights = LinearWeights();
    std::unique_ptr<FBattleShow> Show = std::make_unique<FBattleShow>(FBattleShowLinks{}, nullptr, nullptr);
    FBattleShowState& State = Show->State;

    FDrawRig()
    {
        State.ArctangentTable = &Table;
        State.Geometry.ScreenOffsetX = 160 << 16;
        State.Geometry.ScreenOffsetY = 120 << 16;
        State.Geometry.ProjectionDistance = 1000;
        State.Geometry.AverageZFactor3 = 1366;
        State.Geometry.AverageZFactor4 = 1024;
        State.Camera.View = FFixedTransform::Identity();
        State.Camera.View.Translation = {0, 0, 1000};
        State.RibbonWeights = Weights;
        State.Scene.Geometry = &State.Geometry;
        State.Scene.CameraView = &State.Camera.View;
        State.Scene.Frame = &State.Filling;
        State.Scene.DrawOrder = &State.DrawOrder;
    }
};

void Place(FSprite& sprite, std::int32_t x, std::int32_t y, std::int32_t z)
{
    sprite.X = x * 65536;
    sprite.Y = y * 65536;
    sprite.Z = z * 65536;
    sprite.ScaleX = sprite.ScaleY = sprite.ScaleZ = 4096;
    sprite.Scale = 4096;
}

// A ribbon of the sprite along x from -200 to 200 (control points 100 apart), 20 units wide.
FActorRibbon StraightRibbon(FSprite& sprite)
{
    FActorRibbon ribbon;
    ribbon.Sprite = &sprite;
    for (std::size_t k = 0; k < ribbon.Points.size(); ++k)
        ribbon.Points[k] = {static_cast<std::int16_t>(-200 + 100 * static_cast<int>(k)), 0, 0};
    ribbon.DepthBase = 100;
    ribbon.HalfWidth = 20;
    ribbon.PaletteChoice = 2;
    ribbon.Flags = {0, 1, 1};
    return ribbon;
}

TEST(BattleShowDrawRecordsTest, LinesDotsAndSquaresAreRecordedFieldByField)
{
    FDrawRig rig;
    FSprite streak;
    streak.MadeGroupId = 0x123;
    streak.X = (7 << 16) + 0x8000;
    streak.Y = -3 * 65536;
    streak.Z = 12 << 16;
    streak.Red = 10, streak.Green = 20, streak.Blue = 30, streak.PrimitiveCode = 0x42;
    streak.Flags = 3u << 5;
    FFixedTransform view = FFixedTransform::Identity();
    view.Translation = {1, 2, 3};
    rig.Show->AddActorLineRecord(streak, view, {40, 50, 60}, 77);

    FSprite dot;
    dot.MadeGroupId = 0x1FFFFFFF;
    dot.Size = 9;
    dot.X = -5 * 65536;
    dot.Red = 255, dot.PrimitiveCode = 0x68;
    dot.Flags = 7u << 5; // bit 7 is not a blend bit of a dot
    rig.Show->AddActorDotRecord(dot, 1, 300);
    FSprite square;
    square.MadeGroupId = 0x20000777; // the identity is 29 bits
    square.Size = 9;
    square.Z = 4 * 65536;
    square.Blue = 128, square.PrimitiveCode = 0x62;
    square.Flags = 1u << 5;
    rig.Show->AddActorDotRecord(square, 0, 4095);

    const FBattleRenderSnapshot& frame = rig.State.Filling;
    ASSERT_EQ(frame.Groups.size(), 3u);
    EXPECT_EQ(frame.Groups[0], (FShowDrawGroup{0x123, 7, {7, -3, 12}}));
    EXPECT_EQ(frame.Groups[1], (FShowDrawGroup{0x1FFFFFFF, 6, {-5, 0, 0}}));
    EXPECT_EQ(frame.Groups[2], (FShowDrawGroup{0x777, 6, {0, 0, 4}}));
    ASSERT_EQ(frame.Lines.size(), 1u);
    EXPECT_EQ(frame.Lines[0], (FShowLineRecord{view, {7, -3, 12}, {40, 50, 60}, 0x421E140A, 2, 0}));
    ASSERT_EQ(frame.Dots.size(), 2u);
    EXPECT_EQ(frame.Dots[0], (FShowDotRecord{{-5, 0, 0}, 0, 1, 0x680000FF, 3, 1}));
    EXPECT_EQ(frame.Dots[1], (FShowDotRecord{{0, 0, 4}, 9, 0, 0x62800000, 1, 2}));
    EXPECT_EQ(rig.State.DrawOrder, (std::vector<FShowDrawOrderEntry>{{7, 0, 77}, {6, 0, 300}, {6, 1, 4095}}));
}

TEST(BattleShowDrawRecordsTest, AFrameOfSixtyFiveThousandSpriteRecordsTakesNoMore)
{
    // The records name their sprite record in 16 bits: record 65,535 is the last they can name.
    FDrawRig rig;
    FSprite sprite;
    Place(sprite, 0, 0, 0);
    rig.State.Filling.Groups.resize(65535);
    rig.Show->AddActorDotRecord(sprite, 1, 10);
    ASSERT_EQ(rig.State.Filling.Dots.size(), 1u);
    EXPECT_EQ(static_cast<std::uint16_t>(rig.State.Filling.Dots[0].Group), 65535);
    rig.Show->AddActorDotRecord(sprite, 1, 10);
    rig.Show->AddActorLineRecord(sprite, FFixedTransform::Identity(), {}, 10);
    rig.Show->DrawActorRibbon(StraightRibbon(sprite));
    EXPECT_EQ(rig.State.Filling.Groups.size(), 65536u);
    EXPECT_EQ(rig.State.Filling.Dots.size(), 1u);
    EXPECT_TRUE(rig.State.Filling.Lines.empty());
    EXPECT_TRUE(rig.State.Filling.RibbonQuads.empty());
    EXPECT_EQ(rig.State.DrawOrder.size(), 1u);

    // A trail whose sprite has gone draws nothing.
    FDrawRig other;
    other.Show->DrawActorRibbon(FActorRibbon{});
    EXPECT_TRUE(other.State.Filling.Groups.empty());
    EXPECT_TRUE(other.State.DrawOrder.empty());
}

TEST(BattleShowDrawRecordsTest, ALineTakesItsColourModeFromDrawFlagBitsFiveToSeven)
{
    struct FCase
    {
        std::uint32_t Bits;
        std::uint16_t Mode;
    };
    for (const FCase c : {FCase{0, 255}, FCase{1, 0}, FCase{2, 1}, FCase{4, 3}, FCase{5, 0}, FCase{7, 2}})
    {
        FDrawRig rig;
        FSprite sprite;
        sprite.Flags = c.Bits << 5 | 0x1F | 1u << 8;
        rig.Show->AddActorLineRecord(sprite, FFixedTransform::Identity(), {}, 1);
        ASSERT_EQ(rig.State.Filling.Lines.size(), 1u);
        EXPECT_EQ(rig.State.Filling.Lines[0].ColourMode, c.Mode) << "bits " << c.Bits;
    }
}

TEST(BattleShowDrawRecordsTest, ARibbonIsSixteenQuadsAlongItsSpline)
{
    FDrawRig rig;
    FSprite leader;
    leader.MadeGroupId = 0x456;
    FSprite sprite;
    sprite.MadeGroupId = 0x999;
    sprite.Leader = leader.Handle();
    Place(sprite, 10, 20, 0);
    sprite.Flags = TransformChanged;
    rig.Show->DrawActorRibbon(StraightRibbon(sprite));

    EXPECT_EQ(sprite.Flags & TransformChanged, 0u);
    const FBattleRenderSnapshot& frame = rig.State.Filling;
    ASSERT_EQ(frame.Groups.size(), 1u);
    EXPECT_EQ(frame.Groups[0], (FShowDrawGroup{0x30000456, 8, {10, 20, 0}}));

    // The points 25 apart along x from -200 to 200, seen at (170 + x, 140): each edge straight across the
    // ribbon, 10 either side.
    ASSERT_EQ(frame.RibbonQuads.size(), 16u);
    ASSERT_EQ(rig.State.DrawOrder.size(), 16u);
    const auto edge = [](int x) -> std::array<std::array<std::int16_t, 2>, 2>
    {
        const auto sx = static_cast<std::int16_t>(170 + x);
        return {{{sx, 130}, {sx, 150}}};
    };
    FShowRibbonQuad first;
    first.PreviousEdge = edge(-200);
    first.NewEdge = edge(-175);
    first.FirstDepth = 1000;
    first.SecondDepth = 1000;
    first.LeftU = 192;
    first.RightU = 193;
    first.TopV = 240;
    first.BottomV = 247;
    first.Clut = 63;
    first.Texpage = 0x7BBF;
    first.Colour = 0x2FF0F0F0;
    first.Group = 0;
    EXPECT_EQ(frame.RibbonQuads[0], first);
    for (std::size_t s = 0; s < 16; ++s)
    {
        const int from = -200 + 25 * static_cast<int>(s);
        FShowRibbonQuad expected = first;
        expected.PreviousEdge = edge(from);
        expected.NewEdge = edge(from + 25);
        expected.LeftU = static_cast<std::uint8_t>(192 + (s & 7));
        expected.RightU = static_cast<std::uint8_t>(193 + (s & 7));
        EXPECT_EQ(frame.RibbonQuads[s], expected) << "segment " << s;
        // Segments 0-7 take flag byte 0 (clear: nearer), 8-15 flag byte 1 (set: farther).
        EXPECT_EQ(rig.State.DrawOrder[s],
                  (FShowDrawOrderEntry{8, static_cast<std::uint32_t>(s), s < 8 ? 98u : 102u}));
    }
}

TEST(BattleShowDrawRecordsTest, TheRibbonsPaletteAndWeaponTrailsPickItsWords)
{
    struct FCase
    {
        std::uint8_t Choice;
        std::uint8_t WeaponTrails;
        std::uint16_t Clut;
        std::uint32_t Colour;
    };
    for (const FCase c :
         {FCase{0, 1, 31, 0x2FF0F0F0}, FCase{1, 0, 31, 0x2DF0F0F0}, FCase{3, 1, 95, 0x2FF0F0F0},
          FCase{4, 0, 127, 0x2DF0F0F0}, FCase{5, 2, 31, 0x2FF0F0F0}})
    {
        FDrawRig rig;
        rig.State.FixSwitches[0] = c.WeaponTrails;
        FSprite sprite;
        Place(sprite, 0, 0, 0);
        FActorRibbon ribbon = StraightRibbon(sprite);
        ribbon.PaletteChoice = c.Choice;
        rig.Show->DrawActorRibbon(ribbon);
        ASSERT_EQ(rig.State.Filling.RibbonQuads.size(), 16u);
        EXPECT_EQ(rig.State.Filling.RibbonQuads[5].Clut, c.Clut) << "choice " << int{c.Choice};
        EXPECT_EQ(rig.State.Filling.RibbonQuads[5].Colour, c.Colour) << "choice " << int{c.Choice};
        // Without a leader the code is the kind's alone.
        EXPECT_EQ(rig.State.Filling.Groups.at(0).Code, 0x30000000u);
    }
}

TEST(BattleShowDrawRecordsTest, CoincidentControlPointsAddNothing)
{
    FDrawRig rig;
    FSprite sprite;
    Place(sprite, 0, 0, 0);
    sprite.Flags = TransformChanged;
    FActorRibbon ribbon = StraightRibbon(sprite);
    ribbon.Points.fill({30, -40, 50});
    rig.Show->DrawActorRibbon(ribbon);
    EXPECT_EQ(sprite.Flags & TransformChanged, 0u);
    EXPECT_TRUE(rig.State.Filling.Groups.empty());
    EXPECT_TRUE(rig.State.Filling.RibbonQuads.empty());
    EXPECT_TRUE(rig.State.DrawOrder.empty());
}

TEST(BattleShowDrawRecordsTest, EachGroupOfEightSegmentsTakesItsOwnFlagByte)
{
    struct FCase
    {
        std::int32_t Segment;
        std::uint32_t Depth;
    };
    // Flag bytes 1, 0, 1: segments 0-7 and 16 lie farther, 8-15 nearer; none past the third is set.
    for (const FCase c :
         {FCase{0, 52}, FCase{7, 52}, FCase{8, 48}, FCase{15, 48}, FCase{16, 52}, FCase{24, 48}})
    {
        FDrawRig rig;
        FSprite sprite;
        Place(sprite, 0, 0, 0);
        FActorRibbon ribbon = StraightRibbon(sprite);
        ribbon.DepthBase = 50;
        ribbon.Flags = {1, 0, 1};
        rig.State.Geometry.Transform = rig.State.Camera.View;
        FRibbonDrawing drawing;
        drawing.Ribbon = &ribbon;
        drawing.Segment = c.Segment;
        rig.Show->AddRibbonSegment(drawing, {0, 0, 0}, {10, 10, 0});
        ASSERT_EQ(rig.State.DrawOrder.size(), 1u) << "segment " << c.Segment;
        EXPECT_EQ(rig.State.DrawOrder[0].Depth, c.Depth) << "segment " << c.Segment;
        EXPECT_EQ(drawing.Segment, c.Segment + 1);
        // Only the first segment adds the sprite record.
        EXPECT_EQ(rig.State.Filling.Groups.size(), c.Segment == 0 ? 1u : 0u);
    }
}

TEST(BattleShowDrawRecordsTest, ASegmentOutsideTheDepthsIsSkippedWithoutCounting)
{
    struct FCase
    {
        std::uint16_t Base;
        std::array<std::uint8_t, 3> Flags;
        std::size_t Quads;
    };
    // 4,094 + 2 and 2 - 2 lie outside 1-4,095: a skipped segment leaves the counter, so every later segment
    // takes the same flag byte and is skipped too.
    for (const FCase c : {FCase{4094, {1, 0, 0}, 0}, FCase{4094, {0, 1, 0}, 8}, FCase{2, {0, 1, 0}, 0},
                          FCase{2, {1, 0, 0}, 8}, FCase{4093, {1, 1, 1}, 16}, FCase{3, {0, 0, 0}, 16}})
    {
        FDrawRig rig;
        FSprite sprite;
        Place(sprite, 0, 0, 0);
        FActorRibbon ribbon = StraightRibbon(sprite);
        ribbon.DepthBase = c.Base;
        ribbon.Flags = c.Flags;
        rig.Show->DrawActorRibbon(ribbon);
        EXPECT_EQ(rig.State.Filling.RibbonQuads.size(), c.Quads) << "base " << c.Base;
        EXPECT_EQ(rig.State.DrawOrder.size(), c.Quads) << "base " << c.Base;
        EXPECT_EQ(rig.State.Filling.Groups.size(), c.Quads > 0 ? 1u : 0u) << "base " << c.Base;
    }
}

TEST(BattleShowDrawRecordsTest, RibbonPointsClampEachProductAndReadMissingWeightsAsZero)
{
    FDrawRig rig;
    FSprite sprite;
    FActorRibbon ribbon;
    ribbon.Sprite = &sprite;
    ribbon.Points = {{{30000, -30000, 4000}, {8, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-4, 0, 0}}};
    std::vector<std::int16_t> weights(4 * 41, 0);
    // Nearly 8 x 4,096: 30,000 and -30,000 clamp to 32,767 and -32,768, 4,000 gives 31,999; then 8 at half.
    weights[4 * 3 + 0] = 32767;
    weights[4 * 3 + 1] = 2048;
    weights[4 * 40 + 3] = 4096; // entry 40 (row 5) holds a weight for P3 of window 1, which is P4
    rig.State.RibbonWeights = weights;
    EXPECT_EQ(rig.Show->RibbonPoint(ribbon, 0, 3, 0), (FShortVector{8192, -8192, 7999}));
    EXPECT_EQ(rig.Show->RibbonPoint(ribbon, 5, 0, 1), (FShortVector{-1, 0, 0}));
    // Past the table, or below it: no weights.
    EXPECT_EQ(rig.Show->RibbonPoint(ribbon, 5, 1, 0), (FShortVector{0, 0, 0}));
    EXPECT_EQ(rig.Show->RibbonPoint(ribbon, 0, -1, 0), (FShortVector{0, 0, 0}));
    // Control points past P4 count as none.
    EXPECT_EQ(rig.Show->RibbonPoint(ribbon, 5, 0, 2), (FShortVector{0, 0, 0}));

    // Without the table every spline point is the origin: only the last segment, to P4, is drawn.
    rig.State.RibbonWeights = {};
    Place(sprite, 0, 0, 0);
    rig.Show->DrawActorRibbon(StraightRibbon(sprite));
    EXPECT_EQ(rig.State.Filling.RibbonQuads.size(), 1u);
}

// The stage record of the objects: its ambient colour (3, 5, 7).
FBattleStageGraphics AmbientStage()
{
    FBattleStageGraphics stage;
    stage.Record.Bytes.assign(FBattleStageRecord::MinimumBytes, 0);
    stage.Record.Bytes[AmbientColourField] = 3;
    stage.Record.Bytes[AmbientColourField + 1] = 5;
    stage.Record.Bytes[AmbientColourField + 2] = 7;
    return stage;
}

TEST(BattleShowDrawRecordsTest, ASpriteWithoutAPartAnimationDrawsNoModel)
{
    FDrawRig rig;
    const FBattleStageGraphics stage = AmbientStage();
    rig.State.Objects.Stage = &stage;
    FSprite sprite;
    Place(sprite, 1, 2, 3);
    sprite.Flags = TransformChanged | 0x5;
    rig.Show->DrawActorModel(sprite, 1);
    EXPECT_EQ(sprite.Flags, 0x5u);
    EXPECT_EQ(rig.State.Scene.LightOverrideOn, 0);
    EXPECT_TRUE(rig.State.Filling.Groups.empty());
    EXPECT_TRUE(rig.State.DrawOrder.empty());
    EXPECT_EQ(rig.State.FaultCode, 0);
}

struct FModelRig : FDrawRig
{
    FSpriteFile File;
    FSprite Sprite;

    FModelRig()
    {
        Support::FModelObjectSpec spec;
        spec.EntryAt = 8;
        spec.Vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
        Support::FModelPacketSpec packet = Support::MakeModelPacket(0);
        packet.Vertices = {0, 1, 2};
        packet.Colours = {{{40, 50, 60}, {40, 50, 60}, {40, 50, 60}, {40, 50, 60}}};
        spec.Packets = {packet};
        File.Bytes = Support::WriteBattleModelObject(spec).Bytes;
        Sprite.Model = &File;
        Sprite.ModelPos = 8;
        Sprite.MadeGroupId = 0x321;
        Place(Sprite, 4, 5, 6);
        Sprite.Flags = TransformChanged;
    }
};

TEST(BattleShowDrawRecordsTest, AModelTakesTheStagesLightWhileSpellLightingIsOn)
{
    struct FCase
    {
        std::uint8_t SpellLighting;
        bool Stage;
        std::uint8_t LightOn; // before: 1
    };
    for (const FCase c : {FCase{1, true, 1}, FCase{1, false, 0}, FCase{0, true, 1}, FCase{0, false, 1}})
    {
        FModelRig rig;
        const FBattleStageGraphics stage = AmbientStage();
        rig.State.Objects.Stage = c.Stage ? &stage : nullptr;
        rig.State.Objects.LightMatrix = {4096, 0, 0, 0, 0, 0, 0, 0, -1};
        rig.State.Objects.ColourMatrix = {100, 0, 0, 200, 0, 0, 300, 0, 0};
        rig.State.FixSwitches[1] = c.SpellLighting;
        FLightSetup before;
        before.BackColour = {9, 9, 9};
        rig.State.Scene.LightOverride = before;
        rig.State.Scene.LightOverrideOn = 1;

        rig.Show->DrawActorModel(rig.Sprite, 0);

        const std::string name = "switch " + std::to_string(c.SpellLighting) + (c.Stage ? " stage" : "");
        EXPECT_EQ(rig.Sprite.Flags & TransformChanged, 0u) << name;
        EXPECT_EQ(rig.State.Scene.LightOverrideOn, c.LightOn) << name;
        FLightSetup expected = before;
        if (c.SpellLighting != 0 && c.Stage)
        {
            expected = {};
            expected.LightMatrix.Matrix = rig.State.Objects.LightMatrix;
            expected.ColourMatrix.Matrix = rig.State.Objects.ColourMatrix;
            expected.BackColour = {48, 80, 112};
        }
        EXPECT_EQ(rig.State.Scene.LightOverride, expected) << name;
        // The instance: its group under the sprite's identity, placed with the sprite's transform.
        ASSERT_EQ(rig.State.Filling.Groups.size(), 1u) << name;
        EXPECT_EQ(rig.State.Filling.Groups[0], (FShowDrawGroup{0x321, 9, {4, 5, 6}})) << name;
        ASSERT_EQ(rig.State.Filling.ModelTransforms.size(), 1u) << name;
        EXPECT_EQ(rig.State.Filling.ModelTransforms[0].Transform,
                  ComposeTransforms(rig.State.Camera.View, ComputeSpriteTransform(rig.Sprite)))
            << name;
        EXPECT_EQ(rig.State.FaultCode, 0) << name;
    }
}

TEST(BattleShowDrawRecordsTest, AModelThatCannotBePlacedIsFault11)
{
    FModelRig rig;
    rig.File.Bytes.resize(12); // the entry is cut short
    rig.Show->DrawActorModel(rig.Sprite, 1);
    EXPECT_EQ(rig.State.FaultCode, ShowFault::SpriteModel);
    EXPECT_EQ(rig.Sprite.Flags & TransformChanged, 0u);
    EXPECT_TRUE(rig.State.Filling.Groups.empty());
}

// A sprite of the show's engine with one 16 x 8 part.
FSprite& SpriteObject(FDrawRig& rig)
{
    FSprite& sprite = *rig.State.SpriteEngine.CreateSprite();
    Place(sprite, 0, 0, 0);
    sprite.SetBuiltParts(1);
    FSpritePart& part = sprite.Parts[0];
    part.X = -8;
    part.Y = -8;
    part.U = 16;
    part.V = 32;
    part.Width = 16;
    part.Height = 8;
    part.Texpage = 0x0123;
    part.Clut = 0x4567;
    part.Colour = 0x2C808080;
    sprite.Frame = 1;
    return sprite;
}

TEST(BattleShowDrawRecordsTest, ASpriteObjectsStripGoesUnderItsKeyAsKindTen)
{
    FDrawRig rig;
    FSprite& sprite = SpriteObject(rig);
    const std::uint32_t key = SpriteIdentity(sprite);
    rig.State.SpriteObjectPackets.resize(3); // the last object's, emptied first
    FShowSpriteObjectStrip record{key, {}};
    record.Command.X = 20 * 65536;
    record.Command.Y = -10 * 65536;
    rig.Show->DrawSpriteObjectA(record);

    EXPECT_EQ(rig.State.FaultCode, 0);
    const std::vector<FSpriteObjectPacket>& packets = rig.State.SpriteObjectPackets;
    ASSERT_FALSE(packets.empty());
    const FBattleRenderSnapshot& frame = rig.State.Filling;
    ASSERT_EQ(frame.Groups.size(), 1u);
    EXPECT_EQ(frame.Groups[0], (FShowDrawGroup{0x30000000 | key, 10, {20, -10, 0}}));
    ASSERT_EQ(frame.SpriteQuads.size(), packets.size());
    ASSERT_EQ(rig.State.DrawOrder.size(), packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i)
    {
        const FSpriteObjectPacket& p = packets[i];
        EXPECT_EQ(frame.SpriteQuads[i], (FShowSpriteQuad{p.Transform, p.Corners, p.LeftU, p.RightU, p.TopV,
                                                         p.BottomV, p.Texpage, p.Clut, p.Colour, 0}));
        EXPECT_EQ(rig.State.DrawOrder[i], (FShowDrawOrderEntry{0, static_cast<std::uint32_t>(i),
                                                               static_cast<std::uint32_t>(p.Depth)}));
    }
    EXPECT_EQ(packets[0].Texpage, 0x0123);
}

TEST(BattleShowDrawRecordsTest, SpriteObjectsThatCannotBeBuiltAreFault4)
{
    // No sprite of the key: nothing, no fault.
    {
        FDrawRig rig;
        const std::uint32_t key = SpriteIdentity(SpriteObject(rig));
        rig.Show->DrawSpriteObjectA({key + 2, {}});
        rig.Show->DrawSpriteObjectB({key + 2, {}});
        EXPECT_EQ(rig.State.FaultCode, 0);
        EXPECT_TRUE(rig.State.Filling.Groups.empty());
    }
    // A strip of a sprite without width.
    {
        FDrawRig rig;
        FSprite& sprite = SpriteObject(rig);
        sprite.Parts[0].Width = 0;
        rig.Show->DrawSpriteObjectA({SpriteIdentity(sprite), {}});
        EXPECT_EQ(rig.State.FaultCode, ShowFault::EffectPhase);
        EXPECT_TRUE(rig.State.Filling.Groups.empty());
    }
    // Waved rows of a sprite without a frame, and of one with.
    {
        FDrawRig rig;
        FSprite& sprite = SpriteObject(rig);
        sprite.Frame = 0;
        rig.Show->DrawSpriteObjectB({SpriteIdentity(sprite), {}});
        EXPECT_EQ(rig.State.FaultCode, ShowFault::EffectPhase);
        EXPECT_TRUE(rig.State.Filling.Groups.empty());
    }
    {
        FDrawRig rig;
        FSprite& sprite = SpriteObject(rig);
        rig.Show->DrawSpriteObjectB({SpriteIdentity(sprite), {}});
        EXPECT_EQ(rig.State.FaultCode, 0);
        ASSERT_EQ(rig.State.Filling.Groups.size(), 1u);
        EXPECT_EQ(rig.State.Filling.Groups[0].Kind, 10);
        EXPECT_EQ(rig.State.Filling.SpriteQuads.size(), rig.State.SpriteObjectPackets.size());
        EXPECT_FALSE(rig.State.SpriteObjectPackets.empty());
    }
}

constexpr std::uint16_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}

// The ribbons' texture as 15-bit texels where page 0x7BBF reads u 192-200, v 240-247: from (128, 496), a
// bright yellow core in rows 243-244 fading to dark red at the edges.
void UploadRibbonTexture(FVram& vram)
{
    FVramImage texture;
    texture.X = 128;
    texture.Y = 496;
    texture.Width = 9;
    texture.Height = 8;
    constexpr std::array<std::uint16_t, 8> rows = {Rgb(6, 0, 0),   Rgb(14, 2, 0),  Rgb(22, 8, 0),
                                                   Rgb(30, 24, 4), Rgb(30, 24, 4), Rgb(22, 8, 0),
                                                   Rgb(14, 2, 0),  Rgb(6, 0, 0)};
    for (std::uint16_t row : rows)
        for (int u = 0; u < 9; ++u)
            texture.Units.push_back(row);
    vram.UploadUntracked(texture);
}

// The reviewed picture, on a dark blue ground: the ribbon, a smooth arch about 40 pixels wide, dark red at
// its edges and yellow along its core, rising from the lower left corner over the top of the picture and
// down to the lower right corner; a red line from the left edge rising to the right that goes behind the
// arch's left leg; a green line falling from the top of the arch to the right, drawn over the right leg;
// three white dots in a row under the arch; a green square of 8 at the lower left and a dim cyan square of
// 12 at the lower right (half see-through).
TEST(BattleShowDrawRecordsTest, LinesDotsSquaresAndARibbonMatchTheirReviewedPicture)
{
    FDrawRig rig;
    FBattleShowState& state = rig.State;
    // Quadratic arcs: row 0 over P0-P2, row 4 over P2-P4, each of weights (1 - t)^2, 2t(1 - t), t^2 times
    // 4 x 4,096 at t = s / 8.
    std::vector<std::int16_t> weights(5 * 8 * 4, 0);
    for (int s = 0; s < 8; ++s)
    {
        const std::array<std::int16_t, 3> w = {static_cast<std::int16_t>(256 * (8 - s) * (8 - s)),
                                               static_cast<std::int16_t>(512 * s * (8 - s)),
                                               static_cast<std::int16_t>(256 * s * s)};
        for (std::size_t k = 0; k < 3; ++k)
        {
            weights[static_cast<std::size_t>(4 * s) + k] = w[k];
            weights[static_cast<std::size_t>(4 * (32 + s)) + 1 + k] = w[k];
        }
    }
    state.RibbonWeights = weights;

    FSprite trail;
    Place(trail, 0, 20, 0);
    FActorRibbon ribbon;
    ribbon.Sprite = &trail;
    ribbon.Points = {{{-150, 70, 0}, {-90, -130, 0}, {0, -130, 0}, {90, -130, 0}, {150, 70, 0}}};
    ribbon.DepthBase = 100;
    ribbon.HalfWidth = 40;
    ribbon.Flags = {0, 1, 0};
    rig.Show->DrawActorRibbon(ribbon);
    ASSERT_EQ(state.Filling.RibbonQuads.size(), 16u);

    FSprite red;
    Place(red, -150, -20, 0);
    red.Red = 255, red.Green = 40, red.Blue = 40;
    rig.Show->AddActorLineRecord(red, state.Camera.View, {-10, -110, 0}, 200);
    FSprite green;
    Place(green, 20, -90, 0);
    green.Green = 255, green.Red = 60;
    rig.Show->AddActorLineRecord(green, state.Camera.View, {140, 0, 0}, 50);
    for (int k = 0; k < 3; ++k)
    {
        FSprite dot;
        Place(dot, -20 + 20 * k, 50, 0);
        dot.Red = dot.Green = dot.Blue = 255;
        rig.Show->AddActorDotRecord(dot, 1, 60);
    }
    FSprite greenSquare;
    Place(greenSquare, -120, 80, 0);
    greenSquare.Size = 8;
    greenSquare.Green = 220;
    rig.Show->AddActorDotRecord(greenSquare, 0, 60);
    FSprite cyanSquare;
    Place(cyanSquare, 120, 80, 0);
    cyanSquare.Size = 12;
    cyanSquare.Green = cyanSquare.Blue = 255;
    cyanSquare.PrimitiveCode = 0x62;
    cyanSquare.Flags = 0; // blend bits 0: half and half
    rig.Show->AddActorDotRecord(cyanSquare, 0, 60);

    rig.Show->SortDrawOrder();
    FBattleRenderSnapshot& frame = state.Filling;
    frame.View = state.Camera.View;
    frame.ScreenX = 160;
    frame.ScreenY = 120;
    frame.ProjectionDistance = 1000;
    auto vram = std::make_unique<FVram>();
    UploadRibbonTexture(*vram);
    const Support::FSoftwareRasteriser picture =
        Support::PaintBattleFrame(frame, {}, *vram, nullptr, Rgb(2, 3, 8));
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        picture.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "show-draw-records.png",
        "show-draw-records", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
