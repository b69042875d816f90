/*
 * Drives the field script's particle opcodes through a real field state and checks the pc, the
 * fault, the run budget and the particle data they leave behind. The opcodes share one scratch
 * effect in the field's particles: a begin opcode resets its emitters, ParticleEmitter picks one
 * by index, the value opcodes write to the picked one, and ParticleSpawn copies the result into an
 * effect slot. Each test assembles its code into a runner, prepares that shared state, runs, and
 * compares. Emitters are first filled with marker values, so that a write to the wrong field or
 * the wrong emitter shows up as a difference.
 */
#include "core/field/FieldParticles.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "core/fieldscript/FieldScriptRun.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;
using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;
using FEmitters = std::array<FParticleEmitter, ParticleEmittersPerEffect>;

// Variable 0x60 is unsigned; the others are signed.
constexpr std::uint16_t UnsignedVariable = 0x60;
// The running actor.
constexpr std::int32_t Actor = 2;

// Actor 2 of four running the code from offset 0 after the map's init.
struct FParticleRunner
{
    // The code is assembled before the field is built, and the last argument names the variables
    // that read as unsigned. The three assignments stand in for what would otherwise select actor
    // 2 and finish the map's init; they need the built state, hence the constructor body.
    explicit FParticleRunner(const Support::FScriptAssembler& code)
        : Field(4, Assemble(code), {}, {UnsignedVariable})
    {
        State().CurrentActor = Actor;
        // The pointer leads into the state held by Field, so it is good only as long as this
        // runner's field lives.
        State().CurrentScript = &Script();
        State().InitScriptsDone = true;
    }
    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script() { return Field.State->ActorScripts[Actor]; }
    // A live reference into the state: tests can take it before Run and read the outcome through
    // it afterwards.
    FFieldParticles& Particles() { return Field.State->Particles; }
    std::uint16_t Pc() { return Script().Pc(); }
    // Script addresses count bytes while the array holds 16-bit words, so 0x40 is element 32. The
    // reference lets tests set a variable by its raw bits; whether 0xFFFF then reads as -1 or
    // 65,535 depends on the variable's signedness and on the opcode.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    // One run with the budget given; the pc of the fault, or none.
    std::optional<std::uint16_t> Run(std::int32_t budget = 1)
    {
        // The default budget of 1 is enough for a single instruction under test. A particle opcode
        // raises it while running, so the Hangs after the instruction are reached too.
        return State().RunCurrentActorScript(budget);
    }

    Support::FFieldStateFixture Field;
};

// An emitter with every field set off its defaults, so that a field written shows.
FParticleEmitter MarkedEmitter()
{
    // The values differ from field to field, so two swapped fields cannot cancel out in a
    // comparison.
    FParticleEmitter e;
    e.Word0 = 11;
    e.Delay = 12;
    e.EmitFrames = 13;
    e.ParticleCount = 14;
    e.Speed = 0x12345678;
    e.Start = {21, 22, 23};
    e.Target = {24, 25, 26};
    e.Acceleration = {31, 32, 33};
    e.SpeedFactor = 41;
    e.Spread = 42;
    e.TargetSpread = 43;
    // Two bits are set beforehand to tell adding from replacing. ParticleSpawnShape 1 adds to them
    // (0x05 becomes 0x85) and shape 2 likewise gives 0x45, while ParticleLife overwrites them.
    e.Flags = 0x05;
    for (std::size_t i = 0; i < e.FacingOffsets.size(); ++i)
        e.FacingOffsets[i] = static_cast<std::int16_t>(100 + i);
    e.AnchorScale = 51;
    e.OwnerActor = 52;
    e.Picture = 53;
    e.Stagger = 54;
    e.Lifetime = 55;
    e.StartScale = {61, 62, 63};
    e.ScaleStep = {64, 65, 66};
    e.StartColour = {71, 72, 73};
    e.ColourStep = {-74, 75, -76};
    e.GearSlot = 81;
    e.Joint = 82;
    e.FixedYaw = 83;
    return e;
}

FEmitters MarkedEmitters()
{
    FEmitters emitters;
    // The emitters are identical copies, so a test builds its expected array by changing just the
    // one emitter an opcode should touch.
    emitters.fill(MarkedEmitter());
    return emitters;
}

FEmitters DefaultEmitters(std::int16_t owner)
{
    FEmitters emitters;
    // The expected defaults come from ResetParticleEmitters itself. The tests therefore prove that
    // an opcode resets like this function, not what the default values are, and a change of those
    // defaults needs no change here.
    ResetParticleEmitters(emitters, owner);
    return emitters;
}

// Every slot runs, for actor 0.
void FillEverySlot(FFieldParticles& particles)
{
    for (FParticleEffect& effect : particles.Effects)
    {
        // Running is what makes a slot count as taken. Owner 0 differs from the running actor 2,
        // so a slot wrongly reused by a spawn would show its new owner.
        effect.Running = 1;
        effect.Owner = 0;
    }
}

