// The result screen's pages 2 to 4: the growth page's numbers, changes and bars, its placements and
// faults; the name line; the summary's numbers, labels and reward rows; and pictures of the three pages.

#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/battlehud/HudPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{
namespace
{

constexpr FRgb Neutral{128, 128, 128};
constexpr FRgb Reddish{128, 64, 64};
constexpr FRgb Bluish{64, 64, 128};
constexpr FRgb Grey{64, 64, 64};

// A message of the fixture's set drawn as a list row is drawn: plane 0 of a blank 30 x 13 image, laid out
// by a fresh list layout; its units and width.
FDrawnTexts DrawRow(FHudFixture& hud, std::int32_t table, std::int32_t message)
{
    return DrawReference(hud.State(), 27, 30, {hud.Font->NameTables().GetMessage(table, message)});
}

// The HUD with the result screen made ready (command 43).
struct FResultFixture
{
    explicit FResultFixture(const FHudDataSpec& spec = {}) : Hud({0, 1, 2}, spec) { Run(43); }

    FBattleHudState& State() { return Hud.State(); }
    FBattleRulesState& Rules() { return Hud.RulesState(); }
    void Run(HudCommand command, std::uint8_t a = 0, std::uint8_t b = 0)
    {
        State().RunCommand(command, a, b);
    }

    // The slot's two maxima and seven stats before, and after (the character's record words 78 and 82,
    // the rules' new stats).
    void SetGrowth(std::uint8_t slot, std::array<std::uint16_t, 2> oldWords,
                   std::array<std::uint16_t, 2> newWords, std::array<std::uint8_t, 7> oldStats,
                   std::array<std::uint8_t, 7> newStats)
    {
        FMemberDisplayBlock& block = Rules().DisplayBlocks[slot];
        block.HpMax = oldWords[0];
        block.PointsMax = oldWords[1];
        block.Stats = oldStats;
        const std::uint8_t character = Rules().PartyMembers[slot];
        WriteStateWord(&Hud.Rules.Game, CharacterRecordOffset(character, 78), newWords[0]);
        WriteStateWord(&Hud.Rules.Game, CharacterRecordOffset(character, 82), newWords[1]);
        for (std::size_t i = 0; i < 7; ++i)
            Rules().ResultValues[slot][i] = newStats[i];
    }

