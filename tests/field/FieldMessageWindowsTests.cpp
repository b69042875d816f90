// Opening and closing the field's message windows, as frame timelines and tables: one window a frame, a
// fifth message that closes the oldest first, the same actor's second message, a face that waits for its
// portrait slot, the placement of the four kinds with and without a face and the bands, the clamps at the
// right and bottom edges, the opening path over MessageSpeed frames (a speed of 0 divides as the console
// does), the faults 9, 3 and 19, and the resets.
//
// The close step belongs to the windows' frames; the timelines stand in for it by releasing the windows
// marked Closing between frames.

#include "core/field/FieldMap.h"
#include "core/field/FieldMessageWindow.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldScriptFault.h"
#include "core/text/MessageOverrides.h"
#include "core/text/MessageTable.h"

#include "tests/support/field/FieldFixtures.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::EncodeText;

// Actors 0 to 5 have a script state. Actor 7 in the fault cases is therefore out of range, while
// actors 1 to 5, which open windows here, are inside it.
constexpr std::int32_t Speakers = 6;

// An instruction of the text opcodes: the opcode, the message number and the flags byte.
struct FTextInstruction
{
    // Stored low byte first in the bytecode, so 0x0102 becomes 02 01.
    std::uint16_t Message = 0;
    // Bits 0x10 and 0x20 ask for the band: 0x20 alone is below, 0x10 alone above, neither lets the
    // game choose, and both together give no band at all. 0x04 and 0x08 force a face to the right
    // or the left.
    std::uint8_t Flags = 0;
};

// Every instruction takes four bytes, which is what lets Open turn an instruction index into a pc
// by multiplying by 4. Message 1 with flags 0x21 becomes 03 01 00 21; as instruction 1 it starts
// at pc 4, and a window that opens leaves the pc at 8.
FBytes TextBytecode(const std::vector<FTextInstruction>& instructions)
{
    FBytes bytes;
    for (const FTextInstruction& instruction : instructions)
        bytes.insert(bytes.end(), {0x03, static_cast<std::uint8_t>(instruction.Message & 0xFF),
                                   static_cast<std::uint8_t>(instruction.Message >> 8), instruction.Flags});
    return bytes;
}

// A field state with six speakers (none with a face), the map's messages and the text instructions at
// pc 0, 4, 8, ...: message 0 is 20 units wide and 2 lines high, 1 is 30 by 3, 2 is 60 by 1.
class FWindowBench
{
  public:
    // The message list must keep the numbers that the instructions use, since a message's position
    // in it is its number. Fixture is built before Table because the members are declared in that
    // order.
    explicit FWindowBench(const std::vector<FTextInstruction>& instructions,
                          std::vector<FEncodedMessage> messages = DefaultMessages())
        : Fixture(TextBytecode(instructions), Speakers), Table(*MakeMessageTable(messages))
    {
        FFieldState& state = State();
        state.Messages = *FMessageTable::Parse(Table);
        // Gives each bench the state of a map entry: no window in use, Flags 0, empty portrait
        // slots and a MessageSpeed of 8. The expected values of the cases count on these.
        state.ResetMessageWindows();
        for (FFieldActorScript& script : state.ActorScripts)
            script.SetMessageFace(255);
        // The speakers' points sit 100 below the origin, 512 deep: 64 above projects to (160, 130).
        for (FFieldActor& actor : state.Actors)
        {
            actor.Matrix = FFixedTransform::Identity().Matrix;
            // With the identity view and a projection distance of 256, a point 512 deep is halved
            // and added to the screen centre (160, 112). The point 64 above is y 100 - 64 = 36, so
            // it lands at 112 + 18 = 130.
            actor.Position = {0, 100, 512};
        }
        state.Camera.DerivedViews[0] = FFixedTransform::Identity();
        state.ProjectionDistance = 256;
    }

    static std::vector<FEncodedMessage> DefaultMessages()
    {
        return {{EncodeText("Hello"), 20, 2}, {EncodeText("Again"), 30, 3}, {EncodeText("Wide"), 60, 1}};
    }

    FFieldState& State() { return *Fixture.State; }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return State().ActorScripts[static_cast<std::size_t>(actor)];
    }

    // The actor's script runs instruction `instruction` and asks for a window of the kind.
    // `asked` is the actor the opcode names, the running actor by default.
    bool Open(std::int32_t actor, std::int32_t instruction, std::int32_t kind = 1, std::int32_t asked = -1)
    {
        // The actor, its script and its pc are set before each call because the opening reads its
        // flags and message number through them. Setting the pc again on a repeated call stands
        // for a script that waits on the same instruction.
        FFieldState& state = State();
        state.CurrentActor = actor;
        state.CurrentScript = &Script(actor);
        state.CurrentScript->SetPc(static_cast<std::uint16_t>(4 * instruction));
        // True means that a window opened and the pc moved on by 4. False covers a wait as well as
        // a fault, so the cases tell the two apart by the pc, the Closing marks and the latched
        // fault.
        return state.OpenMessageWindow(asked < 0 ? actor : asked, kind);
    }

    // The next frame: the script run clears the frame's count, and the close step releases the windows
    // marked Closing.
    void NextFrame()
    {
        // Call this before Open in a timeline. Without it the second window of a run would be
        // refused by the frame's count, and a window marked Closing would never become free for
        // the message that waits for it.
        FFieldState& state = State();
        state.WindowsOpenedThisFrame = 0;
        for (std::int32_t i = 0; i < FieldMessageWindowCount; ++i)
            if (state.MessageWindows[static_cast<std::size_t>(i)].Closing)
                state.ReleaseMessageWindow(i);
    }

    // Order is the age of a window: 0 for the newest, a larger number for an older one, -1 for a
    // free one.
    std::array<std::int16_t, 4> Orders()
    {
        std::array<std::int16_t, 4> orders{};
        for (std::size_t i = 0; i < 4; ++i)
            orders[i] = State().MessageWindows[i].Order;
        return orders;
    }
    // A free window reads 255 here once it has been reset or released.
    std::array<std::int16_t, 4> Owners()
    {
        std::array<std::int16_t, 4> owners{};
        for (std::size_t i = 0; i < 4; ++i)
            owners[i] = State().MessageWindows[i].Owner;
        return owners;
    }
    // Bit i stands for window i, so 0x4 means that window 2 alone is closing.
    std::uint32_t ClosingMask()
    {
        std::uint32_t mask = 0;
        for (std::size_t i = 0; i < 4; ++i)
            if (State().MessageWindows[i].Closing)
                mask |= 1u << i;
        return mask;
    }

    // Declared before Table, so the field state exists when the constructor's body parses the
    // table into it.
    Test::FFieldStateFixture Fixture;
    FBytes Table;
};

