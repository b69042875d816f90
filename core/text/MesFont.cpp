/*
 * Builds the message font out of a packed font file, the name tables and data in the boot
 * executable, then answers glyph and width lookups from it. Loading unpacks the two disc files and
 * passes them on to be parsed; width tables, the player's font sheet, name tables and palettes are
 * added to the parsed font in that order. The order matters, because the width tables are located
 * by the first code that parsing reads, and the sheet changes a font whose mode is already
 * settled. Lookups share the split between header bytes and glyph data: a code becomes a
 * range-checked offset into the glyph data, and a code without a glyph gives none or blank rows.
 */
#include "core/text/MesFont.h"

#include "core/base/Checksums.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/GameFile.h"
#include "core/disc/Iso9660.h"
#include "core/text/MesFontSheet.h"
#include "core/text/MessageOverrides.h"

#include <algorithm>
#include <limits>
#include <string>

namespace Varnoth
{

namespace
{

// In bytes: the last header field is the 16-bit value at offset 12, so a file of 14 bytes covers
// all the fixed reads in Parse.
constexpr std::size_t FontHeaderFields = 14;
constexpr std::int32_t FontFile = 6;
constexpr std::int32_t NameTablesFile = 7;

// The span must hold at least 22 bytes; nothing is checked here, so callers do the range check
// first.
FGlyphRows RowsOfBitmap(FByteSpan bytes) noexcept
{
    FGlyphRows rows{};
    for (std::size_t r = 0; r < GlyphRowCount; ++r)
        rows[r] = LoadU16Be(bytes.data() + 2 * r);
    return rows;
}

// Writes 22 bytes without a check. The mask keeps columns 0 to 11 and clears the four unused bits,
// so 0xFFFF is stored as FF F0.
void StoreRows(std::uint8_t* bytes, const FGlyphRows& rows) noexcept
{
    for (std::size_t r = 0; r < GlyphRowCount; ++r)
        StoreU16Be(bytes + 2 * r, static_cast<std::uint16_t>(rows[r] & 0xFFF0));
}

// The executable's width tables, when its table area is the one the catalogue knows.
void ReadProportionalWidthTables(FMesFont& font, const FBootExecutable& executable,
                                 const FMesFontCatalogue& catalogue)
{
    // Without a digest there is nothing to recognise the table area by, so the font stays
    // fixed-width.
    if (catalogue.ProportionalWidthDigest.empty())
        return;
    // Both table addresses are an end address less the first code, so the font must be parsed
    // before this runs.
    const std::uint32_t first = font.FirstCode();
    const FByteSpan area = executable.View(FMesFont::WidthTableAreaAddress, FMesFont::WidthTableAreaBytes);
    const FByteSpan widths = executable.View(FMesFont::WidthTableEnd - first, 256);
    // The header's first code may be as large as 65,535, but the table has 256 entries: only the widths
    // of codes that fit in it are read.
    const std::uint32_t below = std::min<std::uint32_t>(first, 256);
    // Draw widths for the codes below the first one. With a first code of 32 these are 32 bytes
    // from 0x800455AC. When the first code is 0 the view's size says nothing about whether the
    // address is inside the executable, so Contains is asked instead.
    const FByteSpan low = executable.View(FMesFont::DrawWidthTableEnd - first, below);
    const bool lowPresent =
        below == 0 ? executable.Contains(FMesFont::DrawWidthTableEnd - first, 0) : low.size() == below;
    if (area.size() != FMesFont::WidthTableAreaBytes || widths.size() != 256 || !lowPresent)
        return;
    // The digest is compared as text, so the catalogue's letters must be in the same case as
    // Sha1ToHex writes them.
    if (Sha1ToHex(ComputeSha1(area)) != catalogue.ProportionalWidthDigest)
        return;
    std::array<std::uint8_t, 256> advance{};
    std::copy(widths.begin(), widths.end(), advance.begin());
    // The two tables differ only below the first code: with a first code of 32, entries 0 to 31
    // come from the second place and 32 to 255 equal the advance widths.
    std::array<std::uint8_t, 256> draw = advance;
    std::copy(low.begin(), low.end(), draw.begin());
    font.SetProportionalWidths(advance, draw);
}

} // namespace

const FMesFontCatalogue& BuiltInMesFontCatalogue()
{
    // Default-constructed, so its CRCs are absent and its digest is empty; a font parsed with it
    // gets no button flags and no marked symbol.
    static const FMesFontCatalogue catalogue;
    return catalogue;
}

TResult<FMesFont> FMesFont::Parse(FBytes file, FByteSpan extraGlyph, const FMesFontCatalogue& catalogue)
{
    if (file.size() < FontHeaderFields || extraGlyph.size() < GlyphBytes)
        return FError("the message font is too short");
    const std::uint16_t headerSize = LoadU16Le(file.data() + 2);
    // A header size equal to the file's size passes: the glyph data is then empty and lookups in
    // it find nothing.
    if (headerSize > file.size())
        return FError("the message font's glyphs lie outside it");

    // The fields and glyphs are copied out before the file is cut down to its header and moved,
    // since a header size below 14 would cut off fields still to be read.
    FMesFont font;
    font.Lead = file[4];
    font.TwoBytes = LoadU16Le(file.data() + 6);
    font.Narrow = LoadU16Le(file.data() + 8);
    font.NarrowBelow = LoadU16Le(file.data() + 10);
    font.First = LoadU16Le(file.data() + 12);
    std::copy_n(extraGlyph.begin(), GlyphBytes, font.Extra.begin());
    font.Glyphs.assign(file.begin() + headerSize, file.end());
    file.resize(headerSize);
    font.Header = std::move(file);

    const auto glyphAt = [&font](std::uint32_t code) -> FByteSpan
    {
        // The subtraction below is unsigned and would wrap for a code under the first one.
        if (code < font.First)
            return {};
        const std::uint64_t offset = std::uint64_t{code - font.First} * GlyphBytes;
        if (!RangeInside(font.Glyphs.size(), offset, GlyphBytes))
            return {};
        return FByteSpan(font.Glyphs).subspan(static_cast<std::size_t>(offset), GlyphBytes);
    };
    for (std::size_t i = 0; i < ButtonGlyphs.size(); ++i)
    {
        // Bit i stands for entry i of ButtonGlyphs: when code 112, entry 2, has the catalogued
        // picture, the flags gain 4.
        const FByteSpan glyph = glyphAt(ButtonGlyphs[i].Code);
        if (!glyph.empty() && catalogue.ButtonGlyphCrcs[i] && Crc32(glyph) == *catalogue.ButtonGlyphCrcs[i])
            font.ButtonFlags = static_cast<std::uint8_t>(font.ButtonFlags | (1u << i));
    }
    if (catalogue.MarkedSymbolCrc)
    {
        // One-byte codes stop where lead bytes begin. A lead of 0 means there are no two-byte
        // glyphs, so the scan may run to 255, and the code fits the 8-bit field either way.
        const std::uint32_t end = font.Lead != 0 ? font.Lead : 256;
        for (std::uint32_t code = font.First; code < end; ++code)
        {
            const FByteSpan glyph = glyphAt(code);
            if (glyph.empty())
                break; // the glyphs after it lie further out
            // The lowest code with the picture wins.
            if (Crc32(glyph) == *catalogue.MarkedSymbolCrc)
            {
                font.Marked = static_cast<std::uint8_t>(code);
                font.MarkedFound = true;
                break;
            }
        }
    }
    return font;
}

// A returned offset has a whole glyph behind it, so callers copy 22 bytes without checking again.
// For example, with first code 32, code 65 lies at 33 x 22 = 726; with lowest lead 0xFE, the glyph
// FF 02 lies at (256 + 2) x 22 = 5676 past the two-byte offset.
std::optional<std::uint64_t> FMesFont::GlyphOffset(std::uint16_t code) const noexcept
{
    const FGlyphCode glyph = FGlyphCode::FromFontValue(code);
    std::uint64_t offset = 0;
    if (glyph.Lead == 0)
    {
        if (glyph.Code < First)
            return std::nullopt;
        offset = std::uint64_t{glyph.Code - First} * GlyphBytes;
    }
    else
    {
        if (glyph.Lead < Lead)
            return std::nullopt;
        offset = (static_cast<std::uint64_t>(glyph.Lead - Lead) * 256 + glyph.Code) * GlyphBytes + TwoBytes;
    }
    if (!RangeInside(Glyphs.size(), offset, GlyphBytes))
        return std::nullopt;
    return offset;
}

std::optional<FGlyphBitmap> FMesFont::GlyphBitmap(std::uint16_t code) const noexcept
{
    // Tested before the offset is worked out, because FF FF would otherwise be read as an ordinary
    // two-byte glyph.
    if (code == ExtraGlyphCode)
        return Extra;
    const std::optional<std::uint64_t> offset = GlyphOffset(code);
    if (!offset)
        return std::nullopt;
    FGlyphBitmap bitmap{};
    std::copy_n(Glyphs.begin() + static_cast<std::ptrdiff_t>(*offset), GlyphBytes, bitmap.begin());
    return bitmap;
}

std::optional<FGlyphRows> FMesFont::GlyphRows(std::uint16_t code) const noexcept
{
    const std::optional<FGlyphBitmap> bitmap = GlyphBitmap(code);
    if (!bitmap)
        return std::nullopt;
    return RowsOfBitmap(*bitmap);
}

// Overwrites in place, so offsets stay valid. The button flags and the marked code are not worked
// out again: they keep what Parse found in the disc's pictures.
bool FMesFont::SetGlyphRows(std::uint16_t code, const FGlyphRows& rows) noexcept
{
    if (code == ExtraGlyphCode)
    {
        StoreRows(Extra.data(), rows);
        return true;
    }
    const std::optional<std::uint64_t> offset = GlyphOffset(code);
    if (!offset)
        return false;
    StoreRows(Glyphs.data() + *offset, rows);
    return true;
}

// Proportional drawing passes the code byte alone, without its lead, so every value from 0 to 255
// needs an answer here.
FGlyphRows FMesFont::GlyphRowsOfByte(std::uint8_t code) const noexcept
{
    if (code >= First)
    {
        const std::uint64_t offset = std::uint64_t{code - First} * GlyphBytes;
        if (!RangeInside(Glyphs.size(), offset, GlyphBytes))
            return {};
        return RowsOfBitmap(FByteSpan(Glyphs).subspan(static_cast<std::size_t>(offset), GlyphBytes));
    }
    // Below the first code the place lies in front of the glyph data: the header's last bytes, and
    // nothing before the file's start.
    FGlyphBitmap bytes{};
    // Signed, since the place can fall before the file. With a 64-byte header and first code 32,
    // code 31 starts at 42, while code 29 starts at -2: its first two bytes stay zero and the rest
    // come from header bytes 0 to 19.
    const std::int64_t start = static_cast<std::int64_t>(Header.size()) +
                               (static_cast<std::int64_t>(code) - static_cast<std::int64_t>(First)) *
                                   static_cast<std::int64_t>(GlyphBytes);
    for (std::size_t k = 0; k < GlyphBytes; ++k)
    {
        const std::int64_t at = start + static_cast<std::int64_t>(k);
        if (at < 0)
            continue;
        const auto position = static_cast<std::uint64_t>(at);
        if (position < Header.size())
            bytes[k] = Header[position];
        else if (position - Header.size() < Glyphs.size())
            bytes[k] = Glyphs[position - Header.size()];
    }
    return RowsOfBitmap(bytes);
}

int FMesFont::GlyphWidthClass(std::uint16_t code) const noexcept
{
    // An override applies in both modes and is keyed by the whole code, lead byte included.
    if (!Overrides.empty())
        if (const auto found = Overrides.find(code); found != Overrides.end())
            return found->second;
    const FGlyphCode glyph = FGlyphCode::FromFontValue(code);
    // Only the code byte selects the width, so glyphs that differ in their lead alone advance
    // equally.
    if (Proportional)
        return Widths[glyph.Code];
    // Signed, so that a code below the first one gives a negative difference and counts as narrow
    // instead of wrapping to a large number. With first code 32 and 96 narrow glyphs, code 127
    // gives 95 and class 2, and code 128 gives 96 and class 3.
    if (glyph.Lead == 0)
        return static_cast<std::int64_t>(glyph.Code) - static_cast<std::int64_t>(First) >=
                       static_cast<std::int64_t>(Narrow)
                   ? 3
                   : 2;
    return glyph.Lead == Lead && glyph.Code < NarrowBelow ? 2 : 3;
}

// The width is stored unchecked and returned as it is, so it must be in the font's current unit:
// class 2 or 3 in fixed mode, pixels in proportional mode. A later call for the same code replaces
// the earlier one.
void FMesFont::SetWidthOverride(std::uint16_t code, int width)
{
    Overrides[code] = width;
}

std::optional<EPadButton> FMesFont::ButtonOfGlyph(std::uint16_t code) const noexcept
{
    const FGlyphCode glyph = FGlyphCode::FromFontValue(code);
    // A two-byte glyph may share its second byte with a button code, for example 110, and must not
    // be taken for it.
    if (glyph.Lead != 0)
        return std::nullopt;
    for (std::size_t i = 0; i < ButtonGlyphs.size(); ++i)
        if (ButtonGlyphs[i].Code == glyph.Code && (ButtonFlags & (1u << i)) != 0)
            return ButtonGlyphs[i].Button;
    return std::nullopt;
}

std::optional<std::uint8_t> FMesFont::MarkedCode() const noexcept
{
    // A separate flag is needed because 0 can itself be a found code, when the first code is 0.
    if (!MarkedFound)
        return std::nullopt;
    return Marked;
}

// The switch to proportional mode is one-way: no method of the class turns it off.
void FMesFont::SetProportionalWidths(const std::array<std::uint8_t, 256>& widths,
                                     const std::array<std::uint8_t, 256>& drawWidths) noexcept
{
    Proportional = true;
    Widths = widths;
    DrawWidths = drawWidths;
}

// Each cell combines bit 0 for the glyph's own pixel and bit 1 for a set pixel among its eight
// neighbours. A lone pixel at glyph row 0, column 0 gives 1 in cell (1, 1) and 2 in the eight
// cells around it; a pixel inside a filled area gives 3.
FGlyphOutline FMesFont::GlyphOutline(std::uint16_t code) const noexcept
{
    FGlyphOutline cells{};
    const std::optional<FGlyphRows> rows = GlyphRows(code);
    if (!rows)
        return cells;
    // Glyph rows -1 to 11 around the glyph; a row's pixel at column c is bit 15 - c, so bit 16 is column
    // -1, and columns from 12 on count as clear. `spread` of a row also holds each pixel's left and right
    // neighbours.
    std::array<std::uint32_t, GlyphRowCount + 2> pixels{};
    // The blank rows before and after the glyph let the outline extend above the first row and
    // below the last.
    for (std::size_t r = 0; r < GlyphRowCount; ++r)
        pixels[r + 1] = (*rows)[r] & 0xFFF0u;
    const auto spread = [&pixels](std::size_t i) { return pixels[i] | (pixels[i] << 1) | (pixels[i] >> 1); };
    for (std::size_t r = 0; r < OutlineRowCount; ++r)
    {
        // Cell row r shows glyph row r - 1: pixels[r].
        const std::uint32_t centre = pixels[r];
        // The cell's own row adds only left and right neighbours; using spread here would mark
        // each glyph pixel as its own outline.
        std::uint32_t neighbours = (centre << 1) | (centre >> 1);
        if (r > 0)
            neighbours |= spread(r - 1);
        // The last cell row has no row beneath it in the array.
        if (r + 1 < pixels.size())
            neighbours |= spread(r + 1);
        for (std::size_t c = 0; c < GlyphColumnCount; ++c)
        {
            // Cell column c shows glyph column c - 1, bit 16 - c.
            const std::uint32_t bit = 1u << (16 - c);
            cells[r * GlyphColumnCount + c] =
                static_cast<std::uint8_t>(((centre & bit) != 0 ? 1 : 0) | ((neighbours & bit) != 0 ? 2 : 0));
        }
    }
    return cells;
}

void ApplyNameTableOverrides(FBytes& nameTables, const IMessageTableOverrides& overrides)
{
    if (nameTables.size() < 4)
        return;
    // Tables see the file as the disc holds it: a table's span ends where the file ended before any
    // rebuilt table was appended, so rebuilt tables never read each other.
    const std::size_t discLength = nameTables.size();
    // The count comes from the file, so the loop also ends where the offset list would run past
    // the disc's bytes.
    const std::uint64_t count = LoadU32Le(nameTables.data());
    for (std::uint64_t i = 0; i < count && RangeInside(discLength, 4 + 4 * i, 4); ++i)
    {
        if (i == static_cast<std::uint64_t>(FMessageTableSet::NameCharacterTable))
            continue;
        const std::uint32_t offset = LoadU32Le(nameTables.data() + 4 + 4 * i);
        if (offset >= discLength)
            continue;
        // This view points into the vector that the insert below may reallocate, so it is made
        // afresh in each round and must not be used after the insert. The rebuilt bytes are a
        // separate copy.
        const FByteSpan table = FByteSpan(nameTables.data() + offset, discLength - offset);
        std::optional<FBytes> rebuilt =
            overrides.RebuildTable("names/" + std::to_string(i), table, EOverrideFit::LargestOfTable);
        if (!rebuilt)
            continue;
        // Taken before the insert, as the new table starts at the old end. In a file of 1000
        // bytes, a first rebuilt table of 120 bytes goes to 1000 and the next to 1120. The limit
        // is there because list entries are 32 bits wide.
        const std::uint64_t placed = nameTables.size();
        if (placed > std::numeric_limits<std::uint32_t>::max())
            continue;
        nameTables.insert(nameTables.end(), rebuilt->begin(), rebuilt->end());
        StoreU32Le(nameTables.data() + 4 + 4 * i, static_cast<std::uint32_t>(placed));
    }
}

TResult<FMesFont> MakeMessageFont(FBytes fontFile, FBytes nameTables, const FBootExecutable& executable,
                                  const FMesFontCatalogue& catalogue, const FMesFontInputs& inputs)
{
    // Must happen before the tables are parsed below, which takes the bytes over.
    if (inputs.TextOverrides)
        ApplyNameTableOverrides(nameTables, *inputs.TextOverrides);
    // The view's size is not tested here; Parse refuses one shorter than a glyph.
    const FByteSpan extraGlyph = executable.View(FMesFont::ExtraGlyphAddress, GlyphBytes);
    TResult<FMesFont> font = FMesFont::Parse(std::move(fontFile), extraGlyph, catalogue);
    if (!font)
        return font;
    // Comes before the sheet, so the sheet meets the font in its final mode and its changes are
    // not overwritten by the executable's tables.
    ReadProportionalWidthTables(*font, executable, catalogue);
    if (inputs.FontSheet)
        inputs.FontSheet->ApplyTo(*font);
    TResult<FMessageTableSet> names = FMessageTableSet::Parse(std::move(nameTables));
    if (!names)
        return std::move(names).Error();
    font->SetNameTables(std::move(*names));
    const FByteSpan cluts = executable.View(FMesFont::TextClutsAddress, 2 * FMesFont::TextClutColours);
    // A short view is an error here, unlike missing width tables, which just leave the font in
    // fixed mode.
    if (cluts.size() != 2 * FMesFont::TextClutColours)
        return FError("the executable lacks the text's CLUTs");
    std::array<std::uint16_t, FMesFont::TextClutColours> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = LoadU16Le(cluts.data() + 2 * i);
    font->SetTextCluts(colours);
    return font;
}

TResult<FMesFont> LoadMessageFont(const FIso9660& disc, const FDiscFileIndex& index,
                                  const FBootExecutable& executable, const FMesFontCatalogue& catalogue,
                                  const FMesFontInputs& inputs)
{
    TResult<FBytes> font = ReadPackedProgram(disc, index, FontFile);
    if (!font)
        return std::move(font).Error();
    TResult<FBytes> names = ReadPackedProgram(disc, index, NameTablesFile);
    if (!names)
        return std::move(names).Error();
    // The player's font sheet and text overrides come with the disc's external assets, unless the caller
    // names its own; the shared pointers keep them alive while the font is made.
    const std::shared_ptr<const FMesFontSheet> sheet = inputs.FontSheet ? nullptr : disc.GetExternalFont();
    // Null both when the caller brought its own overrides and when the disc has none; in either
    // case the caller's pointer stays as it is below.
    const std::shared_ptr<const FMessageOverrides> text =
        inputs.TextOverrides ? nullptr : disc.GetExternalText();
    // A copy, because the caller's inputs are constant and only the absent entries are to be
    // filled in.
    FMesFontInputs used = inputs;
    if (sheet)
        used.FontSheet = sheet.get();
    if (text)
        used.TextOverrides = text.get();
    return MakeMessageFont(std::move(*font), std::move(*names), executable, catalogue, used);
}

} // namespace Varnoth
