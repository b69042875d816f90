// The frame builder: a queued sprite's frame record becomes its part array (placement, texel rectangle,
// texpage, CLUT and colour words) and, for plain files, the uploads that put the frame's cells and the
// palette set into video memory. The upload order decides which texels end up where, so it follows the
// console's: ordered uploads first, then the rest from the newest to the oldest.

#include "core/graphics/SpriteEngine.h"

#include "core/graphics/SpriteEngineDetail.h"

#include <algorithm>
#include <optional>

namespace Varnoth
{

using namespace SpriteDetail;

namespace
{

// Kind 14 sprites take their cell areas from a running placement in three 64-row bands at (768, 320).
constexpr std::uint32_t PlacedCellsKind = 14;
constexpr std::int32_t PlacedCellsX = 768;
constexpr std::int32_t PlacedCellsY = 320;
constexpr std::int32_t PlacedCellsWidth = 64;
constexpr std::int32_t PlacedCellsRows = 3;

// A row of video memory holds 1,024 units: a palette set of more than 64 palettes is cut there, as the
// palette upload of a sprite file is.
constexpr std::uint32_t MostPalettesInARow = 64;

constexpr std::uint32_t FlippedPart = 1u << 5;

// The semi-transparency of a part: its placement's mode (bits 4-5, one more than the mode), else the
// sprite's blend mode; a semi-transparent part's colour word gets code bit 1.
struct FPartBlend
{
    std::uint32_t Mode = 0; // the console's mode 0-3 for the texpage word
    std::uint32_t Colour = 0;
};

FPartBlend BlendOfPart(const FSprite& sprite, std::uint8_t placement)
{
    std::uint32_t s = (placement >> 4) & 3;
    if (s == 0)
        s = sprite.BlendMode();
    FPartBlend blend{0, sprite.Colour()};
    if (s != 0)
    {
        blend.Mode = (s - 1) & 3;
        blend.Colour |= 1u << 25;
    }
    return blend;
}

std::uint16_t ClutWord(const FSequenceBinding& binding, std::uint8_t placement)
{
    const std::uint32_t x =
        ((16u * (placement & 15u) + static_cast<std::uint32_t>(binding.PaletteX)) >> 4) & 63;
    return static_cast<std::uint16_t>(x | (static_cast<std::uint32_t>(binding.PaletteY) << 6));
}

std::uint16_t TexpageWord(std::int32_t pageX, std::int32_t pageY, std::uint32_t mode, bool eight)
{
    const std::uint32_t x = static_cast<std::uint32_t>(pageX);
    const std::uint32_t y = static_cast<std::uint32_t>(pageY);
    return static_cast<std::uint16_t>(((x & 0x3FF) >> 6) | ((y & 0x100) >> 4) | ((mode & 3) << 5) |
                                      (eight ? 1u << 7 : 0u) | ((y & 0x200) << 2));
}

// How many texel columns at a mirrored cell's right edge are empty in every row, fewer than one unit's
// worth: a mirrored part is moved by them so that its visible texels meet the unmirrored position.
std::int32_t EmptyRightColumns(const FSpriteFile& file, std::uint64_t texels, std::uint32_t width,
                               std::uint32_t height, bool eight)
{
    const std::uint32_t perUnit = eight ? 2 : 4;
    if (width == 0 || height == 0 || width % perUnit != 0)
        return 0;
    const std::uint64_t rowBytes = eight ? width : width / 2;
    const auto texel = [&](std::uint32_t row, std::uint32_t column) -> std::uint32_t
    {
        const std::uint64_t at = texels + row * rowBytes + (eight ? column : column / 2);
        const std::uint8_t byte = file.U8(at);
        return eight ? byte : (column % 2 == 0 ? byte & 15u : byte >> 4);
    };
    bool anyFirst = false;
    for (std::uint32_t row = 0; row < height && !anyFirst; ++row)
        anyFirst = texel(row, 0) != 0;
    if (!anyFirst)
        return 0;
    std::uint32_t empty = 0;
    for (; empty < perUnit; ++empty)
    {
        bool clear = true;
        for (std::uint32_t row = 0; row < height && clear; ++row)
            clear = texel(row, width - 1 - empty) == 0;
        if (!clear)
            break;
    }
    return empty == perUnit ? 0 : static_cast<std::int32_t>(empty);
}

std::int16_t ToUploadCoordinate(std::int64_t value)
{
    return Wrap16(value);
}

// The head of a frame record: its part count against the sprite's capacity (fault 5 with the frame
// number), the sprite's scaled heights, and whether its placements are wide; none after a fault.
std::optional<bool> StartFrame(FSpriteEngine& engine, FSprite& sprite, const FSpriteFile& file,
                               std::uint64_t record, std::uint32_t frame, std::uint32_t& count)
{
    const std::uint8_t head = file.U8(record);
    count = head & 63;
    if (static_cast<std::int64_t>(count) > sprite.PartCapacity)
    {
        engine.SetFault(SpriteFault::TooManyParts, frame);
        return std::nullopt;
    }
    sprite.HeightTop = Wrap16(ScaleBy(file.U8(record + 3), sprite.Scale));
    sprite.HeightMid = Wrap16(ScaleBy(file.U8(record + 1), sprite.Scale));
    return (head & 0x80) != 0;
}

} // namespace

void FSpriteEngine::BuildPendingFrames()
{
    const std::vector<FSpriteHandle> queue = TakeRebuildQueue();
    // The queue is a stack: the newest sprite is built first.
    for (auto it = queue.rbegin(); it != queue.rend(); ++it)
    {
        FSprite* sprite = it->Get();
        if (sprite == nullptr)
            continue; // its owner destroyed it after it was queued
        BuildFrame(*sprite, sprite->Frame);
    }
}

void FSpriteEngine::BuildFrame(FSprite& sprite, std::uint32_t frame)
{
    sprite.BuildFlags &= ~(SpriteBuildFlags::Queued | SpriteBuildFlags::KeepAnchorsOnReplace);
    const FSequenceBinding* binding = sprite.ActiveBinding();
    if (binding == nullptr)
        return;
    const FSpriteFile& file = FileOrEmpty(binding->File);
    if (frame > static_cast<std::uint32_t>(file.FrameCount()))
        return;

    if (sprite.Flags & SpriteFlags::PaletteUpload)
    {
        sprite.Flags &= ~SpriteFlags::PaletteUpload;
        const std::uint32_t perSet = file.U16(binding->Palettes);
        if (perSet != 0)
        {
            const std::uint64_t set = (sprite.Flags >> SpriteFlags::UploadSetShift) & 15;
            const std::uint64_t offset =
                std::uint64_t{binding->Palettes} + 4 + 32 * std::uint64_t{perSet} * set;
            FCellUpload palette;
            palette.X = binding->PaletteX;
            palette.Y = binding->PaletteY;
            palette.Width = static_cast<std::int16_t>(16 * std::min(perSet, MostPalettesInARow));
            palette.Height = 1;
            palette.File = binding->File;
            // Past 4 GiB nothing of the file is read: the texels read as 0, as any byte past its end.
            palette.Offset = static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, 0xFFFFFFFFu));
            CellQueue.push_back(palette);
        }
    }

    // Frame 0 is no frame: the palette set still goes up when it is asked for.
    if (frame == 0)
    {
        sprite.SetBuiltParts(0);
        return;
    }
    if (file.IsCompact())
    {
        BuildCompactFrame(sprite, frame);
        return;
    }

    const std::uint64_t table = binding->FrameTable;
    const std::uint64_t record = table + file.U16(table + 2 * std::uint64_t{frame});
    std::int32_t cx = binding->CellAreaX;
    std::int32_t cy = binding->CellAreaY;
    if (sprite.Kind() == PlacedCellsKind)
    {
        const std::int32_t width = file.U8(record + 4);
        if (PlacementColumn + width > PlacedCellsWidth)
        {
            PlacementRow = PlacementRow + 1 >= PlacedCellsRows ? 0 : PlacementRow + 1;
            PlacementColumn = 0;
        }
        cx = PlacedCellsX + PlacementColumn;
        cy = PlacedCellsY + PlacedCellsWidth * PlacementRow;
        PlacementColumn += width;
    }

    std::uint32_t count = 0;
    const std::optional<bool> started = StartFrame(*this, sprite, file, record, frame, count);
    if (!started)
        return;
    const bool wide = *started;

    FPlacementCursor cursor{record + 6 + 4 * std::uint64_t{count}, 4};
    for (std::uint32_t i = 0; i < count; ++i)
    {
        FSpritePart& part = sprite.Parts[i];
        const std::uint64_t reference = record + 6 + 4 * std::uint64_t{i};
        const std::uint32_t cell = file.U16(reference);
        const std::uint32_t position = file.U16(reference + 2);
        const std::int32_t x = static_cast<std::int32_t>(position & 31);
        const std::int32_t y = static_cast<std::int32_t>((position >> 5) & 63);
        const std::uint64_t cellRecord = table + 4 * std::uint64_t{cell};
        const std::uint8_t width = file.U8(cellRecord);
        const std::uint8_t height = file.U8(cellRecord + 1);
        const bool eight = (file.U8(cellRecord + 2) & 1) != 0;

        if (!ReadPlacementPrefix(sprite, cursor, file, &part))
            return;
        const std::uint8_t placement = file.U8(cursor.Position);
        part.Width = width;
        part.Height = height;
        part.U = static_cast<std::uint8_t>((eight ? 2 : 4) * ((cx & 63) + x));
        part.V = static_cast<std::uint8_t>((cy + y) & 255);
        part.PartFlags = (part.PartFlags & FlippedPart) | (cursor.Group & 7) | (eight ? 1u << 3 : 0u) |
                         ((placement & 0x40) ? 1u << 4 : 0u);
        const FPartBlend blend = BlendOfPart(sprite, placement);
        part.Colour = blend.Colour;
        part.Texpage = TexpageWord(cx, cy, blend.Mode, eight);
        part.Clut = ClutWord(*binding, placement);

        FCellUpload upload;
        upload.X = ToUploadCoordinate(std::int64_t{cx} + x);
        upload.Y = ToUploadCoordinate(std::int64_t{cy} + y);
        upload.Width = static_cast<std::int16_t>(eight ? width / 2 : width / 4);
        upload.Height = height;
        upload.File = binding->File;
        upload.Offset = static_cast<std::uint32_t>(std::min<std::uint64_t>(cellRecord + 4, 0xFFFFFFFFu));
        upload.Edges = 1;
        CellQueue.push_back(upload);

        ReadPlacementOffsets(cursor, file, wide, part);
        if (TrimMirroredCells && (part.PartFlags & (1u << 4)) && part.AdjustX == 0)
            part.X = Sub16(part.X, EmptyRightColumns(file, cellRecord + 4, width, height, eight));
    }
    sprite.SetBuiltParts(static_cast<std::int32_t>(count));

    FCellUpload clear;
    clear.X = ToUploadCoordinate(cx);
    clear.Y = ToUploadCoordinate(cy);
    clear.Width = file.U8(record + 4);
    clear.Height = file.U8(record + 5);
    CellQueue.push_back(clear);
}

