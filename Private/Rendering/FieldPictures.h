#pragma once

// The field's pictures: the picture of a moment of the field (its 3-D scene, its screen list drawn in two
// parts around the cover, the compass moved to the edge of its area) and the still picture of one field
// frame that lies behind the in-game menu, rendered once per target and copied afterwards. The field
// picture builder (Private/Screens) fills them on the game thread; they render on the render thread.

#include "Private/Rendering/FieldCovers.h"
#include "Private/Rendering/FieldPicturePasses.h"
#include "Private/Rendering/ScreenPictures.h"
#include "Private/Rendering/VramTexture.h"
#include "core/graphics/FieldScene.h"
#include "core/graphics/ScreenPrimitive.h"
#include "platform/Gpu/RenderGraph.h"
#include "platform/Gpu/RenderTargetPool.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{

// How a frame shows the cover (the captured screen laid over the field while the picture changes): drawn
// when both Visible and Enabled are set, added to the picture when Mode is set and otherwise drawn over
// it with its black texels left out, at Strength (128 = 1.0) and Zoom (4,096 fills the picture), after
// the first SplitIndex primitives of the screen list.
struct FFieldCoverState
{
    std::uint8_t Visible = 0;
    std::uint8_t Mode = 0;
    std::uint8_t Enabled = 1;
    std::uint8_t Strength = 0;
    std::int32_t Zoom = 0;
    std::uint32_t Generation = 0;
    std::uint32_t SplitIndex = 0;

    bool Shown() const noexcept { return Visible != 0 && Enabled != 0; }
    friend constexpr bool operator==(const FFieldCoverState&, const FFieldCoverState&) = default;
};

// The compass modes of "field.compass".
namespace FieldCompass
{
inline constexpr std::uint8_t FourThree = 0;
inline constexpr std::uint8_t SixteenNine = 1;
inline constexpr std::uint8_t TwentyOneNine = 2;
inline constexpr std::uint8_t Screen = 3;
inline constexpr std::uint8_t Off = 4;
} // namespace FieldCompass

class FFieldPicture final : public IScreenPicture
{
  public:
    FFieldPicture(std::shared_ptr<const FFieldSceneStatic> scene, std::shared_ptr<FVramTexture> vram)
        : Static(std::move(scene)), Vram(std::move(vram))
    {
    }

    std::shared_ptr<const FFieldSceneStatic> Static;
    FFieldSceneFrame Scene;
    std::vector<FScreenPrimitive> List;
    std::vector<FScreenPrimitive> PreviousList; // with MatchMap while HasPrevious
    std::vector<std::int32_t> MatchMap;
    bool HasPrevious = false;
    float Fraction = 1.0f;
    std::uint8_t Compass = FieldCompass::SixteenNine;
    FFieldCoverState Cover;
    std::shared_ptr<FPictureCover> CoverSource;   // while the cover is shown
    std::shared_ptr<FVramTexture> ButtonPictures; // the glyph video memory, while the list shows buttons
    std::shared_ptr<FVramTexture> Vram;

    // The scene into the full-width band, the list's first SplitIndex primitives, the cover over the
    // whole target rectangle, then the rest of the list; the marked primitives (the compass) moved right
    // to the edge of the compass mode's area, or left out with the compass off.
    void Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target, const FPictureTarget& where) override;
    Gpu::FIntPoint GetSize() const override { return {320, 224}; }
};

// How far the marked primitives move right (target pixels) for a picture drawn into `where`: to the
// nearer of the wide view's edge (or the band's right edge) and the compass mode's right edge, from the
// right edge of the centred 320 x 224 rectangle; 0 with the compass off, a partial scene or touch controls.
std::int32_t FieldCompassShift(const FFieldSceneFrame& scene, std::uint8_t compass, const FPictureTarget& where);

// The six vertices of the cover's quad over the whole clip space, corners 0, 1, 2, 1, 3, 2.
std::array<FFieldPictureVertex, 6> FieldCoverQuad() noexcept;

class FFieldStillPicture final : public IScreenPicture
{
  public:
    explicit FFieldStillPicture(std::shared_ptr<FFieldPicture> inner) : Inner(std::move(inner)) {}

    std::shared_ptr<FFieldPicture> Inner;
    // Render thread: the rendering kept for the next frames and the target it was made for.
    Gpu::FPooledRenderTargetRef Cache;
    FPictureTarget CacheTarget;

    // A copy of the kept rendering while the target texture's size and format and the target stay the
    // same; otherwise the inner picture rendered anew into "FieldStillPicture" over opaque black, kept
    // and copied.
    void Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target, const FPictureTarget& where) override;
    Gpu::FIntPoint GetSize() const override { return Inner ? Inner->GetSize() : Gpu::FIntPoint{320, 224}; }
};

} // namespace Varnoth
