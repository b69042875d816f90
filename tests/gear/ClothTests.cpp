// Cloth: builds of one and two strands with their triangles and texture coordinates, the refusals, the
// texture words, the console's wrapping arithmetic, segment steps against floor and spheres, and a lit
// cloth drawn through the test rasteriser.

#include "core/gear/Cloth.h"
#include "core/graphics/FixedTransform.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace Varnoth
{
namespace
{

namespace Raster = Varnoth::Test;

FGearClothDescription Description()
{
    FGearClothDescription d;
    d.Scale = 4096;
    d.Pull = 5;
    d.USpan = 64;
    d.VSpan = 32;
    d.ColourA = {200, 40, 40};
    d.ColourB = {40, 40, 200};
    return d;
}

// Strands of the given lengths hanging from anchors 100 apart, segments 10 long with values 1, 2, ...
FGearClothMesh Mesh(std::vector<std::uint16_t> lengths, std::uint16_t quads)
{
    FGearClothMesh m;
    m.QuadCount = quads;
    for (std::size_t s = 0; s < lengths.size(); ++s)
    {
        m.Anchors.push_back({static_cast<std::int16_t>(100 * s), 0, 0});
        for (std::uint16_t k = 0; k < lengths[s]; ++k)
        {
            m.SegmentLengths.push_back(10);
            m.SegmentValues.push_back(static_cast<std::uint8_t>(m.SegmentValues.size() + 1));
        }
    }
    m.StrandLengths = std::move(lengths);
    return m;
}

using FUv = std::array<std::uint8_t, 2>;

TEST(ClothTest, TwoStrandsMakeTwoTrianglesPerCommonSegment)
{
    struct FCase
    {
        std::int32_t TextureX; // u base = low byte of 4 x
        std::int16_t USpan;
        std::uint8_t UA, UB;
    };
    for (const FCase& c : {FCase{3, 64, 12, 76}, FCase{60, 100, 240, 84}})
    {
        FGearClothDescription d = Description();
        d.USpan = c.USpan;
        const std::optional<FCloth> cloth = BuildCloth(d, Mesh({2, 3}, 2), c.TextureX, 7, 0, 0);
        ASSERT_TRUE(cloth);
        EXPECT_EQ(cloth->StrandStarts, (std::vector<std::uint16_t>{0, 3}));
        ASSERT_EQ(cloth->Points.size(), 7u);
        const std::int16_t pulls[] = {6, 7, 0, 8, 9, 10, 0};
        const std::int16_t lengths[] = {10, 10, 0, 10, 10, 10, 0};
        for (std::size_t i = 0; i < 7; ++i)
        {
            EXPECT_EQ(cloth->Points[i].Pull, pulls[i]) << i;
            EXPECT_EQ(cloth->Points[i].SegmentLength, lengths[i]) << i;
            EXPECT_EQ(cloth->Points[i].X, i < 3 ? 0 : 100) << i;
        }
        // v step 32 / 2, v base 7.
        const std::uint8_t a = c.UA, b = c.UB;
        const std::vector<FClothTriangle> expected = {
            {{0, 3, 1}, {FUv{a, 7}, FUv{b, 7}, FUv{a, 23}}},
            {{3, 4, 1}, {FUv{b, 7}, FUv{b, 23}, FUv{a, 23}}},
            {{1, 4, 2}, {FUv{a, 23}, FUv{b, 23}, FUv{a, 39}}},
            {{4, 5, 2}, {FUv{b, 23}, FUv{b, 39}, FUv{a, 39}}},
        };
        EXPECT_EQ(cloth->Triangles, expected);
        EXPECT_EQ(cloth->Texpage, 0x20 | (c.TextureX / 64));
    }
}

TEST(ClothTest, BuildsThatFail)
{
    const FGearClothDescription d = Description();
    // One strand: no triangles, which only a quad count of 0 accepts; its points then lie in none.
    EXPECT_FALSE(BuildCloth(d, Mesh({3}, 1), 0, 0, 0, 0));
    std::optional<FCloth> one = BuildCloth(d, Mesh({3}, 0), 0, 0, 0, 0);
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->Triangles.empty());
    EXPECT_FALSE(one->Step({0, 0, 0}, 4096, 1000));
    // Neighbours without a common segment, a wrong quad count, more points than 16-bit indices reach.
    EXPECT_FALSE(BuildCloth(d, Mesh({0, 2}, 0), 0, 0, 0, 0));
    EXPECT_FALSE(BuildCloth(d, Mesh({2, 2}, 3), 0, 0, 0, 0));
    EXPECT_FALSE(BuildCloth(d, Mesh({32767, 32768}, 32767), 0, 0, 0, 0));
    // 65,536 points still have 16-bit indices.
    std::optional<FCloth> most = BuildCloth(d, Mesh({32767, 32767}, 32767), 0, 0, 0, 0);
    ASSERT_TRUE(most);
    EXPECT_EQ(most->Points.size(), 65536u);

    FGearModelPack pack;
    pack.Header.ClothCount = 2;
    pack.ClothDescriptions = {d, d};
    pack.ClothMeshes = {Mesh({1, 1}, 1)};
    EXPECT_FALSE(BuildGearCloths(pack, std::nullopt)); // the second cloth has no mesh
    pack.ClothMeshes.push_back(Mesh({1, 1}, 2));
    EXPECT_FALSE(BuildGearCloths(pack, std::nullopt));
    pack.ClothMeshes[1] = Mesh({1, 1}, 1);
    pack.ClothDescriptions[1].TextureX = 64;
    const auto both = BuildGearCloths(pack, FModelPlacement{576, 600, 512, 300});
    ASSERT_TRUE(both);
    ASSERT_EQ(both->size(), 2u);
    // Rows 512-1023 set bit 11; the CLUT from its place.
    EXPECT_EQ((*both)[0].Texpage, 0x20 | 9 | 0x800);
    EXPECT_EQ((*both)[1].Texpage, 0x20 | 10 | 0x800);
    EXPECT_EQ((*both)[0].Clut, 32 | 300 << 6);
}

TEST(ClothTest, AnchorsAreUnsignedAndProductsWrapAsTheConsoles)
{
    FGearClothDescription d = Description();
    d.Scale = 2048;
    d.OffsetX = 1;
    d.OffsetY = 32767;
    FGearClothMesh m = Mesh({1, 1}, 1);
    m.Anchors[0] = {-1, -1, 0};
    m.SegmentLengths[0] = 65535;
    const std::optional<FCloth> cloth = BuildCloth(d, m, 0, 0, 0, 0);
    ASSERT_TRUE(cloth);
    // x: (1 + 65,535) x 2048 / 4096 = 32,768, kept as 16 bits.
    EXPECT_EQ(cloth->Anchors[0].X, -32768);
    // y: (32,767 + 65,535) x 2048 = 201,322,496; / 4096 = 49,151.
    EXPECT_EQ(cloth->Anchors[0].Y, static_cast<std::int16_t>(49151));
    EXPECT_EQ(cloth->Points[0].SegmentLength, 32767);

    d.Scale = 32767;
    const std::optional<FCloth> wide = BuildCloth(d, m, 0, 0, 0, 0);
    ASSERT_TRUE(wide);
    // 32,767 x 98,302 = 3,221,061,634 wraps to -1,073,905,662; / 4096 = -262,183 (toward zero).
    EXPECT_EQ(wide->Anchors[0].Y, static_cast<std::int16_t>(-262183));
}

TEST(ClothTest, SegmentsFollowTheirLeaderAboveTheFloorAndOutOfSpheres)
{
    const auto segment = [](FShortVector b, std::int16_t pull)
    {
        FCloth cloth;
        cloth.Points.resize(2);
        cloth.Points[0].SegmentLength = 64;
        cloth.Points[0].Pull = pull;
        cloth.Points[1].X = b.X;
        cloth.Points[1].Y = b.Y;
        cloth.Points[1].Z = b.Z;
        return cloth;
    };
    const auto at = [](const FCloth& c) { return FShortVector{c.Points[1].X, c.Points[1].Y, c.Points[1].Z}; };

    FCloth straight = segment({0, 100, 0}, 0);
    straight.StepSegment(0, {0, 0, 0}, 4096, 1000);
    EXPECT_EQ(at(straight), (FShortVector{0, 64, 0}));
    FCloth half = segment({0, 100, 0}, 0);
    half.StepSegment(0, {0, 0, 0}, 2048, 1000); // the scale halves the length
    EXPECT_EQ(at(half), (FShortVector{0, 32, 0}));
    FCloth floored = segment({0, 0, 0}, 10); // the pull alone points down
    floored.StepSegment(0, {0, 0, 0}, 4096, 40);
    EXPECT_EQ(at(floored), (FShortVector{0, 40, 0}));
    FCloth still = segment({5, 0, 0}, 0); // the push cancels the direction: g = 0
    still.StepSegment(0, {-5, 0, 0}, 4096, 1000);
    EXPECT_EQ(at(still), (FShortVector{0, 0, 0}));

    // A point at a sphere's centre goes along the direction to the centre; one inside it is pushed out.
    FCloth centred = segment({0, 100, 0}, 0);
    centred.Spheres.push_back({0, 0, 0, 0, 0, 64, 0, 10});
    centred.StepSegment(0, {0, 0, 0}, 4096, 1000);
    EXPECT_EQ(at(centred), (FShortVector{0, 64, 0}));
    ASSERT_EQ(SquareRootFixed(16 * 16 + 64 * 64), 65);
    FCloth pushed = segment({0, 100, 0}, 0);
    pushed.Spheres.push_back({0, 0, 0, 0, 16, 64, 0, 32});
    pushed.StepSegment(0, {0, 0, 0}, 4096, 1000);
    // Target (16, 64) + (-16, 0) x 32 / 16 = (-16, 64), root 65: unit (-63, 252), x 64 / 256.
    EXPECT_EQ(at(pushed), (FShortVector{-15, 63, 0}));
}

// A camera 600 in front of the cloth, a white light from the viewer, a dim ambient.
FGeometryState ClothCamera()
{
    FGeometryState state;
    state.Transform = FFixedTransform::Identity();
    state.Transform.Translation = {-50, -40, 600};
    state.ScreenOffsetX = 64 << 16;
    state.ScreenOffsetY = 48 << 16;
    state.ProjectionDistance = 300;
    state.AverageZFactor3 = 0x155;
    state.LightMatrix.At(0, 2) = -4096;
    state.ColourMatrix.At(0, 0) = 4096;
    state.ColourMatrix.At(1, 0) = 4096;
    state.ColourMatrix.At(2, 0) = 4096;
    state.BackColour = {1200, 1200, 1200};
    return state;
}

FCloth SteppedCloth()
{
    FGearClothDescription d = Description();
    d.Pull = 0;
    FGearClothMesh m = Mesh({3, 3, 3}, 6);
    std::fill(m.SegmentLengths.begin(), m.SegmentLengths.end(), 30);
    std::fill(m.SegmentValues.begin(), m.SegmentValues.end(), 40);
    m.Anchors = {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}};
    std::optional<FCloth> cloth = BuildCloth(d, m, 0, 0, 0, 0);
    EXPECT_TRUE(cloth);
    // The owner pins the middle strand's first point further back, and a wind blows toward the camera:
    // the cloth folds, its halves facing different ways.
    cloth->Points[cloth->StrandStarts[1]].Z = 40;
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(cloth->Step({0, 0, -6}, 4096, 1000));
    return *cloth;
}

