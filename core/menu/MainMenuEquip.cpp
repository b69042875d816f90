// The equipment screen: a member's (or its gear's) equipment slots beside the list of what the party
// holds that fits the chosen slot. Moving through the list puts each candidate into the slot at once so
// that the value bars show the change; Circle keeps it (the inventory gives the new item and takes the
// old one back), Cross puts every slot back as the snapshot taken on entering the list holds it.
//
// Slots and their record bytes (page, row): page 0 row 0 the weapon (character 106, gear 12, lists 1 and
// 3), page 0 rows 1-3 the accessories (character 116-118, gear 9-11, lists 2 and 4), page 1 rows 0-3
// the second set of character number 4 (character 111-114, gear 4-7, lists 1 and 3).

#include "core/menu/MainMenu.h"

#include "core/base/ConsoleMath.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{

namespace
{

// Layers.
constexpr std::size_t StatusCardLayer = 7;
constexpr std::size_t PlayTimeLayer = 6;
constexpr std::size_t MarkerListsLayer = 47;
constexpr std::size_t FirstLabelLayer = 64;
constexpr std::int32_t LabelCount = 6;
constexpr std::size_t CompareLayer = ValueBarCompareLayer;
constexpr std::size_t ThumbLayer = 73;      // the scroll thumb's (DrawMarker)
constexpr std::int32_t SlotCursorSetUp = 3; // SetUpCursors: one cursor in marker list 0
constexpr std::size_t EquipScreenLayer = 76;
constexpr std::size_t ListCursorLayer = 80;
constexpr std::size_t WindowOneShownLayer = MenuWindowShownLayer + 1;

// The list cursor is animated sprite 0 in the single-column layout; the slot cursor is marker list 0.
constexpr std::size_t ListCursorSprite = 0;
constexpr std::int32_t ListCursorLayout = 3;
constexpr std::size_t SlotCursorList = 0;

// The list: eight rows from y 18, 13 apart; names at x 168, counts at x 268; the scroll thumb at x 148.
constexpr std::int32_t VisibleRows = 8;
constexpr std::int32_t LastVisibleRow = VisibleRows - 1;
constexpr std::int32_t ListTop = 18;
constexpr std::int32_t RowHeight = 13;
constexpr std::int32_t NameX = 168;
constexpr std::int32_t CountX = 268;
constexpr std::int32_t ThumbX = 148;
constexpr std::int32_t ThumbHalfHeight = 50;
constexpr std::int32_t ThumbFullHeight = 100;
// No list is scanned past 200 entries, so at most 200 candidates can be found; the bound keeps the
// writes to the candidate arrays in step with that.
constexpr std::size_t MostCandidates = 200;

// Each row's texts: the name on bit pair 0 and the count on bit pair 1 of one image, 24 units by 13 rows
// at x 384 (even rows) or 408 (odd rows), row 128 + 13 x (k / 2); the cells read it as InitTextCellShaded
// places cell k of row base 128.
constexpr std::uint16_t RowImageX = 384;
constexpr std::int16_t RowImageUnits = 24;
constexpr std::int32_t RowImageFirstRow = 128;
constexpr std::uint8_t NamePlaneFlags = 0x81;  // bright, bit pair 0
constexpr std::uint8_t CountPlaneFlags = 0x82; // bright, bit pair 1
constexpr std::int32_t NamePlane = 0;
constexpr std::int32_t CountPlane = 1;
// The count's character codes: digit d is code 16 + d, a blank tens place code 195.
constexpr std::uint16_t FirstDigitCode = 16;
constexpr std::uint16_t BlankCode = 195;
constexpr std::uint8_t MostShownCount = 99;

// The description: three lines at x 16, y 150, 166 and 182, each its own image of DescriptionImage's size
// at x 448 (texture page 7), rows 208, 221 and 234, on bit pair 0.
constexpr std::int32_t DescriptionLines = 3;
constexpr std::int32_t DescriptionX = 16;
constexpr std::int32_t DescriptionY = 150;
constexpr std::int32_t DescriptionLineStep = 16;
constexpr std::uint16_t DescriptionImageX = 448;
constexpr std::int32_t DescriptionFirstRow = 208;
constexpr std::uint16_t DescriptionTexturePage = DescriptionImageX / 64;
constexpr std::uint16_t PlanePalette = 0x7440;
constexpr std::uint8_t TextCode = 0x2C;

// The member's name strip: entry 2 of the name table places it.
constexpr std::size_t NameStripIndex = 2;

// The slot labels at x 24; the slot cursor 16 x 16 at x 140.
constexpr std::int32_t LabelX = 24;
constexpr std::int32_t LabelRowBase = 4;
constexpr std::int32_t SlotCursorLeft = 140;
constexpr std::int32_t SlotCursorSize = 16;

// The windows: 2 the list, 3 the value bars, 4 the slots, 5 the description.
constexpr std::int32_t SlotsWindow = 4;
constexpr std::array<std::int32_t, 4> ClearedWindows{2, 3, 4, 5};

// Kernel message tables of the names and screen texts of the descriptions, by list 1-4.
constexpr std::array<std::int32_t, 5> NameTables{0, 23, 17, 51, 50};
// Both tables are indexed by the list number itself. Lists start at 1, so entry 0 only fills the
// place.
constexpr std::array<std::size_t, 5> DescriptionTexts{0, 4, 5, 6, 7};

// Inventory lists.
constexpr std::int32_t WeaponList = 1;
constexpr std::int32_t AccessoryList = 2;
constexpr std::int32_t GearItemList = 3;
constexpr std::int32_t GearPartList = 4;

// The kind and the item-number rules of the first slot and of the second page.
constexpr std::uint8_t MostFirstSlotKind = 5;
// The two pages of one list are told apart by item number: the first slot takes numbers below 50,
// the second page takes 50 and up.
constexpr std::uint8_t FirstSecondPageItem = 50;

// The character number with a second page.
constexpr std::uint8_t SecondPageCharacter = 4;
constexpr std::uint8_t FullCounter = 100;

// The record bytes of the snapshot's three sets.
struct FSnapshotSets
{
    // First record byte of the set, which covers Count bytes from there. A begins with the first
    // slot, B with the second page's row 0, and C with the first accessory.
    std::uint32_t A;
    std::uint32_t B;
    std::uint32_t C;
    std::size_t Count;
};
constexpr FSnapshotSets CharacterSets{106, 111, 116, 5};
constexpr FSnapshotSets GearSets{12, 4, 9, 4};
// Each set has five places in the 15-byte snapshot whatever its Count is, so B starts at 5 and C
// at 10 for characters and gears alike. A gear fills four of each five, and the fifth stays 0.
constexpr std::size_t SetBStart = 5;
constexpr std::size_t SetCStart = 10;
// Three bytes of set C are accessories. For a gear the fourth would be byte 9 + 3 = 12, which is
// also the first byte of set A, so set C is put back and searched for groups over three bytes
// only.
constexpr std::size_t RestoredSetC = 3;

constexpr const FSnapshotSets& SetsOf(bool gear) noexcept
{
    return gear ? GearSets : CharacterSets;
}

// The gears whose record follows another's parts.
struct FLinkedGear
{
    std::uint8_t Gear;
    std::uint8_t Linked;
};
// A gear stands at most once on the left side, so RefreshGearValues passes parts on to one other
// gear at most. Gears from 7 up have no entry here and pass nothing on.
constexpr std::array<FLinkedGear, 7> LinkedGears{
    {{0, 1}, {1, 15}, {2, 10}, {3, 11}, {4, 12}, {5, 13}, {6, 14}}};

constexpr std::uint32_t LastGear = StateLayout::GearCount - 1;
constexpr std::uint32_t MemberBits = 16;
constexpr std::uint32_t GearBits = 32;

// Where an equipment slot lives: its record byte and the list it draws from.
struct FEquipSlot
{
    std::uint32_t Offset = 0;
    std::int32_t List = 0;
    // The scan's length in list entries.
    std::size_t Scan = 0;
};

// Turns a place on the screen into a record byte, a list and a scan length, so that listing,
// preview, commit and description agree on the slot. A row outside 0-3 is clamped and any page but
// 0 counts as the second. Page 0 row 2 gives character byte 115 + 2 = 117 with list 2, or gear
// byte 8 + 2 = 10 with list 4.
FEquipSlot SlotOf(std::int32_t page, std::int32_t row, bool gear) noexcept
{
    const auto r = static_cast<std::uint32_t>(std::clamp<std::int32_t>(row, 0, 3));
    if (page != 0)
        return {gear ? 4 + r : 111 + r, gear ? GearItemList : WeaponList, 100};
    if (r == 0)
        return {gear ? 12u : 106u, gear ? GearItemList : WeaponList, 100};
    return {gear ? 8 + r : 115 + r, gear ? GearPartList : AccessoryList, gear ? 150u : 200u};
}

// The 20-byte record of the game-data table, when wholly inside it.
FByteSpan GameDataRecord(const FMenuData* data, std::uint8_t item) noexcept
{
    // The result is an empty span when there is no menu data or the table ends before the record
    // does. BuildEquipCandidates takes an empty record as a reason to leave the item out.
    if (data == nullptr)
        return {};
    const FByteSpan table = data->GameDataFile43;
    const std::uint64_t at = std::uint64_t{GearParts::GameDataRecordBytes} * item;
    if (at + GearParts::GameDataRecordBytes > table.size())
        return {};
    return table.subspan(static_cast<std::size_t>(at), GearParts::GameDataRecordBytes);
}

// Whether bit n of the mask is set, for n inside the mask's width.
bool HasBit(std::uint32_t mask, std::uint32_t n, std::uint32_t width) noexcept
{
    // The width is tested before the shift, because shifting a 32-bit value by 32 or more is
    // undefined. A member number of 255, for example, gives false without shifting.
    return n < width && ((mask >> n) & 1u) != 0;
}

// The count as two character codes: the tens (blank below 10) and the ones.
std::array<std::uint16_t, 2> CountCodesOf(std::uint8_t count) noexcept
{
    // A count of 7 gives the codes 195 and 23, 42 gives 20 and 18, and anything above 99 is shown
    // as 99 with 25 and 25. Capping first keeps the tens to one digit.
    const std::uint8_t shown = std::min(count, MostShownCount);
    const auto tens = static_cast<std::uint16_t>(shown / 10);
    const auto ones = static_cast<std::uint16_t>(shown % 10);
    return {tens == 0 ? BlankCode : static_cast<std::uint16_t>(FirstDigitCode + tens),
            static_cast<std::uint16_t>(FirstDigitCode + ones)};
}

void SetTextCell(FMenuTextCell& cell, std::int32_t width, std::int32_t x, std::int32_t y) noexcept
{
    // The width is stored in a byte, so it is clamped before the cast. The corners then use the
    // stored value, which keeps the drawn rectangle as wide as the cell says.
    cell.Width = static_cast<std::uint8_t>(std::clamp<std::int32_t>(width, 0, 255));
    SetRectCorners(cell.A, x, y, cell.Width, RowHeight);
}

} // namespace

