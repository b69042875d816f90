#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/fieldscript/FieldVariables.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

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
using Support::Label;
using Support::Var;

using FieldScriptTest::Assemble;

using FOperands = std::vector<Support::FScriptOperand>;

// Actor 0 runs the code; actor 16 is the other actor the codes name. Every half of both actors' flag
// words differs from the others.
constexpr std::uint32_t RunningControl = 0x12345678;
constexpr std::uint32_t RunningStatus = 0x9ABCDEF0;
constexpr std::uint32_t OtherControl = 0x0F0F1111;
constexpr std::uint32_t OtherStatus = 0x2222F0F0;
constexpr std::int32_t OtherActor = 16;
constexpr std::uint32_t ActorCount = 17;
// What a variable holds before the instruction: a store shows as a change.
constexpr std::uint16_t Untouched = 0xBEEF;

// The instruction under test at offset 0, then a hang at its decoded length and another at "target",
// where a branch's Label("target") jumps.
Support::FScriptAssembler Instruction(const char* mnemonic, const FOperands& operands)
{
    Support::FScriptAssembler code;
    code.Emit(mnemonic, operands).Emit("Hang").Emit("Hang").Bind("target").Emit("Hang");
    return code;
}

struct FFlagField
{
    explicit FFlagField(const Support::FScriptAssembler& code)
        : Field(ActorCount, Assemble(code), {}), Code(code)
    {
        Script(0).SetControlFlags(RunningControl);
        Script(0).SetStatusFlags(RunningStatus);
        Script(OtherActor).SetControlFlags(OtherControl);
        Script(OtherActor).SetStatusFlags(OtherStatus);
        State().Variables.fill(Untouched);
        State().InitScriptsDone = true;
    }
    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    std::uint16_t Pc() { return Script(0).Pc(); }
    std::uint16_t Next() { return DecodeFieldInstruction(Assemble(Code), 0)->Length; }
    std::uint16_t Target() { return Code.LabelOffset("target").value_or(0); }
    // One instruction of actor 0 from pc 0; FaultPc is the pc the run reports a fault at.
    void Step()
    {
        State().CurrentActor = 0;
        State().CurrentScript = &Script(0);
        FaultPc = State().RunCurrentActorScript(1);
    }
    // A fault reported at the instruction, its pc kept on the second opcode byte where the handler found
    // it.
    bool FaultedInPlace() { return FaultPc == std::optional<std::uint16_t>(0) && Pc() == 1; }

    Support::FFieldStateFixture Field;
    Support::FScriptAssembler Code;
    std::optional<std::uint16_t> FaultPc;
};

TEST(FieldFlagWordOpcodesTest, EveryOpcodeOnNeutralInputAdvancesByItsDecodedLength)
{
    // The branches find every bit they test set, so that going on is the instruction's completion.
    const char* getters[] = {"GetFlags0Lo",      "GetFlags0Hi",      "GetFlags1Lo",      "GetFlags1Hi",
                             "GetActorFlags0Lo", "GetActorFlags0Hi", "GetActorFlags1Lo", "GetActorFlags1Hi"};
    const char* branches[] = {"IfFlags0Lo", "IfFlags0Hi", "IfFlags1Lo", "IfFlags1Hi"};
    const char* actorBranches[] = {"IfActorFlags0Lo", "IfActorFlags0Hi", "IfActorFlags1Lo",
                                   "IfActorFlags1Hi"};
    std::vector<std::pair<const char*, FOperands>> cases;
    for (const char* mnemonic : getters)
        cases.push_back({mnemonic, {Var(0x00FB)}});
    for (const char* mnemonic : branches)
        cases.push_back({mnemonic, {0xFFFF, Label("target")}});
    for (const char* mnemonic : actorBranches)
        cases.push_back({mnemonic, {0xFFFF, 251, Label("target")}});
    for (const auto& [mnemonic, operands] : cases)
    {
        FFlagField field(Instruction(mnemonic, operands));
        field.Script(0).SetControlFlags(0xFFFFFFFF);
        field.Script(0).SetStatusFlags(0xFFFFFFFF);
        field.Step();
        EXPECT_EQ(field.State().Fault.Kind, 0) << mnemonic;
        EXPECT_EQ(field.Pc(), field.Next()) << mnemonic;
    }
}

