/*
 * Runs field-script instructions on small in-memory field states and checks both what they change
 * and what they must leave alone. Most tests are tables: each row assembles one instruction,
 * builds a fresh three-actor FPropertyField from it, plants recognisable values, runs actor 0 once
 * and compares the results. ExpectOutcome holds the rule shared by those tables for how the pc and
 * the fault record look after success and after each fault. Setup has to happen between
 * constructing the field and calling Run, because the constructor overwrites the variables. The
 * test of waiting inside a frame is the exception: it assembles two scripts and drives whole
 * frames through the fixture.
 */
#include "core/fieldscript/FieldInstructionSet.h"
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
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;
using FieldScriptTest::DecodedLength;
using FieldScriptTest::Instruction;

using FOperands = std::vector<Support::FScriptOperand>;

// No row expects this value as a result, so a variable that still holds it was not written, and a
// store of 0 also shows up as a change.
constexpr std::uint16_t Untouched = 0xBEEF; // every variable word before
// Stands for "no fault recorded" in FaultArgument(). The arguments expected in the tables are
// actor numbers and variable addresses, 0 among them, so 0 could not serve here; a negative number
// cannot be mistaken for one of them.
constexpr std::int32_t NoFault = -1000;
constexpr EFieldFault Fault3 = EFieldFault::NoScriptState;
constexpr EFieldFault Fault4 = EFieldFault::VariablePastEnd;

// The bits these opcodes name.
constexpr std::uint16_t Hidden = 0x20;           // of the record's flags
constexpr std::uint16_t RunsScripts = 0x200;     // of the record's flags: kept by hiding and showing
constexpr std::uint32_t ShowCleared = 0x2000000; // of StatusFlags
constexpr std::uint32_t Removed = 0x100000;      // of StatusFlags
constexpr std::uint32_t AnimationFinished = 0x10000;
constexpr std::uint32_t AnimationByMove = 0x1000000;
constexpr std::uint32_t NoFloorAlign = 0x800;
// Starting a flag word from all ones shows which bits an instruction clears, just as starting from
// 0 shows which bits it sets.
constexpr std::uint32_t All = 0xFFFFFFFF;

// Three actors; actor 0 runs the code from pc 0. The variables all read Untouched.
struct FPropertyField
{
    // Field is declared before Code and so is initialised first; it is built from the parameter,
    // not from the Code member, which does not exist yet at that point. The copy in Code is kept
    // so that Length() and HandlerPc() can assemble the same instruction again after the run.
    explicit FPropertyField(const Support::FScriptAssembler& code) : Field(Assemble(code), 3), Code(code)
    {
        Field.MakeActorsRun();
        // Overwrites every variable, so a test that feeds a value through a variable has to write
        // it after construction.
        State().Variables.fill(Untouched);
        State().InitScriptsDone = true;
    }
    FFieldState& State() { return *Field.State; }
    // The reference points into ActorScripts and does not survive a resize of it. Tests that
    // shrink the container do so before they take a reference or run the script.
    FFieldActorScript& Script(std::int32_t actor)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    FFieldActor& Record(std::int32_t actor) { return State().Actors[static_cast<std::size_t>(actor)]; }
    std::uint16_t Pc() { return Script(0).Pc(); }
    // Code holds a single instruction in these tests, so its decoded length is also the pc at
    // which a completed instruction leaves the script.
    std::uint16_t Length() { return DecodedLength(Code); }
    // Where the handler finds the pc: on the second byte of an FE opcode. A fault leaves it there.
    std::uint16_t HandlerPc() { return Assemble(Code).front() == 0xFE ? 1 : 0; }
    // Variables are addressed in bytes but stored as 16-bit words: address 0x40 is element 0x20
    // and 0x42 is element 0x21. The index is not range-checked here, so the tests that use bad
    // addresses pass them to the instruction and never to this method.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    // Actor 0's run from pc 0 under the budget; FaultPc is the pc the run reports a fault at.
    void Run(std::int32_t budget = 1)
    {
        // The current actor and script are selected anew on every run. A pointer taken in the
        // constructor would dangle once a test resizes ActorScripts. The pc is not reset, so a
        // second Run continues where the first one stopped.
        State().CurrentActor = 0;
        State().CurrentScript = &Script(0);
        FaultPc = State().RunCurrentActorScript(budget);
    }
    // Returns the sentinel when no fault is set, so that a stale or default Argument is not
    // compared by accident.
    std::int32_t FaultArgument() { return State().Fault.IsSet() ? State().Fault.Argument : NoFault; }

    Support::FFieldStateFixture Field;
    Support::FScriptAssembler Code;
    // Replaced by every run, and empty after a run that reports no fault.
    std::optional<std::uint16_t> FaultPc;
};

// The instruction completed (no fault, pc past it), or recorded the fault: fault 3 keeps the pc on the
// instruction, fault 4 is recorded after the pc advanced.
void ExpectOutcome(FPropertyField& field, EFieldFault fault, std::int32_t argument, const std::string& name)
{
    // The state stores the kind as a plain byte, hence the cast of the enumerator before
    // comparing.
    EXPECT_EQ(field.State().Fault.Kind, static_cast<std::uint8_t>(fault)) << name;
    // The caller's argument counts only when a fault is expected; for a successful row the
    // sentinel is required whatever was passed.
    EXPECT_EQ(field.FaultArgument(), fault == EFieldFault::None ? NoFault : argument) << name;
    const bool faulted = fault != EFieldFault::None;
    // The reported pc is that of the instruction's first byte, which is 0 here even when the
    // script's own pc has moved on to the second byte behind an FE prefix or past the whole
    // instruction.
    EXPECT_EQ(field.FaultPc, faulted ? std::optional<std::uint16_t>(0) : std::nullopt) << name;
    // After fault 3 the pc is 1 for an FE opcode and 0 for another one. After success or fault 4
    // it is the full decoded length, so a script with fault 4 stands behind the faulting
    // instruction.
    EXPECT_EQ(field.Pc(), fault == Fault3 ? field.HandlerPc() : field.Length()) << name;
}