    FHudFixture Hud;
};

TEST(HudResultGrowth, TheMaximaTheirChangesAndTheSevenStatRows)
{
    FResultFixture fixture;
    fixture.Hud.Frame(); // parity 1 after the first frame
    FBattleHudState& state = fixture.State();
    ASSERT_EQ(fixture.Rules().PartyMembers[1], 1);
    fixture.SetGrowth(1, {250, 40}, {262, 35}, {40, 80, 20, 0, 79, 1, 7}, {30, 80, 60, 5, 0, 1, 8});
    fixture.Run(52, 1);
    ASSERT_EQ(state.Fault, 0);
    const FHudResultScreen& r = state.Result;

    EXPECT_EQ(PlacedFrames(r.PageFaces), (std::vector<FPlacedFrame>{{253, 62, 164}}));
    EXPECT_EQ(r.PageFaces.Parity, state.Parity);
    // 250 in three places from 184, 40 in two from 192 (the default x places).
    EXPECT_EQ(PlacedFrames(r.OldValue0),
              (std::vector<FPlacedFrame>{{2, 184, 128}, {5, 192, 128}, {0, 200, 128}}));
    EXPECT_EQ(PlacedFrames(r.OldValue1), (std::vector<FPlacedFrame>{{4, 192, 136}, {0, 200, 136}}));
    // +12 and -5: the sign at 216, the difference from 224 without its blanks, all reddish.
    EXPECT_EQ(PlacedFrames(r.Change0),
              (std::vector<FPlacedFrame>{{227, 216, 128}, {1, 224, 128}, {2, 232, 128}}));
    EXPECT_EQ(PlacedFrames(r.Change1), (std::vector<FPlacedFrame>{{229, 216, 136}, {5, 224, 136}}));
    ExpectTinted(r.Change0, Reddish, "change 0");
    ExpectTinted(r.Change1, Reddish, "change 1");
    for (const std::uint8_t parity :
         {r.OldValue0.Parity, r.OldValue1.Parity, r.Change0.Parity, r.Change1.Parity})
        EXPECT_EQ(parity, state.Parity);

    // The largest of the fourteen bytes is 80: the full bar (64 pixels) from x 120.
    struct FRow
    {
        std::vector<FPlacedFrame> Old;
        std::int32_t OldBarEnd;
        FRect ChangeBar;
        bool Rises;
        std::vector<FPlacedFrame> Change;
    };
    const std::array<FRow, 7> rows = {{
        // 40 -> 30: the old bar 32 wide, the blue bar 7 wide ending where the old one ends.
        {{{4, 192, 144}, {0, 200, 144}},
         152,
         {145, 146, 152, 152},
         false,
         {{229, 216, 144}, {1, 224, 144}, {0, 232, 144}}},
        // 80 -> 80: the full bar, an empty red one after it, no change shown.
        {{{8, 192, 152}, {0, 200, 152}}, 184, {184, 154, 184, 160}, true, {}},
        // 20 -> 60: 16 wide, then 32 red.
        {{{2, 192, 160}, {0, 200, 160}},
         136,
         {136, 162, 168, 168},
         true,
         {{227, 216, 160}, {4, 224, 160}, {0, 232, 160}}},
        // 0 -> 5: no old bar, 3 red (6 hundredths of 64).
        {{{0, 200, 168}}, 120, {120, 170, 123, 176}, true, {{227, 216, 168}, {5, 224, 168}}},
        // 79 -> 0: 62 wide (98 hundredths), all of it falling.
        {{{7, 192, 176}, {9, 200, 176}},
         182,
         {120, 178, 182, 184},
         false,
         {{229, 216, 176}, {7, 224, 176}, {9, 232, 176}}},
        // 1 -> 1: one hundredth rounds to no width at all.
        {{{1, 200, 184}}, 120, {120, 186, 120, 192}, true, {}},
        // 7 -> 8: 5 wide; the rise of 1 shows as a number but has no width.
        {{{7, 200, 192}}, 125, {125, 194, 125, 200}, true, {{227, 216, 192}, {1, 224, 192}}},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const FRow& expected = rows[i];
        const FHudStatRow& row = r.Stats[i];
        const std::int32_t y = 144 + 8 * static_cast<std::int32_t>(i);
        EXPECT_EQ(row.BarParity, state.Parity) << i;
        EXPECT_EQ(row.Old.Parity, state.Parity) << i;
        EXPECT_EQ(row.Change.Parity, state.Parity) << i;
        EXPECT_EQ(PlacedFrames(row.Old), expected.Old) << i;
        EXPECT_EQ(PlacedFrames(row.Change), expected.Change) << i;
        ExpectTinted(row.Change, expected.Rises ? Reddish : Bluish, "stat " + std::to_string(i));

        const FGpuPacket& oldBar = row.OldBar[row.BarParity];
        const FGpuPacket& changeBar = row.ChangeBar[row.BarParity];
        EXPECT_EQ(QuadRect(oldBar), (FRect{120, y + 2, expected.OldBarEnd, y + 8})) << i;
        EXPECT_EQ(QuadRect(changeBar), expected.ChangeBar) << i;
        for (const FGpuPacket* bar : {&oldBar, &changeBar})
        {
            EXPECT_EQ(bar->Code, 0x38) << i;
            EXPECT_EQ(ColourOf(bar->Vertices[2]), (FRgb{0, 0, 0})) << i;
            EXPECT_EQ(ColourOf(bar->Vertices[3]), (FRgb{0, 0, 0})) << i;
        }
        const FRgb changeTop = expected.Rises ? FRgb{255, 0, 0} : FRgb{0, 0, 255};
        for (std::size_t corner = 0; corner < 2; ++corner)
        {
            EXPECT_EQ(ColourOf(oldBar.Vertices[corner]), (FRgb{255, 128, 128})) << i;
            EXPECT_EQ(ColourOf(changeBar.Vertices[corner]), changeTop) << i;
        }
    }
}

TEST(HudResultGrowth, AFallingBarEndsAtItsOwnPlacePlusTheOldBarsWidth)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Bar;
        std::int16_t FallingBar;
        FRect OldBar;
        FRect FallingBarRect;
    };
    const FCase cases[] = {
        {"the alternative places (both 128)", 128, 128, {128, 146, 160, 152}, {153, 146, 160, 152}},
        {"a falling place left of the bar", 120, 100, {120, 146, 152, 152}, {125, 146, 132, 152}},
    };
    for (const FCase& c : cases)
    {
        FResultFixture fixture;
        fixture.Hud.Data.ResultPositions[HudResultX::Bar] = c.Bar;
        fixture.Hud.Data.ResultPositions[HudResultX::FallingBar] = c.FallingBar;
        // Stat 0 goes from 40 to 30 and stat 1 sets the scale at 80.
        fixture.SetGrowth(0, {1, 1}, {1, 1}, {40, 80, 0, 0, 0, 0, 0}, {30, 80, 0, 0, 0, 0, 0});
        fixture.Run(52, 0);
        ASSERT_EQ(fixture.State().Fault, 0) << c.Name;
        const FHudStatRow& row = fixture.State().Result.Stats[0];
        EXPECT_EQ(QuadRect(row.OldBar[row.BarParity]), c.OldBar) << c.Name;
        EXPECT_EQ(QuadRect(row.ChangeBar[row.BarParity]), c.FallingBarRect) << c.Name;
    }
}

