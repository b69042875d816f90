// The field screen's video-memory requests and the screen copies.
//
// Requests come from script operands, and a mod's script can ask for any 16-bit rectangle. Under the video
// memory's one wrap rule (core/graphics/Vram.h) a rectangle wider than 1,024 units or higher than 512 rows
// lands on itself, so every request works on at most 1,024 x 512 texels: copies, saves and palette saves
// clamp their rectangle there (what a wider copy or a wider save and restore leaves in video memory is the
// same), and an upload from the pixel buffer keeps the texels the wider upload would have left. A width or
// height below 1 does nothing.
//
// Screen copies live in the console area: a copy that reads across column 1,023 or row 511 takes the
// records it finds at both ends, and one that writes across them leaves its records there in pieces, as
// the texels lie. So every record stays where a write can take it out again.

#include "core/fielddraw/VramRequests.h"

#include "core/fielddraw/FieldDrawing.h"
#include "core/graphics/PaletteFade.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace RequestKind
{
inline constexpr std::uint8_t Copy = 0;
inline constexpr std::uint8_t Clear = 1;
inline constexpr std::uint8_t Upload = 2;
inline constexpr std::uint8_t Save = 3;
inline constexpr std::uint8_t Restore = 4;
inline constexpr std::uint8_t PaletteSave = 5;
inline constexpr std::uint8_t PaletteScale = 6;
} // namespace RequestKind

constexpr std::int32_t ClearWidthLimit = VramWidth - 1;        // a clear leaves the last column
constexpr std::int32_t ClearHeightLimit = VramConsoleRows - 1; // and the last row
constexpr std::uint8_t UnchangedBrightness = 128;
constexpr std::int32_t PaletteFactorLowest = -32768; // script operands are 16-bit
constexpr std::int32_t PaletteFactorHighest = 32767;

// The request's rectangle with its width and height clamped to what the video memory holds; none when
// either is below 1.
std::optional<FVramRect> ClampedRect(const FVramRequest& request) noexcept
{
    if (request.Width < 1 || request.Height < 1)
        return std::nullopt;
    return FVramRect{request.X, request.Y, std::min<std::int16_t>(request.Width, VramWidth),
                     std::min<std::int16_t>(request.Height, VramConsoleRows)};
}

// Scratch as a plain image of the rectangle: nothing of what other writes left in it (edge marks, a
// palette, a tag) goes along.
void SetScratchRect(FVramImage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height)
{
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    image.MarkEdges = false;
    image.PaletteView.reset();
    image.Tag = 0;
}

// Each 5-bit channel times brightness / 128, at most 31; bit 15 kept.
void ScaleBrightness(std::span<std::uint16_t> texels, std::uint8_t brightness) noexcept
{
    const std::uint32_t b = brightness;
    const auto channel = [b](std::uint32_t texel, unsigned shift)
    { return std::min<std::uint32_t>(31, (((texel >> shift) & 31u) * b) >> 7) << shift; };
    for (std::uint16_t& texel : texels)
        texel = static_cast<std::uint16_t>((texel & 0x8000u) | channel(texel, 0) | channel(texel, 5) |
                                           channel(texel, 10));
}


// The overlap of [a, a + aLength) and [b, b + bLength) as a start and a length (0 or less when empty).
std::pair<std::int32_t, std::int32_t> Overlap(std::int32_t a, std::int32_t aLength, std::int32_t b,
                                              std::int32_t bLength) noexcept
{
    const std::int32_t start = std::max(a, b);
    return {start, std::min(a + aLength, b + bLength) - start};
}

// The part of the record at (x, y) with the given size, relative to the record's top-left corner.
FScreenCopy PartOf(const FScreenCopy& copy, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height) noexcept
{
    FScreenCopy part = copy;
    part.X = static_cast<std::int16_t>(x);
    part.Y = static_cast<std::int16_t>(y);
    part.Width = static_cast<std::int16_t>(width);
    part.Height = static_cast<std::int16_t>(height);
    part.SourceX = static_cast<std::int16_t>(copy.SourceX + (x - copy.X));
    part.SourceY = static_cast<std::int16_t>(copy.SourceY + (y - copy.Y));
    return part;
}

// A piece of a written rectangle, inside the console area (x 0 to 1,023, y 0 to 511 for its start).
struct FPiece
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

bool Overlaps(const FScreenCopy& copy, const FPiece& piece) noexcept
{
    return Overlap(copy.X, copy.Width, piece.X, piece.Width).second > 0 &&
           Overlap(copy.Y, copy.Height, piece.Y, piece.Height).second > 0;
}

