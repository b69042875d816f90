#include "tests/support/sound/MovieFixtures.h"

#include "core/base/ConsoleMath.h"
#include "core/sound/MdecPicture.h"
#include "tests/support/formats/MovieWriter.h"

#include <algorithm>
#include <random>

namespace Varnoth::Test
{

std::array<std::int16_t, 64> ReferenceInverseDct(std::span<const std::int16_t, 64> coefficients,
                                                 const std::array<std::int16_t, 64>& matrix)
{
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
            out[y * 8 + x] = static_cast<std::int16_t>(Clamp<std::int64_t>(
                ShiftRightArithmetic64(sum + (std::int64_t{1} << 27), 28), -0x8000, 0x7FFF));
        }
    return out;
}

std::vector<FCodedBlock> MakeMovieBlocks(std::size_t count, std::uint8_t quantiser, std::uint32_t seed)
{
    const auto& table = GetMdecTables().LumaQuantization;
    const int scale = std::max(1, int{quantiser});
    std::mt19937 random(seed);
    std::vector<FCodedBlock> blocks(count);
    int dc = 0;
    for (FCodedBlock& block : blocks)
    {
        // The DC level drifts, as neighbouring blocks of a picture do; a sample is a quarter of it.
        dc = Clamp(dc + static_cast<int>(random() % 41) - 20, -300, 300);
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

FTestMovie MakeTestMovie(std::uint16_t width, std::uint16_t height, std::uint32_t frames, std::uint32_t seed)
{
    FTestMovie movie;
    movie.Width = width;
    movie.Height = height;
    FMovieStreamWriter writer;
    const std::size_t blocks = std::size_t{width} / 16 * (height / 16) * 6;
    for (std::uint32_t f = 0; f < frames; ++f)
    {
        FFrameEncoding encoding;
        encoding.Quantiser = static_cast<std::uint8_t>(1 + f % 8);
        const FBytes bitstream =
            EncodeMovieFrame(MakeMovieBlocks(blocks, encoding.Quantiser, seed + f), encoding);
        writer.AddVideoFrame(f + 1, width, height, bitstream);
        movie.Bitstreams.push_back(bitstream);
        movie.Quantisers.push_back(encoding.Quantiser);
    }
    movie.Sectors = writer.Bytes();
    return movie;
}

} // namespace Varnoth::Test
