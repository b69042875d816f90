#pragma once

// A reference painter of one battle frame for tests, so that a test can look at what a frame's records
// draw: the backdrop block's quads first (the stage layers' list, window entries setting the texture
// window), then, deepest first (ties in the order listed below), the battle objects' primitives (their
// bone records' parts, filled with their packets' colours), the show's draw order (the scene's model
// primitive records under their transform records, colours from the low three bytes; dots as one pixel and
// squares of their size about their point under the frame's view; lines one pixel wide; ribbon quads
// textured at their screen corners) and the sprite-object packets (textured quads under their
// transforms). Without a blend every point is projected with the geometry state's integer
// projection at the frame's screen centre and projection distance; with one, each view-space point is
// carried by its correction (a model's, or the camera's for the packets) and projected in floats at the
// blend's centre and distance, and the backdrop takes the blend's corners. Plain and small on purpose: it
// is not the game's renderer.

#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battledraw/SpriteObjectPackets.h"
#include "core/battledraw/StageLayers.h"
#include "core/graphics/Vram.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <array>
#include <cstdint>
#include <span>

namespace Varnoth::Test
{

// The stage layers' list painted entry by entry as their drawing leaves it: window entries set the texture
// window, textured quads draw their texels as they are, and a semi-transparent fill blends in the mode of
// the last textured quad's page.
class FStageLayerPainter
{
  public:
    FStageLayerPainter(FSoftwareRasteriser& raster, const FVram& vram) : Raster(raster), Vram(vram) {}

    // The entry at its own corners, or at `corners` when given (eight values: x, y of each of its four
    // corners).
    void Paint(const FStageLayerPrimitive& primitive, std::span<const float> corners = {});

  private:
    FSoftwareRasteriser& Raster;
    const FVram& Vram;
    std::array<std::int16_t, 4> Window{};
    std::uint8_t BlendMode = 0;
};

// A 320 x 240 picture of the frame over a background of `clear` (a 15-bit console colour). The frame's
// objects are those of its handed-over lists (none without them).
FSoftwareRasteriser PaintBattleFrame(const FBattleRenderSnapshot& frame,
                                     std::span<const FSpriteObjectPacket> packets, const FVram& vram,
                                     const FBattleFrameBlend* blend = nullptr, std::uint16_t clear = 0);

} // namespace Varnoth::Test
