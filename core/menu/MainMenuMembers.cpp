// What the member screens (Ether, status, ability list, equipment, gear) share: the game records of a
// display slot's member and of its gear, the step to the next member, the member-switch arrows, the
// equipment snapshot as the status texts read it, and the member's seven values.

#include "core/menu/MainMenu.h"
#include "core/menu/MenuData.h"
#include "core/state/GameRecord.h"
#include "core/state/StateLayout.h"

namespace Varnoth
{

namespace
{

namespace Layout = StateLayout;

// These limits are the last valid index, not a count, so the record functions below compare with >
// and still accept an index equal to them.
constexpr std::uint32_t LastCharacterRecord = Layout::CharacterCount - 1;
constexpr std::uint32_t LastGearRecord = Layout::GearCount - 1;

// The switch arrows' frames, their interpolation ids and layers.
constexpr std::int32_t LeftArrowFrame = 356;
constexpr std::int32_t RightArrowFrame = 357;
constexpr std::uint32_t LeftArrowId = 2;
constexpr std::uint32_t RightArrowId = 4;
constexpr std::size_t SwitchArrowsLayer = 83;
constexpr std::size_t SwitchArrowsShownLayer = 103;
constexpr std::int32_t ArrowRowCount = 4;
constexpr std::int32_t FullScale = 4096;

// One template serves both the mutable and the const record functions. A record that would not fit
// whole gives an empty span, never a shortened one.
template <class TSpan> TSpan RecordIn(TSpan record, std::uint32_t at, std::uint32_t size) noexcept
{
    // The sum is made in 64 bits, so a large offset cannot wrap round to a small number and pass
    // the check.
    if (std::uint64_t{at} + size > record.size())
        return {};
    return record.subspan(at, size);
}

// The snapshot's place of an equipment slot's record byte: sets A, B and C at 0, 5 and 10.
std::optional<std::size_t> SnapshotPlace(std::uint32_t offset, bool gear) noexcept
{
    struct FSet
    {
        std::uint32_t First;
        std::uint32_t Count;
    };
    // Each set has its first record byte and its length, and its places start at a multiple of
    // five. Character byte 113 lies in the second set, which starts at 111, so its place is 5 * 1
    // + 2 = 7; byte 121 lies in no set and has no place.
    const std::array<FSet, 3> sets = gear ? std::array<FSet, 3>{{{12, 4}, {4, 4}, {9, 4}}}
                                          : std::array<FSet, 3>{{{106, 5}, {111, 5}, {116, 5}}};
    for (std::size_t s = 0; s < sets.size(); ++s)
        if (offset >= sets[s].First && offset < sets[s].First + sets[s].Count)
            return 5 * s + (offset - sets[s].First);
    return std::nullopt;
}

} // namespace

// Null when the menu runs without a game record, so each caller tests the result before using it.
FGameState* FMainMenu::GameState() noexcept
{
    return Services.GameState != nullptr ? &Services.GameState->State : nullptr;
}

const FGameState* FMainMenu::GameState() const noexcept
{
    return Services.GameState != nullptr ? &Services.GameState->State : nullptr;
}

// The index is tested before it is multiplied into an offset. An empty span stands for no state,
// an index past the last record or a record that does not fit.
FMutableByteSpan FMainMenu::CharacterRecord(std::uint32_t character) noexcept
{
    FGameState* state = GameState();
    if (state == nullptr || character > LastCharacterRecord)
        return {};
    return RecordIn(state->Record(), Layout::CharacterRecords + Layout::CharacterRecordBytes * character,
                    Layout::CharacterRecordBytes);
}

FByteSpan FMainMenu::CharacterRecord(std::uint32_t character) const noexcept
{
    const FGameState* state = GameState();
    if (state == nullptr || character > LastCharacterRecord)
        return {};
    return RecordIn(state->Record(), Layout::CharacterRecords + Layout::CharacterRecordBytes * character,
                    Layout::CharacterRecordBytes);
}

FMutableByteSpan FMainMenu::GearRecord(std::uint32_t gear) noexcept
{
    FGameState* state = GameState();
    if (state == nullptr || gear > LastGearRecord)
        return {};
    return RecordIn(state->Record(), Layout::GearRecords + Layout::GearRecordBytes * gear,
                    Layout::GearRecordBytes);
}

FByteSpan FMainMenu::GearRecord(std::uint32_t gear) const noexcept
{
    const FGameState* state = GameState();
    if (state == nullptr || gear > LastGearRecord)
        return {};
    return RecordIn(state->Record(), Layout::GearRecords + Layout::GearRecordBytes * gear,
                    Layout::GearRecordBytes);
}

// Indexed by character number, like CharacterRecord, and not by display slot.
FMutableByteSpan FMainMenu::PartyRecord(std::uint32_t character) noexcept
{
    FGameState* state = GameState();
    if (state == nullptr || character > LastCharacterRecord)
        return {};
    return RecordIn(state->Record(), Layout::PartyRecords + Layout::PartyRecordBytes * character,
                    Layout::PartyRecordBytes);
}

FByteSpan FMainMenu::PartyRecord(std::uint32_t character) const noexcept
{
    const FGameState* state = GameState();
    if (state == nullptr || character > LastCharacterRecord)
        return {};
    return RecordIn(state->Record(), Layout::PartyRecords + Layout::PartyRecordBytes * character,
                    Layout::PartyRecordBytes);
}

// Goes from display slot to member and, for a gear, on to that member's gear number. An empty
// slot's 255 is not filtered here but passed on, which leaves it to the range checks of the record
// functions.
FMutableByteSpan FMainMenu::MemberRecord(std::int32_t slot, bool gear) noexcept
{
    // The slot is signed, so negative values must be turned away before the cast to an unsigned
    // index.
    if (slot < 0 || slot > 2)
        return {};
    const std::uint8_t member = SlotMember(static_cast<std::size_t>(slot));
    return gear ? GearRecord(GetCharacterGear(member)) : CharacterRecord(member);
}

FByteSpan FMainMenu::MemberRecord(std::int32_t slot, bool gear) const noexcept
{
    if (slot < 0 || slot > 2)
        return {};
    const std::uint8_t member = SlotMember(static_cast<std::size_t>(slot));
    return gear ? GearRecord(GetCharacterGear(member)) : CharacterRecord(member);
}

// A missing record reads as 0, which a caller cannot tell from a stored 0.
std::uint8_t FMainMenu::GetMemberRecordByte(std::int32_t slot, bool gear, std::uint32_t offset) const noexcept
{
    return ReadU8(MemberRecord(slot, gear), offset).value_or(0);
}

void FMainMenu::SetMemberRecordByte(std::int32_t slot, bool gear, std::uint32_t offset,
                                    std::uint8_t value) noexcept
{
    // The result is dropped, so a caller gets no sign of a write that found no record.
    static_cast<void>(WriteU8(MemberRecord(slot, gear), offset, value));
}

std::int32_t FMainMenu::NextOccupiedSlot(std::int32_t slot, bool backwards, bool gearOnly) const noexcept
{
    // The remainder of a negative number is negative in C++, so 3 is added before the second
    // remainder: -1 becomes 2.
    const std::int32_t start = ((slot % 3) + 3) % 3;
    std::int32_t next = start;
    // The third step comes back to the start, so a lone member is found again as its own
    // neighbour.
    for (std::int32_t step = 0; step < 3; ++step)
    {
        // Adding 2 modulo 3 is one step back without going negative: 0, 2, 1, 0.
        next = backwards ? (next + 2) % 3 : (next + 1) % 3;
        const auto k = static_cast<std::size_t>(next);
        if (SlotMember(k) != 255 && (!gearOnly || SlotHasGear(k) != 0))
            return next;
    }
    // With no match the caller's value comes back as given, not wrapped into 0 to 2.
    return slot;
}

void FMainMenu::DrawSwitchArrows(std::int32_t row, bool gear)
{
    // Only members the shoulder buttons can reach count: in gear mode, those with a gear.
    const std::int32_t reachable = gear ? GearSlotCount : FilledSlotCount;
    // Leaving here keeps the arrows and layers of an earlier call as they were.
    if (reachable <= 1 || MenuData == nullptr)
        return;
    const FMenuModuleTables& t = MenuData->MainTables;
    namespace At = MainTablePlaces;
    // The table places are byte offsets while Word counts 32-bit words, hence the division by 4. A
    // row outside 0 to 3 draws at y 0.
    const std::int32_t y =
        row >= 0 && row < ArrowRowCount ? t.Word(At::SwitchArrowRows / 4 + static_cast<std::size_t>(row)) : 0;
    SwitchArrows.clear();
    const std::size_t first = SwitchArrows.size();
    MenuData->Sheet.DrawFrame(LeftArrowFrame, t.Word(At::SwitchArrowX / 4), y, FullScale, SwitchArrows);
    for (std::size_t k = first; k < SwitchArrows.size(); ++k)
        SwitchArrows[k].InterpolationId = LeftArrowId;
    // Marks where the right arrow's primitives begin, so the loop below leaves the left arrow's
    // ids alone.
    const std::size_t second = SwitchArrows.size();
    MenuData->Sheet.DrawFrame(RightArrowFrame, t.Word(At::SwitchArrowX / 4 + 1), y, FullScale, SwitchArrows);
    for (std::size_t k = second; k < SwitchArrows.size(); ++k)
        SwitchArrows[k].InterpolationId = RightArrowId;
    ShowLayer(SwitchArrowsShownLayer);
    ShowLayer(SwitchArrowsLayer);
}

// Queues what DrawSwitchArrows last built. Hiding SwitchArrowsLayer is enough to stop the arrows,
// as the other layer is not tested here.
void FMainMenu::SubmitSwitchArrows()
{
    if (IsLayerShown(SwitchArrowsLayer))
        QueuePrimitives(SwitchArrows);
}

// Reads the equipment screen's snapshot rather than the game record; an offset outside the
// equipment sets gives 0.
std::uint8_t FMainMenu::PreviewItem(std::uint32_t offset, bool gear) const noexcept
{
    const std::optional<std::size_t> place = SnapshotPlace(offset, gear);
    return place ? EquipScreen.Snapshot[*place] : std::uint8_t{0};
}

void FMainMenu::ComputeMemberValues(std::int32_t slot)
{
    // Without a member the bars show nothing rather than the member shown before.
    StatValues.fill(0);
    FGameState* state = GameState();
    if (state == nullptr || slot < 0 || slot > 2)
        return;
    const std::uint8_t member = SlotMember(static_cast<std::size_t>(slot));
    // An empty slot holds 255, so the member needs its own check even when the slot is in range.
    if (member > LastCharacterRecord)
        return;
    // The values below are computed from this same state, so the equipment has to be applied
    // first.
    ApplyEquipment(*state, member, Equipment);
    // The flag asks for the cap, so the argument is its inverse: true when the flag is off.
    const bool agilityUncapped = Services.Fix(MenuFixFlags::AgilityShownCapped) == 0;
    const FCharacterStats stats = ComputeCharacterStats(*state, member, agilityUncapped, HasModFlag());
    for (std::size_t k = 0; k < stats.size(); ++k)
        StatValues[k] = stats[k];
}

} // namespace Varnoth
