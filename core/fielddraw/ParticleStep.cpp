/*
 * Advances the running particle effects of a field by one tick. UpdateParticleOwners walks
 * effects, emitters and particles; a dead particle goes through SpawnParticle while its emitter
 * still emits, then joins the living ones in StepParticle, which calls PlaceNewParticle when the
 * start delay runs out. Between spawn and placement a particle's Position and Velocity hold an
 * offset and a direction local to the anchor; placement turns both into map values, so the order
 * of the three matters. The spawns share the field's random seed, so adding, dropping or
 * reordering a draw changes the later ones.
 */
#include "core/fielddraw/ParticleStep.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldState.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

namespace
{

// Bits of an emitter's Flags. Bits 4 and 5 are taken as well: together they hold the
// EParticleAnchor value.
constexpr std::uint8_t RandomYaw = 0x1;
constexpr std::uint8_t SpreadInXOnly = 0x40;
constexpr std::uint8_t FixedSpreadRadius = 0x80;

// The four values a two-bit field can hold. PlaceNewParticle tests for the joint and the actor
// record; the two owner kinds share its last branch.
enum EParticleAnchor : std::int32_t
{
    AnchorOwner = 0,
    AnchorGearJoint = 1,
    AnchorActorRecord = 2,
    AnchorOwnerFacingCamera = 3,
};

constexpr std::string_view NoGearJoint =
    "an emitter on the joint of a gear slot the module does not have, or on a map whose load loaded no gears";
constexpr std::string_view HeadingTooLong = "a heading's squares pass 31 bits, which stops the original";
// A particle's spawn draws from the console's seed; a field given none cannot spawn one.
constexpr std::string_view NoRandomSeed = "it spawns particles on a field without a random seed";

// The facing octant's start offset for the owner's heading seen from the camera, by (heading >> 9) & 7.
constexpr std::array<std::int32_t, 8> FacingOctants{2, 3, 4, 5, 6, 7, 0, 1};

// The seed's next state; its bits 16 and up are the draw. Without a seed (the tick's step refuses to spawn
// then: NoRandomSeed) a direct spawn draws 0 each time.
std::uint32_t StepSeed(FFieldState& field) noexcept
{
    if (field.RandomSeed == nullptr)
        return 0;
    std::uint32_t& seed = *field.RandomSeed;
    // The draw comes from the high half of the new state: a seed of 1 becomes 1103527590, whose
    // bits from 16 up give 16838 for Random15 and 454 for RandomYawValue.
    seed = static_cast<std::uint32_t>(Add32(Mul32(static_cast<std::int32_t>(seed), 1103515245), 12345));
    return seed;
}
std::int32_t Random15(FFieldState& field) noexcept
{
    return static_cast<std::int32_t>((StepSeed(field) >> 16) & 0x7FFF);
}
std::int32_t RandomYawValue(FFieldState& field) noexcept
{
    return static_cast<std::int32_t>((StepSeed(field) >> 16) & 0xFFF);
}

// (a x b) >> 12 in the console's 32 bits.
std::int32_t Fraction12(std::int32_t a, std::int32_t b) noexcept
{
    // The product is cut to 32 bits before the shift, so large factors wrap. A b of 4,096 stands
    // for 1.0: 100 by 2,048 gives 50.
    return ShiftRightArithmetic(Mul32(a, b), 12);
}

const FFieldActorScript* ScriptOf(const FFieldState& field, std::int32_t actor) noexcept
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= field.ActorScripts.size())
        return nullptr;
    return &field.ActorScripts[static_cast<std::size_t>(actor)];
}

FError NoScriptState(std::int32_t actor)
{
    return MakeError("its owner ", actor, " has no script state");
}

// Only the low 16 bits of each component reach the matrix, so an offset or direction outside the
// signed 16-bit range wraps.
FShortVector LowHalves(const std::array<std::int32_t, 3>& v) noexcept
{
    return {Wrap16(v[0]), Wrap16(v[1]), Wrap16(v[2])};
}

// Where the anchor puts a new particle: its transform (whose rotation turns the direction and which takes
// the spawn offset to point g), the base point and the scale (4,096 = 1.0).
struct FParticleAnchor
{
    // The identity stays in place when a gear's joint is not found, so the rest of the placement
    // still has a valid transform.
    FFixedTransform Transform = FFixedTransform::Identity();
    FLongVector Base;
    std::int32_t Scale = 4096;
};

} // namespace

