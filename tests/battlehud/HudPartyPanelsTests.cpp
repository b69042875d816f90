// The party status panels: their packets and fixed frames at the battle's start, the hit-point digits and
// their colour classes, the small number, the gauge, wait and vertical gauge bars with their CLUT rows,
// the tick marks and step numbers, the selection marker, and the order and ids of the panels' pushes.

#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSetup.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// The fixture's frame 92: CLUT (0, 492), u 224, v 16; the bars' texels start at u 2 (224 & 63) = 64.
constexpr std::uint16_t ClutRow(std::int32_t row)
{
    return static_cast<std::uint16_t>(row << 6);
}
constexpr std::uint16_t FrameClut = ClutRow(492);
constexpr std::int32_t BarU = 64;
constexpr std::int32_t BarV = 16;

// With three members the panels read panel words 6 to 8 of the fixture's 10, 20, ..., 90.
constexpr std::array<std::int32_t, 3> PanelOffsets = {70, 80, 90};
constexpr std::array<std::int32_t, 3> PanelLefts = {70, 176, 282};

// The tables' digit offsets of slot s: place k at 100 s + 8 k.
void SetDigitOffsets(FBattleHudData& data)
{
    for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t k = 0; k < 24; ++k)
            data.Tables.PositionGroups[s][k / 12][k % 12] = static_cast<std::int16_t>(100 * s + 8 * k);
}

// A pushed packet as the order tests name it: "tick", "bar" (a gauge bar), "face N" (a portrait), or
// "frame N", with its id in hex when it has one.
std::string Describe(const FGpuPacket& packet)
{
    std::string text;
    if (packet.Code == 0x40)
        text = "tick";
    else if (packet.Code == 0x38)
        text = "bar";
    else if (packet.Vertices[3].X - packet.Vertices[0].X == 24)
        text = "face " + std::to_string(packet.Vertices[0].U / 24);
    else
        text = "frame " + std::to_string(packet.Vertices[0].V / 8 * 32 + packet.Vertices[0].U / 8);
    if (packet.InterpolationId != 0)
    {
        char id[16];
        std::snprintf(id, sizeof id, " %X", packet.InterpolationId);
        text += id;
    }
    return text;
}

std::vector<std::string> Describe(const FBattleHudQuads& list)
{
    std::vector<std::string> described;
    for (const FGpuPacket& packet : list.Packets)
        described.push_back(Describe(packet));
    return described;
}

TEST(HudPartyPanels, TheBattleStartSetsThePacketsTheFixedFramesAndTheMarker)
{
    FHudFixture fixture({0, 127, 2});
    FBattleHudState& state = fixture.State();
    const FBattleRulesState& rules = fixture.RulesState();
    EXPECT_EQ(rules.MemberChangedShown, (std::array<std::uint8_t, 3>{1, 1, 1}));

    for (std::uint8_t p = 0; p < 2; ++p)
    {
        for (const FGpuPacket* bar : {&state.Panels[1].StatusBar[p], &state.Steps.Gauge.Entries[0][p]})
        {
            EXPECT_EQ(bar->Code, 0x3C);
            EXPECT_EQ(ColourOf(bar->Vertices[0]), (FRgb{128, 128, 128}));
            EXPECT_EQ(ColourOf(bar->Vertices[1]), (FRgb{128, 128, 128}));
            EXPECT_EQ(ColourOf(bar->Vertices[2]), (FRgb{0, 0, 0}));
            EXPECT_EQ(ColourOf(bar->Vertices[3]), (FRgb{0, 0, 0}));
            EXPECT_EQ(bar->Texpage, state.PaletteFrame.Texpage);
        }
        const FGpuPacket& gaugeBar = state.Panels[0].GaugeBar[p];
        EXPECT_EQ(gaugeBar.Code, 0x38);
        EXPECT_EQ(ColourOf(gaugeBar.Vertices[1]), (FRgb{0, 0, 0}));
        EXPECT_EQ(ColourOf(gaugeBar.Vertices[2]), (FRgb{79, 79, 79}));
        for (const FHudPrimitivePair& tick : state.Steps.Ticks.Entries)
        {
            EXPECT_EQ(tick[p].Code, 0x40);
            EXPECT_EQ(ColourOf(tick[p]), (FRgb{255, 255, 255}));
            EXPECT_EQ(tick[p].LastFlag, 2);
        }
        EXPECT_EQ(state.Marker.Quad[p].Code, 0x2A);
        EXPECT_EQ(ColourOf(state.Marker.Quad[p]), (FRgb{255, 255, 255}));
        EXPECT_EQ(state.Marker.DrawMode[p].Code, 0xE1);
        EXPECT_EQ(state.Marker.DrawMode[p].DrawMode, 0xE1000000u | state.PaletteFrame.Texpage | 0x40u);
        EXPECT_EQ(state.Marker.DrawMode[p].TextureWindow, 0xE2000000u);
    }
    EXPECT_EQ(state.Marker.Shown, 0);
    EXPECT_EQ(state.Marker.Shade, 255);

    // Two members: panel words 3 + s, slot 2's left edge 192 + 60. The empty slot gets no frames.
    EXPECT_EQ(state.Panels[1].GaugeShadow.Count, 0);
    EXPECT_EQ(state.Panels[1].Face[0].Code, 0);
    const FHudPartyPanel& panel = state.Panels[2];
    const std::int32_t left = 252;
    EXPECT_EQ(PlacedFrames(panel.GaugeShadow),
              (std::vector<FPlacedFrame>{{82, left + 68, 36}, {83, left + 68, 36}}));
    for (std::int32_t i = 0; i < panel.GaugeShadow.Count; ++i)
    {
        const FGpuPacket& part =
            panel.GaugeShadow.Entries[static_cast<std::size_t>(i)][panel.GaugeShadow.Parity];
        EXPECT_EQ(part.Code, 0x2E);
        EXPECT_EQ(ColourOf(part), (FRgb{64, 64, 64}));
        EXPECT_EQ(part.Texpage & 0x60, 0x40);
        EXPECT_EQ(QuadRect(part), (FRect{left + 68, 36, left + 72, 40})); // half size
    }
    const FGpuPacket& face = panel.Face[state.Steps.FaceParity];
    EXPECT_EQ(QuadRect(face), (FRect{left + 28, 20, left + 52, 44}));
    EXPECT_EQ(face.Vertices[0].U, 48); // frame 99
    EXPECT_EQ(PlacedFrames(panel.FootLabel), (std::vector<FPlacedFrame>{{144, left + 56, 39}}));
    EXPECT_EQ(PlacedFrames(panel.GearLabel), (std::vector<FPlacedFrame>{{145, left + 60, 39}}));
}

