/*
 * Packs ADPCM fields into sound blocks and searches for the fields that best reproduce a waveform.
 * The encoder tries each allowed filter and shift on 28 samples at a time, keeps the candidate
 * with the least squared error, and runs the real decoder over it to get the history for the next
 * block. Blocks therefore depend on those before them and must be encoded in order. The loop
 * encoder repeats that whole pass until the history at the end equals the one at the start.
 */
#include "tests/support/sound/AdpcmWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Varnoth::Test
{

FSoundBlock WriteAdpcmBlock(const FAdpcmBlock& block)
{
    FSoundBlock out{};
    // Filter 3 with shift 5 gives 0x35. The masks keep an oversized value out of the neighbouring
    // field.
    out[0] = static_cast<std::uint8_t>(((block.Filter & 7) << 4) | (block.Shift & 0xF));
    out[1] = block.Flags;
    // Even samples go to the low half of a byte, odd ones to the high half. The OR relies on the
    // block starting as zeros.
    for (std::size_t i = 0; i < SoundBlockSamples; ++i)
        out[2 + i / 2] |= static_cast<std::uint8_t>((block.Nibbles[i] & 0xF) << ((i & 1) * 4));
    return out;
}

FBytes WriteAdpcmBlocks(std::span<const FAdpcmBlock> blocks)
{
    FBytes out;
    out.reserve(blocks.size() * SoundBlockBytes);
    for (const FAdpcmBlock& block : blocks)
    {
        const FSoundBlock bytes = WriteAdpcmBlock(block);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

namespace
{

// One block's nibbles for a filter and shift, quantising each sample against the decoder's own
// prediction; returns the squared error.
double QuantiseBlock(std::span<const std::int16_t, SoundBlockSamples> target, unsigned filter, unsigned shift,
                     FAdpcmHistory history, std::array<std::uint8_t, SoundBlockSamples>& nibbles)
{
    std::int32_t last = history.Last;
    std::int32_t secondToLast = history.SecondToLast;
    double error = 0;
    for (std::size_t i = 0; i < SoundBlockSamples; ++i)
    {
        // The filter weights are in 64ths, and adding 32 rounds the sum before the shift by 6. Any
        // difference from the decoder's arithmetic would add up from sample to sample.
        const std::int32_t prediction =
            (last * AdpcmFilterPositive[filter] + secondToLast * AdpcmFilterNegative[filter] + 32) >> 6;
        // Inverts the decoding step below. With a difference of 1000 and shift 3, 1000 * 8 / 4096
        // is 1.95, which rounds to 2; decoding gives 8192 >> 3 = 1024, an error of 24.
        const double wanted = (double(target[i]) - prediction) * double(1 << shift) / 4096.0;
        const auto value = static_cast<std::int32_t>(std::clamp(std::lround(wanted), -8L, 7L));
        // The casts put the nibble's sign in bit 15, so the right shift keeps it: -1 becomes -4096
        // before shifting.
        const std::int32_t raw = static_cast<std::int16_t>(static_cast<std::uint16_t>(value << 12)) >> shift;
        const std::int32_t sample = std::clamp(raw + prediction, -0x8000, 0x7FFF);
        nibbles[i] = static_cast<std::uint8_t>(value & 0xF);
        error += double(sample - target[i]) * double(sample - target[i]);
        // The history takes the decoded sample, not the wanted one, because that is all the
        // decoder will have to predict from.
        secondToLast = last;
        last = sample;
    }
    return error;
}

} // namespace

std::vector<FAdpcmBlock> EncodeAdpcm(std::span<const std::int16_t> samples, unsigned highestFilter,
                                     FAdpcmHistory history)
{
    std::vector<FAdpcmBlock> blocks;
    highestFilter = std::min(highestFilter, 4u);
    for (std::size_t first = 0; first < samples.size(); first += SoundBlockSamples)
    {
        std::array<std::int16_t, SoundBlockSamples> target{};
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(first),
                    std::min(SoundBlockSamples, samples.size() - first), target.begin());
        FAdpcmBlock best;
        // Infinity lets the first candidate win. The strict comparison below then keeps the lowest
        // filter and shift among equals, so the result is repeatable.
        double bestError = std::numeric_limits<double>::infinity();
        for (unsigned filter = 0; filter <= highestFilter; ++filter)
            for (unsigned shift = 0; shift <= 12; ++shift)
            {
                FAdpcmBlock candidate;
                candidate.Filter = static_cast<std::uint8_t>(filter);
                candidate.Shift = static_cast<std::uint8_t>(shift);
                const double error = QuantiseBlock(target, filter, shift, history, candidate.Nibbles);
                if (error < bestError)
                {
                    bestError = error;
                    best = candidate;
                }
            }
        std::array<std::int16_t, SoundBlockSamples> decoded;
        // Run only to advance the history past the chosen block; the decoded samples are dropped.
        DecodeAdpcmBlock(WriteAdpcmBlock(best), history, decoded);
        blocks.push_back(best);
    }
    return blocks;
}

// Each round encodes from the history the previous round ended with, for at most 32 rounds.
// Padding in the last block is part of the loop, so for lengths that are not a multiple of 28 the
// seed from the last samples is only a first guess.
FAdpcmLoop EncodeAdpcmLoop(std::span<const std::int16_t> samples, unsigned highestFilter)
{
    FAdpcmLoop loop;
    if (samples.size() >= 2)
        loop.History = {samples[samples.size() - 1], samples[samples.size() - 2]};
    for (int round = 0; round < 32 && !loop.Settled; ++round)
    {
        loop.Blocks = EncodeAdpcm(samples, highestFilter, loop.History);
        FAdpcmHistory end = loop.History;
        std::array<std::int16_t, SoundBlockSamples> decoded;
        for (const FAdpcmBlock& block : loop.Blocks)
            DecodeAdpcmBlock(WriteAdpcmBlock(block), end, decoded);
        // Compared before History is overwritten, as the blocks were encoded from the old value.
        loop.Settled = end == loop.History;
        loop.History = end;
    }
    return loop;
}

// The lowest shift must not exceed the highest. The order of draws, a shift and then its nibbles,
// decides which blocks a seed yields.
std::vector<FAdpcmBlock> RandomAdpcmBlocks(std::mt19937& random, std::size_t count, std::uint8_t filter,
                                           unsigned lowestShift, unsigned highestShift)
{
    std::uniform_int_distribution<unsigned> nibble(0, 15);
    std::uniform_int_distribution<unsigned> shift(lowestShift, highestShift);
    std::vector<FAdpcmBlock> blocks(count);
    for (FAdpcmBlock& block : blocks)
    {
        block.Filter = filter;
        block.Shift = static_cast<std::uint8_t>(shift(random));
        for (std::uint8_t& n : block.Nibbles)
            n = static_cast<std::uint8_t>(nibble(random));
    }
    return blocks;
}

// The size field counts the blocks without the header: 32 bytes of blocks make an 80-byte file
// that states 32. Header bytes not set here stay zero.
FBytes WriteVagFile(FByteSpan blocks, std::uint32_t rate)
{
    FBytes out(0x30 + blocks.size(), 0);
    std::copy_n("VAGp", 4, out.begin());
    StoreU32Be(out.data() + 4, 0x20);
    StoreU32Be(out.data() + 12, static_cast<std::uint32_t>(blocks.size()));
    StoreU32Be(out.data() + 16, rate);
    std::copy(blocks.begin(), blocks.end(), out.begin() + 0x30);
    return out;
}

} // namespace Varnoth::Test
