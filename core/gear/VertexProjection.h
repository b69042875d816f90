#pragma once

// The projection of a model part's vertices (ProjectToScreen for each, with every flag) in one pass, for
// the battle objects' drawing, which projects every vertex of every drawn bone each frame.

#include "core/graphics/GeometryState.h"

#include <span>

namespace Varnoth
{

// out[i] = ProjectToScreen(state, vertices[i]) for i below the shorter of the two spans.
void ProjectVertices(const FGeometryState& state, std::span<const FShortVector> vertices,
                     std::span<FProjectedVertex> out) noexcept;

} // namespace Varnoth
