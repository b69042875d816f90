/*
 * Builds the tables the field's drawing works from, out of three sources: the unpacked Field
 * program, the boot executable's memory and an LZSS-packed picture inside that executable. A
 * catalogue row, chosen by the disc's identity, tells where each table lies.
 * ReadFieldDrawingTables unpacks the program file and hands it to BuildFieldDrawingTables, which
 * checks the row's extents first and only then decodes entries, since the small readers give 0
 * instead of an error past the end. Any step that fails returns its error in place of partly
 * filled tables. MakeFieldDrawingTablesLoader wraps the whole path in a function whose result is
 * the tables behind their interface.
 */
#include "core/field/FieldDrawingTables.h"

#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/GameFile.h"
#include "core/disc/Iso9660.h"
#include "core/formats/Lzss.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// Reads of the program and the kernel's bytes that give 0 outside them: the readers below run only after
// the extents were checked, and the public builders may be handed anything.
std::uint16_t Word(FByteSpan bytes, std::uint64_t offset) noexcept
{
    return ReadU16Le(bytes, offset).value_or(0);
}
// The same bytes taken as two's complement: the word 0xFFF0 reads as -16 here and as 65520 through
// Word.
std::int16_t SignedWord(FByteSpan bytes, std::uint64_t offset) noexcept
{
    return ReadI16Le(bytes, offset).value_or(0);
}
std::uint8_t Byte(FByteSpan bytes, std::uint64_t offset) noexcept
{
    return ReadU8(bytes, offset).value_or(0);
}

// Saturates where a plain cast would wrap: 256 becomes 255, not 0, and -1 becomes 0, not 255.
// BuildCompassPiece needs this because its texture coordinates are stored as signed words but kept
// as bytes.
std::uint8_t ClampToByte(std::int32_t value) noexcept
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// True only if each position and extent that FieldProgramTables lists fits in the program. One
// table out of range is enough to refuse the program, as the readers would otherwise fill that
// table with zeros unnoticed.
bool ProgramHoldsTables(FByteSpan program, const FFieldDrawingRow& row)
{
    for (const auto& [position, extent] : FieldProgramTables(row))
        if (!RangeInside(program.size(), position, extent))
            return false;
    return true;
}

// The output array's size sets how many rectangles are read, so the table's extent has to cover 8
// * N bytes. An entry is four signed words: rectangle 3 starts 24 bytes after the table's start.
template <std::size_t N>
void ReadRectangles(FByteSpan program, std::uint64_t at, std::array<FTableRectangle, N>& out)
{
    for (std::size_t k = 0; k < N; ++k)
    {
        const std::uint64_t entry = at + 8 * k;
        out[k] = {SignedWord(program, entry), SignedWord(program, entry + 2), SignedWord(program, entry + 4),
                  SignedWord(program, entry + 6)};
    }
}

// Turns a 24-byte entry into four corners and four texture points. The first two words are half
// sizes and the next two the centre, all scaled by 16: the words 8, 4, 2, -1 give x from (2 - 8) *
// 16 = -96 to (2 + 8) * 16 = 160 and y from -80 to 48. The corners go low x before high x, the low
// y pair first.
FParticlePicture ReadParticlePicture(FByteSpan program, std::uint64_t at)
{
    const std::int32_t a = SignedWord(program, at);
    const std::int32_t b = SignedWord(program, at + 2);
    const std::int32_t c = SignedWord(program, at + 4);
    const std::int32_t d = SignedWord(program, at + 6);
    FParticlePicture picture;
    picture.Corners = {{{(c - a) * 16, (d - b) * 16},
                        {(c + a) * 16, (d - b) * 16},
                        {(c - a) * 16, (d + b) * 16},
                        {(c + a) * 16, (d + b) * 16}}};
    // The texture points follow the four size words as pairs of words, the last pair at bytes 20
    // and 22. The second coordinate is moved by 64 from its stored value.
    for (std::size_t k = 0; k < 4; ++k)
        picture.TexturePoints[k] = {Word(program, at + 8 + 4 * k), Word(program, at + 10 + 4 * k) + 64};
    return picture;
}

