// The Shop's sell screens: a grid of four categories (a member's fitted accessories, the party's
// accessories, weapons and items), a list of what the party holds of the category chosen (for fitted
// accessories after a member is chosen), quantities chosen for any number of entries, each bringing half
// its price. Circle sells everything chosen after a Yes, Cross leaves (after a Yes when something was
// chosen). Only the sale changes the game state.

#include "core/menu/ShopMenu.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

namespace Varnoth
{

namespace
{

// Compared with the grid index or the list row last drawn, it stands for "nothing drawn", so
// storing it makes the next pass through the loop draw again.
constexpr std::int32_t NoneDrawn = 255;
constexpr std::uint8_t ZoomIdle = 0;

// The category grid: row 0 of the grid rows the row offset names, its pointers from cursor entry 3, the
// highlight bar over the header cells of layers 12-15; the grid starts on the items.
constexpr std::int32_t GridRow = 0;
constexpr std::int32_t GridPointerBase = 3;
constexpr std::int32_t FirstSellIndex = 3;
constexpr std::int32_t HeadingRowBase = 2;
constexpr std::int32_t HeadingLayer = 12;
constexpr std::int32_t HeadingLayerCount = 4;
constexpr std::size_t GridLayer = 10;
constexpr std::size_t CursorDrawnLayer = 3;
constexpr std::size_t CursorShownLayer = 4;

// Grid index 0 is a member's fitted accessories; 1-3 the party lists of these categories.
constexpr std::int32_t FittedIndex = 0;
constexpr std::array<std::uint8_t, 4> GridCategories{ShopCategory::Accessory, ShopCategory::Accessory,
                                                     ShopCategory::Weapon, ShopCategory::Item};

// The rows: the name with the count still held, bright; the chosen quantity beside it.
constexpr std::uint8_t NameShading = 129;
constexpr std::uint8_t CountShading = 130;
constexpr std::int32_t QuantityMarkFrame = 229;

// The sell list's windows, built at once through the zoom camera into the general slot.
struct FSellWindow
{
    std::int32_t Number = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    bool LeftBar = false;
};
constexpr std::array<FSellWindow, 2> SellWindows{{
    {2, 12, 42, 196, 116, true},
    {3, 32, 14, 252, 20, false},
}};

// A question's total.
constexpr std::int32_t CostX = 104;
constexpr std::int32_t CostYProgramA = 83;
constexpr std::int32_t CostYOtherProgram = 84;

constexpr std::uint8_t LeaveQuestion = 146;
constexpr std::uint8_t SellQuestion = 149;
constexpr std::uint8_t ChooseMemberMessage = 152;
constexpr std::uint32_t SaleSound = 209;

// An item whose record has this bit in byte 6 cannot be sold.
constexpr std::size_t ItemFlagsByte = 6;
constexpr std::uint8_t NotForSale = 0x10;

// A member's fitted equipment: the weapon (numbers below 50), the four weapon slots of the form that
// holds more (numbers 50 and up), the three accessory slots.
constexpr std::size_t WeaponSlot = StateLayout::CharacterWeapon;
constexpr std::size_t FourWeaponSlots = 111;
constexpr std::size_t FourWeaponSlotCount = 4;
constexpr std::uint8_t FirstFourSlotWeapon = 50;
constexpr std::size_t AccessorySlot = StateLayout::CharacterAccessory;
constexpr std::size_t AccessorySlotCount = 3;
// The fitted accessories are listed as eight entries, each a count of one.
constexpr std::size_t FittedEntries = 8;

// Money as the screens count it (the shown sum may pass what is stored), handed on as 32 bits.
std::uint32_t MoneyWord(std::uint64_t money) noexcept
{
    // A sum past 32 bits stands at the largest value and doesn't wrap: 4294967296 is handed on as
    // 4294967295, not as 0.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(money, std::numeric_limits<std::uint32_t>::max()));
}

// Hands out a reference that callers keep across frame waits, so the empty tables are a static
// object and not a temporary.
const FShopTables& TablesOf(const FMenuData* data) noexcept
{
    static const FShopTables NoTables{};
    return data != nullptr ? data->ShopTables : NoTables;
}

} // namespace

// Runs the category grid until Back. Each pass waits a frame, redraws if the selection moved, then
// acts on the input, so a move shows on the pass after it. The result is true on the one way out.
TMenuTask<bool> FShopMenu::StartSell()
{
    const FShopTables& tables = TablesOf(MenuData);
    GridSelected = FirstSellIndex;
    // No grid index has been drawn yet: the first pass places the bar and draws the grid through
    // the same test that later follows the cursor.
    DrawnCommand = NoneDrawn;
    bool first = true;
    bool running = true;
    while (running)
    {
        // The wait comes first so that the switch below reads a later frame's input, not the press
        // that led here or the one that ended a category's list.
        co_await AwaitMenuFrame(*this);
        if (first)
        {
            DrawString(HeaderCells, tables.SellTexts, HeadingRowBase);
            StartOpeningZoom();
            co_await StartChoiceGrid(GridRow);
            first = false;
        }
        if (GridSelected != DrawnCommand)
        {
            PlaceHighlightBar(HeaderCells, tables.SellBarX, HeadingLayer, HeadingLayerCount, GridSelected,
                              GridPointerBase);
            DrawChoiceGrid(GridRow);
            DrawnCommand = GridSelected;
        }
        // An empty grid has nothing to move over.
        const std::int32_t last = std::max(GridColumns - 1, 0);
        switch (InputCode)
        {
        // Down lowers the index and Up raises it, both wrapping: with four columns Down goes from
        // 0 to 3 and Up from 3 to 0.
        case MenuInput::Down:
            GridSelected = GridSelected <= 0 ? last : GridSelected - 1;
            break;
        case MenuInput::Up:
            GridSelected = GridSelected >= last ? 0 : GridSelected + 1;
            break;
        case MenuInput::Confirm:
            PlaySound(MenuSound::Confirm);
            co_await RunSellCategory();
            // RunSellCategory has hidden the choices and the headings, so the unchanged selection
            // must count as undrawn for the bar and the grid to be placed again.
            DrawnCommand = NoneDrawn;
            break;
        case MenuInput::Back:
            running = false;
            break;
        default:
            break;
        }
    }
    HideChoices();
    HideLayers(HeadingLayer, HeadingLayerCount);
    co_return true;
}

// Takes the grid off the screen, runs the chosen category to its end and puts the grid's layers
// and heading text back. The bar and the choices are left to StartSell, which redraws them on its
// next pass.
FMenuTask FShopMenu::RunSellCategory()
{
    HideChoices();
    HideLayer(GridLayer);
    HideLayers(HeadingLayer, HeadingLayerCount);
    // Turns false only when the member choice is left with Back; the party lists leave it true.
    // CloseScreen receives it to tell the two endings apart.
    bool keep = true;
    if (GridSelected == FittedIndex)
        keep = co_await RunSellEquipment();
    else if (GridSelected > FittedIndex && GridSelected < static_cast<std::int32_t>(GridCategories.size()))
    {
        const std::uint8_t category = GridCategories[static_cast<std::size_t>(GridSelected)];
        // Without a game state both spans stay empty, and the list then runs with no entries.
        std::span<std::uint8_t> items;
        std::span<std::uint8_t> counts;
        if (Services.GameState != nullptr)
        {
            // For the party lists the spans reach into the game state itself: CompleteSale takes
            // the sold pieces out through them, while RunSellList only reads them and counts on
            // copies of its own.
            FGameState& state = Services.GameState->State;
            items = GetStateSpan(state, ShopListOfCategory(category));
            counts = GetStateSpanAlt(state, ShopListOfCategory(category));
        }
        // The empty categories and member 0 are placeholders: both are used only for fitted
        // equipment, when fromInventory is false.
        co_await RunSellList(items, counts, category, true, {}, 0);
    }
    // A member choice left with Cross opened no list windows to clear.
    CloseScreen(keep, false);
    ShowLayer(GridLayer);
    ShowLayer(CursorShownLayer);
    ShowLayer(CursorDrawnLayer);
    DrawString(HeaderCells, TablesOf(MenuData).SellTexts, HeadingRowBase);
}

// Lets the player pick a member by portrait, gathers that member's accessories into local arrays
// and runs the sell list on them. The result is false only if the choice was left with Back,
// before any list was opened.
TMenuTask<bool> FShopMenu::RunSellEquipment()
{
    const FShopTables& tables = TablesOf(MenuData);
    co_await StartShowPortraits(tables.MemberBoxX);
    co_await StartMessage(ChooseMemberMessage);

    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(Screen.Portraits.size(), 0x7FFFFFFF));
    const std::int32_t last = std::max(count - 1, 0);
    std::int32_t choice = 0;
    std::int32_t drawn = 1;
    // Empty while the choice goes on, then true for Confirm or false for Back; holding either
    // value ends the loop.
    std::optional<bool> accepted;
    while (!accepted)
    {
        co_await AwaitMenuFrame(*this);
        switch (InputCode)
        {
        case MenuInput::Right:
            // The choice wraps at both ends: with three portraits Right goes from 2 to 0, and Left
            // below goes from 0 to 2.
            choice = choice >= last ? 0 : choice + 1;
            break;
        case MenuInput::Left:
            choice = choice <= 0 ? last : choice - 1;
            break;
        case MenuInput::Confirm:
            PlaySound(MenuSound::Confirm);
            accepted = true;
            break;
        case MenuInput::Back:
            accepted = false;
            break;
        default:
            break;
        }
        if (choice != drawn)
        {
            // Only the nine boxes exist; a portrait past them has none to light.
            if (choice >= 0 && choice < static_cast<std::int32_t>(ShopMemberBoxes))
                Screen.BoxShown[static_cast<std::size_t>(choice)] = true;
            if (drawn >= 0 && drawn < static_cast<std::int32_t>(ShopMemberBoxes))
                Screen.BoxShown[static_cast<std::size_t>(drawn)] = false;
            drawn = choice;
        }
    }
    // The message is closed on both ways out, so it has to come before the early return for Back.
    co_await StartCloseMessage();
    if (!*accepted)
        co_return false;

