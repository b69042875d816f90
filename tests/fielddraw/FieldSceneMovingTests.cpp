/*
 * Checks the stages that append a field frame's moving things (sprites, particle quads, model
 * polygons and gear triangles) to its corner, polygon and colour lists, and the pass that then
 * finds wide-view anchors for objects and corners. A test fills the current and previous frame
 * buffers of an FMovingScene, passes them on through Sources and reads the results from the same
 * scene's Frame. The stages append to shared lists, so the expected indices depend on what the
 * fixture or an earlier stage has already put there. Where a previous frame is given, a thing
 * matched by id is shown between its old and new place by the fraction, and an unmatched one is
 * shown where it is now. Floats are compared exactly, without a tolerance.
 */
#include "core/fielddraw/FieldScene.h"

#include "core/graphics/DrawList.h"
#include "core/graphics/TextureKey.h"
#include "tests/support/fielddraw/FieldSceneFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The fixture's scenery: static arrays of its three polygons (nine corners) over two scenery objects
// (object base 3, view object 2), and a frame that already holds the scenery's objects, the view object
// and one colour per static polygon, as the objects stage leaves them.
struct FMovingScene
{
    // Scenery has to stay declared before Current and Previous: members are initialised in
    // declaration order, and both frames are built from it.
    FSceneryModel Scenery = Support::MakeSceneFixtureScenery();
    FFieldSceneStatic Static;
    FFieldFrameBuffer Current = Support::MakeSceneFixtureFrame(Scenery, 11);
    FFieldFrameBuffer Previous = Support::MakeSceneFixtureFrame(Scenery, 10);
    FFieldSceneFrame Frame;

    FMovingScene()
    {
        // These sizes are what the stages count from: dynamic corners are numbered after the 9
        // static ones and dynamic polygons after the 3 static ones. The contents stay at their
        // defaults, since the tests look at the counts alone.
        Static.Corners.resize(9);
        Static.Polygons.resize(3);
        Static.SceneryPolygonCount = 3;
        Static.ObjectBase = 3;
        AddIdentityObjects(3);
        // Colours are found by polygon index, so the list must start with one entry per static
        // polygon. The first dynamic polygon is then number 3 and its colours are Colors[3].
        Frame.Colors.resize(3);
    }

    // A default transform leaves points as they are, so a corner on one of these objects has the
    // same position before and after Placed. Each call adds three rows per object to whatever the
    // frame already holds.
    void AddIdentityObjects(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            AppendTransform(Frame, FFloatTransform{});
    }

    // The result points at this scene's own Previous, so the scene must outlive it. Without a
    // previous frame the pointer is null and nothing can blend, whatever the fraction.
    FFieldSceneSources Sources(bool withPrevious, float fraction) const
    {
        return FFieldSceneSources{.Scenery = Scenery,
                                  .Current = Current,
                                  .Previous = withPrevious ? &Previous : nullptr,
                                  .Fraction = fraction,
                                  .Static = Static,
                                  .Settings = {},
                                  .UploadLog = {}};
    }
};

// Both constants repeat what the FMovingScene constructor sets up, object base 3 with the view
// object just below it and three static polygons, and must change together with it.
constexpr std::int32_t ViewObject = 2;
constexpr std::int32_t StaticPolygons = 3;

// Where a corner lands in view space: its position through its object's rows.
FFloatVector Placed(const FFieldSceneFrame& frame, const FFieldCorner& corner)
{
    FFloatVector out{};
    for (std::size_t r = 0; r < 3; ++r)
    {
        // An object takes three consecutive rows, so object 4 starts at row 12. Using at() makes a
        // corner with an object index past the list throw and fail the test instead of reading
        // beyond it. With row {1, 0, 0, 20}, a corner at x -8 lands at 12.
        const FFieldObjectRow& row = frame.Objects.at(static_cast<std::size_t>(corner.Object) * 3 + r);
        out[r] = row[0] * corner.X + row[1] * corner.Y + row[2] * corner.Z + row[3];
    }
    return out;
}

// The position as stored in the corner, before its object's rows are applied. Comparing this and
// Placed separately shows whether a translation sits in the corner or in the object.
FFloatVector CornerPosition(const FFieldCorner& corner)
{
    return {corner.X, corner.Y, corner.Z};
}

// The key expected for sprites and gear triangles, whose page and clut words are read with the
// extended decoders.
TextureKey ExtendedKey(std::uint16_t page, std::uint16_t clut)
{
    return EncodeTextureKey(DecodeTexpageWordExtended(page), DecodeClutWordExtended(clut));
}

// The key expected for particle quads and model polygons, which go through the plain decoders. A
// stage that used the other pair would give a different key for words such as 0x0819 and 0x8010.
TextureKey PlainKey(std::uint16_t page, std::uint16_t clut)
{
    return EncodeTextureKey(DecodeTexpageWord(page), DecodeClutWord(clut));
}

// Sprites.

