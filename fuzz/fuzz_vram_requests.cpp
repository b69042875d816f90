// The field drawing's video-memory requests over random runs of requests (every kind, rectangles of any
// 16-bit size and place, offsets into and past a random pixel buffer, palette rows and factors of any
// 32-bit value), starting from random screen copies, with the kept area shown or not and new captures
// between requests. Nothing may crash, read out of bounds or allocate without a bound, and after each
// request, once the written rectangles are taken out of the screen copies as the frame does:
// - no screen copy meets what the request wrote, except the ones a copy request appended, which lie in
//   the console area inside its target;
// - every screen copy has a width and a height, and a request that is no copy never adds area;
// - the working images hold at most the console area, the written-rectangle list is empty and the
//   caller's write tag is back.
// Input layout: fuzz/VramRequestsInput.h.

#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldScreen.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/VramRequests.h"
#include "core/graphics/Vram.h"
#include "fuzz/VramRequestsInput.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Varnoth;

namespace
{

constexpr std::size_t ConsoleTexels = std::size_t{1024} * 512;
constexpr std::uint8_t CallersTag = 3;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// One drawing for every run, its memory and lists set back at the start of each (making one costs two
// whole video memories).
FFieldDrawing& SharedDrawing()
{
    static FFieldDrawing drawing(FFieldDrawingTables{}, nullptr, nullptr);
    return drawing;
}

void Reset(FFieldDrawing& drawing)
{
    FVram& vram = drawing.Vram;
    std::fill(vram.Texels.begin(), vram.Texels.end(), std::uint16_t{0});
    std::fill(vram.EdgeFlags.begin(), vram.EdgeFlags.end(), std::uint8_t{0});
    vram.SourceMap = {};
    vram.UploadLog.clear();
    vram.RecordedRects.clear();
    vram.Recording = true;
    vram.DefaultTag = CallersTag;
    drawing.Scratch = {};
    drawing.SavedRect = {};
    drawing.ClutSource = {};
    drawing.ClutTarget = {};
    drawing.ScreenCopies.clear();
    drawing.ScreenCopiesScratch.clear();
}

// The written rectangle's pieces as the console area holds them, in whole coordinates: columns from x
// modulo 1,024 to the edge and from 0 on past it, rows likewise at 512.
bool Meets(const FScreenCopy& copy, const FVramRect& written)
{
    const std::int32_t x = written.X & 1023;
    const std::int32_t y = written.Y & 511;
    const std::int32_t width = std::max<std::int32_t>(written.Width, 0);
    const std::int32_t height = std::max<std::int32_t>(written.Height, 0);
    const auto overlaps = [](std::int32_t a, std::int32_t aEnd, std::int32_t b, std::int32_t bEnd)
    { return std::max(a, b) < std::min(aEnd, bEnd); };
    const std::int32_t left = copy.X, right = copy.X + copy.Width;
    const std::int32_t top = copy.Y, bottom = copy.Y + copy.Height;
    const bool columns =
        overlaps(left, right, x, std::min(x + width, 1024)) || overlaps(left, right, 0, x + width - 1024);
    const bool rows =
        overlaps(top, bottom, y, std::min(y + height, 512)) || overlaps(top, bottom, 0, y + height - 512);
    return columns && rows;
}

// The record lies in the console area, and inside the target's columns and rows counted from the target
// with the wrap.
bool InsideTarget(const FScreenCopy& copy, const FVramRect& target)
{
    if (copy.X < 0 || copy.Y < 0 || copy.X + copy.Width > 1024 || copy.Y + copy.Height > 512)
        return false;
    const std::int32_t dx = (copy.X - target.X) & 1023;
    const std::int32_t dy = (copy.Y - target.Y) & 511;
    return dx + copy.Width <= target.Width && dy + copy.Height <= target.Height;
}

std::uint64_t Area(const std::vector<FScreenCopy>& copies)
{
    std::uint64_t area = 0;
    for (const FScreenCopy& copy : copies)
        area += static_cast<std::uint64_t>(copy.Width) * static_cast<std::uint64_t>(copy.Height);
    return area;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FVramRequestsFuzzInput input = ReadVramRequestsFuzzInput(data, size);
    FFieldDrawing& drawing = SharedDrawing();
    Reset(drawing);
    drawing.ScreenCopies = input.Copies;
    FFieldScreen screen;
    screen.BlendHidden = input.BlendHidden;
    screen.PixelBuffer = input.PixelBuffer;

    for (const FVramRequestsFuzzStep& step : input.Steps)
    {
        if (step.FlipBlendHidden)
            screen.BlendHidden = !screen.BlendHidden;
        if (step.NewCapture)
            ++screen.CaptureNumber;
        const FVramRequest& request = step.Request;
        const bool copies = (request.Kind & 0xFF) == 0 && request.Width > 0 && request.Height > 0;
        const std::uint64_t areaBefore = Area(drawing.ScreenCopies);

        ExecuteVramRequest(drawing, screen, request);
        std::vector<FVramRect> written = drawing.Vram.RecordedRects;
        std::size_t appended = 0;
        FVramRect target{};
        if (copies)
        {
            // The copy took its own writes out already and appended what its texels carry.
            target = {request.TargetX, request.TargetY, std::min<std::int16_t>(request.Width, 1024),
                      std::min<std::int16_t>(request.Height, 512)};
            written.push_back(target);
            appended = drawing.ScreenCopiesScratch.size();
            Check(appended <= drawing.ScreenCopies.size());
        }
        ForgetOverwrittenScreenCopies(drawing);

        Check(drawing.Vram.RecordedRects.empty());
        Check(drawing.Vram.DefaultTag == CallersTag);
        for (const FVramImage* image :
             {&drawing.Scratch, &drawing.SavedRect, &drawing.ClutSource, &drawing.ClutTarget})
            Check(image->Units.size() <= ConsoleTexels);
        const std::vector<FScreenCopy>& list = drawing.ScreenCopies;
        const std::size_t kept = list.size() - appended;
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            Check(list[i].Width > 0 && list[i].Height > 0);
            if (i < kept)
                for (const FVramRect& rect : written)
                    Check(!Meets(list[i], rect));
            else
                Check(InsideTarget(list[i], target));
        }
        if (!copies)
            Check(Area(list) <= areaBefore);
    }
    return 0;
}