TEST(FieldFlagWordOpcodesTest, GettersStoreTheHalfOfTheActorTheyName)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::uint16_t Address;
        std::uint8_t PartySlot0; // the actor of party slot 0 (actor code 255)
        std::uint16_t Stored;    // variable word Address / 2 afterwards
        bool Advances;
        EFieldFault Fault;
        std::int32_t FaultArgument;
    };
    const FCase cases[] = {
        {"control low", "GetFlags0Lo", 0x40, 255, 0x5678, true, EFieldFault::None, 0},
        {"control high", "GetFlags0Hi", 0x40, 255, 0x1234, true, EFieldFault::None, 0},
        {"status low", "GetFlags1Lo", 0x40, 255, 0xDEF0, true, EFieldFault::None, 0},
        {"status high", "GetFlags1Hi", 0x40, 255, 0x9ABC, true, EFieldFault::None, 0},
        {"address past the variables", "GetFlags1Hi", 0x800, 255, Untouched, true,
         EFieldFault::VariablePastEnd, 0x800},
        // The other actor's getters: the actor is the low byte of the address.
        {"0x00FB: the running actor into word 125", "GetActorFlags0Lo", 0x00FB, 255, 0x5678, true,
         EFieldFault::None, 0},
        {"0x0010: actor 16 into word 8", "GetActorFlags0Lo", 0x0010, 255, 0x1111, true, EFieldFault::None, 0},
        {"actor 16's control high", "GetActorFlags0Hi", 0x0010, 255, 0x0F0F, true, EFieldFault::None, 0},
        {"actor 16's status low", "GetActorFlags1Lo", 0x0010, 255, 0xF0F0, true, EFieldFault::None, 0},
        {"actor 16's status high", "GetActorFlags1Hi", 0x0010, 255, 0x2222, true, EFieldFault::None, 0},
        {"0x00FF: party slot 0's actor", "GetActorFlags0Lo", 0x00FF, OtherActor, 0x1111, true,
         EFieldFault::None, 0},
        {"0x00FF: an empty party slot stores nothing", "GetActorFlags0Lo", 0x00FF, 255, Untouched, true,
         EFieldFault::None, 0},
        {"0x0014: actor 20 has no script state", "GetActorFlags1Hi", 0x0014, 255, Untouched, false,
         EFieldFault::NoScriptState, 20},
        {"0x0810: actor 16, address past the variables", "GetActorFlags0Lo", 0x0810, 255, Untouched, true,
         EFieldFault::VariablePastEnd, 0x810},
    };
    for (const FCase& c : cases)
    {
        FFlagField field(Instruction(c.Mnemonic, {Var(c.Address)}));
        field.State().PartyActors[0] = c.PartySlot0;
        field.Step();
        EXPECT_EQ(field.State().Fault.Kind, static_cast<std::uint8_t>(c.Fault)) << c.Name;
        EXPECT_EQ(field.State().Fault.Argument, c.FaultArgument) << c.Name;
        if (c.Advances)
        {
            EXPECT_EQ(field.Pc(), field.Next()) << c.Name;
        }
        else
        {
            EXPECT_TRUE(field.FaultedInPlace()) << c.Name;
        }
        if (c.Address < FieldVariableAddressLimit)
        {
            EXPECT_EQ(field.State().Variables[c.Address / 2], c.Stored) << c.Name;
        }
        std::size_t changed = 0;
        for (std::uint16_t word : field.State().Variables)
            changed += word != Untouched ? 1 : 0;
        EXPECT_EQ(changed, c.Stored != Untouched ? 1u : 0u) << c.Name;
    }
}

