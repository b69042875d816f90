// The main Menu's frame step: the pad and the reset combination, the frame's counters and its random
// draw, the play time split into digits, the mode's drawing in its order, the fade and the draw list
// handed to the shell; the play-time window.

#include "core/base/ConsoleMath.h"
#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRandom.h"
#include "core/state/GameRecord.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

namespace
{

constexpr std::int32_t Scale = 4096;

// Frames of play time (60 a second) in each place of the split.
constexpr std::uint32_t FramesPerHundredHours = 21600000;
constexpr std::uint32_t FramesPerTenHours = 2160000;
constexpr std::uint32_t FramesPerHour = 216000;
constexpr std::uint32_t FramesPerTenMinutes = 36000;
constexpr std::uint32_t FramesPerMinute = 3600;
constexpr std::uint32_t FramesPerTenSeconds = 600;
constexpr std::uint32_t FramesPerSecond = 60;
// The digits have three places of hours: from 1,000 hours on the clock stands at 999:59:59.
constexpr std::uint32_t FramesPerThousandHours = 216000000;
constexpr std::uint32_t LongestPlayTime = FramesPerThousandHours - FramesPerSecond;

// The play-time window: window 1 at (204, 198), 80 x 16, the digits from (208, 202).
constexpr std::int16_t PlayTimeWindowX = 204;
constexpr std::int16_t PlayTimeWindowY = 198;
constexpr std::int16_t PlayTimeWindowWidth = 80;
constexpr std::int16_t PlayTimeWindowHeight = 16;
constexpr std::int32_t PlayTimeX = 208;
constexpr std::int32_t PlayTimeY = 202;
constexpr std::size_t PlayTimeDigitCount = 7;
// The digits' x offsets in list order (hundreds of hours to seconds), then the two separators'.
constexpr std::array<std::int32_t, 9> PlayTimeOffsets{0, 8, 16, 32, 40, 56, 64, 24, 48};
constexpr std::int32_t SeparatorFrame = 238;

// Layers the tick reads.
constexpr std::size_t MoneyLayer = 5;
constexpr std::size_t PlayTimeLayer = 6;
constexpr std::size_t ListLayer = 9;
constexpr std::size_t GridLayer = 10;
constexpr std::size_t MarkerListsLayer = 47;
constexpr std::size_t HeaderCellsLayer = 52;
constexpr std::size_t CommandCellsLayer = 12;
constexpr std::size_t StatusChoiceLayer = 23; // cells 3-5
constexpr std::size_t StatusChoiceFirstCell = 3;
constexpr std::size_t StatusChoiceCellCount = 3;
constexpr std::size_t GearCellsLayer = 84;
constexpr std::size_t SoundChoiceLayer = 92;
constexpr std::size_t TitleCellsLayer = 56;
constexpr std::size_t EquipListLayer = 64;
constexpr std::size_t AbilityHeadingLayer = 78;
constexpr std::size_t PageDotsLayer = 104;
constexpr std::int32_t PageDotsCount = 8;

// The modes that draw.
constexpr std::uint8_t ModeZero = 0;
constexpr std::uint8_t ModeTwo = 2;
constexpr std::uint8_t DiscSaveMode = 6;
constexpr std::uint8_t SaveMode = 16;

} // namespace

FPlayTimeDigits SplitPlayTime(std::uint32_t count) noexcept
{
    if (count >= FramesPerThousandHours)
        count = LongestPlayTime;
    FPlayTimeDigits out;
    out.Digits[0] = static_cast<std::int32_t>(count / FramesPerHundredHours);
    out.Digits[1] = static_cast<std::int32_t>(count % FramesPerHundredHours / FramesPerTenHours);
    out.Digits[2] = static_cast<std::int32_t>(count % FramesPerTenHours / FramesPerHour);
    out.Digits[3] = static_cast<std::int32_t>(count % FramesPerHour / FramesPerTenMinutes);
    out.Digits[4] = static_cast<std::int32_t>(count % FramesPerTenMinutes / FramesPerMinute);
    out.Digits[5] = static_cast<std::int32_t>(count % FramesPerMinute / FramesPerTenSeconds);
    out.Digits[6] = static_cast<std::int32_t>(count % FramesPerTenSeconds / FramesPerSecond);
    return out;
}

