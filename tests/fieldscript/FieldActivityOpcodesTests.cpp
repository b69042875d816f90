// The actors' activity opcodes: freezing, unfreezing and removing actors (and whose window closes), the
// movement modes, the walking speed and the sprite's speed divisor, stopping once or for good, wandering
// with the field's seed, and the positional sound.

#include "core/field/FieldMessageWindow.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/Sprite.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/RecordingFieldSound.h"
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
using FEffects = Support::FRecordingFieldSoundEffects;
using FCalls = std::vector<FEffects::FCall>;

constexpr EFieldFault NoFault = EFieldFault::None;
// Expected when an instruction names an actor that has no script state, or for RemoveActor no
// record. The fault's argument is then that actor's number, as with actor 5 in the tables below.
constexpr EFieldFault Fault3 = EFieldFault::NoScriptState;
// What FaultArgument() gives when no fault is set. It lies outside the arguments the cases expect
// (2 and 5), so a row without a fault can't be mixed up with a fault on actor 0.
constexpr std::int32_t NoArgument = -1000;

// Every actor's movement before an instruction, so that a stop shows.
constexpr std::uint16_t HeadingBefore = 0x0234;
// Differs from HeadingBefore on purpose: a stop copies the heading into the facing, and with equal
// values that copy would not show.
constexpr std::uint16_t FacingBefore = 0x0567;
constexpr std::uint16_t Stopped = 0x8234; // HeadingBefore with the standing bit, in Heading and Facing
// A bit apart from the freeze bit 0x1. Freezing must give 0x11 and unfreezing 0x10 again, which
// shows that the neighbouring bits survive.
constexpr std::uint32_t ControlBefore = 0x10;
// Not zero, so that a removal which overwrites the flags instead of adding to them shows: 0x200
// with 0x20 added is 0x220.
constexpr std::uint16_t RecordFlagsBefore = 0x200;

// A sound slot held by no actor. The first value of a held slot is its actor's number, so 0 can't
// mean free: it is actor 0.
constexpr FFieldSoundSlot FreeSlot{0xFFFF, 0xFFFF};

// How the running actor's body comes: a sprite from the fake actor model system, the model system
// without a sprite for it, or no model system at all.
enum class EBody
{
    Sprite,
    NoSprite,
    NoModelSystem,
};

// Three actors after the map's init; actor 0 runs the code (entry 1 at offset 0). Every actor moves: a
// per-frame move, a carried move, a heading and a facing; its sprite moves too. Window i is open for
// actor i.
struct FActivityField
{
    // The order matters here: the fixture gets the code first, the model system is attached next,
    // and only then can sprites be asked for. Every test builds a fresh field for each case, so no
    // case sees the changes of the one before.
    explicit FActivityField(const Support::FScriptAssembler& code, EBody body = EBody::Sprite)
        : Field(3, Assemble(code), {{0, 1, 0}})
    {
        // Without this call the fake in Field.Models still exists, but the field state is not
        // connected to it. Instructions then have to manage without a model system.
        if (body != EBody::NoModelSystem)
            Field.WithModels();
        for (std::int32_t actor = 0; actor < 3; ++actor)
        {
            // Only this body kind asks the model system for a sprite. With NoSprite the system is
            // attached but has been asked for nothing, which is the second way an actor can lack a
            // sprite.
            if (body == EBody::Sprite)
            {
                FActorSpriteRequest request;
                request.Actor = actor;
                Field.Models.CreateSprite(request);
            }
            // Taken from the fake's own storage, which is there for every body kind. That lets the
            // tests fill in a sprite the instruction should not reach, and check afterwards that
            // it kept its values.
            FSprite& sprite = *Field.Models.Sprite(actor);
            // Four different values, so that a failed check tells which one was changed. A stop
            // clears SpeedX, SpeedZ and Speed but must leave SpeedY at 12.
            sprite.SpeedX = 11;
            sprite.SpeedY = 12;
            sprite.SpeedZ = 13;
            sprite.Speed = 14;
            FFieldActorScript& script = Script(actor);
            script.SetControlFlags(ControlBefore);
            for (std::int32_t axis = 0; axis < 3; ++axis)
            {
                // Steps are 0x10000, 0x20000 and 0x30000 for axes 0 to 2, and the glide velocities
                // are their negatives. A mix-up of axes, or of the two kinds of move, gives a
                // wrong number rather than an equal one.
                script.SetMoveStep(axis, 0x10000 * (axis + 1));
                script.SetGlideVelocity(axis, -0x10000 * (axis + 1));
            }
            script.SetHeading(HeadingBefore);
            script.SetFacing(FacingBefore);
            State().Actors[static_cast<std::size_t>(actor)].Flags = RecordFlagsBefore;
            // Window and owner share a number here. A test can therefore tell the runner's window
            // (0) from the target's (1 or 2) by its index alone.
            FFieldMessageWindow& window = State().MessageWindows[static_cast<std::size_t>(actor)];
            window.InUse = true;
            window.Owner = static_cast<std::int16_t>(actor);
        }
        State().InitScriptsDone = true;
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor = 0)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    FSprite& Sprite(std::int32_t actor = 0) { return *Field.Models.Sprite(actor); }
    // Takes a byte address as the scripts do and turns it into an index of 16-bit words: 0x40 is
    // word 32. Addresses are expected to be even; 0x41 would give the same word as 0x40.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }

    // One instruction of actor 0 from its pc: the pc of the fault, or none.
    std::optional<std::uint16_t> Step()
    {
        // This goes straight to the interpreter, not through the frame pass, so the current actor
        // and the current script are set by hand. They must name the same actor.
        State().CurrentActor = 0;
        State().CurrentScript = &Script();
        // The 1 limits the run to a single instruction. Fault details are not in the result but
        // stay in State().Fault, where the tests read them.
        return State().RunCurrentActorScript(1);
    }
    // One frame pass; the error's text, empty without one.
    std::string Frame()
    {
        // Turned into text so that a failed comparison with "" prints the error itself.
        const FOptionalError error = State().RunScriptsForFrame();
        return error ? std::string(error.ErrorText()) : std::string();
    }
    // Actors 1 and 2 out of the frame pass.
    void OnlyRunnerRuns()
    {
        // The records stay in place with their flags cleared, so actor numbers keep their meaning.
        // Actor 0 keeps RecordFlagsBefore and stays in the pass.
        State().Actors[1].Flags = 0;
        State().Actors[2].Flags = 0;
    }
    // Hides the argument of an unset fault behind NoArgument, so one comparison checks both that
    // there is a fault and whose number it carries.
    std::int32_t FaultArgument() { return State().Fault.IsSet() ? State().Fault.Argument : NoArgument; }
    std::array<bool, 4> ClosingWindows()
    {
        // Four windows are read though the field has only three actors. The fourth has no owner
        // set up here, and shows that an instruction does not close windows at large.
        std::array<bool, 4> closing{};
        for (std::size_t i = 0; i < closing.size(); ++i)
            closing[i] = State().MessageWindows[i].Closing;
        return closing;
    }

    Support::FFieldStateFixture Field;
};

// Holds for an actor whose heading was HeadingBefore or Stopped when the instruction ran, since
// the stop only adds the standing bit: 0x0234 and 0x8234 both end as 0x8234. It looks at the
// script state only; the callers check the sprite themselves.
void ExpectStopped(const FFieldActorScript& script, const std::string& name)
{
    for (std::int32_t axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(script.MoveStep(axis), 0) << name << ", axis " << axis;
        EXPECT_EQ(script.GlideVelocity(axis), 0) << name << ", axis " << axis;
    }
    EXPECT_EQ(script.Heading(), Stopped) << name;
    EXPECT_EQ(script.Facing(), Stopped) << name;
}

// A first net over all the opcodes: no fault, the right pc and the right yield. The length comes
// from the decoder and the pc from the interpreter, so the two have to agree about each
// instruction's size. The later tests cover the effects.
TEST(FieldActivityOpcodesTest, EveryOpcodeOnNeutralInputAdvancesByItsDecodedLengthOrRepeats)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool Repeats; // the pc stays on the instruction
        // Whether the actor's turn ends with the instruction. StopAndHalt needs this as well as
        // the repeat, because its pc stays put and it would otherwise be executed again at once in
        // the same turn.
        bool Yields;
    };
    // Neutral means valid operands with nothing special set up: actor 1 exists, move mode 0 finds
    // no mode to clear, and the sounds find no slot assigned to a case.
    const FCase cases[] = {
        {"FreezeActor", {1}, false, false},
        {"UnfreezeActor", {1}, false, false},
        {"RemoveActor", {1}, false, false},
        {"SetMoveMode", {0}, false, false},
        {"SetSpeed", {Imm(256)}, false, false},
        {"StopAndHalt", {}, true, true},
        {"Stop", {}, false, true},
        {"WanderStep", {}, false, true},
        {"SetActorSound", {Imm(5), Imm(100)}, false, false},
        {"SetActorSound2", {Imm(5), Imm(100)}, false, false},
    };
    for (const FCase& c : cases)
    {
        const Support::FScriptAssembler code = Instruction(c.Mnemonic, c.Operands);
        FActivityField field(code);
        field.Step();
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Mnemonic << " fault " << int{field.State().Fault.Kind};
        // The code holds a single instruction, so its decoded length is also the offset of
        // whatever would follow it.
        EXPECT_EQ(field.Script().Pc(), c.Repeats ? 0 : DecodedLength(code)) << c.Mnemonic;
        EXPECT_EQ(field.State().Yield, c.Yields) << c.Mnemonic;
    }
    // The sound opcodes decode to six bytes with their prefix.
    EXPECT_EQ(DecodedLength(Instruction("SetActorSound", {Imm(5), Imm(100)})), 6);
}