TEST(HudPartyPanels, WithoutARulesStateNothingIsPlacedOrPushed)
{
    const FBattleHudData data = MakeHudData();
    FVram vram;
    FBattleHudState state(data, {}, vram);
    state.Attach(nullptr, {});
    const FBattleHudQuads list = StepPushes(state,
                                            [&]
                                            {
                                                state.RefreshPartyPanels();
                                                state.PlacePartyStatusBars();
                                                state.DrawPartyPanels();
                                                state.DrawPanelStatusPushes();
                                            });
    EXPECT_TRUE(list.Packets.empty());
    EXPECT_EQ(state.Panels[0].Face[0].Code, 0);
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudPartyPanels, TheRefreshDrawsTheHitPointDigitsInTheirPlacesAndColourClass)
{
    struct FCase
    {
        std::uint32_t Current;
        std::uint32_t Maximum;
        bool InGear;
        std::vector<std::pair<std::int32_t, std::int32_t>> Digits; // frame, digit place
        FRgb Colour;                                               // {} untinted
    };
    const FRgb Red{128, 0, 0};
    const FRgb Yellow{128, 128, 0};
    const FCase cases[] = {
        // The current value's blanks keep their places; the maximum's digits are packed from place 4.
        {5, 120, false, {{108, 2}, {113, 3}, {104, 4}, {105, 5}, {103, 6}}, Red},
        {30, 120, false, {{106, 1}, {103, 2}, {113, 3}, {104, 4}, {105, 5}, {103, 6}}, Yellow},
        {31, 120, false, {{106, 1}, {104, 2}, {113, 3}, {104, 4}, {105, 5}, {103, 6}}, {}},
        {120, 5, false, {{104, 0}, {105, 1}, {103, 2}, {113, 3}, {108, 4}}, {}},
        {0, 0, false, {{103, 2}, {113, 3}, {103, 4}}, Red},
        // A gear's five digits from place 7, each at its own place.
        {40000, 100000, true, {{107, 7}, {103, 8}, {103, 9}, {103, 10}, {103, 11}}, {}},
        {345, 100000, true, {{106, 9}, {107, 10}, {108, 11}}, Red},
        {25000, 100000, true, {{105, 7}, {108, 8}, {103, 9}, {103, 10}, {103, 11}}, Yellow},
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        SetDigitOffsets(fixture.Data);
        FBattleRulesState& rules = fixture.RulesState();
        FCombatant& member = rules.Combatants[1];
        rules.SlotRecords[1].SlotInGear = c.InGear ? 1 : 0;
        member.Hp = static_cast<std::uint16_t>(c.Current);
        member.HpMax = static_cast<std::uint16_t>(c.Maximum);
        member.GearHp = c.Current;
        member.GearHpMax = c.Maximum;
        rules.MemberChangedShown = {0, 1, 0};
        FBattleHudState& state = fixture.State();
        state.Parity = 1;
        state.RefreshPartyPanels();

        const FHudPartyPanel& panel = state.Panels[1];
        std::vector<FPlacedFrame> expected;
        for (const auto& [frame, place] : c.Digits)
            expected.push_back({frame, PanelOffsets[1] + 100 + 8 * place, 16});
        const std::string what = std::to_string(c.Current) + " of " + std::to_string(c.Maximum);
        EXPECT_EQ(PlacedFrames(panel.Digits), expected) << what;
        EXPECT_EQ(panel.Digits.Parity, 1) << what;
        if (c.Colour != FRgb{})
            ExpectTinted(panel.Digits, c.Colour, what);
        else
            for (std::int32_t i = 0; i < panel.Digits.Count; ++i)
            {
                const FGpuPacket& part = panel.Digits.Entries[static_cast<std::size_t>(i)][1];
                EXPECT_EQ(part.Code, 0x2D) << what;
                EXPECT_EQ(ColourOf(part), (FRgb{128, 128, 128})) << what;
            }
        EXPECT_EQ(rules.MemberChangedShown, (std::array<std::uint8_t, 3>{0, 0, 0})) << what;
        // Only the slot marked for refresh was redrawn.
        EXPECT_EQ(state.Panels[0].Digits.Count, 0) << what;
    }
}

