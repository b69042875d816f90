/*
 * Checks FSaveStore against real files in a temporary folder that each test makes for itself:
 * where slots are kept, which bytes are stored, what the two small text files mean, and how errors
 * are worded. Slots are counted from 0 in calls but from 1 in file names and in LastSaved.txt.
 * Rare disk failures are produced by replacing single calls in FFileCalls and holding them in
 * place with FScopedFileCalls for one block. StoreSave and RemoveSave return a value that is true
 * on failure, while a TResult is true on success, so the expectations read in opposite ways.
 */
#include "core/base/FileCalls.h"
#include "core/base/Path.h"
#include "core/saves/SaveStore.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/saves/SaveBlockFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
namespace fs = std::filesystem;

// A card holds 15 slots: the folder is slot / 15 + 1 and the file is slot % 15 + 1. For slot 119
// that is 7 + 1 and 14 + 1, hence Card8/No15.sav.
TEST(SaveStoreTest, SlotsAndCardsHaveTheirFiles)
{
    const Support::FTempFolder folder;
    const FSaveStore store(folder.Path());
    struct FCase
    {
        std::int32_t Slot;
        std::string_view Relative;
    };
    for (const FCase c : {FCase{0, "Card1/No01.sav"}, FCase{14, "Card1/No15.sav"},
                          FCase{15, "Card2/No01.sav"}, FCase{119, "Card8/No15.sav"}})
        EXPECT_EQ(store.GetSlotPath(c.Slot), folder / c.Relative) << c.Slot;

    const FMemoryCardSave save = Support::MakeTestSaveBlock();
    // 120 is the first number past the last slot. RemoveSave must refuse it too, although it
    // treats an absent file as success.
    EXPECT_EQ(store.WriteSaveFile(120, save.Bytes()).ErrorText(), "there is no save slot 120");
    EXPECT_EQ(store.StoreSave(120, save.Bytes()).ErrorText(), "there is no save slot 120");
    EXPECT_EQ(store.ReadSaveFile(120).ErrorText(), "there is no save slot 120");
    EXPECT_EQ(store.ReadSave(120).ErrorText(), "there is no save slot 120");
    EXPECT_EQ(store.RemoveSave(120).ErrorText(), "there is no save slot 120");
    EXPECT_EQ(store.ReadSave(-1).ErrorText(), "there is no save slot -1");

    // Cards are counted from 0 as well, so card 0 becomes "Card 1.mcr" and 8 is the first one
    // refused. The bytes are written as given: a single save block is accepted as an image.
    const TResult<fs::path> card = store.WriteCardImage(0, save.Bytes());
    ASSERT_TRUE(card) << card.ErrorText();
    EXPECT_EQ(*card, folder / "Cards" / "Card 1.mcr");
    EXPECT_EQ(Support::ReadFileBytes(*card), FBytes(save.Bytes().begin(), save.Bytes().end()));
    EXPECT_EQ(store.WriteCardImage(8, save.Bytes()).ErrorText(), "there is no save store 8");
}

TEST(SaveStoreTest, StoringReadingAndRemovingASave)
{
    const Support::FTempFolder folder;
    const FSaveStore store(folder.Path());
    const FMemoryCardSave save = Support::MakeTestSaveBlock({}, 7);
    EXPECT_FALSE(store.ReadLastSaved());
    // A missing file is not an error: the outer result succeeds and the inner optional is empty.
    // Test both levels before reaching for the save.
    const TResult<std::optional<FMemoryCardSave>> absent = store.ReadSave(37);
    ASSERT_TRUE(absent) << absent.ErrorText();
    EXPECT_FALSE(absent->has_value());

    ASSERT_FALSE(store.StoreSave(37, save.Bytes()));
    // Slot 37 is written as 38, with no line break after it.
    EXPECT_EQ(Support::ReadFileBytes(folder / "LastSaved.txt"), Support::ToBytes("38"));
    EXPECT_EQ(store.ReadLastSaved(), 37);
    const TResult<std::optional<FMemoryCardSave>> read = store.ReadSave(37);
    ASSERT_TRUE(read) << read.ErrorText();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(**read, save);
    const TResult<std::optional<FBytes>> raw = store.ReadSaveFile(37);
    ASSERT_TRUE(raw && raw->has_value());
    EXPECT_EQ(**raw, FBytes(save.Bytes().begin(), save.Bytes().end()));

    ASSERT_FALSE(store.RemoveSave(37));
    // Once its save is gone, the slot is no longer reported as the last saved one.
    EXPECT_FALSE(store.ReadLastSaved());
    EXPECT_FALSE(store.RemoveSave(37)) << "an absent file is removed already";
    // A folder in the save's place cannot be removed as a file.
    fs::create_directories(store.GetSlotPath(3) / "inside");
    // The folder holds another one because std::filesystem::remove would delete an empty
    // directory. Only the start of the message is compared, since the system's reason can vary.
    const std::string removed(store.RemoveSave(3).ErrorText());
    EXPECT_TRUE(removed.starts_with("the save " + PathToText(store.GetSlotPath(3)) + " cannot be removed: "))
        << removed;
}

