/*
 * Carries chosen parts of one game record into another. CopyStateCategories tests each choice byte
 * in turn and leaves the source unchanged. Item lists are merged through AddToStateList, so what
 * the destination already holds stays and counts add up, while character and party fields are
 * overwritten at the same record offsets. Some party words are shared between the deathblow and
 * level categories, which is why those are merged by bit masks. Nothing reports a failure: an item
 * that finds no room in its list is dropped.
 */
#include "core/state/StateCategories.h"

#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

namespace Layout = StateLayout;

// The most of one item that an entry may hold; AddToStateList applies it to new entries and to
// sums.
constexpr std::uint8_t MaxListCount = 99;
constexpr std::int32_t ItemList = 0;
// CopyEquipment loops from this list to GearAccessoryList, so the four equipment lists must keep
// consecutive numbers.
constexpr std::int32_t WeaponList = 1;
constexpr std::int32_t AccessoryList = 2;
constexpr std::int32_t GearWeaponList = 3;
constexpr std::int32_t GearAccessoryList = 4;

// The flag word's bits for characters 2 and 6 having left the party, and the limiter.
constexpr std::uint16_t CharacterTwoLeft = 0x2000;
constexpr std::uint16_t CharacterSixLeft = 0x1000;
constexpr std::uint16_t LimiterBit = 0x4000;

// The party record of character 8 carries more of its word at +4 than the others.
constexpr std::uint32_t WideRankCharacter = 8;
constexpr std::uint32_t PartyWord = 4;
constexpr std::uint32_t PartyStage = 23;

// Item 0 must not be carried because AddToStateList treats an entry with item 0 as free, and the
// next new item would overwrite it.
bool IsCarriedItem(std::uint8_t item) noexcept
{
    return item >= 1 && item <= 254;
}

// Reads and writes at the same offset in both records. There is no bounds check, so `at + count`
// must lie inside both spans.
void CopyBytes(FByteSpan from, FMutableByteSpan to, std::size_t at, std::size_t count) noexcept
{
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(at), count,
                to.begin() + static_cast<std::ptrdiff_t>(at));
}

// The destination's 16-bit word at `at` with the bits of `mask` taken from the source.
void MergeWord(FByteSpan from, FMutableByteSpan to, std::size_t at, std::uint16_t mask) noexcept
{
    // With 0x1234 in the destination, 0xABCD in the source and mask 0x000E, 0x1230 is kept, 0x000C
    // is taken and 0x123C is stored.
    const std::uint16_t kept = static_cast<std::uint16_t>(LoadU16Le(to.data() + at) & ~mask);
    StoreU16Le(to.data() + at, static_cast<std::uint16_t>(kept | (LoadU16Le(from.data() + at) & mask)));
}

void AddOnce(FGameState& state, std::int32_t list, std::uint8_t item) noexcept
{
    if (IsCarriedItem(item))
        AddToStateList(state, list, item, 1);
}

// Every entry of a source list with a count above 0 and a carried item number, added with its count;
// items the filter refuses stay behind.
template <class TKeep>
void AddList(const FGameState& from, FGameState& to, std::int32_t list, TKeep keep) noexcept
{
    // Entry k of the first span is the item number and entry k of the second its count, so the two
    // are read side by side.
    const FByteSpan items = GetStateSpan(from, list);
    const FByteSpan counts = GetStateSpanAlt(from, list);
    for (std::size_t k = 0; k < items.size(); ++k)
        if (counts[k] > 0 && IsCarriedItem(items[k]) && keep(items[k]))
            AddToStateList(to, list, items[k], counts[k]);
}

bool IsStoryKeyItem(FByteSpan itemTable, std::uint8_t item) noexcept
{
    // Item 5 has its record at bytes 80 to 95 and its flags at byte 86. The whole record must lie
    // inside the table before the flag is read.
    const std::size_t at = std::size_t{item} * ItemRecordBytes;
    return at + ItemRecordBytes <= itemTable.size() && (itemTable[at + ItemRecordFlags] & StoryKeyItem) != 0;
}

void CopyEquipment(const FGameState& from, FGameState& to) noexcept
{
    const auto all = [](std::uint8_t) { return true; };
    // The lists go in before the worn items, so a worn item usually raises the count of an entry
    // just carried over.
    for (std::int32_t list = WeaponList; list <= GearAccessoryList; ++list)
        AddList(from, to, list, all);

    const FByteSpan source = from.Record();
    const std::uint16_t flags = GetFlags8891(from);
    // One bit per gear, so a gear named by two characters is still carried once. The 20 gears fit
    // in 32 bits.
    std::uint32_t gears = 0;
    for (std::uint32_t i = 0; i < Layout::CharacterCount; ++i)
    {
        // Skips the character's gear as well as the worn items; the gear is still carried if
        // another character names it.
        if ((i == 2 && (flags & CharacterTwoLeft) != 0) || (i == 6 && (flags & CharacterSixLeft) != 0))
            continue;
        AddOnce(to, WeaponList, source[CharacterRecordOffset(i, Layout::CharacterWeapon)]);
        for (std::uint32_t a = 0; a < 3; ++a)
            AddOnce(to, AccessoryList, source[CharacterRecordOffset(i, Layout::CharacterAccessory + a)]);
        const std::uint8_t gear = source[CharacterRecordOffset(i, Layout::CharacterGear)];
        // Also keeps 255, the mark for no gear, out of the shift, which is undefined for 32 or
        // more.
        if (gear < Layout::GearCount)
            gears |= 1u << gear;
    }
    for (std::uint32_t g = 0; g < Layout::GearCount; ++g)
    {
        if ((gears >> g & 1) == 0)
            continue;
        AddOnce(to, GearWeaponList, source[GearRecordOffset(g, Layout::GearWeapon)]);
        for (std::uint32_t a = 0; a < 3; ++a)
            AddOnce(to, GearAccessoryList, source[GearRecordOffset(g, Layout::GearAccessory + a)]);
    }
}

