/*
 * Returns the rules' record to a known start for each battle and fills the switch bytes it
 * carries. A reset saves the links and settings that outlive a battle in locals, copies a shared
 * default record over the whole state, then puts them back. The new battle's inputs and a few
 * non-default start values must come last, or the copy would wipe them.
 */
#include "core/battle/BattleRulesState.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The record with its defaults, copied over a state that is reset (the record is too large to build a
// fresh one on the stack each time).
const FBattleRulesState& DefaultRulesState()
{
    // Built once, on the first call, and const, so no battle can alter what the next reset copies.
    static const FBattleRulesState defaults;
    return defaults;
}

} // namespace

FBattleFixSwitches::FBattleFixSwitches() noexcept
{
    // Sets bytes 0-19, the three switch groups; the release, balance and auto-advance bytes stay
    // 0.
    std::fill_n(Data.begin(), 5 * 4, std::uint8_t{1});
}

FBattleFixSwitches::FBattleFixSwitches(const FBattleSetup& setup) noexcept
{
    const FByteSpan switches = setup.Switches();
    std::copy(switches.begin(), switches.end(), Data.begin());
}

void FBattleRulesState::Reset(const FBattleFormation& formation, FByteSpan sceneBytes)
{
    // A member that must survive a reset needs a line both here and in the restoring group below.
    FGameState* const gameState = GameState;
    std::uint32_t* const random = Random;
    FConsoleContext* const hostBlock = HostBlock;
    IBattleShow* const show = Show;
    const FBattleProgram* const program = Program;
    const FArctangentTable* const arctangentTable = ArctangentTable;
    std::array<std::uint16_t, FGameRecord::ScriptWordCount>* const scriptWords = ScriptWords;
    const FTextCodeOptions* const characterOptions = CharacterOptionBytes;
    const std::uint8_t openingByte = OpeningByte;
    const std::uint8_t fromHost = FromHost;
    const FBattleFixSwitches fixSwitches = FixSwitches;

    Events.Window.reset();
    *this = DefaultRulesState();

    GameState = gameState;
    Random = random;
    HostBlock = hostBlock;
    Show = show;
    Program = program;
    ArctangentTable = arctangentTable;
    ScriptWords = scriptWords;
    CharacterOptionBytes = characterOptions;
    OpeningByte = openingByte;
    FromHost = fromHost;
    FixSwitches = fixSwitches;

    // formation is read after the state was overwritten, so it must not refer to this state's own
    // Formation.
    Formation = formation;
    SceneBytes = sceneBytes;

    // Character 0 is not the absent mark, which is NoCharacter (127).
    for (FBattleSlot& slot : Slots)
        slot.Character = 0;
    for (FPerformanceRecord& record : Performances)
        record.Kind = 0;
    // With X and Z at 0 instead of -1, IsUnused returns false for these waypoints.
    for (FRouteWaypoint& waypoint : MarkerSlots)
        waypoint.X = waypoint.Z = 0;
    Flow.FlowChoice = 0;
    FlowTail.First = 0;
}

} // namespace Varnoth
