// The battle sequence opcodes of the run's flow on the objects fixture with the recording host: waits,
// branches, setters, loops, the random branch, the starts on other objects with clones, merges, frees,
// switches and held starts, and the calls of the show.

#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleObjects.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/SequenceReads.h"
#include "core/gear/SequenceSharedFlow.h"
#include "core/gear/SequenceSharedOps.h"

#include "tests/support/battledraw/SequenceRunFixture.h"
#include "tests/support/gear/SequenceAssembler.h"
#include "tests/support/graphics/ArctangentFixture.h"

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
using FAsm = Test::FSequenceAssembler;
using Test::FSequenceRunFixture;
using Test::ObjectsFault;
using Test::OperandBytes;
namespace Op = Test::SequenceOpcode;

using FFixtureStep = std::function<void(FSequenceRunFixture&)>;

// The object whose sequence 0 each case runs, and the objects beside it.
constexpr std::int32_t Self = 3;
// As bits of a target mask, object 3 is 0x08 and object 4 is 0x10, which is how the masks further
// down (0x18, 0x30) name them.
constexpr std::int32_t Other = 4;

// Sequence 1 and 2 of every pack mark value B and halt; sequence 3 frees its object at once.
constexpr std::int16_t Ran1 = 11;
// The two marks differ from each other and from 0, the value B of a fresh slot, so value B tells
// which sequence ran last, or that neither did.
constexpr std::int16_t Ran2 = 22;

// Four bytes that store the mark and then a halt: an object that ran this as a whole sequence
// stands at position 4. Placed after an instruction under test, it shows whether the run got that
// far.
FAsm Marks(std::int16_t value)
{
    return FAsm().Op(Op::SetValueB, 0, {value}).Op(Op::Halt);
}

// The pack of a case: its code as sequence 0, then the marking sequences and the one that frees.
FGearMotionPack* CasePack(FSequenceRunFixture& f, const FAsm& code)
{
    // The order is part of the cases: their operands name these sequences by number, with 0 for
    // the code under test, 1 and 2 for the marks and 3 for the one that frees.
    return f.AddPack({code, Marks(Ran1), Marks(Ran2), FAsm().Op(Op::FreeSelf)});
}

// An empty message in a case means that no fault is expected; any other text is put into the form
// in which the objects report it.
std::optional<std::string> FaultOf(const std::string& message)
{
    return message.empty() ? std::nullopt : std::optional<std::string>(ObjectsFault(message));
}

// The run a start makes (event bits -1, one frame) of slot n's sequence 0, without the start's clearing of
// the skip flag and the waits, so that a case may set them first.
void RunFromEntry(FSequenceRunFixture& f, std::int32_t n)
{
    // The reader is placed by hand on the first instruction, which is what lets a case run with a
    // skip flag or wait state of its own choosing.
    f.Slot(n).Sequence.Main = Support::SequenceEntry(f.Slot(n).Motion, 0);
    f.Run(n, -1, 1);
}

// Where the main reader stands after a case that runs through: on the halt appended to its code.
constexpr std::int64_t AtEnd = -2;
// For cases in which the object's reader no longer belongs to sequence 0, or the object is gone.
// This mark and the one above are negative so that they cannot be mistaken for a byte position.
constexpr std::int64_t Unchecked = -3;

// One row of the tables run by RunCases. The stop is a byte position in sequence 0, where an
// instruction takes 2 bytes and 2 more for each operand word. A stop of 0 in a row with a fault
// means that the reader was left where the run began.
struct FFlowCase
{
    const char* Name;
    FAsm Code;
    FFixtureStep Setup;
    FFixtureStep Check;
    std::string Fault = {};
    std::int64_t Stop = AtEnd;
};

// Each case: objects 3 and 4 on one pack, the setup, then object 3's first run of sequence 0 (its code and a
// halt).
void RunCases(const std::vector<FFlowCase>& cases)
{
    for (const FFlowCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequenceRunFixture f;
        // A copy, since the halt is appended to it and the row itself is const.
        FAsm code = c.Code;
        // Taken before the halt is appended, so it is the halt's own position: a run that gets
        // through the code parks there.
        const std::int64_t end = code.Position();
        code.Op(Op::Halt);
        FGearMotionPack* pack = CasePack(f, code);
        // Both objects exist before the setup, so a setup may change either of them. The three
        // bones are what the clone rows count on.
        f.MakeSlot(Self, pack, 3);
        f.MakeSlot(Other, pack, 3);
        if (c.Setup)
            c.Setup(f);
        RunFromEntry(f, Self);
        // The fault is compared in each row, so an unexpected one fails a row that has no check of
        // its own.
        EXPECT_EQ(f.Objects.Fault(), FaultOf(c.Fault));
        if (c.Stop != Unchecked)
        {
            // Compared before the check is called, because a check may run the object again and
            // move its reader.
            EXPECT_EQ(f.Where(Self), c.Stop == AtEnd ? end : c.Stop);
        }
        if (c.Check)
            c.Check(f);
    }
}

// --- The family's slots ------------------------------------------------------------------------------------

TEST(BattleFlowOps, TheFamilyFillsItsSlotsAndSharesTheGearTwinsThatDoTheSame)
{
    FBattleSequenceTable table;
    AddBattleFlowOps(table);
    EXPECT_TRUE(table.Misassigned.empty());
    // The count of filled slots must equal the length of this list and each listed opcode must
    // have a handler. Together the two checks leave no room for a further opcode, so adding one to
    // the family means adding it here.
    const std::vector<std::uint8_t> flow = {0,  1,  2,   3,   20,  21,  22,  23,  31,  32,  33,  34,  36, 47,
                                            48, 49, 50,  51,  52,  53,  54,  55,  58,  59,  61,  62,  91, 92,
                                            95, 97, 100, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117};
    EXPECT_EQ(table.Filled.count(), flow.size());
    for (const std::uint8_t opcode : flow)
        EXPECT_NE(table.At(opcode), nullptr) << int{opcode};
    const FGearScriptTable& gears = GetGearScriptTable();
    // For these opcodes the battle table must hold the very function that the gear table holds.
    // The comparison is of pointers, so a separate handler with the same behaviour would fail.
    const std::uint8_t shared[] = {32, 33, 48, 49, 50, 92, 108};
    for (const std::uint8_t opcode : shared)
        EXPECT_EQ(table.At(opcode), gears.At(opcode)) << int{opcode};
    EXPECT_EQ(table.At(49), &SequenceFlow::LoopEnd);
}

// --- Waits
// ---------------------------------------------------------------------------------------------------

// The wait passed: the main reader on the halt after the wait's code and its mark.
constexpr std::int64_t Passed = -1;

// One run of a waiting object and where it must leave the reader. The optional step is taken just
// before the run, so a condition can change between two runs.
struct FRun
{
    std::int32_t EventBits;
    std::int32_t Frames;
    std::int64_t Where;
    FFixtureStep Before = nullptr;
};

// The wait under test and its successive runs on one object. State such as the frame counter
// carries over from run to run, so the order of the runs matters.
struct FWaitCase
{
    const char* Name;
    FAsm Wait;
    FFixtureStep Setup;
    std::vector<FRun> Runs; // the first is the first run (event bits -1, one frame)
};

