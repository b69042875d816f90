#pragma once

// The backdrop band: the sky of a field or battle scene, a strip of texture that repeats across the screen
// on a horizon line, with flat and graded colour fills above and below it. Each frame the band is made
// from the scene's backdrop settings and the camera (MakeFoggedSpriteDrawContext); the battle's drawing
// interpolates bands between game frames, and the screen renderer cuts a band into screen quads
// (TileBackdropBand). CollectImageTexturePages lists the texture regions a strip covers.

#include "core/field/FieldScreen.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/TextureRegion.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// One frame's sky band.
struct FBackdropBand
{
    std::uint8_t Active = 0; // nothing is drawn or interpolated while 0
    FBackdropSettings Settings;
    std::int32_t Scroll = 0;     // texel offset of the strip
    std::int32_t Horizon = 0;    // screen y of the strip's bottom (low 16 bits used)
    std::int32_t Ground = 0;     // screen y where the graded fill ends (low 16 bits used)
    std::int32_t Zoom = 0;       // 0 no zoom; the strip's screen scale is 256 / (zoom + 256)
    std::int32_t DepthLimit = 0; // the draw order's depth of the band, minus 1

    friend bool operator==(const FBackdropBand&, const FBackdropBand&) = default;
};

// The band's quad kinds.
inline constexpr std::uint8_t BackdropQuadFlat = 0;
inline constexpr std::uint8_t BackdropQuadGraded = 1; // top pair, bottom pair
inline constexpr std::uint8_t BackdropQuadTextured = 2;

// One screen quad of a band; vertices top left, top right, bottom left, bottom right.
struct FBackdropQuad
{
    std::uint8_t Kind = BackdropQuadFlat;
    std::array<std::array<std::int16_t, 2>, 4> Vertices{}; // x, y
    std::array<std::array<std::uint8_t, 3>, 4> Colours{};  // red, green, blue (fills)
    std::array<std::array<std::uint8_t, 2>, 4> Texels{};   // u, v (textured)
    std::uint16_t Texpage = 0;                             // the console's texture page word
    std::uint16_t Clut = 0;                                // the console's palette word

    friend bool operator==(const FBackdropQuad&, const FBackdropQuad&) = default;
};

// The band between two frames at fraction t (0 to 1): the current band, its scroll, horizon, ground and
// zoom moved back toward the previous band's when both are active; the scroll takes the shorter way
// round the strip.
FBackdropBand InterpolateBackdropBand(const FBackdropBand& previous, const FBackdropBand& current,
                                      float fraction) noexcept;

// The band's quads for the screen from x = left to x = right into `quads` (cleared first): the fills
// first, then the strip's tiles right to left.
void TileBackdropBand(const FBackdropBand& band, std::int32_t left, std::int32_t right,
                      std::vector<FBackdropQuad>& quads);

// Where a row of tiles stands: the next tile's screen x and the strip's texel u there.
struct FBackdropCursor
{
    std::int32_t X = 0;
    std::int32_t U = 0;

    friend bool operator==(const FBackdropCursor&, const FBackdropCursor&) = default;
};

// One row of at most `tiles` tiles of the strip (screen height `stripHeight`) from the cursor toward
// `rightEnd`, appended to `quads`; true when the row reached the right end.
bool TileBackdropRow(const FBackdropBand& band, std::int32_t stripHeight, std::int32_t rightEnd,
                     std::int32_t tiles, FBackdropCursor& cursor, std::vector<FBackdropQuad>& quads);

// The texture regions that the strip of the settings covers, appended to `regions`.
void CollectImageTexturePages(const FBackdropSettings& settings, FUploadLog log,
                              std::vector<FTextureRegion>& regions);

// The band of a frame from the backdrop settings and the camera's eye and target (integer map units)
// through the projection of `geometry`. `band` keeps its zoom when the settings' distance scale is 0.
void MakeFoggedSpriteDrawContext(const FBackdropSettings& settings, const FLongVector& eye,
                                 const FLongVector& target, const FGeometryState& geometry,
                                 const FArctangentTable& table, FBackdropBand& band);

} // namespace Varnoth