TEST(HudResultGrowth, UnchangedMaximaShowNoChangeAndARefillEmptiesTheOldOne)
{
    FResultFixture fixture;
    fixture.SetGrowth(2, {300, 12}, {299, 20}, {5, 0, 0, 0, 0, 0, 0}, {9, 0, 0, 0, 0, 0, 0});
    fixture.Run(52, 2);
    const FHudResultScreen& r = fixture.State().Result;
    ASSERT_EQ(r.Change0.Count, 2); // -1
    ASSERT_EQ(r.Stats[0].Change.Count, 2);

    fixture.SetGrowth(2, {300, 12}, {300, 12}, {5, 0, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0, 0});
    fixture.Run(52, 2);
    EXPECT_EQ(fixture.State().Fault, 0);
    EXPECT_EQ(r.Change0.Count, 0);
    EXPECT_EQ(r.Change1.Count, 0);
    EXPECT_EQ(r.Stats[0].Change.Count, 0);
    EXPECT_EQ(PlacedFrames(r.OldValue0),
              (std::vector<FPlacedFrame>{{3, 184, 128}, {0, 192, 128}, {0, 200, 128}}));
    EXPECT_EQ(PlacedFrames(r.PageFaces), (std::vector<FPlacedFrame>{{254, 62, 164}}));
}

TEST(HudResultGrowth, ThePlacementsFramesFlaggedOnesTintedByKind)
{
    FResultFixture fixture;
    std::array<FHudPlacement8, 27>& placements = fixture.Hud.Data.Tables.ResultGroup2;
    placements[0] = {30, 0, 0, 0, 10, 20};
    placements[1] = {31, 1, 0, 0, 18, 20};   // kind 0: reddish
    placements[3] = {32, 1, 1, 0, 26, 20};   // kind 1: grey
    placements[4] = {255, 1, 2, 0, 34, 20};  // frame 255: skipped, its kind never read
    placements[26] = {33, 0, 7, 0, -4, 300}; // the kind of an unflagged placement is not read
    fixture.SetGrowth(0, {1, 1}, {1, 1}, {1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0});
    fixture.Run(52, 0);
    EXPECT_EQ(fixture.State().Fault, 0);
    const FHudSpriteList<67>& frames = fixture.State().Result.PageFrames;
    EXPECT_EQ(PlacedFrames(frames),
              (std::vector<FPlacedFrame>{{30, 10, 20}, {31, 18, 20}, {32, 26, 20}, {33, -4, 300}}));
    const std::array<std::pair<std::uint8_t, FRgb>, 4> looks = {
        {{0x2D, Neutral}, {0x2C, Reddish}, {0x2C, Grey}, {0x2D, Neutral}}};
    for (std::size_t i = 0; i < looks.size(); ++i)
    {
        EXPECT_EQ(frames.Entries[i][frames.Parity].Code, looks[i].first) << i;
        EXPECT_EQ(ColourOf(frames.Entries[i][frames.Parity]), looks[i].second) << i;
    }
}

TEST(HudResultGrowth, AFlaggedPlacementOfKind2EndsTheCommandWithFault3)
{
    FResultFixture fixture;
    std::array<FHudPlacement8, 27>& placements = fixture.Hud.Data.Tables.ResultGroup2;
    placements[0] = {30, 1, 0, 0, 10, 20};
    placements[1] = {31, 1, 2, 0, 18, 20};
    placements[2] = {32, 0, 0, 0, 26, 20};
    fixture.SetGrowth(0, {5, 5}, {6, 6}, {1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0});
    fixture.Run(52, 0);
    EXPECT_EQ(fixture.State().Fault, HudFault::OutOfRange);
    const FHudResultScreen& r = fixture.State().Result;
    // Its frame is placed untinted; nothing after it is.
    EXPECT_EQ(PlacedFrames(r.PageFrames), (std::vector<FPlacedFrame>{{30, 10, 20}, {31, 18, 20}}));
    EXPECT_EQ(r.PageFrames.Entries[1][r.PageFrames.Parity].Code, 0x2D);
    EXPECT_EQ(r.OldValue0.Count, 0);
    EXPECT_EQ(r.Stats[0].OldBar[0].Code, 0);
    EXPECT_EQ(r.Stats[0].OldBar[1].Code, 0);
}

