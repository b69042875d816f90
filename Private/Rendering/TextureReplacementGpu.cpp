/*
 * Carries matched replacement pictures from the game thread to the textures that shaders sample. A
 * match result becomes tables plus an upload, which a render command keeps alive by shared pointer
 * until the render thread has written it. The order of the upload's steps matters: the atlas and
 * the maps texture are remade before anything is written into them, and whether views may be used
 * at all is judged last. A step that fails does not stop the later ones; the first error is kept
 * in FirstFault. One number travels the other way, the device's largest texture size, which the
 * game thread needs before it may change the tables.
 */
#include "Private/Rendering/TextureReplacementGpu.h"

#include "core/assets/TexturePacks.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Varnoth
{
namespace
{

// An empty error means success and is dropped here, so callers can hand over a call's result
// without testing it. Later errors do not replace the first, which is likely to have caused them.
void NoteFault(FTextureReplacementResources& resources, FOptionalError error)
{
    if (error && !resources.FirstFault)
        resources.FirstFault = std::move(error);
}

// The span borrows the vector's memory: the vector must outlive it and must not be resized
// meanwhile.
template <class T> std::span<const std::uint8_t> BytesOf(const std::vector<T>& values)
{
    return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(T)};
}

// A shader-readable texture of one level, made empty.
Gpu::FGpuTextureDesc MakeTableDesc(const char* name, Gpu::FIntPoint extent, Gpu::EPixelFormat format)
{
    Gpu::FGpuTextureDesc desc = MakeTextureDesc(name, extent, format);
    desc.Flags = Gpu::TextureShaderResource;
    desc.InitialState = Gpu::EResourceState::ShaderRead;
    return desc;
}

// Writes one picture into the atlas from its first tile on: row by row of its tiles, each row cut where
// the atlas's row of tiles ends, clipped to the picture's right and bottom edges.
FOptionalError WritePictureTiles(Gpu::IGpuDevice& device, Gpu::FGpuTexture& atlas,
                                 const FReplacementPicture& picture, std::int32_t firstTile)
{
    // Held in 64 bits because byte counts at 4 bytes a texel soon pass 32 bits: 32,768 x 32,768
    // texels take 4 GiB.
    const std::int64_t width = picture.Width;
    const std::int64_t height = picture.Height;
    // Tested before the size check below, whose cast to unsigned would turn a negative product
    // into a huge number.
    if (width <= 0 || height <= 0 || firstTile < 0)
        return MakeError("replacement picture of ", width, " x ", height, " at tile ", firstTile,
                         " cannot be placed in the atlas");
    if (static_cast<std::uint64_t>(picture.Pixels.size()) < static_cast<std::uint64_t>(width * height * 4))
        return MakeError("replacement picture of ", width, " x ", height, " holds ", picture.Pixels.size(),
                         " bytes, short of ", width * height * 4);
    // Rounded up, so a partly filled tile at the right or bottom edge still counts: with 64-texel
    // tiles, 100 texels take (100 + 63) / 64 = 2 tiles.
    const std::int64_t tilesX = (width + AtlasTileTexels - 1) / AtlasTileTexels;
    const std::int64_t tilesY = (height + AtlasTileTexels - 1) / AtlasTileTexels;
    // The pitch is that of the whole picture, not of the piece written, so a piece can be read
    // from the middle of the picture's rows.
    const std::uint64_t pitch = static_cast<std::uint64_t>(width) * 4;
    for (std::int64_t row = 0; row < tilesY; ++row)
    {
        const std::int64_t top = row * AtlasTileTexels;
        // The last row of tiles may be cut: a height of 100 gives 64 texel rows, then 36.
        const std::int64_t rows = std::min<std::int64_t>(AtlasTileTexels, height - top);
        std::int64_t column = 0;
        while (column < tilesX)
        {
            // A picture's tiles are numbered on without gaps, so one row of them may wrap into the
            // atlas's next row. With 128 tiles to an atlas row, a picture 200 texels wide (4
            // tiles) at tile 126 is written as 128 texels at x 8,064, y 0, then as the remaining
            // 72 at x 0, y 64.
            const std::int64_t tile = firstTile + row * tilesX + column;
            // At least 1, since column is below tilesX and the remainder below AtlasTilesPerRow;
            // the loop therefore ends.
            const std::int64_t stretch =
                std::min<std::int64_t>(tilesX - column, AtlasTilesPerRow - tile % AtlasTilesPerRow);
            const std::int64_t left = column * AtlasTileTexels;
            const std::int64_t texels = std::min<std::int64_t>(stretch * AtlasTileTexels, width - left);
            const std::int64_t x = (tile % AtlasTilesPerRow) * AtlasTileTexels;
            const std::int64_t y = (tile / AtlasTilesPerRow) * AtlasTileTexels;
            // Keeps the narrowing to 32 bits below within range.
            if (y + rows > INT32_MAX)
                return MakeError("replacement picture's tile ", tile, " lies past any atlas");
            // Byte offset of the piece's top left texel. In the example above the second piece
            // starts 128 texels in, at byte 512.
            const std::size_t start = static_cast<std::size_t>(top * width * 4 + left * 4);
            const std::span<const std::uint8_t> source(picture.Pixels.data() + start,
                                                       picture.Pixels.size() - start);
            const Gpu::FUpdateTextureRegion2D region{
                static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                static_cast<std::uint32_t>(texels), static_cast<std::uint32_t>(rows)};
            // The first failing piece ends the picture; pieces written before it stay in the
            // atlas.
            if (FOptionalError error = device.UpdateTexture2D(atlas, region, pitch, source))
                return error;
            column += stretch;
        }
    }
    return std::nullopt;
}

} // namespace

