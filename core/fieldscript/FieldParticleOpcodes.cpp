// Particle effects built in the field's scratch effect and spawned for actors.
//
// A script begins an effect (ParticleBegin, ParticleBeginEx: the eight emitters of the scratch effect
// take their defaults, and the owner, kind and two parameters are noted beside them), picks an emitter
// (ParticleEmitter) and fills its values one group an opcode, then spawns a copy of the effect into the
// first free of the 64 effect slots for the running actor (ParticleSpawn); ParticleStop stops the running
// actor's effects, and ParticlePreset makes a ready-made effect in one step. The field drawing steps and
// draws the spawned effects (core/field/FieldParticles.h).
//
// The value opcodes fill the emitter that EmitterIndex names: 0 to 7 an emitter; 8, 9 and 10 are
// accepted and write nothing (on the console they landed past the eight emitters); any other index is
// fault 9 with the index, the pc kept. Their operands are raw 16-bit words: an immediate whole (oNN
// operands) or its 15 bits (v operands), a variable's word without its signedness. Every particle opcode
// lets the run start 4 more instructions this frame, so that a script sets up a whole effect in one.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldParticles.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

#include <array>
#include <cstddef>
#include <optional>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

constexpr std::int32_t ParticleRunBudget = 4;
// The indexes past the eight emitters that a value opcode accepts and writes nowhere.
constexpr std::int32_t LastAcceptedEmitterIndex = 10;
// The owner value that the emitters' reset takes as actor 0.
constexpr std::int32_t NoOwner = 255;
// ParticleBegin's kinds 0 to 3 are anchor kinds, shifted into bits 4-5 of the emitters' flags.
constexpr std::uint32_t LastAnchorKind = 3;
constexpr unsigned AnchorKindShift = 4;
// ParticleSpawnShape's flags.
constexpr std::uint8_t FixedRadiusFlag = 0x80;
constexpr std::uint8_t SpreadInXOnlyFlag = 0x40;

// The preset effect of ParticlePreset 1 (emitter 0 over the defaults).
constexpr std::uint8_t PresetFlags = 20;
constexpr std::int16_t PresetMode = 1;
constexpr std::int16_t PresetEmitFrames = 0x1000;
constexpr std::int16_t PresetParticleCount = 0x10;
constexpr std::int32_t PresetSmallJointValue = 39;
constexpr std::int16_t PresetJointForSmall = 32;
constexpr std::int16_t PresetJoint = 34;

// An operand as its raw 16-bit word: with a flag mask an oNN operand (the whole word when the flag byte
// at flagOffset has the mask's bit), without one a v operand (the low 15 bits when bit 15 is set); else
// the variable's word without its signedness.
std::uint16_t RawOperand(FFieldState& state, std::uint32_t offset, std::uint8_t flagMask = 0,
                         std::uint32_t flagOffset = 0) noexcept
{
    const std::uint16_t word = OperandWord(state, offset);
    if (flagMask != 0 && (OperandByte(state, flagOffset) & flagMask) != 0)
        return word;
    if (flagMask == 0 && (word & 0x8000) != 0)
        return static_cast<std::uint16_t>(word & 0x7FFF);
    return static_cast<std::uint16_t>(ReadFieldVariable(state, word));
}

// The count v operands from offset 1, raw.
template <std::size_t Count> std::array<std::uint16_t, Count> RawValues(FFieldState& state) noexcept
{
    std::array<std::uint16_t, Count> words{};
    for (std::size_t i = 0; i < Count; ++i)
        words[i] = RawOperand(state, static_cast<std::uint32_t>(1 + 2 * i));
    return words;
}

// The count oNN operands from offset 1 (masks 0x80, 0x40 ... in order, the flag byte after them), raw.
template <std::size_t Count> std::array<std::uint16_t, Count> RawFlaggedValues(FFieldState& state) noexcept
{
    static_assert(Count <= 8);
    std::array<std::uint16_t, Count> words{};
    for (std::size_t i = 0; i < Count; ++i)
        words[i] =
            RawOperand(state, static_cast<std::uint32_t>(1 + 2 * i), static_cast<std::uint8_t>(0x80 >> i),
                       static_cast<std::uint32_t>(1 + 2 * Count));
    return words;
}

