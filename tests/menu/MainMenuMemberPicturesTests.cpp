// Reviewed pictures of two member screens drawn through real frames: the equipment screen with a list
// open and a candidate compared against the equipped item, and the ability progress list.

#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"
#include "core/menu/MenuHost.h"
#include "core/state/EquipmentTables.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/GlyphCode.h"
#include "core/text/MessageTable.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

namespace At = MainTablePlaces;

constexpr std::uint16_t PadCircle = 0x0020;
constexpr std::uint16_t PadDown = 0x4000;

// --- Art of the screens' own frames ------------------------------------------------------------------------

// A second 4-bit page beside the art's own, in the art's palette: the compare marks, the ability marks and
// the value bars' labels.
constexpr std::uint16_t ExtraPageX = 960;
constexpr std::uint16_t ExtraPageY = 256;
constexpr std::int32_t ExtraPageTexels = 64;
constexpr std::int32_t ExtraPageRows = 64;

constexpr std::uint8_t ArtShadow = 1;
constexpr std::uint8_t ArtHighlight = 3;
constexpr std::uint8_t ArtGold = 4;
constexpr std::uint8_t ArtWhite = 5;

// Frames of the art: the compare marks (a rise 227, a fall 229), the labels and the ability marks.
constexpr std::int32_t RiseFrame = 227;
constexpr std::int32_t FallFrame = 229;
constexpr std::int32_t FirstLabelFrame = 300;
constexpr std::int32_t DiamondMark = 244;
constexpr std::int32_t RingMark = 245;
constexpr std::int32_t StarMark = 246;

// 3 x 5 letters of the labels, bit 2 the left column.
struct FLetter
{
    char Character;
    std::array<std::uint8_t, 5> Rows;
};
constexpr FLetter Letters[] = {
    {'A', {2, 5, 7, 5, 5}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'K', {5, 5, 6, 5, 5}},
    {'T', {7, 2, 2, 2, 2}}, {'V', {5, 5, 5, 5, 2}},
};

// The seven values' labels of a character, in bar order.
constexpr std::array<std::string_view, 7> LabelTexts{"ATK", "HIT", "DEF", "EVA", "ETH", "EDF", "AGI"};

void DrawLabel(FMenuArtTexels& page, std::string_view text, std::int32_t u, std::int32_t v)
{
    for (std::size_t k = 0; k < text.size(); ++k)
        for (const FLetter& letter : Letters)
            if (letter.Character == text[k])
            {
                const auto x = u + 4 * static_cast<std::int32_t>(k);
                page.Glyph(letter.Rows, x + 1, v + 2, 1, ArtShadow, false);
                page.Glyph(letter.Rows, x, v + 1, 1, ArtWhite, false);
            }
}

FVramImage MakeExtraPage()
{
    FMenuArtTexels page(ExtraPageX, ExtraPageY, ExtraPageTexels, ExtraPageRows);
    // The compare marks: a white triangle pointing up at (0, 0) and one pointing down at (8, 0); the
    // screen tints them.
    for (std::int32_t row = 0; row < 6; ++row)
        for (std::int32_t column = 0; column < 7; ++column)
        {
            const std::int32_t reach = std::abs(column - 3);
            if (reach <= row / 2 + (row % 2))
            {
                page.Set(column, row + 1, ArtWhite);
                page.Set(8 + column, 6 - row, ArtWhite);
            }
        }
    // The ability marks: a gold diamond, a pale ring and a white star, 8 x 8 each from u 16.
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
        {
            const std::int32_t dx = 2 * x - 7;
            const std::int32_t dy = 2 * y - 7;
            if (std::abs(dx) + std::abs(dy) <= 8)
                page.Set(16 + x, y, std::abs(dx) + std::abs(dy) >= 7 ? ArtWhite : ArtGold);
            const std::int32_t distance = dx * dx + dy * dy;
            if (distance <= 49 && distance >= 16)
                page.Set(24 + x, y, ArtHighlight);
            if (dx == 0 || dy == 0 || dx == dy || dx == -dy || std::abs(dx) + std::abs(dy) <= 4)
                if (std::abs(dx) <= 7 && std::abs(dy) <= 7)
                    page.Set(32 + x, y, ArtWhite);
        }
    for (std::size_t j = 0; j < LabelTexts.size(); ++j)
        DrawLabel(page, LabelTexts[j], 0, 8 + 8 * static_cast<std::int32_t>(j));
    return page.ToImage();
}

