/*
 * Builds byte images of a field program and of a kernel's tables, for whole game discs and for
 * flat fuzz inputs. A writer fills its buffer with the pattern, lays cockpit values over it and
 * takes the test's own writes; packing reads the buffer as it stands, so a test makes its changes
 * before it builds the disc. The fuzz reader and maker share one layout, and the compact row
 * places the tables for both.
 */
#include "tests/support/field/FieldProgramWriter.h"

#include "tests/support/formats/LzssPacker.h"
#include "tests/support/text/FontFixtures.h"

#include <algorithm>
#include <stdexcept>

namespace Varnoth::Test
{

// The largest end among the tables, not the sum of their sizes, so gaps and any order of positions
// are fine.
std::uint64_t FieldProgramBytes(const FFieldDrawingRow& row)
{
    std::uint64_t end = std::max(row.CockpitPieces + CockpitPieceCount * CockpitPieceBytes,
                                 row.CockpitImages + 8 * CockpitImageBytes);
    for (const auto& [position, extent] : FieldProgramTables(row))
        end = std::max(end, position + extent);
    return end;
}

FFieldProgramWriter::FFieldProgramWriter(const FFieldDrawingRow& row, std::optional<std::uint64_t> size)
    : TableRow(row), Program(size.value_or(FieldProgramBytes(row)), 0)
{
    // Whole words only: the last byte of an odd size stays 0. In the compact row the first compass
    // table, at 1160, starts with the word 581.
    for (std::uint64_t at = 0; at + 1 < Program.size(); at += 2)
        StoreU16Le(&Program[at], FieldProgramPatternWord(at));
    // Only entries that fit whole are written, so a program cut short on purpose does not make
    // Put16 throw here. Piece 9 becomes x 9, y 18, image 1, mode 0.
    for (std::size_t k = 0; k < CockpitPieceCount; ++k)
        if (row.CockpitPieces + CockpitPieceBytes * (k + 1) <= Program.size())
            SetCockpitPiece(k, {static_cast<std::int16_t>(k), static_cast<std::int16_t>(2 * k),
                                static_cast<std::uint16_t>(k % 8), 0});
    for (std::size_t k = 0; k < 8; ++k)
        if (row.CockpitImages + CockpitImageBytes * (k + 1) <= Program.size())
            SetCockpitImage(k, {static_cast<std::uint16_t>(16 * k), static_cast<std::uint16_t>(8 * k), 8, 4});
}

void FFieldProgramWriter::Put8(std::uint64_t position, std::uint8_t value)
{
    Program.at(position) = value;
}

void FFieldProgramWriter::Put16(std::uint64_t position, std::int32_t value)
{
    // StoreU16Le writes through a bare pointer, so the bound is checked first. The cast then keeps
    // the low 16 bits: -1 is stored as 0xFFFF.
    if (position + 2 > Program.size())
        throw std::out_of_range("the word lies past the program");
    StoreU16Le(&Program[position], static_cast<std::uint16_t>(value));
}

// A row is 8 bytes, so row 1 of table 2 starts at 1200 in the compact row. The table number is
// checked, but the row only against the program's end: row 9 there would already be table 3's
// first.
void FFieldProgramWriter::SetCompassRow(std::size_t table, std::size_t row, std::array<std::int16_t, 4> words)
{
    for (std::size_t k = 0; k < 4; ++k)
        Put16(TableRow.Compass.at(table) + 8 * row + 2 * k, words[k]);
}

void FFieldProgramWriter::SetCockpitPiece(std::size_t piece, const FCockpitPiece& value)
{
    const std::uint64_t at = TableRow.CockpitPieces + CockpitPieceBytes * piece;
    Put16(at, value.X);
    Put16(at + 2, value.Y);
    Put16(at + 4, value.Image);
    Put16(at + 6, value.Mode);
}

void FFieldProgramWriter::SetCockpitImage(std::size_t image, const FCockpitImage& value)
{
    const std::uint64_t at = TableRow.CockpitImages + CockpitImageBytes * image;
    Put16(at, value.U);
    Put16(at + 2, value.V);
    Put16(at + 4, value.Width);
    Put16(at + 6, value.Height);
}

FBytes FFieldProgramWriter::Packed() const
{
    return PackForDisc(Program);
}

FBytes WriteImageList(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                      const std::vector<std::uint16_t>& texels, std::uint32_t count)
{
    FBytes bytes;
    AppendU32Le(bytes, count);
    // Each offset names the same single image, right after the offsets: 8 for a count of 1, 16 for
    // a count of 3.
    for (std::uint32_t k = 0; k < count; ++k)
        AppendU32Le(bytes, 4 + 4 * count);
    AppendU32Le(bytes, 0x1100);
    AppendU16Le(bytes, 0);
    AppendU16Le(bytes, 0);
    for (const std::int16_t word : {x, y, width, height})
        AppendU16Le(bytes, static_cast<std::uint16_t>(word));
    for (const std::uint16_t texel : texels)
        AppendU16Le(bytes, texel);
    return bytes;
}

FGameDiscBuilder MakeFieldDrawingDisc(const FFieldProgramWriter& program, const FFieldKernelTables& kernel,
                                      std::uint32_t textBytes)
{
    FGameDiscBuilder disc;
    // The executable is replaced before the tables are written, since a later replacement would
    // drop them.
    disc.Executable() = FGameExecutableBuilder(GameLoadAddress, textBytes);
    const FFieldDrawingRow& row = program.Row();
    FBytes palette;
    for (const std::uint16_t colour : kernel.PaletteRow)
        AppendU16Le(palette, colour);
    disc.Executable().Write(row.PaletteRowAddress, palette);
    // A given packed picture goes in unchanged, which lets a test supply bytes the packer would
    // not make; ImageList is then ignored.
    FBytes picture = kernel.PackedPicture ? *kernel.PackedPicture : PackForDisc(kernel.ImageList);
    if (picture.size() > FieldDrawingExtent::PausePicture)
        throw std::invalid_argument("the pause picture does not fit the kernel's 2,048 bytes");
    disc.Executable().Write(row.PausePictureAddress, picture);
    disc.AddIndexedFile(1, row.FieldProgramFile, program.Packed());
    return disc;
}

FFieldDrawingRow CompactDrawingRow(std::uint32_t paletteRowAddress, std::uint32_t pausePictureAddress)
{
    FFieldDrawingRow row;
    row.SystemImagePlacements = 0;
    row.PortraitPlacements = 96;
    row.PortraitFaceFiles = 144;
    row.ParticlePictures = 656;
    row.Compass = {1160, 1176, 1192, 1264, 1336, 1408, 1480, 1504, 1568};
    row.CursorRectangles = 1600;
    row.WaitArrowRectangles = 1640;
    row.PortraitTextureOrigins = 1680;
    row.WindowTextPositions = 1712;
    row.WindowFramePieces = 1728;
    // Eight images of four 16-bit words take 64 bytes, which puts the pieces at 1856.
    row.CockpitImages = 1792;
    row.CockpitPieces = 1856;
    row.PaletteRowAddress = paletteRowAddress;
    row.PausePictureAddress = pausePictureAddress;
    return row;
}

const FFieldDrawingCatalogue& FuzzDrawingCatalogue()
{
    // Built once and kept, so the returned reference stays valid. The 64 bytes between the
    // addresses are the palette row's 32 colours.
    static const FFieldDrawingCatalogue catalogue{{CompactDrawingRow(FuzzKernelAddress, FuzzKernelAddress + 64)}};
    return catalogue;
}

// Takes input of any length: the stated text length is cut to the bytes there are. Ten bytes that
// state 100 give 7 bytes of text and an empty program. Program is a view into the input, which
// must outlive the result.
FFieldDrawingFuzzInput ReadFieldDrawingFuzzInput(FByteSpan input)
{
    FFieldDrawingFuzzInput read;
    if (input.empty())
        return read;
    read.Identity = static_cast<EDiscIdentity>(input[0] % 8);
    const std::uint64_t textBytes = input.size() >= 3 ? LoadU16Le(input.data() + 1) : 0;
    const FByteSpan rest = input.subspan(std::min<std::size_t>(input.size(), 3));
    const std::size_t text = std::min<std::size_t>(rest.size(), textBytes);
    // The text follows a header of zeros, and LoadedLength counts the text alone.
    read.Kernel.Bytes.assign(FBootExecutable::HeaderBytes, 0);
    read.Kernel.Bytes.insert(read.Kernel.Bytes.end(), rest.begin(),
                             rest.begin() + static_cast<std::ptrdiff_t>(text));
    read.Kernel.LoadAddress = FuzzKernelAddress;
    read.Kernel.LoadedLength = static_cast<std::uint32_t>(text);
    read.Program = rest.subspan(text);
    return read;
}

// The length field has 16 bits, so the text must be at most 65,535 bytes for the reader to split
// the input at the same place.
FBytes MakeFieldDrawingFuzzInput(EDiscIdentity identity, const FBytes& kernelText, const FBytes& program)
{
    FBytes input = {static_cast<std::uint8_t>(identity)};
    AppendU16Le(input, static_cast<std::uint16_t>(kernelText.size()));
    input.insert(input.end(), kernelText.begin(), kernelText.end());
    input.insert(input.end(), program.begin(), program.end());
    return input;
}

FBytes FuzzKernelText(const FFieldKernelTables& kernel)
{
    FBytes text;
    for (const std::uint16_t colour : kernel.PaletteRow)
        AppendU16Le(text, colour);
    const FBytes picture = kernel.PackedPicture ? *kernel.PackedPicture : PackForDisc(kernel.ImageList);
    text.insert(text.end(), picture.begin(), picture.end());
    // Zeros fill the picture's space, and a longer picture is cut here, where MakeFieldDrawingDisc
    // throws.
    text.resize(64 + FieldDrawingExtent::PausePicture, 0);
    return text;
}

} // namespace Varnoth::Test
