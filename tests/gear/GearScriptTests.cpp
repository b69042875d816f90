// The gear script interpreter: its table, where runs stop and resume, starts and held starts, switches,
// freeing, the bounds on runaway scripts and the slots' root motion.
#include "core/gear/GearModels.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/SequenceSharedOps.h"
#include "tests/support/gear/GearSlotInstaller.h"
#include "tests/support/gear/SequenceAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

using FAsm = Test::FSequenceAssembler;
using Test::FGearScriptFixture;
using Test::OperandBytes;
namespace Op = Test::SequenceOpcode;

// The module puts this prefix before its fault messages. Tests that compare a whole message go
// through here, so a change of prefix needs changing in one place only.
std::string Fault(const std::string& message)
{
    return "the gears' models: " + message;
}

// A script that adds `amount` to the distance threshold, so that tests see which code ran.
FAsm& Mark(FAsm& code, std::int32_t amount)
{
    // The instruction takes four bytes: opcode, operand byte and one operand word. The offsets
    // that tests expect from `Where` are counted with that size. A start leaves the threshold
    // alone, so marks from several starts on one slot add up.
    return code.Op(Op::AddDistanceRaw, 0, {amount});
}

// Handlers are compared by address, so a row that points at another function with the same effect
// still fails.
TEST(GearScriptTable, EveryOpcodeButZeroHasOneHandlerFromItsFamily)
{
    FGearScriptTable table;
    BuildGearScriptTable(table);
    EXPECT_TRUE(table.Misassigned.empty());
    EXPECT_FALSE(table.Filled.test(0));
    // Together with the check that zero is empty, this count proves that every other slot is
    // filled, without naming each opcode.
    EXPECT_EQ(table.Filled.count(), GearScriptOpcodeSlots - 1);
    // An opcode is one byte of a script word, so a script can hold numbers that have no handler.
    // The lookup has to answer null for them, up to 255.
    EXPECT_EQ(table.At(113), nullptr);
    EXPECT_EQ(table.At(255), nullptr);

    // Each family fills a table of its own here. An opcode that moved from one family to another
    // would leave the total of the joint table unchanged, but it changes two of these counts.
    const struct
    {
        void (*Add)(FGearScriptTable&);
        std::size_t Slots;
    } families[] = {
        {&AddGearAnimationOps, 18}, {&AddGearFlowOps, 33}, {&AddGearMotionOps, 26}, {&AddGearExtraOps, 6}};
    for (const auto& family : families)
    {
        FGearScriptTable alone;
        family.Add(alone);
        EXPECT_EQ(alone.Filled.count(), family.Slots);
        EXPECT_TRUE(alone.Misassigned.empty());
    }

    for (const std::uint8_t opcode : DoNothingOpcodeList)
        EXPECT_EQ(table.At(opcode), &SequenceOps::NoOp) << int{opcode};
    const struct
    {
        std::uint8_t Opcode;
        FSequenceHandler Handler;
    } shared[] = {{10, &SequenceOps::StopBoneTracks},
                  {11, &SequenceOps::ResetBones},
                  {13, &SequenceOps::StopBoneRotation},
                  {14, &SequenceOps::StopBoneTranslation},
                  {32, &SequenceOps::WaitTracksDone},
                  {33, &SequenceOps::WaitKeyDone},
                  {48, &SequenceOps::LoopStart},
                  {66, &SequenceOps::TurnToTarget},
                  {67, &SequenceOps::YawToTarget},
                  {108, &SequenceOps::NoOp},
                  {2, &SequenceOps::NoOp},
                  {3, &SequenceOps::NoOp}};
    for (const auto& row : shared)
        EXPECT_EQ(table.At(row.Opcode), row.Handler) << int{row.Opcode};

    // The shared table must hold the same handlers as one built afresh, so what is checked above
    // on the local table also holds for the one that `GetGearScriptTable` hands out.
    EXPECT_EQ(GetGearScriptTable().Handlers, table.Handlers);
}

TEST(GearScriptTableThreads, ThreadsShareTheProcessWideTable)
{
    // Each thread runs a script of a module of its own; whichever comes first builds the table, once.
    std::vector<std::int16_t> thresholds(8);
    // The vector has its full size before the first thread starts and each thread writes only its
    // own element, so no lock is needed. Growing it while threads run would move the elements
    // under them.
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < thresholds.size(); ++t)
        threads.emplace_back(
            [&thresholds, t]
            {
                FGearScriptFixture f;
                FAsm code;
                // The start runs the first mark and stops at the wait. Each of the 50 runs below
                // passes the wait, jumps back and marks once more, which gives 1 + 50 = 51.
                Mark(code.Label("again"), 1).Op(Op::WaitFrames, 0, {1}).Op(Op::Jump).To("again");
                // A failed install leaves this thread's threshold at 0, and the comparison with 51
                // after the joins reports it.
                if (f.Install(0, {code}) == nullptr)
                    return;
                f.Gears.StartScript(0, 0, 0);
                for (int frame = 0; frame < 50; ++frame)
                    f.Gears.RunScript(0, 0, 1);
                thresholds[t] = f.Gears.Slot(0)->DistanceThreshold;
            });
    // The thresholds may be read only after the joins, which also order the threads' writes before
    // the reads.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::int16_t threshold : thresholds)
        EXPECT_EQ(threshold, 51);
}

TEST(GearScript, OpcodeZeroAndTheBattleOnlyNumbersParkTheScriptAtTheirWord)
{
    // The opcode is the low byte of the word and the high byte is its operand. So 0x1200 is opcode
    // 0 with operand 0x12, and 0x3471 is opcode 0x71, which is 113, with operand 0x34.
    for (const std::uint16_t word : {0x0000, 0x1200, 113, 114, 115, 116, 117, 0x3471, 0x00FF})
    {
        FGearScriptFixture f;
        FAsm code;
        Mark(code, 1).Word(word);
        Mark(code, 10);
        ASSERT_NE(f.Install(0, {code}), nullptr);
        f.Gears.StartScript(0, 0, 0);
        for (int run = 0; run < 3; ++run)
            f.Gears.RunScript(0, 0, 1);
        // The first mark fills bytes 0 to 3, so the unhandled word is at 4. The start and the
        // three runs after it all stop there: the mark of 10 never runs, and parking is not a
        // fault.
        EXPECT_EQ(f.Where(0), 4) << word;
        EXPECT_EQ(f.Gears.Slot(0)->DistanceThreshold, 1) << word;
        EXPECT_EQ(f.Gears.Fault(), std::nullopt) << word;
    }
}

