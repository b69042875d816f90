#pragma once

// A battle's objects for tests: the module linked as the show links it, over a rules fixture, the stage of
// the stage writers (its model and record read back), a camera, a floor, a geometry state, three gear
// places, the fix switches, a sprite engine for the queued loads and a recording host. A gear disc of the
// gear writers can be attached so that the host's gear file slots read real files.

#include "core/battledraw/BattleCamera.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/StageFloor.h"
#include "core/gear/GearFileSource.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/SpriteEngine.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/battledraw/RecordingBattleObjectsHost.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

class FBattleObjectsFixture
{
  public:
    explicit FBattleObjectsFixture(std::uint32_t seed = 1);
    FBattleObjectsFixture(const FBattleObjectsFixture&) = delete;
    FBattleObjectsFixture& operator=(const FBattleObjectsFixture&) = delete;

    // A gear disc of the gear writers (MakeGearDisc over the test tables of the seed) behind the host's
    // slots 27-30.
    void AttachGearDisc(std::uint32_t seed);
    FBattleObjectTables Tables;

    FRulesFixture Rules;
    FBattleStageGraphics Stage; // the stage writers' test stage, read back
    FBattleCamera Camera;
    FStageFloor Floor;
    FGeometryState Geometry;
    std::array<std::array<std::int16_t, 4>, 3> GearPlaces{{{320, 0, 0, 0}, {384, 0, 0, 0}, {448, 0, 0, 0}}};
    FObjectFixSwitches FixSwitches{1, 1, 1, 1};
    FSpriteEngine Tasks;
    FRecordingBattleObjectsHost Host;
    FBattleObjects Objects;

  private:
    std::unique_ptr<FOpenedGameDisc> Disc;
    std::optional<FGearFileSource> Files;
};

// Gear files the objects can make: the gear writers' test packs of the seed without their cloth (whose
// quad count does not match its strands), with sound sections long enough to hold an effect set id and
// three sequences that park on their first word.
FBytes MakeBuildableGearModelPack(std::uint32_t seed);
FBytes MakeBuildableGearMotionPack(std::uint32_t seed);

// A disc of the Battle program with the test tables of the seed, every gear of the table (its variants
// texture swaps) and the three special models from the buildable packs, the extension files of every group
// (from base 1) and the graphics of each scene given, with a model entry as entry 0; opened with its file
// source, whose Files go behind a host's slots 27-30.
struct FGearDiscFiles
{
    FBattleObjectTables Tables;
    std::unique_ptr<FOpenedGameDisc> Disc;
    std::optional<FGearFileSource> Files;
};
std::unique_ptr<FGearDiscFiles> MakeBuildableGearDisc(std::uint32_t seed,
                                                      const std::vector<std::int32_t>& scenes);

} // namespace Varnoth::Test
