#pragma once

// Event-script sections for the script tools' fuzz targets: bytes that parse as a section are taken as
// they are; others become the bytecode of a section of one actor whose entries are the first 64 bytes,
// so that random bytes reach the walk rather than stopping at the parser.

#include "core/fieldscript/EventScripts.h"

#include <algorithm>
#include <cstdlib>

namespace Varnoth::Fuzzing
{

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

inline FEventScripts SectionOrBytecode(FByteSpan bytes)
{
    if (TResult<FEventScripts> parsed = ParseEventScripts(bytes))
        return std::move(*parsed);
    FEventScripts scripts;
    scripts.Entries.resize(1);
    const std::size_t table = std::min<std::size_t>(bytes.size(), EventScriptEntryCount * 2);
    for (std::size_t e = 0; e + 1 < table; e += 2)
        scripts.Entries[0][e / 2] = LoadU16Le(bytes.data() + e);
    scripts.Bytecode.assign(bytes.begin() + static_cast<std::ptrdiff_t>(table), bytes.end());
    scripts.Length = scripts.Bytecode.size();
    scripts.Bytecode.resize(scripts.Bytecode.size() + EventScriptTailBytes, 0);
    return scripts;
}

} // namespace Varnoth::Fuzzing