// Masks position words down to what a texture page can start at. 0x3C0 keeps bits 6-9, a multiple
// of 64 up to 960, so 0x2D5 becomes 0x2C0. Bit 0 of byte 7 is bit 8 of the little-endian word at
// byte 6, which makes the other coordinate 0 or 256.
FCompassTextureRecord ReadCompassTexture(FByteSpan program, std::uint64_t at)
{
    return {Word(program, at), static_cast<std::uint16_t>(Word(program, at + 4) & 0x3C0),
            static_cast<std::uint16_t>((Byte(program, at + 7) & 1) << 8), Word(program, at + 8),
            Word(program, at + 10)};
}

} // namespace

// Pairs each table's offset in the Field program with its length in bytes, for the bounds check.
// The array's size is fixed at 18, nine named tables and then the compass's, so a table added to
// the row must also be added here and the size raised, or it is read without having been checked.
std::array<std::pair<std::uint64_t, std::uint64_t>, 18> FieldProgramTables(const FFieldDrawingRow& row)
{
    namespace E = FieldDrawingExtent;
    std::array<std::pair<std::uint64_t, std::uint64_t>, 18> tables = {{
        {row.SystemImagePlacements, E::SystemImagePlacements},
        {row.WindowFramePieces, E::WindowFramePieces},
        {row.CursorRectangles, E::CursorRectangles},
        {row.WaitArrowRectangles, E::WaitArrowRectangles},
        {row.PortraitTextureOrigins, E::PortraitTextureOrigins},
        {row.WindowTextPositions, E::WindowTextPositions},
        {row.PortraitFaceFiles, E::PortraitFaceFiles},
        {row.PortraitPlacements, E::PortraitPlacements},
        {row.ParticlePictures, E::ParticlePictures},
    }};
    // The compass tables take the entries from 9 on, right after the named ones; a tenth named
    // table would move this start.
    for (std::size_t k = 0; k < row.Compass.size(); ++k)
        tables[9 + k] = {row.Compass[k], E::Compass[k]};
    return tables;
}

// Gives null for a release without a row; both callers in this file turn that into an error.
const FFieldDrawingRow* FFieldDrawingCatalogue::Find(EDiscIdentity identity) const noexcept
{
    return FindReleaseRow(Rows, identity);
}

const FFieldDrawingCatalogue& BuiltInFieldDrawingCatalogue()
{
    // Built once, on the first call, and kept until the program ends, so references and row
    // pointers taken from it stay valid.
    static const FFieldDrawingCatalogue catalogue = []
    {
        FFieldDrawingRow row;
        row.FieldProgramFile = 14;
        row.SystemImagePlacements = 0x3E154;
        row.WindowFramePieces = 0x3E3AC;
        row.CursorRectangles = 0x3E3EC;
        row.WaitArrowRectangles = 0x3E414;
        row.PortraitTextureOrigins = 0x3E444;
        row.WindowTextPositions = 0x3E464;
        row.PortraitFaceFiles = 0x3E6F0;
        row.PortraitPlacements = 0x3EFF4;
        row.ParticlePictures = 0x3F78C;
        // An address in the executable's memory, looked up through its Contains and View, as is
        // PausePictureAddress. The small values around them are byte offsets into the unpacked
        // Field program, and the two kinds can't be exchanged.
        row.PaletteRowAddress = 0x80050190;
        row.Compass = {0x3E134, 0x3E144, 0x3E1F0, 0x3E238, 0x3E280, 0x3E2C8, 0x3E310, 0x3E340, 0x3E380};
        row.PausePictureAddress = 0x8004FBD8;
        row.CockpitPieces = 0x3F420;
        row.CockpitImages = 0x3F078;
        FFieldDrawingCatalogue built;
        built.Rows = RowsForBothUsaDiscs(row);
        return built;
    }();
    return catalogue;
}

// The groups lie one after another in Marks, so a group starts at the sum of the sizes before it:
// with sizes 3 and 5, group 1 is marks 3 to 7. A group past the last gives an empty span. The span
// points into this layout and must not outlive it.
std::span<const FCompassMark> FCompassLayout::MarkGroup(std::size_t group) const noexcept
{
    if (group >= MarkGroupSizes.size())
        return {};
    std::size_t first = 0;
    for (std::size_t g = 0; g < group; ++g)
        first += MarkGroupSizes[g];
    return std::span<const FCompassMark>(Marks).subspan(first, MarkGroupSizes[group]);
}

