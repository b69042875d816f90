#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"
#include "core/menu/MenuServices.h"
#include "core/state/StateLayout.h"
#include "core/text/MesFont.h"
#include "core/text/MessageTable.h"
#include "tests/support/menu/CharacterCodeFixtures.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/state/PartyFixtures.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

namespace At = MainTablePlaces;

// The game pad word's bits as the main Menu's masks read them.
constexpr std::uint16_t Back = 0x0040;
constexpr std::uint16_t R1 = 0x0008;
constexpr std::uint16_t L1 = 0x0004;

constexpr std::uint8_t NoMember = 255;
constexpr std::size_t ListLayer = 77;
constexpr std::size_t HeadingLayer = 78;
constexpr std::size_t HeadingExtraLayer = 79;
constexpr std::size_t ArrowsLayer = 83;
constexpr std::size_t ArrowsShownLayer = 103;
constexpr std::size_t PlayTimeLayer = 6;
constexpr std::size_t PlayTimeWindowLayer = 33;
constexpr std::size_t ListWindowLayer = 34; // window 2's shown flag

constexpr std::uint8_t BarCode = 0x38;
constexpr std::uint8_t TextCode = 0x2C;

// The fixture's mark frames, the status card's name place and the command records' values.
constexpr std::int32_t MarkA = 40;
constexpr std::int32_t MarkB = 41;
constexpr std::int32_t MarkC = 42;
constexpr std::int32_t CardNameX = 150;
constexpr std::int32_t CardNameY = 22;
constexpr std::size_t FullCommandBytes = 14 * 40;

FSheetPart MakePart(std::int16_t u, std::int16_t v)
{
    FSheetPart part;
    part.U = u;
    part.V = v;
    part.Width = 8;
    part.Height = 8;
    part.ClutY = 480;
    part.PageX = 640;
    return part;
}

void PutFrame(FMenuData& data, std::int32_t frame, std::int16_t u)
{
    std::vector<FSheetPart> parts{MakePart(u, 0)};
    ASSERT_TRUE(data.Sheet.SetFrame(frame, parts));
}

void PutWord(FMenuData& data, std::size_t at, std::uint32_t value)
{
    for (std::size_t k = 0; k < 4; ++k)
        data.MainTables.Bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

std::vector<std::string> SkillTexts(std::uint32_t member)
{
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < 13; ++i)
        texts.push_back("Skill " + std::to_string(member) + " " + std::to_string(i));
    return texts;
}

// A menu data of the list's own: row i's learned bit 0x8000 >> i, marks in rows 0 and 2, the headings
// "Ability" and "Learned" (menu texts 2 and 3), every member learning all 13 entries with entry e asking
// 100 of counter e % 7 (so that row e's percentage is that counter for rows 0-6), the characters' ability
// texts "Skill m i", and command tables of `commandBytes` whose record i + 7 holds value i + 1 at byte 23.
std::unique_ptr<FMenuData> MakeAbilityData(std::size_t commandBytes = FullCommandBytes)
{
    auto data = std::make_unique<FMenuData>();
    PutFrame(*data, MarkA, 0);
    PutFrame(*data, MarkB, 8);
    PutFrame(*data, MarkC, 16);
    PutFrame(*data, 356, 24);
    PutFrame(*data, 357, 32);
    for (std::size_t i = 0; i < 13; ++i)
        PutWord(*data, At::AbilityRowBits + 4 * i, 0x8000u >> i);
    std::fill_n(data->MainTables.Bytes.begin() + At::AbilityMarkFrames, 65, std::uint8_t{255});
    data->MainTables.Bytes[At::AbilityMarkFrames + 0] = MarkA;
    data->MainTables.Bytes[At::AbilityMarkFrames + 2] = MarkB;
    data->MainTables.Bytes[At::AbilityMarkFrames + 4] = MarkC;
    data->MainTables.Bytes[At::AbilityMarkFrames + 10 + 1] = MarkC;
    data->MainTables.Bytes[At::AbilityHeadings] = 2;
    data->MainTables.Bytes[At::AbilityHeadings + 1] = 3;
    PutWord(*data, At::StatusCardPlaces, CardNameX);
    PutWord(*data, At::StatusCardPlaces + 4, CardNameY);
    PutWord(*data, At::SwitchArrowX, 70);
    PutWord(*data, At::SwitchArrowX + 4, 290);
    PutWord(*data, At::SwitchArrowRows + 12, 100);

    data->MenuTextBytes = MakeMenuFixtureMessageTable({"Menu 0", "Menu 1", "Ability", "Learned"});
    data->MenuTexts = std::move(*FMessageTable::Parse(data->MenuTextBytes));

    std::vector<FTestLearningRecord> records(11);
    for (FTestLearningRecord& record : records)
    {
        for (std::size_t e = 0; e < 13; ++e)
            record.Requirements[e][e % 7] = 100;
        for (std::uint8_t e = 0; e < 13; ++e)
            record.Learnable.push_back(e);
    }
    data->GrowthTable = BuildLearningTable(records);

    for (std::uint32_t m = 0; m < 11; ++m)
    {
        const std::size_t t = 8 + m;
        data->ScreenTextBytes[t] = MakeMenuFixtureMessageTable(SkillTexts(m));
        data->ScreenTexts[t] = std::move(*FMessageTable::Parse(data->ScreenTextBytes[t]));
        FBytes& commands = data->CharacterCommands[m];
        commands.assign(commandBytes, 0);
        for (std::size_t i = 0; i < 7; ++i)
            if (40 * (i + 7) + 23 < commands.size())
                commands[40 * (i + 7) + 23] = static_cast<std::uint8_t>(i + 1);
    }
    return data;
}

