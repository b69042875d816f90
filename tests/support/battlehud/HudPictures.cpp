/*
 * Paints a HUD draw list into a software picture and builds simple window frame art for such
 * pictures to show. The frame parts and the texture uploads are two halves of one layout: a part's
 * page, u, v and CLUT row must name the place where the matching upload puts its texels. The frame
 * textures use index 1 for the light line and 2 for its shadow, and leave index 0 transparent.
 */
#include "tests/support/battlehud/HudPictures.h"

#include "tests/support/graphics/PacketPainter.h"

#include "core/formats/TimImage.h"
#include "core/graphics/GpuPacket.h"
#include "core/graphics/TextureKey.h"

#include <array>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// Colours hold 5 bits a channel with red lowest: 28 + 28 * 32 + 31 * 1024 = 0x7F9C.
constexpr std::uint16_t Light = 0x7F9C;  // (28, 28, 31)
constexpr std::uint16_t Shadow = 0x38C4; // (4, 6, 14)
constexpr std::int16_t CornerClutY = 504;
constexpr std::int16_t EdgeClutY = 505;

// Rows of texel indexes as digits ('.' is 0).
using FTexelRows = std::array<std::string_view, 8>;

constexpr FTexelRows TopLeftCorner = {"..111111", ".1222222", "12......", "12......",
                                      "12......", "12......", "12......", "12......"};

// One pattern serves all four corners by being read backwards: with both mirrors on, texel (7, 7)
// comes from row 0, column 0, the transparent tip of the rounded corner. x and y must be 0 to 7.
std::uint8_t TexelAt(const FTexelRows& rows, std::int32_t x, std::int32_t y, bool mirrorX, bool mirrorY)
{
    const char c =
        rows[static_cast<std::size_t>(mirrorY ? 7 - y : y)][static_cast<std::size_t>(mirrorX ? 7 - x : x)];
    return c == '.' ? 0 : static_cast<std::uint8_t>(c - '0');
}

FSheetPart Part(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height, std::int16_t depth,
                std::int16_t pageX, std::int16_t clutY)
{
    FSheetPart part;
    part.U = u;
    part.V = v;
    part.Width = width;
    part.Height = height;
    part.Depth = depth;
    part.PageX = pageX;
    part.PageY = 256;
    part.ClutX = 0;
    part.ClutY = clutY;
    return part;
}

void UploadUnits(FVram& vram, std::uint16_t x, std::uint16_t y, std::int16_t width, std::int16_t height,
                 std::vector<std::uint16_t> units)
{
    FVramImage image;
    image.X = x;
    image.Y = y;
    image.Width = width;
    image.Height = height;
    image.Units = std::move(units);
    vram.Upload(image);
}

// An 8-bit texture of `width` x `height` texels whose index at (u, v) the function gives.
template <class FIndex>
void Upload8Bit(FVram& vram, std::uint16_t x, std::uint16_t y, std::int16_t width, std::int16_t height,
                FIndex index)
{
    // The width must be even, since two texels share a unit, the left one in the low byte: indexes
    // 1 then 2 make 0x0201.
    std::vector<std::uint16_t> units;
    for (std::int32_t v = 0; v < height; ++v)
        for (std::int32_t u = 0; u < width; u += 2)
            units.push_back(static_cast<std::uint16_t>(index(u, v) | index(u + 1, v) << 8));
    UploadUnits(vram, x, y, static_cast<std::int16_t>(width / 2), height, std::move(units));
}

std::uint8_t Line(std::int32_t at, std::int32_t light, std::int32_t shadow)
{
    return at == light ? 1 : at == shadow ? 2 : 0;
}

} // namespace

void PaintHudList(FSoftwareRasteriser& raster, const FBattleHudQuads& list, const FVram& vram,
                  std::int32_t dx, std::int32_t dy)
{
    // The HUD's lists hold no rectangles that the picture builder draws.
    FPacketPaintState paint;
    // One paint state runs through the whole list, so a draw-mode packet acts on the packets after
    // it, and each call starts from a fresh state.
    for (const FGpuPacket& packet : list.Packets)
        if (packet.Code < GpuCode::RectangleFirst || packet.Code > GpuCode::RectangleLast)
            PaintGpuPacket(raster, vram, packet, paint, dx, dy);
}