TEST(FieldSceneMovingSprites, SixCornersByTheSplitWithTexturePointsByCorner)
{
    FMovingScene scene;
    // The last argument places the anchor in world space. Its sprite's corners then hold finished
    // view-space positions on the view object, and no object is added for the anchor.
    scene.Current.SpriteInstances = {Support::MakeSceneFixtureAnchor(1, {100, 200, 300}, true)};
    FFieldSpritePart sprite = Support::MakeSceneFixtureSprite(0, {100, 200, 300}, 77);
    sprite.Quad.Texpage = 0x0819; // bit 11: rows 512 on
    sprite.Quad.Clut = 0x8010;    // row 512, past the 9 bits of the console's word
    // The top byte must not reach the stored colour: 0x123456 is expected in all four entries,
    // while the polygon's flags are expected to include RawTexture.
    sprite.Quad.Colour = 0x01123456;
    scene.Current.SpriteParts = {sprite};

    AppendFieldAnchorsAndSprites(scene.Sources(false, 1.0f), scene.Frame);

    EXPECT_EQ(scene.Frame.WholeTransformRows, 9);
    EXPECT_EQ(scene.Frame.Objects.size(), 9u) << "a world-space anchor makes no object";
    EXPECT_EQ(scene.Frame.SpriteCorners, std::vector<std::int32_t>{0});
    ASSERT_EQ(scene.Frame.DynamicCorners.size(), 6u);
    // A quad becomes two triangles, 0-1-2 and 1-3-2, sharing the edge from corner 1 to corner 2.
    // The arrays below are indexed by quad corner, so output corner 4 (split 3) expects u 16 and v
    // 32.
    const std::array<std::uint32_t, 6> split{0, 1, 2, 1, 3, 2};
    const std::array<float, 4> us{0.0f, 16.0f, 0.0f, 16.0f};
    const std::array<float, 4> vs{0.0f, 0.0f, 32.0f, 32.0f};
    for (std::size_t i = 0; i < 6; ++i)
    {
        const FFieldCorner& corner = scene.Frame.DynamicCorners[i];
        const FFloatVector expected =
            TransformPointToFloat(sprite.Quad.Transform, sprite.Quad.Corners[split[i]]);
        EXPECT_EQ(CornerPosition(corner), expected) << i;
        EXPECT_EQ(corner.U, us[split[i]]) << i;
        EXPECT_EQ(corner.V, vs[split[i]]) << i;
        EXPECT_EQ(corner.Polygon, StaticPolygons);
        EXPECT_EQ(corner.Object, ViewObject);
        EXPECT_EQ(corner.ColorIndex, 0);
    }

    ASSERT_EQ(scene.Frame.DynamicPolygons.size(), 1u);
    const FFieldPolygon& polygon = scene.Frame.DynamicPolygons[0];
    // Guards the next check: if both decoders gave the same key for these words, a stage using the
    // wrong one would still pass.
    ASSERT_NE(ExtendedKey(0x0819, 0x8010), PlainKey(0x0819, 0x8010));
    EXPECT_EQ(polygon.Key, ExtendedKey(0x0819, 0x8010));
    EXPECT_EQ(polygon.Flags, FieldPolygonFlag::RawTexture | FieldPolygonFlag::SpriteLike)
        << "no layer for a sprite in world space";
    EXPECT_EQ(polygon.WindowLow, 0u);
    // Window ends are inclusive and packed with the column in the low byte and the row in the
    // next. The sprite spans 0 to 16 by 0 to 32, so its last texels are 15 and 31.
    EXPECT_EQ(polygon.WindowHigh, 15u | 31u << 8);
    ASSERT_EQ(scene.Frame.Colors.size(), 4u);
    EXPECT_EQ(scene.Frame.Colors[3], (FFieldColors{0x123456, 0x123456, 0x123456, 0x123456}));
    EXPECT_EQ(scene.Frame.SpriteRegions,
              std::vector<FTextureRegion>{FTextureRegion(ExtendedKey(0x0819, 0x8010), 0, 0, 15, 31)});
}

TEST(FieldSceneMovingSprites, WindowAndRegionEnds)
{
    struct FCase
    {
        // U and V give the window of the polygon. PartV0 and PartV1 can replace the rows of the
        // texture region, but leave the window as it is.
        std::int16_t U0, U1, V0, V1, PartV0, PartV1;
        std::uint32_t WindowLow, WindowHigh;
        std::array<std::uint8_t, 4> Region; // low column, low row, high column, high row
    };
    // The smaller coordinate gives the low end whichever way round the pair is, and the larger one
    // less one gives the high end, both kept within 0 to 255. In the second case u runs from 2 to
    // 0, giving columns 0 to 1, and v 255 to 256 gives row 255 alone. In the fourth, rows 8 to 15
    // stay in the window while the region takes the part's 0 to 63. Equal or falling part rows
    // leave the region with the window's rows.
    const FCase cases[] = {
        {0, 0, 0, 1, 0, 0, 0x0000, 0x0000, {0, 0, 0, 0}},            // high(0), high(1) are 0
        {2, 0, 255, 256, 0, 0, 0xFF00, 0xFF01, {0, 255, 1, 255}},    // high(2) 1, high(256) 255
        {-5, 255, 300, 10, 0, 0, 0x0A00, 0xFFFE, {0, 10, 254, 255}}, // high(255) 254, clamped lows
        {4, 20, 8, 16, 0, 64, 0x0804, 0x0F13, {4, 0, 19, 63}},       // the part's rows
        {4, 20, 8, 16, 64, 0, 0x0804, 0x0F13, {4, 8, 19, 15}},       // part rows not rising
        {4, 20, 8, 16, -9, 400, 0x0804, 0x0F13, {4, 0, 19, 255}},    // part rows clamped
    };
    for (const FCase& c : cases)
    {
        FMovingScene scene;
        scene.Current.SpriteInstances = {Support::MakeSceneFixtureAnchor(1, {0, 0, 0}, true)};
        FFieldSpritePart sprite = Support::MakeSceneFixtureSprite(0, {0, 0, 0});
        sprite.Quad.U0 = c.U0;
        sprite.Quad.U1 = c.U1;
        sprite.Quad.V0 = c.V0;
        sprite.Quad.V1 = c.V1;
        sprite.Quad.PartV0 = c.PartV0;
        sprite.Quad.PartV1 = c.PartV1;
        scene.Current.SpriteParts = {sprite};

        AppendFieldAnchorsAndSprites(scene.Sources(false, 1.0f), scene.Frame);

        // Names the failing case by its coordinates, since all of them run in one loop.
        const std::string label = std::to_string(c.U0) + "," + std::to_string(c.U1) + " " +
                                  std::to_string(c.V0) + "," + std::to_string(c.V1) + " " +
                                  std::to_string(c.PartV0) + "," + std::to_string(c.PartV1);
        ASSERT_EQ(scene.Frame.DynamicPolygons.size(), 1u) << label;
        EXPECT_EQ(scene.Frame.DynamicPolygons[0].WindowLow, c.WindowLow) << label;
        EXPECT_EQ(scene.Frame.DynamicPolygons[0].WindowHigh, c.WindowHigh) << label;
        ASSERT_EQ(scene.Frame.SpriteRegions.size(), 1u) << label;
        EXPECT_EQ(scene.Frame.SpriteRegions[0],
                  FTextureRegion(ExtendedKey(sprite.Quad.Texpage, sprite.Quad.Clut), c.Region[0], c.Region[1],
                                 c.Region[2], c.Region[3]))
            << label;
    }
}

