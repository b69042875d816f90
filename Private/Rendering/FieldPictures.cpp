/*
 * Composes the field's screen from its layers and can hold a finished picture as a still.
 * FFieldPicture::Render adds the scene first, then the part of the draw list below the cover, the
 * cover, and the rest of the list; since passes load what is already in the target, this order
 * decides what lies on top. FFieldStillPicture::Render has its inner picture rendered into a
 * texture of its own, then copies that texture for as long as the target stays the same.
 */
#include "Private/Rendering/FieldPictures.h"

#include "Private/Rendering/FieldScenePass.h"
#include "Private/Rendering/RenderResources.h"
#include "Private/Rendering/ScreenDrawPass.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Varnoth
{
namespace
{

constexpr Gpu::FIntPoint ConsoleScreenSize{320, 224};
constexpr Gpu::FClearValue OpaqueBlack{{0.0f, 0.0f, 0.0f, 1.0f}};

// The cover's zoom is in 4,096ths of the picture, the quad's corners one unit from its centre.
constexpr float CoverZoomUnit = 0.00012207031f; // 1 / 8192
// The cover's strength is in 128ths.
constexpr float CoverStrengthUnit = 1.0f / 128.0f;
// Twice the width of a 21:9 view per unit of height: the view's width is half of it, rounded.
constexpr float WideViewWidthPerHeight = 4.6666665f;

std::int32_t SaturateInt32(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The right edge of the wide view's 21:9 span centred in the band, or the band's right edge when the band
// is no wider than that.
std::int64_t WideViewRight(const Gpu::FIntRect& band) noexcept
{
    const std::int64_t width = std::int64_t{band.Max.X} - band.Min.X;
    const std::int64_t height = std::int64_t{band.Max.Y} - band.Min.Y;
    // The value is worked out doubled, then halved by the shift, to round the 7 / 3 ratio. A band
    // 1080 high gives 2520; if it is 3440 wide and starts at 0, 460 pixels are left on each side
    // and the right edge is 2980. A band 1920 wide keeps its own right edge.
    const float doubled = static_cast<float>(height) * WideViewWidthPerHeight + 0.5f;
    const std::int64_t k = static_cast<std::int64_t>(std::llrint(doubled)) >> 1;
    if (width > k)
        return band.Min.X + k + (width - k) / 2;
    return band.Min.X + width;
}

} // namespace

// The shift is the distance from the centred console picture's right edge to the nearer of two
// limits: the view's right edge and the right edge of the area the compass setting allows. With
// limits 1920 and 1800 and a picture ending at 1730 it is 70. It is negative when a limit lies
// left of the picture's edge.
std::int32_t FieldCompassShift(const FFieldSceneFrame& scene, std::uint8_t compass,
                               const FPictureTarget& where)
{
    if (compass == FieldCompass::Off || scene.Partial || where.TouchControlsShown != 0)
        return 0;
    const Gpu::FIntRect centred = where.FitCentred(ConsoleScreenSize);
    const Gpu::FIntRect band = where.FitFullWidth(ConsoleScreenSize).Rect;
    const std::int64_t edge = scene.WideViewActive ? WideViewRight(band) : std::int64_t{band.Max.X};
    const std::int64_t area =
        std::int64_t{where.Rect.Min.X} + CentredAspectRight(where.Width(), where.Height(), compass);
    return SaturateInt32(std::min(edge, area) - centred.Max.X);
}

std::array<FFieldPictureVertex, 6> FieldCoverQuad() noexcept
{
    static constexpr std::array<FFieldPictureVertex, 4> corners{{{-1.0f, -1.0f, 0.0f, 0.0f},
                                                                 {1.0f, -1.0f, 1.0f, 0.0f},
                                                                 {-1.0f, 1.0f, 0.0f, 1.0f},
                                                                 {1.0f, 1.0f, 1.0f, 1.0f}}};
    return {corners[0], corners[1], corners[2], corners[1], corners[3], corners[2]};
}

void FFieldPicture::Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target,
                           const FPictureTarget& where)
{
    if (!target)
        return;
    // A null cover, whether hidden, without a source or without a texture, only leaves out the
    // cover's pass; both parts of the list are still drawn.
    Gpu::FRdgTexture* cover =
        Cover.Shown() && CoverSource ? GetFieldCoverTextureAt(*CoverSource, graph, where) : nullptr;

    const Gpu::FIntRect centred = where.FitCentred(ConsoleScreenSize);
    const Gpu::FIntRect band = where.FitFullWidth(ConsoleScreenSize).Rect;
    if (Static)
        AddFieldScenePasses(graph, *Static, FFieldSceneResources{Vram.get()}, Scene, target,
                            {band.Min.X, band.Min.Y, band.Max.X, band.Max.Y});

    FScreenDrawRange range;
    range.Primitives = &List;
    if (HasPrevious)
    {
        range.OtherPrimitives = &PreviousList;
        range.MatchMap = &MatchMap;
    }
    range.Fraction = Fraction;
    range.XShift = FieldCompassShift(Scene, Compass, where);
    range.SkipMarked = Compass == FieldCompass::Off;
    const auto drawList = [&](std::size_t first, std::size_t end)
    {
        if (first >= end)
            return;
        // Each part works on its own copy, so the shared settings stay as they are for the second
        // call.
        FScreenDrawRange part = range;
        part.First = first;
        part.End = end;
        if (ButtonPictures)
            AddScreenDrawPassesBySource(graph, Vram.get(), ButtonPictures.get(), part, target, centred,
                                        ConsoleScreenSize);
        else
            AddScreenDrawPass(graph, {nullptr, Vram.get()}, part, target, centred, ConsoleScreenSize);
    };
    // An index past the list is held to its end: with 10 primitives and an index of 25, all 10 are
    // drawn below the cover and the second call draws nothing.
    const std::size_t split = std::min<std::size_t>(Cover.SplitIndex, List.size());

    drawList(0, split);
    if (cover)
    {
        const std::array<FFieldPictureVertex, 6> quad = FieldCoverQuad();
        const float shade = 1.0f;
        // One shade for six vertices is not one per vertex, so the quad is drawn unshaded.
        const FFieldPictureBuffers buffers =
            CreateFieldPictureBuffers(graph, quad, std::span<const float>(&shade, 1));
        const auto width = static_cast<float>(where.Width());
        const auto height = static_cast<float>(where.Height());
        const auto zoom = static_cast<float>(Cover.Zoom);
        FFieldPictureRasterInput input;
        input.Vertices = buffers.Vertices;
        input.Shades = buffers.Shades;
        input.TargetExtent = target->GetDesc().Extent;
        input.VertexCount = static_cast<std::uint32_t>(quad.size());
        input.Shaded = buffers.Shaded;
        // The quad spans two units, so a zoom of 4,096 gives exactly the target's size: at width
        // 640 the scale is 4096 * 640 / 8192 = 320, and corners -1 and 1 land on the left and
        // right edges. A zoom of 8,192 doubles that about the centre, and the scissor cuts the
        // overhang.
        input.Placement = {zoom * width * CoverZoomUnit, zoom * height * CoverZoomUnit,
                           static_cast<float>(where.Rect.Min.X) + width * 0.5f,
                           static_cast<float>(where.Rect.Min.Y) + height * 0.5f};
        input.SourcePlacement = {1.0f, 1.0f, 0.0f, 0.0f};
        input.ColorScale = static_cast<float>(Cover.Strength) * CoverStrengthUnit;
        input.Mode = Cover.Mode != 0 ? FieldPictureMode::Additive : FieldPictureMode::BlackTransparent;
        input.Scissor = true;
        input.ScissorRect = where.Rect;
        AddFieldPictureRasterPass(graph, cover, target, input);
    }
    drawList(split, List.size());
}

void FFieldStillPicture::Render(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target,
                                const FPictureTarget& where)
{
    if (!target)
        return;
    const Gpu::FGpuTextureDesc& targetDesc = target->GetDesc();
    // A target without texels has nothing to hold; a texture of its size could not be made.
    if (targetDesc.Extent.X < 1 || targetDesc.Extent.Y < 1)
        return;
    // All of these must match: the extent and format because the kept texture is copied over the
    // target as it is, and the placement because the inner picture was laid out for it.
    if (Cache && Cache->GetDesc().Extent == targetDesc.Extent &&
        Cache->GetDesc().Format == targetDesc.Format && CacheTarget == where)
    {
        Gpu::AddCopyTexturePass(graph, graph.RegisterExternalTexture(Cache), target);
        return;
    }

    Gpu::FGpuTextureDesc desc = MakeTextureDesc("FieldStillPicture", targetDesc.Extent, targetDesc.Format);
    desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
    desc.Clear = OpaqueBlack;
    Gpu::FRdgTexture* still = graph.CreateTexture(desc);
    // The new texture is cleared first so that whatever the inner picture leaves undrawn is opaque
    // black; without an inner picture the still is plain black.
    Gpu::AddClearRenderTargetPass(graph, still, OpaqueBlack);
    if (Inner)
        Inner->Render(graph, still, where);
    // The kept rendering goes at once: should the graph fail, the next frame renders again instead of
    // copying one made for another target.
    Cache.reset();
    CacheTarget = where;
    // The graph gets the address of Cache and fills it later, so this object must stay in place
    // until the graph has run.
    graph.QueueTextureExtraction(still, &Cache);
    Gpu::AddCopyTexturePass(graph, still, target);
}

} // namespace Varnoth
