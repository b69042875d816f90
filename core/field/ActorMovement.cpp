// One frame's move of a walking actor: the ground under it first (ground that pushes, sliding ground, a
// platform that carries it round as it turns, a gear carried by its own model's motion), then its walking
// step (the gait, the heading, the move bounds, the step across the walkmesh in its walking mode, the
// stop, the ladder and the animation). The field tick calls MoveActor once a frame for every actor; a
// fault latched on the way comes back as one sentence that names the map and the actor.
//
// Every product and shift that the console lets wrap goes through the wrapping helpers: the script state
// comes from a save and the walkmesh from a disc or a mod, so any value may reach them.

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/FieldActorBodies.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/SpriteFile.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth
{
namespace
{

// First flag word.
constexpr std::uint32_t ControlKeepsGait = ActorControl::MoveSettings | ActorControl::Falling;

// Second flag word.
constexpr std::uint32_t StatusGearMovedByModel = ActorStatus::Gear | ActorStatus::MovedByModel; // both

// Walk direction and heading words: bit 15 set is none.
constexpr std::uint16_t NoDirection = 0x8000;

constexpr std::int16_t ChooseAnimation = 255; // a requested animation of 255: the movement chooses

// Gaits, as animation numbers.
constexpr std::int32_t WalkGait = 1;
constexpr std::int32_t RunGait = 2;
constexpr std::int32_t LadderGait = 6;
// A sprite file with more animations than this has its own ladder animation.
constexpr std::int32_t AnimationsWithoutLadder = 6;

// The pad's run button (bit 6 of the game's pad word).
constexpr std::uint16_t RunButton = 0x40;
// The stick's full-speed magnitude, shorter while the player always runs.
constexpr std::int32_t StickFullSpeed = 4096;
constexpr std::int32_t StickFullSpeedAlwaysRunning = 2730;

// The floor push: its distance by attribute bits 9-10 and its angle by bits 11-13.
constexpr std::array<std::int32_t, 4> PushDistances{4, 8, 16, 32};
constexpr std::array<std::int32_t, 8> PushAngles{3072, 3584, 0, 512, 1024, 1536, 2048, 2560};

// The slide speed's cap in whole units, higher on steep sliding ground; and its value after a stop.
constexpr std::int32_t SlideCap = 12;
constexpr std::int32_t SteepSlideCap = 24;
constexpr std::int32_t SlideSpeedAtRest = 0x10000;

// The forward speed of an action in the air (the move settings' animation), per unit of the sprite's
// speed factor.
constexpr std::int32_t AirSpeedWalking = 48;
constexpr std::int32_t AirSpeedRunning = 96;

bool HasBit(std::uint32_t word, std::uint32_t bits) noexcept
{
    return (word & bits) != 0;
}

// The integer part of a 16.16 value.
FLongVector PendingMove(const FFieldActorScript& script) noexcept
{
    return {script.GlideVelocity(0), script.GlideVelocity(1), script.GlideVelocity(2)};
}

void SetPendingMove(FFieldActorScript& script, const FLongVector& move) noexcept
{
    script.SetGlideVelocity(0, move.X);
    script.SetGlideVelocity(1, move.Y);
    script.SetGlideVelocity(2, move.Z);
}

void AddToPendingMove(FFieldActorScript& script, const FLongVector& move) noexcept
{
    const FLongVector pending = PendingMove(script);
    SetPendingMove(script, {Add32(pending.X, move.X), Add32(pending.Y, move.Y), Add32(pending.Z, move.Z)});
}

std::int32_t OneIfZero(std::int32_t value) noexcept
{
    return value == 0 ? 1 : value;
}

// The 12-bit angle of (x, y) by the map's arctangent table; 0 when the field has none.
std::int32_t AngleOf(const FFieldState& state, std::int32_t y, std::int32_t x) noexcept
{
    return state.ArctanTable != nullptr ? Atan2Fixed(y, x, *state.ArctanTable) : 0;
}

// Whether the actor is one that MoveActor moves: it has both records and its kind flags mark a walker.
bool IsWalkingActor(const FFieldState& state, std::int32_t actor) noexcept
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= state.Actors.size() ||
        static_cast<std::size_t>(actor) >= state.ActorScripts.size())
        return false;
    return IsWalkingActorKind(state.Actors[static_cast<std::size_t>(actor)].Flags);
}

