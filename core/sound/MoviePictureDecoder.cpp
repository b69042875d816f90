// A frame's bitstream straight to its picture. Each block of the bitstream is read and stored as the
// motion decoder would store the code words the bitstream decoder makes of it; where the motion decoder
// would split the words into other blocks, or the bitstream is faulty, the two steps give the result.

#include "core/formats/FrameBitstream.h"
#include "core/sound/MdecPicture.h"
#include "core/sound/MdecPictureBuilder.h"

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
    FMovieFrameCodeReader reader(data);
    FMdecPictureBuilder builder(width, height, tables);
    std::int16_t* coefficients = builder.Coefficients().data();
    while (builder.NextBlock())
    {
        const FMdecFrameStore& store = builder.ChromaBlock() ? chroma : luma;
        // The bitstream decoder puts the quantiser in the top six bits of each block's first word. The end
        // of the data, or a first word that the motion decoder would skip as an end of block, ends here.
        const std::uint16_t first = static_cast<std::uint16_t>(scaleBits | reader.ReadDc());
        if ((first & 0x3FF) == 0x1FF || first == MdecEndOfBlockCode)
            return std::nullopt;
        store.StoreFirst(coefficients, SignExtend(first, 10));
        std::uint32_t rows = 1;
        // The position of the last code; past 63 the motion decoder would end the block there and take the
        // codes after it as the next, and after a full block it takes any code but the end of block as the
        // next block's first.
        std::uint32_t k = 0;
        while (true)
        {
            const FMovieCodeGroup& group = reader.PeekGroup();
            if (group.Bits != 0) [[likely]]
            {
                reader.Skip(group.Bits);
                k += group.Steps[0];
                rows |= store.StoreGrouped(coefficients, k, group.Levels[0]);
                k += group.Steps[1];
                rows |= store.StoreGrouped(coefficients, k, group.Levels[1]);
                if (k > 63)
                    return std::nullopt;
                if (group.End != 0)
                    break;
                continue;
            }
            // An escape, a longer code or bits that are no code.
            std::uint16_t word = 0;
            const std::uint8_t kind = reader.ReadCode(word);
            if (kind == MovieCodeEndOfBlock)
                break;
            k += (word >> 10) + 1u;
            if (kind == MovieCodeNone || k > 63)
                return std::nullopt;
            rows |= store.StoreAt(coefficients, k, SignExtend(word, 10));
        }
        if (reader.BitsConsumed() > dataBits)
            return std::nullopt;
        builder.FinishBlock<true>(scale, rows);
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