// --- The flow ----------------------------------------------------------------------------------------------

FMenuTask FMainMenu::StartEquip(std::int32_t slot, std::uint8_t slide, bool gear)
{
    // A value none of the drawn positions can have: slots end at 2, rows at 3, the cursor at 7 and
    // the top at 192 (200 candidates less 8 rows). Setting a drawn value to it makes the next pass
    // draw that part again.
    constexpr std::int32_t Unset = 255;
    bool stay = true;
    bool refresh = true;
    bool listOpen = false;
    // While this is false, the next value refresh leaves the record alone. It must be false
    // whenever the slot's own item is to be shown, since PreviewCandidate would overwrite that
    // item with the candidate under the cursor.
    bool preview = false;
    // Set after a commit that leads on to the second page; the next pass then behaves as if
    // Confirm had been pressed there and opens that list by itself.
    bool reenter = false;
    bool first = true;
    std::int32_t page = 0;
    std::int32_t row = 0;
    std::int32_t cursor = 0;
    std::int32_t top = 0;
    std::int32_t maximumTop = 0;
    std::int32_t drawnSlot = Unset;
    std::int32_t drawnRow = Unset;
    std::int32_t drawnPage = Unset;
    std::int32_t drawnCursor = Unset;
    std::int32_t drawnTop = Unset;

    HideLayer(StatusCardLayer);
    // The labels and the slot cursor have to exist before the loop, whose first pass places both.
    // The snapshot is needed as well, because the accessory rule of BuildEquipCandidates reads it.
    InitEquipScreen(gear);
    SnapshotEquipment(slot, gear);
    co_await AwaitMenuFrame(*this);

    while (stay)
    {
        // Drawing first, from what changed since the last frame.
        const bool slotChanged = slot != drawnSlot;
        // These flags compare with what the last pass drew, not with the last input, so a jump to
        // another member, a page turn and a forced redraw all take the same path.
        const bool placeChanged = slotChanged || row != drawnRow || page != drawnPage;
        const bool topChanged = top != drawnTop;
        const bool cursorChanged = cursor != drawnCursor;
        if (refresh || slotChanged)
        {
            // The screen counts its pages from 0, while this call is given 1 or 2.
            DrawStatusTexts(slot, page + 1, listOpen, gear);
            ShowEquipSlotLabels(page);
            refresh = false;
        }
        // The list is the chosen slot's: a new slot position lists afresh as a new top does.
        if (topChanged || placeChanged)
        {
            // This has to come before the preview and the description below, which look up the
            // candidate at top + cursor in the list built here.
            maximumTop = BuildEquipCandidates(slot, top, row, page, gear);
            // With more than eight candidates the thumb is 50 high and its top moves from y 18 to
            // y 68. For top 3 of at most 12, 3 x 100 / 12 = 25, halved to 12, gives y 30. A list
            // that fits gets a thumb of the full 100 and no division by zero.
            if (maximumTop > 0)
                DrawMarker(ThumbX, ListTop + (top * 100 / maximumTop) / 2, ThumbHalfHeight);
            else
                DrawMarker(ThumbX, ListTop, ThumbFullHeight);
        }
        if (listOpen)
            StepAnimatedSprite(cursor, top, ListCursorLayout, ListCursorSprite);
        else
            HideLayer(ListCursorLayer);
        // Moving between the slots changes none of these three, so walking over the slots does not
        // write to the record or recompute the values.
        if (cursorChanged || topChanged || slotChanged)
        {
            // The candidate goes into the record before the values are computed, since they are to
            // show the member as if it were equipped.
            if (preview)
                PreviewCandidate(slot, row, cursor, top, page, gear);
            preview = true;
            if (gear)
                RefreshGearValues(slot);
            else
                ComputeMemberValues(slot);
            // Shows the candidate's text. When the place changed too, the call further down writes
            // the slot's own item into the same cells, so the later call decides what is seen.
            ShowEquipDescription(row, cursor, top, page, gear, false, slot);
            DrawValueBars(1, listOpen, gear);
        }
        // Leaving the list sets drawnSlot to Unset, which makes this true: the description goes
        // back from the last candidate to what the slot really holds.
        if (placeChanged)
        {
            ShowEquipDescription(row, cursor, top, page, gear, true, slot);
            PlaceEquipSlotCursor(page, row);
        }
        // Noted after the drawing and before the input is handled, so that whatever the input
        // changes shows up as a difference on the next pass.
        drawnSlot = slot;
        drawnRow = row;
        drawnPage = page;
        drawnCursor = cursor;
        drawnTop = top;

        // The windows open on the first pass only, after the rows, texts and bars have been
        // prepared once, so they do not open on empty contents.
        if (first)
        {
            first = false;
            OpenWindow(2, 148, 10, 148, 116, false, true, static_cast<std::int32_t>(MenuGeneralSlot), true);
            OpenWindow(3, 108, 135, 196, 72, false, true, static_cast<std::int32_t>(MenuGeneralSlot), false);
            OpenWindow(5, 8, 142, 96, 64, false, true, static_cast<std::int32_t>(MenuGeneralSlot), false);
            if (slide != 0)
            {
                // With a slide, the panels are waited for first and then whatever is left of the
                // zoom. The slot cursor is lit only after both, and the input is read only then
                // too.
                StartOpeningZoom();
                co_await StartPanelsSlide(0, 0);
                while (ZoomState != 0)
                    co_await AwaitMenuFrame(*this);
            }
            MarkerShown[SlotCursorList] = 1;
            HideLayer(PlayTimeLayer);
            HideLayer(WindowOneShownLayer);
        }

        ShowLayer(MarkerListsLayer);
        std::uint8_t input = InputCode;
        // The made-up Confirm replaces the real input of this frame. It comes after the drawing,
        // so the second page is already listed and its labels shown when the list opens.
        if (reenter)
        {
            reenter = false;
            input = MenuInput::Confirm;
        }
        // Confirm and Back share this way back to the slots. It clears preview and unsets the
        // drawn slot and cursor, so the next pass lists, describes and computes from the record as
        // it now stands. Page and row are left alone, which is what lets a commit turn the page
        // before calling it.
        const auto leaveList = [&]()
        {
            HideLayer(ListCursorLayer);
            MarkerShown[SlotCursorList] = 1;
            cursor = 0;
            top = 0;
            listOpen = false;
            drawnCursor = Unset;
            refresh = true;
            preview = false;
            HideLayer(CompareLayer);
            drawnSlot = Unset;
        };
        if (!listOpen)
        {
            // On a gear's second page the cursor stops at rows 0 and 3 only, so both Up and Down
            // switch between these two.
            const bool secondPageGear = gear && page == 1;
            switch (input)
            {
            case MenuInput::Right:
            case MenuInput::Left:
                // Left and Right do the same thing, since there are just two pages. For other
                // members they are ignored.
                if (SlotMember(static_cast<std::size_t>(slot)) == SecondPageCharacter)
                {
                    page = 1 - page;
                    row = 0;
                    refresh = true;
                }
                break;
            case MenuInput::Down:
                if (secondPageGear)
                    row = row == 3 ? 0 : 3;
                else
                    row = row >= 3 ? 0 : row + 1;
                break;
            case MenuInput::Up:
                if (secondPageGear)
                    row = row == 0 ? 3 : 0;
                else
                    row = row <= 0 ? 3 : row - 1;
                break;
            case MenuInput::Confirm:
                // Taken anew just before the list opens, so that Back returns to the equipment as
                // it was at this moment, with earlier commits included.
                SnapshotEquipment(slot, gear);
                listOpen = true;
                top = 0;
                cursor = 0;
                refresh = true;
                MarkerShown[SlotCursorList] = 0;
                ShowLayer(ListCursorLayer);
                break;
            case MenuInput::Back:
                stay = false;
                break;
            case MenuInput::R1:
            case MenuInput::L1:
            {
                const std::int32_t next = NextOccupiedSlot(slot, input == MenuInput::L1, gear);
                // Getting the same slot back means there is nobody to move to, and page and
                // preview stay as they are.
                if (next != slot)
                {
                    slot = next;
                    page = 0;
                    // Without this the new member's slot would at once receive the candidate at
                    // the cursor, because a changed slot also leads to the preview step.
                    preview = false;
                    // The lists' group rule and the status texts read the snapshot: the new member's own.
                    SnapshotEquipment(slot, gear);
                }
                break;
            }
            default:
                break;
            }
        }
        else
        {
            switch (input)
            {
            case MenuInput::Down:
                // The cursor walks the eight rows first and the list scrolls only once it stands
                // on the last. From cursor 7 and top 4, Down leaves the cursor at 7 and makes top
                // 5, unless maximumTop is 4. In a list shorter than eight the cursor can pass the
                // last candidate; those rows stand for no item.
                if (++cursor > LastVisibleRow)
                {
                    cursor = LastVisibleRow;
                    top = std::min(top + 1, maximumTop);
                }
                break;
            case MenuInput::Up:
                // The mirror of Down: the list scrolls only when the cursor is already on the top
                // row, and it stops at 0.
                if (--cursor < 0)
                {
                    cursor = 0;
                    top = std::max(top - 1, 0);
                }
                break;
            case MenuInput::Confirm:
                // True comes back only for the first slot of the character with two pages. The
                // second page's items must match the kind of the first page's, so a newly chosen
                // first item starts the second page over: its first slot is emptied and its list
                // opens next.
                if (CommitEquipment(slot, row, page, gear))
                {
                    page = 1 - page;
                    refresh = true;
                    reenter = true;
                    ReturnSecondPageFirst(slot, gear);
                }
                // The snapshot follows the commit and the return of the second page's item, so
                // that it holds the final state. Taken earlier, it would let a later Back bring
                // back an item that has already gone to the inventory.
                SnapshotEquipment(slot, gear);
                leaveList();
                break;
            case MenuInput::Back:
                // The record is put back before leaveList forces the redraw, so the values
                // computed next are the old ones again.
                RestoreEquipment(slot, gear);
                leaveList();
                break;
            default:
                break;
            }
        }
        // Leaves without waiting for another frame, so the layers below are hidden in the frame of
        // the button press.
        if (!stay)
            break;
        co_await AwaitMenuFrame(*this);
    }
    HideLayer(MarkerListsLayer);
    HideLayer(ListCursorLayer);
}