TEST(BattleFlowOps, WaitsYieldAtTheirOwnInstructionUntilTheirConditionHolds)
{
    // Makes a step that turns the show's activity on or off; it serves both as a setup and between
    // runs.
    const auto busy = [](bool on) { return [on](FSequenceRunFixture& f) { f.Host.ActiveTasks = on; }; };
    // Frame waits ignore the first run: with w1 = 3, the run with bits -1 counts nothing, the next
    // brings the counter to 2 and the third to 3, which passes. Had the first run counted its
    // frame, the second would already have passed.
    const std::vector<FWaitCase> cases = {
        {"halt stays for ever", FAsm().Op(Op::Halt), nullptr, {{-1, 1, 0}, {0, 1, 0}, {0x200, 9, 0}}},
        {"frames count up to w1",
         FAsm().Op(Op::WaitFrames, 0, {3}),
         nullptr,
         {{-1, 1, 0}, {0, 2, 0}, {0, 1, Passed}}},
        {"event bits -1 yield though w1 is reached",
         FAsm().Op(Op::WaitFrames, 0, {0}),
         nullptr,
         {{-1, 1, 0}, {-1, 5, 0}, {0, 1, Passed}}},
        {"a passed frame wait uses the run's frames up",
         FAsm().Op(Op::WaitFrames, 0, {2}).Op(Op::WaitFrames, 0, {1}),
         nullptr,
         {{-1, 1, 0}, {0, 2, 4}, {0, 1, Passed}}},
        {"w1 is signed", FAsm().Op(Op::WaitFrames, 0, {-1}), nullptr, {{-1, 1, 0}, {0, 1, Passed}}},
        {"tracks running",
         FAsm().Op(Op::WaitTracksDone),
         nullptr,
         {{-1, 1, 0}, {TrackEvent::Running, 1, 0}, {0, 1, Passed}}},
        {"own key running",
         FAsm().Op(Op::WaitKeyDone, 7),
         nullptr,
         {{-1, 1, 0}, {TrackEvent::OwnRunning, 1, 0}, {TrackEvent::Running, 1, Passed}}},
        {"loops of any key",
         FAsm().Op(Op::WaitLoops, 255, {2}),
         nullptr,
         {{-1, 1, 0},
          {TrackEvent::Restarted, 1, 0},
          {TrackEvent::Running, 1, 0},
          {TrackEvent::Restarted, 1, Passed}}},
        {"loops of the own key",
         FAsm().Op(Op::WaitLoops, 5, {1}),
         nullptr,
         {{-1, 1, 0}, {TrackEvent::Restarted, 1, 0}, {TrackEvent::OwnRestarted, 1, Passed}}},
        {"a loop count is signed",
         FAsm().Op(Op::WaitLoops, 255, {-1}),
         nullptr,
         {{-1, 1, 0}, {TrackEvent::Restarted, 1, Passed}}},
        {"the show busy",
         FAsm().Op(Op::WaitShowIdle),
         busy(true),
         {{-1, 1, 0}, {0, 1, 0}, {0, 1, Passed, busy(false)}}},
        {"the show idle passes at the start", FAsm().Op(Op::WaitShowIdle), nullptr, {{-1, 1, Passed}}},
        {"the last performance record is shown",
         FAsm().Op(Op::WaitActionShown),
         [](FSequenceRunFixture& f)
         {
             // Skipping does not help here: no performance record has been put in use, so the wait
             // holds until the show is idle, skip flag or not.
             f.Host.ActiveTasks = true;
             f.Slot(Self).Sequence.Skip = 1;
         },
         {{-1, 1, 0}, {0, 1, Passed, busy(false)}}},
        {"a record in use while not skipping",
         FAsm().Op(Op::WaitActionShown),
         [](FSequenceRunFixture& f)
         {
             // With record 2 in use and the skip flag clear, the wait depends on the show alone.
             f.Host.ActiveTasks = true;
             f.Rules->Performances[2].Kind = 0;
         },
         {{-1, 1, 0}, {0, 1, Passed, busy(false)}}},
        {"a record in use while skipping with the signal pending",
         FAsm().Op(Op::WaitActionShown),
         [](FSequenceRunFixture& f)
         {
             // The opposite of the last row about this wait: record and skip flag are the same,
             // but the pending signal makes the object wait all the same.
             f.Host.ActiveTasks = true;
             f.Rules->Performances[2].Kind = 0;
             f.Slot(Self).Sequence.Skip = 1;
             f.Slot(Self).Sequence.PendingSignal = 1;
         },
         {{-1, 1, 0}}},
        {"a record of code 254 is the last as well",
         FAsm().Op(Op::WaitActionShown),
         [](FSequenceRunFixture& f)
         {
             // Code 254 counts like an unused record, so the skip flag does not let the object
             // through, in contrast to code 0 two rows further on.
             f.Host.ActiveTasks = true;
             f.Rules->Performances[2].Kind = 254;
             f.Slot(Self).Sequence.Skip = 1;
         },
         {{-1, 1, 0}, {0, 1, Passed, busy(false)}}},
        {"a record in use while skipping is not waited for",
         FAsm().Op(Op::WaitActionShown),
         [](FSequenceRunFixture& f)
         {
             // The one combination here that passes while the show is busy: a record in use, the
             // skip flag set and no signal pending.
             f.Host.ActiveTasks = true;
             f.Rules->Performances[2].Kind = 0;
             f.Slot(Self).Sequence.Skip = 1;
         },
         {{-1, 1, Passed}}},
        {"the other acting",
         FAsm().Op(Op::WaitActing, Other, {1}),
         [](FSequenceRunFixture& f) { f.Slot(Other).Sequence.Acting = 1; },
         {{-1, 1, 0}, {0, 1, Passed, [](FSequenceRunFixture& f) { f.Slot(Other).Sequence.Acting = 0; }}}},
        {"the other not acting as w1 bit 0 says",
         FAsm().Op(Op::WaitActing, Other, {0xFF00}),
         [](FSequenceRunFixture& f) { f.Slot(Other).Sequence.Acting = 1; },
         {{-1, 1, Passed}}},
        {"a free object is not waited for", FAsm().Op(Op::WaitActing, 6, {0}), nullptr, {{-1, 1, Passed}}},
    };
    for (const FWaitCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequenceRunFixture f;
        FAsm code = c.Wait;
        // The mark and the position of the halt behind it tell the same story twice: a passed wait
        // sets value B to 1 and parks on the halt, while a held wait leaves value B at 0 and the
        // reader on the wait.
        code.Op(Op::SetValueB, 0, {1});
        const std::int64_t passed = code.Position();
        code.Op(Op::Halt);
        FGearMotionPack* pack = CasePack(f, code);
        f.MakeSlot(Self, pack);
        f.MakeSlot(Other, pack);
        if (c.Setup)
            c.Setup(f);
        // The first run goes through RunFromEntry and not Start, for a start would clear the skip
        // flag and the waits that the setup has just set.
        for (std::size_t r = 0; r < c.Runs.size(); ++r)
        {
            const FRun& run = c.Runs[r];
            SCOPED_TRACE(testing::Message() << "run " << r);
            // Has to precede the run, since the wait reads its condition during the run.
            if (run.Before)
                run.Before(f);
            if (r == 0)
                RunFromEntry(f, Self);
            else
                f.Run(Self, run.EventBits, run.Frames);
            EXPECT_EQ(f.Objects.Fault(), std::nullopt);
            EXPECT_EQ(f.Where(Self), run.Where == Passed ? passed : run.Where);
            EXPECT_EQ(f.Slot(Self).Sequence.ValueB, run.Where == Passed ? 1 : 0);
        }
    }
}

