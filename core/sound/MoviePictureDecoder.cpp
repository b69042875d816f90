// A frame's bitstream straight to its picture. Each block of the bitstream is read and stored as the
// motion decoder would store the code words the bitstream decoder makes of it; where the motion decoder
// would split the words into other blocks, or the bitstream is faulty, the two steps give the result.

#include "core/formats/FrameBitstream.h"
#include "core/sound/MdecPicture.h"
#include "core/sound/MdecPictureBuilder.h"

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

    // The bitstream decoder puts the quantiser in the top six bits of each block's first word.
    const std::uint16_t scaleBits = static_cast<std::uint16_t>(bitstream[4] << 10);
    const std::int32_t scale = scaleBits >> 10;
    FMovieFrameCodeReader reader(bitstream.subspan(8));
    FMdecPictureBuilder builder(width, height, tables);
    while (builder.NextBlock())
    {
        FMdecBlockStore store(builder.Quantization().data(), builder.Coefficients().data(), scale);
        const std::uint16_t first = static_cast<std::uint16_t>(scaleBits | reader.ReadDc());
        // The end of the data, or a first word that the motion decoder would skip as an end of block.
        bool complete = (first & 0x3FF) != 0x1FF && first != MdecEndOfBlockCode;
        if (complete)
        {
            store.StoreFirst(first);
            for (std::uint32_t k = 0;;)
            {
                std::uint16_t word = 0;
                const std::uint8_t kind = reader.ReadCode(word);
                if (kind == MovieCodeEndOfBlock)
                    break;
                // An invalid code, or a run past the last coefficient (the motion decoder would end the
                // block there and take the codes after it as the next).
                k += (word >> 10) + 1u;
                if (kind == MovieCodeNone || k > 63)
                {
                    complete = false;
                    break;
                }
                store.StoreAt(k, word);
                if (k == 63)
                {
                    // The block is full: the motion decoder skips its end of block before the next block,
                    // and would take any other code as the next block's first.
                    complete = reader.ReadCode(word) == MovieCodeEndOfBlock;
                    break;
                }
            }
        }
        if (!complete || reader.BitsConsumed() > dataBits)
            return DecodeInTwoSteps(bitstream, width, height, tables);
        builder.FinishBlock(scale, store.Rows());
    }
    return builder.TakePicture();
}

} // namespace Varnoth
