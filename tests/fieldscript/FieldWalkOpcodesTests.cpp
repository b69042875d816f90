/*
 * Runs the walk opcodes of the field script on a small fake field and checks their helpers for
 * length, direction, speed and resting facing. A walk stays on its opcode and yields until it
 * arrives or its time is up, then rests the actor and lets the script go on in the same run.
 * Between calls its state lives in the running slot's word (wait counter and walk phase) and in
 * the actor's walk start. The opcodes turn the actor but do not move it, so the tests place it by
 * hand between frames. FWalkField runs either one instruction with Step or a whole frame pass with
 * Frame.
 */
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/Sprite.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;

// A status flag, unlike the control flags below: it doubles the walk's step speed.
constexpr std::uint32_t GearActor = 0x2000;
constexpr std::uint32_t MoveModeOne = 0x8000;
constexpr std::uint32_t TowardLeader = 1u << 21;
constexpr std::uint32_t Walking = 1u << 22;
// The control flags that the end of a walk clears. Walking is not among them and stays set after
// the actor has come to rest.
constexpr std::uint32_t EndCleared = (1u << 11) | TowardLeader | (1u << 25);

// Actors on a field with the fake actor model system and the arctangent table: actor 0 runs the code
// (entry 1 at "main", or offset 0; entry 5 at "urgent" when the code binds it) and the others only stand
// there. Every actor has a sprite and stands at the origin.
struct FWalkField
{
    // Entries is static because it runs in the initializer of Field, before there is a usable
    // object. The models must be set up before the sprites are created from them. Passing false
    // for sprites leaves actor 0 without one, which a walk reports as a fault.
    explicit FWalkField(const Support::FScriptAssembler& code, std::uint32_t actors = 2, bool sprites = true)
        : Field(actors, Assemble(code), Entries(code))
    {
        Field.WithModels().WithArctangentTable();
        for (std::uint32_t actor = 1; actor < actors; ++actor)
            State().Actors[actor].Flags = 0; // out of the frame pass
        if (sprites)
            for (std::uint32_t actor = 0; actor < actors; ++actor)
            {
                FActorSpriteRequest request;
                request.Actor = static_cast<std::int32_t>(actor);
                Field.Models.CreateSprite(request);
            }
        // With the init scripts marked as done, the first Frame already runs the code at "main".
        State().InitScriptsDone = true;
    }
    static std::vector<FEventScriptEntry> Entries(const Support::FScriptAssembler& code)
    {
        // Code without a "main" label, such as a lone instruction, starts at offset 0. Entry 5 is
        // added when "urgent" is bound, so a test can start it by number.
        std::vector<FEventScriptEntry> entries{{0, 1, code.LabelOffset("main").value_or(0)}};
        if (const std::optional<std::uint16_t> urgent = code.LabelOffset("urgent"))
            entries.push_back({0, 5, *urgent});
        return entries;
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor = 0)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    FSprite& Sprite(std::int32_t actor = 0) { return *Field.Models.Sprite(actor); }
    // Takes the byte address that a script operand uses: 0x90 is word 0x48. There is no range
    // check, so it must stay below 2,048.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    // Positions are 16.16 fixed point, and multiplying keeps negative units exact. Axis 1, the
    // height, is left alone.
    void Place(std::int32_t actor, std::int32_t x, std::int32_t z)
    {
        Script(actor).SetPosition(0, x * 65536);
        Script(actor).SetPosition(2, z * 65536);
    }

    // One instruction of actor 0 from pc 0 in slot 0: the pc of the fault, or none.
    std::optional<std::uint16_t> Step()
    {
        // The run takes its actor and script from the state, not from arguments, so the two must
        // name the same actor.
        State().CurrentActor = 0;
        State().CurrentScript = &Script();
        return State().RunCurrentActorScript(1);
    }
    // One frame pass; the error's text, empty without one.
    std::string Frame()
    {
        const FOptionalError error = State().RunScriptsForFrame();
        return error ? std::string(error.ErrorText()) : std::string();
    }
    // Reads the counter bits alone, without the phase that shares the slot's word. An idle counter
    // is 0xFFFF, which tells a timed walk that it has yet to store its limit.
    std::uint16_t Counter(std::int32_t slot = 0)
    {
        return Script().SlotWord(slot) & SlotWordBits::WaitCounter;
    }
    // 0 means no walk has begun in the slot. In these tests WalkBy uses 1, WalkToActor 2 and
    // WalkDirectionTimed 3.
    std::uint32_t Phase(std::int32_t slot = 0)
    {
        return (Script().SlotWord(slot) & SlotWordBits::WalkPhase) >> WalkPhaseShift;
    }