TEST(FieldSceneMovingSprites, AnchorsBlendOnlyWithinReach)
{
    struct FCase
    {
        std::int32_t Moved;
        bool Blended;
    };
    // The reach is 256 units and includes its end, in either direction: -256 still blends and 257
    // does not. Beyond it the sprite is shown at its new place at once.
    const FCase cases[] = {{100, true}, {-256, true}, {257, false}, {300, false}};
    for (const FCase& c : cases)
    {
        for (const bool world : {true, false})
        {
            FMovingScene scene;
            // The anchor with id 9 takes the first slot, so the one with id 5 sits at the same
            // index in both frames but is not the first to be looked at. The match has to go by
            // id.
            scene.Previous.SpriteInstances = {Support::MakeSceneFixtureAnchor(9, {4, 0, 1000}, false),
                                              Support::MakeSceneFixtureAnchor(5, {1000, 0, 2000}, world)};
            // The anchors listed in another order now, and another one without a previous frame's.
            scene.Current.SpriteInstances = {
                Support::MakeSceneFixtureAnchor(6, {1000, 0, 2000}, world),
                Support::MakeSceneFixtureAnchor(5, {1000 + c.Moved, 0, 2000}, world)};
            // Sprites name their anchor by index into the current list, so the first sprite
            // belongs to the moved anchor (index 1) and the second to the new one (index 0).
            scene.Current.SpriteParts = {Support::MakeSceneFixtureSprite(1, {1000 + c.Moved, 0, 2000}),
                                         Support::MakeSceneFixtureSprite(0, {1000, 0, 2000})};

            AppendFieldAnchorsAndSprites(scene.Sources(true, 0.25f), scene.Frame);

            ASSERT_EQ(scene.Frame.DynamicCorners.size(), 12u);
            const FFloatVector moved = Placed(scene.Frame, scene.Frame.DynamicCorners[0]);
            // The fixture sprite's first corner is 8 left of and 16 above its anchor. Moved by 100
            // at fraction 0.25, it is at 1000 + 25 - 8 = 1017; moved by 257, it is at 1257 - 8 =
            // 1249. Placed makes the result the same whether the blend is in the corner (world) or
            // in the anchor's object (own).
            const float expected = c.Blended ? 1000.0f + static_cast<float>(c.Moved) * 0.25f - 8.0f
                                             : static_cast<float>(1000 + c.Moved) - 8.0f;
            EXPECT_EQ(moved, (FFloatVector{expected, -16.0f, 2000.0f}))
                << c.Moved << (world ? " world" : " own");
            EXPECT_EQ(Placed(scene.Frame, scene.Frame.DynamicCorners[6]),
                      (FFloatVector{992.0f, -16.0f, 2000.0f}))
                << "an anchor the previous frame lacks stays where it is";
        }
    }
}

TEST(FieldSceneMovingSprites, OwnObjectAnchorsGetTranslationObjects)
{
    FMovingScene scene;
    scene.Previous.SpriteInstances = {Support::MakeSceneFixtureAnchor(3, {0, 0, 1000}, false)};
    // The world-space anchor stands between two with objects of their own. Objects are thus not
    // numbered by anchor index: anchor 0 gets object 3, anchor 1 uses the view object and anchor 2
    // gets object 4.
    scene.Current.SpriteInstances = {Support::MakeSceneFixtureAnchor(3, {40, 0, 1000}, false),
                                     Support::MakeSceneFixtureAnchor(4, {0, 50, 900}, true),
                                     Support::MakeSceneFixtureAnchor(8, {-30, 10, 800}, false)};
    scene.Current.SpriteParts = {Support::MakeSceneFixtureSprite(2, {-30, 10, 800}, 0x1000000),
                                 Support::MakeSceneFixtureSprite(0, {40, 0, 1000}, 12),
                                 Support::MakeSceneFixtureSprite(1, {0, 50, 900}, 12)};

    AppendFieldAnchorsAndSprites(scene.Sources(true, 0.5f), scene.Frame);

    EXPECT_EQ(scene.Frame.WholeTransformRows, 9) << "the anchor objects follow the whole transforms";
    const std::vector<FFieldObjectRow> anchorRows(scene.Frame.Objects.begin() + 9, scene.Frame.Objects.end());
    // An anchor object is an identity rotation with the anchor's shown place in the last column.
    // Id 3 moves from x 0 to 40 and shows 20 at fraction 0.5; id 8 has no previous anchor and
    // keeps -30, 10, 800.
    EXPECT_EQ(
        anchorRows,
        (std::vector<FFieldObjectRow>{
            {1, 0, 0, 20}, {0, 1, 0, 0}, {0, 0, 1, 1000}, {1, 0, 0, -30}, {0, 1, 0, 10}, {0, 0, 1, 800}}));

    ASSERT_EQ(scene.Frame.DynamicCorners.size(), 18u);
    // The third anchor's sprite: on object 4, its corners relative to the anchor.
    EXPECT_EQ(scene.Frame.DynamicCorners[0].Object, 4);
    // The anchor's -30, 10, 800 must not be in the corner as well, or the object would add it a
    // second time.
    EXPECT_EQ(CornerPosition(scene.Frame.DynamicCorners[0]), (FFloatVector{-8.0f, -16.0f, 0.0f}));
    EXPECT_EQ(scene.Frame.DynamicCorners[6].Object, 3);
    EXPECT_EQ(Placed(scene.Frame, scene.Frame.DynamicCorners[6]), (FFloatVector{12.0f, -16.0f, 1000.0f}));
    EXPECT_EQ(scene.Frame.DynamicCorners[12].Object, ViewObject);

    ASSERT_EQ(scene.Frame.DynamicPolygons.size(), 3u);
    // The layer lies in the upper 24 bits. The clamped 0xFFFFFE appears there as 0xFFFFFF, one
    // higher, while the world-space sprite below, which has no layer, leaves these bits zero.
    EXPECT_EQ(scene.Frame.DynamicPolygons[0].Flags, FieldPolygonFlag::SpriteLike | 0xFFFFFF00u)
        << "a layer past the field's clamps to 0xFFFFFE";
    EXPECT_EQ(scene.Frame.DynamicPolygons[1].Flags, FieldPolygonFlag::SpriteLike | FieldLayerField(12));
    EXPECT_EQ(scene.Frame.DynamicPolygons[2].Flags, FieldPolygonFlag::SpriteLike);
}

