// The field's actors outside their walking step: the actor records built from the map's definitions, the
// script states' defaults, the variables a map entry seeds from the game state, the draw kinds under the
// fog switch, the rest and box tests of a script state, the turning of every actor toward its heading,
// the animations and sprite velocities that the scripts and the movement ask for, the sprite animation
// rates that the stick's pace scales for one frame, and the gear models as the movement reaches them.

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/FieldActorBodies.h"
#include "core/fieldscript/FieldAngles.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Varnoth
{
namespace
{

// Kind flags of an actor record.
constexpr std::uint16_t TurnedKinds = 0xF40; // any of them: the actor turns each frame
// The draw kind's flags: with the fog on 0x10 gives 5 and anything else 4; with it off 0x4 or 0x8 give 1,
// then 0x4000 gives 3, then 0x10 gives 2.
constexpr std::uint16_t DrawKindOne = 0x4 | 0x8;
constexpr std::uint16_t DrawKindThree = 0x4000;
constexpr std::uint16_t DrawKindTwoOrFive = 0x10;

// First flag word.
constexpr std::uint32_t ControlNoRest =
    ActorControl::OnFloorLatch | ActorControl::Falling | ActorControl::MoveSettings;

// The gear animation that a field animation number below 16 plays; 16 and above play n - 16.
constexpr std::array<std::int32_t, 16> GearAnimations{1, 2, 2, 2, 0, 0, 0, 6, 0, 0, 0, 0, 4, 0, 8, 0};

// The sprite's 12-bit animation rate: bits 7-18 of its motion word (FSprite::AnimFlags), the divisor of
// its waits and speeds, 256 at the normal pace (FSprite::Divisor reads it).
constexpr std::uint32_t AnimationRateMask = 0xFFFu << SpriteAnimFlags::DivisorShift;

void SetAnimationRate(FSprite& sprite, std::int32_t rate) noexcept
{
    sprite.AnimFlags = (sprite.AnimFlags & ~AnimationRateMask) |
                       ((static_cast<std::uint32_t>(rate) & 0xFFF) << SpriteAnimFlags::DivisorShift);
}

// The integer part of a 16.16 coordinate.
// A sprite velocity member from a direction's cosine or negated sine, the division's quotient e and the
// actor's scale: (((trig x (e >> 8)) << 5) >> 12) x scale.
std::int32_t ScaledVelocity(std::int32_t trig, std::int32_t quotient, std::int32_t scale) noexcept
{
    const std::int32_t product = Mul32(trig, ShiftRightArithmetic(quotient, 8));
    return Mul32(ShiftRightArithmetic(ShiftLeft32(product, 5), 12), scale);
}

} // namespace

std::vector<FFieldActor> BuildFieldActors(std::span<const FFieldActorDefinition> definitions)
{
    std::vector<FFieldActor> actors(definitions.size());
    for (std::size_t i = 0; i < definitions.size(); ++i)
    {
        const FFieldActorDefinition& definition = definitions[i];
        FFieldActor& actor = actors[i];
        actor.Flags = definition.Flags();
        actor.Rotation = {definition.RotationX(), definition.RotationY(), definition.RotationZ()};
        // The coordinates are unsigned words: 0x8000 and above stay positive.
        actor.Position = {definition.X(), definition.Y(), definition.Z()};
        actor.DrawnPosition = actor.Position;
        actor.ModelIndex = definition.ModelIndex();
        if (!definition.CarriesModel())
        {
            actor.Flags |= FieldActorNoMapModel;
            actor.Rotation = {};
        }
    }
    return actors;
}

std::int32_t ResetActorScriptState(FFieldActorScript& script, std::uint16_t random) noexcept
{
    script.SetControlFlags(0xB0);
    script.SetStatusFlags(0x800);
    for (std::int32_t layer = 0; layer < 4; ++layer)
        script.SetFloorTriangles(layer, 0);
    script.SetLayer(0);
    for (std::int32_t axis = 0; axis < 3; ++axis)
    {
        script.SetMoveStep(axis, 0);
        script.SetGlideVelocity(axis, 0);
        script.SetFloorNormal(axis, 0);
    }
    script.SetFloorAttribute(0);
    script.SetFloorHeight(0);
    // The counters: the push counter and the walk opcodes' step and stuck counts.
    script.SetPushCounter(0);
    script.SetStepsTotal(0);
    script.SetStepCounter(0);
    script.SetStuckFrames(0);
    // The collision box: half extents x and z, height, radius.
    script.SetCollisionSize(0, 16);
    script.SetCollisionSize(1, 96);
    script.SetCollisionSize(2, 16);
    script.SetCollisionSize(3, 16);
    script.SetPlatformActor(NoActorByte);
    script.SetRiddenActor(NoActorByte);
    script.SetSpeed(256);
    script.SetCharacterId(NoActorByte);
    script.SetAnimOverride(255);
    for (std::int32_t axis = 0; axis < 3; ++axis)
    {
        script.SetScale(axis, 4096);
        script.SetTintA(axis, 128);
        script.SetTintB(axis, 128);
    }
    // The random value sits beside the scales and tints: the draw value.
    script.SetDrawValue(static_cast<std::int16_t>(random));
    // Walk direction, heading and facing: none.
    script.SetHeading(0x8000);
    script.SetFacing(0x8000);
    script.SetShownFacing(0x8000);
    script.SetTurnSpeed(512);
    // The two 32-bit values of -1: the gear joint word (0xFFFF, none, in its low half) and the extra
    // animation set; the two bytes of 255: the actor it is attached to and the positional sound's mode,
    // 255 for an actor without a positional sound (the positional sounds' reset default).
    script.SetGearJoint(0xFFFFFFFFu);
    script.SetExtAnimFile(-1);
    script.SetAttachedTo(NoActorByte);
    script.SetActorSoundMode(NoActorByte);
    // Every script priority slot empty: pc 0xFFFF, no delay, no entry; its word's wait counter 0xFFFF
    // and level 15, the wait mode, held mark and walk phase cleared, the other opcodes' bits kept.
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(ActorScriptLayout::SlotCount); ++slot)
    {
        script.SetSlotPc(slot, 0xFFFF);
        script.SetSlotDelayCounter(slot, 0);
        script.SetSlotEntry(slot, 0xFF);
        script.SetSlotWord(slot, (script.SlotWord(slot) & 0xFE000000u) | 0x003CFFFFu);
    }
    // The model word keeps its gear slot and sprite kind, the next word its top four bits.
    script.SetTextureBits(script.TextureBits() & 0xF000E000u);
    script.SetTextureBits2(script.TextureBits2() & 0xF0000000u);
    // Bits 5-7 of the ride flag byte: the riding bit, and the draw mode of the extra draws (bits 5-6),
    // which this record keeps in DrawFlags, where the draw-mode opcodes write it and the sprite drawing
    // reads it.
    script.SetRideFlags(static_cast<std::uint8_t>(script.RideFlags() & 0x1F));
    script.SetDrawFlags(script.DrawFlags() & ~0x60u);
    return 0x8000;
}

