#pragma once

// A field frame drawn by the test rasteriser in its draw order, so that tests can show a person the
// scenery, sprites and particles a frame holds:
// - scenery polygons at the screen points, colours and blend mode that the scenery drawing gave them,
//   textured ones through their polygon's page and palette with their primitive's texture bytes, raw or
//   semi-transparent as their primitive's code says;
// - sprite parts and particle quads projected from their rotation, translation and corners with the
//   frame's projection distance at the screen centre (160, 112), textured through their page and palette
//   words (a sprite part's reaching the port's rows 512 and up, as the sprite slots' parts do). A sprite
//   part takes the texels U0..U1 x V0..V1 and its colour word (red, green, blue, then the console code:
//   bit 0 raw, bit 1 semi-transparent in the page's mode, bit 2 textured); a particle quad takes the u
//   and v of the low two bytes of each texture word and its colour, semi-transparent in its page's mode;
// - sprite model quads at their screen points, like scenery polygons, through their page and palette words;
// - the sky band and gear model entries are skipped.
// Texture coordinates past 255 are drawn as 255. It is an aid for looking, not the game's renderer.

#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/graphics/Vram.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

namespace Varnoth::Test
{

// Every entry of the frame's draw order, in order; the scenery's entries name polygons of `scenery`.
void RasteriseFrame(const FFieldFrameBuffer& frame, const FSceneryModel& scenery, const FVram& vram,
                    FSoftwareRasteriser& raster);

} // namespace Varnoth::Test
