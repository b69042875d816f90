// Where the current actor stands: placements on the walkmesh and off it, heights, movement bounds, jumps and
// straight moves.
//
// Jumps and moves take two instructions: the set-up, and right after it a short continuation of the same
// opcode (its second layout) that runs once a frame until the motion is over and then puts the actor
// exactly on the target, which it reads again from the set-up's operands. A jump's continuation sits 11
// bytes after its set-up, a move's 9. The motion's state lives in the script state: the per-frame step in
// WalkStart (the step delta), the jump's StepsTotal and StepCounter, the move's steps left in StepCounter
// and its frame limit in the running slot's wait counter, so a motion that a more urgent slot interrupts
// resumes where it was.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Sprite.h"

#include <array>
#include <limits>
#include <optional>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// ControlFlags bits: positioned by script (off the floor following), at a fixed height, following the
// floor, turning held, and the current animation kept during moves.
constexpr std::uint32_t ScriptPlacedFlag = ActorControl::HeldWithAnimation;     // bit 16
constexpr std::uint32_t FixedHeightFlag = ActorControl::FixedHeight;            // bit 18
constexpr std::uint32_t FollowFloorFlag = ActorControl::OnFloorLatch;           // bit 22
constexpr std::uint32_t NoTurningFlag = ActorControl::NoTurning;                // bit 15
constexpr std::uint32_t KeepAnimationFlag = ActorControl::NoAutomaticAnimation; // bit 25
// StatusFlags bit 21: placed at a free 3D point.
constexpr std::uint32_t FreePointFlag = ActorStatus::HeldFollowsRequests;
// TextureBits (the third flag word) bit 12: MoveBounds holds.
constexpr std::uint32_t MoveBoundsOnFlag = 0x1000;

constexpr std::uint16_t StandingBit = 0x8000;
constexpr std::int16_t NoAnimationOverride = 255;
constexpr std::int32_t WalkingAnimation = 1;

// The set-up's distance before its continuation, and the continuations' own lengths.
constexpr std::uint16_t JumpSetupLength = 11;
constexpr std::uint16_t JumpStepLength = 2;
constexpr std::uint16_t MoveSetupLength = 9;
constexpr std::uint16_t MoveStepLength = 2;
constexpr std::uint16_t TimedMoveStepLength = 4;
constexpr std::uint8_t JumpEndForm = 15;

std::int32_t FixedOf(std::int32_t whole) noexcept
{
    return ShiftLeft32(whole, 16);
}

void SetControlBits(FFieldActorScript& script, std::uint32_t set, std::uint32_t clear) noexcept
{
    script.SetControlFlags((script.ControlFlags() & ~clear) | set);
}

void SetStatusBits(FFieldActorScript& script, std::uint32_t set, std::uint32_t clear) noexcept
{
    script.SetStatusFlags((script.StatusFlags() & ~clear) | set);
}

// An oNN operand of the instruction at an absolute offset: a continuation reads its set-up's operands.
std::int32_t OperandFlaggedAt(FFieldState& state, std::uint16_t instruction, std::uint32_t offset,
                              std::uint32_t flagOffset, std::uint8_t mask) noexcept
{
    const std::uint64_t at = std::uint64_t{instruction} + offset;
    const auto word =
        static_cast<std::uint16_t>(BytecodeByte(state, at) | (BytecodeByte(state, at + 1) << 8));
    return ReadFlaggedOperand(state, word, BytecodeByte(state, std::uint64_t{instruction} + flagOffset),
                              mask);
}

// The actor record takes the integer parts of Position and the sprite, when there is one, the 16.16
// position.
void FollowPosition(FFieldState& state)
{
    const FFieldActorScript& script = *state.CurrentScript;
    if (FFieldActor* record = RecordOfActor(state, state.CurrentActor))
    {
        const FLongVector whole{FixedIntegerPart(script.Position(0)), FixedIntegerPart(script.Position(1)),
                                FixedIntegerPart(script.Position(2))};
        record->Position = whole;
        record->DrawnPosition = whole;
    }
    if (FSprite* sprite = state.ActorSprite(state.CurrentActor))
    {
        sprite->X = script.Position(0);
        sprite->Y = script.Position(1);
        sprite->Z = script.Position(2);
    }
}