// Every opcode on neutral input (emitter 0, operands 0) completes by its decoded length, except
// ParticlePreset 2, which stays on its opcode; each adds 4 to the run's budget.
TEST(FieldParticleOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthOrStays)
{
    // Name is separate from Mnemonic because ParticlePreset has three rows that behave
    // differently.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        bool Stays;
    };
    // A bare number is an operand written as it stands, such as the actor byte of ParticleBegin,
    // while Imm wraps a value operand that could also be given as a variable.
    const FCase cases[] = {
        {"ParticleBegin", "ParticleBegin", {0, Imm(0), Imm(0), Imm(0)}, false},
        {"ParticleBeginEx", "ParticleBeginEx", FOperands(4, Imm(0)), false},
        {"ParticleEmitter", "ParticleEmitter", FOperands(4, Imm(0)), false},
        {"ParticlePosition", "ParticlePosition", FOperands(6, Imm(0)), false},
        {"ParticleMotion", "ParticleMotion", FOperands(6, Imm(0)), false},
        {"ParticleBlend", "ParticleBlend", FOperands(3, Imm(0)), false},
        {"ParticleColor", "ParticleColor", FOperands(6, Imm(0)), false},
        {"ParticleLife", "ParticleLife", FOperands(5, Imm(0)), false},
        {"ParticleSize", "ParticleSize", FOperands(4, Imm(0)), false},
        {"ParticleSpawnShape", "ParticleSpawnShape", {Imm(0), 0, 0}, false},
        {"ParticleFacingOffsets", "ParticleFacingOffsets", FOperands(8, Imm(0)), false},
        {"ParticleFacingOffsets2", "ParticleFacingOffsets2", FOperands(8, Imm(0)), false},
        {"ParticleSpawn", "ParticleSpawn", {}, false},
        {"ParticleStop", "ParticleStop", {0}, false},
        {"ParticlePreset 0", "ParticlePreset", {0}, false},
        {"ParticlePreset 1", "ParticlePreset", {1, Imm(0), Imm(0), Imm(0)}, false},
        {"ParticlePreset 2", "ParticlePreset", {2}, true},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        const std::uint16_t length = DecodedLength(code);
        // A length of 0 would make the pc check below pass for an instruction that never moved, so
        // the test stops here instead.
        ASSERT_NE(length, 0) << c.Name;
        FParticleRunner runner(code);
        EXPECT_EQ(runner.Run(), std::nullopt) << c.Name;
        EXPECT_FALSE(runner.State().Fault.IsSet()) << c.Name << " " << int{runner.State().Fault.Kind};
        EXPECT_EQ(runner.Pc(), c.Stays ? 0 : length) << c.Name;
        EXPECT_FALSE(runner.State().Yield) << c.Name;
        // An opcode that stays is executed again and adds 4 each time, so its budget ends far
        // above 5; ParticlePresetTwoOrMoreNeverCompletes checks that sum.
        if (!c.Stays) // the run of 1 grew to 5: the instruction and four Hangs
        {
            EXPECT_EQ(runner.State().RunBudget, 5) << c.Name;
        }
    }
}

// Twelve particle instructions run in one frame's run of 8: each lets the run start 4 more.
TEST(FieldParticleOpcodesTest, AWholeEffectIsSetUpWithinOneFramesRun)
{
    // The order matters. ParticleBegin comes first because it resets the emitters, ParticleEmitter
    // then picks number 1 for the value opcodes, and ParticleSpawnShape follows ParticleLife
    // because the latter overwrites the flags and would drop the shape's bit.
    Support::FScriptAssembler code;
    code.Emit("ParticleBegin", {5, Imm(1), Imm(3), Imm(4)})
        .Emit("ParticleEmitter", {Imm(1), Imm(2), Imm(0), Imm(60)})
        .Emit("ParticlePosition", FOperands(6, Imm(1)))
        .Emit("ParticleMotion", FOperands(6, Imm(1)))
        .Emit("ParticleBlend", FOperands(3, Imm(1)))
        .Emit("ParticleColor", FOperands(6, Imm(1)))
        .Emit("ParticleLife", {Imm(1), Imm(20), Imm(3), Imm(0), Imm(0)})
        .Emit("ParticleSize", FOperands(4, Imm(1)))
        .Emit("ParticleSpawnShape", {Imm(1), 0, 0})
        .Emit("ParticleFacingOffsets", FOperands(8, Imm(1)))
        .Emit("ParticleFacingOffsets2", FOperands(8, Imm(1)))
        .Emit("ParticleSpawn")
        .Bind("end")
        .Emit("Hang");
    FParticleRunner runner(code);
    // Without the extra 4 per instruction, a budget of 8 would end the run before ParticleSpawn,
    // the twelfth instruction. With it the run reaches the Hang at "end" and stays there.
    ASSERT_EQ(runner.Run(FrameRunBudget), std::nullopt);
    EXPECT_EQ(runner.Pc(), code.LabelOffset("end"));
    // With no slot taken before, the spawn lands in slot 0.
    const FParticleEffect& effect = runner.Particles().Effects[0];
    ASSERT_EQ(effect.Running, 1);
    EXPECT_EQ(effect.Owner, Actor);
    const FParticleEmitter& e = effect.Emitters[1];
    // Two owners are involved: the effect belongs to the actor running the script (2), while the
    // emitter keeps the actor named by ParticleBegin (5).
    EXPECT_EQ(e.OwnerActor, 5);
    // ParticleLife writes 0 << 1 combined with the kind 1 << 4 = 0x10, then spawn shape 1 adds
    // 0x80, giving 0x90.
    EXPECT_EQ(e.Flags, 0x80 | (1 << 4)) << "the fixed radius and kind 1 in the anchor bits";
    // These are the last two operands of ParticleBegin, carried in ParamA and ParamB until
    // ParticleLife puts them into the emitter.
    EXPECT_EQ((std::array<std::int16_t, 2>{e.GearSlot, e.Joint}), (std::array<std::int16_t, 2>{3, 4}));
    // The second operand of ParticleEmitter, 2, is the particle count, and the spawn sizes the
    // emitter's particle list by it.
    EXPECT_EQ(effect.Particles[1].size(), 2u);
}

