#pragma once

// Picture covers and the field screen units. A cover is a captured picture (a screen the game froze, the
// field's cover over its picture) that is rendered once into a "FieldCoverPicture" texture and kept: on
// screen every frame it is only registered again, while the same target is asked of it. It keeps two such
// textures apart, one for pictures on screen and one at the console's 320 x 224 for video memory, so that
// the two uses never render it again in turn.
//
// The field screen units pass writes captured field screens into the GPU copy of video memory, as the
// game copies its displayed field screen there: every texel of the destination rectangle takes the 15-bit
// console colour word of the captured-screen pixel that lands on it, scaled by the command's brightness.
//
// Threads: covers are made on the game thread and handed out shared; their textures belong to the render
// thread, and a cover is let go there ("ReleaseFieldCoverPicture"), behind every command that holds it.

#include "Private/Rendering/ScreenPictures.h"
#include "Private/Rendering/VramTexture.h"
#include "platform/Gpu/RenderCommands.h"
#include "platform/Gpu/RenderGraph.h"
#include "platform/Gpu/RenderTargetPool.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth
{

// A rendering of a cover kept for the next use: the texture (empty at first) and the target it was
// rendered for.
struct FPictureCoverCache
{
    Gpu::FPooledRenderTargetRef Texture;
    FPictureTarget Target;
};

struct FPictureCover
{
    std::shared_ptr<IScreenPicture> Picture;
    FPictureCoverCache PictureCache; // for the pictures on screen
    FPictureCoverCache VramCache;    // at 320 x 224, for video memory
};

enum class EFieldCoverCache : std::uint8_t
{
    Picture,
    Vram,
};

// A new shared cover holding the picture, which `picture` gives up (it is left empty); its caches start
// empty. The last reference sends the cover to the render thread in "ReleaseFieldCoverPicture".
std::shared_ptr<FPictureCover> MakePictureCover(Gpu::FRenderCommandQueue& queue,
                                                std::shared_ptr<IScreenPicture>& picture);

// The cover's picture rendered for `target` (whose left and top are 0), in the graph: the kept texture of
// the cache when it was rendered for the same target, else a new rendering over opaque black that the
// cache keeps after the graph has run. None for a cover without a picture or an empty target. Render
// thread.
Gpu::FRdgTexture* GetFieldCoverTexture(FPictureCover& cover, Gpu::FRenderGraphBuilder& graph,
                                       const FPictureTarget& target, EFieldCoverCache cache);
// The same with the picture cache, the target moved to the origin (its size, scale and flag kept).
Gpu::FRdgTexture* GetFieldCoverTextureAt(FPictureCover& cover, Gpu::FRenderGraphBuilder& graph,
                                         const FPictureTarget& target);

// One copy of the displayed field screen into video memory: the destination rectangle (video-memory
// units, right and bottom excluded), the point of the 320 x 224 captured screen that lands at its top-left
// corner, the brightness (128 = 1.0) and the captured screen (none: black).
struct FFieldScreenWriteCommand
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    std::int32_t ScreenX = 0;
    std::int32_t ScreenY = 0;
    std::uint8_t Brightness = 128;
    std::shared_ptr<FPictureCover> Cover;
};

// The part of a write that lies in a video-memory texture of `extent`: its rectangle clipped to the
// texture and its screen point moved by what the clip cut from the left and top. None for an empty or
// upside-down rectangle, or one wholly outside.
struct FFieldScreenWriteArea
{
    Gpu::FIntRect Rect;
    Gpu::FIntPoint Screen;
};
std::optional<FFieldScreenWriteArea> ClipFieldScreenWrite(const FFieldScreenWriteCommand& command,
                                                          Gpu::FIntPoint extent) noexcept;

// One draw of the write's clipped rectangle into the video-memory texture, from the cover texture or,
// without one, a one-texel black texture ("FieldScreenUnitsBlack").
void AddFieldScreenUnitsPass(Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* coverTexture,
                             Gpu::FRdgTexture* vram, const FFieldScreenWriteCommand& command);

// The body of the "WriteFieldScreenIntoVram" render command: the writes in order, each cover taken at
// 320 x 224 from its video-memory cache. A fault goes to the texture's first fault.
void WriteFieldScreenIntoVram(Gpu::FRhiCommandList& commandList, FVramTexture& texture,
                              const std::vector<FFieldScreenWriteCommand>& commands);
// Enqueues it with the render thread's own copy of the writes (and so of their covers).
void RunWriteFieldScreenIntoVramCommand(Gpu::FRenderCommandQueue& queue, FVramTexture& texture,
                                        std::vector<FFieldScreenWriteCommand> commands);

} // namespace Varnoth