    // The portraits stand side by side in member order: choice k is the k-th available member.
    std::int32_t member = -1;
    // Counts the available members passed so far. With members 0, 2 and 5 available and choice 1,
    // member 0 raises it to 1 and member 2 then matches. If none matches, member stays -1.
    std::int32_t seen = 0;
    for (std::size_t c = 0; c < MemberAvailable.size(); ++c)
    {
        if (!MemberAvailable[c])
            continue;
        if (seen == choice)
        {
            member = static_cast<std::int32_t>(c);
            break;
        }
        ++seen;
    }

    // These arrays live in this coroutine's frame, and RunSellList holds spans into them across
    // its waits; that works because it is awaited to its end here.
    std::array<std::uint8_t, FittedEntries> items{};
    std::array<std::uint8_t, FittedEntries> counts{};
    std::array<std::uint8_t, FittedEntries> categories{};
    counts.fill(1);
    categories.fill(ShopCategory::Accessory);
    if (Services.GameState != nullptr)
        if (const std::optional<FByteSpan> record =
                CharacterRecordIn(std::as_const(Services.GameState->State).Record(), member))
        {
            // Packs the fitted accessories to the front: slots holding 7, 0, 9 give entries 7, 9
            // and then zeros. An entry's position is therefore not its slot, and CompleteSale
            // finds the slot by item number instead.
            std::size_t e = 0;
            for (std::size_t k = 0; k < AccessorySlotCount; ++k)
                if ((*record)[AccessorySlot + k] != 0)
                    items[e++] = (*record)[AccessorySlot + k];
        }
    co_await RunSellList(items, counts, ShopCategory::Accessory, false, categories, member);
    co_return true;
}

