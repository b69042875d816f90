// The battle sprite byte-code: the run loop and the commands the battle interpreter carries out itself.
// Bytes below 0x40 are frame steps, 0x40-0x7F are refused, and of the commands 0x80-0xFF the battle runs
// 41 itself (camera, jumps toward targets, battle-state conditions, fades, shakes, part animations and the
// sub-commands); every other command goes to the engine's command handler. A run lasts until the sprite
// waits, its sequence ends or holds, or a fault is recorded.

#include "core/battleshow/BattleSpriteActors.h"

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleSpriteFile.h"
#include "core/battleshow/ScreenFade.h"
#include "core/graphics/SpriteCommands.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Varnoth
{

namespace
{

using SpriteCommands::CommandLength;

constexpr std::uint32_t RunBits = SpriteStepFlags::Stopped | SpriteStepFlags::Running;
constexpr std::int32_t HoldTag = 63;

// What the run does after a command.
enum class EFlow : std::uint8_t
{
    Advance,  // the position moves on by the command's length; the run goes on unless the sprite waits
    Continue, // the command set the position itself; the run goes on unless the sprite waits
    Stop,     // the run ends
};

const FSpriteFile EmptyFile{};

// One command of a run: the sprite, the command byte and its position p, and the bytes after it.
struct FCommand
{
    FBattleSpriteActors& Actors;
    FSpriteEngine& Engine;
    FSprite& Sprite;
    const FSpriteHandle& Self;
    const FSpriteFile& Bytes;
    std::uint8_t Code;
    std::uint32_t Pc;

    // Operand byte n (b1 = 1); past the end of the sequence data it reads 0.
    std::uint8_t B(std::uint32_t n) const noexcept { return Bytes.U8(std::uint64_t{Pc} + n); }
    std::int32_t B1Signed() const noexcept { return static_cast<std::int8_t>(B(1)); }
    // The signed 16-bit value of b1 and b2.
    std::int32_t Offset16() const noexcept { return static_cast<std::int16_t>(B(1) | (B(2) << 8)); }
    // p + offset: jumps and records are counted from the command byte.
    std::uint32_t From(std::int32_t offset) const noexcept { return Pc + static_cast<std::uint32_t>(offset); }
    FActorOperands OperandsAt(std::uint32_t first) const noexcept
    {
        return {B(first), B(first + 1), B(first + 2), 1, Pc + first};
    }
    // A command that lacks what it needs: fault 1 with its byte; the run stops at its next step.
    EFlow Fault() const
    {
        Actors.ReportFault(Code);
        return EFlow::Advance;
    }
    void Notify(std::uint32_t value) const
    {
        if (Sprite.Listener != nullptr)
            Sprite.Listener->SequenceEvent(Sprite, value);
    }
};

using FHandler = EFlow (*)(const FCommand&);

std::int16_t WholeUnits(std::int32_t fixed) noexcept
{
    return Wrap16(ShiftRightArithmetic(fixed, 16));
}

std::int32_t Height(const FSprite& sprite) noexcept
{
    return WholeUnits(sprite.Y);
}

// --- Frame steps (0x00-0x3F) -------------------------------------------------------------------------------

// --- Ends, holds, waits ------------------------------------------------------------------------------------

void EndSequence(const FCommand& c)
{
    FSprite& s = c.Sprite;
    s.StepFlags &= ~RunBits;
    if (s.Listener != nullptr)
    {
        s.Listener->SequenceEvent(s, s.AnimFlags);
        return;
    }
    const std::int32_t next = s.DefaultAnimation();
    if (next < 0)
        return;
    c.Engine.PlayAnimation(s, next);
    if (c.Self)
        s.StepFlags &= ~RunBits;
}

// After a call that may start a program on the sprite itself (sub-command 51, an engine command on a
// sprite that is its own target): a sprite released, or whose sequence the call ended, stops the run; a
// new program runs from its start, which moving on by the command's length would skip into.
EFlow AfterCall(const FCommand& c, std::uint32_t bindings)
{
    if (!c.Self || (c.Sprite.Pc == 0 && c.Pc != 0))
        return EFlow::Stop; // released, or its sequence ended (an animation that could not start)
    return c.Sprite.ProgramBindings != bindings ? EFlow::Continue : EFlow::Advance;
}

EFlow End(const FCommand& c) // 0x80
{
    EndSequence(c);
    return EFlow::Stop;
}

EFlow Hold(const FCommand& c) // 0x81: runs again at every run until the end handler starts something else
{
    FSprite& s = c.Sprite;
    if (s.AnimationNumber() == HoldTag)
        return End(c);
    s.Wait = 0;
    c.Notify(s.AnimFlags >> SpriteAnimFlags::AnimationShift);
    if (c.Self)
        s.StepFlags = (s.StepFlags & ~RunBits) | SpriteStepFlags::Stopped;
    return EFlow::Stop;
}

EFlow Restart(const FCommand& c) // 0x82: the tag's animation again, in the same run
{
    FSprite& s = c.Sprite;
    c.Notify(s.AnimFlags);
    if (!c.Self)
        return EFlow::Stop;
    const std::int32_t speedY = s.SpeedY;
    c.Engine.PlayAnimation(s, s.AnimationNumber());
    if (!c.Self)
        return EFlow::Stop;
    s.SpeedY = speedY;
    s.Wait = 0;
    // An animation that could not start leaves no sequence to run.
    return s.Pc == 0 ? EFlow::Stop : EFlow::Continue;
}

EFlow Return(const FCommand& c) // 0x85
{
    const std::optional<std::uint32_t> position = c.Engine.PopThree(c.Sprite);
    if (!position)
        return EFlow::Stop;
    c.Sprite.Pc = *position;
    return EFlow::Continue;
}

// Sets a wait of 1 and stays on the command while the condition holds.
EFlow WaitWhile(const FCommand& c, bool condition)
{
    if (!condition)
        return EFlow::Advance;
    c.Sprite.Wait = 1;
    return EFlow::Stop;
}

EFlow WaitForApex(const FCommand& c) // 0x86
{
    return WaitWhile(c, c.Sprite.SpeedY < 0);
}

EFlow WaitForLanding(const FCommand& c) // 0x87
{
    return WaitWhile(c, Height(c.Sprite) < c.Sprite.Floor);
}

EFlow Halt(const FCommand& c) // 0x9E
{
    return WaitWhile(c, true);
}

EFlow Nothing(const FCommand&) // 0x9F
{
    return EFlow::Advance;
}

EFlow EndSequenceHere(const FCommand& c) // 0x8E, 0x8F
{
    if (c.Code == 0x8F)
    {
        c.Actors.Ended = 1;
        c.Sprite.StepFlags &= ~RunBits;
    }
    c.Sprite.Pc = 0;
    return EFlow::Stop;
}

EFlow AskForWait(const FCommand& c) // 0x95
{
    c.Sprite.Wait = 1;
    c.Actors.Services->RequestWait();
    return EFlow::Advance;
}

EFlow WaitForLinked(
    const FCommand& c) // 0x98: while the linked sprite runs the animation in the flag register
{
    FSprite& s = c.Sprite;
    const FSprite* linked = s.Parent.Get();
    if (linked == nullptr)
        return EFlow::Advance;
    s.Wait = 1;
    if (static_cast<std::uint8_t>(linked->AnimationNumber()) == s.FlagRegister &&
        (linked->StepFlags & RunBits) == SpriteStepFlags::Running)
        return EFlow::Stop;
    return EFlow::Advance;
}

EFlow TimedWait(const FCommand& c) // 0xA7: bit 7 freezes the whole engine
{
    FSprite& s = c.Sprite;
    const std::uint8_t b1 = c.B(1);
    s.Pc += 2;
    if (b1 & 0x80)
    {
        c.Engine.Wait = (b1 & 0x7F) + 1;
        s.Wait = static_cast<std::uint16_t>(s.Wait + 1);
    }
    else
    {
        s.Wait = static_cast<std::uint16_t>(FSpriteEngine::ScaledWait(b1 + 2, s.Divisor()));
    }
    return EFlow::Stop;
}

EFlow FrameWithDuration(const FCommand& c) // 0xBE: frame, flip bits and duration in one word
{
    FSprite& s = c.Sprite;
    if (!c.Engine.ApplyFrameWord(s, c.B(1) | (std::uint32_t{c.B(2)} << 8)))
    {
        c.Actors.ReportFault(c.Code);
        return EFlow::Stop;
    }
    s.Pc += 3;
    return EFlow::Stop;
}

// --- Motion toward targets ---------------------------------------------------------------------------------

EFlow ArcToTarget(const FCommand& c) // 0x88
{
    c.Actors.StartArcToTarget(c.Sprite);
    return EFlow::Advance;
}

EFlow JumpToTarget(const FCommand& c) // 0x89
{
    c.Actors.StartJumpToTarget(c.Sprite);
    return EFlow::Advance;
}

EFlow FaceOff(const FCommand& c) // 0x97: on the floor, stop and face the target, and the target the sprite
{
    FSprite& s = c.Sprite;
    if (Height(s) < s.Floor)
        return WaitWhile(c, true);
    FSprite* target = s.Link.Get();
    if (target == nullptr)
        return c.Fault();
    c.Actors.RunStatus = 1;
    s.Speed = 0;
    c.Engine.UpdateVelocity(s);
    const std::int32_t toTarget = c.Actors.DirectionTo(*target, s);
    const std::int32_t toSprite = c.Actors.DirectionTo(s, *target);
    c.Engine.SetMoveDirection(s, toTarget);
    c.Engine.SetFacing(s, toTarget);
    c.Engine.SetMoveDirection(*target, toSprite);
    c.Engine.SetFacing(*target, toSprite);
    return EFlow::Advance;
}

EFlow StepBesideTarget(const FCommand& c) // 0xC2
{
    FSprite& s = c.Sprite;
    const FSprite* target = s.Link.Get();
    if (target == nullptr)
        return c.Fault();
    s.Y = ShiftLeft32(s.Floor - 1, 16);
    const std::int32_t d = ConsoleDivide(Mul32(s.Scale, c.B1Signed()), 4096);
    const std::int32_t x = WholeUnits(target->X);
    s.Words = {Wrap16(s.FacingMirrored() ? Add32(x, d) : Sub32(x, d)), 0, WholeUnits(target->Z)};
    c.Actors.StartJumpToTarget(s);
    return EFlow::Advance;
}

EFlow MakeTargetReact(const FCommand& c) // 0xA4
{
    FSprite& s = c.Sprite;
    FSprite* target = s.Link.Get();
    if (target == nullptr)
        return c.Fault();
    const std::uint32_t bindings = s.ProgramBindings;
    if (target->OwnFile != nullptr)
        c.Engine.PlayAnimation(*target, c.B1Signed());
    else
        c.Actors.Services->ObjectReaction(
            static_cast<std::int32_t>(FBattleSpriteActors::ActorSlotOf(*target)),
            static_cast<std::uint16_t>(1u << FBattleSpriteActors::ActorSlotOf(s)), c.B1Signed());
    return AfterCall(c, bindings);
}

EFlow HandAnimationToTarget(const FCommand& c) // 0xE3
{
    FSprite& s = c.Sprite;
    FSprite* target = s.Link.Get();
    if (target == nullptr)
        return c.Fault();
    target->SetAnimationNumber(HoldTag);
    c.Engine.BindAnimation(*target, s.ProgramFile, c.From(c.Offset16()));
    // A sprite that is its own target now runs the animation it bound.
    return target == &s ? EFlow::Continue : EFlow::Advance;
}

EFlow WatchDistance(const FCommand& c) // 0xFB
{
    c.Actors.StartDistanceWatch(c.Sprite, 2 * c.B(3), c.From(c.Offset16()));
    return EFlow::Advance;
}

// --- The battle camera -------------------------------------------------------------------------------------

EFlow CameraAngles(const FCommand& c) // 0x99
{
    FSprite& s = c.Sprite;
    if (!s.HasRotation)
        return c.Fault();
    s.RotationX = c.Actors.Camera->PitchAngle;
    s.RotationY = c.Actors.Camera->YawAngle;
    s.RotationZ = 0;
    return EFlow::Advance;
}

// The sprite rotated about the camera's point: the eye sprite behind the camera's target, the target
// sprite ahead of its eye.
EFlow Orbit(const FCommand& c) // 0x9A (the sprite's angles), 0x9C (the camera's)
{
    FSprite& s = c.Sprite;
    if (!s.HasRotation)
        return c.Fault();
    c.Actors.RunStatus = 1;
    const FBattleCamera& camera = *c.Actors.Camera;
    const bool own = c.Code == 0x9A;
    const FShortVector angles = own ? FShortVector{s.RotationX, s.RotationY, s.RotationZ}
                                    : FShortVector{camera.PitchAngle, camera.YawAngle, 0};
    const std::int32_t radius =
        own ? Wrap16(camera.FullDistance) : ConsoleDivide(Mul32(camera.LastDistance, 4096), s.Scale);
    const FLongVector v = ApplyMatrixToLongVector(MakeRotationMatrixXyz(angles), {radius, 0, 0});
    const FLongVector offset{ShiftLeft32(v.X, 16), ShiftLeft32(v.Y, 16), ShiftLeft32(v.Z, 16)};
    const std::uint32_t mode = s.BuildFlags & ActorSpriteMode::Mask;
    if (mode == ActorSpriteMode::Eye)
    {
        s.X = Sub32(camera.TargetPoint.X, offset.X);
        s.Y = Sub32(camera.TargetPoint.Y, offset.Y);
        s.Z = Sub32(camera.TargetPoint.Z, offset.Z);
    }
    else if (mode == ActorSpriteMode::Target)
    {
        s.X = Add32(camera.EyePoint.X, offset.X);
        s.Y = Add32(camera.EyePoint.Y, offset.Y);
        s.Z = Add32(camera.EyePoint.Z, offset.Z);
    }
    return EFlow::Advance;
}

EFlow ScaleFromCamera(const FCommand& c) // 0x9B
{
    const FBattleCamera& camera = *c.Actors.Camera;
    c.Sprite.Scale = Wrap16(ConsoleDivide(Mul32(camera.LastDistance, 4096), camera.FullDistance));
    return EFlow::Advance;
}

EFlow PlaceCamera(const FCommand& c) // 0x9D
{
    const FSprite& s = c.Sprite;
    FBattleCamera& camera = *c.Actors.Camera;
    FShortVector& point =
        (s.BuildFlags & ActorSpriteMode::Mask) == ActorSpriteMode::Eye ? camera.Eye : camera.Target;
    point = {WholeUnits(s.X), WholeUnits(s.Y), WholeUnits(s.Z)};
    return EFlow::Advance;
}

// --- The show's screen effects -----------------------------------------------------------------------------

EFlow ScreenFade(const FCommand& c) // 0xCA
{
    c.Actors.RunStatus = 1;
    const std::uint64_t record = c.From(c.Offset16());
    const std::uint8_t modeByte = c.Bytes.U8(record + 5);
    const FScreenFade& running = c.Actors.Fade->Fade;
    std::uint8_t mode = running.Active ? running.BlendMode : std::uint8_t{1};
    if (modeByte != 0)
        mode = static_cast<std::uint8_t>(modeByte - 1);
    c.Actors.Fade->Start(c.Bytes.U8(record + 4) / 2, mode, c.Bytes.U8(record + 1), c.Bytes.U8(record + 2),
                         c.Bytes.U8(record + 3), 1);
    return EFlow::Advance;
}

EFlow ScreenShake(const FCommand& c) // 0xCB
{
    c.Actors.RunStatus = 1;
    const std::uint64_t record = c.From(c.Offset16());
    c.Actors.Shake->Start({c.Bytes.U8(record + 1), c.Bytes.U8(record + 2), c.Bytes.U8(record + 3)},
                          c.Bytes.U8(record + 4));
    return EFlow::Advance;
}

EFlow PerformanceNumbers(const FCommand& c) // 0x8B
{
    if (c.Actors.CurrentPerformance < 1)
        return c.Fault();
    c.Actors.ShowPerformanceNumbers();
    return EFlow::Advance;
}

// --- Jumps, calls, loops and conditions --------------------------------------------------------------------

EFlow JumpAndNotify(const FCommand& c) // 0xD4
{
    c.Sprite.Pc = c.From(c.Offset16());
    c.Notify(c.B(1));
    return EFlow::Continue;
}

EFlow Jump(const FCommand& c) // 0xE1
{
    c.Sprite.Pc = c.From(c.Offset16());
    return EFlow::Continue;
}

EFlow Call(const FCommand& c) // 0xE2
{
    if (!c.Engine.PushThree(c.Sprite, c.Pc + 3))
        return EFlow::Stop;
    c.Sprite.Pc = c.From(c.Offset16());
    return EFlow::Continue;
}

EFlow Loop(const FCommand& c) // 0xE4: counts the stacked byte down, jumping while it was not 0
{
    const std::optional<std::uint8_t> count = c.Engine.PopByte(c.Sprite);
    if (!count)
        return EFlow::Stop;
    if (*count == 0)
        return EFlow::Advance;
    if (!c.Engine.PushByte(c.Sprite, static_cast<std::uint8_t>(*count - 1)))
        return EFlow::Stop;
    c.Sprite.Pc = c.From(c.Offset16());
    return EFlow::Continue;
}

EFlow RegisterCondition(const FCommand& c) // 0xFA
{
    const std::optional<std::uint32_t> bytes = c.Engine.ReadThreeBytes(c.Sprite, c.B(1));
    if (!bytes)
        return EFlow::Stop;
    if ((*bytes & 0xFF) == 0)
        return EFlow::Advance;
    c.Sprite.Pc = c.From(static_cast<std::int16_t>(c.B(2) | (c.B(3) << 8)));
    return EFlow::Continue;
}

// The result byte of the target's actor slot in the current performance record; none without a current
// performance.
std::optional<std::uint8_t> TargetResult(const FCommand& c)
{
    const FPerformanceRecord* record = c.Actors.CurrentPerformanceRecord();
    if (record == nullptr)
        return std::nullopt;
    const FSprite* target = c.Sprite.Link.Get();
    const std::uint32_t slot = target != nullptr ? FBattleSpriteActors::ActorSlotOf(*target) : 0;
    return slot < record->ResultKind.size() ? record->ResultKind[slot] : std::uint8_t{0};
}

EFlow BattleCondition(const FCommand& c) // 0xF8
{
    FBattleSpriteActors& actors = c.Actors;
    FSprite& s = c.Sprite;
    const std::uint8_t b3 = c.B(3);
    const std::uint32_t condition = b3 & 0x7F;
    bool result = false;
    if (condition <= 6)
    {
        const std::optional<std::uint8_t> v = TargetResult(c);
        if (!v)
        {
            actors.ReportFault(c.Code);
            return EFlow::Stop;
        }
        result = condition == 4 ? (*v == 4 || *v == 7) : *v == condition;
    }
    else if (condition == 7)
    {
        const std::int32_t next = actors.TargetListIndex(s) + 1;
        result = next >= 1 &&
                 next < std::min(actors.TargetCount, static_cast<std::int32_t>(ActorTargetCapacity)) &&
                 actors.Targets[static_cast<std::size_t>(next)];
        actors.NextTarget(s);
    }
    else if (condition == 8)
    {
        // The rules' flag that the action's special result came.
        result = actors.Rules != nullptr && actors.Rules->SpecialResult != 0;
    }
    else if (condition == 9)
    {
        result = s.Link.Get() != nullptr && s.Link == actors.CurrentActor;
    }
    if (b3 & 0x80)
        result = !result;
    actors.RunStatus = result ? 1 : 0;
    if (!result)
        return EFlow::Advance;
    s.Pc = c.From(c.Offset16());
    return EFlow::Continue;
}

// --- Part animations ---------------------------------------------------------------------------------------

EFlow PartAnimation(const FCommand& c) // 0xF3
{
    FBattleSpriteActors& actors = c.Actors;
    FSprite& s = c.Sprite;
    if (!s.HasRotation)
        return c.Fault();
    const std::int32_t o =
        SignExtend(c.B(1) | (std::uint32_t{c.B(2)} << 8) | (std::uint32_t{c.B(3)} << 16), 24);
    if (o == 0)
    {
        s.Model = nullptr;
        s.ModelPos = 0;
        s.AnchorsPresent = 0;
        return EFlow::Advance;
    }
    const std::uint32_t record = c.From(Add32(13, o));
    if (s.SizeFactor != 0 && !actors.ConvertPartRecords(s.ProgramFile, record))
        return EFlow::Advance;
    s.Model = s.ProgramFile;
    s.ModelPos = record;
    s.PartColourMode = static_cast<std::uint8_t>(s.BlendMode());
    if (s.PartColourMode != 0 &&
        (s.ProgramFile == nullptr || actors.HostWritableBlock(s.ProgramFile) == nullptr ||
         !FindSpriteFileRecord(*s.ProgramFile, record, s.PartColourMode)))
        return c.Fault();
    s.PartSemiTransparent = s.PrimitiveCode & 1;
    s.PartCounters = {};
    actors.PartAnimationCounter = Add32(actors.PartAnimationCounter, 1);
    s.PartSerial = actors.PartAnimationCounter;
    s.AnchorsPresent = 0;
    if (s.PartClass() == 1)
        s.LastPose = 0;
    return EFlow::Advance;
}

// --- Sub-commands and the engine's commands ----------------------------------------------------------------

EFlow SubCommand(const FCommand& c) // 0xC3, 0xEC, 0xF9
{
    const std::uint32_t bindings = c.Sprite.ProgramBindings;
    c.Actors.RunSubCommand(c.Sprite, c.B(1), c.OperandsAt(2));
    return AfterCall(c, bindings);
}

// Three bytes read through a selector, as operands without a position; none when the read faults.
std::optional<FActorOperands> RegisterOperands(const FCommand& c, std::uint8_t selector)
{
    const std::optional<std::uint32_t> bytes = c.Engine.ReadThreeBytes(c.Sprite, selector);
    if (!bytes)
        return std::nullopt;
    return FActorOperands{static_cast<std::uint8_t>(*bytes), static_cast<std::uint8_t>(*bytes >> 8),
                          static_cast<std::uint8_t>(*bytes >> 16), 0, 0};
}

EFlow SubCommandFromRegisters(const FCommand& c) // 0xE8
{
    const std::optional<FActorOperands> operands = RegisterOperands(c, c.B(2));
    if (!operands)
        return EFlow::Stop;
    const std::uint32_t bindings = c.Sprite.ProgramBindings;
    c.Actors.RunSubCommand(c.Sprite, c.B(1), *operands);
    return AfterCall(c, bindings);
}

EFlow EngineCommandFromRegisters(const FCommand& c) // 0xC8
{
    const std::optional<FActorOperands> operands = RegisterOperands(c, c.B(2));
    if (!operands)
        return EFlow::Stop;
    const std::uint32_t bindings = c.Sprite.ProgramBindings;
    c.Engine.RunCommandOn(c.Sprite, c.B(1), *operands);
    return AfterCall(c, bindings);
}

EFlow EngineCommand(const FCommand& c) // every other command byte
{
    const std::uint32_t bindings = c.Sprite.ProgramBindings;
    c.Engine.RunCommandOn(c.Sprite, c.Code, c.OperandsAt(1));
    return AfterCall(c, bindings);
}

using FTable = std::array<FHandler, 128>;

const FTable& Commands()
{
    static const FTable table = []
    {
        FTable built;
        built.fill(&EngineCommand);
        const auto set = [&built](std::uint8_t code, FHandler handler)
        { built[static_cast<std::size_t>(code - 0x80)] = handler; };
        set(0x80, &End);
        set(0x81, &Hold);
        set(0x82, &Restart);
        set(0x85, &Return);
        set(0x86, &WaitForApex);
        set(0x87, &WaitForLanding);
        set(0x88, &ArcToTarget);
        set(0x89, &JumpToTarget);
        set(0x8B, &PerformanceNumbers);
        set(0x8E, &EndSequenceHere);
        set(0x8F, &EndSequenceHere);
        set(0x95, &AskForWait);
        set(0x97, &FaceOff);
        set(0x98, &WaitForLinked);
        set(0x99, &CameraAngles);
        set(0x9A, &Orbit);
        set(0x9B, &ScaleFromCamera);
        set(0x9C, &Orbit);
        set(0x9D, &PlaceCamera);
        set(0x9E, &Halt);
        set(0x9F, &Nothing);
        set(0xA4, &MakeTargetReact);
        set(0xA7, &TimedWait);
        set(0xBE, &FrameWithDuration);
        set(0xC2, &StepBesideTarget);
        set(0xC3, &SubCommand);
        set(0xC8, &EngineCommandFromRegisters);
        set(0xCA, &ScreenFade);
        set(0xCB, &ScreenShake);
        set(0xD4, &JumpAndNotify);
        set(0xE1, &Jump);
        set(0xE2, &Call);
        set(0xE3, &HandAnimationToTarget);
        set(0xE4, &Loop);
        set(0xE8, &SubCommandFromRegisters);
        set(0xEC, &SubCommand);
        set(0xF3, &PartAnimation);
        set(0xF8, &BattleCondition);
        set(0xF9, &SubCommand);
        set(0xFA, &RegisterCondition);
        set(0xFB, &WatchDistance);
        return built;
    }();
    return table;
}

} // namespace

void FBattleSpriteActors::RunSequence(FSprite& sprite, std::int32_t mode)
{
    RunStatus = mode;
    const FSpriteHandle self = &sprite;
    FSpriteEngine& engine = *Engine;
    // The run counts no steps of its own: a sequence that jumps or restarts without ever waiting is
    // stopped at the engine's bound, as the engine's own interpreter stops it.
    std::int64_t run = 0;
    while (sprite.Wait == 0 && engine.FaultCode == 0)
    {
        if (run++ >= engine.MaxCommandsPerStep)
        {
            engine.SetFault(SpriteFault::EndlessRun, static_cast<std::uint32_t>(engine.MaxCommandsPerStep));
            return;
        }
        const FSpriteFile& bytes = sprite.ProgramFile != nullptr ? *sprite.ProgramFile : EmptyFile;
        const std::uint32_t pc = sprite.Pc;
        if (pc >= bytes.Size())
        {
            engine.SetFault(SpriteFault::ReadOutside, pc);
            return;
        }
        const std::uint8_t code = bytes.U8(pc);
        if (code < 0x80)
        {
            sprite.Pc += 1;
            if (code >= 0x40)
            {
                ReportFault(code);
                return;
            }
            const std::int32_t ticks = engine.ChangeFrameForStep(sprite, code);
            sprite.Wait =
                static_cast<std::uint16_t>(sprite.Wait + FSpriteEngine::ScaledWait(ticks, sprite.Divisor()));
            FSpriteEngine::CountStep(sprite);
            return;
        }
        const FCommand command{*this, engine, sprite, self, bytes, code, pc};
        const EFlow flow = Commands()[static_cast<std::size_t>(code - 0x80)](command);
        if (!self || flow == EFlow::Stop)
            return;
        if (flow == EFlow::Advance)
            sprite.Pc += CommandLength(code);
    }
}

} // namespace Varnoth