TEST(HudPartyPanels, TheSmallNumberIsTheStoredPointsOnFootAndTheGaugeInAGear)
{
    struct FCase
    {
        std::uint8_t Kind;
        std::uint8_t Points;
        std::uint16_t Gauge;
        std::vector<std::pair<std::int32_t, std::int32_t>> Digits; // frame, x from the panel's left edge
    };
    const FCase cases[] = {
        {1, 7, 1234, {{138, 92}}},
        {2, 7, 1234, {{132, 74}, {133, 80}, {134, 86}, {135, 92}}},
        {2, 7, 12045, {{133, 74}, {131, 80}, {135, 86}, {136, 92}}}, // the last four digits
        {2, 7, 0, {{131, 92}}},
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        FBattleRulesState& rules = fixture.RulesState();
        rules.SlotRecords[2].StoredPoints = c.Points;
        rules.Combatants[2].GearFuel() = c.Gauge;
        FBattleHudState& state = fixture.State();
        state.Panels[2].Kind = c.Kind;
        state.Parity = 1;
        state.RefreshPartyPanels();
        std::vector<FPlacedFrame> expected;
        for (const auto& [frame, x] : c.Digits)
            expected.push_back({frame, PanelLefts[2] + x, 37});
        EXPECT_EQ(PlacedFrames(state.Panels[2].Number), expected) << int{c.Kind} << " " << c.Gauge;
        EXPECT_EQ(state.Panels[2].Number.Parity, 1);
    }
}

TEST(HudPartyPanels, ListsThatOverflowAreFault1AndKeepTheirRoom)
{
    // Digit frames of eight parts each: seven frames on foot would take 56 of the 40 places. The small
    // number's frames of two parts: four digits would take 8 of 4.
    FHudDataSpec spec;
    for (std::int32_t frame : {103, 104, 113, 131, 132})
        spec.Frames.push_back({frame, std::vector<FSheetPart>(frame < 131 ? 8 : 2, HudFixturePart(frame))});
    FHudFixture fixture({0, 1, 2}, spec);
    FBattleRulesState& rules = fixture.RulesState();
    rules.Combatants[0].Hp = 111;
    rules.Combatants[0].HpMax = 111;
    rules.Combatants[0].GearFuel() = 1111;
    FBattleHudState& state = fixture.State();
    state.Panels[0].Kind = 2;
    rules.MemberChangedShown = {1, 0, 0};
    state.RefreshPartyPanels();
    EXPECT_EQ(state.Fault, 1);
    EXPECT_EQ(state.Panels[0].Digits.Count, 40);
    EXPECT_EQ(state.Panels[0].Number.Count, 4);
}