FError FormatParticleFault(std::int32_t effect, std::string_view text)
{
    return MakeError("particle effect ", effect, ": ", text);
}

void SpawnParticle(FFieldState& field, const FParticleEmitter& emitter, const FFieldActorScript& owner,
                   FParticle& particle, std::int32_t& stagger)
{
    particle.Alive = 1;
    particle.Hidden = 0;
    // Particles spawned in the same frame start one after another: with a Stagger of 3 they get
    // delays of 3, 6, 9 and so on.
    particle.StartDelay = Wrap16(std::int32_t{emitter.Stagger} + stagger);
    stagger = Add32(stagger, emitter.Stagger);
    particle.Life = emitter.Lifetime;

    // The draws in the console's order, one at a time: yaw, radius, angle, target radius.
    particle.Yaw = (emitter.Flags & RandomYaw) != 0 ? Wrap16(RandomYawValue(field)) : emitter.FixedYaw;
    // Without the fixed radius the draw scales Spread down: for a Spread of 100, a draw of 16384
    // gives 50 and the highest draw, 32767, gives 99.
    std::int32_t r = emitter.Spread;
    if ((emitter.Flags & FixedSpreadRadius) == 0)
        r = ShiftRightArithmetic(Add32(Mul32(r, Random15(field)), 1), 15);
    // The angle runs from 0 to 4094 and serves the target point too, so start and target are
    // spread in the same direction from their centres.
    const std::int32_t a = ShiftRightArithmetic(Add32(Mul32(Random15(field), 4095), 1), 15);
    const std::int32_t sz = (emitter.Flags & SpreadInXOnly) != 0 ? 0 : Fraction12(r, SinFixed(a));

    // Each octant spans 512 units of heading. A heading of 1024 gives index 2, octant 4 and the
    // offset pair at 8 and 9; a negative heading works too, as -1 gives index 7.
    const std::int32_t heading = std::int32_t{field.Camera.ViewYaw} + owner.Facing();
    const std::size_t octant =
        static_cast<std::size_t>(FacingOctants[static_cast<std::size_t>((heading >> 9) & 7)]);
    const std::int32_t x = emitter.Start[0] + Fraction12(r, CosFixed(a)) + emitter.FacingOffsets[octant * 2];
    const std::int32_t z = emitter.Start[2] + sz + emitter.FacingOffsets[octant * 2 + 1];
    particle.Position = {x, emitter.Start[1], z};

    // Velocity is for now the way from the spread start point to the spread target point.
    // SpreadInXOnly flattens only the start; the target keeps its spread in z.
    const std::int32_t r2 = ShiftRightArithmetic(Add32(Mul32(Random15(field), emitter.TargetSpread), 1), 15);
    particle.Velocity = {emitter.Target[0] + Fraction12(r2, CosFixed(a)) - x,
                         emitter.Target[1] - emitter.Start[1],
                         emitter.Target[2] + Fraction12(r2, SinFixed(a)) - z};

    for (std::size_t axis = 0; axis < 3; ++axis)
        particle.Acceleration[axis] = emitter.Acceleration[axis];
    particle.Scale = emitter.StartScale;
    particle.ScaleStep = emitter.ScaleStep;
    particle.Colour = emitter.StartColour;
    particle.ColourStep = emitter.ColourStep;
}

FOptionalError StepParticle(FFieldState& field, FParticleEmitter& emitter, FParticle& particle)
{
    if (particle.StartDelay != 0)
    {
        // Taken before the count drops. A delay of 3 waits through two calls and is placed in the
        // third; the first move comes a call later.
        const bool born = particle.StartDelay == 1;
        particle.StartDelay = Sub16(particle.StartDelay, 1);
        return born ? PlaceNewParticle(field, emitter, particle) : std::nullopt;
    }
    for (std::size_t axis = 0; axis < 3; ++axis)
    {
        // Velocity changes before the position uses it, so the first move already includes the
        // acceleration: velocity 10 with acceleration 2 moves 12, then 14.
        particle.Velocity[axis] = Add32(particle.Velocity[axis], particle.Acceleration[axis]);
        particle.Scale[axis] = Add16(particle.Scale[axis], particle.ScaleStep[axis]);
        particle.Position[axis] = Add32(particle.Position[axis], particle.Velocity[axis]);
        particle.Colour[axis] =
            static_cast<std::uint8_t>(std::clamp(particle.Colour[axis] + particle.ColourStep[axis], 0, 255));
    }
    // The last step moves the particle but does not draw it: a Lifetime of 5 gives four drawn
    // steps, then the particle is dead and free for another spawn.
    const bool last = particle.Life == 1;
    particle.Drawn = (last || particle.Hidden != 0) ? 0 : 1;
    particle.Life = Sub16(particle.Life, 1);
    if (last)
        particle.Alive = 0;
    return std::nullopt;
}

