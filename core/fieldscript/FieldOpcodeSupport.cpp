/*
 * Opcode handlers call these helpers to turn raw operands into actors, angles, item codes and
 * calls, and to read or change the field state they share. A bad index is recorded in the state's
 * Fault and comes back as null or none, so a handler has to test the result before using it.
 * ResolveActorCode comes first, and its number then goes through ScriptOfActor or RecordOfActor,
 * which check its range.
 */
#include "core/fieldscript/FieldOpcodeSupport.h"

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/FixedTransform.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/state/GameRandom.h"
#include "core/state/GameState.h"

#include <algorithm>

namespace Varnoth::FieldScript
{

std::int32_t ResolveActorCode(const FFieldState& state, std::uint8_t code) noexcept
{
    switch (code)
    {
    case CurrentActorCode:
        return state.CurrentActor;
    case 255:
        return state.PartyActors[0];
    case 254:
        return state.PartyActors[1];
    case 253:
        return state.PartyActors[2];
    default:
        // Codes without a case, 252 among them, pass through as plain actor indexes and are not
        // range-checked here.
        return code;
    }
}

FFieldActorScript* ScriptOfActor(FFieldState& state, std::int32_t actor) noexcept
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (actor < 0 || static_cast<std::size_t>(actor) >= state.ActorScripts.size())
    {
        state.Fault.Record(EFieldFault::NoScriptState, actor);
        return nullptr;
    }
    return &state.ActorScripts[static_cast<std::size_t>(actor)];
}

FFieldActor* RecordOfActor(FFieldState& state, std::int32_t actor) noexcept
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= state.Actors.size())
    {
        state.Fault.Record(EFieldFault::NoScriptState, actor);
        return nullptr;
    }
    return &state.Actors[static_cast<std::size_t>(actor)];
}

// Unlike the two lookups above, a miss records no fault; the caller decides what it means.
std::optional<std::uint16_t> ActorEntryOffset(const FFieldState& state, std::int32_t actor,
                                              std::int32_t entry) noexcept
{
    if (state.EventScripts == nullptr || actor < 0 ||
        static_cast<std::size_t>(actor) >= state.EventScripts->Entries.size() || entry < 0 ||
        entry >= static_cast<std::int32_t>(EventScriptEntryCount))
        return std::nullopt;
    return state.EventScripts->Entries[static_cast<std::size_t>(actor)][static_cast<std::size_t>(entry)];
}

bool PushCallFrame(FFieldState& state, std::uint16_t returnPc, std::uint16_t target) noexcept
{
    constexpr std::uint32_t MaxCallDepth = 4;
    FFieldActorScript& script = *state.CurrentScript;
    const std::uint32_t depth = CallDepth(script);
    if (depth >= MaxCallDepth)
        return false;
    // The depth is also the index of the free entry: the first call fills entry 0, the fourth
    // entry 3.
    script.SetReturnStack(static_cast<std::int32_t>(depth), returnPc);
    JumpTo(state, target);
    SetCallDepth(script, depth + 1);
    return true;
}

std::int32_t FixedMagnitude(std::int32_t value) noexcept
{
    // The square of a signed 16-bit value is at most 0x40000000, so it fits in 32 bits.
    const std::int32_t low = Wrap16(value);
    return SquareRootFixed(Mul32(low, low));
}

bool LeaveMustWait(const FFieldState& state) noexcept
{
    return state.MapChangePending != 0 || state.StopScripts[1] != 0 || state.ExtAnimWait != 0 ||
           (state.SoundPlayer != nullptr && state.SoundPlayer->IsSongPending());
}

std::optional<std::uint16_t> DirectionCodeAngle(FFieldState& state, std::uint32_t code) noexcept
{
    if (code > 15)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, static_cast<std::int32_t>(code));
        return std::nullopt;
    }
    // Code 0 wraps to 0xFFFFFFFE, whose low three bits are 6, which gives 0x8C00; code 2 gives
    // 0x8000.
    return static_cast<std::uint16_t>((((code - 2) & 7) << 9) | 0x8000);
}

std::int32_t DrawFieldRandom(FFieldState& state) noexcept
{
    if (state.RandomSeed == nullptr)
        return 0;
    return static_cast<std::int32_t>((AdvanceRandomSeed(*state.RandomSeed) >> 16) & 0x7FFF);
}

void WriteMapLeaveVariables(FFieldState& state) noexcept
{
    state.Variables[2] = static_cast<std::uint16_t>(state.MapWord & 0x3FFF);
    if (state.LeaderActor >= state.ActorScripts.size())
    {
        state.Fault.Record(EFieldFault::NoScriptState, state.LeaderActor);
        return;
    }
    const std::int32_t facing = state.ActorScripts[state.LeaderActor].Facing();
    const std::int32_t view = state.Camera.WantedViewYaw;
    // Adding half a step of 256 rounds to the nearest direction: a facing of 255 gives 2, and 256
    // gives 3.
    state.Variables[3] = static_cast<std::uint16_t>((ShiftRightArithmetic(facing + 256, 9) + 2) & 7);
    // The complement makes the view count the other way round: 255 gives 0, and 256 gives 7.
    state.Variables[4] = static_cast<std::uint16_t>(~ShiftRightArithmetic(view - 256, 9) & 7);
    state.Variables[9] = static_cast<std::uint16_t>(state.Variables[9] + 1);
}

void AddFieldMoney(FGameState& game, std::int64_t amount, std::uint32_t ceiling) noexcept
{
    // A balance of 100 with an amount of -250 sums to -150 and is stored as 0.
    const std::int64_t money = std::int64_t{GetGold(game)} + amount;
    SetGold(game, static_cast<std::uint32_t>(std::clamp<std::int64_t>(money, 0, ceiling)));
}

std::optional<FFieldItemCode> FieldItemCode(FFieldState& state, std::int32_t code) noexcept
{
    const auto value = static_cast<std::uint32_t>(code);
    if (value >= static_cast<std::uint32_t>(ItemListCount) * 256)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, static_cast<std::int32_t>(value >> 8));
        return std::nullopt;
    }
    // Code 0x0312 gives list 3 and item 18.
    return FFieldItemCode{static_cast<std::int32_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

} // namespace Varnoth::FieldScript