// Whether the actor's floor of its current layer is switched off (second flag bits 3-6 for layers 0-3).
bool IgnoresLayerAttributes(const FFieldActorScript& script) noexcept
{
    const std::int32_t layer = script.Layer();
    return layer >= 0 && layer <= 3 && ((script.StatusFlags() >> (ActorFloorOffShift + layer)) & 1) != 0;
}

// The direction of sliding ground: the floor normal laid flat, (-(ny nx) >> 15, 1, -(ny nz) >> 15), made
// a unit vector, with members that come out 0 made 1 before and after.
FLongVector SlideDirection(const FFieldActorScript& script) noexcept
{
    const std::int32_t nx = script.FloorNormal(0);
    const std::int32_t ny = script.FloorNormal(1);
    const std::int32_t nz = script.FloorNormal(2);
    const FLongVector flat{OneIfZero(ShiftRightArithmetic(Neg32(Mul32(ny, nx)), 15)), 1,
                           OneIfZero(ShiftRightArithmetic(Neg32(Mul32(ny, nz)), 15))};
    const FLongVector unit = NormalizeVector(flat);
    return {OneIfZero(unit.X), OneIfZero(unit.Y), OneIfZero(unit.Z)};
}

// (offset x 65536 / speed) x 256 of a gear carried by its model: a speed of 0 gives 1 for a negative
// offset and -1 otherwise, as the console's division by zero does.
std::int32_t ModelCarriedStep(std::int32_t offset, std::int32_t speed) noexcept
{
    const std::int32_t quotient =
        speed == 0 ? (offset < 0 ? 1 : -1) : ConsoleDivide(ShiftLeft32(offset, 16), speed);
    return Mul32(quotient, 256);
}

// Whether the target (x, z) lies inside or on the quadrilateral of the actor's four move-bound corners,
// taken in their order, by the walkmesh's winding rule.
bool InsideMoveBounds(const FFieldActorScript& script, std::int16_t x, std::int16_t z) noexcept
{
    std::array<FWalkmeshPoint, 4> corners;
    for (std::int32_t i = 0; i < 4; ++i)
        corners[static_cast<std::size_t>(i)] =
            PackWalkmeshPoint(script.MoveBounds(2 * i), script.MoveBounds(2 * i + 1));
    const FWalkmeshPoint target = PackWalkmeshPoint(x, z);
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (WalkmeshWinding(corners[i], corners[(i + 1) % corners.size()], target) < 0)
            return false;
    return true;
}

// The animations of the sprite's file in use: the low six bits of the first byte of its animation table
// (FSpriteFile::AnimationCount); a sprite without a file has none, and so no ladder animation.
std::int32_t SpriteAnimationCount(const FSprite& sprite) noexcept
{
    return sprite.File != nullptr ? sprite.File->AnimationCount() : 0;
}

} // namespace