TEST(HudPartyPanels, TheWaitBarsLengthAndItsClutRowByTheSpeedStatus)
{
    struct FCase
    {
        std::int16_t Wait;
        std::int16_t Maximum;
        std::uint16_t StatusA;
        std::uint16_t StatusB;
        std::int32_t Length;
        std::uint16_t Clut;
        // The gear's status word that counts only with the battle's release switch set and the member in
        // its gear.
        std::uint16_t GearStatus = 0;
        bool Release = false;
        bool InGear = false;
    };
    const FCase cases[] = {
        {200, 200, 0, 0, 0, ClutRow(491)}, // a wait at its maximum: no bar; C - 64
        {0, 200, 0, 0, 56, ClutRow(491)},
        {50, 200, 0, 0, 42, ClutRow(491)},
        {1, 3, 0, 0, 37, ClutRow(491)},          // 33 per cent: 37.52 truncated
        {10, 0, 0, 0, 0, ClutRow(491)},          // a zero maximum draws no bar
        {-100, 100, 0, 0, 112, ClutRow(491)},    // a wait below 0 passes the full bar
        {32767, 1, 0, 0, -116909, ClutRow(491)}, // the console's wrapped product
        {0, 200, 0x8000, 0, 56, ClutRow(490)},   // the high status bit: C - 128
        {0, 200, 0, 0x1000, 56, ClutRow(489)},   // bit 0x1000: C - 192
        {0, 200, 0x1000, 0x8000, 56, ClutRow(490)},
        {0, 200, 0, 0, 56, ClutRow(490), 0x8000, true, true}, // the gear's word counts
        {0, 200, 0, 0, 56, ClutRow(489), 0x1000, true, true},
        {0, 200, 0, 0, 56, ClutRow(491), 0x8000, false, true}, // not without the release switch
        {0, 200, 0, 0, 56, ClutRow(491), 0x8000, true, false}, // nor out of the gear
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        FBattleRulesState& rules = fixture.RulesState();
        rules.Countdown[0] = c.Wait;
        rules.CountdownStart[0] = c.Maximum;
        rules.Combatants[0].Char124[4] = c.StatusA;
        rules.Combatants[0].Char124[5] = c.StatusB;
        rules.Combatants[0].Gear124[3] = c.GearStatus;
        rules.Combatants[0].GearState() = c.InGear ? 0x80 : 0;
        FBattleSetup setup;
        setup.Record()[FBattleSetup::SwitchesAt + 20] = c.Release ? 1 : 0;
        rules.FixSwitches = FBattleFixSwitches(setup);
        FBattleHudState& state = fixture.State();
        state.Parity = 1;
        state.PlacePartyStatusBars();
        const std::string what = std::to_string(c.Wait) + " of " + std::to_string(c.Maximum);
        const FGpuPacket& bar = state.Panels[0].StatusBar[1];
        const std::int32_t x0 = PanelLefts[0] + 45;
        EXPECT_EQ(QuadRect(bar), (FRect{x0, 26, static_cast<std::int16_t>(x0 + c.Length), 30})) << what;
        EXPECT_EQ(TexelRect(bar),
                  (FRect{BarU, BarV, static_cast<std::uint8_t>(BarU + 2 * c.Length), BarV + 4}))
            << what;
        EXPECT_EQ(bar.Clut, c.Clut) << what;
        EXPECT_EQ(state.Panels[0].StatusBarShown, 1) << what;
        EXPECT_EQ(state.Steps.Gauge.Shown, 0) << what;
    }
}

TEST(HudPartyPanels, TheGaugeBarShowsTheStoredPointsOnFootAndTheGaugeInAGear)
{
    struct FCase
    {
        std::uint8_t Kind;
        std::uint8_t Points;
        std::uint16_t Gauge;
        std::uint16_t Maximum;
        std::int32_t Width;
        FRgb Top;
    };
    const FCase cases[] = {
        {1, 28, 0, 0, 56, {0, 255, 0}},                                            // two pixels a point
        {1, 3, 0, 0, 6, {0, 255, 0}},           {2, 0, 100, 100, 56, {0, 0, 255}}, // a full gauge
        {2, 0, 25, 100, 14, {0, 0, 255}},       // a quarter is not below it
        {2, 0, 24, 100, 13, {255, 255, 0}},     // below a quarter
        {2, 0, 12, 100, 6, {255, 255, 0}},      // an eighth (12) is not below it
        {2, 0, 11, 100, 6, {255, 127, 127}},    // below an eighth
        {2, 0, 1, 3, 18, {0, 0, 255}},          // 33 per cent: 18.48 truncated
        {2, 0, 50, 0, 0, {0, 0, 255}},          // a zero maximum draws no bar
        {2, 0, 65535, 1, -195510, {0, 0, 255}}, // the console's wrapped product
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        FBattleRulesState& rules = fixture.RulesState();
        rules.SlotRecords[1].StoredPoints = c.Points;
        rules.Combatants[1].GearFuel() = c.Gauge;
        rules.Combatants[1].GearFuelMax() = c.Maximum;
        FBattleHudState& state = fixture.State();
        state.Panels[1].Kind = c.Kind;
        state.Parity = 1;
        state.PlacePartyStatusBars();
        const std::string what = std::to_string(c.Gauge) + " of " + std::to_string(c.Maximum);
        const FGpuPacket& bar = state.Panels[1].GaugeBar[1];
        const std::int32_t x0 = PanelLefts[1] + 40;
        EXPECT_EQ(QuadRect(bar), (FRect{x0, 34, static_cast<std::int16_t>(x0 + c.Width), 38})) << what;
        EXPECT_EQ(ColourOf(bar.Vertices[0]), c.Top) << what;
        EXPECT_EQ(ColourOf(bar.Vertices[1]), c.Top) << what;
        EXPECT_EQ(ColourOf(bar.Vertices[3]), (FRgb{79, 79, 79})) << what;
    }
}

