// The field's system images, portraits, shown images and movie frames.

#include "core/fielddraw/FieldImages.h"

#include "core/base/Bytes.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/field/FieldMap.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

// File 167 of directory 4: a word that is not read, the offsets of the eight system images, then the
// images, each a TIM that runs from its offset to the end of the file.
constexpr std::int32_t SystemImagesFile = 167;
constexpr std::size_t SystemImageCount = 8;
constexpr std::size_t SystemImagesHeadBytes = 4 + 4 * SystemImageCount;

// Where the system images leave the sixteen colours that the frame's palette rows repeat.
constexpr FVramRect SavedClutRect{0, 251, 16, 1};

// The area that a shown image covers, saved while it is shown, and where its CLUT goes.
constexpr FVramRect ShownImageRect{768, 256, 160, 256};
constexpr FSystemImagePlacement ShownImagePlacement{768, 256, 0, 246, 0, 0};

// File 2,050 holds the picture parts laid over a shown image, in texels of two to a 16-bit word.
constexpr std::int32_t ImagePartsFile = 2050;
struct FImagePart
{
    std::int32_t X, Y, Width, Height;
};
constexpr std::array<FImagePart, 5> ImageParts{{
    {152, 70, 32, 32},
    {168, 140, 44, 44},
    {120, 72, 24, 28},
    {112, 92, 36, 32},
    {188, 50, 44, 44},
}};

// The widest and tallest rectangle that video memory keeps of a write (Vram.h: a wider or taller one lands
// on itself).
constexpr std::int32_t MovieWidthLimit = VramWidth;
constexpr std::int32_t MovieHeightLimit = VramConsoleRows;

// Scratch as a plain rectangle of `rect`'s units (no palette, no edges, the memory's default tag), its
// units left for the caller to fill.
void ShapeScratch(FVramImage& scratch, const FVramRect& rect, std::size_t units)
{
    scratch.X = static_cast<std::uint16_t>(rect.X);
    scratch.Y = static_cast<std::uint16_t>(rect.Y);
    scratch.Width = rect.Width;
    scratch.Height = rect.Height;
    scratch.Units.resize(units);
    scratch.MarkEdges = false;
    scratch.PaletteView.reset();
    scratch.Tag = 0;
}

std::size_t UnitCount(std::int32_t width, std::int32_t height)
{
    return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}

} // namespace

TResult<std::unique_ptr<FFieldDrawing>>
LoadFieldSystemImages(const FFieldDrawingTables& tables, const FIso9660& disc, const FDiscFileIndex& index)
{
    auto drawing = std::make_unique<FFieldDrawing>(tables, &disc, &index);

    const FDiscFileRecord* record = index.Find(FieldMapDirectory, SystemImagesFile);
    if (record == nullptr)
        return MakeError("the disc lacks the field's system images");
    TResult<FBytes> read = ReadIndexedFileSectors(disc, *record);
    if (read.HasError())
        return std::move(read).Error();
    const FByteSpan file = *read;
    if (file.size() < SystemImagesHeadBytes)
        return MakeError("the field's system images are cut short");

    for (std::size_t i = 0; i < SystemImageCount; ++i)
    {
        const std::uint32_t offset = LoadU32Le(file.data() + 4 + 4 * i);
        if (offset >= file.size())
            return MakeError("a field system image lies past its file");
        const TResult<FTimImage> image = ReadTimImage(file.subspan(offset));
        if (image.HasError())
            return MakeError("field system image ", i, ": ", image.Error());
        if (FOptionalError error = UploadPlacedImage(*drawing, *image, tables.SystemImagePlacements[i]))
            return std::move(*error);
    }

    drawing->Vram.ReadRectInto(SavedClutRect, drawing->Scratch);
    drawing->Scratch.MarkEdges = false;
    drawing->Scratch.PaletteView.reset();
    drawing->Scratch.Tag = 0;
    std::copy_n(drawing->Scratch.Units.begin(), drawing->SavedClut.size(), drawing->SavedClut.begin());
    return drawing;
}