// The floor of a walkmesh layer that the map has at (x, z); fault 7 (the layer) when it lacks the layer.
std::optional<FFloorHit> FloorOfLayer(FFieldState& state, std::int32_t layer, std::int32_t x, std::int32_t z)
{
    if (state.Walkmesh == nullptr || layer < 0 ||
        static_cast<std::size_t>(layer) >= state.Walkmesh->Layers.size())
    {
        state.Fault.Record(EFieldFault::FloorNotOnWalkmesh, layer);
        return std::nullopt;
    }
    return FindWalkmeshFloor(state.Walkmesh->Layers[static_cast<std::size_t>(layer)], Wrap16(x), Wrap16(z));
}

// --- Placements ------------------------------------------------------------------------------------------

// Places the actor on the walkmesh at (x, z) in its Layer (faults 29 and 7 leave the pc); on success the
// instruction's flags change and the pc advances.
void PlaceAndAdvance(FFieldState& state, std::int32_t x, std::int32_t z, bool clearsScriptPlacement,
                     std::uint32_t length)
{
    if (!state.PlaceCurrentActorAt(Wrap16(x), Wrap16(z), false))
        return;
    if (clearsScriptPlacement)
    {
        SetControlBits(*state.CurrentScript, 0, ScriptPlacedFlag);
        SetStatusBits(*state.CurrentScript, 0, FreePointFlag);
    }
    Advance(state, length);
}

// SetPosition o80 o40 f.
void SetPosition(FFieldState& state)
{
    PlaceAndAdvance(state, OperandFlagged(state, 1, 5, 0x80), OperandFlagged(state, 3, 5, 0x40), true, 6);
}

// SetPositionLayer o80 o40 b f: the layer changes first, so a failed placement keeps it.
void SetPositionLayer(FFieldState& state)
{
    state.CurrentScript->SetLayer(OperandByte(state, 5));
    PlaceAndAdvance(state, OperandFlagged(state, 1, 6, 0x80), OperandFlagged(state, 3, 6, 0x40), true, 7);
}

// SetWalkmeshLayer b: the new layer under the actor's current integer x and z.
void SetWalkmeshLayer(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    script.SetLayer(OperandByte(state, 1));
    PlaceAndAdvance(state, FixedIntegerPart(script.Position(0)), FixedIntegerPart(script.Position(2)), false, 2);
}

// The actor at a fixed height y.
void HoldAtHeight(FFieldActorScript& script, std::int32_t y) noexcept
{
    script.SetPosition(1, FixedOf(y));
    SetControlBits(script, FixedHeightFlag, 0);
    script.SetHeight(static_cast<std::uint16_t>(y));
    script.SetFloorHeight(Wrap16(y));
}

// SetPosition3D h h h: on the walkmesh at (x, z), then at the fixed height y.
void SetPosition3D(FFieldState& state)
{
    const auto signedWord = [&](std::uint32_t offset)
    { return std::int32_t{static_cast<std::int16_t>(OperandWord(state, offset))}; };
    if (!state.PlaceCurrentActorAt(Wrap16(signedWord(1)), Wrap16(signedWord(3)), false))
        return;
    HoldAtHeight(*state.CurrentScript, signedWord(5));
    Advance(state, 7);
}

// SetPositionXYZ o80 o40 o20 f (from the second opcode byte): x, z, y at a free point off the walkmesh.
void SetPositionXYZ(FFieldState& state)
{
    const std::int32_t x = OperandFlagged(state, 1, 7, 0x80);
    const std::int32_t z = OperandFlagged(state, 3, 7, 0x40);
    const std::int32_t y = OperandFlagged(state, 5, 7, 0x20);
    FFieldActor* record = RecordOfActor(state, state.CurrentActor);
    if (record == nullptr)
        return;
    FFieldActorScript& script = *state.CurrentScript;
    SetControlBits(script, ScriptPlacedFlag, 0);
    SetStatusBits(script, FreePointFlag, 0);
    script.SetPosition(0, FixedOf(x));
    script.SetPosition(1, FixedOf(y));
    script.SetPosition(2, FixedOf(z));
    // The record takes the operands themselves.
    record->Position = {x, y, z};
    record->DrawnPosition = {x, y, z};
    if (FSprite* sprite = state.ActorSprite(state.CurrentActor))
    {
        sprite->X = script.Position(0);
        sprite->Y = script.Position(1);
        sprite->Z = script.Position(2);
    }
    Advance(state, 8);
}

// SetHeight o80 f.
void SetHeight(FFieldState& state)
{
    HoldAtHeight(*state.CurrentScript, OperandFlagged(state, 1, 3, 0x80));
    Advance(state, 4);
}

// FollowFloor: the fixed height ends and the floor is the actor's own height.
void FollowFloor(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    SetControlBits(script, FollowFloorFlag, FixedHeightFlag);
    script.SetHeight(0);
    script.SetFloorHeight(Wrap16(FixedIntegerPart(script.Position(1))));
    Advance(state, 1);
}

