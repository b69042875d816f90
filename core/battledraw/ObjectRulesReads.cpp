// The rules' records as the battle objects' byte-code reads them: combatant, slot and performance records
// in the console's byte layout, computed from the rules' own fields; object codes, sound sets and an
// object's animations.
#include "core/base/Result.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/Combatant.h"
#include "core/battle/PerformanceRecord.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/gear/GearMotionPack.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace Varnoth
{
namespace
{

// One stretch of record bytes, inclusive at both ends, so a lone byte is written with First equal
// to Last, as in {111, 111}.
struct FByteRange
{
    std::int32_t First = 0;
    std::int32_t Last = 0;
};

// The console bytes of a combatant's record the objects can read. The rules parse a few more (bytes 32-36,
// 112-113 and the gear effect word at 256-259) that the byte-code's combatant reads do not reach.
constexpr std::array<FByteRange, 25> KeptCombatantBytes{{
    {0, 4},     {8, 12},    {16, 20},   {24, 28},   {40, 103},  {111, 111}, {114, 114},
    {122, 157}, {160, 161}, {166, 168}, {171, 171}, {180, 185}, {188, 193}, {196, 201},
    {220, 235}, {238, 238}, {240, 248}, {250, 251}, {260, 269}, {272, 281}, {288, 317},
    {320, 323}, {328, 329}, {332, 346}, {348, 361},
}};

// The gear effect word, which only the gear effect's reads serve.
constexpr std::int32_t GearEffectFirstByte = 256;
// Inclusive, so the word spans four bytes. None of them is in KeptCombatantBytes, which is why
// ReadGearEffectByte has to serve them itself.
constexpr std::int32_t GearEffectLastByte = 259;
// Offset 0 of a gear effect read lands on the word's second byte; offset -1 reaches its first.
constexpr std::int32_t GearEffectReadBase = 257;
// The stride from one slot's combatant record to the next when a gear effect read runs over a
// record's edge.
constexpr std::int32_t CombatantRecordBytes = static_cast<std::int32_t>(FCombatant::SourceBytes);

// The console's run of slot records, then performance records.
constexpr std::int64_t SlotRecordBytes = 28;
constexpr std::int64_t PerformanceRecordBytes = 72;
// The performance records start right behind the slot records with no gap. An index past the last
// slot therefore reads performance data rather than failing; with the 11 slots 0-10 the boundary
// is 28 * 11 = 308.
constexpr std::int64_t SlotRecordsEnd = SlotRecordBytes * static_cast<std::int64_t>(BattleSlotCount);
constexpr std::int64_t RulesRunEnd =
    SlotRecordsEnd + PerformanceRecordBytes * static_cast<std::int64_t>(PerformanceRecordCount);
// Where a performance record's result kinds start in the run, from the record's start.
constexpr std::int64_t ResultKindByte = 24;
// The place words of a slot record.
constexpr std::int64_t PlaceXByte = 10;
// The order in the record is x, z, y, while the points built from it are x, y, z, so the offsets
// must not be assumed to ascend with the axes.
constexpr std::int64_t PlaceZByte = 12;
constexpr std::int64_t PlaceYByte = 14;

// The performance record kind of a record not in use, skipped by the kind search; and the kind read as -2.
constexpr std::uint8_t SkippedRecordKind = 247;
constexpr std::uint8_t LastRecordKind = 255;
// Negative, so it cannot be mistaken for any real kind, which is an unsigned byte.
constexpr std::int32_t LastRecordAnswer = -2;

// The position cells whose counts the groups read.
constexpr std::size_t FirstGroupCell = 24;
constexpr std::uint8_t GroupCount = 8;

// The party's gear places: cells 16-23 of the occupancy.
constexpr std::size_t FirstGearPlaceCell = 16;
// Also the bound that keeps a slot's cell from running into the group cells, which start at 24.
constexpr std::uint8_t GearPlaceCells = 8;

// Sound sets.
constexpr std::int32_t ShowSoundSet = 0;
// Sets 0 and 3 get their base from the host; sets 1 and 2 build theirs from an id held by the
// object's motion or its extension.
constexpr std::int32_t ModelSoundSet = 1;
constexpr std::int32_t OwnSoundSet = 2;
constexpr std::int32_t EventSoundSet = 3;

// Stance choices.
constexpr std::int32_t StanceAnimation = 255;
// Plays the stance already stored in the object, where 255 chooses it anew first.
constexpr std::int32_t StateAnimation = 254;
// Numbers from here up index the extension's motion pack, counted from 0: animation 70 is entry 6.
constexpr std::int32_t ExtensionAnimationBase = 64;
// Shares the stance byte with the animation number, which keeps the low seven bits.
constexpr std::uint8_t MirroredBit = 0x80;
constexpr std::uint8_t GearLevelStance = 27;
constexpr std::uint8_t WeakStance = 6;
constexpr std::uint8_t StandingStance = 1;

// Byte n of a value, counted from the least significant, whatever the byte order of the machine. A
// negative value gives its two's complement bytes: for a 16-bit -2, byte 0 is 0xFE and byte 1 is
// 0xFF. n must stay below the size of T, which callers check or derive from the layout.
template <class T> constexpr std::uint8_t ByteOf(T value, std::int32_t n) noexcept
{
    return static_cast<std::uint8_t>(static_cast<std::make_unsigned_t<T>>(value) >> (8 * n));
}

// Bytes in the gaps between the ranges are refused: 103 is kept, while 104 falls between {40, 103}
// and {111, 111} and is not.
bool IsKeptCombatantByte(std::int32_t c) noexcept
{
    for (const FByteRange& range : KeptCombatantBytes)
        if (c >= range.First && c <= range.Last)
            return true;
    return false;
}

// Byte c of the combatant's record as its fields hold it, whether kept by the objects or not.
FKeptByte CombatantFieldByte(const FCombatant& combatant, std::int32_t c) noexcept
{
    // Stays marked as not kept when no visited field covers byte c.
    FKeptByte found;
    VisitCombatantFields(
        combatant,
        [&found, c](std::int32_t first, const auto& field)
        {
            using TField = std::remove_cvref_t<decltype(field)>;
            // Negative when the field starts after byte c, so both ends of the range need testing.
            const std::int32_t offset = c - first;
            // Must be resolved at compile time, because a plain integer has no value_type for the
            // other branch to name.
            if constexpr (std::is_integral_v<TField>)
            {
                if (offset >= 0 && offset < static_cast<std::int32_t>(sizeof(TField)))
                    found = {ByteOf(field, offset), true};
            }
            else
            {
                using TElement = typename TField::value_type;
                // The offset splits into an element and a byte within it: offset 5 in an array of
                // 16-bit values is byte 1 of element 2.
                constexpr std::int32_t size = sizeof(TElement);
                if (offset >= 0 && offset < size * static_cast<std::int32_t>(field.size()))
                    found = {ByteOf(field[static_cast<std::size_t>(offset / size)], offset % size), true};
            }
        });
    return found;
}

// Expects k already reduced to 0-27, the position inside one slot record.
FKeptByte SlotRecordByte(const FBattleSlot& slot, std::int64_t k) noexcept
{
    switch (k)
    {
    case 0:
        return {slot.Cell, true};
    case 1:
        return {slot.CellPlace, true};
    case 2:
        return {slot.Character, true};
    case 3:
        return {slot.Hidden, true};
    case 4:
        return {slot.GearFlag, true};
    case 5:
        return {slot.Flag, true};
    case 6:
        return {slot.Facing, true};
    case PlaceXByte:
    case PlaceXByte + 1:
        return {ByteOf(slot.PlaceX, static_cast<std::int32_t>(k - PlaceXByte)), true};
    case PlaceZByte:
    case PlaceZByte + 1:
        return {ByteOf(slot.PlaceZ, static_cast<std::int32_t>(k - PlaceZByte)), true};
    // Bytes without a field, among them the y word at 14, count as kept and read 0. A place read
    // from a real slot record thus has y 0 and raises no fault.
    default:
        return {0, true};
    }
}

// Maps a position 0-71 in the record to its field. The tests run in ascending order and each
// relies on the earlier ones having returned, so a range cannot be moved alone.
FKeptByte PerformanceRecordByte(const FPerformanceRecord& record, std::int64_t k) noexcept
{
    const auto at = [](std::int64_t n) { return static_cast<std::size_t>(n); };
    // Parity alone picks the half of a word, which holds because each 16-bit field here starts on
    // an even byte.
    const auto half = [](std::int64_t n) { return static_cast<std::int32_t>(n & 1); };
    if (k < 22)
        return {ByteOf(record.Amount16[at(k / 2)], half(k)), true};
    if (k < 24)
        return {ByteOf(record.TargetBits, half(k)), true};
    if (k < 35)
        return {record.ResultKind[at(k - 24)], true};
    if (k == 35)
        return {record.Actor, true};
    // Byte 41, for example, is (41 - 36) / 2 = 2, and being odd it is the high half of Total16[2].
    if (k < 58)
        return {ByteOf(record.Total16[at((k - 36) / 2)], half(k)), true};
    if (k < 60)
        return {ByteOf(record.Message, half(k)), true};
    if (k < 71)
        return {record.Total16Kind[at(k - 60)], true};
    // What is left is byte 71, the last of the record.
    return {record.Kind, true};
}

// The little-endian word at the run's index, when both bytes are kept.
std::optional<std::int16_t> ReadConsoleRulesWord(const FBattleRulesState& rules, std::int64_t index) noexcept
{
    // Each byte is looked up on its own, so a word may straddle two records. A word starting on
    // the run's last byte fails through its high half.
    const FKeptByte low = ReadConsoleRulesByte(rules, index);
    const FKeptByte high = ReadConsoleRulesByte(rules, index + 1);
    if (!low.Kept || !high.Kept)
        return std::nullopt;
    // The cast restores the sign: low 0xFE and high 0xFF give -2.
    return static_cast<std::int16_t>(low.Value | high.Value << 8);
}

// The 24-byte record at entry n of the pack's bank, absent past the bank.
FModelRecord BankRecord(FNamedModule& module, FGearMotionPack& pack, std::int64_t n)
{
    const std::optional<std::uint32_t> offset = pack.RecordOffset(n);
    if (!offset)
        return {};
    return ReadModelRecordHeader(module, {&pack, *offset});
}

} // namespace

// The kept list is tested before the fields, since the fields also cover bytes that the objects'
// reads must refuse. A byte inside a kept range but covered by no field still comes back as not
// kept.
FKeptByte ReadCombatantRecordByte(const FCombatant& combatant, std::int32_t c) noexcept
{
    if (!IsKeptCombatantByte(c))
        return {};
    return CombatantFieldByte(combatant, c);
}

// Treats slot and performance records as one run of bytes, which lets callers index past one table
// into the next. Index 30, for example, is slot 1, byte 2. Only an index outside the whole run is
// not kept; no fault is raised here, so the callers report it.
FKeptByte ReadConsoleRulesByte(const FBattleRulesState& rules, std::int64_t index) noexcept
{
    if (index < 0 || index >= RulesRunEnd)
        return {};
    if (index < SlotRecordsEnd)
        return SlotRecordByte(rules.Slots[static_cast<std::size_t>(index / SlotRecordBytes)],
                              index % SlotRecordBytes);
    // Rebased to the first performance record; the quotient then picks the record and the
    // remainder its byte.
    const std::int64_t at = index - SlotRecordsEnd;
    return PerformanceRecordByte(rules.Performances[static_cast<std::size_t>(at / PerformanceRecordBytes)],
                                 at % PerformanceRecordBytes);
}

std::uint32_t ReadMessageBlockMask(const FBattleRulesState& rules) noexcept
{
    return rules.MessageBlockMask;
}

// A null result means the fault has already been raised, so callers just return. Otherwise the
// pointer refers into the rules' own array and is not the caller's to free. The text in what only
// words the message.
const FCombatant* FBattleObjects::CombatantOf(std::int32_t slot, std::string_view what)
{
    if (Rules == nullptr)
    {
        Fail(JoinText("the objects read ", what, " of slot ", slot, " without the rules"));
        return nullptr;
    }
    if (slot < 0)
    {
        Fail(JoinText("the objects read ", what, " of slot ", slot, ", before the combatants"));
        return nullptr;
    }
    if (slot >= static_cast<std::int32_t>(BattleSlotCount))
    {
        Fail(JoinText("the objects read ", what, " of slot ", slot, ", past the combatants"));
        return nullptr;
    }
    return &Rules->Combatants[static_cast<std::size_t>(slot)];
}

FKeptByte FBattleObjects::ReadGearEffectByte(std::int32_t owner, std::int32_t k)
{
    // The console reads on from byte 257 of the owner's record into the records of the slots after it.
    const std::int64_t j = std::int64_t{k} + GearEffectReadBase;
    // Division truncates toward zero, so a negative j leaves a negative remainder, which the step
    // below turns into a byte of the previous record. With k = -258, j is -1: records goes from 0
    // to -1 and c becomes the last byte of the slot before the owner.
    std::int64_t records = j / CombatantRecordBytes;
    std::int64_t c = j % CombatantRecordBytes;
    if (c < 0)
    {
        c += CombatantRecordBytes;
        --records;
    }
    // Any slot outside 0-10 faults alike; the clamp only keeps the number in 32 bits.
    const auto slot = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        owner + records, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    const FCombatant* combatant = CombatantOf(slot, "a gear effect's byte");
    if (combatant == nullptr)
        return {};
    const std::int32_t byte = static_cast<std::int32_t>(c);
    // The gear effect word has to be tried first, because the kept list would refuse its bytes.
    // With k = 0 the byte is 257, which is byte 1 of Gear92.
    const FKeptByte read = byte >= GearEffectFirstByte && byte <= GearEffectLastByte
                               ? FKeptByte{ByteOf(combatant->Gear92, byte - GearEffectFirstByte), true}
                               : ReadCombatantRecordByte(*combatant, byte);
    if (!read.Kept)
        Fail(JoinText("key event 1 reads byte ", byte,
                      " of a combatant's record, which the port does not keep"));
    return read;
}

// Only a negative slot is refused by number. A slot past the slot records reads whatever
// performance bytes lie at its stride, and faults once a word leaves the run. FollowTarget comes
// here when the followed object is empty or is the object itself, and keeps its old target point
// if nothing is returned.
std::optional<FShortVector> FBattleObjects::ReadSlotPlace(std::int32_t slot)
{
    if (slot < 0)
    {
        Fail(JoinText("the objects read the place of slot ", slot, ", before the slot records"));
        return std::nullopt;
    }
    if (Rules == nullptr)
    {
        Fail(JoinText("the objects read the place of slot ", slot, " without the rules"));
        return std::nullopt;
    }
    const std::int64_t record = SlotRecordBytes * slot;
    const std::optional<std::int16_t> x = ReadConsoleRulesWord(*Rules, record + PlaceXByte);
    const std::optional<std::int16_t> y = ReadConsoleRulesWord(*Rules, record + PlaceYByte);
    const std::optional<std::int16_t> z = ReadConsoleRulesWord(*Rules, record + PlaceZByte);
    if (!x || !y || !z)
    {
        Fail(JoinText("the objects read the place of slot ", slot,
                      ", past the performance records after the slot records"));
        return std::nullopt;
    }
    return FShortVector{*x, *y, *z};
}

// Computes a raw index into the run rather than indexing ResultKind, so neither a slot past the
// record's kinds nor record -1 is stopped until the run ends.
std::optional<std::uint8_t> FBattleObjects::ReadRecordResult(std::int32_t slot)
{
    if (Rules == nullptr || Host == nullptr)
    {
        Fail(JoinText("the objects read the result of slot ", slot, " without the rules or the host"));
        return std::nullopt;
    }
    // The host counts its records from 1; 0 reads the slot records before the first.
    const std::int64_t record = std::int64_t{Host->CurrentPerformance()} - 1;
    // With 11 slots, record -1 and slot 0 give -72 + 308 + 24 = 260, which is byte 8 of slot 9's
    // record and reads 0.
    const std::int64_t index = record * PerformanceRecordBytes + SlotRecordsEnd + ResultKindByte + slot;
    const FKeptByte read = ReadConsoleRulesByte(*Rules, index);
    if (!read.Kept)
    {
        Fail(JoinText("the objects read the result of record ", record, ", past the records"));
        return std::nullopt;
    }
    return read.Value;
}

// Bit n stands for slot n, so slots 0 and 3 alone give 9. Without the rules the answer is 0 and no
// fault is raised.
std::uint16_t FBattleObjects::OccupancyBits() const noexcept
{
    std::uint16_t bits = 0;
    if (Rules != nullptr)
        for (std::size_t n = 0; n < BattleSlotCount; ++n)
            if (Rules->SlotPresent[n] != 0)
                bits = static_cast<std::uint16_t>(bits | (1u << n));
    return bits;
}

// Shares ReadRecordResult with TargetMatches, so the state is the result kind in the host's
// current performance, not something held by the combatant.
std::optional<std::uint8_t> FBattleObjects::CombatantState(std::int32_t slot)
{
    return ReadRecordResult(slot);
}

std::optional<std::uint8_t> FBattleObjects::GearPlaceIndex(std::int32_t slot)
{
    if (slot < 0)
    {
        Fail(JoinText("the objects read the gear place of slot ", slot, ", before the slot records"));
        return std::nullopt;
    }
    if (slot >= static_cast<std::int32_t>(BattleSlotCount))
    {
        Fail(JoinText("the objects read the gear place of slot ", slot, ", past the slot records"));
        return std::nullopt;
    }
    if (Rules == nullptr)
    {
        Fail(JoinText("the objects read the gear place of slot ", slot, " without the rules"));
        return std::nullopt;
    }
    return Rules->Slots[static_cast<std::size_t>(slot)].Cell;
}

std::optional<bool> FBattleObjects::GearPlaceFlag(std::int32_t slot)
{
    // A value here also proves that Rules is set, which the read at the end depends on.
    const std::optional<std::uint8_t> place = GearPlaceIndex(slot);
    if (!place)
        return std::nullopt;
    // Cell 3 reads position cell 19; a cell of 8 or more would pass the gear places and count a
    // group instead.
    if (*place >= GearPlaceCells)
    {
        Fail(JoinText("the objects read the mark of gear place ", *place, ", past the occupancy"));
        return std::nullopt;
    }
    return Rules->PositionCells[FirstGearPlaceCell + *place].Count != 0;
}

std::int16_t FBattleObjects::StanceValue(std::int32_t) const noexcept
{
    return -1;
}

// False covers both a result that the mask leaves out and a failed read; only the fault tells them
// apart.
bool FBattleObjects::TargetMatches(std::int32_t slot, std::uint32_t mask)
{
    // Read before the mask is looked at, so a missing result faults even when a zero mask would
    // accept anything.
    const std::optional<std::uint8_t> kind = ReadRecordResult(slot);
    if (!kind)
        return false;
    if (mask == 0)
        return true;
    // The mask bit that leaves each result group out; kinds past 5 belong to none.
    constexpr std::array<std::uint32_t, 6> GroupBits{1, 1, 8, 8, 4, 2};
    // A mask of 8 refuses kinds 2 and 3 and lets 0, 1, 4 and 5 through. Kind 6 fails against any
    // nonzero mask, though a mask of 0 accepts it.
    return *kind < GroupBits.size() && (mask & GroupBits[*kind]) == 0;
}

// The group is the slot's cell number, the same field that GearPlaceIndex returns; the two
// readings differ in which position cells it is then added to.
std::optional<std::uint8_t> FBattleObjects::ReadSlotGroup(std::int32_t slot)
{
    if (slot < 0 || slot >= static_cast<std::int32_t>(BattleSlotCount))
    {
        Fail(JoinText("the objects read the group of slot ", slot,
                      slot < 0 ? ", before the slot records" : ", past the slot records"));
        return std::nullopt;
    }
    if (Rules == nullptr)
    {
        Fail(JoinText("the objects read the group of slot ", slot, " without the rules"));
        return std::nullopt;
    }
    return Rules->Slots[static_cast<std::size_t>(slot)].Cell;
}

std::optional<std::uint8_t> FBattleObjects::ReadGroupCount(std::int32_t slot)
{
    const std::optional<std::uint8_t> group = ReadSlotGroup(slot);
    if (!group)
        return std::nullopt;
    // Tested before indexing: groups 0-7 use position cells 24-31.
    if (*group >= GroupCount)
    {
        Fail(JoinText("the objects read the count of group ", *group, ", past the occupancy"));
        return std::nullopt;
    }
    return Rules->PositionCells[FirstGroupCell + *group].Count;
}

// Returns the first kind in use at or after the given record. Kinds 247, 247, 5 searched from 0
// give 5. Starting past the last record, or finding only skipped ones, ends in the fault at the
// bottom.
std::optional<std::int32_t> FBattleObjects::FindRecordKind(std::int32_t first)
{
    if (first < 0)
    {
        Fail("the objects look for a record's code before the records");
        return std::nullopt;
    }
    if (Rules == nullptr)
    {
        Fail("the objects look for a record's code without the rules");
        return std::nullopt;
    }
    for (std::size_t n = static_cast<std::size_t>(first); n < PerformanceRecordCount; ++n)
    {
        const std::uint8_t kind = Rules->Performances[n].Kind;
        if (kind != SkippedRecordKind)
            return kind == LastRecordKind ? LastRecordAnswer : kind;
    }
    Fail("the objects look for a record's code past the records");
    return std::nullopt;
}

// Turns a byte-code object code into a slot number and its mask bit. Codes without a case are slot
// numbers already. The number is not checked against the slots or for being in use, so that is
// left to the caller.
std::int32_t FBattleObjects::ResolveObjectCode(const FBattleObject& record, std::uint8_t code,
                                               std::uint32_t& bit) const noexcept
{
    const std::int32_t own = record.Sequence.OwnNumber;
    std::int32_t number = code;
    switch (code)
    {
    // Codes 247 and 248 name a pair of slots tied to the object's own number: object 3 gets 20 and
    // 19.
    case 247:
        number = own * 2 + 14;
        break;
    case 248:
        number = own * 2 + 13;
        break;
    case 249:
    case 253:
        number = own;
        break;
    case 250:
        number = StageObjectSlot;
        break;
    case 252:
        number = record.Sequence.OwnerNumber;
        break;
    case 254:
        number = StagePulse.PerformingObject;
        break;
    // The targets come from the stage's PerformValue here, whereas FollowTarget resolves its own
    // 255 from the object's StartedMask.
    case 255:
        number = LowestTargetOf(StagePulse.PerformValue);
        break;
    default:
        break;
    }
    // Masking keeps the shift defined for a negative or large number, at the price that numbers 32
    // apart share a bit: 33 gives the bit of 1.
    bit = 1u << (number & 31);
    return number;
}

std::optional<std::int32_t> FBattleObjects::SoundSetBase(FBattleObject& record, std::int32_t set)
{
    const std::int32_t own = record.Sequence.OwnNumber;
    if (set == ShowSoundSet || set == EventSoundSet)
    {
        if (Host == nullptr)
        {
            Fail(JoinText("object ", own, " plays sound set ", set, " without the host"));
            return std::nullopt;
        }
        return set == ShowSoundSet ? Host->SoundSetBase() : Host->EventSoundSetBase();
    }
    // Sets past 3 (and, read unsigned, below 0) give 3.
    if (set != ModelSoundSet && set != OwnSoundSet)
        return EventSoundSet;
    // Left empty by a missing motion, a motion without the trailer word or an absent extension
    // set, all of which end in the same fault.
    std::optional<std::uint16_t> id;
    if (set == ModelSoundSet && record.Motion != nullptr)
        id = ReadOptionalTrailerWord(*record.Motion);
    if (set == OwnSoundSet && record.ExtensionEffectSetPresent != 0)
        id = record.ExtensionEffectSet;
    if (!id)
    {
        Fail(JoinText("object ", own, " plays sound set ", set, ", which it has none of"));
        return std::nullopt;
    }
    // The id fills the upper half, so id 5 gives 327680 and the low 16 bits stay 0. Shifting as
    // unsigned avoids moving a bit into the sign; ids from 0x8000 up come out negative.
    return static_cast<std::int32_t>(std::uint32_t{*id} << 16);
}

// Resolves an animation number to its record in three stages: 255 chooses a stance, 254 and 255
// are replaced by the stored stance, and the resulting number picks the extension's pack or the
// object's own motion.
FModelRecord FBattleObjects::FindObjectAnimation(FBattleObject& record, std::int32_t animation,
                                                 bool& mirrored)
{
    mirrored = false;
    // A reference, so a stance chosen here is stored in the object and a later 254 plays it again.
    std::uint8_t& stance = record.Sequence.StanceRecord;
    if (animation == StanceAnimation)
    {
        const FCombatant* combatant = CombatantOf(record.Sequence.OwnNumber, "the stance");
        if (combatant == nullptr)
            return {};
        const bool mirror = (combatant->Gear124[0] & (1u << 10)) != 0;
        const bool noWeakStance = (combatant->Char54 & 1u) != 0;
        // Weak means strictly below an eighth of the maximum: with 1000 the limit is 125, so 124
        // is weak and 125 is not. Bit 0 of Char54 rules it out.
        const bool weak = combatant->GearHp < (combatant->GearHpMax >> 3) && !noWeakStance;
        const auto flags = static_cast<std::uint16_t>(record.HeaderFlags);
        // The order is the priority: the gear level stance outranks the weak one, and each needs
        // its own header flag. With neither chosen, header bit 10 leaves the stored stance alone
        // instead of resetting it to standing.
        if (combatant->GearLevel() == 4 && (flags & (1u << 8)) != 0)
            stance = GearLevelStance;
        else if (weak && (flags & (1u << 7)) != 0)
            stance = WeakStance;
        else if ((flags & (1u << 10)) == 0)
            stance = StandingStance;
        // Comes after the choice because the assignments above replace the whole byte, mirror bit
        // included.
        if (mirror)
            stance |= MirroredBit;
    }
    if (animation == StateAnimation || animation == StanceAnimation)
    {
        mirrored = (stance & MirroredBit) != 0;
        // A stored 0x9B is mirrored and plays 27.
        animation = stance & 0x7F;
    }
    // Tested after the stance is resolved, so 254 and 255 never reach it as themselves, while a
    // stored stance of 64 or more does go to the extension.
    if (animation >= ExtensionAnimationBase)
    {
        // Without an extension the record is simply absent, and no fault is raised.
        if (record.Extension == nullptr)
            return {};
        return BankRecord(*this, record.Extension->Extension.MotionPack,
                          std::int64_t{animation} - ExtensionAnimationBase);
    }
    // Discarded so that mirrored keeps what the stance bit said, or false for a plainly numbered
    // animation.
    bool ignored = false;
    return FindModelRecord(*this, record.Motion, 0, animation, ignored);
}

} // namespace Varnoth
