// The battle scene's model instances: a sprite's battle model placed record by record (its transform
// record, group, primitive records and draw-order entries, with back faces and clipped vertices left out),
// the depth rules, the blend byte, the transform and light a placement takes, the light records per frame
// parity, the freezing and recolouring of placed instances, the part records of a shatter and the records
// of a scene model, and the 16-bit limits of the record indices.

#include "core/battledraw/BattleScene.h"

#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteFile.h"
#include "tests/support/battledraw/BattleModelObjectWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FModelObjectSpec;
using Test::FModelPacketSpec;
using Test::MakeModelPacket;
using Test::WriteBattleModelObject;

// The code the fixture's sprite is made with and placed under. The record, group and light checks
// look for this value.
constexpr std::uint32_t SpriteId = 0x123;
// The model does not start at byte 0 of its file, so code that ignores the sprite's model position
// would not find it.
constexpr std::uint32_t ModelEntryAt = 8;

// A square of 100 at z 0 (1,000 in front of the eye it fills pixels 160-260 by 120-220), a point whose
// screen x leaves -1,024..1,023 (flag bit 14) and one near the eye whose screen sum leaves 32 bits (bit 15).
const std::vector<FShortVector> Points = {{0, 0, 0},     {100, 0, 0},  {0, 100, 0},
                                          {100, 100, 0}, {2000, 0, 0}, {-32000, 0, -900}};
// One normal along each axis, at 4096 for a length of one, so a directional light's effect on a
// vertex can be read off a single matrix column.
const std::vector<FShortVector> Normals = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}};

// A light without directions lights every normal with its ambient colour / 16.
constexpr std::array<std::int32_t, 3> SceneBack{160, 320, 480};      // (10, 20, 30)
constexpr std::array<std::int32_t, 3> OverrideBack{800, 1600, 2400}; // (50, 100, 150)

constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t top = 0)
{
    // Red sits in the low byte, so (10, 20, 30) is 0x1E140A. Shifts bind tighter than the ors,
    // which is why no brackets are needed. Arguments above 255 would spill into the next channel.
    return r | g << 8 | b << 16 | top << 24;
}

// All four vertex and colour entries are filled, whatever the selector; a triangle leaves the
// fourth unused. Fields not set here keep what MakeModelPacket chose for the selector.
FModelPacketSpec Packet(std::uint32_t selector, std::array<std::uint16_t, 4> vertices,
                        std::array<std::uint16_t, 3> normals = {}, FStageColour colour = {40, 50, 60})
{
    FModelPacketSpec packet = MakeModelPacket(selector);
    packet.Vertices = vertices;
    packet.Normals = normals;
    packet.Colours = {colour, colour, colour, colour};
    return packet;
}

// The lit gouraud textured triangle over the square's first three points.
FModelPacketSpec LitTexturedTriangle()
{
    FModelPacketSpec packet = Packet(276, {0, 1, 2}, {0, 1, 2});
    packet.Texels = {{{1, 2}, {3, 4}, {5, 6}, {0, 0}}};
    packet.Clut = 0x7FC0;
    packet.Texpage = 0x1234;
    return packet;
}

// Both matrices stay at their defaults, so the back colour alone lights a vertex. The result also
// serves as the expected light in the records.
FLightSetup AmbientLight(const std::array<std::int32_t, 3>& back)
{
    FLightSetup light;
    light.BackColour = back;
    return light;
}

// A scene hooked to its own frame, a camera 1,000 behind the origin and a sprite whose model is written
// with the packets.
struct FSceneFixture
{
    // The scene and sprite point at the other members, so a fixture has to stay where it was
    // built: a copy's scene would still draw into the first one's frame.
    FGeometryState Geometry;
    FFixedTransform View = FFixedTransform::Identity();
    FBattleRenderSnapshot Frame;
    std::vector<FShowDrawOrderEntry> DrawOrder;
    FBattleScene Scene;
    FSpriteFile File;
    FSprite Sprite;

    explicit FSceneFixture(const std::vector<FModelPacketSpec>& packets)
    {
        View.Translation = {0, 0, 1000};
        // Screen offsets are 16.16 fixed point. With the projection distance equal to the camera's
        // 1,000, a point at x 100 lands at pixel 160 + 100 = 260.
        Geometry.ScreenOffsetX = 160 << 16;
        Geometry.ScreenOffsetY = 120 << 16;
        Geometry.ProjectionDistance = 1000;
        Geometry.AverageZFactor3 = 1366; // three depths of 1,000 average to 1,000
        // Four depths of 1,000 give exactly 4,000 * 1024 / 4096 = 1,000, the same as for three, so
        // triangles and quads share their expected depths.
        Geometry.AverageZFactor4 = 1024;
        Geometry.BackColour = SceneBack;
        Scene.Geometry = &Geometry;
        Scene.CameraView = &View;
        Scene.Frame = &Frame;
        Scene.DrawOrder = &DrawOrder;

        FModelObjectSpec spec;
        spec.EntryAt = ModelEntryAt;
        spec.Vertices = Points;
        spec.Normals = Normals;
        spec.Packets = packets;
        File.Bytes = WriteBattleModelObject(spec).Bytes;
        Sprite.Model = &File;
        Sprite.ModelPos = ModelEntryAt;
        Sprite.MadeGroupId = SpriteId;
        Sprite.X = 7 << 16;
        // Written as a product because shifting a negative number left is undefined before C++20.
        Sprite.Y = -3 * 65536;
        // Twelve and a half in 16.16. Expected groups and transforms hold 12, so the half shows
        // that the fraction is dropped.
        Sprite.Z = (12 << 16) + 0x8000;
    }

