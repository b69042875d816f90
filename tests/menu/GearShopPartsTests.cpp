/*
 * Drives one gear shop menu through single calls and checks what each returns or leaves behind. A
 * test writes part records into the bench's data, opens the shop with OpenShop, sets gear bytes,
 * list entries and earlier ratings by hand, then calls one method. Results are read back from the
 * return value, from the screen's cells, packets and flags, or from the gear bytes in the game
 * state. Menu and bench share those records, so the order matters: gear slots are written after
 * opening, and the gear is refreshed before its ratings are taken as a baseline for a comparison.
 */
#include "core/menu/GearShopMenu.h"

#include "core/base/Bytes.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuData.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "tests/support/menu/GearShopFixtures.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

constexpr std::uint8_t Armor = GearPartType::Armor;
constexpr std::uint8_t Frame = GearPartType::Frame;
constexpr std::uint8_t Engine = GearPartType::Engine;
constexpr std::uint8_t Part = GearPartType::Part;
constexpr std::uint8_t Weapon = GearPartType::Weapon;

// Strides of the gear part table and the gear weapon table, used to reach a byte inside a numbered
// record. They must match the record sizes that the catalogue test expects from GetPartRecord, 28
// and 20.
constexpr std::size_t DRecordBytes = 28;
constexpr std::size_t WeaponRecordBytes = 20;

FGearShopMenu& OpenShop(FGearShopBench& bench)
{
    // Opening is followed by three steps before the menu is handed out, so every test that uses
    // this helper starts from the same point. Part prices and masks are mostly set before this
    // call, gear slots after it.
    FGearShopMenu& menu = bench.Open();
    bench.Steps(3);
    return menu;
}

// A gear part whose effect adds `tag` to its gear's byte 86 (effect kind 10), so that the first rating
// shows which slots hold it.
void SetTaggedPart(FGearShopBench& bench, std::uint8_t number, std::uint16_t partClass, std::uint8_t rank,
                   std::uint8_t tag)
{
    // Price 0 and a mask with all 32 bits leave class and rank as the values that decide where the
    // part goes. For part 11 the effect bytes below land at 28 x 11 + 21 = 329 and at 330.
    bench.SetPart(Part, {number, 0, 0xFFFFFFFF, partClass, rank});
    FBytes& d = bench.Art.Data.GearParts.D;
    d[DRecordBytes * number + 21] = 10;
    d[DRecordBytes * number + 22] = tag;
}

// A gear weapon of a class whose byte 14 becomes gear byte 18 (or 26, 34) when it is fitted.
void SetRatedWeapon(FGearShopBench& bench, std::uint8_t number, std::uint8_t weaponClass, std::uint8_t value)
{
    bench.SetPart(Weapon, {number, 0, 0xFFFFFFFF, weaponClass, 0});
    // Weapon 60 has its value at 20 x 60 + 14 = 1,214. The price is 0 and the mask names every
    // gear, so the class and this byte are what tell two rated weapons apart.
    bench.Art.Data.GameDataFile43[WeaponRecordBytes * number + 14] = value;
}

// A message table of these texts put in as screen text `n` of the menu data.
void SetScreenTexts(FMenuData& data, std::size_t n, const std::vector<std::string>& texts)
{
    // The bytes go into the menu data first and are parsed from there, so the table is built from
    // the stored bytes and not from a temporary. Both entries of number n have to be replaced
    // together, or the table would no longer belong to its bytes.
    data.ScreenTextBytes[n] = MakeMenuFixtureMessageTable(texts);
    TResult<FMessageTable> table = FMessageTable::Parse(data.ScreenTextBytes[n]);
    if (!table)
        throw std::runtime_error("a screen text table did not parse");
    data.ScreenTexts[n] = std::move(*table);
}

// Builds a table in which a name's place in the list is its message number. Callers therefore put
// empty strings in front of a name to give it the number they want.
FBytes NamesTable(const std::vector<std::string>& names)
{
    std::vector<FEncodedMessage> messages;
    for (const std::string& name : names)
        messages.push_back(*EncodeMessageWithSize(name));
    return *MakeMessageTable(messages);
}

// The game text: gear part names in table 50, gear weapon names in 51, and the character table whose
// codes 16-25 are the digits and 195 the blank.
FMessageTableSet GearTextTables()
{
    // Starts from the test name tables and replaces or adds those that the gear shop reads. The
    // list is grown to 52 entries before tables 50 and 51 are assigned, because both must exist by
    // then.
    std::vector<FBytes> tables = MakeTestNameTableList(0);
    FBytes characters;
    for (std::uint16_t index = 0; index < 200; ++index)
    {
        // Filler for codes that the tests do not draw. Each code takes two bytes, so the pair for
        // code 16 starts at byte 32 and the whole table is 400 bytes long.
        FShiftJisPair pair{0xFE, static_cast<std::uint8_t>(index % 48)};
        // Code 16 gives '0', code 25 gives '9', and any other code a space. The space is only
        // turned into a glyph for the blank code, as the next condition leaves the filler in place
        // elsewhere.
        const char character = index >= 16 && index <= 25 ? static_cast<char>('0' + index - 16) : ' ';
        if ((index >= 16 && index <= 25) || index == PriceBlankCode)
            if (const std::optional<FGlyphCode> glyph = CharacterToGlyphCode(character))
                pair = {glyph->Lead, glyph->Code};
        characters.push_back(pair.First);
        characters.push_back(pair.Second);
    }
    tables[FMessageTableSet::NameCharacterTable] = std::move(characters);
    tables.resize(52, NamesTable({""}));
    // Sixteen empty names give the numbers 0 to 15, so "Booster" becomes gear part 7. The weapons
    // get 64 names in the same way, with "Arm Cannon" as number 60.
    std::vector<std::string> parts(16, "");
    parts[7] = "Booster";
    std::vector<std::string> weapons(64, "");
    weapons[60] = "Arm Cannon";
    tables[50] = NamesTable(parts);
    tables[51] = NamesTable(weapons);
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(BuildNameTableSet(tables));
    if (!set)
        throw std::runtime_error("the gear text tables did not parse: " + std::string(set.ErrorText()));
    return std::move(*set);
}

std::string TextOf(FByteSpan message)
{
    return DecodeMessageText(message);
}

// Reads the first vertex only, so a test that compares this colour says nothing about the other
// corners of the packet.
std::array<int, 3> ColourOf(const FGpuPacket& packet)
{
    return {packet.Vertices[0].Red, packet.Vertices[0].Green, packet.Vertices[0].Blue};
}

// The digits a number list shows (the picture art's digit frames lie at u = 8 d) and their x places.
std::vector<int> DigitsOf(const std::vector<FGpuPacket>& list)
{
    // The division recovers the digit from the texture column: u = 24 is digit 3. The order is
    // that of the packets, so a list that reads 2, 3, 4 was also emitted from left to right.
    std::vector<int> digits;
    for (const FGpuPacket& packet : list)
        digits.push_back(packet.Vertices[0].U / 8);
    return digits;
}
// The x of each packet's first vertex, in the same order as DigitsOf, so the two results can be
// read side by side.
std::vector<int> PlacesOf(const std::vector<FGpuPacket>& list)
{
    std::vector<int> places;
    for (const FGpuPacket& packet : list)
        places.push_back(packet.Vertices[0].X);
    return places;
}

// Where the fixture's sheet takes frame F's texels: 8 x 8 cells, 32 to a line of its page.
std::array<int, 2> FixtureFrameTexels(std::int32_t frame)
{
    return {frame % 32 * 8, frame / 32 * 8};
}
std::array<int, 2> TexelsOf(const FGpuPacket& packet)
{
    return {packet.Vertices[0].U, packet.Vertices[0].V};
}
// The bench's sheet keeps the fixture's frame: one part at those texels.
void ExpectFixtureFrame(const FMenuData& data, std::int32_t frame)
{
    // An ASSERT returns from this helper alone, not from the test that called it. It still guards
    // the read of parts[0] below. Tests call this before they compare a packet's texels with
    // FixtureFrameTexels, so that a changed sheet shows up as such.
    const std::span<const FSheetPart> parts = data.Sheet.GetFrameParts(frame);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ((std::array<int, 2>{parts[0].U, parts[0].V}), FixtureFrameTexels(frame));
}

// A cell counts as bright when the first vertex of its A packet has the neutral red value. Green,
// blue and the other vertices are not looked at.
bool IsBright(const FMenuTextCell& cell)
{
    return cell.A.Vertices[0].Red == MenuNeutralShade;
}

// The word at offset 4 of a character's party record. A read that fails gives 0, which the refresh
// test would notice because it expects nonzero words.
std::uint16_t PartyWord(const FGameState& state, std::uint32_t character)
{
    return ReadU16Le(state.Record(),
                     StateLayout::PartyRecords + StateLayout::PartyRecordBytes * character + 4)
        .value_or(0);
}
void SetPartyWord(FGameState& state, std::uint32_t character, std::uint16_t value)
{
    // The result of the write is dropped here. The refresh test reads the words back through
    // PartyWord and expects 0xFFFF for characters it left alone, so a write that did not land
    // would fail there.
    static_cast<void>(WriteU16Le(
        state.Record(), StateLayout::PartyRecords + StateLayout::PartyRecordBytes * character + 4, value));
}

// Byte of the state record whose bit 0x10 makes character 10 the pilot of gear 9. The tests set
// the bit with an OR and leave the byte's other bits as they are.
constexpr std::size_t PilotSwitchByte = 8892;

} // namespace

