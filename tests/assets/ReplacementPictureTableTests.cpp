// The picture table as the matcher drives it: jobs of the tests' own bodies through the worker pool, the
// pack requests over hand-filled pack tables, the byte budget with its weak references, and the trim.

#include "core/assets/ReplacementPictures.h"

#include "core/assets/BackgroundWaits.h"
#include "tests/support/base/Gate.h"

#include "tests/support/base/LogCapture.h"
#include "tests/support/base/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

using FPicturePointer = std::shared_ptr<const FReplacementPicture>;

constexpr std::uint64_t MiB = 1024 * 1024;

FPicturePointer MakePicture(std::int32_t width, std::int32_t height, std::uint8_t fill = 0x5A)
{
    std::shared_ptr<FReplacementPicture> picture = MakeReplacementPicture();
    picture->Width = width;
    picture->Height = height;
    // Four bytes a pixel, so 2 x 3 takes 24 bytes. The sides are widened before they are
    // multiplied, so large ones do not overflow an int.
    picture->Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, fill);
    return picture;
}

// A result without a picture: failed, or (not failed) the size of a picture too big for the budget.
FPictureJobResult Unserved(std::uint64_t key, bool failed, std::int32_t width = 0, std::int32_t height = 0)
{
    FPictureJobResult result;
    result.Key = key;
    result.Failed = failed;
    result.Width = width;
    result.Height = height;
    return result;
}

FPictureJobResult ServedBy(std::uint64_t key, FPicturePointer picture)
{
    // The sides are read here, before the pointer is moved on the next line; the picture must not
    // be null.
    FPictureJobResult result = Unserved(key, false, picture->Width, picture->Height);
    result.Picture = std::move(picture);
    return result;
}

// An entry that knows a size but holds no picture, as the table keeps after a picture turned out
// too big for the budget.
FReplacementPictureEntry SizedEntry(std::int32_t width, std::int32_t height)
{
    FReplacementPictureEntry entry;
    entry.Width = width;
    entry.Height = height;
    return entry;
}

// The lambda keeps its own copy of the result, so the body can run on a worker after the caller's
// result is gone. The pictures are shared through their pointers, not copied.
FPictureJobBody Returning(FPictureJobResult result)
{
    return [result] { return result; };
}

struct FAnswer
{
    // False means that the table has nothing to say and a new job is needed. True covers a
    // picture, a pending job and a refusal that should not be asked for again.
    bool Answered = false;
    FPictureRequest Request;
};

FAnswer Lookup(std::uint64_t key, std::uint64_t pixelBudget = PicturePixelBudget)
{
    FAnswer answer;
    answer.Answered = LookupPicture(key, pixelBudget, answer.Request);
    return answer;
}

FReplacementPictureTable& Table()
{
    return GetReplacementPictureTable();
}

FReplacementPictureEntry& EntryOf(std::uint64_t key)
{
    // at throws for a key without an entry, where [] would quietly add an empty one and change the
    // table under test.
    return Table().Entries.at(key);
}