TEST(HudPartyPanels, AFlyingGaugePlacesTheVerticalGaugeShownWithTheLayout)
{
    struct FCase
    {
        std::uint8_t InGear;
        std::uint8_t Character;
        std::int16_t Wait;
        std::uint16_t Gauge;
        std::uint16_t Maximum;
        std::uint8_t LayoutShown;
        std::int32_t Length;
    };
    const FCase cases[] = {
        {0, 1, 25, 0, 0, 1, 42},    // (560000 - 25 x 5600) / 10000
        {0, 1, 100, 0, 0, 0, 0},    // placed, not shown
        {1, 1, 25, 50, 100, 1, 28}, // a gear's gauge
        {1, 1, 25, 50, 0, 1, 0},    // a zero maximum draws no bar
        {1, 7, 25, 50, 100, 1, 42}, // character 7 shows its wait
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        FBattleRulesState& rules = fixture.RulesState();
        rules.PartyMembers[2] = c.Character;
        rules.SlotRecords[2].SlotInGear = c.InGear;
        rules.Countdown[2] = c.Wait;
        rules.CountdownStart[2] = 100;
        rules.Combatants[2].GearFuel() = c.Gauge;
        rules.Combatants[2].GearFuelMax() = c.Maximum;
        rules.Flow.RingState[2] = 2;
        rules.RingOpening = c.LayoutShown;
        FBattleHudState& state = fixture.State();
        state.Parity = 1;
        state.PlacePartyStatusBars();
        const std::string what = std::to_string(c.Wait) + ", " + std::to_string(c.Gauge);
        const FGpuPacket& gauge = state.Steps.Gauge.Entries[0][1];
        EXPECT_EQ(QuadRect(gauge), (FRect{12, 206 - 2 * c.Length, 20, 206})) << what;
        EXPECT_EQ(TexelRect(gauge), (FRect{BarU, BarV, BarU + 2 * c.Length, BarV + 4})) << what;
        EXPECT_EQ(gauge.Clut, FrameClut) << what;
        EXPECT_EQ(state.Steps.Gauge.Parity, 1) << what;
        EXPECT_EQ(state.Steps.Gauge.Shown, c.LayoutShown) << what;
        // The wait bar is left as it was.
        EXPECT_EQ(state.Panels[2].StatusBarShown, 0) << what;
        EXPECT_EQ(state.Panels[0].StatusBarShown, 1) << what;
    }
    // The next frame with no gauge away from its panel hides the vertical gauge.
    FHudFixture fixture;
    fixture.RulesState().Flow.RingState[0] = 2;
    fixture.RulesState().RingOpening = 1;
    fixture.State().PlacePartyStatusBars();
    EXPECT_EQ(fixture.State().Steps.Gauge.Shown, 1);
    fixture.RulesState().Flow.RingState[0] = 0;
    fixture.State().PlacePartyStatusBars();
    EXPECT_EQ(fixture.State().Steps.Gauge.Shown, 0);
}

