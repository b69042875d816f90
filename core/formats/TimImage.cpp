/*
 * Turns TIM pictures and their containers into rectangles of 16-bit units, checking that each
 * range lies inside the bytes before copying it. ReadTimImage reads the CLUT and then the picture
 * through ReadTimBlock, whose length word tells where the next block starts. ReadTimArchive and
 * FindTimImages build on ReadTimImage, ReadTimSequence calls ReadTimBlock directly, and
 * ReadImageList parses a block layout of its own. A bad block makes the readers return an error in
 * place of the records gathered so far, whereas the scan just moves on.
 */
#include "core/formats/TimImage.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint32_t TimMagic = 0x10;
constexpr std::uint8_t ClutFlag = 0x08;
constexpr std::uint8_t UnknownModeFlag = 0x04;
constexpr std::uint64_t BlockHeaderBytes = 12;

// Checks nothing itself: the caller must have shown that 2 * count bytes from offset lie inside
// the data.
std::vector<std::uint16_t> CopyUnits(FByteSpan bytes, std::uint64_t offset, std::uint64_t count)
{
    std::vector<std::uint16_t> units(static_cast<std::size_t>(count));
    const std::uint8_t* p = bytes.data() + offset;
    for (std::size_t i = 0; i < units.size(); ++i, p += 2)
        units[i] = LoadU16Le(p);
    return units;
}

// The scan's test of a block header: inside the bytes, a rectangle inside the console's video memory and a
// length word that is exactly the rectangle's.
bool IsPlausibleBlock(FByteSpan bytes, std::uint64_t offset)
{
    if (!RangeInside(bytes.size(), offset, BlockHeaderBytes))
        return false;
    const std::uint8_t* p = bytes.data() + offset;
    const std::uint32_t length = LoadU32Le(p);
    const std::uint16_t x = LoadU16Le(p + 4);
    const std::uint16_t y = LoadU16Le(p + 6);
    const std::uint16_t width = LoadU16Le(p + 8);
    const std::uint16_t height = LoadU16Le(p + 10);
    if (width == 0 || height == 0 || x >= 1024 || y >= 512 || width > 1024 || height > 512)
        return false;
    // A 16 by 2 rectangle needs a length word of exactly 16 * 2 * 2 + 12 = 76. ReadTimBlock would
    // also take a longer one, but the scan needs the stricter test to tell TIMs from chance data.
    return length == std::uint64_t{width} * height * 2 + BlockHeaderBytes &&
           RangeInside(bytes.size(), offset, length);
}

} // namespace

std::uint8_t FTimImage::GetIndex(std::uint32_t x, std::uint32_t y) const
{
    // A negative width counts as 0, so the cast can't turn it into a huge row length. x is not
    // held to the row: past the width it reads on into the next row.
    const std::uint64_t rowStart =
        std::uint64_t{y} * static_cast<std::uint64_t>(std::max<int>(Picture.Width, 0));
    if (PixelMode == 8)
    {
        const std::uint64_t unit = rowStart + x / 2;
        if (unit >= Picture.Units.size())
            return 0;
        return static_cast<std::uint8_t>(Picture.Units[unit] >> (8 * (x & 1)));
    }
    // Pixel 6 of a row lies in the row's unit 6 / 4 = 1, and the shift of 4 * (6 & 3) = 8 brings
    // its nibble down.
    const std::uint64_t unit = rowStart + x / 4;
    if (unit >= Picture.Units.size())
        return 0;
    return static_cast<std::uint8_t>((Picture.Units[unit] >> (4 * (x & 3))) & 0x0F);
}

TResult<FVramImage> ReadTimBlock(FByteSpan bytes, std::uint64_t offset, std::uint32_t& length)
{
    if (!RangeInside(bytes.size(), offset, BlockHeaderBytes))
        return FError("block header is truncated");
    const std::uint8_t* p = bytes.data() + offset;
    length = LoadU32Le(p);
    // The range check above has shown that offset is within the data, so this subtraction can't
    // wrap.
    if (length < BlockHeaderBytes || length > bytes.size() - offset)
        return FError("block length is impossible");
    FVramImage image;
    image.X = LoadU16Le(p + 4);
    image.Y = LoadU16Le(p + 6);
    image.Width = LoadI16Le(p + 8);
    image.Height = LoadI16Le(p + 10);
    // The sizes were read as signed, so 0x8000 and above are negative here and refused. The casts
    // to unsigned below rely on that.
    if (image.Width <= 0 || image.Height <= 0)
        return FError("block has an empty rectangle");
    const std::uint64_t count = std::uint64_t(image.Width) * std::uint64_t(image.Height);
    // Spare bytes after the units are allowed. For a 16 by 2 rectangle a length of 80 leaves (80 -
    // 12) / 2 = 34 units, enough for 32; callers skip the rest by advancing with the length word.
    if ((length - BlockHeaderBytes) / 2 < count)
        return FError("block is smaller than its rectangle");
    image.Units = CopyUnits(bytes, offset + BlockHeaderBytes, count);
    return image;
}

