#pragma once

// Drawing between two game frames. The game advances in console frames while the picture is drawn at
// the display's rate: between two frames the picture builder draws the newer frame with every moving
// thing moved back part of the way towards where it was in the older one. Screen primitives are matched
// by their interpolation ids; draw-list instances by key, each getting a correction matrix; the camera's
// position, yaw, perspective and the player's view adjustment are blended. Everything falls back to the
// newer frame as drawn where the two frames do not belong together (not consecutive, a teleport, a turn
// of more than about 30 degrees, a transform without an inverse). Floats, for drawing only.
//
// The world map's view builders turn a list's console camera record and a view adjustment into its float
// view (and the view turned by the camera's yaw); the world map supplies them, and without them nothing
// is corrected for the view.

#include "core/graphics/DrawList.h"
#include "core/graphics/FloatTransform.h"
#include "core/graphics/ScreenPrimitive.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Varnoth
{

struct FDrawListInterpolation
{
    std::vector<FFloatMatrix3x4> Matrices; // one correction per instance of the newer list
    std::vector<std::uint8_t> Interpolated;
    float ProjectionDistance = 0;
    float ScreenCentreY = 0;
    // The part of the camera's turn still to be undone at this fraction, plus the change of the live view
    // adjustment's yaw; 1,024 to a turn.
    float YawOffset = 0;
    bool CameraInterpolated = false;
};

struct FDrawListViewBuilders
{
    using FBuilder = std::function<FFloatTransform(std::span<const std::uint8_t> cameraRecord,
                                                   const FFloatVector& adjustment)>;
    FBuilder View;    // the view (rotation and eye position)
    FBuilder Heading; // the same turned about the vertical axis by the camera's yaw plus the adjustment's
};

// An (id, index) pair of the match tables' scratch.
struct FIdIndex
{
    std::uint32_t Id = 0;
    std::int32_t Index = 0;
};

// table[i] = the index in `older` of the first primitive with newer primitive i's non-zero id and the same
// vertex count, else -1.
void MatchScreenPrimitivesById(std::span<const FScreenPrimitive> older,
                               std::span<const FScreenPrimitive> newer, std::vector<std::int32_t>& table,
                               std::vector<FIdIndex>& scratch);
// table[i] = the index in the older list of the first instance with newer instance i's key, else -1.
void MatchDrawInstancesById(const FDrawList& older, const FDrawList& newer, std::vector<std::int32_t>& table,
                            std::vector<FIdIndex>& scratch);

void InterpolateDrawInstances(const FDrawList& newer, const FDrawList* older,
                              std::span<const std::int32_t> table, float fraction,
                              FDrawListInterpolation& out);

} // namespace Varnoth
