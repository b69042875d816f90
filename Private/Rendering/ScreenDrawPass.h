#pragma once

// The screen draw pass: one raster pass per call that draws a range of screen primitives into a
// rectangle of the target, reading texels from the GPU copy of video memory (FVramTexture, with texture
// replacement in the shader) or from a texture array decoded in advance (FScreenDrawTextures). Positions
// are in the source picture's screen units, so a list draws at any resolution; a primitive blends with
// its partner in the other frame's list by the range's fraction. The vertices and draw calls are made by
// ExpandScreenDrawRange (core/graphics/ScreenDrawVertices.h). Render thread, but FScreenDrawTextures is
// built on the game thread.

#include "Private/Rendering/RenderResources.h"
#include "Private/Rendering/VramTexture.h"
#include "core/graphics/ScreenDrawVertices.h"
#include "core/graphics/ScreenPrimitive.h"
#include "core/graphics/Vram.h"
#include "platform/Gpu/RenderGraph.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Varnoth
{

// What to draw; the lists are held by the picture that renders.
struct FScreenDrawRange
{
    const std::vector<FScreenPrimitive>* Primitives = nullptr;
    const std::vector<FScreenPrimitive>* OtherPrimitives = nullptr; // with MatchMap, or neither
    const std::vector<std::int32_t>* MatchMap = nullptr;
    float Fraction = 1.0f;
    std::size_t First = 0;
    std::size_t End = static_cast<std::size_t>(-1);
    std::int32_t XShift = 0;
    bool SkipMarked = false;
};

// Textures decoded in advance for pictures that do not read video memory directly: one 256 x 256 RGBA
// slice per distinct texture description, made into the array "ScreenDrawTextures" on the render thread.
class FScreenDrawTextures final : public FRenderResource
{
  public:
    // Game thread. Sources are the video-memory images a description's texture source indexes; slot
    // pixels are taken from `previous` when its source did not change since.
    FScreenDrawTextures(std::span<const FVram* const> sources,
                        std::vector<FScreenTextureAttributes> descriptions,
                        const FScreenDrawTextures* previous);

    void InitRHI(Gpu::FRhiCommandList& commandList) override;
    void ReleaseRHI() override;

    std::vector<FScreenTextureAttributes> Descriptions;
    // Of each source (0 for a source that is none): its write count, and its identity, as another image
    // can reach the same count.
    std::vector<std::uint32_t> SourceWriteCounts;
    std::vector<std::uint32_t> SourceIdentities;
    std::vector<FScreenTextureAttributes> Slots;
    std::vector<std::vector<std::uint32_t>> SlotPixels; // 65,536 RGBA texels each (R in the lowest byte)
    Gpu::FGpuTextureRef Array;                          // render thread
    FOptionalError FirstFault;                          // render thread: the array was not made
};

// The slot of a description, 0xFFFF when it is absent or the table is empty.
std::int32_t FindScreenTextureSlot(const FScreenDrawTextures& textures,
                                   const FScreenTextureAttributes& description);

// A size x size R8G8B8A8 texture array of max(slices, 1) slices, filled from the slices (missing ones zero).
TResult<Gpu::FGpuTextureRef> CreateTextureArray(Gpu::IGpuDevice& device, const std::string& name,
                                                std::int32_t size,
                                                std::span<const std::vector<std::uint32_t>> slices);

struct FScreenDrawSources
{
    const FScreenDrawTextures* Textures = nullptr;
    FVramTexture* Vram = nullptr;
};

// The range as the expansion reads it, and the texture each textured primitive reads: video memory when
// the pass reads it, else the slot of the screen draw textures (a description
// they do not hold leaves the primitive out).
FScreenDrawRangeView ScreenDrawRangeViewOf(const FScreenDrawRange& range);
FScreenDrawTextureLookup ScreenDrawTextureLookupOf(const FScreenDrawTextures* textures, bool readsVram);

// Draws the range into `targetRect` (x0, y0, x1, y1 in target pixels) of the target; `sourceSize` is the
// source picture's extent in screen units (320 x 224, 320 x 216, ...).
void AddScreenDrawPass(Gpu::FRenderGraphBuilder& graph, const FScreenDrawSources& sources,
                       const FScreenDrawRange& range, Gpu::FRdgTexture* target,
                       const Gpu::FIntRect& targetRect, Gpu::FIntPoint sourceSize);

// Runs of one texture source: source 1 (the button pictures' glyph video memory) from `glyphs`, the others
// from `main`.
void AddScreenDrawPassesBySource(Gpu::FRenderGraphBuilder& graph, FVramTexture* main, FVramTexture* glyphs,
                                 const FScreenDrawRange& range, Gpu::FRdgTexture* target,
                                 const Gpu::FIntRect& targetRect, Gpu::FIntPoint sourceSize);

// A list with its interpolation data, as pictures hold it.
struct FScreenPrimitiveHolder
{
    std::vector<FScreenPrimitive> Primitives;
    bool HasInterpolation = false;
    std::vector<FScreenPrimitive> PreviousPrimitives;
    std::vector<std::int32_t> MatchMap;
};

// The holder's whole list, source 320 x 216.
void AddScreenDrawPassWhole(Gpu::FRenderGraphBuilder& graph, FVramTexture* vram,
                            const FScreenPrimitiveHolder& holder, float fraction, Gpu::FRdgTexture* target,
                            const Gpu::FIntRect& targetRect);

} // namespace Varnoth
