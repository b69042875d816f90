// Model modules: the first fault and its name, the faults of the model operations each alone and after
// another, and the track pool's order of handing out, releasing and growing.

#include "core/gear/GearMotionPack.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/NamedModule.h"
#include "core/gear/SequenceReads.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/TestModelModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Runs small tables of cases against fresh modules and pools, so nothing carries over from one
// case to the next. The fault tests pass a module by reference to each model operation, then look
// at the value it returns and at the text the module holds afterwards. The pool tests drive a slot
// pool directly through scripted steps, or through a module's AcquireTrack and ReleaseTrack.
// Acquiring and marking are separate: the tests set InUse themselves before they rely on the next
// handle.
TEST(NamedModuleTest, TheFirstFaultWinsBehindTheModuleName)
{
    Support::FTestModelModule gears;
    EXPECT_FALSE(gears.HasFault());
    gears.Fail("the first");
    gears.Fail("the second");
    ASSERT_TRUE(gears.Fault());
    EXPECT_EQ(*gears.Fault(), "the gears' models: the first");

    // The name given to the constructor becomes the text before the colon; without one the module
    // speaks for the gears' models.
    Support::FTestModelModule objects(BattleObjectsModuleName);
    objects.Fail("x");
    EXPECT_EQ(*objects.Fault(), "the battle's objects: x");
    FPoseTrackModule track(nullptr);
    track.Fail("y");
    EXPECT_EQ(*track.Fault(), "a gear's pose track: y");
}

// Each faulting operation alone gives its text; after any other fault it gives its neutral value and the
// first text stays.
TEST(NamedModuleTest, EveryOperationsFaultAloneAndAfterAnother)
{
    // The inputs end just short of what the cases ask for: 8 bytes at offsets 0 to 7, one bank
    // record, and bones 0 and 1. The filler is not zero, so a read that went through could not
    // pass for the neutral 0.
    FGearMotionPack pack;
    pack.Bytes = FBytes(8, 0x11);
    pack.Bank = {0};
    FSequencedModel model;
    model.Skeleton.resize(2);
    struct FCase
    {
        const char* Message;
        // Results that are not numbers are mapped so that 0 stands for the neutral outcome: a null
        // bone or a record that is not present.
        std::function<std::int64_t(Support::FTestModelModule&)> Run; // gives the neutral value
    };
    // The distance case sits right at its limit: 46341 squared is 2,147,488,281, past
    // 2,147,483,647, while 46340 squared still fits.
    const std::vector<FCase> cases = {
        {"a model's arithmetic divides by zero, which stops the original",
         [](auto& m) { return ModelDivide(m, 5, 0); }},
        {"a model's distance has squares past 31 bits, whose root the original takes of a wrapped sum",
         [](auto& m) { return ModelDistance(m, 46341, 0, 0); }},
        {"the models have no arctangent table", [](auto& m) { return ModelAtan2(m, 1, 1); }},
        {"a model reads past its motion pack, at 7",
         [&](auto& m) {
             // A 16-bit read at 7 needs the bytes at 7 and 8, and the pack ends after 7.
             return ReadSequenceU16(m, {&pack, 7});
         }},
        {"a model reads a motion pack no longer loaded",
         [&](auto& m)
         {
             // Offset 0 lies within the pack, so only the emptied Owned list can cause this fault.
             m.Owned.clear();
             return ReadSequenceU8(m, {&pack, 0});
         }},
        {"a model's script names bone 2, which its skeleton does not have",
         [&](auto& m) { return FindModelBone(m, model, 2) == nullptr ? 0 : 1; }},
        {"record 1 is past the pack's bank",
         [&](auto& m) { return FindPackRecord(m, pack, 1).Present ? 1 : 0; }},
    };
    for (std::size_t first = 0; first < cases.size(); ++first)
    {
        Support::FTestModelModule alone;
        alone.Owned = {&pack};
        EXPECT_EQ(cases[first].Run(alone), 0) << first;
        // Asserted, not just expected, because the next line dereferences the fault.
        ASSERT_TRUE(alone.Fault()) << first;
        EXPECT_EQ(*alone.Fault(), std::string("the gears' models: ") + cases[first].Message);
        for (std::size_t second = 0; second < cases.size(); ++second)
        {
            if (second == first)
                continue;
            // A fault stays with its module, so each of the 42 ordered pairs needs a new one.
            Support::FTestModelModule module;
            module.Owned = {&pack};
            (void)cases[first].Run(module);
            // The case of the unloaded pack empties Owned when it runs first. Listing the pack
            // again leaves the earlier fault as the only thing carried into the second operation.
            module.Owned = {&pack};
            EXPECT_EQ(cases[second].Run(module), 0) << first << " then " << second;
            EXPECT_EQ(*module.Fault(), *alone.Fault()) << first << " then " << second;
        }
    }
}

