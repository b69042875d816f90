/*
 * Checks how the Menu's data is loaded from a game disc built in memory: what the finished record
 * holds, how its look-ups answer, and which error ends a load when something is missing or
 * malformed. Most tests follow one path: make an FMenuDataFixture, change some of its sections,
 * modules or options, call Load, then compare the record with the fixture's own bytes. Smaller
 * tests call the look-ups, the TIM archive reader, the digest check and the save place reader
 * directly. The small helpers at the top turn results, spans and strings into values that can be
 * compared and printed. The table of faults also fixes the order in which the loader does its
 * steps, so moving a step there shows up here.
 */
#include "core/menu/MenuData.h"

#include "core/assets/ModFileMap.h"
#include "core/base/Checksums.h"
#include "core/gear/GearShopTable.h"
#include "core/menu/MenuSheetEdits.h"
#include "core/state/PersonaFace.h"
#include "core/text/MessageCodec.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/formats/TimWriter.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/state/PersonaFaceFixtures.h"
#include "tests/support/text/TextFileFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// Serves both as the value compared in the fault tests and as the message printed when a load
// fails. A success gives "(no error)", so a load that should have failed shows up as a plain text
// mismatch and Error() isn't called on a good result.
template <class T> std::string ErrorOf(const TResult<T>& result)
{
    return result ? std::string("(no error)") : result.Error().What();
}

FBytes Bytes(std::initializer_list<std::uint8_t> bytes)
{
    return FBytes(bytes);
}

// Look-ups hand back spans into the record. Copying one into an owning FBytes lets a test compare
// contents by value and lets a failure print them.
FBytes Text(FByteSpan bytes)
{
    return FBytes(bytes.begin(), bytes.end());
}

// The closing 0 is part of a stored name: the look-ups return it along with the letters, so
// expected values must carry it too.
FBytes TextWithEnd(std::string_view text)
{
    FBytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Rounds up to a multiple of 8 with zeros: 13 bytes give (13 + 7) / 8 = 2 blocks, so 16 bytes. A
// length that is already a multiple of 8 is left alone.
FBytes PadTo8Bytes(FBytes bytes)
{
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    return bytes;
}

// The program padded with zeros to whole sectors, as the loader reads it.
FBytes AsSectors(FBytes bytes)
{
    // 2,049 bytes give 4,096 / 2,048 = 2 sectors, while exactly 2,048 bytes stay at one. Bytes
    // that already fill their sectors therefore gain no zeros, which the unended save place test
    // relies on.
    bytes.resize((bytes.size() + 2047) / 2048 * 2048, 0);
    return bytes;
}

// --- The record and its look-ups -------------------------------------------------------------------

TEST(MenuData, FreshRecordIsEmptyButForTheGearShopsNoGears)
{
    const FMenuData data;
    for (const FGearShopEntry& entry : data.GearShopGears)
    {
        // An entry without a gear is told by Model -1. Zero would not do as the mark, so a record
        // that is merely zero-filled would fail here.
        EXPECT_EQ(entry.Model, -1);
        EXPECT_EQ(entry.GroundHeight, 0);
        EXPECT_EQ(entry.ModelScale, 0);
        EXPECT_EQ(entry.Script, 0);
    }
    EXPECT_TRUE(data.Images.empty());
    EXPECT_FALSE(data.MenuTexts.has_value());
    EXPECT_FALSE(data.IsMenuProgramA);
    EXPECT_FALSE(data.IsKnownMenuProgram);
    EXPECT_EQ(data.EnterNameWord, 0u);
    EXPECT_EQ(data.FontColours, (std::array<std::uint16_t, 32>{}));
    // The look-ups must also answer on a record that was never loaded, with an empty span instead
    // of an index into empty storage.
    EXPECT_TRUE(data.FindSaveLocationName(0).empty());
    EXPECT_TRUE(data.GetPortrait(0).empty());
    EXPECT_TRUE(data.GetRecordTableA(0).empty());
}

TEST(MenuData, MenuTextIdsComeFromTheLowByte)
{
    // The sections don't follow the text numbers: texts 2 and 3 are at 21 and 22, text 4 jumps to
    // 53, and text 8 drops back to 40. The last rows show the masking: 256 + 18 is 0x112, whose
    // low byte 18 gives section 47, and 0xFFFFFF01 is read as text 1.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
        {0, 15},
        {1, 16},
        {2, 21},
        {3, 22},
        {4, 53},
        {7, 56},
        {8, 40},
        {10, 42},
        {11, 51},
        {13, 48},
        {15, 50},
        {16, 45},
        {18, 47},
        // No text past 18: the section of text 0.
        {19, 15},
        {255, 15},
        {256, 15},
        {256 + 18, 47},
        {0xFFFFFF01, 16}};
    for (const auto& [text, section] : cases)
        EXPECT_EQ(GetMenuTextId(text), section) << "text " << text;
}

TEST(MenuData, SaveLocationKeysAreRisingBounds)
{
    FMenuData data;
    // A key is the first value that no longer belongs to its entry. The look-up takes the first
    // entry whose key is greater than the one asked for: 9 is below 10 and gives A, 10 is not and
    // gives B. From 30 on no entry is left, and the answer falls back to the first name.
    data.SaveLocationNames = {{10, TextWithEnd("A")}, {20, TextWithEnd("B")}, {30, TextWithEnd("C")}};
    const std::vector<std::pair<std::uint16_t, std::string_view>> cases = {
        {0, "A"}, {9, "A"}, {10, "B"}, {19, "B"}, {20, "C"}, {29, "C"}, {30, "A"}, {65535, "A"}};
    for (const auto& [key, text] : cases)
        EXPECT_EQ(Text(data.FindSaveLocationName(key)), TextWithEnd(text)) << "key " << key;
}

