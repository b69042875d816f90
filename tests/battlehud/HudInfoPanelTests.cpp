// The gear's info panel: its layout from the gear's turn values (frames, stacked labels, the four numbers,
// panel kind 4), each frame's drift parts and the digit strip redrawn only when the drift moves, the
// missing random source, the draw order with its ids, the labels' blink and the counters flag, and a
// picture of the panel.

#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battlehud/BattleHudState.h"
#include "core/state/GameRandom.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/battlehud/HudPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// A blended quad: semi-transparent (code 0x2E) with the page word's blend bits 0x20 or 0x40; 0 for a
// quad left opaque (code 0x2D, no blend bits).
constexpr int Opaque = 0;
constexpr int AddBits = 0x20;
constexpr int SubtractBits = 0x40;

struct FGroupView
{
    std::vector<FPlacedFrame> Frames;
    std::vector<int> Blends; // per entry: Opaque, AddBits or SubtractBits; -1 for any other code
};

// Picture group g's filled entries in the parity of its last filling.
FGroupView ViewGroup(FBattleHudState& state, std::int32_t group)
{
    const FHudListRef list = state.PictureGroup(group);
    FGroupView view;
    for (std::int32_t i = 0; i < *list.Count; ++i)
    {
        const FGpuPacket& packet = list.Entries[static_cast<std::size_t>(i)][*list.Parity];
        view.Frames.push_back(PlacedFrameOf(packet));
        const int bits = packet.Texpage & 0x60;
        const bool semi = packet.Code == 0x2E && packet.Vertices[0].Red == 128;
        view.Blends.push_back(packet.Code == 0x2D && bits == 0 ? Opaque : semi ? bits : -1);
    }
    return view;
}

std::vector<int> Repeated(int value, std::size_t count)
{
    return std::vector<int>(count, value);
}

// The gear's turn values the panel shows.
struct FPanelValues
{
    std::uint16_t Attack = 1234;
    std::uint8_t Speed = 5;
    std::uint8_t Loss = 7;
    std::uint8_t Chance = 42;
    std::uint16_t Labels = 0x8800;
    std::uint8_t Flag = 1;
    std::uint8_t Kind = 2;
};

void SetPanelValues(FBattleRulesState& rules, const FPanelValues& values)
{
    rules.GearTurnValues.AttackValue = values.Attack;
    rules.GearTurnValues.GearByte19 = values.Speed;
    rules.GearTurnValues.DefenceLoss = values.Loss;
    rules.GearTurnValues.LevelFourChance = values.Chance;
    rules.GearTurnValues.WarningBits = values.Labels;
    rules.GearTurnValues.Word17High = values.Flag;
    rules.SavedGearLevel = values.Kind;
}

// Command 32 for position 0 (character 0): the lists emptied, then the panel laid out.
void LayOut(FHudFixture& fixture, const FPanelValues& values)
{
    fixture.Data.Tables.FrameBytes = {10, 11, 12, 13};
    SetPanelValues(fixture.RulesState(), values);
    fixture.State().RunCommand(32, 0, 0);
}

TEST(HudInfoPanel, LayoutPlacesTheFramesLabelsAndNumbersWithTheirBlends)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.Parity = 1;
    LayOut(fixture, {});
    EXPECT_EQ(state.Fault, 0);
    struct FCase
    {
        std::int32_t Group;
        std::vector<FPlacedFrame> Frames;
        int Blend;
    };
    const FCase cases[] = {
        {4, {{10, 160, 100}, {11, 160, 100}}, AddBits},
        {0, {{168, 160, 100}}, AddBits},
        {5, {{12, 160, 100}, {13, 160, 100}}, SubtractBits},
        {12, {{196, 224, 110}, {200, 224, 120}}, Opaque},
        {7, {{161, 160, 100}}, AddBits},
        {9, {{165, 160, 100}}, AddBits},       // (2 - 93) & 255
        {10, {{221, 160, 100}}, SubtractBits}, // (2 - 37) & 255
        {13, {{147, 282, 70}, {148, 288, 70}, {149, 294, 70}, {150, 300, 70}}, AddBits},
        {14, {{150, 282, 78}, {148, 288, 78}, {157, 294, 78}}, AddBits},
        {15, {{153, 282, 86}, {157, 288, 86}}, AddBits},
        {16, {{151, 282, 94}}, AddBits},
    };
    for (const FCase& c : cases)
    {
        const FGroupView view = ViewGroup(state, c.Group);
        EXPECT_EQ(view.Frames, c.Frames) << "group " << c.Group;
        EXPECT_EQ(view.Blends, Repeated(c.Blend, c.Frames.size())) << "group " << c.Group;
        EXPECT_EQ(state.Picture.Parities[static_cast<std::size_t>(c.Group)], 1) << "group " << c.Group;
    }
    for (const std::int32_t group : {1, 2, 3, 6, 8, 11})
        EXPECT_EQ(state.Picture.Counts[static_cast<std::size_t>(group)], 0) << "group " << group;
}

