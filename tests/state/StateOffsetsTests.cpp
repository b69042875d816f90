// Where every accessor of the game state reads and writes, in one table. The offsets are written here as
// numbers, independent of the library's constants, and count from the header's first byte; a block
// offset is the record offset less 5. A subsystem that adds an accessor adds its row here.
//
// Rows of the block: reading a record whose every byte differs gives the bytes at the row's places, in
// order, little-endian; writing into a zero record changes those bytes and no other. Rows of the members
// after the block name the member that a layout number stands for: the number is the library's, the
// write reaches that member alone and leaves the block as it was.

#include "core/state/GameRecord.h"
#include "core/state/StateLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

// One run of bytes in the record. A row lists several when its value is split, and their order is
// the order of the value's bytes, lowest first.
struct FPlace
{
    std::uint32_t Offset = 0;
    std::uint32_t Width = 0;
};

// One accessor as a row of the table. Each value travels as one std::uint64_t, so the widths of a
// row's places may add up to 8 bytes at most. The tests choose rows by what is set: a missing Read
// or Write skips that half, and LayoutNumber moves the row from the two block tests to the last
// one.
struct FStateFieldRow
{
    using FRead = std::function<std::uint64_t(const FGameRecord&)>;
    using FWrite = std::function<void(FGameRecord&, std::uint64_t)>;

    // Block rows leave out the last argument and get no layout number. A row passes {} for a
    // missing accessor, which makes an empty std::function that tests as false.
    FStateFieldRow(std::string_view name, std::vector<FPlace> places, FRead read, FWrite write,
                   std::optional<std::uint32_t> layoutNumber = std::nullopt)
        : Name(name), Places(std::move(places)), Read(std::move(read)), Write(std::move(write)),
          LayoutNumber(layoutNumber)
    {
    }

    // A view of a string literal, so it stays valid when the rows are copied or the table is gone.
    // Names must be unique, because the last test tells the rows apart by them.
    std::string_view Name;
    std::vector<FPlace> Places;
    FRead Read;                                // none: the row has no reader
    FWrite Write;                              // none: the row has no writer
    std::optional<std::uint32_t> LayoutNumber; // members after the block
};

// Takes 16-bit word i of the value, counted from the low end: Word(0xB2A79C91, 1) is 0xB2A7. The
// index must stay within 0 to 3, as a shift by 64 or more is undefined.
std::uint16_t Word(std::uint64_t v, int i)
{
    return static_cast<std::uint16_t>(v >> (16 * i));
}
// Takes byte i from the low end: Byte(0xB2A79C91, 1) is 0x9C. The index must stay within 0 to 7.
std::uint8_t Byte(std::uint64_t v, int i)
{
    return static_cast<std::uint8_t>(v >> (8 * i));
}
// Undoes Word: element 0 goes to the low 16 bits, and bits above the last element stay 0. It holds
// four words at most. The two overloads are chosen by the array's element type, which sets the
// step of the shift.
template <std::size_t N> std::uint64_t Pack(const std::array<std::uint16_t, N>& words)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < N; ++i)
        v |= std::uint64_t{words[i]} << (16 * i);
    return v;
}
// The byte form, for eight elements at most. {0x91, 0x9C, 0xA7} gives 0xA79C91.
template <std::size_t N> std::uint64_t Pack(const std::array<std::uint8_t, N>& bytes)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < N; ++i)
        v |= std::uint64_t{bytes[i]} << (8 * i);
    return v;
}