// An actor code is resolved before anything happens. Codes such as 1 name the actor directly, 251
// is the runner, and 255, 254 and 253 are party slots 0, 1 and 2. With the party {255, 1, 2}, code
// 253 reads slot 2 and gives actor 2, while code 255 reads slot 0, finds it empty and does
// nothing.
TEST(FieldActivityOpcodesTest, FreezeUnfreezeAndRemoveActOnTheNamedActorAndCloseTheRunnersWindow)
{
    // Party slots: 0 empty, 1 actor 1, 2 actor 2. Actor 0 runs the instruction and owns window 0.
    constexpr std::int32_t None = -1;
    constexpr std::array<bool, 4> NoneClosing{};
    // Window 0 is the runner's. It is expected even when the target is actor 1 or 2, since the
    // window to close belongs to the actor running the code and not to the one it names.
    constexpr std::array<bool, 4> RunnersClosing{true, false, false, false};
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::uint8_t Code;
        std::int32_t Target;                         // the actor acted on, None: none
        std::uint32_t ControlAfter;                  // the target's control flags
        std::uint32_t StatusAfter;                   // the target's status flags
        std::uint16_t RecordFlagsAfter;              // the target's record flags
        bool StopsTarget;                            // its moves zeroed, standing in its direction of travel
        std::array<bool, 4> Closing;                 // the windows marked closing
        // This and the fields below come last because they have defaults: a row that leaves them
        // out starts from 0x10 and expects no fault.
        std::uint32_t TargetControl = ControlBefore; // the target's before, when there is one
        EFieldFault Fault = NoFault;
        std::int32_t FaultArgument = NoArgument;
    };
    // Three outcomes to keep apart. A valid target is changed and the pc moves on; an empty party
    // slot changes nothing and the pc still moves on; an actor that doesn't exist faults with its
    // number and the pc stays. Freezing a frozen actor is no special case: 0x11 stays 0x11, and
    // the stop and the window closing happen again.
    const FCase cases[] = {
        {"freeze another actor", "FreezeActor", 1, 1, 0x11, 0, RecordFlagsBefore, true, RunnersClosing},
        {"freeze the runner", "FreezeActor", 251, 0, 0x11, 0, RecordFlagsBefore, true, RunnersClosing},
        {"freeze party slot 2", "FreezeActor", 253, 2, 0x11, 0, RecordFlagsBefore, true, RunnersClosing},
        {"freeze the empty party slot", "FreezeActor", 255, None, 0, 0, 0, false, NoneClosing},
        {"freeze an actor frozen", "FreezeActor", 1, 1, 0x11, 0, RecordFlagsBefore, true, RunnersClosing,
         0x11},
        {"freeze actor 5", "FreezeActor", 5, None, 0, 0, 0, false, NoneClosing, ControlBefore, Fault3, 5},
        {"unfreeze a frozen actor", "UnfreezeActor", 1, 1, 0x10, 0, RecordFlagsBefore, false, NoneClosing,
         0x11},
        {"unfreeze an actor not frozen", "UnfreezeActor", 254, 1, 0x10, 0, RecordFlagsBefore, false,
         NoneClosing},
        {"unfreeze the empty party slot", "UnfreezeActor", 255, None, 0, 0, 0, false, NoneClosing},
        {"unfreeze actor 5", "UnfreezeActor", 5, None, 0, 0, 0, false, NoneClosing, ControlBefore, Fault3, 5},
        // A removal freezes and hides the actor without stopping it.
        {"remove another actor", "RemoveActor", 1, 1, 0x11, ActorRemovedFlag, 0x220, false, RunnersClosing},
        {"remove the runner", "RemoveActor", 251, 0, 0x11, ActorRemovedFlag, 0x220, false, RunnersClosing},
        {"remove the empty party slot", "RemoveActor", 255, None, 0, 0, 0, false, NoneClosing},
        {"remove actor 5", "RemoveActor", 5, None, 0, 0, 0, false, NoneClosing, ControlBefore, Fault3, 5},
    };
    for (const FCase& c : cases)
    {
        FActivityField field(Instruction(c.Mnemonic, {c.Code}));
        // 255 marks an empty slot. Slot 0 is the empty one, so the codes for the other two slots
        // also show that an empty slot does not shift those after it.
        field.State().PartyActors = {255, 1, 2};
        // None is -1 and must not reach Script(), where the cast to an unsigned index would run
        // far past the array.
        if (c.Target != None)
            field.Script(c.Target).SetControlFlags(c.TargetControl);
        // Copied after the target's control flags are set and before the instruction runs. The
        // copy is what the actors left alone are compared with, so any later setup would show up
        // as a change.
        std::vector<FFieldActorScript> expected = field.State().ActorScripts;
        field.Step();

        EXPECT_EQ(field.State().Fault.Kind, static_cast<std::uint8_t>(c.Fault)) << c.Name;
        EXPECT_EQ(field.FaultArgument(), c.FaultArgument) << c.Name;
        // A finished instruction takes two bytes, the opcode and the actor code. A fault leaves
        // the pc at 0, on the instruction that caused it.
        EXPECT_EQ(field.Script().Pc(), c.Fault == NoFault ? 2 : 0) << c.Name;
        EXPECT_EQ(field.ClosingWindows(), c.Closing) << c.Name;
        for (std::int32_t actor = 0; actor < 3; ++actor)
        {
            const std::string name = std::string(c.Name) + ", actor " + std::to_string(actor);
            const FFieldActorScript& script = field.Script(actor);
            FFieldActorScript& want = expected[static_cast<std::size_t>(actor)];
            // The runner's pc may move even when another actor is the target, so it is taken over
            // before the whole states are compared. The pc has its own check above, so nothing is
            // lost.
            if (actor == 0)
                want.SetPc(script.Pc());
            // Bystanders are compared as whole script states, which also catches changes in fields
            // no check names. When the target is None, all three actors take this path.
            if (actor != c.Target)
            {
                EXPECT_TRUE(script == want) << name << ": changed";
                EXPECT_EQ(field.State().Actors[static_cast<std::size_t>(actor)].Flags, RecordFlagsBefore)
                    << name;
                continue;
            }
            EXPECT_EQ(script.ControlFlags(), c.ControlAfter) << name;
            EXPECT_EQ(script.StatusFlags(), c.StatusAfter) << name;
            EXPECT_EQ(field.State().Actors[static_cast<std::size_t>(actor)].Flags, c.RecordFlagsAfter)
                << name;
            // Freezing and removing part ways here: both set the freeze bit, but only freezing
            // clears the moves. A removed actor keeps its heading and moves.
            if (c.StopsTarget)
                ExpectStopped(script, name);
            else
            {
                // One axis of each move stands for the rest: 0x10000 x 1 for the step on axis 0,
                // and -0x10000 x 3 for the glide on axis 2.
                EXPECT_EQ(script.MoveStep(0), 0x10000) << name;
                EXPECT_EQ(script.GlideVelocity(2), -0x30000) << name;
                EXPECT_EQ(script.Heading(), HeadingBefore) << name;
                EXPECT_EQ(script.Facing(), FacingBefore) << name;
            }
        }
    }
}

