// The gear screen (command 2): one member's gear with its status card and value bars, and a grid of four
// sub-commands: the gear's parts (the equipment screen in gear mode), the gear's Ether and its repair
// (the Ether screen's gear kinds), and the gear switch that the game state keeps per party slot. R1 and
// L1 move to the next or the previous member that has a gear. Six label cells go with the grid: the help
// label of the chosen sub-command and the screen's two fixed labels, from one set of texts while the
// member's switch is off and from another while it is on.

#include "core/base/ConsoleMath.h"
#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"
#include "core/state/GameState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth
{

namespace
{

namespace At = MainTablePlaces;

// The sub-commands, in the order of the grid's entries.
constexpr std::int32_t PartsCommand = 0;
constexpr std::int32_t EtherCommand = 1;
constexpr std::int32_t RepairCommand = 2;
constexpr std::int32_t SwitchCommand = 3;
// The Ether screen's kinds for a gear's Ether and its repair; the screen opens without the panels' slide.
constexpr std::int32_t GearEtherKind = 1;
constexpr std::int32_t GearRepairKind = 2;
constexpr std::uint8_t WithoutZoom = 0;
// The equipment screen in gear mode, without the panels' slide; the status screen's bars and texts of
// its first card and kind.
constexpr std::uint8_t WithoutSlide = 0;
constexpr std::int32_t FirstCard = 0;
constexpr std::int32_t FirstTextKind = 0;

// The grid: row 0 of the choice tables, its cursor at the choice positions from 7 on.
constexpr std::int32_t GridRow = 0;
constexpr std::int32_t SubCommandCursorBase = 7;

// The labels: six cells of text row 4; 0-3 the sub-commands' help labels, 4 and 5 the fixed ones. The
// texts and the help labels' offsets of a switched-on member come six entries further on.
constexpr std::size_t LabelCount = 6;
constexpr std::size_t HelpLabelCount = 4;
constexpr std::size_t FixedLabelFirst = 4;
constexpr std::size_t FixedLabelCount = 2;
constexpr std::int32_t LabelTextRow = 4;
constexpr std::size_t SwitchedOnEntries = 6;
// A help label stands 22 pixels right of its sub-command's cursor point (plus the table's offset) and
// 34 pixels above it; a label is one text line high.
constexpr std::int32_t HelpLabelOffsetX = 22;
constexpr std::int32_t HelpLabelRise = 34;
constexpr std::int32_t LabelHeight = 13;

// Layers: the choice cursor (drawn and shown), the gear's picture and rows, the grid, the screen's
// marker, and the labels (84 + label).
constexpr std::size_t CursorDrawnLayer = 3;
constexpr std::size_t CursorShownLayer = 4;
constexpr std::size_t ScreenPictureLayer = 7;
constexpr std::size_t ScreenRowsLayer = 8;
constexpr std::size_t GridLayer = 10;
constexpr std::size_t ScreenMarkerLayer = 75;
constexpr std::size_t LabelLayer = 84;

// The choice that no label was placed for (the grid is drawn again), and the slots that name no member
// drawn: the value the screen starts from and the one that asks for the member to be drawn again.
constexpr std::int32_t NoneDrawn = 255;
constexpr std::int32_t FirstDrawnSlot = 243;
constexpr std::int32_t RedrawSlot = 255;

// Parts, Ether and repair are refused for character 7's gear.
constexpr std::uint8_t RefusedCharacter = 7;
// A character byte 160 of 255: no gear.
constexpr std::uint8_t NoGearByte = 255;
constexpr std::uint8_t SwitchOnValue = 1;
constexpr std::uint8_t SwitchOffValue = 0;
constexpr std::size_t PartySlotCount = 3;
constexpr std::size_t DisplaySlotCount = 3;

// The party slot whose flag byte keeps display slot `slot`'s switch; none for a slot outside 0-2 or
// one whose order names no party slot (its switch is neither read nor written).
std::optional<std::int32_t> SwitchFlagOf(const FMainMenu& menu, std::int32_t slot) noexcept
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= DisplaySlotCount)
        return std::nullopt;
    const std::uint8_t partySlot = menu.SlotOrder[static_cast<std::size_t>(slot)];
    if (partySlot >= PartySlotCount)
        return std::nullopt;
    return partySlot;
}

bool IsSwitchOn(const FMainMenu& menu, std::int32_t slot) noexcept
{
    const FGameState* state = menu.GameState();
    const std::optional<std::int32_t> flag = SwitchFlagOf(menu, slot);
    return state != nullptr && flag && GetStateFlagByte(*state, *flag) != 0;
}