std::vector<FTestMember> BenchMembers()
{
    std::vector<FTestMember> members;
    for (const std::uint8_t c : {0, 1, 2, 7, 8})
    {
        FTestMember member;
        member.Character = c;
        members.push_back(member);
    }
    return members;
}

struct FOutcome
{
    bool Ended = false;
};

// Places the slots' members as the status screen finds them, the play time shown, then runs the list.
FMenuTask RunList(FTestMainMenu& menu, std::array<std::uint8_t, 3> slots, std::int32_t slot,
                  FOutcome& outcome)
{
    menu.DrawingOn = true;
    menu.SoundOn = true;
    menu.FilledSlotCount = 0;
    for (std::size_t k = 0; k < slots.size(); ++k)
    {
        menu.SlotMember(k) = slots[k];
        if (slots[k] != NoMember)
            ++menu.FilledSlotCount;
        menu.Layout.NameStripX[k] = static_cast<std::int32_t>(10 + k);
        menu.Layout.NameStripY[k] = static_cast<std::int32_t>(40 + 13 * k);
    }
    menu.ShowLayer(PlayTimeLayer);
    menu.ShowLayer(PlayTimeWindowLayer);
    menu.ShowLayer(HeadingExtraLayer);
    co_await menu.StartAbilityProgress(slot);
    outcome.Ended = true;
    for (;;)
        co_await AwaitMenuFrame(menu);
}

struct FAbilityBench
{
    explicit FAbilityBench(std::array<std::uint8_t, 3> slots = {0, 1, 2},
                           std::size_t commandBytes = FullCommandBytes)
        : Harness(BenchMembers(), slots), Data(MakeAbilityData(commandBytes)), Slots(slots)
    {
        Harness.Services.MenuData = Data.get();
    }

    // Counter k (0-6) of the character: row k's percentage with the bench's growth table.
    void SetCounter(std::int32_t character, std::uint32_t k, std::uint16_t value)
    {
        FMutableByteSpan record = CharacterRecordOf(Harness.Record.State, character);
        ASSERT_TRUE(WriteU16Le(record, StateLayout::CharacterCounters + 2 * k, value));
    }
    void SetLearned(std::int32_t character, std::uint16_t bits)
    {
        FMutableByteSpan record = PartyRecordOf(Harness.Record.State, character);
        record[0] = static_cast<std::uint8_t>(bits & 0xFF);
        record[1] = static_cast<std::uint8_t>(bits >> 8);
    }

    // Opens the list on the slot and steps until its first drawing is in the draw list.
    FTestMainMenu& Open(std::int32_t slot)
    {
        const std::array<std::uint8_t, 3> slots = Slots;
        Menu = &OpenTestMainMenu(Harness, [this, slots, slot](FTestMainMenu& menu)
                                 { return RunList(menu, slots, slot, Outcome); });
        Step();
        Step();
        return *Menu;
    }

    FMenuFrameRecord Step()
    {
        Last = Harness.StepFrame();
        return Last;
    }

    // Holds the buttons for one frame and steps until the flow has acted on them and drawn again.
    void Press(std::uint16_t buttons)
    {
        Harness.Pad.Hold(Harness.FrameIndex(), 1, buttons);
        Step();
        Step();
        Step();
    }

    FMenuHarness Harness;
    std::unique_ptr<FMenuData> Data;
    std::array<std::uint8_t, 3> Slots;
    FOutcome Outcome;
    FTestMainMenu* Menu = nullptr;
    FMenuFrameRecord Last;
};

std::vector<FGpuPacket> PacketsWithCode(const FMenuFrameRecord& frame, std::uint8_t code)
{
    std::vector<FGpuPacket> out;
    for (const FGpuPacket& packet : frame.Packets)
        if (packet.Code == code)
            out.push_back(packet);
    return out;
}

