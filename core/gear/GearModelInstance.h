#pragma once

// Gear models put into use: their textures written into a VRAM image at a placement their user chooses,
// the texture regions the placed model draws from, and each region identified by a content key (and its
// palette), so that texture replacement and the texture catalogue know a gear's textures wherever they
// went. Placements may lie in the extra rows 512-1023; then every texture word carries bit 11 and is read
// with the extended decoders.

#include "core/gear/Cloth.h"
#include "core/gear/GearModelPack.h"
#include "core/gear/ModelTexture.h"
#include "core/graphics/Mdl.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

// The placement a pack's textures go to: none when its header says its images keep their own places.
std::optional<FModelPlacement> PackTexturePlacement(const FGearModelPack& pack,
                                                    const std::optional<FModelPlacement>& placement) noexcept;

// Writes each texture at its selected place plus its offset: through WriteRect (no source record) when a
// placement lies at image row 512 or past it, else through Upload. Palettes follow the page images' rule.
void PlaceTextures(FVram& vram, std::span<const FModelTexture> textures,
                   const std::optional<FModelPlacement>& placement);

// The regions the placed parts' textured primitives (not the environment-mapped ones, whose coordinates
// come from drawing) and the cloths' triangles draw from, merged per key.
std::vector<FTextureRegion> CollectGearModelTextureRegions(const FMdlModel& parts,
                                                           const std::vector<FCloth>* cloths,
                                                           const std::optional<FModelPlacement>& placement);

// Each region's palette gathered from the pack's images and then the second list's (later images
// overwrite earlier ones), and its content key over a private VRAM image holding both.
std::vector<FTextureUse> IdentifyGearModelTextures(const FGearModelPack& pack,
                                                   const std::optional<FModelPlacement>& placement,
                                                   std::span<const FTextureRegion> regions,
                                                   std::span<const FModelTexture> second,
                                                   const std::optional<FModelPlacement>& secondPlacement);

// Places the pack's textures (at their own places when the pack says so) and the second list into the
// VRAM image, and identifies the regions of its parts and cloths.
std::vector<FTextureUse> InstantiateGearModel(FVram& vram, const FGearModelPack& pack,
                                              const std::optional<FModelPlacement>& placement,
                                              std::span<const FModelTexture> second,
                                              const std::optional<FModelPlacement>& secondPlacement);

} // namespace Varnoth