FSheetPart OnExtraPage(std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height)
{
    FSheetPart part = MenuArtPart(u, v, width, height);
    part.PageX = static_cast<std::int16_t>(ExtraPageX);
    part.PageY = static_cast<std::int16_t>(ExtraPageY);
    return part;
}

void PutWord(FMenuData& data, std::size_t at, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t k = 0; k < 4; ++k)
        data.MainTables.Bytes[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

void PutHalf(FMenuData& data, std::size_t at, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    data.MainTables.Bytes[at] = static_cast<std::uint8_t>(v);
    data.MainTables.Bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The frames both screens add to the art: the animated list cursor (all five steps the art's arrow, drawn
// left of and a little above the point it is placed at), the scroll thumb, the compare marks, the labels
// and the ability marks; the name strips in column 0 of page 6, 13 rows apart.
void AddScreenFrames(FMenuData& data)
{
    FSheetPart cursor = MenuArtPart(0, 16, 16, 16);
    cursor.X = -5;
    cursor.Y = -2;
    for (std::int32_t frame = 347; frame <= 351; ++frame)
        PutMenuArtFrame(data, frame, cursor);
    PutMenuArtFrame(data, 263, MenuArtPart(8, 112, 8, 8));
    PutMenuArtFrame(data, RiseFrame, OnExtraPage(0, 0, 8, 8));
    PutMenuArtFrame(data, FallFrame, OnExtraPage(8, 0, 8, 8));
    for (std::int16_t j = 0; j < static_cast<std::int16_t>(LabelTexts.size()); ++j)
        PutMenuArtFrame(data, FirstLabelFrame + j,
                        OnExtraPage(0, static_cast<std::int16_t>(8 + 8 * j), 16, 8));
    PutMenuArtFrame(data, DiamondMark, OnExtraPage(16, 0, 8, 8));
    PutMenuArtFrame(data, RingMark, OnExtraPage(24, 0, 8, 8));
    PutMenuArtFrame(data, StarMark, OnExtraPage(32, 0, 8, 8));
    for (std::size_t e = 0; e < 9; ++e)
    {
        PutWord(data, At::NameStripX + 4 * e, 0);
        PutWord(data, At::NameStripY + 4 * e, 13 * static_cast<std::int32_t>(e));
    }
}

void UploadScreenArt(FMainMenu& menu)
{
    UploadMenuPictureArt(menu);
    menu.UploadImage(MakeExtraPage(), MenuImageTag::MenuImages);
}

// Writes the ASCII name into name record n of the game state, ended by a 0.
void WriteName(FGameState& state, std::uint32_t n, std::string_view name)
{
    const FMutableByteSpan record = state.Record();
    std::size_t at = StateLayout::Names + StateLayout::NameBytes * n;
    for (const char character : name)
    {
        const FEncodedCharacter encoded = EncodeAsciiCharacter(character);
        if (encoded.Prefix != 0)
            record[at++] = encoded.Prefix;
        record[at++] = encoded.Code;
    }
    record[at] = 0;
}

void NameTheParty(FGameState& state)
{
    WriteName(state, 0, "Abel");
    WriteName(state, 1, "Bora");
    WriteName(state, 2, "Cid");
    WriteName(state, 3, "Dee");
}

// The party of the harness (characters 0-2) in the display slots.
void PlaceParty(FTestMainMenu& menu)
{
    menu.FilledSlotCount = 3;
    menu.GearSlotCount = 3;
    for (std::size_t k = 0; k < 3; ++k)
    {
        menu.SlotMember(k) = static_cast<std::uint8_t>(k);
        menu.SlotHasGear(k) = 1;
    }
}

// The menu zoomed in as a member screen finds it, the art uploaded and the party's name strips drawn.
FMenuTask OpenForPicture(FTestMainMenu& menu)
{
    menu.DrawingOn = true;
    PlaceParty(menu);
    menu.StartOpeningZoom();
    co_await AwaitMenuFrame(menu);
    while (menu.ZoomState != 0)
        co_await AwaitMenuFrame(menu);
    UploadScreenArt(menu);
    menu.DrawSlotNames();
}

// Holds the buttons for a frame and gives the screen a few frames to act on them and draw again.
void Press(FMenuHarness& harness, std::uint16_t buttons)
{
    harness.Pad.Hold(harness.FrameIndex(), 1, buttons);
    for (std::int32_t k = 0; k < 4; ++k)
        harness.StepFrame();
}

// Steps until the layer is shown, for at most `cap` frames.
bool StepUntilShown(FMenuHarness& harness, const FMainMenu& menu, std::size_t layer, std::int32_t cap = 200)
{
    for (std::int32_t k = 0; k < cap && !menu.IsLayerShown(layer); ++k)
        harness.StepFrame();
    return menu.IsLayerShown(layer);
}

void SetMessages(FMenuData& data, std::size_t screenText, const std::vector<std::string>& texts)
{
    data.ScreenTextBytes[screenText] = MakeMenuFixtureMessageTable(texts);
    TResult<FMessageTable> table = FMessageTable::Parse(data.ScreenTextBytes[screenText]);
    ASSERT_TRUE(table) << table.ErrorText();
    data.ScreenTexts[screenText] = std::move(*table);
}

// --- The equipment screen ----------------------------------------------------------------------------------

// Items of the picture: weapon 3 on the member, accessories 2 and 7 on it, four more in the inventory.
constexpr std::uint8_t LongSword = 3;
constexpr std::uint8_t PowerRing = 2;
constexpr std::uint8_t LuckyCharm = 7;

const std::vector<std::string> WeaponNames{"", "Dagger", "Short Sword", "Long Sword", "Flail"};
const std::vector<std::string> AccessoryNames{
    "",           "Cap",        "Power Ring",  "Bronze Ring", "Iron Bangle",
    "Guard Band", "Silk Scarf", "Lucky Charm", "Ether Gem"};

// A 16-byte record of the equipment tables: anyone may equip it, with the given value bytes.
void PutItem(FBytes& table, std::uint8_t item, std::uint8_t adds, std::uint8_t bonus, std::uint8_t bonusBits,
             std::uint8_t weaponAttack)
{
    const std::size_t at = std::size_t{item} * EquipmentRecordBytes;
    table[at] = 0xFF;
    table[at + 1] = 0xFF;
    table[at + 8] = adds;
    table[at + 12] = weaponAttack != 0 ? weaponAttack : bonus;
    table[at + 13] = bonusBits;
}

FEquipmentTables MakePictureEquipment()
{
    FBytes weapons(256 * EquipmentRecordBytes, 0);
    FBytes accessories(256 * EquipmentRecordBytes, 0);
    PutItem(weapons, LongSword, 0, 0, 0, 30);
    PutItem(accessories, PowerRing, 0, 12, 0x80, 0); // attack + 12
    PutItem(accessories, 4, 5, 0, 0, 0);             // defence + 5
    PutItem(accessories, 5, 15, 0, 0, 0);            // defence + 15
    PutItem(accessories, 6, 0, 4, 0x02, 0);          // evasion + 4
    PutItem(accessories, LuckyCharm, 0, 0, 0, 0);
    PutItem(accessories, 8, 0, 6, 0x10, 0); // ether attack + 6
    return MakeEquipmentTables(std::move(weapons), std::move(accessories));
}

// The kernel's tables of the pictures: the weapon (23) and accessory (17) names and the character table
// (27) through which the screens draw their small numbers: index 16 + d the digit d, every other index (195
// the blank place, 15 the missing value among them) a blank, as the picture font has no signs.
FMessageTableSet MakePictureTables()
{
    std::vector<FBytes> tables(27, MakeMenuFixtureMessageTable({""}));
    tables[17] = MakeMenuFixtureMessageTable(AccessoryNames);
    tables[23] = MakeMenuFixtureMessageTable(WeaponNames);
    const auto pairOf = [](char character)
    {
        const std::optional<FGlyphCode> code = CharacterToGlyphCode(character);
        return code ? std::array<std::uint8_t, 2>{code->Lead, code->Code} : std::array<std::uint8_t, 2>{};
    };
    FBytes characters;
    for (std::uint32_t index = 0; index < 200; ++index)
    {
        char character = ' ';
        if (index >= 16 && index <= 25)
            character = static_cast<char>('0' + (index - 16));
        const std::array<std::uint8_t, 2> pair = pairOf(character);
        characters.insert(characters.end(), pair.begin(), pair.end());
    }
    tables.push_back(std::move(characters));
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(BuildNameTableSet(tables));
    EXPECT_TRUE(set) << set.ErrorText();
    return std::move(*set);
}

struct FEquipPicture
{
    FMenuPictureArt Art{{"Menu 0", "Weapon", "Accessories", "Arm 1", "Arm 2", "Arm 3", "Arm 4"}};
    FMessageTableSet Tables = MakePictureTables();
    FMenuHarness Harness;

    FEquipPicture()
    {
        FMenuData& data = Art.Data;
        AddScreenFrames(data);
        // Window 4 (16, 12)-(144, 102): the labels at x 24, the equipped names at x 40 under them.
        const std::array<std::int32_t, 6> labelRows{18, 47, 18, 44, 70, 96};
        for (std::size_t i = 0; i < labelRows.size(); ++i)
        {
            PutWord(data, At::EquipLabelRows + 4 * i, labelRows[i]);
            data.MainTables.Bytes[At::EquipLabelTexts + i] = static_cast<std::uint8_t>(1 + i);
        }
        const std::array<std::int32_t, 8> cursorRows{29, 58, 71, 84, 29, 55, 81, 107};
        for (std::size_t e = 0; e < cursorRows.size(); ++e)
            PutWord(data, At::EquipCursorRows + 4 * e, cursorRows[e]);
        const std::array<std::int32_t, 4> textRows{31, 60, 73, 86};
        for (std::size_t i = 0; i < textRows.size(); ++i)
            PutWord(data, At::StatusTextRows + 4 * (5 + i), textRows[i]);
        // The name strip under window 4 between the switch arrows.
        PutWord(data, At::NameTableX + 4 * 2, 80);
        PutWord(data, At::NameTableY + 4 * 2, 110);
        PutWord(data, At::SwitchArrowX, 28);
        PutWord(data, At::SwitchArrowX + 4, 124);
        PutWord(data, At::SwitchArrowRows + 4, 113);
        // Window 3 from card 1's origin (128, 144): labels at the origin, bars 16 right, digits 84 right.
        for (std::size_t j = 0; j < LabelTexts.size(); ++j)
        {
            const auto n = static_cast<std::int32_t>(j);
            PutHalf(data, At::ValueBarLabels + 2 * j, FirstLabelFrame + n);
            PutHalf(data, At::ValueBarLabels + 26 + 2 * j, 0);
            PutHalf(data, At::ValueBarLabels + 52 + 2 * j, 8 * n);
        }
        PutWord(data, At::ValueBarPlace, 16);
        PutWord(data, At::ValueBarPlace + 4, 1);
        PutWord(data, At::ValueBarPlace + 8, 84);
        // The accessories' descriptions: three lines an item.
        std::vector<std::string> descriptions(3 * AccessoryNames.size());
        descriptions[3 * 5] = "A guard";
        descriptions[3 * 5 + 1] = "against";
        descriptions[3 * 5 + 2] = "blows";
        SetMessages(data, 5, descriptions);

        Harness.Services.MenuData = &data;
        Harness.Services.Font = &MenuPictureFont();
        Harness.Services.MessageTables = &Tables;

        FGameState& state = Harness.Record.State;
        NameTheParty(state);
        FMutableByteSpan abel = CharacterRecordOf(state, 0);
        const std::array<std::uint8_t, 8> bases{20, 18, 12, 30, 25, 0, 60, 20}; // bytes 88-95
        for (std::size_t k = 0; k < bases.size(); ++k)
            abel[88 + k] = bases[k];
        abel[106] = LongSword;
        abel[116] = PowerRing;
        abel[117] = LuckyCharm;
        abel[118] = 0;
        const FMutableByteSpan items = GetStateSpan(state, 2);
        const FMutableByteSpan counts = GetStateSpanAlt(state, 2);
        std::fill(items.begin(), items.end(), std::uint8_t{0});
        std::fill(counts.begin(), counts.end(), std::uint8_t{0});
        SetStateItem(state, 2, 0, 4, 12);
        SetStateItem(state, 2, 1, 5, 3);
        SetStateItem(state, 2, 2, 6, 25);
        SetStateItem(state, 2, 3, 8, 40);
    }
};

FMenuTask EquipPictureFlow(FTestMainMenu& menu)
{
    menu.Equipment = MakePictureEquipment();
    co_await OpenForPicture(menu);
    menu.SetUpCursors(3);
    co_await menu.StartEquip(0, 0, false);
    co_await WaitForEver(menu);
}

// Abel's equipment: "Weapon" over "Long Sword", "Accessories" over "Power Ring" and "Lucky Charm" in
// window 4, the name strip "Abel" between the switch arrows below it; the accessories' list open in window
// 2 ("Iron Bangle" 12, "Guard Band" 3, "Silk Scarf" 25, "Ether Gem" 40) with the thumb at its left and the
// cursor on "Guard Band"; window 3 the seven labelled bars of the values with the Power Ring (attack 62,
// defence 18), the fall of attack by 12 and the rise of defence by 15 marked with their differences;
// window 5 the Guard Band's three description lines.
TEST(MainMenuMemberPictures, TheEquipmentScreenComparesTheCandidateUnderTheCursor)
{
    FEquipPicture picture;
    FMenuHarness& harness = picture.Harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, EquipPictureFlow);
    ASSERT_TRUE(StepUntilShown(harness, menu, 76));
    Press(harness, PadDown);
    Press(harness, PadCircle);
    Press(harness, PadDown);
    for (std::int32_t k = 0; k < 4; ++k)
        harness.StepFrame();

    ASSERT_TRUE(menu.IsLayerShown(80));
    ASSERT_EQ(menu.EquipScreen.CandidateCount, 4);
    EXPECT_EQ(CharacterRecordOf(harness.Record.State, 0)[116], 5);
    EXPECT_EQ(menu.CompareValues[0], 62);
    EXPECT_EQ(menu.StatValues[0], 50);
    EXPECT_EQ(menu.CompareValues[2], 18);
    EXPECT_EQ(menu.StatValues[2], 33);
    EXPECT_EQ(menu.StatusScreen.CompareShown[0], 1);
    EXPECT_EQ(menu.StatusScreen.CompareShown[2], 1);

    const FOptionalError difference =
        CompareMenuPicture(harness.Host(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES),
                           "menu-equip-screen", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

// --- The ability progress list -----------------------------------------------------------------------------

constexpr std::size_t AbilityRows = 13;

struct FAbilityPicture
{
    FMenuPictureArt Art{{"Menu 0", "Menu 1", "Abilities", "Learned"}};
    FMessageTableSet Tables = MakePictureTables();
    FMenuHarness Harness;

    FAbilityPicture()
    {
        FMenuData& data = Art.Data;
        AddScreenFrames(data);
        for (std::size_t i = 0; i < AbilityRows; ++i)
            PutWord(data, At::AbilityRowBits + 4 * i, static_cast<std::int32_t>(0x8000u >> i));
        std::fill_n(data.MainTables.Bytes.begin() + At::AbilityMarkFrames, 5 * AbilityRows,
                    std::uint8_t{255});
        const auto mark = [&](std::size_t row, std::size_t k, std::int32_t frame)
        { data.MainTables.Bytes[At::AbilityMarkFrames + 5 * row + k] = static_cast<std::uint8_t>(frame); };
        mark(0, 0, DiamondMark);
        mark(0, 1, RingMark);
        mark(1, 0, DiamondMark);
        mark(2, 0, DiamondMark);
        mark(2, 1, RingMark);
        mark(2, 2, StarMark);
        mark(7, 0, StarMark);
        data.MainTables.Bytes[At::AbilityHeadings] = 2;
        data.MainTables.Bytes[At::AbilityHeadings + 1] = 3;
        // The name strip centred at x 236 in the heading's row, between the switch arrows.
        PutWord(data, At::StatusCardPlaces, 236);
        PutWord(data, At::StatusCardPlaces + 4, 16);
        PutWord(data, At::SwitchArrowX, 186);
        PutWord(data, At::SwitchArrowX + 4, 278);
        PutWord(data, At::SwitchArrowRows + 12, 19);

        // Entry e asks 100 of counter e % 7, so that the counter is the row's percentage.
        std::vector<FTestLearningRecord> records(11);
        for (FTestLearningRecord& record : records)
            for (std::uint8_t e = 0; e < AbilityRows; ++e)
            {
                record.Requirements[e][e % 7] = 100;
                record.Learnable.push_back(e);
            }
        data.GrowthTable = BuildLearningTable(records);
        SetMessages(data, 8,
                    {"Slash", "Guard", "Rush", "Focus", "Twin Cut", "Tempest", "Overdrive", "Finale", "Echo",
                     "Nova", "Rift", "Halo", "Zenith"});
        // Rows 0-6 take their value from byte 23 of command records 7-12.
        FBytes& commands = data.CharacterCommands[0];
        commands.assign(14 * 40, 0);
        const std::array<std::uint8_t, 7> values{3, 5, 2, 1, 4, 6, 7};
        for (std::size_t i = 0; i < values.size(); ++i)
            commands[40 * (i + 7) + 23] = values[i];

        Harness.Services.MenuData = &data;
        Harness.Services.Font = &MenuPictureFont();
        Harness.Services.MessageTables = &Tables;

        FGameState& state = Harness.Record.State;
        NameTheParty(state);
        // Learned: rows 0, 1, 2 and 7. On their way: row 3 at 30 % (left out), rows 4-6 at 50, 75 and 100 %.
        FMutableByteSpan party = PartyRecordOf(state, 0);
        const std::uint16_t learned = 0x8000 | 0x4000 | 0x2000 | 0x0100;
        party[0] = static_cast<std::uint8_t>(learned & 0xFF);
        party[1] = static_cast<std::uint8_t>(learned >> 8);
        FMutableByteSpan abel = CharacterRecordOf(state, 0);
        const std::array<std::uint16_t, 7> counters{0, 0, 0, 30, 50, 75, 100};
        for (std::size_t k = 0; k < counters.size(); ++k)
            static_cast<void>(WriteU16Le(abel, StateLayout::CharacterCounters + 2 * k, counters[k]));
    }
};

FMenuTask AbilityPictureFlow(FTestMainMenu& menu)
{
    co_await OpenForPicture(menu);
    co_await menu.StartAbilityProgress(0);
    co_await WaitForEver(menu);
}

// Abel's ability list in window 2: the heading "Learned" at its top left and the name strip "Abel"
// between the switch arrows at its top right; the learned rows "Slash" (value 3, a diamond and a ring),
// "Guard" (5, a diamond), "Rush" (2, a diamond, a ring and a star) and "Finale" (a star, no value); the
// rows on their way "Twin Cut" 50, "Tempest" 75 and "Overdrive" 100 with their green bars a half, three
// quarters and all of the way; "Focus" (30 %) and the closed rows 8-12 left out.
TEST(MainMenuMemberPictures, TheAbilityListShowsLearnedRowsAndRowsOnTheirWay)
{
    FAbilityPicture picture;
    FMenuHarness& harness = picture.Harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, AbilityPictureFlow);
    ASSERT_TRUE(StepUntilShown(harness, menu, 77));
    // The window's opening.
    for (std::int32_t k = 0; k < 30; ++k)
        harness.StepFrame();
    const std::array<std::uint8_t, AbilityRows> shown{1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    for (std::size_t r = 0; r < AbilityRows; ++r)
        EXPECT_EQ(menu.AbilityList.RowShown[r], shown[r]) << "row " << r;

    const FOptionalError difference =
        CompareMenuPicture(harness.Host(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES),
                           "menu-ability-list", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
