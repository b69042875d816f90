#pragma once

// The game's message font as the disc holds it: 12 x 11 glyph bitmaps, the widths by which text
// advances, and the kernel's name tables and the two text palettes, which come with it from the same
// files and the boot executable.
//
// Glyph codes are 16-bit values with the lead byte low and the code byte high (FGlyphCode::FontValue): a
// one-byte glyph c is 256 x c, FF FF is the extra glyph that the boot executable carries.
//
// The font file (file 6 of directory 1, LZSS-packed; little-endian):
//   2   header size H: the glyph data starts at H
//   4   lowest lead byte of two-byte glyphs (0: none)
//   6   offset of the two-byte glyphs inside the glyph data
//   8   number of narrow one-byte glyphs counted from the first code
//   10  second bytes below this value, with the lowest lead, are narrow
//   12  the first one-byte glyph code of the glyph data
//   H   22-byte glyphs: one-byte ones from the first code on; a two-byte glyph at
//       twoByteOffset + ((lead - firstLead) x 256 + second byte) x 22
// A glyph is 11 big-endian rows; bit 15 is the leftmost pixel and 12 columns are used.
//
// Two modes. Fixed (the ordinary discs): glyphs advance 8 or 12 pixels and are drawn with a full outline
// in 12 x 13 cells. Proportional: the boot executable carries width tables (recognised by the digest of
// its table area), glyphs advance by a width in pixels and are drawn with a drop shadow.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/text/GlyphCode.h"
#include "core/text/MessageTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
struct FBootExecutable;

inline constexpr std::size_t GlyphBytes = 22;
inline constexpr std::size_t GlyphRowCount = 11;
inline constexpr std::size_t GlyphColumnCount = 12;
inline constexpr std::size_t OutlineRowCount = 13;
inline constexpr std::size_t OutlineCellCount = OutlineRowCount * GlyphColumnCount;

using FGlyphBitmap = std::array<std::uint8_t, GlyphBytes>;
using FGlyphRows = std::array<std::uint16_t, GlyphRowCount>;
// 13 rows of 12 cells, each 0 (empty), 1 (glyph), 2 (outline) or 3 (both).
using FGlyphOutline = std::array<std::uint8_t, OutlineCellCount>;

// The pad buttons by the console pad's numbering, as button glyphs name them: the number is the bit of
// the button in the pad's own button word (SampleButtons in core/input).
enum class EPadButton : std::uint8_t
{
    Select = 0,
    Start = 3,
    DirectionalPad = 4,
    L2 = 8,
    R2 = 9,
    L1 = 10,
    R1 = 11,
    Triangle = 12,
    Circle = 13,
    Cross = 14,
    Square = 15,
};

// The one-byte codes of the button pictures, in the order of their flag bits, and their buttons.
struct FButtonGlyph
{
    std::uint8_t Code;
    EPadButton Button;
};
inline constexpr std::array<FButtonGlyph, 4> ButtonGlyphs = {{
    {110, EPadButton::Circle},
    {111, EPadButton::Square},
    {112, EPadButton::Triangle},
    {127, EPadButton::Cross},
}};

// Data that only the real discs hold: the CRC-32s of the standard button pictures (rows as in
// ButtonGlyphs) and of the symbol that menus look up by its picture, and the SHA-1 of the executable's
// table area that marks the releases with proportional widths. An absent CRC and an empty digest match
// nothing: such a disc finds no button glyphs and no marked symbol, and its font is fixed-width.
struct FMesFontCatalogue
{
    std::array<std::optional<std::uint32_t>, 4> ButtonGlyphCrcs;
    std::optional<std::uint32_t> MarkedSymbolCrc;
    std::string ProportionalWidthDigest; // 40 lower-case hex characters, or empty
};

const FMesFontCatalogue& BuiltInMesFontCatalogue();

class FMesFont;

// The player's font sheet, as it changes a font after loading (glyph rows and widths).
class IMesFontSheet
{
  public:
    virtual ~IMesFontSheet() = default;
    virtual void ApplyTo(FMesFont& font) const = 0;
};

