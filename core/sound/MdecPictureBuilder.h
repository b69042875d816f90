#pragma once

// What the decoders of codes and of bitstreams share: the values a block's codes give its coefficients, and
// the assembly of a picture from its blocks (macroblocks column by column, each its Cr and Cb blocks with
// the chroma table and its four Y blocks with the luma table, every block transformed into its place).

#include "core/base/ConsoleMath.h"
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

// Blocks go into the picture one after another: NextBlock gives the place of the next, the caller reads
// its codes into Coefficients (all 0 at that point) and hands it over with FinishBlock, or gives up with
// AbandonBlock. The decoding loop stays the caller's own, with its reader in registers.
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
        if (++CurrentBlock == 6)
        {
            CurrentBlock = 0;
            if (++CurrentRow == Rows)
            {
                CurrentRow = 0;
                ++CurrentColumn;
            }
        }
        if (CurrentColumn >= Columns)
            return false;
        if (CurrentBlock < 2)
        {
            Destination = (CurrentBlock == 0 ? Picture.Cr.data() : Picture.Cb.data()) +
                          std::size_t(8 * CurrentRow) * ChromaStride + std::size_t(8 * CurrentColumn);
            Stride = ChromaStride;
        }
        else
        {
            const std::size_t n = static_cast<std::size_t>(CurrentBlock - 2);
            Destination = Picture.Y.data() + (std::size_t(16 * CurrentRow) + 8 * (n / 2)) * LumaStride +
                          std::size_t(16 * CurrentColumn) + 8 * (n & 1);
            Stride = LumaStride;
        }
        return true;
    }

    const std::array<std::uint8_t, 64>& Quantization() const noexcept
    {
        return CurrentBlock < 2 ? Tables.ChromaQuantization : Tables.LumaQuantization;
    }
    std::span<std::int16_t, 64> Coefficients() noexcept { return Values; }

    // The block read, with its scale and the rows of coefficients it wrote: transformed into its place.
    void FinishBlock(std::int32_t scale, std::uint32_t rowMask) noexcept
    {
        Transform.ApplyClamped(Values.data(), rowMask, Destination, Stride);
        Picture.LargestScale = std::max(Picture.LargestScale, scale);
        AbandonBlock(rowMask);
    }
    // Clears the rows a block wrote.
    void AbandonBlock(std::uint32_t rowMask) noexcept
    {
        for (std::uint32_t mask = rowMask & 0xFF; mask != 0; mask &= mask - 1)
            std::fill_n(Values.data() + 8 * std::countr_zero(mask), 8, std::int16_t{0});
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
    alignas(16) std::array<std::int16_t, 64> Values{};
    std::int32_t CurrentColumn = 0;
    std::int32_t CurrentRow = 0;
    std::int32_t CurrentBlock = -1;
    std::int16_t* Destination = nullptr;
    std::size_t Stride = 0;
};

} // namespace Varnoth
