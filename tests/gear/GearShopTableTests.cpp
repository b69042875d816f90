// The gear shop's table of gears in its code file: the four arrays at their places, the model words and
// their refusals, the code's length limit, and the file read whole from a fixture disc.

#include "core/disc/DiscFileIndex.h"
#include "core/gear/GearShopTable.h"
#include "tests/support/gear/GearRecordFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Seventeen gears, each of its own model, script, height and scale, so that a misplaced read shows.
std::vector<Support::FGearShopGearSpec> DistinctGears()
{
    std::vector<Support::FGearShopGearSpec> gears;
    // Model words are 1722 plus an even number, so each names a model: gear 0 gets 1728, which is
    // model 3, and gear 16 gets 1856, model 67. Gear 3 gets the word 0 instead and so has no
    // model.
    for (std::uint16_t i = 0; i < GearShopEntryCount; ++i)
        gears.push_back({.ModelFile = static_cast<std::uint16_t>(i == 3 ? 0 : 1722 + 2 * (4 * i + 3)),
                         .Script = static_cast<std::uint8_t>(200 + i),
                         .GroundHeight = static_cast<std::uint16_t>(100 * i + 7),
                         .ModelScale = static_cast<std::uint16_t>(4096 + 256 * i)});
    gears[16].GroundHeight = 0xFF38; // negative heights and scales keep their bits
    // 0x9000 is 36864 as a raw word and -28672 as the table's signed 16-bit scale.
    gears[16].ModelScale = 0x9000;
    return gears;
}

// Works the table out from the specs with its own arithmetic. It suits accepted model words only:
// an odd distance from 1722 would be rounded down here, not refused, so refusals are tested by
// their error text.
FGearShopTable ExpectedTable(const std::vector<Support::FGearShopGearSpec>& gears)
{
    FGearShopTable table;
    // The braces fill an entry in the order model, ground height, scale, script, which is not the
    // order of the spec's fields. The casts keep the bits, so the raw word 0xFF38 becomes -200.
    for (std::size_t i = 0; i < GearShopEntryCount; ++i)
        table[i] = {gears[i].ModelFile == 0 ? -1 : (gears[i].ModelFile - 1722) / 2,
                    static_cast<std::int16_t>(gears[i].GroundHeight),
                    static_cast<std::int16_t>(gears[i].ModelScale), gears[i].Script};
    return table;
}

TEST(GearShopTableTest, TheFourArraysAtTheirPlaces)
{
    const std::vector<Support::FGearShopGearSpec> gears = DistinctGears();
    const TResult<FGearShopTable> table = ParseGearShopTable(Support::WriteGearShopCode(gears));
    ASSERT_TRUE(table) << table.ErrorText();
    EXPECT_EQ(*table, ExpectedTable(gears));
    // These two values are written out as literals, so they do not lean on the conversions in
    // ExpectedTable.
    EXPECT_EQ((*table)[16].GroundHeight, -200);
    EXPECT_EQ((*table)[3].Model, -1);
}

TEST(GearShopTableTest, ModelWordsAndTheirRefusals)
{
    struct FCase
    {
        std::uint16_t Word;
        std::size_t Gear;
        std::int32_t Model; // -2: refused
    };
    // The accepted words run from 1722, model 0, to 1864, model (1864 - 1722) / 2 = 71; 1866 would
    // be model 72 and is refused. The odd words and the nonzero words below 1722 are refused as
    // well, while 0 means no model and gives -1.
    const FCase cases[] = {
        {1722, 0, 0},   {1723, 0, -2},  {0, 0, -1},  {1864, 5, 71},   {1866, 5, -2},
        {1720, 16, -2}, {1721, 16, -2}, {1, 16, -2}, {0xFFFF, 9, -2}, {1724, 16, 1},
    };
    for (const FCase& c : cases)
    {
        // The other gears keep the valid word 1722, so a refusal can come from the tested gear
        // alone.
        std::vector<Support::FGearShopGearSpec> gears(GearShopEntryCount, {.ModelFile = 1722});
        gears[c.Gear].ModelFile = c.Word;
        const TResult<FGearShopTable> table = ParseGearShopTable(Support::WriteGearShopCode(gears));
        const std::string name = "word " + std::to_string(c.Word) + " of gear " + std::to_string(c.Gear);
        if (c.Model == -2)
        {
            EXPECT_EQ(table.ErrorText(), "the gear shop's gear " + std::to_string(c.Gear) + " reads file " +
                                             std::to_string(c.Word) + ", no gear model's first")
                << name;
            continue;
        }
        ASSERT_TRUE(table) << name << ": " << table.ErrorText();
        EXPECT_EQ((*table)[c.Gear].Model, c.Model) << name;
    }

    // The first refused gear is named.
    std::vector<Support::FGearShopGearSpec> gears(GearShopEntryCount);
    // The gears left at their default spec have to pass, or gear 0 would be named. Gear 9's word
    // is bad too, but it comes later in the table.
    gears[4].ModelFile = 1723;
    gears[9].ModelFile = 7;
    EXPECT_EQ(ParseGearShopTable(Support::WriteGearShopCode(gears)).ErrorText(),
              "the gear shop's gear 4 reads file 1723, no gear model's first");
}

