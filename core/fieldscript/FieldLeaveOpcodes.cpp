// Battles, the arena's battling mode, the world map and other game programs, with the world-map words of the
// game state.
//
// A request only fills the field state's request fields and waits: the run loop stops the scripts once a
// leave flag is set, and the field runtime carries the request out. Which flags each request waits on
// decides which of two requests in one frame wins, so each keeps its own list.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/state/GameClocks.h"
#include "core/state/GameState.h"

#include <array>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The map operand of BattleThenMap that names no map after the battle.
constexpr std::int32_t NoMapAfterBattle = 0x7FFF;

bool MusicBusy(const FFieldState& state) noexcept
{
    return state.SoundPlayer != nullptr && state.SoundPlayer->IsSongPending();
}

// The battle requests' guard: the leave guard, and a map change requested (StopScripts[2]) is never
// overridden by a battle.
bool BattleMustWait(const FFieldState& state) noexcept
{
    return LeaveMustWait(state) || state.StopScripts[2] != 0;
}

// The writes of a battle request, in the console's order: the copy of the second battle kind
// (RequestedBattleKind), the battle, BattlePending, BattleRequested and LeaveTransitionPending.
void RequestBattle(FFieldState& state, std::int32_t battle) noexcept
{
    state.BattleRequest.BattleKindCopy = state.BattleKind2;
    state.BattleNumber = static_cast<std::uint8_t>(battle);
    state.MapChangePending = 1;
    state.StopScripts[0] = 1;
    state.BattleRequest.Pending = 1;
}

// Battle v: yields; waits on its instruction while the guard holds.
void Battle(FFieldState& state)
{
    YieldRun(state);
    if (BattleMustWait(state))
        return;
    RequestBattle(state, OperandValue(state, 1));
    Advance(state, 3);
}

// BattleThenMap v w v v: the battle v (offset 1); unless the map (offset 5) is 0x7FFF, the battle is
// followed by a change to that map and the entrance at offset 7 instead of a return here. The word at
// offset 3 is not read.
void BattleThenMap(FFieldState& state)
{
    YieldRun(state);
    if (BattleMustWait(state))
    {
        StepBackToPrefix(state);
        return;
    }
    RequestBattle(state, OperandValue(state, 1));
    const std::int32_t map = OperandValue(state, 5);
    if (map != NoMapAfterBattle)
    {
        const std::int32_t entrance = OperandValue(state, 7);
        // As a map change request writes them, but MapChangeRequested stays clear: the battle is left
        // for the map.
        WriteMapLeaveVariables(state);
        state.Variables[1] = static_cast<std::uint16_t>(entrance);
        state.BattleRequest.ThenMap = 1;
        state.MapWord = static_cast<std::uint32_t>(map);
    }
    Advance(state, 9);
}

// StartBattling v v v v v v: the arena's battling mode with the operands' low bytes. It waits on a
// pending battle, the world map and a loading song, not on an extra animation; it yields only while it
// waits.
void StartBattling(FFieldState& state)
{
    if (state.MapChangePending != 0 || state.StopScripts[1] != 0 || MusicBusy(state))
    {
        YieldRun(state);
        StepBackToPrefix(state);
        return;
    }
    for (std::uint32_t i = 0; i < state.BattleRequest.ArenaBytes.size(); ++i)
        state.BattleRequest.ArenaBytes[i] = static_cast<std::uint8_t>(OperandValue(state, 1 + 2 * i));
    state.BattleRequest.Pending = 1;
    state.BattleRequest.Arena = 1;
    Advance(state, 13);
}

// WaitTransition: yields; stays while the hand-over transition (LeaveTransitionPending) runs.
void WaitTransition(FFieldState& state)
{
    YieldRun(state);
    if (state.BattleRequest.Pending != 0)
        StepBackToPrefix(state);
    else
        Advance(state, 1);
}