// ParticleBegin takes its actor byte as it is, 255 as 0; ParticleBeginEx keeps its owner value and only
// resets the emitters with 255 as 0. A kind above 3 (compared unsigned, so a negative one too) is kept,
// 0 to 3 go to the anchor bits.
TEST(FieldParticleOpcodesTest, BeginningAnEffectResetsTheEmittersAndNotesOwnerKindAndParameters)
{
    // Owner is the value kept for the effect and EmitterOwner the one the emitters are reset with.
    // They part only in the row "Ex owner 255", where 255 is kept but the emitters get 0.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::int32_t Owner;
        std::int16_t EmitterOwner;
        std::int32_t Kind;
        std::int32_t ParamA;
        std::int32_t ParamB;
    };
    constexpr std::uint16_t Minus1 = 0x40; // holds -1
    // A k of 0 to 3 is stored as k << 4, so 2 becomes 32 and 3 becomes 48, while 4 stays 4. Seen
    // as unsigned, -1 is far above 3 and so stays -1.
    const FCase cases[] = {
        {"k = 2", "ParticleBegin", {3, Imm(2), Imm(7), Imm(8)}, 3, 3, 32, 7, 8},
        {"k = 4", "ParticleBegin", {3, Imm(4), Imm(7), Imm(8)}, 3, 3, 4, 7, 8},
        {"k = 0", "ParticleBegin", {3, Imm(0), Imm(0), Imm(0)}, 3, 3, 0, 0, 0},
        {"k = 3", "ParticleBegin", {3, Imm(3), Imm(0), Imm(0)}, 3, 3, 48, 0, 0},
        {"k = -1", "ParticleBegin", {3, Var(Minus1), Var(Minus1), Imm(32767)}, 3, 3, -1, -1, 32767},
        {"actor 255", "ParticleBegin", {255, Imm(1), Imm(0), Imm(0)}, 0, 0, 16, 0, 0},
        {"actor 0", "ParticleBegin", {0, Imm(1), Imm(0), Imm(0)}, 0, 0, 16, 0, 0},
        {"Ex owner 7", "ParticleBeginEx", {Imm(7), Imm(2), Imm(5), Imm(6)}, 7, 7, 32, 5, 6},
        {"Ex owner 255", "ParticleBeginEx", {Imm(255), Imm(5), Imm(0), Imm(0)}, 255, 0, 5, 0, 0},
        {"Ex owner -1", "ParticleBeginEx", {Var(Minus1), Imm(1), Imm(0), Var(Minus1)}, -1, -1, 16, 0, -1},
    };
    for (const FCase& c : cases)
    {
        FParticleRunner runner(Instruction(c.Mnemonic, c.Operands));
        runner.Word(Minus1) = 0xFFFF;
        FFieldParticles& particles = runner.Particles();
        // Starting from marked emitters proves that the reset really rewrites them rather than
        // finding them at their defaults.
        particles.Emitters = MarkedEmitters();
        particles.EmitterIndex = 6;
        ASSERT_EQ(runner.Run(), std::nullopt) << c.Name;
        EXPECT_EQ(particles.Owner, c.Owner) << c.Name;
        EXPECT_EQ(particles.Kind, c.Kind) << c.Name;
        EXPECT_EQ(particles.ParamA, c.ParamA) << c.Name;
        EXPECT_EQ(particles.ParamB, c.ParamB) << c.Name;
        EXPECT_EQ(particles.Emitters, DefaultEmitters(c.EmitterOwner)) << c.Name;
        EXPECT_EQ(particles.EmitterIndex, 6) << c.Name << ": the emitter index is kept";
    }
}

// ParticleEmitter picks the emitter and starts it with (Delay, EmitFrames, ParticleCount) = (third,
// fourth, second); the other fields keep their values.
TEST(FieldParticleOpcodesTest, ParticleEmitterStartsThePickedEmitter)
{
    // The operands are the emitter index 3, the particle count 5, the delay 7 and the number of
    // emitting frames 32767.
    FParticleRunner runner(Instruction("ParticleEmitter", {Imm(3), Imm(5), Imm(7), Imm(32767)}));
    FFieldParticles& particles = runner.Particles();
    particles.Emitters = MarkedEmitters();
    particles.Owner = 0x10006; // a 32-bit owner keeps its low 16 bits
    ASSERT_EQ(runner.Run(), std::nullopt);
    // Ten bytes: a two-byte opcode and four two-byte operands.
    EXPECT_EQ(runner.Pc(), 10);
    EXPECT_EQ(particles.EmitterIndex, 3);
    FEmitters expected = MarkedEmitters();
    FParticleEmitter& e = expected[3];
    // Besides the three values from its operands, starting an emitter sets SpeedFactor to 1, takes
    // the owner from the effect and clears Word0, FixedYaw and the facing offsets. Speed, colours,
    // sizes and the rest keep their markers.
    e.SpeedFactor = 1;
    e.OwnerActor = 6;
    e.Word0 = 0;
    e.FixedYaw = 0;
    e.FacingOffsets.fill(0);
    e.Delay = 7;
    e.EmitFrames = 32767;
    e.ParticleCount = 5;
    // Comparing the whole array also proves that the seven emitters not picked were left alone.
    EXPECT_EQ(particles.Emitters, expected);
}