// The record's remainders outside the piece, which it overlaps: the band above the overlap and the band
// below it (the record's full width), then the parts left and right of it (the overlap's rows).
void AppendRemainders(const FScreenCopy& copy, const FPiece& piece, std::vector<FScreenCopy>& out)
{
    const std::int32_t left = copy.X;
    const std::int32_t top = copy.Y;
    const std::int32_t right = left + copy.Width;
    const std::int32_t bottom = top + copy.Height;
    const std::int32_t overlapLeft = std::max(left, piece.X);
    const std::int32_t overlapTop = std::max(top, piece.Y);
    const std::int32_t overlapRight = std::min(right, piece.X + piece.Width);
    const std::int32_t overlapBottom = std::min(bottom, piece.Y + piece.Height);
    if (overlapTop > top)
        out.push_back(PartOf(copy, left, top, copy.Width, overlapTop - top));
    if (overlapBottom < bottom)
        out.push_back(PartOf(copy, left, overlapBottom, copy.Width, bottom - overlapBottom));
    const std::int32_t rows = overlapBottom - overlapTop;
    if (overlapLeft > left)
        out.push_back(PartOf(copy, left, overlapTop, overlapLeft - left, rows));
    if (overlapRight < right)
        out.push_back(PartOf(copy, overlapRight, overlapTop, right - overlapRight, rows));
}

// The list rebuilt in order without the piece; untouched when no record meets it.
void SubtractPiece(std::vector<FScreenCopy>& copies, const FPiece& piece)
{
    const auto first = std::find_if(copies.begin(), copies.end(),
                                    [&piece](const FScreenCopy& c) { return Overlaps(c, piece); });
    if (first == copies.end())
        return;
    std::vector<FScreenCopy> rebuilt;
    rebuilt.reserve(copies.size() + 4);
    rebuilt.insert(rebuilt.end(), copies.begin(), first);
    for (auto it = first; it != copies.end(); ++it)
    {
        if (Overlaps(*it, piece))
            AppendRemainders(*it, piece, rebuilt);
        else
            rebuilt.push_back(*it);
    }
    copies = std::move(rebuilt);
}

// Kind 0: the texels of the request's rectangle, at the request's brightness, copied to its target; the
// screen copies there make way for the ones the texels carry.
void ExecuteCopy(FFieldDrawing& drawing, const FFieldScreen& screen, const FVramRequest& request)
{
    const std::optional<FVramRect> source = ClampedRect(request);
    if (!source)
        return;
    FVramRequest clamped = request;
    clamped.Width = source->Width;
    clamped.Height = source->Height;

    ForgetOverwrittenScreenCopies(drawing);
    drawing.ScreenCopiesScratch.clear();
    CopyScreenCopies(drawing.ScreenCopies, clamped, screen, drawing.ScreenCopiesScratch);

    FVramImage& scratch = drawing.Scratch;
    drawing.Vram.ReadRectInto(*source, scratch);
    if (request.Brightness != UnchangedBrightness)
        ScaleBrightness(scratch.Units, request.Brightness);
    SetScratchRect(scratch, request.TargetX, request.TargetY, source->Width, source->Height);
    drawing.Vram.CopyRect(scratch, *source);

    ForgetOverwrittenScreenCopies(drawing);
    drawing.ScreenCopies.insert(drawing.ScreenCopies.end(), drawing.ScreenCopiesScratch.begin(),
                                drawing.ScreenCopiesScratch.end());
}

// Kind 1: zeros over the rectangle, its width kept below 1,024 and its height below 512.
void ExecuteClear(FFieldDrawing& drawing, const FVramRequest& request)
{
    const std::int32_t width = std::clamp<std::int32_t>(request.Width, 0, ClearWidthLimit);
    const std::int32_t height = std::clamp<std::int32_t>(request.Height, 0, ClearHeightLimit);
    if (width == 0 || height == 0)
        return;
    FVramImage& scratch = drawing.Scratch;
    SetScratchRect(scratch, request.X, request.Y, width, height);
    scratch.Units.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    drawing.Vram.UploadUntracked(scratch);
}