TEST(FieldMessageWindowsTest, FifthMessageClosesTheOldestFirstAndOpensAFrameLater)
{
    // Instruction n belongs to actor n + 1, so each actor has a message of its own and the pc
    // tells who has moved on.
    FWindowBench bench({{0, 0x20}, {1, 0x20}, {0, 0x10}, {1, 0x10}, {2, 0x20}});
    struct FFrame
    {
        // Also picks the instruction, Actor - 1.
        std::int32_t Actor;
        bool Opened;
        std::array<std::int16_t, 4> Orders; // after the frame
        std::uint32_t Closing;
        std::uint16_t Mask;
    };
    // Actors 1 to 4 each open one window a frame; actor 5's message finds none free, closes window 0 (the
    // oldest) and waits; the close step releases it and the next frame opens there as the newest.
    const std::vector<FFrame> frames = {
        {1, true, {0, -1, -1, -1}, 0, 0x1}, {2, true, {1, 0, -1, -1}, 0, 0x3},
        {3, true, {2, 1, 0, -1}, 0, 0x7},   {4, true, {3, 2, 1, 0}, 0, 0xF},
        {5, false, {3, 2, 1, 0}, 0x1, 0xF}, {5, true, {0, 3, 2, 1}, 0, 0xF},
    };
    // The frames run in order on one bench, and each expectation builds on the windows left by the
    // frame before.
    for (std::size_t f = 0; f < frames.size(); ++f)
    {
        const FFrame& frame = frames[f];
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        // In the sixth frame this releases window 0, which the fifth frame marked. The message
        // that waited then finds it free.
        bench.NextFrame();
        EXPECT_EQ(bench.Open(frame.Actor, frame.Actor - 1), frame.Opened);
        EXPECT_EQ(bench.Orders(), frame.Orders);
        EXPECT_EQ(bench.ClosingMask(), frame.Closing);
        EXPECT_EQ(bench.State().OpenWindowMask, frame.Mask);
        // The count is 1 even in the fifth frame, where nothing opened: the message that closes
        // the oldest window has already used up the frame. A wait for a portrait, in contrast,
        // leaves the count at 0.
        EXPECT_EQ(bench.State().WindowsOpenedThisFrame, 1);
        // A script that waits keeps its pc on the instruction and so asks again next frame. Actor
        // 5 stays at 16 in the fifth frame and reaches 20 in the sixth.
        EXPECT_EQ(bench.Script(frame.Actor).Pc(), 4 * (frame.Actor - 1) + (frame.Opened ? 4 : 0));
    }
    EXPECT_EQ(bench.Owners(), (std::array<std::int16_t, 4>{5, 2, 3, 4}));
    EXPECT_EQ(bench.State().MessageWindows[0].MessageNumber, 2);
    // Releasing a window keeps its OpenCount, so the second opening in window 0 counts on from the
    // first.
    EXPECT_EQ(bench.State().MessageWindows[0].OpenCount, 2);
}

// The search takes the largest Order and lets a later window win when the orders are equal: {2, 2,
// 1, 0} closes window 1, and {1, 1, 1, 1} closes window 3.
TEST(FieldMessageWindowsTest, WithNoWindowFreeTheLargestOrderClosesTheLaterOnATie)
{
    struct FCase
    {
        std::array<std::int16_t, 4> Orders;
        std::uint32_t Closing;
    };
    const std::vector<FCase> cases = {
        {{3, 2, 1, 0}, 0x1}, {{2, 2, 1, 0}, 0x2}, {{0, 1, 2, 3}, 0x8},
        {{1, 1, 1, 1}, 0x8}, {{0, 3, 3, 1}, 0x4},
    };
    for (const FCase& test : cases)
    {
        FWindowBench bench({{0, 0x20}});
        for (std::size_t i = 0; i < 4; ++i)
        {
            // The windows are marked in use by hand while OpenWindowMask stays 0, so whether a
            // window is free has to come from the records themselves and not from the mask.
            bench.State().MessageWindows[i].InUse = true;
            // Owners 10 to 13 keep actor 1 from owning any window. Otherwise its own window would
            // be the one to close, whatever the orders say.
            bench.State().MessageWindows[i].Owner = static_cast<std::int16_t>(10 + i);
            bench.State().MessageWindows[i].Order = test.Orders[i];
        }
        EXPECT_FALSE(bench.Open(1, 0));
        EXPECT_EQ(bench.ClosingMask(), test.Closing) << test.Orders[0] << test.Orders[1] << test.Orders[2];
        EXPECT_EQ(bench.Orders(), test.Orders) << "the orders stay until a window opens";
    }
}

// Opening adds one to the Order of the windows in use and gives the new one 0. A gap left by a
// release is not closed up, so orders need not be consecutive.
TEST(FieldMessageWindowsTest, OrdersAreRenumberedAtEachOpenAndAReleasedWindowIsTakenFirst)
{
    FWindowBench bench({{0, 0x20}, {1, 0x20}, {0, 0x10}, {1, 0x10}});
    for (std::int32_t actor = 1; actor <= 3; ++actor)
    {
        bench.NextFrame();
        ASSERT_TRUE(bench.Open(actor, actor - 1));
    }
    // Window 0 was opened first and is the oldest, at 2.
    EXPECT_EQ(bench.Orders(), (std::array<std::int16_t, 4>{2, 1, 0, -1}));
    // Released straight away rather than marked Closing, which leaves a hole between two windows
    // in use.
    bench.State().ReleaseMessageWindow(1);
    EXPECT_EQ(bench.Orders(), (std::array<std::int16_t, 4>{2, -1, 0, -1}));
    EXPECT_EQ(bench.State().OpenWindowMask, 0x5);
    bench.NextFrame();
    ASSERT_TRUE(bench.Open(4, 3));
    // Window 1 is the first free one and becomes the newest. Window 0 goes from 2 to 3 and window
    // 2 from 0 to 1, so no window has the order 2.
    EXPECT_EQ(bench.Orders(), (std::array<std::int16_t, 4>{3, 0, 1, -1}));
    EXPECT_EQ(bench.Owners(), (std::array<std::int16_t, 4>{1, 4, 3, 255}));
    // 0x5 for windows 0 and 2, plus 0x2 for the window just taken again.
    EXPECT_EQ(bench.State().OpenWindowMask, 0x7);
}

// An actor holds one window at a time. Its second message marks the first window Closing and
// waits, although windows 1 to 3 are free, and opens once the close step has released it.
TEST(FieldMessageWindowsTest, TheSameActorsSecondMessageClosesItsWindowAndOpensTheNextFrame)
{
    FWindowBench bench({{0, 0x20}, {1, 0x20}});
    struct FFrame
    {
        std::int32_t Instruction;
        bool Opened;
        std::uint32_t Closing;
        std::uint16_t Message; // of window 0
    };
    const std::vector<FFrame> frames = {{0, true, 0, 0}, {1, false, 0x1, 0}, {1, true, 0, 1}};
    for (std::size_t f = 0; f < frames.size(); ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        bench.NextFrame();
        EXPECT_EQ(bench.Open(1, frames[f].Instruction), frames[f].Opened);
        EXPECT_EQ(bench.ClosingMask(), frames[f].Closing);
        // The window still holds message 0 while it closes. The new number is written only when
        // the second message opens.
        EXPECT_EQ(bench.State().MessageWindows[0].MessageNumber, frames[f].Message);
        EXPECT_EQ(bench.Orders(), (std::array<std::int16_t, 4>{0, -1, -1, -1}));
    }
    EXPECT_EQ(bench.State().MessageWindows[0].OpenCount, 2);
}

// The frame's limit holds across actors: actor 2 is refused although three windows are free and it
// owns none. RunBudget shows how far each call got.
TEST(FieldMessageWindowsTest, OnlyOneWindowOpensAFrame)
{
    FWindowBench bench({{0, 0x20}, {1, 0x20}});
    bench.NextFrame();
    // Started from 0 so that the costs read directly: 32 + 8 = 40 for a call that opens, then 40 +
    // 32 = 72 for one turned away before it chooses a window.
    bench.State().RunBudget = 0;
    EXPECT_TRUE(bench.Open(1, 0));
    EXPECT_EQ(bench.State().RunBudget, 40) << "32 for the opcode, 8 for the window choice";
    EXPECT_FALSE(bench.Open(2, 1));
    EXPECT_EQ(bench.State().RunBudget, 72) << "the wait raises it by 32 alone";
    EXPECT_EQ(bench.State().WindowsOpenedThisFrame, 1);
    // Instruction 1 starts at pc 4, so the pc has not moved and the same message is asked for
    // again next frame.
    EXPECT_EQ(bench.Script(2).Pc(), 4);
    EXPECT_EQ(bench.State().OpenWindowMask, 0x1);
    bench.NextFrame();
    EXPECT_TRUE(bench.Open(2, 1));
    EXPECT_EQ(bench.Owners(), (std::array<std::int16_t, 4>{1, 2, 255, 255}));

    bench.NextFrame();
    // Windows 2 and 3 are free, actor 3 has none and the frame's count is 0, so Entering is the
    // one thing that refuses the window here.
    bench.State().Entering = true;
    EXPECT_FALSE(bench.Open(3, 0)) << "no window while the map is entered";
    EXPECT_EQ(bench.State().WindowsOpenedThisFrame, 0);
}

