/*
 * Runs the Shop from its start to its closing: the party and the stock are read once, then a loop
 * over Buy, Sell and Exit hands each confirmed choice to RunCommand. That awaits the buy or sell
 * screen and afterwards restores the state the choice needs to draw itself again. GridRowOffset
 * holds the choice under the pointer and ChosenCommand the one last drawn, and a difference
 * between them triggers a redraw. The stock arrays, equipment tables and lookups built or defined
 * here serve the buy screen. DrawScreen is separate and submits what the running tasks have
 * prepared.
 */
#include "core/menu/ShopMenu.h"

#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "core/text/MessageTable.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth
{

namespace
{

// The top choice's indexes (those of the shop tables' entries).
constexpr std::int32_t TopExit = 0;
constexpr std::int32_t TopSell = 1;
constexpr std::int32_t TopBuy = 2;
// Equal to no choice's index, so storing it as the chosen command makes RunTopChoice draw the
// choice again.
constexpr std::int32_t NotDrawn = 255;

// The pointer at Buy, Sell and Exit moved up beside the words by "fix.shop_pointer_beside_words".
constexpr std::int32_t PointerLift = 4;
constexpr std::size_t TopPointerEntries = 3;

// The layer flags the choices use: the cursor drawn and shown, the list and the grid.
constexpr std::size_t CursorDrawnLayer = 3;
constexpr std::size_t CursorShownLayer = 4;
constexpr std::size_t ListLayer = 9;
constexpr std::size_t GridLayer = 10;
constexpr std::int32_t HeaderLayerFirst = 12;
constexpr std::int32_t HeaderLayerCount = 4;
constexpr std::int32_t HeaderRowBase = 2;

constexpr std::uint16_t HeaderTexturePage = 5;

// The rule under the middle money number lies 9 below it.
constexpr std::int32_t RuleBelow = 9;

constexpr std::size_t StockCategoryBytes = 30;
// Three categories of 30 bytes each. The category is worked out from the offset, so this and the
// block size must change together.
constexpr std::size_t StockReadBytes = 90;

// The party members' bits that both member masks must hold.
constexpr std::uint16_t MemberBits = 0x7FF;

// Weapon slots: numbers below 50 are held in bytes 106-110, the others in 111-115; accessories 116-118.
constexpr std::uint8_t SecondWeaponRange = 50;
constexpr std::size_t WeaponSlots = 5;
constexpr std::size_t AccessorySlots = 3;

// The name tables of the message table set per category.
constexpr std::int32_t WeaponNames = 23;
constexpr std::int32_t AccessoryNames = 17;
constexpr std::int32_t ItemNames = 22;

constexpr std::int32_t MoneyDigitCount = 9;

} // namespace

// Copies the positions from the menu data into members. Without that data they keep their defaults
// and the equipment tables are not built.
FShopMenu::FShopMenu(const FMenuServices& services, const FMenuRequest& request)
    : FShopMenuBase(services, request, ShopMessageWidth)
{
    if (MenuData != nullptr)
    {
        const FShopTables& tables = MenuData->ShopTables;
        for (std::size_t k = 0; k < TopChoices.size(); ++k)
            TopChoices[k] = {tables.TopChoices[k].X, tables.TopChoices[k].Y};
        for (std::size_t row = 0; row < ChoiceRows.size(); ++row)
            for (std::size_t k = 0; k < ChoiceRows[row].size(); ++k)
                ChoiceRows[row][k] = {tables.GridRows[row][k].X, tables.GridRows[row][k].Y};
        PointerY = tables.PointerY;
        ChoiceX = tables.PointerX;
        AnswerPointerX = tables.AnswerPointerX;
        AnswerPointerY = tables.AnswerPointerY;
        Equipment = MakeEquipmentTables(MenuData->Weapons, MenuData->Accessories);
    }
    // Copied before the lift below, so ChoiceY keeps the table's heights while only PointerY moves
    // up.
    ChoiceY = PointerY;
    GridRows = ChoiceRows;
    GridCursorBase = 3;
    if (Services.Fix(MenuFixFlags::ShopPointerBeside) != 0)
        for (std::size_t k = 0; k < TopPointerEntries; ++k)
            PointerY[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(PointerY[k]) -
                                                    std::uint32_t{PointerLift});
}

FShopMenu::~FShopMenu() = default;

FMenuTask FShopMenu::Start()
{
    return RunShop();
}

void FShopMenu::Tick()
{
    RunFrameStep(ShopInputMasks(), true, false);
}

// The cursor, the scroll bar and the two choice layers are each submitted only while their own
// flag is set, so the tasks hide them by changing flags alone.
void FShopMenu::DrawScreen()
{
    SubmitLists();
    SubmitLayers();
    SubmitCommonQuads();
    if (ListCursor.Shown)
        SubmitProjectedQuad(ListCursor.Packet, true, MenuGeneralSlot);
    SubmitScreen();
    if (ScrollBar.Shown)
        SubmitProjectedQuad(ScrollBar.Packet, true, MenuGeneralSlot);
    if (IsLayerShown(ListLayer))
        SubmitChoiceLayers(ListLayers, true);
    if (IsLayerShown(GridLayer))
        SubmitChoiceLayers(GridLayers, false);
}

// The whole life of the menu: everything is set up first, then the top choice runs until it ends,
// and the closing follows.
FMenuTask FShopMenu::RunShop()
{
    ReadParty();
    BufferIndex = 0;

    UploadTextPalettes();
    // The start cells' texts are drawn once; no screen of the Shop shows their layers.
    std::array<std::uint8_t, 4> startTexts{};
    if (MenuData != nullptr)
        startTexts = MenuData->ShopTables.StartTexts;
    DrawString(StartCells, startTexts, 0);

    HideChoices();
    InitFadeQuads();
    HeaderPacket = MakeDrawModePacket(HeaderTexturePage);
    BuildStockList();
    // Switched on only after the texts, packets and stock list have been prepared.
    DrawingOn = true;
    SoundOn = true;

    co_await RunTopChoice();
    co_await RunMenuClosing(*this);
}

void FShopMenu::ReadParty()
{
    ReadServedMembers(MemberBits, false);
}

// Packs the shop's non-zero stock bytes to the front, so the entries below StockCount have no gaps
// and those after it stay 0, which the buy list takes as empty.
void FShopMenu::BuildStockList()
{
    StockCount = 0;
    StockItems.fill(0);
    StockCategories.fill(0);
    if (MenuData == nullptr)
        return;
    const FBytes& stock = MenuData->ShopStock;
    // A shop number past the table names a row that is not there: every offset lies outside.
    const std::size_t row = std::size_t{ArgumentA} * ShopStockRowBytes;
    for (std::size_t o = 0; o < StockReadBytes; ++o)
    {
        const std::size_t at = row + o;
        // Skips and goes on, as a zero byte can be followed by more stock in the same block or the
        // next one.
        if (at >= stock.size() || stock[at] == 0 || StockCount >= static_cast<std::int32_t>(ShopStockEntries))
            continue;
        const auto entry = static_cast<std::size_t>(StockCount);
        StockItems[entry] = stock[at];
        // The category comes from the byte's place in the row and not from its value: offsets 0-29
        // give 0, 30-59 give 1 and 60-89 give 2.
        StockCategories[entry] = static_cast<std::uint8_t>(o / StockCategoryBytes);
        ++StockCount;
    }

    const FShopTables& tables = MenuData->ShopTables;
    BuildMemberBoxes(tables.MemberBoxX);
    SetNumbersRule(tables.MoneyX[1], std::int64_t{tables.MoneyY[1]} + RuleBelow);
}

FMenuTask FShopMenu::RunTopChoice()
{
    // The pointer starts at Buy.
    GridRowOffset = TopBuy;
    co_await StartChoiceList(TopChoices);
    std::array<std::uint8_t, 4> topTexts{};
    std::array<std::int32_t, 4> barX{};
    if (MenuData != nullptr)
    {
        topTexts = MenuData->ShopTables.TopTexts;
        barX = MenuData->ShopTables.TopBarX;
    }
    DrawString(HeaderCells, topTexts, HeaderRowBase);
    bool keep = true;
    while (keep)
    {
        co_await AwaitMenuFrame(*this);
        // A reference to the shared member, so the moves below are what RunCommand and the redraw
        // test read.
        std::int32_t& index = GridRowOffset;
        switch (InputCode)
        {
        case MenuInput::Down:
            // The indexes run against the direction of the keys: Down goes from Buy 2 to Sell 1 to
            // Exit 0 and round to Buy again.
            index = index <= TopExit ? TopBuy : index - 1;
            break;
        case MenuInput::Up:
            // Up goes the other way, from Exit 0 to Sell 1 to Buy 2, then round to Exit.
            index = index >= TopBuy ? TopExit : index + 1;
            break;
        case MenuInput::Confirm:
            PlaySound(MenuSound::Confirm);
            ListLayers.Dimmed = true;
            HideChoices();
            HideLayers(HeaderLayerFirst, HeaderLayerCount);
            // Comes back false for Exit, which ends the loop just as Back does.
            keep = co_await RunCommand();
            break;
        case MenuInput::Back:
            keep = false;
            break;
        default:
            break;
        }
        // Draws only after a move, or after RunCommand has reset the drawn choice because a screen
        // covered it.
        if (GridRowOffset != ChosenCommand)
        {
            DrawChoiceList(TopChoices, GridRowOffset, GridRowOffset);
            PlaceHighlightBar(HeaderCells, barX, HeaderLayerFirst, HeaderLayerCount, GridRowOffset, 0);
            ChosenCommand = GridRowOffset;
        }
    }
}

// Returns whether the top choice goes on: true after buying or selling, false for Exit.
TMenuTask<bool> FShopMenu::RunCommand()
{
    bool result = true;
    // Kept in a local so that the tests after the awaits use the choice as it was confirmed, even
    // if the shared offset changes meanwhile.
    const std::int32_t index = GridRowOffset;
    if (index == TopSell || index == TopBuy)
    {
        bool redraw = false;
        if (index == TopSell)
            redraw = co_await StartSell();
        else
            redraw = co_await StartBuy();
        if (redraw)
        {
            ZoomState = 4;
            std::array<std::uint8_t, 4> topTexts{};
            if (MenuData != nullptr)
                topTexts = MenuData->ShopTables.TopTexts;
            // The buy screen draws its own heading into the first two of these cells, so the top
            // texts have to be drawn again.
            DrawString(HeaderCells, topTexts, HeaderRowBase);
        }
        if (index == TopBuy)
            CloseScreen(true, true);
    }
    else
        result = false;
    // Undoes the dimming and hiding that RunTopChoice did before the call, so that the choice can
    // be used again.
    ListLayers.Dimmed = false;
    ListLayers.LastDimmed = true;
    ShowLayer(CursorDrawnLayer);
    ShowLayer(CursorShownLayer);
    ChosenCommand = NotDrawn;
    HideLayer(GridLayer);
    co_return result;
}

// Finds the record that prices, equip masks and values are read from. A category that is neither
// item nor accessory is looked up as a weapon.
FByteSpan FShopMenu::GetItemRecord(std::uint8_t item, std::uint8_t category) const noexcept
{
    if (category == ShopCategory::Item)
    {
        if (MenuData == nullptr)
            return {};
        const FBytes& table = MenuData->GameDataFile1;
        const std::size_t at = std::size_t{item} * EquipmentRecordBytes;
        // Gives a whole record or none, so an item number past the table yields an empty span and
        // not a cut-off one.
        if (at + EquipmentRecordBytes > table.size())
            return {};
        return FByteSpan(table).subspan(at, EquipmentRecordBytes);
    }
    if (category == ShopCategory::Accessory)
        return Equipment.GetAccessory(item);
    return Equipment.GetWeapon(item);
}

FByteSpan FShopMenu::GetItemName(std::uint8_t item, std::uint8_t category) const noexcept
{
    if (Services.MessageTables == nullptr)
        return {};
    const std::int32_t table = category == ShopCategory::Accessory ? AccessoryNames
                               : category == ShopCategory::Item    ? ItemNames
                                                                   : WeaponNames;
    return Services.MessageTables->GetMessage(table, item);
}

// Sets one bit per available member who has the item fitted. With members 0 and 3 wearing it the
// mask is 1 + 8 = 9.
std::uint16_t FShopMenu::GetEquippedMask(std::uint8_t item, std::uint8_t category) const noexcept
{
    // Item 0 has to stop here, or it would match every slot byte that is 0.
    if (item == 0 || category == ShopCategory::Item || Services.GameState == nullptr)
        return 0;
    std::size_t first = StateLayout::CharacterWeapon;
    std::size_t count = WeaponSlots;
    if (category == ShopCategory::Accessory)
    {
        first = StateLayout::CharacterAccessory;
        count = AccessorySlots;
    }
    else if (item >= SecondWeaponRange)
        first = StateLayout::CharacterWeapon + WeaponSlots;

    const FByteSpan bytes = Services.GameState->State.Record();
    std::uint16_t mask = 0;
    for (std::size_t c = 0; c < MemberAvailable.size(); ++c)
    {
        if (!MemberAvailable[c])
            continue;
        const std::size_t record = StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * c;
        for (std::size_t s = 0; s < count; ++s)
        {
            const std::size_t at = record + first + s;
            // Each byte is checked against the record's size, so a short game record only leaves
            // bits unset.
            if (at < bytes.size() && bytes[at] == item)
                mask = static_cast<std::uint16_t>(mask | (1u << c));
        }
    }
    return mask;
}

// Draws the three numbers at the places the menu data gives them. The buy screen passes the
// starting money, the total and what is left.
void FShopMenu::DrawMoney(std::uint32_t money, std::uint32_t middle, std::uint32_t after)
{
    const std::array<std::uint32_t, 3> values{money, middle, after};
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (MenuData != nullptr)
        {
            x = MenuData->ShopTables.MoneyX[i];
            y = MenuData->ShopTables.MoneyY[i];
        }
        DrawNumber(Screen.MoneyDigits[i], values[i], 0, MoneyDigitCount, x, y, false);
    }
    Screen.NumbersShown = true;
}

} // namespace Varnoth