    // Uses the same code for the group as the sprite was made with. The test that tells the two
    // apart calls PlaceBattleModelInstance itself.
    bool Place(const FFixedTransform& transform = FFixedTransform::Identity(), bool screenFixed = false)
    {
        return PlaceBattleModelInstance(Scene, Sprite, transform, SpriteId, screenFixed);
    }
};

TEST(BattleSceneTests, AModelInstanceIsPlacedRecordByRecord)
{
    // Seven packets go in and numbers 0, 3 and 5 come out. The quad uses point 4, whose screen x
    // is out of range, and is still drawn, while the triangle using that point is dropped.
    FModelPacketSpec quad = Packet(24, {0, 4, 2, 3});
    quad.Colours = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    FSceneFixture f({Packet(0, {0, 1, 2}),     // drawn
                     Packet(0, {0, 2, 1}),     // back-facing
                     Packet(0, {0, 4, 2}),     // a triangle with a point off the screen's range
                     quad,                     // a quad is drawn with it
                     Packet(24, {5, 1, 2, 3}), // but not with a point whose screen sum left 32 bits
                     LitTexturedTriangle(),    // drawn, lit
                     Packet(0, {0, 1, 1})});   // of no area
    f.Sprite.DepthOffset = 10;
    // Added to each plain colour: (40, 50, 60) becomes (45, 45, 60), and the quad's first (1, 2,
    // 3) becomes (6, 0, 3) because 2 - 5 stops at 0.
    f.Sprite.ModelColourCopy = {5, -5, 0};
    // Joined to the selector's low byte in the top byte of the first colour: selectors 0, 24 and
    // 276 give 2, 0x1A and 0x16. The other vertices keep a top byte of 0.
    f.Sprite.PrimitiveCode = 2; // semi-transparent: bit 1 of the first vertex's command

    ASSERT_TRUE(f.Place());

    // An identity placement under the camera is just the camera's own translation.
    FFixedTransform placed = FFixedTransform::Identity();
    placed.Translation = {0, 0, 1000};
    ASSERT_EQ(f.Frame.ModelTransforms.size(), 1u);
    EXPECT_EQ(f.Frame.ModelTransforms[0], (FModelTransformRecord{placed, 160, 120, 0}));
    ASSERT_EQ(f.Frame.Groups.size(), 1u);
    // The group takes the sprite's position in whole units, independent of the transform it was
    // placed with.
    EXPECT_EQ(f.Frame.Groups[0], (FShowDrawGroup{SpriteId, 9, {7, -3, 12}}));

    // Plain colours take the tint (clamped to 0-255); the lit vertices take the light's colour.
    FModelPrimitiveRecord flat;
    // Records hold the model's own points and not screen positions; the transform record they name
    // carries the placement.
    flat.Vertices = {Points[0], Points[1], Points[2]};
    flat.Colours = {Rgb(45, 45, 60, 2), Rgb(45, 45, 60), Rgb(45, 45, 60), 0};
    FModelPrimitiveRecord gouraud;
    // This counts packets in the model, including those left out. The draw order below instead
    // counts the records made, so the quad is primitive 3 but entry 1.
    gouraud.Primitive = 3;
    gouraud.VertexCount = 4;
    gouraud.Gouraud = 1;
    gouraud.Vertices = {Points[0], Points[4], Points[2], Points[3]};
    gouraud.Colours = {Rgb(6, 0, 3, 0x1A), Rgb(9, 0, 6), Rgb(12, 3, 9), Rgb(15, 6, 12)};
    FModelPrimitiveRecord lit;
    lit.Primitive = 5;
    lit.Textured = 1;
    lit.Gouraud = 1;
    lit.Vertices = {Points[0], Points[1], Points[2]};
    // The tint of (5, -5, 0) does not reach lit vertices: these are the scene's ambient colour
    // divided by 16.
    lit.Colours = {Rgb(10, 20, 30, 0x16), Rgb(10, 20, 30), Rgb(10, 20, 30), 0};
    lit.Texels = {{{1, 2}, {3, 4}, {5, 6}, {0, 0}}};
    lit.Clut = 0x7FC0;
    lit.Texpage = 0x1234;
    EXPECT_EQ(f.Frame.ModelPrimitives, (std::vector<FModelPrimitiveRecord>{flat, gouraud, lit}));

    // Depth 1,000 at every point: 1,000 >> 2 + 10.
    EXPECT_EQ(f.DrawOrder, (std::vector<FShowDrawOrderEntry>{{9, 0, 260}, {9, 1, 260}, {9, 2, 260}}));

    ASSERT_EQ(f.Scene.Placements.size(), 1u);
    const FScenePlacement& placement = f.Scene.Placements[0];
    EXPECT_TRUE(placement.Sprite == &f.Sprite);
    EXPECT_EQ(placement.Identity, SpriteId);
    // A placement marks a run of the frame's primitive records, here 0 to 2. Marking the sprite
    // later walks this run, so the records must not be reordered in between.
    EXPECT_EQ(placement.FirstPrimitive, 0u);
    EXPECT_EQ(placement.PrimitiveCount, 3u);

    FSceneLightRecord record{SpriteId, {}};
    // Frame counter 0 fills slot 0, switched on and not frozen. Slot 1 stays at its default until
    // an odd frame places the sprite.
    record.Slots[0] = {1, 0, AmbientLight(SceneBack)};
    EXPECT_EQ(f.Scene.LightRecords, std::vector<FSceneLightRecord>{record});
}