    Support::FFieldStateFixture Field;
};

// The walk under test as actor 0's main loop, then variable 0x90 set once it goes on.
Support::FScriptAssembler MainWalk(const char* mnemonic, const FOperands& operands)
{
    Support::FScriptAssembler code;
    // Variable 0x90 stays 0 while the walk holds the pc, so it tells a walking frame from the one
    // that ends the walk. Hang keeps the script from running on past its code.
    code.Bind("main").Emit(mnemonic, operands).Emit("SetVar", {Var(0x90), Imm(1)}).Emit("Hang");
    return code;
}

// The expected length comes from the instruction decoder, so decoder and handlers must agree on
// operand sizes. A direction walk heads for a point far from its start and cannot arrive on the
// first call, so its case without a wait uses a limit of 0.
TEST(FieldWalkOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthOrWaits)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool Waits; // the pc stays on the opcode and the run yields
    };
    // Actor 0 at the origin, actor 1 at (100, 0): a walk to where the actor stands ends at once.
    const FCase cases[] = {
        {"WalkTo", {Imm(0), Imm(0)}, false},
        {"WalkTo", {Imm(100), Imm(0)}, true},
        {"WalkToTimed", {Imm(0), Imm(0), Imm(5)}, false},
        {"WalkToTimed", {Imm(100), Imm(0), Imm(5)}, true},
        {"WalkBy", {Imm(0), Imm(0)}, false},
        {"WalkBy", {Imm(0), Imm(-100)}, true},
        {"WalkByTimed", {Imm(0), Imm(0), Imm(5)}, false},
        {"WalkByTimed", {Imm(0), Imm(-100), Imm(5)}, true},
        {"WalkToActor", {251}, false},
        {"WalkToActor", {1}, true},
        {"WalkToActorTimed", {251, Imm(5)}, false},
        {"WalkToActorTimed", {1, Imm(5)}, true},
        {"WalkDirectionTimed", {Imm(0), Imm(0)}, false},
        {"WalkDirectionTimed", {Imm(0), Imm(5)}, true},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        const FBytes bytes = Assemble(code);
        const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(bytes, 0);
        ASSERT_TRUE(decoded.has_value()) << c.Mnemonic;
        FWalkField field(code);
        field.Place(1, 100, 0);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(field.Script().Pc(), c.Waits ? 0u : decoded->Length) << c.Mnemonic;
        // A walk that waits must yield, or the run would go on with the same opcode in the same
        // frame.
        EXPECT_EQ(field.State().Yield, c.Waits) << c.Mnemonic;
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Mnemonic << " " << int{field.State().Fault.Kind};
    }
}

// The length is the root of the sum of three squares, each from the low 16 bits taken as signed:
// 0x10003 counts as 3 and 0x20000 as 0, so with -4 the result is 5. The sum must fit in 31 bits.
// Two of -32,768 give 0x40000000 twice, 0x80000000, which is the smallest signed value and the
// fault's argument.
TEST(FieldWalkOpcodesTest, FieldVectorLengthFaultsOnlyPastTheLargestSum)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Dx, Dy, Dz;
        std::optional<std::int32_t> Length; // none: fault 8 with Sum
        std::int32_t Sum;
    };
    const FCase cases[] = {
        {"3, 4, 0", 3, 4, 0, 5, 0},
        {"the low 16 bits of each difference", 0x10003, -4, 0x20000, 5, 0},
        {"two of -32,768: exactly 0x7FFFFFFF + 1", -32768, -32768, 0, std::nullopt,
         std::numeric_limits<std::int32_t>::min()},
        {"0x18000 is -32,768", 0x18000, 0, -32768, std::nullopt, std::numeric_limits<std::int32_t>::min()},
        {"three of -32,768", -32768, -32768, -32768, std::nullopt, static_cast<std::int32_t>(0xC0000000u)},
    };
    for (const FCase& c : cases)
    {
        FWalkField field(Instruction("Hang", {}));
        EXPECT_EQ(field.State().FieldVectorLength(c.Dx, c.Dy, c.Dz), c.Length) << c.Name;
        EXPECT_EQ(field.State().Fault.Kind, c.Length ? 0 : 8) << c.Name;
        // For a case with a length, Sum is 0: the argument must be untouched as well as the kind.
        EXPECT_EQ(field.State().Fault.Argument, c.Sum) << c.Name;
    }
    // The largest sums below the limit (0x7FFF0001 and 0x7FFFFFE8) have a length: no fault.
    const std::array<std::array<std::int32_t, 3>, 2> largest{{{-32768, 32767, 0}, {-32768, 32766, 362}}};
    for (const std::array<std::int32_t, 3>& d : largest)
    {
        FWalkField field(Instruction("Hang", {}));
        EXPECT_TRUE(field.State().FieldVectorLength(d[0], d[1], d[2]).has_value()) << d[1];
        EXPECT_FALSE(field.State().Fault.IsSet()) << d[1];
    }
}