TEST(FieldActivityOpcodesTest, RemovingAnActorWithAScriptStateButNoRecordIsFault3)
{
    // Actor 2 has a script state but the field holds records for actors 0 and 1 only: fault 3 with 2,
    // the pc kept and nothing changed, where the instruction once repeated without a fault every frame.
    FActivityField field(Instruction("RemoveActor", {2}));
    // Shrinks the records alone. The three script states remain, so the lookup of actor 2's script
    // succeeds and the missing record is what has to be noticed.
    field.State().Actors.resize(2);
    const FFieldActorScript before = field.Script(2);
    // The result holds the pc of the fault, which is 0 here. An empty optional would mean no
    // fault, so the value has to be compared as an optional and not tested as a number.
    EXPECT_EQ(field.Step(), std::optional<std::uint16_t>(0));
    EXPECT_EQ(field.State().Fault.Kind, static_cast<std::uint8_t>(Fault3));
    EXPECT_EQ(field.FaultArgument(), 2);
    EXPECT_EQ(field.Script().Pc(), 0);
    EXPECT_TRUE(field.Script(2) == before);
    // The runner's window stays open too, so the record must be checked before the first effect. A
    // check made later would leave the actor half removed.
    EXPECT_EQ(field.ClosingWindows(), (std::array<bool, 4>{}));
}

// Mode 1 sets its bit in the control flags and saves the facing, mode 2 sets its bit in the status
// flags, and mode 0 clears both. Other values only move the pc on. The modes don't exclude each
// other: mode 1 leaves mode 2's bit set, and the reverse.
TEST(FieldActivityOpcodesTest, SetMoveModeSetsAndClearsTheModesAndStopsAModeTwoSprite)
{
    constexpr std::uint32_t ModeOne = 0x8000;  // of the control flags
    constexpr std::uint32_t ModeTwo = 0x80000; // of the status flags
    // Differs from FacingBefore, so it shows whether the facing was saved: 0x0567 after mode 1,
    // still 0x0AAA after the others.
    constexpr std::uint16_t SavedBefore = 0x0AAA;
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        EBody Body;
        std::uint32_t Control;
        std::uint32_t Status;
        std::uint32_t ControlAfter;
        std::uint32_t StatusAfter;
        std::uint16_t SavedAfter;
        bool SpriteStopped; // SpeedX, SpeedZ and Speed zeroed
    };
    // For the first row, control 0x8010 loses 0x8000 and leaves 0x10, and status 0x80004 loses
    // 0x80000 and leaves 0x4. The sprite stops only when mode 2 was set before and there is a
    // sprite to stop; leaving mode 1 alone does not touch it.
    const FCase cases[] = {
        {"0 from both modes", 0, EBody::Sprite, ModeOne | 0x10, ModeTwo | 0x4, 0x10, 0x4, SavedBefore, true},
        {"0 from mode 1 only", 0, EBody::Sprite, ModeOne | 0x10, 0x4, 0x10, 0x4, SavedBefore, false},
        {"0 from no mode", 0, EBody::Sprite, 0x10, 0x4, 0x10, 0x4, SavedBefore, false},
        {"0 from mode 2 without a sprite", 0, EBody::NoSprite, 0x10, ModeTwo, 0x10, 0, SavedBefore, false},
        {"0 from mode 2 without a model system", 0, EBody::NoModelSystem, 0x10, ModeTwo, 0x10, 0, SavedBefore,
         false},
        {"1", 1, EBody::Sprite, 0x10, ModeTwo, ModeOne | 0x10, ModeTwo, FacingBefore, false},
        {"2", 2, EBody::Sprite, ModeOne, 0x4, ModeOne, ModeTwo | 0x4, SavedBefore, false},
        {"3", 3, EBody::Sprite, ModeOne, ModeTwo, ModeOne, ModeTwo, SavedBefore, false},
        {"255", 255, EBody::Sprite, 0x10, ModeTwo, 0x10, ModeTwo, SavedBefore, false},
    };
    for (const FCase& c : cases)
    {
        FActivityField field(Instruction("SetMoveMode", {c.Mode}), c.Body);
        field.Script().SetControlFlags(c.Control);
        field.Script().SetStatusFlags(c.Status);
        field.Script().SetSavedFacing(SavedBefore);
        field.Step();
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
        EXPECT_EQ(field.Script().Pc(), 2) << c.Name;
        EXPECT_EQ(field.Script().ControlFlags(), c.ControlAfter) << c.Name;
        EXPECT_EQ(field.Script().StatusFlags(), c.StatusAfter) << c.Name;
        EXPECT_EQ(field.Script().SavedFacing(), c.SavedAfter) << c.Name;
        // Mode 1 copies the facing and does not move it, so the actor still looks the same way.
        EXPECT_EQ(field.Script().Facing(), FacingBefore) << c.Name;
        const FSprite& sprite = field.Sprite();
        EXPECT_EQ(sprite.SpeedX, c.SpriteStopped ? 0 : 11) << c.Name;
        // The vertical speed is kept even when the sprite stops.
        EXPECT_EQ(sprite.SpeedY, 12) << c.Name;
        EXPECT_EQ(sprite.SpeedZ, c.SpriteStopped ? 0 : 13) << c.Name;
        EXPECT_EQ(sprite.Speed, c.SpriteStopped ? 0 : 14) << c.Name;
    }
}

