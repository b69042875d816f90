// The HUD's framed windows: opening at once or with the growth animation, their body, corners and edges,
// the layouts' and presets' rectangles, closing and hiding, the faults, and the draw step's order and
// interpolation ids; and a picture of a window's opening frames.

#include "core/battle/BattleRulesState.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// The fixture with the window frames' pictures (their places are known: see HudPictures.h).
struct FWindowFixture
{
    // No party: the battle screen's party panels push nothing among the windows.
    FWindowFixture() : Hud(NoParty, HudWindowPictureSpec(), false)
    {
        UploadHudWindowTextures(Hud.Vram);
        Hud.Begin();
    }

    FBattleHudState& State() { return Hud.State(); }

    FHudFixture Hud;
};

struct FRect
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend bool operator==(const FRect&, const FRect&) = default;
};

// The rectangle of a quad's corners (top-left, top-right, bottom-left, bottom-right), or of its texels.
FRect QuadRect(const FGpuPacket& packet)
{
    const auto& v = packet.Vertices;
    return {v[0].X, v[0].Y, v[3].X - v[0].X, v[3].Y - v[0].Y};
}

FRect TexelRect(const FGpuPacket& packet)
{
    const auto& v = packet.Vertices;
    return {v[0].U, v[0].V, v[3].U - v[0].U, v[3].V - v[0].V};
}

FRect BodyOf(const FHudWindow& window)
{
    return QuadRect(window.Body[window.Parity]);
}

TEST(HudWindows, AnAnimatedWindowGrowsFromItsCentreAndOpensOnTheStepThatReachesItsTarget)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.OpenHudWindow(1, 40, 60, 140, 40, true);
    const FHudWindow& window = state.Windows[1];
    EXPECT_EQ(window.Opening, 1);
    EXPECT_EQ(window.Visible, 0); // laid out by the next frame's opening step
    struct FStep
    {
        std::int16_t Width;
        std::int16_t Height;
        std::uint8_t Opened;
    };
    const FStep steps[] = {{32, 32, 0}, {64, 40, 0}, {96, 40, 0}, {128, 40, 0}, {140, 40, 1}};
    for (const FStep& step : steps)
    {
        fixture.Frame();
        EXPECT_EQ(window.CurrentWidth, step.Width);
        EXPECT_EQ(window.CurrentHeight, step.Height);
        EXPECT_EQ(window.Opened, step.Opened);
        EXPECT_EQ(window.Visible, 1);
        EXPECT_EQ(window.Parity, state.Parity);
        // Centred on (110, 80).
        EXPECT_EQ(BodyOf(window),
                  (FRect{110 - step.Width / 2, 80 - step.Height / 2, step.Width, step.Height}));
    }
    // Opened: later frames leave it where it is.
    const std::uint8_t parity = window.Parity;
    fixture.Frame();
    EXPECT_EQ(window.Parity, parity);
    EXPECT_EQ(BodyOf(window), (FRect{40, 60, 140, 40}));
    EXPECT_EQ(fixture.RulesState().Flow.WindowOpened, 0); // only window 0 sets it
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudWindows, Window0SetsTheRulesByteOnTheStepThatOpensIt)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.OpenHudWindow(0, 100, 100, 64, 40, true);
    fixture.Frame();
    EXPECT_EQ(state.Windows[0].Opened, 0);
    EXPECT_EQ(fixture.RulesState().Flow.WindowOpened, 0);
    fixture.Frame();
    EXPECT_EQ(state.Windows[0].Opened, 1);
    EXPECT_EQ(fixture.RulesState().Flow.WindowOpened, 1);
}