TEST(FieldSceneMovingSprites, MoreAnchorsThanTheWorkingListHoldsInPlace)
{
    FMovingScene scene;
    // Each anchor's x equals its index, so a sprite placed by the wrong anchor shows up in its
    // position as well as in its object number.
    for (std::int32_t a = 0; a < 200; ++a)
        scene.Current.SpriteInstances.push_back(
            Support::MakeSceneFixtureAnchor(static_cast<std::uint32_t>(a), {a, 0, 0}, false));
    // The first and last anchors and the pair on either side of 128, so entries lost or shifted
    // while the list grows would be noticed at both ends and in between.
    for (const std::uint16_t a : {0, 127, 128, 199})
        scene.Current.SpriteParts.push_back(Support::MakeSceneFixtureSprite(a, {a, 0, 0}));

    AppendFieldAnchorsAndSprites(scene.Sources(false, 1.0f), scene.Frame);

    ASSERT_EQ(scene.Frame.Objects.size(), 9u + 3 * 200);
    ASSERT_EQ(scene.Frame.DynamicCorners.size(), 24u);
    for (std::size_t s = 0; s < 4; ++s)
    {
        // Six corners per sprite, so 6 * s is the first corner of sprite s. Objects start at 3,
        // which puts anchor 199 on object 202 and its first corner at x 191.
        const FFieldCorner& corner = scene.Frame.DynamicCorners[6 * s];
        const std::uint16_t anchor = scene.Current.SpriteParts[s].Instance;
        EXPECT_EQ(corner.Object, 3 + anchor) << anchor;
        EXPECT_EQ(Placed(scene.Frame, corner), (FFloatVector{anchor - 8.0f, -16.0f, 0.0f})) << anchor;
    }
}

TEST(FieldSceneMovingSprites, ABadAnchorIndexLeavesOnlyThatSpriteOut)
{
    FMovingScene scene;
    scene.Current.SpriteInstances = {Support::MakeSceneFixtureAnchor(1, {0, 0, 500}, true)};
    // There is a single anchor, so index 1 of the second sprite is out of range. The sprites on
    // either side are valid and must come out as if it were not there.
    scene.Current.SpriteParts = {Support::MakeSceneFixtureSprite(0, {0, 0, 500}),
                                 Support::MakeSceneFixtureSprite(1, {0, 0, 500}),
                                 Support::MakeSceneFixtureSprite(0, {10, 0, 500})};

    AppendFieldAnchorsAndSprites(scene.Sources(false, 1.0f), scene.Frame);

    // One entry per sprite is kept even for the one left out, marked -1, so the list can still be
    // indexed by sprite. The third sprite's corners follow the first's directly at 6, with no gap.
    EXPECT_EQ(scene.Frame.SpriteCorners, (std::vector<std::int32_t>{0, -1, 6}));
    ASSERT_EQ(scene.Frame.DynamicCorners.size(), 12u);
    EXPECT_EQ(scene.Frame.DynamicPolygons.size(), 2u);
    // The three static colours plus two. A colour or region appended for the skipped sprite would
    // throw the later polygons and their colours out of step.
    EXPECT_EQ(scene.Frame.Colors.size(), 5u);
    EXPECT_EQ(scene.Frame.SpriteRegions.size(), 2u);
    EXPECT_EQ(scene.Frame.DynamicCorners[6].Polygon, StaticPolygons + 1);
    EXPECT_EQ(scene.Frame.DynamicCorners[6].X, 2.0f);
}

// Particle quads.

TEST(FieldSceneMovingQuads, CornersPolygonAndColour)
{
    FMovingScene scene;
    // The three lists are filled together as one sprite would leave them: six corners, one polygon
    // and, after the three static ones, one colour entry. The quad must then become dynamic
    // polygon 1, number 4 overall, with Colors[4].
    scene.Frame.DynamicCorners.resize(6); // a sprite's before them
    scene.Frame.DynamicPolygons.resize(1);
    scene.Frame.Colors.resize(4);
    FParticleQuad quad = Support::MakeSceneFixtureParticleQuad(7, 5, {10, 20, 30}, {1, 2, 3});
    quad.TextureWords[0] = 0xFFF0FFFFu; // u -1, v -16
    // A texture word holds u in its low half and v in its high half, both signed. This corner and
    // the one above lie outside 0 to 255 in places, to show that corners keep such values while
    // the window is clamped.
    quad.TextureWords[3] = 300u | 200u << 16;
    quad.Depth = -5;
    scene.Current.ParticleQuads = {quad};

    AppendFieldQuads(scene.Sources(false, 1.0f), scene.Frame);

    EXPECT_EQ(scene.Frame.QuadsFirstCorner, 6);
    ASSERT_EQ(scene.Frame.DynamicCorners.size(), 12u);
    const std::array<std::uint32_t, 6> split{0, 1, 2, 1, 3, 2};
    const std::array<float, 4> us{-1.0f, 15.0f, 0.0f, 300.0f};
    const std::array<float, 4> vs{-16.0f, 0.0f, 15.0f, 200.0f};
    for (std::size_t i = 0; i < 6; ++i)
    {
        const FFieldCorner& corner = scene.Frame.DynamicCorners[6 + i];
        EXPECT_EQ(CornerPosition(corner), TransformPointToFloat(quad.Transform, quad.Corners[split[i]])) << i;
        EXPECT_EQ(corner.U, us[split[i]]) << i;
        EXPECT_EQ(corner.V, vs[split[i]]) << i;
        EXPECT_EQ(corner.Polygon, StaticPolygons + 1);
        EXPECT_EQ(corner.Object, ViewObject);
        EXPECT_EQ(corner.ColorIndex, 0);
    }
    ASSERT_EQ(scene.Frame.DynamicPolygons.size(), 2u);
    const FFieldPolygon& polygon = scene.Frame.DynamicPolygons[1];
    EXPECT_EQ(polygon.Key, PlainKey(Support::SceneFixtureTexpage, Support::SceneFixtureClut));
    // A negative depth becomes layer 0, which is still a layer: a particle quad carries the layer
    // field where a world-space sprite has none.
    EXPECT_EQ(polygon.Flags, FieldPolygonFlag::SpriteLike | FieldLayerField(0));
    EXPECT_EQ(polygon.WindowLow, 0u);
    // The largest u, 300, is clamped to 255, and the largest v, 200, gives 199 because the end is
    // exclusive in the source. The low ends -1 and -16 are clamped to 0.
    EXPECT_EQ(polygon.WindowHigh, 255u | 199u << 8);
    ASSERT_EQ(scene.Frame.Colors.size(), 5u);
    const std::uint32_t colour = PackFieldColor(1, 2, 3);
    EXPECT_EQ(scene.Frame.Colors[4], (FFieldColors{colour, colour, colour, colour}));
}

