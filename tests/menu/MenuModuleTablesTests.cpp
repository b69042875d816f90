/*
 * Checks the readers that pull fixed tables out of menu modules. A test module is filled with a
 * byte pattern computed from the offset, so a table byte tells where it was read from; chosen
 * words are then overwritten to test signs, widths and array indexes. A reader gets the whole
 * module and returns either its tables or an error text when the module is too short. The main and
 * Member Change tables are byte images checked block by block, while the shops' tables are decoded
 * into typed members. Overwrites must come before the reader is called.
 */
#include "core/menu/MenuModuleTables.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

// The byte a test module holds at offset o: a hash of o, so that a byte read from the wrong offset
// shows.
std::uint8_t PatternByte(std::size_t o)
{
    // The product wraps at 32 bits and its top byte is kept: offset 0 gives 0x00, 1 gives 0x9E, 2
    // gives 0x3C. Neighbouring offsets always differ, so a read that is off by one byte shows.
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(o) * 2654435761u) >> 24);
}

FBytes PatternModule(std::size_t size)
{
    FBytes module(size);
    for (std::size_t o = 0; o < size; ++o)
        module[o] = PatternByte(o);
    return module;
}

// The caller has to keep at + 4 within the module, since the offset is not checked here. Values go
// in low byte first, as the tables are read.
void PutU32(FBytes& module, std::size_t at, std::uint32_t value)
{
    StoreU32Le(module.data() + at, value);
}
void PutU16(FBytes& module, std::size_t at, std::uint16_t value)
{
    StoreU16Le(module.data() + at, value);
}

// Whether a reader succeeds, and its error text.
using FReadOutcome = std::pair<bool, std::string>;
template <class T> FReadOutcome Outcome(const TResult<T>& result)
{
    return {result.HasValue(), std::string(result.ErrorText())};
}

struct FMinimumCase
{
    const char* Reader;
    std::size_t Minimum;
    std::string_view Text;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one hides its reader's result type behind FReadOutcome.
    FReadOutcome (*Read)(FByteSpan);
};

TEST(MenuModuleTablesTest, EachReaderNeedsItsModuleToReachItsMinimum)
{
    const FMinimumCase cases[] = {
        {"main", 153064, "the Menu's main module is too short to hold its tables",
         [](FByteSpan m) { return Outcome(ReadMenuModuleTables(m)); }},
        {"member change", 25604, "Member Change's module is too short for its tables",
         [](FByteSpan m) { return Outcome(ReadMemberChangeModuleTables(m)); }},
        {"enter name", 28572, "Enter Name's module is too short for its tables",
         [](FByteSpan m) { return Outcome(ReadEnterNameModuleTables(m)); }},
        {"shop", 53856, "the Shop's module is too short for its tables",
         [](FByteSpan m) { return Outcome(ReadShopModuleTables(m)); }},
        {"gear shop", 73992, "the gear shop's module is too short for its tables",
         [](FByteSpan m) { return Outcome(ReadGearShopModuleTables(m)); }},
    };
    for (const FMinimumCase& c : cases)
    {
        SCOPED_TRACE(c.Reader);
        // The exact minimum must pass and one byte less must fail, which pins the limit from both
        // sides. The empty span has to give the same text instead of being read.
        const FBytes module = PatternModule(c.Minimum);
        EXPECT_EQ(c.Read(module), (FReadOutcome{true, ""}));
        EXPECT_EQ(c.Read(FByteSpan(module).first(c.Minimum - 1)), (FReadOutcome{false, std::string(c.Text)}));
        EXPECT_EQ(c.Read({}), (FReadOutcome{false, std::string(c.Text)}));
    }
}

// A block of a byte image: its first record byte, its length and the module offset it comes from.
struct FBlockCase
{
    std::size_t At;
    std::size_t Length;
    std::size_t From;
};