TEST(GearScript, RowsThatDoNothingSkipNoOperandWords)
{
    // The word after such an opcode runs as the next instruction, whatever operands the battle form has.
    std::vector<std::uint8_t> rows(DoNothingOpcodeList.begin(), DoNothingOpcodeList.end());
    rows.insert(rows.end(), {2, 3, 108, 74});
    for (const std::uint8_t opcode : rows)
    {
        FGearScriptFixture f;
        FAsm code;
        // The instruction has no operand word, so the mark's opcode follows directly at byte 2. A
        // handler that skipped even one word would swallow that opcode and take the mark's amount,
        // 5, for the next instruction.
        code.Op(opcode, 0x21);
        Mark(code, 5).Op(Op::Halt);
        FGearModelSlot* slot = f.Install(0, {code});
        ASSERT_NE(slot, nullptr);
        // A track of the operand byte's key (which 9, releasing a key's tracks in battle, keeps) and a root
        // away from the target (which 74 with an operand other than 251 leaves there).
        const std::int16_t values[6] = {0, 0, 0, 100, 0, 0};
        f.Gears.StartBoneTrack(*slot, 1, 0, 0, 0x21, 0, values, 8);
        slot->Skeleton[0].Translation = {70, 80, 90};
        slot->DistanceThreshold = 0;
        f.Gears.StartScript(0, 0, 0);
        // Two bytes for the row under test and four for the mark put the halt at 6, where the
        // reader stays.
        EXPECT_EQ(f.Where(0), 6) << int{opcode};
        EXPECT_EQ(slot->DistanceThreshold, 5) << int{opcode};
        EXPECT_NE(slot->Skeleton[1].RotationTrack, NoTrack) << int{opcode};
        EXPECT_EQ(slot->Skeleton[0].Translation, (FLongVector{70, 80, 90})) << int{opcode};
        EXPECT_EQ(f.Gears.Fault(), std::nullopt) << int{opcode};
    }
}

TEST(GearScript, BranchesOnTheBattlesStateNeverJump)
{
    // The jump is the control row: it shows that the label can be reached and what a taken branch
    // looks like. Falling through marks 5 and halts at 4 + 4 = 8. Jumping lands at 10, marks 100
    // and halts at 14.
    const struct
    {
        std::uint8_t Opcode;
        std::int16_t Threshold;
        std::int64_t Where;
    } cases[] = {{Op::BranchIfSetUpByte, 5, 8},
                 {Op::BranchIfNotSkip, 5, 8},
                 {Op::BranchIfOccupied, 5, 8},
                 {Op::Jump, 100, 14}};
    for (const auto& c : cases)
    {
        FGearScriptFixture f;
        FAsm code;
        code.Op(c.Opcode, 0xFF).To("away");
        Mark(code, 5).Op(Op::Halt).Label("away");
        Mark(code, 100).Op(Op::Halt);
        ASSERT_NE(f.Install(0, {code}), nullptr);
        f.Gears.StartScript(0, 0, 0);
        EXPECT_EQ(f.Gears.Slot(0)->DistanceThreshold, c.Threshold) << int{c.Opcode};
        EXPECT_EQ(f.Where(0), c.Where) << int{c.Opcode};
    }
}

TEST(GearScript, WaitsOnEventBitsNeverPassTheRunThatStartsTheScript)
{
    // `Passing` and `Holding` are the event bits handed to a run. The two loop rows swap their
    // words: 0x400 passes the wait for any key but not the one for key 2, and 0x004 does the
    // reverse.
    const struct
    {
        const char* Name;
        FAsm Wait;
        std::int32_t Passing;
        std::int32_t Holding;
    } cases[] = {
        {"frames", FAsm().Op(Op::WaitFrames, 0, {0}), 0, -1},
        {"tracks", FAsm().Op(Op::WaitTracksDone), 0x200, 0x100},
        {"key", FAsm().Op(Op::WaitKeyDone, 3), 0x102, 0x001},
        {"loops of any key", FAsm().Op(Op::WaitLoops, 255, {1}), 0x400, 0x004},
        {"loops of a key", FAsm().Op(Op::WaitLoops, 2, {1}), 0x004, 0x400},
    };
    for (const auto& c : cases)
    {
        FGearScriptFixture f;
        // The row is const and `Mark` appends to the assembler it is given, so the test extends a
        // copy.
        FAsm code = c.Wait;
        Mark(code, 1).Op(Op::Halt);
        ASSERT_NE(f.Install(0, {code}), nullptr);
        f.Gears.StartScript(0, 0, 0); // event bits -1, even where the condition would hold
        EXPECT_EQ(f.Where(0), 0) << c.Name;
        // Here -1 says that the row has no holding bits. A wait of 0 frames does not look at them
        // and passes on the first run after the start.
        if (c.Holding != -1)
        {
            f.Gears.RunScript(0, c.Holding, 1);
            EXPECT_EQ(f.Where(0), 0) << c.Name;
        }
        f.Gears.RunScript(0, c.Passing, 1);
        EXPECT_EQ(f.Gears.Slot(0)->DistanceThreshold, 1) << c.Name;
    }
}

// The layout is a wait at 0, a mark at 4, a wait at 8, a mark at 12 and the halt at 16.
TEST(GearScript, WaitFramesCountsTheRunsFramesAndUsesThemUp)
{
    FGearScriptFixture f;
    FAsm code;
    code.Op(Op::WaitFrames, 0, {3});
    Mark(code, 1).Op(Op::WaitFrames, 0, {1});
    Mark(code, 10).Op(Op::Halt);
    ASSERT_NE(f.Install(0, {code}), nullptr);
    const FGearModelSlot& slot = *f.Gears.Slot(0);
    f.Gears.StartScript(0, 0, 0);
    f.Gears.RunScript(0, 0, 2);
    // While a wait holds, the slot keeps the frames counted so far and the reader stays on the
    // wait's own opcode, so the next run executes the same wait again with a higher count.
    EXPECT_EQ(slot.WaitFrames, 2);
    EXPECT_EQ(f.Where(0), 0);
    f.Gears.RunScript(0, 0, 2); // 4 frames pass 3; the second wait gets none of them
    EXPECT_EQ(slot.DistanceThreshold, 1);
    // If the frame left over from 4 - 3 were carried on, the second wait of 1 frame would already
    // have passed, and the threshold would be 11 a run too early.
    EXPECT_EQ(f.Where(0), 8);
    f.Gears.RunScript(0, 0, 1);
    EXPECT_EQ(slot.DistanceThreshold, 11);
}