// Open calls the portrait claim again on each try and opens only when the face is held in state 0.
// The script stays on its instruction through the three waiting calls.
TEST(FieldMessageWindowsTest, ASpeakersFaceWaitsForItsPortraitSlot)
{
    FWindowBench bench({{0, 0x20}});
    bench.Script(1).SetMessageFace(7);
    struct FFrame
    {
        bool Opened;
        std::int16_t State; // of portrait slot 0
    };
    // The first call takes slot 0 (state 1); the slot passes to 2 and to 0 over the next two calls; the
    // fourth finds the face held and opens.
    const std::vector<FFrame> frames = {{false, 1}, {false, 2}, {false, 0}, {true, 0}};
    for (std::size_t f = 0; f < frames.size(); ++f)
    {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        bench.NextFrame();
        EXPECT_EQ(bench.Open(1, 0, 0), frames[f].Opened);
        // The slot keeps its face and its stamp of 1 while the state passes through 1, 2 and 0.
        // The stamp is given when the slot is taken, not at each call.
        EXPECT_EQ(bench.State().FacePortraits[0], (FFacePortrait{7, frames[f].State, 1}));
        EXPECT_EQ(bench.State().WindowsOpenedThisFrame, frames[f].Opened ? 1 : 0)
            << "a face's wait leaves the frame's window to another speaker";
    }
    const FFieldMessageWindow& window = bench.State().MessageWindows[0];
    EXPECT_TRUE(window.FaceShown);
    EXPECT_EQ(window.Face, 7);
    // Two numbers belong to each portrait slot, 2 x slot for a face on the right and 2 x slot + 1
    // for one on the left. Slot 0 on the left is 1.
    EXPECT_EQ(window.FaceSlot, 1);
    // Moved on once, when the slot was taken. Finding the face held does not move it.
    EXPECT_EQ(bench.State().FaceSlotNext, 1);
}

// A claim does one thing per call: it moves a loading slot one state on, or finds the face held,
// or takes a slot for it. Only the held face returns true, so a caller has to keep asking.
TEST(FieldMessageWindowsTest, ClaimingAPortraitSlot)
{
    using FSlots = std::array<FFacePortrait, 3>;
    using P = FFacePortrait;
    // An empty slot, with 255 for both the face and the state. It is not treated as loading, so it
    // can be taken at once.
    constexpr P I{255, 255, 0};
    struct FBefore
    {
        FSlots Slots;
        // The slot at which the round robin begins its search.
        std::int32_t Next;
        std::int16_t ShownFace; // by an open window, -1 none
    };
    struct FAfter
    {
        bool Ready;
        FSlots Slots;
        std::int32_t Next;
        // A slot number when one was found or taken. 7 means that the call left the bits alone, as
        // it does when it only moves a loading slot on.
        std::uint16_t SlotBits; // of the script's axis word, all set before
    };
    struct FCase
    {
        const char* Name;
        FBefore Before;
        FAfter After;
    };
    // Face 7 is claimed with FaceStamp 5.
    const std::vector<FCase> cases = {
        {"held", {{I, P{7, 0, 3}, I}, 0, -1}, {true, {I, P{7, 0, 3}, I}, 0, 1}},
        {"taken at the next slot", {{I, I, I}, 0, -1}, {false, {P{7, 1, 6}, I, I}, 1, 0}},
        {"the next slot wraps", {{I, I, I}, 2, -1}, {false, {I, I, P{7, 1, 6}}, 0, 2}},
        {"a shown face's slot is passed",
         {{P{5, 0, 1}, P{6, 0, 2}, P{8, 0, 3}}, 2, 8},
         {false, {P{7, 1, 6}, P{6, 0, 2}, P{8, 0, 3}}, 1, 0}},
        {"a state-2 slot passes to 0 first",
         {{P{5, 0, 1}, P{6, 2, 2}, P{8, 1, 3}}, 0, -1},
         {false, {P{5, 0, 1}, P{6, 0, 2}, P{8, 1, 3}}, 0, 7}},
        {"a loading slot comes before the held face",
         {{P{5, 1, 1}, P{7, 0, 2}, I}, 0, -1},
         {false, {P{5, 2, 1}, P{7, 0, 2}, I}, 0, 7}},
    };
    // A new bench for each case, since a claim changes the slots, the next slot and the script's
    // word.
    for (const FCase& test : cases)
    {
        FWindowBench bench({});
        FFieldState& state = bench.State();
        state.FacePortraits = test.Before.Slots;
        state.FaceSlotNext = test.Before.Next;
        // Taking a slot raises the stamp by one and stores it, hence the 6 in the expected slots.
        state.FaceStamp = 5;
        state.CurrentScript = &bench.Script(1);
        // Setting every bit beforehand shows both a slot number written over the old one and a
        // neighbouring bit cleared by mistake.
        state.CurrentScript->SetMiscFlags(0xFFFF);
        if (test.Before.ShownFace >= 0)
        {
            // Window 3 shows the face, so the search has to look through the last window too. With
            // face 8 shown, slot 2 is passed although it is next, and slot 0 is taken.
            state.MessageWindows[3].InUse = true;
            state.MessageWindows[3].FaceShown = true;
            state.MessageWindows[3].Face = static_cast<std::uint8_t>(test.Before.ShownFace);
        }
        EXPECT_EQ(state.ClaimFacePortrait(7), test.After.Ready) << test.Name;
        EXPECT_EQ(state.FacePortraits, test.After.Slots) << test.Name;
        EXPECT_EQ(state.FaceSlotNext, test.After.Next) << test.Name;
        // The slot number lies in bits 2 to 4 of the word.
        EXPECT_EQ((state.CurrentScript->MiscFlags() >> 2) & 7, test.After.SlotBits) << test.Name;
        // Filling in those three bits (0x1C) must give all ones again, so the claim has left the
        // other thirteen as they were.
        EXPECT_EQ(state.CurrentScript->MiscFlags() | 0x1C, 0xFFFF) << test.Name;
    }

    // Every slot's face shown: nothing is taken, and the round robin goes once round.
    FWindowBench bench({});
    FFieldState& state = bench.State();
    state.CurrentScript = &bench.Script(1);
    state.FacePortraits = {FFacePortrait{4, 0, 1}, FFacePortrait{5, 0, 2}, FFacePortrait{6, 0, 3}};
    state.FaceSlotNext = 2;
    // Each of the three windows shows the face of one slot, which leaves none that may be
    // replaced. The window that asks has to wait until one of them closes.
    for (std::size_t i = 0; i < 3; ++i)
    {
        state.MessageWindows[i].InUse = true;
        state.MessageWindows[i].FaceShown = true;
        state.MessageWindows[i].Face = static_cast<std::uint8_t>(4 + i);
    }
    const std::array<FFacePortrait, 3> before = state.FacePortraits;
    EXPECT_FALSE(state.ClaimFacePortrait(7));
    EXPECT_EQ(state.FacePortraits, before);
    // The search passes slots 2, 0 and 1 and ends where it began, so the next claim starts from
    // the same slot.
    EXPECT_EQ(state.FaceSlotNext, 2);
}

// What the opening placed.
struct FShape
{
    // Gathered into one value so that a case compares the whole placement at once. The
    // initialisers in the cases are positional, so the order of the fields here must match them
    // and ShapeOf.
    std::int16_t X, Y, BoxWidth, BoxHeight, TextX;
    std::uint16_t Flags;
    std::int16_t Width, Lines;
    bool FollowX, FollowY, Below, FaceShown;

