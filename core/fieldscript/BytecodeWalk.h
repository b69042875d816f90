#pragma once

// The reachability walk over a map's event scripts: every thread of control followed from the entry
// points, giving every instruction start that a script reaches and a text for every place where the
// bytecode is not well formed. The map-source tools list and check bytecode with it, and the script
// graph (ScriptOffsetMap.h) is built over its starts.
//
// Offsets are kept in 32 bits while the walk follows a thread, so that the instruction that ends a
// 65,536-byte bytecode falls through to 0x10000, past the end, rather than wrapping to the script at
// offset 0. Bytes past the 65,536 that 16-bit offsets address belong to no script.

#include "core/base/Bytes.h"
#include "core/fieldscript/EventScripts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{

struct FBytecodeWalk
{
    // The offsets of every reached instruction, ascending.
    std::vector<std::uint16_t> Starts;
    // "OOOO: a thread leaves the bytecode", "OOOO: a thread reaches what is no instruction" and
    // "OOOO: reached inside the instruction at SSSS" (upper-case hexadecimal of at least four digits),
    // sorted byte-wise, each once.
    std::vector<std::string> Messages;
};

// Follows every thread from the used entries of every actor in index order, or of the given actor only
// (none for an actor the section lacks).
FBytecodeWalk WalkFieldBytecodeThreads(const FEventScripts& scripts, std::optional<std::int32_t> actor = {});

// The bytecode as 16-bit offsets address it: at most its first 65,536 bytes.
FByteSpan AddressableBytecode(const FEventScripts& scripts) noexcept;

// The rows of the JumpTable instruction whose next instruction would start at `after`: the 3-byte Jump
// instructions (byte 01 and a 16-bit target) at after, after + 3, ... while three bytes remain, up to the
// first three bytes that are not one. Appends their offsets and gives their number.
std::uint32_t CollectJumpTableRows(FByteSpan bytecode, std::uint64_t after, std::vector<std::uint32_t>& rows);

inline constexpr std::uint16_t FieldJumpOpcode = 0x01;
inline constexpr std::uint16_t FieldJumpTableOpcode = 0xA6;

} // namespace Varnoth
