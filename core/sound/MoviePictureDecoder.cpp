// A frame's bitstream straight to its picture. Each block of the bitstream is read and stored as the
// motion decoder would store the code words the bitstream decoder makes of it; where the motion decoder
// would split the words into other blocks, or the bitstream is faulty, the two steps give the result.

#include "core/formats/FrameBitstream.h"
#include "core/sound/MdecPicture.h"
#include "core/sound/MdecPictureBuilder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace Varnoth
{

namespace
{

TResult<FMovieFrame> DecodeInTwoSteps(FByteSpan bitstream, std::int32_t width, std::int32_t height,
                                      const FMdecTables& tables)
{
    TResult<std::vector<std::uint16_t>> codes = DecodeMovieFrame(bitstream, width, height);
    if (codes.HasError())
        return std::move(codes).Error();
    return DecodeMdecPicture(*codes, width, height, tables);
}

// The bits of a frame as FMovieFrameCodeReader reads them (16-bit little-endian words, each from its most
// significant bit down, a lone last byte the low half of its word, zeros past the end), from a copy of the
// data whose words are stored high byte first, with zero bytes after it. The bits are held in a 64-bit
// buffer, most significant first, kept in the decoding loop's registers; a top-up is one load of eight
// bytes put below the bits held, of which as many whole bytes as fit are counted (the part of a byte that
// does not fit is put in again, the same bits at the same place, next time). The zeros after the copy make
// every load a plain one, near the end as anywhere.
class FBitCursor
{
  public:
    // A block takes at most 65 steps of at most 22 bits after its 10-bit DC value (each step but its last
    // moves past at least one coefficient, and a block that passes 63 ends the decoding), every block starts
    // within the data and the buffer runs at most eight bytes ahead: that many zero bytes after the data
    // keep every load inside the copy.
    static constexpr std::size_t Padding = (10 + 65 * 22) / 8 + 32;

    explicit FBitCursor(FByteSpan data)
        : Copy(std::make_unique_for_overwrite<std::uint8_t[]>(data.size() + 1 + Padding))
    {
        const std::size_t size = data.size();
        std::uint8_t* out = Copy.get();
        std::size_t at = 0;
        for (; at + 8 <= size; at += 8)
        {
            std::uint64_t words;
            std::memcpy(&words, data.data() + at, sizeof words);
            words = (words & 0x00FF00FF00FF00FFu) << 8 | (words >> 8 & 0x00FF00FF00FF00FFu);
            std::memcpy(out + at, &words, sizeof words);
        }
        for (; at + 2 <= size; at += 2)
        {
            out[at] = data[at + 1];
            out[at + 1] = data[at];
        }
        if (at < size)
        {
            out[at] = 0;
            out[at + 1] = data[at];
            at += 2;
        }
        std::fill(out + at, out + size + 1 + Padding, std::uint8_t{0});
    }

    std::uint32_t Peek(unsigned count) const noexcept
    {
        return static_cast<std::uint32_t>(Buffer >> (64 - count));
    }
    void Drop(unsigned count) noexcept
    {
        Buffer <<= count;
        Held -= count;
    }
    std::uint32_t Take(unsigned count) noexcept
    {
        const std::uint32_t value = Peek(count);
        Drop(count);
        return value;
    }
    std::uint64_t BitsConsumed() const noexcept { return 8 * std::uint64_t{Position} - Held; }

    // At least 22 bits held after it, enough for the next step of the loop: a DC value (10 bits), a group
    // (its look of 11 bits) or ReadCode (an escape and its word take 22, the longest code 17).
    void Refill() noexcept
    {
        if (Held >= 22)
            return;
        Buffer |= LoadU64Be(Copy.get() + Position) >> Held;
        const unsigned count = (63 - Held) >> 3;
        Position += count;
        Held += 8 * count;
    }

  private:
    std::unique_ptr<std::uint8_t[]> Copy;
    std::size_t Position = 0; // bytes loaded into the buffer
    std::uint64_t Buffer = 0;
    unsigned Held = 0;
};

// The next code when the group table gives none, as FMovieFrameCodeReader::ReadCode reads it.
std::uint8_t ReadCode(const FMovieCodeTables& tables, FBitCursor& bits, std::uint16_t& word) noexcept
{
    std::uint32_t entry = tables.Main[bits.Peek(13)];
    if ((entry & 0xFF) == MovieCodeNone)
    {
        if (bits.Peek(8) != 0)
            return MovieCodeNone;
        bits.Drop(8);
        entry = tables.Long[bits.Peek(9)];
        if ((entry & 0xFF) == MovieCodeNone)
            return MovieCodeNone;
    }
    bits.Drop((entry >> 8) & 0xFF);
    const std::uint8_t kind = entry & 0xFF;
    word = kind == MovieCodeEscape ? static_cast<std::uint16_t>(bits.Take(16))
                                   : static_cast<std::uint16_t>(entry >> 16);
    return kind;
}

// The group table laid out for the decoding loop, one 64-bit word an entry: bits 0-7 the bits the group
// takes (0 when ReadCode must take the next code), bits 8-15 its end of block, bits 16-31 its first code's
// 16 x step + level + 8 and bits 48-63 its second code's 16 x (both steps) + level + 8 (the level 0 for a
// code the group lacks), which added to 16 k, k the position before the group, give the codes' places in
// FMdecFrameStore::StoreGroupedAt. A group whose two steps could pass position 127 from 63 (none of the
// table's can) is left to ReadCode.
struct FLoopGroups
{
    std::array<std::uint64_t, 1u << MovieCodeGroupBits> Entries{};

    FLoopGroups()
    {
        const auto& groups = GetMovieCodeTables().Groups;
        for (std::size_t i = 0; i < groups.size(); ++i)
        {
            const FMovieCodeGroup& group = groups[i];
            if (group.Bits == 0 || group.Steps[0] + group.Steps[1] > 64)
                continue;
            const std::uint64_t first =
                16u * group.Steps[0] + static_cast<std::uint32_t>(group.Levels[0] + 8);
            const std::uint64_t second =
                16u * (group.Steps[0] + group.Steps[1]) + static_cast<std::uint32_t>(group.Levels[1] + 8);
            Entries[i] =
                std::uint64_t{group.Bits} | std::uint64_t{group.End} << 8 | first << 16 | second << 48;
        }
    }
};

const FLoopGroups& GetLoopGroups()
{
    static const FLoopGroups groups;
    return groups;
}

// The blocks of a frame's bitstream at the frame's scale; no value when the motion decoder would split the
// code words into other blocks or the bitstream is faulty (the two steps then give the result).
std::optional<FMovieFrame> DecodeBlocks(FByteSpan data, std::int32_t width, std::int32_t height,
                                        const FMdecTables& tables, std::uint16_t scaleBits)
{
    const std::int32_t scale = scaleBits >> 10;
    const std::uint64_t dataBits = 8 * std::uint64_t{data.size()};
    const FMdecFrameStore luma(tables.LumaQuantization, scale);
    const std::optional<FMdecFrameStore> ownChroma =
        tables.ChromaQuantization == tables.LumaQuantization
            ? std::nullopt
            : std::optional<FMdecFrameStore>(std::in_place, tables.ChromaQuantization, scale);
    const FMdecFrameStore& chroma = ownChroma ? *ownChroma : luma;
    const FMovieCodeTables& codeTables = GetMovieCodeTables();
    const std::uint64_t* groups = GetLoopGroups().Entries.data();
    FBitCursor bits(data);
    // The DC value that makes a block's first word the end of block (none but 0x1FF itself when the scale
    // cannot).
    const std::uint32_t endOfBlockDc =
        (scaleBits & 0xFC00) == (MdecEndOfBlockCode & 0xFC00) ? MdecEndOfBlockCode & 0x3FFu : 0x1FFu;
    FMdecPictureBuilder builder(width, height, tables);
    std::int16_t* coefficients = builder.Coefficients().data();
    while (builder.NextBlock())
    {
        const FMdecFrameStore& store = builder.ChromaBlock() ? chroma : luma;
        // The bitstream decoder puts the quantiser in the top six bits of each block's first word. The end
        // of the data, or a first word that the motion decoder would skip as an end of block, ends here.
        bits.Refill();
        const std::uint32_t dc = bits.Take(10);
        if (dc == 0x1FF || dc == endOfBlockDc) [[unlikely]]
            return std::nullopt;
        store.StoreFirst(coefficients, SignExtend(static_cast<std::uint16_t>(dc), 10));
        std::uint32_t shape = 0;
        // 16 times k, the position of the last code (the loop groups' codes add to it in that form); past 63
        // the motion decoder would end the block there and take the codes after it as the next, and after a
        // full block it takes any code but the end of block as the next block's first.
        std::uint32_t k16 = 0;
        while (true)
        {
            bits.Refill();
            const std::uint64_t group = groups[bits.Peek(MovieCodeGroupBits)];
            if ((group & 0xFF) != 0) [[likely]]
            {
                bits.Drop(static_cast<unsigned>(group & 0xFF));
                const std::uint32_t atFirst = k16 + (static_cast<std::uint32_t>(group) >> 16);
                shape |= store.StoreGroupedAt(coefficients, atFirst);
                const std::uint32_t atSecond = k16 + static_cast<std::uint32_t>(group >> 48);
                shape |= store.StoreGroupedAt(coefficients, atSecond);
                // The levels plus 8 lie within 1..15 (8 alone for a code the group lacks), so clearing the
                // low four bits leaves 16 k.
                k16 = atSecond & ~15u;
                if (k16 > 16 * 63) [[unlikely]]
                    return std::nullopt;
                if ((group & 0xFF00) != 0)
                    break;
                continue;
            }
            // An escape, a longer code or bits that are no code.
            std::uint16_t word = 0;
            const std::uint8_t kind = ReadCode(codeTables, bits, word);
            if (kind == MovieCodeEndOfBlock)
                break;
            const std::uint32_t k = (k16 >> 4) + (word >> 10) + 1u;
            if (kind == MovieCodeNone || k > 63) [[unlikely]]
                return std::nullopt;
            shape |= store.StoreAt(coefficients, k, SignExtend(word, 10));
            k16 = 16 * k;
        }
        if (bits.BitsConsumed() > dataBits) [[unlikely]]
            return std::nullopt;
        builder.FinishBlockCompact(scale, shape);
    }
    return builder.TakePicture();
}

} // namespace

TResult<FMovieFrame> DecodeMoviePicture(FByteSpan bitstream, std::int32_t width, std::int32_t height,
                                        const FMdecTables& tables)
{
    if (bitstream.size() < 8 || LoadU16Le(bitstream.data() + 2) != 0x3800 ||
        LoadU16Le(bitstream.data() + 6) != 2 || width < 1 || height < 1 || width % 16 != 0 ||
        height % 16 != 0)
        return DecodeInTwoSteps(bitstream, width, height, tables);
    const std::uint64_t blocks = std::uint64_t(width / 16) * std::uint64_t(height / 16) * 6;
    const std::uint64_t dataBits = 8 * std::uint64_t{bitstream.size() - 8};
    // Every block takes 12 bits at least (a DC value and an end of block): data too short for that fails in
    // the two steps before a plane is allocated.
    if (dataBits < 12 * blocks)
        return DecodeInTwoSteps(bitstream, width, height, tables);

    const std::uint16_t scaleBits = static_cast<std::uint16_t>(bitstream[4] << 10);
    std::optional<FMovieFrame> picture = DecodeBlocks(bitstream.subspan(8), width, height, tables, scaleBits);
    if (!picture)
        return DecodeInTwoSteps(bitstream, width, height, tables);
    return std::move(*picture);
}

} // namespace Varnoth