// --- The catalogue --------------------------------------------------------------------------------------

TEST(GearShopPartsCatalogue, RecordsPricesAndMasksOfEveryType)
{
    FGearShopBench bench;
    // The values include edges on purpose: 65,535 is the largest price that 16 bits hold, and the
    // engine's mask has only bit 31 set, which a signed or narrower read would spoil.
    bench.SetPart(Armor, {5, 301, 0x00000005});
    bench.SetPart(Frame, {6, 1200, 0x00000002});
    bench.SetPart(Engine, {7, 65535, 0x80000000});
    bench.SetPart(Part, {8, 80, 0x12345678});
    bench.SetPart(Weapon, {60, 2500, 0x0000000F});
    FGearShopMenu& menu = OpenShop(bench);

    struct FCase
    {
        // Size is the length of the whole record of a type, so each case also pins the stride by
        // which the number is multiplied.
        std::uint8_t Type;
        std::uint8_t Number;
        std::size_t Size;
        std::uint32_t Price;
        std::uint32_t Mask;
    };
    const std::array<FCase, 5> cases{{
        {Armor, 5, 20, 301, 0x00000005},
        {Frame, 6, 24, 1200, 0x00000002},
        {Engine, 7, 16, 65535, 0x80000000},
        {Part, 8, 28, 80, 0x12345678},
        {Weapon, 60, 20, 2500, 0x0000000F},
    }};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(menu.GetPartRecord(c.Number, c.Type).size(), c.Size);
        EXPECT_EQ(menu.GetPartPrice(c.Number, c.Type), c.Price);
        EXPECT_EQ(menu.GetPartGearMask(c.Number, c.Type), c.Mask);
        // The tables hold 64 records: one past them is an empty record, price and mask 0.
        EXPECT_TRUE(menu.GetPartRecord(64, c.Type).empty());
        // Number 64 is the first past the tables and 255 the largest that fits a byte. Both must
        // give 0 for every type rather than bytes from beyond the table.
        EXPECT_EQ(menu.GetPartPrice(64, c.Type), 0u);
        EXPECT_EQ(menu.GetPartGearMask(255, c.Type), 0u);
    }
    // Count is one past the real types. A type without a table gives an empty record, and its
    // price follows from that as 0.
    EXPECT_TRUE(menu.GetPartRecord(5, GearPartType::Count).empty());
    EXPECT_EQ(menu.GetPartPrice(5, GearPartType::Count), 0u);
}

// The tables are resized after the shop has been opened and the answers change with them, so the
// menu has to look at the current table, and at its current length, on every call.
TEST(GearShopPartsCatalogue, AWeaponRecordCutByTheTableEndIsEmpty)
{
    FGearShopBench bench;
    bench.SetPart(Weapon, {9, 700, 0x3});
    FGearShopMenu& menu = OpenShop(bench);
    // A table of 219 bytes: record 10 would end one byte past it; record 9 ends at byte 199.
    bench.Art.Data.GameDataFile43.resize(WeaponRecordBytes * 10 + 19);
    EXPECT_EQ(menu.GetPartPrice(9, Weapon), 700u);
    EXPECT_TRUE(menu.GetPartRecord(10, Weapon).empty());
    EXPECT_EQ(menu.GetPartPrice(10, Weapon), 0u);
    EXPECT_EQ(menu.GetPartGearMask(10, Weapon), 0u);
    // A table of exactly 200 bytes still holds record 9 whole.
    bench.Art.Data.GameDataFile43.resize(WeaponRecordBytes * 10);
    // Record 9 fills bytes 180 to 199, so a 200-byte table ends exactly with it. The bounds check
    // must accept an end equal to the table's size, while record 10 now has no byte at all.
    EXPECT_EQ(menu.GetPartRecord(9, Weapon).size(), WeaponRecordBytes);
    EXPECT_EQ(menu.GetPartPrice(9, Weapon), 700u);
    EXPECT_EQ(menu.GetPartGearMask(9, Weapon), 0x3u);
    EXPECT_TRUE(menu.GetPartRecord(10, Weapon).empty());
    // A table shorter than one record has no record 0.
    bench.Art.Data.GearParts.B.resize(5);
    EXPECT_TRUE(menu.GetPartRecord(0, Armor).empty());
}

TEST(GearShopPartsCatalogue, NamesFromTheScreenTextsAndTheGameText)
{
    // Declared before the bench, so it is destroyed after it: the bench's services hold a pointer
    // to this table set for the whole test.
    const FMessageTableSet tables = GearTextTables();
    FGearShopBench bench;
    // Screen texts 16, 17 and 18 name armors, frames and engines, and the part's number is the
    // message number. Each name sits at another number, so a lookup in the wrong table would not
    // find it by chance.
    SetScreenTexts(bench.Art.Data, 16, {"", "", "Iron Plate"});
    SetScreenTexts(bench.Art.Data, 17, {"", "", "", "Light Frame"});
    SetScreenTexts(bench.Art.Data, 18, {"", "Turbo"});
    bench.Harness.Services.MessageTables = &tables;
    FGearShopMenu& menu = OpenShop(bench);

    EXPECT_EQ(TextOf(menu.GetPartName(2, Armor)), "Iron Plate");
    EXPECT_EQ(TextOf(menu.GetPartName(3, Frame)), "Light Frame");
    EXPECT_EQ(TextOf(menu.GetPartName(1, Engine)), "Turbo");
    EXPECT_EQ(TextOf(menu.GetPartName(7, Part)), "Booster");
    EXPECT_EQ(TextOf(menu.GetPartName(60, Weapon)), "Arm Cannon");
    // Out of a table, a missing table or another type: no text.
    EXPECT_TRUE(menu.GetPartName(40, Armor).empty());
    EXPECT_TRUE(menu.GetPartName(3, GearPartType::Count).empty());
    // Taken away only after "Light Frame" was read from it, so the same call shows both outcomes
    // and the empty result can be put down to the missing table.
    bench.Art.Data.ScreenTexts[17].reset();
    EXPECT_TRUE(menu.GetPartName(3, Frame).empty());
    // Gear parts and gear weapons take their names from the game text instead of the screen texts,
    // so both lose them once the services have no message tables.
    menu.Services.MessageTables = nullptr;
    EXPECT_TRUE(menu.GetPartName(7, Part).empty());
    EXPECT_TRUE(menu.GetPartName(60, Weapon).empty());
}

// Gears are numbered 0 to 19, so 19 is the last with a record. 20 and 255 check the first number
// past the end and the largest a byte can hold.
TEST(GearShopPartsCatalogue, GearRecordsStopAtTheTwentiethGear)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    // Written through the bench and read through the menu, which shows that both see the same
    // bytes. The pointer comparison below shows that the mutable view is no copy either.
    bench.Gear(19)[7] = 42;
    ASSERT_EQ(menu.GearRecord(19).size(), StateLayout::GearRecordBytes);
    EXPECT_EQ(menu.GearRecord(19)[7], 42);
    EXPECT_EQ(menu.MutableGearRecord(19).data(), bench.Gear(19).data());
    EXPECT_TRUE(menu.GearRecord(20).empty());
    EXPECT_TRUE(menu.MutableGearRecord(255).empty());
    // Comes last because the menu has no game state from here on. Even gear 0 must then give an
    // empty record.
    menu.Services.GameState = nullptr;
    EXPECT_TRUE(menu.GearRecord(0).empty());
}

// --- Fitted masks -----------------------------------------------------------------------------------------

TEST(GearShopPartsFitted, EachTypeLooksInItsOwnSlots)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    // Members 0, 1 and 2 pilot gears 0, 1 and 2.
    struct FCase
    {
        // Gear is both where the number is placed and, because member n pilots gear n here, the
        // bit that is expected. The mask itself counts members.
        std::uint8_t Type;
        std::uint8_t Number;
        std::uint8_t Gear;
        std::size_t Slot;
        bool Found;
    };
    // The slots searched are +8 for armor, +2 for a frame, +3 for an engine and +9 to +11 for gear
    // parts. Gear weapons from 50 up belong in +4 to +7 and those below 50 in +12 to +15. The
    // false cases put the number in a slot of some other type.
    const std::array<FCase, 13> cases{{
        {Armor, 5, 1, 8, true},
        {Armor, 5, 1, 2, false},
        {Frame, 5, 2, 2, true},
        {Engine, 5, 0, 3, true},
        {Engine, 5, 0, 8, false},
        {Part, 5, 1, 9, true},
        {Part, 5, 1, 11, true},
        {Part, 5, 1, 12, false},
        {Weapon, 60, 2, 4, true},
        {Weapon, 60, 2, 7, true},
        {Weapon, 60, 2, 12, false},
        {Weapon, 10, 1, 12, true},
        {Weapon, 10, 1, 15, true},
    }};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int{c.Type} << " slot " << c.Slot);
        // Empties bytes 2 to 15 of all three gears before each case, which covers every slot in
        // use. Parts left by opening or by the previous case would otherwise add bits of their
        // own.
        for (std::uint8_t g = 0; g < 3; ++g)
            std::fill(bench.Gear(g).begin() + 2, bench.Gear(g).begin() + 16, std::uint8_t{0});
        bench.Gear(c.Gear)[c.Slot] = c.Number;
        // Gear 2 gives 1 << 2 = 4. The whole mask is compared, so a bit for one of the two emptied
        // gears would fail as well.
        EXPECT_EQ(menu.GetFittedMask(c.Number, c.Type), c.Found ? 1u << c.Gear : 0u);
    }
    // A weapon below 50 is not looked for in the large weapons' slots.
    bench.Gear(1)[5] = 10;
    EXPECT_EQ(menu.GetFittedMask(10, Weapon), 1u << 1);
}

