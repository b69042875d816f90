#include "core/battle/BattleRulesState.h"
#include "core/battlehud/HudRulesInputs.h"
#include "core/graphics/SpriteSheet.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// The fixture's gauge icon frames: 8 x 8 parts at u 144 (82), 152 (83) and 120 (143).
constexpr std::int32_t Icon = 82;
constexpr std::int32_t IconShade = 83;
constexpr std::int32_t IconBase = 143;

// The scratch part: 8 x 4 texels from (16, 24), offset (2, 3) from the frame's origin.
FSheetPart ScratchPart(std::uint8_t mirror = 0, std::uint8_t flip = 0, std::int16_t u = 16)
{
    FSheetPart part = HudFixturePart(ScratchFrame);
    part.U = u;
    part.V = 24;
    part.Width = 8;
    part.Height = 4;
    part.X = 2;
    part.Y = 3;
    part.Mirror = mirror;
    part.Flip = flip;
    return part;
}

std::uint8_t& Kind(FHudFixture& hud, std::uint8_t slot)
{
    return HudInputs::GaugeKind(hud.RulesState(), slot);
}

// One frame of the battle's drawing as far as the gauges go: the parity turned, the rules' cursor ticks,
// then the gauges' draw step.
void GaugeFrame(FHudFixture& hud, std::int32_t ticks = 1)
{
    FBattleHudState& state = hud.State();
    state.Parity ^= 1;
    for (std::int32_t i = 0; i < ticks; ++i)
        state.StepCursor();
    state.UpdatePartyGauges();
}

const FGpuPacket& FlightPacket(FBattleHudState& state, std::size_t entry)
{
    return state.Flight.List.Entries[entry][state.Flight.List.Parity];
}

TEST(HudRotatedFrames, CornersAndTexelsByTurnScaleAndFlips)
{
    // Frame 200 at (100, 50): the corners (left, top), (right, top), (left, bottom), (right, bottom) of
    // (2, 3) to (10, 7) turned and scaled about (100, 50).
    struct FCase
    {
        const char* Name;
        std::int32_t Scale;
        std::int32_t Angle;
        FSheetPart Part;
        FCorners Corners;
    };
    const FCase cases[] = {
        {"no turn",
         4096,
         0,
         ScratchPart(),
         {{{102, 53, 16, 24}, {110, 53, 24, 24}, {102, 57, 16, 28}, {110, 57, 24, 28}}}},
        {"a whole turn",
         4096,
         4096,
         ScratchPart(),
         {{{102, 53, 16, 24}, {110, 53, 24, 24}, {102, 57, 16, 28}, {110, 57, 24, 28}}}},
        {"half size",
         2048,
         0,
         ScratchPart(),
         {{{101, 51, 16, 24}, {105, 51, 24, 24}, {101, 53, 16, 28}, {105, 53, 24, 28}}}},
        // A quarter turn: (cx, cy) to (-cy, cx); the texture is not shifted.
        {"1024",
         4096,
         1024,
         ScratchPart(),
         {{{97, 52, 16, 24}, {97, 60, 24, 24}, {93, 52, 16, 28}, {93, 60, 24, 28}}}},
        // Three quarters: (cy, -cx), the texture one texel further left.
        {"3072",
         4096,
         3072,
         ScratchPart(),
         {{{103, 48, 15, 24}, {103, 40, 23, 24}, {107, 48, 15, 28}, {107, 40, 23, 28}}}},
        {"-1024 is 3072",
         4096,
         -1024,
         ScratchPart(),
         {{{103, 48, 15, 24}, {103, 40, 23, 24}, {107, 48, 15, 28}, {107, 40, 23, 28}}}},
        // Half a turn mirrors the corners both ways, but only a part at no turn moves its texture.
        {"2048",
         4096,
         2048,
         ScratchPart(),
         {{{98, 47, 16, 24}, {90, 47, 24, 24}, {98, 43, 16, 28}, {90, 43, 24, 28}}}},
        {"negative scale",
         -4096,
         0,
         ScratchPart(),
         {{{98, 47, 15, 23}, {90, 47, 23, 23}, {98, 43, 15, 27}, {90, 43, 23, 27}}}},
        // A horizontally flipped part at no turn starts one texel left; at u 0 it is one texel narrower.
        {"mirrored",
         4096,
         0,
         ScratchPart(1),
         {{{110, 53, 15, 24}, {102, 53, 23, 24}, {110, 57, 15, 28}, {102, 57, 23, 28}}}},
        {"mirrored at u 0",
         4096,
         0,
         ScratchPart(1, 0, 0),
         {{{110, 53, 0, 24}, {102, 53, 7, 24}, {110, 57, 0, 28}, {102, 57, 7, 28}}}},
        {"mirrored at a quarter turn",
         4096,
         1024,
         ScratchPart(1),
         {{{97, 60, 16, 24}, {97, 52, 24, 24}, {93, 60, 16, 28}, {93, 52, 24, 28}}}},
        {"flipped",
         4096,
         0,
         ScratchPart(0, 1),
         {{{102, 57, 16, 23}, {110, 57, 24, 23}, {102, 53, 16, 27}, {110, 53, 24, 27}}}},
    };
    for (const FCase& c : cases)
    {
        FHudFixture hud({0, 1, 2}, ScratchSpec({c.Part}));
        FBattleHudState& state = hud.State();
        state.Parity = 1;
        FHudSpriteList<6> list;
        list.Count = 2;
        EXPECT_EQ(state.AppendSheetFrameRotated(ScratchFrame, list.Ref(), 3, 100, 50, c.Scale, c.Angle), 1)
            << c.Name;
        EXPECT_EQ(state.Fault, 0) << c.Name;
        EXPECT_EQ(list.Count, 4) << c.Name;
        EXPECT_EQ(list.Parity, 1) << c.Name;
        const FGpuPacket& packet = list.Entries[3][1];
        EXPECT_EQ(CornersOf(packet), c.Corners) << c.Name;
        EXPECT_EQ(packet.Code, 0x2D) << c.Name;
        EXPECT_EQ(packet.Clut, SheetPartClutWord(c.Part)) << c.Name;
        EXPECT_EQ(packet.Texpage, SheetPartTexpageWord(c.Part)) << c.Name;
        EXPECT_EQ(list.Entries[3][0].Code, 0) << c.Name << ": the other parity stays";
    }
}

