// The message and window opcodes over a field of four actors with the map's messages: the kinds the
// four message opcodes open, a message waiting while every window is in use (MessageAtActor stepping back
// to its opcode), an empty party slot skipped, the face taken from another actor, the choice's lines and
// when a window is ready for one, the wait for a window's close ending a thread or not, the chosen line in
// variable word 10 after a whole choice with the player's input, the close, the layouts and the frame
// rate.

#include "core/field/FieldMessageWindow.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/text/MessageTable.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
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
using FOperands = std::vector<Support::FScriptOperand>;

// The fixture creates script states 0 to 3, so actor 3 is the last with one; the fault tests name
// 9 and 6 to go past them.
constexpr std::uint32_t Actors = 4;
constexpr std::uint8_t NoFace = 255;
constexpr std::uint8_t NoChoice = 255;
constexpr std::uint16_t ConfirmButton = 0x20;
// The choice test passes this as a repeated button and ConfirmButton as a pressed one, which are
// separate arguments of TickMessageWindows.
constexpr std::uint16_t ChoiceDownButton = 0x4000;

// Message 0 "Hello" is 20 units by 2 lines; message 1 has four lines to choose from.
std::vector<FEncodedMessage> FieldMessages()
{
    return {{Support::EncodeText("Hello"), 20, 2}, {Support::EncodeText("Zero\nOne\nTwo\nThree"), 20, 4}};
}

// Four actors: actor 0's main loop is the code under test at pc 0, the others' a Hang after it. No one
// shows a face or has a choice yet; the actors stand 512 deep before an identity view.
struct FMessageField
{
    // The last number of each entry is the actor's starting pc. Actor 0 starts on the code under
    // test and runs into the Hang when it is done, while the other three start on that Hang and
    // leave the windows alone.
    explicit FMessageField(const FBytes& code)
        : Field(Actors, WithHang(code),
                {{0, 1, 0}, {1, 1, HangOffset(code)}, {2, 1, HangOffset(code)}, {3, 1, HangOffset(code)}})
    {
        Table = *MakeMessageTable(FieldMessages());
        FFieldState& state = State();
        state.Messages = *FMessageTable::Parse(Table);
        state.ResetMessageWindows();
        state.TextOptions.Font = &Support::WindowFont();
        for (FFieldActorScript& script : state.ActorScripts)
        {
            // Both values are 255 but sit in separate fields. Tests that check a reset first store
            // another value, since 255 would look the same before and after.
            script.SetMessageFace(NoFace);
            script.SetChoiceResult(NoChoice);
        }
        for (FFieldActor& actor : state.Actors)
        {
            actor.Matrix = FFixedTransform::Identity().Matrix;
            actor.Position = {0, 100, 512};
        }
        state.Camera.DerivedViews[0] = FFixedTransform::Identity();
        state.ProjectionDistance = 256;
        // Slot 2 is left empty on purpose: actor operand 253 names it and tests the skip, while
        // 254 names slot 1 and so reaches actor 1.
        state.PartyActors = {0, 1, NoPartyMember};
        // Actor 0 is current from the start, so a test can call a method of the field state
        // directly without a Step before it.
        MakeCurrent(0);
    }

    // The code is taken by value: the caller's bytes stay without the Hang, and HangOffset of them
    // is exactly the index of the byte added here. For a 4-byte instruction the Hang is at 4.
    static FBytes WithHang(FBytes code)
    {
        code.push_back(0xD1);
        return code;
    }
    static std::uint16_t HangOffset(const FBytes& code) { return static_cast<std::uint16_t>(code.size()); }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }
    FFieldMessageWindow& Window(std::int32_t index)
    {
        return State().MessageWindows[static_cast<std::size_t>(index)];
    }
    std::uint16_t Pc() { return Script(0).Pc(); }

    // The index and the script pointer describe the same actor and must change together. The actor
    // must have a script state, because Script indexes the array without a check.
    void MakeCurrent(std::int32_t actor)
    {
        State().CurrentActor = actor;
        State().CurrentScript = &Script(actor);
    }
    // Actor 0 runs from its pc under a budget of one instruction, as in a frame; the pc of a fault.
    std::optional<std::uint16_t> Step()
    {
        MakeCurrent(0);
        // One is only the starting budget. A handler can raise it, as the wait for a closed window
        // does by 8, so a single step may run several instructions.
        return State().RunCurrentActorScript(1);
    }
    // Only the handler of the opcode at actor 0's pc.
    void Dispatch()
    {
        MakeCurrent(0);
        // Yield is cleared first so that its value afterwards is the handler's own. Since no run
        // loop follows, RunBudget can also be read just as the handler left it, and a fault shows
        // only in State().Fault.
        State().Yield = false;
        GetFieldOpcodeTables().Main[Field.Scripts.Bytecode[Pc()]](State());
    }
    // The next frame: a window may open again, and the windows marked closing are released.
    void NextFrame()
    {
        // Without this reset a message in the next frame would still count as a second window and
        // wait. The closing step is what frees a window's bit in OpenWindowMask.
        State().WindowsOpenedThisFrame = 0;
        State().StepMessageWindowClosing();
    }
    // Window `index` open and fully open for the owner, showing message 1, the age given.
    FFieldMessageWindow& Place(std::int32_t index, std::int16_t owner, std::int16_t order = 0)
    {
        FFieldMessageWindow& window = Window(index);
        window.InUse = true;
        window.Order = order;
        window.Owner = owner;
        window.MessageNumber = 1;
        window.Flags = 0x01;
        window.Width = 20;
        window.Lines = 4;
        // The text has to exist before its flags are set through it. WindowWaiting is not among
        // them, so a placed window counts as still typing until WaitAtEnd is applied.
        window.Text.emplace(20, 4);
        window.Text->Flags |= WindowOwnerBit | WindowShown;
        window.Message = State().Messages->GetMessage(1);
        // The mask must agree with InUse: bit `index` stands for the window, so window 2 adds 0x4.
        State().OpenWindowMask = static_cast<std::uint16_t>(State().OpenWindowMask | (1u << index));
        return window;
    }

    Support::FFieldStateFixture Field;
    FBytes Table;
};

