/*
 * Rebuilds the derived bytes of a gear record in the game state from the table records its part
 * bytes name. ListGearPilots fills the tables and the pilot list, and the member refreshers pass
 * themselves to the free functions of the same names. Those for A, B and C share one lookup
 * helper, while E goes through ComputeGearValues, which also changes two words of the pilot's
 * party record. Each refresher looks up all the records it needs before its first write, so a
 * refusal leaves the state as it was.
 */
#include "core/menu/GearPartTables.h"

#include "core/formats/SectionedFile.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"

#include <algorithm>
#include <optional>

namespace Varnoth
{

namespace
{

namespace L = StateLayout;
namespace P = GearParts;

// Gear record fields.
constexpr std::size_t ARecordPart = 2;
constexpr std::size_t CRecordPart = 3;
constexpr std::size_t BRecordPart = 8;
constexpr std::size_t DRecordParts = 9; // three
constexpr std::size_t GameDataPart = 12;
constexpr std::array<std::size_t, 3> MoreGameDataParts = {4, 5, 7};
constexpr std::size_t Fuel = 56;
constexpr std::size_t FuelMaximum = 58;
constexpr std::size_t Current = 96;
constexpr std::size_t Maximum = 100;
constexpr std::size_t Byte117 = 117;
constexpr std::size_t ValueByte74 = 74;
constexpr std::size_t EffectByte79 = 79;
// Where A's bytes 20 to 23 go.
constexpr std::array<std::size_t, 4> ATail = {152, 158, 157, 159};

// Party record words of the pilot.
constexpr std::uint32_t PilotWord1 = 4;
constexpr std::uint32_t PilotWord2 = 26;

// Record N (its low byte) of a table of records of `bytes` each; empty past the table's end.
FByteSpan RecordOf(FByteSpan table, std::uint32_t n, std::uint32_t bytes) noexcept
{
    // The product is taken in 64 bits, so it cannot wrap before the range check. With 24-byte
    // records, number 2 starts at 48 and needs a table of at least 72 bytes; number 258 is cut to
    // its low byte and gives the same record.
    const std::uint64_t at = std::uint64_t{bytes} * (n & 0xFFu);
    if (!RangeInside(table.size(), at, bytes))
        return {};
    return table.subspan(static_cast<std::size_t>(at), bytes);
}

// Must hold before any offset is built from a pilot number. The parameter is 64 bits wide, so a
// large 32-bit number cannot wrap into range. The first test compares the offset of a single byte
// and is strict; the second compares an exclusive end and may equal the block size. For pilot 50
// they compare 8,980 and 7,452.
bool PilotHasRecords(std::uint64_t pilot) noexcept
{
    // The block offsets of the pilot's character byte 160 and party record end.
    return 780 + 164 * pilot < L::BlockBytes && 5852 + 32 * pilot <= L::BlockBytes;
}

// Checks no range itself: the offsets are constants that fit the record sizes, and the table
// records come from RecordOf, which returns a whole record or nothing.
void Copy(FMutableByteSpan gear, std::size_t to, FByteSpan record, std::size_t from,
          std::size_t length) noexcept
{
    std::copy_n(record.begin() + static_cast<std::ptrdiff_t>(from), length,
                gear.begin() + static_cast<std::ptrdiff_t>(to));
}

// The sum keeps its low 16 bits: 65,000 plus 1,000 is stored as 464.
void AddWord(FMutableByteSpan gear, std::size_t at, std::uint32_t amount) noexcept
{
    StoreU16Le(gear.data() + at, static_cast<std::uint16_t>(LoadU16Le(gear.data() + at) + amount));
}

void OrWord(FMutableByteSpan gear, std::size_t at, std::uint16_t bits) noexcept
{
    StoreU16Le(gear.data() + at, static_cast<std::uint16_t>(LoadU16Le(gear.data() + at) | bits));
}

// Wraps within its own byte, with no carry into the next one: 250 plus 10 is stored as 4.
void AddByte(FMutableByteSpan gear, std::size_t at, std::uint8_t amount) noexcept
{
    gear[at] = static_cast<std::uint8_t>(gear[at] + amount);
}

// The targets are neither adjacent nor in order (byte 21 goes to 158, byte 22 to 157), so one
// block copy would not do.
void CopyATail(FMutableByteSpan gear, FByteSpan a) noexcept
{
    for (std::size_t i = 0; i < ATail.size(); ++i)
        gear[ATail[i]] = a[20 + i];
}

// A pilot word's rule: when both bits of `both` are set, set `bit`.
void SetWhenBoth(FMutableByteSpan word, std::uint16_t both, std::uint16_t bit) noexcept
{
    // With `both` 0x1800 and `bit` 0x0400, a word of 0x1800 becomes 0x1C00, while 0x0800 stays as
    // it is. The bit is never cleared here; ComputeGearValues does that before the parts are
    // applied.
    const std::uint16_t value = LoadU16Le(word.data());
    if ((value & both) == both)
        StoreU16Le(word.data(), static_cast<std::uint16_t>(value | bit));
}

using FGetRecord = FByteSpan (FGearPartTables::*)(std::uint32_t) const noexcept;

// Runs `refresh` over gear N's record and the table record its part byte names; false, with nothing
// written, when the gear has no record inside the state or the table no such record.
template <class TRefresh>
bool WithPartRecord(FGameState& state, std::int32_t gear, const FGearPartTables& tables, FGetRecord get,
                    std::size_t partByte, TRefresh refresh) noexcept
{
    // The span is a view into the state, so what `refresh` writes lands there directly.
    const std::optional<FMutableByteSpan> g = GearRecordIn(state.Record(), gear);
    if (!g)
        return false;
    // The part number comes from the gear record itself and is not tested for zero: part 0 means
    // the table's first record.
    const FByteSpan record = (tables.*get)((*g)[partByte]);
    if (record.empty())
        return false;
    refresh(*g, record);
    return true;
}

} // namespace

// The four getters return views into the table vectors, which hold no longer than the vector keeps
// its storage. Callers must test for an empty span before reading.
FByteSpan FGearPartTables::GetA(std::uint32_t n) const noexcept
{
    return RecordOf(A, n, P::ARecordBytes);
}
FByteSpan FGearPartTables::GetB(std::uint32_t n) const noexcept
{
    return RecordOf(B, n, P::BRecordBytes);
}
FByteSpan FGearPartTables::GetC(std::uint32_t n) const noexcept
{
    return RecordOf(C, n, P::CRecordBytes);
}
FByteSpan FGearPartTables::GetD(std::uint32_t n) const noexcept
{
    return RecordOf(D, n, P::DRecordBytes);
}

bool FGearPartTables::SetPilot(std::uint32_t gear, std::uint32_t character) noexcept
{
    // Keeps the list within the pilots that have records, as ListGearPilots does when it loads
    // them. The parameters are unsigned, so a negative number converted by the caller becomes
    // large and is refused.
    if (gear >= P::GearCount || character > P::LastPilot)
        return false;
    Pilots[gear] = static_cast<std::uint8_t>(character);
    return true;
}

bool FGearPartTables::RefreshGearFromTableA(FGameState& state, std::int32_t gear) const
{
    // The namespace qualifier is needed: inside the class the plain name finds this member first
    // and hides the free function.
    return Varnoth::RefreshGearFromTableA(state, gear, *this);
}
bool FGearPartTables::RefreshGearFromTableB(FGameState& state, std::int32_t gear) const
{
    return Varnoth::RefreshGearFromTableB(state, gear, *this);
}
bool FGearPartTables::RefreshGearFromTableC(FGameState& state, std::int32_t gear) const
{
    return Varnoth::RefreshGearFromTableC(state, gear, *this);
}
bool FGearPartTables::RefreshGearFromTableE(FGameState& state, std::int32_t gear) const
{
    return Varnoth::RefreshGearFromTableE(state, gear, *this);
}

std::optional<std::uint8_t> FGearPartTables::GetGearPilot(std::int32_t gear) const
{
    // The sign is tested before the cast, as a negative gear would otherwise become a huge index.
    // Pilot 0 is a valid answer, so a missing one is told by nullopt and not by a zero.
    if (gear < 0 || static_cast<std::uint32_t>(gear) >= P::GearCount)
        return std::nullopt;
    return Pilots[static_cast<std::size_t>(gear)];
}

TResult<FGearPartTables> ListGearPilots(FByteSpan file2, FByteSpan menuProgram)
{
    FGearPartTables tables;
    for (const auto& [section, table] :
         {std::pair{P::ASection, &tables.A}, std::pair{P::BSection, &tables.B},
          std::pair{P::CSection, &tables.C}, std::pair{P::DSection, &tables.D}})
    {
        // The first section that fails ends the load. The tables are still local at that point, so
        // a half-filled set never reaches the caller.
        TResult<FBytes> read = ReadLzssSection(file2, section);
        if (!read)
            return std::move(read).Error();
        *table = std::move(read).Value();
    }
    // The copy below has no check of its own. The program must hold at least 149,512 + 20 =
    // 149,532 bytes.
    if (!RangeInside(menuProgram.size(), P::PilotsOffset, P::GearCount))
        return MakeError("the menu program is too short to list the gears' pilots");
    std::copy_n(menuProgram.begin() + P::PilotsOffset, P::GearCount, tables.Pilots.begin());
    // Checked once here, so that a bad pilot number is reported at load time and not met as a
    // silent refusal in a later refresh.
    for (const std::uint8_t pilot : tables.Pilots)
        if (!PilotHasRecords(pilot))
            return MakeError("gear pilot ", pilot, " has no record in the game state");
    // A loaded set starts with the D values read as bytes; a caller that wants them read as words
    // has to set the flag after this call.
    tables.ModFlag = 0;
    return tables;
}

// Current and maximum both take the table's value, so a gear at 3,000 with a part worth 5,000 ends
// at 5,000 of 5,000. RefreshGearFromTableAAlt is the form that does not raise the current value.
bool RefreshGearFromTableA(FGameState& state, std::int32_t gear, const FGearPartTables& tables) noexcept
{
    return WithPartRecord(state, gear, tables, &FGearPartTables::GetA, ARecordPart,
                          [](FMutableByteSpan g, FByteSpan a)
                          {
                              Copy(g, Current, a, 4, 4);
                              Copy(g, Maximum, a, 4, 4);
                              CopyATail(g, a);
                          });
}

bool RefreshGearFromTableAAlt(FGameState& state, std::int32_t gear, const FGearPartTables& tables) noexcept
{
    return WithPartRecord(state, gear, tables, &FGearPartTables::GetA, ARecordPart,
                          [](FMutableByteSpan g, FByteSpan a)
                          {
                              Copy(g, Maximum, a, 4, 4);
                              Copy(g, 104, a, 8, 2);
                              CopyATail(g, a);
                              // Compared as unsigned 32-bit values. With a new maximum of 5,000, a
                              // current 6,000 is lowered to 5,000 and a current 3,000 stays.
                              if (LoadU32Le(a.data() + 4) < LoadU32Le(g.data() + Current))
                                  Copy(g, Current, a, 4, 4);
                          });
}

bool RefreshGearFromTableB(FGameState& state, std::int32_t gear, const FGearPartTables& tables) noexcept
{
    return WithPartRecord(state, gear, tables, &FGearPartTables::GetB, BRecordPart,
                          [](FMutableByteSpan g, FByteSpan b) { Copy(g, 112, b, 8, 4); });
}

bool RefreshGearFromTableC(FGameState& state, std::int32_t gear, const FGearPartTables& tables) noexcept
{
    return WithPartRecord(state, gear, tables, &FGearPartTables::GetC, CRecordPart,
                          [](FMutableByteSpan g, FByteSpan c)
                          {
                              Copy(g, FuelMaximum, c, 6, 2);
                              g[60] = c[12];
                              g[61] = c[13];
                              g[62] = c[14];
                              g[63] = c[14]; // byte 14 feeds both
                              // Fuel is lowered and never raised: with a maximum of 300, fuel of
                              // 450 becomes 300 and fuel of 200 stays.
                              if (LoadU16Le(c.data() + 6) < LoadU16Le(g.data() + Fuel))
                                  Copy(g, Fuel, c, 6, 2);
                          });
}

bool RefreshGearFromTableE(FGameState& state, std::int32_t gear, const FGearPartTables& tables) noexcept
{
    // The pilot list covers gears 0 to 19, so this path refuses higher gears even where
    // ComputeGearValues would find a record for them. The test below asks whether there is a pilot
    // at all, so pilot 0 passes.
    const std::optional<std::uint8_t> pilot = tables.GetGearPilot(gear);
    return pilot && ComputeGearValues(state, gear, tables, *pilot, false);
}

bool ComputeGearValues(FGameState& state, std::int32_t gear, const FGearPartTables& tables,
                       std::uint32_t pilot, bool option) noexcept
{
    // Comes first because the party record offsets below are built from this number and used
    // without a further check.
    if (!PilotHasRecords(pilot))
        return false;
    const std::optional<FMutableByteSpan> found = GearRecordIn(state.Record(), gear);
    if (!found)
        return false;
    const FMutableByteSpan g = *found;
    // All three parts are fetched before anything is cleared. If one were looked up inside the
    // loop, a missing record would leave the gear with sums of only some of its parts.
    const std::array<FByteSpan, 3> parts = {tables.GetD(g[DRecordParts]), tables.GetD(g[DRecordParts + 1]),
                                            tables.GetD(g[DRecordParts + 2])};
    if (std::any_of(parts.begin(), parts.end(), [](FByteSpan part) { return part.empty(); }))
        return false;

    // The loop below adds and ORs into these fields, so they must start from zero; otherwise a
    // second refresh would count the same parts twice.
    for (const std::size_t word : {64, 66, 68, 72, 110, 126, 130})
        StoreU16Le(g.data() + word, 0);
    std::fill_n(g.begin() + 76, 4, std::uint8_t{0});
    std::fill_n(g.begin() + 84, 4, std::uint8_t{0});
    StoreU32Le(g.data() + 80, 0);
    // Sixteen counters, one for each flag bit of a kind 4 effect.
    std::fill_n(g.begin() + 136, 16, std::uint8_t{0});
    g[134] = 0;
    // Bytes 134 and 135 form one word, of which the low 12 bits are rebuilt here. The top four are
    // kept because RefreshGearFromGameData supplies them, and this function has no game-data
    // record to restore them from.
    g[135] = static_cast<std::uint8_t>(g[135] & 0xF0);

    const FMutableByteSpan record = state.Record();
    const auto word1 = static_cast<std::uint32_t>(PartyRecordOffset(pilot, PilotWord1));
    // Without `option` the mask 0x0490 is 0x0400, 0x0080 and 0x0010 together, the three bits the
    // part effects can set. Clearing them first means a bit earned by a part since removed does
    // not linger. This has to come before the loop, which may set them again.
    StoreU16Le(record.data() + word1,
               static_cast<std::uint16_t>(LoadU16Le(record.data() + word1) & ~(option ? 0x2480u : 0x0490u)));

    const bool mod = tables.ModFlag != 0;
    for (const FByteSpan part : parts)
    {
        // As bytes, three parts add up to 765 at most, so the word cannot overflow; three values
        // of 20 give 60. As words the sum may wrap.
        AddWord(g, 64, mod ? LoadU16Le(part.data() + 12) : part[13]);
        AddWord(g, 66, mod ? LoadU16Le(part.data() + 14) : part[14]);
        AddWord(g, 68, LoadU16Le(part.data() + 6));
        AddByte(g, 76, part[24]);
        AddByte(g, 77, part[20]);
        if (!option)
            AddByte(g, 84, part[27]);
        // Each byte is summed on its own, so an overflow in one does not disturb its neighbour.
        for (std::size_t i = 0; i < 4; ++i)
            AddByte(g, 80 + i, part[16 + i]);
        // The order of the three parts does not matter: the effects add, OR, or test pilot bits
        // that no effect sets.
        ApplyGearPartEffect(g, part, state, word1, mod);
    }

    // Signed, since byte 117 may exceed the quotient. A sum of 6,000 with byte 117 at 20 gives 50
    // - 20 = 30 and stores 15; a sum of 1,200 gives 10 - 20 = -10 and stores 0.
    const std::int32_t spare = std::int32_t{LoadU16Le(g.data() + 68)} / 120 - g[Byte117];
    g[ValueByte74] = static_cast<std::uint8_t>(std::max(spare / 2, 0));

    const auto word2 = static_cast<std::uint32_t>(PartyRecordOffset(pilot, PilotWord2));
    const std::uint16_t w2 = LoadU16Le(record.data() + word2);
    // Byte 79 is filled by kind 5 effects, so this has to follow the loop. The top bit is set
    // whenever the byte is nonzero, but cleared only when the pilot's character byte names this
    // gear. Refreshing gear 3 for a pilot whose byte says 7 therefore cannot take away a bit that
    // gear 7 gave.
    if (g[EffectByte79] != 0)
        StoreU16Le(record.data() + word2, static_cast<std::uint16_t>(w2 | 0x8000));
    else if (GetCharacterByte(state, static_cast<std::int32_t>(pilot)) == gear)
        StoreU16Le(record.data() + word2, static_cast<std::uint16_t>(w2 & 0x7FFF));
    return true;
}

void ApplyGearPartEffect(FMutableByteSpan gearRecord, FByteSpan part, FGameState& state,
                         std::uint32_t pilotWordOffset, bool modFlag) noexcept
{
    // The fixed offsets below are used unchecked, so a short record, or the empty span of a
    // missing part, ends here with nothing changed.
    if (gearRecord.size() < L::GearRecordBytes || part.size() < P::DRecordBytes)
        return;
    const std::uint8_t kind = part[21];
    const std::uint8_t lo = part[22];
    const std::uint8_t hi = part[23];
    const std::uint8_t v = part[26];
    // The high byte comes second in the record: lo 0x34 and hi 0x12 give 0x1234.
    const auto f = static_cast<std::uint16_t>(hi * 256 + lo);
    const FMutableByteSpan g = gearRecord;
    // Tested once for all the pilot rules. With the word outside the state those rules do nothing,
    // while effects on the gear record still apply.
    const bool wordInside = RangeInside(state.Record().size(), pilotWordOffset, 2);
    const auto pilotRule = [&](std::uint16_t both, std::uint16_t bit)
    {
        if (wordInside)
            SetWhenBoth(state.Record().subspan(pilotWordOffset, 2), both, bit);
    };
    // Shared by kind 9 and by kinds 6 to 8 under the mod flag. The low byte serves twice, as flag
    // bits in word 72 and as an amount added to byte 86.
    const auto rowNine = [&]
    {
        OrWord(g, 72, f);
        AddByte(g, 86, lo);
    };

    // Under the mod flag the three kinds act alike, and the low bits of `hi` choose the pilot
    // rules. With `hi` 0x05 the first and third run, then the whole word goes into the gear
    // record. The return keeps the switch from applying the kind's own rule as well.
    if (modFlag && kind >= 6 && kind <= 8)
    {
        if ((hi & 0x01) != 0)
            pilotRule(0x1800, 0x0400);
        if ((hi & 0x02) != 0)
            pilotRule(0x0300, 0x0080);
        if ((hi & 0x04) != 0)
            pilotRule(0x0060, 0x0010);
        rowNine();
        return;
    }
    switch (kind)
    {
    case 1:
        OrWord(g, 126, f);
        break;
    case 2:
        OrWord(g, 130, f);
        break;
    case 3:
        OrWord(g, 134, f);
        break;
    case 4:
        OrWord(g, 110, f);
        // Bit 15 counts into byte 136 and bit 0 into byte 151. With `f` 0x8001 and `v` 5, those
        // two bytes each grow by 5. The index is signed so that the loop can end below zero.
        for (std::int32_t b = 15; b >= 0; --b)
            if ((f & (1u << b)) != 0)
                AddByte(g, 136 + static_cast<std::size_t>(15 - b), v);
        break;
    case 5:
        AddByte(g, EffectByte79, lo);
        break;
    case 6:
        pilotRule(0x1800, 0x0400);
        break;
    case 7:
        pilotRule(0x0300, 0x0080);
        break;
    case 8:
        pilotRule(0x0060, 0x0010);
        break;
    case 9:
        rowNine();
        break;
    case 10:
        // Adds to the same byte as kind 9 but leaves the flags of word 72 alone.
        AddByte(g, 86, lo);
        break;
    case 11:
        AddByte(g, 87, lo);
        break;
    // Kind 0 and kinds above 11 have no effect.
    default:
        break;
    }
}

bool RefreshGearFromGameData(FGameState& state, std::int32_t gear, FByteSpan records) noexcept
{
    const std::optional<FMutableByteSpan> found = GearRecordIn(state.Record(), gear);
    if (!found)
        return false;
    const FMutableByteSpan g = *found;
    const auto record = [records](std::uint8_t k) { return RecordOf(records, k, P::GameDataRecordBytes); };
    const bool threeMore = gear == 5 || gear == 13;
    // Every record is looked up before the first write, the three extra ones included, so a gear
    // with one bad part number stays whole.
    const FByteSpan main = record(g[GameDataPart]);
    if (main.empty())
        return false;
    std::array<FByteSpan, 3> more{};
    if (threeMore)
        for (std::size_t i = 0; i < more.size(); ++i)
            if ((more[i] = record(g[MoreGameDataParts[i]])).empty())
                return false;

    // Record bytes 14, 18, 19, 16, 17 into five gear bytes from `at`: at + 2, at, at + 1, at + 3, at + 4.
    const auto fiveBytes = [&g](std::size_t at, FByteSpan r)
    {
        g[at + 2] = r[14];
        g[at] = r[18];
        g[at + 1] = r[19];
        g[at + 3] = r[16];
        g[at + 4] = r[17];
    };
    fiveBytes(16, main);
    Copy(g, 92, main, 0, 4);
    // Byte 20 has just been taken from record byte 17. At 100, the word at 16 is ORed in over the
    // kept low 12 bits: 0x5123 with 0x8000 gives 0x8123. It must run before the loop below, whose
    // first pass overwrites bytes 16 to 20.
    if (g[20] == 100)
        StoreU16Le(g.data() + 134, static_cast<std::uint16_t>((LoadU16Le(g.data() + 134) & 0x0FFF) |
                                                              LoadU16Le(g.data() + 16)));
    if (!threeMore)
        return true;
    // The extra records fill the groups at 16, 24 and 32, the first replacing what `main` wrote
    // there. Bytes 93, 94 and 95 take byte 1 of the first record, byte 2 of the second and byte 3
    // of the third, so of the four bytes copied from `main` only 92 remains.
    for (std::size_t i = 0; i < more.size(); ++i)
    {
        fiveBytes(16 + 8 * i, more[i]);
        g[93 + i] = more[i][1 + i];
    }
    return true;
}

} // namespace Varnoth