// Bits 15 to 11 are frames 196 to 200, stacked 10 apart from y 110 in the order of the bits; the low
// bits name nothing.
TEST(HudInfoPanel, LabelsStackFromY110)
{
    const std::pair<std::uint16_t, std::vector<FPlacedFrame>> cases[] = {
        {0x8800, {{196, 224, 110}, {200, 224, 120}}},
        {0x4000, {{197, 224, 110}}},
        {0x3000, {{198, 224, 110}, {199, 224, 120}}},
        {0xF800, {{196, 224, 110}, {197, 224, 120}, {198, 224, 130}, {199, 224, 140}, {200, 224, 150}}},
        {0x07FF, {}},
    };
    for (const auto& [labels, frames] : cases)
    {
        FHudFixture fixture;
        FPanelValues values;
        values.Labels = labels;
        LayOut(fixture, values);
        EXPECT_EQ(ViewGroup(fixture.State(), 12).Frames, frames) << std::hex << labels;
    }
}

// Above kind 3, frame 162 stands where the chance and frame 157 would; the kind also picks the frames of
// groups 9 and 10. The flag byte picks frame 161 or 160.
TEST(HudInfoPanel, PanelKindAboveThreeShowsFrame162InsteadOfTheChance)
{
    struct FCase
    {
        std::uint8_t Kind;
        std::uint8_t Flag;
        std::vector<FPlacedFrame> Chance;
        std::int32_t KindFrame;
        std::int32_t KindSecondFrame;
        std::int32_t FlagFrame;
    };
    const FCase cases[] = {
        {3, 0, {{155, 282, 78}, {157, 288, 78}}, 166, 222, 160},
        {4, 2, {{162, 282, 78}}, 167, 223, 161},
        {0, 0, {{155, 282, 78}, {157, 288, 78}}, 163, 219, 160},
        {93, 0, {{162, 282, 78}}, 0, 56, 160},
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        FPanelValues values;
        values.Kind = c.Kind;
        values.Flag = c.Flag;
        values.Chance = 9;
        LayOut(fixture, values);
        FBattleHudState& state = fixture.State();
        EXPECT_EQ(ViewGroup(state, 14).Frames, c.Chance) << "kind " << int{c.Kind};
        EXPECT_EQ(ViewGroup(state, 9).Frames, (std::vector<FPlacedFrame>{{c.KindFrame, 160, 100}}));
        EXPECT_EQ(ViewGroup(state, 10).Frames, (std::vector<FPlacedFrame>{{c.KindSecondFrame, 160, 100}}));
        EXPECT_EQ(ViewGroup(state, 7).Frames, (std::vector<FPlacedFrame>{{c.FlagFrame, 160, 100}}));
    }
}

// Group 13 holds four entries: a five-digit attack shows its first four digits, and the battle goes on.
TEST(HudInfoPanel, AFiveDigitAttackShowsItsFirstFourDigits)
{
    FHudFixture fixture;
    FPanelValues values;
    values.Attack = 12345;
    LayOut(fixture, values);
    FBattleHudState& state = fixture.State();
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(ViewGroup(state, 13).Frames,
              (std::vector<FPlacedFrame>{{147, 282, 70}, {148, 288, 70}, {149, 294, 70}, {150, 300, 70}}));
    EXPECT_EQ(ViewGroup(state, 14).Frames,
              (std::vector<FPlacedFrame>{{150, 282, 78}, {148, 288, 78}, {157, 294, 78}}));
}