// Checks decoding against execution: a handler that consumes more or fewer operand bytes than the
// decoder counts leaves the pc at a different place from Length(). The effects of the instructions
// are left to the tests below.
TEST(FieldPropertyOpcodesTest, EveryOpcodeOnNeutralInputAdvancesByItsDecodedLength)
{
    const std::vector<std::pair<const char*, FOperands>> cases = {
        {"Hide", {}},
        {"HideActor", {1}},
        {"Show", {}},
        {"ShowActor", {1}},
        {"EnableTalk", {}},
        {"DisableTalk", {}},
        {"SetStateFlag23", {}},
        {"ClearStateFlag23", {}},
        {"SetStateFlags", {0, 0}},
        {"PlayAnimation", {0}},
        {"SetMoveAnimation", {0}},
        {"SetIdleAnimation", {0}},
        {"SetCollisionFlags", {Imm(0)}},
        {"SetCollisionSize", {0, 0, 0, 0}},
        {"SetWalkmeshMask", {0}},
        {"SetNoFloorAlign", {Imm(0)}},
        {"SetShowFlag", {0}},
        {"SetInteractOffsetFront", {}},
        {"AttachToActor", {1}},
        {"DetachFromActor", {}},
        {"SetMessageFace", {Imm(0)}},
        {"SetExtraRotationX", {Imm(0)}},
        {"SetExtraRotationY", {Imm(0)}},
        {"SetExtraRotationZ", {Imm(0)}},
        {"GetActorPosition", {1, Var(0x40), Var(0x42), Var(0x44)}},
        {"GetCharacterId", {Var(0x40)}},
        {"GetLeaderCharacterId", {Var(0x40)}},
    };
    for (const auto& [mnemonic, operands] : cases)
    {
        FPropertyField field(Instruction(mnemonic, operands));
        field.Run();
        // The kind is a byte, which a stream would print as a character; the conversion to int
        // makes the message show its number.
        EXPECT_FALSE(field.State().Fault.IsSet()) << mnemonic << " fault " << int{field.State().Fault.Kind};
        EXPECT_EQ(field.Pc(), field.Length()) << mnemonic;
        // Without this a decoded length of 0 would match a pc that never moved, and the check
        // above would pass with nothing executed.
        EXPECT_NE(field.Length(), 0) << mnemonic;
    }

    // WaitAnimation repeats until the animation is finished, and then advances.
    FPropertyField waiting(Instruction("WaitAnimation"));
    // WaitAnimation is the one instruction here that can complete a step without advancing: the pc
    // is back on its first byte and no fault is set.
    waiting.Run();
    EXPECT_FALSE(waiting.State().Fault.IsSet());
    EXPECT_EQ(waiting.Pc(), 0);
    // The second Run starts from the same pc 0, so the finished bit is the only difference between
    // the run that repeats and the run that advances.
    waiting.Script(0).SetStatusFlags(AnimationFinished);
    waiting.Run();
    EXPECT_EQ(waiting.Pc(), waiting.Length());
}

