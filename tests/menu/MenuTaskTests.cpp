/*
 * Exercises the coroutine tasks that run menu flows, from the arena their frames are allocated in
 * up to whole chains of awaited sub-tasks. The arena tests call the menu's allocate and release
 * functions directly; the flow tests mostly open a test menu in a harness and step it frame by
 * frame. Flows report back through the menu's Log and through mark structs that the test passes in
 * by reference. Blocks must be released in the reverse order of their allocation, and the death
 * tests pin that a wrong order, an overfull arena or an escaping exception ends the process.
 */
#include "core/menu/MenuTask.h"

#include "core/menu/MenuBase.h"
#include "tests/support/menu/MenuHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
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
using Test::FTestMenu;

// --- The arena -------------------------------------------------------------------------------------------

FMenuBase* LinkOf(const void* frame)
{
    // Reads the menu pointer stored MenuTaskHeaderBytes in front of the frame. The memcpy avoids
    // reading raw arena bytes through a pointer of another type.
    FMenuBase* link = nullptr;
    std::memcpy(&link, static_cast<const std::byte*>(frame) - MenuTaskHeaderBytes, sizeof(link));
    return link;
}

TEST(MenuArena, StartsEmptyAlignedAndZeroFilled)
{
    FTestMenu menu(FMenuServices{}, FMenuRequest{});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(menu.ArenaBegin) % 32, 0u);
    EXPECT_EQ(menu.ArenaEnd, menu.ArenaBegin + 65536);
    EXPECT_EQ(menu.ArenaCapacityEnd, menu.ArenaEnd);
    EXPECT_EQ(menu.ArenaUsed, 0u);
    EXPECT_TRUE(std::all_of(menu.ArenaBegin, menu.ArenaEnd, [](std::byte b) { return b == std::byte{0}; }));
}

TEST(MenuArena, ABlockIsTheFrameAndItsHeaderRoundedTo16)
{
    struct FCase
    {
        std::size_t Frame;
        std::size_t Block;
    };
    // A block is Frame + 16 rounded up to a multiple of 16: 100 gives 116 and so 128, 96 gives
    // exactly 112, and 113 gives 129 and so 144. An empty frame still pays for its header.
    const FCase cases[] = {{100, 128}, {96, 112}, {0, 16}, {1, 32}, {97, 128}, {112, 128}, {113, 144}};
    FTestMenu menu(FMenuServices{}, FMenuRequest{});
    std::vector<void*> frames;
    for (const FCase& c : cases)
    {
        const std::uint64_t before = menu.ArenaUsed;
        void* frame = menu.AllocateTaskFrame(c.Frame);
        EXPECT_EQ(menu.ArenaUsed - before, c.Block) << "frame of " << c.Frame;
        EXPECT_EQ(frame, menu.ArenaBegin + before + 16) << "frame of " << c.Frame;
        EXPECT_EQ(LinkOf(frame), &menu);
        frames.push_back(frame);
    }
    // Frames go back last first, each with the size it was allocated with. Testing before the
    // decrement lets the unsigned index pass 0 without another round.
    for (std::size_t i = std::size(cases); i-- > 0;)
        menu.ReleaseTaskFrame(frames[i], cases[i].Frame);
    EXPECT_EQ(menu.ArenaUsed, 0u);
}

TEST(MenuArena, ABlockMayEndAtTheArenasLastByte)
{
    FTestMenu menu(FMenuServices{}, FMenuRequest{});
    void* first = menu.AllocateTaskFrame(100); // 128 bytes
    // What the first block leaves, less this block's own header: 65392 bytes, a multiple of 16, so
    // rounding adds nothing and the block ends exactly at the arena's end.
    const std::size_t rest = 65536 - 128 - 16;
    auto* last = static_cast<std::byte*>(menu.AllocateTaskFrame(rest));
    EXPECT_EQ(menu.ArenaUsed, 65536u);
    EXPECT_EQ(last + rest, menu.ArenaEnd);
    last[rest - 1] = std::byte{1}; // the arena's last byte belongs to the frame
    menu.ReleaseTaskFrame(last, rest);
    menu.ReleaseTaskFrame(first, 100);
    EXPECT_EQ(menu.ArenaUsed, 0u);
}

TEST(MenuArenaDeathTest, ABlockPastTheLastByteEndsTheProgram)
{
    // After the 128-byte block 65408 bytes are left; a frame of 65393 with its header needs 65409,
    // one too many. The menu is built inside the statement because a death test runs that in a
    // process of its own.
    EXPECT_DEATH(
        {
            FTestMenu menu(FMenuServices{}, FMenuRequest{});
            static_cast<void>(menu.AllocateTaskFrame(100));
            static_cast<void>(menu.AllocateTaskFrame(65536 - 128 - 15));
        },
        "");
    // Adding the 16-byte header to SIZE_MAX - 8 wraps round to 7, so a check made only after the
    // addition would take this for a tiny block.
    EXPECT_DEATH(
        {
            FTestMenu menu(FMenuServices{}, FMenuRequest{});
            static_cast<void>(menu.AllocateTaskFrame(SIZE_MAX - 8));
        },
        "");
}

