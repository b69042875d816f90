/*
 * Keeps the particle effects' data from reset through spawn to stop. Emitters are set up in the
 * scratch set, and a spawn copies that set into a slot whose Running is 0, so later changes to the
 * scratch set leave running effects alone. Running alone decides whether a slot can be reused, and
 * the next spawn overwrites the emitters and particle lists left there.
 */
#include "core/field/FieldParticles.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The values every emitter takes at ParticleBegin, ParticleBeginEx and ParticlePreset.
FParticleEmitter DefaultEmitter(std::int16_t owner) noexcept
{
    // ParticleCount stays 0, so an emitter left at its defaults gets an empty particle list at the
    // spawn.
    FParticleEmitter e;
    e.EmitFrames = 128;
    // 8.0 in 4.12.
    e.Speed = 0x8000;
    e.Target = {0, -1000, 0};
    e.SpeedFactor = 1;
    e.AnchorScale = 2048;
    e.OwnerActor = owner;
    e.Stagger = 1;
    e.Lifetime = 28;
    e.StartScale = {456, 456, 456};
    e.ScaleStep = {32, 32, 32};
    e.StartColour = {128, 32, 0};
    e.ColourStep = {-4, -1, 0};
    return e;
}

} // namespace

void ResetParticleEmitters(std::array<FParticleEmitter, ParticleEmittersPerEffect>& emitters,
                           std::int16_t owner) noexcept
{
    emitters.fill(DefaultEmitter(owner));
}

bool SpawnParticleEffect(FFieldParticles& particles, std::int16_t owner)
{
    const auto free = std::find_if(particles.Effects.begin(), particles.Effects.end(),
                                   [](const FParticleEffect& effect) { return effect.Running == 0; });
    if (free == particles.Effects.end())
        return false;
    FParticleEffect& effect = *free;
    effect.Owner = owner;
    effect.Running = 1;
    effect.Emitters = particles.Emitters;
    for (std::size_t j = 0; j < effect.Emitters.size(); ++j)
    {
        // A negative count must become 0 before the cast to size_t, which would make it huge: -1
        // gives 0 and 32,767 gives 4,096. The emitter's own ParticleCount keeps the unclamped
        // value, so the list's size is the true count.
        const std::int32_t count =
            std::clamp<std::int32_t>(effect.Emitters[j].ParticleCount, 0, MaxParticlesPerEmitter);
        effect.Particles[j].assign(static_cast<std::size_t>(count), FParticle{});
    }
    return true;
}

void StopParticleEffect(FFieldParticles& particles, std::int32_t slot) noexcept
{
    if (slot < 0 || slot >= ParticleEffectSlots)
        return;
    FParticleEffect& effect = particles.Effects[static_cast<std::size_t>(slot)];
    effect.Running = 0;
    effect.Owner = -1;
}

// Running and Owner stay as they are, so the slot is not free for a spawn after this.
void StopParticleEffectsOf(FFieldParticles& particles, std::int16_t owner, bool clearParticles) noexcept
{
    for (FParticleEffect& effect : particles.Effects)
    {
        if (effect.Running == 0 || effect.Owner != owner)
            continue;
        // Emitter 0 is stopped even when its list is empty; the loop passes over the other empty
        // ones.
        effect.Emitters[0].Delay = 0;
        effect.Emitters[0].EmitFrames = 0;
        for (std::size_t j = 0; j < effect.Emitters.size(); ++j)
        {
            if (effect.Particles[j].empty())
                continue;
            effect.Emitters[j].EmitFrames = 0;
            if (clearParticles)
                for (FParticle& particle : effect.Particles[j])
                    particle.Life = 1;
        }
    }
}

void ClearParticleFlags(FFieldParticles& particles) noexcept
{
    for (FParticleEffect& effect : particles.Effects)
    {
        if (effect.Running == 0)
            continue;
        for (std::vector<FParticle>& list : effect.Particles)
            for (FParticle& particle : list)
                particle.Drawn = 0;
    }
}

} // namespace Varnoth
