#pragma once

// The field's sprite files as the game stores them, built in code for tests and fuzz seeds: a map's sprite
// section (a count, an offsets table, the files), whose files lie in any order, with gaps, and whose
// entries may name one file several times or give any offset at all; and single sprite files packed with
// LZSS, as disc directory 4 holds most of them, on a disc of their own.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "tests/support/disc/GameDiscBuilder.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

// A file's bytes in the section, at a chosen offset or right behind the file laid out before it (the
// first one behind the offsets table).
struct FSpriteSectionFile
{
    FBytes Bytes;
    std::optional<std::uint32_t> At = std::nullopt;
};

// One entry of the offsets table: the offset of file `File` of the spec, or an offset as written.
struct FSpriteSectionEntry
{
    std::size_t File = 0;
    std::optional<std::uint32_t> Offset = std::nullopt;
};

struct FSpriteSectionSpec
{
    std::vector<FSpriteSectionFile> Files; // in the order they are laid out
    // The offsets table; when empty, one entry per file in layout order.
    std::vector<FSpriteSectionEntry> Entries = {};
    std::optional<std::uint32_t> Count = std::nullopt;  // the count word as written (the table stays)
    std::optional<std::uint32_t> Length = std::nullopt; // the section cut or zero-filled to this length
};

struct FWrittenSpriteSection
{
    FBytes Bytes;
    std::vector<std::uint32_t> FileOffsets; // per spec file
    std::vector<std::uint32_t> Offsets;     // per table entry, as written
};

FWrittenSpriteSection WriteSpriteSection(const FSpriteSectionSpec& spec);

// A small sprite file: one animation and one frame of one 4-bit cell of 8 x 2 texels (a compact file: one
// part record of that size at u 0, v 0), and `paletteSets` sets of one palette each, set k's colours all
// k + 1.
FSpriteFileSpec SmallSpriteFileSpec(std::uint16_t paletteSets = 1, bool compact = false);

// A section of written sprite files, one entry each, laid out in table order.
FBytes WriteSpriteSection(const std::vector<FSpriteFileSpec>& files);

// A sprite file packed as the disc stores it: greedy LZSS when that ends in whole groups, else literals
// when those do; DecompressLzss refuses the stream when neither does (literals need a multiple of 8 bytes).
FBytes PackSpriteFile(FByteSpan plain);

// Directory 4, which holds the separate sprite files (extra animation sets, the party's look-alikes).
inline constexpr std::int32_t SpriteFileDirectory = 4;

// A game disc whose only indexed file is `stored`, as file `file` of directory 4.
TResult<FOpenedGameDisc> OpenSpriteFileDisc(const FBytes& stored, std::int32_t file);

} // namespace Varnoth::Test