TEST(FieldActivityOpcodesTest, SetSpeedWritesTheSpeedAndTheSpritesDivisorBitsOnly)
{
    // The divisor takes bits 7-18 of AnimFlags: (v << 7) AND 0x7FF80; every other bit stays.
    struct FCase
    {
        const char* Name;
        FOperands Operands;
        // Stored as raw bits: 0xFFFF is the variable's -1, and the speed is expected to hold the
        // same 16 bits.
        std::uint16_t Variable; // word 0x40 / 2, signed
        EBody Body;
        std::uint32_t Flags;
        std::uint16_t SpeedAfter;
        std::uint32_t FlagsAfter;
    };
    // Row one in numbers: 0xFFFFFFFF without 0x7FF80 is 0xFFF8007F, and 256 << 7 = 0x8000 makes it
    // 0xFFF8807F. The speed keeps all 16 bits although the divisor has room for 12, so 0x1234
    // stays whole in the script while the sprite gets 0x234. Without a sprite the speed is still
    // written.
    const FCase cases[] = {
        {"256 into all ones", {Imm(256)}, 0, EBody::Sprite, 0xFFFFFFFF, 256, 0xFFF8807F},
        {"0 into all ones", {Imm(0)}, 0, EBody::Sprite, 0xFFFFFFFF, 0, 0xFFF8007F},
        // 0x1234: the low 12 bits 0x234 << 7 = 0x11A00; bit 12 is not kept.
        {"0x1234 into zeros", {Imm(0x1234)}, 0, EBody::Sprite, 0, 0x1234, 0x11A00},
        {"a variable of -1", {Var(0x40)}, 0xFFFF, EBody::Sprite, 0x05, 0xFFFF, 0x7FF85},
        {"a variable of 0x7FFF", {Var(0x40)}, 0x7FFF, EBody::Sprite, 0x80000000, 0x7FFF, 0x8007FF80},
        {"without a sprite", {Imm(256)}, 0, EBody::NoSprite, 0xFFFFFFFF, 256, 0xFFFFFFFF},
        {"without a model system", {Imm(256)}, 0, EBody::NoModelSystem, 0xFFFFFFFF, 256, 0xFFFFFFFF},
    };
    for (const FCase& c : cases)
    {
        FActivityField field(Instruction("SetSpeed", c.Operands), c.Body);
        field.Word(0x40) = c.Variable;
        // Set after the field is built, so that neither the sprite's creation nor the constructor
        // can replace the starting bits.
        field.Sprite().AnimFlags = c.Flags;
        field.Step();
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
        // One opcode byte and a two-byte operand, whether that is a literal or a variable.
        EXPECT_EQ(field.Script().Pc(), 3) << c.Name;
        EXPECT_EQ(field.Script().Speed(), c.SpeedAfter) << c.Name;
        EXPECT_EQ(field.Sprite().AnimFlags, c.FlagsAfter) << c.Name;
        // Only the running actor's sprite.
        EXPECT_EQ(field.Sprite(1).AnimFlags, 0u) << c.Name;
    }
}