void LoadFieldVariables(std::span<std::uint16_t, 1024> variables, const FGameState& state) noexcept
{
    for (std::int32_t i = 0; i < 512; ++i)
    {
        variables[static_cast<std::size_t>(i)] = GetStateWord(state, i);
        variables[static_cast<std::size_t>(512 + i)] = 0;
    }
}

std::uint16_t ActorDrawKind(std::uint16_t flags, bool fog) noexcept
{
    if (fog)
        return (flags & DrawKindTwoOrFive) != 0 ? 5 : 4;
    if ((flags & DrawKindOne) != 0)
        return 1;
    if ((flags & DrawKindThree) != 0)
        return 3;
    if ((flags & DrawKindTwoOrFive) != 0)
        return 2;
    return 0;
}

void ApplyFogToActors(std::span<FFieldActor> actors, bool fog) noexcept
{
    for (FFieldActor& actor : actors)
        if ((actor.Flags & FieldActorDrawnBySystem) == 0)
            actor.DrawKind = ActorDrawKind(actor.Flags, fog);
}

bool FFieldActorScript::CanRest(std::uint8_t tickRan) const noexcept
{
    if ((FloorAttribute() & FloorAttributeBits::Sliding) != 0)
        return false;
    if (MoveStep(0) != 0 || MoveStep(1) != 0 || MoveStep(2) != 0)
        return false;
    if (tickRan == 0)
        return false;
    if (PlatformActor() != NoActorByte || RiddenActor() != NoActorByte)
        return false;
    if ((ControlFlags() & ControlNoRest) != 0)
        return false;
    // The floor of layers 0 to 2 switched off (bits 3 to 5); layer 3 and above have no such test.
    const std::int32_t layer = Layer();
    if (layer >= 0 && layer <= 2 && (StatusFlags() & (1u << (ActorFloorOffShift + layer))) != 0)
        return false;
    return true;
}