// Every test starts with an empty table and leaves the pack state as it found it.
class ReplacementPictureTableTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Waiting comes before clearing because ClearPictureTable leaves running jobs alone, and a
        // late result could otherwise land in the next test's table. The -1 takes in jobs of every
        // group: the tests below use it to wait for groups 3, 7 and 8 as well.
        WaitForPendingTasks(-1);
        ClearPictureTable();
        FTexturePackState& state = GetTexturePackState();
        SavedPacksOn = state.PacksOn;
        SavedTables = state.Tables;
    }
    void TearDown() override
    {
        // Some tests return with a job still started, such as the one that ends on a budget of
        // 10000, so it has to finish before the pack state is put back.
        WaitForPendingTasks(-1);
        ClearPictureTable();
        FTexturePackState& state = GetTexturePackState();
        state.PacksOn = SavedPacksOn;
        state.Tables = std::move(SavedTables);
    }

    // Packs on, with one single picture (SingleKey) and one sheet of two 16 x 16 pictures (SheetKeyA and
    // SheetKeyB) whose files do not exist.
    void FillPackTables()
    {
        FTexturePackState& state = GetTexturePackState();
        state.PacksOn = true;
        FTexturePackTables& tables = state.Tables;
        tables.CanonicalFolder = Folder.Path();
        tables.Pictures = {{SingleKey, Folder.Path() / "single.png"}};
        auto sheet = std::make_shared<FTexturePackSheet>();
        sheet->PngPath = Folder.Path() / "sheet.png";
        sheet->Index = {.Width = 32,
                        .Height = 16,
                        .Pictures = {{.Key = SheetKeyA, .X = 0, .Y = 0, .Width = 16, .Height = 16},
                                     {.Key = SheetKeyB, .X = 16, .Y = 0, .Width = 16, .Height = 16}}};
        tables.Sheets = {sheet};
        // Each key maps to a place in Sheets and then to a place in that sheet's Pictures, so
        // SheetKeyB leads to sheet 0, entry 1, the picture that starts at column 16. These numbers
        // must follow any change of order in the two lists above.
        tables.SheetEntries = {{SheetKeyA, {.Sheet = 0, .Entry = 0}}, {SheetKeyB, {.Sheet = 0, .Entry = 1}}};
    }

    static constexpr std::uint64_t SingleKey = 0x00C0FFEE00000001ull;
    static constexpr std::uint64_t SheetKeyA = 0x00C0FFEE0000000Aull;
    static constexpr std::uint64_t SheetKeyB = 0x00C0FFEE0000000Bull;

    FTempFolder Folder;
    FScopedLogCapture Log; // the pack jobs warn about their missing files

  private:
    bool SavedPacksOn = false;
    FTexturePackTables SavedTables;
};

TEST_F(ReplacementPictureTableTest, AJobIsPendingUntilItsFinishedResultIsReaped)
{
    constexpr std::uint64_t key = 0x1111;
    const FPicturePointer picture = MakePicture(2, 3);
    FGate gate;
    const std::uint64_t started = Table().JobsStarted;
    // The body blocks on the gate, so the job cannot finish until the test opens it; without that
    // the pending checks below would race with the worker.
    StartPictureJob(key, -1,
                    [signal = gate.Signal(), picture]
                    {
                        signal.wait();
                        return ServedBy(key, picture);
                    });
    EXPECT_EQ(Table().JobsStarted, started + 1);
    ASSERT_EQ(Table().PendingJobs.size(), 1u);
    EXPECT_EQ(Table().PendingJobs.front()->Keys, std::vector<std::uint64_t>{key});
    EXPECT_EQ(Table().PendingJobs.front()->Group, -1);

    FAnswer answer = Lookup(key);
    // A pending key counts as answered, which tells the caller not to start a second job for it.
    EXPECT_TRUE(answer.Answered);
    EXPECT_TRUE(answer.Request.Pending);
    EXPECT_EQ(answer.Request.Picture, nullptr);

    // An unfinished job stays in the list.
    ReapPictureJobs();
    ASSERT_EQ(Table().PendingJobs.size(), 1u);
    EXPECT_TRUE(Lookup(key).Request.Pending);

    gate.Open();
    // ReapPictureJobs takes finished jobs and does not wait for others, so the test waits on the
    // task itself to be certain that the next call finds it done.
    Table().PendingJobs.front()->Task.wait();
    ReapPictureJobs();
    EXPECT_TRUE(Table().PendingJobs.empty());
    answer = Lookup(key);
    EXPECT_TRUE(answer.Answered);
    EXPECT_FALSE(answer.Request.Pending);
    EXPECT_EQ(answer.Request.Picture, picture);
    EXPECT_EQ(Table().HeldBytes, 2u * 3u * 4u);
    EXPECT_EQ(EntryOf(key).Width, 2);
    EXPECT_EQ(EntryOf(key).Height, 3);
}

