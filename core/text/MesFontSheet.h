#pragma once

// The player's font sheet: a picture "font.png" of glyph cells and a table "font.tsv" that says which
// glyph code each cell holds, how wide it is and which character it stands for. The text export writes
// both for the disc's own font as a starting point; the player edits them. A loaded sheet changes every
// font the game loads (glyph rows and widths) and gives the text override files its character map and
// widths.
//
// The picture: 300 cells of 12 x 11 pixels, 16 to a row (19 rows, so cell numbers up to 303 fit); cell i
// at x = 12 (i mod 16), y = 11 (i / 16); 192 x 209 pixels at scale 1, and at scale k (2 to 16) every
// length k times larger, one glyph pixel a k x k block. A glyph pixel is set where the block's alphas
// add up to at least half of full.
//
// "font.tsv" (UTF-8, fields separated by tabs, one line a cell):
//   code  the glyph code: 10 to FD, or FE00 to FE3C, or FFFF (either case)
//   cell  the cell that holds it, 0 to 303
//   width 8 or 12 (pixels), or empty for the glyph's own
//   character  the one character it stands for in the text files, a blank or empty for its own
// Lines beginning with "code" (the export's header) and empty lines are skipped. Problems with a line
// are warnings ("font.tsv line N: ...") and leave that line or field out; only a picture of the wrong
// size fails the sheet.
//
// Widths are kept as the text codec keys them (lead byte high, FGlyphCode::CodecValue): the override
// files measure their windows with them as they are, and ApplyTo hands each to the font under the font's
// own key (lead byte low, FGlyphCode::FontValue), so both find the width of every glyph the sheet sets.

#include "core/base/Result.h"
#include "core/base/RgbaImage.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/GlyphCode.h"
#include "core/text/MesFont.h"
#include "core/text/MessageCodec.h"
#include "core/text/TextWarnings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Varnoth
{

inline constexpr std::int32_t FontSheetCellCount = 300;
inline constexpr std::int32_t FontSheetGridCells = 304; // 19 rows of 16
inline constexpr std::int32_t FontSheetCellsPerRow = 16;
inline constexpr std::int32_t FontSheetCellWidth = 12;
inline constexpr std::int32_t FontSheetCellHeight = 11;
inline constexpr std::int32_t FontSheetWidth = 192;  // at scale 1
inline constexpr std::int32_t FontSheetHeight = 209; // at scale 1
inline constexpr std::int32_t FontSheetMaxScale = 16;
// Glyphs drawn past this many columns overlap the next glyph when they advance 8 pixels.
inline constexpr std::int32_t NarrowGlyphColumns = 6;

// A glyph that the sheet draws: its code and its 11 rows (bit 15 the leftmost pixel).
struct FFontSheetGlyph
{
    FGlyphCode Code;
    FGlyphRows Rows{};

    friend bool operator==(const FFontSheetGlyph&, const FFontSheetGlyph&) = default;
};

// A line of "font.tsv": the glyph code, its cell and the character field as written.
struct FFontSheetCell
{
    FGlyphCode Code;
    std::int32_t Cell = 0;
    std::string Character;

    friend bool operator==(const FFontSheetCell&, const FFontSheetCell&) = default;
};

class FMesFontSheet final : public IMesFontSheet
{
  public:
    std::vector<FFontSheetGlyph> Glyphs; // in the order of the lines
    // A copy of the full character map as the sheet was made, changed by the sheet's characters.
    FGlyphCharacterMap CharacterMap;
    // Width classes (2 = 8 pixels, 3 = 12 pixels) of the glyphs whose width differs from their default,
    // keyed lead byte high.
    FGlyphWidthMap Widths;
    std::int32_t Scale = 0; // the picture's scale; 0 without a picture

    // Sets each glyph's rows (a code the font lacks is passed over), then each width: the class in fixed
    // mode, 4 x the class (pixels) in proportional mode.
    void ApplyTo(FMesFont& font) const override;
};

// The glyph code that the export puts into a cell: cells 0-237 the one-byte codes 16-253, 238-298 the
// two-byte codes FE 00 to FE 3C, 299 FF FF.
FGlyphCode FontSheetCellCode(std::int32_t cell) noexcept;

// "41", "fe3c", "FFFF": a code of the sheet, or none.
std::optional<FGlyphCode> ParseFontSheetCode(std::string_view text) noexcept;

// Upper-case hexadecimal: the lead's two digits when it is not 0, then the code byte's ("41", "FE3C").
std::string FormatGlyphCodeHex(FGlyphCode code);

// Narrow unless the sheet says otherwise: the one-byte codes below 97.
constexpr bool IsNarrowByDefault(FGlyphCode code) noexcept
{
    return code.Lead == 0 && code.Code < 97;
}

// The sheet of "font.tsv" (its text; empty for none: then all 300 cells with the full map's characters)
// and the decoded "font.png" (none: characters and widths only). Each line's problems go to the sink.
// Fails only when the picture is not the export's grid at a scale of 1 to 16.
TResult<std::shared_ptr<const FMesFontSheet>>
ReadMesFontSheet(std::string_view table, const FRgbaImage* picture, const FTextWarningSink& sink);

// --- The export's side ---------------------------------------------------------------------------------

// The 300 cells in cell order, each with the map's text for its code (empty when none).
std::vector<FFontSheetCell> MakeFontSheetCells(const FGlyphCharacterMap& map);

// How often the exported text uses each glyph.
using FGlyphUseCounts = std::unordered_map<FGlyphCode, std::uint64_t>;

// "font.tsv": the header line, then for each cell its code, cell number, width in pixels, character and
// use count.
std::string WriteFontSheetText(const FMesFont& font, std::span<const FFontSheetCell> cells,
                               const FGlyphUseCounts& uses);

// The 192 x 209 picture of the font's glyphs at scale 1: white and opaque where a glyph has a pixel,
// clear elsewhere. Reading it back gives the same glyphs.
FRgbaImage MakeFontSheetPicture(const FMesFont& font);

} // namespace Varnoth
