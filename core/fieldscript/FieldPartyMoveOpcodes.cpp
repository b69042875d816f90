// The player's control of the leader, the followers' behaviour, the player's actor, and the party's scripted
// walks to the leader or to points of the map.
//
// FFieldState::StepPlayerControl does the player's frame (the walk direction from the pad, the action
// request, the encounter steps); the opcodes here hand it the current actor and switch the control, the pad
// mask and the followers. A gathering walk (PartyGather, PartyWalkTo) runs again every frame from its FE
// byte: each frame it turns the three members toward their points and yields, the field's actor movement
// carries them, and while it lasts (PartyGathered) the run loop runs none of their own scripts. A member that
// made no progress for 65 frames, or any member while snap requests are counted (PartyGatherCount), is placed
// on its point, so a gathering walk always ends unless a fault stops it.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldMovement.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/graphics/Sprite.h"

#include <array>
#include <cstdint>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

constexpr std::uint16_t StandingBit = 0x8000;

// Control flags that a gathering member's arrival clears: bits 11 (the move settings' animation), 21 (the
// walk toward the leader) and 25 (no automatic animation).
constexpr std::uint32_t GatherArrivalCleared =
    ActorControl::MoveSettings | (1u << 21) | ActorControl::NoAutomaticAnimation;

// The member step's unit of speed: its sprite's speed word is this over the script state's Speed.
constexpr std::uint32_t MemberSpeedUnit = 0x4000000;
// Frames without progress after which a walking member is placed on its point.
constexpr std::int16_t StuckFramesLimit = 65;
// The arrival direction code that keeps the member's own facing.
constexpr std::int32_t KeepFacingCode = 255;
// PartyWalkTo's first x that stops the members where they stand.
constexpr std::int32_t StopWhereTheyStand = 0x7FFF;

// PartyWalkTo o80 o40 o20 o10 o08 o04 f v v v, from its second byte: member i's x at 1 + 4i (flag bit
// 0x80 >> 2i), z at 3 + 4i (flag bit 0x40 >> 2i), the flag byte at 13, the arrival direction at 14 + 2i.
constexpr std::uint32_t WalkToFlagByte = 13;
constexpr std::uint32_t WalkToDirections = 14;
constexpr std::uint32_t WalkToAdvance = 20;

// The integer part of a 16.16 coordinate as a signed 16-bit value.
std::int32_t WholeUnits(std::int32_t coordinate) noexcept
{
    return Wrap16(FixedIntegerPart(coordinate));
}

enum class EMemberStep
{
    Arrived,
    Walking,
    Failed, // a fault
};

// The member's arrival at (x, z): its facing at rest (SavedFacing in move mode 1, else its own facing for
// code 255, else the direction code's angle; a code above 15 is fault 9), the point exactly with its y
// kept, the walk's flags cleared and the stuck counter reset.
EMemberStep ArriveMember(FFieldState& state, FFieldActorScript& script, std::int32_t x, std::int32_t z,
                         std::int32_t direction)
{
    const std::uint32_t control = script.ControlFlags();
    std::uint16_t facing = 0;
    if ((control & ActorControl::NoTurning) != 0 || direction == KeepFacingCode)
        facing = script.RestingFacing(control);
    else if (const std::optional<std::uint16_t> angle =
                 DirectionCodeAngle(state, static_cast<std::uint32_t>(direction)))
        facing = *angle;
    else
        return EMemberStep::Failed;
    script.SetHeading(facing);
    script.SetFacing(facing);
    script.SetPosition(0, ShiftLeft32(x, 16));
    script.SetPosition(2, ShiftLeft32(z, 16));
    script.SetControlFlags(script.ControlFlags() & ~GatherArrivalCleared);
    script.SetStuckFrames(0);
    return EMemberStep::Arrived;
}

