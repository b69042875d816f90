/*
 * Checks the ADPCM block decoder against a second decoder written out in 64-bit arithmetic, then
 * checks the block cache against the block decoder. Blocks are built as separate filter, shift and
 * nibble values, packed into bytes for the code under test and read directly by the reference. Two
 * samples of history go in and out of every decode, so a test that runs several blocks in a row
 * has to carry them on in order. The last test decodes what the fixtures' encoder makes of a sine.
 */
#include "core/sound/SoundAdpcm.h"
#include "tests/support/sound/AdpcmWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A plain reading of the block format in 64-bit arithmetic: the nibble as a signed number times 4096,
// divided by 2^shift rounding down, plus the prediction rounded to the nearest 64th (halves up).
std::vector<std::int16_t> PlainDecode(const Support::FAdpcmBlock& block, FAdpcmHistory& history)
{
    static const int Positive[5] = {0, 60, 115, 98, 122};
    static const int Negative[5] = {0, 0, -52, -55, -60};
    // Filters 5 to 7 are read as 4, which also keeps the index inside the five entries of each
    // table.
    const int filter = std::min<int>(block.Filter & 7, 4);
    // Shifts 13 to 15 stand for 9: nibble 1 then gives 1 * 4096 / 512 = 8.
    const int shift = (block.Shift & 15) > 12 ? 9 : (block.Shift & 15);
    std::int64_t last = history.Last;
    std::int64_t secondToLast = history.SecondToLast;
    std::vector<std::int16_t> out;
    for (std::uint8_t nibble : block.Nibbles)
    {
        const std::int64_t value = nibble >= 8 ? nibble - 16 : nibble;
        // With a shift of at most 12 this division is exact: nibble 15 at shift 12 is -4096 / 4096
        // = -1.
        const auto raw = static_cast<std::int64_t>(std::floor(double(value * 4096) / double(1 << shift)));
        const double weighted = double(last * Positive[filter] + secondToLast * Negative[filter]);
        // Adding 32 before the floor rounds halves up. With filter 1, a last sample of 1 gives
        // floor(92 / 64) = 1 and one of -1 gives floor(-28 / 64) = -1, so both hold their value
        // under zero nibbles.
        const auto prediction = static_cast<std::int64_t>(std::floor((weighted + 32) / 64));
        const std::int64_t sample = std::clamp<std::int64_t>(raw + prediction, -32768, 32767);
        // The clamped sample, not the raw sum, feeds the next prediction, and the older value has
        // to move over before it is overwritten.
        secondToLast = last;
        last = sample;
        out.push_back(static_cast<std::int16_t>(sample));
    }
    history = {static_cast<std::int16_t>(last), static_cast<std::int16_t>(secondToLast)};
    return out;
}

std::vector<std::int16_t> Decode(const Support::FAdpcmBlock& block, FAdpcmHistory& history)
{
    // Left uninitialised, so the comparisons count on the decoder filling every sample.
    std::array<std::int16_t, SoundBlockSamples> out;
    DecodeAdpcmBlock(Support::WriteAdpcmBlock(block), history, out);
    return {out.begin(), out.end()};
}

Support::FAdpcmBlock Block(std::uint8_t filter, std::uint8_t shift, std::uint8_t nibble)
{
    Support::FAdpcmBlock block;
    block.Filter = filter;
    block.Shift = shift;
    block.Nibbles.fill(nibble);
    return block;
}

TEST(AdpcmDecode, SamplesOfSingleBlocks)
{
    struct FCase
    {
        const char* Name;
        Support::FAdpcmBlock Block;
        FAdpcmHistory History;
        std::int16_t First;
        std::int16_t Last;
    };
    const FCase cases[] = {
        {"shift 0 puts the nibble in the top bits", Block(0, 0, 7), {}, 0x7000, 0x7000},
        {"nibble 8 is -8", Block(0, 0, 8), {}, -0x8000, -0x8000},
        {"shift 12 leaves the nibble", Block(0, 12, 7), {}, 7, 7},
        {"a negative nibble shifts arithmetically", Block(0, 12, 15), {}, -1, -1},
        {"shifts 13 to 15 act as 9", Block(0, 13, 1), {}, 8, 8},
        {"shift 15 acts as 9", Block(0, 15, 15), {}, -8, -8},
        {"filter 1 rounds the prediction up from a half", Block(1, 12, 0), {1, 0}, 1, 1},
        {"filter 1 rounds a negative prediction down", Block(1, 12, 0), {-1, 0}, -1, -1},
        {"filter 4 clamps at the top", Block(4, 0, 7), {0x7000, 0}, 0x7FFF, 0x7FFF},
        {"filter 4 clamps at the bottom", Block(4, 0, 8), {-0x7000, 0}, -0x8000, -0x8000},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAdpcmHistory ours = c.History;
        FAdpcmHistory plain = c.History;
        const auto samples = Decode(c.Block, ours);
        EXPECT_EQ(samples, PlainDecode(c.Block, plain));
        EXPECT_EQ(ours, plain);
        EXPECT_EQ(samples.front(), c.First);
        EXPECT_EQ(samples.back(), c.Last);
    }
}

