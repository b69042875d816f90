/*
 * Checks the card image code both ways: building an image from entries, reading raw cards, wrapped
 * files and single-save files, and moving saves between images and the save store. A card is 16
 * blocks of 8,192 bytes; block 0 is a directory of 128-byte frames, and frames 1 to 15 describe
 * the data blocks of the same number. Many tests build a good image first, then wrap, cut or
 * damage it. The store numbers 15 saves per card in one run, so save s of card c is 15 * c + s,
 * both counted from 0.
 */
#include "core/saves/MemoryCardImage.h"
#include "core/saves/SaveStore.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/saves/SaveBlockFixtures.h"

#include <gtest/gtest.h>

#include <string_view>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Entry n carries n twice, in its name and in the slot byte of its block, and takes one block, so
// the count is also the number of data blocks needed.
std::vector<FMemoryCardEntry> GameSaves(std::size_t count)
{
    std::vector<FMemoryCardEntry> entries;
    for (std::size_t n = 0; n < count; ++n)
        entries.push_back(
            Support::MakeGameCardEntry(MakeGameSaveName(static_cast<std::int32_t>(n)),
                                       Support::MakeTestSaveBlock({}, static_cast<std::uint8_t>(n))));
    return entries;
}

// Puts a zero-filled header with the magic at its start before the card. The header must be at
// least as long as the magic, as the copy checks no bounds; an empty magic leaves the header all
// zero.
FBytes Wrapped(std::string_view magic, std::size_t header, const FBytes& card)
{
    FBytes file(header, 0);
    std::copy(magic.begin(), magic.end(), file.begin());
    file.insert(file.end(), card.begin(), card.end());
    return file;
}

// Byte 127 of a frame must be the XOR of bytes 0 to 126: a frame of 0xA0, 0xFF, 0xFF and zeros
// ends in 0xA0, as the two 0xFF cancel out.
bool XorHolds(const FBytes& card, std::size_t frame)
{
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < 127; ++i)
        x = static_cast<std::uint8_t>(x ^ card[frame * 128 + i]);
    return x == card[frame * 128 + 127];
}

TEST(MemoryCardImageTest, AnEmptyCard)
{
    const TResult<FBytes> card = BuildMemoryCardImage({});
    ASSERT_TRUE(card) << card.ErrorText();
    ASSERT_EQ(card->size(), 131072u);
    EXPECT_EQ((*card)[0], 'M');
    EXPECT_EQ((*card)[1], 'C');
    EXPECT_EQ((*card)[63 * 128], 'M');
    // A free data block has state 0xA0 and 0xFFFF for its next block, meaning none.
    for (std::size_t n = 1; n <= 15; ++n)
    {
        EXPECT_EQ(LoadU32Le(card->data() + 128 * n), 0xA0u) << n;
        EXPECT_EQ(LoadU16Le(card->data() + 128 * n + 8), 0xFFFF) << n;
    }
    for (std::size_t n = 16; n <= 35; ++n)
        EXPECT_EQ(LoadU32Le(card->data() + 128 * n), 0xFFFFFFFFu) << n;
    for (std::size_t n = 36; n <= 62; ++n)
        EXPECT_TRUE(std::all_of(card->begin() + 128 * n, card->begin() + 128 * (n + 1),
                                [](std::uint8_t b) { return b == 0xFF; }))
            << n;
    for (std::size_t n = 0; n <= 35; ++n)
        EXPECT_TRUE(XorHolds(*card, n)) << n;
    EXPECT_TRUE(XorHolds(*card, 63));
    const TResult<std::vector<FMemoryCardEntry>> read = ReadMemoryCardImage(*card);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->empty());
}

