/*
 * Works out in whole pixels where a picture goes and turns primitive lists into draw passes.
 * PlacePictureInWindow picks an area of the window and, with integer scaling, a fixed whole scale.
 * An FPictureTarget then fits a source size into its rectangle through ComputeFitScale and one of
 * the two Map functions, whose results are relative to that rectangle until its corner is added.
 * The Render methods pass such a fitted rectangle to the screen draw pass. Overlays render Inner
 * first, because passes added later cover earlier ones. Edges are computed in 64 bits and
 * saturated when stored.
 */
#include "Private/Rendering/ScreenPictures.h"

#include "core/settings/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Varnoth
{
namespace
{

constexpr Gpu::FIntPoint ConsoleScreenSize{320, 224};
constexpr Gpu::FIntPoint SpeedBadgeSourceSize{24, 24};

std::int32_t SaturateInt32(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int16_t SaturateInt16(std::int32_t value) noexcept
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// lround (halves away from zero), held far inside the range of long: a fixed scale of a huge box rounds
// to a huge value, never to an overflow.
std::int64_t RoundToPixel(double value) noexcept
{
    constexpr double limit = 4.0e15;
    // std::clamp returns NaN unchanged, as comparisons with it are false, and lround has no
    // defined result for it.
    if (std::isnan(value))
        return 0;
    return static_cast<std::int64_t>(std::lround(std::clamp(value, -limit, limit)));
}

Gpu::FIntRect MakeRect(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) noexcept
{
    return {{SaturateInt32(left), SaturateInt32(top)}, {SaturateInt32(right), SaturateInt32(bottom)}};
}

// The range keeps a bare pointer to the list, so the list must outlive the range; a temporary
// would bind here and leave the pointer dangling.
FScreenDrawRange WholeList(const std::vector<FScreenPrimitive>& list) noexcept
{
    FScreenDrawRange range;
    range.Primitives = &list;
    range.End = list.size();
    return range;
}

} // namespace

// Copies field by field: a setting added to FPictureSettings keeps its default until it is copied
// here too.
FPictureSettings PictureSettingsOf(const FGameSettings& settings) noexcept
{
    FPictureSettings picture;
    picture.WindowWidth = settings.WindowWidth;
    picture.WindowHeight = settings.WindowHeight;
    picture.Aspect = settings.Aspect;
    picture.PauseInBackground = settings.PauseInBackground;
    picture.SoundInBackground = settings.SoundInBackground;
    picture.FullScreen = settings.FullScreen;
    picture.CrtFilter = settings.CrtFilter;
    picture.CrtScanlines = settings.CrtScanlines;
    picture.CrtMask = settings.CrtMask;
    picture.CrtMaskStrength = settings.CrtMaskStrength;
    picture.CrtMaskSize = settings.CrtMaskSize;
    picture.CrtSharpness = settings.CrtSharpness;
    picture.CrtColorBleed = settings.CrtColorBleed;
    picture.CrtGlow = settings.CrtGlow;
    picture.CrtCurvature = settings.CrtCurvature;
    picture.CrtCorners = settings.CrtCorners;
    picture.CrtVignette = settings.CrtVignette;
    picture.IntegerScaling = settings.IntegerScaling != 0;
    return picture;
}

// The returned Scale is n when integer scaling took effect and 0 otherwise, which leaves the
// picture free to take a fractional scale.
FPicturePlacement PlacePictureInWindow(std::int32_t width, std::int32_t height,
                                       const FPictureSettings& settings, Gpu::FIntPoint pictureSize) noexcept
{
    // The area: the whole window, or the widest 16:9 or 4:3 span centred in it.
    const std::int64_t w = width;
    const std::int64_t h = height;
    std::int64_t areaWidth = std::max<std::int64_t>(w, 0);
    std::int64_t areaHeight = std::max<std::int64_t>(h, 0);
    std::int64_t areaX = 0;
    std::int64_t areaY = 0;
    if (settings.Aspect != 0 && w > 0 && h > 0)
    {
        const std::int64_t across = settings.Aspect == 1 ? 16 : 4;
        const std::int64_t down = settings.Aspect == 1 ? 9 : 3;
        // One of the two sides keeps the window's full length and the other shrinks. A 1920 x 1080
        // window at 4:3 gives min(1440, 1920) = 1440 by min(1440, 1080) = 1080, with areaX = 240.
        areaWidth = std::min(h * across / down, w);
        areaHeight = std::min(w * down / across, h);
        areaX = (w - areaWidth) / 2;
        areaY = (h - areaHeight) / 2;
    }
    const FPicturePlacement area{static_cast<std::int32_t>(areaX), static_cast<std::int32_t>(areaY),
                                 static_cast<std::int32_t>(areaWidth), static_cast<std::int32_t>(areaHeight),
                                 0};
    if (!settings.IntegerScaling || pictureSize.X <= 0 || pictureSize.Y <= 0)
        return area;

    // Integer scaling: the limiting side becomes n times the picture's (at least 320 x 224), the other
    // keeps the area's shape, padded by an even number of pixels.
    const std::int64_t sourceWidth = std::max(pictureSize.X, 320);
    const std::int64_t sourceHeight = std::max(pictureSize.Y, 224);
    // Compares areaWidth / sourceWidth with areaHeight / sourceHeight, cross-multiplied so that no
    // fraction is lost. For a 1440 x 1080 area and a 320 x 224 picture, 322,560 <= 345,600, so the
    // width limits and n = 1440 / 320 = 4.
    const bool widthLimits = sourceHeight * areaWidth <= sourceWidth * areaHeight;
    const std::int64_t limit = widthLimits ? areaWidth : areaHeight;
    const std::int64_t source = widthLimits ? sourceWidth : sourceHeight;
    const std::int64_t n = limit / source;
    // The area is smaller than one whole copy of the source, so it is used unchanged and the scale
    // stays free.
    if (n < 1)
        return area;
    // Half of what the area's shape, shrunk to source * n on its limiting side, has beyond the
    // scaled picture. The limiting side gets 0. In the 1440 x 1080 example padY = (1,382,400 -
    // 1,290,240) / 2880 = 32, so the result is 1280 x 960, still 4:3, at (320, 60).
    const std::int64_t padX =
        std::max<std::int64_t>(0, (areaWidth * source * n - sourceWidth * n * limit) / (2 * limit));
    const std::int64_t padY =
        std::max<std::int64_t>(0, (areaHeight * source * n - sourceHeight * n * limit) / (2 * limit));
    const std::int64_t placedWidth = sourceWidth * n + 2 * padX;
    const std::int64_t placedHeight = sourceHeight * n + 2 * padY;
    return {static_cast<std::int32_t>(areaX + (areaWidth - placedWidth) / 2),
            static_cast<std::int32_t>(areaY + (areaHeight - placedHeight) / 2),
            static_cast<std::int32_t>(placedWidth), static_cast<std::int32_t>(placedHeight),
            static_cast<std::int32_t>(n)};
}

// Takes the smaller of the two ratios so that the whole source fits, and splits the remainder
// evenly. A 1280 x 960 box with a 320 x 224 source gives min(4, 4.29) = 4 and offsets 0 and 32. A
// fixed scale is not checked against the box: if the source is then too large, the offsets are
// negative and it overhangs equally on both sides.
FFitScale ComputeFitScale(const FFitBox& box, Gpu::FIntPoint sourceSize) noexcept
{
    // The all-zero result maps every source position to 0, so callers get an empty rectangle
    // instead of a division by zero.
    if (box.Width <= 0 || box.Height <= 0 || sourceSize.X <= 0 || sourceSize.Y <= 0)
        return {};
    const double scale = box.FixedScale >= 1 ? static_cast<double>(box.FixedScale)
                                             : std::min(static_cast<double>(box.Width) / sourceSize.X,
                                                        static_cast<double>(box.Height) / sourceSize.Y);
    return {scale, (box.Width - scale * sourceSize.X) * 0.5, (box.Height - scale * sourceSize.Y) * 0.5};
}

// Takes just the vertical part of the fit; OffsetX is ignored and the span covers the full width.
FFitRect MapSpanThroughFit(const FFitScale& fit, std::int32_t width, Gpu::FIntPoint sourceSize) noexcept
{
    const std::int64_t top = RoundToPixel(fit.OffsetY);
    const std::int64_t bottom = RoundToPixel(sourceSize.Y * fit.Scale + fit.OffsetY);
    return {0, SaturateInt32(top), std::max(width, 0), SaturateInt32(bottom - top)};
}

FFitRect MapRectThroughFit(const FFitScale& fit, std::int16_t x, std::int16_t y, std::int16_t width,
                           std::int16_t height) noexcept
{
    // Each edge is rounded by itself and the size is their difference, so neighbouring rectangles
    // meet without gap or overlap. At scale 1.5 and offset 0, units 0 to 1 cover pixels 0 to 2,
    // and units 1 to 2 cover pixels 2 to 3.
    const std::int64_t left = RoundToPixel(x * fit.Scale + fit.OffsetX);
    const std::int64_t top = RoundToPixel(y * fit.Scale + fit.OffsetY);
    const std::int64_t right = RoundToPixel((x + width) * fit.Scale + fit.OffsetX);
    const std::int64_t bottom = RoundToPixel((y + height) * fit.Scale + fit.OffsetY);
    return {SaturateInt32(left), SaturateInt32(top), SaturateInt32(right - left),
            SaturateInt32(bottom - top)};
}

FPictureTarget FPictureTarget::FitFullWidth(Gpu::FIntPoint sourceSize) const noexcept
{
    const FFitScale fit = ComputeFitScale({Width(), Height(), Scale}, sourceSize);
    const FFitRect span = MapSpanThroughFit(fit, Width(), sourceSize);
    const std::int64_t top = std::int64_t{Rect.Min.Y} + span.Y;
    // Starts from a copy so that the band keeps the fixed scale and the touch control flag.
    FPictureTarget band = *this;
    band.Rect = MakeRect(Rect.Min.X, top, Rect.Max.X, top + span.Height);
    return band;
}

Gpu::FIntRect FPictureTarget::FitCentred(Gpu::FIntPoint sourceSize) const noexcept
{
    const FFitScale fit = ComputeFitScale({Width(), Height(), Scale}, sourceSize);
    // MapRectThroughFit takes 16-bit sizes; a larger source is held at 32,767 instead of wrapping
    // to a negative extent.
    const FFitRect r = MapRectThroughFit(fit, 0, 0, SaturateInt16(sourceSize.X), SaturateInt16(sourceSize.Y));
    const std::int64_t left = std::int64_t{Rect.Min.X} + r.X;
    const std::int64_t top = std::int64_t{Rect.Min.Y} + r.Y;
    return MakeRect(left, top, left + r.Width, top + r.Height);
}

// The aspect codes differ from FPictureSettings::Aspect: here 0 is 4:3, not the whole window. For
// 1920 x 1080 and code 0 the span is 1440 and the right edge 1440 + 240 = 1680. A span wider than
// the width is cut to it, which returns the width itself.
std::int32_t CentredAspectRight(std::int32_t width, std::int32_t height, std::uint8_t aspect) noexcept
{
    const std::int64_t h = height;
    std::int64_t span = width;
    if (aspect == 0)
        span = h * 4 / 3;
    else if (aspect == 1)
        span = h * 16 / 9;
    else if (aspect == 2)
        span = h * 21 / 9;
    const std::int64_t m = std::min<std::int64_t>(span, width);
    return SaturateInt32(m + (width - m) / 2);
}

void FScreenListPicture::Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target,
                                const FPictureTarget& where)
{
    if (!List || List->empty())
        return;
    FScreenDrawRange range = WholeList(*List);
    // Blending needs both the other list and the map between them; with one missing, neither is
    // set and the list is drawn without a partner.
    if (PreviousList && MatchMap)
    {
        range.OtherPrimitives = PreviousList.get();
        range.MatchMap = MatchMap.get();
    }
    range.Fraction = Fraction;
    AddScreenDrawPass(graph, {Textures.get(), nullptr}, range, target, where.FitCentred(Size), Size);
}

Gpu::FIntPoint FOverlayPicture::GetSize() const
{
    return Inner ? Inner->GetSize() : ConsoleScreenSize;
}

// Inner gets the same target rectangle, but the list is fitted as 320 x 224 whatever size Inner
// reports. An empty list still lets Inner draw.
void FOverlayPicture::Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target,
                             const FPictureTarget& where)
{
    if (Inner)
        Inner->Render(graph, target, where);
    if (List.empty())
        return;
    AddScreenDrawPass(graph, {nullptr, Vram.get()}, WholeList(List), target,
                      where.FitCentred(ConsoleScreenSize), ConsoleScreenSize);
}