TEST(FieldSceneMovingQuads, BlendOnlyWithTheNextCountdownWithinReach)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t PreviousId;
        std::uint16_t PreviousLife;
        std::int32_t PreviousX;
        bool Blended;
    };
    // The current quad: id 7, countdown 5, at x 1000.
    const FCase cases[] = {
        {"matched", 7, 6, 900, true},
        {"countdown skips", 7, 7, 900, false},
        {"countdown the same", 7, 5, 900, false},
        {"moved 257", 7, 6, 743, false},
        {"moved 256", 7, 6, 744, true},
        {"another id", 8, 6, 900, false},
    };
    for (const FCase& c : cases)
    {
        FMovingScene scene;
        scene.Current.ParticleQuads = {
            Support::MakeSceneFixtureParticleQuad(7, 5, {1000, 0, 0}, {201, 255, 0})};
        // The first previous quad has the right id but countdown 9. It precedes the candidate, so
        // a search by id alone would stop at the wrong one.
        scene.Previous.ParticleQuads = {Support::MakeSceneFixtureParticleQuad(7, 9, {0, 0, 0}, {0, 0, 0}),
                                        Support::MakeSceneFixtureParticleQuad(c.PreviousId, c.PreviousLife,
                                                                              {c.PreviousX, 0, 0},
                                                                              {100, 0, 255})};

        AppendFieldQuads(scene.Sources(true, 0.5f), scene.Frame);

        ASSERT_EQ(scene.Frame.DynamicCorners.size(), 6u) << c.Name;
        const float from = static_cast<float>(c.PreviousX);
        const float x = c.Blended ? from + (1000.0f - from) * 0.5f : 1000.0f;
        // The quad's first corner is 4 left of its centre. The matched case goes from 900 to 1000
        // and shows 950 - 4 = 946; the unmatched ones show 996.
        EXPECT_EQ(scene.Frame.DynamicCorners[0].X, x - 4.0f) << c.Name;
        // (100 x 2 + 101 x 2 x 0.5 + 0.5) = 301.5 rounds to 302, halved 151; (0 + 255 + 0.5) gives 128, as
        // does (510 - 255 + 0.5).
        const std::uint32_t colour = c.Blended ? PackFieldColor(151, 128, 128) : PackFieldColor(201, 255, 0);
        ASSERT_EQ(scene.Frame.Colors.size(), 4u) << c.Name;
        EXPECT_EQ(scene.Frame.Colors[3], (FFieldColors{colour, colour, colour, colour})) << c.Name;
    }
}

// Model polygons.

TEST(FieldSceneMovingModels, DrawnPolygonsTheirCornersAndColours)
{
    FMovingScene scene;
    FSpriteModelOutput& models = scene.Current.SpriteModelOutput;
    // The list has one model, so index 0 is valid and the polygon made below with index 1 refers
    // to none.
    models.Objects = {Support::MakeSceneFixtureModelObject({100, 0, 400})};
    FChildModelPrimitive shaded = Support::MakeSceneFixtureModelPolygon(0, 1, 11); // textured, per-corner
    shaded.ShadingFlags = 0x03;
    shaded.Fogged = 1;
    shaded.Uvs = {5, 9, 40, 9, 5, 60, 40, 60};
    FChildModelPrimitive hidden = Support::MakeSceneFixtureModelPolygon(0, 2, 11);
    hidden.Visible = 0;
    FChildModelPrimitive noModel = Support::MakeSceneFixtureModelPolygon(1, 3, 11);
    FChildModelPrimitive fiveCorners = Support::MakeSceneFixtureModelPolygon(0, 4, 11);
    // Corner counts other than three and four have no split into triangles here, so a polygon with
    // five is left out.
    fiveCorners.VertexCount = 5;
    FChildModelPrimitive flat = Support::MakeSceneFixtureModelPolygon(0, 5, 0); // untextured flat triangle
    flat.ShadingFlags = 0x01;
    models.Primitives = {shaded, hidden, noModel, fiveCorners, flat};

    AppendFieldModelPolygons(scene.Sources(false, 1.0f), scene.Frame);

    // As with sprites, there is an entry per source polygon, with -1 for those not drawn: the
    // hidden one, the one without a model and the one with five corners. The flat triangle starts
    // at 6, right after the quad's two triangles.
    EXPECT_EQ(scene.Frame.ModelPolygonCorners, (std::vector<std::int32_t>{0, -1, -1, -1, 6}));
    ASSERT_EQ(scene.Frame.DynamicCorners.size(), 9u);
    const std::array<std::uint32_t, 6> split{0, 1, 2, 1, 3, 2};
    for (std::size_t i = 0; i < 9; ++i)
    {
        const bool quad = i < 6;
        // The quad is read through the split, the triangle in its own order from output corner 6
        // on.
        const std::uint32_t c = quad ? split[i] : static_cast<std::uint32_t>(i - 6);
        const FChildModelPrimitive& source = quad ? shaded : flat;
        const FFieldCorner& corner = scene.Frame.DynamicCorners[i];
        EXPECT_EQ(CornerPosition(corner), TransformPointToFloat(models.Objects[0].View, source.Vertices[c]))
            << i;
        EXPECT_EQ(corner.U, source.Uvs[2 * c]) << i;
        EXPECT_EQ(corner.V, source.Uvs[2 * c + 1]) << i;
        EXPECT_EQ(corner.Polygon, StaticPolygons + (quad ? 0 : 1)) << i;
        EXPECT_EQ(corner.Object, ViewObject) << i;
        // A polygon coloured per corner picks its colour by source corner, so the split repeats
        // indices 1 and 2. A flat one uses entry 0 throughout.
        EXPECT_EQ(corner.ColorIndex, quad ? static_cast<std::int32_t>(c) : 0) << i;
    }

    ASSERT_EQ(scene.Frame.DynamicPolygons.size(), 2u);
    FFieldPolygon textured;
    textured.Key = PlainKey(Support::SceneFixtureTexpage, Support::SceneFixtureClut);
    textured.Flags = FieldPolygonFlag::RawTexture;
    textured.WindowLow = 5u | 9u << 8;
    // Model texture points are inclusive, unlike sprite and particle ones: the largest, 40 and 60,
    // are the window's ends without one being taken off.
    textured.WindowHigh = 40u | 60u << 8;
    EXPECT_EQ(scene.Frame.DynamicPolygons[0], textured);
    // Everything but the key stays at its default. ShadingFlags is set on this triangle too, but
    // without a texture it must produce neither a flag nor a window.
    FFieldPolygon untextured;
    untextured.Key = FieldUntexturedKey;
    EXPECT_EQ(scene.Frame.DynamicPolygons[1], untextured);

    ASSERT_EQ(scene.Frame.Colors.size(), 5u);
    const FFieldColors colours{PackFieldColor(10, 20, 30), PackFieldColor(40, 50, 60),
                               PackFieldColor(70, 80, 90), PackFieldColor(100, 110, 120)};
    // Fog is marked in bit 24 of the first colour only, above the three packed colour bytes. All
    // four colours are stored even for the flat triangle, which uses just the first.
    EXPECT_EQ(scene.Frame.Colors[3],
              (FFieldColors{colours[0] | 1u << 24, colours[1], colours[2], colours[3]}));
    EXPECT_EQ(scene.Frame.Colors[4], colours);
}

