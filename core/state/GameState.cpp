/*
 * Reads and writes the fields of a game in progress directly in the state's bytes, at offsets
 * built from the layout constants. Single fields go through ByteAt, WordAt, QuadAt and their Put
 * counterparts, where an offset outside the state reads 0 and writes nothing. Accessors that
 * return an optional or a bool refuse a bad number, while the plain ones let it through to that
 * fallback. Item lists are handed out as views, a count array and an item array whose equal
 * indexes describe one slot.
 */
#include "core/state/GameState.h"

#include "core/state/GameStateBytes.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

namespace Layout = StateLayout;

// One item list as the game stores its table: offsets into the block (not the record), and the slots.
struct FStoredItemList
{
    std::uint32_t CountsAt = 0;
    std::uint32_t ItemsAt = 0;
    std::uint32_t Slots = 0;
};

// Indexed by list number. In each row the counts end where the items begin, with one byte a slot
// in both: 8080 + 150 = 8230 for list 0.
constexpr std::array<FStoredItemList, ItemListCount> StoredItemLists = {{
    {8080, 8230, 150}, // items
    {7480, 7580, 100}, // character weapons
    {7680, 7880, 200}, // character accessories
    {8380, 8480, 100}, // gear weapons
    {8580, 8730, 150}, // gear accessories
}};

// The accessors keep the console's signed arithmetic: a negative character number gives an offset before
// the records. The record helpers' unsigned sums wrap to the same bits, which read back as that offset.
constexpr std::int64_t CharacterField(std::int32_t n, std::uint32_t field) noexcept
{
    // With records of 164 bytes from 625, character -1 gives 461, still a readable place in the
    // state, and character -4 gives -31, which the Byte, Word and Quad helpers below turn into 0
    // or no write.
    return static_cast<std::int64_t>(
        CharacterRecordOffset(static_cast<std::uint64_t>(std::int64_t{n}), field));
}
constexpr std::int64_t GearField(std::uint32_t n, std::uint32_t field) noexcept
{
    return static_cast<std::int64_t>(GearRecordOffset(n, field));
}
constexpr std::int64_t PartyField(std::uint32_t n, std::uint32_t field) noexcept
{
    return static_cast<std::int64_t>(PartyRecordOffset(n, field));
}
constexpr std::int64_t StateWordAt(std::int32_t n) noexcept
{
    // Widened before doubling, so no 32-bit number can overflow; a negative one names a word
    // before the array.
    return std::int64_t{Layout::StateWords} + 2 * std::int64_t{n};
}

// Fields at computed offsets: 0 outside the record, and never a write there.
std::uint8_t ByteAt(const FGameState& state, std::int64_t offset) noexcept
{
    // The sign is tested before the cast, which would turn -1 into 2^64 - 1.
    return offset < 0 ? 0 : ReadU8(state.Record(), static_cast<std::uint64_t>(offset)).value_or(0);
}
std::uint16_t WordAt(const FGameState& state, std::int64_t offset) noexcept
{
    return offset < 0 ? 0 : ReadU16Le(state.Record(), static_cast<std::uint64_t>(offset)).value_or(0);
}
std::uint32_t QuadAt(const FGameState& state, std::int64_t offset) noexcept
{
    return offset < 0 ? 0 : ReadU32Le(state.Record(), static_cast<std::uint64_t>(offset)).value_or(0);
}
void PutByte(FGameState& state, std::int64_t offset, std::uint8_t value) noexcept
{
    // A write that falls outside is dropped and its result discarded, so callers that must report
    // failure test their index themselves.
    if (offset >= 0)
        (void)WriteU8(state.Record(), static_cast<std::uint64_t>(offset), value);
}
void PutWord(FGameState& state, std::int64_t offset, std::uint16_t value) noexcept
{
    if (offset >= 0)
        (void)WriteU16Le(state.Record(), static_cast<std::uint64_t>(offset), value);
}
void PutQuad(FGameState& state, std::int64_t offset, std::uint32_t value) noexcept
{
    if (offset >= 0)
        (void)WriteU32Le(state.Record(), static_cast<std::uint64_t>(offset), value);
}