// Follows both counters across a loop wait at position 0 and a frame wait at position 4. Each is 0
// again once its wait passes, so a later wait of the same kind starts from nothing.
TEST(BattleFlowOps, WaitCountersAreClearedWhenTheyPassAndLoopsTakeTheKey)
{
    FSequenceRunFixture f;
    FAsm code;
    code.Op(Op::WaitLoops, 5, {2}).Op(Op::WaitFrames, 0, {4}).Op(Op::Halt);
    FBattleObject& self = f.MakeSlot(Self, CasePack(f, code));
    f.Start(Self);
    EXPECT_EQ(self.CurrentKey, 255); // the start's run yields before the key is taken
    // The first run that carries real event bits takes the key from the instruction and counts one
    // restart, which is one short of the two wanted.
    f.Run(Self, TrackEvent::OwnRestarted, 1);
    EXPECT_EQ(self.CurrentKey, 5);
    EXPECT_EQ(self.Sequence.LoopCounter, 1);
    // The second restart passes the loop wait. The run goes straight on to the frame wait, which
    // finds all three frames unspent, unlike one that follows another frame wait.
    f.Run(Self, TrackEvent::OwnRestarted, 3);
    EXPECT_EQ(self.Sequence.LoopCounter, 0);
    EXPECT_EQ(self.Sequence.WaitFrames, 3); // the frames wait counts this run's frames at once
    // 3 + 1 reaches the four frames wanted, so the object moves on to the halt at 8.
    f.Run(Self, 0, 1);
    EXPECT_EQ(self.Sequence.WaitFrames, 0);
    EXPECT_EQ(f.Where(Self), 8);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
}

// --- Branches
// ------------------------------------------------------------------------------------------------

struct FBranchCase
{
    const char* Name;
    FAsm Branch; // jumps to "taken"
    FFixtureStep Setup;
    bool Taken;
};

// Covers each condition on both sides where it has two. Target groups are judged over the whole
// mask: one target outside the group is enough to refuse the jump, and an empty mask lets it
// through.
TEST(BattleFlowOps, BranchesJumpFromTheirInstructionWhenTheirConditionHolds)
{
    // Builds the branch with its jump distance left open; the label it names is added later,
    // behind the first mark.
    const auto branch = [](std::uint8_t op, std::uint8_t b = 0) { return FAsm().Op(op, b).To("taken"); };
    // Bit n of the mask makes object n a target, and each pair gives an object the result kind
    // that the group test looks up. With the performance number at 1, the results are those of
    // record 0.
    const auto targets = [](std::uint16_t mask, std::vector<std::pair<std::int32_t, std::uint8_t>> states)
    {
        // The mask and the pairs are captured by value, because the returned step is run long
        // after this call has ended.
        return [mask, states](FSequenceRunFixture& f)
        {
            f.Objects.StagePulse.PerformValue = mask;
            f.Host.Performance = 1;
            for (const auto& [slot, state] : states)
                f.Rules->Performances[0].ResultKind[static_cast<std::size_t>(slot)] = state;
        };
    };
    // Sets the target along positive X and turns the object's root. A full turn is 4096 units, so
    // yaws of 3072 and -1024 are the same direction, and 1024 is the one opposite to it.
    const auto facing = [](std::int16_t yaw)
    {
        return [yaw](FSequenceRunFixture& f)
        {
            f.Slot(Self).TargetPoint = {100, 0, 0}; // the yaw toward it is -1024
            f.Slot(Self).Skeleton[0].Angles.Y = yaw;
        };
    };
    // In the group rows, group 0 accepts result kinds 0 and 1 but not 2, group 5 accepts 2, 3 and
    // 5 but not 4, and group 4 accepts 4 and 9. The mask 0x2C is objects 2, 3 and 5, and 0x14 is
    // objects 2 and 4.
    const std::vector<FBranchCase> cases = {
        {"jump", branch(Op::Jump), nullptr, true},
        {"set-up byte set", branch(Op::BranchIfSetUpByte), [](auto& f) { f.Objects.SetupByte = 2; }, true},
        {"set-up byte clear", branch(Op::BranchIfSetUpByte), nullptr, false},
        {"not skipping", branch(Op::BranchIfNotSkip), nullptr, true},
        {"skipping", branch(Op::BranchIfNotSkip), [](auto& f) { f.Slot(Self).Sequence.Skip = 1; }, false},
        {"a draw of the upper half", branch(Op::BranchRandom), [](auto& f) { *f.Objects.RandomSeed = 1; },
         true}, // 1 -> 0x41C67EA6
        {"a draw of the lower half", branch(Op::BranchRandom), [](auto& f) { *f.Objects.RandomSeed = 0; },
         false}, // 0 -> 12345
        {"the own slot occupied", branch(Op::BranchIfOccupied),
         [](auto& f) { f.Rules->SlotPresent[Self] = 1; }, true},
        {"another slot occupied", branch(Op::BranchIfOccupied),
         [](auto& f) { f.Rules->SlotPresent[Other] = 1; }, false},
        {"targets of group 0", branch(Op::BranchIfTargetsAre, 0), targets(0x30, {{4, 0}, {5, 1}}), true},
        {"a target outside group 0", branch(Op::BranchIfTargetsAre, 0), targets(0x30, {{4, 0}, {5, 2}}),
         false},
        {"targets of group 5", branch(Op::BranchIfTargetsAre, 5), targets(0x2C, {{2, 2}, {3, 3}, {5, 5}}),
         true},
        {"a target of group 4 is not of 5", branch(Op::BranchIfTargetsAre, 5), targets(0x04, {{2, 4}}),
         false},
        {"targets of group 4", branch(Op::BranchIfTargetsAre, 4), targets(0x14, {{2, 4}, {4, 9}}), true},
        {"no targets", branch(Op::BranchIfTargetsAre, 4), targets(0, {}), true},
        {"targets past 12 are not looked at", branch(Op::BranchIfTargetsAre, 4), targets(0xE000, {}), true},
        {"flagged targets in use", branch(Op::BranchIfTargetsAre, 8),
         [&](auto& f)
         {
             // 0x18 makes objects 3 and 4 the targets. Flags of 2 and 3 both hold bit 1, which is
             // the bit asked for; the other bit in the 3 does not matter.
             targets(0x18, {})(f);
             f.Slot(Self).HeaderFlags = 2;
             f.Slot(Other).HeaderFlags = 3;
         },
         true},
        {"a target without the flag", branch(Op::BranchIfTargetsAre, 8),
         [&](auto& f)
         {
             // Object 4 is still a target but keeps its flags at 0, and that one target is enough
             // to refuse the jump.
             targets(0x18, {})(f);
             f.Slot(Self).HeaderFlags = 2;
         },
         false},
        {"a flagged target not in use", branch(Op::BranchIfTargetsAre, 8), targets(0x40, {}), false},
        {"above 8 every target passes", branch(Op::BranchIfTargetsAre, 9), targets(0x40, {{6, 2}}), true},
        {"at the target", branch(Op::BranchIfAtTarget), nullptr, true},
        {"away from the target", branch(Op::BranchIfAtTarget),
         [](auto& f) { f.Slot(Self).TargetPoint.Z = -1; }, false},
        {"gear place taken", branch(Op::BranchIfGearPlaced),
         [](auto& f)
         {
             // An object in cell 2 has its gear place in cell 18. A count of 1 there means taken;
             // the next row leaves that count alone and expects no jump.
             f.Rules->Slots[Self].Cell = 2;
             f.Rules->PositionCells[18].Count = 1;
         },
         true},
        {"gear place free", branch(Op::BranchIfGearPlaced), [](auto& f) { f.Rules->Slots[Self].Cell = 2; },
         false},
        {"facing the target", branch(Op::BranchIfFacingTarget), facing(3072), true},
        {"facing it a turn on", branch(Op::BranchIfFacingTarget), facing(-1024), true},
        {"facing away", branch(Op::BranchIfFacingTarget), facing(1024), false},
    };
    for (const FBranchCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequenceRunFixture f;
        // The seed is tied to the objects before the setup, because the rows for the random branch
        // write through that pointer.
        std::uint32_t seed = 0;
        f.Objects.RandomSeed = &seed;
        // The objects keep just a pointer to the table, so it has to live until the run is over.
        const FArctangentTable arctangents = Support::MakeTestArctangentTable();
        f.Objects.ArctangentTable = &arctangents;
        FAsm code = c.Branch;
        // The branch takes 4 bytes. The first mark then ends on a halt at 8, the label stands at
        // 10 and the second mark ends on a halt at 14, which are the two positions checked below.
        code.Append(Marks(1)).Label("taken").Append(Marks(2));
        f.MakeSlot(Self, CasePack(f, code));
        f.MakeSlot(Other, f.Slot(Self).Motion);
        if (c.Setup)
            c.Setup(f);
        RunFromEntry(f, Self);
        EXPECT_EQ(f.Objects.Fault(), std::nullopt);
        EXPECT_EQ(f.Slot(Self).Sequence.ValueB, c.Taken ? 2 : 1);
        EXPECT_EQ(f.Where(Self), c.Taken ? 14 : 8);
    }
}