// The zero values: the numbers show their units digit (0 is frame 146), no label.
TEST(HudInfoPanel, ZeroNumbersShowOneDigitEach)
{
    FHudFixture fixture;
    LayOut(fixture, {0, 0, 0, 0, 0, 0, 0});
    FBattleHudState& state = fixture.State();
    EXPECT_EQ(ViewGroup(state, 13).Frames, (std::vector<FPlacedFrame>{{146, 282, 70}}));
    EXPECT_EQ(ViewGroup(state, 14).Frames, (std::vector<FPlacedFrame>{{146, 282, 78}, {157, 288, 78}}));
    EXPECT_EQ(ViewGroup(state, 15).Frames, (std::vector<FPlacedFrame>{{146, 282, 86}, {157, 288, 86}}));
    EXPECT_EQ(ViewGroup(state, 16).Frames, (std::vector<FPlacedFrame>{{146, 282, 94}}));
    EXPECT_TRUE(ViewGroup(state, 12).Frames.empty());
}

// The first seed from 1 whose draws (the chance 0-99, the target's x and y places 0-4, the steps 1-8)
// start a drift glide to the places with the given steps a frame (0: any), or whose chance fails
// (start false).
std::uint32_t DriftSeed(bool start, std::uint8_t xPlace = 0, std::uint8_t yPlace = 0, std::uint8_t steps = 0)
{
    for (std::uint32_t seed = 1; seed < 1000000; ++seed)
    {
        std::uint32_t s = seed;
        const bool chance = RandomBetween(s, 0, 99) > 95;
        if (!start && !chance)
            return seed;
        const std::uint8_t x = RandomBetween(s, 0, 4);
        const std::uint8_t y = RandomBetween(s, 0, 4);
        const std::uint8_t n = RandomBetween(s, 1, 8);
        if (start && chance && x == xPlace && y == yPlace && (steps == 0 || n == steps))
            return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 0;
}

// A seed that starts a glide from (160, 100) to (220, 90) three steps a frame: the panel position is
// (163, 100) after the first frame, which draws the twenty digits into group 11.
TEST(HudInfoPanel, ADriftThatMovesRedrawsTheDigitStrip)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.RunCommand(0, 0, 0);
    state.RunCommand(34, 0, 0);
    fixture.Rules.Seed = DriftSeed(true, 4, 2, 3);
    state.Parity = 1;
    state.BuildInfoPanel();
    EXPECT_EQ(state.Fault, 0);
    ASSERT_EQ(state.Picture.Drift.X, 163);
    ASSERT_EQ(state.Picture.Drift.Y, 100);
    const std::pair<std::int32_t, FGroupView> built[] = {
        {2, {{{185, 163, 100}}, {AddBits}}},
        {1, {{{172, 160, 100}}, {AddBits}}}, // 169 + (163 & 15)
        {3, {{{130, 163, 100}}, {AddBits}}},
        {6, {{{205, 163, 100}}, {SubtractBits}}}, // 201 + (100 & 15)
    };
    for (const auto& [group, view] : built)
    {
        const FGroupView seen = ViewGroup(state, group);
        EXPECT_EQ(seen.Frames, view.Frames) << "group " << group;
        EXPECT_EQ(seen.Blends, view.Blends) << "group " << group;
    }
    std::vector<FPlacedFrame> strip;
    for (std::int32_t i = 0; i < 20; ++i)
        strip.push_back({186 + state.Picture.Drift.Digits[static_cast<std::size_t>(i)], 130 + 6 * (i % 10),
                         i < 10 ? 10 : 199});
    const FGroupView seen = ViewGroup(state, 11);
    EXPECT_EQ(seen.Frames, strip);
    EXPECT_EQ(seen.Blends, Repeated(AddBits, 20));
    EXPECT_EQ(state.Picture.Parities[11], 1);

    // A frame in the other parity whose drift rests keeps the strip where it was drawn, and draws it from
    // there.
    state.Picture.Drift.Idle = 1;
    fixture.Rules.Seed = DriftSeed(false);
    state.Parity = 0;
    state.BuildInfoPanel();
    EXPECT_EQ(state.Picture.Drift.X, 163);
    EXPECT_EQ(state.Picture.Parities[11], 1);
    EXPECT_EQ(ViewGroup(state, 11).Frames, strip);
    EXPECT_EQ(state.Picture.Parities[2], 0);
    const FBattleHudQuads list = StepPushes(state, [&] { state.DrawInfoPanel(); });
    std::vector<FPlacedFrame> pushed;
    for (const FGpuPacket& packet : list.Packets)
        if (PlacedFrameOf(packet).Y == 10 || PlacedFrameOf(packet).Y == 199)
            pushed.push_back(PlacedFrameOf(packet));
    EXPECT_EQ(pushed, strip);
}

