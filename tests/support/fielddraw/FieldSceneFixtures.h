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

inline constexpr std::uint16_t SceneFixtureTexpage = 0x0019; // 4-bit page at (576, 256)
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

// An active backdrop band: a 4-bit strip of width 160 and height 32 at texture (0, 0) with its palette
// at (0, 480), scrolled by 80 so that two whole tiles cover the screen (x 0-160 and 160-320, rows 80 to
// the horizon at 112), the colour fills A (10, 20, 30) above, B (40, 50, 60) at the horizon graded
// into C (70, 80, 90) down to the ground at 160, then C to the bottom; no zoom, no turn.
FBackdropBand MakeSceneFixtureBackdrop();

// Turns the frame's screen wave on: each of the 280 wave cells (20 columns of 16 x 16 pixels) at its own
// place on the screen moved by (dx, dy), and `wideCells` wide cells likewise on a grid of 56 columns
// whose first column lies at x -288.
void SetSceneFixtureWave(FFieldFrameBuffer& frame, std::int32_t dx, std::int32_t dy, std::size_t wideCells);

// A sprite's anchor of id `id` at `position` (its float and its whole-unit position alike), in world space
// when `world`.
FSpriteInstance MakeSceneFixtureAnchor(std::uint32_t id, const std::array<std::int32_t, 3>& position,
                                       bool world);
// A sprite on anchor `instance`: the corners (-8, -16, 0), (8, -16, 0), (-8, 0, 0), (8, 0, 0) under the
// identity moved to `at`, columns 0 and 16, rows 0 and 32 (the part's rows too), the fixture's page and
// CLUT, colour 0x404040, layer `order`.
FFieldSpritePart MakeSceneFixtureSprite(std::uint16_t instance, const std::array<std::int32_t, 3>& at,
                                        std::int32_t order = 0);
// A particle quad of id `id` and countdown `life` at `position` (its transform's translation and its
// whole-unit position): the corners (-4, -4, 0), (4, -4, 0), (-4, 4, 0), (4, 4, 0), the texture pairs
// (0, 0), (15, 0), (0, 15), (15, 15), the fixture's page and CLUT, layer 40.
FParticleQuad MakeSceneFixtureParticleQuad(std::uint32_t id, std::uint16_t life,
                                           const std::array<std::int32_t, 3>& position,
                                           const std::array<std::uint8_t, 3>& colour = {100, 100, 100});
// A sprite model at `translation`: the identity moved there, and its own translation the same.
FChildModelObject MakeSceneFixtureModelObject(const std::array<std::int32_t, 3>& translation);
// A drawn model polygon of model `object`, id `id` and primitive kind `kind` (its corner count the
// kind's): the corners (-4, -4, 0), (4, -4, 0), (-4, 4, 0), (4, 4, 0), the texture pairs (0, 0),
// (31, 0), (0, 31), (31, 31), the fixture's page and CLUT, the colours (10, 20, 30), (40, 50, 60),
// (70, 80, 90), (100, 110, 120), layer 60.
FChildModelPrimitive MakeSceneFixtureModelPolygon(std::uint32_t object, std::uint32_t id, std::uint8_t kind);
// A gear triangle on the attached transform of key byte `key` with the vertex ids and points given:
// texture pairs (0, 0), (15, 0), (0, 15), the extended page and CLUT words 0x0819 and 0x8010, colours
// (10, 0, 0), (0, 20, 0), (0, 0, 30), layer 70.
FLitTriangle MakeSceneFixtureClothTriangle(std::uint8_t key, const std::array<std::uint32_t, 3>& ids,
                                           const std::array<FShortVector, 3>& vertices);

} // namespace Varnoth::Test