TEST(BattleFlowOps, TheRandomBranchDrawsOncePerExecutionAndFaultsWithoutASeed)
{
    FSequenceRunFixture f;
    FAsm code;
    // Both branches jump to the instruction right behind them, so the path is the same whether
    // they jump or not, and the number of draws does not depend on the numbers drawn.
    code.Op(Op::BranchRandom).To("second").Label("second").Op(Op::BranchRandom).To("third").Label("third");
    code.Append(Marks(1));
    FGearMotionPack* pack = CasePack(f, code);
    f.MakeSlot(Self, pack);
    std::uint32_t seed = 7;
    f.Objects.RandomSeed = &seed;
    f.Start(Self);
    // Two steps of the generator from 7, in unsigned arithmetic that wraps at 32 bits. A draw left
    // out or made twice would end on another seed.
    std::uint32_t expected = 7;
    for (int draw = 0; draw < 2; ++draw)
        expected = expected * 1103515245u + 12345u;
    EXPECT_EQ(seed, expected);
    EXPECT_EQ(f.Slot(Self).Sequence.ValueB, 1);

    // The same code without a seed: the first branch reports the fault and the run stops on it, so
    // neither the second branch nor the mark is reached.
    FSequenceRunFixture g;
    g.MakeSlot(Self, CasePack(g, code));
    g.Start(Self);
    EXPECT_EQ(g.Objects.Fault(), ObjectsFault("the battle's objects have no random numbers to draw"));
    EXPECT_EQ(g.Slot(Self).Sequence.ValueB, 0); // the run stopped after the first
    EXPECT_EQ(g.Where(Self), 0);
}

// The loop start is at 0, the yield at 4 and the loop end at 6, so a run that yields parks at 6.
// The loop end adds one to the counter and goes back to the body while the counter is below 3. The
// third increase falls through to the mark at 10 and the halt at 14.
TEST(BattleFlowOps, ALoopOfCount3RunsItsBodyThriceWithItsCounterInThePackSharedByItsObjects)
{
    FSequenceRunFixture f;
    FAsm code;
    code.Label("loop").Op(Op::LoopStart, 3, {0x7777}).Op(Op::YieldTellShow).Op(Op::LoopEnd).To("loop");
    code.Append(Marks(5));
    FGearMotionPack* pack = CasePack(f, code);
    f.MakeSlot(Self, pack);
    f.MakeSlot(Other, pack);
    // The counter is the loop start's own operand word, 2 bytes into the sequence, so it lies in
    // the motion pack and not in the object. The 0x7777 assembled there shows that the loop start
    // clears it.
    const FSequenceReader counter = OffsetReader(Support::SequenceEntry(pack, 0), 2);
    const auto counterWord = [&] { return ReadSequenceU16(f.Objects, counter); };

    // A start runs the sequence at once: the counter goes from 0x7777 to 0, the body yields, and
    // the reader is left on the loop end.
    f.Start(Self); // the loop start clears the counter; the body yields
    EXPECT_EQ(counterWord(), 0);
    EXPECT_EQ(f.Where(Self), 6);
    f.Run(Self);
    EXPECT_EQ(counterWord(), 1);
    EXPECT_EQ(f.Where(Self), 6);
    f.Run(Self);
    EXPECT_EQ(counterWord(), 2);
    f.Run(Self);
    EXPECT_EQ(counterWord(), 3);
    EXPECT_EQ(f.Slot(Self).Sequence.ValueB, 5);
    // One call from the start's run and one from each of the two jumps back; the last run leaves
    // the loop without another pass.
    EXPECT_EQ(f.Host.CallsOf(10).size(), 3u);

    // Another object on the model that starts the loop clears the same counter: one more pass.
    f.Start(Self);
    f.Run(Self);
    EXPECT_EQ(counterWord(), 1);
    // Object 4 runs the same loop start, which sets the shared word from 1 back to 0 while object
    // 3 is still inside its loop.
    f.Start(Other);
    EXPECT_EQ(counterWord(), 0);
    // These two runs bring the counter to 1 and 2 again, where without the other object the second
    // of them would have left the loop. It takes the third run to reach 3.
    f.Run(Self);
    f.Run(Self);
    EXPECT_EQ(counterWord(), 2);
    EXPECT_EQ(f.Where(Self), 6);
    f.Run(Self);
    EXPECT_EQ(counterWord(), 3);
    EXPECT_EQ(f.Where(Self), 14);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
}

// The loop end does not need a loop start at its target: here it finds a no-op whose second byte,
// 2, serves as the count and whose operand word serves as the counter.
TEST(BattleFlowOps, ALoopEndReadsItsCounterAsSigned16Bits)
{
    struct FCase
    {
        // The counter as it stands in the pack before the loop end runs, and below it the word
        // expected afterwards.
        std::uint16_t Counter;
        std::uint16_t Written;
        std::int64_t Stop;
    };
    // A counter of 0x8000 grows to -32767, below the count of 2: the body after the counter runs again. A
    // counter of 1 grows to the count: the run goes on after the loop end.
    const FCase cases[] = {{0x8000, 0x8001, 14}, {1, 2, 8}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Counter);
        FSequenceRunFixture f;
        FAsm code;
        // The loop end is at 0, its fall-through mark at 4 with a halt at 8, and the label at 10.
        // The count is then byte 11, the counter the word at 12, and the body begins at 14 with a
        // halt of its own.
        code.Op(Op::LoopEnd).To("start").Append(Marks(9));
        code.Label("start").Op(Op::NoOp, 2).Word(c.Counter).Op(Op::Halt);
        f.MakeSlot(Self, CasePack(f, code));
        RunFromEntry(f, Self);
        EXPECT_EQ(f.Objects.Fault(), std::nullopt);
        EXPECT_EQ(f.Where(Self), c.Stop);
        EXPECT_EQ(
            ReadSequenceU16(f.Objects, OffsetReader(Support::SequenceEntry(f.Slot(Self).Motion, 0), 12)),
            c.Written);
    }
}

// --- Setters and arming ------------------------------------------------------------------------------------