std::optional<std::pair<std::int32_t, std::int32_t>>
FFieldDrawingTables::FaceFilesOfPortrait(std::int32_t portrait) const
{
    if (portrait < 0)
        return std::nullopt;
    // A portrait owns two neighbouring bytes, and testing the second one covers both. Portrait 3
    // uses bytes 6 and 7; if they hold 5 and 6, the files are 75 and 76.
    const std::uint64_t second = 2 * static_cast<std::uint64_t>(portrait) + 1;
    if (second >= PortraitFaceFiles.size())
        return std::nullopt;
    return std::pair<std::int32_t, std::int32_t>{PortraitFaceFiles[second - 1] + 70,
                                                 PortraitFaceFiles[second] + 70};
}

// Combines two independent rows: xRow picks the x and u words, zRow the z and v words, each row
// being four words in 8 bytes. Nothing is range-checked here; a row outside the program reads as
// zeros.
FCompassPiece BuildCompassPiece(FByteSpan program, const FFieldDrawingRow& row, std::size_t xRow,
                                std::size_t zRow)
{
    const std::uint64_t x = row.Compass[2] + 8 * static_cast<std::uint64_t>(xRow);
    const std::uint64_t z = row.Compass[3] + 8 * static_cast<std::uint64_t>(zRow);
    const std::uint64_t u = row.Compass[4] + 8 * static_cast<std::uint64_t>(xRow);
    const std::uint64_t v = row.Compass[5] + 8 * static_cast<std::uint64_t>(zRow);
    FCompassPiece piece;
    for (std::uint64_t k = 0; k < 4; ++k)
    {
        piece.Points[k] = {SignedWord(program, x + 2 * k), SignedWord(program, z + 2 * k)};
        piece.TexturePoints[k] = {ClampToByte(SignedWord(program, u + 2 * k)),
                                  ClampToByte(SignedWord(program, v + 2 * k))};
    }
    return piece;
}

FCompassLayout BuildCompassLayout(FByteSpan program, const FFieldDrawingRow& row)
{
    FCompassLayout layout;
    // The ground is a 4 by 4 grid made from rows 0-3 of both axes. The z row is the outer index:
    // piece 6 is z row 1 and x row 2. Rows 4-7 then serve the markers and row 8 the needle, so
    // each of the four corner tables holds nine rows.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t k = 0; k < 4; ++k)
            layout.Ground[4 * i + k] = BuildCompassPiece(program, row, k, i);
    for (std::size_t j = 0; j < 4; ++j)
    {
        layout.Markers[j] = BuildCompassPiece(program, row, 4 + j, 4 + j);
        layout.MarkerOffsets[j] = {SignedWord(program, row.Compass[1] + 4 * j),
                                   SignedWord(program, row.Compass[1] + 4 * j + 2)};
    }
    layout.Needle = BuildCompassPiece(program, row, 8, 8);
    for (std::size_t r = 0; r < 2; ++r)
        layout.TextureRecords[r] = ReadCompassTexture(program, row.Compass[6] + 12 * r);
    for (std::size_t k = 0; k < layout.PaletteRowMasks.size(); ++k)
        layout.PaletteRowMasks[k] = Word(program, row.Compass[0] + 2 * k);
    for (std::uint64_t j = 0; j < layout.Marks.size(); ++j)
    {
        // The stored byte is raised by 192 and held at 255: 0 gives 192 and 10 gives 202 through
        // the wrap of the cast, while 64 and above would pass 255 and are cut there.
        const std::uint8_t b = Byte(program, row.Compass[8] + 2 * j + 1);
        layout.Marks[j] = {SignedWord(program, row.Compass[7] + 4 * j),
                           SignedWord(program, row.Compass[7] + 4 * j + 2),
                           Byte(program, row.Compass[8] + 2 * j),
                           b < 64 ? static_cast<std::uint8_t>(b - 64) : std::uint8_t{255}};
    }
    return layout;
}