// Copies what can be sold into the Sell arrays, then loops over frame wait, redraw and input until
// a sale or a departure. Quantities are moved only between those arrays, so leaving needs no
// undoing; CompleteSale is the one step here that writes the result back. It returns true however
// the list ends.
TMenuTask<bool> FShopMenu::RunSellList(std::span<std::uint8_t> items, std::span<std::uint8_t> counts,
                                       std::uint8_t category, bool fromInventory,
                                       std::span<const std::uint8_t> categories, std::int32_t member)
{
    const FShopTables& tables = TablesOf(MenuData);
    const std::size_t n = items.size();
    // These arrays are members because FillSellRows and CompleteSale read them too. All get the
    // full length n, so an index below n fits each of them, and the unused tail keeps item 0 and
    // is not allowed.
    SellItems.assign(n, 0);
    SellCounts.assign(n, 0);
    SellChosen.assign(n, 0);
    SellAllowed.assign(n, false);
    SellSources.assign(n, 0);
    SellCategories.assign(n, category);
    if (!fromInventory)
        std::copy_n(categories.begin(), std::min(n, categories.size()), SellCategories.begin());

    SellCount = 0;
    // Closes the gaps while remembering where each entry came from: items 5, 0, 8 with counts 3,
    // 0, 2 become SellItems 5, 8 with SellSources 0, 2.
    for (std::size_t p = 0; p < n; ++p)
    {
        const std::uint8_t item = items[p];
        const std::uint8_t count = p < counts.size() ? counts[p] : 0;
        if (item == 0 || count == 0)
            continue;
        if (SellCategories[p] == ShopCategory::Item)
        {
            // The flag is looked up for the item category alone, and a record too short to hold
            // the flag byte leaves the item in the list.
            const FByteSpan record = GetItemRecord(item, ShopCategory::Item);
            if (record.size() > ItemFlagsByte && (record[ItemFlagsByte] & NotForSale) != 0)
                continue;
        }
        const auto m = static_cast<std::size_t>(SellCount++);
        SellItems[m] = item;
        SellCounts[m] = count;
        SellAllowed[m] = true;
        SellSources[m] = static_cast<std::uint32_t>(p);
    }

    ListCursor.Frame = 4;
    ListCursor.Ticks = 0;
    const FGameState* state = Services.GameState != nullptr ? &Services.GameState->State : nullptr;
    // Kept unchanged for the money display. Throughout the loop money equals startMoney plus gain,
    // since both are moved by the same price.
    const std::uint64_t startMoney = state != nullptr ? GetGold(*state) : 0;
    std::uint64_t money = startMoney;
    std::uint64_t gain = 0;
    std::uint32_t price = 0;
    bool first = true;
    // Set whenever a quantity moves; it starts true so that the first pass fills the rows and
    // draws the money.
    bool changed = true;
    bool running = true;
    std::int32_t row = 0;
    std::int32_t top = 0;
    std::int32_t drawnRow = NoneDrawn;
    std::int32_t drawnTop = NoneDrawn;

    // What the question hides, shown again after a No.
    const auto setListShown = [this](bool shown)
    {
        for (const FSellWindow& window : SellWindows)
        {
            const std::size_t layer = MenuWindowShownLayer + static_cast<std::size_t>(window.Number);
            if (shown)
                ShowLayer(layer);
            else
                HideLayer(layer);
        }
        ScrollBar.Shown = shown;
        ListCursor.Shown = shown;
    };

    while (running)
    {
        co_await AwaitMenuFrame(*this);
        // The rows show counts and quantities, so they are refilled after a scroll or a changed
        // quantity; a cursor step within the same rows needs neither. This test must stay ahead of
        // the next block, which stores drawnTop.
        if (top != drawnTop || changed)
        {
            FillSellRows(top);
            DrawScrollBar(SellCount, top);
        }
        if (row != drawnRow || top != drawnTop)
        {
            drawnRow = row;
            // Sets the price that Right and Left use below. It is renewed on every change of row
            // or scroll before the input is read, so a piece is added and taken back at its own
            // entry's price. A row without an entry is selected as item 0, which blanks the sale
            // line.
            if (const std::optional<std::size_t> u = ShopEntryIndex(top, row, n))
                price = SelectSellRow(SellItems[*u], SellCategories[*u]);
            else
                price = SelectSellRow(0, category);
            Screen.Shown = true;
            drawnTop = top;
        }
        PlaceListCursor(row);
        // Opens the windows once the first rows are drawn, then holds back all input until the
        // zoom has come to rest.
        if (first)
        {
            for (const FSellWindow& window : SellWindows)
                OpenWindow(window.Number, window.X, window.Y, window.Width, window.Height, false, true,
                           static_cast<std::int32_t>(MenuGeneralSlot), window.LeftBar);
            StartOpeningZoom();
            // For fitted accessories the portraits are already up from the member choice.
            if (fromInventory)
                co_await StartShowPortraits(tables.MemberBoxX);
            while (ZoomState != ZoomIdle)
                co_await AwaitMenuFrame(*this);
            DrawDecorFrames(tables.SellDecorFrames, tables.SellDecorX, tables.SellDecorY);
            first = false;
        }
        if (changed)
        {
            DrawMoney(MoneyWord(startMoney), MoneyWord(gain), MoneyWord(money));
            changed = false;
        }

        const std::optional<std::size_t> u = ShopEntryIndex(top, row, n);
        switch (InputCode)
        {
        case MenuInput::Right:
            // Moves one piece from held to chosen, so the two always add up to the count listed
            // and neither can overflow its byte. With 3 held at a sale price of 50, two presses
            // leave 1 held, 2 chosen and a gain of 100. Rows without an entry to sell fail the
            // SellAllowed test.
            if (u && SellAllowed[*u] && SellCounts[*u] != 0)
            {
                ++SellChosen[*u];
                --SellCounts[*u];
                money += price;
                gain += price;
                changed = true;
            }
            break;
        case MenuInput::Left:
            // The exact reverse of Right. It needs a chosen piece, so gain and money never drop
            // below where they started.
            if (u && SellAllowed[*u] && SellChosen[*u] != 0)
            {
                ++SellCounts[*u];
                --SellChosen[*u];
                money -= price;
                gain -= price;
                changed = true;
            }
            break;
        case MenuInput::Down:
            // The cursor first walks to the bottom row, then the list scrolls beneath it until the
            // last entry stands there. With 8 rows and 10 entries, for example, top would stop at
            // 2. A list shorter than the rows doesn't scroll.
            if (row + 1 > static_cast<std::int32_t>(ShopRowCount) - 1)
            {
                if (std::int64_t{top} + 1 <=
                    std::int64_t{SellCount} - static_cast<std::int64_t>(ShopRowCount))
                    ++top;
            }
            else
                ++row;
            break;
        case MenuInput::Up:
            if (row - 1 < 0)
            {
                if (top > 0)
                    --top;
            }
            else
                --row;
            break;
        case MenuInput::Confirm:
        {
            // The test is on the money gained, not on the pieces chosen: entries whose halved
            // price is 0 do not open the question by themselves.
            if (gain == 0)
            {
                PlaySound(MenuSound::Refused);
                break;
            }
            PlaySound(MenuSound::Confirm);
            Screen.Shown = false;
            setListShown(false);
            // The loop is taken as finished before the question is asked; only a No sets it
            // running again.
            running = false;
            // This clears the shown flags of all pointers, so it has to run before StartQuestion,
            // which lights the No pointer.
            DrawAnswerPointers();
            const bool programA = MenuData != nullptr && MenuData->IsMenuProgramA;
            // The total is drawn before the question because StartMessage brings up a drawn total
            // together with its text.
            DrawCostNumber(MoneyWord(gain), CostX, programA ? CostYProgramA : CostYOtherProgram);
            const bool sell = co_await StartQuestion(SellQuestion);
            if (sell)
                CompleteSale(MoneyWord(money), items, counts, fromInventory, member);
            else
            {
                setListShown(true);
                // Forgetting both positions makes the next pass refill the rows and select the row
                // again, and that selection is what sets Screen.Shown back to true. The chosen
                // quantities are kept.
                drawnRow = NoneDrawn;
                drawnTop = NoneDrawn;
                running = true;
            }
            co_await StartHidePointers();
            break;
        }
        case MenuInput::Back:
        {
            // With no gain the list closes at once. Otherwise the question decides, and leaving
            // simply drops the chosen quantities, as the game state has not been touched.
            running = false;
            if (gain == 0)
                break;
            Screen.Shown = false;
            setListShown(false);
            DrawAnswerPointers();
            const bool leave = co_await StartQuestion(LeaveQuestion);
            if (!leave)
            {
                setListShown(true);
                drawnRow = NoneDrawn;
                drawnTop = NoneDrawn;
                running = true;
            }
            co_await StartHidePointers();
            break;
        }
        default:
            break;
        }
    }
    co_return true;
}