TEST(BattleFlowOps, SettersStoreTheirOperandsAndGoOnAfterThem)
{
    // The reference in the return type is needed: with a deduced type the lambda would give back a
    // copy, and what a setup stores in it would be lost.
    const auto state = [](FSequenceRunFixture& f) -> FObjectSequenceState& { return f.Slot(Self).Sequence; };
    // For visibility and acting just bit 0 of the operand byte counts: 2 means off and 3 means on.
    // Operand words become signed in header flags, value B and the stored targets (0x8001 reads as
    // -32767), while the objects' value stays unsigned.
    const std::vector<FFlowCase> cases = {
        {"invisible", FAsm().Op(Op::SetVisible, 2), nullptr,
         [](auto& f) { EXPECT_EQ(f.Slot(Self).Animated, 0); }},
        {"visible", FAsm().Op(Op::SetVisible, 3), [](auto& f) { f.Slot(Self).Animated = 0; },
         [](auto& f) { EXPECT_EQ(f.Slot(Self).Animated, 1); }},
        {"header flags", FAsm().Op(Op::SetHeaderFlags, 0, {-2}), nullptr,
         [](auto& f) { EXPECT_EQ(f.Slot(Self).HeaderFlags, -2); }},
        {"value B", FAsm().Op(Op::SetValueB, 0, {0x8001}), nullptr,
         [&](auto& f) { EXPECT_EQ(state(f).ValueB, -32767); }},
        {"acting", FAsm().Op(Op::SetActing, 3), nullptr, [&](auto& f) { EXPECT_EQ(state(f).Acting, 1); }},
        {"not acting", FAsm().Op(Op::SetActing, 2), [&](auto& f) { state(f).Acting = 1; },
         [&](auto& f) { EXPECT_EQ(state(f).Acting, 0); }},
        {"store the targets", FAsm().Op(Op::StoreTargets, 1),
         [](auto& f) { f.Objects.StagePulse.PerformValue = 0x8024; },
         [&](auto& f) { EXPECT_EQ(state(f).StoredTargetMask, static_cast<std::int16_t>(0x8024)); }},
        {"store none", FAsm().Op(Op::StoreTargets, 0),
         [](auto& f) { f.Objects.StagePulse.PerformValue = 0x24; },
         [&](auto& f) { EXPECT_EQ(state(f).StoredTargetMask, -1); }},
        {"the objects' value", FAsm().Op(Op::SetObjectsValue, 0, {0x9234}), nullptr,
         [](auto& f) { EXPECT_EQ(f.Objects.StoredValue, 0x9234); }},
        {"not the objects' value with b set", FAsm().Op(Op::SetObjectsValue, 1, {0x1234}),
         [](auto& f) { f.Objects.StoredValue = 5; }, [](auto& f) { EXPECT_EQ(f.Objects.StoredValue, 5); }},
        {"arm the timer", FAsm().Op(Op::ArmTimerWait, 1, {9, -2}), [&](auto& f) { state(f).TimerCount = 3; },
         [&](auto& f)
         {
             // The second word is an offset from the instruction itself, which here is at 0, so -2
             // points in front of the sequence. Arming also clears the count of 3 left by the
             // setup.
             EXPECT_EQ(state(f).TimerWait, OffsetReader(Support::SequenceEntry(f.Slot(Self).Motion, 0), -2));
             EXPECT_EQ(state(f).TimerLimit, 9);
             EXPECT_EQ(state(f).TimerCount, 0);
         }},
        {"disarm the timer", FAsm().Op(Op::ArmTimerWait, 1, {9, 20}).Op(Op::ArmTimerWait, 0, {7, 20}),
         nullptr,
         [&](auto& f)
         {
             // An operand byte of 0 drops the place to go to but still stores the new limit, 7
             // instead of 9. The missing pack is what marks the timer as not armed.
             EXPECT_EQ(state(f).TimerWait.Pack, nullptr);
             EXPECT_EQ(state(f).TimerLimit, 7);
         }},
        {"arm the landing wait", FAsm().Op(Op::ArmLandingWait, 1, {6}), nullptr,
         [&](auto& f) {
             // The jump offset is again relative to the instruction, which stands at the
             // sequence's entry.
             EXPECT_EQ(state(f).LandingWait, OffsetReader(Support::SequenceEntry(f.Slot(Self).Motion, 0), 6));
         }},
        {"disarm the landing wait", FAsm().Op(Op::ArmLandingWait, 1, {6}).Op(Op::ArmLandingWait, 0, {6}),
         nullptr, [&](auto& f) { EXPECT_EQ(state(f).LandingWait.Pack, nullptr); }},
        {"no operation", FAsm().Op(Op::NoOp, 9), nullptr, nullptr},
    };
    RunCases(cases);
}

// Keeping the targets stores the current mask, so the comparison that follows holds and the reader
// is moved to the label at 8. Storing none leaves -1, which does not match, and the run falls
// through to the halt at 6.
TEST(BattleFlowOps, AYieldToAnotherPlaceWhileTheTargetsAreTheOnesKept)
{
    const std::vector<FFlowCase> cases = {
        {"the same targets",
         FAsm().Op(Op::StoreTargets, 1).Op(Op::YieldToIfSameTargets).To("there").Op(Op::Halt).Label("there"),
         nullptr, nullptr, "", 8},
        {"other targets",
         FAsm().Op(Op::StoreTargets, 0).Op(Op::YieldToIfSameTargets).To("there").Op(Op::Halt).Label("there"),
         nullptr, nullptr, "", 6},
    };
    RunCases(cases);
}

// --- Starts on other objects, clones, frees and switches ---------------------------------------------------

TEST(BattleFlowOps, StartOnStartsTheNamedObjectOfTheOwnerItNames)
{
    // The operand byte names the object to start; the word packs the owner whose pack is used and
    // the number of the sequence. As a name, 252 stands for the running object's own owner, and
    // 255 as the object to start stands for the first target.
    const std::vector<FFlowCase> cases = {
        {"its own owner", FAsm().Op(Op::StartOn, Other, {OperandBytes(255, 1)}), nullptr,
         [](auto& f)
         {
             // The start has run by the time it returns: the other object carries the mark and
             // stands on the halt of sequence 1, while the starting object's value B is untouched.
             EXPECT_EQ(f.Slot(Other).Sequence.ValueB, Ran1);
             EXPECT_EQ(f.Where(Other, 1), 4);
             EXPECT_EQ(f.Slot(Self).Sequence.ValueB, 0);
         }},
        {"an owner in use", FAsm().Op(Op::StartOn, Other, {OperandBytes(252, 2)}),
         [](auto& f)
         {
             // The owner has a pack with marks of its own, so 62 can come from nowhere but
             // sequence 2 of object 6. Had the started object's own pack been used, the mark would
             // be 22.
             f.Slot(Self).Sequence.OwnerNumber = 6;
             f.MakeSlot(6, f.AddPack({Marks(60), Marks(61), Marks(62)}));
         },
         [](auto& f) { EXPECT_EQ(f.Slot(Other).Sequence.ValueB, 62); }},
        {"a free owner", FAsm().Op(Op::StartOn, Other, {OperandBytes(6, 1)}), nullptr,
         [](auto& f) { EXPECT_EQ(f.Slot(Other).Sequence.Main.Pack, nullptr); }},
        {"an owner past the slots", FAsm().Op(Op::StartOn, Other, {OperandBytes(40, 1)}), nullptr,
         [](auto& f) { EXPECT_EQ(f.Slot(Other).Sequence.Main.Pack, nullptr); },
         "a sequence names slot 40, past the objects' slots", 0},
        {"the first target", FAsm().Op(Op::StartOn, 255, {OperandBytes(255, 2)}),
         [](auto& f) { f.Objects.StagePulse.PerformValue = 0x30; },
         [](auto& f) { EXPECT_EQ(f.Slot(Other).Sequence.ValueB, Ran2); }},
        {"objects past 12 are not started", FAsm().Op(Op::StartOn, 19, {OperandBytes(255, 1)}),
         [](auto& f) { f.MakeSlot(19, f.Slot(Self).Motion); },
         [](auto& f) { EXPECT_EQ(f.Slot(19).Sequence.Main.Pack, nullptr); }},
        {"a number past 31 names no object, though its bit is object 4's",
         FAsm().Op(Op::StartOn, Other + 32, {OperandBytes(255, 1)}), nullptr,
         [](auto& f) { EXPECT_EQ(f.Slot(Other).Sequence.Main.Pack, nullptr); }},
        {"no first target", FAsm().Op(Op::StartOn, 255, {OperandBytes(255, 1)}), nullptr,
         [](auto& f) { EXPECT_EQ(f.Slot(Other).Sequence.Main.Pack, nullptr); }},
        {"a start on the object itself while holding leaves the count as it was",
         FAsm().Op(Op::StartOn, Self, {OperandBytes(255, 2)}),
         [](auto& f) { f.Slot(Self).Sequence.HeldCount = 1; },
         [](auto& f)
         {
             // A count of 1 means holding with no entry yet. The start is written down as the
             // first entry and not run, yet the count is 1 again once the instruction is done.
             EXPECT_EQ(f.Slot(Self).Sequence.HeldCount, 1);
             EXPECT_EQ(f.Slot(Self).Sequence.HeldSequences[0], 2);
             EXPECT_EQ(f.Slot(Self).Sequence.ValueB, 0);
         }},
    };
    RunCases(cases);
}

