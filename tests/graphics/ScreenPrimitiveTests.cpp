#include "core/graphics/DrawList.h"
#include "core/graphics/ScreenPrimitive.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

TEST(ScreenPrimitiveTest, TheAttributeBlockHoldsItsFieldsAtTheirPlaces)
{
    FScreenTextureAttributes attributes;
    attributes.Source = 0x0102;
    attributes.Page = {768, 256, ColourDepthIndex8, 3};
    attributes.Palette = {16, 496};
    const std::array<std::uint8_t, 24> expected = {0x02, 0x01, 0, 0, 0x00, 0x03, 0, 0, 0x00, 0x01, 0, 0,
                                                   1,    3,    0, 0, 16,   0,    0, 0, 0xF0, 0x01, 0, 0};
    EXPECT_EQ(attributes.ToBytes(), expected);
}

TEST(ScreenPrimitiveTest, TheNamedFieldsReadBackAndLeaveTheirNeighbours)
{
    FScreenPrimitive quad;
    InitGouraudQuad(quad, {0, 0, 8, 8}, {});
    // The builders' defaults: modulated, opaque, mode 0, the whole of video memory as clip rectangle.
    EXPECT_EQ(GetBlendFlags(quad), 0x0001);
    EXPECT_TRUE(GetTintMark(quad));
    EXPECT_EQ(GetBlendMode(quad), 0);
    EXPECT_EQ(GetClipRect(quad), (FScreenClipRect{0, 0, 1024, 512}));

    SetClipRect(quad, {-8192, -8192, 16704, 16608});
    EXPECT_EQ(GetClipRect(quad), (FScreenClipRect{-8192, -8192, 16704, 16608}));
    EXPECT_EQ(quad.DrawBytes, (std::array<std::uint8_t, 8>{0x00, 0xE0, 0x00, 0xE0, 0x40, 0x41, 0xE0, 0x40}));

    SetBlendFlags(quad, WholeQuadBlendFlags);
    SetBlendMode(quad, 2);
    EXPECT_EQ(quad.DrawWord, 0x02020100u);
    EXPECT_EQ(GetBlendFlags(quad), 0x0201);
    SetTintMark(quad, false);
    EXPECT_EQ(quad.DrawWord, 0x02020000u);
    EXPECT_FALSE(GetTintMark(quad));
    EXPECT_EQ(GetBlendMode(quad), 2);
}

} // namespace
} // namespace Varnoth