TEST(BattleSceneTests, ASpriteWithoutAReadableModelPlacesNothing)
{
    FSceneFixture f({Packet(0, {0, 1, 2})});
    FSpriteFile cut = f.File;
    // Leaves 20 bytes from the model's start, too few to read it, so reading must notice the end
    // of the bytes.
    cut.Bytes.resize(ModelEntryAt + 20);
    const FSpriteFile* files[] = {nullptr, &cut};
    for (const FSpriteFile* file : files)
    {
        f.Sprite.Model = file;
        // The model is read before anything is added, so a failed placement leaves no group or
        // transform record behind.
        EXPECT_FALSE(f.Place());
        EXPECT_TRUE(f.Frame.Groups.empty());
        EXPECT_TRUE(f.Frame.ModelTransforms.empty());
        EXPECT_TRUE(f.Scene.Placements.empty());
    }
}

// The depth is 1,000 >> 2 plus the sprite's offset: -248 gives 2, which is raised to 5, and 3846
// gives 4,096, which is dropped and not held at 4,095. With flag 0x2000000 the distance adds
// nothing, since 1,000 >> 16 is 0, and 4,076 replaces the offset.
TEST(BattleSceneTests, DepthsAreAtLeastFiveAndPast4095Dropped)
{
    struct FRow
    {
        std::int16_t DepthOffset;
        std::uint32_t Flags;
        std::optional<std::uint32_t> Depth;
    };
    const FRow rows[] = {
        {10, 0, 260},
        {-248, 0, 5}, // depth 2
        {-1000, 0, 5},
        {3845, 0, 4095},
        {3846, 0, std::nullopt}, // depth 4,096
        {3000, 0x2000000, 4076}, // 1,000 >> 16 + 4,076; the sprite's offset is not used
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.DepthOffset);
        FSceneFixture f({Packet(0, {0, 1, 2})});
        f.Sprite.DepthOffset = row.DepthOffset;
        f.Sprite.Flags = row.Flags;
        ASSERT_TRUE(f.Place());
        // Dropping the primitive does not undo the placement: the group stays, and the sprite
        // keeps a placement with a count of 0.
        EXPECT_EQ(f.Frame.Groups.size(), 1u);
        EXPECT_EQ(f.Frame.ModelPrimitives.size(), row.Depth ? 1u : 0u);
        const std::vector<FShowDrawOrderEntry> expected =
            row.Depth ? std::vector<FShowDrawOrderEntry>{{9, 0, *row.Depth}}
                      : std::vector<FShowDrawOrderEntry>{};
        EXPECT_EQ(f.DrawOrder, expected);
        EXPECT_EQ(f.Scene.Placements.at(0).PrimitiveCount, row.Depth ? 1u : 0u);
    }
}

// Zero bits mean no blending, written as 255. Otherwise the byte is the bits less one, keeping the
// lower two: 2 gives 1, 5 gives 4 & 3 = 0 and 7 gives 6 & 3 = 2. The last row uses selector 4, a
// textured primitive, which stays at 255 whatever the bits.
TEST(BattleSceneTests, TheBlendByteComesFromTheDrawFlagsOfUntexturedPrimitives)
{
    struct FRow
    {
        std::uint32_t BlendBits; // draw flags bits 5-7
        std::uint32_t Selector;
        std::uint8_t Blend;
    };
    const FRow rows[] = {{0, 0, 255}, {1, 0, 0}, {2, 0, 1}, {4, 0, 3}, {5, 0, 0}, {7, 0, 2}, {2, 4, 255}};
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.BlendBits);
        FSceneFixture f({Packet(row.Selector, {0, 1, 2})});
        f.Sprite.Flags = row.BlendBits << 5;
        ASSERT_TRUE(f.Place());
        ASSERT_EQ(f.Frame.ModelPrimitives.size(), 1u);
        EXPECT_EQ(f.Frame.ModelPrimitives[0].Blend, row.Blend);
    }
}