TEST(HudRotatedFrames, AtNoTurnAndFullSizeAFrameLiesAsTheSheetPlacesIt)
{
    const std::vector<FSheetPart> parts = {ScratchPart(), ScratchPart(1), ScratchPart(0, 1),
                                           ScratchPart(1, 1, 0)};
    FHudFixture hud({0, 1, 2}, ScratchSpec(parts));
    FBattleHudState& state = hud.State();
    FHudSpriteList<4> placed;
    FHudSpriteList<4> turned;
    EXPECT_EQ(state.AppendSheetFrame(ScratchFrame, placed.Ref(), 0, -20, 300, 4096), 4);
    EXPECT_EQ(state.AppendSheetFrameRotated(ScratchFrame, turned.Ref(), 0, -20, 300, 4096, 0), 4);
    EXPECT_EQ(turned.Count, 4);
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const FGpuPacket& a = placed.Entries[i][state.Parity];
        const FGpuPacket& b = turned.Entries[i][state.Parity];
        EXPECT_EQ(CornersOf(b), CornersOf(a)) << "part " << i;
        EXPECT_EQ(b.Clut, a.Clut) << "part " << i;
        EXPECT_EQ(b.Texpage, a.Texpage) << "part " << i;
        EXPECT_EQ(b.Code, a.Code) << "part " << i;
    }
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudRotatedFrames, AFullListTakesWhatFitsAndSetsFaultOne)
{
    FHudFixture hud({0, 1, 2}, ScratchSpec({ScratchPart(), ScratchPart(), ScratchPart()}));
    FBattleHudState& state = hud.State();
    FHudSpriteList<4> list;
    EXPECT_EQ(state.AppendSheetFrameRotated(ScratchFrame, list.Ref(), 2, 0, 0, 4096, 3072), 3);
    EXPECT_EQ(state.Fault, HudFault::ListFull);
    EXPECT_EQ(list.Count, 4);

    state.Fault = 0;
    EXPECT_EQ(state.AppendSheetFrameRotated(9999, list.Ref(), 0, 0, 0, 4096, 0), 0) << "no such frame";
    EXPECT_EQ(state.AppendSheetFrameRotated(ScratchFrame, list.Ref(), -1, 0, 0, 4096, 0), 3);
    EXPECT_EQ(state.Fault, HudFault::ListFull) << "a start before the list";
}