// Builds a new table on each call. Indexed accessors get rows at several indices, so that both the
// start and the stride are pinned: the character byte goes from 785 for 0 to 1277 for 3, a stride
// of 164, and 785 + 50 * 164 gives the 8985 of the third row. Readers that use * take the result
// without a test, so such a row needs an index that the accessor accepts. Rows may overlap, since
// each is tried on its own record: flag word 8891 covers flag bytes 5 and 6 and also the first two
// gear ammunition stocks.
std::vector<FStateFieldRow> StateFieldRows()
{
    using R = const FGameRecord&;
    using W = FGameRecord&;
    using V = std::uint64_t;
    // Stock readers turn an empty result into 0 with value_or. That cannot pass for a good read:
    // the patterned record holds 50 at 8843, the place of item stock 0, and non-zero bytes at the
    // other stock places too.
    return {
        {"resume kind",
         {{0, 1}},
         [](R r) -> V { return GetResumeKind(r.State); },
         [](W r, V v) { SetResumeKind(r.State, Byte(v, 0)); }},
        {"header word",
         {{2, 2}},
         [](R r) -> V { return GetHeaderWord(r.State); },
         [](W r, V v) { SetHeaderWord(r.State, Word(v, 0)); }},
        {"header byte",
         {{4, 1}},
         [](R r) -> V { return GetHeaderByte(r.State); },
         [](W r, V v) { SetHeaderByte(r.State, Byte(v, 0)); }},

        {"character byte of 0",
         {{785, 1}},
         [](R r) -> V { return *GetCharacterByte(r.State, 0); },
         [](W r, V v) { EXPECT_TRUE(SetCharacterByte(r.State, 0, Byte(v, 0))); }},
        {"character byte of 3",
         {{1277, 1}},
         [](R r) -> V { return *GetCharacterByte(r.State, 3); },
         [](W r, V v) { EXPECT_TRUE(SetCharacterByte(r.State, 3, Byte(v, 0))); }},
        {"character byte of 50",
         {{8985, 1}},
         [](R r) -> V { return *GetCharacterByte(r.State, 50); },
         [](W r, V v) { EXPECT_TRUE(SetCharacterByte(r.State, 50, Byte(v, 0))); }},
        {"character word 0 of 0",
         {{701, 2}},
         [](R r) -> V { return GetCharacterWord(r.State, 0, 0); },
         [](W r, V v) { SetCharacterWord(r.State, 0, 0, Word(v, 0)); }},
        {"character word 5 of 3",
         {{1203, 2}},
         [](R r) -> V { return GetCharacterWord(r.State, 3, 5); },
         [](W r, V v) { SetCharacterWord(r.State, 3, 5, Word(v, 0)); }},
        {"character word 255 of 10",
         {{2851, 2}},
         [](R r) -> V { return GetCharacterWord(r.State, 10, 255); },
         [](W r, V v) { SetCharacterWord(r.State, 10, 255, Word(v, 0)); }},
        {"character byte 119 of 3",
         {{1236, 1}},
         [](R r) -> V { return GetCharacterByte119(r.State, 3); },
         {}},
        {"character byte 120 of 3",
         {{1237, 1}},
         [](R r) -> V { return GetCharacterByte120(r.State, 3); },
         [](W r, V v) { SetCharacterByte120(r.State, 3, Byte(v, 0)); }},
        {"party record flags of 4",
         {{5983, 2}},
         [](R r) -> V { return *GetPartyRecordFlags(r.State, 4); },
         [](W r, V v) { EXPECT_TRUE(SetPartyRecordFlags(r.State, 4, Word(v, 0))); }},
        {"party record flags of 10",
         {{6175, 2}},
         [](R r) -> V { return *GetPartyRecordFlags(r.State, 10); },
         [](W r, V v) { EXPECT_TRUE(SetPartyRecordFlags(r.State, 10, Word(v, 0))); }},
        {"gear current of 7",
         {{3673, 4}},
         [](R r) -> V { return *GetGearCurrent(r.State, 7); },
         [](W r, V v) { EXPECT_TRUE(SetGearCurrent(r.State, 7, static_cast<std::uint32_t>(v))); }},
        {"gear maximum of 19", {{5645, 4}}, [](R r) -> V { return *GetGearMaximum(r.State, 19); }, {}},
        {"gold",
         {{6441, 4}},
         [](R r) -> V { return GetGold(r.State); },
         [](W r, V v) { SetGold(r.State, static_cast<std::uint32_t>(v)); }},
        {"state word 0",
         {{6453, 2}},
         [](R r) -> V { return GetStateWord(r.State, 0); },
         [](W r, V v) { SetStateWord(r.State, 0, Word(v, 0)); }},
        {"state word 1",
         {{6455, 2}},
         [](R r) -> V { return GetStateWord(r.State, 1); },
         [](W r, V v) { SetStateWord(r.State, 1, Word(v, 0)); }},
        {"state word 511",
         {{7475, 2}},
         [](R r) -> V { return GetStateWord(r.State, 511); },
         [](W r, V v) { SetStateWord(r.State, 511, Word(v, 0)); }},
        {"state word -1",
         {{6451, 2}},
         [](R r) -> V { return GetStateWord(r.State, -1); },
         [](W r, V v) { SetStateWord(r.State, -1, Word(v, 0)); }},
        {"state byte 6617", {{6617, 1}}, [](R r) -> V { return GetStateByte6617(r.State); }, {}},
        {"state quad 6193",
         {{6193, 8}},
         [](R r) -> V { return Pack(GetStateQuad6193(r.State)); },
         [](W r, V v) {
             // Word 0 of the value goes to the lowest address, 6193, and word 3 to 6199, the same
             // order in which Pack joins them for the reader.
             SetStateQuad6193(r.State, {Word(v, 0), Word(v, 1), Word(v, 2), Word(v, 3)});
         }},
        {"state word 6201",
         {{6201, 2}},
         [](R r) -> V { return GetStateWord6201(r.State); },
         [](W r, V v) { SetStateWord6201(r.State, Word(v, 0)); }},
        {"state pair 6217",
         {{6217, 2}, {6219, 2}},
         [](R r) -> V { return Pack(GetStatePair6217(r.State)); },
         {}},
        {"state pair 6227",
         {{6227, 2}, {6231, 2}},
         [](R r) -> V { return Pack(GetStatePair6227(r.State)); },
         {}},
        {"member mask A",
         {{7477, 2}},
         [](R r) -> V { return GetMemberMaskA(r.State); },
         [](W r, V v) { SetMemberMaskA(r.State, Word(v, 0)); }},
        {"member mask B",
         {{7479, 2}},
         [](R r) -> V { return GetMemberMaskB(r.State); },
         [](W r, V v) { SetMemberMaskB(r.State, Word(v, 0)); }},
        {"member mask C",
         {{8989, 2}},
         [](R r) -> V { return GetMemberMaskC(r.State); },
         [](W r, V v) { SetMemberMaskC(r.State, Word(v, 0)); }},
        {"party slots",
         {{7481, 3}},
         [](R r) -> V { return Pack(GetPartySlots(r.State)); },
         [](W r, V v) {
             // Three bytes only, at 7481 to 7483. The write test then shows that the byte at 7484
             // stays 0.
             SetPartySlots(r.State, {Byte(v, 0), Byte(v, 1), Byte(v, 2)});
         }},
        {"flag byte 0",
         {{8886, 1}},
         [](R r) -> V { return GetStateFlagByte(r.State, 0); },
         [](W r, V v) { SetStateFlagByte(r.State, 0, Byte(v, 0)); }},
        {"flag byte 6",
         {{8892, 1}},
         [](R r) -> V { return GetStateFlagByte(r.State, 6); },
         [](W r, V v) { SetStateFlagByte(r.State, 6, Byte(v, 0)); }},
        {"flag word 8891",
         {{8891, 2}},
         [](R r) -> V { return GetFlags8891(r.State); },
         [](W r, V v) { SetFlags8891(r.State, Word(v, 0)); }},
        {"item stock 0",
         {{8843, 1}},
         [](R r) -> V { return GetItemStock(r.State, 0).value_or(0); },
         [](W r, V v) { SetItemStock(r.State, 0, Byte(v, 0)); }},
        {"item stock 50",
         {{8893, 1}},
         [](R r) -> V { return GetItemStock(r.State, 50).value_or(0); },
         [](W r, V v) { SetItemStock(r.State, 50, Byte(v, 0)); }},
        {"item stock 97",
         {{8940, 1}},
         [](R r) -> V { return GetItemStock(r.State, 97).value_or(0); },
         [](W r, V v) { SetItemStock(r.State, 97, Byte(v, 0)); }},
        {"item stock 209",
         {{9052, 1}},
         [](R r) -> V { return GetItemStock(r.State, 209).value_or(0); },
         [](W r, V v) { SetItemStock(r.State, 209, Byte(v, 0)); }},
        {"gear ammunition stock 50",
         {{8941, 1}},
         [](R r) -> V { return GetGearAmmunitionStock(r.State, 50).value_or(0); },
         [](W r, V v) { SetGearAmmunitionStock(r.State, 50, Byte(v, 0)); }},
        {"gear ammunition stock 97",
         {{8988, 1}},
         [](R r) -> V { return GetGearAmmunitionStock(r.State, 97).value_or(0); },
         [](W r, V v) { SetGearAmmunitionStock(r.State, 97, Byte(v, 0)); }},
        {"gear ammunition stock 161",
         {{9052, 1}},
         [](R r) -> V { return GetGearAmmunitionStock(r.State, 161).value_or(0); },
         [](W r, V v) { SetGearAmmunitionStock(r.State, 161, Byte(v, 0)); }},
        {"location map",
         {{8991, 2}},
         [](R r) -> V { return GetLocationMap(r.State); },
         [](W r, V v) { SetLocationMap(r.State, Word(v, 0)); }},
        {"location angle", {{8993, 2}}, [](R r) -> V { return GetLocationAngle(r.State); }, {}},
        {"location param",
         {{8997, 2}},
         [](R r) -> V { return GetLocationParam(r.State); },
         [](W r, V v) { SetLocationParam(r.State, Word(v, 0)); }},
        {"location extra",
         {{8999, 2}},
         [](R r) -> V { return GetLocationExtra(r.State); },
         [](W r, V v) { SetLocationExtra(r.State, Word(v, 0)); }},
        // Its arguments come as map, b, angle, param; they lie as map, angle, b, param.
        {"location",
         {{8991, 8}},
         {},
         [](W r, V v) { SetLocation(r.State, Word(v, 0), Word(v, 2), Word(v, 1), Word(v, 3)); }},
        {"location from the field",
         {{8991, 4}, {8997, 4}},
         {},
         [](W r, V v) { SetLocationFromField(r.State, Word(v, 0), Word(v, 1), Word(v, 2), Word(v, 3)); }},
        {"arena record",
         {{9033, 8}},
         [](R r) -> V { return Pack(LoadArenaRecord(r.State)); },
         [](W r, V v)
         {
             // The braces list the bytes in address order, 9033 to 9040, so the request that
             // starts at 9041 must stay untouched by this write.
             StoreArenaRecord(r.State, {Byte(v, 0), Byte(v, 1), Byte(v, 2), Byte(v, 3), Byte(v, 4),
                                        Byte(v, 5), Byte(v, 6), Byte(v, 7)});
         }},
        {"arena request",
         {{9041, 4}},
         [](R r) -> V { return GetArenaRequest(r.State); },
         [](W r, V v) { SetArenaRequest(r.State, static_cast<std::uint32_t>(v)); }},

        {"tick counter",
         {{9088, 4}},
         [](R r) -> V { return static_cast<std::uint32_t>(r.TickCounter); },
         [](W r, V v) { r.TickCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); },
         StateLayout::RecordTickCounter},
        {"text mode",
         {{9092, 1}},
         [](R r) -> V { return r.TextMode; },
         [](W r, V v) { r.TextMode = Byte(v, 0); },
         StateLayout::RecordTextMode},
        {"party order",
         {{9128, 4}},
         [](R r) -> V {
             // The three members fill bits 0 to 23 and the count bits 24 to 31. The cast to a byte
             // comes before the widening, so that the count cannot spill into higher bits whatever
             // its sign.
             return Pack(r.PartyOrder.Members) |
                    (std::uint64_t{static_cast<std::uint8_t>(r.PartyOrder.Count)} << 24);
         },
         [](W r, V v)
         {
             // For the test value 0xB2A79C91 the members become 0x91, 0x9C and 0xA7.
             r.PartyOrder.Members = {Byte(v, 0), Byte(v, 1), Byte(v, 2)};
             // The count takes the top byte, 0xB2 in the test, which only has to survive the round
             // trip and need not be a sensible count.
             r.PartyOrder.Count = Byte(v, 3);
         },
         StateLayout::RecordPartyOrder},
        {"text-code option A",
         {{9136, 1}},
         [](R r) -> V { return r.TextCodeOptions.A; },
         [](W r, V v) { r.TextCodeOptions.A = Byte(v, 0); },
         StateLayout::RecordTextCodeOptions},
        {"text-code option B",
         {{9137, 1}},
         [](R r) -> V { return r.TextCodeOptions.B; },
         [](W r, V v) { r.TextCodeOptions.B = Byte(v, 0); },
         StateLayout::RecordTextCodeOptions + 1},
        {"text-code option C",
         {{9138, 1}},
         [](R r) -> V { return r.TextCodeOptions.C; },
         [](W r, V v) { r.TextCodeOptions.C = Byte(v, 0); },
         StateLayout::RecordTextCodeOptions + 2},
        {"text-code option D",
         {{9139, 1}},
         [](R r) -> V { return r.TextCodeOptions.D; },
         [](W r, V v) { r.TextCodeOptions.D = Byte(v, 0); },
         StateLayout::RecordTextCodeOptions + 3},
    };
}

