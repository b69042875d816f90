// The main Menu's modes: the screen's preparation and the party's display slots, the mode dispatcher,
// mode 0's opening and its command list, the slots' name strips, and the close every mode ends with.

#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Varnoth
{

namespace
{

// The modes the main Menu has a screen for.
constexpr std::uint8_t ModeCommandList = 0;
constexpr std::uint8_t ModeFourCommands = 2;
constexpr std::uint8_t ModeDiscSavePrompt = 6;
constexpr std::uint8_t ModeSavePrompt = 16;

// The exit request (state header byte 0) after mode 2's menu.
constexpr std::uint8_t ExitNone = 0;
constexpr std::uint8_t ExitGameLoaded = 2;

constexpr std::uint8_t EmptySlot = 255;
constexpr std::uint8_t NoName = 255;
constexpr std::uint8_t NoGearByte = 255;
constexpr std::uint8_t NoSlotIndex = 255; // a party-order index of none (-1 as a signed byte)
constexpr std::size_t SlotCount = 3;
constexpr std::size_t MemberCount = 16;
constexpr std::uint16_t AvailableMembers = 0x07FF; // characters 0-10
constexpr std::uint8_t FirstGearName = 11;

// The palettes of the message font (32 colours) and of the text planes (16 colours).
constexpr std::uint16_t FontColoursY = 465;
constexpr std::uint16_t TextPlanesY = 448;
constexpr std::uint16_t TextPlaneWhite = 0x7FFF;
constexpr std::uint16_t HeaderDrawMode = 5;

// The command list: the remembered cursor stays below the Options command's entry.
constexpr std::int32_t OptionsEntry = 7;
constexpr std::int32_t GearCommandEntry = 2;
constexpr std::int32_t OptionsCursorIndex = 11;
constexpr std::int32_t CommandTextLayer = 12;
constexpr std::int32_t CommandTextLayers = 8;

// Layers of the choices' cursor and of the choice list.
constexpr std::size_t CursorDrawnLayer = 3;
constexpr std::size_t CursorShownLayer = 4;
constexpr std::size_t ListLayer = 9;
constexpr std::size_t MoneyLayer = 5;
constexpr std::size_t PlayTimeLayer = 6;

constexpr std::uint32_t OpeningSound = 94;

// The name strips: 40 units by 13 rows placed right of x 384.
constexpr std::int32_t NameStripBaseX = 384;
constexpr std::int32_t GearStripPlace = 6;

// The error of a mode the main Menu has no screen for (yet).
std::string ModeNotBuiltText(std::uint8_t mode)
{
    return "the Menu's mode " + std::to_string(unsigned{mode}) + " is not built yet";
}

// A palette row of `width` units at (0, y).
FVramImage MakePaletteRow(std::uint16_t y, std::int16_t width)
{
    FVramImage image;
    image.X = 0;
    image.Y = y;
    image.Width = width;
    image.Height = 1;
    image.Units.assign(static_cast<std::size_t>(width), 0);
    return image;
}

// The index of mode 0's last command, -1 for an empty list.
std::int32_t LastCommand(const FMainMenu& menu) noexcept
{
    return static_cast<std::int32_t>(std::min<std::size_t>(menu.CommandList.size(), 0x7FFF)) - 1;
}

// The command cursor comes from the state header, which a save or a save state brings: a value that names
// no entry of the list starts on the first one.
void KeepCommandCursorInList(FMainMenu& menu) noexcept
{
    const std::int32_t last = LastCommand(menu);
    if (menu.ChosenCommand < 0 || menu.ChosenCommand > last)
        menu.ChosenCommand = 0;
}

} // namespace

FMenuTask FMainMenu::Start()
{
    return RunModes();
}

FMenuTask FMainMenu::RunModes()
{
    PrepareMenu();
    DrawingOn = true;
    SoundOn = true;

    FGameRecord* record = Services.GameState;
    switch (Kind)
    {
    case ModeCommandList:
        co_await StartModeZeroOpening();
        co_await StartCommandList();
        // A game loaded from the other disc needs that disc.
        if (GameLoaded != 0 && record != nullptr &&
            Services.DiscNumber != std::int32_t{GetStateByte6617(record->State)} + 1 && Flows.DiscCheck)
            co_await Flows.DiscCheck(*this);
        break;
    case ModeFourCommands:
    {
        if (!Flows.ModeTwoMenu)
        {
            co_await SetError(ModeNotBuiltText(Kind));
            break;
        }
        if (record != nullptr)
            SetResumeKind(record->State, ExitNone);
        co_await Flows.ModeTwoMenu(*this);
        HideLayer(CursorDrawnLayer);
        HideLayer(CursorShownLayer);
        HideLayer(ListLayer);
        const std::uint8_t exit = record != nullptr ? GetResumeKind(record->State) : ExitNone;
        if (exit == ExitNone)
        {
            if (Flows.DiscChange)
                co_await Flows.DiscChange(*this, 0, 0);
        }
        else if (exit == ExitGameLoaded)
        {
            if (Flows.DiscCheck)
                co_await Flows.DiscCheck(*this);
        }
        break;
    }
    case ModeDiscSavePrompt:
        if (!Flows.DiscSavePrompt)
        {
            co_await SetError(ModeNotBuiltText(Kind));
            break;
        }
        co_await Flows.DiscSavePrompt(*this);
        break;
    case ModeSavePrompt:
        if (!Flows.SavePrompt)
        {
            co_await SetError(ModeNotBuiltText(Kind));
            break;
        }
        co_await Flows.SavePrompt(*this);
        break;
    default:
        co_await SetError(ModeNotBuiltText(Kind));
        break;
    }

    if (Flows.NeedsDisc2Choice && Flows.NeedsDisc2Choice(*this) && Flows.Disc2Choice)
        co_await Flows.Disc2Choice(*this);

    co_await RunClose();
}

void FMainMenu::PrepareMenu()
{
    SetUpPartySlots();
    if (Flows.InitSaveLoad)
        Flows.InitSaveLoad(*this);
    BufferIndex = 0;

    FVramImage fontColours = MakePaletteRow(FontColoursY, 32);
    if (MenuData != nullptr)
        std::copy(MenuData->FontColours.begin(), MenuData->FontColours.end(), fontColours.Units.begin());
    UploadImage(fontColours, MenuImageTag::TextLines);

    DrawString(HeaderCells, Layout.HeaderTexts, 0);

    // The first menu program shows the text planes in the font's own colours; the other in plain white.
    FVramImage textPlanes = MakePaletteRow(TextPlanesY, 16);
    if (MenuData != nullptr && MenuData->IsMenuProgramA)
        std::copy_n(MenuData->FontColours.begin(), textPlanes.Units.size(), textPlanes.Units.begin());
    else
        textPlanes.Units[1] = TextPlaneWhite;
    UploadImage(textPlanes, MenuImageTag::TextLines);

    HideChoices();
    InitFadeQuads();
    HeaderPacket = MakeDrawModePacket(HeaderDrawMode);
}

void FMainMenu::SetUpPartySlots()
{
    FGameRecord* record = Services.GameState;
    if (Kind != 0 || ArgumentA != 0)
        ChosenCommand = 1;
    else
        ChosenCommand = record != nullptr ? GetHeaderByte(record->State) : 0;
    if (Kind == ModeCommandList)
        KeepCommandCursorInList(*this);
    DrawnCommand = 255;
    FilledSlotCount = 0;
    // Counted afresh with the slots, like the filled ones (the set-up may run again after a change).
    GearSlotCount = 0;

    const std::uint16_t mask =
        record != nullptr ? static_cast<std::uint16_t>(GetMemberMaskA(record->State) &
                                                       GetMemberMaskB(record->State) & AvailableMembers)
                          : std::uint16_t{0};
    for (std::size_t i = 0; i < MemberCount; ++i)
        MemberAvailable[i] = static_cast<std::uint8_t>((mask >> i) & 1u);

    const FPartyOrder::FSlots slots = record != nullptr
                                          ? GetPartySlots(record->State)
                                          : FPartyOrder::FSlots{EmptySlot, EmptySlot, EmptySlot};
    const FPartyOrder storedOrder =
        record != nullptr && Services.PartyOrderOption != 0 ? record->PartyOrder : FPartyOrder{};
    const FPartyOrder::FSlots order = storedOrder.SlotOrder(slots);

    for (std::size_t k = 0; k < SlotCount; ++k)
    {
        SlotOrder[k] = order[k];
        SlotHasGear(k) = 0;
        SlotMember(k) = EmptySlot;
        if (order[k] == NoSlotIndex || order[k] >= SlotCount)
            continue;
        const std::uint8_t e = slots[order[k]];
        if (e >= MemberCount || MemberAvailable[e] == 0)
            continue;
        SlotMember(k) = e;
        ++FilledSlotCount;
        const std::optional<std::uint8_t> gear =
            record != nullptr ? GetCharacterByte(record->State, e) : std::nullopt;
        if (gear && *gear != NoGearByte)
        {
            SlotHasGear(k) = 1;
            ++GearSlotCount;
        }
    }

    for (std::size_t k = 0; k < SlotCount; ++k)
        if (SlotMember(k) != EmptySlot)
        {
            ChosenSlot = static_cast<std::int32_t>(k);
            break;
        }

    SubmitBackdrop();
    for (std::size_t k = 0; k < SlotCount; ++k)
        if (SlotMember(k) != EmptySlot)
            LoadFaceImage(static_cast<std::uint32_t>(k), SlotMember(k));
}

FMenuTask FMainMenu::StartModeZeroOpening()
{
    ResetWindowsZeroAndOne();
    PlaySound(OpeningSound);
    DrawSlotNames();
    co_await StartChoiceList(CommandList);
    co_await StartPanelsSlide(1, 0);
    ShowPlayTimeWindow();
}

FMenuTask FMainMenu::StartCommandList()
{
    const std::int32_t last = LastCommand(*this);
    KeepCommandCursorInList(*this);
    std::uint8_t stay = 1;
    co_await AwaitMenuFrame(*this);
    for (;;)
    {
        switch (InputCode)
        {
        case MenuInput::Down:
            // With no entry there is nowhere to move.
            if (last >= 0)
                ChosenCommand = ChosenCommand <= 0 ? last : ChosenCommand - 1;
            break;
        case MenuInput::Up:
            if (last >= 0)
                ChosenCommand = ChosenCommand >= last ? 0 : ChosenCommand + 1;
            break;
        case MenuInput::Confirm:
            // The gear command needs a shown member with a gear; an empty list has nothing to confirm.
            if (last < 0 || (ChosenCommand == GearCommandEntry && GearSlotCount == 0))
            {
                PlaySound(MenuSound::Refused);
                break;
            }
            ListLayers.Dimmed = true;
            HideChoices();
            HideLayers(CommandTextLayer, CommandTextLayers);
            stay = co_await StartRunCommands(0);
            break;
        case MenuInput::Back:
            stay = 0;
            break;
        case MenuInput::Right:
            if (Services.PartyOrderOption != 0 && Flows.CanReorderParty && Flows.CanReorderParty(*this) &&
                Flows.PartyOrder)
            {
                co_await Flows.PartyOrder(*this);
                DrawnCommand = 255;
            }
            break;
        default:
            break;
        }

        if (ChosenCommand != DrawnCommand)
        {
            if (ChosenCommand != OptionsEntry)
            {
                DrawChoiceList(CommandList, ChosenCommand, -1);
                PlaceHighlightBar(CommandCells, Layout.CommandHighlightX, CommandTextLayer, CommandTextLayers,
                                  ChosenCommand, 0);
            }
            else
            {
                DrawChoiceList(CommandList, OptionsEntry, OptionsCursorIndex);
                HideLayers(CommandTextLayer, CommandTextLayers);
            }
            DrawnCommand = ChosenCommand;
        }

        if (stay == 0)
            co_return;
        co_await AwaitMenuFrame(*this);
    }
}

FMenuTask FMainMenu::RunClose()
{
    if (Kind == ModeCommandList)
    {
        HideChoices();
        if (GameLoaded == 0)
            co_await StartPanelsSlide(0, 0);
        HideLayer(MoneyLayer);
        HideLayer(PlayTimeLayer);
        if (ArgumentA == 0 && ChosenCommand >= 0 && ChosenCommand < OptionsEntry &&
            Services.GameState != nullptr)
            SetHeaderByte(Services.GameState->State, static_cast<std::uint8_t>(ChosenCommand));
    }

    co_await AwaitMenuFrame(*this);
    co_await AwaitMenuFrame(*this);
    DrawingOn = false;
    co_await AwaitMenuFrame(*this);
    // The primitives are double-buffered: the menu ends on an even frame.
    while (BufferIndex == 1)
        co_await AwaitMenuFrame(*this);
}

void FMainMenu::DrawSlotNames()
{
    for (std::size_t k = 0; k < SlotCount; ++k)
    {
        const std::uint8_t member = SlotMember(k);
        if (member == EmptySlot)
            continue;
        const auto place = static_cast<std::int32_t>(2 * k);
        DrawNameStrip(member, place);
        // Gears 0-19 have names (11-30); a gear byte past them names nothing of its own.
        const std::uint8_t gear = GetCharacterGear(member);
        DrawNameStrip(gear != MenuNoGear ? static_cast<std::uint8_t>(gear + FirstGearName) : NoName,
                      place + GearStripPlace);
    }
}

void FMainMenu::DrawNameStrip(std::uint8_t name, std::int32_t place)
{
    // Places name the nine strips, two to an entry of the strip tables.
    if (place < 0 || static_cast<std::size_t>(place / 2) >= Layout.NameStripX.size())
        return;
    const auto entry = static_cast<std::size_t>(place / 2);

    std::fill(MiddleTextImage.Units.begin(), MiddleTextImage.Units.end(), std::uint16_t{0});
    if (name != NoName)
    {
        // Each strip holds a pair of names, the even one in plane 0 and the odd one in plane 1.
        DrawMessageText(MiddleLayout, MiddleTextImage, GetNameRecord(name & 0xFEu), 0);
        DrawMessageText(MiddleLayout, MiddleTextImage, GetNameRecord(name | 0x01u), 1);
    }
    MiddleTextImage.X = static_cast<std::uint16_t>(
        NameStripBaseX + std::int32_t{static_cast<std::int16_t>(Layout.NameStripX[entry])});
    MiddleTextImage.Y = static_cast<std::uint16_t>(static_cast<std::int16_t>(Layout.NameStripY[entry]));
    UploadImage(MiddleTextImage, MenuImageTag::TextLines);
}

void FMainMenu::ResetWindowsZeroAndOne()
{
    ResetWindow(0);
    ResetWindow(1);
}

} // namespace Varnoth