// Kind 2: the pixel buffer's texels from the offset on, padded with zeros to the rectangle. Of a rectangle
// wider than 1,024 units or higher than 512 rows, only the texels of its last 1,024 columns and 512 rows
// are written, which is what the whole rectangle would leave.
void ExecuteUpload(FFieldDrawing& drawing, const FFieldScreen& screen, const FVramRequest& request)
{
    if (request.Width < 1 || request.Height < 1)
        return;
    const FVramSpan columns = WrapVramSpan(request.X, request.Width, VramWidth);
    const FVramSpan rows = WrapVramSpan(request.Y, request.Height, VramConsoleRows);
    const std::span<const std::uint16_t> buffer = screen.PixelBuffer;
    const std::size_t first = std::min<std::size_t>(request.Offset, buffer.size());
    const std::uint64_t wanted =
        static_cast<std::uint64_t>(request.Width) * static_cast<std::uint64_t>(request.Height);
    const std::span<const std::uint16_t> texels = buffer.subspan(
        first, static_cast<std::size_t>(std::min<std::uint64_t>(wanted, buffer.size() - first)));

    FVramImage& scratch = drawing.Scratch;
    SetScratchRect(scratch, request.X + columns.Skip, request.Y + rows.Skip, columns.Length, rows.Length);
    scratch.Units.assign(static_cast<std::size_t>(columns.Length) * static_cast<std::size_t>(rows.Length), 0);
    std::uint16_t* out = scratch.Units.data();
    for (std::int32_t i = 0; i < rows.Length; ++i, out += columns.Length)
    {
        const std::size_t rowStart =
            static_cast<std::size_t>(rows.Skip + i) * static_cast<std::size_t>(request.Width) +
            static_cast<std::size_t>(columns.Skip);
        if (rowStart >= texels.size())
            break;
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(columns.Length), texels.size() - rowStart);
        std::copy_n(texels.begin() + static_cast<std::ptrdiff_t>(rowStart), count, out);
    }
    drawing.Vram.Upload(scratch);
}

// Kinds 3 and 5: the rectangle's texels read into the image, and the read noted so that the video memory
// knows their sources again when they are written back.
bool SaveRect(FFieldDrawing& drawing, const FVramRequest& request, FVramImage& image)
{
    const std::optional<FVramRect> rect = ClampedRect(request);
    if (!rect)
        return false;
    drawing.Vram.ReadRectInto(*rect, image);
    image.MarkEdges = false;
    image.PaletteView.reset();
    image.Tag = 0;
    drawing.Vram.NoteRead(*rect);
    return true;
}

// Kind 6: one row of the saved palette block scaled by the factor into the same row of ClutTarget; a row
// outside the block does nothing.
void ExecutePaletteScale(FFieldDrawing& drawing, const FVramRequest& request)
{
    const std::uint64_t width =
        static_cast<std::uint64_t>(std::max<std::int32_t>(drawing.ClutSource.Width, 0));
    const std::uint64_t row = static_cast<std::uint64_t>(std::max<std::int32_t>(request.Row, 0));
    const std::uint64_t first = width * row;
    const std::uint64_t end = first + width;
    if (drawing.ClutSource.Units.size() < end || drawing.ClutTarget.Units.size() < end)
        return;
    const std::int32_t factor = std::clamp(request.Factor, PaletteFactorLowest, PaletteFactorHighest);
    ScaleClutColours(std::span<const std::uint16_t>(drawing.ClutSource.Units).subspan(first, width), factor,
                     std::span<std::uint16_t>(drawing.ClutTarget.Units).subspan(first, width));
}

} // namespace

void ExecuteVramRequest(FFieldDrawing& drawing, FFieldScreen& screen, const FVramRequest& request)
{
    const FVramTagScope tag(drawing.Vram, FieldVramTag::Step);
    switch (static_cast<std::uint8_t>(request.Kind & 0xFF))
    {
    case RequestKind::Copy:
        ExecuteCopy(drawing, screen, request);
        break;
    case RequestKind::Clear:
        ExecuteClear(drawing, request);
        break;
    case RequestKind::Upload:
        ExecuteUpload(drawing, screen, request);
        break;
    case RequestKind::Save:
        (void)SaveRect(drawing, request, drawing.SavedRect);
        break;
    case RequestKind::Restore:
        drawing.Vram.Upload(drawing.SavedRect);
        break;
    case RequestKind::PaletteSave:
        if (SaveRect(drawing, request, drawing.ClutSource))
            drawing.ClutTarget = drawing.ClutSource;
        break;
    case RequestKind::PaletteScale:
        ExecutePaletteScale(drawing, request);
        break;
    default:
        break;
    }
}