TEST(HudWindows, LayingOutSetsTheBodyCornersAndEdges)
{
    FWindowFixture fixture;
    FBattleHudState& state = fixture.State();
    state.OpenHudWindow(2, 20, 30, 100, 50, false);
    const FHudWindow& window = state.Windows[2];
    const std::uint8_t p = state.Parity;
    EXPECT_EQ(window.Built, 1);
    EXPECT_EQ(window.Visible, 1);
    EXPECT_EQ(window.Parity, p);

    const FGpuPacket& body = window.Body[p];
    EXPECT_EQ(body.Code, 0x3A);
    EXPECT_EQ(QuadRect(body), (FRect{20, 30, 100, 50}));
    for (const FGpuVertex& vertex : body.Vertices)
        EXPECT_EQ((std::array<int, 3>{vertex.Red, vertex.Green, vertex.Blue}),
                  (std::array<int, 3>{40, 60, 120}));

    // Corners: frames 74, 76, 79, 81 (u 0, 8, 16, 24), modulated and semi-transparent, with the semi flag's
    // page bit.
    ASSERT_EQ(window.Corners.Count, 4);
    const std::array<FRect, 4> corners = {{{20, 30, 8, 8}, {112, 30, 8, 8}, {20, 72, 8, 8}, {112, 72, 8, 8}}};
    for (std::size_t k = 0; k < 4; ++k)
    {
        const FGpuPacket& corner = window.Corners.Entries[k][p];
        EXPECT_EQ(QuadRect(corner), corners[k]) << k;
        EXPECT_EQ(TexelRect(corner), (FRect{static_cast<std::int32_t>(8 * k), 64, 8, 8})) << k;
        EXPECT_EQ(corner.Code, 0x2E);
        EXPECT_EQ(corner.Vertices[0].Red, 0x80);
        EXPECT_EQ(corner.Texpage & 0x60, 0x40);
    }

    // Edges, hw = 42 and hh = 17: top and bottom from the copies at (960, 52) (u 0 and 8, 16 lines), left
    // and right from frames 77 and 78 (u 14 to 30, v 0 and 8, 7 lines).
    const std::array<std::array<FRect, 2>, 4> edges = {{
        {{{28, 22, 42, 16}, {70, 22, 42, 16}}},
        {{{28, 72, 42, 16}, {70, 72, 42, 16}}},
        {{{12, 38, 16, 17}, {12, 55, 16, 17}}},
        {{{112, 38, 16, 17}, {112, 55, 16, 17}}},
    }};
    const std::array<FRect, 4> texels = {{{0, 52, 7, 16}, {8, 52, 7, 16}, {14, 0, 16, 7}, {14, 8, 16, 7}}};
    for (std::size_t g = 0; g < 4; ++g)
        for (std::size_t h = 0; h < 2; ++h)
        {
            const FGpuPacket& edge = window.Edges[g][h][p];
            EXPECT_EQ(QuadRect(edge), edges[g][h]) << g << " " << h;
            EXPECT_EQ(TexelRect(edge), texels[g]) << g;
            EXPECT_EQ(edge.Code, 0x2E);
            EXPECT_EQ(edge.Vertices[0].Red, 0x80);
            EXPECT_EQ(edge.Texpage, static_cast<std::uint16_t>(state.EdgePlaces[g].Texpage | 0x40));
            EXPECT_EQ(edge.Clut, state.EdgePlaces[g].Clut);
            // The other parity keeps the packet as the window was built: raw, white.
            const FGpuPacket& other = window.Edges[g][h][p ^ 1];
            EXPECT_EQ(other.Code, 0x2D);
            EXPECT_EQ(other.Vertices[0].Red, 255);
            EXPECT_EQ(other.Texpage, state.EdgePlaces[g].Texpage);
        }

    // Both draw-mode packets: the top edge's page with the semi flag's blending (1) and its texture window.
    for (const FGpuPacket& mode : window.DrawMode.Packets)
    {
        EXPECT_EQ(mode.Code, 0xE1);
        EXPECT_EQ(mode.DrawMode, (HudDrawModeWord(state.EdgePlaces[0]) & ~0x60u) | 0x20u);
        EXPECT_EQ(mode.TextureWindow, HudTextureWindowWord(state.EdgePlaces[0]));
    }
}

