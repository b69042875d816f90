#pragma once

// The game's sprite files: one 2-D character or effect each, with its animations (sequence programs and
// per-direction frame lists), its frames (parts cut from small texture cells), the cells' texels and the
// palettes. Field actors, battle sprites and effects and world-map sprites all read them.
//
// Layout (little-endian, offsets from the file's start):
//   header       uint32 section count (3; an extended file has 3 or more), uint32 animation table, uint32
//                frame table, uint32 palettes, uint32 end of the palette section
//   animations   uint16 head (bits 0-5 count, bits 6-11 palette row), one uint16 offset per animation
//                (relative to the table), then the data table that sequence command 0xBE indexes
//   animation    byte direction mode (bits 0-1) and gravity step (bits 2-7 as a signed number), byte
//                flags, uint16 program start and 1, 3, 5 or 1 uint16 direction lists, each relative to
//                its own field
//   frames       uint16 head (bits 0-8 count, 9-14 the most parts a frame may have, 15 compact), one
//                uint16 offset per frame from frame 1 (relative to the table); a plain file's cells lie
//                in the same section, cell c at the table + 4c
//   palettes     uint16 palettes a set, 2 unused bytes, then sets of 16-colour palettes
//
// Every read of a file's bytes is bounds-checked: a byte at or past the end reads as 0.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/formats/TimImage.h"

#include <cstdint>

namespace Varnoth
{

struct FSpriteFile
{
    FBytes Bytes;                     // a copy of the whole file
    std::uint32_t AnimationTable = 0; // header word 1
    std::uint32_t FrameTable = 0;     // header word 2
    std::uint32_t Palettes = 0;       // header word 3

    std::uint64_t Size() const noexcept { return Bytes.size(); }

    // Bounded reads: bytes at or past the end read as 0, each byte on its own.
    std::uint8_t U8(std::uint64_t position) const noexcept
    {
        return position < Bytes.size() ? Bytes[static_cast<std::size_t>(position)] : std::uint8_t{0};
    }
    std::uint16_t U16(std::uint64_t position) const noexcept
    {
        return static_cast<std::uint16_t>(U8(position) | (U8Next(position, 1) << 8));
    }
    std::uint32_t U32(std::uint64_t position) const noexcept
    {
        return static_cast<std::uint32_t>(U8(position)) |
               (static_cast<std::uint32_t>(U8Next(position, 1)) << 8) |
               (static_cast<std::uint32_t>(U8Next(position, 2)) << 16) |
               (static_cast<std::uint32_t>(U8Next(position, 3)) << 24);
    }
    std::int8_t I8(std::uint64_t position) const noexcept { return static_cast<std::int8_t>(U8(position)); }
    std::int16_t I16(std::uint64_t position) const noexcept
    {
        return static_cast<std::int16_t>(U16(position));
    }
    std::int32_t I32(std::uint64_t position) const noexcept
    {
        return static_cast<std::int32_t>(U32(position));
    }
    // Whether the byte at the position lies inside the file.
    bool Holds(std::uint64_t position) const noexcept { return position < Bytes.size(); }

    // Fields of the two table heads.
    std::int32_t AnimationCount() const noexcept { return U8(AnimationTable) & 0x3F; }
    std::int32_t PaletteRow() const noexcept { return (U16(AnimationTable) >> 6) & 0x3F; }
    std::int32_t FrameCount() const noexcept { return U16(FrameTable) & 0x1FF; }
    std::int32_t PartLimit() const noexcept { return (U16(FrameTable) >> 9) & 0x3F; }
    bool IsCompact() const noexcept { return (U16(FrameTable) & 0x8000) != 0; }

    // The number of palette sets: the section's bytes after its 4-byte head in sets of K palettes of 32
    // bytes, at least 1 (and 1 when K is 0 or the section ends before its head does).
    std::int32_t CountPaletteSets() const noexcept;

  private:
    std::uint8_t U8Next(std::uint64_t position, std::uint64_t step) const noexcept
    {
        return position < Bytes.size() && step < Bytes.size() - position
                   ? Bytes[static_cast<std::size_t>(position + step)]
                   : std::uint8_t{0};
    }
};

// Where a file's palettes and cells go in video memory (16-bit units and rows): the first palette, the
// others following it in 16-unit runs on the same row, and the top-left corner of the area that plain
// frames' cells are written to.
struct FSpriteFilePlace
{
    std::int32_t PaletteX = 0;
    std::int32_t PaletteY = 0;
    std::int32_t CellAreaX = 0;
    std::int32_t CellAreaY = 0;
};

// The little-endian 16-bit value at the position of a byte-code's bytes; a byte at or past the end reads
// as 0 (so the high byte alone may be missing).
constexpr std::uint16_t ReadScriptU16(FByteSpan bytes, std::uint64_t position) noexcept
{
    const auto at = [&](std::uint64_t p) -> std::uint32_t
    { return p < bytes.size() ? bytes[static_cast<std::size_t>(p)] : 0u; };
    return static_cast<std::uint16_t>(at(position) | (position < bytes.size() ? at(position + 1) << 8 : 0u));
}

// A plain sprite file: at least 20 bytes whose first word is exactly 3, then the section checks.
TResult<FSpriteFile> ParseSpriteFile(FByteSpan bytes);
// base + the 16-bit value at base + 2k + 2 of the buffer (bytes past its end read 0): the start of entry k
// of a table of 16-bit offsets counted from the table's own position.
std::uint32_t ReadTableOffsetU16(FByteSpan buffer, std::uint32_t base, std::uint32_t k) noexcept;
// A sprite file inside a larger container whose first word counts 3 or more sections.
TResult<FSpriteFile> ParseExtendedSpriteFile(FByteSpan bytes);
// The checks of every table, record, cell and placement against the span's size; a copy of the bytes.
TResult<FSpriteFile> ParseSpriteFileSections(FByteSpan bytes);

// The upload of palette set `set` to the place's palette position: 16 colours for each of the set's
// palettes on one row (missing bytes read as 0). A row of video memory holds 1,024 units, so a palette
// count that would make a longer row is cut at 64 palettes.
FVramImage MakeSpritePaletteUpload(const FSpriteFile& file, const FSpriteFilePlace& place, std::int32_t set);

} // namespace Varnoth