// SetMoveBounds o80 o40 o20 o10 o08 o04 o02 o01 f: the four corners' x and z.
void SetMoveBounds(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    for (std::int32_t i = 0; i < 8; ++i)
        script.SetMoveBounds(i, Wrap16(OperandFlagged(state, 1 + 2 * static_cast<std::uint32_t>(i), 17,
                                                      static_cast<std::uint8_t>(0x80 >> i))));
    script.SetTextureBits(script.TextureBits() | MoveBoundsOnFlag);
    Advance(state, 18);
}

// FreeMoveBounds (from the second opcode byte).
void FreeMoveBounds(FFieldState& state)
{
    state.CurrentScript->SetTextureBits(state.CurrentScript->TextureBits() & ~MoveBoundsOnFlag);
    Advance(state, 1);
}

// --- Jumps -----------------------------------------------------------------------------------------------

// JumpTo b o80 o40 o20 o10 f, b AND 3 in 0 to 2: the steps, the vertical speed and the horizontal steps of
// a jump to (x, z) at height y (or onto the floor of layer y when b has bit 7).
void SetUpJump(FFieldState& state, FSprite& sprite, std::uint8_t form)
{
    FFieldActorScript& script = *state.CurrentScript;
    const std::int32_t x = OperandFlagged(state, 2, 10, 0x80);
    const std::int32_t z = OperandFlagged(state, 4, 10, 0x40);
    const std::int32_t y = OperandFlagged(state, 6, 10, 0x20);
    const std::int32_t n = OperandFlagged(state, 8, 10, 0x10);

    std::int32_t steps = n;
    if ((form & 3) == 1)
    {
        const std::optional<std::int32_t> distance = state.FieldVectorLength(
            Sub32(x, FixedIntegerPart(script.Position(0))), 0, Sub32(z, FixedIntegerPart(script.Position(2))));
        if (!distance)
            return;
        steps = ConsoleDivide(*distance, n);
    }
    else if ((form & 3) == 2)
    {
        // The root of the rise's magnitude; 0x80000000 has none.
        const std::int32_t rise = Add32(Sub32(y, FixedIntegerPart(script.Position(1))), n);
        if (rise == std::numeric_limits<std::int32_t>::min())
        {
            state.Fault.Record(EFieldFault::SquareRootOutsideTable, rise);
            return;
        }
        steps = SquareRootFixed(rise < 0 ? Neg32(rise) : rise);
    }
    if (steps == 0)
        steps = 1;

    std::int32_t height = y;
    if ((form & 0x80) != 0)
    {
        const std::optional<FFloorHit> floor = FloorOfLayer(state, y, x, z);
        if (!floor)
            return;
        height = floor->Height;
        script.SetLayer(Wrap16(y));
    }

    const std::int32_t gravity = sprite.Gravity;
    const std::int32_t rise = Sub32(FixedOf(height), script.Position(1));
    sprite.SpeedY = Sub32(ConsoleDivide(rise, steps), ConsoleDivide(Mul32(steps, gravity), 2));
    script.SetWalkStart(0, ConsoleDivide(Sub32(FixedOf(x), script.Position(0)), Add32(steps, 1)));
    script.SetWalkStart(1, 0);
    script.SetWalkStart(2, ConsoleDivide(Sub32(FixedOf(z), script.Position(2)), Add32(steps, 1)));
    script.SetStepsTotal(static_cast<std::uint16_t>(steps));
    script.SetStepCounter(0);
    Advance(state, JumpSetupLength);
}