TEST(HudGaugeFlight, OnFootTheIconFliesSixStepsATick)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    ASSERT_EQ(state.PanelLeft(0), 70);
    FHudPartyPanel& panel = state.Panels[0];
    panel.StatusBarShown = 1;
    panel.Shown = 1;
    panel.Gauge.Count = 3;
    Kind(hud, 0) = 3;

    // The frame that starts the flight takes its first six steps at once: from (142, 28) h = 121 to the
    // left over 119 steps, 121 x 256 / 119 = 260 a step, and one pixel down.
    GaugeFrame(hud, 0);
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(Kind(hud, 0), 2);
    EXPECT_EQ(state.Flight.StartX, 142);
    EXPECT_EQ(state.Flight.StartY, 28);
    EXPECT_EQ(state.Flight.StepX, 260);
    EXPECT_EQ(state.Flight.StepY, 256);
    EXPECT_EQ(panel.Gauge.Count, 0) << "the icon left its panel";
    EXPECT_EQ(panel.Shown, 1);
    EXPECT_EQ(panel.StatusBarShown, 0);

    // Where frame 82's corner (0, 0) lies each frame (the frame's origin), the turn and size it is drawn
    // with; 6 (k + 1) steps by frame k.
    struct FStep
    {
        std::int32_t Frame;
        std::int32_t X;
        std::int32_t Y;
        std::int32_t Angle;
        std::int32_t Scale;
    };
    const FStep expected[] = {
        {0, 135, 34, 0, 2048},     {1, 129, 40, 102, 2176},   {2, 123, 46, 204, 2304},
        {19, 20, 148, 1938, 4480}, {20, 14, 154, 2040, 4608},
    };
    std::size_t next = 0;
    for (std::int32_t frame = 0; frame <= 20; ++frame)
    {
        if (frame > 0)
            GaugeFrame(hud);
        ASSERT_EQ(state.Fault, 0) << "frame " << frame;
        EXPECT_EQ(Kind(hud, 0), frame < 20 ? 2 : 1) << "frame " << frame << ": settled at y 152 or below";
        EXPECT_EQ(state.Flight.Angle, 102 * (frame + 1)) << "frame " << frame;
        EXPECT_EQ(state.Flight.Scale, 2048 + 128 * (frame + 1)) << "frame " << frame;
        EXPECT_EQ(state.Flight.List.Count, 2) << "frame " << frame;
        EXPECT_EQ(state.Flight.List.Parity, state.Parity) << "frame " << frame;
        if (next < std::size(expected) && expected[next].Frame == frame)
        {
            const FStep& step = expected[next++];
            FHudSpriteList<2> reference;
            state.AppendSheetFrameRotated(Icon, reference.Ref(), 0, step.X, step.Y, step.Scale, step.Angle);
            state.AppendSheetFrameRotated(IconShade, reference.Ref(), 1, step.X, step.Y, step.Scale,
                                          step.Angle);
            for (std::size_t e = 0; e < 2; ++e)
            {
                const FGpuPacket& packet = FlightPacket(state, e);
                EXPECT_EQ(packet.Vertices[0].X, step.X) << "frame " << frame;
                EXPECT_EQ(packet.Vertices[0].Y, step.Y) << "frame " << frame;
                EXPECT_EQ(CornersOf(packet), CornersOf(reference.Entries[e][state.Parity]))
                    << "frame " << frame << " entry " << e;
                EXPECT_EQ(packet.Code, 0x2F) << "frame " << frame << ": semi-transparent, raw";
            }
        }
    }
    EXPECT_EQ(next, std::size(expected));

    // Settled: the next frame draws the icon at the lower left whatever the flight's last place.
    GaugeFrame(hud);
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(FlightPacket(state, 0).Vertices[0].X, 16);
    EXPECT_EQ(FlightPacket(state, 0).Vertices[0].Y, 152);
}