void FSpriteEngine::BuildCompactFrame(FSprite& sprite, std::uint32_t frame)
{
    const FSequenceBinding* binding = sprite.ActiveBinding();
    if (binding == nullptr)
        return;
    const FSpriteFile& file = FileOrEmpty(binding->File);
    const std::uint64_t table = binding->FrameTable;
    const std::uint64_t record = table + file.U16(table + 2 * std::uint64_t{frame});
    std::uint32_t count = 0;
    const std::optional<bool> started = StartFrame(*this, sprite, file, record, frame, count);
    if (!started)
        return;
    const bool wide = *started;
    const bool slots = (sprite.StepFlags & SpriteStepFlags::NoHost) != 0 && sprite.TextureSlotCount != 0;

    FPlacementCursor cursor{record + 4 + 2 * std::uint64_t{count}, 4};
    for (std::uint32_t i = 0; i < count; ++i)
    {
        FSpritePart& part = sprite.Parts[i];
        std::uint64_t r = table + file.U16(record + 4 + 2 * std::uint64_t{i});
        const std::uint8_t b0 = file.U8(r);
        const bool eight = (b0 & 1) != 0;

        if (!ReadPlacementPrefix(sprite, cursor, file, &part))
            return;
        const std::uint8_t placement = file.U8(cursor.Position);
        const std::uint32_t areaX = static_cast<std::uint16_t>(binding->CellAreaX);
        std::uint32_t baseU = eight ? (areaX >> 1) & 31 : (areaX >> 2) & 15;
        std::uint32_t baseV = static_cast<std::uint32_t>(binding->CellAreaY) & 255;
        const FPartBlend blend = BlendOfPart(sprite, placement);
        part.Colour = blend.Colour;

        if (b0 & 0x10)
        {
            // The record names one of the pages 12-15 and a CLUT row of 460-475 itself.
            const std::uint8_t b1 = file.U8(r + 1);
            part.Texpage = static_cast<std::uint16_t>((12u + ((b0 >> 1) & 3)) | ((b0 & 8u) << 1) |
                                                      ((blend.Mode & 3) << 5) | (eight ? 1u << 7 : 0u));
            const std::uint32_t word = b0 | (std::uint32_t{b1} << 8);
            part.Clut = static_cast<std::uint16_t>((((b1 >> 1) & 15u) * 64 + 0x7300) | ((word >> 5) & 15));
            r += 1;
        }
        else
        {
            std::int32_t pageX = 0;
            std::int32_t pageY = 0;
            if (slots)
            {
                const std::uint32_t slot = (b0 >> 1) & 7;
                if (static_cast<std::int64_t>(slot) >= sprite.TextureSlotCount)
                {
                    SetFault(SpriteFault::TextureSlot, slot);
                    return;
                }
                pageX = sprite.TextureSlots[slot][0];
                pageY = sprite.TextureSlots[slot][1];
                baseU = (static_cast<std::uint32_t>(pageX) >> 2) & 15;
                baseV = static_cast<std::uint32_t>(pageY) & 255;
            }
            else
            {
                pageX = 64 * ((b0 >> 1) & 7) + binding->CellAreaX;
                pageY = binding->CellAreaY;
            }
            part.Texpage = TexpageWord(pageX, pageY, blend.Mode, eight);
            part.Clut = ClutWord(*binding, placement);
        }
        part.PartFlags = (part.PartFlags & FlippedPart) | (cursor.Group & 7) | (eight ? 1u << 3 : 0u) |
                         ((placement & 0x40) ? 1u << 4 : 0u);
        part.U = static_cast<std::uint8_t>(baseU + file.U8(r + 1));
        part.V = static_cast<std::uint8_t>(baseV + file.U8(r + 2));
        part.Width = file.U8(r + 3);
        part.Height = file.U8(r + 4);
        ReadPlacementOffsets(cursor, file, wide, part);
    }
    sprite.SetBuiltParts(static_cast<std::int32_t>(count));
}