// Flag 0x1000000 leaves out the camera, so z stays 3 and not 1,003, and 0x80000000 raises the
// screen centre by 8 lines to 112; both can be set together. Screen-fixed placement ignores both
// flags and puts the sprite's position through the camera, so 12 becomes 1,012, while the given
// rotation is kept.
TEST(BattleSceneTests, ThePlacementTakesTheCameraTheScreenCentreOrTheSpritesPlaceInTheCamera)
{
    FFixedTransform turned = MakeRotationZ(512);
    turned.Translation = {1, 2, 3};
    struct FRow
    {
        const char* Name;
        std::uint32_t Flags;
        bool ScreenFixed;
        FLongVector Translation;
        std::int32_t ScreenY;
    };
    const FRow rows[] = {
        {"under the camera", 0, false, {1, 2, 1003}, 120},
        {"a screen sprite's own", 0x1000000, false, {1, 2, 3}, 120},
        {"about the screen centre", 0x80000000, false, {1, 2, 1003}, 112},
        {"own, about the centre", 0x81000000, false, {1, 2, 3}, 112},
        {"screen-fixed at the sprite", 0, true, {7, -3, 1012}, 120},
        {"screen-fixed keeps the offset", 0x81000000, true, {7, -3, 1012}, 120},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        FSceneFixture f({Packet(0, {0, 1, 2})});
        f.Sprite.Flags = row.Flags;
        ASSERT_TRUE(f.Place(turned, row.ScreenFixed));
        FFixedTransform expected = turned;
        expected.Translation = row.Translation;
        ASSERT_EQ(f.Frame.ModelTransforms.size(), 1u);
        EXPECT_EQ(f.Frame.ModelTransforms[0], (FModelTransformRecord{expected, 160, row.ScreenY, 0}));
        // The centre moved for one instance must be put back, or the next one drawn would be 8
        // lines too high.
        EXPECT_EQ(f.Geometry.ScreenOffsetY, 120 << 16);
    }
}

// The sprite's own light wins over the override, and the override over the scene's. A screen-fixed
// placement skips the own light but still takes the override, as the last two rows show.
TEST(BattleSceneTests, OwnLightOverrideAndScreenFixedChooseTheLight)
{
    // The own light: direction row (4,096, 4,096, 4,096), colour (1,024, 2,048, 0), ambient 512, so normal
    // (4,096, 0, 0) takes (512 + 1,024, 512 + 2,048, 512) / 16.
    const std::array<std::int32_t, 3> ownBack{512, 512, 512};
    struct FRow
    {
        bool Own;
        bool Override;
        bool ScreenFixed;
        std::uint32_t Colour;
        std::array<std::int32_t, 3> Back;
    };
    const FRow rows[] = {
        {false, false, false, Rgb(10, 20, 30), SceneBack},
        {false, true, false, Rgb(50, 100, 150), OverrideBack},
        {true, false, false, Rgb(96, 160, 32), ownBack},
        {true, true, false, Rgb(96, 160, 32), ownBack},
        {true, false, true, Rgb(10, 20, 30), SceneBack},
        {true, true, true, Rgb(50, 100, 150), OverrideBack},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.Own << row.Override << row.ScreenFixed);
        FSceneFixture f({LitTexturedTriangle()});
        f.Sprite.BuildFlags = row.Own ? SpriteBuildFlags::ModelColourPrivate : 0;
        f.Sprite.ModelColour = {1024, 2048, 0};
        f.Scene.LightOverride = AmbientLight(OverrideBack);
        f.Scene.LightOverrideOn = row.Override ? 1 : 0;
        ASSERT_TRUE(f.Place(FFixedTransform::Identity(), row.ScreenFixed));
        ASSERT_EQ(f.Frame.ModelPrimitives.size(), 1u);
        // The top byte holds the command and not colour, so it is masked off before comparing.
        EXPECT_EQ(f.Frame.ModelPrimitives[0].Colours[0] & 0xFFFFFF, row.Colour);
        ASSERT_EQ(f.Scene.LightRecords.size(), 1u);
        // The record stores the light that was really used, so parts made later match the instance
        // as drawn.
        EXPECT_EQ(f.Scene.LightRecords[0].Slots[0].Light.BackColour, row.Back);
        // The override and the own light are both taken back: the next instance is lit by the scene.
        EXPECT_EQ(f.Geometry.BackColour, SceneBack);
        EXPECT_EQ(f.Geometry.ColourMatrix, AmbientLight(SceneBack).ColourMatrix);
    }
}

