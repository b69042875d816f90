// The battle events' message window: the box's geometry per text variant and flags, the opening delay,
// the text, the page cursor and the player's advance, the close, missing messages; and the page timers
// (the actors' waits and the automatic advance).

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSetup.h"
#include "core/kernel/ConsoleContext.h"
#include "core/text/MessageTable.h"
#include "core/text/MessageWindow.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::FRecordedCall;
using Support::FRulesFixture;

// FaultCode is compared as a plain byte. A scoped enum does not convert to one by itself, so the
// cast is made here once.
constexpr std::uint8_t Fault(EBattleFault fault)
{
    return static_cast<std::uint8_t>(fault);
}

// A speaker of 255 yields a box with no portrait command (30) before it, whereas speaker 3 yields
// one unless the flags suppress it.
constexpr std::uint8_t NoSpeaker = 255;

// A rules state with a recording show and an event whose table holds "AB" (message 0) and "CDE" (1).
struct FMessageFixture
{
    // The variant goes straight to StartBattleEvents, so a test that wants other window fields
    // sets them after construction. The result of MakeMessageTable is dereferenced unchecked: the
    // two short texts must encode into a valid table. Table is a member, so its bytes live as long
    // as the machine started on them.
    explicit FMessageFixture(std::uint8_t variant = 0)
    {
        f.LinkShow();
        const std::vector<FEncodedMessage> messages = {{Support::EncodeText("AB"), 0, 0},
                                                       {Support::EncodeText("CDE"), 0, 0}};
        Table = *MakeMessageTable(messages);
        StartBattleEvents(f.Rules(), {}, Table, variant, nullptr);
    }

    FBattleEventMachine& Events() { return f->Events; }
    // One call is one step of the message, made with the same speaker and flags until it ends. In
    // these tests -1 means the opening or closing is still under way, 0 that the page is up or a
    // fault was raised, and 1 that the message is finished or was handed on as a notice.
    std::int32_t Show(std::uint8_t speaker, std::uint16_t flags, std::uint32_t message = 0)
    {
        return ShowBattleEventMessage(f.Rules(), message, speaker, flags);
    }
    // Calls until the message leaves step `step`; the results of the calls.
    std::vector<std::int32_t> ShowWhileStep(std::uint8_t step, std::uint8_t speaker, std::uint16_t flags)
    {
        // The step is tested before each call, so the call that leaves the step adds its result
        // too: a delay of six gives seven results. If the step is already another one, the list is
        // empty. The cap of 64 turns a step that never ends into a failed comparison instead of a
        // hang.
        std::vector<std::int32_t> results;
        while (Events().InstructionStep == step && results.size() < 64)
            results.push_back(Show(speaker, flags));
        return results;
    }
    // Types the window until it waits for the player.
    void TypeUntilWaiting()
    {
        // ShowBattleEventMessage does not type the text here; the window's own Update does. The
        // window must already be open, because the optional is dereferenced unchecked. A failed
        // ASSERT leaves only this helper and not the calling test, which is also why the helper
        // returns void.
        for (int i = 0; i < 64 && (Events().Window->Flags & WindowWaiting) == 0; ++i)
            Events().Window->Update(Text);
        ASSERT_NE(Events().Window->Flags & WindowWaiting, 0);
    }
    // Filters the recording by slot and keeps the order of the calls. It covers everything since
    // the last Show.Clear(), so a test that clears nothing compares the whole history of that
    // slot.
    std::vector<FRecordedCall> Calls(const std::string& slot) const
    {
        std::vector<FRecordedCall> found;
        for (const FRecordedCall& call : f.Show.Calls)
            if (call.Slot == slot)
                found.push_back(call);
        return found;
    }

    FRulesFixture f;
    FBytes Table;
    FMessageContext Text;
};

