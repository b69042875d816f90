// The ten save-state slots: stepping and its wrap, the play time of a description, saving through the
// atomic write (a failed write keeps the old file), loading with each notice and its detail, and the
// notices the host shows after a start.

#include "core/base/FileCalls.h"
#include "core/base/Path.h"
#include "core/saves/SaveStateSlots.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/kernel/FakeConsoleServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;
using Test::FTempFolder;
using Test::MakeFakeFieldSnapshot;
using Test::ReadFileBytes;

// The tick count is what tells two of these states apart. The snapshot makes loading go through
// the maker the slots were given, and its 3 must survive the file for the states to compare equal.
FSaveState StateWithTicks(std::int32_t ticks)
{
    FSaveState state;
    state.Record.TickCounter = ticks;
    state.Record.TextName = "ein Name";
    state.Request.Resume.Snapshot.Reset(std::make_unique<Test::FFakeFieldSnapshot>(3));
    return state;
}

TEST(SaveStateSlots, StepsWrapWithinTheTenSlots)
{
    struct FCase
    {
        std::int32_t Current;
        std::int32_t Step;
        std::int32_t Slot;
    };
    // Slots run from 1 to 10, so the wrap works on slot minus 1: 3 - 23 gives 2 - 23 = -21, whose
    // C++ remainder by 10 is -1; lifted by 10 that is 9, slot 10. The INT_MIN and INT_MAX rows
    // need a sum that can't overflow: 10 + INT_MAX doesn't fit 32 bits, yet must land on 7.
    for (const FCase c : {FCase{1, -1, 10}, FCase{10, 1, 1}, FCase{5, 0, 5}, FCase{3, 23, 6},
                          FCase{3, -23, 10}, FCase{1, INT_MIN, 3}, FCase{10, INT_MAX, 7}})
        EXPECT_EQ(StepSaveStateSlot(c.Current, c.Step), c.Slot) << c.Current << " + " << c.Step;
}

TEST(SaveStateSlots, PlayTimesAreHoursAndMinutesOfTheTickCounter)
{
    struct FCase
    {
        std::int32_t Ticks;
        const char* Text;
    };
    // An hour is 216,000 ticks and a minute 3,600; the rest is cut off, so 215,999 is still 0:59.
    // Hours are neither padded nor capped. A negative counter is read as unsigned: -1 is
    // 4,294,967,295 ticks, 19,884 hours with 23,295 ticks left, which is 6 whole minutes.
    for (const FCase c :
         {FCase{0, "0:00"}, FCase{215999, "0:59"}, FCase{216000, "1:00"},
          FCase{2 * 216000 + 5 * 3600 + 3599, "2:05"}, FCase{21600000, "100:00"}, FCase{-1, "19884:06"}})
        EXPECT_EQ(DescribeStatePlayTime(c.Ticks), c.Text) << c.Ticks;
}

TEST(SaveStateSlots, TheSlotFileIsNamedByItsNumber)
{
    const FTempFolder folder;
    FSaveStateSlots slots(folder.Path() / "States", &MakeFakeFieldSnapshot);
    EXPECT_EQ(slots.CurrentSlot(), 1);
    EXPECT_EQ(slots.SlotPath(), folder.Path() / "States" / "Slot 1.state");
    (void)slots.Describe(-2);
    // Describe moves the current slot as well as describing it: two back from slot 1 wraps past 10
    // to 9, and the path follows.
    EXPECT_EQ(slots.SlotPath().filename(), "Slot 9.state");
}

