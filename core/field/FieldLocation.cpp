// The field's variables as the game state keeps them: the system variables that describe where the party
// is, the stored location of each tick and the store of variables 0 to 511.

#include "core/field/FieldLocation.h"

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/field/FieldCamera.h"
#include "core/field/FieldScrolls.h"
#include "core/field/FieldSnapshot.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/state/GameClocks.h"
#include "core/state/GameState.h"

namespace Varnoth
{
namespace
{

// The variable words the refresh and the stored location write.
constexpr std::size_t LeaderFacingOctant = 3;
constexpr std::size_t CameraOctant = 4;
constexpr std::size_t PlayTimeSecondsMinutes = 6;
constexpr std::size_t PlayTimeHours = 7;
constexpr std::size_t LeaderX = 15; // then z and y
constexpr std::size_t CameraYaw = 18;
constexpr std::size_t PartySlotLocations = 21; // three words a party slot
constexpr std::size_t MapWordVariable = 30;
constexpr std::size_t PartyCharacterVariables = 31; // to 33
constexpr std::size_t StateBlockWord = 34;          // bytes 2 and 3 of the game-state block
constexpr std::size_t StateBlockByte = 35;          // byte 0 of the game-state block

std::uint16_t Low16(std::int32_t value) noexcept
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
}

// The integer part of a 16.16 position, in 16 bits.
std::uint16_t Whole(std::int32_t fixed) noexcept
{
    return Low16(ShiftRightArithmetic(fixed, 16));
}

// The words the field state and a snapshot refresh alike: the leader's facing octant (of its shown
// facing, as the compass reads it), the octant of the camera's wanted view, the camera's yaw, the party's
// characters, and two values of the game state's block when there is one.
void RefreshSharedVariables(std::span<std::uint16_t, FieldVariableWords> variables,
                            const FFieldActorScript& leader, const FFieldCamera& camera,
                            const std::array<std::uint8_t, 3>& party, const FGameState* state) noexcept
{
    if (state != nullptr)
    {
        const FByteSpan block = state->Block();
        variables[StateBlockWord] = LoadU16Le(block.data() + 2);
        variables[StateBlockByte] = block[0];
    }
    const std::int32_t facing = leader.ShownFacing();
    variables[LeaderFacingOctant] = Low16((ShiftRightArithmetic(facing + 256, 9) + 2) & 7);
    const std::int32_t wantedYaw = camera.WantedViewYaw;
    variables[CameraOctant] = Low16(~ShiftRightArithmetic(wantedYaw - 256, 9) & 7);
    variables[CameraYaw] = camera.Yaw;
    for (std::size_t i = 0; i < party.size(); ++i)
        variables[PartyCharacterVariables + i] = party[i];
}

// The field state's refresh: the shared words and its map word.
void RefreshFieldVariables(FFieldState& field, const FFieldActorScript& leader) noexcept
{
    RefreshSharedVariables(field.Variables, leader, field.Camera, field.PartyCharacters, field.GameState);
    field.Variables[MapWordVariable] = Low16(static_cast<std::int32_t>(field.MapWord));
}

} // namespace

void StoreFieldVariables(std::span<const std::uint16_t, FieldVariableWords> variables,
                         FGameState& state) noexcept
{
    for (std::int32_t word = 0; word < StoredFieldVariableWords; ++word)
        SetStateWord(state, word, variables[static_cast<std::size_t>(word)]);
}

void SyncSnapshotSystemVariables(const FFieldActorScript& leader, FFieldSnapshot& snapshot,
                                 FGameState& state) noexcept
{
    RefreshSharedVariables(snapshot.Variables, leader, snapshot.Camera, snapshot.PartyCharacters, &state);
    StoreFieldVariables(snapshot.Variables, state);
}

void FFieldState::SyncSystemVariables(const FFieldActorScript& leader)
{
    if (GameState != nullptr)
    {
        const std::int32_t song = SoundPlayer != nullptr ? SoundPlayer->CurrentSong() : FieldSongNone;
        SetLocationFromField(*GameState, Low16(static_cast<std::int32_t>(MapWord)),
                             Low16(ShiftLeft32(GetStateWord(*GameState, 4), 9)), GetStateWord(*GameState, 1),
                             Low16(song));
    }
    RefreshFieldVariables(*this, leader);
    if (GameState != nullptr)
        StoreFieldVariables(Variables, *GameState);
}

void FFieldState::UpdatePartySlotLocation(std::int32_t slot)
{
    if (slot < 0 || slot >= static_cast<std::int32_t>(PartyActors.size()))
        return;
    const std::size_t member = PartyActors[static_cast<std::size_t>(slot)];
    if (member == NoPartyMember || member >= ActorScripts.size())
        return;
    const FFieldActorScript& script = ActorScripts[member];
    const std::size_t first = PartySlotLocations + 3 * static_cast<std::size_t>(slot);
    Variables[first] = Low16(static_cast<std::int32_t>(MapWord & 0xFFF) | ShiftLeft32(script.Layer(), 14));
    Variables[first + 1] = Whole(script.Position(0));
    Variables[first + 2] = Whole(script.Position(2));
}

FPlayTime FFieldState::KeptClock() const noexcept
{
    FPlayTime clock;
    clock.Frames = static_cast<std::uint8_t>(ClockWord);
    clock.Seconds = static_cast<std::uint8_t>(ClockWord >> 8);
    clock.Minutes = static_cast<std::uint8_t>(ClockWord >> 16);
    clock.Hours = static_cast<std::uint8_t>(ClockWord >> 24);
    clock.Stopped = ClockByte;
    return clock;
}

FOptionalError FFieldState::StoreLocation(const FPlayTime& clock)
{
    // StopScripts[1]: the field is being left for the world map. KeepStoredLocation: the location the game
    // state holds is already the one to keep (the world map's exit, a loaded game, a disc change).
    if (StopScripts[1] != 0 || KeepStoredLocation != 0)
        return {};
    if (LeaderActor >= ActorScripts.size())
        return MakeError("the field's leader ", LeaderActor, " has no script state");
    const FFieldActorScript& leader = ActorScripts[LeaderActor];

    ButtonLatch = static_cast<std::uint16_t>(ButtonLatch | PadButtons);
    if (GameState != nullptr)
        SetPartySlots(*GameState, PartyCharacters);

    RefreshFieldVariables(*this, leader);
    if (GameState != nullptr)
        StoreFieldVariables(Variables, *GameState);
    StepFieldTimer(Timer, Variables);

    // The words of a member riding its gear follow it; the others keep the gear's last place.
    for (std::size_t slot = 0; slot < PartyActors.size(); ++slot)
    {
        const std::uint8_t member = PartyActors[slot];
        if (GameState == nullptr || GetStateFlagByte(*GameState, static_cast<std::int32_t>(slot)) == 0 ||
            member == NoPartyMember)
            continue;
        if (member >= ActorScripts.size())
            return MakeError("the field's party member ", member, " has no script state");
        UpdatePartySlotLocation(static_cast<std::int32_t>(slot));
    }

    Variables[PlayTimeSecondsMinutes] = static_cast<std::uint16_t>(clock.Seconds | (clock.Minutes << 8));
    Variables[PlayTimeHours] = clock.Hours;
    Variables[LeaderX] = Whole(leader.Position(0));
    Variables[LeaderX + 1] = Whole(leader.Position(2));
    Variables[LeaderX + 2] = Whole(leader.Position(1));
    return {};
}

} // namespace Varnoth
