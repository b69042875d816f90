#include "core/field/Walkmesh.h"

#include "tests/support/field/WalkmeshWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(WalkmeshTest, WrittenSectionsParseBackLayerForLayer)
{
    for (std::size_t layers = 1; layers <= 4; ++layers)
    {
        FWalkmesh walkmesh = Support::MakeStackedWalkmesh(layers);
        walkmesh.Layers[0].Triangles[1].Extra = 0xA5;
        const TResult<FWalkmesh> parsed = ParseWalkmesh(Support::WriteWalkmeshSection(walkmesh));
        ASSERT_TRUE(parsed.HasValue()) << parsed.ErrorText();
        EXPECT_EQ(*parsed, walkmesh) << layers << " layers";
    }
}

TEST(WalkmeshTest, BadSectionsNameWhatIsWrong)
{
    const FBytes good = Support::WriteWalkmeshSection(Support::MakeStackedWalkmesh(2));
    struct FCase
    {
        const char* Name;
        std::function<void(FBytes&)> Break;
        std::string Error;
    };
    const FCase cases[] = {
        {"23 bytes", [](FBytes& s) { s.resize(23); }, "walkmesh section is shorter than its header"},
        {"no layers", [](FBytes& s) { StoreU32Le(s.data(), 0); }, "walkmesh has 0 layers"},
        {"five layers", [](FBytes& s) { StoreU32Le(s.data(), 5); }, "walkmesh has 5 layers"},
        {"four layers without their records",
         [](FBytes& s)
         {
             StoreU32Le(s.data(), 4);
             s.resize(24 + 8 * 3);
         },
         "walkmesh has 4 layers"},
        {"attributes past the end",
         [](FBytes& s) {
             StoreU32Le(s.data() + Support::WalkmeshAttributeOffsetAt,
                        static_cast<std::uint32_t>(s.size() + 1));
         },
         "walkmesh attribute words lie past the section"},
        {"no attribute words",
         [](FBytes& s)
         { StoreU32Le(s.data() + Support::WalkmeshAttributeOffsetAt, static_cast<std::uint32_t>(s.size())); },
         "layer 0: walkmesh triangle 0 uses an attribute word the section lacks"},
        {"triangles past the end",
         [](FBytes& s) {
             StoreU32Le(s.data() + Support::WalkmeshTriangleOffsetAt(1),
                        static_cast<std::uint32_t>(s.size() - 27));
         },
         "layer 1: walkmesh triangles run past the section"},
        {"a neighbour below -1",
         [](FBytes& s)
         {
             const std::uint32_t triangles = LoadU32Le(s.data() + Support::WalkmeshTriangleOffsetAt(0));
             StoreU16Le(s.data() + triangles + 14 + 6, 0xFFFE); // triangle 1, neighbour 0
         },
         "layer 0: walkmesh triangle 1 names a neighbour its layer lacks"},
        {"a neighbour equal to the triangle count",
         [](FBytes& s)
         {
             const std::uint32_t triangles = LoadU32Le(s.data() + Support::WalkmeshTriangleOffsetAt(0));
             StoreU16Le(s.data() + triangles + 10, 2); // triangle 0, neighbour 2
         },
         "layer 0: walkmesh triangle 0 names a neighbour its layer lacks"},
        {"vertices past the end",
         [](FBytes& s) {
             StoreU32Le(s.data() + Support::WalkmeshVertexOffsetAt(1),
                        static_cast<std::uint32_t>(s.size() - 31));
         },
         "layer 1: walkmesh vertices run past the section"},
        {"a vertex index past the section",
         [](FBytes& s)
         {
             const std::uint32_t triangles = LoadU32Le(s.data() + Support::WalkmeshTriangleOffsetAt(1));
             StoreU16Le(s.data() + triangles + 2, 0xFFFF);
         },
         "layer 1: walkmesh vertices run past the section"},
    };
    for (const FCase& c : cases)
    {
        FBytes section = good;
        c.Break(section);
        const TResult<FWalkmesh> parsed = ParseWalkmesh(section);
        EXPECT_EQ(parsed.ErrorText(), c.Error) << c.Name;
    }
}

