/*
 * Checks that the accessors for a screen primitive's blend and clip fields read back what was set
 * and leave other fields alone, starting from a quad built by InitGouraudQuad.
 */
#include "core/graphics/DrawList.h"
#include "core/graphics/ScreenPrimitive.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

TEST(ScreenPrimitiveTest, TheNamedFieldsReadBackAndLeaveTheirNeighbours)
{
    FScreenPrimitive quad;
    InitGouraudQuad(quad, {0, 0, 8, 8}, {});
    // The builders' defaults: modulated, opaque, mode 0, the whole of video memory as clip rectangle.
    EXPECT_EQ(GetBlendFlags(quad), 0x0001);
    EXPECT_TRUE(GetTintMark(quad));
    EXPECT_EQ(GetBlendMode(quad), 0);
    EXPECT_EQ(GetClipRect(quad), (FScreenClipRect{0, 0, 1024, 512}));

    // Negative origins and sizes beyond the default rectangle have to come back unclamped.
    SetClipRect(quad, {-8192, -8192, 16704, 16608});
    EXPECT_EQ(GetClipRect(quad), (FScreenClipRect{-8192, -8192, 16704, 16608}));
    EXPECT_EQ(quad.Clip, (FScreenClipRect{-8192, -8192, 16704, 16608}));

    SetBlendFlags(quad, WholeQuadBlendFlags);
    SetBlendMode(quad, 2);
    EXPECT_EQ(quad.Modulate, 1);
    EXPECT_EQ(quad.SemiTransparent, 2);
    EXPECT_EQ(quad.SemiMode, 2);
    // Modulate fills the low byte and SemiTransparent the high one: 2 * 256 + 1 = 0x0201. Clearing
    // the tint mark below therefore changes the low byte only.
    EXPECT_EQ(GetBlendFlags(quad), 0x0201);
    SetTintMark(quad, false);
    EXPECT_EQ(quad.Modulate, 0);
    EXPECT_EQ(quad.SemiTransparent, 2);
    EXPECT_EQ(quad.SemiMode, 2);
    EXPECT_FALSE(GetTintMark(quad));
    EXPECT_EQ(GetBlendMode(quad), 2);
    // The setters touch only their own fields.
    EXPECT_EQ(quad.HasTexelBounds, 0);
    EXPECT_EQ(quad.TexelBounds, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(quad.Unbounded, 0);
    EXPECT_EQ(quad.Marked, 0);
    EXPECT_EQ(quad.Clip, (FScreenClipRect{-8192, -8192, 16704, 16608}));
}

} // namespace
} // namespace Varnoth