// The emitter a value opcode fills: null for the accepted indexes past the eight; none, with fault 9 (the
// index), for the others.
std::optional<FParticleEmitter*> FilledEmitter(FFieldState& state) noexcept
{
    const std::int32_t index = state.Particles.EmitterIndex;
    if (index < 0 || index > LastAcceptedEmitterIndex)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, index);
        return std::nullopt;
    }
    if (index >= ParticleEmittersPerEffect)
        return nullptr;
    return &state.Particles.Emitters[static_cast<std::size_t>(index)];
}

// The value opcodes' common course: the budget, the emitter (fault 9: the pc kept), the operands read,
// the emitter written when there is one, and the advance (the instruction's length less its prefix).
template <class TRead, class TWrite>
void FillEmitter(FFieldState& state, std::uint32_t advance, TRead read, TWrite write)
{
    ExtendRunBudget(state, ParticleRunBudget);
    const std::optional<FParticleEmitter*> emitter = FilledEmitter(state);
    if (!emitter)
        return;
    const auto words = read(state);
    if (*emitter != nullptr)
        write(**emitter, words);
    Advance(state, advance);
}

// The scratch effect begun for an owner value: the emitters take their defaults with it (255 as 0), the
// kind (0 to 3 shifted into the anchor bits) and the two parameters are noted.
void BeginEffect(FFieldState& state, std::int32_t owner, std::int32_t kind, std::int32_t paramA,
                 std::int32_t paramB) noexcept
{
    FFieldParticles& particles = state.Particles;
    particles.Owner = owner;
    ResetParticleEmitters(particles.Emitters, Wrap16(owner == NoOwner ? 0 : owner));
    particles.Kind = static_cast<std::uint32_t>(kind) > LastAnchorKind ? kind : kind << AnchorKindShift;
    particles.ParamA = paramA;
    particles.ParamB = paramB;
}

// ParticleBegin a v v v: the effect for the actor byte a as it is (255 counts as 0), kind k, parameters.
void ParticleBegin(FFieldState& state)
{
    ExtendRunBudget(state, ParticleRunBudget);
    const std::uint8_t actor = OperandByte(state, 1);
    const std::int32_t kind = OperandValue(state, 2);
    const std::int32_t paramA = OperandValue(state, 4);
    const std::int32_t paramB = OperandValue(state, 6);
    BeginEffect(state, actor == NoOwner ? 0 : actor, kind, paramA, paramB);
    Advance(state, 8);
}

// ParticleBeginEx v v v v: the same with the owner a value, kept as it is; only the emitters' reset takes
// 255 as 0.
void ParticleBeginEx(FFieldState& state)
{
    ExtendRunBudget(state, ParticleRunBudget);
    const std::int32_t owner = OperandValue(state, 1);
    const std::int32_t kind = OperandValue(state, 3);
    const std::int32_t paramA = OperandValue(state, 5);
    const std::int32_t paramB = OperandValue(state, 7);
    BeginEffect(state, owner, kind, paramA, paramB);
    Advance(state, 9);
}

// ParticleEmitter v v v v: picks emitter i (the first) and starts it: the speed factor 1, the effect's
// owner, mode 0, no fixed yaw, no facing offsets, and (Delay, EmitFrames, ParticleCount) = (third,
// fourth, second).
void ParticleEmitter(FFieldState& state)
{
    ExtendRunBudget(state, ParticleRunBudget);
    state.Particles.EmitterIndex = RawOperand(state, 1);
    const std::optional<FParticleEmitter*> emitter = FilledEmitter(state);
    if (!emitter)
        return;
    const std::uint16_t count = RawOperand(state, 3);
    const std::uint16_t delay = RawOperand(state, 5);
    const std::uint16_t frames = RawOperand(state, 7);
    if (FParticleEmitter* e = *emitter)
    {
        e->SpeedFactor = 1; // BlendMode
        e->OwnerActor = Wrap16(state.Particles.Owner);
        e->Word0 = 0;    // Mode
        e->FixedYaw = 0; // BlendValue
        e->FacingOffsets.fill(0);
        e->Delay = static_cast<std::int16_t>(delay);
        e->EmitFrames = static_cast<std::int16_t>(frames);
        e->ParticleCount = static_cast<std::int16_t>(count);
    }
    Advance(state, 9);
}

