#pragma once

// An LZSS packer for the game's variant (see core/formats/Lzss.h), for round trips, fixtures and benchmarks:
// literal-only streams, and greedy streams with back-references found through hash chains. The console
// decoder runs whole groups of eight items, so the packer splits references until the item count is a
// multiple of eight where the data allows it; `WholeGroups` tells whether it did.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth::Test
{

enum class ELzssPacking
{
    Literals, // every byte a literal
    Greedy,   // the longest match within 4,095 bytes (3 to 18 bytes), else a literal
};

struct FLzssItem
{
    bool Reference = false;
    std::uint8_t Literal = 0;
    std::uint16_t Distance = 0; // 1 to 4,095 (0 and larger values only in hand-made faulty streams)
    std::uint8_t Length = 0;    // 3 to 18
};

struct FPackedLzss
{
    FBytes Bytes;
    std::vector<FLzssItem> Items;
    // The last group holds all eight items, as DecompressLzss needs; otherwise only DecompressLzssAtLeast
    // reads the stream to its end.
    bool WholeGroups = false;
};

FPackedLzss PackLzss(FByteSpan data, ELzssPacking packing = ELzssPacking::Greedy);

// Writes items as groups behind a size word (the decoded length of the items unless given). A last group
// with fewer than eight items has clear flag bits and no bytes for the missing ones.
FBytes WriteLzssItems(std::span<const FLzssItem> items, std::optional<std::uint32_t> sizeWord = std::nullopt);

// A sectioned file: the count, the offsets and the given (already packed) sections back to back.
FBytes BuildSectionedFile(std::span<const FBytes> sections);

// A plain reading of an LZSS stream, item by item, that the quick decoder must agree with exactly (value
// and error text): `target` bytes are wanted; with `stop` the reading ends as soon as they are there.
TResult<FBytes> DecodeLzssItemByItem(FByteSpan bytes, std::uint32_t target, bool stop);

} // namespace Varnoth::Test
