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

// A movie with sound, as the game's are laid out: before each frame's video sectors, the XA sound sectors
// of its fifteenth of a second (8-bit stereo at 37,800 Hz, 1,008 frames a sector: three sectors before
// odd frames and two before even ones, 2.5 on average), holding a sine of the frequency on both sides.
struct FSoundMovieSpec
{
    std::uint16_t Width = 32;
    std::uint16_t Height = 16;
    std::uint32_t Frames = 10;
    std::uint32_t FirstNumber = 1; // the number of the first frame; the others follow
    bool Sound = true;
    double Frequency = 630; // Hz
    double Amplitude = 12000;
    std::uint32_t Seed = 1;
    // The movie's frames end here, but the sectors go on with this many more sound sectors.
    std::uint32_t TrailingSoundSectors = 0;
    // Frame f (from 1; 0 for none) carries 64 bytes of 0xAB for its bitstream, which the decoder rejects.
    std::uint32_t FaultyFrame = 0;
};

std::uint32_t SoundMovieSectorCount(const FSoundMovieSpec& spec);
// Sectors numbered from firstLba.
FTestMovie MakeSoundMovie(const FSoundMovieSpec& spec, std::uint32_t firstLba = 0);

} // namespace Varnoth::Test