struct FRect
{
    std::int32_t Left, Top, Right, Bottom;
    friend bool operator==(const FRect&, const FRect&) = default;
};

FRect ScreenRect(const FGpuPacket& packet)
{
    return {packet.Vertices[0].X, packet.Vertices[0].Y, packet.Vertices[3].X, packet.Vertices[3].Y};
}

// The 3-D corners as the screen rectangle they stand for.
FRect CornerRect(const FGpuPacket& packet)
{
    return {packet.CameraVertices[0][0] + 160, packet.CameraVertices[0][1] + 112,
            packet.CameraVertices[3][0] + 160, packet.CameraVertices[3][1] + 112};
}

bool HasPacketAt(const std::vector<FGpuPacket>& packets, const FRect& rect)
{
    return std::any_of(packets.begin(), packets.end(),
                       [&rect](const FGpuPacket& packet) { return ScreenRect(packet) == rect; });
}

std::size_t UploadsAt(const FMenuFrameRecord& frame, std::uint16_t x, std::uint16_t y)
{
    return static_cast<std::size_t>(std::count_if(frame.Uploads.begin(), frame.Uploads.end(),
                                                  [x, y](const FVramImage& image)
                                                  { return image.X == x && image.Y == y; }));
}

std::size_t ShownRows(const FMainMenu& menu)
{
    return static_cast<std::size_t>(
        std::count(menu.AbilityList.RowShown.begin(), menu.AbilityList.RowShown.end(), std::uint8_t{1}));
}

// --- Rows on their way: the percentage and the bar
// ----------------------------------------------------------

struct FPercentCase
{
    std::uint16_t Percent;
    bool WholeBar;
    bool Listed;
    std::array<std::uint16_t, 3> Codes;
    std::int32_t BarLength;
};

class MainMenuAbilitiesPercent : public testing::TestWithParam<FPercentCase>
{
};

TEST_P(MainMenuAbilitiesPercent, ShowsTheRowWithItsPercentageAndBar)
{
    const FPercentCase& c = GetParam();
    FAbilityBench bench;
    bench.Harness.Services.FixFlags[MenuFixFlags::DeathblowBarWhole - MenuFixFlags::First] =
        c.WholeBar ? 1 : 0;
    bench.SetCounter(0, 3, c.Percent); // row 3 of character 0
    FTestMainMenu& menu = bench.Open(0);
    const FAbilityListGroup& list = menu.AbilityList;

    EXPECT_EQ(ShownRows(menu), c.Listed ? 1u : 0u);
    EXPECT_EQ(list.RowShown[3], c.Listed ? 1 : 0);
    const std::vector<FGpuPacket> bars = PacketsWithCode(bench.Last, BarCode);
    if (!c.Listed)
    {
        EXPECT_EQ(list.PercentShown[3], 0);
        EXPECT_TRUE(bars.empty());
        return;
    }
    EXPECT_EQ(list.PercentShown[3], 1);
    EXPECT_EQ(list.PercentCodes[3], c.Codes);
    EXPECT_EQ(list.ValueCells[3].A.Code, 0) << "a row on its way has no value";
    EXPECT_TRUE(list.Marks[3].empty());

    // The bar: 8 high from y 35 + 13 x 3, green at the top and black at the bottom, drawn as it stands.
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(ScreenRect(bars[0]), (FRect{212, 74, 212 + c.BarLength, 82}));
    for (std::size_t k = 0; k < 4; ++k)
    {
        const FGpuVertex& vertex = bars[0].Vertices[k];
        EXPECT_EQ(vertex.Red, 0);
        EXPECT_EQ(vertex.Green, k < 2 ? 255 : 0);
        EXPECT_EQ(vertex.Blue, 0);
    }
    // The percentage's cell at x 266, the name's at x 92, one text line of row 3.
    EXPECT_EQ(CornerRect(list.PercentCells[3].A).Left, 266);
    EXPECT_EQ(CornerRect(list.PercentCells[3].A).Top, 70);
    EXPECT_EQ(CornerRect(list.NameCells[3].A), (FRect{92, 70, 92 + list.NameCells[3].Width, 83}));
}

INSTANTIATE_TEST_SUITE_P(MainMenuAbilities, MainMenuAbilitiesPercent,
                         testing::Values(FPercentCase{49, true, false, {}, 0},
                                         FPercentCase{50, true, true, {195, 21, 16}, 27},
                                         FPercentCase{99, true, true, {195, 25, 25}, 53},
                                         FPercentCase{100, true, true, {17, 16, 16}, 54},
                                         FPercentCase{100, false, true, {17, 16, 16}, 0},
                                         FPercentCase{50, false, true, {195, 21, 16}, 27}));