TEST(AdpcmDecode, FiltersFiveToSevenActAsFour)
{
    std::mt19937 random(5);
    for (std::uint8_t filter : {5, 6, 7})
    {
        auto blocks = Support::RandomAdpcmBlocks(random, 8, filter, 0, 12);
        // A history of two different non-zero samples brings both weights of the filter into play.
        FAdpcmHistory high{1200, -300};
        FAdpcmHistory four = high;
        for (auto& block : blocks)
        {
            Support::FAdpcmBlock asFour = block;
            asFour.Filter = 4;
            EXPECT_EQ(Decode(block, high), Decode(asFour, four)) << "filter " << int(filter);
        }
    }
}

TEST(AdpcmDecode, RandomBlocksMatchThePlainReadingWithHistoryCarried)
{
    std::mt19937 random(22);
    for (std::uint8_t filter = 0; filter < 8; ++filter)
    {
        SCOPED_TRACE(int(filter));
        const auto blocks = Support::RandomAdpcmBlocks(random, 64, filter, 0, 15);
        // Both histories run on through the blocks of one filter, so a mismatch would spread to
        // later blocks; the assertion ends the test at the first.
        FAdpcmHistory ours, plain;
        for (const auto& block : blocks)
            ASSERT_EQ(Decode(block, ours), PlainDecode(block, plain));
    }
}

// The cache must give what decoding gives for every block and history it is asked about: a block it holds
// with another history, a block that differs from one it holds in a single byte (any of the 16, as a
// rewrite of sound RAM leaves it), and, with far more keys than entries, blocks whose entry another key
// has taken over in between.
TEST(AdpcmBlockCache, GivesTheDecodersSamplesForEveryBlockAndHistory)
{
    std::mt19937 random(2024);
    const auto decoded = [](const FSoundBlock& block, FAdpcmHistory& history)
    {
        std::array<std::int16_t, SoundBlockSamples> out;
        DecodeAdpcmBlock(block, history, out);
        return out;
    };
    auto cache = std::make_unique<FAdpcmBlockCache>();
    // The history comes in by value, so the caller's table keeps its entries while the cache
    // updates the copy. An ASSERT here leaves only this lambda; the loops around it go on.
    const auto check = [&](const FSoundBlock& block, FAdpcmHistory history, const char* what)
    {
        FAdpcmHistory expected = history;
        std::array<std::int16_t, SoundBlockSamples> out{};
        cache->Decode(block, history, out);
        ASSERT_EQ(out, decoded(block, expected)) << what;
        ASSERT_EQ(history, expected) << what;
    };

    std::vector<FSoundBlock> blocks;
    for (std::uint8_t filter = 0; filter < 8; ++filter)
        for (const auto& block : Support::RandomAdpcmBlocks(random, 8, filter, 0, 15))
            blocks.push_back(Support::WriteAdpcmBlock(block));
    // Swapped pairs such as 1200, -300 and -300, 1200 would be confused by a key that ignores the
    // order of the two samples.
    const FAdpcmHistory histories[] = {{}, {1200, -300}, {-300, 1200}, {0x7FFF, -0x8000}, {1, 0}, {0, 1}};
    for (int round = 0; round < 2; ++round) // the second round finds them all held
        for (const FSoundBlock& block : blocks)
            for (const FAdpcmHistory& history : histories)
                check(block, history, "a block held with this and other histories");
    for (const FSoundBlock& block : blocks)
        for (std::size_t at = 0; at < SoundBlockBytes; ++at)
        {
            FSoundBlock changed = block;
            // Flipping one bit always changes the byte, which replacing it with a random value
            // would not.
            changed[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            check(changed, histories[1], "one byte rewritten");
            check(block, histories[1], "and back");
        }
    // Blocks held before, asked for again after many more keys than the cache has entries.
    std::vector<FSoundBlock> many;
    for (const auto& block : Support::RandomAdpcmBlocks(random, 4000, 2, 0, 12))
        many.push_back(Support::WriteAdpcmBlock(block));
    for (int round = 0; round < 3; ++round)
    {
        for (std::size_t b = 0; b < 4; ++b)
            check(blocks[b], histories[2], "a block asked for again");
        for (const FSoundBlock& block : many)
            check(block, {static_cast<std::int16_t>(random()), static_cast<std::int16_t>(random())},
                  "blocks that take entries over");
    }
}

TEST(AdpcmEncoder, ReproducesAWaveformClosely)
{
    // The plain encoder the fixtures use: a sine decodes back within a few percent of its amplitude.
    std::vector<std::int16_t> wave(28 * 20);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] =
            static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * 3.14159265358979 * double(i) / 50)));
    const auto blocks = Support::EncodeAdpcm(wave);
    ASSERT_EQ(blocks.size(), 20u);
    // One history serves all 20 blocks, since each block predicts from the end of the one before.
    FAdpcmHistory history;
    std::size_t i = 0;
    // The bound of 400 is about 3.3 percent of the amplitude 12000. The index moves on inside the
    // check, so the message takes 1 off to name the sample compared.
    for (const auto& block : blocks)
        for (std::int16_t sample : Decode(block, history))
            EXPECT_NEAR(sample, wave[i++], 400) << "sample " << i - 1;
}

} // namespace
} // namespace Varnoth
