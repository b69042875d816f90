// The main Menu object: its construction with every member at its start, its frame step, and the mod
// flag the item and equipment rules are given.

#include "core/menu/MainMenu.h"

#include "core/assets/ModFileMap.h"
#include "core/disc/Iso9660.h"
#include "core/menu/MenuData.h"

namespace Varnoth
{

namespace
{

void InitSprite(FMenuSprite& sprite) noexcept
{
    InitPrimitives(std::span<FGpuPacket>(&sprite.Packet, 1));
    sprite.FrameIndex = 4;
    sprite.TickCounter = 0;
}

void InitPacket(FGpuPacket& packet) noexcept
{
    InitPrimitives(std::span<FGpuPacket>(&packet, 1));
}

void SizeTextImage(FVramImage& image, std::int16_t width, std::int16_t height)
{
    image.X = 0;
    image.Y = 0;
    image.Width = width;
    image.Height = height;
    image.Units.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

} // namespace

FMainMenu::FMainMenu(const FMenuServices& services, const FMenuRequest& request,
                     IMainMenuOptions* optionsScreen)
    : FMenuBase(services, request), OptionsScreen(optionsScreen), Flows(BuiltInMainMenuFlows())
{
    // Every packet of every record starts cleared and neutral; the records' own defaults give the rest
    // (SlotOrder 0, 1, 2, the sprites' frame index 4, the settings copy's defaults, the Save/Load entries
    // empty with the cursor last drawn at 255).
    for (FPartyPanel& panel : PartyPanels)
        InitPacket(panel.NameQuad);
    InitPacket(StatusScreen.NameStrip);
    InitPrimitives(StatusScreen.Bars);
    InitPrimitives(StatusScreen.CompareBars);
    InitMenuTextCells(StatusScreen.TextCells);
    InitPacket(StatusScreen.TextNameStrip);
    InitMenuTextCells(AbilityList.NameCells);
    InitMenuTextCells(AbilityList.ValueCells);
    InitMenuTextCells(AbilityList.PercentCells);
    InitPrimitives(AbilityList.Bars);
    InitMenuTextCells(AbilityList.HeadingCells);
    InitPacket(AbilityList.HeadingHighlight);
    InitPacket(AbilityList.NameStrip);
    InitMenuTextCells(EquipScreen.NameCells);
    InitMenuTextCells(EquipScreen.CountCells);
    InitPacket(EquipScreen.NameStrip);
    InitMenuTextCells(EquipScreen.DescriptionCells);
    InitMenuTextCells(EquipScreen.ListCells);
    InitMenuTextCells(TitleCells);
    for (FMenuSprite& sprite : Sprites)
        InitSprite(sprite);
    InitMenuTextCells(ItemsScreen.NameCells);
    InitMenuTextCells(ItemsScreen.CountCells);
    for (FMenuSprite& sprite : ItemsScreen.Sprites)
        InitSprite(sprite);
    InitMenuTextCells(EtherScreen.NameCells);
    InitMenuTextCells(EtherScreen.CostCells);
    InitMenuTextCells(std::span<FMenuTextCell>(&EtherScreen.ChosenCell, 1));
    InitMenuTextCells(EtherScreen.DescriptionCells);
    InitPacket(EtherScreen.NameStrip);
    InitMenuTextCells(GearScreen.Cells);
    for (FPartyRow& row : PartyRows)
    {
        InitPacket(row.FramePacket);
        InitPacket(row.NamePacket);
    }
    InitMenuTextCells(HeaderCells);
    InitMenuTextCells(CommandCells);
    InitMenuTextCells(SoundChoiceCells);
    InitMenuTextCells(StatusChoiceCells);
    InitMenuTextCells(MessageCells);
    InitMenuTextCells(TwoWayChoiceCells);
    InitMenuTextCells(std::span<FMenuTextCell>(&OptionsDrawing.TitleCell, 1));
    InitMenuTextCells(OptionsDrawing.RowTitleCells);
    InitMenuTextCells(OptionsDrawing.RowValueCells);
    InitMenuTextCells(OptionsDrawing.HelpCells);
    InitMenuTextCells(SaveLoadScreen.Cells);
    if (MenuData != nullptr)
    {
        GearParts = MenuData->GearParts;
        Equipment = MakeEquipmentTables(MenuData->Weapons, MenuData->Accessories);
    }
    // The main Menu's grid cursor takes its positions from entry 7 on.
    GridCursorBase = 7;
    InitLayout();
    SizeTextImage(DescriptionImage, 60, 13);
}

FMainMenu::~FMainMenu() = default;

bool FMainMenu::HasModFlag() const noexcept
{
    if (Services.Disc == nullptr)
        return false;
    const auto modMap = std::dynamic_pointer_cast<const FModFileMap>(Services.Disc->GetModFiles());
    return modMap != nullptr && modMap->GetRebalancedPartyOption() != 0;
}

} // namespace Varnoth
