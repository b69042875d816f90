#pragma once

// The video-memory rectangles that the field's models and scripted skyboxes read their textures from, for
// texture capture, export and packs. The sprite files' cells are FieldSpriteSheetRegions
// (core/fielddraw/SpriteFilePlaces.h).

#include "core/graphics/TextureRegion.h"

#include <vector>

namespace Varnoth
{

struct FFieldMap;
struct FSceneryModel;

// The merged regions of the textured polygons of a built scenery or actor model.
std::vector<FTextureRegion> ModelTextureRegions(const FSceneryModel& model);
// The regions of the skybox images that the map's reachable script code sets up, sorted and without
// repeats; empty when the scripts cannot be parsed or never colour the sky.
std::vector<FTextureRegion> ScriptSkyboxRegions(const FFieldMap& map);

} // namespace Varnoth