bool FFieldActorScript::BoxContains(std::int16_t x, std::int16_t z, std::int32_t margin) const noexcept
{
    const std::int32_t centreX = FixedIntegerPart(Position(0));
    const std::int32_t centreZ = FixedIntegerPart(Position(2));
    const std::int32_t halfX = Add32(CollisionSize(0), margin);
    const std::int32_t halfZ = Add32(CollisionSize(2), margin);
    const std::int16_t left = Wrap16(Sub32(centreX, halfX));
    const std::int16_t right = Wrap16(Add32(centreX, halfX));
    const std::int16_t bottom = Wrap16(Sub32(centreZ, halfZ));
    const std::int16_t top = Wrap16(Add32(centreZ, halfZ));
    // The rectangle's corners in the walkmesh's winding, each edge holding the points on its inner side.
    const std::array<FWalkmeshPoint, 4> corners{PackWalkmeshPoint(left, top), PackWalkmeshPoint(right, top),
                                                PackWalkmeshPoint(right, bottom),
                                                PackWalkmeshPoint(left, bottom)};
    const FWalkmeshPoint p = PackWalkmeshPoint(x, z);
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (WalkmeshWinding(corners[i], corners[(i + 1) % corners.size()], p) < 0)
            return false;
    return true;
}

void FFieldState::TurnActors()
{
    const std::size_t count = std::min(Actors.size(), ActorScripts.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const FFieldActor& record = Actors[i];
        FFieldActorScript& script = ActorScripts[i];
        const std::uint32_t status = script.StatusFlags();
        if ((record.Flags & TurnedKinds) == 0 || (record.Flags & FieldActorNoMapModel) != 0 ||
            (status & ActorStatus::NotTurned) != 0 ||
            (status & ActorStatus::OffScreenMask) == ActorStatus::OffScreen)
            continue;

        const std::uint32_t control = script.ControlFlags();
        std::int32_t facing = script.ShownFacing();
        if ((control & ActorControl::NoTurning) == 0)
        {
            std::int32_t target = script.Facing();
            std::int32_t step =
                (status & ActorStatus::Gear) != 0 ? std::int32_t{ModelTurnSpeed} : script.TurnSpeed();
            const std::uint32_t attribute = script.FloorAttribute();
            if ((attribute & FloorAttributeBits::Ladder) != 0 &&
                (control & (ActorControl::Falling | ActorControl::MoveSettings)) == 0)
            {
                // Ladder ground turns the actor to the ladder: the angle that the push table gives the
                // attribute's bits 11-13.
                target = static_cast<std::int32_t>(((attribute >> 11) - 2) & 7) * 512;
                step = 512;
            }
            facing = InputFreeze != 0 ? target : TurnToward(facing, target, step);
        }
        script.SetShownFacing(static_cast<std::uint16_t>(facing & 0xFFF));

        FSprite* sprite = ActorSprite(static_cast<std::int32_t>(i));
        if (sprite == nullptr || PartySpritesChanged != 0)
            continue;
        const std::int32_t shown = script.ShownFacing();
        if ((status & ActorStatus::SpriteByMoveDirection) != 0)
            ActorModels->Engine().SetMoveDirection(*sprite, shown);
        else
            ActorModels->Engine().SetFacing(*sprite, Add32(Add32(ViewAngle, Camera.ViewYaw), shown));
    }
}

