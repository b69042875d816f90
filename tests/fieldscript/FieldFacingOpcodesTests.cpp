/*
 * Runs facing and turning opcodes of the field script on a small three-actor field and checks what
 * each one writes, where the pc ends and which fault it raises. Most tests are tables: a row
 * assembles one instruction, a fresh FTurnField fills the actors' words and the variables with
 * marker values, the row's inputs overwrite some of them, and Run executes the code as actor 0.
 * ExpectOutcome then checks fault and pc, and ExpectTurned checks all three actors, so a write to
 * the wrong actor fails as well. Inputs must be set between construction and Run, because the
 * constructor resets them. The two tests that chain several instructions check the state directly
 * instead.
 */
#include "core/fieldscript/FieldInstructionSet.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Fixed;
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;

// Every actor's words before an instruction, so that a write shows.
constexpr std::uint16_t HeadingBefore = 0x1111;
// The three words differ from each other, so an opcode that copies one into another shows. None
// has bit 0x8000, which the completed turns checked by ExpectTurned set, so no expected turn can
// equal a word left alone.
constexpr std::uint16_t FacingBefore = 0x1234;
constexpr std::uint16_t ShownBefore = 0x3333;
// GetFacing stores a code from 0 to 7 and the angle getters at most 0xFFF, so no stored result can
// be mistaken for this value.
constexpr std::uint16_t Untouched = 0xBEEF; // every variable word before
// Matches none of the actor indices 0 to 2, so ExpectTurned then demands that all three actors are
// unchanged.
constexpr std::int32_t NoTurn = -1;
// Lies outside the arguments that the tables expect. -1 would not do, since a Turn by a variable
// of -1 faults with the argument -1.
constexpr std::int32_t NoFault = -1000;
// Expected when an operand names an actor that the field does not have, such as 5 or 9 among
// three; the argument is that number.
constexpr EFieldFault Fault3 = EFieldFault::NoScriptState;
// Expected when a code, direction or party slot lies past its range, such as code 16 for Turn, 8
// for SetFacingCode or slot 3 for FacePartyMember.
constexpr EFieldFault Fault9 = EFieldFault::IndexPastTable;

// Three actors at the origin after the map's init, with the arctangent table; actor 0 runs the code from
// pc 0.
struct FTurnField
{
    // Field is declared before Code and so is built first: it has to assemble the parameter, as
    // the member Code does not exist yet at that point.
    explicit FTurnField(const Support::FScriptAssembler& code) : Field(3, Assemble(code), {}), Code(code)
    {
        // The turns toward another actor take their angle from this table; the turns by code do
        // not depend on positions.
        Field.WithArctangentTable();
        for (FFieldActorScript& script : State().ActorScripts)
        {
            script.SetHeading(HeadingBefore);
            script.SetFacing(FacingBefore);
            script.SetShownFacing(ShownBefore);
        }
        State().Variables.fill(Untouched);
        // With the init over, a turn leaves ShownFacing alone, which ExpectTurned relies on. A
        // test that wants the behaviour during the init clears this after construction.
        State().InitScriptsDone = true;
    }
    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    std::uint16_t Pc() { return Script(0).Pc(); }
    // Decodes only the instruction at pc 0, which must be a valid one. For code of several
    // instructions this is the length of the first, not of the whole.
    std::uint16_t Length() { return DecodeFieldInstruction(Assemble(Code), 0)->Length; }
    // Where the handler finds the pc: on the second byte of an FE opcode. A fault leaves it there.
    std::uint16_t HandlerPc() { return Assemble(Code).front() == 0xFE ? 1 : 0; }
    // Takes the script's byte address, while Variables is indexed by 16-bit words: 0x40 is word 32
    // and 0x42 word 33.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    void Place(std::int32_t actor, std::int32_t x, std::int32_t z)
    {
        // Sets axes 0 and 2 only. The height on axis 1 keeps its value, since the facing is worked
        // out from x and z alone.
        Script(actor).SetPosition(0, x);
        Script(actor).SetPosition(2, z);
    }
    // Actor 0's run from pc 0 under the budget; FaultPc is the pc the run reports a fault at.
    void Run(std::int32_t budget = 1)
    {
        // The running actor has to be selected before the call: opcodes without an actor operand
        // act on it, and the operand 251 resolves to it.
        State().CurrentActor = 0;
        State().CurrentScript = &Script(0);
        FaultPc = State().RunCurrentActorScript(budget);
    }
    // The fault's argument, or NoFault.
    std::int32_t FaultArgument() { return State().Fault.IsSet() ? State().Fault.Argument : NoFault; }