// A full turn is 4,096, and z runs against the angle. (100, 100) lies midway between +z at 3,072
// and +x at 4,096, so it is 3,584. A zero vector gives 0 rather than a fault.
TEST(FieldWalkOpcodesTest, DirectionToAlongTheFourAxes)
{
    struct FCase
    {
        std::int32_t Dx, Dz;
        std::uint16_t Heading;
    };
    // 0 along +x, 1,024 along -z, 2,048 along -x, 3,072 along +z.
    const FCase cases[] = {{5, 0, 0},    {0, -5, 1024},    {-5, 0, 2048},
                           {0, 5, 3072}, {100, 100, 3584}, {0, 0, 0}};
    FWalkField field(Instruction("Hang", {}));
    for (const FCase& c : cases)
        EXPECT_EQ(field.State().DirectionTo(c.Dx, c.Dz), c.Heading) << c.Dx << ", " << c.Dz;
}

// The step speed is 0x4000000 / Speed, or 0x8000000 / Speed with the gear flag, rounded down:
// 0x100 gives 0x40000 and 3 gives 0x1555555. A larger Speed thus means a slower walk. Speed 0
// skips the division and gives 0xFFFFFFFF with either status.
TEST(FieldWalkOpcodesTest, WalkStepSpeedAndFixedMagnitude)
{
    struct FCase
    {
        std::uint16_t Speed;
        std::uint32_t Status;
        std::uint32_t StepSpeed;
    };
    const FCase cases[] = {
        {0, 0, 0xFFFFFFFFu},         {0, GearActor, 0xFFFFFFFFu}, {0x100, 0, 0x40000},
        {0x100, GearActor, 0x80000}, {3, 0, 0x1555555},           {0xFFFF, GearActor | 0x1, 0x800},
    };
    FWalkField field(Instruction("Hang", {}));
    // WalkStepSpeed has no argument; it reads the speed and status of the current script.
    field.State().CurrentScript = &field.Script();
    for (const FCase& c : cases)
    {
        field.Script().SetSpeed(c.Speed);
        field.Script().SetStatusFlags(c.Status);
        EXPECT_EQ(field.State().WalkStepSpeed(), c.StepSpeed) << c.Speed << " " << c.Status;
    }
    // The magnitude of the low 16 bits taken as signed.
    EXPECT_EQ(FieldScript::FixedMagnitude(-1), 1);
    EXPECT_EQ(FieldScript::FixedMagnitude(0x1FFFF), 1);
    EXPECT_EQ(FieldScript::FixedMagnitude(0x10003), 3);
    EXPECT_EQ(FieldScript::FixedMagnitude(0), 0);
}

// BeginWalk is called again on later frames of the same walk, so it must do nothing once a phase
// is set. Otherwise the start would follow the actor and the target would drift ahead of it.
TEST(FieldWalkOpcodesTest, BeginWalkTakesTheStartOnlyWithoutAPhase)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t PhaseBefore;
        std::uint32_t PhaseAfter;
        std::array<std::int32_t, 3> Start; // WalkStart after
    };
    // Position (-2.5, 7.99998, 4660.34); WalkStart was (1, 2, 3).
    const FCase cases[] = {
        {"no phase: the phase and the integer parts", 0, 3, {-3, 7, 0x1234}},
        {"a phase set: nothing", 1, 1, {1, 2, 3}},
        {"phase 3 set: nothing", 3, 3, {1, 2, 3}},
    };
    for (const FCase& c : cases)
    {
        FFieldActorScript script;
        // A slot other than 0 shows that the phase goes to the running slot; slot 0 must stay
        // untouched.
        script.SetCurrentSlot(4);
        SetRunningWalkPhase(script, c.PhaseBefore);
        // The start rounds down, not toward zero: -2.5 becomes -3, while 7.99998 becomes 7.
        script.SetPosition(0, -(3 << 16) + 0x8000);
        script.SetPosition(1, (7 << 16) | 0xFFFF);
        script.SetPosition(2, 0x12345678);
        for (std::int32_t axis = 0; axis < 3; ++axis)
            script.SetWalkStart(axis, axis + 1);
        script.BeginWalk(3);
        EXPECT_EQ(script.SlotWord(4) & SlotWordBits::WalkPhase, c.PhaseAfter << WalkPhaseShift) << c.Name;
        EXPECT_EQ(script.SlotWord(0), 0u) << c.Name; // only the running slot's phase
        for (std::int32_t axis = 0; axis < 3; ++axis)
            EXPECT_EQ(script.WalkStart(axis), c.Start[static_cast<std::size_t>(axis)])
                << c.Name << " " << axis;
    }
}