// The byte of character N's gear lies inside the block for N from 0 to 50.
std::optional<std::int64_t> CharacterGearOffset(std::int32_t n) noexcept
{
    // Negative numbers are refused here, although CharacterField could place some of them inside
    // the state, so that GetCharacterByte and SetCharacterByte can tell the caller that there is
    // no such byte.
    if (n < 0)
        return std::nullopt;
    const std::int64_t offset = CharacterField(n, Layout::CharacterGear);
    if (offset >= std::int64_t{Layout::RecordBytes})
        return std::nullopt;
    return offset;
}

// Indexes the game takes unsigned: -1 is above every bound.
constexpr bool WithinCount(std::int32_t n, std::uint32_t count) noexcept
{
    return static_cast<std::uint32_t>(n) < count;
}

// List N's item or count array in a record's bytes; empty unless N is 0 to 4.
template <class TSpan> TSpan ListArray(TSpan record, std::int32_t n, bool counts) noexcept
{
    // An empty view lets a loop over the slots end at once, as TakeOneFromStateList relies on.
    if (!WithinCount(n, ItemListCount))
        return {};
    const FStoredItemList& list = StoredItemLists[static_cast<std::size_t>(n)];
    // The table's offsets count from the block, which follows the header, hence the conversion
    // before slicing the whole record.
    return record.subspan(Layout::FromBlockOffset(counts ? list.CountsAt : list.ItemsAt), list.Slots);
}

} // namespace

std::uint8_t GetResumeKind(const FGameState& state) noexcept
{
    return ByteAt(state, Layout::ResumeKind);
}
void SetResumeKind(FGameState& state, std::uint8_t kind) noexcept
{
    PutByte(state, Layout::ResumeKind, kind);
}
std::uint16_t GetHeaderWord(const FGameState& state) noexcept
{
    return WordAt(state, Layout::HeaderWord);
}
void SetHeaderWord(FGameState& state, std::uint16_t value) noexcept
{
    PutWord(state, Layout::HeaderWord, value);
}
std::uint8_t GetHeaderByte(const FGameState& state) noexcept
{
    return ByteAt(state, Layout::HeaderByte);
}
void SetHeaderByte(FGameState& state, std::uint8_t value) noexcept
{
    PutByte(state, Layout::HeaderByte, value);
}