    Support::FFieldStateFixture Field;
    Support::FScriptAssembler Code;
    std::optional<std::uint16_t> FaultPc;
};

// The turned actor (NoTurn: none) faces `facing`, its Heading the same and its ShownFacing as before (the
// map's init is done); every other actor is as it was.
void ExpectTurned(FTurnField& field, std::int32_t turned, std::uint16_t facing, const std::string& name)
{
    // Goes through all three actors, not just the turned one, so that a turn applied to the wrong
    // actor or to two of them fails.
    for (std::int32_t actor = 0; actor < 3; ++actor)
    {
        const FFieldActorScript& script = field.Script(actor);
        const bool isTurned = actor == turned;
        EXPECT_EQ(script.Heading(), isTurned ? facing : HeadingBefore) << name << ", actor " << actor;
        EXPECT_EQ(script.Facing(), isTurned ? facing : FacingBefore) << name << ", actor " << actor;
        EXPECT_EQ(script.ShownFacing(), ShownBefore) << name << ", actor " << actor;
    }
}

// The instruction completed (pc past it, no fault) or faulted at its own pc with the kind and argument,
// the pc kept.
void ExpectOutcome(FTurnField& field, EFieldFault fault, std::int32_t argument, const std::string& name)
{
    // The state keeps the kind as a plain byte, hence the cast of the enum before comparing.
    EXPECT_EQ(field.State().Fault.Kind, static_cast<std::uint8_t>(fault)) << name;
    EXPECT_EQ(field.FaultArgument(), argument) << name;
    const bool faulted = fault != EFieldFault::None;
    // The run reports the start of the instruction, 0, even for an FE opcode whose own pc stays at
    // 1 after the fault. The two checks therefore differ on purpose.
    EXPECT_EQ(field.FaultPc, faulted ? std::optional<std::uint16_t>(0) : std::nullopt) << name;
    EXPECT_EQ(field.Pc(), faulted ? field.HandlerPc() : field.Length()) << name;
}

TEST(FieldFacingOpcodesTest, EveryOpcodeOnNeutralInputAdvancesByItsDecodedLength)
{
    // Operand 251 stands for the running actor. All actors share the origin here, so FaceActor,
    // FacePartyMember and TurnToActor also have to cope with a zero distance without a fault.
    const std::vector<std::pair<const char*, FOperands>> cases = {
        {"Turn", {Imm(2)}},
        {"TurnScreen", {Imm(0)}},
        {"TurnActor", {251, Imm(2)}},
        {"TurnActorScreen", {251, Imm(0)}},
        {"TurnBy", {Imm(0)}},
        {"TurnByNeg", {Imm(0)}},
        {"SetFacingCode", {0}},
        {"SetFacingScreenDir", {0}},
        {"FaceActor", {1}},
        {"FacePartyMember", {0}},
        {"TurnToActor", {251, 1}},
        {"RandomTurn", {}},
        {"GetFacing", {Var(0x40)}},
        {"GetFacingAngle", {Var(0x40)}},
        {"GetActorFacing", {251, Var(0x40)}},
    };
    for (const auto& [mnemonic, operands] : cases)
    {
        FTurnField field(Instruction(mnemonic, operands));
        // Gives FacePartyMember an actor to find in slot 0, so the row goes through a real turn
        // and not the empty-slot path.
        field.State().PartyActors[0] = 1;
        field.Run();
        EXPECT_FALSE(field.State().Fault.IsSet()) << mnemonic << " fault " << int{field.State().Fault.Kind};
        EXPECT_EQ(field.Pc(), field.Length()) << mnemonic;
    }
    // GetFacingAngle decodes to four bytes with its prefix, and advances by them.
    EXPECT_EQ(FTurnField(Instruction("GetFacingAngle", {Var(0x40)})).Length(), 4);
}