TEST(FieldSceneMovingModels, BlendWithTheSameIdWithinReachAndOfTheSameCornerCount)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t PreviousId;
        std::int32_t PreviousX;
        std::uint8_t PreviousKind;
        bool Blended;
    };
    // The current polygon: id 0x5001, a quad (kind 9) of a model at x 1000.
    const FCase cases[] = {
        {"matched", 0x5001, 900, 9, true},
        {"another id", 0x5002, 900, 9, false},
        {"moved 300", 0x5001, 700, 9, false},
        {"a triangle before", 0x5001, 900, 1, false},
    };
    for (const FCase& c : cases)
    {
        FMovingScene scene;
        scene.Current.SpriteModelOutput.Objects = {Support::MakeSceneFixtureModelObject({1000, 0, 0})};
        scene.Current.SpriteModelOutput.Primitives = {Support::MakeSceneFixtureModelPolygon(0, 0x5001, 9)};
        FSpriteModelOutput& before = scene.Previous.SpriteModelOutput;
        before.Objects = {Support::MakeSceneFixtureModelObject({0, 0, 0}),
                          Support::MakeSceneFixtureModelObject({c.PreviousX, 0, 0})};
        // One with the id on a model that does not exist, and one on a model too far, before the candidate.
        before.Primitives = {Support::MakeSceneFixtureModelPolygon(7, 0x5001, 9),
                             Support::MakeSceneFixtureModelPolygon(0, 0x5001, 9),
                             Support::MakeSceneFixtureModelPolygon(1, c.PreviousId, c.PreviousKind)};

        AppendFieldModelPolygons(scene.Sources(true, 0.25f), scene.Frame);

        ASSERT_EQ(scene.Frame.DynamicCorners.size(), 6u) << c.Name;
        const float from = static_cast<float>(c.PreviousX);
        const float x = c.Blended ? from + (1000.0f - from) * 0.25f : 1000.0f;
        EXPECT_EQ(scene.Frame.DynamicCorners[0].X, x - 4.0f) << c.Name;
    }
}

// Gear triangles.

// The scene with the gears matched, as the objects stage leaves it: one object per gear piece, the view
// transform's object (3 + pieces) and one object per attached transform, of the key bytes given.
void MatchGears(FMovingScene& scene, std::size_t pieces, const std::vector<std::uint8_t>& attachedKeys)
{
    // Expects a scene with just its three starting objects, since the numbers below count from 3.
    // It also resets the gear keys and attached transforms, so a test must call it after replacing
    // the frames and before setting a key of its own.
    scene.Frame.GearsMatch = true;
    scene.AddIdentityObjects(pieces + 1 + attachedKeys.size());
    scene.Frame.ViewTransformObject = static_cast<std::int32_t>(3 + pieces);
    scene.Current.GearModels.Key = Support::SceneFixtureGearHash;
    scene.Previous.GearModels.Key = Support::SceneFixtureGearHash;
    scene.Current.GearModels.ClothTransforms.clear();
    for (const std::uint8_t key : attachedKeys)
    {
        // The position in this list decides the object: the first key gets the object right after
        // the view transform's, the next key the one after that.
        FClothTransformEntry attached;
        attached.SlotId = key;
        scene.Current.GearModels.ClothTransforms.push_back(attached);
    }
}

TEST(FieldSceneMovingGears, TrianglesOnTheirAttachedTransforms)
{
    FMovingScene scene;
    MatchGears(scene, 3, {3, 5});
    // Corners from earlier stages. No polygons come with them, so the triangles' polygons start at
    // 3 although their corners start at 4.
    scene.Frame.DynamicCorners.resize(4);
    const std::array<FShortVector, 3> points{{{1, 2, 3}, {-4, 5, 6}, {7, -8, 9}}};
    // The first argument is the key byte looked up among the attached transforms. The keys come in
    // another order than the transforms, so pairing them by position would fail.
    scene.Current.GearModels.ClothTriangles = {Support::MakeSceneFixtureClothTriangle(5, {1, 2, 3}, points),
                                               Support::MakeSceneFixtureClothTriangle(3, {4, 5, 6}, points),
                                               Support::MakeSceneFixtureClothTriangle(9, {7, 8, 9}, points)};

    AppendFieldGearTriangles(scene.Sources(false, 1.0f), scene.Frame);

    // Nine static corners and four dynamic ones precede the first gear corner. The index counts
    // through both lists.
    EXPECT_EQ(scene.Frame.FirstDynamicCornerIndex, 9 + 4);
    ASSERT_EQ(scene.Frame.DynamicCorners.size(), 4u + 9);
    // With three pieces, object 6 is the view transform's, 7 is for key 3 and 8 is for key 5. Key
    // 9 falls back to object 6 instead of being dropped.
    const std::array<std::int32_t, 3> objects{6 + 2, 6 + 1, 6}; // keys 5, 3 and one without a transform
    for (std::size_t t = 0; t < 3; ++t)
        for (std::size_t c = 0; c < 3; ++c)
        {
            const FFieldCorner& corner = scene.Frame.DynamicCorners[4 + 3 * t + c];
            // The points stay as they were in the source, since the object places them. Applying
            // the attached transform here too would move them twice.
            EXPECT_EQ(CornerPosition(corner),
                      (FFloatVector{static_cast<float>(points[c].X), static_cast<float>(points[c].Y),
                                    static_cast<float>(points[c].Z)}));
            EXPECT_EQ(corner.Object, objects[t]) << t;
            EXPECT_EQ(corner.Polygon, StaticPolygons + static_cast<std::int32_t>(t));
            EXPECT_EQ(corner.ColorIndex, static_cast<std::int32_t>(c));
            EXPECT_EQ(corner.U, c == 1 ? 15.0f : 0.0f);
            EXPECT_EQ(corner.V, c == 2 ? 15.0f : 0.0f);
        }
    ASSERT_EQ(scene.Frame.DynamicPolygons.size(), 3u);
    FFieldPolygon expected;
    expected.Key = ExtendedKey(0x0819, 0x8010);
    // The points' largest coordinates, 15, are the inclusive ends of the window, as for model
    // polygons.
    expected.WindowHigh = 15u | 15u << 8;
    EXPECT_EQ(scene.Frame.DynamicPolygons[0], expected) << "no flags, no layer";
    ASSERT_EQ(scene.Frame.Colors.size(), 6u);
    // A triangle has three vertex colours, and the fourth entry is zero.
    EXPECT_EQ(scene.Frame.Colors[3], (FFieldColors{PackFieldColor(10, 0, 0), PackFieldColor(0, 20, 0),
                                                   PackFieldColor(0, 0, 30), 0}));
}