TEST(MemoryCardImageTest, WrittenReadBackEqual)
{
    std::vector<FMemoryCardEntry> entries = GameSaves(3);
    // Inserted second, it takes blocks 2 to 4, between save 0 in block 1 and the other two in
    // blocks 5 and 6. That is why frames 2 to 4 are read below.
    entries.insert(entries.begin() + 1, Support::MakeOtherCardEntry("BESLES-00000 TWENTY!", 3)); // 20 bytes
    const TResult<FBytes> card = BuildMemoryCardImage(entries);
    ASSERT_TRUE(card) << card.ErrorText();
    // The three-block save: first, middle and last states, the next fields, the size only on the first.
    EXPECT_EQ(LoadU32Le(card->data() + 128 * 2), 0x51u);
    EXPECT_EQ(LoadU32Le(card->data() + 128 * 2 + 4), 3u * 8192);
    // The next field counts data blocks from 0, so block 3 is stored as 2.
    EXPECT_EQ(LoadU16Le(card->data() + 128 * 2 + 8), 2);
    EXPECT_EQ(LoadU32Le(card->data() + 128 * 3), 0x52u);
    EXPECT_EQ(LoadU32Le(card->data() + 128 * 3 + 4), 0u);
    EXPECT_EQ(LoadU32Le(card->data() + 128 * 4), 0x53u);
    EXPECT_EQ(LoadU16Le(card->data() + 128 * 4 + 8), 0xFFFF);
    EXPECT_TRUE(std::equal(entries[1].Name.begin(), entries[1].Name.end(), card->begin() + 128 * 2 + 10));

    const FBytes& raw = *card;
    // The reader has to find the card behind headers of 3,904, 64 and 256 bytes; the longest one
    // is accepted without its magic too.
    const std::pair<std::string_view, FBytes> files[] = {
        {"raw", raw},
        {"card reader", Wrapped("123-456-STD", 3904, raw)},
        {"card reader without its magic", Wrapped("", 3904, raw)},
        {"emulator", Wrapped("VgsM", 64, raw)},
        {"256-byte header", Wrapped("PSV", 256, raw)},
        {"one block of card", FBytes(raw.begin(), raw.begin() + 8192 * 2)},
    };
    for (const auto& [name, file] : files)
    {
        const TResult<std::vector<FMemoryCardEntry>> read = ReadMemoryCardImage(file);
        ASSERT_TRUE(read) << name << ": " << read.ErrorText();
        // The cut file still lists four saves in its directory but holds data block 1 alone, so
        // the first save is the one that comes back.
        if (file.size() == 8192 * 2)
        {
            ASSERT_EQ(read->size(), 1u) << name;
            EXPECT_EQ(read->front(), entries[0]) << name;
            continue;
        }
        EXPECT_EQ(*read, entries) << name;
    }
    for (std::size_t n = 0; n < 3; ++n)
    {
        const TResult<FMemoryCardSave> block = CheckGameSave(GameSaves(3)[n]);
        ASSERT_TRUE(block) << block.ErrorText();
        EXPECT_EQ(GetSaveSlotByte(*block), n);
    }
}