TEST(FieldFacingOpcodesTest, TurnsToCodesScreenDirectionsAndEighths)
{
    // Party slot 2 holds actor 2, slot 0 is empty. A turn to angle A writes A OR 0x8000.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        // In an actor operand, 255, 254 and 253 name party slots 0, 1 and 2, and 251 the running
        // actor; 1, 2, 5 and 9 are plain actor numbers.
        FOperands Operands;
        // Relative turns first round this to the nearest eighth of 512 and ignore bit 0x8000. For
        // TurnBy 1 from 0x83E8: the angle is 1000, (1000 + 256) / 512 gives eighth 2, one more is
        // 3, and 3 x 512 = 0x600 is written as 0x8600.
        std::uint16_t Facing;       // actor 0's before
        // The screen variants subtract this from the code's angle and keep twelve bits. Code 15 is
        // 0xA00, and less 0x7FF that leaves 0x201; code 2 is angle 0, and less 0x200 it wraps to
        // 0xE00.
        std::uint16_t CameraYaw;    // the camera's direction
        // Read as a signed 16-bit value when an operand is Var(0x40): 0xFFFF is code -1, which
        // faults, and 0xFFFE turns back by two eighths.
        std::uint16_t Variable = 0; // word 0x40 / 2
        std::int32_t Turned = 0;    // NoTurn: none
        std::uint16_t Expected = 0; // Heading and Facing of the turned actor
        EFieldFault Fault = EFieldFault::None;
        // Usually the operand as read. SetFacingScreenDir reports 8 more than its operand, so 8
        // gives 16 and 9 gives 17.
        std::int32_t FaultArgument = NoFault;
    };
    // Turn and TurnScreen take codes 0 to 15 with the angle ((code - 2) AND 7) x 512: code 9 gives
    // 7 x 512 = 0xE00, written as 0x8E00. SetFacingCode numbers its eight directions differently,
    // as 3 is angle 0 there and 7 is 0x200. Rows that end early expect no fault. When both
    // operands are bad, or the slot is empty, the code is still checked first, so {255, 16} faults
    // with 16.
    const FCase cases[] = {
        {"2 faces angle 0", "Turn", {Imm(2)}, FacingBefore, 0, 0, 0, 0x8000},
        {"10 repeats code 2", "Turn", {Imm(10)}, FacingBefore, 0, 0, 0, 0x8000},
        {"0", "Turn", {Imm(0)}, FacingBefore, 0, 0, 0, 0x8C00},
        {"9", "Turn", {Imm(9)}, FacingBefore, 0, 0, 0, 0x8E00},
        {"15", "Turn", {Imm(15)}, FacingBefore, 0, 0, 0, 0x8A00},
        {"16", "Turn", {Imm(16)}, FacingBefore, 0, 0, NoTurn, 0, Fault9, 16},
        {"a variable of -1", "Turn", {Var(0x40)}, FacingBefore, 0, 0xFFFF, NoTurn, 0, Fault9, -1},
        {"3 under yaw 0x100", "TurnScreen", {Imm(3)}, FacingBefore, 0x100, 0, 0, 0x8100},
        {"0 under yaw 0", "TurnScreen", {Imm(0)}, FacingBefore, 0, 0, 0, 0x8C00},
        {"15 under yaw 0x7FF", "TurnScreen", {Imm(15)}, FacingBefore, 0x7FF, 0, 0, 0x8201},
        {"16", "TurnScreen", {Imm(16)}, FacingBefore, 0, 0, NoTurn, 0, Fault9, 16},
        {"actor 1 to code 4", "TurnActor", {1, Imm(4)}, FacingBefore, 0, 0, 1, 0x8400},
        {"party slot 2", "TurnActor", {253, Imm(4)}, FacingBefore, 0, 0, 2, 0x8400},
        {"an empty slot", "TurnActor", {255, Imm(4)}, FacingBefore, 0, 0, NoTurn, 0},
        {"the code before the actor", "TurnActor", {255, Imm(16)}, FacingBefore, 0, 0, NoTurn, 0, Fault9, 16},
        {"actor 5", "TurnActor", {5, Imm(4)}, FacingBefore, 0, 0, NoTurn, 0, Fault3, 5},
        {"actor 1 to 2 under 0x200", "TurnActorScreen", {1, Imm(2)}, FacingBefore, 0x200, 0, 1, 0x8E00},
        {"17 before actor 5", "TurnActorScreen", {5, Imm(17)}, FacingBefore, 0, 0, NoTurn, 0, Fault9, 17},
        {"1 from 1000 standing", "TurnBy", {Imm(1)}, 0x83E8, 0, 0, 0, 0x8600},
        {"3 from 0xF00, past the turn", "TurnBy", {Imm(3)}, 0x0F00, 0, 0, 0, 0x8600},
        {"a variable of -2", "TurnBy", {Var(0x40)}, 0, 0, 0xFFFE, 0, 0x8C00},
        {"1 from 255 (rounds to 0)", "TurnByNeg", {Imm(1)}, 255, 0, 0, 0, 0x8E00},
        {"1 from 256 (rounds to 1)", "TurnByNeg", {Imm(1)}, 256, 0, 0, 0, 0x8000},
        {"9 from 0x8400", "TurnByNeg", {Imm(9)}, 0x8400, 0, 0, 0, 0x8200},
        {"0", "SetFacingCode", {0}, FacingBefore, 0, 0, 0, 0x8C00},
        {"3", "SetFacingCode", {3}, FacingBefore, 0, 0, 0, 0x8000},
        {"7", "SetFacingCode", {7}, FacingBefore, 0, 0, 0, 0x8200},
        {"8", "SetFacingCode", {8}, FacingBefore, 0, 0, NoTurn, 0, Fault9, 8},
        {"0 under yaw 0x300", "SetFacingScreenDir", {0}, FacingBefore, 0x300, 0, 0, 0x8900},
        {"7 under yaw 0", "SetFacingScreenDir", {7}, FacingBefore, 0, 0, 0, 0x8A00},
        {"8: fault 9 with 16", "SetFacingScreenDir", {8}, FacingBefore, 0, 0, NoTurn, 0, Fault9, 16},
        {"9: fault 9 with 17", "SetFacingScreenDir", {9}, FacingBefore, 0, 0, NoTurn, 0, Fault9, 17},
    };
    for (const FCase& c : cases)
    {
        FTurnField field(Instruction(c.Mnemonic, c.Operands));
        // 255 in a slot marks it as empty. An opcode aimed at such a slot completes and turns
        // nobody.
        field.State().PartyActors = {255, 255, 2};
        field.State().Camera.WantedViewYaw = c.CameraYaw;
        field.Word(0x40) = c.Variable;
        // Replaces the constructor's marker. A row that does not turn actor 0 must keep
        // FacingBefore in this column, because ExpectTurned compares unturned actors with that
        // constant.
        field.Script(0).SetFacing(c.Facing);
        field.Run();
        const std::string name = std::string(c.Mnemonic) + " " + c.Name;
        ExpectOutcome(field, c.Fault, c.FaultArgument, name);
        ExpectTurned(field, c.Turned, c.Expected, name);
    }
}

