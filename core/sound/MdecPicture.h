#pragma once

// Movie pictures as the console's motion decoder (MDEC) builds them. A picture is made of 16 x 16
// macroblocks, taken column by column; each is six 8 x 8 blocks (Cr, Cb, then the four Y blocks: top left,
// top right, bottom left, bottom right). A block is a run of 16-bit run-level codes: the first holds the
// quantiser scale in bits 10-15 and the DC level in bits 0-9, each later one the count of zero coefficients
// it skips in bits 10-15 and its level (signed, 10 bits). The levels are dequantised, put in zigzag order
// and inverse-transformed into three planes of 16-bit samples, 16 times the 8-bit sample around 0.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

inline constexpr std::uint16_t MdecEndOfBlockCode = 0xFE00;

// A decoded picture. Y is Width x Height, Cb and Cr are (Width / 2) x (Height / 2), all row-major.
struct FMovieFrame
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::int16_t> Y;
    std::vector<std::int16_t> Cb;
    std::vector<std::int16_t> Cr;
    // The largest quantiser scale (0-63) of any block: the strength of the post-filters.
    std::int32_t LargestScale = 0;

    // Smooths the blocking and ringing of the coding in place: the Y, Cb and Cr planes in turn, each its
    // vertical block edges, then its horizontal ones, then the deringing (MovieDeblocking.cpp).
    void Deblock();
};

// The decoder's constant tables. The quantisation tables are indexed by position in zigzag order; the
// inverse-transform matrix holds entry (u, x) at u * 8 + x, u the frequency and x the position.
struct FMdecTables
{
    std::array<std::uint8_t, 64> LumaQuantization{};
    std::array<std::uint8_t, 64> ChromaQuantization{};
    std::array<std::int16_t, 64> InverseDctMatrix{};
};

const FMdecTables& GetMdecTables();

// The natural index (row x 8 + column) of each position in zigzag order.
extern const std::array<std::uint8_t, 64> MdecZigzag;

// Reads blocks from a run of codes.
class FMdecCodeReader
{
  public:
    explicit FMdecCodeReader(std::span<const std::uint16_t> codes) noexcept : Codes(codes) {}

    // The block's 64 coefficients in natural order, dequantised and clamped to -1024..1023, and its scale.
    // False when the codes run out inside the block. The end-of-block code of a block that fills all 64
    // coefficients is left unread; 0xFE00 codes before a block's first code are skipped.
    bool ReadBlock(const std::array<std::uint8_t, 64>& quantization, std::span<std::int16_t, 64> coefficients,
                   std::int32_t& scale) noexcept;
    // The same, with bit v of rowMask set for each row v of the block that was given a value.
    bool ReadBlock(const std::array<std::uint8_t, 64>& quantization, std::span<std::int16_t, 64> coefficients,
                   std::int32_t& scale, std::uint32_t& rowMask) noexcept;
    // The same into coefficients that are all 0 already: only the rows in rowMask are written (a block read
    // short may have written some).
    bool ReadBlockOverZeros(const std::array<std::uint8_t, 64>& quantization,
                            std::span<std::int16_t, 64> coefficients, std::int32_t& scale,
                            std::uint32_t& rowMask) noexcept;

    // Moves past one block as ReadBlock would, without dequantising it. False when the codes run out.
    bool SkipBlock() noexcept;

    std::size_t Position() const noexcept { return Next; }

  private:
    template <bool Store>
    bool Read(const std::uint8_t* quantization, std::int16_t* coefficients, std::int32_t& scale,
              std::uint32_t& rowMask) noexcept;

    std::span<const std::uint16_t> Codes;
    std::size_t Next = 0;
};

// The picture of the codes, or an error: "an MDEC picture is made of whole 16x16 macroblocks" for a size
// that is not, "the codes end inside macroblock X,Y" when they do. The codes are checked before any plane
// is allocated, so a size the codes cannot fill costs nothing.
TResult<FMovieFrame> DecodeMdecPicture(std::span<const std::uint16_t> codes, std::int32_t width,
                                       std::int32_t height, const FMdecTables& tables);

// A frame's bitstream (see core/formats/FrameBitstream.h) straight to its picture: the same picture, or the
// same error, as DecodeMovieFrame followed by DecodeMdecPicture, without the code words in between. Streams
// whose codes the motion decoder would split into blocks other than the bitstream's own (an escape that runs
// past a block's end, a block that fills its 64 coefficients before its end of block, a first code that
// reads as an end of block) and faulty ones take the two steps.
TResult<FMovieFrame> DecodeMoviePicture(FByteSpan bitstream, std::int32_t width, std::int32_t height,
                                        const FMdecTables& tables);

// The inverse transform of one block: with F(v, u) = coefficients[v x 8 + u] and M the matrix,
// T(v, x) = sum over u of F(v, u) M(u, x) and out(y, x) = (sum over v of M(v, y) T(v, x) + 2^27) >> 28,
// clamped to 16 bits, written at destination[y x stride + x]. The sums are exact (as in 64-bit integers)
// for any coefficients and matrix. Nothing is written when the destination is shorter than 7 x stride + 8.
void InverseDctBlock(std::span<const std::int16_t, 64> coefficients,
                     const std::array<std::int16_t, 64>& matrix, std::span<std::int16_t> destination,
                     std::size_t stride) noexcept;

// The picture as the console's 15-bit pixels (red in the low bits, bit 15 clear), row by row; pixels past
// the output's end are not written.
void ConvertMdecPictureToRgb15(const FMovieFrame& picture, std::span<std::uint16_t> output) noexcept;

// The parameters of the renderer's movie passes for a picture's quantiser value.
constexpr std::int64_t MovieGuidedStrength(std::int32_t q) noexcept
{
    return 288 * std::int64_t{q} + 288;
}
constexpr std::int64_t MovieColourKeptStrength(std::int32_t q) noexcept
{
    return 48 * std::int64_t{q} + 16;
}

} // namespace Varnoth
