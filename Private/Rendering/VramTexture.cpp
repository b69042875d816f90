/*
 * Keeps a GPU copy of a video-memory image in step with the game's image and, on demand, enlarged
 * copies of its texels. FollowVram copies a changed image into a pooled snapshot and queues it;
 * RunFollowVramCommand uploads it on the render thread and adds its changed tiles to the pending
 * ones. AddVramUpscalePasses turns the pending tiles into draw passes and empties the mask, so
 * changes pile up while no passes are added. Upscaling yields nothing until a snapshot with edge
 * flags has been uploaded.
 */
#include "Private/Rendering/VramTexture.h"

#include "Private/Rendering/TextureReplacementGpu.h"
#include "core/assets/TexturePacks.h"

#include "Private/Rendering/ModuleShaders.h"

#include <cstring>

namespace Varnoth
{

// A 16-bit unit holds four 4-bit or two 8-bit texels, so 1,024 units are 4,096 or 2,048 texels
// wide, doubled to 8,192 or 4,096. An index other than 0 counts as 8-bit.
Gpu::FIntPoint VramDoubledExtent(std::int32_t depthIndex) noexcept
{
    return depthIndex == 0 ? Gpu::FIntPoint{8192, 1024} : Gpu::FIntPoint{4096, 1024};
}

// Twice the doubled extent both ways, as the second pass doubles the result of the first.
Gpu::FIntPoint VramUpscaledExtent(std::int32_t depthIndex) noexcept
{
    return depthIndex == 0 ? Gpu::FIntPoint{16384, 2048} : Gpu::FIntPoint{8192, 2048};
}

void FTextureReplacementResources::ReleaseRHI()
{
    Views.reset();
    Maps.reset();
    Regions.reset();
    Palettes.reset();
    Atlas.reset();
    // Must fall with the textures: a row count above 0 tells the upload that there is a real
    // texture to write into or copy from.
    AtlasRows = 0;
    MapRows = 0;
    ViewMask = 0;
    ViewCount = 0;
}

// Reads fields of the render thread. The pointers are borrowed, and an upload may replace the
// textures behind them, so they should be filled in afresh for a pass and not kept.
void FillReplacementParameters(FTextureReplacementParameters& out, const FVramTexture* vram)
{
    out = {};
    if (!vram)
        return;
    const FTextureReplacementResources& resources = vram->ReplacementResources;
    out.ReplacementViews = resources.Views.get();
    out.ReplacementRegionMaps = resources.Maps.get();
    out.ReplacementRegions = resources.Regions.get();
    out.ReplacementPalettes = resources.Palettes.get();
    out.ReplacementAtlas = resources.Atlas.get();
    out.ReplacementMask = resources.ViewMask;
    out.ReplacementCount = resources.ViewCount;
}

void FVramTexture::InitRHI(Gpu::FRhiCommandList& commandList)
{
    ReplacementResources.InitRHI(commandList);
    Gpu::FGpuTextureDesc texels =
        MakeTextureDesc("PlayStationVram", VramTextureExtent, Gpu::EPixelFormat::R16Uint);
    texels.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
    texels.InitialState = Gpu::EResourceState::ShaderRead;
    Gpu::FGpuTextureDesc edges =
        MakeTextureDesc("PlayStationVramEdges", VramTextureExtent, Gpu::EPixelFormat::R8Uint);
    edges.Flags = Gpu::TextureShaderResource;
    edges.InitialState = Gpu::EResourceState::ShaderRead;
    // Both are attempted even if one fails. A missing one stays null, which the upload and the
    // upscale passes test for.
    TResult<Gpu::FGpuTextureRef> madeTexels = commandList.Device().CreateTexture(texels);
    TResult<Gpu::FGpuTextureRef> madeEdges = commandList.Device().CreateTexture(edges);
    if (madeTexels)
        Vram = std::move(*madeTexels);
    else if (!FirstFault)
        FirstFault = madeTexels.Error();
    if (madeEdges)
        Edges = std::move(*madeEdges);
    else if (!FirstFault)
        FirstFault = madeEdges.Error();
}

// An empty Upscaled[0] is also the sign by which AddVramUpscalePasses knows to redraw all tiles.
void FVramTexture::ReleaseScaledCopies()
{
    for (Gpu::FPooledRenderTargetRef& target : Doubled)
        target.reset();
    for (Gpu::FPooledRenderTargetRef& target : Upscaled)
        target.reset();
}

void FVramTexture::ReleaseRHI()
{
    Vram.reset();
    Edges.reset();
    ReplacementResources.ReleaseRHI();
    ReleaseScaledCopies();
    // After a new InitRHI the edge texture has no contents, so upscaling has to wait for flags to
    // be uploaded again.
    EdgesValid = false;
}

std::shared_ptr<FVramTexture> MakeVramTexture(Gpu::FRenderCommandQueue& queue)
{
    return MakeSharedRenderResource(queue, std::make_unique<FVramTexture>());
}

bool FollowVram(FVramTexture& texture, const FVram& vram)
{
    // With packs and capture off, what the matcher held is let go (once).
    const FTexturePackState& packs = GetTexturePackState();
    if (!packs.PacksOn && !packs.CaptureOn)
        MatchTextureReplacements(texture, vram, {}, {});
    // Write counts can be compared only within one image, hence the identity beside them.
    const bool same = texture.HasSnapshot && texture.SnapshotIdentity == vram.Identity;
    if (same && texture.SnapshotWriteCount == vram.WriteCount && !texture.ForceFull)
        return false;

    std::shared_ptr<FVramSnapshot> snapshot;
    for (const std::shared_ptr<FVramSnapshot>& pooled : texture.SnapshotPool)
        if (!pooled->InFlight.load(std::memory_order_acquire))
        {
            snapshot = pooled;
            break;
        }
    // With all snapshots in flight the pool grows by one instead of making the game thread wait.
    if (!snapshot)
    {
        snapshot = std::make_shared<FVramSnapshot>();
        texture.SnapshotPool.push_back(snapshot);
    }

    // A write count that went back (another run of the same image, or one that wrapped) cannot be compared.
    if (!same || WriteCountPrecedes(vram.WriteCount, texture.SnapshotWriteCount) || texture.ForceFull)
        snapshot->ChangedTiles = MakeFullTileMask();
    else
        vram.TilesWrittenAfter(snapshot->ChangedTiles, texture.SnapshotWriteCount);
    // Noted after the mask was made, which needs the former count: going from 10 to 13, it asks
    // for the tiles written after 10.
    texture.HasSnapshot = true;
    texture.ForceFull = false;
    texture.SnapshotWriteCount = vram.WriteCount;
    texture.SnapshotIdentity = vram.Identity;

    // The whole image is copied however few tiles changed; the mask serves the scaled copies, not
    // the upload.
    snapshot->Texels.resize(VramTexelCount);
    std::memcpy(snapshot->Texels.data(), vram.Texels.Data(), VramTexelCount * sizeof(std::uint16_t));
    // A reused snapshot may still hold flags from an earlier frame. Clearing them tells the upload
    // to leave the edge texture and EdgesValid alone.
    if (texture.WantsEdges)
    {
        snapshot->Edges.resize(VramTexelCount);
        std::memcpy(snapshot->Edges.data(), vram.EdgeFlags.Data(), VramTexelCount);
    }
    else
        snapshot->Edges.clear();

    // Set before queuing: done afterwards, it could overwrite the render thread's clearing and
    // keep the snapshot out of use for good.
    snapshot->InFlight.store(true, std::memory_order_relaxed);
    FVramTexture* target = &texture;
    texture.RenderQueue()->Enqueue("FollowVram", [target, snapshot](Gpu::FRhiCommandList& list)
                                   { RunFollowVramCommand(list, *target, *snapshot); });
    return true;
}

void SetVramUpscaling(FVramTexture& texture, bool on)
{
    // Repeated calls with the same setting must not force a full snapshot or queue a command each
    // time.
    if (texture.WantsEdges == on)
        return;
    texture.WantsEdges = on;
    // An unchanged image has to be sent too, as the snapshots so far carried no edge flags.
    // Switching off before that happens withdraws the request.
    texture.ForceFull = on;
    if (!on)
    {
        // Queued behind earlier "FollowVram" commands, which may still set EdgesValid.
        FVramTexture* target = &texture;
        texture.RenderQueue()->Enqueue("StopUpscalingVram", [target](Gpu::FRhiCommandList&)
                                       { RunStopUpscalingVramCommand(*target); });
    }
}

void RunFollowVramCommand(Gpu::FRhiCommandList& commandList, FVramTexture& texture, FVramSnapshot& snapshot)
{
    const auto fault = [&texture](FOptionalError error)
    {
        if (error && !texture.FirstFault)
            texture.FirstFault = std::move(error);
    };
    Gpu::IGpuDevice& device = commandList.Device();
    if (!texture.Vram || !texture.Edges)
        fault(FError("video-memory texture has no textures to upload into"));
    else
    {
        const std::span<const std::uint8_t> texels(
            reinterpret_cast<const std::uint8_t*>(snapshot.Texels.data()),
            snapshot.Texels.size() * sizeof(std::uint16_t));
        fault(device.UpdateTexture2D(*texture.Vram, {0, 0, VramWidth, VramHeight}, VramWidth * 2, texels));
        if (!snapshot.Edges.empty())
        {
            FOptionalError error = device.UpdateTexture2D(*texture.Edges, {0, 0, VramWidth, VramHeight},
                                                          VramWidth, snapshot.Edges);
            if (!error)
                texture.EdgesValid = true;
            fault(std::move(error));
        }
        // Added to the mask, not put in its place, because several snapshots may arrive between
        // two upscale passes: tile 3 from one and tile 7 from the next both stay pending.
        for (std::size_t i = 0; i < texture.PendingTiles.size(); ++i)
            texture.PendingTiles[i] |= snapshot.ChangedTiles[i];
    }
    // Comes after the last read of the snapshot, as the game thread may overwrite it from then on.
    // It also runs after a failed upload, so the snapshot returns to the pool.
    snapshot.InFlight.store(false, std::memory_order_release);
}

void RunStopUpscalingVramCommand(FVramTexture& texture)
{
    texture.EdgesValid = false;
    texture.ReleaseScaledCopies();
}

std::optional<std::array<Gpu::FRdgTexture*, 2>> AddVramUpscalePasses(FVramTexture& texture,
                                                                     Gpu::FRenderGraphBuilder& graph)
{
    if (!texture.EdgesValid || !texture.Vram || !texture.Edges)
        return std::nullopt;
    // New copies have no contents to keep, so all tiles are drawn whatever was pending.
    if (!texture.Upscaled[0])
        texture.PendingTiles = MakeFullTileMask();
    const std::vector<FVramRect> rects = ChangedTilesToRects(texture.PendingTiles);
    // Emptied when the passes are added, not when they run, so the graph must be executed for the
    // copies to be current.
    texture.PendingTiles = {};

    Gpu::FRdgTexture* vram = graph.RegisterExternalTexture(texture.Vram);
    std::array<Gpu::FRdgTexture*, 2> result{};
    for (std::int32_t index = 0; index < 2; ++index)
    {
        const auto i = static_cast<std::size_t>(index);
        const auto copy =
            [&graph](const Gpu::FPooledRenderTargetRef& pooled, const char* name, Gpu::FIntPoint extent)
        {
            // A pooled copy keeps its earlier texels, and just the changed rectangles are drawn
            // over them.
            if (pooled)
                return graph.RegisterExternalTexture(pooled);
            Gpu::FGpuTextureDesc desc = MakeTextureDesc(name, extent, Gpu::EPixelFormat::R8Uint);
            desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
            return graph.CreateTexture(desc);
        };
        const bool made = !texture.Doubled[i] || !texture.Upscaled[i];
        Gpu::FRdgTexture* doubled = copy(texture.Doubled[i], "VramDoubledTexels", VramDoubledExtent(index));
        Gpu::FRdgTexture* upscaled =
            copy(texture.Upscaled[i], "VramUpscaledTexels", VramUpscaledExtent(index));
        // Texels in one 16-bit unit: 16 / 4 = 4 or 16 / 8 = 2.
        const std::uint32_t texelsPerUnit = index == 0 ? 4 : 2;
        // Scale is the outer loop so that the doubled copy is complete in all rectangles before
        // the second round reads it.
        for (std::int32_t scale = 1; scale <= 2; ++scale)
            for (const FVramRect& rect : rects)
            {
                auto* parameters = graph.AllocParameters<FTextureDoublePS::FParameters>();
                parameters->Vram = vram;
                parameters->VramEdges = texture.Edges.get();
                parameters->Doubled = scale == 1 ? vram : doubled;
                parameters->TexelsPerUnit = texelsPerUnit;
                parameters->Scale = static_cast<std::uint32_t>(scale);
                // Load keeps the texels outside the rectangle, which this pass does not redraw.
                parameters->RenderTargets[0] = {scale == 1 ? doubled : upscaled, Gpu::ELoadAction::Load};
                // Factor 2 for the doubled copy and 4 for the upscaled one: 64 units of 4-bit
                // texels are 256 texels, thus 512 and 1,024 wide.
                const FTexelRect area = ScaleVramRectToTexels(rect, index, scale * 2);
                Gpu::AddFullscreenPass(graph, scale == 1 ? "VramDoubleTexels" : "VramUpscaleTexels",
                                       FTextureDoublePS::Declaration(), 0, parameters,
                                       {{area.X, area.Y}, {area.X + area.Width, area.Y + area.Height}});
            }
        // New textures are handed to the members so that the next call finds them; pooled ones are
        // already held there.
        if (made)
        {
            graph.QueueTextureExtraction(doubled, &texture.Doubled[i]);
            graph.QueueTextureExtraction(upscaled, &texture.Upscaled[i]);
        }
        result[i] = upscaled;
    }
    return result;
}

} // namespace Varnoth
