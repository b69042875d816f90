/*
 * Turns a run of 16-bit codes into a picture's three planes, and those planes into 15-bit pixels.
 * DecodeMdecPicture drives the work: the builder moves to its next block, the reader fills that
 * block's coefficients from the codes, and the builder finishes it, until no block is left. The
 * reader keeps only its place in the codes, so blocks must be read in picture order, each starting
 * where the last one stopped. InverseDctBlock transforms a single block on its own, apart from
 * that loop.
 */
#include "core/sound/MdecPicture.h"

#include "core/base/ConsoleMath.h"
#include "core/sound/MdecInverseDct.h"
#include "core/sound/MdecPictureBuilder.h"

#include <algorithm>

namespace Varnoth
{

// Position 3, for example, holds 16, which is row 2, column 0. The header's extern declaration
// gives this const array external linkage.
const std::array<std::uint8_t, 64> MdecZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

namespace
{

constexpr std::array<std::uint8_t, 64> QuantizationTable = {
    2,  16, 16, 19, 16, 19, 22, 22, 22, 22, 22, 22, 26, 24, 26, 27, 27, 27, 26, 26, 26, 26,
    27, 27, 27, 29, 29, 29, 34, 34, 34, 29, 29, 29, 27, 27, 29, 29, 32, 32, 34, 34, 37, 38,
    37, 35, 35, 34, 35, 38, 38, 40, 40, 40, 48, 48, 46, 46, 56, 56, 58, 69, 69, 83,
};

// floor(32768 cos((2x + 1) u pi / 16)) for u = 1..7, and floor(32768 / sqrt 2) for u = 0; row u, column x.
constexpr std::array<std::int16_t, 64> InverseDctMatrix = {
    23170, 23170,  23170,  23170,  23170,  23170,  23170,  23170,  //
    32138, 27245,  18204,  6392,   -6393,  -18205, -27246, -32139, //
    30273, 12539,  -12540, -30274, -30274, -12540, 12539,  30273,  //
    27245, -6393,  -32139, -18205, 18204,  32138,  6392,   -27246, //
    23170, -23171, -23171, 23170,  23170,  -23171, -23171, 23170,  //
    18204, -32139, 6392,   27245,  -27246, -6393,  32138,  -18205, //
    12539, -30274, 30273,  -12540, -12540, 30273,  -30274, 12539,  //
    6392,  -18205, 27245,  -32139, 32138,  -27246, 18204,  -6393,  //
};

} // namespace

const FMdecTables& GetMdecTables()
{
    // Built once, on the first call, and shared by reference afterwards. Luma and chroma get the
    // same quantisation table.
    static const FMdecTables tables{QuantizationTable, QuantizationTable, InverseDctMatrix};
    return tables;
}

// Stores into coefficients that are all 0 on entry (with Store); returns whether the block was complete.
template <bool Store>
bool FMdecCodeReader::Read(const std::uint8_t* quantization, std::int16_t* coefficients, std::int32_t& scale,
                           std::uint32_t& rowMask) noexcept
{
    const std::size_t count = Codes.size();
    const std::uint16_t* codes = Codes.data();
    std::size_t next = Next;
    // An end-of-block code here would otherwise be taken as a first code with scale 63. The skip
    // also consumes the end code that a block filled to position 63 leaves behind.
    while (next < count && codes[next] == MdecEndOfBlockCode)
        ++next;
    if (next >= count)
    {
        Next = next;
        return false;
    }
    std::uint16_t code = codes[next++];
    const std::int32_t blockScale = code >> 10;
    FMdecBlockStore store(quantization, coefficients, blockScale);
    if constexpr (Store)
        store.StoreFirst(code);
    bool complete = true;
    // k is the zigzag position of the last coefficient. Reaching 63 ends the block without reading
    // another code.
    for (std::uint32_t k = 0; k < 63;)
    {
        if (next >= count)
        {
            complete = false;
            break;
        }
        code = codes[next++];
        // The code 0x0805 has a run of 2 and a level of 5: from k = 0 it moves to k = 3, and
        // positions 1 and 2 keep their zeros.
        k += (code >> 10) + 1u;
        // The end-of-block code needs no test of its own: its run of 63 adds 64 and always passes
        // 63. Any other run that overshoots also ends the block as complete, its code consumed and
        // its level dropped.
        if (k > 63)
            break;
        if constexpr (Store)
            store.StoreAt(k, code);
    }
    Next = next;
    if constexpr (Store)
    {
        // Set for a block cut short too, but left untouched when no first code was found.
        scale = blockScale;
        rowMask = store.Rows();
    }
    return complete;
}

bool FMdecCodeReader::ReadBlock(const std::array<std::uint8_t, 64>& quantization,
                                std::span<std::int16_t, 64> coefficients, std::int32_t& scale) noexcept
{
    std::uint32_t rowMask = 0;
    return ReadBlock(quantization, coefficients, scale, rowMask);
}

bool FMdecCodeReader::ReadBlock(const std::array<std::uint8_t, 64>& quantization,
                                std::span<std::int16_t, 64> coefficients, std::int32_t& scale,
                                std::uint32_t& rowMask) noexcept
{
    // Read writes only the positions that codes name, so values left from an earlier block would
    // survive without this.
    std::fill(coefficients.begin(), coefficients.end(), std::int16_t{0});
    return Read<true>(quantization.data(), coefficients.data(), scale, rowMask);
}

bool FMdecCodeReader::ReadBlockOverZeros(const std::array<std::uint8_t, 64>& quantization,
                                         std::span<std::int16_t, 64> coefficients, std::int32_t& scale,
                                         std::uint32_t& rowMask) noexcept
{
    return Read<true>(quantization.data(), coefficients.data(), scale, rowMask);
}

bool FMdecCodeReader::SkipBlock() noexcept
{
    std::int32_t scale = 0;
    std::uint32_t rowMask = 0;
    // The null pointers are never written through, since neither StoreFirst nor StoreAt is
    // compiled in when Store is false.
    return Read<false>(nullptr, nullptr, scale, rowMask);
}

TResult<FMovieFrame> DecodeMdecPicture(std::span<const std::uint16_t> codes, std::int32_t width,
                                       std::int32_t height, const FMdecTables& tables)
{
    if (width < 1 || height < 1 || width % 16 != 0 || height % 16 != 0)
        return FError("an MDEC picture is made of whole 16x16 macroblocks");
    const std::int32_t columns = width / 16;
    const std::int32_t rows = height / 16;

    // The size comes from a sector header (two 16-bit fields), so the planes could be far larger than the
    // codes: every block takes two codes at least, and codes too few for that are refused before anything
    // is allocated, the read-only pass naming the macroblock where they end. Past this check the planes
    // stay within a fixed multiple of the codes' own size.
    const std::uint64_t blocks = std::uint64_t(columns) * std::uint64_t(rows) * 6;
    // A 320 x 240 picture has 20 x 15 x 6 = 1,800 blocks and needs 3,600 codes. With fewer, some
    // SkipBlock must fail, so the scan always returns the error.
    if (codes.size() < 2 * blocks)
    {
        FMdecCodeReader scan(codes);
        for (std::uint64_t block = 0; block < blocks; ++block)
            if (!scan.SkipBlock())
            {
                // Macroblocks run down the columns: with 15 rows, block 195 lies in macroblock 32,
                // reported as 2,2.
                const std::uint64_t macroblock = block / 6;
                return MakeError("the codes end inside macroblock ", macroblock / std::uint64_t(rows), ",",
                                 macroblock % std::uint64_t(rows));
            }
    }

    FMdecPictureBuilder builder(width, height, tables);
    FMdecCodeReader reader(codes);
    while (builder.NextBlock())
    {
        std::int32_t scale = 0;
        std::uint32_t rowMask = 0;
        // Having two codes per block on average does not prove that every block is complete, so
        // running out is still checked here. The unfinished picture is then dropped with the
        // builder.
        if (!reader.ReadBlockOverZeros(builder.Quantization(), builder.Coefficients(), scale, rowMask))
            return MakeError("the codes end inside macroblock ", builder.Column(), ",", builder.Row());
        builder.FinishBlock(scale, rowMask);
    }
    return builder.TakePicture();
}

void InverseDctBlock(std::span<const std::int16_t, 64> coefficients,
                     const std::array<std::int16_t, 64>& matrix, std::span<std::int16_t> destination,
                     std::size_t stride) noexcept
{
    // The last row starts at 7 x stride and takes 8 samples, so a stride of 16 needs 120. The
    // product is taken in 64 bits so that it cannot wrap where size_t is narrower.
    if (stride < 8 || destination.size() < 7 * std::uint64_t{stride} + 8)
        return;
    // The transform is prepared from the matrix anew on each call. Apply is used, not
    // ApplyClamped, because the coefficients may have any value here.
    const FMdecInverseDct transform(matrix);
    transform.Apply(coefficients.data(), FMdecInverseDct::RowMask(coefficients.data()), destination.data(),
                    stride);
}

void ConvertMdecPictureToRgb15(const FMovieFrame& picture, std::span<std::uint16_t> output) noexcept
{
    if (picture.Width < 1 || picture.Height < 1)
        return;
    const std::size_t width = static_cast<std::size_t>(picture.Width);
    const std::size_t height = static_cast<std::size_t>(picture.Height);
    // Each chroma row serves two picture rows, hence the doubling below. A width of 1 has no
    // chroma columns, so no rows are converted.
    const std::size_t chromaWidth = width / 2;
    // A picture whose planes are shorter than its size claims converts as far as they reach.
    const std::size_t rows = std::min({height, picture.Y.size() / width,
                                       chromaWidth == 0 ? 0 : 2 * (picture.Cb.size() / chromaWidth),
                                       chromaWidth == 0 ? 0 : 2 * (picture.Cr.size() / chromaWidth)});
    // Chroma arrives multiplied by a factor in 256ths, and luma is 16 times the 8-bit sample. Both
    // shifts round to nearest, then the clamped value moves to 0..255 and keeps its top 5 bits.
    // With y = 160 and cb = 160, blue is 72,640 -> 284 -> 28 -> 156 -> 19.
    const auto component = [](std::int32_t chroma, std::int32_t luma)
    {
        const std::int32_t value = ShiftRightArithmetic(ShiftRightArithmetic(chroma + 128, 8) + luma + 8, 4);
        return static_cast<std::uint32_t>(Clamp(value, -128, 127) + 128) >> 3;
    };
    // Pixels are packed without gaps between rows, and a short output may end partway through a
    // row.
    std::size_t out = 0;
    for (std::size_t r = 0; r < rows && out < output.size(); ++r)
        for (std::size_t c = 0; c < width && out < output.size(); ++c)
        {
            const std::int32_t y = picture.Y[r * width + c];
            // Each 2 x 2 group of pixels shares one chroma sample: at width 320, row 3 and column
            // 5 use index 160 + 2 = 162.
            const std::size_t chromaIndex = chromaWidth * (r / 2) + c / 2;
            const std::int32_t cb = picture.Cb[chromaIndex];
            const std::int32_t cr = picture.Cr[chromaIndex];
            const std::uint32_t b = component(454 * cb, y);
            const std::uint32_t g = component(-88 * cb - 183 * cr, y);
            const std::uint32_t red = component(359 * cr, y);
            output[out++] = static_cast<std::uint16_t>(b << 10 | g << 5 | red);
        }
}

} // namespace Varnoth
