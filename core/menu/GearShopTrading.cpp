// The gear shop's trading screens: the buy list (parts into the inventory, with quantities), the fit list
// (one part bought and fitted to the shown gear at once, the fitted one taken back at half its price),
// the sell list (inventory parts sold at half price) and the refuel screen. Each asks its questions
// through the shop's messages and writes the game state only after a yes.

#include "core/menu/GearShopMenu.h"

#include "core/base/Bytes.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <optional>

namespace Varnoth
{

namespace
{

// The two list loops follow one pattern: wait for a menu frame, redraw what changed, then act on
// InputCode. StartPartsList serves both the buy and the fit list and gathers quantities in
// BuyCounts, row for row with ListItems and ListTypes, for CompletePurchase to apply; RunSellList
// does the same with the Sell vectors and CompleteSale. Each list reads the money once as it opens
// and later stores the final sum whole, so the gold must not change elsewhere while a list is up.
// Questions go through StartGearQuestion, after DrawAnswerPointers and before StartHidePointers.
constexpr std::int32_t NoneDrawn = 255;
constexpr std::uint8_t Selectable = 128;
constexpr std::int32_t LastLine = static_cast<std::int32_t>(ShopRowCount) - 1;

// The heading: header cells 0 and 1 from row base 2; layer 12 shows the buy heading, 13 the fit one.
constexpr std::int32_t HeadingRowBase = 2;
constexpr std::size_t HeadingLayer = 12;
constexpr std::int32_t HeadingY = 126;
constexpr std::int32_t BuyHeadingX = 236;
constexpr std::int32_t FitHeadingX = 206;
constexpr std::int32_t TextLineRows = 13;

// The choice layers the sell screen shows again: the cursor drawn and shown, the second-level grid.
constexpr std::size_t CursorDrawnLayer = 3;
constexpr std::size_t CursorShownLayer = 4;
constexpr std::size_t GridLayer = 10;
constexpr std::int32_t PartsTextsRowBase = 2;

// The list screens' windows, built at once through the zoom camera into the general slot.
constexpr std::int32_t ListWindow = 2;
constexpr std::int32_t TitleWindow = 3;
constexpr std::int32_t MoneyWindow = 5;
constexpr std::int16_t ListWindowX = 12;
constexpr std::int16_t ListWindowY = 42;
constexpr std::int16_t BuyListWidth = 196;
constexpr std::int16_t FitListWidth = 176;
constexpr std::int16_t ListWindowHeight = 116;
constexpr std::int16_t TitleWindowX = 32;
constexpr std::int16_t TitleWindowY = 14;
constexpr std::int16_t TitleWindowWidth = 252;
constexpr std::int16_t TitleWindowHeight = 20;
constexpr std::int16_t BuyMoneyX = 224;
constexpr std::int16_t FitMoneyX = 200;
constexpr std::int16_t BuyMoneyWidth = 64;
constexpr std::int16_t FitMoneyWidth = 112;
constexpr std::int16_t MoneyWindowY = 122;
constexpr std::int16_t MoneyWindowHeight = 36;
// The refuel screen's money window.
constexpr std::int16_t RefuelWindowX = 162;
constexpr std::int16_t RefuelWindowY = 166;
constexpr std::int16_t RefuelWindowWidth = 96;
constexpr std::int16_t RefuelWindowHeight = 20;

// A question's total: the list screens' and the refuel's.
constexpr std::int32_t CostX = 104;
constexpr std::int32_t CostYProgramA = 83;
constexpr std::int32_t CostYOtherProgram = 84;
constexpr std::int32_t RefuelCostX = 80;
constexpr std::int32_t RefuelCostYProgramA = 99;
constexpr std::int32_t RefuelCostYOtherProgram = 100;

// The questions (menu text numbers).
constexpr std::uint8_t LeaveBuyQuestion = 140;
constexpr std::uint8_t BuyQuestion = 143;
constexpr std::uint8_t LeaveSellQuestion = 146;
constexpr std::uint8_t SellQuestion = 149;
constexpr std::uint8_t UpgradeQuestion = 163;
constexpr std::uint8_t RefuelQuestion = 166;
constexpr std::uint8_t PartialRefuelQuestion = 169;
constexpr std::uint8_t DowngradeMessage = 175;
constexpr std::uint8_t DowngradeQuestion = 178;
constexpr std::uint8_t RepairQuestion = 181;
// The one message StartRefuel puts up with ask false: it informs and offers no choice.
constexpr std::uint8_t NothingToDoMessage = 184;

// Money changing hands, or a gear serviced.
constexpr std::uint32_t TradeSound = 209;

// Answer pointer 2 marks Yes, 3 No.
constexpr std::size_t YesPointer = 2;
constexpr std::size_t NoPointer = 3;

// The members whose gears are rated before a list opens.
constexpr std::uint32_t RatedMembers = 11;

// The gear record's fields: the slots of the fitted armor, frame and engine; fuel and its maximum
// (16-bit); the current value and its maximum (32-bit).
constexpr std::size_t ArmorSlot = 8;
constexpr std::size_t FrameSlot = 2;
constexpr std::size_t EngineSlot = 3;
constexpr std::size_t FuelField = 56;
constexpr std::size_t MostFuelField = 58;
constexpr std::size_t ValueField = 96;
constexpr std::size_t MostValueField = 100;

// The refuel: ten money for each hundred of fuel missing (never less than ten); money short of that buys
// a hundred fuel for each ten.
constexpr std::uint32_t FuelPerUnit = 100;
constexpr std::uint32_t MoneyPerUnit = 10;

// Where a fitted part of the type lives in the gear record; none for the inventory's types.
std::optional<std::size_t> GearSlotOf(std::uint8_t type) noexcept
{
    switch (type)
    {
    case GearPartType::Armor:
        return ArmorSlot;
    case GearPartType::Frame:
        return FrameSlot;
    case GearPartType::Engine:
        return EngineSlot;
    default:
        return std::nullopt;
    }
}

// The counterpart of GearSlotOf: these types go into the inventory lists, while armor, frame and
// engine go into the gear record. CompletePurchase skips a type that belongs to neither.
bool IsInventoryType(std::uint8_t type) noexcept
{
    return type == GearPartType::Part || type == GearPartType::Weapon;
}

// Money as the screens count it (a sum may pass 32 bits), handed on as 32 bits.
std::uint32_t MoneyWord(std::uint64_t money) noexcept
{
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(money, std::numeric_limits<std::uint32_t>::max()));
}

// The cap applied at each write of gold in these screens. MoneyWord only makes a sum fit 32 bits;
// this one keeps it within what the shops may store, so a screen can show more money than is
// finally saved.
std::uint32_t StoredMoney(std::uint32_t money) noexcept
{
    return std::min(money, ShopMostMoney);
}

// The stock list a list screen shows: (3 + index) mod 5 for buying, index mod 5 for fitting.
std::size_t ListNumberOf(std::int32_t index, bool fitMode) noexcept
{
    // With five lists, buying maps index 0 to list 3, 1 to 4 and 2 to 0, while fitting maps 0 to
    // 0. The second modulo handles a negative index: fitting with -1 gives -1 % 5 = -1, then 4.
    const std::int64_t n = std::int64_t{index} + (fitMode ? 0 : 3);
    const auto lists = static_cast<std::int64_t>(GearShopStockLists);
    return static_cast<std::size_t>(((n % lists) + lists) % lists);
}

// Hiding this layer leaves the window itself open, which is how a question can cover a list and
// give it back without another OpenWindow. CloseWindow is kept for leaving the screen.
std::size_t WindowLayer(std::int32_t n) noexcept
{
    return MenuWindowShownLayer + static_cast<std::size_t>(n);
}

// Moves the cursor line and the page's first row as the list screens do: the line runs from 0 to 7, the
// page scrolls one row at either end, never past the list's last page nor above its first row.
void MoveCursor(std::uint8_t input, std::int32_t length, std::int32_t& line, std::int32_t& top) noexcept
{
    // Any other input leaves both values alone. The selected entry is top + line, and one key
    // press changes just one of the two.
    if (input == MenuInput::Down)
    {
        if (line + 1 > LastLine)
        {
            // With 10 rows and 8 on a page, top stops at 2, because 3 <= 10 - 8 fails. For a list
            // shorter than a page the right side is negative, which is why the comparison is
            // signed; such a list never scrolls, though the line can still move onto its blank
            // rows.
            if (std::int64_t{top} + 1 <= std::int64_t{length} - static_cast<std::int64_t>(ShopRowCount))
                ++top;
        }
        else
            ++line;
    }
    else if (input == MenuInput::Up)
    {
        if (line - 1 < 0)
        {
            if (top > 0)
                --top;
        }
        else
            --line;
    }
}

} // namespace

