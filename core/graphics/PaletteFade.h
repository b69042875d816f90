#pragma once

// The game's palette effects on 15-bit palettes (CLUTs): scaling towards black, blending towards another
// palette, and a fade with colour reduction and channel offsets. Colours are console colours: red in bits
// 0..4, green 5..9, blue 10..14, bit 15 semi-transparency; 0 is the transparent colour. Fade factors are
// 0..32 (32 = the whole way); a factor above 32 counts as 32.
//
// Each operation reads colour i of the source (and of the target) before it writes colour i of the
// destination, so the destination may be the source. Only as many colours as every span holds are
// processed.

#include <cstdint>
#include <span>

namespace Varnoth
{

// Each channel scaled by factor / 32; a non-zero colour never becomes the transparent 0 (it becomes 1),
// bit 15 is kept, and 0 stays 0.
void ScaleClutColours(std::span<const std::uint16_t> source, int factor,
                      std::span<std::uint16_t> destination) noexcept;

// Each channel moved towards the target's by factor / 32, in place in the colour word: a carry out of a
// channel lands in the lowest bit of the next, as in the game.
void BlendClutTowards(std::span<const std::uint16_t> source, std::span<const std::uint16_t> target,
                      int factor, std::span<std::uint16_t> destination) noexcept;

// The source reduced by mode (1 halves, 2 quarters, 3 greys each channel), offset per channel, then
// blended towards the target by factor / 32 with bit 15 set. A source colour 0 leaves the destination's
// colour as it was.
void FadeClutWithMode(std::span<const std::uint16_t> source, std::span<const std::uint16_t> target,
                      std::int32_t redOffset, std::int32_t greenOffset, std::uint16_t blueOffset,
                      std::int32_t mode, int factor, std::span<std::uint16_t> destination) noexcept;

} // namespace Varnoth