TEST(MenuArenaDeathTest, AReleaseThatIsNotTheLastBlockEndsTheProgram)
{
    EXPECT_DEATH(
        {
            FTestMenu menu(FMenuServices{}, FMenuRequest{});
            void* first = menu.AllocateTaskFrame(100);
            static_cast<void>(menu.AllocateTaskFrame(100));
            menu.ReleaseTaskFrame(first, 100);
        },
        "");
}

// --- Flows -----------------------------------------------------------------------------------------------

FMenuTask WaitFrames(FTestMenu& menu, int frames, std::uint64_t* arenaInside)
{
    *arenaInside = menu.ArenaUsed;
    // With frames at 0 the loop never suspends, and the task runs to its end inside the caller's
    // co_await.
    for (int i = 0; i < frames; ++i)
        co_await AwaitMenuFrame(menu);
    menu.Log.push_back("sub done");
}

// Arena use seen by the outer flow before and after its await and by the sub-task in between.
// Before already counts the outer flow's own frame, which exists by the time its body runs.
struct FArenaMarks
{
    std::uint64_t Before = 0;
    std::uint64_t Inside = 0;
    std::uint64_t After = 0;
};

// Samples the arena around one awaited sub-task. The temporary task dies at the end of the
// co_await statement, so After already sees its block released. The last wait keeps the flow alive
// for one more frame.
FMenuTask AwaitsASubTask(FTestMenu& menu, int subFrames, FArenaMarks& marks)
{
    marks.Before = menu.ArenaUsed;
    co_await WaitFrames(menu, subFrames, &marks.Inside);
    marks.After = menu.ArenaUsed;
    menu.Log.push_back("main goes on");
    co_await AwaitMenuFrame(menu);
}

TEST(MenuTask, ASubTaskAwaitedAndDestroyedGivesItsBytesBack)
{
    FMenuHarness harness;
    FArenaMarks marks;
    // The lambda is a plain function that only creates the flow. The coroutine's frame keeps its
    // own reference to marks, so it doesn't depend on the lambda's capture.
    harness.OpenTestMenu([&marks](FTestMenu& menu) { return AwaitsASubTask(menu, 2, marks); });
    const FMenuRunRecord run = harness.Run(10);
    ASSERT_EQ(run.End, EMenuRunEnd::Finished);
    // Two frames in the sub-task, one after it; the last step ends the flow.
    EXPECT_EQ(run.Frames.size(), 4u);
    EXPECT_EQ(harness.TestMenu().Log, (std::vector<std::string>{"sub done", "main goes on"}));
    EXPECT_GE(marks.Inside, marks.Before); // the sub-task's frame may be folded into the caller's
    EXPECT_EQ(marks.After, marks.Before);
    // The finished main flow still holds its frame when the last step is recorded, so one block
    // remains in use.
    EXPECT_EQ(run.Frames.back().ArenaUsed, marks.Before);
}

TEST(MenuTask, ASubTaskThatNeverWaitsReturnsWithinTheFrame)
{
    FMenuHarness harness;
    FArenaMarks marks;
    FTestMenu& menu = harness.OpenTestMenu([&marks](FTestMenu& m) { return AwaitsASubTask(m, 0, marks); });
    const FMenuFrameRecord frame = harness.StepFrame();
    EXPECT_TRUE(frame.Running);
    EXPECT_EQ(menu.Log, (std::vector<std::string>{"sub done", "main goes on"}));
    EXPECT_EQ(menu.TickCount, 1);
    EXPECT_EQ(marks.After, marks.Before);
}

TEST(MenuTask, ClosingTheHostInsideASubTaskReleasesEveryFrame)
{
    FMenuHarness harness;
    FArenaMarks marks;
    harness.OpenTestMenu([&marks](FTestMenu& m) { return AwaitsASubTask(m, 5, marks); });
    // Two steps leave the sub-task suspended at its second wait of five, with both frames alive
    // when the host closes.
    EXPECT_TRUE(harness.StepFrame().Running);
    EXPECT_TRUE(harness.StepFrame().Running);
    // The main flow's frame goes with its sub-task's, the sub-task first (an order fault would abort).
    harness.Close();
    EXPECT_FALSE(harness.HasHost());
}

TMenuTask<std::string> NameAfterAFrame(FTestMenu& menu, int n)
{
    co_await AwaitMenuFrame(menu);
    co_return "choice " + std::to_string(n);
}