// The result holds just the instruction, so its size is the instruction's length and the fixture's
// Hang comes directly after it.
FBytes OneInstruction(const char* mnemonic, const FOperands& operands)
{
    Support::FScriptAssembler code;
    code.Emit(mnemonic, operands);
    return Assemble(code);
}

// A text window waiting at its end, as typing leaves it.
void WaitAtEnd(FMessageWindow& text)
{
    // The three values go together. The readiness cases further down show that the end stop alone,
    // or a pending end alone without a delay, does not make a window ready for a choice.
    text.Flags |= WindowWaiting;
    text.StopKind = WindowStopEnd;
    text.EndPending = 1;
}

// Every case runs on a fresh field. The expected pc comes from the decoder, so a handler that
// consumes a different number of bytes than the decoder reports fails here.
TEST(FieldMessageOpcodesTest, EveryOpcodeOnNeutralInputAdvancesByItsLengthOrWaits)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::function<void(FMessageField&)> Arrange;
        bool Waits; // stays on its instruction
        // Separate from Waits because an opcode can advance and still end the actor's turn, as
        // CloseWindow does.
        bool Yields;
    };
    const auto none = [](FMessageField&) {};
    const auto secondWindow = [](FMessageField& f) { f.State().WindowsOpenedThisFrame = 1; };
    const auto ownWindowTyping = [](FMessageField& f) { f.Place(0, 0); };
    const FCase cases[] = {
        {"Message", "Message", {0, 0}, none, false, false},
        {"MessageFixed", "MessageFixed", {0, 0}, none, false, false},
        {"MessageBox", "MessageBox", {0, 0}, none, false, false},
        {"MessageCentered", "MessageCentered", {0, 0}, none, false, false},
        {"MessageAtActor", "MessageAtActor", {251, 0, 0}, none, false, false},
        {"MessageAtActorPortrait", "MessageAtActorPortrait", {251, 0, 0}, none, false, false},
        {"MessageChoice without a window", "MessageChoice", {0x13}, none, false, true},
        {"WaitMessageClosed without a window", "WaitMessageClosed", {}, none, false, false},
        {"CloseWindow 0", "CloseWindow", {0}, none, false, true},
        {"CloseWindow 1", "CloseWindow", {1}, none, false, true},
        {"SetWindowLayout", "SetWindowLayout", {0, 0, 0, 0}, none, false, false},
        {"SetWindowLayoutVar", "SetWindowLayoutVar", FOperands(5, Imm(0)), none, false, false},
        {"SetFrameRate", "SetFrameRate", {Imm(0)}, none, false, false},
        // A window opened this frame already: the messages wait.
        {"Message as a second window", "Message", {0, 0}, secondWindow, true, true},
        {"MessageBox as a second window", "MessageBox", {0, 0}, secondWindow, true, true},
        {"MessageAtActor as a second window", "MessageAtActor", {251, 0, 0}, secondWindow, true, true},
        {"with its portrait", "MessageAtActorPortrait", {251, 0, 0}, secondWindow, true, true},
        // The actor's window still types: the choice and the close wait for it.
        {"MessageChoice while the text types", "MessageChoice", {0x13}, ownWindowTyping, true, true},
        {"WaitMessageClosed while the window is open", "WaitMessageClosed", {}, ownWindowTyping, true, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FBytes code = OneInstruction(c.Mnemonic, c.Operands);
        const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(code, 0);
        // The length is read through `decoded` below, so a failed decode has to stop the test
        // here.
        ASSERT_TRUE(decoded.has_value());
        FMessageField f(code);
        c.Arrange(f);
        EXPECT_EQ(f.Step(), std::nullopt) << "fault " << int{f.State().Fault.Kind};
        EXPECT_EQ(f.Pc(), c.Waits ? 0u : decoded->Length);
        EXPECT_EQ(f.State().Yield, c.Yields);
    }
}