// Adds up the bytes that the row covers, without the gaps between places: the location from the
// field is 4 + 4 = 8, though it spans 8991 to 9000 and skips 8995 and 8996.
std::uint32_t WidthOf(const FStateFieldRow& row)
{
    std::uint32_t width = 0;
    for (const FPlace& place : row.Places)
        width += place.Width;
    return width;
}

// A value with a different non-zero byte in each place of the row.
std::uint64_t DistinctValue(std::uint32_t width)
{
    // Byte i is 0x91 + 0x0B * i, so width 4 gives 0xB2A79C91. At the largest width, 8, the last
    // byte is 0xDE, still inside a byte, so no carry reaches a neighbour. The top bit of a 32-bit
    // value is set, which is why the tick counter's reader goes through std::uint32_t: a negative
    // std::int32_t widened directly would fill the upper half with ones.
    std::uint64_t v = 0;
    for (std::uint32_t i = 0; i < width; ++i)
        v |= std::uint64_t{0x91 + 0x0B * i} << (8 * i);
    return v;
}

// Fills the record's bytes only; the members after it keep their defaults, so this record serves
// the block rows alone.
FGameRecord PatternedRecord()
{
    FGameRecord record;
    // A view into the record, so writing through it changes the state that is returned.
    const FMutableByteSpan bytes = record.State.Record();
    // Since 13 is odd, the 256 places that share one value of i / 256 all hold different bytes.
    // The i / 256 term makes places 256 apart differ by one: index 0 holds 1 and index 256 holds
    // 2. Without it the pattern would repeat every 256 bytes and hide an offset wrong by that
    // much.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 256 + 1);
    return record;
}

