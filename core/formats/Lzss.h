#pragma once

// The LZSS variant that packs most of the game's files. A stream is a 32-bit little-endian count of the
// bytes it decodes to, then groups: a flag byte and eight items, one per flag bit from bit 0 up. A clear
// bit is a literal byte; a set bit is a two-byte reference b0, b1 that copies (b1 >> 4) + 3 bytes from
// b0 + 256 (b1 & 0x0F) places back in the output written so far. There is no ring buffer and no
// pre-filled window, and the copy runs byte by byte, so a short distance repeats the bytes behind it.
//
// These are pure functions of the bytes they are given; they hold no state and may run on any thread.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>

namespace Varnoth
{

// The console's RAM: no stream of the game's decodes to more.
inline constexpr std::uint32_t MaxLzssSize = 0x200000;

// The size word of a stream: at least 4 bytes must be there, and the size may not pass the console's RAM.
TResult<std::uint32_t> ReadLzssSize(FByteSpan bytes);

// The decoded bytes of one stream, exactly its size word long. The console decoder runs whole groups, so a
// stream whose last group goes past its size, or lacks the items of a group, is refused.
TResult<FBytes> DecompressLzss(FByteSpan bytes);

// The first `wanted` bytes of a stream's output; the groups after that point are never read. The field
// archive asks for sizes from its own header this way.
TResult<FBytes> DecompressLzssAtLeast(FByteSpan bytes, std::uint32_t wanted);

// The group decoder that both share: decodes the groups after the size word until the output holds
// `target` bytes. With `stopAtTarget` it stops at that byte, even inside a reference; without, it decodes
// every item of the last group and refuses a stream that passes the target inside it.
TResult<FBytes> DecodeLzss(FByteSpan bytes, std::uint32_t target, bool stopAtTarget);

// The most bytes that `packedBytes` bytes of groups can decode to (every item a reference of 18 bytes).
// A size beyond this cannot be reached by the stream, so no more than this is ever reserved for it.
std::uint64_t MaxLzssYield(std::uint64_t packedBytes) noexcept;

} // namespace Varnoth