TEST(FieldFacingOpcodesTest, TheShownFacingTurnsAtOnceOnlyDuringTheInit)
{
    // The setters and TurnToActor write ShownFacing while the init scripts run; FaceActor, FacePartyMember
    // and RandomTurn never do. After the init only Heading and Facing change.
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        // The actor whose words are checked: the one named by the operand for TurnActor,
        // TurnActorScreen and TurnToActor, actor 0 for the others.
        std::int32_t Turned;
        bool WritesShown;
    };
    const FCase cases[] = {
        {"Turn", {Imm(4)}, 0, true},         {"TurnScreen", {Imm(4)}, 0, true},
        {"TurnActor", {1, Imm(4)}, 1, true}, {"TurnActorScreen", {1, Imm(4)}, 1, true},
        {"TurnBy", {Imm(1)}, 0, true},       {"TurnByNeg", {Imm(1)}, 0, true},
        {"SetFacingCode", {1}, 0, true},     {"SetFacingScreenDir", {1}, 0, true},
        {"TurnToActor", {1, 2}, 1, true},    {"FaceActor", {1}, 0, false},
        {"FacePartyMember", {0}, 0, false},  {"RandomTurn", {}, 0, false},
    };
    for (const FCase& c : cases)
        for (const bool initDone : {false, true})
        {
            FTurnField field(Instruction(c.Mnemonic, c.Operands));
            field.State().InitScriptsDone = initDone;
            field.State().PartyActors[0] = 1;
            // The two other actors stand in different directions from actor 0, so the turns toward
            // an actor have a real angle to compute.
            field.Place(1, Fixed(4), 0);
            field.Place(2, 0, Fixed(-4));
            // The count goes to 16, a multiple of 16, and that is when RandomTurn draws.
            field.Script(0).SetWanderCounter(15); // RandomTurn draws
            field.Run();
            const std::string name =
                std::string(c.Mnemonic) + (initDone ? " after the init" : " in the init");
            ASSERT_FALSE(field.State().Fault.IsSet()) << name;
            const FFieldActorScript& turned = field.Script(c.Turned);
            // Proves that the instruction did turn the actor. Without it, an opcode that does
            // nothing would pass the rows where ShownFacing has to stay.
            EXPECT_NE(turned.Heading(), HeadingBefore) << name;
            const bool shown = c.WritesShown && !initDone;
            EXPECT_EQ(turned.ShownFacing(), shown ? turned.Facing() : ShownBefore) << name;
        }
}

