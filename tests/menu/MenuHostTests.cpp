/*
 * Checks how a menu host turns a request into a menu and then drives that menu one step per frame.
 * Small coroutines play the menu's main flow: they wait for frames, end, or store an error at a
 * chosen step, and some leave entries in Log. The OnTick hook plays the frame step that comes
 * after the flow has reached its wait. A harness opens the host, feeds it a pad script and returns
 * a record of each frame with its error, sounds and clocks. Hooks and pad scripts have to be in
 * place before the step they are meant for, since the first step already starts the flow.
 */
#include "core/menu/MenuHost.h"

#include "core/input/PadQueue.h"
#include "tests/support/menu/MenuHarness.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::EMenuRunEnd;
using Test::FMenuFrameRecord;
using Test::FMenuHarness;
using Test::FMenuRunRecord;
using Test::FMenuSoundCall;
using Test::FTestMenu;

// Stores an error as SetError's awaiter does, without suspending the flow (so that the flow can end or
// wait in the same step).
void StoreError(FMenuBase& menu, std::string text)
{
    // await_suspend is called by hand with a no-op coroutine in place of the flow's own handle, so
    // the text reaches the menu while the calling flow runs on. A co_await on SetError would park
    // the flow at that point, as FailsTwice shows.
    FMenuBase::FErrorAwaiter{&menu, std::move(text)}.await_suspend(std::noop_coroutine());
}

// Adds one entry per resumption before it waits again, so Log.size() counts how often the flow has
// run. The held-frame test compares that count with TickCount.
FMenuTask WaitForever(FTestMenu& menu)
{
    for (;;)
    {
        menu.Log.push_back("run");
        co_await AwaitMenuFrame(menu);
    }
}

// Ends one step after its last wait. With frames = 2, the first step reaches wait one, the second
// reaches wait two and the third leaves the loop, so the run takes three frames.
FMenuTask WaitThenEnd(FTestMenu& menu, int frames)
{
    for (int i = 0; i < frames; ++i)
        co_await AwaitMenuFrame(menu);
}

TEST(MenuHarness, APadScriptArrivesAsTheGamePadWord)
{
    const std::uint16_t words[] = {GameButtons::Cross,  GameButtons::Circle,
                                   GameButtons::Square, GameButtons::Triangle,
                                   MenuResetButtons,    GameButtons::Up | GameButtons::L2};
    // The helper and the queue are given the same swap setting, and the word has to survive the
    // round trip from sample to event. Running both settings catches a mapping that ignores the
    // setting or applies it on one side only.
    for (const bool swapped : {false, true})
        for (const std::uint16_t word : words)
        {
            FPadQueue pads;
            pads.FaceButtonsSwapped = swapped ? 1 : 0;
            FPadSample sample;
            sample.Buttons = Varnoth::Test::SampleButtonsForGameWord(word, swapped);
            pads.Push(sample, 0, FPadSample{});
            const std::optional<FPadPortEvent> event = pads.Pop();
            ASSERT_TRUE(event.has_value());
            EXPECT_EQ(event->Held, word) << "word " << word << " swapped " << swapped;
        }
}

TEST(MenuHost, TheRequestsKindChoosesTheMaker)
{
    struct FCase
    {
        std::uint8_t Kind;
        const char* Maker;
    };
    // Kinds 1, 3, 4 and 5 have makers of their own. The other values tried, including 2 and the
    // largest byte 255, fall to the main Menu's maker.
    const FCase cases[] = {{0, "Main"},         {2, "Main"},      {6, "Main"}, {7, "Main"},    {255, "Main"},
                           {1, "MemberChange"}, {3, "EnterName"}, {4, "Shop"}, {5, "GearShop"}};
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        // The two arguments differ (7 and 9), so a maker that received them swapped would fail the
        // checks below.
        const FMenuRequest request{c.Kind, 7, 9, 1, 1};
        harness.Open(request, FMenuHarness::KindsOf([](FTestMenu& menu) { return WaitForever(menu); }));
        const FTestMenu& menu = harness.TestMenu();
        EXPECT_EQ(menu.Maker, c.Maker) << "kind " << int{c.Kind};
        EXPECT_EQ(menu.Kind, c.Kind);
        EXPECT_EQ(menu.ArgumentA, 7);
        EXPECT_EQ(menu.ArgumentB, 9);
        EXPECT_EQ(menu.RequestFlag, 1);
        EXPECT_EQ(menu.PartyFlag, 1);
        EXPECT_EQ(menu.StartCount, 0); // nothing starts before the first step
        EXPECT_EQ(harness.Host().GetGearView(), nullptr);
    }
}