TEST(GearShopPartsFitted, PartZeroAndUnservedMembersGiveNoBits)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    for (std::uint8_t g = 0; g < 3; ++g)
        bench.Gear(g)[8] = 0;
    // All three gears hold 0 in the armor slot, yet no bit is set: 0 means an empty slot and not a
    // part that could be found.
    EXPECT_EQ(menu.GetFittedMask(0, Armor), 0u);
    bench.Gear(0)[8] = 4;
    bench.Gear(2)[8] = 4;
    EXPECT_EQ(menu.GetFittedMask(4, Armor), 0b101u);
    // Gear 2 still holds armor 4. Its bit disappears because the member no longer takes part, so
    // the mask depends on availability as well as on the slots.
    menu.MemberAvailable[2] = false;
    EXPECT_EQ(menu.GetFittedMask(4, Armor), 0b001u);
}

// --- Ratings ----------------------------------------------------------------------------------------------

TEST(GearShopPartsRatings, FirstAndSecondRatingsFromTheGearBytes)
{
    // The first rating is base + (byte 86 + byte 116) x byte 60, the second the sum of the words
    // at +112 and +64. For gear 3 that is 10 + (3 + 2) x 4 = 30 and 300 + 45 = 345.
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    struct FCase
    {
        std::uint8_t Gear;
        std::uint8_t Base;
        std::uint8_t Extra;
        std::uint8_t SumA;
        std::uint8_t SumB;
        std::uint8_t Factor;
        std::uint16_t WordA;
        std::uint16_t WordB;
        std::int16_t First;
        std::int16_t Second;
    };
    // The first case has an extra of 8 on gear 0, which must be ignored: only gears 5 and 13 add
    // byte 34 and scale the sum. The last case gives (255 + 255) x 6 / 10 = 306, which needs more
    // than a byte, and a second rating of 0x8000 that reads as -32,768.
    const std::array<FCase, 6> cases{{
        {0, 7, 8, 0, 0, 0, 0, 0, 7, 0},
        // Gears 5 and 13: (7 + 8) x 6 / 10 = 9.
        {5, 7, 8, 0, 0, 0, 0, 0, 9, 0},
        {13, 7, 8, 0, 0, 0, 0, 0, 9, 0},
        {3, 10, 0, 3, 2, 4, 300, 45, 30, 345},
        // The sums wrap at 16 bits: 255 + 510 x 255 = 130,305 -> -767; 0xFFFF + 2 -> 1.
        {4, 255, 0, 255, 255, 255, 0xFFFF, 2, -767, 1},
        {13, 255, 255, 0, 0, 0, 0x8000, 0, 306, -32768},
    }};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(int{c.Gear});
        // Every input byte is written for each case because the gears live in one bench and gear
        // 13 is used twice. A value left over from its first case would enter the second.
        FMutableByteSpan g = bench.Gear(c.Gear);
        g[18] = c.Base;
        g[34] = c.Extra;
        g[86] = c.SumA;
        g[116] = c.SumB;
        g[60] = c.Factor;
        ASSERT_TRUE(WriteU16Le(g, 112, c.WordA));
        ASSERT_TRUE(WriteU16Le(g, 64, c.WordB));
        EXPECT_EQ(menu.GetGearRatings(c.Gear), (FGearRatings{c.First, c.Second}));
    }
    // A gear without a record rates 0.
    EXPECT_EQ(menu.GetGearRatings(25), (FGearRatings{0, 0}));
}

// GetGearRatings also updates the menu's pilot list. It is asked for gear 0 here, and the change
// still reaches entry 9, so a caller must not treat the call as a plain read.
TEST(GearShopPartsRatings, StateBitPutsCharacterTenIntoGearNine)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    ASSERT_EQ(menu.GearPilots[9], 9);
    static_cast<void>(menu.GetGearRatings(0));
    EXPECT_EQ(menu.GearPilots[9], 9);
    bench.Harness.Record.State.Record()[PilotSwitchByte] |= 0x10;
    static_cast<void>(menu.GetGearRatings(0));
    EXPECT_EQ(menu.GearPilots[9], 10);
}

// --- Comparing a part -------------------------------------------------------------------------------------

namespace
{

// Gear 0 (member 0) with gear parts 11, 12 and 13 in slots +9, +10 and +11 (tags 1, 2 and 4 in its byte
// 86) and an engine whose factor (gear byte 60) is 1, so that the first rating is the tags' sum.
struct FCompareBench
{
    FGearShopBench Bench;
    // Set in the constructor, once the engine record below is in place.
    FGearShopMenu* Menu = nullptr;

    FCompareBench()
    {
        // Byte 12 of engine 0, which the refresh copies to gear byte 60. With g[3] = 0 fitting
        // that engine, the tags are multiplied by 1 and reach the rating unchanged.
        Bench.Art.Data.GearParts.C[12] = 1;
        Menu = &OpenShop(Bench);
        FMutableByteSpan g = Bench.Gear(0);
        g[3] = 0;
        g[9] = 11;
        g[10] = 12;
        g[11] = 13;
    }

    // The change of the first rating that fitting `part` (tag 8) makes, the gear's bytes kept.
    FShopValueChange Compare(std::uint8_t part)
    {
        // The slots were written by hand, so the bytes derived from them are stale until this
        // refresh. Without it the baseline would describe other parts than the ones fitted.
        Menu->RefreshGearStats(0);
        const FGearRatings before = Menu->GetGearRatings(0);
        Menu->RatingsBefore[0] = before.First;
        Menu->RatingsBefore2[0] = before.Second;
        // Taken after the refresh, which changes the gear itself. From here on the bytes may not
        // differ: ComparePart has to leave the gear as it found it, whatever it tries out on the
        // way.
        const std::vector<std::uint8_t> bytes(Bench.Gear(0).begin(), Bench.Gear(0).end());
        const std::array<FShopValueChange, 2> changes = Menu->ComparePart(part, Part, 0);
        EXPECT_EQ(std::vector<std::uint8_t>(Bench.Gear(0).begin(), Bench.Gear(0).end()), bytes);
        return changes[0];
    }
};

// The change when part (tag 8) takes the slots of the given tags.
std::uint32_t ChangeForSlots(std::initializer_list<std::uint32_t> tags)
{
    // Fitted tags sum to 1 + 2 + 4 = 7. If the part takes the slots of tags 1 and 2, the sum
    // becomes 8 + 8 + 4 = 20, a change of 13, which is (8 - 1) + (8 - 2). The arithmetic is
    // unsigned, so tags must not exceed 8.
    std::uint32_t change = 0;
    for (const std::uint32_t tag : tags)
        change += 8 - tag;
    return change;
}

} // namespace

TEST(GearShopPartsCompare, GearPartSlotChoice)
{
    struct FCase
    {
        const char* Name;
        std::array<std::uint16_t, 3> FittedClasses;
        std::array<std::uint8_t, 3> FittedRanks;
        std::uint16_t NewClass;
        std::uint32_t Change;
    };
    // The rule under test: the part goes into every slot of its own class. If there is none, it
    // takes the one slot with the smallest rank, and on a tie the later slot wins, so ranks 2, 2,
    // 5 choose +10 and 7, 7, 7 choose +11. Class 0 counts as no class, even against fitted parts
    // of class 0.
    const std::array<FCase, 9> cases{{
        {"class of +9", {3, 4, 5}, {0, 0, 0}, 3, ChangeForSlots({1})},
        {"class of +9 and +10", {3, 3, 5}, {0, 0, 0}, 3, ChangeForSlots({1, 2})},
        // +11's rank is the largest: only its class match, not the smallest rank, gives it the part.
        {"class of +11 alone", {3, 4, 5}, {0, 0, 9}, 5, ChangeForSlots({4})},
        {"class of +9 and +11", {3, 4, 3}, {0, 0, 0}, 3, ChangeForSlots({1, 4})},
        {"every slot of the class", {6, 6, 6}, {0, 0, 0}, 6, ChangeForSlots({1, 2, 4})},
        {"no class: smallest rank", {3, 4, 5}, {5, 3, 4}, 9, ChangeForSlots({2})},
        {"no class: tie of +9 and +10", {3, 4, 5}, {2, 2, 5}, 9, ChangeForSlots({2})},
        {"no class: three equal ranks", {3, 4, 5}, {7, 7, 7}, 9, ChangeForSlots({4})},
        {"class 0 never matches", {0, 0, 0}, {1, 1, 1}, 0, ChangeForSlots({4})},
    }};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FCompareBench compare;
        // Replacing tag 1, 2 or 4 by 8 changes the sum by 7, 6 or 4. Every combination of these
        // gives a different total, so the amount alone tells which slots were taken.
        const std::array<std::uint8_t, 3> tags{1, 2, 4};
        for (std::size_t k = 0; k < 3; ++k)
            SetTaggedPart(compare.Bench, static_cast<std::uint8_t>(11 + k), c.FittedClasses[k],
                          c.FittedRanks[k], tags[k]);
        SetTaggedPart(compare.Bench, 20, c.NewClass, 0, 8);
        const FShopValueChange change = compare.Compare(20);
        EXPECT_EQ(change.Amount, c.Change);
        EXPECT_FALSE(change.WentDown);
    }
}