TEST_F(ReplacementPictureTableTest, WaitingAppliesEachKindOfResult)
{
    struct FCase
    {
        const char* Name;
        FPictureJobBody Body;
        bool Failed;
        std::int32_t Width;
        std::int32_t Height;
        bool HasPicture;
    };
    // Case i runs under key i + 1, so the keys inside the results have to follow this order. The
    // fourth result names 99 instead of 4, so key 4 fails while 99 gets the picture. A body that
    // throws counts as a failed file, and its exception does not reach the waiting thread.
    const std::vector<FCase> cases = {
        {"a picture", Returning(ServedBy(1, MakePicture(4, 2))), false, 4, 2, true},
        {"a failed file", Returning(Unserved(2, true)), true, 0, 0, false},
        {"a size over the budget", Returning(Unserved(3, false, 100, 100)), false, 100, 100, false},
        {"a result for another key", Returning(ServedBy(99, MakePicture(1, 1))), true, 0, 0, false},
        {"a body that throws", []() -> FPictureJobResult { throw std::runtime_error("out of memory"); }, true,
         0, 0, false},
    };
    const std::uint64_t started = Table().JobsStarted;
    for (std::size_t i = 0; i < cases.size(); ++i)
        StartPictureJob(i + 1, -1, cases[i].Body);
    EXPECT_EQ(Table().JobsStarted, started + cases.size());
    WaitForPendingTasks(-1);
    EXPECT_TRUE(Table().PendingJobs.empty());
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].Name);
        const FReplacementPictureEntry& entry = EntryOf(i + 1);
        EXPECT_FALSE(entry.Pending);
        EXPECT_EQ(entry.Failed, cases[i].Failed);
        EXPECT_EQ(entry.Width, cases[i].Width);
        EXPECT_EQ(entry.Height, cases[i].Height);
        EXPECT_EQ(entry.Picture != nullptr, cases[i].HasPicture);
    }
    // The other key's picture is kept under its own key.
    EXPECT_NE(EntryOf(99).Picture, nullptr);
    // A failed key answers with nothing, not to be asked for again.
    const FAnswer failed = Lookup(2);
    EXPECT_TRUE(failed.Answered);
    EXPECT_FALSE(failed.Request.Pending);
    EXPECT_EQ(failed.Request.Picture, nullptr);
}

TEST_F(ReplacementPictureTableTest, KeysOfOneSheetAreServedByOneJob)
{
    const FPicturePointer a = MakePicture(16, 16, 1);
    const FPicturePointer b = MakePicture(16, 16, 2);
    const FPicturePointer never = MakePicture(8, 8, 3);
    FPictureJobResult sheetResult = ServedBy(0xA, a);
    // Extras are the sheet's pictures beside the requested one. 0xB is asked for below before the
    // job is applied and 0xC is not, so both ways into the table are covered.
    sheetResult.Extras = {{0xB, b}, {0xC, never}};
    auto secondBodyRan = std::make_shared<std::atomic<bool>>(false);

    const std::uint64_t started = Table().JobsStarted;
    StartPictureJob(0xA, 7, Returning(sheetResult));
    // Group 7 already has a job, so this key is added to it and the body is dropped unrun, which
    // the flag shows by staying false. Key 0xD has another group and gets a job of its own, hence
    // two jobs from three calls.
    StartPictureJob(0xB, 7,
                    [secondBodyRan]
                    {
                        *secondBodyRan = true;
                        return FPictureJobResult{};
                    });
    StartPictureJob(0xD, 8, Returning(ServedBy(0xD, MakePicture(1, 1))));
    EXPECT_EQ(Table().JobsStarted, started + 2);
    // This relies on a finished job staying in the list until it is reaped, since the first body
    // may be done before the second key is added.
    ASSERT_EQ(Table().PendingJobs.size(), 2u);
    EXPECT_EQ(Table().PendingJobs[0]->Keys, (std::vector<std::uint64_t>{0xA, 0xB}));
    EXPECT_EQ(Table().PendingJobs[0]->Group, 7);
    EXPECT_TRUE(Lookup(0xB).Request.Pending);

    WaitForPendingTasks(-1);
    EXPECT_FALSE(*secondBodyRan);
    EXPECT_EQ(Lookup(0xA).Request.Picture, a);
    EXPECT_EQ(Lookup(0xB).Request.Picture, b);
    // A picture of the sheet that nobody asked for yet is kept for its first request.
    EXPECT_EQ(Lookup(0xC).Request.Picture, never);
    EXPECT_NE(Lookup(0xD).Request.Picture, nullptr);
}

