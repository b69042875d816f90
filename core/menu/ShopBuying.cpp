// The Shop's buy list: the stock eight rows at a time with name and price, a quantity chosen for any
// number of entries against the party's money, and for the entry under the cursor its description, the
// members who can equip it, who has it fitted, how each member's weapon or accessory value would change
// and how many the party holds. Circle pays for everything chosen after a Yes, Cross leaves (after a Yes
// when something was chosen). Only the purchase changes the game state.

#include "core/menu/ShopMenu.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace Varnoth
{

namespace
{

constexpr std::int32_t TextLineRows = 13;
// No real position reaches this: the cursor row stays within the eight visible rows and the top
// within the 48 entries. Storing it as the drawn row or top therefore forces a redraw on the next
// pass.
constexpr std::uint8_t NoneDrawn = 255;
// The mark FillBuyRows leaves on a row that can be chosen. Right accepts no other value, so a row
// left at 0 cannot be bought.
constexpr std::uint8_t Affordable = 128;
constexpr std::uint8_t ZoomIdle = 0;

// The rows: bright name and price (plane 1 and 2) when the money covers them, else dark.
constexpr std::uint8_t BrightNameShading = 129;
constexpr std::uint8_t BrightPriceShading = 130;
constexpr std::uint8_t DarkNameShading = 1;
constexpr std::uint8_t DarkPriceShading = 2;
constexpr std::int32_t QuantityMarkFrame = 241;

// The description tables of the screen texts: weapons, accessories, items.
constexpr std::size_t WeaponDescriptions = 8;
constexpr std::size_t AccessoryDescriptions = 9;
constexpr std::size_t ItemDescriptions = 10;

// The owned count's text line lies at VRAM (408, 180).
constexpr std::uint16_t OwnedImageX = 408;

// The heading: header cells 0 and 1 from row base 2 (layer 12 shows cell 0), cell 0 at (236, 126).
constexpr std::size_t HeadingLayer = 12;
constexpr std::int32_t HeadingRowBase = 2;
constexpr std::int32_t HeadingX = 236;
constexpr std::int32_t HeadingY = 126;

// The buy screen's windows, built at once through the zoom camera into the general slot.
struct FBuyWindow
{
    std::int32_t Number = 0;
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    bool LeftBar = false;
};
// Each number also picks the window's layer flag in SetBuyLayers, so opening, hiding and showing
// stay in step through this one table.
constexpr std::array<FBuyWindow, 3> BuyWindows{{
    {2, 12, 42, 196, 116, true},
    {3, 32, 14, 252, 20, false},
    {5, 224, 122, 64, 36, false},
}};

// A question's total.
constexpr std::int32_t CostX = 104;
constexpr std::int32_t CostYProgramA = 83;
constexpr std::int32_t CostYOtherProgram = 84;

constexpr std::uint8_t BuyQuestion = 143;
constexpr std::uint8_t LeaveQuestion = 140;
constexpr std::uint32_t PurchaseSound = 209;

// Character record fields the comparison reads.
constexpr std::size_t BaseWeaponValue = 88;
constexpr std::size_t BaseAccessoryValue = 89;
constexpr std::size_t WeaponSlot = StateLayout::CharacterWeapon;
constexpr std::size_t FourWeaponSlots = 111;
constexpr std::size_t FourWeaponSlotCount = 4;
constexpr std::size_t AccessorySlot = StateLayout::CharacterAccessory;
constexpr std::size_t AccessorySlotCount = 3;
// The member whose form holds four weapons.
constexpr std::int32_t FourWeaponMember = 4;

// Equipment record fields.
constexpr std::size_t WeaponKind = 6;
constexpr std::size_t WeaponValue = 12;
constexpr std::size_t AccessoryValue = 8;
constexpr std::size_t AccessoryGroup = 14;
// A fitted weapon of this kind keeps its value in the four-weapon sum even when the candidate is
// of the same kind.
constexpr std::uint8_t NeverReplacedKind = 5;

// The unit price: bytes 4-5 of a weapon's record, bytes 2-3 of the others'.
std::uint32_t PriceOf(FByteSpan record, std::uint8_t category) noexcept
{
    return ShopRecordWord(record, category == ShopCategory::Weapon ? 4 : 2);
}

// Who can equip it: bytes 0-1 of a weapon's or accessory's record; items are not equipped.
std::uint16_t EquipMaskOf(FByteSpan record, std::uint8_t category) noexcept
{
    if (category == ShopCategory::Item)
        return 0;
    return static_cast<std::uint16_t>(ShopRecordWord(record, 0));
}

// The smaller value is taken from the larger, so the unsigned difference cannot wrap, and the flag
// tells a loss. 40 against 25 gives 15 with the flag set; equal values give 0 with it clear.
FShopValueChange ChangeOf(std::uint32_t current, std::uint32_t candidate) noexcept
{
    return {current > candidate ? current - candidate : candidate - current, candidate < current};
}

// The stock index of a row, or none past the 48 entries.
std::optional<std::size_t> StockIndex(std::int32_t top, std::int32_t row) noexcept
{
    return ShopEntryIndex(top, row, ShopStockEntries);
}

} // namespace

// Each pass of the loop waits a frame, redraws what the last input changed, then handles one
// input. The handlers mostly change only row, top, total and money and leave the drawing to the
// next pass. The result is true whether something was bought or not, which makes RunCommand put
// its header texts back.
TMenuTask<bool> FShopMenu::StartBuy()
{
    const FGameState* state = Services.GameState != nullptr ? &Services.GameState->State : nullptr;
    const std::uint32_t startMoney = state != nullptr ? GetGold(*state) : 0;
    // The money left over. Every choice moves a price between this and the total, so the two add
    // up to the starting money throughout.
    std::uint32_t money = startMoney;
    std::uint32_t total = 0;
    std::uint32_t price = 0;
    bool first = true;
    // Starts set so that the first pass fills the rows and draws the money before any input is
    // handled.
    bool changed = true;
    bool running = true;
    std::int32_t row = 0;
    std::int32_t top = 0;
    std::int32_t drawnRow = NoneDrawn;
    std::int32_t drawnTop = NoneDrawn;
    std::array<std::uint8_t, ShopRowCount> affordable{};
    // Quantities belong to stock entries, not to visible rows, so scrolling keeps them. They must
    // start at 0: CompletePurchase hands over whatever stands here, and a leftover from an earlier
    // visit would not be in the total.
    BuyCounts.fill(0);
    ListLayers.Dimmed = true;
    ListCursor.Frame = 4;
    ListCursor.Ticks = 0;

    static const FShopTables NoTables{};
    const FShopTables& tables = MenuData != nullptr ? MenuData->ShopTables : NoTables;

    while (running)
    {
        co_await AwaitMenuFrame(*this);
        // A changed quantity refills all the rows too, since less money or less room can darken
        // rows other than the chosen one. This test has to come before the next block, which
        // overwrites the drawn top.
        if (top != drawnTop || changed)
        {
            FillBuyRows(top, money, affordable);
            DrawScrollBar(StockCount, top);
        }
        // A quantity change alone does not come here, because the price, the comparison and the
        // held count do not depend on what has been chosen.
        if (row != drawnRow || top != drawnTop)
        {
            // Right and Left charge and refund this price. A move of the cursor is picked up here
            // before the next input is looked at, so the price matches the row under the cursor.
            price = SelectBuyRow(row, top);
            // SetBuyLayers clears this flag but does not set it again. After a No, the reset drawn
            // row leads back here and the details reappear once they are redrawn.
            Screen.Shown = true;
            drawnTop = top;
            drawnRow = row;
        }
        PlaceListCursor(row);
        // Runs once, after the rows and the description have been drawn, so the windows do not
        // open before their contents exist.
        if (first)
        {
            DrawString(std::span<FMenuTextCell>(HeaderCells).first(2), tables.BuyTexts, HeadingRowBase);
            FMenuTextCell& heading = HeaderCells[0];
            heading.SyncBuffer(*this);
            SetScreenRect(heading.A, HeadingX, HeadingY, heading.Width, TextLineRows);
            HideLayer(HeadingLayer);
            for (const FBuyWindow& window : BuyWindows)
                OpenWindow(window.Number, window.X, window.Y, window.Width, window.Height, false, true,
                           static_cast<std::int32_t>(MenuGeneralSlot), window.LeftBar);
            StartOpeningZoom();
            co_await StartShowPortraits(tables.MemberBoxX);
            DrawDecorFrames(tables.BuyDecorFrames, tables.BuyDecorX, tables.BuyDecorY);
            first = false;
            // The switch below is not reached while the zoom runs, so nothing can be chosen until
            // the windows are fully open. The heading stays hidden for the same time.
            while (ZoomState != ZoomIdle)
                co_await AwaitMenuFrame(*this);
            ShowLayer(HeadingLayer);
        }
        // The flag is cleared only here because both the row refill above and the money numbers
        // depend on it.
        if (changed)
        {
            DrawMoney(startMoney, total, money);
            changed = false;
        }

        const std::optional<std::size_t> entry = StockIndex(top, row);
        // The range test comes first because the row is used as an index into the marks.
        const bool rowAffordable = row >= 0 && row < static_cast<std::int32_t>(ShopRowCount) &&
                                   affordable[static_cast<std::size_t>(row)] == Affordable;
        switch (InputCode)
        {
        case MenuInput::Right:
            // Held and already chosen pieces count together with the new one: 7 held and 2 chosen
            // test 10 against the limit. The sum is made in 32 bits, so it cannot wrap as a byte
            // would.
            if (rowAffordable && entry && std::uint32_t{OwnedCount} + BuyCounts[*entry] + 1 <= ShopMostHeld)
            {
                // The row's mark was made with the present money, since each change refills the
                // rows first. The money therefore covers the price and the subtraction cannot go
                // below 0.
                total += price;
                money -= price;
                ++BuyCounts[*entry];
                changed = true;
            }
            break;
        case MenuInput::Left:
            // The row's mark is not asked for here, so a choice can be taken back even after its
            // row went dark. The count test keeps the total from falling below 0.
            if (entry && BuyCounts[*entry] != 0)
            {
                total -= price;
                money += price;
                --BuyCounts[*entry];
                changed = true;
            }
            break;
        case MenuInput::Down:
            // On the last visible row the list scrolls instead of the cursor moving.
            if (row + 1 > static_cast<std::int32_t>(ShopRowCount) - 1)
            {
                // The top stops when the last eight entries are in view: with 20 entries at 12.
                // With 5 entries the limit is -3, so signed arithmetic is needed and the top stays
                // at 0. The cursor can then still reach empty rows, whose mark is 0.
                if (std::int64_t{top} + 1 <=
                    std::int64_t{StockCount} - static_cast<std::int64_t>(ShopRowCount))
                    ++top;
            }
            else
                ++row;
            break;
        case MenuInput::Up:
            // The mirror of Down: the cursor goes up to the first row, then the list scrolls until
            // the top is 0.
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
            // With nothing to pay there is nothing to confirm, so no question is asked.
            if (total == 0)
            {
                PlaySound(MenuSound::Refused);
                break;
            }
            PlaySound(MenuSound::Confirm);
            SetBuyLayers(false);
            HideLayer(HeadingLayer);
            DrawAnswerPointers();
            const bool programA = MenuData != nullptr && MenuData->IsMenuProgramA;
            DrawCostNumber(total, CostX, programA ? CostYProgramA : CostYOtherProgram);
            const bool buy = co_await StartQuestion(BuyQuestion);
            if (buy)
            {
                // The loop ends and the money left over, not the total, is handed on to become the
                // party's new money.
                running = false;
                CompletePurchase(money);
            }
            else
            {
                // After a No the quantities, total and money stand as they were. Resetting the
                // drawn row and top makes the next pass rebuild the rows and the details.
                SetBuyLayers(true);
                drawnRow = NoneDrawn;
                drawnTop = NoneDrawn;
                ShowLayer(HeadingLayer);
            }
            co_await StartHidePointers();
            break;
        }
        case MenuInput::Back:
        {
            // Leaving is assumed first; only a No to the question turns the loop back on.
            running = false;
            HideLayer(HeadingLayer);
            // Nothing was chosen, so there is nothing to lose and the screen ends without a
            // question.
            if (total == 0)
            {
                co_await AwaitMenuFrame(*this);
                break;
            }
            SetBuyLayers(false);
            DrawAnswerPointers();
            const bool leave = co_await StartQuestion(LeaveQuestion);
            if (!leave)
            {
                running = true;
                SetBuyLayers(true);
                drawnRow = NoneDrawn;
                drawnTop = NoneDrawn;
                ShowLayer(HeadingLayer);
            }
            co_await StartHidePointers();
            co_await AwaitMenuFrame(*this);
            break;
        }
        default:
            break;
        }
    }
    Screen.OwnedCellShown = false;
    co_return true;
}

