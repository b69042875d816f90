#pragma once

// The field's screen furniture as the console's Field program and kernel lay it out: system image
// placements, the message windows' pictures, face portraits, a palette row, particle pictures, the compass
// instrument, the pause picture and the cockpit instruments. ReadFieldDrawingTables reads them once per
// console context at the release's fixed positions, which one catalogue row gives; the field drawing
// takes a copy for every field.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/DiscIdentity.h"
#include "core/field/CockpitLayout.h"
#include "core/kernel/ConsoleServices.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
struct FBootExecutable;

// Where one release keeps the tables: byte positions in the unpacked Field program, console addresses in
// the kernel, and the cockpit layout's two positions in the program.
struct FFieldDrawingRow
{
    EDiscIdentity Release = EDiscIdentity::UsaDisc1;
    std::int32_t FieldProgramFile = 14; // of directory 1
    std::uint64_t SystemImagePlacements = 0;
    std::uint64_t WindowFramePieces = 0;
    std::uint64_t CursorRectangles = 0;
    std::uint64_t WaitArrowRectangles = 0;
    std::uint64_t PortraitTextureOrigins = 0;
    std::uint64_t WindowTextPositions = 0;
    std::uint64_t PortraitFaceFiles = 0;
    std::uint64_t PortraitPlacements = 0;
    std::uint64_t ParticlePictures = 0;
    std::uint32_t PaletteRowAddress = 0; // kernel
    // The compass: palette-row masks, marker offsets, x, z, u and v rows, texture records, mark words and
    // mark bytes, in that order.
    std::array<std::uint64_t, 9> Compass{};
    std::uint32_t PausePictureAddress = 0; // kernel
    std::uint64_t CockpitPieces = 0;
    std::uint64_t CockpitImages = 0;

    friend bool operator==(const FFieldDrawingRow&, const FFieldDrawingRow&) = default;
};

struct FFieldDrawingCatalogue
{
    std::vector<FFieldDrawingRow> Rows;

    // The row of the release that the identity folds onto (the undubbed discs onto the USA ones), or null.
    const FFieldDrawingRow* Find(EDiscIdentity identity) const noexcept;
};

// The rows of the two USA discs, which hold the same values.
const FFieldDrawingCatalogue& BuiltInFieldDrawingCatalogue();

// How many bytes each table takes at its position.
namespace FieldDrawingExtent
{
inline constexpr std::uint64_t SystemImagePlacements = 8 * 12;
inline constexpr std::uint64_t WindowFramePieces = 8 * 8;
inline constexpr std::uint64_t CursorRectangles = 5 * 8;
inline constexpr std::uint64_t WaitArrowRectangles = 5 * 8;
inline constexpr std::uint64_t PortraitTextureOrigins = 7 * 4 + 3; // a byte at 4k and one at 4k + 2
inline constexpr std::uint64_t WindowTextPositions = 8 * 2;
inline constexpr std::uint64_t PortraitFaceFiles = 512;
inline constexpr std::uint64_t PortraitPlacements = 6 * 8;
inline constexpr std::uint64_t ParticlePictures = 21 * 24;
inline constexpr std::uint64_t PaletteRow = 64;
// Masks, marker offsets, four rows of nine 8-byte rows, two 12-byte texture records, 16 word pairs and
// 16 byte pairs.
inline constexpr std::array<std::uint64_t, 9> Compass = {16, 16, 72, 72, 72, 72, 24, 64, 32};
inline constexpr std::uint64_t PausePicture = 2048;
} // namespace FieldDrawingExtent

// Every table of the program that the row places, as (position, extent): the nine of the drawing, then
// the compass's nine.
std::array<std::pair<std::uint64_t, std::uint64_t>, 18> FieldProgramTables(const FFieldDrawingRow& row);

struct FSystemImagePlacement
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t ClutX = 0;
    std::int16_t ClutY = 0;
    std::int16_t ClutWidth = 0;
    std::int16_t ClutHeight = 0;

    friend bool operator==(const FSystemImagePlacement&, const FSystemImagePlacement&) = default;
};

struct FTableRectangle
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;

    friend bool operator==(const FTableRectangle&, const FTableRectangle&) = default;
};

struct FTextureOrigin
{
    std::uint8_t U = 0;
    std::uint8_t V = 0;

    friend bool operator==(const FTextureOrigin&, const FTextureOrigin&) = default;
};

// A particle picture: a quad's corners in 1/16 units and the texture point of each.
struct FParticlePicture
{
    std::array<std::array<std::int32_t, 2>, 4> Corners{};
    std::array<std::array<std::int32_t, 2>, 4> TexturePoints{}; // v 64 rows below the source's

    friend bool operator==(const FParticlePicture&, const FParticlePicture&) = default;
};

// A piece of the compass: four ground points (x, z) and their texture points, each clamped to a byte.
struct FCompassPiece
{
    std::array<std::array<std::int16_t, 2>, 4> Points{};
    std::array<std::array<std::uint8_t, 2>, 4> TexturePoints{};

