#pragma once

// The console's TIM pictures and the containers the game keeps them in. A TIM is a magic word 0x10, a
// flags word (pixel mode in bits 0-1, a colour lookup table (CLUT) when bit 3 is set), then the CLUT block
// and the picture block, each a length word, the video-memory rectangle and its 16-bit units. TIM archives
// are a count and offsets; some files hold TIMs back to back; image lists are the game's own rectangles.
// Every reader turns what it finds into FVramImage records that the video memory uploads.
//
// All are pure functions of the bytes they are given: units and palettes are copied out, the source bytes
// are never kept.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Varnoth
{

// How the units of a rectangle are read as pixels.
inline constexpr std::uint8_t PixelKindIndex4 = 0; // four 4-bit palette indices a unit, low nibble first
inline constexpr std::uint8_t PixelKindIndex8 = 1; // two 8-bit palette indices a unit, low byte first
inline constexpr std::uint8_t PixelKindDirect = 2; // one 15-bit colour and the mask bit a unit

struct FPaletteView
{
    std::uint8_t PixelKind = PixelKindIndex4;
    // The colours, shared by every copy of the picture; null when the TIM had no CLUT.
    std::shared_ptr<const std::vector<std::uint16_t>> Palette;
};

// One rectangle of 16-bit units destined for video memory.
struct FVramImage
{
    std::uint16_t X = 0; // left edge in 16-bit units
    std::uint16_t Y = 0; // top row
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    std::vector<std::uint16_t> Units; // row by row
    bool MarkEdges = false;           // asks the upload to flag the border texels
    std::optional<FPaletteView> PaletteView;
    std::uint8_t Tag = 0; // source tag for the upload; 0 is the video memory's default
};

struct FTimImage
{
    std::uint8_t PixelMode = 4; // 4, 8, 16 or 24 bits a pixel
    std::optional<FVramImage> Clut;
    FVramImage Picture;
    std::uint64_t Length = 0; // bytes from the TIM's start to the end of its picture block

    // The palette index of pixel x of row y of a 4- or 8-bit picture; 0 outside the picture's units.
    std::uint8_t GetIndex(std::uint32_t x, std::uint32_t y) const;
};

// One block (CLUT or picture) at `offset`. Its length word is handed back through `length` as soon as it
// has been read, also when the block is then refused.
TResult<FVramImage> ReadTimBlock(FByteSpan bytes, std::uint64_t offset, std::uint32_t& length);

// The TIM at the start of the bytes, which may run on past it.
TResult<FTimImage> ReadTimImage(FByteSpan bytes);

// A TIM archive: a count, then as many offsets (their two low bits cleared) to TIMs. The records are every
// TIM's CLUT (when present) and picture, taken from the last TIM to the first.
TResult<std::vector<FVramImage>> ReadTimArchive(FByteSpan bytes);

// TIMs stored back to back, in file order, up to the first word that is not a TIM's magic.
TResult<std::vector<FVramImage>> ReadTimSequence(FByteSpan bytes);

// The TIMs found by scanning arbitrary data at every multiple of 4 for a plausible TIM header; never fails.
std::vector<FTimImage> FindTimImages(FByteSpan bytes);

// An image list: a count, a table that is skipped, then blocks of a tag (0x1100 or 0x1101), a base and an
// offset position, a size and the units. Another tag ends the list.
TResult<std::vector<FVramImage>> ReadImageList(FByteSpan bytes);

// The most bytes of units that one TIM archive may hand out in all (32 times the console's video memory):
// offsets may repeat, and each repeat would copy its TIM again.
inline constexpr std::uint64_t MaxTimArchiveUnitBytes = std::uint64_t{32} << 20;

} // namespace Varnoth