// The name and the percentage share a row image: the name in plane 0, the percentage's character codes in
// plane 1 as the kernel's character table draws them, the name kept when the percentage is drawn over it.
// A learned row's value code goes into plane 1 of its row's image the same way.
TEST(MainMenuAbilitiesText, RowImagesHoldTheNameAndTheCodes)
{
    TResult<FMesFont> font = MakeTestFont(FFontFileLayout{});
    ASSERT_TRUE(font.HasValue());
    const FMessageTableSet tables = MakeCharacterCodeTables();
    FAbilityBench bench;
    bench.Harness.Services.Font = &font.Value();
    bench.Harness.Services.MessageTables = &tables;
    bench.SetCounter(0, 0, 50);
    bench.SetCounter(0, 1, 64);
    bench.SetLearned(0, 0x2000); // row 2: value 3, code 19
    FTestMainMenu& menu = bench.Open(0);
    const FMenuFrameRecord& drawn = bench.Last;

    // Row 0 at (384, 128), row 1 at (408, 128): the name's upload, then the one with the percentage.
    std::vector<FVramImage> row0;
    for (const FVramImage& image : drawn.Uploads)
        if (image.X == 384 && image.Y == 128)
            row0.push_back(image);
    ASSERT_EQ(row0.size(), 2u);
    EXPECT_EQ(UploadsAt(drawn, 408, 128), 2u);
    ASSERT_EQ(row0[1].Width, 24);
    ASSERT_EQ(row0[1].Height, 13);
    ASSERT_EQ(row0[1].Units.size(), 24u * 13u);

    // The expectation through the same path on an empty image of the row's size.
    const auto drawCodes = [&menu](std::span<const std::uint16_t> codes, std::int32_t& width)
    {
        FVramImage image;
        image.Width = 24;
        image.Height = 13;
        image.Units.assign(24 * 13, 0);
        width = menu.DrawCharacterCodes(menu.SmallLayout, image, codes, 1);
        return image.Units;
    };
    const std::array<std::uint16_t, 3> percent{195, 21, 16};
    std::int32_t percentWidth = 0;
    const std::vector<std::uint16_t> expected = drawCodes(percent, percentWidth);
    bool nameDrawn = false;
    bool codesDrawn = false;
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        ASSERT_EQ(row0[1].Units[k] & 0xCCCC, expected[k]) << "unit " << k;
        ASSERT_EQ(row0[1].Units[k] & 0x3333, row0[0].Units[k] & 0x3333) << "unit " << k;
        nameDrawn = nameDrawn || (row0[0].Units[k] & 0x3333) != 0;
        codesDrawn = codesDrawn || expected[k] != 0;
    }
    EXPECT_TRUE(nameDrawn);
    EXPECT_TRUE(codesDrawn);
    EXPECT_EQ(menu.AbilityList.PercentCells[0].Width, percentWidth);

    // Row 2 (learned) at (384, 141): one upload with the name and the value.
    std::vector<FVramImage> row2;
    for (const FVramImage& image : drawn.Uploads)
        if (image.X == 384 && image.Y == 141)
            row2.push_back(image);
    ASSERT_EQ(row2.size(), 1u);
    ASSERT_EQ(row2[0].Units.size(), 24u * 13u);
    EXPECT_EQ(menu.AbilityList.ValueCodes[2], 19);
    const std::array<std::uint16_t, 1> value{19};
    std::int32_t valueWidth = 0;
    const std::vector<std::uint16_t> expectedValue = drawCodes(value, valueWidth);
    EXPECT_GT(valueWidth, 0);
    EXPECT_EQ(menu.AbilityList.ValueCells[2].Width, valueWidth);
    bool valueName = false;
    for (std::size_t k = 0; k < expectedValue.size(); ++k)
    {
        ASSERT_EQ(row2[0].Units[k] & 0xCCCC, expectedValue[k]) << "unit " << k;
        valueName = valueName || (row2[0].Units[k] & 0x3333) != 0;
    }
    EXPECT_TRUE(valueName);

    // The cells read their image: page 6, u 0 or 96, v 128, the name in palette 0x7440, the numbers 0x7441.
    const FAbilityListGroup& list = menu.AbilityList;
    EXPECT_EQ(list.NameCells[0].A.Texpage, 6);
    EXPECT_EQ(list.NameCells[0].A.Clut, 0x7440);
    EXPECT_EQ(list.PercentCells[1].A.Clut, 0x7441);
    EXPECT_EQ(list.NameCells[1].A.Vertices[0].U, 96);
    EXPECT_EQ(list.NameCells[1].A.Vertices[0].V, 128);
    EXPECT_EQ(list.PercentCells[0].A.Vertices[0].U, 0);
    EXPECT_EQ(list.PercentCodes[1], (std::array<std::uint16_t, 3>{195, 22, 20}));
}