// The override has one direction, along x. Multiplied by the instance's rotation it becomes the
// rotation's first row, and the two empty rows stay empty.
TEST(BattleSceneTests, TheOverridingLightTurnsWithTheInstance)
{
    FSceneFixture f({LitTexturedTriangle()});
    f.Scene.LightOverride.LightMatrix.At(0, 0) = 4096;
    f.Scene.LightOverrideOn = 1;
    const FFixedTransform turned = MakeRotationZ(1024);
    ASSERT_TRUE(f.Place(turned));
    FFixedTransform expected;
    for (int column = 0; column < 3; ++column)
        expected.At(0, column) = turned.At(0, column);
    EXPECT_EQ(f.Scene.LightRecords.at(0).Slots[0].Light.LightMatrix, expected);
    // The turned matrix is for this instance alone; the geometry gets its earlier light matrix
    // back.
    EXPECT_EQ(f.Geometry.LightMatrix, FFixedTransform{});
}

TEST(BattleSceneTests, LightRecordsKeepTheLightOfEachFrameParity)
{
    FSceneFixture f({Packet(0, {0, 1, 2}), LitTexturedTriangle()});
    ASSERT_TRUE(f.Place());
    // An odd counter writes slot 1 of the same record. Slot 0 keeps the light of the frame before,
    // and no second record is made for the sprite.
    f.Scene.FrameCounter = 1;
    f.Geometry.BackColour = OverrideBack;
    ASSERT_TRUE(f.Place());

    FSceneLightRecord record{SpriteId, {}};
    record.Slots[0] = {1, 0, AmbientLight(SceneBack)};
    record.Slots[1] = {1, 0, AmbientLight(OverrideBack)};
    EXPECT_EQ(f.Scene.LightRecords, std::vector<FSceneLightRecord>{record});

    // Even again, so slot 0 is overwritten while slot 1 still holds the light of frame 1.
    f.Scene.FrameCounter = 2;
    f.Geometry.BackColour = {16, 16, 16};
    ASSERT_TRUE(f.Place());
    record.Slots[0].Light.BackColour = {16, 16, 16};
    EXPECT_EQ(f.Scene.LightRecords, std::vector<FSceneLightRecord>{record});

    // Starting over clears the lights and also the counter, so the next placement writes slot 0
    // again.
    f.Scene.ResetInstances();
    EXPECT_TRUE(f.Scene.LightRecords.empty());
    EXPECT_EQ(f.Scene.FrameCounter, 0u);

    // A model without lit primitives makes no light record, although it is placed as usual.
    FSceneFixture unlit({Packet(0, {0, 1, 2})});
    ASSERT_TRUE(unlit.Place());
    EXPECT_TRUE(unlit.Scene.LightRecords.empty());
}

// The caller's code labels the group and the placement, while the light is filed under the
// sprite's own MadeGroupId. Mixing the two up would leave parts and marking without a record to
// find.
TEST(BattleSceneTests, TheLightIsKeptUnderTheSpritesIdentityWhateverTheGroupsCode)
{
    constexpr std::uint32_t GroupCode = 0x777;
    FSceneFixture f({LitTexturedTriangle()});
    ASSERT_TRUE(PlaceBattleModelInstance(f.Scene, f.Sprite, FFixedTransform::Identity(), GroupCode, false));
    EXPECT_EQ(f.Frame.Groups.at(0).Code, GroupCode);
    EXPECT_EQ(f.Scene.Placements.at(0).Identity, GroupCode);
    FSceneLightRecord record{SpriteId, {}};
    record.Slots[0] = {1, 0, AmbientLight(SceneBack)};
    EXPECT_EQ(f.Scene.LightRecords, std::vector<FSceneLightRecord>{record});

    // The sprite's part records take the light it was placed with, and marking the sprite freezes it.
    FModelPartRecord part;
    // Uses the model view left by the placement above, so no separate read is needed.
    ASSERT_TRUE(FillModelInstanceParts(f.Scene, f.Sprite, f.Scene.ModelView, 0, part));
    EXPECT_EQ(part.Colours0[0] & 0xFFFFFF, Rgb(10, 20, 30));
    EXPECT_TRUE(f.Scene.MarkObjectInstances(f.Sprite));
    EXPECT_EQ(f.Scene.LightRecords.at(0).Slots[0].Frozen, 1);
}

// Plain, lit untextured (its colours are the light's, not refreshed) and lit textured (refreshed).
std::vector<FModelPacketSpec> MarkedPackets()
{
    // The order matters to the tests below, which name these primitives by number: 0 is plain, 1
    // is lit but not refreshed, 2 is lit and refreshed.
    return {Packet(0, {0, 1, 2}), Packet(256, {0, 1, 2}, {0}, {70, 80, 90}), LitTexturedTriangle()};
}