// N is taken from the image, so one helper serves tables of different sizes. A block's first,
// second and last bytes are compared, which catches a wrong source offset or a copy cut short at
// its end.
template <std::size_t N>
void ExpectBlocksCopied(const FMenuTableImage<N>& image, const std::vector<FBlockCase>& blocks)
{
    for (const FBlockCase& block : blocks)
    {
        SCOPED_TRACE(testing::Message() << "record byte " << block.At);
        // Needs a length of at least 1, because 0 - 1 would wrap to a huge index.
        const std::size_t last = block.Length - 1;
        EXPECT_EQ(image.Bytes[block.At], PatternByte(block.From));
        EXPECT_EQ(image.Bytes[block.At + last], PatternByte(block.From + last));
        // A byte inside the block, for the blocks long enough to have one.
        if (block.Length > 2)
        {
            EXPECT_EQ(image.Bytes[block.At + 1], PatternByte(block.From + 1));
        }
    }
}

TEST(MenuModuleTablesTest, MainTablesCopyEveryBlockFromItsModuleOffset)
{
    const FBytes module = PatternModule(153064);
    const TResult<FMenuModuleTables> tables = ReadMenuModuleTables(module);
    ASSERT_TRUE(tables) << tables.ErrorText();
    // The record offsets follow on from one another except at bytes 2282, 2283 and 2655, while the
    // sources jump back and forth in the module. The block at 2276, for example, has 6 bytes and
    // ends at 2282, but the next starts at 2284.
    ExpectBlocksCopied(*tables,
                       {{0, 88, 150016},     {88, 24, 152020},    {112, 56, 151964},   {168, 352, 152044},
                        {520, 12, 151172},   {532, 28, 151140},   {560, 12, 151432},   {572, 4, 152868},
                        {576, 8, 152880},    {584, 4, 152948},    {588, 8, 152872},    {596, 36, 152952},
                        {632, 36, 153028},   {668, 80, 152396},   {748, 232, 150136},  {980, 12, 152892},
                        {992, 12, 151200},   {1004, 256, 149652}, {1260, 120, 149532}, {1380, 36, 152724},
                        {1416, 72, 151448},  {1488, 72, 151556},  {1560, 36, 151520},  {1596, 8, 151628},
                        {1604, 192, 152476}, {1796, 480, 150368}, {2276, 6, 152884},   {2284, 24, 151116},
                        {2308, 16, 151188},  {2324, 64, 150920},  {2388, 56, 152668},  {2444, 72, 150848},
                        {2516, 8, 149372},   {2524, 32, 151908},  {2556, 32, 149192},  {2588, 65, 149420},
                        {2653, 2, 152932},   {2656, 32, 151932},  {2688, 44, 152904},  {2732, 32, 150972},
                        {2764, 64, 151344},  {2828, 32, 150104},  {2860, 72, 152796},  {2932, 272, 151636},
                        {3204, 108, 151236}, {3312, 32, 149488},  {3344, 112, 151004}, {3456, 36, 149384},
                        {3492, 48, 151368}});
    // The paddings take nothing from the module.
    EXPECT_EQ(tables->Bytes[2282], 0);
    EXPECT_EQ(tables->Bytes[2283], 0);
    EXPECT_EQ(tables->Bytes[2655], 0);
}

TEST(MenuModuleTablesTest, MemberChangeKeepsRecordOrderOverSourceOrder)
{
    const FBytes module = PatternModule(25604);
    const TResult<FMemberChangeTables> tables = ReadMemberChangeModuleTables(module);
    ASSERT_TRUE(tables) << tables.ErrorText();
    // In the module the block for record byte 208 (25064) comes straight after the first one,
    // which ends at 24992 + 72 = 25064. One straight copy would therefore put it at record byte
    // 72, where the block from 25132 belongs.
    ExpectBlocksCopied(*tables, {{0, 72, 24992},
                                 {72, 68, 25132},
                                 {140, 68, 25272},
                                 {208, 68, 25064},
                                 {276, 68, 25204},
                                 {344, 36, 25564},
                                 {380, 24, 25412},
                                 {404, 24, 25488},
                                 {428, 4, 25600}});
    // Bytes 72 and 208 come from further on and further back in the module.
    EXPECT_EQ(tables->Bytes[72], PatternByte(25132));
    EXPECT_EQ(tables->Bytes[208], PatternByte(25064));
}