TEST(HudGaugeFlight, EachPanelStartsItsFlightFromItsOwnPlace)
{
    // Slot 1 (its panel's left edge 176) with its panel and status bar shown and three gauge sprites.
    struct FCase
    {
        const char* Name;
        std::uint8_t Character;
        std::uint8_t InGear;
        std::int16_t StartX;
        std::int16_t StartY;
        std::int32_t StepX;
        std::uint8_t Shown;
        std::int32_t GaugeCount;
        std::uint8_t StatusBarShown;
    };
    const FCase cases[] = {
        // 227 x 256 / 119 = 488.3.
        {"on foot", 1, 0, 248, 28, 488, 1, 0, 0},
        // In a gear from (left + 68, 36), 223 x 256 / 111 = 514.3; the panel's own gauge and status bar stay.
        {"in a gear", 1, 1, 244, 36, 514, 0, 3, 1},
        {"character 7 in its gear", 7, 1, 248, 28, 488, 1, 0, 0},
    };
    for (const FCase& c : cases)
    {
        FHudFixture hud;
        FBattleHudState& state = hud.State();
        ASSERT_EQ(state.PanelLeft(1), 176);
        hud.RulesState().PartyMembers[1] = c.Character;
        hud.RulesState().SlotRecords[1].SlotInGear = c.InGear;
        FHudPartyPanel& panel = state.Panels[1];
        panel.Shown = 1;
        panel.StatusBarShown = 1;
        panel.Gauge.Count = 3;
        state.Flight.PendingFrames = 40; // ticks before the flight starts do not count
        state.Flight.PendingSpins = 7;
        Kind(hud, 1) = 3;
        GaugeFrame(hud, 0);
        EXPECT_EQ(state.Fault, 0) << c.Name;
        EXPECT_EQ(Kind(hud, 1), 2) << c.Name;
        EXPECT_EQ(state.Flight.StartX, c.StartX) << c.Name;
        EXPECT_EQ(state.Flight.StartY, c.StartY) << c.Name;
        EXPECT_EQ(state.Flight.StepX, c.StepX) << c.Name;
        EXPECT_EQ(state.Flight.EndX, 16) << c.Name;
        EXPECT_EQ(state.Flight.EndY, 152) << c.Name;
        EXPECT_EQ(state.Flight.TravelledX, static_cast<std::uint32_t>(-6 * c.StepX)) << c.Name;
        EXPECT_EQ(state.Flight.TravelledY, 6u * 256) << c.Name;
        EXPECT_EQ(state.Flight.Angle, 102) << c.Name;
        EXPECT_EQ(state.Flight.Scale, 2176) << c.Name;
        EXPECT_EQ(state.Flight.PendingFrames, 0) << c.Name;
        EXPECT_EQ(state.Flight.PendingSpins, 0) << c.Name;
        EXPECT_EQ(panel.Shown, c.Shown) << c.Name;
        EXPECT_EQ(panel.Gauge.Count, c.GaugeCount) << c.Name;
        EXPECT_EQ(panel.StatusBarShown, c.StatusBarShown) << c.Name;
        // Six steps: the x travelled (-6 x step) >> 8, rounded down.
        const std::int32_t x = c.StartX + static_cast<std::int32_t>(std::floor(-6.0 * c.StepX / 256));
        EXPECT_EQ(FlightPacket(state, 0).Vertices[0].X, x) << c.Name;
        EXPECT_EQ(FlightPacket(state, 0).Vertices[0].Y, c.StartY + 6) << c.Name;
    }
}

TEST(HudGaugeFlight, TicksPiledUpInOneFrameAllCount)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    Kind(hud, 0) = 3;
    GaugeFrame(hud, 0);
    GaugeFrame(hud, 3); // 18 steps and 3 spins: 24 steps in all
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(FlightPacket(state, 0).Vertices[0].X, 142 - 25); // -24 x 260 / 256 = -24.4
    EXPECT_EQ(FlightPacket(state, 0).Vertices[0].Y, 28 + 24);
    EXPECT_EQ(state.Flight.Angle, 4 * 102);
    EXPECT_EQ(state.Flight.Scale, 2048 + 4 * 128);
}