TEST(WalkmeshTest, CountsComeFromTheSizesAndTheSectionsEnd)
{
    FWalkmesh walkmesh = Support::MakeStackedWalkmesh(1);
    walkmesh.Layers[0].Triangles[0].Neighbours = {-1, -1, -1}; // it stays alone
    walkmesh.Attributes.resize(300, 7);
    FBytes section = Support::WriteWalkmeshSection(walkmesh);
    // A triangle byte size of 27 is one triangle; the rest is ignored.
    StoreU32Le(section.data() + Support::WalkmeshLayerBytesAt(0), 27);
    const TResult<FWalkmesh> parsed = ParseWalkmesh(section);
    ASSERT_TRUE(parsed.HasValue()) << parsed.ErrorText();
    EXPECT_EQ(parsed->Layers[0].Triangles.size(), 1u);
    // Vertex 3 is the highest the first triangle uses: four vertices.
    EXPECT_EQ(parsed->Layers[0].Vertices.size(), 4u);
    // At most 256 attribute words are read.
    EXPECT_EQ(parsed->Attributes.size(), 256u);
    // A neighbour of -1 is a wall, and accepted.
    EXPECT_EQ(parsed->Layers[0].Triangles[0].Neighbours[0], -1);
}

TEST(WalkmeshTest, FloorIsTheFirstTriangleThatHoldsThePoint)
{
    // Rising to the -y (the console's up) along x: 0 at x 0, -100 at x 100.
    const FWalkmeshLayer slope = Support::MakeSquareLayer(0, 0, 100, 100, {0, 0, -100, -100});
    struct FCase
    {
        const char* Name;
        std::int16_t X, Z;
        std::int32_t Triangle;
        std::int16_t Height;
    };
    const FCase cases[] = {
        {"inside the first", 50, 10, 0, -50},     {"inside the second", 90, 90, 1, -90},
        {"on the shared edge", 50, 50, 0, -50},   {"on a corner", 0, 0, 0, 0},
        {"on the far corner", 100, 100, 1, -100},
    };
    for (const FCase& c : cases)
    {
        const FFloorHit hit = FindWalkmeshFloor(slope, c.X, c.Z);
        EXPECT_EQ(hit.Triangle, c.Triangle) << c.Name;
        EXPECT_EQ(hit.Height, c.Height) << c.Name;
        // The normal leans toward +x as the floor rises toward +x, y being down. It is the cross product of
        // the two edges' unit vectors, so its length is the sine of the corner's angle, not 4,096.
        EXPECT_GT(hit.Normal.X, 1000) << c.Name;
        EXPECT_LE(std::abs(hit.Normal.X - hit.Normal.Y), 1) << c.Name;
    }
    // Off the mesh every field is 0.
    EXPECT_EQ(FindWalkmeshFloor(slope, 101, 50), FFloorHit{});
    EXPECT_EQ(FindWalkmeshFloor(slope, -1, -1), FFloorHit{});
    // A flat floor's normal is straight down the y axis.
    const FFloorHit flat = FindWalkmeshFloor(Support::MakeFlatSquareLayer(0, 0, 100, 100, -7), 30, 30);
    EXPECT_EQ(flat.Height, -7);
    EXPECT_EQ(flat.Normal.X, 0);
    EXPECT_EQ(flat.Normal.Z, 0);
    EXPECT_GT(flat.Normal.Y, 4000);
}

TEST(WalkmeshTest, NegativeZTakesXOneLess)
{
    // A triangle across z = 0 whose edge runs along x = 0: the console packs (x, z) into x * 65536 + z,
    // so below z = 0 the edge's points and the tested point all lose one from x.
    FWalkmeshLayer layer;
    layer.Vertices = {{0, 0, -100}, {0, 0, 100}, {100, 0, 0}};
    layer.Triangles = {FWalkmeshTriangle{{0, 1, 2}, {-1, -1, -1}, 0, 0}};
    EXPECT_TRUE(WalkmeshTriangleHolds(layer, layer.Triangles[0], 0, 50));
    EXPECT_FALSE(WalkmeshTriangleHolds(layer, layer.Triangles[0], 0, -50));
    EXPECT_TRUE(WalkmeshTriangleHolds(layer, layer.Triangles[0], 1, -50));
}

TEST(WalkmeshTest, UnusableTrianglesHoldNothing)
{
    // Standing on its edge: the floor's normal has no y, so the height is 0.
    FWalkmeshLayer upright;
    upright.Vertices = {{0, 0, 0}, {0, -100, 0}, {100, 0, 0}};
    upright.Triangles = {FWalkmeshTriangle{{0, 1, 2}, {-1, -1, -1}, 0, 0}};
    const FFloorHit hit = FindWalkmeshFloor(upright, 50, 0);
    EXPECT_EQ(hit.Height, 0);
    EXPECT_EQ(hit.Normal.Y, 0);
    // A walkmesh made by hand that names a vertex its layer lacks holds no point there.
    FWalkmeshLayer broken = Support::MakeFlatSquareLayer(0, 0, 100, 100, -5);
    broken.Triangles[0].Vertices[2] = 9;
    EXPECT_EQ(FindWalkmeshFloor(broken, 10, 10), FFloorHit{});
    EXPECT_EQ(FindWalkmeshFloor(broken, 90, 90).Triangle, 1);
}

} // namespace
} // namespace Varnoth