void FSpriteEngine::QueueOrderedUpload(const FVramRect& rect, const FSpriteFile* file, std::uint32_t offset)
{
    FCellUpload upload;
    upload.X = rect.X;
    upload.Y = rect.Y;
    upload.Width = rect.Width;
    upload.Height = rect.Height;
    upload.File = file;
    upload.Offset = offset;
    upload.Ordered = 1;
    CellQueue.push_back(upload);
}

void FSpriteEngine::DrainCellQueue(const std::function<void(const FVramImage&)>& sink)
{
    // The sink may not add to the queue while it is drained: take it first.
    const std::vector<FCellUpload> queue = std::move(CellQueue);
    CellQueue.clear();
    const auto write = [&](const FCellUpload& upload)
    {
        FVramImage& image = UploadScratch;
        image.X = static_cast<std::uint16_t>(upload.X);
        image.Y = static_cast<std::uint16_t>(upload.Y);
        image.Width = upload.Width;
        image.Height = upload.Height;
        image.MarkEdges = upload.Edges != 0;
        image.PaletteView.reset();
        image.Tag = 0;
        const std::int64_t count = std::int64_t{upload.Width} * upload.Height;
        image.Units.assign(count > 0 ? static_cast<std::size_t>(count) : 0, 0);
        if (upload.File != nullptr)
            for (std::size_t k = 0; k < image.Units.size(); ++k)
                image.Units[k] = upload.File->U16(std::uint64_t{upload.Offset} + 2 * std::uint64_t{k});
        if (sink)
            sink(image);
    };
    for (const FCellUpload& upload : queue)
        if (upload.Ordered)
            write(upload);
    for (auto it = queue.rbegin(); it != queue.rend(); ++it)
        if (!it->Ordered)
            write(*it);
}