TEST(HudGaugeFlight, ItSettlesAtXSixteenOrYOneHundredFiftyTwo)
{
    // One step that moves nowhere, from (x, y): the place the step reaches is the start.
    struct FCase
    {
        std::int16_t StartX;
        std::int16_t StartY;
        std::int32_t StepX;
        std::uint8_t Kind;
    };
    const FCase cases[] = {
        {16, 100, 0, 1}, {17, 151, 0, 2},   {300, 152, 0, 1},
        {-40, 20, 0, 1}, {32767, 20, 0, 2}, {32767, 20, -256, 1}, // one pixel right of 32767 is -32768
    };
    for (const FCase& c : cases)
    {
        FHudFixture hud;
        FBattleHudState& state = hud.State();
        Kind(hud, 2) = 2;
        state.Flight.StartX = c.StartX;
        state.Flight.StartY = c.StartY;
        state.Flight.StepX = c.StepX;
        state.Flight.StepY = 0;
        state.Flight.PendingFrames = 1;
        state.UpdatePartyGauges();
        EXPECT_EQ(state.Fault, 0) << c.StartX << ", " << c.StartY;
        EXPECT_EQ(Kind(hud, 2), c.Kind) << c.StartX << ", " << c.StartY;
    }
}

TEST(HudGaugeFlight, AStepWithNoPendingFramesIsFaultTwo)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    Kind(hud, 0) = 3;
    GaugeFrame(hud, 0);
    const FCorners before = CornersOf(FlightPacket(state, 0));
    GaugeFrame(hud, 0); // no cursor tick since the flight's first frame
    EXPECT_EQ(state.Fault, HudFault::NoFlightStep);
    EXPECT_EQ(CornersOf(FlightPacket(state, 0)), before);
    EXPECT_EQ(state.Flight.Angle, 102) << "no spin either";
    EXPECT_EQ(Kind(hud, 0), 2);
}

TEST(HudGaugeFlight, TwoSlotsFlyingAtOnceShareOneFlight)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    state.Panels[2].StatusBarShown = 1;
    Kind(hud, 0) = 3;
    Kind(hud, 2) = 3;
    // Both start in one frame, each with its own first steps; the flight is the later slot's.
    GaugeFrame(hud, 0);
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(state.Flight.StartX, state.PanelLeft(2) + 72);
    EXPECT_EQ(state.Flight.Angle, 102);
    // The next tick's steps go to slot 0; slot 2 finds none left.
    GaugeFrame(hud);
    EXPECT_EQ(state.Fault, HudFault::NoFlightStep);
    EXPECT_EQ(state.Flight.Angle, 204);
    EXPECT_EQ(FlightPacket(state, 0).Vertices[0].Y, 28 + 12);
    EXPECT_EQ(Kind(hud, 0), 2);
    EXPECT_EQ(Kind(hud, 2), 2);
    EXPECT_EQ(state.Panels[2].StatusBarShown, 0);
}

TEST(HudGaugeFlight, SettledTheIconLiesTurnedAtTheLowerLeftWithItsShadeDimmed)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    state.Panels[1].Gauge.Count = 3;
    Kind(hud, 1) = 1;
    GaugeFrame(hud, 0);
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(Kind(hud, 1), 1);
    EXPECT_EQ(state.Flight.List.Count, 2);
    EXPECT_EQ(state.Flight.List.Parity, state.Parity);
    EXPECT_EQ(state.Panels[1].Gauge.Count, 3);
    // Turned by 3072 about (16, 152): (cx, cy) to (16 + cy, 152 - cx), the texture one texel left.
    const FGpuPacket& icon = FlightPacket(state, 0);
    EXPECT_EQ(CornersOf(icon),
              (FCorners{{{16, 152, 143, 16}, {16, 144, 151, 16}, {24, 152, 143, 24}, {24, 144, 151, 24}}}));
    EXPECT_EQ(icon.Code, 0x2D);
    EXPECT_EQ(ColourOf(icon), (FRgb{128, 128, 128}));
    EXPECT_EQ(icon.Texpage, SheetPartTexpageWord(HudFixturePart(Icon)));
    const FGpuPacket& shade = FlightPacket(state, 1);
    EXPECT_EQ(CornersOf(shade),
              (FCorners{{{16, 152, 151, 16}, {16, 144, 159, 16}, {24, 152, 151, 24}, {24, 144, 159, 24}}}));
    EXPECT_EQ(shade.Code, 0x2E);
    EXPECT_EQ(ColourOf(shade), (FRgb{64, 64, 64}));
    EXPECT_EQ(shade.Texpage, SheetPartTexpageWord(HudFixturePart(IconShade)) | 0x40);
    EXPECT_EQ(shade.Clut, SheetPartClutWord(HudFixturePart(IconShade)));
}

