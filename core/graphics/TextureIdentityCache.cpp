/*
 * Judges a box of texels by OR-ing the class bits of the 16-bit colours it can show.
 * ClassifyTexels does that work and keeps no state; the cache class stores its results under one
 * 64-bit number packed from the call's arguments. Classify compares no write counts itself, so
 * Follow has to run again after the memory changes and before the next question, or old answers
 * come back.
 */
#include "core/graphics/TextureIdentityCache.h"

#include <bitset>

namespace Varnoth
{
namespace
{

// The cache key holds six bits of margin; answers for wider margins are worked out every time.
constexpr std::uint8_t CachedMarginLimit = 63;

// From the top: bit 63 paletteOnly, bits 57-62 margin, bits 32-56 the texture key, then one byte
// for each corner value. A margin of 64 would shift into bit 63 and pass for paletteOnly, so
// Classify must keep wider margins away from here.
std::uint64_t CacheKey(TextureKey key, std::uint8_t u0, std::uint8_t v0, std::uint8_t u1, std::uint8_t v1,
                       std::uint8_t margin, bool paletteOnly) noexcept
{
    return (std::uint64_t{paletteOnly} << 63) | (std::uint64_t{margin} << 57) |
           (std::uint64_t{key & 0x1FFFFFFu} << 32) | (std::uint64_t{u0} << 24) | (std::uint64_t{v0} << 16) |
           (std::uint64_t{u1} << 8) | std::uint64_t{v1};
}

} // namespace

std::uint8_t ClassifyTexels(const FVram& vram, const FTexturePage& page, const FClutPosition& clut,
                            std::uint8_t u0, std::uint8_t v0, std::uint8_t u1, std::uint8_t v1,
                            std::uint8_t margin, bool paletteOnly)
{
    // The bytes are widened to int before the arithmetic, so u0 = 2 with margin 3 gives left = -1
    // and fails the test below instead of wrapping to 255.
    const std::int32_t left = u0 - margin, right = u1 + margin;
    const std::int32_t top = v0 - margin, bottom = v1 + margin;
    const bool usable =
        left >= 0 && top >= 0 && right <= 255 && bottom <= 255 && left <= right && top <= bottom;

    if (page.ColourDepth == ColourDepthIndex4 || page.ColourDepth == ColourDepthIndex8)
    {
        const std::int32_t colours = page.ColourDepth == ColourDepthIndex4 ? 16 : 256;
        // Colour 0 adds no bit, so a palette of 0 and opaque colours gives 1 even when the box's
        // own texels all point at a 0 entry.
        std::uint8_t whole = 0;
        for (std::int32_t i = 0; i < colours; ++i)
            whole |= ClassifyColour(vram.ReadSampledUnit(clut.Y, clut.X + i));
        // The texels cannot show anything the palette lacks.
        if (whole != TextureClassBoth || paletteOnly || !usable)
            return whole;
        // Marking the indices first means that a palette entry is classified at most once, however
        // many texels share it.
        std::bitset<256> used;
        for (std::int32_t v = top; v <= bottom; ++v)
            for (std::int32_t u = left; u <= right; ++u)
                used.set(vram.ReadPageTexel(page, static_cast<std::uint16_t>(u), v) & 0xFF);
        std::uint8_t found = 0;
        for (std::int32_t i = 0; i < colours && found != TextureClassBoth; ++i)
            if (used.test(static_cast<std::size_t>(i)))
                found |= ClassifyColour(vram.ReadSampledUnit(clut.Y, clut.X + i));
        return found;
    }

    if (paletteOnly || !usable)
        return TextureClassBoth;
    std::uint8_t found = 0;
    for (std::int32_t v = top; v <= bottom && found != TextureClassBoth; ++v)
        for (std::int32_t u = left; u <= right && found != TextureClassBoth; ++u)
            found |= ClassifyColour(vram.ReadPageTexel(page, static_cast<std::uint16_t>(u), v));
    return found;
}

void FTextureIdentityCache::Follow(const FVram& vram)
{
    // The null test makes the first call take over the memory's counters even if they equal the
    // initial zeros. Only the pointer is kept, so the memory must outlive its use here.
    if (Followed == nullptr || vram.Identity != Identity || vram.WriteCount != WriteCount)
    {
        Classes.clear();
        Identity = vram.Identity;
        WriteCount = vram.WriteCount;
    }
    Followed = &vram;
}

std::uint8_t FTextureIdentityCache::Classify(TextureKey key, std::uint8_t u0, std::uint8_t v0,
                                             std::uint8_t u1, std::uint8_t v1, std::uint8_t margin,
                                             bool paletteOnly)
{
    if (Followed == nullptr)
        return TextureClassBoth;
    const auto classify = [&]
    {
        return ClassifyTexels(*Followed, DecodeTextureKeyPage(key), DecodeTextureKeyClut(key), u0, v0, u1, v1,
                              margin, paletteOnly);
    };
    if (margin > CachedMarginLimit)
        return classify();
    const std::uint64_t cacheKey = CacheKey(key, u0, v0, u1, v1, margin, paletteOnly);
    if (const auto it = Classes.find(cacheKey); it != Classes.end())
        return it->second;
    const std::uint8_t found = classify();
    Classes.emplace(cacheKey, found);
    return found;
}

} // namespace Varnoth