std::optional<std::uint8_t> GetCharacterByte(const FGameState& state, std::int32_t n) noexcept
{
    // No value means a number without such a byte; a stored 0 comes back as 0.
    const std::optional<std::int64_t> offset = CharacterGearOffset(n);
    if (!offset)
        return std::nullopt;
    return ByteAt(state, *offset);
}
std::uint16_t GetCharacterWord(const FGameState& state, std::int32_t n, std::uint8_t w) noexcept
{
    // The word index is not held to one character's record: 255 lands 510 bytes past the first
    // word, and the ends of the state are the only limit.
    return WordAt(state, CharacterField(n, Layout::CharacterWords + 2u * w));
}
std::uint8_t GetCharacterByte119(const FGameState& state, std::int32_t n) noexcept
{
    return ByteAt(state, CharacterField(n, Layout::CharacterByte119));
}
std::uint8_t GetCharacterByte120(const FGameState& state, std::int32_t n) noexcept
{
    return ByteAt(state, CharacterField(n, Layout::CharacterByte120));
}
std::optional<std::uint16_t> GetPartyRecordFlags(const FGameState& state, std::int32_t n) noexcept
{
    // Unlike in GetCharacterWord, a number past the last character is refused instead of read from
    // whatever follows the records.
    if (!WithinCount(n, Layout::CharacterCount))
        return std::nullopt;
    return WordAt(state, PartyField(static_cast<std::uint32_t>(n), Layout::PartyFlags));
}
std::optional<std::uint32_t> GetGearCurrent(const FGameState& state, std::int32_t n) noexcept
{
    if (!WithinCount(n, Layout::GearCount))
        return std::nullopt;
    return QuadAt(state, GearField(static_cast<std::uint32_t>(n), Layout::GearCurrent32));
}
std::optional<std::uint32_t> GetGearMaximum(const FGameState& state, std::int32_t n) noexcept
{
    if (!WithinCount(n, Layout::GearCount))
        return std::nullopt;
    return QuadAt(state, GearField(static_cast<std::uint32_t>(n), Layout::GearMaximum32));
}
std::uint32_t GetGold(const FGameState& state) noexcept
{
    return QuadAt(state, Layout::Gold);
}
std::uint16_t GetStateWord(const FGameState& state, std::int32_t n) noexcept
{
    return WordAt(state, StateWordAt(n));
}
std::uint8_t GetStateByte6617(const FGameState& state) noexcept
{
    return ByteAt(state, Layout::Word6617);
}
std::array<std::uint16_t, 4> GetStateQuad6193(const FGameState& state) noexcept
{
    std::array<std::uint16_t, 4> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = WordAt(state, Layout::Quad6193 + 2 * i);
    return words;
}
std::uint16_t GetStateWord6201(const FGameState& state) noexcept
{
    return WordAt(state, Layout::Word6201);
}
std::array<std::uint16_t, 2> GetStatePair6217(const FGameState& state) noexcept
{
    return {WordAt(state, Layout::Pair6217), WordAt(state, Layout::Pair6217 + 2)};
}
std::array<std::uint16_t, 2> GetStatePair6227(const FGameState& state) noexcept
{
    // The second word is located by its own constant, not by adding 2 as in GetStatePair6217, so a
    // layout change has to adjust both.
    return {WordAt(state, Layout::Pair6227), WordAt(state, Layout::Pair6227Second)};
}
std::uint16_t GetMemberMaskA(const FGameState& state) noexcept
{
    return WordAt(state, Layout::MemberMaskA);
}
std::uint16_t GetMemberMaskB(const FGameState& state) noexcept
{
    return WordAt(state, Layout::MemberMaskB);
}
std::uint16_t GetMemberMaskC(const FGameState& state) noexcept
{
    return WordAt(state, Layout::MemberMaskC);
}
std::array<std::uint8_t, 3> GetPartySlots(const FGameState& state) noexcept
{
    return {ByteAt(state, Layout::PartySlots), ByteAt(state, Layout::PartySlots + 1),
            ByteAt(state, Layout::PartySlots + 2)};
}
std::uint8_t GetStateFlagByte(const FGameState& state, std::int32_t n) noexcept
{
    // The index is added in 64 bits and has no bound of its own: a negative one reads bytes in
    // front of the flags, and 0 comes back past either end of the state.
    return ByteAt(state, std::int64_t{Layout::FlagBytes} + n);
}
std::uint16_t GetFlags8891(const FGameState& state) noexcept
{
    return WordAt(state, Layout::Flags8891);
}
std::optional<std::uint8_t> GetItemStock(const FGameState& state, std::uint32_t item) noexcept
{
    // Refusing here separates an item that has no stock byte from one whose stock is 0.
    if (item >= Layout::ItemStockBound)
        return std::nullopt;
    return ByteAt(state, Layout::ItemStock + std::int64_t{item});
}
std::optional<std::uint8_t> GetGearAmmunitionStock(const FGameState& state, std::uint32_t item) noexcept
{
    if (item >= Layout::GearAmmunitionStockBound)
        return std::nullopt;
    return ByteAt(state, Layout::GearAmmunitionStock + std::int64_t{item});
}
std::uint16_t GetLocationMap(const FGameState& state) noexcept
{
    return WordAt(state, Layout::LocationMap);
}
std::uint16_t GetLocationAngle(const FGameState& state) noexcept
{
    return WordAt(state, Layout::LocationAngle);
}
std::uint16_t GetLocationParam(const FGameState& state) noexcept
{
    return WordAt(state, Layout::LocationParam);
}
std::uint16_t GetLocationExtra(const FGameState& state) noexcept
{
    return WordAt(state, Layout::LocationExtra);
}
std::array<std::uint8_t, 8> LoadArenaRecord(const FGameState& state) noexcept
{
    std::array<std::uint8_t, 8> record{};
    // Copied through iterators without the range test of ByteAt, so the eight bytes at ArenaRecord
    // must lie inside the record; StoreArenaRecord depends on the same.
    std::copy_n(state.Record().begin() + Layout::ArenaRecord, record.size(), record.begin());
    return record;
}
std::uint32_t GetArenaRequest(const FGameState& state) noexcept
{
    return QuadAt(state, Layout::ArenaRequest);
}