// Redraws every visible row from entry top onward. The rows share one text image, so it is wiped
// first and all of them are written again, even if a single quantity changed.
void FShopMenu::FillSellRows(std::int32_t top)
{
    std::fill(MiddleTextImage.Units.begin(), MiddleTextImage.Units.end(), std::uint16_t{0});
    for (std::size_t i = 0; i < ShopRowCount; ++i)
    {
        FShopRow& shopRow = Screen.Rows[i];
        shopRow.Marks.clear();
        const auto row = static_cast<std::int32_t>(i);
        const std::optional<std::size_t> p = ShopEntryIndex(top, row, SellItems.size());
        // The test is on the item, not on its count: an entry with all its pieces chosen stays
        // listed with 0 held, so that Left can still take them back.
        if (!p || SellItems[*p] == 0)
        {
            shopRow.Shown = false;
            continue;
        }
        // The categories may be shorter than the items only if a caller filled them apart.
        const std::uint8_t category = *p < SellCategories.size() ? SellCategories[*p] : ShopCategory::Item;
        DrawRow(row, GetItemName(SellItems[*p], category), *p < SellCounts.size() ? SellCounts[*p] : 0,
                NameShading, CountShading);
        if (*p < SellChosen.size() && SellChosen[*p] != 0)
            DrawRowQuantity(row, QuantityMarkFrame, SellChosen[*p]);
    }
}