FOptionalError FFieldState::MoveActor(std::int32_t actor)
{
    if (IsWalkingActor(*this, actor))
    {
        FFieldActorScript& script = ActorScripts[static_cast<std::size_t>(actor)];
        // The position before the move, for the next frame's stuck and still counters.
        script.KeepLastPosition();
        const std::uint32_t control = script.ControlFlags();
        const std::uint32_t status = script.StatusFlags();
        if (HasBit(control, ActorControl::Held | ActorControl::HeldWithAnimation))
        {
            // A held actor does not move; only its animation follows what is asked of it.
            const std::int16_t requested = script.AnimOverride();
            const bool turnedByMoveDirection = HasBit(status, ActorStatus::SpriteByMoveDirection);
            const bool heldWithAnimation = HasBit(control, ActorControl::HeldWithAnimation);
            if ((!turnedByMoveDirection || heldWithAnimation) &&
                HasBit(status, ActorStatus::HeldFollowsRequests))
            {
                if (requested != script.Animation())
                {
                    SetActorAnimation(actor, requested);
                    script.SetAnimation(requested);
                }
            }
            else if (turnedByMoveDirection && !heldWithAnimation && requested != script.Animation())
            {
                script.SetAnimOverride(2);
                script.SetAnimation(2);
                if (FSprite* sprite = ActorSprite(actor))
                    ActorModels->Engine().PlayAnimation(*sprite, 2);
            }
        }
        else if ((status & ActorStatus::OffScreenMask) != ActorStatus::OffScreen)
        {
            const std::optional<std::uint32_t> attribute =
                Walkmesh != nullptr ? GetActorFloorAttribute(script, *Walkmesh) : std::nullopt;
            if (!attribute)
                Fault.Record(EFieldFault::FloorNotOnWalkmesh, script.Layer());
            else
            {
                script.SetFloorAttribute(*attribute);
                ApplyFloorPush(actor);
                if (!Fault.IsSet())
                    StepWalkingActor(actor);
            }
        }
    }

    if (!Fault.IsSet())
        return std::nullopt;
    const FFieldScriptFault fault = Fault;
    Fault.Clear();
    return MakeError("field map ", MapNumber, ", moving actor ", actor, ": ",
                     DescribeFieldFault(*this, fault.Kind, fault.Argument));
}

