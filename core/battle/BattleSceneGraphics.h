#pragma once

// A battle scene's graphics: file 2N + 3 of disc directory 13, read as exact bytes. It holds the sprites
// and models of the scene's enemies and the image sets their textures come from (little-endian):
//   0      entry count n (0-255)
//   1      the first VRAM column, in units of 64 texels, less 5
//   2-3    not read
//   4-7    the kept-data end: where the data kept with the entries ends
//   8      n entries of 12 bytes
//   then   sprite data, motion and model packs, image sets, found by offset
//
// Entry (12 bytes):
//   0-3    data offset: the entry's sprite data, or a model entry's motion pack (it runs to the kept-data
//          end); 7 or less: none
//   4-7    image set offset: the entry's image set, or a model entry's model pack (it runs to the file's
//          end); 7 or less: none, or for a model entry the index of an earlier entry whose model it shares
//   8      model flag: nonzero for a 3D model, zero for a sprite
//   9-10   not read
//   11     the palette byte of the entry's sprites

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

// One 12-byte entry, as the file holds it.
struct FBattleSceneGraphicsEntry
{
    static constexpr std::size_t Bytes = 12;
    // Offsets of 7 or less name nothing.
    static constexpr std::uint32_t NoOffset = 7;

    std::array<std::uint8_t, Bytes> Record{};

    std::uint32_t DataOffset() const noexcept { return LoadU32Le(Record.data()); }
    std::uint32_t ImageSetOffset() const noexcept { return LoadU32Le(Record.data() + 4); }
    std::uint8_t ModelFlag() const noexcept { return Record[8]; }
    std::uint8_t PaletteByte() const noexcept { return Record[11]; }

    friend bool operator==(const FBattleSceneGraphicsEntry&, const FBattleSceneGraphicsEntry&) = default;
};

struct FBattleSceneGraphics
{
    static constexpr std::size_t HeaderBytes = 8;

    FBytes Bytes;                  // the whole file
    std::uint32_t KeptDataEnd = 0; // the word at byte 4
    std::vector<FBattleSceneGraphicsEntry> Entries;

    // Byte 1 of the file.
    std::uint8_t FirstColumnByte() const noexcept { return Bytes.size() > 1 ? Bytes[1] : std::uint8_t{0}; }

    friend bool operator==(const FBattleSceneGraphics&, const FBattleSceneGraphics&) = default;
};

// The checks of a scene's graphics file, which the result takes over: the header and the entries lie
// inside the file, the kept data lies between the entries and the file's end, every data offset that
// names something lies inside the kept data and every image set offset inside the file.
TResult<FBattleSceneGraphics> ParseBattleSceneGraphics(FBytes file);

// Scene N's graphics (directory 13, file 2N + 3) as its exact bytes, checked; "the disc lacks scene N's
// graphics" for a negative N or a file the index does not hold.
TResult<FBattleSceneGraphics> ReadBattleSceneGraphics(const FIso9660& disc, const FDiscFileIndex& index,
                                                      std::int32_t scene);

// The scenes the disc holds, in order: N for each file 2N + 3 of directory 13 that holds something, up to
// the first number the index has no record for or whose record lies in another directory.
std::vector<std::uint16_t> ListBattleScenes(const FDiscFileIndex& index);

} // namespace Varnoth
