// What the walking, jumping and moving opcodes share: the field's vector length, the heading toward a
// point, the step speed of an actor, the start of a walk and the facing at rest; and the walk's frame.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Sprite.h"

namespace Varnoth
{
namespace
{

constexpr std::uint32_t GearActorStatusFlag = 0x2000;
constexpr std::uint16_t StandingBit = 0x8000;

// Control flags a walk sets and clears.
constexpr std::uint32_t WalkingTowardLeaderFlag = 1u << 21;
constexpr std::uint32_t WalkingFlag = 1u << 22;
constexpr std::uint32_t WalkEndClearedFlags = (1u << 11) | WalkingTowardLeaderFlag | (1u << 25);

// The point walks' operands: x (o80) at 1, z (o40) at 3, their flag byte at 5; the walks toward an actor
// and in a direction take their actor code or angle at 1.
constexpr std::uint32_t WalkFirstOperand = 1;
constexpr std::uint32_t WalkSecondOperand = 3;
constexpr std::uint32_t WalkFlagByte = 5;

// The integer part of a 16.16 coordinate as a signed 16-bit value.
std::int32_t WholeUnits(std::int32_t coordinate) noexcept
{
    return Wrap16(ShiftRightArithmetic(coordinate, 16));
}

std::int32_t Square16(std::int32_t value) noexcept
{
    const std::int32_t low = Wrap16(value);
    return Mul32(low, low);
}

} // namespace

std::optional<std::int32_t> FFieldState::FieldVectorLength(std::int32_t dx, std::int32_t dy, std::int32_t dz)
{
    const std::int32_t sum = Add32(Add32(Square16(dx), Square16(dy)), Square16(dz));
    if (sum < 0)
    {
        Fault.Record(EFieldFault::SquareRootOutsideTable, sum);
        return std::nullopt;
    }
    return SquareRootFixed(sum);
}

std::uint16_t FFieldState::DirectionTo(std::int32_t dx, std::int32_t dz) const noexcept
{
    if (ArctanTable == nullptr)
        return 0;
    return static_cast<std::uint16_t>(Neg32(Atan2Fixed(dz, dx, *ArctanTable)) & 0xFFF);
}

std::uint32_t FFieldState::WalkStepSpeed() const noexcept
{
    const FFieldActorScript& script = *CurrentScript;
    const std::uint32_t speed = script.Speed();
    if (speed == 0)
        return 0xFFFFFFFFu;
    const std::uint32_t unit = (script.StatusFlags() & GearActorStatusFlag) != 0 ? 0x8000000u : 0x4000000u;
    return ConsoleDivideUnsigned(unit, speed);
}

void FFieldActorScript::BeginWalk(std::uint32_t phase) noexcept
{
    if (RunningWalkPhase(*this) != 0)
        return;
    SetRunningWalkPhase(*this, phase);
    for (std::int32_t axis = 0; axis < 3; ++axis)
        SetWalkStart(axis, ShiftRightArithmetic(Position(axis), 16));
}

bool FFieldState::WalkToward(bool turnToTarget)
{
    using namespace FieldScript;
    FSprite* sprite = CurrentActorSprite();
    if (sprite == nullptr)
        return false;
    FFieldActorScript& script = *CurrentScript;
    if ((script.StatusFlags() & GearActorStatusFlag) != 0 || sprite->Speed == 0)
        sprite->Speed = static_cast<std::int32_t>(WalkStepSpeed());
    const std::int32_t margin = FixedMagnitude(ShiftRightArithmetic(sprite->Speed, 15));

    // The target by the slot's walk phase.
    std::int32_t reach = 0;
    std::int32_t targetX = 0;
    std::int32_t targetZ = 0;
    switch (RunningWalkPhase(script))
    {
    case WalkToPointPhase:
        targetX = OperandFlagged(*this, WalkFirstOperand, WalkFlagByte, 0x80);
        targetZ = OperandFlagged(*this, WalkSecondOperand, WalkFlagByte, 0x40);
        break;
    case WalkByOffsetPhase:
        targetX = Add32(script.WalkStart(0), OperandFlagged(*this, WalkFirstOperand, WalkFlagByte, 0x80));
        targetZ = Add32(script.WalkStart(2), OperandFlagged(*this, WalkSecondOperand, WalkFlagByte, 0x40));
        break;
    case WalkToActorPhase:
    {
        const std::uint8_t code = OperandByte(*this, WalkFirstOperand);
        const std::int32_t actor = ResolveActorCode(*this, code);
        if (actor == NoActor)
        {
            // An empty party slot: nothing to walk to. The walk ends as an arrival ends its slot's walk,
            // so that the next walk of the slot takes its own phase and limit (the console left phase 2
            // and the latched limit behind).
            SetRunningWaitCounter(script, IdleWaitCounter);
            SetRunningWalkPhase(script, WalkToPointPhase);
            return true;
        }
        const FFieldActorScript* other = ScriptOfActor(*this, actor);
        if (other == nullptr)
            return false;
        reach = FixedMagnitude(std::int32_t{script.CollisionSize(3)} + other->CollisionSize(3));
        targetX = WholeUnits(other->Position(0));
        targetZ = WholeUnits(other->Position(2));
        if (code == LeaderActor)
            script.SetControlFlags(script.ControlFlags() | WalkingTowardLeaderFlag);
        break;
    }
    case WalkInDirectionPhase: // 4,096 units from the start (the phase has two bits: no other value)
    {
        const std::int32_t angle = OperandValue(*this, WalkFirstOperand) & 0xFFF;
        targetX = Add32(script.WalkStart(0), CosFixed(angle));
        targetZ = Sub32(script.WalkStart(2), SinFixed(angle));
        break;
    }
    }
    if (Fault.IsSet())
        return false; // a variable past the variables: the instruction stays

    const std::int32_t dx = Sub32(targetX, WholeUnits(script.Position(0)));
    const std::int32_t dz = Sub32(targetZ, WholeUnits(script.Position(2)));
    const std::optional<std::int32_t> distance = FieldVectorLength(dx, dz, 0);
    if (!distance)
        return false;

    const std::uint32_t flagsBefore = script.ControlFlags();
    script.SetControlFlags(flagsBefore | WalkingFlag);
    if (RunningWaitCounter(script) == 0 || *distance <= margin + reach + 1)
    {
        const std::uint16_t facing = turnToTarget ? DirectionTo(dx, dz) : script.RestingFacing(flagsBefore);
        script.SetHeading(facing);
        script.SetFacing(facing);
        SetRunningWaitCounter(script, IdleWaitCounter);
        SetRunningWalkPhase(script, WalkToPointPhase);
        script.SetControlFlags(script.ControlFlags() & ~WalkEndClearedFlags);
        return true;
    }
    SetRunningWaitCounter(script, static_cast<std::uint16_t>(RunningWaitCounter(script) - 1));
    const std::uint16_t heading = DirectionTo(dx, dz);
    script.SetHeading(heading);
    script.SetFacing(heading);
    Yield = true;
    return false;
}

std::uint16_t FFieldActorScript::RestingFacing(std::uint32_t controlFlags) const noexcept
{
    const std::uint16_t facing = (controlFlags & 0x8000u) != 0 ? SavedFacing() : Facing();
    return static_cast<std::uint16_t>(facing | StandingBit);
}

} // namespace Varnoth