void FFieldState::ApplyFloorPush(std::int32_t actor)
{
    FFieldActorScript* const found = FieldScript::ScriptOfActor(*this, actor);
    if (found == nullptr)
        return;
    FFieldActorScript& script = *found;
    FSprite* const sprite = ActorSprite(actor);
    if (sprite == nullptr)
    {
        Fault.Record(EFieldFault::NoActorModelSystem, actor);
        return;
    }
    const std::uint32_t attribute =
        IgnoresLayerAttributes(script) || PartyGathered ? 0 : script.FloorAttribute();

    // The push of moving ground: the constant word's high half scales it (4,096 = 1.0, taken signed),
    // its low half turns it.
    const std::int32_t pushScale = static_cast<std::int16_t>(ConstantWord >> 16);
    const std::int32_t pushAngle = static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(PushAngles[(attribute >> 11) & 7]) + (ConstantWord & 0xFFFF)) & 0xFFF);
    const FLongVector push = MoveVectorFromAngle(pushScale, PushDistances[(attribute >> 9) & 3], pushAngle);

    if (HasBit(script.ControlFlags(), ActorControl::WalkAlongModes))
    {
        if (HasBit(attribute, FloorAttributeBits::PushHeld))
            AddToPendingMove(script, push);
    }
    else
    {
        FLongVector slide;
        if (HasBit(attribute, FloorAttributeBits::Sliding))
        {
            const FLongVector direction = SlideDirection(script);
            // The slide speed grows by the sprite's gravity (our FSprite has no acceleration member of
            // its own; gravity is the one the engine adds to a speed every frame) while its whole part
            // is below the cap, and is set to the cap once it has reached it.
            const std::int32_t before = script.SlideSpeed();
            const std::int32_t cap = HasBit(attribute, FloorAttributeBits::Raised) ? SteepSlideCap : SlideCap;
            const std::int32_t after = FixedIntegerPart(before) < cap ? Add32(before, sprite->Gravity) : cap << 16;
            script.SetSlideSpeed(after);
            sprite->SpeedY = ShiftRightArithmetic(after, 1);
            // This frame's slide is by the speed before it grew: (dir x (w >> 17)) << 4.
            const std::int32_t reach = ShiftRightArithmetic(before, 17);
            slide = {ShiftLeft32(Mul32(direction.X, reach), 4), 0, ShiftLeft32(Mul32(direction.Z, reach), 4)};
            if (HasBit(attribute, FloorAttributeBits::Raised))
            {
                AddToPendingMove(script, slide);
                script.SetHeading(static_cast<std::uint16_t>(script.Heading() | NoDirection));
            }
        }
        if (script.PlatformActor() == NoActorByte)
        {
            if (HasBit(attribute, FloorAttributeBits::Slide))
                AddToPendingMove(script, slide);
            if (HasBit(attribute, FloorAttributeBits::PushFree))
                AddToPendingMove(script, push);
        }
    }

    const std::uint8_t platform = script.PlatformActor();
    if (platform != NoActorByte)
    {
        const FFieldActorScript* const base = FieldScript::ScriptOfActor(*this, platform);
        if (base == nullptr)
            return;
        if ((base->StatusFlags() & ActorStatus::CarryingPlatform) == ActorStatus::CarryingPlatform)
        {
            const FFieldActor* const record = FieldScript::RecordOfActor(*this, platform);
            if (record == nullptr)
                return;
            // The rider turns with the platform around it at the same distance: the angle from the
            // platform to the rider, less the platform's turn since the last frame.
            script.SetRideFlags(static_cast<std::uint8_t>(script.RideFlags() | 0x80));
            const std::int32_t facing = record->Rotation.Y;
            const std::int32_t lastFacing = script.LastPlatformFacing();
            script.SetLastPlatformFacing(static_cast<std::uint16_t>(facing));
            if (!HasBit(script.Heading(), NoDirection))
                script.SetRideDistance(static_cast<std::uint16_t>(ActorDistance(actor, platform)));
            const std::int32_t dx = Sub32(base->Position(0), script.Position(0));
            const std::int32_t dz = Sub32(base->Position(2), script.Position(2));
            const std::int32_t toPlatform = AngleOf(*this, dz, dx);
            const std::int32_t m = (toPlatform - (facing - lastFacing) - 2048) & 0xFFF;
            const std::int32_t distance = script.RideDistance();
            AddToPendingMove(script, {Add32(Mul32(Mul32(distance, CosFixed(m)), 16), dx), 0,
                                      Add32(Mul32(Mul32(distance, SinFixed(m)), 16), dz)});
        }
    }

    if ((script.StatusFlags() & StatusGearMovedByModel) == StatusGearMovedByModel)
    {
        // Such gears take the gear models in actor order: the tick sets ActorStepWord to 0 before the
        // actors move.
        const std::optional<FFieldGearSlotModel> model =
            ActorStepWord <= 9 ? GearModelOfSlot(static_cast<std::int32_t>(ActorStepWord)) : std::nullopt;
        if (!model)
        {
            Fault.Record(EFieldFault::GearHasNoModel, actor);
            return;
        }
        const std::int32_t speed = script.Speed();
        AddToPendingMove(script, {Neg32(ModelCarriedStep(model->OffsetX, speed)), 0,
                                  Neg32(ModelCarriedStep(model->OffsetZ, speed))});
        ++ActorStepWord;
    }
}