TEST_F(ReplacementPictureTableTest, AMisfitSheetPictureFailsItsKeyWhileTheExtrasAreStored)
{
    const FPicturePointer extra = MakePicture(32, 8);
    const FPicturePointer held = MakePicture(2, 2, 1);
    StorePicture(0xC, held);
    // The requested key's cut had another size: failed, no picture, but the sheet's other cuts come along.
    FPictureJobResult result = Unserved(0xA, true);
    result.Extras = {{0xB, extra}, {0xC, MakePicture(2, 2, 9)}};
    StartPictureJob(0xA, 3, Returning(result));
    StartPictureJob(0xE, 3, Returning({})); // joins the sheet's job; the sheet holds nothing for it
    WaitForPendingTasks(-1);

    const FAnswer misfit = Lookup(0xA);
    EXPECT_TRUE(misfit.Answered);
    EXPECT_FALSE(misfit.Request.Pending);
    EXPECT_EQ(misfit.Request.Picture, nullptr);
    EXPECT_TRUE(EntryOf(0xA).Failed);
    EXPECT_EQ(Lookup(0xB).Request.Picture, extra);
    EXPECT_EQ(EntryOf(0xB).Width, 32);
    EXPECT_EQ(Lookup(0xC).Request.Picture, held) << "an extra does not replace a held picture";
    // The result's Extras hold no picture for 0xE, so applying the job marks that key failed
    // instead of leaving it pending for good.
    EXPECT_TRUE(EntryOf(0xE).Failed);
    EXPECT_EQ(EntryOf(0xE).Width, 0);
    // 32 x 8 x 4 is 1024 bytes and 2 x 2 x 4 is 16, so 1040 in all; another 16 would mean that the
    // unused extra for 0xC was counted.
    EXPECT_EQ(Table().HeldBytes, extra->ByteCount() + held->ByteCount());
}

TEST_F(ReplacementPictureTableTest, ClearingEmptiesTheEntriesButLeavesTheJobs)
{
    FGate gate;
    StorePicture(1, MakePicture(2, 2));
    StartPictureJob(2, -1,
                    [signal = gate.Signal()]
                    {
                        signal.wait();
                        return ServedBy(2, MakePicture(1, 1));
                    });
    ClearPictureTable();
    EXPECT_TRUE(Table().Entries.empty());
    EXPECT_EQ(Table().HeldBytes, 0u);
    EXPECT_EQ(Table().PendingJobs.size(), 1u);
    gate.Open();
    WaitForPendingTasks(-1);
    // The result makes a new entry after the clear. Whoever needs an empty table therefore has to
    // wait first and clear second, as SetUp does.
    EXPECT_NE(Lookup(2).Request.Picture, nullptr);
}

TEST_F(ReplacementPictureTableTest, PackRequestsStartOneJobPerSheet)
{
    FillPackTables();
    const std::uint64_t started = Table().JobsStarted;
    // SheetKeyA comes twice and SheetKeyB shares its sheet, so four requests need two jobs. The
    // files are missing and the jobs may fail at once, so the pending answers also rely on a
    // request not applying finished results itself.
    for (const std::uint64_t key : {SheetKeyA, SheetKeyB, SingleKey, SheetKeyA})
    {
        const FPictureRequest request = RequestPackPicture(key, 16, 16, PicturePixelBudget);
        EXPECT_TRUE(request.Pending) << std::hex << key;
        EXPECT_EQ(request.Picture, nullptr);
    }
    EXPECT_EQ(Table().JobsStarted, started + 2);
    ASSERT_EQ(Table().PendingJobs.size(), 2u);
    EXPECT_EQ(Table().PendingJobs[0]->Keys, (std::vector<std::uint64_t>{SheetKeyA, SheetKeyB}));
    // The group matches the sheet's place in Sheets, here 0, while a single picture has -1. Jobs
    // with -1 are not joined with each other: WaitingAppliesEachKindOfResult starts five of them
    // and counts five.
    EXPECT_EQ(Table().PendingJobs[0]->Group, 0);
    EXPECT_EQ(Table().PendingJobs[1]->Keys, std::vector<std::uint64_t>{SingleKey});
    EXPECT_EQ(Table().PendingJobs[1]->Group, -1);

    // The files are missing: every key fails and is not asked for again.
    WaitForPendingTasks(-1);
    for (const std::uint64_t key : {SheetKeyA, SheetKeyB, SingleKey})
    {
        const FPictureRequest request = RequestPackPicture(key, 16, 16, PicturePixelBudget);
        EXPECT_FALSE(request.Pending) << std::hex << key;
        EXPECT_EQ(request.Picture, nullptr);
        EXPECT_TRUE(EntryOf(key).Failed);
    }
    EXPECT_EQ(Table().JobsStarted, started + 2);
}