TEST(SaveStoreTest, DamagedAndOversizedSlotFiles)
{
    const Support::FTempFolder folder;
    const FSaveStore store(folder.Path());
    const std::string path = PathToText(store.GetSlotPath(5));
    const FMemoryCardSave save = Support::MakeTestSaveBlock();
    FBytes broken(save.Bytes().begin(), save.Bytes().end());
    // Flips one bit and keeps the length right, so the size check passes and only the checksum can
    // object.
    broken[100] ^= 1;
    struct FCase
    {
        std::string_view Name;
        FBytes Bytes;
        std::string Error;
    };
    const FCase cases[] = {
        {"100 bytes", FBytes(100, 1), "a save's data is 7936 bytes, not 100"},
        {"a byte changed", broken, "its checksum does not hold"},
        {"a whole megabyte", FBytes(1 << 20, 0), "a save's data is 7936 bytes, not 1048576"},
    };
    // The order of the cases matters: the last one leaves its megabyte file in slot 5, and the
    // checks after the loop depend on it.
    for (const FCase& c : cases)
    {
        (void)folder.Write("Card1/No06.sav", c.Bytes);
        EXPECT_EQ(store.ReadSave(5).ErrorText(), "the save " + path + " is damaged: " + c.Error) << c.Name;
    }
    // The raw read leaves the bytes unexamined but will not take more than a block into memory.
    const std::string tooLarge(store.ReadSaveFile(5).ErrorText());
    EXPECT_TRUE(tooLarge.find("is too large") != std::string::npos) << tooLarge;

    // The larger file is refused by its size: not one byte of it is read.
    std::size_t reads = 0;
    FFileCalls calls;
    // Counts each call and still does the real read, so a store that did read would behave as
    // usual and be given away by the count.
    calls.Read = [&reads](int descriptor, void* buffer, std::size_t length)
    {
        ++reads;
        return ::read(descriptor, buffer, length);
    };
    {
        const FScopedFileCalls guard(calls);
        EXPECT_FALSE(store.ReadSave(5));
    }
    EXPECT_EQ(reads, 0u);
}

TEST(SaveStoreTest, TheLastSavedSlotsText)
{
    const Support::FTempFolder folder;
    const FSaveStore store(folder.Path());
    (void)folder.Write("Card1/No05.sav", Support::MakeTestSaveBlock().Bytes());
    struct FCase
    {
        std::string_view Text;
        std::optional<std::int32_t> Slot;
    };
    // Leading blanks are skipped and text after the digits is ignored, so "\t5 and more" gives
    // slot 4. Numbers outside 1 to 120 give no slot, even one too long for an integer. 6 is in
    // range but gives none, because only slot 4 has a file.
    for (const FCase c : {FCase{"0", {}}, FCase{"121", {}}, FCase{"letters", {}}, FCase{"", {}},
                          FCase{" 5 \n", 4}, FCase{"5", 4}, FCase{"\t5 and more", 4}, FCase{"6", {}},
                          FCase{"-5", {}}, FCase{"99999999999999999999999", {}}})
    {
        (void)folder.WriteText("LastSaved.txt", c.Text);
        EXPECT_EQ(store.ReadLastSaved(), c.Slot) << '"' << c.Text << '"';
    }
}

TEST(SaveStoreTest, TheImportFolder)
{
    const Support::FTempFolder folder;
    const FSaveStore store(folder.Path());
    EXPECT_FALSE(store.ReadImportFolder());
    (void)folder.WriteText("ImportFolder.txt", "");
    EXPECT_FALSE(store.ReadImportFolder());
    (void)folder.Write("ImportFolder.txt", FBytes{'/', 't', 0xC3, 0x28});
    // 0xC3 opens a two-byte UTF-8 character, and 0x28 cannot continue it.
    EXPECT_FALSE(store.ReadImportFolder()) << "not UTF-8";

    // The name has a letter outside ASCII and ends in a space, so both the encoding and the
    // missing trim are put to the test.
    const fs::path kept = folder / "Cärds and saves ";
    store.WriteImportFolder(kept);
    EXPECT_EQ(store.ReadImportFolder(), kept) << "kept without trimming";
    // A failed write is dropped: the old text stays.
    FFileCalls calls;
    calls.Write = [](int, const void*, std::size_t) -> ssize_t
    {
        errno = ENOSPC;
        return -1;
    };
    {
        const FScopedFileCalls guard(calls);
        store.WriteImportFolder(folder / "elsewhere");
    }
    EXPECT_EQ(store.ReadImportFolder(), kept);
}

TEST(SaveStoreTest, AFailedWriteLeavesTheOldSaveAndItsLastSavedText)
{
    const Support::FTempFolder folder;
    const FSaveStore store(folder.Path());
    const FMemoryCardSave old = Support::MakeTestSaveBlock({}, 1);
    // Must differ from the old save, or the comparison after a failed store would prove nothing.
    const FMemoryCardSave newer = Support::MakeTestSaveBlock({.Kind = 3}, 1);
    ASSERT_FALSE(store.StoreSave(16, old.Bytes()));
    // Stored second so that the last saved text says 3. A failed store to slot 16 that still
    // updated it would leave 17.
    ASSERT_FALSE(store.StoreSave(2, old.Bytes()));

    // The first pass fails the sync and the second the rename. Either failure must be reported and
    // leave the old file whole.
    for (const bool failRename : {false, true})
    {
        FFileCalls calls;
        if (failRename)
            calls.Rename = [](const char*, const char*)
            {
                errno = EIO;
                return -1;
            };
        else
            calls.Sync = [](int)
            {
                errno = EIO;
                return -1;
            };
        {
            const FScopedFileCalls guard(calls);
            EXPECT_TRUE(store.StoreSave(16, newer.Bytes())) << failRename;
        }
        // Read after the guard's block has ended.
        const TResult<std::optional<FMemoryCardSave>> read = store.ReadSave(16);
        ASSERT_TRUE(read && read->has_value()) << read.ErrorText();
        EXPECT_EQ(**read, old) << failRename;
        EXPECT_EQ(Support::ReadFileBytes(folder / "LastSaved.txt"), Support::ToBytes("3")) << failRename;
        EXPECT_EQ(store.ReadLastSaved(), 2);
    }
}

} // namespace
} // namespace Varnoth