// How a replaced message's window is sized when the player's text overrides rebuild a table.
enum class EOverrideFit : std::uint8_t
{
    FieldWindow = 0,   // adjusted by the text's growth, within the field's limit
    DiscWindow = 1,    // the disc's, unchecked (the battle events)
    LargestOfTable = 2 // the disc's, checked against the table's largest window
};

// The player's text overrides, as they rebuild one message table: the rebuilt table's bytes, or none to
// keep the disc's.
class IMessageTableOverrides
{
  public:
    virtual ~IMessageTableOverrides() = default;
    virtual std::optional<FBytes> RebuildTable(std::string_view tableName, FByteSpan table,
                                               EOverrideFit fit) const = 0;
};

// What the player's files bring to a font as it loads; each may be absent. The player's own are
// FMesFontSheet (MesFontSheet.h) and FMessageOverrides (MessageOverrides.h); LoadMessageFont takes the
// disc's external ones (FIso9660::GetExternalFont, GetExternalText) for those that are absent here.
struct FMesFontInputs
{
    const IMesFontSheet* FontSheet = nullptr;
    const IMessageTableOverrides* TextOverrides = nullptr;
};

class FMesFont
{
  public:
    static constexpr std::uint32_t ExtraGlyphAddress = 0x800501D0;
    static constexpr std::uint32_t TextClutsAddress = 0x80050190;
    static constexpr std::uint32_t WidthTableAreaAddress = 0x80034F98;
    static constexpr std::uint32_t WidthTableAreaBytes = 1796;
    static constexpr std::uint32_t WidthTableEnd = 0x800355CC;     // less the first code: the width table
    static constexpr std::uint32_t DrawWidthTableEnd = 0x800455CC; // less the first code: widths below it
    static constexpr std::uint16_t ExtraGlyphCode = 0xFFFF;
    static constexpr std::size_t TextClutColours = 32;

    // The font of a font file's bytes and the extra glyph's 22 bytes, in fixed mode with no name tables;
    // "the message font is too short", "the message font's glyphs lie outside it".
    static TResult<FMesFont> Parse(FBytes file, FByteSpan extraGlyph,
                                   const FMesFontCatalogue& catalogue = BuiltInMesFontCatalogue());

    std::optional<FGlyphBitmap> GlyphBitmap(std::uint16_t code) const noexcept;
    std::optional<FGlyphRows> GlyphRows(std::uint16_t code) const noexcept;
    // Stores the rows with their low four bits cleared; false when the code has no glyph.
    bool SetGlyphRows(std::uint16_t code, const FGlyphRows& rows) noexcept;

    // The rows at a one-byte code's place, never failing: zero when they do not fit the glyph data, and
    // for a code below the first code the header's last bytes in front of the glyph data.
    FGlyphRows GlyphRowsOfByte(std::uint8_t code) const noexcept;

    // The advance of a glyph: 2 (8 pixels) or 3 (12 pixels) in fixed mode, pixels in proportional mode.
    int GlyphWidthClass(std::uint16_t code) const noexcept;
    void SetWidthOverride(std::uint16_t code, int width);

    // The pad button that a glyph pictures, when the disc's picture is the standard one.
    std::optional<EPadButton> ButtonOfGlyph(std::uint16_t code) const noexcept;

    // The glyph one pixel right of and below a 12 x 13 cell's corner, with a one-pixel outline around it;
    // all zero when the code has no glyph.
    FGlyphOutline GlyphOutline(std::uint16_t code) const noexcept;