TResult<FTimImage> ReadTimImage(FByteSpan bytes)
{
    if (bytes.size() < 8 || LoadU32Le(bytes.data()) != TimMagic)
        return FError("not a TIM image");
    // Only the low byte of the flags word is looked at; FindTimImages tests all 32 bits.
    const std::uint8_t flags = bytes[4];
    if (flags & UnknownModeFlag)
        return FError("TIM pixel mode is not 4, 8, 16 or 24-bit");
    static constexpr std::uint8_t Modes[4] = {4, 8, 16, 24};
    FTimImage tim;
    // Flags of 0x09 pick Modes[1], 8 bits a pixel, and announce a CLUT.
    tim.PixelMode = Modes[flags & 3];

    std::uint64_t next = 8;
    if (flags & ClutFlag)
    {
        std::uint32_t clutLength = 0;
        auto clut = ReadTimBlock(bytes, next, clutLength);
        // The block errors have no subject of their own, so this prefix completes them, as in "TIM
        // CLUT block length is impossible".
        if (!clut)
            return MakeError("TIM CLUT ", clut.Error());
        tim.Clut = std::move(*clut);
        next += clutLength;
    }
    std::uint32_t pictureLength = 0;
    auto picture = ReadTimBlock(bytes, next, pictureLength);
    if (!picture)
        return MakeError("TIM image ", picture.Error());
    tim.Picture = std::move(*picture);

    if (tim.PixelMode == 16)
    {
        tim.Picture.PaletteView = FPaletteView{PixelKindDirect, nullptr};
    }
    else if (tim.PixelMode != 24)
    {
        FPaletteView view;
        view.PixelKind = tim.PixelMode == 4 ? PixelKindIndex4 : PixelKindIndex8;
        if (tim.Clut)
        {
            // A CLUT may hold more or fewer colours than the mode can index: the surplus is left
            // out of the view, and a short CLUT gives a short palette.
            const std::size_t colours =
                std::min<std::size_t>(tim.PixelMode == 4 ? 16 : 256, tim.Clut->Units.size());
            // The view gets its own copy of the colours, so later changes to the CLUT's units do
            // not reach it.
            view.Palette = std::make_shared<const std::vector<std::uint16_t>>(
                tim.Clut->Units.begin(), tim.Clut->Units.begin() + static_cast<std::ptrdiff_t>(colours));
        }
        tim.Picture.PaletteView = std::move(view);
    }
    tim.Length = next + pictureLength;
    return tim;
}

TResult<std::vector<FVramImage>> ReadTimArchive(FByteSpan bytes)
{
    if (bytes.size() < 4)
        return FError("a TIM archive without its count");
    const std::uint32_t count = LoadU32Le(bytes.data());
    // Dividing the size avoids multiplying the count, where 0x40000000 * 4 would wrap to 0 in 32
    // bits and pass.
    if ((bytes.size() - 4) / 4 < count)
        return FError("a TIM archive's offsets run past it");
    std::vector<FVramImage> records;
    std::uint64_t unitBytes = 0;
    // The test comes before the decrement, so k runs from count - 1 down to 0 and a count of 0
    // runs nothing.
    for (std::uint32_t k = count; k-- > 0;)
    {
        const std::uint32_t offset = LoadU32Le(bytes.data() + 4 + 4 * std::size_t{k}) & ~std::uint32_t{3};
        if (offset > bytes.size())
            return FError("a TIM of an archive lies past it");
        auto tim = ReadTimImage(bytes.subspan(offset));
        if (!tim)
            return MakeError("TIM ", k, " of an archive: ", tim.Error());
        // Added up after each TIM is read, so no more than one TIM is copied beyond the limit
        // before the archive is refused.
        unitBytes += 2 * (tim->Picture.Units.size() + (tim->Clut ? tim->Clut->Units.size() : 0));
        if (unitBytes > MaxTimArchiveUnitBytes)
            return MakeError("a TIM archive's images hold more than ", MaxTimArchiveUnitBytes,
                             " bytes in all");
        if (tim->Clut)
            records.push_back(std::move(*tim->Clut));
        records.push_back(std::move(tim->Picture));
    }
    return records;
}

