#pragma once

// A world for tests of the rules host: a fixture disc with battle scene 0 and stage 0, a battle data
// file, an events archive of two events made in code, a growth table, a game state with one party
// member and one battle item, a seed, the pad's button word and the first port's presence byte, a recording
// show and a set-up record whose formation names scene 0 and stage 0 with no enemies. Create hands all of it
// to FBattleRules::Create.

#include "core/base/Bytes.h"
#include "core/battle/BattleEventsArchive.h"
#include "core/battle/BattleRules.h"
#include "core/input/PadQueue.h"
#include "core/state/GameClocks.h"
#include "core/state/GameState.h"
#include "tests/support/battle/BattleFileWriters.h"
#include "tests/support/battle/EventsArchiveWriter.h"
#include "tests/support/battle/GrowthTableWriter.h"
#include "tests/support/battle/RecordingBattleShow.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

struct FRulesHostWorld
{
    std::uint8_t BattleKind = 3;
    // The scene file's eight enemy types and scripts; none: the seeded scene.
    std::optional<FBattleSceneSpec> Scene;
    // The formation's eight enemy slots (kernel record bytes 8-15, 0x7F none) and their flag bytes.
    std::array<std::uint8_t, 8> EnemyTypes{0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F};
    std::array<std::uint8_t, 8> EnemyFlags{};
    std::uint16_t MemberHp = 100;
    std::uint16_t MemberHpMax = 100;
    std::uint8_t MemberLevel = 1;
    // Every route between two places of the stage open (on foot a target is only in reach along an open
    // route); else the seeded stage's routes.
    bool OpenRoutes = false;
    // The archive's events; none: two events too short to start.
    std::vector<FTestBattleEvent> Events;
    std::vector<FTestGrowthRow> GrowthRows;
    std::vector<std::uint32_t> LevelRequirements;
};

class FRulesHostFixture
{
  public:
    // The party member placed in slot 0 and the item in the first entry of the battle's item list.
    static constexpr std::uint8_t Member = 1;
    static constexpr std::uint8_t Item = 5;
    static constexpr std::uint8_t ItemCount = 3;

    explicit FRulesHostFixture(std::uint8_t battleKind = 3);
    explicit FRulesHostFixture(const FRulesHostWorld& world);
    FRulesHostFixture(const FRulesHostFixture&) = delete;
    FRulesHostFixture& operator=(const FRulesHostFixture&) = delete;

    // The formation's flags byte and its event script number (kernel record bytes 1 and 3).
    void SetEventScript(std::uint8_t number);

    FBattleRulesLinks Links();
    TResult<std::unique_ptr<FBattleRules>> Create();

    std::unique_ptr<FOpenedGameDisc> Disc;
    FBattleStageLayout Stage;
    std::unique_ptr<FBattleDataFile> Data = std::make_unique<FBattleDataFile>();
    FBattleEventsArchive Archive;
    bool LinkArchive = true;
    FBytes Growth;
    FGameState Game;
    std::uint32_t Seed = 12345;
    std::uint16_t PadButtons = 0;
    // 0 while the first pad is absent (the input wait then holds the battle).
    std::uint8_t PortOnePresent = 1;
    FRecordingBattleShow Show;
    FBattleSetup Setup;
    FPadQueue Pads;
    FPlayTime Clock;
};

// Steps the host until its phase leaves `phase` or `limit` steps were made; the steps made.
int StepWhilePhase(FBattleRules& rules, std::uint8_t phase, int limit = 1000);

} // namespace Varnoth::Test