TEST_F(ReplacementPictureTableTest, PackRequestsAnswerNothingWithoutThePackOrThePicture)
{
    FillPackTables();
    const FPicturePointer stored = MakePicture(16, 16);
    StorePicture(SingleKey, stored);
    // Shows first that the stored picture is served with packs on, so the empty answer below comes
    // from the switch and not from a missing picture.
    EXPECT_EQ(RequestPackPicture(SingleKey, 16, 16, PicturePixelBudget).Picture, stored);

    struct FCase
    {
        const char* Name;
        bool PacksOn;
        std::uint64_t Key;
    };
    const FCase cases[] = {
        {"packs off, a stored picture", false, SingleKey},
        {"packs off, a sheet key", false, SheetKeyA},
        {"a key no pack holds", true, 0x1234},
    };
    const std::uint64_t started = Table().JobsStarted;
    for (const FCase& item : cases)
    {
        SCOPED_TRACE(item.Name);
        GetTexturePackState().PacksOn = item.PacksOn;
        const FPictureRequest request = RequestPackPicture(item.Key, 16, 16, PicturePixelBudget);
        EXPECT_FALSE(request.Pending);
        EXPECT_EQ(request.Picture, nullptr);
    }
    EXPECT_EQ(Table().JobsStarted, started);
    // A request turned down because packs are off must not leave an entry behind, not even an
    // empty one.
    EXPECT_FALSE(Table().Entries.contains(SheetKeyA));
}

TEST_F(ReplacementPictureTableTest, APictureOverTheBudgetIsNotAskedForAgainWithThatBudget)
{
    FillPackTables();
    // Leaves the key with a size of 100 x 100, so 10,000 pixels, and no picture. With that size
    // remembered, a budget of 9999 is refused from the table without a job, while 10000 fits
    // exactly and starts one.
    StartPictureJob(SingleKey, -1, Returning(Unserved(SingleKey, false, 100, 100)));
    WaitForPendingTasks(-1);
    const std::uint64_t started = Table().JobsStarted;
    const FPictureRequest tooBig = RequestPackPicture(SingleKey, 16, 16, 9999);
    EXPECT_FALSE(tooBig.Pending);
    EXPECT_EQ(tooBig.Picture, nullptr);
    EXPECT_EQ(Table().JobsStarted, started);
    // A budget that takes it asks again.
    EXPECT_TRUE(RequestPackPicture(SingleKey, 16, 16, 10000).Pending);
    EXPECT_EQ(Table().JobsStarted, started + 1);
}

TEST_F(ReplacementPictureTableTest, TheBudgetIsComparedWithTheSizeInSixtyFourBits)
{
    struct FCase
    {
        std::int32_t Width;
        std::int32_t Height;
        std::uint64_t Budget;
        bool Answered; // with nothing: too big
    };
    // An entry answers when its pixels are more than the budget; an equal count fits. A wrapped
    // product of 70000 x 70000 would seem to fit the budget of 1,000,000,000, so that case tells
    // the two widths apart. A size of 0 x 0 gives no answer even for a budget of 0.
    const FCase cases[] = {
        {100, 100, 9999, true},
        {100, 100, 10000, false},
        // 70000 x 70000 is 4,900,000,000: past 32 bits, where it would wrap to 605,032,704.
        {70000, 70000, 1000000000, true},
        {70000, 70000, 4899999999, true},
        {70000, 70000, 4900000000, false},
        {0, 0, 0, false},
    };
    for (const FCase& item : cases)
    {
        SCOPED_TRACE(std::to_string(item.Width) + " x " + std::to_string(item.Height) + " for " +
                     std::to_string(item.Budget));
        Table().Entries[7] = SizedEntry(item.Width, item.Height);
        const FAnswer answer = Lookup(7, item.Budget);
        EXPECT_EQ(answer.Answered, item.Answered);
        EXPECT_FALSE(answer.Request.Pending);
        EXPECT_EQ(answer.Request.Picture, nullptr);
    }
}