// The switch command: a switch that is on goes off; one that is off goes on when the member's record
// names a gear. The switch as it stands after (`current` when the slot keeps no switch).
bool ToggleGearSwitch(FMainMenu& menu, std::int32_t slot, bool current) noexcept
{
    FGameState* state = menu.GameState();
    const std::optional<std::int32_t> flag = SwitchFlagOf(menu, slot);
    if (state == nullptr || !flag)
        return current;
    if (GetStateFlagByte(*state, *flag) != 0)
    {
        SetStateFlagByte(*state, *flag, SwitchOffValue);
        return false;
    }
    // Any gear byte but 255 counts, as when the slots are set up.
    const std::optional<std::uint8_t> gear =
        GetCharacterByte(*state, menu.SlotMember(static_cast<std::size_t>(slot)));
    if (gear && *gear != NoGearByte)
    {
        SetStateFlagByte(*state, *flag, SwitchOnValue);
        return true;
    }
    return current;
}

// The grid row's entries that hold a choice.
std::int32_t SubCommandCount(const FMainMenu& menu) noexcept
{
    if (menu.Layout.GridRows.empty())
        return 0;
    std::int32_t count = 0;
    for (const FChoiceEntry& entry : menu.Layout.GridRows[static_cast<std::size_t>(GridRow)])
        if (entry.Picture != NoChoice)
            ++count;
    return count;
}

// The label's cell placed with its top-left corner at (x, y), marked shown and its layer on.
void PlaceLabel(FMainMenu& menu, std::size_t label, std::int32_t x, std::int32_t y)
{
    if (label >= LabelCount)
        return;
    FMenuTextCell& cell = menu.GearScreen.Cells[label];
    cell.SyncBuffer(menu);
    SetRectCorners(cell.A, x, y, cell.Width, LabelHeight);
    menu.GearScreen.Shown[label] = 1;
    menu.ShowLayer(LabelLayer + label);
}

// Labels 4 and 5 at the main tables' two (x, y) places.
void PlaceFixedLabels(FMainMenu& menu)
{
    for (std::size_t k = 0; k < FixedLabelCount; ++k)
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (menu.MenuData != nullptr)
        {
            const FMenuModuleTables& t = menu.MenuData->MainTables;
            x = t.Word(At::GearLabelPlaces / 4 + 2 * k);
            y = t.Word(At::GearLabelPlaces / 4 + 2 * k + 1);
        }
        PlaceLabel(menu, FixedLabelFirst + k, x, y);
    }
}

// The help label of sub-command `command` beside its cursor point; nothing for an index outside the grid.
void PlaceHelpLabel(FMainMenu& menu, std::int32_t command, bool switchOn)
{
    if (command < 0 || static_cast<std::size_t>(command) >= HelpLabelCount)
        return;
    const auto l = static_cast<std::size_t>(command);
    const std::size_t point = static_cast<std::size_t>(SubCommandCursorBase) + l;
    if (point >= menu.Layout.ChoiceX.size() || point >= menu.Layout.ChoiceY.size())
        return;
    const std::int32_t offset =
        menu.MenuData != nullptr
            ? menu.MenuData->MainTables.Word(At::GearSubCommandX / 4 + l + (switchOn ? SwitchedOnEntries : 0))
            : 0;
    const std::int32_t x = Add32(Add32(offset, menu.Layout.ChoiceX[point]), HelpLabelOffsetX);
    const std::int32_t y = Sub32(menu.Layout.ChoiceY[point], HelpLabelRise);
    PlaceLabel(menu, l, x, y);
}

// The status card's, the value bars' and the status texts' packets cleared and neutral.
void ResetStatusPackets(FStatusScreenGroup& group) noexcept
{
    for (std::vector<FGpuPacket>* list :
         {&group.Portrait, &group.Decorations, &group.Marks, &group.BarLabels})
        InitPrimitives(*list);
    for (std::vector<FGpuPacket>& list : group.Numbers)
        InitPrimitives(list);
    for (std::vector<FGpuPacket>& list : group.BarDigits)
        InitPrimitives(list);
    for (std::vector<FGpuPacket>& list : group.CompareMarks)
        InitPrimitives(list);
    InitPrimitives(std::span<FGpuPacket>(&group.NameStrip, 1));
    InitPrimitives(group.Bars);
    InitPrimitives(group.CompareBars);
    InitPrimitives(std::span<FGpuPacket>(&group.TextNameStrip, 1));
    InitMenuTextCells(group.TextCells);
}

} // namespace

std::int32_t FMainMenu::InitGearScreen()
{
    ResetStatusPackets(StatusScreen);
    InitMenuTextCells(GearScreen.Cells);
    GearScreen.Shown.fill(0);
    // The command runs only with a member that has a gear; without one the screen opens on slot 0.
    std::int32_t first = 0;
    for (std::size_t k = 0; k < DisplaySlotCount; ++k)
        if (SlotHasGear(k) != 0)
        {
            first = static_cast<std::int32_t>(k);
            break;
        }
    DrawSwitchArrows(0, true);
    return first;
}

void FMainMenu::DrawGearTitle(bool on)
{
    std::array<std::uint8_t, LabelCount> numbers{};
    if (MenuData != nullptr)
        for (std::size_t k = 0; k < numbers.size(); ++k)
            numbers[k] = MenuData->MainTables.Byte(At::GearLabelTexts + (on ? SwitchedOnEntries : 0) + k);
    DrawString(GearScreen.Cells, numbers, LabelTextRow);
}

