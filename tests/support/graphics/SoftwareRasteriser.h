#pragma once

// A small software rasteriser for tests only, so that drawing tests can show a person what they drew and
// compare it with a reviewed picture: flat, Gouraud and textured triangles and quads over a video memory,
// untextured lines,
// with 4-, 8- and 15-bit textures through their palettes and the texture window, the console's four
// semi-transparency modes and texel 0 transparent. Integer arithmetic only, one fill rule (top-left: a
// pixel whose centre lies on a left or top edge is drawn, on a right or bottom edge not, so that two
// triangles sharing an edge draw each pixel once), attributes interpolated at pixel centres and truncated.
// It is an aid for looking, not the game's renderer.

#include "core/graphics/TextureKey.h"
#include "core/graphics/TextureWindow.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/Result.h"

namespace Varnoth::Test
{

struct FRasterVertex
{
    std::int32_t X = 0; // pixels; a pixel's centre lies at (x + 1/2, y + 1/2)
    std::int32_t Y = 0;
    std::uint8_t Red = 128, Green = 128, Blue = 128;
    std::uint8_t U = 0;
    std::uint8_t V = 0;
};

struct FRasterState
{
    bool Gouraud = false; // else every vertex takes vertex 0's colour
    bool Textured = false;
    bool RawTexture = false; // texels as they are, not modulated by the colour
    bool SemiTransparent = false;
    std::uint8_t BlendMode = 0; // 0 (B + F) / 2, 1 B + F, 2 B - F, 3 B + F / 4
    FTexturePage Page;          // where the texels lie and their depth
    FClutPosition Clut;         // the palette of 4- and 8-bit pages
    // The console's texture window: a power-of-two box of WindowWidth x WindowHeight texels at
    // (WindowU, WindowV), so that texel u reads as (WindowU & ~(WindowWidth - 1)) | (u & (WindowWidth - 1)),
    // and v the same way. A width (height) of 0 or less leaves u (v) as it is.
    std::int32_t WindowU = 0;
    std::int32_t WindowV = 0;
    std::int32_t WindowWidth = 0;
    std::int32_t WindowHeight = 0;
};

class FSoftwareRasteriser
{
  public:
    FSoftwareRasteriser(std::int32_t width, std::int32_t height);

    std::int32_t Width() const noexcept { return FrameWidth; }
    std::int32_t Height() const noexcept { return FrameHeight; }
    // 15-bit console colours, row by row.
    std::vector<std::uint16_t> Frame;

    void Clear(std::uint16_t colour);
    std::uint16_t At(std::int32_t x, std::int32_t y) const { return Frame[Index(x, y)]; }

    void DrawTriangle(const FVram& vram, const FRasterState& state, const std::array<FRasterVertex, 3>& v);
    // The console's strip order: triangles (0, 1, 2) and (1, 2, 3).
    void DrawQuad(const FVram& vram, const FRasterState& state, const std::array<FRasterVertex, 4>& v);

    // An untextured line from a to b, both end pixels drawn, one pixel a step along its longer axis; the
    // colour goes from a's to b's when Gouraud, else a's throughout.
    void DrawLine(const FRasterState& state, const FRasterVertex& a, const FRasterVertex& b);

    // The frame as opaque RGBA (channels widened as the renderer widens them).
    FRgbaImage ToRgba() const;

  private:
    std::size_t Index(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(FrameWidth) +
               static_cast<std::size_t>(x);
    }
    void Plot(std::int32_t x, std::int32_t y, std::uint16_t colour, bool blend, std::uint8_t mode);

    std::int32_t FrameWidth = 0;
    std::int32_t FrameHeight = 0;
};

// One console colour channel pair blended as the console's semi-transparency modes blend (5 bits each).
std::uint32_t BlendConsoleChannel(std::uint32_t back, std::uint32_t front, std::uint8_t mode) noexcept;

// A picture compared pixel for pixel with a reviewed PNG. On a difference (or without a reviewed picture)
// both are written to `folder` (a test's temporary folder) as <name>-drawn.png and <name>-reviewed.png,
// and the error names them and the first differing pixel.
FOptionalError CompareWithReviewedPicture(const FRgbaImage& drawn, const std::filesystem::path& reviewed,
                                          const std::string& name, const std::filesystem::path& folder);

} // namespace Varnoth::Test