// Runs until the player leaves or a purchase goes through. In buy mode cost and moneyAfter build
// up over many rows; in fit mode they are worked out afresh for the row under the cursor, so
// nothing carries over from one row to the next.
FMenuTask FGearShopMenu::StartPartsList(bool fitMode)
{
    const FGearShopTables& tables = ShopTables();
    const bool programA = MenuData != nullptr && MenuData->IsMenuProgramA;
    // Taken once. All later sums start from this figure, and CompletePurchase stores the result
    // instead of subtracting from the gold of that moment.
    const std::uint32_t startMoney = Services.GameState != nullptr ? GetGold(Services.GameState->State) : 0;
    std::uint64_t moneyAfter = startMoney;
    std::uint64_t cost = 0;
    std::uint32_t tradeIn = 0;
    std::uint32_t price = 0;
    std::uint32_t fittedValue = 0;

    for (std::uint32_t member = 0; member < RatedMembers; ++member)
    {
        const std::uint8_t gear = GetCharacterGear(member);
        if (gear == MenuNoGear)
            continue;
        // The stats are refreshed before the ratings are read, so that the ratings taken as
        // "before" rest on the gear's present parts. Members without a gear are passed over and
        // their entries keep what they held.
        RefreshGearStats(gear);
        const FGearRatings ratings = GetGearRatings(gear);
        RatingsBefore[member] = ratings.First;
        RatingsBefore2[member] = ratings.Second;
    }

    const std::size_t list = ListNumberOf(GridSelected, fitMode);
    ListItems.fill(0);
    ListTypes.fill(0);
    BuyCounts.fill(0);
    std::copy(StockLists[list].begin(), StockLists[list].end(), ListItems.begin());
    // The list number doubles as the part type: CompletePurchase and IsUpgrade later read it from
    // ListTypes to decide where a part goes. The order of the stock lists and the GearPartType
    // values must therefore stay in step.
    std::fill_n(ListTypes.begin(), GearShopStockListLength, static_cast<std::uint8_t>(list));
    const std::int32_t length = StockListCount[list];
    ListCursor.Frame = 4;
    ListCursor.Ticks = 0;

    // One index picks both the header cell and its layer, 0 and layer 12 for buying, 1 and layer
    // 13 for fitting, so the two layers have to stay next to each other.
    const std::size_t heading = fitMode ? 1 : 0;
    const std::size_t headingLayer = HeadingLayer + heading;
    const std::int16_t moneyX = fitMode ? FitMoneyX : BuyMoneyX;
    const std::int16_t moneyWidth = fitMode ? FitMoneyWidth : BuyMoneyWidth;

    std::array<std::uint8_t, ShopRowCount> selectable{};
    std::int32_t top = 0;
    std::int32_t line = 0;
    // The line never passes 7, so a remembered line of NoneDrawn differs from any real one and
    // forces the row to be selected again, both on the first pass and after a No.
    std::int32_t drawnTop = NoneDrawn;
    std::int32_t drawnLine = NoneDrawn;
    bool dirty = true;
    bool first = true;
    bool running = true;

    // After a No the list comes back with its rows, its description and its figures drawn anew.
    const auto returnToList = [&]
    {
        // The loop flag was cleared before the question was asked, so it has to be set again here
        // or a No would leave the shop list. The quantities and totals are untouched, and the
        // player finds the choices as they were.
        SetListShown(true, fitMode);
        running = true;
        drawnTop = NoneDrawn;
        drawnLine = NoneDrawn;
        dirty = true;
    };

    while (running)
    {
        // Each pass waits here first, so the loop handles at most one input per menu frame and
        // gives the rest of the menu its turn.
        co_await AwaitMenuFrame(*this);
        if (top != drawnTop || dirty)
        {
            // The fit list weighs each row against the money as it stands; the buy list against what is
            // left after the quantities chosen.
            fittedValue = FillBuyRows(top, fitMode ? startMoney : MoneyWord(moneyAfter), selectable);
            DrawScrollBar(length, top);
        }
        // Runs before the input is looked at, so that price belongs to the row under the cursor
        // whenever Right, Left or Confirm uses it. Moving this below the switch would charge one
        // row at the price of another.
        if (line != drawnLine || top != drawnTop)
        {
            price = SelectBuyRow(top + line);
            Screen.Shown = true;
            drawnTop = top;
            drawnLine = line;
            if (fitMode)
            {
                // A new row in the fit list changes cost, trade-in and remaining money, so the
                // figures must be drawn again even though no quantity changed.
                dirty = true;
                moneyAfter = startMoney;
                cost = 0;
                tradeIn = 0;
                // A row that can't be selected leaves cost at 0, and Confirm then refuses it.
                if (selectable[static_cast<std::size_t>(line)] == Selectable)
                {
                    // The fitted part's value counts as money in hand. With 1000 money, a fitted
                    // part worth 300 and a price of 900, paying is 1300, moneyAfter 400, cost 900
                    // and tradeIn 300. The sum is 64-bit so that it can't wrap, and the comparison
                    // below keeps the subtraction from going under zero.
                    const std::uint64_t paying = std::uint64_t{startMoney} + fittedValue;
                    moneyAfter = paying >= price ? paying - price : 0;
                    tradeIn = fittedValue;
                    cost = price;
                }
            }
        }
        PlaceListCursor(line);
        // The windows open only after the first rows, the scroll bar and the cursor have been set,
        // and only once; a return from a question shows their layers again instead.
        if (first)
        {
            OpenWindow(ListWindow, ListWindowX, ListWindowY, fitMode ? FitListWidth : BuyListWidth,
                       ListWindowHeight, false, true, static_cast<std::int32_t>(MenuGeneralSlot), true);
            OpenWindow(TitleWindow, TitleWindowX, TitleWindowY, TitleWindowWidth, TitleWindowHeight, false,
                       true, static_cast<std::int32_t>(MenuGeneralSlot), false);
            OpenWindow(MoneyWindow, moneyX, MoneyWindowY, moneyWidth, MoneyWindowHeight, false, true,
                       static_cast<std::int32_t>(MenuGeneralSlot), false);
            DrawString(std::span<FMenuTextCell>(HeaderCells).first(2), tables.BuyTexts, HeadingRowBase);
            FMenuTextCell& cell = HeaderCells[heading];
            cell.SyncBuffer(*this);
            // Program A measures the heading by its own cell; otherwise the buy heading's width
            // serves for both.
            const std::int32_t width = programA ? cell.Width : HeaderCells[0].Width;
            SetScreenRect(cell.A, fitMode ? FitHeadingX : BuyHeadingX, HeadingY, width, TextLineRows);
            ShowLayer(headingLayer);
            if (fitMode)
                DrawFittedPartName(static_cast<std::uint8_t>(list));
            co_await StartShowPortraits(tables.MemberBoxX);
            if (fitMode)
                DrawDecorFrames(tables.FitDecorFrames, tables.FitDecorX, tables.FitDecorY);
            else
                DrawDecorFrames(tables.BuyDecorFrames, tables.BuyDecorX, tables.BuyDecorY);
            first = false;
        }
        // Comes after the opening block, so on the first pass the figures are drawn with the money
        // window already open. In buy mode tradeIn stays 0.
        if (dirty)
        {
            DrawGearMoney(startMoney, MoneyWord(cost), MoneyWord(moneyAfter), tradeIn, fitMode);
            dirty = false;
        }

        const std::int32_t row = top + line;
        const std::optional<std::size_t> entry = ShopEntryIndex(top, line, GearShopListRows);
        const bool rowSelectable = selectable[static_cast<std::size_t>(line)] == Selectable;
        switch (InputCode)
        {
        case MenuInput::Right:
            // Raising a quantity needs a selectable row, room under the limit for held and chosen
            // together, and money for one more. The count is added in 32 bits so that it can't
            // wrap as a byte, and the money test keeps the unsigned moneyAfter from wrapping. The
            // fit list has no quantities and ignores Right and Left.
            if (!fitMode && rowSelectable && entry &&
                std::uint32_t{OwnedCount} + BuyCounts[*entry] + 1 <= ShopMostHeld && moneyAfter >= price)
            {
                ++BuyCounts[*entry];
                cost += price;
                moneyAfter -= price;
                dirty = true;
            }
            break;
        case MenuInput::Left:
            // Asks only for a chosen quantity, not for a selectable row: a row that spending has
            // put out of reach can still be lowered.
            if (!fitMode && entry && BuyCounts[*entry] != 0)
            {
                --BuyCounts[*entry];
                // The smaller of the two is taken off because cost is unsigned and must stop at 0.
                cost -= std::min<std::uint64_t>(cost, price);
                moneyAfter += price;
                dirty = true;
            }
            break;
        case MenuInput::Down:
        case MenuInput::Up:
            MoveCursor(InputCode, length, line, top);
            break;
        case MenuInput::Confirm:
        {
            // No quantity chosen, or a fit row that can't be taken. The list stays open and only
            // the refusal sound is heard.
            if (cost == 0)
            {
                PlaySound(MenuSound::Refused);
                break;
            }
            PlaySound(MenuSound::Confirm);
            SetListShown(false, fitMode);
            // Cleared before the question, so the loop ends by itself after a Yes; returnToList is
            // the only way back in.
            running = false;
            std::uint8_t message = BuyQuestion;
            std::optional<std::uint8_t> second;
            if (fitMode)
            {
                // An upgrade needs one question. Otherwise a message stands first and the question
                // follows, and only the answer to that second one counts.
                if (IsUpgrade(row))
                    message = UpgradeQuestion;
                else
                {
                    message = DowngradeMessage;
                    second = DowngradeQuestion;
                }
            }
            else
                DrawCostNumber(MoneyWord(cost), CostX, programA ? CostYProgramA : CostYOtherProgram);
            DrawAnswerPointers();
            const bool yes = co_await StartGearQuestion(message, second, true);
            if (yes)
            {
                // CompletePurchase works from BuyCounts alone, and the fit list never raises a
                // count while browsing. Without this 1 the money would be taken and no part
                // fitted.
                if (fitMode && entry)
                    BuyCounts[*entry] = 1;
                CompletePurchase(MoneyWord(moneyAfter));
            }
            else
                returnToList();
            co_await StartHidePointers();
            break;
        }
        case MenuInput::Back:
        {
            // The money window and the heading go at once, even when a question follows; after a
            // No, SetListShown brings both back along with the rest.
            HideLayer(WindowLayer(MoneyWindow));
            running = false;
            HideLayer(headingLayer);
            // Leaving is questioned only when chosen quantities would be lost. A highlighted fit
            // row is no commitment, even though its cost isn't 0.
            if (fitMode || cost == 0)
                break;
            SetListShown(false, fitMode);
            DrawAnswerPointers();
            const bool leave = co_await StartGearQuestion(LeaveBuyQuestion, std::nullopt, true);
            if (!leave)
                returnToList();
            co_await StartHidePointers();
            break;
        }
        default:
            break;
        }
    }

    // Reached after a purchase as well as after leaving. The money window is closed here because
    // CloseListScreen knows only the two windows that the sell list opens too.
    Screen.OwnedCellShown = false;
    CloseWindow(MoneyWindow);
    HideLayer(HeadingLayer);
    HideLayer(HeadingLayer + 1);
    CloseListScreen(true);
}

