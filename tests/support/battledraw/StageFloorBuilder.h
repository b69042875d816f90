#pragma once

// Builds stage floors for tests: vertices and triangles added by hand, neighbours linked across shared
// edges, and the floor's disc records (6-byte vertices, 14-byte triangles).

#include "core/base/Bytes.h"
#include "core/battledraw/StageFloor.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

class FStageFloorBuilder
{
  public:
    std::vector<FFloorVertex> Vertices;
    std::vector<FFloorTriangle> Triangles;
};

} // namespace Varnoth::Test