// One frame of the member of party slot `slot` toward the integer point (x, z), arriving with direction
// code `direction`. An empty slot and a member whose record is hidden (record flag 0x20, bit 5) count as
// arrived; a member without a record is fault 3. The member is turned toward the point; it arrives when
// within its step and one unit of it (the step from its sprite's speed word, computed once), or when
// placed there after StuckFramesLimit frames in one place (its integer position the last position
// recorded) or while snap requests are counted.
EMemberStep StepMember(FFieldState& state, std::int32_t slot, std::int32_t x, std::int32_t z,
                       std::int32_t direction)
{
    const std::int32_t actor = state.PartyActors[static_cast<std::size_t>(slot)];
    if (actor == NoActor)
        return EMemberStep::Arrived;
    const FFieldActor* record = RecordOfActor(state, actor);
    if (record == nullptr)
        return EMemberStep::Failed;
    if ((record->Flags & FieldActorNoMapModel) != 0)
        return EMemberStep::Arrived;
    FSprite* sprite = state.ActorSprite(actor);
    if (sprite == nullptr)
    {
        state.Fault.Record(EFieldFault::ActorHasNoSprite, actor);
        return EMemberStep::Failed;
    }
    FFieldActorScript* script = ScriptOfActor(state, actor);
    if (script == nullptr)
        return EMemberStep::Failed;

    if (sprite->Speed == 0)
    {
        const std::uint32_t speed = script->Speed();
        sprite->Speed =
            speed == 0 ? -1 : static_cast<std::int32_t>(ConsoleDivideUnsigned(MemberSpeedUnit, speed));
    }
    const std::int32_t step = FixedMagnitude(ShiftRightArithmetic(sprite->Speed, 15));

    const std::int32_t dx = Sub32(x, WholeUnits(script->Position(0)));
    const std::int32_t dz = Sub32(z, WholeUnits(script->Position(2)));
    const std::optional<std::int32_t> distance = state.FieldVectorLength(dx, 0, dz);
    if (!distance)
        return EMemberStep::Failed;
    script->SetControlFlags(script->ControlFlags() | ActorControl::OnFloorLatch);

    if (*distance > step + 1)
    {
        script->SetStuckFrames(script->OnLastPosition() ? Add16(script->StuckFrames(), 1) : std::int16_t{0});
        const std::uint16_t heading = state.DirectionTo(dx, dz);
        script->SetHeading(heading);
        script->SetFacing(heading);
        if (script->StuckFrames() < StuckFramesLimit && state.PartyGatherCount == 0)
            return EMemberStep::Walking;
        if (!state.PlaceActorAt(actor, Wrap16(x), Wrap16(z), false))
            return EMemberStep::Failed;
    }
    return ArriveMember(state, *script, x, z, direction);
}

// The trail refilled from the leader; a failure without a fault of its own is fault 13 with the leader.
bool RefillPartyTrail(FFieldState& state)
{
    if (state.ResetPartyTrail())
        return true;
    state.Fault.Record(EFieldFault::NoActorModelSystem, state.LeaderActor);
    return false;
}

// One frame of the player's control of the current actor; a failure of the encounter schedule without a
// fault of its own is fault 10 with the encounters a period.
bool StepCurrentPlayerControl(FFieldState& state)
{
    if (state.StepPlayerControl(*state.CurrentScript))
        return true;
    state.Fault.Record(EFieldFault::EncountersDoNotFit, state.Encounter.Count);
    return false;
}

// PlayerControl (0C): the player's frame, then yields on its own instruction, every frame: it ends the
// thread.
void PlayerControl(FFieldState& state)
{
    if (!StepCurrentPlayerControl(state))
        return;
    YieldRun(state);
}

// PlayerControlStep (A7): the player's frame, and the script goes on.
void PlayerControlStep(FFieldState& state)
{
    if (!StepCurrentPlayerControl(state))
        return;
    Advance(state, 1);
}

// DisableControls (15): waits (yielding) while a battle is pending (MapChangePending, the script machine's
// BattlePending) or the world map was asked for (StopScripts[1], WorldMapRequested); then the player's
// control is off.
void DisableControls(FFieldState& state)
{
    if (state.MapChangePending != 0 || state.StopScripts[1] != 0)
    {
        YieldRun(state);
        return;
    }
    state.PlayerLock = -1;
    Advance(state, 1);
}

// EnableControls (14).
void EnableControls(FFieldState& state)
{
    state.PlayerLock = 0;
    Advance(state, 1);
}

// SetPlayerActor a (FEB6): the camera follows actor a and the player steers it, and it alone (no actor
// keeps the player's or the follower's flag, bits 14 and 24); an empty party slot (255) changes nothing.
// LeaderChanged is the script machine's PlayerNotSlotZero.
void SetPlayerActor(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor != NoActor)
    {
        state.Camera.FollowedActor = static_cast<std::uint8_t>(actor);
        state.LeaderActor = static_cast<std::uint8_t>(actor);
        state.LeaderChanged = actor != state.PartyActors[0];
        for (FFieldActorScript& script : state.ActorScripts)
            script.SetControlFlags(script.ControlFlags() & ~(ActorControl::Player | ActorControl::Follower));
        FFieldActorScript* script = ScriptOfActor(state, actor);
        if (script == nullptr)
            return;
        script->SetControlFlags(script->ControlFlags() | ActorControl::Player);
    }
    Advance(state, 2);
}

// PartyFollowTight (FE43): the followers keep close to the leader.
void PartyFollowTight(FFieldState& state)
{
    state.FollowTight = true;
    Advance(state, 1);
}

// PartyFollowReset (FE44): the party given back to the trail, refilled from the leader. FollowMode is the
// script machine's PartyWalking.
void PartyFollowReset(FFieldState& state)
{
    state.FollowTight = false;
    state.PartyGathered = false;
    state.FollowMode = false;
    if (!RefillPartyTrail(state))
        return;
    Advance(state, 1);
}

// SetPlayerActionMode v v v (FEAE): the move settings (the script machine's PlayerAction) as the mode, its
// parameter and extra value, with the state word cleared.
void SetPlayerActionMode(FFieldState& state)
{
    const std::int32_t mode = OperandValue(state, 1);
    const std::int32_t parameter = OperandValue(state, 3);
    const std::int32_t extra = OperandValue(state, 5);
    state.MoveSettings = {static_cast<std::uint16_t>(mode), static_cast<std::uint16_t>(parameter),
                          static_cast<std::uint16_t>(extra), 0};
    Advance(state, 7);
}