TEST_F(ReplacementPictureTableTest, StoringKeepsTheStrongPicturesWithinTheBudget)
{
    // Four pictures of 64 MiB fill the budget exactly; a fifth drops the least recently used.
    constexpr std::int32_t side = 4096;
    constexpr std::uint64_t pictureBytes = 64 * MiB;
    for (std::uint64_t key = 1; key <= 4; ++key)
        StorePicture(key, MakePicture(side, side));
    EXPECT_EQ(Table().HeldBytes, PictureTableBudgetBytes);
    for (std::uint64_t key = 1; key <= 4; ++key)
        EXPECT_NE(EntryOf(key).Picture, nullptr) << key;

    EXPECT_NE(Lookup(1).Request.Picture, nullptr); // 2 is now the least recently used
    StorePicture(5, MakePicture(side, side));
    EXPECT_EQ(Table().HeldBytes, PictureTableBudgetBytes);
    // The entry is read straight from the table, because a Lookup would count as a use and change
    // which picture is dropped next.
    EXPECT_EQ(EntryOf(2).Picture, nullptr);
    EXPECT_EQ(EntryOf(2).Width, side) << "the size is remembered";
    for (const std::uint64_t key : {1u, 3u, 4u, 5u})
        EXPECT_NE(EntryOf(key).Picture, nullptr) << key;
    // Nothing else holds the dropped one: it is gone, and a new job is needed.
    EXPECT_FALSE(Lookup(2).Answered);

    // A new picture for a held key takes the old one's place in the count; the old one goes first, so no
    // other picture is dropped to make room for it.
    StorePicture(5, MakePicture(2, 2));
    for (const std::uint64_t key : {1u, 3u, 4u})
        EXPECT_NE(EntryOf(key).Picture, nullptr) << key;
    EXPECT_EQ(EntryOf(5).Width, 2);
    EXPECT_EQ(Table().HeldBytes, 3 * pictureBytes + 16);
}

TEST_F(ReplacementPictureTableTest, EvictionDropsTheLeastRecentlyUsedFirst)
{
    for (std::uint64_t key = 1; key <= 3; ++key)
        StorePicture(key, MakePicture(2, 2)); // 16 bytes each
    Lookup(1);                                // the order of use is now 2, 3, 1

    struct FStep
    {
        std::uint64_t Bytes;
        std::vector<std::uint64_t> Held;
    };
    // EvictPictures drops pictures until the held bytes and the asked ones fit the budget
    // together. The table holds 48 bytes: asking for the budget less 48 drops nothing, less 32
    // drops key 2 and leaves 32, and less 16 drops key 3. Each step goes on from what the one
    // before left, so their order matters.
    const FStep steps[] = {
        {PictureTableBudgetBytes - 48, {1, 2, 3}},
        {PictureTableBudgetBytes - 32, {1, 3}},
        {PictureTableBudgetBytes - 16, {1}},
        {PictureTableBudgetBytes + 1, {}}, // more than can be freed: all go, and it stops
    };
    for (const FStep& step : steps)
    {
        SCOPED_TRACE(step.Bytes);
        EvictPictures(step.Bytes);
        std::vector<std::uint64_t> held;
        for (std::uint64_t key = 1; key <= 3; ++key)
        {
            if (EntryOf(key).Picture)
                held.push_back(key);
        }
        EXPECT_EQ(held, step.Held);
        EXPECT_EQ(Table().HeldBytes, 16 * step.Held.size());
    }
}

TEST_F(ReplacementPictureTableTest, AnEvictedPictureIsFoundAgainWhileSomethingHoldsIt)
{
    FillPackTables();
    FPicturePointer drawn = MakePicture(16, 16);
    StorePicture(SingleKey, drawn);
    // Asking room for the whole budget forces out every held picture, while drawn keeps this one
    // alive outside the table.
    EvictPictures(PictureTableBudgetBytes);
    ASSERT_EQ(EntryOf(SingleKey).Picture, nullptr);
    EXPECT_EQ(Table().HeldBytes, 0u);

    const std::uint64_t started = Table().JobsStarted;
    FPictureRequest request = RequestPackPicture(SingleKey, 16, 16, PicturePixelBudget);
    // The answer comes through the entry's weak pointer, so the picture stays with its holder and
    // takes no room in the count.
    EXPECT_EQ(request.Picture, drawn);
    EXPECT_FALSE(request.Pending);
    EXPECT_EQ(EntryOf(SingleKey).Picture, nullptr) << "the table does not take it back";
    EXPECT_EQ(Table().HeldBytes, 0u);
    EXPECT_EQ(Table().JobsStarted, started);

    // Once nothing holds it, a new job decodes it again.
    drawn.reset();
    // The request holds a strong pointer too, so both must be let go before the weak one runs out.
    request.Picture.reset();
    request = RequestPackPicture(SingleKey, 16, 16, PicturePixelBudget);
    EXPECT_TRUE(request.Pending);
    EXPECT_EQ(Table().JobsStarted, started + 1);
}

