#pragma once

// The input of fuzz_field_particles, read by the target and written by the seed program: the particle
// pass's view, its picture table and the effects it draws, as save states, scripts and mods may leave
// them, and the drawing's decisions and anchors of an earlier frame.
//
//   0        bit 0 the gear performers present
//   the view's derived view 0: nine 16-bit matrix entries and three 32-bit translations; the distance
//   (32-bit)
//   the pictures given (a byte, at most 21; the others stay zero), each four corners (x, y) and four
//   texture points (u, v), every value signed 32-bit
//   the effects (a byte, at most 64), each: its slot (a byte, modulo 64; a later effect of the same slot
//   takes its place), running (a byte), the decision of an earlier frame (a byte, modulo 3), the anchor
//   (three signed 32-bit), the emitters given (a byte, bit v emitter v), each: particle count (16-bit),
//   flags and their high byte, anchor scale, owner actor and picture (16-bit each), the particles (a byte,
//   at most 64), each: drawn (a byte), life and yaw (16-bit), position (three 32-bit), scale (three
//   16-bit) and colour (three bytes)
// Every value is little-endian; an input that ends early is a run that stops there (what is left reads as
// zero).

#include "core/base/Bytes.h"
#include "core/field/FieldDrawingTables.h"
#include "core/field/FieldParticles.h"
#include "core/graphics/FixedTransform.h"
#include "fuzz/FuzzReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{

inline constexpr std::size_t FieldParticlesFuzzPictures = 21;
inline constexpr std::size_t FieldParticlesFuzzEffects = 64;
inline constexpr std::size_t FieldParticlesFuzzParticles = 64; // a list's most

struct FFieldParticlesFuzzParticle
{
    std::uint8_t Drawn = 0;
    std::int16_t Life = 0;
    std::int16_t Yaw = 0;
    std::array<std::int32_t, 3> Position{};
    std::array<std::int16_t, 3> Scale{};
    std::array<std::uint8_t, 3> Colour{};

    friend bool operator==(const FFieldParticlesFuzzParticle&, const FFieldParticlesFuzzParticle&) = default;
};

struct FFieldParticlesFuzzEmitter
{
    std::uint8_t Index = 0; // 0 to 7, rising within an effect
    std::int16_t ParticleCount = 0;
    std::uint8_t Flags = 0;
    std::uint8_t FlagsHigh = 0;
    std::int16_t AnchorScale = 0;
    std::int16_t OwnerActor = 0;
    std::int16_t Picture = 0;
    std::vector<FFieldParticlesFuzzParticle> Particles; // at most 64

    friend bool operator==(const FFieldParticlesFuzzEmitter&, const FFieldParticlesFuzzEmitter&) = default;
};

struct FFieldParticlesFuzzEffect
{
    std::uint8_t Slot = 0; // 0 to 63
    std::uint8_t Running = 0;
    std::uint8_t Decision = 0; // 0 to 2
    std::array<std::int32_t, 3> Anchor{};
    std::vector<FFieldParticlesFuzzEmitter> Emitters;

    friend bool operator==(const FFieldParticlesFuzzEffect&, const FFieldParticlesFuzzEffect&) = default;
};

struct FFieldParticlesFuzzInput
{
    bool Performers = false;
    FFixedTransform View;
    std::int32_t Distance = 0;
    std::vector<FParticlePicture> Pictures;         // at most 21
    std::vector<FFieldParticlesFuzzEffect> Effects; // at most 64

    friend bool operator==(const FFieldParticlesFuzzInput&, const FFieldParticlesFuzzInput&) = default;
};

inline FFieldParticlesFuzzInput ReadFieldParticlesFuzzInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    const auto signed16 = [&in] { return static_cast<std::int16_t>(in.Word()); };
    FFieldParticlesFuzzInput input;
    input.Performers = (in.Byte() & 1) != 0;
    for (std::int16_t& entry : input.View.Matrix)
        entry = signed16();
    input.View.Translation = {in.Signed(), in.Signed(), in.Signed()};
    input.Distance = in.Signed();

    const std::uint32_t pictures = in.Byte();
    for (std::uint32_t k = 0; k < pictures && k < FieldParticlesFuzzPictures && !in.Empty(); ++k)
    {
        FParticlePicture& picture = input.Pictures.emplace_back();
        for (std::array<std::int32_t, 2>& corner : picture.Corners)
            corner = {in.Signed(), in.Signed()};
        for (std::array<std::int32_t, 2>& point : picture.TexturePoints)
            point = {in.Signed(), in.Signed()};
    }

    const std::uint32_t effects = in.Byte();
    for (std::uint32_t e = 0; e < effects && e < FieldParticlesFuzzEffects && !in.Empty(); ++e)
    {
        FFieldParticlesFuzzEffect& effect = input.Effects.emplace_back();
        effect.Slot = static_cast<std::uint8_t>(in.Byte() % ParticleEffectSlots);
        effect.Running = static_cast<std::uint8_t>(in.Byte());
        effect.Decision = static_cast<std::uint8_t>(in.Byte() % 3);
        effect.Anchor = {in.Signed(), in.Signed(), in.Signed()};
        const std::uint32_t given = in.Byte();
        for (std::uint8_t v = 0; v < ParticleEmittersPerEffect; ++v)
        {
            if (((given >> v) & 1) == 0)
                continue;
            FFieldParticlesFuzzEmitter& emitter = effect.Emitters.emplace_back();
            emitter.Index = v;
            emitter.ParticleCount = signed16();
            emitter.Flags = static_cast<std::uint8_t>(in.Byte());
            emitter.FlagsHigh = static_cast<std::uint8_t>(in.Byte());
            emitter.AnchorScale = signed16();
            emitter.OwnerActor = signed16();
            emitter.Picture = signed16();
            const std::uint32_t particles = in.Byte();
            for (std::uint32_t j = 0; j < particles && j < FieldParticlesFuzzParticles && !in.Empty(); ++j)
            {
                FFieldParticlesFuzzParticle& particle = emitter.Particles.emplace_back();
                particle.Drawn = static_cast<std::uint8_t>(in.Byte());
                particle.Life = signed16();
                particle.Yaw = signed16();
                particle.Position = {in.Signed(), in.Signed(), in.Signed()};
                particle.Scale = {signed16(), signed16(), signed16()};
                particle.Colour = {static_cast<std::uint8_t>(in.Byte()), static_cast<std::uint8_t>(in.Byte()),
                                   static_cast<std::uint8_t>(in.Byte())};
            }
        }
    }
    return input;
}

