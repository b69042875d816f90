/*
 * Computes a slow, exact inverse transform and generates movies from a seed. MakeMovieBlocks draws
 * the blocks of one frame, AddTestFrame encodes them and records the bitstream and quantiser
 * beside the sectors, and the two movie makers call it frame by frame. Entry f of Bitstreams and
 * of Quantisers therefore belongs to the frame at index f, whatever number the frame carries.
 */
#include "tests/support/sound/MovieFixtures.h"

#include "core/base/ConsoleMath.h"
#include "core/sound/MdecPicture.h"
#include "tests/support/formats/MovieWriter.h"
#include "tests/support/formats/XaWriter.h"

#include <algorithm>
#include <random>

namespace Varnoth::Test
{

std::array<std::int16_t, 64> ReferenceInverseDct(std::span<const std::int16_t, 64> coefficients,
                                                 const std::array<std::int16_t, 64>& matrix)
{
    // The first pass is kept unrounded, so rounding happens once, at the end. Eight 16-bit
    // products stay within 2^33 and the second pass within 2^51, so 64 bits cannot overflow.
    std::int64_t first[8][8];
    for (int v = 0; v < 8; ++v)
        for (int x = 0; x < 8; ++x)
        {
            std::int64_t sum = 0;
            for (int u = 0; u < 8; ++u)
                sum += std::int64_t{coefficients[v * 8 + u]} * matrix[u * 8 + x];
            first[v][x] = sum;
        }
    std::array<std::int16_t, 64> out{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            std::int64_t sum = 0;
            for (int v = 0; v < 8; ++v)
                sum += std::int64_t{matrix[v * 8 + y]} * first[v][x];
            // Adding 2^27, half of the divisor 2^28, rounds to nearest with halves going up: a sum
            // of 3 x 2^27 gives 2.
            out[y * 8 + x] = static_cast<std::int16_t>(Clamp<std::int64_t>(
                ShiftRightArithmetic64(sum + (std::int64_t{1} << 27), 28), -0x8000, 0x7FFF));
        }
    return out;
}

std::vector<FCodedBlock> MakeMovieBlocks(std::size_t count, std::uint8_t quantiser, std::uint32_t seed)
{
    const auto& table = GetMdecTables().LumaQuantization;
    // A quantiser of 0 counts as 1 here, which keeps it from making step 0 and the division below
    // fail.
    const int scale = std::max(1, int{quantiser});
    // The generator's sequence is fixed by the C++ standard, so a seed gives the same blocks
    // everywhere; adding or reordering a draw changes the blocks after it.
    std::mt19937 random(seed);
    std::vector<FCodedBlock> blocks(count);
    int dc = 0;
    for (FCodedBlock& block : blocks)
    {
        // The DC level drifts, as neighbouring blocks of a picture do; a sample is a quarter of it.
        dc = Clamp(dc + static_cast<int>(random() % 41) - 20, -300, 300);
        // Ten-bit two's complement: -20 becomes 0x3EC. The limit of 300 also keeps the level clear
        // of 0x1FF, which the reference decoder does not take as a first word.
        block.Dc = static_cast<std::uint16_t>(dc & 0x3FF);
        // The coefficients' dequantised magnitudes add up to at most 200, so that they move a sample by
        // at most about 50 of its 8-bit levels.
        int budget = 200;
        const int coefficients = static_cast<int>(random() % 12);
        int position = 0;
        for (int i = 0; i < coefficients; ++i)
        {
            FCoefficient c;
            c.Run = static_cast<std::uint8_t>(random() % 5 == 0 ? random() % 10 : random() % 2);
            if (position + c.Run + 1 > 63)
                break;
            position += c.Run + 1;
            const int step = table[position] * scale; // eight times the dequantised value of level 1
            // With a budget of 200, a table entry of 16 and scale 2, step is 32 and the largest
            // level 50; a level of 3 then costs (96 + 4) / 8 = 12 and leaves 188. The budget
            // cannot go below 0.
            const int largest = std::min(1023, budget) * 8 / step;
            if (largest < 1)
                break;
            const int magnitude = random() % 6 == 0 ? 1 + static_cast<int>(random() % largest)
                                                    : 1 + static_cast<int>(random() % std::min(largest, 3));
            budget -= (magnitude * step + 4) / 8;
            c.Level = static_cast<std::int16_t>(random() % 2 ? -magnitude : magnitude);
            c.ForceEscape = random() % 16 == 0;
            block.Coefficients.push_back(c);
        }
    }
    return blocks;
}

namespace
{

// Frame f (from 0) of a test movie, added to the writer and the movie's record.
void AddTestFrame(FTestMovie& movie, FMovieStreamWriter& writer, std::uint32_t f, std::uint32_t number,
                  std::uint32_t seed)
{
    // Six blocks to each 16 x 16 square: 32 x 16 pixels give 12.
    const std::size_t blocks = std::size_t{movie.Width} / 16 * (movie.Height / 16) * 6;
    FFrameEncoding encoding;
    encoding.Quantiser = static_cast<std::uint8_t>(1 + f % 8);
    const FBytes bitstream =
        EncodeMovieFrame(MakeMovieBlocks(blocks, encoding.Quantiser, seed + f), encoding);
    writer.AddVideoFrame(number, movie.Width, movie.Height, bitstream);
    movie.Bitstreams.push_back(bitstream);
    movie.Quantisers.push_back(encoding.Quantiser);
}

constexpr std::uint8_t EightBitStereo = 0x11;

} // namespace

FTestMovie MakeTestMovie(std::uint16_t width, std::uint16_t height, std::uint32_t frames, std::uint32_t seed)
{
    FTestMovie movie;
    movie.Width = width;
    movie.Height = height;
    FMovieStreamWriter writer;
    for (std::uint32_t f = 0; f < frames; ++f)
        AddTestFrame(movie, writer, f, f + 1, seed);
    movie.Sectors = writer.Bytes();
    return movie;
}

FTestMovie MakeSoundMovie(const FSoundMovieSpec& spec, std::uint32_t firstLba)
{
    FTestMovie movie;
    movie.Width = spec.Width;
    movie.Height = spec.Height;
    FMovieStreamWriter writer(firstLba);
    // Counts on across calls, so the sine runs unbroken from one sector to the next, over the
    // video between them.
    std::uint64_t soundFrame = 0;
    const auto addSound = [&](std::uint32_t sectors)
    {
        for (std::uint32_t s = 0; s < sectors && spec.Sound; ++s)
        {
            writer.AddSoundSector(SineXaSoundGroups(soundFrame, spec.Frequency, spec.Amplitude),
                                  EightBitStereo);
            soundFrame += XaEightBitStereoFrames;
        }
    };
    for (std::uint32_t f = 0; f < spec.Frames; ++f)
    {
        // f counts from 0, so even values are the odd-numbered frames of a movie that starts at 1.
        // Ten frames get 25 sectors, or 25,200 sound frames, which is ten fifteenths of a second
        // at 37,800 Hz.
        addSound(f % 2 == 0 ? 3 : 2);
        if (f + 1 == spec.FaultyFrame)
        {
            // The faulty frame keeps its sound and its entries in both lists, with quantiser 0, so
            // later frames stay at their own index.
            const FBytes faulty(64, 0xAB);
            writer.AddVideoFrame(spec.FirstNumber + f, movie.Width, movie.Height, faulty);
            movie.Bitstreams.push_back(faulty);
            movie.Quantisers.push_back(0);
            continue;
        }
        AddTestFrame(movie, writer, f, spec.FirstNumber + f, spec.Seed);
    }
    addSound(spec.TrailingSoundSectors);
    movie.Sectors = writer.Bytes();
    return movie;
}

std::uint32_t SoundMovieSectorCount(const FSoundMovieSpec& spec)
{
    // Building the whole movie keeps the count in step with MakeSoundMovie, at the cost of
    // encoding every frame.
    return static_cast<std::uint32_t>(MakeSoundMovie(spec).Sectors.size() / CdRawSectorBytes);
}

} // namespace Varnoth::Test