// Class 5 puts the part into +11, where tag 40 was. The sum falls from 1 + 2 + 40 = 43 to 1 + 2 +
// 8 = 11, and the result is the plain amount 32 with the direction in its own flag.
TEST(GearShopPartsCompare, ALowerRatingGoesDown)
{
    FCompareBench compare;
    SetTaggedPart(compare.Bench, 11, 3, 0, 1);
    SetTaggedPart(compare.Bench, 12, 4, 0, 2);
    SetTaggedPart(compare.Bench, 13, 5, 0, 40);
    SetTaggedPart(compare.Bench, 20, 5, 0, 8);
    const FShopValueChange change = compare.Compare(20);
    EXPECT_EQ(change, (FShopValueChange{32, true}));
}

TEST(GearShopPartsCompare, GearWeaponsByClassAndBelowFiftyInTheLastSlot)
{
    // Member 0 pilots gear 5, whose base comes from the weapons of slots +4 and +7; member 1 gear 0.
    const std::array<FTestMember, 2> members{{{0, 5}, {1, 0}}};
    // A weapon takes every slot of its class. Class 1 replaces +4 and +6, so the rating becomes
    // (50 + 20) x 6 / 10 = 42, up 24. Class 2 replaces +5 and +7 and gives (10 + 50) x 6 / 10 =
    // 36, up 18. Class 3 matches nothing and changes nothing, because weapons have no fallback by
    // rank.
    struct FCase
    {
        std::uint8_t NewClass;
        std::uint32_t Change;
    };
    // Fitted: +4 class 1 (10), +5 class 2, +6 class 1, +7 class 2 (20): the base is (10 + 20) x 6 / 10.
    const std::array<FCase, 3> cases{{
        {1, (50 + 20) * 6 / 10 - 18},
        {2, (10 + 50) * 6 / 10 - 18},
        {3, 0},
    }};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(int{c.NewClass});
        FGearShopBench bench(members, {0, 1, 255});
        SetRatedWeapon(bench, 60, 1, 10);
        SetRatedWeapon(bench, 61, 2, 0);
        SetRatedWeapon(bench, 62, 1, 0);
        SetRatedWeapon(bench, 63, 2, 20);
        SetRatedWeapon(bench, 70, c.NewClass, 50);
        FGearShopMenu& menu = OpenShop(bench);
        FMutableByteSpan g = bench.Gear(5);
        g[4] = 60;
        g[5] = 61;
        g[6] = 62;
        g[7] = 63;
        menu.RefreshGearStats(5);
        const FGearRatings before = menu.GetGearRatings(5);
        // The expected changes subtract 18, so the fitted weapons must really rate (10 + 20) x 6 /
        // 10 = 18 before the comparison means anything.
        ASSERT_EQ(before.First, 18);
        // Earlier ratings are kept per member and not per gear: index 0 is the member who pilots
        // gear 5. Only the first rating is stored, which is why only the first change is checked.
        menu.RatingsBefore[0] = before.First;
        const std::vector<std::uint8_t> bytes(g.begin(), g.end());
        EXPECT_EQ(menu.ComparePart(70, Weapon, 0)[0], (FShopValueChange{c.Change, false}));
        EXPECT_EQ(std::vector<std::uint8_t>(g.begin(), g.end()), bytes);
    }

    // A weapon below 50 goes into slot +12, whose record gives gear 0 its byte 18.
    FGearShopBench bench(members, {0, 1, 255});
    SetRatedWeapon(bench, 10, 1, 30);
    FGearShopMenu& menu = OpenShop(bench);
    // Weapon 0 in the slot is the state to compare from. ComparePart must put it back, as the last
    // line of the test checks.
    bench.Gear(0)[12] = 0;
    menu.RefreshGearStats(0);
    // Member 1 pilots gear 0 in this setup, so the rating of gear 0 is stored under index 1 and
    // the comparison is asked for member 1.
    menu.RatingsBefore[1] = menu.GetGearRatings(0).First;
    EXPECT_EQ(menu.ComparePart(10, Weapon, 1)[0], (FShopValueChange{30, false}));
    EXPECT_EQ(bench.Gear(0)[12], 0);
}

TEST(GearShopPartsCompare, OtherTypesAndMembersWithoutGearChangeNothing)
{
    FCompareBench compare;
    FGearShopMenu& menu = *compare.Menu;
    // The stored ratings are the gear's current ones, so a nonzero change could only come from a
    // part that had been tried on.
    menu.RefreshGearStats(0);
    const FGearRatings now = menu.GetGearRatings(0);
    menu.RatingsBefore[0] = now.First;
    menu.RatingsBefore2[0] = now.Second;
    for (const std::uint8_t type : {Armor, Frame, Engine})
        EXPECT_EQ(menu.ComparePart(5, type, 0), (std::array<FShopValueChange, 2>{}));
    // Member 5 has no gear, and members past the sixteen ratings have no before values to read.
    ASSERT_TRUE(SetCharacterByte(compare.Bench.Harness.Record.State, 5, 255));
    // The three members cover a gear byte of 255, a negative index and an index past the ratings.
    // Each must return before a stored rating or a gear is looked up.
    EXPECT_EQ(menu.ComparePart(20, Part, 5), (std::array<FShopValueChange, 2>{}));
    EXPECT_EQ(menu.ComparePart(20, Part, -1), (std::array<FShopValueChange, 2>{}));
    EXPECT_EQ(menu.ComparePart(20, Part, 40), (std::array<FShopValueChange, 2>{}));
}

// --- The buy rows -----------------------------------------------------------------------------------------

namespace
{

// Gear 0 (shown) fits armor 9 (price 301), frame 10 (price 41) and engine 11 (price 61). Armor 5 fits
// gears 0 and 1, frame 6 gear 1 only, engine 12 gears 0 and 1; gear part 7 and gear weapon 60 name no gear.
struct FBuyRowsBench
{
    FGearShopBench Bench;
    FGearShopMenu* Menu = nullptr;

    FBuyRowsBench()
    {
        Bench.SetPart(Armor, {5, 100, 0b011});
        Bench.SetPart(Frame, {6, 50, 0b010});
        Bench.SetPart(Part, {7, 80, 0});
        Bench.SetPart(Weapon, {60, 90, 0});
        Bench.SetPart(Armor, {9, 301, 0b001});
        Bench.SetPart(Frame, {10, 41, 0b001});
        Bench.SetPart(Engine, {11, 61, 0b001});
        Bench.SetPart(Engine, {12, 70, 0b011});
        Menu = &OpenShop(Bench);
        // The gear's own parts decide the trade-in. Their prices are odd so that the rounding
        // shows: half of 301 is 150, of 41 is 20 and of 61 is 30.
        Bench.Gear(0)[8] = 9;
        Bench.Gear(0)[2] = 10;
        Bench.Gear(0)[3] = 11;
    }

    // Puts the given rows at the top of the shop's list. Both lists are cleared first, since item
    // 0 means no row and anything left over from opening would show up below.
    void SetRows(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> rows)
    {
        Menu->ListItems.fill(0);
        Menu->ListTypes.fill(0);
        std::size_t k = 0;
        for (const auto& [part, type] : rows)
        {
            Menu->ListItems[k] = part;
            Menu->ListTypes[k] = type;
            ++k;
        }
    }
};

} // namespace

TEST(GearShopPartsBuyRows, SelectableByMoneyGearMaskAndGearNumber)
{
    // Selectable holds what FillBuyRows should write for a row: 128 when the part can be chosen, 0
    // when it cannot.
    struct FCase
    {
        const char* Name;
        std::uint32_t Money;
        std::uint8_t ShownGear;
        std::array<std::uint8_t, 4> Selectable;
    };
    // The rows cost 100, 50, 80 and 90. Money equal to the price is enough, as the first case
    // shows for the armor. With 80 the frame is affordable but not made for gear 0, so the gear
    // part alone remains. A shown gear of 40 has no mask bit, and then even the gear part and the
    // weapon are refused.
    const std::array<FCase, 5> cases{{
        // The frame names gear 1 only; parts and weapons are not asked for their mask.
        {"money for all", 100, 0, {128, 0, 128, 128}},
        {"money for the cheap ones", 80, 0, {0, 0, 128, 0}},
        {"no money", 0, 0, {0, 0, 0, 0}},
        {"gear 1 shown", 100, 1, {128, 128, 128, 128}},
        {"a gear past bit 31", 100, 40, {0, 0, 0, 0}},
    }};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBuyRowsBench rows;
        FGearShopMenu& menu = *rows.Menu;
        rows.SetRows({{5, Armor}, {6, Frame}, {7, Part}, {60, Weapon}});
        menu.ShownGear = c.ShownGear;
        std::array<std::uint8_t, ShopRowCount> selectable{};
        // Starts from a value that is neither 0 nor 128, so a row that FillBuyRows does not write
        // would be noticed. The unused rows must be set to 0 as well.
        selectable.fill(7);
        static_cast<void>(menu.FillBuyRows(0, c.Money, selectable));
        for (std::size_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(selectable[i], c.Selectable[i]);
            const FShopRow& row = menu.Screen.Rows[i];
            EXPECT_TRUE(row.Shown);
            // The shade of name and price has to agree with the entry in the array, so a row that
            // cannot be chosen is also drawn dim.
            EXPECT_EQ(IsBright(row.NameCell), c.Selectable[i] != 0);
            EXPECT_EQ(IsBright(row.PriceCell), c.Selectable[i] != 0);
            EXPECT_EQ(row.NameCell.Plane, 0);
            EXPECT_EQ(row.PriceCell.Plane, 1);
        }
        for (std::size_t i = 4; i < ShopRowCount; ++i)
        {
            EXPECT_EQ(selectable[i], 0);
            EXPECT_FALSE(menu.Screen.Rows[i].Shown);
        }
    }
}