// The resting facing is the current facing, or the saved one in move mode 1, with bit 15 set:
// 0x0456 gives 0x8456. A value that already has the bit keeps it, and the other control flags have
// no say, as the case with ~MoveModeOne shows.
TEST(FieldWalkOpcodesTest, RestingFacingInBothMoveModes)
{
    struct FCase
    {
        std::uint32_t ControlFlags;
        std::uint16_t Facing, SavedFacing;
        std::uint16_t Resting;
    };
    const FCase cases[] = {
        {0, 0x0456, 0x0123, 0x8456},
        {MoveModeOne, 0x0456, 0x0123, 0x8123},
        {MoveModeOne | Walking, 0x0456, 0x8123, 0x8123},
        {~MoveModeOne, 0x8456, 0x0123, 0x8456},
    };
    for (const FCase& c : cases)
    {
        FFieldActorScript script;
        script.SetFacing(c.Facing);
        script.SetSavedFacing(c.SavedFacing);
        EXPECT_EQ(script.RestingFacing(c.ControlFlags), c.Resting) << c.ControlFlags;
    }
}

TEST(FieldWalkOpcodesTest, AWalkToAPointTurnsEachFrameAndRestsOnArrival)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t ControlFlags;
        std::uint16_t Resting;
    };
    // The walk heads along -z (1,024); at rest the actor keeps that facing, or its saved one in move
    // mode 1.
    const FCase cases[] = {
        {"move mode 0", EndCleared, 0x8400},
        {"move mode 1", EndCleared | MoveModeOne, 0x8200},
    };
    for (const FCase& c : cases)
    {
        FWalkField field(MainWalk("WalkTo", {Imm(10), Imm(-60)}));
        FFieldActorScript& script = field.Script();
        field.Place(0, 10, 0);
        script.SetControlFlags(c.ControlFlags);
        // Differs from the walk's heading, so the result tells which of the two facings the actor
        // rests on.
        script.SetSavedFacing(0x0200);
        // The margin is 1 (Speed 0): the walk ends within 2 units.
        for (const std::int32_t z : {0, -57})
        {
            field.Place(0, 10, z);
            ASSERT_EQ(field.Frame(), "") << c.Name;
            EXPECT_EQ(field.Word(0x90), 0) << c.Name << " " << z;
            EXPECT_EQ(script.Heading(), 1024) << c.Name << " " << z;
            EXPECT_EQ(script.Facing(), 1024) << c.Name << " " << z;
            EXPECT_EQ(script.ControlFlags(), c.ControlFlags | Walking) << c.Name << " " << z;
            // The counter is set back to 0xFFFF on each call of the untimed walk, so it reads
            // 0xFFFE after both frames instead of running down.
            EXPECT_EQ(field.Counter(), 0xFFFE) << c.Name << " " << z; // reset to idle, then one frame less
        }
        EXPECT_EQ(field.Script().SlotPc(0), 0) << c.Name;
        field.Place(0, 10, -58);
        ASSERT_EQ(field.Frame(), "") << c.Name;
        EXPECT_EQ(field.Word(0x90), 1) << c.Name; // went on in the same run
        EXPECT_EQ(script.Heading(), c.Resting) << c.Name;
        EXPECT_EQ(script.Facing(), c.Resting) << c.Name;
        // The flags of EndCleared go together at the end, while Walking and the move mode stay.
        EXPECT_EQ(script.ControlFlags(), (c.ControlFlags & ~EndCleared) | Walking) << c.Name;
        EXPECT_EQ(field.Counter(), IdleWaitCounter) << c.Name;
        EXPECT_EQ(field.Phase(), 0u) << c.Name;
        EXPECT_EQ(script.Position(2), -58 * 65536) << c.Name; // the opcode never moves the actor
    }
}