// ExitToWorldMap o80 o40 o20 o10 f: stores the field's location, writes the world-map location record
// (map a, b, angle c less 2,048, d) and leaves for the world map; yields in every case.
void ExitToWorldMap(FFieldState& state)
{
    YieldRun(state);
    if (LeaveMustWait(state))
        return;
    if (state.GameState == nullptr)
    {
        state.Fault.Record(EFieldFault::NoGameState, 0);
        return;
    }
    if (ScriptOfActor(state, state.LeaderActor) == nullptr)
        return;
    // Every member in a party slot needs its script state, riding its gear or not: the first without
    // one is fault 3, so that the script does not wait here for good.
    for (const std::uint8_t member : state.PartyActors)
        if (member != NoPartyMember && ScriptOfActor(state, member) == nullptr)
            return;
    // The checks above cover both failures of the store; were it to fail, the instruction would run
    // again next frame, as the console's does.
    if (state.StoreLocation(state.KeptClock()))
        return;
    state.StopScripts[1] = 1;
    state.PlayerLock = -1;
    // Read after the store, which has refreshed the system variables.
    const std::int32_t map = OperandFlagged(state, 1, 9, 0x80);
    const std::int32_t b = OperandFlagged(state, 3, 9, 0x40);
    std::int32_t angle = OperandFlagged(state, 5, 9, 0x20);
    const std::int32_t param = OperandFlagged(state, 7, 9, 0x10);
    if (Wrap16(angle) == -1)
        angle = state.Camera.Yaw;
    SetLocation(*state.GameState, static_cast<std::uint16_t>(map), static_cast<std::uint16_t>(b),
                static_cast<std::uint16_t>(Sub32(angle, 2048) & 0xFFF), static_cast<std::uint16_t>(param));
    state.KeepStoredLocation = 1;
    Advance(state, 10);
}

// RunProgram v: the first program request of the map holds; a pending battle does not stop it. No yield.
void RunProgram(FFieldState& state)
{
    if (state.ProgramRequested == 0)
    {
        state.PlayerLock = -1;
        state.ProgramRequested = 1;
        state.BattleRequest.Program = static_cast<std::uint32_t>(OperandValue(state, 1));
    }
    Advance(state, 3);
}

void SetPauseDisabled(FFieldState& state)
{
    state.PauseDisabled = OperandByte(state, 1);
    Advance(state, 2);
}

void GetBattlingResult(FFieldState& state)
{
    StoreOperandVariable(state, 1, state.BattleResult);
    Advance(state, 3);
}

void GetDiscNumber(FFieldState& state)
{
    StoreOperandVariable(state, 1, state.DiscNumber);
    Advance(state, 3);
}

// A world-map getter: the words that Read takes from the game state into the V operands at offsets 1, 3,
// ...; without a game state fault 12 and no variable changes. The pc passes the instruction either way.
template <std::size_t Count, std::array<std::uint16_t, Count> (*Read)(const FGameState&)>
void GetWorldMapWords(FFieldState& state)
{
    if (state.GameState == nullptr)
        state.Fault.Record(EFieldFault::NoGameState, 0);
    else
    {
        const std::array<std::uint16_t, Count> words = Read(*state.GameState);
        for (std::uint32_t i = 0; i < Count; ++i)
            StoreOperandVariable(state, 1 + 2 * i, words[i]);
    }
    Advance(state, static_cast<std::uint32_t>(1 + 2 * Count));
}

std::array<std::uint16_t, 1> ReadWorldMapFlags(const FGameState& game)
{
    return {GetStateWord6201(game)};
}

void SetWorldMapFlags(FFieldState& state)
{
    if (state.GameState == nullptr)
        state.Fault.Record(EFieldFault::NoGameState, 0);
    else
        SetStateWord6201(*state.GameState, static_cast<std::uint16_t>(OperandFlagged(state, 1, 3, 0x80)));
    Advance(state, 4);
}

void SetWorldMapPos(FFieldState& state)
{
    if (state.GameState == nullptr)
        state.Fault.Record(EFieldFault::NoGameState, 0);
    else
    {
        std::array<std::uint16_t, 4> words{};
        constexpr std::array<std::uint8_t, 4> masks{0x80, 0x40, 0x20, 0x10};
        for (std::uint32_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<std::uint16_t>(OperandFlagged(state, 1 + 2 * i, 9, masks[i]));
        SetStateQuad6193(*state.GameState, words);
    }
    Advance(state, 10);
}

} // namespace

void RegisterLeaveOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x71, &Battle);
    registry.Set(0xFE84, &BattleThenMap);
    registry.Set(0xFEBF, &StartBattling);
    registry.Set(0xFE7F, &WaitTransition);
    registry.Set(0x56, &ExitToWorldMap);
    registry.Set(0xFE83, &RunProgram);
    registry.Set(0xFEE0, &SetPauseDisabled);
    registry.Set(0xFEC0, &GetBattlingResult);
    registry.Set(0xFECD, &GetDiscNumber);
    registry.Set(0xFED6, &GetWorldMapWords<2, &GetStatePair6227>);
    registry.Set(0xFED5, &GetWorldMapWords<2, &GetStatePair6217>);
    registry.Set(0xFEBB, &GetWorldMapWords<1, &ReadWorldMapFlags>);
    registry.Set(0xFEBC, &SetWorldMapFlags);
    registry.Set(0xFEB9, &GetWorldMapWords<4, &GetStateQuad6193>);
    registry.Set(0xFEBA, &SetWorldMapPos);
}

} // namespace Varnoth