// Pins the sizes that the table relies on: 5 header bytes and 9048 block bytes make 9053, so the
// last byte is 9052 in the record and 9047 in the block.
TEST(StateOffsetsTest, BlockOffsetsAreRecordOffsetsLessTheHeader)
{
    EXPECT_EQ(StateLayout::RecordBytes, 9053u);
    EXPECT_EQ(StateLayout::FromBlockOffset(0), 5u);
    EXPECT_EQ(StateLayout::ToBlockOffset(9052), 9047u);
    const FGameState state;
    EXPECT_EQ(state.Record().size(), 9053u);
    EXPECT_EQ(state.Block().size(), 9048u);
    // Both views must look at the same storage, the block starting five bytes in; a separate copy
    // would fail here.
    EXPECT_EQ(state.Block().data(), state.Record().data() + 5);
}

// The two stock tables run to the record's end: a number past either bound reads none and writes nothing.
TEST(StateOffsetsTest, TheStockTablesEndAtTheRecordsEnd)
{
    EXPECT_EQ(StateLayout::ItemStock, 8843u);
    EXPECT_EQ(StateLayout::GearAmmunitionStock, 8891u);
    // The bounds follow from the record's end: 9053 - 8843 = 210 and 9053 - 8891 = 162. The tables
    // overlap, so item stock 48 and gear ammunition stock 0 are the same byte, 8891.
    EXPECT_EQ(StateLayout::ItemStock + StateLayout::ItemStockBound, StateLayout::RecordBytes);
    EXPECT_EQ(StateLayout::GearAmmunitionStock + StateLayout::GearAmmunitionStockBound, StateLayout::RecordBytes);
    FGameState state;
    // The first number past the end. The last valid ones, 209 and 161, both lie at 9052 and have
    // rows in the table.
    EXPECT_EQ(GetItemStock(state, 210), std::nullopt);
    EXPECT_EQ(GetGearAmmunitionStock(state, 162), std::nullopt);
    EXPECT_FALSE(SetItemStock(state, 210, 1));
    EXPECT_FALSE(SetGearAmmunitionStock(state, 162, 1));
    // A refused write must leave the state equal to a new one, beyond returning false.
    EXPECT_EQ(state, FGameState{});
}

