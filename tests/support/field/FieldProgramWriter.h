#pragma once

// A Field program and a kernel that hold the field's drawing tables where a catalogue row says: the
// program's bytes start as a pattern (the 16-bit word at byte 2k is k + 1, so every table reads back values
// that name where they came from) and take the test's own values over it; the kernel's palette row and
// packed pause picture are written into the executable of a game disc, whose directory 1 holds the program
// packed by the LZSS packer.

#include "core/base/Bytes.h"
#include "core/disc/BootExecutable.h"
#include "core/field/CockpitLayout.h"
#include "core/field/FieldDrawingTables.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth::Test
{

// Text up to 0x80058000: past the kernel's palette row and pause picture.
inline constexpr std::uint32_t FieldKernelTextBytes = 0x48000;

// The least program that holds every table of the row and the cockpit's pieces.
std::uint64_t FieldProgramBytes(const FFieldDrawingRow& row);

// The pattern's word at a byte position (even): position / 2 + 1.
constexpr std::uint16_t FieldProgramPatternWord(std::uint64_t position) noexcept
{
    return static_cast<std::uint16_t>(position / 2 + 1);
}

class FFieldProgramWriter
{
  public:
    // The pattern over `size` bytes (the row's least size unless given), with valid cockpit pieces: piece k
    // names image k % 8, mode 0, and eight images follow at the row's position.
    explicit FFieldProgramWriter(const FFieldDrawingRow& row,
                                 std::optional<std::uint64_t> size = std::nullopt);

    const FFieldDrawingRow& Row() const noexcept { return TableRow; }
    FBytes& Bytes() noexcept { return Program; }
    const FBytes& Bytes() const noexcept { return Program; }

    void Put8(std::uint64_t position, std::uint8_t value);
    void Put16(std::uint64_t position, std::int32_t value); // the low 16 bits

    // One of the compass's four coordinate tables (2 x, 3 z, 4 u, 5 v): row `row`'s four words.
    void SetCompassRow(std::size_t table, std::size_t row, std::array<std::int16_t, 4> words);
    void SetCockpitPiece(std::size_t piece, const FCockpitPiece& value);
    void SetCockpitImage(std::size_t image, const FCockpitImage& value);

    // The program packed in whole groups, as directory 1 holds it.
    FBytes Packed() const;

  private:
    FFieldDrawingRow TableRow;
    FBytes Program;
};

// An image list of one image as the kernel keeps the pause picture: the count, `count` offsets, then the
// image's 0x1100 word, two words, its place and size and its texels.
FBytes WriteImageList(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                      const std::vector<std::uint16_t>& texels, std::uint32_t count = 1);

struct FFieldKernelTables
{
    std::array<std::uint16_t, 32> PaletteRow{};
    FBytes ImageList;                    // unpacked; packed into the 2,048 bytes at the row's address
    std::optional<FBytes> PackedPicture; // the 2,048 bytes' start as given instead
};

// Directory 1 holds the program at the row's file number; the executable (with text up to 0x80058000, or
// `textBytes`) holds the kernel's tables.
FGameDiscBuilder MakeFieldDrawingDisc(const FFieldProgramWriter& program, const FFieldKernelTables& kernel,
                                      std::uint32_t textBytes = FieldKernelTextBytes);

// A compact row: every table of the program packed from offset 0 (the system image placements) to the
// cockpit pieces at 1,856, with the kernel's palette row and pause picture at the given addresses.
FFieldDrawingRow CompactDrawingRow(std::uint32_t paletteRowAddress, std::uint32_t pausePictureAddress);

// The fuzz target's input over a compact row (FuzzDrawingCatalogue's): an identity byte, a 16-bit kernel text
// length and that much kernel text (loaded at FuzzKernelAddress, the palette row at its start and the
// pause picture 64 bytes on), then the unpacked program.
inline constexpr std::uint32_t FuzzKernelAddress = 0x80010000;
const FFieldDrawingCatalogue& FuzzDrawingCatalogue();

struct FFieldDrawingFuzzInput
{
    EDiscIdentity Identity = EDiscIdentity::UsaDisc1;
    FBootExecutable Kernel;
    FByteSpan Program;
};
FFieldDrawingFuzzInput ReadFieldDrawingFuzzInput(FByteSpan input);
FBytes MakeFieldDrawingFuzzInput(EDiscIdentity identity, const FBytes& kernelText, const FBytes& program);

// The kernel text of the fuzz row: a palette row and the packed image list.
FBytes FuzzKernelText(const FFieldKernelTables& kernel);

} // namespace Varnoth::Test
