// The field scene's static arrays: every scenery polygon as triangles in its model's own coordinates, its
// seam corners moved onto the owner's points, then the gear pieces (shadow quads and model pieces) on
// their own objects, and the texture regions of them all. Polygons naming what the scenery or a piece
// lacks keep their place without corners.

#include "core/fielddraw/FieldScene.h"

#include "core/fielddraw/FieldTextureRegions.h"
#include "core/graphics/TextureKey.h"
#include "tests/support/fielddraw/FieldSceneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

FFieldCorner Corner(float x, float y, float z, std::int32_t polygon, float u, float v, std::int32_t object,
                    std::int32_t colorIndex)
{
    return FFieldCorner{x, y, z, polygon, u, v, object, colorIndex};
}

TextureKey FixtureKey()
{
    return EncodeTextureKey(DecodeTexpageWord(Support::SceneFixtureTexpage), DecodeClutWord(Support::SceneFixtureClut));
}

TextureKey ShadowKey()
{
    return EncodeTextureKey(DecodeTexpageWord(90), DecodeClutWord(15568));
}

// The static arrays as the field builds them: with the gears (hash, build, pieces, finish) or without.
FFieldSceneStatic BuildStatic(const FSceneryModel& scenery, const Support::FSceneFixtureGears* gears,
                              std::span<const FTextureRegion> further = {})
{
    FFieldSceneStatic scene;
    if (gears != nullptr)
        scene.GearHash = Support::SceneFixtureGearHash;
    BuildFieldSceneStaticArrays(scene, scenery);
    if (gears != nullptr)
        AppendFieldGearPieces(scene, gears->Pieces);
    FinishFieldSceneStatic(scene, scenery, further);
    return scene;
}

TEST(FieldSceneStaticTest, FixtureWithGearsGivesEveryArrayExactly)
{
    const FSceneryModel scenery = Support::MakeSceneFixtureScenery();
    const Support::FSceneFixtureGears gears = Support::MakeSceneFixtureGears();
    const TextureKey key = FixtureKey();
    // A repeat of the scenery's own region and one of its own: the repeat is kept once.
    const std::vector<FTextureRegion> further{FTextureRegion(key, 0, 0, 31, 31), FTextureRegion(7, 1, 2, 3, 4)};
    const FFieldSceneStatic scene = BuildStatic(scenery, &gears, further);

    EXPECT_EQ(scene.SceneryPolygonCount, 3);
    EXPECT_EQ(scene.ObjectBase, 3);
    EXPECT_EQ(scene.GearHash, Support::SceneFixtureGearHash);

    const std::vector<FFieldCorner> corners{
        // The raw textured quad of part 0, split 0, 1, 2 / 1, 3, 2; vertex 1 held at part 1's seam point.
        Corner(-10, -10, 0, 0, 0, 0, 0, 0), Corner(5, 6, 7, 0, 31, 0, 1, 0), Corner(-10, 10, 0, 0, 0, 31, 0, 0),
        Corner(5, 6, 7, 0, 31, 0, 1, 0), Corner(10, 10, 0, 0, 31, 31, 0, 0), Corner(-10, 10, 0, 0, 0, 31, 0, 0),
        // The untextured triangle of part 0, its vertex 1 on the seam too.
        Corner(-10, -10, 0, 1, 0, 0, 0, 0), Corner(5, 6, 7, 1, 0, 0, 1, 0), Corner(-10, 10, 0, 1, 0, 0, 0, 0),
        // The shaded triangle of part 1: one colour per corner.
        Corner(0, 0, 0, 2, 0, 0, 1, 0), Corner(20, 0, 0, 2, 0, 0, 1, 1), Corner(0, 20, 0, 2, 0, 0, 1, 2),
        // The shadow, 16 by 8, on gear object 3.
        Corner(16, 0, 8, 3, 0, 224, 3, 0), Corner(-16, 0, 8, 3, 15, 224, 3, 0), Corner(16, 0, -8, 3, 0, 239, 3, 0),
        Corner(-16, 0, 8, 3, 15, 224, 3, 0), Corner(-16, 0, -8, 3, 15, 239, 3, 0), Corner(16, 0, -8, 3, 0, 239, 3, 0),
        // The model piece's textured quad on gear object 4.
        Corner(-4, -4, 0, 4, 32, 32, 4, 0), Corner(4, -4, 0, 4, 47, 32, 4, 0), Corner(-4, 4, 0, 4, 32, 47, 4, 0),
        Corner(4, -4, 0, 4, 47, 32, 4, 0), Corner(4, 4, 0, 4, 47, 47, 4, 0), Corner(-4, 4, 0, 4, 32, 47, 4, 0)};
    ASSERT_EQ(scene.Corners.size(), corners.size());
    for (std::size_t c = 0; c < corners.size(); ++c)
        EXPECT_EQ(scene.Corners[c], corners[c]) << "corner " << c;

    const std::vector<FFieldPolygon> polygons{
        {key, FieldPolygonFlag::RawTexture, 0x0000, 0x1F1F},
        {FieldUntexturedKey, 0, 0, 0},
        {FieldUntexturedKey, 0, 0, 0},
        {ShadowKey(), FieldPolygonFlag::Shadow, 0xE000, 0xEF0F},
        {key, 0, 0x2020, 0x2F2F}};
    EXPECT_EQ(scene.Polygons, polygons);
    EXPECT_EQ(scene.FirstCorners, (std::vector<std::int32_t>{0, 6, 9, 12, 18, 24}));
    EXPECT_EQ(scene.SeamedPolygons, (std::vector<std::int32_t>{0, 1}));
    // The shadow's page word 90 is in blend mode 2; the piece's quad is textured and semi-transparent.
    EXPECT_EQ(scene.GearPolygonBits, (std::vector<std::uint8_t>{0x1B, 0x03}));

    std::vector<FTextureRegion> regions{FTextureRegion(key, 0, 0, 31, 31), FTextureRegion(7, 1, 2, 3, 4),
                                        FTextureRegion(ShadowKey(), 0, 224, 15, 239),
                                        FTextureRegion(key, 32, 32, 47, 47)};
    std::sort(regions.begin(), regions.end());
    EXPECT_EQ(scene.Regions, regions);
}