// The pool's steps: reset, acquire (the handle expected, then marked in use as every caller does),
// release, clear, and the hint after a step.
enum class EPoolStep
{
    Reset,
    ResetGrowable,
    Acquire,
    Release,
    Clear,
    Hint,
};

struct FPoolStep
{
    EPoolStep Step;
    // Read by step: the entry count for the resets, the expected handle for Acquire (-1 for none),
    // the handle to give back for Release, the expected hint for Hint. Clear ignores it.
    std::int32_t Value;
};

struct FPoolCase
{
    const char* Name;
    std::vector<FPoolStep> Steps;
};

void RunPoolSteps(const FPoolCase& pool)
{
    // One pool serves the whole case, so each step depends on those before it, and a case without
    // a reset step meets the pool as constructed.
    FSlotPool tracks;
    for (std::size_t n = 0; n < pool.Steps.size(); ++n)
    {
        const FPoolStep& step = pool.Steps[n];
        SCOPED_TRACE(testing::Message() << pool.Name << ", step " << n);
        switch (step.Step)
        {
        case EPoolStep::Reset:
        case EPoolStep::ResetGrowable:
            tracks.Reset(static_cast<std::uint32_t>(step.Value), step.Step == EPoolStep::ResetGrowable);
            break;
        case EPoolStep::Acquire:
        {
            const std::int32_t handle = tracks.Acquire();
            EXPECT_EQ(handle, step.Value);
            // A refused acquisition gives -1 and has no entry to mark. Marking matters because
            // later acquisitions skip only entries in use.
            if (handle >= 0)
                tracks.At(static_cast<std::int16_t>(handle))->InUse = 1;
            break;
        }
        case EPoolStep::Release:
            // The value is passed without a narrowing cast, so the case with 70000 does not turn
            // into handle 4464 here.
            tracks.Release(step.Value);
            break;
        case EPoolStep::Clear:
            tracks.Clear();
            break;
        case EPoolStep::Hint:
            EXPECT_EQ(tracks.Hint(), step.Value);
            break;
        }
    }
}

TEST(SlotPoolTest, HandlesGoOutLowestFirst)
{
    using enum EPoolStep;
    // In these cases the hint never lies above a free entry. With 1 still held, acquiring 0 moves
    // it to 2, and with all three held it equals the count, 3. Releasing 2 and then 0 lowers it
    // twice, while 0 and then 2 leaves it at 0. Growing needs an entry to start from: a growable
    // pool of 0, or one that was cleared, still gives -1.
    const std::vector<FPoolCase> cases = {
        {"three fixed entries",
         {{Reset, 3},
          {Acquire, 0},
          {Acquire, 1},
          {Acquire, 2},
          {Acquire, -1},
          {Release, 1},
          {Hint, 1},
          {Acquire, 1},
          {Hint, 3},
          {Acquire, -1}}},
        {"a release below the hint lowers it, an acquisition skips what is in use",
         {{Reset, 3},
          {Acquire, 0},
          {Acquire, 1},
          {Acquire, 2},
          {Hint, 3},
          {Release, 2},
          {Hint, 2},
          {Release, 0},
          {Hint, 0},
          {Acquire, 0},
          {Hint, 2},
          {Acquire, 2},
          {Acquire, -1}}},
        {"a release above the hint leaves it",
         {{Reset, 4},
          {Acquire, 0},
          {Acquire, 1},
          {Acquire, 2},
          {Release, 0},
          {Release, 2},
          {Hint, 0},
          {Acquire, 0},
          {Hint, 2},
          {Acquire, 2},
          {Acquire, 3},
          {Acquire, -1}}},
        {"bad handles change nothing",
         {{Reset, 3},
          {Acquire, 0},
          {Acquire, 1},
          {Acquire, 2},
          {Release, -1},
          {Release, -5},
          {Release, 3},
          {Release, 70000},
          {Hint, 3},
          {Acquire, -1}}},
        {"a pool of 0 hands out nothing", {{Reset, 0}, {Acquire, -1}, {ResetGrowable, 0}, {Acquire, -1}}},
        {"a pool never reset hands out nothing", {{Acquire, -1}, {Hint, 0}}},
        {"a growable pool appends when full",
         {{ResetGrowable, 1},
          {Acquire, 0},
          {Acquire, 1},
          {Acquire, 2},
          {Hint, 3},
          {Release, 1},
          {Acquire, 1},
          {Acquire, 3}}},
        {"a cleared pool keeps its count but has no entries",
         {{ResetGrowable, 3},
          {Acquire, 0},
          {Clear, 0},
          {Hint, 0},
          {Acquire, -1},
          {Release, 0},
          {Acquire, -1}}},
        {"a reset frees everything", {{Reset, 2}, {Acquire, 0}, {Acquire, 1}, {Reset, 2}, {Acquire, 0}}},
    };
    for (const FPoolCase& pool : cases)
        RunPoolSteps(pool);
}