// Hide and HideActor work on a removed actor as well, and so does Show. ShowActor does not: it
// leaves a removed actor hidden, even when code 251 names the running actor itself. An empty party
// slot is skipped without a fault, whereas an actor number without a script state gives fault 3
// with that number as its argument.
TEST(FieldPropertyOpcodesTest, HidingAndShowingActors)
{
    // Party slot 0 holds actor 2 or is empty. Every actor starts with record flags 0x220 or 0x200 (hidden
    // or shown) and StatusFlags bit 0x2000000; the targeted actor may also be removed.
    constexpr std::int32_t None = -1;
    // Differs from the 255 that Show writes, so a row can tell a mark that was kept from one that
    // was set.
    constexpr std::uint16_t MarkBefore = 0x1234;
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        // Applies to all three actors, not just to the target, so that a change to the wrong actor
        // becomes visible.
        bool HiddenBefore;
        // None is -1, which equals no actor index. Rows without a target therefore require all
        // three actors to keep their starting values, and their HiddenAfter and ShowClearedAfter
        // are not consulted.
        std::int32_t Target;    // the actor that may be removed and that changes; None: none
        bool TargetRemoved;     // the target's StatusFlags has the removed bit
        bool HiddenAfter;       // the target's record
        bool ShowClearedAfter;  // the target's StatusFlags bit 0x2000000 cleared
        std::uint16_t ShowMark; // the target's after
        // This and the two fields below have defaults so that rows with an empty party slot and no
        // fault can end early; a row that expects a fault has to spell out all three.
        std::uint8_t PartySlot0 = NoPartyMember;
        EFieldFault Fault = EFieldFault::None;
        std::int32_t FaultArgument = NoFault;
    };
    // Traced for "Show the running actor, removed": the record flags go from 0x220 to 0x200, the
    // status word 0x2100000 loses 0x2000000, and the mark becomes 255. "ShowActor 1" makes the
    // same two flag changes but leaves the mark at 0x1234.
    const FCase cases[] = {
        {"the running actor", "Hide", {}, false, 0, false, true, false, MarkBefore},
        {"the running actor, removed", "Hide", {}, false, 0, true, true, false, MarkBefore},
        {"actor 1", "HideActor", {1}, false, 1, false, true, false, MarkBefore},
        {"actor 1, removed", "HideActor", {1}, false, 1, true, true, false, MarkBefore},
        {"party slot 0", "HideActor", {255}, false, 2, false, true, false, MarkBefore, 2},
        {"an empty party slot", "HideActor", {255}, false, None, false, false, false, MarkBefore},
        {"actor 5", "HideActor", {5}, false, None, false, false, false, MarkBefore, NoPartyMember, Fault3, 5},
        {"the running actor", "Show", {}, true, 0, false, false, true, 255},
        {"the running actor, removed", "Show", {}, true, 0, true, false, true, 255},
        {"actor 1", "ShowActor", {1}, true, 1, false, false, true, MarkBefore},
        {"actor 1, removed", "ShowActor", {1}, true, 1, true, true, false, MarkBefore},
        {"the running actor by its code, removed",
         "ShowActor",
         {251},
         true,
         0,
         true,
         true,
         false,
         MarkBefore},
        {"party slot 0", "ShowActor", {255}, true, 2, false, false, true, MarkBefore, 2},
        {"an empty party slot", "ShowActor", {255}, true, None, false, true, false, MarkBefore},
        {"actor 5", "ShowActor", {5}, true, None, false, true, false, MarkBefore, NoPartyMember, Fault3, 5},
    };
    for (const FCase& c : cases)
    {
        FPropertyField field(Instruction(c.Mnemonic, c.Operands));
        field.State().PartyActors[0] = c.PartySlot0;
        for (std::int32_t actor = 0; actor < 3; ++actor)
        {
            // RunsScripts is set in both starting values, so an instruction that assigned the
            // whole flag word instead of changing the hidden bit would fail the comparison after
            // the run.
            field.Record(actor).Flags = c.HiddenBefore ? RunsScripts | Hidden : RunsScripts;
            const bool removed = actor == c.Target && c.TargetRemoved;
            field.Script(actor).SetStatusFlags(ShowCleared | (removed ? Removed : 0));
            field.Script(actor).SetShowMark(MarkBefore);
        }
        field.Run();
        const std::string name = std::string(c.Mnemonic) + " " + c.Name;
        ExpectOutcome(field, c.Fault, c.FaultArgument, name);
        // All actors are compared, because an instruction that resolved its operand to the wrong
        // actor could otherwise go unnoticed.
        for (std::int32_t actor = 0; actor < 3; ++actor)
        {
            const bool target = actor == c.Target;
            const bool hidden = target ? c.HiddenAfter : c.HiddenBefore;
            EXPECT_EQ(field.Record(actor).Flags, hidden ? RunsScripts | Hidden : RunsScripts)
                << name << ", actor " << actor;
            // Masked to the one bit, since the removed bit may also be set in this word and is not
            // part of this comparison.
            EXPECT_EQ(field.Script(actor).StatusFlags() & ShowCleared,
                      target && c.ShowClearedAfter ? 0 : ShowCleared)
                << name << ", actor " << actor;
            EXPECT_EQ(field.Script(actor).ShowMark(), target ? c.ShowMark : MarkBefore)
                << name << ", actor " << actor;
        }
    }
}

// Fault 3 covers two different gaps: no script state for the actor that was named or leads, and no
// record for the running actor. In both the fault argument is the number of the actor concerned, 0
// for the running one.
TEST(FieldPropertyOpcodesTest, AnActorWithoutARecordOrScriptStateIsFault3)
{
    // Actor 2 has a record but no script state; the running actor (0) may lack a record. Nothing changes.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        bool RunningActorHasRecord;
        std::int32_t FaultArgument;
    };
    const FCase cases[] = {
        {"an actor without a script state", "ShowActor", {2}, true, 2},
        {"a leader without a script state", "GetLeaderCharacterId", {Var(0x40)}, true, 2},
        {"the running actor without a record", "Hide", {}, false, 0},
        {"the running actor without a record", "Show", {}, false, 0},
        {"the running actor without a record", "SetInteractOffsetFront", {}, false, 0},
    };
    for (const FCase& c : cases)
    {
        FPropertyField field(Instruction(c.Mnemonic, c.Operands));
        // Leaves script states for actors 0 and 1 while all three records stay, so actor 2 passes
        // a check of the records and fails one of the script states.
        field.State().ActorScripts.resize(2);
        field.State().LeaderActor = 2;
        field.Record(2).Flags = Hidden;
        // The flags must be set before the records are cleared, since Record() indexes the
        // container directly.
        field.Record(0).Flags = Hidden;
        if (!c.RunningActorHasRecord)
            field.State().Actors.clear();
        // A copy rather than a reference, so the comparison after the run is made with the state
        // from before it.
        const FFieldActorScript before = field.Script(0);
        field.Run();
        const std::string name = std::string(c.Mnemonic) + " " + c.Name;
        ExpectOutcome(field, Fault3, c.FaultArgument, name);
        EXPECT_EQ(field.Script(0), before) << name;
        EXPECT_EQ(field.Word(0x40), Untouched) << name;
        // With the records cleared there is no element 2 to read, so this check applies only to
        // the rows that keep them.
        if (c.RunningActorHasRecord)
        {
            EXPECT_EQ(field.Record(2).Flags, Hidden) << name;
        }
    }
}