void FMainMenu::Tick()
{
    ReadPadEvents(MainMenuInputMasks());
    if (ResetAllowed && HeldButtons == MenuResetButtons)
    {
        Result = 1;
        return;
    }
    BufferIndex ^= 1;
    // The game's random sequence advances once for every menu frame.
    if (Services.RandomSeed != nullptr)
        static_cast<void>(RandomBetween(*Services.RandomSeed, 0, 255));
    StepZoom();
    Cameras[0] = InitMenuCamera(ZoomCamera);
    TickCount = Add32(TickCount, 1);

    const std::uint32_t playTime =
        Services.GameState != nullptr ? static_cast<std::uint32_t>(Services.GameState->TickCounter) : 0u;
    PlayTimeDigits = SplitPlayTime(playTime).Digits;
    if (IsLayerShown(PlayTimeLayer))
        DrawPlayTime(PlayTimeX, PlayTimeY);

    if (DrawingOn)
    {
        if (Kind == ModeZero)
            DrawModeZero();
        else if (Kind == ModeTwo)
            DrawModeTwo();
        else if ((Kind == DiscSaveMode || Kind == SaveMode) && Flows.PromptTick)
            Flows.PromptTick(*this);
    }
    SubmitFadeQuads();
    DrawList.Packets.clear();
    FlushDrawLists();
    DrawList.Camera = ZoomCamera;

    DrawList.PageDots.Shown = IsLayerShown(PageDotsLayer) && SaveLoadScreen.Shown != 0;
    DrawList.PageDots.Current = SaveLoadScreen.FirstCard;
    DrawList.PageDots.Count = PageDotsCount;
    if (OptionsDrawing.TextRowsShown)
        DrawList.TextRows = OptionsDrawing.TextRows;
    else
        DrawList.TextRows.clear();
    // The shell takes 0 for "no frame yet", so the count skips it when it wraps.
    if (++DrawList.FrameNumber == 0)
        DrawList.FrameNumber = 1;

    if (Flows.LoadCardLists)
        Flows.LoadCardLists(*this);
}

void FMainMenu::DrawPlayTime(std::int32_t x, std::int32_t y)
{
    for (std::vector<FGpuPacket>& list : PlayTimeLists)
        list.clear();
    if (MenuData == nullptr)
        return;
    for (std::size_t k = 0; k < PlayTimeLists.size(); ++k)
    {
        const std::int32_t frame = k < PlayTimeDigitCount ? PlayTimeDigits[k] : SeparatorFrame;
        MenuData->Sheet.DrawFrame(frame, Add32(x, PlayTimeOffsets[k]), y, Scale, PlayTimeLists[k]);
    }
}

void FMainMenu::ShowPlayTimeWindow()
{
    OpenWindow(1, PlayTimeWindowX, PlayTimeWindowY, PlayTimeWindowWidth, PlayTimeWindowHeight, false, false,
               static_cast<std::int32_t>(MenuGeneralSlot), false);
    DrawPlayTime(PlayTimeX, PlayTimeY);
    ShowLayer(PlayTimeLayer);
}

void FMainMenu::DrawModeZero()
{
    AnimateWindows();
    SubmitScreenCells();
    SubmitMarkerLists();
    SubmitCommonQuads();
    QueueSaveLoadLayers();
    SubmitSaveSlotQuads();
    SubmitPartyPanels();
    SubmitStatusCard();
    SubmitValueBars();
    SubmitStatusTexts();
    if (IsLayerShown(MoneyLayer))
    {
        QueuePrimitives(MoneyDigits);
        if (!MoneySign.empty())
            AppendPrimitive(MenuGeneralSlot, MoneySign.front());
    }
    if (IsLayerShown(PlayTimeLayer))
    {
        // A digit is one part; the separators are queued whole.
        for (std::size_t k = 0; k < PlayTimeDigitCount; ++k)
            if (!PlayTimeLists[k].empty())
                AppendPrimitive(MenuGeneralSlot, PlayTimeLists[k].front());
        QueuePrimitives(PlayTimeLists[PlayTimeDigitCount]);
        QueuePrimitives(PlayTimeLists[PlayTimeDigitCount + 1]);
    }
    SubmitPartyRows();
    SubmitAnimatedSprites();
    SubmitItemsScreen();
    SubmitOptionsPrimitives();
    SubmitEtherScreen();
    SubmitEquipScreen();
    SubmitAbilityProgress();
    SubmitMarker();
    SubmitSwitchArrows();
    SubmitWindows();
    if (IsLayerShown(ListLayer))
        SubmitChoiceLayers(ListLayers, true);
    if (IsLayerShown(GridLayer))
        SubmitChoiceLayers(GridLayers, false);
}