// What a window's opening decided and the drawing reads.
std::vector<std::int32_t> Opened(const FFieldMessageWindow& window)
{
    return {window.InUse, window.Owner,    window.MessageNumber, window.Flags,        window.X,
            window.Y,     window.BoxWidth, window.BoxHeight,     window.StartOffsetX, window.StartOffsetY,
            window.Width, window.Lines,    window.FollowX,       window.FollowY,      window.Below};
}

TEST(FieldMessageOpcodesTest, TheFourMessageOpcodesOpenTheKinds0To3)
{
    struct FCase
    {
        const char* Mnemonic;
        std::int32_t Kind;
    };
    const FCase cases[] = {{"Message", 0}, {"MessageFixed", 1}, {"MessageBox", 2}, {"MessageCentered", 3}};
    std::vector<std::vector<std::int32_t>> kinds;
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Mnemonic);
        const FBytes code = OneInstruction(c.Mnemonic, {1, 0x20});
        FMessageField f(code);
        ASSERT_EQ(f.Step(), std::nullopt);
        ASSERT_EQ(f.Pc(), 4);
        // The same message opened by the field runtime as the kind.
        FMessageField reference(code);
        // The reference field is not stepped. It is built from the same bytecode because this call
        // is given the kind but not the message number.
        ASSERT_TRUE(reference.State().OpenMessageWindow(0, c.Kind));
        EXPECT_EQ(Opened(f.Window(0)), Opened(reference.Window(0)));
        EXPECT_EQ(f.Window(0).MessageNumber, 1);
        // The kinds are collected for the pairwise check below. If two kinds gave the same values,
        // the comparison above could not notice a handler that passes the wrong one of them.
        kinds.push_back(Opened(reference.Window(0)));
    }
    // The kinds place their windows apart, so the comparison tells them apart.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        for (std::size_t j = i + 1; j < kinds.size(); ++j)
            EXPECT_NE(kinds[i], kinds[j]) << "kinds " << i << " and " << j;
}

// The first step finds no free window, marks the oldest as closing and yields on the same pc. The
// next frame releases that window, and the repeated instruction opens in its place.
TEST(FieldMessageOpcodesTest, WithEveryWindowInUseTheMessageWaitsAndOpensOnceTheOldestIsReleased)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        std::uint16_t Length;
    };
    // MessageAtActor steps back over its actor byte to its opcode while it waits, and then reads the
    // message and the flags after the actor byte.
    const FCase cases[] = {{"Message", {1, 0x20}, 4},
                           {"MessageAtActor", {2, 1, 0x20}, 5},
                           {"MessageAtActorPortrait", {2, 1, 0x20}, 5}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Mnemonic);
        FMessageField f(OneInstruction(c.Mnemonic, c.Operands));
        // The windows belong to actors 1 to 3, so none is actor 0's own. The orders are shuffled
        // against the indexes, so picking the first or last window instead of the one with the
        // highest order would fail.
        f.Place(0, 1, 1);
        f.Place(1, 2, 0);
        f.Place(2, 3, 3); // the oldest
        f.Place(3, 1, 2);

        EXPECT_EQ(f.Step(), std::nullopt);
        EXPECT_EQ(f.Pc(), 0);
        EXPECT_TRUE(f.State().Yield);
        EXPECT_TRUE(f.Window(2).Closing);
        // A window marked closing still holds its place until the next closing step, so the mask
        // does not change in this frame.
        EXPECT_EQ(f.State().OpenWindowMask, 0xF);

        f.NextFrame();
        // Bit 2 has gone: 0xF without 0x4 is 0xB.
        EXPECT_EQ(f.State().OpenWindowMask, 0xB);
        EXPECT_EQ(f.Step(), std::nullopt);
        EXPECT_EQ(f.Pc(), c.Length);
        const FFieldMessageWindow& opened = f.Window(2);
        EXPECT_TRUE(opened.InUse);
        EXPECT_EQ(opened.Owner, 0);
        EXPECT_EQ(opened.MessageNumber, 1);
        // A new window starts at order 0, the youngest; the window it replaced had order 3.
        EXPECT_EQ(opened.Order, 0);
        // The speaker is the actor named, or the current actor.
        const std::int32_t speaker = c.Length == 5 ? 2 : 0;
        // The speaker's heading has bit 0x8000 set and the others' do not. With MessageAtActor the
        // speaker is actor 2, although the window above belongs to actor 0.
        for (std::int32_t actor = 0; actor < static_cast<std::int32_t>(Actors); ++actor)
            EXPECT_EQ((f.Script(actor).Heading() & 0x8000) != 0, actor == speaker) << "actor " << actor;
    }
}

