// The cloth's step and emission against their plain forms (tests/support/gear/ClothPlain.h): the battle
// frame's eight cloths over 600 frames under two cameras, and thousands of random cloths, built and made
// by hand (points anywhere, strands that overlap, triangles past the points), under random cameras and
// lights, including translations and back colours whose sums leave the accumulator's quiet range.

#include "core/gear/Cloth.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryTables.h"
#include "tests/support/gear/ClothPlain.h"
#include "tests/support/gear/GearFileWriters.h"

#include <gtest/gtest.h>

#include <random>

namespace Varnoth
{
namespace
{

using Varnoth::Test::EmitClothTrianglesPlain;
using Varnoth::Test::StepClothPlain;

// The benchmark's cloth mesh: 20 strands of 20 segments.
FGearClothMesh BattleClothMesh()
{
    FGearClothMesh mesh;
    mesh.QuadCount = 19 * 20;
    for (std::size_t s = 0; s < 20; ++s)
    {
        mesh.Anchors.push_back({static_cast<std::int16_t>(40 * s), 0, static_cast<std::int16_t>(s % 3)});
        mesh.StrandLengths.push_back(20);
        for (std::size_t k = 0; k < 20; ++k)
        {
            mesh.SegmentLengths.push_back(30);
            mesh.SegmentValues.push_back(static_cast<std::uint8_t>(20 + (s + k) % 16));
        }
    }
    return mesh;
}

// The benchmark's camera: no rotation, 4,000 in front, no lights.
FGeometryState BattleView()
{
    FGeometryState view;
    view.Transform = FFixedTransform::Identity();
    view.Transform.Translation = {0, 0, 4000};
    view.ScreenOffsetX = 160 << 16;
    view.ScreenOffsetY = 120 << 16;
    view.ProjectionDistance = 512;
    return view;
}

// A turned camera close enough for the cloths to cross the screen's edges and the eye, with two coloured
// lights and an ambient colour.
FGeometryState LitTurnedView()
{
    FGeometryState view = BattleView();
    view.Transform = MakeRotationMatrixYxz({300, 700, 100});
    view.Transform.Translation = {-300, -200, 700};
    view.AverageZFactor3 = 0x155;
    view.LightMatrix.At(0, 2) = -4096;
    view.LightMatrix.At(1, 0) = 2896;
    view.LightMatrix.At(1, 1) = -2896;
    view.ColourMatrix.At(0, 0) = 4096;
    view.ColourMatrix.At(1, 0) = 3000;
    view.ColourMatrix.At(2, 1) = 4096;
    view.BackColour = {1200, 800, 400};
    return view;
}

// Both forms emit after what `out` already holds.
void ExpectSameEmission(const FCloth& cloth, const FGeometryState& state, std::uint8_t overflowTest,
                        std::uint16_t depthLimit, std::uint32_t depthShift, std::uint8_t object,
                        std::uint8_t clothNumber, const char* where)
{
    std::vector<FLitTriangle> plain(1);
    std::vector<FLitTriangle> fast(1);
    EmitClothTrianglesPlain(cloth, state, overflowTest, depthLimit, depthShift, object, clothNumber, plain);
    EmitClothTriangles(cloth, state, overflowTest, depthLimit, depthShift, object, clothNumber, fast);
    ASSERT_EQ(fast, plain) << where;
}

TEST(ClothFormsTest, TheBattleFramesClothsMatchThePlainFormsFor600Frames)
{
    const FGeometryState views[2] = {BattleView(), LitTurnedView()};
    std::vector<FCloth> plain;
    for (std::uint32_t c = 0; c < 8; ++c)
    {
        FGearClothDescription description = Varnoth::Test::MakeTestClothDescription(c, 2);
        description.Pull = 8;
        std::optional<FCloth> cloth = BuildCloth(description, BattleClothMesh(), 640, 0, 0, 480);
        ASSERT_TRUE(cloth);
        plain.push_back(std::move(*cloth));
    }
    std::vector<FCloth> fast = plain;
    std::size_t emitted = 0;
    for (int frame = 0; frame < 600; ++frame)
    {
        for (std::size_t c = 0; c < plain.size(); ++c)
        {
            // The spheres circle through the cloth, as a bone's would.
            for (std::size_t s = 0; s < plain[c].Spheres.size(); ++s)
            {
                FClothSphere& sphere = plain[c].Spheres[s];
                sphere.WorldX = static_cast<std::int16_t>(200 + 8 * ((frame + 37 * s) % 100));
                sphere.WorldY = static_cast<std::int16_t>(100 + 3 * ((frame * 3 + c) % 150));
                sphere.WorldZ = static_cast<std::int16_t>(((frame * 7) % 60) - 30);
                sphere.Radius = static_cast<std::int16_t>(40 + 20 * s);
                fast[c].Spheres[s] = sphere;
            }
            const FShortVector push{static_cast<std::int16_t>(frame % 7 - 3), 0,
                                    static_cast<std::int16_t>(4 + c)};
            const std::int32_t scale = frame % 50 == 0 ? 2048 : 4096;
            const bool plainStepped = StepClothPlain(plain[c], push, scale, 2000);
            ASSERT_EQ(fast[c].Step(push, scale, 2000), plainStepped) << "frame " << frame;
            ASSERT_EQ(fast[c], plain[c]) << "frame " << frame << ", cloth " << c;
            for (const FGeometryState& view : views)
            {
                ASSERT_NO_FATAL_FAILURE(ExpectSameEmission(fast[c], view,
                                                           static_cast<std::uint8_t>(frame & 1), 0xFFFF, 0, 1,
                                                           static_cast<std::uint8_t>(c), "the battle frame"));
                std::vector<FLitTriangle> counted;
                EmitClothTriangles(fast[c], view, 1, 0xFFFF, 0, 1, 0, counted);
                emitted += counted.size();
            }
        }
    }
    EXPECT_GT(emitted, 600u * 8u * 760u); // the turned camera sees both faces of most triangles
}

// The step finds the points inside a sphere by comparing squared lengths with the least one whose table
// square root reaches the radius, which holds while the root never falls as its argument grows: the table
// rises, and within each range of the argument the root is the table's entry shifted by a fixed amount, so
// only the steps from one range to the next (at the powers of two) could fall.
TEST(ClothFormsTest, TheTableSquareRootNeverFalls)
{
    const auto table = SquareRootTable();
    for (std::size_t i = 1; i < table.size(); ++i)
        ASSERT_LE(table[i - 1], table[i]) << "entry " << i;
    for (int k = 1; k <= 30; ++k)
    {
        const std::int32_t power = std::int32_t{1} << k;
        EXPECT_LE(SquareRootFixed(power - 1), SquareRootFixed(power)) << "2^" << k;
    }
    EXPECT_LE(SquareRootFixed(0), SquareRootFixed(1));
}

// A segment's end put just inside, on and just outside spheres of many radii, where the squared length
// meets the bound the step compares it with.
TEST(ClothFormsTest, PointsAtASpheresEdgeMoveAsInThePlainForm)
{
    for (const std::int16_t radius : {1, 2, 3, 7, 40, 181, 255, 300, 4000, 30000})
        for (std::int32_t ox = radius - 3; ox <= radius + 3; ++ox)
            for (std::int32_t oy = 0; oy <= 40; ++oy)
            {
                // Pushed far along x, the end lands the segment's length from its start: at (ox, oy, 0)
                // from the sphere's centre.
                FCloth plain;
                FClothPoint start;
                start.SegmentLength = 10;
                start.X = static_cast<std::int16_t>(ox - 10);
                start.Y = static_cast<std::int16_t>(oy);
                plain.Points = {start, start};
                plain.Points[1].SegmentLength = 0;
                plain.Spheres.push_back({0, 0, 0, 0, 0, 0, 0, radius});
                FCloth fast = plain;
                const FShortVector push{1000, 0, 0};
                Varnoth::Test::StepClothSegmentPlain(plain, 0, push, 4096, 32767);
                fast.StepSegment(0, push, 4096, 32767);
                ASSERT_EQ(fast, plain) << "radius " << radius << ", at " << ox << ", " << oy;
            }
}

class FRandomCloths
{
  public:
    explicit FRandomCloths(std::uint32_t seed) : Random(seed) {}