TEST(FieldSceneStaticTest, WithoutGearsClosesTheSceneryAlone)
{
    const FSceneryModel scenery = Support::MakeSceneFixtureScenery();
    const FFieldSceneStatic scene = BuildStatic(scenery, nullptr);

    EXPECT_EQ(scene.GearHash, 0u);
    EXPECT_EQ(scene.Corners.size(), 12u);
    EXPECT_EQ(scene.Polygons.size(), 3u);
    EXPECT_EQ(scene.FirstCorners, (std::vector<std::int32_t>{0, 6, 9, 12}));
    EXPECT_TRUE(scene.GearPolygonBits.empty());
    EXPECT_EQ(scene.Regions, ModelTextureRegions(scenery));
}

// One primitive of every kind, its texels and raw bit set: the corners a triangle or quad takes, which
// colour each corner takes, and the key, flags and window only when the kind is textured.
TEST(FieldSceneStaticTest, EveryPrimitiveKindGivesItsTrianglesColoursAndTexture)
{
    struct FCase
    {
        std::uint8_t Kind;
        bool Quad;
        bool PerCorner;
        bool Textured;
    };
    const FCase cases[] = {
        {0, false, false, false}, {1, false, false, true},  {2, false, true, false},  {3, false, true, true},
        {4, false, false, false}, {5, false, false, true},  {6, false, true, false},  {7, false, true, true},
        {8, true, false, false},  {9, true, false, true},   {10, true, true, false},  {11, true, true, true},
        {12, true, false, false}, {13, true, false, true},  {14, true, true, false},  {15, true, true, true},
        {16, false, false, true}};
    for (const FCase& test : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(test.Kind));
        FSceneryModel scenery = Support::MakeSceneFixtureScenery();
        FMdlPrimitive& primitive = scenery.Models[0][0].Primitives[0];
        primitive.Kind = test.Kind;
        primitive.Code = 0x01;
        primitive.Uvs = {10, 20, 30, 40, 50, 60, 70, 80};
        scenery.SeamEntries.clear();
        const FFieldSceneStatic scene = BuildStatic(scenery, nullptr);

        const std::vector<std::uint32_t> order =
            test.Quad ? std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2} : std::vector<std::uint32_t>{0, 1, 2};
        ASSERT_EQ(scene.FirstCorners[1], static_cast<std::int32_t>(order.size()));
        const std::vector<FShortVector>& vertices = scenery.Models[0][0].Vertices;
        for (std::size_t i = 0; i < order.size(); ++i)
        {
            const std::uint32_t c = order[i];
            const FShortVector& vertex = vertices[primitive.Indices[c]];
            EXPECT_EQ(scene.Corners[i],
                      Corner(vertex.X, vertex.Y, vertex.Z, 0, static_cast<float>(primitive.Uvs[2 * c]),
                             static_cast<float>(primitive.Uvs[2 * c + 1]), 0,
                             test.PerCorner ? static_cast<std::int32_t>(c) : 0))
                << "corner " << i;
        }
        const FFieldPolygon expected =
            test.Textured ? FFieldPolygon{FixtureKey(), FieldPolygonFlag::RawTexture, 0x140Au,
                                          test.Quad ? 0x5046u : 0x3C32u}
                          : FFieldPolygon{FieldUntexturedKey, 0, 0, 0};
        EXPECT_EQ(scene.Polygons[0], expected);
    }
}

