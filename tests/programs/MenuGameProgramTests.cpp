// The Menu program over a console context: the factory's creation, the host's request, the frames and
// the status, the services record and the settings-and-shell interface.

#include "core/programs/MenuGameProgram.h"

#include "core/graphics/FixedTransform.h"
#include "core/input/KeyListener.h"
#include "core/saves/SaveStore.h"
#include "core/state/GameState.h"
#include "tests/support/kernel/FakeConsoleServices.h"
#include "tests/support/programs/MenuProgramFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

// The body has no wait in it, so the first step that runs it takes it straight to its end. The log
// entry comes first, which lets a test tell a flow that ran once from one that never started.
FMenuTask FinishAtOnce(FTestMenu& menu)
{
    menu.Log.push_back("started");
    co_return;
}

// Waits for frames until the program goes; the test drives the menu through its frame hook.
FMenuTask WaitForever(FTestMenu& menu)
{
    // The loop has no way out, so a program with this flow does not finish on its own. In these
    // tests it leaves ProgramRunning through the reset combination, which the frame step handles.
    for (;;)
        co_await AwaitMenuFrame(menu);
}

// Two waits come before the error: steps one and two each end at a wait without an error, and the
// third step resumes past the second wait and reports the text. The test of the frame's error
// counts on this number of steps.
FMenuTask StopWithError(FTestMenu& menu)
{
    co_await AwaitMenuFrame(menu);
    co_await AwaitMenuFrame(menu);
    co_await menu.SetError("the test menu lost its page");
}

// The frame step the game's menus run: the pad events, the reset combination, the drawing.
void RunMenuFrameStep(FTestMenu& menu)
{
    menu.RunFrameStep(MainMenuInputMasks(), false, false);
}

// A console whose pad queue counts port 1 as connected, so that the menu's frame waits run its frame step.
std::unique_ptr<FMenuProgramConsole> MenuConsole(FTestMenu::FFlow flow = WaitForever)
{
    // The flow is moved into the setup, and the fixture then makes its test menus run it. Tests
    // that need more of the setup, such as broken menu data, fill a spec themselves and call
    // MakeMenuProgramConsole directly.
    FMenuProgramConsoleSpec setup;
    setup.Flow = std::move(flow);
    return MakeMenuProgramConsole(setup);
}

// The cast is to a reference, so a host running another kind of menu throws std::bad_cast here and
// the test fails at once. The reference points into the program's host and must not be used after
// the program is reset.
FTestMenu& MenuOf(FMenuGameProgram& program)
{
    return dynamic_cast<FTestMenu&>(program.Host().GetMenu());
}

// Takes the buttons as the game's own button word and converts them to the layout of a pad sample;
// the other members of the sample keep their defaults. The conversion is undone on the way in: a
// sample made from Up shows up as Held equal to Up in the queued event.
FPadSample SampleHolding(std::uint16_t gameButtons)
{
    FPadSample sample;
    sample.Buttons = SampleButtonsForGameWord(gameButtons, false);
    return sample;
}

// A listener that never has an event: PopEvent returns false and leaves its argument untouched.
// The tests compare its address with the pointer in the services record, so its answers need no
// meaning.
class FIdleKeyListener final : public IKeyListener
{
  public:
    void SetListening(bool, bool) override {}
    bool PopEvent(FListenedKey&) override { return false; }
    bool UsingController() const override { return false; }
    std::uint8_t GlyphFamily() const override { return 0; }
};

// Adds nothing to the interface, because the tests need it for its address alone: separate objects
// let them tell which slot of the context's services ended up in the record.
class FShellService final : public IConsoleService
{
};

// ---------------------------------------------------------------------------------------------------------
// Frames and status

TEST(MenuGameProgramTest, AMenuThatFinishesGivesStatusOne)
{
    auto console = MenuConsole(FinishAtOnce);
    auto program = console->Create({.Mode = 0});
    // The host is current as soon as Create returns, before any frame has run, and the status is
    // still ProgramRunning then. The flow finishes within the first step below.
    EXPECT_EQ(console->Factory->GetCurrentHost(), &program->Host());
    EXPECT_EQ(program->GetFrameVBlanks(), 1);
    EXPECT_EQ(program->Status(), ProgramRunning);
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_EQ(program->Status(), ProgramFinished);
    EXPECT_EQ(MenuOf(*program).Log, std::vector<std::string>{"started"});
    // Destroying the program has to take its host out of the factory, or GetCurrentHost would hand
    // out a pointer to an object that is gone.
    program.reset();
    EXPECT_EQ(console->Factory->GetCurrentHost(), nullptr);
}

// The held buttons must equal the combination, not merely contain it. L1 + R1 + Start + Select
// gives ProgramStop, while the same four with Cross, or three of them without Select, leave the
// program running.
TEST(MenuGameProgramTest, TheResetCombinationAloneStopsTheGame)
{
    using namespace GameButtons;
    struct FCase
    {
        const char* Name;
        std::uint16_t Held;
        std::uint8_t Status;
    };
    const FCase cases[] = {
        {"L1 + R1 + Start + Select", L1 | R1 | Start | Select, ProgramStop},
        {"the combination and Cross", L1 | R1 | Start | Select | Cross, ProgramRunning},
        {"without Select", L1 | R1 | Start, ProgramRunning},
        {"nothing held", 0, ProgramRunning},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto console = MenuConsole();
        auto program = console->Create();
        // The test menu does nothing with the pad in its frames unless a hook is set, so the step
        // that looks for the reset combination is installed here, before the first frame.
        MenuOf(*program).OnTick = RunMenuFrameStep;
        // Up to three frames are allowed for the stop to show. The status is tested before each
        // step because stepping a program that has ended is an error, which would fail the
        // assertion.
        for (int frame = 0; frame < 3 && program->Status() == ProgramRunning; ++frame)
            ASSERT_EQ(StepMenuProgram(*program, c.Held).ErrorText(), "");
        // For the cases that expect ProgramRunning, all three frames have run by now, so the
        // combination had the same chance to act as in the first case.
        EXPECT_EQ(program->Status(), c.Status);
        EXPECT_EQ(program->GetFrameVBlanks(), 1);
    }
}

// Covers both ways of ending, the flow's return and the reset. A later frame must report the end
// as an error, keep the status that the end gave, and not let its pad sample advance the tick
// counter or enter the queue.
TEST(MenuGameProgramTest, AFrameAfterTheEndFailsAndFeedsNothing)
{
    struct FCase
    {
        const char* Name;
        FTestMenu::FFlow Flow;
        std::uint16_t Held;
        std::uint8_t Status;
    };
    const FCase cases[] = {
        {"finished", FinishAtOnce, 0, ProgramFinished},
        {"reset", WaitForever, GameButtons::ResetChord, ProgramStop},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto console = MenuConsole(c.Flow);
        FConsoleContext& context = console->Context();
        auto program = console->Create();
        MenuOf(*program).OnTick = RunMenuFrameStep;
        for (int frame = 0; frame < 3 && program->Status() == ProgramRunning; ++frame)
            ASSERT_EQ(StepMenuProgram(*program, c.Held), std::nullopt);
        ASSERT_EQ(program->Status(), c.Status);

        // Read after the last good frame and before the refused ones, so any difference found
        // below can come only from the two steps made after the end.
        const std::int32_t ticks = context.Record.TickCounter;
        const int queued = context.PadQueue.Count();
        const FOptionalError ended = StepMenuProgram(*program);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->What(), "the Menu program has ended");
        // A second late frame gives the same error as the first: the end is a lasting state, not a
        // message that is used up once it has been read.
        EXPECT_EQ(StepMenuProgram(*program).ErrorText(), "the Menu program has ended");
        EXPECT_EQ(program->Status(), c.Status);
        EXPECT_EQ(context.Record.TickCounter, ticks);
        EXPECT_EQ(context.PadQueue.Count(), queued);
    }
}

