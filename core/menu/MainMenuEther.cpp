// The Ether screen: what a member (kind 0), its gear (kind 1) or the gear's repair (kind 2) can use
// outside battle, in two columns of six rows with their costs, the pool and its maximum below them, the
// chosen row's description and labels, and the use flow that picks the targets, heals them (or repairs the
// gear) and pays the cost.

#include "core/base/ConsoleMath.h"
#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"
#include "core/state/BalanceScales.h"
#include "core/state/StateLayout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace Varnoth
{

namespace
{

namespace At = MainTablePlaces;

constexpr std::int32_t AbilityRows = 12; // rows 0-11; 12 is the pool, 13 its maximum
constexpr std::int32_t PoolRow = 12;
constexpr std::int32_t PoolMaximumRow = 13;
constexpr std::int32_t ListRows = 14;
constexpr std::int32_t LastCursorRow = 11;
// SlotMember reports a display slot without a member with this value too, so one comparison covers
// an empty slot and a slot number outside 0-2.
constexpr std::uint8_t EmptySlot = 255;

// The layers the screen shows and hides.
constexpr std::size_t PlayTimeLayer = 6;
constexpr std::size_t PlayTimeWindowLayer = MenuWindowShownLayer + 1;
constexpr std::size_t MarkerListsLayer = 47;
// Cell t of TitleCells is shown by layer 56 + t: 56-61 for the six labels, then 62 and 63, which
// are the two pool line layers below. Hiding six layers from here spares the pool line; hiding
// eight takes it too.
constexpr std::int32_t TitleCellsLayer = 56;
constexpr std::size_t PoolLineLayerA = 62;
constexpr std::size_t PoolLineLayerB = 63;
constexpr std::size_t PartyRowsLayer = 70;
constexpr std::size_t EtherScreenLayer = 74;
constexpr std::size_t PointerLayer = 80;

// The command tables: 40-byte records from these bytes of the member's or the gear's table.
constexpr std::uint64_t CharacterRecordsStart = 880;
// Gear abilities and repairs lie in the same gear table: 840 + 16 * 40 = 1480, so sixteen ability
// records end exactly where the repair records start.
constexpr std::uint64_t GearEtherRecordsStart = 840;
constexpr std::uint64_t RepairRecordsStart = 1480;
constexpr std::uint64_t CommandRecordBytes = 40;
// Offsets inside one 40-byte record. Power and cost are single bytes, while the repair cost is a
// 16-bit value.
constexpr std::uint64_t RecordPower = 17;
constexpr std::uint64_t RecordCost = 19;
constexpr std::uint64_t RecordRepairCost = 36;
// This bit is also the low bit of FlagLabelKind, so a record that takes all targets gets second
// label 4, or 6, which is not drawn.
constexpr std::uint16_t FlagAllTargets = 0x0001;
constexpr std::uint16_t FlagLabelOne = 0x1000;
constexpr std::uint16_t FlagLabelTwo = 0x4000;
constexpr std::uint16_t FlagLabelKind = 0x0003;

// Character record fields.
constexpr std::uint32_t CharacterHp = StateLayout::CharacterWords;
constexpr std::uint32_t CharacterHpMax = StateLayout::CharacterWords + 2;
constexpr std::uint32_t CharacterEp = StateLayout::CharacterWords + 4;
constexpr std::uint32_t CharacterEpMax = StateLayout::CharacterWords + 6;
constexpr std::uint32_t CharacterHealStat = 91;
constexpr std::uint32_t CharacterHealBonus = 43;
constexpr std::uint32_t CharacterHalvingStatus = 50;
constexpr std::uint32_t CharacterStatus = 138;
constexpr std::uint32_t CharacterTargetStatusA = 140;
constexpr std::uint32_t CharacterTargetStatusB = 142;
// Party record words: the learned masks of the three kinds.
constexpr std::array<std::uint32_t, 3> LearnedMaskWord{2, 6, 26};

// The kernel's message tables of the row names, and the screen texts of the descriptions, by kind.
constexpr std::array<std::int32_t, 3> NameTables{20, 48, 52};
constexpr std::array<std::size_t, 3> DescriptionTables{1, 2, 3};

// The rows' text: the middle image at x 384 (even rows) or 408 (odd), one 13-row line a row pair.
constexpr std::int32_t ListRowBase = 128;
// Row i's image goes to y 128 + 13 * (i / 2). Row 5, for example, is at (408, 154), and the pool
// maximum in row 13 at (408, 206).
constexpr std::uint16_t EvenRowImageX = 384;
constexpr std::uint16_t OddRowImageX = 408;
constexpr std::int32_t TextLineRows = 13;
constexpr std::int32_t NameLeftX = 36;
constexpr std::int32_t NameRightX = 172;
constexpr std::int32_t NameTop = 18;
constexpr std::int32_t NameRowStep = 16;
constexpr std::uint8_t BrightName = 0x81;
constexpr std::uint8_t DimName = 0x01;
constexpr std::uint8_t BrightCost = 0x82;
constexpr std::uint8_t DimCost = 0x02;
// ShadeEtherScreen recognises a dimmed row by this red value, so it must stay equal to the colour
// InitTextCellShaded gives dim text.
constexpr std::uint8_t DimTextRed = 0x20; // InitTextCellShaded's dim colour
// Digit d has the code 16 + d, so 7 is 23. The blank is a separate code that replaces leading
// zeros, which keeps numbers right-aligned in their places.
constexpr std::uint16_t BlankDigitCode = 195;
constexpr std::uint16_t DigitCodeBase = 16;

// The description: its image at (320, 78), two lines at x 28, the chosen row's name above them.
constexpr std::uint16_t DescriptionImageX = 320;
constexpr std::uint16_t DescriptionImageY = 78;
constexpr std::int32_t DescriptionX = 28;
constexpr std::array<std::int32_t, 2> DescriptionY{158, 174};
constexpr std::int32_t ChosenX = 18;
constexpr std::int32_t ChosenY = 142;
constexpr std::int32_t LabelCount = 6;

// The windows: 6 the list, 5 the description, 4 the pool line, 3 the member's name; 2 the target list.
constexpr std::int16_t ListWindowX = 16;
constexpr std::int16_t ListWindowY = 10;
constexpr std::int16_t ListWindowHeight = 112;
constexpr std::int16_t DescriptionWindowX = 12;
constexpr std::int16_t DescriptionWindowY = 134;
constexpr std::int16_t DescriptionWindowWidth = 172;
constexpr std::int16_t DescriptionWindowHeight = 56;
constexpr std::int16_t PoolWindowY = 166;
constexpr std::int16_t SmallWindowHeight = 24;
constexpr std::int16_t NameWindowX = 200;
constexpr std::int16_t NameWindowY = 134;
constexpr std::int16_t NameWindowWidthA = 96;
constexpr std::int16_t NameWindowWidth = 80;
constexpr std::int16_t TargetWindowX = 16;
constexpr std::int16_t TargetWindowY = 14;
constexpr std::int16_t TargetWindowWidth = 144;
// The repair opens a wider target window than the healing does; both share its position and
// height.
constexpr std::int16_t RepairTargetWindowWidth = 168;
constexpr std::int16_t TargetWindowHeight = 176;

constexpr std::uint32_t UsedSound = 55;
constexpr std::uint32_t NothingToDoSound = MenuSound::Refused;

// Cell widths are stored in a byte. Clamping makes a text wider than 255 saturate there, where a
// plain cast would wrap it to a narrow cell, and a negative width becomes 0.
constexpr std::uint8_t WidthByte(std::int32_t width) noexcept
{
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(width, 0, 255));
}

// The kind as an index of the tables by kind (callers pass 0-2).
std::size_t KindIndex(std::int32_t kind) noexcept
{
    // The clamp keeps an unexpected kind inside the three-entry arrays: anything below 0 reads as
    // 0, anything above 2 as 2.
    return static_cast<std::size_t>(std::clamp<std::int32_t>(kind, 0, 2));
}

bool IsSlot(std::int32_t slot) noexcept
{
    return slot >= 0 && slot <= 2;
}

std::uint8_t MemberOf(const FMainMenu& menu, std::int32_t slot) noexcept
{
    // The range is checked before the conversion to size_t, because a negative slot would
    // otherwise become a huge index.
    return IsSlot(slot) ? menu.SlotMember(static_cast<std::size_t>(slot)) : EmptySlot;
}

// The member's gear, gear 0 for a member without one (the tables by gear then read gear 0's).
std::uint8_t GearOrFirst(const FMainMenu& menu, std::uint8_t member) noexcept
{
    const std::uint8_t gear = menu.GetCharacterGear(member);
    return gear == MenuNoGear ? std::uint8_t{0} : gear;
}

std::int32_t TableWord(const FMainMenu& menu, std::size_t byte, std::size_t entry) noexcept
{
    // The table is read by word index, so the byte offset has to be a multiple of 4; TableHalf
    // below passes its byte offset on unchanged. Both give 0 while no menu data is loaded.
    return menu.MenuData != nullptr ? menu.MenuData->MainTables.Word(byte / 4 + entry) : 0;
}

std::uint16_t TableHalf(const FMainMenu& menu, std::size_t byte, std::size_t entry) noexcept
{
    return menu.MenuData != nullptr
               ? static_cast<std::uint16_t>(menu.MenuData->MainTables.Half(byte + 2 * entry))
               : std::uint16_t{0};
}

FByteSpan CommandTable(const FMainMenu& menu, std::uint8_t member, std::int32_t kind) noexcept
{
    if (menu.MenuData == nullptr)
        return {};
    // Abilities of a member come from the table picked by member. Kinds 1 and 2 share the table
    // picked by gear and differ only in where EtherRecord starts reading.
    return kind == 0 ? menu.MenuData->GetRecordTableB(member)
                     : menu.MenuData->GetRecordTableA(GearOrFirst(menu, member));
}

FByteSpan KernelMessage(const FMainMenu& menu, std::int32_t table, std::int64_t entry) noexcept
{
    // Entries arrive as 64-bit values, so the range can be checked before the cast to 32 bits. A
    // rejected entry gives an empty span, as a missing table does.
    if (menu.Services.MessageTables == nullptr || entry < 0 || entry > 0x7FFFFFFF)
        return {};
    return menu.Services.MessageTables->GetMessage(table, static_cast<std::int32_t>(entry));
}

FByteSpan ScreenText(const FMainMenu& menu, std::size_t table, std::int64_t message) noexcept
{
    if (menu.MenuData == nullptr || table >= menu.MenuData->ScreenTexts.size() ||
        !menu.MenuData->ScreenTexts[table] || message < 0 || message > 0x7FFFFFFF)
        return {};
    return menu.MenuData->ScreenTexts[table]->GetMessage(static_cast<std::int32_t>(message));
}

std::uint16_t Read16(FByteSpan record, std::uint32_t offset) noexcept
{
    // A read past the end of the record counts as 0, so an empty record gives zero pools, masks
    // and flags without a check at each caller.
    return ReadU16Le(record, offset).value_or(0);
}

std::uint32_t Read32(FByteSpan record, std::uint32_t offset) noexcept
{
    return ReadU32Le(record, offset).value_or(0);
}

// The cost of repair record k: record 0 costs about a forty-fifth of the gear's maximum, in tens; the
// others their 16-bit cost. 0 without the record.
std::int32_t RepairCostOf(const FMainMenu& menu, std::int32_t slot, std::int32_t k) noexcept
{
    // Here k is a record number, not a list row. The record must exist even for k 0, whose cost is
    // then worked out from the gear and not read from it.
    const FByteSpan record = menu.EtherRecord(slot, k, 2);
    if (record.empty())
        return 0;
    if (k > 0)
        return Read16(record, static_cast<std::uint32_t>(RecordRepairCost));
    const std::uint8_t gear = GearOrFirst(menu, MemberOf(menu, slot));
    const std::uint64_t maximum = Read32(menu.GearRecord(gear), StateLayout::GearMaximum32);
    // Integer division truncates at each step: a maximum of 10000 gives 1000, then 2000 / 9 = 222,
    // and the last line rounds that down to 220. The remainder by 65536 keeps the cost within 16
    // bits before the rounding.
    const std::uint64_t cost = ((2 * (maximum / 10)) / 9) % 65536;
    return static_cast<std::int32_t>(cost / 10 * 10);
}

// The pool of the list's pool line: the member's current Ether, or the gear's fuel for the repair.
std::uint16_t ListPool(const FMainMenu& menu, std::uint8_t member, std::int32_t kind) noexcept
{
    // Abilities of the gear (kind 1) are still measured against the member's own Ether; only the
    // repair draws on the gear.
    if (kind == 2)
        return Read16(menu.GearRecord(GearOrFirst(menu, member)), StateLayout::GearCurrent16);
    return Read16(menu.CharacterRecord(member), CharacterEp);
}

// Whether row i of the list is shown (kind 2 shows only its even rows).
bool IsRowShown(const FMainMenu& menu, std::uint8_t member, std::int32_t i, std::int32_t kind) noexcept
{
    const std::uint16_t learned = Read16(menu.PartyRecord(member), LearnedMaskWord[KindIndex(kind)]);
    // Repair row i tests bit entry i / 2, so row 4 tests entry 2. The even-row condition also
    // drops row 13, which leaves the repair list with a pool but no maximum.
    if (kind == 2)
        return i % 2 == 0 &&
               (i >= AbilityRows ||
                (learned & TableHalf(menu, At::EtherLearnedBits, static_cast<std::size_t>(i / 2))) != 0);
    return i >= AbilityRows ||
           (learned & TableHalf(menu, At::EtherLearnedBits, static_cast<std::size_t>(i))) != 0;
}

// `digits` places of the value as text codes, most significant first, leading zeros blank.
std::span<const std::uint16_t> NumberCodes(std::uint32_t value, std::int32_t digits,
                                           std::array<std::uint16_t, 5>& codes) noexcept
{
    // With 4 digits, 45 becomes 16, 16, 20, 21 and then 195, 195, 20, 21. A value with more places
    // than asked for loses its leading ones: 123 in two places shows 23.
    const auto count = static_cast<std::size_t>(std::clamp<std::int32_t>(digits, 1, 5));
    std::uint32_t rest = value;
    for (std::size_t k = count; k-- > 0;)
    {
        codes[k] = static_cast<std::uint16_t>(DigitCodeBase + rest % 10);
        rest /= 10;
    }
    // The loop stops before the last place, so a value of 0 still shows one zero.
    for (std::size_t k = 0; k + 1 < count && codes[k] == DigitCodeBase; ++k)
        codes[k] = BlankDigitCode;
    // The result is a view into the caller's array, which has to outlive its use.
    return std::span<const std::uint16_t>(codes.data(), count);
}

void PlaceCell(FMainMenu& menu, FMenuTextCell& cell, std::int32_t x, std::int32_t y) noexcept
{
    // The corners use the cell's width, so the width must be set before the cell is placed, and
    // the corners are set before SyncBuffer so that it works from the new position.
    SetRectCorners(cell.A, x, y, cell.Width, TextLineRows);
    cell.SyncBuffer(menu);
}

void ShadeCell(FMenuTextCell& cell, std::int32_t mode) noexcept
{
    SetPacketShade(cell.A, mode);
    SetPacketShade(cell.B, mode);
}

} // namespace