TEST(HudGaugeFlight, AtItsPanelTheGaugeIsFrame143WithTheIconAtHalfSize)
{
    FHudFixture hud({0, 127, 2});
    FBattleHudState& state = hud.State();
    ASSERT_EQ(state.PanelLeft(0), 40);
    ASSERT_EQ(state.PanelLeft(2), 252);
    state.Panels[0].Gauge.Count = 7;
    state.Panels[1].Gauge.Count = 5;
    Kind(hud, 0) = 0;
    Kind(hud, 1) = 0;
    Kind(hud, 2) = 0;
    GaugeFrame(hud, 0);
    EXPECT_EQ(state.Fault, 0);
    for (const std::uint8_t slot : {0, 2})
    {
        const FHudPartyPanel& panel = state.Panels[slot];
        const std::int32_t left = state.PanelLeft(slot);
        EXPECT_EQ(PlacedFrames(panel.Gauge),
                  (std::vector<FPlacedFrame>{
                      {IconBase, left + 68, 31}, {Icon, left + 72, 28}, {IconShade, left + 72, 28}}))
            << "slot " << int{slot};
        EXPECT_EQ(panel.Gauge.Parity, state.Parity);
        EXPECT_EQ(panel.Shown, 1);
        const auto& entries = panel.Gauge.Entries;
        EXPECT_EQ(QuadRect(entries[0][state.Parity]), (FRect{left + 68, 31, left + 76, 39}));
        EXPECT_EQ(QuadRect(entries[1][state.Parity]), (FRect{left + 72, 28, left + 76, 32}));
        EXPECT_EQ(entries[1][state.Parity].Code, 0x2D);
        const FGpuPacket& shade = entries[2][state.Parity];
        EXPECT_EQ(shade.Code, 0x2E);
        EXPECT_EQ(ColourOf(shade), (FRgb{64, 64, 64}));
        EXPECT_EQ(shade.Texpage, SheetPartTexpageWord(HudFixturePart(IconShade)) | 0x40);
    }
    EXPECT_EQ(state.Panels[1].Gauge.Count, 5) << "an empty slot's gauge is left alone";
    EXPECT_EQ(state.Panels[1].Shown, 0);
}

TEST(HudGaugeFlight, OtherKindsAndNoBattleDoNothing)
{
    FHudFixture hud;
    FBattleHudState& state = hud.State();
    Kind(hud, 0) = 4;
    Kind(hud, 1) = 255;
    Kind(hud, 2) = 2;
    state.Flight.PendingFrames = 6;
    for (FHudPartyPanel& panel : state.Panels)
        panel.Gauge.Count = 5;
    state.Rules = nullptr;
    state.UpdatePartyGauges();
    state.StepGaugeFlight(2);
    EXPECT_EQ(state.Flight.PendingFrames, 6);
    state.Rules = &hud.RulesState();
    Kind(hud, 2) = 4;
    GaugeFrame(hud, 0);
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(state.Flight.List.Count, 0);
    EXPECT_EQ(state.Flight.PendingFrames, 6);
    for (const FHudPartyPanel& panel : state.Panels)
        EXPECT_EQ(panel.Gauge.Count, 5);
}

// The icon's frames as 24 x 24 parts about their centre: 82 at u 8, v 128 (CLUT row 482), 83 at u 40
// (CLUT row 483), both on the fixture's page (640, 256).
FHudDataSpec LargeIconSpec()
{
    FHudDataSpec spec;
    for (const std::int32_t frame : {Icon, IconShade})
    {
        FSheetPart part = HudFixturePart(frame);
        part.U = static_cast<std::int16_t>(frame == Icon ? 8 : 40);
        part.V = 128;
        part.Width = 24;
        part.Height = 24;
        part.X = -12;
        part.Y = -12;
        spec.Frames.push_back({frame, {part}});
    }
    return spec;
}

