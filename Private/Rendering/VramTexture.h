#pragma once

// The GPU copy of one video-memory image (FVram), which every picture samples: textures, palettes and
// the 16-bit screen images the game draws from. Each picture builder owns one FVramTexture and shares it
// with the pictures it makes. After a game frame the builder calls FollowVram, which hands a pooled
// snapshot of the image to the render thread when the image changed; the "FollowVram" render command
// uploads it. With upscaling on (an "upscaled" field texture filter), the texture also keeps doubled and
// fourfold copies of the palette-indexed texels of 4- and 8-bit pages, redrawn only where video memory
// changed, for the field scene.
//
// Threads: the game thread owns the followed numbers, the flags and the snapshot pool; the render thread
// owns the textures, the edges-valid flag, the pending tiles and the scaled copies. They meet only in
// render commands, which carry a plain pointer to the texture: its own release is queued behind them.
// A snapshot is free again when the render thread has marked it so (a release store that the game
// thread's acquire load sees), not by its reference count.

#include "Private/Rendering/RenderResources.h"
#include "core/assets/TextureReplacementMatcher.h"
#include "core/assets/TextureReplacementTables.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"
#include "core/graphics/VramChanges.h"
#include "platform/Gpu/RenderGraph.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth
{

struct FTextureReplacementParameters;

// A copy of a video-memory image for the render thread.
struct FVramSnapshot
{
    std::vector<std::uint16_t> Texels; // all 1,048,576
    std::vector<std::uint8_t> Edges;   // the edge flags, or empty when the texture does not want them
    FVramTileMask ChangedTiles{};      // the tiles it changed since the snapshot before
    // Set by the game thread when it sends the snapshot, cleared by the render thread when it has
    // uploaded it.
    std::atomic<bool> InFlight{false};
};

// The texture-replacement tables of a video-memory texture (TextureReplacementGpu.h): the game thread's
// tables, and the five textures and two numbers the render thread makes from their uploads, which feed the
// shaders' FTextureReplacementParameters. One-texel placeholders until the first upload.
struct FTextureReplacementResources
{
    // Game thread.
    FTextureReplacementTables Tables;
    // The device's largest 2-D texture dimension, noted by InitRHI for the game thread's limits.
    std::atomic<std::int32_t> LargestTextureSize{0};
    bool UpdateOwed = false; // an output waits for the limits (or a queue) to be handed on

    // Render thread.
    Gpu::FGpuTextureRef Views;    // "TextureReplacementViews"
    Gpu::FGpuTextureRef Maps;     // "TextureReplacementMaps"
    Gpu::FGpuTextureRef Regions;  // "TextureReplacementRegions"
    Gpu::FGpuTextureRef Palettes; // "TextureReplacementPalettes"
    Gpu::FGpuTextureRef Atlas;    // "TextureReplacementAtlas"
    std::int32_t AtlasRows = 0;   // of the atlas texture as made
    std::int32_t MapRows = 0;     // of the maps texture as made
    std::uint32_t ViewMask = 0;
    std::uint32_t ViewCount = 0;
    FOptionalError FirstFault; // the first upload that failed

    void InitRHI(Gpu::FRhiCommandList& commandList);
    void ReleaseRHI();
};

inline constexpr Gpu::FIntPoint VramTextureExtent{VramWidth, VramHeight};
// Sizes of the doubled and upscaled copies by depth index (0: 4-bit pages, 1: 8-bit pages).
Gpu::FIntPoint VramDoubledExtent(std::int32_t depthIndex) noexcept;
Gpu::FIntPoint VramUpscaledExtent(std::int32_t depthIndex) noexcept;

class FVramTexture final : public FRenderResource
{
  public:
    void InitRHI(Gpu::FRhiCommandList& commandList) override;
    void ReleaseRHI() override;

    // Game thread.
    std::uint32_t SnapshotWriteCount = 0;
    std::uint32_t SnapshotIdentity = 0;
    bool HasSnapshot = false;
    bool WantsEdges = false; // the upscaling flag: snapshots carry edge flags
    bool ForceFull = false;  // the next snapshot marks every tile
    std::vector<std::shared_ptr<FVramSnapshot>> SnapshotPool;
    FTextureReplacementMatcher Matcher;
    bool ReplacementsActive = false; // the matcher's output was not empty when last handed on
    // The owner's filter of the regions it keeps for itself (MatchTextureReplacements passes it on).
    FTextureRegionFilter ReservedFilter;

    // Render thread.
    Gpu::FGpuTextureRef Vram;  // "PlayStationVram", 1,024 x 1,024 R16_UINT
    Gpu::FGpuTextureRef Edges; // "PlayStationVramEdges", 1,024 x 1,024 R8_UINT
    FTextureReplacementResources ReplacementResources;
    bool EdgesValid = false;
    FVramTileMask PendingTiles{}; // changed since the scaled copies were last brought up to date
    std::array<Gpu::FPooledRenderTargetRef, 2> Doubled;
    std::array<Gpu::FPooledRenderTargetRef, 2> Upscaled;
    FOptionalError FirstFault; // the first upload that failed

    void ReleaseScaledCopies();
};

// Makes a texture (upscaling off) and queues its initialisation.
std::shared_ptr<FVramTexture> MakeVramTexture(Gpu::FRenderCommandQueue& queue);

// Brings the texture's copy up to date with the image: true when a snapshot was sent.
bool FollowVram(FVramTexture& texture, const FVram& vram);

// Follows the field filters (on when either is "upscaled"); switching off lets the scaled copies go,
// switching on makes the next snapshot whole.
void SetVramUpscaling(FVramTexture& texture, bool on);

// The texture-replacement parameters of a pass that samples the texture: its replacement textures, mask
// and view count (all empty and 0 without a texture).
void FillReplacementParameters(FTextureReplacementParameters& out, const FVramTexture* vram);

// The render commands' bodies.
void RunFollowVramCommand(Gpu::FRhiCommandList& commandList, FVramTexture& texture, FVramSnapshot& snapshot);
void RunStopUpscalingVramCommand(FVramTexture& texture);

// Adds the passes that bring the upscaled copies up to date with the pending tiles and returns them (4-bit,
// 8-bit) registered in the graph, or none while the texture has no edge flags.
std::optional<std::array<Gpu::FRdgTexture*, 2>> AddVramUpscalePasses(FVramTexture& texture,
                                                                     Gpu::FRenderGraphBuilder& graph);

} // namespace Varnoth
