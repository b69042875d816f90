#include "core/fielddraw/FieldScene.h"

#include "core/field/BackdropBand.h"
#include "core/graphics/TextureKey.h"
#include "tests/support/fielddraw/FieldSceneFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FPoint = std::array<float, 3>;

// The scene fixture's scenery with a third part (one vertex, no polygons) and a second seam on the
// textured quad: part 0's vertex 3 held at (8, 9, 10) of part 2. Polygon 0 (the quad, vertices 0-3) then
// has seams to parts 1 and 2, polygon 1 (the triangle over vertices 0-2) to part 1 only.
FSceneryModel MakeTwoSeamScenery()
{
    FSceneryModel scenery = Support::MakeSceneFixtureScenery();
    FMdlPart lone;
    lone.Vertices = {{0, 0, 0}};
    scenery.Models.push_back(FMdlModel{lone});
    FSceneryPart part = scenery.Parts[1];
    part.ModelIndex = 2;
    part.FirstPolygon = 3;
    part.PolygonCount = 0;
    scenery.Parts.push_back(part);
    scenery.SeamEntries.push_back(FSeamEntry{.Part = 0, .Vertex = 3, .Owner = 2, .X = 8.0f, .Y = 9.0f, .Z = 10.0f});
    return scenery;
}

// The static arrays' counts that these stages read: one polygon per scenery polygon, the seamed ones
// (every polygon of part 0 touches vertex 1), the object base.
FFieldSceneStatic MakeStaticCounts(const FSceneryModel& scenery)
{
    FFieldSceneStatic scene;
    scene.Polygons.resize(scenery.Polygons.size());
    scene.SeamedPolygons = {0, 1};
    scene.SceneryPolygonCount = static_cast<std::int32_t>(scenery.Polygons.size());
    scene.ObjectBase = static_cast<std::int32_t>(scenery.Parts.size()) + 1;
    return scene;
}

FFieldColors StaticColours(std::size_t polygon)
{
    const auto base = static_cast<std::uint32_t>(0x10 * (polygon + 1));
    return {base | 0x01000000u, base + 1, base + 2, base + 3};
}

class FieldSceneSceneryTest : public ::testing::Test
{
  protected:
    void SetUp() override { Reset(Support::MakeSceneFixtureScenery()); }

    void Reset(FSceneryModel scenery)
    {
        Scenery = std::move(scenery);
        Static = MakeStaticCounts(Scenery);
        Current = Support::MakeSceneFixtureFrame(Scenery, 8);
        Previous = Support::MakeSceneFixtureFrame(Scenery, 7);
        Frame.Clear();
        for (std::size_t polygon = 0; polygon < Scenery.Polygons.size(); ++polygon)
            Frame.Colors.push_back(StaticColours(polygon));
        Frame.ProjectionDistance = 256.0f;
    }

    FFieldSceneSources Sources(bool withPrevious, float fraction = 1.0f) const
    {
        return FFieldSceneSources{.Scenery = Scenery,
                                  .Current = Current,
                                  .Previous = withPrevious ? &Previous : nullptr,
                                  .Fraction = fraction,
                                  .Static = Static,
                                  .BlendScenery = false,
                                  .Settings = {},
                                  .TextureCache = nullptr,
                                  .UploadLog = {}};
    }

    // The corners of the dynamic copy of static polygon `polygon`.
    std::vector<FFieldCorner> CopyOf(std::size_t polygon, std::size_t corners) const
    {
        const auto first = static_cast<std::size_t>(Frame.ReplacedStatic.at(polygon));
        return {Frame.DynamicCorners.begin() + static_cast<std::ptrdiff_t>(first),
                Frame.DynamicCorners.begin() + static_cast<std::ptrdiff_t>(first + corners)};
    }

    FSceneryModel Scenery;
    FFieldSceneStatic Static;
    FFieldFrameBuffer Current;
    FFieldFrameBuffer Previous;
    FFieldSceneFrame Frame;
};

std::vector<std::array<float, 3>> Floats(const std::vector<FShortVector>& vertices)
{
    std::vector<std::array<float, 3>> out;
    for (const FShortVector& v : vertices)
        out.push_back({static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)});
    return out;
}