TEST(HudInfoPanel, ADriftThatRestsLeavesTheStripAndPlacesThePartsAtThePanel)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.RunCommand(0, 0, 0);
    state.RunCommand(34, 0, 0);
    fixture.Rules.Seed = DriftSeed(false);
    state.BuildInfoPanel();
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(ViewGroup(state, 2).Frames, (std::vector<FPlacedFrame>{{185, 160, 100}}));
    EXPECT_EQ(ViewGroup(state, 1).Frames, (std::vector<FPlacedFrame>{{169, 160, 100}}));
    EXPECT_EQ(ViewGroup(state, 3).Frames, (std::vector<FPlacedFrame>{{130, 160, 100}}));
    EXPECT_EQ(ViewGroup(state, 6).Frames, (std::vector<FPlacedFrame>{{205, 160, 100}}));
    EXPECT_EQ(state.Picture.Counts[11], 0);
    for (const FHudPrimitivePair& pair : state.PictureGroup(11).Entries)
        EXPECT_EQ(pair[state.Parity].Code, 0);
}

TEST(HudInfoPanel, NoRandomSourceIsFault3WhileThePanelShows)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.RunCommand(0, 0, 0);
    fixture.RulesState().Random = nullptr;
    state.BuildInfoPanel(); // hidden: nothing to do
    EXPECT_EQ(state.Fault, 0);
    state.RunCommand(34, 0, 0);
    state.BuildInfoPanel();
    EXPECT_EQ(state.Fault, 3);
    EXPECT_EQ(state.Picture.Counts[2], 0);
}

TEST(HudInfoPanel, NoRulesDoNothing)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.RunCommand(34, 0, 0);
    state.Rules = nullptr;
    const FBattleHudQuads list = StepPushes(state,
                                            [&]
                                            {
                                                state.LayoutInfoPanel();
                                                state.BuildInfoPanel();
                                                state.DrawInfoPanel();
                                            });
    EXPECT_EQ(state.Fault, 0);
    EXPECT_TRUE(list.Packets.empty());
    EXPECT_EQ(state.Picture.Counts, (std::array<std::int32_t, 19>{}));
    EXPECT_EQ(state.Picture.Blink, 0);
}

// Every group given `count` marker quads in parity 1 (group 11 its twenty with a count of 0: its pushes
// do not go by the count); a marker's x is 1000 + 10 g + j (group 11's 2000 + j).
void MarkGroups(FBattleHudState& state, std::int32_t count)
{
    for (std::int32_t g = 0; g < 19; ++g)
    {
        const FHudListRef list = state.PictureGroup(g);
        const std::int32_t n = g == 11 ? 20 : g == 2 || g == 3 ? 2 : count;
        for (std::int32_t j = 0; j < n; ++j)
        {
            FGpuPacket& packet = list.Entries[static_cast<std::size_t>(j)][1];
            packet.Code = HudQuadCode;
            packet.Vertices[0].X = static_cast<std::int16_t>(g == 11 ? 2000 + j : 1000 + 10 * g + j);
        }
        *list.Count = g == 11 ? 0 : n;
        *list.Parity = 1;
    }
}

struct FPush
{
    std::int32_t X = 0;
    std::uint32_t Id = 0;

