/*
 * Turns the two image sections of a field archive into one list of images with their video memory
 * places, and later uploads a map's list to video memory. Both sections are offset lists, read by
 * the same parser, and a single byte budget runs through both. The TIM images come first in the
 * list and the sprite slots' images follow, so the stored TIM count is the border at which the two
 * upload passes divide it. The optional row lift works on what video memory holds by then, so it
 * has to come after the uploads.
 */
#include "core/fielddraw/FieldMapImages.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/Vram.h"

#include <algorithm>
#include <utility>

namespace Varnoth
{

namespace
{

constexpr std::uint64_t OffsetListCountBytes = 4;
constexpr std::uint64_t TimBlockHeaderBytes = 12;   // a TIM block's length word and rectangle
constexpr std::uint64_t SpriteImageHeaderBytes = 4; // a sprite image's width and height
constexpr std::int64_t SpriteImageColumnUnits = 64; // each image of a set lies this far right of the last

// The rows the row lift works on: the first 256 units of the console's last 32 rows.
constexpr FVramRect LiftedRows{0, 480, 256, 32};
constexpr std::uint16_t LiftedChannelBits = 0x0C63; // the two lowest bits of red, green and blue

FError ImageBoundError()
{
    return MakeError("the archive's images hold more than ", MaxTimArchiveUnitBytes, " bytes in all");
}

// The bytes the images read so far take in their sections, against the archive's bound.
struct FImageBudget
{
    std::uint64_t Spent = 0;
    // Tells the caller that a failed set hit the shared bound and was not itself malformed, which
    // decides the wording of the error.
    bool Exhausted = false;

    // False once the images taken pass the bound; an image never takes more than 2^32 bytes, so the sum
    // stays far from 64 bits' end.
    bool Take(std::uint64_t bytes) noexcept
    {
        Spent += bytes;
        // A sum equal to the bound still passes. The image that goes over it has already been
        // added to Spent.
        Exhausted = Spent > MaxTimArchiveUnitBytes;
        return !Exhausted;
    }
};

// Entries run from their offset to the end of the set, so sizes are checked against that end and
// not against the next entry. Offsets may repeat or overlap, and each entry is charged to the
// budget again.
TResult<std::vector<FVramImage>> ReadSpriteImageSet(FByteSpan set, std::int16_t x, std::int16_t y,
                                                    FImageBudget& budget)
{
    TResult<std::vector<FByteSpan>> entries = ParseOffsetList(set);
    if (entries.HasError())
        return std::move(entries).Error();
    std::vector<FVramImage> images;
    for (std::size_t i = 0; i < entries->size(); ++i)
    {
        const FByteSpan entry = (*entries)[i];
        if (entry.size() < SpriteImageHeaderBytes)
            return FError("sprite image has no size");
        const std::int16_t width = LoadI16Le(entry.data());
        const std::int16_t height = LoadI16Le(entry.data() + 2);
        // Must come before the casts below, which would turn a negative side into a huge unsigned
        // number.
        if (width < 0 || height < 0)
            return FError("sprite image runs past its section");
        const std::uint64_t texels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        if (2 * texels > entry.size() - SpriteImageHeaderBytes)
            return FError("sprite image runs past its section");
        // Charged before the units are allocated, so an image over the bound costs no memory. A 16
        // by 8 image takes 4 + 2 * 128 = 260 bytes.
        if (!budget.Take(SpriteImageHeaderBytes + 2 * texels))
            return ImageBoundError();

        FVramImage image;
        // The step is fixed whatever the image's width: with x = 640, the third image (i = 2) goes
        // to 640 + 128 = 768. An image without texels still uses up its step.
        image.X =
            static_cast<std::uint16_t>(Wrap16(x + SpriteImageColumnUnits * static_cast<std::int64_t>(i)));
        image.Y = static_cast<std::uint16_t>(y);
        image.Width = width;
        image.Height = height;
        image.Units.resize(static_cast<std::size_t>(texels));
        const std::uint8_t* texel = entry.data() + SpriteImageHeaderBytes;
        for (std::uint16_t& unit : image.Units)
        {
            unit = LoadU16Le(texel);
            texel += 2;
        }
        images.push_back(std::move(image));
    }
    return images;
}

// The archive's images of the TIM section are the first ones; a count past them is cut to them.
std::size_t TimImagesOf(const FFieldMap& map) noexcept
{
    return static_cast<std::size_t>(
        std::min<std::uint64_t>({map.TimImageCount, map.ArchiveImageCount, map.Images.size()}));
}

// With 5 TIM images, 8 archive images and 10 in the list, the TIM pass uploads 0 to 4 and the
// sprite pass 5 to 7; neither touches 8 and 9.
std::size_t ArchiveImagesOf(const FFieldMap& map) noexcept
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(map.ArchiveImageCount, map.Images.size()));
}

// Reads the lifted rows out of video memory, sets the two lowest bits of each channel of every texel but
// the transparent 0, and uploads them back in place.
void LiftRows(FVram& vram)
{
    vram.NoteRead(LiftedRows);
    FVramImage image;
    image.X = static_cast<std::uint16_t>(LiftedRows.X);
    image.Y = static_cast<std::uint16_t>(LiftedRows.Y);
    image.Width = LiftedRows.Width;
    image.Height = LiftedRows.Height;
    image.Units.reserve(static_cast<std::size_t>(LiftedRows.Width) *
                        static_cast<std::size_t>(LiftedRows.Height));
    for (std::int32_t row = 0; row < LiftedRows.Height; ++row)
    {
        const std::size_t start = static_cast<std::size_t>(LiftedRows.Y + row) * VramWidth;
        for (std::int32_t column = 0; column < LiftedRows.Width; ++column)
        {
            const std::uint16_t texel = vram.Texels[start + static_cast<std::size_t>(column)];
            // The texel 0x0400 becomes 0x0C63. Bit 15 is kept, and 0x8000 is not the transparent
            // 0, so it becomes 0x8C63. Lifting a texel twice changes nothing more.
            image.Units.push_back(texel == 0 ? texel : static_cast<std::uint16_t>(texel | LiftedChannelBits));
        }
    }
    vram.Upload(image);
}

} // namespace