TResult<FTimImage> ReadFieldImageFile(FFieldDrawing& drawing, std::int32_t file)
{
    const FDiscFileRecord* record =
        drawing.FileIndex != nullptr ? drawing.FileIndex->Find(FieldMapDirectory, file) : nullptr;
    if (record == nullptr || drawing.Disc == nullptr)
        return MakeError("the disc lacks field image file ", file);
    TResult<FBytes> read = ReadIndexedFileSectors(*drawing.Disc, *record);
    if (read.HasError())
        return std::move(read).Error();
    TResult<FTimImage> image = ReadTimImage(*read);
    if (image.HasError())
        return MakeError("field image file ", file, ": ", image.Error());
    return image;
}

FOptionalError UploadPlacedImage(FFieldDrawing& drawing, const FTimImage& image,
                                 const FSystemImagePlacement& placement)
{
    if (image.Clut && placement.ClutY != -1)
    {
        const FVramImage& clut = *image.Clut;
        const FVramRect rect{placement.ClutX, placement.ClutY,
                             placement.ClutWidth != 0 ? placement.ClutWidth : clut.Width,
                             placement.ClutHeight != 0 ? placement.ClutHeight : clut.Height};
        const std::size_t colours = UnitCount(rect.Width, rect.Height);
        if (clut.Units.size() < colours)
            return MakeError("a field image's CLUT is smaller than its place");
        ShapeScratch(drawing.Scratch, rect, colours);
        std::copy_n(clut.Units.begin(), colours, drawing.Scratch.Units.begin());
        drawing.Vram.Upload(drawing.Scratch);
    }

    // The picture as the TIM gives it (its palette view too), at the placement's x and y.
    FVramImage& scratch = drawing.Scratch;
    scratch.X = static_cast<std::uint16_t>(placement.X);
    scratch.Y = static_cast<std::uint16_t>(placement.Y);
    scratch.Width = image.Picture.Width;
    scratch.Height = image.Picture.Height;
    scratch.Units.assign(image.Picture.Units.begin(), image.Picture.Units.end());
    scratch.MarkEdges = image.Picture.MarkEdges;
    scratch.PaletteView = image.Picture.PaletteView;
    scratch.Tag = image.Picture.Tag;
    drawing.Vram.Upload(scratch);
    return {};
}

FOptionalError LoadImageFileAt(FFieldDrawing& drawing, std::int32_t file,
                               const FSystemImagePlacement& placement)
{
    TResult<FTimImage> image = ReadFieldImageFile(drawing, file);
    if (image.HasError())
        return std::move(image).Error();
    return UploadPlacedImage(drawing, *image, placement);
}

FOptionalError LoadPortraits(FFieldDrawing& drawing, const FFieldState& state)
{
    const FVramTagScope tag(drawing.Vram, FieldVramTag::Portraits);
    for (std::size_t slot = 0; slot < state.FacePortraits.size(); ++slot)
    {
        const FFacePortrait& portrait = state.FacePortraits[slot];
        const auto stamp = static_cast<std::uint32_t>(portrait.Stamp);
        if ((portrait.State != 0 && portrait.State != 2) || portrait.Face == 255 ||
            stamp == drawing.PortraitStamps[slot])
            continue;
        const auto files = drawing.Tables.FaceFilesOfPortrait(portrait.Face);
        if (!files)
            return MakeError("portrait ", portrait.Face, " has no faces' files");
        const std::int32_t faceFiles[2] = {files->first, files->second};
        for (std::size_t j = 0; j < 2; ++j)
            if (FOptionalError error =
                    LoadImageFileAt(drawing, faceFiles[j], drawing.Tables.PortraitPlacements[2 * slot + j]))
                return error;
        drawing.PortraitStamps[slot] = stamp;
    }
    return {};
}

