#include "core/formats/FrameBitstream.h"

#include "core/base/ConsoleMath.h"
#include "core/formats/DctCoefficientTable.h"

#include <algorithm>
#include <cstdlib>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t Entry(std::uint8_t kind, unsigned length, std::uint16_t word)
{
    return kind | (std::uint32_t{length} << 8) | (std::uint32_t{word} << 16);
}

} // namespace

FMovieCodeTables BuildMovieCodeTables()
{
    FMovieCodeTables tables;
    // End of block: every entry that begins with 10.
    for (std::uint32_t i = 0; i < (1u << 11); ++i)
        tables.Main[(0b10u << 11) | i] = Entry(MovieCodeEndOfBlock, 2, MovieEndOfBlockWord);
    // Escape: every entry that begins with 000001.
    for (std::uint32_t i = 0; i < (1u << 7); ++i)
        tables.Main[(0b000001u << 7) | i] = Entry(MovieCodeEscape, 6, 0);
    for (const FDctCoefficientCode& code : DctCoefficientCodes())
    {
        const unsigned length = code.Length + 1u; // with the sign bit
        for (std::uint32_t sign = 0; sign < 2; ++sign)
        {
            const int level = sign ? -int{code.Level} : int{code.Level};
            const std::uint16_t word =
                static_cast<std::uint16_t>((code.Run << 10) | (static_cast<unsigned>(level) & 0x3FF));
            const std::uint32_t bits = (std::uint32_t{code.Code} << 1) | sign;
            if (length <= 13)
            {
                const std::uint32_t first = bits << (13 - length);
                for (std::uint32_t i = 0; i < (1u << (13 - length)); ++i)
                    tables.Main[first | i] = Entry(MovieCodeCoefficient, length, word);
            }
            else
            {
                // Codes of 14 to 17 bits begin with eight zero bits: the rest indexes the long table.
                const std::uint32_t first = bits << (17 - length);
                for (std::uint32_t i = 0; i < (1u << (17 - length)); ++i)
                    tables.Long[first | i] = Entry(MovieCodeCoefficient, length - 8, word);
            }
        }
    }

    // The groups, from the main table: a code is taken when its bits lie within the look (with the bits past
    // the look as zeros, the main table gives the code the known bits begin with whenever it ends within
    // them, the codes being prefix-free).
    for (std::uint32_t i = 0; i < tables.Groups.size(); ++i)
    {
        FMovieCodeGroup& group = tables.Groups[i];
        unsigned taken = 0;
        for (std::size_t slot = 0; slot < 2; ++slot)
        {
            const std::uint32_t entry = tables.Main[(i << (13 - MovieCodeGroupBits + taken)) & 0x1FFF];
            const std::uint8_t kind = entry & 0xFF;
            const unsigned length = (entry >> 8) & 0xFF;
            const std::uint16_t word = static_cast<std::uint16_t>(entry >> 16);
            if (taken + length > MovieCodeGroupBits ||
                (kind != MovieCodeCoefficient && kind != MovieCodeEndOfBlock) ||
                (kind == MovieCodeCoefficient && std::abs(SignExtend(word, 10)) > MovieCodeGroupLargestLevel))
                break;
            taken += length;
            if (kind == MovieCodeEndOfBlock)
            {
                group.End = 1;
                break;
            }
            group.Steps[slot] = static_cast<std::uint8_t>((word >> 10) + 1);
            group.Levels[slot] = static_cast<std::int16_t>(SignExtend(word, 10));
            if (slot == 1)
            {
                // The end of block after the second code.
                const std::uint32_t next = tables.Main[(i << (13 - MovieCodeGroupBits + taken)) & 0x1FFF];
                if ((next & 0xFF) == MovieCodeEndOfBlock && taken + 2 <= MovieCodeGroupBits)
                {
                    group.End = 1;
                    taken += 2;
                }
            }
        }
        group.Bits = static_cast<std::uint8_t>(taken);
    }
    return tables;
}

const FMovieCodeTables& GetMovieCodeTables()
{
    static const FMovieCodeTables tables = BuildMovieCodeTables();
    return tables;
}

TResult<std::vector<std::uint16_t>> DecodeMovieFrame(FByteSpan bitstream, std::int32_t width,
                                                     std::int32_t height)
{
    if (bitstream.size() < 8 || LoadU16Le(bitstream.data() + 2) != 0x3800)
        return FError("not a movie frame bitstream");
    const std::uint16_t version = LoadU16Le(bitstream.data() + 6);
    if (version != 2)
        return MakeError("unsupported movie bitstream version ", version);
    if (width <= 0 || height <= 0 || width % 16 != 0 || height % 16 != 0)
        return FError("a movie picture is made of whole 16x16 macroblocks");

    const std::uint16_t quantiser = static_cast<std::uint16_t>(bitstream[4] << 10);
    const std::uint64_t blocks = std::uint64_t(width / 16) * std::uint64_t(height / 16) * 6;
    const std::uint64_t dataBits = 8 * std::uint64_t{bitstream.size() - 8};

    // A block takes at least 12 bits (its DC value and the end of block), so no more blocks than the data
    // can hold are reserved for, whatever size the sector header claims.
    std::vector<std::uint16_t> words;
    words.reserve(static_cast<std::size_t>(8 * std::min(blocks, dataBits / 12 + 1)));

    FMovieFrameCodeReader reader(bitstream.subspan(8));
    for (std::uint64_t block = 0; block < blocks; ++block)
    {
        const std::uint32_t dc = reader.ReadDc();
        if (dc == 0x1FF)
            return MakeError("the frame's data ends after ", block, " blocks");
        words.push_back(static_cast<std::uint16_t>(quantiser | dc));
        while (true)
        {
            const FMovieCodeGroup& group = reader.PeekGroup();
            if (group.Bits != 0)
            {
                reader.Skip(group.Bits);
                for (std::size_t slot = 0; slot < 2 && group.Steps[slot] != 0; ++slot)
                    words.push_back(
                        static_cast<std::uint16_t>((group.Steps[slot] - 1u) << 10 |
                                                   (static_cast<unsigned>(group.Levels[slot]) & 0x3FF)));
                if (group.End == 0)
                    continue;
                words.push_back(MovieEndOfBlockWord);
                break;
            }
            std::uint16_t word = 0;
            const std::uint8_t kind = reader.ReadCode(word);
            if (kind == MovieCodeNone)
                return MakeError("invalid coefficient code in block ", block);
            words.push_back(word);
            if (kind == MovieCodeEndOfBlock)
                break;
        }
        if (reader.BitsConsumed() > dataBits)
            return MakeError("the frame's data ends inside block ", block);
    }
    return words;
}

} // namespace Varnoth