// ParticleEmitter keeps its index: 8 to 10 write nothing and complete, any other is fault 9 with the
// index (a variable read without its signedness: -1 is 65,535) and the pc stays on the second byte.
TEST(FieldParticleOpcodesTest, ParticleEmitterIndexesPastTheEightWriteNothingOrFault)
{
    // Index is what EmitterIndex must hold afterwards, in the faulting rows too. Fault is the
    // value reported with fault 9, or none where the opcode completes.
    struct FCase
    {
        FOperands Operands;
        std::int32_t Index;
        std::optional<std::int32_t> Fault;
    };
    constexpr std::uint16_t Minus1 = 0x40;
    // Emitters 0 to 7 exist. The rows cover both ends of the tolerated range above them, 8 and 10,
    // and 11 as the first index that faults.
    const FCase cases[] = {
        {{Imm(8), Imm(1), Imm(1), Imm(1)}, 8, std::nullopt},
        {{Imm(9), Imm(1), Imm(1), Imm(1)}, 9, std::nullopt},
        {{Imm(10), Imm(1), Imm(1), Imm(1)}, 10, std::nullopt},
        {{Imm(11), Imm(1), Imm(1), Imm(1)}, 11, 11},
        {{Var(Minus1), Imm(1), Imm(1), Imm(1)}, 65535, 65535},
    };
    for (const FCase& c : cases)
    {
        FParticleRunner runner(Instruction("ParticleEmitter", c.Operands));
        runner.Word(Minus1) = 0xFFFF;
        FFieldParticles& particles = runner.Particles();
        particles.Emitters = MarkedEmitters();
        // Two positions are involved in a fault: Run returns where the instruction starts, 0,
        // while the script's own pc has already moved to its second byte, 1.
        EXPECT_EQ(runner.Run(), c.Fault ? std::optional<std::uint16_t>{0} : std::nullopt) << c.Index;
        EXPECT_EQ(runner.State().Fault, (c.Fault ? FFieldScriptFault{9, *c.Fault} : FFieldScriptFault{}))
            << c.Index;
        EXPECT_EQ(runner.Pc(), c.Fault ? 1 : 10) << c.Index;
        // The index is stored before it is judged, so even a faulting one is left behind for later
        // opcodes.
        EXPECT_EQ(particles.EmitterIndex, c.Index);
        EXPECT_EQ(particles.Emitters, MarkedEmitters()) << c.Index;
    }
}

// Emitter 9 picked, the ParticleColor that follows writes nothing and raises no fault.
TEST(FieldParticleOpcodesTest, AValueOpcodeAfterEmitterNineWritesNothing)
{
    // Both instructions share one run, so ParticleColor works with the index 9 that
    // ParticleEmitter stored, not with one set by the test.
    Support::FScriptAssembler code;
    code.Emit("ParticleEmitter", {Imm(9), Imm(1), Imm(1), Imm(1)})
        .Emit("ParticleColor", FOperands(6, Imm(1)))
        .Bind("end")
        .Emit("Hang");
    FParticleRunner runner(code);
    runner.Particles().Emitters = MarkedEmitters();
    ASSERT_EQ(runner.Run(), std::nullopt);
    EXPECT_FALSE(runner.State().Fault.IsSet());
    EXPECT_EQ(runner.Pc(), code.LabelOffset("end"));
    EXPECT_EQ(runner.Particles().Emitters, MarkedEmitters());
}

// Every value opcode with the index 8, 9 or 10 completes and writes nothing; with 11 or a negative index
// (from a save state) it is fault 9 with the index and keeps its pc.
TEST(FieldParticleOpcodesTest, ValueOpcodesHonourTheEmitterIndex)
{
    struct FOpcode
    {
        const char* Mnemonic;
        FOperands Operands;
    };
    const FOpcode opcodes[] = {
        {"ParticlePosition", FOperands(6, Imm(1))},       {"ParticleMotion", FOperands(6, Imm(1))},
        {"ParticleBlend", FOperands(3, Imm(1))},          {"ParticleColor", FOperands(6, Imm(1))},
        {"ParticleLife", FOperands(5, Imm(1))},           {"ParticleSize", FOperands(4, Imm(1))},
        {"ParticleSpawnShape", {Imm(1), 0, 0}},           {"ParticleFacingOffsets", FOperands(8, Imm(1))},
        {"ParticleFacingOffsets2", FOperands(8, Imm(1))},
    };
    // 8 and 10 bound the tolerated range, 11 is the first to fault, and -1 and 0x7FFFFFFF are the
    // extremes that an unchecked use as an array index would turn into a wild access.
    const std::int32_t indexes[] = {8, 10, 11, -1, 0x7FFFFFFF};
    for (const FOpcode& opcode : opcodes)
        for (const std::int32_t index : indexes)
        {
            const Support::FScriptAssembler code = Instruction(opcode.Mnemonic, opcode.Operands);
            const bool faults = index < 0 || index > 10;
            FParticleRunner runner(code);
            FFieldParticles& particles = runner.Particles();
            particles.Emitters = MarkedEmitters();
            // Set directly because ParticleEmitter cannot leave a negative index: it reads a
            // variable's -1 as 65,535.
            particles.EmitterIndex = index;
            EXPECT_EQ(runner.Run(), faults ? std::optional<std::uint16_t>{0} : std::nullopt)
                << opcode.Mnemonic << " " << index;
            // The fault carries the index as the signed 32-bit value it is, so -1 is reported as
            // -1 here.
            EXPECT_EQ(runner.State().Fault, (faults ? FFieldScriptFault{9, index} : FFieldScriptFault{}))
                << opcode.Mnemonic << " " << index;
            EXPECT_EQ(runner.Pc(), faults ? 1 : DecodedLength(code)) << opcode.Mnemonic << " " << index;
            EXPECT_EQ(particles.Emitters, MarkedEmitters()) << opcode.Mnemonic << " " << index;
        }
}