TEST(FieldSceneMovingGears, NothingWithoutMatchingGears)
{
    FMovingScene scene;
    scene.Frame.DynamicCorners.resize(4);
    scene.Current.GearModels.ClothTriangles = {Support::MakeSceneFixtureClothTriangle(0, {1, 2, 3}, {})};

    AppendFieldGearTriangles(scene.Sources(false, 1.0f), scene.Frame);

    // GearsMatch is left unset here, which stops the triangles but not this index: it is still set
    // to where gear corners would begin.
    EXPECT_EQ(scene.Frame.FirstDynamicCornerIndex, 9 + 4);
    EXPECT_EQ(scene.Frame.DynamicCorners.size(), 4u);
    EXPECT_TRUE(scene.Frame.DynamicPolygons.empty());
    EXPECT_EQ(scene.Frame.Colors.size(), 3u);
}

TEST(FieldSceneMovingGears, VerticesBlendByIdFromTheSameGearSet)
{
    struct FCase
    {
        const char* Name;
        bool WithPrevious;
        std::uint32_t PreviousKey;
        bool Blended;
    };
    const FCase cases[] = {
        {"same gear set", true, Support::SceneFixtureGearHash, true},
        {"another gear set", true, Support::SceneFixtureGearHash + 1, false},
        {"no previous frame", false, Support::SceneFixtureGearHash, false},
    };
    for (const FCase& c : cases)
    {
        FMovingScene scene;
        MatchGears(scene, 3, {3, 5});
        // Has to come after MatchGears, which gives both frames the same key. GearsMatch stays
        // true, so it is the key comparison, or the missing frame, that prevents the blend.
        scene.Previous.GearModels.Key = c.PreviousKey;
        // Id 2 first appears as the second vertex of the first triangle (at x 40), again later at x 90;
        // id 4 as the first vertex of the second triangle (at x 80); id 99 nowhere.
        scene.Previous.GearModels.ClothTriangles = {
            Support::MakeSceneFixtureClothTriangle(0, {1, 2, 3}, {{{0, 0, 0}, {40, 0, 0}, {0, 0, 0}}}),
            Support::MakeSceneFixtureClothTriangle(0, {4, 5, 2}, {{{80, 0, 0}, {0, 0, 0}, {90, 0, 0}}})};
        scene.Current.GearModels.ClothTriangles = {
            Support::MakeSceneFixtureClothTriangle(0, {2, 4, 99}, {{{100, 1, 0}, {100, 2, 0}, {100, 3, 0}}})};

        AppendFieldGearTriangles(scene.Sources(c.WithPrevious, 0.25f), scene.Frame);

        ASSERT_EQ(scene.Frame.DynamicCorners.size(), 3u) << c.Name;
        // The first appearance of an id counts: id 2 blends from 40, not 90, to 55, and id 4 goes
        // from 80 to 85. Id 99 has no earlier vertex and stays at 100, although the other two
        // vertices of its triangle blend.
        const std::array<float, 3> xs =
            c.Blended ? std::array<float, 3>{40.0f + 60.0f * 0.25f, 80.0f + 20.0f * 0.25f, 100.0f}
                      : std::array<float, 3>{100.0f, 100.0f, 100.0f};
        for (std::size_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ(scene.Frame.DynamicCorners[k].X, xs[k]) << c.Name << " " << k;
            const float y = static_cast<float>(k + 1);
            // The earlier y values are 0, so a blended y is a quarter of the new one. This shows
            // that the blend covers more than x.
            EXPECT_EQ(scene.Frame.DynamicCorners[k].Y, c.Blended && k < 2 ? y * 0.25f : y)
                << c.Name << " " << k;
        }
    }
}

// Wide-view anchors.

TEST(FieldSceneMovingWideView, NothingWithoutAStretchedObject)
{
    FMovingScene scene;
    scene.Current.SpriteInstances = {Support::MakeSceneFixtureAnchor(1, {0, 0, 500}, true)};
    scene.Current.SpriteParts = {Support::MakeSceneFixtureSprite(0, {0, 0, 500})};
    // Gives the frame corners, so that the empty corner lists below are due to the missing
    // stretched object and not to a lack of corners.
    AppendFieldAnchorsAndSprites(scene.Sources(false, 1.0f), scene.Frame);
    // A stretched part the frame has no object for does not count.
    scene.Scenery.Parts.push_back(scene.Scenery.Parts[1]);
    // The frame was built while the scenery had two parts, so this third one has no object in it.
    scene.Scenery.Parts[2].ScreenSurface = 1;

    BuildWideViewAnchors(scene.Sources(false, 1.0f), scene.Frame);

    EXPECT_FALSE(scene.Frame.WideViewActive);
    EXPECT_TRUE(scene.Frame.StretchedObjects.empty());
    // The lists stay empty instead of being filled with -1 or 0, so WideViewActive has to be
    // checked before indexing them.
    EXPECT_TRUE(scene.Frame.ObjectAnchors.empty());
    EXPECT_TRUE(scene.Frame.CornerAnchors.empty());
    EXPECT_TRUE(scene.Frame.CornerHasAnchor.empty());
}