    friend bool operator==(const FPush&, const FPush&) = default;
};

std::ostream& operator<<(std::ostream& out, const FPush& push)
{
    return out << "{" << push.X << ", " << std::hex << push.Id << std::dec << "}";
}

std::vector<FPush> DrawPushes(FBattleHudState& state)
{
    const FBattleHudQuads list = StepPushes(state, [&] { state.DrawInfoPanel(); });
    std::vector<FPush> pushes;
    for (const FGpuPacket& packet : list.Packets)
        pushes.push_back({packet.Vertices[0].X, packet.InterpolationId});
    return pushes;
}

TEST(HudInfoPanel, DrawOrderWithTheDriftPartsIds)
{
    struct FCase
    {
        std::uint8_t Counters;
        std::uint8_t Shown;
        bool CountersDrawn;
        bool PanelDrawn;
    };
    for (const FCase c : {FCase{1, 1, true, true}, FCase{1, 0, true, false}, FCase{0, 1, false, true},
                          FCase{0, 0, false, false}})
    {
        FHudFixture fixture;
        FBattleHudState& state = fixture.State();
        MarkGroups(state, 1);
        state.Picture.CountersShown = c.Counters;
        state.Picture.Shown = c.Shown;
        std::vector<FPush> expected;
        const auto group = [&](std::int32_t g) { expected.push_back({1000 + 10 * g, 0}); };
        if (c.CountersDrawn)
            for (const std::int32_t g : {9, 17, 18, 10})
                group(g);
        if (c.PanelDrawn)
        {
            for (std::int32_t i = 0; i < 20; ++i)
                expected.push_back({2000 + i, 0});
            for (const std::int32_t g : {0, 4, 12, 7, 8, 13, 14, 15, 16, 5, 6, 1})
                group(g);
            expected.push_back({1020, 0x70000000});
            expected.push_back({1021, 0x70000001});
            expected.push_back({1030, 0x80000000});
            expected.push_back({1031, 0x80000001});
        }
        EXPECT_EQ(DrawPushes(state), expected) << int{c.Counters} << ", " << int{c.Shown};
        EXPECT_EQ(state.Picture.Blink, c.PanelDrawn ? 1 : 0);
        EXPECT_EQ(state.Fault, 0);
    }
}

// The battle's and an event's frames end with the panel: drawn last, its drift parts come first in the
// reversed list.
TEST(HudInfoPanel, BattleAndEventFramesEndWithThePanel)
{
    for (const std::uint8_t mode : {1, 2})
    {
        FHudFixture fixture;
        fixture.RulesState().Flow.HudMode = mode;
        LayOut(fixture, {});
        fixture.State().RunCommand(34, 0, 0);
        const FBattleHudQuads& list = fixture.Frame();
        ASSERT_GE(list.Packets.size(), 2u);
        EXPECT_EQ(list.Packets[0].InterpolationId, 0x80000000u) << "mode " << int{mode};
        EXPECT_EQ(PlacedFrameOf(list.Packets[0]).Frame, 130);
        EXPECT_EQ(list.Packets[1].InterpolationId, 0x70000000u) << "mode " << int{mode};
        EXPECT_EQ(PlacedFrameOf(list.Packets[1]).Frame, 185);
    }
}

// The blink counter rises before its test: values 1 to 14 show group 12, 15 to 21 hide it, and 21 turns
// it back to 0.
TEST(HudInfoPanel, LabelsBlinkFourteenFramesInTwentyOne)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    MarkGroups(state, 0);
    const FHudListRef labels = state.PictureGroup(12);
    labels.Entries[0][1].Code = HudQuadCode;
    labels.Entries[0][1].Vertices[0].X = 1120;
    *labels.Count = 1;
    state.Picture.Shown = 1;
    for (int frame = 1; frame <= 63; ++frame)
    {
        bool shown = false;
        for (const FPush& push : DrawPushes(state))
            shown = shown || push.X == 1120;
        const int value = (frame - 1) % 21 + 1;
        EXPECT_EQ(shown, value <= 14) << "frame " << frame;
        EXPECT_EQ(state.Picture.Blink, value == 21 ? 0 : value) << "frame " << frame;
    }
}