bool SetCharacterByte(FGameState& state, std::int32_t n, std::uint8_t value) noexcept
{
    const std::optional<std::int64_t> offset = CharacterGearOffset(n);
    if (!offset)
        return false;
    PutByte(state, *offset, value);
    return true;
}
void SetCharacterWord(FGameState& state, std::int32_t n, std::uint8_t w, std::uint16_t value) noexcept
{
    // Writes where GetCharacterWord reads for the same two numbers, neighbouring records included;
    // a place outside the state is dropped silently.
    PutWord(state, CharacterField(n, Layout::CharacterWords + 2u * w), value);
}
void SetCharacterByte120(FGameState& state, std::int32_t n, std::uint8_t value) noexcept
{
    PutByte(state, CharacterField(n, Layout::CharacterByte120), value);
}
bool SetPartyRecordFlags(FGameState& state, std::int32_t n, std::uint16_t value) noexcept
{
    if (!WithinCount(n, Layout::CharacterCount))
        return false;
    PutWord(state, PartyField(static_cast<std::uint32_t>(n), Layout::PartyFlags), value);
    return true;
}
bool SetGearCurrent(FGameState& state, std::int32_t n, std::uint32_t value) noexcept
{
    // A refused number leaves the state unchanged. An accepted value is stored as given, without
    // comparing it with the maximum.
    if (!WithinCount(n, Layout::GearCount))
        return false;
    PutQuad(state, GearField(static_cast<std::uint32_t>(n), Layout::GearCurrent32), value);
    return true;
}
void SetGold(FGameState& state, std::uint32_t value) noexcept
{
    PutQuad(state, Layout::Gold, value);
}
void SetStateWord(FGameState& state, std::int32_t n, std::uint16_t value) noexcept
{
    PutWord(state, StateWordAt(n), value);
}
void SetStateQuad6193(FGameState& state, const std::array<std::uint16_t, 4>& words) noexcept
{
    for (std::size_t i = 0; i < words.size(); ++i)
        PutWord(state, Layout::Quad6193 + 2 * i, words[i]);
}
void SetStateWord6201(FGameState& state, std::uint16_t value) noexcept
{
    PutWord(state, Layout::Word6201, value);
}
void SetMemberMaskA(FGameState& state, std::uint16_t value) noexcept
{
    PutWord(state, Layout::MemberMaskA, value);
}
void SetMemberMaskB(FGameState& state, std::uint16_t value) noexcept
{
    PutWord(state, Layout::MemberMaskB, value);
}
void SetMemberMaskC(FGameState& state, std::uint16_t value) noexcept
{
    PutWord(state, Layout::MemberMaskC, value);
}
void SetPartySlots(FGameState& state, const std::array<std::uint8_t, 3>& slots) noexcept
{
    for (std::size_t i = 0; i < slots.size(); ++i)
        PutByte(state, Layout::PartySlots + i, slots[i]);
}
void SetStateFlagByte(FGameState& state, std::int32_t n, std::uint8_t value) noexcept
{
    PutByte(state, std::int64_t{Layout::FlagBytes} + n, value);
}
void SetFlags8891(FGameState& state, std::uint16_t value) noexcept
{
    PutWord(state, Layout::Flags8891, value);
}
bool SetItemStock(FGameState& state, std::uint32_t item, std::uint8_t value) noexcept
{
    if (item >= Layout::ItemStockBound)
        return false;
    PutByte(state, Layout::ItemStock + std::int64_t{item}, value);
    return true;
}
bool SetGearAmmunitionStock(FGameState& state, std::uint32_t item, std::uint8_t value) noexcept
{
    if (item >= Layout::GearAmmunitionStockBound)
        return false;
    PutByte(state, Layout::GearAmmunitionStock + std::int64_t{item}, value);
    return true;
}
void SetLocationMap(FGameState& state, std::uint16_t value) noexcept
{
    PutWord(state, Layout::LocationMap, value);
}
void SetLocationParam(FGameState& state, std::uint16_t value) noexcept
{
    PutWord(state, Layout::LocationParam, value);
}
void SetLocationExtra(FGameState& state, std::uint16_t value) noexcept
{
    PutWord(state, Layout::LocationExtra, value);
}
void SetLocation(FGameState& state, std::uint16_t map, std::uint16_t b, std::uint16_t angle,
                 std::uint16_t param) noexcept
{
    // LocationExtra keeps its old value here, whereas SetLocationFromField writes it and leaves
    // LocationB alone.
    PutWord(state, Layout::LocationMap, map);
    PutWord(state, Layout::LocationB, b);
    PutWord(state, Layout::LocationAngle, angle);
    PutWord(state, Layout::LocationParam, param);
}
void SetLocationFromField(FGameState& state, std::uint16_t map, std::uint16_t angle, std::uint16_t param,
                          std::uint16_t extra) noexcept
{
    PutWord(state, Layout::LocationMap, map);
    PutWord(state, Layout::LocationAngle, angle);
    PutWord(state, Layout::LocationParam, param);
    PutWord(state, Layout::LocationExtra, extra);
}
void SetStartPoint(FGameState& state, std::uint16_t map, std::uint16_t param, std::uint16_t progress) noexcept
{
    // The same param goes into the location and into state word 1, so both agree at the start; the
    // angle and the other location fields are not reset.
    PutWord(state, Layout::LocationMap, map);
    PutWord(state, Layout::LocationParam, param);
    SetStateWord(state, 1, param);
    SetStateWord(state, 0, progress);
}
void StoreArenaRecord(FGameState& state, const std::array<std::uint8_t, 8>& record) noexcept
{
    std::copy(record.begin(), record.end(), state.Record().begin() + Layout::ArenaRecord);
}
void SetArenaRequest(FGameState& state, std::uint32_t value) noexcept
{
    PutQuad(state, Layout::ArenaRequest, value);
}