// The flow waits twice and then sets its error, so the steps give no error, no error, then the
// menu's own text. Frame passes that text on as it stands, with nothing put in front of it.
TEST(MenuGameProgramTest, TheMenusErrorIsTheFramesError)
{
    auto console = MenuConsole(StopWithError);
    auto program = console->Create();
    EXPECT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_EQ(StepMenuProgram(*program), std::nullopt);
    const FOptionalError error = StepMenuProgram(*program);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->What(), "the test menu lost its page");
}

TEST(MenuGameProgramTest, EachPadSampleReachesTheConsoleBeforeTheMenusStep)
{
    using namespace GameButtons;
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    auto program = console->Create();
    // Port 2 gets one sample, queued before the frame. The frame's own samples are for port 1, and
    // the three events they make still carry R2 for port 2: what was last known of the second pad
    // is kept.
    const FPadSample port2 = SampleHolding(R2);
    const FPadSample recorded[] = {port2};
    context.QueuePadSamples(recorded);
    // Starts the counter well above the number of samples, so the ticks can be counted without
    // reaching zero: 10 less one for each of 3 samples is the 7 expected below.
    context.Vibration.Set(0, 10);
    // These readings come after the port 2 sample was queued, so whatever that call did to the
    // counter and the queue is already part of the starting values.
    const std::int32_t ticks = context.Record.TickCounter;
    const int queued = context.PadQueue.Count();
    // A copy of the console's play time, advanced three times by hand. It serves as the expected
    // clock after three samples, so the test need not know how the play time carries from one unit
    // to the next.
    FPlayTime clock = context.PlayTime;
    for (int n = 0; n < 3; ++n)
        AdvancePlayTime(clock);

    // What the menu's frame step finds of the console.
    struct FSeen
    {
        int Queued = 0;
        std::int32_t Ticks = 0;
        FPlayTime Clock;
        std::uint16_t Vibration = 0;
        std::vector<std::uint16_t> Port1;
        std::vector<std::uint16_t> Port2;
    };
    // Optional, so that a frame in which the hook never ran can be told from one that really saw
    // zeros. It is reset before the second frame for the same reason.
    std::optional<FSeen> seen;
    // The hook runs inside the menu's frame step, so it records the console as the menu finds it.
    // Reading the values after Frame returns could not show that the samples were handled before
    // the step.
    MenuOf(*program).OnTick = [&](FTestMenu& menu)
    {
        FSeen now;
        now.Queued = menu.Services.PadQueue->Count();
        now.Ticks = menu.Services.GameState->TickCounter;
        now.Clock = *menu.Services.PlayTime;
        now.Vibration = context.Vibration.Counters[0];
        // The events from the old count up to the new one are those of this frame. If one event
        // was waiting before, the loop reads entries 1, 2 and 3 and skips entry 0.
        for (int n = queued; n < now.Queued; ++n)
        {
            // Peek reads an event and leaves it in the queue, so the hook does not take away what
            // it inspects. The index stays below the count read above, which is what allows the
            // optional to be dereferenced.
            const std::optional<FPadEvent> event = menu.Services.PadQueue->Peek(n);
            now.Port1.push_back(event->Port1.Held);
            now.Port2.push_back(event->Port2.Held);
        }
        seen = now;
    };

    const FPadSample samples[] = {SampleHolding(Up), SampleHolding(Up | Right), SampleHolding(L2)};
    // Three samples go into a single frame, and the menu is stepped after the last of them. The
    // hook must therefore find all three ticks, clock advances and queued events at once, with the
    // port 1 words in the order given.
    ASSERT_EQ(program->Frame(samples), std::nullopt);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Queued, queued + 3);
    EXPECT_EQ(seen->Ticks, ticks + 3);
    EXPECT_EQ(seen->Clock, clock);
    EXPECT_EQ(seen->Vibration, 7); // one vibration tick per sample
    EXPECT_EQ(seen->Port1, (std::vector<std::uint16_t>{Up, Up | Right, L2}));
    EXPECT_EQ(seen->Port2, (std::vector<std::uint16_t>{R2, R2, R2}));

    // A frame without samples still steps the menu.
    seen.reset();
    // With no samples the tick counter stays where the first frame left it, at ticks + 3, yet the
    // hook runs again. Stepping the menu does not depend on new pad input.
    ASSERT_EQ(program->Frame({}), std::nullopt);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Ticks, ticks + 3);
}

// Two frames with a connected pad bring TickCount to 2. Once the pad is gone the third frame still
// returns no error, but the menu's frame step does not run and the count stays at 2.
TEST(MenuGameProgramTest, TheMenuHoldsItsFramesWhilePortOneHasNoPad)
{
    // The game screen tells the pad queue whether port 1 has a pad; without one the menu's frames are
    // held back and the program keeps running.
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    auto program = console->Create();
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_EQ(MenuOf(*program).TickCount, 2);

    // The field is written directly, standing in for the game screen. It changes after the program
    // was created, so the connection has to be looked at frame by frame and not just once at the
    // start.
    context.PadQueue.Port1.Connected = 0;
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_EQ(MenuOf(*program).TickCount, 2);
    EXPECT_EQ(program->Status(), ProgramRunning);
}

// ---------------------------------------------------------------------------------------------------------
// The host's request

struct FRequestCase
{
    const char* Name;
    // Listed in the order mode, first argument, second argument, and a byte that is non-zero when
    // the menu was asked for by the button.
    FMenuProgramRequest Request;
    std::array<std::uint8_t, 4> FlagBytes; // game state flag bytes 0 to 3
    // Listed as kind, argument A, argument B, request flag, party flag; the second test below
    // rebuilds a request from the menu's fields in this same order.
    FMenuRequest Expected;
    // The name the test menu records for the kind of menu that was made, which shows how the mode
    // was turned into a menu.
    const char* Maker;
};

