#pragma once

// The frame's draw order (BuildDrawOrder, core/fielddraw/FieldPasses.h) with the gear models' entries
// given: the gear draw list hands its entries to the merge in its own order.

#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/ModelDrawList.h"

#include <cstdint>
#include <span>

namespace Varnoth
{

class FFieldDrawing;

// The gear model draw list's entries as the draw order merges them: each carries its depth and its own
// kind, which the order's entry carries as its sub-kind.
using FGearOrderEntry = FModelDrawOrderEntry;

// The frame's draw order with these gear entries (every one is drawn, whatever its depth): first the
// scenery's leading drawn-first polygons and the sky band, then scenery, sprite parts, particle quads,
// sprite model quads and gear entries merged deepest first, at one depth a gear entry before a particle
// quad before a sprite part before a sprite model quad before scenery.
void BuildDrawOrder(FFieldDrawing& drawing, FFieldFrameBuffer& frame, std::span<const FGearOrderEntry> gears);

} // namespace Varnoth