// SetPadMask w (D5): the pad buttons the player may not use.
void SetPadMask(FFieldState& state)
{
    state.PadMask = OperandWord(state, 1);
    Advance(state, 3);
}

// SetReverseControls b (FED9).
void SetReverseControls(FFieldState& state)
{
    state.ReverseControls = OperandByte(state, 1) != 0;
    Advance(state, 2);
}

// Each party slot's point and arrival direction code: x, z, d.
using FMemberTargets = std::array<std::array<std::int32_t, 3>, 3>;

// One frame of the three members' steps: whether all arrived; none when one failed (the handler ends
// there, without yielding).
std::optional<bool> StepMembers(FFieldState& state, const FMemberTargets& targets)
{
    bool allArrived = true;
    for (std::int32_t slot = 0; slot < 3; ++slot)
    {
        const std::array<std::int32_t, 3>& target = targets[static_cast<std::size_t>(slot)];
        const EMemberStep step = StepMember(state, slot, target[0], target[1], target[2]);
        if (step == EMemberStep::Failed)
            return std::nullopt;
        allArrived = allArrived && step == EMemberStep::Arrived;
    }
    return allArrived;
}

// PartyGather (FE24): the three members walk to the leader's (party slot 0's) integer point, keeping their
// facings; once all are there, the party is given back to the trail.
void PartyGather(FFieldState& state)
{
    const FFieldActorScript* leader = ScriptOfActor(state, state.PartyActors[0]);
    if (leader == nullptr)
        return;
    const std::int32_t x = WholeUnits(leader->Position(0));
    const std::int32_t z = WholeUnits(leader->Position(2));
    const FMemberTargets targets{{{x, z, KeepFacingCode}, {x, z, KeepFacingCode}, {x, z, KeepFacingCode}}};
    const std::optional<bool> arrived = StepMembers(state, targets);
    if (!arrived)
        return;
    YieldRun(state);
    if (!*arrived)
    {
        state.PartyGathered = true;
        StepBackToPrefix(state);
        return;
    }
    state.PartyGathered = false;
    state.PartyGatherCount = 0;
    state.FollowMode = false;
    if (!RefillPartyTrail(state))
        return;
    Advance(state, 1);
}

// PartyWalkTo o80 o40 o20 o10 o08 o04 f v v v (FE23): member i walks to (x_i, z_i) and turns to direction
// code d_i on arrival; a first x of 0x7FFF instead stops every member where it stands.
void PartyWalkTo(FFieldState& state)
{
    if (OperandFlagged(state, 1, WalkToFlagByte, 0x80) == StopWhereTheyStand)
    {
        Advance(state, WalkToAdvance);
        state.FollowMode = true;
        for (const std::uint8_t member : state.PartyActors)
        {
            if (member == NoPartyMember)
                continue;
            FFieldActorScript* script = ScriptOfActor(state, member);
            if (script == nullptr)
                return;
            const auto standing = static_cast<std::uint16_t>(script->Facing() | StandingBit);
            script->SetHeading(standing);
            script->SetFacing(standing);
        }
        return;
    }

    FMemberTargets targets{};
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        const auto xBit = static_cast<std::uint8_t>(0x80u >> (2 * i));
        const auto zBit = static_cast<std::uint8_t>(0x40u >> (2 * i));
        targets[i] = {OperandFlagged(state, 1 + 4 * i, WalkToFlagByte, xBit),
                      OperandFlagged(state, 3 + 4 * i, WalkToFlagByte, zBit),
                      OperandValue(state, WalkToDirections + 2 * i)};
    }
    if (state.Fault.IsSet())
        return; // a variable past the variables
    const std::optional<bool> arrived = StepMembers(state, targets);
    if (!arrived)
        return;
    YieldRun(state);
    state.FollowMode = true;
    if (!*arrived)
    {
        state.PartyGathered = true;
        StepBackToPrefix(state);
        return;
    }
    state.PartyGatherCount = 0;
    Advance(state, WalkToAdvance);
    state.PartyGathered = false;
}

// SnapPartyGather (FEB5): one more snap request.
void SnapPartyGather(FFieldState& state)
{
    state.PartyGatherCount = Add16(state.PartyGatherCount, 1);
    Advance(state, 1);
}

} // namespace

void RegisterPartyMoveOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x0C, &PlayerControl);
    registry.Set(0x14, &EnableControls);
    registry.Set(0x15, &DisableControls);
    registry.Set(0xA7, &PlayerControlStep);
    registry.Set(0xD5, &SetPadMask);
    registry.Set(0xFE23, &PartyWalkTo);
    registry.Set(0xFE24, &PartyGather);
    registry.Set(0xFE43, &PartyFollowTight);
    registry.Set(0xFE44, &PartyFollowReset);
    registry.Set(0xFEAE, &SetPlayerActionMode);
    registry.Set(0xFEB5, &SnapPartyGather);
    registry.Set(0xFEB6, &SetPlayerActor);
    registry.Set(0xFED9, &SetReverseControls);
}

} // namespace Varnoth