TEST(GearShopPartsBuyRows, APartTheInventoryCannotStoreIsNotSelectable)
{
    FBuyRowsBench rows;
    FGearShopMenu& menu = *rows.Menu;
    rows.SetRows({{7, Part}, {60, Weapon}});
    // Every slot of the gear parts' list holds another part; the weapons' list has room.
    const std::size_t slots = GetStateSpan(rows.Bench.Harness.Record.State, 4).size();
    ASSERT_GT(slots, 0u);
    // The numbers run from 30 to 229, which fits a byte and never meets part 7. The list is then
    // full and has no entry whose count could go up.
    for (std::size_t k = 0; k < slots; ++k)
        rows.Bench.SetHeld(Part, k, static_cast<std::uint8_t>(30 + k % 200), 1);
    std::array<std::uint8_t, ShopRowCount> selectable{};
    // With 1,000 to spend the price is no obstacle, so the refusal comes from the full list. The
    // weapon in the second row serves as the control.
    static_cast<void>(menu.FillBuyRows(0, 1000, selectable));
    EXPECT_EQ(selectable[0], 0);
    EXPECT_FALSE(IsBright(menu.Screen.Rows[0].NameCell));
    EXPECT_FALSE(IsBright(menu.Screen.Rows[0].PriceCell));
    EXPECT_EQ(selectable[1], 128);

    // Once the list holds the part, more of it fit.
    rows.Bench.SetHeld(Part, slots - 1, 7, 3);
    static_cast<void>(menu.FillBuyRows(0, 1000, selectable));
    EXPECT_EQ(selectable[0], 128);
    EXPECT_TRUE(IsBright(menu.Screen.Rows[0].NameCell));
}

TEST(GearShopPartsBuyRows, TradeInIsHalfTheFittedPartOfTheLastServicedRow)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::pair<std::uint8_t, std::uint8_t>> Rows;
        std::uint32_t TradeIn;
    };
    // Only armor, frame and engine rows set the trade-in, and each one overwrites the last: armor
    // then frame gives 20, not 170. The frame counts although it does not fit the gear. With no
    // such row the result stays 0.
    const std::array<FCase, 6> cases{{
        {"an armor", {{5, Armor}}, 150},
        {"an armor, then a frame", {{5, Armor}, {6, Frame}}, 20},
        {"a frame, then an armor", {{6, Frame}, {5, Armor}}, 150},
        {"an engine", {{12, Engine}}, 30},
        {"an armor, then an engine", {{5, Armor}, {12, Engine}}, 30},
        {"parts and weapons", {{7, Part}, {60, Weapon}}, 0},
    }};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBuyRowsBench rows;
        FGearShopMenu& menu = *rows.Menu;
        // Clearing the items is enough here, because an entry with item 0 is not shown whatever
        // type it has.
        menu.ListItems.fill(0);
        for (std::size_t k = 0; k < c.Rows.size(); ++k)
        {
            menu.ListItems[k] = c.Rows[k].first;
            menu.ListTypes[k] = c.Rows[k].second;
        }
        std::array<std::uint8_t, ShopRowCount> selectable{};
        EXPECT_EQ(menu.FillBuyRows(0, 1000, selectable), c.TradeIn);
    }
}

TEST(GearShopPartsBuyRows, RowsPastTheListAndQuantityMarks)
{
    FBuyRowsBench rows;
    FGearShopMenu& menu = *rows.Menu;
    // The list has 48 entries, 0 to 47. Starting at 46, the first two rows show entries 46 and 47
    // and the other six lie past the end.
    menu.ListItems.fill(7);
    menu.ListTypes.fill(Part);
    // Counts belong to list entries and not to screen rows, so the count of entry 47 appears on
    // row 1. The count of 12 needs two digits beside its mark.
    menu.BuyCounts[47] = 12;
    std::array<std::uint8_t, ShopRowCount> selectable{};
    static_cast<void>(menu.FillBuyRows(46, 1000, selectable));
    EXPECT_TRUE(menu.Screen.Rows[0].Shown);
    EXPECT_TRUE(menu.Screen.Rows[0].Marks.empty());
    EXPECT_TRUE(menu.Screen.Rows[1].Shown);
    // The mark and two digits.
    ASSERT_EQ(menu.Screen.Rows[1].Marks.size(), 3u);
    ExpectFixtureFrame(rows.Bench.Art.Data, 241);
    EXPECT_EQ(TexelsOf(menu.Screen.Rows[1].Marks[0]), FixtureFrameTexels(241));
    for (std::size_t i = 2; i < ShopRowCount; ++i)
        EXPECT_FALSE(menu.Screen.Rows[i].Shown);
    EXPECT_EQ(selectable, (std::array<std::uint8_t, ShopRowCount>{128, 128, 0, 0, 0, 0, 0, 0}));

    // A first row before the list shows nothing of it.
    static_cast<void>(menu.FillBuyRows(-8, 1000, selectable));
    for (const FShopRow& row : menu.Screen.Rows)
        EXPECT_FALSE(row.Shown);
}

// --- The row under the cursor -----------------------------------------------------------------------------

TEST(GearShopPartsSelect, BoxesFittedMarksAndDifferences)
{
    // SelectBuyRow fills in the line for one list entry and the box of each served member. The
    // text at number 7 of screen text 12 is the one drawn for gear part 7.
    FGearShopBench bench;
    SetScreenTexts(bench.Art.Data, 12, {"", "", "", "", "", "", "", "Lifts the gear"});
    FGearShopMenu& menu = OpenShop(bench);
    // Gear part 7 fits gears 0 and 1; gear 1 has it fitted. The part changes no rating.
    bench.SetPart(Part, {7, 80, 0b011});
    menu.ListItems[3] = 7;
    menu.ListTypes[3] = Part;
    bench.Gear(1)[10] = 7;
    // The gears must be in their refreshed state before the ratings are read. Otherwise the
    // comparison would also count what the refresh itself changes.
    for (std::uint8_t g = 0; g < 2; ++g)
        menu.RefreshGearStats(g);
    const FGearRatings rating0 = menu.GetGearRatings(0);
    const FGearRatings rating1 = menu.GetGearRatings(1);
    // Member 0's first rating was 1,234 higher; member 1's 5 lower; the second ratings are as they were.
    menu.RatingsBefore[0] = static_cast<std::int16_t>(rating0.First + 1234);
    menu.RatingsBefore2[0] = rating0.Second;
    menu.RatingsBefore[1] = static_cast<std::int16_t>(rating1.First - 5);
    menu.RatingsBefore2[1] = rating1.Second;
    // Four packets are left in the list of box 2, so the empty list expected at the end shows that
    // hidden boxes are cleared and not just skipped.
    menu.Screen.Differences[0][2].resize(4);

    EXPECT_EQ(menu.SelectBuyRow(3), 80u);
    const FShopScreen& screen = menu.Screen;
    EXPECT_TRUE(screen.NameCellShown);
    EXPECT_GT(screen.NameCell.Width, 0);
    // The mask 0b011 names gears 0 and 1, so the third box stays off. The boxes depend on which
    // gears can take the part, not on which already hold it.
    EXPECT_EQ((std::array<bool, 3>{screen.BoxShown[0], screen.BoxShown[1], screen.BoxShown[2]}),
              (std::array<bool, 3>{true, true, false}));
    ASSERT_EQ(screen.FittedMarks.size(), 1u);
    // The mark sits under box 1, whose column starts at 16 + 26 = 42. The sum is 42 + 14 + 14 =
    // 70, and the y stays 180.
    EXPECT_EQ(screen.FittedMarks[0].Vertices[0].X, 42 + 14 + 14 % 16);
    EXPECT_EQ(screen.FittedMarks[0].Vertices[0].Y, 180 + 14 / 16);

    // 1,234 down: its last three digits, blue, at 73 + 8 x place on line 190.
    const std::vector<FGpuPacket>& down = screen.Differences[0][0];
    EXPECT_EQ(DigitsOf(down), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(PlacesOf(down), (std::vector<int>{73, 81, 89}));
    for (const FGpuPacket& packet : down)
    {
        EXPECT_EQ(packet.Vertices[0].Y, 190);
        // Bit 0 of a textured GPU command switches colour modulation off. It has to be clear, or
        // the vertex colour would have no effect on the digits.
        EXPECT_EQ(packet.Code & 1, 0);
        EXPECT_EQ(ColourOf(packet), (std::array<int, 3>{64, 64, 128}));
    }
    // 5 up under box 1, red.
    const std::vector<FGpuPacket>& up = screen.Differences[0][1];
    EXPECT_EQ(DigitsOf(up), (std::vector<int>{5}));
    // A single digit takes the last of the three places: 73 for the first column, 26 for box 1 and
    // 16 for two digit widths, which makes 115.
    EXPECT_EQ(PlacesOf(up), (std::vector<int>{73 + 26 + 16}));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(ColourOf(up[0]), (std::array<int, 3>{128, 64, 64}));
    // No change, no digits; box 2 is not shown and is emptied.
    EXPECT_TRUE(screen.Differences[1][0].empty());
    EXPECT_TRUE(screen.Differences[1][1].empty());
    EXPECT_TRUE(screen.Differences[0][2].empty());
}

TEST(GearShopPartsSelect, ServicedTypesCompareNothingAndRowsPastTheListShowNoPart)
{
    FGearShopBench bench;
    bench.SetPart(Armor, {5, 200, 0b111});
    FGearShopMenu& menu = OpenShop(bench);
    menu.ListItems[0] = 5;
    menu.ListTypes[0] = Armor;
    // These stored ratings would give large differences if an armor were compared, so empty lists
    // show that the comparison did not happen.
    menu.RatingsBefore.fill(1000);
    EXPECT_EQ(menu.SelectBuyRow(0), 200u);
    for (const auto& set : menu.Screen.Differences)
        for (const auto& list : set)
            EXPECT_TRUE(list.empty());
    EXPECT_TRUE(menu.Screen.BoxShown[0] && menu.Screen.BoxShown[1] && menu.Screen.BoxShown[2]);
    EXPECT_TRUE(menu.Screen.NameCellShown);

    // Entry 48 is the first past the list and -1 the first before it. Either returns price 0 and
    // hides the name cell that the valid row had shown.
    EXPECT_EQ(menu.SelectBuyRow(48), 0u);
    EXPECT_FALSE(menu.Screen.NameCellShown);
    EXPECT_EQ(menu.SelectBuyRow(-1), 0u);
    EXPECT_FALSE(menu.Screen.NameCellShown);
}

TEST(GearShopPartsSelect, OwnedCountText)
{
    const FMessageTableSet tables = GearTextTables();
    FGearShopBench bench;
    bench.Harness.Services.MessageTables = &tables;
    // The arguments are type, slot, part and count. Slot 0 names part 9 with a count of 0, so a
    // search that stopped at the first matching number would report 0 instead of 7.
    bench.SetHeld(Part, 0, 9, 0);
    bench.SetHeld(Part, 1, 9, 7);
    bench.SetHeld(Part, 2, 8, 0);
    bench.SetHeld(Weapon, 0, 60, 42);
    FGearShopMenu& menu = OpenShop(bench);
    struct FCase
    {
        std::uint8_t Type;
        std::uint8_t Number;
        std::uint8_t Count;
        const char* Text;
    };
    // The empty slot before part 9's is passed over; part 8's slot holds none.
    const std::array<FCase, 3> cases{{
        {Part, 9, 7, " 7"},
        {Part, 8, 0, " 0"},
        {Weapon, 60, 42, "42"},
    }};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Text);
        // Cleared before each call, because the flag stays set from the case before and would
        // otherwise prove nothing.
        menu.Screen.OwnedCellShown = false;
        menu.DrawOwnedCount(c.Type, c.Number);
        EXPECT_EQ(menu.OwnedCount, c.Count);
        EXPECT_EQ(TextOf(menu.EncodedText), c.Text);
        EXPECT_TRUE(menu.Screen.OwnedCellShown);
        EXPECT_EQ(menu.MiddleTextImage.X, 152);
        EXPECT_EQ(menu.MiddleTextImage.Y, 180);
    }
    // Armors, frames and engines have no owned count.
    menu.Screen.OwnedCellShown = false;
    menu.DrawOwnedCount(Armor, 9);
    EXPECT_FALSE(menu.Screen.OwnedCellShown);
    // Still the 42 of the last case: for a type without an owned count the method leaves the
    // stored number alone as well as the cell.
    EXPECT_EQ(menu.OwnedCount, 42);
}