void FFieldState::SetActorAnimation(std::int32_t actor, std::int32_t animation)
{
    // An actor that either vector lacks is not one drawn through the actor model system.
    if (actor < 0 || static_cast<std::size_t>(actor) >= Actors.size() ||
        static_cast<std::size_t>(actor) >= ActorScripts.size())
        return;
    if ((Actors[static_cast<std::size_t>(actor)].Flags & FieldActorDrawnBySystem) == 0)
        return;
    FFieldActorScript& script = ActorScripts[static_cast<std::size_t>(actor)];

    const std::int32_t played = animation == 255 ? 0 : animation;
    if ((animation != 3 && MoveSettings[1] == 0) || played != std::int32_t{MoveSettings[0]})
        script.SetControlFlags(script.ControlFlags() & ~ActorControl::MoveSettings);

    const std::uint32_t status = script.StatusFlags();
    if ((status & ActorStatus::Gear) != 0)
    {
        if (animation < 0)
            Fault.Record(EFieldFault::GearHasNoModel, actor);
        else
        {
            const std::int32_t gearAnimation =
                animation < 16 ? GearAnimations[static_cast<std::size_t>(animation)] : animation - 16;
            const std::int32_t slot = script.GearSlot();
            if (GearModels == nullptr || !GearModels->PlayAnimation(slot, gearAnimation))
                Fault.Record(EFieldFault::GearHasNoModel, actor);
            else if (slot >= FieldGearSlots)
                Fault.Record(EFieldFault::GearSlotPastFour, slot);
            else
                GearLastAnimations[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(gearAnimation);
        }
    }

    if ((status & ActorStatus::SpriteByMoveDirection) != 0)
        return;
    if (FSprite* sprite = ActorSprite(actor))
        ActorModels->Engine().PlayAnimation(*sprite, played);
}

void FFieldState::SetActorHeading(std::int32_t actor, std::uint16_t direction)
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= Actors.size() ||
        static_cast<std::size_t>(actor) >= ActorScripts.size())
        return;
    FSprite* sprite = ActorSprite(actor);
    if (sprite == nullptr)
        return;
    const FFieldActor& record = Actors[static_cast<std::size_t>(actor)];
    const FFieldActorScript& script = ActorScripts[static_cast<std::size_t>(actor)];
    const std::uint32_t status = script.StatusFlags();
    const std::int32_t speed = script.Speed();
    const std::int32_t scaleX = script.Scale(0);
    const std::int32_t scaleZ = script.Scale(2);

    // The velocity from the direction and the quotient of the actor's speed.
    const auto fromSpeed = [&](std::int32_t quotient)
    {
        sprite->SpeedX = ScaledVelocity(CosFixed(direction), quotient, scaleX);
        sprite->SpeedZ = ScaledVelocity(Neg32(SinFixed(direction)), quotient, scaleZ);
    };

    if ((direction & 0x8000) != 0)
    {
        sprite->SpeedX = 0;
        sprite->SpeedZ = 0;
    }
    else if ((record.Flags & FieldActorDrawnBySystem) == 0)
        fromSpeed(
            static_cast<std::int32_t>(ConsoleDivideUnsigned(0x40000, static_cast<std::uint32_t>(speed))));
    else if ((status & ActorStatus::Gear) != 0 && (status & ActorStatus::MovedByModel) != 0)
    {
        // The gear model's own offsets carry the actor, whole units into 16.16, without the rounding below.
        const std::optional<FFieldGearSlotModel> model = GearModelOfSlot(script.GearSlot());
        if (!model)
        {
            Fault.Record(EFieldFault::GearHasNoModel, actor);
            return;
        }
        sprite->SpeedX = ShiftLeft32(Neg32(model->OffsetX), 16);
        sprite->SpeedZ = ShiftLeft32(Neg32(model->OffsetZ), 16);
        return;
    }
    else if ((status & ActorStatus::Gear) != 0)
        fromSpeed(ConsoleDivide(0x80000, speed));
    else if ((status & ActorStatus::LargeVelocity) != 0)
    {
        fromSpeed(
            static_cast<std::int32_t>(ConsoleDivideUnsigned(0x40000, static_cast<std::uint32_t>(speed))));
        // The sprite's 32-bit rate that the field sets: FSprite::Speed, which the sprite engine splits
        // into its x and z speeds by the move direction.
        sprite->Speed = ConsoleDivide(0x4000000, speed);
    }
    else
        ActorModels->Engine().SetMoveDirection(*sprite, direction);

    sprite->SpeedX &= ~0xFFF;
    sprite->SpeedZ &= ~0xFFF;
}