// Fills the visible rows from the top entry on and writes one mark per row, which StartBuy reads
// when Right is pressed. It has to run again after each change of the top, the money or a
// quantity.
void FShopMenu::FillBuyRows(std::int32_t top, std::uint32_t money,
                            std::array<std::uint8_t, ShopRowCount>& affordable)
{
    std::fill(MiddleTextImage.Units.begin(), MiddleTextImage.Units.end(), std::uint16_t{0});
    for (std::size_t i = 0; i < ShopRowCount; ++i)
    {
        affordable[i] = 0;
        FShopRow& shopRow = Screen.Rows[i];
        // Emptied before the entry is looked at, since a count taken back to 0 or an empty row
        // draws no new marks.
        shopRow.Marks.clear();
        const auto row = static_cast<std::int32_t>(i);
        const std::optional<std::size_t> entry = StockIndex(top, row);
        // Entries past the stock's end hold item 0, so a short stock leaves the remaining rows
        // hidden and their marks at 0.
        if (!entry || StockItems[*entry] == 0)
        {
            shopRow.Shown = false;
            continue;
        }
        const std::uint8_t item = StockItems[*entry];
        const std::uint8_t category = StockCategories[*entry];
        const std::uint32_t price = PriceOf(GetItemRecord(item, category), category);
        // A row is bought only when the money covers it and the party's list has room for the item.
        if (money >= price && CanTakeItem(category, item))
            affordable[i] = Affordable;
        // The shading follows the mark and not the money alone: a row the party could pay for is
        // still dark when its list has no room.
        const bool bright = affordable[i] == Affordable;
        DrawRow(row, GetItemName(item, category), price, bright ? BrightNameShading : DarkNameShading,
                bright ? BrightPriceShading : DarkPriceShading);
        if (BuyCounts[*entry] != 0)
            DrawRowQuantity(row, QuantityMarkFrame, BuyCounts[*entry]);
    }
}

