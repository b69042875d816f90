// Recolouring palettes and indexed pictures.
//
// The arithmetic is plain IEEE doubles with no fused multiply-adds (the library builds with
// -ffp-contract=off), so a colour recolours to the same result on every build and machine.

#include "core/formats/PaletteRecolour.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace Varnoth
{

namespace
{

constexpr double OneThirtyFirst = 1.0 / 31.0; // the double nearest 1/31
constexpr double OneSixth = 1.0 / 6.0;        // the double nearest 1/6
constexpr double RecolourHue = 17.0 / 24.0;   // 255 degrees, a dark blue-violet
constexpr double RecolourScale = 0.62;        // saturation and value are both scaled by this

constexpr std::uint16_t ColourBits = 0x7FFF;
constexpr std::uint16_t SemiTransparentBit = 0x8000;

double Clamp01(double v) noexcept
{
    // NaN falls to 0 as well.
    return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}

std::uint16_t ToFiveBits(double component) noexcept
{
    return static_cast<std::uint16_t>(RoundToInt32(Clamp01(component) * 31.0));
}

// The fixed recolour: hue to 17/24 of a turn, saturation and value scaled, bit 15 of the colour kept. It is
// applied whether or not the colour is a target; callers decide that.
std::uint16_t RecolourTransform(std::uint16_t colour) noexcept
{
    FHsv hsv = Rgb15ToHsv(colour);
    hsv.Hue = RecolourHue;
    hsv.Saturation = hsv.Saturation * RecolourScale;
    hsv.Value = hsv.Value * RecolourScale;
    return static_cast<std::uint16_t>(HsvToRgb15(hsv) | (colour & SemiTransparentBit));
}

std::uint8_t ByteOrZero(FByteSpan bytes, std::uint64_t position) noexcept
{
    return position < bytes.size() ? bytes[static_cast<std::size_t>(position)] : std::uint8_t{0};
}

std::uint16_t WordOrZero(FByteSpan bytes, std::uint64_t position) noexcept
{
    return static_cast<std::uint16_t>(ByteOrZero(bytes, position) | (ByteOrZero(bytes, position + 1) << 8));
}

std::uint32_t LongOrZero(FByteSpan bytes, std::uint64_t position) noexcept
{
    return static_cast<std::uint32_t>(WordOrZero(bytes, position)) |
           (static_cast<std::uint32_t>(WordOrZero(bytes, position + 2)) << 16);
}

void StoreByteIfInside(std::span<std::uint8_t> bytes, std::uint64_t position, std::uint8_t value) noexcept
{
    if (position < bytes.size())
        bytes[static_cast<std::size_t>(position)] = value;
}

std::int32_t SquaredDistance(std::uint16_t a, std::uint16_t b) noexcept
{
    std::int32_t sum = 0;
    for (int shift = 0; shift < 15; shift += 5)
    {
        const std::int32_t d =
            static_cast<std::int32_t>((a >> shift) & 31) - static_cast<std::int32_t>((b >> shift) & 31);
        sum += d * d;
    }
    return sum;
}

} // namespace

FHsv Rgb15ToHsv(std::uint16_t colour) noexcept
{
    const double r = static_cast<double>(colour & 31) * OneThirtyFirst;
    const double g = static_cast<double>((colour >> 5) & 31) * OneThirtyFirst;
    const double b = static_cast<double>((colour >> 10) & 31) * OneThirtyFirst;
    const double v = std::max({r, g, b});
    const double d = v - std::min({r, g, b});
    FHsv hsv;
    hsv.Value = v;
    hsv.Saturation = v > 0.0 ? d / v : 0.0;
    if (d == 0.0)
        return hsv;
    double h = 0.0;
    if (v == r)
        h = (g - b) / d;
    else if (v == g)
        h = (b - r) / d + 2.0;
    else
        h = (r - g) / d + 4.0;
    h = h * OneSixth;
    if (h < 0.0)
        h = h + 1.0;
    hsv.Hue = h;
    return hsv;
}

std::uint16_t HsvToRgb15(const FHsv& hsv) noexcept
{
    const double h = hsv.Hue;
    const double s = hsv.Saturation;
    const double v = hsv.Value;
    const double x = h * 6.0;
    const double i = std::floor(x);
    const double f = x - i;
    // The sector is i modulo 6 taken as 0 to 5; a hue that is not a finite number takes sector 0.
    int sector = 0;
    if (std::isfinite(i))
    {
        double m = std::fmod(i, 6.0);
        if (m < 0.0)
            m = m + 6.0;
        sector = static_cast<int>(m) % 6;
    }
    const double p = (1.0 - s) * v;
    const double q = (1.0 - s * f) * v;
    const double t = (1.0 - (1.0 - f) * s) * v;
    const double sectors[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const double r = sectors[sector][0];
    const double g = sectors[sector][1];
    const double b = sectors[sector][2];
    return static_cast<std::uint16_t>(ToFiveBits(r) + 32 * ToFiveBits(g) + 1024 * ToFiveBits(b));
}

bool IsRecolourTarget(std::uint16_t colour) noexcept
{
    const FHsv c = Rgb15ToHsv(colour);
    const bool saturatedOrange = c.Hue >= 0.02 && c.Hue <= 0.12 && c.Saturation >= 0.55 && c.Value > 0.05;
    const bool darkRed =
        c.Hue < 0.02 && c.Saturation >= 0.45 && c.Saturation < 0.75 && c.Value > 0.05 && c.Value < 0.5;
    return saturatedOrange || darkRed;
}

std::uint16_t RecolourColour(std::uint16_t colour) noexcept
{
    if ((colour & ColourBits) == 0 || !IsRecolourTarget(colour))
        return colour;
    return RecolourTransform(colour);
}

void RecolourPaletteSection(std::uint32_t limit, FByteSpan source,
                            std::span<std::uint8_t> destination) noexcept
{
    if (limit < 20)
        return;
    const std::uint64_t start = LongOrZero(source, 12);
    const std::uint64_t end = std::min<std::uint64_t>(limit, LongOrZero(source, 16));
    if (start + 4 > end || WordOrZero(source, start) == 0)
        return;
    // Past both the source and the destination every colour reads as 0, which recolours to itself and
    // could not be written anyway, so the walk stops there.
    const std::uint64_t data = std::max<std::uint64_t>(source.size(), destination.size());
    for (std::uint64_t p = start + 4; p + 2 <= end && p < data; p += 2)
    {
        const std::uint16_t colour = RecolourColour(WordOrZero(source, p));
        StoreByteIfInside(destination, p, static_cast<std::uint8_t>(colour));
        StoreByteIfInside(destination, p + 1, static_cast<std::uint8_t>(colour >> 8));
    }
}

void RecolourSpriteFilePalettes(std::vector<std::uint8_t>& file) noexcept
{
    const auto limit = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(file.size(), std::numeric_limits<std::uint32_t>::max()));
    RecolourPaletteSection(limit, file, file);
}

void RecolourIndexedPixels(std::span<std::uint8_t> pixels, std::int32_t width, std::int32_t height,
                           std::int32_t bits, std::span<std::uint16_t> palette)
{
    if (width < 1 || height < 1 || (bits != 4 && bits != 8))
        return;
    // A 4-bit row of odd width would share its last byte with the next row's first pixel.
    if (bits == 4 && width % 2 != 0)
        return;
    const std::uint64_t w = static_cast<std::uint64_t>(width);
    const std::uint64_t h = static_cast<std::uint64_t>(height);
    const std::uint64_t rowBytes = bits == 4 ? w / 2 : w;
    if (pixels.size() / rowBytes < h)
        return;
    const std::size_t count = static_cast<std::size_t>(w * h);
    const std::size_t paletteSize = palette.size();

    const auto at = [w](std::uint64_t x, std::uint64_t y) { return static_cast<std::size_t>(y * w + x); };
    const auto indexOf = [&](std::uint64_t x, std::uint64_t y) -> std::uint32_t
    {
        if (bits == 8)
            return pixels[static_cast<std::size_t>(y * rowBytes + x)];
        const std::uint8_t byte = pixels[static_cast<std::size_t>(y * rowBytes + x / 2)];
        return (x & 1) != 0 ? byte >> 4 : byte & 0x0F;
    };
    // The pixel's colour through the palette; the palette is not changed before pass 4, so in passes 1-3
    // this is the colour on entry. An index past the palette gives 0.
    const auto pixelColour = [&](std::uint64_t x, std::uint64_t y) -> std::uint16_t
    {
        const std::uint32_t index = indexOf(x, y);
        return index < paletteSize ? palette[index] : std::uint16_t{0};
    };
    const auto isLow = [h](std::uint64_t y) { return y * 48 >= h * 26; };

    std::vector<std::uint8_t> pale(count, 0);
    std::vector<std::uint8_t> target(count, 0);
    std::vector<std::uint16_t> wanted(count, 0);
    // Indices never pass 255, so the counts of entries beyond it would stay 0 and decide nothing.
    const std::size_t counted = std::min<std::size_t>(paletteSize, 256);
    std::vector<std::uint64_t> kept(counted, 0);
    std::vector<std::uint64_t> changed(counted, 0);

    const auto paleAbove = [&](std::uint64_t x, std::uint64_t y)
    { return (y > 0 && pale[at(x, y - 1)] != 0) || (y > 1 && pale[at(x, y - 2)] != 0); };
    // A highlight's lower edge: in the picture's lower part, a bright pixel below pale ones is spared.
    const auto spared = [&](std::uint64_t x, std::uint64_t y, const FHsv& c)
    { return isLow(y) && c.Value >= 0.65 && paleAbove(x, y); };

    // 1. Pale pixels, and the slightly more saturated ones that continue a pale run downwards.
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x)
        {
            const FHsv c = Rgb15ToHsv(pixelColour(x, y));
            const bool isPale = (c.Saturation < 0.45 && c.Value > 0.55) ||
                                (c.Saturation < 0.55 && c.Value > 0.55 && paleAbove(x, y));
            pale[at(x, y)] = isPale ? 1 : 0;
        }

    // 2. Target pixels.
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x)
        {
            const std::uint16_t colour = pixelColour(x, y);
            const bool isTarget = IsRecolourTarget(colour) && !spared(x, y, Rgb15ToHsv(colour));
            target[at(x, y)] = isTarget ? 1 : 0;
        }

    // 3. The colour each pixel should end up with: targets and the less saturated oranges beside them are
    // recoloured, everything else keeps its colour.
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x)
        {
            const std::uint16_t colour = pixelColour(x, y);
            std::uint16_t out = colour;
            if (target[at(x, y)] != 0)
            {
                out = RecolourTransform(colour);
            }
            else
            {
                const FHsv c = Rgb15ToHsv(colour);
                const bool orange = c.Hue >= 0.02 && c.Hue <= 0.12 && c.Saturation >= 0.35 && c.Value > 0.05;
                if (orange && !spared(x, y, c))
                {
                    const bool besideTarget =
                        (x > 0 && target[at(x - 1, y)] != 0) || (x + 1 < w && target[at(x + 1, y)] != 0) ||
                        (y > 0 && target[at(x, y - 1)] != 0) || (y + 1 < h && target[at(x, y + 1)] != 0);
                    if (besideTarget)
                        out = RecolourTransform(colour);
                }
            }
            wanted[at(x, y)] = out;
        }

    // 4. An entry most of whose pixels want another colour is recoloured as a whole.
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x)
        {
            const std::uint32_t index = indexOf(x, y);
            if (index >= paletteSize)
                continue;
            if (wanted[at(x, y)] == palette[index])
                ++kept[index];
            else
                ++changed[index];
        }
    for (std::size_t i = 0; i < counted; ++i)
        if (kept[i] < changed[i])
            palette[i] = RecolourTransform(palette[i]);

    // 5. The pixels the palette still gets wrong take the nearest entry other than 0 (transparent) instead.
    if (paletteSize <= 1)
        return;
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x)
        {
            const std::uint32_t index = indexOf(x, y);
            const std::uint16_t out = wanted[at(x, y)];
            if (index >= paletteSize || out == palette[index] || (out & ColourBits) == 0)
                continue;
            std::size_t best = 0;
            std::int32_t bestDistance = std::numeric_limits<std::int32_t>::max();
            for (std::size_t j = 1; j < paletteSize; ++j)
            {
                if ((palette[j] & ColourBits) == 0)
                    continue;
                const std::int32_t distance = SquaredDistance(palette[j], out);
                if (distance < bestDistance)
                {
                    best = j;
                    bestDistance = distance;
                }
            }
            if (best == 0)
                continue;
            if (bits == 8)
            {
                pixels[static_cast<std::size_t>(y * rowBytes + x)] = static_cast<std::uint8_t>(best);
            }
            else
            {
                std::uint8_t& byte = pixels[static_cast<std::size_t>(y * rowBytes + x / 2)];
                byte = (x & 1) != 0 ? static_cast<std::uint8_t>((byte & 0x0F) | (best << 4))
                                    : static_cast<std::uint8_t>((byte & 0xF0) | best);
            }
        }
}

void RecolourIndexedImage(FTimImage& image)
{
    if ((image.PixelMode != 4 && image.PixelMode != 8) || !image.Clut)
        return;
    FVramImage& picture = image.Picture;
    if (picture.Width < 1 || picture.Height < 1)
        return;
    std::vector<std::uint8_t> bytes(picture.Units.size() * 2);
    for (std::size_t k = 0; k < picture.Units.size(); ++k)
        StoreU16Le(bytes.data() + 2 * k, picture.Units[k]);
    std::vector<std::uint16_t>& clut = image.Clut->Units;
    const std::size_t colours = std::min<std::size_t>(image.PixelMode == 4 ? 16 : 256, clut.size());
    const std::int32_t width = std::int32_t{picture.Width} * 16 / image.PixelMode;
    RecolourIndexedPixels(bytes, width, picture.Height, image.PixelMode,
                          std::span<std::uint16_t>(clut.data(), colours));
    for (std::size_t k = 0; k < picture.Units.size(); ++k)
        picture.Units[k] = LoadU16Le(bytes.data() + 2 * k);
}

} // namespace Varnoth