TEST(FieldFlagWordOpcodesTest, BranchesTestTheMaskOnTheirOwnHalfOnly)
{
    // Bit 4 of the mask against one bit placed in each half of the two words in turn (bits 4 and 20): an
    // opcode goes on only when the bit lies in its own half. IfFlags1Hi with mask 0x0010 is the test of
    // status bit 20, the removed mark.
    struct FHalf
    {
        std::uint32_t Control;
        std::uint32_t Status;
    };
    const FHalf placements[] = {{1u << 4, 0}, {1u << 20, 0}, {0, 1u << 4}, {0, ActorRemovedFlag}};
    static_assert(ActorRemovedFlag == 1u << 20);
    const char* running[] = {"IfFlags0Lo", "IfFlags0Hi", "IfFlags1Lo", "IfFlags1Hi"};
    const char* named[] = {"IfActorFlags0Lo", "IfActorFlags0Hi", "IfActorFlags1Lo", "IfActorFlags1Hi"};
    for (std::size_t opcode = 0; opcode < 4; ++opcode)
        for (std::size_t placed = 0; placed < 4; ++placed)
        {
            const bool set = opcode == placed;
            const std::string name = std::string(running[opcode]) + " bit in half " + std::to_string(placed);

            FFlagField own(Instruction(running[opcode], {0x0010, Label("target")}));
            own.Script(0).SetControlFlags(placements[placed].Control);
            own.Script(0).SetStatusFlags(placements[placed].Status);
            own.Step();
            EXPECT_FALSE(own.State().Fault.IsSet()) << name;
            EXPECT_EQ(own.Pc(), set ? own.Next() : own.Target()) << name;

            // The named actor's word, the running actor's all set.
            FFlagField other(Instruction(named[opcode], {0x0010, OtherActor, Label("target")}));
            other.Script(0).SetControlFlags(0xFFFFFFFF);
            other.Script(0).SetStatusFlags(0xFFFFFFFF);
            other.Script(OtherActor).SetControlFlags(placements[placed].Control);
            other.Script(OtherActor).SetStatusFlags(placements[placed].Status);
            other.Step();
            EXPECT_FALSE(other.State().Fault.IsSet()) << named[opcode] << " " << placed;
            EXPECT_EQ(other.Pc(), set ? other.Next() : other.Target()) << named[opcode] << " " << placed;
        }
}

TEST(FieldFlagWordOpcodesTest, TheNamedActorOfABranch)
{
    // Actor 16 has control bit 0 set, the running actor not (RunningControl's low half is 0x5678).
    struct FCase
    {
        const char* Name;
        std::uint8_t Code;
        std::array<std::uint8_t, 3> Party;
        bool Next;                  // the mask's bit is set: on to the next instruction, else to the target
        std::int32_t FaultArgument; // fault 3 when not -1
    };
    const FCase cases[] = {
        {"actor 16", 16, {255, 255, 255}, true, -1},
        {"the running actor", 251, {255, 255, 255}, false, -1},
        {"party slot 0", 255, {16, 255, 255}, true, -1},
        {"party slot 1", 254, {0, 16, 255}, true, -1},
        {"party slot 2", 253, {0, 0, 16}, true, -1},
        {"an empty party slot is fault 3 with 255", 255, {255, 16, 16}, false, 255},
        {"an actor without a script state", 20, {255, 255, 255}, false, 20},
    };
    for (const FCase& c : cases)
    {
        FFlagField field(Instruction("IfActorFlags0Lo", {0x0001, c.Code, Label("target")}));
        field.State().PartyActors = c.Party;
        field.Step();
        if (c.FaultArgument >= 0)
        {
            EXPECT_EQ(field.State().Fault.Kind, static_cast<std::uint8_t>(EFieldFault::NoScriptState))
                << c.Name;
            EXPECT_EQ(field.State().Fault.Argument, c.FaultArgument) << c.Name;
            EXPECT_TRUE(field.FaultedInPlace()) << c.Name;
            continue;
        }
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
        EXPECT_EQ(field.Pc(), c.Next ? field.Next() : field.Target()) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
