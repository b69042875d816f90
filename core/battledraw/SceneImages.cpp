#include "core/battledraw/SceneImages.h"

#include "core/graphics/Vram.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

constexpr std::uint32_t MostImagesInSet = 64;
constexpr std::uint32_t ColumnUnits = 64; // one image set image takes a column of 64 units
constexpr std::uint32_t FirstColumnBias = 5;
constexpr std::uint32_t LastColumnEnd = 704; // columns past this run into the gear images
constexpr std::int16_t SceneImageRow = 256;
constexpr std::uint64_t BlockHeaderBytes = 16;
constexpr std::uint32_t BlockKindPlain = 0x1100;
constexpr std::uint32_t BlockKindOther = 0x1101;

bool NamesNothing(std::uint32_t offset) noexcept
{
    return offset <= FBattleSceneGraphicsEntry::NoOffset;
}

// Sizes and places are the 16-bit words of the console's rectangles: a sum wraps at 2^16 (the same place,
// for video memory wraps at 1,024 columns and 512 rows) and a size of 0x8000 or more reads as negative,
// which makes an empty block.
std::int16_t Word(std::uint32_t value) noexcept
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

} // namespace

TResult<std::vector<FImageSetImage>> ParseImageSet(FByteSpan bytes, std::uint64_t position)
{
    const std::uint64_t size = bytes.size();
    if (!RangeInside(size, position, 4))
        return FError("an image set lies past its file");
    const std::uint32_t count = LoadU32Le(bytes.data() + position);
    if (count > MostImagesInSet || !RangeInside(size, position + 4, 4 * std::uint64_t{count}))
        return FError("an image set's table runs past its file");
    std::vector<FImageSetImage> images;
    images.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // position lies inside the file, so these sums stay far from 2^64.
        const std::uint64_t image = position + LoadU32Le(bytes.data() + position + 4 + 4 * std::uint64_t{i});
        if (!RangeInside(size, image, 4))
            return FError("an image set's image lies past its file");
        const std::uint16_t width = LoadU16Le(bytes.data() + image);
        const std::uint16_t height = LoadU16Le(bytes.data() + image + 2);
        if (!RangeInside(size, image + 4, 2 * std::uint64_t{width} * height))
            return FError("an image set's image runs past its file");
        images.push_back({width, height, static_cast<std::uint32_t>(image + 4)});
    }
    return images;
}

// An entry whose image set does not read still takes the current column; the placing ends there.
FSceneColumns PlaceSceneGraphics(const FBattleSceneGraphics& graphics)
{
    FSceneColumns result;
    result.Columns.reserve(graphics.Entries.size());
    std::uint32_t column = (std::uint32_t{graphics.FirstColumnByte()} + FirstColumnBias) * ColumnUnits;
    for (const FBattleSceneGraphicsEntry& entry : graphics.Entries)
    {
        result.Columns.push_back(static_cast<std::uint16_t>(column));
        if (NamesNothing(entry.ImageSetOffset()))
            continue;
        if (entry.ModelFlag() != 0)
        {
            column += ColumnUnits;
            continue;
        }
        const TResult<std::vector<FImageSetImage>> images =
            ParseImageSet(graphics.Bytes, entry.ImageSetOffset());
        if (!images)
            return result;
        column += ColumnUnits * static_cast<std::uint32_t>(images->size());
        if (column > LastColumnEnd)
            column = 0;
    }
    result.Ok = true;
    return result;
}

FSceneUpload UploadSceneGraphicsEntry(FScenePlaces& places, const FBattleSceneGraphics& graphics,
                                      std::size_t entry, std::uint16_t column, FVram& vram)
{
    if (entry >= graphics.Entries.size())
        return {};
    const std::uint32_t offset = graphics.Entries[entry].ImageSetOffset();
    const std::size_t held = places.Count > 0 ? std::min<std::size_t>(static_cast<std::size_t>(places.Count),
                                                                      FScenePlaces::Capacity)
                                              : 0;
    // An offset of 7 or less names the image set uploaded that many sets before (counted from the first).
    if (NamesNothing(offset))
        return offset < held ? FSceneUpload{places.Columns[offset], true} : FSceneUpload{};
    if (held >= FScenePlaces::Capacity)
        return {};
    const TResult<std::vector<FImageSetImage>> images = ParseImageSet(graphics.Bytes, offset);
    if (!images)
        return {};
    for (std::size_t j = 0; j < images->size(); ++j)
    {
        const FImageSetImage& image = (*images)[j];
        const FVramRect rect{Word(column + ColumnUnits * static_cast<std::uint32_t>(j)), SceneImageRow,
                             Word(image.Width), Word(image.Height)};
        // The set's texels were checked against the file as it was parsed.
        if (!vram.UploadImageBlock(graphics.Bytes, image.Offset, rect))
            return {};
    }
    places.Columns[held] = column;
    places.Count = static_cast<std::int32_t>(held + 1);
    return {column, true};
}

bool UploadImageSetToVram(FByteSpan bytes, std::uint64_t position, FVram& vram)
{
    const std::uint64_t size = bytes.size();
    if (!RangeInside(size, position, 4))
        return false;
    const std::uint32_t count = LoadU32Le(bytes.data() + position);
    std::uint64_t at = position + 4;
    if (!RangeInside(size, at, 4 * std::uint64_t{count}))
        return false;
    at += 4 * std::uint64_t{count};
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (!RangeInside(size, at, BlockHeaderBytes))
            return false;
        const std::uint8_t* header = bytes.data() + at;
        const std::uint32_t kind = LoadU32Le(header);
        if (kind != BlockKindPlain && kind != BlockKindOther)
            return true;
        const std::uint32_t x = static_cast<std::uint32_t>(LoadI16Le(header + 4) + LoadI16Le(header + 8));
        const std::uint32_t y = std::uint32_t{LoadU16Le(header + 6)} + LoadU16Le(header + 10);
        const std::uint16_t width = LoadU16Le(header + 12);
        const std::uint16_t height = LoadU16Le(header + 14);
        at += BlockHeaderBytes;
        // The texels follow the header whatever the block's size reads as on the console.
        const std::uint64_t texelBytes = 2 * std::uint64_t{width} * height;
        if (!RangeInside(size, at, texelBytes))
            return false;
        if (!vram.UploadImageBlock(bytes, at, FVramRect{Word(x), Word(y), Word(width), Word(height)}))
            return false;
        at += texelBytes;
    }
    return true;
}

} // namespace Varnoth