// Returns a view into the command table, empty for a negative k or a record that does not fit
// whole. Kind 1 with k 2 starts at 840 + 80 = 920 and needs a table of at least 960 bytes. For
// repairs k counts records, which are half as many as the list's row numbers.
FByteSpan FMainMenu::EtherRecord(std::int32_t slot, std::int32_t k, std::int32_t kind) const noexcept
{
    if (k < 0)
        return {};
    const std::uint8_t member = MemberOf(*this, slot);
    const FByteSpan table = CommandTable(*this, member, kind);
    const std::uint64_t start =
        kind == 0 ? CharacterRecordsStart : (kind == 1 ? GearEtherRecordsStart : RepairRecordsStart);
    const std::uint64_t at = start + CommandRecordBytes * static_cast<std::uint64_t>(k);
    if (at + CommandRecordBytes > table.size())
        return {};
    return table.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(CommandRecordBytes));
}

std::int32_t FMainMenu::EtherCost(std::int32_t slot, std::int32_t row, std::int32_t kind) const noexcept
{
    // Repairs occupy every other row, so row 4 stands for record 2.
    if (kind == 2)
        return RepairCostOf(*this, slot, row / 2);
    const FByteSpan record = EtherRecord(slot, row, kind);
    if (record.empty())
        return 0;
    // A record's cost is one byte, and the adjusted cost is put back into that byte, so for kinds
    // 0 and 1 the result stays within 0-255. The adjustment covers both kinds, since repairs have
    // already returned.
    std::uint8_t cost = ReadU8(record, RecordCost).value_or(0);
    if (Services.Fix(MenuFixFlags::EtherHealsAsBattle) != 0)
    {
        // As in battle: the status word at 138 doubles the cost, the one at 50 halves it.
        const FByteSpan character = CharacterRecord(MemberOf(*this, slot));
        cost = ApplyStatusToStat(cost, Read16(character, CharacterStatus),
                                 Read16(character, CharacterHalvingStatus));
    }
    return cost;
}