// Redraws everything that depends on the entry under the cursor and returns its unit price. It
// also sets OwnedCount by way of DrawOwnedCount, which StartBuy needs for the limit on Right.
std::uint32_t FShopMenu::SelectBuyRow(std::int32_t row, std::int32_t top)
{
    std::uint8_t item = 0;
    std::uint8_t category = ShopCategory::Weapon;
    std::size_t descriptions = WeaponDescriptions;
    if (const std::optional<std::size_t> entry = StockIndex(top, row))
    {
        item = StockItems[*entry];
        category = StockCategories[*entry];
        descriptions = category == ShopCategory::Weapon      ? WeaponDescriptions
                       : category == ShopCategory::Accessory ? AccessoryDescriptions
                                                             : ItemDescriptions;
    }
    const FByteSpan record = GetItemRecord(item, category);

    // The description in plane 0 of its own image, shown by the name cell.
    FByteSpan description;
    // Without the menu data or this table the description stays empty, and the rest of the details
    // are still drawn.
    if (MenuData != nullptr && descriptions < MenuData->ScreenTexts.size() &&
        MenuData->ScreenTexts[descriptions])
        description = MenuData->ScreenTexts[descriptions]->GetMessage(item);

    const std::uint32_t price = PriceOf(record, category);
    const std::uint16_t equipMask = EquipMaskOf(record, category);
    const std::uint16_t fittedMask = GetEquippedMask(item, category);

    DrawDescription(description, item != 0);

    // Each available member takes the next of the nine boxes.
    Screen.FittedMarks.clear();
    static const FShopTables NoTables{};
    const FShopTables& tables = MenuData != nullptr ? MenuData->ShopTables : NoTables;
    // Boxes are counted over available members only, while the masks go by member number. With
    // members 0, 2 and 5 available, boxes 0, 1 and 2 test the bits 1, 4 and 32.
    std::size_t box = 0;
    for (std::int32_t member = 0; member < static_cast<std::int32_t>(MemberAvailable.size()); ++member)
    {
        if (!MemberAvailable[static_cast<std::size_t>(member)])
            continue;
        if (box >= ShopMemberBoxes)
            break;
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << member);
        Screen.BoxShown[box] = (equipMask & bit) != 0;
        if ((fittedMask & bit) != 0)
            DrawFittedMark(tables.MemberBoxX[box]);
        // Both numbers of the box are cleared for each member, or one who cannot equip this entry
        // would keep the differences of the previous one.
        for (auto& set : Screen.Differences)
            set[box].clear();
        if (Screen.BoxShown[box])
        {
            // The first result is the weapon change and the second the accessory change. Both are
            // drawn, the one that does not apply as 0.
            const std::array<FShopValueChange, 2> changes = CompareEquipment(item, category, member);
            for (std::size_t k = 0; k < changes.size(); ++k)
                DrawValueChange(box, k, changes[k]);
        }
        ++box;
    }

    DrawOwnedCount(category, item);
    return price;
}