TMenuTask<std::uint8_t> FMainMenu::StartEquipCommand(std::int32_t slot)
{
    // Opened from the menu, the screen brings its sliding panels and shows the character, not the
    // gear. The result is 1 however the screen was left, since backing out is the one way to end
    // it.
    co_await StartEquip(slot, 1, false);
    co_return 1;
}

FMenuTask FMainMenu::StartCloseEquip()
{
    // With this layer hidden, SubmitEquipScreen draws no more rows, name strip or description, so
    // their flags and cells need no clearing here.
    HideLayer(EquipScreenLayer);
    // The window numbers are shared with other screens, and ClearWindowText clears the text flags
    // it keeps under each number. It has none for 5; the description went with the layer above.
    for (const std::int32_t n : ClearedWindows)
        ClearWindowText(n);
    co_await AwaitMenuFrame(*this);
    HideLayers(static_cast<std::int32_t>(FirstLabelLayer), LabelCount);
    HideLayer(ThumbLayer);
    HideLayer(CompareLayer);
}

// --- Drawing -----------------------------------------------------------------------------------------------

void FMainMenu::InitEquipScreen(bool gear)
{
    // Starts as zeros, which is what is drawn when there is no menu data. In the table the six
    // gear labels directly follow the six character labels, hence the offset of six for a gear.
    std::array<std::uint8_t, LabelCount> labels{};
    if (MenuData != nullptr)
        for (std::size_t i = 0; i < labels.size(); ++i)
            labels[i] =
                MenuData->MainTables.Byte(MainTablePlaces::EquipLabelTexts + (gear ? labels.size() : 0) + i);
    DrawString(EquipScreen.ListCells, labels, LabelRowBase);
    // The slot cursor: marker list 0's one cursor.
    SetUpCursors(SlotCursorSetUp);
    // Starts the list cursor's animation from its reset state each time the screen is entered.
    ResetAnimatedSprite(ListCursorSprite);
    DrawSwitchArrows(1, gear);
}