// Offsets count from the start of the list, its count word included, and each entry reaches to the
// end of the bytes.
TResult<std::vector<FByteSpan>> ParseOffsetList(FByteSpan bytes)
{
    const std::uint64_t length = bytes.size();
    if (length < OffsetListCountBytes)
        return FError("list has no count");
    const std::uint32_t count = LoadU32Le(bytes.data());
    std::vector<FByteSpan> entries;
    // A count of zero or one with its top bit set gives an empty list, not an error.
    if (count == 0 || (count & 0x80000000u) != 0)
        return entries;
    // The product is taken in 64 bits so that a large count cannot wrap, and the check bounds the
    // reserve below. Three entries need at least 4 + 12 = 16 bytes.
    if (length - OffsetListCountBytes < 4 * static_cast<std::uint64_t>(count))
        return FError("list's offsets run past it");
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t offset = LoadU32Le(bytes.data() + OffsetListCountBytes + 4 * std::uint64_t{i});
        // An offset equal to the length is accepted and gives an empty entry, which the reader of
        // that entry has to handle.
        if (offset > length)
            return MakeError("list entry ", i, " lies past it");
        entries.push_back(bytes.subspan(offset));
    }
    return entries;
}

TResult<std::vector<FVramImage>> ParseSpriteImageSet(FByteSpan set, std::int16_t x, std::int16_t y)
{
    // A set read alone has the whole bound to itself.
    FImageBudget budget;
    return ReadSpriteImageSet(set, x, y, budget);
}

TResult<FFieldArchiveImageList>
ReadFieldArchiveImages(FByteSpan timSection, FByteSpan spriteImageSection,
                       const std::array<FSpriteSlotPlacement, FieldSpriteSlotCount>& placements)
{
    FImageBudget budget;
    FFieldArchiveImageList list;

    TResult<std::vector<FByteSpan>> runs = ParseOffsetList(timSection);
    if (runs.HasError())
        return MakeError("TIM section: ", runs.Error());
    for (const FByteSpan run : *runs)
    {
        TResult<std::vector<FVramImage>> tims = ReadTimSequence(run);
        if (tims.HasError())
            return std::move(tims).Error();
        for (FVramImage& image : *tims)
        {
            if (!budget.Take(TimBlockHeaderBytes + 2 * std::uint64_t{image.Units.size()}))
                return ImageBoundError();
            list.Images.push_back(std::move(image));
        }
    }
    // Taken before any sprite image is appended; the upload passes rely on this border.
    list.TimImageCount = list.Images.size();

    TResult<std::vector<FByteSpan>> sets = ParseOffsetList(spriteImageSection);
    if (sets.HasError())
        return MakeError("sprite image section: ", sets.Error());
    // Keeps k within the placements array in the loop below.
    if (sets->size() > FieldSpriteSlotCount)
        return FError("sprite image section has more sets than there are sprite slots");
    for (std::size_t k = 0; k < sets->size(); ++k)
    {
        const FSpriteSlotPlacement& placement = placements[k];
        // The skipped set is not parsed, so faults inside it do not fail the archive and it costs
        // no budget.
        if (!placement.ImagesInArchive)
            continue;
        TResult<std::vector<FVramImage>> images =
            ReadSpriteImageSet((*sets)[k], placement.X, placement.Y, budget);
        // The bound concerns the whole archive, so its error goes up without a slot number; a
        // set's own fault gets one.
        if (images.HasError())
            return budget.Exhausted ? std::move(images).Error()
                                    : MakeError("sprite slot ", k, ": ", images.Error());
        std::move(images->begin(), images->end(), std::back_inserter(list.Images));
    }
    return list;
}

TResult<FFieldArchiveImageList>
FFieldArchiveImageReader::ReadFieldArchiveImages(const FFieldArchive& archive) const
{
    // The qualification is needed because the member's name hides the free function of the same
    // name.
    return Varnoth::ReadFieldArchiveImages(archive.Sections[FieldArchiveSection::Images],
                                           archive.Sections[FieldArchiveSection::SlotImages],
                                           archive.SlotPlacements);
}

void UploadTimImages(const FFieldMap& map, FVram& vram)
{
    const std::size_t count = TimImagesOf(map);
    for (std::size_t i = 0; i < count; ++i)
        vram.Upload(map.Images[i]);
}

void UploadSpriteImages(const FFieldMap& map, FVram& vram, bool liftRows)
{
    const std::size_t end = ArchiveImagesOf(map);
    for (std::size_t i = TimImagesOf(map); i < end; ++i)
        vram.Upload(map.Images[i]);
    // Runs even when there are no sprite images, and also lifts texels in those rows that were
    // there before this upload.
    if (liftRows)
        LiftRows(vram);
}

// Where images overlap, the sprite images end up on top of the TIM images.
void UploadFieldMapImages(const FFieldMap& map, FVram& vram, bool liftRows)
{
    UploadTimImages(map, vram);
    UploadSpriteImages(map, vram, liftRows);
}

} // namespace Varnoth