TEST(FieldActivityOpcodesTest, StopAndStopAndHaltStopTheRunnerAndItsSprite)
{
    struct FCase
    {
        const char* Mnemonic;
        EBody Body;
        // The heading before the instruction. It is HeadingBefore or Stopped, the two values
        // ExpectStopped can be used with.
        std::uint16_t Heading;
        std::uint16_t PcAfter;
    };
    // A heading already standing keeps its value; Facing takes it.
    const FCase cases[] = {
        {"Stop", EBody::Sprite, HeadingBefore, 1},
        {"Stop", EBody::NoSprite, HeadingBefore, 1},
        {"Stop", EBody::NoModelSystem, Stopped, 1},
        {"StopAndHalt", EBody::Sprite, Stopped, 0},
        {"StopAndHalt", EBody::NoSprite, HeadingBefore, 0},
        {"StopAndHalt", EBody::NoModelSystem, HeadingBefore, 0},
    };
    for (const FCase& c : cases)
    {
        const std::string name =
            std::string(c.Mnemonic) + ", body " + std::to_string(static_cast<int>(c.Body));
        FActivityField field(Instruction(c.Mnemonic), c.Body);
        field.Script().SetHeading(c.Heading);
        const FFieldActorScript other = field.Script(1);
        field.Step();
        EXPECT_FALSE(field.State().Fault.IsSet()) << name;
        EXPECT_TRUE(field.State().Yield) << name;
        EXPECT_EQ(field.Script().Pc(), c.PcAfter) << name;
        ExpectStopped(field.Script(), name);
        // Stopping is not freezing: the freeze bit stays clear.
        EXPECT_EQ(field.Script().ControlFlags(), ControlBefore) << name;
        const bool spriteStops = c.Body == EBody::Sprite;
        EXPECT_EQ(field.Sprite().SpeedX, spriteStops ? 0 : 11) << name;
        EXPECT_EQ(field.Sprite().SpeedY, 12) << name;
        EXPECT_EQ(field.Sprite().SpeedZ, spriteStops ? 0 : 13) << name;
        EXPECT_EQ(field.Sprite().Speed, spriteStops ? 0 : 14) << name;
        EXPECT_TRUE(field.Script(1) == other) << name;
        EXPECT_EQ(field.Sprite(1).Speed, 14) << name;
        // Unlike FreezeActor, which stops an actor as well, these leave the runner's window open.
        EXPECT_EQ(field.ClosingWindows(), (std::array<bool, 4>{})) << name;
    }
}

TEST(FieldActivityOpcodesTest, StopAndHaltNeverCompletesAndStopsTheActorEveryFrame)
{
    Support::FScriptAssembler code;
    // SetVar stands behind the halt as a tripwire: if the pc ever got past StopAndHalt, word 0x90
    // would turn from 0 to 1. Hang would then hold the actor there.
    code.Emit("StopAndHalt").Emit("SetVar", {Var(0x90), Imm(1)}).Emit("Hang");
    FActivityField field(code);
    field.OnlyRunnerRuns();
    for (std::int32_t frame = 0; frame < 3; ++frame)
    {
        // Something moved the actor between the frames.
        field.Script().SetMoveStep(0, 0x20000);
        // A moving heading is put back before each frame, so each frame must add the standing bit
        // anew: 0x0345 becomes 0x8345. A stop done only the first time would fail at frame 1.
        field.Script().SetHeading(0x0345);
        field.Sprite().Speed = 99;
        EXPECT_EQ(field.Frame(), "") << "frame " << frame;
        EXPECT_EQ(field.Script().SlotPc(0), 0) << "frame " << frame;
        EXPECT_EQ(field.Script().MoveStep(0), 0) << "frame " << frame;
        EXPECT_EQ(field.Script().Heading(), 0x8345) << "frame " << frame;
        EXPECT_EQ(field.Script().Facing(), 0x8345) << "frame " << frame;
        EXPECT_EQ(field.Sprite().Speed, 0) << "frame " << frame;
        EXPECT_EQ(field.Word(0x90), 0) << "frame " << frame;
    }
}

// The seeds drawn below, each seed x 1103515245 + 12345 modulo 2^32; the draw is bits 16-30 of the new
// seed, and the wandering reads its bits 0x300000 (stand) and 0x10000 (the turn's side).
//   0          -> 0x00003039 (12,345): 0x300000 clear, 0x10000 clear: +512
//   0x00003039 -> 0xD3DC167E (12,345 x 1103515245 + 12345 = 13,622,895,711,870, less 3,171 x 2^32):
//                 0x100000 set: stands
//   0xD3DC167E -> 0xA70427DF: 0x300000 clear, 0x10000 clear: +512
//   3          -> 0xC5531B80 (3,310,558,080): 0x100000 and 0x10000 set: stands
//   6          -> 0x8AA606C7 (6,621,103,815, less 2^32): 0x200000 set: stands
//   11         -> 0xD3858EE8 (12,138,680,040, less 2 x 2^32): 0x300000 clear, 0x10000 set: +3,584
constexpr std::uint32_t AfterSeed0 = 0x00003039;
// This and the next value continue the sequence from seed 0, for the test that runs through three
// decisions. The values after seeds 3, 6 and 11 are single draws.
constexpr std::uint32_t AfterSeed0Twice = 0xD3DC167E;
constexpr std::uint32_t AfterSeed0Thrice = 0xA70427DF;
constexpr std::uint32_t AfterSeed3 = 0xC5531B80;
constexpr std::uint32_t AfterSeed6 = 0x8AA606C7;
constexpr std::uint32_t AfterSeed11 = 0xD3858EE8;