std::int32_t FFieldState::ActorDistance(std::int32_t a, std::int32_t b) const noexcept
{
    if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= ActorScripts.size() ||
        static_cast<std::size_t>(b) >= ActorScripts.size())
        return 0;
    const FFieldActorScript& from = ActorScripts[static_cast<std::size_t>(a)];
    const FFieldActorScript& to = ActorScripts[static_cast<std::size_t>(b)];
    return Length2D(Sub32(FixedIntegerPart(to.Position(0)), FixedIntegerPart(from.Position(0))),
                    Sub32(FixedIntegerPart(to.Position(2)), FixedIntegerPart(from.Position(2))));
}

void FFieldState::ScaleSpriteAnimationRate(std::int32_t actor, FSprite& sprite, std::int32_t factor)
{
    if (factor == 256)
        return;
    FSavedAnimationRate* entry = nullptr;
    for (FSavedAnimationRate& saved : SavedAnimationRates)
        if (saved.Actor == actor)
        {
            entry = &saved;
            break;
        }
    if (entry == nullptr)
    {
        for (FSavedAnimationRate& saved : SavedAnimationRates)
            if (saved.Actor == -1)
            {
                entry = &saved;
                entry->Actor = actor;
                entry->Rate = sprite.Divisor();
                break;
            }
    }
    if (entry == nullptr)
        return;
    const std::int32_t product = Mul32(factor, entry->Rate);
    SetAnimationRate(sprite, product > 0xFFFFF ? 4095 : ShiftRightArithmetic(product, 8));
}

void FFieldState::RestoreSpriteAnimationRates()
{
    for (FSavedAnimationRate& saved : SavedAnimationRates)
    {
        if (saved.Actor == -1)
            continue;
        if (ActorModels != nullptr)
            if (FSprite* sprite = ActorSprite(saved.Actor))
                SetAnimationRate(*sprite, saved.Rate);
        saved = FSavedAnimationRate{};
    }
    AnimationRateFactor = 256;
}

std::optional<FFieldGearSlotModel> FFieldState::GearModelOfSlot(std::int32_t slot) const
{
    if (GearModels == nullptr || slot < 0 || slot > 9)
        return std::nullopt;
    return GearModels->SlotModel(slot);
}

std::optional<FFixedTransform> FFieldState::GearJointPoint(std::int32_t slot, std::int32_t joint) const
{
    if (GearModels == nullptr)
        return std::nullopt;
    return GearModels->GetBoneMatrix(slot, joint);
}

} // namespace Varnoth