TEST(StateOffsetsTest, EveryAccessorReadsItsOwnBytes)
{
    const FGameRecord patterned = PatternedRecord();
    const FByteSpan bytes = patterned.State.Record();
    for (const FStateFieldRow& row : StateFieldRows())
    {
        // Members after the block lie outside State.Record(), so their offsets cannot index these
        // bytes.
        if (!row.Read || row.LayoutNumber)
            continue;
        // Builds the value from raw bytes, apart from the accessor. For the header word, bytes 2
        // and 3 hold 0x1B and 0x28, so 0x281B is expected. The shift runs on from one place to the
        // next, which joins split values without a gap.
        std::uint64_t expected = 0;
        std::uint32_t shift = 0;
        for (const FPlace& place : row.Places)
            for (std::uint32_t i = 0; i < place.Width; ++i, shift += 8)
            {
                // Stops the test before a place past the record is read.
                ASSERT_LT(place.Offset + i, bytes.size()) << row.Name;
                expected |= std::uint64_t{bytes[place.Offset + i]} << shift;
            }
        EXPECT_EQ(row.Read(patterned), expected) << row.Name;
    }
}

TEST(StateOffsetsTest, EveryAccessorWritesItsOwnBytesAndNoOther)
{
    for (const FStateFieldRow& row : StateFieldRows())
    {
        if (!row.Write || row.LayoutNumber)
            continue;
        // A new zero record for each row, so that bytes written by an earlier row cannot hide or
        // cause a difference.
        FGameRecord record;
        const std::uint64_t value = DistinctValue(WidthOf(row));
        row.Write(record, value);
        // Starts as zeros and gets just the row's bytes, so the comparison below finds stray
        // writes as well as missing ones. A block row's places must lie inside these RecordBytes
        // bytes.
        FBytes expected(StateLayout::RecordBytes, 0);
        std::uint32_t shift = 0;
        for (const FPlace& place : row.Places)
            for (std::uint32_t i = 0; i < place.Width; ++i, shift += 8)
                expected[place.Offset + i] = static_cast<std::uint8_t>(value >> shift);
        const FByteSpan written = record.State.Record();
        EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin())) << row.Name;
        if (row.Read)
        {
            // Reader and writer must also agree with each other, which matters for split values.
            EXPECT_EQ(row.Read(record), value) << row.Name;
        }
    }
}