TEST(MenuData, TablesAndPortraitsOutsideTheirCountsAreEmpty)
{
    FMenuData data;
    // Each table carries its own index and a tag, 0xA0 for gears and 0xB0 for characters, so a
    // look-up that reads the wrong row or the wrong table is caught.
    for (std::uint8_t i = 0; i < 20; ++i)
        data.GearCommands[i] = {i, 0xA0};
    for (std::uint8_t i = 0; i < 11; ++i)
        data.CharacterCommands[i] = {i, 0xB0};
    data.Portraits = PatternBytes(MenuFiles::PortraitCount * MenuFiles::PortraitBytes, 3);

    EXPECT_EQ(Text(data.GetRecordTableA(0)), Bytes({0, 0xA0}));
    EXPECT_EQ(Text(data.GetRecordTableA(19)), Bytes({19, 0xA0}));
    EXPECT_EQ(Text(data.GetRecordTableB(10)), Bytes({10, 0xB0}));
    // The two large numbers would turn negative in a signed 32-bit comparison and slip under an
    // upper bound, so the check has to be unsigned.
    for (const std::uint32_t n : {20u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_TRUE(data.GetRecordTableA(n).empty()) << n;
    // 19 is a good index for table A's 20 entries but not for table B's 11, so the two need
    // separate bounds.
    for (const std::uint32_t n : {11u, 19u, 0xFFFFFFFFu})
        EXPECT_TRUE(data.GetRecordTableB(n).empty()) << n;

    // Exactly 31,328 bytes: portrait 10 is the last 2,848 of them.
    const FByteSpan last = data.GetPortrait(10);
    ASSERT_EQ(last.size(), MenuFiles::PortraitBytes);
    // Comparing addresses and not just contents shows that a portrait is a view into Portraits,
    // valid only as long as that buffer is. Portrait 10 starts at 10 x 2,848 = 28,480.
    EXPECT_EQ(last.data(), data.Portraits.data() + 10 * MenuFiles::PortraitBytes);
    EXPECT_EQ(data.GetPortrait(0).data(), data.Portraits.data());
    EXPECT_TRUE(data.GetPortrait(11).empty());
    EXPECT_TRUE(data.GetPortrait(0xFFFFFFFF).empty());
}

// --- The TIM archive -------------------------------------------------------------------------------

FBytes SmallTim(std::uint16_t x, bool withClut, std::uint16_t unit)
{
    // The optional CLUT is a row of 16 colours at (0, 480), and the picture is 2 x 2 units at (x,
    // 0). All units of one TIM share a value, so a test can tell from position and content which
    // TIM an image came from.
    std::optional<FTimBlockSpec> clut;
    if (withClut)
        clut = FTimBlockSpec{0, 480, 16, 1, std::vector<std::uint16_t>(16, unit), std::nullopt, 0};
    const FTimBlockSpec picture{x, 0, 2, 2, std::vector<std::uint16_t>(4, unit), std::nullopt, 0};
    // The flag word must agree with the blocks written: bit 3 announces a CLUT, and the low bits
    // give the pixel depth, 4 bits a pixel with the CLUT and 16 without.
    return WriteTim(withClut ? 0x08 : 0x02, clut, picture);
}

// An archive with the offsets given and the TIMs placed at chosen offsets of the section.
FBytes ArchiveOf(std::initializer_list<std::uint32_t> offsets,
                 std::initializer_list<std::pair<std::size_t, FBytes>> tims, std::size_t size)
{
    // The section starts with a 32-bit count, followed by one 32-bit offset per TIM from byte 4
    // on. The places of the TIMs are given apart from the offsets, so a test can make the two
    // disagree.
    FBytes section(size, 0);
    StoreU32Le(section.data(), static_cast<std::uint32_t>(offsets.size()));
    std::size_t k = 0;
    for (const std::uint32_t offset : offsets)
        StoreU32Le(section.data() + 4 + 4 * k++, offset);
    // The copy has no bounds check of its own: size must cover the table and the end of each TIM
    // placed.
    for (const auto& [at, tim] : tims)
        std::copy(tim.begin(), tim.end(), section.begin() + static_cast<std::ptrdiff_t>(at));
    return section;
}

TEST(MenuArchivePictures, CheckTheArchiveBeforeAnyPictureIsRead)
{
    const FBytes x = SmallTim(700, true, 0x1111);
    struct FCase
    {
        const char* Name;
        FBytes Section;
        std::string_view Error;
    };
    // Computed in 32 bits, 4 x (0xFFFFFFFF + 1) would wrap to 0 and these 16 bytes would look long
    // enough for the table.
    FBytes hugeCount(16, 0);
    StoreU32Le(hugeCount.data(), 0xFFFFFFFF); // 4 x (count + 1) passes 32 bits
    // The table needs 4 x (count + 1) bytes, so a count of 2 asks for 12 and 11 are refused. An
    // offset equal to the section's size is already past the end. Offset 67 is still outside after
    // its low bits are dropped, as 64 is the size of that section.
    const std::vector<FCase> cases = {
        {"three bytes", Bytes({0, 0, 0}), "the Menu's TIM archive is too short"},
        {"count 2 in 11 bytes", Bytes({2, 0, 0, 0, 12, 0, 0, 0, 12, 0, 0}),
         "the Menu's TIM archive is too short"},
        {"a count past 32 bits", hugeCount, "the Menu's TIM archive is too short"},
        {"an offset at the end", ArchiveOf({8}, {}, 8), "a TIM of the Menu's archive starts past its end"},
        {"an offset past the end", ArchiveOf({0x1000}, {}, 64),
         "a TIM of the Menu's archive starts past its end"},
        {"its low bits do not save it", ArchiveOf({67}, {}, 64),
         "a TIM of the Menu's archive starts past its end"},
        // The first offset is past the end and the last TIM does not parse: the offsets are checked first.
        {"offsets before pictures", ArchiveOf({0x1000, 12}, {}, 64),
         "a TIM of the Menu's archive starts past its end"},
        {"a TIM that does not parse", ArchiveOf({8}, {}, 64), "TIM 0 of an archive: not a TIM image"},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ErrorOf(ReadMenuArchivePictures(c.Section)), c.Error) << c.Name;

    // A count of 0 is a valid archive and gives no images, not an error.
    const TResult<std::vector<FVramImage>> empty = ReadMenuArchivePictures(Bytes({0, 0, 0, 0}));
    ASSERT_TRUE(empty) << ErrorOf(empty);
    EXPECT_TRUE(empty->empty());
    // The TIM ends exactly at the section's last byte, which must be accepted. It gives two images
    // because its CLUT counts as one of its own.
    const TResult<std::vector<FVramImage>> last =
        ReadMenuArchivePictures(ArchiveOf({12}, {{12, x}}, 12 + x.size()));
    ASSERT_TRUE(last) << ErrorOf(last);
    EXPECT_EQ(last->size(), 2u);
}

TEST(MenuArchivePictures, TakeTheTimsFromTheLastOffsetToTheFirst)
{
    const FBytes x = SmallTim(700, true, 0x1111);
    const FBytes y = SmallTim(800, false, 0x2222);
    // The offset list names X first and Y second; Y's bytes come first in the section. X's offset 0x103 is
    // read as 0x100.
    const FBytes section = ArchiveOf({0x103, 0x40}, {{0x40, y}, {0x100, x}}, 0x100 + x.size());
    const TResult<std::vector<FVramImage>> images = ReadMenuArchivePictures(section);
    ASSERT_TRUE(images) << ErrorOf(images);
    // Walking the offset list backwards gives Y's single image first, then X's CLUT and picture: 1
    // + 2 = 3.
    ASSERT_EQ(images->size(), 3u);
    EXPECT_EQ((*images)[0].X, 800); // Y's picture
    EXPECT_EQ((*images)[1].Y, 480); // X's CLUT before its picture
    EXPECT_EQ((*images)[1].Units, std::vector<std::uint16_t>(16, 0x1111));
    EXPECT_EQ((*images)[2].X, 700);
}

// --- The whole load --------------------------------------------------------------------------------

TEST(MenuData, LoadsEverythingTheFixtureHolds)
{
    const FMenuDataFixture fixture;
    const TResult<FMenuData> data = fixture.Load();
    ASSERT_TRUE(data) << ErrorOf(data);

    // The archive's TIMs from the last to the first, each CLUT before its pixels.
    ASSERT_EQ(data->Images.size(), 5u);
    // Three TIMs make these five places: the one at (832, 0) with its CLUT on row 481, the one at
    // (768, 0) without a CLUT, and the one at (640, 0) with its CLUT on row 480. The order matters
    // to whoever uploads them, since a later image may overwrite an earlier one.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> places = {
        {0, 481}, {832, 0}, {768, 0}, {0, 480}, {640, 0}};
    for (std::size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(std::make_pair(data->Images[i].X, data->Images[i].Y), places[i]) << "image " << i;

    EXPECT_EQ(data->FontColours, MenuFixtureFontColours());
    // The colours run from 0x0421 to 0x0421 x 31 = 0x7FFF, so all 16 differ and a shifted or
    // swapped entry is noticed.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(data->SaveIconClut[i], 0x0421 * (2 * i + 1)) << i;
    // Pixel word w is 0x1111 x (w % 16) ^ w, stored low byte first.
    EXPECT_EQ(data->SaveIconPixels[2 * 1], 0x11 ^ 1);
    EXPECT_EQ(data->SaveIconPixels[2 * 1 + 1], 0x11);
    // Word 63 is the last of the 64: 63 % 16 = 15 gives 0xFFFF, and 0xFFFF ^ 0x003F = 0xFFC0. Its
    // low byte 0xC0 comes first, then 0xFF.
    EXPECT_EQ(data->SaveIconPixels[2 * 63], static_cast<std::uint8_t>(0xFF ^ 63));
    EXPECT_EQ(data->SaveIconPixels[2 * 63 + 1], 0xFF);

    EXPECT_EQ(data->MenuTextBytes, *fixture.ArchiveSection(4));
    EXPECT_EQ(MessageTableTexts(data->MenuTextBytes), MenuFixtureMenuTexts());
    EXPECT_EQ(data->Portraits, *fixture.ArchiveSection(5));
    EXPECT_EQ(data->NameEntryTable, *fixture.ArchiveSection(6));
    EXPECT_EQ(data->ShopStock, *fixture.ArchiveSection(7));
    EXPECT_EQ(data->GearShopStock, *fixture.ArchiveSection(8));

    // The tables are compared with those read from the padded program, because the loader measures
    // and reads modules in whole sectors.
    const FBytes program = AsSectors(*fixture.MenuProgram);
    EXPECT_EQ(data->MainTables, *ReadMenuModuleTables(program));
    EXPECT_EQ(data->MainTables.Bytes[0], program[150016]);
    // The main tables are gathered from separate places in the program. Byte 3539 comes from
    // 151,415, not from 150,016 + 3,539 = 153,555, so an offset within Bytes can't be turned into
    // a program offset by adding a constant.
    EXPECT_EQ(data->MainTables.Bytes[3539], program[151368 + 47]);
    EXPECT_EQ(data->MainTables.Word(22), MenuFixtureCommandFrame);
    EXPECT_EQ(data->MainTables.Word(111), MenuFixtureExtraFrame + 1);
    EXPECT_EQ(data->MemberChangeTables, *ReadMemberChangeModuleTables(*fixture.MemberChange));
    EXPECT_EQ(data->EnterNameTable, FBytes(fixture.EnterName->begin() + 28352, fixture.EnterName->end()));
    // The word also lies inside EnterNameTable, at 28,568 - 28,352 = 216 bytes from its start. It
    // is stored low byte first.
    EXPECT_EQ(data->EnterNameWord, LoadU32Le(fixture.EnterName->data() + 28568));
    EXPECT_EQ(data->ShopTables, *ReadShopModuleTables(*fixture.Shop));
    EXPECT_EQ(data->GearShopTables, *ReadGearShopModuleTables(*fixture.GearShop));
    EXPECT_EQ(data->GearShopGears[0].Model, -1);
    EXPECT_EQ(data->GearShopGears[1].Model, 1);
    EXPECT_EQ(data->GearShopGears[15].GroundHeight, 150);

    EXPECT_EQ(data->Weapons, *fixture.GameDataSection(2));
    EXPECT_EQ(data->Accessories, *fixture.GameDataSection(3));
    // The characters' commands are sections 4 to 14 and the gears' are 23 to 42, both in order, so
    // here a plain addition finds the section.
    for (std::uint32_t k = 0; k < 11; ++k)
        EXPECT_EQ(data->CharacterCommands[k], *fixture.GameDataSection(4 + k)) << k;
    for (std::uint32_t k = 0; k < 20; ++k)
        EXPECT_EQ(data->GearCommands[k], *fixture.GameDataSection(23 + k)) << k;
    EXPECT_EQ(data->GrowthTable, *fixture.GameDataSection(44));
    EXPECT_EQ(data->GameDataFile1, *fixture.GameDataSection(1));
    EXPECT_EQ(data->GameDataFile43, *fixture.GameDataSection(43));
    for (std::uint32_t i = 0; i < MenuFiles::ScreenTextCount; ++i)
    {
        // Screen texts have no such run: text i must be found through GetMenuTextId, and
        // ScreenTextBytes is indexed by the text number, not by the section.
        EXPECT_EQ(data->ScreenTextBytes[i], *fixture.GameDataSection(GetMenuTextId(i))) << i;
        ASSERT_TRUE(data->ScreenTexts[i].has_value()) << i;
        EXPECT_EQ(data->ScreenTexts[i]->Count(), 3u) << i;
    }
    EXPECT_EQ(data->GearParts.Pilots, MenuFixturePilots());
    EXPECT_EQ(data->GearParts.A, *fixture.GameDataSection(17));
    EXPECT_EQ(data->GearParts.D, *fixture.GameDataSection(20));
    EXPECT_EQ(data->GearParts.ModFlag, 0);

    // Cut to the recorded size, not to whole sectors.
    EXPECT_EQ(data->ChapterTitles, *fixture.ChapterTitles);
    EXPECT_EQ(data->ArctangentTable, MakeTestArctangentTable());
    EXPECT_EQ(data->PersonaFace, *fixture.PersonaFace);

    // The built-in catalogue knows no menu program.
    EXPECT_FALSE(data->IsMenuProgramA);
    EXPECT_FALSE(data->IsKnownMenuProgram);
    EXPECT_TRUE(data->SaveLocationNames.empty());

    // The sheet's first pass ran over the main tables: frame 513 is frame 271 moved by (-10, -16).
    ASSERT_EQ(data->Sheet.GetFrameParts(513).size(), 1u);
    // The fixture puts frame n's part at (n % 16, n / 16). Frame 271 is therefore at (15, 16), and
    // the move takes it to (5, 0).
    EXPECT_EQ(data->Sheet.GetFrameParts(513)[0].X, 271 % 16 - 10);
    EXPECT_EQ(data->Sheet.GetFrameParts(513)[0].Y, 271 / 16 - 16);
}

TEST(MenuData, AMovedRecordsTablesViewItsOwnBytes)
{
    const FMenuDataFixture fixture;
    TResult<FMenuData> loaded = fixture.Load();
    ASSERT_TRUE(loaded) << ErrorOf(loaded);
    // MenuTexts and ScreenTexts don't own their bytes but view MenuTextBytes and ScreenTextBytes
    // of the same record. After a move they must point into the new record's buffers, or they
    // would depend on the one moved from.
    const auto viewsOwnBytes = [](const FMenuData& data)
    {
        EXPECT_EQ(data.MenuTexts->Bytes().data(), data.MenuTextBytes.data());
        EXPECT_EQ(data.MenuTexts->Bytes().size(), data.MenuTextBytes.size());
        for (std::size_t i = 0; i < MenuFiles::ScreenTextCount; ++i)
            EXPECT_EQ(data.ScreenTexts[i]->Bytes().data(), data.ScreenTextBytes[i].data()) << i;
        // Decoding a message reads through the view, so the bytes behind the pointer are checked
        // as well as the pointer.
        EXPECT_EQ(DecodeMessageText(data.MenuTexts->GetMessage(1)), "Menu 1");
    };
    FMenuData moved(std::move(*loaded));
    viewsOwnBytes(moved);
    // Assignment is tested apart from construction because it goes through a different special
    // member, which could leave the views wrong by itself.
    FMenuData assigned;
    assigned = std::move(moved);
    viewsOwnBytes(assigned);
}

TEST(MenuData, TheProgramsDigestTellsTheBuild)
{
    const FMenuDataFixture fixture;
    FMenuCatalogue rounded;
    // This digest covers the sector padding too. It must not match, because a build is known by
    // the digest of its recorded size.
    rounded.MenuProgramDigestA = Sha1ToHex(ComputeSha1(AsSectors(*fixture.MenuProgram)));
    FMenuCatalogue both = fixture.CatalogueOfProgram(true);
    // With the same digest in both places, the first build wins.
    both.MenuProgramDigestB = both.MenuProgramDigestA;
    struct FCase
    {
        const char* Name;
        FMenuCatalogue Catalogue;
        // IsA is set for the first build alone, while IsKnown is set when either digest matches.
        // The second build is therefore known without being A.
        bool IsA;
        bool IsKnown;
    };
    const std::vector<FCase> cases = {
        {"no digest", {}, false, false},
        {"the first build", fixture.CatalogueOfProgram(true), true, true},
        {"the second build", fixture.CatalogueOfProgram(false), false, true},
        {"both", both, true, true},
        {"over whole sectors", rounded, false, false},
    };
    for (const FCase& c : cases)
    {
        const TResult<FMenuData> data = fixture.Load(c.Catalogue);
        ASSERT_TRUE(data) << c.Name << ": " << ErrorOf(data);
        EXPECT_EQ(data->IsMenuProgramA, c.IsA) << c.Name;
        EXPECT_EQ(data->IsKnownMenuProgram, c.IsKnown) << c.Name;
        // The save places are read for the first build only.
        EXPECT_EQ(data->SaveLocationNames.size(), c.IsA ? MenuFiles::SaveLocationCount : 0u) << c.Name;
    }

    const TResult<FMenuData> first = fixture.Load(fixture.CatalogueOfProgram(true));
    ASSERT_TRUE(first);
    // Entry i has the key 10 x (i + 1), which makes 680 for the last, entry 67.
    EXPECT_EQ(first->SaveLocationNames[0], (FSaveLocationName{10, TextWithEnd("Spot 0")}));
    EXPECT_EQ(first->SaveLocationNames[67], (FSaveLocationName{680, TextWithEnd("Spot 67")}));
    // 15 is not below Spot 0's bound of 10 but is below Spot 1's bound of 20.
    EXPECT_EQ(Text(first->FindSaveLocationName(15)), TextWithEnd("Spot 1"));
}

TEST(MenuData, MatchingTheDigestNeedsTheRecordAndTheBytes)
{
    const FMenuDataFixture fixture;
    const TResult<FOpenedGameDisc> opened = fixture.Open();
    ASSERT_TRUE(opened) << ErrorOf(opened);
    const FBytes& program = *fixture.MenuProgram;
    const std::string digest = Sha1ToHex(ComputeSha1(program));
    EXPECT_TRUE(MatchesMenuProgramDigest(opened->Index, program, digest));
    // The padded bytes match as well, because they are cut to the size the disc's index records
    // before the digest is taken. A caller can pass the sectors just as they were read.
    EXPECT_TRUE(MatchesMenuProgramDigest(opened->Index, AsSectors(program), digest));
    EXPECT_FALSE(MatchesMenuProgramDigest(opened->Index, program, ""));
    // Fewer bytes than the record's size.
    EXPECT_FALSE(
        MatchesMenuProgramDigest(opened->Index, FByteSpan(program).first(program.size() - 1), digest));

    // The size to digest comes from the program's record in the index. Without that record nothing
    // matches, even when the bytes and the digest belong together.
    FMenuDataFixture noProgram;
    noProgram.MenuProgram.reset();
    const TResult<FOpenedGameDisc> without = noProgram.Open();
    ASSERT_TRUE(without) << ErrorOf(without);
    EXPECT_FALSE(MatchesMenuProgramDigest(without->Index, program, digest));
}

TEST(MenuData, SavePlacesNeedEveryTextWithItsEnd)
{
    const FBytes whole = MakeMenuFixtureProgram(0);
    // The padding has to be added before the fill. Otherwise the zeros added up to the sector's
    // end would serve as the last text's missing 0, and the list would be read as whole.
    FBytes unended = AsSectors(whole);
    // The last text runs to the program's end without its 0.
    const std::size_t lastAt = MenuFiles::SaveLocationTextsAt + LoadU16Le(whole.data() + 154544 + 2 * 67);
    std::fill(unended.begin() + static_cast<std::ptrdiff_t>(lastAt), unended.end(), 'x');
    FBytes pastTheEnd = whole;
    // The largest 16-bit offset sends the last text's start beyond the program, while the 67
    // entries before it stay good. One bad entry empties the whole list.
    StoreU16Le(pastTheEnd.data() + 154544 + 2 * 67, 0xFFFF);
    // 68 offsets of 2 bytes end at 154,544 + 136 = 154,680, so 154,679 bytes cut the last one in
    // half.
    const std::vector<std::pair<const char*, FBytes>> cases = {
        {"154,679 bytes", FBytes(whole.begin(), whole.begin() + 154679)},
        {"a last text without its end", unended},
        {"a text that starts past the end", pastTheEnd},
    };
    for (const auto& [name, program] : cases)
        EXPECT_TRUE(ReadSaveLocationNames(program).empty()) << name;
    EXPECT_EQ(ReadSaveLocationNames(whole).size(), MenuFiles::SaveLocationCount);

    // On the disc, an unended list is no fault: the first build simply has no save places.
    FMenuDataFixture fixture;
    // These bytes already fill whole sectors, so reading them from the disc adds no 0 either. The
    // catalogue is made after the change and therefore still knows the altered program as the
    // first build.
    fixture.MenuProgram = unended;
    const TResult<FMenuData> data = fixture.Load(fixture.CatalogueOfProgram(true));
    ASSERT_TRUE(data) << ErrorOf(data);
    EXPECT_TRUE(data->IsMenuProgramA);
    EXPECT_TRUE(data->SaveLocationNames.empty());
}

// --- Faults ----------------------------------------------------------------------------------------

// An error row: what to spoil, and the text the load must end with.
struct FFaultCase
{
    const char* Name;
    // Changes a fresh fixture in place before Load is called. It may reset a section, replace it
    // or spoil several things at once.
    std::function<void(FMenuDataFixture&)> Spoil;
    std::string Error;
};

// The common tail of a missing section's error. Some steps of the load pass it on as it is and
// others put their own words in front, as in "the weapons cannot be read: ", so each row adds the
// prefix it needs.
std::string PastEnd(std::uint32_t section)
{
    return "section " + std::to_string(section) + " starts past the file's end";
}

// The picture itself has the right size, 4 units of 4 pixels by 16 rows, so the missing CLUT is
// the one thing that can get it refused.
FBytes NoClutIcon()
{
    const FTimBlockSpec pixels{960, 0, 4, 16, std::vector<std::uint16_t>(64, 1), std::nullopt, 0};
    return WriteTim(0x00, std::nullopt, pixels);
}

// The width is kept at 4 units, or 16 pixels. Calling it with (15, 16) or (16, 15) makes either
// the colours or the rows one short, so each check is reached alone.
FBytes ShortIcon(std::int16_t colours, std::int16_t rows)
{
    const FTimBlockSpec clut{
        0, 500, colours, 1, std::vector<std::uint16_t>(static_cast<std::size_t>(colours), 1), std::nullopt,
        0};
    const FTimBlockSpec pixels{
        960, 0, 4, rows, std::vector<std::uint16_t>(4 * static_cast<std::size_t>(rows), 1), std::nullopt, 0};
    return PadTo8Bytes(WriteTim(0x08, clut, pixels));
}

// One row for each fault, then rows with two faults that pin which is reported. When a step of the
// loader is added or moved, its row belongs at the matching place. Where a parser supplies the
// error, the expected text is taken from that parser, so a change of its wording needs no change
// here.
std::vector<FFaultCase> FaultCases()
{
    const FBytes badSheet = Bytes({0xFF, 0x7F, 0, 0, 0, 0, 0, 0});
    const FBytes badTable = Bytes({0xFE, 0x00, 0, 0, 0, 0, 0, 0});
    // Starts from the fixture's own good module and changes a single 16-bit word. The length check
    // still passes, and the load gets as far as the model check.
    const FBytes badGearWord = []
    {
        FBytes code = *FMenuDataFixture().GearShop;
        StoreU16Le(code.data() + GearShopModelFilesOffset, 5);
        return code;
    }();
    // Makes a spoiler that removes section k of the archive; section2 does the same for the game
    // data file. The inner lambda captures k by value because it is kept in the table and runs
    // long after this call has returned.
    const auto section1 = [](std::uint32_t k)
    { return [k](FMenuDataFixture& f) { f.ArchiveSection(k).reset(); }; };
    const auto section2 = [](std::uint32_t k)
    { return [k](FMenuDataFixture& f) { f.GameDataSection(k).reset(); }; };
    // Modules made of whole sectors get no padding on reading, so the size given here is the size
    // measured. 74 sectors are 151,552 bytes, below the 153,064 the main tables need.
    const auto sectors = [](std::size_t n) { return PatternBytes(n * 2048, 77); };
    return {
        // In the order the loader meets them.
        {"no archive", [](FMenuDataFixture& f) { f.WithArchive = false; }, std::string(MenuFilesMissing)},
        {"no menu program", [](FMenuDataFixture& f) { f.MenuProgram.reset(); },
         std::string(MenuFilesMissing)},
        {"no game data file", [](FMenuDataFixture& f) { f.WithGameData = false; },
         std::string(MenuFilesMissing)},
        {"no font colours", [](FMenuDataFixture& f) { f.FontColours.reset(); },
         "the kernel lacks the message font's colours"},
        {"no TIM archive", section1(2), PastEnd(2)},
        {"a short TIM archive",
         [](FMenuDataFixture& f) {
             // A count of 3 needs 4 x 4 = 16 bytes of table, and the section has 8.
             f.ArchiveSection(2) = Bytes({3, 0, 0, 0, 0, 0, 0, 0});
         },
         "the Menu's TIM archive is too short"},
        {"a TIM past the archive",
         [](FMenuDataFixture& f) {
             // The single offset, 8, equals the section's size, so the TIM would start right at
             // the end.
             f.ArchiveSection(2) = Bytes({1, 0, 0, 0, 8, 0, 0, 0});
         },
         "a TIM of the Menu's archive starts past its end"},
        {"a TIM that does not parse",
         [](FMenuDataFixture& f) {
             // Offset 8 is inside these 16 bytes, so the offset check passes and the fault is left
             // to the TIM parser.
             f.ArchiveSection(2) = Bytes({1, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
         },
         "TIM 0 of an archive: not a TIM image"},
        {"no sheet", section1(3), PastEnd(3)},
        {"a sheet that does not parse", [=](FMenuDataFixture& f) { f.ArchiveSection(3) = badSheet; },
         std::string(FSpriteSheet::Parse(badSheet).ErrorText())},
        {"no menu texts", section1(4), PastEnd(4)},
        {"menu texts that do not parse", [=](FMenuDataFixture& f) { f.ArchiveSection(4) = badTable; },
         std::string(FMessageTable::Parse(badTable).ErrorText())},
        {"no portraits", section1(5), PastEnd(5)},
        {"short portraits", [](FMenuDataFixture& f) { f.ArchiveSection(5)->resize(31320); },
         "the Menu's portraits are too short"},
        {"no name entry table", section1(6), "the Menu's name entry table cannot be read: " + PastEnd(6)},
        {"no save icon", section1(1), "the save icon cannot be read: " + PastEnd(1)},
        {"a save icon without colours",
         [](FMenuDataFixture& f) { f.ArchiveSection(1) = PadTo8Bytes(NoClutIcon()); },
         "the save icon is not a 16-colour TIM of 16 x 16 pixels"},
        {"a save icon of 15 colours", [](FMenuDataFixture& f) { f.ArchiveSection(1) = ShortIcon(15, 16); },
         "the save icon is not a 16-colour TIM of 16 x 16 pixels"},
        {"a save icon of 15 rows", [](FMenuDataFixture& f) { f.ArchiveSection(1) = ShortIcon(16, 15); },
         "the save icon is not a 16-colour TIM of 16 x 16 pixels"},
        {"a save icon that is no TIM", [](FMenuDataFixture& f) { f.ArchiveSection(1) = PatternBytes(64, 1); },
         "the save icon is not a 16-colour TIM of 16 x 16 pixels"},
        {"no shops' stock", section1(7), "the shops' stock cannot be read: " + PastEnd(7)},
        {"no gear shops' stock", section1(8), "the gear shops' stock cannot be read: " + PastEnd(8)},
        // 74 sectors: below the tables' 153,064 bytes even as whole sectors.
        {"a short menu program", [=](FMenuDataFixture& f) { f.MenuProgram = sectors(74); },
         "the Menu's main module is too short to hold its tables"},
        {"no weapons", section2(2), "the weapons cannot be read: " + PastEnd(2)},
        {"no accessories", section2(3), "the accessories cannot be read: " + PastEnd(3)},
        {"no first commands", section2(4), "the characters' commands cannot be read: " + PastEnd(4)},
        {"no last commands", section2(14), "the characters' commands cannot be read: " + PastEnd(14)},
        {"no growth table", section2(44), "the growth table cannot be read: " + PastEnd(44)},
        {"no gear part table D", section2(20), PastEnd(20)},
        {"a pilot without records", [](FMenuDataFixture& f) { (*f.MenuProgram)[149512 + 19] = 51; },
         "gear pilot 51 has no record in the game state"},
        {"no section 1", section2(1), "the game's data file cannot be read: " + PastEnd(1)},
        {"no section 43", section2(43), "the game's data file cannot be read: " + PastEnd(43)},
        {"no first gear commands", section2(23), "the gears' commands cannot be read: " + PastEnd(23)},
        {"no last gear commands", section2(42), "the gears' commands cannot be read: " + PastEnd(42)},
        {"no first screen text", section2(15), "the screens' texts cannot be read: " + PastEnd(15)},
        {"no last screen text", section2(47), "the screens' texts cannot be read: " + PastEnd(47)},
        {"a screen text that does not parse", [=](FMenuDataFixture& f) { f.GameDataSection(45) = badTable; },
         std::string(FMessageTable::Parse(badTable).ErrorText())},
        {"no Member Change module", [](FMenuDataFixture& f) { f.MemberChange.reset(); },
         std::string(MenuFilesMissing)},
        {"a short Member Change module", [=](FMenuDataFixture& f) { f.MemberChange = sectors(12); },
         "Member Change's module is too short for its tables"},
        {"no Enter Name module", [](FMenuDataFixture& f) { f.EnterName.reset(); },
         std::string(MenuFilesMissing)},
        {"a short Enter Name module", [=](FMenuDataFixture& f) { f.EnterName = sectors(13); },
         "Enter Name's module is too short for its tables"},
        {"no Shop module", [](FMenuDataFixture& f) { f.Shop.reset(); }, std::string(MenuFilesMissing)},
        {"a short Shop module", [=](FMenuDataFixture& f) { f.Shop = sectors(26); },
         "the Shop's module is too short for its tables"},
        {"no gear shop module", [](FMenuDataFixture& f) { f.GearShop.reset(); },
         std::string(MenuFilesMissing)},
        {"a short gear shop module", [=](FMenuDataFixture& f) { f.GearShop = sectors(36); },
         "the gear shop's module is too short for its tables"},
        {"a gear shop gear of no model", [=](FMenuDataFixture& f) { f.GearShop = badGearWord; },
         std::string(ParseGearShopTable(AsSectors(badGearWord)).ErrorText())},
        {"no chapter titles", [](FMenuDataFixture& f) { f.ChapterTitles.reset(); },
         std::string(SaveSpotsMissing)},
        {"no arctangent table", [](FMenuDataFixture& f) { f.Arctangents.reset(); },
         "the executable holds no arctangent table"},

        // Two faults: the one the loader meets first wins.
        {"no game data file and no colours",
         [](FMenuDataFixture& f)
         {
             // The Menu's files are looked up before the kernel is asked for the font's colours.
             f.WithGameData = false;
             f.FontColours.reset();
         },
         std::string(MenuFilesMissing)},
        {"short portraits and no save icon",
         [](FMenuDataFixture& f)
         {
             // The portraits are measured before the save icon is read, so the icon's absence
             // isn't reached.
             f.ArchiveSection(5)->resize(100);
             f.ArchiveSection(1).reset();
         },
         "the Menu's portraits are too short"},
        {"no gear shops' stock and a short program",
         [=](FMenuDataFixture& f)
         {
             // All the archive's sections are read before the main module is measured for its
             // tables.
             f.ArchiveSection(8).reset();
             f.MenuProgram = sectors(74);
         },
         "the gear shops' stock cannot be read: " + PastEnd(8)},
        {"no screen text and a short Member Change module",
         [=](FMenuDataFixture& f)
         {
             // Section 56 is screen text 7. The screens' texts come before the first of the other
             // modules.
             f.GameDataSection(56).reset();
             f.MemberChange = sectors(12);
         },
         "the screens' texts cannot be read: " + PastEnd(56)},
        // The places saves are made at come after every Menu file.
        {"no chapter titles and no gear shop module",
         [](FMenuDataFixture& f)
         {
             f.ChapterTitles.reset();
             f.GearShop.reset();
         },
         std::string(MenuFilesMissing)},
        {"no chapter titles and no arctangent table",
         [](FMenuDataFixture& f)
         {
             // The chapter titles are looked for before the arctangent table.
             f.ChapterTitles.reset();
             f.Arctangents.reset();
         },
         std::string(SaveSpotsMissing)},
    };
}

TEST(MenuData, EveryFaultEndsTheLoadWithItsText)
{
    for (const FFaultCase& c : FaultCases())
    {
        // Each row gets a fixture of its own, so what one row spoils can't reach the next.
        FMenuDataFixture fixture;
        c.Spoil(fixture);
        // The whole text is compared, so a row also fails when the load succeeds or when another
        // step reports first.
        EXPECT_EQ(ErrorOf(fixture.Load()), c.Error) << c.Name;
    }
}

TEST(MenuData, ModulesAreMeasuredInWholeSectors)
{
    // One byte short of each minimum as recorded, but whole sectors reach it.
    FMenuDataFixture fixture;
    fixture.MemberChange->resize(MenuModuleMinimum::MemberChange - 1);
    // The byte dropped here is the last one of the word at 28,568. As the word is stored low byte
    // first, this is its top byte.
    fixture.EnterName->resize(MenuModuleMinimum::EnterName - 1);
    fixture.Shop->resize(MenuModuleMinimum::Shop - 1);
    fixture.GearShop->resize(MenuModuleMinimum::GearShop - 1);
    fixture.MenuProgram->resize(MenuModuleMinimum::MenuProgram - 1);
    // The catalogue has to be made after the resizing: its digest must be that of the shortened
    // program for the build to be recognised.
    const TResult<FMenuData> data = fixture.Load(fixture.CatalogueOfProgram(true));
    ASSERT_TRUE(data) << ErrorOf(data);
    // The sector's zeros stand in for the missing byte; the digest still takes the recorded size.
    EXPECT_EQ(data->EnterNameWord & 0xFF000000u, 0u);
    EXPECT_TRUE(data->IsMenuProgramA);
    EXPECT_TRUE(data->SaveLocationNames.empty()); // the program ends before the save places
}

// --- Overrides, the mod flag, the face and the options word -----------------------------------------

TEST(MenuData, TextOverridesReplaceTheMenusTables)
{
    FWarningCollector warnings;
    // A key names the table and then the message. For help texts the middle number is the game
    // data section, not the screen text: 15 is text 0 and 47 is text 18.
    const std::vector<std::pair<std::string, std::string>> messages = {
        {"menu/1", "Menu 9"},
        {"menu-help/15/0", "Help 51 9"},
        {"menu-help/47/2", "Help 74 7"},
        // Names no message of its table: the disc's table stays, with a warning.
        {"menu-help/16/7", "Nowhere"},
    };
    FMenuDataFixture fixture;
    fixture.TextOverrides = MakeTestOverrides(messages, warnings.Sink());
    const TResult<FMenuData> data = fixture.Load();
    ASSERT_TRUE(data) << ErrorOf(data);

    // Just one message is expected to differ, so rebuilding the table must carry over all the
    // others unchanged.
    std::vector<std::string> menu = MenuFixtureMenuTexts();
    menu[1] = "Menu 9";
    EXPECT_EQ(MessageTableTexts(data->MenuTextBytes), menu);
    // An override replaces the bytes, so the table must be made anew over them. A view left on the
    // old bytes would show the disc's text.
    EXPECT_EQ(data->MenuTexts->Bytes().data(), data->MenuTextBytes.data());
    EXPECT_EQ(DecodeMessageText(data->MenuTexts->GetMessage(1)), "Menu 9");

    std::vector<std::string> help = MenuFixtureScreenTexts(15);
    help[0] = "Help 51 9";
    EXPECT_EQ(MessageTableTexts(data->ScreenTextBytes[0]), help);
    EXPECT_EQ(DecodeMessageText(data->ScreenTexts[0]->GetMessage(0)), "Help 51 9");
    EXPECT_EQ(data->ScreenTexts[0]->Bytes().data(), data->ScreenTextBytes[0].data());
    // Section 47 is the home of screen text 18, hence index 18 here.
    EXPECT_EQ(MessageTableTexts(data->ScreenTextBytes[18]).at(2), "Help 74 7");

    // The table has 3 messages, so message 7 doesn't exist. The bytes stay those of the disc, and
    // the view still points at the record's copy of them.
    EXPECT_EQ(data->ScreenTextBytes[1], *fixture.GameDataSection(16));
    EXPECT_EQ(data->ScreenTexts[1]->Bytes().data(), data->ScreenTextBytes[1].data());
    const std::vector<std::string> given = warnings.Take();
    // The three overrides that fit must give no warning, so the single one left has to name the
    // key that doesn't.
    ASSERT_EQ(given.size(), 1u);
    EXPECT_NE(given[0].find("menu-help/16/7"), std::string::npos) << given[0];
}

TEST(MenuData, TheModsRebalancedPartyOptionIsTheGearPartsFlag)
{
    // The flag is the second option byte, copied as it is: 7 stays 7 and isn't reduced to 1. The
    // row {1, 0, 2} shows that the bytes on either side have no effect.
    const std::vector<std::pair<FModFileMap::FOptionBytes, std::uint8_t>> cases = {
        {{0, 1, 0}, 1}, {{1, 0, 2}, 0}, {{0, 7, 0}, 7}};
    for (const auto& [options, flag] : cases)
    {
        FMenuDataFixture fixture;
        // The file map is empty, so the options are the only thing the mod contributes to this
        // load.
        fixture.ModFiles =
            std::make_shared<FModFileMap>(std::unordered_map<std::uint32_t, FModFile>{}, options);
        const TResult<FMenuData> data = fixture.Load();
        ASSERT_TRUE(data) << ErrorOf(data);
        EXPECT_EQ(data->GearParts.ModFlag, flag);
    }
}

TEST(MenuData, ThePersonasFaceIsKeptOnlyWhenItFits)
{
    FPersonaFaceSpec fourBits;
    fourBits.BitsPerPixel = 4;
    fourBits.Palette.assign(16, 1);
    FBytes cut = MakePersonaFaceFile();
    cut.resize(cut.size() / 2);
    // A face that uses all 256 colours makes the menus' large face but leaves the battle HUD's small one
    // no colour for its line, so the menus do not keep it either.
    FPersonaFaceSpec everyColour;
    // 64 x 64 = 4,096 pixels use each of the 256 colour numbers 16 times, so none is left over.
    for (int i = 0; i < 64 * 64; ++i)
        everyColour.Pixels.push_back(static_cast<std::uint8_t>(i % 256));
    // Adding 1 keeps every palette entry distinct and none of them 0.
    for (int i = 0; i < 256; ++i)
        everyColour.Palette.push_back(static_cast<std::uint16_t>(i + 1));
    const FBytes crowded = MakePersonaFaceFile(everyColour);
    // Proves that this face fails for the small size alone. If the large one failed as well, the
    // row below would no longer show that both are needed.
    ASSERT_TRUE(LoadPersonaFaceLarge(crowded));
    ASSERT_FALSE(LoadPersonaFaceSmall(crowded));
    const std::vector<std::pair<const char*, std::optional<FBytes>>> unfit = {
        {"missing", std::nullopt},
        {"4 bits a pixel", MakePersonaFaceFile(fourBits)},
        {"cut short", cut},
        {"every colour used", crowded}};
    for (const auto& [name, face] : unfit)
    {
        FMenuDataFixture fixture;
        fixture.PersonaFace = face;
        const TResult<FMenuData> data = fixture.Load();
        // A face that doesn't fit is no fault: the load succeeds and leaves PersonaFace empty, so
        // users of the record must expect that.
        ASSERT_TRUE(data) << name << ": " << ErrorOf(data);
        EXPECT_TRUE(data->PersonaFace.empty()) << name;
    }
}

TEST(MenuData, TheOptionsWordIsDrawnWhenTheArtIsUnknown)
{
    FMenuDataFixture fixture;
    fixture.WithFont = true;
    const TResult<FMenuData> drawn = fixture.Load();
    ASSERT_TRUE(drawn) << ErrorOf(drawn);
    // The word is drawn once, as one picture, and the three frames below each become a single part
    // that refers to it by index 0.
    ASSERT_EQ(drawn->Sheet.Pictures.size(), 1u);
    for (const std::int32_t frame : {512, 514, 521})
    {
        ASSERT_EQ(drawn->Sheet.GetFrameParts(frame).size(), 1u) << frame;
        EXPECT_EQ(drawn->Sheet.GetFrameParts(frame)[0].Picture, 0) << frame;
    }

    // Without the font the first pass's frames stay.
    const TResult<FMenuData> plain = FMenuDataFixture().Load();
    ASSERT_TRUE(plain) << ErrorOf(plain);
    EXPECT_TRUE(plain->Sheet.Pictures.empty());
    // Four parts here against one above tell the composed word from the drawn one.
    EXPECT_EQ(plain->Sheet.GetFrameParts(512).size(), 4u);

    // Art the catalogue knows keeps the composed word, and the font is not asked for.
    FMenuCatalogue known;
    // The digest is taken over the composed word rendered from the loaded sheet and images, so a
    // load without the font has to come first to supply both.
    known.ComposedWordDigest =
        Sha1ToHex(ComputeSha1(RenderPartIndices(ComposeOptionsWord(plain->Sheet, 0, 0), plain->Images)));
    // The fixture still has its font, so the known digest alone decides that nothing is drawn.
    const TResult<FMenuData> composed = fixture.Load(known);
    ASSERT_TRUE(composed) << ErrorOf(composed);
    EXPECT_TRUE(composed->Sheet.Pictures.empty());
    EXPECT_EQ(composed->Sheet.GetFrameParts(512).size(), 4u);
}

TEST(MenuData, TheFullSizeFixtureLoads)
{
    const FMenuDataFixture fixture(EMenuFixtureSize::Full);
    std::size_t unpacked = 0;
    // Reads each section's size without checking for its presence, so the full fixture must fill
    // all of them.
    for (const std::optional<FBytes>& section : fixture.GameData)
        unpacked += section->size();
    // Guards the test itself: should the full fixture shrink, the load below would no longer prove
    // anything about large files.
    EXPECT_GT(unpacked, 300u * 1024);
    EXPECT_GT(fixture.MenuProgram->size(), 160u * 1000);
    const TResult<FMenuData> data = fixture.Load(fixture.CatalogueOfProgram(true));
    ASSERT_TRUE(data) << ErrorOf(data);
    // 5 + 66 = 71 images; a TIM with a CLUT counts as two.
    EXPECT_EQ(data->Images.size(), 5u + 2 * 33);
    EXPECT_EQ(data->SaveLocationNames.size(), MenuFiles::SaveLocationCount);
    EXPECT_EQ(data->ScreenTexts[0]->Count(), 150u);
}

} // namespace
} // namespace Varnoth::Test
