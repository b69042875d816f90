#pragma once

// Movie fixtures: the block transform written as its formula (64-bit sums, one product at a time) for the
// fast one to be held against, blocks of codes such as a movie encoder makes of a picture, and whole movies
// of raw sectors made of them.

#include "core/base/Bytes.h"
#include "tests/support/formats/BitstreamEncoder.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth::Test
{

// out(y, x) = clamp((sum over v of M(v, y) T(v, x) + 2^27) >> 28), T(v, x) = sum over u of F(v, u) M(u, x).
std::array<std::int16_t, 64> ReferenceInverseDct(std::span<const std::int16_t, 64> coefficients,
                                                 const std::array<std::int16_t, 64>& matrix);

// `count` blocks for a frame of that quantiser, as a movie encoder makes them of a picture: a DC level that
// drifts from block to block and a few coefficients, mostly near the start of the zigzag, some of them
// escapes. Every dequantised coefficient stays within -1,024..1,023 and the samples within the 8-bit
// range.
std::vector<FCodedBlock> MakeMovieBlocks(std::size_t count, std::uint8_t quantiser, std::uint32_t seed);

struct FTestMovie
{
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    FBytes Sectors; // raw 2,352-byte sectors, video only
    std::vector<FBytes> Bitstreams;
    std::vector<std::uint8_t> Quantisers;
};

// A movie of `frames` frames numbered from 1, quantisers cycling through 1 to 8.
FTestMovie MakeTestMovie(std::uint16_t width, std::uint16_t height, std::uint32_t frames, std::uint32_t seed);

} // namespace Varnoth::Test