// `LoopEnd` raises the counter word inside the `LoopStart` it points to. Below the count it goes
// on behind that instruction, not through it, as running `LoopStart` again would set the counter
// back to 0 and the loop would never end.
TEST(GearScript, ALoopRewritesItsCounterInThePackOnEveryPass)
{
    FGearScriptFixture f;
    FAsm code;
    // The counter starts as a value that no pass produces, so the 0 read after the start can only
    // have been written by `LoopStart`. A script started again therefore loops the full number of
    // times.
    code.Label("loop").Op(Op::LoopStart, 3, {0x7777});
    Mark(code, 1).Op(Op::WaitFrames, 0, {1}).Op(Op::LoopEnd).To("loop").Op(Op::Halt);
    ASSERT_NE(f.Install(0, {code}), nullptr);
    const FGearModelSlot& slot = *f.Gears.Slot(0);
    // The counter is the operand word of the script's first instruction, two bytes in, behind the
    // opcode and the count of 3.
    const std::uint32_t counter = *slot.Motion.ScriptOffset(0) + 2;
    // The word is stored low byte first. The lambda reads the pack anew on each call because the
    // script changes it between the checks.
    const auto counterWord = [&] { return slot.Motion.Bytes[counter] | slot.Motion.Bytes[counter + 1] << 8; };
    f.Gears.StartScript(0, 0, 0);
    EXPECT_EQ(counterWord(), 0);
    for (int pass = 1; pass <= 3; ++pass)
    {
        f.Gears.RunScript(0, 0, 1);
        EXPECT_EQ(counterWord(), pass);
    }
    EXPECT_EQ(slot.DistanceThreshold, 3); // the body ran three times
    // On the third pass the counter reaches 3 and the loop falls through. `LoopStart`, the mark,
    // the wait and `LoopEnd` take four bytes each, so the halt is at 16.
    EXPECT_EQ(f.Where(0), 16);
}

// Slot 0 holds starts, waits a frame, then releases them (91 with b); scripts 1 to 5 each add a digit to
// the distance threshold so that the starts that ran can be read off it.
struct FHeldStarts
{
    // The digits add up to 11111, and with the 20000 that marks the holding script going on past
    // its release the sum is 31111. That still fits the 16-bit threshold, so each combination of
    // runs reads off without overflow.
    explicit FHeldStarts(std::uint8_t release)
    {
        FAsm first;
        first.Op(Op::HoldStarts, 1).Op(Op::WaitFrames, 0, {1}).Op(Op::HoldStarts, release);
        Mark(first, 20000).Op(Op::Halt);
        std::vector<FAsm> scripts{first};
        for (const std::int32_t digit : {1, 10, 100, 1000, 10000})
        {
            FAsm script;
            Mark(script, digit).Op(Op::Halt);
            scripts.push_back(script);
        }
        Slot = F.Install(0, scripts);
    }

    FGearScriptFixture F;
    // This points into `F` and is null if the install failed. A constructor cannot use the
    // `ASSERT_` macros, so each test checks it before use.
    FGearModelSlot* Slot = nullptr;
};

TEST(GearScript, StartsOnAHoldingSlotAreHeldAndTheFifthOverwritesTheFourth)
{
    FHeldStarts held(2);
    ASSERT_NE(held.Slot, nullptr);
    held.F.Gears.StartScript(0, 0, 0);
    // The count is one more than the number of held starts: 1 means that the slot holds but has
    // nothing yet, and 0 that it does not hold at all.
    EXPECT_EQ(held.Slot->HeldCount, 1);
    for (std::int32_t script = 1; script <= 5; ++script)
        held.F.Gears.StartScript(0, 0, script);
    // One for holding and four entries make 5, the highest count that starts can bring about. From
    // there each further start goes into the last entry, so script 4 is lost to script 5.
    EXPECT_EQ(held.Slot->HeldCount, 5);
    EXPECT_EQ(held.Slot->HeldScripts, (std::array<std::uint8_t, 4>{1, 2, 3, 5}));
    EXPECT_EQ(held.Slot->DistanceThreshold, 0);

    held.F.Gears.RunScript(0, 0, 1); // 91 with 2 starts them in order; the releasing run ends there
    EXPECT_EQ(held.Slot->HeldCount, 0);
    // The sum is 1 + 10 + 100 + 10000. The missing 1000 is script 4, and the missing 20000 shows
    // that the holding script did not go on after its release.
    EXPECT_EQ(held.Slot->DistanceThreshold, 10111);
    // The last held start leaves its reader in the slot: script 5, halted behind its four-byte
    // mark.
    EXPECT_EQ(held.F.Where(0, 5), 4);
}

TEST(GearScript, HoldingAgainKeepsTheHeldStartsAndAReleaseOfNoneGoesOn)
{
    FHeldStarts again(1);
    ASSERT_NE(again.Slot, nullptr);
    again.F.Gears.StartScript(0, 0, 0);
    again.F.Gears.StartScript(0, 0, 2);
    again.F.Gears.RunScript(0, 0, 1);
    // Holding again does not set the count back to 1: it still stands for holding plus one held
    // start, and script 2 has not run.
    EXPECT_EQ(again.Slot->HeldCount, 2);
    EXPECT_EQ(again.Slot->HeldScripts[0], 2);
    EXPECT_EQ(again.Slot->DistanceThreshold, 20000);

    FHeldStarts none(2); // holding with nothing held: the count clears and the run carries on
    ASSERT_NE(none.Slot, nullptr);
    none.F.Gears.StartScript(0, 0, 0);
    none.F.Gears.RunScript(0, 0, 1);
    EXPECT_EQ(none.Slot->HeldCount, 0);
    EXPECT_EQ(none.Slot->DistanceThreshold, 20000);

    FHeldStarts dropped(0); // 91 with 0 drops what is held
    ASSERT_NE(dropped.Slot, nullptr);
    dropped.F.Gears.StartScript(0, 0, 0);
    dropped.F.Gears.StartScript(0, 0, 3);
    dropped.F.Gears.RunScript(0, 0, 1);
    EXPECT_EQ(dropped.Slot->HeldCount, 0);
    EXPECT_EQ(dropped.Slot->DistanceThreshold, 20000);
}