void CopyDeathblows(FByteSpan from, FMutableByteSpan to) noexcept
{
    for (std::uint32_t i = 0; i < Layout::CharacterCount; ++i)
    {
        CopyBytes(from, to, PartyRecordOffset(i, 0), 2);
        // For character 8 these bits belong to the levels category, whose mask 0x1FFE covers them.
        // For the others the two masks, 0x1FF0 and 0x000E, split the same range without overlap.
        if (i != WideRankCharacter)
            MergeWord(from, to, PartyRecordOffset(i, PartyWord), 0x1FF0);
        CopyBytes(from, to, CharacterRecordOffset(i, Layout::CharacterCounters), 14);
    }
}

void CopyLevels(FByteSpan from, FMutableByteSpan to, bool limiter) noexcept
{
    for (std::uint32_t i = 0; i < Layout::CharacterCount; ++i)
    {
        // Bytes 60 to 83 include the current and maximum HP and EP words at 76 to 82, so this copy
        // must come before the refill below, which reads the maxima from the destination.
        CopyBytes(from, to, CharacterRecordOffset(i, 60), 24);
        CopyBytes(from, to, CharacterRecordOffset(i, 88), 8);
        CopyBytes(from, to, CharacterRecordOffset(i, 98), 2);
        // HP and EP start full: each current value takes its maximum.
        StoreU16Le(to.data() + CharacterRecordOffset(i, 76),
                   LoadU16Le(to.data() + CharacterRecordOffset(i, 78)));
        StoreU16Le(to.data() + CharacterRecordOffset(i, 80),
                   LoadU16Le(to.data() + CharacterRecordOffset(i, 82)));

        // Bytes 4 and 5 are left out because they form the word merged below.
        for (const std::uint32_t b : {2u, 3u, 6u, 7u})
            CopyBytes(from, to, PartyRecordOffset(i, b), 1);
        MergeWord(from, to, PartyRecordOffset(i, PartyWord), i == WideRankCharacter ? 0x1FFE : 0x000E);
        // The cap follows the player's limiter choice, not the source's flag bit: a stage of 7
        // becomes 6 when the limiter is not chosen.
        const std::uint8_t cap = limiter ? 7 : 6;
        to[PartyRecordOffset(i, PartyStage)] = std::min(from[PartyRecordOffset(i, PartyStage)], cap);
    }
}

} // namespace

void AddToStateList(FGameState& state, std::int32_t list, std::uint8_t item, std::uint8_t count) noexcept
{
    const FMutableByteSpan items = GetStateSpan(state, list);
    const FMutableByteSpan counts = GetStateSpanAlt(state, list);
    // The whole list is searched for the item first, so a free entry ahead of it cannot split the
    // item over two entries.
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k] == item && counts[k] > 0)
        {
            // Added in 32 bits and capped before narrowing: 90 + 200 gives 290, stored as 99.
            counts[k] = static_cast<std::uint8_t>(
                std::min<std::uint32_t>(std::uint32_t{counts[k]} + count, MaxListCount));
            return;
        }
    // An entry is free by either sign, so an old item number left with a count of 0 is
    // overwritten.
    for (std::size_t k = 0; k < items.size(); ++k)
        if (counts[k] == 0 || items[k] == 0)
        {
            items[k] = item;
            counts[k] = std::min(count, MaxListCount);
            return;
        }
}

void CopyStateCategories(const FGameRecord& source, FGameRecord& destination,
                         const FCarriedCategories& choices, FByteSpan itemTable) noexcept
{
    const FGameState& from = source.State;
    FGameState& to = destination.State;
    if (choices.Money != 0)
        SetGold(to, GetGold(from));
    if (choices.Equipment != 0)
        CopyEquipment(from, to);
    if (choices.Items != 0)
        AddList(from, to, ItemList,
                [itemTable](std::uint8_t item) { return !IsStoryKeyItem(itemTable, item); });
    if (choices.Deathblows != 0)
        CopyDeathblows(from.Record(), to.Record());
    if (choices.Levels != 0)
        CopyLevels(from.Record(), to.Record(), choices.Limiter != 0);
    // The bit is only added. A source without it leaves the destination's flag word as it was.
    if (choices.Limiter != 0)
        SetFlags8891(to, static_cast<std::uint16_t>(GetFlags8891(to) | (GetFlags8891(from) & LimiterBit)));
    // Set whatever else was chosen, even when nothing was carried.
    destination.ExtensionKind =
        choices.Return != 0 ? ExtensionNewGamePlusCategoryChosen : ExtensionNewGamePlus;
}

} // namespace Varnoth