TEST(BattleSceneTests, MarkingFreezesTheLightAndRecoloursRefreshedPrimitives)
{
    FSceneFixture f(MarkedPackets());
    ASSERT_TRUE(f.Place());
    const std::vector<FModelPrimitiveRecord> before = f.Frame.ModelPrimitives;
    ASSERT_EQ(before.size(), 3u);
    // Primitive 1 is lit at its first vertex alone; the other two keep the packet's (70, 80, 90).
    EXPECT_EQ(before[1].Colours,
              (std::array<std::uint32_t, 4>{Rgb(10, 20, 30), Rgb(70, 80, 90), Rgb(70, 80, 90), 0}));

    // Set after placing, so the tint can reach the frame through marking alone.
    f.Sprite.ModelColourCopy = {10, 10, 10};
    EXPECT_TRUE(f.Scene.MarkObjectInstances(f.Sprite));

    std::vector<FModelPrimitiveRecord> expected = before;
    // The plain colour takes the new tint: 40 + 10 = 50, and so on.
    expected[0].Colours = {Rgb(50, 60, 70), Rgb(50, 60, 70), Rgb(50, 60, 70), 0};
    // A refreshed primitive loses its light and starts from a grey of 128, which with the tint
    // gives 138. The command byte 0x14 must survive the recolouring. Primitive 1 is left as it
    // was.
    expected[2].Colours = {Rgb(138, 138, 138, 0x14), Rgb(138, 138, 138), Rgb(138, 138, 138), 0};
    EXPECT_EQ(f.Frame.ModelPrimitives, expected);
    const FSceneLightRecord& record = f.Scene.LightRecords.at(0);
    EXPECT_EQ(record.Slots[0].Frozen, 1);
    // Slot 1 was never filled, as the sprite was placed on an even frame, but it is frozen too, so
    // both parities agree from now on.
    EXPECT_EQ(record.Slots[1].Frozen, 1);

    // A sprite without placements has nothing to recolour.
    FSprite other;
    other.Model = &f.File;
    // Shares the model file but has an identity of its own, so recolouring by model would wrongly
    // change the first sprite's records.
    other.MadeGroupId = 0x456;
    EXPECT_TRUE(f.Scene.MarkObjectInstances(other));
    EXPECT_EQ(f.Frame.ModelPrimitives, expected);
}

// Each row places the sprite properly and then breaks one link between the placement, the frame
// and the model. Marking must answer false and not index past an end.
TEST(BattleSceneTests, MarkingRefusesPlacementsItCannotFollow)
{
    struct FRow
    {
        const char* Name;
        // A plain function pointer is enough because the lambdas capture nothing and change the
        // fixture they are handed.
        void (*Break)(FSceneFixture&);
    };
    const FRow rows[] = {
        {"a record names a primitive past the model",
         [](FSceneFixture& f) { f.Frame.ModelPrimitives[1].Primitive = 3; }},
        {"the placement runs past the frame's records",
         [](FSceneFixture& f) { f.Scene.Placements[0].FirstPrimitive = 1; }},
        {"the model no longer reads", [](FSceneFixture& f) { f.File.Bytes.resize(ModelEntryAt + 20); }},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        FSceneFixture f(MarkedPackets());
        ASSERT_TRUE(f.Place());
        row.Break(f);
        EXPECT_FALSE(f.Scene.MarkObjectInstances(f.Sprite));
    }
}

// A part carries one colour set for each parity. A refreshed primitive takes the slot's light if
// that slot is on and not frozen, and grey 128 otherwise. Primitive 1 is not refreshed, so its
// first vertex keeps the light even with slot 0 frozen.
TEST(BattleSceneTests, ModelPartsTakeTheLightOfEachParityUnlessFrozen)
{
    FSceneFixture f(MarkedPackets());
    // Only the model is read here. Nothing is placed, so there are no light records apart from
    // those each row writes by hand.
    ASSERT_TRUE(ReadSpriteModel(f.Scene, f.Sprite));
    const FBattleModelObject model = f.Scene.ModelView;

    constexpr std::uint32_t Grey = Rgb(128, 128, 128);
    constexpr std::uint32_t Light0 = Rgb(10, 20, 30);
    constexpr std::uint32_t Light1 = Rgb(50, 100, 150);
    constexpr std::uint32_t Flat = Rgb(70, 80, 90);
    constexpr std::uint32_t Textured = 0x14u << 24;
    using FColours = std::array<std::uint32_t, 4>;
    struct FRow
    {
        const char* Name;
        std::uint32_t Primitive;
        std::uint8_t Frozen0;
        std::uint8_t On1;
        FColours Colours0;
        FColours Colours1;
    };
    const FRow rows[] = {
        {"lit by both",
         2,
         0,
         1,
         {Textured | Light0, Light0, Light0, 0},
         {Textured | Light1, Light1, Light1, 0}},
        {"frozen slot 0", 2, 1, 1, {Textured | Grey, Grey, Grey, 0}, {Textured | Light1, Light1, Light1, 0}},
        {"slot 1 off", 2, 0, 0, {Textured | Light0, Light0, Light0, 0}, {Textured | Grey, Grey, Grey, 0}},
        {"not refreshed: lit though frozen", 1, 1, 1, {Light0, Flat, Flat, 0}, {Light1, Flat, Flat, 0}},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        FSceneLightRecord record{SpriteId, {}};
        record.Slots[0] = {1, row.Frozen0, AmbientLight(SceneBack)};
        record.Slots[1] = {row.On1, 0, AmbientLight(OverrideBack)};
        // Comes first in the list with a much brighter light, 4000 / 16 = 250 per channel, so
        // taking the first record without comparing identities would show at once.
        FSceneLightRecord another{0x456, {}};
        another.Slots[0] = another.Slots[1] = {1, 0, AmbientLight({4000, 4000, 4000})};
        f.Scene.LightRecords = {another, record};

        FModelPartRecord part;
        // Set before the call and copied into the expected part: filling supplies texture, shading
        // and colours but must leave the angles, place and vertices to the caller.
        part.Angles = {1, 2, 3};
        part.X = 0x10000;
        part.Vertices[0] = {9, 9, 9};
        FModelPartRecord expected = part;
        expected.Textured = model.Primitives[row.Primitive].Textured;
        expected.Gouraud = model.Primitives[row.Primitive].Gouraud;
        expected.Texels = model.Primitives[row.Primitive].Texels;
        expected.Clut = model.Primitives[row.Primitive].Clut;
        expected.Texpage = model.Primitives[row.Primitive].Texpage;
        expected.Colours0 = row.Colours0;
        expected.Colours1 = row.Colours1;
        EXPECT_TRUE(FillModelInstanceParts(f.Scene, f.Sprite, model, row.Primitive, part));
        EXPECT_EQ(part, expected);
    }
}

