// The part vertices' projection in one pass against ProjectToScreen, vertex by vertex and flag by flag,
// under random cameras: rotations and any matrices, translations inside and outside the accumulator's
// quiet range, any screen offsets, projection distances and depth-cue slopes.

#include "core/gear/VertexProjection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace Varnoth
{
namespace
{

TEST(VertexProjectionTest, MatchesProjectToScreenOverRandomCameras)
{
    std::mt19937 random(0x113F);
    const auto between = [&](std::int32_t low, std::int32_t high)
    { return std::uniform_int_distribution<std::int32_t>(low, high)(random); };
    const auto any16 = [&] { return static_cast<std::int16_t>(between(-32768, 32767)); };
    const auto any32 = [&] { return static_cast<std::int32_t>(random()); };
    std::uint32_t flagsSeen = 0;
    for (int round = 0; round < 5000; ++round)
    {
        FGeometryState state;
        if (between(0, 2) == 0)
            for (std::int16_t& m : state.Transform.Matrix)
                m = any16();
        else
            state.Transform = MakeRotationMatrixXyz({any16(), any16(), any16()});
        // Near the eye, far, anywhere in 32 bits, or by the 32-bit ends, where the rows' sums can leave the
        // 44-bit accumulator.
        const int reach = between(0, 3);
        for (std::int32_t* t :
             {&state.Transform.Translation.X, &state.Transform.Translation.Y, &state.Transform.Translation.Z})
            *t = reach == 0   ? between(-2000, 8000)
                 : reach == 1 ? between(-200000, 200000)
                 : reach == 2 ? any32()
                              : (between(0, 1) == 0 ? 1 : -1) * (INT32_MAX - between(0, 1 << 20));
        state.ScreenOffsetX = between(0, 1) == 0 ? 160 << 16 : any32();
        state.ScreenOffsetY = between(0, 1) == 0 ? 120 << 16 : any32();
        state.ProjectionDistance =
            static_cast<std::uint16_t>(between(0, 1) == 0 ? between(100, 1000) : between(0, 65535));
        state.DepthCueA = any16();
        state.DepthCueB = any32();

        std::vector<FShortVector> vertices(static_cast<std::size_t>(between(0, 40)));
        for (FShortVector& v : vertices)
            v = between(0, 3) == 0 ? FShortVector{any16(), any16(), any16()}
                                   : FShortVector{static_cast<std::int16_t>(between(-500, 500)),
                                                  static_cast<std::int16_t>(between(-500, 500)),
                                                  static_cast<std::int16_t>(between(-500, 500))};
        // One more slot than vertices: the slot past them is left alone.
        std::vector<FProjectedVertex> out(vertices.size() + 1);
        out.back().Flags = 0xDEAD;
        ProjectVertices(state, vertices, out);
        for (std::size_t i = 0; i < vertices.size(); ++i)
        {
            const FProjectedVertex expected = ProjectToScreen(state, vertices[i]);
            ASSERT_EQ(out[i], expected) << "round " << round << ", vertex " << i;
            flagsSeen |= expected.Flags;
        }
        ASSERT_EQ(out.back().Flags, 0xDEADu);
    }
    // Every flag bit the projection can set came up.
    EXPECT_EQ(flagsSeen, 0xFFC7F000u);
}

} // namespace
} // namespace Varnoth
