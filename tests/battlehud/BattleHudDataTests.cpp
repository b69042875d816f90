/*
 * Checks how the battle HUD's data is read from a made-up disc. A fixture describes the disc's
 * files, a test changes or removes some of them, and the built disc is then loaded as a whole, or
 * its texture regions are walked with a callback that samples the scratch video memory. The table
 * readers also run directly on a bare program image, where single values, lengths and pointers can
 * be set. Failures are compared by their message text, which ties a broken piece to its check and,
 * where two pieces are broken at once, fixes the order of the checks.
 */
#include "core/battlehud/BattleHudData.h"

#include "core/base/Checksums.h"
#include "core/formats/SectionedFile.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/SampleBytes.h"
#include "tests/support/battlehud/HudDataDisc.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/formats/LzssPacker.h"
#include "tests/support/state/PersonaFaceFixtures.h"
#include "tests/support/text/FontFixtures.h"
#include "tests/support/text/TextFileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// The address of the program image's first byte: offset n of the image is address Base + n, and
// Base - 1 lies just before it.
constexpr std::uint32_t Base = 0x8006FAF0;

// Builds and opens a new disc for each call, so a test may change the fixture between loads. A
// failure to open comes back in the same result type as a failure to load.
TResult<FBattleHudData> Load(const FHudDataDisc& fixture, const FBattleHudCatalogue& catalogue = {})
{
    TResult<FOpenedGameDisc> opened = OpenGameDisc(fixture.Build());
    if (!opened)
        return std::move(opened).Error();
    return LoadBattleHud(opened->Disc, opened->Index, opened->Executable, catalogue);
}

// A load that succeeds has no error to read, so it gives a text that no failure uses; the
// comparison then fails with a readable message.
std::string ErrorOf(const TResult<FBattleHudData>& data)
{
    return data ? std::string("(loaded)") : data.Error().What();
}

void Store32(FBytes& image, std::uint64_t at, std::uint32_t value)
{
    StoreU32Le(image.data() + at, value);
}

void Store16(FBytes& image, std::uint64_t at, std::uint16_t value)
{
    StoreU16Le(image.data() + at, value);
}

// Fills up to the next multiple of 2,048: 3,000 bytes become 4,096.
FBytes SectorBytes(FBytes bytes)
{
    return PadBytes(std::move(bytes), 2048);
}