// Finishes without a wait, and its result can only be moved, so the value has to get from the task
// to the awaiting flow without a copy.
TMenuTask<std::unique_ptr<int>> TwiceAtOnce(FTestMenu& menu, int n)
{
    menu.Log.push_back("twice");
    co_return std::make_unique<int>(2 * n);
}

FMenuTask UsesValues(FTestMenu& menu)
{
    const std::string name = co_await NameAfterAFrame(menu, 3);
    menu.Log.push_back(name);
    const std::unique_ptr<int> twice = co_await TwiceAtOnce(menu, 21);
    menu.Log.push_back(std::to_string(*twice));
}

TEST(MenuTask, ATaskHandsItsValueToTheFlowThatAwaitsIt)
{
    FMenuHarness harness;
    FTestMenu& menu = harness.OpenTestMenu(&UsesValues);
    const FMenuRunRecord run = harness.Run(5);
    EXPECT_EQ(run.End, EMenuRunEnd::Finished);
    // The first step stops at the wait in NameAfterAFrame; the second collects both values and
    // runs to the end.
    EXPECT_EQ(run.Frames.size(), 2u);
    EXPECT_EQ(menu.Log, (std::vector<std::string>{"choice 3", "twice", "42"}));
}

// Creating the flow copies the token into its frame, so the token's use count tells from outside
// whether that frame still exists. The test never has to step it.
FMenuTask HoldsAToken(FTestMenu& menu, std::shared_ptr<int> token)
{
    static_cast<void>(token);
    co_await AwaitMenuFrame(menu);
}

TEST(MenuTask, TheHolderOwnsOneFrame)
{
    FTestMenu menu(FMenuServices{}, FMenuRequest{});
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    FMenuTask a = HoldsAToken(menu, first);
    // Made second, so its block is the arena's last and has to be the first one released.
    FMenuTask b = HoldsAToken(menu, second);
    EXPECT_EQ(first.use_count(), 2); // the frame holds a copy of its argument

    FMenuTask moved = std::move(a);
    EXPECT_TRUE(a.Empty());
    EXPECT_FALSE(moved.Empty());
    EXPECT_EQ(first.use_count(), 2);

    // Assigning over a holder destroys the frame it held (the last one made, so the order holds).
    b = std::move(moved);
    EXPECT_EQ(second.use_count(), 1);
    EXPECT_EQ(first.use_count(), 2);
    EXPECT_TRUE(moved.Empty());

    b.Reset();
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(menu.ArenaUsed, 0u);
}

// The co_return makes this a coroutine. Without it the throw would leave the call that creates the
// flow instead of the flow's body.
FMenuTask ThrowsOnItsFirstFrame(FTestMenu& menu)
{
    if (menu.StartCount > 0)
        throw std::runtime_error("a flow's fault");
    co_return;
}

TEST(MenuTaskDeathTest, AnExceptionLeavingAFlowEndsTheProgram)
{
    EXPECT_DEATH(
        {
            FMenuHarness harness;
            harness.OpenTestMenu(&ThrowsOnItsFirstFrame);
            static_cast<void>(harness.StepFrame());
        },
        "");
}

// --- Symmetric transfer and the frame sizes ----------------------------------------------------------------