// A group's count is held against its size (group 16 holds 2): fault 1 and no more than it holds; a
// group past 18 is fault 3.
TEST(HudInfoPanel, DrawPanelGroupKeepsToTheGroup)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    MarkGroups(state, 2);
    state.Picture.Counts[16] = 3;
    EXPECT_EQ(StepPushes(state, [&] { state.DrawPanelGroup(16, 0); }).Packets.size(), 2u);
    EXPECT_EQ(state.Fault, 1);
    state.Fault = 0;
    const FBattleHudQuads past = StepPushes(state,
                                            [&]
                                            {
                                                state.DrawPanelGroup(19, 0);
                                                state.DrawPanelGroup(-1, 0);
                                            });
    EXPECT_EQ(state.Fault, 3);
    EXPECT_TRUE(past.Packets.empty());
}

// The panel's frames spread about the screen for the picture: frame N one 8 x 8 part offset from where
// it is drawn.
FHudDataSpec PanelPictureSpec()
{
    FHudDataSpec spec;
    const std::pair<std::int32_t, std::array<std::int16_t, 2>> offsets[] = {
        {10, {-40, -24}}, {11, {-32, -24}}, {168, {-4, -4}}, {12, {24, -24}},
        {13, {32, -24}},  {161, {-40, 16}}, {165, {-8, 16}}, {221, {0, 16}},
        {172, {32, 16}},  {205, {8, 8}},    {185, {-12, 0}}, {130, {0, -12}},
    };
    for (const auto& [frame, offset] : offsets)
    {
        FSheetPart part = HudFixturePart(frame);
        part.X = offset[0];
        part.Y = offset[1];
        spec.Frames.push_back({frame, {part}});
    }
    return spec;
}

// The panel over a grey ground after command 32 (values as in the layout test) and a frame whose drift
// moved to (163, 100); the sheet's frames are solid squares in their CLUT row's colour, blended ones
// marked for blending. Top and bottom, the strip of ten random digits at y 10 and the second ten at
// y 199 (x 130 to 191): pale squares (added to the grey) with white seams where the 8-pixel squares,
// 6 apart, overlap. Right, the numbers at x 282: 1234 (y 70), 42 and frame 157 (y 78), 7 and 157
// (y 86), 5 (y 94), pale with the same seams; at x 224 the two labels at y 110 and 120, opaque in the
// sheet's green and olive. About the middle, the frames laid out at (160, 100) (spread by their parts'
// offsets): frames 10 and 11 pale above left, 12 and 13 near black above right (subtracted), frame 168
// pale at (156, 96); below, frame 161 pale at the left, 165 pale beside 221 near black, 172 pale at the
// right; the drift's parts about (163, 100): frame 185 pale at (151, 100) under 168's corner, frame 130
// pale above at (163, 88) and frame 205 near black at (171, 108).
TEST(HudInfoPanelPictures, ThePanelAfterOneDriftFrame)
{
    FHudFixture fixture({0, 1, 2}, PanelPictureSpec());
    UploadSolidSheet(fixture.Vram);
    // The solid colours marked for blending (bit 15), so that the semi-transparent quads blend.
    for (std::int32_t k = 0; k < 16; ++k)
    {
        const std::vector<std::uint16_t> clut = ReadVramBlock(fixture.Vram, 0, 480 + k, 16, 1);
        FillVram(fixture.Vram, 1, 480 + k, 1, 1, static_cast<std::uint16_t>(clut[1] | 0x8000));
    }
    FBattleHudState& state = fixture.State();
    LayOut(fixture, {});
    state.RunCommand(34, 0, 0);
    fixture.Rules.Seed = DriftSeed(true, 4, 2, 3);
    FBattleHudQuads list = StepPushes(state,
                                      [&]
                                      {
                                          state.BuildInfoPanel();
                                          state.DrawInfoPanel();
                                      });
    EXPECT_EQ(state.Fault, 0);
    ReverseHudDrawList(list);
    ExpectHudPicture(list, fixture.Vram, 0x3DEF, "hud-info-panel");
}

} // namespace
} // namespace Varnoth::Test