// --- Learned rows ---------------------------------------------------------------------------------------

TEST(MainMenuAbilitiesLearned, ShowTheValueCodeAndTheMarks)
{
    FAbilityBench bench;
    // Rows 0, 2 and 8 learned; row 5 at 80 % but learned too, so it shows as learned.
    bench.SetLearned(1, 0x8000 | 0x2000 | 0x0400 | 0x0080);
    bench.SetCounter(1, 5, 80);
    FTestMainMenu& menu = bench.Open(1);
    const FAbilityListGroup& list = menu.AbilityList;

    EXPECT_EQ(ShownRows(menu), 4u);
    for (const std::size_t row : {0u, 2u, 5u, 8u})
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(list.RowShown[row], 1);
        EXPECT_EQ(list.PercentShown[row], 0);
        EXPECT_EQ(list.BarShown[row], 0);
        EXPECT_EQ(list.ValueCells[row].A.Code, TextCode);
        const auto y = static_cast<std::int32_t>(31 + 13 * row);
        EXPECT_EQ(CornerRect(list.ValueCells[row].A).Left, 200);
        EXPECT_EQ(CornerRect(list.ValueCells[row].A).Top, y);
        EXPECT_EQ(CornerRect(list.NameCells[row].A).Left, 92);
    }
    // Value i + 1 of record i + 7 as code i + 17; row 8 has no command value.
    EXPECT_EQ(list.ValueCodes[0], 17);
    EXPECT_EQ(list.ValueCodes[2], 19);
    EXPECT_EQ(list.ValueCodes[5], 22);
    EXPECT_EQ(list.ValueCodes[8], 15);

    // Row 0's marks 40, 42 at x 212 and 244 (its 255s skipped), 42 again at x 276; row 2's 42 at x 228.
    ASSERT_EQ(list.Marks[0].size(), 3u);
    EXPECT_EQ(list.Marks[0][0].Vertices[0].X, 212);
    EXPECT_EQ(list.Marks[0][1].Vertices[0].X, 244);
    EXPECT_EQ(list.Marks[0][2].Vertices[0].X, 276);
    EXPECT_EQ(list.Marks[0][0].Vertices[0].Y, 31);
    EXPECT_EQ(list.Marks[0][1].Vertices[0].U, 8);
    ASSERT_EQ(list.Marks[2].size(), 1u);
    EXPECT_EQ(list.Marks[2][0].Vertices[0].X, 228);
    EXPECT_EQ(list.Marks[2][0].Vertices[0].Y, 57);
    EXPECT_TRUE(list.Marks[5].empty());
    EXPECT_TRUE(PacketsWithCode(bench.Last, BarCode).empty());

    // The marks reach the draw list where they were drawn.
    const std::vector<FGpuPacket> marks = PacketsWithCode(bench.Last, 0x2D);
    EXPECT_TRUE(HasPacketAt(marks, {212, 31, 220, 39}));
    EXPECT_TRUE(HasPacketAt(marks, {228, 57, 236, 65}));
}

TEST(MainMenuAbilitiesLearned, LearnedBitsOutsideTheLearnableEntriesDoNotCount)
{
    FAbilityBench bench;
    // Character 0 learns only two entries: its mask is 0xC000, so row 2's bit is not learned and row 2 is
    // judged by its percentage (60 %).
    std::vector<FTestLearningRecord> records(11);
    for (FTestLearningRecord& record : records)
    {
        for (std::size_t e = 0; e < 13; ++e)
            record.Requirements[e][e % 7] = 100;
        record.Learnable = {0, 1};
    }
    bench.Data->GrowthTable = BuildLearningTable(records);
    bench.SetLearned(0, 0x8000 | 0x2000);
    bench.SetCounter(0, 2, 60);
    FTestMainMenu& menu = bench.Open(0);
    const FAbilityListGroup& list = menu.AbilityList;
    EXPECT_EQ(list.ValueCells[0].A.Code, TextCode);
    EXPECT_EQ(list.ValueCells[2].A.Code, 0);
    EXPECT_EQ(list.PercentShown[2], 1);
    EXPECT_EQ(list.PercentCodes[2], (std::array<std::uint16_t, 3>{195, 22, 16}));
}

TEST(MainMenuAbilitiesLearned, ShortCommandTableGivesCode15)
{
    // Records 7 to 9 fit (row 2's byte is byte 383); rows 3 on find no record.
    FAbilityBench bench({0, 1, 2}, 40 * 9 + 24);
    bench.SetLearned(0, 0x8000 | 0x2000 | 0x1000 | 0x0200);
    FTestMainMenu& menu = bench.Open(0);
    const FAbilityListGroup& list = menu.AbilityList;
    EXPECT_EQ(list.ValueCodes[0], 17);
    EXPECT_EQ(list.ValueCodes[2], 19);
    EXPECT_EQ(list.ValueCodes[3], 15);
    EXPECT_EQ(list.ValueCodes[6], 15);
}