TMenuTask<std::uint8_t> FMainMenu::StartGears()
{
    bool stay = true;
    bool slide = true;
    GridSelected = 0;
    DrawnCommand = NoneDrawn;
    std::int32_t slot = InitGearScreen();
    std::int32_t drawnSlot = FirstDrawnSlot;
    bool switchOn = false;
    const std::int32_t count = SubCommandCount(*this);
    co_await AwaitMenuFrame(*this);

    while (stay)
    {
        if (slot != drawnSlot)
        {
            RefreshGearValues(slot);
            co_await StartShowMemberStatus(slot, true);
            switchOn = IsSwitchOn(*this, slot);
            DrawGearTitle(switchOn);
            PlaceFixedLabels(*this);
            drawnSlot = slot;
            if (slide)
            {
                slide = false;
                StartOpeningZoom();
                co_await StartPanelsSlide(0, 0);
                co_await StartChoiceGrid(GridRow);
            }
        }
        if (GridSelected != DrawnCommand)
        {
            HideLayers(static_cast<std::int32_t>(LabelLayer), static_cast<std::int32_t>(HelpLabelCount));
            PlaceHelpLabel(*this, GridSelected, switchOn);
            DrawChoiceGrid(GridRow);
            DrawnCommand = GridSelected;
        }

        switch (InputCode)
        {
        case MenuInput::Down:
            if (count > 0)
                GridSelected = GridSelected <= 0 || GridSelected > count ? count - 1 : GridSelected - 1;
            break;
        case MenuInput::Up:
            if (count > 0)
                GridSelected = GridSelected >= 0 && GridSelected + 1 < count ? GridSelected + 1 : 0;
            break;
        case MenuInput::R1:
        case MenuInput::L1:
            slot = NextOccupiedSlot(slot, InputCode == MenuInput::L1, true);
            DrawnCommand = NoneDrawn;
            break;
        case MenuInput::Back:
            stay = false;
            break;
        case MenuInput::Confirm:
        {
            // A grid without the chosen entry has nothing to run.
            const std::int32_t command = GridSelected;
            if (command < 0 || command >= count)
            {
                PlaySound(MenuSound::Refused);
                break;
            }
            HideChoices();
            HideLayers(static_cast<std::int32_t>(LabelLayer), static_cast<std::int32_t>(HelpLabelCount));
            for (const std::size_t layer : {ScreenPictureLayer, ScreenRowsLayer, ScreenMarkerLayer,
                                            LabelLayer + FixedLabelFirst, LabelLayer + FixedLabelFirst + 1})
                HideLayer(layer);

            const bool refusedMember = SlotMember(static_cast<std::size_t>(slot)) == RefusedCharacter;
            if (command != SwitchCommand && refusedMember)
            {
                PlaySound(MenuSound::Refused);
            }
            else if (command == PartsCommand)
            {
                HideLayer(GridLayer);
                co_await StartEquip(slot, WithoutSlide, true);
                co_await StartCloseEquip();
                DrawValueBars(FirstCard, false, true);
                DrawStatusTexts(slot, FirstTextKind, false, true);
                ShowLayer(GridLayer);
            }
            else if (command == EtherCommand || command == RepairCommand)
            {
                co_await StartEtherScreen(slot, WithoutZoom,
                                          command == EtherCommand ? GearEtherKind : GearRepairKind);
                co_await StartCloseEtherScreen();
            }
            else if (ArgumentB != 0)
            {
                // A request with its argument B set keeps every switch as it stands.
                PlaySound(MenuSound::Refused);
            }
            else
            {
                switchOn = ToggleGearSwitch(*this, slot, switchOn);
                DrawStatusMarks(slot, true);
            }

            // The screens run here may use the menu's choice fields: the grid comes back on its entry.
            GridSelected = command;
            drawnSlot = RedrawSlot;
            ShowLayer(LabelLayer + FixedLabelFirst);
            ShowLayer(LabelLayer + FixedLabelFirst + 1);
            DrawGearTitle(switchOn);
            for (const std::size_t layer : {ScreenPictureLayer, ScreenRowsLayer, ScreenMarkerLayer})
                ShowLayer(layer);
            PlaceChoiceCursor(command + SubCommandCursorBase);
            ShowLayer(CursorShownLayer);
            DrawnCommand = NoneDrawn;
            DrawSwitchArrows(0, true);
            break;
        }
        default:
            break;
        }
        if (stay)
            co_await AwaitMenuFrame(*this);
    }

    HideLayers(static_cast<std::int32_t>(LabelLayer), static_cast<std::int32_t>(LabelCount));
    HideLayer(CursorDrawnLayer);
    HideLayer(CursorShownLayer);
    co_return 1;
}

} // namespace Varnoth