// Builds the recorded form of a command: the kind first, then the arguments, padded with zeros to
// the fixed count. ShowCommand(31, {}) is thus 31 followed by zeros only. The insertion must come
// before the resize, or the list would end up one entry too long.
FRecordedCall ShowCommand(std::uint8_t kind, std::vector<std::int64_t> arguments)
{
    arguments.insert(arguments.begin(), kind);
    arguments.resize(1 + FBattleShowCommand::ArgumentCount, 0);
    return {"DispatchCommand", std::move(arguments)};
}

FRecordedCall Hud(std::int64_t command, std::int64_t a = 0, std::int64_t b = 0)
{
    return {"RunHudCommand", {command, a, b}};
}

// Checks the state after the first call alone. The automatic boxes are all centred on x 160, for
// example 52 + 216 / 2 and 84 + 152 / 2, and a portrait widens the box by 64 (216 to 280, 88 to
// 152). The heights fit 20 + 13 per visible line: 72 for four lines, 124 for eight.
TEST(BattleEventMessageBox, PlacesAndSizesTheBoxPerVariantAndFlags)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Variant;
        std::uint8_t Speaker;
        std::uint16_t Flags;
        std::int16_t WindowX;
        std::int16_t WindowY;
        // Compared as a whole list, so the order counts: the portrait command (30) precedes the
        // box command (29), and an extra command fails the case.
        std::vector<FRecordedCall> Commands;
        // The calls still to be counted down before the text opens. It differs with the size of
        // the box: 2 for 88 by 72, 3 for 88 by 124, 8 for 280 by 72.
        std::uint16_t Countdown;
        std::uint16_t WindowLines;
        std::uint8_t PortraitShown;
    };
    constexpr std::int16_t Auto = FBattleEventMachine::AutomaticPlace;
    const std::vector<FCase> cases = {
        {"variant 0: 216 wide at x 52, low, four of eight lines",
         0,
         NoSpeaker,
         4,
         Auto,
         Auto,
         {ShowCommand(29, {52, 140, 216, 72, 1})},
         6,
         8,
         0},
        {"variant 1: 88 wide at x 116, high, all eight lines",
         1,
         NoSpeaker,
         1,
         Auto,
         Auto,
         {ShowCommand(29, {116, 16, 88, 124, 1})},
         3,
         8,
         0},
        {"variant 2: 88 wide at x 116, the lines cut to four",
         2,
         NoSpeaker,
         1,
         Auto,
         Auto,
         {ShowCommand(29, {116, 16, 88, 72, 1})},
         2,
         4,
         0},
        {"variant 0 with a portrait: 280 wide at x 20",
         0,
         3,
         4,
         Auto,
         Auto,
         {ShowCommand(30, {3, 4, 20, 140, 280}), ShowCommand(29, {20, 140, 280, 72, 1})},
         8,
         8,
         1},
        {"variant 1 with a portrait: four lines, 152 wide at x 84",
         1,
         3,
         1,
         Auto,
         Auto,
         {ShowCommand(30, {3, 1, 84, 16, 152}), ShowCommand(29, {84, 16, 152, 72, 1})},
         4,
         4,
         1},
        {"a speaker without a portrait (flag 2)",
         0,
         3,
         2,
         Auto,
         Auto,
         {ShowCommand(29, {52, 16, 216, 72, 1})},
         6,
         8,
         0},
        {"a fixed place is kept, with a portrait too",
         0,
         3,
         1,
         10,
         30,
         {ShowCommand(30, {3, 1, 10, 30, 280}), ShowCommand(29, {10, 30, 280, 72, 1})},
         8,
         8,
         1},
        {"no flags: the window flags (here 4) are used",
         0,
         NoSpeaker,
         0,
         Auto,
         Auto,
         {ShowCommand(29, {52, 140, 216, 72, 1})},
         6,
         8,
         0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each case needs a new machine, since the first call moves the step to 1 and changes the
        // window fields.
        FMessageFixture m(c.Variant);
        m.Events().WindowX = c.WindowX;
        m.Events().WindowY = c.WindowY;
        // Only the case with flags 0 falls back on this value and lands on the low row, y 140. The
        // cases with flags 1 still expect y 16, which shows that flags passed in win over it.
        m.Events().WindowFlags = 4;
        EXPECT_EQ(m.Show(c.Speaker, c.Flags), -1);
        EXPECT_EQ(m.Calls("DispatchCommand"), c.Commands);
        EXPECT_EQ(m.Events().Countdown, c.Countdown);
        EXPECT_EQ(m.Events().WindowLines, c.WindowLines);
        EXPECT_EQ(m.Events().PortraitShown, c.PortraitShown);
        EXPECT_EQ(m.Events().InstructionStep, 1);
        EXPECT_EQ(m.Events().CursorBlink, 4);
        EXPECT_FALSE(m.f->HasFault());
    }
}