TEST(FieldFacingOpcodesTest, FacingAnotherActor)
{
    // Actor 0 at P turns toward Q: the angle of (Q.x - P.x, Q.z - P.z) in 32 bits, negated in 16 bits,
    // OR 0x8000. Party slots: 0 holds actor 2, 1 is empty, 2 holds actor 1. The positions are x and z of
    // actors 0, 1 and 2 (16.16); the test table's arctangent of 1/2 is 302.
    constexpr std::int32_t Far = 0x7FFF0000;
    constexpr std::int32_t F1 = Fixed(1);
    constexpr std::int32_t F5 = Fixed(5);
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        // Pairs of x and z for actors 0, 1 and 2 in that order. An empty list puts all three at
        // the origin, which suits the rows that never reach the angle.
        std::array<std::int32_t, 6> Positions;
        std::int32_t Turned;
        // The negated angle keeps its upper bits and is not cut to twelve, unlike a turn by code.
        // Along +z the arctangent is 1024, so -1024 is 0xFC00 and already has bit 0x8000; along -z
        // it is +1024, 0x400, and the OR makes 0x8400.
        std::uint16_t Expected;
        EFieldFault Fault = EFieldFault::None;
        std::int32_t FaultArgument = NoFault;
    };
    const FCase cases[] = {
        {"along +x: 0", "FaceActor", {1}, {0, 0, F5, 0, 0, 0}, 0, 0x8000},
        {"along +z: -1024", "FaceActor", {1}, {0, 0, 0, F5, 0, 0}, 0, 0xFC00},
        {"along -x: -2048", "FaceActor", {1}, {0, 0, -F5, 0, 0, 0}, 0, 0xF800},
        {"along -z: 1024", "FaceActor", {1}, {0, 0, 0, -F5, 0, 0}, 0, 0x8400},
        {"diagonal: -512", "FaceActor", {1}, {F1, F1, 4 * F1, 4 * F1, 0, 0}, 0, 0xFE00},
        {"2 along x, 1 along z: -302", "FaceActor", {1}, {0, 0, 2 * F1, F1, 0, 0}, 0, 0xFED2},
        // -32767 - 32767 wraps to +2 in 32 bits: the actor faces +x, not -x.
        {"x differences wrap", "FaceActor", {1}, {Far, 0, -Far, 0, 0, 0}, 0, 0x8000},
        // 32767 + 32767 wraps to -2: -z, not +z.
        {"z differences wrap", "FaceActor", {1}, {0, -Far, 0, Far, 0, 0}, 0, 0x8400},
        {"party slot 0", "FaceActor", {255}, {0, 0, 0, 0, 0, F5}, 0, 0xFC00},
        {"empty party slot", "FaceActor", {254}, {}, NoTurn, 0},
        {"actor 9", "FaceActor", {9}, {}, NoTurn, 0, Fault3, 9},
        {"slot 2: actor 1", "FacePartyMember", {2}, {0, 0, -F5, 0, 0, 0}, 0, 0xF800},
        {"slot 0: actor 2", "FacePartyMember", {0}, {0, 0, 0, 0, 0, -F5}, 0, 0x8400},
        {"an empty slot", "FacePartyMember", {1}, {}, NoTurn, 0},
        {"slot 3", "FacePartyMember", {3}, {}, NoTurn, 0, Fault9, 3},
        {"actor 1 toward 2", "TurnToActor", {1, 2}, {0, 0, F1, F1, F1, 4 * F1}, 1, 0xFC00},
        {"differences wrap", "TurnToActor", {2, 1}, {0, 0, -Far, 0, Far, 0}, 2, 0x8000},
        {"the running actor toward slot 2", "TurnToActor", {251, 253}, {0, 0, 2 * F1, F1, 0, 0}, 0, 0xFED2},
        {"from an empty slot", "TurnToActor", {254, 1}, {0, 0, F5, 0, 0, 0}, NoTurn, 0},
        {"toward an empty slot", "TurnToActor", {1, 254}, {0, 0, F5, 0, 0, 0}, NoTurn, 0},
        {"actor 9 toward 1", "TurnToActor", {9, 1}, {}, NoTurn, 0, Fault3, 9},
        {"actor 1 toward 9", "TurnToActor", {1, 9}, {}, NoTurn, 0, Fault3, 9},
    };
    for (const FCase& c : cases)
    {
        FTurnField field(Instruction(c.Mnemonic, c.Operands));
        field.State().PartyActors = {2, 255, 1};
        // Runs after the constructor and before Run. Element 2 x actor is x and the next one z, so
        // actor 2 takes elements 4 and 5.
        for (std::size_t actor = 0; actor < 3; ++actor)
            field.Place(static_cast<std::int32_t>(actor), c.Positions[2 * actor], c.Positions[2 * actor + 1]);
        field.Run();
        const std::string name = std::string(c.Mnemonic) + ", " + c.Name;
        ExpectOutcome(field, c.Fault, c.FaultArgument, name);
        ExpectTurned(field, c.Turned, c.Expected, name);
    }
}