// The first call stores the limit in the idle counter, and each frame spent walking takes one off.
// A limit of 3 leaves 2, 1 and 0 after three frames, and the fourth call finds 0 and ends. So a
// limit of N walks N frames, and the script goes on in frame N + 1.
TEST(FieldWalkOpcodesTest, ATimedWalkEndsOnTheCallThatFindsItsCounterAtZero)
{
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand Limit;
        std::uint16_t LimitVariable;         // the value of variable 0x80
        std::vector<std::uint16_t> Counters; // the slot's counter after each frame it walks
        std::uint16_t Facing;                // at the end
    };
    // Toward (0, -60) (heading 1,024) from the origin, never arriving. A limit that reads 0 turns the
    // actor toward the target; any other ends at rest.
    const FCase cases[] = {
        {"a limit of 0 only turns the actor", Imm(0), 0, {}, 1024},
        {"a variable holding 0", Var(0x80), 0, {}, 1024},
        {"a limit of 1", Imm(1), 0, {0}, 0x8400},
        {"a limit of 3", Imm(3), 0, {2, 1, 0}, 0x8400},
        {"a variable holding 2", Var(0x80), 2, {1, 0}, 0x8400},
    };
    for (const FCase& c : cases)
    {
        FWalkField field(MainWalk("WalkToTimed", {Imm(0), Imm(-60), c.Limit}));
        field.Word(0x80) = c.LimitVariable;
        // Neither expected result can come from this starting value, so the turn must be the
        // walk's doing. For a limit of 0 the loop below does not run and the single frame after it
        // does the turn.
        field.Script().SetFacing(0x0123);
        for (const std::uint16_t counter : c.Counters)
        {
            ASSERT_EQ(field.Frame(), "") << c.Name;
            EXPECT_EQ(field.Word(0x90), 0) << c.Name;
            EXPECT_EQ(field.Counter(), counter) << c.Name;
            EXPECT_EQ(field.Script().Facing(), 1024) << c.Name;
        }
        ASSERT_EQ(field.Frame(), "") << c.Name;
        EXPECT_EQ(field.Word(0x90), 1) << c.Name;
        // Bit 15 tells the two endings apart: 1024 is a plain turn toward the target, 0x8400 the
        // same facing at rest.
        EXPECT_EQ(field.Script().Heading(), c.Facing) << c.Name;
        EXPECT_EQ(field.Script().Facing(), c.Facing) << c.Name;
        EXPECT_EQ(field.Counter(), IdleWaitCounter) << c.Name;
        EXPECT_EQ(field.Script().Position(0), 0) << c.Name;
        EXPECT_EQ(field.Script().Position(2), 0) << c.Name;
    }
}

// The margin is twice the whole part of the sprite's 16.16 speed: 0x20000 is 2 units a step and
// gives 4. The walk ends at a distance of up to the margin plus 1, so 5 arrives and 6 does not.
// The speed -1 that Speed 0 leaves behind gives a margin of 1. An ordinary actor keeps a sprite
// speed that is not 0; a gear actor has it replaced.
TEST(FieldWalkOpcodesTest, TheArrivalMarginComesFromTheSpriteSpeed)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Speed;      // the script state's
        std::uint32_t Status;     // its status flags
        std::int32_t SpriteSpeed; // before
        std::int32_t SpeedAfter;
        std::int32_t Distance;
        bool Arrives;
    };
    const FCase cases[] = {
        {"Speed 0: 0xFFFFFFFF, margin 1", 0, 0, 0, -1, 2, true},
        {"Speed 0, one unit further", 0, 0, 0, -1, 3, false},
        {"a sprite without speed takes 0x4000000 / 256: margin 8", 0x100, 0, 0, 0x40000, 9, true},
        {"the same, one unit further", 0x100, 0, 0, 0x40000, 10, false},
        {"a sprite speed of its own stays: margin 4", 0x100, 0, 0x20000, 0x20000, 5, true},
        {"the same, one unit further", 0x100, 0, 0x20000, 0x20000, 6, false},
        {"a gear actor always takes 0x8000000 / 256: margin 16", 0x100, GearActor, 0x20000, 0x80000, 17,
         true},
        {"the same, one unit further", 0x100, GearActor, 0x20000, 0x80000, 18, false},
    };
    for (const FCase& c : cases)
    {
        // The target lies along -x, so an actor that does not arrive must face 2,048.
        FWalkField field(Instruction("WalkTo", {Imm(static_cast<std::int64_t>(-c.Distance)), Imm(0)}));
        field.Script().SetSpeed(c.Speed);
        field.Script().SetStatusFlags(c.Status);
        field.Sprite().Speed = c.SpriteSpeed;
        EXPECT_EQ(field.Step(), std::nullopt) << c.Name;
        // Holds for both outcomes: the speed is settled before the distance is judged, even when
        // the walk ends on this call.
        EXPECT_EQ(field.Sprite().Speed, c.SpeedAfter) << c.Name;
        EXPECT_EQ(field.Script().Pc(), c.Arrives ? 6u : 0u) << c.Name;
        // Arriving on the first call does not turn the actor: its facing of 0 just gets bit 15.
        EXPECT_EQ(field.Script().Facing(), c.Arrives ? 0x8000 : 2048) << c.Name;
    }
}