// JumpTo b, b AND 3 = 3: one frame of the jump, or its landing exactly on the set-up's target once the
// steps are used up.
void StepJump(FFieldState& state, FSprite& sprite)
{
    FFieldActorScript& script = *state.CurrentScript;
    if (script.StepCounter() < script.StepsTotal())
    {
        const std::int32_t stepX = script.WalkStart(0);
        const std::int32_t stepZ = script.WalkStart(2);
        script.SetPosition(0, Add32(script.Position(0), stepX));
        script.SetPosition(2, Add32(script.Position(2), stepZ));
        script.SetPosition(1, Add32(script.Position(1), sprite.SpeedY));
        sprite.SpeedY = Add32(sprite.SpeedY, sprite.Gravity);
        if ((stepX != 0 || stepZ != 0) && (script.ControlFlags() & NoTurningFlag) == 0)
        {
            const auto heading = static_cast<std::uint16_t>(state.DirectionTo(stepX, stepZ) | StandingBit);
            script.SetHeading(heading);
            script.SetFacing(heading);
        }
    }
    else
    {
        const std::uint16_t pc = RunningPc(state);
        if (pc < JumpSetupLength)
        {
            state.Fault.Record(EFieldFault::ReadPastBytecode, pc);
            return;
        }
        const auto setup = static_cast<std::uint16_t>(pc - JumpSetupLength);
        const std::int32_t x = OperandFlaggedAt(state, setup, 2, 10, 0x80);
        const std::int32_t z = OperandFlaggedAt(state, setup, 4, 10, 0x40);
        std::int32_t y = OperandFlaggedAt(state, setup, 6, 10, 0x20);
        if ((BytecodeByte(state, std::uint64_t{setup} + 1) & 0x80) != 0)
        {
            const std::optional<FFloorHit> floor = FloorOfLayer(state, y, x, z);
            if (!floor)
                return;
            script.SetFloorTriangles(y, Wrap16(floor->Triangle));
            y = floor->Height;
        }
        sprite.SpeedY = 0;
        script.SetPosition(0, FixedOf(x));
        script.SetPosition(1, FixedOf(y));
        script.SetPosition(2, FixedOf(z));
        SetControlBits(script, 0, ScriptPlacedFlag);
        SetStatusBits(script, 0, FreePointFlag);
        JumpTo(state, static_cast<std::uint16_t>(setup + JumpSetupLength + JumpStepLength));
    }
    FollowPosition(state);
    script.SetStepCounter(Wrap16(script.StepCounter() + 1));
}

// JumpTo 15: the jump is over; the triangles under the actor on every real layer.
void EndJump(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    if (state.Walkmesh != nullptr)
    {
        std::array<FFloorHit, 4> hits{};
        script.FindFloorTriangles(*state.Walkmesh, Wrap16(FixedIntegerPart(script.Position(0))),
                                  Wrap16(FixedIntegerPart(script.Position(2))), hits, true);
    }
    SetControlBits(script, 0, ScriptPlacedFlag);
    SetStatusBits(script, 0, FreePointFlag);
    Advance(state, JumpStepLength);
}

// JumpTo: every form holds the actor off the floor following and yields; the actor needs a sprite.
void Jump(FFieldState& state)
{
    SetControlBits(*state.CurrentScript, ScriptPlacedFlag, 0);
    YieldRun(state);
    FSprite* sprite = state.CurrentActorSprite();
    if (sprite == nullptr)
        return;
    const std::uint8_t form = OperandByte(state, 1);
    if ((form & 3) != 3)
        SetUpJump(state, *sprite, form);
    else if (form == JumpEndForm)
        EndJump(state);
    else
        StepJump(state, *sprite);
}

// --- Straight moves --------------------------------------------------------------------------------------

// The move's target (x, y, z) from the set-up's operands (x at offset 2, z at 4, y at 6, flags at 8).
std::array<std::int32_t, 3> MoveTarget(FFieldState& state, std::uint16_t setup)
{
    return {OperandFlaggedAt(state, setup, 2, 8, 0x80), OperandFlaggedAt(state, setup, 6, 8, 0x20),
            OperandFlaggedAt(state, setup, 4, 8, 0x40)};
}

// The animation of a move (AnimOverride, else the one to show) unless the actor keeps its own, then the
// sprite's walking direction and speed from Heading.
void ShowMove(FFieldState& state, std::int32_t toShow)
{
    FFieldActorScript& script = *state.CurrentScript;
    const std::int32_t animation =
        script.AnimOverride() != NoAnimationOverride ? script.AnimOverride() : toShow;
    if (animation != script.Animation() && (script.ControlFlags() & KeepAnimationFlag) == 0)
    {
        script.SetAnimation(Wrap16(animation));
        state.SetActorAnimation(state.CurrentActor, animation);
    }
    state.SetActorHeading(state.CurrentActor, script.Heading());
}