// Each row gives both flag words before and after. An instruction that changes the right bit in
// the wrong word fails, as does one that disturbs neighbouring bits.
TEST(FieldPropertyOpcodesTest, FlagWordsChangeOnlyTheirBits)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint32_t ControlBefore, StatusBefore;
        std::uint32_t ControlAfter, StatusAfter;
        // Written to the variable in every row, but read only by the rows whose operand is
        // Var(0x40); the others leave it at 0.
        std::uint16_t Variable = 0; // word 0x40 / 2
    };
    // SetStateFlags 5 0x8001 shifts the word to 0x80010000 and clears it from the control word,
    // giving 0x7FFEFFFF. Selector 8 is not reduced to its low three bits: as 0 it would have set
    // 0xFFFF. SetCollisionFlags 0x7F gives 0x80 + 0x20 + 0x10 + 0x08 + 0x04 + 0x8000000 =
    // 0x80000BC, and 0 clears exactly those six bits. SetWalkmeshMask 0x79 yields 1 from bits 0-2
    // and 0x38 from bits 4-6, together 0x39, with bit 3 dropped. SetShowFlag reacts to 0 and 1 but
    // not to 2.
    const FCase cases[] = {
        {"from all bits", "EnableTalk", {}, All, All, 0xFFFDFFFF, All},
        {"from no bits", "DisableTalk", {}, 0, 0, 0x20000, 0},
        {"from no bits", "SetStateFlag23", {}, 0, 0, 0x800000, 0},
        {"from all bits", "ClearStateFlag23", {}, All, All, 0xFF7FFFFF, All},
        // SetStateFlags b w: b bit 0 shifts w to the high half, bit 1 chooses StatusFlags, bit 2 clears.
        {"0 sets control bits", "SetStateFlags", {0, 0x8001}, 0, 0, 0x8001, 0},
        {"1 sets them in the high half", "SetStateFlags", {1, 0x8001}, 0, 0, 0x80010000, 0},
        {"2 sets status bits", "SetStateFlags", {2, 0x8001}, 0, 0, 0, 0x8001},
        {"3 0x0001 sets status bit 16", "SetStateFlags", {3, 0x0001}, 0, 0, 0, 0x10000},
        {"4 clears control bits", "SetStateFlags", {4, 0x8001}, All, All, 0xFFFF7FFE, All},
        {"5 clears them in the high half", "SetStateFlags", {5, 0x8001}, All, All, 0x7FFEFFFF, All},
        {"6 clears status bits", "SetStateFlags", {6, 0x8001}, All, All, All, 0xFFFF7FFE},
        {"7 0x0001 clears status bit 16", "SetStateFlags", {7, 0x0001}, 0, 0x30000, 0, 0x20000},
        {"8 does nothing", "SetStateFlags", {8, 0xFFFF}, 0, 0, 0, 0},
        {"255 does nothing", "SetStateFlags", {255, 0xFFFF}, All, 0, All, 0},
        // SetCollisionFlags v: each value bit onto its control bit; 0x02 and bits above 0x40 onto none.
        {"0x01", "SetCollisionFlags", {Imm(0x01)}, 0, 0, 0x80, 0},
        {"0x02", "SetCollisionFlags", {Imm(0x02)}, 0, 0, 0, 0},
        {"0x04", "SetCollisionFlags", {Imm(0x04)}, 0, 0, 0x20, 0},
        {"0x08", "SetCollisionFlags", {Imm(0x08)}, 0, 0, 0x10, 0},
        {"0x10", "SetCollisionFlags", {Imm(0x10)}, 0, 0, 0x08, 0},
        {"0x20", "SetCollisionFlags", {Imm(0x20)}, 0, 0, 0x04, 0},
        {"0x40", "SetCollisionFlags", {Imm(0x40)}, 0, 0, 0x8000000, 0},
        {"0x7F", "SetCollisionFlags", {Imm(0x7F)}, 0, 0, 0x80000BC, 0},
        {"0 replaces the six bits", "SetCollisionFlags", {Imm(0)}, All, All, 0xF7FFFF43, All},
        {"0x7F80, bits above 0x40", "SetCollisionFlags", {Imm(0x7F80)}, All, All, 0xF7FFFF43, All},
        {"a variable of 0x41", "SetCollisionFlags", {Var(0x40)}, 0x1, 0, 0x8000081, 0, 0x41},
        // SetWalkmeshMask b: mask bits 0-2 from b bits 0-2, bits 3-5 from b bits 4-6; bits 6 and up kept.
        {"0x79", "SetWalkmeshMask", {0x79}, 0, 0, 0, 0x39},
        {"0x79 keeping bits 6 and 7", "SetWalkmeshMask", {0x79}, 0, 0xC0, 0, 0xF9},
        {"0 from all bits", "SetWalkmeshMask", {0}, All, All, All, 0xFFFFFFC0},
        {"0x88, bits 3 and 7 only", "SetWalkmeshMask", {0x88}, 0, 0, 0, 0},
        {"0xFF", "SetWalkmeshMask", {0xFF}, 0, 0, 0, 0x3F},
        {"1 sets", "SetNoFloorAlign", {Imm(1)}, 0, 0, 0, NoFloorAlign},
        {"0 clears", "SetNoFloorAlign", {Imm(0)}, All, All, All, 0xFFFFF7FF},
        {"a variable of -1 sets", "SetNoFloorAlign", {Var(0x40)}, 0, 0, 0, NoFloorAlign, 0xFFFF},
        {"0 clears", "SetShowFlag", {0}, All, All, All, 0xFFFFFBFF},
        {"1 sets", "SetShowFlag", {1}, 0, 0, 0, 0x400},
        {"2 sets nothing", "SetShowFlag", {2}, 0, 0, 0, 0},
        {"2 clears nothing", "SetShowFlag", {2}, All, All, All, All},
    };
    for (const FCase& c : cases)
    {
        FPropertyField field(Instruction(c.Mnemonic, c.Operands));
        field.Script(0).SetControlFlags(c.ControlBefore);
        field.Script(0).SetStatusFlags(c.StatusBefore);
        // Has to follow the constructor, which fills the variables; otherwise the rows that read
        // the variable would see Untouched.
        field.Word(0x40) = c.Variable;
        field.Run();
        const std::string name = std::string(c.Mnemonic) + " " + c.Name;
        ExpectOutcome(field, EFieldFault::None, NoFault, name);
        EXPECT_EQ(field.Script(0).ControlFlags(), c.ControlAfter) << name;
        EXPECT_EQ(field.Script(0).StatusFlags(), c.StatusAfter) << name;
    }
}

