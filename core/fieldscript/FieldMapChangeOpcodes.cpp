// Map changes and doors: the requests to leave for another map, the door walks and the leader's walk to a
// point.
//
// A request never loads a map: it writes the destination into MapWord, the entrance and a few location
// variables, and sets the map-change flag (StopScripts[2], the script machine's MapChangeRequested); the
// run loop stops the scripts once the flag is set after the init pass, and the field runtime makes the
// change. The first request of a map fixes its destination; later ones change nothing. Every opcode here
// waits (the instruction runs again next frame) while the leave guard holds.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/Sprite.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

constexpr std::size_t MapChangeRequested = 2; // of StopScripts
constexpr std::int16_t ControlsDisabled = -1;

constexpr std::size_t EntranceWord = 1; // of Variables: the entrance of the map asked for

// The leader's flags a door walk sets and clears.
constexpr std::uint32_t LeaderWalkFlag = 0x80;              // of the first flag word
constexpr std::uint32_t WalkingTowardLeaderFlag = 1u << 21; // of the first flag word
constexpr std::uint32_t DoorWalkStatusFlags = 0x38;         // of the second flag word
constexpr std::int32_t DoorWalkSpeed = 0x80000;
constexpr std::uint16_t StandingBit = 0x8000;

// The walking step ends under this distance by the field's square root table (whose root of 17 x 17 is
// 16), or after more than this many frames stuck in one place.
constexpr std::int32_t ArrivalDistance = 17;
constexpr std::int16_t StuckFramesLimit = 64;

// The door point stands this far from the door actor, at its heading less the opcode's angle.
constexpr std::int32_t DoorPointDistance = 40;
constexpr std::int32_t DoorExitAngle = 1024;
constexpr std::int32_t EnterDoorAngle = 32;

// The map change request with the map and entrance v operands at the offsets: nothing once a change is
// requested. A leader without a script state is fault 3 and the request goes on without the leader's
// location words.
void RequestMapChange(FFieldState& state, std::uint32_t mapOffset, std::uint32_t entranceOffset)
{
    if (state.StopScripts[MapChangeRequested] != 0)
        return;
    const std::int32_t entrance = OperandValue(state, entranceOffset);
    const std::int32_t map = OperandValue(state, mapOffset);
    WriteMapLeaveVariables(state);
    state.StopScripts[MapChangeRequested] = 1;
    state.Variables[EntranceWord] = static_cast<std::uint16_t>(entrance);
    state.MapWord = static_cast<std::uint32_t>(map);
}

// The door preparation of the leader's walk: the player's control off, the leader's door status bits and
// its sprite's walking speed. The sprite, or null (fault 23 with the leader) when it has none.
FSprite* PrepareLeaderWalk(FFieldState& state, FFieldActorScript& leader)
{
    state.PlayerLock = ControlsDisabled;
    leader.SetStatusFlags(leader.StatusFlags() | DoorWalkStatusFlags);
    FSprite* sprite = state.ActorSprite(state.LeaderActor);
    if (sprite == nullptr)
    {
        state.Fault.Record(EFieldFault::ActorHasNoSprite, state.LeaderActor);
        return nullptr;
    }
    sprite->Speed = DoorWalkSpeed;
    return sprite;
}

enum class ELeaderStep
{
    Walking, // turned toward the point; the run yields
    Arrived, // standing; the run yields and the instruction completes
    Failed,  // a fault
};

// One frame of the leader's walk from where it stands to (x, z). The leader does not move here: the
// field's actor movement carries its sprite along the heading given. A leader stuck in one place (its
// integer position the last one recorded) for more than 64 frames counts as arrived. The arrival also
// clears the door status bits when `clearDoorBits`.
ELeaderStep StepLeaderToward(FFieldState& state, FFieldActorScript& leader, FSprite& sprite, std::int32_t x,
                             std::int32_t z, bool clearDoorBits)
{
    const std::int32_t dx = Sub32(x, FixedIntegerPart(leader.Position(0)));
    const std::int32_t dz = Sub32(z, FixedIntegerPart(leader.Position(2)));
    const std::optional<std::int32_t> distance = state.FieldVectorLength(dx, 0, dz);
    if (!distance)
        return ELeaderStep::Failed;

    bool arrived = *distance < ArrivalDistance;
    if (!arrived)
    {
        if (leader.OnLastPosition())
        {
            leader.SetStuckFrames(Add16(leader.StuckFrames(), 1));
            arrived = leader.StuckFrames() > StuckFramesLimit;
        }
        else
            leader.SetStuckFrames(0);
    }
    if (!arrived)
    {
        const std::uint16_t heading = state.DirectionTo(dx, dz);
        leader.SetHeading(heading);
        leader.SetFacing(heading);
        YieldRun(state);
        return ELeaderStep::Walking;
    }

    const std::uint16_t standing = static_cast<std::uint16_t>(leader.Facing() | StandingBit);
    leader.SetHeading(standing);
    leader.SetFacing(standing);
    sprite.Speed = 0;
    leader.SetAnimation(0);
    state.SetActorAnimation(state.LeaderActor, 0);
    YieldRun(state);
    // The leader's own current slot, which need not be the running one.
    SetRunningWaitCounter(leader, IdleWaitCounter);
    SetRunningWalkPhase(leader, WalkToPointPhase);
    leader.SetControlFlags(leader.ControlFlags() & ~WalkingTowardLeaderFlag);
    if (clearDoorBits)
        leader.SetStatusFlags(leader.StatusFlags() & ~DoorWalkStatusFlags);
    leader.SetStuckFrames(0);
    return ELeaderStep::Arrived;
}