void FFieldState::StepWalkingActor(std::int32_t actor)
{
    FFieldActorScript* const found = FieldScript::ScriptOfActor(*this, actor);
    if (found == nullptr)
        return;
    FFieldActorScript& script = *found;
    FSprite* const sprite = ActorSprite(actor);
    if (sprite == nullptr)
    {
        Fault.Record(EFieldFault::NoActorModelSystem, actor);
        return;
    }
    // A follower walks the party trail instead.
    if (HasBit(script.ControlFlags(), ActorControl::Follower))
        return;

    // The gait: a walk, a run under the player's control when the run button and the player's run state
    // (always-run, unless the stick is pushed less than two thirds) disagree, and a walk or run kept while
    // falling or acting.
    std::int32_t gait = WalkGait;
    const std::uint32_t control = script.ControlFlags();
    if (HasBit(control, ActorControl::Player) && ControlActive &&
        RunsByDefault(script) != HasBit(PadButtons, RunButton))
        gait = RunGait;
    if (HasBit(control, ControlKeepsGait) &&
        (script.Animation() == WalkGait || script.Animation() == RunGait))
        gait = script.Animation();
    // The player walking with the stick: the walk animation keeps the stick's pace for this frame.
    if (ControlActive && UsesStickMovement(script) && gait == WalkGait && !HasBit(control, ControlKeepsGait))
    {
        const std::int32_t pace = ConsoleDivide(
            0x100000, Stick.SpeedRatio(AlwaysRun != 0 ? StickFullSpeedAlwaysRunning : StickFullSpeed));
        AnimationRateFactor = pace;
        ScaleSpriteAnimationRate(actor, *sprite, pace);
    }

    if (script.PushCounter() > 8)
        script.SetPushCounter(static_cast<std::uint8_t>(script.PushCounter() - 1));

    const FLongVector pending = PendingMove(script);
    const bool mustMove = pending.X != 0 || pending.Y != 0 || pending.Z != 0 || !script.CanRest(TickRan);
    FLongVector move;
    bool stops = false;
    if (HasBit(script.Heading(), NoDirection) && !mustMove &&
        !HasBit(script.ControlFlags(), ActorControl::FixedHeight | ActorControl::MoveSettings))
    {
        gait = script.IdleAnimation();
        stops = true;
    }
    else
    {
        std::int32_t direction;
        if (!HasBit(script.Heading(), NoDirection))
        {
            const std::uint16_t walk = script.Heading();
            SetActorHeading(actor, walk);
            move = {Add32(pending.X, sprite->SpeedX), Add32(pending.Y, sprite->SpeedY),
                    Add32(pending.Z, sprite->SpeedZ)};
            script.SetFacing(walk);
            direction = walk & 0xFFF;
        }
        else
        {
            move = pending;
            direction = script.Facing() & 0xFFF;
        }

        const std::int16_t targetX = Wrap16(FixedIntegerPart(Add32(script.Position(0), move.X)));
        const std::int16_t targetZ = Wrap16(FixedIntegerPart(Add32(script.Position(2), move.Z)));
        if (HasBit(script.TextureBits(), 0x1000) && !InsideMoveBounds(script, targetX, targetZ))
            stops = true;
        else
        {
            if (move.X != 0 || move.Z != 0)
                direction = Neg32(AngleOf(*this, move.Z, move.X)) & 0xFFF;
            stops = !TryStep(actor, script, move, direction);
        }
    }

    if (stops)
    {
        script.SetSlideSpeed(SlideSpeedAtRest);
        SetPendingMove(script, {});
        move = {};
        sprite->SpeedX = 0;
        sprite->SpeedZ = 0;
        script.SetHeading(static_cast<std::uint16_t>(script.Heading() | NoDirection));
    }

    // The animation the step asks for.
    script.SetStatusFlags(script.StatusFlags() & ~ActorStatus::OnLadder);
    if (HasBit(script.ControlFlags(), ActorControl::MoveSettings))
    {
        if (MoveSettings[1] == 0)
        {
            // The action's forward speed: none on the ground, in the air by the gait. The sprite's speed
            // (which the engine splits by its move direction) in units of its motion unit, as the sprite
            // programs' own speed commands set it.
            const bool onGround = Wrap16(FixedIntegerPart(sprite->Y)) == sprite->Floor;
            sprite->Speed =
                onGround ? 0 : Mul32(gait == RunGait ? AirSpeedRunning : AirSpeedWalking, sprite->MotionUnit);
        }
        gait = MoveSettings[0];
    }
    else
    {
        if (HasBit(script.Heading(), NoDirection))
            gait = script.IdleAnimation();
        const std::optional<std::uint32_t> attribute =
            Walkmesh != nullptr ? GetActorFloorAttribute(script, *Walkmesh) : std::nullopt;
        if (!attribute)
        {
            Fault.Record(EFieldFault::FloorNotOnWalkmesh, script.Layer());
            return;
        }
        if (HasBit(*attribute, FloorAttributeBits::Ladder) &&
            (SpriteAnimationCount(*sprite) > AnimationsWithoutLadder ||
             FixFlags[FieldFixLadderOnlyWithItsAnimation] == 0))
        {
            gait = LadderGait;
            if (HasBit(script.Heading(), NoDirection) && script.Animation() == LadderGait)
                script.SetStatusFlags(script.StatusFlags() | ActorStatus::OnLadder);
        }
    }

    const std::int32_t requested = script.AnimOverride();
    const std::int32_t wanted = requested == ChooseAnimation ? gait : requested;
    if (wanted != script.Animation() && !HasBit(script.ControlFlags(), ActorControl::NoAutomaticAnimation))
    {
        SetActorAnimation(actor, wanted);
        script.SetAnimation(Wrap16(wanted));
    }

    if (HasBit(script.FloorAttribute(), FloorAttributeBits::HalfSpeed))
    {
        move.X = ShiftRightArithmetic(move.X, 1);
        move.Z = ShiftRightArithmetic(move.Z, 1);
    }
    script.SetMoveStep(0, move.X);
    script.SetMoveStep(1, move.Y);
    script.SetMoveStep(2, move.Z);
    SetPendingMove(script, {});
}