// Each value opcode's words at their fields of emitter 5, the others kept. The words are raw: an oNN
// immediate whole, a variable's word without its signedness (so the 32-bit speed of -1 is 65,535).
TEST(FieldParticleOpcodesTest, ValueOpcodesWriteTheirWordsAtTheirFields)
{
    // Signed variables 0x40 = -1, 0x42 = 0x8001, 0x44 = 300; unsigned 0x60 = 0xFFFE.
    constexpr std::uint16_t Minus1 = 0x40;
    constexpr std::uint16_t High = 0x42;
    constexpr std::uint16_t Small = 0x44;
    // Expect turns a marked emitter into the one the opcode should leave, so each row states only
    // the fields that change. An empty function means that nothing may change.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::function<void(FParticleEmitter&)> Expect;
    };
    // Rows mix immediates and variables to show that both give the same raw word. In the rows for
    // ParticleSpawnShape, the two operands after the shape leave no trace in the emitter, whatever
    // they hold, and shapes other than 1 and 2 change nothing.
    const FCase cases[] = {
        {"position",
         "ParticlePosition",
         {Imm(1), Imm(-2), Var(Small), Imm(-4), Var(Minus1), Imm(-32768)},
         [](FParticleEmitter& e)
         {
             e.Start = {1, -2, 300};
             e.Target = {-4, -1, -32768};
         }},
        {"motion, speed -1",
         "ParticleMotion",
         {Imm(-1), Imm(2), Imm(-3), Var(Small), Imm(-5), Imm(6)},
         [](FParticleEmitter& e)
         {
             // The immediate's 16 bits 0xFFFF are widened to the 32-bit speed without a sign,
             // which gives 65,535.
             e.Speed = 65535;
             // The operands are not in the order of the fields' declaration: speed, three
             // acceleration words, then the two spreads.
             e.Acceleration = {2, -3, 300};
             e.Spread = -5;
             e.TargetSpread = 6;
         }},
        {"motion, speed of a signed variable",
         "ParticleMotion",
         {Var(Minus1), Imm(0), Imm(0), Imm(0), Var(High), Imm(0)},
         [](FParticleEmitter& e)
         {
             e.Speed = 65535;
             e.Acceleration = {0, 0, 0};
             // 0x8001 is 32,769, which as a signed 16-bit field reads 32,769 - 65,536 = -32,767.
             e.Spread = -32767;
             e.TargetSpread = 0;
         }},
        {"motion, speed of an unsigned variable",
         "ParticleMotion",
         {Var(UnsignedVariable), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0)},
         [](FParticleEmitter& e)
         {
             // The result has the same form as for the signed variable above, 0xFFFE = 65,534,
             // because the variable's signedness plays no part.
             e.Speed = 0xFFFE;
             e.Acceleration = {0, 0, 0};
             e.Spread = 0;
             e.TargetSpread = 0;
         }},
        {"blend: the second value's low byte goes into the byte after the flags",
         "ParticleBlend",
         {Imm(7), Imm(0x1FE), Imm(32767)},
         [](FParticleEmitter& e)
         {
             e.SpeedFactor = 7;
             e.FlagsHigh = 0xFE;
             e.FixedYaw = 32767;
         }},
        {"blend from variables",
         "ParticleBlend",
         {Var(Minus1), Var(High), Var(High)},
         [](FParticleEmitter& e)
         {
             e.SpeedFactor = -1;
             // Only the low byte of 0x8001 fits, so 0x01 remains, while FixedYaw takes the same
             // variable as a whole word.
             e.FlagsHigh = 0x01;
             e.FixedYaw = -32767;
         }},
        {"colours",
         "ParticleColor",
         {Imm(0x1FF), Imm(-1), Var(High), Imm(-16), Imm(0x17F), Var(Small)},
         [](FParticleEmitter& e)
         {
             // Each colour operand is cut to its low byte: 0x1FF and -1 both give 0xFF, and 0x8001
             // gives 0x01.
             e.StartColour = {0xFF, 0xFF, 0x01};
             // The steps are cut to a byte as well but read as signed: 0x17F becomes 0x7F = 127,
             // and 300 = 0x12C becomes 0x2C = 44.
             e.ColourStep = {-16, 127, 44};
         }},
        {"life",
         "ParticleLife",
         {Imm(2), Imm(40), Imm(6), Imm(1), Imm(0xC1)},
         [](FParticleEmitter& e)
         {
             // The operands come as stagger, lifetime, picture, then the two that build the flags.
             e.Picture = 6;
             e.Stagger = 2;
             e.Lifetime = 40;
             e.Flags = 0xA3; // (0xC1 << 1 = 0x182) OR 32 OR 1, the low byte
             // Not from the operands: the slot and joint are ParamA and ParamB, set to 3 and -7 in
             // the loop below, just as the 32 in the flags is the effect's kind.
             e.GearSlot = 3;
             e.Joint = -7;
         }},
        {"life from variables",
         "ParticleLife",
         {Var(Minus1), Var(Small), Var(High), Imm(0), Var(High)},
         [](FParticleEmitter& e)
         {
             e.Picture = -32767;
             e.Stagger = -1;
             e.Lifetime = 300;
             // 0x10002 OR 0x20 is 0x10022, whose low byte is 0x22. The marker 0x05 is gone, so the
             // old flags are replaced, not added to.
             e.Flags = 0x22; // (0x8001 << 1) OR 32
             e.GearSlot = 3;
             e.Joint = -7;
         }},
        {"size",
         "ParticleSize",
         {Imm(100), Var(Small), Imm(30), Imm(-40)},
         [](FParticleEmitter& e)
         {
             // The opcode has just two words for the start size and two for the step; the third
             // component of both becomes 0 instead of keeping its marker.
             e.StartScale = {100, 300, 0};
             e.ScaleStep = {30, -40, 0};
         }},
        {"spawn shape 1",
         "ParticleSpawnShape",
         {Imm(1), 0x1234, 0x5678},
         [](FParticleEmitter& e) { e.Flags = 0x85; }},
        {"spawn shape 2", "ParticleSpawnShape", {Imm(2), 0, 0}, [](FParticleEmitter& e) { e.Flags = 0x45; }},
        {"spawn shape 3", "ParticleSpawnShape", {Imm(3), 0, 0}, [](FParticleEmitter&) {}},
        {"spawn shape 0", "ParticleSpawnShape", {Imm(0), 0, 0}, [](FParticleEmitter&) {}},
        {"spawn shape -1", "ParticleSpawnShape", {Var(Minus1), 0, 0}, [](FParticleEmitter&) {}},
        {"facing offsets",
         "ParticleFacingOffsets",
         {Imm(1), Var(Small), Imm(-3), Imm(4), Imm(5), Var(Minus1), Imm(7), Var(High)},
         [](FParticleEmitter& e)
         {
             const std::array<std::int16_t, 8> words = {1, 300, -3, 4, 5, -1, 7, -32767};
             // This opcode fills the first eight offsets and ParticleFacingOffsets2 the next
             // eight, so together they set both halves without disturbing each other.
             std::copy(words.begin(), words.end(), e.FacingOffsets.begin());
         }},
        {"facing offsets 2",
         "ParticleFacingOffsets2",
         {Var(High), Imm(2), Imm(3), Imm(-4), Imm(5), Imm(6), Imm(7), Var(Small)},
         [](FParticleEmitter& e)
         {
             const std::array<std::int16_t, 8> words = {-32767, 2, 3, -4, 5, 6, 7, 300};
             std::copy(words.begin(), words.end(), e.FacingOffsets.begin() + 8);
         }},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        FParticleRunner runner(code);
        runner.Word(Minus1) = 0xFFFF;
        runner.Word(High) = 0x8001;
        runner.Word(Small) = 300;
        runner.Word(UnsignedVariable) = 0xFFFE;
        FFieldParticles& particles = runner.Particles();
        particles.Emitters = MarkedEmitters();
        particles.EmitterIndex = 5;
        // Stand in for an earlier ParticleBegin with k = 2. ParticleLife is the opcode whose rows
        // depend on these three values.
        particles.Kind = 32;
        particles.ParamA = 3;
        particles.ParamB = -7;
        ASSERT_EQ(runner.Run(), std::nullopt) << c.Name;
        EXPECT_FALSE(runner.State().Fault.IsSet()) << c.Name;
        EXPECT_EQ(runner.Pc(), DecodedLength(code)) << c.Name;
        FEmitters expected = MarkedEmitters();
        c.Expect(expected[5]);
        // Emitters are compared one by one so that a failure names the one that differs; only
        // number 5 may have changed.
        for (std::size_t j = 0; j < expected.size(); ++j)
            EXPECT_EQ(particles.Emitters[j], expected[j]) << c.Name << ": emitter " << j;
    }
}

