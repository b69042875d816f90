#pragma once

// One console drawing primitive of a frame's list: a polygon, a line, a rectangle or a draw-mode change,
// with the console's own command code and texture words. The menus, the battle HUD, the world map, the
// sprite sheets and the other 2-D drawing fill vectors of these in the order the console program sent its
// primitives; the game screen's picture builder draws each frame's vector in that order and blends two
// consecutive frames' primitives that carry the same interpolation id.
//
// Command codes: 0x20-0x3F polygons (bit 0 raw texture, 1 semi-transparent, 2 textured, 3 four vertices,
// 4 Gouraud); 0x40-0x5F lines (bit 1 semi-transparent, 3 polyline of PolylineCount vertices, 4 Gouraud);
// 0x60-0x67 rectangles (bit 0 raw texture, 1 semi-transparent, 2 textured); 0xE1 the draw mode. Other
// codes draw nothing. A writer starts from a cleared record; fields its code does not name stay 0.

#include <array>
#include <cstdint>

namespace Varnoth
{

namespace GpuCode
{
inline constexpr std::uint8_t PolygonFirst = 0x20;
inline constexpr std::uint8_t PolygonLast = 0x3F;
inline constexpr std::uint8_t LineFirst = 0x40;
inline constexpr std::uint8_t LineLast = 0x5F;
inline constexpr std::uint8_t RectangleFirst = 0x60;
inline constexpr std::uint8_t RectangleLast = 0x67;
inline constexpr std::uint8_t DrawMode = 0xE1;

inline constexpr std::uint8_t RawTexture = 1u << 0;
inline constexpr std::uint8_t SemiTransparent = 1u << 1;
inline constexpr std::uint8_t Textured = 1u << 2;
inline constexpr std::uint8_t FourVertices = 1u << 3; // on a line code: a polyline
inline constexpr std::uint8_t Gouraud = 1u << 4;
} // namespace GpuCode

// Of a draw-mode word: the texture page bits that later rectangles use (bits 0-8 and 11), and the
// semi-transparency mode that later primitives use (bits 5-6).
inline constexpr std::uint32_t DrawModeTexpageMask = 0x9FF;
inline constexpr unsigned DrawModeBlendShift = 5;

// Where a packet's vertices are.
namespace GpuSpace
{
inline constexpr std::uint8_t Screen = 0; // Vertices' x and y are screen pixels
inline constexpr std::uint8_t Camera = 1; // CameraVertices projected with the frame's view transform
// Any other value: CameraVertices projected with a fixed view. Projection of a camera-space point (X, Y,
// Z): x = 160 + 512 X / Z', y = 112 + 512 Y / Z', Z' = max(Z, 1).
} // namespace GpuSpace

// Whether a pad button code is a shoulder button's (4 or 8), which the picture builder draws from the
// shoulder-button pictures: the code less 4 has no bit but bit 2.
constexpr bool GlyphCodeForDrawMode(std::uint16_t code) noexcept
{
    return ((code - 4u) & 0xFFFFu & ~4u) == 0;
}

struct FGpuVertex
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint8_t U = 0;
    std::uint8_t V = 0;
    std::uint8_t Red = 0, Green = 0, Blue = 0;
    std::uint8_t Zero = 0;
};

struct FGpuPacket
{
    std::uint8_t Code = 0;
    std::uint8_t Zero = 0;
    // Triangles use 0-2, quads 0-3 in the console's strip order, lines the first two, rectangles vertex 0
    // (top-left corner, top-left texel and the colour).
    std::array<FGpuVertex, 4> Vertices{};
    std::uint16_t Clut = 0;
    std::uint16_t Texpage = 0;
    std::uint32_t DrawMode = 0; // code 0xE1 only
    // Code 0xE1 only: the texture-window word (0xE2...) sent with the draw mode; 0 none.
    std::uint32_t TextureWindow = 0;
    std::uint8_t Space = GpuSpace::Screen;
    std::array<std::array<std::int16_t, 3>, 4> CameraVertices{}; // x, y, z of each vertex
    std::uint32_t InterpolationId = 0;                           // 0: not interpolated
    std::uint8_t FullScreen = 0; // covers the whole screen whatever its vertices say, unclipped
    // 0 for an ordinary primitive. On a textured polygon whose texels the picture builder replaces: below
    // 256 a pad button's bit (4, 8, 16, 32, 64 or 128), drawn as the player's button glyph; from 512 the
    // picture (code - 512) of the sprite sheet that drew it.
    std::int16_t GlyphCode = 0;
    std::uint8_t ShoulderButton = 0; // with a pad button code: set for codes 4 and 8
    // The face button (its pad-word mask) that a packet of the button pictures shows; 0 for none.
    std::uint16_t FaceButtonTag = 0;
    // With a pad button's bit in GlyphCode: the kind of button picture (the HUD's sheet draws kinds 0, 2
    // and 3), a second pad button's bit that the same picture stands for (the HUD's button layouts), 0 for
    // none.
    std::uint8_t ButtonKind = 0;
    std::uint16_t SecondaryButton = 0;
    // The packet's last flag byte: 0 for ordinary primitives, 2 for the HUD's tick lines.
    std::uint8_t LastFlag = 0;
    std::uint8_t PolylineCount = 0;
    std::int16_t RectWidth = 0;
    std::int16_t RectHeight = 0;
};

} // namespace Varnoth