// Number 3 is one past the last of the three primitives, and 0xFFFFFFFF catches a check that adds
// one and wraps to 0. The number is checked before anything is written, so a refused part keeps
// its colours.
TEST(BattleSceneTests, APartOfAPrimitivePastTheModelIsRefused)
{
    FSceneFixture f(MarkedPackets());
    ASSERT_TRUE(ReadSpriteModel(f.Scene, f.Sprite));
    FModelPartRecord part;
    part.Colours0 = {1, 2, 3, 4};
    const FModelPartRecord untouched = part;
    for (const std::uint32_t primitive : {3u, 0xFFFFFFFFu})
    {
        EXPECT_FALSE(FillModelInstanceParts(f.Scene, f.Sprite, f.Scene.ModelView, primitive, part));
        EXPECT_EQ(part, untouched);
    }
}

// The position is 16.16, so every part sits at y 2 and z 3. The second colour set is one higher
// than the first, which shows which parity was drawn. The vertex count is not checked, so an
// impossible one can be made.
FModelPartRecord MakePart(std::int16_t angleZ, std::int32_t x, std::uint8_t vertexCount, std::uint32_t colour)
{
    FModelPartRecord part;
    part.Angles = {0, 0, angleZ};
    part.X = x;
    part.Y = 2 << 16;
    part.Z = 3 << 16;
    part.Vertices = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    part.VertexCount = vertexCount;
    part.Textured = 1;
    part.Texels = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}};
    part.Clut = 0x7FC0;
    part.Texpage = 0x0015;
    part.Colours0 = {colour, colour, colour, colour};
    part.Colours1 = {colour + 1, colour + 1, colour + 1, colour + 1};
    return part;
}

TEST(BattleSceneTests, ASceneModelDrawsEachPartUnderItsOwnTransformRecord)
{
    FSceneFixture f({});
    // The frame already holds two groups and one transform record, so the new ones get group 2 and
    // transforms 1 and 2. Indices counted from 0 would not match.
    f.Frame.Groups.resize(2);
    f.Frame.ModelTransforms.resize(1);
    // An odd frame, so the parts are drawn with their second colour set.
    f.Scene.FrameCounter = 1;
    const std::vector<FModelPartRecord> parts = {
        MakePart(0, (1 << 16) + 0x8000, 3, 0x100),
        MakePart(0, 0, 5, 0x200), // no primitive of five vertices
        MakePart(1024, -0x8000, 4, 0x300),
    };
    FBattleSceneModel model;
    model.Transform = FFixedTransform::Identity();
    model.Transform.Translation = {10, 0, 0};
    model.Key = 0x123;
    model.Parts = parts;
    DrawBattleSceneModel(f.Scene, model);

    ASSERT_EQ(f.Frame.Groups.size(), 3u);
    // The model's key goes into the low bits below 0x78000000, and the group's position is zero
    // and not the model's translation.
    EXPECT_EQ(f.Frame.Groups[2], (FShowDrawGroup{0x78000123, 9, {0, 0, 0}}));
    FFixedTransform first = FFixedTransform::Identity();
    // The part's 1.5 counts as 1, so x is 10 + 1 = 11, and z is the camera's 1,000 plus 3.
    first.Translation = {11, 2, 1003};
    FFixedTransform turned = MakeRotationZ(1024);
    // The half below zero rounds down to -1, not towards 0, so x is 10 - 1 = 9.
    turned.Translation = {9, 2, 1003};
    ASSERT_EQ(f.Frame.ModelTransforms.size(), 3u);
    EXPECT_EQ(f.Frame.ModelTransforms[1], (FModelTransformRecord{first, 160, 120, 2}));
    EXPECT_EQ(f.Frame.ModelTransforms[2], (FModelTransformRecord{turned, 160, 120, 2}));

    // The primitive is the part's place in the list, counting the skipped one: the last part is
    // primitive 2 under transform record 2. The skipped part uses up no transform record.
    const auto record = [&](std::uint16_t transform, std::uint16_t primitive, const FModelPartRecord& part)
    {
        FModelPrimitiveRecord r;
        r.TransformRecord = transform;
        r.Primitive = primitive;
        r.VertexCount = part.VertexCount;
        r.Textured = part.Textured;
        r.Gouraud = part.Gouraud;
        r.Vertices = part.Vertices;
        r.Colours = part.Colours1;
        r.Texels = part.Texels;
        r.Clut = part.Clut;
        r.Texpage = part.Texpage;
        return r;
    };
    EXPECT_EQ(f.Frame.ModelPrimitives,
              (std::vector<FModelPrimitiveRecord>{record(1, 0, parts[0]), record(2, 2, parts[2])}));
    EXPECT_EQ(f.DrawOrder, (std::vector<FShowDrawOrderEntry>{{9, 0, 0}, {9, 1, 0}}));

    // An even frame draws the parity-0 colours.
    f.Scene.FrameCounter = 2;
    DrawBattleSceneModel(f.Scene, model);
    // The second drawing adds to the same frame, so the last record comes from the last part of
    // that drawing.
    EXPECT_EQ(f.Frame.ModelPrimitives.back().Colours, parts[2].Colours0);
}