TEST_F(ReplacementPictureTableTest, TrimmingForgetsOnlyIdleEntriesOnceTheTableIsFull)
{
    // Kept: a held picture (1), one held elsewhere (2) and a pending job (3). Idle: a picture gone (4), a
    // failed key (5) and a size without a picture (6).
    const FPicturePointer alive = MakePicture(1, 1);
    FGate gate;
    StorePicture(1, MakePicture(1, 1));
    Table().Entries[2].WeakPicture = alive;
    StartPictureJob(3, -1,
                    [signal = gate.Signal()]
                    {
                        signal.wait();
                        return Unserved(3, false);
                    });
    // The picture dies at the end of this statement, so the weak pointer has already run out when
    // the trim looks at it.
    Table().Entries[4].WeakPicture = MakePicture(1, 1);
    Table().Entries[5].Failed = true;
    Table().Entries[6] = SizedEntry(100, 100);

    std::uint64_t key = 100;
    // Failed entries are idle, so they fill the table with things that may be trimmed. Stopping
    // one short of the threshold shows that reaching it is what starts the trim.
    while (Table().Entries.size() < PictureTableTrimThreshold - 1)
        Table().Entries[key++].Failed = true;
    TrimPictureTable();
    EXPECT_EQ(Table().Entries.size(), PictureTableTrimThreshold - 1) << "below the threshold nothing goes";

    Table().Entries[key++] = {};
    const std::size_t buckets = Table().Entries.bucket_count();
    TrimPictureTable();
    std::vector<std::uint64_t> kept;
    for (const auto& item : Table().Entries)
        kept.push_back(item.first);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::uint64_t>{1, 2, 3}));
    // Erasing from a hash table does not by itself give its buckets back, so the trim has to
    // shrink the table as well.
    EXPECT_LT(Table().Entries.bucket_count(), buckets);
    // Key 3's job is still blocked here and TearDown waits for every job, so the gate has to open
    // first.
    gate.Open();
}

TEST_F(ReplacementPictureTableTest, BeetleRequestsNeedPacksAndTheirPictures)
{
    const FVram vram;
    const FTextureRegion region(0, 0, 0, 15, 15);
    struct FCase
    {
        const char* Name;
        bool PacksOn;
        bool HasPictures;
    };
    // The first two cases each take away one condition, packs on or a picture in BeetlePictures.
    // The third has both and still gets nothing, because no upload was made to the fresh VRAM.
    const FCase cases[] = {
        {"packs off", false, true},
        {"no outside-layout pictures", true, false},
        {"no upload under the region", true, true},
    };
    const std::uint64_t started = Table().JobsStarted;
    for (const FCase& item : cases)
    {
        SCOPED_TRACE(item.Name);
        GetTexturePackState().PacksOn = item.PacksOn;
        // Cleared on each pass, as the map outlives the loop body and would otherwise give the
        // second case the first one's picture.
        GetTexturePackState().Tables.BeetlePictures.clear();
        if (item.HasPictures)
            GetTexturePackState().Tables.BeetlePictures[0x1234567800000000ull] = {.Path = "a.png",
                                                                                  .Depth = 0};
        const FPictureRequest request = RequestBeetlePicture(vram, region, 0x42, PicturePixelBudget);
        EXPECT_FALSE(request.Pending);
        EXPECT_EQ(request.Picture, nullptr);
    }
    EXPECT_EQ(Table().JobsStarted, started);
    EXPECT_TRUE(Table().Entries.empty());
}

} // namespace
} // namespace Varnoth