// Started by the name 253, the object restarts at once even though it holds starts, and nothing is
// written to its held entries. The first run must then not store its own reader, or it would
// overwrite the place where the restarted sequence parked.
TEST(BattleFlowOps, StartOn253RestartsTheObjectUnheldAndTheRunStoresNoReader)
{
    FSequenceRunFixture f;
    FAsm code;
    code.Op(Op::StartOn, 253, {OperandBytes(255, 2)}).Append(Marks(99));
    FBattleObject& self = f.MakeSlot(Self, CasePack(f, code));
    // Holding with no entries; through this object's plain number the same start would have been
    // held.
    self.Sequence.HeldCount = 1;
    RunFromEntry(f, Self);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(self.Sequence.ValueB, Ran2); // the restart ran, and nothing after the start
    EXPECT_EQ(f.Where(Self, 2), 4);        // where the restarted sequence parked
    EXPECT_EQ(self.Sequence.HeldCount, 1);
    EXPECT_EQ(self.Sequence.HeldSequences[0], 0);
}

TEST(BattleFlowOps, AStartThatFreesTheStartingCloneLeavesItsFreedRecordAlone)
{
    // Clone 19 of object 3 holds starts, then starts sequence 1 on object 3; that sequence switches to the
    // clone (248 of object 3 is 19), ends its holding and frees it. The held count is not put back.
    FSequenceRunFixture f;
    // Run by the clone. The name 252 leads to object 3, which is the clone's owner, so the start
    // runs inside the clone's own run and returns into it.
    FAsm owner;
    owner.Op(Op::HoldStarts, 1).Op(Op::StartOn, 252, {OperandBytes(255, 1)}).Op(Op::Halt);
    // Run by object 3 while the clone's run is still waiting for its start to return. Ending the
    // hold sets the clone's count to 0 before the clone is freed.
    FAsm freesClone;
    freesClone.Op(Op::SwitchObject, 248).Op(Op::HoldStarts, 0).Op(Op::FreeSelf);
    FGearMotionPack* pack = f.AddPack({owner, freesClone});
    f.MakeSlot(Self, pack);
    // The reference stays usable after the clone is freed, because freeing leaves the slot's
    // record in place; the check of the count depends on that.
    FBattleObject& clone = f.MakeSlot(19, pack);
    clone.Sequence.OwnerNumber = Self;
    f.Start(19);
    EXPECT_FALSE(f.Objects.IsInUse(19));
    // A start puts the starter's count back when it returns, which would make it 1 here. It must
    // leave the count alone once the starter's slot is no longer in use.
    EXPECT_EQ(clone.Sequence.HeldCount, 0);
    EXPECT_EQ(f.Objects.Fault(), ObjectsFault("an object is freed while its sequence runs"));
}

// The operand word is the bone to take and the byte the sequence to start, with 255 for none. The
// clone of object 3 appears in slot 19.
TEST(BattleFlowOps, ACloneTakesTheBonesFromW1AndStartsSequenceB)
{
    const std::vector<FFlowCase> cases = {
        {"a clone that runs sequence 1", FAsm().Op(Op::Clone, 1, {1}), nullptr,
         [](auto& f)
         {
             // The bone is shown on exactly one of the two, the clone, and is hidden on the object
             // it came from. The slot is asserted first, since the checks that follow look inside
             // it.
             ASSERT_TRUE(f.Objects.IsInUse(19));
             EXPECT_EQ(f.Slot(19).Sequence.OwnerNumber, Self);
             EXPECT_EQ(f.Slot(19).Sequence.ValueB, Ran1);
             EXPECT_EQ(f.Slot(19).Skeleton[1].Shown, 1);
             EXPECT_EQ(f.Slot(Self).Skeleton[1].Shown, 0);
         }},
        {"a clone without a sequence", FAsm().Op(Op::Clone, 255, {2}), nullptr,
         [](auto& f)
         {
             // The clone exists and shows its bone, but it has no main reader, because no sequence
             // was started on it.
             ASSERT_TRUE(f.Objects.IsInUse(19));
             EXPECT_EQ(f.Slot(19).Sequence.Main.Pack, nullptr);
             EXPECT_EQ(f.Slot(19).Skeleton[2].Shown, 1);
         }},
        {"a clone that frees itself at once", FAsm().Op(Op::Clone, 3, {1}), nullptr,
         [](auto& f) { EXPECT_FALSE(f.Objects.IsInUse(19)); }},
        {"a bone the object lacks", FAsm().Op(Op::Clone, 1, {3}), nullptr, nullptr,
         "a sequence clones bone 3, which its object does not have", 0},
    };
    RunCases(cases);
}

// The clone runs the merge itself, with the sequence for its owner in the operand byte. Bones the
// clone shows are handed over, the clone's slot is freed, and the owner is started unless the byte
// is 255.
TEST(BattleFlowOps, AMergeShowsTheClonesBonesOnItsOwnerFreesItAndStartsTheOwner)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Sequence;
        bool OwnerInUse;
        // With two bones the owner lacks bone 2, which the clone shows, and the merge is refused.
        std::size_t OwnerBones;
        std::string Fault;
    };
    const FCase cases[] = {
        {"with a start", 1, true, 3, ""},
        {"without", 255, true, 3, ""},
        {"into a free owner", 1, false, 3, "a clone merges back into the empty slot 3"},
        {"showing a bone the owner lacks", 1, true, 2, "a clone shows bone 2 of an owner without it"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequenceRunFixture f;
        // The mark behind the merge must not be reached: whether the merge succeeds or is refused,
        // the clone's run ends there.
        FGearMotionPack* pack = CasePack(f, FAsm().Op(Op::MergeClone, c.Sequence).Append(Marks(99)));
        FBattleObject& owner = f.MakeSlot(Self, pack, c.OwnerBones);
        // The slot is filled first and then freed, so the clone still names object 3 as its owner
        // but finds the slot empty.
        if (!c.OwnerInUse)
            f.Objects.Slots[Self].Free();
        FBattleObject& clone = f.MakeSlot(19, pack, 3);
        clone.Sequence.OwnerNumber = Self;
        clone.Skeleton[0].Shown = 1;
        clone.Skeleton[1].Shown = 1;
        clone.Skeleton[2].Shown = 1;
        f.Start(19);
        EXPECT_EQ(f.Objects.Fault(), FaultOf(c.Fault));
        EXPECT_EQ(clone.Sequence.ValueB, 0); // the run ends at the merge
        // A refused merge keeps the clone in its slot; just a successful one frees it.
        EXPECT_EQ(f.Objects.IsInUse(19), !c.Fault.empty());
        if (!c.Fault.empty())
        {
            EXPECT_EQ(clone.Skeleton[2].Shown, 1);
            continue;
        }
        // Bone 0 takes no part in the merge: it stays shown on the clone and hidden on the owner,
        // while bones 1 and 2 change sides.
        EXPECT_EQ(clone.Skeleton[0].Shown, 1); // the root stays
        EXPECT_EQ(clone.Skeleton[1].Shown, 0);
        EXPECT_EQ(owner.Skeleton[0].Shown, 0);
        EXPECT_EQ(owner.Skeleton[1].Shown, 1);
        EXPECT_EQ(owner.Skeleton[2].Shown, 1);
        // With a sequence named, the owner has already run it when the merge is done; with 255 its
        // value B is still 0.
        EXPECT_EQ(owner.Sequence.ValueB, c.Sequence == 255 ? 0 : Ran1);
    }
}

