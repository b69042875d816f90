#pragma once

// The frame's draw order (BuildDrawOrder, core/fielddraw/FieldPasses.h) with the gear models' entries
// given: the gear draw list hands its entries to the merge in its own order.

#include "core/fielddraw/FieldFrameBuffer.h"

#include <cstdint>
#include <span>

namespace Varnoth
{

class FFieldDrawing;

// One entry of the gear model draw list as the draw order merges it: its depth and its own kind, which
// the order's entry carries as its sub-kind.
struct FGearOrderEntry
{
    std::int32_t Depth = 0;
    std::uint8_t Kind = 0;

    friend bool operator==(const FGearOrderEntry&, const FGearOrderEntry&) = default;
};

// The frame's draw order with these gear entries (every one is drawn, whatever its depth): first the
// scenery's leading drawn-first polygons and the sky band, then scenery, sprite parts, particle quads,
// sprite model quads and gear entries merged deepest first, at one depth a gear entry before a particle
// quad before a sprite part before a sprite model quad before scenery.
void BuildDrawOrder(FFieldDrawing& drawing, FFieldFrameBuffer& frame, std::span<const FGearOrderEntry> gears);

} // namespace Varnoth
