// The main Menu's command dispatcher: the chosen entry turned into a command, the command's screen run
// and awaited, the main Menu's picture brought back, the command's tidy-up, and the sound-mode choice
// that command 7 shows without the Options pages.

#include "core/menu/MainMenu.h"

#include "core/kernel/ProgramRequest.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace Varnoth
{

namespace
{

// The commands: 0 leaves the menu, 1-9 run a screen, 10 calls the services' hook.
constexpr std::int32_t LeaveCommand = 0;
constexpr std::int32_t SaveLoadCommand = 1;
constexpr std::int32_t GearCommand = 2;
constexpr std::int32_t EtherCommand = 3;
constexpr std::int32_t ItemsCommand = 4;
constexpr std::int32_t EquipCommand = 5;
constexpr std::int32_t StatusCommand = 6;
constexpr std::int32_t OptionsCommand = 7;
constexpr std::int32_t LoadCommand = 8;
constexpr std::int32_t NewGamePlusCommand = 9;
constexpr std::int32_t HookCommand = 10;
constexpr std::uint32_t LastCommand = 10;

// What the New Game+ screen ends with.
constexpr std::uint8_t NewGamePlusStarted = 0;
constexpr std::uint8_t NewGamePlusQuit = 1;

// The main Menu's modes that lay their command strip out again after a command.
constexpr std::uint8_t CommandStripMode = 0;
constexpr std::uint8_t ModeTwoMenuMode = 2;

// The exit request (header byte 0) once a game was loaded: the game goes on from the loaded state.
constexpr std::uint8_t ExitToLoadedGame = 2;

// The Options pages come first in the Options command's set of screens.
constexpr std::uint8_t OptionsFirstPage = 0;

// The command strip's names of mode 2 and the sound choices lie from text row 4 of the small image.
constexpr std::int32_t CommandTextRow = 4;
constexpr std::int32_t SoundChoiceTextRow = 4;

// Layers: the command list's cursor (drawn and shown), its grid, the member-switch arrows, the gear and
// Ether screens' pictures, the status screen's panels and the sound choice's highlight bars.
constexpr std::size_t CursorDrawnLayer = 3;
constexpr std::size_t CursorShownLayer = 4;
constexpr std::size_t ScreenPictureLayer = 7;
constexpr std::size_t ScreenRowsLayer = 8;
constexpr std::size_t GridLayer = 10;
constexpr std::size_t ScreenMarkerLayer = 75;
constexpr std::size_t SwitchArrowsLayer = 83;
constexpr std::size_t SwitchArrowsShownLayer = 103;
constexpr std::int32_t StatusPanelsLayer = 20;
constexpr std::int32_t StatusPanelsLayers = 6;
constexpr std::int32_t SoundBarLayer = 92;
// The console's bar cleared six layers from 92, but layers 96-98 hold the display slots' has-a-gear
// bytes: the bar clears only the four layers of its four cells.
constexpr std::int32_t SoundBarLayers = 4;
constexpr std::int32_t SoundBarShownLayers = 4;
constexpr std::int32_t SoundChoiceCursorBase = 7;

// The choice list's entry that no help text was drawn for: the list draws it again.
constexpr std::int32_t NoneDrawn = 255;

// The sound choices' output modes, in the order of the grid: choice k stands for mode
// SoundChoiceModes[k], and a mode m starts on the choice SoundChoiceModes[(m & 3) % 3].
constexpr std::array<std::uint8_t, 3> SoundChoiceModes{0, 2, 1};
// The output mode a menu without a sound service starts from.
constexpr std::uint8_t ModeWithoutSound = 1;

// The text of a command the menu has no screen for yet.
std::string CommandNotBuiltText(std::int32_t command)
{
    return "the Menu's command " + std::to_string(command) + " is not built yet";
}

// The menu closes and the game goes on from the state just loaded.
void RequestLoadedGameExit(FMainMenu& menu) noexcept
{
    if (menu.Services.GameState != nullptr)
        SetResumeKind(menu.Services.GameState->State, ExitToLoadedGame);
}

// A battle the field had asked for is not started in the game New Game+ replaces.
void ClearPendingBattle(FMainMenu& menu) noexcept
{
    if (menu.Services.ProgramRequest != nullptr)
        menu.Services.ProgramRequest->PendingBattleSet = 0;
}

// The sum of the list's entry, the dispatcher's offset and `less` taken away, wrapping as the console's
// sums did.
std::int32_t CommandNumber(std::int32_t chosen, std::int32_t offset, std::uint32_t less = 0) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(chosen) + static_cast<std::uint32_t>(offset) -
                                     less);
}

} // namespace