TEST(GearShopPartsSelect, FittedPartNameCell)
{
    FGearShopBench bench;
    // The three tables each have a name at number 4 and nothing at 0, so one part number serves
    // for every type and an empty slot draws no text.
    SetScreenTexts(bench.Art.Data, 16, {"", "", "", "", "Iron Plate"});
    SetScreenTexts(bench.Art.Data, 17, {"", "", "", "", "Light Frame"});
    SetScreenTexts(bench.Art.Data, 18, {"", "", "", "", "Turbo"});
    FGearShopMenu& menu = OpenShop(bench);
    struct FCase
    {
        std::uint8_t Type;
        std::size_t Slot;
    };
    const std::array<FCase, 3> cases{{{Armor, 8}, {Frame, 2}, {Engine, 3}}};
    const std::array<std::size_t, 3> slots{2, 3, 8};
    const FMenuTextCell& cell = menu.Screen.PartCell;
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(int{c.Type});
        // The part 4 in the type's own slot only: the other slots hold part 0, which has no name.
        for (const std::size_t slot : slots)
            bench.Gear(0)[slot] = slot == c.Slot ? 4 : 0;
        // The flag is reset for each type so that its value belongs to the call below. The cell is
        // held by reference and always shows the latest drawing.
        menu.Screen.PartCellShown = false;
        menu.DrawFittedPartName(c.Type);
        EXPECT_TRUE(menu.Screen.PartCellShown);
        EXPECT_GT(cell.Width, 0);
        EXPECT_EQ(menu.MiddleTextImage.X, 152);
        EXPECT_EQ(menu.MiddleTextImage.Y, 180);
        // Camera coordinates are measured from the middle of the screen at (160, 112), so the
        // cell's corner at (212, 142) becomes (52, 30).
        EXPECT_EQ(cell.A.CameraVertices[0][0], 212 - 160);
        EXPECT_EQ(cell.A.CameraVertices[0][1], 142 - 112);
        EXPECT_EQ(cell.Plane, 0);
        EXPECT_TRUE(IsBright(cell));

        // The part 4 in the other slots only: the type's slot names no part.
        for (const std::size_t slot : slots)
            bench.Gear(0)[slot] = slot == c.Slot ? 0 : 4;
        menu.DrawFittedPartName(c.Type);
        EXPECT_EQ(cell.Width, 0);
    }

    // Parts and weapons show an empty cell.
    menu.Screen.PartCellShown = false;
    // The cell is still shown, but with no width. The text image must be all zero too, so that no
    // earlier name is left in it.
    menu.DrawFittedPartName(Part);
    EXPECT_TRUE(menu.Screen.PartCellShown);
    EXPECT_EQ(menu.Screen.PartCell.Width, 0);
    EXPECT_TRUE(std::all_of(menu.MiddleTextImage.Units.begin(), menu.MiddleTextImage.Units.end(),
                            [](std::uint16_t unit) { return unit == 0; }));
}

// --- The sell rows ----------------------------------------------------------------------------------------

TEST(GearShopPartsSell, RowsCountsAndChosenMarks)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    // The second entry is item 0 and leaves a gap: its row is hidden and the entries after it keep
    // their places. The count list is shorter than the item list on purpose.
    menu.SellItems = {3, 0, 7, 9};
    menu.SellCounts = {5, 0, 12};
    menu.SellChosen = {0, 0, 2};
    menu.FillSellRows(0);
    const auto& rows = menu.Screen.Rows;
    EXPECT_TRUE(rows[0].Shown);
    EXPECT_TRUE(rows[0].Marks.empty());
    EXPECT_FALSE(rows[1].Shown);
    EXPECT_TRUE(rows[2].Shown);
    // Two chosen pieces give a mark and one digit. Row 0 has none chosen and therefore no marks at
    // all.
    ASSERT_EQ(rows[2].Marks.size(), 2u);
    ExpectFixtureFrame(bench.Art.Data, 229);
    EXPECT_EQ(TexelsOf(rows[2].Marks[0]), FixtureFrameTexels(229));
    // A count missing from its list reads 0.
    EXPECT_TRUE(rows[3].Shown);
    for (std::size_t i = 4; i < ShopRowCount; ++i)
        EXPECT_FALSE(rows[i].Shown);
    EXPECT_TRUE(IsBright(rows[0].NameCell) && IsBright(rows[0].PriceCell));

    // Starting at entry 3, the first row shows item 9 and the second is already past the list, so
    // the rows filled by the call above must be hidden again.
    menu.FillSellRows(3);
    EXPECT_TRUE(rows[0].Shown);
    EXPECT_FALSE(rows[1].Shown);
}

TEST(GearShopPartsSell, SaleLineAndBoxesWithoutDifferences)
{
    FGearShopBench bench;
    bench.SetPart(Part, {7, 301, 0b101});
    FGearShopMenu& menu = OpenShop(bench);
    bench.Gear(2)[9] = 7;
    menu.RatingsBefore.fill(1000);
    // A sale pays half the price, rounded down: 301 gives 150. The part number is passed directly
    // here, not a list index as in SelectBuyRow.
    EXPECT_EQ(menu.SelectSellRow(7, Part), 150u);
    const FShopScreen& screen = menu.Screen;
    EXPECT_TRUE(screen.NameCellShown);
    EXPECT_TRUE(screen.PriceCellShown);
    EXPECT_EQ(screen.PriceCell.A.Clut, 0x7441);
    EXPECT_EQ((std::array<bool, 3>{screen.BoxShown[0], screen.BoxShown[1], screen.BoxShown[2]}),
              (std::array<bool, 3>{true, false, true}));
    ASSERT_EQ(screen.FittedMarks.size(), 1u);
    // Gear 2 holds the part, so the mark belongs to box 2: 16 + 2 x 26 + 14 + 14 = 96. Box 1 stays
    // off because the mask 0b101 leaves out gear 1.
    EXPECT_EQ(screen.FittedMarks[0].Vertices[0].X, 16 + 2 * 26 + 14 + 14 % 16);
    for (const auto& set : screen.Differences)
        for (const auto& list : set)
            EXPECT_TRUE(list.empty());

    // Item 0 is an empty entry. It brings nothing and hides both cells, which the call above had
    // switched on.
    EXPECT_EQ(menu.SelectSellRow(0, Part), 0u);
    EXPECT_FALSE(menu.Screen.NameCellShown);
    EXPECT_FALSE(menu.Screen.PriceCellShown);
}