FOptionalError PlaceNewParticle(FFieldState& field, FParticleEmitter& emitter, FParticle& particle)
{
    // Flags of 0x31, for example, mean anchor 3 with a random yaw.
    const std::int32_t kind = (emitter.Flags >> 4) & 3;
    const FShortVector start{emitter.Start[0], emitter.Start[1], emitter.Start[2]};
    FParticleAnchor anchor;
    if (kind == AnchorGearJoint)
    {
        if (field.GearModels == nullptr || emitter.GearSlot < 0 || emitter.GearSlot > 9)
            return FError(std::string(NoGearJoint));
        const std::optional<FFixedTransform> joint = field.GearJointPoint(emitter.GearSlot, emitter.Joint);
        // Read after the joint lookup, and it ends the placement even if a joint came back.
        if (const std::string_view fault = field.GearModels->FaultText(); !fault.empty())
            return FError(std::string(fault));
        // A missing joint without a fault is no error: the particle lives out its life undrawn,
        // until the next spawn clears Hidden.
        if (joint)
            anchor.Transform = *joint;
        else
            particle.Hidden = 1;
        anchor.Base = RotateTranslate(anchor.Transform, start);
    }
    else if (kind == AnchorActorRecord)
    {
        if (emitter.OwnerActor < 0 || static_cast<std::size_t>(emitter.OwnerActor) >= field.Actors.size())
            return MakeError("its owner ", emitter.OwnerActor, " is not an actor");
        const FFieldActor& record = field.Actors[static_cast<std::size_t>(emitter.OwnerActor)];
        anchor.Transform.Matrix = record.Matrix;
        anchor.Transform.Translation = record.Position;
        anchor.Base = RotateTranslate(anchor.Transform, start);
    }
    else
    {
        const FFieldActorScript* owner = ScriptOf(field, emitter.OwnerActor);
        if (owner == nullptr)
            return NoScriptState(emitter.OwnerActor);
        anchor.Transform = MakeRotationMatrixXyz({0, static_cast<std::int16_t>(owner->Facing()), 0});
        // The script's position has 16 fraction bits, and the base point takes whole units:
        // 0x28000 becomes 2.
        anchor.Base = {ShiftRightArithmetic(owner->Position(0), 16),
                       ShiftRightArithmetic(owner->Position(1), 16),
                       ShiftRightArithmetic(owner->Position(2), 16)};
        if (kind == AnchorOwnerFacingCamera)
            anchor.Scale = owner->Scale(0);
    }
    // Kept on the emitter, not the particle, so each birth overwrites the value of the one before.
    emitter.AnchorScale = Wrap16(anchor.Scale);

    // The direction turns with the anchor and becomes the velocity at the emitter's speed.
    const FLongVector direction = ApplyMatrix(anchor.Transform, LowHalves(particle.Velocity));
    // Summed in 64 bits so that the check itself cannot wrap: three components of 20,000 pass with
    // 1,200,000,000, three of 30,000 fail with 2,700,000,000.
    const std::int64_t squares = std::int64_t{direction.X} * direction.X +
                                 std::int64_t{direction.Y} * direction.Y +
                                 std::int64_t{direction.Z} * direction.Z;
    if (squares > 0x7FFFFFFF)
        return FError(std::string(HeadingTooLong));
    const FLongVector unit = NormalizeVector(direction);
    const std::array<std::int32_t, 3> units{unit.X, unit.Y, unit.Z};
    // The shift comes before SpeedFactor, so fractions are lost first: a component of 2,048 at
    // Speed 10 gives 5, and a SpeedFactor of 3 makes it 15.
    for (std::size_t axis = 0; axis < 3; ++axis)
        particle.Velocity[axis] = Mul32(emitter.SpeedFactor, Fraction12(units[axis], emitter.Speed));
    // The offset must be scaled before it is turned into g below: at half the owner's scale,
    // 2,048, an offset of 100 becomes 50.
    if (kind == AnchorOwnerFacingCamera)
        for (std::int32_t& offset : particle.Position)
            offset = Fraction12(Wrap16(offset), emitter.AnchorScale);

    // The spawn offset turned by the anchor. The base point already holds the anchor's translation (a
    // joint's or the actor record's place), so the offset takes the rotation alone: translated a second
    // time, a particle on an actor away from the map's origin would start at twice the actor's place.
    const FLongVector g = ApplyMatrix(anchor.Transform, LowHalves(particle.Position));
    if (kind == AnchorOwnerFacingCamera)
    {
        // Laid out toward the camera: the height turned by the camera's pitch and view yaw.
        const FFixedTransform view = MakeRotationMatrixXyz(
            {Wrap16(Sub32(field.Camera.Pitch, 1024)), Wrap16(-std::int32_t{field.Camera.ViewYaw}), 0});
        const FLongVector t = ApplyMatrixToLongVector(view, {0, g.Y, 0});
        // At a scale of 4,096 the factor is 4,096, the same as the 12-bit shift of the other
        // branch; at 2,048 it is 8,192, so a smaller owner gives larger coordinates.
        const std::int32_t f = ConsoleDivide(0x1000000, emitter.AnchorScale);
        particle.Position = {Mul32(f, Add32(Add32(anchor.Base.X, g.X), t.X)),
                             Mul32(f, Add32(anchor.Base.Y, t.Y)),
                             Mul32(f, Add32(Add32(anchor.Base.Z, g.Z), t.Z))};
    }
    else
        particle.Position = {ShiftLeft32(Add32(anchor.Base.X, g.X), 12),
                             ShiftLeft32(Add32(anchor.Base.Y, g.Y), 12),
                             ShiftLeft32(Add32(anchor.Base.Z, g.Z), 12)};
    return std::nullopt;
}