// The whole instruction is passed over without a yield, and no window is counted as opened, so the
// script can go on to another message in the same frame.
TEST(FieldMessageOpcodesTest, AnEmptyPartySlotSkipsTheInstruction)
{
    for (const char* mnemonic : {"MessageAtActor", "MessageAtActorPortrait"})
    {
        SCOPED_TRACE(mnemonic);
        FMessageField f(OneInstruction(mnemonic, {253, 0, 0})); // party slot 2, empty
        // The value 4 is there to survive: a handler that touched the face before finding the slot
        // empty would change it.
        f.Script(0).SetMessageFace(4);
        EXPECT_EQ(f.Step(), std::nullopt);
        EXPECT_EQ(f.Pc(), 5);
        EXPECT_FALSE(f.State().Yield);
        EXPECT_EQ(f.State().OpenWindowMask, 0);
        EXPECT_EQ(f.State().WindowsOpenedThisFrame, 0);
        EXPECT_EQ(f.Script(0).MessageFace(), 4);
    }
}

// The face is copied from the named actor's script to the current actor's, and the window then
// belongs to the current actor: here face 7 comes from actor 1 and the owner is actor 0.
TEST(FieldMessageOpcodesTest, ThePortraitOpcodeShowsTheNamedActorsFaceOnceItsPortraitIsReady)
{
    FMessageField f(OneInstruction("MessageAtActorPortrait", {254, 0, 0})); // party slot 1: actor 1
    f.Script(1).SetMessageFace(7);
    // The face's portrait slot loads over three frames; the instruction waits on its opcode meanwhile.
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_EQ(f.Step(), std::nullopt);
        // The copy is there from the first try, before the portrait is ready. Running the
        // instruction again does no harm, as actor 1 keeps its own face.
        EXPECT_EQ(f.Script(0).MessageFace(), 7);
        EXPECT_EQ(f.Pc(), 0);
        EXPECT_TRUE(f.State().Yield);
        f.NextFrame();
    }
    EXPECT_EQ(f.Step(), std::nullopt);
    EXPECT_EQ(f.Pc(), 5);
    EXPECT_TRUE(f.Window(0).FaceShown);
    EXPECT_EQ(f.Window(0).Face, 7);
    EXPECT_EQ(f.Window(0).Owner, 0);
    EXPECT_EQ(f.Script(1).MessageFace(), 7);
}

// Actor 9 is a plain index past the four script states. The step returns the faulting pc, 0, and
// the fault carries the actor number; face, pc and windows stay as they were, so the check comes
// ahead of these changes.
TEST(FieldMessageOpcodesTest, ThePortraitOpcodeOfAnActorWithoutAScriptStateIsFault3)
{
    FMessageField f(OneInstruction("MessageAtActorPortrait", {9, 0, 0}));
    EXPECT_EQ(f.Step(), 0);
    EXPECT_EQ(f.State().Fault.Kind, static_cast<std::uint8_t>(EFieldFault::NoScriptState));
    EXPECT_EQ(f.State().Fault.Argument, 9);
    EXPECT_EQ(f.Pc(), 0);
    EXPECT_EQ(f.Script(0).MessageFace(), NoFace);
    EXPECT_EQ(f.State().OpenWindowMask, 0);
}

// The high four bits are the first line and the low four the last, both included, so the count is
// last - first + 1. 0x13 gives 3 - 1 + 1 = 3, and 0x31 gives 1 - 3 + 1 = -1. The message's own
// line count plays no part: 0x0F gives 16 on a text of four lines.
TEST(FieldMessageOpcodesTest, AChoiceTakesItsLinesFromTheOperand)
{
    struct FCase
    {
        std::uint8_t Lines;
        std::int16_t First;
        std::uint16_t Count;
    };
    // A last line before the first counts -1: kept as 0xFFFF.
    const FCase cases[] = {{0x13, 1, 3}, {0x00, 0, 1}, {0x22, 2, 1}, {0x0F, 0, 16}, {0x31, 3, 0xFFFF}};
    for (const FCase& c : cases)
    {
        // The cast makes the trace print a number; a std::uint8_t would be printed as a character.
        SCOPED_TRACE(int{c.Lines});
        FMessageField f(OneInstruction("MessageChoice", {c.Lines}));
        // Window 1 rather than 0, so the handler has to find it by its owner.
        FFieldMessageWindow& window = f.Place(1, 0);
        WaitAtEnd(*window.Text);
        // Leftovers of an earlier choice: starting a new one must put the cursor back to 0 and the
        // result back to NoChoice.
        window.ChoiceIndex = 2;
        f.Script(0).SetChoiceResult(1);
        EXPECT_EQ(f.Step(), std::nullopt);
        EXPECT_EQ(f.Pc(), 2);
        EXPECT_TRUE(f.State().Yield);
        EXPECT_TRUE(window.ChoiceActive);
        EXPECT_EQ(window.ChoiceFirstLine, c.First);
        EXPECT_EQ(static_cast<std::uint16_t>(window.ChoiceCount), c.Count);
        EXPECT_EQ(window.ChoiceIndex, 0);
        EXPECT_EQ(f.Script(0).ChoiceResult(), NoChoice);
        EXPECT_EQ(window.Text->ChoiceTag, (std::array<std::uint8_t, 3>{239, 30, 240}));
    }
}