// ChangeMap v v: a change to map (1) at entrance (3). It always yields, and waits while a movie plays.
void ChangeMap(FFieldState& state)
{
    YieldRun(state);
    if (LeaveMustWait(state) || state.MoviePending)
        return;
    state.PlayerLock = ControlsDisabled;
    RequestMapChange(state, 1, 3);
    Advance(state, 5);
}

// ChangeMapTransition v v v v: ChangeMap with the transition kind (5) and frames (7), which it writes
// whether or not its request was the first. With the fix switch "map change waits whole" off it keeps
// the console's behaviour while a movie plays: no request, the transition words read at offsets 0 and 2
// (the instruction's own opcode and operand bytes, as v operands: a variable past the variables is
// fault 4) and the pc 4 bytes on, inside the instruction.
void ChangeMapTransition(FFieldState& state)
{
    const bool waitsWhole = state.FixFlags[FieldFixMapChangeAtMovies] != 0;
    YieldRun(state);
    if (LeaveMustWait(state) || (waitsWhole && state.MoviePending))
        return;
    std::uint32_t transitionOffset = 5;
    std::uint32_t length = 9;
    if (state.MoviePending)
    {
        transitionOffset = 0;
        length = 4;
    }
    else
    {
        state.PlayerLock = ControlsDisabled;
        RequestMapChange(state, 1, 3);
    }
    state.TransitionKind = static_cast<std::uint32_t>(OperandValue(state, transitionOffset));
    state.TransitionFrames = OperandValue(state, transitionOffset + 2);
    Advance(state, length);
}

// DoorExit b v v and EnterDoor b v v: a change to map (2) at entrance (4) while the leader walks into
// the door, to the point 40 units from the running (door) actor at its heading less the opcode's angle;
// the byte at 1 is not used. The instruction completes when the leader arrives.
void WalkIntoDoor(FFieldState& state, std::int32_t angleBack)
{
    if (LeaveMustWait(state))
    {
        YieldRun(state);
        return;
    }
    FFieldActorScript* leader = ScriptOfActor(state, state.LeaderActor);
    if (leader == nullptr)
        return;
    leader->SetControlFlags(leader->ControlFlags() | LeaderWalkFlag);
    FSprite* sprite = PrepareLeaderWalk(state, *leader);
    if (sprite == nullptr)
        return;
    RequestMapChange(state, 2, 4);

    const FFieldActor* door = RecordOfActor(state, state.CurrentActor);
    if (door == nullptr)
        return;
    const FFieldActorScript& doorScript = *state.CurrentScript;
    const std::int32_t angle = Sub32(door->Rotation.Y, angleBack);
    const std::int32_t x =
        Add32(Add32(FixedIntegerPart(doorScript.Position(0)), doorScript.InteractOffset(0)),
              ShiftRightArithmetic(Mul32(CosFixed(angle), DoorPointDistance), 12));
    const std::int32_t z =
        Add32(Add32(FixedIntegerPart(doorScript.Position(2)), doorScript.InteractOffset(1)),
              ShiftRightArithmetic(Mul32(SinFixed(angle), -DoorPointDistance), 12));
    if (StepLeaderToward(state, *leader, *sprite, x, z, false) == ELeaderStep::Arrived)
        Advance(state, 6);
}

void DoorExit(FFieldState& state)
{
    WalkIntoDoor(state, DoorExitAngle);
}

void EnterDoor(FFieldState& state)
{
    WalkIntoDoor(state, EnterDoorAngle);
}

// WalkLeaderTo o80 o40 f: the leader walks to (x, z) as into a door, without a map change. Its first
// flag word's bit 7 is set for the walk and given back at the arrival as it was at the walk's start
// (LeaderWalk keeps that word, the script machine's SavedLeaderFlags; 0 when no walk is under way).
void WalkLeaderTo(FFieldState& state)
{
    if (LeaveMustWait(state))
    {
        YieldRun(state);
        StepBackToPrefix(state);
        return;
    }
    FFieldActorScript* leader = ScriptOfActor(state, state.LeaderActor);
    if (leader == nullptr)
        return;
    if (state.LeaderWalk == 0)
        state.LeaderWalk = leader->ControlFlags();
    leader->SetControlFlags(leader->ControlFlags() | LeaderWalkFlag);
    FSprite* sprite = PrepareLeaderWalk(state, *leader);
    if (sprite == nullptr)
        return;
    const std::int32_t x = OperandFlagged(state, 1, 5, 0x80);
    const std::int32_t z = OperandFlagged(state, 3, 5, 0x40);
    if (state.Fault.IsSet())
        return; // a variable past the variables
    switch (StepLeaderToward(state, *leader, *sprite, x, z, true))
    {
    case ELeaderStep::Walking:
        StepBackToPrefix(state);
        return;
    case ELeaderStep::Failed:
        return;
    case ELeaderStep::Arrived:
        if ((state.LeaderWalk & LeaderWalkFlag) == 0)
            leader->SetControlFlags(leader->ControlFlags() & ~LeaderWalkFlag);
        state.LeaderWalk = 0;
        Advance(state, 6);
        return;
    }
}

} // namespace

void RegisterMapChangeOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x12, &ChangeMapTransition);
    registry.Set(0x47, &EnterDoor);
    registry.Set(0x98, &ChangeMap);
    registry.Set(0xEA, &DoorExit);
    registry.Set(0xFE68, &WalkLeaderTo);
}

} // namespace Varnoth
