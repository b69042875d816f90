#pragma once

// The field map archive's picture sections for fixtures: offset lists (a count, then as many offsets from
// the list's start), the sprite images and sprite image sets they hold, sprite image sections of sets, and
// TIM sections whose entries are runs of TIMs back to back. Hand-made lists with any count and offsets
// (repeated, overlapping, past the end) make the faulty ones.

#include "core/base/Bytes.h"
#include "core/field/FieldArchive.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth::Test
{

struct FSpriteImageSpec
{
    std::int16_t Width = 0; // in 16-bit units
    std::int16_t Height = 0;
    std::vector<std::uint16_t> Texels; // row by row, written as given (fewer than Width x Height for faults)
};

// An image of Width x Height texels counting up from `first`.
FSpriteImageSpec MakeSpriteImageSpec(std::int16_t width, std::int16_t height, std::uint16_t first);

// The image's bytes: width, height, texels.
FBytes WriteSpriteImage(const FSpriteImageSpec& image);

// The bytes after a list's count and its `count` offsets begin here.
constexpr std::uint32_t OffsetListBodyStart(std::uint32_t count) noexcept
{
    return 4 + 4 * count;
}

// A list of the given count word and offsets (as many as given, whatever the count says), then the body.
FBytes WriteRawOffsetList(std::uint32_t count, std::span<const std::uint32_t> offsets, FByteSpan body);

// A list whose entries lie back to back after the offsets, in order.
FBytes WriteOffsetList(std::span<const FBytes> entries);

// A sprite image set: a list of the images.
FBytes WriteSpriteImageSet(std::span<const FSpriteImageSpec> images);

// A sprite image section: a list of the sets, set k for sprite slot k.
FBytes WriteSpriteImageSection(std::span<const FBytes> sets);

// A TIM section: a list whose entry r holds the TIMs of runs[r] back to back.
FBytes WriteTimSection(std::span<const std::vector<FBytes>> runs);

// The archive images fuzz target's input: the 32 placements (x and y as 16-bit words, then a byte whose
// bit 0 says the slot's images are in the archive), a 32-bit length, the TIM section of that length, then
// the sprite image section. A short input reads as zeros and empty sections.
struct FFieldArchiveImagesFuzzInput
{
    std::array<FSpriteSlotPlacement, FieldSpriteSlotCount> Placements{};
    FByteSpan TimSection;
    FByteSpan SpriteImageSection;
};

FBytes
MakeFieldArchiveImagesFuzzInput(const std::array<FSpriteSlotPlacement, FieldSpriteSlotCount>& placements,
                                FByteSpan timSection, FByteSpan spriteImageSection);
FFieldArchiveImagesFuzzInput ReadFieldArchiveImagesFuzzInput(FByteSpan input);

} // namespace Varnoth::Test