// Separates four instructions that touch the same few fields. Each row checks the animation, the
// idle animation and the whole status word, so a side effect on a field that belongs to another
// instruction is caught.
TEST(FieldPropertyOpcodesTest, AnimationsPlayedAndTheirEnd)
{
    // StatusFlags before: the animation chosen by the move, finished, and bit 0 (kept).
    constexpr std::uint32_t StatusBefore = AnimationByMove | AnimationFinished | 0x1;
    constexpr std::int16_t AnimationBefore = 3;
    constexpr std::uint8_t IdleBefore = 4;
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        // Signed and 16 bits wide: operand 255 has to read back as 255, not as -1 from a
        // sign-extended byte.
        std::int16_t Animation;
        std::uint8_t Idle;
        std::uint32_t Status;
    };
    // The status word starts at 0x1010001. PlayAnimation clears both the by-move and the finished
    // bit and leaves 0x1; SetMoveAnimation clears only the by-move bit and leaves 0x10001;
    // SetIdleAnimation leaves the word alone. A WaitAnimation that ends sets the animation to 255
    // but does not clear the finished bit.
    const FCase cases[] = {
        {"clears the finished bit", "PlayAnimation", {7}, 7, IdleBefore, 0x1},
        {"255", "PlayAnimation", {255}, 255, IdleBefore, 0x1},
        {"keeps the finished bit", "SetMoveAnimation", {7}, 7, IdleBefore, AnimationFinished | 0x1},
        {"sets only the idle animation", "SetIdleAnimation", {9}, AnimationBefore, 9, StatusBefore},
        {"of a finished animation", "WaitAnimation", {}, 255, IdleBefore, StatusBefore},
    };
    for (const FCase& c : cases)
    {
        FPropertyField field(Instruction(c.Mnemonic, c.Operands));
        // The reference stays valid across Run because nothing in this test resizes ActorScripts.
        FFieldActorScript& script = field.Script(0);
        script.SetStatusFlags(StatusBefore);
        script.SetAnimation(AnimationBefore);
        script.SetIdleAnimation(IdleBefore);
        field.Run();
        const std::string name = std::string(c.Mnemonic) + " " + c.Name;
        ExpectOutcome(field, EFieldFault::None, NoFault, name);
        EXPECT_EQ(script.Animation(), c.Animation) << name;
        EXPECT_EQ(script.IdleAnimation(), c.Idle) << name;
        EXPECT_EQ(script.StatusFlags(), c.Status) << name;
    }
}

// Covers what a single step cannot show: a pending wait uses up its own actor's budget, does not
// ask for a yield, and does not keep the next actor from running.
TEST(FieldPropertyOpcodesTest, WaitAnimationRepeatsWithoutYieldingUntilTheAnimationIsFinished)
{
    // Actor 0 plays animation 4 and waits for it, then sets variable 0x40; actor 1, run after it in the
    // frame, sets variable 0x42.
    Support::FScriptAssembler code;
    // The label "wait" marks the WaitAnimation itself, so that the test can tell a script held
    // there from one that went back to PlayAnimation or moved on to SetVar.
    code.Bind("waiter").Emit("PlayAnimation", {4}).Bind("wait").Emit("WaitAnimation");
    code.Emit("SetVar", {Var(0x40), Imm(1)}).Emit("Hang");
    code.Bind("second").Emit("SetVar", {Var(0x42), Imm(1)}).Emit("Hang");
    // Each actor starts at its own label in the same assembled code. This field is built without
    // FPropertyField, so the variables are not filled with Untouched and the test relies on them
    // starting at 0.
    Support::FFieldStateFixture field(
        2, Assemble(code), {{0, 1, *code.LabelOffset("waiter")}, {1, 1, *code.LabelOffset("second")}});
    FFieldState& state = *field.State;
    FFieldActorScript& waiter = state.ActorScripts[0];
    const std::uint16_t wait = *code.LabelOffset("wait");
    // The lambda returns nothing, as ASSERT_FALSE requires. A failed assertion leaves only the
    // lambda: the test is marked as failed, but the code after the call still runs.
    const auto frame = [&]
    {
        const FOptionalError error = state.RunScriptsForFrame();
        ASSERT_FALSE(error) << error.ErrorText();
    };

    // The animation never ends by itself: every frame the wait runs out the budget, and the frame goes on
    // to the next actor.
    for (std::int32_t frames = 1; frames <= 3; ++frames)
    {
        // The first frame runs PlayAnimation and reaches the wait; the later ones begin on the
        // wait, because the pc is kept between frames.
        frame();
        EXPECT_EQ(waiter.Pc(), wait) << "frame " << frames;
        EXPECT_EQ(waiter.Animation(), 4) << "frame " << frames;
        // Element 0x20 is the variable at 0x40, set only after the wait, and element 0x21 is the
        // one at 0x42, set by actor 1. The pair 0 and 1 shows that actor 1 ran while actor 0 was
        // still held.
        EXPECT_EQ(state.Variables[0x20], 0) << "frame " << frames;
        EXPECT_EQ(state.Variables[0x21], 1) << "frame " << frames;
    }
    // Run alone, the wait asks for no yield.
    state.CurrentActor = 0;
    // RunCurrentActorScript works on the selected actor and script, so both are chosen by hand
    // when it is called outside a frame.
    state.CurrentScript = &waiter;
    // The empty result means that no fault was reported, even though the budget of 8 ended with
    // the script still on the wait.
    EXPECT_EQ(state.RunCurrentActorScript(8), std::nullopt);
    EXPECT_FALSE(state.Yield);
    EXPECT_EQ(waiter.Pc(), wait);

    // The runtime marks the animation finished: the wait ends and the next instruction runs in the same
    // frame.
    waiter.SetStatusFlags(AnimationFinished);
    frame();
    EXPECT_EQ(waiter.Animation(), 255);
    EXPECT_EQ(state.Variables[0x20], 1);
}