// Picks the inventory list for the grid entry, runs the sell list over it, then puts the choice
// screen back. Entries other than 0 and 1 sell nothing and go straight to the restoring part.
FMenuTask FGearShopMenu::StartSell()
{
    if (GridSelected == 0 || GridSelected == 1)
    {
        const std::uint8_t type = GridSelected == 0 ? GearPartType::Part : GearPartType::Weapon;
        std::span<std::uint8_t> items;
        std::span<std::uint8_t> counts;
        // Without a game state both spans stay empty, and the sell list opens with no rows.
        if (Services.GameState != nullptr)
        {
            FGameState& state = Services.GameState->State;
            items = GetStateSpan(state, GearShopListOfType(type));
            counts = GetStateSpanAlt(state, GearShopListOfType(type));
        }
        co_await RunSellList(items, counts, type);
    }
    CloseListScreen(true);
    ShowLayer(CursorDrawnLayer);
    ShowLayer(CursorShownLayer);
    ShowLayer(GridLayer);
    DrawString(HeaderCells, ShopTables().PartsTexts, PartsTextsRowBase);
}

// Works on copies: items and counts are the live inventory, read at the start and changed only by
// CompleteSale after a Yes. Leaving the list in any other way needs no undoing.
FMenuTask FGearShopMenu::RunSellList(std::span<std::uint8_t> items, std::span<std::uint8_t> counts,
                                     std::uint8_t type)
{
    const FGearShopTables& tables = ShopTables();
    const bool programA = MenuData != nullptr && MenuData->IsMenuProgramA;
    const std::size_t n = items.size();
    SellItems.assign(n, 0);
    SellCounts.assign(n, 0);
    SellChosen.assign(n, 0);
    SellAllowed.assign(n, false);
    SellSources.assign(n, 0);
    SellCount = 0;
    SellType = type;
    for (std::size_t slot = 0; slot < n; ++slot)
    {
        const std::uint8_t item = items[slot];
        const std::uint8_t count = slot < counts.size() ? counts[slot] : 0;
        if (item == 0 || count == 0)
            continue;
        // Rows are packed without gaps while SellSources remembers each one's slot. If slots 0 and
        // 2 hold parts and slot 1 is empty, rows 0 and 1 get the sources 0 and 2, and the sale
        // still finds the right slots.
        const auto m = static_cast<std::size_t>(SellCount++);
        SellItems[m] = item;
        SellCounts[m] = count;
        SellAllowed[m] = true;
        SellSources[m] = static_cast<std::uint32_t>(slot);
    }
    ListCursor.Frame = 4;
    ListCursor.Ticks = 0;

    const std::uint32_t startMoney = Services.GameState != nullptr ? GetGold(Services.GameState->State) : 0;
    std::uint64_t moneyAfter = startMoney;
    std::uint64_t gain = 0;
    std::uint32_t price = 0;
    std::int32_t top = 0;
    std::int32_t line = 0;
    std::int32_t drawnTop = NoneDrawn;
    std::int32_t drawnLine = NoneDrawn;
    bool dirty = true;
    bool first = true;
    bool running = true;

    // What a question hides, shown again after a No.
    const auto setShown = [this](bool shown)
    {
        // Only hiding touches this flag; when the list returns, the loop sets it again once the
        // row has been selected.
        if (!shown)
            Screen.Shown = false;
        for (const std::int32_t window : {ListWindow, TitleWindow})
        {
            if (shown)
                ShowLayer(WindowLayer(window));
            else
                HideLayer(WindowLayer(window));
        }
        ListCursor.Shown = shown;
        ScrollBar.Shown = shown;
    };
    const auto returnToList = [&]
    {
        setShown(true);
        running = true;
        // Resetting these makes the next pass draw the rows and select the current one again,
        // which also restores price.
        drawnTop = NoneDrawn;
        drawnLine = NoneDrawn;
        dirty = true;
    };

    while (running)
    {
        co_await AwaitMenuFrame(*this);
        if (top != drawnTop || dirty)
        {
            FillSellRows(top);
            DrawScrollBar(SellCount, top);
        }
        if (line != drawnLine || top != drawnTop)
        {
            const std::optional<std::size_t> u = ShopEntryIndex(top, line, n);
            // A line beyond the last entry is selected as part 0, the same value that unused rows
            // hold.
            price = SelectSellRow(u ? SellItems[*u] : std::uint8_t{0}, type);
            Screen.Shown = true;
            drawnTop = top;
            drawnLine = line;
        }
        PlaceListCursor(line);
        if (first)
        {
            OpenWindow(ListWindow, ListWindowX, ListWindowY, BuyListWidth, ListWindowHeight, false, true,
                       static_cast<std::int32_t>(MenuGeneralSlot), true);
            OpenWindow(TitleWindow, TitleWindowX, TitleWindowY, TitleWindowWidth, TitleWindowHeight, false,
                       true, static_cast<std::int32_t>(MenuGeneralSlot), false);
            co_await StartShowPortraits(tables.MemberBoxX);
            DrawDecorFrames(tables.SellDecorFrames, tables.SellDecorX, tables.SellDecorY);
            first = false;
        }
        if (dirty)
        {
            DrawGearMoney(startMoney, MoneyWord(gain), MoneyWord(moneyAfter), 0, false);
            dirty = false;
        }

        const std::optional<std::size_t> u = ShopEntryIndex(top, line, n);
        switch (InputCode)
        {
        case MenuInput::Right:
            // One unit moves from SellCounts to SellChosen, so their sum stays the number held
            // when the list opened: with 5 held, two presses give 3 and 2. No more than that can
            // be offered, and neither byte can wrap.
            if (u && SellAllowed[*u] && SellCounts[*u] != 0)
            {
                ++SellChosen[*u];
                --SellCounts[*u];
                moneyAfter += price;
                gain += price;
                dirty = true;
            }
            break;
        case MenuInput::Left:
            if (u && SellAllowed[*u] && SellChosen[*u] != 0)
            {
                ++SellCounts[*u];
                --SellChosen[*u];
                // Limited to what is there, so that neither unsigned total can wrap below 0.
                moneyAfter -= std::min<std::uint64_t>(moneyAfter, price);
                gain -= std::min<std::uint64_t>(gain, price);
                dirty = true;
            }
            break;
        case MenuInput::Down:
        case MenuInput::Up:
            MoveCursor(InputCode, SellCount, line, top);
            break;
        case MenuInput::Confirm:
        {
            // Gain stands for whether anything is chosen, so rows that bring no money can't be
            // sold on their own.
            if (gain == 0)
            {
                PlaySound(MenuSound::Refused);
                break;
            }
            PlaySound(MenuSound::Confirm);
            setShown(false);
            running = false;
            DrawAnswerPointers();
            DrawCostNumber(MoneyWord(gain), CostX, programA ? CostYProgramA : CostYOtherProgram);
            const bool sell = co_await StartGearQuestion(SellQuestion, std::nullopt, true);
            if (sell)
                CompleteSale(MoneyWord(moneyAfter), items, counts);
            else
                returnToList();
            co_await StartHidePointers();
            break;
        }
        case MenuInput::Back:
        {
            running = false;
            // With nothing gained there is no choice to lose, and the list closes without a
            // question.
            if (gain == 0)
                break;
            setShown(false);
            DrawAnswerPointers();
            const bool leave = co_await StartGearQuestion(LeaveSellQuestion, std::nullopt, true);
            if (!leave)
                returnToList();
            co_await StartHidePointers();
            break;
        }
        default:
            break;
        }
    }
}