    friend bool operator==(const FShape&, const FShape&) = default;
};
// Lets GoogleTest print the values of a failed comparison. It has to stay in the namespace of
// FShape to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const FShape& s)
{
    // Only Flags is printed in hexadecimal. std::hex stays in force on a stream, so std::dec must
    // follow before Width and Lines.
    return out << "{" << s.X << ", " << s.Y << ", " << s.BoxWidth << ", " << s.BoxHeight << ", " << s.TextX
               << ", 0x" << std::hex << s.Flags << std::dec << ", " << s.Width << ", " << s.Lines << ", "
               << s.FollowX << s.FollowY << s.Below << s.FaceShown << "}";
}
FShape ShapeOf(const FFieldMessageWindow& w)
{
    return {w.X,     w.Y,     w.BoxWidth, w.BoxHeight, w.TextX, w.Flags,
            w.Width, w.Lines, w.FollowX,  w.FollowY,   w.Below, w.FaceShown};
}

// The corner is the clamped place less 8 in y, with x centred on the anchor. 20 units are 80
// pixels, so x is 160 - 40 - 8 = 112; the text starts 8 further in at 120, and a face on the left
// moves it by another 68, which is 17 units.
TEST(FieldMessageWindowsTest, PlacementOfTheFourKinds)
{
    struct FSetup
    {
        std::int32_t Kind = 0;
        std::uint8_t Flags = 0;
        bool Face = false; // face 7, its portrait held in slot 0
        // A 0 in any of the script's four values means that the script does not set it.
        std::uint16_t ScriptX = 0, ScriptY = 0;
        std::uint8_t ScriptWidth = 0, ScriptLines = 0;
    };
    struct FCase
    {
        const char* Name;
        FSetup In;
        // FollowX and FollowY say whether the box goes on following its speaker on that axis. A
        // place given by the script turns its own axis off, and a face turns off y. In Flags, 0x80
        // marks a box below, 0x40 a missing wait arrow and 0x20 a face on the right.
        FShape
            Expected; // X, Y, BoxWidth, BoxHeight, TextX, Flags, Width, Lines, FollowX, FollowY, Below, Face
    };
    constexpr bool T = true;
    constexpr bool F = false;
    // Message 0 is 20 x 2. The speaker projects to (160, 130). Kinds 1 and 2 are 72 x 4 at (160, 148) or
    // (160, 16), pulled in to x 292 - 288 = 4; kind 3 stands at (160, 148) or (160, 20); a face makes kinds 0
    // and 3 max(A, 24) + 17 = 41 wide and 4 lines at y 148 or 16.
    const std::vector<FCase> cases = {
        // below: anchor y 178, pulled up to 204 - 28 = 176; above: 130 - 28 - 36 = 66
        {"at the actor, below", {0, 0x20}, {112, 168, 96, 44, 120, 0x81, 20, 2, T, T, T, F}},
        {"at the actor, above", {0, 0x10}, {112, 58, 96, 44, 120, 0x01, 20, 2, T, T, F, F}},
        {"no wait arrow", {0, 0x60}, {112, 168, 96, 44, 120, 0xC1, 20, 2, T, T, T, F}},
        {"fixed, below", {1, 0x20}, {4, 140, 304, 72, 12, 0x81, 72, 4, F, F, F, F}},
        {"fixed, above", {1, 0x10}, {4, 8, 304, 72, 12, 0x01, 72, 4, F, F, F, F}},
        {"box", {2, 0x20}, {4, 140, 304, 72, 12, 0x81, 72, 4, F, F, F, F}},
        {"centred, below", {3, 0x20}, {112, 140, 96, 44, 120, 0x81, 20, 2, F, F, F, F}},
        {"centred, above", {3, 0x10}, {112, 12, 96, 44, 120, 0x01, 20, 2, F, F, F, F}},
        {"at the actor with a face", {0, 0x20, T}, {70, 140, 180, 72, 146, 0x81, 41, 4, T, F, T, T}},
        {"a face above", {0, 0x10, T}, {70, 8, 180, 72, 146, 0x01, 41, 4, T, F, F, T}},
        {"a face on the right", {0, 0x24, T}, {70, 140, 180, 72, 78, 0xA1, 41, 4, T, F, T, T}},
        {"a face on the left by 0x8", {0, 0x28, T}, {70, 140, 180, 72, 146, 0x81, 41, 4, T, F, T, T}},
        {"centred with a face", {3, 0x20, T}, {70, 140, 180, 72, 146, 0x81, 41, 4, F, F, F, T}},
        {"fixed with a face keeps its size", {1, 0x20, T}, {4, 140, 304, 72, 80, 0x81, 72, 4, F, F, F, T}},
        // the script's 10 x 3 at (160, 148) gives x 132, then the script's x and y replace the corner
        {"the script's place and size",
         {3, 0x20, F, 30, 50, 10, 3},
         {30, 42, 56, 58, 38, 0x81, 10, 3, F, F, F, F}},
        {"the script's y stops following",
         {0, 0x20, F, 0, 60},
         {112, 52, 96, 44, 120, 0x81, 20, 2, T, F, T, F}},
        // the face's 41 places the box; the script's width sizes it
        {"a face and the script's width",
         {3, 0x20, T, 0, 0, 10},
         {70, 140, 56, 72, 146, 0x81, 41, 4, F, F, F, T}},
        // no band: (160, 16) and the script's x; Flags as the window had them (0 after the reset)
        {"no band with the script's x", {0, 0x30, F, 40}, {40, 8, 96, 44, 48, 0x00, 20, 2, F, F, F, F}},
        {"no band, centred", {3, 0x30, F, 40}, {40, 8, 96, 44, 48, 0x00, 20, 2, F, F, F, F}},
    };
    for (const FCase& test : cases)
    {
        // A fresh bench per case matters for the cases without a band. They leave Flags as the
        // window had them, and a used window would carry over the flags of the case before.
        FWindowBench bench({{0, test.In.Flags}});
        FFieldActorScript& script = bench.Script(1);
        script.SetWindowX(test.In.ScriptX);
        script.SetWindowY(test.In.ScriptY);
        script.SetWindowWidth(test.In.ScriptWidth);
        script.SetWindowLines(test.In.ScriptLines);
        if (test.In.Face)
        {
            script.SetMessageFace(7);
            // State 0 means loaded, so the claim succeeds at the first call and the window opens
            // without the three waiting frames.
            bench.State().FacePortraits[0] = {7, 0, 0};
        }
        ASSERT_TRUE(bench.Open(1, 0, test.In.Kind)) << test.Name;
        EXPECT_EQ(ShapeOf(bench.State().MessageWindows[0]), test.Expected) << test.Name;
        // The text begins 8 below the box's top edge in each case, with or without a face. A face
        // moves only TextX.
        EXPECT_EQ(bench.State().MessageWindows[0].TextY, bench.State().MessageWindows[0].Y + 8) << test.Name;
    }
}

