#include "Private/Rendering/RenderFrame.h"

#include "Private/Rendering/RenderResources.h"
#include "core/base/Log.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

const Gpu::FClearValue OpaqueBlack{{0.0f, 0.0f, 0.0f, 1.0f}};

} // namespace

FCrtSettings CrtSettingsOf(const FPictureSettings& settings) noexcept
{
    if (settings.CrtFilter == 1) // "monitor"
        return {9, 1, 4, 0, 10, 0, 1, 0, 0, 0};
    if (settings.CrtFilter == 2) // "tv"
        return {7, 2, 4, 1, 7, 3, 3, 3, 4, 4};
    return {settings.CrtScanlines, settings.CrtMask,       settings.CrtMaskStrength, settings.CrtMaskSize,
            settings.CrtSharpness, settings.CrtColorBleed, settings.CrtGlow,         settings.CrtCurvature,
            settings.CrtCorners,   settings.CrtVignette};
}

void DrawGamePicture(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target,
                     const Gpu::FIntRect& windowRect, const FPictureSettings& settings,
                     IScreenPicture* picture, bool touchControlsShown)
{
    if (!target || windowRect.Width() <= 0 || windowRect.Height() <= 0)
        return;
    // What the picture does not cover stays opaque black.
    Gpu::AddClearRenderTargetPass(graph, target, OpaqueBlack, windowRect);
    if (!picture)
        return;

    const Gpu::FIntPoint size = picture->GetSize();
    const FPicturePlacement placed =
        PlacePictureInWindow(windowRect.Width(), windowRect.Height(), settings, size);
    const std::uint8_t touch = touchControlsShown ? 1 : 0;
    const FPictureTarget destination{
        {{windowRect.Min.X + placed.X, windowRect.Min.Y + placed.Y},
         {windowRect.Min.X + placed.X + placed.Width, windowRect.Min.Y + placed.Y + placed.Height}},
        placed.Scale,
        touch};
    // A placement with a zero side (a window a few pixels wide or high) shows only the black window.
    if (placed.Width <= 0 || placed.Height <= 0)
        return;

    // In the 4:3 area the picture renders with square source pixels and is stretched to the area's
    // height afterwards.
    std::int32_t renderHeight = placed.Height;
    if (settings.Aspect == 2 && !settings.IntegerScaling && size.X > 0 && size.Y > 0)
    {
        const std::int64_t square = std::int64_t{placed.Width} * size.Y / size.X;
        renderHeight = static_cast<std::int32_t>(
            std::max<std::int64_t>(std::min<std::int64_t>(square, placed.Height), 1));
    }
    if (settings.CrtFilter == 0 && renderHeight == placed.Height)
    {
        picture->Render(graph, target, destination);
        return;
    }

    Gpu::FGpuTextureDesc desc =
        MakeTextureDesc("GamePicture", {placed.Width, renderHeight}, target->GetDesc().Format);
    desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
    desc.InitialState = Gpu::EResourceState::RenderTarget;
    desc.Clear = OpaqueBlack;
    Gpu::FRdgTexture* gamePicture = graph.CreateTexture(desc);
    Gpu::AddClearRenderTargetPass(graph, gamePicture, OpaqueBlack);
    const Gpu::FIntRect pictureRect{{0, 0}, {placed.Width, renderHeight}};
    picture->Render(graph, gamePicture, {pictureRect, placed.Scale, touch});
    // The CRT chain takes the picture from here once it is built; until then every filter brings the
    // picture to the window with the plain copy of the 4:3 area.
    Gpu::AddDrawTexturePass(graph, gamePicture, pictureRect, target, destination.Rect);
}

FOptionalError RenderGameScreen(Gpu::FRhiCommandList& commandList, const FGameScreenDrawData& data)
{
    if (!data.Viewport)
        return std::nullopt;
    Gpu::FRenderGraphBuilder graph(commandList);
    Gpu::FRdgTexture* viewport = graph.RegisterExternalTexture(data.Viewport);
    // The size the game thread saw, held to the texture (it may have shrunk since).
    const Gpu::FIntPoint extent = viewport->GetDesc().Extent;
    const Gpu::FIntRect windowRect{{0, 0},
                                   {std::clamp(data.ViewportWidth, 0, std::max(extent.X, 0)),
                                    std::clamp(data.ViewportHeight, 0, std::max(extent.Y, 0))}};
    const bool touchControlsShown = !data.TouchControls.Items.empty() && data.TouchControls.Opacity > 0.0f;
    DrawGamePicture(graph, viewport, windowRect, data.Settings, data.Picture.get(), touchControlsShown);
    // The touch controls' pass comes with their renderer.
    return graph.Execute();
}

void EnqueueDrawGameScreen(Gpu::FRenderCommandQueue& queue, FGameScreenDrawData data)
{
    auto shared = std::make_shared<FGameScreenDrawData>(std::move(data));
    queue.Enqueue("DrawGameScreen",
                  [shared](Gpu::FRhiCommandList& list)
                  {
                      if (FOptionalError error = RenderGameScreen(list, *shared))
                          LogError(JoinText("game screen frame: ", error->What()));
                      // The picture goes back to its builder's pool as soon as the frame is drawn.
                      shared->Picture.reset();
                  });
}

} // namespace Varnoth
