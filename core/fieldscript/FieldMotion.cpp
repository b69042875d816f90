// What the walking, jumping and moving opcodes share: the field's vector length, the heading toward a
// point, the step speed of an actor, the start of a walk and the facing at rest; and the walk's frame.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"

namespace Varnoth
{
namespace
{

constexpr std::uint32_t GearActorStatusFlag = 0x2000;
constexpr std::uint16_t StandingBit = 0x8000;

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

std::uint16_t FFieldActorScript::RestingFacing(std::uint32_t controlFlags) const noexcept
{
    const std::uint16_t facing = (controlFlags & 0x8000u) != 0 ? SavedFacing() : Facing();
    return static_cast<std::uint16_t>(facing | StandingBit);
}

} // namespace Varnoth