// The mode and both arguments pass through unchanged. The last two flags are set for mode 1 alone:
// the request flag is 1 for any non-zero button byte (0x80 becomes 1), and the party flag also
// needs a non-zero value in flag bytes 0 to 2. So {1, 0, 0, 1} with flag byte 1 at 0x80 gives {1,
// 0, 0, 1, 1}, but with 0xFF in byte 3 alone it gives {1, 0, 0, 1, 0}. Modes without a menu of
// their own here, such as 2 and 200, open the main menu.
const std::vector<FRequestCase>& RequestCases()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid
    // and both tests below go through the same table.
    static const std::vector<FRequestCase> cases = {
        {"main menu", {0, 7, 1, 0}, {0, 0, 0, 0}, {0, 7, 1, 0, 0}, "Main"},
        {"main menu asked by the button", {0, 7, 0, 1}, {1, 1, 1, 0}, {0, 7, 0, 0, 0}, "Main"},
        {"member change by the game", {1, 3, 0, 0}, {1, 0, 0, 0}, {1, 3, 0, 0, 0}, "MemberChange"},
        {"member change by the button", {1, 3, 2, 1}, {0, 0, 0, 0}, {1, 3, 2, 1, 0}, "MemberChange"},
        {"button, flag byte 0", {1, 0, 0, 1}, {4, 0, 0, 0}, {1, 0, 0, 1, 1}, "MemberChange"},
        {"button, flag byte 1", {1, 0, 0, 1}, {0, 0x80, 0, 0}, {1, 0, 0, 1, 1}, "MemberChange"},
        {"button, flag byte 2", {1, 0, 0, 0x80}, {0, 0, 1, 0}, {1, 0, 0, 1, 1}, "MemberChange"},
        {"button, only flag byte 3", {1, 0, 0, 1}, {0, 0, 0, 0xFF}, {1, 0, 0, 1, 0}, "MemberChange"},
        {"mode 2", {2, 1, 0, 1}, {1, 1, 1, 1}, {2, 1, 0, 0, 0}, "Main"},
        {"enter name", {3, 5, 0, 1}, {1, 0, 0, 0}, {3, 5, 0, 0, 0}, "EnterName"},
        {"shop", {4, 2, 0, 1}, {1, 0, 0, 0}, {4, 2, 0, 0, 0}, "Shop"},
        {"gear shop", {5, 9, 1, 1}, {1, 0, 0, 0}, {5, 9, 1, 0, 0}, "GearShop"},
        {"mode 200", {200, 255, 255, 0}, {0, 0, 0, 0}, {200, 255, 255, 0, 0}, "Main"},
    };
    return cases;
}

// Writes all four bytes, zeros included. The tests reuse one game state for the whole table, and a
// byte left over from the previous case would otherwise set the party flag of the next one.
void SetFlagBytes(FGameState& state, const std::array<std::uint8_t, 4>& bytes)
{
    for (std::int32_t n = 0; n < 4; ++n)
        SetStateFlagByte(state, n, bytes[static_cast<std::size_t>(n)]);
}

// Checks the conversion on its own, without a program, so a failure here points at
// MakeMenuHostRequest and not at the way the menu is opened.
TEST(MenuGameProgramTest, TheHostsRequestFromTheCallersRequest)
{
    auto console = MenuConsole();
    FGameState& state = console->Context().Record.State;
    for (const FRequestCase& c : RequestCases())
    {
        SCOPED_TRACE(c.Name);
        SetFlagBytes(state, c.FlagBytes);
        EXPECT_EQ(MakeMenuHostRequest(c.Request, state), c.Expected);
    }
}