TEST(BattleEventMessageBox, OpensTheTextOnceTheDelayHasRun)
{
    FMessageFixture m;
    // Starts at 1 so that the 0 after the first call proves that the call cleared it; the opening
    // of the text sets it again.
    m.f->Flow.WindowOpened = 1;
    EXPECT_EQ(m.Show(NoSpeaker, 4), -1);
    EXPECT_EQ(m.f->Flow.WindowOpened, 0);
    // Drops the box command, so that the comparison below sees only what the delay and the opening
    // send.
    m.f.Show.Clear();

    // Six calls count the delay down, the seventh opens the text.
    EXPECT_EQ(m.ShowWhileStep(1, NoSpeaker, 4), (std::vector<std::int32_t>{-1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(m.f->Flow.WindowOpened, 1);
    EXPECT_EQ(m.f.Show.Calls, (std::vector<FRecordedCall>{Hud(39)}));
    const FBattleEventMachine& events = m.Events();
    EXPECT_EQ(events.InstructionStep, 3);
    EXPECT_EQ(events.TextQueued, 1);
    EXPECT_EQ(events.MessageOpen, 1);
    // The text starts 12 right of and 8 below the box's corner at (52, 140).
    EXPECT_EQ(events.TextX, 52 + 12);
    EXPECT_EQ(events.TextY, 140 + 8);
    EXPECT_EQ(events.TextBesidePortrait, 0);
    ASSERT_TRUE(events.Window.has_value());
    EXPECT_EQ(events.Window->Width, 16 * 3 | 1);
    EXPECT_EQ(events.Window->LineCount, 8);
    EXPECT_EQ(events.Window->Flags, WindowOwnerBit);
    ASSERT_EQ(events.Window->Pages.size(), 1u);
    // The message from its offset on: its bytes and end byte come first.
    const FBytes message = Support::EncodeText("AB");
    const FBytes& page = events.Window->Pages.front();
    // Guards the range below: taking more bytes than the page holds would run past its end.
    ASSERT_GE(page.size(), message.size());
    EXPECT_EQ(FBytes(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(message.size())), message);
}

// With a portrait the box starts at x 20. The text normally skips the 64 of the portrait and
// starts at 96; flag 1 leaves it at 32. TextBesidePortrait is 1 in both cases, so it alone does
// not tell where the text starts.
TEST(BattleEventMessageBox, TextMovesBesideThePortraitUnlessFlagOneKeepsIt)
{
    struct FCase
    {
        std::uint16_t Flags;
        std::int32_t TextX;
    };
    for (const FCase& c : {FCase{4, 20 + 64 + 12}, FCase{4 | 1, 20 + 12}})
    {
        SCOPED_TRACE(c.Flags);
        FMessageFixture m;
        m.Show(3, c.Flags);
        m.ShowWhileStep(1, 3, c.Flags);
        EXPECT_EQ(m.Events().InstructionStep, 3);
        EXPECT_EQ(m.Events().TextBesidePortrait, 1);
        EXPECT_EQ(m.Events().TextX, c.TextX);
    }
}

// With flag 16 the box command ends in 0 instead of 1, and the message goes to step 2 without the
// countdown of step 1. The second call then either opens the text or faults.
TEST(BattleEventMessageBox, FlagSixteenNeedsAnEarlierOpenedWindow)
{
    for (const std::uint8_t opened : {0, 1})
    {
        SCOPED_TRACE(opened);
        FMessageFixture m;
        // The two rounds differ in this value alone, so the different outcome of the second call
        // rests on it.
        m.f->Flow.WindowOpened = opened;
        EXPECT_EQ(m.Show(NoSpeaker, 16), -1);
        EXPECT_EQ(m.Calls("DispatchCommand"), (std::vector<FRecordedCall>{ShowCommand(29, {52, 16, 216, 72, 0})}));
        EXPECT_EQ(m.Events().InstructionStep, 2);
        if (opened == 0)
        {
            EXPECT_EQ(m.Show(NoSpeaker, 16), 0);
            EXPECT_EQ(m.f->FaultCode, Fault(EBattleFault::EventActorSlot));
        }
        else
        {
            EXPECT_EQ(m.Show(NoSpeaker, 16), -1);
            EXPECT_FALSE(m.f->HasFault());
            EXPECT_EQ(m.Events().InstructionStep, 3);
            EXPECT_EQ(m.Calls("RunHudCommand"), (std::vector<FRecordedCall>{Hud(39)}));
        }
    }
}

TEST(BattleEventMessagePage, PlacesTheCursorTakesTheAdvanceAndCloses)
{
    FMessageFixture m;
    m.Show(NoSpeaker, 4);
    m.ShowWhileStep(1, NoSpeaker, 4);
    m.TypeUntilWaiting();
    ASSERT_EQ(m.Events().Window->CursorX, 6); // two glyphs 3 units wide
    m.f.Show.Clear();

    // Waiting: the cursor at (6 x 4 | 2) + TextX, line 0 x 14 + TextY + 5, blinking down from 4.
    EXPECT_EQ(m.Show(NoSpeaker, 4), 0);
    EXPECT_EQ(m.Events().InstructionStep, 0);
    EXPECT_EQ(m.Show(NoSpeaker, 4), 0);
    const FBattleEventMachine& events = m.Events();
    EXPECT_EQ(events.CursorX, 26 + 64);
    EXPECT_EQ(events.CursorY, 148 + 5);
    EXPECT_EQ(events.CursorBlink, 2);
    EXPECT_EQ(events.CursorShown, 1);
    EXPECT_EQ(events.AwaitingAdvance, 1);
    EXPECT_EQ(m.f.Show.Calls, (std::vector<FRecordedCall>{Hud(40, 0, 1), Hud(40, 0, 1)}));
    m.f.Show.Clear();

    // The player's confirm: the window goes on and the cursor goes away; the text stays until an update.
    m.f->Flow.FlowChoice = 4;
    EXPECT_EQ(m.Show(NoSpeaker, 4), 0);
    EXPECT_EQ(events.AwaitingAdvance, 0);
    EXPECT_EQ(events.CursorShown, 0);
    EXPECT_EQ(events.Window->Flags & WindowWaiting, 0);
    // The confirming call still shows the cursor once (40, 0, 1) before it takes it away (40, 0,
    // 0).
    EXPECT_EQ(m.f.Show.Calls, (std::vector<FRecordedCall>{Hud(40, 0, 1), Hud(40, 0, 0)}));
    m.f.Show.Clear();
    // Withdraws the confirm, so that the calls below see no second one. The window has only been
    // told to go on; it takes the Update that follows to drop WindowShown, on which the closing
    // depends.
    m.f->Flow.FlowChoice = 255;
    m.Events().Window->Update(m.Text);
    ASSERT_EQ(events.Window->Flags & WindowShown, 0);

    // The close takes three calls: the first notices that the text is gone, the second sends
    // command 31 to remove the box, and the third ends the message with 1.
    EXPECT_EQ(m.Show(NoSpeaker, 4), -1);
    EXPECT_EQ(events.TextQueued, 0);
    EXPECT_EQ(events.InstructionStep, 4);
    EXPECT_EQ(m.Show(NoSpeaker, 4), -1);
    EXPECT_EQ(events.InstructionStep, 5);
    EXPECT_EQ(m.f.Show.Calls, (std::vector<FRecordedCall>{ShowCommand(31, {})}));

    // Moved off their defaults, so that the checks after the last call show them being restored
    // for the next message.
    m.Events().WindowX = 3;
    m.Events().WindowWidth = 9;
    EXPECT_EQ(m.Show(NoSpeaker, 4), 1);
    EXPECT_EQ(events.MessageOpen, 0);
    EXPECT_EQ(events.InstructionStep, 0);
    EXPECT_EQ(events.WindowX, FBattleEventMachine::AutomaticPlace);
    EXPECT_EQ(events.WindowY, FBattleEventMachine::AutomaticPlace);
    EXPECT_EQ(events.WindowWidth, 16);
    EXPECT_EQ(events.WindowLines, 8);
    EXPECT_EQ(events.WindowFlags, 496);
}

// The scale of the column depends on the variant. Variant 1 multiplies it by 4, so 6 gives 24 +
// 128 = 152; variant 2 takes it unscaled and adds 4, so 6 gives 138. Both sit 4 below TextY, where
// variant 0 sits 5 below.
TEST(BattleEventMessagePage, CursorPlacePerVariant)
{
    struct FCase
    {
        std::uint8_t Variant;
        std::int16_t CursorX; // column 6 (units), TextX 116 + 12 = 128 for variants 1 and 2
        std::int16_t CursorY; // line 0, TextY 16 + 8 = 24
    };
    for (const FCase& c : {FCase{1, 24 + 128, 24 + 4}, FCase{2, 6 + 128 + 4, 24 + 4}})
    {
        SCOPED_TRACE(c.Variant);
        FMessageFixture m(c.Variant);
        m.Show(NoSpeaker, 1);
        m.ShowWhileStep(1, NoSpeaker, 1);
        m.TypeUntilWaiting();
        ASSERT_EQ(m.Events().Window->CursorX, 6);
        EXPECT_EQ(m.Show(NoSpeaker, 1), 0);
        EXPECT_EQ(m.Events().CursorX, c.CursorX);
        EXPECT_EQ(m.Events().CursorY, c.CursorY);
    }
}

// Flag 8 opens the text in the very first call, with no countdown and no portrait in spite of
// speaker 3, yet the text still stands where an automatic box at (52, 16) would put it. The page
// waits for the player as usual. With no box to remove, the end takes one call less: a single -1,
// then 1.
TEST(BattleEventMessagePage, FlagEightShowsNoBoxNoCursorAndNoClose)
{
    FMessageFixture m;
    EXPECT_EQ(m.Show(3, 8), -1);
    EXPECT_EQ(m.Events().InstructionStep, 3);
    EXPECT_EQ(m.Events().TextX, 52 + 12);
    EXPECT_EQ(m.Events().TextY, 16 + 8);
    m.TypeUntilWaiting();
    EXPECT_EQ(m.Show(3, 8), 0);
    EXPECT_EQ(m.Events().CursorShown, 0);
    EXPECT_EQ(m.Events().AwaitingAdvance, 1);
    m.f->Flow.FlowChoice = 4;
    EXPECT_EQ(m.Show(3, 8), 0);
    m.Events().Window->Update(m.Text);
    EXPECT_EQ(m.Show(3, 8), -1);
    EXPECT_EQ(m.Show(3, 8), 1);
    EXPECT_TRUE(m.Calls("DispatchCommand").empty());
    EXPECT_EQ(m.Calls("RunHudCommand"), (std::vector<FRecordedCall>{Hud(39), Hud(40, 0, 0)}));
}

// The table holds messages 0 and 1, so 2 is the first number past the count. The notice is taken
// only if a console context is linked and its frame texts are open; otherwise the call faults. In
// neither case is anything drawn.
TEST(BattleEventMessageMissing, HandsTheNoticeOnOrFaults)
{
    enum class ENotices
    {
        None,
        Closed,
        Open,
    };
    struct FCase
    {
        const char* Name;
        bool TableParses;
        std::uint32_t Message;
        ENotices Notices;
    };
    const std::vector<FCase> cases = {
        {"past the count, a notice list takes it", true, 2, ENotices::Open},
        {"a table that did not parse, a notice list takes it", false, 0, ENotices::Open},
        {"past the count, no console context", true, 2, ENotices::None},
        {"past the count, the notice list closed", true, 2, ENotices::Closed},
        {"a table that did not parse, no console context", false, 0, ENotices::None},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FMessageFixture m;
        // An empty optional stands for the table that did not parse.
        if (!c.TableParses)
            m.Events().Messages.reset();
        // HostBlock gets only a bare pointer. Ownership stays in this scope, outside the branch,
        // so the console is still alive for the calls and for the check of its texts.
        std::unique_ptr<FConsoleContext> console;
        if (c.Notices != ENotices::None)
        {
            console = std::make_unique<FConsoleContext>(Support::WindowFont());
            if (c.Notices == ENotices::Open)
                console->OpenFrameTexts();
            m.f->HostBlock = console.get();
        }
        const bool taken = c.Notices == ENotices::Open;
        // Called twice because an event may repeat the call: the result stays the same, and the
        // list below holds the notice once, not twice.
        for (int call = 0; call < 2; ++call)
            EXPECT_EQ(m.Show(NoSpeaker, 4, c.Message), taken ? 1 : 0);
        EXPECT_EQ(m.f->FaultCode, Fault(taken ? EBattleFault::None : EBattleFault::EventMessageMissing));
        EXPECT_TRUE(m.f.Show.Calls.empty());
        if (console)
        {
            EXPECT_EQ(console->TakeFrameTexts(), taken ? std::vector<std::string>{MissingEventMessageNotice}
                                                       : std::vector<std::string>{});
        }
    }
}

TEST(BattleEventMessageMissing, AMessageStartingPastTheTableIsMissing)
{
    // One message whose offset lies past the table's bytes.
    const FBytes table = {0, 0, 0, 0, 0x40, 0, 0, 0};
    FMessageFixture m;
    // Starts the events again, replacing the table the fixture set up. That this one parses is
    // asserted next, so the fault comes from the message's start and not from a rejected table.
    StartBattleEvents(m.f.Rules(), {}, table, 0, nullptr);
    ASSERT_TRUE(m.Events().Messages.has_value());
    EXPECT_EQ(m.Show(NoSpeaker, 4), 0);
    EXPECT_EQ(m.f->FaultCode, Fault(EBattleFault::EventMessageMissing));
}

TEST(BattleEventTimers, WaitFramesCountDownNotBelowZeroWhileTimersLive)
{
    for (const std::uint8_t live : {0, 1})
    {
        SCOPED_TRACE(live);
        FMessageFixture m;
        auto& actors = m.Events().Actors;
        // Actor 0 is the plain case, 3 to 2. Actor 1 must stay at 0, actor 2 is not waiting and
        // keeps its 5, and actor 15 starts below zero and is brought up to 0. With TimersLive at 0
        // all four keep their values, even the -2.
        const std::vector<std::pair<std::size_t, std::int16_t>> waits = {{0, 3}, {1, 0}, {2, 5}, {15, -2}};
        for (const auto& [actor, frames] : waits)
        {
            actors[actor].WaitFrames = frames;
            actors[actor].Waiting = actor == 2 ? 0 : 1;
        }
        m.Events().TimersLive = live;
        EXPECT_FALSE(StepBattleEventTimers(m.f.Rules(), false));
        EXPECT_EQ(actors[0].WaitFrames, live ? 2 : 3);
        EXPECT_EQ(actors[1].WaitFrames, 0);
        EXPECT_EQ(actors[2].WaitFrames, 5);
        EXPECT_EQ(actors[15].WaitFrames, live ? 0 : -2);
    }
}

// While no page awaits the player, a step puts FlowChoice back to 255, so an old confirm cannot
// advance a later page. A confirm in the same step leaves it at 4. The automatic count restarts
// from 0 either way.
TEST(BattleEventTimers, NoAdvanceAwaitedClearsTheChoiceUnlessConfirmed)
{
    for (const bool confirm : {false, true})
    {
        SCOPED_TRACE(confirm);
        FMessageFixture m;
        m.f->Flow.FlowChoice = 4;
        m.Events().AutoAdvanceFrames = 50;
        EXPECT_FALSE(StepBattleEventTimers(m.f.Rules(), confirm));
        EXPECT_EQ(m.f->Flow.FlowChoice, confirm ? 4 : 255);
        EXPECT_EQ(m.Events().AutoAdvanceFrames, 0);
    }
}

TEST(BattleEventTimers, AutoAdvanceFiresAfterItsFramesAndAdvancesThePage)
{
    struct FCase
    {
        std::uint8_t Speed;
        int Frames; // calls until it fires; 0 never within 400
    };
    // Two glyphs: speed 3 waits 60 + 2 x 3 frames, speed 1 120 + 2 x 5; speed 0 never fires.
    for (const FCase& c : {FCase{3, 66}, FCase{1, 130}, FCase{0, 0}})
    {
        SCOPED_TRACE(c.Speed);
        FMessageFixture m;
        FBattleSetup setup;
        setup.SetAutoAdvance(c.Speed);
        m.f->FixSwitches = FBattleFixSwitches(setup);
        m.Show(NoSpeaker, 4);
        m.ShowWhileStep(1, NoSpeaker, 4);
        m.TypeUntilWaiting();
        // The typed window alone is not enough: this call is what sets AwaitingAdvance, without
        // which the timer does not count.
        m.Show(NoSpeaker, 4);
        ASSERT_EQ(m.Events().AwaitingAdvance, 1);
        int fired = 0;
        // Counting from 1 makes the frame number equal to the number of steps taken. The limit of
        // 400 lies well above the slowest expected 130, so 0 means that it did not fire at all.
        for (int frame = 1; frame <= 400 && fired == 0; ++frame)
            if (StepBattleEventTimers(m.f.Rules(), false))
                fired = frame;
        EXPECT_EQ(fired, c.Frames);
        EXPECT_EQ(m.f->Flow.FlowChoice, c.Frames != 0 ? 4 : 255);
        if (c.Frames == 0)
            continue;
        // The timer writes the same 4 into FlowChoice as a confirm does, so the next call lets the
        // window go on just as it would for the player.
        EXPECT_EQ(m.Show(NoSpeaker, 4), 0);
        EXPECT_EQ(m.Events().AwaitingAdvance, 0);
        EXPECT_EQ(m.Events().Window->Flags & WindowWaiting, 0);
    }
}

TEST(BattleEventTimers, TheTimerCountsOnlyWhileTheQueuedTextWaits)
{
    FMessageFixture m;
    FBattleSetup setup;
    setup.SetAutoAdvance(3);
    m.f->FixSwitches = FBattleFixSwitches(setup);
    // Set by hand while no window is open. The 50 frames already counted are dropped instead of
    // carried on, but a confirm still reaches FlowChoice.
    m.Events().AwaitingAdvance = 1;
    m.Events().AutoAdvanceFrames = 50;
    EXPECT_FALSE(StepBattleEventTimers(m.f.Rules(), false)); // no window
    EXPECT_EQ(m.Events().AutoAdvanceFrames, 0);
    EXPECT_FALSE(StepBattleEventTimers(m.f.Rules(), true));
    EXPECT_EQ(m.f->Flow.FlowChoice, 4);
}

} // namespace
} // namespace Varnoth