TEST(GearScript, ReleaseIfHeldStartsTheHeldScriptsOnlyWhenOneIsNamed)
{
    // Scripts 3 and 1 are held, in that order. Naming 3 finds a match and starts both, not just
    // the named one, for 100 + 100, and the releasing run ends before its own mark. Naming 4
    // matches nothing, so both stay held, the count stays 1 + 2 = 3 and the run goes on to mark 7.
    for (const std::uint8_t named : {3, 4})
    {
        FGearScriptFixture f;
        FAsm first;
        first.Op(Op::HoldStarts, 1).Op(Op::WaitFrames, 0, {1}).Op(Op::ReleaseIfHeld, named);
        Mark(first, 7).Op(Op::Halt);
        FAsm other;
        Mark(other, 100).Op(Op::Halt);
        ASSERT_NE(f.Install(0, {first, other, other, other}), nullptr);
        f.Gears.StartScript(0, 0, 0);
        f.Gears.StartScript(0, 0, 3);
        f.Gears.StartScript(0, 0, 1);
        f.Gears.RunScript(0, 0, 1);
        const FGearModelSlot& slot = *f.Gears.Slot(0);
        EXPECT_EQ(slot.DistanceThreshold, named == 3 ? 200 : 7) << int{named};
        EXPECT_EQ(slot.HeldCount, named == 3 ? 0 : 3) << int{named};
    }
}