// Runs the same table through a real creation. The game state's flag bytes must be in place before
// Create, because the party flag is worked out from them when the menu opens.
TEST(MenuGameProgramTest, TheMenuOpensWithTheHostsRequest)
{
    auto console = MenuConsole();
    for (const FRequestCase& c : RequestCases())
    {
        SCOPED_TRACE(c.Name);
        SetFlagBytes(console->Context().Record.State, c.FlagBytes);
        auto program = console->Create(c.Request);
        const FTestMenu& menu = MenuOf(*program);
        EXPECT_EQ(menu.Maker, c.Maker);
        // Gathers the values the menu was opened with back into a request, so that one comparison
        // covers all five of them.
        const FMenuRequest opened{menu.Kind, menu.ArgumentA, menu.ArgumentB, menu.RequestFlag,
                                  menu.PartyFlag};
        EXPECT_EQ(opened, c.Expected);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The services record

TEST(MenuGameProgramTest, ADefaultRecordRunsDiscOneWithEveryFixOn)
{
    const FMenuServices services;
    EXPECT_EQ(services.DiscNumber, 1);
    for (std::uint8_t flag : services.FixFlags)
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(services.Fix(MenuFixFlags::First), 1);
    EXPECT_EQ(services.Fix(MenuFixFlags::First + MenuFixFlags::Count - 1), 1);
    EXPECT_EQ(services.Fix(MenuFixFlags::First - 1), 0);
    EXPECT_EQ(services.Fix(MenuFixFlags::First + MenuFixFlags::Count), 0);
}

// The shell's objects a test hands the factory and the context.
struct FShellObjects
{
    // Three separate services fill the context's three slots. The record's ShellService is
    // expected to be the second, which a single shared object could not show.
    FShellService First;
    FShellService Second;
    FShellService Third;
    FIdleKeyListener Keys;
    FFakeAssetJobs AssetJobs;
    FFakeDiscImportJob DiscImportJob;
    FSaveStore Saves{"saves"};
    FFixedTransform GearLight{};
    int HookCalls = 0;

    // Hands out plain addresses, and the hook captures this, so the object must stay in place for
    // as long as a program uses it. The tests declare it before the program, which is therefore
    // destroyed first, and call Wire before Create so that the new record can pick the objects up.
    void Wire(FMenuProgramFactory& factory, FConsoleContext& context)
    {
        context.Services = {&First, &Second, &Third};
        factory.KeyListener = &Keys;
        factory.AssetJobs = &AssetJobs;
        factory.DiscImportJob = &DiscImportJob;
        factory.SaveStore = &Saves;
        factory.GearLight = &GearLight;
        factory.MenuHook = [this] { ++HookCalls; };
    }
};

// Compares a record with the live console. It is called for the menu's copy and for the program's
// record, which must both describe the same console right after creation.
void ExpectRecordOfTheConsole(const FMenuServices& services, FMenuGameProgram& program,
                              FConsoleContext& context, const FShellObjects& shell)
{
    // The record's pointers have many different types; as const void* they fit in one table and
    // are compared purely as addresses.
    struct FPointer
    {
        const char* Field;
        const void* Actual;
        const void* Expected;
    };
    // Each entry expects the console's own object and not an equal copy. That is how the menu's
    // changes to the game state, the random seed or the pad queue reach the rest of the console.
    const FPointer pointers[] = {
        {"Disc", services.Disc, context.Boot.Disc},
        {"FileIndex", services.FileIndex, context.Boot.Index},
        {"MenuData", services.MenuData, &program.Data()},
        {"GameState", services.GameState, &context.Record},
        {"RandomSeed", services.RandomSeed, &context.RandomState},
        {"PadQueue", services.PadQueue, &context.PadQueue},
        {"PlayTime", services.PlayTime, &context.PlayTime},
        {"Font", services.Font, &context.Font},
        {"MessageTables", services.MessageTables, &context.Font.NameTables()},
        {"TextState", services.TextState, &context.TextView},
        {"ProgramRequest", services.ProgramRequest, &context.Request},
        {"ShellService", services.ShellService, &shell.Second},
        {"SaveStore", services.SaveStore, &shell.Saves},
        {"GearLight", services.GearLight, &shell.GearLight},
    };
    // EXPECT is used here instead of ASSERT so that one run names every field that differs, not
    // just the first.
    for (const FPointer& p : pointers)
        EXPECT_EQ(p.Actual, p.Expected) << p.Field;
    // These two objects are made on the program's side, and the test holds no address to compare
    // them with, so it can only ask that they are there.
    EXPECT_NE(services.SoundService, nullptr);
    EXPECT_NE(services.DiscChecker, nullptr);
    // The first two pairs are swapped and the rest stay in place: entry 0 gives 1, entry 1 gives
    // 0, entry 2 gives 3 and entry 3 gives 2, while 4 to 7 give themselves.
    EXPECT_EQ(services.PortOrder, (std::array<std::uint8_t, 8>{1, 0, 3, 2, 4, 5, 6, 7}));
    EXPECT_EQ(services.TextSpeed, context.Settings.TextSpeed);
    EXPECT_EQ(services.AutoAdvance, 0);
    EXPECT_EQ(services.ConsoleValues, (std::array<std::uint64_t, 2>{}));
    EXPECT_EQ(services.PartyOrderOption, 1);
    EXPECT_EQ(services.ProgramFlag, 1);
    EXPECT_EQ(services.StoryChanges, 0);
    // These three test whether a callback is set and do not call it; what the callbacks answer is
    // covered by tests of their own further down.
    EXPECT_TRUE(services.ExpansionInfo);
    EXPECT_TRUE(services.HasExpansion);
    EXPECT_TRUE(services.PostNotice);
}

TEST(MenuGameProgramTest, TheRecordIsTheConsoles)
{
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    FShellObjects shell;
    shell.Wire(*console->Factory, context);
    // The text speed and the seed are given before Create, so that the new record has particular
    // values to show instead of whatever the fixture starts with.
    context.Settings.TextSpeed = 2;
    context.RandomState = 0x2468ACE1;
    auto program = console->Create();
    const FMenuServices& own = MenuOf(*program).Services;
    {
        // The menu holds a copy of the services record, separate from the one the program keeps.
        // Values such as the text speed therefore exist twice, while the pointers in both lead to
        // the same console objects.
        SCOPED_TRACE("the menu's own copy");
        ExpectRecordOfTheConsole(own, *program, context, shell);
    }
    {
        SCOPED_TRACE("the program's record");
        ExpectRecordOfTheConsole(program->Services(), *program, context, shell);
    }
    EXPECT_EQ(own.TextSpeed, 2);
    EXPECT_EQ(*own.RandomSeed, 0x2468ACE1u);
    EXPECT_EQ(own.DiscNumber, 1);
}

// The request counts discs from 0 and the menu's record counts them from 1, so index 0 becomes
// disc number 1 and index 1 becomes 2.
TEST(MenuGameProgramTest, TheRecordNamesTheRequestsDisc)
{
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    for (std::uint32_t disc : {0u, 1u})
    {
        context.Request.DiscIndex = disc;
        auto program = console->Create();
        EXPECT_EQ(MenuOf(*program).Services.DiscNumber, static_cast<std::int32_t>(disc) + 1);
    }
}

TEST(MenuGameProgramTest, TheRecordsFixFlagsAreSettingsFlags23To36)
{
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    std::array<std::uint8_t, MenuFixFlags::Count> expected{};
    // Flags outside the copied range stay 0. The pattern below repeats every three entries, so a
    // copy that started three flags off would look right in the middle; the zeros beyond the ends
    // give it away.
    context.Settings.Fix.Flags.fill(0);
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        // For k = 0, 1, 2, 3, 4 this gives 1, 0, 1, 1, 0. A copy shifted by one place would not
        // match it.
        expected[k] = k % 3 == 1 ? 0 : 1; // the first on, every third from the second off
        context.Settings.Fix.Flags[MenuFixFlags::First + k] = expected[k];
    }
    auto program = console->Create();
    const FMenuServices& services = MenuOf(*program).Services;
    EXPECT_EQ(services.FixFlags, expected);
    // Reads two flags through their names as well, one from an on position and one from an off
    // position, which ties the names to the same numbering that the copy uses.
    EXPECT_EQ(services.Fix(MenuFixFlags::MemberChangeSaysEp), 1);
    EXPECT_EQ(services.Fix(MenuFixFlags::AmmunitionKept), 0);
}

// The shell wires its key listener in both rounds, yet the record carries it only when the factory
// can also store settings. Without a store the menu gets neither the options service nor the
// listener.
TEST(MenuGameProgramTest, TheOptionsHostAndKeyListenerNeedTheSettingsStore)
{
    for (bool store : {false, true})
    {
        SCOPED_TRACE(store ? "with the settings store" : "without it");
        auto console = MenuConsole();
        FShellObjects shell;
        shell.Wire(*console->Factory, console->Context());
        // The callback must be set before Create, since its presence decides what goes into the
        // new record. It does nothing, because no settings are stored in this test.
        if (store)
            console->Factory->StoreSettings = [](const FGameSettings&, std::int32_t, std::int32_t) {};
        auto program = console->Create();
        const FMenuServices& services = MenuOf(*program).Services;
        if (store)
        {
            ASSERT_NE(services.OptionsService, nullptr);
            // The options service gives out the console's settings object itself, so what it shows
            // follows later changes to the context.
            EXPECT_EQ(&services.OptionsService->GetSettings(), &console->Context().Settings);
            EXPECT_EQ(services.KeyListener, &shell.Keys);
        }
        else
        {
            EXPECT_EQ(services.OptionsService, nullptr);
            EXPECT_EQ(services.KeyListener, nullptr);
        }
    }
}

TEST(MenuGameProgramTest, TheRecordsHookCallsTheFactorysHook)
{
    auto console = MenuConsole();
    FShellObjects shell;
    shell.Wire(*console->Factory, console->Context());
    auto program = console->Create();
    const FMenuServices& services = MenuOf(*program).Services;
    ASSERT_TRUE(services.Hook);
    services.Hook();
    services.Hook();
    EXPECT_EQ(shell.HookCalls, 2);

    // Emptying the factory's hook gives the next program a record whose Hook is empty too, not a
    // wrapper that would fail when called. A menu can therefore test Hook to learn whether there
    // is anything to call.
    console->Factory->MenuHook = {};
    auto withoutHook = console->Create();
    EXPECT_FALSE(MenuOf(*withoutHook).Services.Hook);
}

// Story packs of the disc's content and two expansions, "Alpha" and "Beta", each listed with texts of
// its own.
struct FStory
{
    // Must stay the first member: the two references below are initialised from it, and members
    // are initialised in the order they are declared.
    FFakeStoryPacks Packs;
    FFakeStoryContent& Alpha = Listed(Packs.AddExpansion("Alpha"), "Alpha Saga", "Ann", "1.2");
    FFakeStoryContent& Beta = Listed(Packs.AddExpansion("Beta"), "Beta Days", "Bo", "0.9");

    static FFakeStoryContent& Listed(FFakeStoryContent& content, std::string name, std::string author,
                                     std::string version)
    {
        content.Listing.Name = std::move(name);
        content.Listing.Author = std::move(author);
        content.Listing.Version = std::move(version);
        // These three values are the opposite of what ChosenListing expects: 0, 1, 3 here against
        // 1, 0, 0 there. A test can thus see that the expansion in use gets values of its own and
        // not a plain copy of its listing.
        content.Listing.Playable = 0;
        content.Listing.Unchanged = 1;
        content.Listing.OtherDiscFiles = 3;
        return content;
    }
};

// A Menu program made once the case has arranged the story (its packs in the console when asked) and
// the console; the story outlives the program.
struct FStoryProgram
{
    // The members are destroyed from last to first, so Program goes while the story and the
    // console it points to are still there. A new member that the program uses belongs above
    // Program.
    std::unique_ptr<FMenuProgramConsole> Console = MenuConsole();
    std::unique_ptr<FStory> Story = std::make_unique<FStory>();
    std::unique_ptr<FMenuGameProgram> Program;

    // The arrangement runs before Create because StoryChanges is settled when the program is made.
    // Without packs the story still exists and can be used by the arrangement, but the context
    // does not know of it.
    FStoryProgram(bool withPacks, const std::function<void(FStory&, FConsoleContext&)>& arrange)
    {
        FConsoleContext& context = Console->Context();
        if (withPacks)
            context.StoryPacks = &Story->Packs;
        arrange(*Story, context);
        Program = Console->Create();
    }
};

// Both settings are needed: the switch turns expansions on and the name picks one. A name on its
// own has no effect while the switch is 0.
void ChooseExpansion(FConsoleContext& context, std::string name)
{
    context.Settings.Disc2Expansions = 1;
    context.Settings.Disc2Expansion = std::move(name);
}

// Expansions off (they are on by default).
void ChooseNoExpansion(FConsoleContext& context)
{
    context.Settings.Disc2Expansions = 0;
}

TEST(MenuGameProgramTest, StoryChangesOnlyWhenTheMessageTextSourceChangesSomething)
{
    struct FCase
    {
        const char* Name;
        bool WithPacks;
        std::function<void(FStory&, FConsoleContext&)> Arrange;
        std::uint8_t Expected;
    };
    // The value follows the one text source in use. A changing default text without story packs
    // gives 0, and so does a change in Alpha while Beta is chosen; a change in the disc's content
    // counts when expansions are off.
    const std::vector<FCase> cases = {
        {"no story packs, a changing default text", false,
         [](FStory& story, FConsoleContext& context)
         {
             story.Packs.Disc.Changes = true;
             context.DefaultDiscText = &story.Packs.Disc;
         },
         0},
        {"packs that change nothing", true, [](FStory&, FConsoleContext&) {}, 0},
        {"the disc's content changes", true,
         [](FStory& story, FConsoleContext& context)
         {
             story.Packs.Disc.Changes = true;
             ChooseNoExpansion(context);
         },
         1},
        {"the chosen expansion changes", true,
         [](FStory& story, FConsoleContext& context)
         {
             story.Beta.Changes = true;
             ChooseExpansion(context, "Beta");
         },
         1},
        {"another expansion than the chosen one changes", true,
         [](FStory& story, FConsoleContext& context)
         {
             story.Alpha.Changes = true;
             ChooseExpansion(context, "Beta");
         },
         0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A new console and story for each case, so a Changes mark set by one case cannot reach
        // the next.
        const FStoryProgram run(c.WithPacks, c.Arrange);
        EXPECT_EQ(MenuOf(*run.Program).Services.StoryChanges, c.Expected);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The record's callbacks

FMenuExpansion ChosenListing(std::string folder, std::string name, std::string author, std::string version)
{
    FMenuExpansion expansion;
    expansion.Folder = std::move(folder);
    expansion.Name = std::move(name);
    expansion.Author = std::move(author);
    expansion.Version = std::move(version);
    expansion.Playable = 1;
    expansion.Unchanged = 0;
    expansion.OtherDiscFiles = 0;
    return expansion;
}

TEST(MenuGameProgramTest, ExpansionInfoIsTheSettingsExpansionWhenTheStoryChanges)
{
    struct FCase
    {
        const char* Name;
        bool WithPacks;
        std::function<void(FStory&, FConsoleContext&)> Arrange;
        std::optional<FMenuExpansion> Expected;
    };
    // Two questions are answered separately: whether there is any information depends on the text
    // source changing something, and what it says depends on the settings. Hence nothing is
    // returned for an unchanging Alpha, and a listing without names when the disc's content is
    // what changes.
    const std::vector<FCase> cases = {
        {"no story packs", false,
         [](FStory& story, FConsoleContext& context)
         {
             story.Alpha.Changes = true;
             context.DefaultDiscText = &story.Alpha;
         },
         std::nullopt},
        {"nothing changes", true,
         [](FStory&, FConsoleContext& context) { ChooseExpansion(context, "Alpha"); }, std::nullopt},
        {"the chosen expansion changes", true,
         [](FStory& story, FConsoleContext& context)
         {
             story.Alpha.Changes = true;
             ChooseExpansion(context, "Alpha");
         },
         ChosenListing("Alpha", "Alpha Saga", "Ann", "1.2")},
        {"the second expansion chosen", true,
         [](FStory& story, FConsoleContext& context)
         {
             story.Beta.Changes = true;
             ChooseExpansion(context, "Beta");
         },
         ChosenListing("Beta", "Beta Days", "Bo", "0.9")},
        {"expansions off, the disc's content changes", true,
         [](FStory& story, FConsoleContext& context)
         {
             story.Packs.Disc.Changes = true;
             // A folder name is left in the settings on purpose while expansions are off; the
             // empty listing expected here shows that the switch overrides the name.
             context.Settings.Disc2Expansions = 0;
             context.Settings.Disc2Expansion = "Alpha";
         },
         ChosenListing("", "", "", "")},
        {"no expansion enabled, the disc's content changes", true,
         [](FStory& story, FConsoleContext& context)
         {
             story.Packs.Disc.Changes = true;
             // With both expansions disabled, choosing Alpha by name does not help: the disc's
             // content is used and the expected listing has no names.
             story.Alpha.Enabled = false;
             story.Beta.Enabled = false;
             ChooseExpansion(context, "Alpha");
         },
         ChosenListing("", "", "", "")},
        {"the game follows a changing expansion, the settings choose none", true,
         [](FStory& story, FConsoleContext& context)
         {
             story.Beta.Changes = true;
             ChooseNoExpansion(context);
             // The game's record follows Beta while the settings choose no expansion. Beta's
             // change is enough for information to be given, but the names come from the settings
             // and so stay empty.
             context.Record.TextMode = TextModeExpansion;
             context.Record.TextName = "Beta";
         },
         ChosenListing("", "", "", "")},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FStoryProgram run(c.WithPacks, c.Arrange);
        const FMenuServices& services = MenuOf(*run.Program).Services;
        ASSERT_TRUE(services.ExpansionInfo);
        EXPECT_EQ(services.ExpansionInfo(), c.Expected);
        // The callback and the static function must agree, so the same answer can be had from a
        // context without a running menu.
        EXPECT_EQ(FMenuGameProgram::ChosenExpansion(run.Console->Context()), c.Expected);
    }
}

// The program is created before the story packs are set, and the same callback is used for all
// cases. It must therefore look at the console at the time of the call and not keep what it found
// at creation.
TEST(MenuGameProgramTest, HasExpansionAsksTheConsole)
{
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    FStory story;
    auto program = console->Create();
    const FMenuServices& services = MenuOf(*program).Services;
    ASSERT_TRUE(services.HasExpansion);
    EXPECT_FALSE(services.HasExpansion("Alpha")); // no story packs

    context.StoryPacks = &story.Packs;
    story.Alpha.Changes = true;
    struct FCase
    {
        const char* Name;
        std::uint8_t ExpansionsOn;
        bool DiscChanges;
        std::string Asked;
        bool Expected;
    };
    // A known name is judged by its own content, an unknown one such as Gamma by the disc's. With
    // expansions off the name does not matter: Alpha changes something, but the disc does not, so
    // the answer is false.
    const FCase cases[] = {
        {"a changing expansion", 1, false, "Alpha", true},
        {"an unchanging expansion", 1, false, "Beta", false},
        {"an unknown one: the disc's content", 1, true, "Gamma", true},
        {"expansions off: the disc's content", 0, false, "Alpha", false},
        {"expansions off, the disc changes", 0, true, "Beta", true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        context.Settings.Disc2Expansions = c.ExpansionsOn;
        story.Packs.Disc.Changes = c.DiscChanges;
        EXPECT_EQ(services.HasExpansion(c.Asked), c.Expected);
        EXPECT_EQ(services.HasExpansion(c.Asked), context.HasStoryChanges(c.Asked));
    }
}

// A notice replaces both texts together, the title first and the message second. Posting two empty
// strings is how a notice is cleared.
TEST(MenuGameProgramTest, PostNoticeSetsTheConsolesMenuTexts)
{
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    auto program = console->Create();
    const FMenuServices& services = MenuOf(*program).Services;
    ASSERT_TRUE(services.PostNotice);
    services.PostNotice("Expansion on", "Beta Days starts on Disc 2");
    EXPECT_EQ(context.MenuTexts, (std::array<std::string, 2>{"Expansion on", "Beta Days starts on Disc 2"}));
    services.PostNotice("", "");
    EXPECT_EQ(context.MenuTexts, (std::array<std::string, 2>{}));
}

// ---------------------------------------------------------------------------------------------------------
// The settings-and-shell interface

TEST(MenuGameProgramTest, ApplyingSettingsGoesToTheConsoleThenToTheCallback)
{
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    // Built directly on the factory and the context, without a program. It looks up the factory's
    // callbacks when a method is called, which is why the tests can set them after this line.
    FMenuConsoleServices services(*console->Factory, context);
    EXPECT_EQ(&services.GetSettings(), &context.Settings);

    FGameSettings edited = context.Settings;
    // Picks a speed that is sure to differ from the present one: 1 becomes 2, and any other value
    // becomes 1. Without a real difference the comparisons below would prove nothing.
    edited.TextSpeed = static_cast<std::uint8_t>(context.Settings.TextSpeed == 1 ? 2 : 1);
    edited.Fix.Flags[MenuFixFlags::AmmunitionKept] = 0;
    edited.Disc2Expansion = "Alpha";
    const std::uint32_t changes = context.SettingsChanges;
    std::vector<FGameSettings> told;
    // The order is checked inside the callback, since afterwards it could no longer be seen. A
    // listener that reads the console while being told must find the new settings there, with the
    // change counter raised by exactly one.
    console->Factory->SettingsChanged = [&](const FGameSettings& settings)
    {
        // The console has them already.
        EXPECT_EQ(context.Settings, settings);
        EXPECT_EQ(context.SettingsChanges, changes + 1);
        told.push_back(settings);
    };
    services.ApplySettings(edited);
    EXPECT_EQ(context.Settings, edited);
    EXPECT_EQ(context.SettingsChanges, changes + 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], edited);
}

TEST(MenuGameProgramTest, ApplyingSettingsWithoutTheSettingsChangedCallbackStillApplies)
{
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    // The record has an options service only when a store is set, so an empty one is given here;
    // the callback left out on purpose is SettingsChanged.
    console->Factory->StoreSettings = [](const FGameSettings&, std::int32_t, std::int32_t) {};
    ASSERT_FALSE(console->Factory->SettingsChanged);
    auto program = console->Create();
    IOptionsHost* options = MenuOf(*program).Services.OptionsService;
    ASSERT_NE(options, nullptr);

    FGameSettings edited = context.Settings;
    edited.TextSpeed = static_cast<std::uint8_t>(context.Settings.TextSpeed == 1 ? 2 : 1);
    const std::uint32_t changes = context.SettingsChanges;
    options->ApplySettings(edited);
    EXPECT_EQ(context.Settings, edited);
    EXPECT_EQ(context.SettingsChanges, changes + 1);
}

// The caller passes two numbers and no settings: what is stored is whatever the console holds at
// that moment. The edits made after the services object was built must therefore be in the stored
// copy.
TEST(MenuGameProgramTest, StoringSettingsHandsTheConsolesSettingsToTheStore)
{
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    FMenuConsoleServices services(*console->Factory, context);
    services.StoreSettings(1, 2); // no store: nothing happens

    context.Settings.TextSpeed = 3;
    context.Settings.Disc2Expansion = "Beta";
    // Keeps a copy of the settings, so the comparison is with what the store was given during the
    // call and not with a reference to the console.
    struct FStored
    {
        FGameSettings Settings;
        std::int32_t First = 0;
        std::int32_t Second = 0;
    };
    std::vector<FStored> stored;
    console->Factory->StoreSettings = [&](const FGameSettings& settings, std::int32_t first,
                                          std::int32_t second) {
        stored.push_back({settings, first, second});
    };
    // The two numbers are handed on untouched, in this order; the negative one shows that they are
    // not limited to positive values.
    services.StoreSettings(4, -7);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Settings, context.Settings);
    EXPECT_EQ(stored[0].First, 4);
    EXPECT_EQ(stored[0].Second, -7);
}

// With nothing set on the factory the answers are a default progress and null pointers. Once the
// factory is filled in, the same services object returns the new values, so nothing is remembered
// from its construction.
TEST(MenuGameProgramTest, TheShellsJobsAndProgressComeFromTheFactory)
{
    auto console = MenuConsole();
    FMenuProgramFactory& factory = *console->Factory;
    FMenuConsoleServices services(factory, console->Context());
    EXPECT_EQ(services.GetAssetProgress(), FMenuAssetProgress{});
    EXPECT_EQ(services.GetAssetJobs(), nullptr);
    EXPECT_EQ(services.GetDiscImportJob(), nullptr);

    FFakeAssetJobs jobs;
    FFakeDiscImportJob import;
    factory.AssetJobs = &jobs;
    factory.DiscImportJob = &import;
    const FMenuAssetProgress progress{1, 7, 42};
    factory.AssetProgress = [&] { return progress; };
    EXPECT_EQ(services.GetAssetProgress(), progress);
    EXPECT_EQ(services.GetAssetJobs(), &jobs);
    EXPECT_EQ(services.GetDiscImportJob(), &import);
}

TEST(MenuGameProgramTest, TheExpansionsListIsTheShellsThenTheStoryPacks)
{
    FMenuExpansion shellOne;
    shellOne.Folder = "Shell One";
    shellOne.Playable = 1;
    FMenuExpansion shellTwo;
    shellTwo.Folder = "Shell Two";
    shellTwo.OtherDiscFiles = 2;

    struct FCase
    {
        const char* Name;
        std::vector<FMenuExpansion> Shell;
        bool ShellCallback;
        bool WithPacks;
    };
    // The shell's entries come first, in the shell's order, followed by those of the story packs
    // in the order they were added. The last case gives Shell One, Shell Two, Alpha, Beta.
    const FCase cases[] = {
        {"neither", {}, false, false},
        {"the shell's only", {shellOne}, true, false},
        {"the story packs' only", {}, false, true},
        {"an empty shell list and the packs", {}, true, true},
        {"both", {shellOne, shellTwo}, true, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto console = MenuConsole();
        FStory story;
        story.Beta.Enabled = false; // listed all the same
        // Starts from the shell's entries, which are empty in the cases without a callback, and
        // gains the two pack listings only when the packs are connected.
        std::vector<FMenuExpansion> expected = c.Shell;
        if (c.ShellCallback)
            console->Factory->ListExpansions = [&c] { return c.Shell; };
        if (c.WithPacks)
        {
            console->Context().StoryPacks = &story.Packs;
            expected.push_back(story.Alpha.Listing);
            expected.push_back(story.Beta.Listing);
        }
        FMenuConsoleServices services(*console->Factory, console->Context());
        EXPECT_EQ(services.ListExpansions(), expected);
    }
}

TEST(MenuGameProgramTest, ExampleModsRunThroughTheCallback)
{
    auto console = MenuConsole();
    FMenuConsoleServices services(*console->Factory, console->Context());
    EXPECT_FALSE(services.HasExampleMods());
    // Without a callback the answer is 2 whatever the argument. The callback set below returns 1
    // and 0, so its results cannot be confused with this one.
    EXPECT_EQ(services.RunExampleMods(0), 2);
    EXPECT_EQ(services.RunExampleMods(1), 2);

    std::vector<std::uint8_t> asked;
    console->Factory->RunExampleMods = [&](std::uint8_t replace)
    {
        asked.push_back(replace);
        return static_cast<std::uint8_t>(replace == 0 ? 1 : 0);
    };
    EXPECT_TRUE(services.HasExampleMods());
    EXPECT_EQ(services.RunExampleMods(0), 1);
    EXPECT_EQ(services.RunExampleMods(1), 0);
    EXPECT_EQ(asked, (std::vector<std::uint8_t>{0, 1}));
}

TEST(MenuGameProgramTest, TheDiscStateIsTheConsolesSourceDescription)
{
    auto console = MenuConsole();
    const FOpenedGameDisc& disc = *console->MenuDisc;
    // A copy of the disc's index with a single subtitle entry. One default entry is enough, as the
    // state depends on whether the list has any.
    FDiscFileIndex subtitled = disc.Index;
    subtitled.Subtitles = {FMovieSubtitleEntry{}};
    FFakeFanSubtitleSet fan;

    using FState = std::array<std::uint8_t, 5>;
    struct FCase
    {
        const char* Name;
        std::function<void(FConsoleContext&)> Arrange;
        FState Expected;
    };
    // In order, the five values tell of a USA disc, an undub release disc, fan subtitles for at
    // least one disc, fan subtitles being chosen, and a USA disc that lists subtitles. The first
    // is set by a USA boot disc as well as by a release disc, whereas an undub boot disc alone
    // leaves the second at 0.
    const std::vector<FCase> cases = {
        {"an undub boot disc alone", [](FConsoleContext&) {}, {0, 0, 0, 0, 0}},
        {"a USA boot disc",
         [](FConsoleContext& c) { c.Identity = EDiscIdentity::UsaDisc2; },
         {1, 0, 0, 0, 0}},
        {"a USA disc 2 without subtitles",
         [&](FConsoleContext& c) { c.SetReleaseDisc(UsaReleaseKind, 1, &disc.Disc, &disc.Index); },
         {1, 0, 0, 0, 0}},
        {"a USA disc 1 listing subtitles",
         [&](FConsoleContext& c) { c.SetReleaseDisc(UsaReleaseKind, 0, &disc.Disc, &subtitled); },
         {1, 0, 0, 0, 1}},
        {"an undub disc 2",
         [&](FConsoleContext& c) { c.SetReleaseDisc(UndubReleaseKind, 1, &disc.Disc, &disc.Index); },
         {0, 1, 0, 0, 0}},
        {"fan subtitles of disc 2",
         [&](FConsoleContext& c) { c.SetFanSubtitles(nullptr, &fan, 0); },
         {0, 0, 1, 0, 0}},
        {"fan subtitles chosen",
         [&](FConsoleContext& c) { c.SetFanSubtitles(&fan, nullptr, 1); },
         {0, 0, 1, 1, 0}},
        {"everything",
         [&](FConsoleContext& c)
         {
             c.SetReleaseDisc(UsaReleaseKind, 1, &disc.Disc, &subtitled);
             c.SetReleaseDisc(UndubReleaseKind, 0, &disc.Disc, &disc.Index);
             c.SetFanSubtitles(&fan, &fan, 1);
         },
         {1, 1, 1, 1, 1}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FConsoleContext& context = console->Context();
        // One console serves all cases, so identity, release discs and fan subtitles are put back
        // before each arrangement. Otherwise the discs of one case would still count in the next.
        context.Identity = EDiscIdentity::UsaUndubDisc1;
        context.ReleaseDiscs = {};
        context.SetFanSubtitles(nullptr, nullptr, 0);
        c.Arrange(context);
        FMenuConsoleServices services(*console->Factory, context);
        EXPECT_EQ(services.GetDiscState(), c.Expected);
    }
}

// Discs are counted from 0 here. One that the console already has is available without asking the
// provider; a missing second disc is asked for once; numbers outside the two discs are refused
// without asking, even when the provider claims to have them.
TEST(MenuGameProgramTest, TheDiscCheckAsksTheConsole)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Disc;
        bool WithProvider;
        std::int32_t Provides;
        bool Available;
        std::vector<std::int32_t> Requests;
    };
    const FCase cases[] = {
        {"disc 1 given", 0, true, 1, true, {}},
        {"disc 2 opened by the provider", 1, true, 1, true, {1}},
        {"disc 2 the provider cannot open", 1, true, -1, false, {1}},
        {"disc 2 without a provider", 1, false, -1, false, {}},
        {"no disc 3", 2, true, 2, false, {}},
        {"no disc 0", -1, true, -1, false, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto console = MenuConsole();
        FConsoleContext& context = console->Context();
        // The first slot gets the boot disc's sources and the second is left empty, so disc 2 can
        // come only from the provider.
        context.Discs = {context.Boot, FDiscSources{}};
        FFakeDiscProvider provider;
        provider.Provides = c.Provides;
        provider.Sources = context.Boot;
        if (c.WithProvider)
            context.DiscProvider = &provider;
        auto program = console->Create();
        IMenuDiscChecker* check = MenuOf(*program).Services.DiscChecker;
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->IsDiscAvailable(c.Disc), c.Available);
        // The recorded requests show when the provider was consulted, which the answer alone
        // cannot: disc 1 must be available with an empty list.
        EXPECT_EQ(provider.Requests, c.Requests);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Creation and the current host

TEST(MenuGameProgramTest, AMenuDataFaultIsTheCreationsError)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FMenuDataFixture&)> Break;
    };
    const FCase cases[] = {
        {"no sprite sheet", [](FMenuDataFixture& f) { f.ArchiveSection(3).reset(); }},
        {"no weapons", [](FMenuDataFixture& f) { f.GameDataSection(2).reset(); }},
        {"no game data file", [](FMenuDataFixture& f) { f.WithGameData = false; }},
        {"no menu program", [](FMenuDataFixture& f) { f.MenuProgram.reset(); }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FMenuProgramConsoleSpec setup;
        setup.Flow = WaitForever;
        c.Break(setup.MenuDisc);
        // Loading the broken data directly gives the error text that the creation must repeat, so
        // the test does not have to spell out a message for each kind of damage.
        const TResult<FMenuData> loaded = setup.MenuDisc.Load();
        ASSERT_TRUE(loaded.HasError());
        auto console = MakeMenuProgramConsole(setup);
        // Calls the factory itself, because the result with its error is what is being examined.
        TResult<std::unique_ptr<IGameProgram>> program =
            console->Factory->Create(console->Context(), FMenuProgramRequest{});
        ASSERT_TRUE(program.HasError());
        EXPECT_EQ(program.ErrorText(), loaded.ErrorText());
        // A creation that fails while loading its data must not have announced a host, since no
        // program would be left to take it back.
        EXPECT_EQ(console->Factory->GetCurrentHost(), nullptr);
    }
}

// The factory may replace its current host only once a creation has succeeded. Here the second
// attempt fails for lack of a disc, and the first program's host must still be the current one.
TEST(MenuGameProgramTest, AFailedCreationLeavesTheLivingProgramsHost)
{
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    auto program = console->Create();
    // The disc sources are kept and put back at the end, so the first program has its console
    // restored before it is destroyed.
    const FDiscSources boot = context.Boot;
    context.Boot = {};
    TResult<std::unique_ptr<IGameProgram>> failed = console->Factory->Create(context, FMenuProgramRequest{});
    ASSERT_TRUE(failed.HasError());
    EXPECT_EQ(failed.ErrorText(), "the Menu program has no disc to read its files from");
    EXPECT_EQ(console->Factory->GetCurrentHost(), &program->Host());
    context.Boot = boot;
}

// The latest program made is the current one, and a program clears the current host only if it is
// its own. Destroying the older one leaves the newer host in place; destroying the newer one first
// gives null, and the older one's end changes nothing further.
TEST(MenuGameProgramTest, TheCurrentHostIsTheProgramsFromCreationToDestruction)
{
    for (bool newerGoesFirst : {false, true})
    {
        SCOPED_TRACE(newerGoesFirst ? "the newer program goes first" : "the older program goes first");
        auto console = MenuConsole();
        const FMenuProgramFactory& factory = *console->Factory;
        EXPECT_EQ(factory.GetCurrentHost(), nullptr);
        auto first = console->Create();
        EXPECT_EQ(factory.GetCurrentHost(), &first->Host());
        ASSERT_EQ(StepMenuProgram(*first), std::nullopt);
        EXPECT_EQ(factory.GetCurrentHost(), &first->Host());
        auto second = console->Create({.Mode = 4});
        EXPECT_EQ(factory.GetCurrentHost(), &second->Host());
        if (newerGoesFirst)
        {
            // The older one does not come back.
            second.reset();
            EXPECT_EQ(factory.GetCurrentHost(), nullptr);
            first.reset();
            EXPECT_EQ(factory.GetCurrentHost(), nullptr);
        }
        else
        {
            first.reset();
            EXPECT_EQ(factory.GetCurrentHost(), &second->Host());
            second.reset();
            EXPECT_EQ(factory.GetCurrentHost(), nullptr);
        }
    }
}

// Goes through the interface the context holds, as a caller that knows nothing of the Menu program
// would. The result is then cast down to show that mode 3 produced this kind of program with the
// name entry menu.
TEST(MenuGameProgramTest, TheContextsFactoryMakesTheProgram)
{
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    ASSERT_EQ(context.MenuFactory, console->Factory.get());
    TResult<std::unique_ptr<IGameProgram>> program = context.MenuFactory->Create(context, {.Mode = 3});
    // The checks stop the test before the result is dereferenced: first that there is no error,
    // then that the pointer is set.
    ASSERT_FALSE(program.HasError());
    ASSERT_NE(*program, nullptr);
    auto* menu = dynamic_cast<FMenuGameProgram*>(program->get());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(console->Factory->GetCurrentHost(), &menu->Host());
    EXPECT_EQ(MenuOf(*menu).Maker, "EnterName");
}

// ---------------------------------------------------------------------------------------------------------
// Settings changed while the menu runs

TEST(MenuGameProgramTest, AppliedSettingsReachTheMenusCopyAtTheNextFrame)
{
    auto console = MenuConsole();
    FConsoleContext& context = console->Context();
    auto program = console->Create();
    FTestMenu& menu = MenuOf(*program);
    const std::uint8_t firstSpeed = context.Settings.TextSpeed;
    std::vector<std::uint8_t> speedsSeen;
    // Notes the speed inside the frame step. The final list shows whether new settings arrived
    // before the menu's step of that frame or only after it.
    menu.OnTick = [&](FTestMenu& m) { speedsSeen.push_back(m.Services.TextSpeed); };
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);

    // Without a change the frame leaves the menu's own copy as the menu keeps it.
    menu.Services.TextSpeed = 9;
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_EQ(menu.Services.TextSpeed, 9);

    FGameSettings edited = context.Settings;
    edited.TextSpeed = static_cast<std::uint8_t>(context.Settings.TextSpeed == 1 ? 2 : 1);
    edited.Fix.Flags[MenuFixFlags::ShopSaleRecomputes] = 0;
    edited.Fix.Flags[MenuFixFlags::First] = 0;
    edited.Fix.Flags[MenuFixFlags::GearShopFieldPace] = 1;
    // Applied through the context, as a change made outside the menu would be. The menu's copy
    // takes the new values in the next frame, and the 9 written above is overwritten then.
    context.ApplySettings(edited);
    std::array<std::uint8_t, MenuFixFlags::Count> flags{};
    for (std::size_t k = 0; k < flags.size(); ++k)
        flags[k] = edited.Fix.Flags[MenuFixFlags::First + k];

    // If the first speed was 1, the speeds seen in the three steps are 1, 9 and 2: the copy is
    // refreshed before the menu runs, so no frame is drawn with the old settings.
    ASSERT_EQ(StepMenuProgram(*program), std::nullopt);
    EXPECT_EQ(menu.Services.TextSpeed, edited.TextSpeed);
    EXPECT_EQ(menu.Services.FixFlags, flags);
    EXPECT_EQ(menu.Services.Fix(MenuFixFlags::ShopSaleRecomputes), 0);
    // Already in the frame's step.
    EXPECT_EQ(speedsSeen, (std::vector<std::uint8_t>{firstSpeed, 9, edited.TextSpeed}));
    EXPECT_EQ(program->Host().GetMenu().Services.TextSpeed, edited.TextSpeed);
}

// ---------------------------------------------------------------------------------------------------------
// The game's own menus

TEST(MenuGameProgramTest, TheBuiltInMainMenuRunsOverTheFixture)
{
    // No flow is given, so the fixture leaves the game's own menu in place. The failed cast two
    // lines down confirms it, as the frames would otherwise exercise the test menu.
    auto console = MakeMenuProgramConsole();
    auto program = console->Create({.Mode = 0});
    EXPECT_EQ(dynamic_cast<FTestMenu*>(&program->Host().GetMenu()), nullptr);
    // Twenty frames take the real menu beyond its first step with no buttons held. Its text and
    // drawing code runs on the fixture's data, and the frame number in the message shows where an
    // error came up.
    for (int frame = 0; frame < 20; ++frame)
        ASSERT_EQ(StepMenuProgram(*program), std::nullopt) << "frame " << frame;
    EXPECT_EQ(program->Status(), ProgramRunning);
}

} // namespace
} // namespace Varnoth
