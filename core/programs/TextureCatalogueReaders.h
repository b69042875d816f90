#pragma once

// The disc texture catalogue's readers filled from the game's own loaders: the field map and its scenery,
// the field's sprite files and their places, the battle's stages, scenes, gears and special sets, its
// sprite and effect files, the HUD and the gear models.

#include "core/graphics/DiscTextureCatalogue.h"

namespace Varnoth
{

FTextureCatalogueReaders MakeTextureCatalogueReaders();

} // namespace Varnoth