// Not a loop like the lists: the gear's state picks one message, and the answer is acted on once.
// Money, fuel and value are written only after a Yes, through the small helpers below.
FMenuTask FGearShopMenu::StartRefuel()
{
    const bool programA = MenuData != nullptr && MenuData->IsMenuProgramA;
    // The gear record comes from a save: fuel at or above its maximum counts as full, so that the price
    // is never negative and a refuel never gives money back.
    const FMutableByteSpan record = MutableGearRecord(ShownGear);
    const std::uint32_t fuel = ShopRecordWord(record, FuelField);
    const std::uint32_t mostFuel = ShopRecordWord(record, MostFuelField);
    const bool fuelFull = fuel >= mostFuel;
    // If the record is too short for these fields, both read as 0 and count as equal, so no repair
    // is offered.
    const std::uint32_t value = ReadU32Le(record, ValueField).value_or(0);
    const std::uint32_t mostValue = ReadU32Le(record, MostValueField).value_or(0);

    std::uint8_t message = NothingToDoMessage;
    // Missing fuel goes first: a gear short of both fuel and value gets the refuel question, and a
    // paid refuel repairs it as well.
    if (!fuelFull)
        message = RefuelQuestion;
    else if (value != mostValue)
        message = RepairQuestion;
    const bool asks = message != NothingToDoMessage;

    // The division drops a started hundred. With fuel 250 of 1000, 750 are missing, which makes 7
    // units and a price of 70; with 950 of 1000 there are 0 units, and the minimum of 10 applies.
    const std::uint32_t units = fuelFull ? 0 : (mostFuel - fuel) / FuelPerUnit;
    const std::uint32_t price = units == 0 ? MoneyPerUnit : MoneyPerUnit * units;

    const auto money = [this]() -> std::uint32_t
    { return Services.GameState != nullptr ? GetGold(Services.GameState->State) : 0; };
    // A save may hold more than the shops store: what is written back is capped as a sale's money is.
    const auto setMoney = [this](std::uint32_t amount)
    {
        if (Services.GameState != nullptr)
            SetGold(Services.GameState->State, StoredMoney(amount));
    };
    const auto setFuel = [this](std::uint64_t amount, std::uint32_t most)
    {
        // The amount is 64-bit and held to the maximum before it is narrowed, so a sum past 16
        // bits ends as a full tank and not as a small wrapped number.
        const auto stored = static_cast<std::uint16_t>(std::min<std::uint64_t>(amount, most));
        static_cast<void>(WriteU16Le(MutableGearRecord(ShownGear), FuelField, stored));
    };
    const auto repair = [this]
    {
        const FMutableByteSpan gear = MutableGearRecord(ShownGear);
        // Reads the maximum afresh and writes only if that read worked, so a short record is left
        // as it is. The sound plays either way.
        if (const std::optional<std::uint32_t> most = ReadU32Le(gear, MostValueField))
            static_cast<void>(WriteU32Le(gear, ValueField, *most));
        PlaySound(TradeSound);
    };

    OpenWindow(MoneyWindow, RefuelWindowX, RefuelWindowY, RefuelWindowWidth, RefuelWindowHeight, false, true,
               static_cast<std::int32_t>(MenuGeneralSlot), false);
    DrawRefuelMoney(money());
    if (asks)
        DrawCostNumber(price, RefuelCostX, programA ? RefuelCostYProgramA : RefuelCostYOtherProgram);
    co_await AwaitMenuFrame(*this);

    DrawAnswerPointers();
    const bool yes = co_await StartGearQuestion(message, std::nullopt, asks);
    if (yes)
    {
        // The total is taken off before anything else, so it doesn't stand beside the partial
        // refuel question, which buys for a different sum.
        CostState = ShopCostState::Hidden;
        if (message == RefuelQuestion)
        {
            // Read again after the answer, so the test and the payment use the gold of this
            // moment.
            const std::uint32_t held = money();
            if (held >= price)
            {
                setMoney(held - price);
                // Paying the full price fills the tank completely, including the part hundred that
                // the price left out.
                setFuel(mostFuel, mostFuel);
                repair();
            }
            else if (co_await StartGearQuestion(PartialRefuelQuestion, std::nullopt, true))
            {
                // What the money buys: a hundred fuel for each ten, the rest kept.
                setFuel(std::uint64_t{fuel} + std::uint64_t{FuelPerUnit} * (held / MoneyPerUnit), mostFuel);
                // With 35 money, fuel 250 and a maximum of 1000, three tens buy 300 fuel: the gear
                // ends at 550 and 5 money remain. Less than ten buys no fuel and is all kept.
                setMoney(held % MoneyPerUnit);
                if (held != 0)
                    repair();
            }
        }
        else if (message == RepairQuestion)
            repair();
    }
    co_await StartHidePointers();
    Screen.RefuelShown = false;
    CloseWindow(MoneyWindow);
}