TEST(ClothTest, EmissionStopsAtASaturatedDepthUnlessTested)
{
    FCloth cloth = SteppedCloth();
    const FGeometryState state = ClothCamera();
    std::vector<FLitTriangle> all;
    EmitClothTriangles(cloth, state, 0, 0xFFFF, 0, 7, 2, all);
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[5].Triangle, 5);
    EXPECT_EQ(all[5].Ids[0], cloth.Triangles[5].Points[0] | 2u << 16 | 7u << 24);
    EXPECT_EQ(all[5].Uvs, cloth.Triangles[5].Uvs);

    // Point 5 (triangle 1 is the first to use it) behind the camera.
    cloth.Points[5].Z = -1000;
    std::vector<FLitTriangle> stopped;
    EmitClothTriangles(cloth, state, 0, 0xFFFF, 0, 7, 2, stopped);
    EXPECT_EQ(stopped.size(), 1u);
    std::vector<FLitTriangle> tested;
    EmitClothTriangles(cloth, state, 1, 0xFFFF, 0, 7, 2, tested);
    EXPECT_EQ(tested.size(), 12u);
    // A depth limit skips the triangles past it.
    const std::uint16_t limit = static_cast<std::uint16_t>(all[0].Depth - 1);
    std::vector<FLitTriangle> near;
    EmitClothTriangles(SteppedCloth(), state, 0, limit, 0, 7, 2, near);
    std::vector<FLitTriangle> expected;
    std::copy_if(all.begin(), all.end(), std::back_inserter(expected),
                 [&](const FLitTriangle& t) { return t.Depth <= limit; });
    EXPECT_EQ(near, expected);
    EXPECT_LT(near.size(), 12u);
}

