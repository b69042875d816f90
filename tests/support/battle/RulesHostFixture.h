#pragma once

// A world for tests of the rules host: a fixture disc with battle scene 0 and stage 0, a battle data
// file, an events archive of two events made in code, a growth table, a game state with one party
// member and one battle item, a seed, the pad's button word and the first port's presence byte, a recording
// show and a set-up record whose formation names scene 0 and stage 0 with no enemies. Create hands all of it
// to FBattleRules::Create.

#include "core/base/Bytes.h"
#include "core/battle/BattleEventsArchive.h"
#include "core/battle/BattleRules.h"
#include "core/state/GameState.h"
#include "tests/support/battle/RecordingRulesListener.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <cstdint>
#include <memory>

namespace Varnoth::Test
{

class FRulesHostFixture
{
  public:
    // The party member placed in slot 0 and the item in the first entry of the battle's item list.
    static constexpr std::uint8_t Member = 1;
    static constexpr std::uint8_t Item = 5;
    static constexpr std::uint8_t ItemCount = 3;

    explicit FRulesHostFixture(std::uint8_t battleKind = 3);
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
    FRecordingRulesListener Show;
    FBattleSetup Setup;
};

// Steps the host until its phase leaves `phase` or `limit` steps were made; the steps made.
int StepWhilePhase(FBattleRules& rules, std::uint8_t phase, int limit = 1000);

} // namespace Varnoth::Test
