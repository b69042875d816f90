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

// The texture-replacement textures of a video-memory texture; empty until texture packs upload them.
struct FTextureReplacementResources
{
    Gpu::FGpuTextureRef Views;
    Gpu::FGpuTextureRef Maps;
    Gpu::FGpuTextureRef Regions;
    Gpu::FGpuTextureRef Palettes;
    Gpu::FGpuTextureRef Atlas;

    void InitRHI(Gpu::FRhiCommandList& commandList) { (void)commandList; }
    void ReleaseRHI();
};

// What the texture matched against the texture packs; dropped while replacement and capture are off.
struct FTextureReplacementState
{
    std::vector<FTextureRegion> MatchedRegions;
    void DropMatches() { MatchedRegions.clear(); }
};

// The process-wide switches of texture replacement with the texture packs and of texture capture.
extern std::atomic<bool> GTextureReplacementOn;
extern std::atomic<bool> GTextureCaptureOn;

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
    FTextureReplacementState Replacement;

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

// The texture-replacement parameters of a pass that samples the texture: its replacement textures (all
// empty without a texture), with nothing replaced yet.
void FillReplacementParameters(FTextureReplacementParameters& out, const FVramTexture* vram);

// The render commands' bodies.
void RunFollowVramCommand(Gpu::FRhiCommandList& commandList, FVramTexture& texture, FVramSnapshot& snapshot);
void RunStopUpscalingVramCommand(FVramTexture& texture);

// Adds the passes that bring the upscaled copies up to date with the pending tiles and returns them (4-bit,
// 8-bit) registered in the graph, or none while the texture has no edge flags.
std::optional<std::array<Gpu::FRdgTexture*, 2>> AddVramUpscalePasses(FVramTexture& texture,
                                                                     Gpu::FRenderGraphBuilder& graph);

} // namespace Varnoth
