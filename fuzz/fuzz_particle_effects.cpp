// Particle effects from the input, as scripts, mods and save states may leave them: emitter sets with
// every member from the input (ParticleCount too, so that the cap on an emitter's particles is reached)
// spawned into a few slots with owners among a few actors (some with a script state, some with an actor
// record, some with neither), gear models present or not (with a fault, loaded slots and a bone matrix of
// the input), a random seed or none, and the screen's hold byte; then stepped for up to a few hundred
// ticks through the tick's two particle steps, with stops, spawns and slot ends of the input between
// them. Every run ends within its budget of particle steps (a tick count of the input, cut so that the
// particles of the effects times the ticks stay under 1,000,000) and reads nothing out of bounds. Checked
// on every tick: no emitter's list passes MaxParticlesPerEmitter; a free slot's owner is -1; a drawn
// particle of a running effect is alive and not hidden; while the hold byte is set nothing changes, the
// seed included; a fault names its effect.
//
// Input, little-endian; past the end every value reads as 0:
//   the scene byte (bit 0 gear models, bit 1 their fault, bit 2 no random seed, bit 3 the hold byte on
//   odd ticks; the first is compared whole), the script states' count and the actor records' count (bytes,
//   mod 5), the seed (32-bit), the camera's view yaw (16-bit) and pitch (32-bit); per script state its
//   position (3 x 32-bit), heading and first scale word (16-bit each); per actor record its matrix (9 x
//   16-bit) and position (3 x 32-bit); the gears' loaded slots (16-bit mask), bone count (byte) and bone
//   matrix (9 x 16-bit); the slot count (byte, 1 to 4), and per slot its owner (16-bit) and eight emitters of
//   every member in record order; the tick count (16-bit, mod 400); then up to eight events: tick (16-bit),
//   kind (byte: 0 stop the owner, 1 stop and clear, 2 spawn the set again (the last slot's), 3 end a slot),
//   value (16-bit).

#include "FuzzReader.h"

#include "core/field/FieldParticles.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/ParticleStep.h"
#include "tests/support/field/FieldFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::int64_t StepBudget = 1'000'000;
constexpr std::size_t MostEvents = 8;

std::int16_t Short(FFuzzReader& in)
{
    return static_cast<std::int16_t>(in.Word());
}

template <std::size_t N> void ReadShorts(FFuzzReader& in, std::array<std::int16_t, N>& values)
{
    for (std::int16_t& v : values)
        v = Short(in);
}

FParticleEmitter ReadEmitter(FFuzzReader& in)
{
    FParticleEmitter e;
    e.Word0 = Short(in);
    e.Delay = Short(in);
    e.EmitFrames = Short(in);
    e.ParticleCount = Short(in);
    e.Speed = in.Signed();
    ReadShorts(in, e.Start);
    ReadShorts(in, e.Target);
    ReadShorts(in, e.Acceleration);
    e.SpeedFactor = Short(in);
    e.Spread = Short(in);
    e.TargetSpread = Short(in);
    e.Flags = static_cast<std::uint8_t>(in.Byte());
    ReadShorts(in, e.FacingOffsets);
    e.AnchorScale = Short(in);
    e.OwnerActor = Short(in);
    e.Picture = Short(in);
    e.Stagger = Short(in);
    e.Lifetime = Short(in);
    ReadShorts(in, e.StartScale);
    ReadShorts(in, e.ScaleStep);
    for (std::uint8_t& c : e.StartColour)
        c = static_cast<std::uint8_t>(in.Byte());
    for (std::int8_t& c : e.ColourStep)
        c = static_cast<std::int8_t>(in.Byte());
    e.GearSlot = Short(in);
    e.Joint = Short(in);
    e.FixedYaw = Short(in);
    return e;
}

std::int64_t ParticlesOf(const FFieldParticles& particles)
{
    std::int64_t total = 0;
    for (const FParticleEffect& effect : particles.Effects)
        for (const std::vector<FParticle>& list : effect.Particles)
            total += static_cast<std::int64_t>(list.size());
    return total;
}

