#include "tests/support/sound/MoviePictureReference.h"

#include "core/base/ConsoleMath.h"
#include "core/formats/FrameBitstream.h"
#include "core/sound/MdecPictureBuilder.h"

#include <array>
#include <optional>

namespace Varnoth::Test
{

namespace
{

// A frame's stores of one scale with one quantisation table, as the decoder kept them: for each position
// k a code reaches, the natural index and its row's bit, and the dequantised value of every level a group
// of codes can hold (-8..7); positions past the last coefficient go to the spare at index 64.
class FPlainFrameStore
{
  public:
    FPlainFrameStore(const std::array<std::uint8_t, 64>& quantization, std::int32_t scale) noexcept
        : Quantization(quantization), Scale(scale)
    {
        static_assert(MovieCodeGroupLargestLevel < 8);
        for (std::uint32_t k = 0; k < 64; ++k)
        {
            const std::uint32_t index = Scale == 0 ? k : MdecZigzag[k];
            Places[k] = {static_cast<std::uint16_t>(index),
                         static_cast<std::uint16_t>(
                             1u << (index >> 3) | ((index & 4) != 0 ? FMdecInverseDct::UpperColumnsBit : 0))};
            for (std::int32_t level = -8; level < 8; ++level)
                GroupValues[k][static_cast<std::size_t>(level + 8)] = Dequantise(k, level);
        }
        for (std::uint32_t k = 64; k < 128; ++k)
            Places[k] = {64, 0};
    }

    // The first code's level into coefficient 0.
    void StoreFirst(std::int16_t* coefficients, std::int32_t level) const noexcept
    {
        coefficients[0] = static_cast<std::int16_t>(
            Clamp(level * (Scale == 0 ? 2 : std::int32_t{Quantization[0]}), -1024, 1023));
    }
    // A group's code at position k (below 128), its level within -8..7; returns its row's bit, with
    // FMdecInverseDct::UpperColumnsBit for a coefficient in columns 4 to 7.
    std::uint32_t StoreGrouped(std::int16_t* coefficients, std::uint32_t k, std::int32_t level) const noexcept
    {
        const FPlace place = Places[k];
        coefficients[place.Index] |= GroupValues[k][static_cast<std::uint32_t>(level + 8)];
        return place.Bits;
    }
    // Any code at position k (below 64); returns the same bits.
    std::uint32_t StoreAt(std::int16_t* coefficients, std::uint32_t k, std::int32_t level) const noexcept
    {
        const FPlace place = Places[k];
        coefficients[place.Index] |= Dequantise(k, level);
        return place.Bits;
    }

  private:
    struct FPlace
    {
        std::uint16_t Index = 0;
        std::uint16_t Bits = 0; // the row's bit, and UpperColumnsBit for columns 4 to 7
    };

    std::int16_t Dequantise(std::uint32_t k, std::int32_t level) const noexcept
    {
        // At most 512 x 255 x 63 in magnitude.
        const std::int32_t value = Scale == 0 ? level * 2 : (level * Quantization[k] * Scale + 4) / 8;
        return static_cast<std::int16_t>(Clamp(value, -1024, 1023));
    }

    const std::array<std::uint8_t, 64>& Quantization;
    const std::int32_t Scale;
    std::array<FPlace, 128> Places{};
    std::array<std::array<std::int16_t, 16>, 128> GroupValues{}; // [k][level + 8]
};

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
    const FPlainFrameStore luma(tables.LumaQuantization, scale);
    const std::optional<FPlainFrameStore> ownChroma =
        tables.ChromaQuantization == tables.LumaQuantization
            ? std::nullopt
            : std::optional<FPlainFrameStore>(std::in_place, tables.ChromaQuantization, scale);
    const FPlainFrameStore& chroma = ownChroma ? *ownChroma : luma;
    FMovieFrameCodeReader reader(data);
    FMdecPictureBuilder builder(width, height, tables);
    std::int16_t* coefficients = builder.Coefficients().data();
    while (builder.NextBlock())
    {
        const FPlainFrameStore& store = builder.ChromaBlock() ? chroma : luma;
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

TResult<FMovieFrame> DecodeMoviePictureReference(FByteSpan bitstream, std::int32_t width, std::int32_t height,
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

} // namespace Varnoth::Test