// Each operand is doubled and stored, and an operand of 0 leaves its size as it was. The second
// and third operands land in swapped places: 1 2 3 4 gives sizes 2, 6, 4, 8, since operand 3 goes
// to index 1 and operand 2 to index 2.
TEST(FieldPropertyOpcodesTest, CollisionSizeBytesInTheOrderFirstThirdSecondFourth)
{
    using FSizes = std::array<std::uint16_t, 4>;
    // Four different values, so that a size that was kept, swapped or overwritten can be told
    // apart by its number.
    constexpr FSizes Before{10, 20, 30, 40};
    struct FCase
    {
        FOperands Bytes;
        FSizes After;
    };
    // Operand 255 gives 510, which does not fit in a byte, so the doubling has to be done in the
    // wider type. The row of zeros shows that a size cannot be set to 0 with this instruction.
    const FCase cases[] = {
        {{0, 0, 8, 0}, {10, 16, 30, 40}}, // only the height
        {{1, 2, 3, 4}, {2, 6, 4, 8}},     {{0, 5, 0, 0}, {10, 20, 10, 40}},
        {{0, 0, 0, 9}, {10, 20, 30, 18}}, {{255, 0, 0, 0}, {510, 20, 30, 40}},
        {{0, 0, 0, 0}, Before},
    };
    for (const FCase& c : cases)
    {
        FPropertyField field(Instruction("SetCollisionSize", c.Bytes));
        for (std::int32_t i = 0; i < 4; ++i)
            field.Script(0).SetCollisionSize(i, Before[static_cast<std::size_t>(i)]);
        field.Run();
        const std::string name = "SetCollisionSize " + std::to_string(c.Bytes[0].Value) + " " +
                                 std::to_string(c.Bytes[1].Value) + " " + std::to_string(c.Bytes[2].Value) +
                                 " " + std::to_string(c.Bytes[3].Value);
        ExpectOutcome(field, EFieldFault::None, NoFault, name);
        for (std::int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(field.Script(0).CollisionSize(i), c.After[static_cast<std::size_t>(i)])
                << name << ", value " << i;
    }
}

// The codes 252 to 255 are recognised by the full 16-bit value, before it is cut to a byte. Thus
// 508 (0x1FC) is stored as its low byte 252 and not turned into 255, and a variable of 0xFFFD is
// stored as 0xFD and not looked up as party slot 0.
TEST(FieldPropertyOpcodesTest, MessageFaceFromCharacterCodes)
{
    // Party characters: slot 0 holds 7, slot 1 is empty, slot 2 holds 9.
    constexpr std::uint8_t FaceBefore = 0x11;
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand Code;
        std::uint8_t Face;
        std::uint16_t Variable = 0; // word 0x40 / 2
    };
    const FCase cases[] = {
        {"252: no portrait", Imm(252), 255},
        {"253: party slot 0", Imm(253), 7},
        {"254: an empty party slot", Imm(254), 255},
        {"255: party slot 2", Imm(255), 9},
        {"251 as it is", Imm(251), 251},
        {"0 as it is", Imm(0), 0},
        {"508: its low byte, not a party code", Imm(508), 252},
        {"a variable of 253", Var(0x40), 7, 253},
        {"a variable of -3: its low byte", Var(0x40), 0xFD, 0xFFFD},
    };
    for (const FCase& c : cases)
    {
        FPropertyField field(Instruction("SetMessageFace", {c.Code}));
        field.State().PartyCharacters = {7, NoPartyMember, 9};
        // No row expects this value, so a face that was not written fails in every row.
        field.Script(0).SetMessageFace(FaceBefore);
        field.Word(0x40) = c.Variable;
        field.Run();
        ExpectOutcome(field, EFieldFault::None, NoFault, c.Name);
        EXPECT_EQ(field.Script(0).MessageFace(), c.Face) << c.Name;
    }
}

