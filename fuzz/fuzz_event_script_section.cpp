// Feeds arbitrary bytes to the event-script section. As a section: a parsed section keeps its actor
// count within 256 and its bytecode behind the tables with the zero tail, answers every entry and
// entrance question inside its bounds, patches only where the expected bytes stand, and written back
// from its parts gives the same bytes. As parts for the writer (first byte odd): a written section
// parses back to the parts' entries and unsigned variables, and a refused one names why.

#include "core/fieldscript/EventScripts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckSection(FByteSpan bytes)
{
    TResult<FEventScripts> parsed = ParseEventScripts(bytes);
    if (!parsed)
    {
        Check(!parsed.ErrorText().empty());
        return;
    }
    FEventScripts& scripts = *parsed;
    const std::uint64_t actors = scripts.Entries.size();
    Check(actors <= EventScriptMaxActors);
    Check(scripts.Length == bytes.size() - EventScriptHeaderBytes - 64 * actors);
    Check(scripts.Bytecode.size() == scripts.Length + EventScriptTailBytes);
    Check(std::all_of(scripts.Bytecode.begin() + static_cast<std::ptrdiff_t>(scripts.Length),
                      scripts.Bytecode.end(), [](std::uint8_t b) { return b == 0; }));

    for (std::int32_t a = -1; a <= static_cast<std::int32_t>(actors); ++a)
        for (std::int32_t e = -1; e <= 32; ++e)
        {
            const bool used = scripts.HasEntry(a, e);
            if (a < 0 || a >= static_cast<std::int32_t>(actors) || e < 0 || e >= 32)
                Check(!used);
        }
    const std::int64_t last = static_cast<std::int64_t>(scripts.Length / EntranceRecordBytes) + 1;
    for (std::int64_t k = -1; k <= std::min<std::int64_t>(last, 4096); ++k)
    {
        const bool exists = scripts.Length > 0 && scripts.Bytecode[0] == EntranceTableMark && k >= 0 &&
                            static_cast<std::uint64_t>(7 * k + 8) <= scripts.Length;
        Check(ReadFieldEntrance(scripts, k).has_value() == exists);
    }

    // Written back from its parts, the section is the same bytes.
    FEventScriptParts parts;
    parts.ActorCount = static_cast<std::int32_t>(actors);
    for (std::uint32_t word = 0; word < 1024; ++word)
        if (scripts.IsUnsignedVariable(word))
            parts.UnsignedVariables.push_back(static_cast<std::uint16_t>(2 * word));
    for (std::size_t a = 0; a < actors; ++a)
        for (std::size_t e = 0; e < EventScriptEntryCount; ++e)
            parts.Entries.push_back(
                {static_cast<std::int32_t>(a), static_cast<std::int32_t>(e), scripts.Entries[a][e]});
    parts.Bytecode.assign(scripts.Code().begin(), scripts.Code().end());
    const TResult<FBytes> written = WriteEventScriptSection(parts);
    Check(written.HasValue() && std::equal(written->begin(), written->end(), bytes.begin(), bytes.end()));

    // A patch of the bytes that stand there lands; one of other bytes does not, and changes nothing.
    if (scripts.Length >= 2)
    {
        const std::uint64_t at = bytes[bytes.size() - 1] % scripts.Length;
        const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(4, scripts.Length - at));
        const FBytes expected(scripts.Bytecode.begin() + static_cast<std::ptrdiff_t>(at),
                              scripts.Bytecode.begin() + static_cast<std::ptrdiff_t>(at + run));
        FBytes other = expected;
        other[0] ^= 0xFF;
        const FBytes before = scripts.Bytecode;
        Check(!PatchExpectedBytes(scripts, at, other, expected));
        Check(scripts.Bytecode == before);
        Check(PatchExpectedBytes(scripts, at, expected, other));
        Check(!PatchExpectedBytes(scripts, scripts.Length - run + 1, FBytes(run, 0), FBytes(run, 0)));
    }
    const std::uint64_t length = scripts.Length;
    const std::optional<std::uint16_t> start =
        scripts.AppendCode(bytes.first(std::min<std::size_t>(bytes.size(), 40)));
    Check(start ? *start == length && scripts.Length <= EventScriptMaxBytecode : scripts.Length == length);
}

void CheckWriter(FByteSpan bytes)
{
    // Byte 1 the actor count less 8 (-8 to 247), then per entry four bytes: actor (signed byte), entry
    // (signed byte), a 16-bit offset; an entry whose actor byte is 0x7F is an unsigned variable's address.
    if (bytes.size() < 2)
        return;
    FEventScriptParts parts;
    parts.ActorCount = static_cast<std::int32_t>(bytes[1]) - 8;
    for (std::size_t at = 2; at + 4 <= bytes.size(); at += 4)
    {
        if (bytes[at] == 0x7F)
            parts.UnsignedVariables.push_back(LoadU16Le(bytes.data() + at + 2));
        else
            parts.Entries.push_back({static_cast<std::int8_t>(bytes[at]),
                                     static_cast<std::int8_t>(bytes[at + 1]),
                                     LoadU16Le(bytes.data() + at + 2)});
    }
    parts.Bytecode.assign(bytes.begin(), bytes.end());
    const TResult<FBytes> written = WriteEventScriptSection(parts);
    if (!written)
    {
        Check(!written.ErrorText().empty());
        return;
    }
    const TResult<FEventScripts> parsed = ParseEventScripts(*written);
    Check(parsed.HasValue() && static_cast<std::int32_t>(parsed->Entries.size()) == *parts.ActorCount);
    for (const std::uint16_t address : parts.UnsignedVariables)
        Check(parsed->IsUnsignedVariable(address / 2u));
    // The last entry for each place is the one that stands.
    for (auto entry = parts.Entries.rbegin(); entry != parts.Entries.rend(); ++entry)
    {
        const bool later = std::any_of(parts.Entries.rbegin(), entry,
                                       [&](const FEventScriptEntry& e)
                                       { return e.Actor == entry->Actor && e.Entry == entry->Entry; });
        if (!later)
            Check(parsed->Entries[static_cast<std::size_t>(entry->Actor)]
                                 [static_cast<std::size_t>(entry->Entry)] == entry->Offset);
    }
    Check(parsed->Code().size() == parts.Bytecode.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FByteSpan bytes(data, size);
    if (size > 0 && (data[0] & 1) != 0)
        CheckWriter(bytes);
    else
        CheckSection(bytes);
    return 0;
}