// --- Money figures ----------------------------------------------------------------------------------------

TEST(GearShopPartsMoney, BuyAndFitModePlaces)
{
    FGearShopBench bench;
    // Each money figure at its own x; the bench's y places are 126, 138 and 150.
    const std::array<int, 3> moneyX{200, 232, 264};
    // Three different x places, so a figure drawn in another figure's column would be seen. They
    // are set before the shop is opened.
    bench.Art.Data.GearShopTables.MoneyX = moneyX;
    FGearShopMenu& menu = OpenShop(bench);
    struct FCase
    {
        bool FitMode;
        int Shift;
        int AfterY;
    };
    for (const FCase& c : {FCase{false, 0, 150}, FCase{true, 16, 142}})
    {
        SCOPED_TRACE(c.FitMode);
        // Three packets from an imagined earlier drawing. Outside fit mode the list has to end up
        // empty, not merely unshown.
        menu.Screen.TradeInDigits.resize(3);
        menu.DrawGearMoney(1234, 56, 7, 890, c.FitMode);
        const FShopScreen& screen = menu.Screen;
        EXPECT_TRUE(screen.NumbersShown);
        const int x0 = moneyX[0] - c.Shift;
        const int x = moneyX[1] - c.Shift;
        const int x2 = moneyX[2] - c.Shift;
        EXPECT_EQ(screen.NumbersRule.Code, 0x40);
        // The rule reaches from 8 pixels left of the middle figure's x to 78 right of it. Its y
        // moves by half the shift in fit mode: 138 + 9 = 147 becomes 138 - 8 + 9 = 139.
        EXPECT_EQ(screen.NumbersRule.Vertices[0].X, x - 8);
        EXPECT_EQ(screen.NumbersRule.Vertices[1].X, x + 78);
        EXPECT_EQ(screen.NumbersRule.Vertices[0].Y, 138 - c.Shift / 2 + 9);
        EXPECT_EQ(screen.NumbersRule.Vertices[1].Y, 138 - c.Shift / 2 + 9);
        EXPECT_EQ(DigitsOf(screen.MoneyDigits[0]), (std::vector<int>{1, 2, 3, 4}));
        // Figures are right-aligned with 8 pixels to a digit, and the last one stands at x + 64.
        // Four digits therefore start at x + 40, and leading zeros are not drawn.
        EXPECT_EQ(PlacesOf(screen.MoneyDigits[0]), (std::vector<int>{x0 + 40, x0 + 48, x0 + 56, x0 + 64}));
        EXPECT_EQ(screen.MoneyDigits[0][0].Vertices[0].Y, 126 - c.Shift);
        EXPECT_EQ(PlacesOf(screen.MoneyDigits[1]), (std::vector<int>{x + 56, x + 64}));
        EXPECT_EQ(screen.MoneyDigits[1][0].Vertices[0].Y, 138 - c.Shift);
        EXPECT_EQ(DigitsOf(screen.MoneyDigits[2]), (std::vector<int>{7}));
        EXPECT_EQ(PlacesOf(screen.MoneyDigits[2]), (std::vector<int>{x2 + 64}));
        // In fit mode the third figure rises by 8, from 150 to 142, while the first two rise by
        // 16. That makes room for the trade-in line at 130 between the middle figure at 122 and
        // this one.
        EXPECT_EQ(screen.MoneyDigits[2][0].Vertices[0].Y, c.AfterY);
        EXPECT_EQ(screen.TradeInShown, c.FitMode);
        if (c.FitMode)
        {
            // The trade-in 8 pixels below the middle number, at the middle number's x less 16.
            EXPECT_EQ(DigitsOf(screen.TradeInDigits), (std::vector<int>{8, 9, 0}));
            EXPECT_EQ(PlacesOf(screen.TradeInDigits),
                      (std::vector<int>{moneyX[1] - 16 + 48, moneyX[1] - 16 + 56, moneyX[1] - 16 + 64}));
            EXPECT_EQ(screen.TradeInDigits[0].Vertices[0].Y, 130);
            EXPECT_EQ(screen.TradeInDigits[0].Vertices[0].Y - screen.MoneyDigits[1][0].Vertices[0].Y, 8);
        }
        else
            EXPECT_TRUE(screen.TradeInDigits.empty());
    }
}

TEST(GearShopPartsMoney, RefuelMoneyDigitsAndSign)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    struct FCase
    {
        std::uint32_t Money;
        std::vector<int> Digits;
        std::vector<int> Places;
    };
    const std::array<FCase, 3> cases{{
        {1234, {1, 2, 3, 4}, {210, 218, 226, 234}},
        {0, {0}, {234}},
        {305, {3, 0, 5}, {218, 226, 234}},
    }};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Money);
        menu.Screen.RefuelShown = false;
        menu.DrawRefuelMoney(c.Money);
        std::vector<FGpuPacket> digits = menu.Screen.RefuelDigits;
        // The list holds the digits followed by one more packet for the sign, which is taken off
        // the end below before the digits are compared.
        ASSERT_EQ(digits.size(), c.Digits.size() + 1);
        const FGpuPacket sign = digits.back();
        digits.pop_back();
        EXPECT_EQ(DigitsOf(digits), c.Digits);
        EXPECT_EQ(PlacesOf(digits), c.Places);
        for (const FGpuPacket& packet : digits)
            EXPECT_EQ(packet.Vertices[0].Y, 174);
        // The sign follows the last digit: 234 + 8 = 242, whatever the length of the number. Its y
        // comes to 174 + 1 = 175.
        EXPECT_EQ(sign.Vertices[0].X, 242 + 16 % 16);
        EXPECT_EQ(sign.Vertices[0].Y, 174 + 16 / 16);
        EXPECT_TRUE(menu.Screen.RefuelShown);
    }
}

// --- The stats panel --------------------------------------------------------------------------------------

TEST(GearShopPartsStats, NameQuad)
{
    // The corners run top left, top right, bottom left, bottom right, the order in which the GPU
    // takes a four-point polygon. The quad covers 96 x 13 pixels, and its texture rows 72 to 85
    // are those of the name's text line.
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    const FGpuPacket& quad = menu.NameQuad;
    EXPECT_EQ(quad.Code, 0x2C);
    const std::array<std::array<int, 4>, 4> vertices{{
        {16, 32, 0, 72},
        {112, 32, 96, 72},
        {16, 45, 0, 85},
        {112, 45, 96, 85},
    }};
    for (std::size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        const FGpuVertex& v = quad.Vertices[k];
        EXPECT_EQ((std::array<int, 4>{v.X, v.Y, v.U, v.V}), vertices[k]);
        EXPECT_EQ((std::array<int, 3>{v.Red, v.Green, v.Blue}), (std::array<int, 3>{128, 128, 128}));
        EXPECT_EQ(quad.CameraVertices[k][0], vertices[k][0] - 160);
        EXPECT_EQ(quad.CameraVertices[k][1], vertices[k][1] - 112);
        EXPECT_EQ(quad.CameraVertices[k][2], 0);
    }
    // Texture page 6 starts at VRAM x 6 x 64 = 384, which is where DrawGearStats uploads the
    // name's line. The two must change together.
    EXPECT_EQ(quad.Texpage, 6);
    EXPECT_EQ(quad.Clut, 0x7440);
}

TEST(GearShopPartsStats, FramesFiguresAndName)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenShop(bench);
    FMutableByteSpan g = bench.Gear(0);
    // The five figures come from the gear's bytes in this order: +96 and +100 with 32 bits, then
    // +56, +58 and +104 with 16. All values differ, so a swapped pair would show.
    ASSERT_TRUE(WriteU32Le(g, 96, 12345));
    ASSERT_TRUE(WriteU32Le(g, 100, 678));
    ASSERT_TRUE(WriteU16Le(g, 56, 42));
    ASSERT_TRUE(WriteU16Le(g, 58, 99));
    ASSERT_TRUE(WriteU16Le(g, 104, 7));
    const std::optional<FBytes> name = EncodeMessageText("Weltall");
    ASSERT_TRUE(name);
    FMutableByteSpan state = bench.Harness.Record.State.Record();
    // Gear names lie outside the gear records, at 225 + 20 x gear in the state record, so gear 0
    // has its name at 225.
    std::copy(name->begin(), name->end(), state.begin() + 225);
    menu.ShownGear = 0;
    menu.DrawGearStats();

    // Fourteen frames, one primitive each: the bench's frames k % 10 at (16 + 8 k, 48).
    ASSERT_EQ(menu.StatFramesList.size(), 14u);
    for (std::size_t k = 0; k < 14; ++k)
    {
        EXPECT_EQ(menu.StatFramesList[k].Vertices[0].U / 8, static_cast<int>(k % 10));
        EXPECT_EQ(menu.StatFramesList[k].Vertices[0].X, 16 + 8 * static_cast<int>(k));
    }
    // Figure i at (24, 60 + 10 i): right-aligned figures keep their places, left-aligned ones start at 24.
    struct FFigure
    {
        std::vector<int> Digits;
        std::vector<int> Places;
    };
    // The first, third and fifth figure are right-aligned and the other two left-aligned. A 7 in
    // five places stands at 24 + 4 x 8 = 56, and 42 in four places at 40 and 48.
    const std::array<FFigure, 5> figures{{
        {{1, 2, 3, 4, 5}, {24, 32, 40, 48, 56}},
        {{6, 7, 8}, {24, 32, 40}},
        {{4, 2}, {40, 48}},
        {{9, 9}, {24, 32}},
        {{7}, {56}},
    }};
    for (std::size_t i = 0; i < figures.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(DigitsOf(menu.FigureLists[i]), figures[i].Digits);
        EXPECT_EQ(PlacesOf(menu.FigureLists[i]), figures[i].Places);
        for (const FGpuPacket& packet : menu.FigureLists[i])
            EXPECT_EQ(packet.Vertices[0].Y, 60 + 10 * static_cast<int>(i));
    }
    // The name's line goes to VRAM (384, 72), 40 units by 13 rows.
    EXPECT_EQ(menu.MiddleTextImage.X, 384);
    EXPECT_EQ(menu.MiddleTextImage.Y, 72);
    EXPECT_EQ(menu.MiddleTextImage.Width, 40);
    EXPECT_EQ(menu.MiddleTextImage.Height, 13);
    EXPECT_TRUE(std::any_of(menu.MiddleTextImage.Units.begin(), menu.MiddleTextImage.Units.end(),
                            [](std::uint16_t unit) { return unit != 0; }));

    // Without a gear the figures read 0 and the name line stays empty.
    menu.ShownGear = MenuNoGear;
    // Drawn a second time on the same menu, so the earlier figures and the earlier name have to be
    // replaced and not just left out.
    menu.DrawGearStats();
    EXPECT_EQ(DigitsOf(menu.FigureLists[0]), (std::vector<int>{0}));
    EXPECT_TRUE(std::all_of(menu.MiddleTextImage.Units.begin(), menu.MiddleTextImage.Units.end(),
                            [](std::uint16_t unit) { return unit == 0; }));
}

