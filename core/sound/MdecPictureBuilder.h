#pragma once

// What the decoders of codes and of bitstreams share: the values a block's codes give its coefficients, and
// the assembly of a picture from its blocks (macroblocks column by column, each its Cr and Cb blocks with
// the chroma table and its four Y blocks with the luma table, every block transformed into its place).

#include "core/base/ConsoleMath.h"
#include "core/formats/FrameBitstream.h"
#include "core/sound/MdecInverseDct.h"
#include "core/sound/MdecPicture.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace Varnoth
{

// Stores the codes of one block into coefficients that were all 0: the first code at position 0, each
// later one at the position its run reached. With a scale, a level is dequantised by the table entry of
// its zigzag position ((level x q x scale + 4) / 8, toward zero; the first code level x q[0]) and goes to
// the zigzag's natural index; with scale 0 it is stored as level x 2 at the natural index k. Values clamp
// to -1,024..1,023.
class FMdecBlockStore
{
  public:
    FMdecBlockStore(const std::uint8_t* quantization, std::int16_t* coefficients, std::int32_t scale) noexcept
        : Quantization(quantization), Coefficients(coefficients), Scale(scale)
    {
    }

    static constexpr std::int32_t Level(std::uint16_t code) noexcept { return SignExtend(code, 10); }

    void StoreFirst(std::uint16_t code) noexcept
    {
        Store(0, Scale == 0 ? Level(code) * 2 : Level(code) * Quantization[0]);
    }
    void StoreAt(std::uint32_t k, std::uint16_t code) noexcept
    {
        // At most 512 x 255 x 63 in magnitude.
        Store(k, Scale == 0 ? Level(code) * 2 : (Level(code) * Quantization[k] * Scale + 4) / 8);
    }
    std::uint32_t Rows() const noexcept { return RowBits; }

  private:
    void Store(std::uint32_t k, std::int32_t value) noexcept
    {
        const std::uint32_t index = Scale == 0 ? k : MdecZigzag[k];
        Coefficients[index] = static_cast<std::int16_t>(Clamp(value, -1024, 1023));
        RowBits |= 1u << (index >> 3);
    }

    const std::uint8_t* Quantization;
    std::int16_t* Coefficients;
    std::int32_t Scale;
    std::uint32_t RowBits = 0;
};

// The same stores for a whole frame of one scale with one quantisation table. For each position k a code
// reaches, the natural index and its shape bits, and the value of every level a group of codes can hold
// (-8..7), dequantised and clamped, kept beside the index and the bits. A code whose run goes past the last
// coefficient reaches at most 127 (two codes of a group, or an escape, from 63); such positions go to a spare
// coefficient after the 64 (index 64, no bits, value 0), so that a loop may store first and look at the
// position once a group is done. Values are or-ed in: a group's missing code, level 0, stores 0 where its
// neighbour stored, which changes nothing.
//
// The shape bits of a coefficient in row v are bits 0 to v - 1, with FMdecInverseDct::CompactUpperColumns
// for columns 4 to 7: or-ed together over a block's coefficients they give its last row written and whether
// any of those rows has a value in columns 4 to 7, in one byte, the transform's compact shape
// (FMdecInverseDct::ApplyClampedAndClearCompact).
class FMdecFrameStore
{
  public:
    FMdecFrameStore(const std::array<std::uint8_t, 64>& quantization, std::int32_t scale) noexcept
        : Quantization(quantization), Scale(scale),
          FirstFactor(scale == 0 ? 2 : std::int32_t{quantization[0]})
    {
        static_assert(MovieCodeGroupLargestLevel < 8);
        for (std::uint32_t k = 0; k < 64; ++k)
        {
            const std::uint32_t index = Scale == 0 ? k : MdecZigzag[k];
            Places[k] = {
                static_cast<std::uint8_t>(index),
                static_cast<std::uint8_t>(((1u << (index >> 3)) - 1) |
                                          ((index & 4) != 0 ? FMdecInverseDct::CompactUpperColumns : 0)),
                Scale == 0 ? 0 : std::int32_t{Quantization[k]} * Scale};
            for (std::int32_t level = -8; level < 8; ++level)
                GroupEntries[16 * k + static_cast<std::uint32_t>(level + 8)] = {
                    Dequantise(k, level), Places[k].Index, Places[k].Bits};
        }
        for (std::uint32_t k = 64; k < 128; ++k)
        {
            Places[k] = {64, 0, 0};
            std::fill_n(GroupEntries.begin() + 16 * k, 16, FGroupEntry{0, 64, 0});
        }
    }

    // The first code's level into coefficient 0.
    void StoreFirst(std::int16_t* coefficients, std::int32_t level) const noexcept
    {
        coefficients[0] = static_cast<std::int16_t>(Clamp(level * FirstFactor, -1024, 1023));
    }
    // A group's code at position k (below 128), its level within -8..7, given as one number, 16 k + level +
    // 8, so that a loop can keep 16 k and add a code's 16 x step + level + 8 to it; one look-up gives the
    // value, its index and its bits. Returns its shape bits.
    std::uint32_t StoreGroupedAt(std::int16_t* coefficients, std::uint32_t positionAndLevel) const noexcept
    {
        const FGroupEntry& entry = GroupEntries[positionAndLevel];
        coefficients[entry.Index] |= entry.Value;
        return entry.Bits;
    }
    // Any code at position k (below 64); returns its shape bits.
    std::uint32_t StoreAt(std::int16_t* coefficients, std::uint32_t k, std::int32_t level) const noexcept
    {
        const FPlace& place = Places[k];
        // At most 512 x 255 x 63 in magnitude.
        const std::int32_t value = Scale == 0 ? level * 2 : (level * place.Factor + 4) / 8;
        coefficients[place.Index] |= static_cast<std::int16_t>(Clamp(value, -1024, 1023));
        return place.Bits;
    }

  private:
    struct FPlace
    {
        std::uint8_t Index = 0;
        std::uint8_t Bits = 0;   // the shape bits
        std::int32_t Factor = 0; // the table entry times the scale
    };
    struct FGroupEntry
    {
        std::int16_t Value = 0;
        std::uint8_t Index = 0;
        std::uint8_t Bits = 0;
    };

    std::int16_t Dequantise(std::uint32_t k, std::int32_t level) const noexcept
    {
        // At most 512 x 255 x 63 in magnitude.
        const std::int32_t value = Scale == 0 ? level * 2 : (level * Quantization[k] * Scale + 4) / 8;
        return static_cast<std::int16_t>(Clamp(value, -1024, 1023));
    }

    const std::array<std::uint8_t, 64>& Quantization;
    const std::int32_t Scale;
    const std::int32_t FirstFactor; // the first code's level times this is its value before the clamp
    std::array<FPlace, 128> Places{};
    std::array<FGroupEntry, 128 * 16> GroupEntries{}; // [16 k + level + 8]
};

// Blocks go into the picture one after another: NextBlock gives the place of the next, the caller reads
// its codes into Coefficients (all 0 at that point; a spare one after the 64 may take anything) and hands it
// over with FinishBlock. The decoding loop stays the caller's own, with its reader in registers.
class FMdecPictureBuilder
{
  public:
    // The picture's planes, allocated; width and height are whole macroblocks, checked by the caller
    // against what its input can fill.
    FMdecPictureBuilder(std::int32_t width, std::int32_t height, const FMdecTables& tables)
        : Tables(tables), Transform(tables.InverseDctMatrix), Rows(height / 16), Columns(width / 16),
          LumaStride(static_cast<std::size_t>(width)), ChromaStride(static_cast<std::size_t>(width) / 2)
    {
        Picture.Width = width;
        Picture.Height = height;
        const std::uint64_t lumaSamples = std::uint64_t(width) * std::uint64_t(height);
        Picture.Y.assign(static_cast<std::size_t>(lumaSamples), 0);
        Picture.Cb.assign(static_cast<std::size_t>(lumaSamples / 4), 0);
        Picture.Cr.assign(static_cast<std::size_t>(lumaSamples / 4), 0);
    }

    // Moves to the next block; false after the last. Blocks 0 and 1 of a macroblock are Cr and Cb, 2 to 5
    // its Y blocks.
    bool NextBlock() noexcept
    {
        if (++CurrentBlock < 6)
            return true;
        CurrentBlock = 0;
        if (++CurrentRow == Rows)
        {
            CurrentRow = 0;
            ++CurrentColumn;
        }
        if (CurrentColumn >= Columns)
        {
            CurrentBlock = 5;
            return false;
        }
        const std::size_t chroma =
            std::size_t(8 * CurrentRow) * ChromaStride + std::size_t(8 * CurrentColumn);
        const std::size_t luma = std::size_t(16 * CurrentRow) * LumaStride + std::size_t(16 * CurrentColumn);
        Places[0] = Picture.Cr.data() + chroma;
        Places[1] = Picture.Cb.data() + chroma;
        Places[2] = Picture.Y.data() + luma;
        Places[3] = Places[2] + 8;
        Places[4] = Places[2] + 8 * LumaStride;
        Places[5] = Places[4] + 8;
        return true;
    }

    // Whether the current block is a chroma block (quantised by the chroma table).
    bool ChromaBlock() const noexcept { return CurrentBlock < 2; }
    const std::array<std::uint8_t, 64>& Quantization() const noexcept
    {
        return ChromaBlock() ? Tables.ChromaQuantization : Tables.LumaQuantization;
    }
    std::span<std::int16_t, 64> Coefficients() noexcept
    {
        return std::span<std::int16_t, 64>(Values.data(), 64);
    }

    // The block read, with its scale and the rows of coefficients it may have written (every row written
    // set, perhaps rows left 0 too; with FMdecInverseDct::UpperColumnsBit when Shaped, set for a coefficient
    // written in columns 4 to 7): transformed into its place, the coefficients left all 0 again.
    template <bool Shaped = false> void FinishBlock(std::int32_t scale, std::uint32_t rowMask) noexcept
    {
        std::int16_t* place = Places[static_cast<std::size_t>(CurrentBlock)];
        const std::size_t stride = ChromaBlock() ? ChromaStride : LumaStride;
        if constexpr (Shaped)
            Transform.ApplyClampedAndClearShaped(Values.data(), rowMask, place, stride);
        else
            Transform.ApplyClampedAndClear(Values.data(), rowMask, place, stride);
        Picture.LargestScale = std::max(Picture.LargestScale, scale);
    }

    // The same with the block's compact shape (FMdecInverseDct::ApplyClampedAndClearCompact), as
    // FMdecFrameStore's shape bits gather it.
    void FinishBlockCompact(std::int32_t scale, std::uint32_t compactShape) noexcept
    {
        std::int16_t* place = Places[static_cast<std::size_t>(CurrentBlock)];
        const std::size_t stride = ChromaBlock() ? ChromaStride : LumaStride;
        Transform.ApplyClampedAndClearCompact(Values.data(), compactShape, place, stride);
        Picture.LargestScale = std::max(Picture.LargestScale, scale);
    }

    // The macroblock of the current block.
    std::int32_t Column() const noexcept { return CurrentColumn; }
    std::int32_t Row() const noexcept { return CurrentRow; }

    FMovieFrame TakePicture() { return std::move(Picture); }

  private:
    const FMdecTables& Tables;
    const FMdecInverseDct Transform;
    const std::int32_t Rows;
    const std::int32_t Columns;
    const std::size_t LumaStride;
    const std::size_t ChromaStride;
    FMovieFrame Picture;
    alignas(32) std::array<std::int16_t, 64 + 16> Values{}; // the block's 64 and spares
    // Before the first block: the last block of the macroblock before the first.
    std::int32_t CurrentColumn = -1;
    std::int32_t CurrentRow = Rows - 1;
    std::int32_t CurrentBlock = 5;
    std::array<std::int16_t*, 6> Places{}; // the current macroblock's blocks in the planes
};

} // namespace Varnoth