TEST(HudWindows, NarrowWindowsCollapseTheirEdgeHalvesRoundingTowardZero)
{
    struct FCase
    {
        std::int32_t Width;
        std::int32_t Height;
        std::array<std::int32_t, 3> TopX; // the halves' x: x + 8, x + 8 + hw, x + 8 + 2 hw
        std::array<std::int32_t, 3> LeftY;
        std::int32_t RightCornerX;
    };
    const FCase cases[] = {
        {17, 17, {58, 58, 58}, {108, 108, 108}, 59}, // hw = hh = 0
        {3, 2, {58, 52, 46}, {108, 101, 94}, 45},    // hw = -13 / 2 = -6, hh = -7
        {20, 21, {58, 60, 62}, {108, 110, 112}, 62},
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        FBattleHudState& state = fixture.State();
        state.OpenHudWindow(3, 50, 100, c.Width, c.Height, false);
        const FHudWindow& window = state.Windows[3];
        const std::uint8_t p = state.Parity;
        const auto& top = window.Edges[0];
        EXPECT_EQ((std::array<std::int32_t, 3>{top[0][p].Vertices[0].X, top[0][p].Vertices[1].X,
                                               top[1][p].Vertices[1].X}),
                  c.TopX)
            << c.Width;
        EXPECT_EQ(top[1][p].Vertices[0].X, c.TopX[1]);
        const auto& left = window.Edges[2];
        EXPECT_EQ((std::array<std::int32_t, 3>{left[0][p].Vertices[0].Y, left[0][p].Vertices[2].Y,
                                               left[1][p].Vertices[2].Y}),
                  c.LeftY)
            << c.Height;
        EXPECT_EQ(window.Corners.Entries[0][p].Vertices[0].X, 50);
        EXPECT_EQ(window.Corners.Entries[1][p].Vertices[0].X, c.RightCornerX);
    }
}

TEST(HudWindows, TheResultScreenUsesItsOwnCornerFramesAndTheSemiFlagSetsTheCornersPageBit)
{
    struct FCase
    {
        std::uint8_t Mode;
        std::uint8_t Semi;
        std::array<std::int32_t, 4> Frames;
    };
    const FCase cases[] = {
        {0, 1, {240, 242, 245, 247}},
        {1, 1, {74, 76, 79, 81}},
        {2, 0, {74, 76, 79, 81}},
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        FBattleHudState& state = fixture.State();
        fixture.RulesState().Flow.HudMode = c.Mode;
        state.Options[3] = c.Semi;
        state.OpenHudWindow(0, 10, 10, 60, 60, false);
        const std::uint8_t p = state.Parity;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const FGpuPacket& corner = state.Windows[0].Corners.Entries[k][p];
            const FSheetPart part = HudFixturePart(c.Frames[k]);
            EXPECT_EQ(corner.Vertices[0].U, part.U) << int{c.Mode} << " " << k;
            EXPECT_EQ(corner.Vertices[0].V, part.V) << int{c.Mode} << " " << k;
            EXPECT_EQ(corner.Texpage & 0x40, c.Semi != 0 ? 0x40 : 0);
        }
        EXPECT_EQ(state.Windows[0].Edges[0][0][p].Texpage & 0x40, c.Semi != 0 ? 0x40 : 0);
    }
}

TEST(HudWindows, LayoutRowsAndPresetsOpenTheirRectangles)
{
    struct FCase
    {
        bool Preset;
        std::uint8_t Layout; // or the preset
        std::uint8_t Row;
        FRect Rect;
    };
    const FCase cases[] = {
        {false, 0, 0, {32, 88, 280, 120}}, {false, 0, 1, {16, 44, 296, 40}},
        {false, 1, 0, {28, 160, 172, 56}}, // the tables' layout words 19 to 34
        {false, 1, 3, {230, 192, 76, 24}}, {false, 2, 1, {132, 76, 156, 80}}, // words 35 to 46
        {false, 15, 2, {28, 160, 80, 24}}, {false, 4, 0, {152, 168, 140, 40}},
        {true, 0, 0, {24, 24, 144, 160}},  {true, 1, 1, {40, 120, 232, 88}},
        {true, 2, 2, {176, 56, 112, 56}},
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        FBattleHudState& state = fixture.State();
        if (c.Preset)
            state.OpenPresetWindow(c.Layout);
        else
            state.OpenLayoutWindow(c.Layout, c.Row);
        const FHudWindow& window = state.Windows[c.Row];
        EXPECT_EQ(window.Visible, 1) << int{c.Layout} << " " << int{c.Row};
        EXPECT_EQ(BodyOf(window), c.Rect) << int{c.Layout} << " " << int{c.Row};
        EXPECT_EQ(state.Fault, 0);
    }

    // Layout 3 opens with the animation.
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.OpenLayoutWindow(3, 1);
    const FHudWindow& window = state.Windows[1];
    EXPECT_EQ(window.Opening, 1);
    EXPECT_EQ(window.Visible, 0);
    EXPECT_EQ((FRect{window.X, window.Y, window.TargetWidth, window.TargetHeight}), (FRect{16, 44, 232, 44}));
}