// These members have no bytes in the record's view, so the test compares the layout number with
// the row's offset and then checks the member by writing and reading it. The place's width just
// sets how many bytes of the value are used.
TEST(StateOffsetsTest, LayoutNumbersAfterTheBlockNameTheirMembers)
{
    for (const FStateFieldRow& row : StateFieldRows())
    {
        if (!row.LayoutNumber)
            continue;
        // A layout number names a single starting offset, so a split row would have no meaning
        // here.
        ASSERT_EQ(row.Places.size(), 1u) << row.Name;
        EXPECT_GE(row.Places[0].Offset, StateLayout::RecordBytes) << row.Name;
        EXPECT_EQ(*row.LayoutNumber, row.Places[0].Offset) << row.Name;
        FGameRecord record;
        const std::uint64_t value = DistinctValue(WidthOf(row));
        // Rows with a layout number need both accessors: calling an empty std::function throws.
        row.Write(record, value);
        EXPECT_EQ(row.Read(record), value) << row.Name;
        EXPECT_EQ(record.State, FGameState()) << row.Name;
        // Shows that the write did something and that the record's comparison covers this member.
        EXPECT_NE(record, FGameRecord()) << row.Name;
        // No other row's member moved.
        for (const FStateFieldRow& other : StateFieldRows())
        {
            // The row itself is left out by name. The four text-code options share one struct, so
            // this also shows that each switch moves alone.
            if (other.LayoutNumber && other.Name != row.Name)
            {
                // Relies on each of these members reading as 0 in a new record; a member with
                // another default would fail for every other row.
                EXPECT_EQ(other.Read(record), 0u) << row.Name << " moved " << other.Name;
            }
        }
    }
}

} // namespace
} // namespace Varnoth