// Looks for the item in its category's list, where item numbers and counts are two parallel spans.
// A slot that counts as free is passed over even if its item byte matches.
void FShopMenu::DrawOwnedCount(std::uint8_t category, std::uint8_t item)
{
    // Set first, so an item not found, or no game state, gives 0 and not the previous entry's
    // count.
    OwnedCount = 0;
    if (Services.GameState != nullptr)
    {
        const FGameState& state = Services.GameState->State;
        const std::int32_t list = ShopListOfCategory(category);
        const FByteSpan items = GetStateSpan(state, list);
        const FByteSpan counts = GetStateSpanAlt(state, list);
        const std::size_t slots = std::min(items.size(), counts.size());
        for (std::size_t k = 0; k < slots; ++k)
            if (items[k] == item && !IsFreeEntry(items[k], counts[k]))
            {
                OwnedCount = counts[k];
                break;
            }
    }

    DrawOwnedNumber(OwnedCount, OwnedImageX, false);
}

// Works out what the member's value would become without touching the state. The first element is
// the weapon change, the second the accessory change; the one not concerned stays 0.
std::array<FShopValueChange, 2> FShopMenu::CompareEquipment(std::uint8_t item, std::uint8_t category,
                                                            std::int32_t member) const noexcept
{
    std::array<FShopValueChange, 2> changes{};
    FByteSpan character;
    if (Services.GameState != nullptr)
        if (const std::optional<FByteSpan> record =
                CharacterRecordIn(Services.GameState->State.Record(), member))
            character = *record;

    if (category == ShopCategory::Weapon)
    {
        const FByteSpan candidate = Equipment.GetWeapon(item);
        std::uint32_t current = 0;
        std::uint32_t after = 0;
        // This member's value is the sum of four slots, with no base. Kinds 1, 1, 2 and 5 worth
        // 10, 12, 8 and 20 make 50; a candidate of kind 1 worth 15 makes 15 + 15 + 8 + 20 = 58, a
        // gain of 8.
        if (member == FourWeaponMember)
        {
            // Every slot whose weapon is of the candidate's kind would take it; kind 5 stays.
            const std::uint32_t kind = ShopRecordByte(candidate, WeaponKind);
            for (std::size_t k = 0; k < FourWeaponSlotCount; ++k)
            {
                const FByteSpan fitted = Equipment.GetWeapon(
                    static_cast<std::uint8_t>(ShopRecordByte(character, FourWeaponSlots + k)));
                const std::uint32_t fittedKind = ShopRecordByte(fitted, WeaponKind);
                current += ShopRecordByte(fitted, WeaponValue);
                // When no slot has the candidate's kind, the sum after equals the one before and
                // the change is 0.
                after += fittedKind == kind && fittedKind != NeverReplacedKind
                             ? ShopRecordByte(candidate, WeaponValue)
                             : ShopRecordByte(fitted, WeaponValue);
            }
        }
        else
        {
            // The base is in both sums and cancels out: base 20 with 30 fitted and 45 offered
            // compares 50 with 65, a gain of 15.
            const std::uint32_t base = ShopRecordByte(character, BaseWeaponValue);
            const FByteSpan fitted =
                Equipment.GetWeapon(static_cast<std::uint8_t>(ShopRecordByte(character, WeaponSlot)));
            current = base + ShopRecordByte(fitted, WeaponValue);
            after = base + ShopRecordByte(candidate, WeaponValue);
        }
        changes[0] = ChangeOf(current, after);
    }
    else if (category == ShopCategory::Accessory)
    {
        const FByteSpan candidate = Equipment.GetAccessory(item);
        const std::uint32_t base = ShopRecordByte(character, BaseAccessoryValue);
        const std::uint32_t candidateValue = ShopRecordByte(candidate, AccessoryValue);
        std::array<std::uint32_t, AccessorySlotCount> values{};
        std::array<bool, AccessorySlotCount> matches{};
        bool anyMatch = false;
        // The accessory value is the base plus all three slots, so a change in one slot has to be
        // weighed against the full sum.
        std::uint32_t current = base;
        for (std::size_t k = 0; k < AccessorySlotCount; ++k)
        {
            const FByteSpan fitted = Equipment.GetAccessory(
                static_cast<std::uint8_t>(ShopRecordByte(character, AccessorySlot + k)));
            values[k] = ShopRecordByte(fitted, AccessoryValue);
            current += values[k];
            // Both records must reach past the two group bytes before they are compared, and group
            // 0 matches nothing, so accessories without a group do not replace each other here.
            const bool whole = fitted.size() >= AccessoryGroup + 2 && candidate.size() >= AccessoryGroup + 2;
            const std::uint32_t group = ShopRecordWord(fitted, AccessoryGroup);
            matches[k] = whole && group != 0 && group == ShopRecordWord(candidate, AccessoryGroup);
            anyMatch = anyMatch || matches[k];
        }
        std::uint32_t after = base;
        if (anyMatch)
        {
            // The candidate takes the place of every accessory of its group.
            for (std::size_t k = 0; k < AccessorySlotCount; ++k)
                after += matches[k] ? candidateValue : values[k];
        }
        else
        {
            // Else it takes the weakest slot's place; of equal slots the later one.
            std::size_t weakest = 0;
            // Values 5, 8 and 5 pick slot 2, the later of the two equal ones. A candidate worth 7
            // then gives 7 + 5 + 8 = 20 over the base instead of 18, a gain of 2.
            if (values[1] <= values[0])
                weakest = 1;
            if (values[2] <= std::min(values[0], values[1]))
                weakest = 2;
            after += candidateValue;
            for (std::size_t k = 0; k < AccessorySlotCount; ++k)
                if (k != weakest)
                    after += values[k];
        }
        changes[1] = ChangeOf(current, after);
    }
    return changes;
}

