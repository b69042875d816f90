// Sliding and swinging doors: each opcode a small state machine in the door actor's script state that
// steps once an execution until the frame's budget is spent.
//
// The door is the running actor. Its script state keeps the movement: ControlFlags bit 0x100000 while the
// door is open, MiscFlags bit 0x20 while a movement is under way, DoorCounter the steps done, and WalkStart
// the sliding door's working position (16.16). The first execution of a movement starts it with the door
// sound and keeps the pc; each later one takes one step and keeps the pc, and the last marks the door
// open or closed and goes past the instruction. None of them yields, so a door steps as often as the run
// budget lets it in a frame. The record's matrix is made again from its angles after every execution.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/graphics/FixedAngle.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// ControlFlags bit 20: the door is open.
constexpr std::uint32_t DoorOpenFlag = 0x100000;
// MiscFlags bit 5: a door movement is under way.
constexpr std::uint16_t DoorMovingFlag = 0x20;
// The door sound on its script channel.
constexpr std::int32_t DoorSound = 8;
constexpr std::int32_t DoorSoundChannel = 3;
// The vertical slide directions: 4,096 takes 16 x s off WalkStart.y a step, 4,097 adds it.
constexpr std::int32_t SlideLowersY = 4096;
constexpr std::int32_t SlideRaisesY = 4097;
constexpr std::int32_t VerticalStepFactor = 16;
// A swing's steps and its turn a step.
constexpr std::uint8_t SwingSteps = 30;
constexpr std::int32_t SwingStepAngle = 32;
// A horizontal direction counts from the door's facing less a quarter turn.
constexpr std::int32_t QuarterTurn = 1024;

constexpr std::uint32_t SlideLength = 7;
constexpr std::uint32_t SwingLength = 2;

enum class EDoorWay
{
    Open,
    Close,
};

// The integer part of a 16.16 value as a 16-bit model coordinate.
std::int16_t ModelCoordinate(std::int32_t fixed) noexcept
{
    return Wrap16(FixedIntegerPart(fixed));
}

bool IsOpen(const FFieldActorScript& script) noexcept
{
    return (script.ControlFlags() & DoorOpenFlag) != 0;
}

// The start of a movement: DoorCounter 0, the moving bit and the door sound.
void StartMovement(FFieldState& state, FFieldActorScript& script)
{
    script.SetDoorCounter(0);
    script.SetMiscFlags(static_cast<std::uint16_t>(script.MiscFlags() | DoorMovingFlag));
    state.PlayFieldSound(DoorSound, DoorSoundChannel);
}

// The end of a movement: the door open or closed, the moving bit clear, DoorCounter 0, the pc past the
// instruction.
void EndMovement(FFieldState& state, FFieldActorScript& script, EDoorWay way, std::uint32_t length)
{
    const std::uint32_t flags = script.ControlFlags() & ~DoorOpenFlag;
    script.SetControlFlags(way == EDoorWay::Open ? flags | DoorOpenFlag : flags);
    script.SetMiscFlags(static_cast<std::uint16_t>(script.MiscFlags() & ~DoorMovingFlag));
    script.SetDoorCounter(0);
    Advance(state, length);
}

// One step of a slide of s units in direction d. A vertical step takes 16 x s off WalkStart.y for 4,096
// and adds it for 4,097, whichever way the door goes (a script closes with the other code); a horizontal one
// moves WalkStart.x and .z along the angle facing + d - 1,024, forward when opening and back when closing.
// The sums wrap in 32 bits as the console's do.
void SlideStep(FFieldActorScript& script, FFieldActor& record, EDoorWay way, std::int32_t s, std::int32_t d)
{
    if (d == SlideLowersY || d == SlideRaisesY)
    {
        const std::int32_t step = Mul32(d == SlideLowersY ? -VerticalStepFactor : VerticalStepFactor, s);
        script.SetWalkStart(1, Add32(script.WalkStart(1), step));
        record.Position.Y = ModelCoordinate(script.WalkStart(1));
        return;
    }
    const std::int32_t angle = Sub32(Add32(record.Rotation.Y, d), QuarterTurn);
    const std::int32_t dx = Mul32(CosFixed(angle), s);
    const std::int32_t dz = Mul32(SinFixed(angle), s);
    if (way == EDoorWay::Open)
    {
        script.SetWalkStart(0, Add32(script.WalkStart(0), dx));
        script.SetWalkStart(2, Sub32(script.WalkStart(2), dz));
    }
    else
    {
        script.SetWalkStart(0, Sub32(script.WalkStart(0), dx));
        script.SetWalkStart(2, Add32(script.WalkStart(2), dz));
    }
    record.Position.X = ModelCoordinate(script.WalkStart(0));
    record.Position.Z = ModelCoordinate(script.WalkStart(2));
}

// DoorSlideOpen s n d (E8) and DoorSlideClose s n d (E9): s units a frame for n frames in direction d.
// The opening acts on a closed door and starts from Position; the closing acts on an open door and starts
// where the opening left WalkStart.
template <EDoorWay Way> void DoorSlide(FFieldState& state)
{
    FFieldActor* record = RecordOfActor(state, state.CurrentActor);
    if (record == nullptr)
        return;
    FFieldActorScript& script = *state.CurrentScript;
    if (IsOpen(script) == (Way == EDoorWay::Open))
        Advance(state, SlideLength);
    else if ((script.MiscFlags() & DoorMovingFlag) == 0)
    {
        StartMovement(state, script);
        if constexpr (Way == EDoorWay::Open)
            for (std::int32_t axis = 0; axis < 3; ++axis)
                script.SetWalkStart(axis, script.Position(axis));
    }
    else
    {
        const std::uint8_t counter = static_cast<std::uint8_t>(script.DoorCounter() + 1);
        script.SetDoorCounter(counter);
        const std::int32_t frames = OperandValue(state, 3);
        if (counter < frames)
            SlideStep(script, *record, Way, OperandValue(state, 1), OperandValue(state, 5));
        else
            EndMovement(state, script, Way, SlideLength);
    }
    state.RebuildActorRotation(state.CurrentActor);
}

// DoorSwingOpen b (C4) and DoorSwingClose b (C5): 30 steps of 32 angle units about y, up for b = 0 when
// opening (down for any other b) and the other way when closing.
template <EDoorWay Way> void DoorSwing(FFieldState& state)
{
    FFieldActor* record = RecordOfActor(state, state.CurrentActor);
    if (record == nullptr)
        return;
    FFieldActorScript& script = *state.CurrentScript;
    if (IsOpen(script) == (Way == EDoorWay::Open))
        Advance(state, SwingLength);
    else if ((script.MiscFlags() & DoorMovingFlag) == 0)
        StartMovement(state, script);
    else
    {
        const std::uint8_t counter = static_cast<std::uint8_t>(script.DoorCounter() + 1);
        script.SetDoorCounter(counter);
        if (counter > SwingSteps)
            EndMovement(state, script, Way, SwingLength);
        else
        {
            const bool forward = (OperandByte(state, 1) == 0) == (Way == EDoorWay::Open);
            record->Rotation.Y =
                Wrap16(Add32(record->Rotation.Y, forward ? SwingStepAngle : -SwingStepAngle));
        }
    }
    state.RebuildActorRotation(state.CurrentActor);
}

} // namespace

void RegisterDoorOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xE8, &DoorSlide<EDoorWay::Open>);
    registry.Set(0xE9, &DoorSlide<EDoorWay::Close>);
    registry.Set(0xC4, &DoorSwing<EDoorWay::Open>);
    registry.Set(0xC5, &DoorSwing<EDoorWay::Close>);
}

} // namespace Varnoth