TEST(HudResultGrowth, TintingPastTheListsLastEntryIsFault1AndThePageGoesOn)
{
    // Frame 40 has three parts: 22 of them fill 66 entries, the 23rd (flagged) gets only entry 66.
    FHudDataSpec spec;
    spec.Frames.push_back({40, {HudFixturePart(40), HudFixturePart(41), HudFixturePart(42)}});
    FResultFixture fixture(spec);
    std::array<FHudPlacement8, 27>& placements = fixture.Hud.Data.Tables.ResultGroup2;
    for (std::size_t k = 0; k < 22; ++k)
        placements[k] = {40, 0, 0, 0, static_cast<std::int16_t>(8 * k), 0};
    placements[22] = {40, 1, 1, 0, 0, 40};
    fixture.SetGrowth(0, {5, 5}, {5, 5}, {1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0});
    fixture.Run(52, 0);
    EXPECT_EQ(fixture.State().Fault, HudFault::ListFull);
    const FHudResultScreen& r = fixture.State().Result;
    ASSERT_EQ(r.PageFrames.Count, 67);
    EXPECT_EQ(ColourOf(r.PageFrames.Entries[65][r.PageFrames.Parity]), Neutral);
    EXPECT_EQ(ColourOf(r.PageFrames.Entries[66][r.PageFrames.Parity]), Grey);
    EXPECT_EQ(PlacedFrames(r.PageFrames)[66], (FPlacedFrame{40, 0, 40}));
    EXPECT_EQ(PlacedFrames(r.Stats[0].Old), (std::vector<FPlacedFrame>{{1, 200, 144}}));
}

TEST(HudResultGrowth, AllFourteenStatBytes0AreFault11AfterTheMaxima)
{
    FResultFixture fixture;
    fixture.SetGrowth(0, {120, 30}, {130, 30}, {}, {});
    fixture.Run(52, 0);
    EXPECT_EQ(fixture.State().Fault, HudFault::NoGrowthScale);
    const FHudResultScreen& r = fixture.State().Result;
    EXPECT_EQ(r.OldValue0.Count, 3);
    EXPECT_EQ(r.Change0.Count, 3); // +10
    for (const FHudStatRow& row : r.Stats)
    {
        EXPECT_EQ(row.Old.Count, 0);
        EXPECT_EQ(row.OldBar[0].Code, 0);
        EXPECT_EQ(row.OldBar[1].Code, 0);
        EXPECT_EQ(row.ChangeBar[0].Code, 0);
        EXPECT_EQ(row.ChangeBar[1].Code, 0);
    }
}

TEST(HudResultPages, BadSlotsCharactersAndCommandsBeforeTheReset)
{
    struct FCase
    {
        const char* Name;
        bool Reset;
        std::uint8_t Character; // of slot 0
        HudCommand Command;
        std::uint8_t A;
        std::uint8_t Fault;
        bool FacePlaced; // the page face was placed before the fault
    };
    const FCase cases[] = {
        {"growth before command 43", false, 0, 52, 0, HudFault::ResultNotReset, false},
        {"name page before command 43", false, 0, 53, 0, HudFault::ResultNotReset, false},
        {"name before command 43", false, 0, 54, 0, HudFault::ResultNotReset, false},
        {"summary before command 43", false, 0, 55, 0, HudFault::ResultNotReset, false},
        {"growth of slot 3", true, 0, 52, 3, HudFault::OutOfRange, false},
        {"name page of slot 255", true, 0, 53, 255, HudFault::OutOfRange, false},
        {"name of slot 3", true, 0, 54, 3, HudFault::OutOfRange, false},
        {"growth of character 11", true, 11, 52, 0, HudFault::OutOfRange, true},
        {"growth of an empty slot", true, 127, 52, 0, HudFault::OutOfRange, true},
    };
    for (const FCase& c : cases)
    {
        FHudFixture hud;
        FBattleHudState& state = hud.State();
        hud.RulesState().PartyMembers[0] = c.Character;
        if (c.Reset)
            state.RunCommand(43, 0, 0);
        state.RunCommand(c.Command, c.A, 0);
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
        EXPECT_EQ(state.Result.PageFaces.Count, c.FacePlaced ? 1 : 0) << c.Name;
        EXPECT_EQ(state.Result.OldValue0.Count, 0) << c.Name;
        EXPECT_EQ(state.Result.Header.Count, 0) << c.Name;
        EXPECT_EQ(state.Result.NameImageMade, 0) << c.Name;
    }
}

TEST(HudResultName, TheNamePageBlanksTheImageAndResetsBothPairs)
{
    FResultFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.Run(53, 2);
    EXPECT_EQ(state.Fault, 0);
    const FHudResultScreen& r = state.Result;
    EXPECT_EQ(PlacedFrames(r.PageFaces), (std::vector<FPlacedFrame>{{254, 64, 164}}));
    EXPECT_EQ(r.NameImageMade, 1);
    EXPECT_EQ(r.NameImage.Width, 30);
    EXPECT_EQ(r.NameImage.Height, 13);
    EXPECT_EQ(r.NameImage.Units, std::vector<std::uint16_t>(30 * 13, 0));
    for (const FGpuPacket& packet : r.NameLabel.Packets)
    {
        EXPECT_EQ(packet.Code, 0x2D);
        EXPECT_EQ(packet.Texpage, HudTextArea::Second);
        EXPECT_EQ(packet.Clut, state.ClutB);
        EXPECT_EQ(ColourOf(packet), Neutral);
    }
    for (const FGpuPacket& packet : r.Name.Packets)
    {
        EXPECT_EQ(packet.Code, 0x2D);
        EXPECT_EQ(packet.Texpage, HudTextArea::Third);
        EXPECT_EQ(packet.Clut, state.ClutA);
    }
}

