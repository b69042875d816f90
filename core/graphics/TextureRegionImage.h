#pragma once

// RGBA pictures of textures as they lie in video memory: a texture region of a page (4- or 8-bit through a
// palette, or 15-bit direct colour) read texel by texel with the console's transparency rule. Colour value
// 0 is the only transparent colour; a colour with the semi-transparency bit is opaque, or half transparent
// (alpha 128) in the translucent form; an index past the palette reads as colour 0.

#include "core/base/RgbaImage.h"
#include "core/graphics/TextureRegion.h"

#include <cstdint>
#include <span>

namespace Varnoth
{

class FVram;

// The region through the palette its key names (ReadKeyClut).
FRgbaImage ReadTextureRegionImage(const FVram& vram, const FTextureRegion& region);
// The same with alpha 128 for the colours with the semi-transparency bit.
FRgbaImage ReadTextureRegionImageTranslucent(const FVram& vram, const FTextureRegion& region);
// The region through a palette of the caller's (ignored for 15-bit pages).
FRgbaImage ReadTextureRegionImageWithClut(const FVram& vram, const FTextureRegion& region,
                                          std::span<const std::uint16_t> palette);
// The worker of the three. The origin and size are the region's wide ones when its wide width is not 0,
// else (U, V) and (Width, Height).
FRgbaImage ReadTextureRegionImageThroughPalette(const FVram& vram, const FTextureRegion& region,
                                                std::span<const std::uint16_t> palette, bool translucent);

} // namespace Varnoth