// Takes the money left after the purchase, writes it, then adds every chosen entry to its list. An
// item already held has its count raised; otherwise it gets a slot of its own.
void FShopMenu::CompletePurchase(std::uint32_t money)
{
    PlaySound(PurchaseSound);
    if (Services.GameState == nullptr)
        return;
    FGameState& state = Services.GameState->State;
    SetGold(state, std::min(money, ShopMostMoney));
    // Goes through the whole stock, since quantities may have been chosen on rows that have since
    // scrolled out of view.
    for (std::size_t i = 0; i < ShopStockEntries; ++i)
    {
        const std::uint8_t item = StockItems[i];
        const std::uint8_t quantity = BuyCounts[i];
        if (item == 0 || quantity == 0)
            continue;
        const std::int32_t list = ShopListOfCategory(StockCategories[i]);
        const FMutableByteSpan items = GetStateSpan(state, list);
        const FMutableByteSpan counts = GetStateSpanAlt(state, list);
        const std::size_t slots = std::min(items.size(), counts.size());
        // A slot emptied to count 0 holds nothing, whatever its item byte says: it is free for any item.
        bool held = false;
        for (std::size_t k = 0; k < slots; ++k)
            if (items[k] == item && !IsFreeEntry(items[k], counts[k]))
            {
                // The sum is capped before it is narrowed to a byte. Narrowed first, 250 + 10
                // would become 4.
                counts[k] =
                    static_cast<std::uint8_t>(std::min<std::uint32_t>(counts[k] + quantity, ShopMostHeld));
                held = true;
            }
        // Without this stop an item that was just raised would also be stored a second time in a
        // free slot.
        if (held)
            continue;
        // A new item goes into the first slot that holds nothing, an emptied one included.
        for (std::size_t k = 0; k < slots; ++k)
            if (IsFreeEntry(items[k], counts[k]))
            {
                // Item and count are both written, because an emptied slot may still carry the
                // number of another item.
                items[k] = item;
                counts[k] = std::min(quantity, ShopMostHeld);
                break;
            }
    }
}

