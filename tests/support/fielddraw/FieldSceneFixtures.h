#pragma once

// A small field scene for the scene-array tests: a scenery of two parts (part 0 a textured raw quad and an
// untextured semi-transparent triangle, part 1 a shaded triangle) with one seam (part 0's vertex 1 held
// at a point of part 1), a gear set of one slot (its shadow of half-size 16 by 8, then one piece of one
// textured semi-transparent quad), and a frame buffer drawing all of it with plain views.

#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/fielddraw/ModelDrawList.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/gear/ModelRelight.h"
#include "core/graphics/Mdl.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth::Test
{

inline constexpr std::uint16_t SceneFixtureTexpage = 0x0019; // 4-bit page at (576, 0)
inline constexpr std::uint16_t SceneFixtureClut = 0x3C10;    // CLUT at (256, 240)
inline constexpr std::uint32_t SceneFixtureGearHash = 0x1234u;

// The scenery; its seam entry is {part 0, vertex 1, owner 1, (5, 6, 7)}.
FSceneryModel MakeSceneFixtureScenery();

// The gear set's pieces and the parts they point at (kept alive by the record).
struct FSceneFixtureGears
{
    std::unique_ptr<FMdlPart> Part;
    std::unique_ptr<FModelLitPart> Lit;
    std::vector<FModelPiece> Pieces; // the shadow, then the model piece
};
FSceneFixtureGears MakeSceneFixtureGears();

// A drawn frame buffer of the scenery (and the gears, when given): frame number `frameId`, every part
// drawn at its own identity transform moved by (100 x part, 0, 1000), one colour record per polygon, the
// gear pieces at (0, 0, 500) with one colour record per gear-piece polygon and the gear hash, the view
// the identity with the eye at (0, 0, -1000) and the target at the origin, projection distance 256, the
// background (8, 16, 24), and a draw order of every scenery polygon in order.
FFieldFrameBuffer MakeSceneFixtureFrame(const FSceneryModel& scenery, std::uint32_t frameId,
                                        const FSceneFixtureGears* gears = nullptr);

} // namespace Varnoth::Test
