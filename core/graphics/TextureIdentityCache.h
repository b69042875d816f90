#pragma once

// Whether a texture shows anything: the renderer asks, per drawn primitive, whether the texels under its
// UV box are opaque, semi-transparent or all transparent, and keeps the answers until video memory
// changes.

#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"

#include <cstdint>
#include <unordered_map>

namespace Varnoth
{

// Class bits: some texel is opaque (a colour other than 0 without bit 15); some is semi-transparent (bit
// 15 set). 0: everything is transparent (colour 0).
inline constexpr std::uint8_t TextureClassOpaque = 1;
inline constexpr std::uint8_t TextureClassSemiTransparent = 2;
inline constexpr std::uint8_t TextureClassBoth = 3;

constexpr std::uint8_t ClassifyColour(std::uint16_t colour) noexcept
{
    return colour == 0 ? 0 : (colour & 0x8000u) != 0 ? TextureClassSemiTransparent : TextureClassOpaque;
}

// The class of the texels in the box from (u0, v0) to (u1, v1) widened by the margin. Paletted pages are
// first judged by their whole palette; where it holds both kinds, the box's texels decide, unless
// paletteOnly is set or the widened box leaves the page window (then 3).
std::uint8_t ClassifyTexels(const FVram& vram, const FTexturePage& page, const FClutPosition& clut,
                            std::uint8_t u0, std::uint8_t v0, std::uint8_t u1, std::uint8_t v1,
                            std::uint8_t margin, bool paletteOnly);

// Used by one thread (the renderer's), which must not write the followed memory meanwhile.
class FTextureIdentityCache
{
  public:
    // Follows the memory from now on; forgets every answer when it is another memory or was written since.
    void Follow(const FVram& vram);
    // The class of the texels under a key's UV box; 3 (cannot tell) before any Follow.
    std::uint8_t Classify(TextureKey key, std::uint8_t u0, std::uint8_t v0, std::uint8_t u1, std::uint8_t v1,
                          std::uint8_t margin, bool paletteOnly);

    std::size_t Size() const noexcept { return Classes.size(); }

  private:
    const FVram* Followed = nullptr;
    std::uint32_t Identity = 0;
    std::uint32_t WriteCount = 0;
    std::unordered_map<std::uint64_t, std::uint8_t> Classes;
};

} // namespace Varnoth