void ExecuteVramRequests(FFieldDrawing& drawing, FFieldScreen& screen, std::span<const FVramRequest> requests)
{
    for (const FVramRequest& request : requests)
        ExecuteVramRequest(drawing, screen, request);
}

void ForgetOverwrittenScreenCopies(FFieldDrawing& drawing)
{
    std::vector<FVramRect>& written = drawing.Vram.RecordedRects;
    if (!drawing.ScreenCopies.empty())
        for (const FVramRect& rect : written)
            SubtractWrittenRect(drawing.ScreenCopies, rect);
    written.clear();
}

void SubtractWrittenRect(std::vector<FScreenCopy>& copies, const FVramRect& written)
{
    const std::int32_t x = WrapVramColumn(written.X);
    const std::int32_t y = WrapConsoleRow(written.Y);
    const std::int32_t width = std::max<std::int32_t>(written.Width, 0);
    const std::int32_t height = std::max<std::int32_t>(written.Height, 0);
    const std::pair<std::int32_t, std::int32_t> columns[] = {{x, std::min(x + width, VramWidth)},
                                                             {0, x + width - VramWidth}};
    const std::pair<std::int32_t, std::int32_t> rowRanges[] = {{y, std::min(y + height, VramConsoleRows)},
                                                               {0, y + height - VramConsoleRows}};
    for (const auto& [top, bottom] : rowRanges)
        for (const auto& [left, right] : columns)
            if (left < right && top < bottom)
                SubtractPiece(copies, {left, top, right - left, bottom - top});
}

void CopyScreenCopies(std::span<const FScreenCopy> copies, const FVramRequest& request,
                      const FFieldScreen& screen, std::vector<FScreenCopy>& out)
{
    for (const FScreenCopy& copy : copies)
        CopyScreenCopy(copy, request, out);
    if (screen.BlendHidden)
    {
        FScreenCopy kept;
        kept.X = KeptPictureRect.X;
        kept.Y = KeptPictureRect.Y;
        kept.Width = KeptPictureRect.Width;
        kept.Height = KeptPictureRect.Height;
        kept.Brightness = UnchangedBrightness;
        kept.Picture = screen.CaptureNumber;
        CopyScreenCopy(kept, request, out);
    }
}

// The source rectangle's runs are where the texels are read (across the wrap at both ends), and the part
// of the record found in each lands at the same place of the target, in pieces where the target crosses
// the wrap.
void CopyScreenCopy(const FScreenCopy& copy, const FVramRequest& request, std::vector<FScreenCopy>& out)
{
    const FVramRuns sourceRows = WrapVramRuns(request.Y, request.Height, VramConsoleRows);
    const FVramRuns sourceColumns = WrapVramRuns(request.X, request.Width, VramWidth);
    const std::uint32_t brightness = std::min<std::uint32_t>(
        255, (std::uint32_t{request.Brightness} * std::uint32_t{copy.Brightness}) >> 7);
    for (const FVramRun& rows : sourceRows)
        for (const FVramRun& columns : sourceColumns)
        {
            const auto [x, width] = Overlap(copy.X, copy.Width, columns.Destination, columns.Count);
            const auto [y, height] = Overlap(copy.Y, copy.Height, rows.Destination, rows.Count);
            if (width <= 0 || height <= 0)
                continue;
            // Where the part lands: its offset inside the copied rectangle, from the target on.
            const std::int32_t targetX = request.TargetX + columns.Source + (x - columns.Destination);
            const std::int32_t targetY = request.TargetY + rows.Source + (y - rows.Destination);
            for (const FVramRun& targetRows : WrapVramRuns(targetY, height, VramConsoleRows))
                for (const FVramRun& targetColumns : WrapVramRuns(targetX, width, VramWidth))
                {
                    FScreenCopy moved = copy;
                    moved.X = static_cast<std::int16_t>(targetColumns.Destination);
                    moved.Y = static_cast<std::int16_t>(targetRows.Destination);
                    moved.Width = static_cast<std::int16_t>(targetColumns.Count);
                    moved.Height = static_cast<std::int16_t>(targetRows.Count);
                    moved.SourceX =
                        static_cast<std::int16_t>(copy.SourceX + (x - copy.X) + targetColumns.Source);
                    moved.SourceY =
                        static_cast<std::int16_t>(copy.SourceY + (y - copy.Y) + targetRows.Source);
                    moved.Brightness = static_cast<std::uint8_t>(brightness);
                    out.push_back(moved);
                }
        }
}

} // namespace Varnoth