TEST(FieldFacingOpcodesTest, GetFacingAfterTurnGivesTheCodeModuloEight)
{
    // Codes 8 to 15 repeat 0 to 7, so the code read back is c AND 7 and not c itself.
    for (std::int32_t c = 0; c < 16; ++c)
    {
        Support::FScriptAssembler code;
        // The three getters write to neighbouring words, so none overwrites another's result. The
        // operand 251 makes GetActorFacing read the same actor as GetFacingAngle, and the two must
        // agree.
        code.Emit("Turn", {Imm(c)})
            .Emit("GetFacing", {Var(0x40)})
            .Emit("GetFacingAngle", {Var(0x42)})
            .Emit("GetActorFacing", {251, Var(0x44)})
            .Emit("Hang");
        FTurnField field(code);
        // One execution for each of the four instructions before Hang. It also shows that neither
        // Turn nor the first two getters give up the rest of the budget.
        field.Run(4);
        ASSERT_FALSE(field.State().Fault.IsSet()) << c;
        // For c = 9 the turn writes 0x8E00, which is eighth 7; adding the offset of 2 gives 9, and
        // modulo 8 that is 1.
        EXPECT_EQ(field.Word(0x40), c & 7) << c;
        // The stored angle lacks the 0x8000 bit that Turn wrote: c = 9 gives 7 x 512 = 3584.
        EXPECT_EQ(field.Word(0x42), ((c - 2) & 7) * 512) << c;
        EXPECT_EQ(field.Word(0x44), ((c - 2) & 7) * 512) << c;
    }
}