// The expected stop of 0 is where the run began: a freed object gets no reader stored at the end
// of its run. The mark behind the instruction is not executed either.
TEST(BattleFlowOps, FreeSelfEndsTheRunWithoutAReader)
{
    const std::vector<FFlowCase> cases = {
        {"free", FAsm().Op(Op::FreeSelf).Append(Marks(7)), nullptr,
         [](auto& f)
         {
             EXPECT_FALSE(f.Objects.IsInUse(Self));
             EXPECT_EQ(f.Slot(Self).Sequence.ValueB, 0);
         },
         "", 0},
    };
    RunCases(cases);
}

// The switch changes which object the following instructions act on, and the reader is stored in
// that object at the end. A name for a free object is ignored, a number past the slots is a fault,
// and 253 leads back to the object that the run began with.
TEST(BattleFlowOps, SwitchObjectGoesOnWithTheObjectItNamesWhenInUse)
{
    const std::vector<FFlowCase> cases = {
        {"to an object in use", FAsm().Op(Op::SwitchObject, Other).Op(Op::SetValueB, 0, {5}), nullptr,
         [](auto& f)
         {
             // The switch takes 2 bytes and the setter 4, so the sequence stops at 6. That place
             // is kept in the other object, and the first one still has the reader it began with,
             // at 0.
             EXPECT_EQ(f.Slot(Other).Sequence.ValueB, 5);
             EXPECT_EQ(f.Slot(Self).Sequence.ValueB, 0);
             EXPECT_EQ(f.Where(Other), 6); // the switched-to object carries the sequence on
         },
         "", 0},
        {"to a free object", FAsm().Op(Op::SwitchObject, 6).Op(Op::SetValueB, 0, {5}), nullptr,
         [](auto& f) { EXPECT_EQ(f.Slot(Self).Sequence.ValueB, 5); }},
        {"back to the first",
         FAsm().Op(Op::SwitchObject, Other).Op(Op::SwitchObject, 253).Op(Op::SetValueB, 0, {5}), nullptr,
         [](auto& f) { EXPECT_EQ(f.Slot(Self).Sequence.ValueB, 5); }},
        {"past the slots", FAsm().Op(Op::SwitchObject, 40), nullptr, nullptr,
         "a sequence names slot 40, past the objects' slots", 0},
        {"after the first is freed",
         FAsm()
             .Op(Op::SwitchObject, Other)
             .Op(Op::StartOn, Self, {OperandBytes(255, 3)})
             .Op(Op::SwitchObject, 253),
         nullptr, [](auto& f) { EXPECT_FALSE(f.Objects.IsInUse(Self)); },
         "a sequence switches objects after its first is freed", Unchecked},
    };
    RunCases(cases);
}

// --- Held starts -------------------------------------------------------------------------------------------