TEST(ClothTest, ALitClothMatchesItsReviewedPicture)
{
    const FCloth cloth = SteppedCloth();
    std::vector<FLitTriangle> triangles;
    // The cloth seen from the front (left) and mirrored, so seen from the back (right).
    FGeometryState front = ClothCamera();
    EmitClothTriangles(cloth, front, 0, 0xFFFF, 0, 0, 0, triangles);
    FGeometryState back = front;
    back.Transform.At(0, 0) = -4096;
    back.Transform.Translation.X = 50;
    back.ScreenOffsetX = 192 << 16;
    EmitClothTriangles(cloth, back, 0, 0xFFFF, 0, 0, 0, triangles);
    ASSERT_EQ(triangles.size(), 24u);
    EXPECT_NE(triangles[0].Colours, triangles[12].Colours); // the two faces' colours

    Raster::FSoftwareRasteriser raster(256, 128);
    raster.Clear(0);
    FVram vram;
    Raster::FRasterState gouraud;
    gouraud.Gouraud = true;
    for (std::size_t i = 0; i < triangles.size(); ++i)
    {
        const FGeometryState& state = i < 12 ? front : back;
        std::array<Raster::FRasterVertex, 3> v{};
        for (int k = 0; k < 3; ++k)
        {
            const FProjectedVertex p = ProjectToScreen(state, triangles[i].Vertices[k]);
            v[k] = {p.ScreenX, p.ScreenY, triangles[i].Colours[k][0], triangles[i].Colours[k][1],
                    triangles[i].Colours[k][2]};
        }
        raster.DrawTriangle(vram, gouraud, v);
    }
    const FOptionalError difference = Raster::CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "cloth-lit.png", "cloth-lit",
        testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