void FMainMenu::DrawModeTwo()
{
    AnimateWindows();
    SubmitScreenCells();
    SubmitMarkerLists();
    SubmitCommonQuads();
    QueueSaveLoadLayers();
    SubmitSaveSlotQuads();
    SubmitAnimatedSprites();
    SubmitOptionsPrimitives();
    SubmitMarker();
    if (IsLayerShown(ListLayer))
        SubmitChoiceLayers(ListLayers, true);
    if (IsLayerShown(GridLayer))
        SubmitChoiceLayers(GridLayers, false);
    SubmitWindows();
}

void FMainMenu::SubmitScreenCells()
{
    // Cells drawn where they stand on the screen, and cells whose 3-D corners go through the zoom camera.
    const auto asIs = [this](std::span<FMenuTextCell> cells, std::size_t firstLayer)
    {
        for (std::size_t k = 0; k < cells.size(); ++k)
            if (IsLayerShown(firstLayer + k))
                AppendPrimitive(MenuGeneralSlot, cells[k].A);
    };
    const auto projected = [this](std::span<FMenuTextCell> cells, std::size_t firstLayer)
    {
        for (std::size_t k = 0; k < cells.size(); ++k)
            if (IsLayerShown(firstLayer + k))
                SubmitProjectedQuad(cells[k].A, true, MenuGeneralSlot);
    };
    const auto projectedAll = [this](std::span<FMenuTextCell> cells)
    {
        for (FMenuTextCell& cell : cells)
            SubmitProjectedQuad(cell.A, true, MenuGeneralSlot);
    };

    asIs(HeaderCells, HeaderCellsLayer);
    projected(std::span<FMenuTextCell>(StatusChoiceCells).first(StatusChoiceCellCount),
              StatusChoiceLayer - StatusChoiceCellCount);
    projected(
        std::span<FMenuTextCell>(StatusChoiceCells).subspan(StatusChoiceFirstCell, StatusChoiceCellCount),
        StatusChoiceLayer);
    for (std::size_t k = 0; k < GearScreen.Cells.size(); ++k)
        if (IsLayerShown(GearCellsLayer + k) && GearScreen.Shown[k] != 0)
            SubmitProjectedQuad(GearScreen.Cells[k].A, true, MenuGeneralSlot);
    asIs(SoundChoiceCells, SoundChoiceLayer);
    // The command names' highlight bar (placed on the screen by PlaceHighlightBar, like the sound
    // choice's): the table of the console's drawing leaves these layers out, so the chosen command's name
    // would never show.
    asIs(CommandCells, CommandCellsLayer);
    projected(TitleCells, TitleCellsLayer);
    projected(EquipScreen.ListCells, EquipListLayer);
    asIs(std::span<FMenuTextCell>(AbilityList.HeadingCells).first(1), AbilityHeadingLayer);
    if (MessageShown != 0)
        projectedAll(MessageCells);
    if (TwoWayChoiceShown != 0)
        projectedAll(TwoWayChoiceCells);
}

void FMainMenu::SubmitMarkerLists()
{
    if (!IsLayerShown(MarkerListsLayer))
        return;
    for (std::size_t k = 0; k < MarkerLists.size(); ++k)
        if (MarkerShown[k] != 0 && !MarkerLists[k].empty())
            AppendPrimitive(MenuGeneralSlot, MarkerLists[k].front());
}

// Drawn by the Save/Load screen, which is not built yet.
void FMainMenu::QueueSaveLoadLayers() {}
// Drawn by the Save/Load screen, which is not built yet.
void FMainMenu::SubmitSaveSlotQuads() {}
// Drawn by the items screen, which is not built yet.
void FMainMenu::SubmitItemsScreen() {}

} // namespace Varnoth