// ParticleSpawn copies the scratch effect into the first free slot for the running actor, its lists
// capped at MaxParticlesPerEmitter; with every slot running, or while the field runs a script of its own
// after a menu, nothing is spawned and no fault raised. The pc advances in every case.
TEST(FieldParticleOpcodesTest, ParticleSpawnCopiesTheEffectIntoAFreeSlot)
{
    // Arrange changes the state just before the run, and Slot is where the effect must land.
    struct FCase
    {
        const char* Name;
        std::function<void(FFieldState&)> Arrange;
        std::optional<std::size_t> Slot; // none: nothing spawned
    };
    // A slot is free when its Running is 0. In "slot 0 ended" an owner is still noted from before,
    // yet the slot is used again.
    const FCase cases[] = {
        {"slots free", [](FFieldState&) {}, 0},
        {"slot 0 running", [](FFieldState& s) { s.Particles.Effects[0].Running = 1; }, 1},
        {"slot 0 ended", [](FFieldState& s) { s.Particles.Effects[0].Owner = 7; }, 0},
        {"every slot running", [](FFieldState& s) { FillEverySlot(s.Particles); }, std::nullopt},
        {"after a menu", [](FFieldState& s) { s.RunningAfterMenu = 1; }, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        FParticleRunner runner(Instruction("ParticleSpawn"));
        FFieldParticles& particles = runner.Particles();
        particles.Emitters = DefaultEmitters(9);
        // The three counts cover an ordinary size, one far above the cap and a negative one, which
        // must give an empty list.
        particles.Emitters[0].ParticleCount = 3;
        particles.Emitters[4].ParticleCount = 32767;
        particles.Emitters[6].ParticleCount = -2;
        c.Arrange(runner.State());
        // Taken after Arrange, so that the arranged changes do not count as differences. It is a
        // full copy, particle lists included.
        const auto before = std::make_unique<FFieldParticles>(particles);
        ASSERT_EQ(runner.Run(), std::nullopt) << c.Name;
        EXPECT_FALSE(runner.State().Fault.IsSet()) << c.Name;
        EXPECT_EQ(runner.Pc(), 2) << c.Name;
        if (!c.Slot)
        {
            // Not even the scratch effect or a slot's owner may change when the spawn is refused.
            EXPECT_EQ(particles, *before) << c.Name;
            continue;
        }
        for (std::size_t i = 0; i < particles.Effects.size(); ++i)
        {
            if (i != *c.Slot)
            {
                EXPECT_EQ(particles.Effects[i], before->Effects[i]) << c.Name << ": slot " << i;
            }
        }
        const FParticleEffect& effect = particles.Effects[*c.Slot];
        EXPECT_EQ(effect.Running, 1) << c.Name;
        EXPECT_EQ(effect.Owner, Actor) << c.Name;
        // The cap applies to the particle list alone: the copied emitter 4 still has its count of
        // 32767, and emitter 6 its -2.
        EXPECT_EQ(effect.Emitters, particles.Emitters) << c.Name;
        const std::array<std::size_t, 8> sizes = {3, 0, 0, 0, MaxParticlesPerEmitter, 0, 0, 0};
        for (std::size_t j = 0; j < sizes.size(); ++j)
            EXPECT_EQ(effect.Particles[j].size(), sizes[j]) << c.Name << ": emitter " << j;
    }
}

// ParticleStop stops the running actor's effects only: their first emitter's delay and frames and the
// frames of every emitter with particles become 0; b not 0 also gives their particles a life of 1.
TEST(FieldParticleOpcodesTest, ParticleStopStopsTheRunningActorsEffects)
{
    // 255 behaves like 1, so the operand is tested for not being 0 rather than compared with 1.
    for (const std::int32_t b : {0, 1, 255})
    {
        FParticleRunner runner(Instruction("ParticleStop", {b}));
        FFieldParticles& particles = runner.Particles();
        // Three spawns fill slots 0, 1 and 2 in turn. The other actor's effect sits in the middle,
        // so the opcode has to go on past a slot that is not its own.
        for (const std::int16_t owner : {std::int16_t{Actor}, std::int16_t{1}, std::int16_t{Actor}})
        {
            particles.Emitters = MarkedEmitters();
            ASSERT_TRUE(SpawnParticleEffect(particles, owner));
        }
        for (FParticleEffect& effect : particles.Effects)
            for (std::vector<FParticle>& list : effect.Particles)
                for (FParticle& particle : list)
                    particle.Life = 9;
        // Life was set to 9 above so that both outcomes can be told apart: 1 for ended particles,
        // 9 for untouched ones.
        ASSERT_EQ(runner.Run(), std::nullopt) << b;
        EXPECT_EQ(runner.Pc(), 3) << b;
        for (std::size_t slot = 0; slot < 3; ++slot)
        {
            const FParticleEffect& effect = particles.Effects[slot];
            const bool stopped = slot != 1;
            // Stopping does not free the slot: the effect goes on running with nothing more to
            // emit.
            EXPECT_EQ(effect.Running, 1) << b << " " << slot;
            EXPECT_EQ(effect.Emitters[0].Delay, stopped ? 0 : 12) << b << " " << slot;
            for (std::size_t j = 0; j < effect.Emitters.size(); ++j)
            {
                EXPECT_EQ(effect.Emitters[j].EmitFrames, stopped ? 0 : 13) << b << " " << slot << " " << j;
                // Guards the access to the first particle below; 14 is the marked particle count,
                // unchanged by the stop.
                ASSERT_EQ(effect.Particles[j].size(), 14u);
                EXPECT_EQ(effect.Particles[j][0].Life, stopped && b != 0 ? 1 : 9)
                    << b << " " << slot << " " << j;
            }
        }
    }
}

// ParticlePreset 1 makes the preset effect in the scratch effect for the running actor and spawns it:
// emitter 0 flags 20, mode 1, 0x1000 frames, 16 particles, joint 32 for n = 39 and 34 otherwise. The
// effect's owner, kind and parameters are kept; with every slot running nothing is spawned, silently.
TEST(FieldParticleOpcodesTest, ParticlePresetSpawnsThePresetEffect)
{
    // Joint is the value expected in emitter 0, and SlotsFull makes the spawn fail.
    struct FCase
    {
        const char* Name;
        FOperands Operands;
        std::int16_t Joint;
        bool SlotsFull;
    };
    constexpr std::uint16_t Holds39 = 0x40;
    // n is the second of the three values. The row "n = 40" has 39 in both others and still
    // expects 34, which shows that they do not decide the joint.
    const FCase cases[] = {
        {"n = 39", {1, Imm(0), Imm(39), Imm(0)}, 32, false},
        {"n = 39 from a variable", {1, Imm(5), Var(Holds39), Imm(6)}, 32, false},
        {"n = 38", {1, Imm(0), Imm(38), Imm(0)}, 34, false},
        {"n = 40", {1, Imm(39), Imm(40), Imm(39)}, 34, false},
        {"every slot running", {1, Imm(0), Imm(39), Imm(0)}, 32, true},
    };
    for (const FCase& c : cases)
    {
        FParticleRunner runner(Instruction("ParticlePreset", c.Operands));
        runner.Word(Holds39) = 39;
        FFieldParticles& particles = runner.Particles();
        particles.Emitters = MarkedEmitters();
        // Owner 6 is neither the running actor nor a default, so it would show up if the preset
        // took the emitters' owner from the effect or overwrote it.
        particles.Owner = 6;
        particles.Kind = 16;
        particles.ParamA = 7;
        particles.ParamB = 8;
        particles.EmitterIndex = 4;
        if (c.SlotsFull)
            FillEverySlot(particles);
        ASSERT_EQ(runner.Run(), std::nullopt) << c.Name;
        EXPECT_FALSE(runner.State().Fault.IsSet()) << c.Name;
        EXPECT_EQ(runner.Pc(), 8) << c.Name;
        // The preset discards the marked emitters: a reset for the running actor comes first and
        // only emitter 0 is then changed.
        FEmitters expected = DefaultEmitters(Actor);
        expected[0].Flags = 20;
        expected[0].GearSlot = 0;
        expected[0].Word0 = 1;
        expected[0].EmitFrames = 0x1000;
        expected[0].ParticleCount = 0x10;
        expected[0].Joint = c.Joint;
        // Checked before the split on SlotsFull, because the scratch effect is rebuilt even when
        // no slot can take it.
        EXPECT_EQ(particles.Emitters, expected) << c.Name;
        EXPECT_EQ((std::array<std::int32_t, 5>{particles.Owner, particles.Kind, particles.ParamA,
                                               particles.ParamB, particles.EmitterIndex}),
                  (std::array<std::int32_t, 5>{6, 16, 7, 8, 4}))
            << c.Name;
        const FParticleEffect& effect = particles.Effects[0];
        if (c.SlotsFull)
        {
            // Owner 0 is what FillEverySlot wrote, and the emitters are still those of a fresh
            // effect, so nothing was copied over the running slot.
            EXPECT_EQ(effect.Owner, 0) << c.Name;
            EXPECT_EQ(effect.Emitters, FParticleEffect{}.Emitters) << c.Name;
            continue;
        }
        EXPECT_EQ(effect.Running, 1) << c.Name;
        EXPECT_EQ(effect.Owner, Actor) << c.Name;
        EXPECT_EQ(effect.Emitters, expected) << c.Name;
        EXPECT_EQ(effect.Particles[0].size(), 16u) << c.Name;
        // Slot 1 stays empty, so the preset spawns one effect, not several.
        EXPECT_EQ(particles.Effects[1].Running, 0) << c.Name;
    }
}

// ParticlePreset with b of 2 or more never completes: it stays on its opcode run after run (each time
// adding 4 to the budget, so a run ends at the run's instruction cap) and changes nothing.
TEST(FieldParticleOpcodesTest, ParticlePresetTwoOrMoreNeverCompletes)
{
    for (const std::int32_t b : {2, 3, 255})
    {
        FParticleRunner runner(Instruction("ParticlePreset", {b}));
        FFieldParticles& particles = runner.Particles();
        particles.Emitters = MarkedEmitters();
        const auto before = std::make_unique<FFieldParticles>(particles);
        // The second run shows that the script resumes on the same opcode and that the budget
        // starts afresh instead of carrying over.
        for (int run = 0; run < 2; ++run)
        {
            ASSERT_EQ(runner.Run(FrameRunBudget), std::nullopt) << b;
            EXPECT_FALSE(runner.State().Fault.IsSet()) << b;
            EXPECT_EQ(runner.Pc(), 0) << b << " run " << run;
            // Each pass uses one instruction but adds 4, so the budget alone would never end the
            // run. The cap does, after RunInstructionCap passes, which leaves the starting budget
            // plus 4 for each pass.
            EXPECT_EQ(runner.State().RunBudget, FrameRunBudget + 4 * RunInstructionCap) << b;
        }
        EXPECT_EQ(particles, *before) << b;
    }
}

} // namespace
} // namespace Varnoth