TEST(BattleSceneTests, RecordIndicesNeverPass16Bits)
{
    // A model of 65,537 primitives: the last one has no index to be drawn under.
    {
        FSceneFixture f({});
        // Filled in directly, without going through file bytes, and the placement step is skipped,
        // so the geometry's transform has to be set by hand below.
        f.Scene.ModelView.Vertices = Points;
        FBattleModelPrimitive triangle;
        triangle.Vertices = {0, 1, 2};
        // 0x10001 is 65,537 copies, numbered 0 to 0x10000. The last number would become 0 in 16
        // bits and name the wrong primitive.
        f.Scene.ModelView.Primitives.assign(0x10001, triangle);
        f.Geometry.Transform = f.View;
        ASSERT_TRUE(f.Scene.AddModelPrimitives(f.Sprite, SpriteId, 2, 0));
        ASSERT_EQ(f.Frame.ModelPrimitives.size(), 0x10000u);
        EXPECT_EQ(f.Frame.ModelPrimitives.back().Primitive, 0xFFFF);
        EXPECT_EQ(f.Scene.Placements.at(0).PrimitiveCount, 0x10000u);
    }
    // A frame of 65,536 groups or transform records takes no more; the last index is 0xFFFF.
    struct FRow
    {
        std::size_t Groups;
        std::size_t Transforms;
        std::size_t Drawn; // primitive records, of an instance and of a two-part scene model
    };
    // With 0xFFFF of both there is room for exactly one more, at index 0xFFFF. If either list is
    // already full, nothing is drawn, even though the other has room.
    const FRow rows[] = {{0xFFFF, 0xFFFF, 1}, {0x10000, 0, 0}, {0, 0x10000, 0}};
    const std::vector<FModelPartRecord> parts = {MakePart(0, 0, 3, 1), MakePart(0, 0, 3, 2)};
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Groups);
        FSceneFixture f({Packet(0, {0, 1, 2})});
        f.Frame.Groups.resize(row.Groups);
        f.Frame.ModelTransforms.resize(row.Transforms);
        // Running out of indices is no failure: placing still answers true, but no placement is
        // kept when nothing was drawn.
        EXPECT_TRUE(f.Place());
        EXPECT_EQ(f.Frame.ModelPrimitives.size(), row.Drawn);
        EXPECT_EQ(f.Scene.Placements.size(), row.Drawn);
        // Looks at the last transform record only when one was added; in the other rows the list
        // may be empty or hold filler.
        if (row.Drawn != 0)
        {
            EXPECT_EQ(f.Frame.ModelTransforms.back().Group, 0xFFFF);
        }

        FSceneFixture g({});
        g.Frame.Groups.resize(row.Groups);
        g.Frame.ModelTransforms.resize(row.Transforms);
        FBattleSceneModel model;
        model.Parts = parts;
        DrawBattleSceneModel(g.Scene, model);
        // Of the two parts, the first takes the last free transform index and the second finds
        // none, so one record is drawn in the first row.
        EXPECT_EQ(g.Frame.ModelPrimitives.size(), row.Drawn);
        // The group is added while there is room for it, even if no transform record is left: the
        // last row ends with one group and no primitives.
        EXPECT_EQ(g.Frame.Groups.size(), std::min<std::size_t>(row.Groups + 1, 0x10000));
        for (const FModelPrimitiveRecord& record : g.Frame.ModelPrimitives)
            EXPECT_EQ(record.TransformRecord, 0xFFFF);
    }
}

} // namespace
} // namespace Varnoth