FOptionalError ShowFieldImage(FFieldDrawing& drawing, const FShownImage& image)
{
    const FVramTagScope tag(drawing.Vram, FieldVramTag::FrameImages);
    if (image.Shown == drawing.ShownImage)
        return {};
    drawing.ShownImage = image.Shown;

    if (image.Shown == 0)
    {
        drawing.Vram.Upload(drawing.ImageSave);
        return {};
    }

    drawing.Vram.ReadRectInto(ShownImageRect, drawing.ImageSave);
    drawing.Vram.NoteRead(ShownImageRect);
    if (FOptionalError error = LoadImageFileAt(drawing, image.File, ShownImagePlacement))
        return error;
    if (image.PartMask == 0)
        return {};

    const TResult<FTimImage> parts = ReadFieldImageFile(drawing, ImagePartsFile);
    if (parts.HasError())
        return parts.Error();
    // Words are taken from the picture's units as one run, row after row: a word past the end of a row
    // is the next row's, and only a word past the last of the units is 0.
    const std::vector<std::uint16_t>& words = parts->Picture.Units;
    const std::size_t pictureWidth =
        static_cast<std::size_t>(std::max<std::int16_t>(parts->Picture.Width, 0));
    for (std::size_t i = 0; i < ImageParts.size(); ++i)
    {
        if ((image.PartMask & (1u << i)) == 0)
            continue;
        const FImagePart& part = ImageParts[i];
        const std::int32_t width = part.Width / 2;
        const FVramRect rect{static_cast<std::int16_t>(ShownImageRect.X + part.X / 2),
                             static_cast<std::int16_t>(ShownImageRect.Y + part.Y),
                             static_cast<std::int16_t>(width), static_cast<std::int16_t>(part.Height)};
        ShapeScratch(drawing.Scratch, rect, UnitCount(width, part.Height));
        std::uint16_t* out = drawing.Scratch.Units.data();
        for (std::int32_t row = 0; row < part.Height; ++row)
            for (std::int32_t column = 0; column < width; ++column)
            {
                const std::size_t at = static_cast<std::size_t>(part.Y + row) * pictureWidth +
                                       static_cast<std::size_t>(part.X / 2 + column);
                *out++ = at < words.size() ? words[at] : 0;
            }
        drawing.Vram.Upload(drawing.Scratch);
    }
    return {};
}

FVramRect UploadFieldMovieFrame(FFieldDrawing& drawing, const FMovieFrame& picture,
                                const FFieldMoviePlacement& placement, std::uint32_t frame)
{
    const FVramTagScope tag(drawing.Vram, FieldVramTag::Movie);
    const std::array<std::int16_t, 2>& buffer = placement.Buffers[frame & 1];
    const std::int32_t pictureWidth = std::max(picture.Width, 0);
    const std::int32_t height =
        std::clamp<std::int32_t>(placement.HeightLimit, 0, std::max(picture.Height, 0));
    // A picture wider or taller than video memory keeps its first 1,024 columns and 512 rows.
    const std::int32_t width = std::min(pictureWidth, MovieWidthLimit);
    const std::int32_t rows = std::min(height, MovieHeightLimit);
    const FVramRect rect{buffer[0], buffer[1], static_cast<std::int16_t>(width),
                         static_cast<std::int16_t>(rows)};

    FVramImage& scratch = drawing.Scratch;
    ShapeScratch(scratch, rect, 0);
    scratch.Units.assign(UnitCount(width, rows), 0);
    if (width == pictureWidth)
        ConvertMdecPictureToRgb15(picture, scratch.Units);
    else if (width > 0 && rows > 0)
    {
        // The picture's own rows, as far as its planes hold them, then their first columns.
        const std::size_t held = std::min<std::size_t>(
            static_cast<std::size_t>(rows), picture.Y.size() / static_cast<std::size_t>(pictureWidth));
        std::vector<std::uint16_t> converted(held * static_cast<std::size_t>(pictureWidth));
        ConvertMdecPictureToRgb15(picture, converted);
        for (std::size_t r = 0; r < held; ++r)
            std::copy_n(
                converted.begin() + static_cast<std::ptrdiff_t>(r * static_cast<std::size_t>(pictureWidth)),
                width,
                scratch.Units.begin() + static_cast<std::ptrdiff_t>(r * static_cast<std::size_t>(width)));
    }
    drawing.Vram.Upload(scratch);
    return rect;
}

} // namespace Varnoth