TEST(MemoryCardImageTest, FifteenBlocksFitASixteenthDoesNot)
{
    ASSERT_TRUE(BuildMemoryCardImage(GameSaves(15)));
    struct FCase
    {
        std::string_view Name;
        std::vector<FMemoryCardEntry> Entries;
        std::string_view Error;
    };
    // Blocks are counted, not saves, so sixteen small saves and one of sixteen blocks fail alike.
    // Empty data is refused although 0 is a multiple of 8,192, and a name over 20 bytes is
    // refused, not cut.
    const FCase cases[] = {
        {"sixteen saves", GameSaves(16), "a memory card cannot hold these saves"},
        {"one save of sixteen blocks",
         {Support::MakeOtherCardEntry("BIG", 16)},
         "a memory card cannot hold these saves"},
        {"no data", {{"EMPTY", {}}}, "the save EMPTY is not whole blocks"},
        {"a part block", {{"PART", FBytes(8191)}}, "the save PART is not whole blocks"},
        {"a 21-byte name",
         {Support::MakeOtherCardEntry(std::string(21, 'N'), 1)},
         "the save's name NNNNNNNNNNNNNNNNNNNNN is too long for a memory card"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(BuildMemoryCardImage(c.Entries).ErrorText(), c.Error) << c.Name;
}

TEST(MemoryCardImageTest, FilesThatAreNotCards)
{
    const FBytes card = *BuildMemoryCardImage(GameSaves(1));
    FBytes noMc = Wrapped("VgsM", 64, card);
    // Byte 64 is the card's first byte behind the header, so the header's magic is not enough
    // without the card's own.
    noMc[64] = 'X';
    FBytes shortReader = Wrapped("123-456-STD", 3904, card);
    shortReader.resize(3904 + 8191);
    const std::pair<std::string_view, FBytes> files[] = {
        {"nothing", {}},
        {"a VgsM image without MC", noMc},
        {"a card reader image one byte short", shortReader},
        {"a raw card of 8,191 bytes", FBytes(card.begin(), card.begin() + 8191)},
        {"a raw card of 16 blocks and one",
         [&]
         {
             FBytes b = card;
             b.resize(131072 + 8192);
             return b;
         }()},
        {"text", Support::ToBytes("MC is not enough")},
    };
    for (const auto& [name, file] : files)
        EXPECT_EQ(ReadMemoryCardImage(file).ErrorText(), "not a memory card image") << name;
}

TEST(MemoryCardImageTest, SingleSaveFiles)
{
    const FMemoryCardEntry save = GameSaves(1)[0];
    // First form: one directory frame, then the data. The size and the XOR byte stay 0, so the
    // reader must accept the frame without them.
    FBytes framed(128, 0);
    StoreU32Le(framed.data(), 0x51);
    std::copy(save.Name.begin(), save.Name.end(), framed.begin() + 10);
    framed.insert(framed.end(), save.Data.begin(), save.Data.end());
    // Second form: a 54-byte header that begins with the name. The 13-byte name grows to 24, of
    // which the reader keeps 21; the game's prefix survives, so the save still passes its check.
    FBytes shortHeader(54, 0);
    const std::string longName = save.Name + "-EXTRA-LONG";
    std::copy(longName.begin(), longName.end(), shortHeader.begin());
    shortHeader.insert(shortHeader.end(), save.Data.begin(), save.Data.end());

    const TResult<std::vector<FMemoryCardEntry>> one = ReadMemoryCardImage(framed);
    ASSERT_TRUE(one && one->size() == 1) << one.ErrorText();
    EXPECT_EQ(one->front(), save);
    const TResult<std::vector<FMemoryCardEntry>> two = ReadMemoryCardImage(shortHeader);
    ASSERT_TRUE(two && two->size() == 1) << two.ErrorText();
    EXPECT_EQ(two->front().Name, longName.substr(0, 21));
    EXPECT_EQ(two->front().Data, save.Data);
    EXPECT_TRUE(CheckGameSave(two->front()));

    framed.pop_back();
    EXPECT_EQ(ReadMemoryCardImage(framed).ErrorText(), "not a memory card image") << "under 8,320 bytes";
}

TEST(MemoryCardImageTest, DamagedDirectories)
{
    FBytes card = *BuildMemoryCardImage(GameSaves(3));
    // Save 1 loops back to itself after two blocks; save 3 claims one block but chains on.
    Support::WriteDirectoryFrame(card, 1, 0x51, 5 * 8192, 1, "LOOP");
    // The chain from frame 1: next 1 is block 2, whose next 0 is block 1 again, so reading stops
    // at two blocks although five are claimed.
    Support::WriteDirectoryFrame(card, 2, 0x52, 0, 0, "");
    // One block satisfies the size of 8,192, so the next field is not followed.
    Support::WriteDirectoryFrame(card, 3, 0x51, 8192, 0, "ONE");
    // A first block whose chain leaves the image, and one whose size is 0.
    Support::WriteDirectoryFrame(card, 5, 0x51, 2 * 8192, 40, "OUT");
    // Next 40 would be block 41, outside the card, so OUT keeps its first block alone; ZERO gives
    // no entry at all.
    Support::WriteDirectoryFrame(card, 6, 0x51, 0, 0xFFFF, "ZERO");
    const std::vector<FMemoryCardEntry> entries = ParseRawMemoryCard(card);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Name, "LOOP");
    EXPECT_EQ(entries[0].Data.size(), 2u * 8192);
    EXPECT_EQ(entries[1].Name, "ONE");
    EXPECT_EQ(entries[1].Data.size(), 8192u);
    EXPECT_EQ(entries[2].Name, "OUT");
    EXPECT_EQ(entries[2].Data.size(), 8192u);
    // A card cut short only yields the blocks it holds.
    EXPECT_EQ(ParseRawMemoryCard(FBytes(card.begin(), card.begin() + 2 * 8192)).size(), 1u);
    EXPECT_EQ(ParseRawMemoryCard(FBytes(card.begin(), card.begin() + 8192)).size(), 0u);
}

TEST(MemoryCardImageTest, WhichCardSavesAreThisGames)
{
    const FMemoryCardSave block = Support::MakeTestSaveBlock();
    FMemoryCardEntry shorter = Support::MakeGameCardEntry("BAQZRT-31415x", block);
    shorter.Data.pop_back();
    FMemoryCardEntry damaged = Support::MakeGameCardEntry("BAQZRT-31415x", block);
    // Flipping one bit leaves name and length as they were, so the checksum alone can refuse the
    // save.
    damaged.Data[300] ^= 1;
    struct FCase
    {
        std::string_view Name;
        FMemoryCardEntry Entry;
        std::string_view Error;
    };
    // The test is on the prefix BAQZRT-31415: what follows it does not matter, but a name one
    // character short of it is refused.
    const FCase cases[] = {
        {"the prefix and anything", Support::MakeGameCardEntry("BAQZRT-31415anything", block, 1), ""},
        {"another game", Support::MakeGameCardEntry("BESLES-00000", block),
         "the save BESLES-00000 is not one of this game's"},
        {"the prefix cut", Support::MakeGameCardEntry("BAQZRT-3141", block),
         "the save BAQZRT-3141 is not one of this game's"},
        {"8,191 bytes", shorter, "the save BAQZRT-31415x is too short"},
        {"a byte changed", damaged, "the save BAQZRT-31415x is damaged: its checksum does not hold"},
    };
    for (const FCase& c : cases)
    {
        const TResult<FMemoryCardSave> checked = CheckGameSave(c.Entry);
        EXPECT_EQ(checked.ErrorText(), c.Error) << c.Name;
        if (c.Error.empty())
        {
            EXPECT_EQ(*checked, block);
        }
    }
}

TEST(MemoryCardImageTest, ImportStoresEachSaveAtItsNumberAndNeverInTheNextCard)
{
    const Support::FTempFolder folder;
    const FSaveStore store(folder.Path());
    // The player's save 5 of card 2 must survive a file whose block claims number 20.
    const FMemoryCardSave players = Support::MakeTestSaveBlock({.Kind = 3}, 5);
    // Save 5 of card 2 is number 35, just where number 20 would land if added to card 1's first
    // number, 15. A false result here means the write gave no error.
    ASSERT_FALSE(store.WriteSaveFile(2 * 15 + 5, players.Bytes()));

    // The block's slot byte sets the place, not the name: the entry named for save 1 holds 14 and
    // lands at 14.
    std::vector<FMemoryCardEntry> entries = {
        Support::MakeGameCardEntry(MakeGameSaveName(3), Support::MakeTestSaveBlock({}, 3)),
        Support::MakeGameCardEntry(MakeGameSaveName(0), Support::MakeTestSaveBlock({}, 20)),
        Support::MakeGameCardEntry(MakeGameSaveName(1), Support::MakeTestSaveBlock({}, 14)),
        Support::MakeOtherCardEntry("BESLES-00000", 1),
    };
    const TResult<FBytes> card = BuildMemoryCardImage(entries);
    ASSERT_TRUE(card);
    const TResult<std::vector<FMemoryCardEntry>> read = ReadMemoryCardImage(*card);
    ASSERT_TRUE(read);
    const TResult<std::int32_t> imported = ImportMemoryCardSaves(store, 1, *read);
    ASSERT_TRUE(imported) << imported.ErrorText();
    // The number beyond the card and the other game's save are passed over without failing the
    // import.
    EXPECT_EQ(*imported, 2);
    EXPECT_EQ(store.ReadSave(15 + 3)->value(), Support::MakeTestSaveBlock({}, 3));
    EXPECT_EQ(store.ReadSave(15 + 14)->value(), Support::MakeTestSaveBlock({}, 14));
    EXPECT_EQ(store.ReadSave(2 * 15 + 5)->value(), players);
    EXPECT_EQ(ImportMemoryCardSaves(store, 8, *read).ErrorText(), "there is no save store 8");
}

TEST(MemoryCardImageTest, ExportWritesTheCardsSavesAsACardImage)
{
    const Support::FTempFolder folder;
    const FSaveStore store(folder.Path());
    for (const std::int32_t save : {0, 4, 14})
        ASSERT_FALSE(store.WriteSaveFile(
            15 + save, Support::MakeTestSaveBlock({}, static_cast<std::uint8_t>(save)).Bytes()));
    const FBytes header = Support::MakeTitleHeader();
    const TResult<std::filesystem::path> written = ExportCardImage(store, 1, header);
    ASSERT_TRUE(written) << written.ErrorText();
    EXPECT_EQ(*written, folder / "Cards" / "Card 2.mcr");

    const TResult<std::vector<FMemoryCardEntry>> read = ReadMemoryCardImage(Support::ReadFileBytes(*written));
    ASSERT_TRUE(read && read->size() == 3);
    // The last character is '0' plus the save number, so 14 gives '>', as 48 + 14 = 62.
    const std::string names[] = {"BAQZRT-314150", "BAQZRT-314154", "BAQZRT-31415>"};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ((*read)[i].Name, names[i]);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), (*read)[i].Data.begin()));
        EXPECT_TRUE(CheckGameSave((*read)[i]));
    }
    // Imported into another card, the saves land at the same numbers.
    ASSERT_EQ(*ImportMemoryCardSaves(store, 6, *read), 3);
    EXPECT_EQ(store.ReadSave(6 * 15 + 14)->value(), Support::MakeTestSaveBlock({}, 14));

    (void)folder.Write("Card2/No02.sav", FBytes(10));
    // One ten-byte save file in the card makes the whole export fail instead of being left out.
    EXPECT_TRUE(ExportCardImage(store, 1, header).ErrorText().starts_with("the save "));
    EXPECT_EQ(ExportCardImage(store, 8, header).ErrorText(), "there is no save store 8");
}

} // namespace
} // namespace Varnoth