// A window is ready in two situations: its text waits at an end stop, or its page end is pending
// while a delay still runs. A delay without a pending end, a pending end without a delay, and the
// other stops leave the instruction waiting.
TEST(FieldMessageOpcodesTest, AChoiceWaitsForTheEndOfItsTextOrAClosingDelay)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FMessageWindow&)> Arrange;
        bool Ready;
        std::int16_t DelayAfter;
    };
    const FCase cases[] = {
        {"waiting at the end", [](FMessageWindow& t) { WaitAtEnd(t); }, true, 0},
        {"a {close} delay running, less what pacing added",
         [](FMessageWindow& t)
         {
             // The end is pending and a delay is running, so the choice starts at once. It also
             // takes the pacing part off the delay: 10 - 4 = 6.
             t.EndPending = 1;
             t.Delay = 10;
             t.PacingDelay = 4;
         },
         true, 6},
        {"a {wait} delay: no page end follows", [](FMessageWindow& t) { t.Delay = 10; }, false, 10},
        {"the page ends next, its delay over", [](FMessageWindow& t) { t.EndPending = 1; }, false, 0},
        {"waiting at {more}",
         [](FMessageWindow& t)
         {
             t.Flags |= WindowWaiting;
             t.StopKind = WindowStopMore;
         },
         false, 0},
        {"waiting at {page}",
         [](FMessageWindow& t)
         {
             t.Flags |= WindowWaiting | WindowPageBreak;
             t.StopKind = WindowStopPage;
         },
         false, 0},
        {"an end not yet waited on", [](FMessageWindow& t) { t.StopKind = WindowStopEnd; }, false, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FMessageField f(OneInstruction("MessageChoice", {0x13}));
        FFieldMessageWindow& window = f.Place(3, 0);
        // This window has the lower index and is ready in every case, so a search that ignored the
        // owner would pick it.
        f.Place(0, 1); // another actor's window, ready, is not the current actor's
        WaitAtEnd(*f.Window(0).Text);
        c.Arrange(*window.Text);
        f.Script(0).SetChoiceResult(1);
        // Dispatch is used because the run loop of Step would spend the budget that is checked
        // next.
        f.Dispatch();
        // The handler adds 8 to the budget whether the choice starts or has to wait, as long as
        // the actor has a window. Without one the budget stays 0, as the next test shows.
        EXPECT_EQ(f.State().RunBudget, 8);
        EXPECT_TRUE(f.State().Yield);
        EXPECT_EQ(f.Pc(), c.Ready ? 2 : 0);
        EXPECT_EQ(window.ChoiceActive, c.Ready);
        EXPECT_FALSE(f.Window(0).ChoiceActive);
        EXPECT_EQ(window.Text->Delay, c.DelayAfter);
        // The old result 1 is dropped only when the choice starts; a waiting instruction leaves it
        // in place.
        EXPECT_EQ(f.Script(0).ChoiceResult(), c.Ready ? NoChoice : 1);
    }
}

// The instruction advances and yields but starts nothing and keeps the earlier result. A wait that
// follows would therefore store that older line, here 2, in variable word 10.
TEST(FieldMessageOpcodesTest, AChoiceOnAnActorWithoutAWindowIsSkipped)
{
    FMessageField f(OneInstruction("MessageChoice", {0x13}));
    FFieldMessageWindow& other = f.Place(0, 1);
    WaitAtEnd(*other.Text);
    f.Script(0).SetChoiceResult(2);
    f.Dispatch();
    EXPECT_EQ(f.Pc(), 2);
    EXPECT_TRUE(f.State().Yield);
    EXPECT_EQ(f.State().RunBudget, 0);
    EXPECT_FALSE(other.ChoiceActive);
    EXPECT_EQ(f.Script(0).ChoiceResult(), 2);
}