void MatchTextureReplacements(FVramTexture& texture, const FVram& vram, std::span<const FTextureRegion> drawn,
                              std::span<const FTextureUse> uses)
{
    const FTexturePackState& packs = GetTexturePackState();
    // Match stands first in the inner condition so that it sees this frame's regions and uses even
    // when an owed update alone would be reason enough to go on.
    if (packs.PacksOn || packs.CaptureOn)
    {
        // An output the tables could not take yet (the device's limits unknown until the render thread
        // made the placeholders) is handed on again, changed or not.
        if (texture.Matcher.Match(vram, drawn, uses, texture.ReservedFilter) ||
            texture.ReplacementResources.UpdateOwed)
        {
            const std::vector<FTextureReplacementMatch>& output = texture.Matcher.Output();
            UpdateTextureReplacementTables(texture, output);
            // Remembered for the moment packs and capture go off: it tells whether there are
            // replacements to take back.
            texture.ReplacementsActive = !output.empty();
        }
        return;
    }
    // What capture alone made the matcher hold (its output stays empty) is let go as well.
    if (texture.Matcher.DrawnCount() + texture.Matcher.UploadedCount() > 0)
        texture.Matcher.Clear();
    // Ends here on later frames with both switches off, so the emptying update below is not queued
    // again and again.
    if (!texture.ReplacementsActive)
        return;
    texture.Matcher.Clear();
    // An empty list takes the same way as a full one, so the render thread's textures are changed
    // by a queued command and not from this thread.
    UpdateTextureReplacementTables(texture, {});
    texture.ReplacementsActive = false;
}

void UpdateTextureReplacementTables(FVramTexture& texture, std::span<const FTextureReplacementMatch> matches)
{
    FTextureReplacementResources& resources = texture.ReplacementResources;
    Gpu::FRenderCommandQueue* queue = texture.RenderQueue();
    // Pairs with the release store in InitRHI. 0 means that InitRHI has not run yet.
    const std::int32_t largest = resources.LargestTextureSize.load(std::memory_order_acquire);
    // Until the render thread has noted the device's limits (or without a queue to send the upload on),
    // the tables are left as they are, so that nothing is placed that could not be sent, and no budget is
    // judged against a size of 0; the next frame's match hands the output on again.
    if (!queue || largest <= 0)
    {
        resources.UpdateOwed = true;
        return;
    }
    resources.UpdateOwed = false;
    // The tables change here at once, the textures when the command runs. Each upload builds on
    // the ones before it, so it must be queued and not dropped. Sharing it as const lets the
    // command hold it without copying its pixel and table data.
    auto upload =
        std::make_shared<const FTextureReplacementUpload>(resources.Tables.Update(matches, largest));
    FTextureReplacementResources* target = &resources;
    queue->Enqueue("UploadTextureReplacements", [target, upload](Gpu::FRhiCommandList& list)
                   { RunUploadTextureReplacementsCommand(list, *target, *upload); });
}