TResult<std::vector<FVramImage>> ReadTimSequence(FByteSpan bytes)
{
    std::vector<FVramImage> records;
    std::uint64_t p = 0;
    // p never passes the end, because ReadTimBlock has checked each length and rounding down only
    // shortens the step. Otherwise the subtraction would wrap.
    while (bytes.size() - p >= 8 && LoadU32Le(bytes.data() + p) == TimMagic)
    {
        const bool hasClut = (bytes[p + 4] & ClutFlag) != 0;
        p += 8;
        // Block 0 is the CLUT and block 1 the picture, so a TIM without a CLUT starts at 1.
        for (int block = hasClut ? 0 : 1; block < 2; ++block)
        {
            std::uint32_t length = 0;
            auto image = ReadTimBlock(bytes, p, length);
            if (!image)
                return MakeError("TIM ", image.Error());
            records.push_back(std::move(*image));
            p += length & ~std::uint32_t{3};
        }
    }
    return records;
}

std::vector<FTimImage> FindTimImages(FByteSpan bytes)
{
    std::vector<FTimImage> found;
    std::uint64_t p = 0;
    // The size is tested first because size - 8 would wrap for shorter data.
    while (bytes.size() >= 8 && p <= bytes.size() - 8)
    {
        const std::uint32_t flags = LoadU32Le(bytes.data() + p + 4);
        const std::uint32_t mode = flags & 7;
        // Flags of 0x02, 0x08 and 0x09 can pass, but 0x00 can't: an indexed picture without a CLUT
        // is too weak a sign of a TIM.
        bool candidate = LoadU32Le(bytes.data() + p) == TimMagic && flags < 16 && mode <= 2 &&
                         (mode == 2 || (flags & ClutFlag) != 0);
        if (candidate)
        {
            std::uint64_t picture = p + 8;
            if (flags & ClutFlag)
            {
                candidate = IsPlausibleBlock(bytes, picture);
                // The length is known to lie inside the bytes by now, so the picture's header is
                // sought at a position the next test can judge.
                if (candidate)
                    picture += LoadU32Le(bytes.data() + picture);
            }
            candidate = candidate && IsPlausibleBlock(bytes, picture);
        }
        if (candidate)
        {
            if (auto tim = ReadTimImage(bytes.subspan(p)))
            {
                // A plausible TIM is at least 20 bytes long, so the scan always moves on.
                const std::uint64_t step = tim->Length & ~std::uint64_t{3};
                found.push_back(std::move(*tim));
                // Jumping over the TIM keeps its pixels from being tested as headers. A length of
                // 22 moves p by 20, which keeps it on a multiple of 4.
                p += std::max<std::uint64_t>(step, 4);
                continue;
            }
        }
        p += 4;
    }
    return found;
}

TResult<std::vector<FVramImage>> ReadImageList(FByteSpan bytes)
{
    if (bytes.size() < 4)
        return FError("an image list is cut short");
    const std::uint32_t count = LoadU32Le(bytes.data());
    // The table may claim more entries than the file holds: the first block is then simply cut short.
    std::uint64_t position = 4 + 4 * std::uint64_t{count};
    std::vector<FVramImage> records;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Checked block by block, so a huge count reserves nothing and fails as soon as the data
        // runs out.
        if (!RangeInside(bytes.size(), position, 16))
            return FError("an image list's block is cut short");
        const std::uint8_t* p = bytes.data() + position;
        const std::uint32_t tag = LoadU32Le(p);
        if (tag != 0x1100 && tag != 0x1101)
            break;
        FVramImage image;
        // The sum is cut to 16 bits, so 0xFFF0 + 0x0020 gives 0x0010.
        image.X = static_cast<std::uint16_t>(LoadU16Le(p + 4) + LoadU16Le(p + 8));
        image.Y = static_cast<std::uint16_t>(LoadU16Le(p + 6) + LoadU16Le(p + 10));
        image.Width = LoadI16Le(p + 12);
        image.Height = LoadI16Le(p + 14);
        const std::int32_t product = std::int32_t{image.Width} * std::int32_t{image.Height};
        // A product of zero or less still yields a record, with no units, and the next block
        // follows right after the 16-byte header.
        const std::uint64_t units = product > 0 ? static_cast<std::uint64_t>(product) : 0;
        if (!RangeInside(bytes.size(), position + 16, 2 * units))
            return FError("an image list's units are cut short");
        image.Units = CopyUnits(bytes, position + 16, units);
        records.push_back(std::move(image));
        position += 16 + 2 * units;
    }
    return records;
}

} // namespace Varnoth
