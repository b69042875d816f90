#pragma once

// Pictures of the battle HUD for tests, so that a test can show a person what a frame's HUD packets draw.
//
// PaintHudList paints a draw list in its order (the list is already reversed, back-most first).
// Draw-mode packets (0xE1) set the blending of later untextured semi-transparent polygons (their texture
// window is not applied, as the game's picture builder does not apply it); polygons (0x20-0x3F) draw as
// triangles or quads in the console's strip order, flat or Gouraud, textured through their page and CLUT
// words (blending from their page word), raw or modulated; other codes draw nothing. It is an aid for
// looking, not the game's renderer.
//
// HudWindowPictureSpec and UploadHudWindowTextures give the window frames something to show:
// - corners (frames 74, 76, 79, 81, and the result screen's 240, 242, 245, 247): 8 x 8 4-bit parts at page
//   (640, 256), u 0, 8, 16, 24, v 64, CLUT (0, 504); a light line along the window's outer sides with a
//   rounded step at the corner;
// - top and bottom edges (75, 80): 16 x 16 8-bit parts at page (704, 256), v 0 and 16, CLUT (0, 505); the
//   top texture's left half holds a light line on row 8 with a blue shadow below, its right half a light
//   line on row 7 with the shadow above (the bottom edge's texels lie there);
// - left and right edges (77, 78): 32 x 8 8-bit parts at page (832, 256), v 0 and 8, CLUT (0, 505); a
//   light column at u 22 (left, shadow right of it) and at u 21 (right, shadow left of it).
// UploadPlaneCluts replaces the text CLUTs A (0, 496) and B (16, 496) by ones that show only their own
// plane: A white glyphs with a grey shadow, B yellow glyphs with a brown shadow, everything else
// transparent.

#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/graphics/Vram.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <cstdint>

namespace Varnoth::Test
{

// The list over what the picture holds, every vertex moved by (dx, dy).
void PaintHudList(FSoftwareRasteriser& raster, const FBattleHudQuads& list, const FVram& vram,
                  std::int32_t dx = 0, std::int32_t dy = 0);

FHudDataSpec HudWindowPictureSpec();
// Before the HUD begins (it copies the top and bottom edge textures when it does).
void UploadHudWindowTextures(FVram& vram);
// After the HUD began (it uploads the fixture's text CLUTs).
void UploadPlaneCluts(FVram& vram);

} // namespace Varnoth::Test