// Frame 82 a green disc with a yellow needle pointing up, frame 83 a white rim around it (the rim's colour
// with the semi-transparency bit, the disc's without).
void UploadLargeIcon(FVram& vram)
{
    FVramImage texels;
    texels.X = 640;
    texels.Y = 384;
    texels.Width = 16;
    texels.Height = 24;
    for (std::int32_t row = 0; row < 24; ++row)
        for (std::int32_t word = 0; word < 16; ++word)
        {
            std::uint16_t unit = 0;
            for (std::int32_t i = 0; i < 4; ++i)
            {
                const std::int32_t u = 4 * word + i;
                const std::int32_t column = u < 32 ? u - 8 : u - 40;
                const double dx = column - 11.5;
                const double dy = row - 11.5;
                const double d2 = dx * dx + dy * dy;
                std::uint16_t index = 0;
                if (u >= 8 && u < 32)
                    index = column >= 10 && column < 14 && row < 12 ? 2 : d2 <= 110 ? 1 : 0;
                else if (u >= 40)
                    index = d2 > 100 && d2 <= 140 ? 1 : 0;
                unit = static_cast<std::uint16_t>(unit | index << (4 * i));
            }
            texels.Units.push_back(unit);
        }
    vram.Upload(texels);
    FVramImage cluts;
    cluts.X = 0;
    cluts.Y = 482;
    cluts.Width = 16;
    cluts.Height = 2;
    cluts.Units.assign(32, 0);
    cluts.Units[1] = 0x0300 | 0x0008; // green
    cluts.Units[2] = 0x001F | 0x03E0; // yellow
    cluts.Units[16 + 1] = 0xFFFF;     // white, blended where its packet is semi-transparent
    vram.Upload(cluts);
}

// A list's used entries pushed in its parity.
void PushList(FBattleHudState& state, const FHudSpriteList<10>& list)
{
    state.PushSpriteList(list.Entries, list.Count, list.Parity, 0);
}

// The icon's flight from slot 0's panel (on foot) as a trail over a dark blue ground: the lists of six
// frames painted together. Top right, about (248, 28): slot 1's icon at its panel, a small green disc with
// its yellow needle pointing up and a dark (subtracted) rim; frame 143 beside it has no texels here. From
// (135, 34) down to the left, the flying icon of frames 0, 5, 10 and 15, in a straight line 6 pixels down
// and about 6.1 left a frame: each larger than the one before (from half size) and turned further
// clockwise, its needle from straight up to up-right, right and down-right; their rims (the only texels
// with the semi-transparency bit) blended half and half with the ground, a greyish violet. At the lower
// left, centred on (16, 152), the settled icon: full size, its needle pointing left (three quarters of a
// turn), its rim subtracted to near black.
TEST(HudGaugeFlightPictures, TheIconsTrailToTheLowerLeft)
{
    FHudFixture hud({0, 1, 2}, LargeIconSpec());
    FBattleHudState& state = hud.State();
    UploadLargeIcon(hud.Vram);
    FBattleHudQuads quads =
        StepPushes(state,
                   [&]
                   {
                       GaugeFrame(hud, 0);
                       PushList(state, state.Panels[1].Gauge);
                       Kind(hud, 0) = 3;
                       for (std::int32_t frame = 0; Kind(hud, 0) == 2 || frame == 0; ++frame)
                       {
                           GaugeFrame(hud, frame == 0 ? 0 : 1);
                           if (frame % 5 == 0 && Kind(hud, 0) == 2)
                               PushList(state, state.Flight.List);
                       }
                       GaugeFrame(hud);
                       PushList(state, state.Flight.List);
                   });
    EXPECT_EQ(state.Fault, 0);
    ReverseHudDrawList(quads);
    ExpectHudPicture(quads, hud.Vram, 0x2800, "hud-gauge-flight");
}

} // namespace
} // namespace Varnoth::Test