    std::int32_t Between(std::int32_t low, std::int32_t high)
    {
        return std::uniform_int_distribution<std::int32_t>(low, high)(Random);
    }
    std::int16_t Short() { return static_cast<std::int16_t>(Between(-32768, 32767)); }
    // Mostly a value near the cloth's working range, now and then any 16-bit value.
    std::int16_t Coordinate()
    {
        return Between(0, 9) == 0 ? Short() : static_cast<std::int16_t>(Between(-900, 900));
    }
    std::int32_t Wide()
    {
        return Between(0, 5) == 0 ? static_cast<std::int32_t>(Random()) : Between(-100000, 100000);
    }

    FCloth Built()
    {
        FGearClothDescription d;
        d.Scale = static_cast<std::int16_t>(Between(0, 3) == 0 ? Short() : Between(1024, 8192));
        d.Pull = static_cast<std::int16_t>(Between(-40, 80));
        d.OffsetX = Coordinate();
        d.OffsetY = Coordinate();
        d.OffsetZ = Coordinate();
        d.USpan = Short();
        d.VSpan = Short();
        d.ColourA = {Byte(), Byte(), Byte()};
        d.ColourB = {Byte(), Byte(), Byte()};
        FGearClothMesh mesh;
        const int strands = Between(2, 7);
        std::uint16_t quads = 0;
        std::uint16_t previous = 0;
        for (int s = 0; s < strands; ++s)
        {
            const std::uint16_t length = static_cast<std::uint16_t>(Between(1, 9));
            mesh.Anchors.push_back({Coordinate(), Coordinate(), Coordinate()});
            mesh.StrandLengths.push_back(length);
            if (s > 0)
                quads = static_cast<std::uint16_t>(quads + std::min(previous, length));
            previous = length;
            for (int k = 0; k < length; ++k)
            {
                mesh.SegmentLengths.push_back(
                    static_cast<std::uint16_t>(Between(0, 7) == 0 ? Between(0, 65535) : Between(5, 80)));
                mesh.SegmentValues.push_back(Byte());
            }
        }
        mesh.QuadCount = quads;
        std::optional<FCloth> cloth = BuildCloth(d, mesh, Between(0, 1023), Between(0, 511), 0, 480);
        EXPECT_TRUE(cloth);
        FCloth out = cloth ? std::move(*cloth) : FCloth{};
        AddSpheres(out);
        return out;
    }