FOptionalError UpdateParticleOwners(FFieldState& field)
{
    if (field.Screen.VramBackupHeld)
        return std::nullopt;
    for (std::int32_t i = 0; i < ParticleEffectSlots; ++i)
    {
        FParticleEffect& effect = field.Particles.Effects[static_cast<std::size_t>(i)];
        if (effect.Running == 0)
            continue;
        // Set by a waiting emitter, a particle stepped this frame or emission still to come; one
        // of them is enough to keep the whole effect.
        bool busy = false;
        for (std::size_t j = 0; j < effect.Emitters.size(); ++j)
        {
            FParticleEmitter& emitter = effect.Emitters[j];
            // An emitter without particles neither counts its delay nor keeps the effect running.
            if (emitter.ParticleCount == 0)
                continue;
            if (emitter.Delay != 0)
            {
                emitter.Delay = Sub16(emitter.Delay, 1);
                busy = true;
                continue;
            }
            // A list longer than the cap (a record not made by the spawn) steps only its first particles.
            std::vector<FParticle>& list = effect.Particles[j];
            const std::size_t count = std::min(list.size(), static_cast<std::size_t>(MaxParticlesPerEmitter));
            // Starts again for each emitter and frame, so only particles spawned together are
            // staggered against each other.
            std::int32_t stagger = 0;
            for (FParticle& particle : std::span(list).first(count))
            {
                if (particle.Alive == 0)
                {
                    // Once emission is over, dead particles stay dead and no longer hold the
                    // effect.
                    if (emitter.EmitFrames == 0)
                        continue;
                    // Looked up only for a spawn; a particle already placed moves on without its
                    // owner's script state.
                    const FFieldActorScript* owner = ScriptOf(field, emitter.OwnerActor);
                    if (owner == nullptr)
                        return FormatParticleFault(i, NoScriptState(emitter.OwnerActor).What());
                    if (field.RandomSeed == nullptr)
                        return FormatParticleFault(i, NoRandomSeed);
                    SpawnParticle(field, emitter, *owner, particle, stagger);
                }
                // A new particle is stepped in its spawn frame too, so a start delay of 1 places
                // it at once.
                if (FOptionalError fault = StepParticle(field, emitter, particle))
                    return FormatParticleFault(i, fault->What());
                busy = true;
            }
            if (emitter.EmitFrames != 0)
            {
                // 0x7FFF is never counted down, so such an emitter goes on emitting and keeps its
                // effect busy.
                if (emitter.EmitFrames != 0x7FFF)
                    emitter.EmitFrames = Sub16(emitter.EmitFrames, 1);
                busy = true;
            }
        }
        // Decided only after all emitters had their turn, as one that is finished may stand beside
        // one still waiting.
        if (!busy)
            StopParticleEffect(field.Particles, i);
    }
    return std::nullopt;
}

} // namespace Varnoth