TEST(HudPartyPanels, TheTickMarksAndTheirCountFromTheStepCountAndValue)
{
    struct FCase
    {
        std::uint8_t Count;
        std::uint8_t Value;
        std::int32_t Placed;
        std::int32_t TickCount;
        std::uint8_t Fault = 0;
    };
    const FCase cases[] = {
        {3, 3, 2, 2},    // a value equal to the count draws one tick fewer
        {3, 1, 2, 1},    // two ticks placed, one counted
        {7, 5, 6, 5},    // six at most
        {0, 0, 0, 0},    // none
        {9, 2, 6, 2},    // the tables' row 9 & 7
        {8, 7, 6, 6, 1}, // more than the list's six: fault 1, the list keeps its six
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        for (std::size_t r = 0; r < 8; ++r)
            for (std::size_t i = 0; i < 6; ++i)
                fixture.Data.Tables.SixByteRecords[r][i] = static_cast<std::uint8_t>(10 * r + i);
        fixture.RulesState().ActionPointsAtStart = c.Count;
        fixture.RulesState().ActionPoints = c.Value;
        FBattleHudState& state = fixture.State();
        state.Parity = 1;
        state.RunCommand(2, 0, 0);
        const std::string what = std::to_string(c.Value) + " of " + std::to_string(c.Count);
        EXPECT_EQ(state.Steps.Ticks.Count, c.TickCount) << what;
        EXPECT_EQ(state.Steps.Ticks.Parity, 1) << what;
        for (std::int32_t i = 0; i < 6; ++i)
        {
            const FGpuPacket& tick = state.Steps.Ticks.Entries[static_cast<std::size_t>(i)][1];
            const std::int32_t y = i < c.Placed ? 94 + 10 * (c.Count & 7) + i : 0;
            EXPECT_EQ(tick.Vertices[0].X, i < c.Placed ? 12 : 0) << what << " tick " << i;
            EXPECT_EQ(tick.Vertices[1].X, i < c.Placed ? 18 : 0) << what << " tick " << i;
            EXPECT_EQ(tick.Vertices[0].Y, y) << what << " tick " << i;
            EXPECT_EQ(tick.Vertices[1].Y, y) << what << " tick " << i;
        }
        // The ticks pushed are the tick count's.
        const FBattleHudQuads list = StepPushes(state, [&] { state.DrawPartyPanels(); });
        const auto ticks = std::count_if(list.Packets.begin(), list.Packets.end(),
                                         [](const FGpuPacket& packet) { return packet.Code == 0x40; });
        EXPECT_EQ(ticks, c.TickCount) << what;
        EXPECT_EQ(state.Fault, c.Fault) << what;
    }
}

TEST(HudPartyPanels, TheStepNumbersShowTheValueASeparatorAndTheCount)
{
    FHudFixture fixture;
    fixture.RulesState().ActionPoints = 4;
    fixture.RulesState().ActionPointsAtStart = 7;
    FBattleHudState& state = fixture.State();
    state.Parity = 1;
    state.RunCommand(5, 0, 0);
    EXPECT_EQ(PlacedFrames(state.Steps.Numbers),
              (std::vector<FPlacedFrame>{{19, 42, 208}, {25, 50, 208}, {22, 58, 208}}));
    EXPECT_EQ(state.Steps.Numbers.Parity, 1);
    EXPECT_EQ(state.Steps.Numbers.Shown, 0); // command 6 shows them
    // Refilled from the start.
    fixture.RulesState().ActionPoints = 0;
    state.Parity = 0;
    state.RunCommand(5, 0, 0);
    EXPECT_EQ(PlacedFrames(state.Steps.Numbers),
              (std::vector<FPlacedFrame>{{15, 42, 208}, {25, 50, 208}, {22, 58, 208}}));
}

TEST(HudPartyPanels, TheMarkerIsPushedInItsShadeWithItsDrawModeAfterIt)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    EXPECT_TRUE(StepPushes(state, [&] { state.DrawPanelMarker(); }).Packets.empty());

    state.Parity = 1;
    state.RunCommand(37, 1, 1);
    state.Parity = 0;
    fixture.Hud->AnimateCursor(1); // 255 turns down to 124
    fixture.Hud->AnimateCursor(1);
    const FBattleHudQuads list = StepPushes(state, [&] { state.DrawPanelMarker(); });
    ASSERT_EQ(list.Packets.size(), 2u);
    const FGpuPacket& quad = list.Packets[0];
    EXPECT_EQ(quad.Code, 0x2A);
    EXPECT_EQ(ColourOf(quad), (FRgb{120, 120, 120}));
    EXPECT_EQ(QuadRect(quad), (FRect{PanelLefts[1] + 16, 8, PanelLefts[1] + 40, 32}));
    EXPECT_EQ(list.Packets[1].Code, 0xE1);
    EXPECT_EQ(list.Packets[1].DrawMode, state.Marker.DrawMode[1].DrawMode);
}