// ParticlePosition: Start and Target, three words each.
void ParticlePosition(FFieldState& state)
{
    FillEmitter(state, 14, RawFlaggedValues<6>,
                [](FParticleEmitter& e, const std::array<std::uint16_t, 6>& w)
                {
                    for (std::size_t i = 0; i < 3; ++i)
                    {
                        e.Start[i] = static_cast<std::int16_t>(w[i]);
                        e.Target[i] = static_cast<std::int16_t>(w[3 + i]);
                    }
                });
}

// ParticleMotion: the speed (its raw word, not sign-extended), the acceleration, the two spreads.
void ParticleMotion(FFieldState& state)
{
    FillEmitter(state, 14, RawFlaggedValues<6>,
                [](FParticleEmitter& e, const std::array<std::uint16_t, 6>& w)
                {
                    e.Speed = w[0]; // Emission
                    for (std::size_t i = 0; i < 3; ++i)
                        e.Acceleration[i] = static_cast<std::int16_t>(w[1 + i]); // MotionA
                    e.Spread = static_cast<std::int16_t>(w[4]);                  // MotionB
                    e.TargetSpread = static_cast<std::int16_t>(w[5]);
                });
}

// ParticleBlend v v v: the speed factor and the fixed yaw; the second value's low byte is ORed into the
// byte after the flags, whose low two bits pick the particles' semi-transparency mode.
void ParticleBlend(FFieldState& state)
{
    FillEmitter(state, 7, RawValues<3>,
                [](FParticleEmitter& e, const std::array<std::uint16_t, 3>& w)
                {
                    e.SpeedFactor = static_cast<std::int16_t>(w[0]); // BlendMode
                    e.FlagsHigh = static_cast<std::uint8_t>(e.FlagsHigh | (w[1] & 0xFF));
                    e.FixedYaw = static_cast<std::int16_t>(w[2]); // BlendValue
                });
}

// ParticleColor: the low bytes of the six words, the start colour and its step.
void ParticleColor(FFieldState& state)
{
    FillEmitter(state, 14, RawFlaggedValues<6>,
                [](FParticleEmitter& e, const std::array<std::uint16_t, 6>& w)
                {
                    for (std::size_t i = 0; i < 3; ++i)
                    {
                        e.StartColour[i] = static_cast<std::uint8_t>(w[i]);
                        e.ColourStep[i] = Wrap8(w[3 + i]);
                    }
                });
}

// ParticleLife v v v v v: (Picture, Stagger, Lifetime) = (third, first, second); the flags (fifth << 1)
// OR the effect's kind OR fourth, their low byte kept (an immediate fifth value counts with its bit 15,
// which the shift moves out of that byte); the effect's two parameters.
void ParticleLife(FFieldState& state)
{
    FillEmitter(state, 11, RawValues<5>,
                [&state](FParticleEmitter& e, const std::array<std::uint16_t, 5>& w)
                {
                    const FFieldParticles& particles = state.Particles;
                    e.Picture = static_cast<std::int16_t>(w[2]);
                    e.Stagger = static_cast<std::int16_t>(w[0]);
                    e.Lifetime = static_cast<std::int16_t>(w[1]);
                    e.Flags = static_cast<std::uint8_t>((std::uint32_t{w[4]} << 1) |
                                                        static_cast<std::uint32_t>(particles.Kind) | w[3]);
                    e.GearSlot = Wrap16(particles.ParamA); // ParamA
                    e.Joint = Wrap16(particles.ParamB);    // ParamB
                });
}

// ParticleSize: the start scale (first, second, 0) and its step (third, fourth, 0).
void ParticleSize(FFieldState& state)
{
    FillEmitter(state, 10, RawFlaggedValues<4>,
                [](FParticleEmitter& e, const std::array<std::uint16_t, 4>& w)
                {
                    e.StartScale = {static_cast<std::int16_t>(w[0]), static_cast<std::int16_t>(w[1]), 0};
                    e.ScaleStep = {static_cast<std::int16_t>(w[2]), static_cast<std::int16_t>(w[3]), 0};
                });
}