TEST(FieldSceneMovingWideView, AnchorsOfObjectsAndCorners)
{
    FMovingScene scene;
    scene.Scenery.Parts[1].ScreenSurface = 1;
    const Support::FSceneFixtureGears gears = Support::MakeSceneFixtureGears();
    // Both frames are built again because the ones made with the scene hold no gears and predate
    // the ScreenSurface change. Everything set on Current below would be lost if this came later.
    scene.Current = Support::MakeSceneFixtureFrame(scene.Scenery, 11, &gears);
    scene.Previous = Support::MakeSceneFixtureFrame(scene.Scenery, 10, &gears);
    // A third piece of key byte 1 (its slot id 257) on a float transform.
    FModelPiece third = gears.Pieces[1];
    // The key is the low byte of the slot id: 257 is 0x101, so the key is 1. The triangle with key
    // 1 below finds its anchor through this piece.
    third.SlotId = 257;
    scene.Current.GearModels.Pieces.push_back(third);
    FModelPieceTransform floatPlace;
    floatPlace.HasFloatTransform = 1;
    // The half in 7.5 shows that a float transform's place reaches the anchor without being
    // rounded to whole units.
    floatPlace.FloatTransform.Translation = {7.5f, 8.0f, 9.0f};
    floatPlace.Drawn = 1;
    scene.Current.GearModels.PieceTransforms.push_back(floatPlace);

    scene.Previous.SpriteInstances = {Support::MakeSceneFixtureAnchor(1, {0, 0, 400}, true)};
    scene.Current.SpriteInstances = {Support::MakeSceneFixtureAnchor(1, {100, 0, 400}, true),
                                     Support::MakeSceneFixtureAnchor(2, {30, 0, 600}, false)};
    // The sprite in the middle names anchor 5, which does not exist, and the hidden model polygon
    // below is not drawn. They make no corners, so the anchors must be matched through the
    // recorded first corners and not by counting six per sprite.
    scene.Current.SpriteParts = {Support::MakeSceneFixtureSprite(0, {100, 0, 400}),
                                 Support::MakeSceneFixtureSprite(5, {0, 0, 0}),
                                 Support::MakeSceneFixtureSprite(1, {30, 0, 600})};
    scene.Current.ParticleQuads = {Support::MakeSceneFixtureParticleQuad(1, 3, {10, 20, 30})};
    scene.Current.SpriteModelOutput.Objects = {Support::MakeSceneFixtureModelObject({-50, 60, 700})};
    FChildModelPrimitive hidden = Support::MakeSceneFixtureModelPolygon(0, 1, 1);
    hidden.Visible = 0;
    scene.Current.SpriteModelOutput.Primitives = {hidden, Support::MakeSceneFixtureModelPolygon(0, 2, 1)};

    // The objects the objects stage makes: scenery 0 and 1, the view object 2, the gear pieces 3 to 5,
    // the view transform's object 6 and one attached transform's object 7 (key 9).
    MatchGears(scene, 3, {9});
    const std::array<FShortVector, 3> points{{{0, 0, 0}, {6, 0, 0}, {0, 6, 0}}};
    scene.Current.GearModels.ClothTriangles = {Support::MakeSceneFixtureClothTriangle(1, {1, 2, 3}, points),
                                               Support::MakeSceneFixtureClothTriangle(0, {4, 5, 6}, points),
                                               Support::MakeSceneFixtureClothTriangle(9, {7, 8, 9}, points)};

    // The anchor pass comes last because it makes one entry per dynamic corner already in the
    // frame. The order of the four stages before it fixes the corner ranges checked below.
    const FFieldSceneSources sources = scene.Sources(true, 0.25f);
    AppendFieldAnchorsAndSprites(sources, scene.Frame);
    AppendFieldQuads(sources, scene.Frame);
    AppendFieldModelPolygons(sources, scene.Frame);
    AppendFieldGearTriangles(sources, scene.Frame);
    BuildWideViewAnchors(sources, scene.Frame);

    EXPECT_TRUE(scene.Frame.WideViewActive);
    EXPECT_EQ(scene.Frame.StretchedObjects, std::vector<std::int32_t>{1});
    // Nine objects: the eight above, then the second anchor's.
    EXPECT_EQ(scene.Frame.ObjectAnchors, (std::vector<std::int32_t>{0, -1, -1, 3, 3, 5, -1, -1, -1}));

    // Corners: two sprites (12), the quad (6), the drawn model triangle (3), three gear triangles (9).
    ASSERT_EQ(scene.Frame.DynamicCorners.size(), 30u);
    ASSERT_EQ(scene.Frame.CornerAnchors.size(), 30u);
    ASSERT_EQ(scene.Frame.CornerHasAnchor.size(), 30u);
    std::vector<FFloatVector> anchors(30);
    // The flag is what tells a missing anchor from one at the origin. Corners 6 to 11 and 27 to 29
    // all hold zeros, but only the first group has an anchor.
    std::vector<std::uint8_t> has(30, 1);
    for (std::size_t i = 0; i < 6; ++i)
        anchors[i] = {100.0f - 75.0f, 0.0f, 400.0f}; // the anchor as shown at fraction 0.25
    for (std::size_t i = 6; i < 12; ++i)
        anchors[i] = {}; // on its own object
    for (std::size_t i = 12; i < 18; ++i)
        anchors[i] = {10.0f, 20.0f, 30.0f};
    for (std::size_t i = 18; i < 21; ++i)
        anchors[i] = {-50.0f, 60.0f, 700.0f};
    for (std::size_t i = 21; i < 24; ++i)
        anchors[i] = {7.5f, 8.0f, 9.0f};
    for (std::size_t i = 24; i < 27; ++i)
        anchors[i] = {0.0f, 0.0f, 500.0f};
    for (std::size_t i = 27; i < 30; ++i)
        has[i] = 0; // key 9: no gear piece
    EXPECT_EQ(scene.Frame.CornerAnchors, anchors);
    EXPECT_EQ(scene.Frame.CornerHasAnchor, has);
}

} // namespace
} // namespace Varnoth