TEST(MenuHost, AKindWithoutAMakerStopsWithATextNamingIt)
{
    struct FCase
    {
        std::uint8_t Kind;
        const char* Text;
    };
    // Kinds 2 and 200 give the main Menu's text, so the fallback to that menu also holds when its
    // maker is absent.
    const FCase cases[] = {
        {0, "the main Menu is not built yet"},   {1, "the Member Change menu is not built yet"},
        {2, "the main Menu is not built yet"},   {3, "the Enter Name menu is not built yet"},
        {4, "the Shop menu is not built yet"},   {5, "the gear shop menu is not built yet"},
        {200, "the main Menu is not built yet"},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        const FMenuKindTable none;
        FMenuHost& host = harness.Open(FMenuRequest{c.Kind}, none);
        // The second step must give the same error again: the host neither forgets the failure nor
        // counts as finished, which lets a caller tell a failed menu from one that ended.
        for (int step = 0; step < 2; ++step)
        {
            const TResult<bool> result = host.Step();
            ASSERT_TRUE(result.HasError()) << "kind " << int{c.Kind};
            EXPECT_EQ(result.ErrorText(), c.Text);
        }
        EXPECT_FALSE(host.IsFinished());
        EXPECT_EQ(host.GetGearView(), nullptr);
    }

    // A maker that makes nothing counts as none.
    FMenuHarness harness;
    FMenuKindTable kinds;
    // The maker itself is present here, so its absence from the table cannot explain the error;
    // the empty pointer it returns has to be noticed.
    kinds.Shop = [](const FMenuServices&, const FMenuRequest&) { return std::unique_ptr<FMenuBase>(); };
    EXPECT_EQ(harness.Open(FMenuRequest{MenuKind::Shop}, kinds).Step().ErrorText(),
              "the Shop menu is not built yet");
}

FMenuTask LogsItsBody(FTestMenu& menu)
{
    menu.Log.push_back("body");
    co_await AwaitMenuFrame(menu);
    menu.Log.push_back("second");
    co_await AwaitMenuFrame(menu);
}

TEST(MenuHost, TheFirstStepRunsTheFlowToItsFirstWaitBeforeAnyFrameStep)
{
    FMenuHarness harness;
    FTestMenu& menu = harness.OpenTestMenu(&LogsItsBody);
    bool observed = true;
    // Set before the first step because that step already ticks. Each tick is and-ed into
    // observed, so a single tick without the harness's observer makes the last check fail.
    menu.OnTick = [&](FTestMenu& m)
    {
        m.Log.push_back("tick");
        observed = observed && m.VramObserver == &harness.Observer;
    };
    EXPECT_TRUE(harness.StepFrame().Running);
    EXPECT_EQ(menu.StartCount, 1);
    // The flow's entry comes first: the opening step runs it to its first wait and only then
    // ticks. "second" has to wait for the next step.
    EXPECT_EQ(menu.Log, (std::vector<std::string>{"body", "tick"}));
    EXPECT_EQ(menu.VramObserver, nullptr);
    EXPECT_TRUE(harness.StepFrame().Running);
    EXPECT_EQ(menu.StartCount, 1);
    EXPECT_EQ(menu.Log, (std::vector<std::string>{"body", "tick", "second", "tick"}));
    EXPECT_TRUE(observed); // the observer is the menu's during the step only
}

