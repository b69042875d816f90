#pragma once

// One engine frame on the window: the "DrawGameScreen" render command clears the window to black, places
// the game picture by the display settings, renders it straight into the window or through the picture
// texture "GamePicture" (the 4:3 area's square pixels, the CRT look), then the touch controls. Render
// thread; everything it reads came in the command.

#include "Private/Rendering/ScreenPictures.h"
#include "core/input/TouchControls.h"
#include "platform/Gpu/RenderCommands.h"

#include <memory>

namespace Varnoth
{

// The CRT look's settings: a fixed set for the "monitor" and "tv" filters, the "crt." settings themselves
// for "custom".
struct FCrtSettings
{
    std::int32_t Scanlines = 0;
    std::uint8_t Mask = 0; // 0 "none", 1 "aperture_grille", 2 "slot_mask"
    std::int32_t MaskStrength = 0;
    std::uint8_t MaskSize = 0; // 0 "fine", 1 "medium", 2 "coarse"
    std::int32_t Sharpness = 0;
    std::int32_t ColorBleed = 0;
    std::int32_t Glow = 0;
    std::int32_t Curvature = 0;
    std::int32_t Corners = 0;
    std::int32_t Vignette = 0;

    friend constexpr bool operator==(const FCrtSettings&, const FCrtSettings&) = default;
};
// By "display.crt_filter": 1 "monitor", 2 "tv", any other value the settings' own.
FCrtSettings CrtSettingsOf(const FPictureSettings& settings) noexcept;

// What the command carries.
struct FGameScreenDrawData
{
    Gpu::FGpuTextureRef Viewport; // the window's render-target texture; none skips the frame
    std::shared_ptr<IScreenPicture> Picture;
    std::int32_t ViewportWidth = 0;
    std::int32_t ViewportHeight = 0;
    FPictureSettings Settings;
    FTouchOverlay TouchControls;
};

// Enqueues "DrawGameScreen" with the data.
void EnqueueDrawGameScreen(Gpu::FRenderCommandQueue& queue, FGameScreenDrawData data);

// The command's body: builds and executes one graph.
FOptionalError RenderGameScreen(Gpu::FRhiCommandList& commandList, const FGameScreenDrawData& data);

// Everything between the window's clear and the touch controls.
void DrawGamePicture(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target,
                     const Gpu::FIntRect& windowRect, const FPictureSettings& settings,
                     IScreenPicture* picture, bool touchControlsShown);

} // namespace Varnoth