TEST(HudResultName, TheNameOfTheLearnedTableOrOfTheCharactersOwn)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t B; // command 54's second byte: bit 7 the learned table, bits 0-6 the entry
        std::int32_t Table;
        std::int32_t Message;
        FRgb Colour;
    };
    // Slot 1 holds character 1: table 20's entries from 16, or table 1's own.
    const FCase cases[] = {
        {"b set", 0x82, 20, 18, {128, 128, 0}},
        {"b clear", 0x02, 1, 2, {0, 128, 0}},
    };
    for (const FCase& c : cases)
    {
        FResultFixture fixture;
        std::vector<std::string> learned(20, "Unused");
        learned[18] = "Learned eighteen";
        fixture.Hud.SetMessageTable(20, learned);
        fixture.Hud.SetMessageTable(1, {"Own zero", "Own one", "Own two"});
        FBattleHudState& state = fixture.State();
        fixture.Run(42); // the labels
        fixture.Run(53, 1);
        fixture.Hud.Frame();
        fixture.Run(54, 1, c.B);
        ASSERT_EQ(state.Fault, 0) << c.Name;

        const FDrawnTexts expected = DrawRow(fixture.Hud, c.Table, c.Message);
        ASSERT_GT(expected.Widths[0], 0) << c.Name;
        EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 960, 26, 30, 13), expected.Units) << c.Name;
        const FHudResultScreen& r = state.Result;
        EXPECT_EQ(r.NameParity, state.Parity) << c.Name;
        EXPECT_EQ(r.NameLabelParity, state.Parity) << c.Name;
        const FGpuPacket& name = r.Name[r.NameParity];
        EXPECT_EQ(QuadRect(name), (FRect{82, 156, 82 + expected.Widths[0], 169})) << c.Name;
        EXPECT_EQ(TexelRect(name), (FRect{0, 26, expected.Widths[0], 39})) << c.Name;
        EXPECT_EQ(name.Code, 0x2C) << c.Name;
        EXPECT_EQ(ColourOf(name), c.Colour) << c.Name;
        EXPECT_EQ(name.Texpage, HudTextArea::Third) << c.Name;
        // Label 14 right after the name, from the name line's label place (90 by default).
        const FHudLabel& label = state.Labels[14];
        ASSERT_GT(label.Width, 0) << c.Name;
        const FGpuPacket& shown = r.NameLabel[r.NameLabelParity];
        EXPECT_EQ(QuadRect(shown),
                  (FRect{90 + expected.Widths[0], 156, 90 + expected.Widths[0] + label.Width, 169}))
            << c.Name;
        EXPECT_EQ(TexelRect(shown), (FRect{label.U, label.V, label.U + label.Width, label.V + 13})) << c.Name;
        EXPECT_EQ(shown.Clut, state.ClutB) << c.Name;
        EXPECT_EQ(shown.Texpage, HudTextArea::Second) << c.Name;
    }
}

TEST(HudResultName, WithoutTheNamePageOrItsMessageNothingIsDrawn)
{
    struct FCase
    {
        const char* Name;
        bool NamePage;
        std::uint8_t B;
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"command 54 before command 53", false, 0x00, HudFault::ResultNotReset},
        {"a missing name", true, 0x7F, HudFault::MissingMessage},
    };
    for (const FCase& c : cases)
    {
        FResultFixture fixture;
        FBattleHudState& state = fixture.State();
        if (c.NamePage)
            fixture.Run(53, 0);
        fixture.Run(54, 0, c.B);
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
        EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 960, 26, 30, 13), std::vector<std::uint16_t>(30 * 13, 0))
            << c.Name;
        for (const FGpuPacket& packet : state.Result.Name.Packets)
            EXPECT_EQ(QuadRect(packet), (FRect{0, 0, 0, 0})) << c.Name;
        EXPECT_EQ(state.Result.NameParity, 0) << c.Name;
    }
}