// Margin and side are rounded separately, and the position is built from the rounded values, so
// the badge stays exactly square. A 1920 x 1080 band at the origin gives margin 24 and side 116: x
// from 1780 to 1896, y from 24 to 140.
Gpu::FIntRect SpeedBadgeRect(const FPictureTarget& band) noexcept
{
    const double bandHeight = band.Height();
    const std::int64_t margin = RoundToPixel(bandHeight * (5.0 / 224.0));
    const std::int64_t side = RoundToPixel(bandHeight * (24.0 / 224.0));
    const std::int64_t left = std::int64_t{band.Rect.Min.X} + band.Width() - side - margin;
    const std::int64_t top = std::int64_t{band.Rect.Min.Y} + margin;
    return MakeRect(left, top, left + side, top + side);
}

void FSpeedBadgePicture::Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target,
                                const FPictureTarget& where)
{
    if (Inner)
        Inner->Render(graph, target, where);
    if (List.empty())
        return;
    // The band follows the height of the fitted picture but spans the target's full width, so the
    // badge sits at the target's right edge even where the picture itself is narrower.
    const FPictureTarget band = where.FitFullWidth(GetSize());
    AddScreenDrawPass(graph, {nullptr, Vram.get()}, WholeList(List), target, SpeedBadgeRect(band),
                      SpeedBadgeSourceSize);
}

void FDialogueLogPicture::Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target,
                                 const FPictureTarget& where)
{
    if (Inner)
        Inner->Render(graph, target, where);
    if (List.empty())
        return;
    // The list mixes two texture sources, so it is drawn in runs, each reading either the log's
    // own video memory or the button pictures.
    AddScreenDrawPassesBySource(graph, Vram.get(), ButtonPictures.get(), WholeList(List), target,
                                where.FitCentred(ConsoleScreenSize), ConsoleScreenSize);
}

} // namespace Varnoth