// The main flow ends (with Result 0) or the player holds the reset combination on frame 2.
TEST(MenuHost, AnEndOrTheResetCombinationFinishesTheMenu)
{
    struct FCase
    {
        const char* Name;
        bool HoldReset;
        int FlowFrames;
        std::size_t Frames;
        std::uint8_t Result;
    };
    // In the first case the flow waits twice and ends on the third frame. In the second the flow
    // would wait 100 times, far more than the 10 frames given to Run, so only the reset on frame 2
    // can finish it. Frames count from 0, hence 3 records in both.
    const FCase cases[] = {
        {"end of the main flow", false, 2, 3, 0},
        {"reset combination", true, 100, 3, 1},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        if (c.HoldReset)
            harness.Pad.Hold(2, 1, MenuResetButtons);
        const int frames = c.FlowFrames;
        // The lambda is a plain function that calls the coroutine. The coroutine keeps its own
        // copy of the frame count, so nothing reads the lambda's capture after the call returns.
        FTestMenu& menu = harness.OpenTestMenu([frames](FTestMenu& m) { return WaitThenEnd(m, frames); });
        menu.OnTick = [](FTestMenu& m)
        {
            // Empties the queue at each tick, so the reset word is found even if other events lie
            // ahead of it.
            while (const std::optional<FPadPortEvent> event = m.Services.PadQueue->Pop())
                if (event->Held == MenuResetButtons)
                    m.Result = 1;
        };
        const FMenuRunRecord run = harness.Run(10);
        EXPECT_EQ(run.End, EMenuRunEnd::Finished) << c.Name;
        EXPECT_EQ(run.Frames.size(), c.Frames) << c.Name;
        EXPECT_EQ(run.Result, c.Result) << c.Name;
        EXPECT_EQ(harness.Host().GetResult(), c.Result) << c.Name;
        EXPECT_TRUE(harness.Host().IsFinished()) << c.Name;
    }
}

FMenuTask FailsThenEnds(FTestMenu& menu)
{
    co_await AwaitMenuFrame(menu);
    StoreError(menu, "the test screen lost its list");
}

FMenuTask FailsThenWaits(FTestMenu& menu)
{
    co_await AwaitMenuFrame(menu);
    StoreError(menu, "the test screen lost its list");
    co_await AwaitMenuFrame(menu); // its frame step asks for the reset
}

// The error has to win over both ways a menu can finish: its flow ending, and Result being set by
// the frame step. Either one in the same step would otherwise make the host report a normal finish
// and lose the text.
TEST(MenuHost, AnErrorWinsOverAnEndInTheSameStep)
{
    struct FCase
    {
        const char* Name;
        FMenuTask (*Flow)(FTestMenu&);
    };
    const FCase cases[] = {{"the flow ends", &FailsThenEnds},
                           {"the frame step sets Result 1", &FailsThenWaits}};
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        FTestMenu& menu = harness.OpenTestMenu(c.Flow);
        menu.OnTick = [](FTestMenu& m)
        {
            if (m.TickCount == 2)
                m.Result = 1;
        };
        EXPECT_TRUE(harness.StepFrame().Running) << c.Name;
        // Stepping once more shows that the error stays and that the end or the Result does not
        // finish the menu a step later.
        for (int step = 0; step < 2; ++step)
        {
            const FMenuFrameRecord frame = harness.StepFrame();
            EXPECT_EQ(frame.Error, "the test screen lost its list") << c.Name;
            EXPECT_FALSE(frame.Running) << c.Name;
        }
        EXPECT_FALSE(harness.Host().IsFinished()) << c.Name;
    }
}

FMenuTask FailsTwice(FTestMenu& menu)
{
    StoreError(menu, "the first fault");
    // This one is awaited, so the flow stops here. The host therefore first looks at the error
    // after both texts were set and sees only the later one.
    co_await menu.SetError("the second fault");
    menu.Log.push_back("resumed");
}

TEST(MenuHost, ASecondSetErrorReplacesTheFirstText)
{
    FMenuHarness harness;
    FTestMenu& menu = harness.OpenTestMenu(&FailsTwice);
    for (int step = 0; step < 3; ++step)
        EXPECT_EQ(harness.StepFrame().Error, "the second fault");
    EXPECT_TRUE(menu.Log.empty()); // the flow that set it never runs again
    EXPECT_EQ(menu.TickCount, 0);
}

FMenuTask EndsAtOnce(FTestMenu& menu)
{
    menu.Log.push_back("ran");
    // Without co_return the body would hold no coroutine keyword and would be an ordinary function
    // that returns no task.
    co_return;
}

