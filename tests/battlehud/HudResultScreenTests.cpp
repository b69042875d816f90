// The result screen's pictures and sheet (42), the party rows of its first page (44 to 49): faces,
// labels with the two lines' marks, the four values, the two bytes, the gains; the refusal of every
// command before the block is made (43); the draw step's pushes per page; and a picture of the first page.

#include "core/battle/BattleRulesState.h"
#include "core/graphics/SpriteSheet.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/battlehud/HudPictures.h"
#include "tests/support/graphics/SpriteSheetWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth::Test
{
namespace
{

constexpr std::uint8_t Modulated = 0x2C; // the sheet's quad code with bit 0 cleared

std::string Describe(const std::vector<FPlacedFrame>& placed)
{
    std::string text;
    for (const FPlacedFrame& p : placed)
        text += "frame " + std::to_string(p.Frame) + " at (" + std::to_string(p.X) + ", " +
                std::to_string(p.Y) + ") ";
    return text;
}

// Digits d0 d1 ... of a number as frames from x, 8 apart.
std::vector<FPlacedFrame> Digits(std::vector<std::int32_t> digits, std::int32_t x, std::int32_t y)
{
    std::vector<FPlacedFrame> placed;
    for (const std::int32_t d : digits)
    {
        placed.push_back({d, x, y});
        x += 8;
    }
    return placed;
}

// The screen's packets of a frame's list in their push order (the list is reversed at its end), without
// the two texture-window draw modes that every HUD mode 0 frame pushes.
std::vector<FGpuPacket> PushedQuads(const FBattleHudQuads& list)
{
    std::vector<FGpuPacket> quads;
    for (auto it = list.Packets.rbegin(); it != list.Packets.rend(); ++it)
        if (it->Code != HudDrawModeCode)
            quads.push_back(*it);
    return quads;
}

// The HUD fixture with the result screen's pictures loaded (42) and, unless asked otherwise, its block made
// (43); the rules in HUD mode 0.
struct FResultFixture
{
    explicit FResultFixture(std::array<std::uint8_t, 3> party = {0, 1, 2}, bool reset = true) : Hud(party)
    {
        Hud.RulesState().Flow.HudMode = 0;
        Run(42);
        if (reset)
            Run(43);
    }

    FBattleHudState& State() { return Hud.State(); }
    FBattleRulesState& Rules() { return Hud.RulesState(); }
    void Run(std::uint8_t command, std::uint8_t a = 0, std::uint8_t b = 0)
    {
        Hud.Hud->RunCommand(command, a, b);
    }

    FHudFixture Hud;
};

TEST(HudResultScreen, LoadingThePicturesMakesTheResultSheetCurrentAndPutsTheFacesAtItsFrames)
{
    FResultFixture fixture({0, 127, 2}, false);
    FBattleHudState& state = fixture.State();
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(state.Sheet, &fixture.Hud.Data.ResultSheet);
    // The result picture (a 2 x 1 block at (576, 240)).
    EXPECT_EQ(fixture.Hud.Vram.ReadSampledUnit(240, 577), 0x5678);
    // The faces' pictures are all colour index 2: slot 0 at the place of frame 252 (page 512, u 0), slot 2
    // at frame 254's (u 48, 12 words on); slot 1 is empty and its place stays blank.
    EXPECT_EQ(fixture.Hud.Vram.ReadSampledUnit(256, 512), 0x2222);
    EXPECT_EQ(fixture.Hud.Vram.ReadSampledUnit(279, 529), 0x2222);
    EXPECT_EQ(fixture.Hud.Vram.ReadSampledUnit(256, 518), 0);
    // The labels are built again: label 0's text "Label 0" has a width.
    EXPECT_GT(state.Labels[0].Width, 0);
}

TEST(HudResultScreen, EveryRowCommandBeforeTheBlockIsMadeIsFault10AndDrawsNothing)
{
    for (const std::uint8_t command : std::array<std::uint8_t, 6>{44, 45, 46, 47, 48, 49})
        for (const std::uint8_t b : std::array<std::uint8_t, 2>{0, 1})
        {
            FResultFixture fixture({0, 1, 2}, false);
            FBattleHudState& state = fixture.State();
            EXPECT_EQ(state.Fault, 0) << "command 42 needs no block";
            fixture.Rules().ShowSecondCounters = 1;
            fixture.Run(command, 0, b);
            EXPECT_EQ(state.Fault, HudFault::ResultNotReset) << int{command};
            for (const FHudResultRow& row : state.Result.Rows)
                for (const std::int32_t count :
                     {row.Faces.Count, row.Labels.Count, row.A.Count, row.B.Count, row.C.Count, row.D.Count,
                      row.E.Count, row.F.Count, row.G.Count, row.H.Count, row.I.Count, row.J.Count})
                    EXPECT_EQ(count, 0) << int{command};
        }
}

TEST(HudResultScreen, TheDrawStepBeforeTheBlockIsMadeIsFault10OnlyWhileAPageIsOn)
{
    for (std::size_t page = 0; page < 5; ++page)
    {
        FResultFixture fixture({0, 1, 2}, false);
        FBattleRulesState& rules = fixture.Rules();
        std::array<std::uint8_t*, 4> bytes{&rules.ResultHeaderShown, &rules.LevelUpShown, &rules.LearnedShown,
                                           &rules.DropsShown};
        if (page < 4)
            *bytes[page] = 1;
        const FBattleHudQuads& list = fixture.Hud.Frame();
        EXPECT_EQ(fixture.State().Fault, page < 4 ? HudFault::ResultNotReset : 0) << page;
        EXPECT_TRUE(PushedQuads(list).empty()) << page;
    }
}

TEST(HudResultScreen, FacesGoToThePresentSlotsAndEveryRowTakesTheFramesParity)
{
    FResultFixture fixture({0, 127, 2});
    FBattleHudState& state = fixture.State();
    fixture.Hud.Hud->ToggleFlag(); // the current parity differs from the block's cleared one
    ASSERT_EQ(state.Parity, 1);
    fixture.Run(44);
    EXPECT_EQ(state.Fault, 0);
    const std::array<std::vector<FPlacedFrame>, 3> expected = {std::vector<FPlacedFrame>{{252, 32, 36}},
                                                               std::vector<FPlacedFrame>{},
                                                               std::vector<FPlacedFrame>{{254, 32, 100}}};
    for (std::size_t r = 0; r < 3; ++r)
    {
        EXPECT_EQ(Describe(PlacedFrames(state.Result.Rows[r].Faces)), Describe(expected[r])) << r;
        EXPECT_EQ(state.Result.Rows[r].Faces.Parity, 1) << r;
    }
}

TEST(HudResultScreen, LabelsFollowThePlacementsAndTheSecondLinesAddTheirColouredMarks)
{
    for (const bool secondLines : {false, true})
    {
        FResultFixture fixture;
        FBattleHudState& state = fixture.State();
        for (std::size_t i = 0; i < fixture.Hud.Data.Tables.ResultGroup1.size(); ++i)
            fixture.Hud.Data.Tables.ResultGroup1[i] = {static_cast<std::uint8_t>(100 + i), 0,
                                                       static_cast<std::int16_t>(8 * i),
                                                       static_cast<std::int16_t>(i)};
        fixture.Rules().ShowSecondCounters = secondLines ? 1 : 0;
        fixture.Run(45);
        EXPECT_EQ(state.Fault, 0);
        for (std::int32_t r = 0; r < 3; ++r)
        {
            const FHudSpriteList<20>& labels = state.Result.Rows[static_cast<std::size_t>(r)].Labels;
            std::vector<FPlacedFrame> expected;
            for (std::int32_t i = 0; i < 18; ++i)
                expected.push_back({100 + i, 8 * i, i + 32 * r});
            if (secondLines)
            {
                expected.push_back({232, 136, 32 + 32 * r});
                expected.push_back({233, 136, 40 + 32 * r});
            }
            EXPECT_EQ(Describe(PlacedFrames(labels)), Describe(expected)) << secondLines << ", row " << r;
            EXPECT_EQ(labels.Parity, state.Parity);
            // The placements keep the sheet's raw quads; the marks are drawn modulated in their colours.
            const FGpuPacket& placement = labels.Entries[17][labels.Parity];
            EXPECT_EQ(placement.Code, HudQuadCode);
            EXPECT_EQ(placement.Vertices[2].Green, HudNeutral);
            if (!secondLines)
                continue;
            for (std::size_t k = 0; k < 2; ++k)
            {
                const FGpuPacket& mark = labels.Entries[18 + k][labels.Parity];
                const FHudColour colour = k == 0 ? HudColour::Reddish : HudColour::Greenish;
                EXPECT_EQ(mark.Code, Modulated) << k;
                for (const FGpuVertex& vertex : mark.Vertices)
                    EXPECT_EQ((std::array{vertex.Red, vertex.Green, vertex.Blue}),
                              (std::array{colour.Red, colour.Green, colour.Blue}))
                        << k;
            }
        }
    }
}

TEST(HudResultScreen, TheMarksOfARowWithoutPartsAreFault1AndColourNothingBeforeTheList)
{
    // A result sheet of ten frames: the placements (frame 200) and the marks (232, 233) draw no part.
    FResultFixture fixture({0, 127, 127});
    std::vector<std::vector<FSheetPart>> frames;
    for (std::int32_t frame = 0; frame < 10; ++frame)
        frames.push_back({HudGridPart(frame, 576, 464)});
    TResult<FSpriteSheet> sheet = FSpriteSheet::Parse(BuildSpriteSheetFile(frames));
    ASSERT_TRUE(sheet);
    fixture.Hud.Data.ResultSheet = std::move(*sheet);
    for (FHudPlacement6& placement : fixture.Hud.Data.Tables.ResultGroup1)
        placement.Frame = 200;
    fixture.Rules().ShowSecondCounters = 1;
    FBattleHudState& state = fixture.State();
    fixture.Run(45);
    EXPECT_EQ(state.Fault, HudFault::ListFull);
    EXPECT_EQ(state.Result.Rows[0].Labels.Count, 0);
    // The list before the labels (the faces) keeps its cleared colours.
    for (const FHudPrimitivePair& pair : state.Result.Rows[0].Faces.Entries)
        EXPECT_EQ(pair[state.Parity].Vertices[0].Red, HudNeutral);
}

TEST(HudResultScreen, MarksMissingFromTheSheetAreFault1AndLeaveTheLabelsUncoloured)
{
    // The placements draw their parts; the second mark (233) draws none.
    FResultFixture fixture({0, 127, 127});
    std::vector<std::vector<FSheetPart>> frames;
    for (std::int32_t frame = 0; frame <= 233; ++frame)
        frames.push_back({HudGridPart(frame, 576, 464)});
    frames[233].clear();
    TResult<FSpriteSheet> sheet = FSpriteSheet::Parse(BuildSpriteSheetFile(frames));
    ASSERT_TRUE(sheet);
    fixture.Hud.Data.ResultSheet = std::move(*sheet);
    fixture.Rules().ShowSecondCounters = 1;
    FBattleHudState& state = fixture.State();
    fixture.Run(45);
    EXPECT_EQ(state.Fault, HudFault::ListFull);
    const FHudSpriteList<20>& labels = state.Result.Rows[0].Labels;
    ASSERT_EQ(labels.Count, 19);
    for (std::int32_t i = 0; i < labels.Count; ++i)
    {
        const FGpuPacket& packet = labels.Entries[static_cast<std::size_t>(i)][state.Parity];
        EXPECT_EQ(packet.Code, HudQuadCode) << i;
        EXPECT_EQ(packet.Vertices[0].Red, HudNeutral) << i;
        EXPECT_EQ(packet.Vertices[0].Green, HudNeutral) << i;
    }
}

TEST(HudResultScreen, TheRowValuesShowTheirDigitsFromTheirFirstDigit)
{
    FResultFixture fixture;
    FBattleRulesState& rules = fixture.Rules();
    // Row 0: values wider than their places keep their last digits; row 2 shows zeros.
    rules.Combatants[0].Hp = 1345;
    rules.Combatants[0].Ep() = 147;
    rules.DisplayBlocks[0].HpMax = 1234;
    rules.DisplayBlocks[0].PointsMax = 5;
    rules.Combatants[1].Hp = 7;
    rules.Combatants[1].Ep() = 20;
    rules.DisplayBlocks[1].HpMax = 90;
    rules.DisplayBlocks[1].PointsMax = 99;
    FBattleHudState& state = fixture.State();
    fixture.Run(46);
    EXPECT_EQ(state.Fault, 0);
    struct FCase
    {
        std::vector<FPlacedFrame> C, E, D, F;
    };
    const std::array<FCase, 3> cases = {{
        {Digits({3, 4, 5}, 72, 32), Digits({4, 7}, 80, 40), Digits({2, 3, 4}, 104, 32), Digits({5}, 120, 40)},
        {Digits({7}, 88, 64), Digits({2, 0}, 80, 72), Digits({9, 0}, 112, 64), Digits({9, 9}, 112, 72)},
        {Digits({0}, 88, 96), Digits({0}, 88, 104), Digits({0}, 120, 96), Digits({0}, 120, 104)},
    }};
    for (std::size_t r = 0; r < 3; ++r)
    {
        const FHudResultRow& row = state.Result.Rows[r];
        EXPECT_EQ(Describe(PlacedFrames(row.C)), Describe(cases[r].C)) << r;
        EXPECT_EQ(Describe(PlacedFrames(row.E)), Describe(cases[r].E)) << r;
        EXPECT_EQ(Describe(PlacedFrames(row.D)), Describe(cases[r].D)) << r;
        EXPECT_EQ(Describe(PlacedFrames(row.F)), Describe(cases[r].F)) << r;
        for (const std::uint8_t parity : {row.C.Parity, row.E.Parity, row.D.Parity, row.F.Parity})
            EXPECT_EQ(parity, state.Parity) << r;
    }
}

TEST(HudResultScreen, TheRowBytesAreTheStoredOnesOrTheCharactersGameStateBytes)
{
    struct FCase
    {
        bool NewValues;
        bool SecondLines;
        std::vector<FPlacedFrame> A, B;
    };
    // Slot 1 is character 1: stored bytes 12 and 3, game-state bytes 98 and 99 of character 1 are 205 and 40.
    const FCase cases[] = {
        {false, true, Digits({1, 2}, 152, 64), Digits({3}, 160, 72)},
        {true, true, Digits({2, 0, 5}, 144, 64), Digits({4, 0}, 152, 72)},
        {true, false, Digits({2, 0, 5}, 144, 64), {}},
    };
    for (const FCase& c : cases)
    {
        FResultFixture fixture({127, 1, 127});
        FBattleRulesState& rules = fixture.Rules();
        rules.SlotRecords[1].MemberBytes = {12, 3};
        rules.ShowSecondCounters = c.SecondLines ? 1 : 0;
        WriteStateByte(rules.GameState, CharacterRecordOffset(1, 98), 205);
        WriteStateByte(rules.GameState, CharacterRecordOffset(1, 99), 40);
        ASSERT_EQ(ReadStateByte(rules.GameState, 723 + 164), 205);
        FBattleHudState& state = fixture.State();
        fixture.Run(47, 0, c.NewValues ? 1 : 0);
        EXPECT_EQ(state.Fault, 0);
        const FHudResultRow& row = state.Result.Rows[1];
        EXPECT_EQ(Describe(PlacedFrames(row.A)), Describe(c.A)) << c.NewValues << c.SecondLines;
        EXPECT_EQ(Describe(PlacedFrames(row.B)), Describe(c.B)) << c.NewValues << c.SecondLines;
        const std::string what = std::to_string(c.NewValues) + std::to_string(c.SecondLines);
        ExpectTinted(row.A, ColourOf(HudColour::Reddish), "A " + what);
        ExpectTinted(row.B, ColourOf(HudColour::Greenish), "B " + what);
        EXPECT_EQ(state.Result.Rows[0].A.Count, 0);
    }
}

TEST(HudResultScreen, TheGameStateBytesOfACharacterAbove10AreFault3AndEndTheCommand)
{
    for (const bool newValues : {false, true})
    {
        FResultFixture fixture({0, 11, 2});
        FBattleRulesState& rules = fixture.Rules();
        for (std::size_t s = 0; s < 3; ++s)
            rules.SlotRecords[s].MemberBytes = {7, 8};
        FBattleHudState& state = fixture.State();
        fixture.Run(47, 0, newValues ? 1 : 0);
        EXPECT_EQ(state.Fault, newValues ? HudFault::OutOfRange : 0);
        // Character 0's game-state bytes are 0; the stored bytes are 7.
        const std::vector<FPlacedFrame> first = Digits({newValues ? 0 : 7}, 160, 32);
        EXPECT_EQ(Describe(PlacedFrames(state.Result.Rows[0].A)), Describe(first)) << newValues;
        EXPECT_EQ(state.Result.Rows[1].A.Count, newValues ? 0 : 1);
        EXPECT_EQ(state.Result.Rows[2].A.Count, newValues ? 0 : 1);
    }
}

TEST(HudResultScreen, TheGainsShowEightAndSevenDigitsAtTheirColumns)
{
    struct FCase
    {
        std::uint8_t Command;
        std::uint32_t First;
        std::uint32_t Second;
        std::vector<FPlacedFrame> Line1, Line2;
    };
    const FCase cases[] = {
        // A gain of 0 shows one 0 in the last of the eight places.
        {48, 0, 5, Digits({0}, 176 + 56, 64), Digits({5}, 232, 72)},
        {48, 12345678, 123456789, Digits({1, 2, 3, 4, 5, 6, 7, 8}, 176, 64),
         Digits({2, 3, 4, 5, 6, 7, 8, 9}, 176, 72)},
        {49, 0, 40, Digits({0}, 248 + 48, 64), Digits({4, 0}, 288, 72)},
        {49, 1234567, 98765432, Digits({1, 2, 3, 4, 5, 6, 7}, 248, 64),
         Digits({8, 7, 6, 5, 4, 3, 2}, 248, 72)},
    };
    for (const FCase& c : cases)
        for (const bool secondLines : {false, true})
        {
            FResultFixture fixture({127, 3, 127});
            FBattleRulesState& rules = fixture.Rules();
            rules.ShowSecondCounters = secondLines ? 1 : 0;
            if (c.Command == 48)
            {
                rules.DisplayBlocks[1].Experience = c.First;
                rules.DisplayBlocks[1].SecondExperience = c.Second;
            }
            else
            {
                rules.GainedExperience[1] = c.First;
                rules.GainedSecondExperience[1] = c.Second;
            }
            FBattleHudState& state = fixture.State();
            fixture.Run(c.Command);
            EXPECT_EQ(state.Fault, 0);
            const FHudResultRow& row = state.Result.Rows[1];
            const std::vector<FPlacedFrame> line1 =
                c.Command == 48 ? PlacedFrames(row.G) : PlacedFrames(row.I);
            const std::vector<FPlacedFrame> line2 =
                c.Command == 48 ? PlacedFrames(row.H) : PlacedFrames(row.J);
            EXPECT_EQ(Describe(line1), Describe(c.Line1)) << int{c.Command} << ", " << c.First;
            EXPECT_EQ(Describe(line2), Describe(secondLines ? c.Line2 : std::vector<FPlacedFrame>{}))
                << int{c.Command} << ", " << c.Second;
            // The other command's columns stay empty.
            EXPECT_EQ(c.Command == 48 ? row.I.Count : row.G.Count, 0);
        }
}

// Marks a list's first `count` entries in its parity `parity` with x = id, id + 1, ...; the other parity's
// packets are marked -1, so that a push from the wrong parity shows.
template <std::size_t N>
void Mark(FHudSpriteList<N>& list, std::int32_t count, std::uint8_t parity, std::int16_t& id)
{
    list.Count = count;
    list.Parity = parity;
    for (std::size_t i = 0; i < N; ++i)
    {
        list.Entries[i][parity].Code = HudQuadCode;
        list.Entries[i][parity].Vertices[0].X = i < static_cast<std::size_t>(count) ? id++ : -2;
        list.Entries[i][static_cast<std::uint8_t>(parity ^ 1)].Code = HudQuadCode;
        list.Entries[i][static_cast<std::uint8_t>(parity ^ 1)].Vertices[0].X = -1;
    }
}

void Mark(FHudPrimitivePair& pair, std::uint8_t parity, std::int16_t& id)
{
    pair[parity].Code = HudQuadCode;
    pair[parity].Vertices[0].X = id++;
    pair[static_cast<std::uint8_t>(parity ^ 1)].Code = HudQuadCode;
    pair[static_cast<std::uint8_t>(parity ^ 1)].Vertices[0].X = -1;
}

TEST(HudResultScreen, TheDrawStepPushesEachPageInItsOrderFromTheStoredParities)
{
    // Every list and pair of the block marked with ascending x in the order its page pushes it (one entry
    // each, two for the page frames, seven header entries of which two are counted, two of eight reward
    // rows), so that each page's pushes read back as one ascending run.
    struct FPage
    {
        std::size_t Page;
        std::int16_t First;
        std::int16_t End;
    };
    FResultFixture fixture;
    FBattleHudState& state = fixture.State();
    FHudResultScreen& r = state.Result;
    std::int16_t id = 0;
    for (FHudResultRow& row : r.Rows)
    {
        Mark(row.Faces, 1, 1, id);
        Mark(row.Labels, 1, 0, id);
        Mark(row.C, 1, 1, id);
        Mark(row.E, 1, 0, id);
        Mark(row.D, 1, 1, id);
        Mark(row.F, 1, 0, id);
        Mark(row.A, 1, 1, id);
        Mark(row.B, 1, 0, id);
        Mark(row.G, 1, 1, id);
        Mark(row.H, 1, 0, id);
        Mark(row.I, 1, 1, id);
        Mark(row.J, 1, 0, id);
    }
    const FPage party{0, 0, id};
    const std::int16_t growthStart = id;
    Mark(r.PageFaces, 1, 1, id);
    Mark(r.PageFrames, 2, 0, id);
    Mark(r.OldValue0, 1, 1, id);
    Mark(r.OldValue1, 1, 0, id);
    Mark(r.Change0, 1, 1, id);
    Mark(r.Change1, 1, 0, id);
    for (FHudStatRow& stat : r.Stats)
    {
        stat.BarParity = 1;
        Mark(stat.ChangeBar, 1, id);
        Mark(stat.OldBar, 1, id);
        Mark(stat.Old, 1, 0, id);
        Mark(stat.Change, 1, 1, id);
    }
    const FPage growth{1, growthStart, id};
    const std::int16_t nameStart = id;
    // The name line pushes the page faces again: they are marked first of the growth page.
    r.NameLabelParity = 0;
    Mark(r.NameLabel, 0, id);
    r.NameParity = 1;
    Mark(r.Name, 1, id);
    const FPage name{2, nameStart, id};
    const std::int16_t summaryStart = id;
    Mark(r.Header, 2, 1, id);
    for (std::size_t i = 2; i < 7; ++i)
        r.Header.Entries[i][1].Vertices[0].X = id++;
    Mark(r.Gained, 1, 0, id);
    Mark(r.Money, 1, 1, id);
    r.RewardCount = 2;
    r.RewardParity = 0;
    for (FHudRewardRow& reward : r.Rewards)
    {
        Mark(reward.Name, 0, id);
        Mark(reward.Count, 0, id);
    }
    const std::int16_t rewardsEnd = static_cast<std::int16_t>(id - 12);
    r.LabelParity = 1;
    Mark(r.Labels[0], 1, id);
    Mark(r.Labels[1], 1, id);
    const FPage summary{3, summaryStart, id};

    const auto expected = [&](const FPage& page)
    {
        std::vector<std::int16_t> xs;
        if (page.Page == 2)
            xs.push_back(growthStart); // the page faces
        for (std::int16_t x = page.First; x < page.End; ++x)
            if (page.Page != 3 || x < rewardsEnd || x >= rewardsEnd + 12)
                xs.push_back(x);
        return xs;
    };
    for (const FPage& page : {party, growth, name, summary})
    {
        FBattleRulesState& rules = fixture.Rules();
        std::array<std::uint8_t*, 4> bytes{&rules.ResultHeaderShown, &rules.LevelUpShown, &rules.LearnedShown,
                                           &rules.DropsShown};
        for (std::size_t p = 0; p < 4; ++p)
            *bytes[p] = p == page.Page ? 1 : 0;
        const FBattleHudQuads& list = fixture.Hud.Frame();
        std::vector<std::int16_t> pushed;
        for (const FGpuPacket& packet : PushedQuads(list))
            pushed.push_back(packet.Vertices[0].X);
        EXPECT_EQ(pushed, expected(page)) << "page " << page.Page + 1;
        EXPECT_EQ(state.Fault, 0);
    }

    // With all four page bytes 0 nothing is drawn.
    FBattleRulesState& rules = fixture.Rules();
    rules.ResultHeaderShown = rules.LevelUpShown = rules.LearnedShown = rules.DropsShown = 0;
    EXPECT_TRUE(PushedQuads(fixture.Hud.Frame()).empty());
    // A reward count past the eight rows pushes the eight and is fault 1.
    rules.DropsShown = 1;
    r.RewardCount = 9;
    const FBattleHudQuads& list = fixture.Hud.Frame();
    EXPECT_EQ(state.Fault, HudFault::ListFull);
    EXPECT_EQ(PushedQuads(list).size(), static_cast<std::size_t>(summary.End - summary.First));
}

// --- The first page's picture ---------------------------------------------------------------------------

// 3 x 5 glyphs of the digits, rows top to bottom, bit 2 the left column.
constexpr std::array<std::array<std::uint8_t, 5>, 10> DigitGlyphs = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 3, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 2, 2},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

// The texels of result sheet frame N (8 x 8, 4-bit, colour index 1 drawn) at its grid place of page 576.
template <class FTexel> void UploadResultFrame(FVram& vram, std::int32_t frame, FTexel texel)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(576 + (frame % 32) * 2);
    image.Y = static_cast<std::uint16_t>(256 + (frame / 32) * 8);
    image.Width = 2;
    image.Height = 8;
    for (std::int32_t v = 0; v < 8; ++v)
        for (std::int32_t word = 0; word < 2; ++word)
        {
            std::uint16_t unit = 0;
            for (std::int32_t p = 0; p < 4; ++p)
                unit = static_cast<std::uint16_t>(unit | (texel(4 * word + p, v) ? 1 : 0) << (4 * p));
            image.Units.push_back(unit);
        }
    vram.Upload(image);
}