// With neither band bit in the instruction, the sector of the speaker's facing against the camera
// picks the side when no window is open. In the cases with a window open, the new one goes to the
// other side. Yaw 2304 gives (2304 - 256) >> 9 = 4, whose NOT is -5, so sector 0 + 5 = 5.
TEST(FieldMessageWindowsTest, WithoutABandTheSpeakersSectorAndTheOpenWindowsChooseTheSide)
{
    struct FCase
    {
        const char* Name;
        // Shifted right by 9 this gives the speaker's octant, so 0xA00 is 5 and 0xE00 is 7.
        std::uint16_t AxisWord;
        std::uint16_t WantedYaw;
        // Only bit 0x80 differs between the two values used: 0x81 is a window below, 0x01 one
        // above.
        std::int16_t OpenFlags; // of an open window 0, -1 none
        bool Below;
    };
    // sector = ((axis >> 9) - NOT((yaw - 256) >> 9)) AND 7
    const std::vector<FCase> cases = {
        {"sector 0, alone", 0, 0, -1, true},
        {"sector 0 under a window below", 0, 0, 0x81, false},
        {"sector 0 under a window above", 0, 0, 0x01, true},
        {"sector 5, alone", 0xA00, 0, -1, false},
        {"sector 5 with a window open", 0xA00, 0, 0x01, true},
        {"sector 4 by the axis word", 0x800, 0, 0x81, false},
        {"sector 5 by the camera", 0, 2304, -1, false},
        {"sector 1 by the camera", 0, 256, -1, true},
        {"sector 7 wraps", 0xE00, 0, -1, false},
    };
    for (const FCase& test : cases)
    {
        FWindowBench bench({{0, 0x00}});
        bench.Script(1).SetMiscFlags(test.AxisWord);
        bench.State().Camera.WantedViewYaw = test.WantedYaw;
        if (test.OpenFlags >= 0)
        {
            bench.State().MessageWindows[0].InUse = true;
            bench.State().MessageWindows[0].Order = 0;
            // Another actor's window. If it were actor 1's own, the call would close it and wait
            // instead of opening.
            bench.State().MessageWindows[0].Owner = 9;
            bench.State().MessageWindows[0].Flags = static_cast<std::uint16_t>(test.OpenFlags);
        }
        ASSERT_TRUE(bench.Open(1, 0, 3)) << test.Name;
        // Window 0 is taken when a window was set up, so the new one opens in window 1.
        const FFieldMessageWindow& window = bench.State().MessageWindows[test.OpenFlags >= 0 ? 1 : 0];
        // (the tail side may add 0x20: the camera's yaw turns it too)
        EXPECT_EQ(window.Flags & ~0x20, test.Below ? 0x81 : 0x01) << test.Name;
        // Kind 3 stands at y 148 or 20, less 8 for the box. The height thus confirms the side
        // independently of the flags.
        EXPECT_EQ(window.Y, test.Below ? 140 : 12) << test.Name;
    }
}

// The edges are applied with the right one last: x is first held to at least 12, then to at most
// 292 - 4 x Width. A box of 72 units may therefore start at 4, and one of 80 at -28, further left
// than the left edge allows.
TEST(FieldMessageWindowsTest, TheBoxCornerIsHeldInsideTheScreen)
{
    struct FCase
    {
        std::int16_t Width, Lines;
        // Below adds 48 to the anchor's y, above takes away the text's height and 36. At y 100
        // with 2 lines that is 148 or 100 - 28 - 36 = 36.
        bool Below;
        std::int32_t AnchorX, AnchorY;
        std::int32_t X, Y;
    };
    const std::vector<FCase> cases = {
        {20, 2, true, 100, 100, 52, 148},   {20, 2, false, 100, 100, 52, 36},
        {20, 2, false, 0, 0, 12, 16},       // the left and top edges
        {20, 2, true, 400, 200, 212, 176},  // right: 292 - 80; bottom: 204 - 28
        {20, 2, true, 259, 127, 211, 175},  // inside: 211 + 96 = 307, 175 + 36 = 211
        {20, 2, true, 260, 128, 212, 176},  // on the edges: 308 and 212 stay
        {20, 2, true, 262, 130, 212, 176},  // past them: pulled in
        {72, 4, true, 160, 100, 4, 148},    // the widest box is pulled in past the left edge
        {80, 1, false, 160, 200, -28, 150}, // wider than the screen: left of it
    };
    for (const FCase& test : cases)
    {
        FFieldMessageWindow window;
        window.Width = test.Width;
        window.Lines = test.Lines;
        window.Below = test.Below;
        // Both coordinates come back in one 64-bit value, x in the low half and y in the high
        // half.
        const std::uint64_t packed = window.ClampPlacement(test.AnchorX, test.AnchorY);
        // The low half is cut to 32 bits and then read as signed, which is how the -28 of the
        // widest case comes back as a negative number.
        EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(packed)), test.X)
            << test.AnchorX << ", " << test.AnchorY;
        EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(packed >> 32)), test.Y)
            << test.AnchorX << ", " << test.AnchorY;
    }
}

// The same clamps as above, but reached from a position in the world: the projected point is the
// anchor, so a speaker far off the screen still gets a whole box on it.
TEST(FieldMessageWindowsTest, ASpeakerNearTheEdgesIsPulledIn)
{
    struct FCase
    {
        std::int32_t PositionX, PositionY;
        std::int16_t X, Y;
    };
    // Message 0 is 20 x 2 below the speaker: x 292 - 80 = 212 at the right edge, y 204 - 28 = 176 at the
    // bottom (the box corner Y is 8 above).
    const std::vector<FCase> cases = {
        {600, 100, 212, 168}, // projects to x 460
        {-600, -400, 12, 8},  // x -140, y -120 + 48: the left and top edges
        {0, -200, 112, 20},   // y 112 - 132 + 48 = 28
    };
    for (const FCase& test : cases)
    {
        FWindowBench bench({{0, 0x20}});
        // The depth stays at 512, so x and y are halved by the projection. x 600 becomes 160 + 300
        // = 460, and y -200 becomes 112 - (200 + 64) / 2 = -20.
        bench.State().Actors[1].Position = {test.PositionX, test.PositionY, 512};
        ASSERT_TRUE(bench.Open(1, 0, 0));
        EXPECT_EQ(bench.State().MessageWindows[0].X, test.X) << test.PositionX;
        EXPECT_EQ(bench.State().MessageWindows[0].Y, test.Y) << test.PositionX;
    }
}

// The offset of 64 is turned by the actor's matrix before the position is added, so an actor that
// lies on its head has the point on the other side. The position is not turned with it, or the
// last case would end up behind the camera.
TEST(FieldMessageWindowsTest, ThePointAboveTheActorThroughTheView)
{
    struct FCase
    {
        const char* Name;
        // Fixed point with 4096 for 1, so -4096 on the diagonal turns an axis round.
        std::array<std::int16_t, 9> Matrix;
        FLongVector Position;
        std::int32_t Distance;
        std::array<std::int16_t, 2> Screen;
    };
    // 64 above is y = -64 (y grows downward): seen 512 deep at a distance of 256 it is 32 pixels up.
    const std::vector<FCase> cases = {
        {"at the origin's depth", FFixedTransform::Identity().Matrix, {0, 0, 512}, 256, {160, 80}},
        {"to the right", FFixedTransform::Identity().Matrix, {10, 0, 512}, 256, {165, 80}},
        {"the distance", FFixedTransform::Identity().Matrix, {0, 0, 512}, 512, {160, 48}},
        // turned half round about x: the point is 64 below
        {"the actor's rotation", {4096, 0, 0, 0, -4096, 0, 0, 0, -4096}, {0, 0, 512}, 256, {160, 144}},
    };
    for (const FCase& test : cases)
    {
        FWindowBench bench({});
        bench.State().Actors[2].Matrix = test.Matrix;
        bench.State().Actors[2].Position = test.Position;
        // The view and the distance are passed in, so the bench's own camera and its distance of
        // 256 play no part. A distance of 512 doubles the 32 pixels to 64, and 112 - 64 is 48.
        EXPECT_EQ(bench.State().BuildMessageWindowAtActor(2, FFixedTransform::Identity(), test.Distance),
                  test.Screen)
            << test.Name;
    }
}