// DrawEtherList marks row 0 as the one usable repair, and for row 0 the halved and the unhalved
// record number are the same, so the cost shown there is the cost charged.
std::int32_t FMainMenu::RepairCost(std::int32_t slot, std::int32_t row) const noexcept
{
    // The use flow names the repair's record by its row, not halved.
    return RepairCostOf(*this, slot, row);
}

void FMainMenu::ResetEtherScreen(std::int32_t kind)
{
    // The assignment discards the old cells, row flags and name strip together, so the packets
    // have to be initialised again after it and before anything is drawn into them.
    EtherScreen = FEtherScreen{};
    InitMenuTextCells(EtherScreen.NameCells);
    InitMenuTextCells(EtherScreen.CostCells);
    InitMenuTextCells(std::span<FMenuTextCell>(&EtherScreen.ChosenCell, 1));
    InitMenuTextCells(EtherScreen.DescriptionCells);
    InitPrimitives(std::span<FGpuPacket>(&EtherScreen.NameStrip, 1));

    std::array<std::uint8_t, 8> titles{};
    // Kinds 0 and 1 share the first eight title codes; the repair uses the eight that follow. The
    // order matches TitleCells: six labels, then the two cells of the pool line.
    const std::size_t first = At::EtherTitleTexts + (kind == 2 ? titles.size() : 0);
    if (MenuData != nullptr)
        for (std::size_t k = 0; k < titles.size(); ++k)
            titles[k] = MenuData->MainTables.Byte(first + k);
    DrawString(TitleCells, titles, 4);
    SetUpCursors(2);
    DrawSwitchArrows(2, kind != 0);
}