// The result sheet's pictures: the digit glyphs (frames 0-9), a dotted rule along the bottom row (the
// label frames 100-117) and a solid square (the marks 232, 233), all white through the grid's CLUTs.
void UploadResultSheetTexels(FVram& vram)
{
    for (std::int32_t d = 0; d < 10; ++d)
        UploadResultFrame(
            vram, d,
            [d](std::int32_t u, std::int32_t v)
            {
                return u >= 2 && u < 5 && v >= 1 && v < 6 &&
                       ((DigitGlyphs[static_cast<std::size_t>(d)][static_cast<std::size_t>(v - 1)] >>
                         (4 - u)) &
                        1) != 0;
            });
    for (std::int32_t frame = 100; frame < 118; ++frame)
        UploadResultFrame(vram, frame, [](std::int32_t u, std::int32_t v) { return v == 7 && u % 2 == 0; });
    for (const std::int32_t frame : {232, 233})
        UploadResultFrame(vram, frame,
                          [](std::int32_t u, std::int32_t v) { return u >= 1 && u < 7 && v >= 1 && v < 7; });
    UploadResultGridCluts(vram);
}

// The first page for party characters 0, 1 and 3 with the second lines on, over a dark blue ground, rows
// 32 pixels apart from y 32. Each row shows at x 32 its face in one near-black purple (the three faces share
// the last uploaded palette): row 0's a whole 24 x 24 square; rows 1 and 2 as the fixture's face frames (u
// 0, 24 and 48) meet the upload places (the frame's place plus 6 halfwords a slot), row 1's starting 4
// pixels in and row 2's a thin strip, a gap and the rest. Under each row a dotted white rule from x 56 to
// 302 (the 18 label placements); at x 136 a pinkish-red square over a light-green one (the two marks);
// white digits on two lines: the hit points and ether points (right-aligned at 96 and 88), their values
// before (at 128 and 128), pinkish-red digits (the first byte, at 144) over light-green ones (the second
// byte), and the two gain columns (eight places from 176, seven from 248). Row 0 reads 345 / 47, 400 / 60,
// 12 / 3, 1234 / 56, 789 / 10; row 1 2 / 0, 10 / 5, 205 / 40 (character 1's game-state bytes: command 47
// ran with new values), 12345678 / 0, 0 / 0; row 2 999 / 99, 999 / 99, 0 / 0, 0 / 0, 0 / 0.
TEST(HudResultScreenPictures, ThePartyRows)
{
    FResultFixture fixture({0, 1, 3});
    UploadResultSheetTexels(fixture.Hud.Vram);
    for (std::size_t i = 0; i < fixture.Hud.Data.Tables.ResultGroup1.size(); ++i)
        fixture.Hud.Data.Tables.ResultGroup1[i] = {static_cast<std::uint8_t>(100 + i), 0,
                                                   static_cast<std::int16_t>(56 + 14 * i), 52};
    FBattleRulesState& rules = fixture.Rules();
    rules.ShowSecondCounters = 1;
    rules.ResultHeaderShown = 1;
    rules.Combatants[0].Hp = 345;
    rules.Combatants[0].Ep() = 47;
    rules.DisplayBlocks[0] = {1234, 56, 400, 60, {}, 0};
    rules.GainedExperience[0] = 789;
    rules.GainedSecondExperience[0] = 10;
    rules.SlotRecords[0].MemberBytes = {12, 3};
    rules.Combatants[1].Hp = 2;
    rules.DisplayBlocks[1] = {12345678, 0, 10, 5, {}, 0};
    rules.Combatants[2].Hp = 999;
    rules.Combatants[2].Ep() = 99;
    rules.DisplayBlocks[2] = {0, 0, 999, 99, {}, 0};
    WriteStateByte(rules.GameState, CharacterRecordOffset(0, 98), 12);
    WriteStateByte(rules.GameState, CharacterRecordOffset(0, 99), 3);
    WriteStateByte(rules.GameState, CharacterRecordOffset(1, 98), 205);
    WriteStateByte(rules.GameState, CharacterRecordOffset(1, 99), 40);
    for (const std::uint8_t command : std::array<std::uint8_t, 5>{44, 45, 46, 48, 49})
        fixture.Run(command);
    fixture.Run(47, 0, 1);
    EXPECT_EQ(fixture.State().Fault, 0);

    ExpectHudPicture(fixture.Hud.Frame(), fixture.Hud.Vram, 0x2800 /* (0, 0, 10) */, "hud-result-party-rows",
                     136);
    EXPECT_EQ(fixture.State().Fault, 0);
}

} // namespace
} // namespace Varnoth::Test
