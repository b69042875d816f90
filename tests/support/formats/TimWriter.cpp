/*
 * Writes TIM pictures, archives of them and image lists as little-endian bytes. WriteTimPicture
 * packs pixels into 16-bit units with the Pack functions, sizes rows through UnitsPerRow, and
 * passes the picture and an optional palette block to WriteTim, which lays them out with
 * WriteTimBlock. BuildTimArchive takes finished TIMs, while BuildImageList writes its own block
 * layout.
 */
#include "tests/support/formats/TimWriter.h"

namespace Varnoth::Test
{

FBytes WriteTimBlock(const FTimBlockSpec& block)
{
    FBytes out;
    // The 12 bytes are the length word itself and the four 16-bit fields, so a 16-colour palette
    // block has length 12 + 32 = 44. Width and Height do not enter into it.
    const std::uint32_t natural = static_cast<std::uint32_t>(12 + 2 * block.Units.size() + block.ExtraBytes);
    AppendU32Le(out, block.LengthWord.value_or(natural));
    AppendU16Le(out, block.X);
    AppendU16Le(out, block.Y);
    AppendU16Le(out, static_cast<std::uint16_t>(block.Width));
    AppendU16Le(out, static_cast<std::uint16_t>(block.Height));
    for (std::uint16_t unit : block.Units)
        AppendU16Le(out, unit);
    out.insert(out.end(), block.ExtraBytes, 0);
    return out;
}

FBytes WriteTim(std::uint8_t flags, const std::optional<FTimBlockSpec>& clut, const FTimBlockSpec& picture)
{
    FBytes out;
    AppendU32Le(out, 0x10);
    // The flags byte is widened to a 32-bit word.
    AppendU32Le(out, flags);
    if (clut)
    {
        const FBytes block = WriteTimBlock(*clut);
        out.insert(out.end(), block.begin(), block.end());
    }
    const FBytes block = WriteTimBlock(picture);
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

// Rounds up to whole units: 5 pixels take 2 units at 4 bits, 3 at 8 bits and 8 at 24 bits (15
// bytes). Any depth other than 4, 8 or 16 counts as 24.
int UnitsPerRow(int bitsPerPixel, int width)
{
    switch (bitsPerPixel)
    {
    case 4:
        return (width + 3) / 4;
    case 8:
        return (width + 1) / 2;
    case 16:
        return width;
    default:
        return (width * 3 + 1) / 2;
    }
}

std::vector<std::uint16_t> PackIndices4(std::span<const std::uint8_t> indices, int width, int height)
{
    const int perRow = UnitsPerRow(4, width);
    std::vector<std::uint16_t> units(static_cast<std::size_t>(perRow * height), 0);
    // Units start at zero because nibbles are ORed in: indices 1, 2, 3, 4 become 0x4321. `indices`
    // must hold width x height entries, as no bounds are checked.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            units[static_cast<std::size_t>(y * perRow + x / 4)] |= static_cast<std::uint16_t>(
                (indices[static_cast<std::size_t>(y * width + x)] & 0x0F) << (4 * (x & 3)));
    return units;
}

std::vector<std::uint16_t> PackIndices8(std::span<const std::uint8_t> indices, int width, int height)
{
    const int perRow = UnitsPerRow(8, width);
    std::vector<std::uint16_t> units(static_cast<std::size_t>(perRow * height), 0);
    // Indices 5 and 6 become 0x0605; an odd width leaves the last unit's high byte zero.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            units[static_cast<std::size_t>(y * perRow + x / 2)] |=
                static_cast<std::uint16_t>(indices[static_cast<std::size_t>(y * width + x)] << (8 * (x & 1)));
    return units;
}

std::vector<std::uint16_t> PackRgb24(std::span<const std::uint8_t> rgb, int width, int height)
{
    const int perRow = UnitsPerRow(24, width);
    std::vector<std::uint16_t> units(static_cast<std::size_t>(perRow * height), 0);
    // Works on bytes, not pixels, because a pixel's three bytes straddle units. A row one pixel
    // wide takes two units: green over red, then blue with a zero high byte.
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 3; ++i)
        {
            const std::uint8_t byte = rgb[static_cast<std::size_t>(y * width * 3 + i)];
            units[static_cast<std::size_t>(y * perRow + i / 2)] |=
                static_cast<std::uint16_t>(byte << (8 * (i & 1)));
        }
    return units;
}