TEST(GearShopTableTest, TheCodeMustRunPastTheTable)
{
    const std::vector<Support::FGearShopGearSpec> gears = DistinctGears();
    // 73209 bytes are one short of what the table needs and 73210 are just enough, so the limit is
    // tested to the byte.
    for (const std::uint64_t length : {0ull, 73084ull, 73209ull})
        EXPECT_EQ(ParseGearShopTable(Support::WriteGearShopCode(gears, length)).ErrorText(),
                  "the gear shop's code is too short for its gears' table")
            << length;
    const TResult<FGearShopTable> table = ParseGearShopTable(Support::WriteGearShopCode(gears, 73210));
    ASSERT_TRUE(table) << table.ErrorText();
    EXPECT_EQ(*table, ExpectedTable(gears));
}

TEST(GearShopTableTest, TheShopsCodeIsReadFromTheDisc)
{
    const std::vector<Support::FGearShopGearSpec> gears = DistinctGears();
    const FBytes code = Support::WriteGearShopCode(gears);

    Support::FGameDiscBuilder whole;
    whole.AddIndexedFile(16, 10, code);
    // The record stops before the table, but the file is read as whole sectors, and its last sector holds it.
    Support::FGameDiscBuilder recordShort;
    // 72000 bytes take up 36 sectors, since 35 sectors of 2048 hold 71680. Reading all 36 gives
    // 73728 bytes, past the 73210 the table needs; a read cut at the recorded size would be
    // refused as too short.
    recordShort.AddIndexedFile(16, 10, code, {.StartSector = std::nullopt, .RecordedSize = 72000});
    for (const Support::FGameDiscBuilder* builder : {&whole, &recordShort})
    {
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(*builder);
        ASSERT_TRUE(disc) << disc.ErrorText();
        const TResult<FGearShopTable> table = ReadGearShopTable(disc->Disc, disc->Index);
        ASSERT_TRUE(table) << table.ErrorText();
        EXPECT_EQ(*table, ExpectedTable(gears));
    }
}

TEST(GearShopTableTest, ShopCodesTheDiscDoesNotGive)
{
    const FBytes code = Support::WriteGearShopCode(DistinctGears());
    Support::FGameDiscBuilder none;
    // Good code is stored under a neighbouring file number and a neighbouring directory, so a
    // look-up that ignored either number would find a table instead of failing.
    none.AddIndexedFile(16, 9, code);
    none.AddIndexedFile(15, 10, code);
    Support::FGameDiscBuilder empty;
    // The index has a record here, but its size of 0 has to count as no file.
    empty.SetIndexRecord(16, 10, FDiscFileRecord{30, 0});
    Support::FGameDiscBuilder shortCode;
    // The length is a whole number of sectors, 71680 bytes, so reading to the end of the last
    // sector adds nothing that could make up for the missing bytes.
    shortCode.AddIndexedFile(16, 10, Support::WriteGearShopCode(DistinctGears(), 35 * 2048));
    Support::FGameDiscBuilder refused;
    refused.AddIndexedFile(16, 10, Support::WriteGearShopCode({{.ModelFile = 1723}}));
    struct FCase
    {
        const char* Name;
        Support::FGameDiscBuilder Builder;
        std::string Error;
    };
    const FCase cases[] = {
        {"no file 10 of directory 16", none, "the gear shop's code is not on the disc"},
        {"a record of size 0", empty, "the gear shop's code is not on the disc"},
        {"35 sectors", shortCode, "the gear shop's code is too short for its gears' table"},
        {"a refused model word", refused, "the gear shop's gear 0 reads file 1723, no gear model's first"},
    };
    for (const FCase& c : cases)
    {
        const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(c.Builder);
        ASSERT_TRUE(disc) << c.Name << ": " << disc.ErrorText();
        EXPECT_EQ(ReadGearShopTable(disc->Disc, disc->Index).ErrorText(), c.Error) << c.Name;
    }

    // A record past the disc's end: the read's own error comes back.
    Support::FGameDiscBuilder unreadable;
    unreadable.SetIndexRecord(16, 10, FDiscFileRecord{900000, 80000});
    const TResult<Support::FOpenedGameDisc> disc = Support::OpenGameDisc(unreadable);
    ASSERT_TRUE(disc) << disc.ErrorText();
    // The same read is made directly to learn its error. Comparing the two texts shows that the
    // shop's reader passes the error on unchanged, without fixing its wording here.
    const TResult<FBytes> read = ReadIndexedFileSectors(disc->Disc, *disc->Index.Find(16, 10));
    ASSERT_FALSE(read);
    EXPECT_EQ(ReadGearShopTable(disc->Disc, disc->Index).ErrorText(), read.ErrorText());
}

} // namespace
} // namespace Varnoth