bool CopyCharacterRecord(FGameState& state, std::int32_t from, std::int32_t to) noexcept
{
    // Both numbers are checked before the equality shortcut, so copying a number out of range onto
    // itself still returns false.
    if (!WithinCount(from, Layout::CharacterCount) || !WithinCount(to, Layout::CharacterCount))
        return false;
    if (from == to)
        return true;
    const FMutableByteSpan record = state.Record();
    const auto a = static_cast<std::uint32_t>(from);
    const auto b = static_cast<std::uint32_t>(to);
    std::copy_n(record.begin() + CharacterField(from, 0), Layout::CharacterRecordBytes,
                record.begin() + CharacterField(to, 0));
    // A character has a second record in the party array; copying one without the other would
    // leave the target with a mixture of two characters.
    std::copy_n(record.begin() + PartyField(a, 0), Layout::PartyRecordBytes,
                record.begin() + PartyField(b, 0));
    return true;
}

bool CopyGearRecord(FGameState& state, std::int32_t from, std::int32_t to) noexcept
{
    if (!WithinCount(from, Layout::GearCount) || !WithinCount(to, Layout::GearCount))
        return false;
    if (from == to)
        return true;
    const FMutableByteSpan record = state.Record();
    std::copy_n(record.begin() + GearField(static_cast<std::uint32_t>(from), 0), Layout::GearRecordBytes,
                record.begin() + GearField(static_cast<std::uint32_t>(to), 0));
    return true;
}

