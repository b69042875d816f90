// The gear shop's object, its setup and its menus: the top menu of four entries, the second level of each
// entry and the action that opens a trading screen over the turning gear; and the frame step.

#include "core/menu/GearShopMenu.h"

#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth
{

namespace
{

constexpr std::int32_t FullScale = 4096;
// Matches no entry number, so storing it as the last drawn entry forces a redraw on the next pass.
constexpr std::int32_t NotDrawn = 255;

// The top entries and the second level's first entries.
constexpr std::int32_t TopLeave = 0;
constexpr std::int32_t TopSell = 1;
constexpr std::int32_t TopBuy = 2;
constexpr std::int32_t TopGear = 3;
constexpr std::int32_t TopFirstIndex = 4; // past every entry: the first drawing always redraws
// The last of the gear entry's four choices: RunSubMenu starts the cursor on it, and RunAction
// takes lower numbers as part lists.
constexpr std::int32_t RefuelEntry = 3;

// The layers the choices use: the cursor drawn and shown, the top list and the second-level grid; the
// header cells' layers 12-15 from row base 2.
constexpr std::size_t CursorDrawnLayer = 3;
constexpr std::size_t CursorShownLayer = 4;
constexpr std::size_t ListLayer = 9;
constexpr std::size_t GridLayer = 10;
constexpr std::int32_t HeaderLayerFirst = 12;
constexpr std::int32_t HeaderLayerCount = 4;
constexpr std::int32_t HeaderRowBase = 2;
constexpr std::int32_t GridCursorOffset = 4;
constexpr std::int32_t GridRow = 0;
constexpr std::uint16_t HeaderTexturePage = 5;

// Members 0-10 are the party's; the shop serves those whose bit is in 0x77F and who have a gear.
constexpr std::uint16_t MemberBits = 0x77F;
// Of these eleven members, bit 7 is the one that 0x77F leaves clear.
constexpr std::size_t SwitchMembers = 11;
// The gear shown when no member is available: character 25's.
constexpr std::uint32_t FallbackCharacter = 25;

// The stock block: 100 bytes a shop; list n at these offsets.
constexpr std::array<std::size_t, GearShopStockLists> StockListOffsets{20, 0, 40, 80, 60};

// The arrows: frames 356 and 357 at (ArrowX[k], 100), two primitives each.
constexpr std::int32_t LeftArrowFrame = 356;
constexpr std::int32_t RightArrowFrame = 357;
constexpr std::int32_t ArrowY = 100;
constexpr std::size_t ArrowPrimitives = 2;
// The shop sign: frame 358 at (264, 24).
constexpr std::int32_t SignFrame = 358;
constexpr std::int32_t SignX = 264;
constexpr std::int32_t SignY = 24;

// The camera distance of the view and the menus.
constexpr std::int32_t CameraDistance = 512;

// A static object, so a pointer to it stays valid for the life of any menu. It lets the menu run
// on zeroed tables when there is no menu data.
const FGearShopTables& EmptyTables() noexcept
{
    static const FGearShopTables tables{};
    return tables;
}

// The list resized to `count` primitives: cut, or padded with neutral ones.
void ResizePrimitives(std::vector<FGpuPacket>& list, std::size_t count)
{
    // Taken before the resize so that only the added primitives are initialised and the drawn ones
    // are kept.
    const std::size_t before = list.size();
    list.resize(count);
    if (count > before)
        InitPrimitives(std::span<FGpuPacket>(list).subspan(before));
}

} // namespace

FGearShopMenu::FGearShopMenu(const FMenuServices& services, const FMenuRequest& request)
    : FShopMenuBase(services, request, GearShopMessageWidth)
{
    // Points either into the menu data or at the shared empty tables. The menu does not own them,
    // so the menu data must outlive it.
    Tables = MenuData != nullptr ? &MenuData->GearShopTables : &EmptyTables();
    const FGearShopTables& tables = *Tables;
    for (std::size_t k = 0; k < TopChoices.size(); ++k)
        TopChoices[k] = {tables.TopChoices[k].X, tables.TopChoices[k].Y};
    for (std::size_t row = 0; row < ChoiceRows.size(); ++row)
        for (std::size_t k = 0; k < ChoiceRows[row].size(); ++k)
            ChoiceRows[row][k] = {tables.GridRows[row][k].X, tables.GridRows[row][k].Y};
    ChoiceX = tables.PointerX;
    ChoiceY = tables.PointerY;
    GridRows = ChoiceRows;
    GridCursorBase = GridCursorOffset;
    AnswerPointerX = tables.AnswerPointerX;
    AnswerPointerY = tables.AnswerPointerY;
    GearPilots = tables.GearPilots;
    // The gear shop does not zoom: its camera stands at the near distance from the start, so the quads
    // drawn through camera 0 (the arrows, the messages' windows) land on their screen places.
    ZoomCamera.Translation[2] = CameraDistance;
    // Both cameras are copies of ZoomCamera, so its distance has to be set before these lines.
    Cameras[0] = InitMenuCamera(ZoomCamera);
    DrawList.Camera = ZoomCamera;
    ResetGearView();
    InitPrimitives(std::span<FGpuPacket>(&NameQuad, 1));
}

FGearShopMenu::~FGearShopMenu() = default;

const FGearShopTables& FGearShopMenu::ShopTables() const noexcept
{
    return Tables != nullptr ? *Tables : EmptyTables();
}

FMenuTask FGearShopMenu::Start()
{
    return RunMain();
}

// One frame: input first, then movement, then the submissions, and last the flush and the gear
// view record. The menu coroutines wait for frames between their steps and leave their wishes in
// flags such as DrawingOn, ArrowsShown and ViewOn, which are read here.
void FGearShopMenu::Tick()
{
    ReadPadEvents(GearShopInputMasks());
    // The reset buttons end the step at once: nothing is submitted and the frame number does not
    // advance.
    if (HeldButtons == MenuResetButtons)
    {
        Result = 1;
        return;
    }
    // Alternates between 0 and 1; Setup starts it at 0.
    BufferIndex ^= 1;
    StepGearTurn();
    // Stays off until Setup has succeeded, so lists that are not yet built are not submitted. The
    // gear's turn, the flush and the frame count go on without it.
    if (DrawingOn)
    {
        AnimateWindows();
        TickGearView();
        SubmitLists();
        SubmitLayers();
        SubmitCommonQuads();
        if (ListCursor.Shown)
            SubmitProjectedQuad(ListCursor.Packet, false, MenuGeneralSlot);
        SubmitScreen();
        // The arrows offer a change of gear, so they need a second available member as well as the
        // flag.
        if (ArrowsShown != 0 && AvailableCount > 1)
            SubmitProjectedList(ArrowList);
        if (ScrollBar.Shown)
            SubmitProjectedQuad(ScrollBar.Packet, true, MenuGeneralSlot);
        if (IsLayerShown(ListLayer))
            SubmitChoiceLayers(ListLayers, true);
        if (IsLayerShown(GridLayer))
            SubmitChoiceLayers(GridLayers, false);
        SubmitWindows();
        SubmitGearDecorations();
        for (const FGpuPacket& packet : SignList)
            AppendPrimitive(MenuGeneralSlot, packet);
        // RunTopMenu clears ViewOn and lets a frame pass before it frees the models, so this is
        // not reached with freed ones.
        if (ViewOn != 0)
            StepGearModels();
    }
    DrawList.Packets.clear();
    FlushDrawLists();
    DrawList.Camera = ZoomCamera;
    // Written on frames without drawing too, so the record follows ViewOn when it is turned off.
    WriteGearViewRecord();
    // The shell takes 0 for "no frame yet", so the count skips it when it wraps.
    if (++DrawList.FrameNumber == 0)
        DrawList.FrameNumber = 1;
}

FMenuTask FGearShopMenu::RunMain()
{
    // A failed setup ends the task here, with the error text set and neither the menu nor its
    // closing run.
    if (!Setup())
        co_return;
    DrawingOn = true;
    SoundOn = true;
    co_await RunTopMenu();
    co_await RunMenuClosing(*this);
}

// Brings the menu to the state RunTopMenu expects. A false return means that ErrorText and
// ErrorSet hold the reason.
bool FGearShopMenu::Setup()
{
    const auto fail = [this](const FError& error)
    {
        ErrorText = error.What();
        ErrorSet = true;
        return false;
    };
    const FGearShopTables& tables = ShopTables();
    GridRowOffset = TopFirstIndex;
    ChosenCommand = NotDrawn;

    ReadServedMembers(MemberBits, true);
    BufferIndex = 0;
    UploadTextPalettes();
    DrawString(StartCells, tables.StartTexts, 0);
    HideChoices();
    HeaderPacket = MakeDrawModePacket(HeaderTexturePage);
    LoadStock();

    // Has to come before the lines below, which write through GearView.Models without testing it.
    if (FOptionalError error = GearView.Begin(0, Services.Fix(MenuFixFlags::GearShopFieldPace)))
        return fail(*error);
    if (Services.RandomSeed != nullptr)
        GearView.Models->RandomSeed = Services.RandomSeed;
    if (MenuData != nullptr)
        GearView.Models->ArctangentTable = &MenuData->ArctangentTable;

    // The available member with the lowest number is shown first; -1 stands for none.
    std::int32_t shownMember = -1;
    for (std::size_t c = 0; c < MemberAvailable.size(); ++c)
        if (MemberAvailable[c])
        {
            shownMember = static_cast<std::int32_t>(c);
            break;
        }
    // Character 25's gear byte read as it stands (a gear above 19 then names no model).
    std::uint8_t gear = MenuNoGear;
    // Three outcomes: the member's own gear, else the fallback character's gear byte, else
    // MenuNoGear when there is no game state or the byte lies past its end.
    if (shownMember >= 0)
        gear = GetCharacterGear(static_cast<std::uint32_t>(shownMember));
    else if (Services.GameState != nullptr)
    {
        const FByteSpan bytes = Services.GameState->State.Record();
        const std::size_t at = StateLayout::CharacterRecords +
                               StateLayout::CharacterRecordBytes * FallbackCharacter +
                               StateLayout::CharacterGear;
        if (at < bytes.size())
            gear = bytes[at];
    }
    ShownGear = gear;
    // Only the files are read here; RunTopMenu installs the gear as its first step.
    if (FOptionalError error = ReadShownGearFiles(gear))
        return fail(*error);

    // Counts members 0 to 10, those that can be switched between. The arrows appear from two
    // upward.
    AvailableCount = 0;
    for (std::size_t c = 0; c < SwitchMembers; ++c)
        if (MemberAvailable[c])
            ++AvailableCount;
    SwitchIndex = 0;

    ArrowList.clear();
    if (MenuData != nullptr)
    {
        MenuData->Sheet.DrawFrame(LeftArrowFrame, tables.ArrowX[0], ArrowY, FullScale, ArrowList);
        // Brings the left arrow to exactly two primitives, so the right arrow always starts at
        // index 2 whatever number its frame gave.
        ResizePrimitives(ArrowList, ArrowPrimitives);
        MenuData->Sheet.DrawFrame(RightArrowFrame, tables.ArrowX[1], ArrowY, FullScale, ArrowList);
    }
    // The list ends with four primitives even without menu data, when all of them are neutral.
    ResizePrimitives(ArrowList, 2 * ArrowPrimitives);
    SetPrimitiveCorners(ArrowList);
    ArrowsShown = 0;
    return true;
}

void FGearShopMenu::LoadStock()
{
    const FBytes* stock = MenuData != nullptr ? &MenuData->GearShopStock : nullptr;
    // The menu's argument is the shop number and picks its block.
    const std::size_t block = std::size_t{ArgumentA} * GearShopStockBlockBytes;
    for (std::size_t n = 0; n < GearShopStockLists; ++n)
    {
        StockListCount[n] = 0;
        for (std::size_t k = 0; k < GearShopStockListLength; ++k)
        {
            // In shop 2, entry 3 of list 0 lies at 200 + 20 + 3 = 223.
            const std::size_t at = block + StockListOffsets[n] + k;
            // With no stock data, or past its end, an entry reads as 0, which means no part.
            const std::uint8_t part = stock != nullptr && at < stock->size() ? (*stock)[at] : 0;
            StockLists[n][k] = part;
            // Counts the entries that are not zero; a zero in the middle of a list neither ends
            // the count nor is squeezed out.
            if (part != 0)
                ++StockListCount[n];
        }
    }
    BuildMemberBoxes(ShopTables().MemberBoxX);
    // Emptied first, so loading again does not add a second sign.
    SignList.clear();
    if (MenuData != nullptr)
        MenuData->Sheet.DrawFrame(SignFrame, SignX, SignY, FullScale, SignList);
    SetupNameQuad();
}

FMenuTask FGearShopMenu::RunTopMenu()
{
    if (FOptionalError error = InstallShownGear(ShownGear))
        co_await SetError(error->What());
    const FGearShopTables& tables = ShopTables();
    ViewOn = 1;
    // The cursor starts on the buying entry. It replaces the out-of-range index from Setup before
    // the list is drawn.
    GridRowOffset = TopBuy;
    co_await StartChoiceList(TopChoices);
    DrawString(HeaderCells, tables.TopTexts, HeaderRowBase);
    if (AvailableCount > 1)
        ArrowsShown = 1;

    bool keep = true;
    while (keep)
    {
        // Redraws only when the entry has changed. RunCategory resets ChosenCommand on its way
        // back, which restores the list and bar it had covered.
        if (GridRowOffset != ChosenCommand)
        {
            DrawChoiceList(TopChoices, GridRowOffset, -1);
            PlaceHighlightBar(HeaderCells, tables.TopBarX, HeaderLayerFirst, HeaderLayerCount, GridRowOffset,
                              0);
            ChosenCommand = GridRowOffset;
        }
        // Hands control back until the next frame. Without it the loop would spin on the same
        // input and never let the frame step run.
        co_await AwaitMenuFrame(*this);
        std::int32_t& index = GridRowOffset;
        switch (InputCode)
        {
        case MenuInput::Down:
            // Down lowers the index and wraps, so from the start at 2 it goes 1, 0, 3; Up runs the
            // other way, from 3 to 0.
            index = index <= TopLeave ? TopGear : index - 1;
            break;
        case MenuInput::Up:
            index = index >= TopGear ? TopLeave : index + 1;
            break;
        case MenuInput::Confirm:
            PlaySound(MenuSound::Confirm);
            HideChoices();
            HideLayers(HeaderLayerFirst, HeaderLayerCount);
            // False comes back for the leave entry alone, which then ends the loop just as Back
            // does.
            keep = co_await RunCategory();
            break;
        case MenuInput::Back:
            keep = false;
            break;
        case MenuInput::R1:
            co_await StartSwitchGear(false);
            break;
        case MenuInput::L1:
            co_await StartSwitchGear(true);
            break;
        default:
            break;
        }
    }

    // A movement still under way is allowed to finish before the view is closed.
    while (MoveFlags != 0)
        co_await AwaitMenuFrame(*this);
    // The order matters: the view goes off, a frame passes so that the frame step sees it, and
    // then the models are freed.
    ViewOn = 0;
    co_await AwaitMenuFrame(*this);
    GearView.FreeModels();
    ArrowsShown = 0;
    co_await AwaitMenuFrame(*this);
}

// Runs the chosen top entry and then restores the top menu's header and layers. It does so for the
// leave entry too, whose only difference is the false result.
TMenuTask<bool> FGearShopMenu::RunCategory()
{
    bool open = true;
    if (GridRowOffset == TopLeave)
        open = false;
    else
        co_await RunSubMenu();
    DrawString(HeaderCells, ShopTables().TopTexts, HeaderRowBase);
    ShowLayer(CursorDrawnLayer);
    ShowLayer(CursorShownLayer);
    ShowLayer(ListLayer);
    ChosenCommand = NotDrawn;
    HideLayer(GridLayer);
    co_return open;
}

FMenuTask FGearShopMenu::RunSubMenu()
{
    const FGearShopTables& tables = ShopTables();
    const bool gearEntry = GridRowOffset == TopGear;
    if (gearEntry)
    {
        HideChoices();
        HideLayers(HeaderLayerFirst, HeaderLayerCount);
        CloseListScreen(false);
        // The gear entry opens on refuelling, its last choice; buying and selling open on their
        // first.
        GridSelected = RefuelEntry;
    }
    else
        GridSelected = 0;
    const std::span<const std::uint8_t> texts = gearEntry ? std::span<const std::uint8_t>(tables.GearTexts)
                                                          : std::span<const std::uint8_t>(tables.PartsTexts);
    const std::span<const std::int32_t> barX = gearEntry ? std::span<const std::int32_t>(tables.GearBarX)
                                                         : std::span<const std::int32_t>(tables.PartsBarX);

    bool first = true;
    bool running = true;
    DrawnCommand = NotDrawn;
    while (running)
    {
        co_await AwaitMenuFrame(*this);
        // RunAction turns the arrows off. They return here once the gear has stopped moving,
        // provided there is another gear to switch to.
        if (MoveFlags == 0 && AvailableCount >= 2)
            ArrowsShown = 1;
        // The first drawing waits for one frame after the top menu's layers are hidden.
        if (first)
        {
            DrawString(HeaderCells, texts, HeaderRowBase);
            co_await StartChoiceGrid(GridRow);
            first = false;
        }
        // At least 1, so that with no columns the wrap below gives entry 0 and not -1. Read on
        // each pass, since the grid is started inside this loop.
        const std::int32_t count = std::max<std::int32_t>(GridColumns, 1);
        if (GridSelected != DrawnCommand)
        {
            PlaceHighlightBar(HeaderCells, barX, HeaderLayerFirst, HeaderLayerCount, GridSelected,
                              GridCursorOffset);
            DrawChoiceGrid(GridRow);
            DrawnCommand = GridSelected;
        }
        // The figures appear once the first lamp is out. Clearing LampsOn makes this happen once
        // for each lighting.
        if (LampsOn != 0 && LampState[0] == GearLampState::Out)
        {
            StatsShown = 1;
            LampsOn = 0;
        }
        switch (InputCode)
        {
        case MenuInput::Down:
            // With four columns, Down from entry 0 goes to 3, and Up from 3 goes to 0.
            GridSelected = GridSelected <= 0 ? count - 1 : GridSelected - 1;
            break;
        case MenuInput::Up:
            GridSelected = GridSelected >= count - 1 ? 0 : GridSelected + 1;
            break;
        case MenuInput::Confirm:
            co_await RunAction();
            DrawString(HeaderCells, texts, HeaderRowBase);
            // The action hid the bar and the grid, so both must be drawn again even though the
            // selection is the same.
            DrawnCommand = NotDrawn;
            break;
        case MenuInput::Back:
            HideChoices();
            HideLayers(HeaderLayerFirst, HeaderLayerCount);
            running = false;
            break;
        case MenuInput::R1:
            co_await StartSwitchGear(false);
            break;
        case MenuInput::L1:
            co_await StartSwitchGear(true);
            break;
        default:
            break;
        }
    }
}

// Opens the trading screen for the top entry in GridRowOffset and the choice in GridSelected. It
// clears the choices and figures, waits for the gear to reach its pose, runs the screen and then
// puts the layers back.
FMenuTask FGearShopMenu::RunAction()
{
    HideChoices();
    HideLayer(GridLayer);
    StatsShown = 0;
    HideLayers(HeaderLayerFirst, HeaderLayerCount);
    PlaySound(MenuSound::Confirm);
    co_await StartMoveGearToPose();
    ArrowsShown = 0;
    switch (GridRowOffset)
    {
    case TopBuy:
        co_await StartPartsList(false);
        break;
    case TopSell:
        co_await StartSell();
        break;
    case TopGear:
        // Choices 0 to 2 of the gear entry open a parts list with `true`, where buying passes
        // `false`.
        if (GridSelected >= RefuelEntry)
            co_await StartRefuel();
        else
        {
            co_await StartPartsList(true);
            // The shown gear's parts may have changed in the list, so its figures are worked out
            // again before DrawGearStats below draws them.
            RefreshGearStats(ShownGear);
        }
        break;
    default:
        break;
    }
    // Not awaited: the gear goes back while the lines below carry on.
    ReturnGearToRest();
    co_await AwaitMenuFrame(*this);
    DrawGearStats();
    co_await AwaitMenuFrame(*this);
    // RunSubMenu starts its grid once, on its first pass, so the layers hidden above must be shown
    // again here or the choices would stay invisible after the first action.
    ShowLayer(ListLayer);
    ShowLayer(GridLayer);
    ShowLayer(CursorDrawnLayer);
    ShowLayer(CursorShownLayer);
}

} // namespace Varnoth
