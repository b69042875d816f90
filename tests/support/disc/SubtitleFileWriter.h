#pragma once

// Movie subtitle files for fixtures: 16 palette entries of 4 bytes, then each line's pixels as the game
// stores them (strips of 16 pixels from the line's offset, 8 bytes a row, the left pixel in the low four
// bits), with room for bytes between or after the lines.

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth::Test
{

using FSubtitlePalette = std::array<std::array<std::uint8_t, 4>, 16>;

struct FSubtitleLine
{
    std::int32_t Width = 16; // a multiple of 16
    std::int32_t Height = 1;
    std::vector<std::uint8_t> Indices; // Width x Height palette indices (0-15), row-major
    std::uint32_t GapBefore = 0;       // bytes of zeros before the line's strips
};

struct FSubtitleFile
{
    FBytes Bytes;
    std::vector<std::uint32_t> Offsets; // where each line's first strip starts
};

FSubtitleFile WriteSubtitleFile(const FSubtitlePalette& palette, std::span<const FSubtitleLine> lines);

} // namespace Varnoth::Test