TEST(FieldMessageOpcodesTest, WithoutAWindowTheWaitStoresTheLastChoiceAndTheThreadGoesOn)
{
    // The budget of one instruction grows by 8: the eight increments after the wait run in the frame.
    Support::FScriptAssembler code;
    // The budget is 1 + 8 = 9 and the wait uses one, leaving eight increments. Nine are emitted,
    // so a count of 8 shows that the budget stopped the run and not the end of the code.
    code.Emit("WaitMessageClosed");
    for (int i = 0; i < 9; ++i)
        code.Emit("IncVar", {Var(0x40)});
    FMessageField f(Assemble(code));
    // A value no choice here could give, so the 2 expected below must have been written by the
    // wait.
    f.State().Variables[10] = 0x1234;
    f.Script(0).SetChoiceResult(2);
    EXPECT_EQ(f.Step(), std::nullopt);
    EXPECT_EQ(f.State().Variables[10], 2);
    // Var takes a byte offset while Variables is indexed in words, so Var(0x40) is word 0x20.
    EXPECT_EQ(f.State().Variables[0x20], 8);
    EXPECT_FALSE(f.State().Yield);

    // No choice was offered since: the same line again. 255 while none was ever chosen.
    f.Script(0).SetPc(0);
    // The word is cleared so that reading 2 again proves a second store. The result stays in the
    // script after being stored.
    f.State().Variables[10] = 0;
    EXPECT_EQ(f.Step(), std::nullopt);
    EXPECT_EQ(f.State().Variables[10], 2);
    f.Script(0).SetChoiceResult(NoChoice);
    f.Script(0).SetPc(0);
    EXPECT_EQ(f.Step(), std::nullopt);
    EXPECT_EQ(f.State().Variables[10], 255);
}

// Whether the window closes depends on the owner's status and flags; whether the thread ends
// depends on the level of its slot. A closing window with a thread that goes on waiting is
// therefore possible, as for level 7.
TEST(FieldMessageOpcodesTest, AnOwnerThatClosesItsWindowsEndsTheWaitingThreadUnlessItIsTheMainLoop)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t OwnerStatus;
        // The high half holds the message's flags and rules if it is not zero; otherwise the low
        // half, the layout's, counts. Bit 0 of the half in force keeps the window open. 0x00020001
        // has 2 in its high half, bit 0 clear, so the window closes despite the 1 below.
        std::uint32_t WindowFlags; // the current actor's flags word
        std::uint32_t Level;
        bool Closes;
        bool Ends;
    };
    const FCase cases[] = {
        {"a level-3 thread ends", 0x200, 0, 3, true, true},
        {"the level-7 main loop goes on waiting", 0x200, 0, 7, true, false},
        {"a level-0 thread ends", 0x200, 0, 0, true, true},
        {"the layout's flags keep the window open", 0x200, 0x0001, 3, false, false},
        {"the message's flags in the high half keep it open", 0x200, 0x00010000, 3, false, false},
        {"the message's flags rule over the layout's", 0x200, 0x00020001, 3, true, true},
        {"an owner that does not close its windows", 0x100, 0, 3, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FMessageField f(OneInstruction("WaitMessageClosed", {}));
        FFieldActorScript& script = f.Script(0);
        script.SetStatusFlags(c.OwnerStatus);
        script.SetWindowFlags(c.WindowFlags);
        // The thread runs in slot 5 and not in slot 0, so ending it must act on the current slot.
        // The entry 9 is a marker that NoSlotEntry replaces when the thread ends.
        script.SetCurrentSlot(5);
        script.SetSlotPc(5, 0);
        script.SetSlotEntry(5, 9);
        SetSlotLevel(script, 5, c.Level);
        // Set beforehand because ending the thread also clears it, while a thread that goes on
        // waiting leaves it set.
        f.State().InInitPass = true;
        FFieldMessageWindow& window = f.Place(2, 0);
        f.Dispatch();
        // The pc stays on the instruction even when the thread ends; the end shows in the slot's
        // level and entry.
        EXPECT_EQ(f.Pc(), 0);
        EXPECT_TRUE(f.State().Yield);
        EXPECT_EQ(window.Closing, c.Closes);
        EXPECT_EQ(SlotLevel(script, 5), c.Ends ? FreeSlotLevel : c.Level);
        EXPECT_EQ(script.SlotEntry(5), c.Ends ? NoSlotEntry : 9);
        EXPECT_EQ(f.State().InInitPass, !c.Ends);
        EXPECT_FALSE(f.State().Fault.IsSet());
    }
}