// The box starts at an offset from its place and each step takes away offset / speed. At speed 8
// that is 262144 / 8 = 32768 for eight frames. The quotient is cut towards zero: at speed 6 it is
// 43690, and six steps leave 4 of the 65536 parts of a pixel.
TEST(FieldMessageWindowsTest, TheOpeningPathOverMessageSpeed)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Kind;
        // A divisor of 0 does not trap on the console. The quotient is -1 for a dividend of 0 or
        // more and 1 for a negative one, and the step is its opposite. That is why an x offset of
        // 0 still gives a step of 1 at speed 0.
        std::int16_t Speed;
        // Bit 0x100 makes the opening instant: one frame whose step is the whole offset.
        std::uint32_t ScriptFlags; // the default low half
        std::int32_t OffsetX, OffsetY, StepX, StepY;
        std::int16_t OpenFrames;
        // Comes from MessageSpeed alone. An instant opening at speed 8 types at 1 and one at speed
        // 0 types at 2, so the instant bit does not change it.
        std::uint8_t TypingStep;
    };
    // The box (kind 2 below: x 4, y 148, 72 x 4) grows from (160, 148 + 24): the offsets are
    // (160 - 152 - 4, 172 + 8 - 28 - 8 - 148) = (4, -4) in 16.16.
    const std::vector<FCase> cases = {
        {"speed 8", 2, 8, 0, 4 << 16, -(4 << 16), -32768, 32768, 8, 1},
        {"speed 6", 2, 6, 0, 4 << 16, -(4 << 16), -43690, 43690, 6, 2},
        {"speed 4", 2, 4, 0, 4 << 16, -(4 << 16), -65536, 65536, 4, 2},
        {"speed 0 divides as the console", 2, 0, 0, 4 << 16, -(4 << 16), 1, -1, 0, 2},
        {"speed -3", 2, -3, 0, 4 << 16, -(4 << 16), 87381, -87381, -3, 2},
        {"instant", 2, 8, 0x100, 4 << 16, -(4 << 16), -(4 << 16), 4 << 16, 1, 1},
        {"instant at speed 0", 2, 0, 0x100, 4 << 16, -(4 << 16), -(4 << 16), 4 << 16, 1, 2},
        // centred on its own middle: nothing to travel
        {"centred", 3, 8, 0, 0, 0, 0, 0, 8, 1},
        // from the speaker's point (160, 130) to the box at (112, 176), 20 x 2: (112 - 112, 124 - 184)
        {"at the actor", 0, 8, 0, 0, -(60 << 16), 0, 491520, 8, 1},
        {"at the actor, speed 0", 0, 0, 0, 0, -(60 << 16), 1, -1, 0, 2},
    };
    for (const FCase& test : cases)
    {
        FWindowBench bench({{0, 0x20}});
        // Set after the bench is built, because the reset in its constructor puts the speed back
        // to 8.
        bench.State().MessageSpeed = test.Speed;
        bench.Script(1).SetWindowFlags(test.ScriptFlags);
        ASSERT_TRUE(bench.Open(1, 0, test.Kind)) << test.Name;
        const FFieldMessageWindow& window = bench.State().MessageWindows[0];
        EXPECT_EQ(window.StartOffsetX, test.OffsetX) << test.Name;
        EXPECT_EQ(window.StartOffsetY, test.OffsetY) << test.Name;
        EXPECT_EQ(window.StepX, test.StepX) << test.Name;
        EXPECT_EQ(window.StepY, test.StepY) << test.Name;
        EXPECT_EQ(window.OpenFrames, test.OpenFrames) << test.Name;
        // An assertion and not an expectation, since the next line reads through the optional.
        ASSERT_TRUE(window.Text.has_value()) << test.Name;
        EXPECT_EQ(window.Text->Speed, test.TypingStep) << test.Name;
    }
}

// Follows one opening through the window's record, its text and the script's own words, then a
// second one by the same actor to compare the effect of flags bit 0x1.
TEST(FieldMessageWindowsTest, TheOpenedRecord)
{
    FWindowBench bench({{1, 0x20}, {1, 0x21}});
    FFieldState& state = bench.State();
    // Variables 11 and 13 read unsigned.
    bench.Fixture.Scripts.UnsignedVariables[1] = 0x28;
    // Variables 11 to 14 become the text's four numbers. Byte 1 of the unsigned bits covers
    // variables 8 to 15, and 0x28 has bits 3 and 5, which are 11 and 13. So 0xFFFF reads as 65535
    // in variable 11 but as -1 in 14.
    state.Variables[11] = 0xFFFF;
    state.Variables[12] = 0xFFFE;
    state.Variables[13] = 0x8000;
    state.Variables[14] = 0xFFFF;
    FFieldActorScript& script = bench.Script(2);
    // The script's default flags, kept in the low half of the word. An opening combines them with
    // the instruction's flags in the high half and leaves the low half alone.
    script.SetWindowFlags(0x800);
    script.SetHeading(0x0123);
    script.SetStatusFlags(0x200);
    ASSERT_TRUE(bench.Open(2, 0));

    const FFieldMessageWindow& window = state.MessageWindows[0];
    ASSERT_TRUE(window.Text.has_value());
    EXPECT_EQ(window.Text->Numbers, (std::array<std::int32_t, 4>{65535, -2, 32768, -1}));
    EXPECT_EQ(window.Text->ItemCode, -1);
    EXPECT_EQ(window.Text->Width, 73) << "72 | 1";
    EXPECT_EQ(window.Text->LineCount, 4);
    EXPECT_NE(window.Text->Flags & WindowOwnerBit, 0);
    // The same address and not just equal bytes: the window refers to the table's message instead
    // of holding a copy, so the table has to outlive the window.
    EXPECT_EQ(window.Message.data(), state.Messages->GetMessage(1).data());
    EXPECT_EQ(window.MessageNumber, 1);
    EXPECT_TRUE(window.InUse);
    EXPECT_TRUE(window.Pinned) << "bit 0x800 of the flags";
    EXPECT_EQ(window.Owner, 2);
    // The record holds 128 for a speaker without a face, although the script's value for that is
    // 255.
    EXPECT_EQ(window.Face, 128);
    EXPECT_FALSE(window.ChoiceActive);
    // Open returned true all the same. The window is opened in full and marked in the same call,
    // so the close step finds it marked at once.
    EXPECT_TRUE(window.Closing) << "the speaker's bit 0x200 without flags bit 0x1";
    // The opening sets bit 0x8000 of the heading and keeps the rest.
    EXPECT_EQ(script.Heading(), 0x8123);
    EXPECT_EQ(script.Pc(), 4);
    // 0x0800 from the defaults with 0x20 from the instruction gives 0x0820 in the high half.
    EXPECT_EQ(script.WindowFlags(), 0x08200800u) << "this message's flags in the word's high half";

    // Bit 0x1 of the flags keeps the window open.
    bench.NextFrame();
    // Works at the first call because the window was already marked Closing and NextFrame has
    // released it.
    ASSERT_TRUE(bench.Open(2, 1));
    EXPECT_FALSE(state.MessageWindows[0].Closing);
    EXPECT_EQ(script.WindowFlags(), 0x08210800u);
}

