/*
 * Builds the font's inputs as bytes, from seeded pictures up to packed files on a disc, and can
 * load a font from them. A layout drives both the font file and the catalogue: the two take their
 * pictures from the same lookup, so the CRCs match what the file holds. The width digest is read
 * back from a finished executable, because writing the tables changes the area it covers. Broken
 * fixtures throw, while a font that fails to load comes back as a result.
 */
#include "tests/support/text/FontFixtures.h"

#include "core/base/Checksums.h"
#include "core/text/MessageCodec.h"
#include "tests/support/disc/DiscImageBuilder.h"
#include "tests/support/formats/LzssPacker.h"

#include <stdexcept>
#include <string>

namespace Varnoth::Test
{

namespace
{

// Advances the caller's state on each call, so one seed gives a repeatable stream of values.
std::uint64_t SplitMix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

FGlyphRows MakeTestGlyph(std::uint32_t seed)
{
    // One is added so that seed 0 does not start from a zero state.
    std::uint64_t state = 0x51ED2701ull * (seed + 1);
    FGlyphRows rows{};
    for (std::uint16_t& row : rows)
    {
        // A row keeps its top 12 bits, one for each pixel column, with column 0 in bit 15.
        row = static_cast<std::uint16_t>(SplitMix(state) & 0xFFF0);
        // A row that came out blank gets columns 4 and 11 instead, so no row is ever empty.
        if (row == 0)
            row = 0x0810;
    }
    return rows;
}

FGlyphBitmap ToGlyphBitmap(const FGlyphRows& rows)
{
    FGlyphBitmap bitmap{};
    // High byte first: row r fills bytes 2r and 2r + 1, with its leftmost pixel in the top bit of
    // the first.
    for (std::size_t r = 0; r < rows.size(); ++r)
        StoreU16Be(bitmap.data() + 2 * r, rows[r]);
    return bitmap;
}

FGlyphRows GlyphWithPixels(std::initializer_list<std::pair<int, int>> pixels)
{
    FGlyphRows rows{};
    // Pixels of the same row are combined: (2, 0) and (2, 11) give row 2 the value 0x8010. The row
    // goes through the checked at().
    for (const auto& [row, column] : pixels)
        rows.at(static_cast<std::size_t>(row)) |= static_cast<std::uint16_t>(0x8000u >> column);
    return rows;
}

std::uint16_t TwoByteOffsetOf(const FFontFileLayout& layout)
{
    // Without an explicit offset the two-byte block starts right after the last one-byte glyph.
    return layout.TwoByteOffset.value_or(static_cast<std::uint16_t>(layout.OneByteGlyphs * GlyphBytes));
}

// The font code is itself the seed of the default picture, so anyone who knows the layout can work
// out a glyph without reading the file.
FGlyphRows GlyphOfLayout(const FFontFileLayout& layout, std::uint16_t fontCode)
{
    const auto found = layout.Glyphs.find(fontCode);
    return found != layout.Glyphs.end() ? found->second : MakeTestGlyph(fontCode);
}

FBytes BuildMesFontFile(const FFontFileLayout& layout)
{
    // The last fixed field is two bytes at offset 12, so a shorter header would be written past
    // its end.
    if (layout.HeaderSize < 14)
        throw std::invalid_argument("a font header holds at least 14 bytes");
    FBytes file(layout.HeaderSize, 0);
    // A header of 16 bytes ends in A0 A1. Byte 5 is not set by any field and stays 0.
    for (std::size_t i = 14; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(0xA0 + (i - 14));
    StoreU16Le(file.data() + 0, 0x4653);
    StoreU16Le(file.data() + 2, layout.HeaderSize);
    file[4] = layout.FirstLead;
    const std::uint16_t twoByteOffset = TwoByteOffsetOf(layout);
    StoreU16Le(file.data() + 6, twoByteOffset);
    StoreU16Le(file.data() + 8, layout.NarrowCount);
    StoreU16Le(file.data() + 10, layout.NarrowLimit);
    StoreU16Le(file.data() + 12, layout.FirstCode);

    const std::size_t oneByteEnd = layout.OneByteGlyphs * GlyphBytes;
    const std::size_t twoByteEnd = twoByteOffset + layout.TwoByteGlyphs * GlyphBytes;
    // An explicit offset may leave a gap, which stays zero, or overlap the one-byte glyphs, so the
    // data reaches to whichever block ends last. Without two-byte glyphs their offset adds no
    // length.
    FBytes glyphs(std::max(oneByteEnd, layout.TwoByteGlyphs > 0 ? twoByteEnd : std::size_t{0}), 0);
    const auto place = [&glyphs](std::size_t offset, const FGlyphRows& rows)
    {
        const FGlyphBitmap bitmap = ToGlyphBitmap(rows);
        std::copy(bitmap.begin(), bitmap.end(), glyphs.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    for (std::uint32_t i = 0; i < layout.OneByteGlyphs; ++i)
    {
        const FGlyphCode code = FGlyphCode::OneByte(static_cast<std::uint8_t>(layout.FirstCode + i));
        place(i * GlyphBytes, GlyphOfLayout(layout, code.FontValue()));
    }
    // Placed after the one-byte glyphs, so where the blocks overlap the two-byte pictures win.
    // With first lead FE, entry 60 is FE 3C and entry 256 is FF 00.
    for (std::uint32_t i = 0; i < layout.TwoByteGlyphs; ++i)
    {
        const FGlyphCode code{static_cast<std::uint8_t>(layout.FirstLead + i / 256),
                              static_cast<std::uint8_t>(i % 256)};
        place(twoByteOffset + i * GlyphBytes, GlyphOfLayout(layout, code.FontValue()));
    }
    file.insert(file.end(), glyphs.begin(), glyphs.end());
    return file;
}

FBytes BuildNameTableSet(std::span<const FBytes> tables)
{
    FBytes file;
    AppendU32Le(file, static_cast<std::uint32_t>(tables.size()));
    // Offsets count from the start of the file, past the count and the offset list. Two tables of
    // 10 and 6 bytes get offsets 12 and 22. An empty table shares its offset with the next one.
    std::uint32_t offset = static_cast<std::uint32_t>(4 + 4 * tables.size());
    for (const FBytes& table : tables)
    {
        AppendU32Le(file, offset);
        offset += static_cast<std::uint32_t>(table.size());
    }
    for (const FBytes& table : tables)
        file.insert(file.end(), table.begin(), table.end());
    return file;
}

std::vector<FBytes> MakeTestNameTableList(std::size_t entries)
{
    std::vector<FBytes> tables;
    for (int i = 0; i < 27; ++i)
    {
        std::vector<FEncodedMessage> messages;
        for (const std::string& text : {"Name " + std::to_string(i), "Alias " + std::to_string(i)})
            messages.push_back(*EncodeMessageWithSize(text));
        tables.push_back(*MakeMessageTable(messages));
    }
    FBytes characters;
    for (std::size_t i = 0; i < entries; ++i)
    {
        characters.push_back(0x82);
        // The second byte runs from 60 to 79 and then starts again, so entry 26 equals entry 0.
        characters.push_back(static_cast<std::uint8_t>(0x60 + i % 26));
    }
    // The position in the list is the table number, so the characters must be added after the 27
    // message tables.
    tables.push_back(std::move(characters));
    return tables;
}

FBytes MakeTestNameTables(std::size_t entries)
{
    return BuildNameTableSet(MakeTestNameTableList(entries));
}

FProportionalTables MakeTestProportionalTables(std::uint16_t firstCode, std::uint32_t seed)
{
    // The seed changes both the area's filler bytes and the widths, so two seeds give tables that
    // can be told apart.
    std::uint64_t state = seed;
    FProportionalTables tables;
    tables.Area.resize(FMesFont::WidthTableAreaBytes);
    for (std::uint8_t& b : tables.Area)
        b = static_cast<std::uint8_t>(SplitMix(state));
    // With seed 1, codes 0, 1 and 2 get widths 5, 12 and 8. Eleven codes in a row all differ, so a
    // lookup that is off by one shows.
    for (std::size_t c = 0; c < tables.Widths.size(); ++c)
        tables.Widths[c] = static_cast<std::uint8_t>(4 + (c * 7 + seed) % 11); // 4 to 14 pixels
    // One width for each code below the first: 16 gives 16 entries, and a first code of 0 gives
    // none, which WriteFontTables then skips.
    tables.LowWidths.resize(std::min<std::size_t>(firstCode, 256));
    for (std::size_t c = 0; c < tables.LowWidths.size(); ++c)
        tables.LowWidths[c] = static_cast<std::uint8_t>(5 + c % 7);
    return tables;
}

std::string WidthAreaDigest(const FBootExecutable& executable)
{
    const FByteSpan area = executable.View(FMesFont::WidthTableAreaAddress, FMesFont::WidthTableAreaBytes);
    // An empty view gives an empty string, not the SHA-1 of no bytes.
    return area.empty() ? std::string() : Sha1ToHex(ComputeSha1(area));
}

std::array<std::uint16_t, 32> FFontExecutableTables::MakeTestCluts()
{
    std::array<std::uint16_t, 32> cluts{};
    // Entry i repeats i in the three five-bit colour fields and sets the top bit: 1 gives 0x8421
    // and 31 gives 0xFFFF. All 32 entries differ and none is zero.
    for (std::size_t i = 0; i < cluts.size(); ++i)
        cluts[i] = static_cast<std::uint16_t>(0x8000 | (i * 0x0421));
    return cluts;
}

void WriteFontTables(FGameExecutableBuilder& executable, const FFontExecutableTables& tables)
{
    if (tables.ExtraGlyph)
        executable.Write(FMesFont::ExtraGlyphAddress,
                         FBytes(tables.ExtraGlyph->begin(), tables.ExtraGlyph->end()));
    if (tables.Cluts)
    {
        FBytes cluts;
        for (std::uint16_t colour : *tables.Cluts)
            AppendU16Le(cluts, colour);
        executable.Write(FMesFont::TextClutsAddress, std::move(cluts));
    }
    if (tables.Proportional)
    {
        // The area goes first because the advances lie inside it: written later, it would
        // overwrite them with filler.
        executable.Write(FMesFont::WidthTableAreaAddress, tables.Proportional->Area);
        // The start depends on the first code, so FirstCode must be that of the font file;
        // MakeTestFont copies it from the layout.
        executable.Write(FMesFont::WidthTableEnd - tables.FirstCode,
                         FBytes(tables.Proportional->Widths.begin(), tables.Proportional->Widths.end()));
        // As long as there is one entry for each code below FirstCode, the last one lands just
        // before the table's end.
        if (!tables.Proportional->LowWidths.empty())
            executable.Write(FMesFont::DrawWidthTableEnd - tables.FirstCode, tables.Proportional->LowWidths);
    }
}

FBytes PackForDisc(const FBytes& content)
{
    // Greedy packing is tried first, and literals are only the fallback when it does not end in a
    // whole group.
    for (const ELzssPacking packing : {ELzssPacking::Greedy, ELzssPacking::Literals})
    {
        FPackedLzss packed = PackLzss(content, packing);
        if (packed.WholeGroups)
            return std::move(packed.Bytes);
    }
    throw std::invalid_argument("the content cannot be packed in whole groups");
}

FGameDiscBuilder MakeFontDisc(const FBytes& font, const FBytes& names, const FFontExecutableTables& tables)
{
    FGameDiscBuilder disc;
    // The executable is replaced before the tables are written, since the assignment drops
    // whatever the old one held.
    disc.Executable() = FGameExecutableBuilder(GameLoadAddress, FontTextBytes);
    WriteFontTables(disc.Executable(), tables);
    disc.AddIndexedFile(1, 6, PackForDisc(font));
    disc.AddIndexedFile(1, 7, PackForDisc(names));
    return disc;
}

FBootExecutable MakeFontExecutable(const FFontExecutableTables& tables, std::uint32_t loadAddress,
                                   std::uint32_t textBytes)
{
    FGameExecutableBuilder builder(loadAddress, textBytes);
    WriteFontTables(builder, tables);
    // Passing through the real parser gives tests an executable in the form that the font loader
    // takes.
    TResult<FBootExecutable> executable = ParsePsxExecutable(builder.Build());
    if (!executable)
        throw std::runtime_error(std::string(executable.ErrorText()));
    return std::move(*executable);
}

FMesFontCatalogue MakeTestCatalogue(const FFontFileLayout& layout, std::optional<std::uint8_t> markedCode,
                                    const FBootExecutable* proportional)
{
    FMesFontCatalogue catalogue;
    // The CRCs are taken over the big-endian bitmap, the same bytes that BuildMesFontFile stores.
    // A glyph replaced in the layout therefore changes the file and the catalogue together.
    for (std::size_t i = 0; i < ButtonGlyphs.size(); ++i)
        catalogue.ButtonGlyphCrcs[i] = Crc32(
            ToGlyphBitmap(GlyphOfLayout(layout, FGlyphCode::OneByte(ButtonGlyphs[i].Code).FontValue())));
    if (markedCode)
        catalogue.MarkedSymbolCrc =
            Crc32(ToGlyphBitmap(GlyphOfLayout(layout, FGlyphCode::OneByte(*markedCode).FontValue())));
    if (proportional)
        catalogue.ProportionalWidthDigest = WidthAreaDigest(*proportional);
    return catalogue;
}

TResult<FMesFont> MakeTestFont(const FFontFileLayout& layout, const FProportionalTables* tables)
{
    FFontExecutableTables executable;
    executable.FirstCode = layout.FirstCode;
    if (tables)
        executable.Proportional = *tables;
    // The same executable supplies the font's tables and the catalogue's digest, so the two agree.
    // Without tables the catalogue gets no digest.
    const FBootExecutable built = MakeFontExecutable(executable);
    return MakeMessageFont(BuildMesFontFile(layout), MakeTestNameTables(), built,
                           MakeTestCatalogue(layout, std::nullopt, tables ? &built : nullptr));
}

} // namespace Varnoth::Test