bool FFieldState::TryStep(std::int32_t actor, FFieldActorScript& script, FLongVector& move,
                          std::int32_t direction)
{
    const std::int32_t layer = script.Layer();
    if (Walkmesh == nullptr || layer < 0 || layer > 3 ||
        static_cast<std::size_t>(layer) >= Walkmesh->Layers.size())
    {
        Fault.Record(EFieldFault::FloorNotOnWalkmesh, layer);
        return false;
    }
    const std::int32_t triangle = script.FloorTriangles(layer);
    if (triangle == -1)
        return false;
    if (triangle < 0 || static_cast<std::size_t>(triangle) >=
                            Walkmesh->Layers[static_cast<std::size_t>(layer)].Triangles.size())
    {
        Fault.Record(EFieldFault::FloorNotOnWalkmesh, triangle);
        return false;
    }

    // The leader walks only where the party members behind it may: it borrows their walk masks.
    const std::uint32_t ownMasks = script.ControlFlags() & ActorControl::BorrowedMasks;
    const auto giveMasksBack = [&script, ownMasks]
    { script.SetControlFlags((script.ControlFlags() & ~ActorControl::BorrowedMasks) | ownMasks); };
    if (actor == LeaderActor)
        for (std::size_t slot = 1; slot < PartyActors.size(); ++slot)
        {
            if (PartyActors[slot] == NoPartyMember)
                continue;
            const FFieldActorScript* const member = FieldScript::ScriptOfActor(*this, PartyActors[slot]);
            if (member == nullptr)
            {
                giveMasksBack();
                return false;
            }
            script.SetControlFlags(script.ControlFlags() |
                                   (member->ControlFlags() & ActorControl::BorrowedMasks));
        }

    const bool walksAlong = HasBit(script.ControlFlags(), ActorControl::WalkAlongModes) ||
                            script.PlatformActor() != NoActorByte || script.RiddenActor() != NoActorByte;
    FWalkEdge edge;
    const bool moved =
        walksAlong ? WalkAlong(script, move, direction, edge) : WalkFree(script, move, direction, edge);
    giveMasksBack();
    return moved;
}

} // namespace Varnoth