// Rebuilds all rows for one slot and kind, and sets the row flags that the description, the
// submission and the confirm test rely on. It must run before DrawEtherDescription, which copies
// the chosen row's name cell.
void FMainMenu::DrawEtherList(std::int32_t slot, std::int32_t kind)
{
    FEtherScreen& screen = EtherScreen;
    const std::uint8_t member = MemberOf(*this, slot);
    const std::uint8_t gear = GearOrFirst(*this, member);
    const std::uint16_t pool = ListPool(*this, member, kind);
    // The mask has one bit a row and is consulted for kind 0 only. The member number is capped at
    // 15, so an empty slot's 255 reads entry 15 and stays near the table.
    const std::uint16_t usableMask =
        TableHalf(*this, At::EtherUsableMasks, std::min<std::size_t>(member, 15));

    for (std::int32_t i = 0; i < ListRows; ++i)
    {
        const auto row = static_cast<std::size_t>(i);
        if (!IsRowShown(*this, member, i, kind))
        {
            // The cells of a hidden row keep their earlier contents. The flag alone keeps them off
            // the screen, because SubmitEtherScreen skips such rows.
            screen.RowFlags[row] = EtherRowFlag::Hidden;
            continue;
        }
        FMenuTextCell& name = screen.NameCells[row];
        FMenuTextCell& cost = screen.CostCells[row];
        // One image serves every row in turn, so it is cleared here and uploaded before the next
        // row starts; otherwise the previous row's text would show through.
        std::fill(MiddleTextImage.Units.begin(), MiddleTextImage.Units.end(), std::uint16_t{0});

        std::uint32_t value = 0;
        std::int32_t digits = 2;
        if (i == PoolRow)
        {
            value = pool;
            // The gear's fuel is a 16-bit number and can need all five places, while Ether is
            // shown in two.
            digits = kind == 2 ? 5 : 2;
        }
        else if (i == PoolMaximumRow)
            value = Read16(CharacterRecord(member), CharacterEpMax);
        else
        {
            // Names lie in blocks of sixteen a member or gear, repairs in blocks of four. Member
            // 3, row 5 is entry 53; gear 3, repair row 4 is entry 2 + 12 = 14.
            std::int64_t entry = 0;
            if (kind == 0)
                entry = i + 16 * std::int64_t{member};
            else if (kind == 1)
                entry = i + 16 * std::int64_t{gear};
            else
                entry = i / 2 + 4 * std::int64_t{gear};
            name.Width = WidthByte(DrawMessageText(
                MiddleLayout, MiddleTextImage, KernelMessage(*this, NameTables[KindIndex(kind)], entry), 0));
            value = static_cast<std::uint32_t>(std::max<std::int32_t>(EtherCost(slot, i, kind), 0));
            digits = kind == 2 ? 4 : 2;
        }

        std::array<std::uint16_t, 5> codes{};
        // Name and cost share the image; the last argument, 0 for the name and 1 for the cost,
        // keeps them apart.
        cost.Width = WidthByte(
            DrawCharacterCodes(MiddleLayout, MiddleTextImage, NumberCodes(value, digits, codes), 1));
        // This position has to agree with the row number and ListRowBase given to
        // InitTextCellShaded below, which set up the cells that show the image.
        MiddleTextImage.X = i % 2 == 0 ? EvenRowImageX : OddRowImageX;
        MiddleTextImage.Y = static_cast<std::uint16_t>(ListRowBase + TextLineRows * (i / 2));
        UploadImage(MiddleTextImage, MenuImageTag::TextLines);

        const std::int32_t costX = TableWord(*this, At::EtherCostX, row);
        const std::int32_t costY = TableWord(*this, At::EtherCostY, row);
        bool usable = false;
        if (i < AbilityRows)
        {
            // Nothing is allowed for kind 1, so the gear's abilities can be looked at but not used
            // here. Of the repairs only row 0 is allowed.
            const bool allowed = kind == 0 ? (usableMask & (1u << i)) != 0 : (kind == 2 && i == 0);
            // A cost equal to the pool is still affordable, the same limit that StartEtherUse
            // applies before each use.
            usable = allowed && value <= pool;
            InitTextCellShaded(name, i, ListRowBase, usable ? BrightName : DimName);
            SetRectCorners(name.A, i % 2 == 0 ? NameLeftX : NameRightX, NameTop + NameRowStep * (i / 2),
                           name.Width, TextLineRows);
            InitTextCellShaded(cost, i, ListRowBase, usable ? BrightCost : DimCost);
        }
        else
            InitTextCellShaded(cost, i, ListRowBase, BrightCost);
        SetRectCorners(cost.A, costX, costY, cost.Width, TextLineRows);
        name.SyncBuffer(*this);
        cost.SyncBuffer(*this);
        // The pool rows carry the usable flag although they cannot be chosen: the cursor stops at
        // row 11.
        screen.RowFlags[row] = usable || i >= AbilityRows ? EtherRowFlag::Usable : EtherRowFlag::Shown;
    }

    const std::size_t poolX = kind == 2 ? At::EtherGearPoolX : At::EtherPoolX;
    // Both pool line cells share one height, while their x positions come from a separate pair of
    // entries for the repair.
    const std::int32_t poolY = TableWord(*this, At::EtherPoolY, 0);
    PlaceCell(*this, TitleCells[6], TableWord(*this, poolX, 0), poolY);
    PlaceCell(*this, TitleCells[7], TableWord(*this, poolX, 1), poolY);
    ShowLayer(PoolLineLayerA);
    ShowLayer(PoolLineLayerB);
    // MakeNameQuad takes the slot as an unsigned index, so a slot outside 0-2 leaves the name
    // strip as it was.
    if (IsSlot(slot))
    {
        MakeNameQuad(screen.NameStrip, static_cast<std::size_t>(slot), 1, kind != 0);
        // The strip is submitted through the zoom camera: its 3-D corners are where MakeNameQuad put it.
        SetPrimitiveCorners(std::span<FGpuPacket>(&screen.NameStrip, 1));
    }
    // SubmitEtherScreen draws nothing until this layer is shown, so it is switched on once the
    // cells are complete.
    ShowLayer(EtherScreenLayer);
}