TEST(MainMenuAbilitiesLearned, ValueCodeWrapsAsAByte)
{
    FAbilityBench bench;
    bench.Data->CharacterCommands[0][40 * 7 + 23] = 250;
    bench.SetLearned(0, 0x8000);
    FTestMainMenu& menu = bench.Open(0);
    EXPECT_EQ(menu.AbilityList.ValueCodes[0], 10);
}

// --- Set-up, name strip and closing ---------------------------------------------------------------------

TEST(MainMenuAbilitiesScreen, SetUpOpensTheWindowWithItsHeadingAndNameStrip)
{
    FAbilityBench bench;
    bench.SetCounter(1, 0, 75);
    FTestMainMenu& menu = bench.Open(1);
    const FAbilityListGroup& list = menu.AbilityList;

    EXPECT_TRUE(menu.IsLayerShown(ListLayer));
    EXPECT_TRUE(menu.IsLayerShown(HeadingLayer));
    EXPECT_FALSE(menu.IsLayerShown(PlayTimeLayer));
    EXPECT_FALSE(menu.IsLayerShown(PlayTimeWindowLayer));
    EXPECT_TRUE(menu.IsLayerShown(ListWindowLayer));
    EXPECT_EQ(menu.WindowOpenings[2].X, 68);
    EXPECT_EQ(menu.WindowOpenings[2].Y, 10);
    EXPECT_EQ(menu.WindowOpenings[2].TargetWidth, 228);
    EXPECT_EQ(menu.WindowOpenings[2].TargetHeight, 196);

    // The heading: the second text at (76, 18), its own width wide, 13 high, drawn as it stands.
    const std::int32_t w = list.HeadingCells[1].Width;
    EXPECT_GT(w, 0);
    EXPECT_EQ(ScreenRect(list.HeadingHighlight), (FRect{76, 18, 76 + w, 31}));
    EXPECT_TRUE(HasPacketAt(PacketsWithCode(bench.Last, TextCode), {76, 18, 76 + w, 31}));

    // The name strip: 72 x 13 at the card's name place less 36, member 1's palette, slot 1's strip.
    const FGpuPacket& strip = list.NameStrip;
    EXPECT_EQ(strip.Code, TextCode);
    EXPECT_EQ(strip.Texpage, 6);
    EXPECT_EQ(strip.Clut, 0x7441);
    EXPECT_EQ(ScreenRect(strip), (FRect{CardNameX - 36, CardNameY, CardNameX + 36, CardNameY + 13}));
    EXPECT_EQ(strip.Vertices[0].U, 44);
    EXPECT_EQ(strip.Vertices[0].V, 53);
    EXPECT_EQ(strip.Vertices[3].U, 44 + 72);
    EXPECT_TRUE(HasPacketAt(PacketsWithCode(bench.Last, TextCode), ScreenRect(strip)));

    // Two other members with lists: the arrows at row 3.
    EXPECT_TRUE(menu.IsLayerShown(ArrowsLayer));
    EXPECT_TRUE(menu.IsLayerShown(ArrowsShownLayer));
    ASSERT_FALSE(menu.SwitchArrows.empty());
    EXPECT_EQ(menu.SwitchArrows.front().Vertices[0].Y, 100);
}

TEST(MainMenuAbilitiesScreen, BackClosesInItsOrder)
{
    FAbilityBench bench;
    bench.SetCounter(0, 0, 90);
    FTestMainMenu& menu = bench.Open(0);
    ASSERT_TRUE(menu.IsLayerShown(ArrowsShownLayer));
    ASSERT_FALSE(PacketsWithCode(bench.Last, BarCode).empty());

    bench.Harness.Pad.Hold(bench.Harness.FrameIndex(), 1, Back);
    bench.Step(); // the frame that reads Cross
    const FMenuFrameRecord closing = bench.Step();
    EXPECT_FALSE(menu.IsLayerShown(ListLayer));
    EXPECT_FALSE(menu.IsLayerShown(ArrowsLayer));
    EXPECT_FALSE(menu.IsLayerShown(ArrowsShownLayer));
    EXPECT_FALSE(menu.IsWindowShown(2));
    EXPECT_TRUE(menu.IsLayerShown(HeadingLayer)) << "the heading goes a frame later";
    EXPECT_TRUE(menu.IsLayerShown(HeadingExtraLayer));
    EXPECT_FALSE(bench.Outcome.Ended);
    EXPECT_TRUE(PacketsWithCode(closing, BarCode).empty());

    bench.Step();
    EXPECT_FALSE(menu.IsLayerShown(HeadingLayer));
    EXPECT_FALSE(menu.IsLayerShown(HeadingExtraLayer));
    EXPECT_TRUE(bench.Outcome.Ended);
}