std::int32_t FMainMenu::BuildEquipCandidates(std::int32_t slot, std::int32_t top, std::int32_t row,
                                             std::int32_t page, bool gear)
{
    // Collects every item of the slot's list that may go there, then draws the eight rows from top
    // and returns the greatest top. The member's record is only read. The snapshot must be the
    // member's own, and later calls must use the same top, because they index the candidates by
    // top + cursor.
    FEquipScreen& screen = EquipScreen;
    screen.CandidateCount = 0;
    const FEquipSlot place = SlotOf(page, row, gear);
    const FGameState* state = GameState();
    // A slot outside the party's three counts as empty, 255, and then no candidate is listed.
    const std::uint8_t member = slot >= 0 && slot <= 2 ? SlotMember(static_cast<std::size_t>(slot)) : 255;
    const std::uint8_t gearNumber = gear ? GetCharacterGear(member) : MenuNoGear;

    // Each list keeps its items' data in a table of its own. All the checks below go through this
    // one lookup, and an unknown list gives an empty record.
    const auto record = [this](std::int32_t list, std::uint8_t item) -> FByteSpan
    {
        switch (list)
        {
        case WeaponList:
            return Equipment.GetWeapon(item);
        case AccessoryList:
            return Equipment.GetAccessory(item);
        case GearItemList:
            return GameDataRecord(MenuData, item);
        case GearPartList:
            return GearParts.GetD(item);
        default:
            return {};
        }
    };
    const auto groupOf = [&](std::uint8_t item) -> std::uint32_t
    {
        // An empty slot has no group.
        if (item == 0)
            return 0;
        // The group is a bit mask, at byte 8 of a gear part and byte 14 of an accessory. An
        // unreadable one counts as no group.
        return ReadU16Le(record(place.List, item), gear ? 8u : 14u).value_or(0);
    };

    if (state != nullptr && (gear ? gearNumber <= LastGear : member != 255))
    {
        const FByteSpan items = GetStateSpan(*state, place.List);
        const FByteSpan counts = GetStateSpanAlt(*state, place.List);
        // Item numbers and counts lie in two parallel spans, so the scan stops at the shorter of
        // them as well as at the list's own length.
        const std::size_t scan = std::min({place.Scan, items.size(), counts.size()});
        const bool firstSlot = page == 0 && row == 0;
        const bool groupRule = page == 0 && row != 0;
        // The second page matches the kind of the set-A item at its row.
        const FByteSpan matched = record(
            place.List, GetMemberRecordByte(
                            slot, gear, SetsOf(gear).A + static_cast<std::uint32_t>(std::clamp(row, 0, 3))));
        const std::uint32_t kindAt = gear ? 15u : 6u;
        // Stays empty when the first page's matching slot holds nothing that has a record. The
        // second page then offers nothing at all, rather than items of any kind.
        const std::optional<std::uint8_t> matchedKind = ReadU8(matched, kindAt);
        std::uint32_t rowGroup = 0;
        std::uint32_t equippedGroups = 0;
        if (groupRule)
        {
            // Read from the snapshot and not from the record: scrolling runs this function again
            // while a previewed candidate sits in the slot, and the choice must not change with
            // it.
            for (std::size_t k = 0; k < RestoredSetC; ++k)
                equippedGroups |= groupOf(screen.Snapshot[SetCStart + k]);
            // Rows 1-3 are the places 0-2 of set C.
            rowGroup =
                groupOf(screen.Snapshot[SetCStart + static_cast<std::size_t>(std::clamp(row, 1, 3) - 1)]);
        }
        for (std::size_t e = 0; e < scan && static_cast<std::size_t>(screen.CandidateCount) < MostCandidates;
             ++e)
        {
            const std::uint8_t item = items[e];
            const std::uint8_t count = counts[e];
            // Entries without an item are passed over rather than ending the scan, because taking
            // an item leaves a gap in the list.
            if (IsFreeEntry(item, count))
                continue;
            const FByteSpan bytes = record(place.List, item);
            if (bytes.empty())
                continue;
            // Each item carries a mask of who may use it, with bit n standing for gear or
            // character number n. It is 32 bits wide for gears, at byte 4 in list 3 and byte 0 in
            // list 4, and 16 bits at byte 0 for characters.
            const bool allowed =
                gear ? HasBit(ReadU32Le(bytes, place.List == GearItemList ? 4u : 0u).value_or(0), gearNumber,
                              GearBits)
                     : HasBit(ReadU16Le(bytes, 0).value_or(0), member, MemberBits);
            if (!allowed)
                continue;
            // The three kinds of slot have a rule each: the first slot goes by kind and number,
            // the accessories by group, and the second page by a number from 50 up and the same
            // kind as the first page's item in that row.
            bool fits = false;
            if (firstSlot)
                fits = ReadU8(bytes, kindAt).value_or(0) < MostFirstSlotKind && item < FirstSecondPageItem;
            else if (groupRule)
            {
                const std::uint32_t group = groupOf(item);
                // An item fits without a group, when it shares one with the item it would replace,
                // or when nobody's group clashes. With groups 1, 2 and 0 equipped, the row holding
                // 1 accepts 0, 1 and 4 but not 2, which another row already uses.
                fits = group == 0 || (group & rowGroup) != 0 || (group & equippedGroups) == 0;
            }
            else
                fits = matchedKind && ReadU8(bytes, kindAt) == matchedKind && item >= FirstSecondPageItem;
            if (!fits)
                continue;
            const auto at = static_cast<std::size_t>(screen.CandidateCount);
            // Candidates keep the inventory's order, and the count is stored at the same index so
            // that the rows can show both.
            screen.Candidates[at] = item;
            screen.CandidateCounts[at] = count;
            ++screen.CandidateCount;
        }
    }

    // The eight rows from `top`.
    const FMessageTableSet* tables = Services.MessageTables;
    // One image serves all eight rows; each turn sets its place, clears it and uploads it before
    // the next row reuses it.
    FVramImage image;
    image.Width = RowImageUnits;
    image.Height = static_cast<std::int16_t>(RowHeight);
    for (std::int32_t k = 0; k < VisibleRows; ++k)
    {
        const auto r = static_cast<std::size_t>(k);
        const std::int64_t index = std::int64_t{top} + k;
        // Cleared first, so that a row past the end of the list disappears even if an earlier list
        // had filled it.
        screen.RowShown[r] = 0;
        if (index < 0 || index >= screen.CandidateCount)
            continue;
        const std::uint8_t item = screen.Candidates[static_cast<std::size_t>(index)];
        screen.CountCodes[r] = CountCodesOf(screen.CandidateCounts[static_cast<std::size_t>(index)]);

        // Two rows stand side by side in video memory. Row 5 goes to x 408 and y 128 + 13 x 2 =
        // 154, right of row 4 at x 384.
        image.X = static_cast<std::uint16_t>(RowImageX + ((k & 1) != 0 ? RowImageUnits : 0));
        image.Y = static_cast<std::uint16_t>(RowImageFirstRow + RowHeight * (k / 2));
        image.Units.assign(static_cast<std::size_t>(RowImageUnits) * RowHeight, 0);
        const FByteSpan name =
            tables != nullptr ? tables->GetMessage(NameTables[static_cast<std::size_t>(place.List)], item)
                              : FByteSpan{};
        const std::int32_t nameWidth =
            name.empty() ? 0 : DrawMessageText(SmallLayout, image, name, NamePlane);
        // The count is drawn into the same image as the name but on the other bit pair, so one
        // upload carries both and neither covers the other.
        const std::int32_t countWidth =
            DrawCharacterCodes(SmallLayout, image, screen.CountCodes[r], CountPlane);
        UploadImage(image, MenuImageTag::TextLines);

        const std::int32_t y = ListTop + RowHeight * k;
        FMenuTextCell& nameCell = screen.NameCells[r];
        FMenuTextCell& countCell = screen.CountCells[r];
        nameCell.Width = static_cast<std::uint8_t>(std::clamp<std::int32_t>(nameWidth, 0, 255));
        countCell.Width = static_cast<std::uint8_t>(std::clamp<std::int32_t>(countWidth, 0, 255));
        InitTextCellShaded(nameCell, k, RowImageFirstRow, NamePlaneFlags);
        InitTextCellShaded(countCell, k, RowImageFirstRow, CountPlaneFlags);
        for (FMenuTextCell* cell : {&nameCell, &countCell})
        {
            // Both cells point at the one shared image. The size packs the width into the low half
            // and the height into the high half: 24 and 13 give 0x000D0018.
            cell->X = static_cast<std::int16_t>(image.X);
            cell->Y = static_cast<std::int16_t>(image.Y);
            cell->ImageSize =
                static_cast<std::uint32_t>(RowImageUnits) | (static_cast<std::uint32_t>(RowHeight) << 16);
        }
        // Comes after InitTextCellShaded, so the width and the screen corners set here are the
        // ones that stand.
        SetTextCell(nameCell, nameWidth, NameX, y);
        SetTextCell(countCell, countWidth, CountX, y);
        screen.RowShown[r] = 1;
    }

    if (slot >= 0 && slot <= 2)
    {
        MakeNameQuad(screen.NameStrip, static_cast<std::size_t>(slot), NameStripIndex, gear);
        SetPrimitiveCorners(std::span<FGpuPacket>(&screen.NameStrip, 1));
    }
    ShowLayer(EquipScreenLayer);
    // Thirty candidates give 22, where the last row shows the thirtieth. Eight or fewer give 0, so
    // the list does not scroll.
    return screen.CandidateCount > VisibleRows ? screen.CandidateCount - VisibleRows : 0;
}