TEST(FieldFacingOpcodesTest, GettersOfTheFacing)
{
    // Actor 1 faces 0x8A07; party slot 0 is empty.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        // GetFacing takes the low twelve bits, rounds to the nearest eighth and adds 2 modulo 8.
        // 256 is the first angle that rounds up, to eighth 1 and so code 3; 0xFF00 is angle 0xF00,
        // which rounds to eighth 8, the same as 0, and gives code 2.
        std::uint16_t Facing; // actor 0's
        // Untouched means that the opcode must not write at all, as with an empty party slot or a
        // fault.
        std::uint16_t Stored; // word 0x40 / 2 afterwards
        EFieldFault Fault = EFieldFault::None;
        std::int32_t FaultArgument = NoFault;
    };
    const FCase cases[] = {
        {"255 rounds down to code 2", "GetFacing", {Var(0x40)}, 255, 2},
        {"256 rounds up to code 3", "GetFacing", {Var(0x40)}, 256, 3},
        {"0xFF00 rounds past the turn to code 2", "GetFacing", {Var(0x40)}, 0xFF00, 2},
        {"the angle without the standing bit", "GetFacingAngle", {Var(0x40)}, 0x8E00, 0xE00},
        {"the angle's twelve bits", "GetFacingAngle", {Var(0x40)}, 0xFFFF, 0xFFF},
        {"another actor's angle", "GetActorFacing", {1, Var(0x40)}, 0, 0xA07},
        {"an empty party slot stores nothing", "GetActorFacing", {255, Var(0x40)}, 0, Untouched},
        {"actor 5 is fault 3", "GetActorFacing", {5, Var(0x40)}, 0, Untouched, Fault3, 5},
    };
    for (const FCase& c : cases)
    {
        FTurnField field(Instruction(c.Mnemonic, c.Operands));
        field.Script(0).SetFacing(c.Facing);
        // Differs from the facings that the rows give actor 0, so reading the wrong actor shows.
        // Cut to twelve bits it is stored as 0xA07.
        field.Script(1).SetFacing(0x8A07);
        field.Run();
        ExpectOutcome(field, c.Fault, c.FaultArgument, c.Name);
        EXPECT_EQ(field.Word(0x40), c.Stored) << c.Name;
    }
}

