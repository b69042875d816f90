// The button layouts and the pulse arrows: the frame remap tables, the placements' remapped frames, shades
// and button masks, the layouts' halves and faults, the dimming, the draw step, the arrows' pulse, and a
// picture of a layout with its arrows.

#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/battlehud/BattleHudState.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth::Test
{
namespace
{

constexpr std::uint16_t Cross = 0x40;
constexpr std::uint16_t Circle = 0x20;
constexpr std::uint16_t Triangle = 0x10;
constexpr std::uint16_t Square = 0x80;

FHudRingRecord Placement(std::uint16_t frame, std::int16_t x, std::int16_t y, std::uint16_t flags = 0)
{
    return {{frame, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), flags}};
}

// A layout entry's record: the half that receives it (first byte) and its placement list (second byte).
std::uint16_t LayoutEntry(std::uint8_t half, std::uint8_t list)
{
    return static_cast<std::uint16_t>(half | list << 8);
}

struct FLayoutFixture
{
    explicit FLayoutFixture(std::array<std::uint8_t, 3> party = {0, 1, 2}) : Hud(party) {}

    FBattleHudState& State() { return Hud.State(); }
    FBattleRulesState& Rules() { return Hud.RulesState(); }
    FBattleHudTables& Tables() { return Hud.Data.Tables; }

    // The packet of layout entry `entry` in the list's parity.
    const FGpuPacket& Entry(std::size_t entry)
    {
        return State().Steps.Layout.Entries.at(entry)[Layout().Parity];
    }
    const FHudSpriteList<100>& Layout() { return State().Steps.Layout; }

    // The frames half h places (its count entries from entry 50 h), in the list's parity.
    std::vector<FPlacedFrame> HalfFrames(std::size_t h)
    {
        std::vector<FPlacedFrame> placed;
        for (std::int32_t i = 0; i < State().Steps.LayoutCounts.at(h); ++i)
            placed.push_back(PlacedFrameOf(Entry(50 * h + static_cast<std::size_t>(i))));
        return placed;
    }

    FHudFixture Hud;
};

TEST(HudButtonLayouts, RemapTablesTakeTheSetRowAndTheFourByteRows)
{
    FLayoutFixture fixture({3, 7, 20});
    FBattleHudTables& tables = fixture.Tables();
    for (std::size_t r = 0; r < tables.RingRecords.size(); ++r)
        for (std::size_t b = 0; b < 8; ++b)
            tables.RingRecords[r][b] = static_cast<std::uint8_t>(16 * r + b);
    tables.RingValues = {0x44332211, 0x88776655, 0xCCBBAA99};
    FBattleHudState& state = fixture.State();
    state.Steps.FrameRemap[2].fill(0xEE);
    state.BuildFrameRemapTables();

    using FRemap = std::array<std::uint8_t, 28>;
    // Slot 0 (character 3): set row 3 and the first row; slot 1 (the gear pilot, 7): set row 7 and the
    // second row; slot 2 (set 20, past the 16 rows): no set row, cleared before. The third row after each.
    EXPECT_EQ(state.Steps.FrameRemap[0], (FRemap{0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x11, 0x22,
                                                 0x33, 0x44, 0x99, 0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(state.Steps.FrameRemap[1], (FRemap{0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x55, 0x66,
                                                 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(state.Steps.FrameRemap[2],
              (FRemap{0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x99, 0xAA, 0xBB, 0xCC}));
}

TEST(HudButtonLayouts, RemappedFramesTakeTheSlotsRemapByte)
{
    struct FCase
    {
        std::uint16_t Frame;
        std::vector<FPlacedFrame> Placed;
        std::uint8_t Fault;
    };
    const std::vector<FCase> cases = {
        {40, {{40, 10, 20}}, 0},
        {0x3FFF, {}, 0},             // a plain frame the sheet lacks
        {0x4003, {{33, 10, 20}}, 0}, // remap byte 3
        {0x7F03, {{33, 10, 20}}, 0}, // only the low byte names the remap byte
        {0x401B, {{60, 10, 20}}, 0}, // byte 27, the last
        {0x4004, {}, 0},             // remap byte 255: nothing drawn
        {0x401C, {}, HudFault::OutOfRange},
        {0x40FF, {}, HudFault::OutOfRange},
    };
    for (const FCase& c : cases)
    {
        FLayoutFixture fixture;
        FBattleHudState& state = fixture.State();
        state.Steps.FrameRemap[1][3] = 33;
        state.Steps.FrameRemap[1][4] = 255;
        state.Steps.FrameRemap[1][27] = 60;
        state.Steps.FrameRemap[0][3] = 34; // another slot's
        state.Steps.LayoutCounts = {0, 2};
        state.AppendLayoutPlacement(1, 1, Placement(c.Frame, 10, 20), 0);

        EXPECT_EQ(state.Fault, c.Fault) << c.Frame;
        EXPECT_EQ(state.Steps.LayoutCounts[0], 0) << c.Frame;
        EXPECT_EQ(state.Steps.LayoutCounts[1], 2 + static_cast<std::int32_t>(c.Placed.size())) << c.Frame;
        EXPECT_EQ(state.Steps.Layout.Count, 0) << c.Frame;
        for (std::size_t i = 0; i < c.Placed.size(); ++i)
            EXPECT_EQ(PlacedFrameOf(state.Steps.Layout.Entries[52 + i][state.Parity]), c.Placed[i])
                << c.Frame;
    }
}

TEST(HudButtonLayouts, PlacementFlagsShadeTheParts)
{
    struct FCase
    {
        std::uint16_t Flags;
        std::uint8_t Shade; // 0: neutral, drawn raw
    };
    const std::vector<FCase> cases = {
        {0, 0},        {48, 24},       {0x00FF, 127}, {0x0101, 0}, // (flags >> 1) & 0x7F
        {0x1FFF, 127},                                             // the last ungrouped flags
        {0x2005, 16},                                              // block word 5 set
        {0x20F5, 16},  {0x20F6, 0x78},                             // block word 6 clear: (flags >> 1) & 0x78
        {0x2006, 0},   {0xFFFF, 0x78},                             // block word 15 clear
    };
    for (const FCase& c : cases)
    {
        FLayoutFixture fixture;
        fixture.Rules().CommandBlocked[2][5] = 1;
        fixture.Rules().CommandBlocked[1][6] = 1; // another slot's
        FBattleHudState& state = fixture.State();
        const std::uint16_t page = state.DescribeSheetFrame(40).Texpage;
        state.Steps.Layout.Entries[0][state.Parity].Vertices[2].Red = 7; // a colour left before
        state.AppendLayoutPlacement(2, 0, Placement(40, 0, 0, c.Flags), Square);

        ASSERT_EQ(state.Steps.LayoutCounts[0], 1) << c.Flags;
        const FGpuPacket& packet = state.Steps.Layout.Entries[0][state.Parity];
        const int colour = c.Shade != 0 ? c.Shade : HudNeutral;
        EXPECT_EQ(ColourOf(packet), (FRgb{colour, colour, colour})) << c.Flags;
        EXPECT_EQ(packet.Code, c.Shade != 0 ? 0x2E : 0x2D) << c.Flags;
        EXPECT_EQ(packet.Texpage, c.Shade != 0 ? page | 0x20 : page) << c.Flags;
        EXPECT_EQ(packet.SecondaryButton, Square) << c.Flags;
        EXPECT_EQ(state.Fault, 0) << c.Flags;
    }
}

TEST(HudButtonLayouts, GroupButtonIsTheFirstFaceButtonOfTheGroup)
{
    FLayoutFixture fixture;
    FBattleHudTables& tables = fixture.Tables();
    tables.RingLists[6] = {
        Placement(7, 0, 0, 0x2002),                                   // the trio frames are passed over
        Placement(94, 0, 0, 0x2002),                                  //
        Placement(40, 0, 0, 0x2002),                                  // and so are other frames
        Placement(0x400C, 0, 0, 0x2002), Placement(71, 0, 0, 0x2002), // group 2's face button
        Placement(13, 0, 0, 0x0004),                                  // the ungrouped face button (group 31)
        Placement(12, 0, 0, 0x2002),     Placement(11, 0, 0, 0x200F),
    };
    struct FCase
    {
        std::int32_t List;
        std::uint16_t Flags; // of the placement asking
        std::uint8_t Swap;
        std::uint16_t Button;
    };
    const std::vector<FCase> cases = {
        {6, 0x2002, 0, Circle},   {6, 0x2002, 1, Cross},  {6, 0xA012, 0, Circle}, // group 2 too
        {6, 0x0000, 0, Triangle}, {6, 0x1FFF, 1, Square}, {6, 0x200F, 0, Cross},  {6, 0x200F, 1, Circle},
        {6, 0x2003, 0, 0},        {5, 0x2002, 0, 0},      {19, 0x2002, 0, 0},     {-1, 0x2002, 0, 0},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(FindGroupButton(tables, c.List, Placement(40, 0, 0, c.Flags), c.Swap), c.Button)
            << "list " << c.List << " flags " << c.Flags << " swap " << int{c.Swap};
}

TEST(HudButtonLayouts, LayoutFillsTheHalvesItsEntriesName)
{
    FLayoutFixture fixture;
    FBattleHudTables& tables = fixture.Tables();
    tables.RingWords[4] = {LayoutEntry(1, 3), LayoutEntry(0, 5)};
    tables.RingLists[3] = {Placement(12, 100, 50, 0x2002), Placement(30, 120, 50, 0x2002),
                           Placement(31, -4, 300, 0x2001)};
    tables.RingLists[5] = {Placement(0x4001, 8, 16)};
    fixture.Rules().RingShown = 4;
    FBattleHudState& state = fixture.State();
    state.Steps.FrameRemap[2][1] = 50;
    state.Steps.LayoutCounts = {9, 9}; // the counts start again
    state.Steps.Layout.Parity = static_cast<std::uint8_t>(state.Parity ^ 1);
    state.Options[5] = 1;
    state.ShowButtonLayout(2);

    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(state.Steps.Layout.Parity, state.Parity);
    EXPECT_EQ(fixture.HalfFrames(0), (std::vector<FPlacedFrame>{{50, 8, 16}}));
    EXPECT_EQ(fixture.HalfFrames(1),
              (std::vector<FPlacedFrame>{{12, 100, 50}, {30, 120, 50}, {31, -4, 300}}));
    // Group 2's button is frame 12's (cross with the swap); group 1 has none.
    EXPECT_EQ(fixture.Entry(50).SecondaryButton, Cross);
    EXPECT_EQ(fixture.Entry(51).SecondaryButton, Cross);
    EXPECT_EQ(fixture.Entry(52).SecondaryButton, 0);
    EXPECT_EQ(fixture.Entry(0).SecondaryButton, 0);
    EXPECT_EQ(state.Steps.Layout.Count, 0);
}

TEST(HudButtonLayouts, HalfByte255EndsTheLayoutAndTheParityIsStored)
{
    struct FCase
    {
        std::array<std::uint16_t, 2> Entries;
        std::array<std::int32_t, 2> Counts;
    };
    const std::vector<FCase> cases = {
        {{LayoutEntry(255, 3), LayoutEntry(0, 3)}, {0, 0}},
        {{LayoutEntry(0, 3), LayoutEntry(255, 40)}, {2, 0}},
        {{LayoutEntry(1, 3), LayoutEntry(255, 3)}, {0, 2}},
    };
    for (const FCase& c : cases)
    {
        FLayoutFixture fixture;
        fixture.Tables().RingWords[25] = c.Entries;
        fixture.Tables().RingLists[3] = {Placement(20, 0, 0), Placement(21, 8, 0)};
        fixture.Rules().RingShown = 25;
        FBattleHudState& state = fixture.State();
        state.Steps.LayoutCounts = {5, 5};
        state.Steps.Layout.Parity = static_cast<std::uint8_t>(state.Parity ^ 1);
        state.ShowButtonLayout(0);

        EXPECT_EQ(state.Fault, 0);
        EXPECT_EQ(state.Steps.LayoutCounts, c.Counts);
        EXPECT_EQ(state.Steps.Layout.Parity, state.Parity);
    }
}

TEST(HudButtonLayouts, BadLayoutsAreFaults)
{
    struct FCase
    {
        std::uint8_t Slot;
        std::uint8_t Layout;
        std::uint16_t Entry;
        std::uint8_t Fault;
        std::int32_t Count; // of half 1
    };
    const std::vector<FCase> cases = {
        {2, 25, LayoutEntry(1, 18), 0, 1},
        {3, 25, LayoutEntry(1, 18), HudFault::OutOfRange, 0},
        {0, 26, LayoutEntry(1, 18), HudFault::OutOfRange, 0},
        {0, 255, LayoutEntry(1, 18), HudFault::OutOfRange, 0},
        {0, 25, LayoutEntry(2, 18), HudFault::OutOfRange, 0},
        {0, 25, LayoutEntry(254, 18), HudFault::OutOfRange, 0},
        {0, 25, LayoutEntry(1, 19), HudFault::OutOfRange, 0},
        {0, 25, LayoutEntry(1, 255), HudFault::OutOfRange, 0},
        {0, 25, LayoutEntry(1, 17), HudFault::ListFull, 50}, // 51 parts for the half's 50 entries
    };
    for (const FCase& c : cases)
    {
        FLayoutFixture fixture;
        fixture.Tables().RingWords[25] = {c.Entry, LayoutEntry(255, 0)};
        fixture.Tables().RingLists[18] = {Placement(20, 0, 0)};
        fixture.Tables().RingLists[17].assign(51, Placement(20, 0, 0));
        fixture.Rules().RingShown = c.Layout;
        FBattleHudState& state = fixture.State();
        state.Steps.LayoutCounts = {7, 7};
        state.ShowButtonLayout(c.Slot);

        EXPECT_EQ(state.Fault, c.Fault) << int{c.Slot} << " " << int{c.Layout} << " " << c.Entry;
        EXPECT_EQ(state.Steps.LayoutCounts, (std::array<std::int32_t, 2>{0, c.Count}))
            << int{c.Slot} << " " << int{c.Layout} << " " << c.Entry;
    }
}

TEST(HudButtonLayouts, EachDimmingTakes16OffTheRed)
{
    FLayoutFixture fixture;
    FBattleHudState& state = fixture.State();
    state.AppendLayoutPlacement(0, 0, Placement(40, 0, 0), 0);     // neutral: red 128
    state.AppendLayoutPlacement(0, 1, Placement(41, 0, 0, 48), 0); // shade 24
    state.Steps.Layout.Parity = state.Parity;
    const FGpuPacket unused = state.Steps.Layout.Entries[1][state.Parity];
    const std::uint16_t page = state.DescribeSheetFrame(40).Texpage;
    fixture.Rules().RingInputSeen = 1;
    fixture.Rules().RingShown = 100;

    std::vector<int> first;
    std::vector<int> second;
    for (int run = 0; run < 10; ++run)
    {
        state.ShowButtonLayout(0);
        state.Parity ^= 1; // the frames go on; the dimming stays with the list's parity
        first.push_back(ColourOf(fixture.Entry(0))[0]);
        second.push_back(ColourOf(fixture.Entry(50))[0]);
    }
    EXPECT_EQ(first, (std::vector<int>{112, 96, 80, 64, 48, 32, 16, 0, 0, 0}));
    EXPECT_EQ(second, (std::vector<int>{8, 248, 232, 216, 200, 184, 168, 152, 136, 120}));
    EXPECT_EQ(fixture.Entry(0).Code, 0x2E);
    EXPECT_EQ(fixture.Entry(0).Texpage, page | 0x20);
    EXPECT_EQ(ColourOf(fixture.Entry(50)), (FRgb{120, 120, 120}));
    EXPECT_EQ(state.Steps.LayoutCounts, (std::array<std::int32_t, 2>{1, 1}));
    EXPECT_EQ(state.Fault, 0);
    // Entries past the counts are left.
    EXPECT_EQ(ColourOf(fixture.Entry(1)), ColourOf(unused));
    EXPECT_EQ(fixture.Entry(1).Code, unused.Code);
}

TEST(HudButtonLayouts, TheLayoutIsDrawnOnlyWhileShown)
{
    FLayoutFixture fixture;
    FBattleHudState& state = fixture.State();
    state.AppendLayoutPlacement(0, 0, Placement(40, 0, 0), 0);
    state.AppendLayoutPlacement(0, 0, Placement(41, 8, 0), 0);
    state.AppendLayoutPlacement(0, 1, Placement(42, 16, 0), 0);
    state.Steps.Layout.Parity = state.Parity;

    for (const std::uint8_t shown : {0, 1})
    {
        fixture.Rules().RingOpening = shown;
        const FBattleHudQuads list = StepPushes(state, [&] { state.DrawButtonLayout(); });
        std::vector<FPlacedFrame> pushed;
        for (const FGpuPacket& packet : list.Packets)
            pushed.push_back(PlacedFrameOf(packet));
        const std::vector<FPlacedFrame> wanted =
            shown != 0 ? std::vector<FPlacedFrame>{{40, 0, 0}, {41, 8, 0}, {42, 16, 0}}
                       : std::vector<FPlacedFrame>{};
        EXPECT_EQ(pushed, wanted);
    }
}

TEST(HudButtonLayouts, WithoutRulesTheLayoutsDoNothing)
{
    FLayoutFixture fixture;
    FBattleHudState& state = fixture.State();
    state.Steps.LayoutCounts = {1, 0};
    state.Steps.FrameRemap[0].fill(9);
    state.Rules = nullptr;
    state.ShowButtonLayout(5);
    state.AppendLayoutPlacement(0, 0, Placement(40, 0, 0), 0);
    const FBattleHudQuads list = StepPushes(state, [&] { state.DrawButtonLayout(); });
    state.BuildFrameRemapTables();

    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(state.Steps.LayoutCounts, (std::array<std::int32_t, 2>{1, 0}));
    EXPECT_TRUE(list.Packets.empty());
    EXPECT_EQ(state.Steps.FrameRemap[0], (std::array<std::uint8_t, 28>{}));
}

TEST(HudButtonLayouts, ArrowsAreShadedTrianglesAroundTheCentre)
{
    FLayoutFixture fixture;
    FBattleHudState& state = fixture.State();
    state.Steps.PulseShown.fill(1);
    state.Steps.PulseValue = 100;
    state.Steps.PulseDown = 0;
    state.RunCommand(8, 0, 0);

    const std::array<std::array<std::array<int, 2>, 3>, 4> corners{{
        {{{192, 112}, {176, 120}, {176, 104}}},
        {{{160, 144}, {152, 128}, {168, 128}}},
        {{{128, 112}, {144, 104}, {144, 120}}},
        {{{160, 80}, {152, 96}, {168, 96}}},
    }};
    for (std::size_t k = 0; k < 4; ++k)
        for (const FGpuPacket& packet : state.Steps.Pulse.Entries[k].Packets)
        {
            EXPECT_EQ(packet.Code, 0x30);
            for (std::size_t c = 0; c < 3; ++c)
            {
                EXPECT_EQ((std::array<int, 2>{packet.Vertices[c].X, packet.Vertices[c].Y}), corners[k][c]);
                EXPECT_EQ(ColourOf(packet.Vertices[c]), (FRgb{c == 0 ? 255 : 64, 0, 0}));
            }
        }
    EXPECT_EQ(state.Steps.Pulse.Parity, state.Parity);
    EXPECT_EQ(state.Steps.PulseValue, 255);
    EXPECT_EQ(state.Steps.PulseDown, 1);
    EXPECT_EQ(state.Steps.PulseShown, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(state.Steps.Pulse.Shown, 1);
}

// The tip's red over the draws after command 8: down by 4 from 255 to 67, then 64 and up by 4 to 252,
// which it keeps for one more draw before it turns down; from 252 down it meets 68, then 64 twice.
TEST(HudButtonLayouts, TheTipsPulse)
{
    FLayoutFixture fixture;
    FBattleHudState& state = fixture.State();
    std::vector<std::int32_t> wanted;
    for (std::int32_t v = 255; v >= 67; v -= 4)
        wanted.push_back(v);
    for (std::int32_t v = 64; v <= 252; v += 4)
        wanted.push_back(v);
    for (std::int32_t v = 252; v >= 64; v -= 4)
        wanted.push_back(v);
    wanted.insert(wanted.end(), {64, 68, 72});

    state.RunCommand(8, 0, 0);
    std::vector<std::int32_t> values{state.Steps.PulseValue};
    while (values.size() < wanted.size())
    {
        state.DrawPulsePanels();
        values.push_back(state.Steps.PulseValue);
    }
    EXPECT_EQ(values, wanted);
}

TEST(HudButtonLayouts, OnlyArrowsWhoseByteIsSetAreDrawn)
{
    FLayoutFixture fixture;
    FBattleHudState& state = fixture.State();
    state.RunCommand(8, 0, 0);
    state.Parity ^= 1; // the arrows stay in the parity they were made in
    state.RunCommand(10, 0, 0x05);
    const FBattleHudQuads list = StepPushes(state, [&] { state.DrawPulsePanels(); });
    ASSERT_EQ(list.Packets.size(), 2U);
    EXPECT_EQ(list.Packets[0].Vertices[0].X, 192); // arrow 0
    EXPECT_EQ(list.Packets[1].Vertices[0].X, 128); // arrow 2
    for (const FGpuPacket& packet : list.Packets)
    {
        EXPECT_EQ(ColourOf(packet.Vertices[0]), (FRgb{251, 0, 0}));
        EXPECT_EQ(ColourOf(packet.Vertices[1]), (FRgb{64, 0, 0}));
        EXPECT_EQ(packet.InterpolationId, 0U);
    }

    // Hidden (command 9): nothing drawn and the pulse waits.
    state.RunCommand(9, 0, 0);
    EXPECT_TRUE(StepPushes(state, [&] { state.DrawPulsePanels(); }).Packets.empty());
    EXPECT_EQ(state.Steps.PulseValue, 251);
}

// A layout with its arrows over a dark blue ground (the sheet's frames solid squares, light green for the
// low frames turning pink by frame 10). Half 0: a row of five 8 x 8 squares from (96, 56): frame 1 neutral
// (light green), frames 2 and 3 shaded 24 and 64 (added to the ground, so only a dark green), then the
// remapped frames 10 and 11 (pink). Half 1: a 24 x 16 block of six neutral squares at (96, 160). Around
// the centre (160, 112) three red arrows pointing out, right, down and left, their tips bright red (251
// after one draw) fading to dark red at their bases; arrow 3 (up) is not drawn.
TEST(HudButtonLayoutsPictures, ALayoutWithItsArrows)
{
    FLayoutFixture fixture;
    UploadSolidSheet(fixture.Hud.Vram);
    FBattleHudTables& tables = fixture.Tables();
    tables.RingWords[1] = {LayoutEntry(0, 2), LayoutEntry(1, 4)};
    tables.RingLists[2] = {Placement(1, 96, 56), Placement(2, 104, 56, 48), Placement(3, 112, 56, 128),
                           Placement(0x4000, 120, 56), Placement(0x4001, 128, 56)};
    for (std::int16_t k = 0; k < 6; ++k)
        tables.RingLists[4].push_back(Placement(static_cast<std::uint16_t>(4 + k),
                                                static_cast<std::int16_t>(96 + 8 * (k % 3)),
                                                static_cast<std::int16_t>(160 + 8 * (k / 3))));
    fixture.Rules().RingShown = 1;
    fixture.Rules().RingOpening = 1;
    FBattleHudState& state = fixture.State();
    state.Steps.FrameRemap[0][0] = 10;
    state.Steps.FrameRemap[0][1] = 11;
    state.ShowButtonLayout(0);
    state.RunCommand(8, 0, 0);
    state.RunCommand(10, 0, 0x07);
    ASSERT_EQ(state.Fault, 0);

    FBattleHudQuads list = StepPushes(state,
                                      [&]
                                      {
                                          state.DrawButtonLayout();
                                          state.DrawPulsePanels();
                                      });
    ReverseHudDrawList(list);
    ExpectHudPicture(list, fixture.Hud.Vram, 0x2800, "hud-button-layout");
    EXPECT_EQ(state.Fault, 0);
}

} // namespace
} // namespace Varnoth::Test