// Without 0x4 or 0x8 in the flags, the side of the face comes from the speaker's facing as the
// camera sees it. Facing 0x600 is octant 3, and 3 x 256 + 256 = 1024 has bit 0x400, so the face
// goes right. Octant 7 gives 2048, which has not, so it stays left.
TEST(FieldMessageWindowsTest, TheFaceSlotAndSide)
{
    struct FSide
    {
        std::uint16_t Facing;
        std::uint16_t WantedYaw;
        bool Right;
    };
    // octant o of the facing, camera term c = NOT((yaw - 256) >> 9) AND 7: (o - c) x 256 + 256 has bit
    // 0x400 for o - c = 3, 4, 5, 6 (mod 8: 1,024 to 1,792 and again past 2,048 + 1,024).
    const std::vector<FSide> sides = {
        {0x000, 0, false},
        {0x200, 0, false},
        {0x400, 0, false},
        {0x600, 0, true},
        {0x800, 0, true},
        {0xA00, 0, true},
        {0xC00, 0, true},
        {0xE00, 0, false},
        {0x000, 256, false}, // c = 7: -7 x 256 +
                             // 256
        {0x000, 1280, true}, // c = 5: -1,024
    };
    // The instruction's flags are only 0x20, which leaves the side to the facing and the yaw.
    for (const FSide& test : sides)
    {
        FWindowBench bench({{0, 0x20}});
        bench.Script(1).SetMessageFace(7);
        bench.State().FacePortraits[0] = {7, 0, 0};
        bench.Script(1).SetShownFacing(test.Facing);
        bench.State().Camera.WantedViewYaw = test.WantedYaw;
        ASSERT_TRUE(bench.Open(1, 0, 0));
        const FFieldMessageWindow& window = bench.State().MessageWindows[0];
        // Bit 0x20 means different things in the two places: below in the instruction, a face on
        // the right in the window.
        EXPECT_EQ((window.Flags & 0x20) != 0, test.Right) << test.Facing << " " << test.WantedYaw;
        EXPECT_EQ(window.FaceSlot, test.Right ? 0 : 1) << test.Facing << " " << test.WantedYaw;
    }

    struct FSlotCase
    {
        // The portrait slot that already holds the face, so the claim finds it there and does not
        // take another.
        std::int32_t Slot;
        std::uint8_t Flags;
        std::uint8_t FaceSlot;
        std::int16_t TextX;
    };
    // Forced sides, so the facing plays no part. FaceSlot is twice the slot, plus 1 on the left:
    // slot 2 gives 5 on the left and 4 on the right. The text moves past a face on the left (146)
    // and starts at the edge when the face is on the right (78).
    const std::vector<FSlotCase> slots = {
        {0, 0x28, 1, 146},
        {2, 0x28, 5, 146},
        {2, 0x24, 4, 78},
        {1, 0x24, 2, 78},
    };
    for (const FSlotCase& test : slots)
    {
        FWindowBench bench({{0, test.Flags}});
        bench.Script(1).SetMessageFace(7);
        bench.State().FacePortraits[static_cast<std::size_t>(test.Slot)] = {7, 0, 0};
        ASSERT_TRUE(bench.Open(1, 0, 0));
        EXPECT_EQ(bench.State().MessageWindows[0].FaceSlot, test.FaceSlot) << test.Slot;
        EXPECT_EQ(bench.State().MessageWindows[0].TextX, test.TextX) << test.Slot;
    }
}

// A fault stops the opening before anything is changed: the pc stays, no window is taken and the
// mask stays 0. The first fault is kept, so a later one does not hide the cause.
TEST(FieldMessageWindowsTest, FaultsAreLatchedOnlyIntoAnEmptySlot)
{
    struct FSetup
    {
        std::int32_t Actor; // named by the opcode; the script of actor 1 runs
        // The bench's table has messages 0 to 2, so 3 is the first number past it.
        std::uint16_t Message;
        std::uint8_t Flags;
        std::int32_t Kind;
        // An x of the script's makes up for a missing band in kinds 0 and 3, but not in a fixed
        // window, where x 40 still ends in fault 19.
        std::uint16_t ScriptX = 0;
    };
    struct FCase
    {
        const char* Name;
        FSetup In;
        // The fault's number and its argument. The argument is the message for 9 and 19 and the
        // actor for 3.
        FFieldScriptFault Before;
        FFieldScriptFault After;
        std::string Sentence;
    };
    // The shared end of the sentence for fault 19, which begins with the message's number.
    const std::string stale = "'s window is placed by no band and no x of the script's, where the original "
                              "reads a stale stack word";
    const std::vector<FCase> cases = {
        {"a message past the table",
         {1, 3, 0x20, 1},
         {},
         {9, 3},
         "index 3 is past the table the instruction reads"},
        {"an actor without a script state", {7, 0, 0x20, 1}, {}, {3, 7}, "actor 7 has no script state"},
        {"no band and no x", {1, 0, 0x30, 0}, {}, {19, 0}, "message 0" + stale},
        {"no band for a fixed window", {1, 2, 0x30, 1, 40}, {}, {19, 2}, "message 2" + stale},
        {"a fault already latched",
         {1, 3, 0x20, 1},
         {4, 1},
         {4, 1},
         "variable address 0001 is past the variables"},
    };
    for (const FCase& test : cases)
    {
        FWindowBench bench({{test.In.Message, test.In.Flags}});
        bench.Script(1).SetWindowX(test.In.ScriptX);
        bench.State().Fault = test.Before;
        // Actor 1's script runs in each case, even where the opcode names actor 7. The fault thus
        // concerns the actor that was asked for and not the one that runs.
        EXPECT_FALSE(bench.Open(1, 0, test.In.Kind, test.In.Actor)) << test.Name;
        EXPECT_EQ(bench.State().Fault, test.After) << test.Name;
        EXPECT_EQ(DescribeFieldFault(bench.State(), bench.State().Fault.Kind, bench.State().Fault.Argument),
                  test.Sentence)
            << test.Name;
        EXPECT_EQ(bench.Script(1).Pc(), 0) << test.Name;
        EXPECT_FALSE(bench.State().MessageWindows[0].InUse) << test.Name;
        EXPECT_EQ(bench.State().OpenWindowMask, 0) << test.Name;
    }
}

// Both functions look for the first window that is in use and belongs to the actor. Being in use
// has to be checked as well as the owner, because window 0 here still names actor 3 although it is
// free.
TEST(FieldMessageWindowsTest, FindingAndClosingAnActorsWindow)
{
    FWindowBench bench({});
    // A reference, so the windows set up below are the bench's own.
    std::array<FFieldMessageWindow, 4>& windows = bench.State().MessageWindows;
    // Window 0 was actor 3's and is free; windows 1 and 3 are actor 3's; window 2 actor 4's.
    windows[0].Owner = 3;
    windows[1].InUse = true;
    windows[1].Owner = 3;
    windows[2].InUse = true;
    windows[2].Owner = 4;
    windows[3].InUse = true;
    windows[3].Owner = 3;
    struct FCase
    {
        std::int32_t Actor;
        std::int32_t Index;
    };
    for (const FCase& test : std::vector<FCase>{{3, 1}, {4, 2}, {5, -1}, {255, -1}})
    {
        EXPECT_EQ(FindMessageWindow(windows, test.Actor), test.Index) << test.Actor;
        // The closing is tried on a copy for each actor, so that the marks of one case do not show
        // up in the next.
        FWindowBench copy({});
        for (std::size_t i = 0; i < 4; ++i)
        {
            copy.State().MessageWindows[i].InUse = windows[i].InUse;
            copy.State().MessageWindows[i].Owner = windows[i].Owner;
        }
        CloseMessageWindowOf(copy.State().MessageWindows, test.Actor);
        // Actor 3 has windows 1 and 3, and only window 1 is marked. An actor without a window
        // marks nothing.
        EXPECT_EQ(copy.ClosingMask(), test.Index < 0 ? 0u : 1u << test.Index) << test.Actor;
    }
}