void RestoreAllGears(FGameState& state) noexcept
{
    for (std::uint32_t gear = 0; gear < Layout::GearCount; ++gear)
    {
        // Each gear has a 32-bit and a 16-bit pair of current and maximum; both are filled up, so
        // GetGearCurrent then equals GetGearMaximum.
        PutQuad(state, GearField(gear, Layout::GearCurrent32),
                QuadAt(state, GearField(gear, Layout::GearMaximum32)));
        PutWord(state, GearField(gear, Layout::GearCurrent16),
                WordAt(state, GearField(gear, Layout::GearMaximum16)));
    }
}

std::int32_t GetLocationKind(const FGameState& state) noexcept
{
    // The mask covers bits 10 to 13: map 1023 has none of them and counts as a field, map 1024 has
    // bit 10 and counts as the world map, and map 16384 has just bit 14 and counts as a field
    // again.
    return (GetLocationMap(state) & 0x3C00) != 0 ? WorldMapProgramCode : FieldProgramCode;
}

FByteSpan GetStateSpan(const FGameState& state, std::int32_t n) noexcept
{
    // Gives the item numbers of the list; GetStateSpanAlt gives the counts, at the same indexes.
    return ListArray(state.Record(), n, false);
}
FMutableByteSpan GetStateSpan(FGameState& state, std::int32_t n) noexcept
{
    return ListArray(state.Record(), n, false);
}
FByteSpan GetStateSpanAlt(const FGameState& state, std::int32_t n) noexcept
{
    return ListArray(state.Record(), n, true);
}
FMutableByteSpan GetStateSpanAlt(FGameState& state, std::int32_t n) noexcept
{
    return ListArray(state.Record(), n, true);
}

// Walks the item and count arrays side by side and takes from the first slot that holds the item
// with a count above 0. Slots are not moved up afterwards, so the others keep their positions. A
// bad list number gives two empty views and returns false.
bool TakeOneFromStateList(FGameState& state, std::int32_t n, std::uint8_t item) noexcept
{
    const FMutableByteSpan items = GetStateSpan(state, n);
    const FMutableByteSpan counts = GetStateSpanAlt(state, n);
    for (std::size_t slot = 0; slot < items.size(); ++slot)
    {
        // A matching slot with a count of 0 is passed over; decrementing it would wrap to 255.
        if (items[slot] != item || counts[slot] == 0)
            continue;
        // The slot is emptied together with its last item: a count of 1 becomes 0 and the item
        // EmptyItem, while 3 becomes 2 and the item stays.
        if (counts[slot] == 1)
            items[slot] = EmptyItem;
        --counts[slot];
        return true;
    }
    return false;
}

FByteSpan FStateTextView::GetNameSpan(std::int32_t n) const noexcept
{
    if (!State || n < 0 || n > StateLayout::LastNameSpan)
        return {};
    // The view starts at the name and runs on to the end of the state, not for NameBytes, so a
    // reader has to find the name's end itself.
    return State->Record().subspan(StateLayout::Names +
                                   StateLayout::NameBytes * static_cast<std::uint32_t>(n));
}

std::uint8_t FStateTextView::GetCodeByte(std::int32_t code) const noexcept
{
    // The answer 255 for a missing state or a code out of range is also what a stored 255 gives,
    // so callers cannot tell the two apart.
    if (!State || code < StateLayout::FirstCodeByte || code > StateLayout::LastCodeByte)
        return 255;
    // The code is added whole, without subtracting FirstCodeByte, so CodeBytes is where code 0
    // would lie.
    return State->Record()[StateLayout::CodeBytes + static_cast<std::uint32_t>(code)];
}

} // namespace Varnoth