TEST(MenuModuleTablesTest, EnterNameTableRunsToTheModuleEndAndHoldsTheWord)
{
    FBytes module = PatternModule(28572);
    // The word takes the last four bytes of the shortest module. Its bytes all differ, so a wrong
    // byte order would show.
    PutU32(module, 28568, 0x8B0A0907u);
    const TResult<FEnterNameTables> tables = ReadEnterNameModuleTables(module);
    ASSERT_TRUE(tables) << tables.ErrorText();
    // The table runs from 28352 to the module's end: 28572 - 28352 = 220 bytes. The word at 28568
    // is thus also the table's bytes 216 to 219.
    ASSERT_EQ(tables->Table.size(), 220u);
    EXPECT_EQ(tables->Table[0], PatternByte(28352));
    EXPECT_EQ(tables->Word, 0x8B0A0907u);
    EXPECT_EQ(LoadU32Le(tables->Table.data() + 216), tables->Word);

    // A longer module (a whole last sector) gives a longer table; the word stays where it is.
    module.resize(28672, 0x5A);
    const TResult<FEnterNameTables> longer = ReadEnterNameModuleTables(module);
    ASSERT_TRUE(longer) << longer.ErrorText();
    ASSERT_EQ(longer->Table.size(), 320u);
    EXPECT_EQ(longer->Table.back(), 0x5A);
    EXPECT_EQ(longer->Word, 0x8B0A0907u);
}

TEST(MenuModuleTablesTest, ShopMembersDecodeFromTheirModuleOffsets)
{
    FBytes module = PatternModule(53856);
    PutU32(module, 53652, 0xFFFFFFFBu);              // PointerX[0] = -5
    PutU32(module, 53680 + 6 * 4, 0x7FFFFFFFu);      // PointerY[6]
    // Rows hold four places of 8 bytes, X then Y. Entry 11 is 2 x 4 + 3, hence [2][3], and the
    // extra 4 bytes reach its Y.
    PutU32(module, 53100 + 11 * 8 + 4, 0xFFFFFFFFu); // GridRows[2][3].Y = -1
    PutU32(module, 53076 + 8, 40);                   // TopChoices[1].X
    PutU32(module, 53708 + 10 * 4, 0x80000000u);     // MemberBoxX[10]
    // The module stores X and Y as alternating words 8 bytes apart, while the tables keep two
    // separate arrays. Reading them as two runs of three would mix the values. 0u - (1 + i) is the
    // unsigned form of -(1 + i): for i = 2 it is 0xFFFFFFFD, read back as -3.
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        PutU32(module, 53832 + 8 * i, 100 + i);      // MoneyX[i]
        PutU32(module, 53836 + 8 * i, 0u - (1 + i)); // MoneyY[i], negative
    }
    const TResult<FShopTables> shop = ReadShopModuleTables(module);
    ASSERT_TRUE(shop) << shop.ErrorText();
    EXPECT_EQ(shop->PointerX[0], -5);
    EXPECT_EQ(shop->PointerY[6], 0x7FFFFFFF);
    EXPECT_EQ(shop->GridRows[2][3].Y, -1);
    EXPECT_EQ(shop->TopChoices[1].X, 40);
    EXPECT_EQ(shop->MemberBoxX[10], std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(shop->MoneyX, (std::array<std::int32_t, 3>{100, 101, 102}));
    EXPECT_EQ(shop->MoneyY, (std::array<std::int32_t, 3>{-1, -2, -3}));
    // Byte members, including those whose source lies before the members ahead of them.
    EXPECT_EQ(shop->TopTexts[0], PatternByte(53196));
    EXPECT_EQ(shop->BuyTexts[1], PatternByte(53205));
    EXPECT_EQ(shop->StartTexts[3], PatternByte(53275));
    EXPECT_EQ(shop->SellDecorFrames[1], PatternByte(53781));
    // This entry was not overwritten, so the expected value is read from the pattern at the offset
    // itself.
    EXPECT_EQ(shop->SellDecorY[1], LoadI32Le(module.data() + 53828));
}