void FMainMenu::DrawEtherDescription(std::int32_t slot, std::int32_t row, std::int32_t kind)
{
    FEtherScreen& screen = EtherScreen;
    // The range test comes first because it guards the index into the flags. A hidden row loses
    // its description and the six labels, but the pool line stays, since only layers 56-61 are
    // hidden.
    if (row < 0 || row >= ListRows || screen.RowFlags[static_cast<std::size_t>(row)] == EtherRowFlag::Hidden)
    {
        screen.DescriptionShown = 0;
        HideLayers(TitleCellsLayer, LabelCount);
        return;
    }
    const std::uint8_t member = MemberOf(*this, slot);
    const std::uint8_t gear = GearOrFirst(*this, member);

    // Each ability has two description lines, hence 32 a member or gear: member 2, row 5 starts at
    // 64 + 10 = 74 and also uses 75. Repairs take 8 a gear: gear 3, row 4 uses 28 and 29.
    std::int64_t first = 0;
    if (kind == 0)
        first = 32 * std::int64_t{member} + 2 * row;
    else if (kind == 1)
        first = 32 * std::int64_t{gear} + 2 * row;
    else
        first = (row & ~1) + 8 * std::int64_t{gear};
    const std::size_t table = DescriptionTables[KindIndex(kind)];
    std::fill(DescriptionImage.Units.begin(), DescriptionImage.Units.end(), std::uint16_t{0});
    for (std::size_t j = 0; j < screen.DescriptionCells.size(); ++j)
        screen.DescriptionCells[j].Width = WidthByte(DrawMessageText(
            DescriptionWindow, DescriptionImage,
            ScreenText(*this, table, first + static_cast<std::int64_t>(j)), static_cast<std::int32_t>(j)));
    DescriptionImage.X = DescriptionImageX;
    DescriptionImage.Y = DescriptionImageY;
    UploadImage(DescriptionImage, MenuImageTag::TextLines);

    for (std::size_t j = 0; j < screen.DescriptionCells.size(); ++j)
    {
        FMenuTextCell& cell = screen.DescriptionCells[j];
        InitTextCell(cell, static_cast<std::int32_t>(j), 0);
        cell.SyncBuffer(*this);
        // Both lines sample the same rectangle. What separates them is the line number j, given to
        // DrawMessageText when the text was drawn and to InitTextCell for the cell.
        FMenuQuad::SetUvRect(cell.A, 0, DescriptionImageY, cell.Width, TextLineRows);
        FMenuQuad::SetUvRect(cell.B, 0, DescriptionImageY, cell.Width, TextLineRows);
        SetRectCorners(cell.A, DescriptionX, DescriptionY[j], cell.Width, TextLineRows);
    }

    FMenuTextCell& chosen = screen.ChosenCell;
    // The heading is a copy of the list's name cell and shows the same uploaded text, so no second
    // image is needed. It then gets its own place and colour, independent of whether the row is
    // dimmed.
    chosen = screen.NameCells[static_cast<std::size_t>(row)];
    PlaceCell(*this, chosen, ChosenX, ChosenY);
    SetPacketColour(chosen.A, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
    // With the semi-transparency bit cleared, the name is drawn opaque whatever the copied list
    // cell had.
    chosen.A.Code = static_cast<std::uint8_t>(chosen.A.Code & ~GpuCode::SemiTransparent);

    // All eight layers go, the pool line included, which is why layers 62 and 63 are shown again
    // at the end.
    HideLayers(TitleCellsLayer, 8);
    const FByteSpan record = EtherRecord(slot, kind == 2 ? row / 2 : row, kind);
    // Without a record the row falls back to labels 1 and 3.
    std::array<std::int32_t, 2> labels{1, 3};
    if (!record.empty())
    {
        const std::uint16_t flags = Read16(record, 0);
        // The low two bits select label 3-6, and 6 is skipped in the loop below. Flags 0x4001 give
        // labels 2 and 4; flags 0x1000 give 0 and 3.
        const std::int32_t second = 3 + (flags & FlagLabelKind);
        // This flag takes precedence: when it is set, FlagLabelOne is not looked at.
        if ((flags & FlagLabelTwo) != 0)
            labels = {2, second};
        else
            labels = {(flags & FlagLabelOne) != 0 ? 0 : 1, second};
    }
    const std::int32_t labelY = TableWord(*this, At::EtherLabelY, 0);
    for (const std::int32_t t : labels)
    {
        // Labels 0-5 only: the cells after them are the pool line's.
        if (t >= LabelCount)
            continue;
        const auto label = static_cast<std::size_t>(t);
        PlaceCell(*this, TitleCells[label], TableWord(*this, At::EtherLabelX, label), labelY);
        ShowLayer(static_cast<std::size_t>(TitleCellsLayer) + label);
    }
    screen.DescriptionShown = 1;
    ShowLayer(PoolLineLayerA);
    ShowLayer(PoolLineLayerB);
}

// StartEtherUse passes 1 while targets are picked and 0 when it ends. DrawEtherList sets its cells
// up afresh, so the shade has to be applied again after each redraw.
void FMainMenu::ShadeEtherScreen(std::int32_t mode)
{
    ShadeWindow(5, mode);
    ShadeWindow(6, mode);
    FEtherScreen& screen = EtherScreen;
    for (std::size_t i = 0; i < static_cast<std::size_t>(AbilityRows); ++i)
    {
        // Dimmed rows keep their own colour. Testing the name is enough for the cost too, because
        // DrawEtherList dims both by the same condition.
        if (screen.NameCells[i].A.Vertices[0].Red == DimTextRed)
            continue;
        ShadeCell(screen.NameCells[i], mode);
        ShadeCell(screen.CostCells[i], mode);
    }
    SetPacketShade(Sprites[0].Packet, mode);
    ShadeCell(screen.ChosenCell, mode);
    for (FMenuTextCell& cell : screen.DescriptionCells)
        ShadeCell(cell, mode);
}

void FMainMenu::SubmitEtherScreen()
{
    if (!IsLayerShown(EtherScreenLayer))
        return;
    FEtherScreen& screen = EtherScreen;
    for (std::size_t i = 0; i < static_cast<std::size_t>(ListRows); ++i)
    {
        if (screen.RowFlags[i] == EtherRowFlag::Hidden)
            continue;
        SubmitProjectedQuad(screen.NameCells[i].A, true, MenuGeneralSlot);
        SubmitProjectedQuad(screen.CostCells[i].A, true, MenuGeneralSlot);
    }
    // The description cells keep their last text while a hidden row is under the cursor, so this
    // flag decides whether they are drawn.
    if (screen.DescriptionShown != 0)
    {
        SubmitProjectedQuad(screen.ChosenCell.A, true, MenuGeneralSlot);
        for (FMenuTextCell& cell : screen.DescriptionCells)
            SubmitProjectedQuad(cell.A, true, MenuGeneralSlot);
    }
    SubmitProjectedQuad(screen.NameStrip, true, MenuGeneralSlot);
}

void FMainMenu::ApplyEther(std::uint8_t caster, std::uint8_t target, std::int32_t row, std::int32_t kind)
{
    // A repair adds a tenth of the maximum to the caster's gear and ignores target, row and the
    // record's power. With 500 of 9000 it gives 1400. The 64-bit sum cannot overflow before it is
    // capped.
    if (kind != 0)
    {
        const FMutableByteSpan gear = GearRecord(GetCharacterGear(caster));
        const std::uint64_t current = Read32(gear, StateLayout::GearCurrent32);
        const std::uint64_t maximum = Read32(gear, StateLayout::GearMaximum32);
        const std::uint64_t repaired = std::min(maximum, current + maximum / 10);
        static_cast<void>(WriteU32Le(gear, StateLayout::GearCurrent32, static_cast<std::uint32_t>(repaired)));
        return;
    }
    // Power stays 0 for a negative row or without menu data, and the heal then adds nothing.
    std::uint8_t power = 0;
    if (row >= 0 && MenuData != nullptr)
        power =
            ReadU8(MenuData->GetRecordTableB(caster),
                   CharacterRecordsStart + CommandRecordBytes * static_cast<std::uint64_t>(row) + RecordPower)
                .value_or(0);
    const FByteSpan from = CharacterRecord(caster);
    const std::uint8_t heal = ReadU8(from, CharacterHealStat).value_or(0);
    const FMutableByteSpan to = CharacterRecord(target);
    // The plain heal is stat times power, for example 20 * 30 = 600 points; the switch below
    // replaces it with the battle calculation.
    std::int64_t amount = std::int64_t{heal} * power;
    if (Services.Fix(MenuFixFlags::EtherHealsAsBattle) != 0)
    {
        // The sum is kept to eight bits, so 200 + 100 counts as 44.
        const auto stat =
            static_cast<std::uint8_t>((heal + ReadU8(from, CharacterHealBonus).value_or(0)) & 0xFFu);
        // The target's two status words are merged, so a status set in either one counts.
        const auto targetStatus = static_cast<std::uint16_t>(Read16(to, CharacterTargetStatusA) |
                                                             Read16(to, CharacterTargetStatusB));
        amount = ApplyStatusToPower(stat, power, Read16(from, CharacterStatus), targetStatus);
    }
    // A heal never takes anything away: a large amount is capped at the maximum instead of wrapping.
    const std::int64_t current = Read16(to, CharacterHp);
    const std::int64_t maximum = Read16(to, CharacterHpMax);
    const std::int64_t healed = std::min(maximum, current + std::max<std::int64_t>(amount, 0));
    static_cast<void>(WriteU16Le(to, CharacterHp, static_cast<std::uint16_t>(healed)));
}

// Runs until Back is pressed, the pool no longer covers the cost, or no marked slot holds a
// member. A successful use does not end it, so the same row can be used repeatedly.
FMenuTask FMainMenu::StartEtherUse(std::int32_t slot, std::int32_t row, std::int32_t kind)
{
    const std::uint8_t caster = MemberOf(*this, slot);
    const std::uint16_t flags = Read16(EtherRecord(slot, row, kind), 0);
    const bool all = (flags & FlagAllTargets) != 0;
    // A repair is tied to the slot whose list is open; healing starts from ChosenSlot and can
    // move.
    std::int32_t target = kind == 2 ? slot : ChosenSlot;
    OpenWindow(2, TargetWindowX, TargetWindowY, kind == 2 ? RepairTargetWindowWidth : TargetWindowWidth,
               TargetWindowHeight, false, false, static_cast<std::int32_t>(MenuGeneralSlot), false);
    bool redraw = true;
    co_await AwaitMenuFrame(*this);

    for (;;)
    {
        if (redraw)
        {
            // Order matters here: the description copies a name cell from the list, and the
            // shading must follow both because they rebuild the cells. A use triggers this again,
            // since the new pool can dim rows and the party's values have changed.
            DrawEtherList(slot, kind);
            DrawEtherDescription(slot, row, kind);
            ShadeEtherScreen(1);
            DrawPartyRows(kind);
            redraw = false;
        }

        bool anyTarget = false;
        for (std::size_t k = 0; k < 3; ++k)
        {
            // The markers are the real target list: confirm acts on the slots marked here. An
            // all-target record marks every occupied slot, otherwise only the target's slot can be
            // marked.
            const bool chosen = all || static_cast<std::int32_t>(k) == target;
            MarkerShown[k] = chosen && SlotMember(k) != EmptySlot ? 1 : 0;
            anyTarget = anyTarget || MarkerShown[k] != 0;
        }
        ShowLayer(MarkerListsLayer);

        const FMutableByteSpan casterRecord = CharacterRecord(caster);
        const FMutableByteSpan casterGear = GearRecord(GetCharacterGear(caster));
        const std::int32_t cost = kind == 2 ? RepairCost(slot, row) : EtherCost(slot, row, kind);
        const std::uint16_t pool =
            kind == 2 ? Read16(casterGear, StateLayout::GearCurrent16) : Read16(casterRecord, CharacterEp);
        // Checked every frame, before input. With a pool of 10 and a cost of 4, two uses leave 2,
        // and the flow then closes by itself.
        if (pool < cost || !anyTarget)
            break;

        const std::uint8_t code = InputCode;
        // Only healing can change its target; during a repair Up and Down do nothing.
        if ((code == MenuInput::Down || code == MenuInput::Up) && kind == 0)
            target = NextOccupiedSlot(target, code == MenuInput::Up, false);
        else if (code == MenuInput::Confirm)
        {
            bool changed = false;
            for (std::size_t k = 0; k < 3; ++k)
            {
                if (MarkerShown[k] == 0)
                    continue;
                const std::uint8_t w = SlotMember(k);
                bool changes = false;
                if (kind != 2)
                {
                    const FByteSpan record = CharacterRecord(w);
                    // A member at full HP is passed over. If that holds for all marked members,
                    // nothing is paid and the refusal sound plays.
                    changes = Read16(record, CharacterHp) != Read16(record, CharacterHpMax);
                }
                else
                {
                    // Without the switch the gear is measured against the gear of display slot `row`.
                    const FByteSpan own = GearRecord(GetCharacterGear(w));
                    const std::uint8_t d =
                        IsSlot(row) ? SlotMember(static_cast<std::size_t>(row)) : EmptySlot;
                    const FByteSpan measure =
                        Services.Fix(MenuFixFlags::GearRepairOwnGear) != 0 || d == EmptySlot
                            ? own
                            : FByteSpan(GearRecord(GetCharacterGear(d)));
                    changes = Read32(own, StateLayout::GearCurrent32) !=
                              Read32(measure, StateLayout::GearMaximum32);
                }
                if (changes)
                {
                    ApplyEther(caster, w, row, kind);
                    changed = true;
                }
            }
            if (changed)
            {
                // The cost is taken once, however many targets changed. The subtraction cannot go
                // below zero, because a pool smaller than the cost has already left the loop.
                const auto paid = static_cast<std::uint16_t>(
                    (static_cast<std::uint32_t>(pool) - static_cast<std::uint32_t>(cost)) & 0xFFFFu);
                if (kind == 2)
                    static_cast<void>(WriteU16Le(casterGear, StateLayout::GearCurrent16, paid));
                else
                    static_cast<void>(WriteU16Le(casterRecord, CharacterEp, paid));
            }
            PlaySound(changed ? UsedSound : NothingToDoSound);
            redraw = true;
        }
        else if (code == MenuInput::Back)
            break;
        co_await AwaitMenuFrame(*this);
    }

    // Every way out of the loop arrives here, so markers, shading and party rows are put back in
    // one place. The target window is closed a frame later.
    for (std::size_t k = 0; k < 3; ++k)
        MarkerShown[k] = 0;
    ShadeEtherScreen(0);
    HideLayer(PartyRowsLayer);
    co_await AwaitMenuFrame(*this);
    CloseWindow(2);
}

// Runs the list until Back. Pending redraws are tracked by comparing slot and cursor with the last
// ones drawn, so the images are rebuilt only when something changed.
TMenuTask<std::uint8_t> FMainMenu::StartEtherScreen(std::int32_t slot, std::uint8_t zoom, std::int32_t kind)
{
    std::int32_t cursor = 0;
    // Neither 255 nor -1 can be a real cursor or slot, so the first pass draws both the list and
    // the description.
    std::int32_t drawnCursor = 255;
    std::int32_t drawnSlot = -1;
    bool firstFrame = true;
    bool stay = true;
    ResetEtherScreen(kind);
    ResetAnimatedSprite(0);
    co_await AwaitMenuFrame(*this);

    const std::size_t k = KindIndex(kind);
    while (stay)
    {
        if (slot != drawnSlot)
        {
            DrawEtherList(slot, kind);
            // A new list also needs a new description, even though the cursor stays on the same
            // row.
            drawnCursor = 255;
            drawnSlot = slot;
        }
        StepAnimatedSprite(cursor, 0, 2, 0);
        if (cursor != drawnCursor)
        {
            DrawEtherDescription(slot, cursor, kind);
            drawnCursor = cursor;
        }
        // The windows open once, after the first list and description have been drawn. With zoom
        // set, the opening animation runs before the play time layers are hidden.
        if (firstFrame)
        {
            const auto word16 = [this](std::size_t byte, std::size_t entry)
            { return Wrap16(TableWord(*this, byte, entry)); };
            const auto slotNumber = static_cast<std::int32_t>(MenuGeneralSlot);
            OpenWindow(6, ListWindowX, ListWindowY, word16(At::EtherWindowSixWidth, k), ListWindowHeight,
                       false, true, slotNumber, false);
            OpenWindow(5, DescriptionWindowX, DescriptionWindowY, DescriptionWindowWidth,
                       DescriptionWindowHeight, false, true, slotNumber, false);
            OpenWindow(4, word16(At::EtherWindowFourX, k), PoolWindowY, word16(At::EtherWindowFourWidth, k),
                       SmallWindowHeight, false, true, slotNumber, false);
            const bool programA = MenuData != nullptr && MenuData->IsMenuProgramA;
            OpenWindow(3, NameWindowX, NameWindowY, programA ? NameWindowWidthA : NameWindowWidth,
                       SmallWindowHeight, false, true, slotNumber, false);
            firstFrame = false;
            if (zoom != 0)
            {
                StartOpeningZoom();
                co_await StartPanelsSlide(0, 0);
                co_await AwaitMenuFrame(*this);
            }
            HideLayer(PlayTimeLayer);
            HideLayer(PlayTimeWindowLayer);
        }

        const std::uint8_t code = InputCode;
        switch (code)
        {
        case MenuInput::Right:
            // The repair list has one column of even rows, so sideways moves are ignored and the
            // cursor stays even. In the other lists Right runs on from the end of a line to the
            // next: 3 goes to 4, and 11 stays.
            if (kind != 2)
                cursor = std::min(cursor + 1, LastCursorRow);
            break;
        case MenuInput::Down:
            // Moves that would leave the list are dropped and do not wrap: from row 10, Down would
            // reach 12, the pool row, so the cursor stays.
            if (cursor + 2 <= LastCursorRow)
                cursor += 2;
            break;
        case MenuInput::Left:
            if (kind != 2)
                cursor = std::max(cursor - 1, 0);
            break;
        case MenuInput::Up:
            if (cursor - 2 >= 0)
                cursor -= 2;
            break;
        case MenuInput::Confirm:
            // The 0x80 bit in the row's flag admits it to the use flow. Confirm on any other row
            // does nothing here, not even a sound.
            if ((EtherScreen.RowFlags[static_cast<std::size_t>(cursor)] & 0x80) != 0)
            {
                co_await StartEtherUse(slot, cursor, kind);
                // The use flow may have changed the pool and the cells' shading, so both list and
                // description are drawn again on the next pass.
                drawnSlot = -1;
                drawnCursor = 255;
            }
            break;
        case MenuInput::Back:
            stay = false;
            break;
        case MenuInput::R1:
        case MenuInput::L1:
            // The new slot is only stored here; the comparison at the top of the loop then redraws
            // the list for it.
            slot = NextOccupiedSlot(slot, code == MenuInput::L1, kind != 0);
            break;
        default:
            break;
        }
        if (stay)
            co_await AwaitMenuFrame(*this);
    }

    // Title cells and pointer go at once, while the windows and the list stay up until
    // StartCloseEtherScreen runs.
    HideLayers(TitleCellsLayer, 8);
    HideLayer(PointerLayer);
    co_return 0;
}

FMenuTask FMainMenu::StartCloseEtherScreen()
{
    // These are the four windows StartEtherScreen opened; window 2 is closed by StartEtherUse
    // itself.
    for (const std::int32_t n : {3, 4, 5, 6})
        CloseWindow(n);
    HideLayer(MarkerListsLayer);
    HideLayer(EtherScreenLayer);
    co_await AwaitMenuFrame(*this);
    // The play time display returns one frame after the screen's layers are hidden, undoing what
    // StartEtherScreen hid on its first pass.
    ShowLayer(PlayTimeLayer);
    ShowLayer(PlayTimeWindowLayer);
}

} // namespace Varnoth