TEST(SaveStateSlots, ASavedStateLoadsBackAndIsDescribed)
{
    const FTempFolder folder;
    // The test never creates the States folder, so a first save has to succeed without it being
    // there.
    FSaveStateSlots slots(folder.Path() / "States", &MakeFakeFieldSnapshot);
    (void)slots.Describe(2);
    // Two steps on from slot 1 is slot 3; the ticks are 3 hours and 7 minutes, read back as 3:07
    // at the end.
    const FSaveState state = StateWithTicks(216000 * 3 + 3600 * 7);

    EXPECT_EQ(slots.SaveCaptured(std::optional(state)), (FStateNotice{"Saved to slot 3.", ""}));
    EXPECT_EQ(ReadFileBytes(slots.SlotPath()), WriteSaveState(state));
    // The += appends to the name without a separator, giving "Slot 3.state.new". That name must be
    // gone once the save has succeeded.
    EXPECT_FALSE(fs::exists(fs::path(slots.SlotPath()) += ".new"));

    // Load writes the notice only when it fails. The text set here would show a success that
    // overwrote it; the caller gets the success text from LoadedNotice.
    FStateNotice notice{"untouched", "untouched"};
    const std::optional<FSaveState> loaded = slots.Load(notice);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, state);
    EXPECT_EQ(notice, (FStateNotice{"untouched", "untouched"}));

    // The order matters, as each call moves the slot: first on to the empty slot 4, then back to
    // the saved slot 3.
    EXPECT_EQ(slots.Describe(1), (FStateNotice{"Slot 4: empty", ""}));
    EXPECT_EQ(slots.Describe(-1), (FStateNotice{"Slot 3: 3:07", ""}));
}

TEST(SaveStateSlots, CapturesThatGiveNoStateAreNotWritten)
{
    const FTempFolder folder;
    const FSaveStateSlots slots(folder.Path(), &MakeFakeFieldSnapshot);
    // No state and an error are told apart: the first says only that this is no place to save, the
    // second names the slot and passes the error's text on as the detail.
    EXPECT_EQ(slots.SaveCaptured(std::optional<FSaveState>()), (FStateNotice{"Can't save here.", ""}));
    EXPECT_EQ(slots.SaveCaptured(FError("field map 4 saves itself for a battle, and actor 2 has no sprite")),
              (FStateNotice{"Slot 1 couldn't be saved.",
                            "field map 4 saves itself for a battle, and actor 2 has no sprite"}));
    EXPECT_FALSE(fs::exists(slots.SlotPath()));
}

TEST(SaveStateSlots, AFailedWriteKeepsTheOldFile)
{
    const FTempFolder folder;
    const FSaveStateSlots slots(folder.Path(), &MakeFakeFieldSnapshot);
    // The old file is made with the ordinary file calls, before they are replaced. It holds tick
    // count 1 and the failing saves carry 2, so a partial overwrite would show.
    ASSERT_EQ(slots.SaveCaptured(std::optional(StateWithTicks(1))).Notice, "Saved to slot 1.");
    const FBytes old = ReadFileBytes(slots.SlotPath());

    struct FCase
    {
        const char* Name;
        FFileCalls Calls;
    };
    FFileCalls failedWrite;
    failedWrite.Write = [](int, const void*, std::size_t)
    {
        // A failing call is imitated as the system does it: errno first, then -1.
        errno = ENOSPC;
        return ssize_t{-1};
    };
    FFileCalls failedRename;
    failedRename.Rename = [](const char*, const char*)
    {
        errno = EIO;
        return -1;
    };
    for (const FCase& c : {FCase{"write", failedWrite}, FCase{"rename", failedRename}})
    {
        FStateNotice notice;
        {
            // The replaced calls last only for this inner block, so the checks below read the old
            // file with the ordinary ones again.
            const FScopedFileCalls guard(c.Calls);
            notice = slots.SaveCaptured(std::optional(StateWithTicks(2)));
        }
        EXPECT_EQ(notice.Notice, "Slot 1 couldn't be saved.") << c.Name;
        // Only the path is looked for, which leaves the rest of the wording free to differ between
        // the two failures.
        EXPECT_NE(notice.Detail.find(PathToText(slots.SlotPath())), std::string::npos) << notice.Detail;
        EXPECT_EQ(ReadFileBytes(slots.SlotPath()), old) << c.Name;
        FStateNotice ignored;
        EXPECT_EQ(slots.Load(ignored), StateWithTicks(1)) << c.Name;
    }
}