    // Points anywhere, strand starts anywhere (overlapping or past the end), triangles partly past the
    // points and partly degenerate.
    FCloth ByHand()
    {
        FCloth cloth;
        cloth.ColourA = {Byte(), Byte(), Byte()};
        cloth.ColourB = {Byte(), Byte(), Byte()};
        const int count = Between(1, 40);
        for (int i = 0; i < count; ++i)
        {
            FClothPoint p;
            p.SegmentLength = static_cast<std::int16_t>(Between(0, 4) == 0 ? 0 : Coordinate());
            p.Pull = Coordinate();
            p.X = Coordinate();
            p.Y = Coordinate();
            p.Z = Coordinate();
            cloth.Points.push_back(p);
        }
        for (int s = Between(0, 5); s > 0; --s)
            cloth.StrandStarts.push_back(static_cast<std::uint16_t>(Between(0, count + 2)));
        for (int t = Between(0, 60); t > 0; --t)
        {
            FClothTriangle triangle;
            for (std::uint16_t& index : triangle.Points)
                index = static_cast<std::uint16_t>(Between(0, 15) == 0 ? Between(0, 65535)
                                                                       : Between(0, count - 1));
            if (Between(0, 7) == 0)
                triangle.Points[2] = triangle.Points[1];
            for (auto& uv : triangle.Uvs)
                uv = {Byte(), Byte()};
            cloth.Triangles.push_back(triangle);
        }
        cloth.Texpage = static_cast<std::uint16_t>(Short());
        cloth.Clut = static_cast<std::uint16_t>(Short());
        AddSpheres(cloth);
        return cloth;
    }