TEST(BattleFlowOps, HoldStartsHoldsDropsAndReleases)
{
    // The held count is the number of entries plus one, so 0 means not holding and 3 means two
    // entries. The operand byte 0 drops the entries, 2 releases them, and other values begin to
    // hold.
    struct FCase
    {
        const char* Name;
        std::uint8_t Count;
        std::uint8_t B;
        std::uint8_t CountAfter;
        bool FirstRan;  // the held start of sequence 1
        bool SecondRan; // of sequence 2
        // A release that starts at least one entry ends the run that asked for it, because the
        // started sequence has taken the object over. With nothing to start, the run simply goes
        // on.
        bool Aborted;
    };
    // Beginning to hold takes the operand as the new count, up to 5, but does not disturb a hold
    // already under way: a count of 3 stays 3 and its entries stay valid.
    const FCase cases[] = {
        {"hold", 0, 1, 1, false, false, false},
        {"hold again with none held", 1, 1, 1, false, false, false},
        {"hold again with entries leaves them held", 3, 1, 3, false, false, false},
        {"stop holding drops the entries", 3, 0, 0, false, false, false},
        {"release two", 3, 2, 0, true, true, true},
        {"release one", 2, 2, 0, true, false, true},
        {"release while holding none", 1, 2, 0, false, false, false},
        {"release while not holding", 0, 2, 0, false, false, false},
        {"a count past 5 is kept as 5", 0, 9, 5, false, false, false},
        {"a count of 3 is kept", 0, 3, 3, false, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSequenceRunFixture f;
        FAsm code;
        // The setter behind the instruction tells whether the run went on after it.
        code.Op(Op::HoldStarts, c.B).Op(Op::SetActing, 1).Op(Op::Halt);
        FAsm first;
        // The first held sequence leaves its trace in the header flags and the second in value B,
        // so the second start does not wipe out the evidence of the first.
        first.Op(Op::SetHeaderFlags, 0, {5}).Op(Op::Halt);
        FBattleObject& self = f.MakeSlot(Self, f.AddPack({code, first, Marks(Ran2)}));
        self.Sequence.HeldCount = c.Count;
        // Owners are filled for all four entries, so the count alone decides how many of them are
        // started.
        self.Sequence.HeldOwners = {Self, Self, Self, Self};
        self.Sequence.HeldSequences = {1, 2, 0, 0};
        RunFromEntry(f, Self);
        EXPECT_EQ(f.Objects.Fault(), std::nullopt);
        EXPECT_EQ(self.Sequence.HeldCount, c.CountAfter);
        EXPECT_EQ(self.HeaderFlags, c.FirstRan ? 5 : 0);
        EXPECT_EQ(self.Sequence.ValueB, c.SecondRan ? Ran2 : 0);
        EXPECT_EQ(self.Sequence.Acting, c.Aborted ? 0 : 1);
    }
}

TEST(BattleFlowOps, AHoldCountPastFiveCountsAsFiveWhenStartsAreHeldAndReleased)
{
    // Hold 9 (kept as 5), hold a start on the object itself (the fourth entry), then release: the four
    // entries start in order (the three never written start nothing, for their owner 0 is free) and the run
    // ends.
    FSequenceRunFixture f;
    // A count of 5 stands for four entries, which is as many as there are, so the start held next
    // goes into the last of them, index 3, and does not run past the array.
    FAsm code;
    code.Op(Op::HoldStarts, 9).Op(Op::StartOn, Self, {OperandBytes(255, 1)});
    code.Op(Op::HoldStarts, 2).Append(Marks(99));
    FBattleObject& self = f.MakeSlot(Self, CasePack(f, code));
    f.Start(Self);
    EXPECT_EQ(f.Objects.Fault(), std::nullopt);
    EXPECT_EQ(self.Sequence.HeldCount, 0);
    // Releasing sets the count to 0 but leaves the entries as they were, so the array still shows
    // where the start was stored.
    EXPECT_EQ(self.Sequence.HeldSequences, (std::array<std::uint8_t, 4>{0, 0, 0, 1}));
    EXPECT_EQ(self.Sequence.ValueB, Ran1);
    // The object stands on the halt of sequence 1: the mark of 99 behind the release was not
    // reached.
    EXPECT_EQ(f.Where(Self, 1), 4);
}

TEST(BattleFlowOps, ReleaseIfHeldReleasesWhenAnEntryStartsSequenceB)
{
    const auto holding = [](FSequenceRunFixture& f)
    {
        // A count of 2 means that just the first entry, sequence 2, is held. The entries behind it
        // name sequence 1 on purpose, so that a search past the count would find a false match.
        FObjectSequenceState& state = f.Slot(Self).Sequence;
        state.HeldCount = 2;
        state.HeldOwners = {Self, Self, Self, Self};
        state.HeldSequences = {2, 1, 1, 1};
    };
    const std::vector<FFlowCase> cases = {
        {"held", FAsm().Op(Op::ReleaseIfHeld, 2).Op(Op::SetActing, 1), holding,
         [](auto& f)
         {
             // The release ran sequence 2 and ended the run, so the setter behind it had no
             // effect. The reader is then in sequence 2, which is why this row does not check its
             // position.
             EXPECT_EQ(f.Slot(Self).Sequence.ValueB, Ran2);
             EXPECT_EQ(f.Slot(Self).Sequence.HeldCount, 0);
             EXPECT_EQ(f.Slot(Self).Sequence.Acting, 0);
         },
         "", Unchecked},
        {"an entry past the count", FAsm().Op(Op::ReleaseIfHeld, 1), holding,
         [](auto& f) { EXPECT_EQ(f.Slot(Self).Sequence.HeldCount, 2); }},
        {"not holding", FAsm().Op(Op::ReleaseIfHeld, 0), nullptr, nullptr},
    };
    RunCases(cases);
}

// --- The show
// ------------------------------------------------------------------------------------------------

TEST(BattleFlowOps, TheShowIsSignalledAskedAndToldThroughTheHost)
{
    // The signal that the show is waiting for, set by hand; the signalling opcodes act on it and
    // clear it.
    const auto pending = [](FSequenceRunFixture& f) { f.Slot(Self).Sequence.PendingSignal = 1; };
    // The recording host numbers its calls. This counts the calls made under one number, which is
    // how the rows below tell a notice from a handshake.
    const auto calls = [](FSequenceRunFixture& f, std::int32_t slot) { return f.Host.CallsOf(slot).size(); };
    // The rows follow three kinds of exchange: the signal, which waits for an idle show, the
    // yields that ask or tell the show something, and the request to free the special model. The
    // last rows take the host away and expect a fault with the reader still on the instruction.
    const std::vector<FFlowCase> cases = {
        {"signal or notify without a signal notifies at the yield", FAsm().Op(Op::SignalOrNotify), nullptr,
         [&](auto& f)
         {
             // Without a pending signal, this opcode sends the plain notice, call 6, while the
             // opcode of the next row sends nothing.
             EXPECT_EQ(calls(f, 6), 1u);
             EXPECT_EQ(calls(f, 3), 0u);
         }},
        {"signal without a signal", FAsm().Op(Op::Signal), nullptr,
         [&](auto& f)
         {
             EXPECT_EQ(calls(f, 6), 0u);
             EXPECT_EQ(calls(f, 3), 0u);
         }},
        {"the handshake", FAsm().Op(Op::SignalOrNotify), pending,
         [&](auto& f)
         {
             // Calls 4 and 5 make up the handshake, the latter with the number of the object. It
             // takes the place of the plain notice, and the signal is used up by it.
             EXPECT_EQ(calls(f, 4), 1u);
             ASSERT_EQ(calls(f, 5), 1u);
             EXPECT_EQ(f.Host.CallsOf(5)[0].Args, (std::vector<std::int64_t>{Self}));
             EXPECT_EQ(calls(f, 6), 0u);
             EXPECT_EQ(f.Slot(Self).Sequence.PendingSignal, 0);
         }},
        {"the handshake waits while the show is busy", FAsm().Op(Op::Signal),
         [&](auto& f)
         {
             // Both conditions are needed for the wait: the signal gives the object something to
             // hand over, and the busy show keeps it from doing so.
             pending(f);
             f.Host.ActiveTasks = true;
         },
         [&](auto& f)
         {
             // The first run did nothing but wait, so the signal is still there. Once the show is
             // idle, the next run completes the handshake and moves past the 2-byte instruction.
             EXPECT_EQ(calls(f, 4), 0u);
             EXPECT_EQ(f.Slot(Self).Sequence.PendingSignal, 1);
             f.Host.ActiveTasks = false;
             f.Run(Self);
             EXPECT_EQ(calls(f, 5), 1u);
             EXPECT_EQ(f.Where(Self), 2);
         },
         "", 0},
        {"ask the show: done", FAsm().Op(Op::YieldAskShow), nullptr,
         [&](auto& f) { EXPECT_EQ(calls(f, 11), 1u); }, "", 2},
        {"ask the show: not yet", FAsm().Op(Op::YieldAskShow),
         [](auto& f) { f.Host.PendingEffectDone = false; }, nullptr, "", 0},
        {"tell the show", FAsm().Op(Op::SetObjectsValue, 0, {0x1234}).Op(Op::YieldTellShow), nullptr,
         [&](auto& f)
         {
             // The value told to the show is the one that the instruction before stored for the
             // objects as a whole, not an operand of the yield.
             ASSERT_EQ(calls(f, 10), 1u);
             EXPECT_EQ(f.Host.CallsOf(10)[0].Args, (std::vector<std::int64_t>{0x1234}));
         },
         "", 6},
        {"the show frees the special model", FAsm().Op(Op::AskShowFree).Append(Marks(8)),
         [](auto& f)
         {
             // The slot has to be in use before the run, so that the check can tell a freed model
             // from one that was never there.
             f.MakeSlot(SpecialModelSlot, f.Slot(Self).Motion);
             f.Host.SignalAnswer = true;
         },
         [&](auto& f)
         {
             // The answer frees the special model, not the object that asked. The asking run ends
             // on its instruction, so the mark is not set and the reader stays at 0.
             EXPECT_EQ(calls(f, 12), 1u);
             EXPECT_FALSE(f.Objects.IsInUse(SpecialModelSlot));
             EXPECT_EQ(f.Slot(Self).Sequence.ValueB, 0);
         },
         "", 0},
        {"the show keeps it, and the run ends", FAsm().Op(Op::AskShowFree).Append(Marks(8)),
         [](auto& f) { f.MakeSlot(SpecialModelSlot, f.Slot(Self).Motion); },
         [&](auto& f)
         {
             // A refusal leaves the model in place and still ends the run; the object would ask
             // again from the same instruction on its next run.
             EXPECT_TRUE(f.Objects.IsInUse(SpecialModelSlot));
             EXPECT_EQ(f.Slot(Self).Sequence.ValueB, 0);
         },
         "", 0},
        {"wait for the show without the host", FAsm().Op(Op::WaitShowIdle),
         [](auto& f) { f.Objects.Host = nullptr; }, nullptr, "object 3 waits for the show without the host",
         0},
        {"signal without the host", FAsm().Op(Op::Signal),
         [&](auto& f)
         {
             // The pending signal is set so that the instruction has something to tell the show,
             // which is the step that needs the host.
             pending(f);
             f.Objects.Host = nullptr;
         },
         nullptr, "object 3 signals the show without the host", 0},
        {"ask without the host", FAsm().Op(Op::YieldAskShow), [](auto& f) { f.Objects.Host = nullptr; },
         nullptr, "object 3 asks the show for its effect without the host", 0},
    };
    RunCases(cases);
}

} // namespace
} // namespace Varnoth