// Hides the buy screen behind a question and brings it back after a No.
void FShopMenu::SetBuyLayers(bool show) noexcept
{
    // Only cleared here. Setting it is left to StartBuy, which does so after the details have been
    // redrawn.
    if (!show)
        Screen.Shown = false;
    for (const FBuyWindow& window : BuyWindows)
    {
        const std::size_t layer = MenuWindowShownLayer + static_cast<std::size_t>(window.Number);
        if (show)
            ShowLayer(layer);
        else
            HideLayer(layer);
    }
    ScrollBar.Shown = show;
    ListCursor.Shown = show;
}

// Asks whether the item's list has room, counting the entries already chosen for that same list.
// Several new items may each need a slot, and the state does not hold them until the purchase.
bool FShopMenu::CanTakeItem(std::uint8_t category, std::uint8_t item) const noexcept
{
    // Without a game state no row is marked, so nothing can be chosen.
    if (Services.GameState == nullptr)
        return false;
    const FGameState& state = Services.GameState->State;
    const std::int32_t list = ShopListOfCategory(category);
    // One place per stock entry, so the count cannot run past the end even when every entry was
    // chosen.
    std::array<std::uint8_t, ShopStockEntries> chosen{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < ShopStockEntries; ++i)
        if (BuyCounts[i] != 0 && ShopListOfCategory(StockCategories[i]) == list)
            chosen[count++] = StockItems[i];
    return ListCanTake(GetStateSpan(state, list), GetStateSpanAlt(state, list), item,
                       std::span<const std::uint8_t>(chosen).first(count));
}

} // namespace Varnoth