// The low two bits of MiscFlags hold one axis number, 1 for X, 2 for Y and 3 for Z; they are
// replaced, not combined. From 0xABC3, X has to give 0xABC1, whereas a plain OR would leave
// 0xABC3. The upper bits stay, and there is one angle shared by the three axes.
TEST(FieldPropertyOpcodesTest, ExtraRotationAxes)
{
    struct FCase
    {
        const char* Mnemonic;
        std::uint16_t MiscBefore;
        Support::FScriptOperand Angle;
        std::uint16_t MiscAfter;
        std::uint16_t Rotation;
    };
    // The angle is stored as the 16 bits it arrives in: -4,096 stays 0xF000 and is not wrapped
    // into a turn. An angle of 0 is written like any other and still selects its axis.
    const FCase cases[] = {
        {"SetExtraRotationX", 0xABC3, Imm(1024), 0xABC1, 1024},
        {"SetExtraRotationY", 0xABC3, Imm(1024), 0xABC2, 1024},
        {"SetExtraRotationZ", 0xABC0, Imm(1024), 0xABC3, 1024},
        {"SetExtraRotationX", 0x0002, Var(0x40), 0x0001, 0xF000}, // a variable of -4,096
        {"SetExtraRotationY", 0x0001, Imm(0), 0x0002, 0},
    };
    for (const FCase& c : cases)
    {
        FPropertyField field(Instruction(c.Mnemonic, {c.Angle}));
        field.Script(0).SetMiscFlags(c.MiscBefore);
        // Neither 0 nor one of the expected angles, so the row with angle 0 proves that a store
        // took place.
        field.Script(0).SetExtraRotation(0x5555);
        field.Word(0x40) = 0xF000;
        field.Run();
        const std::string name = std::string(c.Mnemonic) + " from " + std::to_string(c.MiscBefore);
        ExpectOutcome(field, EFieldFault::None, NoFault, name);
        EXPECT_EQ(field.Script(0).MiscFlags(), c.MiscAfter) << name;
        EXPECT_EQ(field.Script(0).ExtraRotation(), c.Rotation) << name;
    }
}

TEST(FieldPropertyOpcodesTest, InteractOffsetInFrontOfTheRecordsFacing)
{
    // x = (cos f x 9) >> 10, z = (sin f x -36) >> 12 with the table's sines: 0 at 0 and 2,048, 4,096 at
    // 1,024, -4,096 at 3,072, 2,896 at 512 and 1,536 (cos 1,536 = -2,896); the shifts round toward minus
    // infinity. Only the low 12 bits of the angle count.
    struct FCase
    {
        const char* Name;
        std::int16_t Facing;
        std::int16_t X, Z;
    };
    // At 512, x is 2,896 x 9 = 26,064, shifted right by 10 to 25, while z is 2,896 x -36 =
    // -104,256, shifted right by 12 to -26. The magnitudes differ because the negative product is
    // rounded down, so a division that truncates toward zero would give -25. The last two rows
    // mask to 12 bits: -1,024 becomes 3,072 and 0x8400 becomes 1,024.
    const FCase cases[] = {
        {"0", 0, 36, 0},
        {"1,024", 1024, 0, -36},
        {"2,048", 2048, -36, 0},
        {"3,072", 3072, 0, 36},
        {"512", 512, 25, -26},
        {"1,536", 1536, -26, -26},
        {"-1,024 (3,072)", -1024, 0, 36},
        {"0x8400 (1,024)", static_cast<std::int16_t>(0x8400), 0, -36},
    };
    for (const FCase& c : cases)
    {
        FPropertyField field(Instruction("SetInteractOffsetFront"));
        FFieldActorScript& script = field.Script(0);
        field.Record(0).Rotation.Y = c.Facing;
        // Its low 12 bits are 2,048, so in the first row a handler reading this field would
        // produce x -36 instead of 36.
        script.SetFacing(0x8800); // the script's facing is not the one used
        script.SetStatusFlags(0x1);
        script.SetInteractOffset(0, 0x5555);
        script.SetInteractOffset(1, 0x5555);
        field.Run();
        ExpectOutcome(field, EFieldFault::None, NoFault, c.Name);
        EXPECT_EQ(script.InteractOffset(0), c.X) << c.Name;
        EXPECT_EQ(script.InteractOffset(1), c.Z) << c.Name;
        // The instruction also sets the no-floor-align bit as a side effect; bit 0, planted before
        // the run, shows that the rest of the word is kept.
        EXPECT_EQ(script.StatusFlags(), NoFloorAlign | 0x1) << c.Name;
    }
}

// The running actor's script stores a resolved actor number, not the operand: code 251 becomes 0
// and code 255 becomes the occupant of party slot 0. Actor 7 is stored without a fault, so the
// field can hold a number for which there is no actor. Detaching stores 255, while an empty party
// slot leaves the old attachment in place.
TEST(FieldPropertyOpcodesTest, AttachingAndDetaching)
{
    // Party slot 0 holds actor 2 or is empty; the actor attached to is not looked up.
    constexpr std::uint8_t AttachedBefore = 0x77;
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint8_t PartySlot0;
        std::uint8_t Attached;
    };
    const FCase cases[] = {
        {"actor 1", "AttachToActor", {1}, NoPartyMember, 1},
        {"the running actor by its code", "AttachToActor", {251}, NoPartyMember, 0},
        {"party slot 0", "AttachToActor", {255}, 2, 2},
        {"an empty party slot", "AttachToActor", {255}, NoPartyMember, AttachedBefore},
        {"actor 7, which does not exist", "AttachToActor", {7}, NoPartyMember, 7},
        {"", "DetachFromActor", {}, NoPartyMember, 255},
    };
    for (const FCase& c : cases)
    {
        FPropertyField field(Instruction(c.Mnemonic, c.Operands));
        field.State().PartyActors[0] = c.PartySlot0;
        field.Script(0).SetAttachedTo(AttachedBefore);
        field.Run();
        const std::string name = std::string(c.Mnemonic) + " " + c.Name;
        ExpectOutcome(field, EFieldFault::None, NoFault, name);
        EXPECT_EQ(field.Script(0).AttachedTo(), c.Attached) << name;
    }
}