// Puts up a message, waits for the answer, closes the message and returns the answer. With a
// second message the first answer is overwritten and only the second is returned. Callers draw the
// answer pointers beforehand and hide them afterwards.
TMenuTask<bool> FGearShopMenu::StartGearQuestion(std::uint8_t message, std::optional<std::uint8_t> second,
                                                 bool ask)
{
    const std::uint8_t asking = ask ? 1 : 0;
    co_await StartMessage(message);
    // A message followed by a second one only stands: its answer is not the question's.
    if (second)
    {
        // Both pointers are hidden so that the first message doesn't look like a question.
        AnswerPointerShown[YesPointer] = false;
        AnswerPointerShown[NoPointer] = false;
    }
    else
        AnswerPointerShown[NoPointer] = true;
    bool answer = co_await StartYesNo(asking, second ? 0 : 1);
    co_await StartCloseMessage();
    if (second)
    {
        AnswerPointerShown[NoPointer] = true;
        co_await StartMessage(*second);
        // Replaces the answer of the standing message, so going past that one never counts as a
        // Yes.
        answer = co_await StartYesNo(asking, 1);
        co_await StartCloseMessage();
    }
    co_return answer;
}

// Hides or shows all that a question must cover: three windows, the heading, the cursor and the
// scroll bar. The description is only switched off here; the list loop turns it on again when it
// next selects a row.
void FGearShopMenu::SetListShown(bool shown, bool fitMode)
{
    if (!shown)
        Screen.Shown = false;
    for (const std::int32_t window : {ListWindow, TitleWindow, MoneyWindow})
    {
        if (shown)
            ShowLayer(WindowLayer(window));
        else
            HideLayer(WindowLayer(window));
    }
    const std::size_t heading = HeadingLayer + (fitMode ? 1 : 0);
    if (shown)
        ShowLayer(heading);
    else
        HideLayer(heading);
    ListCursor.Shown = shown;
    ScrollBar.Shown = shown;
}