TEST(FieldMessageOpcodesTest, AWindowOwnerWithoutAScriptStateIsFault3)
{
    // A current actor past the script states, as a crafted run could make it.
    FMessageField f(OneInstruction("WaitMessageClosed", {}));
    FFieldMessageWindow& window = f.Place(1, 6);
    // Set by hand since MakeCurrent would index the script states with 6. The index is past them
    // while the pointer stays valid, which is also why Dispatch, which makes actor 0 current,
    // cannot be used.
    f.State().CurrentActor = 6;
    f.State().CurrentScript = &f.Script(0);
    f.State().Yield = false;
    GetFieldOpcodeTables().Main[0x9C](f.State());
    EXPECT_EQ(f.State().Fault.Kind, static_cast<std::uint8_t>(EFieldFault::NoScriptState));
    EXPECT_EQ(f.State().Fault.Argument, 6);
    EXPECT_EQ(f.Pc(), 0);
    // The owner's script state is looked up before anything is closed, so the window is untouched
    // after the fault.
    EXPECT_FALSE(window.Closing);
}

// MessageBox opens message 1, MessageChoice repeats until the text has ended, and
// WaitMessageClosed holds the script until the confirmed window is gone. The SetVar at the end is
// the signal that stops the frame loop.
TEST(FieldMessageOpcodesTest, TheChosenLineReachesVariableWord10)
{
    // The whole choice over frames, in the field's order: the close step, the scripts, the windows'
    // frame with the player's input. The player moves the cursor down once when the choice shows, then
    // confirms.
    Support::FScriptAssembler code;
    code.Emit("MessageBox", {1, 0})
        .Emit("MessageChoice", {0x13})
        .Emit("WaitMessageClosed")
        .Emit("SetVar", {Var(0x40), Imm(1)});
    const FBytes bytes = Assemble(code);
    FMessageField f(bytes);
    // Starts at 0 instead of the fixture's NoChoice, so the NoChoice seen when the choice is
    // offered must come from the opcode.
    f.Script(0).SetChoiceResult(0);
    bool moved = false;
    bool confirmed = false;
    bool offered = false;
    // The limit of 400 frames ends the test if the script never reaches its SetVar; the checks
    // after the loop then fail.
    for (int frame = 0; frame < 400 && f.State().Variables[0x20] == 0; ++frame)
    {
        f.State().StepMessageWindowClosing();
        const FOptionalError error = f.State().RunScriptsForFrame();
        ASSERT_FALSE(error) << error.ErrorText();
        std::uint16_t pressed = 0;
        std::uint16_t repeat = 0;
        const FFieldMessageWindow& window = f.Window(0);
        // Input is held back until the choice is active and the window has no opening frames left.
        if (window.ChoiceActive && window.OpenFrames == 0)
        {
            if (!offered)
            {
                offered = true;
                EXPECT_EQ(window.ChoiceFirstLine, 1);
                EXPECT_EQ(window.ChoiceCount, 3);
                EXPECT_EQ(f.Script(0).ChoiceResult(), NoChoice);
            }
            // The move and the confirmation fall in different frames, so the cursor has moved
            // before the line is taken. Both button words start at 0 in each frame, so neither
            // input is held.
            if (!moved)
            {
                repeat = ChoiceDownButton;
                moved = true;
            }
            else if (!confirmed)
            {
                pressed = ConfirmButton;
                confirmed = true;
            }
        }
        f.State().TickMessageWindows(pressed, repeat, 2);
    }
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(f.Script(0).SlotPc(0), bytes.size()); // on the Hang after the SetVar
    EXPECT_EQ(f.State().Variables[10], 2);          // line 1 + the cursor's 1
    // The script went on after the window had been released, not merely marked as closing.
    EXPECT_EQ(f.State().OpenWindowMask, 0);
}

// Operand 0 closes the current actor's window and keeps the layout. The nonzero operands tried, 1
// and 0x80, leave the window open and clear position, width and both halves of the flags word, but
// not the line count.
TEST(FieldMessageOpcodesTest, CloseWindowClosesTheActorsWindowOrClearsItsLayout)
{
    struct FCase
    {
        std::uint8_t Operand;
        bool Closes;
    };
    for (const FCase c : {FCase{0, true}, FCase{1, false}, FCase{0x80, false}})
    {
        SCOPED_TRACE(int{c.Operand});
        FMessageField f(OneInstruction("CloseWindow", {c.Operand}));
        // Another actor's window at a lower index, which must stay open in all three cases.
        FFieldMessageWindow& other = f.Place(0, 1);
        FFieldMessageWindow& own = f.Place(2, 0);
        FFieldActorScript& script = f.Script(0);
        script.SetWindowX(40);
        script.SetWindowY(50);
        script.SetWindowWidth(60);
        script.SetWindowLines(3);
        script.SetWindowFlags(0x00200030);
        EXPECT_EQ(f.Step(), std::nullopt);
        EXPECT_EQ(f.Pc(), 2);
        EXPECT_TRUE(f.State().Yield);
        EXPECT_EQ(own.Closing, c.Closes);
        EXPECT_FALSE(other.Closing);
        EXPECT_EQ(script.WindowX(), c.Closes ? 40 : 0);
        EXPECT_EQ(script.WindowY(), c.Closes ? 50 : 0);
        EXPECT_EQ(script.WindowWidth(), c.Closes ? 60 : 0);
        EXPECT_EQ(script.WindowFlags(), c.Closes ? 0x00200030u : 0u);
        EXPECT_EQ(script.WindowLines(), 3); // the line count stays
    }
}

