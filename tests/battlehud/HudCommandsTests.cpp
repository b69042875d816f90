// The HUD commands 0 to 55 (and past them) on the begun HUD of the fixture: the shown flags, counts,
// windows, panels and fault each command leaves, from a state with every such byte set and from one with
// every byte clear; command 37's marker over the party panels; the windows of commands 20, 21 and 51.

#include "core/battle/BattleRulesState.h"
#include "tests/support/battlehud/HudFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace Varnoth::Test
{
namespace
{

// The bytes of the state that the commands set directly.
struct FObserved
{
    std::uint8_t PictureShown = 0;
    std::uint8_t PictureSecond = 0;
    std::uint8_t ComboShown = 0;
    std::int32_t TickCount = 0;
    std::int32_t NumberCount = 0;
    std::uint8_t NumbersShown = 0;
    std::uint8_t PulseShown = 0;
    // One flag per pulse panel, kept apart from PulseShown, which is the flag of the pulse as a
    // whole; commands 8 and 10 change the two separately.
    std::array<std::uint8_t, 4> PulsePanels{};
    std::uint8_t RowsShown = 0;
    std::uint8_t FrameShown = 0;
    std::uint8_t CursorShown = 0;
    std::uint8_t PacketsBuilt = 0;
    std::uint8_t MenuPanelShown = 0;
    std::uint8_t MarkerShown = 0;
    std::array<std::uint8_t, 7> WindowVisible{};
    std::array<std::uint8_t, 7> WindowBuilt{};
    std::array<std::uint8_t, 3> PanelKind{};
    std::array<std::uint8_t, 3> StatusBarShown{};
    std::uint8_t Fault = 0;
};

// Joins the values in decimal with no separator, so {1, 0, 1, 0} reads "1010" and a digit's
// position is its index. That holds while each value stays below 10, as the primed 0 and 1 and the
// panel kind 2 do.
template <std::size_t N> std::string Bytes(const std::array<std::uint8_t, N>& bytes)
{
    std::string text;
    for (const std::uint8_t b : bytes)
        text += std::to_string(b);
    return text;
}

// The command test compares these texts rather than the structs, so a failure prints the whole
// observation at once. A field added to FObserved goes unchecked until it is written here and
// copied in Observe.
std::string Describe(const FObserved& o)
{
    std::ostringstream text;
    // The braces to int matter: streamed directly, a std::uint8_t would come out as a character
    // instead of a number.
    text << "picture " << int{o.PictureShown} << int{o.PictureSecond} << ", combo " << int{o.ComboShown}
         << ", ticks " << o.TickCount << ", numbers " << o.NumberCount << "/" << int{o.NumbersShown}
         << ", pulse " << int{o.PulseShown} << "/" << Bytes(o.PulsePanels) << ", menu lists "
         << int{o.RowsShown} << int{o.FrameShown} << int{o.CursorShown} << ", packets " << int{o.PacketsBuilt}
         << ", menu panel " << int{o.MenuPanelShown} << ", marker " << int{o.MarkerShown}
         << ", windows visible " << Bytes(o.WindowVisible) << " built " << Bytes(o.WindowBuilt) << ", panels "
         << Bytes(o.PanelKind) << "/" << Bytes(o.StatusBarShown) << ", fault " << int{o.Fault};
    return text.str();
}

// Returns a copy that later changes to the state do not reach. The command test depends on this,
// as it takes the starting observation first and edits it into the expected one.
FObserved Observe(const FBattleHudState& state)
{
    FObserved o;
    o.PictureShown = state.Picture.Shown;
    o.PictureSecond = state.Picture.CountersShown;
    o.ComboShown = state.Combo.Shown;
    o.TickCount = state.Steps.Ticks.Count;
    o.NumberCount = state.Steps.Numbers.Count;
    o.NumbersShown = state.Steps.Numbers.Shown;
    o.PulseShown = state.Steps.Pulse.Shown;
    // The names cross here: Steps.PulseShown is the array with a flag per panel, while
    // Steps.Pulse.Shown above is the single flag.
    o.PulsePanels = state.Steps.PulseShown;
    o.RowsShown = state.Menu.Marks.Shown;
    o.FrameShown = state.Menu.Frame.Shown;
    o.CursorShown = state.Menu.Cursor.Shown;
    o.PacketsBuilt = state.Menu.PacketsBuilt;
    o.MenuPanelShown = state.Menu.PanelShown;
    o.MarkerShown = state.Marker.Shown;
    // The loops run over the state's arrays, so the observation's must be at least as long: 7
    // windows here and 3 panels below.
    for (std::size_t w = 0; w < state.Windows.size(); ++w)
    {
        o.WindowVisible[w] = state.Windows[w].Visible;
        o.WindowBuilt[w] = state.Windows[w].Built;
    }
    for (std::size_t s = 0; s < state.Panels.size(); ++s)
    {
        o.PanelKind[s] = state.Panels[s].Kind;
        o.StatusBarShown[s] = state.Panels[s].StatusBarShown;
    }
    o.Fault = state.Fault;
    return o;
}

// Every observed byte set (1, counts 5, panel kinds 1), or every one clear; the fault 0.
void Prime(FBattleHudState& state, bool set)
{
    const std::uint8_t v = set ? 1 : 0;
    state.Picture.Shown = v;
    state.Picture.CountersShown = v;
    state.Combo.Shown = v;
    // 5 differs from both the 0 and the 3 that commands leave in the counts, so a written count
    // can be told from an untouched one.
    state.Steps.Ticks.Count = set ? 5 : 0;
    state.Steps.Numbers.Count = set ? 5 : 0;
    state.Steps.Numbers.Shown = v;
    state.Steps.Pulse.Shown = v;
    state.Steps.PulseShown.fill(v);
    state.Menu.Marks.Shown = v;
    state.Menu.Frame.Shown = v;
    state.Menu.Cursor.Shown = v;
    state.Menu.PacketsBuilt = v;
    state.Menu.PanelShown = v;
    state.Marker.Shown = v;
    for (FHudWindow& window : state.Windows)
    {
        window.Visible = v;
        window.Built = v;
    }
    for (FHudPartyPanel& panel : state.Panels)
    {
        // A primed kind is 0 or 1, so the 2 that command 38 writes is a visible change from either
        // start.
        panel.Kind = v;
        panel.StatusBarShown = v;
    }
    // Cleared for both starts, so a fault in the later observation was raised by the command under
    // test.
    state.Fault = 0;
}

// One call with its two argument bytes. The effect is a change applied to the starting
// observation, not a fixed result, which lets one row serve both starts and lets an effect branch
// on what was primed.
struct FCommandCase
{
    std::uint8_t Command;
    std::uint8_t A;
    std::uint8_t B;
    // What the command changes in the observation it starts from; none: nothing.
    std::function<void(FObserved&)> Effect = {};
};

// Shared by commands 20 and 29, which both hide the three menu lists and differ in what else they
// touch.
void HideMenuLists(FObserved& o)
{
    o.RowsShown = 0;
    o.FrameShown = 0;
    o.CursorShown = 0;
}

// Branches on the primed packets flag. From the clear start the panel stays hidden and the fault
// is set; from the set start the panel already reads 1, so success shows just as the absence of a
// fault. The change from 0 to 1 is checked in the separate test of commands 15 and 18.
void ShowMenuPanel(FObserved& o)
{
    if (o.PacketsBuilt != 0)
        o.MenuPanelShown = 1;
    else
        o.Fault = HudFault::MenuNotBuilt;
}

// The fault is the sole change expected: a result command that runs too early must leave the
// windows, panels and lists as they were.
void ResultNotReady(FObserved& o)
{
    o.Fault = HudFault::ResultNotReset;
}

// Rows do not build on each other, since each run gets a new fixture. That is why the result
// commands after row 43 still expect the not-ready fault. A command number is repeated where its
// arguments select a different outcome.
std::vector<FCommandCase> CommandCases()
{
    std::vector<FCommandCase> cases = {
        // The combination lists emptied and hidden, ready for the combination commands.
        {0, 1, 1, [](FObserved& o) { o.ComboShown = 0; }},
        {1, 0, 0, [](FObserved& o) { o.PictureShown = o.ComboShown = 0; }},
        // The fixture's step count and value are 0: no tick.
        {2, 0, 0, [](FObserved& o) { o.TickCount = 0; }},
        {3, 0, 0, [](FObserved& o) { o.TickCount = 0; }},
        {4, 1, 0},
        {5, 0, 0, [](FObserved& o) { o.NumberCount = 3; }},
        {6, 0, 1, [](FObserved& o) { o.NumbersShown = 1; }},
        {6, 0, 0, [](FObserved& o) { o.NumbersShown = 0; }},
        {7, 0, 0, [](FObserved& o) { o.NumberCount = o.NumbersShown = 0; }},
        {8, 0, 0,
         [](FObserved& o)
         {
             o.PulseShown = 1;
             o.PulsePanels = {0, 0, 0, 0};
         }},
        {9, 0, 0, [](FObserved& o) { o.PulseShown = 0; }},
        {10, 0, 0xF5,
         [](FObserved& o) {
             // 0xF5 is 1111 0101 in binary. Its low four bits, read from the lowest, give 1, 0, 1,
             // 0 for panels 0 to 3, and the high four bits leave no trace in the observation.
             o.PulsePanels = {1, 0, 1, 0};
         }},
        // The combination and command list commands before command 0: fault 6.
        {11, 1, 0, [](FObserved& o) { o.Fault = HudFault::ComboNotReset; }},
        {12, 0, 0, [](FObserved& o) { o.ComboShown = 0; }},
        // Layout 1 row 2: laid out at once (only layout 3 animates).
        {13, 0, 0x12, [](FObserved& o) { o.WindowVisible[2] = o.WindowBuilt[2] = 1; }},
        {13, 0, 0x19, [](FObserved& o) { o.Fault = HudFault::OutOfRange; }}, // layout 1 has rows 0-3
        // The entry list's rebuild builds the packets and shows the scroll bar's frame; its cursor update
        // shows the marks and the cursor and needs the packets for the highlight and the body.
        {14, 0, 1, [](FObserved& o) { o.FrameShown = o.PacketsBuilt = 1; }},
        {15, 0, 0, ShowMenuPanel},
        {16, 0, 0,
         [](FObserved& o)
         {
             // Expected with or without packets: the missing packets raise the fault but do not
             // take back the two flags.
             o.RowsShown = o.CursorShown = 1;
             if (o.PacketsBuilt == 0)
                 o.Fault = HudFault::MenuNotBuilt;
         }},
        // The ability list builds the packets and shows the scroll bar's frame; its cursor update shows the
        // marks and the cursor and needs the packets for the highlight and the body.
        {17, 1, 0, [](FObserved& o) { o.FrameShown = o.PacketsBuilt = 1; }},
        {18, 0, 0, ShowMenuPanel},
        {19, 1, 0,
         [](FObserved& o)
         {
             o.RowsShown = o.CursorShown = 1;
             if (o.PacketsBuilt == 0)
                 o.Fault = HudFault::MenuNotBuilt;
         }},
        {20, 0, 1,
         [](FObserved& o)
         {
             // Layout 1 has four rows, so windows 0 to 3 are hidden and 4 to 6 keep their primed
             // value. The built flags stay too: hiding a window does not discard it.
             HideMenuLists(o);
             for (std::size_t w = 0; w < 4; ++w)
                 o.WindowVisible[w] = 0;
         }},
        {21, 0, 1,
         [](FObserved& o)
         {
             // The counterpart of command 20. From the clear start the four windows end up visible
             // while their built flags still read 0, because this command lays nothing out.
             o.RowsShown = o.FrameShown = o.CursorShown = 1;
             for (std::size_t w = 0; w < 4; ++w)
                 o.WindowVisible[w] = 1;
         }},
        {22, 0, 0, [](FObserved& o) { o.PulseShown = 1; }},
        {23, 0, 0, [](FObserved& o) { o.PacketsBuilt = 0; }},
        {24, 0, 3, [](FObserved& o) { o.WindowVisible[3] = o.WindowBuilt[3] = 0; }},
        {24, 0, 7, [](FObserved& o) { o.Fault = HudFault::OutOfRange; }},
        {25, 1, 0, [](FObserved& o) { o.PacketsBuilt = o.MenuPanelShown = 1; }},
        {26, 1, 0,
         [](FObserved& o)
         {
             // Unlike commands 16 and 19, this one leaves the marks flag as it was and shows just
             // the cursor.
             o.CursorShown = 1;
             if (o.PacketsBuilt == 0)
                 o.Fault = HudFault::MenuNotBuilt;
         }},
        {27, 1, 0, [](FObserved& o) { o.FrameShown = o.PacketsBuilt = o.MenuPanelShown = 1; }},
        {28, 0, 0,
         [](FObserved& o)
         {
             // The cursor is shown even without packets, but here the marks depend on them: from
             // the clear start RowsShown stays 0 and the fault is set.
             o.CursorShown = 1;
             if (o.PacketsBuilt == 0)
                 o.Fault = HudFault::MenuNotBuilt;
             else
                 o.RowsShown = 1;
         }},
        {29, 0, 0,
         [](FObserved& o)
         {
             // Hides the same lists as command 20 and the pulse as well, but leaves the windows
             // alone.
             HideMenuLists(o);
             o.PulseShown = 0;
         }},
        {30, 1, 0,
         [](FObserved& o)
         {
             // Building the two-row window needs no earlier command: from the clear start it makes
             // the packets, shows the panel and opens window 0.
             o.PacketsBuilt = o.MenuPanelShown = 1;
             o.WindowVisible[0] = o.WindowBuilt[0] = 1;
         }},
        {31, 0, 0, [](FObserved& o) { o.WindowVisible[0] = 0; }},
        // The position numbers empty the combination lists (and lay out the info panel, not shown).
        {32, 1, 0, [](FObserved& o) { o.ComboShown = 0; }},
        {33, 1, 0, [](FObserved& o) { o.Fault = HudFault::ComboNotReset; }},
        {34, 0, 0, [](FObserved& o) { o.PictureShown = o.PictureSecond = 1; }},
        {35, 0, 0, [](FObserved& o) { o.PictureShown = 0; }},
        {36, 1, 1, [](FObserved& o) { o.Fault = HudFault::ComboNotReset; }},
        {37, 1, 1, [](FObserved& o) { o.MarkerShown = 1; }},
        {37, 1, 0, [](FObserved& o) { o.MarkerShown = 0; }},
        {38, 1, 0, [](FObserved& o) { o.PanelKind[1] = 2; }},
        {38, 3, 0, [](FObserved& o) { o.Fault = HudFault::OutOfRange; }},
        // No event window: the text area has nothing to fit.
        {39, 0, 0, [](FObserved& o) { o.Fault = HudFault::EventTextArea; }},
        {40, 0, 1, [](FObserved& o) { o.CursorShown = 1; }},
        {40, 0, 0, [](FObserved& o) { o.CursorShown = 0; }},
        {41, 0, 0,
         [](FObserved& o) {
             o.StatusBarShown = {0, 0, 0};
         }},
        {42, 0, 0},
        // The result screen's block made ready; every other result command before it is fault 10.
        {43, 0, 0},
        {44, 0, 0, ResultNotReady},
        {45, 0, 0, ResultNotReady},
        {46, 0, 0, ResultNotReady},
        {47, 0, 1, ResultNotReady},
        {48, 0, 0, ResultNotReady},
        {49, 0, 0, ResultNotReady},
        {50, 1, 0, [](FObserved& o) { o.WindowVisible[1] = o.WindowBuilt[1] = 1; }},
        {50, 3, 0, [](FObserved& o) { o.Fault = HudFault::OutOfRange; }},
        {51, 6, 1, [](FObserved& o) { o.WindowVisible[6] = 1; }},
        {51, 2, 0, [](FObserved& o) { o.WindowVisible[2] = 0; }},
        {51, 7, 1, [](FObserved& o) { o.Fault = HudFault::OutOfRange; }},
        {52, 1, 0, ResultNotReady},
        {53, 1, 0, ResultNotReady},
        {54, 1, 0x85, ResultNotReady},
        {55, 0, 0, ResultNotReady},
        {56, 1, 1},
        {255, 7, 1},
    };
    // The last two rows, 56 and 255, lie past the highest command. Having no effect, they must
    // leave even the fault at 0, so an unknown number is ignored and not reported.
    return cases;
}

TEST(HudCommands, EachCommandLeavesItsStateAndFault)
{
    for (const FCommandCase& c : CommandCases())
        for (const bool set : {false, true})
        {
            // A new fixture for each run, so nothing a previous command built or reset carries
            // over.
            FHudFixture fixture;
            FBattleHudState& state = fixture.State();
            Prime(state, set);
            // Must follow Prime and precede RunCommand: this is the starting observation that the
            // effect turns into the expected one.
            FObserved expected = Observe(state);
            // Calling an empty std::function throws, so rows without an effect skip the call and
            // expect the state unchanged.
            if (c.Effect)
                c.Effect(expected);
            fixture.Hud->RunCommand(c.Command, c.A, c.B);
            EXPECT_EQ(Describe(Observe(state)), Describe(expected))
                << "command " << int{c.Command} << " (" << int{c.A} << ", " << int{c.B}
                << ") from every byte " << (set ? "set" : "clear");
        }
}

TEST(HudCommands, CommandsTwentyAndTwentyOneTouchTheLayoutsRows)
{
    struct FCase
    {
        std::uint8_t Layout;
        std::size_t Rows;
    };
    // Layout 255 covers three rows, the same as layout 2, and raises no fault, so these two
    // commands accept a layout number outside the known ones.
    for (const FCase& c : std::vector<FCase>{{1, 4}, {4, 1}, {2, 3}, {0, 2}, {3, 2}, {255, 3}})
    {
        FHudFixture fixture;
        FBattleHudState& state = fixture.State();
        fixture.Hud->RunCommand(21, 0, c.Layout);
        // Windows past the layout's rows must still read 0, which relies on the begun fixture
        // having none visible. For layout 4 window 0 reads 1 and windows 1 to 6 read 0.
        for (std::size_t w = 0; w < state.Windows.size(); ++w)
            EXPECT_EQ(state.Windows[w].Visible, w < c.Rows ? 1 : 0) << int{c.Layout} << ", window " << w;
        // Without this the windows past the layout's rows would already be hidden, and a command
        // 20 that hid too many would go unnoticed.
        for (FHudWindow& window : state.Windows)
            window.Visible = 1;
        fixture.Hud->RunCommand(20, 0, c.Layout);
        for (std::size_t w = 0; w < state.Windows.size(); ++w)
            EXPECT_EQ(state.Windows[w].Visible, w < c.Rows ? 0 : 1) << int{c.Layout} << ", window " << w;
        EXPECT_EQ(state.Fault, 0);
    }
}

TEST(HudCommands, MenuCommandsBeforeTheMenuIsBuiltAreFault7AndLeaveThePanelHidden)
{
    for (const std::uint8_t command : {std::uint8_t{15}, std::uint8_t{18}})
    {
        FHudFixture fixture;
        fixture.Hud->RunCommand(command, 0, 0);
        EXPECT_EQ(fixture.Hud->FaultCode(), HudFault::MenuNotBuilt) << int{command};
        EXPECT_EQ(fixture.State().Menu.PanelShown, 0) << int{command};

        FHudFixture built;
        // Setting the flag by hand is enough for these commands; no list has to be built first.
        built.State().Menu.PacketsBuilt = 1;
        built.Hud->RunCommand(command, 0, 0);
        EXPECT_EQ(built.State().Menu.PanelShown, 1) << int{command};
        built.Hud->RunCommand(23, 0, 0);
        // Command 23 clears the packets flag but leaves the panel flag, so it is reset by hand;
        // otherwise the last check could not tell a refused command from one that showed the panel
        // again.
        built.State().Menu.PanelShown = 0;
        built.Hud->RunCommand(command, 0, 0);
        EXPECT_EQ(built.Hud->FaultCode(), HudFault::MenuNotBuilt) << int{command};
        EXPECT_EQ(built.State().Menu.PanelShown, 0) << int{command};
    }
}

struct FCorners
{
    std::array<std::int16_t, 4> X{};
    std::array<std::int16_t, 4> Y{};
    friend bool operator==(const FCorners&, const FCorners&) = default;
};

// Takes positions alone, so colours, texture coordinates and the other packet fields play no part
// in the marker comparisons.
FCorners CornersOf(const FGpuPacket& packet)
{
    FCorners corners;
    for (std::size_t k = 0; k < 4; ++k)
    {
        corners.X[k] = packet.Vertices[k].X;
        corners.Y[k] = packet.Vertices[k].Y;
    }
    return corners;
}

// The expected quad is 24 wide and 24 high, its corners ordered top left, top right, bottom left,
// bottom right. A left of 10 gives x 26 and 50 with y 8 and 32.
FCorners MarkerAt(std::int16_t left)
{
    const std::int16_t l = static_cast<std::int16_t>(left + 16);
    const std::int16_t r = static_cast<std::int16_t>(left + 40);
    return {{l, r, l, r}, {8, 8, 32, 32}};
}

TEST(HudCommands, Command37PlacesTheMarkerOverAPartyPanel)
{
    // The fixture's panel words are 10, 20, ..., 90; entry a + 3 x (party count - 1), 0 outside 0-8.
    struct FCase
    {
        const char* Name;
        std::array<std::uint8_t, 3> Party;
        std::uint8_t Slot;
        // 96 per slot plus the panel word. With three members and slot 1 the entry is 1 + 3 x 2 =
        // 7, whose word is 80, so the left is 96 + 80 = 176.
        std::int16_t Left;
    };
    const std::vector<FCase> cases = {
        {"one member: word A", {0, NoCharacter, NoCharacter}, 0, 10},
        {"one member, slot 2: word 2", {0, NoCharacter, NoCharacter}, 2, 192 + 30},
        {"three members, slot 1: word 7", {0, 1, 2}, 1, 96 + 80},
        {"three members, slot 2: word 8", {0, 1, 2}, 2, 192 + 90},
        {"three members, slot 3: entry 9 reads 0", {0, 1, 2}, 3, 288},
        {"no party, slot 0: entry -3 reads 0", {NoCharacter, NoCharacter, NoCharacter}, 0, 0},
        {"no party, slot 2: entry -1 reads 0", {NoCharacter, NoCharacter, NoCharacter}, 2, 192},
        {"two members, slot 255: entry 258 reads 0", {0, 1, NoCharacter}, 255, 96 * 255},
    };
    for (const FCase& c : cases)
    {
        FHudFixture fixture(c.Party);
        FBattleHudState& state = fixture.State();
        fixture.Hud->ToggleFlag();
        const std::uint8_t parity = state.Parity;
        // A copy, not a reference: it has to keep the other parity's quad as it was before the
        // command, to show that the command writes just the current one.
        const FGpuPacket other = state.Marker.Quad[static_cast<std::uint8_t>(parity ^ 1)];
        fixture.Hud->RunCommand(37, c.Slot, 1);
        EXPECT_EQ(CornersOf(state.Marker.Quad[parity]), MarkerAt(c.Left)) << c.Name;
        EXPECT_EQ(CornersOf(state.Marker.Quad[static_cast<std::uint8_t>(parity ^ 1)]), CornersOf(other))
            << c.Name;
        EXPECT_EQ(state.Marker.Parity, parity) << c.Name;
        EXPECT_EQ(state.Marker.Shown, 1) << c.Name;
        // A slot past the party is no fault here, in contrast to command 38, which reports slot 3
        // as out of range.
        EXPECT_EQ(state.Fault, 0) << c.Name;
    }
}

TEST(HudCommands, Command37WithB0HidesTheMarkerWithoutMovingIt)
{
    FHudFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.Hud->RunCommand(37, 1, 1);
    // Read before ToggleFlag, so it names the quad that the first command placed.
    const std::uint8_t parity = state.Parity;
    const FCorners placed = CornersOf(state.Marker.Quad[parity]);
    fixture.Hud->ToggleFlag();
    // Slot 2 differs from the slot 1 used for placing, so a marker that moved while being hidden
    // would show in the corners.
    fixture.Hud->RunCommand(37, 2, 0);
    EXPECT_EQ(state.Marker.Shown, 0);
    // Hiding leaves the marker's own parity at the value from its placing, although ToggleFlag ran
    // in between.
    EXPECT_EQ(state.Marker.Parity, parity);
    EXPECT_EQ(CornersOf(state.Marker.Quad[parity]), placed);
}

TEST(HudCommands, Command38KeepsCharacter7sPanelKind)
{
    FHudFixture fixture({0, 7, 2});
    FBattleHudState& state = fixture.State();
    // Read from the begun fixture, because the expectation is that the kind stays whatever it was,
    // not that it has a particular value.
    const std::uint8_t kind = state.Panels[1].Kind;
    fixture.Hud->RunCommand(38, 1, 0);
    EXPECT_EQ(state.Panels[1].Kind, kind);
    // Slot 2 holds character 2 and does change to kind 2, which shows that the command works with
    // this party and that the exception follows the character.
    fixture.Hud->RunCommand(38, 2, 0);
    EXPECT_EQ(state.Panels[2].Kind, 2);
    // Passing over character 7 is a normal outcome and raises no fault.
    EXPECT_EQ(state.Fault, 0);
}

} // namespace
} // namespace Varnoth::Test
