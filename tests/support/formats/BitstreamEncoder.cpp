/*
 * Encodes blocks of coefficients as a movie frame and, separately, lists the code words that
 * decoding should give. EncodeMovieFrame runs each block through EncodeBlock into one bit writer,
 * without aligning between blocks, then puts the header in front. CoefficientWord serves both the
 * escapes and the expected words, so the two agree on the layout of run and level.
 */
#include "tests/support/formats/BitstreamEncoder.h"

#include "core/formats/DctCoefficientTable.h"

#include <cstdlib>
#include <random>

namespace Varnoth::Test
{

// Takes the low `count` bits, highest first. Put(0b101, 3) on an empty writer makes the word
// 0xA000, which Finish gives as 00 A0.
void FBitWriter::Put(std::uint32_t bits, unsigned count)
{
    for (unsigned i = count; i-- > 0;)
    {
        if (Count % 16 == 0)
            Words.push_back(0);
        if ((bits >> i) & 1)
            Words.back() = static_cast<std::uint16_t>(Words.back() | (1u << (15 - Count % 16)));
        ++Count;
    }
}

FBytes FBitWriter::Finish() const
{
    FBytes out;
    for (std::uint16_t word : Words)
        AppendU16Le(out, word);
    return out;
}

namespace
{
// `level` is a magnitude, as the sign travels in a bit of its own; null means the pair needs an
// escape.
const FDctCoefficientCode* FindCode(std::uint8_t run, unsigned level)
{
    for (const FDctCoefficientCode& code : DctCoefficientCodes())
        if (code.Run == run && code.Level == level)
            return &code;
    return nullptr;
}

// Run in the top six bits, level in the low ten as two's complement: run 1, level -2 gives 0x400 |
// 0x3FE = 0x7FE.
std::uint16_t CoefficientWord(const FCoefficient& c)
{
    return static_cast<std::uint16_t>((c.Run << 10) | (static_cast<unsigned>(c.Level) & 0x3FF));
}
} // namespace

void EncodeBlock(FBitWriter& writer, const FCodedBlock& block)
{
    writer.Put(block.Dc & 0x3FF, 10);
    for (const FCoefficient& c : block.Coefficients)
    {
        const FDctCoefficientCode* code =
            c.ForceEscape ? nullptr : FindCode(c.Run, static_cast<unsigned>(std::abs(c.Level)));
        if (code)
        {
            writer.Put(code->Code, code->Length);
            writer.Put(c.Level < 0 ? 1 : 0, 1);
        }
        else
        {
            // The escape prefix is followed by the whole word, which already holds the sign.
            writer.Put(0b000001, 6);
            writer.Put(CoefficientWord(c), 16);
        }
    }
    writer.Put(0b10, 2);
}

FBytes EncodeMovieFrame(std::span<const FCodedBlock> blocks, const FFrameEncoding& encoding)
{
    FBitWriter writer;
    for (const FCodedBlock& block : blocks)
        EncodeBlock(writer, block);
    if (encoding.EndMarker)
        writer.Put(0x1FF, 10);
    const FBytes bits = writer.Finish();

    std::size_t words = 0;
    // The 2 counts the DC word and the end-of-block word. Six blocks without coefficients make 12
    // words, so 6 of 32 bits, rounded up to 32 in the header.
    for (const FCodedBlock& block : blocks)
        words += block.Coefficients.size() + 2;
    FBytes out;
    // The motion decoder's 32-bit words of the decoded frame, rounded up to whole 32-word transfers.
    AppendU16Le(out, static_cast<std::uint16_t>((((words + 1) / 2) + 31) / 32 * 32));
    AppendU16Le(out, encoding.Magic);
    AppendU16Le(out, encoding.Quantiser);
    AppendU16Le(out, encoding.Version);
    out.insert(out.end(), bits.begin(), bits.end());
    // The length padded includes the 8-byte header; 0 and 1 both mean no padding, which also
    // avoids dividing by zero.
    if (encoding.PadTo > 1)
        out.resize((out.size() + encoding.PadTo - 1) / encoding.PadTo * encoding.PadTo, 0);
    return out;
}

std::vector<std::uint16_t> ExpectedCodeWords(std::span<const FCodedBlock> blocks, std::uint8_t quantiser)
{
    std::vector<std::uint16_t> words;
    for (const FCodedBlock& block : blocks)
    {
        words.push_back(static_cast<std::uint16_t>((quantiser << 10) | (block.Dc & 0x3FF)));
        for (const FCoefficient& c : block.Coefficients)
            words.push_back(CoefficientWord(c));
        // Closes each block; the frame's end marker adds no word here.
        words.push_back(0xFE00);
    }
    return words;
}

std::vector<FCodedBlock> MakeTestBlocks(std::size_t count, std::uint32_t seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same blocks everywhere.
    std::mt19937 random(seed);
    std::vector<FCodedBlock> blocks(count);
    for (FCodedBlock& block : blocks)
    {
        block.Dc = static_cast<std::uint16_t>(random() % 0x3FF);
        // 0x1FF would read as the end of the data.
        if (block.Dc == 0x1FF)
            block.Dc = 0x1FE;
        int position = 0;
        const int coefficients = static_cast<int>(random() % 10);
        for (int i = 0; i < coefficients; ++i)
        {
            FCoefficient c;
            c.Run = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 12 : random() % 2);
            // The DC value holds place 0, so coefficients must end by place 63; one that would
            // pass it ends the block early.
            if (position + c.Run + 1 > 63)
                break;
            position += c.Run + 1;
            const int magnitude =
                random() % 8 == 0 ? 1 + static_cast<int>(random() % 200) : 1 + static_cast<int>(random() % 3);
            c.Level = static_cast<std::int16_t>(random() % 2 ? -magnitude : magnitude);
            block.Coefficients.push_back(c);
        }
    }
    return blocks;
}

} // namespace Varnoth::Test
