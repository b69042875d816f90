// The backdrop band: interpolation between frames, the cut into screen quads (colour fills and the
// strip's tiles with their texture page and palette words), the texture regions a strip covers, and the
// band of a frame from the backdrop settings and the camera.
//
// Settings and bands come from scripts, mods and save states, so every member may hold any value: the
// strip's width reads as at least 1 where it divides, the colour depth as at most 2 (16-bit) where it
// shifts, the zoom's divisor (zoom + 256) goes through the console's division, and every row of tiles
// stops at its tile count.

#include "core/field/BackdropBand.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/FixedTransform.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{
namespace
{

constexpr std::int32_t ScreenWidth = 320;
constexpr std::int32_t ScreenHeight = 240;
constexpr std::int32_t ZoomOne = 256;        // zoom + 256 is the strip's divisor in 256ths
constexpr std::int32_t ScreenTiles = 8;      // tiles across the screen
constexpr std::int32_t SideTiles = 64;       // tiles right of the screen, and left of it
constexpr std::int32_t PageWords = 64;       // 16-bit words a texture page is wide
constexpr std::int32_t FarHorizonRows = 240; // a horizon further below the strip's height hides it

// The strip's period in texels; a width of 0 (possible from a save state) reads as 1.
std::int32_t StripWidth(const FBackdropSettings& settings) noexcept
{
    return std::max<std::int32_t>(settings.Width, 1);
}

// The colour depth as it shifts and masks: 0 4-bit, 1 8-bit, 2 16-bit; 3 reads as 16-bit.
std::uint32_t StripDepth(const FBackdropSettings& settings) noexcept
{
    return std::min<std::uint32_t>(settings.ColourDepth & 3u, 2u);
}

std::int32_t StripDivisor(const FBackdropBand& band) noexcept
{
    return Add32(band.Zoom, ZoomOne);
}

// The value's remainder by the width, 0 to width - 1.
std::int32_t WrapTexel(std::int32_t value, std::int32_t width) noexcept
{
    const std::int32_t r = ConsoleRemainder(value, width);
    return r < 0 ? r + width : r;
}

// lroundf: a float rounded half away from zero, kept in 32 bits.
std::int32_t RoundFloat(float value) noexcept
{
    return Wrap32(std::lround(value));
}

std::int32_t InterpolateValue(std::int32_t previous, std::int32_t current, float fraction) noexcept
{
    return RoundFloat(static_cast<float>(Sub32(current, previous)) * fraction + static_cast<float>(previous));
}

std::uint16_t PaletteWord(const FBackdropSettings& settings) noexcept
{
    return static_cast<std::uint16_t>(((settings.PaletteX >> 4) & 0x3F) | (settings.PaletteY << 6));
}

FBackdropQuad FillQuad(std::uint8_t kind, std::int32_t left, std::int32_t right, std::int32_t top,
                       std::int32_t bottom, const std::array<std::uint8_t, 3>& topColour,
                       const std::array<std::uint8_t, 3>& bottomColour) noexcept
{
    FBackdropQuad quad;
    quad.Kind = kind;
    quad.Vertices = {{{Wrap16(left), Wrap16(top)},
                      {Wrap16(right), Wrap16(top)},
                      {Wrap16(left), Wrap16(bottom)},
                      {Wrap16(right), Wrap16(bottom)}}};
    quad.Colours = {topColour, topColour, bottomColour, bottomColour};
    return quad;
}

// The colour fills: A above the strip, B at the horizon graded into C, C down to the screen's bottom.
void AppendFills(const FBackdropBand& band, std::int32_t left, std::int32_t right,
                 std::vector<FBackdropQuad>& quads)
{
    const FBackdropSettings& s = band.Settings;
    const std::int32_t horizon = Wrap16(band.Horizon);
    const std::int32_t ground = Wrap16(band.Ground);
    const std::int32_t d = horizon - s.Height;
    const std::int32_t m = std::min(d, ScreenHeight);
    if (d >= 0 && m > 0)
        quads.push_back(FillQuad(BackdropQuadFlat, left, right, 0, m, s.ColourA, s.ColourA));
    const std::int32_t u = ground - horizon <= FarHorizonRows ? ground : horizon + FarHorizonRows;
    if (u < 0)
        return;
    if (horizon < ScreenHeight)
        quads.push_back(FillQuad(BackdropQuadGraded, left, right, horizon, u, s.ColourB, s.ColourC));
    if (u <= ScreenHeight - 1)
        quads.push_back(FillQuad(BackdropQuadFlat, left, right, u, ScreenHeight, s.ColourC, s.ColourC));
}

} // namespace