// AtlasRows and MapRows change only together with a texture that was really made, so the later
// steps can trust them over the upload's own numbers. A count of 0 stands for the placeholder.
void UploadTextureReplacements(Gpu::FRhiCommandList& commandList, FTextureReplacementResources& resources,
                               const FTextureReplacementUpload& upload)
{
    Gpu::IGpuDevice& device = commandList.Device();

    // 1. The atlas grows, its old rows copied to the new one's top.
    if (upload.AtlasResized)
    {
        // Limited to the rows that exist here, which can be fewer than the tables believe if an
        // earlier growth failed: with 4 expected and 2 made, 2 are copied. Over the placeholder it
        // gives 0, so nothing is copied from it.
        const std::int32_t oldRows = std::clamp(upload.OldAtlasRows, 0, resources.AtlasRows);
        TResult<Gpu::FGpuTextureRef> atlas =
            MakeReplacementAtlas(device, resources.Atlas.get(), oldRows, upload.AtlasRows);
        if (atlas)
        {
            // Replaced after the copy has succeeded. On failure the old atlas and its row count
            // stay, and the comparison at the end of the function sees the shortfall.
            resources.Atlas = std::move(*atlas);
            resources.AtlasRows = upload.AtlasRows;
        }
        else
            NoteFault(resources, atlas.Error());
    }

    // 2. The new pictures, where the atlas as made holds them.
    if (!upload.NewPlacements.empty() && resources.AtlasRows == 0)
        NoteFault(resources, MakeError("texture replacement atlas was not made; ",
                                       upload.NewPlacements.size(), " pictures are not written"));
    else
        for (const auto& [picture, firstTile] : upload.NewPlacements)
        {
            if (!picture)
                continue;
            // A failed picture is noted and the next one still written. The atlas exists here, as
            // its row count is not 0.
            NoteFault(resources, WritePictureTiles(device, *resources.Atlas, *picture, firstTile));
        }

    // 3. The maps texture remade, all zero (every view's map follows in the updates).
    if (upload.MapsRecreated)
    {
        // Computed in 64 bits and checked before it is narrowed for the texture's extent.
        const std::int64_t height = std::int64_t{upload.MapRows} * ReplacementMapSide;
        if (upload.MapRows <= 0 || height > INT32_MAX)
            NoteFault(resources, MakeError("texture replacement maps texture of ", upload.MapRows,
                                           " rows of maps cannot be made"));
        else
        {
            TResult<Gpu::FGpuTextureRef> maps = device.CreateTexture(MakeTableDesc(
                "TextureReplacementMaps", {ReplacementMapsWidth, static_cast<std::int32_t>(height)},
                Gpu::EPixelFormat::R16Uint));
            // The texture is taken into use only once cleared, as maps not yet written would
            // otherwise hold undefined values.
            FOptionalError cleared;
            if (maps)
                cleared = device.ClearTexture(**maps, Gpu::FClearValue{});
            if (!maps)
                NoteFault(resources, maps.Error());
            else if (cleared)
                NoteFault(resources, std::move(cleared));
            else
            {
                // If the remake failed, the former texture and MapRows stay, and the next step
                // turns away maps that lie beyond them.
                resources.Maps = std::move(*maps);
                resources.MapRows = upload.MapRows;
            }
        }
    }

    // 4. The updated maps at their places.
    for (const auto& [mapIndex, values] : upload.MapUpdates)
    {
        // With the placeholder MapRows is 0, so no index passes. The value count must be exact
        // because a full square of ReplacementMapSide is written. A bad map is skipped alone; the
        // others still go in.
        if (mapIndex < 0 || mapIndex >= std::int64_t{resources.MapRows} * ReplacementMapsPerRow ||
            values.size() != ReplacementMapValues)
        {
            NoteFault(resources, MakeError("texture replacement map ", mapIndex, " of ", values.size(),
                                           " values cannot be written"));
            continue;
        }
        if (!resources.Maps)
        {
            NoteFault(resources, MakeError("texture replacement maps texture was not made"));
            break;
        }
        // Maps lie row by row: index ReplacementMapsPerRow + 1 is the second map of the second
        // row, so x and y are both ReplacementMapSide.
        const auto x = static_cast<std::uint32_t>((mapIndex % ReplacementMapsPerRow) * ReplacementMapSide);
        const auto y = static_cast<std::uint32_t>(mapIndex / ReplacementMapsPerRow) *
                       static_cast<std::uint32_t>(ReplacementMapSide);
        NoteFault(resources,
                  device.UpdateTexture2D(*resources.Maps,
                                         {x, y, static_cast<std::uint32_t>(ReplacementMapSide),
                                          static_cast<std::uint32_t>(ReplacementMapSide)},
                                         ReplacementMapSide * sizeof(std::uint16_t), BytesOf(values)));
    }

    // 5. The region records and their palettes, whole.
    if (upload.RegionsChanged)
    {
        // Made anew rather than patched, as the number of entries may have changed. A region
        // record fills one texel of four 32-bit words, a palette colour one 16-bit texel.
        TResult<Gpu::FGpuTextureRef> regions = CreateDataTexture(
            device, "TextureReplacementRegions", RegionsTextureWidth, Gpu::EPixelFormat::R32G32B32A32Uint,
            BytesOf(upload.RegionRecords), upload.RegionRecords.size(), sizeof(FReplacementWords));
        TResult<Gpu::FGpuTextureRef> palettes = CreateDataTexture(
            device, "TextureReplacementPalettes", RegionPaletteColours, Gpu::EPixelFormat::R16Uint,
            BytesOf(upload.RegionPalettes), upload.RegionPalettes.size(), sizeof(std::uint16_t));
        if (regions)
            resources.Regions = std::move(*regions);
        else
            NoteFault(resources, regions.Error());
        if (palettes)
            resources.Palettes = std::move(*palettes);
        else
            NoteFault(resources, palettes.Error());
    }

    // 6. The view slots.
    if (upload.ViewsChanged)
    {
        // The mask below can reach all slots only if their number is a power of two, which has a
        // single bit set: 1,024 & 1,023 is 0, while 1,000 & 999 is 992 and is refused.
        const std::size_t slots = upload.ViewSlots.size();
        if (slots < ViewSlotsMin || slots > ViewSlotsMax || (slots & (slots - 1)) != 0)
            NoteFault(resources,
                      MakeError("texture replacement view table of ", slots,
                                " slots is no power of two from ", ViewSlotsMin, " to ", ViewSlotsMax));
        else
        {
            TResult<Gpu::FGpuTextureRef> views = CreateDataTexture(
                device, "TextureReplacementViews",
                static_cast<std::uint32_t>(std::min<std::size_t>(slots, ViewsTextureMaxWidth)),
                Gpu::EPixelFormat::R32G32B32A32Uint, BytesOf(upload.ViewSlots), slots,
                sizeof(FReplacementWords));
            if (views)
            {
                // Table, mask and count change together, so after a failure the former three still
                // fit each other. 1,024 slots give the mask 1,023; a negative count becomes 0
                // before the cast to unsigned.
                resources.Views = std::move(*views);
                resources.ViewMask = static_cast<std::uint32_t>(slots - 1);
                resources.ViewCount = static_cast<std::uint32_t>(std::max(upload.ViewCount, 0));
            }
            else
                NoteFault(resources, views.Error());
        }
    }

    // Views whose pictures the atlas does not hold (it could not be made as large as the tables placed
    // them) would draw the placeholder's texels: then nothing is replaced and the game's textures stay.
    if (resources.AtlasRows < upload.AtlasRows)
        resources.ViewCount = 0;
}

