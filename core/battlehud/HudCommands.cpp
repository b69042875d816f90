// The HUD commands the rules send (0 to 55): each starts one feature of the HUD or sets a shown flag.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"

namespace Varnoth
{
namespace
{

constexpr std::uint8_t PartySlots = 3;
// The bound is inclusive: command 51 accepts windows 0 to 6 and tests against this before it
// indexes Windows.
constexpr std::uint8_t LastWindow = 6;
// The character whose panel never shows the in-gear kind (command 38).
constexpr std::uint8_t PanelKeepsKindCharacter = 7;
constexpr std::uint8_t GearPanelKind = 2;
// Command 37's marker: its quad 24 x 24 at (left + 16, 8) of the party panel.
constexpr std::int32_t MarkerLeft = 16;
constexpr std::int32_t MarkerRight = 40;
constexpr std::int32_t MarkerTop = 8;
constexpr std::int32_t MarkerBottom = 32;

// Reduces a command byte to the 0 or 1 that the shown flags hold, so 0x80 and 1 both give 1.
std::uint8_t Flag(std::uint8_t b) noexcept
{
    return b != 0 ? 1 : 0;
}

} // namespace

// Runs one command to its end and returns nothing; a failure is visible only in Fault, which is
// set here but not cleared. The meaning of a and b depends on the command: a is often a party
// slot, b a flag or packed bits.
void FBattleHudState::RunCommand(HudCommand command, std::uint8_t a, std::uint8_t b)
{
    switch (command)
    {
    // Commands 33 and 36 report ComboNotReset while Combo.Ready is 0, so the display has to be
    // reset before they are sent.
    case 0:
        ResetComboDisplay();
        return;
    case 1: // the picture display and the combination display hidden
        Picture.Shown = 0;
        Combo.Shown = 0;
        return;
    // Without rules this command and command 5 do nothing and leave Fault alone, whereas commands
    // 32, 33 and 36 report OutOfRange.
    case 2:
        if (Rules != nullptr)
            ShowStepMarkers(HudInputs::StepCount(*Rules), HudInputs::StepValue(*Rules));
        return;
    case 3: // the step tick marks hidden
        Steps.Ticks.Count = 0;
        return;
    case 4:
        ShowButtonLayout(a);
        return;
    // The value goes first and the count second, the reverse of the call in command 2.
    case 5:
        if (Rules != nullptr)
            ShowStepNumbers(HudInputs::StepValue(*Rules), HudInputs::StepCount(*Rules));
        return;
    // Changes the flag alone, so the numbers can be hidden and shown again; command 7 also empties
    // the list.
    case 6:
        Steps.Numbers.Shown = Flag(b);
        return;
    case 7:
        Steps.Numbers.Count = 0;
        Steps.Numbers.Shown = 0;
        return;
    case 8:
        InitPulsePanels();
        return;
    case 9:
        Steps.Pulse.Shown = 0;
        return;
    // Every arrow's flag is rewritten each time, so a clear bit hides its arrow: b = 5 shows
    // arrows 0 and 2 and hides the others.
    case 10: // bit k of b: pulse arrow k drawn
        for (std::size_t k = 0; k < Steps.PulseShown.size(); ++k)
            Steps.PulseShown[k] = static_cast<std::uint8_t>((b >> k) & 1);
        return;
    case 11:
        ShowComboInput(a);
        return;
    case 12:
        Combo.Shown = 0;
        return;
    // b packs two numbers, the high four bits first: 0x25 passes 2 and 5.
    case 13:
        OpenLayoutWindow(static_cast<std::uint8_t>(b >> 4), static_cast<std::uint8_t>(b & 15));
        return;
    case 14:
        ShowEntryList(b != 0);
        return;
    // Only raises the flag, so the packets it puts on screen must have been built already.
    case 15:
        if (Menu.PacketsBuilt == 0)
        {
            Fault = HudFault::MenuNotBuilt;
            return;
        }
        Menu.PanelShown = 1;
        return;
    case 16:
        UpdateEntryListCursor();
        return;
    case 17:
        ShowAbilityList(a);
        return;
    case 18:
        if (Menu.PacketsBuilt == 0)
        {
            Fault = HudFault::MenuNotBuilt;
            return;
        }
        ResetEntryHighlight();
        Menu.PanelShown = 1;
        return;
    case 19:
        UpdateAbilityCursor(a);
        return;
    // Command 20 hides and 21 shows. The three lists keep their counts and entries, so 21 brings
    // back what 20 hid.
    case 20:
    case 21:
    {
        // The mark, frame and cursor lists, and windows 0 to rows(b) - 1.
        const std::uint8_t shown = command == 21 ? 1 : 0;
        Menu.Marks.Shown = shown;
        Menu.Frame.Shown = shown;
        Menu.Cursor.Shown = shown;
        SetLayoutWindowsVisible(b, shown);
        return;
    }
    case 22:
        Steps.Pulse.Shown = 1;
        return;
    case 23: // every later menu command reports fault 7 until the packets are built again
        Menu.PacketsBuilt = 0;
        return;
    case 24:
        CloseHudWindow(b);
        return;
    case 25:
        ShowFourRowList(a);
        return;
    case 26:
        UpdateFourRowCursor(a);
        return;
    case 27:
        ShowEightRowList(a);
        return;
    case 28:
        UpdateEightRowCursor();
        return;
    // Hides the same three lists as command 20 and the pulse panels too, but leaves the layout
    // windows as they are.
    case 29:
        Menu.Marks.Shown = 0;
        Menu.Frame.Shown = 0;
        Menu.Cursor.Shown = 0;
        Steps.Pulse.Shown = 0;
        return;
    case 30:
        ShowTwoRowWindow(a);
        return;
    // Window 0 is the one ShowTwoRowWindow opens; the Menu.PanelShown flag which that method also
    // sets is not changed here.
    case 31:
        Windows[0].Visible = 0;
        return;
    case 32:
        SetPositionNumbers(a);
        return;
    case 33:
        ShowSlotNumbers(a);
        return;
    case 34:
        Picture.Shown = 1;
        Picture.CountersShown = 1;
        return;
    case 35:
        Picture.Shown = 0;
        return;
    // a is the slot and b the selection, where 255 stands for no selection at the gear's raised
    // level.
    case 36:
        BuildCommandLists(a, b);
        return;
    case 37: // b = 0 hides the marker where it is
        if (b != 0)
            PlacePanelMarker(a);
        else
            Marker.Shown = 0;
        return;
    // The slot is tested before the rules, so a = 3 is a fault even when there are no rules.
    // Character 7 is passed over without a fault.
    case 38:
        if (a >= PartySlots)
        {
            Fault = HudFault::OutOfRange;
            return;
        }
        if (Rules != nullptr && Rules->PartyMembers[a] != PanelKeepsKindCharacter)
            Panels[a].Kind = GearPanelKind;
        return;
    case 39:
        OpenEventTextArea();
        return;
    // The cursor list is shared with the menu, so commands 20, 21 and 29 switch this cursor as
    // well.
    case 40:
        if (b != 0)
            ShowEventCursor();
        else
            Menu.Cursor.Shown = 0;
        return;
    case 41: // the three panels' status bars hidden
        for (FHudPartyPanel& panel : Panels)
            panel.StatusBarShown = 0;
        return;
    case 42:
        LoadResultScreenPictures();
        return;
    case 43:
        ResetResultScreen();
        return;
    case 44:
        ShowResultFaces();
        return;
    case 45:
        ShowResultLabels();
        return;
    case 46:
        ShowResultRowValues();
        return;
    case 47:
        ShowResultRowBytes(b != 0);
        return;
    case 48:
        ShowResultGainsA();
        return;
    case 49:
        ShowResultGainsB();
        return;
    case 50:
        OpenPresetWindow(a);
        return;
    case 51:
        if (a > LastWindow)
        {
            Fault = HudFault::OutOfRange;
            return;
        }
        Windows[a].Visible = Flag(b);
        return;
    case 52:
        ShowResultGrowth(a);
        return;
    case 53:
        ShowResultNamePage(a);
        return;
    // b packs two arguments, the low seven bits and the top bit: 0x85 passes 5 and 1.
    case 54:
        ShowResultName(a, static_cast<std::uint8_t>(b & 0x7F), static_cast<std::uint8_t>(b >> 7));
        return;
    case 55:
        ShowResultSummary();
        return;
    default: // above 55: nothing
        return;
    }
}

// Writes only the corner positions, into the quad of the current parity, then records that parity
// so the marker's state names the quad just placed.
void FBattleHudState::PlacePanelMarker(std::uint8_t slot)
{
    const std::int32_t left = PanelLeft(slot);
    FGpuPacket& quad = Marker.Quad[Parity];
    // The sum is taken in 64 bits so that it cannot overflow before Wrap16 narrows it to the
    // vertex's 16 bits. A panel at left 100 gives corners at 116 and 140.
    const std::int16_t x0 = Wrap16(std::int64_t{left} + MarkerLeft);
    const std::int16_t x1 = Wrap16(std::int64_t{left} + MarkerRight);
    // The corners run top left, top right, bottom left, bottom right. Going round the edge instead
    // would swap the last two and cross the quad's sides.
    quad.Vertices[0].X = x0;
    quad.Vertices[0].Y = MarkerTop;
    quad.Vertices[1].X = x1;
    quad.Vertices[1].Y = MarkerTop;
    quad.Vertices[2].X = x0;
    quad.Vertices[2].Y = MarkerBottom;
    quad.Vertices[3].X = x1;
    quad.Vertices[3].Y = MarkerBottom;
    Marker.Parity = Parity;
    Marker.Shown = 1;
}

// Data must be set before this is called, since it is read without a test; the index is handed on
// as it comes, negative values included.
std::int32_t FBattleHudState::PanelOffset(std::int32_t i) const noexcept
{
    // Entries outside 0-8 read 0: with no party member the party count - 1 is -1 and the index negative.
    return static_cast<std::int32_t>(Data->Tables.PanelWord(i));
}

} // namespace Varnoth