void FMainMenu::ShowEquipDescription(std::int32_t row, std::int32_t cursor, std::int32_t top,
                                     std::int32_t page, bool gear, bool fromSlot, std::int32_t slot)
{
    // The item comes from one of two places: the slot's record byte while choosing a slot, or the
    // candidate under the cursor. The second needs the list from BuildEquipCandidates for the same
    // slot and top.
    FEquipScreen& screen = EquipScreen;
    const FEquipSlot place = SlotOf(page, row, gear);
    std::uint8_t item = 0;
    if (fromSlot)
        item = GetMemberRecordByte(slot, gear, place.Offset);
    else
    {
        const std::int64_t index = std::int64_t{top} + cursor;
        if (index >= 0 && index < screen.CandidateCount)
            item = screen.Candidates[static_cast<std::size_t>(index)];
    }
    // An empty slot or a row past the list has no description. The flag alone hides it; the cells
    // keep their old contents, which are not submitted.
    if (item == 0)
    {
        screen.DescriptionShown = 0;
        return;
    }
    const std::size_t textIndex = DescriptionTexts[static_cast<std::size_t>(place.List)];
    const FMessageTable* texts =
        MenuData != nullptr && textIndex < MenuData->ScreenTexts.size() && MenuData->ScreenTexts[textIndex]
            ? &*MenuData->ScreenTexts[textIndex]
            : nullptr;
    FVramImage& image = DescriptionImage;
    image.X = DescriptionImageX;
    for (std::int32_t j = 0; j < DescriptionLines; ++j)
    {
        // Each item has three messages in a row, one per line: the second line of item 20 is
        // message 3 x 20 + 1 = 61. A missing text leaves an empty line.
        const FByteSpan text = texts != nullptr ? texts->GetMessage(3 * std::int32_t{item} + j) : FByteSpan{};
        image.Y = static_cast<std::uint16_t>(DescriptionFirstRow + RowHeight * j);
        // The image is a member used again for each line, so it is wiped in place, keeping its
        // size. Otherwise the end of a longer text would remain behind a shorter one.
        std::fill(image.Units.begin(), image.Units.end(), std::uint16_t{0});
        const std::int32_t drawn = text.empty() ? 0 : DrawMessageText(DescriptionWindow, image, text, 0);
        UploadImage(image, MenuImageTag::TextLines);
        const std::int32_t width = std::clamp<std::int32_t>(drawn, 0, 255);

        FMenuTextCell& cell = screen.DescriptionCells[static_cast<std::size_t>(j)];
        cell.SyncBuffer(*this);
        FGpuPacket& packet = cell.A;
        // A line without text gets code 0 in place of the quad's code, so an empty line has no
        // quad of its own to draw.
        packet.Code = width > 0 ? TextCode : 0;
        SetPacketColour(packet, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
        packet.Texpage = DescriptionTexturePage;
        packet.Clut = PlanePalette;
        FMenuQuad::SetUvRect(packet, 0, image.Y, width, RowHeight);
        SetTextCell(cell, width, DescriptionX, DescriptionY + DescriptionLineStep * j);
        // Has to follow the steps that fill the front packet, or the back one would miss the
        // colour, texture or corners set after the copy.
        cell.CopyFrontToBack();
        cell.X = static_cast<std::int16_t>(image.X);
        cell.Y = static_cast<std::int16_t>(image.Y);
        cell.ImageSize = static_cast<std::uint32_t>(static_cast<std::uint16_t>(image.Width)) |
                         (static_cast<std::uint32_t>(RowHeight) << 16);
        cell.Plane = 0;
    }
    screen.DescriptionShown = 1;
}

void FMainMenu::ShowEquipSlotLabels(std::int32_t page)
{
    HideLayers(static_cast<std::int32_t>(FirstLabelLayer), LabelCount);
    // Of the six labels the first two belong to page 0 and the other four to page 1. All six
    // layers are hidden beforehand, so turning the page leaves none of the other page's labels
    // lit.
    const std::size_t first = page == 0 ? 0 : 2;
    const std::size_t last = page == 0 ? 2 : 6;
    for (std::size_t i = first; i < last; ++i)
    {
        const std::int32_t y =
            MenuData != nullptr ? MenuData->MainTables.Word(MainTablePlaces::EquipLabelRows / 4 + i) : 0;
        FMenuTextCell& cell = EquipScreen.ListCells[i];
        // The label keeps the width stored in its cell, so InitEquipScreen must have drawn the
        // labels before this runs.
        SetRectCorners(cell.A, LabelX, y, cell.Width, RowHeight);
        ShowLayer(FirstLabelLayer + i);
    }
    if (IsWindowShown(SlotsWindow))
        ClearWindowText(SlotsWindow);
    // Opened again on each call because the height depends on the page: 90 for page 0 and 114 for
    // page 1.
    OpenWindow(SlotsWindow, 16, 12, 128, page == 0 ? 90 : 114, false, true,
               static_cast<std::int32_t>(MenuGeneralSlot), false);
}

void FMainMenu::PlaceEquipSlotCursor(std::int32_t page, std::int32_t row)
{
    std::vector<FGpuPacket>& list = MarkerLists[SlotCursorList];
    // There is no cursor to move until SetUpCursors has filled the list; InitEquipScreen sees to
    // that.
    if (list.empty())
        return;
    // The table holds four rows for each of two pages, so page 1 row 2 is entry 4 + 2 = 6. An
    // entry outside 0-7, or no menu data, puts the cursor at y 0.
    const std::int64_t entry = std::int64_t{row} + 4 * std::int64_t{page};
    const std::int32_t b = MenuData != nullptr && entry >= 0 && entry < 8
                               ? MenuData->MainTables.Word(MainTablePlaces::EquipCursorRows / 4 +
                                                           static_cast<std::size_t>(entry))
                               : 0;
    SetScreenRect(list.front(), SlotCursorLeft, b, SlotCursorSize, SlotCursorSize);
}

void FMainMenu::SubmitEquipScreen()
{
    // Until BuildEquipCandidates has shown this layer there are no filled cells to draw. This
    // function only submits what the other methods prepared and changes no state of the screen.
    if (!IsLayerShown(EquipScreenLayer))
        return;
    FEquipScreen& screen = EquipScreen;
    for (std::size_t k = 0; k < screen.RowShown.size(); ++k)
        if (screen.RowShown[k] != 0)
        {
            SubmitProjectedQuad(screen.NameCells[k].A, false, MenuGeneralSlot);
            SubmitProjectedQuad(screen.CountCells[k].A, false, MenuGeneralSlot);
        }
    SubmitProjectedQuad(screen.NameStrip, false, MenuGeneralSlot);
    if (screen.DescriptionShown != 0)
        for (FMenuTextCell& cell : screen.DescriptionCells)
            SubmitProjectedQuad(cell.A, false, MenuGeneralSlot);
}

// --- The equipment rules
// -------------------------------------------------------------------------------------

void FMainMenu::PreviewCandidate(std::int32_t slot, std::int32_t row, std::int32_t cursor, std::int32_t top,
                                 std::int32_t page, bool gear)
{
    // Writes to the member's record alone; the inventory stays untouched until CommitEquipment. A
    // row past the last candidate writes 0, which empties the slot, and this is how an accessory
    // can be taken off.
    const std::int64_t index = std::int64_t{top} + cursor;
    const std::uint8_t item = index >= 0 && index < EquipScreen.CandidateCount
                                  ? EquipScreen.Candidates[static_cast<std::size_t>(index)]
                                  : std::uint8_t{0};
    SetMemberRecordByte(slot, gear, SlotOf(page, row, gear).Offset, item);
}

bool FMainMenu::CommitEquipment(std::int32_t slot, std::int32_t row, std::int32_t page, bool gear)
{
    // Settles the inventory for the item that the preview has already put into the record. The
    // result tells the caller whether to go on to the second page, not whether the exchange
    // worked.
    FGameState* state = GameState();
    const FEquipSlot place = SlotOf(page, row, gear);
    const std::uint8_t previous = PreviewItem(place.Offset, gear);
    // Read from the record, where the preview left it. If the exchange fails, previous is written
    // back over it.
    const std::uint8_t chosen = GetMemberRecordByte(slot, gear, place.Offset);
    if (state == nullptr || MemberRecord(slot, gear).empty())
        return false;
    const bool firstSlot = page == 0 && row == 0;

    // A slot whose list has no room for the item given back keeps its old item.
    const auto exchange = [&](std::uint8_t take, std::uint8_t give)
    {
        // A failed exchange leaves the inventory as it was, so putting the old item back into the
        // slot is all that has to be undone.
        if (ExchangeInventoryItems(*state, place.List, take, give))
            return true;
        PlaySound(MenuSound::Refused);
        SetMemberRecordByte(slot, gear, place.Offset, previous);
        return false;
    };

    if (page == 0)
    {
        // The first slot may not be left empty: choosing an empty row keeps the old item. An
        // accessory row goes on with 0, which takes nothing and just gives the old accessory back.
        if (firstSlot && chosen == 0)
        {
            SetMemberRecordByte(slot, gear, place.Offset, previous);
            return false;
        }
        if (!exchange(chosen, previous))
            return false;
        return firstSlot && SlotMember(static_cast<std::size_t>(slot)) == SecondPageCharacter;
    }

    // Like the first slot, a second-page slot cannot be emptied from the list.
    if (chosen == 0)
    {
        SetMemberRecordByte(slot, gear, place.Offset, previous);
        return false;
    }
    // The counter belongs to the item number and not to the slot, so two rows with the same item
    // draw on one counter. That is why the rules below look at the other rows.
    const auto counter = [&](std::uint8_t item) -> std::uint8_t
    { return (gear ? GetGearAmmunitionStock(*state, item) : GetItemStock(*state, item)).value_or(0); };
    const auto fillCounter = [&](std::uint8_t item)
    {
        static_cast<void>(gear ? SetGearAmmunitionStock(*state, item, FullCounter)
                               : SetItemStock(*state, item, FullCounter));
    };
    // Read before any exchange, because the rules and the final filling depend on what was left
    // beforehand.
    const std::uint8_t chosenCounter = counter(chosen);
    if (Services.Fix(MenuFixFlags::AmmunitionKept) == 0)
    {
        // The item replaced comes back only when the new one was already full.
        if (exchange(chosen, chosenCounter >= FullCounter ? previous : std::uint8_t{0}))
            fillCounter(chosen);
        return false;
    }
    // The old item returns only if it is really being replaced, still has something left in its
    // counter and is not in use in another row. One that is used up is gone.
    const bool giveBack = previous != 0 && previous != chosen && counter(previous) != 0 &&
                          !IsEquippedInOtherRow(slot, gear, row, previous);
    // An empty counter costs one item from the inventory even when the slot keeps the same item.
    // Otherwise an item is taken only if it is new to this page: with 40 left and the item already
    // in another row, nothing is taken and the counter stays at 40.
    const bool take =
        chosenCounter == 0 || (chosen != previous && !IsEquippedInOtherRow(slot, gear, row, chosen));
    // With neither a take nor a give the exchange still succeeds and the chosen item stays in the
    // slot. The counter goes to 100 only if it was 0, so a part-used one is not refilled for free.
    if (exchange(take ? chosen : std::uint8_t{0}, giveBack ? previous : std::uint8_t{0}) &&
        chosenCounter == 0)
        fillCounter(chosen);
    return false;
}

void FMainMenu::RestoreEquipment(std::int32_t slot, bool gear)
{
    const FSnapshotSets& sets = SetsOf(gear);
    const std::array<std::uint8_t, 15>& snapshot = EquipScreen.Snapshot;
    // Puts back all slots and not just the one being edited, so the caller need not say which slot
    // the preview changed.
    for (std::size_t k = 0; k < sets.Count; ++k)
    {
        SetMemberRecordByte(slot, gear, sets.A + static_cast<std::uint32_t>(k), snapshot[k]);
        SetMemberRecordByte(slot, gear, sets.B + static_cast<std::uint32_t>(k), snapshot[SetBStart + k]);
    }
    for (std::size_t k = 0; k < RestoredSetC; ++k)
        SetMemberRecordByte(slot, gear, sets.C + static_cast<std::uint32_t>(k), snapshot[SetCStart + k]);
}

void FMainMenu::SnapshotEquipment(std::int32_t slot, bool gear)
{
    // The values of this moment become the ones to compare with, so it has to happen before a
    // candidate is previewed and the values are computed again.
    CompareValues = StatValues;
    const FSnapshotSets& sets = SetsOf(gear);
    std::array<std::uint8_t, 15>& snapshot = EquipScreen.Snapshot;
    // A gear fills four places of each set, so the fifth must be cleared or it would keep a
    // character's byte.
    snapshot.fill(0);
    for (std::size_t k = 0; k < sets.Count; ++k)
    {
        const auto at = static_cast<std::uint32_t>(k);
        snapshot[k] = GetMemberRecordByte(slot, gear, sets.A + at);
        snapshot[SetBStart + k] = GetMemberRecordByte(slot, gear, sets.B + at);
        snapshot[SetCStart + k] = GetMemberRecordByte(slot, gear, sets.C + at);
    }
}

void FMainMenu::ReturnSecondPageFirst(std::int32_t slot, bool gear)
{
    FGameState* state = GameState();
    const FEquipSlot place = SlotOf(1, 0, gear);
    const std::uint8_t item = GetMemberRecordByte(slot, gear, place.Offset);
    // An empty slot has nothing to return, and giving back item 0 would be pointless.
    if (state == nullptr || item == 0)
        return;
    // A full list leaves the item where it is rather than losing it.
    if (ExchangeInventoryItems(*state, place.List, 0, item))
        SetMemberRecordByte(slot, gear, place.Offset, 0);
}

bool FMainMenu::IsEquippedInOtherRow(std::int32_t slot, bool gear, std::int32_t row,
                                     std::uint8_t item) const noexcept
{
    // Looks at the second page's four rows only, as the record holds them now. The item must not
    // be 0, since any other empty row would match; the callers check that first.
    for (std::int32_t r = 0; r < 4; ++r)
        if (r != row && GetMemberRecordByte(slot, gear, SlotOf(1, r, gear).Offset) == item)
            return true;
    return false;
}

void FMainMenu::RefreshGearValues(std::int32_t slot)
{
    FGameState* state = GameState();
    if (state == nullptr || slot < 0 || slot > 2)
        return;
    // The gear is found through the member in the slot. A number past the last gear means there is
    // none, and the values stay as they were.
    const std::uint8_t gear = GetCharacterGear(SlotMember(static_cast<std::size_t>(slot)));
    if (gear > LastGear)
        return;

    const FByteSpan gameData = MenuData != nullptr ? FByteSpan(MenuData->GameDataFile43) : FByteSpan{};
    // Brings one gear's record up to date from both tables. It is used for the gear itself and
    // then, with the copied parts in place, for the gear linked to it.
    const auto refresh = [&](std::uint8_t g)
    {
        static_cast<void>(GearParts.RefreshGearFromTableE(*state, g));
        static_cast<void>(RefreshGearFromGameData(*state, g, gameData));
    };
    refresh(gear);

    // Passes the equipped parts on to the linked gear and works out that gear's record anew.
    // Choosing parts for gear 3, for instance, also changes gear 11.
    for (const FLinkedGear& link : LinkedGears)
    {
        if (link.Gear != gear)
            continue;
        const FByteSpan from = GearRecord(gear);
        const FMutableByteSpan to = GearRecord(link.Linked);
        const auto copy = [&](std::uint32_t offset)
        {
            // A byte that cannot be read is skipped, so the linked gear keeps its old one instead
            // of getting 0.
            if (const std::optional<std::uint8_t> value = ReadU8(from, offset))
                static_cast<void>(WriteU8(to, offset, *value));
        };
        for (const std::uint32_t offset : {9u, 10u, 11u})
            copy(offset);
        // Bytes 9-11 above are the accessories. Gears 4 and 5 also share the first slot's byte 12,
        // and gear 5 adds byte 15 and two bytes of the second page.
        if (gear == 4 || gear == 5)
            copy(12);
        if (gear == 5)
            for (const std::uint32_t offset : {15u, 4u, 7u})
                copy(offset);
        refresh(link.Linked);
    }

    // With the story flag the menu's own copy of the tables gives gear 9 its later pilot (from the
    // next refresh on, and for the pilot's part of the values below).
    if (((GetFlags8891(*state) >> 8) & 0x10u) != 0)
        static_cast<void>(GearParts.SetPilot(9, 10));

    // Gear 7 is built from character 7's own values.
    const FByteSpan seven = CharacterRecord(7);
    const FMutableByteSpan sevenGear = GearRecord(7);
    // Done whichever gear is shown, and before the values are read, so that gear 7 is current when
    // it is the one on the screen.
    if (!seven.empty() && !sevenGear.empty())
    {
        const auto byte = [&](std::uint32_t offset) -> std::uint32_t
        { return ReadU8(seven, offset).value_or(0); };
        const auto word = [&](std::uint32_t offset) -> std::uint32_t
        { return ReadU16Le(seven, offset).value_or(0); };
        // A word of 120 becomes 120 x 50 = 6000. The result is written as 32 bits because a large
        // word times 50 does not fit in 16.
        static_cast<void>(WriteU32Le(sevenGear, 96, word(76) * 50u));
        static_cast<void>(WriteU32Le(sevenGear, 100, word(78) * 50u));
        static_cast<void>(WriteU8(sevenGear, 60, static_cast<std::uint8_t>(byte(88) + byte(40))));
        static_cast<void>(
            WriteU16Le(sevenGear, 112, static_cast<std::uint16_t>((byte(89) + byte(41)) * 12u)));
        static_cast<void>(WriteU16Le(sevenGear, 114, static_cast<std::uint16_t>((byte(92) + byte(44)) * 6u)));
        static_cast<void>(WriteU8(sevenGear, 152, static_cast<std::uint8_t>(byte(90) + byte(42))));
    }

    // Taken after all the refreshing above. The pilot comes from the same table that the story
    // flag may just have changed, so gear 9 is valued with its later pilot.
    const FByteSpan record = GearRecord(gear);
    const FByteSpan pilot = CharacterRecord(GearParts.Pilots[gear]);
    const auto g8 = [&](std::uint32_t offset) -> std::uint32_t { return ReadU8(record, offset).value_or(0); };
    const auto g16 = [&](std::uint32_t offset) -> std::uint32_t
    { return ReadU16Le(record, offset).value_or(0); };
    const auto p8 = [&](std::uint32_t offset) -> std::uint32_t { return ReadU8(pilot, offset).value_or(0); };
    // Gear 5 and its linked gear 13 use six tenths of two bytes added together: 40 and 30 give 70
    // x 6 / 10 = 42. Multiplying before dividing keeps the fraction from being lost early.
    const std::uint32_t attack = gear == 5 || gear == 13 ? (g8(18) + g8(34)) * 6u / 10u : g8(18);
    // The multiplier is the sum of two bytes: an attack of 42 with 3, 2 and a byte 60 of 20 gives
    // 42 + 5 x 20 = 142.
    StatValues[0] = static_cast<std::uint16_t>(attack + (g8(116) + g8(86)) * g8(60));
    StatValues[1] = static_cast<std::uint16_t>(g16(112) + g16(64));
    // The one value that also takes in the pilot, through two bytes of the character's record. An
    // unreadable byte counts as 0 in all six.
    StatValues[2] = static_cast<std::uint16_t>(g16(114) + g16(66) + p8(92) + p8(44));
    StatValues[3] = static_cast<std::uint8_t>(g8(159) + g8(77));
    StatValues[4] = static_cast<std::uint8_t>(g8(152) - g8(74));
    StatValues[5] = static_cast<std::uint8_t>(g8(158) + g8(84));
}

bool ExchangeInventoryItems(FGameState& state, std::int32_t list, std::uint8_t take,
                            std::uint8_t give) noexcept
{
    const FMutableByteSpan items = GetStateSpan(state, list);
    const FMutableByteSpan counts = GetStateSpanAlt(state, list);
    // Works in two halves: it first finds where both items go, and only then writes. A false
    // result therefore means that nothing in the list has changed.
    const std::size_t size = std::min(items.size(), counts.size());
    const auto holding = [&](std::uint8_t item) -> std::optional<std::size_t>
    {
        for (std::size_t e = 0; e < size; ++e)
            if (items[e] == item && !FMenuBase::IsFreeEntry(items[e], counts[e]))
                return e;
        return std::nullopt;
    };

    // Only the give can make the call fail. Taking item 0, or one that the list does not hold,
    // removes nothing.
    const std::optional<std::size_t> taken = take != 0 ? holding(take) : std::nullopt;
    // Where the given item goes, with the taken entry counted as it stands after the take: an entry the
    // take empties is free for it.
    std::optional<std::size_t> given;
    bool givenHeld = false;
    if (give != 0)
    {
        // With the taken item's last piece gone its entry counts as free, so even a completely
        // full list can swap that piece for a different item.
        const auto countAfterTake = [&](std::size_t e) -> std::uint8_t
        { return taken && *taken == e ? static_cast<std::uint8_t>(counts[e] - 1) : counts[e]; };
        // An entry that already holds the item comes before a free one, so an item is not spread
        // over two entries.
        for (std::size_t e = 0; e < size && !given; ++e)
            if (items[e] == give && !FMenuBase::IsFreeEntry(items[e], countAfterTake(e)))
            {
                given = e;
                givenHeld = true;
            }
        for (std::size_t e = 0; e < size && !given; ++e)
            if (FMenuBase::IsFreeEntry(items[e], countAfterTake(e)))
                given = e;
        if (!given)
            return false;
    }

    if (taken)
    {
        // The take is written first because the given item may go into the very entry it empties;
        // the other way round would wipe the new item.
        --counts[*taken];
        if (counts[*taken] == 0)
            items[*taken] = 0;
    }
    if (given)
    {
        // An entry that already stands at 99 stays at 99, and the exchange still succeeds.
        if (givenHeld)
            counts[*given] =
                static_cast<std::uint8_t>(std::min<std::uint32_t>(counts[*given] + 1u, MostShownCount));
        else
        {
            items[*given] = give;
            counts[*given] = 1;
        }
    }
    // Tidies the whole list and not just the entries touched: a count of 0 clears its item number
    // and a count above 99 is cut to 99. This happens even when nothing was taken or given.
    for (std::size_t e = 0; e < size; ++e)
    {
        if (counts[e] == 0)
            items[e] = 0;
        else if (counts[e] > MostShownCount)
            counts[e] = MostShownCount;
    }
    return true;
}

} // namespace Varnoth