TEST(FieldWalkOpcodesTest, WalkByKeepsItsStartUntilTheWalkEnds)
{
    // From (10.5, 7): the start is (10, 7), the target (40, -33).
    FWalkField field(MainWalk("WalkBy", {Imm(30), Imm(-40)}));
    FFieldActorScript& script = field.Script();
    script.SetPosition(0, (10 << 16) | 0x8000);
    script.SetPosition(1, -(5 << 16));
    script.SetPosition(2, 7 << 16);
    ASSERT_EQ(field.Frame(), "");
    EXPECT_EQ(field.Phase(), 1u);
    EXPECT_EQ(script.WalkStart(0), 10);
    EXPECT_EQ(script.WalkStart(1), -5);
    EXPECT_EQ(script.WalkStart(2), 7);
    // Moved halfway: the target stays where the first call put it.
    field.Place(0, 25, -13);
    ASSERT_EQ(field.Frame(), "");
    EXPECT_EQ(script.WalkStart(0), 10);
    EXPECT_EQ(field.Word(0x90), 0);
    // One unit short of (40, -33), which ends the walk because the target did not move.
    field.Place(0, 39, -33);
    ASSERT_EQ(field.Frame(), "");
    EXPECT_EQ(field.Word(0x90), 1);
    EXPECT_EQ(field.Phase(), 0u);

    // A (0, 0) offset ends on its first call, at rest.
    FWalkField still(MainWalk("WalkBy", {Imm(0), Imm(0)}));
    still.Place(0, -7, 3);
    still.Script().SetFacing(0x0321);
    ASSERT_EQ(still.Frame(), "");
    EXPECT_EQ(still.Word(0x90), 1);
    // No turn toward a target at distance 0: the old facing 0x0321 gets the resting bit.
    EXPECT_EQ(still.Script().Facing(), 0x8321);
    // The start was taken even though the walk ended on the same call; the phase alone is reset.
    EXPECT_EQ(still.Script().WalkStart(0), -7);
    EXPECT_EQ(still.Script().WalkStart(2), 3);
    EXPECT_EQ(still.Phase(), 0u);
}

// The target is the start plus 4,096 units along the angle. From (5, -9), angle 0 gives (4101, -9)
// and angle 1,024 gives (5, -4105). Angles wrap at a full turn: 0x1400 is 5,120, so it heads like
// 1,024. The limit of 100 is long enough that these walks end by arrival, not by time.
TEST(FieldWalkOpcodesTest, WalkDirectionTimedHeadsFourThousandUnitsFromItsStart)
{
    struct FCase
    {
        std::int64_t Angle;
        std::uint16_t Heading;
        std::array<std::int32_t, 2> NearEnd; // 1 unit short of the target from the start (5, -9)
    };
    const FCase cases[] = {
        {0, 0, {4100, -9}},      {1024, 1024, {5, -4104}},   {2048, 2048, {-4090, -9}},
        {3072, 3072, {5, 4086}}, {0x1400, 1024, {5, -4104}},
    };
    for (const FCase& c : cases)
    {
        FWalkField field(MainWalk("WalkDirectionTimed", {Imm(c.Angle), Imm(100)}));
        field.Place(0, 5, -9);
        ASSERT_EQ(field.Frame(), "") << c.Angle;
        EXPECT_EQ(field.Script().Heading(), c.Heading) << c.Angle;
        EXPECT_EQ(field.Phase(), 3u) << c.Angle;
        EXPECT_EQ(field.Counter(), 99) << c.Angle;
        // Halfway there: the start stays, so the target does.
        field.Place(0, (5 + c.NearEnd[0]) / 2, (-9 + c.NearEnd[1]) / 2);
        ASSERT_EQ(field.Frame(), "") << c.Angle;
        EXPECT_EQ(field.Word(0x90), 0) << c.Angle;
        field.Place(0, c.NearEnd[0], c.NearEnd[1]);
        ASSERT_EQ(field.Frame(), "") << c.Angle;
        EXPECT_EQ(field.Word(0x90), 1) << c.Angle;
        EXPECT_EQ(field.Script().Facing(), c.Heading | 0x8000) << c.Angle;
    }
}