void RunUploadTextureReplacementsCommand(Gpu::FRhiCommandList& commandList,
                                         FTextureReplacementResources& resources,
                                         const FTextureReplacementUpload& upload)
{
    UploadTextureReplacements(commandList, resources, upload);
}

// Builds the new atlas beside the old one, which is only read, so after an error the caller can go
// on with what it had.
TResult<Gpu::FGpuTextureRef> MakeReplacementAtlas(Gpu::IGpuDevice& device, const Gpu::FGpuTexture* old,
                                                  std::int32_t oldRows, std::int32_t newRows)
{
    // 33,554,432 rows of 64 texels would already be 2,147,483,648, one more than INT32_MAX.
    const std::int64_t height = std::int64_t{newRows} * AtlasTileTexels;
    if (newRows <= 0 || oldRows < 0 || oldRows > newRows || height > INT32_MAX)
        return MakeError("texture replacement atlas cannot grow from ", oldRows, " to ", newRows,
                         " rows of tiles");
    if (oldRows > 0 && !old)
        return MakeError("texture replacement atlas of ", oldRows, " rows of tiles is missing");
    TResult<Gpu::FGpuTextureRef> atlas = device.CreateTexture(
        MakeTableDesc("TextureReplacementAtlas", {AtlasWidth, static_cast<std::int32_t>(height)},
                      Gpu::EPixelFormat::R8G8B8A8));
    if (!atlas)
        return atlas;
    // Fits in 32 bits, since oldRows is at most newRows, whose height was checked. Growing from 2
    // to 4 rows of tiles keeps 128 texel rows and clears those from 128 up to 256.
    const std::int32_t kept = oldRows * AtlasTileTexels;
    // The rows below the old ones start transparent.
    if (kept < height)
        if (FOptionalError error = device.ClearTexture(
                **atlas, Gpu::FClearValue{}, {{0, kept}, {AtlasWidth, static_cast<std::int32_t>(height)}}))
            return std::move(*error);
    // With no old rows there is nothing to copy, and old may be null or the placeholder. Clear and
    // copy together cover the whole atlas without overlapping.
    if (oldRows > 0)
        if (FOptionalError error = device.CopyTexture(*old, **atlas, {{0, 0}, {0, 0}, {AtlasWidth, kept}}))
            return std::move(*error);
    return atlas;
}