TEST(HudResultSummary, TheGainedAmountsLastSixDigitsAndTheMoneysNine)
{
    struct FCase
    {
        std::uint32_t Gained;
        std::uint32_t Money;
        std::vector<FPlacedFrame> GainedParts;
        std::vector<FPlacedFrame> MoneyParts;
    };
    const FCase cases[] = {
        {0, 0, {{0, 256, 80}}, {{0, 256, 96}}},
        {1234567,
         987654321,
         {{2, 216, 80}, {3, 224, 80}, {4, 232, 80}, {5, 240, 80}, {6, 248, 80}, {7, 256, 80}},
         {{9, 192, 96},
          {8, 200, 96},
          {7, 208, 96},
          {6, 216, 96},
          {5, 224, 96},
          {4, 232, 96},
          {3, 240, 96},
          {2, 248, 96},
          {1, 256, 96}}},
        {1000, 42, {{1, 232, 80}, {0, 240, 80}, {0, 248, 80}, {0, 256, 80}}, {{4, 248, 96}, {2, 256, 96}}},
    };
    for (const FCase& c : cases)
    {
        FResultFixture fixture;
        fixture.Rules().MoneyGained = c.Gained;
        SetGold(fixture.Hud.Rules.Game, c.Money);
        fixture.Run(55);
        FBattleHudState& state = fixture.State();
        EXPECT_EQ(state.Fault, 0) << c.Gained;
        EXPECT_EQ(PlacedFrames(state.Result.Gained), c.GainedParts) << c.Gained;
        EXPECT_EQ(PlacedFrames(state.Result.Money), c.MoneyParts) << c.Money;
        EXPECT_EQ(state.Result.Gained.Parity, state.Parity);
        EXPECT_EQ(state.Result.Money.Parity, state.Parity);
    }
}

TEST(HudResultSummary, TheHeaderPlacementsAndTheTwoLabels)
{
    FResultFixture fixture;
    fixture.Run(42); // the labels
    fixture.Hud.Frame();
    std::array<FHudPlacement6, 7>& header = fixture.Hud.Data.Tables.ResultGroup3;
    for (std::size_t k = 0; k < header.size(); ++k)
        header[k] = {static_cast<std::uint8_t>(200 + k), 0, static_cast<std::int16_t>(20 + 16 * k), 8};
    fixture.Run(55);
    FBattleHudState& state = fixture.State();
    EXPECT_EQ(state.Fault, 0);
    const FHudResultScreen& r = state.Result;
    std::vector<FPlacedFrame> expected;
    for (std::int32_t k = 0; k < 7; ++k)
        expected.push_back({200 + k, 20 + 16 * k, 8});
    EXPECT_EQ(PlacedFrames(r.Header), expected);
    EXPECT_EQ(r.Header.Parity, state.Parity);

    EXPECT_EQ(r.LabelParity, state.Parity);
    struct FLabel
    {
        std::size_t Label;
        std::int32_t X;
        std::int32_t Y;
        bool SecondPlane; // labels 11 to 21 show plane 1, through CLUT B
    };
    const std::array<FLabel, 2> labels = {{{10, 32, 32, false}, {12, 184, 64, true}}};
    for (std::size_t k = 0; k < labels.size(); ++k)
    {
        const FHudLabel& label = state.Labels[labels[k].Label];
        ASSERT_GT(label.Width, 0) << k;
        const FGpuPacket& packet = r.Labels[k][r.LabelParity];
        EXPECT_EQ(QuadRect(packet),
                  (FRect{labels[k].X, labels[k].Y, labels[k].X + label.Width, labels[k].Y + 13}))
            << k;
        EXPECT_EQ(TexelRect(packet), (FRect{label.U, label.V, label.U + label.Width, label.V + 13})) << k;
        EXPECT_EQ(packet.Code, 0x2D) << k;
        EXPECT_EQ(packet.Texpage, HudTextArea::Second) << k;
        EXPECT_EQ(packet.Clut, labels[k].SecondPlane ? state.ClutB : state.ClutA) << k;
    }
}

TEST(HudResultSummary, RewardRowsSkipEmptyEntriesWithoutAGap)
{
    FResultFixture fixture;
    fixture.Hud.SetMessageTable(17, {"Item zero", "Item one", "Shard"});
    fixture.Hud.SetMessageTable(50, {"Part zero", "Engine"});
    auto& drops = fixture.Rules().DropSummary;
    drops[1] = {1, 2, 3}; // table 17, message 2
    drops[2] = {0, 0, 9}; // no entry: skipped
    drops[5] = {4, 1, 0}; // table 50, message 1
    fixture.Run(55);
    FBattleHudState& state = fixture.State();
    ASSERT_EQ(state.Fault, 0);
    const FHudResultScreen& r = state.Result;
    ASSERT_EQ(r.RewardCount, 2);
    EXPECT_EQ(r.RewardParity, state.Parity);
    struct FRow
    {
        std::int32_t Table;
        std::int32_t Message;
        std::int32_t CountU; // the count's digit image in text area 2
    };
    const std::array<FRow, 2> rows = {{{17, 2, 144}, {50, 1, 120}}};
    for (std::size_t k = 0; k < rows.size(); ++k)
    {
        const std::int32_t K = static_cast<std::int32_t>(k);
        const FDrawnTexts drawn = DrawRow(fixture.Hud, rows[k].Table, rows[k].Message);
        ASSERT_GT(drawn.Widths[0], 0) << k;
        EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 896, 256 + 13 * K, 30, 13), drawn.Units) << k;
        const FGpuPacket& name = r.Rewards[k].Name[r.RewardParity];
        const std::int32_t top = 16 * (K + 3);
        EXPECT_EQ(QuadRect(name), (FRect{44, top, 44 + drawn.Widths[0], top + 13})) << k;
        EXPECT_EQ(TexelRect(name), (FRect{0, 13 * K, drawn.Widths[0], 13 * K + 13})) << k;
        EXPECT_EQ(name.Texpage, HudTextArea::First) << k;
        const FGpuPacket& count = r.Rewards[k].Count[r.RewardParity];
        EXPECT_EQ(QuadRect(count), (FRect{148, top, 156, top + 13})) << k;
        EXPECT_EQ(TexelRect(count), (FRect{rows[k].CountU, 0, rows[k].CountU + 8, 13})) << k;
        EXPECT_EQ(count.Texpage, HudTextArea::Second) << k;
        for (const FGpuPacket* packet : {&name, &count})
        {
            EXPECT_EQ(packet->Code, 0x2D) << k;
            EXPECT_EQ(packet->Clut, state.ClutA) << k;
        }
    }
    EXPECT_EQ(r.Rewards[2].Name[0].Code, 0);
    EXPECT_EQ(r.Rewards[2].Name[1].Code, 0);
}