TEST(BattleHudData, LoadsEveryPieceFromTheDisc)
{
    const FHudDataDisc fixture;
    const TResult<FBattleHudData> data = Load(fixture);
    ASSERT_TRUE(data) << ErrorOf(data);

    // The expected sections come from the writer the disc was built with, so the test compares the
    // load with its input and not with a second load.
    FBattleDataWriter writer = *fixture.BattleData;
    const TResult<FSpriteSheet> sheet = FSpriteSheet::Parse(writer.Section(1));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(data->HudSheet.Frames, sheet->Frames);
    EXPECT_EQ(data->HudSheetRegions, BuildSpriteSheets(std::span<const FSpriteSheet>(&*sheet, 1)));
    ASSERT_EQ(data->ImageList.size(), 1u);
    EXPECT_EQ(data->ImageList[0].X, 640);
    EXPECT_EQ(data->ImageList[0].Units, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(data->PortraitPictures, writer.Section(36));
    EXPECT_EQ(data->BattleMessages, writer.Section(38));
    EXPECT_EQ(data->ItemsHelp, writer.Section(16));
    // The help files are read as whole sectors.
    EXPECT_EQ(data->EthersHelp, SectorBytes(MakeHudHelpFile(1)));
    EXPECT_EQ(data->GearEthersHelp, SectorBytes(MakeHudHelpFile(2)));
    EXPECT_EQ(data->SpecialsHelp, SectorBytes(MakeHudHelpFile(3)));
    EXPECT_EQ(data->TextCluts, HudFixtureTextCluts());
    EXPECT_EQ(data->Tables.RingLists[7], HudFixtureRingList(7));
    EXPECT_EQ(data->Tables.LayoutWords, DefaultHudLayoutWords);
    EXPECT_TRUE(data->PersonaFace.empty());

    EXPECT_EQ(data->ResultSheet.Frames.size(), 255u);
    EXPECT_EQ(data->ResultSheetRegions,
              BuildSpriteSheets(std::span<const FSpriteSheet>(&data->ResultSheet, 1)));
    // The archive's one TIM: its CLUT, then its picture.
    ASSERT_EQ(data->ResultPictures.size(), 2u);
    EXPECT_EQ(data->ResultPictures[0].Y, 496);
    EXPECT_EQ(data->ResultPictures[1].X, 896);
    EXPECT_EQ(data->ResultPortraits.size(), 2 * HudPortraitBytes);
    EXPECT_EQ(data->ResultPositions, DefaultHudResultPositions);
}

TEST(BattleHudData, ReadsTheProgramTablesAtTheirOffsets)
{
    // The values go mostly into the last entry of a table, because its place depends on both the
    // table's start and the entry size; a wrong stride would miss it. Position word [2][1][11]
    // lies at 341,368 + 96 + 24 + 22 = 341,510: two groups of 48 bytes, one row of 24 and eleven
    // words.
    FBytes image = MakeHudProgramImage();
    Store16(image, 341860, 0xA001);
    Store16(image, 341862, 0xA002);
    Store16(image, 341876, 0xA009);
    Store16(image, 341368, 7);
    Store16(image, 341368 + 48 * 2 + 24 * 1 + 2 * 11, 0x8001);
    for (std::uint8_t b = 0; b < 6; ++b)
        image[341778 + 6 * 7 + b] = static_cast<std::uint8_t>(b + 1);
    Store16(image, HudRingWordsAt + 4 * 25, 0x1111);
    Store16(image, HudRingWordsAt + 4 * 25 + 2, 0x2222);
    for (std::uint8_t b = 0; b < 8; ++b)
        image[HudRingRecordsAt + 8 * 15 + b] = static_cast<std::uint8_t>(0xC0 + b);
    Store32(image, HudRingValuesAt, 0x11111111);
    Store32(image, HudRingValuesAt + 4, 0x22222222);
    Store32(image, HudRingValuesAt + 8, 0x33333333);
    // Little-endian storage puts the lowest byte first, so the four bytes read 9, 8, 7, 6.
    Store32(image, 342208, 0x06070809);
    image[342212 + 15] = 42;
    // The last two numbers of a ring slot come from separate tables of 32-bit entries, of which
    // the low half counts: 0x1234FFFE gives -2 and 0xFFFF0005 gives 5. The high halves are filled
    // so that a read of the wrong half would show.
    Store32(image, 342228 + 4 * 15, 0x1234FFFE);
    Store32(image, 342292 + 4 * 15, 0xFFFF0005);
    image[341880 + 17] = 5;
    Store16(image, 341900 + 2 * 17, 0xFFFD);
    Store16(image, 341936 + 2 * 17, 300);
    image[341972 + 3 * 26] = 250;
    // The middle byte of a record ends up as Flag: 7 is read as 1, and the 0 put into record 0
    // below stays 0.
    image[341973 + 3 * 26] = 7;
    image[341974 + 3 * 26] = 3;
    image[341973] = 0;
    Store16(image, 342056 + 2 * 26, 0xFFFC);
    Store16(image, 342112 + 2 * 26, 12);
    image[342168 + 6] = 77;
    Store16(image, 342176 + 2 * 6, 0xFFFB);
    Store16(image, 342192 + 2 * 6, 6);

    const TResult<FBattleHudTables> tables = ReadHudProgramTables(image);
    ASSERT_TRUE(tables) << tables.Error().What();
    EXPECT_EQ(tables->WordA, 0xA001);
    EXPECT_EQ(tables->WordB, 0xA002);
    EXPECT_EQ(tables->SevenWords[6], 0xA009);
    // Index 8 counts from WordA: 341,860 + 2 * 8 = 341,876, the same word as SevenWords[6].
    EXPECT_EQ(tables->PanelWord(8), 0xA009);
    EXPECT_EQ(tables->PositionGroups[0][0][0], 7);
    EXPECT_EQ(tables->PositionGroups[2][1][11], -32767);
    EXPECT_EQ(tables->SixByteRecords[7], (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(tables->RingWords[25], (std::array<std::uint16_t, 2>{0x1111, 0x2222}));
    for (std::size_t k = 0; k < tables->RingLists.size(); ++k)
        EXPECT_EQ(tables->RingLists[k], HudFixtureRingList(k)) << k;
    EXPECT_EQ(tables->RingRecords[15],
              (std::array<std::uint8_t, 8>{0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7}));
    // Through the pointers at 337472, 337480 and 337476, in that order.
    EXPECT_EQ(tables->RingValues, (std::array<std::uint32_t, 3>{0x11111111, 0x33333333, 0x22222222}));
    EXPECT_EQ(tables->FrameBytes, (std::array<std::uint8_t, 4>{9, 8, 7, 6}));
    EXPECT_EQ(tables->RingSlots[15], (FHudPlacement6{42, 0, -2, 5}));
    EXPECT_EQ(tables->ResultGroup1[17], (FHudPlacement6{5, 0, -3, 300}));
    EXPECT_EQ(tables->ResultGroup2[26], (FHudPlacement8{250, 1, 3, 0, -4, 12}));
    EXPECT_EQ(tables->ResultGroup2[0].Flag, 0);
    EXPECT_EQ(tables->ResultGroup3[6], (FHudPlacement6{77, 0, -5, 6}));
    EXPECT_EQ(tables->LayoutWords, DefaultHudLayoutWords);
}

TEST(BattleHudData, ProgramLengthsAroundTheTablesEnds)
{
    const std::string tooShort = "the Battle program is too short to hold the HUD's tables";
    const std::string ring = "the Battle program's command ring tables run past it";
    // Each limit is the end of a table: the last of the seven words ends at 341,876 + 2 = 341,878,
    // and the last ring slot's entry at 342,292 + 4 * 16 = 342,356. One byte less fails. Between
    // the two, the fixed words can be read but the ring tables cannot, which gives the second
    // message.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, tooShort}, {341877, tooShort}, {341878, ring}, {342355, ring}, {342356, ""}};
    for (const auto& [length, error] : cases)
    {
        const TResult<FBattleHudTables> tables = ReadHudProgramTables(MakeHudProgramImage(length));
        EXPECT_EQ(tables ? std::string() : tables.Error().What(), error) << length;
    }

    // The result screen's groups: 1 needs 341,972 bytes, 3 then 342,206, 2 then 342,166.
    for (const auto& [length, reads] : std::vector<std::pair<std::uint64_t, bool>>{
             {341971, false}, {341972, false}, {342205, false}, {342206, true}})
    {
        FBattleHudTables tables;
        // A length of 341,972 satisfies group 1 but not group 3. Once group 3's 342,206 bytes are
        // there, the 342,166 of group 2 are too, so no length can fail on group 2 alone.
        EXPECT_EQ(ReadResultScreenTables(MakeHudProgramImage(length), tables), reads) << length;
    }
}

TEST(BattleHudData, RingListEndsAtItsEndRecordOrFails)
{
    const std::uint32_t entry = Base + 341084 + 4 * 5;
    FBytes image = MakeHudProgramImage();
    // Room for exactly three records of 8 bytes. Filled with 0x0101 they contain no end record, so
    // the reader comes to the end of the image and has to give up; in the full table read this one
    // list makes the whole read fail.
    const std::uint64_t last = image.size() - 24;
    for (std::uint64_t at = last; at < image.size(); at += 2)
        Store16(image, at, 0x0101);
    SetBattleProgramPointer(image, HudRingListPointers, 5, BattleProgramAddress(last));
    EXPECT_FALSE(ReadPointedRecordList(image, entry).has_value());
    const TResult<FBattleHudTables> tables = ReadHudProgramTables(image);
    ASSERT_FALSE(tables);
    EXPECT_EQ(tables.Error().What(), "the Battle program's command ring tables run past it");

    // The end record in the image's last eight bytes ends the list in time.
    Store16(image, image.size() - 8, 0xFFFF);
    const std::optional<std::vector<FHudRingRecord>> list = ReadPointedRecordList(image, entry);
    ASSERT_TRUE(list.has_value());
    // Two records remain, since the third now begins with 0xFFFF. The end record itself is not
    // part of the list.
    EXPECT_EQ(*list, (std::vector<FHudRingRecord>(2, FHudRingRecord{{0x0101, 0x0101, 0x0101, 0x0101}})));
}

TEST(BattleHudData, PointersMustNameBytesInsideTheImageWithoutWrapping)
{
    struct FCase
    {
        std::uint64_t Table;
        std::size_t Entry;
        std::uint32_t Pointer;
        bool Reads;
    };
    const FBytes image = MakeHudProgramImage();
    const std::uint64_t size = image.size();
    // Offsets size - 4 and size - 3 (for 8-byte records size - 8 and size - 7) are the last place
    // that holds a whole entry and the first that does not. The pointers near 0xFFFFFFFF are there
    // for the sum: 0xFFFFFFFC + 4 is 0 in 32 bits, which would pass as a small end if it were
    // allowed to wrap.
    const std::vector<FCase> cases = {
        {HudRingWordPointers, 0, 0xFFFFFFFC, false},
        {HudRingWordPointers, 3, Base - 1, false},
        {HudRingWordPointers, 25, BattleProgramAddress(size - 4), true},
        {HudRingWordPointers, 25, BattleProgramAddress(size - 3), false},
        {HudRingListPointers, 0, 0xFFFFFFF8, false},
        {HudRingRecordPointers, 0, 0xFFFFFFF8, false},
        {HudRingRecordPointers, 15, BattleProgramAddress(size - 8), true},
        {HudRingRecordPointers, 15, BattleProgramAddress(size - 7), false},
        {HudRingValuePointers, 1, 0xFFFFFFFE, false},
        {HudRingValuePointers, 2, Base - 4, false},
    };
    for (const FCase& c : cases)
    {
        // A fresh copy for each case, so one broken pointer does not fail the cases after it.
        FBytes changed = image;
        SetBattleProgramPointer(changed, c.Table, c.Entry, c.Pointer);
        FBattleHudTables tables;
        EXPECT_EQ(ReadCommandRingTables(changed, tables), c.Reads) << c.Table << " " << c.Entry;
    }
    // The pointer's own place must lie inside the image too.
    EXPECT_FALSE(ReadPointedRecordList(image, 0xFFFFFFFE).has_value());
    // Base - 2 has its first two bytes before the image and the other two inside; a check of the
    // end alone would accept it.
    EXPECT_FALSE(ReadPointedRecordList(image, Base - 2).has_value());
    EXPECT_FALSE(ReadPointedRecordList(image, BattleProgramAddress(size - 3)).has_value());
}

TEST(BattleHudData, FingerprintsSelectTheAlternativeSets)
{
    const FBytes image = MakeHudProgramImage();
    const std::string programDigest = Sha1ToHex(ComputeSha1(image));
    EXPECT_EQ(ReadHudProgramTables(image, {programDigest, ""})->LayoutWords, AlternativeHudLayoutWords);
    EXPECT_EQ(ReadHudProgramTables(image, {std::string(40, '0'), ""})->LayoutWords, DefaultHudLayoutWords);

    // The release file's digest is of exactly as many bytes as its record gives, not of its sectors.
    FHudDataDisc fixture;
    // 3,000 is not a multiple of 2,048, so the file and its sectors have different lengths and
    // digests. With a size of whole sectors the two loads below could not be told apart.
    fixture.ReleaseFile = PatternBytes(3000, 16);
    const std::string releaseDigest = Sha1ToHex(ComputeSha1(*fixture.ReleaseFile));
    const std::string sectorsDigest = Sha1ToHex(ComputeSha1(SectorBytes(*fixture.ReleaseFile)));
    const TResult<FBattleHudData> both = Load(fixture, {programDigest, releaseDigest});
    ASSERT_TRUE(both) << ErrorOf(both);
    EXPECT_EQ(both->Tables.LayoutWords, AlternativeHudLayoutWords);
    EXPECT_EQ(both->ResultPositions, AlternativeHudResultPositions);
    const TResult<FBattleHudData> sectors = Load(fixture, {"", sectorsDigest});
    ASSERT_TRUE(sectors) << ErrorOf(sectors);
    EXPECT_EQ(sectors->Tables.LayoutWords, DefaultHudLayoutWords);
    EXPECT_EQ(sectors->ResultPositions, DefaultHudResultPositions);

    // Without the file the check changes nothing and the load goes on.
    fixture.ReleaseFile.reset();
    const TResult<FBattleHudData> missing = Load(fixture, {"", releaseDigest});
    ASSERT_TRUE(missing) << ErrorOf(missing);
    EXPECT_EQ(missing->ResultPositions, DefaultHudResultPositions);
}

TEST(BattleHudData, EachMissingOrBrokenPieceGivesItsError)
{
    // Rebuilds the result file with one of its four sections, counted from 1, replaced by the
    // given bytes; the others are unpacked and packed again. Empty bytes mean that the file ends
    // before that section: section 4 with none leaves three sections.
    const auto resultWithout = [](std::size_t section, FBytes bytes)
    {
        FBytes file = MakeHudResultFile();
        std::vector<FBytes> sections;
        for (std::uint32_t s = 1; s <= 4; ++s)
            sections.push_back(
                PackForDisc(s == section ? bytes : PadBytes(ReadLzssSection(file, s).Value())));
        if (bytes.empty())
            sections.resize(section - 1);
        return BuildSectionedFile(sections);
    };
    const FBytes notASheet = {1, 0, 9, 9, 0, 0, 0, 0};
    // Each entry breaks a fixture that would otherwise load, so the expected text belongs to that
    // change. The two size cases are one short: 341,877 bytes where the fixed words end at
    // 341,878, and 37 sections where the messages are section 38.
    const std::vector<std::pair<std::function<void(FHudDataDisc&)>, std::string>> cases = {
        {[](FHudDataDisc& d) { d.BattleData.reset(); }, "the disc lacks the battle's data file"},
        {[](FHudDataDisc& d) { d.Program.reset(); }, "the disc lacks the Battle program"},
        {[](FHudDataDisc& d) { d.TextCluts.reset(); }, "the executable lacks the text's CLUTs"},
        {[](FHudDataDisc& d) { d.Program = MakeHudProgramImage(341877); },
         "the Battle program is too short to hold the HUD's tables"},
        {[](FHudDataDisc& d) { d.BattleData->SetSectionCount(37); },
         "the battle data file lacks the HUD's sections"},
        {[&](FHudDataDisc& d) { d.BattleData->Section(1) = notASheet; }, "not a sprite sheet"},
        {[](FHudDataDisc& d) { d.BattleData->Section(2) = {5, 0, 0, 0, 0, 0, 0, 0}; },
         "an image list's block is cut short"},
        {[&](FHudDataDisc& d)
         {
             // Both are broken at once and the sheet's message is expected, so the sheet has to be
             // read before the image list.
             d.BattleData->Section(1) = notASheet;
             d.BattleData->Section(2) = {5, 0, 0, 0, 0, 0, 0, 0};
         },
         "not a sprite sheet"},
        {[](FHudDataDisc& d) { d.Helps[1].reset(); }, "the disc lacks the battle lists' help"},
        {[](FHudDataDisc& d) { d.ResultFile.reset(); }, "the disc lacks the battle result's file"},
        {[&](FHudDataDisc& d) { d.ResultFile = resultWithout(4, {}); },
         "the battle result's file lacks the result screen's sections"},
        {[&](FHudDataDisc& d) { d.ResultFile = resultWithout(2, notASheet); }, "not a sprite sheet"},
        {[&](FHudDataDisc& d) {
             d.ResultFile = resultWithout(3, {5, 0, 0, 0, 0, 0, 0, 0});
         },
         "a TIM archive's offsets run past it"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        FHudDataDisc fixture;
        cases[i].first(fixture);
        EXPECT_EQ(ErrorOf(Load(fixture)), cases[i].second) << i;
    }
}

TEST(BattleHudData, PersonaFaceIsKeptOnlyWhenTheSmallFaceCanBeMade)
{
    FHudDataDisc fixture;
    fixture.PersonaFace = MakePersonaFaceFile();
    const TResult<FBattleHudData> kept = Load(fixture);
    ASSERT_TRUE(kept) << ErrorOf(kept);
    EXPECT_EQ(kept->PersonaFace, *fixture.PersonaFace);

    // A face of 4 bits a pixel cannot be made small: the load goes on without it, as without the file.
    FPersonaFaceSpec fourBits;
    // The palette below gets the 16 colours that four bits can name, so it is the depth and not a
    // mismatched palette that stands in the way of the small face.
    fourBits.BitsPerPixel = 4;
    fourBits.Palette.assign(16, 1);
    fixture.PersonaFace = MakePersonaFaceFile(fourBits);
    const TResult<FBattleHudData> refused = Load(fixture);
    ASSERT_TRUE(refused) << ErrorOf(refused);
    EXPECT_TRUE(refused->PersonaFace.empty());
    fixture.PersonaFace.reset();
    const TResult<FBattleHudData> missing = Load(fixture);
    ASSERT_TRUE(missing) << ErrorOf(missing);
    EXPECT_TRUE(missing->PersonaFace.empty());
}

TEST(BattleHudData, TextOverridesReplaceTheMessageSets)
{
    const FHudDataDisc fixture;
    // Opened here and not through Load, because the overrides have to be attached to the disc
    // before the HUD is loaded from it.
    TResult<FOpenedGameDisc> opened = OpenGameDisc(fixture.Build());
    ASSERT_TRUE(opened);
    FWarningCollector warnings;
    // The last part of a key is the message's number within its set, from 0: battle/1 replaces the
    // second of three, and its neighbours must keep the disc's text.
    const std::vector<std::pair<std::string, std::string>> messages = {{"battle/1", "Z"},
                                                                       {"battle-help/specials/0", "Q"}};
    auto assets = std::make_shared<FFakeExternalAssets>();
    assets->SetMessageOverrides(MakeTestOverrides(messages, warnings.Sink()));
    opened->Disc.SetExternalAssets(assets);
    const TResult<FBattleHudData> data = LoadBattleHud(opened->Disc, opened->Index, opened->Executable);
    ASSERT_TRUE(data) << ErrorOf(data);

    FBattleDataWriter writer = *fixture.BattleData;
    const std::vector<std::string> disc = MessageTableTexts(writer.Section(38));
    ASSERT_EQ(disc.size(), 3u);
    EXPECT_EQ(MessageTableTexts(data->BattleMessages), (std::vector<std::string>{disc[0], "Z", disc[2]}));
    const std::vector<std::string> specials = MessageTableTexts(data->SpecialsHelp);
    ASSERT_FALSE(specials.empty());
    EXPECT_EQ(specials[0], "Q");
    // Sets without an override must stay the same byte for byte, not merely show the same texts.
    EXPECT_EQ(data->ItemsHelp, writer.Section(16));
    EXPECT_EQ(data->EthersHelp, SectorBytes(MakeHudHelpFile(1)));
}

// One visit of the texture catalogue: the region and what the scratch memory held at three places.
struct FVisit
{
    // The texels are copied at the visit because the walk reuses its scratch memory: the next
    // portrait is written over the same place.
    FTextureRegion Region;
    std::uint16_t ListTexel = 0;      // the image list's first unit (640, 256)
    std::uint16_t PortraitTexel = 0;  // the portrait frame's first unit
    std::uint16_t PortraitColour = 0; // colour 1 of the portrait frame's CLUT
};

std::vector<FVisit> VisitCells(const FHudDataDisc& fixture, bool resultScreen, FOptionalError& error)
{
    const TResult<FOpenedGameDisc> opened = OpenGameDisc(fixture.Build());
    // Thrown and not stored in error, since that would look like a failure of the walk under test.
    if (!opened)
        throw std::logic_error("the fixture disc does not open");
    // Where the first portrait frame and its CLUT lie: (960, 256) and (16, 500) for the result
    // screen, (768, 256) and (0, 490) otherwise. The CLUT read below adds 1 to get past colour 0.
    const std::int32_t portraitX = resultScreen ? 960 : 768;
    const std::int32_t clutX = resultScreen ? 16 : 0;
    const std::int32_t clutY = resultScreen ? 500 : 490;
    std::vector<FVisit> visits;
    // The result replaces whatever error the caller passed in, so one variable can serve several
    // walks. Visits made before a failure are kept, and the tests count them.
    error = ForEachBattleHudCell(opened->Disc, opened->Index, resultScreen,
                                 [&](const FVram& vram, const FTextureRegion& region)
                                 {
                                     visits.push_back({region, vram.Texels[256 * 1024 + 640],
                                                       vram.Texels[256 * 1024 + portraitX],
                                                       vram.Texels[clutY * 1024 + clutX + 1]});
                                 });
    return visits;
}

// Splits the visits into those of other regions and those of the portraits' page.
std::pair<std::vector<FTextureRegion>, std::vector<FVisit>> SplitVisits(const std::vector<FVisit>& visits,
                                                                        std::int32_t portraitPageX)
{
    // A region belongs to the portraits when the page decoded from its key starts at the given
    // column. The order is checked on the way: as soon as one portrait has been seen, another
    // region of the sheet counts as a failure.
    std::pair<std::vector<FTextureRegion>, std::vector<FVisit>> split;
    for (const FVisit& visit : visits)
        if (DecodeTextureKeyPage(visit.Region.Key).X == portraitPageX)
            split.second.push_back(visit);
        else
        {
            EXPECT_TRUE(split.second.empty()) << "the sheet's other regions come first";
            split.first.push_back(visit.Region);
        }
    return split;
}

TEST(BattleHudData, TextureCatalogueVisitsTheSheetThenEachWholePortrait)
{
    FHudDataDisc fixture;
    // Two whole portraits and an incomplete third, which is not looked at.
    FBytes& portraits = fixture.BattleData->Section(36);
    // The tail of 504 bytes is filled with a value that does not begin a TIM, so a walk without an
    // error shows that it was skipped.
    portraits.resize(2 * HudPortraitBytes + 504, 0xEE);
    FOptionalError error;
    const std::vector<FVisit> visits = VisitCells(fixture, false, error);
    ASSERT_FALSE(error) << error.ErrorText();

    const TResult<FSpriteSheet> sheet = FSpriteSheet::Parse(fixture.BattleData->Section(1));
    ASSERT_TRUE(sheet);
    std::vector<FTextureRegion> others;
    FTextureRegion portraitRegion;
    for (const FTextureRegion& region : BuildSpriteSheets(std::span<const FSpriteSheet>(&*sheet, 1)))
        if (DecodeTextureKeyPage(region.Key).X == 768)
            portraitRegion = region;
        else
            others.push_back(region);
    // Frames 97-99 lie side by side in one region.
    EXPECT_EQ(portraitRegion.Width, 72);

    const auto [sheetRegions, portraitVisits] = SplitVisits(visits, 768);
    EXPECT_EQ(sheetRegions, others);
    ASSERT_FALSE(visits.empty());
    // The image list is already in the scratch memory at the first visit: 1 is its first unit, at
    // column 640.
    EXPECT_EQ(visits.front().ListTexel, 1);
    ASSERT_EQ(portraitVisits.size(), 2u);
    for (std::size_t k = 0; k < portraitVisits.size(); ++k)
    {
        // Portrait k's pixels (every index 1) and CLUT (colour 1 of character k) where frame 97 shows them.
        EXPECT_EQ(portraitVisits[k].Region, portraitRegion) << k;
        EXPECT_EQ(portraitVisits[k].PortraitTexel, 0x1111) << k;
        // Portrait 0 shows 0x0401 and portrait 1 shows 0x0801, so the CLUT is replaced between the
        // visits.
        EXPECT_EQ(portraitVisits[k].PortraitColour, 0x0400 * (k + 1) + 1) << k;
    }
}

TEST(BattleHudData, TextureCatalogueOfTheResultScreen)
{
    FHudDataDisc fixture;
    fixture.ResultFile = MakeHudResultFile(3, 700);
    FOptionalError error;
    const std::vector<FVisit> visits = VisitCells(fixture, true, error);
    ASSERT_FALSE(error) << error.ErrorText();

    const auto [sheetRegions, portraitVisits] = SplitVisits(visits, 960);
    // Frames 0-251 share one page and CLUT and cover it.
    ASSERT_EQ(sheetRegions.size(), 1u);
    EXPECT_EQ(DecodeTextureKeyPage(sheetRegions[0].Key).X, 896);
    ASSERT_EQ(portraitVisits.size(), 3u);
    for (std::size_t k = 0; k < portraitVisits.size(); ++k)
    {
        EXPECT_EQ(portraitVisits[k].Region.Width, 72) << k;
        EXPECT_EQ(portraitVisits[k].ListTexel, 1) << k;
        EXPECT_EQ(portraitVisits[k].PortraitTexel, 0x1111) << k;
        // The colours count on from 21: portrait 0 has 0x0400 * 21 + 1 = 0x5401 and portrait 2 has
        // 0x5C01.
        EXPECT_EQ(portraitVisits[k].PortraitColour, 0x0400 * (21 + k) + 1) << k;
    }

    // The result picture lies in the scratch memory too.
    const TResult<FOpenedGameDisc> opened = OpenGameDisc(fixture.Build());
    ASSERT_TRUE(opened);
    // The picture's value is not 0, so a 0 left here would reveal a walk that never called back.
    // Each visit overwrites it, and the value checked is the last visit's.
    std::uint16_t picture = 0;
    ASSERT_FALSE(ForEachBattleHudCell(opened->Disc, opened->Index, true,
                                      [&](const FVram& vram, const FTextureRegion&)
                                      { picture = vram.Texels[256 * 1024 + 896]; }));
    EXPECT_EQ(picture, 0x2222);
}

TEST(BattleHudData, TextureCatalogueErrors)
{
    FOptionalError error;
    FHudDataDisc noData;
    noData.BattleData.reset();
    EXPECT_TRUE(VisitCells(noData, false, error).empty());
    EXPECT_EQ(error.ErrorText(), "the disc lacks the battle HUD's files");

    FHudDataDisc noResult;
    noResult.ResultFile.reset();
    // The result file matters only when the result screen is asked for. The check also shows that
    // a successful walk clears the error left by the one before.
    VisitCells(noResult, false, error);
    EXPECT_FALSE(error) << error.ErrorText();
    EXPECT_TRUE(VisitCells(noResult, true, error).empty());
    EXPECT_EQ(error.ErrorText(), "the disc lacks the battle HUD's files");

    FHudDataDisc fewSections;
    // The portraits are section 36, so 35 sections are one too few here, whereas the full load
    // already fails with 37.
    fewSections.BattleData->SetSectionCount(35);
    VisitCells(fewSections, false, error);
    EXPECT_EQ(error.ErrorText(), "the battle data file lacks the HUD's sections");

    // A portrait that is no TIM ends the walk with the reader's error, after the sheet's other regions.
    FHudDataDisc brokenPortrait;
    FBytes& portraits = brokenPortrait.BattleData->Section(36);
    // Spoils the start of the second portrait alone; the first is still visited, which is the
    // single portrait visit counted at the end.
    std::fill(portraits.begin() + HudPortraitBytes, portraits.begin() + HudPortraitBytes + 4, 0);
    const std::vector<FVisit> visits = VisitCells(brokenPortrait, false, error);
    EXPECT_EQ(error.ErrorText(), "not a TIM image");
    EXPECT_EQ(SplitVisits(visits, 768).second.size(), 1u);
}

} // namespace
} // namespace Varnoth::Test