FPoint At(const FFieldCorner& corner)
{
    return {corner.X, corner.Y, corner.Z};
}

// The textured quad copied with its texture scrolled: the static split, each corner's own vertex, the
// columns and rows moved modulo 256 (a column of 100 moved by 200 is 44), the window over the moved
// pairs, the static polygon's key and raw bit, a copy of its colour entry.
TEST_F(FieldSceneSceneryTest, ReplacedQuadScrollsItsTexture)
{
    Scenery.Models[0][0].Primitives[0].Uvs = {100, 0, 31, 0, 0, 31, 31, 31};
    const std::vector<std::array<float, 3>> vertices = Floats(Scenery.Models[0][0].Vertices);
    Frame.DynamicPolygons.push_back({});
    Frame.Colors.push_back({});

    AppendReplacedSceneryPolygon(Sources(false), 0, FSceneryVertexSource{vertices}, 200, 10, FSeamViews{}, Frame);

    ASSERT_EQ(Frame.ReplacedStatic, (std::vector<std::int32_t>{0, -1, -1}));
    ASSERT_EQ(Frame.DynamicCorners.size(), 6u);
    const std::array<std::uint16_t, 6> vertexOf{0, 1, 2, 1, 3, 2};
    const std::array<float, 4> columns{44, 231, 200, 231};
    const std::array<float, 4> rows{10, 10, 41, 41};
    const std::array<std::uint32_t, 6> cornerOf{0, 1, 2, 1, 3, 2};
    for (std::size_t k = 0; k < 6; ++k)
    {
        SCOPED_TRACE(k);
        const FFieldCorner& corner = Frame.DynamicCorners[k];
        EXPECT_EQ(At(corner), vertices[vertexOf[k]]); // no seam views: vertex 1 stays at its own place
        EXPECT_EQ(corner.Polygon, 4);
        EXPECT_EQ(corner.U, columns[cornerOf[k]]);
        EXPECT_EQ(corner.V, rows[cornerOf[k]]);
        EXPECT_EQ(corner.Object, 0);
        EXPECT_EQ(corner.ColorIndex, 0);
    }
    ASSERT_EQ(Frame.DynamicPolygons.size(), 2u);
    const FFieldPolygon expected{EncodeTextureKey(DecodeTexpageWord(Support::SceneFixtureTexpage),
                                                  DecodeClutWord(Support::SceneFixtureClut)),
                                 1, 44u | 10u << 8, 231u | 41u << 8};
    EXPECT_EQ(Frame.DynamicPolygons[1], expected);
    ASSERT_EQ(Frame.Colors.size(), 5u);
    EXPECT_EQ(Frame.Colors[4], StaticColours(0));
}