// A model piece's texture words decoded by the extended decoders when its textures lie past row 511.
TEST(FieldSceneStaticTest, HighRowsPieceDecodesItsWordsExtended)
{
    constexpr std::uint16_t pageWord = 0x0849; // page (576, 0) in blend mode 2, bit 11 for rows 512 up
    constexpr std::uint16_t clutWord = 0xFC10; // row 496 in nine bits, 1008 in ten
    for (const bool highRows : {false, true})
    {
        SCOPED_TRACE(highRows ? "high rows" : "console rows");
        Support::FSceneFixtureGears gears = Support::MakeSceneFixtureGears();
        gears.Lit->TextureWords = {std::uint32_t{pageWord} | std::uint32_t{clutWord} << 16};
        gears.Pieces[1].HighRows = highRows;
        FFieldSceneStatic scene;
        BuildFieldSceneStaticArrays(scene, Support::MakeSceneFixtureScenery());
        AppendFieldGearPieces(scene, gears.Pieces);

        const FTexturePage page = highRows ? DecodeTexpageWordExtended(pageWord) : DecodeTexpageWord(pageWord);
        const FClutPosition clut = highRows ? DecodeClutWordExtended(clutWord) : DecodeClutWord(clutWord);
        EXPECT_EQ(page.Y, highRows ? 512 : 0);
        EXPECT_EQ(clut.Y, highRows ? 1008 : 496);
        ASSERT_EQ(scene.Polygons.size(), 5u);
        EXPECT_EQ(scene.Polygons[4].Key, EncodeTextureKey(page, clut));
        EXPECT_EQ(scene.GearPolygonBits[1], 2 << 2 | 0x03);
        // The shadow keeps its own image whatever the piece's rows.
        EXPECT_EQ(scene.Polygons[3].Key, ShadowKey());
    }
}

// Scenery records naming what the scenery lacks: the polygon keeps its place, zeroed and untextured,
// without corners; the records around it are untouched.
TEST(FieldSceneStaticTest, BadSceneryRecordLeavesItsPolygonEmpty)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FSceneryModel&)> Break;
    };
    const FCase cases[] = {
        {"part", [](FSceneryModel& s) { s.Polygons[0].PartIndex = 9; }},
        {"model", [](FSceneryModel& s) { s.Parts[0].ModelIndex = 9; }},
        {"model without parts", [](FSceneryModel& s) { s.Models[0].clear(); }},
        {"primitive", [](FSceneryModel& s) { s.Polygons[0].PrimitiveIndex = 9; }},
        {"vertex", [](FSceneryModel& s) { s.Models[0][0].Primitives[0].Indices[3] = 4; }},
        {"kind", [](FSceneryModel& s) { s.Models[0][0].Primitives[0].Kind = 17; }},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FSceneryModel scenery = Support::MakeSceneFixtureScenery();
        test.Break(scenery);
        const FFieldSceneStatic scene = BuildStatic(scenery, nullptr);

        EXPECT_EQ(scene.SceneryPolygonCount, 3);
        EXPECT_EQ(scene.Polygons[0], (FFieldPolygon{FieldUntexturedKey, 0, 0, 0}));
        ASSERT_EQ(scene.FirstCorners.size(), 4u);
        EXPECT_EQ(scene.FirstCorners[0], scene.FirstCorners[1]);
        // Polygon 2 (part 1) is always whole; polygon 1 shares part 0's model with the broken record.
        EXPECT_EQ(scene.FirstCorners[3] - scene.FirstCorners[2], 3);
        for (const FFieldCorner& corner : scene.Corners)
            EXPECT_NE(corner.Polygon, 0);
        EXPECT_EQ(std::count(scene.SeamedPolygons.begin(), scene.SeamedPolygons.end(), 0), 0);
        EXPECT_EQ(scene.Corners.size(), static_cast<std::size_t>(scene.FirstCorners.back()));
    }
}