// The walk ends at the sum of both actors' collision reaches plus the margin and 1 more: 10 + 20 +
// 1 + 1 is 32. The flag toward the leader is set when the operand byte equals the leader's number.
// 255 resolves to actor 1 through party slot 0, yet it leaves the flag clear although actor 1
// leads.
TEST(FieldWalkOpcodesTest, WalkToActorStopsWithinBothReaches)
{
    struct FCase
    {
        const char* Name;
        std::int64_t Code;
        std::uint8_t PartySlot0;
        std::uint8_t Leader;
        bool TowardLeaderWhileWalking;
    };
    // The raw operand byte, not the actor it names, is compared with the leader.
    const FCase cases[] = {
        {"actor 1, the leader", 1, NoPartyMember, 1, true},
        {"actor 1, not the leader", 1, NoPartyMember, 0, false},
        {"party slot 0 holding the leader", 255, 1, 1, false},
    };
    for (const FCase& c : cases)
    {
        FWalkField field(MainWalk("WalkToActor", {c.Code}));
        field.State().PartyActors[0] = c.PartySlot0;
        field.State().LeaderActor = c.Leader;
        field.Script(0).SetCollisionSize(3, 10);
        field.Script(1).SetCollisionSize(3, 20);
        field.Place(1, 40, 0);
        // Rounded up, the target would be at 41, and the arrival at x 8 below would be 33 units
        // away and still walking.
        field.Script(1).SetPosition(0, (40 << 16) | 0xFFFF); // its integer part counts
        // Reach 30 and margin 1: within 32 units (40 and 36 are not).
        for (const std::int32_t x : {0, 4})
        {
            field.Place(0, x, 0);
            ASSERT_EQ(field.Frame(), "") << c.Name;
            EXPECT_EQ(field.Word(0x90), 0) << c.Name << " " << x;
            EXPECT_EQ(field.Script().Heading(), 0) << c.Name << " " << x;
            EXPECT_EQ((field.Script().ControlFlags() & TowardLeader) != 0, c.TowardLeaderWhileWalking)
                << c.Name;
            EXPECT_EQ(field.Phase(), 2u) << c.Name;
        }
        field.Place(0, 8, 0);
        ASSERT_EQ(field.Frame(), "") << c.Name;
        EXPECT_EQ(field.Word(0x90), 1) << c.Name;
        // The flag toward the leader is gone whether or not the walk had set it.
        EXPECT_EQ(field.Script().ControlFlags(), Walking) << c.Name;
        EXPECT_EQ(field.Script().Facing(), 0x8000) << c.Name;
    }
}

// This is not an arrival: the pc moves past the instruction, but no flag is cleared, no resting
// bit is set and no turn is made. The codes 253 to 255 name party slots, which this test leaves
// unfilled.
TEST(FieldWalkOpcodesTest, WalkingToAnEmptyPartySlotGoesOnWithoutTouchingTheActor)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        std::uint16_t Length;
    };
    const FCase cases[] = {
        {"WalkToActor", {255}, 2}, {"WalkToActor", {253}, 2}, {"WalkToActorTimed", {254, Imm(5)}, 4}};
    for (const FCase& c : cases)
    {
        FWalkField field(Instruction(c.Mnemonic, c.Operands));
        FFieldActorScript& script = field.Script();
        // An ordinary end of a walk would clear these flags, so finding them unchanged shows that
        // the end step was skipped.
        script.SetControlFlags(EndCleared);
        script.SetHeading(0x0111);
        script.SetFacing(0x0222);
        field.Place(0, 3, 4);
        EXPECT_EQ(field.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(script.Pc(), c.Length) << c.Mnemonic;
        EXPECT_FALSE(field.State().Yield) << c.Mnemonic;
        EXPECT_EQ(script.ControlFlags(), EndCleared) << c.Mnemonic;
        EXPECT_EQ(script.Heading(), 0x0111) << c.Mnemonic;
        EXPECT_EQ(script.Facing(), 0x0222) << c.Mnemonic;
        EXPECT_EQ(script.Position(0), 3 * 65536) << c.Mnemonic;
        // The slot's walk is over: a walk that follows takes its own phase and latches its own limit.
        EXPECT_EQ(field.Phase(), 0u) << c.Mnemonic;
        // An idle counter is what makes the next timed walk store its own limit.
        EXPECT_EQ(script.SlotWord(script.CurrentSlot()) & 0xFFFF, 0xFFFFu) << c.Mnemonic;
    }
}