FBackdropBand InterpolateBackdropBand(const FBackdropBand& previous, const FBackdropBand& current,
                                      float fraction) noexcept
{
    FBackdropBand band = current;
    if (previous.Active == 0 || current.Active == 0)
        return band;
    // The scroll takes the shorter way round the strip: a move of more than half a width goes the other
    // way across the strip's start.
    const std::int32_t w = StripWidth(current.Settings);
    std::int32_t g = ConsoleRemainder(Sub32(current.Scroll, previous.Scroll), w);
    if (g - w / 2 > 0)
        g -= w;
    else if (g < -(w / 2))
        g += w;
    band.Scroll = Add32(RoundFloat(static_cast<float>(g) * fraction), previous.Scroll);
    band.Horizon = InterpolateValue(previous.Horizon, current.Horizon, fraction);
    band.Ground = InterpolateValue(previous.Ground, current.Ground, fraction);
    band.Zoom = InterpolateValue(previous.Zoom, current.Zoom, fraction);
    return band;
}

bool TileBackdropRow(const FBackdropBand& band, std::int32_t stripHeight, std::int32_t rightEnd,
                     std::int32_t tiles, FBackdropCursor& cursor, std::vector<FBackdropQuad>& quads)
{
    const FBackdropSettings& s = band.Settings;
    const std::uint32_t depth = StripDepth(s);
    const std::uint32_t wordShift = 2 - depth; // texels a word: 1 << wordShift
    const std::int32_t width = StripWidth(s);
    const std::int32_t e = StripDivisor(band);
    const std::int32_t horizon = Wrap16(band.Horizon);
    const std::int32_t textureX = s.TextureX;
    const std::int32_t textureY = s.TextureY;
    // The strip's first texel inside its texture page.
    const std::int32_t pageTexel = ShiftLeft32(textureX % PageWords, wordShift);
    const std::int32_t texelMask = (256 >> depth) - 1;
    const std::uint16_t pageBits = static_cast<std::uint16_t>((depth << 7) | (((textureY >> 9) & 1) << 11) |
                                                              (((textureY / 256) & 1) << 4));
    const std::uint16_t clut = PaletteWord(s);
    const auto v0 = static_cast<std::uint8_t>(textureY & 0xFF);
    const auto v1 = static_cast<std::uint8_t>((textureY & 0xFF) + s.Height);

    for (std::int32_t k = 0; k < tiles; ++k)
    {
        if (cursor.X >= rightEnd)
            return true;
        const std::int32_t u = cursor.U;
        const std::int32_t t = Add32(pageTexel, u) & texelMask;
        std::int32_t span = std::min(256 - t, Sub32(width, u));
        std::int32_t screenWidth = ConsoleDivide(Mul32(span, 256), e);
        if (Add32(cursor.X, screenWidth) > rightEnd)
        {
            span = ConsoleDivide(Mul32(e, Sub32(rightEnd, cursor.X)), 256);
            screenWidth = Sub32(rightEnd, cursor.X);
        }

        FBackdropQuad quad;
        quad.Kind = BackdropQuadTextured;
        const std::int16_t x0 = Wrap16(cursor.X);
        const std::int16_t x1 = Wrap16(Add32(cursor.X, screenWidth));
        const std::int16_t y0 = Wrap16(horizon - stripHeight);
        const std::int16_t y1 = Wrap16(horizon);
        quad.Vertices = {{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}};
        const auto u0 = static_cast<std::uint8_t>(t);
        const auto u1 = static_cast<std::uint8_t>(Sub32(Add32(t, span), 1));
        quad.Texels = {{{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}}};
        const std::int32_t page =
            ConsoleDivide(Add32(ShiftRightArithmetic(u, wordShift), textureX), PageWords);
        quad.Texpage = static_cast<std::uint16_t>(pageBits | (page & 15));
        quad.Clut = clut;
        quads.push_back(quad);

        cursor.X = Add32(cursor.X, screenWidth);
        cursor.U = ConsoleRemainder(Add32(u, span), width);
    }
    return cursor.X >= rightEnd;
}

