/*
 * Turns a map's event script section into an editable form and builds such a section from separate
 * parts. Both directions share one layout: a bitset of unsigned variables, the actor count, a
 * table of 16-bit entry offsets per actor, then the bytecode. In memory the bytecode is followed
 * by zero tail bytes that Length leaves out, so bounds are tested against Length and not against
 * the vector's size. The first bytecode byte decides whether offset 0 holds an entrance table or
 * the first actor's script.
 */
#include "core/fieldscript/EventScripts.h"

#include <algorithm>

namespace Varnoth
{

// Takes the number of a 16-bit variable, not its byte address. Word 37 is bit 5 of the 32-bit
// value at byte 4 of the bitset; a number past the bitset counts as signed.
bool FEventScripts::IsUnsignedVariable(std::uint32_t word) const noexcept
{
    if (word >= EventScriptBitsetBytes * 8)
        return false;
    const std::uint32_t bits = LoadU32Le(UnsignedVariables.data() + (word / 32) * 4);
    return (bits >> (word & 31)) & 1;
}

std::optional<std::uint16_t> FEventScripts::AppendCode(FByteSpan code)
{
    // The start must be a 16-bit offset too: appending even nothing to a full bytecode has no offset to give.
    if (Length + code.size() > EventScriptMaxBytecode || Length >= EventScriptMaxBytecode)
        return std::nullopt;
    const auto start = static_cast<std::uint16_t>(Length);
    // The old tail is cut off first so that the new code directly follows the last real byte, and
    // a fresh tail is added after Length is taken. The code passed in must not view this Bytecode,
    // whose storage the insert may move.
    Bytecode.resize(static_cast<std::size_t>(Length));
    Bytecode.insert(Bytecode.end(), code.begin(), code.end());
    Length = Bytecode.size();
    Bytecode.resize(Bytecode.size() + EventScriptTailBytes, 0);
    return start;
}

bool FEventScripts::HasEntry(std::int32_t actor, std::int32_t entry) const noexcept
{
    if (actor < 0 || static_cast<std::uint64_t>(actor) >= Entries.size() || entry < 0 ||
        entry >= static_cast<std::int32_t>(EventScriptEntryCount))
        return false;
    if (Entries[static_cast<std::size_t>(actor)][static_cast<std::size_t>(entry)] != 0)
        return true;
    // An offset of 0 otherwise means an unused entry. Only the first entry of actor 0 may really
    // start there, and only when the bytecode does not open with the entrance table.
    return actor == 0 && entry == 0 && Length != 0 && Bytecode[0] != EntranceTableMark;
}

TResult<FEventScripts> ParseEventScripts(FByteSpan section)
{
    if (section.size() < EventScriptHeaderBytes)
        return MakeError("event script section is shorter than its header");
    const std::uint32_t actors = LoadU32Le(section.data() + EventScriptBitsetBytes);
    // Computed in 64 bits so that a huge actor count cannot wrap to a small size; the test below
    // then refuses it before the entry tables are allocated.
    const std::uint64_t tables = EventScriptHeaderBytes + std::uint64_t{actors} * EventScriptEntryCount * 2;
    if (actors > EventScriptMaxActors || section.size() < tables)
        return MakeError("event script section names ", actors, " actors its ", section.size(),
                         " bytes cannot hold");

    FEventScripts scripts;
    std::copy_n(section.begin(), EventScriptBitsetBytes, scripts.UnsignedVariables.begin());
    scripts.Entries.resize(actors);
    const std::uint8_t* p = section.data() + EventScriptHeaderBytes;
    for (auto& table : scripts.Entries)
        for (auto& offset : table)
        {
            offset = LoadU16Le(p);
            p += 2;
        }
    scripts.Bytecode.assign(section.begin() + static_cast<std::ptrdiff_t>(tables), section.end());
    // Length has to be taken before the tail is added, or the padding would count as script bytes.
    scripts.Length = scripts.Bytecode.size();
    scripts.Bytecode.resize(scripts.Bytecode.size() + EventScriptTailBytes, 0);
    return scripts;
}

bool PatchExpectedBytes(FEventScripts& scripts, std::uint64_t offset, FByteSpan expected,
                        FByteSpan replacement) noexcept
{
    // Equal sizes keep every other offset in the bytecode valid, and the bytes are compared before
    // any is written, so a refused patch changes nothing.
    if (expected.size() != replacement.size() || !RangeInside(scripts.Length, offset, expected.size()))
        return false;
    const auto at = scripts.Bytecode.begin() + static_cast<std::ptrdiff_t>(offset);
    if (!std::equal(expected.begin(), expected.end(), at))
        return false;
    std::copy(replacement.begin(), replacement.end(), at);
    return true;
}

std::optional<FFieldEntrance> ReadFieldEntrance(const FEventScripts& scripts, std::int64_t entrance) noexcept
{
    // The division bounds the entrance before it is multiplied below, so the product cannot
    // overflow. Length is known to be nonzero by then, which keeps Length - 1 from wrapping.
    if (scripts.Length == 0 || scripts.Bytecode[0] != EntranceTableMark || entrance < 0 ||
        static_cast<std::uint64_t>(entrance) > (scripts.Length - 1) / EntranceRecordBytes)
        return std::nullopt;
    const std::uint64_t start = 1 + EntranceRecordBytes * static_cast<std::uint64_t>(entrance);
    // Still needed after the division: when exactly n records follow the mark, entrance n passes
    // that test although its record would start at the very end.
    if (!RangeInside(scripts.Length, start, EntranceRecordBytes))
        return std::nullopt;
    const std::uint8_t* p = scripts.Bytecode.data() + start;
    FFieldEntrance record;
    record.X = LoadI16Le(p);
    record.Z = LoadI16Le(p + 2);
    record.Layer = p[4];
    record.CameraDirection = p[5];
    record.Facing = p[6];
    return record;
}

TResult<FBytes> WriteEventScriptSection(const FEventScriptParts& parts)
{
    if (!parts.ActorCount || parts.BytecodeNotAtZero)
        return MakeError("a script section needs its actor count and bytecode from offset 0");
    const std::int32_t actors = *parts.ActorCount;
    if (actors < 0 || actors > static_cast<std::int32_t>(EventScriptMaxActors))
        return MakeError("a script section of ", actors, " actors is past the 0 to ", EventScriptMaxActors,
                         " its format holds");

    // Zero-filled, so an entry that no part names keeps offset 0, which HasEntry takes as unused.
    FBytes section(EventScriptHeaderBytes + static_cast<std::size_t>(actors) * EventScriptEntryCount * 2, 0);
    for (const std::uint16_t address : parts.UnsignedVariables)
    {
        if (address >= EventScriptBitsetBytes * 16)
            return MakeError("unsigned variable address ", address, " is past the ",
                             EventScriptBitsetBytes * 16, " bytes of variables");
        // Addresses count bytes, two to a variable: address 74 is variable 37, so bit 5 of the
        // value at byte 4 is set, where IsUnsignedVariable(37) looks. Address 75 sets the same
        // bit.
        std::uint8_t* word = section.data() + (address / 64) * 4;
        StoreU32Le(word, LoadU32Le(word) | std::uint32_t{1} << ((address / 2) & 31));
    }
    StoreU32Le(section.data() + EventScriptBitsetBytes, static_cast<std::uint32_t>(actors));
    for (const FEventScriptEntry& entry : parts.Entries)
    {
        // Cast to unsigned, a negative actor becomes a huge number and fails the same comparison.
        if (static_cast<std::uint32_t>(entry.Actor) >= static_cast<std::uint32_t>(actors))
            return MakeError("a script of actor ", entry.Actor, " among ", actors, " actors");
        if (entry.Entry < 0 || entry.Entry >= static_cast<std::int32_t>(EventScriptEntryCount))
            return MakeError("entry ", entry.Entry, " of actor ", entry.Actor, " is past the ",
                             EventScriptEntryCount, " entries of an actor");
        const std::size_t at =
            EventScriptHeaderBytes + 2 * (EventScriptEntryCount * static_cast<std::size_t>(entry.Actor) +
                                          static_cast<std::size_t>(entry.Entry));
        // When two parts name the same actor and entry, the later one wins.
        StoreU16Le(section.data() + at, entry.Offset);
    }
    section.insert(section.end(), parts.Bytecode.begin(), parts.Bytecode.end());
    return section;
}

std::optional<std::uint16_t> FindLabelOffset(const std::vector<FMapSourceLabel>& labels,
                                             std::string_view name)
{
    // The first label of that name wins if several share it.
    for (const FMapSourceLabel& label : labels)
        if (label.Name == name)
            return label.Offset;
    return std::nullopt;
}

} // namespace Varnoth
