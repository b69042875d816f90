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

} // namespace Varnoth::Test