// The operands name the variables for x, z and y in that order, and each coordinate is cut to its
// low 16 bits. Every store stands on its own: a bad address gives fault 4 for that operand while
// the other two variables are still written.
TEST(FieldPropertyOpcodesTest, PositionReadBackAsXThenZThenY)
{
    // Actor 1 stands at x 0x12345, y -2, z 0x7FFF0010: the variables take 0x2345, 0x0010 and 0xFFFE. A
    // variable named twice keeps the later store. Party slot 0 is empty.
    constexpr std::uint16_t X = 0x2345;
    constexpr std::uint16_t Y = 0xFFFE;
    constexpr std::uint16_t Z = 0x0010;
    struct FCase
    {
        const char* Name;
        FOperands Operands;
        std::array<std::uint16_t, 3> Words; // of variables 0x40, 0x42, 0x44
        EFieldFault Fault = EFieldFault::None;
        std::int32_t FaultArgument = NoFault;
    };
    // With one variable named three times, x and z are overwritten and y, 0xFFFE, remains. With
    // 0x40, 0x40, 0x42 the first variable ends up as z and the second as y. An empty party slot
    // writes nothing and sets no fault, but the pc still advances.
    const FCase cases[] = {
        {"in operand order", {1, Var(0x40), Var(0x42), Var(0x44)}, {X, Z, Y}},
        {"one variable three times", {1, Var(0x40), Var(0x40), Var(0x40)}, {Y, Untouched, Untouched}},
        {"the first twice", {1, Var(0x40), Var(0x40), Var(0x42)}, {Z, Y, Untouched}},
        {"an empty party slot", {255, Var(0x40), Var(0x42), Var(0x44)}, {Untouched, Untouched, Untouched}},
        {"actor 5", {5, Var(0x40), Var(0x42), Var(0x44)}, {Untouched, Untouched, Untouched}, Fault3, 5},
        {"a bad second address", {1, Var(0x40), Var(0x900), Var(0x44)}, {X, Untouched, Y}, Fault4, 0x900},
        {"a bad first address", {1, Var(0x800), Var(0x42), Var(0x44)}, {Untouched, Z, Y}, Fault4, 0x800},
    };
    for (const FCase& c : cases)
    {
        FPropertyField field(Instruction("GetActorPosition", c.Operands));
        // Two of the coordinates exceed 16 bits and one is negative, so both the cut and the kept
        // sign pattern are visible in the stored words.
        field.Record(1).Position = {0x12345, -2, 0x7FFF0010};
        field.Run();
        ExpectOutcome(field, c.Fault, c.FaultArgument, c.Name);
        // All three variables are read back in every row, including those the instruction does not
        // name, so a store to a neighbouring address is noticed.
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(field.Word(0x40 + 2 * i), c.Words[i]) << c.Name << ", variable " << 0x40 + 2 * i;
    }
}

// The two ids differ, and actor 1 is given neither, so the stored word shows whose id was read.
TEST(FieldPropertyOpcodesTest, CharacterIdsOfTheRunningActorAndTheLeader)
{
    // Actor 0's character is 0x1234, actor 2's 0xFEDC.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        Support::FScriptOperand Variable;
        // Set to 2 in the GetCharacterId rows as well; if that instruction used the leader by
        // mistake, it would store 0xFEDC instead of 0x1234.
        std::uint8_t Leader;
        std::uint16_t Word; // variable 0x40's after
        EFieldFault Fault = EFieldFault::None;
        std::int32_t FaultArgument = NoFault;
    };
    // A bad variable address gives fault 4 with the address as its argument, and a leader beyond
    // the three actors gives fault 3 with the leader's number. Variable 0x40 keeps its old value
    // in both rows.
    const FCase cases[] = {
        {"of the running actor", "GetCharacterId", Var(0x40), 2, 0x1234},
        {"into a bad address", "GetCharacterId", Var(0x800), 2, Untouched, Fault4, 0x800},
        {"of leader 2", "GetLeaderCharacterId", Var(0x40), 2, 0xFEDC},
        {"of leader 0", "GetLeaderCharacterId", Var(0x40), 0, 0x1234},
        {"of leader 5, without a script", "GetLeaderCharacterId", Var(0x40), 5, Untouched, Fault3, 5},
    };
    for (const FCase& c : cases)
    {
        FPropertyField field(Instruction(c.Mnemonic, {c.Variable}));
        field.Script(0).SetCharacterId(0x1234);
        field.Script(2).SetCharacterId(0xFEDC);
        field.State().LeaderActor = c.Leader;
        field.Run();
        const std::string name = std::string(c.Mnemonic) + " " + c.Name;
        ExpectOutcome(field, c.Fault, c.FaultArgument, name);
        EXPECT_EQ(field.Word(0x40), c.Word) << name;
    }
}

} // namespace
} // namespace Varnoth