// ParticleSpawnShape v w w: value 1 adds the fixed radius, 2 the spread in x only; the words are not
// read.
void ParticleSpawnShape(FFieldState& state)
{
    FillEmitter(state, 7, RawValues<1>,
                [](FParticleEmitter& e, const std::array<std::uint16_t, 1>& w)
                {
                    if (w[0] == 1)
                        e.Flags = static_cast<std::uint8_t>(e.Flags | FixedRadiusFlag);
                    else if (w[0] == 2)
                        e.Flags = static_cast<std::uint8_t>(e.Flags | SpreadInXOnlyFlag);
                });
}

// ParticleFacingOffsets and ParticleFacingOffsets2: eight words of the facing offsets, from the first or
// the ninth.
template <std::size_t First> void ParticleFacingOffsets(FFieldState& state)
{
    FillEmitter(state, 18, RawFlaggedValues<8>,
                [](FParticleEmitter& e, const std::array<std::uint16_t, 8>& w)
                {
                    for (std::size_t i = 0; i < w.size(); ++i)
                        e.FacingOffsets[First + i] = static_cast<std::int16_t>(w[i]);
                });
}

// ParticleSpawn: a copy of the scratch effect runs for the running actor, unless the field runs a script
// of its own after a menu. With every slot running nothing happens, silently.
void ParticleSpawn(FFieldState& state)
{
    ExtendRunBudget(state, ParticleRunBudget);
    if (state.RunningAfterMenu == 0)
        static_cast<void>(SpawnParticleEffect(state.Particles, Wrap16(state.CurrentActor)));
    Advance(state, 1);
}

// ParticleStop b: the running actor's effects stop emitting; b not 0 also ends their particles.
void ParticleStop(FFieldState& state)
{
    ExtendRunBudget(state, ParticleRunBudget);
    StopParticleEffectsOf(state.Particles, Wrap16(state.CurrentActor), OperandByte(state, 1) != 0);
    Advance(state, 2);
}

// ParticlePreset b: 0 nothing; 1 (b v v v) the preset effect for the running actor, made in the scratch
// effect and spawned, its joint 32 when the middle value is 39 and 34 otherwise (the other two values are
// read and not used); any other b stays on the instruction for ever.
void ParticlePreset(FFieldState& state)
{
    ExtendRunBudget(state, ParticleRunBudget);
    switch (OperandByte(state, 1))
    {
    case 0:
        Advance(state, 2);
        return;
    case 1:
        break;
    default:
        return;
    }
    static_cast<void>(OperandValue(state, 2));
    const std::int32_t n = OperandValue(state, 4);
    static_cast<void>(OperandValue(state, 6));
    FFieldParticles& particles = state.Particles;
    const std::int16_t actor = Wrap16(state.CurrentActor);
    ResetParticleEmitters(particles.Emitters, actor);
    FParticleEmitter& e = particles.Emitters[0];
    e.Flags = PresetFlags;
    e.GearSlot = 0; // ParamA
    e.Word0 = PresetMode;
    e.EmitFrames = PresetEmitFrames;
    e.ParticleCount = PresetParticleCount;
    e.Joint = n == PresetSmallJointValue ? PresetJointForSmall : PresetJoint; // ParamB
    static_cast<void>(SpawnParticleEffect(particles, actor));
    Advance(state, 8);
}

} // namespace

void RegisterParticleOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xFE8F, &ParticleBegin);
    registry.Set(0xFEC2, &ParticleBeginEx);
    registry.Set(0xFE90, &ParticleEmitter);
    registry.Set(0xFE91, &ParticlePosition);
    registry.Set(0xFE92, &ParticleMotion);
    registry.Set(0xFEA5, &ParticleBlend);
    registry.Set(0xFE95, &ParticleColor);
    registry.Set(0xFE93, &ParticleLife);
    registry.Set(0xFE94, &ParticleSize);
    registry.Set(0xFEBD, &ParticleSpawnShape);
    registry.Set(0xFEC8, &ParticleFacingOffsets<0>);
    registry.Set(0xFEC9, &ParticleFacingOffsets<8>);
    registry.Set(0xFE96, &ParticleSpawn);
    registry.Set(0xFE97, &ParticleStop);
    registry.Set(0x73, &ParticlePreset);
}

} // namespace Varnoth