TEST(SaveStateSlots, SlotsWithoutAStateSayWhy)
{
    const FTempFolder folder;
    FSaveStateSlots slots(folder.Path(), &MakeFakeFieldSnapshot);
    const std::string path = PathToText(slots.SlotPath());
    FBytes otherVersion = WriteSaveState(StateWithTicks(216000));
    // Byte 8 is the low byte of the version. The CRC covers only what follows the 16-byte header,
    // so it still matches and the version is the sole reason to refuse.
    otherVersion[8] = 3;
    FBytes damaged = WriteSaveState(StateWithTicks(216000));
    // Byte 5000 lies in the body. Flipping a bit changes it whatever it held, and the CRC is left
    // as it was.
    damaged[5000] ^= 0x40;

    struct FCase
    {
        const char* Name;
        std::optional<FBytes> File; // none: no file
        FStateNotice Load;
    };
    // Four bytes are less than a header, which the reader reports as no state at all; the player
    // still gets the same notice and detail as for a damaged one.
    const std::vector<FCase> cases = {
        {"missing", std::nullopt, {"Slot 1 is empty.", ""}},
        {"another version",
         otherVersion,
         {"Slot 1 is from another version.", "the state " + path + " is of another version"}},
        {"damaged", damaged, {"Slot 1 can't be read.", "the state " + path + " is damaged"}},
        {"not a state",
         FBytes{'V', 'R', 'T', 'H'},
         {"Slot 1 can't be read.", "the state " + path + " is damaged"}},
    };
    for (const FCase& c : cases)
    {
        // Removing a file that isn't there is no error, so the first round passes and no later
        // case sees the file of the one before.
        fs::remove(slots.SlotPath());
        if (c.File)
            folder.Write("Slot 1.state", *c.File);
        FStateNotice notice;
        EXPECT_FALSE(slots.Load(notice)) << c.Name;
        EXPECT_EQ(notice, c.Load) << c.Name;
        // A description calls them all empty.
        (void)slots.Describe(10);
        // The ten steps above are a full turn back to slot 1, so this step of 0 describes the same
        // bad slot again.
        EXPECT_EQ(slots.Describe(0), (FStateNotice{"Slot 1: empty", ""})) << c.Name;
    }

    // A file that cannot be read: a folder in its place.
    fs::remove(slots.SlotPath());
    // A folder under the slot's name exists but can't be read as a file, whatever rights the user
    // running the test has.
    fs::create_directory(slots.SlotPath());
    FStateNotice notice;
    EXPECT_FALSE(slots.Load(notice));
    EXPECT_EQ(notice.Notice, "Slot 1 can't be read.");
    // The detail comes from the failed read here, so its wording is not pinned, only that there is
    // one.
    EXPECT_FALSE(notice.Detail.empty());
    EXPECT_EQ(slots.Describe(0), (FStateNotice{"Slot 1: empty", ""}));
}

TEST(SaveStateSlots, TheNoticesAfterAStart)
{
    // None of these notices needs a file: they are built from the slot number, 7 after six steps
    // from 1, and from what is passed in.
    FSaveStateSlots slots("States", &MakeFakeFieldSnapshot);
    (void)slots.Describe(6);
    EXPECT_EQ(slots.LoadedNotice(), (FStateNotice{"Loaded slot 7.", ""}));
    EXPECT_EQ(slots.NeedsDiscNotice(1), (FStateNotice{"Slot 7 needs disc 2.", ""}));
    // The index is the file's: its number plus 1 does not wrap.
    EXPECT_EQ(slots.NeedsDiscNotice(0xFFFFFFFF), (FStateNotice{"Slot 7 needs disc 4294967296.", ""}));
    EXPECT_EQ(slots.NeedsFilesNotice(FError("the game is on disc 2, which was not given")),
              (FStateNotice{"Slot 7 needs other game files.", "the game is on disc 2, which was not given"}));
}

} // namespace
} // namespace Varnoth
