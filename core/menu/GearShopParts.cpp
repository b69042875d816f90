// The gear shop's parts and figures: the five part types' records, prices, gear masks and names, the two
// gear ratings and what a part would do to them, the list rows, descriptions, owned counts and money
// figures, the stats panel of the shown gear and the refresh of a gear after its parts change.

#include "core/menu/GearShopMenu.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/SpriteSheet.h"
#include "core/menu/GearPartTables.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"
#include "core/state/StateLayout.h"
#include "core/text/MessageTable.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace Varnoth
{

namespace
{

constexpr std::int32_t FullScale = 4096;
constexpr std::int32_t TextLineRows = 13;
// The gear records are numbered from 0, so this is the highest number GearRecord,
// MutableGearRecord and RefreshGearStats accept.
constexpr std::uint32_t LastGear = StateLayout::GearCount - 1;

// Where each type's record comes from and where its price and gear mask lie; the name and description
// tables of the screen texts (types 3 and 4 take their names from the game text's tables 50 and 51).
struct FPartTypeLayout
{
    // The size of one record; GetPartRecord multiplies it by the part number to find where the
    // record begins.
    std::size_t RecordBytes = 0;
    // Byte offset of the 16-bit price within the record.
    std::size_t PriceAt = 0;
    // Byte offset of the 32-bit gear mask, in which bit n stands for gear n.
    std::size_t MaskAt = 0;
    // Index into the menu data's ScreenTexts of the table that holds this type's descriptions.
    std::size_t Descriptions = 0;
};
// The rows are indexed by GearPartType, so their order must stay armor, frame, engine, part,
// weapon. Each row's record size must also belong to the table that GetPartRecord picks for the
// same type: armor reads table B and frame reads table A, not the other way round.
constexpr std::array<FPartTypeLayout, GearPartType::Count> PartTypes{{
    {GearParts::BRecordBytes, 4, 0, 13},
    {GearParts::ARecordBytes, 10, 0, 14},
    {GearParts::CRecordBytes, 10, 0, 15},
    {GearParts::DRecordBytes, 4, 0, 12},
    {GearParts::GameDataRecordBytes, 8, 4, 11},
}};
// Indexed by type for armor, frame and engine. The size, 3, also serves as the test for a type
// that is fitted straight into the gear.
constexpr std::array<std::size_t, 3> FittedNameTexts{16, 17, 18};
constexpr std::int32_t PartNameTable = 50;
constexpr std::int32_t WeaponNameTable = 51;

// The gear record's part slots.
constexpr std::size_t FrameSlot = 2;
// Like the other slots here, a byte offset into the gear record; the byte there is the number of
// the fitted part.
constexpr std::size_t EngineSlot = 3;
constexpr std::size_t FirstWeaponSlot = 4;
constexpr std::size_t WeaponSlots = 4;
constexpr std::size_t ArmorSlot = 8;
constexpr std::size_t FirstPartSlot = 9;
constexpr std::size_t PartSlots = 3;
// ComparePart tries a weapon below 50 in this first slot alone, while GetFittedMask searches all
// four from here, offsets 12 to 15.
constexpr std::size_t SmallWeaponSlot = 12;
constexpr std::size_t SmallWeaponSlots = 4; // where the fitted mask looks for weapons below 50
constexpr std::uint8_t FirstLargeWeapon = 50;

// A gear part's class word and rank byte, a gear weapon's class byte.
constexpr std::size_t PartClassAt = 8;
constexpr std::size_t PartRankAt = 13;
constexpr std::size_t WeaponClassAt = 15;

// The ratings' fields of a gear record; gears 5 and 13 take their base from two bytes.
constexpr std::size_t RatingBaseAt = 18;
constexpr std::size_t RatingBaseExtraAt = 34;
constexpr std::size_t RatingFactorAt = 60;
constexpr std::size_t RatingSumFirstAt = 86;
constexpr std::size_t RatingSumSecondAt = 116;
constexpr std::size_t SecondRatingFirstAt = 112;
constexpr std::size_t SecondRatingSecondAt = 64;

// State byte 8,892's bit 0x10 puts character 10 into gear 9.
constexpr std::size_t PilotSwitchByte = 8892;
constexpr std::uint8_t PilotSwitchBit = 0x10;
constexpr std::uint8_t SwitchedGear = 9;
constexpr std::uint8_t SwitchedPilot = 10;

// The buy rows: bright (selectable) or dark shading of name and price, the quantity mark.
constexpr std::uint8_t Selectable = 128;
// Added to a row's selectable value: a selectable name gets 128 + 1 = 129 and a dark one 0 + 1 =
// 1. The sell rows use the bright values 129 and 130 directly.
constexpr std::uint8_t NamePlaneShading = 1;
constexpr std::uint8_t PricePlaneShading = 2;
constexpr std::int32_t BuyQuantityMark = 241;
constexpr std::int32_t SellQuantityMark = 229;
constexpr std::uint8_t SellNameShading = 129;
constexpr std::uint8_t SellCountShading = 130;

// The middle text line at VRAM (152, 180) that the fitted part's name and the owned count use; the part
// cell (cell 9 from row base 128, plane 0 bright) at (212, 142).
constexpr std::uint16_t PartImageX = 152;
constexpr std::uint16_t PartImageY = 180;
constexpr std::int16_t PartImageUnits = 40;
constexpr std::int32_t PartCellIndex = 9;
constexpr std::int32_t PartCellRowBase = 128;
constexpr std::uint8_t PartCellShading = 0x81;
constexpr std::int32_t PartCellX = 212;
constexpr std::int32_t PartCellY = 142;

// The money figures: nine digits each; fit mode moves them 16 pixels left and up.
constexpr std::int32_t FitShift = 16;
constexpr std::int32_t FitHalfShift = 8;
constexpr std::int32_t RuleBelow = 9;

// The refuel money: its digits from (170, 174), 8 pixels apart, and the money sign (frame 16) at 242.
constexpr std::int32_t RefuelDigitX = 170;
constexpr std::int32_t RefuelY = 174;
constexpr std::int32_t DigitAdvance = 8;
constexpr std::int32_t MoneySignFrame = 16;
// The digits start at 170 and advance by 8, so the ninth stands at 170 + 8 x 8 = 234 and the sign
// follows it at 242.
constexpr std::int32_t MoneySignX = 242;
constexpr std::uint8_t BlankDigit = 255;

// The stats panel's five figures: the field, whether it is 32-bit, the digits shown and whether they
// are packed to the left.
struct FStatFigure
{
    std::size_t At = 0;
    bool Wide = false;
    // Index of the first digit shown, counted from the left of a nine-digit number: 4 with a count
    // of 5 gives the last five digits, 5 with a count of 4 the last four.
    std::int32_t FirstDigit = 0;
    std::int32_t Count = 0;
    bool Packed = false;
};
constexpr std::array<FStatFigure, 5> StatFigures{{
    {StateLayout::GearCurrent32, true, 4, 5, false},
    {StateLayout::GearMaximum32, true, 4, 5, true},
    {StateLayout::GearCurrent16, false, 5, 4, false},
    {StateLayout::GearMaximum16, false, 5, 4, true},
    {104, false, 4, 5, false},
}};

// The gear's name: 20 bytes from 225 + 20 gear, drawn into VRAM (384, 72) and read by the name quad.
constexpr std::size_t GearNames = 225;
// The stride from one gear's name to the next: gear 3's name begins at 225 + 20 x 3 = 285.
constexpr std::size_t GearNameBytes = 20;
constexpr std::uint16_t NameImageX = 384;
constexpr std::uint16_t NameImageY = 72;
constexpr std::uint8_t NameQuadCode = 0x2C;
constexpr std::int32_t NameQuadX = 16;
constexpr std::int32_t NameQuadY = 32;
constexpr std::int32_t NameQuadWidth = 96;
// Texture pages are 64 VRAM units wide, so page 6 begins at 6 x 64 = 384, which is NameImageX.
// Moving the name image means changing this page with it.
constexpr std::uint16_t NameQuadPage = 6;
constexpr std::uint16_t NameQuadPalette = 0x7440;

// Reads 0 when the four bytes are not inside the record, so an empty record gives a price-less,
// mask-less answer instead of an error.
std::uint32_t ReadWord32(FByteSpan record, std::size_t offset) noexcept
{
    return ReadU32Le(record, offset).value_or(0);
}

} // namespace

// The result is a view into the loaded menu data, not a copy. It is empty without menu data, for a
// type above 4 and for a part number past the end of its table, so callers have to cope with an
// empty record.
FByteSpan FGearShopMenu::GetPartRecord(std::uint8_t part, std::uint8_t type) const noexcept
{
    if (MenuData == nullptr || type >= GearPartType::Count)
        return {};
    const FGearPartTables& tables = MenuData->GearParts;
    const FBytes* table = nullptr;
    switch (type)
    {
    case GearPartType::Armor:
        table = &tables.B;
        break;
    case GearPartType::Frame:
        table = &tables.A;
        break;
    case GearPartType::Engine:
        table = &tables.C;
        break;
    case GearPartType::Part:
        table = &tables.D;
        break;
    // Only the weapon type gets here, as higher types have already returned.
    default:
        table = &MenuData->GameDataFile43;
        break;
    }
    const std::size_t size = PartTypes[type].RecordBytes;
    const std::size_t at = size * part;
    // A part number can come from the inventory or a gear record and may exceed the table, so the
    // whole record must fit before a view of it is taken.
    if (!RangeInside(table->size(), at, size))
        return {};
    return FByteSpan(*table).subspan(at, size);
}

std::uint32_t FGearShopMenu::GetPartPrice(std::uint8_t part, std::uint8_t type) const noexcept
{
    // The test cannot be left to GetPartRecord, because PartTypes[type] is indexed here as well
    // and has only five rows.
    if (type >= GearPartType::Count)
        return 0;
    return ShopRecordWord(GetPartRecord(part, type), PartTypes[type].PriceAt);
}

// The bits are gear numbers, not member numbers: a part that gears 0 and 9 may take has the mask
// 0x201. A record that cannot be read gives 0, which allows no gear.
std::uint32_t FGearShopMenu::GetPartGearMask(std::uint8_t part, std::uint8_t type) const noexcept
{
    if (type >= GearPartType::Count)
        return 0;
    return ReadWord32(GetPartRecord(part, type), PartTypes[type].MaskAt);
}

// Names come from two sources. Armors, frames and engines use the menu's screen texts 16 to 18,
// each of which may be absent; gear parts and gear weapons use the game text. Without the source
// the name is empty.
FByteSpan FGearShopMenu::GetPartName(std::uint8_t part, std::uint8_t type) const noexcept
{
    if (type < FittedNameTexts.size())
    {
        if (MenuData == nullptr)
            return {};
        const std::optional<FMessageTable>& table = MenuData->ScreenTexts[FittedNameTexts[type]];
        return table ? table->GetMessage(part) : FByteSpan{};
    }
    if (type >= GearPartType::Count || Services.MessageTables == nullptr)
        return {};
    return Services.MessageTables->GetMessage(type == GearPartType::Part ? PartNameTable : WeaponNameTable,
                                              part);
}

FByteSpan FGearShopMenu::GearRecord(std::uint8_t gear) const noexcept
{
    if (Services.GameState == nullptr || gear > LastGear)
        return {};
    const FByteSpan state = Services.GameState->State.Record();
    return GearRecordIn(state, gear).value_or(FByteSpan{});
}

// The view writes straight into the game state. ComparePart relies on this for its trial fitting,
// and whatever it changes there it must also put back.
FMutableByteSpan FGearShopMenu::MutableGearRecord(std::uint8_t gear) noexcept
{
    if (Services.GameState == nullptr || gear > LastGear)
        return {};
    const FMutableByteSpan state = Services.GameState->State.Record();
    return GearRecordIn(state, gear).value_or(FMutableByteSpan{});
}

// Reads figures already stored in the gear record, so after a change of parts RefreshGearStats has
// to run first. It also has a side effect: while the state bit is set it enters the switched pilot
// in GearPilots, which RefreshGearStats reads later. The entry is not taken back here when the bit
// is clear.
FGearRatings FGearShopMenu::GetGearRatings(std::uint8_t gear)
{
    if (Services.GameState != nullptr &&
        (ShopRecordByte(Services.GameState->State.Record(), PilotSwitchByte) & PilotSwitchBit) != 0)
        GearPilots[SwitchedGear] = SwitchedPilot;

    const FByteSpan g = GearRecord(gear);
    FGearRatings ratings;
    // The sum is cut to 16 bits and then read as signed, so a sum above 32,767 comes out negative.
    ratings.Second = static_cast<std::int16_t>(static_cast<std::uint16_t>(
        ShopRecordWord(g, SecondRatingFirstAt) + ShopRecordWord(g, SecondRatingSecondAt)));
    std::uint32_t base = ShopRecordByte(g, RatingBaseAt);
    // The division drops the fraction: base bytes of 100 and 50 give 150 x 6 / 10 = 90, and a sum
    // of 7 gives 42 / 10 = 4.
    if (gear == 5 || gear == 13)
        base = (base + ShopRecordByte(g, RatingBaseExtraAt)) * 6u / 10u;
    // With a base of 40, sum bytes of 10 and 5 and a factor of 12, the rating is 40 + 15 x 12 =
    // 220. The largest bytes would pass 65,535, hence the cut to 16 bits below.
    const std::uint32_t first =
        base + (ShopRecordByte(g, RatingSumFirstAt) + ShopRecordByte(g, RatingSumSecondAt)) *
                   ShopRecordByte(g, RatingFactorAt);
    ratings.First = static_cast<std::int16_t>(static_cast<std::uint16_t>(first));
    return ratings;
}

// Finds what a part would do by really fitting it: the gear's live record is changed, refreshed
// and rated, then restored and refreshed again. The result is the change of the first and of the
// second rating against RatingsBefore and RatingsBefore2, which must hold this member's current
// ratings before the call. An armor, frame or engine is not tried, as no branch writes its slot.
std::array<FShopValueChange, 2> FGearShopMenu::ComparePart(std::uint8_t part, std::uint8_t type,
                                                           std::int32_t member)
{
    std::array<FShopValueChange, 2> changes{};
    // Only the sixteen members have ratings to compare with.
    if (member < 0 || static_cast<std::size_t>(member) >= RatingsBefore.size())
        return changes;
    const std::uint8_t gear = GetCharacterGear(static_cast<std::uint32_t>(member));
    const FMutableByteSpan g = MutableGearRecord(gear);
    // The slots below are indexed without further tests, so a missing or short record has to be
    // turned away here, before anything is changed.
    if (g.size() < StateLayout::GearRecordBytes)
        return changes;

    // The slots a fitting could change, kept to be put back afterwards.
    std::array<std::uint8_t, WeaponSlots> savedWeapons{};
    std::array<std::uint8_t, PartSlots> savedParts{};
    std::copy_n(g.begin() + FirstWeaponSlot, WeaponSlots, savedWeapons.begin());
    std::copy_n(g.begin() + FirstPartSlot, PartSlots, savedParts.begin());
    // One byte is enough, as the trial writes no other small weapon slot.
    const std::uint8_t savedSmallWeapon = g[SmallWeaponSlot];

    const FByteSpan record = GetPartRecord(part, type);
    if (type == GearPartType::Part)
    {
        // A part replaces every fitted part of its class; without one, the lowest-ranked fitted part.
        const std::uint32_t partClass = ShopRecordWord(record, PartClassAt);
        // Class 0 matches nothing, not even another 0, so a part without a class goes on to the
        // search for the lowest rank.
        const auto matches = [&](std::size_t slot)
        {
            const std::uint32_t fittedClass = ShopRecordWord(GetPartRecord(g[slot], type), PartClassAt);
            return fittedClass != 0 && fittedClass == partClass;
        };
        bool matched = false;
        // Covers the first two part slots, 9 and 10; slot 11 is tested after the loop. Every slot
        // is tested before it is written, so the new part is not compared with itself.
        for (std::size_t k = 0; k + 1 < PartSlots; ++k)
            if (matches(FirstPartSlot + k))
            {
                g[FirstPartSlot + k] = part;
                matched = true;
            }
        const std::size_t lastSlot = FirstPartSlot + PartSlots - 1;
        if (matches(lastSlot))
            g[lastSlot] = part;
        else if (!matched)
        {
            std::size_t lowest = FirstPartSlot;
            std::uint32_t lowestRank = ShopRecordByte(GetPartRecord(g[lowest], type), PartRankAt);
            for (std::size_t slot = FirstPartSlot + 1; slot <= lastSlot; ++slot)
            {
                const std::uint32_t rank = ShopRecordByte(GetPartRecord(g[slot], type), PartRankAt);
                // On a tie the later slot wins: ranks 3, 2 and 2 in slots 9, 10 and 11 move the
                // choice from 9 to 10 and then to 11.
                if (rank <= lowestRank)
                {
                    lowest = slot;
                    lowestRank = rank;
                }
            }
            g[lowest] = part;
        }
    }
    else if (type == GearPartType::Weapon && part >= FirstLargeWeapon)
    {
        const std::uint32_t weaponClass = ShopRecordByte(record, WeaponClassAt);
        // Every large weapon slot of the same class takes the new weapon. If no slot matches, none
        // is replaced, unlike a gear part, which then goes into the lowest-ranked slot.
        for (std::size_t k = 0; k < WeaponSlots; ++k)
        {
            const std::size_t slot = FirstWeaponSlot + k;
            if (ShopRecordByte(GetPartRecord(g[slot], type), WeaponClassAt) == weaponClass)
                g[slot] = part;
        }
    }
    else if (type == GearPartType::Weapon)
        g[SmallWeaponSlot] = part;

    // The trial has so far changed only slot bytes. The refresh must come before the ratings,
    // which are read from other fields of the record.
    RefreshGearStats(gear);
    const FGearRatings after = GetGearRatings(gear);
    const auto index = static_cast<std::size_t>(member);
    const std::int32_t before = RatingsBefore[index];
    const std::int32_t before2 = RatingsBefore2[index];
    // Splits a signed difference into its size and a flag for a loss: 120 before and 95 now gives
    // 25 with the flag set, and equal ratings give 0 with it clear.
    const auto changeOf = [](std::int32_t now, std::int32_t was)
    {
        const std::int32_t difference = now - was;
        return FShopValueChange{static_cast<std::uint32_t>(difference < 0 ? -difference : difference),
                                now < was};
    };
    changes[0] = changeOf(after.First, before);
    changes[1] = changeOf(after.Second, before2);

    // All saved slots are put back whichever branch ran. The second refresh is needed because the
    // first one worked from the trial parts; without it the player's record would keep figures for
    // a part that was not bought.
    std::copy(savedWeapons.begin(), savedWeapons.end(), g.begin() + FirstWeaponSlot);
    std::copy(savedParts.begin(), savedParts.end(), g.begin() + FirstPartSlot);
    g[SmallWeaponSlot] = savedSmallWeapon;
    RefreshGearStats(gear);
    return changes;
}

// Gathers one bit per gear, not per member, from the gears of the available members: the part
// found in gear 9 sets 0x200. Members who share a gear set the same bit.
std::uint32_t FGearShopMenu::GetFittedMask(std::uint8_t part, std::uint8_t type) const noexcept
{
    // Part 0 stands for no part. Searching for it would mark every gear with an empty slot.
    if (part == 0)
        return 0;
    std::uint32_t mask = 0;
    for (std::size_t c = 0; c < MemberAvailable.size(); ++c)
    {
        if (!MemberAvailable[c])
            continue;
        const std::uint8_t gear = GetCharacterGear(static_cast<std::uint32_t>(c));
        const FByteSpan g = GearRecord(gear);
        if (g.empty())
            continue;
        std::size_t first = 0;
        std::size_t count = 0;
        switch (type)
        {
        case GearPartType::Armor:
            first = ArmorSlot;
            count = 1;
            break;
        case GearPartType::Frame:
            first = FrameSlot;
            count = 1;
            break;
        case GearPartType::Engine:
            first = EngineSlot;
            count = 1;
            break;
        case GearPartType::Part:
            first = FirstPartSlot;
            count = PartSlots;
            break;
        case GearPartType::Weapon:
            // The number decides the slots to search: weapon 50 is looked for at offsets 4 to 7,
            // weapon 49 at 12 to 15.
            first = part >= FirstLargeWeapon ? FirstWeaponSlot : SmallWeaponSlot;
            count = part >= FirstLargeWeapon ? WeaponSlots : SmallWeaponSlots;
            break;
        default:
            break;
        }
        for (std::size_t k = 0; k < count; ++k)
            if (ShopRecordByte(g, first + k) == part && gear < 32)
                mask |= 1u << gear;
    }
    return mask;
}

// Fills the visible lines from ListItems, ListTypes and BuyCounts, which must be set up
// beforehand, and marks which of them may be chosen. The trade-in value returned stays 0 when no
// visible row is an armor, frame or engine.
std::uint32_t FGearShopMenu::FillBuyRows(std::int32_t firstRow, std::uint32_t money,
                                         std::array<std::uint8_t, ShopRowCount>& selectable)
{
    std::uint32_t tradeIn = 0;
    // The image is shared scratch space: the sell rows, the fitted part's name and the gear's name
    // in the stats panel clear and reuse it too.
    std::fill(MiddleTextImage.Units.begin(), MiddleTextImage.Units.end(), std::uint16_t{0});
    const FByteSpan shown = GearRecord(ShownGear);
    // A gear number of 32 or more cannot be shifted into the mask. Its bit is 0, which leaves
    // every row dark, even those of gear parts and weapons.
    const std::uint32_t shownBit = ShownGear < 32 ? 1u << ShownGear : 0u;
    for (std::size_t i = 0; i < ShopRowCount; ++i)
    {
        // Reset before the tests for an empty row, so a line that is hidden after scrolling does
        // not stay selectable.
        selectable[i] = 0;
        FShopRow& shopRow = Screen.Rows[i];
        shopRow.Marks.clear();
        const auto line = static_cast<std::int32_t>(i);
        const std::optional<std::size_t> row = ShopEntryIndex(firstRow, line, GearShopListRows);
        if (!row || ListItems[*row] == 0)
        {
            shopRow.Shown = false;
            continue;
        }
        const std::uint8_t part = ListItems[*row];
        const std::uint8_t type = ListTypes[*row];
        // Armors, frames and engines go into the shown gear at once: its fitted one is taken back at
        // half price, and only gears the part names may take it. Parts and weapons go into the inventory.
        std::uint32_t gearMask = 0xFFFFFFFFu;
        if (type == GearPartType::Armor || type == GearPartType::Frame || type == GearPartType::Engine)
        {
            const std::size_t slot = type == GearPartType::Armor   ? ArmorSlot
                                     : type == GearPartType::Frame ? FrameSlot
                                                                   : EngineSlot;
            // Overwritten by every fitted type's row, so the last one counts. The value depends on
            // the row's type and the shown gear, not on the part offered, so rows of one type
            // agree. The half is rounded down: a price of 25 gives 12.
            tradeIn = GetPartPrice(static_cast<std::uint8_t>(ShopRecordByte(shown, slot)), type) / 2u;
            gearMask = GetPartGearMask(part, type);
        }
        const std::uint32_t price = GetPartPrice(part, type);
        // The full price has to be covered by the money passed in; the trade-in is not counted
        // here. With 900 in money, a price of 1,000 and a trade-in of 300, the row stays dark.
        if (money >= price && (gearMask & shownBit) != 0 && CanStorePart(type, part))
            selectable[i] = Selectable;
        DrawRow(line, GetPartName(part, type), price,
                static_cast<std::uint8_t>(selectable[i] + NamePlaneShading),
                static_cast<std::uint8_t>(selectable[i] + PricePlaneShading));
        if (BuyCounts[*row] != 0)
            DrawRowQuantity(line, BuyQuantityMark, BuyCounts[*row]);
    }
    return tradeIn;
}

// Updates what goes with the row under the cursor: description, member boxes and owned count. A
// row outside the list is treated as gear part 0 and shown without a description. The price
// returned is for one piece.
std::uint32_t FGearShopMenu::SelectBuyRow(std::int32_t row)
{
    std::uint8_t type = GearPartType::Part;
    std::uint8_t part = 0;
    if (row >= 0 && static_cast<std::size_t>(row) < GearShopListRows)
    {
        type = ListTypes[static_cast<std::size_t>(row)];
        part = ListItems[static_cast<std::size_t>(row)];
    }
    FByteSpan description;
    if (MenuData != nullptr && type < GearPartType::Count)
        if (const std::optional<FMessageTable>& table = MenuData->ScreenTexts[PartTypes[type].Descriptions])
            description = table->GetMessage(part);
    DrawDescription(description, part != 0);

    const std::uint32_t price = GetPartPrice(part, type);
    // Asking for the comparison runs ComparePart for gear parts and weapons, so even moving the
    // cursor writes to the gears' records for a moment.
    DrawPartBoxes(part, type, GetPartGearMask(part, type), GetFittedMask(part, type), true);
    DrawOwnedCount(type, part);
    return price;
}

// Unlike the buy list, all rows share one type, SellType. The stock count is drawn in the column
// where the buy list has the price, and the number chosen for sale becomes the row's quantity
// mark.
void FGearShopMenu::FillSellRows(std::int32_t firstRow)
{
    std::fill(MiddleTextImage.Units.begin(), MiddleTextImage.Units.end(), std::uint16_t{0});
    for (std::size_t i = 0; i < ShopRowCount; ++i)
    {
        FShopRow& shopRow = Screen.Rows[i];
        shopRow.Marks.clear();
        const auto line = static_cast<std::int32_t>(i);
        const std::optional<std::size_t> p = ShopEntryIndex(firstRow, line, SellItems.size());
        if (!p || SellItems[*p] == 0)
        {
            shopRow.Shown = false;
            continue;
        }
        // SellCounts is a separate vector and may be shorter than SellItems; a row without a count
        // shows 0.
        DrawRow(line, GetPartName(SellItems[*p], SellType), *p < SellCounts.size() ? SellCounts[*p] : 0,
                SellNameShading, SellCountShading);
        if (*p < SellChosen.size() && SellChosen[*p] != 0)
            DrawRowQuantity(line, SellQuantityMark, SellChosen[*p]);
    }
}

// The sale price is half the buying price, rounded down, for one piece: 65 gives 32. The boxes are
// drawn without a comparison, so no trial fitting takes place here.
std::uint32_t FGearShopMenu::SelectSellRow(std::uint8_t part, std::uint8_t type)
{
    const std::uint32_t salePrice = GetPartPrice(part, type) / 2u;
    DrawSaleLine(GetPartName(part, type), salePrice, part != 0);
    DrawPartBoxes(part, type, GetPartGearMask(part, type), GetFittedMask(part, type), false);
    return salePrice;
}

// The boxes are packed: available members fill them from the left, so the box index and the member
// index differ. With members 0, 2 and 5 available, member 5 has box 2, while ComparePart must
// still get 5.
void FGearShopMenu::DrawPartBoxes(std::uint8_t part, std::uint8_t type, std::uint32_t mask,
                                  std::uint32_t fitted, bool compare)
{
    Screen.FittedMarks.clear();
    const FGearShopTables& tables = ShopTables();
    std::size_t box = 0;
    for (std::size_t c = 0; c < MemberAvailable.size() && box < ShopMemberBoxes; ++c)
    {
        if (!MemberAvailable[c])
            continue;
        const std::uint8_t gear = GetCharacterGear(static_cast<std::uint32_t>(c));
        const std::uint32_t bit = gear < 32 ? 1u << gear : 0u;
        // The box shows whether the part's mask names the member's gear. The fitted mark below is
        // decided separately, from the fitted mask.
        Screen.BoxShown[box] = (mask & bit) != 0;
        if ((fitted & bit) != 0)
            DrawFittedMark(tables.MemberBoxX[box]);
        // Cleared even when no comparison follows, so that figures of the previously selected part
        // do not stay in the box.
        for (auto& set : Screen.Differences)
            set[box].clear();
        if (compare && (type == GearPartType::Part || type == GearPartType::Weapon) && Screen.BoxShown[box])
        {
            const std::array<FShopValueChange, 2> changes =
                ComparePart(part, type, static_cast<std::int32_t>(c));
            for (std::size_t k = 0; k < changes.size(); ++k)
                DrawValueChange(box, k, changes[k]);
        }
        ++box;
    }
}

// Shows what the trade-in would take out of the shown gear. For gear parts and weapons the image
// is still uploaded, blank, and the cell gets a width of 0.
void FGearShopMenu::DrawFittedPartName(std::uint8_t type)
{
    std::fill(MiddleTextImage.Units.begin(), MiddleTextImage.Units.end(), std::uint16_t{0});
    FMenuTextCell& cell = Screen.PartCell;
    cell.Width = 0;
    if (type < FittedNameTexts.size())
    {
        const std::size_t slot = type == GearPartType::Armor   ? ArmorSlot
                                 : type == GearPartType::Frame ? FrameSlot
                                                               : EngineSlot;
        const auto fittedPart = static_cast<std::uint8_t>(ShopRecordByte(GearRecord(ShownGear), slot));
        // The width comes from the drawn text, so the name has to be drawn before the cell's
        // corners are set below.
        cell.Width =
            ShopTextWidth(DrawMessageText(MiddleLayout, MiddleTextImage, GetPartName(fittedPart, type), 0));
    }
    MiddleTextImage.X = PartImageX;
    MiddleTextImage.Y = PartImageY;
    MiddleTextImage.Width = PartImageUnits;
    MiddleTextImage.Height = TextLineRows;
    UploadImage(MiddleTextImage, MenuImageTag::TextLines);
    InitTextCellShaded(cell, PartCellIndex, PartCellRowBase, PartCellShading);
    SetRectCorners(cell.A, PartCellX, PartCellY, cell.Width, TextLineRows);
    cell.SyncBuffer(*this);
    Screen.PartCellShown = true;
}

// Does nothing for the types fitted into the gear, as they are not kept in the inventory;
// OwnedCount then keeps its last value.
void FGearShopMenu::DrawOwnedCount(std::uint8_t type, std::uint8_t part)
{
    if (type != GearPartType::Part && type != GearPartType::Weapon)
        return;
    OwnedCount = 0;
    if (Services.GameState != nullptr)
    {
        const FGameState& state = Services.GameState->State;
        const std::int32_t list = GearShopListOfType(type);
        const FByteSpan items = GetStateSpan(state, list);
        const FByteSpan counts = GetStateSpanAlt(state, list);
        // Items and counts are parallel lists, so the search ends with the shorter one.
        const std::size_t slots = std::min(items.size(), counts.size());
        for (std::size_t k = 0; k < slots; ++k)
            if (items[k] == part && !IsFreeEntry(items[k], counts[k]))
            {
                OwnedCount = counts[k];
                break;
            }
    }
    DrawOwnedNumber(OwnedCount, PartImageX, true);
}

// Lays out money, middle figure and money afterwards; fit mode also makes room for the trade-in.
// The third figure moves up by 8, not 16. With MoneyY[1] at 100, fit mode puts the middle figure
// at 84, the trade-in at 92 and the rule at 101; otherwise the figure is at 100 and the rule at
// 109. The rule is thus 9 below the lowest number above it.
void FGearShopMenu::DrawGearMoney(std::uint32_t money, std::uint32_t middle, std::uint32_t moneyAfter,
                                  std::uint32_t tradeIn, bool fitMode)
{
    const FGearShopTables& tables = ShopTables();
    const std::int32_t s = fitMode ? 1 : 0;
    const std::int32_t shift = FitShift * s;
    const std::int32_t halfShift = FitHalfShift * s;
    SetNumbersRule(Sub32(tables.MoneyX[1], shift), Add32(Sub32(tables.MoneyY[1], halfShift), RuleBelow));
    DrawNumber(Screen.MoneyDigits[0], money, 0, 9, Sub32(tables.MoneyX[0], shift),
               Sub32(tables.MoneyY[0], shift), false);
    DrawNumber(Screen.MoneyDigits[1], middle, 0, 9, Sub32(tables.MoneyX[1], shift),
               Sub32(tables.MoneyY[1], shift), false);
    DrawNumber(Screen.MoneyDigits[2], moneyAfter, 0, 9, Sub32(tables.MoneyX[2], shift),
               Sub32(tables.MoneyY[2], halfShift), false);
    Screen.TradeInShown = fitMode;
    // Cleared in both modes, so digits from an earlier fit screen do not remain.
    Screen.TradeInDigits.clear();
    if (fitMode)
        DrawNumber(Screen.TradeInDigits, tradeIn, 0, 9, Sub32(tables.MoneyX[1], FitShift),
                   Sub32(tables.MoneyY[1], FitHalfShift), false);
    Screen.NumbersShown = true;
}

void FGearShopMenu::DrawRefuelMoney(std::uint32_t money)
{
    // Fills the shared Digits, which the loop below reads; entries of 255 are skipped but keep
    // their place, so the number stays aligned to the right.
    SplitDigits(money);
    Screen.RefuelDigits.clear();
    if (MenuData != nullptr)
    {
        for (std::size_t i = 0; i < Digits.size(); ++i)
            if (Digits[i] != BlankDigit)
                MenuData->Sheet.DrawFrame(Digits[i],
                                          RefuelDigitX + DigitAdvance * static_cast<std::int32_t>(i), RefuelY,
                                          FullScale, Screen.RefuelDigits);
        MenuData->Sheet.DrawFrame(MoneySignFrame, MoneySignX, RefuelY, FullScale, Screen.RefuelDigits);
    }
    Screen.RefuelShown = true;
}

void FGearShopMenu::SetupNameQuad()
{
    InitPrimitives(std::span<FGpuPacket>(&NameQuad, 1));
    NameQuad.Code = NameQuadCode;
    SetScreenRect(NameQuad, NameQuadX, NameQuadY, NameQuadWidth, TextLineRows);
    SetRectCorners(NameQuad, NameQuadX, NameQuadY, NameQuadWidth, TextLineRows);
    // The texture rectangle starts at column 0 of the page and at row 72, where DrawGearStats
    // uploads the name. Both use NameImageY and must keep doing so.
    FMenuQuad::SetUvRect(NameQuad, 0, NameImageY, NameQuadWidth, TextLineRows);
    NameQuad.Texpage = NameQuadPage;
    NameQuad.Clut = NameQuadPalette;
    SetPacketColour(NameQuad, MenuNeutralShade, MenuNeutralShade, MenuNeutralShade);
}

// Rebuilds the panel from the shown gear's record, so it has to run again after a switch of gear
// or a change to the record. The name drawn here appears through the quad that SetupNameQuad
// prepares.
void FGearShopMenu::DrawGearStats()
{
    const FGearShopTables& tables = ShopTables();
    StatFramesList.clear();
    for (std::size_t k = 0; k < tables.StatFrames.size(); ++k)
    {
        ScratchList.clear();
        if (MenuData != nullptr)
            MenuData->Sheet.DrawFrame(tables.StatFrames[k], tables.StatFrameX[k], tables.StatFrameY[k],
                                      FullScale, ScratchList);
        // Only the first packet of each frame is kept, and a frame that yields none is left out,
        // so positions in StatFramesList need not match those in the table.
        if (!ScratchList.empty())
            StatFramesList.push_back(ScratchList.front());
    }

    const FByteSpan g = GearRecord(ShownGear);
    for (std::size_t i = 0; i < StatFigures.size(); ++i)
    {
        const FStatFigure& figure = StatFigures[i];
        // Reading a 16-bit figure as 32-bit would take the following field in as its upper half.
        const std::uint32_t value = figure.Wide ? ReadWord32(g, figure.At) : ShopRecordWord(g, figure.At);
        DrawNumber(FigureLists[i], value, figure.FirstDigit, figure.Count, tables.StatNumberPlaces[i][0],
                   tables.StatNumberPlaces[i][1], figure.Packed);
    }

    // The name runs from its field to the end of the state, as the text ends at its own end byte.
    std::fill(MiddleTextImage.Units.begin(), MiddleTextImage.Units.end(), std::uint16_t{0});
    FByteSpan name;
    if (Services.GameState != nullptr && ShownGear <= LastGear)
    {
        const FByteSpan state = Services.GameState->State.Record();
        // Gear 19, the last one, gives 225 + 20 x 19 = 605.
        const std::size_t at = GearNames + GearNameBytes * ShownGear;
        if (at < state.size())
            name = state.subspan(at);
    }
    DrawMessageText(MiddleLayout, MiddleTextImage, name, 0);
    MiddleTextImage.X = NameImageX;
    MiddleTextImage.Y = NameImageY;
    MiddleTextImage.Width = PartImageUnits;
    MiddleTextImage.Height = TextLineRows;
    UploadImage(MiddleTextImage, MenuImageTag::TextLines);
}

// Brings a gear's stored figures in line with the parts in its slots. ComparePart calls it with
// trial parts and again with the real ones, so the figures must follow from the record as it
// stands and must not build up from call to call.
void FGearShopMenu::RefreshGearStats(std::uint8_t gear)
{
    // Gear numbers past the twentieth record would have the refreshers write into other records.
    if (Services.GameState == nullptr || MenuData == nullptr || gear > LastGear)
        return;
    FGameState& state = Services.GameState->State;
    const FGearPartTables& tables = MenuData->GearParts;
    // This choice depends on GetGearRatings having entered the switched pilot in GearPilots. With
    // the fix flag set, the state bit is read afresh instead and other gears take their pilot from
    // the part tables.
    std::uint32_t pilot = GearPilots[gear];
    bool option = true;
    if (Services.Fix(MenuFixFlags::GearShopPartsAsMenu) != 0)
    {
        const bool switched = (ShopRecordByte(state.Record(), PilotSwitchByte) & PilotSwitchBit) != 0;
        pilot = gear == SwitchedGear && switched ? SwitchedPilot : tables.Pilots[gear];
        option = false;
    }
    const std::int32_t g = gear;
    // The steps work on the same record one after another, so keep their order. Their results are
    // dropped on purpose: a step that reports a failure does not stop the ones after it.
    static_cast<void>(RefreshGearFromTableAAlt(state, g, tables));
    static_cast<void>(RefreshGearFromTableC(state, g, tables));
    static_cast<void>(RefreshGearFromTableB(state, g, tables));
    static_cast<void>(ComputeGearValues(state, g, tables, pilot, option));
    static_cast<void>(RefreshGearFromGameData(state, g, MenuData->GameDataFile43));
}

} // namespace Varnoth