FHudDataSpec HudWindowPictureSpec()
{
    FHudDataSpec spec;
    // Index k is the corner's place in a strip of 8-texel pieces and must match k in
    // UploadHudWindowTextures: k = 2 is bottom-left, at u 16. Both frames of a pair show the same
    // texels.
    const std::array<std::array<std::int32_t, 2>, 4> corners = {{{74, 240}, {76, 242}, {79, 245}, {81, 247}}};
    for (std::size_t k = 0; k < corners.size(); ++k)
        for (const std::int32_t frame : corners[k])
            spec.Frames.push_back(
                {frame, {Part(static_cast<std::int16_t>(8 * k), 64, 8, 8, 0, 640, CornerClutY)}});
    spec.Frames.push_back({75, {Part(0, 0, 16, 16, 1, 704, EdgeClutY)}});
    spec.Frames.push_back({80, {Part(0, 16, 16, 16, 1, 704, EdgeClutY)}});
    spec.Frames.push_back({77, {Part(0, 0, 32, 8, 1, 832, EdgeClutY)}});
    spec.Frames.push_back({78, {Part(0, 8, 32, 8, 1, 832, EdgeClutY)}});
    return spec;
}

void UploadHudWindowTextures(FVram& vram)
{
    // The corners: top-left, top-right, bottom-left, bottom-right, 4-bit, side by side.
    std::vector<std::uint16_t> corners;
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t k = 0; k < 4; ++k)
            for (std::int32_t x = 0; x < 8; x += 4)
            {
                // The leftmost texel takes the lowest 4 bits: the top-left corner's first four,
                // two blank and two light, give 0x1100. Odd k mirrors left to right, k of 2 or 3
                // top to bottom.
                std::uint16_t unit = 0;
                for (std::int32_t p = 0; p < 4; ++p)
                    unit = static_cast<std::uint16_t>(
                        unit | TexelAt(TopLeftCorner, x + p, y, k % 2 == 1, k >= 2) << (4 * p));
                corners.push_back(unit);
            }
    UploadUnits(vram, 640, 320, 8, 8, std::move(corners));

    // Top and bottom (the bottom edge reads the top texture's right half), then left and right.
    const auto topAndBottom = [](std::int32_t u, std::int32_t v)
    { return u < 8 ? Line(v, 8, 9) : Line(v, 7, 6); };
    // The pattern repeats every 16 rows, so the bottom edge's part at v 16 finds the same texels
    // as the top edge's at v 0.
    Upload8Bit(vram, 704, 256, 16, 32,
               [&](std::int32_t u, std::int32_t v) { return topAndBottom(u, v % 16); });
    Upload8Bit(vram, 832, 256, 32, 16,
               [](std::int32_t u, std::int32_t v) { return v < 8 ? Line(u, 22, 23) : Line(u, 21, 20); });

    std::vector<std::uint16_t> clut(256, 0);
    clut[1] = Light;
    clut[2] = Shadow;
    UploadUnits(vram, 0, static_cast<std::uint16_t>(CornerClutY), 16, 1, {clut.begin(), clut.begin() + 16});
    UploadUnits(vram, 0, static_cast<std::uint16_t>(EdgeClutY), 256, 1, clut);
}

void UploadPlaneCluts(FVram& vram)
{
    constexpr std::array<std::uint16_t, 4> White = {0, 0x7FFF, 0x318C, 0x7FFF};
    constexpr std::array<std::uint16_t, 4> Yellow = {0, 0x139F, 0x090C, 0x139F};
    std::vector<std::uint16_t> cluts(32, 0);
    // A text index carries plane A in bits 0 and 1 and plane B in bits 2 and 3, so each CLUT looks
    // at its own pair: index 6 is grey shadow in A and yellow glyph in B.
    for (std::size_t i = 0; i < 16; ++i)
    {
        cluts[i] = White[i & 3];
        cluts[16 + i] = Yellow[(i >> 2) & 3];
    }
    UploadUnits(vram, 0, 496, 32, 1, std::move(cluts));
}

} // namespace Varnoth::Test