// Applies the choices to the game state. moneyAfter is the finished sum, price and trade-in
// already settled, so nothing is calculated here beyond the cap.
void FGearShopMenu::CompletePurchase(std::uint32_t moneyAfter)
{
    PlaySound(TradeSound);
    if (Services.GameState == nullptr)
        return;
    FGameState& state = Services.GameState->State;
    SetGold(state, StoredMoney(moneyAfter));
    const FMutableByteSpan gear = MutableGearRecord(ShownGear);
    for (std::size_t row = 0; row < GearShopListRows; ++row)
    {
        const std::uint8_t part = ListItems[row];
        const std::uint8_t quantity = BuyCounts[row];
        const std::uint8_t type = ListTypes[row];
        if (part == 0 || quantity == 0)
            continue;
        if (const std::optional<std::size_t> slot = GearSlotOf(type))
        {
            // The new part simply replaces the fitted one. The old part doesn't enter the
            // inventory, since its value was already counted as the trade-in.
            if (*slot < gear.size())
                gear[*slot] = part;
            continue;
        }
        if (!IsInventoryType(type))
            continue;
        const std::int32_t list = GearShopListOfType(type);
        const FMutableByteSpan items = GetStateSpan(state, list);
        const FMutableByteSpan counts = GetStateSpanAlt(state, list);
        // The two spans are walked together, so the shorter one sets the limit.
        const std::size_t slots = std::min(items.size(), counts.size());
        bool held = false;
        for (std::size_t k = 0; k < slots; ++k)
            if (items[k] == part && !IsFreeEntry(items[k], counts[k]))
            {
                // The sum is formed in 32 bits and capped before it is narrowed: as bytes, 200 +
                // 100 would wrap to 44.
                counts[k] = static_cast<std::uint8_t>(
                    std::min<std::uint32_t>(std::uint32_t{counts[k]} + quantity, ShopMostHeld));
                held = true;
            }
        if (held)
            continue;
        // A new part takes the first slot that holds nothing; a full list takes nothing.
        for (std::size_t k = 0; k < slots; ++k)
            if (IsFreeEntry(items[k], counts[k]))
            {
                items[k] = part;
                counts[k] = std::min(quantity, ShopMostHeld);
                break;
            }
    }
}