TEST(HudPartyPanels, ThePanelsPushTicksGaugesFlightLabelsNumbersStepsDigitsAndFaces)
{
    FHudFixture fixture({0, 1, 2});
    FBattleRulesState& rules = fixture.RulesState();
    rules.SlotRecords[1].SlotInGear = 1;
    fixture.Begin(); // slot 1's panel in its gear
    FBattleHudState& state = fixture.State();
    rules.Combatants[0].Hp = 5;
    rules.Combatants[0].HpMax = 9;
    rules.Combatants[1].GearHp = 7;
    rules.Combatants[1].GearHpMax = 7;
    rules.Combatants[2].Hp = 1;
    rules.Combatants[2].HpMax = 1;
    rules.SlotRecords[0].StoredPoints = 3;
    rules.Combatants[1].GearFuel() = 6;
    rules.SlotRecords[2].StoredPoints = 2;
    rules.ActionPointsAtStart = 3;
    rules.ActionPoints = 1;
    state.RefreshPartyPanels();
    state.RunCommand(2, 0, 0);
    state.RunCommand(5, 0, 0);
    state.RunCommand(6, 0, 1);
    state.AppendSheetFrame(143, state.Panels[0].Gauge.Ref(), 0, 0, 0, 4096);
    state.AppendSheetFrame(82, state.Flight.List.Ref(), 0, 0, 0, 4096);
    state.AppendSheetFrame(83, state.Flight.List.Ref(), 1, 0, 0, 4096);
    state.Panels[0].Shown = 1;
    state.Panels[1].Shown = 1;

    const FBattleHudQuads list = StepPushes(state, [&] { state.DrawPartyPanels(); });
    EXPECT_EQ(Describe(list), (std::vector<std::string>{
                                  "tick",      // the tick marks
                                  "frame 143", // the gauge sprites
                                  "frame 82 10000000",
                                  "frame 83 10000001", // the gauge flight
                                  "frame 144",
                                  "frame 134", // slot 0: label 1, number
                                  "frame 145",
                                  "frame 137", // slot 1: label 2, number
                                  "frame 16",
                                  "frame 25",
                                  "frame 18", // the step numbers
                                  "frame 108",
                                  "frame 113",
                                  "frame 112", // slot 0's digits
                                  "frame 110", // slot 1's
                                  "frame 104",
                                  "frame 113",
                                  "frame 104", // slot 2's
                                  "face 0",
                                  "frame 82",
                                  "frame 83",
                                  "bar 40000000", // slot 0
                                  "face 1",
                                  "frame 82",
                                  "frame 83",
                                  "bar 40000001", // slot 1
                                  "face 2",       // slot 2, not shown
                              }));
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudPartyPanels, TheStatusBarsAndTheVerticalGaugeArePushedBetweenTheTextureWindows)
{
    FHudFixture fixture({0, 127, 2});
    FBattleRulesState& rules = fixture.RulesState();
    rules.Flow.HudMode = 1;
    rules.Countdown[0] = 0;
    rules.CountdownStart[0] = 100;
    rules.Flow.RingState[2] = 2; // slot 2's gauge in flight: the vertical gauge instead of its wait bar
    rules.RingOpening = 1;
    FBattleHudState& state = fixture.State();
    state.Parity = 1;
    state.PlacePartyStatusBars();
    state.Panels[0].Gauge.Parity = 1; // as the gauge sprites of the frame leave it
    const FBattleHudQuads list = StepPushes(state, [&] { state.DrawHudWindows(); });
    ASSERT_EQ(list.Packets.size(), 4u);
    EXPECT_EQ(list.Packets[0].Code, 0xE1);
    EXPECT_EQ(list.Packets[0].DrawMode, state.TextureWindows[1][1].DrawMode);
    EXPECT_EQ(list.Packets[1].InterpolationId, 0x20000000u);
    EXPECT_EQ(QuadRect(list.Packets[1]), (FRect{85, 26, 141, 30})); // slot 0's left edge 40 with two members
    EXPECT_EQ(list.Packets[2].InterpolationId, 0x30000000u);
    EXPECT_EQ(QuadRect(list.Packets[2]), (FRect{12, 94, 20, 206}));
    EXPECT_EQ(list.Packets[3].Code, 0xE1);
    EXPECT_EQ(list.Packets[3].DrawMode, state.TextureWindows[0][1].DrawMode);

    // A status bar is drawn in its panel's gauge sprites' parity: while the gauge flies they stay.
    state.Panels[0].Gauge.Parity = 0;
    const FBattleHudQuads kept = StepPushes(state, [&] { state.DrawPanelStatusPushes(); });
    ASSERT_EQ(kept.Packets.size(), 2u);
    EXPECT_EQ(QuadRect(kept.Packets[0]), QuadRect(state.Panels[0].StatusBar[0]));
    EXPECT_NE(QuadRect(kept.Packets[0]), QuadRect(state.Panels[0].StatusBar[1]));
}