// The counter goes up by one first and is tested afterwards. Off a multiple of 16 the heading
// takes the facing and no number is drawn, so the seed stays. On a multiple one draw decides:
// stand, which puts the standing bit in the facing and copies it to the heading, or turn, which
// changes the heading only.
TEST(FieldActivityOpcodesTest, WanderStepDecidesWhenItsCounterComesToAMultipleOf16)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Counter;
        std::uint16_t Facing;
        std::optional<std::uint32_t> Seed; // none: the field has no seed (its draws are 0)
        std::uint16_t HeadingAfter;
        std::uint16_t FacingAfter;
        std::uint32_t SeedAfter;
    };
    // A full turn is 4,096, so +3,584 is the same as -512. From 0x0100 that gives 0x0F00, and from
    // 0x0F00 it gives 0x1D00, cut to 0x0D00. The row from 16 to 17 has a seed and keeps it at 11,
    // which shows that no draw was made.
    const FCase cases[] = {
        {"0 to 1: along the facing", 0, 0x0100, 0u, 0x0100, 0x0100, 0},
        {"14 to 15: along a standing facing", 14, 0x8100, 0u, 0x8100, 0x8100, 0},
        {"16 to 17", 16, 0x0100, 11u, 0x0100, 0x0100, 11},
        {"15 to 16: +512", 15, 0x0100, 0u, 0x0300, 0x0100, AfterSeed0},
        {"15 to 16: +3,584", 15, 0x0100, 11u, 0x0F00, 0x0100, AfterSeed11},
        {"15 to 16: bit 0x200000 stands", 15, 0x0100, 6u, 0x8100, 0x8100, AfterSeed6},
        {"15 to 16: bit 0x100000 stands, whatever the side", 15, 0x0100, 3u, 0x8100, 0x8100, AfterSeed3},
        {"15 to 16: a stand keeps the standing facing", 15, 0x8100, 6u, 0x8100, 0x8100, AfterSeed6},
        // (0x8F00 + 512) AND 0xFFF: past the turn, and the standing bit dropped.
        {"0xFFFF to 0: +512 from a standing facing", 0xFFFF, 0x8F00, 0u, 0x0100, 0x8F00, AfterSeed0},
        {"31 to 32: +3,584 past the turn", 31, 0x0F00, 11u, 0x0D00, 0x0F00, AfterSeed11},
        {"15 to 16 without a seed: +512", 15, 0x0100, std::nullopt, 0x0300, 0x0100, 0},
    };
    for (const FCase& c : cases)
    {
        FActivityField field(Instruction("WanderStep"));
        // Asks whether a seed is given, not whether it is non-zero: seed 0 is a real seed and
        // moves on to 0x3039.
        if (c.Seed)
            field.Field.WithSeed(*c.Seed);
        field.Script().SetWanderCounter(c.Counter);
        field.Script().SetFacing(c.Facing);
        field.Step();
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
        EXPECT_TRUE(field.State().Yield) << c.Name;
        EXPECT_EQ(field.Script().Pc(), 1) << c.Name;
        // The cast brings the sum back to 16 bits. Without it 0xFFFF + 1 would be 65,536, while
        // the counter wraps to 0, which counts as a multiple of 16.
        EXPECT_EQ(field.Script().WanderCounter(), static_cast<std::uint16_t>(c.Counter + 1)) << c.Name;
        EXPECT_EQ(field.Script().Heading(), c.HeadingAfter) << c.Name;
        EXPECT_EQ(field.Script().Facing(), c.FacingAfter) << c.Name;
        EXPECT_EQ(field.Field.Seed, c.SeedAfter) << c.Name;
        // Wandering is no stop.
        EXPECT_EQ(field.Script().MoveStep(0), 0x10000) << c.Name;
    }
}

TEST(FieldActivityOpcodesTest, AWanderingActorChangesItsHeadingEveryFrameAndDecidesEverySixteenth)
{
    Support::FScriptAssembler code;
    // The loop has no wait of its own. WanderStep's yield ends each turn, and from the second
    // frame on a turn runs the jump and then one WanderStep.
    code.Bind("main").Emit("WanderStep").Emit("Jump", {}, "main");
    FActivityField field(code);
    field.OnlyRunnerRuns();
    field.Field.WithSeed(0);
    field.Script().SetWanderCounter(0);
    field.Script().SetFacing(0x0100);
    // One WanderStep a frame. Frame 16 heads +512 (0x0300); frames 17 to 31 along the facing again; frame
    // 32 stands (Facing 0x8100); frame 48 heads +512 from the standing facing (0x0300).
    for (std::uint16_t frame = 1; frame <= 49; ++frame)
    {
        const std::string name = "frame " + std::to_string(frame);
        // An assertion, since after an error the counter and seed of all later frames would be off
        // and only repeat the failure.
        ASSERT_EQ(field.Frame(), "") << name;
        EXPECT_EQ(field.Script().WanderCounter(), frame) << name;
        // A turn leaves the facing alone, so frame 16 doesn't change it. Frame 32 decides to
        // stand, and the facing keeps the standing bit from then on.
        const std::uint16_t facing = frame < 32 ? 0x0100 : 0x8100;
        // Frame 48 works from 0x8100: adding 0x200 gives 0x8300, and the cut to 12 bits gives
        // 0x0300. Frame 49 is back at 0x8100, so the actor stands again after one frame of
        // turning.
        const std::uint16_t heading = frame == 16 || frame == 48 ? 0x0300 : facing;
        // The seed moves only on the frames that decide, so it stays the same for sixteen frames
        // at a time.
        const std::uint32_t seed = frame < 16   ? 0
                                   : frame < 32 ? AfterSeed0
                                   : frame < 48 ? AfterSeed0Twice
                                                : AfterSeed0Thrice;
        EXPECT_EQ(field.Script().Heading(), heading) << name;
        EXPECT_EQ(field.Script().Facing(), facing) << name;
        EXPECT_EQ(field.Field.Seed, seed) << name;
    }
}