[[gnu::noinline]] std::uintptr_t StackMark() noexcept
{
    // Kept out of line, the function has a stack frame of its own, and that frame's address
    // follows the depth of the caller.
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Stack gets one mark per level on the way down and one on the way up. FirstBlock is the use with
// only the outermost frame alive, and Deepest the use with the whole chain alive.
struct FChainMarks
{
    std::vector<std::uintptr_t> Stack;
    std::uint64_t FirstBlock = 0;
    std::uint64_t Deepest = 0;
};

FMenuTask NestedLevel(FTestMenu& menu, int depth, FChainMarks& marks)
{
    marks.Stack.push_back(StackMark());
    // Inside a running flow the count includes at least its own frame, so 0 can stand for "not set
    // yet".
    if (marks.FirstBlock == 0)
        marks.FirstBlock = menu.ArenaUsed;
    if (depth > 0)
    {
        co_await NestedLevel(menu, depth - 1, marks);
    }
    else
    {
        marks.Deepest = menu.ArenaUsed;
        co_await AwaitMenuFrame(menu);
    }
    marks.Stack.push_back(StackMark());
}

// A screen as the menus write them: a few locals, frames, a choice sub-flow that hands back a value.
struct FFlowSizes
{
    std::uint64_t Screen = 0;
    std::uint64_t Choice = 0;
};

TMenuTask<int> ChooseEntry(FTestMenu& menu, std::span<const std::string> entries, FFlowSizes& sizes)
{
    // Subtracting the use that the screen sampled leaves the bytes this sub-flow added.
    sizes.Choice = menu.ArenaUsed - sizes.Screen;
    int cursor = 0;
    for (int frame = 0; frame < 2; ++frame)
    {
        // With three entries the cursor goes from 0 to 1 to 2, which picks "Equip". The modulo
        // needs at least one entry.
        cursor = (cursor + 1) % static_cast<int>(entries.size());
        co_await AwaitMenuFrame(menu);
    }
    co_return cursor;
}

FMenuTask TypicalScreen(FTestMenu& menu, FFlowSizes& sizes)
{
    sizes.Screen = menu.ArenaUsed;
    // The sub-flow gets a span onto this array, not a copy. The array lives in this flow's frame,
    // which outlasts the awaited task.
    const std::array<std::string, 3> entries{"Items", "Status", "Equip"};
    std::string title = "Menu";
    for (int frame = 0; frame < 2; ++frame)
        co_await AwaitMenuFrame(menu);
    const int chosen = co_await ChooseEntry(menu, entries, sizes);
    title += " " + entries[static_cast<std::size_t>(chosen)];
    menu.Log.push_back(title);
}

TEST(MenuTask, ADeepChainOfSubTasksKeepsTheStackFlat)
{
    constexpr int Depth = 200;
    FMenuHarness harness;
    FChainMarks marks;
    harness.OpenTestMenu([&marks](FTestMenu& menu) { return NestedLevel(menu, Depth, marks); });
    const FMenuRunRecord run = harness.Run(5);
    ASSERT_EQ(run.End, EMenuRunEnd::Finished);
    EXPECT_EQ(run.Frames.size(), 2u); // down the chain and a wait, then back up

    // Each of the 201 levels marks the stack twice, giving 402 marks.
    ASSERT_EQ(marks.Stack.size(), 2u * (Depth + 1));
    const auto [low, high] = std::minmax_element(marks.Stack.begin(), marks.Stack.end());
    const std::uintptr_t spread = *high - *low;
    // The flows hand over control by returning the next handle from await_suspend; the compiler turns
    // that into a jump. g++ does so only when optimising and (g++ 12) not under AddressSanitizer, whose
    // use-after-scope checks keep the call: there the stack grows by a few hundred bytes a level, which
    // the test prints instead. Nested calls would take at least a return address and a saved register a
    // level.
#if defined(__clang__) || (defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__))
    constexpr bool TransferIsAJump = true;
#else
    constexpr bool TransferIsAJump = false;
#endif
    // The limit for the whole chain is 16 * 200 = 3200 bytes, the least that nested calls with two
    // 8-byte values a level would take.
    if constexpr (TransferIsAJump)
        EXPECT_LT(spread, 16u * Depth) << "the chain's flows were entered by nested calls";
    else
        std::printf("[ menu flows ] this build enters a sub-task by a call: %llu stack bytes a level\n",
                    static_cast<unsigned long long>(spread / Depth));
    RecordProperty("stack_flat_checked", TransferIsAJump ? 1 : 0);
    // Equal blocks for all 201 levels; on the way up each one is released until only the outermost
    // is left.
    EXPECT_EQ(marks.Deepest, marks.FirstBlock * (Depth + 1));
    EXPECT_EQ(run.Frames.back().ArenaUsed, marks.FirstBlock);
    EXPECT_LT(marks.Deepest, MenuArenaBytes);

    FMenuHarness screenHarness;
    FFlowSizes sizes;
    FTestMenu& screen =
        screenHarness.OpenTestMenu([&sizes](FTestMenu& menu) { return TypicalScreen(menu, sizes); });
    const FMenuRunRecord screenRun = screenHarness.Run(10);
    EXPECT_EQ(screenRun.End, EMenuRunEnd::Finished);
    EXPECT_EQ(screen.Log, (std::vector<std::string>{"Menu Equip"}));

#if defined(__clang__)
    const char* compiler = "clang";
#else
    const char* compiler = "g++";
#endif
    std::printf("[ menu flows ] %s %s: chain level block %llu bytes, %d levels high-water %llu of %zu bytes, "
                "stack spread %llu bytes; typical screen flow %llu bytes, its choice sub-flow %llu bytes, "
                "high-water %llu bytes\n",
                compiler, __VERSION__, static_cast<unsigned long long>(marks.FirstBlock), Depth + 1,
                static_cast<unsigned long long>(marks.Deepest), MenuArenaBytes,
                static_cast<unsigned long long>(spread), static_cast<unsigned long long>(sizes.Screen),
                static_cast<unsigned long long>(sizes.Choice),
                static_cast<unsigned long long>(screenRun.ArenaHighWater));
    RecordProperty("chain_level_block", static_cast<int>(marks.FirstBlock));
    RecordProperty("chain_high_water", static_cast<int>(marks.Deepest));
    RecordProperty("typical_screen_block", static_cast<int>(sizes.Screen));
    RecordProperty("typical_choice_block", static_cast<int>(sizes.Choice));
}

} // namespace
} // namespace Varnoth