// A script can store a count that the number of starts never reaches, so both the recording and
// the releasing of starts have to limit their index to the four entries, whatever the count says.
TEST(GearScript, HoldCountsPastFiveKeepTheHeldEntriesInside)
{
    // 91 with 7 stores a count the console then indexes its four entries past their end with.
    FGearScriptFixture f;
    FAsm other;
    Mark(other, 1).Op(Op::Halt);
    FAsm holding;
    holding.Op(Op::HoldStarts, 7).Op(Op::WaitFrames, 0, {1}).Op(Op::HoldStarts, 2).Op(Op::Halt);
    // The order matters: entries that were never written are zero and so name script 0 of slot 0.
    // If the holding script were script 0, the release would start it again, and it would hold the
    // slot anew.
    ASSERT_NE(f.Install(0, {other, holding}), nullptr);
    f.Gears.StartScript(0, 0, 1);
    f.Gears.StartScript(0, 0, 0);
    const FGearModelSlot& slot = *f.Gears.Slot(0);
    EXPECT_EQ(slot.HeldCount, 7);
    EXPECT_EQ(slot.HeldOwners, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(slot.HeldScripts, (std::array<std::uint8_t, 4>{}));
    f.Gears.RunScript(0, 0, 1); // four entries start, three of them never written (script 0 of slot 0)
    EXPECT_EQ(slot.HeldCount, 0);
    // Four marks of 1 show that the release stops at the four entries, although a count of 7 would
    // stand for six held starts.
    EXPECT_EQ(slot.DistanceThreshold, 4);
    EXPECT_EQ(f.Gears.Fault(), std::nullopt);
}

TEST(GearScript, StartOnRunsTheOwnersScriptOnTheTargetAtOnce)
{
    FGearScriptFixture f;
    FAsm first;
    // The operand byte is the target slot, and the word packs the owner slot, whose pack holds the
    // script, with the script's number.
    first.Op(Op::StartOn, 1, {OperandBytes(0, 1)});
    Mark(first, 1).Op(Op::Halt);
    FAsm second;
    Mark(second, 10).Op(Op::WaitFrames, 0, {1}).Op(Op::Halt);
    ASSERT_NE(f.Install(0, {first, second}), nullptr);
    ASSERT_NE(f.Install(1, {FAsm().Op(Op::Halt)}), nullptr);
    f.Gears.SlotMask = 0x30;
    f.Gears.StartScript(0, 0, 0);
    const FGearModelSlot& target = *f.Gears.Slot(1);
    EXPECT_EQ(target.DistanceThreshold, 10); // script 1 of slot 0's pack
    // The target reads its script straight from the owner's pack, so its reader refers to a model
    // other than its own for as long as that script runs there.
    EXPECT_EQ(target.Main.Pack, &f.Gears.Slot(0)->Motion);
    EXPECT_EQ(f.Where(1, 1), 4);
    EXPECT_EQ(target.StartedWith, 0x30);
    // The started script runs to its first wait inside the instruction, and then the starter goes
    // on with its own next one.
    EXPECT_EQ(f.Gears.Slot(0)->DistanceThreshold, 1);

    // Owner 255: each target plays its own pack's script.
    FGearScriptFixture own;
    FAsm starter;
    starter.Op(Op::StartOn, 1, {OperandBytes(255, 0)}).Op(Op::Halt);
    ASSERT_NE(own.Install(0, {starter}), nullptr);
    FAsm its;
    Mark(its, 3).Op(Op::Halt);
    ASSERT_NE(own.Install(1, {its}), nullptr);
    own.Gears.StartScript(0, 0, 0);
    EXPECT_EQ(own.Gears.Slot(1)->DistanceThreshold, 3);
    EXPECT_EQ(own.Gears.Slot(1)->Main.Pack, &own.Gears.Slot(1)->Motion);
}

TEST(GearScript, StartOnItsOwnSlotRestartsItsScriptAndEndsTheRun)
{
    // 253: the held count is cleared first, so the start is not held; the run that started it stores no
    // reader, and the count is back afterwards.
    FGearScriptFixture f;
    FAsm first;
    first.Op(Op::HoldStarts, 1).Op(Op::StartOn, 253, {OperandBytes(255, 1)});
    Mark(first, 1).Op(Op::Halt);
    FAsm second;
    Mark(second, 10).Op(Op::WaitFrames, 0, {1});
    ASSERT_NE(f.Install(0, {first, second}), nullptr);
    f.Gears.StartScript(0, 0, 0);
    const FGearModelSlot& slot = *f.Gears.Slot(0);
    // The 10 comes from the restarted script alone. The first script's mark of 1 is missing
    // because its run ended with the start.
    EXPECT_EQ(slot.DistanceThreshold, 10);
    // The reader is the one that the inner run left at its wait. If the outer run stored its own
    // position as it ended, it would overwrite that, and the slot would go on with the wrong
    // script.
    EXPECT_EQ(f.Where(0, 1), 4);
    EXPECT_EQ(slot.HeldCount, 1);
    EXPECT_EQ(f.Gears.Fault(), std::nullopt);
}

// The target here is given by slot number, not as 253, so the hold applies and the start is only
// recorded. With the count back at 1, the slot counts as holding nothing, and the next held start
// takes the first entry again.
TEST(GearScript, StartOnKeepsTheStartersHeldCount)
{
    // A start on the holding slot itself is recorded, but the count goes back to what it was.
    FGearScriptFixture f;
    FAsm first;
    first.Op(Op::HoldStarts, 1).Op(Op::StartOn, 0, {OperandBytes(0, 1)}).Op(Op::Halt);
    ASSERT_NE(f.Install(0, {first, FAsm().Op(Op::Halt)}), nullptr);
    f.Gears.StartScript(0, 0, 0);
    EXPECT_EQ(f.Gears.Slot(0)->HeldCount, 1);
    EXPECT_EQ(f.Gears.Slot(0)->HeldScripts[0], 1);
    // Two bytes for the hold and four for the start put the halt at 6. As the started script never
    // ran on this slot, the starter's run goes on and stores its reader as usual.
    EXPECT_EQ(f.Where(0), 6);
}

TEST(GearScript, SwitchingSlotsCarriesTheScriptOnOnTheOther)
{
    FGearScriptFixture f;
    FAsm code;
    // The switch is at 0, the flags at 2, the wait at 6, the mark of 4 at 10, the second switch at
    // 14, the mark of 40 at 16 and the halt at 20.
    code.Op(Op::SwitchObject, 1).Op(Op::SetHeaderFlags, 0, {7}).Op(Op::WaitFrames, 0, {1});
    Mark(code, 4).Op(Op::SwitchObject, 2);
    Mark(code, 40).Op(Op::Halt);
    ASSERT_NE(f.Install(0, {code}), nullptr);
    ASSERT_NE(f.Install(1, {FAsm().Op(Op::Halt)}), nullptr);
    f.Gears.StartScript(0, 0, 0);
    const FGearModelSlot& home = *f.Gears.Slot(0);
    const FGearModelSlot& other = *f.Gears.Slot(1);
    EXPECT_EQ(other.ValueA, 7);
    EXPECT_EQ(home.ValueA, 0);
    EXPECT_EQ(f.Where(0), 0); // the home slot's reader is not written
    // The switch moves the run and not the script's bytes: slot 1 now reads from slot 0's pack,
    // and further runs have to be made on slot 1 to get past the wait.
    EXPECT_EQ(other.Main.Pack, &home.Motion);
    EXPECT_EQ(f.Where(1), 6);

    f.Gears.RunScript(1, 0, 1); // slot 2 is empty: not switched to
    // The sum of 4 + 40 shows that the mark behind the ignored switch still works on slot 1.
    EXPECT_EQ(other.DistanceThreshold, 44);
    EXPECT_EQ(f.Where(1), 20);
}

TEST(GearScript, FreeingItsOwnSlotEndsTheRun)
{
    FGearScriptFixture f;
    FAsm code;
    code.Op(Op::FreeSelf);
    Mark(code, 1).Op(Op::Halt);
    ASSERT_NE(f.Install(0, {code}), nullptr);
    // A second model makes the loaded count tell one freed slot from a module that is emptied
    // altogether.
    ASSERT_NE(f.Install(1, {FAsm().Op(Op::Halt)}), nullptr);
    f.Gears.StartScript(0, 0, 0);
    EXPECT_EQ(f.Gears.Slot(0), nullptr);
    EXPECT_EQ(f.Gears.LoadedCount, 1);
    EXPECT_EQ(f.Gears.Fault(), std::nullopt);
    // Running a freed slot does nothing and is no fault, so a caller need not know that the script
    // has freed its own model.
    f.Gears.RunScript(0, 0, 1);
    EXPECT_EQ(f.Gears.Fault(), std::nullopt);
}

TEST(GearScript, ASlotFreedUnderItsRunningScriptFaults)
{
    // Slot 0's script goes on with slot 1 and starts a script there that frees slot 1.
    FGearScriptFixture f;
    FAsm code;
    // The inner run frees slot 1, on which the outer run is still working. Unlike a script that
    // frees its own slot as its last act, the outer run would go on with a model that is gone, so
    // it faults.
    code.Op(Op::SwitchObject, 1).Op(Op::StartOn, 1, {OperandBytes(0, 1)});
    Mark(code, 1).Op(Op::Halt);
    ASSERT_NE(f.Install(0, {code, FAsm().Op(Op::FreeSelf)}), nullptr);
    ASSERT_NE(f.Install(1, {FAsm().Op(Op::Halt)}), nullptr);
    f.Gears.StartScript(0, 0, 0);
    EXPECT_EQ(f.Gears.Fault(), Fault("a gear's model is freed while its script runs"));

    // Slot 0 holds a start of a script that frees it, and one more after it.
    FGearScriptFixture held;
    FAsm first;
    first.Op(Op::HoldStarts, 1).Op(Op::WaitFrames, 0, {1}).Op(Op::HoldStarts, 2);
    ASSERT_NE(held.Install(0, {first, FAsm().Op(Op::FreeSelf)}), nullptr);
    held.Gears.StartScript(0, 0, 0);
    // Two starts are held so that, when the first one frees the slot, its list of held starts
    // still has an entry to go.
    held.Gears.StartScript(0, 0, 1);
    held.Gears.StartScript(0, 0, 1);
    held.Gears.RunScript(0, 0, 1);
    EXPECT_EQ(held.Gears.Fault(), Fault("a gear's model is freed while its held starts are made"));
}

TEST(GearScript, FaultRowsStopTheRun)
{
    // Each row faults in its first instruction, and the mark added behind it shows whether the run
    // went on. Installing does not look at the code, so these scripts load and fault only once
    // they run.
    const struct
    {
        FAsm Code;
        std::string Fault;
    } cases[] = {
        {FAsm().Op(Op::Clone, 1, {0}),
         "a gear's script clones part of its model, whose clone shares scale channels its model frees"},
        {FAsm().Op(Op::MergeClone, 255),
         "a gear's script clones part of its model, whose clone shares scale channels its model frees"},
        {FAsm().Op(Op::PlaySoundEffect, 0, {0x4001}),
         "a gear's script fades a sound effect, which the port's gears do not play"},
        {FAsm().Op(Op::StartOn, 0, {OperandBytes(12, 0)}),
         "a gear's script names owner 12, past the models' slots"},
        {FAsm().Op(Op::StartOn, 0, {OperandBytes(252, 0)}),
         "a gear's script names its model's parent, which only a clone has"},
        {FAsm().Op(Op::SwitchObject, 12), "a gear's script switches to slot 12, past the models' slots"},
        {FAsm().Op(Op::AddObjectExtent, 10), "a gear's script measures slot 10, past the models' slots"},
        {FAsm().Op(Op::WaitActing, 11, {0}), "a gear's script waits on slot 11, past the models' slots"},
        {FAsm().Op(Op::StartOn, 0, {OperandBytes(0, 80)}), "a gear plays animation 80, past its scripts"},
        {FAsm().Op(Op::StartOn, 0, {OperandBytes(0, 1)}), "a gear plays animation 1, past its scripts"},
        {FAsm().Op(Op::PoseFromRecord, 9),
         "a gear plays record 9, which is past its bank (or in a second bank no model has)"},
        {FAsm().Op(Op::Jump, 0, {0x1000}), "a model reads past its motion pack, at "},
    };
    for (const auto& c : cases)
    {
        FGearScriptFixture f;
        FAsm code = c.Code;
        Mark(code, 1).Op(Op::Halt);
        ASSERT_NE(f.Install(0, {code}), nullptr);
        f.Gears.StartScript(0, 0, 0);
        ASSERT_TRUE(f.Gears.Fault().has_value()) << c.Fault;
        // Only the beginning is compared, because the message for reading past the pack ends with
        // an offset that the row leaves out.
        EXPECT_TRUE(f.Gears.Fault()->starts_with(Fault(c.Fault))) << *f.Gears.Fault();
        EXPECT_EQ(f.Gears.Slot(0)->DistanceThreshold, 0) << c.Fault;
        // A faulted module still moves the root and picks the reader, but runs no step.
        f.Gears.Slot(0)->MoveVelocity = {0, 0, 8};
        f.Gears.RunScript(0, 0, 1);
        EXPECT_EQ(f.Gears.Slot(0)->Skeleton[0].Translation.Z, 8) << c.Fault;
        EXPECT_EQ(f.Gears.Slot(0)->DistanceThreshold, 0) << c.Fault;
    }
}

TEST(GearScript, BranchRandomDrawsOncePerExecutionByTheConsolesFormula)
{
    for (const std::uint32_t seed : {0u, 1u, 0x2545F491u, 0xDEADBEEFu, 0x80000000u, 12345u})
    {
        FGearScriptFixture f;
        f.Seed = seed;
        FAsm code;
        // The loop has no wait, so all three draws are made within the start. Each pass marks 1 if
        // the branch falls through and 100 if it is taken, so the sum tells how often it was
        // taken.
        code.Label("start").Op(Op::LoopStart, 3, {0}).Op(Op::BranchRandom).To("taken");
        Mark(code, 1).Op(Op::Jump).To("end").Label("taken");
        Mark(code, 100).Label("end").Op(Op::LoopEnd).To("start").Op(Op::Halt);
        ASSERT_NE(f.Install(0, {code}), nullptr);
        f.Gears.StartScript(0, 0, 0);
        std::uint32_t s = seed;
        std::int16_t expected = 0;
        for (int draw = 0; draw < 3; ++draw)
        {
            s = s * 1103515245u + 12345u;
            // The branch is taken when the 15-bit draw is in its upper half. Seed 1 draws 16838,
            // 5758 and 10113, of which only the first reaches 0x4000 (16384), so the threshold
            // ends at 100 + 1 + 1 = 102.
            expected = static_cast<std::int16_t>(expected + (((s >> 16) & 0x7FFF) >= 0x4000 ? 100 : 1));
        }
        // The seed has to match after exactly three steps. A handler that drew twice, or only when
        // it branches, would leave another value here even if the branches happened to agree.
        EXPECT_EQ(f.Seed, s) << seed;
        EXPECT_EQ(f.Gears.Slot(0)->DistanceThreshold, expected) << seed;
    }

    FGearScriptFixture none;
    // The generator's state is reached through this pointer. Without it the branch faults and
    // takes neither way, so the mark after it does not run.
    none.Gears.RandomSeed = nullptr;
    FAsm code;
    code.Op(Op::BranchRandom, 0, {4});
    Mark(code, 1).Op(Op::Halt);
    ASSERT_NE(none.Install(0, {code}), nullptr);
    none.Gears.StartScript(0, 0, 0);
    EXPECT_EQ(none.Gears.Fault(), Fault("the gears' module has no random numbers to draw"));
    EXPECT_EQ(none.Gears.Slot(0)->DistanceThreshold, 0);
}

TEST(GearScript, AScriptThatNeverWaitsStopsAfter65536Steps)
{
    FGearScriptFixture f;
    FAsm code;
    // The mark is at 0 and the jump at 4, and a displacement of -4 leads back to 0.
    Mark(code, 1).Op(Op::Jump, 0, {-4});
    ASSERT_NE(f.Install(0, {code}), nullptr);
    f.Gears.StartScript(0, 0, 0);
    EXPECT_EQ(f.Gears.Fault(), Fault("a gear's script runs without ever waiting, where the original hangs"));
    // Each pass takes two steps, so the limit allows 65536 / 2 = 32768 marks. The 16-bit threshold
    // wraps to -32768 there, and the cast brings the expected value to the same number.
    EXPECT_EQ(f.Gears.Slot(0)->DistanceThreshold, static_cast<std::int16_t>(GearScriptStepLimit / 2));
    EXPECT_EQ(f.Where(0), 0); // the reader is not written
    // The depth has to return to 0 after a fault too, or later runs would count as nested and
    // reach the nesting limit too soon.
    EXPECT_EQ(f.Gears.ScriptDepth, 0);
}

TEST(GearScript, StartsRunInsideTheRunAndShareItsSteps)
{
    // Each start yields at once, but the loop that makes them never does.
    FGearScriptFixture f;
    FAsm code;
    code.Label("again").Op(Op::StartOn, 1, {OperandBytes(1, 0)}).Op(Op::Jump).To("again");
    ASSERT_NE(f.Install(0, {code}), nullptr);
    FAsm yields;
    Mark(yields, 1).Op(Op::WaitFrames, 0, {1});
    ASSERT_NE(f.Install(1, {yields}), nullptr);
    f.Gears.StartScript(0, 0, 0);
    EXPECT_EQ(f.Gears.Fault(), Fault("a gear's script runs without ever waiting, where the original hangs"));
    // The four steps are the start and the jump in slot 0 and the mark and the wait in slot 1,
    // which gives 65536 / 4 = 16384. If inner runs had steps of their own, the count would be
    // twice that.
    EXPECT_EQ(f.Gears.Slot(1)->DistanceThreshold, GearScriptStepLimit / 4); // four steps a start
    EXPECT_EQ(f.Gears.ScriptDepth, 0);
}

TEST(GearScript, ScriptsThatStartEachOtherStopAt64NestedRuns)
{
    // The first row nests on a single slot and the second alternates between two, so the limit has
    // to count runs across the whole module and not for each slot.
    const struct
    {
        const char* Name;
        FAsm First;
        FAsm Second;
    } cases[] = {
        {"its own slot", FAsm().Op(Op::StartOn, 0, {OperandBytes(0, 0)}).Op(Op::Halt), FAsm().Op(Op::Halt)},
        {"each other", FAsm().Op(Op::StartOn, 1, {OperandBytes(1, 0)}).Op(Op::Halt),
         FAsm().Op(Op::StartOn, 0, {OperandBytes(0, 0)}).Op(Op::Halt)},
    };
    for (const auto& c : cases)
    {
        FGearScriptFixture f;
        FAsm first = c.First;
        Mark(first, 1);
        ASSERT_NE(f.Install(0, {first}), nullptr);
        ASSERT_NE(f.Install(1, {c.Second}), nullptr);
        f.Gears.StartScript(0, 0, 0);
        EXPECT_EQ(
            f.Gears.Fault(),
            Fault("a gear's scripts start each other without end, where the original overflows its stack"))
            << c.Name;
        EXPECT_EQ(f.Gears.Slot(0)->DistanceThreshold, 0) << c.Name;
        EXPECT_EQ(f.Gears.ScriptDepth, 0) << c.Name;
    }
}

TEST(GearScript, SixtyFourRunsMayRunInsideRuns)
{
    // The script counts its runs in a loop counter in the pack, restarting itself until the count: each
    // restart runs inside the run before it.
    for (const std::uint8_t runs : {GearScriptNestingLimit + 1, GearScriptNestingLimit + 2})
    {
        FGearScriptFixture f;
        FAsm code;
        code.Op(Op::LoopEnd).To("counter");
        Mark(code, 1).Op(Op::Halt);
        // Only the `LoopEnd` at the top refers to this `LoopStart`, which is never executed
        // itself, as that would clear the count. Each run raises the word by one and, while it is
        // below `runs`, goes on to the start behind it. The run that reaches `runs` falls through
        // to the mark instead.
        code.Label("counter").Bytes(Op::LoopStart, runs).Word(0);
        code.Op(Op::StartOn, 0, {OperandBytes(0, 0)}).Op(Op::Halt);
        ASSERT_NE(f.Install(0, {code}), nullptr);
        f.Gears.StartScript(0, 0, 0);
        if (runs == GearScriptNestingLimit + 1)
        {
            EXPECT_EQ(f.Gears.Fault(), std::nullopt);
            EXPECT_EQ(f.Gears.Slot(0)->DistanceThreshold, 1);
        }
        else
            EXPECT_EQ(
                f.Gears.Fault(),
                Fault(
                    "a gear's scripts start each other without end, where the original overflows its stack"));
        EXPECT_EQ(f.Gears.ScriptDepth, 0);
    }
}

TEST(GearScript, StartScriptRefusesMissingScriptsAndOwners)
{
    FGearScriptFixture f;
    ASSERT_NE(f.Install(0, {FAsm().Op(Op::Halt)}), nullptr);
    f.Gears.StartScript(10, 0, 0); // past the slots: nothing
    f.Gears.StartScript(3, 0, 0);  // an empty slot: nothing
    f.Gears.StartScript(0, 3, 0);  // an empty owner: nothing
    EXPECT_EQ(f.Gears.Fault(), std::nullopt);
    // None of the three calls may have touched the one loaded slot, whose reader is still unset.
    EXPECT_EQ(f.Gears.Slot(0)->Main.Pack, nullptr);

    // A start clears the waits and counters and keeps the module's slot mask.
    FGearModelSlot& slot = *f.Gears.Slot(0);
    slot.TimerWait = {&slot.Motion, 0};
    slot.DistanceWait = {&slot.Motion, 0};
    slot.LandingWait = {&slot.Motion, 0};
    slot.WaitFrames = 5;
    slot.LoopCounter = 6;
    // The mask is wider than the field that records it: of -2 the slot keeps the low 16 bits,
    // 0xFFFE.
    f.Gears.SlotMask = -2;
    f.Gears.StartScript(0, 0, 0);
    EXPECT_EQ(slot.TimerWait.Pack, nullptr);
    EXPECT_EQ(slot.DistanceWait.Pack, nullptr);
    EXPECT_EQ(slot.LandingWait.Pack, nullptr);
    EXPECT_EQ(slot.WaitFrames, 0);
    EXPECT_EQ(slot.LoopCounter, 0);
    EXPECT_EQ(slot.StartedWith, 0xFFFE);
    EXPECT_EQ(f.Where(0), 0);

    // An owner past the slots faults, whereas a target past them or an empty owner is passed over
    // in silence.
    f.Gears.StartScript(0, 12, 0);
    EXPECT_EQ(f.Gears.Fault(), Fault("a gear's script names owner 12, past the models' slots"));
}

TEST(GearScript, RunsResumeAtTheFirstWaitThatFiresInOrder)
{
    FGearScriptFixture f;
    FAsm code;
    // Here the mark serves as the real distance threshold: with 50 and the root at its target, the
    // distance wait can fire on the first run.
    Mark(code, 50)
        .Op(Op::ArmDistanceWait, 1)
        .To("distance")
        .Op(Op::ArmLandingWait, 1)
        .To("landing")
        .Op(Op::ArmTimerWait, 1, {1})
        .To("timer")
        .Op(Op::Halt)
        .Label("distance")
        .Op(Op::SetHeaderFlags, 0, {1})
        .Op(Op::Halt)
        .Label("landing")
        .Op(Op::SetHeaderFlags, 0, {2})
        .Op(Op::Halt)
        .Label("timer")
        .Op(Op::SetHeaderFlags, 0, {3})
        .Op(Op::Halt);
    FGearModelSlot* slot = f.Install(0, {code});
    ASSERT_NE(slot, nullptr);
    slot->Skeleton[0].Translation = {0, 10, 0}; // at the target, above the floor (0)
    f.Gears.StartScript(0, 0, 0);
    EXPECT_EQ(slot->ValueA, 0);

    // All three waits are armed and the script is parked at its halt. A run looks at distance,
    // landing and timer in that order, moves the reader to the label of the first that fires and
    // disarms only that one, so the others get their turn in later runs.
    f.Gears.RunScript(0, 0, 1);
    EXPECT_EQ(slot->ValueA, 1);
    EXPECT_EQ(slot->DistanceWait.Pack, nullptr);
    EXPECT_NE(slot->LandingWait.Pack, nullptr);
    EXPECT_EQ(slot->TimerCount, 0); // not counted while an earlier wait fired

    f.Gears.RunScript(0, 0, 1);
    EXPECT_EQ(slot->ValueA, 2);
    EXPECT_EQ(slot->Skeleton[0].Translation.Y, 0); // set down on the floor

    f.Gears.RunScript(0, 0, 1);
    EXPECT_EQ(slot->ValueA, 3);
    // Only the third run gets as far as the timer, and its first count already reaches the 1 it
    // was armed with.
    EXPECT_EQ(slot->TimerCount, 1);
    EXPECT_EQ(slot->TimerWait.Pack, nullptr);
}

TEST(GearScript, TheFrameStepRunsTheScriptWithItsTracksEventBits)
{
    FGearScriptFixture f;
    FAsm code;
    code.Op(Op::StartTrack, 1, {OperandBytes(0, 0), OperandBytes(4, 0), 0, 0, 0, 64, 0, 0, 3})
        .Op(Op::WaitTracksDone);
    Mark(code, 1).Op(Op::Halt);
    FGearModelSlot* slot = f.Install(0, {code});
    ASSERT_NE(slot, nullptr);
    slot->FloorFree = 1;
    // The start begins the track and stops at the wait. From here on the test makes no runs
    // itself: `Advance` steps the tracks and hands their event bits to the script, so the third
    // frame both ends the track and lets the script pass.
    f.Gears.StartScript(0, 0, 0);
    std::vector<std::int16_t> thresholds;
    for (int frame = 0; frame < 4; ++frame)
    {
        EXPECT_EQ(f.Gears.Advance(1), std::nullopt); // one step a call
        thresholds.push_back(slot->DistanceThreshold);
    }
    EXPECT_EQ(thresholds, (std::vector<std::int16_t>{0, 0, 1, 1})); // the track runs three steps
    EXPECT_EQ(slot->Skeleton[1].Angles.X, 64);
}

TEST(GearScript, TheRootMovesByItsVelocitiesEachFrame)
{
    FGearScriptFixture f;
    // 4096 stands for a scale of one, so 8192 doubles the model's movement.
    ASSERT_NE(f.Install(0, {FAsm().Op(Op::Halt)}, {}, {.ModelScale = 8192}), nullptr);
    FGearModelSlot& slot = *f.Gears.Slot(0);
    slot.RotationVelocity = {16, 0, -15};
    slot.MoveVelocity = {0, 0, 100};
    slot.MoveAcceleration = {0, 0, 4};
    slot.Skeleton[0].Scale = {4096, 4096, 2048};
    // A step of zero frames must change nothing, not even add the acceleration to the velocity.
    StepGearModelMotion(slot, 0);
    EXPECT_EQ(slot.Skeleton[0].Translation, FLongVector{});
    StepGearModelMotion(slot, 2);
    // Velocity 104 then 108, halved by the root's z scale, doubled by the model scale.
    EXPECT_EQ(slot.Skeleton[0].Translation, (FLongVector{0, 0, 212}));
    // Over the two frames, 16 >> 3 = 2 gives 4 and -15 >> 3 = -2 gives -4. Truncating division
    // would turn -15 into -1 and end at -2.
    EXPECT_EQ(slot.Skeleton[0].Angles, (FShortVector{4, 0, -4})); // >> 3 rounds toward minus infinity
    // The acceleration is added before each frame's movement and stays in the velocity, which is
    // kept without either scale.
    EXPECT_EQ(slot.MoveVelocity, (FShortVector{0, 0, 108}));

    // The root's matrix turns the movement: a quarter turn about y sends z to x.
    slot.Skeleton[0].World = MakeRotationY(1024);
    slot.Skeleton[0].Translation = {};
    slot.MoveAcceleration = {};
    slot.RotationVelocity = {};
    slot.Skeleton[0].Scale = {4096, 4096, 4096};
    StepGearModelMotion(slot, 1);
    // The velocity is still 108 and only the model scale applies now, so the root moves by 216,
    // all of it along x.
    EXPECT_EQ(slot.Skeleton[0].Translation, (FLongVector{216, 0, 0}));
}

} // namespace
} // namespace Varnoth