// --- Members 7 and 8 ------------------------------------------------------------------------------------

class MainMenuAbilitiesNoList : public testing::TestWithParam<std::uint8_t>
{
};

TEST_P(MainMenuAbilitiesNoList, IsRefusedWithSound4)
{
    FAbilityBench bench({GetParam(), 0, 1});
    FTestMainMenu& menu = bench.Open(0);
    EXPECT_TRUE(bench.Outcome.Ended);
    const std::vector<std::uint32_t> effects = bench.Harness.Sound.Effects();
    EXPECT_EQ(std::count(effects.begin(), effects.end(), 4u), 1);
    EXPECT_FALSE(menu.IsLayerShown(ListLayer));
    EXPECT_FALSE(menu.IsLayerShown(HeadingLayer));
    EXPECT_FALSE(menu.IsWindowShown(2));
    EXPECT_TRUE(menu.IsLayerShown(PlayTimeLayer));
}

TEST_P(MainMenuAbilitiesNoList, IsSkippedWhenSwitching)
{
    FAbilityBench bench({0, GetParam(), 2});
    bench.SetCounter(0, 0, 60); // character 0: row 0
    bench.SetCounter(2, 1, 70); // character 2: row 1
    FTestMainMenu& menu = bench.Open(0);
    const FAbilityListGroup& list = menu.AbilityList;
    ASSERT_EQ(list.RowShown[0], 1);

    bench.Press(R1); // slot 1 is passed over
    EXPECT_EQ(list.RowShown[0], 0);
    EXPECT_EQ(list.RowShown[1], 1);
    EXPECT_EQ(list.PercentCodes[1], (std::array<std::uint16_t, 3>{195, 23, 16}));
    EXPECT_EQ(list.NameStrip.Vertices[0].U, 48); // slot 2's strip

    bench.Press(L1); // back over slot 1 to slot 0
    EXPECT_EQ(list.RowShown[0], 1);
    EXPECT_EQ(list.RowShown[1], 0);

    bench.Press(L1); // from slot 0 backwards: slot 2
    EXPECT_EQ(list.RowShown[1], 1);
    EXPECT_FALSE(bench.Outcome.Ended);
}

INSTANTIATE_TEST_SUITE_P(MainMenuAbilities, MainMenuAbilitiesNoList,
                         testing::Values(std::uint8_t{7}, std::uint8_t{8}));

struct FLoneCase
{
    std::array<std::uint8_t, 3> Slots;
    std::int32_t Slot;
};

class MainMenuAbilitiesLoneMember : public testing::TestWithParam<FLoneCase>
{
};

TEST_P(MainMenuAbilitiesLoneMember, HasNoArrowsAndStays)
{
    const FLoneCase& c = GetParam();
    FAbilityBench bench(c.Slots);
    bench.SetCounter(0, 0, 60);
    FTestMainMenu& menu = bench.Open(c.Slot);
    EXPECT_FALSE(menu.IsLayerShown(ArrowsLayer));
    EXPECT_FALSE(menu.IsLayerShown(ArrowsShownLayer));
    EXPECT_TRUE(menu.SwitchArrows.empty());
    ASSERT_EQ(menu.AbilityList.RowShown[0], 1);

    for (const std::uint16_t button : {R1, L1})
    {
        bench.Harness.Pad.Hold(bench.Harness.FrameIndex(), 1, button);
        std::size_t redraws = 0;
        for (int k = 0; k < 3; ++k)
            redraws += UploadsAt(bench.Step(), 384, 128);
        EXPECT_EQ(redraws, 0u) << "the list is not drawn again";
        EXPECT_EQ(menu.AbilityList.RowShown[0], 1);
    }
    EXPECT_FALSE(bench.Outcome.Ended);
}

INSTANTIATE_TEST_SUITE_P(MainMenuAbilities, MainMenuAbilitiesLoneMember,
                         testing::Values(FLoneCase{{0, 7, 8}, 0}, FLoneCase{{0, NoMember, 8}, 0},
                                         FLoneCase{{NoMember, 0, NoMember}, 1}, FLoneCase{{7, 8, 0}, 2}));

TEST(MainMenuAbilitiesScreen, OneOtherMemberWithAListGetsArrows)
{
    FAbilityBench bench({0, 1, 7});
    FTestMainMenu& menu = bench.Open(0);
    EXPECT_TRUE(menu.IsLayerShown(ArrowsLayer));
    EXPECT_TRUE(menu.IsLayerShown(ArrowsShownLayer));
}