    // --- What the loaded font holds --------------------------------------------------------------------
    const FBytes& HeaderBytes() const noexcept { return Header; }
    const FBytes& GlyphData() const noexcept { return Glyphs; }
    const FGlyphBitmap& ExtraGlyph() const noexcept { return Extra; }
    std::uint8_t FirstLead() const noexcept { return Lead; }
    std::uint32_t TwoByteOffset() const noexcept { return TwoBytes; }
    std::uint32_t NarrowCount() const noexcept { return Narrow; }
    std::uint32_t NarrowLimit() const noexcept { return NarrowBelow; }
    std::uint32_t FirstCode() const noexcept { return First; }
    std::uint8_t ButtonGlyphFlags() const noexcept { return ButtonFlags; }
    // The code of the marked symbol, when a glyph has its picture.
    std::optional<std::uint8_t> MarkedCode() const noexcept;
    const std::unordered_map<std::uint16_t, int>& WidthOverrides() const noexcept { return Overrides; }
    bool IsProportional() const noexcept { return Proportional; }
    const std::array<std::uint8_t, 256>& WidthTable() const noexcept { return Widths; }
    const std::array<std::uint8_t, 256>& DrawWidthTable() const noexcept { return DrawWidths; }
    const FMessageTableSet& NameTables() const noexcept { return Names; }
    const std::array<std::uint16_t, TextClutColours>& TextCluts() const noexcept { return Cluts; }

    // Proportional mode with these tables (as the loader finds them in the executable).
    void SetProportionalWidths(const std::array<std::uint8_t, 256>& widths,
                               const std::array<std::uint8_t, 256>& drawWidths) noexcept;
    void SetNameTables(FMessageTableSet names) { Names = std::move(names); }
    void SetTextCluts(const std::array<std::uint16_t, TextClutColours>& cluts) noexcept { Cluts = cluts; }

  private:
    FMesFont() = default;

    // Where a glyph's 22 bytes lie in the glyph data, or none; the extra glyph is not there.
    std::optional<std::uint64_t> GlyphOffset(std::uint16_t code) const noexcept;

    FBytes Glyphs;
    FBytes Header;
    FGlyphBitmap Extra{};
    std::uint8_t Lead = 0;
    std::uint32_t TwoBytes = 0;
    std::uint32_t Narrow = 0;
    std::uint32_t NarrowBelow = 0;
    std::uint32_t First = 0;
    std::uint8_t ButtonFlags = 0;
    std::uint8_t Marked = 0;
    bool MarkedFound = false;
    std::unordered_map<std::uint16_t, int> Overrides;
    bool Proportional = false;
    std::array<std::uint8_t, 256> Widths{};
    std::array<std::uint8_t, 256> DrawWidths{};
    FMessageTableSet Names;
    std::array<std::uint16_t, TextClutColours> Cluts{};
};

// The font from the disc: files 6 (the font) and 7 (the kernel's name tables) of directory 1, the extra
// glyph, the width tables and the text palettes from the boot executable, then the player's font sheet
// and name-table overrides: the inputs' when given, else the disc's external ones. The first failure is
// returned; no partial font.
TResult<FMesFont> LoadMessageFont(const FIso9660& disc, const FDiscFileIndex& index,
                                  const FBootExecutable& executable,
                                  const FMesFontCatalogue& catalogue = BuiltInMesFontCatalogue(),
                                  const FMesFontInputs& inputs = {});

// The same from the two files' unpacked bytes, for callers that already hold them.
TResult<FMesFont> MakeMessageFont(FBytes fontFile, FBytes nameTables, const FBootExecutable& executable,
                                  const FMesFontCatalogue& catalogue = BuiltInMesFontCatalogue(),
                                  const FMesFontInputs& inputs = {});

// Rebuilds the kernel's name tables with the player's overrides: each rebuilt table goes to the end of
// the file and its entry in the list points there. The name-character table is left alone.
void ApplyNameTableOverrides(FBytes& nameTables, const IMessageTableOverrides& overrides);

// Draws a glyph into a picture of 4-bit pixels (four to a 16-bit unit, the leftmost in the lowest bits),
// each pixel holding two 2-bit layers (bits 0-1 and 2-3); only the chosen layer changes. The glyph's top
// row is the picture's first row. In fixed mode (no font, or a fixed font) x is a unit column and the
// glyph takes three units of 13 rows; in proportional mode x is a pixel column. Units outside the span
// are never written.
void DrawGlyphToVram(const FMesFont* font, std::uint16_t code, std::span<std::uint16_t> target,
                     std::uint32_t rowUnits, std::int32_t x, int layer, int widthHint);

} // namespace Varnoth