TEST(HudResultSummary, ABadKindOrAMissingNameStopsTheRows)
{
    struct FCase
    {
        const char* Name;
        FBattleRulesState::FDropEntry Second;
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"kind 5", {5, 1, 1}, HudFault::RewardKind},
        {"kind 255", {255, 1, 1}, HudFault::RewardKind},
        {"a missing message", {2, 200, 1}, HudFault::MissingMessage},
    };
    for (const FCase& c : cases)
    {
        FResultFixture fixture;
        auto& drops = fixture.Rules().DropSummary;
        drops[0] = {3, 1, 1};
        drops[1] = c.Second;
        drops[2] = {0, 1, 1};
        fixture.Run(55);
        const FHudResultScreen& r = fixture.State().Result;
        EXPECT_EQ(fixture.State().Fault, c.Fault) << c.Name;
        EXPECT_EQ(r.RewardCount, 1) << c.Name;
        EXPECT_EQ(r.RewardParity, fixture.State().Parity) << c.Name;
        EXPECT_EQ(r.Rewards[1].Name[0].Code, 0) << c.Name;
        EXPECT_EQ(r.Rewards[1].Name[1].Code, 0) << c.Name;
        // The summary's other parts were made before the rows.
        EXPECT_EQ(r.Money.Count, 1) << c.Name;
    }
}

// --- Pictures -------------------------------------------------------------------------------------------

