#pragma once

// Fixtures of the message font: synthetic glyph pictures, font files in the disc's layout, the kernel's
// name tables, the executable's font tables (extra glyph, text palettes, width tables), and whole game
// discs whose directory 1 holds the packed font (file 6) and name tables (file 7). No glyph of the real
// game is used: every picture is made from a seed, and tests compute the catalogue's CRCs and digest from
// these pictures and tables.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/text/MesFont.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace Varnoth::Test
{

// The font's 16-bit code of a one-byte glyph (lead byte low).
constexpr std::uint16_t OneByteFontCode(std::uint8_t code)
{
    return FGlyphCode::OneByte(code).FontValue();
}

// A glyph that differs for each seed: some pixels in each of its 11 rows, the low four bits clear.
FGlyphRows MakeTestGlyph(std::uint32_t seed);
FGlyphBitmap ToGlyphBitmap(const FGlyphRows& rows);
// Rows with the given pixels set, as (row, column) pairs.
FGlyphRows GlyphWithPixels(std::initializer_list<std::pair<int, int>> pixels);

// A font file. One-byte glyphs run from the first code for `OneByteGlyphs` codes; the two-byte block of
// lead `FirstLead` follows them (unless its offset is given) with `TwoByteGlyphs` entries (past 256 of
// them the next lead's). Every
// glyph is MakeTestGlyph of its font code unless `Glyphs` names it. Header bytes past the 14 fields are
// 0xA0, 0xA1, ...
struct FFontFileLayout
{
    std::uint16_t HeaderSize = 16;
    std::uint8_t FirstLead = 0xFE;
    std::uint16_t NarrowCount = 81; // codes 16 to 96 narrow
    std::uint16_t NarrowLimit = 0x10;
    std::uint16_t FirstCode = 16;
    std::uint32_t OneByteGlyphs = 238; // 16 to 253
    std::uint32_t TwoByteGlyphs = 61;  // FE 00 to FE 3C
    std::optional<std::uint16_t> TwoByteOffset;
    std::map<std::uint16_t, FGlyphRows> Glyphs; // by font code (lead byte low)
};
FBytes BuildMesFontFile(const FFontFileLayout& layout = {});
// Where the two-byte block of the layout's file begins in its glyph data.
std::uint16_t TwoByteOffsetOf(const FFontFileLayout& layout);

// A table set: count, offsets, the tables back to back.
FBytes BuildNameTableSet(std::span<const FBytes> tables);
// 28 tables: message tables 0 to 26 of two messages each ("Name <i>" and "Alias <i>"), and table 27 of
// name characters, `entries` two-byte entries 82 60, 82 61, ...
std::vector<FBytes> MakeTestNameTableList(std::size_t entries = 64);
FBytes MakeTestNameTables(std::size_t entries = 64);

// The executable's width tables: the 1,796-byte area whose digest marks them, the 256 advances (from
// the width table's end less the first code; they lie inside the area, so the digest covers them), and
// the draw widths of the codes below the first code.
struct FProportionalTables
{
    FBytes Area;
    std::array<std::uint8_t, 256> Widths{};
    FBytes LowWidths;
};
FProportionalTables MakeTestProportionalTables(std::uint16_t firstCode, std::uint32_t seed = 1);
// The digest of an executable's width-table area, as the catalogue keeps it; empty without the area.
std::string WidthAreaDigest(const FBootExecutable& executable);

inline constexpr std::uint32_t FontTextBytes = 0x40400; // the text reaches 0x800503FF

struct FFontExecutableTables
{
    std::optional<FGlyphBitmap> ExtraGlyph = ToGlyphBitmap(MakeTestGlyph(0xFFFF));
    std::optional<std::array<std::uint16_t, 32>> Cluts = MakeTestCluts();
    std::optional<FProportionalTables> Proportional;
    std::uint16_t FirstCode = 16; // where the width tables go

    static std::array<std::uint16_t, 32> MakeTestCluts();
};
void WriteFontTables(FGameExecutableBuilder& executable, const FFontExecutableTables& tables);

// Content packed so that the game's decoder reads it whole (greedy, else literals where the length
// allows).
FBytes PackForDisc(const FBytes& content);

// A disc whose directory 1 holds the font and the name tables packed with the LZSS packer; the
// executable's text passes the font tables' addresses.
FGameDiscBuilder MakeFontDisc(const FBytes& font, const FBytes& names,
                              const FFontExecutableTables& tables = {});

// An executable of its own, loaded at an address of choice, with the font tables written where its text
// holds them.
FBootExecutable MakeFontExecutable(const FFontExecutableTables& tables,
                                   std::uint32_t loadAddress = GameLoadAddress,
                                   std::uint32_t textBytes = FontTextBytes);

// The catalogue that knows the layout's button pictures and marked symbol and, when given, the width
// tables' digest of that executable.
FMesFontCatalogue MakeTestCatalogue(const FFontFileLayout& layout, std::optional<std::uint8_t> markedCode,
                                    const FBootExecutable* proportional = nullptr);
// A font from the layout's file and the test name tables, through an executable with the font tables;
// proportional when tables are given (the catalogue then knows their digest and the button pictures).
TResult<FMesFont> MakeTestFont(const FFontFileLayout& layout, const FProportionalTables* tables = nullptr);

// The rows that the layout's file holds at a font code.
FGlyphRows GlyphOfLayout(const FFontFileLayout& layout, std::uint16_t fontCode);

} // namespace Varnoth::Test