// Shows the selected entry's name and sale price, lights the boxes of members who can equip it,
// marks those who have it fitted, and returns the sale price. Item 0 hides the name and the price.
std::uint32_t FShopMenu::SelectSellRow(std::uint8_t item, std::uint8_t category)
{
    const FByteSpan record = GetItemRecord(item, category);

    // Entries of the item category have no equip mask, so they light no member's box.
    const std::uint16_t equipMask = category == ShopCategory::Item
                                        ? std::uint16_t{0}
                                        : static_cast<std::uint16_t>(ShopRecordWord(record, 0));
    const std::uint32_t price = ShopRecordWord(record, category == ShopCategory::Weapon ? 4 : 2);
    const std::uint16_t fittedMask = GetEquippedMask(item, category);
    // Halving rounds down: a price of 25 brings 12, and a price of 1 brings nothing.
    const std::uint32_t salePrice = price / 2;
    // The name in plane 0 and the sale price in plane 1 of the description image.
    DrawSaleLine(GetItemName(item, category), salePrice, item != 0);

    // Each available member takes the next of the nine boxes; the sell screen compares nothing.
    Screen.FittedMarks.clear();
    const FShopTables& tables = TablesOf(MenuData);
    std::size_t box = 0;
    for (std::size_t member = 0; member < MemberAvailable.size() && box < ShopMemberBoxes; ++member)
    {
        if (!MemberAvailable[member])
            continue;
        // The mask bit follows the member's number while the box follows the order among available
        // members: with 0, 2 and 5 available, member 2 is tested with bit value 4 but uses box 1.
        const auto bit = static_cast<std::uint16_t>(1u << member);
        Screen.BoxShown[box] = (equipMask & bit) != 0;
        if ((fittedMask & bit) != 0)
            DrawFittedMark(tables.MemberBoxX[box]);
        ++box;
    }
    return salePrice;
}