TEST(SlotPoolTest, AGrowablePoolStopsAt65535Entries)
{
    Support::FTestModelModule module;
    module.Tracks.Reset(1, true);
    for (std::int32_t expected = 0; expected < 65535; ++expected)
    {
        const std::int16_t handle = module.AcquireTrack();
        // Compared as unsigned, since handle 32768 comes back as -32768.
        ASSERT_EQ(static_cast<std::uint16_t>(handle), expected);
        module.Tracks.At(handle)->InUse = 1;
    }
    EXPECT_EQ(module.Tracks.Count(), 65535);
    EXPECT_EQ(module.Tracks.Size(), 65535u);
    // The last handle given is 65534. One more would be 65535, which in 16 signed bits is -1, the
    // pool's own answer for none.
    EXPECT_EQ(module.AcquireTrack(), NoTrack);

    // Handles past 32,767 are negative in 16 signed bits and still name their entry: released, the entry
    // is the next one handed out.
    std::int16_t high = static_cast<std::int16_t>(40000 - 65536);
    // The handle is -25536 here, the same 16 bits as 40000.
    module.Tracks.At(high)->Frame = 7;
    // The release writes NoTrack back through its argument, so it needs a variable.
    module.ReleaseTrack(high);
    EXPECT_EQ(high, NoTrack);
    EXPECT_EQ(module.Tracks.Hint(), 40000);
    const std::int16_t again = module.AcquireTrack();
    EXPECT_EQ(static_cast<std::uint16_t>(again), 40000);
    EXPECT_EQ(module.Tracks.At(again)->Frame, 7); // a release touches only the in-use byte
    EXPECT_EQ(module.Tracks.At(NoTrack), nullptr);
}

TEST(SlotPoolTest, ACountPastSixteenBitsIsThePoolsLimit)
{
    FSlotPool tracks;
    // The count is capped, not wrapped: cut to 16 bits, 98301 would become 32765.
    tracks.Reset(98301, false); // three tracks for each of 32,766 bones and the root
    EXPECT_EQ(tracks.Count(), 65535);
    EXPECT_EQ(tracks.Size(), 65535u);
}

TEST(NamedModuleTest, ReleasingATrackFreesItAndForgetsTheHandle)
{
    Support::FTestModelModule module;
    module.Tracks.Reset(2, false);
    std::int16_t none = NoTrack;
    // Releasing no track is allowed and leaves both the handle and the hint alone.
    module.ReleaseTrack(none);
    EXPECT_EQ(none, NoTrack);
    EXPECT_EQ(module.Tracks.Hint(), 0);

    std::int16_t first = module.AcquireTrack();
    module.Tracks.At(first)->InUse = 1;
    std::int16_t second = module.AcquireTrack();
    module.Tracks.At(second)->InUse = 1;
    ASSERT_EQ(second, 1);
    module.ReleaseTrack(first);
    EXPECT_EQ(first, NoTrack);
    EXPECT_EQ(module.Tracks.Hint(), 0);
    // Entry 1 is still marked, so the freed entry 0 comes back first.
    EXPECT_EQ(module.AcquireTrack(), 0);
}

} // namespace
} // namespace Varnoth
