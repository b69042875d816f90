#pragma once

// The game's pictures as the renderer draws them, and their place in the window. Every picture builder
// makes immutable IScreenPicture objects on the game thread and hands them to the render thread by shared
// pointer; the render frame (RenderFrame.h) places the current picture in the window by the display
// settings and lets it add its passes into the rectangle it was given (FPictureTarget). Overlay pictures
// render the picture below them first, so a chain draws bottom-up.

#include "Private/Rendering/ScreenDrawPass.h"
#include "Private/Rendering/VramTexture.h"
#include "core/graphics/ScreenPrimitive.h"
#include "platform/Gpu/GpuTypes.h"
#include "platform/Gpu/RenderGraph.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{

struct FGameSettings;

// The block of the game settings the picture reads, from the window size to integer scaling.
struct FPictureSettings
{
    std::int32_t WindowWidth = 0;
    std::int32_t WindowHeight = 0;
    std::uint8_t Aspect = 0; // "display.aspect": 0 "window", 1 "16:9", 2 "4:3"
    std::uint8_t PauseInBackground = 0;
    std::uint8_t SoundInBackground = 0;
    std::uint8_t FullScreen = 0;
    std::uint8_t CrtFilter = 0; // 0 "off", 1 "monitor", 2 "tv", 3 "custom"
    std::int32_t CrtScanlines = 0;
    std::uint8_t CrtMask = 0;
    std::int32_t CrtMaskStrength = 0;
    std::uint8_t CrtMaskSize = 0;
    std::int32_t CrtSharpness = 0;
    std::int32_t CrtColorBleed = 0;
    std::int32_t CrtGlow = 0;
    std::int32_t CrtCurvature = 0;
    std::int32_t CrtCorners = 0;
    std::int32_t CrtVignette = 0;
    bool IntegerScaling = false;
};
FPictureSettings PictureSettingsOf(const FGameSettings& settings) noexcept;

// Where a picture is drawn: a rectangle of the target (right and bottom excluded), the fixed scale (0 any
// scale, n exactly n target pixels per source pixel) and whether touch controls lie over the frame.
struct FPictureTarget
{
    Gpu::FIntRect Rect;
    std::int32_t Scale = 0;
    std::uint8_t TouchControlsShown = 0;

    std::int32_t Width() const noexcept { return Rect.Width(); }
    std::int32_t Height() const noexcept { return Rect.Height(); }
    // The full-width band in which a source of that size is fitted (3-D scenes, widescreen lists).
    FPictureTarget FitFullWidth(Gpu::FIntPoint sourceSize) const noexcept;
    // The rectangle in which the source appears at one uniform scale, centred.
    Gpu::FIntRect FitCentred(Gpu::FIntPoint sourceSize) const noexcept;

    friend constexpr bool operator==(const FPictureTarget&, const FPictureTarget&) = default;
};

struct FPicturePlacement
{
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
    std::int32_t Scale = 0;

    friend constexpr bool operator==(const FPicturePlacement&, const FPicturePlacement&) = default;
};

// The picture's place in a W x H window by the aspect and integer-scaling settings.
FPicturePlacement PlacePictureInWindow(std::int32_t width, std::int32_t height, const FPictureSettings& settings,
                                       Gpu::FIntPoint pictureSize) noexcept;

struct FFitScale
{
    double Scale = 0, OffsetX = 0, OffsetY = 0;
};
struct FFitBox
{
    std::int32_t Width = 0, Height = 0, FixedScale = 0;
};
struct FFitRect
{
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;

    friend constexpr bool operator==(const FFitRect&, const FFitRect&) = default;
};
FFitScale ComputeFitScale(const FFitBox& box, Gpu::FIntPoint sourceSize) noexcept;
FFitRect MapSpanThroughFit(const FFitScale& fit, std::int32_t width, Gpu::FIntPoint sourceSize) noexcept;
FFitRect MapRectThroughFit(const FFitScale& fit, std::int16_t x, std::int16_t y, std::int16_t width,
                           std::int16_t height) noexcept;

// The right edge of a span of the compass mode's width (4:3, 16:9, 21:9 of the height; W otherwise)
// centred in W.
std::int32_t CentredAspectRight(std::int32_t width, std::int32_t height, std::uint8_t aspect) noexcept;

// The picture of one game frame.
class IScreenPicture
{
  public:
    virtual ~IScreenPicture() = default;
    // Adds the passes that draw the picture into `where.Rect` of the target.
    virtual void Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target, const FPictureTarget& where) = 0;
    // The source size in console pixels.
    virtual Gpu::FIntPoint GetSize() const = 0;
};

// Draws nothing, 320 x 224: the picture of a screen that has nothing to show.
class FFallbackPicture final : public IScreenPicture
{
  public:
    void Render(Gpu::FRenderGraphBuilder&, Gpu::FRdgTexture*, const FPictureTarget&) override {}
    Gpu::FIntPoint GetSize() const override { return {320, 224}; }
};

// A screen list drawn from screen draw textures: the boot notices and the field's own notice.
class FScreenListPicture final : public IScreenPicture
{
  public:
    std::shared_ptr<const FScreenDrawTextures> Textures;
    std::shared_ptr<const std::vector<FScreenPrimitive>> List;
    std::shared_ptr<const std::vector<FScreenPrimitive>> PreviousList;
    std::shared_ptr<const std::vector<std::int32_t>> MatchMap;
    float Fraction = 1.0f;
    Gpu::FIntPoint Size{320, 240};

    void Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target, const FPictureTarget& where) override;
    Gpu::FIntPoint GetSize() const override { return Size; }
};

// An overlay: the picture below, then a list over video memory of the overlay's own.
class FOverlayPicture : public IScreenPicture
{
  public:
    std::shared_ptr<IScreenPicture> Inner;
    std::vector<FScreenPrimitive> List;
    std::shared_ptr<FVramTexture> Vram;

    void Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target, const FPictureTarget& where) override;
    // That of the picture below, else 320 x 224.
    Gpu::FIntPoint GetSize() const override;
};

class FPlaceNamePicture final : public FOverlayPicture
{
  public:
    Gpu::FIntPoint GetSize() const override { return {320, 224}; }
};
class FCaptionPicture final : public FOverlayPicture
{
  public:
    Gpu::FIntPoint GetSize() const override { return {320, 224}; }
};
class FNoticeLinePicture final : public FOverlayPicture
{
};

// The speed badge: the badge list, 24 x 24 units, in the band's top right corner.
class FSpeedBadgePicture final : public FOverlayPicture
{
  public:
    void Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target, const FPictureTarget& where) override;
};
// The badge's square within the band: margin 5/224 and side 24/224 of its height, at the top right.
Gpu::FIntRect SpeedBadgeRect(const FPictureTarget& band) noexcept;

// The dialogue log over the picture, its button pictures from a glyph video memory.
class FDialogueLogPicture final : public FOverlayPicture
{
  public:
    std::shared_ptr<FVramTexture> ButtonPictures; // none without button pictures
    void Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target, const FPictureTarget& where) override;
};

} // namespace Varnoth