void TileBackdropBand(const FBackdropBand& band, std::int32_t left, std::int32_t right,
                      std::vector<FBackdropQuad>& quads)
{
    quads.clear();
    if (band.Active == 0)
        return;
    const FBackdropSettings& s = band.Settings;
    const std::int32_t width = StripWidth(s);
    const std::int32_t e = StripDivisor(band);
    // f: where the strip's screen width leaves the screen's centre; the strip's texel at the centre is
    // the scroll plus half a width.
    const std::int32_t f = Sub32(ScreenWidth, ConsoleDivide(Mul32(width, 256), e)) / 2;
    const std::int32_t u0 =
        WrapTexel(Wrap16(Sub32(Sub32(band.Scroll, ConsoleDivide(Mul32(band.Zoom, f), 256)), f)), width);
    const std::int32_t horizon = Wrap16(band.Horizon);
    const bool hidden = horizon < 0 || s.Height + FarHorizonRows < horizon;
    const std::int32_t stripHeight = hidden ? 0 : ConsoleDivide(Mul32(s.Height, 256), e);

    if (stripHeight > 0)
    {
        FBackdropCursor cursor{0, u0};
        const bool reached = TileBackdropRow(band, stripHeight, ScreenWidth, ScreenTiles, cursor, quads);
        if (s.TurnFactor != 0)
        {
            if (right > ScreenWidth)
            {
                if (!reached)
                {
                    const std::int32_t skipped =
                        ShiftRightArithmetic(Mul32(Sub32(ScreenWidth, cursor.X), e), 8);
                    cursor = {ScreenWidth, ConsoleRemainder(Add32(skipped, cursor.U), width)};
                }
                TileBackdropRow(band, stripHeight, right, SideTiles, cursor, quads);
            }
            if (left < 0)
            {
                // The texels left of the screen's first, rounded up.
                const std::int32_t back = ShiftRightArithmetic(Sub32(255, Mul32(left, e)), 8);
                FBackdropCursor side{
                    left, ConsoleRemainder(Add32(width, ConsoleRemainder(Sub32(u0, back), width)), width)};
                TileBackdropRow(band, stripHeight, 0, SideTiles, side, quads);
            }
        }
    }
    if ((s.Fills & 0xFF) != 0)
        AppendFills(band, left, right, quads);
    std::reverse(quads.begin(), quads.end());
}

void CollectImageTexturePages(const FBackdropSettings& settings, FUploadLog log,
                              std::vector<FTextureRegion>& regions)
{
    if (settings.Width == 0 || settings.Height == 0)
        return;
    const std::uint32_t depth = StripDepth(settings);
    const std::int32_t texelsPerWord = 4 >> depth;
    const std::int32_t words = (settings.Width + texelsPerWord - 1) / texelsPerWord;
    const FClutPosition clut = DecodeClutWord(PaletteWord(settings));
    const std::int32_t pageRow = settings.TextureY & 0x100;
    const std::int32_t x = settings.TextureX;
    for (std::int32_t column = (x / PageWords) * PageWords; column < x + words; column += PageWords)
    {
        FTexturePage page;
        page.X = column & 0x3FF;
        page.Y = pageRow;
        page.ColourDepth = static_cast<std::uint8_t>(depth);
        FUploadLog::RegionsInPage(log, EncodeTextureKey(page, clut), regions);
    }
}

void MakeFoggedSpriteDrawContext(const FBackdropSettings& settings, const FLongVector& eye,
                                 const FLongVector& target, const FGeometryState& geometry,
                                 const FArctangentTable& table, FBackdropBand& band)
{
    band.Active = 1;
    band.Settings = settings;
    const std::int32_t dx = Sub32(target.X, eye.X);
    const std::int32_t dy = Sub32(target.Y, eye.Y);
    const std::int32_t dz = Sub32(target.Z, eye.Z);
    const FShortVector n = NormalizeVectorShort({dx, 0, dz});
    const std::int32_t reach = Wrap16(settings.Horizon[2]);
    const std::int32_t height = Wrap16(settings.Horizon[1]);

    // The horizon: the point at the reach beyond the target, in the view's direction, at height h.
    const std::int32_t reachX = ConsoleDivide(Mul32(reach, n.X), 4096);
    const std::int32_t reachZ = ConsoleDivide(Mul32(reach, n.Z), 4096);
    const FShortVector horizonPoint{Wrap16(Add32(target.X, reachX)), Wrap16(height),
                                    Wrap16(Add32(target.Z, reachZ))};
    band.Horizon = ProjectToScreen(geometry, horizonPoint).ScreenY;

    if (settings.DistanceScale != 0)
    {
        const std::int32_t squared = Add32(Add32(Mul32(dx, dx), Mul32(dy, dy)), Mul32(dz, dz));
        const std::int32_t distance = SquareRootFixed(squared);
        const std::int32_t level =
            Wrap16(ConsoleDivide(Sub32(distance, settings.DistanceStart), settings.DistanceScale));
        band.Zoom = std::clamp(level, 0, ZoomOne);
    }

    // One turn of the view scrolls the strip by the turn factor's widths, the other way for a negative
    // reach.
    std::int32_t turns = settings.TurnFactor;
    if (settings.Horizon[2] < 0)
        turns = Neg32(turns);
    const std::int32_t angle = Atan2Fixed(dx, dz, table) & 0xFFF;
    band.Scroll = ConsoleDivide(Mul32(Mul32(turns, settings.Width), angle), 4096);

    // The ground: the same point drawn in by the ground scale, at the scaled height.
    const std::int32_t q = settings.GroundScale;
    const FShortVector groundPoint{Wrap16(Add32(target.X, ConsoleDivide(Mul32(reachX, q), 256))),
                                   Wrap16(ConsoleDivide(Mul32(q, height), 256)),
                                   Wrap16(Add32(target.Z, ConsoleDivide(Mul32(reachZ, q), 256)))};
    band.Ground = ProjectToScreen(geometry, groundPoint).ScreenY;
}

} // namespace Varnoth