TEST(MenuHost, AFinishedHostCallsNothing)
{
    struct FCase
    {
        const char* Name;
        bool Reset; // finished by Result 1 while the flow still waits
    };
    for (const FCase& c : {FCase{"the flow ended", false}, FCase{"reset", true}})
    {
        FMenuHarness harness;
        FTestMenu& menu =
            harness.OpenTestMenu(c.Reset ? FTestMenu::FFlow(&WaitForever) : FTestMenu::FFlow(&EndsAtOnce));
        // This finishes the waiting flow in its first step. The other case is finished by its
        // flow's end, so both are done after one step.
        menu.OnTick = [](FTestMenu& m) { m.Result = 1; };
        EXPECT_FALSE(harness.StepFrame().Running) << c.Name;
        ASSERT_TRUE(harness.Host().IsFinished()) << c.Name;
        // Log and tick count are taken after the finishing step, so the test compares against
        // whatever that step did and shows that later steps add nothing.
        const std::vector<std::string> log = menu.Log;
        const int ticks = menu.TickCount;
        harness.Pad.Unplug(1, 1); // a held frame would pause the sound
        for (int step = 0; step < 3; ++step)
        {
            const FMenuFrameRecord frame = harness.StepFrame();
            EXPECT_FALSE(frame.Running) << c.Name;
            EXPECT_FALSE(frame.Error.has_value()) << c.Name;
            EXPECT_TRUE(frame.Sounds.empty()) << c.Name;
        }
        EXPECT_EQ(menu.StartCount, 1) << c.Name;
        EXPECT_EQ(menu.TickCount, ticks) << c.Name;
        EXPECT_EQ(menu.Log, log) << c.Name;
        EXPECT_TRUE(harness.Host().IsFinished()) << c.Name;
    }
}

TEST(MenuHost, HeldFramesRunNothingAndGiveThePlayTimeBack)
{
    FMenuHarness harness;
    harness.Record.TickCounter = -5; // read unsigned 0xFFFFFFFB: the count wraps through 0 in the run
    harness.Pad.Unplug(3, 3);
    FTestMenu& menu = harness.OpenTestMenu(&WaitForever);

    const FMenuSoundCall pause{FMenuSoundCall::EKind::Pause, 0};
    const FMenuSoundCall resume{FMenuSoundCall::EKind::Resume, 0};
    // Runs and Ticks part only while frames are held. The flow runs before the pad is looked at,
    // so at frame 3 Runs reaches 4 while Ticks stays at 3. Frame 6 makes up the missing tick
    // without a new resumption, and from frame 7 both rise together again.
    struct FExpected
    {
        std::size_t Runs; // flow resumptions so far
        int Ticks;        // frame steps so far
        std::vector<FMenuSoundCall> Sounds;
    };
    const FExpected expected[] = {
        {1, 1, {}},       {2, 2, {}},
        {3, 3, {}},       {4, 3, {pause}}, // frame 3: the flow runs and waits, no pad: the frame is held
        {4, 3, {}},       {4, 3, {}},
        {4, 4, {resume}}, // frame 6: the pad is back: the frame step runs, the flow waits for the next
        {5, 5, {}},       {6, 6, {}},
    };
    std::vector<FMenuFrameRecord> frames;
    for (const FExpected& e : expected)
    {
        frames.push_back(harness.StepFrame());
        // Taken after push_back, which may move the stored records. It is not used past this pass
        // of the loop.
        const FMenuFrameRecord& frame = frames.back();
        EXPECT_TRUE(frame.Running) << "frame " << frame.Frame;
        EXPECT_EQ(menu.Log.size(), e.Runs) << "frame " << frame.Frame;
        EXPECT_EQ(menu.TickCount, e.Ticks) << "frame " << frame.Frame;
        EXPECT_EQ(frame.Sounds, e.Sounds) << "frame " << frame.Frame;
    }
    // Both clocks went on while no pad was there and stand again where they stood at frame 3.
    EXPECT_EQ(frames[3].TickCounter, 0xFFFFFFFFu);
    EXPECT_EQ(frames[5].TickCounter, 1u);
    EXPECT_EQ(frames[6].TickCounter, frames[3].TickCounter);
    EXPECT_EQ(frames[6].PlayTime, frames[3].PlayTime);
    EXPECT_NE(frames[5].PlayTime, frames[3].PlayTime);
    EXPECT_EQ(frames[7].TickCounter, 0u);
    EXPECT_EQ(menu.SavedPlayTime, frames[3].TickCounter);
}

} // namespace
} // namespace Varnoth