// Tells whether a part would find room, counting the parts already chosen on this screen. Types
// that are fitted always pass, because they overwrite a gear slot and need no free one.
bool FGearShopMenu::CanStorePart(std::uint8_t type, std::uint8_t part) const noexcept
{
    if (GearSlotOf(type))
        return true;
    if (!IsInventoryType(type) || Services.GameState == nullptr)
        return false;
    const FGameState& state = Services.GameState->State;
    const std::int32_t list = GearShopListOfType(type);
    std::array<std::uint8_t, GearShopListRows> chosen{};
    std::size_t count = 0;
    // Collects the parts already chosen for the same inventory list, since each may need a free
    // slot of its own. At most one is added per row, so the array can't overflow.
    for (std::size_t row = 0; row < GearShopListRows; ++row)
        if (BuyCounts[row] != 0 && IsInventoryType(ListTypes[row]) &&
            GearShopListOfType(ListTypes[row]) == list)
            chosen[count++] = ListItems[row];
    return ListCanTake(GetStateSpan(state, list), GetStateSpanAlt(state, list), part,
                       std::span<const std::uint8_t>(chosen).first(count));
}

// Compares part numbers: a higher number than the fitted one is an upgrade. With 5 fitted, 7 is an
// upgrade, while 4 and 5 are not. Where there is nothing to compare, the answer is true, which
// leads to the single question.
bool FGearShopMenu::IsUpgrade(std::int32_t row) const noexcept
{
    const std::optional<std::size_t> entry = ShopEntryIndex(row, 0, GearShopListRows);
    if (!entry)
        return true;
    const std::optional<std::size_t> slot = GearSlotOf(ListTypes[*entry]);
    if (!slot)
        return true;
    return ShopRecordByte(GearRecord(ShownGear), *slot) < ListItems[*entry];
}