// Writes the sale into the game state: the money first, then the pieces, either out of the party's
// slots or out of the member's record. The money passed in is the new total, not the gain. Without
// a game state only the sound is played.
void FShopMenu::CompleteSale(std::uint32_t money, std::span<std::uint8_t> items,
                             std::span<std::uint8_t> counts, bool fromInventory, std::int32_t member)
{
    PlaySound(SaleSound);
    if (Services.GameState == nullptr)
        return;
    FGameState& state = Services.GameState->State;
    // The screen may show a higher sum than can be kept; whatever passes ShopMostMoney is lost
    // here.
    SetGold(state, std::min(money, ShopMostMoney));

    const std::size_t entries = std::min({SellItems.size(), SellChosen.size(), SellCategories.size()});
    if (fromInventory)
    {
        // Each entry's quantity comes out of the slot it was listed from, and never more than it holds.
        for (std::size_t i = 0; i < entries && i < SellSources.size(); ++i)
        {
            // The slot is used only if it lies within both spans and still holds the item it was
            // listed with; otherwise the entry is passed over.
            const std::uint8_t item = SellItems[i];
            const std::uint8_t quantity = SellChosen[i];
            const std::size_t slot = SellSources[i];
            if (item == 0 || quantity == 0 || slot >= items.size() || slot >= counts.size() ||
                items[slot] != item)
                continue;
            // Taking the smaller of the two keeps the byte from wrapping below zero. A slot that
            // reaches 0 also loses its item number, so no item is left behind with an empty count.
            counts[slot] = static_cast<std::uint8_t>(counts[slot] - std::min(quantity, counts[slot]));
            if (counts[slot] == 0)
                items[slot] = 0;
        }
        return;
    }

    const std::optional<FMutableByteSpan> record = CharacterRecordIn(state.Record(), member);
    if (!record)
        return;
    // Clears one slot per call, which keeps duplicates right: with accessories 9, 9, 4 fitted and
    // both 9s chosen, the first entry empties the first slot and the second entry finds the next
    // one.
    const auto clearFirst = [&record](std::size_t from, std::size_t slots, std::uint8_t item)
    {
        for (std::size_t k = from; k < from + slots; ++k)
            if ((*record)[k] == item)
            {
                (*record)[k] = 0;
                return;
            }
    };
    for (std::size_t i = 0; i < entries; ++i)
    {
        const std::uint8_t item = SellItems[i];
        if (item == 0 || SellChosen[i] == 0)
            continue;
        if (SellCategories[i] == ShopCategory::Weapon)
        {
            if (item < FirstFourSlotWeapon)
                (*record)[WeaponSlot] = 0;
            else
                clearFirst(FourWeaponSlots, FourWeaponSlotCount, item);
        }
        else if (SellCategories[i] == ShopCategory::Accessory)
            clearFirst(AccessorySlot, AccessorySlotCount, item);
    }
    // Runs once, after all sold pieces are out of the record, so the equipment is applied to its
    // final state. With the flag off, the sale changes only the money and the slots.
    if (Services.Fix(MenuFixFlags::ShopSaleRecomputes) != 0)
        ApplyEquipment(state, member, Equipment);
}

} // namespace Varnoth