    FGeometryState State()
    {
        FGeometryState state;
        if (Between(0, 2) == 0)
            for (std::int16_t& m : state.Transform.Matrix)
                m = Short();
        else
            state.Transform = MakeRotationMatrixXyz({Short(), Short(), Short()});
        const bool loud = Between(0, 4) == 0; // translations outside the accumulator's quiet range
        for (std::int32_t* t :
             {&state.Transform.Translation.X, &state.Transform.Translation.Y, &state.Transform.Translation.Z})
            *t = loud ? static_cast<std::int32_t>(Random()) : Between(-3000, 6000);
        state.ScreenOffsetX = Wide();
        state.ScreenOffsetY = Wide();
        state.ProjectionDistance =
            static_cast<std::uint16_t>(Between(0, 3) == 0 ? Between(0, 65535) : Between(100, 1000));
        state.AverageZFactor3 = static_cast<std::int16_t>(Between(0, 3) == 0 ? Short() : 0x155);
        for (std::int16_t& m : state.LightMatrix.Matrix)
            m = Short();
        for (std::int16_t& m : state.ColourMatrix.Matrix)
            m = Short();
        const bool loudBack = Between(0, 4) == 0;
        for (std::int32_t& back : state.BackColour)
            back = loudBack ? static_cast<std::int32_t>(Random()) : Between(-5000, 5000);
        return state;
    }

    std::uint8_t Byte() { return static_cast<std::uint8_t>(Between(0, 255)); }

  private:
    void AddSpheres(FCloth& cloth)
    {
        for (int s = Between(0, 3); s > 0; --s)
            cloth.Spheres.push_back(
                {Coordinate(), Coordinate(), Coordinate(), 0, Coordinate(), Coordinate(), Coordinate(),
                 static_cast<std::int16_t>(Between(0, 5) == 0 ? Short() : Between(0, 300))});
    }

    std::mt19937 Random;
};

TEST(ClothFormsTest, RandomClothsStepAndEmitAsThePlainForms)
{
    FRandomCloths random(0x113F);
    for (int round = 0; round < 4000; ++round)
    {
        FCloth plain = round % 2 == 0 ? random.Built() : random.ByHand();
        FCloth fast = plain;
        for (int frame = 0; frame < 3; ++frame)
        {
            const FShortVector push{static_cast<std::int16_t>(random.Between(-20, 20)),
                                    static_cast<std::int16_t>(random.Between(-20, 20)),
                                    static_cast<std::int16_t>(random.Between(-20, 20))};
            const std::int32_t scale = random.Between(0, 3) == 0 ? random.Wide() : random.Between(1024, 8192);
            const std::int16_t floor = random.Coordinate();
            const bool plainStepped = StepClothPlain(plain, push, scale, floor);
            ASSERT_EQ(fast.Step(push, scale, floor), plainStepped) << "round " << round;
            ASSERT_EQ(fast, plain) << "round " << round;
            const FGeometryState state = random.State();
            ASSERT_NO_FATAL_FAILURE(ExpectSameEmission(
                fast, state, static_cast<std::uint8_t>(random.Between(0, 1)),
                static_cast<std::uint16_t>(random.Between(0, 3) == 0 ? random.Between(0, 65535) : 0xFFFF),
                static_cast<std::uint32_t>(random.Between(0, 40)), random.Byte(), random.Byte(),
                "a random cloth"));
        }
        // Single segments, the last point's and those past the points included.
        for (int k = 0; k < 4; ++k)
        {
            const std::size_t i = static_cast<std::size_t>(
                random.Between(0, static_cast<std::int32_t>(plain.Points.size()) + 1));
            const FShortVector push{random.Coordinate(), random.Coordinate(), random.Coordinate()};
            const std::int32_t scale = random.Wide();
            const std::int16_t floor = random.Coordinate();
            Varnoth::Test::StepClothSegmentPlain(plain, i, push, scale, floor);
            fast.StepSegment(i, push, scale, floor);
            ASSERT_EQ(fast, plain) << "round " << round << ", segment " << i;
        }
    }
}

} // namespace
} // namespace Varnoth