// --- Bad input ------------------------------------------------------------------------------------------

// Runs the list to its end with Back; the list's rows as they stood while it was open.
std::size_t OpenAndClose(FAbilityBench& bench, std::int32_t slot)
{
    FTestMainMenu& menu = bench.Open(slot);
    const std::size_t rows = ShownRows(menu);
    EXPECT_TRUE(menu.IsLayerShown(ListLayer));
    bench.Press(Back);
    bench.Step();
    EXPECT_TRUE(bench.Outcome.Ended);
    EXPECT_FALSE(menu.IsLayerShown(ListLayer));
    return rows;
}

TEST(MainMenuAbilitiesBadInput, NoGameStateListsNothing)
{
    FAbilityBench bench;
    bench.SetLearned(0, 0xFFFF);
    bench.Harness.Services.GameState = nullptr;
    EXPECT_EQ(OpenAndClose(bench, 0), 0u);
}

TEST(MainMenuAbilitiesBadInput, ShortGrowthTableListsNothing)
{
    FAbilityBench bench;
    bench.Data->GrowthTable.resize(1);
    bench.SetLearned(0, 0xFFFF);
    bench.SetCounter(0, 0, 100);
    EXPECT_EQ(OpenAndClose(bench, 0), 0u);
}

TEST(MainMenuAbilitiesBadInput, GrowthTableWithoutTheLearnableListLearnsNothing)
{
    // Character 0's requirements are there, its learnable list is not: no bit counts as learned, and the
    // rows are judged by their percentages alone.
    FAbilityBench bench;
    bench.Data->GrowthTable.resize(200);
    bench.SetLearned(0, 0xFFFF);
    bench.SetCounter(0, 0, 100);
    FTestMainMenu& menu = bench.Open(0);
    EXPECT_EQ(ShownRows(menu), 1u);
    EXPECT_EQ(menu.AbilityList.ValueCells[0].A.Code, 0);
    EXPECT_EQ(menu.AbilityList.PercentCodes[0], (std::array<std::uint16_t, 3>{17, 16, 16}));
}

TEST(MainMenuAbilitiesBadInput, NoMenuDataListsNothing)
{
    FAbilityBench bench;
    bench.SetLearned(0, 0xFFFF);
    bench.SetCounter(0, 0, 100);
    bench.Harness.Services.MenuData = nullptr;
    EXPECT_EQ(OpenAndClose(bench, 0), 0u);
}

TEST(MainMenuAbilitiesBadInput, MissingTextsAndEmptySlotDrawNothingBroken)
{
    FAbilityBench bench({NoMember, 0, 1});
    bench.Data->ScreenTexts[8].reset();
    bench.SetCounter(0, 0, 60);
    FTestMainMenu& menu = bench.Open(1);
    EXPECT_EQ(menu.AbilityList.RowShown[0], 1);
    EXPECT_EQ(menu.AbilityList.NameCells[0].Width, 0);
    // An empty slot and a slot outside 0-2 list nothing.
    menu.DrawAbilityProgress(0);
    EXPECT_EQ(ShownRows(menu), 0u);
    menu.DrawAbilityProgress(-4);
    menu.DrawAbilityProgress(9);
    EXPECT_EQ(ShownRows(menu), 0u);
}

TEST(MainMenuAbilitiesBadInput, MarksOutsideTheRowsOrPercentsAreKeptInRange)
{
    FAbilityBench bench;
    FTestMainMenu& menu = bench.Open(0);
    FAbilityListGroup& list = menu.AbilityList;
    menu.DrawAbilityMarks(-1, 2, 50);
    menu.DrawAbilityMarks(13, 1, 50);
    EXPECT_EQ(std::count(list.PercentShown.begin(), list.PercentShown.end(), std::uint8_t{1}), 0);

    menu.DrawAbilityMarks(4, 2, 250);
    EXPECT_EQ(list.PercentCodes[4], (std::array<std::uint16_t, 3>{17, 16, 16}));
    EXPECT_EQ(ScreenRect(list.Bars[4]).Right, 212 + 54);
    menu.DrawAbilityMarks(4, 2, -7);
    EXPECT_EQ(list.PercentCodes[4], (std::array<std::uint16_t, 3>{195, 16, 16}));
    EXPECT_EQ(ScreenRect(list.Bars[4]).Right, 212);
    // Drawn again as not listed, the row keeps none of it.
    menu.DrawAbilityMarks(4, 0, 80);
    EXPECT_EQ(list.PercentShown[4], 0);
    EXPECT_EQ(list.BarShown[4], 0);
}

} // namespace