// A seam whose owner part does not exist is not taken: the corner stays at its own vertex.
TEST(FieldSceneStaticTest, SeamWithoutOwnerIsNotTaken)
{
    FSceneryModel scenery = Support::MakeSceneFixtureScenery();
    scenery.SeamEntries[0].Owner = 2;
    const FFieldSceneStatic scene = BuildStatic(scenery, nullptr);

    EXPECT_TRUE(scene.SeamedPolygons.empty());
    EXPECT_EQ(scene.Corners[1], Corner(10, -10, 0, 0, 31, 0, 0, 0));
    EXPECT_EQ(scene.Corners[7], Corner(10, -10, 0, 1, 0, 0, 0, 0));
}

// Gear pieces naming what they lack: one empty polygon (untextured, bits 0) for each primitive the piece
// lists, so that the gear polygons stay in step with the gear list's primitive records.
TEST(FieldSceneStaticTest, BadGearPrimitiveLeavesItsPolygonEmpty)
{
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FSceneFixtureGears&)> Break;
        std::size_t Polygons; // gear polygons, the shadow's first
    };
    const FCase cases[] = {
        {"vertex", [](Support::FSceneFixtureGears& g) { g.Part->Primitives[0].Indices[2] = 4; }, 2},
        {"kind", [](Support::FSceneFixtureGears& g) { g.Part->Primitives[0].Kind = 200; }, 2},
        {"primitive", [](Support::FSceneFixtureGears& g) { g.Pieces[1].PrimitiveCount = 2; }, 3},
        {"shading", [](Support::FSceneFixtureGears& g) { g.Lit->Shading.clear(); }, 2},
        {"texture words", [](Support::FSceneFixtureGears& g) { g.Lit->TextureWords.clear(); }, 2},
        {"part", [](Support::FSceneFixtureGears& g) { g.Pieces[1].Part = nullptr; }, 2},
        {"part, none listed",
         [](Support::FSceneFixtureGears& g)
         {
             g.Pieces[1].Part = nullptr;
             g.Pieces[1].PrimitiveCount = 0;
         },
         1},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        Support::FSceneFixtureGears gears = Support::MakeSceneFixtureGears();
        test.Break(gears);
        const FFieldSceneStatic scene = BuildStatic(Support::MakeSceneFixtureScenery(), &gears);

        ASSERT_EQ(scene.Polygons.size(), 3 + test.Polygons);
        ASSERT_EQ(scene.GearPolygonBits.size(), test.Polygons);
        ASSERT_EQ(scene.FirstCorners.size(), 3 + test.Polygons + 1);
        EXPECT_EQ(scene.Polygons[3].Key, ShadowKey());
        const bool modelKept = test.Polygons == 3;
        for (std::size_t p = 4; p < scene.Polygons.size(); ++p)
        {
            if (modelKept && p == 4)
                continue;
            SCOPED_TRACE("polygon " + std::to_string(p));
            EXPECT_EQ(scene.Polygons[p], (FFieldPolygon{FieldUntexturedKey, 0, 0, 0}));
            EXPECT_EQ(scene.GearPolygonBits[p - 3], 0);
            EXPECT_EQ(scene.FirstCorners[p], scene.FirstCorners[p + 1]);
        }
        EXPECT_EQ(scene.Corners.size(), static_cast<std::size_t>(scene.FirstCorners.back()));
        // Only the shadow's and any whole primitive's regions join the scenery's.
        EXPECT_EQ(scene.Regions.size(), modelKept ? 3u : 2u);
    }
}

} // namespace
} // namespace Varnoth