const FMainMenuFlows& BuiltInMainMenuFlows()
{
    // Each screen's flow comes with the screen.
    static const FMainMenuFlows flows = []
    {
        FMainMenuFlows built;
        built.Commands[static_cast<std::size_t>(GearCommand)] = [](FMainMenu& menu)
        { return menu.StartGears(); };
        built.Commands[static_cast<std::size_t>(EtherCommand)] = [](FMainMenu& menu)
        { return menu.StartEtherScreen(menu.ChosenSlot, 1, 0); };
        built.Commands[static_cast<std::size_t>(EquipCommand)] = [](FMainMenu& menu)
        { return menu.StartEquipCommand(menu.ChosenSlot); };
        built.Commands[static_cast<std::size_t>(StatusCommand)] = [](FMainMenu& menu)
        { return menu.StartStatusScreen(); };
        built.EtherClosing = [](FMainMenu& menu) { return menu.StartCloseEtherScreen(); };
        built.EquipClosing = [](FMainMenu& menu) { return menu.StartCloseEquip(); };
        return built;
    }();
    return flows;
}

TMenuTask<std::uint8_t> FMainMenu::StartRunCommands(std::int32_t offset)
{
    // Stay: the main Menu stays open (the result); Back: the command's screen was left with the main
    // Menu to be shown again.
    std::uint8_t stay = 1;
    std::uint8_t back = 1;
    InCommand = 1;

    const std::int32_t command = CommandNumber(ChosenCommand, offset);
    if (static_cast<std::uint32_t>(command) > LastCommand)
    {
        co_await SetError(CommandNotBuiltText(command));
        co_return 0;
    }

    if (command == LeaveCommand)
    {
        back = 0;
        stay = 0;
    }
    else if (command == HookCommand)
    {
        // The hook runs within this frame; a menu whose services hold none just comes back.
        if (Services.Hook)
            Services.Hook();
        back = 0;
    }
    else if (command == OptionsCommand)
    {
        if (OptionsScreen != nullptr && Services.OptionsService != nullptr)
            back = co_await OptionsScreen->StartOptions(*this, OptionsFirstPage);
        else
            back = co_await RunSoundModeChoice();
        if (GameLoaded != 0)
        {
            RequestLoadedGameExit(*this);
            stay = 0;
        }
        // The Options pages may end the menu and let the game go on at once.
        if (LeaveToGame != 0)
            stay = 0;
    }
    else
    {
        const auto index = static_cast<std::size_t>(command);
        if (!Flows.Commands[index])
        {
            co_await SetError(CommandNotBuiltText(command));
            co_return 0;
        }
        const std::uint8_t result = co_await Flows.Commands[index](*this);
        if (command == SaveLoadCommand)
        {
            back = result;
            if (GameLoaded != 0)
            {
                RequestLoadedGameExit(*this);
                stay = 0;
            }
        }
        else if (command == EtherCommand)
        {
            // The Ether screen always comes back to the main Menu.
            back = 1;
        }
        else if (command == LoadCommand)
        {
            if (result != 0)
            {
                RequestLoadedGameExit(*this);
                stay = 0;
            }
        }
        else if (command == NewGamePlusCommand)
        {
            if (result == NewGamePlusQuit)
            {
                ClearPendingBattle(*this);
                back = 0;
                stay = 0;
            }
            else if (result == NewGamePlusStarted)
            {
                if (!Flows.ApplyNewGamePlus)
                {
                    co_await SetError(CommandNotBuiltText(command));
                    co_return 0;
                }
                FOptionalError error = Flows.ApplyNewGamePlus(*this);
                if (error)
                {
                    co_await SetError(error->What());
                    co_return 0;
                }
                ClearPendingBattle(*this);
                back = 0;
                stay = 0;
            }
            // Any other answer (2: the player went back) leaves the main Menu as it was.
        }
        else
        {
            back = result;
        }
    }

    // The main Menu's picture back.
    SaveLoadScreen.State = 0;
    if (back != 0)
    {
        StartClosingZoom();
        if (Kind == CommandStripMode && stay != 0)
            co_await StartPanelsSlide(1, 0);
        else if (Kind == ModeTwoMenuMode)
            DrawString(CommandCells, Layout.ModeTwoTexts, CommandTextRow);
    }
    co_await StartFinishCommand(offset);
    if (IsLayerShown(SwitchArrowsShownLayer))
    {
        HideLayer(SwitchArrowsLayer);
        HideLayer(SwitchArrowsShownLayer);
    }
    ShowLayer(CursorDrawnLayer);
    ShowLayer(CursorShownLayer);
    DrawnCommand = NoneDrawn;
    HideLayer(GridLayer);
    ResetAllowed = true;
    co_return stay;
}