// The bytes that read back as the input (at most 21 pictures, 64 effects of slots 0 to 63 and decisions 0
// to 2, emitters of rising indexes 0 to 7, 64 particles an emitter).
inline FBytes WriteFieldParticlesFuzzInput(const FFieldParticlesFuzzInput& input)
{
    FBytes out;
    const auto word = [&out](std::int32_t value) { AppendU16Le(out, static_cast<std::uint16_t>(value)); };
    const auto long32 = [&out](std::int32_t value) { AppendU32Le(out, static_cast<std::uint32_t>(value)); };
    out.push_back(input.Performers ? 1 : 0);
    for (const std::int16_t entry : input.View.Matrix)
        word(entry);
    long32(input.View.Translation.X);
    long32(input.View.Translation.Y);
    long32(input.View.Translation.Z);
    long32(input.Distance);
    out.push_back(static_cast<std::uint8_t>(input.Pictures.size()));
    for (const FParticlePicture& picture : input.Pictures)
    {
        for (const std::array<std::int32_t, 2>& corner : picture.Corners)
            for (const std::int32_t value : corner)
                long32(value);
        for (const std::array<std::int32_t, 2>& point : picture.TexturePoints)
            for (const std::int32_t value : point)
                long32(value);
    }
    out.push_back(static_cast<std::uint8_t>(input.Effects.size()));
    for (const FFieldParticlesFuzzEffect& effect : input.Effects)
    {
        out.push_back(effect.Slot);
        out.push_back(effect.Running);
        out.push_back(effect.Decision);
        for (const std::int32_t value : effect.Anchor)
            long32(value);
        std::uint8_t given = 0;
        for (const FFieldParticlesFuzzEmitter& emitter : effect.Emitters)
            given = static_cast<std::uint8_t>(given | 1u << emitter.Index);
        out.push_back(given);
        for (const FFieldParticlesFuzzEmitter& emitter : effect.Emitters)
        {
            word(emitter.ParticleCount);
            out.push_back(emitter.Flags);
            out.push_back(emitter.FlagsHigh);
            word(emitter.AnchorScale);
            word(emitter.OwnerActor);
            word(emitter.Picture);
            out.push_back(static_cast<std::uint8_t>(emitter.Particles.size()));
            for (const FFieldParticlesFuzzParticle& particle : emitter.Particles)
            {
                out.push_back(particle.Drawn);
                word(particle.Life);
                word(particle.Yaw);
                for (const std::int32_t value : particle.Position)
                    long32(value);
                for (const std::int16_t value : particle.Scale)
                    word(value);
                out.insert(out.end(), particle.Colour.begin(), particle.Colour.end());
            }
        }
    }
    return out;
}

// The input's effects in the field's particles (every other slot free) and its pictures in the table.
inline void ApplyFieldParticlesFuzzInput(const FFieldParticlesFuzzInput& input, FFieldParticles& particles,
                                         std::array<FParticlePicture, 21>& pictures)
{
    particles = FFieldParticles{};
    pictures.fill(FParticlePicture{});
    for (std::size_t k = 0; k < input.Pictures.size() && k < pictures.size(); ++k)
        pictures[k] = input.Pictures[k];
    for (const FFieldParticlesFuzzEffect& given : input.Effects)
    {
        FParticleEffect& effect = particles.Effects[given.Slot % ParticleEffectSlots];
        effect = FParticleEffect{};
        effect.Running = given.Running;
        effect.Owner = given.Running != 0 ? 0 : -1;
        for (const FFieldParticlesFuzzEmitter& e : given.Emitters)
        {
            FParticleEmitter& emitter = effect.Emitters[e.Index % ParticleEmittersPerEffect];
            emitter.ParticleCount = e.ParticleCount;
            emitter.Flags = e.Flags;
            emitter.FlagsHigh = e.FlagsHigh;
            emitter.AnchorScale = e.AnchorScale;
            emitter.OwnerActor = e.OwnerActor;
            emitter.Picture = e.Picture;
            std::vector<FParticle>& list = effect.Particles[e.Index % ParticleEmittersPerEffect];
            for (const FFieldParticlesFuzzParticle& p : e.Particles)
            {
                FParticle& particle = list.emplace_back();
                particle.Alive = p.Drawn;
                particle.Drawn = p.Drawn;
                particle.Life = p.Life;
                particle.Yaw = p.Yaw;
                particle.Position = p.Position;
                particle.Scale = p.Scale;
                particle.Colour = p.Colour;
            }
        }
    }
}

} // namespace Varnoth
