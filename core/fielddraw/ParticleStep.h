#pragma once

// The tick's particle step: each running effect's emitters count down their delays, spawn their dead
// particles while they emit, anchor the new ones to their owner (its position and heading, its actor
// record's transform or a joint of a gear) and move every living one; an effect whose emitters have
// nothing left to do stops. Random numbers come from the field's seed.

#include "core/base/Result.h"
#include "core/field/FieldParticles.h"

#include <cstdint>
#include <string_view>

namespace Varnoth
{

struct FFieldState;
class FFieldActorScript;

// Nothing while the screen holds a video-memory backup; else every running effect's step. A fault ends
// the step with "particle effect " i ": " and its text; the effect keeps running, with what the frame did
// before the fault. A spawn needs the owner's script state and the field's random seed: a field without
// one ends the step with "it spawns particles on a field without a random seed".
FOptionalError UpdateParticleOwners(FFieldState& field);

// The particle's spawn from its emitter by the owner's script state: its start delay (the running stagger
// of this frame grows by the emitter's), life, yaw, start point, direction and the emitter's values.
void SpawnParticle(FFieldState& field, const FParticleEmitter& emitter, const FFieldActorScript& owner,
                   FParticle& particle, std::int32_t& stagger);
// One frame of the particle: its start delay (its birth at the last count) or its move, colour and life.
FOptionalError StepParticle(FFieldState& field, FParticleEmitter& emitter, FParticle& particle);
// The birth: the anchor's point, rotation and scale; the velocity from the direction, the position.
FOptionalError PlaceNewParticle(FFieldState& field, FParticleEmitter& emitter, FParticle& particle);
// "particle effect " i ": " and the text.
FError FormatParticleFault(std::int32_t effect, std::string_view text);

} // namespace Varnoth