TEST(HudWindows, Row0FirstEmptiesTheMenuCursorCache)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    const auto spoil = [&]
    {
        state.Menu.PhaseCounter = 2;
        state.Menu.CursorPhase = 1;
        state.Menu.LastColumn = 2;
        state.Menu.LastRow = 3;
        state.Menu.LastScroll = 4;
        state.Menu.LastDetail = 5;
    };
    spoil();
    state.OpenLayoutWindow(1, 1);
    EXPECT_EQ(state.Menu.CursorPhase, 1);
    state.OpenLayoutWindow(1, 0);
    EXPECT_EQ(state.Menu.PhaseCounter, 0);
    EXPECT_EQ(state.Menu.CursorPhase, 4);
    EXPECT_EQ(state.Menu.LastColumn, 255);
    EXPECT_EQ(state.Menu.LastRow, 255);
    EXPECT_EQ(state.Menu.LastScroll, 0xFFFF);
    EXPECT_EQ(state.Menu.LastDetail, 255);
}

TEST(HudWindows, ArgumentsOutOfRangeAreFault3AndChangeNothing)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    const auto calls = {
        +[](FBattleHudState& s) { s.OpenHudWindow(7, 0, 0, 32, 32, false); },
        +[](FBattleHudState& s) { s.OpenHudWindow(255, 0, 0, 32, 32, true); },
        +[](FBattleHudState& s) { s.LayOutHudWindow(7, 0, 0, 32, 32); },
        +[](FBattleHudState& s) { s.CloseHudWindow(7); },
        +[](FBattleHudState& s) { s.OpenPresetWindow(3); },
        +[](FBattleHudState& s) { s.OpenLayoutWindow(4, 1); },
        +[](FBattleHudState& s) { s.OpenLayoutWindow(1, 4); },
        +[](FBattleHudState& s) { s.OpenLayoutWindow(0, 2); },
    };
    for (const auto call : calls)
    {
        state.Fault = 0;
        state.Menu.CursorPhase = 1;
        call(state);
        EXPECT_EQ(state.Fault, HudFault::OutOfRange);
        EXPECT_EQ(state.Menu.CursorPhase, 1);
        for (const FHudWindow& window : state.Windows)
            EXPECT_EQ(window.Built, 0);
    }
}

TEST(HudWindows, LayingOutOrDrawingAnUnbuiltWindowIsFault4)
{
    FHudFixture fixture(NoParty); // the party panels push nothing
    FBattleHudState& state = fixture.State();
    state.LayOutHudWindow(5, 0, 0, 32, 32);
    EXPECT_EQ(state.Fault, HudFault::WindowNotBuilt);
    EXPECT_EQ(state.Windows[5].Visible, 0);

    // Windows 0 built, 1 to 3 made visible unbuilt: the drawing stops at window 1.
    state.Fault = 0;
    state.OpenHudWindow(0, 10, 10, 40, 40, false);
    state.OpenHudWindow(4, 100, 100, 40, 40, false);
    state.SetLayoutWindowsVisible(1, 1);
    const FBattleHudQuads& list = fixture.Frame();
    EXPECT_EQ(state.Fault, HudFault::WindowNotBuilt);
    // The two texture-window packets and window 0's 4 corners, 8 edges, body and draw mode; none of 4's.
    EXPECT_EQ(list.Packets.size(), 2u + 14u);
    for (const FGpuPacket& packet : list.Packets)
        EXPECT_NE(packet.Vertices[0].X, 100);
}

