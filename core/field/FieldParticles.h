#pragma once

// The field's particle effects: the emitter set that the particle opcodes fill, and the 64 effect slots
// that a spawn copies it into and the field drawing steps and draws. The data with its construction's
// values, and the operations that touch nothing else (core/field/FieldParticles.cpp): the emitters' reset,
// the spawn, the stops and the tick's flag clearing. The tick's particle step is the field drawing's
// (UpdateParticleOwners, reached through the field's IFieldDrawingServices).

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FParticleEmitter
{
    std::int16_t Word0 = 0;
    std::int16_t Delay = 0;         // frames before the emitter starts
    std::int16_t EmitFrames = 0;    // frames it still spawns; 0x7FFF never runs out
    std::int16_t ParticleCount = 0; // 0: not in use
    std::int32_t Speed = 0;         // 4.12
    std::array<std::int16_t, 3> Start{};
    std::array<std::int16_t, 3> Target{};
    std::array<std::int16_t, 3> Acceleration{};
    std::int16_t SpeedFactor = 0;
    std::int16_t Spread = 0;
    std::int16_t TargetSpread = 0;
    std::uint8_t Flags = 0; // 0x1 random yaw, 0x40 spread in x only, 0x80 fixed radius, bits 4-5 anchor
    // The flags word's high byte: its low two bits choose the semi-transparency that the particle pass
    // draws the emitter's particles with.
    std::uint8_t FlagsHigh = 0;
    std::array<std::int16_t, 16> FacingOffsets{}; // x, z per facing octant of the owner
    std::int16_t AnchorScale = 0;
    std::int16_t OwnerActor = 0;
    std::int16_t Picture = 0;
    std::int16_t Stagger = 0;
    std::int16_t Lifetime = 0;
    std::array<std::int16_t, 3> StartScale{};
    std::array<std::int16_t, 3> ScaleStep{};
    std::array<std::uint8_t, 3> StartColour{};
    std::array<std::int8_t, 3> ColourStep{};
    std::int16_t GearSlot = 0;
    std::int16_t Joint = 0;
    std::int16_t FixedYaw = 0;

    friend bool operator==(const FParticleEmitter&, const FParticleEmitter&) = default;
};

struct FParticle
{
    std::uint8_t Alive = 0;
    std::int16_t StartDelay = 0;
    std::int16_t Life = 0;
    std::int16_t Yaw = 0;
    std::array<std::int32_t, 3> Position{}; // 20.12 world units after birth
    std::array<std::int32_t, 3> Velocity{};
    std::array<std::int32_t, 3> Acceleration{};
    std::array<std::int16_t, 3> Scale{};
    std::array<std::int16_t, 3> ScaleStep{};
    std::array<std::uint8_t, 3> Colour{};
    std::array<std::int8_t, 3> ColourStep{};
    std::uint8_t Drawn = 0;
    std::uint8_t Hidden = 0; // its gear joint could not be found

    friend bool operator==(const FParticle&, const FParticle&) = default;
};

inline constexpr std::int32_t ParticleEmittersPerEffect = 8;
inline constexpr std::int32_t ParticleEffectSlots = 64;

struct FParticleEffect
{
    std::uint8_t Running = 0;
    std::int16_t Owner = -1; // -1: the slot is free
    std::array<FParticleEmitter, ParticleEmittersPerEffect> Emitters{};
    std::array<std::vector<FParticle>, ParticleEmittersPerEffect> Particles{};

    friend bool operator==(const FParticleEffect&, const FParticleEffect&) = default;
};

struct FFieldParticles
{
    // The scratch effect that the particle opcodes fill.
    std::array<FParticleEmitter, ParticleEmittersPerEffect> Emitters{};
    std::int32_t Owner = 0;
    std::int32_t Kind = 0;
    std::int32_t ParamA = 0;
    std::int32_t ParamB = 0;
    std::int32_t EmitterIndex = 0; // the emitter the value opcodes fill
    std::array<FParticleEffect, ParticleEffectSlots> Effects{};

    friend bool operator==(const FFieldParticles&, const FFieldParticles&) = default;
};

// The most particles one emitter of a running effect holds. The count is a script operand, so a mod could
// ask for 32,767 particles in each of the 512 emitters, stepped every tick; the console's memory held far
// fewer than this, and an emitter asked for more spawns only these.
inline constexpr std::int32_t MaxParticlesPerEmitter = 4096;

// Every emitter of the set takes its defaults, with the owner value given.
void ResetParticleEmitters(std::array<FParticleEmitter, ParticleEmittersPerEffect>& emitters,
                           std::int16_t owner) noexcept;
// The first free slot runs a copy of the emitter set for the owner, with each emitter's particles
// zeroed (at most MaxParticlesPerEmitter); false when all 64 slots run.
bool SpawnParticleEffect(FFieldParticles& particles, std::int16_t owner);
// The slot stops and is free.
void StopParticleEffect(FFieldParticles& particles, std::int32_t slot) noexcept;
// Every running effect of the owner stops emitting; with `clearParticles` its particles vanish at their
// next step, else they finish their lives.
void StopParticleEffectsOf(FFieldParticles& particles, std::int16_t owner, bool clearParticles) noexcept;
// No particle of a running effect is drawn until the tick's step draws it again.
void ClearParticleFlags(FFieldParticles& particles) noexcept;

} // namespace Varnoth