// A fault must leave the pc on the instruction that caused it, and Step returns that pc. The limit
// past the variables belongs to a walk to where the actor already stands, so the limit is read
// even when the walk would end at once. Only actors 0 and 1 exist, which makes 2 the first number
// without a script state.
TEST(FieldWalkOpcodesTest, FaultsLeaveThePcOnTheInstruction)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        bool Sprite;
        std::uint8_t Kind;
        std::int32_t Argument;
    };
    const FCase cases[] = {
        {"no sprite", "WalkTo", {Imm(5), Imm(0)}, false, 23, 0},
        {"an actor without a script state", "WalkToActor", {9}, true, 3, 9},
        {"the timed form of it", "WalkToActorTimed", {2, Imm(4)}, true, 3, 2},
        {"a distance past the sums",
         "WalkTo",
         {Imm(-32768), Imm(-32768)},
         true,
         8,
         std::numeric_limits<std::int32_t>::min()},
        {"a variable past the variables", "WalkBy", {Var(0x1000), Imm(0)}, true, 4, 0x1000},
        {"a limit past the variables", "WalkToTimed", {Imm(0), Imm(0), Var(0x1002)}, true, 4, 0x1002},
        {"an angle past the variables", "WalkDirectionTimed", {Var(0x7FFE), Imm(3)}, true, 4, 0x7FFE},
    };
    for (const FCase& c : cases)
    {
        // The third argument takes the sprites away for the one case that needs it.
        FWalkField field(Instruction(c.Mnemonic, c.Operands), 2, c.Sprite);
        EXPECT_EQ(field.Step(), std::optional<std::uint16_t>(0)) << c.Name;
        EXPECT_EQ(field.Script().Pc(), 0) << c.Name;
        EXPECT_EQ(field.State().Fault.Kind, c.Kind) << c.Name;
        EXPECT_EQ(field.State().Fault.Argument, c.Argument) << c.Name;
    }
}

TEST(FieldWalkOpcodesTest, ATimedWalkThatAnUrgentSlotInterruptsResumesWithItsCounter)
{
    // The main loop walks toward (0, -60) for 4 frames; after two of them an urgent script (level 2)
    // walks toward (60, 0) for 1 frame and ends. Each keeps its counter in its own slot.
    Support::FScriptAssembler code;
    code.Bind("main")
        .Emit("WalkToTimed", {Imm(0), Imm(-60), Imm(4)})
        .Emit("SetVar", {Var(0x90), Imm(1)})
        .Emit("Hang")
        .Bind("urgent")
        .Emit("WalkToTimed", {Imm(60), Imm(0), Imm(1)})
        .Emit("SetVar", {Var(0xA0), Imm(1)})
        .Emit("End");
    FWalkField field(code);
    struct FFrame
    {
        std::uint16_t MainCounter;
        std::uint16_t Heading;
        bool UrgentDone, MainDone;
    };
    // The main walk's counter goes from 4 to 2 in two frames. Frame 3 is the urgent walk's single
    // step, and frame 4 finds its counter at 0 and ends it. The main counter stays at 2 through
    // both, since the main slot does not run. It then counts 1 and 0, and frame 7 ends the walk:
    // four walking frames in total, despite the break.
    const FFrame frames[] = {
        {3, 1024, false, false}, {2, 1024, false, false},  // the main walk
        {2, 0, false, false},    {2, 0x8000, true, false}, // the urgent walk: one step, then at rest
        {1, 1024, true, false},  {0, 1024, true, false},   {IdleWaitCounter, 0x8400, true, true},
    };
    int frame = 0;
    for (const FFrame& f : frames)
    {
        ++frame;
        if (frame == 3)
        {
            // Entry 5 must be started before the frame runs, so that frame 3 already belongs to
            // the urgent walk.
            ASSERT_TRUE(field.State().StartActorScript(0, 5, 2));
        }
        ASSERT_EQ(field.Frame(), "") << frame;
        EXPECT_EQ(field.Counter(0), f.MainCounter) << frame;
        // The heading belongs to the actor, not to the slot, so the urgent walk overwrites it. The
        // main walk works it out again on each call and is back at 1,024 in frame 5.
        EXPECT_EQ(field.Script().Heading(), f.Heading) << frame;
        EXPECT_EQ(field.Word(0xA0), f.UrgentDone ? 1 : 0) << frame;
        EXPECT_EQ(field.Word(0x90), f.MainDone ? 1 : 0) << frame;
    }
    // The urgent slot is left idle as well, so a later timed walk there would start with its own
    // limit.
    EXPECT_EQ(field.Counter(1), IdleWaitCounter);
}

} // namespace
} // namespace Varnoth
