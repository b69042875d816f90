// The particle pass over particle effects from the input (fuzz/FieldParticlesInput.h gives its layout):
// running and stopped effects in any slots, with the decisions and anchors of an earlier frame, emitters
// of any count, flags, anchor scale and picture (in the table and past it either way), particle lists
// drawn or not at any place, turn and scale, under any view and picture table, with or without the gear
// performers. It reads nothing out of bounds and checks on every run:
// - the result is the failure of the first effect (by slot) drawn here whose emitter in use, with
//   particles, names a picture outside 0 to 20, in its words; else no error;
// - every quad belongs to a drawn particle of an emitter of an effect drawn here, in the order of slot,
//   emitter and particle, with its life, colour and whole-unit place, the CLUT word 0x3DD0, the page word
//   (960, 256) of 4-bit texels with its emitter's semi-transparency, and a depth of 1 to 4,095 (1 for an
//   emitter not sorted by depth);
// - a stopped effect's decision and anchor are cleared, a running effect's anchor stays and its decision
//   is the earlier one, or 1 when there was none;
// - a second pass over the same effects gives the same result and quads.

#include "fuzz/FieldParticlesInput.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/FieldDrawing.h"
#include "core/fielddraw/FieldPasses.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The slot whose emitter fails, and the text, of the first effect drawn here that names a picture past
// the table; the decisions are those the pass starts from.
struct FExpectedFault
{
    std::size_t Slot = ParticleEffectSlots;
    std::string Text;
};

FExpectedFault ExpectedFault(const FFieldParticles& particles, const std::array<std::uint8_t, 64>& decisions)
{
    for (std::size_t i = 0; i < particles.Effects.size(); ++i)
    {
        const FParticleEffect& effect = particles.Effects[i];
        if (effect.Running == 0 || (decisions[i] != 0 && decisions[i] != 1))
            continue;
        for (std::size_t v = 0; v < effect.Emitters.size(); ++v)
        {
            const FParticleEmitter& emitter = effect.Emitters[v];
            if (emitter.ParticleCount == 0 || effect.Particles[v].empty())
                continue;
            if (emitter.Picture < 0 || emitter.Picture > 20)
                return {i, "particle effect " + std::to_string(i) + " draws picture " +
                               std::to_string(emitter.Picture) + ", past the table the field reads it from"};
        }
    }
    return {};
}

void CheckQuads(const std::vector<FParticleQuad>& quads, const FFieldParticles& particles,
                const std::array<std::uint8_t, 64>& decisions)
{
    std::optional<std::uint32_t> last;
    for (const FParticleQuad& quad : quads)
    {
        Check(!last || quad.Id > *last);
        last = quad.Id;
        const std::size_t slot = quad.Id >> 20;
        const std::size_t v = (quad.Id >> 17) & 7;
        const std::size_t j = quad.Id & 0x1FFFF;
        Check(slot < particles.Effects.size());
        const FParticleEffect& effect = particles.Effects[slot];
        Check(effect.Running != 0 && decisions[slot] == 1);
        const FParticleEmitter& emitter = effect.Emitters[v];
        Check(emitter.ParticleCount != 0 && emitter.Picture >= 0 && emitter.Picture <= 20);
        Check(j < effect.Particles[v].size());
        const FParticle& particle = effect.Particles[v][j];
        Check(particle.Drawn != 0);
        Check(quad.Life == static_cast<std::uint16_t>(particle.Life) && quad.Colour == particle.Colour);
        for (std::size_t axis = 0; axis < 3; ++axis)
            Check(quad.Position[axis] == ShiftRightArithmetic(particle.Position[axis], 12));
        Check(quad.Clut == 0x3DD0);
        Check(quad.TexturePage == (((((emitter.FlagsHigh & 3) + 1) & 3) << 5) | 0x1F));
        Check(quad.Depth >= 1 && quad.Depth <= 4095);
        if ((emitter.Flags & 6) == 0)
            Check(quad.Depth == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The drawing and the state are large: made once, their particle members set for every run.
    static const auto drawing = std::make_unique<FFieldDrawing>(FFieldDrawingTables{}, nullptr, nullptr);
    static const auto state = std::make_unique<FFieldState>();
    static const auto frame = std::make_unique<FFieldFrameBuffer>();

    const FFieldParticlesFuzzInput input = ReadFieldParticlesFuzzInput(data, size);
    FFieldParticles& particles = state->Particles;
    ApplyFieldParticlesFuzzInput(input, particles, drawing->Tables.ParticlePictures);
    drawing->EnableGearPerformers(input.Performers ? 1 : 0);
    drawing->EffectDecisions.fill(0);
    drawing->EffectAnchors.fill({});
    for (const FFieldParticlesFuzzEffect& effect : input.Effects)
    {
        drawing->EffectDecisions[effect.Slot] = effect.Decision;
        drawing->EffectAnchors[effect.Slot] = effect.Anchor;
    }
    FFieldView view;
    view.DerivedViews[0] = input.View;
    view.Distance = input.Distance;

    const std::array<std::uint8_t, 64> decisionsBefore = drawing->EffectDecisions;
    const std::array<std::array<std::int32_t, 3>, 64> anchorsBefore = drawing->EffectAnchors;
    const FExpectedFault expected = ExpectedFault(particles, decisionsBefore);

    const FOptionalError fault = DrawParticles(*drawing, *state, view, *frame);
    Check(fault.has_value() == (expected.Slot < ParticleEffectSlots));
    if (fault)
        Check(fault->What() == expected.Text);
    // The pass stops at the failing effect: the slots after it keep what they had.
    for (std::size_t i = 0; i < particles.Effects.size(); ++i)
    {
        const std::uint8_t decision = drawing->EffectDecisions[i];
        const std::array<std::int32_t, 3>& anchor = drawing->EffectAnchors[i];
        if (i > expected.Slot)
            Check(decision == decisionsBefore[i] && anchor == anchorsBefore[i]);
        else if (particles.Effects[i].Running == 0)
            Check(decision == 0 && anchor == std::array<std::int32_t, 3>{});
        else
            Check(decision == (decisionsBefore[i] == 0 ? 1 : decisionsBefore[i]) &&
                  anchor == anchorsBefore[i]);
    }
    CheckQuads(frame->ParticleQuads, particles, drawing->EffectDecisions);

    const std::vector<FParticleQuad> first = frame->ParticleQuads;
    const FOptionalError again = DrawParticles(*drawing, *state, view, *frame);
    Check(again == fault);
    Check(frame->ParticleQuads == first);
    return 0;
}