// A shaded triangle: three corners numbered for their colours, untextured, on its own part.
TEST_F(FieldSceneSceneryTest, ReplacedShadedTriangle)
{
    const std::vector<std::array<float, 3>> vertices{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

    AppendReplacedSceneryPolygon(Sources(false), 2, FSceneryVertexSource{vertices}, 0, 0, FSeamViews{}, Frame);

    ASSERT_EQ(Frame.DynamicCorners.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ(At(Frame.DynamicCorners[c]), vertices[c]);
        EXPECT_EQ(Frame.DynamicCorners[c].ColorIndex, static_cast<std::int32_t>(c));
        EXPECT_EQ(Frame.DynamicCorners[c].Object, 1);
        EXPECT_EQ(Frame.DynamicCorners[c].Polygon, 3);
    }
    ASSERT_EQ(Frame.DynamicPolygons.size(), 1u);
    EXPECT_EQ(Frame.DynamicPolygons[0], (FFieldPolygon{FieldUntexturedKey, 0, 0, 0}));
    EXPECT_EQ(Frame.Colors.back(), StaticColours(2));
    EXPECT_EQ(Frame.ReplacedStatic, (std::vector<std::int32_t>{-1, -1, 0}));
}

// A polygon that names a vertex outside the vertex source, or no static polygon at all, is not replaced.
TEST_F(FieldSceneSceneryTest, ReplacedPolygonOutsideItsSourcesIsLeftOut)
{
    const std::vector<std::array<float, 3>> three{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    struct FCase
    {
        const char* Name;
        std::int32_t Polygon;
    };
    for (const FCase& test : {FCase{"the quad's vertex 3 beyond three vertices", 0}, FCase{"before the first", -1},
                              FCase{"past the last", 3}})
    {
        SCOPED_TRACE(test.Name);
        Reset(Support::MakeSceneFixtureScenery());
        AppendReplacedSceneryPolygon(Sources(false), test.Polygon, FSceneryVertexSource{three}, 0, 0,
                                     FSeamViews{&Current, nullptr}, Frame);
        EXPECT_EQ(Frame.ReplacedStatic, (std::vector<std::int32_t>{-1, -1, -1}));
        EXPECT_TRUE(Frame.DynamicCorners.empty());
        EXPECT_TRUE(Frame.DynamicPolygons.empty());
        EXPECT_EQ(Frame.Colors.size(), 3u);
    }
}

// A seamed polygon is copied when a part of one of its seams is not drawn now or in the previous frame;
// in the copy a broken seam's corner sits at the model's own vertex, a seam whose parts are both drawn
// stays closed. Both parts drawn in both frames: the static corners stand, no copy.
TEST_F(FieldSceneSceneryTest, BrokenSeamsReopen)
{
    const std::optional<FPoint> open1{FPoint{10, -10, 0}};
    const std::optional<FPoint> open3{FPoint{10, 10, 0}};
    struct FCase
    {
        const char* Name;
        std::int32_t HiddenNow;
        std::int32_t HiddenBefore;
        std::vector<std::int32_t> Replaced;
        bool Vertex1Open; // else at (5, 6, 7) on part 1
        bool Vertex3Open; // else at (8, 9, 10) on part 2
    };
    const std::vector<FCase> cases{
        {"every part drawn", -1, -1, {-1, -1, -1}, false, false},
        {"part 1 hidden now", 1, -1, {0, 6, -1}, true, false},
        {"part 1 hidden before", -1, 1, {0, 6, -1}, true, false},
        {"part 2 hidden now", 2, -1, {0, -1, -1}, false, true},
        {"part 0 itself hidden", 0, -1, {0, 6, -1}, true, true},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        Reset(MakeTwoSeamScenery());
        if (test.HiddenNow >= 0)
            Current.SceneryOutput.PartViews[static_cast<std::size_t>(test.HiddenNow)].Culled = 1;
        if (test.HiddenBefore >= 0)
            Previous.SceneryOutput.PartViews[static_cast<std::size_t>(test.HiddenBefore)].Culled = 1;

        ReopenBrokenSeams(Sources(true, 0.5f), Frame);

        if (test.Replaced[0] < 0)
        {
            EXPECT_TRUE(Frame.DynamicCorners.empty());
            EXPECT_TRUE(Frame.DynamicPolygons.empty());
            EXPECT_EQ(Frame.Colors.size(), 3u);
            continue;
        }
        ASSERT_EQ(Frame.ReplacedStatic, test.Replaced);
        const std::size_t copies = test.Replaced[1] < 0 ? 1 : 2;
        EXPECT_EQ(Frame.DynamicCorners.size(), copies == 1 ? 6u : 9u);
        EXPECT_EQ(Frame.DynamicPolygons.size(), copies);
        ASSERT_EQ(Frame.Colors.size(), 3u + copies);
        EXPECT_EQ(Frame.Colors[3], StaticColours(0));

        const std::vector<FFieldCorner> quad = CopyOf(0, 6);
        EXPECT_EQ(At(quad[1]), test.Vertex1Open ? *open1 : (FPoint{5, 6, 7}));
        EXPECT_EQ(quad[1].Object, test.Vertex1Open ? 0 : 1);
        EXPECT_EQ(quad[3], quad[1]);
        EXPECT_EQ(At(quad[4]), test.Vertex3Open ? *open3 : (FPoint{8, 9, 10}));
        EXPECT_EQ(quad[4].Object, test.Vertex3Open ? 0 : 2);
        EXPECT_EQ(At(quad[0]), (FPoint{-10, -10, 0}));
        EXPECT_EQ(quad[0].Object, 0);
        if (copies == 2)
        {
            const std::vector<FFieldCorner> triangle = CopyOf(1, 3);
            EXPECT_EQ(At(triangle[1]), *open1);
            EXPECT_EQ(triangle[1].Polygon, 4);
        }
    }
}

// A previous frame of another part count takes no part in the seams: part 1 hidden only there keeps
// every seam closed.
TEST_F(FieldSceneSceneryTest, PreviousOfOtherPartCountIsNoSeamView)
{
    Previous.SceneryOutput.PartViews[1].Culled = 1;
    Previous.SceneryOutput.PartViews.push_back({});

    ReopenBrokenSeams(Sources(true), Frame);

    EXPECT_TRUE(Frame.DynamicCorners.empty());
}

// A scroll-only part keeps its seams (they open only where a seam's part is not drawn); a morphed part
// loses them; the other parts are not copied. The seam stage then leaves the copied polygons alone.
TEST_F(FieldSceneSceneryTest, AnimatedPartsKeepOrLoseTheirSeams)
{
    struct FCase
    {
        const char* Name;
        bool Morph;
        bool Scroll;
        bool Part1Hidden;
        FPoint Vertex1;
        std::int32_t Vertex1Object;
    };
    const std::vector<FCase> cases{
        {"scrolled", false, true, false, {5, 6, 7}, 1},
        {"scrolled, the seam's owner hidden", false, true, true, {10, -10, 0}, 0},
        {"morphed", true, false, false, {4, 5, 6}, 0},
        {"morphed and scrolled", true, true, false, {4, 5, 6}, 0},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        Reset(Support::MakeSceneFixtureScenery());
        Scenery.Models[0][0].Primitives[0].Uvs = {100, 0, 31, 0, 0, 31, 31, 31};
        FSceneryFrame& output = Current.SceneryOutput;
        if (test.Morph)
        {
            output.MorphVertices = {{9, 9, 9}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
            output.Morphs = {FSceneryMorph{.Part = 0, .Count = 4, .First = 1}};
        }
        if (test.Scroll)
            output.TextureScrolls = {FSceneryTextureScroll{.Part = 0, .Du = -56, .Dv = 0}};
        output.PartViews[1].Culled = test.Part1Hidden ? 1 : 0;

        const FFieldSceneSources sources = Sources(true, 0.5f);
        AppendAnimatedScenery(sources, Frame);
        ReopenBrokenSeams(sources, Frame);

        ASSERT_EQ(Frame.ReplacedStatic, (std::vector<std::int32_t>{0, 6, -1}));
        ASSERT_EQ(Frame.DynamicCorners.size(), 9u);
        EXPECT_EQ(Frame.DynamicPolygons.size(), 2u);
        EXPECT_EQ(Frame.Colors.size(), 5u);
        const std::vector<FFieldCorner> quad = CopyOf(0, 6);
        EXPECT_EQ(At(quad[1]), test.Vertex1);
        EXPECT_EQ(quad[1].Object, test.Vertex1Object);
        EXPECT_EQ(quad[0].U, test.Scroll ? 44.0f : 100.0f);
        EXPECT_EQ(At(quad[0]), test.Morph ? (FPoint{1, 2, 3}) : (FPoint{-10, -10, 0}));
    }
}

// Nothing to animate: no copies, ReplacedStatic left as it was.
TEST_F(FieldSceneSceneryTest, NoAnimationNoCopies)
{
    AppendAnimatedScenery(Sources(true), Frame);

    EXPECT_TRUE(Frame.ReplacedStatic.empty());
    EXPECT_TRUE(Frame.DynamicCorners.empty());
    EXPECT_EQ(Frame.Colors.size(), 3u);
}

// A morph is used only with the model's vertex count and a range inside the morphed vertices, and is
// blended from the previous frame's morph of the part when that has the same count; an unused morph
// leaves the model's vertices and the seams.
TEST_F(FieldSceneSceneryTest, MorphsAreCheckedAndBlended)
{
    const std::vector<FShortVector> now{{0, 0, 0}, {2, 4, 6}, {0, 0, 0}, {0, 0, 0}};
    std::vector<FShortVector> before(8);
    before[5] = {4, 8, 12}; // vertex 1 of a morph from 4
    struct FCase
    {
        const char* Name;
        FSceneryMorph Morph;
        std::optional<FSceneryMorph> PreviousMorph;
        FPoint Vertex1;
        std::int32_t Vertex1Object;
    };
    const std::vector<FCase> cases{
        {"no previous morph", {0, 4, 0}, std::nullopt, {2, 4, 6}, 0},
        {"blended at 0.5", {0, 4, 0}, FSceneryMorph{0, 4, 4}, {3, 6, 9}, 0},
        {"previous of another count", {0, 4, 0}, FSceneryMorph{0, 3, 4}, {2, 4, 6}, 0},
        {"previous of another part", {0, 4, 0}, FSceneryMorph{1, 4, 4}, {2, 4, 6}, 0},
        {"wrong count", {0, 3, 0}, std::nullopt, {5, 6, 7}, 1},
        {"range past the vertices", {0, 4, 1}, std::nullopt, {5, 6, 7}, 1},
        {"another part's", {1, 4, 0}, std::nullopt, {5, 6, 7}, 1},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        Reset(Support::MakeSceneFixtureScenery());
        Current.SceneryOutput.MorphVertices = now;
        Current.SceneryOutput.Morphs = {test.Morph};
        Current.SceneryOutput.TextureScrolls = {FSceneryTextureScroll{.Part = 0}};
        Previous.SceneryOutput.MorphVertices = before;
        if (test.PreviousMorph)
            Previous.SceneryOutput.Morphs = {*test.PreviousMorph};

        AppendAnimatedScenery(Sources(true, 0.5f), Frame);

        ASSERT_EQ(Frame.ReplacedStatic.size(), 3u);
        ASSERT_EQ(Frame.ReplacedStatic[0], 0);
        const std::vector<FFieldCorner> quad = CopyOf(0, 6);
        EXPECT_EQ(At(quad[1]), test.Vertex1);
        EXPECT_EQ(quad[1].Object, test.Vertex1Object);
    }
}

// A model of more vertices than the buffer holds in place still takes its morph.
TEST_F(FieldSceneSceneryTest, MorphOfALargeModel)
{
    FMdlPart& model = Scenery.Models[0][0];
    model.Vertices.resize(1100);
    model.Primitives[0].Indices = {0, 1, 2, 1050};
    Current.SceneryOutput.MorphVertices.resize(1100);
    Current.SceneryOutput.MorphVertices[1050] = {-7, 8, -9};
    Current.SceneryOutput.Morphs = {FSceneryMorph{.Part = 0, .Count = 1100, .First = 0}};

    AppendAnimatedScenery(Sources(false), Frame);

    ASSERT_EQ(Frame.ReplacedStatic.size(), 3u);
    ASSERT_EQ(Frame.ReplacedStatic[0], 0);
    EXPECT_EQ(At(CopyOf(0, 6)[4]), (FPoint{-7, 8, -9}));
}

// The backdrop band as tiles on the plane 65,536 deep: screen (160, 112) at (0, 0, 65,536), the strip's
// tiles textured and raw with their window, the fills untextured with per-corner colours; the image's
// regions listed.
TEST_F(FieldSceneSceneryTest, BackdropTiles)
{
    Current.BackdropBand = Support::MakeSceneFixtureBackdrop();
    Frame.DynamicCorners.resize(3);
    Frame.DynamicPolygons.resize(1);
    Frame.Colors.push_back({});
    const std::vector<FUploadLogEntry> uploads{FUploadLogEntry{FVramRect{0, 0, 64, 32}, PixelKindIndex4, nullptr}};
    FFieldSceneSources sources = Sources(false);
    sources.UploadLog = FUploadLog(uploads);

    AppendBackdropBands(sources, Frame);

    std::vector<FBackdropQuad> tiles;
    TileBackdropBand(Current.BackdropBand, -320, 320, tiles);
    ASSERT_EQ(tiles.size(), 5u); // fills C, graded, A, then the strip right to left
    ASSERT_EQ(tiles[3].Kind, BackdropQuadTextured);
    ASSERT_EQ(tiles[3].Vertices[2], (std::array<std::int16_t, 2>{160, 112}));
    ASSERT_EQ(tiles[1].Kind, BackdropQuadGraded);
    EXPECT_EQ(Frame.BackdropFirstCorner, 3);
    EXPECT_EQ(Frame.BackdropCornerCount, 30);
    ASSERT_EQ(Frame.DynamicCorners.size(), 33u);
    ASSERT_EQ(Frame.DynamicPolygons.size(), 6u);
    ASSERT_EQ(Frame.Colors.size(), 9u);

    // The strip's tile over x 160-320, rows 80-112 (corners 0, 1, 2, 1, 3, 2).
    const std::array<std::uint32_t, 6> order{0, 1, 2, 1, 3, 2};
    const std::array<FPoint, 4> strip{FPoint{0, -8192, 65536}, FPoint{40960, -8192, 65536}, FPoint{0, 0, 65536},
                                      FPoint{40960, 0, 65536}};
    const std::array<std::array<float, 2>, 4> texels{{{0, 0}, {159, 0}, {0, 32}, {159, 32}}};
    for (std::size_t k = 0; k < 6; ++k)
    {
        SCOPED_TRACE(k);
        const FFieldCorner& corner = Frame.DynamicCorners[3 + 3 * 6 + k];
        EXPECT_EQ(At(corner), strip[order[k]]);
        EXPECT_EQ(corner.U, texels[order[k]][0]);
        EXPECT_EQ(corner.V, texels[order[k]][1]);
        EXPECT_EQ(corner.Polygon, 7);
        EXPECT_EQ(corner.Object, 2);
        EXPECT_EQ(corner.ColorIndex, 0);
    }
    const FFieldPolygon textured{EncodeTextureKey(DecodeTexpageWord(tiles[3].Texpage), DecodeClutWord(tiles[3].Clut)),
                                 FieldPolygonFlag::RawTexture, 0, 159u | 32u << 8};
    EXPECT_EQ(Frame.DynamicPolygons[4], textured);

    // The graded fill: x -320 to 320, rows 112-160, colour B over C.
    const std::array<FPoint, 4> graded{FPoint{-122880, 0, 65536}, FPoint{40960, 0, 65536},
                                       FPoint{-122880, 12288, 65536}, FPoint{40960, 12288, 65536}};
    for (std::size_t k = 0; k < 6; ++k)
    {
        SCOPED_TRACE(k);
        const FFieldCorner& corner = Frame.DynamicCorners[3 + 6 + k];
        EXPECT_EQ(At(corner), graded[order[k]]);
        EXPECT_EQ(corner.ColorIndex, static_cast<std::int32_t>(order[k]));
        EXPECT_EQ(corner.Polygon, 5);
    }
    EXPECT_EQ(Frame.DynamicPolygons[2], (FFieldPolygon{FieldUntexturedKey, 0, 0, 0}));
    const std::uint32_t b = PackFieldColor(40, 50, 60);
    const std::uint32_t c = PackFieldColor(70, 80, 90);
    EXPECT_EQ(Frame.Colors[5], (FFieldColors{b, b, c, c}));

    std::vector<FTextureRegion> regions;
    CollectImageTexturePages(Current.BackdropBand.Settings, FUploadLog(uploads), regions);
    EXPECT_FALSE(regions.empty());
    EXPECT_EQ(Frame.BackdropRegions, regions);
}

// The band is blended with the previous frame's (the horizon halfway from 100 to 112 at 0.5) and tiled
// over a projection distance of at least 1; off, nothing is drawn.
TEST_F(FieldSceneSceneryTest, BackdropBlendedOrOff)
{
    Current.BackdropBand = Support::MakeSceneFixtureBackdrop();
    Previous.BackdropBand = Support::MakeSceneFixtureBackdrop();
    Previous.BackdropBand.Horizon = 100;
    Frame.ProjectionDistance = 0.0f;

    AppendBackdropBands(Sources(true, 0.5f), Frame);

    ASSERT_EQ(Frame.DynamicCorners.size(), 30u);
    // The strip's tile over x 0-160 now ends at row 106: (0 - 160, 106 - 112) x 65,536.
    EXPECT_EQ(At(Frame.DynamicCorners[4 * 6 + 2]), (FPoint{-160.0f * 65536.0f, -6.0f * 65536.0f, 65536.0f}));

    Reset(Support::MakeSceneFixtureScenery());
    Current.BackdropBand = Support::MakeSceneFixtureBackdrop();
    Current.BackdropBand.Active = 0;
    AppendBackdropBands(Sources(true), Frame);
    EXPECT_TRUE(Frame.DynamicCorners.empty());
    EXPECT_TRUE(Frame.DynamicPolygons.empty());
    EXPECT_EQ(Frame.Colors.size(), 3u);
    EXPECT_TRUE(Frame.BackdropRegions.empty());
    EXPECT_EQ(Frame.BackdropCornerCount, 0);
}

// The two wave grids, six vertices a cell: the screen point blended from the previous frame's cell when
// the previous frame has a wave of as many cells, the source point the cell's place (quad 21 is column 1,
// row 1; the wide grid begins at column -18).
TEST_F(FieldSceneSceneryTest, WaveGrids)
{
    struct FCase
    {
        const char* Name;
        bool PreviousInUse;
        bool PreviousWave;
        std::size_t PreviousWideCells;
        bool WaveBlended;
        bool WideBlended;
    };
    const std::vector<FCase> cases{
        {"both frames with a wave", true, true, 60, true, true},
        {"the wide grids of other counts", true, true, 59, true, false},
        {"the previous frame without a wave", true, false, 60, false, false},
        {"no previous frame", false, true, 60, false, false},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        Reset(Support::MakeSceneFixtureScenery());
        Support::SetSceneFixtureWave(Current, 0, 0, 60);
        Support::SetSceneFixtureWave(Previous, 100, 200, test.PreviousWideCells);
        Previous.ScreenWaveOn = test.PreviousWave;

        AppendFieldWaveGrids(Sources(test.PreviousInUse, 0.25f), Frame);

        ASSERT_EQ(Frame.WaveGrid.size(), 280u * 6u);
        ASSERT_EQ(Frame.WideWaveGrid.size(), 60u * 6u);
        EXPECT_FALSE(Frame.HasWave);
        const float waveShiftX = test.WaveBlended ? 75.0f : 0.0f;
        const float waveShiftY = test.WaveBlended ? 150.0f : 0.0f;
        const std::array<std::array<float, 2>, 6> quad0{{{0, 0}, {16, 0}, {0, 16}, {16, 0}, {16, 16}, {0, 16}}};
        for (std::size_t k = 0; k < 6; ++k)
        {
            SCOPED_TRACE(k);
            const FFieldWaveVertex& first = Frame.WaveGrid[k];
            EXPECT_EQ(first, (FFieldWaveVertex{quad0[k][0] + waveShiftX, quad0[k][1] + waveShiftY, quad0[k][0],
                                               quad0[k][1]}));
            const FFieldWaveVertex& quad21 = Frame.WaveGrid[21 * 6 + k];
            EXPECT_EQ(quad21, (FFieldWaveVertex{quad0[k][0] + 16 + waveShiftX, quad0[k][1] + 16 + waveShiftY,
                                                quad0[k][0] + 16, quad0[k][1] + 16}));
            const float wideShiftX = test.WideBlended ? 75.0f : 0.0f;
            const float wideShiftY = test.WideBlended ? 150.0f : 0.0f;
            const FFieldWaveVertex& wide = Frame.WideWaveGrid[56 * 6 + k]; // column 0, row 1
            EXPECT_EQ(wide, (FFieldWaveVertex{quad0[k][0] - 288 + wideShiftX, quad0[k][1] + 16 + wideShiftY,
                                              quad0[k][0] - 288, quad0[k][1] + 16}));
        }
        EXPECT_EQ(Frame.WideWaveGrid[0][2], -288.0f);
    }
}

// Without a wave in the current frame no grid is built; a grid of no columns takes no cells.
TEST_F(FieldSceneSceneryTest, NoWaveNoGrids)
{
    Support::SetSceneFixtureWave(Current, 0, 0, 4);
    Current.ScreenWaveOn = false;
    AppendFieldWaveGrids(Sources(false), Frame);
    EXPECT_TRUE(Frame.WaveGrid.empty());
    EXPECT_TRUE(Frame.WideWaveGrid.empty());

    std::vector<FFieldWaveVertex> grid;
    AppendWaveGrid(Current.WideWaveGrid, {}, 0, 0, 1.0f, grid);
    EXPECT_TRUE(grid.empty());
}

} // namespace
} // namespace Varnoth