FBytes WriteTimPicture(const FTimPicture& picture)
{
    FTimBlockSpec block;
    block.X = picture.X;
    block.Y = picture.Y;
    // The block's width is in units: 256 pixels at 4 bits give 64.
    block.Width = static_cast<std::int16_t>(UnitsPerRow(picture.BitsPerPixel, picture.Width));
    block.Height = static_cast<std::int16_t>(picture.Height);
    std::uint8_t flags = 0;
    switch (picture.BitsPerPixel)
    {
    case 4:
        block.Units = PackIndices4(picture.Pixels, picture.Width, picture.Height);
        break;
    case 8:
        flags = 1;
        block.Units = PackIndices8(picture.Pixels, picture.Width, picture.Height);
        break;
    case 16:
        flags = 2;
        // Colours are already whole units and are copied as given, without a check against Width x
        // Height.
        block.Units = picture.Colours;
        break;
    default:
        flags = 3;
        block.Units = PackRgb24(picture.Pixels, picture.Width, picture.Height);
        break;
    }
    std::optional<FTimBlockSpec> clut;
    if (!picture.Palette.empty())
    {
        // Set exactly when the palette block is made, since WriteTim does not compare the flags
        // with the blocks it gets. The palette becomes a block one row high.
        flags |= 0x08;
        clut = FTimBlockSpec{picture.ClutX,
                             picture.ClutY,
                             static_cast<std::int16_t>(picture.Palette.size()),
                             1,
                             picture.Palette,
                             std::nullopt,
                             0};
    }
    return WriteTim(flags, clut, block);
}

FBytes BuildTimArchive(std::span<const FBytes> tims)
{
    FBytes out;
    AppendU32Le(out, static_cast<std::uint32_t>(tims.size()));
    std::uint64_t offset = 4 + 4 * std::uint64_t{tims.size()};
    for (const FBytes& tim : tims)
    {
        AppendU32Le(out, static_cast<std::uint32_t>(offset));
        // Must round just as the padding below does, or later offsets would be wrong. TIMs of 10
        // and 8 bytes start at 12 and 24.
        offset += (tim.size() + 3) & ~std::size_t{3};
    }
    for (const FBytes& tim : tims)
    {
        out.insert(out.end(), tim.begin(), tim.end());
        out.resize((out.size() + 3) & ~std::size_t{3}, 0);
    }
    return out;
}

FBytes BuildImageList(std::span<const FImageListBlock> blocks, std::optional<std::uint32_t> count)
{
    // `count` sets both the written number and the table's length, but the blocks written are the
    // ones given.
    const std::uint32_t n = count.value_or(static_cast<std::uint32_t>(blocks.size()));
    // The count and the table of zeros the reader skips.
    FBytes out(4 + 4 * std::size_t{n}, 0);
    StoreU32Le(out.data(), n);
    for (const FImageListBlock& block : blocks)
    {
        AppendU32Le(out, block.Tag);
        AppendU16Le(out, block.BaseX);
        AppendU16Le(out, block.BaseY);
        AppendU16Le(out, block.OffsetX);
        AppendU16Le(out, block.OffsetY);
        AppendU16Le(out, static_cast<std::uint16_t>(block.Width));
        AppendU16Le(out, static_cast<std::uint16_t>(block.Height));
        // Units are written as they stand, whether or not they number Width x Height.
        for (std::uint16_t unit : block.Units)
            AppendU16Le(out, unit);
    }
    return out;
}

} // namespace Varnoth::Test