// --- Refreshing a gear ------------------------------------------------------------------------------------

TEST(GearShopPartsRefresh, PilotAndOptionFollowTheSwitch)
{
    // The switch decides two things at once: whose party word is changed and which of its bits are
    // cleared. With it on, gear 9 also asks the state bit, and byte 84 counts the gear parts.
    struct FCase
    {
        const char* Name;
        bool FixOn;
        std::uint8_t Gear;
        bool PilotBit;
        std::uint32_t Pilot;
        std::uint16_t ClearedBits;
        std::uint8_t Byte84;
    };
    // The tables name pilot 7 for gears 3 and 9; the shop's own copy names gear g's pilot g % 11. Every
    // gear part record 0 has byte 27 = 5, counted three times into byte 84 when the parts count.
    const std::array<FCase, 5> cases{{
        {"fix on: the tables' pilot", true, 3, false, 7, 0x0490, 15},
        {"fix off: the shop's copy", false, 3, false, 3, 0x2480, 0},
        {"fix on, gear 9 with the bit: character 10", true, 9, true, 10, 0x0490, 15},
        {"fix on, gear 9 without the bit", true, 9, false, 7, 0x0490, 15},
        {"fix off, gear 9 with the bit: the shop's copy", false, 9, true, 9, 0x2480, 0},
    }};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGearShopBench bench;
        // The flags are stored from First on, so a flag's index is its number less First. It is
        // cleared before opening, while the services are still being set up.
        if (!c.FixOn)
            bench.Harness.Services.FixFlags[MenuFixFlags::GearShopPartsAsMenu - MenuFixFlags::First] = 0;
        bench.Art.Data.GearParts.Pilots[3] = 7;
        bench.Art.Data.GearParts.Pilots[9] = 7;
        bench.Art.Data.GearParts.D[27] = 5;
        FGearShopMenu& menu = OpenShop(bench);
        FGameState& state = bench.Harness.Record.State;
        // Set after opening and without a call to GetGearRatings, which would put character 10
        // into the shop's copy. That is why the last case still expects pilot 9.
        if (c.PilotBit)
            state.Record()[PilotSwitchByte] |= 0x10;
        // All candidates start with every bit set, so one pass shows both who was changed and
        // which bits went. Clearing 0x0490 leaves 0xFB6F, and clearing 0x2480 leaves 0xDB7F.
        for (const std::uint32_t character : {3u, 7u, 9u, 10u})
            SetPartyWord(state, character, 0xFFFF);
        // Part 0 in all three gear part slots makes record 0 count three times: 3 x 5 = 15.
        std::fill_n(bench.Gear(c.Gear).begin() + 9, 3, std::uint8_t{0});

        menu.RefreshGearStats(c.Gear);
        for (const std::uint32_t character : {3u, 7u, 9u, 10u})
        {
            SCOPED_TRACE(character);
            EXPECT_EQ(PartyWord(state, character),
                      character == c.Pilot ? static_cast<std::uint16_t>(0xFFFF & ~c.ClearedBits) : 0xFFFF);
        }
        EXPECT_EQ(bench.Gear(c.Gear)[84], c.Byte84);
    }
}

TEST(GearShopPartsRefresh, RunsTheRefreshersOnTheGear)
{
    FGearShopBench bench;
    // Armor 4's bytes 8-11 go to +112..+115, engine 6's byte 12 to +60, weapon 3's byte 14 to +18.
    bench.SetPart(Armor, {4, 0, 0});
    // Armor 4 has its byte 8 at 20 x 4 + 8 = 88, engine 6 its byte 12 at 16 x 6 + 12 = 108. The
    // three values differ, so each gear byte can be traced to the record it came from.
    bench.Art.Data.GearParts.B[20 * 4 + 8] = 11;
    bench.SetPart(Engine, {6, 0, 0});
    bench.Art.Data.GearParts.C[16 * 6 + 12] = 3;
    SetRatedWeapon(bench, 3, 0, 21);
    FGearShopMenu& menu = OpenShop(bench);
    FMutableByteSpan g = bench.Gear(1);
    g[8] = 4;
    g[3] = 6;
    g[12] = 3;
    // One call must bring armor, engine and weapon bytes up to date, as the ratings draw on all of
    // them.
    menu.RefreshGearStats(1);
    EXPECT_EQ(g[112], 11);
    EXPECT_EQ(g[60], 3);
    EXPECT_EQ(g[18], 21);
}

// --- Gear numbers from a save -----------------------------------------------------------------------------

TEST(GearShopPartsSafety, AMemberWithGearByte25ReadsAndWritesNothingPastTheGears)
{
    // Gear bytes come from the state record and may name a gear that does not exist. The test sets
    // one to 25 and calls the methods that look a gear up, then checks that no byte of the state
    // has changed.
    FGearShopBench bench;
    bench.SetPart(Part, {7, 80, 0xFFFFFFFF});
    bench.SetPart(Weapon, {60, 80, 0xFFFFFFFF});
    FGearShopMenu& menu = OpenShop(bench);
    FGameState& state = bench.Harness.Record.State;
    // Member 0's gear byte now names gear 25, whose record would lie at 2,429 + 164 x 25: fill those bytes
    // with the parts so that reading them would show.
    ASSERT_TRUE(SetCharacterByte(state, 0, 25));
    // 2,429 + 164 x 25 = 6,529, still inside the state record. A lookup without a bounds check
    // would thus find plausible bytes there instead of failing.
    const std::size_t past = StateLayout::GearRecords + StateLayout::GearRecordBytes * 25;
    FMutableByteSpan bytes = state.Record();
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(past), StateLayout::GearRecordBytes,
                std::uint8_t{7});
    bytes[past + 4] = 60;
    // Gear 25's name would lie at 225 + 20 x 25, inside the character records: put a name there.
    const std::optional<FBytes> name = EncodeMessageText("Weltall");
    ASSERT_TRUE(name);
    std::copy(name->begin(), name->end(), bytes.begin() + 225 + 20 * 25);
    // The served gears as their refresh leaves them, so that comparing on them changes nothing.
    for (std::uint8_t g = 0; g < 3; ++g)
        menu.RefreshGearStats(g);
    // Taken after the refreshes above, which do write to the three served gears. The comparison in
    // the last line covers every call in between.
    const std::vector<std::uint8_t> before(bytes.begin(), bytes.end());

    EXPECT_EQ(menu.GetFittedMask(7, Part), 0u);
    EXPECT_EQ(menu.GetFittedMask(60, Weapon), 0u);
    EXPECT_EQ(menu.ComparePart(7, Part, 0), (std::array<FShopValueChange, 2>{}));
    menu.RefreshGearStats(25);
    menu.ListItems[0] = 7;
    menu.ListTypes[0] = Part;
    // With 500 stored for each member, a rating of 0 for the missing gear would appear as a
    // difference. The list for member 0 must be empty instead.
    menu.RatingsBefore.fill(500);
    static_cast<void>(menu.SelectBuyRow(0));
    // Member 0's box stays empty: the part names no gear 25.
    EXPECT_FALSE(menu.Screen.BoxShown[0]);
    EXPECT_TRUE(menu.Screen.Differences[0][0].empty());
    menu.ShownGear = 25;
    menu.DrawGearStats();
    // Gear 25 has no record and no name: every figure reads 0 and the name line stays empty.
    for (std::size_t i = 0; i < menu.FigureLists.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(DigitsOf(menu.FigureLists[i]), (std::vector<int>{0}));
    }
    EXPECT_TRUE(std::all_of(menu.MiddleTextImage.Units.begin(), menu.MiddleTextImage.Units.end(),
                            [](std::uint16_t unit) { return unit == 0; }));
    menu.DrawFittedPartName(Armor);
    std::array<std::uint8_t, ShopRowCount> selectable{};
    static_cast<void>(menu.FillBuyRows(0, 1000, selectable));
    // Gear parts are not asked for their mask and 25 is still below 32, so the row stays
    // selectable although the shown gear has no record.
    EXPECT_EQ(selectable[0], 128);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), before);
}