TEST(HudWindows, ClosingAndHidingAndReopening)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    FHudWindow& window = state.Windows[1];
    state.OpenHudWindow(1, 40, 40, 64, 32, true);
    fixture.Frame();
    fixture.Frame();
    ASSERT_EQ(window.Opened, 1);

    // Hidden, then opened again at once: rebuilt (its parity-1 packets cleared), opened kept, and no
    // opening left pending.
    state.SetLayoutWindowsVisible(0, 0);
    EXPECT_EQ(window.Visible, 0);
    state.Parity = 0;
    state.OpenHudWindow(1, 50, 50, 64, 32, false);
    EXPECT_EQ(window.Built, 1);
    EXPECT_EQ(window.Visible, 1);
    EXPECT_EQ(window.Opened, 1);
    EXPECT_EQ(window.Opening, 0);
    EXPECT_EQ(window.Body[1].Vertices[0].X, 0);

    // A visible window re-opened keeps its record and moves.
    state.Parity = 1;
    state.OpenHudWindow(1, 60, 60, 64, 32, false);
    EXPECT_EQ(window.Body[0].Vertices[0].X, 50);
    EXPECT_EQ(window.Body[1].Vertices[0].X, 60);

    state.CloseHudWindow(1);
    EXPECT_EQ(window.Visible, 0);
    EXPECT_EQ(window.Opening, 0);
    EXPECT_EQ(window.Built, 0);
    EXPECT_EQ(window.Opened, 1);
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudWindows, LayoutRowsRuleWhichWindowsShowAndHide)
{
    struct FCase
    {
        std::uint8_t Layout;
        std::array<std::uint8_t, 7> Visible;
    };
    const FCase cases[] = {
        {0, {1, 1, 0, 0, 0, 0, 0}}, {1, {1, 1, 1, 1, 0, 0, 0}}, {2, {1, 1, 1, 0, 0, 0, 0}},
        {3, {1, 1, 0, 0, 0, 0, 0}}, {4, {1, 0, 0, 0, 0, 0, 0}}, {255, {1, 1, 1, 0, 0, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture;
        FBattleHudState& state = fixture.State();
        state.SetLayoutWindowsVisible(c.Layout, 1);
        std::array<std::uint8_t, 7> visible{};
        for (std::size_t i = 0; i < 7; ++i)
            visible[i] = state.Windows[i].Visible;
        EXPECT_EQ(visible, c.Visible) << int{c.Layout};
        state.SetLayoutWindowsVisible(c.Layout, 0);
        for (const FHudWindow& window : state.Windows)
            EXPECT_EQ(window.Visible, 0);
    }
}

TEST(HudWindows, TheDrawStepPushesEachWindowInItsOrderWithItsIds)
{
    FHudFixture fixture(NoParty); // the party panels push nothing
    FBattleHudState& state = fixture.State();
    state.OpenHudWindow(2, 20, 30, 100, 50, false);
    const std::uint8_t laidOut = state.Parity;
    fixture.Frame();
    fixture.Frame(); // drawn from the parity it was laid out in
    const FBattleHudQuads& list = fixture.Frame();
    ASSERT_NE(state.Parity, laidOut);

    // Centre (70, 55).
    const std::uint32_t base = 0x60000000u + (2u << 25) + (70u << 15) + (55u << 5);
    // Pushed: texture-window pair 2, pair 1, corners 0-3, edge groups 2, 3, 0, 1, the body, the draw mode;
    // the list holds them reversed.
    const std::vector<std::uint32_t> pushed = {0,         0,         base,      base + 1,  base + 2, base + 3,
                                               base + 12, base + 13, base + 14, base + 15, base + 8, base + 9,
                                               base + 10, base + 11, base + 16, 0};
    ASSERT_EQ(list.Packets.size(), pushed.size());
    for (std::size_t i = 0; i < pushed.size(); ++i)
        EXPECT_EQ(list.Packets[pushed.size() - 1 - i].InterpolationId, pushed[i]) << i;
    const FHudWindow& window = state.Windows[2];
    EXPECT_EQ(list.Packets[0].Code, 0xE1);
    EXPECT_EQ(list.Packets[0].DrawMode, window.DrawMode[laidOut].DrawMode);
    EXPECT_EQ(QuadRect(list.Packets[1]), QuadRect(window.Body[laidOut]));
    EXPECT_EQ(QuadRect(list.Packets[2]), QuadRect(window.Edges[1][1][laidOut])); // bottom, second half
    EXPECT_EQ(list.Packets[14].DrawMode, state.TextureWindows[0][state.Parity].DrawMode);
    EXPECT_EQ(list.Packets[15].DrawMode, state.TextureWindows[1][state.Parity].DrawMode);
}

TEST(HudWindows, TheIdsTakeTheWindowNumberAndTheBodysCentreMaskedTo10Bits)
{
    struct FCase
    {
        std::uint8_t Window;
        FRect Rect;
        std::uint32_t BodyId;
    };
    const FCase cases[] = {
        {1, {60, 40, 100, 50}, 0x60000010u + (1u << 25) + (110u << 15) + (65u << 5)},
        {2, {70, 45, 80, 40}, 0x60000010u + (2u << 25) + (110u << 15) + (65u << 5)},    // the same centre
        {6, {-100, 1000, 50, 60}, 0x60000010u + (6u << 25) + (949u << 15) + (6u << 5)}, // -75 and 1030
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture(NoParty); // the party panels push nothing
        FBattleHudState& state = fixture.State();
        state.OpenHudWindow(c.Window, c.Rect.X, c.Rect.Y, c.Rect.Width, c.Rect.Height, false);
        const FBattleHudQuads& list = fixture.Frame();
        ASSERT_EQ(list.Packets.size(), 16u);
        EXPECT_EQ(list.Packets[1].InterpolationId, c.BodyId) << int{c.Window};
        EXPECT_EQ(list.Packets[15 - 2].InterpolationId, c.BodyId - 0x10) << int{c.Window}; // corner 0
    }
}

// Five frames of window 1 opening towards 140 x 40 at (90, 10), one above the other (60 lines apart) over
// a dark green ground: 32 x 32, 64 x 40, 96 x 40, 128 x 40 and 140 x 40, each centred on (160, 30). Each
// shows a blue body (the window colour added to the ground), a light frame line along its four sides with
// a dark blue shadow line inside it, the corners rounded by one pixel and the line continuing unbroken
// from the corners into the edges.
TEST(HudWindowPictures, TheOpeningFrames)
{
    FWindowFixture fixture;
    FBattleHudState& state = fixture.State();
    state.OpenHudWindow(1, 90, 10, 140, 40, true);
    FSoftwareRasteriser raster(320, 300);
    raster.Clear(0x0080); // (0, 4, 0)
    for (std::int32_t step = 0; step < 5; ++step)
        PaintHudList(raster, fixture.Hud.Frame(), fixture.Hud.Vram, 0, 60 * step);
    EXPECT_EQ(state.Fault, 0);
    const FOptionalError difference = CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "hud-window-opening.png",
        "hud-window-opening", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

// An animated open followed in the same frame by an open at once: the window stays where the second put it,
// and the opening steps neither lay out window 0 at (0, 0) nor stop the HUD.
TEST(HudWindows, AnOpenAtOnceEndsAPendingOpening)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    state.OpenHudWindow(3, 100, 60, 140, 40, true);
    state.OpenHudWindow(3, 20, 30, 80, 24, false);
    EXPECT_EQ(state.Windows[3].Opening, 0);
    for (int frame = 0; frame < 6; ++frame)
        fixture.Frame();
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(state.Windows[0].Built, 0);
    EXPECT_EQ(state.Windows[0].Visible, 0);
    const FGpuPacket& body = state.Windows[3].Body[state.Windows[3].Parity];
    EXPECT_EQ(body.Vertices[0].X, 20);
    EXPECT_EQ(body.Vertices[3].X, 100);
    EXPECT_EQ(body.Vertices[3].Y, 54);
}

} // namespace
} // namespace Varnoth::Test