// Decodes the first image of a list laid out as a count, that many 32-bit words, and then the
// image with its 16-byte header. Errors are returned for a list that is too short or has another
// leading word than 0x1100.
TResult<FPausePicture> ReadPausePicture(FByteSpan imageList)
{
    const std::optional<std::uint32_t> count = ReadU32Le(imageList, 0);
    if (!count)
        return FError("an image list is cut short");
    // Widened to 64 bits before multiplying, so a huge count can't wrap to a small offset and pass
    // the size test. With a count of 1 the image starts at byte 8 and its texels at byte 24.
    const std::uint64_t image = 4 + 4 * static_cast<std::uint64_t>(*count);
    const std::uint64_t texels = image + 16;
    // The size test must stay first: it guarantees the whole header, which the unchecked loads
    // here and below rely on.
    if (imageList.size() < texels || LoadU32Le(imageList.data() + image) != 0x1100)
        return FError("an image list does not start with an image");
    FPausePicture picture;
    picture.X = LoadI16Le(imageList.data() + image + 8);
    picture.Y = LoadI16Le(imageList.data() + image + 10);
    const std::int16_t width = LoadI16Le(imageList.data() + image + 12);
    const std::int16_t height = LoadI16Le(imageList.data() + image + 14);
    // The sizes are signed: the bound is taken as the words give it (two negative sizes ask for texels),
    // and a size below 1 then empties the picture.
    const std::int64_t wanted = static_cast<std::int64_t>(texels) + 2 * std::int64_t{width} * height;
    if (static_cast<std::int64_t>(imageList.size()) < wanted)
        return FError("an image list's pixels are cut short");
    // An empty picture is a success and still carries its X and Y. The return also has to come
    // before the sizes are cast to unsigned, where a negative one would ask for an enormous
    // buffer.
    if (width < 1 || height < 1)
        return picture;
    picture.Width = width;
    picture.Height = height;
    const std::uint64_t texelCount = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    picture.Texels.resize(texelCount);
    for (std::uint64_t k = 0; k < texelCount; ++k)
        picture.Texels[k] = LoadU16Le(imageList.data() + texels + 2 * k);
    return picture;
}

TResult<FFieldDrawingTables> ReadFieldDrawingTables(const FIso9660& disc, const FDiscFileIndex& index,
                                                    const FBootExecutable& executable, EDiscIdentity identity,
                                                    const FFieldDrawingCatalogue& catalogue)
{
    const FFieldDrawingRow* row = catalogue.Find(identity);
    if (row == nullptr)
        return FError("no field drawing tables are known for this release");
    // The row is needed this early only for its file number. BuildFieldDrawingTables looks it up
    // again, so that it can also be called with a program unpacked elsewhere.
    TResult<FBytes> unpacked = ReadPackedProgram(disc, index, row->FieldProgramFile, FieldProgramMissing);
    if (unpacked.HasError())
        return std::move(unpacked).Error();
    return BuildFieldDrawingTables(*unpacked, executable, identity, catalogue);
}