void FSpriteEngine::UploadPendingCells(FVram& vram)
{
    DrainCellQueue(
        [&vram](const FVramImage& image)
        {
            if (static_cast<std::int16_t>(image.Y) > 511)
                vram.WriteRect(image);
            else
                vram.Upload(image);
        });
}

void FSpriteEngine::LoadImageTable(FSprite& sprite, std::uint32_t position)
{
    const FSpriteFile* program = sprite.ProgramFile;
    const FSpriteFile& file = FileOrEmpty(program);
    const std::int32_t count = file.I32(position);
    if (count <= 0)
        return;
    const FSequenceBinding* binding = sprite.ActiveBinding();
    const std::int32_t areaX = binding != nullptr ? binding->CellAreaX : 0;
    const std::int32_t areaY = binding != nullptr ? binding->CellAreaY : 0;
    // All positions in 64 bits: a count or a size near 2^31 must not wrap to a small table that fits.
    std::uint64_t at = std::uint64_t{position} + 4 + 4 * static_cast<std::uint64_t>(count);
    while (true)
    {
        const std::uint32_t tag = file.U32(at);
        std::int64_t x = 0;
        std::int64_t y = 0;
        if (tag == 0x1100)
        {
            x = std::int64_t{file.U16(at + 8)} + areaX;
            y = std::int64_t{file.U16(at + 10)} + areaY;
        }
        else if (tag == 0x1101)
        {
            x = std::int64_t{file.U16(at + 4)} + file.U16(at + 8);
            y = std::int64_t{file.U16(at + 6)} + file.U16(at + 10);
        }
        else
        {
            return; // any other tag ends the table
        }
        const std::int64_t width = file.I16(at + 12);
        const std::int64_t height = file.I16(at + 14);
        const std::uint64_t end =
            width < 0 || height < 0 ? 0 : at + 2 * (static_cast<std::uint64_t>(width * height) + 8);
        if (width < 0 || height < 0 || end > file.Size())
        {
            SetFault(SpriteFault::ReadOutside, static_cast<std::uint32_t>(at));
            return;
        }
        QueueOrderedUpload(FVramRect{Wrap16(x), Wrap16(y), static_cast<std::int16_t>(width),
                                     static_cast<std::int16_t>(height)},
                           program, static_cast<std::uint32_t>(at + 16));
        at = end;
    }
}

} // namespace Varnoth