    friend bool operator==(const FCompassPiece&, const FCompassPiece&) = default;
};

// Texel depth word (non-zero for 8-bit texels), texture page x and y, CLUT x and y.
struct FCompassTextureRecord
{
    std::uint16_t Depth = 0;
    std::uint16_t PageX = 0;
    std::uint16_t PageY = 0;
    std::uint16_t ClutX = 0;
    std::uint16_t ClutY = 0;

    friend bool operator==(const FCompassTextureRecord&, const FCompassTextureRecord&) = default;
};

// One corner of the dial's marks: a ground point and its texture point; V is 255 where the source byte was
// 64 or more.
struct FCompassMark
{
    std::int16_t X = 0;
    std::int16_t Z = 0;
    std::uint8_t U = 0;
    std::uint8_t V = 0;

    friend bool operator==(const FCompassMark&, const FCompassMark&) = default;
};

struct FCompassLayout
{
    // Ground pieces (x row k, z row i), by z row first.
    std::array<FCompassPiece, 16> Ground{};
    // The pieces (4, 4) to (7, 7), each with the offset pair (x, z) that places its marker.
    std::array<FCompassPiece, 4> Markers{};
    std::array<std::array<std::int16_t, 2>, 4> MarkerOffsets{};
    FCompassPiece Needle; // the piece (8, 8)
    std::array<FCompassTextureRecord, 2> TextureRecords{};
    std::array<std::uint16_t, 8> PaletteRowMasks{};
    // Sixteen marks kept in groups of 1, 3, 4, 4 and 4.
    std::array<FCompassMark, 16> Marks{};
    static constexpr std::array<std::size_t, 5> MarkGroupSizes = {1, 3, 4, 4, 4};
    FCompassTextureRecord MarkTexture = {0, 640, 256, 256, 242};

    std::span<const FCompassMark> MarkGroup(std::size_t group) const noexcept;

    friend bool operator==(const FCompassLayout&, const FCompassLayout&) = default;
};

// The first image of the kernel's image list: its place, size and 16-bit texels.
struct FPausePicture
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    std::vector<std::uint16_t> Texels;

    friend bool operator==(const FPausePicture&, const FPausePicture&) = default;
};

class FFieldDrawingTables final : public IFieldDrawingTables
{
  public:
    std::array<FSystemImagePlacement, 8> SystemImagePlacements{};
    std::array<std::array<std::int16_t, 2>, 4> WindowTextPositions{};
    std::array<FTableRectangle, 8> WindowFramePieces{};
    std::array<FTableRectangle, 5> CursorRectangles{};
    std::array<FTableRectangle, 5> WaitArrowRectangles{};
    std::array<FTextureOrigin, 8> PortraitTextureOrigins{};
    std::array<FSystemImagePlacement, 6> PortraitPlacements{};
    std::array<std::uint8_t, 512> PortraitFaceFiles{};
    std::array<std::uint16_t, 32> PaletteRow{};
    std::array<FParticlePicture, 21> ParticlePictures{};
    FCompassLayout CompassLayout;
    FPausePicture PausePicture;
    std::optional<FCockpitLayout> CockpitLayout;

    // The two face files of portrait n: bytes 2n and 2n + 1 of the table, each plus 70; none when 2n + 1
    // lies outside it.
    std::optional<std::pair<std::int32_t, std::int32_t>> FaceFilesOfPortrait(std::int32_t portrait) const;
};

// The compass as the program's coordinate tables give it; the row's tables must lie inside the program.
FCompassLayout BuildCompassLayout(FByteSpan program, const FFieldDrawingRow& row);
FCompassPiece BuildCompassPiece(FByteSpan program, const FFieldDrawingRow& row, std::size_t xRow,
                                std::size_t zRow);

// The first image of an unpacked image list.
TResult<FPausePicture> ReadPausePicture(FByteSpan imageList);

TResult<FFieldDrawingTables>
ReadFieldDrawingTables(const FIso9660& disc, const FDiscFileIndex& index, const FBootExecutable& executable,
                       EDiscIdentity identity,
                       const FFieldDrawingCatalogue& catalogue = BuiltInFieldDrawingCatalogue());

// The tables from the unpacked Field program and the kernel, without the disc: what ReadFieldDrawingTables
// does once it has read the program.
TResult<FFieldDrawingTables>
BuildFieldDrawingTables(FByteSpan program, const FBootExecutable& executable, EDiscIdentity identity,
                        const FFieldDrawingCatalogue& catalogue = BuiltInFieldDrawingCatalogue());

// The console context's loader of the drawing tables over the catalogue (which must outlive it).
std::function<TResult<std::unique_ptr<IFieldDrawingTables>>(const FIso9660&, const FDiscFileIndex&,
                                                            const FBootExecutable&, EDiscIdentity)>
MakeFieldDrawingTablesLoader(const FFieldDrawingCatalogue& catalogue = BuiltInFieldDrawingCatalogue());

} // namespace Varnoth