TResult<FFieldDrawingTables> BuildFieldDrawingTables(FByteSpan program, const FBootExecutable& executable,
                                                     EDiscIdentity identity,
                                                     const FFieldDrawingCatalogue& catalogue)
{
    const FFieldDrawingRow* row = catalogue.Find(identity);
    if (row == nullptr)
        return FError("no field drawing tables are known for this release");
    // Everything decoded below with Word, SignedWord and Byte depends on this check, because those
    // readers can't report a short input. The copy of PortraitFaceFiles has no bounds check of its
    // own at all.
    if (!ProgramHoldsTables(program, *row) ||
        !executable.Contains(row->PaletteRowAddress, FieldDrawingExtent::PaletteRow) ||
        !executable.Contains(row->PausePictureAddress, FieldDrawingExtent::PausePicture))
        return FError("the Field program or the kernel is too short to hold the field's drawing tables");

    FFieldDrawingTables tables;
    for (std::size_t k = 0; k < tables.SystemImagePlacements.size(); ++k)
    {
        const std::uint64_t at = row->SystemImagePlacements + 12 * k;
        tables.SystemImagePlacements[k] = {SignedWord(program, at),     SignedWord(program, at + 2),
                                           SignedWord(program, at + 4), SignedWord(program, at + 6),
                                           SignedWord(program, at + 8), SignedWord(program, at + 10)};
    }
    for (std::size_t k = 0; k < tables.WindowTextPositions.size(); ++k)
        tables.WindowTextPositions[k] = {SignedWord(program, row->WindowTextPositions + 4 * k),
                                         SignedWord(program, row->WindowTextPositions + 4 * k + 2)};
    ReadRectangles(program, row->WindowFramePieces, tables.WindowFramePieces);
    ReadRectangles(program, row->CursorRectangles, tables.CursorRectangles);
    ReadRectangles(program, row->WaitArrowRectangles, tables.WaitArrowRectangles);
    // Entries are 4 bytes apart, and only bytes 0 and 2 are used, the low bytes of two
    // little-endian words.
    for (std::size_t k = 0; k < tables.PortraitTextureOrigins.size(); ++k)
        tables.PortraitTextureOrigins[k] = {Byte(program, row->PortraitTextureOrigins + 4 * k),
                                            Byte(program, row->PortraitTextureOrigins + 4 * k + 2)};
    for (std::size_t k = 0; k < tables.PortraitPlacements.size(); ++k)
    {
        const std::uint64_t at = row->PortraitPlacements + 8 * k;
        // The program stores just four words per portrait, 8 bytes against the 12 of a system
        // image placement; the last two values are the same for all portraits and are filled in
        // here.
        tables.PortraitPlacements[k] = {SignedWord(program, at),
                                        SignedWord(program, at + 2),
                                        SignedWord(program, at + 4),
                                        SignedWord(program, at + 6),
                                        256,
                                        1};
    }
    std::copy_n(program.begin() + static_cast<std::ptrdiff_t>(row->PortraitFaceFiles),
                tables.PortraitFaceFiles.size(), tables.PortraitFaceFiles.begin());
    const FByteSpan paletteRow = executable.View(row->PaletteRowAddress, FieldDrawingExtent::PaletteRow);
    for (std::size_t k = 0; k < tables.PaletteRow.size(); ++k)
        tables.PaletteRow[k] = Word(paletteRow, 2 * k);
    for (std::size_t k = 0; k < tables.ParticlePictures.size(); ++k)
        tables.ParticlePictures[k] = ReadParticlePicture(program, row->ParticlePictures + 24 * k);
    tables.CompassLayout = BuildCompassLayout(program, *row);

    // The picture is stored packed, so its list can only be checked after unpacking.
    // ReadPausePicture copies the texels out, which lets this buffer go when the function returns.
    TResult<FBytes> imageList =
        DecompressLzss(executable.View(row->PausePictureAddress, FieldDrawingExtent::PausePicture));
    if (imageList.HasError())
        return std::move(imageList).Error();
    TResult<FPausePicture> pause = ReadPausePicture(*imageList);
    if (pause.HasError())
        return MakeError("the pause's picture: ", pause.Error());
    tables.PausePicture = std::move(pause).Value();

    TResult<FCockpitLayout> cockpit = ReadCockpitInstrumentLayout(program, identity, catalogue);
    if (cockpit.HasError())
        return std::move(cockpit).Error();
    tables.CockpitLayout = std::move(cockpit).Value();
    return tables;
}

std::function<TResult<std::unique_ptr<IFieldDrawingTables>>(const FIso9660&, const FDiscFileIndex&,
                                                            const FBootExecutable&, EDiscIdentity)>
MakeFieldDrawingTablesLoader(const FFieldDrawingCatalogue& catalogue)
{
    // The catalogue is captured by reference: it must outlive the returned function. The built-in
    // one does; a temporary passed to MakeFieldDrawingTablesLoader would not.
    return [&catalogue](const FIso9660& disc, const FDiscFileIndex& index, const FBootExecutable& executable,
                        EDiscIdentity identity) -> TResult<std::unique_ptr<IFieldDrawingTables>>
    {
        TResult<FFieldDrawingTables> tables =
            ReadFieldDrawingTables(disc, index, executable, identity, catalogue);
        if (tables.HasError())
            return std::move(tables).Error();
        return std::unique_ptr<IFieldDrawingTables>(
            std::make_unique<FFieldDrawingTables>(std::move(tables).Value()));
    };
}

} // namespace Varnoth