void CheckEffects(const FFieldParticles& particles)
{
    for (const FParticleEffect& effect : particles.Effects)
    {
        for (const std::vector<FParticle>& list : effect.Particles)
            Check(list.size() <= static_cast<std::size_t>(MaxParticlesPerEmitter));
        if (effect.Running == 0)
        {
            Check(effect.Owner == -1);
            continue;
        }
        for (const std::vector<FParticle>& list : effect.Particles)
            for (const FParticle& p : list)
                if (p.Drawn != 0)
                    Check(p.Alive != 0 && p.Hidden == 0);
    }
}

struct FEvent
{
    std::uint32_t Tick = 0;
    std::uint32_t Kind = 0;
    std::int16_t Value = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    const std::uint32_t scene = in.Byte();
    const std::uint32_t scripts = in.Byte() % 5;
    const std::uint32_t records = in.Byte() % 5;
    Test::FFieldStateFixture fixture({}, scripts);
    FFieldState& field = *fixture.State;
    field.Actors.resize(records);
    fixture.WithSeed(in.Long());
    if ((scene & 4) != 0)
        field.RandomSeed = nullptr;
    field.Camera.ViewYaw = static_cast<std::uint16_t>(in.Word());
    field.Camera.Pitch = in.Signed();
    for (FFieldActorScript& script : field.ActorScripts)
    {
        for (std::int32_t axis = 0; axis < 3; ++axis)
            script.SetPosition(axis, in.Signed());
        script.SetFacing(static_cast<std::uint16_t>(in.Word()));
        script.SetScale(0, Short(in));
    }
    for (FFieldActor& record : field.Actors)
    {
        ReadShorts(in, record.Matrix);
        record.Position = {in.Signed(), in.Signed(), in.Signed()};
    }
    const std::uint32_t loaded = in.Word();
    auto gears =
        std::make_unique<Test::FFakeGearModels>((scene & 2) != 0 ? "the gears' models: a fault" : "");
    for (std::size_t slot = 0; slot < gears->Slots.size(); ++slot)
        if (((loaded >> slot) & 1) != 0)
            gears->Slots[slot] = FFieldGearSlotModel{};
    gears->Bones = static_cast<std::int32_t>(in.Byte());
    ReadShorts(in, gears->BoneMatrix);
    if ((scene & 1) != 0)
        field.GearModels = std::move(gears);

    FFieldParticles& particles = field.Particles;
    const std::uint32_t slots = in.Byte() % 4 + 1;
    for (std::uint32_t slot = 0; slot < slots; ++slot)
    {
        const std::int16_t owner = Short(in);
        for (FParticleEmitter& e : particles.Emitters)
            e = ReadEmitter(in);
        Check(SpawnParticleEffect(particles, owner));
    }
    const std::uint32_t asked = in.Word() % 400;
    std::vector<FEvent> events;
    while (events.size() < MostEvents && !in.Empty())
        events.push_back({in.Word() % 400, in.Byte() % 4, Short(in)});

    for (std::uint32_t tick = 0; tick < asked; ++tick)
    {
        // The budget: the ticks so far times the particles held now (spawns add to them).
        if (static_cast<std::int64_t>(tick) * std::max<std::int64_t>(1, ParticlesOf(particles)) > StepBudget)
            break;
        for (const FEvent& event : events)
        {
            if (event.Tick != tick)
                continue;
            if (event.Kind <= 1)
                StopParticleEffectsOf(particles, event.Value, event.Kind == 1);
            else if (event.Kind == 2)
                (void)SpawnParticleEffect(particles, event.Value);
            else
                StopParticleEffect(particles, event.Value % 70);
        }
        const bool held = (scene & 8) != 0 && tick % 2 == 1;
        field.Screen.VramBackupHeld = held;
        ClearParticleFlags(particles);
        // The first held tick is compared whole (a copy of every particle: once a run).
        std::unique_ptr<FFieldParticles> before;
        const std::uint32_t seed = fixture.Seed;
        if (held && tick == 1)
            before = std::make_unique<FFieldParticles>(particles);
        const FOptionalError fault = UpdateParticleOwners(field);
        if (fault)
            Check(!held && fault->What().starts_with("particle effect "));
        if (before)
            Check(particles == *before && fixture.Seed == seed);
        CheckEffects(particles);
    }
    return 0;
}