// 5 x 7 glyphs in the 8 x 8 cells of the result sheet's grid (page (576, 256), one CLUT per frame % 8 at
// (0, 464 + frame % 8)): the digits, the rise and fall signs, and the letters the pictures' placements use.
struct FGlyph
{
    std::int32_t Frame;
    std::array<std::string_view, 7> Rows;
};
const std::array<FGlyph, 19> Glyphs = {{
    {0, {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {1, {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {2, {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {3, {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {4, {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {5, {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {6, {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {7, {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {8, {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {9, {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {227, {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {229, {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {200, {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}}, // H
    {201, {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}}, // P
    {202, {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}}, // E
    {203, {".####", "#....", "#....", ".###.", "....#", "....#", "####."}}, // S
    {204, {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}}, // T
    {205, {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}}, // L
    {206, {"#####", "#....", "#....", "#.###", "#...#", "#...#", "#####"}}, // G
}};

// The glyphs white through the grid's CLUTs, the party faces (24 x 24 at page (512, 256)) given a border
// so that the picture shows where each lies.
void UploadResultSheetTextures(FVram& vram)
{
    std::vector<std::uint8_t> texels(256 * 64, 0);
    for (const FGlyph& glyph : Glyphs)
        for (std::size_t row = 0; row < glyph.Rows.size(); ++row)
            for (std::size_t column = 0; column < glyph.Rows[row].size(); ++column)
                if (glyph.Rows[row][column] == '#')
                {
                    const std::size_t u = static_cast<std::size_t>(glyph.Frame % 32) * 8 + 1 + column;
                    const std::size_t v = static_cast<std::size_t>(glyph.Frame / 32) * 8 + row;
                    texels[v * 256 + u] = 1;
                }
    FVramImage grid;
    grid.X = 576;
    grid.Y = 256;
    grid.Width = 64;
    grid.Height = 64;
    for (std::size_t i = 0; i < texels.size(); i += 4)
        grid.Units.push_back(static_cast<std::uint16_t>(texels[i] | texels[i + 1] << 4 | texels[i + 2] << 8 |
                                                        texels[i + 3] << 12));
    vram.Upload(grid);
    UploadResultGridCluts(vram);
}

// The result screen as the rules bring it up: the pictures loaded (command 42), the block reset (43),
// the glyphs and the text palettes in place, HUD mode 0 with one page on.
struct FPictureFixture : FResultFixture
{
    explicit FPictureFixture(std::size_t page)
    {
        Run(42);
        Run(43);
        UploadResultSheetTextures(Hud.Vram);
        UploadPlaneCluts(Hud.Vram);
        FBattleRulesState& rules = Rules();
        rules.Flow.HudMode = 0;
        std::array<std::uint8_t*, 4> pages = {&rules.ResultHeaderShown, &rules.LevelUpShown,
                                              &rules.LearnedShown, &rules.DropsShown};
        *pages[page] = 1;
    }

    void ExpectPicture(const std::string& name)
    {
        ExpectHudPicture(Hud.Frame(), Hud.Vram, 0x1000 /* (0, 0, 4) */, name);
        EXPECT_EQ(State().Fault, 0);
    }
};

// The growth page of slot 0 over a dark blue ground (the test font's text shows as speckled blocks, the
// sheet's glyphs as plain letters and digits): the fixture's dark face at (62, 164); "HP" in reddish and
// "EP" in grey letters left of the maxima, "ST" in white above the bars; the maxima 250 and 40 in white,
// a reddish "+12" and "-5" after them; then seven stat rows from y 144, each a bar from x 120, pink at
// its top fading to black: 40 with a blue end over its last 7 pixels, the full 80, 20 with a red rise
// after it, 0 with a red stub, 79 all blue, 1 with nothing, 7 a short bar; the old values in white from
// x 184 and their changes from x 216 ("-10", "+40", "+5", "-79", "+1"; reddish rises, bluish falls).
TEST(HudResultPictures, TheGrowthPage)
{
    FPictureFixture fixture(1);
    std::array<FHudPlacement8, 27>& placements = fixture.Hud.Data.Tables.ResultGroup2;
    placements[0] = {200, 1, 0, 0, 160, 128};
    placements[1] = {201, 1, 0, 0, 168, 128};
    placements[2] = {202, 1, 1, 0, 160, 136};
    placements[3] = {201, 1, 1, 0, 168, 136};
    placements[4] = {203, 0, 0, 0, 120, 100};
    placements[5] = {204, 0, 0, 0, 128, 100};
    fixture.SetGrowth(0, {250, 40}, {262, 35}, {40, 80, 20, 0, 79, 1, 7}, {30, 80, 60, 5, 0, 1, 8});
    fixture.Run(52, 0);
    fixture.ExpectPicture("hud-result-growth");
}

// The name line of slot 0 over a dark blue ground: the fixture's dark face at (64, 164), then at (82, 156)
// the learned name (table 20, message 5) in bright yellow (its white text tinted (128, 128, 0)) and
// right after it label 14 in the darker yellow of the second text plane, both speckled blocks of the test
// font's glyphs.
TEST(HudResultPictures, TheNameLine)
{
    FPictureFixture fixture(2);
    std::vector<std::string> learned(8, "Unused");
    learned[5] = "Gale Edge";
    fixture.Hud.SetMessageTable(20, learned);
    fixture.Run(53, 0);
    fixture.Run(54, 0, 0x85);
    fixture.ExpectPicture("hud-result-name");
}

// The summary over a dark blue ground: the header "LG" at (8, 8) in white letters; label 10 in white
// at (32, 32) and label 12 in yellow at (184, 64); the gained amount 1234 ending at x 256 on line 80 and
// the money 56789 on line 96; three reward rows from y 48, 16 lines apart, their names in white from x 44
// and their counts' digit images (3, 1, 7) at x 148, the empty record between the first two leaving no
// gap. The texts are speckled blocks of the test font's glyphs.
TEST(HudResultPictures, TheSummary)
{
    FPictureFixture fixture(3);
    std::array<FHudPlacement6, 7>& header = fixture.Hud.Data.Tables.ResultGroup3;
    header.fill({255, 0, 0, 0});
    header[0] = {205, 0, 8, 8};
    header[1] = {206, 0, 16, 8};
    fixture.Hud.SetMessageTable(17, {"Item zero", "Item one", "Shard"});
    fixture.Hud.SetMessageTable(50, {"Part zero", "Engine"});
    fixture.Hud.SetMessageTable(23, {"Potion zero", "Potion"});
    fixture.Rules().MoneyGained = 1234;
    SetGold(fixture.Hud.Rules.Game, 56789);
    auto& drops = fixture.Rules().DropSummary;
    drops[0] = {1, 2, 3};
    drops[1] = {0, 0, 0};
    drops[2] = {4, 1, 1};
    drops[3] = {0, 1, 7};
    fixture.Run(55);
    fixture.ExpectPicture("hud-result-summary");
}

} // namespace
} // namespace Varnoth::Test