// With closeWindows false only the screen is cleared, and the windows, scroll bar and cursor stay
// as they are.
void FGearShopMenu::CloseListScreen(bool closeWindows)
{
    ClearScreen();
    if (!closeWindows)
        return;
    CloseWindow(ListWindow);
    CloseWindow(TitleWindow);
    ScrollBar.Shown = false;
    ListCursor.Shown = false;
}

// Stores the finished sum and takes the sold parts out of the live inventory. The spans must be
// the ones the list was built from, because SellSources holds positions in them.
void FGearShopMenu::CompleteSale(std::uint32_t moneyAfter, std::span<std::uint8_t> items,
                                 std::span<std::uint8_t> counts)
{
    PlaySound(TradeSound);
    if (Services.GameState != nullptr)
        SetGold(Services.GameState->State, StoredMoney(moneyAfter));
    // Each row's quantity comes out of the slot it was listed from, never more than that slot holds.
    const std::size_t rows = std::min({SellItems.size(), SellChosen.size(), SellSources.size()});
    for (std::size_t row = 0; row < rows; ++row)
    {
        const std::uint8_t part = SellItems[row];
        const std::uint8_t quantity = SellChosen[row];
        const std::size_t slot = SellSources[row];
        // Rows past the listed ones hold part 0 and drop out here. The slot must also still hold
        // the part that was listed, so a stale position can't take from a different part.
        if (part == 0 || quantity == 0 || slot >= items.size() || slot >= counts.size() ||
            items[slot] != part)
            continue;
        // With 5 held and 3 chosen, 2 remain. When the count reaches 0 the part number is cleared
        // too, so the slot doesn't keep the name of a part it no longer holds.
        counts[slot] = static_cast<std::uint8_t>(counts[slot] - std::min(quantity, counts[slot]));
        if (counts[slot] == 0)
            items[slot] = 0;
    }
}

} // namespace Varnoth