// The three panels over a dark ground, with the fixture's sheet frames drawn as solid squares (each CLUT
// row of the sheet its own colour; the hit-point and small-number digits 6 pixels wide) and panel words
// 16, so that the panels' left edges are 16, 112 and 208. Along the top, each panel's dark blue face (24 x
// 24 at left + 28, y 20; the test portraits' own places leave parts of the third blank) with the
// hit-point digits to its right at y 16: slot 0's "5", separator, "120" from x 81, all tinted red; slot
// 1's gear digits "40000" untinted from x 171; slot 2's "30", separator, "120" tinted yellow from x 267.
// Below them the wait bars (y 26 to 30, grey fading to black through their CLUT rows): slot 0's 42
// pixels from x 61, slot 1's full 56 pixels in the darker row C - 128 from x 157, none for slot 2, whose
// gauge flies. The gauge bars at y 34: slot 0's 24 green pixels from x 56, slot 1's 13 yellow ones from
// x 152 (mostly behind its face, which is pushed before it), slot 2's 56 green ones. The half-size
// gauge shadows at left + 68, y 36, the label squares at y 39 (frame 145 for the gear's panel, 4 pixels
// further right) and the small numbers "12", "24" and "28" ending at left + 98, y 37. The marker over
// panel 1 (x 128 to 152, y 8 to 32) darkens what lies below it to black. At the left the vertical gauge
// from y 122 to 206 (x 12 to 20) fading to black, and the step numbers' three squares at (42, 208).
TEST(HudPartyPanelsPictures, ThreePanelsOnFootAndInAGear)
{
    FHudDataSpec spec;
    for (std::int32_t frame = 103; frame <= 140; ++frame)
        if (frame <= 113 || frame >= 131)
        {
            FSheetPart part = HudFixturePart(frame);
            part.Width = 6;
            spec.Frames.push_back({frame, {part}});
        }
    FHudFixture fixture({0, 1, 2}, spec, false);
    for (std::size_t i = 4; i < 7; ++i)
        fixture.Data.Tables.SevenWords[i] = 16;
    for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t k = 0; k < 12; ++k)
            fixture.Data.Tables.PositionGroups[s][0][k] =
                static_cast<std::int16_t>(96 * s + 53 + 6 * (k < 7 ? k : k - 6));
    FBattleRulesState& rules = fixture.RulesState();
    rules.SlotRecords[1].SlotInGear = 1;
    UploadSolidSheet(fixture.Vram);
    fixture.Begin();
    FBattleHudState& state = fixture.State();

    // Slot 0 on foot at 5 of 120 hit points (red), 12 stored points, a quarter of its wait spent.
    rules.Combatants[0].Hp = 5;
    rules.Combatants[0].HpMax = 120;
    rules.SlotRecords[0].StoredPoints = 12;
    rules.Countdown[0] = 50;
    rules.CountdownStart[0] = 200;
    // Slot 1 in its gear at 40,000 of 100,000, its gauge below a quarter (yellow), hasted (C - 128).
    rules.Combatants[1].GearHp = 40000;
    rules.Combatants[1].GearHpMax = 100000;
    rules.Combatants[1].GearFuel() = 24;
    rules.Combatants[1].GearFuelMax() = 100;
    rules.Combatants[1].Char124[4] = 0x8000;
    rules.CountdownStart[1] = 200;
    // Slot 2 on foot at 30 of 120 (yellow), its gauge flying: the vertical gauge at a wait of 25.
    rules.Combatants[2].Hp = 30;
    rules.Combatants[2].HpMax = 120;
    rules.SlotRecords[2].StoredPoints = 28;
    rules.Countdown[2] = 25;
    rules.Flow.RingState[2] = 2;
    rules.RingOpening = 1;
    rules.ActionPoints = 3;
    rules.ActionPointsAtStart = 5;
    rules.Flow.HudMode = 1;
    for (FHudPartyPanel& panel : state.Panels)
        panel.Shown = 1;
    state.RunCommand(5, 0, 0);
    state.RunCommand(6, 0, 1);
    state.RunCommand(37, 1, 1);
    state.Marker.Shade = 96;

    state.RefreshPartyPanels();
    state.PlacePartyStatusBars();
    FBattleHudQuads list = StepPushes(state,
                                      [&]
                                      {
                                          state.DrawPanelMarker();
                                          state.DrawPartyPanels();
                                          state.DrawPanelStatusPushes();
                                      });
    ReverseHudDrawList(list);
    EXPECT_EQ(state.Fault, 0);
    ExpectHudPicture(list, fixture.Vram, 0x0842, "hud-party-panels", 224);
}

} // namespace
} // namespace Varnoth::Test