// Both opcodes store three times the width in a byte: 30 gives 90, 100 gives 300 - 256 = 44, and
// 255 gives 765 - 512 = 253. SetWindowLayout also doubles X, so 255 becomes 510, while
// SetWindowLayoutVar stores X as it is.
TEST(FieldMessageOpcodesTest, TheLayoutsKeepEachValueInItsFieldsSize)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint16_t X;
        std::uint16_t Y;
        std::uint8_t Width;
        std::uint8_t Lines;
        std::uint32_t Flags;
    };
    constexpr std::uint32_t Kept = 0x00120034; // the flags word SetWindowLayout leaves
    const FCase cases[] = {
        {"bytes", "SetWindowLayout", {10, 20, 30, 4}, 20, 20, 90, 4, Kept},
        {"the largest bytes", "SetWindowLayout", {255, 255, 255, 255}, 510, 255, 253, 255, Kept},
        {"values",
         "SetWindowLayoutVar",
         {Imm(100), Imm(50), Imm(20), Imm(3), Imm(0x30)},
         100,
         50,
         60,
         3,
         0x30},
        {"a width past a byte",
         "SetWindowLayoutVar",
         {Imm(0), Imm(0), Imm(100), Imm(0), Imm(0)},
         0,
         0,
         44,
         0,
         0},
        {"variables of -1",
         "SetWindowLayoutVar",
         {Var(0x40), Var(0x40), Var(0x40), Var(0x40), Var(0x40)},
         0xFFFF,
         0xFFFF,
         0xFD,
         0xFF,
         0xFFFFFFFFu},
        {"variables in order",
         "SetWindowLayoutVar",
         {Var(0x42), Var(0x44), Var(0x46), Var(0x48), Var(0x4A)},
         300,
         200,
         15,
         6,
         0x7FFF},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FBytes code = OneInstruction(c.Mnemonic, c.Operands);
        FMessageField f(code);
        // Word 0x20 is -1 when read as signed. Its width is -3, kept as 0xFD, and its flags are
        // sign-extended to 0xFFFFFFFF.
        f.State().Variables[0x20] = 0xFFFF;
        f.State().Variables[0x21] = 300;
        f.State().Variables[0x22] = 200;
        f.State().Variables[0x23] = 5;
        f.State().Variables[0x24] = 6;
        f.State().Variables[0x25] = 0x7FFF;
        FFieldActorScript& script = f.Script(0);
        // A nonzero word from before shows the difference: SetWindowLayout leaves it, and
        // SetWindowLayoutVar replaces all of it, even with 0.
        script.SetWindowFlags(Kept);
        EXPECT_EQ(f.Step(), std::nullopt);
        EXPECT_EQ(f.Pc(), DecodeFieldInstruction(code, 0)->Length);
        EXPECT_EQ(script.WindowX(), c.X);
        EXPECT_EQ(script.WindowY(), c.Y);
        EXPECT_EQ(script.WindowWidth(), c.Width);
        EXPECT_EQ(script.WindowLines(), c.Lines);
        EXPECT_EQ(script.WindowFlags(), c.Flags);
    }
}

// Settings 0, 1 and 2 give 8, 6 and 4 opening frames, two fewer per step. Other values are still
// stored in ExtraVblanks but leave MessageSpeed alone.
TEST(FieldMessageOpcodesTest, TheFrameRateSetsTheWindowsOpeningFramesForItsFirstThreeValues)
{
    struct FCase
    {
        Support::FScriptOperand Operand;
        std::int32_t Setting;
        std::int16_t OpenFrames;
    };
    // Different from 8, 6 and 4, so an unchanged speed cannot be mistaken for one that was set.
    constexpr std::int16_t Before = 5;
    const FCase cases[] = {{Imm(0), 0, 8},      {Imm(1), 1, 6},          {Imm(2), 2, 4},
                           {Imm(3), 3, Before}, {Var(0x40), -1, Before}, {Imm(32767), 32767, Before}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Setting);
        FMessageField f(OneInstruction("SetFrameRate", {c.Operand}));
        // Read through Var(0x40) as a signed word, this gives the setting -1, the case below the
        // range.
        f.State().Variables[0x20] = 0xFFFF;
        f.State().MessageSpeed = Before;
        EXPECT_EQ(f.Step(), std::nullopt);
        EXPECT_EQ(f.Pc(), 3);
        EXPECT_EQ(f.State().ExtraVblanks, c.Setting);
        EXPECT_EQ(f.State().MessageSpeed, c.OpenFrames);
    }
}

} // namespace
} // namespace Varnoth