// Both opcodes store the sound, a mode and a parameter in the runner's script, and differ only in
// the mode: 0 or 0x80. Sound 0 takes mode 0xFF with either. If the runner holds a slot, its
// channel is stopped and the slot freed; other actors' slots stay.
TEST(FieldActivityOpcodesTest, SetActorSoundGivesTheSoundAndFreesTheRunnersSlot)
{
    // Actor 0 runs; slot 1 (channel 2) plays its sound, slot 0 actor 1's.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint16_t Variable; // word 0x40 / 2
        std::array<FFieldSoundSlot, 3> Slots;
        std::uint16_t Sound;
        std::uint8_t Mode;
        std::uint8_t Parameter;
        FCalls Calls;
        std::array<FFieldSoundSlot, 3> SlotsAfter;
    };
    // Actor 1's slot comes first, so a search that took the first used slot instead of the
    // runner's would free the wrong one.
    const std::array<FFieldSoundSlot, 3> held{{{1, 11}, {0, 10}, FreeSlot}};
    // Serves twice: as the result of freeing the runner's slot, and as the start of the rows where
    // it holds none.
    const std::array<FFieldSoundSlot, 3> released{{{1, 11}, FreeSlot, FreeSlot}};
    const FCase cases[] = {
        {"sound 42",
         "SetActorSound",
         {Imm(42), Imm(100)},
         0,
         held,
         42,
         0,
         100,
         {FEffects::Stop(2)},
         released},
        {"sound 42, mode 0x80",
         "SetActorSound2",
         {Imm(42), Imm(100)},
         0,
         held,
         42,
         0x80,
         100,
         {FEffects::Stop(2)},
         released},
        {"the parameter's low byte",
         "SetActorSound",
         {Imm(42), Imm(0x1FF)},
         0,
         held,
         42,
         0,
         0xFF,
         {FEffects::Stop(2)},
         released},
        {"sound 0", "SetActorSound", {Imm(0), Imm(7)}, 0, held, 0, 0xFF, 7, {FEffects::Stop(2)}, released},
        {"sound 0, mode 0x80",
         "SetActorSound2",
         {Imm(0), Imm(7)},
         0,
         held,
         0,
         0xFF,
         7,
         {FEffects::Stop(2)},
         released},
        {"sound from a variable",
         "SetActorSound2",
         {Var(0x40), Imm(7)},
         300,
         held,
         300,
         0x80,
         7,
         {FEffects::Stop(2)},
         released},
        {"no slot held", "SetActorSound", {Imm(42), Imm(100)}, 0, released, 42, 0, 100, {}, released},
        {"sound 0, no slot held",
         "SetActorSound",
         {Imm(0), Imm(100)},
         0,
         released,
         0,
         0xFF,
         100,
         {},
         released},
    };
    for (const FCase& c : cases)
    {
        FActivityField field(Instruction(c.Mnemonic, c.Operands));
        FEffects effects;
        // The recorder stands in for the sound driver and collects the calls made to it, so the
        // test can compare the whole list.
        field.State().SoundDriver = &effects;
        field.State().ScriptWords.Slots = c.Slots;
        field.Word(0x40) = c.Variable;
        // Starting values that differ from what the SetActorSound rows expect, so a field the
        // instruction skipped would show. 999 and parameter 1 appear in no row.
        field.Script().SetActorSound(999);
        field.Script().SetActorSoundMode(0x80);
        field.Script().SetActorSoundParam(1);
        field.Step();
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
        EXPECT_EQ(field.Script().Pc(), 6) << c.Name;
        EXPECT_EQ(field.Script().ActorSound(), c.Sound) << c.Name;
        EXPECT_EQ(field.Script().ActorSoundMode(), c.Mode) << c.Name;
        EXPECT_EQ(field.Script().ActorSoundParam(), c.Parameter) << c.Name;
        // The full list is compared, so it also shows that the instruction starts no sound itself:
        // the stop is the only call, and without a held slot there is none.
        EXPECT_EQ(effects.Calls, c.Calls) << c.Name;
        EXPECT_EQ(field.State().ScriptWords.Slots, c.SlotsAfter) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