void FTextureReplacementResources::InitRHI(Gpu::FRhiCommandList& commandList)
{
    Gpu::IGpuDevice& device = commandList.Device();
    // From here on the game thread may queue uploads. They run on this same thread after InitRHI
    // has returned, so they find the placeholders made.
    LargestTextureSize.store(device.MaxTextureSize(), std::memory_order_release);
    // One record serves both the view and the region placeholder; its first word marks the single
    // view slot as empty.
    const std::vector<FReplacementWords> emptyWords{{EmptyViewSlotKey, 0, 0, 0}};
    const std::vector<std::uint16_t> zero{0};
    const std::vector<std::uint8_t> transparent{0, 0, 0, 0};
    // A failed creation leaves its reference as it was and does not keep the remaining
    // placeholders from being made.
    const auto make = [this](Gpu::FGpuTextureRef& into, TResult<Gpu::FGpuTextureRef> made)
    {
        if (made)
            into = std::move(*made);
        else
            NoteFault(*this, made.Error());
    };
    make(Views, CreateDataTexture(device, "TextureReplacementViews", 1, Gpu::EPixelFormat::R32G32B32A32Uint,
                                  BytesOf(emptyWords), 1, sizeof(FReplacementWords)));
    make(Maps, CreateDataTexture(device, "TextureReplacementMaps", 1, Gpu::EPixelFormat::R16Uint,
                                 BytesOf(zero), 1, sizeof(std::uint16_t)));
    make(Regions,
         CreateDataTexture(device, "TextureReplacementRegions", 1, Gpu::EPixelFormat::R32G32B32A32Uint,
                           BytesOf(emptyWords), 1, sizeof(FReplacementWords)));
    make(Palettes, CreateDataTexture(device, "TextureReplacementPalettes", 1, Gpu::EPixelFormat::R16Uint,
                                     BytesOf(zero), 1, sizeof(std::uint16_t)));
    make(Atlas, CreateDataTexture(device, "TextureReplacementAtlas", 1, Gpu::EPixelFormat::R8G8B8A8,
                                  transparent, 1, 4));
    // The row counts are 0 although textures exist: the upload then copies nothing from the
    // placeholders and writes nothing into them. Mask 0 fits a table of one slot.
    AtlasRows = 0;
    MapRows = 0;
    ViewMask = 0;
    ViewCount = 0;
}

} // namespace Varnoth