TEST(MenuModuleTablesTest, GearShopMembersDecodeFromTheirModuleOffsets)
{
    FBytes module = PatternModule(73992);
    PutU32(module, 72700 + 8 * 4, 0xFFFFFF9Cu);  // PointerX[8] = -100
    PutU32(module, 72096 + 15 * 8, 0xFFFFFFFEu); // GridRows[3][3].X = -2
    // Entry 207 lies at 73240 + 414 = 73654, which is past the start of the turn table at 73648.
    // The height table has to be read on into it to reach the -10.
    PutU16(module, 73240 + 207 * 2, 0xFFF6u);    // GearHeight[207] = -10
    PutU16(module, 73792 + 2, 0x8000u);          // LampX[1]
    // Index 39 is 1 x 20 + 4 x 4 + 3, so the table is two sets of five rows of four.
    PutU16(module, 73696 + 39 * 2, 0xFEDCu);     // LampFrames[1][4][3], unsigned
    PutU16(module, 73868 + 13 * 2, 0xFFFFu);     // StatFrames[13], unsigned
    PutU16(module, 73952 + 9 * 2, 0xFFFDu);      // StatNumberPlaces[4][1] = -3
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        PutU32(module, 73060 + 8 * i, 200 + i);      // MoneyX[i]
        PutU32(module, 73064 + 8 * i, 0u - (7 + i)); // MoneyY[i], negative
    }
    const TResult<FGearShopTables> gear = ReadGearShopModuleTables(module);
    ASSERT_TRUE(gear) << gear.ErrorText();
    EXPECT_EQ(gear->PointerX[8], -100);
    EXPECT_EQ(gear->GridRows[3][3].X, -2);
    EXPECT_EQ(gear->GearHeight[207], -10);
    EXPECT_EQ(gear->LampX[1], std::numeric_limits<std::int16_t>::min());
    // A signed read would give -292 here, and -1 for the 0xFFFF in StatFrames below.
    EXPECT_EQ(gear->LampFrames[1][4][3], 0xFEDC);
    EXPECT_EQ(gear->LampFrames[0][0][0], LoadU16Le(module.data() + 73696));
    EXPECT_EQ(gear->StatFrames[13], 0xFFFF);
    EXPECT_EQ(gear->StatNumberPlaces[4][1], -3);
    EXPECT_EQ(gear->MoneyX, (std::array<std::int32_t, 3>{200, 201, 202}));
    EXPECT_EQ(gear->MoneyY, (std::array<std::int32_t, 3>{-7, -8, -9}));
    // The depth table runs into the height table's first bytes, the height table into the turn table's.
    EXPECT_EQ(gear->GearDepth[16], LoadI16Le(module.data() + 73244));
    EXPECT_EQ(gear->GearDepth[14], gear->GearHeight[0]);
    EXPECT_EQ(gear->GearTurn[0], LoadI16Le(module.data() + 73648));
    EXPECT_EQ(gear->LampY[1][5], LoadI16Le(module.data() + 73818));
    EXPECT_EQ(gear->FitDecorFrames[0], PatternByte(72972));
    EXPECT_EQ(gear->FitDecorY[3], LoadI32Le(module.data() + 73048));
    // The 20 bytes from 73972 end at 73992, exactly the module's minimum length, so the last pass
    // checks the module's final byte.
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(gear->GearPilots[i], PatternByte(73972 + i)) << "pilot " << i;
}

TEST(MenuModuleTablesTest, ImageWordsAndHalvesAreSignedAndZeroPastTheEnd)
{
    // Ten bytes leave room for two whole words and half of a third, which puts a partly covered
    // word within reach of the test.
    FMenuTableImage<10> image;
    image.Bytes = {0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80, 0x01, 0x80};
    EXPECT_EQ(image.Word(0), -2);
    EXPECT_EQ(image.Word(1), static_cast<std::int32_t>(0x80001234u));
    // Word takes an index of words, whereas Half takes an offset in bytes: Word(1) starts at byte
    // 4, and so does Half(4).
    EXPECT_EQ(image.Word(2), 0); // bytes 8 to 11 do not all lie inside
    EXPECT_EQ(image.Half(0), -2);
    EXPECT_EQ(image.Half(4), 0x1234);
    EXPECT_EQ(image.Half(8), -32767);
    EXPECT_EQ(image.Half(9), 0);
    // The offset plus 2 wraps round to 1 here, so a bounds check written as that sum would let the
    // read through.
    EXPECT_EQ(image.Half(std::size_t(-1)), 0);
    EXPECT_EQ(image.Byte(9), 0x80);
    EXPECT_EQ(image.Byte(10), 0);
}

} // namespace
} // namespace Varnoth