FMenuTask FMainMenu::StartFinishCommand(std::int32_t offset)
{
    // Read once at the start: a screen that changed ChosenCommand and put it back is harmless.
    const std::int32_t x = CommandNumber(ChosenCommand, offset, 1);
    switch (x)
    {
    case SaveLoadCommand - 1:
    case LoadCommand - 1:
        if (Flows.ResetSaveLoad)
            Flows.ResetSaveLoad(*this);
        break;
    case GearCommand - 1:
        HideLayer(ScreenPictureLayer);
        HideLayer(ScreenRowsLayer);
        HideLayer(ScreenMarkerLayer);
        break;
    case EtherCommand - 1:
        if (Flows.EtherClosing)
            co_await Flows.EtherClosing(*this);
        break;
    case ItemsCommand - 1:
        if (Flows.ItemsClosing)
            Flows.ItemsClosing(*this);
        break;
    case EquipCommand - 1:
        if (Flows.EquipClosing)
            co_await Flows.EquipClosing(*this);
        HideLayer(ScreenRowsLayer);
        HideLayer(ScreenMarkerLayer);
        co_await AwaitMenuFrame(*this);
        break;
    case StatusCommand - 1:
        HideLayer(ScreenPictureLayer);
        HideLayer(ScreenRowsLayer);
        HideLayer(ScreenMarkerLayer);
        HideLayers(StatusPanelsLayer, StatusPanelsLayers);
        break;
    default:
        break;
    }
}

TMenuTask<std::uint8_t> FMainMenu::RunSoundModeChoice()
{
    std::uint8_t stay = 1;
    std::uint8_t chosen = 0;
    co_await AwaitMenuFrame(*this);

    DrawString(SoundChoiceCells, Layout.SoundChoiceTexts, SoundChoiceTextRow);
    co_await StartChoiceGrid(0);
    DrawnCommand = NoneDrawn;
    const std::uint8_t mode =
        Services.SoundService != nullptr ? Services.SoundService->GetOutputMode() : ModeWithoutSound;
    GridSelected = SoundChoiceModes[(mode & 3u) % SoundChoiceModes.size()];
    // The choices are the entries the grid drew, at most one for each output mode; with none drawn the
    // choice stays on 0 and confirming changes nothing.
    const std::int32_t count =
        std::clamp<std::int32_t>(GridColumns, 0, static_cast<std::int32_t>(SoundChoiceModes.size()));
    if (GridSelected >= count)
        GridSelected = 0;

    for (;;)
    {
        if (GridSelected != DrawnCommand)
        {
            PlaceHighlightBar(SoundChoiceCells, Layout.SoundChoiceHighlightX, SoundBarLayer, SoundBarLayers,
                              GridSelected, SoundChoiceCursorBase);
            DrawChoiceGrid(0);
            DrawnCommand = GridSelected;
        }
        switch (InputCode)
        {
        case MenuInput::Down:
            if (count > 0)
                GridSelected = (GridSelected == 0 ? count : GridSelected) - 1;
            break;
        case MenuInput::Up:
            if (count > 0)
                GridSelected = GridSelected + 1 < count ? GridSelected + 1 : 0;
            break;
        case MenuInput::Confirm:
            chosen = 1;
            stay = 0;
            break;
        case MenuInput::Back:
            stay = 0;
            break;
        default:
            break;
        }
        if (stay == 0)
            break;
        co_await AwaitMenuFrame(*this);
    }

    if (chosen != 0 && Services.SoundService != nullptr && GridSelected >= 0 && GridSelected < count)
        Services.SoundService->SetOutputMode(SoundChoiceModes[static_cast<std::size_t>(GridSelected)]);
    HideLayers(SoundBarLayer, SoundBarShownLayers);
    HideLayer(CursorDrawnLayer);
    HideLayer(CursorShownLayer);
    co_return 1;
}

} // namespace Varnoth