// MoveTo and MoveToTimed, b = 0: the steps at the actor's walking speed to the target and the step per
// frame. MoveTo's slot runs without a frame limit; MoveToTimed's takes the continuation's limit v (offset
// 11) unless a limit is already counting.
template <bool Timed> void SetUpMove(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    if (Timed)
        state.LatchWaitCounter(MoveSetupLength + 2);
    else
        SetRunningWaitCounter(script, IdleWaitCounter);
    if (state.CurrentActorSprite() == nullptr)
        return;
    SetControlBits(script, ScriptPlacedFlag, 0);

    const std::uint32_t stepSpeed = state.WalkStepSpeed();
    const std::int32_t perFrame =
        stepSpeed < 0x10000u ? 1 : ShiftRightArithmetic(static_cast<std::int32_t>(stepSpeed), 16);
    const std::array<std::int32_t, 3> target = MoveTarget(state, RunningPc(state));
    std::array<std::int32_t, 3> whole{};
    for (std::int32_t axis = 0; axis < 3; ++axis)
        whole[static_cast<std::size_t>(axis)] =
            Sub32(target[static_cast<std::size_t>(axis)], FixedIntegerPart(script.Position(axis)));
    const std::optional<std::int32_t> distance = state.FieldVectorLength(whole[0], whole[1], whole[2]);
    if (!distance)
        return;
    const auto steps = static_cast<std::uint16_t>(ConsoleDivide(*distance, perFrame));
    script.SetStepCounter(Wrap16(steps == 0 ? 1 : steps));

    const std::int32_t stepsLeft = script.StepCounter();
    for (std::int32_t axis = 0; axis < 3; ++axis)
        script.SetWalkStart(
            axis, ConsoleDivide(Sub32(FixedOf(target[static_cast<std::size_t>(axis)]), script.Position(axis)),
                                stepsLeft));
    if (whole[0] != 0 || whole[2] != 0)
    {
        const std::uint16_t heading = state.DirectionTo(whole[0], whole[2]);
        script.SetHeading(heading);
        script.SetFacing(heading);
    }
    Advance(state, MoveSetupLength);
    ShowMove(state, WalkingAnimation);
}

// MoveTo b / MoveToTimed b v, b not 0: one frame of the move while steps and frames are left; then the
// actor lands exactly on the target when the steps ran out first (the frame limit leaves it where it is)
// and the pc passes set-up and continuation. LastDelta is the script state's MoveStep, this frame's move.
template <bool Timed> void StepMove(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    const std::uint16_t frames = RunningWaitCounter(script);
    const std::int16_t stepsLeft = script.StepCounter();
    std::int32_t toShow = WalkingAnimation;
    if (stepsLeft > 0 && frames != 0)
    {
        for (std::int32_t axis = 0; axis < 3; ++axis)
            script.SetPosition(axis, Add32(script.Position(axis), script.WalkStart(axis)));
        script.SetMoveStep(0, script.WalkStart(0));
        script.SetMoveStep(2, script.WalkStart(2));
        YieldRun(state);
        SetRunningWaitCounter(script, static_cast<std::uint16_t>(frames - 1));
    }
    else
    {
        const std::uint16_t pc = RunningPc(state);
        if (pc < MoveSetupLength)
        {
            state.Fault.Record(EFieldFault::ReadPastBytecode, pc);
            return;
        }
        const auto setup = static_cast<std::uint16_t>(pc - MoveSetupLength);
        if (frames != 0)
        {
            const std::array<std::int32_t, 3> target = MoveTarget(state, setup);
            for (std::int32_t axis = 0; axis < 3; ++axis)
            {
                const std::int32_t landing = FixedOf(target[static_cast<std::size_t>(axis)]);
                script.SetMoveStep(axis, Sub32(landing, script.Position(axis)));
                script.SetPosition(axis, landing);
            }
        }
        JumpTo(state, static_cast<std::uint16_t>(setup + MoveSetupLength +
                                                 (Timed ? TimedMoveStepLength : MoveStepLength)));
        SetRunningWaitCounter(script, IdleWaitCounter);
        toShow = script.StopAnimation();
    }
    script.SetStepCounter(Wrap16(stepsLeft - 1));
    FollowPosition(state);
    ShowMove(state, toShow);
}

template <bool Timed> void Move(FFieldState& state)
{
    if (OperandByte(state, 1) == 0)
        SetUpMove<Timed>(state);
    else
        StepMove<Timed>(state);
}

} // namespace

void RegisterPlacementOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x19, &SetPosition);
    registry.Set(0x1B, &SetPositionLayer);
    registry.Set(0x1A, &SetWalkmeshLayer);
    registry.Set(0x1D, &SetPosition3D);
    registry.Set(0xFE1C, &SetPositionXYZ);
    registry.Set(0x1C, &SetHeight);
    registry.Set(0x1E, &FollowFloor);
    registry.Set(0x17, &SetMoveBounds);
    registry.Set(0xFE16, &FreeMoveBounds);
    registry.Set(0x57, &Jump);
    registry.Set(0x10, &Move<false>);
    registry.Set(0x11, &Move<true>);
}

} // namespace Varnoth