// A release clears one window's state and its bit in the mask. Closing them all does the same to
// every window at once, without marking them and waiting for the close step.
TEST(FieldMessageWindowsTest, ReleasingAndClosingEveryWindow)
{
    FWindowBench bench({{0, 0x20}, {1, 0x20}, {2, 0x20}});
    FFieldState& state = bench.State();
    for (std::int32_t actor = 1; actor <= 3; ++actor)
    {
        bench.NextFrame();
        ASSERT_TRUE(bench.Open(actor, actor - 1));
    }
    // Set by hand so that the release has something to clear. A plain opening leaves both false.
    state.MessageWindows[1].ChoiceActive = true;
    state.MessageWindows[1].Closing = true;
    state.ReleaseMessageWindow(1);
    const FFieldMessageWindow& released = state.MessageWindows[1];
    EXPECT_FALSE(released.Text.has_value());
    EXPECT_FALSE(released.InUse || released.ChoiceActive || released.Closing || released.Pinned);
    EXPECT_EQ(released.Order, -1);
    EXPECT_EQ(released.Owner, 255);
    // The release does not empty the record. Values such as the number and OpenCount remain until
    // the next opening or a full reset.
    EXPECT_EQ(released.MessageNumber, 1) << "the rest stays";
    EXPECT_EQ(state.OpenWindowMask, 0x5);

    state.CloseAllMessageWindows();
    EXPECT_EQ(state.OpenWindowMask, 0);
    EXPECT_EQ(bench.Orders(), (std::array<std::int16_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(bench.Owners(), (std::array<std::int16_t, 4>{255, 255, 255, 255}));
    for (const FFieldMessageWindow& window : state.MessageWindows)
        EXPECT_FALSE(window.InUse || window.Text.has_value());
}

// Unlike a release, the reset at map entry brings the whole record back to its starting values,
// OpenCount and the placement included. Window 2 is given odd values without being opened, to show
// that free windows are reset too.
TEST(FieldMessageWindowsTest, ResetAtMapEntry)
{
    FWindowBench bench({{0, 0x20}});
    FFieldState& state = bench.State();
    bench.Script(1).SetMessageFace(7);
    // The face is held in slot 1 in state 0, so the window opens at the first call.
    state.FacePortraits[1] = {7, 0, 4};
    ASSERT_TRUE(bench.Open(1, 0, 0));
    state.MessageWindows[2].Order = 5;
    state.MessageWindows[2].WaitArrowX = 9;
    state.MessageSpeed = 4;
    state.FaceSlotNext = 2;
    state.FaceStamp = 11;

    state.ResetMessageWindows();
    for (const FFieldMessageWindow& window : state.MessageWindows)
    {
        EXPECT_FALSE(window.Text.has_value());
        // FShape{} is all zeros and false, so nothing of the placement may remain.
        EXPECT_EQ(ShapeOf(window), (FShape{}));
        EXPECT_EQ(window.Order, -1);
        EXPECT_EQ(window.Owner, 255);
        EXPECT_EQ(window.WaitArrowDelay, 2);
        EXPECT_EQ(window.OpenCount, 0);
        EXPECT_EQ(window.OpenFrames, 0);
        EXPECT_EQ(window.WaitArrowX, 0);
        EXPECT_EQ(window.Face, 0);
        EXPECT_EQ(window.FaceSlot, 0);
        EXPECT_EQ(window.StepY, 0);
        EXPECT_TRUE(window.Message.empty());
        EXPECT_FALSE(window.InUse || window.Pinned || window.Closing);
    }
    EXPECT_EQ(state.FacePortraits, (std::array<FFacePortrait, 3>{}));
    // Spelled out once, because the comparison above would also pass if the defaults themselves
    // changed.
    EXPECT_EQ(state.FacePortraits[0], (FFacePortrait{255, 255, 0}));
    EXPECT_EQ(state.FaceSlotNext, 0);
    EXPECT_EQ(state.OpenWindowMask, 0);
    EXPECT_EQ(state.MessageSpeed, 8);
    EXPECT_EQ(state.FaceStamp, 11) << "the stamps count on";

    // The portraits can also be reset on their own. A slot that is still loading is emptied like
    // any other.
    state.FacePortraits[2] = {3, 1, 8};
    state.ResetFacePortraits();
    EXPECT_EQ(state.FacePortraits[2], (FFacePortrait{255, 255, 0}));
}

// The check runs as a window opens and only warns: the window opens in each case. It looks at
// messages that were replaced, and a warning names the table and the message, so message 0 of
// field/1 begins with field/1/0.
TEST(FieldMessageWindowsTest, TheMapsMessageCheckerWarnsAboutReplacedMessages)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Kind;
        std::int32_t Replaced;
        std::vector<std::string> Starts; // of the warnings, in order
    };
    // Message 0 was replaced; its disc text needed 1 x 5 (width, lines) and the table gives it 1 x 5, so
    // the longer new text does not fit a window of its own size; a fixed window is 72 wide, past the room
    // of 70.
    const std::vector<FCase> cases = {
        {"too wide for its window", 3, 0, {"field/1/0: is "}},
        {"fixed: 72 is wider than the room", 1, 0, {"field/1/0: opens a window 72 wide"}},
        {"a message that was not replaced", 3, 1, {}},
    };
    for (const FCase& test : cases)
    {
        // The size stored with the message stays 1 x 5 while its text is much longer, which is
        // what makes the text too wide for its own window.
        FWindowBench bench({{0, 0x20}}, {{EncodeText("A much longer text"), 1, 5}});
        std::vector<std::string> warnings;
        const std::shared_ptr<FMessageOverrides> overrides = MakeMessageOverrides();
        overrides->Sink = [&](const std::string& warning) { warnings.push_back(warning); };
        FFieldMessageOverrides kept;
        kept.Overrides = overrides;
        kept.TableId = "field/1";
        kept.Replaced = {test.Replaced};
        kept.WindowSizes = {{1, 5}};
        // The state keeps a pointer to a local, so kept has to stay in scope until the window has
        // opened.
        bench.State().MessageOverrides = &kept;
        ASSERT_TRUE(bench.Open(1, 0, test.Kind)) << test.Name;
        // Has to stop the case on a mismatch, since the loop below uses the same index for both
        // lists.
        ASSERT_EQ(warnings.size(), test.Starts.size()) << test.Name;
        // rfind with a start of 0 can only match at the beginning, so this compares a prefix and
        // leaves the rest of the wording free.
        for (std::size_t i = 0; i < warnings.size(); ++i)
            EXPECT_EQ(warnings[i].rfind(test.Starts[i], 0), 0u) << warnings[i];
    }

    // A replaced message 60 wide: with a face 77 > 70 runs off the screen.
    struct FScreenCase
    {
        const char* Name;
        std::int32_t Kind;
        bool Face;
        // 0 leaves the width to the message.
        std::uint8_t ScriptWidth;
        bool Warns;
    };
    // The face adds 17 to the message's 60, and 77 is past the room of 70. In the last case the
    // script's own width of 60 replaces that, and no warning comes although the face is shown.
    const std::vector<FScreenCase> screens = {
        {"a face makes it 77", 3, true, 0, true},
        {"without a face 60", 3, false, 0, false},
        {"the script's width is not checked", 0, true, 60, false},
    };
    for (const FScreenCase& test : screens)
    {
        FWindowBench bench({{0, 0x20}}, {{EncodeText("Hi"), 60, 1}});
        std::vector<std::string> warnings;
        const std::shared_ptr<FMessageOverrides> overrides = MakeMessageOverrides();
        overrides->Sink = [&](const std::string& warning) { warnings.push_back(warning); };
        FFieldMessageOverrides kept;
        kept.Overrides = overrides;
        kept.TableId = "field/1";
        kept.Replaced = {0};
        kept.WindowSizes = {{60, 1}};
        bench.State().MessageOverrides = &kept;
        bench.Script(1).SetWindowWidth(test.ScriptWidth);
        // The portrait is already loaded, so the opening and its check happen in a single call.
        if (test.Face)
        {
            bench.Script(1).SetMessageFace(7);
            bench.State().FacePortraits[0] = {7, 0, 0};
        }
        ASSERT_TRUE(bench.Open(1, 0, test.Kind)) << test.Name;
        ASSERT_EQ(warnings.size(), test.Warns ? 1u : 0u) << test.Name;
        if (test.Warns)
        {
            EXPECT_EQ(warnings[0].rfind("field/1/0: opens a window 77 wide", 0), 0u) << warnings[0];
        }
    }
}

} // namespace
} // namespace Varnoth
