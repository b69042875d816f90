#pragma once

// Texture replacement for a picture's video-memory texture: the frame's textures matched with the packs
// (MatchTextureReplacements, game thread), the matcher's output turned into the tables and their upload
// (UpdateTextureReplacementTables, game thread), and the upload written into the five textures on the
// render thread by the "UploadTextureReplacements" command.

#include "Private/Rendering/VramTexture.h"
#include "core/assets/TextureReplacementTables.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"
#include "platform/Gpu/RenderGraph.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Varnoth
{

// After a game frame: with texture packs or capture on, matches the frame's drawn regions and texture
// uses and hands a changed output to the tables; with both off, forgets what was matched (once).
void MatchTextureReplacements(FVramTexture& texture, const FVram& vram, std::span<const FTextureRegion> drawn,
                              std::span<const FTextureUse> uses);

// The tables brought up to the output, and "UploadTextureReplacements" queued with the upload.
void UpdateTextureReplacementTables(FVramTexture& texture, std::span<const FTextureReplacementMatch> matches);

// The command's body, on the render thread: the atlas remade on growth (its old rows copied), the new
// pictures written tile run by tile run, the maps texture remade and its updated maps written, the region
// and palette tables and the view slots remade when they changed.
void UploadTextureReplacements(Gpu::FRhiCommandList& commandList, FTextureReplacementResources& resources,
                               const FTextureReplacementUpload& upload);
void RunUploadTextureReplacementsCommand(Gpu::FRhiCommandList& commandList,
                                         FTextureReplacementResources& resources,
                                         const FTextureReplacementUpload& upload);

// "TextureReplacementAtlas", 8192 x newRows x 64 RGBA, with the old atlas's first oldRows x 64 rows copied.
TResult<Gpu::FGpuTextureRef> MakeReplacementAtlas(Gpu::IGpuDevice& device, const Gpu::FGpuTexture* old,
                                                  std::int32_t oldRows, std::int32_t newRows);

} // namespace Varnoth
