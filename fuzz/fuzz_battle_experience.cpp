// The experience split, the level-ups, the learning and the write-back over random data: a growth table of
// random length and bytes (it may be too short even for its rows), random runs of game-state bytes and
// random character records, three party slots with random members (their characters past 10 too), and a
// random experience total, end penalty and flag word. The split runs, then, unless it faulted, the
// learning and the write-back. Every run must end (a requirement of 0 or a level at 255 cannot keep the
// rises going), read nothing outside the table or the state, and leave no fault but 0, 12 or 17.

#include "BattleRulesInput.h"
#include "FuzzReader.h"
#include "core/base/Bytes.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"
#include "core/state/StateLayout.h"

#include <cstdlib>
#include <memory>

using namespace Varnoth;
using Varnoth::Fuzz::U16;
using Varnoth::Fuzz::U8;

namespace
{

// Character record fields the rules read, filled from the input for each character.
constexpr std::uint32_t FilledCharacterFields[] = {4,  28, 45, 51, 60, 64, 68, 72, 76, 78, 80, 82, 84,
                                                   85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 98, 99};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FFuzzReader in{data, size};
    std::uint32_t seed = in.Long();
    auto game = std::make_unique<FGameState>();
    auto rules = std::make_unique<FBattleRulesState>();
    FBattleRulesState& s = *rules;
    s.Random = &seed;
    s.GameState = game.get();

    const std::uint32_t tableBytes = in.Word() % 4200;
    FBytes table(tableBytes);
    for (std::uint8_t& b : table)
        b = U8(in);
    s.GrowthTable = table;

    Fuzz::ReadStateRuns(in, *game);
    for (std::uint64_t c = 0; c < StateLayout::CharacterCount; ++c)
        for (const std::uint32_t field : FilledCharacterFields)
            WriteStateByte(game.get(), CharacterRecordOffset(c, field), U8(in));
    SetFlags8891(*game, U16(in));

    for (std::uint8_t k = 0; k < PartySlotCount; ++k)
    {
        FCombatant& c = s.Combatants[k];
        Fuzz::ReadCombatant(in, c);
        s.PartyMembers[k] = U8(in);
    }
    s.TotalExperience = in.Long();
    s.EndPenalty = U8(in);

    s.SplitExperience();
    if (!s.HasFault())
    {
        s.LearnAfterBattle();
        s.StorePartyValues();
    }

    const std::uint8_t fault = s.FaultCode;
    if (fault != 0 && fault != static_cast<std::uint8_t>(EBattleFault::OutsideTable) &&
        fault != static_cast<std::uint8_t>(EBattleFault::StackOrRange))
        std::abort();
    return 0;
}