TEST(FieldFacingOpcodesTest, RandomTurnChangesOnlyTheHeadingAndYields)
{
    // Every sixteenth call draws the seed once: bit 0x10000 of the new seed clear turns an eighth forward
    // (+512), set an eighth back (+0xFC00 + 512). Seed 1 becomes 0x41C67EA6 (bit clear), seed 3 0xC5531B80
    // (bit set). The heading after a draw has no standing bit; between draws it is the facing as it is.
    ASSERT_EQ(Support::NthDraw(1, 1) & 1, 0u);
    // The table's forward and back rows rest on these two draws. An assertion ends the test here
    // if the generator changes, before the rows fail for a less clear reason.
    ASSERT_EQ(Support::NthDraw(3, 1) & 1, 1u);
    struct FCase
    {
        const char* Name;
        // The call adds one first and draws if the new count is a multiple of 16, so 15, 31 and 47
        // draw and 0 and 14 do not. 0xFFFF becomes 0, which counts as a multiple.
        std::uint16_t Counter; // before
        std::uint16_t Facing;
        // Without a value the field gets no seed at all, which is a case of its own and not the
        // same as seed 0.
        std::optional<std::uint32_t> Seed;
        // With a draw, the sum is cut to twelve bits: 0x8064 + 0x200 gives 0x0264, and an eighth
        // back gives 0x64 - 0x200 = 0x0E64. Without a draw, the whole facing is copied, 0x8000
        // included.
        std::uint16_t Heading;
        // Rows without a draw expect the starting seed again, which shows that the generator was
        // not touched.
        std::optional<std::uint32_t> SeedAfter;
    };
    const FCase cases[] = {
        {"the first call heads along the facing", 0, 0x8064, 1, 0x8064, 1},
        {"the fifteenth call too", 14, 0x8064, 1, 0x8064, 1},
        {"the sixteenth draws: forward", 15, 0x8064, 1, 0x0264, 0x41C67EA6},
        {"the sixteenth draws: back", 15, 0x8064, 3, 0x0E64, 0xC5531B80},
        {"the counter wraps to 0 and draws", 0xFFFF, 0x8064, 3, 0x0E64, 0xC5531B80},
        {"forward past the full turn", 31, 0x0F00, 1, 0x0100, 0x41C67EA6},
        {"back past angle 0", 47, 0x0100, 3, 0x0F00, 0xC5531B80},
        {"without a seed the draw is 0: forward", 15, 0x8064, std::nullopt, 0x0264, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        // SetVar is a probe: the budget of 3 would reach it, so word 0x40 stays untouched only if
        // RandomTurn ends the actor's run.
        code.Emit("RandomTurn").Emit("SetVar", {Var(0x40), Imm(1)}).Emit("Hang");
        FTurnField field(code);
        if (c.Seed)
            field.Field.WithSeed(*c.Seed);
        field.State().InitScriptsDone = false; // not even the init's ShownFacing
        field.Script(0).SetWanderCounter(c.Counter);
        field.Script(0).SetFacing(c.Facing);
        field.Run(3);
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
        // Just past RandomTurn's two bytes. The pc advances before the yield, so the next run goes
        // on with SetVar and does not repeat the turn.
        EXPECT_EQ(field.Pc(), 2) << c.Name;
        EXPECT_EQ(field.Word(0x40), Untouched) << c.Name; // yielded
        // The sum is computed as an int, so 0xFFFF + 1 would be 0x10000; the cast brings it back
        // to the 0 that the 16-bit counter holds.
        EXPECT_EQ(field.Script(0).WanderCounter(), static_cast<std::uint16_t>(c.Counter + 1)) << c.Name;
        EXPECT_EQ(field.Script(0).Heading(), c.Heading) << c.Name;
        // Only the heading changes, so the next draw starts again from this same facing unless
        // something else turns the actor.
        EXPECT_EQ(field.Script(0).Facing(), c.Facing) << c.Name;
        EXPECT_EQ(field.Script(0).ShownFacing(), ShownBefore) << c.Name;
        if (c.SeedAfter)
        {
            EXPECT_EQ(field.Field.Seed, *c.SeedAfter) << c.Name;
        }
    }
}

} // namespace
} // namespace Varnoth
